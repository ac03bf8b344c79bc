// The sound cartridge (tests/e2e/sound.s) through the real frame driver: the
// 65816 uploads an SPC700 program through the boot handshake, the program
// plays a BRR square tone on voice 0 with echo, and the S-DSP output ring
// (drained after every frame) must hold that tone.
//
// The expected samples, from the cartridge's data:
// - BRR block $C3: shift 12, nibbles 7 and -7 give (7 << 12) >> 1 = 14336
//   and -14336, eight of each. Pitch $1000 steps one block sample per output
//   sample (interpolation phase always 0), so the tone repeats every 16
//   output samples (32040 / 16 = 2002.5 Hz) and changes sign every 8.
// - Where three block samples in a row are equal, phase-0 interpolation
//   gives ((370 + 1305 + 374) * 14336 >> 10) >> 1 = 28686 >> 1 = 14343
//   (-14343 for the low half).
// - Direct GAIN $7F: envelope 2032; voice output (2032 * 14343) >> 11 =
//   14230 (low half: -14231).
// - Dry mix: left (VOLL $40 * 14230) >> 6 = 14230, then (MVOLL $40 * 14230)
//   >> 7 = 7115 (low: -14231 -> -7116); right (VOLR $20 * 14230) >> 6 =
//   7115, then (64 * 7115) >> 7 = 3557 (low: -7116 -> -3558).
// - Echo (EDL 1: 512 frames, EFB 0, only C7 = $7F on the newest sample):
//   the buffer stores the echo input with bit 0 cleared (left 14230 /
//   -14232, right 7114 / -7116) and gives it back 512 samples later, halved
//   (7115 / -7116, 3557 / -3558). FIR: (7115 * 127) >> 6 = 14118 (low:
//   -14121, bit 0 cleared -14122); right 7058 (low: -7061 -> -7062). Echo
//   out (FIR * EVOL $40) >> 7: left 7059 / -7061, right 3529 / -3531.
// - With echo: left 7115 + 7059 = 14174 and -7116 - 7061 = -14177; right
//   3557 + 3529 = 7086 and -3558 - 3531 = -7089.
// Nothing reaches the echo buffer before the tone starts, so the first 512
// samples of the tone are dry and every later one carries the echo.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_console.h"

namespace {

constexpr int kPeriod = 16;
constexpr int kEchoDelay = 512;
// The first block after key-on interpolates from cleared history; from the
// third block on every sample belongs to the steady tone.
constexpr int kSettle = 2 * kPeriod;

class SoundCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("sound")); }

  // Index of the first non-silent sample, or -1.
  long tone_start() const {
    for (size_t i = 0; i < left.size(); i++)
      if (left[i] != 0 || right[i] != 0) return (long)i;
    return -1;
  }
};

struct Span {
  int lo, hi;
};

Span span_of(const std::vector<int16_t> &v, long from, long to) {
  auto [lo, hi] = std::minmax_element(v.begin() + from, v.begin() + to);
  return {*lo, *hi};
}

// The smallest p in 1..max with v[i] == v[i + p] over [from, to), or 0.
int period_of(const std::vector<int16_t> &v, long from, long to, int max) {
  for (int p = 1; p <= max; p++) {
    bool same = true;
    for (long i = from; i + p < to && same; i++) same = v[i] == v[i + p];
    if (same) return p;
  }
  return 0;
}

TEST_F(SoundCart, UploadReachesTheAudioProgram) {
  run_frames(4);
  EXPECT_EQ(g_ram[0x0012], 0xA5) << "the CPU saw $5A from the audio program";
  Apu *apu = g_snes->apu;
  EXPECT_EQ(apu->out_ports[0], 0x5A);
  // The uploaded block, as the cartridge holds it: directory, BRR block.
  EXPECT_EQ(apu->ram[0x0200], 0x04);
  EXPECT_EQ(apu->ram[0x0201], 0x02);
  EXPECT_EQ(apu->ram[0x0204], 0xC3);
  EXPECT_EQ(apu->ram[0x020C], 0x99);
  EXPECT_EQ(apu->dsp->regs[0x4D], 0x01) << "EON";
  EXPECT_EQ(apu->dsp->regs[0x03], 0x10) << "voice 0 pitch high";
}

TEST_F(SoundCart, RingHoldsTheSquareToneWithItsEcho) {
  run_frames(12);
  const long start = tone_start();
  ASSERT_GE(start, 0) << "no tone in " << left.size() << " samples";
  ASSERT_GE((long)left.size(), start + 3 * kEchoDelay) << "too few samples after the tone started";
  const long end = (long)left.size();

  // Dry part: before the echo comes back.
  const long dry_from = start + kSettle, dry_to = start + kEchoDelay;
  EXPECT_EQ(period_of(left, dry_from, dry_to, 40), kPeriod);
  EXPECT_EQ(period_of(right, dry_from, dry_to, 40), kPeriod);
  for (long i = dry_from; i + kPeriod / 2 < dry_to; i++)
    ASSERT_LT((int)left[i] * left[i + kPeriod / 2], 0) << "half a period flips the sign, sample " << i - start;
  Span l = span_of(left, dry_from, dry_to), r = span_of(right, dry_from, dry_to);
  EXPECT_EQ(l.hi, 7115);
  EXPECT_EQ(l.lo, -7116);
  EXPECT_EQ(r.hi, 3557);
  EXPECT_EQ(r.lo, -3558);

  // With the echo: the same period, louder.
  const long wet_from = start + kEchoDelay + kSettle;
  EXPECT_EQ(period_of(left, wet_from, end, 40), kPeriod);
  EXPECT_EQ(period_of(right, wet_from, end, 40), kPeriod);
  l = span_of(left, wet_from, end);
  r = span_of(right, wet_from, end);
  EXPECT_EQ(l.hi, 14174);
  EXPECT_EQ(l.lo, -14177);
  EXPECT_EQ(r.hi, 7086);
  EXPECT_EQ(r.lo, -7089);

  // The echo arrives exactly one buffer length after the tone: the sample
  // 512 after the first full-height one is the first with echo.
  long first_peak = -1;
  for (long i = start; i < end && first_peak < 0; i++)
    if (left[i] == 7115) first_peak = i;
  ASSERT_GE(first_peak, 0);
  EXPECT_EQ(left[first_peak + kEchoDelay - kPeriod], 7115) << "one period before the echo: still dry";
  EXPECT_EQ(left[first_peak + kEchoDelay], 14174);
}

TEST_F(SoundCart, FrameEndAdvanceGivesEveryFrameItsSamples) {
  // 534 samples a frame at 17088 audio cycles a frame, 32 cycles a sample.
  run_frames(1);
  const size_t first = left.size();
  run_frames(10);
  EXPECT_NEAR((double)(left.size() - first), 10 * 534.0, 1.0);
}

}  // namespace
