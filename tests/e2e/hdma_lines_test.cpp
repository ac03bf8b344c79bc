// The per-line HDMA cartridge (tests/e2e/hdma_lines.s) through the real
// frame driver: four channels load a one-line entry from ROM every line,
// two of them through indirect addresses, and every drawn row shows its
// line's scroll, window and fixed colour.
//
// Row r shows line r + 1, drawn after HDMA wrote that line's entries.
#include <gtest/gtest.h>

#include "e2e_console.h"

namespace {

using e2e::Rgb;

struct Line {
  int scroll, wh0, wh1, red, blue;
};

Line line_values(int l) {
  const int wh0 = 40 + (3 * l) % 100;
  return {(5 * l) & 0x3FF, wh0, wh0 + 20 + l % 60, 31 - l / 8, l / 8};
}

// BG1's stripes (colour 1, green) where the window leaves it and the pixel
// is set; elsewhere the black backdrop with the fixed colour added.
Rgb expected(int x, int l) {
  const Line v = line_values(l);
  const bool hidden = x >= v.wh0 && x <= v.wh1;
  if (!hidden && ((x + v.scroll) & 7) < 4) return e2e::from_bgr555(0x03E0);
  return {e2e::expand5(v.red), 0, e2e::expand5(v.blue)};
}

class HdmaLinesCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("hdma_lines")); }
};

TEST_F(HdmaLinesCart, EveryRowShowsItsLinesEntries) {
  run_frames(2);
  for (int frame = 3; frame <= 4; frame++) {
    run_frame();
    ASSERT_EQ(g_ram[0x0012], 0xA5) << "the program did not finish its set-up";
    ASSERT_EQ(wram16(0x0010), frame) << "frames counted by the NMI handler";
    for (int row = 0; row < 224; row++)
      for (int x = 0; x < 256; x++)
        ASSERT_EQ(pixel(x, row), expected(x, row + 1)) << "frame " << frame << ", row " << row << ", x " << x;
  }
  // After line 224 the registers hold that line's entries.
  const Line last = line_values(224);
  EXPECT_EQ(g_ppu->hofs[0], last.scroll);
  EXPECT_EQ(g_ppu->wh0, last.wh0);
  EXPECT_EQ(g_ppu->wh1, last.wh1);
  EXPECT_EQ(g_ppu->fixed_color, (uint16_t)(last.blue << 10 | last.red));
}

}  // namespace
