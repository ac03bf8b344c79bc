// Alternative (layer-by-layer) renderer: the same picture as the live
// compositor on busy scenes, the differences the two are meant to have,
// its tables, spans and depth words, and its widescreen hooks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "console/ppu/ppu_legacy.h"
#include "console/ppu/ppu_surfaces.h"
#include "console/ppu/widescreen.h"
#include "console/ppu/ws_shadow.h"
#include "support/ppu_scene.h"

namespace {

using testkit::Pixel;
using testkit::px555;
using testkit::rgb;

struct Rng {
  uint32_t s;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
};

// A busy scene written through the ports: random maps, characters, palette
// and sprites, with the registers of the case on top.
struct Scene {
  const char *name;
  uint8_t bgmode;
  uint8_t tm, ts;
  uint8_t cgwsel, cgadsub;
  uint16_t fixed;
  uint8_t inidisp;
  uint8_t bgsc_size;  // BGnSC bits 0-1 for every layer
  bool windows;       // window 1 on BG1, window 2 on the colour window
  uint8_t m7sel;
};

void PrintTo(const Scene &s, std::ostream *os) { *os << s.name; }

class AltVsLive : public testkit::PpuScene, public ::testing::WithParamInterface<Scene> {
 protected:
  void build(const Scene &c) {
    Rng rng{777u + c.bgmode * 13u + c.cgadsub};
    auto words = [&](uint16_t addr, int count, uint16_t mask) {
      reg(0x15, 0x80);
      reg(0x16, (uint8_t)addr), reg(0x17, (uint8_t)(addr >> 8));
      for (int i = 0; i < count; i++) {
        const uint16_t v = (uint16_t)(rng.next() & mask);
        reg(0x18, (uint8_t)v), reg(0x19, (uint8_t)(v >> 8));
      }
    };
    if ((c.bgmode & 7) == 7) {
      words(0x0000, 0x4000, 0xFFFF);
      reg16(0x1B, 0x00B5), reg16(0x1C, 0xFF4B), reg16(0x1D, 0x00B5), reg16(0x1E, 0x00B5);
      reg16(0x1F, 512), reg16(0x20, 512);
      reg16(0x0D, 384), reg16(0x0E, 400);
      reg(0x1A, c.m7sel);
    } else {
      // Maps $0000-$1FFF (four per layer when 64 x 64), characters above.
      words(0x0000, 0x2000, 0xFCFF);
      words(0x2000, 0x6000, 0xFFFF);
      for (int k = 0; k < 4; k++) reg((uint8_t)(0x07 + k), (uint8_t)((0x08 * k) | c.bgsc_size));
      reg(0x0B, 0x32);
      reg(0x0C, 0x54);
      reg16(0x0D, 37), reg16(0x0E, 11);
      reg16(0x0F, 300), reg16(0x10, 90);
      reg16(0x11, 5), reg16(0x12, 3);
      reg16(0x13, 700), reg16(0x14, 260);
    }
    reg(0x21, 0);
    for (int i = 0; i < 512; i++) reg(0x22, (uint8_t)rng.next());
    reg(0x01, 0x63);
    reg(0x02, 0), reg(0x03, 0);
    for (int i = 0; i < 128; i++) {
      const bool on = i < 72;
      reg(0x04, on ? (uint8_t)rng.next() : 0);
      reg(0x04, on ? (uint8_t)((i * 7) % 210) : 240);
      reg(0x04, (uint8_t)rng.next());
      reg(0x04, (uint8_t)(rng.next() & 0xFE));
    }
    for (int i = 0; i < 32; i++) reg(0x04, (uint8_t)(i < 8 ? 0xAA : rng.next() & 0x55));
    reg(0x05, c.bgmode);
    reg(0x2C, c.tm), reg(0x2D, c.ts);
    reg(0x30, c.cgwsel), reg(0x31, c.cgadsub);
    reg(0x32, (uint8_t)(0x20 | (c.fixed & 31)));
    reg(0x32, (uint8_t)(0x40 | ((c.fixed >> 5) & 31)));
    reg(0x32, (uint8_t)(0x80 | ((c.fixed >> 10) & 31)));
    if (c.windows) {
      reg(0x26, 40), reg(0x27, 200), reg(0x28, 90), reg(0x29, 150);
      reg(0x23, 0x02);  // window 1 on BG1
      reg(0x25, 0x28);  // window 2 on the colour window, window 1 on sprites
      reg(0x2E, 0x11);
      reg(0x2F, 0x01);
    }
    reg(0x00, c.inidisp);
  }
  std::vector<uint8_t> render(uint32_t flags) {
    PpuBeginDrawing(ppu, fb.data(), 1024, flags);
    std::fill(fb.begin(), fb.end(), 0xEE);
    frame();
    return std::vector<uint8_t>(fb.begin(), fb.begin() + 224 * 1024);
  }
};

TEST_P(AltVsLive, SameRowBytes) {
  const Scene &c = GetParam();
  build(c);
  const std::vector<uint8_t> live = render(0);
  const std::vector<uint8_t> alt = render(1);
  for (int row = 0; row < 224; row++) {
    const int at = row * 1024;
    if (memcmp(&live[at], &alt[at], 1024) == 0) continue;
    int x = 0;
    while (memcmp(&live[at + 4 * x], &alt[at + 4 * x], 4) == 0) x++;
    FAIL() << c.name << ": row " << row << " differs first at column " << x;
  }
}

const Scene kScenes[] = {
    {"mode0_plain", 0x00, 0x1F, 0x00, 0x00, 0x00, 0, 0x0F, 0, false, 0},
    {"mode0_64x64_dim", 0x00, 0x1F, 0x00, 0x00, 0x00, 0, 0x07, 3, false, 0},
    {"mode0_sub_add_half", 0x00, 0x13, 0x0C, 0x02, 0x5F, 0x0421, 0x0F, 1, false, 0},
    {"mode0_big_tiles", 0xF0, 0x1F, 0x00, 0x00, 0x00, 0, 0x0F, 2, false, 0},
    {"mode1_sub_add_half", 0x01, 0x17, 0x04, 0x02, 0x53, 0x1084, 0x0F, 1, false, 0},
    {"mode1_bg3_priority_sub_fixed", 0x09, 0x17, 0x00, 0x00, 0x9F, 0x294A, 0x0F, 0, false, 0},
    {"mode1_big_tiles_sub", 0x31, 0x17, 0x15, 0x02, 0x7F, 0x0000, 0x0C, 3, false, 0},
    {"mode1_no_sub_layers", 0x01, 0x17, 0x00, 0x02, 0x5F, 0x7C1F, 0x0F, 0, false, 0},
    {"mode1_math_never", 0x01, 0x17, 0x07, 0x32, 0x5F, 0x03E0, 0x0F, 0, false, 0},
    {"mode1_clip_always_fixed_white", 0x01, 0x17, 0x00, 0xC0, 0x3F, 0x7FFF, 0x0F, 0, false, 0},
    {"mode1_sub_subtract_half", 0x09, 0x13, 0x06, 0x02, 0xD3, 0x0000, 0x0A, 1, false, 0},
    {"mode1_windows", 0x01, 0x17, 0x04, 0x12, 0x53, 0x1084, 0x0F, 1, true, 0},
    {"mode0_windows_clip", 0x00, 0x1F, 0x00, 0x60, 0x1F, 0x0C63, 0x0F, 0, true, 0},
    {"mode1_windows_clip_outside_sub_half", 0x01, 0x17, 0x04, 0x42, 0x53, 0x1084, 0x0F, 1, true, 0},
    {"mode0_windows_clip_inside_fixed_half", 0x00, 0x1F, 0x00, 0x80, 0x5F, 0x0C63, 0x0B, 0, true, 0},
    {"mode7_repeat", 0x07, 0x11, 0x00, 0x00, 0x00, 0, 0x0F, 0, false, 0x00},
    {"mode7_tile0_outside_flip", 0x07, 0x11, 0x00, 0x00, 0x00, 0, 0x0F, 0, false, 0xC3},
    {"mode7_transparent_outside", 0x07, 0x11, 0x01, 0x02, 0x51, 0x0842, 0x0F, 0, false, 0x80},
};
INSTANTIATE_TEST_SUITE_P(Busy, AltVsLive, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene> &i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Small scenes

uint16_t ramp(int i) { return rgb(i & 31, (i >> 5) & 7, 3); }

class AltRender : public testkit::PpuScene {
 protected:
  void SetUp() override {
    PpuScene::SetUp();
    PpuBeginDrawing(ppu, fb.data(), 1024, 1);
    hide_all_sprites();
    for (int i = 1; i < 256; i++) color((uint8_t)i, ramp(i));
    color(0, rgb(0, 0, 9));
    // BGn map at $1000 + $400 * n, characters at $4000, sprites at $6000.
    for (int k = 0; k < 4; k++) reg((uint8_t)(0x07 + k), (uint8_t)(0x10 + 4 * k));
    reg(0x0B, 0x44);
    reg(0x0C, 0x44);
    reg(0x01, 0x03);
  }
  uint16_t map_base(int k) const { return (uint16_t)(0x1000 + 0x400 * k); }
  void fill_map(int k, uint16_t entry) { vram_fill(map_base(k), 0x400, entry); }
  uint16_t bg(int screen, int x) const { return ppu->bg_line[screen][x + kPpuLineOrigin]; }
  Pixel idx(int i) const { return px555(i ? ramp(i) : rgb(0, 0, 9)); }
};

TEST_F(AltRender, BrightnessTableEnds) {
  reg(0x00, 0x0F);
  line(1);
  const uint8_t *t = ppu->brightness_lut;
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 8);
  EXPECT_EQ(t[31], 255);
  EXPECT_EQ(t[32], 255);
  EXPECT_EQ(t[62], 255);
  EXPECT_EQ(t[63 + 62], 255);  // half table: (31 + 31) / 2
  EXPECT_EQ(t[63 + 63], 255);
  EXPECT_EQ(t[63 + 1], 0);  // 1 / 2 rounds down to 0
  EXPECT_EQ(t[63 + 3], 8);
  reg(0x00, 0x00);
  line(1);
  for (int i = 0; i < 127; i++) ASSERT_EQ(t[i], 0) << i;
  for (int x = 0; x < 256; x++) ASSERT_EQ(at(x, 0), (Pixel{0, 0, 0, 0})) << x;
}

TEST_F(AltRender, ModeZeroPaletteBlocksAndDepthWords) {
  reg(0x05, 0x00);
  reg(0x2C, 0x04);  // BG3 only
  tile_solid(0x4000, 2, 1, 1);
  fill_map(2, (uint16_t)(1 | (2 << 10)));  // palette 2, no priority
  line(5);
  EXPECT_EQ(bg(0, 100), 0x1240 + 2 * 4 + 1);  // depth 1, layer 2, index $49
  EXPECT_EQ(bg(0, 100) & 0xFF, 0x49);
  EXPECT_EQ(at(100, 4), idx(0x49));
  fill_map(2, (uint16_t)(1 | (2 << 10) | 0x2000));
  line(5);
  EXPECT_EQ(bg(0, 100), 0x3240 + 2 * 4 + 1);
}

TEST_F(AltRender, BgThreePriorityCoversTopSprites) {
  reg(0x2C, 0x14);  // BG3 and sprites
  tile_solid(0x4000, 2, 1, 1);
  tile_solid(0x6000, 4, 1, 3);
  fill_map(2, (uint16_t)(1 | 0x2000));
  sprite(0, 64, 10, attr(1, 4, 3));  // priority 3, depth 14
  for (uint8_t bgmode : {0x09, 0x01}) {
    reg(0x05, bgmode);
    for (uint32_t flags : {1u, 0u}) {
      PpuBeginDrawing(ppu, fb.data(), 1024, flags);
      line(12);
      const Pixel want = bgmode == 0x09 ? idx(1) : idx(0xC3);
      EXPECT_EQ(at(66, 11), want) << "bgmode " << int(bgmode) << " flags " << flags;
    }
  }
  PpuBeginDrawing(ppu, fb.data(), 1024, 1);
  reg(0x05, 0x09);
  line(12);
  EXPECT_EQ(bg(0, 66) >> 12, 0xF);
}

TEST_F(AltRender, ClipAlwaysThenAddWhiteGivesWhite) {
  reg(0x05, 0x01);
  reg(0x2C, 0x01);
  tile_solid(0x4000, 4, 1, 5);
  fill_map(0, 1);
  reg(0x30, 0xC0);
  reg(0x31, 0x21);  // add on BG1 and the backdrop
  reg(0x32, 0xFF);  // fixed colour $7FFF
  line(3);
  for (int x : {0, 77, 255}) EXPECT_EQ(at(x, 2), (Pixel{255, 255, 255, 0})) << x;
  reg(0x31, 0x00);  // no math: clipped to black
  line(3);
  EXPECT_EQ(at(77, 2), (Pixel{0, 0, 0, 0}));
}

// With half on, a span clipped to black adds the sub-screen colour whole;
// the span the colour window leaves alone is halved.
TEST_F(AltRender, ClippedSpanTakesTheSubScreenColourUnhalved) {
  reg(0x05, 0x01);
  reg(0x2C, 0x01);
  reg(0x2D, 0x02);
  tile_solid(0x4000, 4, 1, 1);
  fill_map(0, 1);
  fill_map(1, 0x0001 | (1 << 10));
  color(1, rgb(20, 10, 4));
  color(17, rgb(8, 30, 2));
  reg(0x25, 0x20);  // colour window = window 1, columns 10-100
  reg(0x26, 10), reg(0x27, 100);
  reg(0x30, 0x42);  // clip outside the colour window, add the sub screen
  reg(0x31, 0x41);  // half, on BG1
  line(1);
  for (int x : {0, 9, 101, 255}) EXPECT_EQ(at(x, 0), px555(rgb(8, 30, 2))) << x;
  for (int x : {10, 50, 100}) EXPECT_EQ(at(x, 0), px555(rgb(14, 20, 3))) << x;
}

TEST_F(AltRender, SpanStartingInsideATile) {
  reg(0x05, 0x00);
  reg(0x2C, 0x01);
  tile_columns(0x4000, 2, 1, {1, 2, 3, 1, 2, 3, 1, 2});
  fill_map(0, 1);
  // Window 1 = [10, 19], inverted: only [10, 20) lies outside the window.
  reg(0x26, 10), reg(0x27, 19);
  reg(0x23, 0x03);
  reg(0x2E, 0x01);
  line(1);
  const int want[10] = {3, 1, 2, 3, 1, 2, 1, 2, 3, 1};  // pixels 2-7, then 0-3
  for (int i = 0; i < 10; i++) EXPECT_EQ(bg(0, 10 + i) & 0xFF, want[i]) << 10 + i;
  EXPECT_EQ(bg(0, 9), 0x0500);
  EXPECT_EQ(bg(0, 20), 0x0500);
}

TEST_F(AltRender, PaletteTwoSpritesSkipMathPaletteFiveTakeIt) {
  reg(0x05, 0x01);
  reg(0x2C, 0x10);
  tile_solid(0x6000, 4, 1, 1);
  sprite(0, 16, 0, attr(1, 2, 0));
  sprite(1, 48, 0, attr(1, 5, 0));
  reg(0x30, 0x00);
  reg(0x31, 0x10);  // add the fixed colour on sprites
  reg(0x32, 0x3F);  // red 31
  line(2);
  EXPECT_EQ(at(18, 1), idx(0xA1));
  const uint16_t c = ramp(0xD1);
  EXPECT_EQ(at(50, 1), px555(rgb(31, (c >> 5) & 31, (c >> 10) & 31)));
}

TEST_F(AltRender, SubScreenClearedButNotDrawnUsesTheFixedColourUnhalved) {
  reg(0x05, 0x01);
  reg(0x2C, 0x01);
  reg(0x2D, 0x00);
  tile_solid(0x4000, 4, 1, 2);
  fill_map(0, 1);
  reg(0x30, 0x02);
  reg(0x31, 0x41);  // add, half, BG1
  reg(0x32, 0x24);  // red 4
  line(1);
  const uint16_t c = ramp(2);
  EXPECT_EQ(at(9, 0), px555(rgb((c & 31) + 4, (c >> 5) & 31, (c >> 10) & 31)));
}

// Where the two renderers differ by design.
TEST_F(AltRender, VerticalMosaicBlocksStartAtLineZero) {
  reg(0x05, 0x01);
  reg(0x2C, 0x01);
  tile_rows(0x4000, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  fill_map(0, 1);
  reg(0x06, 0x11);  // BG1, blocks of 2
  frame();
  // Line n shows tile row n & 7 of the block's first line: the alternative
  // renderer's blocks are 0-1, 2-3, ...; the live one's 1-2, 3-4, ...
  const Pixel alt2 = at(0, 1), alt3 = at(0, 2);
  EXPECT_EQ(alt2, idx(3));  // line 2: block start 2
  EXPECT_EQ(alt3, idx(3));  // line 3: block start 2
  PpuBeginDrawing(ppu, fb.data(), 1024, 0);
  frame();
  EXPECT_EQ(at(0, 1), idx(2));  // line 2: block start 1
  EXPECT_EQ(at(0, 2), idx(4));  // line 3: block start 3
}

TEST_F(AltRender, ModeFourBgOneGoesThroughTheMatrix) {
  fill_vram_zero();
  reg(0x05, 0x04);
  reg(0x2C, 0x01);
  reg(0x07, 0x00);
  reg(0x0B, 0x00);
  m7_tile_solid(3, 0x21);  // Mode 7 tile 3, pixel $21
  for (int c = 0; c < 128; c++) m7_map(c, 0, 3);
  reg16(0x1B, 0x0100), reg16(0x1E, 0x0100);
  line(1);
  EXPECT_EQ(at(5, 0), idx(0x21));
  EXPECT_EQ(bg(0, 5), 0x5021);
  // The live compositor draws mode 4 from the tilemap: word 0 of VRAM is
  // the map entry $2103 (tile 3), an 8-bit character at $0000.
  PpuBeginDrawing(ppu, fb.data(), 1024, 0);
  line(1);
  EXPECT_EQ(at(5, 0), idx(0));
}

TEST_F(AltRender, DirectColourIsNotDrawn) {
  reg(0x05, 0x03);
  reg(0x2C, 0x01);
  tile_solid(0x4000, 8, 1, 0xFF);
  fill_map(0, (uint16_t)(1 | (7 << 10)));
  reg(0x30, 0x01);
  line(1);
  EXPECT_EQ(at(3, 0), idx(0xFF));  // CGRAM, not the direct colour
  PpuBeginDrawing(ppu, fb.data(), 1024, 0);
  line(1);
  EXPECT_EQ(at(3, 0), (Pixel{231, 247, 247, 0}));
}

TEST_F(AltRender, ForcedBlankZeroesTheRowWithItsMargins) {
  PpuSetExtraSpace(ppu, 8);
  std::vector<uint8_t> wide((256 + 16) * 4 * 4, 0xEE);
  PpuBeginDrawing(ppu, wide.data(), (256 + 16) * 4, 1);
  reg(0x00, 0x8F);
  line(1);
  for (int i = 0; i < (256 + 16) * 4; i++) ASSERT_EQ(wide[i], 0) << i;
  EXPECT_EQ(wide[(256 + 16) * 4], 0xEE);
}

// ---------------------------------------------------------------------------
// Widescreen hooks

class AltWidescreen : public AltRender {
 protected:
  static constexpr int kM = 16, kW = 256 + 2 * kM;
  void SetUp() override {
    AltRender::SetUp();
    wide.assign((size_t)kW * 4 * 226, 0xEE);
    PpuSetExtraSpace(ppu, kM);
    PpuBeginDrawing(ppu, wide.data(), kW * 4, 1);
    reg(0x05, 0x01);
  }
  Pixel wat(int x, int row) const {
    const uint8_t *p = &wide[(size_t)row * kW * 4 + (size_t)(x + kM) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  std::vector<uint8_t> wide;
};

TEST_F(AltWidescreen, LayersReachIntoBothMargins) {
  reg(0x2C, 0x01);
  for (int t = 0; t < 4; t++) tile_solid(0x4000, 4, 1 + t, (uint8_t)(1 + t));
  // BG1 map: tile column c shows tile 1 + c % 4.
  for (int c = 0; c < 32; c++) vram(map_base(0) + c, {(uint16_t)(1 + c % 4)});
  line(1);
  EXPECT_EQ(wat(-16, 0), idx(1 + 30 % 4));  // column -16 is map column 30
  EXPECT_EQ(wat(-1, 0), idx(1 + 31 % 4));
  EXPECT_EQ(wat(0, 0), idx(1));
  EXPECT_EQ(wat(271, 0), idx(1 + 33 % 4));
}

TEST_F(AltWidescreen, MirrorPolicyReflectsTheScreenIntoTheMargins) {
  reg(0x2C, 0x01);
  tile_columns(0x4000, 4, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  fill_map(0, 1);
  PpuSetWidescreenLayerMirror(ppu, 0x01);
  line(1);
  EXPECT_EQ(wat(-1, 0), wat(1, 0));
  EXPECT_EQ(wat(-3, 0), wat(3, 0));
  EXPECT_EQ(wat(256, 0), wat(254, 0));
  EXPECT_EQ(wat(-1, 0), idx(2));
}

TEST_F(AltWidescreen, HudSplitMovesBgThreeOutwards) {
  reg(0x2C, 0x04);
  tile_columns(0x4000, 2, 1, {1, 2, 3, 1, 2, 3, 1, 2});
  fill_map(2, 1);
  PpuSetWidescreenHudAlwaysVisible(ppu, true);
  PpuSetWidescreenHudSplit(ppu, 40, 64, 192);  // lines below 40; HUD parts left of 64, right of 192
  line(10);
  // Column -16 shows source column 0; column 64 its own column; column 208
  // (192 + 16) source column 192.
  EXPECT_EQ(wat(-16, 9), idx(1));
  EXPECT_EQ(wat(-15, 9), idx(2));
  EXPECT_EQ(wat(64, 9), idx(1));
  EXPECT_EQ(wat(65, 9), idx(2));
  EXPECT_EQ(wat(208, 9), idx(1));
  EXPECT_EQ(wat(50, 9), idx(0));  // the gap [48, 64) stays empty: backdrop
  line(50);                        // below the split BG3 stays on the screen
  EXPECT_EQ(wat(-16, 49), idx(0));
  EXPECT_EQ(wat(0, 49), idx(1));
  // With no margins in use, the full-width row shows only HUD layers
  // outside the screen.
  PpuSetExtraSideSpace(ppu, 0, 0, 0);
  line(10);
  EXPECT_EQ(wat(-16, 9), idx(1));
  line(50);
  EXPECT_EQ(wat(-16, 49), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(wat(0, 49), idx(1));
}

TEST_F(AltWidescreen, WorldTileShadowFillsMarginTiles) {
  WsShadowReset();
  reg(0x2C, 0x01);
  tile_solid(0x4000, 4, 1, 1);
  tile_solid(0x4000, 4, 2, 2);
  fill_map(0, 1);
  reg(0x07, 0x10);
  WsShadowSetWorld(0, 256, 0);  // the screen's left edge is world column 32
  WsShadowFrame(ppu);
  ASSERT_TRUE(WsShadowLayerActive(0));
  WsShadowForceTile(0, 31, 0, 2);  // the tile left of the screen: tile 2
  line(1);
  EXPECT_EQ(wat(-1, 0), idx(2));
  EXPECT_EQ(wat(-8, 0), idx(2));
  EXPECT_EQ(wat(-9, 0), idx(1));  // world column 30 is not known: the map's own tile
  EXPECT_EQ(wat(0, 0), idx(1));
  WsShadowReset();
}

TEST_F(AltWidescreen, LineEnhancerRunsAfterEachScreen) {
  struct Calls {
    std::vector<int> screens;
  } calls;
  PpuSetWidescreenLineEnhancer(
      ppu, [](Ppu *, int line, int sub, void *ctx) {
        if (line == 7) static_cast<Calls *>(ctx)->screens.push_back(sub);
      },
      &calls);
  reg(0x2C, 0x01), reg(0x2D, 0x02);
  reg(0x30, 0x02), reg(0x31, 0x01);
  line(7);
  EXPECT_EQ(calls.screens, (std::vector<int>{0, 1}));
}

TEST_F(AltWidescreen, OverlaySlotLiftsTheLayerAndCutsIt) {
  std::vector<uint32_t> surface(288 * 240, 0x12345678);
  ASSERT_TRUE(PpuBindOverlaySurface(ppu, 0, surface.data(), 288 * 4));
  ASSERT_TRUE(PpuSetOverlayCapture(ppu, 0, 100, 0, 20, 10, 1));
  reg(0x2C, 0x01);
  tile_solid(0x4000, 4, 1, 3);
  fill_map(0, 1);
  line(2);
  const int left = (288 - 256) / 2;
  const uint16_t c = ramp(3);
  const uint32_t want = 0xFF000000u | (uint32_t)px555(c)[2] << 16 | (uint32_t)px555(c)[1] << 8 | px555(c)[0];
  EXPECT_EQ(surface[288 + 100 + left], want);
  EXPECT_EQ(surface[288 + 119 + left], want);
  EXPECT_EQ(surface[288 + 120 + left], 0u);  // cleared row outside the rectangle
  EXPECT_EQ(surface[0], 0x12345678u);        // rows of other lines untouched
  EXPECT_EQ(wat(105, 1), idx(0));            // cut from the picture
  EXPECT_EQ(wat(99, 1), idx(3));
  EXPECT_EQ(wat(120, 1), idx(3));
  line(20);  // outside the rectangle: drawn normally, row cleared
  EXPECT_EQ(wat(105, 19), idx(3));
  EXPECT_EQ(surface[288 * 19 + 100 + left], 0u);
}

}  // namespace
