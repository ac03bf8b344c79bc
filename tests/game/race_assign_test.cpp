// Racer assignment and race order: the characters of slots 2 to 7 by the
// game type, the partner character of game types 2 and 4, the fixed race
// order with its copy, and the mode jump table reading the order it laid
// down; against the listings (with a yield at each of the driver's and the
// selectors' blocks) and by a model of the table walk.
#include <gtest/gtest.h>

#include <string>

#include "game/mode_setup/race_setup.h"
#include "tests/game/listings_g11.h"
#include "tests/game/race_setup_listings.h"

namespace gamekit {
namespace {

namespace rr = racer_record;
using race::ParamTables;

// Character order rows: row c / 2 holds the eight characters from c on
// (word 6, the partner, is c + 12), except row 7 (character 14), which
// names characters 0 and 2 again and again, so that a walk from it runs on
// past the table's end into the words after it.
std::vector<std::vector<uint16_t>> order_rows() {
  std::vector<std::vector<uint16_t>> rows;
  for (uint16_t c = 0; c < 14; c += 2) {
    std::vector<uint16_t> row;
    for (int k = 0; k < 8; k++) row.push_back((uint16_t)((c + 2 * k) & 15));
    rows.push_back(row);
  }
  rows.push_back({0, 2, 0, 2, 4, 2, 6, 0});
  rows.push_back({8, 10, 12, 14, 0x7777, 0x8888, 0x9999, 0xAAAA});  // the words after the table
  return rows;
}

struct Expected {
  uint16_t c0, c1;           // slot characters after the selector
  uint16_t others[6];        // slots $1700 down to $1200
  std::vector<uint16_t> own; // the driver's and the selector's blocks
};

// The walk the driver makes, as the routines describe it.
Expected model(uint16_t type, uint16_t c0, uint16_t c1) {
  const std::vector<std::vector<uint16_t>> rows = order_rows();
  std::vector<uint16_t> flat;
  for (const auto &r : rows) flat.insert(flat.end(), r.begin(), r.end());
  Expected e{c0, c1, {}, {0xEE28, 0xEE28, 0xEE2B, 0xEE2E}};
  uint16_t ref;
  switch (type / 2) {
    case 0:
      ref = c1;
      e.own.insert(e.own.end(), {0xEE8C, 0xEE8C});
      break;
    case 1:
      ref = c0;
      e.c1 = flat[c0 / 2 * 8 + 6];
      e.own.insert(e.own.end(), {0xEE78, 0xEE78, 0xEE8F, 0xEE8F, 0xEE7E});
      break;
    default:
      ref = c1;
      e.c0 = flat[c1 / 2 * 8 + 6];
      e.own.insert(e.own.end(), {0xEE82, 0xEE82, 0xEE8F, 0xEE8F, 0xEE88});
      break;
  }
  e.own.push_back(0xEE33);
  size_t at = ref / 2 * 8;
  for (int stored = 0; stored < 6; at++) {
    const uint16_t w = flat[at];
    e.own.push_back(0xEE36);
    if (w == e.c0) {
      e.own.push_back(0xEE54);
      continue;
    }
    e.own.push_back(0xEE3E);
    if (w == e.c1) {
      e.own.push_back(0xEE54);
      continue;
    }
    e.own.push_back(0xEE43);
    e.others[stored++] = w;
    e.own.push_back(stored == 6 ? 0xEE58 : 0xEE51);
  }
  for (int i = 0; i < 8; i++) e.own.push_back(0xEE5E);
  e.own.push_back(0xEE71);
  return e;
}

class RaceAssignTest : public GameKitTest {
 protected:
  void SetUp() override {
    race::place_slots(*this);
    race::place_params(*this);
    race::place_param_tables(*this);
    race::place_assign(*this, order_rows());
  }

  static Case assign(uint8_t bank, uint16_t type, uint16_t c0, uint16_t c1) {
    return Case{(uint32_t)bank << 16 | 0xEE28, 2, [=](CpuState *cpu) {
                  put16(0x002E, type);
                  put16(0x0030, 2);
                  put16(0x002C, 0);
                  put16(0x1012, c0);
                  put16(0x1112, c1);
                  for (uint16_t a = 0x0F6E; a < 0x0F82; a += 2) put16(a, 0xEEEE);
                  for (uint16_t a = 0x010C; a < 0x0120; a += 2) put16(a, 0xEEEE);
                  for (uint16_t s = 0x1000; s < 0x1800; s += 0x100) {
                    put16(s + rr::kOrderOffset, 0xEEEE);
                    put16(s + rr::kClearedF0, 0xEEEE);
                  }
                  cpu->db = bank;
                }};
  }

  // The fixed race order and the slot words that go with it.
  static void expect_order(const Outcome &o) {
    for (int p = 0; p < 8; p++) {
      const uint16_t slot = (uint16_t)(0x1700 - 0x100 * p);
      EXPECT_EQ(o.word((uint16_t)(kRaceOrderTable + 2 * p)), slot) << "position " << p;
      EXPECT_EQ(o.word((uint16_t)(kRaceOrderCopy + 2 * p)), slot) << "copy " << p;
      EXPECT_EQ(o.word(slot + rr::kOrderOffset), 2 * p);
      EXPECT_EQ(o.word(slot + rr::kClearedF0), 0);
    }
    EXPECT_EQ(o.word(0x010C), 0xEEEE);
    EXPECT_EQ(o.word(0x011E), 0xEEEE);
    EXPECT_EQ(o.word(0x0F6E), 0xEEEE);
    EXPECT_EQ(o.word(0x0F80), 0xEEEE);
    EXPECT_EQ(o.cpu.a, 0x1800);
    EXPECT_EQ(o.cpu.x, 0x1700);
    EXPECT_EQ(o.cpu.y, 0xFFFE);
  }
};

bool own_routine(const std::string &name) { return name.find("_EE") != std::string::npos; }

TEST_F(RaceAssignTest, CharactersByGameTypeAndTheFixedOrder) {
  struct Row {
    const char *what;
    uint16_t type, c0, c1;
  };
  const Row rows[] = {
      {"type 0: the row of slot 1", 0, 4, 8},
      {"type 1 selects as 0", 1, 4, 8},
      {"type 2: slot 1 partners slot 0", 2, 4, 8},
      {"type 3 selects as 2", 3, 6, 2},
      {"type 4: slot 0 partners slot 1", 4, 4, 8},
      {"type 5 selects as 4", 5, 10, 0},
      {"both slots one character", 0, 6, 6},
      {"a row of few others reads on past it", 0, 0, 14},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " " << r.what);
      const Expected e = model(r.type, r.c0, r.c1);
      const Case c = assign(bank, r.type, r.c0, r.c1);
      // $EDF2 (8), $FEB6 (64) and the order (16): stores through a 16-bit
      // index. An odd game type takes the entry below it; the listing would
      // read a word across two entries, so it has no differential.
      if (r.type % 2 == 0) {
        EXPECT_EQ(differential(c, {.pick = [](int, const std::string &n) { return own_routine(n); },
                                   .wide_index = {.count = 88}}),
                  in_bank(bank, e.own));
      }
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.end, RunEnd::kAddress);
      EXPECT_TRUE(o.of(Ev::kCall).empty()) << "a known selector went to the interpreter";
      EXPECT_EQ(o.word(0x1012), e.c0);
      EXPECT_EQ(o.word(0x1112), e.c1);
      for (int n = 0; n < 6; n++)
        EXPECT_EQ(o.word((uint16_t)(0x1700 - 0x100 * n + rr::kCharacter)), e.others[n]) << "slot " << 7 - n;
      // The parameter blocks are those of the characters on entry.
      EXPECT_EQ(o.word(kSlot0ParamBlock), ParamTables::speed_byte(r.c0, 0) << 4);
      EXPECT_EQ(o.word(kSlot1ParamBlock), ParamTables::speed_byte(r.c1, 0) << 4);
      EXPECT_EQ(o.word(kSetupVariantTable), ParamTables::variant_byte(2, 0) << 4);
      expect_order(o);
    }
  }
}

TEST_F(RaceAssignTest, GameTypeSixTakesTheRomWordInTheInterpreter) {
  // The word at $EE72 + 6 is the first two bytes of $EE78 (LDA $1012):
  // $12AD, low work RAM through the program bank; code there picks the row
  // of character 2.
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    Case c = assign(bank, 6, 4, 8);
    const auto base = c.setup;
    c.setup = [=](CpuState *cpu) {
      base(cpu);
      put8(0x12AD, 0xA0);  // LDY #$0010
      put16(0x12AE, 0x0010);
      put8(0x12B0, 0x60);  // RTS
    };
    differential(c, {.pick = [](int, const std::string &) { return false; }, .wide_index = {.count = 88}});
    const Outcome o = run(c, Path::kTranslated);
    const std::vector<Event> calls = o.of(Ev::kCall);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].addr, (uint32_t)bank << 16 | 0x12AD);
    EXPECT_EQ(calls[0].site, (uint32_t)bank << 16 | 0xEE30);
    // Row 1 (character 2) without characters 4 and 8.
    const uint16_t want[6] = {2, 6, 10, 12, 14, 0};
    for (int n = 0; n < 6; n++) EXPECT_EQ(o.word((uint16_t)(0x1700 - 0x100 * n + rr::kCharacter)), want[n]);
    expect_order(o);
  }
}

TEST_F(RaceAssignTest, SelectorsEnteredDirectly) {
  struct Row {
    uint16_t routine, a_in, y, a, c0, c1;
  };
  // Slot 0 holds character 4, slot 1 character 10. Partners: 4 -> 0
  // (4 + 12 wrapped), 8 -> 4, 10 -> 6.
  const Row rows[] = {
      {0xEE8F, 8, 0x40, 4, 4, 10},  // the row lookup alone
      {0xEE8C, 0, 0x50, 6, 4, 10},  // slot 1's row
      {0xEE78, 0, 0x20, 0, 4, 0},   // slot 1 := partner of slot 0
      {0xEE82, 0, 0x50, 6, 6, 10},  // slot 0 := partner of slot 1
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "$" << std::hex << (int)bank << ":" << r.routine);
      const Case c{(uint32_t)bank << 16 | r.routine, 2, [=](CpuState *cpu) {
                     put16(0x1012, 4);
                     put16(0x1112, 10);
                     cpu->a = r.a_in;
                     cpu->db = bank;
                   }};
      differential(c);
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.cpu.y, r.y);
      EXPECT_EQ(o.cpu.a, r.a);
      EXPECT_EQ(o.word(0x1012), r.c0);
      EXPECT_EQ(o.word(0x1112), r.c1);
    }
  }
}

TEST_F(RaceAssignTest, ModeJumpTableReadsTheOrderJustLaidDown) {
  // Slot 0 at order index 14 and slot 1 at 12: the eighth and the seventh
  // word of $E3DA.
  g11::place_mode_jump_table(*this, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888});
  code(0x01E100).jsr(0xEE28).jsr(0xE3AA).stp();
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    Case c = assign(bank, 0, 4, 8);
    c.routine = (uint32_t)bank << 16 | 0xE100;
    c.call = 0;
    c.stop = (uint32_t)bank << 16 | 0xE106;
    const auto base = c.setup;
    c.setup = [=](CpuState *cpu) {
      base(cpu);
      put16(0x002C, 0);
    };
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.end, RunEnd::kAddress);
    EXPECT_EQ(o.word(0x0E00), 0x8888);
    EXPECT_EQ(o.word(0x0E02), 0x7777);
  }
}

}  // namespace
}  // namespace gamekit
