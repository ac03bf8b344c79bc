// Widescreen settings of the PPU and the line merges of the widened
// picture.
#include "console/ppu/widescreen.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Stores the widescreen settings in the Ppu record and merges one layer's line into the widened
// line buffers. Setters ignore a null Ppu and layers or slots out of range; anchor, mirror and
// elastic bands are checked first, and a bad one empties its slot. The merges go through
// keep_larger, so the order in which layers are merged does not change the result. The width
// setters wipe ppu->ws, so they come before the per-layer policies, and PpuSetExtraSideSpace comes
// after them because it clamps to their width.
constexpr int kOrigin = kPpuLineOrigin;
constexpr int kMaxSegments = 8;
constexpr int kElasticSlots = 6;

inline bool valid_layer(int layer) { return layer >= 0 && layer <= 3; }

// Margins as used to index the line buffers (bounded by their size).
inline int margin_cap(int v) { return std::clamp(v, 0, (int)kPpuMaxExtraSpace); }

// Compares whole 16-bit entries; on a tie the one already there stays. x has to lie in -272 to 527
// and is not checked here, so the merges bound their margins first.
inline void keep_larger(uint16_t *dst, int x, uint16_t v) {
  uint16_t &d = dst[x + kOrigin];
  if (v > d) d = v;
}

// The range is cut to end at sprite 127: first 120 with count 20 stores a count of 8. A first
// outside 0-127 or a count below 1 stores 0 and 0, an empty range.
void set_hud_range(uint8_t *first_out, uint8_t *count_out, int first, int count) {
  if (first >= 0 && first < 128 && count > 0) {
    *first_out = (uint8_t)first;
    *count_out = (uint8_t)std::min(count, 128 - first);
  } else {
    *first_out = 0;
    *count_out = 0;
  }
}

void clear_elastic_slot(PpuWsSettings &ws, int slot, int layer) {
  ws.ws_elastic_top[slot][layer] = 0;
  ws.ws_elastic_bottom[slot][layer] = 0;
  ws.ws_elastic_count[slot][layer] = 0;
  memset(ws.ws_elastic_seg[slot][layer], 0, sizeof ws.ws_elastic_seg[slot][layer]);
}

void set_hints(uint8_t *on, uint8_t *bits, const uint8_t *mask) {
  if (mask) {
    *on = 1;
    memcpy(bits, mask, 16);
  } else {
    *on = 0;
    memset(bits, 0, 16);
  }
}

int s_ws_extra = -2;  // -2: not read yet

}  // namespace

// ---------------------------------------------------------------------------
// Extra space

void PpuSetExtraSpace(Ppu *ppu, uint16_t width) {
  if (!ppu) return;
  const uint16_t w = std::min<uint16_t>(width, kPpuMaxExtraSpace);
  ppu->extra_left_right = w;
  ppu->extra_left_cur = w;
  ppu->extra_right_cur = w;
  // Drops the layer policies set so far. The HUD fields, layer mask, sprite hints and line
  // enhancer sit outside ppu->ws and keep their values.
  memset(&ppu->ws, 0, sizeof ppu->ws);
}

// Reserves the width but leaves both current margins at 0 until PpuSetExtraSideSpace opens them.
void PpuSetExtraSpaceCentered(Ppu *ppu, uint16_t width) {
  if (!ppu) return;
  ppu->extra_left_right = std::min<uint16_t>(width, kPpuMaxExtraSpace);
  ppu->extra_left_cur = 0;
  ppu->extra_right_cur = 0;
  memset(&ppu->ws, 0, sizeof ppu->ws);
}

void PpuSetExtraSideSpace(Ppu *ppu, int left, int right, int bottom) {
  if (!ppu) return;
  // The reserved width is the ceiling for both sides: with 64 reserved, left 100 becomes 64 and
  // left -5 becomes 0. The bottom has its own limit of 16, whatever the width.
  const int most = ppu->extra_left_right;
  ppu->extra_left_cur = (uint16_t)std::clamp(left, 0, most);
  ppu->extra_right_cur = (uint16_t)std::clamp(right, 0, most);
  ppu->extra_bottom_cur = (uint8_t)std::clamp(bottom, 0, (int)kPpuMaxExtraBottom);
}

// ---------------------------------------------------------------------------
// HUD

void PpuSetWidescreenHudAlwaysVisible(Ppu *ppu, bool flag) {
  if (!ppu) return;
  ppu->ws_hud_flags = (uint8_t)((ppu->ws_hud_flags & 0x7F) | (flag ? 0x80 : 0));
}

void PpuSetWidescreenHudSplit(Ppu *ppu, uint8_t value, uint8_t top, uint8_t bottom) {
  if (!ppu) return;
  // A split needs a nonzero top above its bottom; otherwise the value becomes 0, while the band
  // edges are still stored as given. Bit 7 is cut off because in ws_hud_flags it belongs to the
  // always-visible flag.
  const uint8_t v = (top != 0 && top < bottom) ? (uint8_t)(value & 0x7F) : 0;
  ppu->ws_hud_value = v;
  ppu->ws_hud_flags = (uint8_t)((ppu->ws_hud_flags & 0x80) | v);
  ppu->ws_hud_band_top = top;
  ppu->ws_hud_band_bottom = bottom;
}

void PpuSetWsHudOamBand(Ppu *ppu, uint8_t value, uint8_t top, uint8_t bottom) {
  if (!ppu) return;
  ppu->ws_hud_band_top = top;
  ppu->ws_hud_band_bottom = bottom;
  ppu->ws_hud_value = (top != 0 && top < bottom) ? value : 0;
}

void PpuSetWsHudOamShift(Ppu *ppu, int n) {
  if (!ppu) return;
  ppu->ws_hud_oam_first = 0;
  ppu->ws_hud_oam_count = (uint8_t)std::clamp(n, 0, 128);
}

void PpuSetWsHudOamShiftRange(Ppu *ppu, int first, int count) {
  if (!ppu) return;
  set_hud_range(&ppu->ws_hud_oam_first, &ppu->ws_hud_oam_count, first, count);
}

void PpuSetWsHudOamShiftRange2(Ppu *ppu, int first, int count) {
  if (!ppu) return;
  set_hud_range(&ppu->ws_hud_oam2_first, &ppu->ws_hud_oam2_count, first, count);
}

// ---------------------------------------------------------------------------
// Per-layer policies

void PpuSetWidescreenBg3Widen(Ppu *ppu, uint8_t flag) {
  if (ppu) ppu->ws_bg3_widen = flag;
}
void PpuSetWidescreenLayerMask(Ppu *ppu, uint8_t mask) {
  if (ppu) ppu->ws_layer_mask = mask & 0x0F;
}
void PpuSetWidescreenLayerClamp(Ppu *ppu, uint8_t bits) {
  if (ppu) ppu->ws.ws_layer_clamp = bits;
}
void PpuSetWidescreenLayerMirror(Ppu *ppu, uint8_t bits) {
  if (ppu) ppu->ws.ws_layer_mirror = bits;
}
void PpuSetWidescreenLayerRepeat(Ppu *ppu, uint8_t bits) {
  if (ppu) ppu->ws.ws_layer_repeat = bits;
}

void PpuSetWidescreenLayerClampBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom) {
  if (!ppu || !valid_layer(layer)) return;
  ppu->ws.ws_clamp_band_top[layer] = top;
  ppu->ws.ws_clamp_band_bottom[layer] = bottom;
}
void PpuSetWidescreenLayerRepeatBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom) {
  if (!ppu || !valid_layer(layer)) return;
  ppu->ws.ws_repeat_band_top[layer] = top;
  ppu->ws.ws_repeat_band_bottom[layer] = bottom;
}
void PpuSetWidescreenLayerStretchBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom) {
  if (!ppu || !valid_layer(layer)) return;
  ppu->ws.ws_stretch_band_top[layer] = top;
  ppu->ws.ws_stretch_band_bottom[layer] = bottom;
}

void PpuSetWidescreenLayerMarginGap(Ppu *ppu, int layer, uint8_t left, uint8_t right) {
  if (!ppu || !valid_layer(layer)) return;
  ppu->ws.ws_margin_gap_left[layer] = left;
  ppu->ws.ws_margin_gap_right[layer] = right;
}

void PpuSetWidescreenLayerViewportInset(Ppu *ppu, int layer, uint8_t left, uint8_t right) {
  if (!ppu || !valid_layer(layer)) return;
  ppu->ws.ws_viewport_inset_left[layer] = left;
  ppu->ws.ws_viewport_inset_right[layer] = right;
}

void PpuSetWidescreenLayerAnchorBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom, uint8_t left_end,
                                     uint8_t right_start) {
  PpuSetWidescreenLayerAnchorBandSlot(ppu, 0, layer, top, bottom, left_end, right_start);
}

void PpuSetWidescreenLayerAnchorBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                         uint8_t left_end, uint8_t right_start) {
  if (!ppu || slot < 0 || slot > 1 || !valid_layer(layer)) return;
  const bool ok = left_end != 0 && left_end < right_start && top < bottom;
  PpuWsSettings &ws = ppu->ws;
  ws.ws_anchor_top[slot][layer] = ok ? top : 0;
  ws.ws_anchor_bottom[slot][layer] = ok ? bottom : 0;
  ws.ws_anchor_left_end[slot][layer] = ok ? left_end : 0;
  ws.ws_anchor_right_start[slot][layer] = ok ? right_start : 0;
}

void PpuSetWidescreenLayerWorldMirrorBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom, uint16_t x0,
                                          uint16_t x1) {
  PpuSetWidescreenLayerWorldMirrorBandSlot(ppu, 0, layer, top, bottom, x0, x1);
}

void PpuSetWidescreenLayerWorldMirrorBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                              uint16_t x0, uint16_t x1) {
  if (!ppu || slot < 0 || slot > 1 || !valid_layer(layer)) return;
  const bool ok = top < bottom && x0 < x1;
  PpuWsSettings &ws = ppu->ws;
  ws.ws_world_mirror_top[slot][layer] = ok ? top : 0;
  ws.ws_world_mirror_bottom[slot][layer] = ok ? bottom : 0;
  ws.ws_world_mirror_x0[slot][layer] = ok ? x0 : 0;
  ws.ws_world_mirror_x1[slot][layer] = ok ? x1 : 0;
}

void PpuSetWidescreenLayerElasticBand(Ppu *ppu, int layer, uint8_t top, uint8_t bottom,
                                      const WsElasticSegment *segments, int count) {
  PpuSetWidescreenLayerElasticBandSlot(ppu, 0, layer, top, bottom, segments, count);
}

void PpuSetWidescreenLayerElasticBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                          const WsElasticSegment *segments, int count) {
  if (!ppu || slot < 0 || slot >= kElasticSlots || !valid_layer(layer)) return;
  PpuWsSettings &ws = ppu->ws;
  bool ok = count >= 1 && count <= kMaxSegments && segments && top < bottom;
  int prev_end = -32768;
  for (int i = 0; ok && i < count; i++) {
    const WsElasticSegment &s = segments[i];
    // Ends are exclusive, so src_x1 may be 256. Targets must run left to right without overlap,
    // though gaps are allowed: a dst_x1 of 24 followed by a dst_x0 of 20 rejects the whole band.
    // Source ranges may overlap.
    ok = s.src_x0 < s.src_x1 && s.src_x0 >= 0 && s.src_x1 <= 256 && s.dst_x0 < s.dst_x1 && s.dst_x0 >= prev_end;
    prev_end = s.dst_x1;
  }
  // Cleared before the verdict is used: a rejected band leaves the slot empty, and an accepted one
  // with fewer segments leaves no old ones behind it.
  clear_elastic_slot(ws, slot, layer);
  if (!ok) return;
  ws.ws_elastic_top[slot][layer] = top;
  ws.ws_elastic_bottom[slot][layer] = bottom;
  ws.ws_elastic_count[slot][layer] = (uint8_t)count;
  memcpy(ws.ws_elastic_seg[slot][layer], segments, sizeof(WsElasticSegment) * (size_t)count);
}

bool PpuSetWidescreenLayerElasticSplitBandSlot(Ppu *ppu, int slot, int layer, uint8_t top, uint8_t bottom,
                                               uint16_t l, uint16_t m, uint16_t o, uint16_t t) {
  if (!ppu || slot < 0 || slot >= kElasticSlots || !valid_layer(layer)) return false;
  // The segments depend on the margins as they are now, so the band has to be set again after
  // these change. With L = R = 40 and l, m, o, t = 64, 96, 160, 192 the targets are -40..24,
  // 24..96, 96..160, 160..232 and 232..296: both stretched strips grow from 32 to 72 columns.
  const int L = ppu->extra_left_cur, R = ppu->extra_right_cur;
  WsElasticSegment seg[5];
  int n = 0;
  auto add = [&](int sx0, int sx1, int dx0, int dx1) {
    seg[n++] = {(int16_t)sx0, (int16_t)sx1, (int16_t)dx0, (int16_t)dx1};
  };
  // With both strips empty the console columns map onto themselves and the margins get no segment.
  // If just one strip is empty, the check below fails.
  if (l >= m && o >= t) {
    add(0, 256, 0, 256);
  } else {
    if (!(l < m && m <= o && o < t && t <= 256)) {
      clear_elastic_slot(ppu->ws, slot, layer);
      return false;
    }
    // Empty pieces (l = 0, m = o or t = 256) are left out, since the band setter rejects the whole
    // list over one empty segment.
    if (l != 0) add(0, l, -L, l - L);
    add(l, m, l - L, m);
    if (m < o) add(m, o, m, o);
    add(o, t, o, t + R);
    if (t != 256) add(t, 256, t + R, 256 + R);
  }
  PpuSetWidescreenLayerElasticBandSlot(ppu, slot, layer, top, bottom, seg, n);
  // The band setter returns nothing, but a rejection (top not above bottom) leaves a count of 0,
  // and n is at least 1 here.
  return ppu->ws.ws_elastic_count[slot][layer] == n;
}

void PpuSetWidescreenWindowExpansion(Ppu *ppu, uint8_t mask, uint8_t mode) {
  if (!ppu) return;
  ppu->ws.ws_window_expansion = mask & 0x3F;
  ppu->ws.ws_window_expansion_mode = mode & 3;
}

void PpuSetWidescreenLineEnhancer(Ppu *ppu, PpuLineEnhancer fn, void *ctx) {
  if (!ppu) return;
  ppu->ws_line_enhancer = fn;
  ppu->ws_line_enhancer_ctx = fn ? ctx : nullptr;
}

void PpuWsSetOamLeftHints(Ppu *ppu, const uint8_t *mask) {
  if (ppu) set_hints(&ppu->ws_oam_left_hints_on, ppu->ws_oam_left_hints, mask);
}
void PpuWsSetOamRightHints(Ppu *ppu, const uint8_t *mask) {
  if (ppu) set_hints(&ppu->ws_oam_right_hints_on, ppu->ws_oam_right_hints, mask);
}

void PpuResetWidescreenOamHistory(Ppu *ppu) {
  if (!ppu) return;
  memset(&ppu->sprite_history, 0, sizeof ppu->sprite_history);
  ppu->last_line = -1;
}

int PpuWsExtraOverride() {
  // -1 is itself a cached answer (no override), so the unread state needs another value. Changes
  // to the environment after the first call have no effect.
  if (s_ws_extra != -2) return s_ws_extra;
  int v = -1;
  const char *s = getenv("QUELLFORGE_WS_EXTRA");
  if (s && *s) {
    errno = 0;
    char *end = nullptr;
    const long n = strtol(s, &end, 10);
    // A negative or unreadable width means no override; huge values cap.
    if (end != s && n >= 0) v = (errno == ERANGE || n > kPpuMaxExtraSpace) ? kPpuMaxExtraSpace : (int)n;
  }
  s_ws_extra = v;
  return v;
}

// ---------------------------------------------------------------------------
// Span lists and line merges

void PpuWindowsSplit(PpuWindows *win, int *values, int column) {
  if (!win || win->nr == 0 || win->nr + 1 >= kPpuWindowsMaxEdges) return;
  const int n = win->nr;
  for (int b = 1; b <= n; b++) {
    if (!(win->edges[b - 1] < column && column < win->edges[b])) continue;
    for (int i = n; i >= b; i--) win->edges[i + 1] = win->edges[i];
    win->edges[b] = (int16_t)column;
    if (values) {
      // Running down to b - 1 also copies the split span's value into its new right half; values
      // needs room for n + 1 entries.
      for (int i = n - 1; i >= b - 1; i--) values[i + 1] = values[i];
    }
    // Bits below the split stay, those above move up one, and the split span's bit is doubled:
    // with b = 2, binary 110 becomes 1110.
    const unsigned low = win->bits & ((1u << b) - 1);
    const unsigned high = win->bits & ~((1u << b) - 1);
    const unsigned copy = ((win->bits >> (b - 1)) & 1u) << b;
    win->bits = (uint8_t)(low | copy | (high << 1));
    win->nr = (uint8_t)(n + 1);
    return;
  }
}

void PpuApplyMarginGap(const Ppu *ppu, int layer, PpuWindows *win, int *values) {
  if (!ppu || !win || !values || !valid_layer(layer)) return;
  const int gl = ppu->ws.ws_margin_gap_left[layer], gr = ppu->ws.ws_margin_gap_right[layer];
  if ((gl == 0 && gr == 0) || (ppu->extra_left_cur == 0 && ppu->extra_right_cur == 0)) return;
  // Without these splits a span from -40 to 296 would belong to neither side. With gaps 8 and 16
  // and value v it becomes -40..0 with v - 8, 0..256 with v and 256..296 with v + 16.
  PpuWindowsSplit(win, values, 0);
  PpuWindowsSplit(win, values, 256);
  for (int i = 0; i < win->nr; i++) {
    if (win->edges[i + 1] <= 0) values[i] -= gl;
    else if (win->edges[i] >= 256) values[i] += gr;
  }
}

void PpuMergePaddedBackground(const Ppu *ppu, uint16_t *dst, const uint16_t *src, bool repeat, bool full_width) {
  if (!ppu || !dst || !src) return;
  const int L = margin_cap(full_width ? ppu->extra_left_right : ppu->extra_left_cur);
  const int R = margin_cap(full_width ? ppu->extra_left_right : ppu->extra_right_cur);
  auto at = [&](int x) { return src[x + kOrigin]; };
  for (int x = 0; x < 256; x++) keep_larger(dst, x, at(x));
  // Repeating puts column 255 at -1; mirroring puts column 1 there, so the edge column 0 is not
  // doubled. On the right, 256 gets column 0 or column 254 in the same way.
  for (int x = -1; x >= -L; x--) keep_larger(dst, x, repeat ? at(x + 256) : at(-x));
  for (int k = 0; k < R; k++) keep_larger(dst, 256 + k, repeat ? at(k) : at(254 - k));
}

void PpuMergeElasticBackground(const Ppu *ppu, uint16_t *dst, const uint16_t *src, const WsElasticSegment *segs,
                               int count) {
  if (!ppu || !dst || !src || !segs) return;
  const int L = margin_cap(ppu->extra_left_cur), R = margin_cap(ppu->extra_right_cur);
  for (int i = 0; i < count; i++) {
    const WsElasticSegment &s = segs[i];
    if (!(s.src_x0 < s.src_x1 && s.dst_x0 < s.dst_x1)) continue;
    const int from = std::max<int>(s.dst_x0, -L), to = std::min<int>(s.dst_x1, 256 + R);
    const long long span_src = s.src_x1 - s.src_x0, span_dst = 2LL * (s.dst_x1 - s.dst_x0);
    for (int x = from; x < to; x++) {
      // Samples at the middle of each target column; doubling both sides of the division keeps the
      // half column in whole numbers. Source 0..4 on target 0..8 gives 0 for x = 0 and 1, 1 for x
      // = 2, and 3 for x = 7.
      const long long source = s.src_x0 + ((2LL * (x - s.dst_x0) + 1) * span_src) / span_dst;
      if (source >= 0 && source <= 255) keep_larger(dst, x, src[source + kOrigin]);
    }
  }
}

void PpuMergeWorldMirroredBackground(const Ppu *ppu, uint16_t *dst, const uint16_t *src, int x0, int x1, int hofs) {
  if (!ppu || !dst || !src) return;
  const int L = margin_cap(ppu->extra_left_cur), R = margin_cap(ppu->extra_right_cur);
  const int a = x0 - hofs, b = x1 - hofs;
  for (int x = -L; x <= 255 + R; x++) {
    // Reflects about the outer edges of the range, here doubling the edge column: with a = 10 and
    // b = 210, x = 9 reads 10, x = 0 reads 19 and x = 210 reads 209.
    const int source = x < a ? 2 * a - 1 - x : (x < b ? x : 2 * b - 1 - x);
    // There is one reflection only: a column further out than the range is wide gets nothing, and
    // neither does one whose source lies outside the current margins.
    if (source < a || source >= b || source < -L || source > 255 + R) continue;
    keep_larger(dst, x, src[source + kOrigin]);
  }
}
