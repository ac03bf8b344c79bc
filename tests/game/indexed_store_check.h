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

using WritePredicate = std::function<bool(const Event &)>;

// Addresses are 24-bit; ones below $10000 name that address in any bank
// (stores through the data bank).
inline bool same_write_address(uint32_t want, uint32_t addr) {
  return want < 0x10000 ? want == (addr & 0xFFFF) : want == addr;
}

// Writes to [lo, hi) made while `routine` is the running translated routine.
inline WritePredicate writes_by(const char *routine, uint32_t lo, uint32_t hi) {
  return [=](const Event &e) {
    const uint32_t a = hi <= 0x10000 ? (e.addr & 0xFFFF) : e.addr;
    return a >= lo && a < hi && e.name && strcmp(e.name, routine) == 0;
  };
}
// Writes at exactly these addresses made while `routine` runs.
inline WritePredicate writes_at(const char *routine, std::initializer_list<uint32_t> addrs) {
  const std::vector<uint32_t> v(addrs);
  return [=](const Event &e) {
    if (!e.name || strcmp(e.name, routine) != 0) return false;
    for (uint32_t a : v)
      if (same_write_address(a, e.addr)) return true;
    return false;
  };
}
// Any of several predicates.
inline WritePredicate no_writes() {
  return [](const Event &) { return false; };
}
inline WritePredicate any_of(std::initializer_list<WritePredicate> ps) {
  const std::vector<WritePredicate> v(ps);
  return [=](const Event &e) {
    for (const WritePredicate &p : v)
      if (p(e)) return true;
    return false;
  };
}

// The bank of a routine function's name ("bank_84_F5A1_M0X0" -> $84).
inline uint8_t routine_bank(const char *name) {
  if (!name || strncmp(name, "bank_", 5) != 0) return 0;
  return (uint8_t)strtoul(std::string(name + 5, 2).c_str(), nullptr, 16);
}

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

// Which deadline tests of a long run get a forced yield: with `routines`
// named, only the tests those translated routines make are counted; of the
// tests counted, the first `head`, then every `stride`-th, the last
// `tail`, and those listed in `at`.
struct YieldSample {
  int head = 1 << 30, stride = 1, tail = 0;
  std::vector<int> at = {};
  std::vector<std::string> routines = {};
  bool takes(int i, int count) const {
    for (int a : at)
      if (a == i) return true;
    return i < head || (i - head) % stride == 0 || i >= count - tail;
  }
  bool counts(const char *name) const {
    if (routines.empty()) return true;
    for (const std::string &r : routines)
      if (name && r == name) return true;
    return false;
  }
};
// The entries of a full resume path (of the tests counted) that a sample
// keeps.
inline std::vector<uint32_t> sampled(const std::vector<uint32_t> &path, const YieldSample &s) {
  std::vector<uint32_t> v;
  for (int i = 0; i < (int)path.size(); i++)
    if (s.takes(i, (int)path.size())) v.push_back(path[i]);
  return v;
}
// A sample with a forced yield at the first pass of every block of a path,
// and at its last test.
inline YieldSample first_pass_of_each(const std::vector<uint32_t> &path, std::vector<std::string> routines = {}) {
  YieldSample s{0, 1 << 30, 1};
  s.routines = std::move(routines);
  std::vector<uint32_t> seen;
  for (int i = 0; i < (int)path.size(); i++) {
    bool known = false;
    for (uint32_t a : seen) known = known || a == path[i];
    if (known) continue;
    seen.push_back(path[i]);
    s.at.push_back(i);
  }
  return s;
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
