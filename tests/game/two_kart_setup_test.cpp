// The two-kart screen's set-up ($85:909B) and its parts: cursor positions by
// game type ($91DE), graphics, BG4 map, palette and cursors ($915F), the
// cursor of one player ($91B4, $91BB, $91C2) and the object list ($9239):
// against their listing and by what they leave in memory, VRAM and CGRAM.
#include <gtest/gtest.h>

#include <set>

#include "console/ppu/ppu.h"
#include "game/screens/two_kart.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

// Entry i gets a 15-bit colour with bit 15 clear. The step is odd, so the 256 entries all differ
// and a colour loaded to the wrong index shows up: colour(0) is 0x0007, colour(1) is 0x012A, and
// colour(255) wraps to 0x21E4.
uint16_t colour(int i) { return (uint16_t)((i * 0x0123 + 7) & 0x7FFF); }

class TwoKartSetupTest : public GameKitTest {
 protected:
  void SetUp() override { tk::place_two_kart(*this); }

  // The game's state before the set-up: character words, game type, the
  // palette source, leftovers of the previous screen.
  static void world(CpuState *cpu, uint16_t type, uint16_t c1, uint16_t c2) {
    cpu->s = 0x1FF0;
    put16(0x002E, type);
    put16(0x1012, c1);
    put16(0x1112, c2);
    // The palette source is 512 bytes, one word per colour; the CGRAM checks below compare against
    // the same colour(i).
    for (int i = 0; i < 256; i++) put16(0x1E800 + 2 * i, colour(i));
    // Jobs 8, 10, 12 and 14 get the marker words 0x0A08 to 0x0A0E, so the word that lands in VRAM
    // tells which job put it there.
    for (uint16_t j = 8; j < 16; j += 2) put16(0x12000 + j, (uint16_t)(0x0A00 + j));
    // These three leftovers are nonzero on purpose: the full set-up has to bring them to 0, which
    // could not be seen if they started at 0.
    put16(0x0090, 0xDEAD);
    put16(0x1900, 0xBEEF);
    put16(0x0E66, 0x1234);
  }
  static Case setup_case(uint16_t type, uint16_t c1, uint16_t c2) {
    // The lambda captures by value because it runs after this function has returned, when
    // references to its parameters would dangle.
    return Case{0x85909B, 3, [=](CpuState *cpu) {
                  world(cpu, type, c1, c2);
                  // The data bank differs from the routine's own bank $85, so finding 0x7E again
                  // after the run shows that the caller's bank was kept.
                  cpu->db = 0x7E;
                }};
  }
  // A near call of an 8-bit routine of the set-up, DB = $85.
  static Case near8(uint16_t routine, uint16_t type, uint16_t c1, uint16_t c2) {
    return Case{0x850000u | routine, 2, [=](CpuState *cpu) {
                  world(cpu, type, c1, c2);
                  cpu->db = 0x85;
                  cpu->m = cpu->xflag = 1;
                  // The width flags were set as separate fields just above, so this has to come
                  // after them to carry the new widths into P.
                  cpu_mirrors_to_p(cpu);
                  // With $80 in $2115 the VRAM address steps by one word after each write to the
                  // high data byte, so 16-bit writes fill consecutive words.
                  cpu_write8(cpu, 0x00, 0x2115, 0x80);
                }};
  }
};

struct Characters {
  uint16_t type, c1, c2;
};
const Characters kByType[] = {{0, 4, 4}, {0, 2, 10}, {4, 2, 10}, {7, 2, 10}, {2, 12, 0}};

TEST_F(TwoKartSetupTest, SetUpAgreesWithItsListing) {
  for (const Characters &c : kByType) {
    SCOPED_TRACE(testing::Message() << "game type " << c.type);
    const std::vector<uint32_t> resumes = tk::agree(*this, setup_case(c.type, c.c1, c.c2), 24, 101);
    // The next check copies the first three elements, so a shorter list must stop the test here
    // rather than be read past its end.
    ASSERT_GE(resumes.size(), 10u);
    EXPECT_EQ(std::vector<uint32_t>(resumes.begin(), resumes.begin() + 3),
              (std::vector<uint32_t>{0x85909B, 0x85909B, 0x84F38C}));
  }
}

TEST_F(TwoKartSetupTest, SetUpLeavesTheScreenToThePerFrameLogic) {
  const Outcome o = run(setup_case(0, 2, 10), Path::kTranslated);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.word(0x0090), 0) << "the screen reset cleared the direct-page words";
  EXPECT_EQ(o.word(0x1900), 0);
  EXPECT_EQ(o.word(0x0E66), 0);
  EXPECT_EQ(o.word(0x0084), 0x0802);
  EXPECT_EQ(o.word(0x0066), tk::position_of(2));
  EXPECT_EQ(o.word(0x0068), tk::position_of(10));
  EXPECT_EQ(o.word(0x0074), tk::cursor_address(tk::position_of(2)));
  EXPECT_EQ(o.word(0x0080), tk::cursor_address(tk::position_of(10)));
  EXPECT_EQ(o.word(0x00B2), 0x00B0) << "the object list was set up (empty)";
  EXPECT_EQ(o.word(0x00C8), 0x1000);
  // A 32 by 32 map is 1,024 words. ASSERT stops at the first wrong one instead of reporting up to
  // 1,024 failures.
  for (uint16_t w = 0x3800; w < 0x3C00; w++) ASSERT_EQ(g_ppu->vram[w], 0x3014) << std::hex << w;
  // The cursors are drawn after the map, in the Mode 0 layout's VRAM steps.
  const uint16_t p1 = tk::cursor_address(tk::position_of(2));
  EXPECT_EQ(g_ppu->vram[p1], tk::tile_word(0));
  EXPECT_EQ(g_ppu->vram[p1 + 1], tk::tile_word(0) + 1);
}

TEST_F(TwoKartSetupTest, CursorPositionsByGameType) {
  // A state2 of 0 means that the routine must leave $0072 alone, not that it stores 0 there.
  struct Row {
    Characters in;
    uint16_t p1, p2, state2;
  };
  const Row rows[] = {
      {{0, 4, 4}, 0x0000, 0x0008, 0},  // equal characters: the table is not used
      {{0, 2, 10}, tk::position_of(2), tk::position_of(10), 0},
      {{4, 2, 10}, tk::position_of(10), 0x00F0, 2},  // player 2's character decides
      {{7, 2, 10}, tk::position_of(2), 0x00F0, 2},
      {{2, 12, 0}, tk::position_of(12), 0x00F0, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "game type " << r.in.type << " characters " << r.in.c1 << ", " << r.in.c2);
    Case c = near8(0x91DE, r.in.type, r.in.c1, r.in.c2);
    // The old set-up is copied before c.setup is replaced, so that the new lambda can run it first
    // and then add its own words.
    const auto base = c.setup;
    c.setup = [base](CpuState *cpu) {
      base(cpu);
      // Markers in both words: $0070 must keep 0x1234 in every row, while $0072 keeps 0x5678 for
      // game type 0 and becomes 2 for the others.
      put16(0x0070, 0x1234);
      put16(0x0072, 0x5678);
    };
    tk::agree(*this, c);
    const Outcome ref = run(c, Path::kInterpreter);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0066), r.p1);
    EXPECT_EQ(o.word(0x0068), r.p2);
    EXPECT_EQ(o.word(0x0072), r.state2 ? r.state2 : 0x5678);
    EXPECT_EQ(o.word(0x0070), 0x1234);
    EXPECT_EQ(o.cpu.m, 1) << "the Mode 0 layout returns 8 bits wide";
    EXPECT_EQ(o.cpu.xflag, 1);
    // The block $9227 (player 2 absent) charges 19 cycles, one more than
    // its instructions, which is all the interpreter charges.
    EXPECT_EQ(o.cpu.cycles, ref.cpu.cycles + (r.in.type ? 1 : 0));
  }
}

TEST_F(TwoKartSetupTest, PictureAgreesWithItsListing) {
  for (uint16_t type : {0, 4}) {
    SCOPED_TRACE(type);
    const std::vector<uint32_t> resumes = tk::agree(*this, near8(0x915F, type, 2, 10), 24, 101);
    EXPECT_EQ(std::vector<uint32_t>(resumes.begin(), resumes.begin() + 4),
              (std::vector<uint32_t>{0x85915F, 0x85915F, 0x858171, 0x858171}));
  }
}

TEST_F(TwoKartSetupTest, PictureFillsTheMapLoadsEveryColourAndDrawsTheCursors) {
  struct Row {
    uint16_t type;
    bool both;
  };
  for (const Row r : {Row{0, true}, Row{4, false}}) {
    SCOPED_TRACE(r.type);
    Case c = near8(0x915F, r.type, 2, 10);
    const auto base = c.setup;
    c.setup = [base](CpuState *cpu) {
      base(cpu);
      // This near call is entered past the position routine, so the positions are given here; the
      // expected cursor addresses are worked out from the same words.
      put16(0x0066, 12);
      put16(0x0068, 4);
    };
    const Outcome o = run(c, Path::kTranslated);
    // Job j starts at VRAM word 0x6000 + j * 0x100, so job 8 is looked for at 0x6800 and job 14 at
    // 0x6E00.
    for (uint16_t j = 8; j < 16; j += 2)
      EXPECT_EQ(g_ppu->vram[0x6000 + j * 0x100], 0x0A00 + j) << "graphics job " << j;
    // The words just before and just after the map must still be 0, which catches a fill that
    // starts or ends one word off.
    EXPECT_EQ(g_ppu->vram[0x37FF], 0);
    for (uint16_t w = 0x3800; w < 0x3C00; w++) ASSERT_EQ(g_ppu->vram[w], 0x3014) << std::hex << w;
    EXPECT_EQ(g_ppu->vram[0x3C00], 0) << "exactly 1,024 words";
    for (int i = 0; i < 256; i++) ASSERT_EQ(g_ppu->cgram[i], colour(i)) << "colour " << i;
    EXPECT_EQ(o.cpu.x, r.both ? 2 : 0) << "the last cursor's player offset";
    EXPECT_EQ(o.cpu.y, 0x0200) << "256 colours";
    // Player 1's cursor; player 2's only in game type 0.
    const uint16_t a1 = tk::cursor_address(o.word(0x0066)), a2 = tk::cursor_address(o.word(0x0068));
    EXPECT_EQ(o.word(0x0074), a1);
    EXPECT_EQ(o.word(0x007E), a1);
    EXPECT_EQ(o.word(0x0078), tk::tile_word(0));
    EXPECT_EQ(g_ppu->vram[a1], tk::tile_word(0));
    EXPECT_EQ(g_ppu->vram[a1 + 1], tk::tile_word(0) + 1);
    // For game type 4 the second player's words stay at 0, since neither the fixture nor the
    // routine writes them.
    EXPECT_EQ(o.word(0x0076), r.both ? a2 : 0);
    EXPECT_EQ(o.word(0x0080), r.both ? a2 : 0);
    EXPECT_EQ(o.word(0x007A), r.both ? tk::tile_word(2) : 0);
    // Game type 0 returns with 8-bit A (its SEP at $91B1), any other type
    // with 16-bit A; the index registers stay 16-bit.
    EXPECT_EQ(o.cpu.m, r.both ? 1 : 0);
    EXPECT_EQ(o.cpu.xflag, 0);
  }
}

TEST_F(TwoKartSetupTest, YieldsInTheMapAndPaletteLoopsKeepTheirPlace) {
  const Case c = near8(0x915F, 0, 2, 10);
  // An uninterrupted run comes first to learn how many yield queries there are; the loop then
  // samples them from 12 in steps of 53, yielding once per run.
  const Outcome tr = run(c, Path::kTranslated);
  std::set<uint32_t> seen;
  for (int k = 12; k < tr.queries; k += 53) {
    const Outcome y = run(c, Path::kTranslated, k);
    ASSERT_EQ(y.yields().size(), 1u);
    const uint32_t at = y.yields()[0];
    // Yields outside the map and palette loops are passed over.
    if (at != 0x859181 && at != 0x85919C && at != 0x859199) continue;
    seen.insert(at);
    SCOPED_TRACE(testing::Message() << "yield " << k << " at $" << std::hex << at);
    int words = 0;
    // The count covers a wider range than the map, so a word lost on resuming gives 1,023 and an
    // extra one written past the end gives 1,025.
    for (uint16_t w = 0x3700; w < 0x3D00; w++) words += g_ppu->vram[w] == 0x3014;
    EXPECT_EQ(words, 1024);
    for (int i = 0; i < 256; i++) ASSERT_EQ(g_ppu->cgram[i], colour(i)) << "colour " << i;
  }
  // Without this the test could pass with no yield inside the loops. A change in the number of
  // queries can make the stride miss one of the three addresses, and then this fails.
  EXPECT_EQ(seen, (std::set<uint32_t>{0x859181, 0x85919C, 0x859199}));
}

TEST_F(TwoKartSetupTest, EachPlayersCursorIsPlacedAndDrawn) {
  struct Row {
    uint32_t routine;
    uint16_t offset;
  };
  for (const Row r : {Row{0x8591B4, 0}, Row{0x8591BB, 2}, Row{0x0591BB, 2}}) {
    SCOPED_TRACE(testing::Message() << std::hex << r.routine);
    const Case c{r.routine, 2, [](CpuState *cpu) {
                   // The data bank follows the program bank, so the $05 row runs entirely from its
                   // own mirror.
                   cpu->db = (uint8_t)(cpu->pb);
                   put16(0x0066, 6);
                   put16(0x0068, 12);
                   // Two different markers show which player's word was written: with offset 0,
                   // $0074 changes and $0076 must still hold 0x2222.
                   put16(0x0074, 0x1111);
                   put16(0x0076, 0x2222);
                   cpu_write8(cpu, 0x00, 0x2115, 0x80);
                 }};
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    const uint16_t pos = r.offset ? 12 : 6, other = r.offset ? 0 : 2;
    EXPECT_EQ(o.cpu.x, r.offset);
    EXPECT_EQ(o.word(0x0074 + r.offset), tk::cursor_address(pos));
    EXPECT_EQ(o.word(0x007E + r.offset), tk::cursor_address(pos));
    EXPECT_EQ(o.word(0x0078 + r.offset), tk::tile_word(r.offset));
    // With offset 2 the other player is at offset 0, so 0x1111 is expected in $0074.
    EXPECT_EQ(o.word(0x0074 + other), other ? 0x2222 : 0x1111) << "the other player's words stay";
    EXPECT_EQ(o.word(0x007E + other), 0);
    EXPECT_EQ(g_ppu->vram[tk::cursor_address(pos)], tk::tile_word(r.offset));
    EXPECT_EQ(g_ppu->vram[tk::cursor_address(pos) + 1], tk::tile_word(r.offset) + 1);
  }
}

TEST_F(TwoKartSetupTest, TheObjectListAt92A3IsSetUp) {
  // One object: record $1000 with its words +$18, +$1C and +$2A.
  for (uint16_t i = 0; i < 5; i++)
    tk::rom16(*this, 0x850000u | (uint16_t)(tk::kObjectListAddr + 2 * i),
              i == 0 ? 0x1000 : i == 4 ? 0x0000 : (uint16_t)(0x0100 * i + 0x11));
  const Case c{0x859239, 2, [](CpuState *cpu) {
                 cpu->s = 0x1FF0;
                 // The list was placed in bank $85 above as 0x1000, 0x0111, 0x0211, 0x0311 and a
                 // closing 0x0000.
                 cpu->db = 0x85;
               }};
  tk::agree(*this, c);
  const Outcome o = run(c, Path::kTranslated);
  // The words after the record address go to +$18, +$1C and +$2A in list order, so three different
  // values catch a swapped field.
  EXPECT_EQ(o.word(0x1018), 0x0111);
  EXPECT_EQ(o.word(0x101C), 0x0211);
  EXPECT_EQ(o.word(0x102A), 0x0311);
  EXPECT_EQ(o.word(0x00B2), 0x1000) << "the record heads the object list";
  EXPECT_EQ(tk::direct_calls(o, "bank_85_9239_M0X0"), (std::vector<uint32_t>{0x81CB98}));
}

}  // namespace
}  // namespace gamekit
