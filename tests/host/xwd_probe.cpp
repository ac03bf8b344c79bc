// Reads an X window dump (xwd) and prints its size and the colour at a few
// points, for the window screenshot test:
//   size=<width>x<height>
//   origin=<x>,<y>        (the window's top-left corner on the screen)
//   centre=<r>,<g>,<b>
//   quarter=<r>,<g>,<b>   (the point at a quarter of the width and height)
// and, for each point given after the file, the brightest of the pixel and
// the two under it (so that a scanline overlay's darker rows do not count):
//   <x>,<y>=<r>,<g>,<b>   (outside=<x>,<y> for a point outside the picture)
//
// usage: bwk_xwd_probe <file.xwd> [<x>,<y>...]
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// The colour channel selected by mask, scaled to 0-255.
unsigned channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  uint32_t v = (pixel >> shift) & mask;
  return (unsigned)(v * 255 / mask);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <file.xwd>\n", argv[0]);
    return 2;
  }
  FILE *f = fopen(argv[1], "rb");
  if (!f) {
    fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  if (data.size() < 100) {
    fprintf(stderr, "not an xwd file\n");
    return 1;
  }
  const uint8_t *h = data.data();
  const uint32_t header_size = be32(h + 0), version = be32(h + 4), format = be32(h + 8);
  const uint32_t width = be32(h + 16), height = be32(h + 20), byte_order = be32(h + 28);
  const uint32_t bits_per_pixel = be32(h + 44), bytes_per_line = be32(h + 48);
  const uint32_t red_mask = be32(h + 56), green_mask = be32(h + 60), blue_mask = be32(h + 64);
  const uint32_t ncolors = be32(h + 76);
  if (version != 7 || format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24)) {
    fprintf(stderr, "unsupported xwd: version %u format %u bpp %u\n", version, format, bits_per_pixel);
    return 1;
  }
  const size_t image = (size_t)header_size + (size_t)ncolors * 12;
  const size_t bpp = bits_per_pixel / 8;
  if (image + (size_t)bytes_per_line * height > data.size()) {
    fprintf(stderr, "truncated xwd\n");
    return 1;
  }
  auto pixel_at = [&](uint32_t x, uint32_t y) {
    const uint8_t *p = data.data() + image + (size_t)y * bytes_per_line + (size_t)x * bpp;
    uint32_t v = 0;
    for (size_t i = 0; i < bpp; i++) {
      if (byte_order == 0) v |= (uint32_t)p[i] << (8 * i);  // LSBFirst
      else v = v << 8 | p[i];
    }
    return v;
  };
  auto print_at = [&](const char *name, uint32_t x, uint32_t y) {
    uint32_t v = pixel_at(x, y);
    printf("%s=%u,%u,%u\n", name, channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask));
  };
  printf("size=%ux%u\n", width, height);
  printf("origin=%d,%d\n", (int32_t)be32(h + 88), (int32_t)be32(h + 92));
  print_at("centre", width / 2, height / 2);
  print_at("quarter", width / 4, height / 4);
  for (int i = 2; i < argc; i++) {
    unsigned x = 0, y = 0;
    if (sscanf(argv[i], "%u,%u", &x, &y) != 2 || x >= width || y >= height) {
      printf("outside=%s\n", argv[i]);
      continue;
    }
    unsigned best[3] = {0, 0, 0};
    for (uint32_t row = y; row < y + 3 && row < height; row++) {
      const uint32_t v = pixel_at(x, row);
      const unsigned c[3] = {channel(v, red_mask), channel(v, green_mask), channel(v, blue_mask)};
      if (c[0] + c[1] + c[2] > best[0] + best[1] + best[2]) best[0] = c[0], best[1] = c[1], best[2] = c[2];
    }
    printf("%u,%u=%u,%u,%u\n", x, y, best[0], best[1], best[2]);
  }
  return 0;
}
