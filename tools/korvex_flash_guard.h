// Flash limiter: softens large, rapidly alternating changes of the finished
// video frame. Frames are rows of 32-bit pixels `stride` bytes apart; bytes
// 0 to 2 of a pixel are colour channels treated alike, byte 3 is carried
// through unchanged.
#pragma once
#include <cstdint>

struct FlashGuard {
  uint32_t *shown;  // the frame last shown, rows packed at width * 4 bytes
  uint64_t shown_capacity;  // in pixels
  int32_t width, height;
  int32_t primed;
  int32_t limit;  // 0..255 in channel steps; 0 switches the limiter off
  int32_t reference_means[3];  // of the frame last shown, after limiting
  int32_t previous_means[3];   // of the last frame received, before limiting
  int32_t consecutive;         // frames limited in a row
  int32_t direction;           // sign of the last large change; 0 none yet
  int32_t window;              // frames left in the current flash window
  uint64_t frames_seen, frames_limited, flashes_detected;
  int32_t max_delta;  // largest frame-to-frame mean change seen
};

struct FlashGuardStats {
  uint64_t frames_seen;
  uint64_t frames_limited;
  uint64_t flashes_detected;
  int32_t max_delta;
  int32_t window_active;  // 1 while a flash window is open
};

// A new guard with limit 12, or null.
FlashGuard *korvex_flash_guard_create();
void korvex_flash_guard_destroy(FlashGuard *guard);
void korvex_flash_guard_set_limit(FlashGuard *guard, int limit);  // clamped to 0..255
int korvex_flash_guard_get_limit(const FlashGuard *guard);        // 0 for null
// Back to unprimed; counters, limit and the frame buffer stay.
void korvex_flash_guard_reset(FlashGuard *guard);
void korvex_flash_guard_get_stats(const FlashGuard *guard, FlashGuardStats *out);
// Processes one frame in place; 1 when it was changed, else 0.
int korvex_flash_guard_apply(FlashGuard *guard, uint32_t *pixels, int width, int height, int stride);
