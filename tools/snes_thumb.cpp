/*
 * Scales by integer division, rounding down, so source indices stay inside the picture: from 224
 * rows, thumbnail row 111 reads 111 * 224 / 112 = 222.
 */
#include "tools/snes_thumb.h"

void snes_thumb_reduce(const uint32_t *frame, int width, int height, uint32_t *thumb) {
  if (!frame || !thumb || width <= 0 || height <= 0) return;
  for (int y = 0; y < kSnesThumbHeight; y++) {
    // The division must come before the multiplication by width, to land on a row's start.
    const uint32_t *row = frame + (int64_t)y * height / kSnesThumbHeight * width;
    uint32_t *out = thumb + y * kSnesThumbWidth;
    for (int x = 0; x < kSnesThumbWidth; x++) out[x] = row[(int64_t)x * width / kSnesThumbWidth] | 0xFF000000u;
  }
}

void snes_thumb_draw(uint32_t *pixels, int width, int height, int x, int y, int w, int h, const uint32_t *thumb) {
  if (!pixels || !thumb || w <= 0 || h <= 0) return;
  for (int j = 0; j < h; j++) {
    // 64-bit sums keep a box far outside the buffer from overflowing before it is clipped.
    const int64_t py = (int64_t)y + j;
    if (py < 0 || py >= height) continue;
    const uint32_t *src = thumb + (int64_t)j * kSnesThumbHeight / h * kSnesThumbWidth;
    for (int i = 0; i < w; i++) {
      const int64_t px = (int64_t)x + i;
      if (px < 0 || px >= width) continue;
      pixels[py * width + px] = src[(int64_t)i * kSnesThumbWidth / w] | 0xFF000000u;
    }
  }
}
