// Two-kart position highlights and the sprite pass: $85:9561 with the
// records of one frame ($956E), the per-player record word ($95AD, $958A,
// $95A2) and the mask ($962F): against their listing and as tables of the
// record words they leave.
#include <gtest/gtest.h>

#include "game/screens/two_kart.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

// Checks how the two-kart screen updates its eight position records each frame, from the smallest
// routine up to the pass that also starts the sprites. A player's cursor position selects a record
// through the table at $963B, and the player's state decides how the word at +$2A changes. The
// frame routine $956E does this per player, then flips bit 0 of the word at +$1C in one rotating
// record, and last masks that word in the records of players whose state is not 0. Each case runs
// through tk::agree before its results are compared with the expected words.
class TwoKartHighlightsTest : public GameKitTest {
 protected:
  void SetUp() override { tk::place_two_kart(*this); }

  // The bank is fixed at $85 for both code and data, and words receives the cpu because some of
  // these routines take their argument in X.
  static Case near(uint16_t routine, std::function<void(CpuState *)> words) {
    return Case{0x850000u | routine, 2, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  cpu->db = 0x85;
                  words(cpu);
                }};
  }
  // For position 4 the record base is $1280, so this is $12AA and first() is $129C.
  static uint16_t second(uint16_t pos) { return (uint16_t)(tk::record_of(pos) + 0x2A); }
  static uint16_t first(uint16_t pos) { return (uint16_t)(tk::record_of(pos) + 0x1C); }
};

// Only the low two bits of the state count: 4 acts like 0, 5 like 1 and 6 like 2. In state 2 the
// word climbs to $8000, then swings between $7E00 and $8000; $8400 stays put because its next
// value would be $8200.
TEST_F(TwoKartHighlightsTest, ThePlayersRecordWordFollowsItsState) {
  struct Row {
    uint16_t player, state, word;
    uint16_t want_word, want_state;
  };
  const Row rows[] = {
      {0, 0, 0x1234, 0x4200, 0}, {0, 4, 0x1234, 0x4200, 0},  // low bits 00: reset, state cleared
      {0, 1, 0xFF00, 0x0100, 1}, {0, 3, 0x0100, 0x0300, 3}, {0, 5, 0x0100, 0x0300, 5}, {0, 7, 0x7E00, 0x8000, 7},
      {0, 2, 0x0100, 0x0300, 2}, {0, 2, 0xFF00, 0xFD00, 2}, {0, 2, 0x7E00, 0x8000, 2}, {0, 2, 0x8000, 0x7E00, 2},
      {0, 2, 0x8200, 0x8000, 2}, {0, 2, 0x8400, 0x8400, 2},  // $8200 is never stored
      {0, 2, 0x8600, 0x8400, 2}, {0, 6, 0x0100, 0x0300, 6}, {2, 1, 0x4200, 0x4400, 1}, {2, 0, 0x9999, 0x4200, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "player " << r.player << " state " << r.state << " word $"
                                    << r.word);
    const uint16_t pos = r.player ? 10 : 6;
    const Case c = near(0x95AD, [&r, pos](CpuState *cpu) {
      cpu->x = r.player;
      put16(0x007C, r.player);
      put16((uint16_t)(0x0066 + r.player), pos);
      put16((uint16_t)(0x0070 + r.player), r.state);
      put16(second(pos), r.word);
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(second(pos)), r.want_word);
    EXPECT_EQ(o.word((uint16_t)(0x0070 + r.player)), r.want_state);
  }
}

// $958A only computes the next value, in A, with Z set when it is $8200 so that the caller skips
// the store. $95A2 adds $0200 and stores the sum, wrapping from $FE00 to 0.
TEST_F(TwoKartHighlightsTest, StepAwayFromZeroAndGrow) {
  struct Row {
    uint16_t routine, word, a;
    uint8_t z;
  };
  const Row rows[] = {{0x958A, 0x0100, 0x0300, 0}, {0x958A, 0x8000, 0x7E00, 0}, {0x958A, 0x8400, 0x8200, 1},
                      {0x958A, 0x8200, 0x8000, 0}, {0x95A2, 0xFF00, 0x0100, 0}, {0x95A2, 0xFE00, 0x0000, 1}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << r.routine << " on $" << r.word);
    const uint16_t rec = tk::record_of(8);
    const Case c = near(r.routine, [&r, rec](CpuState *cpu) {
      cpu->x = rec;
      put16((uint16_t)(rec + 0x2A), r.word);
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.a, r.a);
    EXPECT_EQ(o.cpu.z, r.z);
    if (r.routine == 0x958A) {
      // Y keeps the old word, because the routine loads it there to test its sign.
      EXPECT_EQ(o.cpu.y, r.word);
      EXPECT_EQ(o.word((uint16_t)(rec + 0x2A)), r.word) << "nothing stored";
    } else {
      EXPECT_EQ(o.word((uint16_t)(rec + 0x2A)), r.a);
    }
  }
}

TEST_F(TwoKartHighlightsTest, MaskKeepsBits4To7) {
  for (auto [word, masked] : {std::pair<uint16_t, uint16_t>{0xABCD, 0x00C0}, {0xFF0F, 0x0000}}) {
    SCOPED_TRACE(word);
    const Case c = near(0x962F, [word = word](CpuState *cpu) {
      cpu->x = 12;
      put16(first(12), word);
    });
    EXPECT_EQ(tk::agree(*this, c), (std::vector<uint32_t>{0x85962F, 0x85962F}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(first(12)), masked);
    // The routine is given a position in X and leaves the record base there, $1380 for position
    // 12.
    EXPECT_EQ(o.cpu.x, tk::record_of(12));
    EXPECT_EQ(o.cpu.z, masked == 0);
  }
}

// Step 4 flips position 2, where player 1 is masked, so the flip is lost. Step $0E flips position
// 10, where player 2 is still choosing, so the flip stays visible.
TEST_F(TwoKartHighlightsTest, RecordsOfOneFrame) {
  struct Row {
    const char *what;
    uint16_t type, flag, s1, s2, step;
    bool second_player;
  };
  const Row rows[] = {
      {"player 2 absent", 2, 0, 1, 1, 0x0000, false},
      {"game type 0", 0, 0, 1, 2, 0x0004, true},
      {"player 2 joined", 2, 0xFFFF, 0, 1, 0x000C, true},
      {"last step", 0, 0, 2, 0, 0x000E, true},
  };
  const uint16_t pos1 = 2, pos2 = 10;
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const uint16_t flipped = tk::kRotation[r.step / 2];
    const Case c = near(0x956E, [&r](CpuState *cpu) {
      (void)cpu;
      put16(0x002E, r.type);
      put16(0x0E66, r.flag);
      put16(0x0066, pos1);
      put16(0x0068, pos2);
      put16(0x0070, r.s1);
      put16(0x0072, r.s2);
      put16(0x006E, r.step);
      for (uint16_t p = 0; p < 16; p += 2) {
        // Each position gets its own word, cut to 16 bits: position 2 has $3456 and position 14
        // has $0122. Bit 0 is clear in all of them.
        put16(first(p), (uint16_t)(0x1234 + p * 0x1111));
        put16(second(p), 0x7000);
      }
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x006E), r.step == 0x0E ? 0 : r.step + 2);
    // The flip of the step's record, unless a mask follows it.
    for (uint16_t p = 0; p < 16; p += 2) {
      SCOPED_TRACE(testing::Message() << "position " << p);
      uint16_t want = (uint16_t)(0x1234 + p * 0x1111);
      if (p == flipped) want ^= 1;
      const bool masked = (p == pos1 && r.s1) || (p == pos2 && r.second_player && r.s2);
      if (masked) want &= 0x00F0;
      EXPECT_EQ(o.word(first(p)), want);
    }
    // From $7000: reset while choosing, +$0200 in states 1 and 2 (below $8000).
    auto stepped = [](uint16_t state) { return state == 0 ? 0x4200 : 0x7200; };
    EXPECT_EQ(o.word(second(pos1)), stepped(r.s1));
    EXPECT_EQ(o.word(second(pos2)), r.second_player ? stepped(r.s2) : 0x7000);
  }
}

// A set bit is reached by decrementing and a clear one by incrementing, so $FFFF and 0 show that
// neither borrows nor carries into the rest.
TEST_F(TwoKartHighlightsTest, RotationStepFlipsBitZeroOnly) {
  for (auto [before, after] : {std::pair<uint16_t, uint16_t>{0x1234, 0x1235}, {0x1235, 0x1234}, {0x0000, 0x0001},
                               {0xFFFF, 0xFFFE}}) {
    SCOPED_TRACE(before);
    const Case c = near(0x956E, [before = before](CpuState *) {
      put16(0x002E, 2);
      put16(0x0066, 4);
      put16(0x006E, 0x0002);  // step 1: position 6
      put16(first(6), before);
    });
    tk::agree(*this, c);
    EXPECT_EQ(run(c, Path::kTranslated).word(first(6)), after);
  }
}

TEST_F(TwoKartHighlightsTest, SpritePassStartsAtEntry64) {
  const Case c = near(0x9561, [](CpuState *) {
    put16(0x003C, 0x0220);
    put16(0x00B2, 0x00B0);  // an empty object list
    put16(0x00B0, 0x00B0);
    put16(0x1EF0, 0x0200);
    put16(0x002E, 2);
    put16(0x0066, 4);
  });
  const std::vector<uint32_t> resumes = tk::agree(*this, c);
  EXPECT_EQ(std::vector<uint32_t>(resumes.begin(), resumes.begin() + 3), in_bank(0x85, {0x9561, 0x9561, 0x956E}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(tk::direct_calls(o, "bank_85_9561_M0X0"), (std::vector<uint32_t>{0x85956E, 0x81CB44}));
  EXPECT_EQ(o.word(0x003C), 0x0300);
  // $1EF0 starts at $0200, so $0300 can only have come from the $3C that $9561 stores before its
  // calls.
  EXPECT_EQ(o.word(0x1EF0), 0x0300) << "the object pass saw the sprites start at entry 64";
  EXPECT_EQ(o.word(second(4)), 0x4200) << "the records ran before it";
}

}  // namespace
}  // namespace gamekit
