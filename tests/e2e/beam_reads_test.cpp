// The beam-read cartridge (tests/e2e/beam_reads.s) through the real frame
// driver, which brings the console to the end of each line before the
// CPU's slices of that line: HVBJOY, the counters latched through $2137 and
// TIMEUP report the beam at the CPU's own clock, so the program sees the
// edges of H-blank and V-blank where they are and TIMEUP only once the H
// timer's point has come.
#include <gtest/gtest.h>

#include "e2e_console.h"

namespace {

class BeamReadsCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("beam_reads")); }

  struct Pos {
    int h, v;
  };
  Pos logged(int entry) const { return {wram16(0x0100 + 4 * entry), wram16(0x0102 + 4 * entry)}; }
};

// A polling loop takes 13 dots a turn, and the latch follows it: a position
// is read a few dots after its edge.
constexpr int kLatency = 32;
// HVBJOY's H-blank bit rises at dot 274.
constexpr int kHBlankDot = 274;

TEST_F(BeamReadsCart, EdgesOfTheBlanksAndTheTimerFlagWhereTheBeamIs) {
  run_frames(4);
  ASSERT_EQ(g_ram[0x0012], 0xA5) << "the program did not get past its polling loops";

  const Pos vblank_end = logged(0);
  EXPECT_EQ(vblank_end.v, 0);
  EXPECT_LT(vblank_end.h, kLatency);

  const Pos first = logged(1);
  for (int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    const Pos p = logged(1 + i);
    EXPECT_EQ(p.v, first.v + i) << "one H-blank per line";
    EXPECT_GE(p.h, kHBlankDot);
    EXPECT_LT(p.h, kHBlankDot + kLatency);
  }
  EXPECT_LE(first.v + 7, 224);

  const Pos hblank_end = logged(9);
  EXPECT_EQ(hblank_end.v, first.v + 9) << "the H-blank after the last latch ends a line later";
  EXPECT_LT(hblank_end.h, kLatency);

  const Pos vblank = logged(10);
  EXPECT_EQ(vblank.v, 225);
  EXPECT_LT(vblank.h, kLatency);

  EXPECT_EQ(g_ram[0x0013], 0x00) << "TIMEUP before the H timer's point";
  const Pos timer = logged(11);
  EXPECT_GE(timer.h, 100);
  EXPECT_LT(timer.h, 100 + kLatency);
}

}  // namespace
