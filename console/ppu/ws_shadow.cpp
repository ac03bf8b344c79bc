// Widescreen world-tile shadow.
#include "console/ppu/ws_shadow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/ppu/ppu.h"

namespace {

// Remembers tilemap entries by world tile, so that columns outside the 256-column viewport can be
// drawn from what was captured or written there earlier. WsShadowSetWorld gives the position and
// requests the world; WsShadowFrame uses up that request, captures the viewport from VRAM and
// stores it directly or through history_merge. Between frames WsShadowOnVramWrite adds single
// entries, and WsShadowTile answers margin lookups, falling back to a repeating row, the blank
// tile or the entry it was given. The state sits in s_layers; rearm refreshes s_hook_armed after a
// frame, a reset or a failed allocation.
constexpr int kCells = kWsShadowCols * kWsShadowRows;
constexpr int kDeck = 32;  // capture deck: up to 32 x 32 entries
constexpr int kMaxDy = 8;

// Cached answer of row_period for one tilemap row and start column. A period of 0 is an answer too
// (no repeat), hence the separate valid mark.
struct PeriodEntry {
  uint8_t valid, start, period;
};

// State of one world. It has to stay plain data, because WsShadowSetWorld zeroes it with memset.
// The tiles, valid_bits, prefill_bits and write_age maps are owned here and exist all together or
// not at all.
struct WsShadowLayer {
  uint8_t requested;
  uint8_t active;
  uint8_t wide64;
  uint8_t periodic_fold;
  uint8_t world_set;
  int32_t scroll_dir;
  uint8_t tile_shift;
  uint32_t world_x, world_y;
  int32_t scroll_x, scroll_y;
  uint16_t map_base;
  uint16_t *tiles;
  uint8_t *valid_bits;
  uint8_t *prefill_bits;
  // Holds the entry plus one, so that 0 can mean that no blank tile is set.
  uint32_t blank_tile;
  uint8_t retain_history;
  int32_t capture_cols;
  int32_t west_keep, east_keep;
  int32_t respect_game_writes;
  uint8_t reject_east_echo;
  // Low byte of the frame counter at the last tilemap write to the cell; 0 counts as no write.
  uint8_t *write_age;
  // Capture deck: the previous frame's viewport capture with its origin in
  // world tiles.
  uint16_t deck[kDeck * kDeck];
  uint8_t deck_mark[kDeck * kDeck];
  int32_t deck_col, deck_row;
  int32_t deck_cols, deck_rows;
  // Borrowed from the Ppu and refreshed each frame while periodic_fold is set.
  const uint16_t *vram;
  PeriodEntry period_cache[32];
  // Bookkeeping of the history mode.
  uint8_t history_started;
  uint16_t prev_map_base;
  uint8_t merged;
  int32_t merge_row;      // world_y >> shift at the last merge
  int32_t prev_scroll_row;  // scroll_y >> shift of the previous frame
};

WsShadowLayer s_layers[kWsShadowWorlds];
uint64_t s_marginStats[kWsShadowWorlds][kWsShadowStats];
// Set while some world is active with its maps: the VRAM write hook's one test.
uint8_t s_hook_armed = 0;
int s_ylog_lines = 0;

inline bool valid_world(int w) { return w >= 0 && w < kWsShadowWorlds; }
inline bool in_map(int col, int row) { return col >= 0 && col < kWsShadowCols && row >= 0 && row < kWsShadowRows; }
inline int cell(int col, int row) { return row * kWsShadowCols + col; }
inline bool bit(const uint8_t *bits, int i) { return (bits[i >> 3] >> (i & 7)) & 1; }
inline void set_bit(uint8_t *bits, int i) { bits[i >> 3] |= (uint8_t)(1u << (i & 7)); }
inline void clear_bit(uint8_t *bits, int i) { bits[i >> 3] &= (uint8_t)~(1u << (i & 7)); }
inline int shift_of(const WsShadowLayer &l) { return l.tile_shift ? l.tile_shift : 3; }

// Empty tilemap entry: every bit but bit 9 clear, or the game's filler
// entry $0DAE.
inline bool empty_entry(uint16_t e) { return (e & ~0x0200) == 0 || e == 0x0DAE; }

void rearm() {
  s_hook_armed = 0;
  for (const WsShadowLayer &l : s_layers)
    if (l.active && l.tiles) s_hook_armed = 1;
}

void free_maps(WsShadowLayer &l) {
  free(l.tiles);
  free(l.valid_bits);
  free(l.prefill_bits);
  free(l.write_age);
  l.tiles = nullptr;
  l.valid_bits = l.prefill_bits = l.write_age = nullptr;
}

// Keeps a complete set as it is, so calling it for each position update costs nothing and loses no
// cells. Fresh maps come zeroed, which means no cell is valid yet.
bool allocate_maps(WsShadowLayer &l) {
  if (l.tiles && l.valid_bits && l.prefill_bits && l.write_age) return true;
  free_maps(l);
  l.tiles = static_cast<uint16_t *>(calloc(kCells, sizeof(uint16_t)));
  l.valid_bits = static_cast<uint8_t *>(calloc(kCells / 8, 1));
  l.prefill_bits = static_cast<uint8_t *>(calloc(kCells / 8, 1));
  l.write_age = static_cast<uint8_t *>(calloc(kCells, 1));
  if (l.tiles && l.valid_bits && l.prefill_bits && l.write_age) return true;
  free_maps(l);
  return false;
}

// Stores a game-side entry: valid, not prefilled.
void store_game_tile(WsShadowLayer &l, int col, int row, uint16_t entry) {
  const int i = cell(col, row);
  l.tiles[i] = entry;
  set_bit(l.valid_bits, i);
  clear_bit(l.prefill_bits, i);
}

bool game_wrote_recently(const WsShadowLayer &l, int i) {
  if (!l.respect_game_writes || !l.write_age[i]) return false;
  // The subtraction is done in eight bits to survive the wrap of the counter: a stamp of 250 read
  // at counter byte 3 gives an age of 9. The limit is capped at 250 by its setter to stay below
  // that wrap.
  return (uint8_t)((uint8_t)snes_frame_counter - l.write_age[i]) <= l.respect_game_writes;
}

// VRAM word of tilemap column c (0-63, across both 32-column halves) of
// row r of the layer's map.
inline uint16_t map_word(const uint16_t *vram, uint16_t base, int r, int c) {
  // The second 32 columns lie 0x400 words after the first; the final mask wraps the address within
  // the 0x8000 words of VRAM.
  return vram[(base + (r & 31) * 32 + (c & 31) + ((c & 32) ? 0x400 : 0)) & 0x7FFF];
}

// Period of tilemap row r starting at column m: 4, 8, 16 or 0.
int row_period(WsShadowLayer &l, int r, int m) {
  PeriodEntry &pc = l.period_cache[r & 31];
  if (pc.valid && pc.start == m) return pc.period;
  // Shortest first, since a row that repeats every 4 columns also repeats every 8 and 16.
  static const int kPeriods[3] = {4, 8, 16};
  int found = 0;
  for (int p : kPeriods) {
    bool holds = true;
    // Compares inside the 32 columns starting at m, wrapping at 64; k + p stays at or below 31, so
    // columns beyond those 32 have no say.
    for (int k = 0; k <= 31 - p && holds; k++)
      holds = map_word(l.vram, l.map_base, r, (m + k) & 63) == map_word(l.vram, l.map_base, r, (m + k + p) & 63);
    if (holds) {
      found = p;
      break;
    }
  }
  pc = {1, (uint8_t)m, (uint8_t)found};
  return found;
}

// ---------------------------------------------------------------------------
// Viewport capture and the history merge

struct Capture {
  // The row stride is kDeck whatever cols is, as in the layer's own deck, so history_merge can
  // copy both arrays whole.
  uint16_t e[kDeck * kDeck];
  uint8_t mark[kDeck * kDeck];
  int col, row;    // origin in world tiles
  int cols, rows;
};

// Grid comparison of the previous deck against the current capture at
// vertical offset dy (previous row k against current row k - dy), over at
// most max_cols shared columns. -1 when fewer than 4 columns are shared or
// fewer than 16 cells counted.
int ScoreLiveViewportDy(const WsShadowLayer &l, const Capture &cur, int dy, int max_cols, int *counted) {
  *counted = 0;
  // The columns are matched by world position, so sideways scrolling between the frames does not
  // disturb the vertical comparison.
  const int c0 = std::max<int>(l.deck_col, cur.col);
  const int c1 = std::min<int>(l.deck_col + l.deck_cols, cur.col + cur.cols);
  if (c1 - c0 < 4) return -1;
  const int last = std::min(c1, c0 + max_cols);
  int score = 0, n = 0;
  for (int wc = c0; wc < last; wc++) {
    const int pc = wc - l.deck_col, cc = wc - cur.col;
    for (int k = dy; k < dy + cur.rows; k++) {
      if (k < 0 || k >= l.deck_rows) continue;
      const int j = k - dy;
      const bool pm = l.deck_mark[k * kDeck + pc], cm = cur.mark[j * kDeck + cc];
      // Cells empty in both frames are skipped; otherwise large blank areas would agree at nearly
      // any offset.
      if (!pm && !cm) continue;
      n++;
      // Equal entries score 2, two different filled ones 1, and a cell filled in one frame only
      // scores 0 but still counts towards the 16 needed.
      if (pm && cm) score += l.deck[k * kDeck + pc] == cur.e[j * kDeck + cc] ? 2 : 1;
    }
  }
  *counted = n;
  return n < 16 ? -1 : score;
}

int score_of(const WsShadowLayer &l, const Capture &cur, int dy, int max_cols) {
  int n;
  return ScoreLiveViewportDy(l, cur, dy, max_cols, &n);
}

inline int sign(int v) { return (v > 0) - (v < 0); }

void row_counts(const uint8_t *mark, int rows, int cols, int *out, int *total) {
  *total = 0;
  for (int r = 0; r < rows; r++) {
    int n = 0;
    for (int c = 0; c < std::min(cols, kDeck); c++) n += mark[r * kDeck + c] ? 1 : 0;
    out[r] = n;
    *total += n;
  }
}

// Lowest row of the dense block: the last row of the first run of rows with
// more than 4 marks whose counts do not fall; else the last marked row.
int dense_block_bottom(const int *counts, int rows) {
  // With counts 0, 2, 6, 9, 9, 3 the run starts at row 2 and ends at row 4, where the next count
  // falls.
  for (int r = 0; r < rows; r++) {
    if (counts[r] <= 4) continue;
    int e = r;
    while (e + 1 < rows && counts[e + 1] > 4 && counts[e + 1] >= counts[e]) e++;
    return e;
  }
  for (int r = rows - 1; r >= 0; r--)
    if (counts[r]) return r;
  return -1;
}

// The separate motion estimates and the verdict drawn from them. Only apply moves cells; the rest
// is kept for the log line. Positive values mean the content moved up the screen: previous row j +
// apply matches current row j. The -1 defaults mark a score or row that was not found.
struct Motion {
  int est = 0, mass = 0, reveal = 0, deck_d = 0, world_dty = 0, apply = 0;
  int ldeck = -1, best = -1, id = -1, wrap = 0;
};

Motion judge_motion(const WsShadowLayer &l, const Capture &cur, int shift) {
  Motion m;
  if (!l.deck_rows || !l.deck_cols) return m;
  // Grid estimate.
  int best = -1, best_dy = 0;
  for (int dy = -kMaxDy; dy <= kMaxDy; dy++) {
    const int s = score_of(l, cur, dy, kDeck);
    if (s > best) best = s, best_dy = dy;
  }
  const int id = score_of(l, cur, 0, kDeck);
  m.best = best;
  m.id = id;
  // A shift has to beat the unshifted score by at least 2, so one better cell is not taken for
  // motion. If the unshifted score could not be formed, any valid shifted score is enough.
  if (best_dy != 0 && best >= 0 && best > id && !(id >= 0 && best - id < 2)) m.est = best_dy;

  int prev_counts[kDeck], cur_counts[kDeck], prev_total, cur_total;
  row_counts(l.deck_mark, l.deck_rows, l.deck_cols, prev_counts, &prev_total);
  row_counts(cur.mark, cur.rows, cur.cols, cur_counts, &cur_total);
  // Row-count direction.
  if (prev_total >= 8 && cur_total >= 8) {
    int best_sum = -1, best_off = 0, sum0 = 0;
    for (int off = -kMaxDy; off <= kMaxDy; off++) {
      int sum = 0;
      for (int j = 0; j < cur.rows; j++) {
        const int k = j + off;
        // Overlap of the two row profiles at this offset. It uses just the number of filled cells,
        // so it still works when the entries themselves changed.
        if (k >= 0 && k < l.deck_rows) sum += std::min(prev_counts[k], cur_counts[j]);
      }
      if (off == 0) sum0 = sum;
      if (sum > best_sum) best_sum = sum, best_off = off;
    }
    if (best_off != 0 && best_sum >= 0 && best_sum > sum0 + 2) m.mass = sign(best_off);
  }
  // Edge direction.
  if (l.deck_rows > 2 && prev_total >= 8 && cur_total >= 8) {
    const int cur_top = cur_counts[0] + cur_counts[1], prev_top = prev_counts[0] + prev_counts[1];
    const int cur_bot = cur_counts[cur.rows - 2] + cur_counts[cur.rows - 1];
    const int prev_bot = prev_counts[l.deck_rows - 2] + prev_counts[l.deck_rows - 1];
    // The top two rows must hold at least 3 filled cells and at least 2 more than before to count
    // as newly revealed content; the bottom is judged by the same limits.
    if (cur_top > std::max(2, prev_top + 1)) {
      m.reveal = -1;
    } else if (cur_bot > std::max(2, prev_bot + 1)) {
      m.reveal = 1;
    } else {
      auto mean = [](const int *c, int rows, int total) {
        long long s = 0;
        for (int r = 0; r < rows; r++) s += (long long)r * c[r];
        // Mean filled row, rounded to the nearest with halves going up: 8 cells whose rows sum to
        // 20 give (8 + 40) / 16 = 3. The division is covered by the test for at least 8 cells.
        return (total + 2 * s) / (2LL * total);
      };
      const long long pm = mean(prev_counts, l.deck_rows, prev_total), cm = mean(cur_counts, cur.rows, cur_total);
      m.reveal = pm < cm ? -1 : (cm < pm ? 1 : 0);
    }
  }
  // Dense-block direction.
  const int lprev = dense_block_bottom(prev_counts, l.deck_rows);
  m.ldeck = dense_block_bottom(cur_counts, cur.rows);
  if (lprev >= 0 && m.ldeck >= 0) m.deck_d = sign(lprev - m.ldeck);
  // Change of the world row since the last merge, when the grid agrees.
  bool world_moved = false;
  if (l.merged) {
    const int dty = (int)(l.world_y >> shift) - l.merge_row;
    if (dty >= -kMaxDy && dty <= kMaxDy) {
      // Comparing at dy = dty lines up equal world rows. If that fits no worse than no shift, over
      // at most four shared columns, the world position already accounts for the motion.
      const int s = score_of(l, cur, dty, 4), s0 = score_of(l, cur, 0, 4);
      if (s >= s0) {
        m.world_dty = dty;
        world_moved = dty != 0;
      }
    }
  }
  // The sub-tile vertical scroll crossed a tile boundary since last frame.
  m.wrap = (l.scroll_y >> shift) != l.prev_scroll_row;

  // The world position already follows content that moved with it; a grid
  // estimate is trusted next; otherwise a one-row shift needs two agreeing
  // directions, none against, on a frame whose scroll crossed a tile.
  if (world_moved) {
    m.apply = 0;
  } else if (m.est != 0 && (m.mass == 0 || m.mass == sign(m.est))) {
    m.apply = m.est;
  } else if (m.wrap) {
    int up = 0, down = 0;
    // Votes of the three directions: -1, -1, 0 gives apply = -1, while -1, -1, 1 gives nothing
    // because one vote is against.
    for (int v : {m.mass, m.reveal, m.deck_d}) up += v < 0, down += v > 0;
    if (up >= 2 && down == 0) m.apply = -1;
    else if (down >= 2 && up == 0) m.apply = 1;
  }
  return m;
}

// Moves the remembered cells of the west keep window by `apply` rows within
// the capture's rows, then fills the cells above and below each column's
// known run.
void shift_west_window(WsShadowLayer &l, const Capture &cur, int apply, int keep) {
  const int r0 = cur.row, rows = cur.rows;
  for (int col = cur.col - keep; col < cur.col; col++) {
    if (col < 0 || col >= kWsShadowCols) continue;
    // The whole column is read into e and known before any cell is written, since source and
    // target rows overlap.
    uint16_t e[kDeck];
    bool known[kDeck];
    for (int j = 0; j < rows; j++) {
      const int src = r0 + j + apply;
      // Rows outside the capture are not used as a source. With 29 rows and apply = 1, row 28 has
      // none and is filled from the last known row above it.
      known[j] = in_map(col, src) && src >= r0 && src < r0 + rows && bit(l.valid_bits, cell(col, src));
      e[j] = known[j] ? l.tiles[cell(col, src)] : 0;
    }
    int first = -1, last = -1;
    for (int j = 0; j < rows; j++)
      if (known[j]) {
        if (first < 0) first = j;
        last = j;
      }
    // A column with nothing known takes the first captured column's entries. Otherwise the ends of
    // the known run are extended up and down, and unknown cells inside the run are left as they
    // were.
    for (int j = 0; j < rows; j++) {
      if (!in_map(col, r0 + j)) continue;
      uint16_t v;
      if (first < 0) v = cur.e[j * kDeck];  // nearest captured column: the first
      else if (j < first) v = e[first];
      else if (j > last) v = e[last];
      else if (known[j]) v = e[j];
      else continue;
      store_game_tile(l, col, r0 + j, v);
    }
  }
}

// True when eastern capture column c only repeats the viewport column one
// screen to its west.
bool echo_column(const Capture &cur, int c, int screen_cols) {
  // Only layers with 16-pixel tiles can match: their screen is 16 columns and the capture up to
  // 32, while with 8-pixel tiles the capture ends at column 31, before a second screen starts.
  if (c < screen_cols || c - screen_cols < 0) return false;
  for (int j = 0; j < cur.rows; j++)
    if (cur.e[j * kDeck + c] != cur.e[j * kDeck + c - screen_cols]) return false;
  return true;
}

// True when capture column c is the same world column with the same entries
// as in the previous deck.
bool repeated_column(const WsShadowLayer &l, const Capture &cur, int c) {
  const int wc = cur.col + c;
  // A different origin row rules out a repeat, because the same entries would then belong to other
  // world rows.
  if (!l.deck_cols || wc < l.deck_col || wc >= l.deck_col + l.deck_cols || cur.row != l.deck_row) return false;
  const int pc = wc - l.deck_col;
  for (int j = 0; j < std::min(cur.rows, (int)l.deck_rows); j++)
    if (cur.e[j * kDeck + c] != l.deck[j * kDeck + pc]) return false;
  return true;
}

void history_merge(WsShadowLayer &l, const Capture &cur, int shift) {
  // The motion has to be judged before the deck is replaced further down, as it compares that deck
  // with the new capture; repeated_column needs the old deck as well.
  const Motion m = judge_motion(l, cur, shift);
  // A west keep of 0 selects 12 columns, but an east keep of 0 means none.
  const int W = l.west_keep > 0 ? l.west_keep : 12, E = l.east_keep;
  if (m.apply) shift_west_window(l, cur, m.apply, W);
  const int screen_cols = 256 >> shift;
  for (int c = 0; c < cur.cols; c++) {
    // Leaving a repeated column alone preserves what was put into its cells since the last merge,
    // such as tilemap writes.
    if (repeated_column(l, cur, c)) continue;
    if (l.reject_east_echo && echo_column(cur, c, screen_cols)) continue;
    for (int j = 0; j < cur.rows; j++) {
      const int col = cur.col + c, row = cur.row + j;
      if (!in_map(col, row) || game_wrote_recently(l, cell(col, row))) continue;
      store_game_tile(l, col, row, cur.e[j * kDeck + c]);
    }
  }
  memcpy(l.deck, cur.e, sizeof l.deck);
  memcpy(l.deck_mark, cur.mark, sizeof l.deck_mark);
  l.deck_col = cur.col;
  l.deck_row = cur.row;
  l.deck_cols = cur.cols;
  l.deck_rows = cur.rows;
  l.merged = 1;
  l.merge_row = (int)(l.world_y >> shift);

  // Forget what lies just outside the keep windows.
  const int vc = (int)(l.world_x >> shift), vend = vc + cur.cols;
  const int last_row = shift == 4 ? 19 : 32;
  // Clears a strip of 16 columns to the west and 9 to the east of the kept range. With vc = 100,
  // 32 columns, W = 12 and E = 0 these are 72-87 and 132-140.
  for (int col = vc - W - 16; col <= vend + E + 8; col++) {
    if (col >= vc - W && col < vend + E) continue;
    for (int row = 0; row <= last_row; row++)
      if (in_map(col, row)) clear_bit(l.valid_bits, cell(col, row));
  }

  static const bool ylog = [] {
    const char *v = getenv("QUELLFORGE_WS_YLOG");
    return v && v[0] == '1';
  }();
  // The first 16 merges are logged in any case, later ones only when some estimate is nonzero, up
  // to 200 lines in all.
  if (ylog && s_ylog_lines < 200 &&
      (s_ylog_lines < 16 || m.est || m.mass || m.reveal || m.deck_d || m.world_dty || m.apply)) {
    s_ylog_lines++;
    fprintf(stderr,
            "[ws_ylog] est=%d mass=%d reveal=%d deck_d=%d world_dty=%d apply=%d ldeck=%d best=%d id=%d wy=%u "
            "sy=%u wrap=%d\n",
            m.est, m.mass, m.reveal, m.deck_d, m.world_dty, m.apply, m.ldeck, m.best, m.id, l.world_y,
            (unsigned)l.scroll_y, m.wrap);
  }
}

void frame_world(WsShadowLayer &l, int world, const Ppu *ppu) {
  // A request lasts for one frame, so a world that is not set again before the next frame turns
  // inactive.
  l.active = l.requested;
  l.requested = 0;
  l.world_set = 0;
  const uint8_t sc = ppu->bgsc[world];
  l.wide64 = sc & 1;
  // The upper six bits give the map's word address and bit 0 the 64-column width: 0x59 means a
  // wide map at 0x5800.
  l.map_base = (uint16_t)((sc << 8) & 0xFC00);
  l.tile_shift = ((ppu->bgmode >> (4 + world)) & 1) ? 4 : 3;
  const uint16_t *vram = ppu->vram_override ? ppu->vram_override : ppu->vram;
  if (l.periodic_fold) {
    l.vram = vram;
    // VRAM may have changed since the last frame, so periods found then no longer hold.
    memset(l.period_cache, 0, sizeof l.period_cache);
  }
  const int shift = l.tile_shift;
  if (!l.active || !l.tiles) {
    l.prev_scroll_row = l.scroll_y >> shift;
    return;
  }
  // History starts empty, and a new map base starts it again, since the remembered cells came from
  // another tilemap. Zero deck sizes keep judge_motion from comparing against the old capture.
  if (l.retain_history && (!l.history_started || l.map_base != l.prev_map_base)) {
    memset(l.valid_bits, 0, kCells / 8);
    memset(l.prefill_bits, 0, kCells / 8);
    memset(l.write_age, 0, kCells);
    l.deck_cols = l.deck_rows = 0;
    l.merged = 0;
  }
  l.history_started = l.retain_history;
  l.prev_map_base = l.map_base;

  Capture cur;
  memset(&cur, 0, sizeof cur);
  int cols = 256 >> shift;
  // A position inside a tile shows one more column, 17 for 16-pixel tiles. The clamp to 32 below
  // keeps the capture within its row stride.
  if (l.world_x & ((1u << shift) - 1)) cols++;
  cols = std::clamp(std::max(cols, (int)l.capture_cols), 1, kDeck);
  cur.cols = cols;
  cur.rows = shift == 4 ? 16 : 29;
  cur.col = (int)(l.world_x >> shift);
  cur.row = (int)(l.world_y >> shift);
  const int wrap = l.wide64 ? 64 : 32;
  for (int r = 0; r < cur.rows; r++) {
    const int mr = ((l.scroll_y >> shift) + r) & 31;
    for (int c = 0; c < cols; c++) {
      // The scroll picks the map column to read, while the world position picks the cell to store
      // in. The second modulo handles negative scrolls: column -1 of a 64-column map becomes 63.
      const int t = (int)((((int64_t)(l.scroll_x >> shift) + c) % wrap + wrap) % wrap);
      const uint16_t e = vram[(l.map_base + mr * 32 + (t & 31) + (t >= 32 ? 0x400 : 0)) & 0x7FFF];
      cur.e[r * kDeck + c] = e;
      cur.mark[r * kDeck + c] = !empty_entry(e);
      // Without history the capture goes in at once, empty entries included, and replaces
      // prefilled cells too.
      if (!l.retain_history && in_map(cur.col + c, cur.row + r)) store_game_tile(l, cur.col + c, cur.row + r, e);
    }
  }
  if (l.retain_history) history_merge(l, cur, shift);
  l.prev_scroll_row = l.scroll_y >> shift;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void WsShadowSetWorld(int world, uint32_t x, uint32_t y) {
  if (!valid_world(world)) return;
  WsShadowLayer &l = s_layers[world];
  // When the maps cannot be had, the world is wiped with all its settings and goes inactive, so
  // rearm has to run for the write hook to stop counting it.
  if (!allocate_maps(l)) {
    free_maps(l);
    memset(&l, 0, sizeof l);
    rearm();
    return;
  }
  l.requested = 1;
  l.world_set = 1;
  // An unchanged x keeps the last direction; the write hook needs it to place writes to the other
  // half of a wide map.
  if (x != l.world_x) l.scroll_dir = x > l.world_x ? 1 : -1;
  l.world_x = x;
  l.scroll_x = (int32_t)x;
  l.world_y = y;
  l.scroll_y = (int32_t)y;
}

// WsShadowSetWorld copies its position into the scroll, so a scroll that differs from the world
// position has to be set after it.
void WsShadowSetScroll(int world, int32_t x, int32_t y) {
  if (!valid_world(world)) return;
  s_layers[world].scroll_x = x;
  s_layers[world].scroll_y = y;
}

void WsShadowSetBlankTile(int world, uint32_t entry) {
  if (valid_world(world)) s_layers[world].blank_tile = entry < 0x10000 ? entry + 1 : 0;
}
void WsShadowSetCaptureCols(int world, int32_t n) {
  // Stored as given; frame_world raises it to the screen's width and caps it at 32.
  if (valid_world(world)) s_layers[world].capture_cols = n;
}
void WsShadowSetWestKeep(int world, int32_t n) {
  if (valid_world(world)) s_layers[world].west_keep = std::clamp(n, 0, 32);
}
void WsShadowSetEastKeep(int world, int32_t n) {
  if (valid_world(world)) s_layers[world].east_keep = std::clamp(n, 0, 32);
}
void WsShadowSetRespectGameWrites(int world, int32_t frames) {
  if (valid_world(world)) s_layers[world].respect_game_writes = std::clamp(frames, 0, 250);
}
void WsShadowSetRejectEastEcho(int world, bool flag) {
  if (valid_world(world)) s_layers[world].reject_east_echo = flag;
}
void WsShadowSetRetainHistory(int world, bool flag) {
  if (valid_world(world)) s_layers[world].retain_history = flag;
}
void WsShadowSetPeriodicFold(int world) {
  if (!valid_world(world)) return;
  // Needs renewing each frame like a position, but works without maps: lookups then go from a miss
  // straight to the repeating row.
  s_layers[world].requested = 1;
  s_layers[world].periodic_fold = 1;
}

bool WsShadowLayerActive(int world) {
  if (!valid_world(world)) return false;
  const WsShadowLayer &l = s_layers[world];
  return l.active && (l.periodic_fold || l.tiles);
}

uint32_t WsShadowWorldX(int world) { return valid_world(world) ? s_layers[world].world_x : 0; }
uint32_t WsShadowWorldY(int world) { return valid_world(world) ? s_layers[world].world_y : 0; }
int32_t WsShadowScrollX(int world) { return valid_world(world) ? s_layers[world].scroll_x : 0; }
int32_t WsShadowScrollY(int world) { return valid_world(world) ? s_layers[world].scroll_y : 0; }
uint32_t WsShadowPresentWorldY(int world) {
  if (!valid_world(world)) return 0;
  const WsShadowLayer &l = s_layers[world];
  // With history kept, the scroll may differ from the world position, and the scroll is the one
  // reported.
  return l.retain_history ? (uint32_t)l.scroll_y : l.world_y;
}

// ---------------------------------------------------------------------------
// Tilemap writes and margin lookups

void WsShadowOnVramWrite(uint16_t addr, uint16_t word) {
  if (!s_hook_armed) return;
  for (WsShadowLayer &l : s_layers) {
    if (!l.active || !l.tiles) continue;
    const int shift = shift_of(l);
    // An address below the map base wraps to a large offset, so the single upper limit below
    // rejects both sides.
    const uint16_t offset = (uint16_t)(addr - l.map_base);
    const int s = (int)(l.world_x >> (shift + 5));
    int col, r;
    if (l.wide64) {
      if (offset >= 0x800) continue;
      const int c = offset & 31, h = (offset >> 10) & 1;
      r = (offset >> 5) & 31;
      // With world_x = 1000 and 8-pixel tiles the viewport starts in screen 3. A write to half 1
      // lands in columns 96-127; one to half 0 belongs to a neighbour, 128-159 when last moving
      // right or 64-95 when moving left.
      if ((s & 1) == h) col = s * 32 + c;
      else if (l.scroll_dir < 0) col = (s - 1) * 32 + c;
      else col = (s + 1) * 32 + c;
    } else {
      if (offset >= 0x400) continue;
      r = offset >> 5;
      col = s * 32 + (offset & 31);
    }
    const int e = (int)(l.world_y >> shift);
    // First row at or below the viewport's top that falls on map row r: with e = 40 and r = 3 this
    // is 40 + 27 = 67, and 67 mod 32 is 3.
    const int row = e + ((r - e) & 31);
    if (!in_map(col, row)) continue;
    const int i = cell(col, row);
    l.tiles[i] = word;
    set_bit(l.valid_bits, i);
    clear_bit(l.prefill_bits, i);
    if (l.respect_game_writes) l.write_age[i] = (uint8_t)snes_frame_counter;
  }
}

uint16_t WsShadowTile(int world, int x, int layer_y, int layer_x, uint16_t entry_addr, uint16_t given) {
  if (!valid_world(world)) return given;
  WsShadowLayer &l = s_layers[world];
  int shift = l.tile_shift;
  if (shift == 0) {
    if (!l.active || x <= 248) return given;
    shift = 3;
  } else if (!l.active || (x >= 0 && x + (1 << shift) <= 256)) {
    // Tiles wholly inside the 256 columns keep their own entry. An 8-pixel tile at x = 252 ends at
    // 260 and is looked up.
    return given;
  }
  uint64_t *stats = s_marginStats[world];
  const bool left = x < 0;
  const int th = 1 << shift;
  // With history, rows count from the top of the viewport, otherwise from world_y. For 8-pixel
  // tiles, scroll_y = 13 and layer_y = 29 give 16 + 5 = 21, row 2; without history and with
  // world_y = 13 they give 29, row 3.
  const int64_t row_px = ((int64_t)((layer_y - l.scroll_y) & 0x3FF)) +
                         (l.retain_history ? (int64_t)(l.scroll_y & (th - 1)) : (int64_t)l.world_y);
  const int64_t wx = (int64_t)x + l.world_x;
  if (l.tiles && wx >= 0) {
    const int64_t col = wx >> shift, row = row_px >> shift;
    if (col < kWsShadowCols && row >= 0 && row < kWsShadowRows && bit(l.valid_bits, cell((int)col, (int)row))) {
      stats[left ? kWsStatLeftHit : kWsStatRightHit]++;
      return l.tiles[cell((int)col, (int)row)];
    }
  }
  // Each miss is also counted under exactly one of periodic, blank or given below.
  stats[left ? kWsStatLeftMiss : kWsStatRightMiss]++;
  if (l.periodic_fold && l.vram) {
    const uint16_t offset = (uint16_t)(entry_addr - l.map_base);
    if (offset < 0x800) {
      const int r = (offset >> 5) & 31;
      const int column = (offset & 31) | ((offset >> 5) & 32);
      const int m = (layer_x >> shift) & 63;
      const int p = row_period(l, r, m);
      const int ahead = (column - m) & 63;
      // Columns less than 32 ahead of m are the ones the period was measured on and are not
      // folded. With m = 10, column 50 and period 16, ahead is 40 and the entry comes from column
      // 10 + 8 = 18.
      if (p && ahead >= 32) {
        stats[left ? kWsStatLeftPeriodic : kWsStatRightPeriodic]++;
        return map_word(l.vram, l.map_base, r, (m + ahead % p) & 63);
      }
    }
  }
  if (l.blank_tile) {
    stats[left ? kWsStatLeftBlank : kWsStatRightBlank]++;
    return (uint16_t)(l.blank_tile - 1);
  }
  stats[left ? kWsStatLeftGiven : kWsStatRightGiven]++;
  return given;
}

// ---------------------------------------------------------------------------
// Direct cell access

bool WsShadowLookupWorldTile(int world, int col, int row, uint16_t *out) {
  if (!valid_world(world) || !in_map(col, row)) return false;
  const WsShadowLayer &l = s_layers[world];
  if (!l.tiles || !bit(l.valid_bits, cell(col, row))) return false;
  if (out) *out = l.tiles[cell(col, row)];
  return true;
}

int WsShadowDebugCell(int world, int col, int row, uint16_t *out) {
  if (!valid_world(world) || !in_map(col, row)) return 0;
  const WsShadowLayer &l = s_layers[world];
  const int i = cell(col, row);
  if (!l.tiles || !bit(l.valid_bits, i)) return 0;
  if (out) *out = l.tiles[i];
  // 1 stands for an entry from the capture, a write or a forced tile, 2 for a prefilled one; 0
  // above means unknown.
  return l.prefill_bits && bit(l.prefill_bits, i) ? 2 : 1;
}

void WsShadowInvalidateTile(int world, int col, int row) {
  if (!valid_world(world) || !in_map(col, row) || !s_layers[world].tiles) return;
  clear_bit(s_layers[world].valid_bits, cell(col, row));
}

void WsShadowPrefillTile(int world, int col, int row, uint16_t entry) {
  if (!valid_world(world)) return;
  WsShadowLayer &l = s_layers[world];
  // A world that is merely requested is accepted too, so tiles can be prefilled between
  // WsShadowSetWorld and the next WsShadowFrame.
  if (!l.tiles || !(l.active || l.requested) || l.retain_history) return;
  if (!in_map(col, row)) {
    s_marginStats[world][kWsStatPrefillEmpty]++;
    return;
  }
  const int i = cell(col, row);
  if (!bit(l.valid_bits, i)) {
    l.tiles[i] = entry;
    set_bit(l.valid_bits, i);
    set_bit(l.prefill_bits, i);
    s_marginStats[world][kWsStatPrefillEmpty]++;
  } else if (bit(l.prefill_bits, i) && l.tiles[i] != entry) {
    l.tiles[i] = entry;
    s_marginStats[world][kWsStatPrefillReplace]++;
  }
}

// Unlike a prefill this replaces captured entries, and the cell then counts as game-side, so later
// prefills leave it alone. Cells with a recent tilemap write are spared.
void WsShadowForceTile(int world, int col, int row, uint16_t entry) {
  if (!valid_world(world) || !in_map(col, row)) return;
  WsShadowLayer &l = s_layers[world];
  if (!l.tiles || !(l.active || l.requested) || l.retain_history) return;
  if (game_wrote_recently(l, cell(col, row))) return;
  store_game_tile(l, col, row, entry);
}

namespace {
// Counterpart of the history check in the ordinary prefill and force calls: it accepts cells only
// while history is kept, west of the viewport's first column and within the captured number of
// rows.
bool west_viewport_cell(const WsShadowLayer &l, int col, int row) {
  const int shift = shift_of(l);
  return l.tiles && (l.active || l.requested) && l.retain_history && in_map(col, row) &&
         col < (int)(l.world_x >> shift) && row < (shift == 4 ? 16 : 29);
}
}  // namespace

void WsShadowPrefillWestViewportTile(int world, int col, int row, uint16_t entry) {
  if (!valid_world(world) || !west_viewport_cell(s_layers[world], col, row)) return;
  WsShadowLayer &l = s_layers[world];
  if (!bit(l.valid_bits, cell(col, row))) store_game_tile(l, col, row, entry);
}

void WsShadowForceWestViewportTile(int world, int col, int row, uint16_t entry) {
  if (!valid_world(world) || !west_viewport_cell(s_layers[world], col, row)) return;
  store_game_tile(s_layers[world], col, row, entry);
}

void WsShadowGetMarginStats(int world, uint64_t out[kWsShadowStats]) {
  if (!out) return;
  if (!valid_world(world)) {
    memset(out, 0, sizeof(uint64_t) * kWsShadowStats);
    return;
  }
  memcpy(out, s_marginStats[world], sizeof(uint64_t) * kWsShadowStats);
}

// ---------------------------------------------------------------------------
// Frames

void WsShadowReset() {
  // The maps stay allocated and the settings, positions and margin statistics stay as they are;
  // clearing the valid bits is enough to hide the old entries.
  for (WsShadowLayer &l : s_layers) {
    if (l.valid_bits) memset(l.valid_bits, 0, kCells / 8);
    if (l.prefill_bits) memset(l.prefill_bits, 0, kCells / 8);
    if (l.write_age) memset(l.write_age, 0, kCells);
    l.requested = l.active = l.periodic_fold = l.world_set = 0;
    l.deck_col = l.deck_row = l.deck_cols = l.deck_rows = 0;
    memset(l.period_cache, 0, sizeof l.period_cache);
    l.merged = 0;
    l.history_started = 0;
  }
  rearm();
}

void WsShadowFrame(const Ppu *ppu) {
  if (!ppu) return;
  for (int w = 0; w < kWsShadowWorlds; w++) frame_world(s_layers[w], w, ppu);
  // Runs after the loop because frame_world changes which worlds are active.
  rearm();
}

void WsShadowContinueSeam() {}
void WsShadowExtendEdges() {}
void WsShadowExtendSolidEdges() {}
