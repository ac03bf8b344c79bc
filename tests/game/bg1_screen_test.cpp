// The BG1-only screen: the text and tile writers, the mark field readers,
// and the set-up that draws the whole screen from them.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "game/menus/bg1_screen.h"
#include "runtime/watchdog.h"
#include "support/captured_output.h"
#include "tests/game/bg1_screen_listings.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace {

using bg1_listing::Tables;

// Absolute-indexed stores with 16-bit index registers (sprite buffer and
// high table), counted at the documented cycles; $0380/$0382 are sprite
// 96's absolute stores.
const WritePredicate kWideStores = any_of({
    writes_by("bank_84_F61B_M1X1", 0x0200, 0x0380),
    writes_by("bank_84_F61B_M1X1", 0x0384, 0x0420),
    writes_by("bank_84_F9FF_M0X0", 0x0200, 0x0420),
    writes_by("bank_84_F9EA_M0X0", 0x0200, 0x0420),
    writes_by("bank_84_F9F1_M0X0", 0x0200, 0x0420),
    writes_by("bank_84_F9F8_M0X0", 0x0200, 0x0420),
});

// Staged images in bank $7F: palette byte i, tilemap word i, tile byte i.
uint8_t palette_byte(int i) { return (uint8_t)(i * 7 + 3) & (i & 1 ? 0x7F : 0xFF); }
// Words 0 and 1 are chosen for the amount the set-up adds to each word, $F440: $0BC0 + $F440 wraps
// to $0000, and $0000 becomes $F440. The later words rise by 3, so a misplaced word shows.
uint16_t tilemap_word(int i) { return i == 0 ? 0x0BC0 : i == 1 ? 0x0000 : (uint16_t)(0x1000 + i * 3); }
// The multiplier is odd, so no two of the $300 words are equal, and none of them is zero. A copied
// word can therefore not be mistaken for a cleared one.
uint16_t tile_word(int i) { return (uint16_t)(0x8001 + i * 0x0101); }

// The three images lie end to end without overlap: tilemap $EF00-$F6FF, palette $F700-$F8FF, tiles
// $F900-$FEFF. The tile image is $600 bytes, 96 tiles of 16 bytes, which is where the $0600 end
// value of the tile loop comes from.
void stage_images() {
  for (int i = 0; i < 512; i++) put8(0x7FF700 + i, palette_byte(i));
  for (int i = 0; i < 1024; i++) put16(0x7FEF00 + 2 * i, tilemap_word(i));
  for (int i = 0; i < 0x300; i++) put16(0x7FF900 + 2 * i, tile_word(i));
}

// One byte per item. Each byte packs two-bit fields, field f being (byte >> 2f) & 3, and the
// layout decides which field is shown.
void set_marks(const uint8_t m[4]) {
  for (int i = 0; i < 4; i++) g_sram[0x7F2 + i] = m[i];
}

// VMAIN $80: one word per write to $2119 (the screen's set-up sets it).
void word_steps() { cpu_write8(&g_cpu, 0x00, 0x2115, 0x80); }

// The resume addresses a run passes, block by block (a routine function
// adds its entry and its first block).
struct PathBuilder {
  // The strings and the length of the position list come from here, so the expected path follows
  // the same data that was placed for the routine.
  const Tables &t;
  bool layout_zero;
  std::vector<uint32_t> p;

  void add(uint16_t a) { p.push_back(0x840000 | a); }
  void entry(uint16_t a) {
    add(a);
    add(a);
  }
  void next_sprite() { entry(0xFA4D); }
  // The string is walked twice, once per text row, and each loop head is passed once more to find
  // the end. For two codes, one of them $00E5, that makes 21 addresses: 4 to set up, 4 for the
  // upper row, 4 between the rows, 7 for the lower row and 2 to finish.
  void item(int n) {
    entry(0xF97D);
    add(layout_zero ? 0xF98F : 0xF989);
    add(0xF992);
    for (size_t i = 0; i < t.text[n].size(); i++) {
      add(0xF999);
      add(0xF9A1);
    }
    add(0xF999);
    add(0xF9AD);
    add(layout_zero ? 0xF9B9 : 0xF9B3);
    add(0xF9BC);
    for (uint16_t c : t.text[n]) {
      add(0xF9C7);
      add(0xF9CF);
      // The lower row normally takes the code plus one. $00E5 is written unchanged, so the block
      // that adjusts the code is skipped for it.
      if (c != 0x00E5) add(0xF9D4);
      add(0xF9D9);
    }
    add(0xF9C7);
    add(0xF9E1);
  }
  // The loop head is also the routine's entry, so the first tile passes it twice. The end test is
  // for equality with $0600, so x must be a multiple of 16 or this builder never finishes either:
  // $05F0 gives one tile, $05C0 four.
  void tiles(uint16_t x) {
    add(0xFA52);
    for (; x != 0x0600; x = (uint16_t)(x + 16)) {
      add(0xFA52);
      for (int i = 0; i < 8; i++) add(0xFA55);
      add(0xFA64);
      for (int i = 0; i < 8; i++) add(0xFA67);
      add(0xFA73);
    }
    add(0xFA78);
  }
  // Items 0 to 2 give all 40 sprites one word in a plain loop. Item 3 cycles through three words,
  // and the block at $FA44 restarts the cycle after every third sprite (k = 2, 5, up to 38). The
  // branch back at $FA41 is not taken after the last sprite.
  void sprite_tiles(uint16_t item) {
    entry(0xF9FF);
    if (item != 3) {
      add(0xFA07);
      for (int i = 0; i < 40; i++) add(0xFA12);
      add(0xFA1E);
    } else {
      add(0xFA21);
      for (int k = 0; k < 40; k++) {
        add(0xFA29);
        if (k % 3 == 2) add(0xFA44);
        add(0xFA39);
        next_sprite();
        add(0xFA3C);
        if (k < 39) add(0xFA41);
      }
    }
    add(0xFA4C);
  }
  // The reader at $FCDB finishes in its first block, while the other two go on through the block
  // at $FCE9.
  void field(uint16_t reader) {
    entry(reader);
    if (reader != 0xFCDB) add(0xFCE9);
  }
};

// Places the listings and the tables they read before each test. The tests then derive their
// expected words from the same tables, so most expectations follow the data rather than repeat it.
class Bg1ScreenTest : public GameKitTest {
 protected:
  void SetUp() override {
    bg1_listing::place_writers(*this);
    bg1_listing::place_screen(*this);
    bg1_listing::place_tables(*this, tables);
  }
  // The watchdog test leaves its routine by a long jump, with a frame still open, a tiny time
  // limit and a changed frame counter. All three are put back here so that they can't trip a later
  // test.
  void TearDown() override {
    WatchdogFrameEnd();
    WatchdogSetLimitSeconds(0);
    snes_frame_counter = 0;
    GameKitTest::TearDown();
  }

  // A near call of a writer with DB = $84, 16-bit registers.
  static Case writer(uint16_t routine, std::function<void(CpuState *)> setup) {
    // The 2 is the size in bytes of a near return address; the far entries pass 3. The caller's
    // setup runs last, so it can override the data bank.
    return Case{0x840000u | routine, 2, [=](CpuState *cpu) {
                  cpu->db = 0x84;
                  word_steps();
                  setup(cpu);
                }};
  }

  // Changing this after SetUp has no effect on the placed data until place_tables is called again.
  Tables tables;
};

// ---- Writers ----

TEST_F(Bg1ScreenTest, ItemTextRows) {
  // layout goes to $0030 and item is doubled into X as a word index. look is already a byte index
  // into the offset words, so 2 selects offsets[1]. upper is the VRAM word address of the first
  // character.
  struct Row {
    uint16_t layout, item, look;
    uint16_t upper;
  };
  // The tilemap starts at $2400 and is 32 words wide, so $2441 is row 2, column 1. Layout 0 uses
  // its own row addresses; layouts 2 and 4 share another set, where item 1 starts at $2482 and
  // item 3 at $2502.
  const Row rows[] = {
      {0, 0, 0, 0x2441}, {0, 0, 2, 0x2441}, {2, 1, 4, 0x2482}, {4, 3, 0, 0x2502}, {0, 2, 0, 0x24C1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "layout " << r.layout << " item " << r.item << " look " << r.look);
    const Case c = writer(0xF97D, [r](CpuState *cpu) {
      put16(0x0030, r.layout);
      cpu->x = (uint16_t)(2 * r.item);
      cpu->y = r.look;
    });
    PathBuilder pb{tables, r.layout == 0, {}};
    pb.item(r.item);
    EXPECT_EQ(differential(c), pb.p);
    const Outcome o = run(c, Path::kTranslated);
    const uint16_t off = tables.offsets[r.look / 2];
    const std::vector<uint16_t> &text = tables.text[r.item];
    for (size_t i = 0; i < text.size(); i++) {
      const uint16_t code = text[i];
      EXPECT_EQ(g_ppu->vram[r.upper + i], (uint16_t)(code - off)) << i;
      // The second row is $20 words further on, one tilemap line. $00E5 is exempt there from both
      // the increment and the offset, although the upper row does subtract the offset from it.
      EXPECT_EQ(g_ppu->vram[r.upper + 0x20 + i], code == 0x00E5 ? 0x00E5 : (uint16_t)(code + 1 - off)) << i;
    }
    // VMADD was set for both rows even for an empty string.
    EXPECT_EQ(g_ppu->vram_addr, (uint16_t)(r.upper + 0x20 + text.size()));
    EXPECT_EQ(o.word(0x0063), off);
    EXPECT_EQ(o.cpu.a, 0xFFFF);
    // X stops on the word after the last code. Z and C both set are what a 65816 compare leaves
    // when the values are equal.
    EXPECT_EQ(o.cpu.x, (uint16_t)(tables.strings[r.item] + 2 * text.size()));
    EXPECT_EQ(o.cpu.y, r.look);
    EXPECT_EQ(o.cpu.z, 1);
    EXPECT_EQ(o.cpu.c, 1);
  }
}

// The subtraction is 16-bit and may wrap: $0010 - $0100 gives $FF10. $00E5 shows the difference
// between the rows, becoming $FFE5 above but staying $00E5 below.
TEST_F(Bg1ScreenTest, OffsetWordsOfTheEdgeCases) {
  // Codes $00E5 and $0010 (item 0's first two) with offsets 0 and $0100.
  for (uint16_t look : {0, 2}) {
    const Outcome o = run(writer(0xF97D, [look](CpuState *cpu) {
                            put16(0x0030, 0);
                            cpu->x = 0;
                            cpu->y = look;
                          }),
                          Path::kTranslated);
    (void)o;
    const uint16_t *up = &g_ppu->vram[0x2441], *down = &g_ppu->vram[0x2461];
    if (look == 0) {
      EXPECT_EQ(up[0], 0x0010);
      EXPECT_EQ(down[0], 0x0011);
      EXPECT_EQ(up[1], 0x00E5);
      EXPECT_EQ(down[1], 0x00E5);
    } else {
      EXPECT_EQ(up[0], 0xFF10);
      EXPECT_EQ(down[0], 0xFF11);
      EXPECT_EQ(up[1], 0xFFE5);
      EXPECT_EQ(down[1], 0x00E5);
    }
  }
}

// The data bank is $7E on entry, not the $84 the near writers are given, so the far entries have
// to set their own bank and restore the caller's. Each one adds its own entry and a closing block
// around the path of the near routine.
TEST_F(Bg1ScreenTest, FarEntriesKeepTheCallersDataBank) {
  const Case text{0x84F9E2, 3, [](CpuState *cpu) {
                    cpu->db = 0x7E;
                    word_steps();
                    put16(0x0030, 4);
                    cpu->x = 6;
                    cpu->y = 2;
                  }};
  PathBuilder pb{tables, false, {}};
  pb.entry(0xF9E2);
  pb.item(3);
  pb.add(0xF9E8);
  EXPECT_EQ(differential(text), pb.p);
  const Outcome o = run(text, Path::kTranslated);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(g_ppu->vram[0x2502], (uint16_t)(0x0020 - 0x0100));

  const Case tiles{0x84FA79, 3, [](CpuState *cpu) {
                     cpu->db = 0x7E;
                     word_steps();
                     stage_images();
                     cpu_write16(cpu, 0x00, 0x2116, 0x5000);
                     // $0600 - $05C0 is $40 bytes, four tiles. Each fills 16 VRAM words, so the
                     // address moves from $5000 to $5040.
                     cpu->x = 0x05C0;
                   }};
  PathBuilder pt{tables, false, {}};
  pt.entry(0xFA79);
  pt.tiles(0x05C0);
  pt.add(0xFA7F);
  EXPECT_EQ(differential(tiles), pt.p);
  const Outcome t = run(tiles, Path::kTranslated);
  EXPECT_EQ(t.cpu.db, 0x7E);
  EXPECT_EQ(t.cpu.x, 0x0600);
  EXPECT_EQ(g_ppu->vram[0x5000], tile_word(0x05C0 / 2));
  EXPECT_EQ(g_ppu->vram[0x5008], 0);
  EXPECT_EQ(g_ppu->vram[0x5010], tile_word(0x05D0 / 2));
  EXPECT_EQ(g_ppu->vram_addr, 0x5040);
}

// Y is a byte offset from $0200 that already includes the 2 for the tile word: $A6 = 4 * 41 + 2,
// sprite 41. X values 0 and 6 reach the first and last of the table's four words.
TEST_F(Bg1ScreenTest, SpriteWordAndNextSprite) {
  struct Row {
    uint16_t routine;
    int table;  // field
  };
  for (const Row &r : {Row{0xF9F1, 0}, Row{0xF9EA, 1}, Row{0xF9F8, 2}}) {
    for (uint16_t x : {0, 6}) {
      SCOPED_TRACE(testing::Message() << std::hex << r.routine << " X " << x);
      const Case c = writer(r.routine, [x](CpuState *cpu) {
        cpu->x = x;
        cpu->y = 0x00A6;
      });
      EXPECT_EQ(differential(c, {.wide_index = {.writes = kWideStores}}), in_bank(0x84, {r.routine, r.routine}));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x02A6), tables.field_words[r.table][x / 2]);
      EXPECT_EQ(o.cpu.y, 0x00A6);
    }
  }
  // Y advances by 4, one sprite entry, and wraps at 16 bits: $FFFE becomes $0002. The flags must
  // describe the wrapped result.
  const Case next = writer(0xFA4D, [](CpuState *cpu) { cpu->y = 0xFFFE; });
  EXPECT_EQ(differential(next), in_bank(0x84, {0xFA4D, 0xFA4D}));
  const Outcome o = run(next, Path::kTranslated);
  EXPECT_EQ(o.cpu.y, 0x0002);
  EXPECT_EQ(o.cpu.z, 0);
  EXPECT_EQ(o.cpu.n, 0);
}

TEST_F(Bg1ScreenTest, TileWordsOfSprites0To39) {
  for (uint16_t item : {0, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "item " << item);
    const Case c = writer(0xF9FF, [item](CpuState *cpu) {
      put16(0x0150, item);
      // An arbitrary value that shows which path uses Y: items 0 to 2 leave it alone, while item 3
      // uses it as the sprite offset and ends at 40 * 4 = $A0.
      cpu->y = 0x1234;
    });
    PathBuilder pb{tables, true, {}};
    pb.sprite_tiles(item);
    EXPECT_EQ(differential(c, {.wide_index = {.writes = kWideStores}}), pb.p);
    const Outcome o = run(c, Path::kTranslated);
    for (int k = 0; k < 40; k++) {
      // For item 3 the words run backwards: sprites 0, 1, 2 take words 2, 1, 0, and sprite 3
      // starts again at word 2. The last sprite, 39, takes word 2, which is the index found in
      // $0067 and, doubled, in X.
      const uint16_t want = item == 3 ? tables.sprite_words[2 - k % 3] : tables.sprite_words[item];
      EXPECT_EQ(o.word((uint16_t)(0x0202 + 4 * k)), want) << "sprite " << k;
    }
    EXPECT_EQ(o.word(0x0202 + 4 * 40), 0) << "sprite 40 untouched";
    if (item == 3) {
      EXPECT_EQ(o.word(0x0067), 2);
      EXPECT_EQ(o.cpu.x, 4);
      EXPECT_EQ(o.cpu.a, 2);
      EXPECT_EQ(o.cpu.y, 0x00A0);
    } else {
      EXPECT_EQ(o.cpu.x, 0x00A0);
      EXPECT_EQ(o.cpu.y, 0x1234);
    }
  }
}

// A 16-byte source tile becomes a 32-byte one: eight words are copied and eight zero words follow.
// In the SNES 4bpp format those are bit planes 0-1 and 2-3, so the upper two planes are cleared.
TEST_F(Bg1ScreenTest, TileConversion) {
  const Case one = writer(0xFA52, [](CpuState *cpu) {
    stage_images();
    cpu_write16(cpu, 0x00, 0x2116, 0x1000);
    cpu->x = 0x05F0;
  });
  PathBuilder pb{tables, true, {}};
  pb.tiles(0x05F0);
  EXPECT_EQ(differential(one), pb.p);
  const Outcome o = run(one, Path::kTranslated);
  for (int w = 0; w < 8; w++) EXPECT_EQ(g_ppu->vram[0x1000 + w], tile_word(0x05F0 / 2 + w)) << w;
  for (int w = 8; w < 16; w++) EXPECT_EQ(g_ppu->vram[0x1000 + w], 0) << w;
  EXPECT_EQ(g_ppu->vram_addr, 0x1010);
  EXPECT_EQ(o.cpu.x, 0x0600);
  EXPECT_EQ(o.cpu.y, 0x0008);

  // All 96 tiles from X = 0.
  run(writer(0xFA52, [](CpuState *cpu) {
        stage_images();
        // The fill proves that the zero words are really written, and that nothing goes past the
        // 96 tiles: 96 * 16 = $0600, so word $0600 must keep it.
        for (int w = 0; w < 0x0C00; w++) g_ppu->vram[w] = 0xEEEE;
        cpu_write16(cpu, 0x00, 0x2116, 0x0000);
        cpu->x = 0;
      }),
      Path::kTranslated);
  for (int t = 0; t < 96; t++) {
    for (int w = 0; w < 16; w++)
      ASSERT_EQ(g_ppu->vram[16 * t + w], w < 8 ? tile_word(8 * t + w) : 0) << "tile " << t << " word " << w;
  }
  EXPECT_EQ(g_ppu->vram[0x0600], 0xEEEE);
}

TEST_F(Bg1ScreenTest, TileConversionOffTheTileGridRunsUntilTheWatchdog) {
  // X not a multiple of 16 never meets $0600: the ROM loops for ever, and
  // outside the scheduler only the frame watchdog ends it.
  boot(0x84);
  // The call is set up by hand because the routine doesn't return: a return frame is pushed, the
  // registers are set and the watchdog is started just before the jump into the loop.
  kit_reset();
  g_cpu.db = 0x84;
  word_steps();
  // Steps of 16 keep the low digit at 8, so X goes from $05F8 to $0608, and wrapping at $10000
  // doesn't change that.
  g_cpu.x = 0x0008;
  push16_frame(kDriverAddr);
  g_cpu.host_return_valid = 2;
  snes_frame_counter = 1;
  WatchdogSetLimitSeconds(1e-9);
  WatchdogFrameStart();
  // This has to be constructed before setjmp. The long jump then lands where it is already alive,
  // and the captured text can still be read.
  testkit::CapturedOutput captured(testkit::kStderr);
  // The first return is 0 and starts the loop. The watchdog's jump returns here with a nonzero
  // value, skips the block and goes on to the checks.
  if (setjmp(g_watchdog_jmp) == 0) {
    bank_84_FA52_M0X0(&g_cpu);
    ADD_FAILURE() << "the loop returned";
  }
  const std::string err = captured.err();
  EXPECT_TRUE(g_watchdog_tripped);
  EXPECT_NE(err.find("=== WATCHDOG: Frame 1 exceeded "), std::string::npos) << err;
  EXPECT_NE(err.find("  [0] bank_84_FA52_M0X0\n"), std::string::npos) << err;
}

TEST_F(Bg1ScreenTest, MarkFieldReaders) {
  // Byte $37: field 0 = 3, field 1 = 1, field 2 = 3; the doubled field
  // indexes $FE1A = {6, 4, 2, 0}.
  struct Row {
    uint16_t routine;
    uint16_t v;
  };
  // v is the doubled field value. Field 0 holds 3, so v = 6 and the result is field_index[3] = 0;
  // field 1 holds 1, so v = 2 and the result is 4.
  for (const Row &r : {Row{0xFCCC, 6}, Row{0xFCBD, 2}, Row{0xFCDB, 6}}) {
    SCOPED_TRACE(testing::Message() << std::hex << r.routine);
    const Case c = writer(r.routine, [](CpuState *cpu) {
      g_sram[0x7F4] = 0x37;
      // The neighbouring byte has all its bits set, so a result that let any of them in would
      // differ.
      g_sram[0x7F5] = 0xFF;
      cpu->x = 2;
      // V and C start set to tell them apart: V must come back unchanged, and C must come back
      // clear.
      cpu->v = 1;
      cpu->dflag = 0;
      cpu->c = 1;
      cpu_mirrors_to_p(cpu);
    });
    PathBuilder pb{tables, true, {}};
    pb.field(r.routine);
    EXPECT_EQ(differential(c), pb.p);
    const Outcome o = run(c, Path::kTranslated);
    const uint16_t want = tables.field_index[r.v / 2];
    EXPECT_EQ(o.cpu.x, want);
    EXPECT_EQ(o.cpu.a, want);
    EXPECT_EQ(o.cpu.c, 0);
    EXPECT_EQ(o.cpu.z, want == 0);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.v, 1);
  }
}

// ---- The whole screen ----

struct Scene {
  const char *what;
  uint16_t layout, item;
  uint8_t marks[4];
  // Differs from item only when item 3 was current and isn't available. It then falls back to 0.
  uint16_t item_after;
  // Counts only for layouts 2 and 4, and only while item 3 isn't current, since the highlight
  // takes precedence.
  bool item3_shaded;
};

// Runs the complete set-up for a Scene. screen() stages the input, path() predicts the blocks
// passed, and expect_screen() checks what was drawn; all three must agree on how layout, item and
// marks steer it.
class Bg1ScreenSetupTest : public Bg1ScreenTest {
 protected:
  Case screen(const Scene &s) {
    return Case{0x84F61B, 3, [s](CpuState *cpu) {
                  cpu->db = 0x7E;
                  // The set-up is entered with 8-bit registers but returns with 16-bit ones, which
                  // expect_screen checks.
                  cpu->m = cpu->xflag = 1;
                  cpu_mirrors_to_p(cpu);
                  word_steps();
                  stage_images();
                  set_marks(s.marks);
                  put16(0x0030, s.layout);
                  put16(0x0150, s.item);
                  // A nonzero start value, because the set-up clears $006E only when it has to
                  // change the current item.
                  put16(0x006E, 0x0002);
                  // A pattern over the sprite buffer and the high table, so that entries the
                  // set-up should leave alone can be recognised.
                  for (uint16_t a = 0x0200; a < 0x0420; a += 2) put16(a, 0x5A5A);
                }};
  }

  // Follows the set-up in its order of work: palette, tiles, choice of item, tilemap, item text,
  // sprites, high table. Conditions are worked out again from the Scene, so a change to a branch
  // of the routine has to be made here too.
  std::vector<uint32_t> path(const Scene &s) const {
    const bool zero = s.layout == 0;
    PathBuilder b{tables, zero, {}};
    b.entry(0xF61B);
    for (int i = 0; i < 256; i++) b.add(0xF628);
    b.add(0xF63D);
    b.tiles(0);
    b.add(0xF64B);
    if (zero) {
      b.add(0xF650);
      // Layout 0 has only three items, so a current item 3 is replaced without looking at the
      // marks.
      if (s.item == 3) b.add(0xF658);
    } else {
      b.add(0xF660);
      if (s.item == 3) {
        int held = 0;
        // The checks stop at the first mark whose field 0 isn't 1, because held then falls behind
        // i. Marks $01, $02 pass $F668 and $F674 and go to $F68F, where the item is given up. The
        // fourth mark isn't consulted.
        for (int i = 0; i < 3 && held == i; i++) {
          b.add((uint16_t)(0xF668 + 12 * i));
          if ((s.marks[i] & 3) == 1) held++;
        }
        b.add(held == 3 ? 0xF68C : 0xF68F);
      }
    }
    b.add(0xF694);
    for (int i = 0; i < 1024; i++) b.add(0xF69D);
    for (int n = 0; n < 3; n++) {
      b.add((uint16_t)(0xF6AF + 9 * n));
      b.item(n);
    }
    b.add(0xF6CA);
    // The same three marks are tested again, whichever item is current, this time to choose
    // between the plain and the shaded look for item 3.
    if (!zero) {
      int held = 0;
      for (int i = 0; i < 3 && held == i; i++) {
        b.add((uint16_t)(0xF6CF + 12 * i));
        if ((s.marks[i] & 3) == 1) held++;
      }
      b.add(held == 3 ? 0xF6F3 : 0xF6F9);
      b.add(0xF6FC);
      b.item(3);
    }
    b.add(0xF702);
    for (size_t i = 0; i < tables.positions.size(); i++) {
      b.add(0xF70A);
      b.add(0xF712);
      b.next_sprite();
      b.add(0xF718);
    }
    b.add(0xF70A);
    b.add(0xF71D);
    // From here on the path uses the corrected item, since $0150 was settled before the sprites
    // are written.
    b.sprite_tiles(s.item_after);
    b.add(0xF720);
    // The mark sprites take two loops, positions first and then tile words. Layout 0 shows field 1
    // of three marks; the others show four marks, field 2 for layout 4 and field 0 for layout 2.
    if (zero) {
      b.add(0xF725);
      for (int i = 0; i < 3; i++) {
        b.add(0xF72B);
        b.next_sprite();
        b.add(0xF736);
      }
      b.add(0xF73B);
      for (int i = 0; i < 3; i++) {
        b.add(0xF741);
        b.field(0xFCBD);
        b.add(0xF745);
        b.entry(0xF9EA);
        b.add(0xF748);
        b.next_sprite();
        b.add(0xF74D);
      }
      b.add(0xF752);
    } else {
      b.add(0xF755);
      for (int i = 0; i < 4; i++) {
        b.add(0xF75B);
        b.next_sprite();
        b.add(0xF766);
      }
      b.add(0xF76B);
      const bool two = s.layout == 4;
      b.add(two ? 0xF78D : 0xF773);
      for (int i = 0; i < 4; i++) {
        b.add(two ? 0xF793 : 0xF779);
        b.field(two ? 0xFCDB : 0xFCCC);
        b.add(two ? 0xF797 : 0xF77D);
        b.entry(two ? 0xF9F8 : 0xF9F1);
        b.add(two ? 0xF79A : 0xF780);
        b.next_sprite();
        b.add(two ? 0xF79F : 0xF785);
      }
      if (!two) b.add(0xF78A);
    }
    b.add(0xF7A4);
    // The current item is drawn a second time, over its earlier text, and this last pass gives it
    // the highlight.
    b.item(s.item_after);
    b.add(0xF7AF);
    for (int k = 0; k < 10; k++) {
      b.add(0xF7C6);
      b.next_sprite();
      b.add(0xF7D1);
      // As in the item text, $00E5 is used for both halves of a label pair, so the block that adds
      // one is skipped.
      if (tables.label_code(s.layout / 2, k) != 0x00E5) b.add(0xF7D6);
      b.add(0xF7D7);
      b.next_sprite();
      b.add(0xF7DD);
    }
    b.add(0xF7E2);
    for (int k = 0; k < 10; k++) {
      b.add(0xF7E8);
      b.next_sprite();
      b.add(0xF7EF);
      b.next_sprite();
      b.add(0xF7FE);
    }
    b.add(0xF803);
    // Twelve words of $AAAA and four of zero fill the 32-byte high table. In SNES sprite memory
    // each two-bit pair of $AA sets the size bit and clears X bit 8, so sprites 0-95 are large and
    // 96-127 small.
    for (int i = 0; i < 12; i++) b.add(0xF806);
    for (int i = 0; i < 4; i++) b.add(0xF813);
    b.add(0xF81D);
    return b.p;
  }

  void expect_screen(const Outcome &o, const Scene &s) {
    const bool zero = s.layout == 0;
    // Palette and tiles.
    for (int c = 0; c < 256; c++)
      ASSERT_EQ(g_ppu->cgram[c], (uint16_t)(palette_byte(2 * c) | palette_byte(2 * c + 1) << 8)) << "colour " << c;
    for (int t = 0; t < 96; t++)
      for (int w = 0; w < 16; w++)
        ASSERT_EQ(g_ppu->vram[16 * t + w], w < 8 ? tile_word(8 * t + w) : 0) << "tile " << t << " word " << w;
    // Tilemap ($0BC0 arrives as $0000, $0000 as $F440), under the items.
    EXPECT_EQ(g_ppu->vram[0x2400], 0x0000);
    EXPECT_EQ(g_ppu->vram[0x2401], 0xF440);
    // Word 1023 is $1000 + 3069 = $1BFD, and adding $F440 wraps it to $103D.
    EXPECT_EQ(g_ppu->vram[0x27FF], (uint16_t)(tilemap_word(1023) + 0xF440));
    // Items: each plain, item 3 plain or shaded, the current one highlighted.
    const int items = zero ? 3 : 4;
    for (int n = 0; n < 4; n++) {
      // Under layout 0 item 3 is still looked up, at its four-item row, to show that the plain
      // tilemap is there and no text was drawn.
      const uint16_t row = zero ? (n < 3 ? tables.rows3[n] : tables.rows4[3]) : tables.rows4[n];
      const std::vector<uint16_t> &text = tables.text[n];
      if (text.empty()) continue;
      uint16_t want = (uint16_t)(tilemap_word(row - 0x2400) + 0xF440);
      if (n < items) {
        // The order matters: the highlight wins over the shading, and the shading applies to item
        // 3 alone.
        const uint16_t off = n == s.item_after ? tables.offsets[1]
                             : n == 3 && s.item3_shaded ? tables.offsets[2]
                                                        : tables.offsets[0];
        want = (uint16_t)(text[0] - off);
      }
      EXPECT_EQ(g_ppu->vram[row], want) << "item " << n;
    }
    EXPECT_EQ(o.word(0x0150), s.item_after);
    EXPECT_EQ(o.word(0x006E), s.item_after == s.item ? 0x0002 : 0x0000);
    // Sprite positions from $F92B; sprites 0-39's tile words.
    for (size_t k = 0; k < tables.positions.size(); k++) EXPECT_EQ(o.word((uint16_t)(0x0200 + 4 * k)), tables.positions[k]);
    EXPECT_EQ(o.word((uint16_t)(0x0200 + 4 * tables.positions.size())), 0x5A5A);
    EXPECT_EQ(o.word(0x0202), s.item_after == 3 ? tables.sprite_words[2] : tables.sprite_words[s.item_after]);
    // Mark sprites.
    const int field = zero ? 1 : s.layout == 4 ? 2 : 0;
    for (int n = 0; n < 4; n++) {
      const uint16_t pos = o.word((uint16_t)(0x02A0 + 4 * n)), tile = o.word((uint16_t)(0x02A2 + 4 * n));
      // Under layout 0 the fourth mark sprite, number 43, must still hold the fill pattern.
      if (n >= items) {
        EXPECT_EQ(pos, 0x5A5A);
        EXPECT_EQ(tile, 0x5A5A);
        continue;
      }
      EXPECT_EQ(pos, zero ? tables.three_marks[n] : tables.four_marks[n]) << "mark sprite " << n;
      // Two lookups in a row. Mark $21 in layout 4 has field 2 equal to 2, so v = 4,
      // field_index[2] is 2, and the tile is word 1 of that field's table.
      const int v = 2 * ((s.marks[n] >> (2 * field)) & 3);
      EXPECT_EQ(tile, tables.field_words[field][tables.field_index[v / 2] / 2]) << "mark sprite " << n;
    }
    // Sprite 96, the label pairs, the high table.
    EXPECT_EQ(o.word(0x0380), 0x1870);
    EXPECT_EQ(o.word(0x0382), 0x366A);
    // Each label character takes two sprites, 8 bytes, starting at sprite 97. A position word
    // holds Y in the high byte and X in the low one, so $1058 and $1858 are the same column 8
    // pixels apart, and the next pair is 8 pixels to the right.
    for (int k = 0; k < 10; k++) {
      const uint16_t c = tables.label_code(s.layout / 2, k);
      EXPECT_EQ(o.word((uint16_t)(0x0384 + 8 * k)), (uint16_t)(0x1058 + 8 * k)) << k;
      EXPECT_EQ(o.word((uint16_t)(0x0386 + 8 * k)), c) << k;
      EXPECT_EQ(o.word((uint16_t)(0x0388 + 8 * k)), (uint16_t)(0x1858 + 8 * k)) << k;
      EXPECT_EQ(o.word((uint16_t)(0x038A + 8 * k)), c == 0x00E5 ? 0x00E5 : (uint16_t)(c + 1)) << k;
    }
    for (int b = 0; b < 0x20; b++) EXPECT_EQ(o.ram[0x0400 + b], b < 0x18 ? 0xAA : 0x00) << b;
    // Registers: 16-bit on return, the caller's data bank.
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
    EXPECT_EQ(o.cpu.a, 0xAAAA);
    EXPECT_EQ(o.cpu.x, 0x0020);
    EXPECT_EQ(o.cpu.y, 0x0050);
    EXPECT_EQ(o.cpu.db, 0x7E);
  }
};

// Between them the scenes cover each way of settling item 3: refused by the layout, kept with all
// three marks at 1, refused by the second mark, and not current but shaded. The last one's marks
// hold 1, 2, 3 and 0 in field 2, reaching all four tile words.
const Scene kScenes[] = {
    {"three items, item 3 current", 0, 3, {0x01, 0x01, 0x01, 0x01}, 0, false},
    {"four items, item 3 kept", 2, 3, {0x01, 0x05, 0x3D, 0x26}, 3, false},
    {"four items, item 3 shaded", 2, 3, {0x01, 0x02, 0x01, 0x00}, 0, true},
    {"field 2 layout", 4, 1, {0x10, 0x21, 0x31, 0x01}, 1, true},
};

TEST_F(Bg1ScreenSetupTest, AgreesWithItsListing) {
  for (const Scene &s : kScenes) {
    SCOPED_TRACE(s.what);
    const std::vector<uint32_t> p = path(s);
    // The path runs to thousands of blocks, so yields are forced at a sample of it, and the
    // expected path is reduced by the same sample before comparing.
    const YieldSample sample = first_pass_of_each(p);
    EXPECT_EQ(differential(screen(s), {.yields = sample, .wide_index = {.writes = kWideStores}}), sampled(p, sample));
  }
}

TEST_F(Bg1ScreenSetupTest, DrawsTheScreen) {
  for (const Scene &s : kScenes) {
    SCOPED_TRACE(s.what);
    expect_screen(run(screen(s), Path::kTranslated), s);
  }
}

// The position loop must test for the end before its first store. Sprite 0 keeps the fill pattern
// as its position, while the tile words of sprites 0 to 39 ($0202 to $029E) are still written, as
// they don't depend on the list.
TEST_F(Bg1ScreenSetupTest, EmptyPositionListMovesNoSprite) {
  tables.positions.clear();
  // The tables were already placed by SetUp, so the emptied list has to be placed again to reach
  // the routine.
  bg1_listing::place_tables(*this, tables);
  const Scene s{"no positions", 2, 1, {0x01, 0x01, 0x01, 0x01}, 1, false};
  const Outcome o = run(screen(s), Path::kTranslated);
  EXPECT_EQ(o.word(0x0200), 0x5A5A);
  EXPECT_EQ(o.word(0x0202), tables.sprite_words[1]);
  EXPECT_EQ(o.word(0x029E), tables.sprite_words[1]);
}

}  // namespace
}  // namespace gamekit
