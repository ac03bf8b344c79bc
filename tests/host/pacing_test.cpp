// Frame pacing against a fake performance counter that advances only when
// the pacer sleeps or yields, and when the test says work was done.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/desktop_pacing.h"

namespace {

constexpr int64_t kFreq = 10000000;  // 100 ns ticks
constexpr int64_t kPeriod = (int64_t)(kFreq / kFrameRateHz);  // 166391
constexpr int64_t kMs = kFreq / 1000;

struct FakeCounter {
  int64_t now = 1000000;
  int64_t yield_ticks = kMs / 10;  // a yield costs 0.1 ms
  std::vector<uint32_t> sleeps;
  int yields = 0;
};

int64_t fake_now(void *ctx) { return static_cast<FakeCounter *>(ctx)->now; }
void fake_sleep(void *ctx, uint32_t ms) {
  auto *c = static_cast<FakeCounter *>(ctx);
  c->sleeps.push_back(ms);
  c->now += (int64_t)ms * kMs;
}
void fake_yield(void *ctx) {
  auto *c = static_cast<FakeCounter *>(ctx);
  c->yields++;
  c->now += c->yield_ticks;
}

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock_ = {fake_now, fake_sleep, fake_yield, &counter_};
    pacing_init(&pacer_, kFreq, counter_.now);
    start_ = counter_.now;
  }
  // One frame whose work takes ms milliseconds, then the wait.
  void frame(double ms) { frame_ticks(std::llround(ms * kMs)); }
  void frame_ticks(int64_t ticks) {
    counter_.sleeps.clear();
    counter_.yields = 0;
    counter_.now += ticks;
    pacing_wait(&pacer_, &clock_);
  }
  bool waited() const { return !counter_.sleeps.empty() || counter_.yields > 0; }

  FakeCounter counter_;
  PacingClock clock_{};
  FramePacer pacer_{};
  int64_t start_ = 0;
};

}  // namespace

TEST_F(PacingTest, PeriodIsTheCounterFrequencyOverTheFrameRate) {
  EXPECT_DOUBLE_EQ(pacer_.period, kFreq / 60.09881389744051);
  EXPECT_EQ(kPeriod, 166392);
}

TEST_F(PacingTest, SleepsToWithinTwoMillisecondsThenYieldsUpToTheTarget) {
  frame(5.0);  // 11.64 ms left
  EXPECT_EQ(counter_.sleeps, (std::vector<uint32_t>{10}));
  // 1.64 ms left after the sleep, spun away in 0.1 ms yields.
  EXPECT_EQ(counter_.yields, 17);
  EXPECT_GE(counter_.now, start_ + kPeriod);
  EXPECT_LT(counter_.now, start_ + kPeriod + counter_.yield_ticks);
  EXPECT_EQ(pacer_.last_target, start_ + kPeriod);
}

TEST_F(PacingTest, TargetsAdvanceByWholePeriodsWithoutDrift) {
  for (int i = 1; i <= 120; i++) {
    frame(3.0 + (i % 7));
    ASSERT_EQ(pacer_.last_target, start_ + i * kPeriod) << "frame " << i;
  }
}

TEST_F(PacingTest, AHundredMillisecondFrameRestartsTheScheduleFromNow) {
  frame(100.0);
  EXPECT_FALSE(waited());
  EXPECT_EQ(pacer_.last_target, counter_.now);
  const int64_t restart = counter_.now;
  frame(4.0);  // the next frame waits its full period from the restart
  EXPECT_TRUE(waited());
  EXPECT_EQ(pacer_.last_target, restart + kPeriod);
}

TEST_F(PacingTest, FortyMillisecondsLateAdvancesByOnePeriodAndCatchesUp) {
  frame(16.64 + 40.0);  // ends 40 ms after its target: less than three periods late
  EXPECT_FALSE(waited());
  EXPECT_EQ(pacer_.last_target, start_ + kPeriod);
  // The following frames run back to back until the schedule is met again.
  frame(0);
  EXPECT_FALSE(waited());
  EXPECT_EQ(pacer_.last_target, start_ + 2 * kPeriod);
  frame(0);
  EXPECT_FALSE(waited());
  EXPECT_EQ(pacer_.last_target, start_ + 3 * kPeriod);
  frame(0);
  EXPECT_TRUE(waited());
  EXPECT_EQ(pacer_.last_target, start_ + 4 * kPeriod);
  EXPECT_GE(counter_.now, start_ + 4 * kPeriod);
}

TEST_F(PacingTest, OnlyMoreThanThreePeriodsBeyondTheTargetRestarts) {
  const int64_t three = (int64_t)(3 * pacer_.period);
  frame_ticks(kPeriod + three);  // exactly three periods beyond the target
  EXPECT_FALSE(waited());
  EXPECT_EQ(pacer_.last_target, start_ + kPeriod);
  pacing_init(&pacer_, kFreq, counter_.now);
  start_ = counter_.now;
  frame_ticks(kPeriod + three + 1);
  EXPECT_FALSE(waited());
  EXPECT_EQ(pacer_.last_target, counter_.now);
}

TEST_F(PacingTest, ShortRemaindersOnlyYield) {
  frame(14.8);  // 1.84 ms left: no sleep
  EXPECT_TRUE(counter_.sleeps.empty());
  EXPECT_GT(counter_.yields, 0);
  EXPECT_EQ(pacer_.last_target, start_ + kPeriod);
}
