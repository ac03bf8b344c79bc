// Frame blending: each frame shown as the average of itself and the frame
// before it. Frames are rows of 32-bit pixels `stride` bytes apart.
#pragma once
#include <cstdint>

struct FrameBlend {
  uint32_t *previous;  // the previous incoming frame, rows packed at width * 4 bytes
  uint64_t previous_capacity;  // in pixels
  int32_t width, height;
  int32_t primed;  // previous holds a real frame
};

// A new record, or null.
FrameBlend *korvex_frame_blend_create();
void korvex_frame_blend_destroy(FrameBlend *blend);
void korvex_frame_blend_reset(FrameBlend *blend);
// Blends in place against the stored frame and stores the incoming one;
// 1 when blended, 0 when the frame only primed the store (or was refused).
int korvex_frame_blend_apply(FrameBlend *blend, uint32_t *pixels, int width, int height, int stride);
// Blends in place against the stored frame without storing the new one.
int korvex_frame_blend_apply_holding(FrameBlend *blend, uint32_t *pixels, int width, int height, int stride);
