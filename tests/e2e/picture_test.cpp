// The picture cartridge (tests/e2e/picture.s) through the real frame driver:
// DMA uploads, a mode 1 scene of two backgrounds and four sprites, the HDMA
// backdrop gradient and the BG1 scroll written by the NMI handler.
//
// How the expected pixels follow from the cartridge's data:
// - Frame-buffer row r shows line r + 1. Backgrounds are fetched at that
//   line (vertical scroll 0), so row r shows background pixel row r + 1 and
//   map row (r + 1) / 8. Sprites at Y cover rows Y to Y + size - 1.
// - HDMA band n (colour 0 = blue n + 3) is written at dot 1024 of line 8n,
//   before line 8n is drawn, so row r shows band (r + 1) / 8.
// - BG1 tile 1 has colour 1 (red) in pixels 0-3 of each row: column x of a
//   stripe row is red when (x + H) mod 8 < 4, H being the scroll the
//   picture was drawn with.
// - The NMI handler runs after line 224 has been drawn; initialisation ends
//   in frame 0, so after n frames the scroll word is n and the picture on
//   screen was drawn with H = n - 1.
// - A component v reaches the frame buffer as (v << 3) | (v >> 2).
#include <gtest/gtest.h>

#include "e2e_console.h"

namespace {

using e2e::from_bgr555;
using e2e::Rgb;

constexpr Rgb kRed = from_bgr555(0x001F);     // colour 1, BG1 palette 0
constexpr Rgb kGreen = from_bgr555(0x03E0);   // colour 17, BG2 palette 1
constexpr Rgb kWhite = from_bgr555(0x7FFF);   // colour 129, sprite palette 0
constexpr Rgb kYellow = from_bgr555(0x03FF);  // colour 145, sprite palette 1
constexpr Rgb kCyan = from_bgr555(0x7FE0);    // colour 161, sprite palette 2

// Backdrop of row r: band (r + 1) / 8 holds blue band + 3.
Rgb backdrop(int row) { return {0, 0, e2e::expand5((row + 1) / 8 + 3)}; }

bool stripe(int x, int scroll) { return ((x + scroll) & 7) < 4; }

class PictureCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("picture")); }
};

TEST_F(PictureCart, InitialisationEndsInTheFirstFrame) {
  run_frame();
  EXPECT_EQ(g_ram[0x0012], 0xA5) << "ready marker";
  EXPECT_EQ(wram16(0x0010), 1) << "one NMI so far";
  EXPECT_EQ(g_ppu->bgmode, 0x01);
  EXPECT_EQ(g_ppu->inidisp, 0x0F);
  // The DMA uploads, spot-checked against the cartridge's tables.
  EXPECT_EQ(g_ppu->vram[0x0010], 0x00F0) << "BG tile 1, row 0";
  EXPECT_EQ(g_ppu->vram[0x2000 + 4 * 32], 0x0001) << "BG1 map row 4";
  EXPECT_EQ(g_ppu->vram[0x2400 + 16 * 32 + 31], 0x0402) << "BG2 map row 16, last column";
  EXPECT_EQ(g_ppu->vram[0x4000 + 17 * 16 + 7], 0x00FF) << "sprite tile 17, row 7";
  EXPECT_EQ(g_ppu->cgram[161], 0x7FE0);
  EXPECT_EQ(g_ppu->oam[2], 120 | 36 << 8) << "sprite 1 X and Y";
  EXPECT_EQ(g_ppu->high_oam[0], 0xA8);
}

struct Point {
  int x, row;
  Rgb expected;
  const char *why;
};

TEST_F(PictureCart, SceneAfterThreeFrames) {
  run_frames(3);
  ASSERT_EQ(wram16(0x0010), 3);
  const int h = 2;  // the scroll of the picture on screen
  const Point points[] = {
      {10, 0, backdrop(0), "row 0: band 0, blue 3 (24)"},
      {10, 6, backdrop(6), "row 6: still band 0"},
      {10, 7, backdrop(7), "row 7 is line 8: band 1, blue 4 (33)"},
      {200, 100, backdrop(100), "map row 12 is empty: band 12, blue 15 (123)"},
      {10, 126, backdrop(126), "map row 15, the last one above BG2: band 15, blue 18 (148)"},
      {255, 127, kGreen, "row 127 shows map row 16, the first BG2 row"},
      {63, 43, kWhite, "sprite 0 (60-67, 40-47), priority 3, over BG1"},
      {67, 47, kWhite, "sprite 0's last pixel"},
      {10, 150, kGreen, "BG2 alone"},
      {207, 157, kCyan, "sprite 2 (200-215, 150-165), priority 2, over BG2"},
      {207, 162, kCyan, "sprite 2 over the BG1 stripes of map row 20"},
      {167, 197, kGreen, "sprite 3 (160-175, 190-205), priority 1, stays behind BG2"},
      {10, 223, kGreen, "the last row shows map row 28 of BG2"},
  };
  for (const Point &p : points) EXPECT_EQ(pixel(p.x, p.row), p.expected) << p.why << " at " << p.x << "," << p.row;

  // Stripe rows: BG1 over the backdrop (rows 31-78), over sprite 1 (x 120-
  // 135, rows 36-51, priority 0, so behind BG1) and over BG2 (rows 159-174).
  for (int x = 0; x < 8; x++) {
    EXPECT_EQ(pixel(x, 31), stripe(x, h) ? kRed : backdrop(31)) << "first stripe row, x " << x;
    EXPECT_EQ(pixel(x, 78), stripe(x, h) ? kRed : backdrop(78)) << "last stripe row, x " << x;
    EXPECT_EQ(pixel(x, 30), backdrop(30)) << "row 30 still shows map row 3, x " << x;
    EXPECT_EQ(pixel(x, 79), backdrop(79)) << "row 79 shows map row 10, x " << x;
    EXPECT_EQ(pixel(120 + x, 45), stripe(120 + x, h) ? kRed : kYellow) << "sprite 1, x " << 120 + x;
    EXPECT_EQ(pixel(68 + x, 43), stripe(68 + x, h) ? kRed : backdrop(43)) << "right of sprite 0, x " << 68 + x;
    EXPECT_EQ(pixel(x, 165), stripe(x, h) ? kRed : kGreen) << "BG1 over BG2, x " << x;
  }
}

TEST_F(PictureCart, GradientBandOfEveryBackdropRow) {
  run_frames(3);
  // Column 250 shows the backdrop on the rows of the empty map rows 0-3
  // and 10-15.
  for (int row = 0; row <= 30; row++) EXPECT_EQ(pixel(250, row), backdrop(row)) << "row " << row;
  for (int row = 79; row <= 126; row++) EXPECT_EQ(pixel(250, row), backdrop(row)) << "row " << row;
}

TEST_F(PictureCart, ScrollMovesOnePixelPerFrame) {
  run_frames(2);
  std::vector<Rgb> before(256);
  for (int x = 0; x < 256; x++) before[x] = pixel(x, 170);
  for (int n = 3; n <= 12; n++) {
    run_frame();
    ASSERT_EQ(wram16(0x0010), n) << "NMI count";
    EXPECT_EQ(g_ppu->hofs[0], n) << "BG1 horizontal scroll after frame " << n;
    std::vector<Rgb> now(256);
    for (int x = 0; x < 256; x++) now[x] = pixel(x, 170);
    // Row 170: BG1 stripes (map row 21) over BG2, no sprite. One pixel further left.
    for (int x = 0; x < 255; x++) ASSERT_EQ(now[x], before[x + 1]) << "frame " << n << ", x " << x;
    for (int x = 0; x < 256; x++) ASSERT_EQ(now[x], stripe(x, n - 1) ? kRed : kGreen) << "frame " << n << ", x " << x;
    before = now;
  }
}

}  // namespace
