// The BG1-only screen: its set-up, graphics job and page builder call, BG
// mode 1 layout and vertical-blank routine, against their listings (with a
// yield at every block of their own) and by the registers, VRAM and calls
// they leave.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/ppu/ppu.h"
#include "game/screens/bg1_screen.h"
#include "tests/game/mode_screens_listings.h"

namespace gamekit {
namespace {

using bg1_listing::Tables;

// Staged images of the page builder in bank $7F: palette byte i, tilemap
// word i, two-bitplane tile word i.
uint8_t palette_byte(int i) { return (uint8_t)(i * 5 + 1) & (i & 1 ? 0x7F : 0xFF); }
uint16_t tilemap_word(int i) { return (uint16_t)(0x0800 + i); }
uint16_t tile_word(int i) { return (uint16_t)(0x4003 + i * 0x0201); }

// An item number no table of the ROM holds: $6E = $0302 makes X = $0604,
// whose row and string words this fixture places past the tables.
constexpr uint16_t kFarX = 0x0604, kFarRow = 0x2600, kFarText = 0xFC00, kFarCode = 0x0042;

class Bg1OnlyScreenTest : public GameKitTest {
 protected:
  void SetUp() override {
    ms::place_mode_screens(*this);
    bg1_listing::place_tables(*this, tables);
    ms::rom16(*this, 0x84F857 + kFarX, kFarRow);
    ms::rom16(*this, 0x84F85F + kFarX, kFarText);
    ms::rom_words(*this, 0x840000 | kFarText, {kFarCode, 0xFFFF});
    // Job $24: 64 bytes from $7F:3000 to VRAM word $6000.
    ms::rom16(*this, 0x8581AA + 0x24, 0x3000);
    ms::rom16(*this, 0x8581D0 + 0x24, 0x0040);
    ms::rom16(*this, 0x8581F6 + 0x24, 0x6000);
  }

  static void widths(CpuState *cpu, uint8_t m, uint8_t x) {
    cpu->m = m;
    cpu->xflag = x;
    cpu_mirrors_to_p(cpu);
    if (x) {
      cpu->x &= 0xFF;
      cpu->y &= 0xFF;
    }
  }
  // The PPU register writes of a run, in order.
  static std::vector<std::pair<uint16_t, uint8_t>> ppu_writes(const Outcome &o) {
    std::vector<std::pair<uint16_t, uint8_t>> v;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) >= 0x2100 && (e.addr & 0xFFFF) < 0x2200) v.push_back({(uint16_t)e.addr, (uint8_t)e.value});
    return v;
  }
  static void stage_images() {
    for (int i = 0; i < 512; i++) put8(0x7FF700 + i, palette_byte(i));
    for (int i = 0; i < 1024; i++) put16(0x7FEF00 + 2 * i, tilemap_word(i));
    for (int i = 0; i < 0x300; i++) put16(0x7FF900 + 2 * i, tile_word(i));
  }
  // The page builder's palette and its first and last tiles.
  static void expect_page_graphics() {
    for (int c = 0; c < 256; c++)
      ASSERT_EQ(g_ppu->cgram[c], (uint16_t)(palette_byte(2 * c) | palette_byte(2 * c + 1) << 8)) << "colour " << c;
    for (int t : {0, 95})
      for (int w = 0; w < 16; w++)
        EXPECT_EQ(g_ppu->vram[16 * t + w], w < 8 ? tile_word(8 * t + w) : 0) << "tile " << t << " word " << w;
  }
  // The two tilemap rows of one tile string: code - o above, code + 1 - o
  // below ($00E5 stays), o being the offset word of the look.
  static void expect_string(uint16_t row, const std::vector<uint16_t> &text, uint16_t offset) {
    for (size_t i = 0; i < text.size(); i++) {
      const uint16_t c = text[i];
      EXPECT_EQ(g_ppu->vram[row + i], (uint16_t)(c - offset)) << std::hex << "row $" << row << " word " << i;
      EXPECT_EQ(g_ppu->vram[row + 0x20 + i], c == 0x00E5 ? c : (uint16_t)(c + 1 - offset))
          << std::hex << "row $" << row << " lower word " << i;
    }
  }

  Tables tables;

  static Case layout(uint16_t word_0150, uint8_t byte_6f) {
    return Case{0x8597E7, 2, [=](CpuState *cpu) {
                  put16(0x0150, word_0150);
                  put8(0x006F, byte_6f);
                  cpu->db = 0x85;
                  cpu->a = 0x3C00;
                  cpu->x = 0x11;
                  cpu->y = 0x22;
                  widths(cpu, 1, 1);
                }};
  }
  static Case vblank(uint16_t word_6e, uint16_t word_0150) {
    return Case{0x8597C0, 3, [=](CpuState *cpu) {
                  put16(0x006E, word_6e);
                  put16(0x0150, word_0150);
                  put16(0x0030, 0x0002);  // the four-item layout's rows
                  cpu_write8(cpu, 0x00, 0x2115, 0x80);
                  cpu->db = 0x7E;
                }};
  }
  static Case setup(uint16_t word_0150) {
    return Case{0x859799, 3, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;  // the RAM clear covers $0180-$01FF
                  put16(0x0150, word_0150);
                  for (uint32_t i = 0; i < 0x40; i++) put8(0x7F3000 + i, (uint8_t)(0x91 + 7 * i));
                  stage_images();
                  cpu->db = 0x7E;
                }};
  }
  static Case job_and_page() {
    return Case{0x8597DD, 2, [](CpuState *cpu) {
                  stage_images();
                  put16(0x0150, 0x0001);
                  cpu_write8(cpu, 0x00, 0x2115, 0x80);  // as the layout leaves it
                  cpu->db = 0x85;
                  widths(cpu, 1, 1);
                }};
  }
  // Yields at every block of the bank-$85 routines; in the page builder
  // and the screen reset, whose loops run long, at every 89th test.
  static YieldPick own_blocks_and_a_sample() {
    return [](int test, const std::string &name) { return name.rfind("bank_85_", 0) == 0 || test % 89 == 0; };
  }
  static std::vector<uint32_t> in_bank85(const std::vector<uint32_t> &resumes) {
    std::vector<uint32_t> own;
    for (uint32_t r : resumes)
      if ((r >> 16) == 0x85) own.push_back(r);
    return own;
  }
};

TEST_F(Bg1OnlyScreenTest, LayoutAgreesWithItsListing) {
  EXPECT_EQ(differential(layout(0x0102, 0x5A)), in_bank(0x85, {0x97E7, 0x97E7}));
}

TEST_F(Bg1OnlyScreenTest, LayoutWritesItsSixRegistersInOrderAndTheLowByteOf0150) {
  const Outcome o = run(layout(0x0102, 0x5A), Path::kTranslated);
  const std::vector<std::pair<uint16_t, uint8_t>> want = {{0x2105, 0x01}, {0x212C, 0x11}, {0x2101, 0x00},
                                                          {0x2107, 0x24}, {0x210B, 0x00}, {0x2115, 0x80}};
  EXPECT_EQ(ppu_writes(o), want);
  EXPECT_EQ(o.ram[0x6E], 0x02);
  EXPECT_EQ(o.ram[0x6F], 0x5A) << "the high byte of $6E is not written";
  EXPECT_EQ(o.cpu.a, 0x3C80);
  EXPECT_EQ(o.cpu.x, 0x11);
  EXPECT_EQ(o.cpu.y, 0x22);
  EXPECT_TRUE(o.cpu.n);
  EXPECT_FALSE(o.cpu.z);
  EXPECT_EQ(g_ppu->bgmode, 0x01);
  EXPECT_EQ(g_ppu->tm, 0x11);
  EXPECT_EQ(g_ppu->bgsc[0], 0x24);
}

TEST_F(Bg1OnlyScreenTest, VblankAgreesWithItsListing) {
  EXPECT_EQ(in_bank85(differential(vblank(1, 3))), in_bank(0x85, {0x97C0, 0x97C0, 0x97CF, 0x97DB}));
}

TEST_F(Bg1OnlyScreenTest, VblankDrawsThePlainThenTheHighlightedString) {
  // The menus' writer draws item X/2 in look Y/2: what it drew shows the
  // (Y, X) each call passed.
  struct String {
    uint16_t row;
    std::vector<uint16_t> text;
  };
  const String item1{tables.rows4[1], tables.text[1]}, item3{tables.rows4[3], tables.text[3]};
  const uint16_t plain = tables.offsets[0], lit = tables.offsets[1];
  const struct {
    uint16_t word_6e, word_0150;
    String plain, lit;
  } cases[] = {
      {1, 3, item1, item3},
      // $6E read as a word: a high byte left in $6F makes a large X.
      {0x0302, 0x0001, {kFarRow, {kFarCode}}, item1},
      // Bit 15 is shifted out.
      {0x8001, 0x8003, item1, item3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "$6E " << c.word_6e << " $0150 " << c.word_0150);
    const Outcome o = run(vblank(c.word_6e, c.word_0150), Path::kTranslated);
    expect_string(c.plain.row, c.plain.text, plain);
    expect_string(c.lit.row, c.lit.text, lit);
    EXPECT_EQ(o.word(0x0063), lit) << "the highlighted string came last";
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.s, 0x01F0);
    EXPECT_TRUE(o.of(Ev::kYield).empty());
    EXPECT_TRUE(ran_natively(o, "bank_84_F9E2_M0X0", 0x84F9E2));
  }
}

TEST_F(Bg1OnlyScreenTest, JobAndPageAgreeWithTheirListing) {
  const std::vector<uint32_t> resumes = differential(
      job_and_page(), {.pick = own_blocks_and_a_sample(), .wide_index = {.writes = ms::bg1_page_stores()}});
  EXPECT_EQ(in_bank85(resumes), in_bank(0x85, {0x97DD, 0x97DD, 0x8171, 0x8171, 0x97E2, 0x97E6}));
}

TEST_F(Bg1OnlyScreenTest, JobAndPageRunTheMenusPageBuilderNatively) {
  const Outcome o = run(job_and_page(), Path::kTranslated);
  EXPECT_EQ(o.end, RunEnd::kAddress);
  EXPECT_TRUE(ran_natively(o, "bank_84_F61B_M1X1", 0x84F61B));
  expect_page_graphics();
  // Items 0-2 in the three-item layout, item 1 highlighted.
  expect_string(tables.rows3[0], tables.text[0], tables.offsets[0]);
  expect_string(tables.rows3[1], tables.text[1], tables.offsets[1]);
  EXPECT_EQ(o.cpu.db, 0x85);
  EXPECT_EQ(o.cpu.m, 0) << "the page builder returns with 16-bit registers";
  EXPECT_EQ(o.cpu.xflag, 0);
}

TEST_F(Bg1OnlyScreenTest, SetupAgreesWithItsListing) {
  const std::vector<uint32_t> resumes =
      differential(setup(0x0001), {.pick = own_blocks_and_a_sample(),
                                   .wide_index = {.writes = any_of({ms::indexed_stores(ms::screen_reset_stores()),
                                                                    ms::bg1_page_stores()})}});
  EXPECT_EQ(in_bank85(resumes), in_bank(0x85, {0x9799, 0x9799, 0x97A2, 0x97E7, 0x97E7, 0x97A5, 0x97DD, 0x97DD,
                                               0x8171, 0x8171, 0x97E2, 0x97E6, 0x97A8}));
}

TEST_F(Bg1OnlyScreenTest, SetupResetsLaysOutUploadsJob24AndCallsThePageBuilder) {
  const Outcome o = run(setup(0x0001), Path::kTranslated);
  EXPECT_EQ(o.end, RunEnd::kAddress);
  // The screen reset first (forced blank), the layout last, and the
  // display stays blanked.
  const std::vector<std::pair<uint16_t, uint8_t>> w = ppu_writes(o);
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.front(), std::make_pair((uint16_t)0x2100, (uint8_t)0x80));
  std::vector<std::pair<uint16_t, uint8_t>> inidisp;
  for (const auto &p : w)
    if (p.first == 0x2100) inidisp.push_back(p);
  EXPECT_EQ(inidisp.size(), 1u);
  EXPECT_EQ(g_ppu->inidisp, 0x80);
  std::vector<std::pair<uint16_t, uint8_t>> layout;
  for (const auto &p : w)
    if (p.first == 0x2105 || p.first == 0x212C || p.first == 0x2101 || p.first == 0x2107 || p.first == 0x210B)
      layout.push_back(p);
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x2105, 0x01}, {0x212C, 0x11}, {0x2101, 0x00}, {0x2107, 0x24}, {0x210B, 0x00}};
  EXPECT_EQ(layout, want);
  EXPECT_EQ(o.ram[0x6E], 0x01);
  auto source = [](int i) { return (uint8_t)(0x91 + 7 * i); };
  for (int i = 0; i < 32; i++)
    ASSERT_EQ(g_ppu->vram[0x6000 + i], (uint16_t)(source(2 * i) | source(2 * i + 1) << 8)) << i;
  // The page builder after the layout: its palette, tiles and items.
  EXPECT_TRUE(ran_natively(o, "bank_84_F61B_M1X1", 0x84F61B));
  expect_page_graphics();
  expect_string(tables.rows3[1], tables.text[1], tables.offsets[1]);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.s, 0x1FF0);
}

}  // namespace
}  // namespace gamekit
