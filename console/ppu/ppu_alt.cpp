// Alternative (layer-by-layer) renderer, selected by render_flags bit 0.
//
// Each screen's layers are drawn whole into a depth-buffered line buffer
// (bg_line): an entry holds depth << 12 | layer code << 8 | CGRAM index, and
// a layer pixel replaces an entry only when the entry is below the layer's
// depth word. The line is then composed span by span over the colour
// window, with colour math, clipping and brightness through brightness_lut.
#include <algorithm>
#include <climits>
#include <cstring>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_isa.h"
#include "console/ppu/ppu_legacy.h"
#include "console/ppu/ppu_surfaces.h"
#include "console/ppu/ppu_tiles.h"
#include "console/ppu/widescreen.h"
#include "console/ppu/ws_shadow.h"

bool g_ppu_alt_reuse = true;

namespace {

using namespace ppu_tiles;

constexpr int kOrigin = kPpuLineOrigin;
constexpr uint16_t kEmpty = 0x0500;
constexpr int kHalfTable = 63;  // brightness_lut index of the half table

// Span bits for a colour-window mode m: (bits & [m]) ^ [4 + m].
const uint8_t kCwBitsMod[8] = {0, 255, 255, 0, 255, 0, 255, 0};

const uint16_t kMode0Hi[4] = {0xC000, 0xB100, 0x3200, 0x3100};
const uint16_t kMode0Lo[4] = {0x8000, 0x7100, 0x1200, 0x1100};

inline const uint16_t *vram_of(const Ppu *ppu) { return ppu->vram_override ? ppu->vram_override : ppu->vram; }

// Widest margin the line buffers allow.
inline int full_margin(const Ppu *ppu) { return std::min<int>(ppu->extra_left_right, 272); }
inline int left_margin(const Ppu *ppu) { return std::min<int>(ppu->extra_left_cur, 272); }
inline int right_margin(const Ppu *ppu) { return std::min<int>(ppu->extra_right_cur, 272); }
inline bool has_margins(const Ppu *ppu) { return ppu->extra_left_cur || ppu->extra_right_cur; }

inline bool in_band(int line, uint8_t top, uint8_t bottom) { return top < bottom && line >= top && line < bottom; }

inline bool layer_enabled(const Ppu *ppu, int screen, int layer) {
  return (((screen ? ppu->ts : ppu->tm) & g_snes_ppu_dbg_layer_mask) >> layer) & 1;
}

inline int mosaic_size(const Ppu *ppu) { return (ppu->mosaic >> 4) + 1; }

// Start of the mosaic block holding screen column x (the table inside the
// console columns, the same grid beyond them).
inline int mosaic_start(const Ppu *ppu, int x) {
  if (x >= 0 && x < 256) return ppu->mosaic_x_table[x];
  const int s = mosaic_size(ppu);
  const int m = ((x % s) + s) % s;
  return x - m;
}

void fill(uint16_t *buf, uint16_t v, int x0, int x1) {
  uint16_t *row = buf + kOrigin;
  const Lanes16 s = splat(v);
  int x = x0;
  for (; x + 32 <= x1; x += 32)
    for (int j = 0; j < 32; j += 8) store_lanes(row + x + j, s);
  for (; x + 8 <= x1; x += 8) store_lanes(row + x, s);
  for (; x < x1; x++) row[x] = v;
}

// ---------------------------------------------------------------------------
// Spans of a layer: window spans outside the window, each with the source
// offset the margin gap or the HUD split gives it.

struct Span {
  int x0, x1;  // screen columns [x0, x1)
  int offset;  // source column = screen column + offset
};

struct SpanList {
  Span s[kPpuWindowsMaxEdges + 4];
  int n = 0;
};

// PpuWindows_CalcWithExtra of layer 0-5. Without margins the spans depend
// on the window registers alone, which games seldom change within a frame:
// the last result of each layer is kept with the registers it came from.
void layer_windows(PpuWindows *w, const Ppu *ppu, int layer, int line, int left, int right) {
  if (left || right || !g_ppu_alt_reuse) {
    PpuWindows_CalcWithExtra(w, ppu, layer, line, left, right);
    return;
  }
  struct Kept {
    uint64_t key = ~0ull;
    PpuWindows w;
  };
  static Kept kept[6];
  const uint32_t sels = ppu->w12sel | (ppu->w34sel << 8) | (ppu->wobjsel << 16);
  const uint32_t logic = ppu->wbglog | (ppu->wobjlog << 8);
  const uint64_t key = (uint64_t)(ppu->wh0 | ppu->wh1 << 8 | ppu->wh2 << 16 | (uint32_t)ppu->wh3 << 24) |
                       (uint64_t)((sels >> (4 * layer)) & 15) << 32 | (uint64_t)((logic >> (2 * layer)) & 3) << 36;
  Kept &k = kept[layer];
  if (k.key != key) {
    PpuWindows_CalcWithExtra(&k.w, ppu, layer, line, 0, 0);
    k.key = key;
  }
  *w = k.w;
}

SpanList layer_spans(const Ppu *ppu, int line, int screen, int layer, bool direct) {
  PpuWindows w;
  const uint8_t windows = screen ? ppu->tsw : ppu->tmw;
  SpanList out;
  if (!((windows >> layer) & 1) && !ppu->extra_left_cur && !ppu->extra_right_cur && !ppu->extra_left_right) {
    // No window and no margins: the console columns, as they are.
    out.s[out.n++] = {0, 256, 0};
    return out;
  }
  if ((windows >> layer) & 1) layer_windows(&w, ppu, layer, line, ppu->extra_left_cur, ppu->extra_right_cur);
  else PpuWindows_Clear(&w, ppu, layer, line);
  int values[kPpuWindowsMaxEdges] = {};
  PpuApplyMarginGap(ppu, layer, &w, values);

  const int M = full_margin(ppu);
  const int split = ppu->ws_hud_flags & 0x7F;
  if (layer == 2 && direct && line < split && M && ((ppu->ws_hud_flags & 0x80) || w.nr == 1)) {
    // The HUD's left and right parts move out into the margins.
    const int h0 = ppu->ws_hud_band_top, h1 = ppu->ws_hud_band_bottom;
    const Span hud[3] = {{-M, h0 - M, M}, {h0, h1, 0}, {h1 + M, 256 + M, -M}};
    for (const Span &s : hud)
      if (s.x0 < s.x1) out.s[out.n++] = s;
    return out;
  }
  for (int i = 0; i < w.nr; i++)
    if (!((w.bits >> i) & 1) && w.edges[i] < w.edges[i + 1]) out.s[out.n++] = {w.edges[i], w.edges[i + 1], values[i]};
  return out;
}

// Source columns a layer may draw on this line (the line enhancer fills
// BG1's and BG3's margins itself; viewport insets narrow a layer).
void source_limits(const Ppu *ppu, int layer, bool insets, int *lo, int *hi) {
  *lo = INT_MIN / 2;
  *hi = INT_MAX / 2;
  if (!ppu->ws_line_enhancer) return;
  if (layer == 0 || layer == 2) *lo = 0, *hi = 256;
  if (insets) {
    const int l = ppu->ws.ws_viewport_inset_left[layer], r = ppu->ws.ws_viewport_inset_right[layer];
    if (l || r) *lo = std::max(*lo, l), *hi = std::min(*hi, 256 - r);
  }
}

// Widescreen anchor bands of layer k: the column sampled for screen column
// x, or false when the layer shows nothing there.
bool anchor_sample(const Ppu *ppu, int k, int line, int *x) {
  const int L = ppu->extra_left_cur, R = ppu->extra_right_cur;
  for (int slot = 0; slot < 2; slot++) {
    const int a0 = ppu->ws.ws_anchor_left_end[slot][k], a1 = ppu->ws.ws_anchor_right_start[slot][k];
    if (!in_band(line, ppu->ws.ws_anchor_top[slot][k], ppu->ws.ws_anchor_bottom[slot][k]) || a0 == 0 || a1 <= a0)
      continue;
    const int v = *x;
    if (v < a0 - L) *x = v + L;
    else if (v < a0) return false;
    else if (v < a1) *x = v;
    else if (v < a1 + R) return false;
    else *x = v - R;
    return true;
  }
  return true;
}

bool anchors_on_line(const Ppu *ppu, int k, int line) {
  if (!has_margins(ppu)) return false;
  for (int slot = 0; slot < 2; slot++) {
    const int a0 = ppu->ws.ws_anchor_left_end[slot][k], a1 = ppu->ws.ws_anchor_right_start[slot][k];
    if (in_band(line, ppu->ws.ws_anchor_top[slot][k], ppu->ws.ws_anchor_bottom[slot][k]) && a0 && a1 > a0)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Tilemap and character fetches of one background layer on one line

struct BgLayer {
  const Ppu *ppu;
  const uint16_t *vram;
  int k;
  int bpp;
  bool big;       // 16 x 16 tiles
  int sc;         // BGnSC
  int base;       // character base, words
  int hofs;
  int ly;         // layer pixel row
  bool shadow;    // margin tiles come from the world-tile shadow
};

BgLayer bg_layer(const Ppu *ppu, int k, int bpp, bool big, int y) {
  BgLayer L;
  L.ppu = ppu;
  L.vram = vram_of(ppu);
  L.k = k;
  L.bpp = bpp;
  L.big = big;
  L.sc = ppu->bgsc[k];
  const uint8_t nba = k < 2 ? ppu->bg12nba : ppu->bg34nba;
  L.base = ((k & 1) ? nba >> 4 : nba & 15) << 12;
  L.hofs = ppu->hofs[k];
  L.ly = y;
  L.shadow = false;
  return L;
}

// Tilemap entry at layer column lx and its VRAM word address.
inline uint16_t map_entry(const BgLayer &L, int lx, uint16_t *addr) {
  const int sh = L.big ? 4 : 3, high = L.big ? 0x200 : 0x100;
  const int tx = lx & 0x3FF, ty = L.ly & 0x3FF;
  int a = ((L.sc & 0xFC) << 8) + (((ty >> sh) & 31) << 5) + ((tx >> sh) & 31);
  if ((tx & high) && (L.sc & 1)) a += 0x400;
  if ((ty & high) && (L.sc & 2)) a += (L.sc & 1) ? 0x800 : 0x400;
  *addr = (uint16_t)(a & 0x7FFF);
  return L.vram[*addr];
}

// The entry after the world-tile shadow for the tile whose first pixel is
// at screen column tile_x.
inline uint16_t shadowed(const BgLayer &L, uint16_t N, uint16_t addr, int tile_x, int offset) {
  if (!L.shadow) return N;
  return WsShadowTile(L.k, tile_x, L.ly, L.hofs + offset, addr, N);
}

// Colours of the eight pixels of the tile row that entry N shows at layer
// column lx (pixel c in byte c, flips applied).
template <int D>
inline uint64_t row_colours_of(const BgLayer &L, uint16_t N, int lx) {
  int t = N & 0x3FF;
  const int ty = L.ly & 0x3FF;
  if (L.big) {
    if (((lx >> 3) & 1) ^ ((N >> 14) & 1)) t += 1;
    if (((ty >> 3) & 1) != ((N >> 15) & 1)) t += 16;
  }
  const int row = (N & 0x8000) ? 7 - (ty & 7) : (ty & 7);
  return tile_row_colours<D>(L.vram, L.base + (t & 0x3FF) * 4 * D + row, N & 0x4000);
}

inline uint64_t row_colours(const BgLayer &L, uint16_t N, int lx) {
  switch (L.bpp) {
    case 2: return row_colours_of<2>(L, N, lx);
    case 4: return row_colours_of<4>(L, N, lx);
    default: return row_colours_of<8>(L, N, lx);
  }
}

inline uint16_t depth_of_bpp(int bpp, uint16_t N, uint16_t hi, uint16_t lo) {
  const uint16_t pal = bpp == 2 ? ((N >> 8) & 0x1C) : bpp == 4 ? ((N >> 6) & 0x70) : 0;
  return (uint16_t)(pal + ((N & 0x2000) ? hi : lo));
}
inline uint16_t depth_of(const BgLayer &L, uint16_t N, uint16_t hi, uint16_t lo) {
  return depth_of_bpp(L.bpp, N, hi, lo);
}

inline void put(uint16_t *dst, int x, uint16_t z, int colour) {
  uint16_t &e = dst[x + kOrigin];
  if (colour && e < z) e = (uint16_t)(z + colour);
}

// The eight pixels of a tile row at entries e[0..7] under the depth rule,
// without a branch per pixel.
inline void put8(uint16_t *__restrict e, uint16_t z, uint64_t colours) {
  const Lanes16 c = lanes_of(colours), old = load_lanes(e);
  store_lanes(e, select_lanes(zero_lanes(c) | (Lanes16)(old >= z), old, c + z));
}

// Tile by tile over screen columns [x0, x1) of a span (8 x 8 tiles). Every
// tile is written as a whole row of eight entries: the entries beside the
// span that the first and last tiles cover are kept aside and put back
// after the walk, so the loop has no test for cut tiles. kShadow: margin
// tiles come from the world-tile shadow.
template <int D, bool kShadow>
[[gnu::always_inline]] inline void draw_run_tiles_body(const BgLayer &L, uint16_t *dst, int x0, int x1, int offset,
                                                       uint16_t hi, uint16_t lo) {
  if (x0 >= x1) return;
  const int lx0 = x0 + offset + L.hofs;
  const int tiles = ((lx0 + (x1 - x0) - 1) >> 3) - (lx0 >> 3) + 1, last = tiles - 1;
  const int tile_x0 = x0 - (lx0 & 7);  // screen column of the first tile's first pixel
  // With margins reaching the line buffer's ends the rows of the end tiles
  // may stick out of it: the line is drawn in a copy with room on both
  // sides then.
  uint16_t spare[kPpuLineEntries + 16];
  const bool in_buffer = tile_x0 + kOrigin >= 0 && tile_x0 + 8 * tiles + kOrigin <= kPpuLineEntries;
  uint16_t *line = dst;
  if (!in_buffer) {
    memcpy(spare + 8, dst, sizeof(uint16_t) * kPpuLineEntries);
    line = spare + 8;
  }
  uint16_t *row = line + kOrigin + tile_x0;  // entry of the first tile's first pixel
  const Lanes16 head = load_lanes(row), tail = load_lanes(row + 8 * last);
  auto draw_tile = [&](int n, uint16_t N, uint64_t colours) {
    if (kShadow) {
      const int tile_x = tile_x0 + 8 * n;
      if (tile_x < 0 || tile_x + 8 > 256) {
        const int lx = std::max(tile_x, x0) + offset + L.hofs;
        uint16_t addr = 0;
        N = shadowed(L, map_entry(L, lx, &addr), addr, tile_x, offset);
        colours = row_colours_of<D>(L, N, lx);
      }
    }
    put8(row + 8 * n, depth_of_bpp(D, N, hi, lo), colours);
  };
  for_each_tile<D>(L.vram, L.sc, L.base, false, L.ly & 0x3FF, lx0 & ~7, tiles, draw_tile);
  const Lanes16 lane = {0, 1, 2, 3, 4, 5, 6, 7};
  store_lanes(row, select_lanes((Lanes16)(lane < (uint16_t)(x0 - tile_x0)), head, load_lanes(row)));
  uint16_t *end_row = row + 8 * last;
  store_lanes(end_row, select_lanes((Lanes16)(lane >= (uint16_t)(x1 - tile_x0 - 8 * last)), tail, load_lanes(end_row)));
  if (!in_buffer) memcpy(dst, spare + 8, sizeof(uint16_t) * kPpuLineEntries);
}

// The hot loops below are built twice, for the portable target and for
// AVX2, and called through the build ppu_isa() names (ppu_isa.h).
template <int D, bool kShadow>
void draw_run_tiles_portable(const BgLayer &L, uint16_t *dst, int x0, int x1, int offset, uint16_t hi, uint16_t lo) {
  draw_run_tiles_body<D, kShadow>(L, dst, x0, x1, offset, hi, lo);
}
#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
template <int D, bool kShadow>
void draw_run_tiles_avx2(const BgLayer &L, uint16_t *dst, int x0, int x1, int offset, uint16_t hi, uint16_t lo) {
  draw_run_tiles_body<D, kShadow>(L, dst, x0, x1, offset, hi, lo);
}
PPU_AVX2_END
#endif
template <int D, bool kShadow>
void draw_run_tiles(const BgLayer &L, uint16_t *dst, int x0, int x1, int offset, uint16_t hi, uint16_t lo) {
#if PPU_AVX2_BUILD
  if (ppu_isa() == kPpuIsaAvx2) return draw_run_tiles_avx2<D, kShadow>(L, dst, x0, x1, offset, hi, lo);
#endif
  draw_run_tiles_portable<D, kShadow>(L, dst, x0, x1, offset, hi, lo);
}

// Tiles of a span without the world-tile shadow: the entries of the row
// are made by the live compositor's wide loops (background_row_entries, 0
// where a pixel is transparent) and merged by the larger entry, which
// equals the depth rule of put8 since no entry already in the line shares
// its depth and layer code (the top byte) with the layer's own. The tiles
// are merged straight into the line, the entries beside the span that the
// end tiles cover kept aside and put back; where an end tile sticks out of
// the line buffer, the row is made apart and merged over the span.
void merge_larger(uint16_t *dst, const uint16_t *src, int x0, int x1);
// (The row made apart is a function of its own: the common path then
// keeps no line-sized array on its stack.)
[[gnu::noinline]] void draw_run_tiles_apart(const BgLayer &L, uint16_t *dst, int x0, int x1, int lx0, int tiles,
                                            int tile_x0, uint16_t hi, uint16_t lo) {
  // Entry kOrigin + x of `line` is column x; the end tiles may stick out
  // of the line by up to 7 entries on either side.
  uint16_t spare[kPpuLineEntries + 16];
  uint16_t *line = spare + 8;
  background_row_entries(L.vram, L.bpp, L.sc, L.base, L.ly & 0x3FF, lx0 >> 3, tiles, lo, hi, false,
                         line + kOrigin + tile_x0);
  merge_larger(dst, line, x0, x1);
}
void draw_run_tiles_merged(const BgLayer &L, uint16_t *dst, int x0, int x1, int offset, uint16_t hi, uint16_t lo) {
  if (x0 >= x1) return;
  const int lx0 = x0 + offset + L.hofs;
  const int tiles = ((lx0 + (x1 - x0) - 1) >> 3) - (lx0 >> 3) + 1, last = tiles - 1;
  const int tile_x0 = x0 - (lx0 & 7);  // screen column of the first tile's first pixel
  if (tile_x0 + kOrigin >= 0 && tile_x0 + 8 * tiles + kOrigin <= kPpuLineEntries) {
    uint16_t *row = dst + kOrigin + tile_x0;
    const Lanes16 head = load_lanes(row), tail = load_lanes(row + 8 * last);
    background_row_entries(L.vram, L.bpp, L.sc, L.base, L.ly & 0x3FF, lx0 >> 3, tiles, lo, hi, true, row);
    const Lanes16 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    store_lanes(row, select_lanes((Lanes16)(lane < (uint16_t)(x0 - tile_x0)), head, load_lanes(row)));
    uint16_t *end_row = row + 8 * last;
    const Lanes16 beyond = (Lanes16)(lane >= (uint16_t)(x1 - tile_x0 - 8 * last));
    store_lanes(end_row, select_lanes(beyond, tail, load_lanes(end_row)));
    return;
  }
  draw_run_tiles_apart(L, dst, x0, x1, lx0, tiles, tile_x0, hi, lo);
}

// For each console column x, the first column after x that mosaic_x_table
// puts in another block (256 at the last block), made again whenever the
// table is not the one it was made from; `longer` when a block is more
// than 16 columns (none is in a table made from a mosaic size).
struct MosaicEnds {
  uint16_t at[256];
  bool longer;
};
const MosaicEnds &mosaic_block_ends(const Ppu *ppu) {
  static uint8_t table[256];
  static MosaicEnds ends;
  static bool made = false;
  if (made && memcmp(table, ppu->mosaic_x_table, sizeof table) == 0) return ends;
  made = true;
  memcpy(table, ppu->mosaic_x_table, sizeof table);
  ends.longer = false;
  int end = 256;
  for (int x = 255; x >= 0; x--) {
    ends.at[x] = (uint16_t)end;
    ends.longer |= end - x > 16;
    if (x > 0 && table[x - 1] != table[x]) end = x;
  }
  return ends;
}

// Column by column: mosaic blocks, anchor bands and 16 x 16 tiles. The
// last tile fetched is kept for the following columns.
struct PixelSampler {
  const BgLayer &L;
  int offset;
  int key = INT_MIN;
  uint16_t N = 0;
  uint64_t colours = 0;

  // Colour and entry of the pixel at source column sx (screen column of
  // the pixel's tile start derived from screen column x).
  int colour_at(int x, int sx, uint16_t *entry) {
    const int lx = sx + L.hofs;
    const int tw = L.big ? 16 : 8;
    const int k = lx >> 3;
    if (k != key) {
      key = k;
      uint16_t addr;
      N = map_entry(L, lx, &addr);
      const int tile_x = x - (lx & (tw - 1));
      if (L.shadow && (tile_x < 0 || tile_x + tw > 256)) N = shadowed(L, N, addr, tile_x, offset);
      colours = row_colours(L, N, lx);
    }
    *entry = N;
    return (int)((colours >> (8 * (lx & 7))) & 0xFF);
  }
};

// What a drawer adds to plain tile drawing.
struct DrawOpts {
  int bpp = 2;
  bool big = false;      // 16 x 16 tiles
  bool mosaic = false;   // mosaic blocks (mosaic_x_table)
  bool shadow = false;   // world-tile shadow for margin tiles
  bool anchors = false;  // widescreen anchor bands
  bool insets = false;   // viewport insets while the line enhancer runs
};

// The common 8 x 8 / 16 x 16 layer drawer over the layer's spans.
void draw_layer_spans(Ppu *ppu, uint16_t *dst, int line, int k, uint16_t hi, uint16_t lo, const DrawOpts &o,
                      const SpanList &spans) {
  const int y = (o.mosaic ? ppu->mosaic_x_table[line] : line) + ppu->vofs[k];
  BgLayer L = bg_layer(ppu, k, o.bpp, o.big, y);
  L.shadow = o.shadow && WsShadowLayerActive(k);
  const bool anchors = o.anchors && anchors_on_line(ppu, k, line);
  int lo_src, hi_src;
  source_limits(ppu, k, o.insets, &lo_src, &hi_src);
  for (int i = 0; i < spans.n; i++) {
    const Span &s = spans.s[i];
    const int x0 = std::max(s.x0, lo_src - s.offset), x1 = std::min(s.x1, hi_src - s.offset);
    if (x0 >= x1) continue;
    if (!o.mosaic && !anchors && !o.big) {
      if (L.shadow) {
        if (o.bpp == 2) draw_run_tiles<2, true>(L, dst, x0, x1, s.offset, hi, lo);
        else draw_run_tiles<4, true>(L, dst, x0, x1, s.offset, hi, lo);
      } else {
        draw_run_tiles_merged(L, dst, x0, x1, s.offset, hi, lo);
      }
      continue;
    }
    PixelSampler ps{L, s.offset};
    if (o.mosaic && !anchors) {
      // Block by block, the columns of a block all showing the pixel of its
      // first column, into a row of the layer's own entries (0 where the
      // pixel is transparent), merged by the larger entry as the plain
      // tiles are (draw_run_tiles_merged). A block is at most 16 columns:
      // two stores of eight entries cover it (what they write beyond it
      // the next block writes again), and a longer one of a table made
      // otherwise takes more.
      uint16_t row[kPpuLineEntries + 16];
      const MosaicEnds &ends = mosaic_block_ends(ppu);
      // Blocks sample columns of [s.x0, x1). With plain tiles and no
      // world-tile shadow the entries of those columns are made first by
      // the wide decoder (entry kOrigin + x of `source` is column x; the
      // end tiles may stick out by up to 7 entries on either side).
      uint16_t source_row[kPpuLineEntries + 16];
      uint16_t *source = source_row + 8;
      const bool wide = !o.big && !L.shadow;
      if (wide) {
        const int lx0 = s.x0 + s.offset + L.hofs;
        const int tiles = ((lx0 + (x1 - s.x0) - 1) >> 3) - (lx0 >> 3) + 1;
        background_row_entries(L.vram, L.bpp, L.sc, L.base, L.ly & 0x3FF, lx0 >> 3, tiles, lo, hi, false,
                               source + kOrigin + s.x0 - (lx0 & 7));
      }
      for (int x = x0; x < x1;) {
        const int start = mosaic_start(ppu, x);
        int end = x >= 0 && x < 256 ? ends.at[x] : x + 1;
        if (end >= 256 || x < 0)
          while (end < x1 && mosaic_start(ppu, end) == start) end++;
        const int col = std::max(s.x0, start);
        uint16_t entry;
        if (wide) {
          entry = source[kOrigin + col];
        } else {
          uint16_t N;
          const int c = ps.colour_at(x, col + s.offset, &N);
          entry = c ? (uint16_t)(depth_of(L, N, hi, lo) + c) : 0;
        }
        const Lanes16 v = splat(entry);
        store_lanes(row + kOrigin + x, v);
        store_lanes(row + kOrigin + x + 8, v);
        if (ends.longer)
          for (int b = x + 16; b < end; b += 8) store_lanes(row + kOrigin + b, v);
        x = std::min(end, x1);
      }
      merge_larger(dst, row, x0, x1);
      continue;
    }
    for (int x = x0; x < x1; x++) {
      int col = x;
      if (anchors && !anchor_sample(ppu, k, line, &col)) continue;
      if (o.mosaic) col = std::max(s.x0, mosaic_start(ppu, col));
      uint16_t N;
      const int c = ps.colour_at(x, col + s.offset, &N);
      put(dst, x, depth_of(L, N, hi, lo), c);
    }
  }
}

// `direct`: dst is the screen's own line, or stands in for it (the HUD
// split applies).
void draw_layer(Ppu *ppu, uint16_t *dst, int line, int screen, int k, uint16_t hi, uint16_t lo, const DrawOpts &o,
                bool direct) {
  if (!layer_enabled(ppu, screen, k)) return;
  draw_layer_spans(ppu, dst, line, k, hi, lo, o, layer_spans(ppu, line, screen, k, direct));
}

DrawOpts plain_opts(int bpp) {
  DrawOpts o;
  o.bpp = bpp;
  o.shadow = o.anchors = o.insets = bpp == 4;
  return o;
}
DrawOpts mosaic_opts(int bpp) {
  DrawOpts o;
  o.bpp = bpp;
  o.mosaic = true;
  o.shadow = o.insets = bpp == 4;
  return o;
}
DrawOpts big_opts(const Ppu *ppu, int k, int bpp) {
  DrawOpts o;
  o.bpp = bpp;
  o.big = true;
  o.mosaic = ((ppu->mosaic >> k) & 1) && (ppu->mosaic >> 4);
  o.shadow = true;
  return o;
}

// ---------------------------------------------------------------------------
// Widescreen merge policies

enum Policy { kNone, kElastic, kWorldMirror, kStretch, kPadMirror, kPadRepeat };

struct PolicyChoice {
  Policy policy = kNone;
  int slot = 0;
};

// Whether some layer may have a merge policy on some line: each policy
// needs a non-zero count, band bottom or layer bit, so most lines of most
// games are told apart by a few loads.
bool any_policy(const PpuWsSettings &ws) {
  auto word = [](const void *p, size_t n) {
    uint64_t v = 0;
    memcpy(&v, p, n);
    return v;
  };
  static_assert(sizeof ws.ws_elastic_count == 24 && sizeof ws.ws_world_mirror_bottom == 8, "byte blocks");
  const uint64_t any = (ws.ws_layer_mirror | ws.ws_layer_repeat) | word(ws.ws_stretch_band_bottom, 4) |
                       word(ws.ws_repeat_band_bottom, 4) | word(ws.ws_world_mirror_bottom, 8) |
                       word(ws.ws_elastic_count, 8) | word(ws.ws_elastic_count[2], 8) |
                       word(ws.ws_elastic_count[4], 8);
  return any != 0;
}

PolicyChoice layer_policy(const Ppu *ppu, int k, int line) {
  const PpuWsSettings &ws = ppu->ws;
  PolicyChoice p;
  if (!any_policy(ws)) return p;
  for (int s = 0; s < 6; s++) {
    if (ws.ws_elastic_count[s][k] && in_band(line, ws.ws_elastic_top[s][k], ws.ws_elastic_bottom[s][k])) {
      p.policy = kElastic;
      p.slot = s;
      return p;
    }
  }
  for (int s = 0; s < 2; s++) {
    if (in_band(line, ws.ws_world_mirror_top[s][k], ws.ws_world_mirror_bottom[s][k])) {
      p.policy = kWorldMirror;
      p.slot = s;
      return p;
    }
  }
  if (in_band(line, ws.ws_stretch_band_top[k], ws.ws_stretch_band_bottom[k])) {
    p.policy = kStretch;
    return p;
  }
  const uint8_t bit = (uint8_t)(1u << k);
  if (ws.ws_layer_mirror & bit) p.policy = kPadMirror;
  else if ((ws.ws_layer_repeat & bit) || in_band(line, ws.ws_repeat_band_top[k], ws.ws_repeat_band_bottom[k]))
    p.policy = kPadRepeat;
  return p;
}

// The 256 console columns stretched over the whole widened line.
void merge_stretched(const Ppu *ppu, uint16_t *dst, const uint16_t *src) {
  const int L = left_margin(ppu), R = right_margin(ppu);
  const long long width = 256 + L + R;
  for (int x = -L; x < 256 + R; x++) {
    const long long sx = ((2LL * (x + L) + 1) * 256) / (2 * width);
    const uint16_t v = src[sx + kOrigin];
    uint16_t &d = dst[x + kOrigin];
    if (v > d) d = v;
  }
}

uint16_t s_scratch[kPpuLineEntries];

void draw_with_policy(Ppu *ppu, uint16_t *dst, int line, int screen, int k, uint16_t hi, uint16_t lo, int bpp,
                      bool mosaic, bool direct) {
  const DrawOpts o = ((ppu->bgmode >> (4 + k)) & 1) ? big_opts(ppu, k, bpp) : mosaic ? mosaic_opts(bpp) : plain_opts(bpp);
  const PolicyChoice p = layer_policy(ppu, k, line);
  if (p.policy == kNone) {
    draw_layer(ppu, dst, line, screen, k, hi, lo, o, direct);
    return;
  }
  const int M = full_margin(ppu);
  fill(s_scratch, kEmpty, -kOrigin, kPpuLineEntries - kOrigin);
  draw_layer(ppu, s_scratch, line, screen, k, hi, lo, o, false);
  const PpuWsSettings &ws = ppu->ws;
  switch (p.policy) {
    case kElastic:
      PpuMergeElasticBackground(ppu, dst, s_scratch, ws.ws_elastic_seg[p.slot][k], ws.ws_elastic_count[p.slot][k]);
      break;
    case kWorldMirror:
      PpuMergeWorldMirroredBackground(ppu, dst, s_scratch, ws.ws_world_mirror_x0[p.slot][k],
                                      ws.ws_world_mirror_x1[p.slot][k], ppu->hofs[k]);
      break;
    case kStretch: merge_stretched(ppu, dst, s_scratch); break;
    default:
      PpuMergePaddedBackground(ppu, dst, s_scratch, p.policy == kPadRepeat, (ppu->ws_hud_flags & 0x80) && M);
      break;
  }
}

// ---------------------------------------------------------------------------
// Mode 2 offset-per-tile and Mode 3's 8-bit BG1

void draw_offset_per_tile(Ppu *ppu, uint16_t *dst, int line, int screen, int k, uint16_t hi, uint16_t lo) {
  if (!layer_enabled(ppu, screen, k)) return;
  BgLayer L = bg_layer(ppu, k, 4, false, 0);
  const int valid = k == 0 ? 0x2000 : 0x4000;
  const SpanList spans = layer_spans(ppu, line, screen, k, dst == ppu->bg_line[screen]);
  for (int i = 0; i < spans.n; i++) {
    const Span &s = spans.s[i];
    for (int x = s.x0; x < s.x1; x++) {
      int lx = x + s.offset + ppu->hofs[k];
      int ly = line + ppu->vofs[k];
      const int c = ((lx & ~7) - (ppu->hofs[k] & 0xFFF8)) >> 3;
      if (c > 0) {
        const int ho = ppu_read_offset(ppu, c - 1, 0), vo = ppu_read_offset(ppu, c - 1, 1);
        if (ho & valid) lx = ((ho & 0x3F8) + 8 * c) | (lx & 7);
        if (vo & valid) ly = (vo & 0x3FF) + line;
      }
      L.ly = ly;
      uint16_t addr;
      const uint16_t N = map_entry(L, lx, &addr);
      const uint64_t colours = row_colours(L, N, lx);
      put(dst, x, depth_of(L, N, hi, lo), (int)((colours >> (8 * (lx & 7))) & 0xFF));
    }
  }
}

void draw_mode3_bg1(Ppu *ppu, uint16_t *dst, int line, int screen) {
  if (!layer_enabled(ppu, screen, 0)) return;
  BgLayer L = bg_layer(ppu, 0, 8, ppu->bgmode & 0x10, line + ppu->vofs[0]);
  const SpanList spans = layer_spans(ppu, line, screen, 0, dst == ppu->bg_line[screen]);
  for (int i = 0; i < spans.n; i++) {
    const Span &s = spans.s[i];
    PixelSampler ps{L, s.offset};
    for (int x = s.x0; x < s.x1; x++) {
      uint16_t N;
      const int c = ps.colour_at(x, x + s.offset, &N);
      put(dst, x, (N & 0x2000) ? 0xC000 : 0x8000, c);
    }
  }
}

// ---------------------------------------------------------------------------
// Mode 7 (modes 4-7): BG1 through the matrix

void mode7_start(Ppu *ppu, int line) {
  auto sext13 = [](uint16_t v) { return (int)(int16_t)(uint16_t)(v << 3) >> 3; };
  auto clip = [](int n) { return (n & 0x2000) ? (n | ~0x3FF) : (n & 0x3FF); };
  const int cx = sext13(ppu->m7x), cy = sext13(ppu->m7y);
  const int ch = clip(sext13(ppu->m7hofs) - cx), cv = clip(sext13(ppu->m7vofs) - cy);
  const int y = (ppu->mosaic & 1) ? ppu->mosaic_x_table[line] : line;
  const int ry = (ppu->m7sel & 2) ? ((255 - y) & 0xFF) : y;
  const int a = ppu->m7a, b = ppu->m7b, c = ppu->m7c, d = ppu->m7d;
  ppu->m7_start_x = ((a * ch) & ~63) + ((b * ry) & ~63) + ((b * cv) & ~63) + (int32_t)((uint32_t)cx << 8);
  ppu->m7_start_y = ((c * ch) & ~63) + ((d * ry) & ~63) + ((d * cv) & ~63) + (int32_t)((uint32_t)cy << 8);
}

inline int mode7_pixel(const Ppu *ppu, const uint16_t *vram, int32_t X, int32_t Y) {
  int tile;
  if ((ppu->m7sel & 0x80) && ((uint32_t)X > 0x3FFFF || (uint32_t)Y > 0x3FFFF)) {
    if (!(ppu->m7sel & 0x40)) return 0;
    tile = 0;
  } else {
    tile = vram[((Y >> 11) & 0x7F) * 128 + ((X >> 11) & 0x7F)] & 0xFF;
  }
  return vram[tile * 64 + ((Y >> 8) & 7) * 8 + ((X >> 8) & 7)] >> 8;
}

// The pixels of screen columns [x0, x1) (source column = column + offset)
// into entries at the columns, 0x5000 + pixel where the pixel is not 0;
// the matrix position steps by m7a and m7c a column.
struct Mode7Walk {
  int32_t X, Y, da, dc;
};
inline Mode7Walk mode7_walk(const Ppu *ppu, int x0, int offset) {
  const bool flip = ppu->m7sel & 1;
  const int c0 = flip ? 255 - (x0 + offset) : x0 + offset;
  return {ppu->m7_start_x + ppu->m7a * c0, ppu->m7_start_y + ppu->m7c * c0, flip ? -ppu->m7a : ppu->m7a,
          flip ? -ppu->m7c : ppu->m7c};
}
[[gnu::always_inline]] inline void mode7_columns(const Ppu *ppu, const uint16_t *vram, uint16_t *dst, int x, int x1,
                                                 Mode7Walk w) {
  uint16_t *row = dst + kOrigin;
  for (; x < x1; x++) {
    const int pixel = mode7_pixel(ppu, vram, w.X, w.Y);
    if (pixel) row[x] = (uint16_t)(0x5000 + pixel);
    w.X += w.da;
    w.Y += w.dc;
  }
}
void mode7_row_portable(const Ppu *ppu, const uint16_t *vram, uint16_t *dst, int x0, int x1, int offset) {
  mode7_columns(ppu, vram, dst, x0, x1, mode7_walk(ppu, x0, offset));
}
#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
// Eight columns at a time where the matrix repeats outside the map: the
// map and pixel reads are gathers (a map word the low half of a 32-bit
// load, a pixel byte the high byte of its word read as the lowest byte of
// one; no index reaches the last VRAM word).
void mode7_row_avx2(const Ppu *ppu, const uint16_t *vram, uint16_t *dst, int x0, int x1, int offset) {
  Mode7Walk w = mode7_walk(ppu, x0, offset);
  int x = x0;
  if (!(ppu->m7sel & 0x80)) {
    uint16_t *row = dst + kOrigin;
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(w.X), _mm256_mullo_epi32(step, _mm256_set1_epi32(w.da)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(w.Y), _mm256_mullo_epi32(step, _mm256_set1_epi32(w.dc)));
    const __m256i dx8 = _mm256_set1_epi32(8 * w.da), dy8 = _mm256_set1_epi32(8 * w.dc);
    const __m256i m7f = _mm256_set1_epi32(0x7F), m3f80 = _mm256_set1_epi32(0x3F80);
    const __m256i m38 = _mm256_set1_epi32(0x38), m7 = _mm256_set1_epi32(7), mff = _mm256_set1_epi32(0xFF);
    const __m128i base = _mm_set1_epi16(0x5000), zero = _mm_setzero_si128();
    const int *pixel_bytes = (const int *)((const uint8_t *)vram + 1);
    for (; x + 8 <= x1; x += 8) {
      const __m256i map = _mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(vy, 4), m3f80),
                                          _mm256_and_si256(_mm256_srai_epi32(vx, 11), m7f));
      const __m256i tile = _mm256_and_si256(_mm256_i32gather_epi32((const int *)vram, map, 2), mff);
      const __m256i at = _mm256_or_si256(_mm256_slli_epi32(tile, 6),
                                         _mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(vy, 5), m38),
                                                         _mm256_and_si256(_mm256_srai_epi32(vx, 8), m7)));
      const __m256i pixel = _mm256_and_si256(_mm256_i32gather_epi32(pixel_bytes, at, 2), mff);
      const __m128i p = _mm_packus_epi32(_mm256_castsi256_si128(pixel), _mm256_extracti128_si256(pixel, 1));
      __m128i old;
      memcpy(&old, row + x, sizeof old);
      const __m128i none = _mm_cmpeq_epi16(p, zero);
      const __m128i v = _mm_or_si128(_mm_and_si128(none, old), _mm_andnot_si128(none, _mm_add_epi16(p, base)));
      memcpy(row + x, &v, sizeof v);
      vx = _mm256_add_epi32(vx, dx8);
      vy = _mm256_add_epi32(vy, dy8);
    }
    w.X += (x - x0) * w.da;
    w.Y += (x - x0) * w.dc;
  }
  mode7_columns(ppu, vram, dst, x, x1, w);
}
PPU_AVX2_END
#endif
void mode7_row(const Ppu *ppu, const uint16_t *vram, uint16_t *dst, int x0, int x1, int offset) {
#if PPU_AVX2_BUILD
  if (ppu_isa() == kPpuIsaAvx2) return mode7_row_avx2(ppu, vram, dst, x0, x1, offset);
#endif
  mode7_row_portable(ppu, vram, dst, x0, x1, offset);
}

// BG1 of the line over its spans (mode7_start done).
void draw_mode7_spans(const Ppu *ppu, uint16_t *dst, const SpanList &spans) {
  const uint16_t *vram = vram_of(ppu);
  const bool flip = ppu->m7sel & 1;
  const bool mosaic = (ppu->mosaic & 1) && (ppu->mosaic >> 4);
  for (int i = 0; i < spans.n; i++) {
    const Span &s = spans.s[i];
    if (!mosaic) {
      mode7_row(ppu, vram, dst, s.x0, s.x1, s.offset);
      continue;
    }
    int pixel = 0, sampled = INT_MIN;
    for (int x = s.x0; x < s.x1; x++) {
      const int col = std::max(s.x0, mosaic_start(ppu, x));
      if (col != sampled) {
        sampled = col;
        const int c = flip ? 255 - (col + s.offset) : col + s.offset;
        pixel = mode7_pixel(ppu, vram, ppu->m7_start_x + ppu->m7a * c, ppu->m7_start_y + ppu->m7c * c);
      }
      if (pixel) dst[x + kOrigin] = (uint16_t)(0x5000 + pixel);
    }
  }
}

void draw_mode7(Ppu *ppu, uint16_t *dst, int line, int screen) {
  if (!layer_enabled(ppu, screen, 0)) return;
  mode7_start(ppu, line);
  draw_mode7_spans(ppu, dst, layer_spans(ppu, line, screen, 0, dst == ppu->bg_line[screen]));
}

// ---------------------------------------------------------------------------
// Overlay slots 0-3: a layer lifted into its own surface

using DrawFn = void (*)(Ppu *ppu, uint16_t *dst, int line, int screen, int k, uint16_t hi, uint16_t lo, bool mosaic,
                       bool direct);

// Layers that both screens show through the same windows give the same
// entries on both: the main screen's pass draws such a layer alone into
// its line here and merges it, and the sub screen merges the same line
// instead of drawing the layer a second time. Merging by the larger entry
// equals drawing in place, since the entries a layer writes never share
// their depth and layer code (the top byte) with another layer's.
struct SharedLayers {
  uint8_t mask = 0;  // layers of the line being drawn that are shared
  uint16_t line[4][kPpuLineEntries];
};
SharedLayers s_shared;

// dst = the larger of dst and src over columns [x0, x1), sixteen entries
// at a time (one AVX2 register, or two SSE2 ones).
[[gnu::always_inline]] inline void merge_larger_body(uint16_t *dst, const uint16_t *src, int x0, int x1) {
  typedef uint16_t Lanes16x16 __attribute__((vector_size(32)));
  int x = x0 + kOrigin;
  const int end = x1 + kOrigin;
  for (; x + 16 <= end; x += 16) {
    Lanes16x16 v, d;
    memcpy(&v, src + x, sizeof v);
    memcpy(&d, dst + x, sizeof d);
    d = v > d ? v : d;
    memcpy(dst + x, &d, sizeof d);
  }
  for (; x < end; x++) dst[x] = std::max(dst[x], src[x]);
}
void merge_larger_portable(uint16_t *dst, const uint16_t *src, int x0, int x1) { merge_larger_body(dst, src, x0, x1); }
#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
void merge_larger_avx2(uint16_t *dst, const uint16_t *src, int x0, int x1) { merge_larger_body(dst, src, x0, x1); }
PPU_AVX2_END
#endif
void merge_larger(uint16_t *dst, const uint16_t *src, int x0, int x1) {
#if PPU_AVX2_BUILD
  if (ppu_isa() == kPpuIsaAvx2) return merge_larger_avx2(dst, src, x0, x1);
#endif
  merge_larger_portable(dst, src, x0, x1);
}

// Draws layer k into the screen buffer, through its overlay slot when the
// slot's rectangle covers the line.
void draw_layer_maybe_overlay(Ppu *ppu, int line, int screen, int k, uint16_t hi, uint16_t lo, bool mosaic,
                              DrawFn draw) {
  uint16_t *target = ppu->bg_line[screen];
  const int M = full_margin(ppu);
  if ((s_shared.mask >> k) & 1) {
    uint16_t *layer = s_shared.line[k];
    if (screen == 0) {
      fill(layer, kEmpty, -M, 256 + M);
      draw(ppu, layer, line, screen, k, hi, lo, mosaic, true);
    }
    merge_larger(target, layer, -M, 256 + M);
    return;
  }
  if (!PpuOverlayCoversLine(ppu, k, line)) {
    draw(ppu, target, line, screen, k, hi, lo, mosaic, true);
    return;
  }
  uint16_t *ov = ppu->overlay_line[k];
  memset(ov, 0, sizeof ppu->overlay_line[k]);
  draw(ppu, ov, line, screen, k, hi, lo, mosaic, false);
  if (screen == 0 && line != 0) PpuWriteOverlayRenderLine(ppu, k, line);
  const OverlayCapture &c = ppu->overlay_capture[k];
  for (int x = -M; x < 256 + M; x++) {
    if ((c.cut & 1) && x >= c.x0 && x < c.x1) continue;
    if (ov[x + kOrigin] > target[x + kOrigin]) target[x + kOrigin] = ov[x + kOrigin];
  }
}

// The layers of modes 0 and 1 whose line the sub screen can take from the
// main screen's pass: on both screens through the same windows, drawn
// straight into the screen (no overlay slot, no widescreen merge), and not
// through the world-tile shadow, which counts the tiles it is asked for.
uint8_t shareable_layers(const Ppu *ppu, int line) {
  if (!g_ppu_alt_reuse || (ppu->bgmode & 7) > 1) return 0;
  uint8_t mask = (uint8_t)(ppu->tm & ppu->ts & g_snes_ppu_dbg_layer_mask & ~(ppu->tmw ^ ppu->tsw) & 0x0F);
  for (int k = 0; k < 4; k++) {
    if (!((mask >> k) & 1)) continue;
    if (PpuOverlayCoversLine(ppu, k, line) || WsShadowLayerActive(k) || layer_policy(ppu, k, line).policy != kNone)
      mask &= (uint8_t)~(1u << k);
  }
  return mask;
}

void draw_2bpp_fn(Ppu *ppu, uint16_t *dst, int line, int screen, int k, uint16_t hi, uint16_t lo, bool mosaic,
                  bool direct) {
  draw_with_policy(ppu, dst, line, screen, k, hi, lo, 2, mosaic, direct);
}
void draw_4bpp_fn(Ppu *ppu, uint16_t *dst, int line, int screen, int k, uint16_t hi, uint16_t lo, bool mosaic,
                  bool direct) {
  draw_with_policy(ppu, dst, line, screen, k, hi, lo, 4, mosaic, direct);
}
void draw_mode7_fn(Ppu *ppu, uint16_t *dst, int line, int screen, int, uint16_t, uint16_t, bool, bool) {
  draw_mode7(ppu, dst, line, screen);
}

// ---------------------------------------------------------------------------
// Composition

// What the composition needs of the line, worked out once.
struct ComposeState {
  const uint16_t *main;
  const uint16_t *sub;
  const uint8_t *normal;
  const uint8_t *half;
  bool sub_drawn;
  bool add_sub, halve, subtract;
  uint8_t cgadsub;
  uint16_t fixed;             // fixed colour, BGR555
  bool math_layer[16];        // by layer code; 6 (sprites of palettes 0-3) never
  uint8_t math_code[16];      // the same as 0x80 (set) or 0, a byte shuffle's table
  int math_from = -1;         // the CGADSUB value they were made from
  const uint16_t *cgram;      // the PPU's CGRAM
  // Output pixel of each CGRAM colour without math, made when a span
  // without math needs it, and the CGRAM and brightness table it was made
  // from (lines of colour math alone never compare or make it).
  uint32_t plain[256];
  uint16_t built_cgram[256];
  uint8_t built_lut[32];
  bool built = false;
};

inline uint32_t out_pixel(uint8_t r, uint8_t g, uint8_t b) { return (uint32_t)b | ((uint32_t)g << 8) | ((uint32_t)r << 16); }

void compose_setup(ComposeState *cs, const Ppu *ppu, bool sub_drawn) {
  cs->main = ppu->bg_line[0];
  cs->sub = ppu->bg_line[1];
  cs->normal = ppu->brightness_lut;
  cs->half = ppu->brightness_lut + kHalfTable;
  cs->sub_drawn = sub_drawn;
  cs->add_sub = ppu->cgwsel & 2;
  cs->cgadsub = ppu->cgadsub;
  cs->halve = ppu->cgadsub & 0x40;
  cs->subtract = ppu->cgadsub & 0x80;
  cs->fixed = ppu->fixed_color & 0x7FFF;
  // Kept while CGADSUB stays the same (made every line when reuse is off).
  if (!g_ppu_alt_reuse || cs->math_from != ppu->cgadsub) {
    cs->math_from = ppu->cgadsub;
    for (int L = 0; L < 16; L++) {
      cs->math_layer[L] = L < 6 && ((ppu->cgadsub >> L) & 1);
      cs->math_code[L] = cs->math_layer[L] ? 0x80 : 0;
    }
  }
  cs->cgram = ppu->cgram;
}

// Whether the 256 CGRAM words a and b are the same, sixteen at a time.
[[gnu::always_inline]] inline bool same_cgram_body(const uint16_t *a, const uint16_t *b) {
  typedef uint16_t Lanes16x16 __attribute__((vector_size(32)));
  Lanes16x16 diff{};
  for (int i = 0; i < 256; i += 16) {
    Lanes16x16 u, v;
    memcpy(&u, a + i, sizeof u);
    memcpy(&v, b + i, sizeof v);
    diff |= u ^ v;
  }
  uint64_t q[4];
  memcpy(q, &diff, sizeof q);
  return (q[0] | q[1] | q[2] | q[3]) == 0;
}
bool same_cgram_portable(const uint16_t *a, const uint16_t *b) { return same_cgram_body(a, b); }
#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
bool same_cgram_avx2(const uint16_t *a, const uint16_t *b) { return same_cgram_body(a, b); }
PPU_AVX2_END
#endif
bool same_cgram(const uint16_t *a, const uint16_t *b) {
#if PPU_AVX2_BUILD
  if (ppu_isa() == kPpuIsaAvx2) return same_cgram_avx2(a, b);
#endif
  return same_cgram_portable(a, b);
}

const uint32_t *plain_pixels(ComposeState &cs) {
  // Palettes rarely change between lines: rebuild only when they did.
  if (cs.built && memcmp(cs.built_lut, cs.normal, sizeof cs.built_lut) == 0 && same_cgram(cs.built_cgram, cs.cgram))
    return cs.plain;
  cs.built = true;
  memcpy(cs.built_lut, cs.normal, sizeof cs.built_lut);
  memcpy(cs.built_cgram, cs.cgram, sizeof cs.built_cgram);
  const uint8_t *N = cs.normal;
  for (int i = 0; i < 256; i++) {
    const uint16_t c = cs.cgram[i];
    cs.plain[i] = out_pixel(N[c & 31], N[(c >> 5) & 31], N[(c >> 10) & 31]);
  }
  return cs.plain;
}

// Columns beyond the current margins in the HUD-always-visible layout show
// only the HUD layers.
struct HudFilter {
  bool on = false;
  int lo = 0, hi = 0;    // [-extra_left_cur, 256 + extra_right_cur)
  bool bg3 = false;      // BG3 pixels show
  int anchor = -1;       // layer of the first anchor band on the line
  bool sprites = false;  // HUD sprite band active

  bool shows(uint16_t entry) const {
    if (!on) return true;
    const int L = (entry >> 8) & 15;
    return (bg3 && L == 2) || L == anchor || (sprites && (L == 4 || L == 6));
  }
};

bool hud_sprite_line(const Ppu *ppu, int line) {
  const int h = ppu->ws_hud_value;
  return h && (line >= 224 || line < h) && (ppu->ws_hud_oam_count || ppu->ws_hud_oam2_count);
}

// Math pixels of a span, eight at a time: the colour look-ups are scalar
// loads into small arrays and the math itself runs on vectors
// (blend_and_scale), since layers with and without math interleave
// unpredictably. The brightness is that of brightness_lut, whose entry 31
// is 17 times it; kFullBright: that entry is 255.
template <bool kSubtract, bool kFullBright>
[[gnu::always_inline]] inline void compose_math_body(const ComposeState &cs, int x0, int x1, bool keep,
                                                     uint8_t *row_col0) {
  // Everything the loop reads in locals: stores into the frame buffer could
  // alias the set-up and would make the compiler reload it for every block.
  const uint16_t *main = cs.main + kOrigin, *sub = cs.sub + kOrigin;
  const uint16_t *cgram = cs.cgram;
  // The layer codes that take part in math (6, sprites of palettes 0-3,
  // never does), matched against each entry's code eight at a time.
  Lanes16 math_codes[6];
  int math_count = 0;
  for (int L = 0; L < 6; L++)
    if (cs.math_layer[L]) math_codes[math_count++] = splat(L);
  const Lanes16 keep_mask = splat(keep ? 0xFFFF : 0);
  const uint8_t sub_mask = cs.add_sub ? 0xFF : 0x00;
  const Lanes16 bright17 = splat(cs.normal[31]), fixed = splat(cs.fixed), half = splat(cs.halve ? 0xFFFF : 0);
  // Without the sub screen every operand is the fixed colour, halved as
  // set; with it a sub-screen backdrop (CGRAM index 0) gives the fixed
  // colour, never halved. A span clipped to black is never halved either.
  const Lanes16 sub_screen = splat(cs.add_sub ? 0xFFFF : 0);
  const int n = x1 - x0;
  if (n <= 0) return;
  auto block = [&](const uint16_t *main_at, const uint16_t *sub_at, uint8_t *out) __attribute__((always_inline)) {
    uint16_t colour[8], sub_colour[8];
    for (int j = 0; j < 8; j++) {
      colour[j] = cgram[main_at[j] & 0xFF];
      sub_colour[j] = cgram[sub_at[j] & sub_mask];
    }
    const Lanes16 code = (load_lanes(main_at) >> 8) & 15;
    Lanes16 math{};
    for (int m = 0; m < math_count; m++) math |= (Lanes16)(code == math_codes[m]);
    const Lanes16 backdrop = (Lanes16)((load_lanes(sub_at) & sub_mask) == 0);
    const Lanes16 operand = select_lanes(backdrop, fixed, load_lanes(sub_colour));
    const Lanes16 halve = half & keep_mask & ~(backdrop & sub_screen);
    blend_and_scale<kFullBright>(load_lanes(colour) & keep_mask, operand, math, halve, kSubtract, bright17, out);
  };
  uint8_t *out = row_col0 + (ptrdiff_t)x0 * 4;
  if (n >= 8) {
    // Whole blocks, the last one ending at x1 (it may overlap the one
    // before it, which only computes the same pixels again).
    for (int i = 0;; i += 8) {
      if (i > n - 8) i = n - 8;
      block(main + x0 + i, sub + x0 + i, out + 4 * i);
      if (i == n - 8) break;
    }
    return;
  }
  // A short span: its entries padded to a block (the padding's pixels are
  // never stored).
  uint16_t main_row[8] = {}, sub_row[8] = {};
  memcpy(main_row, main + x0, (size_t)n * 2);
  memcpy(sub_row, sub + x0, (size_t)n * 2);
  uint32_t row[8];
  block(main_row, sub_row, (uint8_t *)row);
  memcpy(out, row, (size_t)n * 4);
}
template <bool kSubtract, bool kFullBright>
void compose_math_portable(const ComposeState &cs, int x0, int x1, bool keep, uint8_t *row_col0) {
  compose_math_body<kSubtract, kFullBright>(cs, x0, x1, keep, row_col0);
}
#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
// The same sixteen pixels at a time: the colours are gathers and the math
// layers a byte shuffle by layer code; blend_and_scale's steps on 16 lanes.
typedef uint16_t Lanes16x2 __attribute__((vector_size(32)));
inline __m256i as_m256(Lanes16x2 v) {
  __m256i m;
  memcpy(&m, &v, sizeof m);
  return m;
}
inline Lanes16x2 as_lanes(__m256i m) {
  Lanes16x2 v;
  memcpy(&v, &m, sizeof v);
  return v;
}
inline Lanes16x2 splat16(int v) { return Lanes16x2{} + (uint16_t)v; }
// a where mask is set, b elsewhere, by the top bit of each byte (the masks
// here are whole lanes).
inline Lanes16x2 blend_lanes(Lanes16x2 mask, Lanes16x2 a, Lanes16x2 b) {
  return as_lanes(_mm256_blendv_epi8(as_m256(b), as_m256(a), as_m256(mask)));
}
// blend_and_scale's steps on 16 lanes, the selects one byte blend each. c
// has bit 15 clear; o's bit 15 is never looked at (the field math masks
// it out of the difference and keeps it out of the sum's fields, and c's
// clear bit keeps it out of the halved sum).
template <bool kSubtract, bool kFullBright>
inline void blend_and_scale16(Lanes16x2 c, Lanes16x2 o, Lanes16x2 math, Lanes16x2 halve, Lanes16x2 bright17,
                              uint8_t *out) {
  Lanes16x2 m;
  if (!kSubtract) {
    // As field_math (ppu_tiles.h).
    const Lanes16x2 x = c ^ o;
    const Lanes16x2 half_sum = (c & o) + ((x & 0x7BDE) >> 1);
    const Lanes16x2 carry = half_sum & 0x4210;
    m = ((half_sum ^ carry) << 1) | (x & 0x0421) | ((carry << 1) - (carry >> 4));
    m = blend_lanes(halve, half_sum, m);
  } else {
    const Lanes16x2 rb = ((c & 0x7C1F) | 0x8020) - (o & 0x7C1F);
    const Lanes16x2 g = ((c & 0x03E0) | 0x0400) - (o & 0x03E0);
    const Lanes16x2 rb_kept = rb & 0x8020, g_kept = g & 0x0400;
    m = (rb & (rb_kept - (rb_kept >> 5))) | (g & (g_kept - (g_kept >> 5)));
    m = blend_lanes(halve, (m >> 1) & 0x3DEF, m);
  }
  // The middle quarters swapped, so that the in-lane interleaves of the
  // pixels' bytes below come out in column order.
  const Lanes16x2 v = as_lanes(_mm256_permute4x64_epi64(as_m256(blend_lanes(math, m, c)), 0xD8));
  Lanes16x2 lo, hi;
  auto scaled = [&](Lanes16x2 x) -> Lanes16x2 {
    const Lanes16x2 e = (x << 3) | (x >> 2);
    const Lanes16x2 y = e * bright17 + 17;
    const Lanes16x2 h = y >> 8;
    return h + ((h + (y & 255)) >> 8);
  };
  if (kFullBright) {
    expand_fields(v, lo, hi);
  } else {
    lo = scaled((v >> 10) & 31) | (scaled((v >> 5) & 31) << 8);
    hi = scaled(v & 31);
  }
  const __m256i px0 = _mm256_unpacklo_epi16(as_m256(lo), as_m256(hi));
  const __m256i px1 = _mm256_unpackhi_epi16(as_m256(lo), as_m256(hi));
  memcpy(out, &px0, sizeof px0);
  memcpy(out + sizeof px0, &px1, sizeof px1);
}
// cgram[low byte of each entry] for sixteen entries: the even entries'
// colours from a gather at 2-byte steps (into the low halves of its 32-bit
// lanes), the odd ones' from a gather one word lower (into the high
// halves), and the two blended, so that no mask, pack or lane swap follows.
// The word before the first entry and the one past the last lie in the Ppu
// record (the line enhancer's context, the OAM).
static_assert(offsetof(Ppu, cgram) >= 2 && offsetof(Ppu, cgram) + sizeof(Ppu::cgram) + 2 <= sizeof(Ppu),
              "the gathers' outer words lie in the record");
inline __m256i cgram_pairs(const uint16_t *cgram, __m256i entries) {
  const __m256i even_index = _mm256_setr_epi8(0, -1, -1, -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1, 0, -1, -1,
                                              -1, 4, -1, -1, -1, 8, -1, -1, -1, 12, -1, -1, -1);
  const __m256i odd_index = _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1,
                                             -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
  const __m256i even = _mm256_i32gather_epi32((const int *)cgram, _mm256_shuffle_epi8(entries, even_index), 2);
  const __m256i odd = _mm256_i32gather_epi32((const int *)(const void *)((const char *)cgram - 2),
                                             _mm256_shuffle_epi8(entries, odd_index), 2);
  return _mm256_blend_epi16(even, odd, 0xAA);
}
template <bool kSubtract, bool kFullBright>
void compose_math_avx2(const ComposeState &cs, int x0, int x1, bool keep, uint8_t *row_col0) {
  const uint16_t *main = cs.main + kOrigin, *sub = cs.sub + kOrigin;
  const uint16_t *cgram = cs.cgram;
  // 0x80 in the high byte of a lane whose layer code (its entry's bits
  // 8-11, the rest masked off) takes part in math, by a byte shuffle; the
  // arithmetic shift then spreads it over the lane.
  __m128i math_row;
  memcpy(&math_row, cs.math_code, sizeof math_row);
  const __m256i math_table = _mm256_broadcastsi128_si256(math_row);
  const __m256i code_bits = _mm256_set1_epi16(0x0F00);
  // A clipped span's colours are 0; bit 15 of a CGRAM word is no colour.
  const Lanes16x2 keep_mask = splat16(keep ? 0x7FFF : 0);
  const Lanes16x2 sub_mask = splat16(cs.add_sub ? 0xFF : 0x00);
  const Lanes16x2 bright17 = splat16(cs.normal[31]), fixed = splat16(cs.fixed);
  // A pixel clipped to black is never halved.
  const Lanes16x2 half_kept = splat16(cs.halve && keep ? 0xFFFF : 0);
  const Lanes16x2 sub_screen = splat16(cs.add_sub ? 0xFFFF : 0);
  const int n = x1 - x0;
  if (n <= 0) return;
  auto block = [&](const uint16_t *main_at, const uint16_t *sub_at, uint8_t *out) __attribute__((always_inline)) {
    __m256i m, s;
    memcpy(&m, main_at, sizeof m);
    memcpy(&s, sub_at, sizeof s);
    const Lanes16x2 colour = as_lanes(cgram_pairs(cgram, m)) & keep_mask;
    // Without the sub screen the operand is the fixed colour whatever
    // the gather finds.
    const Lanes16x2 backdrop = (Lanes16x2)((as_lanes(s) & sub_mask) == 0);
    const Lanes16x2 operand = blend_lanes(backdrop, fixed, as_lanes(cgram_pairs(cgram, s)));
    const Lanes16x2 math =
        as_lanes(_mm256_srai_epi16(_mm256_shuffle_epi8(math_table, _mm256_and_si256(m, code_bits)), 15));
    const Lanes16x2 halve = half_kept & ~(backdrop & sub_screen);
    blend_and_scale16<kSubtract, kFullBright>(colour, operand, math, halve, bright17, out);
  };
  uint8_t *out = row_col0 + (ptrdiff_t)x0 * 4;
  if (n >= 16) {
    // Whole blocks, the last one ending at x1 (it may overlap the one
    // before it, which only computes the same pixels again).
    const uint16_t *main_at = main + x0, *sub_at = sub + x0, *end = main + x1 - 16;
    for (; main_at <= end; main_at += 16, sub_at += 16, out += 64) block(main_at, sub_at, out);
    if (n & 15) block(end, sub + x1 - 16, row_col0 + (ptrdiff_t)(x1 - 16) * 4);
    return;
  }
  // A short span: its entries padded to a block (the padding's pixels are
  // never stored).
  uint16_t main_row[16] = {}, sub_row[16] = {};
  memcpy(main_row, main + x0, (size_t)n * 2);
  memcpy(sub_row, sub + x0, (size_t)n * 2);
  uint32_t row[16];
  block(main_row, sub_row, (uint8_t *)row);
  memcpy(out, row, (size_t)n * 4);
}
PPU_AVX2_END
#endif
template <bool kSubtract, bool kFullBright>
void compose_math(const ComposeState &cs, int x0, int x1, bool keep, uint8_t *row_col0) {
#if PPU_AVX2_BUILD
  if (ppu_isa() == kPpuIsaAvx2) return compose_math_avx2<kSubtract, kFullBright>(cs, x0, x1, keep, row_col0);
#endif
  compose_math_portable<kSubtract, kFullBright>(cs, x0, x1, keep, row_col0);
}

// Pixels without math: each entry's CGRAM colour through the table of
// output pixels (plain_pixels).
void compose_plain_portable(const uint32_t *plain, const uint16_t *line, int x0, int x1, uint8_t *row_col0) {
  const uint16_t *main = line + kOrigin;
  uint32_t row[kPpuLineEntries];
  for (int x = x0; x < x1; x++) row[x - x0] = plain[main[x] & 0xFF];
  if (x1 > x0) memcpy(row_col0 + (ptrdiff_t)x0 * 4, row, (size_t)(x1 - x0) * 4);
}
#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
// Eight at a time, the table read by a gather.
void compose_plain_avx2(const uint32_t *plain, const uint16_t *line, int x0, int x1, uint8_t *row_col0) {
  const uint16_t *main = line + kOrigin;
  const __m256i low = _mm256_set1_epi32(0xFF);
  int x = x0;
  for (; x + 8 <= x1; x += 8) {
    __m128i entries;
    memcpy(&entries, main + x, sizeof entries);
    const __m256i index = _mm256_and_si256(_mm256_cvtepu16_epi32(entries), low);
    const __m256i pixels = _mm256_i32gather_epi32((const int *)plain, index, 4);
    memcpy(row_col0 + (ptrdiff_t)x * 4, &pixels, sizeof pixels);
  }
  for (; x < x1; x++) {
    const uint32_t v = plain[main[x] & 0xFF];
    memcpy(row_col0 + (ptrdiff_t)x * 4, &v, 4);
  }
}
PPU_AVX2_END
#endif
void compose_plain(const uint32_t *plain, const uint16_t *line, int x0, int x1, uint8_t *row_col0) {
#if PPU_AVX2_BUILD
  if (ppu_isa() == kPpuIsaAvx2) return compose_plain_avx2(plain, line, x0, x1, row_col0);
#endif
  compose_plain_portable(plain, line, x0, x1, row_col0);
}

void compose_span(ComposeState &cs, int x0, int x1, bool keep, bool math_ok, const HudFilter &hud,
                  uint8_t *row_col0) {
  const bool trivial = cs.fixed == 0 && !cs.halve && !cs.sub_drawn;
  const bool math_span = math_ok && (cs.cgadsub & 0x3F) && !trivial;
  if (math_span) {
    // Full brightness, the usual case, needs no scaling.
    const bool full = cs.normal[31] == 255;
    if (cs.subtract) {
      if (full) compose_math<true, true>(cs, x0, x1, keep, row_col0);
      else compose_math<true, false>(cs, x0, x1, keep, row_col0);
    } else {
      if (full) compose_math<false, true>(cs, x0, x1, keep, row_col0);
      else compose_math<false, false>(cs, x0, x1, keep, row_col0);
    }
  } else if (keep) {
    compose_plain(plain_pixels(cs), cs.main, x0, x1, row_col0);
  } else if (x1 > x0) {
    memset(row_col0 + (ptrdiff_t)x0 * 4, 0, (size_t)(x1 - x0) * 4);
  }
  if (!hud.on) return;
  // Beyond the margins in use only the HUD layers show.
  for (int x = x0; x < x1; x++)
    if ((x < hud.lo || x >= hud.hi) && !hud.shows(cs.main[x + kOrigin])) memset(row_col0 + (ptrdiff_t)x * 4, 0, 4);
}

// ---------------------------------------------------------------------------
// The common line: mode 0, 1 or Mode 7 without margins, widescreen merge
// policies, world-tile shadow, overlay slots, layer capture or line
// enhancer. What such a line draws where, and how it composes, depends on
// a few registers alone (mode, mosaic, windows, screens, colour math, the
// layer mask and whether the line has sprites), which games seldom change
// within a frame: it is worked out once for them and kept while they stay
// the same.
//
// In modes 0 and 1 each screen's line is the larger entry, column by
// column, of the empty entry and what every layer and the sprites put
// there (no two layers' entries share their depth and layer code), so the
// order they are put in does not change it. Layers that both screens show
// through the same windows are drawn once, into the sub screen's line,
// which the main screen then starts from.

bool common_line(const Ppu *ppu) {
  const int mode = ppu->bgmode & 7;
  if (!g_ppu_alt_reuse || mode == 2 || mode == 3) return false;
  if (ppu->extra_left_cur | ppu->extra_right_cur | ppu->extra_left_right) return false;
  if (ppu->ws_line_enhancer || ppu->mode2_capture_layer) return false;
  if (ppu->overlay_pixels[0] || ppu->overlay_pixels[1] || ppu->overlay_pixels[2] || ppu->overlay_pixels[3])
    return false;
  return !any_policy(ppu->ws) && !WsShadowLayerActive(0) && !WsShadowLayerActive(1);
}

struct PlanLayer {
  int k;
  bool tiles;  // plain 8 x 8 tiles, a tile row at a time; else column by column
  uint16_t hi, lo;
  DrawOpts opts;
  SpanList spans;
};

// What one pass puts into one screen's line.
struct PlanGroup {
  bool sprites = false;
  bool sprites_whole = false;  // the sprites over all 256 columns
  SpanList sprite_spans;
  int n = 0;
  PlanLayer layers[4];
  bool empty() const { return !sprites && n == 0; }
};

struct ComposeSpan {
  int x0, x1;
  bool keep, math;
};

struct LinePlan {
  bool valid = false;
  uint64_t key[3] = {};
  bool sub_cleared = false;  // colour math may take the sub screen: bg_line[1] is cleared
  bool sub_drawn = false;
  // Shared: on both screens alike (drawn into the sub screen first). In
  // Mode 7 each screen's BG1 (layers[0]) and sprites are its own group.
  PlanGroup shared, main_only, sub_only;
  int spans = 0;
  ComposeSpan compose[kPpuWindowsMaxEdges];
};
LinePlan s_plan;

// The registers a plan is made from: the window, screen and colour-math
// block ($2123-$2131 and CGWSEL, 16 bytes from W12SEL on), the mode, the
// mosaic, the layer mask and the line's sprites.
void plan_key(const Ppu *ppu, uint64_t key[3]) {
  static_assert(offsetof(Ppu, cgwsel) - offsetof(Ppu, w12sel) == 15, "window block");
  const unsigned char *block = reinterpret_cast<const unsigned char *>(ppu) + offsetof(Ppu, w12sel);
  memcpy(&key[0], block, 8);
  memcpy(&key[1], block + 8, 8);
  key[2] = ppu->bgmode | (uint32_t)ppu->mosaic << 8 | (uint32_t)g_snes_ppu_dbg_layer_mask << 16 |
           (uint32_t)ppu->line_has_sprites << 24;
}

// Outside spans of layer 0-5 on a screen, no margins.
SpanList plan_spans(const Ppu *ppu, int screen, int layer) {
  SpanList out;
  const uint8_t windows = layer == 5 ? 0xFF : screen ? ppu->tsw : ppu->tmw;
  if (!((windows >> layer) & 1)) {
    out.s[out.n++] = {0, 256, 0};
    return out;
  }
  PpuWindows w;
  layer_windows(&w, ppu, layer, 0, 0, 0);
  for (int i = 0; i < w.nr; i++)
    if (!((w.bits >> i) & 1) && w.edges[i] < w.edges[i + 1]) out.s[out.n++] = {w.edges[i], w.edges[i + 1], 0};
  return out;
}

void build_plan(LinePlan &p, const Ppu *ppu) {
  p.shared = p.main_only = p.sub_only = PlanGroup{};
  const uint8_t cgwsel = ppu->cgwsel;
  p.sub_cleared = ((cgwsel >> 4) & 3) != 3 && (cgwsel & 2) && (ppu->cgadsub & 0x3F);
  p.sub_drawn = p.sub_cleared && ppu->ts;
  const int mode = ppu->bgmode & 7;
  auto on = [&](int screen, int layer) { return layer_enabled(ppu, screen, layer); };
  // An item on both screens through the same windows is shared.
  auto group_of = [&](int layer, bool *main_on, bool *sub_on) -> PlanGroup * {
    *main_on = on(0, layer);
    *sub_on = p.sub_drawn && on(1, layer);
    const bool same_windows = !(((ppu->tmw ^ ppu->tsw) >> layer) & 1);
    if (*main_on && *sub_on && same_windows) return &p.shared;
    return nullptr;
  };
  auto add_sprites = [&](PlanGroup &g, int screen) {
    g.sprites = true;
    g.sprite_spans = plan_spans(ppu, screen, 4);
    g.sprites_whole = g.sprite_spans.n == 1 && g.sprite_spans.s[0].x0 == 0 && g.sprite_spans.s[0].x1 == 256;
  };
  if (mode >= 4) {
    // BG1 through the matrix overwrites what it covers, and the sprites
    // are merged after it: each screen on its own.
    for (int screen = 0; screen < (p.sub_drawn ? 2 : 1); screen++) {
      PlanGroup &g = screen ? p.sub_only : p.main_only;
      if (ppu->line_has_sprites && on(screen, 4)) add_sprites(g, screen);
      if (on(screen, 0)) g.layers[g.n++].spans = plan_spans(ppu, screen, 0);
    }
  } else if (ppu->line_has_sprites) {
    bool m, sub;
    if (PlanGroup *g = group_of(4, &m, &sub)) {
      add_sprites(*g, 0);
    } else {
      if (m) add_sprites(p.main_only, 0);
      if (sub) add_sprites(p.sub_only, 1);
    }
  }
  const int layers = mode == 0 ? 4 : mode == 1 ? 3 : 0;
  for (int k = 0; k < layers; k++) {
    PlanLayer L{};
    L.k = k;
    int bpp;
    if (mode == 0) {
      bpp = 2;
      L.hi = (uint16_t)(kMode0Hi[k] + 32 * k);
      L.lo = (uint16_t)(kMode0Lo[k] + 32 * k);
    } else {
      static const uint16_t kHi[3] = {0xC000, 0xB100, 0x3200}, kLo[3] = {0x8000, 0x7100, 0x1200};
      bpp = k == 2 ? 2 : 4;
      L.hi = k == 2 && (ppu->bgmode & 0x08) ? 0xF200 : kHi[k];
      L.lo = kLo[k];
    }
    const bool mosaic = (ppu->mosaic >> 4) != 0 && ((ppu->mosaic >> k) & 1);
    const bool big = (ppu->bgmode >> (4 + k)) & 1;
    L.opts = big ? big_opts(ppu, k, bpp) : mosaic ? mosaic_opts(bpp) : plain_opts(bpp);
    L.tiles = !big && !mosaic;
    bool m, sub;
    if (PlanGroup *g = group_of(k, &m, &sub)) {
      L.spans = plan_spans(ppu, 0, k);
      g->layers[g->n++] = L;
      continue;
    }
    if (m) {
      L.spans = plan_spans(ppu, 0, k);
      p.main_only.layers[p.main_only.n++] = L;
    }
    if (sub) {
      L.spans = plan_spans(ppu, 1, k);
      p.sub_only.layers[p.sub_only.n++] = L;
    }
  }
  PpuWindows cw;
  layer_windows(&cw, ppu, 5, 0, 0, 0);
  const int clip_mode = cgwsel >> 6, math_mode = (cgwsel >> 4) & 3;
  p.spans = cw.nr;
  for (int i = 0; i < cw.nr; i++) {
    const uint8_t bits = (uint8_t)(((cw.bits >> i) & 1) ? 0xFF : 0);
    ComposeSpan &c = p.compose[i];
    c.x0 = cw.edges[i];
    c.x1 = cw.edges[i + 1];
    c.keep = ((bits & kCwBitsMod[clip_mode]) ^ kCwBitsMod[4 + clip_mode]) & 1;
    c.math = ((bits & kCwBitsMod[math_mode]) ^ kCwBitsMod[4 + math_mode]) & 1;
  }
}

// Whole-line copies of the 256 console columns: dst = a, or dst = the
// larger of a and b, sixteen entries at a time.
[[gnu::always_inline]] inline void line_copy_body(uint16_t *dst, const uint16_t *a, const uint16_t *b) {
  typedef uint16_t Lanes16x16 __attribute__((vector_size(32)));
  for (int x = kOrigin; x < kOrigin + 256; x += 16) {
    Lanes16x16 v;
    memcpy(&v, a + x, sizeof v);
    if (b) {
      Lanes16x16 w;
      memcpy(&w, b + x, sizeof w);
      v = w > v ? w : v;
    }
    memcpy(dst + x, &v, sizeof v);
  }
}
void line_copy_portable(uint16_t *dst, const uint16_t *a, const uint16_t *b) { line_copy_body(dst, a, b); }
#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
void line_copy_avx2(uint16_t *dst, const uint16_t *a, const uint16_t *b) { line_copy_body(dst, a, b); }
PPU_AVX2_END
#endif
void line_copy(uint16_t *dst, const uint16_t *a, const uint16_t *b = nullptr) {
#if PPU_AVX2_BUILD
  if (ppu_isa() == kPpuIsaAvx2) return line_copy_avx2(dst, a, b);
#endif
  line_copy_portable(dst, a, b);
}

void draw_plan_layers(Ppu *ppu, uint16_t *dst, int line, const PlanGroup &g) {
  for (int i = 0; i < g.n; i++) {
    const PlanLayer &P = g.layers[i];
    if (!P.tiles) {
      draw_layer_spans(ppu, dst, line, P.k, P.hi, P.lo, P.opts, P.spans);
      continue;
    }
    const BgLayer L = bg_layer(ppu, P.k, P.opts.bpp, false, line + ppu->vofs[P.k]);
    for (int j = 0; j < P.spans.n; j++)
      draw_run_tiles_merged(L, dst, P.spans.s[j].x0, P.spans.s[j].x1, 0, P.hi, P.lo);
  }
}

// A group into a screen's line. `fresh`: the line is not begun yet, and
// starts from the sprites or the empty entry.
void draw_plan_group(Ppu *ppu, uint16_t *dst, int line, const PlanGroup &g, bool fresh) {
  const uint16_t *obj = ppu->obj_line;
  if (fresh && g.sprites_whole) {
    line_copy(dst, obj);
  } else {
    if (fresh) fill(dst, kEmpty, 0, 256);
    for (int i = 0; g.sprites && i < g.sprite_spans.n; i++) {
      const Span &s = g.sprite_spans.s[i];
      if (fresh) memcpy(dst + s.x0 + kOrigin, obj + s.x0 + kOrigin, sizeof *dst * (s.x1 - s.x0));
      else merge_larger(dst, obj, s.x0, s.x1);
    }
  }
  draw_plan_layers(ppu, dst, line, g);
}

void draw_common_line(Ppu *ppu, int line, uint8_t *col0) {
  uint64_t key[3];
  plan_key(ppu, key);
  LinePlan &p = s_plan;
  if (!p.valid || memcmp(key, p.key, sizeof key) != 0) {
    build_plan(p, ppu);
    memcpy(p.key, key, sizeof key);
    p.valid = true;
  }
  uint16_t *main = ppu->bg_line[0], *sub = ppu->bg_line[1];
  if ((ppu->bgmode & 7) >= 4) {
    auto screen = [&](uint16_t *dst, const PlanGroup &g) {
      fill(dst, kEmpty, 0, 256);
      if (g.n) {
        mode7_start(ppu, line);
        draw_mode7_spans(ppu, dst, g.layers[0].spans);
      }
      for (int i = 0; g.sprites && i < g.sprite_spans.n; i++)
        merge_larger(dst, ppu->obj_line, g.sprite_spans.s[i].x0, g.sprite_spans.s[i].x1);
    };
    screen(main, p.main_only);
    if (p.sub_drawn) screen(sub, p.sub_only);
    else if (p.sub_cleared) fill(sub, kEmpty, 0, 256);
  } else if (!p.shared.empty()) {
    draw_plan_group(ppu, sub, line, p.shared, true);
    if (p.main_only.sprites_whole) {
      line_copy(main, sub, ppu->obj_line);
      draw_plan_layers(ppu, main, line, p.main_only);
    } else {
      line_copy(main, sub);
      draw_plan_group(ppu, main, line, p.main_only, false);
    }
    draw_plan_group(ppu, sub, line, p.sub_only, false);
  } else {
    draw_plan_group(ppu, main, line, p.main_only, true);
    if (p.sub_drawn) draw_plan_group(ppu, sub, line, p.sub_only, true);
    else if (p.sub_cleared) fill(sub, kEmpty, 0, 256);
  }
  if (!col0) return;
  static ComposeState cs;
  compose_setup(&cs, ppu, p.sub_drawn);
  const HudFilter hud;
  for (int i = 0; i < p.spans; i++) {
    const ComposeSpan &c = p.compose[i];
    compose_span(cs, c.x0, c.x1, c.keep, c.math, hud, col0);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Layer drawers

void PpuDrawBackground_2bpp(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo) {
  if (ppu && dst && layer >= 0 && layer < 4) draw_layer(ppu, dst, line, screen, layer, hi, lo, plain_opts(2),
                                                        dst == ppu->bg_line[screen]);
}
void PpuDrawBackground_4bpp(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo) {
  if (ppu && dst && layer >= 0 && layer < 4) draw_layer(ppu, dst, line, screen, layer, hi, lo, plain_opts(4),
                                                        dst == ppu->bg_line[screen]);
}
void PpuDrawBackground_2bpp_mosaic(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo) {
  if (ppu && dst && layer >= 0 && layer < 4) draw_layer(ppu, dst, line, screen, layer, hi, lo, mosaic_opts(2),
                                                        dst == ppu->bg_line[screen]);
}
void PpuDrawBackground_4bpp_mosaic(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo) {
  if (ppu && dst && layer >= 0 && layer < 4) draw_layer(ppu, dst, line, screen, layer, hi, lo, mosaic_opts(4),
                                                        dst == ppu->bg_line[screen]);
}
void PpuDrawBackground_4bpp_opt(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo) {
  if (!ppu || !dst || layer < 0 || layer > 1) return;
  if (screen == 0 && line >= 1 && line <= 224) PpuCaptureBackground_4bpp(ppu, line, screen, layer);
  draw_offset_per_tile(ppu, dst, line, screen, layer, hi, lo);
}
void PpuDrawBackgroundBig(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi, uint16_t lo,
                          int bpp) {
  if (!ppu || !dst || layer < 0 || layer > 3) return;
  draw_layer(ppu, dst, line, screen, layer, hi, lo, big_opts(ppu, layer, bpp == 4 ? 4 : 2),
             dst == ppu->bg_line[screen]);
}
void PpuDrawBackground_2bpp_policy(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo, bool mosaic) {
  if (ppu && dst && layer >= 0 && layer < 4)
    draw_with_policy(ppu, dst, line, screen, layer, hi, lo, 2, mosaic, dst == ppu->bg_line[screen]);
}
void PpuDrawBackground_4bpp_policy(Ppu *ppu, uint16_t *dst, int line, int screen, int layer, uint16_t hi,
                                   uint16_t lo, bool mosaic) {
  if (ppu && dst && layer >= 0 && layer < 4)
    draw_with_policy(ppu, dst, line, screen, layer, hi, lo, 4, mosaic, dst == ppu->bg_line[screen]);
}

// ---------------------------------------------------------------------------
// Sprites and backgrounds of one screen

void PpuDrawSprites(Ppu *ppu, int line, int screen, bool copy) {
  if (!ppu || screen < 0 || screen > 1) return;
  PpuWindows w;
  const uint8_t windows = screen ? ppu->tsw : ppu->tmw;
  if ((windows >> 4) & 1) {
    layer_windows(&w, ppu, 4, line, ppu->extra_left_cur, ppu->extra_right_cur);
  } else {
    w.nr = 1;
    w.bits = 0;
    w.edges[0] = (int16_t)-left_margin(ppu);
    w.edges[1] = (int16_t)(256 + right_margin(ppu));
  }
  const int M = full_margin(ppu);
  if (w.nr == 1 && (ppu->ws_hud_flags & 0x80) && hud_sprite_line(ppu, line) && M) {
    w.edges[0] = (int16_t)-M;
    w.edges[1] = (int16_t)(256 + M);
  }
  uint16_t *dst = ppu->bg_line[screen];
  const uint16_t *obj = ppu->obj_line;
  for (int i = 0; i < w.nr; i++) {
    if ((w.bits >> i) & 1) continue;
    const int x0 = w.edges[i], x1 = w.edges[i + 1];
    if (x0 >= x1) continue;
    if (copy) memcpy(dst + x0 + kOrigin, obj + x0 + kOrigin, sizeof *dst * (x1 - x0));
    else merge_larger(dst, obj, x0, x1);
  }
}

void PpuDrawBackgrounds(Ppu *ppu, int line, int screen) {
  if (!ppu || screen < 0 || screen > 1 || line < 0 || line > 255) return;
  uint16_t *dst = ppu->bg_line[screen];
  const int mode = ppu->bgmode & 7;
  const bool sprites = ppu->line_has_sprites && layer_enabled(ppu, screen, 4);
  if (mode <= 3 && sprites) PpuDrawSprites(ppu, line, screen, true);
  auto mosaic_of = [&](int k) { return (ppu->mosaic >> 4) != 0 && ((ppu->mosaic >> k) & 1); };
  switch (mode) {
    case 0:
      for (int k = 0; k < 4; k++)
        draw_layer_maybe_overlay(ppu, line, screen, k, (uint16_t)(kMode0Hi[k] + 32 * k),
                                 (uint16_t)(kMode0Lo[k] + 32 * k), mosaic_of(k), draw_2bpp_fn);
      break;
    case 1:
      if (ppu->mode2_capture_layer) {
        PpuCaptureBackground_4bpp(ppu, line, screen, 0);
        PpuCaptureBackground_4bpp(ppu, line, screen, 1);
      }
      draw_layer_maybe_overlay(ppu, line, screen, 0, 0xC000, 0x8000, mosaic_of(0), draw_4bpp_fn);
      draw_layer_maybe_overlay(ppu, line, screen, 1, 0xB100, 0x7100, mosaic_of(1), draw_4bpp_fn);
      draw_layer_maybe_overlay(ppu, line, screen, 2, (ppu->bgmode & 0x08) ? 0xF200 : 0x3200, 0x1200, mosaic_of(2),
                               draw_2bpp_fn);
      break;
    case 2:
      PpuDrawBackground_4bpp_opt(ppu, dst, line, screen, 0, 0xC000, 0x8000);
      PpuDrawBackground_4bpp_opt(ppu, dst, line, screen, 1, 0xB100, 0x7100);
      break;
    case 3:
      draw_mode3_bg1(ppu, dst, line, screen);
      if (ppu->bgmode & 0x20) PpuDrawBackgroundBig(ppu, dst, line, screen, 1, 0xB100, 0x7100, 4);
      else PpuDrawBackground_4bpp(ppu, dst, line, screen, 1, 0xB100, 0x7100);
      break;
    default:
      draw_layer_maybe_overlay(ppu, line, screen, 0, 0x5000, 0x5000, false, draw_mode7_fn);
      if (sprites) PpuDrawSprites(ppu, line, screen, false);
      break;
  }
}

// ---------------------------------------------------------------------------
// Line composition

void PpuDrawLineAlternative(Ppu *ppu, int line) {
  if (!ppu || line < 1 || line > 224) return;
  PpuClearOverlayRows(ppu, line);
  const int M = full_margin(ppu), L = left_margin(ppu), R = right_margin(ppu);
  uint8_t *row = ppu->pixels ? ppu->pixels + (size_t)(line - 1) * ppu->pitch : nullptr;
  uint8_t *col0 = row ? row + (size_t)M * 4 : nullptr;  // byte of column 0
  if (ppu->inidisp & 0x80) {
    if (row) memset(row, 0, (size_t)(256 + 2 * M) * 4);
    return;
  }

  if (common_line(ppu)) {
    draw_common_line(ppu, line, col0);
    PpuWriteOverlayRenderLine(ppu, kPpuOverlaySprites, line);
    return;
  }

  // A host line enhancer may change registers between the two screens, so
  // with one each screen draws all its own layers.
  const bool margins = has_margins(ppu);
  const bool sub_shown = ((ppu->cgwsel >> 4) & 3) != 3 && (ppu->cgwsel & 2) && (ppu->cgadsub & 0x3F) && ppu->ts;
  s_shared.mask = sub_shown && !(ppu->ws_line_enhancer && margins) ? shareable_layers(ppu, line) : 0;

  fill(ppu->bg_line[0], kEmpty, -M, 256 + M);
  PpuDrawBackgrounds(ppu, line, 0);
  if (ppu->ws_line_enhancer && margins) ppu->ws_line_enhancer(ppu, line, 0, ppu->ws_line_enhancer_ctx);

  bool sub_drawn = false;
  const uint8_t cgwsel = ppu->cgwsel;
  if (((cgwsel >> 4) & 3) != 3 && (cgwsel & 2) && (ppu->cgadsub & 0x3F)) {
    fill(ppu->bg_line[1], kEmpty, -M, 256 + M);
    if (ppu->ts) {
      PpuDrawBackgrounds(ppu, line, 1);
      sub_drawn = true;
      if (ppu->ws_line_enhancer && margins) ppu->ws_line_enhancer(ppu, line, 1, ppu->ws_line_enhancer_ctx);
    }
  }
  s_shared.mask = 0;

  // Colour-window spans and the widescreen layouts.
  PpuWindows cw;
  HudFilter hud;
  hud.lo = INT_MIN;
  hud.hi = INT_MAX;
  if ((ppu->ws_hud_flags & 0x80) && M) {
    layer_windows(&cw, ppu, 5, line, M, M);
    hud.on = true;
    hud.lo = -L;
    hud.hi = 256 + R;
    hud.bg3 = line < (ppu->ws_hud_flags & 0x7F);
    for (int k = 0; k < 4 && hud.anchor < 0; k++)
      for (int s = 0; s < 2 && hud.anchor < 0; s++) {
        const int a0 = ppu->ws.ws_anchor_left_end[s][k], a1 = ppu->ws.ws_anchor_right_start[s][k];
        if (in_band(line, ppu->ws.ws_anchor_top[s][k], ppu->ws.ws_anchor_bottom[s][k]) && a0 && a0 < a1) hud.anchor = k;
      }
    hud.sprites = hud_sprite_line(ppu, line);
  } else {
    layer_windows(&cw, ppu, 5, line, L, R);
    bool band = false;
    for (int k = 0; k < 4; k++)
      band |= in_band(line, ppu->ws.ws_repeat_band_top[k], ppu->ws.ws_repeat_band_bottom[k]) ||
              in_band(line, ppu->ws.ws_stretch_band_top[k], ppu->ws.ws_stretch_band_bottom[k]);
    if (band && M && cw.nr == 1) {
      cw.edges[0] = (int16_t)-M;
      cw.edges[1] = (int16_t)(256 + M);
    }
  }

  if (col0) {
    static ComposeState cs;
    compose_setup(&cs, ppu, sub_drawn);
    const int clip_mode = cgwsel >> 6, math_mode = (cgwsel >> 4) & 3;
    for (int i = 0; i < cw.nr; i++) {
      const uint8_t bits = (uint8_t)(((cw.bits >> i) & 1) ? 0xFF : 0);
      const bool keep = ((bits & kCwBitsMod[clip_mode]) ^ kCwBitsMod[4 + clip_mode]) & 1;
      const bool math = ((bits & kCwBitsMod[math_mode]) ^ kCwBitsMod[4 + math_mode]) & 1;
      compose_span(cs, cw.edges[i], cw.edges[i + 1], keep, math, hud, col0);
    }
  }
  PpuWriteOverlayRenderLine(ppu, kPpuOverlaySprites, line);
}
