// The mode jump table and its targets: against their listings (with a
// yield at every block), by the words $0E00 and $0E02 they leave, and the
// cases the translation hands to the interpreter.
#include <gtest/gtest.h>

#include "game/mode_setup/mode_entries.h"
#include "tests/game/listings_g11.h"

namespace gamekit {
namespace {

// Runs the dispatcher at $E3AA in banks $01 and $81 with a chosen mode word, then checks which
// target ran by the words left in $0E00 and $0E02. mode_case prepares the mode and two order
// words, which are byte offsets into kTable; its distinct entries show which one was read. Most
// cases also go through differential, while the tests of odd modes and 8-bit index registers look
// at the translation alone. Tail events tell whether a target was handed to the interpreter.
const std::vector<uint16_t> kTable = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
constexpr uint16_t kStrayCalls = 0x0F40;

class ModeJumpTableTest : public GameKitTest {
 protected:
  // The stub is placed in bank $01 alone, yet the bank $81 runs reach it too. It counts its calls
  // in kStrayCalls.
  void SetUp() override {
    g11::place_mode_jump_table(*this, kTable);
    // Mode word 8 takes the word at $E3B8 (the bytes of LDX $10E6) as its
    // target: $E6AE.
    stub(0x01E6AE, kStrayCalls, false);
  }

  static Case mode_case(uint8_t bank, uint16_t mode, uint16_t order0, uint16_t order1) {
    // $0E00 and $0E02 start with marker values, so a target that fails to write them cannot pass
    // for one that stored 0 or 3.
    return Case{(uint32_t)bank << 16 | 0xE3AA, 2, [=](CpuState *cpu) {
                  put16(0x002C, mode);
                  put16(0x10E6, order0);
                  put16(0x11E6, order1);
                  put16(0x0E00, 0xAAAA);
                  put16(0x0E02, 0xBBBB);
                  cpu->db = bank;
                }};
  }
};

TEST_F(ModeJumpTableTest, TableRunsItsTargetAndYieldsAtEveryBlock) {
  // Each routine makes two deadline tests on entry (entry steps, first
  // block), so its address comes twice.
  struct Row {
    uint16_t mode, order0, order1, word0, word1;
    std::vector<uint16_t> resumes;
  };
  // Mode 0 looks both words up: order 14 is entry 7, $8888. Mode 2 stores 3 twice, and modes 4 and
  // 6 share the target that stores 0, which goes on to the common store at $E3D3.
  const Row rows[] = {
      {0, 0, 2, 0x1111, 0x2222, {0xE3AA, 0xE3AA, 0xE3B8, 0xE3B8}},
      {0, 14, 12, 0x8888, 0x7777, {0xE3AA, 0xE3AA, 0xE3B8, 0xE3B8}},  // the race order as laid down
      {2, 4, 6, 0x0003, 0x0003, {0xE3AA, 0xE3AA, 0xE3D0, 0xE3D0}},
      {4, 4, 6, 0x0000, 0x0000, {0xE3AA, 0xE3AA, 0xE3CB, 0xE3CB, 0xE3D3}},
      {6, 4, 6, 0x0000, 0x0000, {0xE3AA, 0xE3AA, 0xE3CB, 0xE3CB, 0xE3D3}},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " mode " << r.mode << " order "
                                      << r.order0 << "/" << r.order1);
      const Case c = mode_case(bank, r.mode, r.order0, r.order1);
      EXPECT_EQ(differential(c), in_bank(bank, r.resumes));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x0E00), r.word0);
      EXPECT_EQ(o.word(0x0E02), r.word1);
      EXPECT_TRUE(o.of(Ev::kTail).empty()) << "a known target went to the interpreter";
    }
  }
}

TEST_F(ModeJumpTableTest, OrderIndexReadCrossingAPageCostsACycle) {
  // $E3DA + $0030 lies in page $E4: one cycle more in each read.
  cart.place(0x01E40A, {0x34, 0x12});
  // Both order words are $0030, so both reads hit $E40A, where $1234 was just placed beyond the
  // table proper.
  const Case c = mode_case(0x01, 0, 0x0030, 0x0030);
  differential(c);
  const Outcome near = run(mode_case(0x01, 0, 0, 0), Path::kTranslated);
  const Outcome far = run(c, Path::kTranslated);
  EXPECT_EQ(far.word(0x0E00), 0x1234);
  // The run with order 0 reads within page $E3 and serves as the baseline; two reads across the
  // page boundary add two cycles.
  EXPECT_EQ(far.cpu.cycles, near.cpu.cycles + 2);
}

TEST_F(ModeJumpTableTest, ModeWordAboveSevenTakesTheRomWordInTheInterpreter) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    // The jump table ends just before $E3B8, so offset 8 picks up the first two bytes of the code
    // there, $AE $E6, which read as the little-endian address $E6AE.
    const Case c = mode_case(bank, 8, 0, 2);
    differential(c);
    const Outcome o = run(c, Path::kTranslated);
    const std::vector<Event> tails = o.of(Ev::kTail);
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0].addr, (uint32_t)bank << 16 | 0xE6AE);
    EXPECT_EQ(tails[0].site, (uint32_t)bank << 16 | 0xE3AD);
    EXPECT_EQ(o.word(kStrayCalls), 1);
    // The stub leaves both words alone, so the markers prove that no regular target ran.
    EXPECT_EQ(o.word(0x0E00), 0xAAAA);
    EXPECT_EQ(o.word(0x0E02), 0xBBBB);
  }
}

TEST_F(ModeJumpTableTest, OddModeWordRunsTheEntryBelowIt) {
  // The translation knows four entries and halves the index; the ROM's
  // table word at an odd offset is not read.
  struct Row {
    uint16_t mode, word0;
  };
  // Halving turns 1, 3, 5 and 7 into entries 0, 1, 2 and 3. There is no comparison with the
  // interpreter here, because it would read the word at the odd offset and go elsewhere.
  for (const Row &r : {Row{1, 0x1111}, Row{3, 0x0003}, Row{5, 0x0000}, Row{7, 0x0000}}) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode);
    const Outcome o = run(mode_case(0x81, r.mode, 0, 2), Path::kTranslated);
    EXPECT_EQ(o.end, RunEnd::kAddress);
    EXPECT_EQ(o.word(0x0E00), r.word0);
    EXPECT_TRUE(o.of(Ev::kTail).empty());
    EXPECT_EQ(o.stack_depth, 0);
  }
}

TEST_F(ModeJumpTableTest, EightBitIndexHandsTheKnownTargetToTheInterpreter) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = mode_case(bank, 2, 0, 0);
    // The dispatcher's function is called directly so that it can be entered with 8-bit index
    // registers despite being the 16-bit translation. The flag is set after the shared set-up.
    const Outcome o = g11::direct_call(*this, bank, bank == 0x01 ? bank_01_E3AA_M0X0 : bank_81_E3AA_M0X0,
                                       [&](CpuState *cpu) {
                                         c.setup(cpu);
                                         cpu->xflag = 1;
                                       });
    const std::vector<Event> tails = o.of(Ev::kTail);
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0].addr, (uint32_t)bank << 16 | 0xE3D0);
    EXPECT_EQ(tails[0].site, (uint32_t)bank << 16 | 0xE3AD);
    // The interpreter ran the target to its end, so the words match an ordinary mode 2 run, and
    // the stack pointer is back at its starting value.
    EXPECT_EQ(o.word(0x0E00), 3);
    EXPECT_EQ(o.word(0x0E02), 3);
    EXPECT_EQ(o.cpu.s, 0x01F0);
    EXPECT_EQ(o.stack_depth, 0);
  }
}

TEST_F(ModeJumpTableTest, TargetsEnteredDirectlyWriteTheirWords) {
  for (uint8_t bank : {0x01, 0x81}) {
    for (uint16_t target : {0xE3B8, 0xE3CB, 0xE3D0}) {
      SCOPED_TRACE(testing::Message() << "$" << std::hex << (int)bank << ":" << target);
      Case c = mode_case(bank, 0, 6, 10);
      // Replacing the routine address bypasses the dispatcher, so the mode word has no part in the
      // result.
      c.routine = (uint32_t)bank << 16 | target;
      differential(c);
      const Outcome o = run(c, Path::kTranslated);
      // Orders 6 and 10 are entries 3 and 5 of kTable, $4444 and $6666.
      const uint16_t want0 = target == 0xE3B8 ? 0x4444 : target == 0xE3D0 ? 3 : 0;
      const uint16_t want1 = target == 0xE3B8 ? 0x6666 : want0;
      EXPECT_EQ(o.word(0x0E00), want0);
      EXPECT_EQ(o.word(0x0E02), want1);
      if (target == 0xE3B8) {
        // The second lookup runs last, so A keeps its value and X its order word.
        EXPECT_EQ(o.cpu.a, 0x6666);
        EXPECT_EQ(o.cpu.x, 10);
      }
    }
  }
}

TEST_F(ModeJumpTableTest, ClearLeavesRegistersAndFlags) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c{(uint32_t)bank << 16 | 0xE3FA, 2, [](CpuState *cpu) {
                   // Five words from $00FE to $0106 are filled, one more on each side than the
                   // three to be cleared, to show both limits of the clear.
                   for (uint16_t a = 0x00FE; a < 0x0108; a += 2) put16(a, 0xFFFF);
                   cpu->a = 0x1234;
                   cpu->x = 0x5678;
                   cpu->y = 0x9ABC;
                   // Loading a zero into a register would clear N, so keeping it set shows that
                   // the words are cleared without disturbing the flags.
                   cpu->n = 1;
                   cpu->c = 1;
                 }};
    EXPECT_EQ(differential(c), in_bank(bank, {0xE3FA, 0xE3FA}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.word(0x00FE), 0xFFFF);
    EXPECT_EQ(o.word(0x0100), 0);
    EXPECT_EQ(o.word(0x0102), 0);
    EXPECT_EQ(o.word(0x0104), 0);
    EXPECT_EQ(o.word(0x0106), 0xFFFF);
    EXPECT_EQ(o.cpu.a, 0x1234);
    EXPECT_EQ(o.cpu.x, 0x5678);
    EXPECT_EQ(o.cpu.y, 0x9ABC);
    EXPECT_EQ(o.cpu.n, 1);
    EXPECT_EQ(o.cpu.c, 1);
  }
}

}  // namespace
}  // namespace gamekit
