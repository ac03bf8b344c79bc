// Two-kart cursor movement ($85:939F) with the player choice ($93A9) and
// the other-player compare ($947D): against their listing, and the moves
// as a table of positions, directions and outcomes.
#include <gtest/gtest.h>

#include "game/screens/two_kart.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

// Checks the two-kart cursor by running $85:939F from prepared pad words, positions and game
// state. move turns a Pads into a case, tk::agree runs it against the listing and returns the
// resume addresses, and a further native run exposes the words to check. $82 takes the chosen
// player's index, 0 or 2, and the positions from $66, previous cursor addresses from $74 and
// current ones from $7E are word pairs in that same order. The compare at $947D is also run alone,
// for its flags and registers.
constexpr uint16_t kUp = 0x0800, kDown = 0x0400, kLeft = 0x0200, kRight = 0x0100, kA = 0x0080;
// Written beforehand to words that a move may leave alone, so that a missing write shows as this
// value and not as a chance zero.
constexpr uint16_t kUntouched = 0x7777;

class TwoKartCursorTest : public GameKitTest {
 protected:
  void SetUp() override { tk::place_two_kart(*this); }

  // The defaults mean no press, both cursors at 0 and player 1 neither busy nor confirmed. $82
  // starts at $1234 because 0 is a real result, the index of player 1.
  struct Pads {
    uint16_t p1 = 0, p2 = 0;     // $6A, $6C
    uint16_t pos1 = 0, pos2 = 0;  // $66, $68
    uint16_t type = 0, flag = 0;  // $2E, $0E66
    uint16_t busy1 = 0, state1 = 0;
    uint16_t chooser = 0x1234;    // $82 before
  };
  // The Pads is captured by value: the setup runs later and more than once, when the caller's copy
  // may be gone or changed.
  static Case move(const Pads &p) {
    return Case{0x85939F, 2, [p](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  cpu->db = 0x85;
                  put16(0x006A, p.p1);
                  put16(0x006C, p.p2);
                  put16(0x0066, p.pos1);
                  put16(0x0068, p.pos2);
                  put16(0x002E, p.type);
                  put16(0x0E66, p.flag);
                  put16(0x0196, p.busy1);
                  put16(0x0070, p.state1);
                  put16(0x0082, p.chooser);
                  for (uint16_t w : {0x0074, 0x0076, 0x007E, 0x0080}) put16(w, kUntouched);
                  // Both players toggled: the menus' marks move with a
                  // cursor (off at its place before, on at its place after).
                  put16(0x0192, 1);
                  put16(0x0194, 1);
                  for (uint16_t pos = 0; pos < 16; pos += 2) put16(tk::mark_word(pos), kUntouched);
                }};
  }
  // $0E6A counts bytes, not entries, so the loop steps by two: a value of 2 gives the single word
  // at $0E6C.
  static std::vector<uint16_t> sounds(const Outcome &o) {
    std::vector<uint16_t> v;
    for (uint16_t i = 0; i < o.word(0x0E6A); i += 2) v.push_back(o.word((uint16_t)(0x0E6C + i)));
    return v;
  }
};

TEST_F(TwoKartCursorTest, MovesByDirection) {
  struct Row {
    uint16_t dir, from, other, to;  // to == from: refused
  };
  // Places 0 to 6 are the upper row and 8 to 14 the lower. Up and Down move by 8 and are refused
  // at the edge or when the other cursor is there. Left and Right run through all eight, wrap
  // between 0 and 14, and skip the other cursor. $F0 is no place, so it blocks nothing. The two
  // combined directions end as Down alone would: 2 goes to 10 and 8 stays.
  const Row rows[] = {
      {kRight, 6, 0xF0, 8},    {kRight, 14, 0xF0, 0},  {kRight, 12, 14, 0},  {kRight, 14, 0, 2},
      {kRight, 4, 6, 8},       {kLeft, 8, 0xF0, 6},    {kLeft, 0, 0xF0, 14}, {kLeft, 2, 0, 14},
      {kLeft, 0, 14, 12},      {kLeft, 8, 6, 4},       {kUp, 8, 0xF0, 0},    {kUp, 14, 2, 6},
      {kUp, 0, 0xF0, 0},       {kUp, 2, 0xF0, 2},      {kUp, 4, 0xF0, 4},    {kUp, 6, 0xF0, 6},
      {kUp, 10, 2, 10},        {kDown, 2, 0xF0, 10},   {kDown, 8, 0xF0, 8},  {kDown, 10, 0xF0, 10},
      {kDown, 12, 0xF0, 12},   {kDown, 14, 0xF0, 14},  {kDown, 2, 10, 2},    {kLeft | kRight, 2, 0xF0, 10},
      {kUp | kRight, 8, 0xF0, 8},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "direction $" << r.dir << " from " << r.from << " other "
                                    << r.other);
    Pads p;
    p.p1 = r.dir;
    p.pos1 = r.from;
    p.pos2 = r.other;
    const Case c = move(p);
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    const bool moved = r.to != r.from;
    EXPECT_EQ(o.word(0x0082), 0);
    EXPECT_EQ(o.word(0x0066), r.to);
    EXPECT_EQ(o.word(0x0068), r.other);
    EXPECT_EQ(o.word(0x0074), tk::cursor_address(r.from)) << "the previous place, moved or not";
    // The current address is written only on a move, unlike the previous one above; player 2's
    // pair, $76 and $80, stays as it was.
    EXPECT_EQ(o.word(0x007E), moved ? tk::cursor_address(r.to) : kUntouched);
    EXPECT_EQ(o.word(0x0076), kUntouched);
    EXPECT_EQ(o.word(0x0080), kUntouched);
    EXPECT_EQ(sounds(o), moved ? std::vector<uint16_t>{0x2C} : std::vector<uint16_t>{});
    EXPECT_TRUE(ran_natively(o, "bank_84_F5F2_M0X0", 0x84F5F2));
    EXPECT_TRUE(ran_natively(o, "bank_84_F601_M0X0", 0x84F601));
    for (uint16_t pos = 0; pos < 16; pos += 2) {
      // The order of the tests matters on a refusal, where from equals to: the mark must end on,
      // as 2, not off.
      const uint16_t want = pos == r.to ? 2 : pos == r.from ? 0 : kUntouched;
      EXPECT_EQ(o.word(tk::mark_word(pos)), want) << "mark of position " << pos;
    }
  }
}

TEST_F(TwoKartCursorTest, WhoMoves) {
  struct Row {
    const char *what;
    Pads p;
    uint16_t chooser;
    bool moves;
  };
  auto pads = [](uint16_t p1, uint16_t p2, uint16_t type, uint16_t flag) {
    Pads p;
    p.p1 = p1;
    p.p2 = p2;
    p.type = type;
    p.flag = flag;
    // From 2 and 12 a step right is free for both players, to 4 and 14, so the word that changed
    // tells who was chosen.
    p.pos1 = 2;
    p.pos2 = 12;
    return p;
  };
  Pads busy = pads(kRight, 0, 0, 0);
  busy.busy1 = 1;
  Pads confirmed = pads(kRight, 0, 0, 0);
  confirmed.state1 = 1;
  // In the third row A on pad 1 is enough to choose player 1, yet the direction comes from pad 2:
  // the cursor at $66 still goes from 2 to 4.
  const Row rows[] = {
      {"no direction: nothing, $82 kept", pads(kA, kA, 0, 0), 0x1234, false},
      {"pad 2 alone in game type 0", pads(0, kRight, 0, 0), 2, true},
      {"pad 1 with A and pad 2 with a direction: player 1", pads(kA, kRight, 0, 0), 0, true},
      {"player 2 absent: pad 2 moves player 1", pads(0, kRight, 2, 0), 0, true},
      {"player 2 joined", pads(0, kRight, 2, 0xFFFF), 2, true},
      {"busy: $82 set, nothing else", busy, 0, false},
      {"confirmed: $82 set, nothing else", confirmed, 0, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = move(r.p);
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0082), r.chooser);
    const uint16_t mover = r.chooser == 2 ? 0x0068 : 0x0066;
    if (r.moves) {
      EXPECT_EQ(o.word(mover), mover == 0x0068 ? 14 : 4);
      // $66 + $18 is $7E and $68 + $18 is $80, so one offset serves both players.
      EXPECT_EQ(o.word(mover + 0x18), tk::cursor_address(o.word(mover))) << "its current place";
      EXPECT_EQ(o.word(tk::mark_word(mover == 0x0068 ? 12 : 2)), 0) << "the mark left its place";
      EXPECT_EQ(o.word(tk::mark_word(o.word(mover))), 2) << "and went with the cursor";
    } else {
      EXPECT_EQ(o.word(0x0066), 2);
      EXPECT_EQ(o.word(0x0068), 12);
      EXPECT_EQ(o.word(0x0074), kUntouched);
      EXPECT_EQ(o.word(tk::mark_word(2)), kUntouched);
      EXPECT_EQ(o.word(tk::mark_word(12)), kUntouched);
      EXPECT_EQ(o.word(0x0E6A), 0);
    }
  }
}

TEST_F(TwoKartCursorTest, TheMoveYieldsAtItsBlocks) {
  Pads p;
  p.p1 = kRight;
  p.pos1 = 12;
  p.pos2 = 14;
  // Right from 12 over the other cursor at 14: the skip, the wrap to 0.
  const std::vector<uint32_t> resumes = tk::agree(*this, move(p));
  // The first compare at $947D finds 14 taken and the second accepts 0 after the wrap, so $9423
  // comes up twice. Each compare shows two resumes, its entry and its first block.
  const std::vector<uint32_t> own = in_bank(0x85, {0x939F, 0x939F, 0x93C4, 0x93A9, 0x93A9, 0x93AE, 0x93B5, 0x93B9, 0x93C3,
                                                    0x93C7, 0x93CE, 0x93D2, 0x93E0, 0x941F, 0x9423, 0x947D, 0x947D,
                                                    0x9426, 0x9430, 0x9428, 0x9435, 0x9423, 0x947D, 0x947D, 0x9426,
                                                    0x9428, 0x942D, 0x9461});
  std::vector<uint32_t> got;
  for (uint32_t a : resumes)
    if ((a >> 16) == 0x85) got.push_back(a);
  // A shorter list would put the end iterator below past the end of got. Only the beginning is
  // compared, so later bank $85 blocks are left open.
  ASSERT_GE(got.size(), own.size());
  EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + (long)own.size()), own);
}

TEST_F(TwoKartCursorTest, OtherPlayerCompare) {
  struct Row {
    uint16_t a, x, other;
    uint8_t z, c;
  };
  // X comes in as one player's index and leaves as the other's, so a caller has to flip it back.
  // The compare is unsigned: $FFFE against 14 sets carry, as 6 against 4 does, while 2 against 4
  // clears it.
  for (const Row r : {Row{4, 0, 4, 1, 1}, Row{6, 0, 4, 0, 1}, Row{2, 2, 4, 0, 0}, Row{0xFFFE, 2, 14, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "A " << r.a << " X " << r.x);
    const Case c{0x85947D, 2, [r](CpuState *cpu) {
                   cpu->db = 0x85;
                   cpu->a = r.a;
                   cpu->x = r.x;
                   put16((uint16_t)(0x0066 + (r.x ^ 2)), r.other);
                   // The player's own position gets a value that equals no A in the table, so
                   // comparing with the wrong word would lose the Z expected in the first row.
                   put16((uint16_t)(0x0066 + r.x), 0x5555);
                 }};
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.a, r.a);
    EXPECT_EQ(o.cpu.x, r.x ^ 2);
    EXPECT_EQ(o.cpu.z, r.z);
    EXPECT_EQ(o.cpu.c, r.c);
  }
}

}  // namespace
}  // namespace gamekit
