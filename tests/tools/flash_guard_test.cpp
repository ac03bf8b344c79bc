// The flash limiter: the limit, the mixing gain, the two-frame rule, flash
// windows, size changes and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/alloc_double.h"
#include "tools/korvex_flash_guard.h"

namespace {

// A frame of one grey level v in bytes 0 to 2 and `top` in byte 3.
struct Frame {
  int w, h, stride_px;
  std::vector<uint32_t> px;
  Frame(int w_, int h_, int v, uint32_t top = 0xFF, int pad = 0)
      : w(w_), h(h_), stride_px(w_ + pad), px((size_t)(w_ + pad) * h_, 0xDEADBEEF) {
    fill(v, top);
  }
  void fill(int v, uint32_t top = 0xFF) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) px[(size_t)y * stride_px + x] = top << 24 | (uint32_t)v * 0x010101u;
  }
  uint32_t at(int x, int y) const { return px[(size_t)y * stride_px + x]; }
  int apply(FlashGuard *g) { return korvex_flash_guard_apply(g, px.data(), w, h, stride_px * 4); }
};

struct Guard {
  FlashGuard *g = korvex_flash_guard_create();
  ~Guard() { korvex_flash_guard_destroy(g); }
  FlashGuardStats stats() const {
    FlashGuardStats s;
    korvex_flash_guard_get_stats(g, &s);
    return s;
  }
  // Feeds a grey level; returns the level that came out (channel 0).
  int feed(int v, int *changed = nullptr) {
    Frame f(8, 6, v);
    const int r = f.apply(g);
    if (changed) *changed = r;
    return (int)(f.at(0, 0) & 0xFF);
  }
};

TEST(FlashGuard, CreationLimitAndStats) {
  Guard guard;
  ASSERT_NE(guard.g, nullptr);
  EXPECT_EQ(korvex_flash_guard_get_limit(guard.g), 12);
  korvex_flash_guard_set_limit(guard.g, 300);
  EXPECT_EQ(korvex_flash_guard_get_limit(guard.g), 255);
  korvex_flash_guard_set_limit(guard.g, -4);
  EXPECT_EQ(korvex_flash_guard_get_limit(guard.g), 0);
  EXPECT_EQ(korvex_flash_guard_get_limit(nullptr), 0);
  korvex_flash_guard_set_limit(nullptr, 5);
  korvex_flash_guard_reset(nullptr);
  korvex_flash_guard_destroy(nullptr);
  FlashGuardStats s;
  memset(&s, 0x55, sizeof s);
  korvex_flash_guard_get_stats(nullptr, &s);
  EXPECT_EQ(s.frames_seen, 0u);
  EXPECT_EQ(s.window_active, 0);
  korvex_flash_guard_get_stats(guard.g, nullptr);

  // Limit 0: nothing happens at all, counters included.
  Frame black(8, 6, 0), white(8, 6, 255);
  EXPECT_EQ(black.apply(guard.g), 0);
  EXPECT_EQ(white.apply(guard.g), 0);
  EXPECT_EQ(white.at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(guard.stats().frames_seen, 0u);
  EXPECT_EQ(guard.stats().max_delta, 0);
}

TEST(FlashGuard, RefusedFramesChangeNothing) {
  Guard guard;
  Frame f(8, 6, 0);
  EXPECT_EQ(korvex_flash_guard_apply(nullptr, f.px.data(), 8, 6, 32), 0);
  EXPECT_EQ(korvex_flash_guard_apply(guard.g, nullptr, 8, 6, 32), 0);
  EXPECT_EQ(korvex_flash_guard_apply(guard.g, f.px.data(), 0, 6, 32), 0);
  EXPECT_EQ(korvex_flash_guard_apply(guard.g, f.px.data(), 8, -1, 32), 0);
  EXPECT_EQ(korvex_flash_guard_apply(guard.g, f.px.data(), 8, 6, 31), 0);
  EXPECT_EQ(guard.stats().frames_seen, 0u);
}

TEST(FlashGuard, TheLimitAndTheMixingGain) {
  Guard guard;
  int changed = -1;
  EXPECT_EQ(guard.feed(0, &changed), 0);
  EXPECT_EQ(changed, 0) << "the first frame is stored and passes";
  EXPECT_EQ(guard.feed(12, &changed), 12);
  EXPECT_EQ(changed, 0) << "exactly the limit passes";
  // 13 over the shown 12: g = 3072 / 13 = 236, 12 + (13 * 236 >> 8) = 23.
  EXPECT_EQ(guard.feed(25, &changed), 23);
  EXPECT_EQ(changed, 1);

  // Black to white: g = 3072 / 255 = 12, each channel moves (255 * 12) >> 8 = 11,
  // and byte 3 comes from the incoming frame.
  Guard bw;
  Frame black(8, 6, 0, 0xFF), white(8, 6, 255, 0x5A);
  black.apply(bw.g);
  EXPECT_EQ(white.apply(bw.g), 1);
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 8; x++) ASSERT_EQ(white.at(x, y), 0x5A0B0B0Bu) << x << "," << y;
  const FlashGuardStats s = bw.stats();
  EXPECT_EQ(s.frames_seen, 2u);
  EXPECT_EQ(s.frames_limited, 1u);
  EXPECT_EQ(s.max_delta, 255);
}

TEST(FlashGuard, AtMostTwoFramesInARowOutsideAFlashWindow) {
  Guard guard;
  guard.feed(0);
  int changed;
  // 60: g = 51, (60 * 51) >> 8 = 11.  120 over 11: g = 28, 11 + (109 * 28 >> 8) = 22.
  EXPECT_EQ(guard.feed(60, &changed), 11);
  EXPECT_EQ(guard.feed(120, &changed), 22);
  EXPECT_EQ(guard.feed(180, &changed), 180) << "the third large jump passes";
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(guard.feed(240, &changed), 180 + 11) << "and the count starts again";
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(guard.stats().frames_limited, 3u);
  EXPECT_EQ(guard.stats().flashes_detected, 0u);
}

TEST(FlashGuard, ReversalsOpenAFlashWindow) {
  Guard guard;
  guard.feed(0);
  EXPECT_EQ(guard.feed(255), 11);
  // Back to black: a reversal, one flash, a window of 44 frames. The shown
  // frame is 11, so black passes.
  int changed;
  EXPECT_EQ(guard.feed(0, &changed), 0);
  EXPECT_EQ(guard.stats().flashes_detected, 1u);
  EXPECT_EQ(guard.stats().window_active, 1);
  for (int i = 0; i < 43; i++) guard.feed(0);
  EXPECT_EQ(guard.stats().window_active, 1) << "43 frames later";
  guard.feed(0);
  EXPECT_EQ(guard.stats().window_active, 0) << "44 frames later";

  // Inside a window every jump above the limit is softened, and reversals
  // reopen it without counting another flash.
  Guard w;
  w.feed(0);
  w.feed(255);
  w.feed(0);           // flash 1, window open
  EXPECT_EQ(w.feed(255), 11);  // reversal inside the window: reopened, not counted
  EXPECT_EQ(w.feed(255), 22);
  EXPECT_EQ(w.feed(255), 33) << "a third softened frame while the window is open";
  EXPECT_EQ(w.stats().flashes_detected, 1u);
  EXPECT_EQ(w.stats().frames_limited, 4u);
  // Small changes never count as a direction.
  Guard small;
  for (int v : {0, 11, 0, 11, 0}) small.feed(v);
  EXPECT_EQ(small.stats().flashes_detected, 0u);
  EXPECT_EQ(small.stats().max_delta, 11);
}

TEST(FlashGuard, OnlyEveryFourthPixelOfEverySecondRowIsMeasured) {
  Guard guard;
  Frame f(9, 5, 0, 0xFF, 3);  // with three pixels of row padding
  f.apply(guard.g);
  // White everywhere except the measured pixels: the means stay 0.
  f.fill(255);
  for (int y = 0; y < 5; y += 2)
    for (int x = 0; x < 9; x += 4) f.px[(size_t)y * f.stride_px + x] = 0xFF000000;
  EXPECT_EQ(f.apply(guard.g), 0);
  EXPECT_EQ(f.at(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(guard.stats().max_delta, 0);
  // One measured pixel of nine made white: means 255 / 9 = 28 > 12.
  f.fill(0);
  f.apply(guard.g);
  f.px[(size_t)4 * f.stride_px + 8] = 0xFFFFFFFF;
  EXPECT_EQ(f.apply(guard.g), 1);
  EXPECT_EQ(guard.stats().max_delta, 28);
  for (int y = 0; y < 5; y++)
    for (int x = 9; x < 12; x++) ASSERT_EQ(f.at(x, y), 0xDEADBEEFu) << "row padding is never touched";
}

TEST(FlashGuard, SizeChangesAndResetStartAgain) {
  Guard guard;
  guard.feed(0);
  guard.feed(255);
  Frame big(16, 10, 255);
  EXPECT_EQ(big.apply(guard.g), 0) << "a new size is stored like a first frame";
  EXPECT_EQ(big.at(0, 0), 0xFFFFFFFFu);
  Frame big_black(16, 10, 0);
  EXPECT_EQ(big_black.apply(guard.g), 1);
  EXPECT_EQ(guard.stats().frames_seen, 4u);
  EXPECT_EQ(guard.stats().max_delta, 255);
  korvex_flash_guard_reset(guard.g);
  Frame again(16, 10, 255);
  EXPECT_EQ(again.apply(guard.g), 0);
  EXPECT_EQ(guard.stats().frames_limited, 2u);
  // A smaller size reuses the buffer.
  const uint32_t *buffer = guard.g->shown;
  EXPECT_EQ(guard.feed(0), 0);
  EXPECT_EQ(guard.g->shown, buffer);
}

TEST(FlashGuard, AFailedEnlargementLeavesEverythingAsItWas) {
  Guard guard;
  guard.feed(0);
  guard.feed(255);
  const FlashGuard before = *guard.g;
  Frame big(32, 32, 77);
  alloc_double::fail_nth(0);
  EXPECT_EQ(big.apply(guard.g), 0);
  alloc_double::fail_nth(-1);
  EXPECT_EQ(big.at(5, 5), 0xFF4D4D4Du);
  EXPECT_EQ(memcmp(&before, guard.g, sizeof before), 0);
  // The old size still works from where it was.
  EXPECT_EQ(guard.feed(255), 22);
}

}  // namespace
