/*
 * Paints rectangles, discs and font glyphs into pixel buffers, and scales finished images onto
 * other buffers. Outlines, glyphs and text all come down to snes_ovl_fill_rect, while discs write
 * their pixels themselves; both store the colour as given, alpha included, without mixing. The
 * scaling routines walk the destination and map each pixel back to a source pixel by integer
 * division; panels then go through blend, whole frames are copied. No state is kept between calls,
 * so whatever is drawn later lies on top.
 */
#include "tools/snes_overlay_draw.h"

#include <cstddef>

#include "tools/font8x8_basic.h"

namespace {

// Glyphs 32..90 of the 8x8 font; everything else maps onto "?".
const uint8_t *glyph8(int ch) {
  // Folding comes before the range check, since 'a' (97) is itself above 90; it becomes 65, table
  // row 33.
  if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
  if (ch < 32 || ch > 90) ch = '?';
  return FONT8X8[ch - 32];
}

uint32_t *row_at(uint32_t *base, int pitch, int y) { return (uint32_t *)((uint8_t *)base + (ptrdiff_t)y * pitch); }

// The two weights add up to 255, so a channel cannot spill into its neighbour. Half-transparent
// white 0x80FFFFFF over black gives 255 * 128 / 255 = 128, hence 0xFF808080. A mixed pixel comes
// out opaque, but alpha 0 keeps the destination's own alpha.
uint32_t blend(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const uint32_t na = 255 - a;
  const uint32_t r = (((s >> 16) & 0xFF) * a + ((d >> 16) & 0xFF) * na) / 255;
  const uint32_t g = (((s >> 8) & 0xFF) * a + ((d >> 8) & 0xFF) * na) / 255;
  const uint32_t b = ((s & 0xFF) * a + (d & 0xFF) * na) / 255;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

void snes_ovl_fill_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  if (!pixels || w <= 0 || h <= 0) return;
  // The far edges are taken from the unclipped start, in 64 bits so the sum cannot overflow: x =
  // -3 with w = 10 fills columns 0 to 6, not 0 to 9.
  int64_t x0 = x, y0 = y, x1 = (int64_t)x + w, y1 = (int64_t)y + h;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > width) x1 = width;
  if (y1 > height) y1 = height;
  for (int64_t yy = y0; yy < y1; yy++)
    for (int64_t xx = x0; xx < x1; xx++) pixels[yy * width + xx] = colour;
}

void snes_ovl_stroke_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour) {
  if (w <= 0 || h <= 0) return;
  const int right = (int)((int64_t)x + w - 1), bottom = (int)((int64_t)y + h - 1);
  snes_ovl_fill_rect(pixels, width, height, x, y, w, 1, colour);
  snes_ovl_fill_rect(pixels, width, height, x, bottom, w, 1, colour);
  snes_ovl_fill_rect(pixels, width, height, x, y, 1, h, colour);
  snes_ovl_fill_rect(pixels, width, height, right, y, 1, h, colour);
}

void snes_ovl_fill_disc(uint32_t *pixels, int width, int height, int cx, int cy, int r, uint32_t colour) {
  if (!pixels || r < 0) return;
  const int64_t rr = (int64_t)r * r;
  for (int64_t dy = -(int64_t)r; dy <= r; dy++) {
    const int64_t y = cy + dy;
    if (y < 0 || y >= height) continue;
    for (int64_t dx = -(int64_t)r; dx <= r; dx++) {
      const int64_t x = cx + dx;
      if (x >= 0 && x < width && dx * dx + dy * dy <= rr) pixels[y * width + x] = colour;
    }
  }
}

void snes_ovl_draw_char(uint32_t *pixels, int width, int height, int x, int y, int ch, uint32_t colour, int scale) {
  if (!pixels || scale <= 0) return;
  const uint8_t *g = glyph8(ch);
  // Bit 0 of a font row is its leftmost pixel. Clear bits draw nothing, so the background shows
  // through.
  for (int row = 0; row < 8; row++)
    for (int col = 0; col < 8; col++)
      if (g[row] >> col & 1)
        snes_ovl_fill_rect(pixels, width, height, x + col * scale, y + row * scale, scale, scale, colour);
}

void snes_ovl_draw_text(uint32_t *pixels, int width, int height, int x, int y, const char *text, uint32_t colour,
                        int scale) {
  if (!text) return;
  // A glyph that starts left of the buffer is still drawn, because part of it may reach inside.
  for (int64_t cx = x; *text; text++, cx += 8 * (int64_t)scale) {
    if (cx >= width) break;  // nothing further can land in the buffer
    snes_ovl_draw_char(pixels, width, height, (int)cx, y, (unsigned char)*text, colour, scale);
  }
}

void snes_ovl_draw_button(uint32_t *pixels, int width, int height, int x, int y, int ch, uint32_t colour) {
  snes_ovl_fill_disc(pixels, width, height, x + 9, y + 9, 9, colour);
  // The smaller disc covers all but a thin ring of the first, so this order matters.
  snes_ovl_fill_disc(pixels, width, height, x + 9, y + 9, 8, 0xFF171B25u);
  snes_ovl_draw_char(pixels, width, height, x + 5, y + 5, ch, colour, 1);
}

void snes_ovl_blit_panel(uint32_t *dst, int dst_pitch, int dst_w, int dst_h, const uint32_t *src, int src_w,
                         int src_h) {
  if (dst_w <= 0 || dst_h <= 0 || src_w <= 0 || src_h <= 0) return;
  int64_t w, h;
  // Compares the aspect ratios by cross-multiplying. A 512x176 panel in 1024x768 is limited by
  // width: w = 1024, h = 176 * 1024 / 512 = 352, placed at y = 208.
  if ((int64_t)dst_w * src_h >= (int64_t)dst_h * src_w)
    w = (int64_t)dst_h * src_w / src_h;
  else
    w = dst_w;
  // Derived from the already truncated width, so it can fall short of the destination: 3x7 into
  // 100x10 gives w = 4 and h = 9.
  h = (int64_t)src_h * w / src_w;
  if (h > dst_h) {
    h = dst_h;
    w = (int64_t)dst_h * src_w / src_h;
  }
  snes_ovl_blit_panel_rect(dst, dst_pitch, dst_w, dst_h, src, src_w, src_h, (int)((dst_w - w) / 2),
                           (int)((dst_h - h) / 2), (int)w, (int)h);
}

void snes_ovl_blit_panel_rect(uint32_t *dst, int dst_pitch, int dst_w, int dst_h, const uint32_t *src, int src_w,
                              int src_h, int x, int y, int w, int h) {
  // h needs no test here: at zero or below the row loop never runs, so the division by h is not
  // reached.
  if (!dst || !src || dst_pitch <= 0 || dst_w <= 0 || dst_h <= 0 || src_w <= 0 || src_h <= 0 || w <= 0) return;
  for (int i = 0; i < h; i++) {
    const int64_t dy = (int64_t)y + i;
    if (dy < 0 || dy >= dst_h) continue;
    // The division must finish before the multiplication by src_w, so that s lands on the start of
    // a row. Using i rather than dy keeps the picture in place when its top is clipped.
    const uint32_t *s = src + (int64_t)i * src_h / h * src_w;
    uint32_t *d = row_at(dst, dst_pitch, (int)dy);
    for (int k = 0; k < w; k++) {
      const int64_t dx = (int64_t)x + k;
      if (dx < 0 || dx >= dst_w) continue;
      d[dx] = blend(s[(int64_t)k * src_w / w], d[dx]);
    }
  }
}

void snes_ovl_upscale_frame(uint32_t *dst, int dst_pitch, int dst_w, int dst_h, const uint32_t *src, int src_pitch,
                            int src_w, int src_h) {
  if (!dst || !src || dst_pitch <= 0 || src_pitch <= 0 || dst_w <= 0 || dst_h <= 0 || src_w <= 0 || src_h <= 0)
    return;
  for (int i = 0; i < dst_h; i++) {
    // The row number is truncated first, then turned into a byte offset, as src_pitch may exceed
    // the visible width.
    const uint32_t *s = (const uint32_t *)((const uint8_t *)src + (int64_t)i * src_h / dst_h * src_pitch);
    uint32_t *d = row_at(dst, dst_pitch, i);
    for (int j = 0; j < dst_w; j++) d[j] = s[(int64_t)j * src_w / dst_w];
  }
}
