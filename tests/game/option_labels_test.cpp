// The menu screen's set-up and its sprite-built option labels: the glyph
// writer, the label drawers and callers, and the four option menus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/ppu/ppu.h"
#include "tests/game/menu_screen_fixture.h"

namespace gamekit {
namespace {

using menu_fixture::MenuScreenTest;
using menu_fixture::wide_stores;
using menu_listing::glyph_list;
using menu_listing::glyph_word;
using menu_listing::kCursorRows;
using menu_listing::kGlyphCounts;
using menu_listing::kMenus;

// Paints the words $0300 to $03FE with $6B6B, so a test can tell a sprite entry the routine wrote
// from one it left alone.
void fill_sprites() {
  for (uint16_t a = 0x0300; a < 0x0400; a += 2) put16(a, 0x6B6B);
}

// The glyph entries a menu's labels leave from entry 68 on.
struct Glyph {
  uint16_t pos, word;
};
// Label follows label with no gap, so element g is the entry expected at $0310 + 4 x g. With entry
// 68 at $0310, entry 0 lies at $0200 and the cursor's entry 64 at $0300.
std::vector<Glyph> menu_glyphs(int m) {
  std::vector<Glyph> v;
  for (int l = 0; l < kMenus[m].labels; l++)
    for (int g = 0; g < kGlyphCounts[m][l]; g++)
      v.push_back({(uint16_t)(kMenus[m].anchors[l] + 8 * g), glyph_word(m, l, g)});
  return v;
}

// The writer takes its list address in A, its sprite offset in Y, the first position in $70 and
// the glyph count in $8E.
TEST_F(MenuScreenTest, GlyphWriter) {
  struct Row {
    uint16_t anchor, count;
  };
  // The anchors cover the carries of the 16-bit step of 8: $80FC goes to $8104, $90F8 to $9100,
  // and $FFF8 wraps round to $0000.
  for (const Row &r : {Row{0x8064, 3}, Row{0x80FC, 2}, Row{0x90F8, 4}, Row{0xFFF8, 2}}) {
    for (uint32_t routine : {0x058149u, 0x858149u}) {
      SCOPED_TRACE(testing::Message() << std::hex << routine << " anchor " << r.anchor << " count " << r.count);
      const Case c = near(routine, [r](CpuState *cpu) {
        fill_sprites();
        cpu->m = cpu->xflag = 0;
        cpu_mirrors_to_p(cpu);
        cpu->a = glyph_list(1, 1);  // four glyph words
        // Entries go to $0310 + Y, so 8 skips two of them and the first glyph lands at $0318.
        cpu->y = 0x0008;
        put16(0x0070, r.anchor);
        put16(0x008E, r.count);
        put16(0x0077, 0);
      });
      // The routine's address comes twice because its entry and its first block each make a
      // deadline test. Three glyphs give 2 + 3 x 4 + 1 = 15 addresses.
      std::vector<uint16_t> path = {(uint16_t)routine, (uint16_t)routine};
      for (int g = 0; g < r.count; g++) path.insert(path.end(), {0x814A, 0xB945, 0xB945, 0x8162});
      path.push_back(0x816D);
      EXPECT_EQ(differential(c, {.wide_index = {.writes = wide_stores()}}), in_bank((uint8_t)(routine >> 16), path));
      const Outcome o = run(c, Path::kTranslated);
      for (int g = 0; g < r.count; g++) {
        EXPECT_EQ(o.word((uint16_t)(0x0318 + 4 * g)), (uint16_t)(r.anchor + 8 * g)) << g;
        EXPECT_EQ(o.word((uint16_t)(0x031A + 4 * g)), glyph_word(1, 1, g)) << g;
      }
      EXPECT_EQ(o.word((uint16_t)(0x0318 + 4 * r.count)), 0x6B6B);
      // $70 is a running position, left one step past the last glyph: $8064 with three glyphs ends
      // as $807C, and $FFF8 with two as $0008.
      EXPECT_EQ(o.word(0x0070), (uint16_t)(r.anchor + 8 * r.count));
      EXPECT_EQ(o.word(0x0077), 0);
      // A ends equal to the count, and Z and C set with N clear are the flags of a compare of
      // equal values. X moves by one 2-byte list word and Y by one 4-byte sprite entry per glyph.
      EXPECT_EQ(o.cpu.a, r.count);
      EXPECT_EQ(o.cpu.x, (uint16_t)(glyph_list(1, 1) + 2 * r.count));
      EXPECT_EQ(o.cpu.y, (uint16_t)(8 + 4 * r.count));
      EXPECT_EQ(o.cpu.z, 1);
      EXPECT_EQ(o.cpu.c, 1);
      EXPECT_EQ(o.cpu.n, 0);
      // The next-entry step ran natively, once per glyph.
      const std::string step = routine == 0x058149 ? "bank_05_B945_M0X0" : "bank_85_B945_M0X0";
      EXPECT_EQ(o.count([&](const Event &e) { return e.kind == Ev::kQuery && e.name && e.name == step; }),
                2u * r.count);
      EXPECT_EQ(o.count([](const Event &e) { return e.kind == Ev::kCall; }), 0u);
    }
  }
  // An anchor x of $FC: the second glyph at x $04, y one more.
  const Outcome o = run(near(0x058149, [](CpuState *cpu) {
                          cpu->m = cpu->xflag = 0;
                          cpu_mirrors_to_p(cpu);
                          cpu->a = glyph_list(0, 0);
                          cpu->y = 0;
                          put16(0x0070, 0x80FC);
                          put16(0x008E, 2);
                        }),
                        Path::kTranslated);
  EXPECT_EQ(o.ram[0x0314], 0x04);
  EXPECT_EQ(o.ram[0x0315], 0x81);
}

TEST_F(MenuScreenTest, LabelDrawersAndCallers) {
  for (int m = 0; m < 4; m++) {
    for (int l = 0; l < kMenus[m].labels; l++) {
      for (bool via_caller : {false, true}) {
        const uint16_t entry = via_caller ? kMenus[m].callers[l] : kMenus[m].drawer;
        SCOPED_TRACE(testing::Message() << "menu " << m << " label " << l << " via $" << std::hex << entry);
        const Case c = near(0x050000u | entry, [l, via_caller](CpuState *cpu) {
          fill_sprites();
          cpu->m = cpu->xflag = 0;
          cpu_mirrors_to_p(cpu);
          // A drawer takes the anchor in A and twice the label number in X. A caller must load
          // both itself, so it gets junk registers and finds the anchor in $79; junk left in A
          // would put the first glyph at $1111 instead of $8864.
          put16(0x0079, 0x8864);
          cpu->a = via_caller ? 0x1111 : 0x8864;
          cpu->x = via_caller ? 0x7777 : (uint16_t)(2 * l);
          cpu->y = 0x0010;
        });
        std::vector<uint16_t> path;
        if (via_caller) path.insert(path.end(), {entry, entry});
        // The calls nest: caller, drawer, glyph writer, then the return points 15 bytes into the
        // drawer and 9 bytes into the caller. A three-glyph label through its caller gives 2 + 4 +
        // 12 + 2 + 1 = 21 addresses.
        path.insert(path.end(), {kMenus[m].drawer, kMenus[m].drawer, 0x8149, 0x8149});
        for (int g = 0; g < kGlyphCounts[m][l]; g++) path.insert(path.end(), {0x814A, 0xB945, 0xB945, 0x8162});
        path.insert(path.end(), {0x816D, (uint16_t)(kMenus[m].drawer + 15)});
        if (via_caller) path.push_back((uint16_t)(entry + 9));
        EXPECT_EQ(differential(c, {.wide_index = {.writes = wide_stores()}}), in_bank(0x05, path));
        const Outcome o = run(c, Path::kTranslated);
        for (int g = 0; g < kGlyphCounts[m][l]; g++) {
          EXPECT_EQ(o.word((uint16_t)(0x0320 + 4 * g)), (uint16_t)(0x8864 + 8 * g));
          EXPECT_EQ(o.word((uint16_t)(0x0322 + 4 * g)), glyph_word(m, l, g));
        }
        // The case does not set $8E, so the count found there has to come from the drawer.
        EXPECT_EQ(o.word(0x008E), kGlyphCounts[m][l]);
      }
    }
  }
  // Three glyphs at $8064: x $64, $6C, $74, all at y $80.
  const Outcome o = run(near(0x0588CB, [](CpuState *cpu) {
                          cpu->m = cpu->xflag = 0;
                          cpu_mirrors_to_p(cpu);
                          cpu->a = 0x8064;
                          cpu->x = 0;
                          cpu->y = 0;
                        }),
                        Path::kTranslated);
  for (int g = 0; g < 3; g++) {
    EXPECT_EQ(o.ram[0x0310 + 4 * g], 0x64 + 8 * g);
    EXPECT_EQ(o.ram[0x0311 + 4 * g], 0x80);
  }
}

TEST_F(MenuScreenTest, OptionMenus) {
  struct Row {
    int menu;
    uint8_t option;
    int index;
  };
  // Each menu reads its own bits of the option byte: menu 0 bit 0, menu 1 bits 3 and 4, menu 2 bit
  // 5, menu 3 bits 1 and 2. So $18 gives index 3 in menu 1 and $04 gives 2 in menu 3. $FE, $DF and
  // $F9 set just the other bits and must give 0.
  const Row rows[] = {{0, 0x00, 0}, {0, 0xFF, 1}, {0, 0xFE, 0}, {1, 0x18, 3}, {1, 0x08, 1}, {1, 0xFF, 3},
                      {2, 0x20, 1}, {2, 0xFF, 1}, {2, 0xDF, 0}, {3, 0x04, 2}, {3, 0xFF, 3}, {3, 0xF9, 0}};
  for (const Row &r : rows) {
    for (uint8_t bank : {0x05, 0x85}) {
      const uint32_t routine = (uint32_t)bank << 16 | kMenus[r.menu].entry;
      if (bank == 0x85 && r.menu > 1) continue;  // jumpers for two bank-$85 menus
      SCOPED_TRACE(testing::Message() << std::hex << "$" << routine << " option " << (int)r.option);
      const Case c = pulled(routine, r.option, [](CpuState *) { fill_sprites(); });
      if (r.option == 0xFF)
        differential(c, {.wide_index = {.writes = wide_stores()}});  // one full check per menu and bank
      const Outcome o = run(c, Path::kTranslated);
      const std::vector<Glyph> glyphs = menu_glyphs(r.menu);
      for (size_t g = 0; g < glyphs.size(); g++) {
        EXPECT_EQ(o.word((uint16_t)(0x0310 + 4 * g)), glyphs[g].pos) << g;
        EXPECT_EQ(o.word((uint16_t)(0x0312 + 4 * g)), glyphs[g].word) << g;
      }
      EXPECT_EQ(o.word((uint16_t)(0x0310 + 4 * glyphs.size())), 0x6B6B) << "entries after the labels";
      EXPECT_EQ(o.ram[0x0300], kMenus[r.menu].cursor_x);
      EXPECT_EQ(o.ram[0x0301], kCursorRows[r.index]);
      // A menu moves the cursor but leaves its tile word alone; the set-up routine is what writes
      // that word.
      EXPECT_EQ(o.word(0x0302), 0x6B6B);
      EXPECT_EQ(o.cpu.m, 1);
      EXPECT_EQ(o.cpu.xflag, 1);
      EXPECT_EQ(o.cpu.x, r.index);
      // The high byte of A survives the switch back to 8 bits and is masked off here. The index
      // registers lose theirs, so Y is compared whole with the low byte of the sprite offset.
      EXPECT_EQ(o.cpu.a & 0xFF, kCursorRows[r.index]);
      EXPECT_EQ(o.cpu.y, (uint16_t)((4 * glyphs.size()) & 0xFF));
      EXPECT_EQ(o.cpu.c, r.menu == 0 ? 1 : 0);
      EXPECT_EQ(o.cpu.s, 0x01F0);  // the pushed option byte pulled, the driver's return taken
      const int last = kMenus[r.menu].labels - 1;
      // The labels are drawn in order, so these two words still hold what the last one used.
      EXPECT_EQ(o.word(0x0079), kMenus[r.menu].anchors[last]);
      EXPECT_EQ(o.word(0x008E), kGlyphCounts[r.menu][last]);
    }
  }
}

TEST_F(MenuScreenTest, OptionMenuResumesAtItsBlocks) {
  // $88DB with option $10: every block of the menu and its labels.
  const Case c = pulled(0x0588DB, 0x10, [](CpuState *) { fill_sprites(); });
  // With yields limited to the menu routine, the expected list holds the menu's own blocks and
  // none of the label drawers'.
  YieldSample only_menu;
  only_menu.routines = {"bank_05_88DB_M1X1"};
  EXPECT_EQ(differential(c, {.yields = only_menu, .wide_index = {.writes = wide_stores()}}),
            in_bank(0x05, {0x88DB, 0x88DB, 0x88EE, 0x88F7, 0x8900, 0x89E7}));
}

TEST_F(MenuScreenTest, SetUp) {
  for (uint8_t bank : {0x05, 0x85}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = near((uint32_t)bank << 16 | 0x80B9, [](CpuState *) {
      fill_sprites();
      // Odd bytes are the high halves of the colour words and stay below $80, because a palette
      // entry has 15 bits. Colour 1 is made of the bytes $0B and $0F, so it reads back as $0F0B.
      for (int i = 0; i < 0x200; i++) put8(0x7F4000 + i, (uint8_t)(i * 5 + (i & 1 ? 0 : 1)) & (i & 1 ? 0x7F : 0xFF));
      // Source of the upload jobs. Job n copies $20 x (n + 1) bytes from offset $100 x n to VRAM
      // word $0400 x n, so job 3 moves 64 words to $0C00. The first word is $5B5A.
      for (int i = 0; i < 0x400; i++) put8(0x7F8000 + i, (uint8_t)(i ^ 0x5A));
    });
    // The set-up's own blocks, with a forced yield at the first pass of
    // each and at some passes of the fills.
    std::vector<uint16_t> p = {0x80B9, 0x80B9, 0x80C4, 0x80C9, 0x80CE, 0x80D3};
    // One pass per VRAM word: 1024 for $1C00 to $1FFF, then 512 for $2000 to $21FF.
    p.insert(p.end(), 1024, 0x80E1);
    p.push_back(0x80EC);
    p.insert(p.end(), 512, 0x80F2);
    p.insert(p.end(), {0x80FC, 0x810C});
    // The first colour enters the loop at $810C, so $8109 is passed 255 times for 256 colours.
    for (int i = 1; i < 256; i++) p.insert(p.end(), {0x8109, 0x810C});
    p.insert(p.end(), {0x8111, 0x813A, 0x8146});
    const std::vector<uint32_t> path = in_bank(bank, p);
    YieldSample s = first_pass_of_each(path, {bank == 0x05 ? "bank_05_80B9_M1X1" : "bank_85_80B9_M1X1"});
    // Counted from 0 along p, the first fill takes places 6 to 1029, so 1029 is its last pass.
    // Place 1400 lies in the second fill and 2000 in the colour loop.
    s.at.insert(s.at.end(), {300, 1029, 1400, 2000});
    EXPECT_EQ(differential(c, {.yields = s, .wide_index = {.writes = wide_stores()}}), sampled(path, s));

    const Outcome o = run(c, Path::kTranslated);
    for (int w = 0x1C00; w < 0x2000; w++) ASSERT_EQ(g_ppu->vram[w], 0x1C00) << std::hex << w;
    for (int w = 0x2000; w < 0x2200; w++) ASSERT_EQ(g_ppu->vram[w], 0x00FF) << std::hex << w;
    // The address stands one past the second fill, so the uploads must come before the fills: job
    // 3 would leave it at $0C40.
    EXPECT_EQ(g_ppu->vram_addr, 0x2200);
    EXPECT_EQ(g_ppu->vram[0x2200], 0);
    // The four upload jobs.
    for (int n = 0; n < 4; n++)
      for (int b = 0; b < 0x20 * (n + 1); b += 2)
        ASSERT_EQ(g_ppu->vram[0x0400 * n + b / 2],
                  (uint16_t)((uint8_t)((0x100 * n + b) ^ 0x5A) | (uint8_t)((0x100 * n + b + 1) ^ 0x5A) << 8))
            << n << " " << b;
    for (int col = 0; col < 256; col++) {
      // g_ram starts at $7E:0000, so $14000 is the colour source at $7F:4000.
      const uint16_t lo = g_ram[0x14000 + 2 * col], hi = g_ram[0x14001 + 2 * col];
      ASSERT_EQ(g_ppu->cgram[col], (uint16_t)(lo | hi << 8)) << col;
    }
    const uint8_t cursor[4] = {0x54, 0x80, 0x9D, 0x0C};
    EXPECT_EQ(0, memcmp(&o.ram[0x0300], cursor, 4));
    // Entries 65 to 67 get the cursor's tile word but no position.
    for (uint16_t e : {0x0306, 0x030A, 0x030E}) {
      EXPECT_EQ(o.word(e), 0x0C9D);
      EXPECT_EQ(o.word((uint16_t)(e - 2)), 0x6B6B) << "position kept";
    }
    EXPECT_EQ(o.word(0x0079), 0x9064);
    const std::vector<Glyph> glyphs = menu_glyphs(0);
    for (size_t g = 0; g < glyphs.size(); g++) {
      EXPECT_EQ(o.word((uint16_t)(0x0310 + 4 * g)), glyphs[g].pos) << g;
      EXPECT_EQ(o.word((uint16_t)(0x0312 + 4 * g)), glyphs[g].word) << g;
    }
    EXPECT_EQ(o.cpu.m, 1);
    EXPECT_EQ(o.cpu.xflag, 1);
    // The registers are those the glyph writer leaves after label 1 of menu 0, the last one drawn,
    // with X cut to its low byte by the return to 8-bit index registers.
    EXPECT_EQ(o.cpu.a & 0xFF, kGlyphCounts[0][1]);
    EXPECT_EQ(o.cpu.x, (uint8_t)(glyph_list(0, 1) + 2 * kGlyphCounts[0][1]));
    EXPECT_EQ(o.cpu.y, 4 * glyphs.size());
    EXPECT_EQ(o.cpu.z, 1);
    EXPECT_EQ(o.cpu.c, 1);
    EXPECT_EQ(o.cpu.n, 0);
    // The colour copies: the first with M = 1, X = 0, the other 255 with
    // M = 0 (each copy makes two deadline tests, at its entry and block).
    int narrow = 0, wide = 0;
    for (const Event &e : o.events) {
      if (e.kind != Ev::kQuery || !e.name) continue;
      // Matching the end of the name counts the copies of either bank.
      narrow += strstr(e.name, "_9EC4_M1X0") != nullptr;
      wide += strstr(e.name, "_9EC4_M0X0") != nullptr;
    }
    EXPECT_EQ(narrow, 2);
    EXPECT_EQ(wide, 2 * 255);
  }
}

}  // namespace
}  // namespace gamekit
