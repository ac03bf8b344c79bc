// The race order pass: against its listing (with a yield at every block)
// and by the order table and order indexes it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/frame_core/race_order.h"
#include "tests/game/listings_g6.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

constexpr int kEmpty = -1;
constexpr uint16_t kTable = 0x010E;

// The record that stands at position k before the pass.
uint16_t record(int k) { return (uint16_t)(0x1000 + 0x100 * k); }
// Its order index before the pass: no position value, so that a record the
// pass leaves alone shows it kept it.
uint16_t old_index(int k) { return (uint16_t)(0xE600 | k); }
// Its state word: bit 5 marks a stop; the other bits are noise.
uint16_t state(int k, bool stop) { return (uint16_t)(0x4A40 | k << 8 | (stop ? 0x0020 : 0)); }

struct Grid {
  int keys[8];        // key of the record at each position, kEmpty for none
  unsigned stops = 0;  // positions whose record is a stop
};

void lay_out(const Grid &g) {
  for (int k = 0; k < 8; k++) {
    put16(kTable + 2 * k, g.keys[k] == kEmpty ? 0 : record(k));
    put16(record(k) + 0xC0, (uint16_t)(g.keys[k] == kEmpty ? 0x7777 : g.keys[k]));
    put16(record(k) + 0x10, state(k, g.stops >> k & 1));
    put16(record(k) + 0xE6, old_index(k));
  }
}

Case pass(const Grid &g) {
  return Case{0x809FFF, 3, [=](CpuState *cpu) {
                lay_out(g);
                cpu->db = 0x7E;
                cpu->x = 0x1357;
                cpu->y = 0x2468;
              }};
}

class RaceOrderTest : public GameKitTest {
 protected:
  void SetUp() override { g6::place_race_order(*this); }
};

// The resume points: the three routines' own addresses and the pass's loop
// head (the insertion step's loop head is its own address).
const std::vector<uint32_t> kBlocks = in_bank(0x80, {0x9FFF, 0xA007, 0xA00C, 0xA027});

struct Row {
  const char *what;
  Grid grid;
  int order[8];  // the position (before the pass) of the record at each position after it
  int swaps;
};

const Row kRows[] = {
    {"keys 5, 9, 7", {{5, 9, 7, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}}, {1, 2, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}, 2},
    {"equal keys stay", {{7, 7, 7, 7, kEmpty, kEmpty, kEmpty, kEmpty}}, {0, 1, 2, 3, kEmpty, kEmpty, kEmpty, kEmpty}, 0},
    {"an equal key stops a larger one", {{4, 6, 6, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}},
     {1, 2, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}, 2},
    {"keys are unsigned", {{0x7FFF, 0x8000, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}},
     {1, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}, 1},
    {"a stop moves forward but is not passed", {{1, 2, 50, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}, 1u << 1},
     {1, 2, 0, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}, 2},
    {"already in order", {{9, 7, 5, 3, 1, 0, kEmpty, kEmpty}}, {0, 1, 2, 3, 4, 5, kEmpty, kEmpty}, 0},
    {"empty positions hold the racers behind them", {{3, 5, 2, kEmpty, 9, 8, kEmpty, 10}},
     {1, 0, 2, kEmpty, 4, 5, kEmpty, 7}, 1},
    {"last to first", {{80, 70, 60, 50, 40, 30, 20, 90}}, {7, 0, 1, 2, 3, 4, 5, 6}, 7},
    {"reversed: the most swaps", {{1, 2, 3, 4, 5, 6, 7, 8}}, {7, 6, 5, 4, 3, 2, 1, 0}, 28},
};

TEST_F(RaceOrderTest, AgreesWithItsListing) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.what);
    // Two table stores (STA abs,Y) per swap.
    const std::vector<uint32_t> resumes = differential(pass(r.grid), {.wide_index = {.count = 2 * (uint64_t)r.swaps}});
    for (uint32_t pc : resumes)
      EXPECT_NE(std::find(kBlocks.begin(), kBlocks.end(), pc), kBlocks.end()) << std::hex << "resume $" << pc;
  }
}

TEST_F(RaceOrderTest, YieldsResumeOnlyAtTheEntriesAndLoopHeads) {
  const Grid g{{5, 9, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty}};
  std::vector<uint16_t> expect = {0x9FFF, 0x9FFF, 0xA007, 0xA007,
                                  // Y = 2: one swap, then the step's loop at the front
                                  0xA00C, 0xA027, 0xA027, 0xA027};
  for (int y = 4; y < 16; y += 2)  // empty positions
    expect.insert(expect.end(), {0xA00C, 0xA027, 0xA027});
  EXPECT_EQ(differential(pass(g), {.wide_index = {.count = 2}}), in_bank(0x80, expect));
}

TEST_F(RaceOrderTest, SortsTheTableAndRenumbersTheRecordsItMoves) {
  for (const Row &r : kRows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(pass(r.grid), Path::kTranslated);
    for (int k = 0; k < 8; k++) {
      const int from = r.order[k];
      EXPECT_EQ(o.word(kTable + 2 * k), from == kEmpty ? 0 : record(from)) << "position " << k;
      if (from == kEmpty) continue;
      const uint16_t rec = record(from);
      EXPECT_EQ(o.word(rec + 0xE6), from == k ? old_index(from) : 2 * k) << "order index of the record from " << from;
    }
    for (int k = 0; k < 8; k++) {
      EXPECT_EQ(o.word(record(k) + 0xC0), (uint16_t)(r.grid.keys[k] == kEmpty ? 0x7777 : r.grid.keys[k]));
      EXPECT_EQ(o.word(record(k) + 0x10), state(k, r.grid.stops >> k & 1));
    }
    EXPECT_EQ(o.cpu.x, 0x1357);
    EXPECT_EQ(o.cpu.y, 0x2468);
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.n, 0);  // from the restored data bank
    EXPECT_EQ(o.cpu.z, 0);
    EXPECT_EQ(o.cpu.s, 0x01F0);
    EXPECT_TRUE(o.of(Ev::kCall).empty()) << "a step ran in the interpreter";
  }
}

TEST_F(RaceOrderTest, TableInOrderIsNotWritten) {
  const Outcome o = run(pass(kRows[5].grid), Path::kTranslated);
  for (const Event &e : o.writes()) {
    const uint16_t a = (uint16_t)e.addr;
    EXPECT_TRUE(a >= 0x01E0 && a < 0x0200) << "not a stack write: " << describe(e);
  }
}

// The step on its own: Y = the position it came to rest at, X = the record
// that stood at the position Y had on entry (0 for an empty one; unchanged
// at the front).
TEST_F(RaceOrderTest, InsertionStepReturnsWhereTheRecordCameToRest) {
  struct StepRow {
    const char *what;
    uint16_t y;
    uint16_t rest_y, x;
    int swaps;
  };
  const Grid g{{10, 3, 4, 5, kEmpty, 2, kEmpty, kEmpty}};
  const StepRow rows[] = {
      {"from 3 to 1", 6, 2, record(3), 2},
      {"at the front", 0, 0, 0x4444, 0},
      {"empty position", 8, 8, 0, 0},
      {"behind an empty position", 10, 10, record(5), 0},
  };
  for (const StepRow &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c{0x80A027, 2, [&](CpuState *cpu) {
                   lay_out(g);
                   cpu->db = 0x80;
                   cpu->x = 0x4444;
                   cpu->y = r.y;
                 }};
    differential(c, {.wide_index = {.count = 2 * (uint64_t)r.swaps}});
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.y, r.rest_y);
    EXPECT_EQ(o.cpu.x, r.x);
    EXPECT_EQ(o.cpu.s, 0x01F0);
  }
}

}  // namespace
}  // namespace gamekit
