// The two-kart screen's vertical blank ($85:90D7) and its tile writers
// ($96D6-$978F): against their listing, and by the VRAM words, the scroll
// register writes and the words they leave.
#include <gtest/gtest.h>

#include <algorithm>

#include "console/ppu/ppu.h"
#include "game/screens/two_kart.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

// Runs the vertical blank, and its tile writers one by one, from a fixed set of work RAM words.
// Cases start from words(), so the numbers expected in VRAM trace back to that helper. tk::agree
// compares a case with its listing and returns the resume addresses, while run gives an Outcome
// whose register writes are filtered by writes_to. VRAM is read from the global g_ppu, so those
// checks belong to the latest run and must come before another one.
class TwoKartVblankTest : public GameKitTest {
 protected:
  void SetUp() override { tk::place_two_kart(*this); }

  // The words the set-up and the per-frame logic leave for the VBlank.
  static void words(CpuState *cpu, uint16_t type, uint16_t second_player) {
    // The stack sits well away from the selector words at $0180-$0187 set below.
    cpu->s = 0x1FF0;
    // VMAIN $80 steps the VRAM address after the high byte, so one 16-bit store to $2118 fills one
    // word and moves on.
    cpu_write8(cpu, 0x00, 0x2115, 0x80);
    put16(0x002E, type);
    put16(0x0E66, second_player);
    // A player offset of 0 or 2 picks the word of a pair: player 2's previous place is at $0074 +
    // 2 = $0076. The tile at $0084 has no partner and serves both players.
    put16(0x0074, 0x0500);  // previous places
    put16(0x0076, 0x0540);
    put16(0x0084, 0x0802);
    put16(0x007E, 0x0600);  // current places and cursor tiles
    put16(0x0080, 0x0640);
    put16(0x0078, 0x2C40);
    put16(0x007A, 0x2C50);
    put16(0x0086, 0x2713);  // strips
    put16(0x0088, 0x2718);
    put16(0x0180, 0x0008);
    put16(0x0182, 0x0004);
    put16(0x008C, 0x1000);  // blocks: player 1 framed, player 2 blank
    put16(0x008E, 0x1100);
    put16(0x0184, 0x0000);
    put16(0x0186, 0x0002);
    put16(0x009A, 0x1815);  // indicators
    put16(0x009C, 0x1C17);
    put16(0x0060, 0x3456);  // scroll: $61 = $34, $62 = $00 ...
    put16(0x0062, 0x7800);  // ... $63 = $78 (fraction), $64/$65 below
    put16(0x0064, 0x0091);
    put16(0x0D1A, 0x0041);
  }
  // The set-up captures by value because it runs after this function has returned. DB starts at
  // $7E although the tiles go to $85:2118, so the routine has to switch banks and put DB back.
  static Case vblank(uint16_t type, uint16_t second_player) {
    return Case{0x8590D7, 3, [=](CpuState *cpu) {
                  words(cpu, type, second_player);
                  cpu->db = 0x7E;
                }};
  }
  // A writer near-called with DB = $85 and the player offset in X.
  static Case writer(uint16_t routine, uint16_t x, std::function<void()> more = {}) {
    return Case{0x850000u | routine, 2, [=](CpuState *cpu) {
                  words(cpu, 0, 0);
                  cpu->db = 0x85;
                  cpu->x = x;
                  // Runs last, so that a test can replace a word that words() has just set.
                  if (more) more();
                }};
  }
  // The address includes its bank: VMDATA is logged as $85:2118 but the scroll registers as
  // $00:210F and $00:2111. A 16-bit store counts as one value.
  static std::vector<uint16_t> writes_to(const Outcome &o, uint32_t reg) {
    std::vector<uint16_t> v;
    for (const Event &e : o.writes())
      if (e.addr == reg) v.push_back((uint16_t)e.value);
    return v;
  }
};

// True if want is a subsequence of got: {A, A, B} satisfies {A, B}, and an empty want passes.
// Extra entries are skipped, so it cannot show that an address is absent.
bool in_order(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want) {
  size_t i = 0;
  for (uint32_t a : got)
    if (i < want.size() && a == want[i]) i++;
  return i == want.size();
}

TEST_F(TwoKartVblankTest, VblankAgreesWithItsListing) {
  struct Row {
    uint16_t type, second_player;
    bool indicator2;
  };
  for (const Row r : {Row{0, 0, true}, Row{2, 0, false}, Row{2, 0xFFFF, true}}) {
    SCOPED_TRACE(testing::Message() << "game type " << r.type << ", $0E66 " << r.second_player);
    const std::vector<uint32_t> resumes = tk::agree(*this, vblank(r.type, r.second_player));
    std::vector<uint32_t> blocks = in_bank(0x85, {0x90D7, 0x90DE, 0x90E4, 0x90E7, 0x90ED, 0x90F0, 0x90F6, 0x90F9,
                                                  0x90FF, 0x9102, 0x9108, 0x910B, 0x9111, 0x9114, 0x911A, 0x911D,
                                                  0x9123, 0x9126, 0x912C, 0x912F});
    // $9134 is required only for $0E66 = 0, where the game type still has to decide about the
    // second indicator.
    if (r.second_player == 0) blocks.push_back(0x859134);
    if (r.indicator2) {
      blocks.push_back(0x859138);
      blocks.push_back(0x85913E);
    }
    blocks.push_back(0x859141);
    EXPECT_TRUE(in_order(resumes, blocks));
    // Only a count can prove that $9138 was skipped, since in_order ignores extra entries.
    EXPECT_EQ(std::count(resumes.begin(), resumes.end(), 0x859138), r.indicator2 ? 1 : 0);
  }
}

TEST_F(TwoKartVblankTest, EachPlayersTilesAndTheScrollReachThePpu) {
  const Outcome o = run(vblank(0, 0), Path::kTranslated);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.word(0x0D1A), 0x0042) << "the object tick ran";
  // Previous places get the pair [$84], [$84] + 1.
  EXPECT_EQ(g_ppu->vram[0x0500], 0x0802);
  EXPECT_EQ(g_ppu->vram[0x0501], 0x0803);
  EXPECT_EQ(g_ppu->vram[0x0540], 0x0802);
  EXPECT_EQ(g_ppu->vram[0x0541], 0x0803);
  // The current places: the cursor pair, then the indicator pair over it.
  EXPECT_EQ(g_ppu->vram[0x0600], 0x1815);
  EXPECT_EQ(g_ppu->vram[0x0601], 0x1816);
  EXPECT_EQ(g_ppu->vram[0x0640], 0x1C17);
  EXPECT_EQ(g_ppu->vram[0x0641], 0x1C18);
  // The indicators have replaced the cursor pairs in VRAM at $0600 and $0640, so the cursors are
  // looked up in the log of port writes.
  const std::vector<uint16_t> data = writes_to(o, 0x852118);
  for (uint16_t w : {0x2C40, 0x2C41, 0x2C50, 0x2C51})
    EXPECT_NE(std::find(data.begin(), data.end(), w), data.end()) << std::hex << w;
  // The strips chosen by $0180 and $0182.
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(g_ppu->vram[0x2713 + i], tk::strip_word(8, i));
    EXPECT_EQ(g_ppu->vram[0x2718 + i], tk::strip_word(4, i));
  }
  // Player 1's block framed, player 2's blank.
  EXPECT_EQ(g_ppu->vram[0x1000], 0x281C);
  EXPECT_EQ(g_ppu->vram[0x10C5], 0x2410);
  EXPECT_EQ(g_ppu->vram[0x1100], 0x3014);
  EXPECT_EQ(g_ppu->vram[0x11C5], 0x3014);
  // One row below the last block: $1100 + 7 * $20 = $11E0.
  EXPECT_EQ(o.word(0x0092), 0x11E0);
  // Both scroll registers get two bytes, low first.
  EXPECT_EQ(writes_to(o, 0x00210F), (std::vector<uint16_t>{0x34, 0x00}));
  EXPECT_EQ(writes_to(o, 0x002111), (std::vector<uint16_t>{0x91, 0x00}));
}

TEST_F(TwoKartVblankTest, PlayerTwosIndicatorNeedsAPlayerTwo) {
  struct Row {
    uint16_t type, second_player;
    bool drawn;
  };
  // A game type of 0 or a nonzero $0E66 is enough on its own to draw the indicator.
  for (const Row r : {Row{0, 0, true}, Row{4, 0, false}, Row{7, 0, false}, Row{4, 0xFFFF, true}, Row{0, 1, true}}) {
    SCOPED_TRACE(testing::Message() << "game type " << r.type << ", $0E66 " << r.second_player);
    const Outcome o = run(vblank(r.type, r.second_player), Path::kTranslated);
    const std::vector<uint16_t> data = writes_to(o, 0x852118);
    EXPECT_EQ(std::count(data.begin(), data.end(), 0x1C17), r.drawn ? 1 : 0);
    EXPECT_EQ(g_ppu->vram[0x0640], r.drawn ? 0x1C17 : 0x2C50);
  }
}

TEST_F(TwoKartVblankTest, BlockRowsFollowTheirSelector) {
  struct Row {
    uint16_t selector, start, end;
    uint16_t rows[7];
    uint16_t y;
  };
  // The third row wraps in 16 bits: $FFF0 + 7 * $20 = $100D0, kept as $00D0.
  const Row rows[] = {
      {0, 0x1000, 0x10E0, {0x281C, 0x281C, 0x281C, 0x281C, 0x2410, 0x2410, 0x2410}, 3},
      {2, 0x1000, 0x10E0, {0x3014, 0x3014, 0x3014, 0x3014, 0x3014, 0x3014, 0x3014}, 7},
      {0, 0xFFF0, 0x00D0, {0x281C, 0x281C, 0x281C, 0x281C, 0x2410, 0x2410, 0x2410}, 3},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "selector " << r.selector << " from $" << r.start);
    // $971F needs its start in both $0092 and VMADD, the two places $9717 sets, so a direct call
    // has to fill in both.
    const Case c = writer(0x971F, 0, [r] {
      put16(0x0184, r.selector);
      put16(0x0092, r.start);
      cpu_write16(&g_cpu, 0x00, 0x2116, r.start);
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 7; col++) {
        // VRAM has $8000 words, so bit 15 of the address drops out and $FFF0 lands on word $7FF0.
        // Column 6 lies beyond the six-word rows and must stay 0.
        const uint16_t w = (uint16_t)((r.start + row * 0x20 + col) & 0x7FFF);
        ASSERT_EQ(g_ppu->vram[w], col < 6 ? r.rows[row] : 0) << "row " << row << " column " << col;
      }
    EXPECT_EQ(o.word(0x0092), r.end);
    EXPECT_EQ(writes_to(o, 0x852116).back(), r.end) << "VMADD ends a row below the block";
    EXPECT_EQ(o.cpu.x, 6);
    EXPECT_EQ(o.cpu.y, r.y);
  }
}

TEST_F(TwoKartVblankTest, AddressSettersAndPairWriters) {
  struct Row {
    uint16_t routine, x;
    uint16_t address;             // VMADD written, or 0
    std::vector<uint16_t> data;   // VMDATA words written
  };
  const Row rows[] = {
      {0x96D6, 2, 0x0540, {}},
      {0x96DC, 0, 0x0600, {}},
      {0x96F6, 2, 0x2718, {}},
      {0x9717, 2, 0x1100, {}},
      {0x96E2, 2, 0, {0x2C50, 0x2C51}},
      {0x96EC, 2, 0, {0x0802, 0x0803}},
      {0x978F, 0, 0, {0x1815, 0x1816}},
      {0x96FC, 2, 0, {tk::strip_word(4, 0), tk::strip_word(4, 1), tk::strip_word(4, 2), tk::strip_word(4, 3)}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << r.routine << " X " << r.x);
    const Case c = writer(r.routine, r.x);
    EXPECT_EQ(tk::agree(*this, c).front(), 0x850000u | r.routine);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(writes_to(o, 0x852116), r.address ? std::vector<uint16_t>{r.address} : std::vector<uint16_t>{});
    EXPECT_EQ(writes_to(o, 0x852118), r.data);
    if (r.routine == 0x9717) {
      EXPECT_EQ(o.word(0x0092), 0x1100);
    }
    if (r.routine == 0x96FC) {
      EXPECT_EQ(o.cpu.y, 8);
      // Selector 4 times 4 gives byte 16 of the table, and reading four words adds 8, so X ends at
      // $9263.
      EXPECT_EQ(o.cpu.x, 0x924B + 4 * 4 + 8) << "past the four words";
    } else {
      EXPECT_EQ(o.cpu.x, r.x);
    }
  }
  // A tile word of $FFFF pairs with $0000.
  const Outcome o = run(writer(0x96E2, 0, [] { put16(0x0078, 0xFFFF); }), Path::kTranslated);
  EXPECT_EQ(writes_to(o, 0x852118), (std::vector<uint16_t>{0xFFFF, 0x0000}));
  // The increment for the second word wrapped to 0 and set Z, which a store does not change.
  EXPECT_EQ(o.cpu.z, 1);
}

}  // namespace
}  // namespace gamekit
