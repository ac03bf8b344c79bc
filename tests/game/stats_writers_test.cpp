// The statistics screen's sprite update, sprite writers, text printers and
// tile writers: against their listings (with a yield at every block) and by
// the sprite entries, VRAM words and registers they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/ppu/ppu.h"
#include "game/screens/stats_screen.h"
#include "tests/game/mode_screens_listings.h"

namespace gamekit {
namespace {

constexpr uint16_t entry_at(int n) { return (uint16_t)(0x0200 + 4 * n); }

class StatsWritersTest : public GameKitTest {
 protected:
  void SetUp() override {
    ms::place_mode_screens(*this);
    // Tile table of the sprite update: two rows of three frames, then zero.
    ms::rom_words(*this, 0x85AB43, {0x3001, 0x3002, 0x3003, 0x3011, 0x3012, 0x3013, 0, 0, 0});
    // Masks.
    ms::rom16(*this, 0x85C2FD + 0x00, 0x0000);
    ms::rom16(*this, 0x85C2FD + 0x08, 0x0800);
    ms::rom16(*this, 0x85C2FD + 0x14, 0x1000);
    ms::rom16(*this, 0x85C2FD + 0x16, 0x2000);
    ms::rom16(*this, 0x85C2FD + 0x18, 0x00FF);
    ms::rom16(*this, 0x85C2FD + 0x1A, 0xFF00);
    ms::rom16(*this, 0x85C2FD + 0x1C, 0xF000);
    // Sprite tile lists (table $BE44) and sprite row tables.
    ms::rom_words(*this, 0x85BE44, {0xD100, 0xD110});
    ms::rom_words(*this, 0x85D100, {0xFFFF});
    ms::rom_words(*this, 0x85D110, {0x2A01, 0x2A02, 0x2A03, 0xFFFF});
    ms::rom_words(*this, 0x85BF7C, {0x4010, 0x4020, 0x4030, 0x4040, 0x4050, 0x4060, 0x4070, 0x4080});
    ms::rom_words(*this, 0x85BF94, {0x3101, 0x3102, 0x3103, 0x3104, 0x3105, 0x3106});
    // Texts: by $0150 at $BEC4, by $0152 - 1 at $BF26 (and $0152 = 0 at
    // $86:BF24, past the bank), by $0030 itself at $BFA0.
    ms::rom_words(*this, 0x85BEC4, {0xD200, 0xD210, 0xD220});
    ms::rom_words(*this, 0x85BF26, {0xD300, 0xD310});
    ms::rom16(*this, 0x86BF24, 0xD320);
    ms::rom_words(*this, 0x85BFA0, {0xD400, 0xD410, 0xD420});
    const std::pair<uint32_t, std::vector<uint16_t>> texts[] = {
        {0x85D200, {0x0101, 0xFFFF}},         {0x85D210, {0x0111, 0x0112, 0xFFFF}},
        {0x85D220, {0x0121, 0xF7FF, 0x0123, 0xFFFF}},  // ORed with $0800 the second word ends it
        {0x85D300, {0x0201, 0xFFFF}},         {0x85D310, {0x0211, 0x0212, 0x0213, 0xFFFF}},
        {0x85D320, {0x0221, 0xFFFF}},         {0x85D400, {0x0301, 0xFFFF}},
        {0x85D410, {0x0311, 0xFFFF}},         {0x85D420, {0x0321, 0x0322, 0xFFFF}},
        {0x85D500, {0x0FFF, 0xFFFF}},  // with the mask $F000 the first word ends it
    };
    for (const auto &[at, words] : texts) ms::rom_words(*this, at, words);
  }

  static void vram_step_after_high(CpuState *cpu) { cpu_write8(cpu, 0x00, 0x2115, 0x80); }
  static Case near(uint16_t routine, std::function<void(CpuState *)> more) {
    return Case{0x850000u | routine, 2, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  cpu->db = 0x85;
                  vram_step_after_high(cpu);
                  more(cpu);
                }};
  }
  static std::vector<uint16_t> vram_addresses(const Outcome &o) {
    std::vector<uint16_t> v;
    for (const Event &e : o.writes())
      if (e.kind == Ev::kWrite16 && (e.addr & 0xFFFF) == 0x2116) v.push_back((uint16_t)e.value);
    return v;
  }
  static std::vector<uint16_t> vram_data(const Outcome &o) {
    std::vector<uint16_t> v;
    for (const Event &e : o.writes())
      if (e.kind == Ev::kWrite16 && (e.addr & 0xFFFF) == 0x2118) v.push_back((uint16_t)e.value);
    return v;
  }

  // ---- Sprite update ----

  // Four moving sprites from entry 83 (speed index $28): rightward past
  // 255 with bit 8 set, half a pixel down, rightward past 255 with bit 8
  // clear, leftward below 0 and down onto $F0.
  static void sprites(CpuState *) {
    put16(0x1904, 0x0002);
    put16(0x19C8, entry_at(83) - 0x0200);
    put16(0x19CA, 0x0028);
    const struct {
      int entry;
      uint16_t i, vspeed, hspeed;
      uint8_t x, y;
    } s[] = {{83, 0x28, 0x0000, 0x0200, 0xFF, 0x30},
             {84, 0x2A, 0x0080, 0x0000, 0x40, 0x20},
             {85, 0x2C, 0x0000, 0x0180, 0xFF, 0x50},
             {86, 0x2E, 0x0100, 0xFF00, 0x00, 0xEF}};
    for (const auto &e : s) {
      put16(0x1908 + e.i, e.vspeed);
      put16(0x1968 + e.i, e.hspeed);
      put8(entry_at(e.entry), e.x);
      put8(entry_at(e.entry) + 1, e.y);
    }
    put8(0x0414, 0x40);  // entry 83: bit 8 of X set
  }
  static Case update() {
    return near(0xAAA6, [](CpuState *cpu) {
      sprites(cpu);
      cpu->a = 0x2F00;
      cpu->x = entry_at(74) - 0x0200;
      cpu->y = 0x0000;
    });
  }
  // A driver making `calls` calls of the update, each for entry 79 alone.
  Case update_calls(int calls) {
    ms::Op d(*this, 0x85E200);
    for (int i = 0; i < 3; i++) d.lda_16(0x2F00).ldx_16(entry_at(79) - 0x0200).ldy_16(0x0000).jsr(0xAAA6);
    d.bytes({0xDB});
    return Case{0x85E200, 0,
                [](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  cpu->db = 0x85;
                  sprites(cpu);
                  put16(0x1904, 0x0000);
                },
                (uint32_t)(0x85E200 + 12 * calls)};
  }
};

std::vector<ms::IndexedStores> update_stores() {
  return {{"bank_85_AAA6_M0X0", 0x850200, 0x850400},
          {"bank_85_AAA6_M0X0", 0x851938, 0x8519C8},
          {"bank_85_B94A_M1X0", 0x850200, 0x850420}};
}

// Whether the run made a deadline test under the routine function `fn`.
bool ran(const Outcome &o, const char *fn) {
  for (const Event &e : o.events)
    if (e.kind == Ev::kQuery && e.name && !strcmp(e.name, fn)) return true;
  return false;
}

TEST_F(StatsWritersTest, SpriteUpdateAgreesWithItsListing) {
  const std::vector<uint32_t> r =
      differential(update(), {.wide_index = {.writes = ms::indexed_stores(update_stores())}});
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(std::vector<uint32_t>(r.begin(), r.begin() + 2), in_bank(0x85, {0xAAA6, 0xAAA6}));
  EXPECT_EQ(r.back(), 0x85AB40u);
  std::vector<uint32_t> distinct;
  for (uint32_t a : r)
    if ((a >> 16) == 0x85 && (uint16_t)a >= 0xAA9E && (uint16_t)a <= 0xAB42 &&
        std::find(distinct.begin(), distinct.end(), a) == distinct.end())
      distinct.push_back(a);
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(distinct, in_bank(0x85, {0xAA9E, 0xAAA1, 0xAAA6, 0xAAAC, 0xAAAF, 0xAAB6, 0xAAC7, 0xAACF, 0xAAF8, 0xAB06,
                                     0xAB0A, 0xAB0E, 0xAB1E, 0xAB22, 0xAB23, 0xAB31, 0xAB36, 0xAB3B, 0xAB40}));
}

TEST_F(StatsWritersTest, SpriteUpdateWritesTileWordsToEntry79) {
  const Outcome o = run(update(), Path::kTranslated);
  // Entry 74 from A, then the table from Y + 6; a zero word goes back to
  // column $1904 (2).
  const uint16_t want[] = {0x2F00, 0x3011, 0x3002, 0x3012, 0x3002, 0x3012};
  for (int n = 74; n <= 79; n++) EXPECT_EQ(o.word((uint16_t)(entry_at(n) + 2)), want[n - 74]) << n;
  EXPECT_EQ(o.word((uint16_t)(entry_at(80) + 2)), 0) << "nothing past entry 79";
  EXPECT_EQ(o.word(0x1904), 4);
  EXPECT_EQ(o.cpu.y, 0x0030);
  EXPECT_EQ(o.cpu.x, entry_at(87) - 0x0200);
  EXPECT_EQ(o.cpu.m, 0);
}

TEST_F(StatsWritersTest, SpriteUpdateMovesAndWrapsSprites) {
  const Outcome o = run(update(), Path::kTranslated);
  // The sprite helpers ran natively at the widths of each call: the tile
  // loop's with 16-bit registers, the motion loop's with an 8-bit A.
  EXPECT_TRUE(ran_natively(o, "bank_85_B945_M0X0", 0x85B945));
  EXPECT_TRUE(ran_natively(o, "bank_85_B940_M0X0", 0x85B940));
  EXPECT_TRUE(ran_natively(o, "bank_85_B940_M1X0", 0x85B940));
  EXPECT_TRUE(ran_natively(o, "bank_85_B94A_M1X0", 0x85B94A));
  // Entry 83: rightward over 255 with bit 8 set: bit 8 cleared, X low $01.
  EXPECT_EQ(o.ram[entry_at(83)], 0x01);
  EXPECT_EQ(o.ram[0x0414] & 0x40, 0);
  // Entry 84: half a pixel down, not yet a whole one.
  EXPECT_EQ(o.ram[entry_at(84) + 1], 0x20);
  EXPECT_EQ(o.ram[0x1938 + 0x2A], 0x80);
  // Entry 85: rightward over 255, bit 8 was clear: set, X low $F0.
  EXPECT_EQ(o.ram[entry_at(85)], 0xF0);
  EXPECT_EQ(o.ram[0x0415] & 0x04, 0x04);
  // Entry 86: leftward below 0: bit 8 set, X low $08; Y onto $F0 parks at $FF.
  EXPECT_EQ(o.ram[entry_at(86)], 0x08);
  EXPECT_EQ(o.ram[0x0415] & 0x10, 0x10);
  EXPECT_EQ(o.ram[entry_at(86) + 1], 0xFF);
  EXPECT_EQ(o.ram[0x1999 + 0x2E], 0xFF) << "the step of this call";
}

TEST_F(StatsWritersTest, SpriteUpdateHalfPixelSpeedAndFrameIndexOverCalls) {
  const struct {
    int calls;
    uint8_t y84;
    uint16_t frame;
  } cases[] = {{1, 0x20, 2}, {2, 0x21, 4}, {3, 0x21, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.calls);
    const Outcome o = run(update_calls(c.calls), Path::kTranslated);
    EXPECT_EQ(o.end, RunEnd::kAddress);
    EXPECT_EQ(o.ram[entry_at(84) + 1], c.y84);
    EXPECT_EQ(o.word(0x1904), c.frame);
    EXPECT_EQ(o.word((uint16_t)(entry_at(79) + 2)), 0x2F00) << "the given entry alone";
    EXPECT_EQ(o.word((uint16_t)(entry_at(78) + 2)), 0);
  }
}

// ---- Sprite tile words and the row of six ----

TEST_F(StatsWritersTest, SpriteTileWordsAgreeAndFollowTheirList) {
  for (uint16_t x : {0, 2}) {
    SCOPED_TRACE(x);
    const Case c = near(0xBD72, [=](CpuState *cpu) {
      cpu->x = x;
      cpu->y = 0x7777;
    });
    differential(c, {.wide_index = {.writes = ms::indexed_stores({{"bank_85_BD72_M0X0", 0x850300, 0x850400}})}});
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.a, 0xFFFF);
    if (x == 0) {
      EXPECT_EQ(o.cpu.y, 0);
      EXPECT_EQ(o.cpu.x, 0xD100);
      EXPECT_FALSE(ran(o, "bank_85_B945_M0X0")) << "no sprite step";
      EXPECT_EQ(o.word(0x0302), 0);
    } else {
      EXPECT_TRUE(ran_natively(o, "bank_85_B945_M0X0", 0x85B945));
      EXPECT_EQ(o.word(0x0302), 0x2A01);
      EXPECT_EQ(o.word(0x0306), 0x2A02);
      EXPECT_EQ(o.word(0x030A), 0x2A03);
      EXPECT_EQ(o.word(0x030E), 0);
      EXPECT_EQ(o.word(0x0300), 0) << "positions untouched";
      EXPECT_EQ(o.cpu.y, 0x000C);
      EXPECT_EQ(o.cpu.x, 0xD116);
    }
  }
}

TEST_F(StatsWritersTest, SpriteRowAgreesAndPlacesSixSprites) {
  const struct {
    uint16_t w0150, y;
    std::vector<uint16_t> tiles;
  } cases[] = {
      {2, 0, std::vector<uint16_t>(6, 0x3103)},
      {3, 0, {0x3101, 0x3102, 0x3103, 0x3104, 0x3105, 0x3106}},
      {0, 4, std::vector<uint16_t>(6, 0x3101)},  // positions from $BF80
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "$0150 " << c.w0150 << " Y " << c.y);
    const Case k = near(0xBDD8, [=](CpuState *cpu) {
      put16(0x0150, c.w0150);
      cpu->y = c.y;
    });
    differential(k, {.wide_index = {.writes = ms::indexed_stores({{"bank_85_BDD8_M0X0", 0x850320, 0x850340}})}});
    const Outcome o = run(k, Path::kTranslated);
    for (int n = 0; n < 6; n++) {
      EXPECT_EQ(o.word((uint16_t)(entry_at(72 + n))), 0x4010 + 0x10 * (n + c.y / 2)) << n;
      EXPECT_EQ(o.word((uint16_t)(entry_at(72 + n) + 2)), c.tiles[n]) << n;
    }
    EXPECT_EQ(o.word(entry_at(78)), 0) << "six sprites only";
    EXPECT_TRUE(ran_natively(o, "bank_85_B940_M0X0", 0x85B940));
    EXPECT_TRUE(ran_natively(o, "bank_85_B945_M0X0", 0x85B945));
    EXPECT_EQ(o.word(0x0412), 0xAAAA);
    EXPECT_EQ(o.cpu.y, 0x0018);
  }
}

// ---- Text printers and text output ----

TEST_F(StatsWritersTest, TextPrintersPickTheirTextAndKeepY) {
  const struct {
    uint16_t routine, w0150, w0152, w0030, y;
    std::vector<uint16_t> words;
    uint16_t end;
  } cases[] = {
      {0xBD9D, 1, 9, 9, 0x0008, {0x0911, 0x0912}, 0xD214},
      {0xBD9D, 2, 9, 9, 0x0008, {0x0921}, 0xD222},  // stops at the word that ORs to $FFFF
      {0xBDAA, 9, 2, 9, 0x0014, {0x1211, 0x1212, 0x1213}, 0xD316},
      {0xBDAA, 9, 0, 9, 0x0000, {0x0221}, 0xD322},  // $0152 = 0: the word at $86:BF24
      {0xBDB8, 9, 9, 4, 0x0008, {0x0B21, 0x0B22}, 0xD424},  // $0030 indexes without a shift
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.routine << " " << c.w0150 << " " << c.w0152 << " " << c.w0030);
    const Case k = near(c.routine, [=](CpuState *cpu) {
      put16(0x0150, c.w0150);
      put16(0x0152, c.w0152);
      put16(0x0030, c.w0030);
      cpu->y = c.y;
    });
    // $0152 = 0: the table read wraps into the next bank (see
    // DiffOptions::wrapped_reads).
    const std::vector<uint32_t> r =
        differential(k, {.wrapped_reads = c.routine == 0xBDAA && c.w0152 == 0 ? 1u : 0u});
    EXPECT_EQ(r.front(), 0x850000u | c.routine);
    const Outcome o = run(k, Path::kTranslated);
    EXPECT_EQ(vram_data(o), c.words);
    EXPECT_EQ(o.cpu.y, c.y);
    EXPECT_EQ(o.cpu.x, c.end);
    EXPECT_EQ(o.cpu.a, 0xFFFF);
  }
}

TEST_F(StatsWritersTest, TextOutputStopsAtTheFirstWordThatOrsToFFFF) {
  const struct {
    uint16_t text, y;
    std::vector<uint16_t> words;
  } cases[] = {
      {0xD310, 0x0000, {0x0211, 0x0212, 0x0213}},  // mask 0: unchanged
      {0xD500, 0x001C, {}},                        // the first word ends it
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    const Case k = near(0xBDC4, [=](CpuState *cpu) {
      cpu->x = c.text;
      cpu->y = c.y;
    });
    EXPECT_EQ(differential(k).back(), 0x85BDD7u);
    const Outcome o = run(k, Path::kTranslated);
    EXPECT_EQ(vram_data(o), c.words);
    EXPECT_EQ(o.cpu.x, c.text + 2 * c.words.size());
  }
}

// ---- Border line, row buffer, row uploads ----

TEST_F(StatsWritersTest, BorderLineWritesTwentyEightWords) {
  const Case k = near(0xBD8D, [](CpuState *cpu) { cpu_write16(cpu, 0x00, 0x2116, 0x1CC2); });
  std::vector<uint16_t> blocks = {0xBD8D, 0xBD8D};
  for (int i = 0; i < 28; i++) blocks.push_back(0xBD93);
  blocks.push_back(0xBD9C);
  EXPECT_EQ(differential(k), in_bank(0x85, blocks));
  const Outcome o = run(k, Path::kTranslated);
  EXPECT_EQ(vram_data(o), std::vector<uint16_t>(28, 0x289E));
  for (int i = 0; i < 28; i++) EXPECT_EQ(g_ppu->vram[0x1CC2 + i], 0x289E);
  EXPECT_EQ(g_ppu->vram[0x1CC2 + 28], 0);
  EXPECT_EQ(o.cpu.x, 0x001C);
  EXPECT_EQ(o.cpu.a, 0x289E);
}

TEST_F(StatsWritersTest, RowBufferFillSetsSixtyFourWords) {
  const Case k = near(0xC42B, [](CpuState *cpu) { cpu->x = 0x4321; });
  const std::vector<uint32_t> r =
      differential(k, {.wide_index = {.writes = ms::indexed_stores({{"bank_85_C42B_M0X0", 0x850180, 0x850200}})}});
  EXPECT_EQ(r.size(), 2u + 64 + 1);
  const Outcome o = run(k, Path::kTranslated);
  for (uint16_t a = 0x0180; a < 0x0200; a += 2) ASSERT_EQ(o.word(a), 0x202F) << std::hex << a;
  EXPECT_EQ(o.word(0x0200), 0);
  EXPECT_EQ(o.cpu.y, 0x0080);
  EXPECT_EQ(o.cpu.a, 0x202F);
  EXPECT_EQ(o.cpu.x, 0x4321);
}

TEST_F(StatsWritersTest, RowUploadSendsTwentySixWordsUnlessAFadeRuns) {
  for (uint16_t fade : {0x0000, 0x8F00}) {
    SCOPED_TRACE(fade);
    const Case k = near(0xC726, [=](CpuState *cpu) {
      put16(0x0048, fade);
      put16(0x0064, 0x1D23);
      for (int i = 0; i < 64; i++) put16(0x0180 + 2 * i, (uint16_t)(0x6100 + i));
      cpu->x = 0x0999;
    });
    differential(k);
    const Outcome o = run(k, Path::kTranslated);
    if (fade) {
      EXPECT_TRUE(vram_addresses(o).empty());
      EXPECT_TRUE(vram_data(o).empty());
      EXPECT_EQ(o.cpu.a, fade);
      EXPECT_EQ(o.cpu.x, 0x0999);
      continue;
    }
    EXPECT_EQ(vram_addresses(o), std::vector<uint16_t>{0x1D23});
    std::vector<uint16_t> want;
    for (int i = 0; i < 26; i++) want.push_back((uint16_t)(0x6100 + i));
    EXPECT_EQ(vram_data(o), want);
    EXPECT_EQ(o.cpu.x, 0x0034);
    EXPECT_EQ(o.cpu.a, 0x6119);
  }
}

struct Blink {
  uint16_t routine;
  uint16_t first_mask, second_mask;
  bool ored;
  uint16_t lowered;  // subtracted from the VRAM word addresses
};
constexpr Blink kAnd{0xC741, 0x00FF, 0xFF00, false, 0x0000};
constexpr Blink kOr{0xC78F, 0x1000, 0x2000, true, 0x0BFE};

Case blink_case(const Blink &b, uint16_t counter, uint16_t type) {
  return Case{0x850000u | b.routine, 2, [=](CpuState *cpu) {
                cpu->db = 0x85;
                cpu_write8(cpu, 0x00, 0x2115, 0x80);
                put16(0x0088, counter);
                put16(0x002E, type);
                put16(0x008A, 0x5C00);
                put16(0x008C, 0x5C40);
                for (int i = 0; i < 26; i++) {
                  put16(0x1800 + 2 * i, (uint16_t)(0x1A30 + i));
                  put16(0x1840 + 2 * i, (uint16_t)(0x2B40 + i));
                }
              }};
}

TEST_F(StatsWritersTest, BlinkingRowsTakeTurnsWithTheirMasks) {
  for (const Blink &b : {kAnd, kOr}) {
    for (uint16_t counter = 0; counter <= 10; counter++) {
      SCOPED_TRACE(testing::Message() << std::hex << b.routine << " counter " << std::dec << counter);
      const Outcome o = run(blink_case(b, counter, 0), Path::kTranslated);
      const uint16_t next = (uint16_t)(counter + 1);
      const uint16_t mask = next < 6 ? b.first_mask : b.second_mask;
      EXPECT_EQ(o.word(0x0088), next == 10 ? 0 : next) << "reset only on 10";
      EXPECT_EQ(vram_addresses(o), (std::vector<uint16_t>{(uint16_t)(0x5C00 - b.lowered), (uint16_t)(0x5C40 - b.lowered)}));
      std::vector<uint16_t> want;
      for (int i = 0; i < 26; i++) want.push_back(b.ored ? (uint16_t)((0x1A30 + i) | mask) : (uint16_t)((0x1A30 + i) & mask));
      for (int i = 0; i < 26; i++) want.push_back(b.ored ? (uint16_t)((0x2B40 + i) | mask) : (uint16_t)((0x2B40 + i) & mask));
      EXPECT_EQ(vram_data(o), want);
      EXPECT_EQ(o.cpu.y, next < 6 ? (b.ored ? 0x14 : 0x18) : (b.ored ? 0x16 : 0x1A));
      EXPECT_EQ(o.cpu.x, 0x0034);
    }
  }
  // Ten calls from 0: five with each mask, and 0 again.
  EXPECT_EQ(run(blink_case(kAnd, 9, 0), Path::kTranslated).word(0x0088), 0);
}

TEST_F(StatsWritersTest, BlinkingRowsWithAGameTypeSendOnlyTheFirstRow) {
  for (const Blink &b : {kAnd, kOr}) {
    SCOPED_TRACE(b.routine);
    const Outcome o = run(blink_case(b, 0, 4), Path::kTranslated);
    EXPECT_EQ(vram_addresses(o), std::vector<uint16_t>{(uint16_t)(0x5C00 - b.lowered)});
    EXPECT_EQ(vram_data(o).size(), 26u);
    EXPECT_EQ(o.cpu.a, 4);
    EXPECT_EQ(o.cpu.x, 0x0034);
  }
  // $C78F with dp $8A = $5C00 addresses VRAM word $5002.
  EXPECT_EQ(g_ppu->vram[0x5002], 0x1A30 | 0x1000);
}

TEST_F(StatsWritersTest, BlinkingRowsAgreeWithTheirListingsAndChargeTheirPasses) {
  for (const Blink &b : {kAnd, kOr}) {
    for (uint16_t counter : {0, 5, 9, 10}) {
      SCOPED_TRACE(testing::Message() << std::hex << b.routine << " counter " << std::dec << counter);
      EXPECT_EQ(differential(blink_case(b, counter, 0)).back(), 0x850000u | (b.ored ? 0xC7E4 : 0xC78E));
    }
    differential(blink_case(b, 0, 4));
    // Counter 0: the first mask, both rows; each pass 24 cycles, one for
    // the mask read across a page and one for the taken branch on all but
    // the last.
    const uint64_t rows = 2 * (26 * 25 + 25);
    const uint64_t want = b.ored ? 16 + 6 + 17 + 6 + 17 + 6 + rows : 16 + 6 + 12 + 6 + 12 + 6 + rows;
    EXPECT_EQ(ms::own_cycles(run(blink_case(b, 0, 0), Path::kTranslated),
                             b.ored ? "bank_85_C78F_M0X0" : "bank_85_C741_M0X0"),
              want);
  }
}

}  // namespace
}  // namespace gamekit
