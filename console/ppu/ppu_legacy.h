// Alternative (layer-by-layer) PPU renderer, selected by render_flags bit 0.
// Window spans: for one layer and line the window registers become a short
// ascending list of column spans, each inside or outside the layer's
// combined window, so layers can be drawn and composed span by span.
#pragma once
#include <cstdint>

struct Ppu;

enum {
  kPpuWindowsMaxEdges = 8,  // edges[] capacity; up to 7 spans after splits
  kPpuWindowLayerObj = 4,
  kPpuWindowLayerColour = 5,
};

// Span i is [edges[i], edges[i + 1]); bit i of `bits` set: span i lies
// inside the layer's combined window.
struct PpuWindows {
  int16_t edges[kPpuWindowsMaxEdges];
  uint8_t nr;
  uint8_t bits;
};

// ---------------------------------------------------------------------------
// Window spans (ppu_legacy_windows.cpp).

// Layers: 0-3 BG1-BG4, 4 sprites, 5 the colour window.
// One span over the layer's horizontal extent (margins from
// extra_left_cur/extra_right_cur), no window.
void PpuWindows_Clear(PpuWindows *win, const Ppu *ppu, int layer, int line);
// Window evaluation of the layer on `line` with the given side margins
// (callers pass extra_left_cur and extra_right_cur).
void PpuWindows_CalcWithExtra(PpuWindows *win, const Ppu *ppu, int layer, int line, int left, int right);

// ---------------------------------------------------------------------------
// Layer drawing (ppu_alt.cpp). Line-buffer entries (column x at entry
// x + 272): bits 12-15 depth (larger is in front), 8-11 layer code (0-3
// BG1-BG4, 4 sprite with colour math, 5 backdrop, 6 sprite without), 0-7
// CGRAM index. A layer pixel of colour c is written as z + c, z being the
// layer's depth word for the tile's priority plus the palette base, where
// the entry is below z.

// Whether the alternative renderer reuses work (true; tests turn it off to
// hold the two against each other): a layer that both screens show alike
// is drawn once for both, window spans are kept from an earlier line whose
// window registers were the same, and so is the whole plan of a plain line
// of modes 0, 1 and 4-7 (what each screen draws where, how it composes).
extern bool g_ppu_alt_reuse;

// One screen's (0 main, 1 sub) layers of the line by BG mode, into
// bg_line[screen] (which the caller has cleared to 0x0500).
void PpuDrawBackgrounds(Ppu *ppu, int line, int screen);
// obj_line into bg_line[screen] over the sprite window's outside spans:
// copied, or (copy false) keeping the larger entry.
void PpuDrawSprites(Ppu *ppu, int line, int screen, bool copy);

// Drawers of background layer 0-3 into `dst` with the depth words of a set
// and a clear tile priority bit.
void PpuDrawBackground_2bpp(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo);
void PpuDrawBackground_4bpp(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo);
void PpuDrawBackground_2bpp_mosaic(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo);
void PpuDrawBackground_4bpp_mosaic(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo);
// Mode 2 offset-per-tile (BG1 and BG2).
void PpuDrawBackground_4bpp_opt(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo);
// 16 x 16 tiles of 2 or 4 bits per pixel.
void PpuDrawBackgroundBig(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo,
                          int bpp);
// Choose the drawer (16 x 16, mosaic or plain) and the widescreen merge the
// line needs.
void PpuDrawBackground_2bpp_policy(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo, bool mosaic);
void PpuDrawBackground_4bpp_policy(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo, bool mosaic);
