#include "tools/snes_rewind.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/frame_driver.h"
#include "machine/snapshot.h"
#include "tools/snes_overlay_draw.h"
#include "tools/snes_rewind_internal.h"
#include "tools/snes_thumb.h"

namespace {

constexpr int kStripW = 512, kStripH = 176;
struct RewindSlot {
  uint8_t *blob;  // a rollback buffer: the snapshot and what the runtime keeps beside it
  uint64_t used;
  uint64_t capacity;
  FrameDriverPlace place;  // where the frame driver stood
  uint32_t thumb[kSnesThumbPixels];
  int has_thumb;
  int valid;
};

// The unit's state, module globals by the names the design gives them; one
// instance, put back by snes_rewind_reset. None of it is game state a
// snapshot holds: the ring holds snapshots, the rest is host-side (the
// host's wishes, the configuration, the strip's selection) or derived (the
// live thumbnail, from the presented frame; the strip, drawn again each
// time it is asked for).
int s_host_enabled = 1, s_host_depth, s_host_interval;
int s_configured;
int s_enabled = 1;
int s_depth = 60;
int s_interval = 6;
RewindSlot *s_ring;
int s_head;
int s_count;
int s_frame_tick;
uint64_t s_blob_size;
uint32_t s_live_thumb[kSnesThumbPixels];
int s_have_live_thumb;
int s_open;
int s_sel;
uint32_t s_strip[kStripW * kStripH];

// A decimal value from the environment, clamped; text that is no number
// counts as 0. False when the variable is absent or empty.
bool env_clamped(const char *name, int lo, int hi, int *out) {
  const char *v = getenv(name);
  if (!v || !*v) return false;
  const long n = strtol(v, nullptr, 10);
  *out = n < lo ? lo : n > hi ? hi : (int)n;
  return true;
}

// The slot `age` snapshots back from the newest.
RewindSlot &slot_back(int age) { return s_ring[((s_head - 1 - age) % s_depth + s_depth) % s_depth]; }

void fill(int x, int y, int w, int h, uint32_t colour) { snes_ovl_fill_rect(s_strip, kStripW, kStripH, x, y, w, h, colour); }

void stroke(int x, int y, int w, int h, uint32_t colour) {
  snes_ovl_stroke_rect(s_strip, kStripW, kStripH, x, y, w, h, colour);
}

void text(int x, int y, const char *t, uint32_t colour, int scale) {
  snes_ovl_draw_text(s_strip, kStripW, kStripH, x, y, t, colour, scale);
}

void draw_strip() {
  fill(0, 0, kStripW, kStripH, 0xE0101014);
  text(12, 10, "REWIND", 0xFFFFD24D, 2);

  const double t = (double)s_sel * s_interval / 60.0;
  int whole = (int)t;
  int tenths = (int)std::lround((t - whole) * 10.0);
  if (tenths >= 10) {
    whole++;
    tenths -= 10;
  }
  char age[32];
  const int len = snprintf(age, sizeof age, "-%d.%dS", whole, tenths);
  text(500 - 16 * len, 10, age, 0xFFE2E5EB, 2);

  fill(12, 30, 488, 4, 0xFF303030);
  if (s_count > 1) {
    int end = 499 - (int)((int64_t)s_sel * 488 / (s_count - 1));
    if (end < 13) end = 13;
    fill(12, 30, end - 12 + 1, 4, 0xFFE0E0E0);
  }

  // The pad's buttons, then the keys of the default keyboard bindings (A
  // is X, B is Z) with the strip's own (Return, Escape), as the save-state
  // panel names them.
  fill(0, 132, kStripW, 44, 0xFF171B25);
  snes_ovl_draw_button(s_strip, kStripW, kStripH, 12, 136, 'A', 0xFF6BE06B);
  text(36, 141, "SELECT", 0xFFE2E5EB, 1);
  snes_ovl_draw_button(s_strip, kStripW, kStripH, 120, 136, 'B', 0xFFFF6B6B);
  text(144, 141, "BACK", 0xFFE2E5EB, 1);
  text(212, 141, "LEFT RIGHT BROWSE", 0xFF7F8796, 1);
  text(12, 162, "KEYS: ARROWS BROWSE  X RETURN SELECT  Z ESC BACK", 0xFFB8BDC8, 1);

  int first = s_sel - 3;
  if (first < 0) first = 0;
  if (first + 6 > s_count) first = s_count - 6 > 0 ? s_count - 6 : 0;
  for (int k = 0; k < 6; k++) {
    const int cell_age = first + 5 - k;
    if (cell_age >= s_count) continue;
    const RewindSlot &slot = slot_back(cell_age);
    const int x = 12 + 78 * k;
    if (slot.has_thumb)
      snes_thumb_draw(s_strip, kStripW, kStripH, x, 42, 72, 63, slot.thumb);
    else
      fill(x, 42, 72, 63, 0xFF202028);
    if (cell_age == s_sel) {
      stroke(x - 1, 41, 74, 65, 0xFFFFFFFF);
      stroke(x, 42, 72, 63, 0xFFFFFFFF);
    } else {
      stroke(x - 1, 41, 74, 65, 0xFF404048);
    }
  }
}

// The first snapshot tells the size every slot is made for.
bool measure_snapshot() {
  const size_t bound = RtlRollbackSnapshotBound();
  uint8_t *scratch = static_cast<uint8_t *>(malloc(bound));
  const size_t size = scratch ? RtlRollbackSaveToMemory(scratch, bound) : 0;
  free(scratch);
  if (!size) return false;
  s_blob_size = size;
  fprintf(stderr, "[snes_rewind] snapshot is %zu bytes; ring is %.1f MB\n", size,
          (double)s_depth * (double)size / 1048576.0);
  return true;
}

void take_snapshot() {
  if (s_blob_size == 0 && !measure_snapshot()) return;
  RewindSlot &slot = s_ring[s_head];
  if (!slot.blob) {
    const uint64_t capacity = s_blob_size + s_blob_size / 8 + 4096;
    slot.blob = static_cast<uint8_t *>(malloc(capacity));
    if (!slot.blob) return;
    slot.capacity = capacity;
  }
  const size_t used = RtlRollbackSaveToMemory(slot.blob, slot.capacity);
  if (!used) {
    slot.valid = 0;
    return;
  }
  slot.used = used;
  slot.place = frame_driver_place();
  slot.valid = 1;
  slot.has_thumb = s_have_live_thumb;
  if (s_have_live_thumb) memcpy(slot.thumb, s_live_thumb, sizeof slot.thumb);
  s_head = (s_head + 1) % s_depth;
  if (s_count < s_depth) s_count++;
}

// Resumes from the snapshot n back (0 = newest): it becomes the newest and
// the newer ones are dropped. False (and nothing changes) when there is no
// such snapshot or it is refused.
bool load_back(int n) {
  if (!snes_rewind_enabled() || n < 0 || n >= s_count) return false;
  const RewindSlot &slot = slot_back(n);
  if (!slot.valid) return false;
  if (!RtlRollbackLoadFromMemory(slot.blob, (size_t)slot.used)) {
    fprintf(stderr, "[snes_rewind] snapshot %d refused; staying put\n", n);
    return false;
  }
  frame_driver_set_place(slot.place);
  s_count -= n;
  s_head = ((s_head - n) % s_depth + s_depth) % s_depth;
  s_frame_tick = 0;
  return true;
}

}  // namespace

void snes_rewind_set_defaults(bool enabled, int depth, int interval) {
  s_host_enabled = enabled ? 1 : 0;
  if (depth > 0) s_host_depth = depth;
  if (interval > 0) s_host_interval = interval;
}

void snes_rewind_configure() {
  if (s_configured) return;
  s_configured = 1;
  const char *off = getenv("QUELLFORGE_REWIND");
  if (!s_host_enabled || (off && off[0] == '0')) {
    s_enabled = 0;
    return;
  }
  s_depth = s_host_depth > 0 ? s_host_depth : 60;
  env_clamped("QUELLFORGE_REWIND_DEPTH", 4, 240, &s_depth);
  s_interval = s_host_interval > 0 ? s_host_interval : 6;
  env_clamped("QUELLFORGE_REWIND_INTERVAL", 1, 60, &s_interval);

  s_ring = static_cast<RewindSlot *>(calloc((size_t)s_depth, sizeof(RewindSlot)));
  if (!s_ring) {
    fprintf(stderr, "[snes_rewind] could not allocate %d slots; disabled\n", s_depth);
    s_enabled = 0;
    return;
  }
  s_enabled = 1;
  fprintf(stderr, "[snes_rewind] %d snapshots every %d frames (%.1fs of history)\n", s_depth, s_interval,
          (double)s_depth * s_interval / 60.0);
}

bool snes_rewind_enabled() { return s_enabled && s_ring; }

void snes_rewind_note_framebuffer(const uint32_t *pixels, int width, int height) {
  if (s_open || !snes_rewind_enabled() || !pixels || width <= 0 || height <= 0) return;
  snes_thumb_reduce(pixels, width, height, s_live_thumb);
  s_have_live_thumb = 1;
}

void snes_rewind_note_frame() {
  if (s_open || !snes_rewind_enabled()) return;
  if (s_frame_tick + 1 < s_interval) {
    s_frame_tick++;
    return;
  }
  s_frame_tick = 0;
  take_snapshot();
}

bool snes_rewind_open() {
  if (!snes_rewind_enabled() || s_count < 2) return false;
  s_open = 1;
  s_sel = 0;
  return true;
}

bool snes_rewind_is_open() { return s_open != 0; }

int snes_rewind_step(int direction) {
  if (!s_open) return s_sel;
  if (direction < 0) {
    if (s_sel < s_count - 1) s_sel++;
  } else if (s_sel > 0) {
    s_sel--;
  }
  return s_sel;
}

float snes_rewind_selected_seconds() { return (float)s_sel * (float)s_interval / 60.0f; }

void snes_rewind_commit() {
  if (!s_open) return;
  const int n = s_sel;
  snes_rewind_close();
  load_back(n);
}

int snes_rewind_count() { return snes_rewind_enabled() ? s_count : 0; }

int snes_rewind_interval() { return s_interval; }

int snes_rewind_depth() { return s_depth; }

uint64_t snes_rewind_memory() {
  uint64_t bytes = s_ring ? (uint64_t)s_depth * sizeof(RewindSlot) : 0;
  for (int i = 0; s_ring && i < s_depth; i++) bytes += s_ring[i].capacity;
  return bytes;
}

void snes_rewind_close() {
  s_open = 0;
  s_sel = 0;
}

bool snes_rewind_overlay_image(const uint32_t **pixels, int *width, int *height) {
  const bool open = s_open != 0;
  if (open) draw_strip();
  if (pixels) *pixels = open ? s_strip : nullptr;
  if (width) *width = open ? kStripW : 0;
  if (height) *height = open ? kStripH : 0;
  return open;
}

void snes_rewind_shutdown() {
  if (s_ring) {
    for (int i = 0; i < s_depth; i++) free(s_ring[i].blob);
    free(s_ring);
  }
  s_ring = nullptr;
  s_head = s_count = s_sel = s_frame_tick = 0;
  s_blob_size = 0;
  s_enabled = 1;
  s_configured = 0;
  s_open = 0;
}

void snes_rewind_reset() {
  snes_rewind_shutdown();
  s_host_enabled = 1;
  s_host_depth = s_host_interval = 0;
  s_depth = 60;
  s_interval = 6;
  s_have_live_thumb = 0;
}
