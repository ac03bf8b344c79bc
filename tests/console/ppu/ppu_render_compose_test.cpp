// Live compositor: brightness, forced blank, direct colour, colour math,
// windows, mosaic and Mode 7 edges, checked as exact frame-buffer bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/ppu/ppu_tiles.h"
#include "support/ppu_scene.h"

namespace {

using testkit::Pixel;
using testkit::px555;
using testkit::rgb;

// Distinct colour for every CGRAM index (index 0 is the backdrop).
uint16_t ramp(int i) { return rgb(i & 31, (i >> 5) & 7, 3); }

class PpuCompose : public testkit::PpuScene {
 protected:
  void SetUp() override {
    PpuScene::SetUp();
    hide_all_sprites();
    for (int i = 1; i < 256; i++) color((uint8_t)i, ramp(i));
    color(0, rgb(0, 0, 9));
  }
  // Mode 1 layout: BG1 map at $1000, BG2 map at $1400, BG3 map at $1800,
  // characters at $4000 for all.
  void mode1_layout() {
    reg(0x05, 0x01);
    reg(0x07, 0x10);
    reg(0x08, 0x14);
    reg(0x09, 0x18);
    reg(0x0B, 0x44);
    reg(0x0C, 0x04);
  }
  void fill_map(uint16_t base, uint16_t entry) { vram_fill(base, 0x400, entry); }
  void fixed(uint16_t c) {
    reg(0x32, (uint8_t)(0x20 | (c & 31)));
    reg(0x32, (uint8_t)(0x40 | ((c >> 5) & 31)));
    reg(0x32, (uint8_t)(0x80 | ((c >> 10) & 31)));
  }
  Pixel idx(int i) const { return px555(i ? ramp(i) : rgb(0, 0, 9)); }
};

TEST_F(PpuCompose, BrightnessScalesEveryComponent) {
  color(0, rgb(31, 1, 16));
  struct Case {
    uint8_t inidisp;
    Pixel want;
  };
  const Case cases[] = {
      {0x0F, {132, 8, 255, 0}}, {0x01, {8, 0, 17, 0}}, {0x08, {70, 4, 136, 0}},
      {0x00, {0, 0, 0, 0}},     {0x8F, {0, 0, 0, 0}},  // forced blank
  };
  for (const Case &c : cases) {
    reg(0x00, c.inidisp);
    line(1);
    line(224);
    for (int row : {0, 223})
      for (int x : {0, 128, 255}) EXPECT_EQ(at(x, row), c.want) << "inidisp " << int(c.inidisp) << " x " << x;
  }
}

TEST_F(PpuCompose, DirectColourOfEightBitLayers) {
  reg(0x05, 0x03);
  reg(0x07, 0x10);
  reg(0x0B, 0x04);
  reg(0x2C, 0x01);
  struct Case {
    uint8_t colour;
    int palette;
    uint8_t cgwsel;
    Pixel want;
  };
  const Case cases[] = {
      {0xFF, 7, 0x01, {231, 247, 247, 0}},
      {0x49, 2, 0x01, {66, 49, 33, 0}},
      {0xFF, 7, 0x00, px555(ramp(0xFF))},
      {0x49, 2, 0x00, px555(ramp(0x49))},
  };
  for (const Case &c : cases) {
    tile_solid(0x4000, 8, 1, c.colour);
    fill_map(0x1000, (uint16_t)(1 | (c.palette << 10)));
    reg(0x30, c.cgwsel);
    line(1);
    EXPECT_EQ(at(17, 0), c.want) << "colour " << int(c.colour) << " cgwsel " << int(c.cgwsel);
  }
}

TEST_F(PpuCompose, ColourMathTable) {
  const uint16_t M = rgb(20, 10, 4), S = rgb(8, 30, 2), F = rgb(4, 4, 31);
  mode1_layout();
  tile_solid(0x4000, 4, 1, 1);
  fill_map(0x1000, 0x0001);             // BG1: colour 1 of palette 0
  fill_map(0x1400, 0x0001 | (1 << 10));  // BG2: colour 1 of palette 1
  color(1, M);
  color(17, S);
  color(0, rgb(31, 31, 0));
  struct Case {
    const char *what;
    uint8_t tm, ts, cgwsel, cgadsub;
    uint16_t fixed, want;
  };
  const Case cases[] = {
      {"add fixed", 1, 0, 0x00, 0x01, F, rgb(24, 14, 31)},
      {"add fixed, half", 1, 0, 0x00, 0x41, F, rgb(12, 7, 17)},
      {"subtract fixed clamps at 0", 1, 0, 0x00, 0x81, F, rgb(16, 6, 0)},
      {"subtract fixed, half", 1, 0, 0x00, 0xC1, F, rgb(8, 3, 0)},
      {"add sub screen", 1, 2, 0x02, 0x01, F, rgb(28, 31, 6)},
      {"add sub screen, half", 1, 2, 0x02, 0x41, F, rgb(14, 20, 3)},
      {"transparent sub screen adds fixed unhalved", 1, 0, 0x02, 0x41, F, rgb(24, 14, 31)},
      {"subtract sub screen", 1, 2, 0x02, 0x81, F, rgb(12, 0, 2)},
      {"sub screen off uses fixed", 1, 2, 0x00, 0x01, F, rgb(24, 14, 31)},
      {"math not enabled for BG1", 1, 2, 0x02, 0x02, F, M},
      {"math prevented everywhere", 1, 2, 0x32, 0x01, F, M},
      {"clip everywhere", 1, 0, 0xC0, 0x00, F, 0},
      {"clip everywhere, then add fixed", 1, 0, 0xC0, 0x01, F, F},
      {"backdrop 31 + 31 clamps", 0, 0, 0x00, 0x20, rgb(31, 0, 0), rgb(31, 31, 0)},
      {"backdrop 31 + 31 halved", 0, 0, 0x00, 0x60, rgb(31, 0, 0), rgb(31, 15, 0)},
  };
  for (const Case &c : cases) {
    reg(0x2C, c.tm);
    reg(0x2D, c.ts);
    reg(0x30, c.cgwsel);
    reg(0x31, c.cgadsub);
    fixed(c.fixed);
    line(1);
    EXPECT_EQ(at(0, 0), px555(c.want)) << c.what;
    EXPECT_EQ(at(255, 0), px555(c.want)) << c.what;
  }
}

TEST_F(PpuCompose, SpriteMathFollowsPalette) {
  mode1_layout();
  tile_solid(0x4000, 4, 1, 1);
  fill_map(0x1000, 0x0001);
  color(1, rgb(20, 20, 20));
  reg(0x01, 0x03);  // sprite characters at $6000
  tile_solid(0x6000, 4, 0, 1);
  reg(0x2C, 0x11);
  fixed(rgb(4, 4, 4));
  struct Case {
    int palette;
    uint8_t cgadsub;
    uint16_t want;
  };
  const Case cases[] = {
      {2, 0x10, rgb(10, 10, 10)},  // palettes 0-3 never take part
      {5, 0x10, rgb(14, 14, 14)},
      {5, 0x01, rgb(10, 10, 10)},  // math on BG1 only
      {2, 0x01, rgb(10, 10, 10)},
  };
  for (const Case &c : cases) {
    color((uint8_t)(0x81 + 16 * c.palette), rgb(10, 10, 10));
    sprite(0, 40, 0, attr(0, c.palette, 3));
    reg(0x31, c.cgadsub);
    line(1);
    EXPECT_EQ(at(40, 0), px555(c.want)) << "palette " << c.palette;
    EXPECT_EQ(at(48, 0), px555(c.cgadsub & 1 ? rgb(24, 24, 24) : rgb(20, 20, 20)));
  }
}

TEST_F(PpuCompose, LayerMaskHidesLayersOnBothScreens) {
  mode1_layout();
  tile_solid(0x4000, 4, 1, 1);
  fill_map(0x1000, 0x0001);
  reg(0x01, 0x03);
  tile_solid(0x6000, 4, 0, 2);
  sprite(0, 0, 0, attr(0, 4, 3));
  reg(0x2C, 0x11);
  const uint8_t saved = g_snes_ppu_dbg_layer_mask;
  g_snes_ppu_dbg_layer_mask = 0x0F;
  line(1);
  g_snes_ppu_dbg_layer_mask = saved;
  EXPECT_EQ(at(0, 0), idx(1));
  line(1);
  EXPECT_EQ(at(0, 0), idx(0xC2));
}

TEST_F(PpuCompose, BackgroundWindows) {
  mode1_layout();
  tile_solid(0x4000, 4, 1, 1);
  fill_map(0x1000, 0x0001);
  fill_map(0x1400, 0x0001);
  color(0, 0);
  const int xs[] = {0, 5, 10, 50, 99, 100, 150, 199, 200, 255};
  struct Case {
    int layer;  // 0 BG1, 1 BG2
    uint8_t sel, wh0, wh1, wh2, wh3, logic, tmw;
    const char *shown;  // '#' the layer shows at xs[i], '.' hidden
  };
  const Case cases[] = {
      {0, 0x02, 10, 100, 0, 0, 0, 1, "##....####"},
      {0, 0x03, 10, 100, 0, 0, 0, 1, "..####...."},
      {0, 0x02, 10, 5, 0, 0, 0, 1, "##########"},    // empty window
      {0, 0x03, 10, 5, 0, 0, 0, 1, ".........."},    // empty, inverted
      {0, 0x0A, 0, 99, 50, 199, 0, 1, "........##"},  // OR
      {0, 0x0A, 0, 99, 50, 199, 1, 1, "###..#####"},  // AND
      {0, 0x0A, 0, 99, 50, 199, 2, 1, "...##...##"},  // XOR
      {0, 0x0A, 0, 99, 50, 199, 3, 1, "###..###.."},  // XNOR
      {0, 0x08, 0, 99, 50, 199, 0, 1, "###.....##"},  // window 2 only
      {0, 0x0B, 0, 99, 50, 199, 0, 1, "###......."},  // window 1 inverted, OR
      {0, 0x02, 10, 100, 0, 0, 0, 0, "##########"},  // window not enabled on the main screen
      {1, 0x0A, 0, 99, 50, 199, 1, 2, "###..#####"},  // BG2: upper nibble, logic bits 2-3
  };
  for (const Case &c : cases) {
    reg(0x2C, (uint8_t)(1 << c.layer));
    reg(0x2E, c.tmw);
    reg(0x23, (uint8_t)(c.sel << (4 * c.layer)));
    reg(0x26, c.wh0), reg(0x27, c.wh1), reg(0x28, c.wh2), reg(0x29, c.wh3);
    reg(0x2A, (uint8_t)(c.logic << (2 * c.layer)));
    line(1);
    std::string got;
    for (int x : xs) got += at(x, 0) == idx(1) ? '#' : (at(x, 0) == Pixel{0, 0, 0, 0} ? '.' : '?');
    EXPECT_EQ(got, c.shown) << "layer " << c.layer << " sel " << int(c.sel) << " logic " << int(c.logic);
  }
}

TEST_F(PpuCompose, SpriteAndColourWindowSelections) {
  struct Case {
    int layer;
    uint8_t wobjsel, wobjlog;
    int x;
    bool inside;
  };
  // Window 1 = [10, 100], window 2 = [50, 199].
  const Case cases[] = {
      {4, 0x02, 0x00, 20, true},  {4, 0x02, 0x00, 120, false}, {4, 0x0A, 0x01, 20, false},
      {4, 0x0A, 0x01, 60, true},  {5, 0x20, 0x00, 20, true},   {5, 0x30, 0x00, 20, false},
      {5, 0xA0, 0x04, 20, false}, {5, 0xA0, 0x04, 60, true},   {5, 0xA0, 0x01, 20, true},
      {5, 0xA0, 0x08, 150, true}, {5, 0xA0, 0x08, 60, false},  {4, 0x20, 0x00, 20, false},
  };
  reg(0x26, 10), reg(0x27, 100), reg(0x28, 50), reg(0x29, 199);
  for (const Case &c : cases) {
    reg(0x25, c.wobjsel);
    reg(0x2B, c.wobjlog);
    EXPECT_EQ(ppu_window_contains(ppu, c.layer, c.x), c.inside)
        << "layer " << c.layer << " wobjsel " << int(c.wobjsel) << " x " << c.x;
  }
}

TEST_F(PpuCompose, ColourWindowClipsAndGatesMath) {
  mode1_layout();
  tile_solid(0x4000, 4, 1, 1);
  fill_map(0x1000, 0x0001);
  const uint16_t M = rgb(20, 10, 4);
  color(1, M);
  reg(0x2C, 0x01);
  fixed(rgb(4, 4, 31));
  reg(0x25, 0x20);  // colour window = window 1
  reg(0x26, 10), reg(0x27, 100);
  const uint16_t sum = rgb(24, 14, 31);
  struct Case {
    uint8_t cgwsel, cgadsub;
    uint16_t outside, inside;  // at columns 0 and 50
  };
  const Case cases[] = {
      {0x40, 0x00, 0, M},   {0x80, 0x00, M, 0},   {0x10, 0x01, M, sum},
      {0x20, 0x01, sum, M}, {0x90, 0x01, M, rgb(4, 4, 31)},
  };
  for (const Case &c : cases) {
    reg(0x30, c.cgwsel);
    reg(0x31, c.cgadsub);
    line(1);
    EXPECT_EQ(at(0, 0), px555(c.outside)) << "cgwsel " << int(c.cgwsel);
    EXPECT_EQ(at(50, 0), px555(c.inside)) << "cgwsel " << int(c.cgwsel);
  }
}

// A pixel the colour window clips to black takes the operand whole even
// with half on; the pixels it leaves alone are halved as before. BG1 (M) on
// the main screen, BG2 (S) on the sub screen; the colour window is window 1
// over columns 10-100.
TEST_F(PpuCompose, HalfIsNotAppliedWhereTheColourWindowClips) {
  mode1_layout();
  tile_solid(0x4000, 4, 1, 1);
  fill_map(0x1000, 0x0001);
  fill_map(0x1400, 0x0001 | (1 << 10));
  const uint16_t M = rgb(20, 10, 4), S = rgb(8, 30, 2), F = rgb(4, 4, 31);
  color(1, M);
  color(17, S);
  fixed(F);
  reg(0x2C, 0x01);
  reg(0x25, 0x20);
  reg(0x26, 10), reg(0x27, 100);
  struct Case {
    const char *what;
    uint8_t ts, cgwsel, cgadsub;
    uint16_t outside, inside;  // at columns 0 and 50
  };
  const Case cases[] = {
      {"sub screen, clip outside", 2, 0x42, 0x41, S, rgb(14, 20, 3)},
      {"sub screen, clip inside", 2, 0x82, 0x41, rgb(14, 20, 3), S},
      {"sub screen, clip everywhere", 2, 0xC2, 0x41, S, S},
      {"fixed colour, clip outside", 0, 0x40, 0x41, F, rgb(12, 7, 17)},
      {"fixed colour, clip everywhere", 0, 0xC0, 0x41, F, F},
      {"transparent sub screen, clip inside", 0, 0x82, 0x41, rgb(24, 14, 31), F},
      {"subtract, clip outside", 2, 0x42, 0xC1, 0, rgb(6, 0, 1)},
      {"math only inside, clip outside", 2, 0x52, 0x41, 0, rgb(14, 20, 3)},
  };
  for (const Case &c : cases) {
    reg(0x2D, c.ts);
    reg(0x30, c.cgwsel);
    reg(0x31, c.cgadsub);
    line(1);
    EXPECT_EQ(at(0, 0), px555(c.outside)) << c.what;
    EXPECT_EQ(at(50, 0), px555(c.inside)) << c.what;
    EXPECT_EQ(at(255, 0), px555(c.outside)) << c.what;
  }
}

TEST_F(PpuCompose, BackgroundMosaic) {
  mode1_layout();
  uint8_t rows[8][8];
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) rows[y][x] = (uint8_t)(y * 2 + (x >= 4) + 1);  // 1-16 over 4 bits
  for (int y = 0; y < 8; y++) rows[y][1] = rows[y][5] = 0;  // transparent columns
  tile(0x4000, 4, 1, rows);
  fill_map(0x1000, 0x0001);
  reg(0x2C, 0x01);

  auto colours = [&](int row, int x0, int n) {
    std::vector<Pixel> v;
    for (int x = x0; x < x0 + n; x++) v.push_back(at(x, row));
    return v;
  };
  auto expect = [&](std::initializer_list<int> indexes) {
    std::vector<Pixel> v;
    for (int i : indexes) v.push_back(idx(i));
    return v;
  };
  struct Case {
    uint8_t mosaic;
    int line;
    bool restart;  // MOSAIC written after line 0: blocks counted from line 0
    std::vector<Pixel> want;  // columns 0-7
  };
  // Line n shows BG row n (no vertical scroll); colour = 2 * (row & 7) + 1
  // (+1 for columns 4-7).
  const Case cases[] = {
      {0x30, 1, false, expect({3, 0, 3, 3, 4, 0, 4, 4})},  // BG1 bit clear: no mosaic
      {0x31, 1, false, expect({3, 3, 3, 3, 4, 4, 4, 4})},
      {0x31, 4, false, expect({3, 3, 3, 3, 4, 4, 4, 4})},
      {0x31, 5, false, expect({11, 11, 11, 11, 12, 12, 12, 12})},
      {0x31, 3, true, expect({1, 1, 1, 1, 2, 2, 2, 2})},
      {0x31, 4, true, expect({9, 9, 9, 9, 10, 10, 10, 10})},
      {0x11, 2, false, expect({3, 3, 3, 3, 4, 4, 4, 4})},  // size 2 skips the transparent columns
      {0x00, 2, false, expect({5, 0, 5, 5, 6, 0, 6, 6})},
  };
  for (const Case &c : cases) {
    reg(0x06, c.mosaic);
    ppu_runLine(ppu, 0);
    if (c.restart) reg(0x06, c.mosaic);
    ppu_runLine(ppu, c.line);
    EXPECT_EQ(colours(c.line - 1, 0, 8), c.want) << "mosaic " << int(c.mosaic) << " line " << c.line;
  }
}

class PpuMode7 : public PpuCompose {
 protected:
  void SetUp() override {
    PpuCompose::SetUp();
    reg(0x05, 0x07);
    reg(0x2C, 0x01);
    reg16(0x1B, 0x0100);  // identity matrix
    reg16(0x1E, 0x0100);
  }
};

TEST_F(PpuMode7, OutsideTheMapBym7sel) {
  reg16(0x0D, 0x1FF8);  // horizontal offset -8: columns 0-7 lie left of the map
  m7_tile_solid(0, 3);
  m7_tile_solid(1, 1);
  m7_tile_solid(2, 2);
  for (int row = 0; row < 32; row++) {
    for (int col = 0; col < 32; col++) m7_map(col, row, 1);
    m7_map(127, row, 2);
  }
  const int xs[] = {0, 7, 8, 248, 255};
  struct Case {
    uint8_t m7sel;
    int want[5];  // CGRAM index per column, 0 = backdrop
  };
  const Case cases[] = {
      {0xC0, {3, 3, 1, 1, 1}}, {0x80, {0, 0, 1, 1, 1}}, {0x00, {2, 2, 1, 1, 1}},
      {0x40, {2, 2, 1, 1, 1}}, {0x81, {1, 1, 1, 0, 0}}, {0xC1, {1, 1, 1, 3, 3}},
  };
  for (const Case &c : cases) {
    reg(0x1A, c.m7sel);
    line(1);
    for (int i = 0; i < 5; i++) EXPECT_EQ(at(xs[i], 0), idx(c.want[i])) << "m7sel " << int(c.m7sel) << " x " << xs[i];
  }
}

TEST_F(PpuMode7, MosaicBlocksAndMatrix) {
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) m7_pixel(1, x, y, (uint8_t)(y * 8 + x + 1));
  for (int row = 0; row < 32; row++)
    for (int col = 0; col < 32; col++) m7_map(col, row, 1);
  struct Case {
    uint8_t mosaic;
    int line, x, want;
  };
  // Line n samples texel row n & 7 (identity matrix, no offsets).
  const Case cases[] = {
      {0x00, 1, 2, 11}, {0x00, 4, 2, 35}, {0x31, 1, 2, 9},  {0x31, 1, 5, 13},
      {0x31, 4, 2, 9},  {0x31, 5, 3, 41}, {0x30, 4, 2, 35}, {0x01, 4, 2, 35},
  };
  for (const Case &c : cases) {
    reg(0x06, c.mosaic);
    line(c.line);
    EXPECT_EQ(at(c.x, c.line - 1), idx(c.want)) << "mosaic " << int(c.mosaic) << " line " << c.line;
  }
  // Matrix: A = 2 (scale 1/2 in 8.8) doubles the texel step; C = $0100
  // shears rows down by one per column.
  reg(0x06, 0x00);
  reg16(0x1B, 0x0200);
  line(1);
  EXPECT_EQ(at(1, 0), idx(8 + 2 + 1));  // texel (2, 1)
  reg16(0x1B, 0x0100);
  reg16(0x1D, 0x0100);
  line(1);
  EXPECT_EQ(at(3, 0), idx(4 * 8 + 3 + 1));  // texel (3, 1 + 3)
}

// The colour-math kernel both renderers use, eight lanes at a time, over
// every pair of component values, with and without math and halving, both
// operations and every brightness, against the rule written out per
// component: the sum clamped to 31, the difference clamped to 0, halved
// first; then expand5 scaled by the brightness (and at full brightness the
// build that leaves the scaling out).
TEST(PixelKernel, ColourMathOverEveryInput) {
  using namespace ppu_tiles;
  for (int bright = 0; bright < 16; bright++) {
    for (int subtract = 0; subtract < 2; subtract++) {
      for (int a = 0; a < 32; a++) {
        for (int o = 0; o < 32; o++) {
          // The three components of each side take different values.
          const int ca[3] = {a, 31 - a, (a * 7) & 31}, co[3] = {o, (o * 5) & 31, 31 - o};
          const uint16_t c = (uint16_t)(ca[0] | ca[1] << 5 | ca[2] << 10 | 0x8000);  // bit 15 is ignored
          const uint16_t op = (uint16_t)(co[0] | co[1] << 5 | co[2] << 10);
          const Lanes16 math = {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF};
          const Lanes16 halve = {0, 0, 0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF};
          uint8_t out[32];
          blend_and_scale(splat(c), splat(op), math, halve, subtract, splat(17 * bright), out);
          if (bright == 15) {
            // The full-brightness build expands without scaling.
            uint8_t full[32];
            blend_and_scale<true>(splat(c), splat(op), math, halve, subtract, splat(255), full);
            ASSERT_EQ(memcmp(full, out, sizeof out), 0) << "subtract " << subtract << " a " << a << " o " << o;
          }
          for (int lane = 0; lane < 8; lane++) {
            for (int comp = 0; comp < 3; comp++) {
              int v = ca[comp];
              if (math[lane]) {
                v = subtract ? v - co[comp] : v + co[comp];
                if (halve[lane]) v >>= 1;
                v = v < 0 ? 0 : v > 31 ? 31 : v;
              }
              const int want = ((v << 3) | (v >> 2)) * bright / 15;
              // Bytes B, G, R, 0: component 0 (red) is byte 2.
              ASSERT_EQ(out[4 * lane + 2 - comp], want)
                  << "bright " << bright << " subtract " << subtract << " a " << a << " o " << o << " lane " << lane
                  << " component " << comp;
            }
            ASSERT_EQ(out[4 * lane + 3], 0);
          }
        }
      }
    }
  }
}

#if defined(__SSE2__)
// The portable build's expansion by products against the one by shifts,
// over every colour.
TEST(PixelKernel, ExpansionByProductsOverEveryColour) {
  using namespace ppu_tiles;
  for (int c = 0; c < 0x8000; c += 8) {
    Lanes16 v;
    for (int j = 0; j < 8; j++) v[j] = (uint16_t)(c + j);
    Lanes16 lo, hi, want_lo, want_hi;
    expand_fields_by_products(v, lo, hi);
    expand_fields(v, want_lo, want_hi);
    for (int j = 0; j < 8; j++) {
      ASSERT_EQ(lo[j], want_lo[j]) << "colour " << c + j;
      ASSERT_EQ(hi[j], want_hi[j]) << "colour " << c + j;
    }
  }
}
#endif

}  // namespace
