// Dispatch look-ups over a table of the full size (948 rows spread over the
// game's banks as the real table is), installed as the program. Each
// benchmark iteration is one look-up; the "allocs" counter counts heap
// allocations made while looking up (it must stay 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <set>
#include <vector>

#include "console/snes/snes.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"

namespace {

std::atomic<uint64_t> s_allocs{0};

uint32_t body(CpuState *) { return 0; }

struct Program {
  std::vector<DispatchEntry> rows;
  std::vector<uint32_t> hits;         // rows with a body for M0X0
  std::vector<uint32_t> twin_only;    // addresses whose row is only in the mirror twin
  std::vector<uint32_t> misses;       // addresses without any row

  Program() {
    const struct {
      uint8_t bank;
      int rows;
    } banks[] = {{0x00, 67}, {0x01, 124}, {0x04, 8}, {0x05, 114}, {0x80, 66},
                 {0x81, 175}, {0x83, 12}, {0x84, 77}, {0x85, 305}};
    std::mt19937 rng(948);
    for (const auto &b : banks) {
      // Addresses spread over the bank's upper half, kept unique and sorted.
      std::vector<uint32_t> pcs;
      while ((int)pcs.size() < b.rows) {
        uint32_t pc = (uint32_t)b.bank << 16 | (0x8000 + (rng() & 0x7FFF));
        bool dup = false;
        for (uint32_t p : pcs) dup = dup || p == pc;
        if (!dup) pcs.push_back(pc);
      }
      for (uint32_t pc : pcs) {
        DispatchEntry e{};
        e.pc = pc;
        e.body[0] = body;
        rows.push_back(e);
      }
    }
    std::sort(rows.begin(), rows.end(), [](const DispatchEntry &a, const DispatchEntry &b) { return a.pc < b.pc; });
    std::set<uint32_t> present;
    for (const DispatchEntry &e : rows) present.insert(e.pc);
    auto has_row = [&](uint32_t pc) { return present.count(pc) != 0; };
    for (const DispatchEntry &e : rows) {
      hits.push_back(e.pc);
      if (!has_row(e.pc ^ 0x800000)) twin_only.push_back(e.pc ^ 0x800000);
    }
    while (misses.size() < 1024) {
      uint32_t pc = (uint32_t)(rng() % 6) << 16 | (0x8000 + (rng() & 0x7FFF));
      if (!has_row(pc) && !has_row(pc ^ 0x800000)) misses.push_back(pc);
    }
    std::shuffle(hits.begin(), hits.end(), rng);
    std::shuffle(twin_only.begin(), twin_only.end(), rng);
  }
};

Program &program() {
  static Program p;
  return p;
}

void install(benchmark::State &state) {
  Program &p = program();
  cpu_select_program(p.rows.data(), (uint32_t)p.rows.size(), nullptr, 0);
  cpu_state_init(&g_cpu, g_ram);
  g_cpu.m = g_cpu.xflag = 0;
  state.counters["rows"] = (double)p.rows.size();
}

template <class F>
void run(benchmark::State &state, const std::vector<uint32_t> &pcs, F lookup) {
  install(state);
  size_t i = 0;
  uint64_t allocs0 = s_allocs.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(pcs[i]));
    if (++i == pcs.size()) i = 0;
  }
  state.counters["allocs"] = (double)(s_allocs.load() - allocs0);
  cpu_select_program(nullptr, 0, nullptr, 0);
}

void BM_LookupHit(benchmark::State &state) {
  run(state, program().hits, [](uint32_t pc) { return _cpu_dispatch_lookup(&g_cpu, pc); });
}
BENCHMARK(BM_LookupHit);

void BM_LookupMiss(benchmark::State &state) {
  run(state, program().misses, [](uint32_t pc) { return _cpu_dispatch_lookup(&g_cpu, pc); });
}
BENCHMARK(BM_LookupMiss);

void BM_HasEntryThroughTheMirror(benchmark::State &state) {
  run(state, program().twin_only, [](uint32_t pc) { return cpu_dispatch_has_entry(&g_cpu, pc); });
}
BENCHMARK(BM_HasEntryThroughTheMirror);

}  // namespace

// Counts every heap allocation of the benchmark program. GCC takes the
// replacement's malloc/free pairing for a mismatch once new and delete are
// inlined; they are the pair of this replacement.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t size) {
  s_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void *p = malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop
