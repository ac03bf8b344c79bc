// The colour effects on the console: each routine runs (translated), the
// frame core's $80:8BBF copies the half's shadows into the PPU, an HDMA
// channel walks the half's entry group into the colour-window edges, and
// the PPU draws a small scene (backdrop on the left, BG2 on the right
// half). The drawn line colours must be those the routine's CGADSUB,
// COLDATA, CGWSEL and WOBJSEL values and its HDMA entries give.
#include <gtest/gtest.h>

#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "support/ppu_scene.h"
#include "tests/game/colour_fixture.h"

namespace gamekit {
namespace {

using testkit::Pixel;
using testkit::px555;
using testkit::rgb;

constexpr int kBackdrop[3] = {20, 24, 28};
constexpr int kBg2[3] = {10, 30, 6};

// A colour less a fixed colour, per component, clamped at 0.
Pixel less(const int c[3], int r, int g, int b) {
  auto d = [](int v, int f) { return v > f ? v - f : 0; };
  return px555(rgb(d(c[0], r), d(c[1], g), d(c[2], b)));
}
Pixel plain(const int c[3]) { return px555(rgb(c[0], c[1], c[2])); }

class ColourRenderTest : public ColourTest {
 protected:
  // Runs `routine` for half h (Y and dp $08), group g, player p, then
  // $80:8BBF with X = h: driver $84:E200, far trampoline $80:E300.
  void effect(uint16_t routine, uint16_t h, uint16_t g, std::function<void(CpuState *)> more, uint16_t p = 0) {
    sp::Ops(*this, 0x84E200).jsr(routine).sep(0x30).ldx_i8((uint8_t)h).jsl(0x80E300).at(0xE20B).stp();
    sp::Ops(*this, 0x80E300).jsr(0x8BBF).rtl();
    Case c = call(routine, h, g, more, p);
    c.routine = 0x84E200;
    c.call = 0;
    c.stop = 0x84E20B;
    const Outcome o = run(c, Path::kTranslated);
    ASSERT_EQ(o.end, RunEnd::kAddress);
    bool copied = false;
    for (const Event &e : o.events) copied |= e.kind == Ev::kWrite8 && (e.addr & 0xFFFF) == 0x2130;
    ASSERT_TRUE(copied) << "the shadows reached CGWSEL";
  }
  static void reg(uint16_t addr, uint8_t v) { cpu_write8(&g_cpu, 0x00, addr, v); }
  // Backdrop (colour 0) everywhere, BG2 tile 1 (colour 1) on the right half.
  static void scene() {
    reg(0x2100, 0x0F);
    reg(0x2105, 0x01);
    reg(0x2108, 0x14);  // BG2 map at $1400
    reg(0x210B, 0x40);  // BG2 characters at $4000
    reg(0x2115, 0x80);
    auto vram = [](uint16_t addr, uint16_t word) {
      reg(0x2116, (uint8_t)addr), reg(0x2117, (uint8_t)(addr >> 8));
      reg(0x2118, (uint8_t)word), reg(0x2119, (uint8_t)(word >> 8));
    };
    for (uint16_t w = 0; w < 16; w++) vram((uint16_t)(0x4010 + w), w < 8 ? 0x00FF : 0x0000);
    for (uint16_t row = 0; row < 32; row++)
      for (uint16_t col = 0; col < 32; col++) vram((uint16_t)(0x1400 + row * 32 + col), col >= 16 ? 1 : 0);
    auto colour = [](uint8_t i, const int c[3]) {
      const uint16_t v = rgb(c[0], c[1], c[2]);
      reg(0x2121, i), reg(0x2122, (uint8_t)v), reg(0x2122, (uint8_t)(v >> 8));
    };
    colour(0, kBackdrop);
    colour(1, kBg2);
    reg(0x212C, 0x02);  // BG2 on the main screen
    reg(0x212D, 0x00);
    reg(0x2123, 0x00), reg(0x2124, 0x00), reg(0x212A, 0x00), reg(0x212B, 0x00);
  }
  // HDMA channel 7: indirect, four registers from WH0, table $7F:E500 + g.
  static void window_channel(uint16_t g) {
    reg(0x4370, 0x44);
    reg(0x4371, 0x26);
    reg(0x4372, (uint8_t)(0xE500 + g)), reg(0x4373, (uint8_t)((0xE500 + g) >> 8));
    reg(0x4374, 0x7F);
    reg(0x4377, 0x7F);
    reg(0x420C, 0x80);
  }
  // One frame: HDMA starts, then each line's HDMA point before the line.
  void frame() {
    fb.assign(256 * 256 * 4, 0xEE);
    PpuBeginDrawing(g_ppu, fb.data(), 1024, 0);
    dma_initHdma(g_dma);
    for (int l = 0; l <= 224; l++) {
      dma_doHdma(g_dma);
      ppu_runLine(g_ppu, l);
    }
    PpuBeginDrawing(g_ppu, nullptr, 0, 0);
  }
  Pixel at(int x, int line) const {
    const uint8_t *p = &fb[(size_t)(line - 1) * 1024 + (size_t)x * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  // Every pixel of `line` against want(x).
  void expect_line(int line, const std::function<Pixel(int)> &want) const {
    for (int x = 0; x < 256; x++) {
      if (at(x, line) != want(x)) {
        ADD_FAILURE() << "line " << line << " x " << x;
        return;
      }
    }
  }
  static void block(uint16_t at, std::initializer_list<uint8_t> b) {
    uint32_t a = 0x1E000 + at - 0xE000;
    for (uint8_t v : b) put8(a++, v);
  }
  static void entry(uint16_t g, int k, uint8_t count, uint16_t address) {
    put8(0x1E500 + g + 3 * k, count);
    put16(0x1E501 + g + 3 * k, address);
  }

  std::vector<uint8_t> fb;
};

TEST_F(ColourRenderTest, CentredWindowSubtractsOutsideIt) {
  // t = $0100: v = 0, counts [10, 1, $66, 0 + 5], edges [2, $FE].
  effect(0xEB9D, 0, 0, [](CpuState *) {
    put16(0x0E52, 0x0002);
    put16(0x0E54, 0x0100);
    put8(0x016C, 0x24), put8(0x016E, 0x44), put8(0x0170, 0x84);  // grey 4, set elsewhere
    put8(0x014E, 0x00);
    block(0xE524, {0xFF, 0x00, 0xFF, 0x00});  // no window
    put8(0x1E50C, 0x00);
  });
  scene();
  window_channel(0);
  frame();
  auto math = [](int x) { return x < 128 ? less(kBackdrop, 4, 4, 4) : less(kBg2, 4, 4, 4); };
  auto inside = [&](int x) { return x >= 2 && x <= 0xFE ? (x < 128 ? plain(kBackdrop) : plain(kBg2)) : math(x); };
  for (int line : {1, 10, 113, 117, 118, 200, 224}) expect_line(line, math);
  for (int line : {11, 12, 60, 112}) expect_line(line, inside);
}

TEST_F(ColourRenderTest, GradualDarkeningSubtractsGreyButNotFromBg2) {
  // Counter 71 -> 72: grey 18 subtracted (CGADSUB $AD: backdrop, BG1, BG3,
  // BG4; not BG2).
  effect(0xEE5A, 0, 0, [](CpuState *) {
    put8(0x1E530, 71);
    put8(0x017A, 0x00), put8(0x0108, 0x00), put8(0x014E, 0x00);
    block(0xE528, {0xFF, 0x00, 0xFF, 0x00});
    put8(0x1E50C, 0x00);
  });
  scene();
  window_channel(0);
  frame();
  for (int line : {1, 47, 48, 120, 210, 224})
    expect_line(line, [](int x) { return x < 128 ? less(kBackdrop, 18, 18, 18) : plain(kBg2); });
}

TEST_F(ColourRenderTest, StageSubtractsFullGreyInsideTheInvertedWindow) {
  // $EDC7: entry 0 ($50 - $10 = 64 lines, no window, inverted: everywhere),
  // entry 1 (60 lines, window [$40, $BF] inverted: x < 64 and x > 191);
  // colour math inside the window, grey 31 subtracted.
  effect(0xEDC7, 0, 0, [](CpuState *) {
    put16(0x0174, 0);
    put8(0x0D52, 7);
    put8(0x1E506, 0x20), put8(0x1E509, 0x20), put8(0x1E50C, 0x00);
    block(0xE524, {0xFF, 0x00, 0xFF, 0x00});
    block(0xE550, {0x40, 0xBF, 0x40, 0xBF});
  });
  scene();
  window_channel(0);
  frame();
  const Pixel black = px555(0);
  auto everywhere = [&](int x) { return x < 128 ? black : plain(kBg2); };
  auto band = [&](int x) { return x < 64 ? black : x < 128 ? plain(kBackdrop) : plain(kBg2); };
  for (int line : {1, 63, 124, 200}) expect_line(line, everywhere);
  for (int line : {64, 100, 123}) expect_line(line, band);
}

TEST_F(ColourRenderTest, PulseStepSubtractsItsColourFromBg2Too) {
  // $F064 on half 1: CGADSUB $B7 (BG2 included), green $4B -> $4D, blue
  // follows ($8C), red 0: (0, 13, 12) subtracted everywhere.
  effect(0xF064, 1, 0, [](CpuState *) {
    put8(0x016D, 0x2A), put8(0x016F, 0x4B), put8(0x0171, 0x8C);
    put8(0x017B, 0x00), put8(0x0109, 0x00), put8(0x014F, 0x00);
  });
  scene();
  frame();
  for (int line : {1, 112, 224})
    expect_line(line, [](int x) { return x < 128 ? less(kBackdrop, 0, 13, 12) : less(kBg2, 0, 13, 12); });
}

TEST_F(ColourRenderTest, TimedCycleEndsOnGreyInsideTheWindow) {
  // $EEBD with a countdown of 1: CGWSEL $10 and grey 14; the group (set
  // by the test) opens the window [64, 191] for 100 lines.
  effect(0xEEBD, 0, 0, [](CpuState *) {
    put16(0x0F8C, 1);
    put8(0x016A, 0xA0), put8(0x0108, 0xA0), put8(0x014E, 0x00);
    entry(0, 0, 0x64, 0xE540);
    entry(0, 1, 0x64, 0xE524);
    put8(0x1E506, 0x00);
    block(0xE540, {64, 191, 64, 191});
    block(0xE524, {0xFF, 0x00, 0xFF, 0x00});
  });
  scene();
  window_channel(0);
  frame();
  for (int line : {1, 50, 99})
    expect_line(line, [](int x) {
      return x >= 128 ? plain(kBg2) : x >= 64 ? less(kBackdrop, 14, 14, 14) : plain(kBackdrop);
    });
  for (int line : {100, 150, 224}) expect_line(line, [](int x) { return x < 128 ? plain(kBackdrop) : plain(kBg2); });
}

TEST_F(ColourRenderTest, DarkeningDriverWindowMovesLineByLine) {
  // $EF5C, order index 0: entry 1 ($AC) takes a new edge pair on each of
  // 44 lines from $E600, entry 2 ($94) on each of 20 lines from $E700.
  cart.place(0x84EFF7, {0x00, 0xE6, 0x00, 0xE7});
  effect(0xEF5C, 0, 0, [](CpuState *) {
    put16(0x00C8, 0x1300);
    put16(0x13E6, 0);
    put8(0x1E530, 7);
    put8(0x0108, 0xA0), put8(0x014E, 0x00);
    put16(0x1E501, 0xE524), put16(0x1E50A, 0xE524), put8(0x1E50C, 0x00);
    block(0xE524, {0xFF, 0x00, 0xFF, 0x00});
    for (uint8_t i = 0; i < 44; i++) block((uint16_t)(0xE600 + 4 * i), {(uint8_t)(10 + 2 * i), 120, (uint8_t)(10 + 2 * i), 120});
    for (uint8_t i = 0; i < 20; i++) block((uint16_t)(0xE700 + 4 * i), {100, 150, 100, 150});
  });
  scene();
  window_channel(0);
  frame();
  const Pixel dark = less(kBackdrop, 2, 2, 2);  // counter 8: grey 2
  auto outside = [&](int lo, int hi) {
    return [=](int x) { return x >= 128 ? plain(kBg2) : x >= lo && x <= hi ? plain(kBackdrop) : dark; };
  };
  for (int line : {1, 32}) expect_line(line, [&](int x) { return x >= 128 ? plain(kBg2) : dark; });
  for (int i : {0, 1, 20, 43}) expect_line(33 + i, outside(10 + 2 * i, 120));
  for (int line : {77, 96}) expect_line(line, outside(100, 150));
  for (int line : {97, 105, 106, 224}) expect_line(line, [&](int x) { return x >= 128 ? plain(kBg2) : dark; });
}

}  // namespace
}  // namespace gamekit
