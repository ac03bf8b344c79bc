// The racer look-ups and the $1F3A fill of bank $84: against their
// listings (with a yield at every block), by the registers they hand to the
// ROM's jumps, and by what they return.
#include <gtest/gtest.h>

#include "game/frame_core/race_order.h"
#include "tests/game/listings_g6.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

// Checks two racer look-ups and a memory fill in bank $84. Each Case plants a racer's words and
// points the ROM's jump pointer at a recorder, which keeps A, X and Y as they were at the jump.
// differential() then compares with the listing, while run() shows what the translated path hands
// over or returns. The two word tables given to the fixture are the values expected in A, so
// changing them changes the expectations below.
constexpr uint16_t kRacer = 0x1300;  // the racer in Y
constexpr uint16_t kAhead = 0x1500;  // the racer one position ahead of it

const std::vector<uint16_t> kWordsD99B = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
// Indexed by character, which goes up in twos: 0, 2, 4 and 6 select these four words. The zero at
// character 2 is the case that returns without jumping.
const std::vector<uint16_t> kWordsD9CA = {0xA0A0, 0x0000, 0xB1B1, 0xC2C2};

class RacerLookupTest : public GameKitTest {
 protected:
  void SetUp() override { g6::place_racer_lookups(*this, kWordsD99B, kWordsD9CA); }
};

Case character_word(uint16_t character) {
  return Case{0x84D98D, 3, [=](CpuState *cpu) {
                put16(g6::kJumpPointer, g6::kRecorder);
                put16(kRacer + 0x12, character);
                // A marker: it must reach the recorder, or the caller, unchanged, which shows that
                // the look-up preserves X.
                cpu->x = 0x0BAD;
                cpu->y = kRacer;
                cpu->db = 0x80;
              }};
}

// The racer at order position 3 (index 6), the one ahead at position 2.
Case ahead_word(uint16_t ahead_state, uint16_t ahead_character, uint16_t index = 6) {
  return Case{0x84D9AB, 3, [=](CpuState *cpu) {
                put16(g6::kJumpPointer, g6::kRecorder);
                // The order list holds a word per position, so index 6 has its predecessor at
                // $010E + 6 - 2. This address is fixed; a different index argument would need its
                // entry planted elsewhere.
                put16(0x010E + 4, kAhead);
                put16(kRacer + 0xE6, index);
                put16(kAhead + 0x10, ahead_state);
                put16(kAhead + 0x12, ahead_character);
                // A marker that stays in place when the recorder is not reached, which is how the
                // returning rows show that no jump took place.
                put16(g6::kSeenA, 0xDEAD);
                cpu->x = 0x0BAD;
                cpu->y = kRacer;
                cpu->db = 0x80;
              }};
}

TEST_F(RacerLookupTest, AgreeWithTheirListings) {
  EXPECT_EQ(differential(character_word(6)), in_bank(0x84, {0xD98D, 0xD98D}));
  // The state is tested by its sign: $8000 returns from the first block, while $7FFF, the highest
  // positive word, goes on to the table.
  EXPECT_EQ(differential(ahead_word(0x8000, 0)), in_bank(0x84, {0xD9AB, 0xD9AB, 0xD9C7}));
  EXPECT_EQ(differential(ahead_word(0x0000, 2)), in_bank(0x84, {0xD9AB, 0xD9AB, 0xD9BA, 0xD9C7}));
  EXPECT_EQ(differential(ahead_word(0x7FFF, 4)), in_bank(0x84, {0xD9AB, 0xD9AB, 0xD9BA, 0xD9C2}));
  // Fifteen word stores through a 16-bit index.
  const Case fill{0x84D500, 3, [](CpuState *cpu) { cpu->db = 0x80; }};
  std::vector<uint32_t> resumes = in_bank(0x84, {0xD500, 0xD500});
  for (int i = 0; i < 15; i++) resumes.push_back(0x84D506);
  resumes.push_back(0x84D50C);
  // Fifteen stores are expected, with one resume point for each pass of the loop.
  EXPECT_EQ(differential(fill, {.wide_index = {.count = 15}}), resumes);
}

TEST_F(RacerLookupTest, CharacterWordGoesToTheRomJump) {
  for (uint16_t character : {0, 2, 14}) {
    SCOPED_TRACE(character);
    const Outcome o = run(character_word(character), Path::kTranslated);
    const std::vector<Event> b = o.of(Ev::kBalanced);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].addr, 0x84D998u);
    EXPECT_EQ(b[0].site, 0x84D998u);
    EXPECT_EQ(b[0].value, 3u);  // the far call's frame
    // The character is already doubled, so halving it gives the element: 14 selects element 7,
    // $8888.
    EXPECT_EQ(o.word(g6::kSeenA), kWordsD99B[character / 2]);
    EXPECT_EQ(o.word(g6::kSeenX), 0x0BAD);
    EXPECT_EQ(o.word(g6::kSeenY), kRacer);
    EXPECT_EQ(o.cpu.s, 0x01F0);
  }
}

TEST_F(RacerLookupTest, AheadWordReturnsOrGoesToTheRomJump) {
  struct Row {
    const char *what;
    uint16_t state, character;
    bool jumps;
    uint16_t a;  // A on return, or A at the jump
  };
  const Row rows[] = {
      {"state $8000 ends the call", 0x8000, 2, false, 4},
      {"state $FFFF ends the call", 0xFFFF, 2, false, 4},
      {"table word 0 ends the call", 0x7FFF, 2, false, 0},
      {"table word $A0A0", 0x0000, 0, true, 0xA0A0},
      {"table word $C2C2", 0x0020, 6, true, 0xC2C2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(ahead_word(r.state, r.character), Path::kTranslated);
    const std::vector<Event> b = o.of(Ev::kBalanced);
    EXPECT_EQ(o.cpu.s, 0x01F0);
    if (r.jumps) {
      ASSERT_EQ(b.size(), 1u);
      EXPECT_EQ(b[0].addr, 0x84D9C4u);
      EXPECT_EQ(b[0].site, 0x84D9C4u);
      EXPECT_EQ(o.word(g6::kSeenA), r.a);
      EXPECT_EQ(o.word(g6::kSeenX), 0x0BAD);
      EXPECT_EQ(o.word(g6::kSeenY), kRacer);
    } else {
      EXPECT_TRUE(b.empty());
      EXPECT_EQ(o.word(g6::kSeenA), 0xDEAD);
      EXPECT_EQ(o.cpu.a, r.a);
      EXPECT_EQ(o.cpu.x, 0x0BAD);
      EXPECT_EQ(o.cpu.y, kRacer);
    }
  }
}

TEST_F(RacerLookupTest, FillSetsSixteenBytesOfTheDataBank) {
  for (uint8_t db : {0x80, 0x7F}) {
    SCOPED_TRACE(testing::Message() << "data bank $" << std::hex << (int)db);
    // RAM is one flat array: bank $7F starts at $10000 in it, while low addresses seen through
    // bank $80 fall at its start.
    const uint32_t base = db == 0x7F ? 0x10000 : 0;
    const Outcome o = run(Case{0x84D500, 3, [=](CpuState *cpu) {
                                 for (uint32_t a = 0x1F30; a < 0x1F50; a++) put8(base + a, 0x5A);
                                 cpu->db = db;
                               }},
                          Path::kTranslated);
    // The bytes on either side must keep $5A. Fifteen word stores would cover 30 bytes if they
    // were apart, yet 16 change, so they overlap.
    EXPECT_EQ(o.ram[base + 0x1F39], 0x5A);
    for (uint32_t a = 0x1F3A; a < 0x1F4A; a++) EXPECT_EQ(o.ram[base + a], 0xFF) << std::hex << a;
    EXPECT_EQ(o.ram[base + 0x1F4A], 0x5A);
    EXPECT_EQ(o.cpu.a, 0xFFFF);
    EXPECT_EQ(o.cpu.x, 0xFFFF);
    EXPECT_EQ(o.cpu.n, 1);
    EXPECT_EQ(o.cpu.z, 0);
    EXPECT_EQ(o.cpu.db, db);
  }
}

}  // namespace
}  // namespace gamekit
