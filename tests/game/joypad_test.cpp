// Joypad reading, edge detection and the exit path: against their listings
// (with a yield at every block) and by the pad words they leave.
#include <gtest/gtest.h>

#include "game/frame_core/input.h"
#include "tests/game/input_listings.h"

namespace gamekit {
namespace {

// Puts pad readings, previous words and exit gates into work RAM, calls a routine on them and
// checks the words, registers and events it leaves. The agreement tests go through differential(),
// which returns the addresses of its forced yields in order, so they also pin the path through the
// blocks; the other tests run the translated code alone. The values are given by position, so the
// field order matters: {kStart, 0, 0, 0, 1, 0, 3} is a new Start on pad 1, exit armed, mode 3
// pending.
struct Pads {
  uint16_t joy1 = 0, joy2 = 0;        // what the automatic read delivers
  uint16_t prev1 = 0, prev2 = 0;      // previous words dp $24 / $26
  uint16_t exit_on = 0, no_exit = 0;  // $0E32, $0E50
  uint16_t next_mode = 0;             // $0032
};

void setup_pads(const Pads &p, CpuState *) {
  set_pad(0, p.joy1);
  set_pad(1, p.joy2);
  put16(0x0024, p.prev1);
  put16(0x0026, p.prev2);
  put16(0x0E32, p.exit_on);
  put16(0x0E50, p.no_exit);
  put16(0x0032, p.next_mode);
}

class JoypadTest : public GameKitTest {
 protected:
  void SetUp() override { place_joypad(*this); }

  // Captures p by value, since the setup runs again on a freshly booted console for every forced
  // yield. At $8445 x picks the pad: 0 for the words at $20, $24 and $28, 2 for $22, $26 and $2A.
  static Case pads_case(uint32_t routine, const Pads &p, uint16_t x = 0) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  setup_pads(p, cpu);
                  cpu->x = x;
                }};
  }
};

TEST_F(JoypadTest, ReadingAgreesWithItsListingAndYieldsAtEveryBlock) {
  const Pads quiet{kA | kL, kB, kL, 0};
  const Pads armed{kA, kUp, 0, 0, 1};
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const uint32_t both = (uint32_t)bank << 16 | 0x843C, one = (uint32_t)bank << 16 | 0x8445;
    // A call's entry and its first block each make a deadline test, so $843C and then $8445 come
    // twice. With $0E32 clear both pads go straight to $846A; pad 2's pass starts at $8442 and
    // makes no separate test at $8445.
    EXPECT_EQ(differential(pads_case(both, quiet)),
              in_bank(bank, {0x843C, 0x843C, 0x8445, 0x8445, 0x846A, 0x8442, 0x846A}));
    EXPECT_EQ(differential(pads_case(both, armed)),
              in_bank(bank, {0x843C, 0x843C, 0x8445, 0x8445, 0x8456, 0x845B, 0x8460, 0x846A, 0x8442, 0x8456,
                             0x845B, 0x8460, 0x846A}));
    EXPECT_EQ(differential(pads_case(one, quiet, 2)), in_bank(bank, {0x8445, 0x8445, 0x846A}));
    // The path shows which gate closed: a set $0E50 leaves from $8456, a pending mode in $0032
    // from $845B, both before the button check at $8460.
    EXPECT_EQ(differential(pads_case(one, Pads{kStart, 0, 0, 0, 1, 1})), in_bank(bank, {0x8445, 0x8445, 0x8456, 0x846A}));
    EXPECT_EQ(differential(pads_case(one, Pads{kStart, 0, 0, 0, 1, 0, 2})),
              in_bank(bank, {0x8445, 0x8445, 0x8456, 0x845B, 0x846A}));
    EXPECT_EQ(differential(pads_case((uint32_t)bank << 16 | 0x85FD, quiet)),
              with_sound_reset(in_bank(bank, {0x85FD, 0x85FD, 0x8601, 0x85D8})));
  }
}

// The exit path leaves from the bank-$80 code; the return comes back there.
TEST_F(JoypadTest, ExitAgreesWithItsListingAndYieldsAtEveryBlock) {
  const Pads start1{kStart | kA, kX, 0, 0, 1};
  EXPECT_EQ(differential(pads_case(0x808445, start1)),
            with_sound_reset(in_bank(0x80, {0x8445, 0x8445, 0x8456, 0x845B, 0x8460, 0x8465, 0x85FD, 0x85FD, 0x8601, 0x85D8})));
  // Pad 1's exit has set $0032 to 4, so pad 2's pass finds a mode pending and leaves from $845B
  // without checking its buttons.
  EXPECT_EQ(differential(pads_case(0x80843C, start1)),
            with_sound_reset(in_bank(0x80, {0x843C, 0x843C, 0x8445, 0x8445, 0x8456, 0x845B, 0x8460, 0x8465, 0x85FD,
                                            0x85FD, 0x8601, 0x85D8, 0x8442, 0x8456, 0x845B, 0x846A})));
  const Pads b2{0, kB, 0, 0, 1};
  EXPECT_EQ(differential(pads_case(0x80843C, b2)),
            with_sound_reset(in_bank(0x80, {0x843C, 0x843C, 0x8445, 0x8445, 0x8456, 0x845B, 0x8460, 0x846A, 0x8442,
                                            0x8456, 0x845B, 0x8460, 0x8465, 0x85FD, 0x85FD, 0x8601, 0x85D8})));
}

TEST_F(JoypadTest, NewlyPressedAreTheHeldButtonsMissingFromThePreviousReading) {
  struct Row {
    uint16_t prev, held;
  };
  // First reading of a press, the same press held, a release, a mix.
  const Row rows[] = {{0, kA | kStart}, {kA | kStart, kA | kStart}, {kA | kStart, kA}, {kB | kL, kB | kR | kUp}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "previous $" << r.prev << " held $" << r.held);
    Pads p;
    p.joy1 = r.held;
    p.prev1 = r.prev;
    // Pad 2 reads the complement and has no held button in its previous word, so a mix-up of the
    // two pads' words would show.
    p.joy2 = (uint16_t)~r.held;
    p.prev2 = r.held;
    const Outcome o = run(pads_case(0x00843C, p), Path::kTranslated);
    EXPECT_EQ(o.word(0x0020), r.held);
    // In the last row B and L before, then B, R and Up, give R and Up: B was down already, and the
    // released L leaves no trace.
    EXPECT_EQ(o.word(0x0028), r.held & ~r.prev);
    EXPECT_EQ(o.word(0x0024), r.held);  // the next reading compares with this one
    EXPECT_EQ(o.word(0x0022), (uint16_t)~r.held);
    EXPECT_EQ(o.word(0x002A), (uint16_t)~r.held & ~r.held);
    EXPECT_EQ(o.word(0x0026), (uint16_t)~r.held);
    EXPECT_EQ(o.cpu.x, 2);
    EXPECT_EQ(o.cpu.a, (uint16_t)~r.held);
  }
}

TEST_F(JoypadTest, ExitNeedsEveryGateOpen) {
  struct Row {
    const char *what;
    Pads pads;
    bool exits;
  };
  // Each row that does not exit closes one gate and leaves the others open. The second row arms
  // with $8000, so the whole word counts, not just bit 0.
  const Row rows[] = {
      {"armed, Start", {kStart, 0, 0, 0, 1}, true},
      {"armed, B", {kB, 0, 0, 0, 0x8000}, true},
      {"armed, Start held before", {kStart, 0, kStart, 0, 1}, false},
      {"armed, A and Select", {kA | kSelect, 0, 0, 0, 1}, false},
      {"$0E32 clear", {kStart, 0, 0, 0, 0}, false},
      {"$0E50 set", {kStart, 0, 0, 0, 1, 1}, false},
      {"next mode pending", {kStart, 0, 0, 0, 1, 0, 3}, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(pads_case(0x808445, r.pads), Path::kTranslated);
    EXPECT_EQ(sound_resets(o.events), r.exits ? 1 : 0);
    EXPECT_EQ(o.word(0x0048), r.exits ? 0x8F00 : 0);
    EXPECT_EQ(o.word(0x0032), r.exits ? 4 : r.pads.next_mode);
    // An exit leaves the previous word alone.
    EXPECT_EQ(o.word(0x0024), r.exits ? r.pads.prev1 : r.pads.joy1);
    EXPECT_EQ(o.cpu.a, r.exits ? 0x8F00 : r.pads.joy1);
  }
}

TEST_F(JoypadTest, ExitOnPadOneStillReadsPadTwo) {
  // The previous words hold 1 and 2, bits none of these buttons use, so a kept word can be told
  // from one overwritten by the reading.
  const Pads p{kStart, kA | kR, 0x0001, 0x0002, 1};
  const Outcome o = run(pads_case(0x80843C, p), Path::kTranslated);
  EXPECT_EQ(o.word(0x0032), 4);
  EXPECT_EQ(o.word(0x015E), 0x0060);
  EXPECT_EQ(o.word(0x0048), 0x8F00);
  EXPECT_EQ(o.word(0x0024), 0x0001);  // pad 1's previous word untouched
  EXPECT_EQ(o.word(0x0028), kStart);
  EXPECT_EQ(o.word(0x0022), kA | kR);  // pad 2 read to the end
  EXPECT_EQ(o.word(0x0026), kA | kR);
  EXPECT_EQ(sound_resets(o.events), 1);
  EXPECT_EQ(o.cpu.a, kA | kR);
  EXPECT_EQ(o.cpu.x, 2);
}

TEST_F(JoypadTest, ExitOnPadTwoReturnsToTheCaller) {
  const Pads p{kL, kStart | kB, 0, 0x0004, 1};
  const Outcome o = run(pads_case(0x80843C, p), Path::kTranslated);
  EXPECT_EQ(o.word(0x0024), kL);
  EXPECT_EQ(o.word(0x0026), 0x0004);
  EXPECT_EQ(o.word(0x002A), kStart | kB);
  EXPECT_EQ(o.word(0x0032), 4);
  // A comes back with the exit's $8F00, not pad 2's reading; its set bit 15 is why N is 1 and Z is
  // 0.
  EXPECT_EQ(o.cpu.a, 0x8F00);
  EXPECT_EQ(o.cpu.n, 1);
  EXPECT_EQ(o.cpu.z, 0);
  EXPECT_EQ(o.cpu.s, 0x01F0);
  EXPECT_EQ(o.end, RunEnd::kAddress);
}

// The bank-$00 reading jumps to the bank-$80 exit path, which returns with
// the program bank $80.
TEST_F(JoypadTest, LowBankExitRunsTheHighBankExitPath) {
  const Pads p{kStart, 0, 0, 0, 1};
  // Translated run only: kit_run itself resumes at $00:E003 after the call, while an interpreted
  // RTS would land at $80:E003 and miss the stop address.
  const Outcome o = run(pads_case(0x008445, p), Path::kTranslated);
  EXPECT_EQ(o.word(0x0032), 4);
  EXPECT_EQ(o.word(0x0048), 0x8F00);
  EXPECT_TRUE(o.of(Ev::kCall).empty());  // the sound state reset runs natively
  EXPECT_EQ(sound_resets(o.events), 1);
}

// Four direct-page accesses in the first block, one cycle each while D's
// low byte is set.
TEST_F(JoypadTest, FirstBlockTiming) {
  struct Row {
    uint16_t d;
    uint64_t extra;
  };
  for (const Row &r : {Row{0x0000, 0}, Row{0x0001, 4}}) {
    SCOPED_TRACE(testing::Message() << "D $" << std::hex << r.d);
    const Outcome o = run(Case{0x008445, 2, [=](CpuState *cpu) {
                                 cpu->d = r.d;
                                 cpu->x = 2;
                               }},
                          Path::kTranslated);
    const std::vector<Event> q = o.of(Ev::kQuery);
    ASSERT_EQ(q.size(), 3u);  // entry, $8445, $846A
    // That makes 37 cycles with D zero and 41 with D at $0001; measuring from q[1] leaves the
    // entry out.
    EXPECT_EQ(q[2].cycles - q[1].cycles, 36 + r.extra + 1);  // 1: taken BEQ
  }
}

}  // namespace
}  // namespace gamekit
