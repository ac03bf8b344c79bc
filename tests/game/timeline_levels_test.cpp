// The timeline driver, the eight level dispatchers, the phase handlers and
// the last steps: against the listing in both banks (with a yield at every
// block of the chain), by the slot words each handler writes, by what the
// dispatchers count and charge, and by what they hand to the interpreter.
// Also the routines' dispatch rows and aliases.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/timeline/timeline.h"
#include "game/korvex_dispatch.h"
#include "runtime/dispatch.h"
#include "tests/game/timeline_listings.h"

namespace gamekit {
namespace {

using tl::counter;
using tl::fn_name;
using tl::phase;
using tl::Called;
using tl::word_of;

// The listing is placed once, at bank $05, and each routine is then run at both bank numbers.
// Resume addresses, table targets and function names all carry the bank, so expected values are
// built from it and never written for one bank alone.
constexpr uint8_t kBanks[] = {0x05, 0x85};

// The eight levels: slot, dispatcher, thresholds, table.
struct LevelRow {
  // Index n of the slot at $1000 + $100 * n; its count is at +$40 and its phase at +$42. Slot 1,
  // for example, has them at $1140 and $1142.
  int object;
  // Address of the dispatcher's LDX. The site of its table jump follows from it as entry + 16 + 5
  // per threshold: for slot 1, $8C0D + 16 + 20 = $8C31, with the table three bytes later at $8C34.
  uint16_t entry;  // the dispatcher's first instruction
  // Slot 0 has no function at its own entry: $8B83 lies inside the driver, so its row names the
  // $8B7A functions.
  KorvexRoutine fn05, fn85;  // the function that holds it
  // Compared in this order for equality, not for "at least". A count that matches none leaves the
  // phase alone.
  std::vector<uint16_t> thresholds;
  // Indexed by phase, so it has one entry more than there are thresholds. Entry 0 is the next
  // level's dispatcher (for slot 7 the last steps at $8E96), which makes phase 0 a pass straight
  // through.
  std::vector<uint16_t> table;
};

// Must agree with the place_level() calls in the listing header: the tests derive counts, cycles
// and jump sites from these rows, while the placed code comes from there.
const std::vector<LevelRow> &levels() {
  static const std::vector<LevelRow> rows = {
      {0, 0x8B83, bank_05_8B7A_M0X0, bank_85_8B7A_M0X0, {210, 498, 1106, 1130, 1338, 1426},
       {0x8C0D, 0x8BC2, 0x8BFB, 0x8BCE, 0x8BF0, 0x8BDA, 0x8BFB}},
      {1, 0x8C0D, bank_05_8C0D_M0X0, bank_85_8C0D_M0X0, {274, 562, 1170, 1394}, {0x8C62, 0x8C3E, 0x8C59, 0x8C3E, 0x8C4A}},
      {2, 0x8C62, bank_05_8C62_M0X0, bank_85_8C62_M0X0, {498, 535, 536, 574, 770, 1218, 1370},
       {0x8CF0, 0x8CA8, 0x8CCF, 0x8CD8, 0x8CDE, 0x8CE7, 0x8CB4, 0x8CC0}},
      {3, 0x8CF0, bank_05_8CF0_M0X0, bank_85_8CF0_M0X0, {338, 626, 1242, 1354, 1466},
       {0x8D5F, 0x8D28, 0x8D4F, 0x8D34, 0x8D40, 0x8D4F}},
      {4, 0x8D5F, bank_05_8D5F_M0X0, bank_85_8D5F_M0X0, {766, 1058}, {0x8D97, 0x8D82, 0x8D8E}},
      {5, 0x8D97, bank_05_8D97_M0X0, bank_85_8D97_M0X0, {1194, 1384}, {0x8DDE, 0x8DBA, 0x8DC6}},
      {6, 0x8DDE, bank_05_8DDE_M0X0, bank_85_8DDE_M0X0, {402, 572, 581, 706}, {0x8E48, 0x8E0F, 0x8E1B, 0x8E30, 0x8E3F}},
      {7, 0x8E48, bank_05_8E48_M0X0, bank_85_8E48_M0X0, {866, 1008, 1138}, {0x8E96, 0x8E72, 0x8E7E, 0x8E8D}},
  };
  return rows;
}

class TimelineLevelsTest : public GameKitTest {
 protected:
  // Puts the code, slot table and start records in place before each test; the tests only add
  // console state on top.
  void SetUp() override { tl::place_timeline(*this); }

  // Builds a case that starts at `routine` in `bank`. The timeline's state is set first, so
  // `setup` may override it. `setup` is copied into the case, but whatever it captured by
  // reference must still be alive when the case is run.
  static Case pass_case(uint8_t bank, uint16_t routine, std::function<void(CpuState *)> setup) {
    return Case{(uint32_t)bank << 16 | routine, 2, [=](CpuState *cpu) {
                  tl::timeline_state(cpu, bank);
                  if (setup) setup(cpu);
                }};
  }
  // For slot 0 this yields the whole driver, so a caller also gets the fade test and the object
  // step before the level itself.
  static KorvexRoutine fn(uint8_t bank, const LevelRow &l) { return bank == 0x05 ? l.fn05 : l.fn85; }
};

// A nonzero word at $0048 makes the driver return at $8B7F, before the object step and the whole
// chain. The count starts at 209 because one more pass would reach threshold 210 and move both
// count and phase.
TEST_F(TimelineLevelsTest, DriverDoesNothingWhileAFadeRuns) {
  for (uint8_t bank : kBanks) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    auto fading = [](CpuState *) {
      put16(0x0048, 0x8F00);
      put16(counter(0), 209);
    };
    EXPECT_EQ(differential(pass_case(bank, 0x8B7A, fading)), in_bank(bank, {0x8B7A, 0x8B7A, 0x8B7F}));
    const Called c = tl::call(*this, bank, bank == 0x05 ? bank_05_8B7A_M0X0 : bank_85_8B7A_M0X0, fading);
    EXPECT_EQ(c.result, 0u);
    // LDA absolute and an untaken BEQ take 7 cycles, the RTS 6.
    EXPECT_EQ(c.out.cpu.cycles, 13u);
    EXPECT_TRUE(c.out.writes().empty());
    EXPECT_EQ(c.out.word(counter(0)), 209);
    EXPECT_EQ(c.out.word(0x0075), 0) << "no object stepped";
  }
}

TEST_F(TimelineLevelsTest, DriverChargesItsBlocksBeforeTheHandler) {
  // Cost of the object step from the same state, return included.
  const Called step = tl::call(*this, 0x85, bank_85_8EE9_M0X0, nullptr);
  // Measured and not written as a number, so the rows below hold only the driver's own cost. The
  // driver's JSR is not part of it; that is the 6 in the sums.
  const int64_t object_step = (int64_t)step.out.cpu.cycles;
  struct Row {
    uint16_t counter_before;
    const char *handler;
    int64_t cycles;  // driver's own, up to the handler's entry
  };
  // No threshold: 7 + 1 + 6 + 21 + 5 x 5 + 3 + 15; the first threshold:
  // 7 + 1 + 6 + 21 + 1 + 8 + 15.
  for (const Row r : {Row{0, "bank_85_8C0D_M0X0", 78}, Row{209, "bank_85_8BC2_M0X0", 59}}) {
    SCOPED_TRACE(r.counter_before);
    const Called c = tl::call(*this, 0x85, bank_85_8B7A_M0X0, [&](CpuState *) { put16(counter(0), r.counter_before); });
    // The clock at the handler's first deadline test holds the driver and the object step
    // together. In the sums, 21 is LDX, INC, LDA and the first compare with its branch (3 + 8 + 5
    // + 5), each further compare is 5, the JMP to the load is 3, and the load, ASL, TAX and
    // indexed jump are 15. A match costs 1 for the taken branch and 8 for the phase's INC.
    EXPECT_EQ(tl::cycles_at(c.out, r.handler) - object_step, r.cycles);
    EXPECT_EQ(c.result, 0u);
    EXPECT_EQ(c.out.stack_depth, 0);
  }
}

// Checks count, phase, next routine and cost together for every level. The dispatcher looks only
// at the count when it decides to step, so the phase it starts from decides the target but never
// whether a threshold is met.
TEST_F(TimelineLevelsTest, LevelsStepTheirPhaseOnlyOnAThreshold) {
  for (const LevelRow &l : levels()) {
    const size_t n = l.thresholds.size();
    for (uint8_t bank : kBanks) {
      SCOPED_TRACE(testing::Message() << "level $" << std::hex << l.entry << " bank $" << (int)bank);
      // The name to look for in the trace; slot 0's level runs under the driver's name.
      const std::string own = fn_name(bank, l.entry == 0x8B83 ? 0x8B7A : l.entry);
      struct Row {
        uint16_t count, phase_before, phase_after;
        int64_t cycles;
      };
      std::vector<Row> rows;
      // Each threshold, met from the phase before it; a count between them;
      // a count one past a threshold; a threshold met again from a later
      // phase.
      for (size_t i = 0; i < n; i++)
        rows.push_back({l.thresholds[i], (uint16_t)i, (uint16_t)(i + 1), (int64_t)(21 + 5 * i + 1 + 8 + 15)});
      // Only the first threshold is safe for a "one past" row: in slot 2 the count after 535 is
      // 536, a threshold itself, and the phase would step.
      rows.push_back({(uint16_t)(l.thresholds[0] + 1), 1, 1, (int64_t)(21 + 5 * (n - 1) + 3 + 15)});
      rows.push_back({(uint16_t)(l.thresholds[0] - 1), 0, 0, (int64_t)(21 + 5 * (n - 1) + 3 + 15)});
      // Meets the first threshold from the last phase but one, so the phase becomes n and the jump
      // takes the table's last entry. For slot 1 that is count 274, phase 3 to 4, target $8C4A.
      rows.push_back({l.thresholds[0], (uint16_t)(n - 1), (uint16_t)n, 21 + 1 + 8 + 15});
      for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "count " << std::dec << r.count << " phase " << r.phase_before);
        const Called c = tl::call(*this, bank, fn(bank, l), [&](CpuState *) {
          // One less than the count under test, since the dispatcher increments before it
          // compares.
          put16(counter(l.object), (uint16_t)(r.count - 1));
          put16(phase(l.object), r.phase_before);
        });
        EXPECT_EQ(c.result, 0u);
        EXPECT_EQ(c.out.word(counter(l.object)), r.count);
        EXPECT_EQ(c.out.word(phase(l.object)), r.phase_after);
        // The handler of the new phase is the next routine entered.
        const std::string next = fn_name(bank, l.table[r.phase_after]);
        const std::vector<std::string> t = tl::trace(c.out);
        const auto at = std::find(t.begin(), t.end(), own);
        ASSERT_NE(at, t.end());
        if (l.entry == 0x8B83) {
          // The driver: its object step first.
          ASSERT_GE(t.end() - at, 4);
          EXPECT_EQ(at[3], next);
        } else {
          ASSERT_GE(t.end() - at, 2);
          EXPECT_EQ(at[1], next);
          // Measured from the dispatcher's first deadline test to the target's. Slot 1 meeting
          // 562, its second threshold, gives 21 + 5 + 1 + 8 + 15 = 50.
          EXPECT_EQ(tl::cycles_at(c.out, next) - tl::cycles_at(c.out, own), r.cycles);
        }
      }
    }
  }
}

// A phase equal to the table's size reads the word just behind the table. There the first
// handler's LDX #$xx00 begins, whose bytes A2 00 read as $00A2, and the RTS that timeline_state()
// puts at that address ends the pass. The dispatchers do no range check, so the jump must follow
// the cartridge's word and not a fixed list of targets.
TEST_F(TimelineLevelsTest, APhasePastTheTableTakesTheRomWordInTheInterpreter) {
  for (const LevelRow &l : levels()) {
    const uint16_t n = (uint16_t)l.thresholds.size(), k = (uint16_t)l.table.size();
    for (uint8_t bank : kBanks) {
      SCOPED_TRACE(testing::Message() << "level $" << std::hex << l.entry << " bank $" << (int)bank);
      const uint16_t routine = l.entry == 0x8B83 ? 0x8B7A : l.entry;
      const Case c = pass_case(bank, routine, [&](CpuState *) {
        // Becomes 6, which is no level's threshold, so the phase stays at k and the index is
        // known.
        put16(counter(l.object), 5);
        put16(phase(l.object), k);
      });
      differential(c);
      const Outcome o = run(c, Path::kTranslated);
      const std::vector<Event> tails = o.of(Ev::kTail);
      ASSERT_EQ(tails.size(), 1u);
      EXPECT_EQ(tails[0].addr, (uint32_t)bank << 16 | tl::kPastTables) << "the word after the table's entries";
      EXPECT_EQ(tails[0].site, (uint32_t)bank << 16 | (uint16_t)(l.entry + 16 + 5 * n)) << "the JMP (table,X)";
      EXPECT_EQ(o.word(phase(l.object)), k);
    }
  }
}

TEST_F(TimelineLevelsTest, LiveWidthsOtherThanSixteenBitHandTheTableJumpToTheInterpreter) {
  // With M set (A's high byte clear) the dispatcher still counts with
  // 16-bit words, and phase 1 names table entry 1, which the interpreter
  // is given; it is recorded and not run.
  for (const LevelRow &l : levels()) {
    // Slot 0's level cannot be entered by itself: its function begins at $8B7A and calls the
    // object step first.
    if (l.entry == 0x8B83) continue;
    SCOPED_TRACE(testing::Message() << "level $" << std::hex << l.entry);
    const uint16_t n = (uint16_t)l.thresholds.size();
    // Set before the call, because tl::call() copies `stops` into the kit after resetting it.
    stops = {0x850000u | l.table[1]};
    const Called c = tl::call(*this, 0x85, l.fn85, [&](CpuState *cpu) {
      cpu->m = 1;
      // On the 65816, TAX with 8-bit A and 16-bit X copies all sixteen bits of the accumulator. A
      // stale high byte would end up in the table index; with it clear, phase 1 doubles to X = 2
      // and picks entry 1.
      cpu->a = 0;
      put16(counter(l.object), 5);
      put16(phase(l.object), 1);
    });
    stops.clear();
    const std::vector<Event> tails = c.out.of(Ev::kTail);
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0].addr, 0x850000u | l.table[1]);
    EXPECT_EQ(tails[0].site, 0x850000u | (uint16_t)(l.entry + 16 + 5 * n));
    EXPECT_EQ(c.out.word(counter(l.object)), 6);
    EXPECT_EQ(c.out.stack_depth, 0);
  }
}

// The handlers: what each writes on a pass of its phase, from a cleared
// chain below it (every later level runs its phase 0 entry).
struct HandlerRow {
  uint16_t routine;
  int object;
  // May be null; it seeds words whose change would not show from zero, or that the handler adds to
  // or compares.
  std::function<void()> setup;
  std::vector<std::pair<uint16_t, uint16_t>> words;  // address, value after the pass
  // A called or entered routine shows its entry twice in a row, then each block start that
  // follows. A handler that falls through into the next dispatcher lists that dispatcher's inner
  // blocks too.
  std::vector<uint16_t> blocks;  // resumes up to the next level's entry
};

const std::vector<HandlerRow> &handlers() {
  // The words $8FB8 leaves behind: +$22 cleared and the five record words at the offsets in the
  // order it stores them. That order must match record_word()'s index, or values land on the wrong
  // offsets.
  auto record = [](int object, int n) {
    const uint8_t offsets[] = {0x18, 0x1C, 0x2A, 0x92, 0x44};
    std::vector<std::pair<uint16_t, uint16_t>> w = {{word_of(object, 0x22), 0}};
    for (int i = 0; i < 5; i++) w.push_back({word_of(object, offsets[i]), tl::record_word(n, i)});
    return w;
  };
  // Lays `b` over `a` and keeps one value per address. Handler $8BFB needs this: it loads record 0
  // and then stores $00C0 over +$1C and +$44, so the record's own values for those two must not be
  // expected as well.
  auto with = [](std::vector<std::pair<uint16_t, uint16_t>> a, std::vector<std::pair<uint16_t, uint16_t>> b) {
    for (auto &w : b) {
      auto it = std::find_if(a.begin(), a.end(), [&](auto &x) { return x.first == w.first; });
      if (it != a.end()) *it = w;
      else a.push_back(w);
    }
    return a;
  };
  // LDX, LDA and JSR take nine bytes, so the call returns to entry + 9, where the JMP to the next
  // level stands.
  auto set22 = [](uint16_t entry, uint16_t next) { return std::vector<uint16_t>{entry, entry, 0x8EE6, 0x8EE6, (uint16_t)(entry + 9), next}; };
  // The second JSR stands at entry + 9, so its return is the block at entry + 12.
  auto set22_advance = [](uint16_t entry, uint16_t next) {
    return std::vector<uint16_t>{entry, entry, 0x8EE6, 0x8EE6, (uint16_t)(entry + 9), 0x8F0B, 0x8F0B, (uint16_t)(entry + 12), next};
  };
  // $8F0B adds $0800, so rows with this seed expect $7A00 + $0800 = $8200.
  auto w2A = [](int object) { put16(word_of(object, 0x2A), 0x7A00); };
  static const std::vector<HandlerRow> rows = {
      {0x8BC2, 0, nullptr, {{word_of(0, 0x22), 0x0120}}, set22(0x8BC2, 0x8C0D)},
      {0x8BCE, 0, nullptr, {{word_of(0, 0x22), 0x0200}}, set22(0x8BCE, 0x8C0D)},
      {0x8BDA, 0, nullptr, {{word_of(0, 0x2A), 0x3800}, {word_of(0, 0x22), 0x0300}, {word_of(0, 0x86), 0x8000}},
       {0x8BDA, 0x8BDA, 0x8EE6, 0x8EE6, 0x8BE8, 0x8C0D}},
      {0x8BF0, 0, [=] { put16(word_of(0, 0x22), 0x1111); w2A(0); }, {{word_of(0, 0x22), 0}, {word_of(0, 0x2A), 0x8200}},
       {0x8BF0, 0x8BF0, 0x8F0B, 0x8F0B, 0x8BF8, 0x8C0D}},
      {0x8BFB, 0, [] { put16(word_of(0, 0x86), 0x8000); },
       with(record(0, 0), {{word_of(0, 0x86), 0}, {word_of(0, 0x44), 0x00C0}, {word_of(0, 0x1C), 0x00C0}}),
       {0x8BFB, 0x8BFB, 0x8FB8, 0x8FB8, 0x8C04, 0x8C19, 0x8C1E, 0x8C23, 0x8C28, 0x8C2D, 0x8C62}},
      {0x8C3E, 1, nullptr, {{word_of(1, 0x22), 0x0120}}, set22(0x8C3E, 0x8C62)},
      {0x8C4A, 1, [=] { w2A(1); }, {{word_of(1, 0x22), 0xFED0}, {word_of(1, 0x2A), 0x8200}}, set22_advance(0x8C4A, 0x8C62)},
      {0x8C59, 1, nullptr, record(1, 1),
       {0x8C59, 0x8C59, 0x8FB8, 0x8FB8, 0x8C62, 0x8C6E, 0x8C73, 0x8C78, 0x8C7D, 0x8C82, 0x8C87, 0x8C8C, 0x8C91, 0x8CF0}},
      {0x8CA8, 2, nullptr, {{word_of(2, 0x22), 0x0140}}, set22(0x8CA8, 0x8CF0)},
      {0x8CB4, 2, nullptr, {{word_of(2, 0x22), 0x0120}}, set22(0x8CB4, 0x8CF0)},
      {0x8CC0, 2, [=] { w2A(2); }, {{word_of(2, 0x22), 0xFEB0}, {word_of(2, 0x2A), 0x8200}}, set22_advance(0x8CC0, 0x8CF0)},
      {0x8CCF, 2, nullptr, {{0x0284, 0xB028}}, {0x8CCF, 0x8CCF, 0x8CF0}},
      {0x8CD8, 2, [] { put16(0x0284, 0xB028); put16(0x0088, 2); }, {{0x0284, 0xB02B}, {0x0088, 3}},
       {0x8CD8, 0x8CD8, 0x8F2E, 0x8F2E, 0x8F46, 0x8CDB, 0x8CF0}},
      {0x8CDE, 2, nullptr, {{0x0284, 0xF0E0}}, {0x8CDE, 0x8CDE, 0x8CF0}},
      {0x8CE7, 2, nullptr, record(2, 2),
       {0x8CE7, 0x8CE7, 0x8FB8, 0x8FB8, 0x8CF0, 0x8CFC, 0x8D01, 0x8D06, 0x8D0B, 0x8D10, 0x8D15, 0x8D5F}},
      {0x8D28, 3, nullptr, {{word_of(3, 0x22), 0x0120}}, set22(0x8D28, 0x8D5F)},
      {0x8D34, 3, nullptr, {{word_of(3, 0x22), 0x0120}}, set22(0x8D34, 0x8D5F)},
      {0x8D40, 3, [=] { w2A(3); }, {{word_of(3, 0x22), 0xFEC0}, {word_of(3, 0x2A), 0x8200}}, set22_advance(0x8D40, 0x8D5F)},
      {0x8D4F, 3, nullptr, with(record(3, 3), {{word_of(3, 0x44), 0x00C0}, {word_of(3, 0x1C), 0x00C0}}),
       {0x8D4F, 0x8D4F, 0x8FB8, 0x8FB8, 0x8D58, 0x8D6B, 0x8D70, 0x8D75, 0x8D97}},
      {0x8D82, 4, nullptr, {{word_of(4, 0x22), 0x0120}}, set22(0x8D82, 0x8D97)},
      {0x8D8E, 4, nullptr, record(4, 4), {0x8D8E, 0x8D8E, 0x8FB8, 0x8FB8, 0x8D97, 0x8DA3, 0x8DA8, 0x8DAD, 0x8DDE}},
      {0x8DBA, 5, nullptr, {{word_of(5, 0x22), 0x0120}}, set22(0x8DBA, 0x8DDE)},
      {0x8DC6, 5, [=] { w2A(5); }, {{word_of(5, 0x22), 0xFEB0}, {word_of(5, 0x2A), 0x8200}}, set22_advance(0x8DC6, 0x8DDE)},
      {0x8E0F, 6, nullptr, {{word_of(6, 0x22), 0x0120}}, set22(0x8E0F, 0x8E48)},
      {0x8E1B, 6, [=] { w2A(6); put16(0x028A, 0x3F06); },
       {{word_of(6, 0x2A), 0x8200}, {word_of(6, 0x22), 0xFE90}, {0x0288, 0xAD8F}, {0x028A, 0xBF06}, {0x0408, 0xAAAA}},
       {0x8E1B, 0x8E1B, 0x8F0B, 0x8F0B, 0x8E21, 0x8EE6, 0x8EE6, 0x8E27, 0x8F63, 0x8F63, 0x8F74, 0x8F83, 0x8E2D, 0x8E48}},
      {0x8E30, 6, [=] { w2A(6); }, {{word_of(6, 0x2A), 0x8200}, {0x0288, 0xF0E0}},
       {0x8E30, 0x8E30, 0x8F0B, 0x8F0B, 0x8E36, 0x8E48}},
      {0x8E3F, 6, nullptr, record(6, 6), {0x8E3F, 0x8E3F, 0x8FB8, 0x8FB8, 0x8E48, 0x8E54, 0x8E59, 0x8E5E, 0x8E63, 0x8E96}},
      {0x8E72, 7, nullptr, {{word_of(7, 0x22), 0x0160}}, set22(0x8E72, 0x8E96)},
      {0x8E7E, 7, [=] { w2A(7); }, {{word_of(7, 0x2A), 0x8200}, {word_of(7, 0x22), 0xFDE0}},
       {0x8E7E, 0x8E7E, 0x8F0B, 0x8F0B, 0x8E84, 0x8EE6, 0x8EE6, 0x8E8A, 0x8E96}},
      {0x8E8D, 7, [] { put16(word_of(7, 0x22), 0x4444); }, record(7, 7),
       {0x8E8D, 0x8E8D, 0x8FB8, 0x8FB8, 0x8E96, 0x8E9D, 0x8EA7, 0x8EAC, 0x8EB1, 0x8EB6, 0x8EBE}},
  };
  return rows;
}

// Enters each handler directly, as if its dispatcher had just jumped to it. The slots below start
// at phase 0 with a zero count, so the rest of the chain only counts and the handler's words
// survive to the end of the pass.
TEST_F(TimelineLevelsTest, HandlersWriteTheirSlotAndGoOnAtTheNextLevel) {
  for (const HandlerRow &h : handlers()) {
    for (uint8_t bank : kBanks) {
      SCOPED_TRACE(testing::Message() << "handler $" << std::hex << h.routine << " bank $" << (int)bank);
      const Case c = pass_case(bank, h.routine, [&](CpuState *cpu) {
        // Nonzero, so that both an extra increment and an unwanted clear would show. For slot 0 it
        // is also the clock of the last steps, and 100 matches none of their counts.
        put16(counter(h.object), 100);
        if (h.setup) h.setup();
        cpu->a = cpu->x = 6;  // as a dispatch of phase 3 leaves them
      });
      // Yields at the first blocks only: the pass's later levels are checked
      // from their own entries.
      EXPECT_EQ(differential(c, {.yields = {(int)h.blocks.size(), 0, 0}}), in_bank(bank, h.blocks));
      const Outcome o = run(c, Path::kTranslated);
      for (const auto &[addr, value] : h.words) EXPECT_EQ(o.word(addr), value) << "word $" << std::hex << addr;
      EXPECT_EQ(o.word(counter(h.object)), 100) << "a handler does not count";
      // Each later level counted exactly once, which shows that the chain ran through to slot 7
      // with none skipped or entered twice.
      for (int later = h.object + 1; later < 8; later++) EXPECT_EQ(o.word(counter(later)), 1) << later;
      EXPECT_TRUE(o.of(Ev::kTail).empty() && o.of(Ev::kCall).empty()) << "no interpreter fallback";
    }
  }
}

// These handlers have no JMP at their end: the code runs on into the next routine, inside the same
// function. A yield there must resume at the dispatcher's address while the name stack still shows
// the handler.
TEST_F(TimelineLevelsTest, YieldsInARunOnDispatcherKeepTheHandlersName) {
  // The handlers that run on into the next dispatcher: every forced yield
  // at that dispatcher's blocks is made with the handler on top.
  struct Row {
    uint16_t handler, level;
  };
  for (const Row r : {Row{0x8BFB, 0x8C0D}, Row{0x8C59, 0x8C62}, Row{0x8CE7, 0x8CF0}, Row{0x8D4F, 0x8D5F},
                      Row{0x8D8E, 0x8D97}, Row{0x8E3F, 0x8E48}, Row{0x8E8D, 0x8E96}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << r.handler);
    const auto h = std::find_if(handlers().begin(), handlers().end(), [&](auto &x) { return x.routine == r.handler; });
    const Case c = pass_case(0x85, r.handler, [&](CpuState *) { put16(counter(h->object), 100); });
    const int queries = std::min(run(c, Path::kTranslated).queries, 20);  // the handler and its level
    int in_level = 0;
    for (int q = 0; q < queries; q++) {
      // Each round reruns the case from the start and forces the yield one deadline test later, so
      // one yield is seen per run.
      const Outcome y = run(c, Path::kTranslated, q);
      const std::vector<uint32_t> ys = y.yields();
      ASSERT_EQ(ys.size(), 1u);
      const uint16_t at = (uint16_t)ys[0];
      // Keeps the blocks of the level that is run into and drops the handler's own, its callee's
      // and those of the level after. The widest dispatcher, slot 2 with seven thresholds, has its
      // last block at +12 + 35 = +$2F, just inside the range.
      if (at < r.level || at > r.level + 0x30) continue;
      in_level++;
      // The first deadline test that answered yes is the one that caused the yield, so its name is
      // the one on top at that moment.
      const auto due = std::find_if(y.events.begin(), y.events.end(), [](const Event &e) { return e.kind == Ev::kQuery && e.value; });
      ASSERT_NE(due, y.events.end());
      EXPECT_STREQ(due->name, fn_name(0x85, r.handler).c_str()) << "yield at $" << at;
    }
    // Without this the test would pass if the range matched nothing. Three is what the shortest
    // case gives: $8D4F running into slot 4 stops at $8D6B, $8D70 and $8D75.
    EXPECT_GE(in_level, 3);
  }
}

// A nonzero result counts the frames still to be left. Each function on the way out takes one off,
// so 5 from the callee becomes 4 here, and the handler must neither make its second call nor enter
// the next level.
TEST_F(TimelineLevelsTest, ACalleeSkipEndsTheHandlerAtOnce) {
  // With M set the object routine goes to the interpreter, which answers a
  // skip of 5 frames: the handler returns 4 and nothing after the call runs.
  for (const HandlerRow &h : handlers()) {
    if (h.routine == 0x8CCF || h.routine == 0x8CDE) continue;  // no call
    SCOPED_TRACE(testing::Message() << "handler $" << std::hex << h.routine);
    boot(0x85);
    tl::timeline_state(&g_cpu, 0x85);
    kit_reset();
    g_kit.call_result = 5;
    g_kit.log = true;
    g_cpu.m = 1;
    // Done after the flag change so that the packed status register agrees with it before the
    // routine starts.
    cpu_mirrors_to_p(&g_cpu);
    push16_frame(kDriverAddr);
    g_cpu.host_return_valid = 2;
    // The handler rows hold addresses, not functions, so the function comes from the dispatch
    // table; body 0 is the one for 16-bit A and X.
    const DispatchEntry *row = nullptr;
    for (uint32_t i = 0; i < g_dispatch_table_count; i++)
      if (g_dispatch_table[i].pc == (0x850000u | h.routine)) row = &g_dispatch_table[i];
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->body[0](&g_cpu), 4u);
    g_kit.log = false;
    // Exactly one, also for handlers with two JSRs such as $8C4A: the second is not reached.
    ASSERT_EQ(std::count_if(g_kit.events.begin(), g_kit.events.end(), [](const Event &e) { return e.kind == Ev::kCall; }), 1);
    EXPECT_TRUE(std::none_of(g_kit.events.begin(), g_kit.events.end(), [](const Event &e) { return e.kind == Ev::kTail; }));
    // The next level's count would be 1 if the chain had continued. Slot 7 has no next level, so
    // slot 0's count stands in there.
    EXPECT_EQ(get16(counter(h.object + 1 < 8 ? h.object + 1 : 0)), 0) << "the chain did not go on";
    EXPECT_EQ(g_korvex_stack_top, 0);
  }
}

// The last steps first lower the word at $0280 if $008A is set, and only then compare slot 0's
// count. So at 978 with walking on, $1234 is decremented and then overwritten with $B0D0. Counts
// 978 and 1026 place the word and set the flag; 1010 and 1133 store $E0F0 and clear it.
TEST_F(TimelineLevelsTest, LastStepsWalkShowAndHideSprite32) {
  struct Row {
    uint16_t count, walking;
    uint16_t position_before, position_after, walking_after;
    std::vector<uint16_t> resumes;
  };
  const Row rows[] = {
      {500, 0, 0x1234, 0x1234, 0, {0x8E96, 0x8E96, 0x8E9D, 0x8EA7, 0x8EAC, 0x8EB1, 0x8EB6, 0x8EBE}},
      {978, 0, 0xE0F0, 0xB0D0, 1, {0x8E96, 0x8E96, 0x8E9D, 0x8EBF, 0x8F14, 0x8F14, 0x8EC5, 0x8EBE}},
      {978, 1, 0x1234, 0xB0D0, 1,
       {0x8E96, 0x8E96, 0x8E9A, 0x8F24, 0x8F24, 0x8E9D, 0x8EBF, 0x8F14, 0x8F14, 0x8EC5, 0x8EBE}},
      {990, 1, 0xB0C4, 0xB0C3, 1,
       {0x8E96, 0x8E96, 0x8E9A, 0x8F24, 0x8F24, 0x8E9D, 0x8EA7, 0x8EAC, 0x8EB1, 0x8EB6, 0x8EBE}},
      {1010, 1, 0xB0B0, 0xE0F0, 0,
       {0x8E96, 0x8E96, 0x8E9A, 0x8F24, 0x8F24, 0x8E9D, 0x8EA7, 0x8EDB, 0x8F14, 0x8F14, 0x8EE1, 0x8EBE}},
      {1026, 0, 0xE0F0, 0xB08E, 1, {0x8E96, 0x8E96, 0x8E9D, 0x8EA7, 0x8EAC, 0x8ECD, 0x8F14, 0x8F14, 0x8ED3, 0x8EBE}},
      {1133, 1, 0xB025, 0xE0F0, 0,
       {0x8E96, 0x8E96, 0x8E9A, 0x8F24, 0x8F24, 0x8E9D, 0x8EA7, 0x8EAC, 0x8EB1, 0x8EDB, 0x8F14, 0x8F14, 0x8EE1, 0x8EBE}},
  };
  for (uint8_t bank : kBanks) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " count " << std::dec << r.count
                                      << " walking " << r.walking);
      auto setup = [&](CpuState *) {
        put16(counter(0), r.count);
        // If this count were read, 1618 would call $8F84, which clears every slot's count; finding
        // 1618 afterwards rules that out.
        put16(counter(7), 1618);  // slot $1700's count is not the clock
        put16(0x008A, r.walking);
        put16(0x0280, r.position_before);
      };
      EXPECT_EQ(differential(pass_case(bank, 0x8E96, setup)), in_bank(bank, r.resumes));
      const Outcome o = run(pass_case(bank, 0x8E96, setup), Path::kTranslated);
      EXPECT_EQ(o.word(0x0280), r.position_after);
      EXPECT_EQ(o.word(0x008A), r.walking_after);
      EXPECT_EQ(o.word(counter(7)), 1618);
    }
  }
  // Walking and no count met: 6 + 6 + 13 + 4 x 5 + 1 + 6 cycles, and the
  // step's 22.
  const Called c = tl::call(*this, 0x85, bank_85_8E96_M0X0, [](CpuState *) {
    put16(counter(0), 990);
    put16(0x008A, 1);
  });
  // The terms are LDA and BEQ 6, JSR 6, LDX with LDA, CMP and BEQ 13, four more compares at 5, 1
  // for the taken BNE and 6 for the RTS. The step's 22 are DEC 8, LDA 3, STA 5 and RTS 6.
  EXPECT_EQ(c.out.cpu.cycles, 52u + 22u);
}

// At 1618 the last steps call $8F84, which walks the slot table, reloads each start record and
// clears each count and phase. Slot 0's count alone triggers it; the other slots are seeded too so
// that clearing all eight can be seen.
TEST_F(TimelineLevelsTest, TheCount1618SetsTheSceneUpAgain) {
  for (uint8_t bank : kBanks) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    auto setup = [](CpuState *) {
      for (int n = 0; n < 8; n++) {
        put16(counter(n), 1618);
        put16(phase(n), 2);
      }
      put16(0x008A, 1);
      // The object step's index is not part of the reset and must keep its value; 4 would be lost
      // if $0075 were cleared.
      put16(0x0075, 4);
    };
    // Only two blocks are looked for, the call site and the routine's entry; the full order is
    // left to the comparison inside differential().
    const std::vector<uint32_t> resumes = differential(pass_case(bank, 0x8E96, setup));
    EXPECT_NE(std::find(resumes.begin(), resumes.end(), (uint32_t)bank << 16 | 0x8EBB), resumes.end());
    EXPECT_NE(std::find(resumes.begin(), resumes.end(), (uint32_t)bank << 16 | 0x8F84), resumes.end());
    const Outcome o = run(pass_case(bank, 0x8E96, setup), Path::kTranslated);
    for (int n = 0; n < 8; n++) {
      EXPECT_EQ(o.word(counter(n)), 0) << n;
      EXPECT_EQ(o.word(phase(n)), 0) << n;
    }
    EXPECT_EQ(o.word(0x008A), 0);
    EXPECT_EQ(o.word(0x0280), 0xE0F0);
    EXPECT_EQ(o.word(0x0075), 4);
  }
}

// A row added or removed in $8B7A-$8FD8 of either bank must be mirrored in this list, because the
// found set has to equal the wanted one. $8B83 is absent as it is no entry of its own.
TEST_F(TimelineLevelsTest, DispatchRowsAndAliases) {
  const std::vector<uint16_t> both = {0x8B7A, 0x8BC2, 0x8BCE, 0x8BDA, 0x8BF0, 0x8BFB, 0x8C0D, 0x8C3E, 0x8C4A, 0x8C59,
                                      0x8C62, 0x8CA8, 0x8CB4, 0x8CC0, 0x8CCF, 0x8CD8, 0x8CDE, 0x8CE7, 0x8CF0, 0x8D28,
                                      0x8D34, 0x8D40, 0x8D4F, 0x8D5F, 0x8D82, 0x8D8E, 0x8D97, 0x8DBA, 0x8DC6, 0x8DDE,
                                      0x8E0F, 0x8E1B, 0x8E30, 0x8E3F, 0x8E48, 0x8E72, 0x8E7E, 0x8E8D, 0x8E96, 0x8EE6,
                                      0x8EE9, 0x8F0B, 0x8F14, 0x8F24, 0x8F2E, 0x8F63, 0x8F84, 0x8FB8};
  std::set<uint32_t> want;
  for (uint16_t a : both) want.insert({0x050000u | a, 0x850000u | a});
  // This routine has a row in bank $85 only, which makes the totals below 49 and 48.
  want.insert(0x858FD8);
  std::set<uint32_t> found;
  for (uint32_t i = 0; i < g_dispatch_table_count; i++) {
    const DispatchEntry &e = g_dispatch_table[i];
    const uint16_t a = (uint16_t)e.pc;
    if ((e.pc >> 16 != 0x05 && e.pc >> 16 != 0x85) || a < 0x8B7A || a > 0x8FD8) continue;
    found.insert(e.pc);
    SCOPED_TRACE(testing::Message() << std::hex << e.pc);
    EXPECT_NE(e.body[0], nullptr);
    // Bodies are indexed by M * 2 + X. Only the mode with both flags clear has a function, so the
    // other three must stay null.
    EXPECT_EQ(e.body[1], nullptr);
    EXPECT_EQ(e.body[2], nullptr);
    EXPECT_EQ(e.body[3], nullptr);
  }
  EXPECT_EQ(found, want);
  EXPECT_EQ(std::count_if(found.begin(), found.end(), [](uint32_t pc) { return pc >> 16 == 0x85; }), 49);
  EXPECT_EQ(std::count_if(found.begin(), found.end(), [](uint32_t pc) { return pc >> 16 == 0x05; }), 48);

  // $05:8FD8 has no row; the mirror retry finds bank $85's function for
  // mode 0 only: a forced yield at its entry shows who was entered.
  boot(0x05);
  EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x058FD8), nullptr);
  EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x858FD8), bank_85_8FD8_M0X0);
  kit_reset();
  g_kit.log = true;
  // The very first deadline test expires, so the routine gives up at its entry and its name is the
  // first event logged.
  g_kit.force_deadline_at = 0;
  EXPECT_EQ(cpu_dispatch_pc_from(&g_cpu, 0x058FD8, g_cpu.s, 0x05E000), kKorvexYieldResult);
  g_kit.log = false;
  ASSERT_FALSE(g_kit.events.empty());
  EXPECT_STREQ(g_kit.events[0].name, "bank_85_8FD8_M0X0");
  for (uint8_t mode = 1; mode < 4; mode++) {
    // Splits the index back into flags: mode 1 is X alone, 2 is M alone, 3 is both.
    g_cpu.m = mode >> 1;
    g_cpu.xflag = mode & 1;
    EXPECT_EQ(_cpu_dispatch_lookup(&g_cpu, 0x858B7A), nullptr) << (int)mode;
    EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x058FD8), 0) << (int)mode;
  }

  // An alias with X set runs the routine in the interpreter and returns 0.
  Called c = tl::call(*this, 0x85, bank_85_8EE6, [](CpuState *cpu) {
    cpu->xflag = 1;
    cpu->x = 0x40;
    cpu->a = 0x1234;
  });
  EXPECT_EQ(c.result, 0u);
  ASSERT_EQ(c.out.of(Ev::kDispatch).size(), 1u);
  EXPECT_EQ(c.out.of(Ev::kDispatch)[0].addr, 0x858EE6u);
  // With 8-bit X = $40 the routine's STA $22,X lands at $22 + $40 = $62, and A is still 16 bits
  // wide, so the whole word arrives.
  EXPECT_EQ(c.out.word(0x0062), 0x1234);
}

}  // namespace
}  // namespace gamekit
