// Host surfaces beside the frame buffer: HD Mode 7, overlay surfaces and
// the Mode 2 layer capture; and a restored save block of extreme register
// values drawn by every renderer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "console/ppu/ppu_surfaces.h"
#include "console/saveload.h"
#include "support/ppu_scene.h"

namespace {

using testkit::Pixel;
using testkit::px555;
using testkit::rgb;

// The low five bits go to red and the top three to green, so indices 0-255 give 256 different
// colours and a wrong palette index shows up as a wrong colour. For example ramp(0x92) is rgb(18,
// 4, 18).
uint16_t ramp(int i) { return rgb(i & 31, (i >> 5) & 7, (i >> 3) & 31); }

// Packs bytes 0-2 with byte 0 lowest and leaves byte 3 out, so the top byte of the result is 0.
// Overlay pixels carry 0xFF there, which the overlay test has to OR in.
uint32_t word_of(Pixel p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16; }

// ---------------------------------------------------------------------------
// HD Mode 7

class HdMode7 : public testkit::PpuScene {
 protected:
  void SetUp() override {
    PpuScene::SetUp();
    hide_all_sprites();
    for (int i = 1; i < 256; i++) color((uint8_t)i, ramp(i));
    // Index 0 gets a colour that no ramp index from 1 up produces, so the backdrop can be told
    // from a drawn pixel.
    color(0, rgb(0, 0, 9));
    fill_vram_zero();
    // Tile 1: pixel (x, y) has colour 1 + x + 8y; tile 0 is solid $70.
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) m7_pixel(1, x, y, (uint8_t)(1 + x + 8 * y));
    m7_tile_solid(0, 0x70);
    // With $2115 at 0 the VRAM address steps after each low byte. The 16384 writes to $2118 below
    // therefore fill the map with tile 1 and leave the tile pixels, which sit in the high bytes,
    // as drawn above.
    reg(0x15, 0x00), reg(0x16, 0), reg(0x17, 0);
    for (int i = 0; i < 128 * 128; i++) reg(0x18, 1);
    reg(0x05, 0x07);
    reg(0x2C, 0x01);
    // Matrix A and D are 8.8 fixed point, so 0x0100 is 1.0: one texel per console pixel. Tests
    // that need another scale overwrite A afterwards.
    reg16(0x1B, 0x0100), reg16(0x1E, 0x0100);
  }
  // Sizes the surface for 224 lines at the given scale and fills it with a pattern, so words the
  // renderer leaves alone stay recognisable. assign() may move the storage, so the new pointer is
  // bound in the same call, before another line is drawn.
  bool bind(uint32_t scale, uint32_t width = 256) {
    pitch = (uint64_t)width * scale * 4;
    surface.assign((size_t)(pitch / 4) * scale * 224, 0xABABABAB);
    return PpuBindMode7HdSurface(ppu, surface.data(), surface.size() * 4, pitch, width, 224, scale);
  }
  // Takes a 1-based line, a sub-row r and a sub-column s. With scale 2 and width 256, sub(10, 1,
  // 3, 0, 2) reads word (9 * 2 + 1) * 512 + 6 = 9734.
  uint32_t sub(int line, int r, int x, int s, int scale) const {
    return surface[((size_t)(line - 1) * scale + r) * (pitch / 4) + (size_t)x * scale + s];
  }
  // The row is 0-based here while sub() counts lines from 1, so line L is compared with row L - 1.
  uint32_t fbw(int x, int row) const { return word_of(at(x, row)); }
  std::vector<uint32_t> surface;
  // In bytes; set by bind() and divided by 4 in sub() to step in words.
  uint64_t pitch = 0;
};

TEST_F(HdMode7, BindingIsCheckedAndKeptOnRefusal) {
  // Exactly the largest accepted surface: pitch 12800 times 240 * 4 rows is 12288000 bytes, the
  // size of this buffer.
  std::vector<uint32_t> mem(800 * 4 * 240 * 4);
  const size_t size = mem.size() * 4;
  struct Case {
    uint32_t width, height, scale;
    uint64_t pitch;
    size_t size;
    bool ok;
  };
  // Apart from the width, height and scale limits, the last three rows test the memory layout:
  // 2044 is less than 256 * 2 * 4 = 2048 bytes per row, 2050 is not a multiple of 4, and the last
  // buffer is four bytes short of 448 rows.
  const Case cases[] = {
      {256, 224, 2, 2048, size, true},  {800, 240, 4, 12800, size, true}, {801, 224, 1, 3204, size, false},
      {257, 224, 1, 1028, size, false}, {255, 224, 1, 1024, size, false}, {256, 0, 1, 1024, size, false},
      {256, 241, 1, 1024, size, false}, {256, 224, 5, 5120, size, false}, {256, 224, 0, 1024, size, false},
      {256, 224, 2, 2044, size, false}, {256, 224, 2, 2050, size, false}, {256, 224, 2, 2048, 2048 * 448 - 4, false},
  };
  for (const Case &c : cases) {
    // Each case starts from a valid binding 256 wide, which is what a refused call must leave in
    // place.
    ASSERT_TRUE(PpuBindMode7HdSurface(ppu, mem.data(), size, 1024, 256, 1, 1));
    EXPECT_EQ(PpuBindMode7HdSurface(ppu, mem.data(), c.size, c.pitch, c.width, c.height, c.scale), c.ok)
        << c.width << "x" << c.height << " scale " << c.scale << " pitch " << c.pitch;
    if (!c.ok) {
      EXPECT_EQ(ppu->m7hd_width, 256u);  // the old binding stays
    }
  }
  // A pixel pointer two bytes off 32-bit alignment is refused even though the pitch and dimensions
  // are valid.
  EXPECT_FALSE(PpuBindMode7HdSurface(ppu, reinterpret_cast<uint32_t *>(reinterpret_cast<uint8_t *>(mem.data()) + 2),
                                     size, 1024, 256, 1, 1));
  EXPECT_FALSE(PpuBindMode7HdSurface(nullptr, mem.data(), size, 1024, 256, 1, 1));
  // Null pixels mean unbind: the call succeeds and the zero dimensions are not checked.
  EXPECT_TRUE(PpuBindMode7HdSurface(ppu, nullptr, 0, 0, 0, 0, 0));
  EXPECT_EQ(ppu->m7hd_pixels, nullptr);
  EXPECT_EQ(ppu->m7hd_scale, 0u);
}

TEST_F(HdMode7, ScaleOneCopiesEveryLine) {
  // 0x00B5 is 181/256, about 0.707, and 0xFF4B is its negative, so the matrix turns the picture by
  // 45 degrees without scaling it. Both coordinates then change along a line, which exposes any
  // difference in stepping or rounding.
  reg16(0x1B, 0x00B5), reg16(0x1C, 0xFF4B), reg16(0x1D, 0x00B5), reg16(0x1E, 0x00B5);
  reg16(0x0D, 300), reg16(0x0E, 200);
  ASSERT_TRUE(bind(1));
  frame();
  for (int row = 0; row < 224; row++)
    ASSERT_EQ(memcmp(&surface[(size_t)row * 256], &fb[(size_t)row * 1024], 1024), 0) << row;
}

TEST_F(HdMode7, SubPixelsSampleBetweenTheConsolePixels) {
  reg16(0x1B, 0x0200);  // two texels per console pixel across
  ASSERT_TRUE(bind(2));
  frame();
  for (int line = 1; line <= 224; line++) {
    for (int x = 0; x < 256; x++) {
      // Sub-pixel (0, 0) samples where the frame buffer's pixel does.
      ASSERT_EQ(sub(line, 0, x, 0, 2), fbw(x, line - 1)) << line << " " << x;
      const int odd = 1 + ((2 * x + 1) & 7) + 8 * (line & 7);
      ASSERT_EQ(sub(line, 0, x, 1, 2), word_of(px555(ramp(odd)))) << line << " " << x;
      ASSERT_EQ(sub(line, 1, x, 1, 2), sub(line, 0, x, 1, 2));  // half a texel down: the same row
    }
  }
}

// Colour math on the surface as in the frame buffer, halving included:
// with half on, the pixels the colour window clips to black take the fixed
// colour whole.
TEST_F(HdMode7, ColourMathAsInTheFrameBuffer) {
  reg(0x25, 0x20);  // colour window = window 1, columns 10-100
  reg(0x26, 10), reg(0x27, 100);
  reg(0x30, 0x40);  // clip outside the colour window
  reg(0x31, 0x41);  // add the fixed colour to BG1, halved
  // Bits 5, 6 and 7 pick red, green and blue and the low five bits give the value, so the three
  // writes build the fixed colour (31, 4, 8).
  reg(0x32, 0x3F), reg(0x32, 0x44), reg(0x32, 0x88);
  ASSERT_TRUE(bind(2));
  frame();
  for (int line = 1; line <= 224; line++)
    for (int x = 0; x < 256; x++) ASSERT_EQ(sub(line, 0, x, 0, 2), fbw(x, line - 1)) << line << " " << x;
  // Column 0 is outside the window, so BG1 is black there and the fixed colour arrives unhalved;
  // halving would give (15, 2, 4).
  EXPECT_EQ(fbw(0, 0), word_of(px555(rgb(31, 4, 8))));
}

TEST_F(HdMode7, OutsideTheMapByM7sel) {
  // The scroll is a signed 13-bit value, so -64 is stored as 0x1FC0. Screen column 0 shows texel
  // -64 and column 64 shows texel 0.
  reg16(0x0D, (uint16_t)(-64 & 0x1FFF));  // columns 0-63 lie left of the map
  ASSERT_TRUE(bind(2));
  struct Case {
    uint8_t m7sel;
    uint32_t want;
  };
  const Case cases[] = {
      {0x00, word_of(px555(ramp(1 + 8 * 1)))},  // wraps into tile 1 (texel x 960, row 1)
      {0x80, word_of(px555(rgb(0, 0, 9)))},     // transparent: the backdrop
      {0xC0, word_of(px555(ramp(0x70)))},       // tile 0
  };
  for (const Case &c : cases) {
    reg(0x1A, c.m7sel);
    line(1);
    EXPECT_EQ(sub(1, 0, 0, 0, 2), c.want) << int(c.m7sel);
    // Column 8 is texel -56, again the first column of a tile, and sub-row 1 is still texel row 1,
    // so the expected colour is the same as at column 0.
    EXPECT_EQ(sub(1, 1, 8, 0, 2), c.want) << int(c.m7sel);
    // Texel 0 is on the map, so the M7SEL setting must not affect it.
    EXPECT_EQ(sub(1, 0, 64, 0, 2), word_of(px555(ramp(1 + 8)))) << int(c.m7sel);
  }
}

TEST_F(HdMode7, LinesInAnOverlayBandAreCopied) {
  reg16(0x1B, 0x0200);
  ASSERT_TRUE(bind(2));
  std::vector<uint32_t> overlay(256 * 240);
  ASSERT_TRUE(PpuBindOverlaySurface(ppu, 0, overlay.data(), 1024));
  ASSERT_TRUE(PpuSetOverlayCapture(ppu, 0, 0, 0, 256, 10, 0));
  frame();
  for (int x = 0; x < 256; x++) {
    ASSERT_EQ(sub(10, 0, x, 1, 2), fbw(x, 9)) << x;  // copied: both sub-pixels the console pixel
    ASSERT_EQ(sub(10, 1, x, 0, 2), fbw(x, 9)) << x;
  }
  // With A at 2.0 the second sub-pixel shows texel 1 and the console pixel texel 0, so a copied
  // line would make these equal.
  EXPECT_NE(sub(11, 0, 0, 1, 2), fbw(0, 10));  // rendered
}

TEST_F(HdMode7, IneligibleLinesAreCopiedAndMismatchedWidthsBlanked) {
  reg16(0x1B, 0x0200);
  ASSERT_TRUE(bind(2));
  reg(0x33, 0x08);  // pseudo-hires: not rendered sharp
  line(5);
  EXPECT_EQ(sub(5, 1, 3, 1, 2), fbw(3, 4));
  reg(0x33, 0x00);
  ASSERT_TRUE(bind(2, 288));  // a margin the frame buffer does not have
  line(5);
  for (int x = 0; x < 288; x++) ASSERT_EQ(sub(5, 1, x, 1, 2), 0u) << x;
  EXPECT_EQ(sub(6, 0, 0, 0, 2), 0xABABABABu);
}

// ---------------------------------------------------------------------------
// Overlay surfaces

class Overlay : public testkit::PpuScene {
 protected:
  void SetUp() override {
    PpuScene::SetUp();
    hide_all_sprites();
    for (int i = 1; i < 256; i++) color((uint8_t)i, ramp(i));
    color(0, rgb(0, 0, 9));
    // Name base 3 puts the sprite tiles at word address 0x6000, where the sprite test below stores
    // its tile.
    reg(0x01, 0x03);
    reg(0x05, 0x01);
  }
};

TEST_F(Overlay, BindingPitches) {
  // The bind call takes no buffer size, so this holds 240 rows at the widest accepted pitch, 800
  // pixels or 3200 bytes.
  std::vector<uint32_t> mem(800 * 240);
  struct Case {
    int slot;
    uint32_t pitch;
    bool ok;
  };
  const Case cases[] = {{0, 1020, false}, {0, 1024, true}, {4, 3200, true}, {4, 3204, false},
                        {1, 1026, false}, {5, 1024, false}, {-1, 1024, false}};
  for (const Case &c : cases)
    EXPECT_EQ(PpuBindOverlaySurface(ppu, c.slot, mem.data(), c.pitch), c.ok) << c.slot << " " << c.pitch;
  ASSERT_TRUE(PpuSetOverlayCapture(ppu, 4, 0, 0, 10, 10, 1));
  EXPECT_TRUE(PpuBindOverlaySurface(ppu, 4, nullptr, 0));  // clears binding and rectangle
  EXPECT_EQ(ppu->overlay_pixels[4], nullptr);
  EXPECT_EQ(ppu->overlay_pitch[4], 0u);
  EXPECT_EQ(ppu->overlay_capture[4].x1, 0);
  EXPECT_EQ(ppu->overlay_capture[4].oam_count, 0);
}

TEST_F(Overlay, CaptureRectanglesAreClipped) {
  // Arguments are x, y, width, height and flags. Columns are clipped to -272 to 528, the span of
  // an 800-pixel surface around the 256-pixel screen, and rows to 0 to 240. Here -300 + 100 gives
  // the right edge -200, and -5 + 300 = 295 is cut to 240.
  ASSERT_TRUE(PpuSetOverlayCapture(ppu, 2, -300, -5, 100, 300, 3));
  const OverlayCapture &c = ppu->overlay_capture[2];
  EXPECT_EQ(c.x0, -272);
  EXPECT_EQ(c.x1, -200);
  EXPECT_EQ(c.y0, 0);
  EXPECT_EQ(c.y1, 240);
  EXPECT_EQ(c.cut, 1);
  EXPECT_EQ(c.oam_count, 0);
  EXPECT_FALSE(PpuSetOverlayCapture(ppu, 2, 600, 0, 10, 10, 0));  // clipped away
  EXPECT_FALSE(PpuSetOverlayCapture(ppu, 2, 0, 0, 0, 10, 0));
  EXPECT_FALSE(PpuSetOverlayCapture(ppu, 2, 0, 0, 10, -1, 0));
  EXPECT_FALSE(PpuSetOverlayCapture(ppu, 5, 0, 0, 10, 10, 0));
  EXPECT_EQ(ppu->overlay_capture[2].x0, -272);  // refusals change nothing
  ASSERT_TRUE(PpuSetOverlayCapture(ppu, 4, 500, 230, 100, 100, 0));
  EXPECT_EQ(ppu->overlay_capture[4].x1, 528);
  EXPECT_EQ(ppu->overlay_capture[4].y1, 240);
  EXPECT_EQ(ppu->overlay_capture[4].oam_first, 0);
  // Slot 4 starts with all 128 sprites selected, whereas slot 2 above got a count of 0.
  EXPECT_EQ(ppu->overlay_capture[4].oam_count, 128);
  PpuClearOverlayCaptures(ppu);
  EXPECT_EQ(ppu->overlay_capture[2].x1, 0);
}

TEST_F(Overlay, SpriteRange) {
  EXPECT_FALSE(PpuSetOverlayOamRange(ppu, 100, 28));  // no rectangle yet
  ASSERT_TRUE(PpuSetOverlayCapture(ppu, 4, 0, 0, 256, 224, 0));
  EXPECT_TRUE(PpuSetOverlayOamRange(ppu, 100, 28));
  // First plus count may reach 128 but not pass it: 100 + 28 fits, 100 + 29 does not. A refused
  // call keeps the earlier range.
  EXPECT_FALSE(PpuSetOverlayOamRange(ppu, 100, 29));
  EXPECT_FALSE(PpuSetOverlayOamRange(ppu, 128, 1));
  EXPECT_FALSE(PpuSetOverlayOamRange(ppu, 0, 0));
  EXPECT_EQ(ppu->overlay_capture[4].oam_first, 100);
  EXPECT_EQ(ppu->overlay_capture[4].oam_count, 28);
}

TEST_F(Overlay, SpritesLiftedIntoTheirSurface) {
  for (uint32_t pitch : {1024u, 3200u}) {
    // A 3200-byte row has a margin of 272 pixels on each side, so screen column 0 is word 272; a
    // 1024-byte row starts at column 0.
    const int left = pitch == 1024 ? 0 : 272;
    std::vector<uint32_t> surface(pitch / 4 * 240, 0x77777777);
    ASSERT_TRUE(PpuBindOverlaySurface(ppu, 4, surface.data(), pitch));
    ASSERT_TRUE(PpuSetOverlayCapture(ppu, 4, 0, 0, 128, 224, 1));
    // Must follow the capture call, which selects all 128 sprites for slot 4; without a rectangle
    // the range is refused.
    ASSERT_TRUE(PpuSetOverlayOamRange(ppu, 0, 1));
    reg(0x2C, 0x10);
    tile_solid(0x6000, 4, 1, 2);
    sprite(0, 20, 0, attr(1, 1, 0));
    sprite(1, 60, 0, attr(1, 1, 0));
    sprite(2, 200, 0, attr(1, 1, 0));
    // The order matters: flags 1 zeroes the whole row, so running it first would wipe the pattern
    // that the flags 0 pass expects at column 200.
    for (uint32_t flags : {0u, 1u}) {
      PpuBeginDrawing(ppu, fb.data(), 1024, flags);
      line(2);
      const uint32_t *row = &surface[pitch / 4];
      // Sprite palettes start at colour 128, so palette 1 colour 2 is 128 + 16 + 2 = 0x92. The top
      // byte marks the pixel opaque.
      EXPECT_EQ(row[left + 20], 0xFF000000u | word_of(px555(ramp(0x92)))) << pitch << " " << flags;
      EXPECT_EQ(row[left + 60], 0u);  // sprite 1 is outside the range
      EXPECT_EQ(row[left + 19], 0u);
      EXPECT_EQ(at(20, 1), px555(rgb(0, 0, 9)));  // cut out of the picture
      EXPECT_EQ(at(60, 1), px555(ramp(0x92)));
      EXPECT_EQ(at(200, 1), px555(ramp(0x92)));  // right of the rectangle
      // The alternative renderer clears the whole row first; the live one
      // writes only the rectangle.
      EXPECT_EQ(row[left + 200], flags ? 0u : 0x77777777u);
    }
    // The surface vector ends with this loop pass, so the PPU must let go of its pointer first.
    PpuClearOverlayBindings(ppu);
    EXPECT_EQ(ppu->overlay_pixels[4], nullptr);
  }
}

TEST_F(Overlay, ModeTwoLayerCapture) {
  EXPECT_EQ(PpuSetMode2LayerCapture(ppu, 2), 0);
  EXPECT_EQ(PpuGetMode2LayerCapture(ppu), nullptr);
  EXPECT_EQ(PpuSetMode2LayerCapture(ppu, 1), 2);  // BG2
  ASSERT_NE(PpuGetMode2LayerCapture(ppu), nullptr);
  // The BG1 map goes to word 0x1000 and the BG2 map to 0x1400; the next write puts the tiles of
  // both layers at 0x4000.
  reg(0x07, 0x10), reg(0x08, 0x14);
  reg(0x0B, 0x44);
  reg(0x2C, 0x03);
  tile_columns(0x4000, 4, 1, {0, 5, 0, 5, 0, 5, 0, 5});
  vram_fill(0x1000, 0x400, (uint16_t)(0 | (3 << 10)));  // BG1: tile 0 (empty), palette 3
  vram_fill(0x1400, 0x400, (uint16_t)(1 | (6 << 10)));  // BG2: tile 1, palette 6
  PpuBeginDrawing(ppu, fb.data(), 1024, 1);
  line(9);
  const uint8_t(*cap)[256] = PpuGetMode2LayerCapture(ppu);
  const uint8_t(*pal)[256] = PpuGetMode2Bg1Palette(ppu);
  EXPECT_EQ(cap[8][0], 0);
  EXPECT_EQ(cap[8][1], 5 | 0x60);
  EXPECT_EQ(pal[8][0], 0x30);
  EXPECT_EQ(pal[8][1], 0x30);
}

// ---------------------------------------------------------------------------
// A restored block whose registers hold every bit set still draws within
// the memories (checked by the sanitizer build).

TEST_F(Overlay, ExtremeRestoredRegistersDrawWithinBounds) {
  // Laid out as a four-byte tag, a four-byte length and then the register and memory blocks, all
  // of whose bytes stay 0xFF.
  std::vector<uint8_t> block(8 + kPpuRegBlockSize + kPpuMemBlockSize, 0xFF);
  memcpy(block.data(), "PPU0", 4);
  const uint32_t n = kPpuRegBlockSize + kPpuMemBlockSize;
  memcpy(block.data() + 4, &n, 4);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block.data(), block.size(), false);
  ASSERT_TRUE(ppu_saveload(ppu, &ms.s));
  EXPECT_EQ(ppu->hofs[0], 0xFFFF);
  std::vector<uint32_t> hd(256 * 3 * 224 * 3);
  ASSERT_TRUE(PpuBindMode7HdSurface(ppu, hd.data(), hd.size() * 4, 256 * 3 * 4, 256, 224, 3));
  std::vector<uint32_t> ov(256 * 240);
  ASSERT_TRUE(PpuBindOverlaySurface(ppu, 0, ov.data(), 1024));
  // Reaches past both side limits, so the capture is clipped to -272 to 528 while the bound
  // surface is 256 pixels wide.
  ASSERT_TRUE(PpuSetOverlayCapture(ppu, 0, -300, 0, 900, 240, 1));
  for (uint8_t bgmode : {0xFF, 0x00, 0x01, 0x02, 0x03, 0x09, 0x07}) {
    // Set directly in the structure so that the mode changes while the other restored registers
    // keep their extreme values.
    ppu->bgmode = bgmode;
    // The restored value has the forced blank bit set, which skips sprites and draws black; 0x0F
    // is needed to get the layers and sprites drawn at all.
    for (uint8_t inidisp : {0x0F, 0xFF}) {
      ppu->inidisp = inidisp;
      for (uint32_t flags : {0u, 1u, 9u}) {
        PpuBeginDrawing(ppu, fb.data(), 1024, flags);
        frame();
      }
    }
  }
  SUCCEED();
}

}  // namespace
