/*
 * Averages a frame in place with a stored earlier one. The ordinary apply then stores the
 * unblended input as the next partner; the holding apply writes no pixels to the store and blends
 * only after an ordinary call has primed it. After a reset or size change the next ordinary call
 * just stores its frame and returns 0.
 */
#include "tools/korvex_frame_blend.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Per-byte mean rounded down, on whole words.
inline uint32_t average(uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); }

// stride counts bytes, so the step is taken on a byte pointer.
uint32_t *row_of(uint32_t *pixels, int stride, int y) { return (uint32_t *)((uint8_t *)pixels + (size_t)y * stride); }

// Four pixels at a time in a 16-byte vector, the rest one by one.
typedef uint32_t Vec4 __attribute__((vector_size(16)));

// memcpy lets p be aligned for uint32_t only, not for 16 bytes.
inline Vec4 load4(const uint32_t *p) {
  Vec4 v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(uint32_t *p, Vec4 v) { memcpy(p, &v, sizeof v); }
// a + b equals 2 * (a & b) + (a ^ b), so no ninth bit is needed; the mask drops bits shifted in
// from the next byte. 5 and 8 give 0 + 6.
inline Vec4 average4(Vec4 a, Vec4 b) { return (a & b) + ((a ^ b) >> 1 & 0x7F7F7F7Fu); }

// One row: out = average(in, prev), prev = in.
void blend_row(uint32_t *row, uint32_t *prev, size_t width) {
  size_t x = 0;
  for (; x + 4 <= width; x += 4) {
    // Kept before the row is overwritten, so prev gets the unblended input and older frames do not
    // trail on.
    const Vec4 in = load4(row + x);
    store4(row + x, average4(in, load4(prev + x)));
    store4(prev + x, in);
  }
  for (; x < width; x++) {
    const uint32_t in = row[x];
    row[x] = average(in, prev[x]);
    prev[x] = in;
  }
}

void blend_row_holding(uint32_t *row, const uint32_t *prev, size_t width) {
  size_t x = 0;
  for (; x + 4 <= width; x += 4) store4(row + x, average4(load4(row + x), load4(prev + x)));
  for (; x < width; x++) row[x] = average(row[x], prev[x]);
}

bool accepted(const FrameBlend *b, const uint32_t *pixels, int width, int height, int stride) {
  // Widened because width * 4 can overflow int.
  return b && pixels && width > 0 && height > 0 && (int64_t)stride >= (int64_t)width * 4;
}

bool same_size(const FrameBlend *b, int width, int height) {
  return b->previous && b->width == width && b->height == height;
}

// Makes the store hold a frame of the new size, unprimed.
bool resize(FrameBlend *b, int width, int height) {
  const uint64_t need = (uint64_t)width * (uint64_t)height;
  if (need > b->previous_capacity || !b->previous) {
    // Allocated first, so on failure the old frame stays usable.
    auto *bigger = (uint32_t *)malloc(need * 4);
    if (!bigger) return false;
    free(b->previous);
    b->previous = bigger;
    b->previous_capacity = need;
  }
  b->primed = 0;
  b->width = width;
  b->height = height;
  return true;
}

}  // namespace

FrameBlend *korvex_frame_blend_create() { return (FrameBlend *)calloc(1, sizeof(FrameBlend)); }

void korvex_frame_blend_destroy(FrameBlend *b) {
  if (!b) return;
  free(b->previous);
  free(b);
}

void korvex_frame_blend_reset(FrameBlend *b) {
  if (b) b->primed = 0;
}

int korvex_frame_blend_apply(FrameBlend *b, uint32_t *pixels, int width, int height, int stride) {
  if (!accepted(b, pixels, width, height, stride)) return 0;
  if (same_size(b, width, height) && b->primed) {
    for (int y = 0; y < height; y++) blend_row(row_of(pixels, stride, y), b->previous + (size_t)y * width, width);
    return 1;
  }
  if (!same_size(b, width, height) && !resize(b, width, height)) return 0;
  for (int y = 0; y < height; y++) memcpy(b->previous + (size_t)y * width, row_of(pixels, stride, y), (size_t)width * 4);
  b->primed = 1;
  return 0;
}

int korvex_frame_blend_apply_holding(FrameBlend *b, uint32_t *pixels, int width, int height, int stride) {
  if (!accepted(b, pixels, width, height, stride)) return 0;
  if (!same_size(b, width, height)) {
    // The result is not needed: either way there is no frame of this size to blend with until the
    // ordinary apply stores one.
    resize(b, width, height);
    return 0;
  }
  if (!b->primed) return 0;
  for (int y = 0; y < height; y++) blend_row_holding(row_of(pixels, stride, y), b->previous + (size_t)y * width, width);
  return 1;
}
