// PPU line driver (frame start, sprite evaluation into the sprite line
// buffer, table rebuilds) and the live pixel compositor that draws each
// visible line into the frame buffer.
//
// The compositor's result is that of a per-pixel priority walk
// (ppu_resolve_pixel). For speed the line path decodes every layer once per
// line into a row of (walk step, value) keys and picks, per column, the
// smallest key; since every (layer, priority) pair appears at most once in
// a mode's walk, this picks the same pixel. The line's loops (ppu_line.inc)
// are built once per instruction set and one build is chosen at the first
// line (ppu_isa.h).
#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_isa.h"
#include "console/ppu/ppu_isa_internal.h"
#include "console/ppu/ppu_surfaces.h"
#include "console/ppu/ppu_tiles.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "pixels are stored as one 32-bit word");

namespace {

using namespace ppu_tiles;

constexpr int kOrigin = kPpuLineOrigin;
constexpr uint16_t kObjEmpty = 0x0500;
constexpr int kMaxSprites = 32;
constexpr int kMaxSlivers = 34;
constexpr uint32_t kRenderAlternative = 1u << 0;
constexpr uint32_t kRenderNoSpriteLimits = 1u << 3;

// Small and large sprite sizes by OBSEL bits 5-7.
const uint8_t spriteSizes[8][2] = {{8, 16},  {8, 32},  {8, 64},  {16, 32},
                                   {16, 64}, {32, 64}, {16, 32}, {16, 32}};

// Priority walk per effective mode (0-7, 8 = mode 1 with BG3 priority,
// 9 = mode 7 EXTBG), front to back. Layer 4 is the sprites. Mode 7's BG1
// step does not test a priority (its entry here is unused).
constexpr uint8_t layers_per_mode[10][12] = {
    {4, 0, 1, 4, 0, 1, 4, 2, 3, 4, 2, 3},
    {4, 0, 1, 4, 0, 1, 4, 2, 4, 2},
    {4, 0, 4, 1, 4, 0, 4, 1},
    {4, 0, 4, 1, 4, 0, 4, 1},
    {4, 0, 4, 1, 4, 0, 4, 1},
    {4, 0, 4, 1, 4, 0, 4, 1},
    {4, 0, 4, 4, 0, 4},
    {4, 4, 4, 0, 4},
    {2, 4, 0, 1, 4, 0, 1, 4, 4, 2},
    {4, 4, 1, 4, 0, 4, 1},
};
constexpr uint8_t priorities_per_mode[10][12] = {
    {3, 1, 1, 2, 0, 0, 1, 1, 1, 0, 0, 0},
    {3, 1, 1, 2, 0, 0, 1, 1, 0, 0},
    {3, 1, 2, 1, 1, 0, 0, 0},
    {3, 1, 2, 1, 1, 0, 0, 0},
    {3, 1, 2, 1, 1, 0, 0, 0},
    {3, 1, 2, 1, 1, 0, 0, 0},
    {3, 1, 2, 1, 0, 0},
    {3, 2, 1, 0, 0},
    {1, 3, 1, 1, 2, 0, 0, 1, 0, 0},
    {3, 2, 1, 1, 0, 0, 0},
};
constexpr uint8_t layer_count_per_mode[10] = {12, 10, 8, 8, 8, 8, 6, 5, 10, 7};

// Bits per pixel of BG1-BG4 per effective mode (0 = the layer is absent;
// 7 is Mode 7 EXTBG's BG2, whose top bit is its priority).
constexpr uint8_t bit_depths_per_mode[10][4] = {
    {2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0}, {8, 2, 0, 0},
    {4, 2, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}, {4, 4, 2, 0}, {8, 7, 0, 0},
};

// A decoded pixel of a layer row is one 15-bit key: (walk step << 11) |
// value (values fit 11 bits, steps 4 bits), so the smallest key of a
// column is the walk's pick and carries its value. Step 15 is "none".
using Key = int16_t;
constexpr int kNoStep = 15;
constexpr Key kNoPixel = 0x7FFF;                // no pixel, or hidden by a window
constexpr Key kBackdropKey = kNoStep << 11;     // nothing found: backdrop, value 0
inline Key pixel_key(int step, int value) { return (Key)((step << 11) | value); }
// A key's bit 8 where the line's keys carry math flags (draw_line).
constexpr uint16_t kMathFlag = 0x100;

// Per-line scratch of the compositor (main thread only). Rows are
// [variant][layer 0-4]; variant 1 is the sub screen's own decode in the
// hires modes (sprites always use variant 0). Every row starts on a 32-byte
// boundary (800 entries of 2 bytes), and so does its column 0.
struct alignas(32) LineScratch {
  Key key[2][5][kPpuLineEntries];
  Key win[6][kPpuLineEntries];  // kNoPixel where the layer's window covers the column
  Key best[2][kPpuLineEntries];  // [screen] the walk's pick per column
  uint16_t texel[2][kPpuLineEntries];  // Mode 7 pixel bytes, [0] unmosaicked, [1] mosaicked
  Key spare[kPpuLineEntries];          // a layer's row before its mosaic
};
static_assert(kPpuLineEntries * sizeof(Key) % 32 == 0, "every row of the scratch starts on a 32-byte boundary");

// Walk step of (layer, priority) in a mode, kNoStep when the mode has none.
struct StepRanks {
  uint8_t of[5][4];
};

// Per effective mode, made once.
constexpr auto kStepRanks = [] {
  struct Table {
    StepRanks of[10];
  } t{};
  for (int mode = 0; mode < 10; mode++) {
    StepRanks &r = t.of[mode];
    for (auto &layer : r.of)
      for (uint8_t &step : layer) step = kNoStep;
    for (int i = 0; i < layer_count_per_mode[mode]; i++) {
      const int k = layers_per_mode[mode][i];
      if (k == 0 && (mode == 7 || mode == 9)) {
        r.of[0][0] = r.of[0][1] = (uint8_t)i;  // priority not tested
      } else {
        r.of[k][priorities_per_mode[mode][i]] = (uint8_t)i;
      }
    }
  }
  return t;
}();
inline const StepRanks &step_ranks(int mode) { return kStepRanks.of[mode]; }

// Walk steps whose values are direct colours when cgwsel bit 0 is set (the
// 8-bit layers'), per effective mode.
constexpr auto kDirectSteps = [] {
  struct Table {
    bool of[10][16];
    bool any[10];
  } t{};
  for (int mode = 0; mode < 10; mode++) {
    for (int step = 0; step < layer_count_per_mode[mode]; step++) {
      const int k = layers_per_mode[mode][step];
      t.of[mode][step] = k < 4 && bit_depths_per_mode[mode][k] == 8;
      t.any[mode] |= t.of[mode][step];
    }
  }
  return t;
}();
LineScratch s_line;

inline const uint16_t *vram_of(const Ppu *ppu) {
  return ppu->vram_override ? ppu->vram_override : ppu->vram;
}

int effective_mode(const Ppu *ppu) {
  int m = ppu->bgmode & 7;
  if (m == 1 && (ppu->bgmode & 0x08)) return 8;
  if (m == 7 && (ppu->setini & 0x40)) return 9;
  return m;
}

// Margins drawn by the compositor, bounded by the line buffers and by the
// row space the frame buffer keeps left of column 0.
int margin_left(const Ppu *ppu) {
  int l = ppu->extra_left_cur;
  if (l > ppu->extra_left_right) l = ppu->extra_left_right;
  return l > kOrigin ? kOrigin : l;
}
int margin_right(const Ppu *ppu) {
  int r = ppu->extra_right_cur;
  return r > kPpuLineEntries - kOrigin - 256 ? kPpuLineEntries - kOrigin - 256 : r;
}

inline int nibble_of_base(const Ppu *ppu, int k) {
  uint8_t v = k < 2 ? ppu->bg12nba : ppu->bg34nba;
  return (k & 1) ? v >> 4 : v & 15;
}

inline int expand5(int v) { return (v << 3) | (v >> 2); }

// ---------------------------------------------------------------------------
// Sprites

bool hint_bit(const uint8_t *mask, int i) { return (mask[i >> 3] >> (i & 7)) & 1; }

// 9-bit X of sprite i with the wrap to negative columns.
int sprite_x9(const Ppu *ppu, int i) {
  int x = (ppu->oam[2 * i] & 0xFF) | (((ppu->high_oam[i >> 2] >> (2 * (i & 3))) & 1) << 8);
  if (x > 255 + ppu->extra_right_cur) {
    x -= 512;
  } else if (x > 255 && ppu->ws_oam_right_hints_on && !hint_bit(ppu->ws_oam_right_hints, i)) {
    x -= 512;
  }
  return x;
}

int sprite_size(const Ppu *ppu, int i) {
  int large = (ppu->high_oam[i >> 2] >> (2 * (i & 3) + 1)) & 1;
  return spriteSizes[ppu->obsel >> 5][large];
}

bool in_hud_range(const Ppu *ppu, int i) {
  if (ppu->ws_hud_oam_count && i >= ppu->ws_hud_oam_first &&
      i < ppu->ws_hud_oam_first + ppu->ws_hud_oam_count)
    return true;
  return ppu->ws_hud_oam2_count && i >= ppu->ws_hud_oam2_first &&
         i < ppu->ws_hud_oam2_first + ppu->ws_hud_oam2_count;
}

struct SpritePlace {
  int x;            // column of the sprite's left edge
  int left, right;  // margins in effect for the sliver test
};

// The registers sprite places depend on besides the sprite table.
struct SpritePlacing {
  uint16_t extra_left_cur, extra_right_cur, extra_left_right;
  uint8_t hud_value, hud_flags, hud_band_top, hud_band_bottom;
  uint8_t hud_oam_first, hud_oam_count, hud_oam2_first, hud_oam2_count;
  uint8_t right_hints_on;
  uint8_t right_hints[16];
};

// X of sprite i (top row y) after the wrap and the widescreen HUD moves;
// the collection pass applies only the move to the left.
SpritePlace place_sprite(const Ppu *ppu, int i, int y, bool drawing) {
  SpritePlace pl{sprite_x9(ppu, i), ppu->extra_left_cur, ppu->extra_right_cur};
  const int h = ppu->ws_hud_value;
  if (h && (y >= 224 || y < h)) {
    const bool full = ppu->ws_hud_flags & 0x80;
    if (in_hud_range(ppu, i)) {
      pl.left = full ? ppu->extra_left_right : ppu->extra_left_cur;
      pl.right = full ? ppu->extra_left_right : ppu->extra_right_cur;
      if (pl.x >= 0) {
        if (pl.x < ppu->ws_hud_band_top) pl.x -= pl.left;
        else if (drawing && pl.x <= 255 && pl.x >= ppu->ws_hud_band_bottom) pl.x += pl.right;
      }
    } else if (full) {
      pl.right = ppu->extra_left_right;
    }
  }
  return pl;
}

void update_sprite_history(Ppu *ppu) {
  PpuSpriteHistory &h = ppu->sprite_history;
  for (int i = 0; i < 128; i++) {
    const int x = sprite_x9(ppu, i);
    const uint32_t size_bit = (ppu->high_oam[i >> 2] >> (2 * (i & 3) + 1)) & 1;
    const uint32_t sig = (size_bit << 24) | ((uint32_t)ppu->oam[2 * i + 1] << 8) | (ppu->oam[2 * i] >> 8);
    const uint8_t bit = (uint8_t)(1u << (i & 7));
    if (!(h.valid[i >> 3] & bit) || h.sig[i] != sig) {
      h.stable[i] = 0;
      h.valid[i >> 3] |= bit;
    } else if (x == h.pos[i]) {
      if (h.stable[i]) h.stable[i]--;
    } else {
      h.stable[i] = 4;
    }
    h.pos[i] = (int16_t)x;
    h.sig[i] = sig;
  }
}

void clear_obj_line(Ppu *ppu) {
  int m = ppu->extra_left_right < kOrigin ? ppu->extra_left_right : kOrigin;
  int from = (kOrigin - m) & ~3;
  int to = (531 + m) & ~3;
  if (to > kPpuLineEntries) to = kPpuLineEntries;
  uint16_t *row = ppu->obj_line + from;
  if (to - from == 256) {
#pragma GCC unroll 8
    for (int i = 0; i < 256; i++) row[i] = kObjEmpty;  // the usual span, vectorised
  } else {
    for (int i = 0; i < to - from; i++) row[i] = kObjEmpty;
  }
  if (ppu->overlay_pixels[4]) memset(ppu->overlay_line[4], 0, sizeof ppu->overlay_line[4]);
}

// Which sprites are on each of the 256 lines, in examination order: the
// range test of every line at once, made again only when what it reads
// changes (the whole sprite table, the sizes, the first sprite, sprite
// interlace). Most frames build it once; a line then looks at its own few
// sprites instead of all 128.
struct SpriteLines {
  // What the lists were made from.
  uint16_t oam[256];
  uint8_t high_oam[32];
  uint8_t obsel, first, interlace;
  bool built;
  SpritePlacing placing;
  uint8_t count[256];
  uint8_t index[256][128];
  // Each sprite's size and its places for the collection and the drawing
  // pass, which depend on the same registers as the lists.
  uint8_t size[128];
  int16_t collect_x[128];
  SpritePlace draw[128];
};
SpriteLines s_sprite_lines;

int first_sprite(const Ppu *ppu) { return (ppu->oamaddh & 0x80) ? (ppu->oamaddl & 0xFE) >> 1 : 0; }

SpritePlacing sprite_placing(const Ppu *ppu) {
  SpritePlacing p;
  memset(&p, 0, sizeof p);  // padding too, for the comparison
  p.extra_left_cur = ppu->extra_left_cur;
  p.extra_right_cur = ppu->extra_right_cur;
  p.extra_left_right = ppu->extra_left_right;
  p.hud_value = ppu->ws_hud_value;
  p.hud_flags = ppu->ws_hud_flags;
  p.hud_band_top = ppu->ws_hud_band_top;
  p.hud_band_bottom = ppu->ws_hud_band_bottom;
  p.hud_oam_first = ppu->ws_hud_oam_first;
  p.hud_oam_count = ppu->ws_hud_oam_count;
  p.hud_oam2_first = ppu->ws_hud_oam2_first;
  p.hud_oam2_count = ppu->ws_hud_oam2_count;
  p.right_hints_on = ppu->ws_oam_right_hints_on;
  memcpy(p.right_hints, ppu->ws_oam_right_hints, sizeof p.right_hints);
  return p;
}

const SpriteLines &sprite_lines(const Ppu *ppu) {
  SpriteLines &sl = s_sprite_lines;
  const uint8_t obsel = ppu->obsel & 0xE0, first = (uint8_t)first_sprite(ppu), interlace = ppu->setini & 0x02;
  const SpritePlacing placing = sprite_placing(ppu);
  if (sl.built && sl.obsel == obsel && sl.first == first && sl.interlace == interlace &&
      memcmp(&sl.placing, &placing, sizeof placing) == 0 && memcmp(sl.oam, ppu->oam, sizeof sl.oam) == 0 &&
      memcmp(sl.high_oam, ppu->high_oam, sizeof sl.high_oam) == 0)
    return sl;
  memcpy(sl.oam, ppu->oam, sizeof sl.oam);
  memcpy(sl.high_oam, ppu->high_oam, sizeof sl.high_oam);
  sl.obsel = obsel;
  sl.first = first;
  sl.interlace = interlace;
  sl.placing = placing;
  sl.built = true;
  memset(sl.count, 0, sizeof sl.count);
  for (int n = 0; n < 128; n++) {
    const int i = (first + n) & 127;
    const int y = ppu->oam[2 * i] >> 8;
    const int S = sprite_size(ppu, i);
    sl.size[i] = (uint8_t)S;
    sl.collect_x[i] = (int16_t)place_sprite(ppu, i, y, false).x;
    sl.draw[i] = place_sprite(ppu, i, y, true);
    // The lines L with (L - y) mod 256 below the height.
    const int rows = interlace ? S / 2 : S;
    for (int r = 0; r < rows; r++) {
      const int L = (y + r) & 255;
      sl.index[L][sl.count[L]++] = (uint8_t)i;
    }
  }
  return sl;
}

// Range evaluation (which sprites touch the line) and time evaluation
// (their slivers, drawn into obj_line) for line `line` (1-224).
void evaluate_sprites(Ppu *ppu, int line) {
  const int L = line - 1;
  const bool unlimited = ppu->render_flags & kRenderNoSpriteLimits;
  const bool interlace = ppu->setini & 0x02;
  const uint16_t *vram = vram_of(ppu);

  uint8_t list[128];
  int count = 0;
  const SpriteLines &on_lines = sprite_lines(ppu);
  for (int n = 0; n < on_lines.count[L]; n++) {
    const int i = on_lines.index[L][n];
    const int S = on_lines.size[i];
    const int x = on_lines.collect_x[i];
    if (ppu->ws_oam_left_hints_on && x < 0 && x + S > -ppu->extra_left_cur && x + S <= 0 &&
        !hint_bit(ppu->ws_oam_left_hints, i) && ppu->sprite_history.stable[i] == 0)
      continue;
    if (x + S <= -ppu->extra_left_cur) continue;
    if (count == kMaxSprites && !unlimited) {
      ppu->range_over = 1;
      break;
    }
    list[count++] = (uint8_t)i;
  }

  const int b1 = (ppu->obsel & 7) << 13;
  const int b2 = b1 + ((((ppu->obsel >> 3) & 3) + 1) << 12);
  const OverlayCapture &cap = ppu->overlay_capture[4];
  const bool capture_line = ppu->overlay_pixels[4] && ppu->overlay_pitch[4] && cap.x0 < cap.x1 &&
                            cap.y0 < cap.y1 && L >= cap.y0 && L < cap.y1;

  int slivers = 0;
  bool stopped = false;
  for (int j = count - 1; j >= 0 && !stopped; j--) {
    const int i = list[j];
    const int y = ppu->oam[2 * i] >> 8;
    const uint16_t A = ppu->oam[2 * i + 1];
    const int S = on_lines.size[i];
    const SpritePlace pl = on_lines.draw[i];
    int R = (L - y) & 255;
    if (interlace) R = (2 * R + (1 - ppu->even_frame)) & 255;
    if (A & 0x8000) R = (S - 1 - R) & 255;
    const bool flip_x = A & 0x4000;
    const int base = (A & 0x100) ? b2 : b1;
    const int palette = (A >> 9) & 7;
    const int priority = (A >> 12) & 3;
    const uint16_t entry = (uint16_t)(0x2400 | (priority << 14) | (palette < 4 ? 0x0200 : 0) |
                                      (0x80 + 16 * palette));
    const bool to_overlay = capture_line && cap.oam_count && i >= cap.oam_first &&
                            i < cap.oam_first + cap.oam_count;
    const bool keep_in_line = !(cap.cut & 1);

    for (int c = 0; c < S; c += 8) {
      const int sx = pl.x + c;
      if (!(sx > -pl.left - 8 && sx <= 255 + pl.right)) continue;
      if (++slivers > kMaxSlivers && !unlimited) {
        ppu->time_over = 1;
        stopped = true;
        break;
      }
      const int u = flip_x ? S - 1 - c : c;
      const int tr = ((A >> 4) & 0xF) + (R >> 3);
      const int tc = ((A & 0xF) + (u >> 3)) & 0xF;
      const int w = (base + ((tr << 4) | tc) * 16 + (R & 7)) & 0x7FFF;
      const uint64_t colours = tile_row_colours<4>(vram, w, flip_x);
      // Pixels px0 <= px < px1 lie inside the line buffer.
      const int px0 = sx < -kOrigin ? -kOrigin - sx : 0;
      const int px1 = sx + 8 > kPpuLineEntries - kOrigin ? kPpuLineEntries - kOrigin - sx : 8;
      uint16_t *obj = ppu->obj_line;
      const int at = sx + kOrigin;
      if (!to_overlay && px0 == 0 && px1 == 8) {
        // Non-zero colours replace what is there.
        const Lanes16 c = lanes_of(colours);
        store_lanes(obj + at, select_lanes(zero_lanes(c), load_lanes(obj + at), c + entry));
        continue;
      }
      if (!to_overlay) {
        const uint64_t seen = nonzero_bytes(colours);
        for (int px = px0; px < px1; px++) {
          const uint16_t colour = (uint16_t)((colours >> (8 * px)) & 0xFF);
          const uint16_t m = (uint16_t)(((seen >> (8 * px)) & 1) * 0xFFFF);
          obj[at + px] = (uint16_t)((obj[at + px] & ~m) | ((entry + colour) & m));
        }
        continue;
      }
      for (int px = px0; px < px1; px++) {
        const int colour = (int)((colours >> (8 * px)) & 0xFF);
        if (!colour) continue;
        const int col = sx + px;
        const uint16_t v = (uint16_t)(entry + colour);
        if (col >= cap.x0 && col < cap.x1) {
          ppu->overlay_line[4][col + kOrigin] = v;
          if (keep_in_line) obj[at + px] = v;
        } else {
          obj[at + px] = v;
        }
      }
    }
  }
  ppu->line_has_sprites = (slivers != 0 || stopped) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Tables of the alternative renderer, rebuilt here when their inputs change

void build_mosaic_table(Ppu *ppu, int size) {
  for (int n = 0; n < 256; n++) ppu->mosaic_x_table[n] = (uint8_t)(n - n % size);
}

void build_brightness_table(Ppu *ppu, int bright) {
  for (int i = 0; i < 32; i++) ppu->brightness_lut[i] = (uint8_t)(expand5(i) * bright / 15);
  for (int i = 32; i < 63; i++) ppu->brightness_lut[i] = ppu->brightness_lut[31];
  for (int h = 0; h < 64; h++) ppu->brightness_lut[63 + h] = (uint8_t)(expand5(h >> 1) * bright / 15);
}

// ---------------------------------------------------------------------------
// Background pixels

// Mode 7 start position of column 0 for the line.
void mode7_line_setup(Ppu *ppu, int line) {
  auto sext13 = [](uint16_t v) { return (int)(int16_t)(v << 3) >> 3; };
  auto clip = [](int n) { return (n & 0x2000) ? (n | ~0x3FF) : (n & 0x3FF); };
  const int cx = sext13(ppu->m7x), cy = sext13(ppu->m7y);
  const int h = sext13(ppu->m7hofs), v = sext13(ppu->m7vofs);
  const int ch = clip(h - cx), cv = clip(v - cy);
  int y = line;
  if ((ppu->mosaic & 1) && (ppu->mosaic >> 4)) y -= (y - ppu->mosaic_start_line) % ((ppu->mosaic >> 4) + 1);
  const int ry = (ppu->m7sel & 2) ? ((255 - y) & 0xFF) : y;
  const int a = ppu->m7a, b = ppu->m7b, c = ppu->m7c, d = ppu->m7d;
  ppu->m7_start_x = ((a * ch) & ~63) + ((b * ry) & ~63) + ((b * cv) & ~63) + (int32_t)((uint32_t)cx << 8);
  ppu->m7_start_y = ((c * ch) & ~63) + ((d * ry) & ~63) + ((d * cv) & ~63) + (int32_t)((uint32_t)cy << 8);
}

// Pixel byte of Mode 7 layer k at column x; 0 when transparent.
int mode7_texel(const Ppu *ppu, const uint16_t *vram, int k, int x) {
  const int s = (ppu->mosaic >> 4) + 1;
  int xp = (((ppu->mosaic >> k) & 1) && s > 1) ? x - x % s : x;
  if (ppu->m7sel & 1) xp = 255 - xp;
  const int32_t X = ppu->m7a * xp + ppu->m7_start_x;
  const int32_t Y = ppu->m7c * xp + ppu->m7_start_y;
  int tile;
  const bool outside = (uint32_t)(X >> 8) > 1023 || (uint32_t)(Y >> 8) > 1023;
  if (outside && (ppu->m7sel & 0x80)) {
    if (!(ppu->m7sel & 0x40)) return 0;
    tile = 0;
  } else {
    tile = vram[((Y >> 11) & 0x7F) * 128 + ((X >> 11) & 0x7F)] & 0xFF;
  }
  return vram[tile * 64 + ((Y >> 8) & 7) * 8 + ((X >> 8) & 7)] >> 8;
}

// Column the widescreen anchor bands sample for column x of layer k, or
// false when the layer shows nothing there.
bool anchor_column(const Ppu *ppu, int k, int line, int *x) {
  const int L = ppu->extra_left_cur, R = ppu->extra_right_cur;
  for (int slot = 0; slot < 2; slot++) {
    const int top = ppu->ws.ws_anchor_top[slot][k], bottom = ppu->ws.ws_anchor_bottom[slot][k];
    const int a0 = ppu->ws.ws_anchor_left_end[slot][k], a1 = ppu->ws.ws_anchor_right_start[slot][k];
    if (line < top || line >= bottom || a0 == 0 || a1 <= a0) continue;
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

// Value of background k (modes 0-6) at column x of the line, 0 for none;
// *pri gets the tile's priority bit.
int bg_pixel(const Ppu *ppu, const uint16_t *vram, int k, int x, int line, int sub, int *pri) {
  const int mode = ppu->bgmode & 7;
  if ((ppu->extra_left_cur || ppu->extra_right_cur) && !anchor_column(ppu, k, line, &x)) return 0;
  const bool mosaicked = (ppu->mosaic >> k) & 1;
  int xp = x, yp = line;
  if (mosaicked && (ppu->mosaic >> 4)) {
    const int s = (ppu->mosaic >> 4) + 1;
    xp = x - x % s;
    yp = line - (line - ppu->mosaic_start_line) % s;
  }
  int lx = xp + ppu->hofs[k];
  const bool hires = mode == 5 || mode == 6;
  if (hires) {
    lx = 2 * lx + ((!sub && !mosaicked) ? 1 : 0);
    if (ppu->setini & 1) yp = 2 * yp + ((ppu->even_frame == 0 && !mosaicked) ? 1 : 0);
  }
  int ly = yp + ppu->vofs[k];

  if (mode == 2 || mode == 4 || mode == 6) {
    const int c = mode == 6 ? ((lx & ~15) - ((2 * ppu->hofs[k]) & 0xFFF0)) >> 4
                            : ((lx & ~7) - (ppu->hofs[k] & 0xFFF8)) >> 3;
    if (c > 0) {
      const int valid = k == 0 ? 0x2000 : 0x4000;
      const int ho = ppu_read_offset(ppu, c - 1, 0);
      if (mode == 4) {
        if (ho & 0x8000) {
          if (ho & valid) ly = (ho & 0x3FF) + yp;
        } else if (ho & valid) {
          lx = ((ho & 0x3F8) + 8 * c) | (lx & 7);
        }
      } else {
        const int vo = ppu_read_offset(ppu, c - 1, 1);
        if (ho & valid) {
          lx = mode == 6 ? ((((ho & 0x3F8) + 8 * c) * 2) | (lx & 15)) : (((ho & 0x3F8) + 8 * c) | (lx & 7));
        }
        if (vo & valid) ly = (vo & 0x3FF) + yp;
      }
    }
  }

  const int tx = lx & 0x3FF, ty = ly & 0x3FF;
  const bool big = (ppu->bgmode >> (4 + k)) & 1;
  const bool wide = big || hires, tall = big;
  const int sx = wide ? 4 : 3, sy = tall ? 4 : 3;
  const int hx = wide ? 0x200 : 0x100, hy = tall ? 0x200 : 0x100;
  const int sc = ppu->bgsc[k];
  int addr = ((sc & 0xFC) << 8) + ((((ty >> sy) & 31) << 5) | ((tx >> sx) & 31));
  if ((tx & hx) && (sc & 1)) addr += 0x400;
  if ((ty & hy) && (sc & 2)) addr += (sc & 1) ? 0x800 : 0x400;
  const uint16_t N = vram[addr & 0x7FFF];
  *pri = (N >> 13) & 1;

  int t = N & 0x3FF;
  if (wide && (((tx >> 3) & 1) ^ ((N >> 14) & 1))) t += 1;
  if (tall && (((ty >> 3) & 1) != ((N >> 15) & 1))) t += 16;
  const int row = (N & 0x8000) ? 7 - (ty & 7) : (ty & 7);
  const int b = (N & 0x4000) ? (tx & 7) : 7 - (tx & 7);
  const int d = bit_depths_per_mode[mode][k];
  const int a = (nibble_of_base(ppu, k) << 12) + (t & 0x3FF) * 4 * d + row;
  auto bits = [&](int addr_off) {
    const uint16_t w = vram[(a + addr_off) & 0x7FFF];
    return ((w >> b) & 1) | (((w >> (b + 8)) & 1) << 1);
  };
  int colour = bits(0);
  if (d > 2) colour |= bits(8) << 2;
  if (d == 8) colour |= (bits(16) << 4) | (bits(24) << 6);
  if (!colour) return 0;
  const int mul = d == 2 ? 4 : d == 4 ? 16 : 256;
  return colour + ((mode == 0 ? 8 * k : 0) + ((N >> 10) & 7)) * mul;
}

// Colour of a resolved pixel value as BGR555.
inline uint16_t value_color(const Ppu *ppu, int mode, int layer, int v) {
  if ((ppu->cgwsel & 1) && layer < 4 && bit_depths_per_mode[mode][layer] == 8) {
    const int r = ((v & 7) << 2) | ((v >> 7) & 2);
    const int g = ((v >> 1) & 0x1C) | ((v >> 8) & 2);
    const int b = ((v >> 3) & 0x18) | ((v >> 8) & 4);
    return (uint16_t)(r | (g << 5) | (b << 10));
  }
  return ppu->cgram[v & 0xFF];
}

// Layers 0-3 present in an effective mode, as a bit mask.
constexpr auto kModeBgLayers = [] {
  struct Table {
    uint8_t of[10];
  } t{};
  for (int mode = 0; mode < 10; mode++)
    for (int i = 0; i < layer_count_per_mode[mode]; i++)
      if (layers_per_mode[mode][i] < 4) t.of[mode] |= (uint8_t)(1 << layers_per_mode[mode][i]);
  return t;
}();
inline int mode_bg_layers(int mode) { return kModeBgLayers.of[mode]; }

// The colour tables of the output stage, which depend on CGRAM and the
// brightness alone: made again only where one of them has changed since the
// line they were made for.
struct ComposeTables {
  uint16_t cgram[256];
  uint32_t cgram32[256];  // the same colours, one 32-bit word each (for gathers)
  int bright = -1;
  uint32_t pixel[256];                       // CGRAM colours as output pixels
  uint32_t out_b[32], out_g[32], out_r[32];  // brightness-scaled bytes in place
  uint64_t generation = 0;                   // counts the changes of the colours above
};
ComposeTables s_compose_tables;

const ComposeTables &compose_tables(const Ppu *ppu) {
  ComposeTables &t = s_compose_tables;
  const int bright = ppu->inidisp & 15;
  if (t.bright != bright) {
    t.bright = bright;
    for (int v = 0; v < 32; v++) {
      const uint32_t e = (uint32_t)(expand5(v) * bright / 15);
      t.out_b[v] = e;
      t.out_g[v] = e << 8;
      t.out_r[v] = e << 16;
    }
    for (int i = 0; i < 256; i++) t.cgram[i] = (uint16_t)~ppu->cgram[i];  // every entry made again below
  }
  // Games change a few colours between lines (a backdrop gradient): only
  // the entries that changed are made again.
  if (memcmp(t.cgram, ppu->cgram, sizeof t.cgram) == 0) return t;
  t.generation++;
  for (int i = 0; i < 256; i++) {
    const uint16_t c = ppu->cgram[i];
    if (c == t.cgram[i]) continue;
    t.cgram[i] = c;
    t.cgram32[i] = c;
    t.pixel[i] = t.out_r[c & 31] | t.out_g[(c >> 5) & 31] | t.out_b[(c >> 10) & 31];
  }
  return t;
}

// Whether a picked pixel takes part in colour math, by key >> 6 (the walk
// step and value bits 6-10, so a value of 0xC0 or more, which tells a
// sprite of palettes 4-7, is (key >> 6 & 31) >= 3; sprites of palettes 0-3
// never take part): bit 0 outside the colour window, bit 1 inside. One
// load per pixel instead of the arithmetic on the key; made again only when
// the mode or the math registers change.
struct MathTable {
  int made_for = -1;
  // Entries 512-1023 stay 0: no key reaches them, but an index of a 16-bit
  // lane >> 6 then needs no mask.
  uint16_t bits[1024];
  uint32_t bits32[512];  // the same, one 32-bit word each (for gathers)
  uint32_t outside256[512];  // 256 where bit 0 is set (FixedMathTable's index step)
  // The same by key >> 8, the high byte (walk step and value bits 8-10):
  // bits 0-1 those of a key whose value bits 6 and 7 are both set, bits 2-3
  // those of any other (they differ only for a sprite's step).
  uint16_t by_high[128];
};
MathTable s_math_table;

const MathTable &math_by_key(int mode, uint8_t cgadsub, int prevent_mode) {
  MathTable &m = s_math_table;
  const int made_for = mode | cgadsub << 4 | prevent_mode << 12;
  if (m.made_for == made_for) return m;
  m.made_for = made_for;
  const int gates = (prevent_mode == 0 || prevent_mode == 2 ? 1 : 0) | (prevent_mode == 0 || prevent_mode == 1 ? 2 : 0);
  for (int i = 0; i < 512; i++) {
    const int step = i >> 5;
    const int k = step < layer_count_per_mode[mode] ? layers_per_mode[mode][step] : 5;
    const int layer = k == 4 && (i & 31) < 3 ? 6 : k;
    m.bits[i] = (uint16_t)(layer < 6 && ((cgadsub >> layer) & 1) ? gates : 0);
    m.bits32[i] = m.bits[i];
    m.outside256[i] = (m.bits[i] & 1) ? 256 : 0;
  }
  for (int h = 0; h < 128; h++) m.by_high[h] = (uint16_t)(m.bits[4 * h + 3] | m.bits[4 * h] << 2);
  return m;
}

// What the output stage needs of the line's registers.
struct ComposeSetup {
  const ComposeTables *tables;
  bool direct_step[16];  // the value of walk step s is a direct colour
  bool colour_window;    // the colour window matters for clip or math
  bool clip_at[2];       // by colour-window state (0 outside, 1 inside)
  const uint16_t *math_by_key;    // MathTable::bits
  const uint32_t *math_by_key32;  // MathTable::bits32
  const uint32_t *math_outside256;  // MathTable::outside256
  const uint16_t *math_by_high;     // MathTable::by_high
  bool math_flags;                  // the keys carry kMathFlag (see draw_line)
  uint8_t math_gates;               // math allowed: bit 0 outside the colour window, bit 1 inside
  bool half;
  bool subtract;
  uint16_t fixed;  // BGR555
};

// The output pixels of a line whose colour math takes the fixed colour, by
// index: 0-255 CGRAM entry i without math, 256-511 with it, 512 a pixel
// clipped to black without math and 513 one with it. Made for the colours
// of a compose-table generation, the fixed colour and the operation; the
// lines of a frame often share them (the fixed colour may change only every
// few lines), and the row is then one look-up a pixel. A table costs about
// as much as a line blended pixel by pixel, so it is made at the second
// line in a row that asks for the same one, or at the first where the run
// of lines before asked for one of its own for two lines or more.
struct FixedMathKey {
  uint64_t generation;
  uint16_t fixed;
  uint8_t op;  // CGADSUB bits 6 and 7
  bool operator==(const FixedMathKey &o) const {
    return generation == o.generation && fixed == o.fixed && op == o.op;
  }
};
struct FixedMathTable {
  FixedMathKey made{}, asked{};  // generation 0: none (the first colours are generation 1)
  int lines = 0;                  // lines in a row that asked for `asked` (up to 2)
  int lines_before = 0;           // the same for the one before
  uint32_t pixel[514];
};
FixedMathTable s_fixed_math;

// ppu_window_contains over a row: the layer's row of s_line.win, kNoPixel
// where the window covers the column. The result only changes at the
// window edges, so it is evaluated once per run between edges.
//
// The row depends only on the window edges, the layer's selection and logic
// and the span: a row made for the same ones on an earlier line is kept.
struct WindowRowMade {
  bool valid;
  uint8_t wh[4], sel, logic;
  int16_t x0, x1;
  bool operator==(const WindowRowMade &o) const {
    return valid == o.valid && memcmp(wh, o.wh, sizeof wh) == 0 && sel == o.sel && logic == o.logic && x0 == o.x0 &&
           x1 == o.x1;
  }
};
WindowRowMade s_window_made[6];

void fill_window(const Ppu *ppu, int k, int x0, int x1) {
  const uint32_t sels = ppu->w12sel | (ppu->w34sel << 8) | (ppu->wobjsel << 16);
  const WindowRowMade made = {true,
                              {ppu->wh0, ppu->wh1, ppu->wh2, ppu->wh3},
                              (uint8_t)((sels >> (4 * k)) & 15),
                              (uint8_t)(k < 4 ? (ppu->wbglog >> (2 * k)) & 3 : (ppu->wobjlog >> (2 * (k - 4))) & 3),
                              (int16_t)x0,
                              (int16_t)x1};
  if (s_window_made[k] == made) return;
  s_window_made[k] = made;
  int edges[6] = {x0, ppu->wh0, ppu->wh1 + 1, ppu->wh2, ppu->wh3 + 1, x1 + 1};
  std::sort(edges + 1, edges + 5);
  Key *out = s_line.win[k] + kOrigin;
  int from = x0;
  for (int e = 1; e < 6 && from <= x1; e++) {
    const int to = edges[e] > x1 + 1 ? x1 + 1 : edges[e];
    if (to <= from) continue;
    const Key v = ppu_window_contains(ppu, k, from) ? kNoPixel : 0;
    int x = from;
    for (; x + 8 <= to; x += 8) store_lanes((uint16_t *)out + x, splat((uint16_t)v));
    for (; x < to; x++) out[x] = v;
    from = to;
  }
}

// The line's work after its set-up, once per instruction set (the loops of
// ppu_line.inc; see ppu_isa.h).
namespace isa_portable {
#define PPU_LANES 8
#define PPU_GATHER 0
#include "console/ppu/ppu_line.inc"
#undef PPU_GATHER
#undef PPU_LANES
}  // namespace isa_portable

#if PPU_AVX2_BUILD
PPU_AVX2_BEGIN
namespace isa_avx2 {
#define PPU_LANES 16
#define PPU_GATHER 1
#include "console/ppu/ppu_line.inc"
#undef PPU_GATHER
#undef PPU_LANES
}  // namespace isa_avx2
PPU_AVX2_END
#endif

// Whether the processor and the system can run the AVX2 build: AVX2 with
// BMI1/2, FMA, POPCNT and LZCNT, as that build is made for (GCC's and Clang's
// checks include the system's saving of the wide registers).
bool avx2_usable() {
#if PPU_AVX2_BUILD
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
         __builtin_cpu_supports("fma") && __builtin_cpu_supports("popcnt");
#else
  return false;
#endif
}

int best_isa() { return avx2_usable() ? kPpuIsaAvx2 : kPpuIsaPortable; }

// The instruction set in use; -1 until the first line chooses one.
int s_isa = -1;

}  // namespace

// ---------------------------------------------------------------------------
// Line driver

void ppu_runLine(Ppu *ppu, int line) {
  if (!ppu || line < 0 || line > 224) return;
  const int prev = ppu->last_line;
  ppu->last_line = (int16_t)line;
  if (prev < 0 || prev >= line) update_sprite_history(ppu);
  if (line == 0) {
    const int size = (ppu->mosaic >> 4) + 1;
    if (size != ppu->mosaic_size_cached) {
      build_mosaic_table(ppu, size);
      ppu->mosaic_size_cached = (uint8_t)size;
    }
    ppu->even_frame ^= 1;
    ppu->mosaic_start_line = 1;
    ppu->time_over = 0;
    ppu->range_over = 0;
    return;
  }
  const int bright = ppu->inidisp & 15;
  if (bright != ppu->brightness_cached) {
    build_brightness_table(ppu, bright);
    ppu->brightness_cached = (uint8_t)bright;
  }
  clear_obj_line(ppu);
  if (ppu->inidisp & 0x80) {
    ppu->line_has_sprites = 0;
  } else {
    evaluate_sprites(ppu, line);
  }
  if (ppu->render_flags & kRenderAlternative) {
    PpuDrawLineAlternative(ppu, line);  // writes the sprite overlay itself
  } else {
    ppu_draw_whole_line_legacy(ppu, line);
    PpuWriteOverlayRenderLine(ppu, kPpuOverlaySprites, line);
  }
  if (ppu->m7hd_pixels) PpuDrawMode7HdLine(ppu, line);
}

// ---------------------------------------------------------------------------
// Live compositor

bool ppu_window_contains(const Ppu *ppu, int layer, int x) {
  const uint32_t sels = ppu->w12sel | (ppu->w34sel << 8) | (ppu->wobjsel << 16);
  const int sel = (sels >> (4 * layer)) & 15;
  const bool on1 = sel & 2, on2 = sel & 8;
  if (!on1 && !on2) return false;
  const bool t1 = (ppu->wh0 <= x && x <= ppu->wh1) != ((sel & 1) != 0);
  const bool t2 = (ppu->wh2 <= x && x <= ppu->wh3) != ((sel & 4) != 0);
  if (!on2) return t1;
  if (!on1) return t2;
  const int logic = layer < 4 ? (ppu->wbglog >> (2 * layer)) & 3 : (ppu->wobjlog >> (2 * (layer - 4))) & 3;
  switch (logic) {
    case 0: return t1 || t2;
    case 1: return t1 && t2;
    case 2: return t1 != t2;
    default: return t1 == t2;
  }
}

uint16_t ppu_read_offset(const Ppu *ppu, int column, int row) {
  const int x = 8 * column + ppu->hofs[2];
  const int y = 8 * row + ppu->vofs[2];
  const bool big = ppu->bgmode & 0x40;
  const int shift = big ? 4 : 3, high = big ? 0x200 : 0x100;
  const int sc = ppu->bgsc[2];
  int addr = ((sc & 0xFC) << 8) | (((y >> shift) & 31) << 5) | ((x >> shift) & 31);
  if ((x & high) && (sc & 1)) addr += 0x400;
  if ((y & high) && (sc & 2)) addr += (sc & 1) ? 0x800 : 0x400;
  return vram_of(ppu)[addr & 0x7FFF];
}

int ppu_resolve_pixel(Ppu *ppu, int x, int line, int sub_screen, int *r, int *g, int *b) {
  const int mode = effective_mode(ppu);
  const uint16_t *vram = vram_of(ppu);
  const uint8_t E = (sub_screen ? ppu->ts : ppu->tm) & g_snes_ppu_dbg_layer_mask;
  const uint8_t W = sub_screen ? ppu->tsw : ppu->tmw;
  int layer = 5, value = 0;
  for (int i = 0; i < layer_count_per_mode[mode]; i++) {
    const int k = layers_per_mode[mode][i];
    const int p = priorities_per_mode[mode][i];
    if (!((E >> k) & 1)) continue;
    if (((W >> k) & 1) && ppu_window_contains(ppu, k, x)) continue;
    int v = 0;
    if (k == 4) {
      if (x >= -kOrigin && x < kPpuLineEntries - kOrigin) {
        const uint16_t e = ppu->obj_line[x + kOrigin];
        if ((e >> 12) == 4 * p + 2) v = e & 0xFF;
      }
    } else if (mode == 7 || mode == 9) {
      const int t = mode7_texel(ppu, vram, k, x);
      if (k == 0) v = t;
      else if ((t >> 7) == p) v = t & 0x7F;
    } else {
      int pr = 0;
      const int pv = bg_pixel(ppu, vram, k, x, line, sub_screen, &pr);
      if (pr == p) v = pv;
    }
    if (v) {
      layer = k;
      value = v;
      break;
    }
  }
  const uint16_t c = layer == 5 ? ppu->cgram[0] : value_color(ppu, mode, layer, value);
  if (layer == 4 && value < 0xC0) layer = 6;
  if (r) *r = c & 31;
  if (g) *g = (c >> 5) & 31;
  if (b) *b = (c >> 10) & 31;
  return layer;
}

void ppu_draw_whole_line_legacy(Ppu *ppu, int line) {
  if (!ppu || !ppu->pixels || line < 1 || line > 224) return;
  const int left = margin_left(ppu), right = margin_right(ppu);
  const int x0 = -left, x1 = 255 + right;
  uint8_t *out = ppu->pixels + (size_t)(line - 1) * ppu->pitch + (size_t)(ppu->extra_left_right - left) * 4;
  if (ppu->inidisp & 0x80) {
    memset(out, 0, (size_t)(x1 - x0 + 1) * 4);
    return;
  }
  if ((ppu->bgmode & 7) == 7) mode7_line_setup(ppu, line);
  if (s_isa < 0) s_isa = best_isa();
#if PPU_AVX2_BUILD
  if (s_isa == kPpuIsaAvx2) {
    isa_avx2::draw_line(ppu, line, x0, x1, out);
    return;
  }
#endif
  isa_portable::draw_line(ppu, line, x0, x1, out);
}

void ppu_tiles::background_row_entries(const uint16_t *vram, int bpp, int sc, int char_base, int ty, int column,
                                       int tiles, uint16_t base_lo, uint16_t base_hi, bool merge, uint16_t *out) {
  if (s_isa < 0) s_isa = best_isa();
#if PPU_AVX2_BUILD
  if (s_isa == kPpuIsaAvx2) {
    if (merge) isa_avx2::tile_row_entries<true>(vram, bpp, sc, char_base, ty, column, tiles, base_lo, base_hi, out);
    else isa_avx2::tile_row_entries<false>(vram, bpp, sc, char_base, ty, column, tiles, base_lo, base_hi, out);
    return;
  }
#endif
  if (merge) isa_portable::tile_row_entries<true>(vram, bpp, sc, char_base, ty, column, tiles, base_lo, base_hi, out);
  else isa_portable::tile_row_entries<false>(vram, bpp, sc, char_base, ty, column, tiles, base_lo, base_hi, out);
}

bool ppu_isa_supported(PpuIsa isa) { return isa == kPpuIsaPortable || (isa == kPpuIsaAvx2 && avx2_usable()); }

PpuIsa ppu_isa() {
  if (s_isa < 0) s_isa = best_isa();
  return (PpuIsa)s_isa;
}

bool ppu_set_isa(PpuIsa isa) {
  if (!ppu_isa_supported(isa)) return false;
  s_isa = isa;
  return true;
}
