#!/usr/bin/env python3
"""Draws the program's icon, a game cartridge with a label in the
launcher's accent colour and two speed stripes, and writes it as a Windows
icon file: 16, 24, 32 and 48 pixels as 32-bit bitmaps, 256 pixels as PNG.
Every size is drawn from the same shapes (4 x 4 samples a pixel, 2 x 2 at
256), so the small ones stay sharp. Used by the Windows build (host/brindlewick.rc).

usage: make_icon.py <output .ico>
"""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)

BODY = (158, 163, 178)
BODY_EDGE = (72, 76, 90)
LABEL = (154, 92, 255)  # the launcher's accent
STRIPE = (255, 255, 255)
RIDGE = (104, 108, 122)


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def stripe(x0, x1, y0, y1, slant):
    # A parallelogram leaning right by slant over its height.
    def inside(x, y):
        if y < y0 or y > y1:
            return False
        shift = slant * (y1 - y) / (y1 - y0)
        return x0 + shift <= x <= x1 + shift
    return inside


# Painted in order, later shapes over earlier ones; coordinates run 0-1.
SHAPES = [
    (rounded_rect(0.12, 0.06, 0.88, 0.94, 0.10), BODY_EDGE),
    (rounded_rect(0.16, 0.10, 0.84, 0.90, 0.07), BODY),
    (rounded_rect(0.24, 0.20, 0.76, 0.64, 0.05), LABEL),
    (stripe(0.30, 0.52, 0.30, 0.40, 0.08), STRIPE),
    (stripe(0.40, 0.66, 0.46, 0.56, 0.08), STRIPE),
] + [(rounded_rect(0.26 + 0.10 * i, 0.72, 0.32 + 0.10 * i, 0.86, 0.015), RIDGE) for i in range(5)]


def draw(size):
    """Rows top to bottom of (r, g, b, a) pixels."""
    samples = 2 if size >= 256 else 4
    rows = []
    n = samples * samples
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    colour = None
                    for inside, c in SHAPES:
                        if inside(x, y):
                            colour = c
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            if acc[3]:
                row.append((acc[0] // acc[3], acc[1] // acc[3], acc[2] // acc[3], 255 * acc[3] // n))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def bitmap_entry(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + bytes(pixels) + bytes(mask)


def png_entry(rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = [(size, png_entry(draw(size)) if size >= 256 else bitmap_entry(draw(size))) for size in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
