// Parameter tables of racer slots 0 and 1: the slot blocks with their +$B4
// word, the six words at $0E20, the 64-word table at $0690, the two value
// adjusters, and the record loop's entry from inside a row; against their
// listings (with a yield at every block) and by the words they leave.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "console/audio/apu_sync.h"
#include "game/mode_setup/race_setup.h"
#include "runtime/watchdog.h"
#include "support/captured_output.h"
#include "tests/game/race_setup_listings.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

namespace rr = racer_record;
using race::ParamTables;

// Each test builds its input in the setup function of a Case; the fixture only places the listings
// and the parameter tables they read.
class RaceParamsTest : public GameKitTest {
 protected:
  void SetUp() override {
    race::place_params(*this);
    race::place_param_tables(*this);
  }
  // The watchdog test leaves its loop by a long jump with a tiny limit and frame counter 1 still
  // set, so both are put back here, ahead of the base class's own teardown.
  void TearDown() override {
    WatchdogFrameEnd();
    WatchdogSetLimitSeconds(0);
    snes_frame_counter = 0;
    GameKitTest::TearDown();
  }

  // The data bank is set before the caller's setup runs, so a setup may still replace it. Both
  // lambdas capture by value, so the case outlives the locals it was built from.
  static Case near(uint8_t bank, uint16_t routine, std::function<void(CpuState *)> setup) {
    return Case{(uint32_t)bank << 16 | routine, 2, [=](CpuState *cpu) {
                  cpu->db = bank;
                  setup(cpu);
                }};
  }
};

// The value the block's first sixteen words and words 26-31 take.
uint16_t scaled(uint16_t v, uint16_t v30) { return v30 >= 4 ? (uint16_t)(v + (v >> 1)) : v; }
// A flat $30 is added where scaled adds half the value: with $30 at 4, $0FF0 becomes $1020 here
// and $17E8 there. Below 4 both return the value as it is.
uint16_t raised(uint16_t v, uint16_t v30) { return v30 >= 4 ? (uint16_t)(v + 0x30) : v; }

// The choice has its own steps, not the adjusters' limit of 4. With mode 0, a $30 of 1 or 3
// already adds $A0 although the adjusters leave their values alone. A nonzero mode keeps the base
// whatever $30 holds.
uint16_t base_b4(uint16_t c, uint16_t v30, uint16_t mode) {
  const uint16_t b = ParamTables::base(c);
  if (mode != 0) return b;
  return v30 == 0 ? (uint16_t)(b - 0x80) : v30 == 2 ? b : (uint16_t)(b + 0xA0);
}

// The block is 88 ($58) bytes: sixteen scaled words, ten of $FFFF, six raised words from byte 52
// on, then three rows of 8 bytes from byte 64 on.
void expect_block(const Outcome &o, uint16_t block, uint16_t c, uint16_t v30) {
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(o.word((uint16_t)(block + 2 * i)), scaled((uint16_t)(ParamTables::speed_byte(c, i) << 4), v30))
        << "word " << i;
  for (int i = 16; i < 26; i++) EXPECT_EQ(o.word((uint16_t)(block + 2 * i)), 0xFFFF) << "word " << i;
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(o.word((uint16_t)(block + 52 + 2 * i)), raised((uint16_t)(ParamTables::extra_byte(c, i) << 4), v30))
        << "word " << 26 + i;
  // A five-byte record spreads over four words: its first two bytes share one word, low byte
  // first, and each of the other three is widened to a word with a zero high byte.
  for (int r = 0; r < 3; r++) {
    const uint16_t row = (uint16_t)(block + 64 + 8 * r);
    EXPECT_EQ(o.word(row), ParamTables::record_byte(c, r, 0) | ParamTables::record_byte(c, r, 1) << 8);
    for (int i = 2; i < 5; i++) EXPECT_EQ(o.word((uint16_t)(row + 2 * (i - 1))), ParamTables::record_byte(c, r, i));
  }
}

// The blocks $F01F passes through, in order, with the adjusters it calls.
std::vector<uint16_t> slot_block_path(uint16_t v30, uint16_t mode) {
  // The first two deadline tests both resume at the routine's entry, so its address stands twice.
  // The same holds for $EFFF and $F011 at each call below.
  std::vector<uint16_t> r = {0xF01F, 0xF01F};
  // A nonzero mode word goes straight to $F040. Otherwise $30 = 0 passes $F03C, 2 passes $F031
  // alone, and other values pass $F031 and $F036.
  if (mode == 0) {
    r.push_back(0xF02D);
    if (v30 == 0) {
      r.push_back(0xF03C);
    } else {
      r.push_back(0xF031);
      if (v30 != 2) r.push_back(0xF036);
    }
  }
  r.push_back(0xF040);
  const uint16_t adjusted = v30 >= 4;
  for (int i = 0; i < 16; i++) {
    // Both adjusters leave through $F00F when $30 is below 4; from 4 on this one ends at $F007 and
    // the other at $F019.
    for (uint16_t b : {0xF04B, 0xEFFF, 0xEFFF, adjusted ? 0xF007 : 0xF00F, 0xF058}) r.push_back(b);
  }
  r.push_back(0xF062);
  for (int i = 0; i < 16; i++) {
    r.push_back(0xF06A);
    // The first ten passes store $FFFF and call nothing; the last six go through the adjuster at
    // $F011.
    if (i < 10) {
      r.push_back(0xF06F);
    } else {
      for (uint16_t b : {0xF074, 0xF011, 0xF011, adjusted ? 0xF019 : 0xF00F, 0xF081}) r.push_back(b);
    }
    r.push_back(0xF082);
  }
  r.push_back(0xF08B);
  // Three rows: $F0BC leads on to another row, and after the last one $F0C4 takes its place.
  for (uint16_t b : {0xF092, 0xF0BC, 0xF092, 0xF0BC, 0xF092, 0xF0C4}) r.push_back(b);
  return r;
}

TEST_F(RaceParamsTest, SlotBlockByTheSetUpVariantAndTheModeWord) {
  // A yield at every deadline test for three rows of each bank; the
  // others up to the end of the +$B4 choice.
  struct Row {
    uint16_t v30, mode;
    bool every_yield;
  };
  // The rows with a yield at every test cover both outcomes of the adjusters and the short way
  // past the +$B4 choice.
  const Row rows[] = {{0, 0, true},  {1, 0, false}, {2, 0, false}, {3, 0, false},
                      {4, 0, true},  {6, 0, false}, {0, 1, true},  {4, 2, false}};
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " $30 = " << r.v30 << " mode "
                                      << r.mode);
      const uint16_t c = 6;
      const Case k = near(bank, 0xF01F, [=](CpuState *cpu) {
        put16(0x0030, r.v30);
        put16(0x002C, r.mode);
        put16(0x1100 + rr::kCharacter, c);
        // The fill makes a word the routine skips show up. It stops short of $07C0, which
        // therefore still reads 0 unless a store runs past the block.
        for (uint16_t a = 0x0768; a < 0x07C0; a++) put8(a, 0xEE);
        cpu->a = kSlot1ParamBlock;
        cpu->x = 0x1100;
      });
      // One store through a 16-bit index (+$B4).
      std::vector<uint16_t> path = slot_block_path(r.v30, r.mode);
      // Six tests reach $F040 on the longest choice ($F01F twice, $F02D, $F031, $F036, $F040);
      // shorter choices run on into the first loop. A full path is far longer: 165 tests for $30 =
      // 0 and mode 0.
      const size_t head = r.every_yield ? path.size() : 6;
      path.resize(head);
      EXPECT_EQ(differential(
                    k, {.pick = [&](int q, const std::string &) { return q < (int)head; }, .wide_index = {.count = 1}}),
                in_bank(bank, path));
      const Outcome o = run(k, Path::kTranslated);
      EXPECT_EQ(o.word(0x1100 + rr::kBaseB4), base_b4(c, r.v30, r.mode));
      expect_block(o, kSlot1ParamBlock, c, r.v30);
      EXPECT_EQ(o.word(0x07C0), 0) << "nothing past the block";
      // The block's address is left at $04 to $06 as a 24-bit pointer, the one mid_row has to lay
      // down by hand.
      EXPECT_EQ(o.word(0x0004), kSlot1ParamBlock);
      EXPECT_EQ(o.word(0x0006), 0);
      EXPECT_EQ(o.cpu.s, 0x01F0) << "the character word pushed and pulled three times";
    }
  }
}

TEST_F(RaceParamsTest, BothBlocksAndTheSixWords) {
  struct Row {
    uint16_t v30;
    int set;  // 0: words 0-5 of $EFE7, 1: words 6-11
  };
  for (uint8_t bank : {0x01, 0x81}) {
    // Only zero selects the first six words; 2 and 5 both take the second six.
    for (const Row &r : {Row{0, 0}, Row{2, 1}, Row{5, 1}}) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " $30 = " << r.v30);
      const Case k = near(bank, 0xEDF2, [=](CpuState *) {
        put16(0x0030, r.v30);
        put16(0x002C, 0);
        put16(0x1000 + rr::kCharacter, 4);
        put16(0x1100 + rr::kCharacter, 10);
        // Markers in the words on either side of $0E20 to $0E2B catch a loop that starts early or
        // ends late.
        put16(0x0E1E, 0x1234);
        put16(0x0E2C, 0x5678);
      });
      // +$B4 of both slots and the six words: eight stores through a
      // 16-bit index. A yield at each of $EDF2's own deadline tests.
      const std::string own = bank == 0x01 ? "bank_01_EDF2_M0X0" : "bank_81_EDF2_M0X0";
      std::vector<uint16_t> blocks = {0xEDF2, 0xEDF2, 0xEDFB, 0xEE04};
      if (r.v30 != 0) blocks.push_back(0xEE0C);
      blocks.push_back(0xEE0F);
      for (int i = 0; i < 6; i++) blocks.push_back(0xEE12);
      blocks.push_back(0xEE1E);
      // Yields are picked by name, so those inside the called routines do not enter the list; the
      // slot block test covers them.
      EXPECT_EQ(differential(k, {.pick = [&](int, const std::string &name) { return name == own; }, .wide_index = {.count = 8}}),
                in_bank(bank, blocks));
      const Outcome o = run(k, Path::kTranslated);
      expect_block(o, kSlot0ParamBlock, 4, r.v30);
      expect_block(o, kSlot1ParamBlock, 10, r.v30);
      EXPECT_EQ(o.word(0x1000 + rr::kBaseB4), base_b4(4, r.v30, 0));
      EXPECT_EQ(o.word(0x1100 + rr::kBaseB4), base_b4(10, r.v30, 0));
      for (int i = 0; i < 6; i++) EXPECT_EQ(o.word((uint16_t)(0x0E20 + 2 * i)), ParamTables::set_word(6 * r.set + i));
      EXPECT_EQ(o.word(0x0E1E), 0x1234);
      EXPECT_EQ(o.word(0x0E2C), 0x5678);
      EXPECT_EQ(o.word(0x0154), 4);
      EXPECT_EQ(o.word(0x0156), 4);
      EXPECT_EQ(o.cpu.s, 0x01F0);
    }
  }
}

TEST_F(RaceParamsTest, AdjustersNeedTheVariantFourOrMore) {
  struct Row {
    uint16_t routine, value, v30, result;
    bool decimal;
  };
  // $0011 with $30 = $FFFF gives $11 + $08 = $19: the halving drops the odd bit, and the
  // comparison with 4 is unsigned, since a signed one would take $FFFF for -1 and leave the value
  // alone.
  const Row rows[] = {
      {0xEFFF, 0x0FF0, 4, 0x17E8, false}, {0xEFFF, 0x0011, 0xFFFF, 0x0019, false},
      {0xEFFF, 0x0FF0, 3, 0x0FF0, false}, {0xF011, 0x0FF0, 4, 0x1020, false},
      {0xF011, 0x0FF0, 1, 0x0FF0, false}, {0xF011, 0x0090, 6, 0x0120, true},  // decimal: 90 + 30
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " $" << r.routine << " v $" << r.value
                                      << " $30 $" << r.v30);
      const Case k = near(bank, r.routine, [=](CpuState *cpu) {
        put16(0x0030, r.v30);
        cpu->a = r.value;
        cpu->x = 0x1357;
        cpu->y = 0x2468;
        cpu->dflag = r.decimal;
        cpu_mirrors_to_p(cpu);
      });
      const uint16_t tail = r.v30 < 4 ? 0xF00F : r.routine == 0xEFFF ? 0xF007 : 0xF019;
      EXPECT_EQ(differential(k), in_bank(bank, {r.routine, r.routine, tail}));
      const Outcome o = run(k, Path::kTranslated);
      EXPECT_EQ(o.cpu.a, r.result);
      EXPECT_EQ(o.cpu.x, 0x1357);
      EXPECT_EQ(o.cpu.y, 0x2468);
    }
  }
}

TEST_F(RaceParamsTest, VariantTableFromTheListOfTheWord30) {
  for (uint8_t bank : {0x01, 0x81}) {
    for (uint16_t v30 : {0, 2, 6}) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " $30 = " << v30);
      const Case k = near(bank, 0xFEB6, [=](CpuState *) {
        put16(0x0030, v30);
        // The table fills $0690 to $070F, so these are the words just before and just after it.
        put16(0x068E, 0xAAAA);
        put16(0x0710, 0xBBBB);
      });
      // The entry twice and one loop head per word: 66 resumes.
      std::vector<uint16_t> resumes = {0xFEB6, 0xFEB6};
      for (int i = 0; i < 64; i++) resumes.push_back(0xFEBF);
      EXPECT_EQ(differential(k, {.wide_index = {.count = 64}}), in_bank(bank, resumes));
      const Outcome o = run(k, Path::kTranslated);
      for (int i = 0; i < 64; i++)
        EXPECT_EQ(o.word((uint16_t)(kSetupVariantTable + 2 * i)), ParamTables::variant_byte(v30, i) << 4) << i;
      EXPECT_EQ(o.word(0x068E), 0xAAAA);
      EXPECT_EQ(o.word(0x0710), 0xBBBB);
    }
  }
}

// ---- The record loop entered inside a row ($81:F098) ----

constexpr uint16_t kRecords = 0x9600;  // five-byte records, bank $81

// The entry lies past the code that sets up the pointer and stores a row's first word, so the case
// supplies the pointer, X at the current record and Y one past the row's offset: $41 is the row at
// $40, $51 the last one at $50.
Case mid_row(uint16_t y, uint32_t block = 0x000710) {
  return Case{0x81F098, 2, [=](CpuState *cpu) {
                put16(0x0004, (uint16_t)block);
                put8(0x0006, (uint8_t)(block >> 16));
                for (uint16_t a = 0x0710; a < 0x0770; a++) put8(a, 0xEE);
                cpu->db = 0x81;
                cpu->x = kRecords;
                cpu->y = y;
              }};
}

TEST_F(RaceParamsTest, MidRowEntryFinishesTheRowAndTheRecordsAfterIt) {
  std::vector<uint8_t> records;
  for (int i = 0; i < 15; i++) records.push_back((uint8_t)(0xA0 + i));
  cart.place(0x810000 | kRecords, records);
  struct Row {
    uint16_t y;
    std::vector<uint16_t> resumes;
    uint16_t x_after;
  };
  // X moves on by five only between rows, so the last row leaves it in place and a start in the
  // first row moves it by 10.
  const Row rows[] = {
      {0x51, {0xF098, 0xF098, 0xF0C4}, kRecords},
      {0x41, {0xF098, 0xF098, 0xF0BC, 0xF092, 0xF0BC, 0xF092, 0xF0C4}, (uint16_t)(kRecords + 10)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "Y = $" << std::hex << r.y);
    EXPECT_EQ(differential(mid_row(r.y)), in_bank(0x81, r.resumes));
    const Outcome o = run(mid_row(r.y), Path::kTranslated);
    // The current record's bytes 2-4 finish its row; each later record
    // fills a row of its own.
    const uint16_t row = (uint16_t)(0x0710 + r.y - 1);
    for (int i = 0; i < 3; i++) EXPECT_EQ(o.word((uint16_t)(row + 2 + 2 * i)), records[2 + i]);
    // From Y = $51 the next row would start at the limit, so this loop makes no pass; from $41 it
    // checks the rows at $48 and $50... each against the next five bytes.
    for (uint16_t next = (uint16_t)(row + 8), rec = 5; next < 0x0710 + 0x58; next += 8, rec += 5) {
      EXPECT_EQ(o.word(next), records[rec] | records[rec + 1] << 8);
      for (int i = 0; i < 3; i++) EXPECT_EQ(o.word((uint16_t)(next + 2 + 2 * i)), records[rec + 2 + i]);
    }
    EXPECT_EQ(o.word(row), 0xEEEE) << "the row's first word is the caller's";
    EXPECT_EQ(o.word(0x0710 + 0x58), 0xEEEE) << "nothing past offset $58";
    EXPECT_EQ(o.cpu.y, 0x58);
    EXPECT_EQ(o.cpu.x, r.x_after);
    // A still holds the last byte of the last record used: $A4 from the last row, $AE from the
    // first.
    EXPECT_EQ(o.cpu.a, records[4 + (r.x_after - kRecords)]);
    // The comparison of Y with its limit ends the loop on equality, which sets both zero and
    // carry.
    EXPECT_TRUE(o.cpu.z && o.cpu.c);
  }
}

// The first row ends at $57 and each later one 8 further on, so Y stays 7 above a multiple of 8
// and misses $58 even after wrapping at 16 bits.
TEST_F(RaceParamsTest, MidRowEntryOffItsLimitYieldsAtEveryPass) {
  // Y = $50 never meets $58 after a row. Each pass of the loop tests the
  // deadline twice; wherever the slice ends, the routine hands the
  // interpreter its block.
  for (int k = 0; k < 24; k++) {
    SCOPED_TRACE(testing::Message() << "deadline at test " << k);
    boot(0x81);
    kit_reset();
    // The pointer aims at bank $7F so that the endless stores do not run over the low RAM holding
    // the pointer itself and the stack.
    mid_row(0x50, 0x7F0000).setup(&g_cpu);
    g_kit.force_deadline_at = k;
    push16_frame(kDriverAddr);
    g_cpu.host_return_valid = 2;
    const uint32_t r = bank_81_F098_M0X0(&g_cpu);
    EXPECT_EQ(r, kKorvexYieldResult);
    // Tests 0 and 1 are at the entry; after that even ones fall at the end of a row and odd ones
    // at the head of the next: 2 gives $F0BC, 3 gives $F092.
    const uint16_t expect = k < 2 ? 0xF098 : (k % 2 == 0 ? 0xF0BC : 0xF092);
    EXPECT_EQ(g_kit.unwind_pc, 0x810000u | expect);
    EXPECT_EQ(g_korvex_stack_top, 0);
    // Nothing resumes the unwound routine here, so the flag is taken down by hand before the next
    // pass.
    g_kit.unwind_active = false;
  }
}

TEST_F(RaceParamsTest, MidRowEntryOffItsLimitIsEndedByTheWatchdog) {
  // Outside the scheduler nothing yields: the frame watchdog ends the
  // endless loop, and the host goes on.
  boot(0x81);
  kit_reset();
  mid_row(0x50, 0x7F0000).setup(&g_cpu);
  push16_frame(kDriverAddr);
  g_cpu.host_return_valid = 2;
  snes_frame_counter = 1;
  // The limit is set before the frame starts and is so short that it has run out by the time the
  // loop is checked.
  WatchdogSetLimitSeconds(1e-9);
  WatchdogFrameStart();
  testkit::CapturedOutput captured(testkit::kStderr);
  // The jump target must be set before the loop starts. The watchdog's jump comes back here with a
  // nonzero value, which skips the branch and goes on to the checks; the capture began earlier, so
  // it holds the message.
  if (setjmp(g_watchdog_jmp) == 0) {
    bank_81_F098_M0X0(&g_cpu);
    ADD_FAILURE() << "the loop returned";
  }
  const std::string err = captured.err();
  EXPECT_TRUE(g_watchdog_tripped);
  EXPECT_FALSE(g_watchdog_enabled);
  EXPECT_NE(err.find("=== WATCHDOG: Frame 1 exceeded "), std::string::npos) << err;
  EXPECT_NE(err.find("  [0] bank_81_F098_M0X0\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace gamekit
