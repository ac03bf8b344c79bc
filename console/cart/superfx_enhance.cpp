// SuperFX enhancements, both started by the S-CPU starting the GSU at a
// configured program bank and R15:
// - widescreen rendering: a snapshot of the machine and its RAM is re-run
//   after the live program stops, with its X coordinates moved right by the
//   margin, plotting straight into an off-screen colour buffer up to
//   800 x 192 that a host latches and reads;
// - presentation replay: a copy of the machine and its RAM is handed to a
//   host, run after the live program stops, and returned to the host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "console/cart/superfx.h"
#include "console/cart/superfx_internal.h"

namespace {

// Two features run a GSU program a second time on a copy, and flags carry each one through the
// same stages. The start hook captures the machine and its RAM when bank and R15 match the
// trigger, the stop hook turns that capture into a request, and superfx_enhance_serve does the
// run. A widescreen run draws into the back buffers, which superfx_latch_widescreen_frame swaps to
// the front for the host; a replay ends in the host's complete callback. The copies work on RAM of
// their own, so the live cartridge RAM stays as the live program left it. The mode must be set
// before either feature is configured.
void clear_ws_flags(SuperFx *s) {
  s->ws_snapshot_pending = 0;
  s->ws_render_request = 0;
  s->ws_render_pass = 0;
  s->ws_front_valid = 0;
  s->ws_back_ready = 0;
}

bool have_buffers(const SuperFx *s) {
  return s->ws_colour_back && s->ws_mask_back && s->ws_colour_front && s->ws_mask_front && s->ws_snapshot &&
         s->ws_snapshot_ram;
}

// Each pointer is nulled after its free, so a repeated call does no harm and have_buffers then
// reports false.
void free_ws_buffers(SuperFx *s) {
  for (uint8_t **p : {&s->ws_colour_back, &s->ws_mask_back, &s->ws_colour_front, &s->ws_mask_front}) {
    free(*p);
    *p = nullptr;
  }
  free(s->ws_snapshot);
  s->ws_snapshot = nullptr;
  free(s->ws_snapshot_ram);
  s->ws_snapshot_ram = nullptr;
}

// A RAM-sized buffer (at least one byte, so that an empty RAM still gets one).
uint8_t *ram_sized(const SuperFx *s) { return static_cast<uint8_t *>(calloc(s->cart_sram_size ? s->cart_sram_size : 1, 1)); }

// The trigger's words must lie wholly inside the RAM; offsets that do not
// are never read or written.
bool word_inside(const SuperFx *s, uint32_t offset) { return s->cart_sram && offset + 2u <= s->cart_sram_size; }
uint16_t get_word(const uint8_t *ram, uint32_t offset) { return (uint16_t)(ram[offset] | ram[offset + 1] << 8); }
void put_word(uint8_t *ram, uint32_t offset, uint16_t v) {
  ram[offset] = (uint8_t)v;
  ram[offset + 1] = (uint8_t)(v >> 8);
}

// A copy of the live machine that runs on its own RAM and owns nothing.
void make_copy(SuperFx *copy, const SuperFx *live, uint8_t *ram) {
  *copy = *live;
  // The private RAM is installed after the detach, which drops borrowed pointers. With the mode
  // off, a start hook on the copy captures nothing.
  superfx_detach_copy(copy);
  copy->cart_sram = ram;
  copy->enhancement_mode = kSfxEnhanceOff;
  clear_ws_flags(copy);
}

// Runs a copy until G clears; false when the guard ran out first.
bool run_to_stop(SuperFx *c) {
  // G is tested before each instruction, so a copy that is already stopped executes nothing and
  // counts as success. The test after the loop accepts a STOP that was the last instruction
  // allowed.
  for (uint32_t i = 0; i < kSfxReplayGuard; i++) {
    if (!(c->sfr & kSfxG)) return true;
    superfx_execute_one(c);
  }
  return !(c->sfr & kSfxG);
}

void take_widescreen_snapshot(SuperFx *s) {
  if (!s->ws_margin || s->pbr != s->ws_trigger_pbr || s->r[15].value != s->ws_trigger_r15 || !have_buffers(s))
    return;
  if (!word_inside(s, s->ws_x_offset) || !word_inside(s, s->ws_last_column_offset)) return;
  const uint16_t x = get_word(s->cart_sram, s->ws_x_offset);
  const uint16_t last = get_word(s->cart_sram, s->ws_last_column_offset);
  s->ws_x_value = x;
  s->ws_last_column_value = last;
  // Computed in 32 bits because the RAM word can be as large as 65535. A margin of 64 with last
  // column 223 gives 128 + 223 + 1 = 352; the largest margin, 288, gives exactly 800. Wider
  // frames, or a last column left of X, are not captured.
  const uint32_t width = 2u * s->ws_margin + last + 1;
  if (width > kSfxWsMaxWidth || last < x) return;
  s->ws_width = (uint16_t)width;
  *s->ws_snapshot = *s;
  // The record copied above still points at the live RAM, which the program is about to change, so
  // the bytes are saved beside it. render_widescreen_frame joins the two again.
  memcpy(s->ws_snapshot_ram, s->cart_sram, s->cart_sram_size);
  s->ws_snapshot_pending = 1;
}

void prepare_replay(SuperFx *s) {
  SuperFxReplay *rp = s->replay;
  if (!rp || !rp->replay_prepare || s->pbr != rp->replay_trigger_pbr || s->r[15].value != rp->replay_trigger_r15)
    return;
  make_copy(&rp->machine, s, rp->ram);
  if (s->cart_sram) memcpy(rp->ram, s->cart_sram, s->cart_sram_size);
  // The host may alter the RAM copy here. If it returns false, replay_valid stays 0 and the stop
  // hook schedules nothing.
  rp->replay_valid = rp->replay_prepare(rp->replay_user, s, rp->ram) ? 1 : 0;
  rp->replay_run_pending = 0;
}

}  // namespace

// ---- hooks of the core ----

void superfx_enhance_on_start(SuperFx *s) {
  if (s->enhancement_mode == kSfxEnhanceReplay)
    prepare_replay(s);
  else if (s->enhancement_mode == kSfxEnhanceWidescreen)
    take_widescreen_snapshot(s);
}

// Consuming the capture flag means that a later stop without a new trigger requests nothing. The
// run itself waits for superfx_enhance_serve.
void superfx_enhance_on_stop(SuperFx *s) {
  if (s->replay && s->replay->replay_valid) {
    s->replay->replay_valid = 0;
    s->replay->replay_run_pending = 1;
  }
  if (s->enhancement_mode == kSfxEnhanceWidescreen && s->ws_snapshot_pending) {
    s->ws_snapshot_pending = 0;
    s->ws_render_request = 1;
  }
}

void superfx_enhance_serve(SuperFx *s) {
  SuperFxReplay *rp = s->replay;
  if (rp && rp->replay_run_pending) {
    rp->replay_run_pending = 0;
    const bool stopped = run_to_stop(&rp->machine);
    // The host gets a null record when the guard ran out, so it must check before reading the
    // result.
    if (rp->replay_complete) rp->replay_complete(rp->replay_user, stopped ? rp : nullptr);
  }
  if (s->ws_render_request) {
    s->ws_render_request = 0;
    if (s->ws_colour_back && s->ws_mask_back) {
      // superfx_ws_plot skips transparent pixels, so without this wipe the previous contents of
      // the buffers would show through.
      memset(s->ws_colour_back, 0, kSfxWsBufferSize);
      memset(s->ws_mask_back, 0, kSfxWsBufferSize);
    }
    // A failed render also withdraws an earlier frame that was not latched, since its pixels were
    // wiped above.
    s->ws_back_ready = render_widescreen_frame(s) ? 1 : 0;
  }
}

void superfx_ws_plot(SuperFx *s) {
  const uint16_t x = s->r[1].value;
  const uint8_t y = (uint8_t)s->r[2].value;
  uint8_t colour = s->colr;
  if (!superfx_transparent(s, colour)) {
    // The margin is taken off X so that the dither pattern keeps the phase it has on the console.
    // With margin 5, y 0 and colour $3A, x 15 counts as column 10 and draws $A, while x 16 counts
    // as 11 and draws $3.
    if ((s->por & 0x02) && (s->scmr & 3) != 3)
      colour = ((y ^ (uint16_t)(x - s->ws_margin)) & 1) ? (uint8_t)(colour >> 4) : (uint8_t)(colour & 0x0F);
    // X is unsigned, so a position left of the buffer wraps (-1 becomes 65535) and fails the width
    // test.
    if (x < s->ws_width && y < s->ws_height) {
      const size_t i = (size_t)y * s->ws_width + x;
      s->ws_colour_back[i] = colour;
      s->ws_mask_back[i] = colour ? 1 : 0;
    }
  }
  // R1 advances for transparent and clipped pixels too, because the program relies on PLOT
  // stepping X.
  s->r[1].value++;
  s->r[1].modified = 1;
}

// Reads the back buffer directly, so it sees both the copied console columns and what this pass
// has plotted so far.
uint8_t superfx_ws_rpix(const SuperFx *s) {
  const uint16_t x = s->r[1].value;
  const uint8_t y = (uint8_t)s->r[2].value;
  if (x >= s->ws_width || y >= s->ws_height) return 0;
  return s->ws_colour_back[(size_t)y * s->ws_width + x];
}

void superfx_enhance_free(SuperFx *s) {
  free_ws_buffers(s);
  if (s->replay) {
    free(s->replay->ram);
    free(s->replay);
    s->replay = nullptr;
  }
}

// ---- host interface ----

void superfx_set_enhancement_mode(SuperFx *s, uint32_t mode) {
  if (!s) return;
  if (mode >= 3) mode = kSfxEnhanceOff;
  if (mode == s->enhancement_mode) return;
  s->enhancement_mode = mode;
  // The replay record keeps its trigger and callbacks, so they apply again if replay mode is
  // chosen later. Widescreen loses its margin and stays idle until superfx_set_widescreen is
  // called again; its buffers are kept for reuse.
  if (s->replay) s->replay->replay_valid = s->replay->replay_run_pending = 0;
  s->ws_zero_count = 0;
  s->ws_width = 0;
  s->ws_margin = 0;
  s->ws_height = 0;
  clear_ws_flags(s);
}

uint32_t superfx_get_enhancement_mode(const SuperFx *s) { return s ? s->enhancement_mode : kSfxEnhanceOff; }

void superfx_set_widescreen(SuperFx *s, uint16_t margin, uint8_t trigger_pbr, uint16_t trigger_r15,
                            uint16_t x_offset, uint16_t last_column_offset, uint16_t height) {
  if (!s || s->enhancement_mode != kSfxEnhanceWidescreen) return;
  // Capped before it is narrowed to a byte below; 256 would otherwise be stored as 0.
  if (height > kSfxWsMaxHeight) height = kSfxWsMaxHeight;
  if (margin > kSfxWsMaxMargin) margin = kSfxWsMaxMargin;
  // Frames made with another margin were laid out for another row length, so they are dropped.
  if (margin && margin != s->ws_margin) {
    s->ws_front_valid = 0;
    s->ws_back_ready = 0;
  }
  s->ws_trigger_pbr = trigger_pbr;
  s->ws_trigger_r15 = trigger_r15;
  s->ws_x_offset = x_offset;
  s->ws_last_column_offset = last_column_offset;
  s->ws_height = (uint8_t)height;
  s->ws_margin = margin;
  if (!margin) {
    clear_ws_flags(s);
    return;
  }
  if (have_buffers(s)) return;
  free_ws_buffers(s);
  for (uint8_t **p : {&s->ws_colour_back, &s->ws_mask_back, &s->ws_colour_front, &s->ws_mask_front})
    *p = static_cast<uint8_t *>(calloc(kSfxWsBufferSize, 1));
  s->ws_snapshot = static_cast<SuperFx *>(calloc(1, sizeof(SuperFx)));
  s->ws_snapshot_ram = ram_sized(s);
  // The buffers exist as a full set or not at all. After a failed allocation the zero margin keeps
  // the trigger from firing.
  if (!have_buffers(s)) {
    free_ws_buffers(s);
    s->ws_margin = 0;
  }
}

// These RAM words are cleared in the working copy before each wide render. Entries past the eighth
// are ignored, and a null list or a count of zero or less empties the list.
void superfx_set_widescreen_replay_zero_words(SuperFx *s, const uint16_t *offsets, int count) {
  if (!s) return;
  if (s->enhancement_mode != kSfxEnhanceWidescreen || !offsets || count <= 0) {
    s->ws_zero_count = 0;
    return;
  }
  const int n = count < 8 ? count : 8;
  for (int i = 0; i < n; i++) s->ws_zero_offsets[i] = offsets[i];
  s->ws_zero_count = (uint8_t)n;
}

// Only pointers change hands. What the host got from superfx_get_widescreen_frame earlier becomes
// the back buffer, which the next render wipes, so it must fetch the pointers again after each
// latch.
void superfx_latch_widescreen_frame(SuperFx *s) {
  if (!s || s->enhancement_mode != kSfxEnhanceWidescreen || !s->ws_back_ready) return;
  uint8_t *colour = s->ws_colour_back, *mask = s->ws_mask_back;
  s->ws_colour_back = s->ws_colour_front;
  s->ws_mask_back = s->ws_mask_front;
  s->ws_colour_front = colour;
  s->ws_mask_front = mask;
  s->ws_front_valid = 1;
  s->ws_back_ready = 0;
}

int superfx_get_widescreen_frame(SuperFx *s, const uint8_t **colour, const uint8_t **mask, int *width,
                                 int *height) {
  if (!s || s->enhancement_mode != kSfxEnhanceWidescreen || !s->ws_front_valid || !s->ws_colour_front ||
      !s->ws_mask_front)
    return 0;
  if (colour) *colour = s->ws_colour_front;
  if (mask) *mask = s->ws_mask_front;
  if (width) *width = s->ws_width;
  if (height) *height = s->ws_height;
  return s->ws_front_valid;
}

int superfx_set_presentation_replay(SuperFx *s, uint8_t trigger_pbr, uint16_t trigger_r15,
                                    SuperFxReplayPrepare prepare, SuperFxReplayComplete complete, void *user) {
  if (!s || s->enhancement_mode != kSfxEnhanceReplay) return 0;
  SuperFxReplay *rp = s->replay;
  if (!rp) {
    rp = static_cast<SuperFxReplay *>(calloc(1, sizeof(SuperFxReplay)));
    uint8_t *ram = ram_sized(s);
    if (!rp || !ram) {
      free(rp);
      free(ram);
      return 0;
    }
    rp->ram = ram;
    s->replay = rp;
  }
  // A capture made for the old trigger or callbacks must not reach the new ones, so any change
  // cancels it. Repeating the same settings leaves a waiting run alone.
  if (rp->replay_trigger_pbr != trigger_pbr || rp->replay_trigger_r15 != trigger_r15 || rp->replay_prepare != prepare ||
      rp->replay_complete != complete || rp->replay_user != user) {
    rp->replay_valid = 0;
    rp->replay_run_pending = 0;
  }
  rp->replay_trigger_pbr = trigger_pbr;
  rp->replay_trigger_r15 = trigger_r15;
  rp->replay_prepare = prepare;
  rp->replay_complete = complete;
  rp->replay_user = user;
  return 1;
}

// The caller fills `ram` beforehand, with at least the cartridge RAM's size; nothing is copied
// into it here. The run starts from the live machine's present state, and false also means that
// the guard ran out.
bool superfx_replay_snapshot(SuperFx *s, uint8_t *ram, SuperFx *out) {
  if (!s || s->enhancement_mode != kSfxEnhanceReplay || !ram || ram == s->cart_sram || !out || out == s) return false;
  make_copy(out, s, ram);
  return run_to_stop(out);
}

int render_widescreen_frame(SuperFx *s) {
  if (!s || s->enhancement_mode != kSfxEnhanceWidescreen || !have_buffers(s)) return 0;
  uint8_t *work = ram_sized(s);
  if (!work) return 0;
  auto *local = static_cast<SuperFx *>(malloc(sizeof(SuperFx)));
  if (!local) {
    free(work);
    return 0;
  }
  const uint32_t size = s->cart_sram_size;
  *local = *s->ws_snapshot;
  superfx_detach_copy(local);
  memcpy(work, s->ws_snapshot_ram, size);
  local->cart_sram = work;
  local->ws_snapshot_pending = 0;
  local->ws_render_pass = 1;
  local->ws_width = s->ws_width;
  local->ws_height = s->ws_height;
  local->ws_colour_back = s->ws_colour_back;
  local->ws_mask_back = s->ws_mask_back;
  local->ws_x_value = s->ws_x_value;

  for (unsigned i = 0; i < s->ws_zero_count && i < 8; i++) {
    const uint32_t off = s->ws_zero_offsets[i];
    if (off + 1 < size) put_word(work, off, 0);
  }
  // superfx_peek_pixel sees only RAM, so waiting pixels are written out first. The primary cache
  // goes last, so its value stays where both hold the same pixel.
  for (SuperFxPixelCache *c : {&local->pixel_cache[1], &local->pixel_cache[0]})
    if (c->pending) superfx_flush_pixel(local, c);

  // The console's columns of the frame the live program drew, moved in by
  // the margin.
  const uint16_t margin = local->ws_margin;
  // With margin 64 and last column 223, columns 0 to 223 land at 64 to 287. The mask stays 0 here,
  // so it marks only what the second run plots.
  const uint32_t x_end = s->ws_last_column_value;
  for (uint32_t y = 0; y < s->ws_height; y++)
    for (uint32_t x = 0; x <= x_end; x++)
      s->ws_colour_back[y * s->ws_width + x + margin] = superfx_peek_pixel(local, (uint8_t)x, (uint8_t)y);

  // The program now reads shifted bounds: X 0 and last column 223 with margin 64 become 64 and
  // 351, the last column of a 352-pixel row.
  if (word_inside(local, s->ws_x_offset)) put_word(work, s->ws_x_offset, (uint16_t)(s->ws_x_value + margin));
  if (word_inside(local, s->ws_last_column_offset))
    put_word(work, s->ws_last_column_offset, (uint16_t)(s->ws_last_column_value + 2 * margin));

  const bool stopped = run_to_stop(local);
  free(local);
  free(work);
  if (!stopped) {
    fprintf(stderr, "[superfx] widescreen replay exceeded guard\n");
    return 0;
  }
  return 1;
}
