// The Mode 7 cartridge (tests/e2e/mode7_hdma.s) through the real frame
// driver: HDMA writes the matrix and the COLDATA gradient of every line, and
// each drawn line is the floor that line's matrix, the camera of the frame
// and the gradient's fixed colour added to it give.
//
// How the expected pixels follow from the cartridge's data:
// - Row r shows line r + 1, drawn after HDMA wrote that line's entries.
// - The NMI handler runs after line 224 has been drawn; after n frames the
//   frame count is n and the picture on screen was drawn with the camera
//   of count n - 1: M7HOFS 3(n - 1), M7VOFS 2(n - 1).
// - A texel's position: the console's Mode 7 line set-up (the products
//   rounded down to multiples of 64) from the centre (512, 512).
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_console.h"

namespace {

using e2e::Rgb;

struct Matrix {
  int a, b, c, d;
};

Matrix matrix_of_line(int l) {
  const int s = 12288 / (l + 24);
  return {s * 4 / 5, s * 3 / 5, -(s * 3 / 5), s * 4 / 5};
}

// Pixel value of column x on line `line` with the camera (h, v).
int floor_texel(int x, int line, int h, int v) {
  const Matrix m = matrix_of_line(line);
  auto clip = [](int n) { return (n & 0x2000) ? (n | ~0x3FF) : (n & 0x3FF); };
  const int cx = 512, cy = 512, ch = clip(h - cx), cv = clip(v - cy);
  const int sx = ((m.a * ch) & ~63) + ((m.b * line) & ~63) + ((m.b * cv) & ~63) + (cx << 8);
  const int sy = ((m.c * ch) & ~63) + ((m.d * line) & ~63) + ((m.d * cv) & ~63) + (cy << 8);
  const int X = m.a * x + sx, Y = m.c * x + sy;
  const int r = (Y >> 11) & 127, c = (X >> 11) & 127;
  const int tile = ((3 * r + c) / 4) & 15;
  const int tx = (X >> 8) & 7, ty = (Y >> 8) & 7;
  return (tile << 4) | ((tx + 2 * ty) & 15);
}

uint16_t palette(int i) {
  if (i == 0) return 0;
  return (uint16_t)(((i / 8) & 31) << 10 | ((5 * i / 8) & 31) << 5 | (i & 31));
}

// The colour of the texel plus the line's fixed colour, clamped.
Rgb expected(int texel, int line) {
  const uint16_t c = palette(texel);
  const int r = std::min(31, (c & 31) + (31 - line / 8));
  const int g = (c >> 5) & 31;
  const int b = std::min(31, ((c >> 10) & 31) + line / 8);
  return {e2e::expand5(r), e2e::expand5(g), e2e::expand5(b)};
}

class Mode7HdmaCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("mode7_hdma")); }
};

TEST_F(Mode7HdmaCart, EveryLineIsDrawnWithItsOwnMatrixAndGradient) {
  run_frames(2);
  for (int frames = 3; frames <= 5; frames++) {
    run_frame();
    ASSERT_EQ(g_ram[0x0012], 0xA5) << "the program did not finish its set-up";
    const int n = wram16(0x0010);
    ASSERT_EQ(n, frames) << "frames counted by the NMI handler";
    const int h = 3 * (n - 1), v = 2 * (n - 1);
    // The sprites stand on rows 150-213; the rows above show the floor alone.
    for (int row = 0; row < 150; row++) {
      const int line = row + 1;
      for (int x = 0; x < 256; x++)
        ASSERT_EQ(pixel(x, row), expected(floor_texel(x, line, h, v), line))
            << "frame " << n << ", row " << row << ", x " << x;
    }
    // Below them, the columns right of the last sprite.
    for (int row = 150; row < 224; row++)
      for (int x = 249; x < 256; x++)
        ASSERT_EQ(pixel(x, row), expected(floor_texel(x, row + 1, h, v), row + 1)) << "row " << row << ", x " << x;
  }
  // After line 224 the matrix registers hold that line's entry.
  const Matrix last = matrix_of_line(224);
  EXPECT_EQ(g_ppu->m7a, last.a);
  EXPECT_EQ(g_ppu->m7b, last.b);
  EXPECT_EQ(g_ppu->m7c, last.c);
  EXPECT_EQ(g_ppu->m7d, last.d);
  EXPECT_EQ(g_ppu->fixed_color, (uint16_t)((224 / 8) << 10 | (31 - 224 / 8)));
}

TEST_F(Mode7HdmaCart, SpritesStandOnTheFloor) {
  run_frames(3);
  // Sprite n: 16 x 16 at X 8 + 15n, Y 150 + 16 (n mod 4), colour 1 of
  // palette 4 (colour 193: red 1, green 24, blue 24), priority 2 in front
  // of the floor, without the gradient (math is on for BG1 and the backdrop
  // only).
  const Rgb want = e2e::from_bgr555(palette(193));
  for (int n = 0; n < 16; n++) {
    const int x = 8 + 15 * n + 14, row = 150 + (n & 3) * 16 + 8;
    EXPECT_EQ(pixel(x, row), want) << "sprite " << n;
  }
}

}  // namespace
