// Live compositor per background mode: priority order, small scenes as
// exact bytes, offset-per-tile, hires and Mode 7 EXTBG, and agreement of
// the line path with the per-pixel priority walk on busy scenes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/ppu/ppu_isa.h"
#include "console/ppu/ppu_isa_internal.h"
#include "support/ppu_scene.h"

namespace {

using testkit::Pixel;
using testkit::px555;
using testkit::rgb;

uint16_t ramp(int i) { return rgb(i & 31, (i >> 5) & 7, 3); }

// Bits per pixel of BG1-BG4 by BGMODE & 7, as the tile data is written.
const int kDepth[8][4] = {{2, 2, 2, 2}, {4, 4, 2, 0}, {4, 4, 0, 0}, {8, 4, 0, 0},
                          {8, 2, 0, 0}, {4, 2, 0, 0}, {4, 0, 0, 0}, {8, 0, 0, 0}};

class PpuModes : public testkit::PpuScene {
 protected:
  void SetUp() override {
    PpuScene::SetUp();
    hide_all_sprites();
    for (int i = 1; i < 256; i++) color((uint8_t)i, ramp(i));
    color(0, rgb(0, 0, 9));
    // BGn map at $1000 + $400 * n, all characters at $4000, sprite
    // characters at $6000.
    for (int k = 0; k < 4; k++) reg((uint8_t)(0x07 + k), (uint8_t)(0x10 + 4 * k));
    reg(0x0B, 0x44);
    reg(0x0C, 0x44);
    reg(0x01, 0x03);
  }
  uint16_t map_base(int k) const { return (uint16_t)(0x1000 + 0x400 * k); }
  Pixel idx(int i) const { return px555(i ? ramp(i) : rgb(0, 0, 9)); }
};

// Which layer wins a column where each listed layer has a pixel of the
// given priority (-1: the layer has no pixel there).
TEST_F(PpuModes, PriorityOrderPerMode) {
  enum { BG1, BG2, BG3, BG4, OBJ, BACK };
  struct Case {
    uint8_t bgmode;
    int prio[4];
    int obj;
    int winner;
  };
  const Case cases[] = {
      {0x00, {0, 0, 0, 0}, -1, BG1},   {0x00, {0, 1, -1, -1}, -1, BG2}, {0x00, {-1, -1, 1, 1}, 0, BG3},
      {0x00, {-1, -1, 0, 0}, 0, OBJ},  {0x00, {0, -1, -1, -1}, 2, OBJ}, {0x00, {0, -1, -1, -1}, 1, BG1},
      {0x00, {-1, -1, 0, 1}, -1, BG4}, {0x00, {1, 1, 1, 1}, 3, OBJ},    {0x00, {-1, -1, -1, 0}, -1, BG4},
      {0x00, {-1, -1, -1, -1}, -1, BACK},
      {0x01, {0, 1, -1, 0}, -1, BG2},  {0x01, {-1, -1, 1, 0}, 1, OBJ},  {0x01, {-1, -1, 1, 0}, 0, BG3},
      {0x01, {-1, 0, 1, 0}, -1, BG2},  {0x01, {1, -1, 1, 0}, 3, OBJ},   {0x01, {-1, -1, 0, 0}, -1, BG3},
      {0x09, {1, 1, 1, 0}, 3, BG3},    {0x09, {-1, -1, 0, 0}, 0, OBJ},  {0x09, {0, -1, 0, 0}, -1, BG1},
      {0x09, {-1, -1, 0, 0}, 1, OBJ},
      {0x02, {0, 1, -1, -1}, -1, BG2}, {0x02, {0, 1, -1, -1}, 2, OBJ},  {0x02, {0, 0, -1, -1}, 0, BG1},
      {0x02, {-1, 0, -1, -1}, 0, OBJ}, {0x03, {1, 1, -1, -1}, 2, BG1},  {0x03, {0, 1, -1, -1}, 1, BG2},
      {0x04, {0, -1, -1, -1}, 1, OBJ}, {0x04, {1, -1, -1, -1}, 3, OBJ}, {0x05, {0, 0, -1, -1}, -1, BG1},
      {0x05, {-1, 1, -1, -1}, 1, BG2}, {0x06, {0, -1, -1, -1}, 1, OBJ}, {0x06, {0, -1, -1, -1}, 0, BG1},
      {0x06, {1, -1, -1, -1}, 2, BG1},
  };
  // Solid colour-1 tiles for every depth: 2 bpp tiles 1-2, 4 bpp tiles 2-3,
  // 8 bpp tile 3 (the second tile of each serves 16-pixel-wide hires tiles).
  tile_solid(0x4000, 2, 1, 1);
  tile_solid(0x4000, 2, 2, 1);
  tile_solid(0x4000, 4, 2, 1);
  tile_solid(0x4000, 4, 3, 1);
  tile_solid(0x4000, 8, 3, 1);
  tile_solid(0x6000, 4, 0, 1);
  for (const Case &c : cases) {
    const int mode = c.bgmode & 7;
    uint8_t tm = 0;
    for (int k = 0; k < 4; k++) {
      const int d = kDepth[mode][k];
      if (c.prio[k] < 0 || d == 0) {
        vram_fill(map_base(k), 0x400, 0);
        continue;
      }
      const int t = d == 2 ? 1 : d == 4 ? 2 : 3;
      vram_fill(map_base(k), 0x400, (uint16_t)(t | (k << 10) | (c.prio[k] << 13)));
      tm |= (uint8_t)(1 << k);
    }
    if (c.obj >= 0) {
      sprite(0, 96, 45, attr(0, 4, c.obj));
      tm |= 0x10;
    } else {
      sprite(0, 0, 240, 0);
    }
    reg(0x05, c.bgmode);
    reg(0x2C, tm);
    line(50);
    int want = 0;
    if (c.winner == OBJ) {
      want = 0xC1;
    } else if (c.winner != BACK) {
      const int d = kDepth[mode][c.winner];
      const int mul = d == 2 ? 4 : d == 4 ? 16 : 256;
      want = (1 + ((mode == 0 ? 8 * c.winner : 0) + c.winner) * mul) & 0xFF;
    }
    EXPECT_EQ(at(100, 49), idx(want)) << "bgmode " << int(c.bgmode) << " winner " << c.winner << " obj " << c.obj;
  }
}

// BG1 scrolled by 3 with a patterned tile, its mirror image and a solid
// high-priority tile; two priority-1 sprites over it, in front of the
// patterned tiles or behind them by mode, always behind the solid one.
TEST_F(PpuModes, SmallSceneBytesModes0To4) {
  struct Case {
    uint8_t bgmode;
    int bpp, palette, base;  // base: CGRAM index of colour 0 of the tiles
    bool obj1_over_bg1_low;  // modes 2-4 put priority-1 sprites over BG1 priority 0
  };
  const Case cases[] = {
      {0, 2, 1, 4, false}, {1, 4, 2, 32, false}, {2, 4, 3, 48, true}, {3, 8, 5, 0, true}, {4, 8, 1, 0, true},
  };
  const int S = 0xC5;  // sprite colour 5 of palette 4
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.bgmode));
    fill_vram_zero();
    tile_columns(0x4000, c.bpp, 2, {1, 2, 3, 1, 2, 3, 1, 0});
    tile_solid(0x4000, c.bpp, 4, 2);
    vram(map_base(0), {(uint16_t)(2 | (c.palette << 10)), (uint16_t)(0x4002 | (c.palette << 10)),
                       (uint16_t)(0x2004 | (c.palette << 10))});
    tile_columns(0x6000, 4, 0, {0, 5, 5, 0, 5, 5, 0, 5});
    sprite(0, 0, 0, attr(0, 4, 1));
    sprite(1, 16, 0, attr(0, 4, 1));
    reg(0x05, c.bgmode);
    reg16(0x0D, 3);
    reg(0x2C, 0x11);
    line(1);
    const int b = c.base;
    const bool o = c.obj1_over_bg1_low;
    const int want[24] = {1 + b, o ? S : 2 + b, o ? S : 3 + b, 1 + b, S, S, 1 + b, o ? S : 3 + b,
                          2 + b, 1 + b, 3 + b, 2 + b,
                          1 + b, 2 + b, 2 + b, 2 + b, 2 + b, 2 + b, 2 + b, 2 + b, 2 + b, S, 0, S};
    std::vector<Pixel> expected;
    for (int i : want) expected.push_back(idx(i));
    EXPECT_EQ(row_pixels(0, 0, 24), expected);
    EXPECT_EQ(at(200, 0), idx(0));
  }
}

// Modes 5 and 6 sample every second pixel of 16-pixel-wide tiles (the odd
// ones on the main screen).
TEST_F(PpuModes, SmallSceneBytesHires) {
  struct Case {
    uint8_t bgmode;
    int palette, base;
  };
  const Case cases[] = {{5, 1, 16}, {6, 2, 32}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.bgmode));
    fill_vram_zero();
    tile_columns(0x4000, 4, 2, {1, 2, 3, 1, 2, 3, 1, 0});
    tile_columns(0x4000, 4, 3, {4, 5, 6, 7, 8, 9, 10, 11});
    vram(map_base(0), {(uint16_t)(2 | (c.palette << 10)), (uint16_t)(0x4002 | (c.palette << 10))});
    reg(0x05, c.bgmode);
    reg(0x2C, 0x01);
    line(1);
    const int colours[16] = {2, 1, 3, 0, 5, 7, 9, 11, 10, 8, 6, 4, 1, 2, 3, 1};
    std::vector<Pixel> expected;
    for (int v : colours) expected.push_back(idx(v ? v + c.base : 0));
    EXPECT_EQ(row_pixels(0, 0, 16), expected);
    EXPECT_EQ(at(16, 0), idx(0));

    // The sub screen takes the even pixels: shown here through backdrop
    // math adding the sub screen to a black main screen.
    color(0, 0);
    reg(0x2C, 0x00);
    reg(0x2D, 0x01);
    reg(0x30, 0x02);
    reg(0x31, 0x20);
    line(1);
    const int sub_colours[16] = {1, 3, 2, 1, 4, 6, 8, 10, 11, 9, 7, 5, 0, 3, 1, 2};
    expected.clear();
    for (int v : sub_colours) expected.push_back(v ? idx(v + c.base) : Pixel{0, 0, 0, 0});
    EXPECT_EQ(row_pixels(0, 0, 16), expected);
    color(0, rgb(0, 0, 9));
    reg(0x2D, 0x00), reg(0x30, 0x00), reg(0x31, 0x00);
  }
}

// With interlace, modes 5 and 6 show BG row 2n + 1 - even_frame on line n.
TEST_F(PpuModes, HiresInterlaceRows) {
  tile_rows(0x4000, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  tile_rows(0x4000, 4, 3, {1, 2, 3, 4, 5, 6, 7, 8});
  vram_fill(map_base(0), 0x400, 2 | (1 << 10));
  reg(0x05, 0x05);
  reg(0x2C, 0x01);
  reg(0x33, 0x01);
  struct Step {
    int line, even_frame, colour;
  };
  const Step steps[] = {{0, 1, 0}, {1, 1, 3}, {3, 1, 7}, {0, 0, 0}, {1, 0, 4}, {2, 0, 6}};
  for (const Step &s : steps) {
    ppu_runLine(ppu, s.line);
    ASSERT_EQ(ppu->even_frame, s.even_frame);
    if (s.line) {
      EXPECT_EQ(at(10, s.line - 1), idx(16 + s.colour)) << "line " << s.line;
    }
  }
}

TEST_F(PpuModes, OffsetPerTile) {
  struct Case {
    uint8_t bgmode;
    int bpp;
    uint16_t row0[3], row1[3];  // BG3 map words, columns 0-2
    int colours[5];             // screen columns 0-7, 8-15, ... 32-39
  };
  const Case cases[] = {
      // Mode 2: horizontal from row 0 (BG1 valid bit $2000), vertical from row 1.
      {2, 4, {0x2000 | 40, 0x4000 | 16, 0}, {0, 0, 0x2000 | 8}, {1, 7, 3, 12, 5}},
      // Mode 4: one word per column; bit 15 makes it a vertical offset.
      {4, 8, {0xA000 | 8, 0x2000 | 40, 0}, {0, 0, 0x2000 | 8}, {1, 12, 8, 4, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.bgmode));
    fill_vram_zero();
    for (int t = 1; t <= 12; t++) tile_solid(0x4000, c.bpp, t, (uint8_t)t);
    std::vector<uint16_t> row0;
    for (int j = 0; j < 32; j++) row0.push_back((uint16_t)(j < 11 ? j + 1 : 0));
    reg(0x15, 0x80);
    for (int j = 0; j < 32; j++) vram((uint16_t)(map_base(0) + j), {row0[j]});
    vram_fill((uint16_t)(map_base(0) + 32), 32, 12);
    vram(map_base(2), {c.row0[0], c.row0[1], c.row0[2]});
    vram((uint16_t)(map_base(2) + 32), {c.row1[0], c.row1[1], c.row1[2]});
    reg(0x05, c.bgmode);
    reg(0x2C, 0x01);
    line(1);
    for (int g = 0; g < 5; g++) {
      for (int x = 8 * g; x < 8 * g + 8; x++) EXPECT_EQ(at(x, 0), idx(c.colours[g])) << "x " << x;
    }
  }
}

// Mode 6's offset-per-tile, where BG1's tiles are 16 hi-res pixels wide and
// BG1HOFS moves the layer two hi-res pixels a unit (one main-screen column).
// The console fetches one offset-table entry with each BG1 tile, so an
// entry moves a whole tile, from the tile's own first column on, whatever
// the fine scroll; its horizontal offset stands in for BG1HOFS and so counts
// in the same units (8 = two tiles), and its vertical one applies as in
// mode 2. (The reference console of tests/reference/ instead gives each
// entry 16 hi-res pixels that start half a tile off for most fine scrolls,
// splitting every tile between two entries, and moves by one hi-res pixel a
// unit: the mode6_opt cartridge's picture shows it.)
TEST_F(PpuModes, Mode6OffsetPerTile) {
  struct Run {
    int x0, x1, colour;  // main-screen columns x0-x1
  };
  struct Case {
    uint16_t hofs, bg3_hofs;
    std::vector<Run> runs;
  };
  // Map column j (row 0): the tile whose halves are colours 2j + 1 and
  // 2j + 2; map row 1 the same with palette 1 (colours + 16). Offset-table
  // entries: 0 horizontal 16 (two tiles on), 1 none, 2 vertical 8 (map
  // row 1), 3 none.
  const Case cases[] = {
      // Fine scroll 4: the tiles start at columns 4, 12, 20.
      {4, 0, {{0, 3, 2}, {4, 7, 7}, {8, 11, 8}, {12, 15, 5}, {16, 19, 6}, {20, 23, 23}, {24, 27, 24}}},
      // Fine scroll 3: at columns 5, 13, 21; the entries follow the tiles.
      {3, 0, {{0, 0, 1}, {1, 4, 2}, {5, 8, 7}, {9, 12, 8}, {13, 16, 5}, {17, 20, 6}, {21, 24, 23}, {25, 28, 24}}},
      // BG3 scrolled by one entry: the first tile column takes entry 1.
      {4, 8, {{0, 3, 2}, {4, 7, 3}, {8, 11, 4}, {12, 15, 21}, {16, 19, 22}, {20, 23, 7}, {24, 27, 8}}},
  };
  fill_vram_zero();
  for (int t = 0; t < 16; t++) tile_solid(0x4000, 4, t, (uint8_t)(t + 1));
  reg(0x15, 0x80);
  for (int j = 0; j < 32; j++) {
    vram((uint16_t)(map_base(0) + j), {(uint16_t)(2 * (j & 7))});
    vram((uint16_t)(map_base(0) + 32 + j), {(uint16_t)(2 * (j & 7) | 1 << 10)});
  }
  vram(map_base(2), {0x2000 | 16, 0, 0, 0});
  vram((uint16_t)(map_base(2) + 32), {0, 0, 0x2000 | 8, 0});
  reg(0x05, 0x06);
  reg(0x2C, 0x01);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "BG1HOFS " << c.hofs << ", BG3HOFS " << c.bg3_hofs);
    reg16(0x0D, c.hofs);
    reg16(0x11, c.bg3_hofs);
    line(1);
    for (const Run &r : c.runs)
      for (int x = r.x0; x <= r.x1; x++) EXPECT_EQ(at(x, 0), idx(r.colour)) << "x " << x;
  }
}

TEST_F(PpuModes, Mode7ExtBgPriorities) {
  reg(0x05, 0x07);
  reg16(0x1B, 0x0100);
  reg16(0x1E, 0x0100);
  tile_solid(0x6000, 4, 0, 1);
  struct Case {
    uint8_t setini, tm;
    uint8_t texel;
    int obj;   // sprite priority, -1 none
    int want;  // CGRAM index
  };
  const Case cases[] = {
      {0x00, 0x11, 0x05, 1, 0xC1}, {0x00, 0x11, 0x05, 0, 0x05}, {0x00, 0x11, 0x85, 0, 0x85},
      {0x40, 0x13, 0x85, 1, 0x05}, {0x40, 0x13, 0x85, 2, 0xC1}, {0x40, 0x13, 0x05, 1, 0xC1},
      {0x40, 0x13, 0x05, 0, 0x05}, {0x40, 0x12, 0x05, 0, 0xC1}, {0x40, 0x02, 0x05, -1, 0x05},
      {0x40, 0x13, 0x80, -1, 0x80}, {0x40, 0x12, 0x80, -1, 0x00},
  };
  for (const Case &c : cases) {
    m7_tile_solid(0, c.texel);
    if (c.obj >= 0) sprite(0, 96, 45, attr(0, 4, c.obj));
    else sprite(0, 0, 240, 0);
    reg(0x33, c.setini);
    reg(0x2C, c.tm);
    line(50);
    EXPECT_EQ(at(100, 49), idx(c.want)) << "setini " << int(c.setini) << " tm " << int(c.tm) << " texel "
                                        << int(c.texel) << " obj " << c.obj;
  }
}

// The line path against the per-pixel walk on random scenes of every mode.
class PpuBusyScenes : public PpuModes {
 protected:
  // Runs fn once with each build of the line loops the processor has
  // (ppu_isa.h), then goes back to the one in use.
  template <typename Fn>
  void for_each_isa(Fn fn) {
    const PpuIsa chosen = ppu_isa();
    for (PpuIsa isa : {kPpuIsaPortable, kPpuIsaAvx2}) {
      if (!ppu_set_isa(isa)) continue;
      SCOPED_TRACE(isa == kPpuIsaAvx2 ? "AVX2 build" : "portable build");
      fn();
      if (HasFailure()) break;
    }
    ppu_set_isa(chosen);
  }
  void line_path_matches_pixel_walk();
  void line_path_follows_changes();
  uint32_t seed = 1;
  uint32_t rnd() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  void random_scene(int eff_mode) {
    reg(0x15, 0x80);
    reg(0x16, 0), reg(0x17, 0);
    for (int i = 0; i < 0x8000; i++) {
      uint16_t w = (uint16_t)rnd();
      if ((rnd() & 3) == 0) w = 0;  // some transparency
      reg(0x18, (uint8_t)w), reg(0x19, (uint8_t)(w >> 8));
    }
    for (int i = 0; i < 256; i++) color((uint8_t)i, (uint16_t)rnd());
    for (int i = 0; i < 128; i++) sprite(i, (int)(rnd() & 511), (int)(rnd() & 255), (uint16_t)rnd(), rnd() & 1);
    uint8_t bgmode = (uint8_t)(eff_mode == 8 ? 0x09 : eff_mode == 9 ? 0x07 : eff_mode);
    bgmode |= (uint8_t)(rnd() & 0xF0);
    reg(0x05, bgmode);
    uint8_t setini = (uint8_t)(rnd() & 0x03);
    if (eff_mode == 9) setini |= 0x40;
    reg(0x33, setini);
    reg(0x01, (uint8_t)rnd());
    for (uint8_t r = 0x07; r <= 0x0C; r++) reg(r, (uint8_t)rnd());
    for (uint8_t r = 0x0D; r <= 0x14; r++) reg16(r, (uint16_t)rnd());
    reg(0x06, (rnd() & 1) ? (uint8_t)rnd() : 0);
    reg(0x1A, (uint8_t)rnd());
    for (uint8_t r = 0x1B; r <= 0x20; r++) reg16(r, (uint16_t)((rnd() & 0x3FF) - 0x200));
    for (uint8_t r = 0x23; r <= 0x2B; r++) reg(r, (uint8_t)rnd());
    reg(0x2C, (uint8_t)rnd()), reg(0x2D, (uint8_t)rnd());
    reg(0x2E, (rnd() & 1) ? (uint8_t)rnd() : 0), reg(0x2F, (rnd() & 1) ? (uint8_t)rnd() : 0);
    reg(0x30, (uint8_t)(rnd() & 0xF3));
    reg(0x31, (uint8_t)rnd());
    for (int i = 0; i < 3; i++) reg(0x32, (uint8_t)rnd());
    reg(0x00, (uint8_t)(rnd() & 0x0F));
    reg(0x03, (uint8_t)(rnd() & 0x80)), reg(0x02, (uint8_t)rnd());
  }
  // The sprite line buffer entry of column x (0-255) on line l, every
  // sprite examined afresh by the range and time rules (no margins or
  // widescreen settings in these scenes).
  std::vector<uint16_t> reference_sprites(int l) {
    std::vector<uint16_t> e(256, 0x0500);
    if (ppu->inidisp & 0x80) return e;
    static const int sizes[8][2] = {{8, 16}, {8, 32}, {8, 64}, {16, 32}, {16, 64}, {32, 64}, {16, 32}, {16, 32}};
    const int L = l - 1;
    const bool interlace = ppu->setini & 0x02;
    const int first = (ppu->oamaddh & 0x80) ? (ppu->oamaddl & 0xFE) >> 1 : 0;
    auto high = [&](int i, int bit) { return (ppu->high_oam[i >> 2] >> (2 * (i & 3) + bit)) & 1; };
    auto size_of = [&](int i) { return sizes[ppu->obsel >> 5][high(i, 1)]; };
    auto x_of = [&](int i) {
      const int x = (ppu->oam[2 * i] & 0xFF) | (high(i, 0) << 8);
      return x > 255 ? x - 512 : x;
    };
    int list[32], count = 0;
    for (int n = 0; n < 128; n++) {
      const int i = (first + n) & 127, y = ppu->oam[2 * i] >> 8, S = size_of(i);
      if (((L - y) & 255) >= (interlace ? S / 2 : S) || x_of(i) + S <= 0) continue;
      if (count == 32) break;
      list[count++] = i;
    }
    const int b1 = (ppu->obsel & 7) << 13, b2 = b1 + ((((ppu->obsel >> 3) & 3) + 1) << 12);
    int slivers = 0;
    for (int j = count - 1; j >= 0; j--) {
      const int i = list[j], y = ppu->oam[2 * i] >> 8, S = size_of(i), X = x_of(i);
      const uint16_t A = ppu->oam[2 * i + 1];
      int R = (L - y) & 255;
      if (interlace) R = (2 * R + (1 - ppu->even_frame)) & 255;
      if (A & 0x8000) R = (S - 1 - R) & 255;
      const int pal = (A >> 9) & 7;
      for (int c = 0; c < S; c += 8) {
        const int sx = X + c;
        if (sx <= -8 || sx > 255) continue;
        if (++slivers > 34) return e;
        const int u = (A & 0x4000) ? S - 1 - c : c;
        const int tr = ((A >> 4) & 0xF) + (R >> 3), tc = ((A & 0xF) + (u >> 3)) & 0xF;
        const int w = (((A & 0x100) ? b2 : b1) + ((tr << 4) | tc) * 16 + (R & 7)) & 0x7FFF;
        const uint32_t p = ppu->vram[w] | (uint32_t)ppu->vram[(w + 8) & 0x7FFF] << 16;
        for (int px = 0; px < 8; px++) {
          const int s = (A & 0x4000) ? px : 7 - px;
          const int colour = ((p >> s) & 1) | ((p >> (s + 7)) & 2) | ((p >> (s + 14)) & 4) | ((p >> (s + 21)) & 8);
          if (colour && sx + px >= 0 && sx + px < 256)
            e[sx + px] = (uint16_t)(0x2400 | ((A >> 12) & 3) << 14 | (pal < 4 ? 0x0200 : 0) |
                                    (0x80 + 16 * pal + colour));
        }
      }
    }
    return e;
  }
  // Frame-buffer bytes the per-pixel walk gives for column x.
  Pixel reference(int x, int l) {
    int r, g, b;
    const int Lm = ppu_resolve_pixel(ppu, x, l, 0, &r, &g, &b);
    const bool cw = ppu_window_contains(ppu, 5, x);
    const int clip = ppu->cgwsel >> 6, prevent = (ppu->cgwsel >> 4) & 3;
    const bool clipped = clip == 3 || (clip == 2 && cw) || (clip == 1 && !cw);
    if (clipped) r = g = b = 0;
    const bool math = Lm <= 5 && ((ppu->cgadsub >> Lm) & 1) &&
                      (prevent == 0 || (prevent == 1 && cw) || (prevent == 2 && !cw));
    if (math) {
      int r2 = ppu->fixed_color & 31, g2 = (ppu->fixed_color >> 5) & 31, b2 = (ppu->fixed_color >> 10) & 31;
      bool half = (ppu->cgadsub & 0x40) && !clipped;  // a pixel clipped to black is not halved
      if (ppu->cgwsel & 2) {
        int sr, sg, sb;
        if (ppu_resolve_pixel(ppu, x, l, 1, &sr, &sg, &sb) != 5) r2 = sr, g2 = sg, b2 = sb;
        else half = false;
      }
      const int sign = (ppu->cgadsub & 0x80) ? -1 : 1;
      int *c[3] = {&r, &g, &b};
      const int o[3] = {r2, g2, b2};
      for (int i = 0; i < 3; i++) {
        int v = *c[i] + sign * o[i];
        if (half) v >>= 1;
        *c[i] = v < 0 ? 0 : v > 31 ? 31 : v;
      }
    }
    const int br = ppu->inidisp & 15;
    auto out = [&](int v) { return (uint8_t)(((v << 3) | (v >> 2)) * br / 15); };
    return {out(b), out(g), out(r), 0};
  }
};

TEST_F(PpuBusyScenes, LinePathMatchesPixelWalk) {
  for_each_isa([&] { line_path_matches_pixel_walk(); });
}

void PpuBusyScenes::line_path_matches_pixel_walk() {
  for (int eff = 0; eff < 10; eff++) {
    for (int s = 0; s < 4; s++) {
      seed = (uint32_t)(eff * 100 + s + 1);
      random_scene(eff);
      ppu_runLine(ppu, 0);
      for (int l : {1, 2, 77, 150, 224}) {
        ppu_runLine(ppu, l);
        int mismatches = 0;
        for (int x = 0; x < 256 && mismatches < 3; x++) {
          if (at(x, l - 1) != reference(x, l)) {
            ADD_FAILURE() << "mode " << eff << " seed " << s << " line " << l << " x " << x;
            mismatches++;
          }
        }
        if (mismatches) return;
      }
    }
  }
}

// Layers of 8 x 8 tiles without mosaic (their rows are drawn many tiles at
// a time, a tile to a vector lane): more random scenes of the modes that
// have them, every scroll, map size and base drawn at random.
TEST_F(PpuBusyScenes, SmallTileRowsMatchPixelWalk) {
  for_each_isa([&] {
    for (int eff : {0, 1, 3, 4, 8}) {
      for (int s = 0; s < 24; s++) {
        seed = (uint32_t)(eff * 1000 + s + 7);
        random_scene(eff);
        reg(0x05, (uint8_t)(ppu->bgmode & 0x0F));
        reg(0x06, 0);
        ppu_runLine(ppu, 0);
        for (int l : {1, 2, 3, 64, 129, 200, 223, 224}) {
          ppu_runLine(ppu, l);
          for (int x = 0; x < 256; x++) {
            if (at(x, l - 1) != reference(x, l)) {
              FAIL() << "mode " << eff << " seed " << s << " line " << l << " x " << x;
            }
          }
        }
      }
    }
  });
}

// Colour math with the fixed colour over runs of lines: the fixed colour,
// the operation, a palette entry, the brightness or the clip and colour
// window change after runs of one to four lines, so that lines are drawn
// both pixel by pixel and through a table made for their run.
TEST_F(PpuBusyScenes, FixedColourMathRunsMatchPixelWalk) {
  for_each_isa([&] {
    for (int s = 0; s < 20; s++) {
      seed = (uint32_t)(s * 31 + 5);
      const int eff = (int)(rnd() % 10);
      random_scene(eff);
      reg(0x30, (uint8_t)(rnd() & 0xF0));  // no sub-screen operand, no direct colour
      reg(0x31, (uint8_t)(rnd() | 0x01));
      ppu_runLine(ppu, 0);
      int run = 0;
      for (int l = 1; l <= 224; l++) {
        if (run-- <= 0) {
          run = (int)(rnd() % 4);
          switch (rnd() % 6) {
            case 0: reg(0x31, (uint8_t)rnd()); break;
            case 1: color((uint8_t)rnd(), (uint16_t)rnd()); break;
            case 2: reg(0x00, (uint8_t)(rnd() & 0x0F)); break;
            case 3: reg(0x30, (uint8_t)(rnd() & 0xF0)); break;
            default:
              for (int n = 0; n < 3; n++) reg(0x32, (uint8_t)rnd());
              break;
          }
        }
        ppu_runLine(ppu, l);
        for (int x = 0; x < 256; x++)
          if (at(x, l - 1) != reference(x, l)) FAIL() << "mode " << eff << " seed " << s << " line " << l << " x " << x;
      }
    }
  });
}

// Register and memory changes between the lines of a frame, one of each
// kind the line path keeps work for from line to line: map rows and
// characters (through the ports, and written straight into VRAM as the CPU
// bus's shortcut does), scrolls, map bases and sizes, character bases,
// mosaic, mode, single colours, colour math, brightness, windows and the
// sprite table. Each drawn line must still be the per-pixel walk's, and
// its sprite line buffer that of every sprite examined afresh.
TEST_F(PpuBusyScenes, LinePathFollowsChangesBetweenLines) {
  for_each_isa([&] { line_path_follows_changes(); });
}

void PpuBusyScenes::line_path_follows_changes() {
  for (int eff = 0; eff < 10; eff++) {
    seed = (uint32_t)(eff * 100 + 77);
    random_scene(eff);
    ppu_runLine(ppu, 0);
    for (int l = 1; l <= 224; l++) {
      const int changes = (rnd() & 1) ? (int)(rnd() % 4) : 0;
      for (int c = 0; c < changes; c++) {
        const int k = (int)(rnd() & 3);
        switch (rnd() % 13) {
          case 0: {  // a few words of a layer's map row
            const uint16_t a = (uint16_t)(((ppu->bgsc[k] & 0xFC) << 8) + (rnd() & 0x7FF));
            reg(0x16, (uint8_t)a), reg(0x17, (uint8_t)(a >> 8));
            for (int n = (int)(rnd() % 8); n >= 0; n--) reg(0x18, (uint8_t)rnd()), reg(0x19, (uint8_t)rnd());
            break;
          }
          case 1:  // a word straight into VRAM (maps, characters, Mode 7)
            ppu->vram[rnd() & 0x7FFF] = (uint16_t)rnd();
            break;
          case 2: reg16((uint8_t)(0x0D + 2 * k), (uint16_t)rnd()); break;  // horizontal scroll
          case 3: reg16((uint8_t)(0x0E + 2 * k), (uint16_t)rnd()); break;  // vertical scroll
          case 4: reg((uint8_t)(0x07 + k), (uint8_t)rnd()); break;          // map base and size
          case 5: reg((uint8_t)(0x0B + (k >> 1)), (uint8_t)rnd()); break;   // character bases
          case 6: reg(0x06, (uint8_t)rnd()); break;                         // mosaic
          case 7: reg(0x05, (uint8_t)((ppu->bgmode & 0xF8) | (rnd() & 7))); break;
          case 8: color((uint8_t)rnd(), (uint16_t)rnd()); break;
          case 9:
            reg(0x30, (uint8_t)(rnd() & 0xF3));
            reg(0x31, (uint8_t)rnd());
            reg(0x32, (uint8_t)rnd());
            break;
          case 10: reg(0x00, (uint8_t)(rnd() & 0x0F)); break;
          case 11:
            reg((uint8_t)(0x26 + (rnd() & 3)), (uint8_t)rnd());
            reg((uint8_t)(0x23 + (rnd() % 3)), (uint8_t)rnd());
            break;
          default:  // a sprite, or one word of the sprite table alone
            if (rnd() & 1) {
              sprite((int)(rnd() & 127), (int)(rnd() & 511), (int)(rnd() & 255), (uint16_t)rnd(), rnd() & 1);
            } else {
              ppu->oam[rnd() & 255] = (uint16_t)rnd();
            }
            break;
        }
      }
      ppu_runLine(ppu, l);
      const std::vector<uint16_t> sprites = reference_sprites(l);
      for (int x = 0; x < 256; x++) {
        if (obj(x) != sprites[x]) FAIL() << "sprites, mode " << eff << " line " << l << " x " << x;
        if (at(x, l - 1) != reference(x, l)) FAIL() << "mode " << eff << " line " << l << " x " << x;
      }
    }
  }
}

}  // namespace
