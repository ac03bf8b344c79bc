// Reads what the program left behind in the end-to-end executable tests.
//
//   bwk_e2e_probe window <file.xwd> X,Y ...
//     A screenshot of the game window (X window dump, 24 or 32 bits per
//     pixel): prints "size=<w>x<h>", then for each point X,Y of the
//     256 x 224 picture the colour at the middle of that picture pixel in
//     the window (the picture is stretched over the whole window) as
//     "X,Y=<r>,<g>,<b>".
//
//   bwk_e2e_probe box <file.xwd> R,G,B[,T] [X0,Y0,X1,Y1]
//     The same screenshot read in window pixels: prints "size=<w>x<h>" and
//     "box=<x0>,<y0>,<x1>,<y1>", the smallest box (ends excluded) holding
//     every pixel whose components are each within T (default 0) of the
//     colour, inside the region given (default the whole window), or
//     "box=none".
//
//   bwk_e2e_probe tone <file> [skip]
//     An S-DSP output dump (QUELLFORGE_DSPOUT: stereo frames of two signed
//     16-bit little-endian samples): prints "frames=<n>", then over the
//     frames from `skip` on (default 0) "period=<left>,<right>" (the
//     smallest p from 1 to 64 with every sample equal to the one p later,
//     0 for none) and "range=<left min>,<left max>,<right min>,<right max>".
//
//   bwk_e2e_probe rms <file> [skip]
//     Host audio output (SDL's disk audio driver: stereo frames of signed
//     16-bit samples): prints "frames=<n>" and, over the frames from `skip`
//     on less the stretches of 32 or more silent frames, "rms=<root mean
//     square>" with one decimal, "peak=<largest magnitude>" and
//     "counted=<frames counted>".
//
//   bwk_e2e_probe older-state <in> <out>
//     A snapshot file the program wrote (the "SLTR" file form, 72-byte
//     header) written again as a save state of the older form the program
//     still reads: "BWSS", version 1, a 40-byte header with the body's
//     CRC-32 and the frame driver's place, then the same body.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> read_all(const char *path) {
  std::vector<uint8_t> data;
  FILE *f = fopen(path, "rb");
  if (!f) return data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  return data;
}

uint32_t be32(const uint8_t *p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// The colour channel selected by mask, scaled to 0-255.
unsigned channel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    shift++;
  }
  return (unsigned)(((pixel >> shift) & mask) * 255 / mask);
}

// An X window dump of 24 or 32 bits per pixel, read whole.
struct Xwd {
  std::vector<uint8_t> data;
  uint32_t width = 0, height = 0, byte_order = 0, bytes_per_line = 0;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  size_t image = 0, bpp = 0;

  bool read(const char *path) {
    data = read_all(path);
    if (data.size() < 100) {
      fprintf(stderr, "not an xwd file: %s\n", path);
      return false;
    }
    const uint8_t *h = data.data();
    const uint32_t header_size = be32(h + 0), version = be32(h + 4), format = be32(h + 8);
    width = be32(h + 16), height = be32(h + 20), byte_order = be32(h + 28);
    const uint32_t bits_per_pixel = be32(h + 44);
    bytes_per_line = be32(h + 48);
    red_mask = be32(h + 56), green_mask = be32(h + 60), blue_mask = be32(h + 64);
    const uint32_t ncolors = be32(h + 76);
    if (version != 7 || format != 2 || (bits_per_pixel != 32 && bits_per_pixel != 24) || !width || !height) {
      fprintf(stderr, "unsupported xwd: version %u format %u bpp %u\n", version, format, bits_per_pixel);
      return false;
    }
    image = (size_t)header_size + (size_t)ncolors * 12, bpp = bits_per_pixel / 8;
    if (image + (size_t)bytes_per_line * height > data.size()) {
      fprintf(stderr, "truncated xwd\n");
      return false;
    }
    return true;
  }
  // The colour at a window pixel, 0-255 a component.
  void rgb(uint32_t x, uint32_t y, unsigned out[3]) const {
    const uint8_t *p = data.data() + image + (size_t)y * bytes_per_line + (size_t)x * bpp;
    uint32_t v = 0;
    for (size_t k = 0; k < bpp; k++) {
      if (byte_order == 0) v |= (uint32_t)p[k] << (8 * k);  // LSBFirst
      else v = v << 8 | p[k];
    }
    out[0] = channel(v, red_mask), out[1] = channel(v, green_mask), out[2] = channel(v, blue_mask);
  }
};

int window(int argc, char **argv) {
  Xwd x;
  if (!x.read(argv[2])) return 1;
  printf("size=%ux%u\n", x.width, x.height);
  for (int i = 3; i < argc; i++) {
    int px = 0, py = 0;
    if (sscanf(argv[i], "%d,%d", &px, &py) != 2 || px < 0 || px > 255 || py < 0 || py > 223) {
      fprintf(stderr, "bad point %s\n", argv[i]);
      return 2;
    }
    const uint32_t wx = (uint32_t)((2 * px + 1) * (uint64_t)x.width / 512);
    const uint32_t wy = (uint32_t)((2 * py + 1) * (uint64_t)x.height / 448);
    unsigned c[3];
    x.rgb(wx, wy, c);
    printf("%d,%d=%u,%u,%u\n", px, py, c[0], c[1], c[2]);
  }
  return 0;
}

int box(int argc, char **argv) {
  Xwd x;
  if (!x.read(argv[2])) return 1;
  int want[3], tol = 0;
  const int n = sscanf(argv[3], "%d,%d,%d,%d", &want[0], &want[1], &want[2], &tol);
  if (n < 3) {
    fprintf(stderr, "bad colour %s\n", argv[3]);
    return 2;
  }
  int r0 = 0, r1 = 0, r2 = (int)x.width, r3 = (int)x.height;
  if (argc > 4 && sscanf(argv[4], "%d,%d,%d,%d", &r0, &r1, &r2, &r3) != 4) {
    fprintf(stderr, "bad region %s\n", argv[4]);
    return 2;
  }
  r0 = std::max(r0, 0), r1 = std::max(r1, 0), r2 = std::min(r2, (int)x.width), r3 = std::min(r3, (int)x.height);
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  for (int y = r1; y < r3; y++)
    for (int px = r0; px < r2; px++) {
      unsigned c[3];
      x.rgb((uint32_t)px, (uint32_t)y, c);
      bool match = true;
      for (int k = 0; k < 3; k++) match = match && std::abs((int)c[k] - want[k]) <= tol;
      if (!match) continue;
      if (x0 < 0 || px < x0) x0 = px;
      if (y0 < 0) y0 = y;
      x1 = std::max(x1, px + 1);
      y1 = y + 1;
    }
  printf("size=%ux%u\n", x.width, x.height);
  if (x0 < 0)
    printf("box=none\n");
  else
    printf("box=%d,%d,%d,%d\n", x0, y0, x1, y1);
  return 0;
}

int smallest_period(const std::vector<int16_t> &v) {
  for (int p = 1; p <= 64; p++) {
    bool same = v.size() > (size_t)p;
    for (size_t i = 0; same && i + p < v.size(); i++) same = v[i] == v[i + p];
    if (same) return p;
  }
  return 0;
}

int tone(int argc, char **argv) {
  std::vector<uint8_t> data = read_all(argv[2]);
  const size_t frames = data.size() / 4;
  const size_t skip = argc > 3 ? strtoul(argv[3], nullptr, 10) : 0;
  printf("frames=%zu\n", frames);
  if (skip >= frames) {
    fprintf(stderr, "nothing after frame %zu\n", skip);
    return 1;
  }
  std::vector<int16_t> left, right;
  for (size_t i = skip; i < frames; i++) {
    const uint8_t *p = data.data() + 4 * i;
    left.push_back((int16_t)(p[0] | p[1] << 8));
    right.push_back((int16_t)(p[2] | p[3] << 8));
  }
  printf("period=%d,%d\n", smallest_period(left), smallest_period(right));
  auto [l_lo, l_hi] = std::minmax_element(left.begin(), left.end());
  auto [r_lo, r_hi] = std::minmax_element(right.begin(), right.end());
  printf("range=%d,%d,%d,%d\n", *l_lo, *l_hi, *r_lo, *r_hi);
  return 0;
}

int rms(int argc, char **argv) {
  std::vector<uint8_t> data = read_all(argv[2]);
  const size_t frames = data.size() / 4;
  const size_t skip = argc > 3 ? strtoul(argv[3], nullptr, 10) : 0;
  printf("frames=%zu\n", frames);
  auto sample = [&](size_t frame, int c) { return (int)(int16_t)(data[4 * frame + 2 * c] | data[4 * frame + 2 * c + 1] << 8); };
  // Stretches of 32 or more silent frames are the host waiting for sound
  // (how many depends on the machine's load), not the sound: left out. The
  // skip counts frames of sound, so it ends at the same point of the game's
  // output however long the host waited before it.
  double sum = 0;
  size_t counted = 0, skipped = 0;
  int peak = 0;
  for (size_t i = 0; i < frames;) {
    size_t j = i;
    while (j < frames && sample(j, 0) == 0 && sample(j, 1) == 0) j++;
    if (j - i < 32) j = j == i ? i + 1 : j;
    if (j - i >= 32) {
      i = j;
      continue;
    }
    for (size_t k = i; k < j; k++) {
      if (skipped < skip) {
        skipped++;
        continue;
      }
      for (int c = 0; c < 2; c++) {
        const int v = sample(k, c);
        sum += (double)v * v;
        peak = std::max(peak, v < 0 ? -v : v);
        counted++;
      }
    }
    i = j;
  }
  printf("rms=%.1f\n", counted ? std::sqrt(sum / (double)counted) : 0.0);
  printf("peak=%d\n", peak);
  printf("counted=%zu\n", counted / 2);
  return 0;
}

uint32_t crc32(const uint8_t *p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) {
    c ^= p[i];
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

void put32(uint8_t *p, uint32_t v) {
  for (int k = 0; k < 4; k++) p[k] = (uint8_t)(v >> (8 * k));
}

int older_state(int argc, char **argv) {
  if (argc < 4) return 2;
  const std::vector<uint8_t> in = read_all(argv[2]);
  if (in.size() <= 72 || memcmp(in.data(), "SLTR", 4) != 0) {
    fprintf(stderr, "not a snapshot file: %s\n", argv[2]);
    return 1;
  }
  const size_t body = in.size() - 72;
  std::vector<uint8_t> out(40 + body, 0);
  memcpy(out.data(), "BWSS", 4);
  put32(out.data() + 4, 1);
  put32(out.data() + 8, 40);
  put32(out.data() + 12, (uint32_t)body);
  memcpy(out.data() + 20, in.data() + 56, 8);  // resume address, parked
  memcpy(out.data() + 32, in.data() + 64, 8);  // frame start clock
  memcpy(out.data() + 40, in.data() + 72, body);
  put32(out.data() + 16, crc32(out.data() + 40, body));
  FILE *f = fopen(argv[3], "wb");
  const bool ok = f && fwrite(out.data(), 1, out.size(), f) == out.size();
  if (f) fclose(f);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 4 && strcmp(argv[1], "older-state") == 0) return older_state(argc, argv);
  if (argc >= 3 && strcmp(argv[1], "rms") == 0) return rms(argc, argv);
  if (argc >= 3 && strcmp(argv[1], "window") == 0) return window(argc, argv);
  if (argc >= 4 && strcmp(argv[1], "box") == 0) return box(argc, argv);
  if (argc >= 3 && strcmp(argv[1], "tone") == 0) return tone(argc, argv);
  fprintf(stderr, "usage: %s window <file.xwd> X,Y ... | box <file.xwd> R,G,B[,T] [X0,Y0,X1,Y1] | tone <file> [skip] | rms <file> [skip] | older-state <in> <out>\n",
          argv[0]);
  return 2;
}
