// S-DSP echo unit: delay length, FIR filter taps and arithmetic, feedback.
#include <gtest/gtest.h>

#include "support/dsp_rig.h"

namespace {

using testkit::DspRig;

constexpr uint16_t kEchoBase = 0x4000;

uint16_t frame_adr(int k) { return (uint16_t)(kEchoBase + 4 * k); }

TEST(DspEcho, DelayLengthFollowsEdl) {
  struct Case {
    uint8_t edl;
    int frames;
  };
  for (const Case &c : {Case{0, 1}, Case{1, 512}, Case{15, 7680}}) {
    SCOPED_TRACE(c.edl);
    DspRig r;
    r.dir_entry(0x02, 0, 0x1000, 0x1000);
    r.block(0x1000, 0xB3, 1);  // steady samples of 1024
    r.setup_voice(0, 0, 0x1000, 0x02);
    r.w(0x6C, 0x00);  // echo writes on
    r.w(0x4D, 0x01);
    r.w(0x6D, kEchoBase >> 8);
    r.w(0x7D, c.edl);
    r.w(0x4C, 0x01);
    r.run(7680 + 60);
    // The voice's echo input is (64 × 1016) >> 6 on both sides; with no
    // feedback that is what every frame of the delay line holds.
    for (int k = 0; k < c.frames; k++) {
      ASSERT_EQ(r.peek16(frame_adr(k)), 1016) << "frame " << k;
      ASSERT_EQ(r.peek16(frame_adr(k) + 2), 1016) << "frame " << k;
    }
    EXPECT_EQ(r.peek16(frame_adr(c.frames)), 0);
    EXPECT_EQ(r.peek16(frame_adr(7680)), 0);
  }
}

TEST(DspEcho, NewDelayTakesEffectAfterTheRunningPass) {
  DspRig r;
  r.w(0x6C, 0x20);
  r.w(0x7D, 0x01);  // 512 frames
  r.run(101);
  ASSERT_EQ(r.dsp->echo_index, 100);
  r.w(0x7D, 0x00);
  r.run(400);
  EXPECT_EQ(r.dsp->echo_index, 500);
  r.run(12);  // the pass of 512 ends
  EXPECT_EQ(r.dsp->echo_index, 0);
  r.run(5);
  EXPECT_EQ(r.dsp->echo_index, 0);
}

// With echo writes off and the left echo volume at -128, the left output
// is exactly minus the FIR result.
void fir_rig(DspRig &r) {
  r.w(0x6C, 0x20);
  r.w(0x6D, kEchoBase >> 8);
  r.w(0x2C, 0x80);
}

TEST(DspEcho, FirTapsRunFromOldestToNewest) {
  for (int k = 0; k < 8; k++) {
    SCOPED_TRACE(k);
    DspRig r;
    fir_rig(r);
    r.w(0x7D, 0x01);
    // Frame j of the delay line holds (j + 1) × 64, read as (j + 1) × 32.
    for (int j = 0; j < 512; j++) r.poke16(frame_adr(j), (uint16_t)((j + 1) * 64));
    r.w((uint8_t)(k << 4 | 0x0F), 64);  // C_k = 1.0
    r.run(30);
    // The 30th sample reads frame 28 (the first two samples both read
    // frame 0); C0 sees the sample read seven samples earlier, C7 the newest.
    int16_t left, right;
    r.last_frame(&left, &right);
    EXPECT_EQ(left, -(22 + k) * 32);
  }
}

TEST(DspEcho, FirSumWrapsInSixteenBitsExceptTheLastTap) {
  struct Case {
    int8_t c7;
    int16_t left;
  };
  // Each of C0-C6 adds (16383 × 127) >> 6 = 32510; seven of them wrap to
  // 30962. C7's product is added without wrapping and the sum is clamped.
  for (const Case &c : {Case{0, -30962}, Case{127, -32766}}) {
    SCOPED_TRACE(c.c7);
    DspRig r;
    fir_rig(r);
    r.poke16(kEchoBase, 0x7FFE);
    for (int k = 0; k < 7; k++) r.w((uint8_t)(k << 4 | 0x0F), 127);
    r.w(0x7F, (uint8_t)c.c7);
    r.run(10);
    int16_t left, right;
    r.last_frame(&left, &right);
    EXPECT_EQ(left, c.left);
  }
}

// The filter against a slot-by-slot model that wraps the index at every
// tap and the sum at every add, over random histories and coefficients,
// every position of the newest slot, and the extremes that make a tap's
// product reach 32768 or the wrapped sum overflow.
TEST(DspEcho, FirMatchesTheSlotBySlotSumOverRandomRings) {
  auto model = [](const int16_t *buf, const int8_t *coeff, int newest) {
    int16_t sum = 0;
    for (int k = 0; k < 7; k++) sum = (int16_t)(sum + (int16_t)((buf[(newest + 1 + k) & 7] * coeff[k]) >> 6));
    const int r = sum + ((buf[newest] * coeff[7]) >> 6);
    return (r < -32768 ? -32768 : r > 32767 ? 32767 : r) & ~1;
  };
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // History values are the delay line's words halved: -16384 to 16383.
  auto pick_sample = [&] {
    switch (next() % 4) {
      case 0: return (int16_t)(next() % 2 ? -16384 : 16383);
      case 1: return (int16_t)((int)(next() % 64) - 32);
      default: return (int16_t)((int)(next() % 32768) - 16384);
    }
  };
  auto pick_coeff = [&] {
    switch (next() % 4) {
      case 0: return (int8_t)(next() % 2 ? -128 : 127);
      default: return (int8_t)(int)(next() % 256 - 128);
    }
  };
  for (int trial = 0; trial < 20000; trial++) {
    int16_t buf[8], other[8];
    int8_t coeff[8];
    for (int k = 0; k < 8; k++) {
      buf[k] = pick_sample();
      other[k] = pick_sample();
      coeff[k] = pick_coeff();
    }
    const int newest = trial & 7;
    ASSERT_EQ(dsp_echoFir(buf, coeff, newest), model(buf, coeff, newest)) << "trial " << trial;
    // Both sides at once, as a sample filters them.
    int left = 0, right = 0;
    dsp_echoFirPair(buf, other, coeff, newest, &left, &right);
    ASSERT_EQ(left, model(buf, coeff, newest)) << "trial " << trial;
    ASSERT_EQ(right, model(other, coeff, newest)) << "trial " << trial;
  }
}

TEST(DspEcho, FeedbackWritesFilteredEchoBack) {
  DspRig r;
  r.w(0x6C, 0x00);
  r.w(0x6D, kEchoBase >> 8);
  r.w(0x7F, 64);  // C7 = 1.0: the FIR passes the newest sample
  r.w(0x0D, 64);  // feedback 0.5
  r.poke16(kEchoBase, 0x4000);
  // Read halves the word, feedback halves it again.
  for (int16_t expected : {4096, 1024, 256, 64}) {
    r.run(1);
    EXPECT_EQ(r.peek16(kEchoBase), expected);
  }
}

TEST(DspEcho, EchoVolumeAddsFilteredEchoToOutput) {
  DspRig r;
  r.w(0x6C, 0x20);
  r.w(0x6D, kEchoBase >> 8);
  r.w(0x7F, 64);
  r.w(0x2C, 64);  // left echo volume 0.5
  r.w(0x3C, (uint8_t)-64);
  r.poke16(kEchoBase, 8000);
  r.poke16(kEchoBase + 2, 8000);
  r.run(3);
  int16_t left, right;
  r.last_frame(&left, &right);
  EXPECT_EQ(left, 2000);
  EXPECT_EQ(right, -2000);
}

}  // namespace
