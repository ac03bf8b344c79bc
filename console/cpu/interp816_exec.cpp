// 65816 run step: interrupts, wait and stop, the opcode dispatch to the
// instructions' steps (one per opcode, in the files of their groups, see
// interp816_internal.h), module totals and profiling. A byte reaches memory
// through the map's direct pages or the processor's callbacks; 16-bit data
// may go through the optional word callbacks.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/cpu/interp816.h"
#include "console/cpu/interp816_internal.h"
#include "console/cpu/snes_cpu.h"

const Interp816Map kInterp816NoDirectPages = {};

uint8_t interp816_getFlags(const InterpCpu *cpu) { return pack_flags(cpu); }

void interp816_doOpcode(InterpCpu *cpu, uint8_t opcode) {
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  switch (kInterp816GroupOf[opcode]) {
    case 'a':
      interp816_alu_execute(cpu, opcode);
      break;
    case 'l':
      interp816_load_store_execute(cpu, opcode);
      break;
    case 'r':
      interp816_rmw_execute(cpu, opcode);
      break;
    case 'c':
      interp816_control_execute(cpu, opcode);
      break;
    default:
      interp816_stack_flags_execute(cpu, opcode);
      break;
  }
}

// The module's statistics, all host-side (no snapshot holds any of them),
// by the names the design gives them; interp816_exec_reset clears them.
uint64_t s_interp816_insns;
uint64_t s_interp816_cycles;

// PC sampling (QUELLFORGE_PHASE_MS).
static uint32_t s_pc_buckets[4096];
static uint32_t s_pc24[4096];
static uint32_t s_pc_bucket_total;
static uint32_t s_pc_sample_skip;

// Opcode histogram (QUELLFORGE_INTERP_OPCODE_HIST).
static uint32_t s_oh_count[256];
static uint32_t s_oh_tot[256];
static uint32_t s_oh_sample;
static int s_oh_on = -1;

// The run step's own state: the profiling switches as read from the
// environment, host-side (no snapshot holds them).
struct Interp816ExecState {
  int pc_sample_on;  // QUELLFORGE_PHASE_MS present; -1 until read
  // Either profiling switch on; -1 until both have been read. Keeps the
  // step at one cached test while profiling is off.
  int profiling;
};
static Interp816ExecState s_interp816_exec = {-1, -1};

void interp816_exec_reset() {
  s_interp816_insns = s_interp816_cycles = 0;
  std::fill(s_pc_buckets, s_pc_buckets + 4096, 0u);
  std::fill(s_pc24, s_pc24 + 4096, 0u);
  s_pc_bucket_total = s_pc_sample_skip = 0;
  std::fill(s_oh_count, s_oh_count + 256, 0u);
  std::fill(s_oh_tot, s_oh_tot + 256, 0u);
  s_oh_sample = 0;
  s_oh_on = -1;
  s_interp816_exec = {-1, -1};
}

uint64_t interp816_cycles_total() { return s_interp816_cycles; }
uint64_t interp816_insns_total() { return s_interp816_insns; }

static void read_profiling_switches() {
  s_interp816_exec.pc_sample_on = getenv("QUELLFORGE_PHASE_MS") ? 1 : 0;
  const char *v = getenv("QUELLFORGE_INTERP_OPCODE_HIST");
  s_oh_on = v && v[0] && v[0] != '0' ? 1 : 0;
  s_interp816_exec.profiling = s_interp816_exec.pc_sample_on | s_oh_on;
}

static void sample_pc(const InterpCpu *cpu) {
  if (++s_pc_sample_skip % 8 != 0) return;
  uint32_t pc24 = (uint32_t)cpu->pb << 16 | cpu->pc;
  uint32_t bucket = (uint32_t)(pc24 * 0x9E3779B1u) >> 20;
  s_pc_buckets[bucket]++;
  s_pc24[bucket] = pc24;
  s_pc_bucket_total++;
}

static void timed_execute(InterpCpu *cpu, uint8_t opcode) {
  if (s_oh_sample++ % 64 != 0) {
    interp816_doOpcode(cpu, opcode);
    return;
  }
  uint64_t t0 = quellforge_host_now_ns();
  interp816_doOpcode(cpu, opcode);
  uint64_t dt = quellforge_host_now_ns() - t0;
  if (dt > 0xFFFFFFFFu) dt = 0xFFFFFFFFu;
  s_oh_count[opcode]++;
  // The per-opcode sum saturates rather than wrapping.
  uint64_t sum = (uint64_t)s_oh_tot[opcode] + dt;
  s_oh_tot[opcode] = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)sum;
}

static_assert(offsetof(InterpCpu, nmi_wanted) == offsetof(InterpCpu, irq_wanted) + 1 &&
                  offsetof(InterpCpu, waiting) == offsetof(InterpCpu, irq_wanted) + 2 &&
                  offsetof(InterpCpu, stopped) == offsetof(InterpCpu, irq_wanted) + 3,
              "request lines and halt states are tested as one word");

// The request lines and halt states as that word: 0 when none is set.
static inline uint32_t lines_and_halts(const InterpCpu *cpu) {
  uint32_t lines;
  memcpy(&lines, &cpu->irq_wanted, sizeof lines);
  return lines;
}

// Stopped, NMI, IRQ and WAI, in that order. Returns the step's cycles, or 0
// when the step goes on to execute the instruction at PB:PC.
static int halted_or_interrupted(InterpCpu *cpu) {
  if (cpu->stopped) return 1;
  if (cpu->nmi_wanted) {
    cpu->waiting = 0;
    cpu->nmi_wanted = 0;
    cpu->cycles = 7;
    interp816_doInterrupt(cpu, kInterp816Nmi);
    return cpu->cycles;
  }
  if (cpu->irq_wanted) {
    cpu->waiting = 0;
    if (!cpu->i) {
      cpu->irq_wanted = 0;
      cpu->cycles = 7;
      interp816_doInterrupt(cpu, kInterp816Irq);
      return cpu->cycles;
    }
    return 0;  // masked: execution continues, the line stays raised
  }
  return cpu->waiting ? 1 : 0;
}

// The step while profiling may be on (the switches are on or not read yet):
// the PC sampling and the opcode histogram are looked at, and the
// instruction runs through interp816_doOpcode. Kept apart from the ordinary
// steps below.
__attribute__((noinline)) static int run_profiled_step(InterpCpu *cpu) {
  if (s_interp816_exec.profiling < 0) read_profiling_switches();
  if (s_interp816_exec.pc_sample_on) sample_pc(cpu);
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  if (__builtin_expect(lines_and_halts(cpu) != 0, 0)) {
    cpu->cycles = 0;
    int halted = halted_or_interrupted(cpu);
    if (halted) return halted;
  }
  uint8_t opcode;
  {
    Step<true> s(cpu);
    opcode = fetch(&s);
    put_back(&s);
  }
  cpu->cycles = (uint8_t)cyclesPerOpcode[opcode];
  if (s_oh_on > 0)
    timed_execute(cpu, opcode);
  else
    interp816_doOpcode(cpu, opcode);
  s_interp816_insns++;
  s_interp816_cycles += cpu->cycles;
  return cpu->cycles;
}

// The ordinary step, one function per opcode, in the file of the opcode's
// group (see instruction_step in interp816_internal.h).
typedef int (*Instruction)(InterpCpu *cpu, uint16_t pc, uint32_t fetched);

template <bool kDirect, bool kOffPage, int kOpcode>
constexpr Instruction instruction() {
  constexpr char kGroup = kInterp816GroupOf[kOpcode];
  if constexpr (kGroup == 'a')
    return &interp816_alu_step<kDirect, kOffPage, kOpcode>;
  else if constexpr (kGroup == 'l')
    return &interp816_load_store_step<kDirect, kOffPage, kOpcode>;
  else if constexpr (kGroup == 'r')
    return &interp816_rmw_step<kDirect, kOffPage, kOpcode>;
  else if constexpr (kGroup == 'c')
    return &interp816_control_step<kDirect, kOffPage, kOpcode>;
  else
    return &interp816_stack_flags_step<kDirect, kOffPage, kOpcode>;
}

template <bool kDirect, bool kOffPage, size_t... kOpcodes>
constexpr std::array<Instruction, 256> instructions(std::index_sequence<kOpcodes...>) {
  return {instruction<kDirect, kOffPage, (int)kOpcodes>()...};
}
template <bool kDirect, bool kOffPage>
constexpr std::array<Instruction, 256> kInstructions =
    instructions<kDirect, kOffPage>(std::make_index_sequence<256>());

// Fetches the opcode through the read callback and hands the step to its
// instruction. PC is kept in a register across the call, not stored and
// read back: that would put a store and a load on the chain of PCs from
// step to step (the record's PC is brought up to date at the step's end).
template <bool kDirect>
__attribute__((noinline)) static int dispatch_any(InterpCpu *cpu) {
  const uint16_t pc = cpu->pc;
  const uint8_t opcode = cpu->read(cpu->owner, (uint32_t)cpu->pb << 16 | pc);
  return kInstructions<kDirect, false>[opcode](cpu, (uint16_t)(pc + 1), 0);
}

// An opcode on a watched page, read off it and noted (code in work RAM).
// `at` is the page of PB:PC; the byte's place on it is PC's (a small page's
// mask has 16 bits at most, which PC alone gives too).
__attribute__((noinline)) static int dispatch_watched_page(InterpCpu *cpu, const Interp816Map *map,
                                                           const uint8_t *page, size_t at, uint32_t pc) {
  const uint8_t opcode = page[pc & kInterp816PageMask];
  note_watched_in(map, (uint32_t)cpu->pb << 16 | pc, opcode);
  return kInstructions<true, true>[opcode](cpu, (uint16_t)(pc + 1), map->clocks[at]);
}

// An opcode on a watched page (apart: the others then need no registers
// set up for it), on a small page, or through the callback.
__attribute__((noinline)) static int dispatch_watched(InterpCpu *cpu, const Interp816Map *map, size_t at,
                                                      uint32_t pc) {
  if (const uint8_t *page = map->watched[at]) return dispatch_watched_page(cpu, map, page, at, pc);
  if (const uint8_t *small = map->small_read[at])
    return kInstructions<true, true>[small[pc & map->small_mask]](cpu, (uint16_t)(pc + 1), map->clocks[at]);
  return dispatch_any<true>(cpu);
}

// The same for an opcode on a direct page, read without a call: the
// ordinary step then saves no registers before it jumps on. The page of
// PB:PC comes from the bank and PC's top bits, without the 24-bit address.
static_assert(kInterp816PageShift == 13, "eight pages a bank");
inline int dispatch_mapped(InterpCpu *cpu, const Interp816Map *map) {
  const uint32_t pc = cpu->pc;
  const size_t at = (size_t)cpu->pb << 3 | pc >> kInterp816PageShift;
  const uint8_t *page = map->read[at];
  if (!page) return dispatch_watched(cpu, map, at, pc);
  const uint8_t opcode = page[pc & kInterp816PageMask];
  return kInstructions<true, true>[opcode](cpu, (uint16_t)(pc + 1), map->clocks[at]);
}
inline int dispatch(InterpCpu *cpu) {
  const Interp816Map *map = cpu->map;
  if (map == &kInterp816NoDirectPages) return dispatch_any<false>(cpu);
  return dispatch_mapped(cpu, map);
}

// A step with profiling on (or its switches not read yet), a request line
// raised, a halt state set or no map.
__attribute__((noinline)) static int run_rare_step(InterpCpu *cpu) {
  if (s_interp816_exec.profiling != 0) return run_profiled_step(cpu);
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  if (lines_and_halts(cpu) != 0) {
    cpu->cycles = 0;
    if (int halted = halted_or_interrupted(cpu)) return halted;
  }
  return dispatch(cpu);
}

// The rare cases share one test and leave through a call of their own: the
// ordinary step then needs no registers saved before it jumps on to the
// instruction.
// A map without direct pages is told apart first: it is not null either.
int interp816_runOpcode(InterpCpu *cpu) {
  if (__builtin_expect((lines_and_halts(cpu) | (uint32_t)s_interp816_exec.profiling) != 0, 0)) return run_rare_step(cpu);
  const Interp816Map *map = cpu->map;
  if (map == &kInterp816NoDirectPages) return dispatch_any<false>(cpu);
  if (__builtin_expect(!map, 0)) return run_rare_step(cpu);
  return dispatch_mapped(cpu, map);
}

// The rare cases leave the same way as above; otherwise the instruction
// runs as dispatch_mapped would hand it on.
int interp816_runFetchedOpcode(InterpCpu *cpu, uint8_t opcode, uint8_t clocks) {
  if (__builtin_expect((lines_and_halts(cpu) | (uint32_t)s_interp816_exec.profiling) != 0, 0)) return run_rare_step(cpu);
  return kInstructions<true, true>[opcode](cpu, (uint16_t)(cpu->pc + 1), clocks);
}

const Interp816FetchedStep *interp816_fetched_steps() {
  if (s_interp816_exec.profiling < 0) read_profiling_switches();
  return s_interp816_exec.profiling ? nullptr : kInstructions<true, true>.data();
}

void interp816_perf_dump() {
  uint16_t order[4096];
  for (int i = 0; i < 4096; i++) order[i] = (uint16_t)i;
  std::stable_sort(order, order + 4096, [](uint16_t a, uint16_t b) { return s_pc_buckets[a] > s_pc_buckets[b]; });
  fprintf(stderr, "[phase] top interp PCs (sampled %u):\n", s_pc_bucket_total);
  for (int i = 0; i < 16; i++) {
    uint32_t count = s_pc_buckets[order[i]];
    if (!count) break;
    fprintf(stderr, "  $%06X  %u (%.1f%%)\n", s_pc24[order[i]], count,
            (double)count * 100.0 / (double)s_pc_bucket_total);
  }
  std::fill(s_pc_buckets, s_pc_buckets + 4096, 0u);
  std::fill(s_pc24, s_pc24 + 4096, 0u);
  s_pc_bucket_total = 0;
}

void interp816_opcode_hist_dump() {
  uint8_t order[256];
  uint64_t total_ns = 0;
  int samples = 0;
  for (int i = 0; i < 256; i++) {
    order[i] = (uint8_t)i;
    total_ns += s_oh_tot[i];
    samples += (int)s_oh_count[i];
  }
  std::stable_sort(order, order + 256, [](uint8_t a, uint8_t b) { return s_oh_tot[a] > s_oh_tot[b]; });
  fprintf(stderr, "[opcode_hist] samples=%d totalhost_ns=%llu\n", samples, (unsigned long long)total_ns);
  for (int i = 0; i < 24; i++) {
    uint8_t op = order[i];
    uint32_t count = s_oh_count[op];
    if (!count) break;
    uint32_t ns = s_oh_tot[op];
    double pct = total_ns ? (double)ns * 100.0 / (double)total_ns : (double)ns * 100.0;
    fprintf(stderr, "  op=%02X cnt=%u tot_ns=%u avg=%llu (%.1f%%)\n", op, count, ns,
            (unsigned long long)(ns / count), pct);
  }
  std::fill(s_oh_count, s_oh_count + 256, 0u);
  std::fill(s_oh_tot, s_oh_tot + 256, 0u);
}
