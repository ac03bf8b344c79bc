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

// Layers: 0-3 BG1-BG4, 4 sprites, 5 the colour window.
// One span over the layer's horizontal extent (margins from
// extra_left_cur/extra_right_cur), no window.
void PpuWindows_Clear(PpuWindows *win, const Ppu *ppu, int layer, int line);
// Window evaluation of the layer on `line` with the given side margins
// (callers pass extra_left_cur and extra_right_cur).
void PpuWindows_CalcWithExtra(PpuWindows *win, const Ppu *ppu, int layer, int line, int left, int right);
