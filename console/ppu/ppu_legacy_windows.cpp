// Window spans of the alternative renderer.
#include <algorithm>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_legacy.h"

namespace {

// Turns the window registers of one layer and line into ascending column spans, each flagged
// inside or outside. The layer's horizontal extent is settled first, then both windows are cut to
// it and their edges merged into one sorted list, and every span is tested against each window
// before the layer's logic joins the results. Input comes from the Ppu, the answer goes to the
// caller's PpuWindows, and nothing is kept between calls.
constexpr int kMaxMargin = 272;

// The band is half open, and top >= bottom means no band, so a zeroed pair matches no line.
bool in_band(int line, uint8_t top, uint8_t bottom) { return top < bottom && line >= top && line < bottom; }

// True when background layer k stays within the 256 console columns on
// this line (no widescreen margins for it).
bool bg_kept_to_screen(const Ppu *ppu, int k, int line) {
  const PpuWsSettings &ws = ppu->ws;
  const uint8_t bit = (uint8_t)(1u << k);
  if (ppu->ws_layer_mask && !(ppu->ws_layer_mask & bit)) return true;
  if ((ws.ws_layer_clamp | ws.ws_layer_mirror | ws.ws_layer_repeat) & bit) return true;
  if (in_band(line, ws.ws_clamp_band_top[k], ws.ws_clamp_band_bottom[k])) return true;
  if (in_band(line, ws.ws_repeat_band_top[k], ws.ws_repeat_band_bottom[k])) return true;
  if (in_band(line, ws.ws_stretch_band_top[k], ws.ws_stretch_band_bottom[k])) return true;
  // BG3 gets margins only from line ws_bg3_widen down: with 40, lines below 40 stay on the console
  // columns. Zero keeps it there on every line.
  if (k == 2 && (ppu->ws_bg3_widen == 0 || line < ppu->ws_bg3_widen)) return true;
  return false;
}

struct Extent {
  int lo, hi;  // [lo, hi)
  bool wide;   // reaches into the margins
};

Extent layer_extent(const Ppu *ppu, int layer, int line, int left, int right) {
  // The limit matches the 272 entries that lie left of column 0 in a line buffer, so an edge plus
  // 272 cannot go negative.
  left = std::clamp(left, 0, kMaxMargin);
  right = std::clamp(right, 0, kMaxMargin);
  // Without margins every layer keeps to the console columns, whatever its
  // widescreen settings.
  if (layer < 0 || layer > 5 || (left == 0 && right == 0)) return {0, 256, false};
  if (layer < 4 && bg_kept_to_screen(ppu, layer, line)) return {0, 256, false};
  return {-left, 256 + right, true};
}

int layer_selection(const Ppu *ppu, int layer) {
  // Each layer owns four bits in the joined word; layer 5 is shifted by 20 and so reads the high
  // half of wobjsel.
  const uint32_t sels = ppu->w12sel | (ppu->w34sel << 8) | (ppu->wobjsel << 16);
  return (int)(sels >> (4 * layer)) & 15;
}

int layer_logic(const Ppu *ppu, int layer) {
  return layer < 4 ? (ppu->wbglog >> (2 * layer)) & 3 : (ppu->wobjlog >> (2 * (layer - 4))) & 3;
}

// l > r stands for an empty window.
struct Window {
  int l, r;  // inclusive columns
};

// Inserts v into the ascending list e[0..n), keeping it free of repeats.
void insert_edge(int *e, int &n, int v) {
  int i = 0;
  while (i < n && e[i] < v) i++;
  // A repeated edge would create a span of zero width, so it is dropped.
  if (i < n && e[i] == v) return;
  for (int j = n; j > i; j--) e[j] = e[j - 1];
  e[i] = v;
  n++;
}

}  // namespace

void PpuWindows_Clear(PpuWindows *win, const Ppu *ppu, int layer, int line) {
  if (!win || !ppu) return;
  const Extent ext = layer_extent(ppu, layer, line, ppu->extra_left_cur, ppu->extra_right_cur);
  for (int16_t &v : win->edges) v = 0;
  win->edges[0] = (int16_t)ext.lo;
  win->edges[1] = (int16_t)ext.hi;
  win->nr = 1;
  win->bits = 0;
}

void PpuWindows_CalcWithExtra(PpuWindows *win, const Ppu *ppu, int layer, int line, int left, int right) {
  if (!win || !ppu) return;
  if (layer < 0 || layer > 5) {  // no such layer: one plain span
    PpuWindows_Clear(win, ppu, layer, line);
    return;
  }
  left = std::clamp(left, 0, kMaxMargin);
  right = std::clamp(right, 0, kMaxMargin);
  const Extent ext = layer_extent(ppu, layer, line, left, right);

  Window w[2] = {{ppu->wh0, ppu->wh1}, {ppu->wh2, ppu->wh3}};
  // A window touching the console's edge is carried on into the margin: with margins of 16, 0-100
  // becomes -16 to 100. This cannot fill an empty window, since l == 0 or r == 255 already implies
  // l <= r.
  if (ext.wide) {
    for (Window &v : w) {
      if (v.l == 0) v.l = ext.lo;
      if (v.r == 255) v.r = ext.hi - 1;
    }
  }
  if ((ppu->ws.ws_window_expansion >> layer) & 1) {
    const int mode = ppu->ws.ws_window_expansion_mode;
    // Emptiness is judged on the registers, because widening could make an empty window real:
    // 100-90 with margins of 16 would turn into 84-106.
    const bool nonempty_reg[2] = {ppu->wh1 >= ppu->wh0, ppu->wh3 >= ppu->wh2};
    for (int i = 0; i < 2; i++) {
      if (!((mode >> i) & 1) || !nonempty_reg[i]) continue;
      w[i].l = std::max(w[i].l - left, ext.lo);
      w[i].r = std::min(w[i].r + right, ext.hi - 1);
    }
  }

  const int sel = layer_selection(ppu, layer);
  const bool enabled[2] = {(sel & 2) != 0, (sel & 8) != 0};
  const bool invert[2] = {(sel & 1) != 0, (sel & 4) != 0};
  bool counts[2];
  // Two extent ends plus two edges per window make at most 6 entries, hence at most 5 spans.
  int e[6] = {ext.lo, ext.hi};
  int n = 2;
  for (int i = 0; i < 2; i++) {
    // Edges are kept within the extent so the spans always tile it.
    w[i].l = std::max(w[i].l, ext.lo);
    w[i].r = std::min(w[i].r, ext.hi - 1);
    counts[i] = enabled[i] && w[i].l <= w[i].r;
    if (!counts[i]) continue;
    insert_edge(e, n, w[i].l);
    insert_edge(e, n, w[i].r + 1);
  }
  const int spans = n - 1;
  const unsigned all = (1u << spans) - 1;
  unsigned inside[2] = {0, 0};
  for (int i = 0; i < 2; i++) {
    if (counts[i]) {
      // Testing a span's first column is enough, as both window edges are already split points. A
      // window 50-99 on 0-256 gives edges 0, 50, 100, 256 and sets bit 1.
      for (int s = 0; s < spans; s++)
        if (e[s] >= w[i].l && e[s] <= w[i].r) inside[i] |= 1u << s;
    }
    // An enabled but empty window has no bits here, so inverting it covers every span. The mask
    // drops bits beyond the last span.
    if (enabled[i] && invert[i]) inside[i] = ~inside[i] & all;
  }
  unsigned bits = 0;
  // The logic applies only when both windows are enabled; a single one is used as it is, and with
  // neither the bits stay 0 even if an invert bit is set.
  if (enabled[0] && enabled[1]) {
    switch (layer_logic(ppu, layer)) {
      case 0: bits = inside[0] | inside[1]; break;
      case 1: bits = inside[0] & inside[1]; break;
      case 2: bits = inside[0] ^ inside[1]; break;
      default: bits = ~(inside[0] ^ inside[1]) & all; break;
    }
  } else if (enabled[0]) {
    bits = inside[0];
  } else if (enabled[1]) {
    bits = inside[1];
  }
  for (int i = 0; i < n; i++) win->edges[i] = (int16_t)e[i];
  for (int i = n; i < kPpuWindowsMaxEdges; i++) win->edges[i] = 0;
  win->nr = (uint8_t)spans;
  win->bits = (uint8_t)bits;
}
