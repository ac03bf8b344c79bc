// S-DSP voices: reset state, key events, BRR decoding, pitch, envelopes,
// noise, pitch modulation and the dry mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "support/dsp_rig.h"

namespace {

using testkit::DspRig;

constexpr uint8_t kDir = 0x02;  // directory at $0200
constexpr uint16_t kStart = 0x1000;
constexpr uint16_t kLoop = 0x1100;

// Voice 0 plays srcn 0: one block of constant nibbles at kStart that loops
// on itself, so after the first pass every decoded sample is the same.
void constant_looping_voice(DspRig &r, int v, uint8_t header_no_flags, int nib, uint16_t pitch) {
  r.dir_entry(kDir, 0, kStart, kStart);
  r.block(kStart, (uint8_t)(header_no_flags | 3), nib);
  r.setup_voice(v, 0, pitch, kDir);
}

// Two rigs that ran the same writes hold the same registers, voices,
// samples and RAM; the samples are then taken from both.
void expect_same_and_take(DspRig &a, DspRig &b) {
  ASSERT_EQ(memcmp(a.dsp->regs, b.dsp->regs, sizeof a.dsp->regs), 0);
  ASSERT_EQ(memcmp(a.dsp->voice, b.dsp->voice, sizeof a.dsp->voice), 0);
  ASSERT_EQ(a.held(), b.held());
  for (uint32_t i = 0; i < a.held(); i++) {
    int16_t al, ar, bl, br;
    dsp_peek(a.dsp, i, &al, &ar);
    dsp_peek(b.dsp, i, &bl, &br);
    ASSERT_EQ(al, bl) << i;
    ASSERT_EQ(ar, br) << i;
  }
  dsp_advance(a.dsp, a.held());
  dsp_advance(b.dsp, b.held());
  ASSERT_EQ(a.ram, b.ram);
}

TEST(DspReset, EndxSetVoicesHeldOffAndOutputSilent) {
  DspRig r;
  EXPECT_EQ(r.r(0x7C), 0xFF);
  // A voice fully programmed and keyed on, but FLG never written: the
  // reset flag holds every voice off and mute keeps the output at zero.
  r.dir_entry(kDir, 0, kStart, kStart);
  r.block(kStart, 0xB3, 1);
  r.w(0x5D, kDir);
  r.w(0x00, 127);
  r.w(0x01, 127);
  r.w(0x03, 0x10);
  r.w(0x07, 0x7F);
  r.w(0x0C, 127);
  r.w(0x1C, 127);
  r.w(0x4C, 0x01);
  r.run(64);
  ASSERT_EQ(r.held(), 64u);
  for (uint32_t i = 0; i < 64; i++) {
    int16_t left, right;
    dsp_peek(r.dsp, i, &left, &right);
    ASSERT_EQ(left, 0) << i;
    ASSERT_EQ(right, 0) << i;
  }
  EXPECT_EQ(r.r(0x08), 0);
  EXPECT_EQ(r.voice(0).envelope, 0);
}

TEST(DspReset, FlgReadsBackTheFlagsInForce) {
  DspRig r;
  // Reset, mute and echo-writes-off are in force after reset; FLG must say
  // so, or a program that rewrites FLG from its read value would unmute.
  EXPECT_EQ(r.r(0x6C), 0xE0);
  constant_looping_voice(r, 0, 0xB0, 1, 0x1000);
  r.w(0x6C, 0xE0);  // back to the reset flags after setup_voice
  r.w(0x0C, 127);
  r.w(0x1C, 127);
  r.w(0x4D, 0x01);  // echo on for voice 0
  r.w(0x6D, 0x40);  // echo buffer at $4000
  r.w(0x6C, (uint8_t)(r.r(0x6C) & 0x7F));  // release the voices only
  r.w(0x4C, 0x01);
  r.run(100);
  EXPECT_GT(r.voice(0).envelope, 0);  // the voice runs...
  int16_t left, right;
  r.last_frame(&left, &right);
  EXPECT_EQ(left, 0);  // ...but the output is still muted
  EXPECT_EQ(right, 0);
  EXPECT_EQ(r.peek16(0x4000), 0);  // and echo writes are still off
  EXPECT_EQ(r.r(0x6C), 0x60);
}

TEST(DspEnvelope, AttackRate15ReachesFullAfterTwoSamples) {
  DspRig r;
  r.w(0x6C, 0x00);
  r.w(0x05, 0x8F);
  r.w(0x4C, 0x01);
  r.run(1);  // an odd sample: the key-on waits (the attack runs from reset)
  EXPECT_EQ(r.voice(0).key_on, 1);
  r.run(1);  // the key-on sample restarts the envelope from 0
  EXPECT_EQ(r.voice(0).key_on, 0);
  EXPECT_EQ(r.r(0x08), 0x40);
  r.run(1);
  EXPECT_EQ(r.r(0x08), 0x7F);
  EXPECT_EQ(r.voice(0).envelope, 0x7FF);
  EXPECT_EQ(r.voice(0).env_state, 1);
}

TEST(DspEnvelope, AttackCountsTheRatePeriod) {
  DspRig r;
  r.w(0x6C, 0x20);
  r.w(0x05, 0x8A);  // attack rate 10: period 20 samples, +32 each
  r.run(19);
  EXPECT_EQ(r.voice(0).envelope, 0);
  r.run(1);
  EXPECT_EQ(r.voice(0).envelope, 32);
  r.run(20);
  EXPECT_EQ(r.voice(0).envelope, 64);
}

TEST(DspEnvelope, DecayStopsAtSustainLevelAndHolds) {
  DspRig r;
  r.w(0x6C, 0x20);
  r.w(0x05, 0xFF);  // attack 15, decay 7 (period 2)
  r.w(0x06, 0x60);  // sustain level 3 ($400), sustain rate 0 (hold)
  r.run(2);
  EXPECT_EQ(r.voice(0).envelope, 0x7FF);
  EXPECT_EQ(r.voice(0).env_state, 1);
  r.run(600);
  EXPECT_EQ(r.voice(0).env_state, 2);
  uint16_t held = r.voice(0).envelope;
  EXPECT_LT(held, 0x400);
  EXPECT_GE(held, 0x3F0);
  r.run(200);
  EXPECT_EQ(r.voice(0).envelope, held);
}

TEST(DspEnvelope, ReleaseFallsEightPerSampleToZero) {
  DspRig r;
  r.w(0x6C, 0x20);
  r.w(0x05, 0x00);
  r.w(0x07, 0x7F);  // direct gain $7F0
  r.run(2);
  r.w(0x5C, 0x01);
  while (r.voice(0).env_state != 4) r.run(1);
  uint16_t e = r.voice(0).envelope;
  EXPECT_EQ(e, 0x7F0 - 8);  // release overrides the direct gain at once
  r.run(10);
  EXPECT_EQ(r.voice(0).envelope, e - 80);
  r.run(300);
  EXPECT_EQ(r.voice(0).envelope, 0);
}

struct GainCase {
  const char *name;
  uint8_t start_direct;  // direct GAIN value: envelope = value × 16
  uint8_t gain;
  int samples;
  uint16_t envelope;
  uint8_t state;
};

class DspGain : public ::testing::TestWithParam<GainCase> {};

TEST_P(DspGain, StepsFromStartValue) {
  const GainCase &c = GetParam();
  DspRig r;
  r.w(0x6C, 0x20);
  r.w(0x05, 0x00);
  r.w(0x07, c.start_direct);
  r.run(1);
  ASSERT_EQ(r.voice(0).envelope, c.start_direct * 16);
  r.w(0x07, c.gain);
  r.run(c.samples);
  EXPECT_EQ(r.voice(0).envelope, c.envelope);
  EXPECT_EQ(r.voice(0).env_state, c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DspGain,
    ::testing::Values(GainCase{"LinearUp", 0x40, 0xDF, 10, 0x540, 0},
                      GainCase{"LinearUpStopsAt7FF", 0x7F, 0xDF, 1, 0x7FF, 1},
                      GainCase{"LinearUpEntersDecayAt7E0", 0x7C, 0xDF, 1, 0x7E0, 1},
                      GainCase{"BentUpThenSlow", 0x5F, 0xFF, 2, 0x618, 0},
                      GainCase{"LinearDownStopsAtZero", 0x01, 0x9F, 1, 0, 0},
                      GainCase{"LinearDown", 0x40, 0x9F, 3, 0x3A0, 0},
                      GainCase{"ExponentialDown", 0x40, 0xBF, 1, 0x3FC, 0},
                      GainCase{"Rate30StepsEverySecondSample", 0x40, 0xDE, 4, 0x440, 0},
                      GainCase{"Rate0NeverSteps", 0x40, 0xC0, 50, 0x400, 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct BrrCase {
  const char *name;
  uint8_t header;
  int nib;
  int16_t prev1, prev2;
  int16_t first, second;
};

class DspBrr : public ::testing::TestWithParam<BrrCase> {};

TEST_P(DspBrr, DecodesBlock) {
  const BrrCase &c = GetParam();
  DspRig r;
  r.dir_entry(kDir, 0, kStart, kStart);
  r.block(kStart, c.header, c.nib);
  r.setup_voice(0, 0, 0x1000, kDir);
  r.w(0x4C, 0x01);
  r.run(2);  // key-on acted on
  ASSERT_EQ(r.voice(0).brr_addr, kStart);
  r.voice(0).brr_prev1 = c.prev1;  // filter history survives key-on
  r.voice(0).brr_prev2 = c.prev2;
  ASSERT_GT(r.run_until_decode(0), 0);
  EXPECT_EQ(r.voice(0).decode_buf[3], c.first);
  EXPECT_EQ(r.voice(0).decode_buf[4], c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, DspBrr,
    ::testing::Values(
        BrrCase{"Shift11", 0xB0, 1, 0, 0, 1024, 1024},
        BrrCase{"Shift12Negative", 0xC0, -8, 0, 0, -16384, -16384},
        BrrCase{"Shift0HalvesDown", 0x00, -1, 0, 0, -1, -1},
        BrrCase{"D0PositiveIsZero", 0xD0, 7, 0, 0, 0, 0},
        BrrCase{"D0NegativeIsMinus2048", 0xD0, -1, 0, 0, -2048, -2048},
        BrrCase{"F0NegativeIsMinus2048", 0xF0, -8, 0, 0, -2048, -2048},
        // filter 1: p1 + (-p1 >> 4); with p1 = 937 next: 937 - 59 = 878
        BrrCase{"Filter1", 0x04, 0, 1000, 500, 937, 878},
        BrrCase{"Filter2", 0x08, 0, 1000, 500, 1437, 1801},
        BrrCase{"Filter3", 0x0C, 0, 1000, 500, 1389, 1682},
        // 14336 + 14336 - 896 = 27776: bit 15 becomes bit 14's copy -> -4992
        BrrCase{"Filter1WrapsTo15Bits", 0xC4, 7, 0, 0, 14336, -4992},
        // clamps to 32767 first, which reduces to -1
        BrrCase{"Filter2ClampsThenReduces", 0xC8, 7, 16000, -16000, -1, -666}),
    [](const auto &info) { return std::string(info.param.name); });

// The sixteen samples of a block as the BRR rules give them, nibble by
// nibble: the range, the filter over the two samples before, the clamp to
// 16 bits and the reduction to 15.
void reference_block(const uint8_t block[9], int &p1, int &p2, int16_t out[16]) {
  const int h = block[0], shift = h >> 4, filter = (h >> 2) & 3;
  for (int i = 0; i < 16; i++) {
    const int b = block[1 + i / 2];
    const int nib = (i & 1) ? (b & 15) : (b >> 4);
    const int n = nib >= 8 ? nib - 16 : nib;
    int s = shift <= 12 ? (n << shift) >> 1 : (n < 0 ? -2048 : 0);
    if (filter == 1) s += p1 + ((-p1) >> 4);
    if (filter == 2) s += 2 * p1 + ((-3 * p1) >> 5) - p2 + (p2 >> 4);
    if (filter == 3) s += 2 * p1 + ((-13 * p1) >> 6) - p2 + ((3 * p2) >> 4);
    s = s < -32768 ? -32768 : s > 32767 ? 32767 : s;
    s = (int16_t)(s << 1) >> 1;
    out[i] = (int16_t)s;
    p2 = p1;
    p1 = s;
  }
}

// Random blocks of every header, after random filter histories: each block
// the voice decodes is the reference's.
TEST(DspBrr, RandomBlocksDecodeAsTheRulesGive) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 64; round++) {
    DspRig r;
    // Sixteen random blocks in a row (no end flag but on the last), then
    // the loop back to the first.
    uint8_t blocks[16][9];
    for (int b = 0; b < 16; b++) {
      for (int i = 0; i < 9; i++) blocks[b][i] = (uint8_t)rng();
      blocks[b][0] = (uint8_t)((blocks[b][0] & 0xFC) | (b == 15 ? 3 : 0));
      for (int i = 0; i < 9; i++) r.ram[kStart + 9 * b + i] = blocks[b][i];
    }
    r.dir_entry(kDir, 0, kStart, kStart);
    r.setup_voice(0, 0, 0x3FFF, kDir);
    r.w(0x4C, 0x01);
    r.run(2);  // key-on acted on
    ASSERT_EQ(r.voice(0).brr_addr, kStart);
    int p1 = (int16_t)((int16_t)rng() >> 1), p2 = (int16_t)((int16_t)rng() >> 1);
    r.voice(0).brr_prev1 = (int16_t)p1;  // filter history survives key-on
    r.voice(0).brr_prev2 = (int16_t)p2;
    for (int b = 0; b < 16; b++) {
      ASSERT_GT(r.run_until_decode(0), 0);
      int16_t want[16];
      reference_block(blocks[b], p1, p2, want);
      for (int i = 0; i < 16; i++)
        ASSERT_EQ(r.voice(0).decode_buf[3 + i], want[i]) << "round " << round << " block " << b << " sample " << i
                                                          << " header " << (int)blocks[b][0];
      ASSERT_EQ(r.voice(0).brr_prev1, (int16_t)p1);
      ASSERT_EQ(r.voice(0).brr_prev2, (int16_t)p2);
    }
  }
}

TEST(DspBrr, EndFlagsEndOrLoopTheVoiceAndSetEndx) {
  for (uint8_t flags : {1, 3}) {
    SCOPED_TRACE(flags);
    DspRig r;
    r.dir_entry(kDir, 0, kStart, kLoop);
    r.block(kStart, (uint8_t)(0xB0 | flags), 1);
    r.block(kLoop, 0xB3, 2);
    r.setup_voice(0, 0, 0x1000, kDir);
    r.w(0x7C, 0xFF);  // any write clears ENDX
    EXPECT_EQ(r.r(0x7C), 0);
    r.w(0x4C, 0x01);
    r.run(2);
    ASSERT_GT(r.run_until_decode(0), 0);
    r.run(15);  // the block's sixteen samples play
    EXPECT_EQ(r.r(0x7C), 0);
    EXPECT_EQ(r.voice(0).envelope, 0x7F0);
    r.run(1);
    EXPECT_EQ(r.r(0x7C), 0x01);
    EXPECT_EQ(r.voice(0).brr_addr, kLoop + 9);  // continued at the loop address
    if (flags == 1) {
      EXPECT_EQ(r.voice(0).envelope, 0);
      EXPECT_EQ(r.voice(0).env_state, 4);
      r.run(40);
      EXPECT_EQ(r.voice(0).output, 0);
    } else {
      EXPECT_EQ(r.voice(0).envelope, 0x7F0);
      EXPECT_EQ(r.voice(0).decode_buf[3], 2048);  // the loop block's samples
    }
  }
}

TEST(DspPitch, BlocksAreDecodedAtThePitchRate) {
  struct Case {
    uint16_t pitch;
    std::set<int> intervals;
  };
  for (const Case &c : {Case{0x1000, {16}}, Case{0x3FFF, {4, 5}}, Case{0x0800, {32}}}) {
    SCOPED_TRACE(c.pitch);
    DspRig r;
    r.dir_entry(kDir, 0, kStart, kStart);
    for (int b = 0; b < 300; b++) r.block((uint16_t)(kStart + 9 * b), 0xB0, 1);
    r.setup_voice(0, 0, c.pitch, kDir);
    r.w(0x4C, 0x01);
    r.run(2);
    ASSERT_GT(r.run_until_decode(0), 0);
    int total = 0;
    for (int i = 0; i < 100; i++) {
      int n = r.run_until_decode(0);
      EXPECT_TRUE(c.intervals.count(n)) << "interval " << n;
      total += n;
    }
    // Exactly pitch / $10000 blocks per sample over the long run.
    EXPECT_NEAR(total, 100.0 * 0x10000 / c.pitch, 1.0);
  }
}

TEST(DspPitch, PitchRegistersKeepFourteenBits) {
  DspRig r;
  r.w(0x12, 0xCD);
  r.w(0x13, 0xFF);
  EXPECT_EQ(r.voice(1).pitch, 0x3FCD);
  EXPECT_EQ(r.r(0x13), 0xFF);  // the register file keeps the byte as written
}

TEST(DspPitch, ModulationScalesByPreviousVoiceOutput) {
  struct Case {
    uint16_t pitch1;
    uint16_t step1;
  };
  // Voice 0's steady output is 1016: (1016 >> 4) + $400 = 1087.
  for (const Case &c : {Case{0x1000, (uint16_t)(1087 * 0x1000 >> 10)}, Case{0x3FFF, 0x3FFF},
                        Case{0x0400, (uint16_t)(1087 * 0x400 >> 10)}}) {
    SCOPED_TRACE(c.pitch1);
    DspRig r;
    constant_looping_voice(r, 0, 0xB0, 1, 0x1000);
    r.setup_voice(1, 0, c.pitch1, kDir);
    r.w(0x2D, 0x03);  // PMON on voices 0 and 1; voice 0's bit has no effect
    r.w(0x4C, 0x03);
    r.run(80);
    ASSERT_EQ(r.voice(0).output, 1016);
    uint16_t before0 = r.voice(0).pitch_counter, before1 = r.voice(1).pitch_counter;
    r.run(1);
    EXPECT_EQ((uint16_t)(r.voice(0).pitch_counter - before0), 0x1000);
    EXPECT_EQ((uint16_t)(r.voice(1).pitch_counter - before1), c.step1);
  }
}

// The modulated voice follows the voice before it within the same sample:
// in the sample where the modulator's output changes, the carrier already
// steps by the pitch the new output gives. Voice 0's steady output of 1016
// gives (1016 >> 4) + $400 = 1087.
TEST(DspPitch, ModulationFollowsThePreviousVoiceInTheSameSample) {
  struct Case {
    int modulator;
    uint8_t gain_before, gain_after;  // the modulator's direct GAIN
    uint16_t step_after;
  };
  const uint16_t up = (uint16_t)(1087 * 0x1000 >> 10);
  for (const Case &c : {Case{0, 0x7F, 0x00, 0x1000}, Case{0, 0x00, 0x7F, up}, Case{6, 0x7F, 0x00, 0x1000}}) {
    SCOPED_TRACE(testing::Message() << "voice " << c.modulator << ", GAIN $" << std::hex << int(c.gain_before)
                                    << " to $" << int(c.gain_after));
    const int m = c.modulator, carrier = m + 1;
    DspRig r;
    constant_looping_voice(r, m, 0xB0, 1, 0x1000);
    r.setup_voice(carrier, 0, 0x1000, kDir);
    r.w((uint8_t)(m << 4 | 7), c.gain_before);
    r.w(0x2D, (uint8_t)(1 << carrier));
    r.w(0x4C, (uint8_t)(1 << m | 1 << carrier));
    r.run(80);
    r.w((uint8_t)(m << 4 | 7), c.gain_after);
    const int16_t old_output = r.voice(m).output;
    uint16_t before = r.voice(carrier).pitch_counter;
    r.run(1);
    ASSERT_NE(r.voice(m).output, old_output) << "the modulator's output changes in this sample";
    EXPECT_EQ((uint16_t)(r.voice(carrier).pitch_counter - before), c.step_after);
    before = r.voice(carrier).pitch_counter;
    r.run(1);
    EXPECT_EQ((uint16_t)(r.voice(carrier).pitch_counter - before), c.step_after);
  }
}

TEST(DspKeys, KeyOnWaitsWhileKeyOffIsSet) {
  DspRig r;
  constant_looping_voice(r, 0, 0xB0, 1, 0x1000);
  r.w(0x5C, 0x01);
  r.w(0x4C, 0x01);
  r.run(20);
  EXPECT_EQ(r.voice(0).env_state, 4);
  EXPECT_NE(r.voice(0).brr_addr, kStart);  // never started
  EXPECT_EQ(r.voice(0).key_on, 1);         // still pending
  r.w(0x5C, 0x00);
  r.run(2);
  EXPECT_EQ(r.voice(0).brr_addr, kStart);
  EXPECT_EQ(r.voice(0).env_state, 0);
  EXPECT_EQ(r.voice(0).key_on, 0);
}

// Released to silence, a voice still walks its sample at its pitch, shows
// zero envelope and output, and starts again at its next key-on.
TEST(DspKeys, SilentVoiceKeepsItsPitchAndStartsAgain) {
  DspRig r;
  r.dir_entry(kDir, 0, kStart, kStart);
  for (int b = 0; b < 300; b++) r.block((uint16_t)(kStart + 9 * b), 0xB0, 1);
  r.setup_voice(0, 0, 0x1000, kDir);
  r.w(0x05, 0x00);
  r.w(0x07, 0x7F);  // direct gain $7F0
  r.w(0x4C, 0x01);
  r.run(2);
  r.w(0x5C, 0x01);
  while (r.voice(0).envelope != 0) r.run(1);
  r.run(1);  // now silent on entry as well
  const uint16_t at = r.voice(0).brr_addr;
  r.run(32);  // a block every 16 samples
  EXPECT_EQ(r.voice(0).brr_addr, at + 2 * 9);
  EXPECT_EQ(r.voice(0).output, 0);
  EXPECT_EQ(r.r(0x08), 0);
  EXPECT_EQ(r.r(0x09), 0);
  r.w(0x5C, 0x00);
  r.w(0x4C, 0x01);
  r.run(2);
  EXPECT_EQ(r.voice(0).env_state, 0);
  EXPECT_EQ(r.voice(0).brr_addr, kStart);
  r.run(40);  // past the first decoded block
  EXPECT_NE(r.voice(0).output, 0);
  EXPECT_NE(r.r(0x08), 0);
}

// Voices that stay silent skip their work, and steady envelopes their
// step: random register writes between runs of samples (pitches often 0,
// keys on and off, envelopes, pitch modulation, noise, the reset flag)
// leave the same samples, registers, voices and RAM as a twin that takes
// every voice's path and envelope step each sample.
TEST(DspKeys, QuietVoicesSkippedGiveWhatTheirWorkGives) {
  std::mt19937 rng(4104);
  for (int trial = 0; trial < 24; trial++) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    DspRig a, b;
    for (size_t i = 0; i < a.ram.size(); i++) a.ram[i] = b.ram[i] = (uint8_t)rng();
    auto write = [&](uint8_t reg, uint8_t v) {
      a.w(reg, v);
      b.w(reg, v);
    };
    write(0x5D, (uint8_t)(rng() % 0x80));
    write(0x6C, (uint8_t)(rng() % 2 ? 0x20 : 0x00));
    write(0x0C, 127);
    write(0x1C, 127);
    for (int round = 0; round < 60; round++) {
      for (int k = (int)(rng() % 4); k > 0; k--) {
        const int voice = (int)(rng() % 8);
        switch (rng() % 10) {
          case 0: write(0x4C, (uint8_t)(1u << voice)); break;
          case 1: write(0x5C, (uint8_t)(rng() % 2 ? 1u << voice : 0)); break;
          case 2: write((uint8_t)(voice << 4 | 2), (uint8_t)(rng() % 3 ? 0 : rng())); break;
          case 3: write((uint8_t)(voice << 4 | 3), (uint8_t)(rng() % 3 ? 0 : rng())); break;
          case 4: write((uint8_t)(voice << 4 | (5 + rng() % 3)), (uint8_t)rng()); break;
          case 5: write((uint8_t)(voice << 4 | rng() % 2), (uint8_t)rng()); break;
          case 6: write((uint8_t)(voice << 4 | (8 + rng() % 2)), (uint8_t)rng()); break;
          case 7: write((uint8_t)(0x2D + 16 * (rng() % 2)), (uint8_t)rng()); break;
          case 8: write(0x6C, (uint8_t)(rng() % 8 ? rng() % 0x20 : 0x80)); break;
          default: write((uint8_t)(voice << 4 | 4), (uint8_t)(rng() % 4)); break;
        }
      }
      for (int n = (int)(rng() % 200); n > 0; n--) {
        dsp_cycle(a.dsp);
        b.dsp->quiet_voices = 0;
        b.dsp->steady_envelopes = 0;
        dsp_cycle(b.dsp);
      }
      SCOPED_TRACE(testing::Message() << "round " << round);
      ASSERT_NO_FATAL_FAILURE(expect_same_and_take(a, b));
    }
  }
}

// Voices taken two at a time (the second's pitch, block and interpolation
// before the first's envelope and output) give what one after another
// gives: random register writes (pitch modulation and noise on some
// voices, keys, envelopes, volumes, echo) between runs of samples leave the
// same samples, registers, voices and RAM in both.
TEST(DspPitch, VoicesInPairsGiveWhatOneAfterAnotherGives) {
  std::mt19937 rng(41040);
  for (int trial = 0; trial < 16; trial++) {
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    DspRig a, b;
    b.dsp->one_by_one = 1;
    for (size_t i = 0; i < a.ram.size(); i++) a.ram[i] = b.ram[i] = (uint8_t)rng();
    auto write = [&](uint8_t reg, uint8_t v) {
      a.w(reg, v);
      b.w(reg, v);
    };
    write(0x5D, (uint8_t)(rng() % 0x80));
    write(0x6C, (uint8_t)(rng() % 2 ? 0x20 : 0x00));
    write(0x6D, (uint8_t)(rng() % 0x100));
    write(0x7D, (uint8_t)(rng() % 3));
    for (int c = 0; c < 8; c++) write((uint8_t)(c << 4 | 0xF), (uint8_t)rng());
    for (int v = 0; v < 8; v++) {
      write((uint8_t)(v << 4 | 2), (uint8_t)rng());
      write((uint8_t)(v << 4 | 3), (uint8_t)(rng() % 0x40));
      write((uint8_t)(v << 4 | 5), (uint8_t)rng());
      write((uint8_t)(v << 4 | 7), (uint8_t)rng());
    }
    write(0x4C, 0xFF);
    for (int round = 0; round < 40; round++) {
      for (int k = (int)(rng() % 5); k > 0; k--) {
        const int voice = (int)(rng() % 8);
        switch (rng() % 9) {
          case 0: write(0x4C, (uint8_t)rng()); break;
          case 1: write(0x5C, (uint8_t)(rng() % 3 ? 0 : rng())); break;
          case 2: write((uint8_t)(voice << 4 | (2 + rng() % 2)), (uint8_t)rng()); break;
          case 3: write((uint8_t)(voice << 4 | (5 + rng() % 3)), (uint8_t)rng()); break;
          case 4: write((uint8_t)(voice << 4 | rng() % 2), (uint8_t)rng()); break;
          case 5: write((uint8_t)(0x2D + 16 * (rng() % 3)), (uint8_t)(rng() % 2 ? rng() : 0)); break;
          case 6: write((uint8_t)(rng() % 4 << 4 | 0xC), (uint8_t)rng()); break;
          case 7: write(0x0D, (uint8_t)rng()); break;
          default: write((uint8_t)(voice << 4 | 4), (uint8_t)(rng() % 4)); break;
        }
      }
      for (int n = (int)(rng() % 200); n > 0; n--) {
        dsp_cycle(a.dsp);
        dsp_cycle(b.dsp);
      }
      SCOPED_TRACE(testing::Message() << "round " << round);
      ASSERT_NO_FATAL_FAILURE(expect_same_and_take(a, b));
    }
  }
}

// The dry mix clamps after every voice whatever a voice's output: with an
// envelope beyond 11 bits (as a loaded state may hold) the products leave
// 16 bits, and the mix is still the clamped sum of the rules.
TEST(DspMix, ClampsWideVoiceParts) {
  DspRig r;
  r.dir_entry(0x02, 0, 0x1000, 0x1000);
  r.block(0x1000, (uint8_t)(0xC0 | 3), -8);  // every sample -16384 after the first block
  for (int v = 0; v < 3; v++) r.setup_voice(v, 0, 0x1000);
  r.w(0x0C, 127);
  r.w(0x1C, 127);
  r.w(0x00, 0x80);  // VOLL -128
  r.w(0x01, 0x7F);
  r.w(0x10, 0x80);
  r.w(0x11, 0x81);
  r.w(0x20, 0x7F);
  r.w(0x4C, 0x07);
  r.run(40);
  const uint16_t gains[3] = {0x0FFF, 0x1234, 0x0F00};
  for (int v = 0; v < 3; v++) r.voice(v).direct_gain_value = gains[v];
  r.dsp->steady_envelopes = 0;  // the envelopes' steps take the new gains
  dsp_advance(r.dsp, r.held());
  r.run(1);
  int l = 0, rr = 0, widest = 0;
  auto clamp = [](int x) { return x < -32768 ? -32768 : x > 32767 ? 32767 : x; };
  for (int v = 0; v < 3; v++) {
    const int pl = (r.voice(v).vol_l * r.voice(v).output) >> 6, pr = (r.voice(v).vol_r * r.voice(v).output) >> 6;
    widest = std::max({widest, std::abs(pl), std::abs(pr)});
    l = clamp(l + pl);
    rr = clamp(rr + pr);
  }
  ASSERT_GT(widest, 32768) << "a voice's part beyond 16 bits";
  ASSERT_EQ(r.held(), 1u);
  int16_t out_l, out_r;
  dsp_peek(r.dsp, 0, &out_l, &out_r);
  EXPECT_EQ(out_l, clamp((127 * l) >> 7));
  EXPECT_EQ(out_r, clamp((127 * rr) >> 7));
}

TEST(DspKeys, KeyOnCancelledBeforeEvenSampleNeverStarts) {
  DspRig r;
  constant_looping_voice(r, 0, 0xB0, 1, 0x1000);
  r.w(0x4C, 0x01);
  r.w(0x4C, 0x00);
  r.run(40);
  EXPECT_NE(r.voice(0).brr_addr, kStart);
  EXPECT_EQ(r.voice(0).output, 0);
}

TEST(DspMix, VoiceVolumesAndMasterVolume) {
  DspRig r;
  constant_looping_voice(r, 0, 0xB0, 1, 0x1000);  // samples of 1024
  r.w(0x01, (uint8_t)-64);
  r.w(0x0C, 127);
  r.w(0x1C, 64);
  r.w(0x4C, 0x01);
  r.run(60);
  // 1024 through the Gaussian taps at phase 0 stays 1024; × $7F0 >> 11 = 1016.
  EXPECT_EQ(r.voice(0).output, 1016);
  EXPECT_EQ(r.r(0x09), 1016 >> 7);
  EXPECT_EQ(r.r(0x08), 0x7F);
  int16_t left, right;
  r.last_frame(&left, &right);
  EXPECT_EQ(left, (1016 * 127) >> 7);
  EXPECT_EQ(right, (-1016 * 64) >> 7);
  r.w(0x6C, 0x60);  // mute
  r.run(1);
  r.last_frame(&left, &right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}

TEST(DspMix, SaturatedMixWithNegativeMasterStaysInRange) {
  DspRig r;
  constant_looping_voice(r, 0, 0xC0, 7, 0x1000);  // samples of 14336
  r.setup_voice(1, 0, 0x1000, kDir);
  r.w(0x00, (uint8_t)-128);
  r.w(0x10, (uint8_t)-128);
  r.w(0x0C, (uint8_t)-128);
  r.w(0x4C, 0x03);
  r.run(60);
  int16_t left, right;
  r.last_frame(&left, &right);
  // Two voices clamp the dry mix at -32768; -128 × -32768 >> 7 = 32768 is
  // held at 32767 instead of wrapping.
  EXPECT_EQ(left, 32767);
}

TEST(DspNoise, GeneratorIsMaximalLengthAndFollowsTheRate) {
  DspRig r;
  EXPECT_EQ(r.dsp->noise_sample, -16384);
  r.w(0x6C, 0x20 | 31);  // one step per sample
  r.run(1);
  EXPECT_EQ(r.dsp->noise_sample, 8192);
  r.run(1);
  EXPECT_EQ(r.dsp->noise_sample, 4096);
  int period = 2;
  while (r.dsp->noise_sample != -16384 && period < 40000) {
    r.run(1);
    period++;
  }
  EXPECT_EQ(period, 32767);

  r.w(0x6C, 0x20 | 30);  // period 2
  int16_t n = r.dsp->noise_sample;
  r.run(1);
  EXPECT_EQ(r.dsp->noise_sample, n);
  r.run(1);
  EXPECT_NE(r.dsp->noise_sample, n);

  r.w(0x6C, 0x20);  // rate 0: frozen
  n = r.dsp->noise_sample;
  r.run(100);
  EXPECT_EQ(r.dsp->noise_sample, n);
}

TEST(DspNoise, NoiseVoiceUsesTheCurrentNoiseValue) {
  DspRig r;
  r.setup_voice(0, 0, 0x1000, kDir);
  r.w(0x3D, 0x01);
  r.w(0x0C, 127);
  r.run(1);
  int16_t left, right;
  r.last_frame(&left, &right);
  int out = (0x7F0 * -16384) >> 11;  // -16256
  EXPECT_EQ(r.voice(0).output, out);
  EXPECT_EQ(left, (((64 * out) >> 6) * 127) >> 7);
}

}  // namespace
