// Software drawing over 0xAARRGGBB pixel buffers for the in-game overlay
// panels. Everything clips to the buffer, never fails and never allocates.
// The routines that take only a width and a height address a tightly packed
// buffer; the blits take row pitches in bytes.
#pragma once
#include <cstdint>

void snes_ovl_fill_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour);
// One-pixel outline.
void snes_ovl_stroke_rect(uint32_t *pixels, int width, int height, int x, int y, int w, int h, uint32_t colour);
// Every pixel with dx^2 + dy^2 <= r^2.
void snes_ovl_fill_disc(uint32_t *pixels, int width, int height, int cx, int cy, int r, uint32_t colour);
// One 8x8 glyph, each font pixel a scale x scale block; lower case draws the
// capitals and any other code outside 32..90 a "?".
void snes_ovl_draw_char(uint32_t *pixels, int width, int height, int x, int y, int ch, uint32_t colour, int scale);
void snes_ovl_draw_text(uint32_t *pixels, int width, int height, int x, int y, const char *text, uint32_t colour,
                        int scale);
// A 19x19 round badge holding one glyph, top-left corner at (x, y).
void snes_ovl_draw_button(uint32_t *pixels, int width, int height, int x, int y, int ch, uint32_t colour);
// Scales a packed source to the largest centred rectangle of the
// destination that keeps its aspect ratio, blending by source alpha.
void snes_ovl_blit_panel(uint32_t *dst, int dst_pitch, int dst_w, int dst_h, const uint32_t *src, int src_w,
                         int src_h);
// Scales a packed source into (x, y, w, h) by nearest neighbour, blending by
// source alpha: 0 keeps the destination, 255 replaces it.
void snes_ovl_blit_panel_rect(uint32_t *dst, int dst_pitch, int dst_w, int dst_h, const uint32_t *src, int src_w,
                              int src_h, int x, int y, int w, int h);
// Scales a whole frame to the destination size by nearest neighbour,
// copying pixels unchanged.
void snes_ovl_upscale_frame(uint32_t *dst, int dst_pitch, int dst_w, int dst_h, const uint32_t *src, int src_pitch,
                            int src_w, int src_h);
