// The statistics screen's set-up, background layout, picture build and
// vertical-blank routine with its four steps: against their listings (with
// a yield at their own blocks, sampled in the long loops of their callees)
// and by the objects, registers, VRAM, sprites and colours they leave.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/ppu/ppu.h"
#include "game/screens/stats_screen.h"
#include "tests/game/mode_screens_listings.h"
#include "tests/game/stats_screen_data.h"

namespace gamekit {
namespace {

using namespace stats_data;

// Bit 15 stays clear because the PPU keeps 15-bit colours, so the palette can be compared as it
// is. The odd step makes all 256 values differ.
uint16_t colour(int i) { return (uint16_t)((i * 0x0123 + 0x0777) & 0x7FFF); }
// Two-bitplane tile word i at $7F:F900 (the picture expands words $200 on).
uint16_t tile_word(int i) { return (uint16_t)(0x8107 + i * 0x0103); }

// Shared starting states for the set-up, for its layout and picture steps run alone, and for the
// vertical blank, plus readers for the register writes a run recorded. Tests run a case either
// against its listing or through the translation alone, and then read memory and the PPU.
class StatsScreenTest : public GameKitTest {
 protected:
  void SetUp() override {
    ms::place_mode_screens(*this);
    stats_data::place_screen_data(*this);
    // Where dp $9E = 5 leads the table jump (the ROM word at $BBB0): back to
    // the routine's end.
    ms::Op(*this, 0x85A5AB).jmp(0xBBFE);
  }

  // $0150 counts from 0, while $0152 and $0030 count from 1: the values 2, 3 and 2 pick entries 2,
  // 2 and 1, the longest text of each table.
  static void selectors(CpuState *) {
    put16(0x0150, 0x0002);
    put16(0x0152, 0x0003);
    put16(0x0030, 0x0002);
    for (int i = 0; i < 256; i++) put16(0x7F4200 + 2 * i, colour(i));
    // Words below $200 are filled as well, so an expansion that started at the wrong offset would
    // show other values.
    for (int i = 0; i < 0x300; i++) put16(0x7FF900 + 2 * i, tile_word(i));
    for (uint8_t j : kJobs)
      for (int b = 0; b < 0x20; b++) put8(0x7F0000u + job_source(j) + b, (uint8_t)(j + b));
  }
  // Setting the index flag by hand does not cut X and Y to 8 bits as the 65816 does, so their high
  // bytes are cleared here.
  static void eight_bit(CpuState *cpu) {
    cpu->m = cpu->xflag = 1;
    cpu_mirrors_to_p(cpu);
    cpu->x &= 0xFF;
    cpu->y &= 0xFF;
  }
  static Case setup() {
    return Case{0x85BB35, 3, [](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  selectors(cpu);
                  // Differs from the bank of the code, $85, so a data bank left unrestored would
                  // show.
                  cpu->db = 0x7E;
                }};
  }
  static Case near_m1x1(uint16_t routine) {
    return Case{0x850000u | routine, 2, [](CpuState *cpu) {
                  cpu->s = 0x1FF0;  // the row buffer fill covers $0180-$01FF
                  selectors(cpu);
                  cpu_write8(cpu, 0x00, 0x2115, 0x80);  // as the layout leaves it
                  cpu->db = 0x85;
                  eight_bit(cpu);
                }};
  }

  // ---- Vertical blank ----

  struct Frame {
    // The cases below fill these by position, so their order matters; words left out stay 0.
    uint16_t dp80 = 0, dp8e = 0, dp9e = 0, w1904 = 0, fade = 0, type = 0;
  };
  static Case vblank(const Frame &fr) {
    return Case{0x85BBAE, 3, [=](CpuState *cpu) {
                  put16(0x0080, fr.dp80);
                  put16(0x008E, fr.dp8e);
                  put16(0x009E, fr.dp9e);
                  put16(0x1904, fr.w1904);
                  put16(0x0048, fr.fade);
                  put16(0x002E, fr.type);
                  // Low and high byte differ, so the order of the two scroll writes can be told
                  // apart.
                  put16(0x007E, 0x5A03);
                  put16(0x0064, 0x1D23);
                  put16(0x008A, 0x5C00);
                  put16(0x008C, 0x5C40);
                  put16(0x0088, 0x0002);
                  put16(0x0D1A, 0x0010);
                  for (int i = 0; i < 64; i++) put16(0x0180 + 2 * i, (uint16_t)(0x6100 + i));
                  for (int i = 0; i < 26; i++) {
                    put16(0x1800 + 2 * i, (uint16_t)(0x0A00 + i));
                    put16(0x1840 + 2 * i, (uint16_t)(0x0B00 + i));
                  }
                  cpu->db = 0x7E;
                }};
  }
  // The VRAM addresses the run set (16-bit stores to VMADD), in order.
  static std::vector<uint16_t> vram_addresses(const Outcome &o) {
    std::vector<uint16_t> v;
    // Matches the register in any bank, but a byte store to $2116 or $2117 is not counted.
    for (const Event &e : o.writes())
      if (e.kind == Ev::kWrite16 && (e.addr & 0xFFFF) == 0x2116) v.push_back((uint16_t)e.value);
    return v;
  }
  static std::vector<std::pair<uint16_t, uint8_t>> writes_to(const Outcome &o, uint16_t reg) {
    std::vector<std::pair<uint16_t, uint8_t>> v;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) == reg) v.push_back({(uint16_t)e.addr, (uint8_t)e.value});
    return v;
  }

  // Yields at every block of the routines named by `own`, except in the
  // palette loop (from the first call of the colour copy to the last
  // `tail` tests); elsewhere at every `stride`-th test.
  YieldPick sampled(const Case &c, std::vector<std::string> own, int tail, int stride) {
    // A trial run numbers the deadline tests; the indexes hold in the later run as long as it
    // meets the same tests in the same order.
    const std::vector<Event> q = run(c, Path::kTranslated).of(Ev::kQuery);
    // Stays past the end if the colour copy never runs, and then no test counts as palette.
    int first = (int)q.size();
    for (int i = 0; i < (int)q.size(); i++)
      if (q[i].name && std::string(q[i].name) == "bank_85_9EC4_M1X0") {
        first = i;
        break;
      }
    const int total = (int)q.size();
    return [=](int i, const std::string &name) {
      // With first 100, total 500 and tail 8, tests 105 to 491 are thinned to every stride-th,
      // while the loop's opening and what follows it keep all their own blocks.
      const bool palette = i > first + 4 && i < total - tail;
      for (const std::string &o : own)
        if (name.find(o) != std::string::npos && !palette) return true;
      return i % stride == 0;
    };
  }
};

// Keeps order and repeats, both of which the expected lists rely on; lo and hi are included.
std::vector<uint32_t> in_bank85(const std::vector<uint32_t> &resumes, uint16_t lo, uint16_t hi) {
  std::vector<uint32_t> v;
  for (uint32_t r : resumes)
    if ((r >> 16) == 0x85 && (uint16_t)r >= lo && (uint16_t)r <= hi) v.push_back(r);
  return v;
}

// The stores of the picture build's routines through a 16-bit index.
std::vector<ms::IndexedStores> picture_stores() {
  // The ranges carry bank $85 because the routines run with that data bank, where the low 8 KiB of
  // work RAM is mirrored.
  return {{"bank_85_C42B_M0X0", 0x850180, 0x850200},
          {"bank_85_BC55_M1X1", 0x850300, 0x850400},
          {"bank_85_BD72_M0X0", 0x850300, 0x850400},
          {"bank_85_BDD8_M0X0", 0x850320, 0x850340}};
}

// ---- Set-up ----

TEST_F(StatsScreenTest, SetupAgreesWithItsListing) {
  // The set-up runs the screen reset as well as the picture build, so both sets of stores are
  // allowed for.
  std::vector<ms::IndexedStores> stores = ms::screen_reset_stores();
  for (const auto &s : picture_stores()) stores.push_back(s);
  const Case c = setup();
  const std::vector<uint32_t> r = differential(
      c, {.pick = sampled(c, {"_BB35_", "_BC14_"}, 8, 41), .wide_index = {.writes = ms::indexed_stores(stores)}});
  EXPECT_EQ(in_bank85(r, 0xBB35, 0xBB4E), in_bank(0x85, {0xBB35, 0xBB35, 0xBB3F, 0xBB45, 0xBB48, 0xBB4B}));
}

TEST_F(StatsScreenTest, SetupRunsItsFourStepsInOrderAndRestoresTheDataBank) {
  const Outcome o = run(setup(), Path::kTranslated);
  EXPECT_EQ(o.end, RunEnd::kAddress);
  // The routines on top while writes were made, each once, in this order.
  const std::vector<std::string> steps = {"bank_81_CB98_M0X0", "bank_84_F38C_M1X1", "bank_85_BC14_M1X1",
                                          "bank_85_BC55_M1X1"};
  std::vector<int> first(steps.size(), -1), last(steps.size(), -1);
  const std::vector<Event> w = o.writes();
  for (int i = 0; i < (int)w.size(); i++)
    for (size_t s = 0; s < steps.size(); s++)
      if (w[i].name && steps[s] == w[i].name) {
        if (first[s] < 0) first[s] = i;
        last[s] = i;
      }
  for (size_t s = 0; s < steps.size(); s++) {
    EXPECT_GE(first[s], 0) << steps[s];
    if (s > 0) {
      // Last against first rules out overlap; comparing only the first writes would let two steps
      // interleave.
      EXPECT_LT(last[s - 1], first[s]) << steps[s - 1] << " then " << steps[s];
    }
  }
  // The object list from $BE72: record $1200 set up and linked.
  EXPECT_EQ(o.word(0x1218), 0x1111);
  EXPECT_EQ(o.word(0x121C), 0x2222);
  EXPECT_EQ(o.word(0x122A), 0x3333);
  EXPECT_EQ(o.word(0x1204), 0xCEFF);
  EXPECT_EQ(o.word(0x00C8), 0x1000);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.s, 0x1FF0);
  // What the reset cleared and the layout refilled.
  EXPECT_EQ(o.word(0x0064), 0x1D23);
  EXPECT_EQ(o.word(0x0080), 0);
  EXPECT_EQ(o.word(0x0180), 0x202F);
  EXPECT_EQ(g_ppu->inidisp, 0x80) << "the screen stays blanked";
}

TEST_F(StatsScreenTest, LayoutAgreesWithItsListing) {
  const std::vector<uint32_t> r =
      differential(near_m1x1(0xBC14), {.wide_index = {.writes = ms::indexed_stores(picture_stores())}});
  EXPECT_EQ(in_bank85(r, 0xBC14, 0xBC54), in_bank(0x85, {0xBC14, 0xBC14, 0xBC19}));
}

TEST_F(StatsScreenTest, LayoutWritesItsRegistersInOrderAndFillsTheRowBuffer) {
  const Outcome o = run(near_m1x1(0xBC14), Path::kTranslated);
  std::vector<std::pair<uint16_t, uint8_t>> regs;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFF00) == 0x2100) regs.push_back({(uint16_t)e.addr, (uint8_t)e.value});
  // Screen bases count $400 words from bit 2: $1C >> 2 is 7, so BG3's map lies at $1C00, and $15
  // puts BG2's at $1400, two screens wide. $16 shows BG2, BG3 and the sprites, and $02 puts the
  // sprite tiles at $4000.
  const std::vector<std::pair<uint16_t, uint8_t>> want = {{0x2105, 0x09}, {0x212C, 0x16}, {0x2108, 0x15},
                                                          {0x2109, 0x1C}, {0x210B, 0x22}, {0x210C, 0x00},
                                                          {0x2115, 0x80}, {0x2101, 0x02}};
  EXPECT_EQ(regs, want);
  for (uint16_t a = 0x0180; a < 0x0200; a += 2) ASSERT_EQ(o.word(a), 0x202F) << std::hex << a;
  EXPECT_EQ(o.word(0x0064), 0x1D23);
  EXPECT_EQ(o.word(0x0086), 0x01A8);
  EXPECT_EQ(o.word(0x0072), 0x0027);
  EXPECT_EQ(o.cpu.a & 0xFF, 0x02);
  EXPECT_EQ(o.cpu.y, 0x0080);
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.xflag, 1);
}

TEST_F(StatsScreenTest, PictureAgreesWithItsListing) {
  const Case c = near_m1x1(0xBC55);
  const std::vector<uint32_t> r = differential(
      c, {.pick = sampled(c, {"_BC55_"}, 6, 29), .wide_index = {.writes = ms::indexed_stores(picture_stores())}});
  const std::vector<uint32_t> own = in_bank85(r, 0xBC55, 0xBD71);
  // Guards begin() + 8 below, which would run past a shorter list.
  ASSERT_GE(own.size(), 10u);
  EXPECT_EQ(std::vector<uint32_t>(own.begin(), own.begin() + 8),
            in_bank(0x85, {0xBC55, 0xBC55, 0xBC5A, 0xBC5F, 0xBC64, 0xBC69, 0xBC6E, 0xBC73}));
  EXPECT_EQ(own.back(), 0x85BD6Fu);
}

TEST_F(StatsScreenTest, PictureFillsVramSpritesAndPalette) {
  const Outcome o = run(near_m1x1(0xBC55), Path::kTranslated);
  const uint16_t *vram = g_ppu->vram;
  // Bytes rise by one from the job number and VRAM words hold the low byte first: job $18, word 1
  // is $1B1A at $6301.
  for (uint8_t j : kJobs)
    for (int i = 0; i < 16; i++)
      ASSERT_EQ(vram[job_vram(j) + i], (uint16_t)((j + 2 * i) | (j + 2 * i + 1) << 8)) << (int)j << " " << i;
  // Rows 3 and 4 from column 2: 19 words $202F, then the word lists from
  // column 13 over them.
  const std::pair<uint16_t, std::vector<uint16_t>> rows[] = {{0x1C62, {0x0401, 0x0402, 0x0403}},
                                                             {0x1C82, {0x0501, 0x0502}}};
  for (const auto &[row, list] : rows) {
    std::vector<uint16_t> want(19, 0x202F);
    // Column 13 less the starting column 2 is index 11; in row 3 that is VRAM $1C6D.
    for (size_t i = 0; i < list.size(); i++) want[11 + i] = list[i];
    want.push_back(0);  // exactly 19 words
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(vram[row + i], want[i]) << std::hex << row << " " << i;
  }
  auto expect_words = [&](uint16_t at, std::vector<uint16_t> words) {
    // VRAM is zero where nothing was written, so the added 0 fails if a list runs one word too
    // long or its $FFFF goes out.
    words.push_back(0);
    for (size_t i = 0; i < words.size(); i++) EXPECT_EQ(vram[at + i], words[i]) << std::hex << at << " " << i;
  };
  // Rows 6 and 8 of the map at $1C00, columns 2 to 29.
  for (uint16_t line : {0x1CC2, 0x1D02}) {
    for (int i = 0; i < 28; i++) EXPECT_EQ(vram[line + i], 0x289E);
    EXPECT_EQ(vram[line + 28], 0);
  }
  // The terminator stays $FFFF under either mask and is dropped; $0121 with $0800 becomes $0921.
  auto text = [](const std::vector<uint16_t> &t, uint16_t mask) {
    std::vector<uint16_t> v;
    for (uint16_t w : t)
      if ((w | mask) != 0xFFFF) v.push_back(w | mask);
    return v;
  };
  // $0150 = 2, $0152 = 3 (table entry 2), $0030 = 2 (the word at $BFA2).
  expect_words(0x1CE8, text(kText0150[2], kOrBg3));
  expect_words(0x1CF6, text(kText0152[2], kOrBg3));
  expect_words(0x1CE3, text(kText0030[1], kOrBg3));
  // The same texts again at the same cells of the map at $1000, row 7, with the other mask word.
  expect_words(0x10E8, text(kText0150[2], kOr1000));
  expect_words(0x10F6, text(kText0152[2], kOr1000));
  expect_words(0x10E3, text(kText0030[1], kOr1000));
  // The menus' tile expansion from X = $0400: 32 tiles at $5000, eight
  // words each and eight zero words.
  EXPECT_TRUE(ran_natively(o, "bank_84_FA79_M0X0", 0x84FA79));
  // A four-bitplane tile is 16 words, planes 0 and 1 first; the source has only those two, so the
  // other eight words are zero. The 32 tiles use words $200 to $2FF.
  for (int t = 0; t < 32; t++)
    for (int w = 0; w < 16; w++)
      ASSERT_EQ(vram[0x5000 + 16 * t + w], w < 8 ? tile_word(0x200 + 8 * t + w) : 0) << "tile " << t << " word " << w;
  EXPECT_EQ(vram[0x5200], 0) << "up to X = $0600";
  // Sprites 64-66 from the lists, 72-77 from the row routine, stepped by
  // the sprite helpers.
  EXPECT_TRUE(ran_natively(o, "bank_85_B945_M0X0", 0x85B945));
  EXPECT_TRUE(ran_natively(o, "bank_85_B940_M0X0", 0x85B940));
  const uint16_t pos[] = {0x1008, 0x2010, 0x3018}, tile[] = {0x2A01, 0x2A02, 0x2A03};
  // Buffer entries are four bytes from $0200, so sprite 64 is at $0300 and sprite 72 at $0320.
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(o.word((uint16_t)(0x0300 + 4 * k)), pos[k]);
    EXPECT_EQ(o.word((uint16_t)(0x0302 + 4 * k)), tile[k]);
  }
  EXPECT_EQ(o.word(0x030C), 0);
  for (int n = 0; n < 6; n++) {
    EXPECT_EQ(o.word((uint16_t)(0x0320 + 4 * n)), 0x4010 + 0x10 * n);
    EXPECT_EQ(o.word((uint16_t)(0x0322 + 4 * n)), 0x3103) << "$BF94 + 2 x $0150";
  }
  // High-table bytes start at $0400 with two bits a sprite: sprites 64-67 share $0410, where $FF
  // sets both size and X bit 8, and 72-79 use $0412 and $0413, where $AA sets the size alone.
  EXPECT_EQ(o.word(0x0410), 0x00FF);
  EXPECT_EQ(o.word(0x0412), 0xAAAA);
  for (int i = 0; i < 256; i++) ASSERT_EQ(g_ppu->cgram[i], colour(i)) << i;
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.xflag, 1);
}

TEST_F(StatsScreenTest, PictureWithEmptyWordListsWritesNoneOfThem) {
  // Only the first word is replaced; a list that opens with its $FFFF must be tested before its
  // first store.
  ms::rom_words(*this, 0x85BE24, {0xFFFF});
  ms::rom_words(*this, 0x85BE68, {0xFFFF});
  const Outcome o = run(near_m1x1(0xBC55), Path::kTranslated);
  EXPECT_EQ(g_ppu->vram[0x1C6D], 0x202F) << "the row's own word";
  EXPECT_EQ(g_ppu->vram[0x1C8D], 0x0501);
  EXPECT_EQ(o.word(0x0300), 0) << "no position words";
  EXPECT_EQ(o.word(0x0302), 0x2A01) << "the tile words still go out";
}

// ---- Vertical blank ----

TEST_F(StatsScreenTest, VblankSendsTheRowsOfItsPhaseAndStep) {
  // Row buffer: $1D23. First masked rows: $5C00, $5C40 (AND); second:
  // $5002, $5042 (OR, less $0BFE).
  const std::vector<uint16_t> buffer = {0x1D23}, blink = {0x5C00, 0x5C40}, both = {0x1D23, 0x5002, 0x5042};
  // Phase 0 looks at $8E alone: zero sends the row buffer, otherwise the first masked rows go out.
  // Phase 1 moves BG3's map and the phase on to 2, then takes the step in $9E, as phase 2 does.
  // Step 3 adds the second masked rows only when $1904 is not zero. A negative $80 sends just the
  // buffer.
  const struct {
    Frame f;
    std::vector<uint16_t> rows;
    bool bg3sc;
    uint16_t dp80_after;
  } cases[] = {
      {{0, 0, 3, 2}, buffer, false, 0},
      {{0, 5, 1, 0}, blink, false, 0},
      {{1, 0, 0, 0}, buffer, true, 2},
      {{1, 0, 3, 4}, both, true, 2},
      {{2, 0, 1, 0}, both, false, 2},
      {{2, 7, 2, 0}, buffer, false, 2},
      {{2, 0, 3, 0}, buffer, false, 2},
      {{2, 0, 3, 2}, both, false, 2},
      {{0xFFFF, 0, 0, 0}, buffer, false, 0xFFFF},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "$80 " << c.f.dp80 << " $8E " << c.f.dp8e << " $9E " << c.f.dp9e << " $1904 "
                                    << c.f.w1904);
    const Outcome o = run(vblank(c.f), Path::kTranslated);
    EXPECT_EQ(vram_addresses(o), c.rows);
    EXPECT_EQ(writes_to(o, 0x2109).size(), c.bg3sc ? 1u : 0u);
    if (c.bg3sc) {
      // $10 >> 2 is 4, which puts the map at $1000, where the picture build wrote its second set
      // of texts.
      EXPECT_EQ(g_ppu->bgsc[2], 0x10);
    }
    EXPECT_EQ(o.word(0x0080), c.dp80_after);
    const std::vector<std::pair<uint16_t, uint8_t>> scroll = {{0x210F, 0x03}, {0x210F, 0x5A}};
    EXPECT_EQ(writes_to(o, 0x210F), scroll);
    EXPECT_EQ(o.word(0x0D1A), 0x0011) << "the frame tick";
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.s, 0x01F0);
  }
}

TEST_F(StatsScreenTest, VblankDuringAFadeSendsNoRowBufferButStillScrolls) {
  Frame f;
  f.fade = 0x8F00;
  const Outcome o = run(vblank(f), Path::kTranslated);
  EXPECT_TRUE(vram_addresses(o).empty());
  const std::vector<std::pair<uint16_t, uint8_t>> scroll = {{0x210F, 0x03}, {0x210F, 0x5A}};
  EXPECT_EQ(writes_to(o, 0x210F), scroll);
  // The scroll register is 10 bits wide: $5A03 and $03FF is $0203.
  EXPECT_EQ(g_ppu->hofs[1], 0x203);
}

TEST_F(StatsScreenTest, VblankAgreesWithItsListing) {
  // Steps 0 to 3 enter at $BBDE, $BBE4, $BBED and $BBF3, and a nonzero $1904 adds $BBFB to step 3.
  // Phase 3 takes the same path as phase 2.
  const struct {
    Frame f;
    std::vector<uint16_t> own;
  } cases[] = {
      {{0, 0}, {0xBBAE, 0xBBAE, 0xBBB5, 0xBBB9, 0xBBBC, 0xBBFE, 0xBC12}},
      {{0, 1}, {0xBBAE, 0xBBAE, 0xBBB5, 0xBBBF, 0xBBC2, 0xBBFE, 0xBC12}},
      {{1, 0, 0}, {0xBBAE, 0xBBAE, 0xBBC5, 0xBBCC, 0xBBD7, 0xBBDE, 0xBBDE, 0xBBE1, 0xBBFE, 0xBC12}},
      {{2, 0, 1}, {0xBBAE, 0xBBAE, 0xBBC5, 0xBBD5, 0xBBD7, 0xBBE4, 0xBBE4, 0xBBE7, 0xBBEA, 0xBBFE, 0xBC12}},
      {{2, 0, 2}, {0xBBAE, 0xBBAE, 0xBBC5, 0xBBD5, 0xBBD7, 0xBBED, 0xBBED, 0xBBF0, 0xBBFE, 0xBC12}},
      {{3, 0, 3, 0}, {0xBBAE, 0xBBAE, 0xBBC5, 0xBBD5, 0xBBD7, 0xBBF3, 0xBBF3, 0xBBF6, 0xBBFE, 0xBC12}},
      {{3, 0, 3, 4}, {0xBBAE, 0xBBAE, 0xBBC5, 0xBBD5, 0xBBD7, 0xBBF3, 0xBBF3, 0xBBF6, 0xBBFB, 0xBBFE, 0xBC12}},
      // Past the table: the interpreter takes the ROM word at $BBB0 and
      // runs the rest.
      {{2, 0, 5}, {0xBBAE, 0xBBAE, 0xBBC5, 0xBBD5, 0xBBD7}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "$80 " << c.f.dp80 << " $8E " << c.f.dp8e << " $9E " << c.f.dp9e);
    const std::vector<uint32_t> r =
        differential(vblank(c.f), {.pick = in_routines({"_BB", "_BC"})});
    EXPECT_EQ(in_bank85(r, 0xBBAE, 0xBC13), in_bank(0x85, c.own));
  }
}

TEST_F(StatsScreenTest, VblankStepPastTheTableIsATailJumpThroughTheRomWord) {
  // dp $9E = 4: X = 8, the word at $BBA6 + 8 (the routine's own first
  // bytes, $4B8B): recorded, not run.
  stops.push_back(0x854B8B);
  Frame f;
  // Phase 0 and negative phases do not reach the step table, so the jump needs a positive one.
  f.dp80 = 2;
  f.dp9e = 4;
  const Outcome o = run(vblank(f), Path::kTranslated);
  const std::vector<Event> tails = o.of(Ev::kTail);
  ASSERT_EQ(tails.size(), 1u);
  EXPECT_EQ(tails[0].addr, 0x854B8Bu);
  EXPECT_EQ(tails[0].site, 0x85BBDBu);
  EXPECT_EQ(tails[0].value, 3u) << "the far caller's frame";
  // Each step sends the row buffer itself, so a jump past the table sends nothing.
  EXPECT_TRUE(vram_addresses(o).empty());
}

}  // namespace
}  // namespace gamekit
