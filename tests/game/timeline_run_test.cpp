// Whole runs of the timeline: 1,700 driver calls from a cleared state,
// natively and in the interpreter on the same listing (with and without
// forced yields), the schedule every level keeps, sprite 32's walk, the
// restart at 1618, and one pass made near the call-name stack's depth cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "game/timeline/timeline.h"
#include "tests/game/timeline_listings.h"

namespace gamekit {
namespace {

using tl::counter;
using tl::phase;

constexpr int kPasses = 1700;
constexpr uint32_t kDriverCall = 0x85E000;

// What the native run is looked at after each pass.
struct PassState {
  std::array<uint16_t, 8> counters, phases;
  uint16_t sprite32, walking, sprite34_tile;
};

class TimelineRunTest : public GameKitTest {
 protected:
  void SetUp() override {
    tl::place_timeline(*this);
    code(kDriverCall).jsr(0x8B7A).stp();
  }

  struct Run {
    std::map<int, std::vector<uint8_t>> ram;  // every 100th pass
    std::map<int, std::pair<uint64_t, uint64_t>> clocks;  // master, cycles
    std::vector<PassState> passes;                        // [0] before the first
    int yields = 0;
  };

  // kPasses driver calls on one console. With `yields`, pass p forces a
  // yield at its deadline test p mod 53 (when it makes that many).
  Run whole_run(Path path, bool yields) {
    Run r;
    boot(0x85);
    kit_reset();
    tl::timeline_state(&g_cpu, 0x85);
    r.passes.push_back(look());
    for (int pass = 1; pass <= kPasses; pass++) {
      g_kit.deadline_queries = 0;
      g_kit.force_deadline_at = yields ? pass % 53 : -1;
      g_kit.log = yields;
      g_kit.events.clear();
      RunOptions o;
      o.stop_pc = kDriverCall + 3;
      o.bounce = path == Path::kTranslated;
      const RunEnd end = kit_run(kDriverCall, o);
      snes_refresh_charge();  // refresh time the last blocks ran into, as the kit's runs settle it
      if (end != RunEnd::kAddress) {
        ADD_FAILURE() << "pass " << pass << " did not come back";
        return r;
      }
      for (const Event &e : g_kit.events) r.yields += e.kind == Ev::kYield;
      EXPECT_EQ(g_cpu.s, 0x01F0) << pass;
      EXPECT_EQ(g_korvex_stack_top, 0) << pass;
      r.passes.push_back(look());
      if (pass % 100 == 0) {
        r.ram[pass].assign(g_ram, g_ram + sizeof(g_ram));
        r.clocks[pass] = {g_cpu.master, g_cpu.cycles};
      }
    }
    g_kit.log = false;
    return r;
  }

  static PassState look() {
    PassState s;
    for (int n = 0; n < 8; n++) {
      s.counters[n] = get16(counter(n));
      s.phases[n] = get16(phase(n));
    }
    s.sprite32 = get16(0x0280);
    s.walking = get16(0x008A);
    s.sprite34_tile = get16(0x028A);
    return s;
  }

  static void expect_same_runs(const Run &ref, const Run &got, const char *what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(got.ram.size(), ref.ram.size());
    for (const auto &[pass, ram] : ref.ram) {
      SCOPED_TRACE(testing::Message() << "pass " << pass);
      const std::vector<uint8_t> &g = got.ram.at(pass);
      const auto diff = std::mismatch(ram.begin(), ram.end(), g.begin());
      EXPECT_EQ(diff.first, ram.end()) << "work RAM differs first at $" << std::hex << (diff.first - ram.begin());
      EXPECT_EQ(got.clocks.at(pass), ref.clocks.at(pass)) << "master clock, cycles";
    }
  }
};

TEST_F(TimelineRunTest, NativeAndInterpretedRunsAgreeEveryHundredPasses) {
  const Run ref = whole_run(Path::kInterpreter, false);
  const Run native = whole_run(Path::kTranslated, false);
  expect_same_runs(ref, native, "native");
  const Run yielding = whole_run(Path::kTranslated, true);
  expect_same_runs(ref, yielding, "native with forced yields");
  EXPECT_GT(yielding.yields, kPasses / 2);
  EXPECT_EQ(native.yields, 0);
}

TEST_F(TimelineRunTest, EveryLevelKeepsItsScheduleAndTheSceneRestartsAt1618) {
  const Run r = whole_run(Path::kTranslated, false);
  ASSERT_EQ(r.passes.size(), (size_t)kPasses + 1);
  // The passes on which each slot's phase steps up.
  const std::vector<std::vector<int>> schedule = {
      {210, 498, 1106, 1130, 1338, 1426},
      {274, 562, 1170, 1394},
      {498, 535, 536, 574, 770, 1218, 1370},
      {338, 626, 1242, 1354, 1466},
      {766, 1058},
      {1194, 1384},
      {402, 572, 581, 706},
      {866, 1008, 1138},
  };
  for (int n = 0; n < 8; n++) {
    SCOPED_TRACE(testing::Message() << "slot $" << std::hex << 0x1000 + 0x100 * n);
    std::vector<int> steps;
    for (int p = 1; p <= kPasses; p++)
      if (r.passes[p].phases[n] > r.passes[p - 1].phases[n]) steps.push_back(p);
    std::vector<int> want = schedule[n];
    for (int t : schedule[n])
      if (t + 1618 <= kPasses) want.push_back(t + 1618);
    EXPECT_EQ(steps, want);
    // Counters advance together with slot $1000's.
    for (int p = 1; p <= kPasses; p++) ASSERT_EQ(r.passes[p].counters[n], r.passes[p].counters[0]) << p;
  }
  // Pass 1618 sets everything up again; the next counts 1, phase 0.
  for (int n = 0; n < 8; n++) {
    EXPECT_EQ(r.passes[1618].counters[n], 0);
    EXPECT_EQ(r.passes[1618].phases[n], 0);
    EXPECT_EQ(r.passes[1619].counters[n], 1);
    EXPECT_EQ(r.passes[1619].phases[n], 0);
  }
  EXPECT_EQ(r.passes[1617].counters[0], 1617);
  // Slot $1600 spends exactly the passes 572-580 in phase 2, and sprite 34
  // is flipped on each of them.
  int in_phase2 = 0;
  for (int p = 1; p <= 1618; p++) in_phase2 += r.passes[p].phases[6] == 2;
  EXPECT_EQ(in_phase2, 9);
  EXPECT_EQ(r.passes[571].phases[6], 1);
  EXPECT_EQ(r.passes[580].phases[6], 2);
  for (int p = 572; p <= 580; p++) EXPECT_NE(r.passes[p].sprite34_tile, r.passes[p - 1].sprite34_tile) << p;
}

TEST_F(TimelineRunTest, Sprite32WalksBetweenItsCounts) {
  const Run r = whole_run(Path::kTranslated, false);
  ASSERT_EQ(r.passes.size(), (size_t)kPasses + 1);
  for (int p = 1; p < 978; p++) EXPECT_EQ(r.passes[p].walking, 0) << p;
  EXPECT_EQ(r.passes[978].sprite32, 0xB0D0);
  EXPECT_EQ(r.passes[978].walking, 1);
  for (int p = 979; p < 1010; p++) {
    EXPECT_EQ(r.passes[p].sprite32, (uint16_t)(r.passes[p - 1].sprite32 - 1)) << p;
    EXPECT_EQ(r.passes[p].walking, 1) << p;
  }
  EXPECT_EQ(r.passes[1010].sprite32, 0xE0F0);
  EXPECT_EQ(r.passes[1010].walking, 0);
  for (int p = 1011; p < 1026; p++) EXPECT_EQ(r.passes[p].sprite32, 0xE0F0) << p;
  EXPECT_EQ(r.passes[1026].sprite32, 0xB08E);
  EXPECT_EQ(r.passes[1026].walking, 1);
  EXPECT_EQ(r.passes[1132].sprite32, (uint16_t)(0xB08E - 106));
  EXPECT_EQ(r.passes[1133].sprite32, 0xE0F0);
  EXPECT_EQ(r.passes[1133].walking, 0);
  EXPECT_EQ(r.passes[1618].sprite32, 0xE0F0);
}

TEST_F(TimelineRunTest, APassNearTheDepthCapEndsAsOneAtTheBottom) {
  // Pass 1618 from the last phases: the deepest pass (the set-up and its
  // record loads under the last level). Started with 55 names already on
  // the call-name stack, its innermost pushes are refused; the memory it
  // leaves, its time and the outer names are those of a pass started on an
  // empty stack.
  auto last_phases = [](CpuState *cpu) {
    tl::timeline_state(cpu, 0x85);
    const uint16_t phases[] = {6, 4, 7, 5, 2, 2, 4, 3};
    for (int n = 0; n < 8; n++) {
      put16(counter(n), 1617);
      put16(phase(n), phases[n]);
    }
  };
  const Case flat{0x858B7A, 2, last_phases};
  const Outcome ref = run(flat, Path::kTranslated);
  const Case deep{0x858B7A, 2, [&](CpuState *cpu) {
                    last_phases(cpu);
                    for (int i = 0; i < 55; i++) KorvexStackPush("outer");
                  }};
  const Outcome got = run(deep, Path::kTranslated);
  EXPECT_EQ(got.end, RunEnd::kAddress);
  EXPECT_EQ(got.cpu.s, ref.cpu.s);
  EXPECT_EQ(got.cpu.cycles, ref.cpu.cycles);
  EXPECT_EQ(got.cpu.master, ref.cpu.master);
  EXPECT_TRUE(std::equal(ref.ram.begin(), ref.ram.end(), got.ram.begin()));
  for (int n = 0; n < 8; n++) EXPECT_EQ(got.word(counter(n)), 0) << n;
  EXPECT_EQ(got.stack_depth, 55);
  for (int i = 0; i < 55; i++) EXPECT_STREQ(g_korvex_stack[i], "outer") << i;
  EXPECT_EQ(g_korvex_stack_state.refused, 0);
  // The set-up ran without a slot of its own: its pushes were refused.
  const std::vector<std::string> flat_trace = tl::trace(ref), deep_trace = tl::trace(got);
  EXPECT_NE(std::find(flat_trace.begin(), flat_trace.end(), "bank_85_8F84_M0X0"), flat_trace.end());
  EXPECT_EQ(std::find(deep_trace.begin(), deep_trace.end(), "bank_85_8F84_M0X0"), deep_trace.end());
}

}  // namespace
}  // namespace gamekit
