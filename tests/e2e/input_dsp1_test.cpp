// The input and DSP-1 cartridge (tests/e2e/input.s) through the real frame
// driver: the pad word given to RtlRunFrame reaches the NMI handler through
// the automatic joypad reading and moves sprite 0, and the DSP-1 results the
// main line reads through the cartridge's data and status registers land in
// work RAM.
#include <gtest/gtest.h>

#include "e2e_console.h"

namespace {

using e2e::Rgb;

// Pad word bits of player 1 (player 2: the same, 12 bits higher).
constexpr uint32_t kB = 1u << 0, kStart = 1u << 3, kUp = 1u << 4, kDown = 1u << 5, kLeft = 1u << 6,
                   kRight = 1u << 7, kA = 1u << 8;

constexpr Rgb kWhite = e2e::from_bgr555(0x7FFF);
constexpr Rgb kBlack = {0, 0, 0};

class InputCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("input")); }

  int sprite_x() const { return g_ram[0x0020]; }
  int sprite_y() const { return g_ram[0x0021]; }

  // The 8x8 white sprite with its top-left pixel at (x, y) on a black
  // backdrop (sprite rows y to y + 7).
  void expect_sprite_drawn_at(int x, int y, const std::string &where) {
    EXPECT_EQ(pixel(x, y), kWhite) << where << ": top-left";
    EXPECT_EQ(pixel(x + 7, y + 7), kWhite) << where << ": bottom-right";
    EXPECT_EQ(pixel(x - 1, y), kBlack) << where << ": left of it";
    EXPECT_EQ(pixel(x + 8, y), kBlack) << where << ": right of it";
    EXPECT_EQ(pixel(x, y - 1), kBlack) << where << ": above it";
    EXPECT_EQ(pixel(x, y + 8), kBlack) << where << ": below it";
  }
};

TEST_F(InputCart, StartsWithTheSpriteAtItsTablePosition) {
  run_frames(2);
  ASSERT_EQ(g_ram[0x0012], 0xA5) << "ready marker";
  EXPECT_EQ(sprite_x(), 64);
  EXPECT_EQ(sprite_y(), 100);
  EXPECT_EQ(g_ppu->oam[0], 64 | 100 << 8);
  expect_sprite_drawn_at(64, 100, "no input");
}

struct PadStep {
  uint32_t pad;
  int frames;
  int dx, dy;     // per frame
  uint8_t joy1h;  // $4219 as the handler read it
  const char *why;
};

// Each frame's NMI handler (after line 224) reads that frame's pad and
// moves the sprite, which is drawn at the new place from the next frame
// on: after a step of n frames the position has moved n times and the
// picture of the step's last frame shows it moved n - 1 times.
TEST_F(InputCart, SpriteFollowsTheScriptedPad) {
  run_frames(2);
  const PadStep steps[] = {
      {kRight, 10, +1, 0, 0x01, "right"},
      {kDown, 5, 0, +1, 0x04, "down"},
      {kLeft | kUp, 3, -1, -1, 0x0A, "left and up"},
      {kUp | kDown | kLeft, 4, -1, 0, 0x02, "up and down cancel, left stays"},
      {kLeft | kRight | kDown, 2, 0, +1, 0x04, "left and right cancel, down stays"},
      {kRight << 12, 6, 0, 0, 0x00, "player 2's right moves nothing"},
      {kB | kStart | kA, 3, 0, 0, 0x90, "B and Start in $4219, A in $4218"},
  };
  int x = 64, y = 100;
  for (const PadStep &s : steps) {
    run_frames(s.frames, s.pad);
    const int shown_x = x + (s.frames - 1) * s.dx, shown_y = y + (s.frames - 1) * s.dy;
    x += s.frames * s.dx;
    y += s.frames * s.dy;
    EXPECT_EQ(g_ram[0x0022], s.joy1h) << s.why;
    EXPECT_EQ(sprite_x(), x) << s.why;
    EXPECT_EQ(sprite_y(), y) << s.why;
    EXPECT_EQ(g_ppu->oam[0], x | y << 8) << s.why;
    expect_sprite_drawn_at(shown_x, shown_y, s.why);
  }
  // 64 + 10 - 3 - 4 = 67, 100 + 5 - 3 + 2 = 104.
  EXPECT_EQ(x, 67);
  EXPECT_EQ(y, 104);
}

struct Dsp1Result {
  uint32_t addr;
  uint16_t expected;
  const char *why;
};

TEST_F(InputCart, Dsp1ResultsReachWorkRam) {
  run_frames(3);
  ASSERT_EQ(g_ram[0x0014], 0x5A) << "the command list did not finish";
  const Dsp1Result results[] = {
      // $28: sqrt(I0^2 + I1^2 + I2^2) by the table step of the command.
      {0x0300, 991, "$28 (1000, 0, 0)"},
      {0x0302, 4, "$28 (3, 4, 0)"},
      {0x0304, 98, "$28 (100, 0, 0)"},
      // $02 with F = (256, 512, 64), shift 0, D = 256, A = 0, Z = $2000:
      // sin A = 0, cos A = $7FFF, sin Z = cos Z = 23170.
      // O0 is always 0.
      {0x0306, 0x0000, "$02 #1 O0"},
      // les_cos_z = mul(256, 23170) = 181; inverse(23170, 0) = (23170, 1);
      // norm16(181) = (23168, 7); mul(23168, 23170) = 16381, norm16 =
      // (32762, 1); O1 = sat(-32762, 1 - 7 - 1) = -32762 >> 7 = -256.
      {0x0308, 0xFF00, "$02 #1 O1"},
      // cx = 256; the correction moves it by mul(sin A, K) = 0.
      {0x030A, 0x0100, "$02 #1 O2"},
      // cz = 64: norm16 = (16384, 8); mul(16384, 23170) = 11585, norm16 =
      // (23170, 1); T = sat(23170, 1 - 8 - 1) = 90; K = mul(90, 23170) =
      // 63; cy = 512 - mul($7FFF, 63) = 512 - 62 = 450.
      {0x030C, 0x01C2, "$02 #1 O3"},
      // $02 with tilt 0: no centre correction and a saturated O1 (the
      // inverse of sin Z = 0 is ($7FFF, 47)); O2 = I0, O3 = I1.
      {0x030E, 0x0000, "$02 #2 O0"},
      {0x0310, 0x8001, "$02 #2 O1"},
      {0x0312, 0x0180, "$02 #2 O2"},
      {0x0314, 0xFF00, "$02 #2 O3"},
  };
  for (const Dsp1Result &r : results) EXPECT_EQ(wram16(r.addr), r.expected) << r.why;
  // Nothing beyond the eleven result words.
  EXPECT_EQ(wram16(0x0316), 0);
}

}  // namespace
