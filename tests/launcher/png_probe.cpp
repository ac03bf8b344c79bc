// Reads a launcher screenshot (PNG) and prints what the window tests check:
//   size=<width>x<height>
//   scanlines=<rows that match the pattern>/<rows checked>
//   yellow=<pixels of a strong yellow> (a colour emoji face: the launcher's
//   themes draw no such colour)
// A row matches when, in column x = 8 (background only), the line at every
// third unit from the top (the scanline overlay) is darker than the two
// lines under it.
//
// usage: bwk_png_probe <file.png>
#include <stb/stb_image.h>

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bwk_png_probe <file.png>\n");
    return 2;
  }
  int w = 0, h = 0, n = 0;
  unsigned char *px = stbi_load(argv[1], &w, &h, &n, 3);
  if (!px) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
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
  stbi_image_free(px);
  return 0;
}
