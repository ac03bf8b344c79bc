// The random-number generator: against its listing (with a yield at every
// block), by the values and states of known calls, and over its whole cycle.
#include <gtest/gtest.h>

#include <vector>

#include "game/mode_setup/course_words.h"
#include "tests/game/listings_g6.h"

namespace gamekit {
namespace {

// These tests drive one far-called generator routine through a shared case builder that seeds the
// state word in RAM and the registers. The listing comparison checks which blocks run; the value
// and flag tests look at single outcomes; the last two feed each state into the next draw. The
// returned value and the stored state are checked apart because they differ in one case.
constexpr uint16_t kState = 0x1F26;

class RandomTest : public GameKitTest {
 protected:
  void SetUp() override { g6::place_random(*this); }
};

Case draw(uint8_t bank, uint16_t state, uint8_t db = 0x00) {
  return Case{(uint32_t)bank << 16 | 0xBB70, 3, [=](CpuState *cpu) {
                put16(kState, state);
                cpu->db = db;
                // Markers that KnownDraws expects back unchanged after the call.
                cpu->x = 0x1234;
                cpu->y = 0x5678;
                cpu->v = 1;
                cpu_mirrors_to_p(cpu);
              }};
}

TEST_F(RandomTest, AgreesWithItsListing) {
  struct Row {
    const char *what;
    uint16_t state;
    // Low words of the expected block addresses; the entry appears twice, and in_bank adds the
    // bank under test.
    std::vector<uint16_t> resumes;
  };
  const std::vector<Row> rows = {
      {"carry path", 0x0001, {0xBB70, 0xBB70, 0xBB8C, 0xBB8F}},
      {"no carry", 0x1234, {0xBB70, 0xBB70, 0xBB93, 0xBB8F}},
      {"back to the cycle", 0x54AA, {0xBB70, 0xBB70, 0xBB93, 0xBB98}},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", bank $" << std::hex << (int)bank);
      EXPECT_EQ(differential(draw(bank, r.state)), in_bank(bank, r.resumes));
    }
  }
}

TEST_F(RandomTest, KnownDraws) {
  struct Row {
    // The next state equals the value except after $54AA, which returns $AA55 but stores 0.
    uint16_t state, value, intermediate, next;
  };
  const Row rows[] = {
      {0x0000, 0xFF80, 0x0000, 0xFF80}, {0x0001, 0x7E81, 0x0101, 0x7E81}, {0x1234, 0xE5A7, 0x3426, 0xE5A7},
      {0xFF80, 0x3EBF, 0x807F, 0x3EBF}, {0x54AA, 0xAA55, 0xAAFE, 0x0000}, {0x06FD, 0x0000, 0xFDFB, 0x0000},
      {0xAA55, 0x54AA, 0x55FF, 0x54AA},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "state $" << r.state);
    const Outcome o = run(draw(0x81, r.state), Path::kTranslated);
    EXPECT_EQ(o.cpu.a, r.value);
    EXPECT_EQ(o.word(kState), r.next);
    // The routine stores twice, and order counts. The first store has the old low byte on top and
    // the XOR of both bytes below: $1234 gives $34 and $12 ^ $34 = $26, so $3426.
    std::vector<uint16_t> stores;
    for (const Event &e : o.writes())
      if ((uint16_t)e.addr == kState) stores.push_back((uint16_t)e.value);
    EXPECT_EQ(stores, (std::vector<uint16_t>{r.intermediate, r.next}));
    EXPECT_EQ(o.cpu.x, 0x1234);
    EXPECT_EQ(o.cpu.y, 0x5678);
    EXPECT_EQ(o.cpu.s, 0x01F0);
    EXPECT_EQ(o.cpu.v, 1);
  }
}

TEST_F(RandomTest, FlagsOnReturn) {
  // Carry path: N and Z from A, carry set.
  const Outcome c = run(draw(0x01, 0x0001), Path::kTranslated);
  // Comparing $7E81 with $AA55 would borrow and clear carry, so a set carry shows that no such
  // comparison set the flags.
  EXPECT_EQ(c.cpu.c, 1);
  EXPECT_EQ(c.cpu.n, 0);
  EXPECT_EQ(c.cpu.z, 0);
  // Otherwise those of comparing A with $AA55.
  const Outcome below = run(draw(0x01, 0x1234), Path::kTranslated);  // $E5A7
  EXPECT_EQ(below.cpu.c, 1);
  EXPECT_EQ(below.cpu.n, 0);
  EXPECT_EQ(below.cpu.z, 0);
  const Outcome equal = run(draw(0x01, 0x54AA), Path::kTranslated);
  EXPECT_EQ(equal.cpu.c, 1);
  EXPECT_EQ(equal.cpu.z, 1);
  const Outcome low = run(draw(0x01, 0x00AC), Path::kTranslated);  // $A97A
  EXPECT_EQ(low.cpu.a, 0xA97A);
  // $A97A - $AA55 wraps to $FF25: a borrow clears carry, and bit 15 sets N.
  EXPECT_EQ(low.cpu.c, 0);
  EXPECT_EQ(low.cpu.n, 1);
  EXPECT_EQ(low.cpu.z, 0);
  // $06FD reaches 0 by the carry path.
  const Outcome zero = run(draw(0x01, 0x06FD), Path::kTranslated);
  EXPECT_EQ(zero.cpu.c, 1);
  EXPECT_EQ(zero.cpu.n, 0);
  EXPECT_EQ(zero.cpu.z, 1);
}

TEST_F(RandomTest, SixDrawsFromZeroInAnyLowRamBank) {
  const uint16_t expect[] = {0xFF80, 0x3EBF, 0x217F, 0xC050, 0xD798, 0x32BF};
  const uint8_t banks[] = {0x00, 0x7E, 0x80, 0x3F, 0xBF, 0x01};
  uint16_t state = 0;
  for (int i = 0; i < 6; i++) {
    const Outcome o = run(draw(i & 1 ? 0x81 : 0x01, state, banks[i]), Path::kTranslated);
    EXPECT_EQ(o.cpu.a, expect[i]) << "draw " << i;
    EXPECT_EQ(o.cpu.db, banks[i]);
    // Every run seeds the state afresh, so the stored word must be handed on by hand.
    state = o.word(kState);
  }
}

// From state 0 the states make one cycle of 65,534 values; $54AA and $AA55
// lie off it.
TEST_F(RandomTest, OneCycleOfAllButTwoValues) {
  boot(0x81);
  // A fatal assertion inside a helper only leaves that helper, so the test has to stop itself
  // here.
  ASSERT_FALSE(HasFatalFailure());
  put16(kState, 0);
  std::vector<bool> seen(0x10000, false);
  uint32_t count = 0;
  uint16_t state = 0;
  do {
    ASSERT_FALSE(seen[state]) << std::hex << "state $" << state << " came twice";
    seen[state] = true;
    count++;
    // Each call uses up its three-byte return frame, so a new one is pushed per draw; the stack
    // check below catches any imbalance.
    push24_frame(0x81, kDriverAddr);
    g_cpu.host_return_valid = 3;
    ASSERT_EQ(bank_81_BB70_M0X0(&g_cpu), 0u);
    ASSERT_EQ(g_cpu.s, 0x01F0);
    state = get16(kState);
  } while (state != 0 && count <= 0x10000);
  EXPECT_EQ(count, 65534u);
  // $AA55 leads to $54AA and that to 0, so both enter the cycle but are never reached from it.
  EXPECT_FALSE(seen[0x54AA]);
  EXPECT_FALSE(seen[0xAA55]);
}

}  // namespace
}  // namespace gamekit
