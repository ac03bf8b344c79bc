// The S-DSP's fixed tables: the Gaussian interpolation table and the rate periods.
#include <gtest/gtest.h>

#include "console/audio/dsp.h"

namespace {

TEST(DspTables, GaussianTableMatchesTheChip) {
  EXPECT_EQ(gaussValues[0], 0);
  EXPECT_EQ(gaussValues[255], 370);
  EXPECT_EQ(gaussValues[256], 374);
  EXPECT_EQ(gaussValues[511], 1305);
  for (int i = 0; i < 511; i++) ASSERT_LE(gaussValues[i], gaussValues[i + 1]) << i;
  // The four taps used for one phase always add up to unity (2048) within
  // one step either way; a mistyped entry breaks this for its phase.
  for (int f = 0; f < 256; f++) {
    int sum = gaussValues[255 - f] + gaussValues[511 - f] + gaussValues[256 + f] + gaussValues[f];
    ASSERT_GE(sum, 2047) << f;
    ASSERT_LE(sum, 2049) << f;
  }
  // The curve is smooth: the step between neighbours never changes by more than one.
  for (int i = 0; i + 2 < 512; i++) {
    int d1 = gaussValues[i + 1] - gaussValues[i];
    int d2 = gaussValues[i + 2] - gaussValues[i + 1];
    ASSERT_LE(std::abs(d2 - d1), 1) << i;
  }
}

TEST(DspTables, RatePeriodsShortenWithRate) {
  EXPECT_EQ(rateValues[0], 0);
  EXPECT_EQ(rateValues[1], 2048);
  EXPECT_EQ(rateValues[31], 1);
  for (int i = 1; i < 31; i++) ASSERT_GT(rateValues[i], rateValues[i + 1]) << i;
}

// Random samples (the whole 16-bit range, not only the 15 bits BRR
// decoding gives), positions and phases: the interpolation is the four
// taps', each product shifted on its own, the first three wrapped at 16
// bits, the sum clamped and halved.
TEST(DspTables, InterpolationOfRandomSamplesIsTheTapsFormula) {
  static Dsp dsp;
  uint32_t seed = 99;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int trial = 0; trial < 20000; trial++) {
    for (int16_t &d : dsp.voice[3].decode_buf)
      d = (int16_t)(trial % 4 == 0 ? (next() % 2 ? 32767 : -32768) : (int)(next() & 0xFFFF) - 32768);
    const int i = (int)(next() % 16), f = (int)(next() % 256);
    const int16_t *d = dsp.voice[3].decode_buf + i;
    int t = (gaussValues[255 - f] * d[0]) >> 10;
    t += (gaussValues[511 - f] * d[1]) >> 10;
    t += (gaussValues[256 + f] * d[2]) >> 10;
    t = (int16_t)t;
    t += (gaussValues[f] * d[3]) >> 10;
    t = t < -32768 ? -32768 : t > 32767 ? 32767 : t;
    ASSERT_EQ(dsp_getSample(&dsp, 3, i, f), (int16_t)(t >> 1)) << "trial " << trial;
  }
}

TEST(DspTables, InterpolationWeightsTheFourNewestSamples) {
  // With one non-zero sample among the four, the result is that sample
  // through its tap: d[i] takes 255-f, d[i+1] 511-f, d[i+2] 256+f, d[i+3] f.
  static Dsp dsp;
  struct Case {
    int slot;
    int f;
    int gauss_index;
  };
  for (const Case &c : {Case{0, 0, 255}, Case{1, 0, 511}, Case{2, 0, 256}, Case{3, 255, 255},
                        Case{0, 100, 155}, Case{1, 100, 411}, Case{2, 100, 356}, Case{3, 100, 100}}) {
    SCOPED_TRACE(c.slot * 1000 + c.f);
    for (int16_t &d : dsp.voice[0].decode_buf) d = 0;
    dsp.voice[0].decode_buf[5 + c.slot] = 16384;
    EXPECT_EQ(dsp_getSample(&dsp, 0, 5, c.f), (gaussValues[c.gauss_index] * 16384 >> 10) >> 1);
  }
  // At full scale the first three taps wrap in 16 bits; only the fourth
  // is added with clamping.
  for (int16_t &d : dsp.voice[0].decode_buf) d = 16383;
  EXPECT_EQ(dsp_getSample(&dsp, 0, 0, 0), -16378);  // 5919 + 20878 + 5983 wraps
  EXPECT_EQ(dsp_getSample(&dsp, 0, 0, 255), 16383);  // 26861 + 5919 clamps
  for (int16_t &d : dsp.voice[0].decode_buf) d = -16384;
  EXPECT_EQ(dsp_getSample(&dsp, 0, 0, 255), -16384);
}

}  // namespace
