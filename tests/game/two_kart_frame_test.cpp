// One frame of the two-kart screen: the per-frame entry ($85:90B1) and its
// steps that take the presses ($92F9, $9336), let player 2 join ($935B),
// scroll ($9348), confirm, lock in and cancel ($9487) and end the screen
// ($965B), and the far player choice ($9397): against their listing and by
// the tables of their outcomes.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/ppu/ppu.h"
#include "game/screens/two_kart.h"
#include "tests/game/two_kart_listings.h"

namespace gamekit {
namespace {

// Runs the two-kart screen's per-frame routines one at a time and checks the words they leave in
// memory. Each test builds a Case from an entry address and a lambda that sets registers and game
// words. tk::agree compares the interpreted listing with the translated code, also with yields
// forced at its deadline tests, and a further translated run gives the Outcome that is held
// against a table row. The routines meet in shared words: the presses filtered into $6A and $6C
// feed join, move, confirm and cancel, and the states that confirm leaves in $70 and $72 decide
// the exit.
constexpr uint16_t kB = 0x8000, kStart = 0x1000, kX = 0x0040, kA = 0x0080, kRight = 0x0100;

class TwoKartFrameTest : public GameKitTest {
 protected:
  // The listings and ROM tables have to be in the cart before a Case runs, since the interpreter
  // executes those bytes and both paths read the same tables.
  void SetUp() override { tk::place_two_kart(*this); }

  // A near call of a step with DB = $85 and the game's words as given.
  static Case step(uint32_t routine, std::function<void()> words) {
    // A near routine ends in RTS, which pulls two bytes, hence the 2; the far entries below pass 3
    // for RTL. With $2115 = $80 the VRAM address advances after the high byte is written, so two
    // 16-bit stores to $2118 fill neighbouring words. words() runs last and can override what is
    // set before it.
    return Case{routine, 2, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;
                  cpu->db = (uint8_t)(routine >> 16);
                  cpu_write8(cpu, 0x00, 0x2115, 0x80);
                  words();
                }};
  }
  // $0E6A holds the queue's length in bytes, not in entries: a length of 4 yields the words at
  // $0E6C and $0E6E, in the order they were queued.
  static std::vector<uint16_t> sounds(const Outcome &o) {
    std::vector<uint16_t> v;
    for (uint16_t i = 0; i < o.word(0x0E6A); i += 2) v.push_back(o.word((uint16_t)(0x0E6C + i)));
    return v;
  }
};

// Confirm and exit are called too but change nothing here: Right and A together are $0180, which
// misses the masks $9000 and $0040 of $9487, and $965B returns at once while $70 is not 2.
TEST_F(TwoKartFrameTest, FrameEntryRunsItsTenStepsInOrder) {
  // A frame in which player 1 presses Right and A while holding the
  // toggle button: every step has work. The menus' steps run after the
  // move: the toggle turns player 1's flag on and makes it busy, the blink
  // that follows at once marks its new place, the indicators take their
  // next phase.
  const Case c{0x8590B1, 3, [](CpuState *cpu) {
                 cpu->s = 0x1FF0;
                 cpu->db = 0x7E;
                 put8(0x0161, 0x0F);
                 put16(0x0028, kRight | kA);
                 put16(0x0020, 0x4000);
                 // Player 1 goes from 2 to 4 on Right. Player 2 stands on 8, so the taken-place
                 // test does not push the cursor on to 6.
                 put16(0x0066, 2);
                 put16(0x0068, 8);
                 put16(0x1800, 5);       // the blink counter's last frame
                 put16(0x0098, 3);       // indicator phase
                 put16(0x00B2, 0x00B0);  // an empty object list
                 put16(0x00B0, 0x00B0);
               }};
  const std::vector<uint32_t> resumes = tk::agree(*this, c);
  // The first deadline test belongs to the entry itself, so a yield there resumes at the address
  // the Case called.
  EXPECT_EQ(resumes.front(), 0x8590B1u);
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(tk::direct_calls(o, "bank_85_90B1_M0X0"),
            (std::vector<uint32_t>{0x8592F9, 0x85935B, 0x859348, 0x85939F, 0x84F4E6, 0x84F581, 0x84F48D, 0x859487,
                                   0x85965B, 0x859561}));
  for (auto [fn, pc] : {std::pair<const char *, uint32_t>{"bank_84_F4E6_M0X0", 0x84F4E6},
                        {"bank_84_F581_M0X0", 0x84F581},
                        {"bank_84_F48D_M0X0", 0x84F48D}})
    EXPECT_TRUE(ran_natively(o, fn, pc)) << fn;
  // The entry sets DB to its own bank with PHK and PLB, so finding $7E again shows that its last
  // PLB took back the byte pushed at the start.
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.word(0x0066), 4) << "the cursor moved";
  // A sprite entry is four bytes, so with the table at $0200 the address $0300 is entry 64. $9561
  // stores it as the last step of the frame.
  EXPECT_EQ(o.word(0x003C), 0x0300);
  // Toggle: slot 0's flag, player 1's toggle state and busy word, its sound
  // after the move's.
  EXPECT_EQ(o.word(0x10E2) & 0x4000, 0x4000);
  EXPECT_EQ(o.word(0x0192), 1);
  EXPECT_EQ(o.word(0x0196), 1);
  EXPECT_EQ(sounds(o), (std::vector<uint16_t>{0x2C, 0x5D}));
  // Blink: its counter wrapped, its step counted, the mark at the new place.
  EXPECT_EQ(o.word(0x1800), 0);
  EXPECT_EQ(o.word(0x019A), 1);
  EXPECT_EQ(o.word(tk::mark_word(4)), 2);
  // The move ran before the blink, so position 2, which the cursor has left, gets no mark.
  EXPECT_EQ(o.word(tk::mark_word(2)), 0);
  // Indicators of phase 3: both shown, phase 4 next.
  EXPECT_EQ(o.word(0x009A), 0x1815);
  EXPECT_EQ(o.word(0x009C), 0x1C17);
  EXPECT_EQ(o.word(0x0098), 4);
  // The frame's far calls push the program bank of the entry.
  const Outcome o05 = run(Case{0x0590B1, 3, c.setup}, Path::kTranslated);
  // JSR stays in the program bank, so the seven near steps show up in bank $05. JSL carries its
  // bank in the instruction, so the three menu steps stay in $84.
  EXPECT_EQ(tk::direct_calls(o05, "bank_05_90B1_M0X0"),
            (std::vector<uint32_t>{0x0592F9, 0x05935B, 0x059348, 0x05939F, 0x84F4E6, 0x84F581, 0x84F48D, 0x059487,
                                   0x05965B, 0x059561}));
  EXPECT_TRUE(ran_natively(o05, "bank_84_F4E6_M0X0", 0x84F4E6));
}

TEST_F(TwoKartFrameTest, PressFilter) {
  // The first five fields are inputs; p1 and p2 are what must be left in $6A and $6C.
  struct Row {
    uint16_t fade;
    uint8_t brightness;
    uint16_t w36, mode, type;
    uint16_t p1, p2;  // $6A, $6C
  };
  const uint16_t a = 0x1111, b = 0x2222;
  const Row rows[] = {
      {0x8F00, 0x0F, 4, 0, 0, 0, 0},  // a fade runs
      {0x0000, 0x8F, 4, 0, 0, 0, 0},  // forced blank at full brightness
      {0x0000, 0x0E, 4, 0, 0, 0, 0},
      {0x0000, 0x0F, 4, 0, 2, a, b},  // $36 = 4 lets both pass
      {0x0000, 0x0F, 6, 4, 2, a, b},  // $36 = 6 only in mode 4, game type 2
      {0x0000, 0x0F, 6, 4, 4, 0, b},
      {0x0000, 0x0F, 6, 3, 2, a, 0},
      {0x0000, 0x0F, 0, 0, 0, a, b},  // game type 0 keeps both
      {0x0000, 0x0F, 0, 0, 4, 0, b},  // game type 4 drops player 1's
      {0x0000, 0x0F, 0, 4, 7, a, 0},  // any other drops player 2's
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "$48 " << r.fade << " $0161 " << (int)r.brightness << " $36 " << r.w36
                                    << " $2C " << r.mode << " $2E " << r.type);
    const Case c = step(0x8592F9, [r] {
      put16(0x0048, r.fade);
      // The word is stored low byte first, so the brightness lands in $0161 and $77 in $0160, a
      // byte the filter does not read.
      put16(0x0160, (uint16_t)(r.brightness << 8 | 0x77));
      put16(0x0036, r.w36);
      put16(0x002C, r.mode);
      put16(0x002E, r.type);
      put16(0x0028, 0x1111);
      put16(0x002A, 0x2222);
      // Values that differ from both presses and from 0 show that the filter writes $6A and $6C on
      // each path, including the one that clears them.
      put16(0x006A, 0x5555);
      put16(0x006C, 0x6666);
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x006A), r.p1);
    EXPECT_EQ(o.word(0x006C), r.p2);
  }
}

// The new player starts one position after player 1: $0E + 2 gives $10, which wraps to 0. The
// cases that do not join each break one of the five conditions and must leave all the words alone.
TEST_F(TwoKartFrameTest, SecondPlayerJoins) {
  struct Row {
    uint16_t busy2, flag, mode, type, press2, p1;
    bool joins;
    uint16_t p2;
  };
  const Row rows[] = {
      {0, 0, 4, 2, kA, 0x0E, true, 0x00},  // after 14 comes 0
      {0, 0, 4, 2, kA, 0x0C, true, 0x0E},
      {0, 0, 4, 2, kB, 0x06, true, 0x08},  // the next row
      {0, 0, 4, 2, 0, 0x06, false, 0},     // no press of pad 2
      {1, 0, 4, 2, kA, 0x06, false, 0},    // player 2 locked
      {0, 0xFFFF, 4, 2, kA, 0x06, false, 0},
      {0, 0, 3, 2, kA, 0x06, false, 0},
      {0, 0, 4, 4, kA, 0x06, false, 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "$0198 " << r.busy2 << " $0E66 " << r.flag << " $2C " << r.mode
                                    << " $2E " << r.type << " $6C " << r.press2 << " $66 " << r.p1);
    const Case c = step(0x85935B, [r] {
      put16(0x0198, r.busy2);
      put16(0x0E66, r.flag);
      put16(0x002C, r.mode);
      put16(0x002E, r.type);
      put16(0x006C, r.press2);
      put16(0x0066, r.p1);
      // These are the values set-up gives an absent player 2: a cursor off the board at $F0 and
      // state 2, which counts as locked in.
      put16(0x0068, 0x00F0);
      put16(0x0072, 0x0002);
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    if (!r.joins) {
      EXPECT_EQ(o.word(0x0068), 0x00F0);
      EXPECT_EQ(o.word(0x0072), 2);
      EXPECT_EQ(o.word(0x006C), r.press2);
      continue;
    }
    EXPECT_EQ(o.word(0x0068), r.p2);
    EXPECT_EQ(o.word(0x0072), 0) << "choosing";
    EXPECT_EQ(o.word(0x0E66), 0xFFFF);
    EXPECT_EQ(o.word(0x006C), 0) << "the press is consumed";
    // $91BB first loads $7A from the table and draws with it; only then does the join put $1C4C
    // there. So VRAM holds the table's word while $7A already holds the other one.
    EXPECT_EQ(o.word(0x007A), 0x1C4C);
    EXPECT_EQ(o.word(0x0076), tk::cursor_address(r.p2));
    EXPECT_EQ(o.word(0x0080), tk::cursor_address(r.p2));
    // VRAM is read from the global g_ppu and not from the Outcome, so this check has to come
    // before another run.
    EXPECT_EQ(g_ppu->vram[tk::cursor_address(r.p2)], tk::tile_word(2)) << "drawn with the table's tile word";
    EXPECT_EQ(o.cpu.a, 0x1C4C);
    EXPECT_EQ(o.cpu.x, 2);
  }
}

// Both sums overflow 16 bits: $FF80 + $B0 and $FF00 + $0130 each give $10030, of which $0030 is
// kept. The carry must not leak into the neighbouring bytes $62 and $65.
TEST_F(TwoKartFrameTest, ScrollAccumulatorsWrapWithinTheirWord) {
  const Case c = step(0x859348, [] {
    put16(0x0060, 0xFF80);
    put16(0x0062, 0x0055);  // $62 = $55, $63 = $00
    put16(0x0064, 0x66FF);  // $64 = $FF, $65 = $66: $63 = $FF00
  });
  EXPECT_EQ(tk::agree(*this, c), (std::vector<uint32_t>{0x859348, 0x859348}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.word(0x0060), 0x0030);
  EXPECT_EQ(o.word(0x0063), 0x0030);
  EXPECT_EQ(o.ram[0x0062], 0x55);
  EXPECT_EQ(o.ram[0x0065], 0x66);
  // A and the carry come from the second addition, the last one the routine makes.
  EXPECT_EQ(o.cpu.a, 0x0030);
  EXPECT_EQ(o.cpu.c, 1);
}

TEST_F(TwoKartFrameTest, FarPlayerChoiceRunsUnderItsOwnDataBank) {
  const Case c{0x859397, 3, [](CpuState *cpu) {
                 cpu->s = 0x1FF0;
                 cpu->db = 0x7E;
                 put16(0x002E, 0);
                 put16(0x006A, 0);
                 put16(0x0E66, 0);
                 put16(0x0082, 0x1234);
               }};
  // The path follows the inputs: $0E66 is 0, so $93AE; $2E is 0, so $93B5; $6A is 0, so $93BE.
  // Each of the two routines tests the deadline twice at its entry, then once per later block, and
  // $939D is the return into the far wrapper.
  EXPECT_EQ(tk::agree(*this, c), in_bank(0x85, {0x9397, 0x9397, 0x93A9, 0x93A9, 0x93AE, 0x93B5, 0x93BE, 0x93C3, 0x939D}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.word(0x0082), 2);
  EXPECT_EQ(o.cpu.db, 0x7E);
  // PLB sets N and Z from the byte it pulls. $7E is neither negative nor zero, so both flags end
  // clear whatever the choice was.
  EXPECT_EQ(o.cpu.n, 0);
  EXPECT_EQ(o.cpu.z, 0);
}

// One press and what it must leave behind. $1810 is the offset of the player acted for (0 or 2),
// $0180 and $0182 select the strip, $8C and $8E hold the block's VRAM address, and $0184 and $0186
// are 0 for the filled block and 2 for the cleared one.
struct Confirm {
  const char *what;
  uint16_t p1, p2, type, s1, s2, busy1, busy2, chooser;  // $6A $6C $2E $70 $72 $0196 $0198 $82
  uint16_t want_s1, want_s2, want_1810, want_0180, want_0182;
  uint16_t want_8c, want_8e, want_0184, want_0186;
  std::vector<uint16_t> want_sounds;
};

// $9487 tests B and Start on both pads before it looks at X, so a confirm wins over a cancel. The
// busy word stops a confirm but is not read on the cancel path.
TEST_F(TwoKartFrameTest, ConfirmLockInAndCancel) {
  constexpr uint16_t K = 0x7777;  // words the step leaves alone
  // Both are const with constant initialisers, so the lambda below can use their values though it
  // captures only r. A value known only at run time would need a capture.
  const uint16_t pos1 = 4, pos2 = 10;
  // t1 is $1040 and t2 is $10A0. They differ, so a row shows whose position was looked up apart
  // from whose word received it.
  const uint16_t t1 = tk::block_address(pos1), t2 = tk::block_address(pos2);
  const Confirm rows[] = {
      {"nothing pressed", kA, 0, 0, 0, 0, 0, 0, 0, 0, 0, K, K, K, K, K, K, K, {}},
      {"B confirms player 1", kB, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, K, t1, K, 0, K, {0x2E}},
      {"both pads: player 1 only", kB, kStart, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, K, t1, K, 0, K, {0x2E}},
      {"Start on pad 2; the block words go to $82's player", 0, kStart, 0, 0, 0, 0, 0, 0, 0, 1, 2, K, 2, t2, K, 0, K,
       {0x2E}},
      {"with $82 = 2", 0, kStart, 0, 0, 0, 0, 0, 2, 0, 1, 2, K, 2, K, t2, K, 0, {0x2E}},
      {"game type 4: pad 2 acts for player 1", 0, kB, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0, K, t1, K, 0, K, {0x2E}},
      {"confirmed: locks in", kB, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 4, K, K, K, K, K, {0x2E}},
      {"player 2 locks in", 0, kB, 0, 0, 1, 0, 0, 0, 0, 2, 2, K, 6, K, K, K, K, {0x2E}},
      {"locked: nothing", kB, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, K, K, K, K, K, K, {}},
      {"busy: nothing", kStart, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, K, K, K, K, K, K, {}},
      {"X cancels", kX, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8, K, t1, K, 2, K, {0x2F}},
      {"X cancels even while busy", kX, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 8, K, t1, K, 2, K, {0x2F}},
      {"X in state 0: nothing", kX, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, K, K, K, K, K, K, {}},
      {"X in state 2: nothing", kX, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, K, K, K, K, K, K, {}},
      {"B and X: B first", kB | kX, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 4, K, K, K, K, K, {0x2E}},
      {"X on pad 2 cancels player 2", 0, kX, 0, 0, 1, 0, 0, 0, 0, 0, 2, K, 8, t2, K, 2, K, {0x2F}},
  };
  for (const Confirm &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = step(0x859487, [&r] {
      put16(0x006A, r.p1);
      put16(0x006C, r.p2);
      put16(0x002E, r.type);
      put16(0x0070, r.s1);
      put16(0x0072, r.s2);
      put16(0x0196, r.busy1);
      put16(0x0198, r.busy2);
      put16(0x0082, r.chooser);
      put16(0x0066, pos1);
      put16(0x0068, pos2);
      for (uint16_t w : {0x1810, 0x0180, 0x0182, 0x008C, 0x008E, 0x0184, 0x0186}) put16(w, K);
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0070), r.want_s1);
    EXPECT_EQ(o.word(0x0072), r.want_s2);
    EXPECT_EQ(o.word(0x1810), r.want_1810);
    EXPECT_EQ(o.word(0x0180), r.want_0180);
    EXPECT_EQ(o.word(0x0182), r.want_0182);
    EXPECT_EQ(o.word(0x008C), r.want_8c);
    EXPECT_EQ(o.word(0x008E), r.want_8e);
    EXPECT_EQ(o.word(0x0184), r.want_0184);
    EXPECT_EQ(o.word(0x0186), r.want_0186);
    EXPECT_EQ(sounds(o), r.want_sounds);
  }
}

// The count in $96 moves only while both states are 2, and the exit fires on equality: $3F becomes
// $40 and leaves, while $40 becomes $41 and does nothing. The $8F00 put in $48 also makes $92F9
// drop the presses from then on.
TEST_F(TwoKartFrameTest, ExitOnTheFrameTheCountReaches40) {
  struct Row {
    const char *what;
    uint16_t s1, s2, count, type, flag, mode;
    uint16_t want_count, want_1012, want_1112, want_0e62, want_32, want_48;
  };
  constexpr uint16_t K = 0x7777;
  // c1 is $0106 and c2 is $010C. Game type 4 must put c1, taken from player 1's cursor, into slot
  // 1, and $0E62 is written only when both slots are.
  const uint16_t c1 = tk::character_of(6), c2 = tk::character_of(12);
  const Row rows[] = {
      {"counting", 2, 2, 0x3E, 0, 0, 0, 0x3F, K, K, K, K, 0},
      {"both written, mode 0", 2, 2, 0x3F, 0, 0, 0, 0x40, c1, c2, c2, 0x0008, 0x8F00},
      {"counted past: no exit", 2, 2, 0x40, 0, 0, 0, 0x41, K, K, K, K, 0},
      {"player 1 not locked", 1, 2, 0x3F, 0, 0, 0, 0x3F, K, K, K, K, 0},
      {"player 2 not locked", 2, 0, 0x3F, 0, 0, 0, 0x3F, K, K, K, K, 0},
      {"game type 7: slot 0 only", 2, 2, 0x3F, 7, 0, 2, 0x40, c1, K, K, 0x0016, 0x8F00},
      {"game type 4: slot 1 only", 2, 2, 0x3F, 4, 0, 4, 0x40, K, c1, K, 0x0016, 0x8F00},
      {"player 2 joined: both", 2, 2, 0x3F, 2, 0xFFFF, 5, 0x40, c1, c2, c2, 0x0016, 0x8F00},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = step(0x85965B, [&r] {
      put16(0x0070, r.s1);
      put16(0x0072, r.s2);
      put16(0x0096, r.count);
      put16(0x002E, r.type);
      put16(0x0E66, r.flag);
      put16(0x002C, r.mode);
      put16(0x0066, 6);
      put16(0x0068, 12);
      for (uint16_t w : {0x1012, 0x1112, 0x0E62, 0x0032}) put16(w, K);
    });
    tk::agree(*this, c);
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x0096), r.want_count);
    EXPECT_EQ(o.word(0x1012), r.want_1012);
    EXPECT_EQ(o.word(0x1112), r.want_1112);
    EXPECT_EQ(o.word(0x0E62), r.want_0e62);
    EXPECT_EQ(o.word(0x0032), r.want_32);
    EXPECT_EQ(o.word(0x0048), r.want_48);
  }
}

}  // namespace
}  // namespace gamekit
