// The timeline's object routines ($8EE6-$8FB8), the scene set-up ($8F84)
// and the far entry ($85:8FD8): against their listing in both banks (with
// a yield at every block), by the words they write, and by what the frame
// charges in each bank.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/timeline/timeline.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/screens_listings.h"
#include "tests/game/timeline_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace {

using tl::Called;
using tl::word_of;

// Runs the timeline's object routines from a prepared state and checks them two ways: differential
// compares the native run with the interpreted listing and returns the addresses where yields
// resumed, while tl::call and run expose the words, registers and cycle counts left behind. Object
// n lives in the slot at $1000 + $100 * n, so word_of(2, $1C) is $121C, and sprites 32 to 34 sit
// at $0280, $0284 and $0288. SetUp places the listings before a test starts; a case then writes
// its own words over those of timeline_state.
class TimelineObjectsTest : public GameKitTest {
 protected:
  void SetUp() override { tl::place_timeline(*this); }

  // timeline_state comes first and setup second, so a case can override a register or word of that
  // state, and an empty setup leaves it as it is. The bank goes into both the start address and
  // the state: $85 with $8EE9 starts at $858EE9.
  static Case object_case(uint8_t bank, uint16_t routine, std::function<void(CpuState *)> setup) {
    return Case{(uint32_t)bank << 16 | routine, 2, [=](CpuState *cpu) {
                  tl::timeline_state(cpu, bank);
                  if (setup) setup(cpu);
                }};
  }

  // A bank other than $05 picks the bank $85 routine, so callers keep to these two values.
  static KorvexRoutine fn(uint8_t bank, KorvexRoutine bank05, KorvexRoutine bank85) {
    return bank == 0x05 ? bank05 : bank85;
  }
};

constexpr uint8_t kBanks[] = {0x05, 0x85};

TEST_F(TimelineObjectsTest, EachPathAgreesWithTheListingAndYieldsAtItsBlocks) {
  // Every routine's entry steps and first block both resume at its address.
  struct Row {
    const char *what;
    uint16_t routine;
    std::function<void(CpuState *)> setup;
    // Resume addresses in order, without the bank, which in_bank adds. The whole list is compared,
    // so an extra or missing block fails too.
    std::vector<uint16_t> resumes;
  };
  // $75 holds twice the object number: 4 selects slot $1200, 14 slot $1700. Differing words at $1C
  // and $44 go through $8EFA, equal ones through $8EF6, and an index reaching 16 passes $8F08. For
  // sprite 33 a counter of 1 leaves at $8F46, while 4 becomes 5 and goes on to the tile switch.
  const Row rows[] = {
      {"$22 := A", 0x8EE6, [](CpuState *c) { c->x = 0x1300; c->a = 0x1234; }, {0x8EE6, 0x8EE6}},
      {"step down", 0x8EE9, [](CpuState *) { put16(0x0075, 4); put16(word_of(2, 0x1C), 9); },
       {0x8EE9, 0x8EE9, 0x8EFA, 0x8EFB, 0x8F0A}},
      {"step up and wrap", 0x8EE9,
       [](CpuState *) { put16(0x0075, 14); put16(word_of(7, 0x1C), 5); put16(word_of(7, 0x44), 5); },
       {0x8EE9, 0x8EE9, 0x8EF6, 0x8EFB, 0x8F08, 0x8F0A}},
      {"$2A += $0800", 0x8F0B, [](CpuState *c) { c->x = 0x1200; put16(word_of(2, 0x2A), 0x1234); }, {0x8F0B, 0x8F0B}},
      {"sprite 32 placed", 0x8F14, [](CpuState *c) { c->a = 0xB0D0; }, {0x8F14, 0x8F14}},
      {"sprite 32 step", 0x8F24, [](CpuState *) { put16(0x0280, 0xB000); }, {0x8F24, 0x8F24}},
      {"sprite 33 moved", 0x8F2E, [](CpuState *) { put16(0x0088, 1); }, {0x8F2E, 0x8F2E, 0x8F46}},
      {"sprite 33 tile $02 to $04", 0x8F2E, [](CpuState *) { put16(0x0088, 4); put16(0x0286, 0x3F02); },
       {0x8F2E, 0x8F2E, 0x8F49, 0x8F53, 0x8F62}},
      {"sprite 33 tile back to $02", 0x8F2E, [](CpuState *) { put16(0x0088, 4); put16(0x0286, 0x3F04); },
       {0x8F2E, 0x8F2E, 0x8F49, 0x8F5C, 0x8F62}},
      {"sprite 34 flipped", 0x8F63, [](CpuState *c) { c->a = 0xAD8F; put16(0x028A, 0x3F06); },
       {0x8F63, 0x8F63, 0x8F74, 0x8F83}},
      {"sprite 34 upright", 0x8F63, [](CpuState *c) { c->a = 0xAD8F; put16(0x028A, 0xBF06); },
       {0x8F63, 0x8F63, 0x8F7D, 0x8F83}},
      {"start record", 0x8FB8, [](CpuState *c) { c->x = 0x1500; c->y = 14; }, {0x8FB8, 0x8FB8}},
  };
  for (uint8_t bank : kBanks) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << ": " << r.what);
      EXPECT_EQ(differential(object_case(bank, r.routine, r.setup)), in_bank(bank, r.resumes));
    }
  }
}

TEST_F(TimelineObjectsTest, StepObjectVisitsTheSlotsInTurnAndWrapsTheIndex) {
  // $75 = 14: object 7 (slot $1700) steps, $75 wraps to 0, A = 16.
  Called c = tl::call(*this, 0x85, bank_85_8EE9_M0X0, [](CpuState *) {
    put16(0x0075, 14);
    put16(word_of(7, 0x1C), 0x0010);
    put16(word_of(7, 0x44), 0x0040);
  });
  EXPECT_EQ(c.result, 0u);
  EXPECT_EQ(c.out.word(word_of(7, 0x1C)), 0x000F);
  EXPECT_EQ(c.out.word(0x0075), 0);
  // A keeps the stepped index from before the wrap, 14 + 2 = 16, although the word stored at $75
  // is 0.
  EXPECT_EQ(c.out.cpu.a, 16);
  EXPECT_EQ(c.out.cpu.x, 0x1700);

  // Equal words alternate between $44 + 1 and $44 (one visit every eight
  // calls); a word apart steps down through 0 to $FFFF.
  struct Row {
    uint16_t word1C, word44, after;
  };
  for (const Row r : {Row{0x0050, 0x0050, 0x0051}, Row{0x0051, 0x0050, 0x0050}, Row{0x0000, 0x0005, 0xFFFF}}) {
    SCOPED_TRACE(testing::Message() << std::hex << r.word1C << " vs " << r.word44);
    c = tl::call(*this, 0x05, bank_05_8EE9_M0X0, [&](CpuState *) {
      // Index 6 selects object 3 and steps to 8, short of 16, so the wrap plays no part in these
      // rows and $75 and A agree.
      put16(0x0075, 6);
      put16(word_of(3, 0x1C), r.word1C);
      put16(word_of(3, 0x44), r.word44);
    });
    EXPECT_EQ(c.out.word(word_of(3, 0x1C)), r.after);
    EXPECT_EQ(c.out.word(0x0075), 8);
    EXPECT_EQ(c.out.cpu.a, 8);
  }
}

TEST_F(TimelineObjectsTest, WordAdditionsLoseTheCarryAndFollowTheDecimalFlag) {
  struct Row {
    uint16_t before;
    bool decimal;
    uint16_t after;
  };
  // The routine adds $0800. $F800 overflows to $10000 and keeps $0000. With the decimal flag the
  // digits are added as decimal ones: 1234 + 0800 = 2034, and 9500 + 0800 = 10300, which keeps
  // 0300.
  for (const Row r : {Row{0xF800, false, 0x0000}, Row{0x1234, false, 0x1A34}, Row{0x1234, true, 0x2034},
                      Row{0x9500, true, 0x0300}}) {
    SCOPED_TRACE(testing::Message() << std::hex << r.before << (r.decimal ? " decimal" : ""));
    const Called c = tl::call(*this, 0x85, bank_85_8F0B_M0X0, [&](CpuState *cpu) {
      cpu->x = 0x1400;
      cpu->dflag = r.decimal;
      put16(word_of(4, 0x2A), r.before);
    });
    EXPECT_EQ(c.out.word(word_of(4, 0x2A)), r.after);
    EXPECT_EQ(c.out.cpu.a, r.after);
    EXPECT_EQ(c.out.cpu.x, 0x1400);
  }
  // Sprite 33: the carry out of the X byte enters the Y byte; decimal too.
  Called c = tl::call(*this, 0x85, bank_85_8F2E_M0X0, [](CpuState *) { put16(0x0284, 0xB0FE); });
  EXPECT_EQ(c.out.word(0x0284), 0xB101);
  EXPECT_EQ(c.out.word(0x0408), 0xAAAA);
  // Decimal 98 + 3 is 101, so the X byte keeps 01 and the Y byte goes from 10 to 11; a binary
  // addition would leave $109B.
  c = tl::call(*this, 0x85, bank_85_8F2E_M0X0, [](CpuState *cpu) {
    cpu->dflag = 1;
    put16(0x0284, 0x1098);
  });
  EXPECT_EQ(c.out.word(0x0284), 0x1101);
}

TEST_F(TimelineObjectsTest, SpriteRoutinesPlaceStepAnimateAndFlip) {
  // Ten calls of $8F2E from the set-up state: three to the right each time,
  // the tile switched on the fifth and the tenth.
  boot(0x85);
  tl::timeline_state(&g_cpu, 0x85);
  put16(0x0284, 0xE0F0);
  put16(0x0286, 0x3F02);
  for (int call = 1; call <= 10; call++) {
    SCOPED_TRACE(call);
    // Memory carries over from one turn to the next, but the return frame does not: each call pops
    // it, so each turn pushes a new one and marks it valid. S back at $01F0 shows the pop.
    push16_frame(kDriverAddr);
    g_cpu.host_return_valid = 2;
    ASSERT_EQ(bank_85_8F2E_M0X0(&g_cpu), 0u);
    // X is the low byte and Y the high byte of one word: the fifth call gives $E0FF, and the sixth
    // carries into Y and gives $E102.
    EXPECT_EQ(get16(0x0284), (uint16_t)(0xE0F0 + 3 * call));
    EXPECT_EQ(get16(0x0088), call % 5);
    // The tile changes on the call that brings the counter back to 0, so $3F04 lasts from the
    // fifth call through the ninth.
    EXPECT_EQ(get16(0x0286), call >= 5 && call < 10 ? 0x3F04 : 0x3F02);
    EXPECT_EQ(g_cpu.s, 0x01F0);
  }
  // A tile that is neither becomes $02 when the counter wraps.
  put16(0x0088, 4);
  put16(0x0286, 0x1234);
  push16_frame(kDriverAddr);
  g_cpu.host_return_valid = 2;
  ASSERT_EQ(bank_85_8F2E_M0X0(&g_cpu), 0u);
  EXPECT_EQ(get16(0x0286), 0x3F02);

  // Sprite 32 placed, then one step left: a zero X byte borrows from Y.
  Called c = tl::call(*this, 0x05, bank_05_8F14_M0X0, [](CpuState *cpu) { cpu->a = 0xB000; });
  EXPECT_EQ(c.out.word(0x0280), 0xB000);
  EXPECT_EQ(c.out.word(0x0282), 0x3F00);
  EXPECT_EQ(c.out.word(0x0408), 0xAAAA);
  // A ends as the word stored at $0408, not the position it came in with, so a caller cannot reuse
  // it after placing the sprite.
  EXPECT_EQ(c.out.cpu.a, 0xAAAA);
  c = tl::call(*this, 0x05, bank_05_8F24_M0X0, [](CpuState *) { put16(0x0280, 0xB000); });
  EXPECT_EQ(c.out.word(0x0280), 0xAFFF);
  EXPECT_EQ(c.out.word(0x0408), 0xAAAA);

  // Sprite 34: $3F06 flips to $BF06, anything else becomes $3F06.
  struct Flip {
    uint16_t before, after;
  };
  // The routine compares with $3F06 and does not toggle the top bit: $0000 becomes $3F06, not
  // $8000.
  for (const Flip r : {Flip{0x3F06, 0xBF06}, Flip{0xBF06, 0x3F06}, Flip{0x0000, 0x3F06}}) {
    c = tl::call(*this, 0x85, bank_85_8F63_M0X0, [&](CpuState *cpu) {
      cpu->a = 0xAD8F;
      put16(0x028A, r.before);
    });
    EXPECT_EQ(c.out.word(0x0288), 0xAD8F);
    EXPECT_EQ(c.out.word(0x028A), r.after);
    EXPECT_EQ(c.out.cpu.a, r.after);
  }
}

TEST_F(TimelineObjectsTest, StartRecordCopiesFiveWordsAndClearsWord22) {
  for (uint8_t bank : kBanks) {
    const Called c = tl::call(*this, bank, fn(bank, bank_05_8FB8_M0X0, bank_85_8FB8_M0X0), [](CpuState *cpu) {
      cpu->x = 0x1200;
      cpu->y = 14;
      put16(word_of(2, 0x22), 0x5555);
    });
    // Slot offsets in record order, which is not ascending: the fourth word goes to $92 and the
    // fifth to $44. The fifth is also the value left in A.
    const uint8_t offsets[] = {0x18, 0x1C, 0x2A, 0x92, 0x44};
    for (int i = 0; i < 5; i++) EXPECT_EQ(c.out.word(word_of(2, offsets[i])), tl::record_word(7, i)) << i;
    EXPECT_EQ(c.out.word(word_of(2, 0x22)), 0);
    EXPECT_EQ(c.out.cpu.x, 0x1200);
    // Y comes in as twice the record number and leaves as the record's address: 14 means record 7,
    // and 7 * 10 bytes gives kRecords + 70. A caller looping over records has to keep its own
    // index.
    EXPECT_EQ(c.out.cpu.y, tl::kRecords + 70);
    EXPECT_EQ(c.out.cpu.a, tl::record_word(7, 4));
  }
}

TEST_F(TimelineObjectsTest, SetUpLoadsEveryListedSlotAndTheThreeSprites) {
  // Object 3 is listed as slot $1800 here: slot $1300 keeps its words.
  cart.place(0x050000u | (tl::kSlotTable + 6), {0x00, 0x18});
  // Nine slots are filled although the table lists eight: slot 8 must show the redirected load,
  // and slot 3 must show that the table decides which slots are written.
  auto dirty = [](CpuState *) {
    for (int n = 0; n <= 8; n++) {
      put16(tl::counter(n), 0x0333);
      put16(tl::phase(n), 3);
      put16(word_of(n, 0x22), 0x2222);
    }
    put16(0x0075, 6);
    put16(0x0088, 3);
    put16(0x008A, 1);
  };
  for (uint8_t bank : kBanks) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = object_case(bank, 0x8F84, dirty);
    std::vector<uint16_t> resumes = {0x8F84, 0x8F84};
    // Each slot adds four resumes: the loop head $8F87, the record routine's entry and first
    // block, both at $8FB8, and the return point $8F8F. Eight slots make 32 of the 38 in the list.
    for (int n = 0; n < 8; n++) resumes.insert(resumes.end(), {0x8F87, 0x8FB8, 0x8FB8, 0x8F8F});
    resumes.insert(resumes.end(), {0x8F9B, 0x8F14, 0x8F14, 0x8FA7});
    EXPECT_EQ(differential(c), in_bank(bank, resumes));

    const Outcome o = run(c, Path::kTranslated);
    for (int n = 0; n < 8; n++) {
      SCOPED_TRACE(n);
      // The record number follows the table entry, not the slot address, so slot $1800 must hold
      // record 3.
      const int slot = n == 3 ? 8 : n;
      EXPECT_EQ(o.word(tl::counter(slot)), 0);
      EXPECT_EQ(o.word(tl::phase(slot)), 0);
      EXPECT_EQ(o.word(word_of(slot, 0x22)), 0);
      EXPECT_EQ(o.word(word_of(slot, 0x18)), tl::record_word(n, 0));
      EXPECT_EQ(o.word(word_of(slot, 0x44)), tl::record_word(n, 4));
    }
    EXPECT_EQ(o.word(tl::counter(3)), 0x0333);
    EXPECT_EQ(o.word(tl::phase(3)), 3);
    EXPECT_EQ(o.word(word_of(3, 0x22)), 0x2222);
    for (uint16_t position : {0x0280, 0x0284, 0x0288}) EXPECT_EQ(o.word(position), 0xE0F0);
    EXPECT_EQ(o.word(0x0282), 0x3F00);
    EXPECT_EQ(o.word(0x0286), 0x3F02);
    EXPECT_EQ(o.word(0x028A), 0x3F06);
    EXPECT_EQ(o.word(0x0408), 0xAAAA);
    EXPECT_EQ(o.word(0x0088), 0);
    EXPECT_EQ(o.word(0x008A), 0);
    EXPECT_EQ(o.word(0x0075), 6) << "the rotating index is left alone";
    // What the last steps leave: A is sprite 34's tile word, X the last slot loaded, and Y the
    // table index after eight words, 8 * 2 = $10.
    EXPECT_EQ(o.cpu.a, 0x3F06);
    EXPECT_EQ(o.cpu.x, 0x1700);
    EXPECT_EQ(o.cpu.y, 0x0010);
  }
}

TEST_F(TimelineObjectsTest, FarEntrySetsUpWithItsOwnDataBankAndRestoresTheCallers) {
  // The object pass $81:CB44 with its real listing and an empty object list.
  place_thunks(*this);
  vo::place_object_lists(*this);
  vo::place_view_params(*this);
  // The data bank starts at $7E, so the table and records are found only if the entry switches it.
  // Counter 5 starts nonzero so that the set-up's clearing shows.
  const Case c{0x858FD8, 3, [](CpuState *cpu) {
                 tl::timeline_state(cpu, 0x7E);
                 put16(0x00B0, 0x00B0);
                 put16(0x00B2, 0x00B0);
                 put16(0x003C, 0x0300);
                 put16(tl::counter(5), 0x0444);
               }};
  // The object pass's own indexed stores ($81C4, $8179) cost the
  // interpreter one cycle more each; a yield at $00:B91B resumes in bank
  // $00 and pushes that bank for its far call (covered by the object-list
  // tests), so those runs are left out.
  const WritePredicate indexed = [](const Event &e) {
    const uint16_t a = (uint16_t)e.addr;
    return e.name && (strstr(e.name, "_8179_") || strstr(e.name, "_81C4_")) && a >= 0x1EF0 && a < 0x1F00;
  };
  // Only a run whose single yield is at $00B91B is skipped; one with another count or address is
  // still compared.
  auto compared = [](const Outcome &, Outcome &y) {
    const std::vector<uint32_t> ys = y.yields();
    return ys.size() != 1 || ys[0] != 0x00B91B;
  };
  const std::vector<uint32_t> resumes =
      differential(c, {.wide_index = {.writes = indexed, .bank = 0x81}, .after_yield = compared});
  const Outcome tr = run(c, Path::kTranslated);
  // Only landmarks are looked for, because the list also holds resumes from inside the object
  // pass.
  for (uint32_t a : {0x858FD8u, 0x858F84u, 0x858FE3u, 0x81CB44u, 0x858FE7u})
    EXPECT_NE(std::find(resumes.begin(), resumes.end(), a), resumes.end()) << std::hex << a;
  // First occurrences are compared: the set-up must have returned to $8FE3 before the object pass
  // begins.
  EXPECT_LT(std::find(resumes.begin(), resumes.end(), 0x858FE3u), std::find(resumes.begin(), resumes.end(), 0x81CB44u));

  EXPECT_EQ(tr.cpu.db, 0x7E) << "the caller's data bank";
  EXPECT_EQ(tr.word(tl::counter(5)), 0) << "slot table and records read from bank $85";
  EXPECT_EQ(tr.word(word_of(5, 0x18)), tl::record_word(5, 0));
  EXPECT_EQ(tr.word(0x0288), 0xE0F0);
  const std::vector<std::string> t = tl::trace(tr);
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t[0], "bank_85_8FD8_M0X0");
  EXPECT_EQ(t[1], "bank_85_8F84_M0X0");
  EXPECT_NE(std::find(t.begin(), t.end(), "bank_81_CB44_M0X0"), t.end()) << "the object pass runs natively";
}

TEST_F(TimelineObjectsTest, FrameChargesByBankFastRomAndDirectPage) {
  // $8F0B: one block of 21 cycles with two direct-page operands.
  struct Row {
    uint8_t bank, memsel;
    uint16_t d;
    uint64_t cycles, clocks_per_cycle;
  };
  // A cycle costs 6 clocks in bank $85 with memsel 1 and 8 in the other rows, so 21 cycles make
  // 126 or 168. A nonzero low byte of D adds a cycle for each direct-page operand: D = 1 gives 23,
  // while D = $0100 stays at 21.
  const Row rows[] = {
      {0x85, 1, 0x0000, 21, 6}, {0x85, 0, 0x0000, 21, 8}, {0x05, 1, 0x0000, 21, 8},
      {0x85, 1, 0x0001, 23, 6}, {0x85, 1, 0x0100, 21, 6},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)r.bank << " memsel " << (int)r.memsel << " D $"
                                    << r.d);
    auto setup = [&](CpuState *cpu) {
      g_memsel = r.memsel;
      cpu->d = r.d;
      cpu->x = 0x1100;
      // The operand address is D + $2A + X, so the word moves with D: $112A for 0, $112B for 1,
      // $122A for $0100.
      put16((uint16_t)(r.d + 0x112A), 0x0100);
    };
    const Called c = tl::call(*this, r.bank, fn(r.bank, bank_05_8F0B_M0X0, bank_85_8F0B_M0X0), setup);
    EXPECT_EQ(c.out.cpu.cycles, r.cycles);
    EXPECT_EQ(c.out.cpu.master - kStartMaster, r.cycles * r.clocks_per_cycle);
    EXPECT_EQ(c.out.word((uint16_t)(r.d + 0x112A)), 0x0900);
    // A nonzero D is also run against the listing, so the shifted address is checked by the
    // interpreter and not only by this table.
    if (r.d) differential(object_case(r.bank, 0x8F0B, setup));
  }
}

}  // namespace
}  // namespace gamekit
