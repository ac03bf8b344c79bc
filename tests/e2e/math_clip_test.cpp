// The colour-math cartridge (tests/e2e/math_clip.s) through the real frame
// driver: with half on, the columns the colour window clips to black show
// the operand whole (the sub-screen colour on the upper rows, the fixed
// colour below), while the columns inside the window are halved sums.
#include <gtest/gtest.h>

#include "e2e_console.h"

namespace {

using e2e::Rgb;

constexpr uint16_t bgr(int r, int g, int b) { return (uint16_t)(r | g << 5 | b << 10); }

constexpr Rgb kSub = e2e::from_bgr555(bgr(16, 16, 31));
constexpr Rgb kFixed = e2e::from_bgr555(bgr(20, 8, 6));
constexpr Rgb kMainPlusSubHalved = e2e::from_bgr555(bgr(14, 10, 25));
constexpr Rgb kMainPlusFixedHalved = e2e::from_bgr555(bgr(16, 6, 13));

class MathClipCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("math_clip")); }
};

TEST_F(MathClipCart, ClippedColumnsTakeTheOperandWhole) {
  run_frames(3);
  ASSERT_EQ(g_ram[0x0012], 0xA5) << "the program did not finish its set-up";
  ASSERT_GE(wram16(0x0010), 2) << "frames counted by the NMI handler";
  EXPECT_EQ(kSub, (Rgb{132, 132, 255}));
  for (int row = 0; row < 224; row++) {
    const bool upper = row < 112;
    for (int x = 0; x < 256; x++) {
      const bool inside = x >= 64 && x <= 191;
      const Rgb want = upper ? (inside ? kMainPlusSubHalved : kSub) : (inside ? kMainPlusFixedHalved : kFixed);
      ASSERT_EQ(pixel(x, row), want) << "x " << x << ", row " << row << (inside ? ", inside" : ", clipped");
    }
  }
}

}  // namespace
