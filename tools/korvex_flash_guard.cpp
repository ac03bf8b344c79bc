/*
 * Limits a frame by two comparisons of sampled channel means. Against the previous input it looks
 * for large changes that reverse direction, which open a window; against the last output it
 * decides whether to blend the frame toward that output. The first frame after creation, a reset
 * or a size change passes unchanged and only sets the starting state. The guard has no lock, so
 * calls sharing one must not overlap.
 */
#include "tools/korvex_flash_guard.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWindowFrames = 45;  // a reversal leaves 44 after this frame's count-down

uint32_t *row_of(uint32_t *pixels, int stride, int y) { return (uint32_t *)((uint8_t *)pixels + (size_t)y * stride); }

// Channel means over every fourth pixel of every second row.
void channel_means(const uint32_t *pixels, int width, int height, int stride, int32_t out[3]) {
  uint64_t sum[3] = {0, 0, 0}, n = 0;
  for (int y = 0; y < height; y += 2) {
    const uint8_t *row = (const uint8_t *)pixels + (size_t)y * stride;
    for (int x = 0; x < width; x += 4) {
      const uint8_t *p = row + (size_t)x * 4;
      sum[0] += p[0];
      sum[1] += p[1];
      sum[2] += p[2];
      n++;
    }
  }
  // n is at least 1, as apply rejects empty frames and pixel 0, 0 is sampled.
  for (int c = 0; c < 3; c++) out[c] = (int32_t)(sum[c] / n);
}

int32_t abs32(int32_t v) { return v < 0 ? -v : v; }

void copy_into_shown(FlashGuard *g, uint32_t *pixels, int stride) {
  for (int y = 0; y < g->height; y++)
    memcpy(g->shown + (size_t)y * g->width, row_of(pixels, stride, y), (size_t)g->width * 4);
}

}  // namespace

FlashGuard *korvex_flash_guard_create() {
  auto *g = (FlashGuard *)calloc(1, sizeof(FlashGuard));
  if (g) g->limit = 12;
  return g;
}

void korvex_flash_guard_destroy(FlashGuard *g) {
  if (!g) return;
  free(g->shown);
  free(g);
}

void korvex_flash_guard_set_limit(FlashGuard *g, int limit) {
  if (g) g->limit = limit < 0 ? 0 : (limit > 255 ? 255 : limit);
}

int korvex_flash_guard_get_limit(const FlashGuard *g) { return g ? g->limit : 0; }

void korvex_flash_guard_reset(FlashGuard *g) {
  if (!g) return;
  g->primed = 0;
  g->consecutive = 0;
  // With no direction, the next large change cannot count as a reversal.
  g->direction = 0;
  g->window = 0;
}

void korvex_flash_guard_get_stats(const FlashGuard *g, FlashGuardStats *out) {
  if (!out) return;
  memset(out, 0, sizeof *out);
  if (!g) return;
  out->frames_seen = g->frames_seen;
  out->frames_limited = g->frames_limited;
  out->flashes_detected = g->flashes_detected;
  out->max_delta = g->max_delta;
  out->window_active = g->window > 0;
}

int korvex_flash_guard_apply(FlashGuard *g, uint32_t *pixels, int width, int height, int stride) {
  if (!g || !pixels || width <= 0 || height <= 0 || (int64_t)stride < (int64_t)width * 4 || g->limit == 0) return 0;

  if (width != g->width || height != g->height || !g->shown) {
    const uint64_t need = (uint64_t)width * (uint64_t)height;
    // The buffer only grows, so a smaller frame reuses it.
    if (need > g->shown_capacity || !g->shown) {
      auto *bigger = (uint32_t *)malloc(need * 4);
      if (!bigger) return 0;  // the guard stays as it was
      free(g->shown);
      g->shown = bigger;
      g->shown_capacity = need;
    }
    korvex_flash_guard_reset(g);
    g->width = width;
    g->height = height;
  }

  g->frames_seen++;
  int32_t m[3];
  channel_means(pixels, width, height, stride, m);

  if (!g->primed) {
    if (g->window > 0) g->window--;
    memcpy(g->previous_means, m, sizeof m);
    memcpy(g->reference_means, m, sizeof m);
    copy_into_shown(g, pixels, stride);
    g->primed = 1;
    g->consecutive = 0;
    return 0;
  }

  // Flash tracking: a reversal of large changes opens (or reopens) a window.
  int32_t largest = 0, sum = 0;
  for (int c = 0; c < 3; c++) {
    const int32_t d = m[c] - g->previous_means[c];
    if (abs32(d) > largest) largest = abs32(d);
    // Changes of +20, -5 and -3 give largest 20 and sum 12, a rise; +20 and -20 cancel and leave
    // the direction alone.
    sum += d;
  }
  if (largest > g->max_delta) g->max_delta = largest;
  if (sum != 0 && largest >= g->limit) {
    const int32_t dir = sum > 0 ? 1 : -1;
    if (g->direction != 0 && g->direction != dir) {
      // A reversal inside an open window restarts it without counting another flash.
      if (g->window == 0) g->flashes_detected++;
      g->window = kWindowFrames;
    }
    g->direction = dir;
  }
  if (g->window > 0) g->window--;
  memcpy(g->previous_means, m, sizeof m);

  int32_t e = 0;
  for (int c = 0; c < 3; c++)
    if (abs32(m[c] - g->reference_means[c]) > e) e = abs32(m[c] - g->reference_means[c]);
  // Outside a window at most two frames in a row are limited, so a lasting cut gets through. With
  // limit 12, a flat jump from 0 to 96 shows 12, then 23, then 96.
  if (e > g->limit && (g->consecutive < 2 || g->window != 0)) {
    int32_t gain = g->limit * 256 / e;
    if (gain < 1) gain = 1;
    if (gain > 255) gain = 255;
    for (int y = 0; y < height; y++) {
      uint32_t *row = row_of(pixels, stride, y);
      uint32_t *shown = g->shown + (size_t)y * width;
      for (int x = 0; x < width; x++) {
        const uint32_t nw = row[x], old = shown[x];
        uint32_t out = nw & 0xFF000000u;
        for (int c = 0; c < 3; c++) {
          const int32_t a = (int32_t)(old >> (8 * c) & 0xFF), b = (int32_t)(nw >> (8 * c) & 0xFF);
          // The gain is in 256ths and below 256, so the result stays between a and b and cannot
          // spill into the next byte: from 100 to 200 at gain 64 gives 125.
          out |= (uint32_t)(a + (((b - a) * gain) >> 8)) << (8 * c);
        }
        row[x] = out;
        shown[x] = out;
      }
    }
    // Measured again because per-pixel rounding can make the result differ from a computed mean.
    channel_means(pixels, width, height, stride, g->reference_means);
    g->consecutive++;
    g->frames_limited++;
    return 1;
  }
  g->consecutive = 0;
  copy_into_shown(g, pixels, stride);
  memcpy(g->reference_means, m, sizeof m);
  return 0;
}
