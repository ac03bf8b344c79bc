// The differential check for routines whose blocks count an absolute
// indexed store or read-modify-write made with 16-bit index registers at
// the processor's documented cycles, where the kit's interpreter charges one
// cycle more. The check allows exactly that: one cycle, at the clocks per
// cycle of the bank of the translated routine that made it, for every such
// write the predicate picks out of the translated run's bus writes (one
// write per instruction: for a 16-bit read-modify-write, whose two byte
// writes are both logged, name the low byte's address only), together with
// the DRAM refresh time the shorter run may have been charged less.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/cpu_state.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {

inline Outcome allow_wide_indexed_writes(const Outcome &ref, Outcome got, const WritePredicate &picked) {
  uint64_t cycles = 0, clocks = 0;
  for (const Event &e : got.events) {
    if ((e.kind != Ev::kWrite8 && e.kind != Ev::kWrite16) || !picked(e)) continue;
    cycles++;
    clocks += cpu_clocks_per_cycle(routine_bank(e.name));
  }
  got.cpu.cycles += cycles;
  got.cpu.master += clocks;
  if (got.cpu.master < ref.cpu.master && (ref.cpu.master - got.cpu.master) % 40 == 0 &&
      ref.cpu.master - got.cpu.master <= 40 * (1 + clocks / 1364))
    got.cpu.master = ref.cpu.master;
  return got;
}

// The kit's differential check (the interpreter's run, the translated run,
// and one run with a forced yield at each deadline test the translated run
// made, or at those the sample takes) with the allowance; returns the
// forced yields' resume addresses.
inline std::vector<uint32_t> wide_store_differential(GameKitTest &k, const Case &c, const WritePredicate &picked,
                                                     const YieldSample &sample = {}) {
  const Outcome ref = k.run(c, Path::kInterpreter);
  const Outcome tr = k.run(c, Path::kTranslated);
  EXPECT_EQ(ref.end, RunEnd::kAddress) << "the listing did not come back to its driver";
  GameKitTest::expect_same(ref, allow_wide_indexed_writes(ref, tr, picked), "translated");
  EXPECT_TRUE(tr.yields().empty());
  EXPECT_GT(tr.queries, 0) << "no translated routine ran";
  std::vector<int> counted;  // the deadline tests the sample counts, in order
  int tests = 0;
  for (const Event &e : tr.events) {
    if (e.kind != Ev::kQuery) continue;
    if (sample.counts(e.name)) counted.push_back(tests);
    tests++;
  }
  std::vector<uint32_t> resumes;
  const bool failed_before = ::testing::Test::HasFailure();
  for (int i = 0; i < (int)counted.size(); i++) {
    if (!sample.takes(i, (int)counted.size())) continue;
    const int q = counted[i];
    const Outcome y = k.run(c, Path::kTranslated, q);
    std::ostringstream what;
    what << "yield at deadline test " << q;
    GameKitTest::expect_same(ref, allow_wide_indexed_writes(ref, y, picked), what.str());
    const std::vector<uint32_t> ys = y.yields();
    EXPECT_EQ(ys.size(), 1u) << what.str();
    resumes.push_back(ys.empty() ? 0 : ys[0]);
    if (!failed_before && ::testing::Test::HasFailure()) break;  // one report, not one per yield
  }
  return resumes;
}

}  // namespace gamekit
