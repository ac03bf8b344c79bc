// Test kit of the translated game routines.
//
// - A synthetic cartridge (testkit::CartBuilder) holding hand-assembled
//   listings (Asm), started as a console for every run.
// - An event log of every bus write made through cpu_write8/cpu_write16,
//   every interpreter fallback and every yield, in order, each with the
//   master clock and cycle count at that moment (kit_bridge.cpp sees these
//   calls through the linker's symbol wrapping; see extra.cmake).
// - A switch that makes the k-th deadline test of translated code answer
//   true (forced yield at block k), and one that answers by a master-clock
//   deadline.
// - The kit's own interpreter runs: the reference run of a listing, and
//   the fallbacks of translated code while the kit stands in for the bridge
//   (the default). Every interpreted instruction is charged its cycles at
//   the clocks per cycle of its bank, the rate translated code charges, so
//   that both runs keep the same master clock. Calls to addresses with a
//   translated routine are handed to it (bounce) in translated runs; after
//   a yield the run continues at the recorded address.
// - The differential check (GameKitTest::differential): a listing run once
//   by the interpreter and once through its translated routine, then once
//   more with a forced yield at every deadline test the translated run made
//   (or at those DiffOptions::yields chooses); registers, flags, memory,
//   master clock, cycles and the bus-write log must agree every time, but
//   for the timing allowances DiffOptions names.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/cpu/interp816.h"
#include "console/snes/snes.h"
#include "machine/session.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/korvex_stack.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "tests/game/kit/asm.h"

namespace gamekit {

// ---- Event log ----

enum class Ev : char {
  kWrite8 = 'w',
  kWrite16 = 'W',
  kCall = 'C',        // interp_tier_run_call_frame / interp_tier_run_call
  kTail = 'T',        // interp_tier_dispatch_tail
  kBalanced = 'B',    // interp_tier_dispatch_balanced
  kDispatch = 'D',    // interp_tier_dispatch
  kPopped = 'P',      // interp_tier_dispatch_popped_return
  kRewritten = 'R',   // interp_tier_dispatch_rewritten_return
  kYield = 'Y',       // interp_bridge_lle_yield_unwind
  kQuery = 'Q',       // a deadline test of translated code
};

struct Event {
  Ev kind;
  uint32_t addr;    // write address / fallback target / resume address
  uint32_t site;    // fallback call site
  uint32_t value;   // written value; frame kind of a call or tail; answer of a query
  uint16_t s;       // S at the event (entry S for tails)
  uint64_t master;  // clocks and cycles at the event
  uint64_t cycles;
  const char *name;  // routine on top of the call-name stack
  bool operator==(const Event &o) const {
    return kind == o.kind && addr == o.addr && site == o.site && value == o.value;
  }
};

inline bool is_write(const Event &e) { return e.kind == Ev::kWrite8 || e.kind == Ev::kWrite16; }

inline std::string describe(const Event &e) {
  std::ostringstream o;
  o << (char)e.kind << std::hex << " $" << e.addr;
  if (e.kind == Ev::kWrite8 || e.kind == Ev::kWrite16)
    o << "=" << e.value;
  else if (e.site || e.kind != Ev::kYield)
    o << " site $" << e.site << " v" << e.value;
  return o.str();
}

// ---- Kit state (one per process) ----

struct KitState {
  bool log = false;                // record events
  bool own_bridge = true;          // fallbacks and yields by the kit, else the runtime's
  int force_deadline_at = -1;      // deadline test number that answers true
  uint64_t deadline_master = 0;    // non-zero: tests answer master >= this
  int deadline_queries = 0;        // deadline tests made since the run began
  bool in_bounce = false;          // tail and rewritten-return fallbacks yield to their target
  std::vector<uint32_t> stops;     // fallback targets that are not run (recorded only)
  std::vector<uint32_t> stand_ins; // callees a test replaces: never handed to their translation
  int64_t call_result = -1;        // >= 0: run_call_frame returns this without running
  bool unwind_active = false;      // a yield waits for the run that owns it
  uint32_t unwind_pc = 0;
  int run_depth = 0;               // kit interpreter runs in progress
  std::vector<Event> events;
};

extern KitState g_kit;

inline void kit_note(Ev kind, uint32_t addr, uint32_t site, uint32_t value, uint16_t s) {
  if (!g_kit.log) return;
  const char *top = g_korvex_stack_top > 0 ? g_korvex_stack[g_korvex_stack_top - 1] : "(none)";
  g_kit.events.push_back(
      Event{kind, addr & 0xFFFFFF, site & 0xFFFFFF, value, s, g_cpu.master, g_cpu.cycles, top});
}

inline bool kit_is_stop(uint32_t pc24) {
  for (uint32_t s : g_kit.stops)
    if (s == (pc24 & 0xFFFFFF)) return true;
  return false;
}

inline bool kit_is_stand_in(uint32_t pc24) {
  for (uint32_t s : g_kit.stand_ins)
    if (s == (pc24 & 0xFFFFFF)) return true;
  return false;
}

// ---- Interpreter runs on g_cpu ----

// Before the first frame the audio unit is paced by port accesses and by
// wall-clock time; the kit stops that clock, so both paths of a case give
// the unit the same cycles however fast the machine runs them.
inline uint64_t kit_pacing_ms() { return 1; }

inline uint8_t kit_bus_read(void *, uint32_t adr) { return cpu_read8(&g_cpu, (uint8_t)(adr >> 16), (uint16_t)adr); }
inline void kit_bus_write(void *, uint32_t adr, uint8_t v) {
  cpu_write8(&g_cpu, (uint8_t)(adr >> 16), (uint16_t)adr, v);
}
inline bool kit_same_bank_pair(uint32_t lo, uint32_t hi) { return hi == ((lo & 0xFF0000) | (uint16_t)(lo + 1)); }
inline bool kit_bus_read_word(void *, uint32_t lo, uint32_t hi, uint16_t *out) {
  if (!kit_same_bank_pair(lo, hi)) return false;
  *out = cpu_read16(&g_cpu, (uint8_t)(lo >> 16), (uint16_t)lo);
  return true;
}
inline bool kit_bus_write_word(void *, uint32_t lo, uint32_t hi, uint16_t v, int high_first) {
  if (high_first || !kit_same_bank_pair(lo, hi)) return false;
  cpu_write16(&g_cpu, (uint8_t)(lo >> 16), (uint16_t)lo, v);
  return true;
}

inline void kit_load(InterpCpu *ic, const CpuState *c) {
  ic->a = c->a;
  ic->x = c->x;
  ic->y = c->y;
  ic->s = c->s;
  ic->d = c->d;
  ic->db = c->db;
  ic->pb = c->pb;
  ic->m = c->m;
  ic->xflag = c->xflag;
  ic->e = c->e;
  ic->n = c->n;
  ic->v = c->v;
  ic->z = c->z;
  ic->c = c->c;
  ic->i = c->i;
  ic->dflag = c->dflag;
}

inline void kit_store(const InterpCpu *ic, CpuState *c) {
  c->a = ic->a;
  c->x = ic->x;
  c->y = ic->y;
  c->s = ic->s;
  c->d = ic->d;
  c->db = ic->db;
  c->pb = ic->pb;
  c->m = ic->m;
  c->xflag = ic->xflag;
  c->e = ic->e;
  c->n = ic->n;
  c->v = ic->v;
  c->z = ic->z;
  c->c = ic->c;
  c->i = ic->i;
  c->dflag = ic->dflag;
  cpu_mirrors_to_p(c);
}

inline InterpCpu kit_interp() {
  InterpCpu ic{};
  ic.read = kit_bus_read;
  ic.write = kit_bus_write;
  ic.read_word = kit_bus_read_word;
  ic.write_word = kit_bus_write_word;
  ic.brk_hook_enabled = 1;
  return ic;
}

// One instruction at the clocks per cycle of the bank it runs in.
inline void kit_step(InterpCpu *ic) {
  const uint8_t bank = ic->pb;
  const int cycles = interp816_runOpcode(ic);
  g_cpu.cycles += (uint64_t)cycles;
  g_cpu.master += (uint64_t)cycles * cpu_clocks_per_cycle(bank);
  snes_refresh_charge();
  g_cpu.master_at_block = g_cpu.master;
}

enum class RunEnd { kAddress, kReturn, kCap, kYield, kSkip };

struct RunOptions {
  uint32_t stop_pc = 0xFFFFFFFF;  // ends before executing this address
  bool until_return = false;      // ends when an RTS/RTL pulls S above exit_s
  uint16_t exit_s = 0;
  bool bounce = false;            // hand calls to translated routines
  int cap = 200000;
};

// Runs the interpreter on g_cpu from pc24. The outermost run owns yields
// and continues at their address; a nested run (a fallback) ends with
// kYield and leaves the record to its caller.
inline RunEnd kit_run(uint32_t pc24, const RunOptions &opt) {
  InterpCpu ic = kit_interp();
  kit_load(&ic, &g_cpu);
  ic.pb = (uint8_t)(pc24 >> 16);
  ic.pc = (uint16_t)pc24;
  g_kit.run_depth++;
  const bool outermost = g_kit.run_depth == 1;
  RunEnd end = RunEnd::kCap;
  for (int step = 0; step < opt.cap; step++) {
    const uint32_t here = (uint32_t)ic.pb << 16 | ic.pc;
    if (here == opt.stop_pc) {
      end = RunEnd::kAddress;
      break;
    }
    const uint8_t op = kit_bus_read(nullptr, here);
    kit_step(&ic);
    if (opt.until_return && (op == 0x60 || op == 0x6B) && (uint16_t)(ic.s - opt.exit_s) < 0x8000 &&
        ic.s != opt.exit_s) {
      end = RunEnd::kReturn;
      break;
    }
    if (!opt.bounce || !(op == 0x20 || op == 0x22 || op == 0xFC)) continue;
    const uint32_t target = (uint32_t)ic.pb << 16 | ic.pc;
    kit_store(&ic, &g_cpu);
    if (!cpu_dispatch_has_entry(&g_cpu, target) || kit_is_stand_in(target)) continue;
    const uint32_t r = cpu_dispatch_pc_paired(&g_cpu, target, op == 0x22 ? 3 : 2);
    kit_load(&ic, &g_cpu);
    if (g_kit.unwind_active) {
      if (!outermost) {
        end = RunEnd::kYield;
        break;
      }
      g_kit.unwind_active = false;
      ic.pb = (uint8_t)(g_kit.unwind_pc >> 16);
      ic.pc = (uint16_t)g_kit.unwind_pc;
      continue;
    }
    if (r != 0) {
      end = RunEnd::kSkip;
      break;
    }
    ic.pb = (uint8_t)(here >> 16);
    ic.pc = (uint16_t)(here + (op == 0x22 ? 4 : 3));
  }
  kit_store(&ic, &g_cpu);
  g_kit.run_depth--;
  return end;
}

// ---- Fallbacks and yields while the kit stands in for the bridge ----

inline uint32_t kit_yield(CpuState *cpu, uint32_t pc24) {
  kit_note(Ev::kYield, pc24, 0, 0, cpu->s);
  cpu_take_tailcall_return_context(nullptr, nullptr);
  g_kit.unwind_active = true;
  g_kit.unwind_pc = pc24 & 0xFFFFFF;
  return kKorvexYieldResult;
}

// Runs target as a call whose return frame of `kind` bytes is pushed.
inline uint32_t kit_run_call(CpuState *cpu, uint32_t target, uint8_t kind) {
  const uint16_t exit_s = cpu->s;
  if (g_kit.call_result >= 0) {
    cpu->s = (uint16_t)(exit_s + kind);
    return (uint32_t)g_kit.call_result;
  }
  if (kit_is_stop(target)) {
    cpu->s = (uint16_t)(exit_s + kind);
    return 0;
  }
  RunOptions o;
  o.until_return = true;
  o.exit_s = exit_s;
  o.bounce = true;
  const RunEnd end = kit_run(target, o);
  if (end == RunEnd::kYield) return kKorvexYieldResult;
  if (end != RunEnd::kReturn) cpu->s = (uint16_t)(exit_s + kind);
  if (cpu->s == (uint16_t)(exit_s + kind)) return 0;
  const int skip = cpu_resolve_post_return_skip(cpu->s);
  return skip > 0 ? (uint32_t)skip : 1;
}

// Runs target for the frame with this entry S until the code returns past it.
inline uint32_t kit_run_balanced(CpuState *cpu, uint32_t target, uint16_t entry_s, uint8_t kind) {
  if (kit_is_stop(target)) return 0;
  RunOptions o;
  o.until_return = true;
  o.exit_s = entry_s;
  o.bounce = true;
  const RunEnd end = kit_run(target, o);
  if (end == RunEnd::kYield) return kKorvexYieldResult;
  if (end != RunEnd::kReturn) cpu->s = (uint16_t)(entry_s + kind);
  return 0;
}

// ---- The console and the runs ----

// Work-RAM words and bytes for set-ups (not through the bus: no events).
inline void put16(uint32_t addr, uint16_t v) {
  g_ram[addr & 0x1FFFF] = (uint8_t)v;
  g_ram[(addr + 1) & 0x1FFFF] = (uint8_t)(v >> 8);
}
inline void put8(uint32_t addr, uint8_t v) { g_ram[addr & 0x1FFFF] = v; }
inline uint16_t get16(uint32_t addr) { return (uint16_t)(g_ram[addr & 0x1FFFF] | g_ram[(addr + 1) & 0x1FFFF] << 8); }


// Storage of the event logs and RAM copies of outcomes that are done, for
// the runs after them. A run of a whole mode sequence logs some hundred
// thousand events, and a differential check makes a run per forced yield:
// under AddressSanitizer every block of that size is fresh pages from the
// system, and taking them cost more than the runs themselves.
template <typename T>
struct KitSpares {
  static constexpr size_t kKept = 4;
  std::vector<std::vector<T>> kept;

  // The kept storage with the most room, empty; else a new vector.
  std::vector<T> take() {
    if (kept.empty()) return {};
    size_t best = 0;
    for (size_t i = 1; i < kept.size(); i++)
      if (kept[i].capacity() > kept[best].capacity()) best = i;
    std::vector<T> v = std::move(kept[best]);
    kept.erase(kept.begin() + (std::ptrdiff_t)best);
    v.clear();
    return v;
  }
  // Keeps v's storage, in place of the smallest kept when there are enough.
  void give(std::vector<T> &&v) {
    if (v.capacity() < 4096) return;
    if (kept.size() < kKept) {
      kept.push_back(std::move(v));
      return;
    }
    size_t small = 0;
    for (size_t i = 1; i < kept.size(); i++)
      if (kept[i].capacity() < kept[small].capacity()) small = i;
    if (kept[small].capacity() < v.capacity()) kept[small] = std::move(v);
  }
};
inline KitSpares<Event> &kit_spare_logs() {
  static KitSpares<Event> s;
  return s;
}
inline KitSpares<uint8_t> &kit_spare_rams() {
  static KitSpares<uint8_t> s;
  return s;
}

// A translated or interpreted run's outcome.
struct Outcome {
  CpuState cpu{};
  std::vector<uint8_t> ram;
  std::vector<Event> events;
  uint8_t memsel = 0;
  int queries = 0;
  int stack_depth = 0;
  bool context_pending = false;
  RunEnd end = RunEnd::kCap;

  Outcome() = default;
  Outcome(const Outcome &) = default;
  Outcome(Outcome &&) = default;
  Outcome &operator=(const Outcome &) = default;
  Outcome &operator=(Outcome &&) = default;
  ~Outcome() {
    kit_spare_rams().give(std::move(ram));
    kit_spare_logs().give(std::move(events));
  }

  // Takes the machine's state after a run: the CPU, a copy of work RAM and
  // the run's event log (g_kit.events is left empty).
  void take_run() {
    cpu = g_cpu;
    if (ram.capacity() < sizeof(g_ram)) ram = kit_spare_rams().take();
    ram.assign(g_ram, g_ram + sizeof(g_ram));
    events.clear();
    events.swap(g_kit.events);
  }

  template <typename Pred>
  size_t count(Pred pred) const {
    size_t n = 0;
    for (const Event &e : events) n += pred(e) ? 1 : 0;
    return n;
  }
  template <typename Pred>
  std::vector<Event> select(Pred pred) const {
    std::vector<Event> w;
    w.reserve(count(pred));
    for (const Event &e : events)
      if (pred(e)) w.push_back(e);
    return w;
  }
  std::vector<Event> writes() const { return select(is_write); }
  std::vector<Event> of(Ev kind) const {
    return select([kind](const Event &e) { return e.kind == kind; });
  }
  std::vector<uint32_t> yields() const {
    std::vector<uint32_t> y;
    for (const Event &e : events)
      if (e.kind == Ev::kYield) y.push_back(e.addr);
    return y;
  }
  uint16_t word(uint16_t addr) const { return (uint16_t)(ram[addr] | ram[(uint16_t)(addr + 1)] << 8); }
};

// Where the driver that calls the routine under test lives (bank of the
// routine, this address): JSR/JSL, then the end address.
constexpr uint16_t kDriverAddr = 0xE000;
constexpr uint64_t kStartMaster = 1000000;

enum class Path { kInterpreter, kTranslated };

struct Case {
  uint32_t routine;  // 24-bit address the driver calls
  int call = 2;      // 2 JSR, 3 JSL; 0: the run starts at the routine itself
  std::function<void(CpuState *)> setup;
  uint32_t stop = 0;  // with call 0: where the interpreted run ends
  int cap = 200000;   // interpreted instructions a run may take
};

// ---- Options of the differential check ----

// Picks bus writes out of a run's event log.
using WritePredicate = std::function<bool(const Event &)>;

// Addresses are 24-bit; ones below $10000 name that address in any bank
// (stores through the data bank).
inline bool same_write_address(uint32_t want, uint32_t addr) {
  return want < 0x10000 ? want == (addr & 0xFFFF) : want == addr;
}
// Writes to [lo, hi) made while `routine` is the running translated routine
// (a range within $10000 names those addresses in any bank).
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
inline WritePredicate no_writes() {
  return [](const Event &) { return false; };
}
// Any of several predicates.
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

// Which deadline tests of the translated run get a forced yield (one run
// each): with `routines` named, only the tests those translated routines
// make are counted; of the tests counted, the first `head`, then every
// `stride`-th (none with 0), the last `tail`, and those listed in `at`.
// The default takes every test.
struct YieldSample {
  int head = 1 << 30, stride = 1, tail = 0;
  std::vector<int> at = {};
  std::vector<std::string> routines = {};
  bool takes(int i, int count) const {
    for (int a : at)
      if (a == i) return true;
    return i < head || (stride > 0 && (i - head) % stride == 0) || i >= count - tail;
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
  YieldSample s{0, 0, 1};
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

// Chooses deadline tests by their number in the whole translated run and
// the routine making them.
using YieldPick = std::function<bool(int test, const std::string &routine)>;

// Yields only in the routines whose names hold one of the fragments.
inline YieldPick in_routines(std::vector<std::string> fragments) {
  return [fragments](int, const std::string &name) {
    for (const std::string &f : fragments)
      if (name.find(f) != std::string::npos) return true;
    return false;
  };
}

// The one documented timing difference between the interpreter and the
// routines: an absolute indexed store or read-modify-write (abs,X, abs,Y,
// (dp),Y) made while X is 16 bits wide costs the interpreter one cycle more
// than the routines' blocks count (they charge the data sheet's count).
// One of three ways to allow for it:
// - `writes` picks those instructions' bus writes out of the translated
//   code's (one write per instruction: for a 16-bit read-modify-write,
//   whose two byte writes are both logged, pick the low byte's only); each
//   is allowed one cycle at the clocks per cycle of `bank` (-1: the bank of
//   the routine named with the write), together with the DRAM refresh time
//   the shorter run may have been charged less. Exact otherwise.
// - `count` such instructions in the translated run: it must be exactly
//   that many cycles short of the interpreter's, and a run with a forced
//   yield at most that many (its master clock by their clocks and the
//   refresh time they bring).
// - `documented`: the reference run charges the documented counts itself
//   (documented_run); the translated run must match it cycle for cycle,
//   and a run with a forced yield, whose rest the interpreter finishes,
//   lies between it and the interpreter's run.
struct WideIndexCharge {
  WritePredicate writes = {};
  int bank = -1;
  uint64_t count = 0;
  bool documented = false;
  bool any() const { return writes || count || documented; }
};

struct DiffOptions {
  YieldSample yields = {};  // which deadline tests get a forced yield
  YieldPick pick = {};      // of those, the ones this chooses too (all when unset)
  WideIndexCharge wide_index = {};
  // Absolute indexed reads whose index carries the address into the next
  // bank while the 16-bit sum stays in the base's page: the routines count
  // the page-crossing cycle on the 16-bit sum, the interpreter on the
  // 24-bit address, one cycle more for each (at the clocks per cycle of the
  // routine's bank). A yield before such a read leaves it to the
  // interpreter.
  uint64_t wrapped_reads = 0;
  // Clocks and cycles not compared: for routines polling the DSP-1, whose
  // ready bit a translated block (accessing at its start) and the
  // interpreter (instruction by instruction) can see a poll apart.
  bool untimed = false;
  // Mends a known difference of a run with a forced yield (given the
  // reference) before the comparison; false leaves the run out of it.
  std::function<bool(const Outcome &ref, Outcome &got)> after_yield = {};
};

class GameKitTest : public ::testing::Test {
 public:
  void TearDown() override {
    if (g_snes) snes_free(g_snes);
    g_snes = nullptr;
    g_memsel = 0;
    rtl_apu_set_pacing_clock(nullptr);
    kit_reset();
    KorvexStackReset();
    g_tailcall_context_valid = 0;
  }

  // A fresh kit state; the event log keeps its storage, since every run of
  // a case logs about as many events as the one before.
  static void kit_reset() {
    std::vector<Event> events = std::move(g_kit.events);
    if (events.capacity() == 0) events = kit_spare_logs().take();
    events.clear();
    g_kit = KitState{};
    g_kit.events = std::move(events);
  }

  Asm code(uint32_t pc24) { return Asm(cart, pc24); }

  // The return frames a JSR or JSL at `site` pushes (for direct calls of
  // routine functions).
  static void push_byte(uint8_t v) { put8(g_cpu.s--, v); }
  static void push16_frame(uint16_t site) {
    push_byte((uint8_t)((site + 2) >> 8));
    push_byte((uint8_t)(site + 2));
  }
  static void push24_frame(uint8_t bank, uint16_t site) {
    push_byte(bank);
    push_byte((uint8_t)((site + 3) >> 8));
    push_byte((uint8_t)(site + 3));
  }

  // A leaf that counts its calls in the word at `counter` and returns
  // (RTS, or RTL for far callees).
  void stub(uint32_t pc24, uint16_t counter, bool far) {
    Asm a = code(pc24);
    a.inc_abs(counter);
    if (far)
      a.rtl();
    else
      a.rts();
  }

  // Starts the console on the cartridge as placed so far, with a clean CPU:
  // native mode, 16-bit registers, S = $01F0, D = 0, DB = 0, PB = bank.
  void boot(uint8_t pb) {
    cart.build_into(image);
    if (g_snes) snes_free(g_snes);
    RtlSessionReset();
    testkit::CapturedOutput captured;
    Snes *snes = SnesInit(image.data(), (int32_t)image.size());
    captured.err();
    captured.out();
    ASSERT_NE(snes, nullptr);
    g_memsel = 0;
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    g_cpu.i = 1;
    g_cpu.a = g_cpu.x = g_cpu.y = 0;
    g_cpu.s = 0x01F0;
    g_cpu.d = 0;
    g_cpu.db = 0;
    g_cpu.pb = pb;
    g_cpu.host_return_valid = 0;
    cpu_mirrors_to_p(&g_cpu);
    g_cpu.master = g_cpu.master_at_block = kStartMaster;
    g_cpu.cycles = 0;
    snes_refresh_state_set(0, kStartMaster);
    korvex_stack_session_reset();
    cpu_select_program(nullptr, 0, nullptr, 0);
    rtl_apu_set_pacing_clock(kit_pacing_ms);
    rtl_accumulate_apu_catchup();  // settles the wall-clock pacing at the stopped time
    g_snes->apu_catchup = 0;
  }

  // Runs a case through the kit's driver. force_k >= 0 forces a yield at
  // that deadline test of translated code.
  Outcome run(const Case &c, Path path, int force_k = -1) {
    const uint8_t bank = (uint8_t)(c.routine >> 16);
    const uint32_t driver = (uint32_t)bank << 16 | kDriverAddr;
    if (c.call) {
      Asm d = code(driver);
      if (c.call == 3)
        d.jsl(c.routine);
      else
        d.jsr((uint16_t)c.routine);
      d.stp();
    }
    boot(bank);
    Outcome out;
    if (HasFatalFailure()) return out;
    kit_reset();
    g_kit.stops = stops;
    g_kit.stand_ins = stand_ins;
    g_kit.in_bounce = in_bounce;
    g_kit.force_deadline_at = force_k;
    if (c.setup) c.setup(&g_cpu);
    g_kit.log = true;
    RunOptions o;
    o.stop_pc = c.call ? driver + (c.call == 3 ? 4 : 3) : c.stop;
    o.bounce = path == Path::kTranslated;
    o.cap = c.cap;
    if (c.call) {
      out.end = kit_run(driver, o);
    } else if (path == Path::kInterpreter || !cpu_dispatch_has_entry(&g_cpu, c.routine)) {
      out.end = kit_run(c.routine, o);
    } else {
      // Handed over through the dispatch table, as a run that starts at a
      // translated entry; after a yield the interpreter goes on from there.
      const uint32_t r = cpu_dispatch_pc_paired(&g_cpu, c.routine, 0);
      if (g_kit.unwind_active) {
        g_kit.unwind_active = false;
        out.end = kit_run(g_kit.unwind_pc, o);
      } else {
        out.end = r == 0 ? RunEnd::kAddress : RunEnd::kSkip;
      }
    }
    snes_refresh_charge();
    g_kit.log = false;
    out.take_run();
    out.memsel = g_memsel;
    out.queries = g_kit.deadline_queries;
    out.stack_depth = g_korvex_stack_top;
    out.context_pending = g_tailcall_context_valid != 0;
    return out;
  }

  // The differential check of one case; returns the resume address of the
  // yield forced at each deadline test chosen, in order.
  std::vector<uint32_t> differential(const Case &c, const DiffOptions &o = {});

  static void expect_same(const Outcome &ref, const Outcome &got, const std::string &what) {
    SCOPED_TRACE(what);
    const CpuState &r = ref.cpu, &g = got.cpu;
    EXPECT_EQ(got.end, RunEnd::kAddress);
    EXPECT_EQ(g.a, r.a);
    EXPECT_EQ(g.x, r.x);
    EXPECT_EQ(g.y, r.y);
    EXPECT_EQ(g.s, r.s);
    EXPECT_EQ(g.d, r.d);
    EXPECT_EQ(g.db, r.db);
    EXPECT_EQ(g.pb, r.pb);
    const uint8_t rf[] = {r.m, r.xflag, r.e, r.n, r.v, r.z, r.c, r.i, r.dflag};
    const uint8_t gf[] = {g.m, g.xflag, g.e, g.n, g.v, g.z, g.c, g.i, g.dflag};
    EXPECT_EQ(0, memcmp(rf, gf, sizeof(rf))) << "flags M X E N V Z C I D differ";
    EXPECT_EQ(g.master, r.master);
    EXPECT_EQ(g.cycles, r.cycles);
    EXPECT_EQ(got.memsel, ref.memsel);
    if (ref.ram.size() != got.ram.size() || memcmp(ref.ram.data(), got.ram.data(), ref.ram.size()) != 0) {
      for (size_t i = 0; i < ref.ram.size(); i++) {
        if (i >= got.ram.size() || ref.ram[i] != got.ram[i]) {
          ADD_FAILURE() << "work RAM differs first at $" << std::hex << i;
          break;
        }
      }
    }
    // The bus writes in order, walked in place: the runs of whole mode
    // sequences log some hundred thousand of them, and a check runs once
    // per forced yield.
    EXPECT_EQ(got.count(is_write), ref.count(is_write)) << "bus writes";
    auto rw = ref.events.begin(), gw = got.events.begin();
    for (size_t i = 0;; i++, ++rw, ++gw) {
      while (rw != ref.events.end() && !is_write(*rw)) ++rw;
      while (gw != got.events.end() && !is_write(*gw)) ++gw;
      if (rw == ref.events.end() || gw == got.events.end()) break;
      if (!(*rw == *gw)) {
        ADD_FAILURE() << "bus write " << i << ": " << describe(*gw) << ", interpreter " << describe(*rw);
        break;
      }
    }
    EXPECT_EQ(got.stack_depth, 0) << "call-name entries left";
    EXPECT_FALSE(got.context_pending) << "tail-call context left pending";
  }

  testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
  std::vector<uint8_t> image;
  std::vector<uint32_t> stops;  // fallback targets recorded, not run
  // Callees whose listing here is a test's stand-in: the interpreter runs
  // the stand-in even where the callee has a translation.
  std::vector<uint32_t> stand_ins;
  bool in_bounce = false;

};

// ---- Reference run with the documented timing ----

// (dp),Y reads: the interpreter adds a cycle when the index carries out of
// the pointer's page; the routines' blocks do not count one.
inline bool indirect_y_read(uint8_t op) {
  switch (op) {
    case 0x11: case 0x31: case 0x51: case 0x71: case 0xB1: case 0xD1: case 0xF1:
      return true;
    default:
      return false;
  }
}

inline bool interpreter_adds_index_write_cycle(uint8_t op) {
  switch (op) {
    case 0x91: case 0x99: case 0x9D: case 0x9E:              // STA (dp),Y / abs,Y / abs,X, STZ abs,X
    case 0x1E: case 0x3E: case 0x5E: case 0x7E:              // ASL ROL LSR ROR abs,X
    case 0xDE: case 0xFE:                                    // DEC INC abs,X
      return true;
    default:
      return false;
  }
}

// The interpreted run of a case as GameKitTest::run makes it, charging an
// indexed store or read-modify-write made with a 16-bit X at its documented
// count (and no page-crossing cycle to a (dp),Y read).
inline Outcome documented_run(GameKitTest &k, const Case &c) {
  const uint8_t bank = (uint8_t)(c.routine >> 16);
  const uint32_t driver = (uint32_t)bank << 16 | kDriverAddr;
  Asm d = k.code(driver);
  if (c.call == 3)
    d.jsl(c.routine);
  else
    d.jsr((uint16_t)c.routine);
  d.stp();
  k.boot(bank);
  Outcome out;
  GameKitTest::kit_reset();
  g_kit.stops = k.stops;
  g_kit.in_bounce = k.in_bounce;
  if (c.setup) c.setup(&g_cpu);
  g_kit.log = true;
  InterpCpu ic = kit_interp();
  kit_load(&ic, &g_cpu);
  ic.pb = bank;
  ic.pc = kDriverAddr;
  g_kit.run_depth++;
  const uint32_t stop = driver + (c.call == 3 ? 4 : 3);
  out.end = RunEnd::kCap;
  for (int step = 0; step < 200000; step++) {
    const uint32_t here = (uint32_t)ic.pb << 16 | ic.pc;
    if (here == stop) {
      out.end = RunEnd::kAddress;
      break;
    }
    const uint8_t op = kit_bus_read(nullptr, here);
    const bool wide_index = !ic.xflag;
    bool crosses = false;
    if (indirect_y_read(op)) {
      const uint16_t dp = (uint16_t)(ic.d + kit_bus_read(nullptr, (here & 0xFF0000) | (uint16_t)(here + 1)));
      const uint32_t ptr = kit_bus_read(nullptr, dp) | (uint32_t)kit_bus_read(nullptr, (uint16_t)(dp + 1)) << 8;
      crosses = (ptr + ic.y) >> 8 != ptr >> 8;
    }
    int cycles = interp816_runOpcode(&ic);
    if (wide_index && interpreter_adds_index_write_cycle(op)) cycles--;
    if (crosses) cycles--;
    g_cpu.cycles += (uint64_t)cycles;
    g_cpu.master += (uint64_t)cycles * cpu_clocks_per_cycle((uint8_t)(here >> 16));
    snes_refresh_charge();
    g_cpu.master_at_block = g_cpu.master;
  }
  kit_store(&ic, &g_cpu);
  g_kit.run_depth--;
  snes_refresh_charge();
  g_kit.log = false;
  out.take_run();
  out.memsel = g_memsel;
  out.stack_depth = g_korvex_stack_top;
  out.context_pending = g_tailcall_context_valid != 0;
  return out;
}

// ---- The differential check ----

// A run with the documented difference's picked writes charged one cycle
// each, and the refresh time the shorter run may have been charged less.
inline void allow_picked_writes(const Outcome &ref, Outcome &got, const WideIndexCharge &w) {
  uint64_t cycles = 0, clocks = 0;
  for (const Event &e : got.events) {
    if (!is_write(e) || !w.writes(e)) continue;
    cycles++;
    clocks += cpu_clocks_per_cycle(w.bank >= 0 ? (uint8_t)w.bank : routine_bank(e.name));
  }
  got.cpu.cycles += cycles;
  got.cpu.master += clocks;
  if (got.cpu.master < ref.cpu.master && (ref.cpu.master - got.cpu.master) % 40 == 0 &&
      ref.cpu.master - got.cpu.master <= 40 * (1 + clocks / 1364))
    got.cpu.master = ref.cpu.master;
}

inline std::vector<uint32_t> GameKitTest::differential(const Case &c, const DiffOptions &o) {
  const WideIndexCharge &w = o.wide_index;
  const uint8_t bank = (uint8_t)(c.routine >> 16);
  const Outcome ref = w.documented ? documented_run(*this, c) : run(c, Path::kInterpreter);
  EXPECT_EQ(ref.end, RunEnd::kAddress) << "the listing did not come back to its driver";
  const Outcome plain = w.documented ? run(c, Path::kInterpreter) : Outcome{};
  const uint64_t rate = (c.routine & 0x800000) && ref.memsel ? 6 : 8;
  const uint64_t most = w.count * rate + 40 * (w.count * rate / 1364 + 2);
  // Holds one run to the reference, `yielded` for the runs with a forced
  // yield (the run's clocks are changed in place).
  auto check = [&](Outcome &got, bool yielded, const std::string &what) {
    if (o.wrapped_reads && (!yielded || got.cpu.cycles < ref.cpu.cycles)) {
      got.cpu.cycles += o.wrapped_reads;
      got.cpu.master += o.wrapped_reads * cpu_clocks_per_cycle(bank);
    }
    if (w.writes) allow_picked_writes(ref, got, w);
    if (w.count) {
      EXPECT_LE(got.cpu.cycles, ref.cpu.cycles) << what;
      EXPECT_GE(got.cpu.cycles + w.count, ref.cpu.cycles) << what;
      EXPECT_LE(got.cpu.master, ref.cpu.master) << what;
      EXPECT_GE(got.cpu.master + most, ref.cpu.master) << what;
      if (!yielded) {
        EXPECT_EQ(got.cpu.cycles + w.count, ref.cpu.cycles) << "the translated run differs by exactly those cycles";
      }
    }
    if (w.documented && yielded) {
      // Clocks between the documented and the interpreter's timing.
      EXPECT_LE(ref.cpu.cycles, got.cpu.cycles) << what;
      EXPECT_LE(got.cpu.cycles, plain.cpu.cycles) << what;
    }
    if (o.untimed || w.count || (w.documented && yielded)) {
      got.cpu.cycles = ref.cpu.cycles;
      got.cpu.master = ref.cpu.master;
    }
    expect_same(ref, got, what);
  };
  Outcome tr = run(c, Path::kTranslated);
  check(tr, false, "translated");
  EXPECT_TRUE(tr.yields().empty());
  EXPECT_GT(tr.queries, 0) << "no translated routine ran";
  const std::vector<Event> tests = tr.of(Ev::kQuery);
  std::vector<int> counted;  // the deadline tests the sample counts, in order
  for (int q = 0; q < (int)tests.size(); q++)
    if (o.yields.counts(tests[q].name)) counted.push_back(q);
  std::vector<uint32_t> resumes;
  const bool failed_before = ::testing::Test::HasFailure();
  for (int i = 0; i < (int)counted.size(); i++) {
    const int q = counted[i];
    const std::string name = tests[q].name ? tests[q].name : "";
    if (!o.yields.takes(i, (int)counted.size()) || (o.pick && !o.pick(q, name))) continue;
    Outcome y = run(c, Path::kTranslated, q);
    const std::string what = "yield at deadline test " + std::to_string(q) + " in " + name;
    const std::vector<uint32_t> ys = y.yields();
    if (!o.after_yield || o.after_yield(ref, y)) check(y, true, what);
    EXPECT_EQ(ys.size(), 1u) << what;
    resumes.push_back(ys.size() == 1 ? ys[0] : 0);
    if (!failed_before && ::testing::Test::HasFailure()) break;  // one report, not one per yield
  }
  return resumes;
}

// Addresses of one bank.
inline std::vector<uint32_t> in_bank(uint8_t bank, const std::vector<uint16_t> &addrs) {
  std::vector<uint32_t> v;
  for (uint16_t a : addrs) v.push_back((uint32_t)bank << 16 | a);
  return v;
}

}  // namespace gamekit
