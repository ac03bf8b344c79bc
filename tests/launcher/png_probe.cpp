// Reads launcher screenshots (PNG) and prints what the window tests check.
//
//   bwk_png_probe <file.png>
//     size=<width>x<height>
//     scanlines=<rows that match the pattern>/<rows checked>
//     yellow=<pixels of a strong yellow> (a colour emoji face: the
//     launcher's themes draw no such colour)
//     ok=<pixels of the SNES theme's "ok" green (#46E39B)>
//     warn=<pixels of its "warn" orange (#F5B23C)>
//     (within 24 levels in each channel: the core of text in that colour)
//   A row matches when, in column x = 8 (background only), the line at
//   every third unit from the top (the scanline overlay) is darker than
//   the two lines under it.
//
//   bwk_png_probe compare <a.png> <b.png>
//     sizes=<width>x<height>,<width>x<height>
//     differing=<pixels with a channel more than 8 apart>/<pixels>
//     max=<largest difference of a channel>
//   (the pixel counts only when both have the same size).
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int probe(const char *path) {
  int w = 0, h = 0, n = 0;
  unsigned char *px = stbi_load(path, &w, &h, &n, 3);
  if (!px) {
    fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  printf("size=%dx%d\n", w, h);
  const auto lum = [&](int x, int y) {
    const unsigned char *p = px + ((size_t)y * (size_t)w + (size_t)x) * 3;
    return p[0] * 299 + p[1] * 587 + p[2] * 114;
  };
  int checked = 0, matched = 0;
  const int x = 8;
  for (int y = 0; x < w && y + 2 < h; y += 3) {
    checked++;
    if (lum(x, y) < lum(x, y + 1) && lum(x, y) < lum(x, y + 2)) matched++;
  }
  printf("scanlines=%d/%d\n", matched, checked);
  long yellow = 0;
  for (size_t i = 0; i < (size_t)w * (size_t)h; i++) {
    const unsigned char *p = px + i * 3;
    if (p[0] >= 200 && p[1] >= 150 && p[2] <= 90 && p[0] - p[2] >= 140) yellow++;
  }
  printf("yellow=%ld\n", yellow);
  const auto count_near = [&](int r, int g, int b) {
    long n = 0;
    for (size_t i = 0; i < (size_t)w * (size_t)h; i++) {
      const unsigned char *p = px + i * 3;
      if (abs(p[0] - r) <= 24 && abs(p[1] - g) <= 24 && abs(p[2] - b) <= 24) n++;
    }
    return n;
  };
  printf("ok=%ld\nwarn=%ld\n", count_near(0x46, 0xE3, 0x9B), count_near(0xF5, 0xB2, 0x3C));
  stbi_image_free(px);
  return 0;
}

int compare(const char *a_path, const char *b_path) {
  int aw = 0, ah = 0, bw = 0, bh = 0, n = 0;
  unsigned char *a = stbi_load(a_path, &aw, &ah, &n, 3);
  unsigned char *b = stbi_load(b_path, &bw, &bh, &n, 3);
  if (!a || !b) {
    fprintf(stderr, "cannot read %s\n", a ? b_path : a_path);
    stbi_image_free(a);
    stbi_image_free(b);
    return 1;
  }
  printf("sizes=%dx%d,%dx%d\n", aw, ah, bw, bh);
  if (aw == bw && ah == bh) {
    const size_t pixels = (size_t)aw * (size_t)ah;
    size_t differing = 0;
    int max = 0;
    for (size_t i = 0; i < pixels; i++) {
      int worst = 0;
      for (int c = 0; c < 3; c++) {
        const int d = abs((int)a[i * 3 + c] - (int)b[i * 3 + c]);
        if (d > worst) worst = d;
      }
      if (worst > 8) differing++;
      if (worst > max) max = worst;
    }
    printf("differing=%zu/%zu\nmax=%d\n", differing, pixels, max);
  }
  stbi_image_free(a);
  stbi_image_free(b);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2) return probe(argv[1]);
  if (argc == 4 && strcmp(argv[1], "compare") == 0) return compare(argv[2], argv[3]);
  fprintf(stderr, "usage: bwk_png_probe <file.png> | bwk_png_probe compare <a.png> <b.png>\n");
  return 2;
}
