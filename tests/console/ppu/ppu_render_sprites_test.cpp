// Line driver: frame start, sprite evaluation and the sprite line buffer.
#include <gtest/gtest.h>

#include <string>

#include "support/ppu_scene.h"

namespace {

using testkit::PpuScene;

class PpuSpriteLine : public PpuScene {
 protected:
  void SetUp() override {
    PpuScene::SetUp();
    hide_all_sprites();
  }
  // Columns 0-255 of obj_line holding a sprite pixel, as a string of
  // '#' and '.'.
  std::string coverage(int x0, int x1) const {
    std::string s;
    for (int x = x0; x < x1; x++) s += obj(x) == 0x0500 ? '.' : '#';
    return s;
  }
  uint8_t stat77() { return ppu_read(ppu, 0x3E); }
};

TEST_F(PpuSpriteLine, EntryFormatByPaletteColourAndPriority) {
  struct Case {
    int palette, colour, priority;
    uint16_t entry;
  };
  const Case cases[] = {
      {5, 3, 2, 0xA4D3}, {1, 1, 0, 0x2691}, {7, 15, 3, 0xE4FF},
      {0, 1, 1, 0x6681}, {4, 2, 0, 0x24C2}, {3, 15, 3, 0xE6BF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "palette " << c.palette << " colour " << c.colour);
    tile_solid(0x0000, 4, 1, (uint8_t)c.colour);
    sprite(0, 10, 0, attr(1, c.palette, c.priority));
    line(1);
    for (int x = 10; x < 18; x++) EXPECT_EQ(obj(x), c.entry) << x;
    for (int x = 0; x < 256; x++) {
      if (x < 10 || x >= 18) {
        ASSERT_EQ(obj(x), 0x0500) << x;
      }
    }
    EXPECT_EQ(ppu->line_has_sprites, 1);
  }
}

TEST_F(PpuSpriteLine, RowShownOnEachLine) {
  // 16 x 16 sprite, tiles 0/1 above 16/17. Column 0 shows (row & 7) + 1;
  // column 4 shows the same in the top half and 15 in the bottom half.
  for (int t : {0, 1}) tile_rows(0, 4, t, {1, 2, 3, 4, 5, 6, 7, 8});
  for (int t : {16, 17}) {
    uint8_t rows[8][8];
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) rows[y][x] = x < 4 ? (uint8_t)(y + 1) : 15;
    tile(0, 4, t, rows);
  }
  struct Case {
    int y, line, row;  // row -1: nothing on the line
  };
  const Case cases[] = {
      {0, 1, 0},   {0, 16, 15},  {0, 17, -1},  {250, 1, 6},   {250, 10, 15},
      {250, 11, -1}, {100, 100, -1}, {100, 101, 0}, {255, 1, 1}, {200, 216, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "Y " << c.y << " line " << c.line);
    sprite(0, 40, c.y, attr(0, 4, 0), true);
    line(c.line);
    if (c.row < 0) {
      EXPECT_EQ(coverage(0, 256), std::string(256, '.'));
      continue;
    }
    EXPECT_EQ(obj(40) & 0xF, (c.row & 7) + 1);
    EXPECT_EQ(obj(44) & 0xF, c.row < 8 ? (c.row & 7) + 1 : 15);
  }
}

TEST_F(PpuSpriteLine, HorizontalPlacementAndWrap) {
  for (int t : {0, 1, 16, 17}) tile_solid(0, 4, t, 1);
  struct Case {
    int x;
    bool large;
    int first, last;  // visible columns, first > last: none
  };
  const Case cases[] = {
      {300, true, 1, 0},     // wraps to -212
      {500, true, 0, 3},     // wraps to -12
      {496, true, 1, 0},     // -16: ends at column -1
      {511, false, 0, 6},    // -1
      {250, true, 250, 255},
      {255, false, 255, 255},
      {256, false, 1, 0},    // -256
      {0, false, 0, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "X " << c.x);
    sprite(0, c.x, 0, attr(0, 4, 0), c.large);
    line(1);
    std::string want(256, '.');
    for (int x = c.first; x <= c.last; x++) want[x] = '#';
    EXPECT_EQ(coverage(0, 256), want);
  }
}

TEST_F(PpuSpriteLine, FlipsAndTileAddressing) {
  tile_columns(0, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  // 8 x 8 flip X reverses the columns of the tile.
  sprite(0, 0, 0, attr(2, 4, 0, true));
  line(1);
  for (int x = 0; x < 8; x++) EXPECT_EQ(obj(x) & 0xF, 8 - x) << x;

  // 16 x 16 flips swap the tiles of each half too.
  tile_solid(0, 4, 4, 1);
  tile_solid(0, 4, 5, 2);
  tile_solid(0, 4, 20, 3);
  tile_solid(0, 4, 21, 4);
  struct Case {
    bool fx, fy;
    int left, right;
  };
  const Case cases[] = {{false, false, 1, 2}, {true, false, 2, 1}, {false, true, 3, 4}, {true, true, 4, 3}};
  for (const Case &c : cases) {
    sprite(0, 0, 0, attr(4, 4, 0, c.fx, c.fy), true);
    line(1);
    EXPECT_EQ(obj(0) & 0xF, c.left) << c.fx << c.fy;
    EXPECT_EQ(obj(15) & 0xF, c.right) << c.fx << c.fy;
  }
}

TEST_F(PpuSpriteLine, NameBaseGapAndTileWrap) {
  struct Case {
    uint8_t obsel;
    uint16_t attr_word;  // tile and name bit
    bool large;
    int column;          // column of the sprite to look at
    uint16_t tile_addr;  // word address the pixel comes from
  };
  const Case cases[] = {
      {0x00, 0x021, false, 0, 0x0210},  // tile row 2, column 1
      {0x01, 0x000, false, 0, 0x2000},  // name base 1
      {0x00, 0x100, false, 0, 0x1000},  // second table, gap 0
      {0x18, 0x100, false, 0, 0x4000},  // second table, gap 3
      {0x1A, 0x105, false, 0, 0x0050},  // $4000 + $4000 wraps at 32K words
      {0x00, 0x00F, true, 8, 0x0000},   // right half: tile column wraps 15 -> 0
      {0x00, 0x0F0, true, 0, 0x0F00},   // top half of tile row 15
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "obsel " << int(c.obsel) << " attr " << c.attr_word);
    fill_vram_zero();
    tile_solid(c.tile_addr, 4, 0, 9);
    reg(0x01, c.obsel);
    sprite(0, 0, 0, (uint16_t)(c.attr_word | (4 << 9)), c.large);
    line(1);
    EXPECT_EQ(obj(c.column) & 0xF, 9);
  }
  // Tile row 15 + 1 is not wrapped: the bottom half of tile $F0 comes from
  // tile $100 ($1000 from name base 0).
  fill_vram_zero();
  tile_solid(0x1000, 4, 0, 6);
  reg(0x01, 0x00);
  sprite(0, 0, 0, 0x0F0 | (4 << 9), true);
  line(9);
  EXPECT_EQ(obj(0) & 0xF, 6);
}

TEST_F(PpuSpriteLine, ThirtyThreeSpritesDropTheLastExamined) {
  tile_solid(0, 4, 1, 1);
  for (int i = 0; i < 33; i++) sprite(i, 7 * i, 0, attr(1, 4, 0));
  line(1);
  EXPECT_EQ(stat77(), 0x41);
  EXPECT_EQ(coverage(225, 232), ".......");  // sprite 32 at 224-231
  EXPECT_EQ(coverage(0, 224), std::string(224, '#'));
  // The flag holds for the rest of the frame and clears at the next line 0.
  ppu_runLine(ppu, 50);
  EXPECT_EQ(stat77(), 0x41);
  ppu_runLine(ppu, 0);
  EXPECT_EQ(stat77(), 0x01);

  ppu->render_flags = 1u << 3;  // limits lifted
  line(1);
  EXPECT_EQ(stat77(), 0x01);
  EXPECT_EQ(coverage(0, 232), std::string(232, '#'));
}

TEST_F(PpuSpriteLine, SpritesLeftOfTheScreenAreNotCollected) {
  tile_solid(0, 4, 1, 1);
  for (int i = 0; i < 40; i++) sprite(i, 512 - 8, 0, attr(1, 4, 0));  // X = -8: ends at -1
  sprite(40, 100, 0, attr(1, 4, 0));
  line(1);
  EXPECT_EQ(stat77(), 0x01);
  EXPECT_EQ(coverage(100, 108), "########");
}

TEST_F(PpuSpriteLine, ThirtyFiveSliversStopTheLine) {
  for (int t : {0, 1, 16, 17}) tile_solid(0, 4, t, 1);
  for (int i = 0; i < 18; i++) sprite(i, 14 * i, 0, attr(0, 4, 0), true);
  line(1);
  EXPECT_EQ(stat77(), 0x81);
  EXPECT_EQ(ppu->line_has_sprites, 1);
  // Drawing runs from the last collected sprite, so sprite 0 is the one
  // left out; sprite 1 covers 14-29.
  EXPECT_EQ(coverage(0, 14), std::string(14, '.'));
  EXPECT_EQ(coverage(14, 254), std::string(240, '#'));

  // Slivers outside the screen are not counted: with sprites 16 and 17
  // showing one sliver each, sprite 0's two fit in the 34.
  sprite(16, 250, 0, attr(0, 4, 0), true);
  sprite(17, 500, 0, attr(0, 4, 0), true);  // X = -12
  line(1);
  EXPECT_EQ(stat77(), 0x01);
  EXPECT_EQ(coverage(0, 8), "########");

  ppu->render_flags = 1u << 3;
  sprite(16, 224, 0, attr(0, 4, 0), true);
  sprite(17, 238, 0, attr(0, 4, 0), true);
  line(1);
  EXPECT_EQ(stat77(), 0x01);
  EXPECT_EQ(coverage(0, 254), std::string(254, '#'));
}

TEST_F(PpuSpriteLine, ExaminationOrderDecidesOverlaps) {
  tile_solid(0, 4, 1, 1);
  sprite(0, 50, 0, attr(1, 0, 0));
  sprite(8, 50, 0, attr(1, 1, 3));
  line(1);
  EXPECT_EQ(obj(50), 0x2681);  // sprite 0 (palette 0, priority 0) wins over priority 3

  reg(0x03, 0x80);  // priority rotation from sprite 8
  reg(0x02, 0x10);
  line(1);
  EXPECT_EQ(obj(50), 0xE691);  // sprite 8: palette 1, priority 3
}

TEST_F(PpuSpriteLine, SpriteInterlaceHalvesHeightAndAlternatesRows) {
  for (int t : {0, 1}) tile_rows(0, 4, t, {1, 2, 3, 4, 5, 6, 7, 8});
  for (int t : {16, 17}) tile_rows(0, 4, t, {9, 10, 11, 12, 13, 14, 15, 1});
  sprite(0, 0, 0, attr(0, 4, 0), true);
  reg(0x33, 0x02);
  // even_frame toggles at every line 0; rows 2L + (1 - even_frame).
  ppu_runLine(ppu, 0);
  ASSERT_EQ(ppu->even_frame, 1);
  ppu_runLine(ppu, 1);
  EXPECT_EQ(obj(0) & 0xF, 1);  // row 0
  ppu_runLine(ppu, 5);
  EXPECT_EQ(obj(0) & 0xF, 9);  // row 8
  ppu_runLine(ppu, 9);
  EXPECT_EQ(coverage(0, 16), std::string(16, '.'));
  ppu_runLine(ppu, 0);
  ASSERT_EQ(ppu->even_frame, 0);
  ppu_runLine(ppu, 1);
  EXPECT_EQ(obj(0) & 0xF, 2);  // row 1
  ppu_runLine(ppu, 8);
  EXPECT_EQ(obj(0) & 0xF, 1);  // row 15
}

TEST_F(PpuSpriteLine, ForcedBlankSkipsSpritesAndDrawsBlack) {
  tile_solid(0, 4, 1, 1);
  sprite(0, 0, 0, attr(1, 4, 0));
  color(0, testkit::rgb(31, 31, 31));
  reg(0x2C, 0x1F);
  line(1);
  ASSERT_EQ(ppu->line_has_sprites, 1);
  reg(0x00, 0x8F);
  ppu_runLine(ppu, 1);
  EXPECT_EQ(ppu->line_has_sprites, 0);
  EXPECT_EQ(coverage(0, 256), std::string(256, '.'));
  for (int x = 0; x < 256; x++) ASSERT_EQ(at(x, 0), (testkit::Pixel{0, 0, 0, 0})) << x;
}

TEST_F(PpuSpriteLine, FrameStartBookkeeping) {
  // Line 0 only does bookkeeping: nothing is drawn into the frame buffer.
  ppu_runLine(ppu, 0);
  EXPECT_EQ(ppu->even_frame, 1);
  EXPECT_EQ(ppu->mosaic_start_line, 1);
  EXPECT_EQ(ppu_read(ppu, 0x3F) & 0x80, 0x80);
  for (int x = 0; x < 256; x++) ASSERT_EQ(fb[x * 4], 0xEE);
  ppu_runLine(ppu, 1);
  EXPECT_EQ(fb[0], 0);  // backdrop drawn on row 0
  ppu_runLine(ppu, 0);
  EXPECT_EQ(ppu->even_frame, 0);
  EXPECT_EQ(ppu_read(ppu, 0x3F) & 0x80, 0x00);
  reg(0x06, 0x00);
  EXPECT_EQ(ppu->mosaic_start_line, 0);
  ppu_runLine(ppu, 0);
  EXPECT_EQ(ppu->mosaic_start_line, 1);
  // After a reset the first line drawn starts a frame without line 0.
  ppu_reset(ppu);
  ppu_runLine(ppu, 30);
  EXPECT_EQ(ppu->last_line, 30);
  EXPECT_EQ(ppu->even_frame, 0);
  EXPECT_EQ(ppu->sprite_history.valid[0] & 1, 1);
  // Lines past the picture are ignored.
  ppu_runLine(ppu, 225);
  EXPECT_EQ(ppu->last_line, 30);
}

TEST_F(PpuSpriteLine, HistoryCountsStillFramesAfterAMove) {
  struct Step {
    int x;
    uint16_t attr_word;
    int counter;
  };
  // Each step is one frame's OAM; the counter is read after its line 0.
  const Step steps[] = {
      {10, 0x0200, 0}, {10, 0x0200, 0}, {20, 0x0200, 4}, {20, 0x0200, 3}, {20, 0x0200, 2},
      {21, 0x0200, 4}, {21, 0x0201, 0}, {300, 0x0201, 4}, {300, 0x0201, 3},
  };
  for (const Step &s : steps) {
    sprite(5, s.x, 100, s.attr_word);
    ppu_runLine(ppu, 0);
    ppu_runLine(ppu, 224);
    EXPECT_EQ(ppu->sprite_history.stable[5], s.counter) << "x " << s.x;
    EXPECT_EQ(ppu->sprite_history.pos[5], s.x > 255 ? s.x - 512 : s.x);
    EXPECT_EQ(ppu->sprite_history.sig[5], (uint32_t)((s.attr_word << 8) | 100));
  }
  EXPECT_TRUE(ppu->sprite_history.valid[0] & (1 << 5));
}

TEST_F(PpuSpriteLine, TablesFollowMosaicAndBrightness) {
  reg(0x06, 0x30);  // size 4
  ppu_runLine(ppu, 0);
  EXPECT_EQ(ppu->mosaic_x_table[0], 0);
  EXPECT_EQ(ppu->mosaic_x_table[7], 4);
  EXPECT_EQ(ppu->mosaic_x_table[255], 252);
  reg(0x06, 0xF0);  // size 16, rebuilt at the next line 0 only
  ppu_runLine(ppu, 1);
  EXPECT_EQ(ppu->mosaic_x_table[7], 4);
  ppu_runLine(ppu, 0);
  EXPECT_EQ(ppu->mosaic_x_table[31], 16);

  struct Case {
    uint8_t inidisp;
    int index;
    uint8_t value;
  };
  const Case cases[] = {
      {0x0F, 31, 255}, {0x0F, 1, 8},     {0x0F, 62, 255}, {0x0F, 63 + 62, 255}, {0x0F, 63 + 1, 0},
      {0x0F, 63 + 3, 8}, {0x01, 31, 17}, {0x01, 16, 8},   {0x00, 31, 0},        {0x00, 126, 0},
  };
  for (const Case &c : cases) {
    reg(0x00, c.inidisp);
    ppu_runLine(ppu, 2);
    EXPECT_EQ(ppu->brightness_lut[c.index], c.value)
        << "brightness " << (c.inidisp & 15) << " index " << c.index;
  }
}

}  // namespace
