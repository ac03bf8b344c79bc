// The instruction loop behind every bridge entry: steps the interpreter over
// the CpuState, charges each instruction's time to the console clock and the
// audio unit, bounces subroutine calls into translated routines, and
// recognises where a run ends.
#include "runtime/scheduler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "console/audio/apu_sync.h"
#include "console/cart/cart.h"
#include "console/cart/cx4.h"
#include "console/cart/sa1.h"
#include "console/cart/superfx.h"
#include "console/cpu/interp816.h"
#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "runtime/run_core_fast.h"
#include "runtime/tier2_capture.h"

namespace {

InterpBridgeState &B = g_interp_bridge;

constexpr uint32_t kDefaultStepCap = 2000000;
constexpr uint64_t kDefaultFlushThresh = 1024;

constexpr int kDiagSeen = 64;

// The run core's own state, all of it host-side (no snapshot holds it and
// the session reset leaves it): the switches read once from the
// environment (-1: not read) and the reports given so far, which
// interp_run_core_reload_switches puts back as a fresh process has them.
struct RunCoreState {
  int64_t step_cap = -1;
  int64_t flush_thresh = -1;
  int wlog_state = -1;
  int trap_badpb = -1;
  int interp_trace = -1;
  int yield_stack_diag = -1;

  int cap_reports;
  int nlr_reports;
  uint32_t diag_seen[kDiagSeen];
  int diag_seen_count;
};
RunCoreState s_core;

bool present(const char *name, int *cache) {
  if (*cache < 0) *cache = getenv(name) ? 1 : 0;
  return *cache == 1;
}

inline uint8_t mode_of(const InterpCpu &ic) { return (uint8_t)((ic.m & 1) << 1 | (ic.xflag & 1)); }
inline uint32_t pc_of(const InterpCpu &ic) { return (uint32_t)ic.pb << 16 | ic.pc; }
inline void set_pc(InterpCpu &ic, uint32_t pc24) {
  ic.pb = (uint8_t)(pc24 >> 16);
  ic.pc = (uint16_t)pc24;
}

// An interrupt request raised by the cartridge's coprocessor: the SuperFX's
// line, the CX4 or the SA-1 towards the game CPU.
bool coprocessor_irq(const Cart *cart) {
  if (!cart) return false;
  return (cart->superfx && cart->superfx->irq_line) || (cart->cx4 && cx4_irq_pending(cart->cx4)) ||
         sa1_cpu_irq_pending(cart->sa1);
}

bool bad_program_bank(uint8_t pb) { return !(pb <= 0x3F || (pb >= 0x7E && pb <= 0xBF)); }

// Per-run traces: the first instructions of the run (the step cap's report
// prints them) and a ring of the last, kept only for the traces that print
// it (with_ring).
struct RunTrace {
  InterpTraceStep path[8];
  int path_count;
  bool with_ring;
  InterpTraceStep ring[kInterpTraceRing];
  long total;

  void note_path(uint32_t pc24, uint8_t op) {
    if (path_count < 8) path[path_count++] = InterpTraceStep{pc24, op};
  }
  void note(uint32_t pc24, uint8_t op) {
    note_path(pc24, op);
    if (!with_ring) return;
    static_assert((kInterpTraceRing & (kInterpTraceRing - 1)) == 0, "the ring index is masked");
    ring[(unsigned long)total & (kInterpTraceRing - 1)] = InterpTraceStep{pc24, op};
    total++;
  }
};

// The jumps and calls into code without a body that the runs have already
// told the tier-2 records about since the records were last forgotten:
// telling them again finds the record and changes nothing, so a loop's
// calls are told once (a record that could not be made is tried again).
struct GapsTold {
  struct Gap {
    uint32_t site, target;
    uint8_t mode, kind;
  } slot[16];
  uint32_t valid;   // bit i: slot i holds a gap told
  uint32_t resets;  // g_tier2_capture_resets when the slots were told

  // True when the records hold the gap (told now or before).
  bool note(uint32_t site, uint32_t target, uint8_t mode, uint8_t kind) {
    const uint32_t i = (site ^ site >> 4) & 15;
    Gap &g = slot[i];
    if ((valid >> i & 1) && g.site == site && g.target == target && g.mode == mode && g.kind == kind) return true;
    if (tier2_discover(site, target, mode, kind, -1) < 0) return false;
    g = Gap{site, target, mode, kind};
    valid |= 1u << i;
    return true;
  }
};
GapsTold s_gaps_told;

// What the lean loop has found out about the calls it made, so that a call
// it makes again (most are made from a loop) asks the dispatch table, the
// bridge's exclusions and the in-line arguments nothing. A call to `target`
// in the mode `mode`, long or not, goes to `body`, the run going on `len`
// bytes after the call site; a slot without a body says that the target
// has none in any mode (most calls of interpreted code go to such
// targets). Only answers that every look-up gives alike are kept: not a
// body the bridge excludes, nor one in work RAM (a work-RAM routine's guard
// reads the RAM at every call). A slot holds while the dispatch generation
// is the one it was found under.
struct CallSlot {
  uint32_t key;  // call_key(); 0 when empty
  uint32_t generation;
  KorvexRoutine body;
  uint32_t len;
};
constexpr uint32_t kKnown = 1u << 31;
CallSlot s_call_slots[64];
// Stand-ins the lean loop points at for what a look-up found out without
// a hand-over to make (their body is null).
constexpr CallSlot kCallWithoutBody{}, kCallMayBounce{};
inline uint32_t call_key(uint32_t target, uint8_t mode, bool long_call) {
  return kKnown | (uint32_t)long_call << 26 | (uint32_t)mode << 24 | target;
}
inline CallSlot &call_slot(uint32_t target) { return s_call_slots[target * 2654435761u >> 26]; }
inline const CallSlot *known_call(uint32_t target, uint8_t mode, bool long_call) {
  const CallSlot &slot = call_slot(target);
  return slot.key == call_key(target, mode, long_call) && slot.generation == g_dispatch_generation ? &slot : nullptr;
}
// A hand-over the loop made (a body), or a target without a body in any
// mode (null).
void note_call(uint32_t target, uint8_t mode, bool long_call, KorvexRoutine body, uint32_t len) {
  if (body && (target >> 17 & 0x7F) == 0x7E >> 1) return;
  call_slot(target) = CallSlot{call_key(target, mode, long_call), g_dispatch_generation, body, len};
}

// What the loop looks at after an instruction, by opcode.
enum : uint8_t { kAfterRti = 1, kAfterIndirectJump = 2, kAfterCall = 4, kAfterReturn = 8 };
constexpr auto kAfterOpcode = [] {
  struct Table {
    uint8_t of[256];
  } t{};
  t.of[0x40] = kAfterRti;
  t.of[0x6C] = t.of[0x7C] = t.of[0xDC] = kAfterIndirectJump;
  t.of[0x20] = t.of[0x22] = t.of[0xFC] = kAfterCall;
  t.of[0x60] = t.of[0x6B] = kAfterReturn;
  return t;
}();

// How the lean loop (see _interp_run_core) takes an opcode: as it comes,
// as a call whose target it reads off the code before the instruction
// (JSR abs, JSL), or not at all (the other calls and the indirect jumps,
// whose targets only the instruction finds, and WAI).
enum : uint8_t { kLeanPlain = 0, kLeanCallAbs = 1, kLeanCallLong = 2, kLeanLeave = 3 };
constexpr auto kLeanOpcode = [] {
  struct Table {
    uint8_t of[256];
  } t{};
  t.of[0x20] = kLeanCallAbs;
  t.of[0x22] = kLeanCallLong;
  t.of[0xFC] = t.of[0x6C] = t.of[0x7C] = t.of[0xDC] = t.of[0xCB] = kLeanLeave;
  return t;
}();

// The CpuState and the console as the run leaves them to anything outside
// the loop: the registers copied back, the console time paid.
void settle(CpuState *cpu, const InterpCpu &ic) {
  bridge_settle_console();
  sync_interp_to_cpu(&ic, cpu);
}

// Boards whose coprocessor, if any, shows its time only through the
// cartridge's registers (so that a lean run may owe it time), and whose
// bus addresses the coprocessor does not follow.
bool lean_board(const Cart *cart) {
  if (!cart) return true;
  switch (cart->kind) {
    case kCartNone:
    case kCartLoRom:
    case kCartHiRom:
    case kCartDspLoRom:
    case kCartDspHiRom:
      return true;
    default:
      return false;
  }
}

// The map's page of PB:PC.
inline uint32_t code_page(const InterpCpu &ic) { return (uint32_t)ic.pb << 3 | ic.pc >> kInterp816PageShift; }

// ---- The interrupt poll ----
//
// The processor looks at its interrupt inputs as the last cycle of each
// instruction begins; an interrupt signalled later waits for the end of
// the next one. The last cycle of an instruction: an internal one, a fetch
// of its code (an immediate operand, a jump's address, a branch not
// taken), or a data access.
enum : uint8_t { kLastData, kLastInternal, kLastFetch, kLastBranch };
constexpr auto kLastCycle = [] {
  struct Table {
    uint8_t of[256];
  } t{};
  for (int op : {0x0A, 0x1A, 0x2A, 0x3A, 0x4A, 0x6A, 0x18, 0x38, 0x58, 0x78, 0x88, 0x8A, 0x98, 0x9A, 0x9B, 0xA8,
                 0xAA, 0xB8, 0xBA, 0xBB, 0xC8, 0xCA, 0xD8, 0xE8, 0xEA, 0xF8, 0x1B, 0x3B, 0x5B, 0x7B, 0xEB, 0xFB,
                 0xC2, 0xE2, 0x60, 0x82, 0x44, 0x54, 0x80})
    t.of[op] = kLastInternal;
  for (int op : {0x09, 0x29, 0x49, 0x69, 0x89, 0xA9, 0xC9, 0xE9, 0xA0, 0xA2, 0xC0, 0xE0, 0x4C, 0x5C, 0x7C, 0xFC,
                 0x42, 0x00, 0x02})
    t.of[op] = kLastFetch;
  for (int op : {0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0}) t.of[op] = kLastBranch;
  return t;
}();
// The instructions whose last cycle comes before they change the I flag
// (CLI, SEI, PLP, REP, SEP): the poll sees it as it was.
constexpr bool polls_old_i(uint8_t op) { return op == 0x58 || op == 0x78 || op == 0x28 || op == 0xC2 || op == 0xE2; }

// The clocks of the last cycle of instruction `op`, which took `cycles`
// cycles, fetched its code at `code_clocks` and ended at `end`: an
// internal cycle's 6, a fetch's, or a data access's (the console
// register's own where the instruction ended with one, else work RAM's 8).
inline uint32_t last_cycle_clocks(uint8_t op, uint8_t cycles, uint8_t code_clocks, uint64_t end) {
  switch (kLastCycle.of[op]) {
    case kLastInternal: return 6;
    case kLastFetch: return code_clocks;
    case kLastBranch: return cycles > 2 ? 6 : code_clocks;
    default: return B.reg_access_end == end ? B.reg_access_clocks : 8;
  }
}

// Whether the boundary after instruction `op` (I flag `i_before` before
// it, `i_now` after, ended at `end`) takes the interrupt signalled at
// `signal`.
inline bool polled(uint8_t op, uint8_t i_before, uint8_t i_now, uint8_t cycles, uint8_t code_clocks, uint64_t end,
                   uint64_t signal, bool irq) {
  if (irq && (polls_old_i(op) ? i_before : i_now)) return false;
  return signal + last_cycle_clocks(op, cycles, code_clocks, end) <= end;
}

inline uint8_t code_clocks_of(const InterpCpu &ic) {
  const uint8_t c = ic.map ? ic.map->clocks[code_page(ic)] : 0;
  return c ? c : (uint8_t)cpu_region_speed(pc_of(ic));
}

// The poll at the boundary the run stands at, after the instruction that
// the bridge noted last.
inline bool irq_polled(const CpuState *cpu, const InterpCpu &ic) {
  // (I set before and after the instruction: one test decides.)
  return g_snes->irq_flag && !(ic.i & B.poll_i) &&
         polled(B.poll_op, B.poll_i, ic.i, B.poll_cycles, code_clocks_of(ic), cpu->master, snes_irq_signal(g_snes),
                true);
}
inline bool nmi_polled(const CpuState *cpu, const InterpCpu &ic) {
  return g_snes->nmi_pending &&
         polled(B.poll_op, B.poll_i, ic.i, B.poll_cycles, code_clocks_of(ic), cpu->master, g_snes->nmi_signal_clock,
                false);
}

// The end of an instruction in a lean run that reached the console or
// passed a beam event: the beam and the coprocessors brought up to the
// clock, the next event to look for (`due`), the direct map again after a
// store to $420D (which switches the speed of ROM pages, `memsel` being
// the MEMSEL the map was built for). With `in_lean`, also whether the
// deferred audio flush is the inline one; true when an NMI was raised.
bool bring_console_along(CpuState *cpu, InterpCpu &ic, Cart *cart, uint64_t &due, uint8_t &memsel, bool in_lean,
                         bool &owes_inline) {
  B.sync_owed = 0;
  snes_sync_master_clock(g_snes, cpu->master);
  if (cart) cart_sync_coprocessors(cart, cpu->master);
  // A beam stopped at an interrupt (or held) is brought up again
  // after every instruction until it has caught up.
  due = g_snes->master_clock < cpu->master ? 0 : snes_beam_next_event(g_snes);
  B.console_touched = false;
  if (g_memsel != memsel) {
    ic.map = bridge_direct_map(cpu);
    memsel = g_memsel;
  }
  if (!in_lean) return false;
  owes_inline = bridge_apu_may_owe_catchup(g_snes);
  return g_snes->nmi_pending != 0;
}

// ---- Stretches of plain instructions ----
//
// Most of a busy main line is instructions that the lean loop (see
// _interp_run_core) takes as they come and that leave the console alone:
// an opcode on a direct page that is neither a call nor a jump the loop
// looks at, data in work RAM or ROM; and the calls into code without a
// body, which the loop only notes. run_plain_stretch runs such
// instructions one after the other with the loop's work between them in
// registers, and leaves at the first instruction that needs anything more,
// before touching it, or after an instruction whose end needs more: one
// that reached the console, passed the next beam event or the end of the
// refresh line, which it finishes as the loop would before it leaves.
// Each instruction gets the work of the lean loop in the same order, with
// two things put off that nothing looks at meanwhile: the refresh charge
// of an instruction that ends inside the refresh line only moves the
// line's phase on, which the stretch does once at its end; and the bus
// totals, which stay zero between instructions without accesses through
// the callbacks, and are left as the last instruction has them.
// The opcodes a stretch leaves to the loop: those the lean loop does not
// take as they come, STP, and CLI, SEI, PLP and RTI, which change the I
// flag (whose old value the interrupt poll after them may see). A JSR abs
// or JSL (kStretchCall) it runs itself when the loop already knows that
// the target has no body in any mode, with the loop's note of the call
// after it; any other call it leaves to the loop.
enum : uint8_t { kStretchGoes = 0, kStretchStop = 1, kStretchCall = 2 };
constexpr auto kStretchStops = [] {
  struct Table {
    uint8_t of[256];
  } t{};
  for (int op = 0; op < 256; op++)
    t.of[op] = kLeanOpcode.of[op] != kLeanPlain || op == 0xDB || op == 0x58 || op == 0x78 || op == 0x28 || op == 0x40
                   ? kStretchStop
                   : kStretchGoes;
  t.of[0x20] = t.of[0x22] = kStretchCall;
  return t;
}();
// The steps a stretch runs: the interpreter's, with REP and SEP marking
// the end of one that changed the I flag as a rare one (as an access to
// the console does) and noting that it did (poll_i_flipped).
Interp816FetchedStep g_rep_sep_steps[2];
template <int kWhich>
int stretch_rep_sep(InterpCpu *ic, uint16_t pc, uint32_t clocks) {
  const uint8_t i = ic->i;
  const int cycles = g_rep_sep_steps[kWhich](ic, pc, clocks);
  if (ic->i != i) [[unlikely]] {
    B.console_touched = true;
    B.poll_i_flipped = 1;
  }
  return cycles;
}
const Interp816FetchedStep *stretch_steps() {
  static Interp816FetchedStep steps[256];
  const Interp816FetchedStep *const from = interp816_fetched_steps();
  if (!from) return nullptr;
  if (!steps[0]) {
    for (int op = 0; op < 256; op++) steps[op] = from[op];
    g_rep_sep_steps[0] = from[0xC2];
    g_rep_sep_steps[1] = from[0xE2];
    steps[0xC2] = stretch_rep_sep<0>;
    steps[0xE2] = stretch_rep_sep<1>;
  }
  return steps;
}
// The map's page that holds the D9FF fast path's two addresses.
constexpr uint32_t kD9ffPage = 0xC084B2u >> kInterp816PageShift;
static_assert((0xC084B4u >> kInterp816PageShift) == kD9ffPage);

struct Stretch {
  // In and out: the loop's step counter and the progress epochs seen.
  uint32_t n;
  uint64_t write, progress;
  // Out: the last instruction's bus totals (unchanged when none ran), and
  // whether the last one raised the NMI.
  uint32_t bus_cycles;
  uint64_t bus_master;
  bool nmi;
};

// The loop's constants of a run.
struct StretchRun {
  const Interp816FetchedStep *steps;
  Cart *cart;
  uint32_t cap;
  uint64_t thresh;
  bool irq_coprocessor;
  GapsTold *gaps;
};

// The sites of calls that a stretch found to go to a body (kKnown | site,
// 0 when empty), which the stretches leave to the loop without looking the
// call up again. (Leaving is always right, the loop taking any
// instruction: a site whose code or routines have changed since only
// costs a look-up again.)
uint32_t s_body_call_sites[64];
// The calls that a stretch found to go to a target without a body in any
// mode, so that a call made again from a loop is not looked up again: at
// `site` (kKnown | PB:PC, 0 when empty), with these four bytes of code
// there (the opcode and the operand), in the mode `mode`, as the call slots
// said under the dispatch generation `generation` (for as long as that
// holds, whatever becomes of the target's call slot). `told`: the tier-2
// records hold the call's gap, as told after g_tier2_capture_resets reached
// told - 1 (0: not yet); the same call is the same gap (its target and mode
// come from the code, PB and the mode), which telling again would find.
struct CallWithoutBody {
  uint32_t site, code, generation, told;
  uint8_t mode;
};
CallWithoutBody s_calls_without_body[64];
// What calls_without_body says of a call: none (leave it to the loop), a
// call without a body, or one whose gap the records hold already.
enum : uint8_t { kCallLeft = 0, kCallUntold = 1, kCallTold = 2 };
inline uint32_t call_site_slot(uint32_t site) { return site * 2654435761u >> 26; }
// The records hold the gap of the call at PB:PC `pc24` (the one that
// calls_without_body has just said kCallUntold of).
[[gnu::noinline]] void note_call_told(uint32_t pc24) {
  const uint32_t site = kKnown | pc24;
  CallWithoutBody &seen = s_calls_without_body[call_site_slot(site)];
  if (seen.site == site) seen.told = g_tier2_capture_resets + 1;
}

// Whether the JSR abs or JSL at PB:PC, on the direct page `code`, calls a
// target that the lean loop knows to have no body in any mode (read as the
// loop reads it: the operand within the page, the slot it left), when the
// call is not in the caches above: the look-up, which fills them. (Out of
// the stretch's loop, whose registers it would crowd, and apart from the
// caches' test, which then needs no registers saved.)
[[gnu::noinline]] uint8_t look_up_call_without_body(const InterpCpu &ic, const uint8_t *code, uint32_t site,
                                                 uint32_t at_site, uint32_t at, uint32_t bytes, uint8_t mode) {
  CallWithoutBody &seen = s_calls_without_body[at_site];
  const bool long_call = code[at] == 0x22;
  const uint32_t operand = (uint32_t)code[at + 1] | (uint32_t)code[at + 2] << 8;
  const uint32_t target = long_call ? operand | (uint32_t)code[at + 3] << 16 : (uint32_t)ic.pb << 16 | operand;
  const CallSlot *slot = known_call(target, mode, long_call);
  if (!slot) return kCallLeft;
  if (slot->body) {
    s_body_call_sites[at_site] = site;
    return kCallLeft;
  }
  seen = CallWithoutBody{site, bytes, g_dispatch_generation, 0, mode};
  return kCallUntold;
}
[[gnu::noinline]] uint8_t calls_without_body(const InterpCpu &ic, const uint8_t *code) {
  const uint32_t site = kKnown | pc_of(ic);
  const uint32_t at_site = call_site_slot(site);
  if (s_body_call_sites[at_site] == site) return kCallLeft;
  const uint32_t at = ic.pc & kInterp816PageMask;
  if (at + 3 > kInterp816PageMask) return kCallLeft;
  uint32_t bytes;
  memcpy(&bytes, code + at, sizeof bytes);
  const uint8_t mode = mode_of(ic);
  const CallWithoutBody &seen = s_calls_without_body[at_site];
  if (seen.site == site && seen.code == bytes && seen.mode == mode && seen.generation == g_dispatch_generation)
    return seen.told == g_tier2_capture_resets + 1 ? kCallTold : kCallUntold;
  return look_up_call_without_body(ic, code, site, at_site, at, bytes, mode);
}

// The run's trace notes the path of the first instructions, which the
// stretch runs in a loop of their own.
[[gnu::noinline]] void run_plain_stretch(CpuState *cpu, InterpCpu &ic, const StretchRun &run, RunTrace &trace,
                                         uint64_t &due, uint8_t &memsel, bool &owes_inline, Stretch &st) {
  if (st.n >= run.cap) return;  // (the loop's cap reached: none to run)
  // The refresh line as it stands: a charge up to `last_quiet` clocks only
  // moves its phase on.
  uint64_t charged_from = g_refresh_charged_upto, phase_from = snes_refresh_phase();
  if (charged_from == 0 || charged_from > cpu->master || phase_from > 1363) return;
  // The request lines and halt states stay as they are: only the
  // instructions the stretch leaves to the loop (WAI, STP) set them.
  if (!interp816_step_is_plain(&ic)) return;
  // Without a deadline (0) the stretch leaves at once, as the loop does.
  const uint64_t deadline = g_interp_bridge_deadline;
  if (cpu->master >= deadline) return;
  // An instruction that ends before `quiet_end` ends inside the refresh
  // line, short of the next beam event and of the slice's deadline (the
  // end of one that reaches the deadline is the rare one, which the
  // stretch leaves after).
  auto quiet_end_of = [&due, deadline](uint64_t charged, uint64_t phase) {
    const uint64_t last_quiet = charged + (1363 - phase);
    const uint64_t end = last_quiet < due ? last_quiet + 1 : due;
    return deadline < end ? deadline : end;
  };
  uint64_t quiet_end = quiet_end_of(charged_from, phase_from);
  uint64_t charged = charged_from;  // the clock the deferred charge has reached
  const Interp816FetchedStep *const steps = run.steps;
  Snes *const snes = g_snes;
  const uint64_t thresh = run.thresh;
  const uint32_t cap = run.cap;
  // The loop's step counter as the steps it has left before the cap (the
  // counter is cap - left).
  uint32_t left = cap - st.n;
  // The progress epochs as seen, as their sum: both only grow (by far less
  // than 2^64 an instruction), so that the sum changes just when one of
  // them does.
  uint64_t seen = st.write + st.progress;
  B.bus_cycles = 0;
  B.bus_master = 0;
  // (A stretch runs with the bus shortcuts on and the CPU linked.)
  auto flush = [&owes_inline, snes, cpu] {
    if (owes_inline)
      bridge_apu_owe_catchup_now(snes);
    else if (!bridge_apu_owe_sync_anchored(snes, cpu->master))
      bridge_apu_flush_deferred();
  };
  // The code page of the last instruction, its pointer and clocks (the map
  // changes only where the stretch leaves); never the page of the D9FF
  // fast path's addresses, which each instruction there looks at.
  uint32_t code_at = ~0u;
  const uint8_t *code = nullptr;
  uint8_t code_clocks = 0;
  bool rare = false, nmi = false;
  // An IRQ that may be taken after the instruction before (or after the
  // first of the stretch): the loop decides. The stretch runs with none:
  // an instruction that changes I, or with which an IRQ or NMI may come,
  // has an end that is a rare one, after which it leaves; that one's
  // opcode, I flag before it and cycles are kept for the poll after it.
  // So the loop's IRQ test before each instruction is false all the way:
  // the request line changes only where the console is brought along (at
  // a rare end), and I is cleared only by the instructions the stretch
  // leaves to the loop and by a REP, whose end is a rare one. A board
  // whose coprocessor raises interrupts of its own leaves the stretch to
  // the loop (none of the lean boards has one).
  if (run.irq_coprocessor || (snes->irq_flag && !(ic.i & B.poll_i))) return;
  const uint64_t entered = cpu->master;
  // One instruction; false when the stretch leaves (before it or after
  // it). `noting`: the trace still notes the path (its first instructions),
  // a loop of its own so that the others need no test of the count.
  auto one = [&](auto noting) __attribute__((always_inline)) -> bool {
    const uint64_t before = cpu->master;
    if (const uint32_t page = code_page(ic); page != code_at) {
      code = ic.map->read[page];
      if (!code) return false;
      code_clocks = ic.map->clocks[page];
      // (On the loop's page code_at names none, so that the instruction
      // after one there reads its own page again, whichever it is.)
      code_at = page == kD9ffPage ? ~0u : page;
      if (page == kD9ffPage && run_core_d9ff_at(pc_of(ic))) return false;
    }
    const uint8_t op = code[ic.pc & kInterp816PageMask];
    uint32_t cycles;
    if (kStretchStops.of[op]) [[unlikely]] {
      if (kStretchStops.of[op] != kStretchCall) return false;
      const uint8_t call = calls_without_body(ic, code);
      if (call == kCallLeft) return false;
      // The loop's note of the call (its target where the call left the
      // PC) comes after the instruction's time there; nothing between
      // looks at the notes. (Told, the gap is not told again.)
      const uint32_t site = pc_of(ic);
      if constexpr (decltype(noting)::value) trace.note_path(site, op);
      B.poll_op = op;
      cycles = (uint32_t)steps[op](&ic, (uint16_t)(ic.pc + 1), code_clocks);
      if (call == kCallUntold && run.gaps->note(site, pc_of(ic), mode_of(ic), kTier2CallGap)) note_call_told(site);
    } else {
      if constexpr (decltype(noting)::value) trace.note_path(pc_of(ic), op);  // a lean loop keeps no ring
      B.poll_op = op;
      cycles = (uint32_t)steps[op](&ic, (uint16_t)(ic.pc + 1), code_clocks);
    }
    const uint32_t tally = ic.direct_tally;
    const uint32_t called_cycles = B.bus_cycles;
    const uint64_t called_master = B.bus_master;
    const uint32_t bus_cycles = called_cycles + (tally >> 16);
    const uint64_t bus_master = called_master + (tally & 0xFFFF);
    st.bus_cycles = bus_cycles;  // (the last instruction's, kept in the caller's record)
    st.bus_master = bus_master;
    if (called_cycles | called_master) {
      B.bus_cycles = 0;
      B.bus_master = 0;
    }
    ic.direct_tally = 0;
    g_interp_bridge_write_epoch += ic.direct_writes;
    ic.direct_writes = 0;
    cpu->cycles += cycles;
    const uint32_t internal = cycles > bus_cycles ? cycles - bus_cycles : 0;
    const uint64_t now = cpu->master + bus_master + 6ull * internal;
    cpu->master = now;
    uint64_t ended = now;  // the clock at the instruction's end, a refresh charged
    if (now < quiet_end && now >= charged && !B.console_touched) {
      charged = now;
      cpu->master_at_block = now;
      B.sync_owed = kConsoleOwed;
      B.sync_owed_to = now;
    } else {
      // The instruction's end as the loop has it, the refresh charge made
      // up first.
      B.poll_i = ic.i ^ B.poll_i_flipped;
      B.poll_cycles = (uint8_t)cycles;
      B.poll_i_flipped = 0;
      g_refresh_charged_upto = charged;  // (the line as it was, charged on)
      snes_refresh_charge_at(now);
      cpu->master_at_block = cpu->master;
      if (B.console_touched || cpu->master >= due) {
        rare = true;
        nmi = bring_console_along(cpu, ic, run.cart, due, memsel, true, owes_inline);
      } else {
        B.sync_owed = kConsoleOwed;
        B.sync_owed_to = cpu->master;
        if (now >= charged && cpu->master < deadline) {
          // Past a refresh point alone: on in the next refresh line.
          charged = charged_from = g_refresh_charged_upto;
          phase_from = snes_refresh_phase();
          quiet_end = quiet_end_of(charged_from, phase_from);
        } else {
          rare = true;
        }
      }
      ended = cpu->master;
    }
    B.apu_pending_master += ended - before;
    if (B.apu_pending_master >= thresh) flush();
    if (const uint64_t epochs = g_interp_bridge_write_epoch + B.dynamic_progress_epoch; epochs != seen) {
      flush();  // (which runs the audio unit alone: it moves neither epoch)
      seen = epochs;
      left = cap;
    }
    left--;
    return !rare;
  };
  [&] {
    while (left != 0 && trace.path_count < 8)
      if (!one(std::true_type{})) return;
    while (left != 0)
      if (!one(std::false_type{})) return;
  }();
  if (!rare) {
    g_refresh_charged_upto = charged;  // (the line as it was, charged on)
  }
  st.nmi = nmi;
  if (!rare && cpu->master != entered) B.poll_i = ic.i;
  st.n = cap - left;
  // The epochs seen: after an instruction (nothing the stretch does after
  // its last one moves them) or, when none ran and the sum is still the
  // same, the ones in `st` already.
  if (g_interp_bridge_write_epoch + B.dynamic_progress_epoch == seen) {
    st.write = g_interp_bridge_write_epoch;
    st.progress = B.dynamic_progress_epoch;
  }
  B.bus_cycles = st.bus_cycles;
  B.bus_master = st.bus_master;
}

// Ends a scheduler slice at pc24.
uint32_t stop_slice(CpuState *cpu, const InterpCpu &ic, uint32_t pc24, InterpRunOutcome *out) {
  B.lle_resume_pc24 = pc24;
  B.poll_end = cpu->master;
  settle(cpu, ic);
  bridge_apu_flush();
  out->exit_pc24 = pc24;
  return 1;
}

bool diag_first_time(uint32_t pc24) {
  for (int i = 0; i < s_core.diag_seen_count; i++)
    if (s_core.diag_seen[i] == pc24) return false;
  if (s_core.diag_seen_count < kDiagSeen) s_core.diag_seen[s_core.diag_seen_count++] = pc24;
  return true;
}

uint32_t give_up_at_cap(CpuState *cpu, const InterpCpu &ic, const InterpRunArgs &args, const RunTrace &trace,
                        InterpRunOutcome *out) {
  bridge_settle_console();
  const uint32_t pc24 = pc_of(ic);
  const uint8_t op = cpu_read8(cpu, ic.pb, ic.pc);
  if (s_core.cap_reports < 32) {
    s_core.cap_reports++;
    const uint8_t flag =
        args.sched_mode != kInterpRunPlain ? cpu_read8(cpu, 0, args.yield_flag_addr) : (uint8_t)0;
    fprintf(stderr, "[interp_cap] entry=$%06X last=$%06X op=$%02X m=%u x=%u db=$%02X sp=$%04X a=$%04X flag=$%02X\n",
            args.start_pc24, pc24, op, ic.m, ic.xflag, ic.db, ic.s, ic.a, flag);
    fprintf(stderr, "[interp_cap] head:");
    for (int i = 0; i < trace.path_count; i++) fprintf(stderr, " $%06X/%02X", trace.path[i].pc24, trace.path[i].op);
    fprintf(stderr, "\n");
  }
  if (present("QUELLFORGE_INTERP_TRACE", &s_core.interp_trace))
    itrace_dump(args.start_pc24, trace.path, trace.path_count, trace.ring, trace.total);
  if (!args.interrupt_run) B.lle_resume_pc24 = pc24;
  settle(cpu, ic);
  bridge_apu_flush();
  if (diag_first_time(pc24)) {
    fprintf(stderr, "[diag] PC=$%06X op=$%02X m=%u x=%u db=$%02X a=$%04X x16=$%04X y16=$%04X sp=$%04X\n", pc24, op,
            ic.m, ic.xflag, ic.db, ic.a, ic.x, ic.y, ic.s);
    if (op == 0xCD) {
      const uint16_t abs = (uint16_t)(cpu_read8(cpu, ic.pb, (uint16_t)(ic.pc + 1)) |
                                      cpu_read8(cpu, ic.pb, (uint16_t)(ic.pc + 2)) << 8);
      fprintf(stderr, "  -> CMP $%04X mem=$%02X\n", abs, cpu_read8(cpu, ic.db, abs));
    }
  }
  out->capped = true;
  out->exit_pc24 = pc24;
  return 0;
}

// An interrupt handler that has run a frame's worth of console time in
// interpreted code without reaching its RTI gives up as one past the step
// cap does: one
// instruction may be a DMA of up to eight times 65,536 bytes, so the step
// cap alone could leave it running for hours.
uint32_t give_up_over_time(CpuState *cpu, const InterpCpu &ic, const InterpRunArgs &args, uint64_t began,
                           InterpRunOutcome *out) {
  bridge_settle_console();
  const uint32_t pc24 = pc_of(ic);
  if (s_core.cap_reports < 32) {
    s_core.cap_reports++;
    fprintf(stderr,
            "[interp_cap] interrupt handler $%06X ran %llu master clocks (a frame's worth is %llu) without RTI; "
            "last=$%06X\n",
            args.start_pc24, (unsigned long long)(cpu->master - began), (unsigned long long)kMasterClocksPerFrame,
            pc24);
  }
  settle(cpu, ic);
  bridge_apu_flush();
  out->capped = true;
  out->exit_pc24 = pc24;
  return 0;
}

}  // namespace

uint32_t interp_step_cap() {
  if (s_core.step_cap < 0) {
    s_core.step_cap = kDefaultStepCap;
    const char *v = getenv("QUELLFORGE_INTERP_STEP_CAP");
    if (v && *v) {
      char *end = nullptr;
      long long n = strtoll(v, &end, 10);
      if (end != v) s_core.step_cap = n < 1000 ? 1000 : n > 0xFFFFFFFFll ? 0xFFFFFFFFll : n;
    }
  }
  return (uint32_t)s_core.step_cap;
}

uint64_t interp_apu_flush_thresh() {
  if (s_core.flush_thresh < 0) {
    s_core.flush_thresh = kDefaultFlushThresh;
    const char *v = getenv("QUELLFORGE_LLE_APU_FLUSH_THRESH");
    if (v && *v) {
      char *end = nullptr;
      long long n = strtoll(v, &end, 0);
      if (end != v) s_core.flush_thresh = n < 0 ? 0 : n;
    }
  }
  return (uint64_t)s_core.flush_thresh;
}

void interp_run_core_reload_switches() {
  s_core.step_cap = -1;
  s_core.flush_thresh = -1;
  s_core.wlog_state = -1;
  s_core.trap_badpb = -1;
  s_core.interp_trace = -1;
  s_core.yield_stack_diag = -1;
  s_core.cap_reports = 0;
  s_core.nlr_reports = 0;
  s_core.diag_seen_count = 0;
  run_core_fast_reload_switches();
}

namespace {

// The audio time owed flushed outside the lean loop's inline path: a lean
// run owes it to the unit where the unit can take it, any other flushes it.
inline void flush_deferred_ordinary(bool lean) {
  if (!(lean && g_snes && bridge_apu_owe_catchup(g_snes))) bridge_apu_flush_deferred();
}

// What a run's hand-overs share with its loops: the run's constants and the
// loop state a hand-over reads or moves on, in one record on the run's
// stack that the functions below take (the loops keep their own copies of
// the constants in registers).
struct RunCore {
  CpuState *cpu;
  const InterpRunArgs *args;
  InterpRunOutcome *out;
  InterpCpu *ic;
  uint64_t thresh;      // the audio flush threshold
  uint64_t time_bound;  // console time an interrupt run may spend (else UINT64_MAX)
  uint64_t beam_due;    // the beam's next event while the console is owed time (lean runs; 0 none)
  uint32_t steps;
  uint8_t map_memsel;  // what ic->map's ROM clocks were built for
  bool scheduler, plain, with_yield_pc, lean;
  bool ibr;  // the bridge watch prints hand-overs
  bool rare_for_the_run;
  bool resume_due;  // a routine the last slice's deadline stopped is offered to this run
  bool rare_steps;  // steps 3 to 5 or the gates may apply: looked at again after every hand-over
};

// (Every term is read, none has an effect: one answer without a branch
// for each, after every hand-over.)
void look_for_rare_steps(RunCore &rc) {
  rc.rare_steps = (rc.rare_for_the_run | rc.resume_due) | interp_bridge_has_pre_opcode_hooks() |
                  (rc.scheduler & B.entry_bounce_pending) | (rc.plain & (B.sched_yield_pc != 0));
}

// The run goes on after a call whose routine returned normally, len bytes
// after site.
inline void returned_after(RunCore &rc, uint32_t site, uint32_t len) {
  InterpCpu &ic = *rc.ic;
  set_pc(ic, (site & 0xFF0000) | (uint16_t)(site + len));
  // The registers came from the CpuState a moment ago: what goes back is
  // the program bank, the flags as 0 or 1 and P.
  rc.cpu->pb = ic.pb;
  sync_flags_interp_to_cpu(&ic, rc.cpu);
  rc.steps = rc.args->stop_count > 0 ? rc.args->step_seed : rc.steps + 1;
}
// The same after a copy back made with sync_cpu_to_interp_flags_back,
// which left the flags and P in the CpuState already.
inline void returned_after_flags_back(RunCore &rc, uint32_t site, uint32_t len) {
  set_pc(*rc.ic, (site & 0xFF0000) | (uint16_t)(site + len));
  rc.steps = rc.args->stop_count > 0 ? rc.args->step_seed : rc.steps + 1;
}

// The end of a hand-over whose routine returned r, with the registers back
// in the interpreter, the map and the rare steps looked at again: true when
// the run ends here with *result; else the run goes on, after the call (len
// bytes after site) or where a yield it took over resumes.
[[gnu::noinline]] bool finish_bounce(RunCore &rc, uint32_t r, uint32_t target, int kind, uint32_t site, uint32_t len,
                                     uint32_t *result, uint16_t sp_pre) {
  CpuState *const cpu = rc.cpu;
  InterpCpu &ic = *rc.ic;
  const InterpRunArgs &args = *rc.args;
  InterpRunOutcome *const out = rc.out;
  const bool scheduler = rc.scheduler;
  if (rc.ibr && kind != 0)
    fprintf(stderr, "[ibr] call op=$%02X pc=$%06X -> $%06X sp_pre=$%04X aot_ret=%d sp_post=$%04X\n",
            kind == 3 ? 0x22 : cpu_read8(cpu, (uint8_t)(site >> 16), (uint16_t)site), site, target, sp_pre, (int)r,
            cpu->s);

  if (!B.unwind_active) {
    const bool returned = r == 0 || (r == 1 && scheduler) ||
                          (r == 1 && !scheduler && (int16_t)(uint16_t)(cpu->s - args.exit_s) <= 0);
    if (returned) {
      returned_after(rc, site, len);
      return false;
    }
    if (!scheduler) {
      sync_interp_to_cpu(&ic, cpu);
      out->exit_pc24 = pc_of(ic);
      *result = B.interp_bridge_depth < 2 ? 1 : r + 2;
      return true;
    }
    if (s_core.nlr_reports < 8) {
      s_core.nlr_reports++;
      fprintf(stderr,
              "[interp_bridge] yield-mode NLR exit (non-unwind) _air=%d target=$%06X frame=%d site=$%06X "
              "sp_pre=$%04X sp=$%04X s_enter=$%04X - contained bail\n",
              (int)r, target, snes_frame_counter, site, sp_pre, cpu->s, args.exit_s);
    }
    sync_interp_to_cpu(&ic, cpu);
    bridge_apu_flush();
    out->exit_pc24 = pc_of(ic);
    *result = 0;
    return true;
  }

  // A yield record: the level it belongs to takes it over.
  if (B.unwind_owner_depth != B.interp_bridge_depth || rc.plain) {
    sync_interp_to_cpu(&ic, cpu);
    out->exit_pc24 = B.unwind_pc24;
    *result = 1;
    return true;
  }
  const uint32_t resume = B.unwind_pc24;
  const bool deadline = B.unwind_is_deadline;
  B.unwind_active = false;
  B.unwind_owner_depth = 0;
  B.unwind_is_deadline = false;
  if (deadline) {
    *result = stop_slice(cpu, ic, resume, out);
    return true;
  }
  if (present("QUELLFORGE_YIELD_STACK_DIAG", &s_core.yield_stack_diag) && snes_frame_counter > 5389)
    fprintf(stderr, "[yield_stack] frame=%d bounce=$%06X sp_pre=$%04X sp_unwind=$%04X resume=$%06X\n",
            snes_frame_counter, target, sp_pre, cpu->s, resume);
  if (rc.ibr)
    fprintf(stderr, "[ibr] yield-unwind -> $%06X sp=$%04X yield_pc=$%06X sched=%d depth=%d\n", resume, cpu->s,
            B.sched_yield_pc, scheduler ? 1 : 0, B.interp_bridge_depth);
  set_pc(ic, resume);
  rc.steps++;
  return false;
}

// Hands `target` to its translated routine, entered with frame kind `kind`
// (2 JSR, 3 JSL, 0 no call frame). On an ordinary return the run continues
// `len` bytes after `site` (at `site` itself when len is 0); a yield taken
// over by this run continues at its resume address. True when the run ends
// here with *result. `synced`: the CpuState holds the interpreter's
// registers already (the dispatch look-up copied them). With `again` the
// routine is entered again where a deadline stopped it (target its block,
// site the hand-over's own continuation, len 0). `found`: the target's
// body as the dispatch look-up found it a moment ago (work-RAM routines,
// whose guard reads the RAM, are looked up again).
[[gnu::noinline]] bool bounce(RunCore &rc, uint32_t target, int kind, uint32_t site, uint32_t len, uint32_t *result,
                              bool synced = false, const KorvexResume *again = nullptr,
                              KorvexRoutine found = nullptr) {
  CpuState *const cpu = rc.cpu;
  InterpCpu &ic = *rc.ic;
  if (synced)
    bridge_settle_console();
  else
    settle(cpu, ic);
  // The pending audio time as the loop flushes it, owed where the loop
  // would owe it: everything that looks at the unit (a port access of the
  // routine too) runs what is owed first.
  if (B.apu_pending_master >= rc.thresh) flush_deferred_ordinary(rc.lean);
  const uint16_t sp_pre = cpu->s;
  const int saved_base = B.bounce_korvex_base;
  const int saved_owner = B.bounce_owner_depth;
  const uint32_t saved_cont = B.bounce_cont24;
  const uint8_t saved_driving = g_interp_apu_driving;
  B.bounce_korvex_base = g_korvex_stack_top;
  if (B.bounce_owner_depth <= 0 || rc.with_yield_pc) B.bounce_owner_depth = B.interp_bridge_depth;
  B.bounce_cont24 = kind != 0 || again ? (site & 0xFF0000) | (uint16_t)(site + len) : kNoBounceCont;
  g_interp_apu_driving = 0;
  const uint64_t bounce_began = cpu->master;
  if (found && (target >> 17 & 0x7F) == 0x7E >> 1) found = nullptr;
  const uint32_t r = again   ? cpu_resume_enter(cpu, again)
                     : found ? cpu_dispatch_run_found(cpu, found, (uint8_t)kind)
                             : cpu_dispatch_pc_paired(cpu, target, (uint8_t)kind);
  if (rc.args->interrupt_run) rc.time_bound += cpu->master - bounce_began;
  B.bounce_korvex_base = saved_base;
  B.bounce_owner_depth = saved_owner;
  B.bounce_cont24 = saved_cont;
  g_interp_apu_driving = saved_driving;
  sync_cpu_to_interp(cpu, &ic);
  // The routine may have moved the clock, switched MEMSEL, opened a write
  // log or set a hook.
  rc.beam_due = 0;
  ic.map = bridge_direct_map_after_call(cpu, ic.map);
  rc.map_memsel = g_memsel;
  look_for_rare_steps(rc);
  return finish_bounce(rc, r, target, kind, site, len, result, sp_pre);
}

}  // namespace

uint32_t _interp_run_core(CpuState *cpu, const InterpRunArgs &args, InterpRunOutcome *out) {
  // A run that a routine starts while the lean run that handed it the call
  // owes the console time finds the console as a hand-over that brought it
  // up first would have left it.
  if (B.sync_owed == kConsoleOwedBehind) bridge_settle_console();
  InterpCpu ic{};
  // The record the callbacks look at for where an access falls in its
  // instruction, the enclosing run's again once this one returns.
  struct StepCpu {
    const InterpCpu *outer = B.step_cpu;
    ~StepCpu() { B.step_cpu = outer; }
  } step_cpu;
  B.step_cpu = &ic;
  ic.owner = cpu;
  ic.read = bridge_bus_read;
  ic.write = bridge_bus_write;
  ic.read_word = bridge_bus_read_word;
  ic.write_word = bridge_bus_write_word;
  ic.map = bridge_direct_map(cpu);
  ic.open_bus = &cpu->open_bus;
  ic.brk_hook_enabled = 1;
  sync_cpu_to_interp(cpu, &ic);
  set_pc(ic, args.start_pc24);

  const uint32_t cap = interp_step_cap();
  const uint64_t thresh = interp_apu_flush_thresh();
  // Interrupt runs are bounded by console time as well as by steps: a
  // frame's worth of it in interpreted code (the time of the translated
  // routines a handler calls, which are the game's own, moves the bound on).
  const uint64_t began = cpu->master;
  RunCore rc;
  rc.cpu = cpu;
  rc.args = &args;
  rc.out = out;
  rc.ic = &ic;
  rc.thresh = thresh;
  uint64_t &time_bound = rc.time_bound;
  time_bound = args.interrupt_run ? began + kMasterClocksPerFrame : UINT64_MAX;
  const bool scheduler = args.sched_mode != kInterpRunPlain;
  const bool plain = !scheduler && !args.interrupt_run;
  const bool until_quiescent = args.sched_mode == kInterpRunUntilQuiescent;
  const bool with_yield_pc = scheduler && !until_quiescent;
  rc.scheduler = scheduler;
  rc.plain = plain;
  rc.with_yield_pc = with_yield_pc;
  const bool publish_pc = present("QUELLFORGE_WLOG_STATE", &s_core.wlog_state);
  const bool trap_badpb = present("QUELLFORGE_TRAP_BADPB", &s_core.trap_badpb);
  Cart *const cart = g_snes ? g_snes->cart : nullptr;
  const bool sa1_cart = cart && cart->kind == kCartSa1;
  const bool irq_coprocessor = cart && (cart->superfx || cart->cx4 || cart->sa1);

  GapsTold &gaps = s_gaps_told;
  if (gaps.resets != g_tier2_capture_resets) {
    gaps.valid = 0;
    gaps.resets = g_tier2_capture_resets;
  }
  RunTrace trace;
  trace.path_count = 0;
  trace.total = 0;
  out->first_pc24 = args.start_pc24;
  out->exit_pc24 = args.start_pc24;
  out->capped = false;
  bool first_step = true;
  uint64_t seen_write = g_interp_bridge_write_epoch;
  uint64_t seen_progress = B.dynamic_progress_epoch;
  uint32_t &steps = rc.steps;
  steps = 0;
  QuiescenceRing ring;
  ring.cleared = false;
  RunCoreDiag diag;
  run_core_diag_begin(&diag, cpu, args.start_pc24);
  rc.ibr = diag.ibr;
  trace.with_ring = diag.any || trap_badpb || present("QUELLFORGE_INTERP_TRACE", &s_core.interp_trace);

  // A lean run does the bookkeeping between instructions only where it
  // matters, with the same result cycle for cycle. The CpuState's registers
  // are copied back where something outside the loop looks at them (an
  // exit, a bounce, a hook), not after every instruction. And the beam and
  // the coprocessors, which the other runs bring up to every instruction's
  // end, are brought up only at the end of an instruction that reached the
  // console or passed a beam event (an HDMA point, a line's end, the timer
  // interrupt point: beam_due), and else owe the time (B.sync_owed) until
  // an access to the console, a bounce or the exit pays it. Between those
  // points nothing looks at them, and the beam and the DSP-1 arrive at the
  // same state in one step as in many. Runs that print traces, the gates
  // of runs with a yield address, and boards whose coprocessor raises
  // interrupts or follows the bus keep the full bookkeeping.
  const bool lean = cpu_bus_shortcuts() && !publish_pc && !diag.any && !with_yield_pc &&
                    !(plain && B.sched_yield_pc != 0) && lean_board(cart) && !cpu_bus_off_rails_reports();
  rc.lean = lean;
  // Runs that look at every instruction besides the loop's own work.
  const bool traced_steps = !lean || publish_pc || trap_badpb || diag.any;
  // A beam that has come up to the CPU's clock owes nothing yet: the first
  // instruction brings it along only at its next event, as after any
  // instruction that brought it up (else at the first instruction's end).
  uint64_t &beam_due = rc.beam_due;
  beam_due = 0;
  if (lean && g_snes && !B.sync_owed && g_snes->master_clock >= cpu->master) beam_due = snes_beam_next_event(g_snes);
  uint8_t &map_memsel = rc.map_memsel;
  map_memsel = g_memsel;

  // The deferred audio flush; a lean run has the bus shortcuts on, so its
  // usual case is the inline one.
  // In the lean loop (in_lean) the run is lean and has a console, and
  // whether the flush is the inline one is asked when the loop starts and
  // after every instruction that reached the console (lean_owes_inline).
  bool lean_owes_inline = false;
  auto flush_deferred = [lean, &lean_owes_inline](auto in_lean) {
    if constexpr (decltype(in_lean)::value) {
      if (lean_owes_inline)
        bridge_apu_owe_catchup_now(g_snes);
      else
        bridge_apu_flush_deferred();
    } else {
      flush_deferred_ordinary(lean);
    }
  };
  constexpr std::true_type kInLean{};
  constexpr std::false_type kOrdinary{};

  // A routine the last slice's deadline stopped at a block where it can be
  // entered again: this run's first instruction is that block, entered
  // natively (the offer goes to the first scheduler run that gets as far
  // as its first instruction).
  bool &resume_due = rc.resume_due;
  resume_due = until_quiescent && B.resume_offered;

  // Steps 3 to 5 and the gates, each in effect only now and then: looked
  // at again whenever something outside the loop has run.
  bool &rare_steps = rc.rare_steps;
  rc.rare_for_the_run = with_yield_pc || (plain && args.stop_count > 0);
  look_for_rare_steps(rc);


  // Step 7: one instruction, its time charged to the clock, and the
  // console brought up where the instruction reached it or passed a beam
  // event (else owed, lean runs only). `due` and `memsel` are beam_due and
  // map_memsel, given so that the lean loop below can keep its own copies.
  struct Executed {
    uint64_t before;  // the clock before the instruction
    uint32_t cycles, internal;
    uint32_t bus_cycles;  // its accesses and their master clocks
    uint64_t bus_master;
    bool nmi;  // (lean loop) it raised the NMI: a store to NMITIMEN in vertical blank
  };
  // (The helpers take the run's constants by value: their copies stay in
  // registers where the loops inline them.) The lean loop switches the
  // bus timing on for as long as it runs, finds the block's clock already
  // at the end of the instruction before, and leaves the bus totals in
  // the bridge state once, as its last instruction has them.
  // The lean loop has read the opcode off its direct page already (`op`,
  // and the page's `clocks`): the interpreter takes it from there.
  auto execute = [&ic, cpu, lean, cart, &lean_owes_inline](uint64_t &due, uint8_t &memsel, auto in_lean, uint8_t op,
                                                          uint8_t clocks) -> Executed {
    constexpr bool kLeanLoop = decltype(in_lean)::value;
    const uint64_t before = cpu->master;
    B.bus_cycles = 0;
    B.bus_master = 0;
    if constexpr (!kLeanLoop) {
      B.bus_timing_active = true;
      cpu->master_at_block = cpu->master;
    }
    const uint32_t cycles =
        (uint32_t)(kLeanLoop ? interp816_runFetchedOpcode(&ic, op, clocks) : interp816_runOpcode(&ic));
    if constexpr (!kLeanLoop) B.bus_timing_active = false;
    // The accesses of the callbacks and of the direct pages together.
    const uint32_t bus_cycles = B.bus_cycles + (ic.direct_tally >> 16);
    const uint64_t bus_master = B.bus_master + (ic.direct_tally & 0xFFFF);
    if constexpr (!kLeanLoop) {
      B.bus_cycles = bus_cycles;
      B.bus_master = bus_master;
    }
    ic.direct_tally = 0;
    g_interp_bridge_write_epoch += ic.direct_writes;
    ic.direct_writes = 0;
    cpu->cycles += cycles;
    const uint32_t internal = cycles > bus_cycles ? cycles - bus_cycles : 0;
    const uint64_t now = cpu->master + bus_master + 6ull * internal;
    cpu->master = now;
    bool nmi = false;
    if constexpr (kLeanLoop)
      snes_refresh_charge_at(now);  // the lean loop runs the linked CPU
    else
      snes_refresh_charge();
    cpu->master_at_block = cpu->master;
    if (kLeanLoop || g_snes) {
      if (!(kLeanLoop || lean) || B.console_touched || cpu->master >= due) {
        nmi = bring_console_along(cpu, ic, cart, due, memsel, kLeanLoop, lean_owes_inline);
      } else {
        B.sync_owed = kConsoleOwed;
        B.sync_owed_to = cpu->master;
      }
    }
    return Executed{before, cycles, internal, bus_cycles, bus_master, nmi};
  };
  // Step 8: the instruction's time owed to the audio unit (the lean loop
  // runs no SA-1 board).
  auto owe_audio_time = [cpu, sa1_cart, thresh, flush_deferred](uint64_t before, auto in_lean) {
    if (decltype(in_lean)::value || !(sa1_cart && rtl_apu_frame_timeline_active()))
      B.apu_pending_master += cpu->master - before;
    if (B.apu_pending_master >= thresh) flush_deferred(in_lean);
  };
  // Step 9 of scheduler runs: progress (a store, or a volatile read that
  // saw a new value) flushes the audio time; true when there was some.
  auto progress_seen = [flush_deferred](uint64_t &write, uint64_t &progress, auto in_lean) {
    if (g_interp_bridge_write_epoch == write && B.dynamic_progress_epoch == progress) return false;
    flush_deferred(in_lean);
    write = g_interp_bridge_write_epoch;
    progress = B.dynamic_progress_epoch;
    return true;
  };

  // A call of the lean loop whose hand-over it knows (known_call), made
  // while the console is owed time and the audio unit less than a flush,
  // the loop's state left in the run's (as for bounce()): bounce() without
  // the dispatch look-ups and without bringing the console up first.
  // Whatever looks at the console while the routine runs (its bus at a
  // register or the cartridge, a bridge run) brings it up to the time owed
  // before anything else, as bounce() does before the routine: the console
  // arrives at the same state either way. When nothing did, the beam stands
  // where it stood, still owed, and its next event is still `due`, the
  // loop's; an instruction that ends past it brings the console along as
  // it would have after bounce(). True when the run ends here with *result.
  // With `again`, the routine a deadline stopped is entered again (as for
  // bounce(), with no body, kind 0 and len 0).
  auto hand_over_quiet = [&](KorvexRoutine body, const KorvexResume *again, uint32_t target, int kind, uint32_t site,
                             uint32_t len, uint64_t due, uint32_t *result) __attribute__((always_inline)) -> bool {
    sync_interp_to_cpu(&ic, cpu);
    const uint64_t owed_to = B.sync_owed_to;
    const uint16_t sp_pre = cpu->s;
    const int saved_base = B.bounce_korvex_base;
    const int saved_owner = B.bounce_owner_depth;
    const uint32_t saved_cont = B.bounce_cont24;
    const uint8_t saved_driving = g_interp_apu_driving;
    B.bounce_korvex_base = g_korvex_stack_top;
    if (B.bounce_owner_depth <= 0) B.bounce_owner_depth = B.interp_bridge_depth;  // (a lean run has no yield address)
    B.bounce_cont24 = (site & 0xFF0000) | (uint16_t)(site + len);
    g_interp_apu_driving = 0;
    B.sync_owed = kConsoleOwedBehind;  // (owed: may_hand_over_quiet)
    const uint32_t r = again ? cpu_resume_enter(cpu, again) : cpu_dispatch_run_found(cpu, body, (uint8_t)kind);
    B.bounce_korvex_base = saved_base;
    B.bounce_owner_depth = saved_owner;
    B.bounce_cont24 = saved_cont;
    g_interp_apu_driving = saved_driving;
    const bool returned = !B.unwind_active && r <= 1;  // (a scheduler run's ordinary return)
    // (An ordinary return copies the flags back at once, as returned_after
    // would below: nothing between looks at them.)
    if (returned)
      sync_cpu_to_interp_flags_back(cpu, &ic);
    else
      sync_cpu_to_interp(cpu, &ic);
    const bool untouched = B.sync_owed && B.sync_owed_to == owed_to;  // nothing brought the console up
    if (!returned && untouched) bridge_settle_console();               // before the ends that look at it
    beam_due = returned && untouched ? due : 0;
    ic.map = bridge_direct_map_after_call(cpu, ic.map);
    map_memsel = g_memsel;
    look_for_rare_steps(rc);
    if (returned) {
      returned_after_flags_back(rc, site, len);
      return false;
    }
    return finish_bounce(rc, r, target, kind, site, len, result, sp_pre);
  };

  // Whether hand_over_quiet may make a hand-over now (a lean loop's run):
  // the audio unit is owed less than a flush, and the console is owed time
  // or has come up to the clock. A console that has is made owed the time
  // from there, which bringing it up again does nothing with (not one whose
  // beam stopped behind at an interrupt).
  auto may_hand_over_quiet = [cpu, thresh] {
    if (B.apu_pending_master >= thresh) return false;
    if (B.sync_owed) return true;
    if (g_snes->master_clock < cpu->master) return false;
    B.sync_owed = kConsoleOwed;
    B.sync_owed_to = cpu->master;
    return true;
  };

  // The lean loop: the main line's slices spend nearly all their time in
  // instructions that need nothing of steps 2 to 6 but the interrupt and
  // deadline tests and an opcode on a direct page, and nothing after them
  // but steps 7 to 9 (a scheduler run has no work after returns) and, after
  // a call into code without a body, the tier-2 note of step 12. This loop
  // runs those with the loop's state in its own locals (the ordinary loop's
  // locals live in memory, shared with the bounce); it leaves, before
  // touching anything, at the first instruction that needs more, which the
  // ordinary loop then takes from the start, so every instruction gets the
  // same work in the same order either way. A JSR abs or JSL names its
  // target in its operand, so whether the call may bounce is known before
  // it runs; a call to a target with a body in some mode bounces from here
  // as the ordinary loop would (step 12), the loop's state handed to the
  // bounce and taken back after it, and the loop goes on unless the
  // routine left something for the ordinary loop (a hook, the NMI).
  const bool lean_loop = lean && until_quiescent && !args.interrupt_run && !traced_steps && !trace.with_ring &&
                         g_snes && !sa1_cart && g_snes_cpu_link.master == &cpu->master;
  // (until_quiescent: a scheduler run, which bounces by the policy alone.)
  const bool lean_bounces = lean_loop && interp_bridge_scheduler_aot_enabled();
  uint32_t lean_result = 0;  // the run's result when a bounce in the lean loop ended it
  // True when the run ends with lean_result.
  auto run_lean = [&, cpu, cart, cap, irq_coprocessor, lean_bounces]() __attribute__((always_inline)) -> bool {
    uint32_t n = steps;
    uint64_t due = beam_due, write = seen_write, progress = seen_progress;
    uint8_t memsel = map_memsel;
    Executed last{};  // the bus totals as they stand when nothing runs
    last.bus_cycles = B.bus_cycles;
    last.bus_master = B.bus_master;
    // The loop's state in the bridge and the CpuState, where the ordinary
    // loop and a bounce find it.
    auto leave = [&] {
      B.bus_timing_active = false;
      B.bus_cycles = last.bus_cycles;
      B.bus_master = last.bus_master;
      steps = n;
      beam_due = due;
      seen_write = write;
      seen_progress = progress;
      map_memsel = memsel;
    };
    auto enter = [&] {
      n = steps;
      due = beam_due;
      write = seen_write;
      progress = seen_progress;
      memsel = map_memsel;
      last.bus_cycles = B.bus_cycles;
      last.bus_master = B.bus_master;
      B.bus_timing_active = true;
      cpu->master_at_block = cpu->master;
      lean_owes_inline = bridge_apu_may_owe_catchup(g_snes);
    };
    enter();
    const StretchRun stretch_run{stretch_steps(), cart, cap, thresh, irq_coprocessor, &gaps};
    while (n < cap) {
      // Plain instructions as a stretch, once the run's first instruction
      // is past; the instruction that stops it, if any, runs below.
      if (stretch_run.steps && !first_step) {
        Stretch st{n, write, progress, last.bus_cycles, last.bus_master, false};
        run_plain_stretch(cpu, ic, stretch_run, trace, due, memsel, lean_owes_inline, st);
        n = st.n;
        write = st.write;
        progress = st.progress;
        last.bus_cycles = st.bus_cycles;
        last.bus_master = st.bus_master;
        if (st.nmi || n >= cap) break;  // the ordinary loop stops the slice for the NMI
      }
      if (n != 0 && (irq_polled(cpu, ic) || (!ic.i && irq_coprocessor && coprocessor_irq(cart)))) break;
      // Without a deadline (0) the loop leaves at once. With one, the
      // ordinary loop would stop the slice at this address before anything
      // else (its interrupt tests, which look at nothing the loop changes
      // and have no effect, stop it the same way): the slice stops here.
      if (cpu->master >= g_interp_bridge_deadline) {
        if (!g_interp_bridge_deadline) break;
        leave();
        lean_result = stop_slice(cpu, ic, pc_of(ic), out);
        return true;
      }
      const uint32_t page = code_page(ic);
      const uint8_t *code = ic.map->read[page];
      if (!code) break;
      const uint32_t at = ic.pc & kInterp816PageMask;
      // Every bank the map reads directly runs here but at the D9FF fast
      // path's two addresses, the only fixed-address path of runs with a
      // deadline (the fast-forward needs none), which the ordinary loop
      // takes.
      if (run_core_d9ff_at(pc_of(ic))) break;
      const uint8_t op = code[at];
      const uint8_t how = kLeanOpcode.of[op];
      // Not a call (null), or what the loop knows of the call: its known
      // hand-over (a slot with a body), a call into code without a body
      // (kCallWithoutBody) or one whose target has a body in some mode
      // (kCallMayBounce). (One value, as few as may be live across the
      // instruction.)
      const CallSlot *call = nullptr;
      if (how) {
        // The operand within the page; else the ordinary loop reads it.
        if (how == kLeanLeave || at + 3 > kInterp816PageMask) break;
        const uint32_t operand = (uint32_t)code[at + 1] | (uint32_t)code[at + 2] << 8;
        const uint32_t target =
            how == kLeanCallLong ? operand | (uint32_t)code[at + 3] << 16 : (uint32_t)ic.pb << 16 | operand;
        if (const CallSlot *slot = known_call(target, mode_of(ic), how == kLeanCallLong)) {
          call = slot->body ? slot : &kCallWithoutBody;
        } else if (cpu_dispatch_has_any_body(target)) {
          call = &kCallMayBounce;
        } else {
          call = &kCallWithoutBody;
          note_call(target, mode_of(ic), how == kLeanCallLong, nullptr, 0);
        }
        if (call != &kCallWithoutBody && !lean_bounces) break;
      }
      const uint32_t pc24 = pc_of(ic);
      trace.note_path(pc24, op);  // a lean loop keeps no ring
      const uint8_t i_before = ic.i;
      last = execute(due, memsel, kInLean, op, ic.map->clocks[page]);
      B.poll_op = op;
      B.poll_i = i_before;
      B.poll_cycles = (uint8_t)last.cycles;
      if (first_step) {
        first_step = false;
        out->first_pc24 = pc_of(ic);
      }
      owe_audio_time(last.before, kInLean);
      if (progress_seen(write, progress, kInLean)) n = 0;
      if (call) {
        // Step 12 (the target the operand named): the tier-2 note of a
        // call into code without a body, or the bounce.
        const uint32_t target = pc_of(ic);
        if (call->body && may_hand_over_quiet()) [[likely]] {
          const uint64_t due_now = due;
          leave();
          if (hand_over_quiet(call->body, nullptr, target, op == 0x22 ? 3 : 2, pc24, call->len, due_now,
                              &lean_result))
            return true;
          if (rare_steps || g_snes->nmi_pending) return false;
          enter();
          continue;
        }
        if (call == &kCallWithoutBody) {
          gaps.note(pc24, target, mode_of(ic), kTier2CallGap);
        } else {
          sync_interp_to_cpu(&ic, cpu);
          const KorvexRoutine body = cpu_dispatch_find(cpu, target);
          if (!body) {
            gaps.note(pc24, target, mode_of(ic), kTier2CallGap);
          } else if (!interp_bridge_bounce_excluded(target)) {
            const uint32_t len = (op == 0x22 ? 4u : 3u) + cpu_dispatch_inline_arg_bytes(target);
            note_call(target, mode_of(ic), op == 0x22, body, len);
            leave();
            if (bounce(rc, target, op == 0x22 ? 3 : 2, pc24, len, &lean_result, true, nullptr, body)) return true;
            // As the ordinary loop goes on after a bounce: the lean loop
            // again unless something outside it is to run.
            if (rare_steps || g_snes->nmi_pending) return false;
            enter();
            continue;
          }
        }
      }
      n++;
      if (last.nmi) break;  // the ordinary loop stops the slice for it
    }
    leave();
    return false;
  };

  while (steps < cap) {
    if (lean_loop && !rare_steps && !g_snes->nmi_pending) {
      if (run_lean()) return lean_result;
      if (steps >= cap) break;
    }
    uint32_t pc24 = pc_of(ic);
    // 1. Outside lean runs the CpuState is current at every instruction
    // boundary.
    if (traced_steps) {
      if (!lean) sync_interp_to_cpu(&ic, cpu);
      if (publish_pc) g_interp_wlog_pc24 = pc24;
    }

    // 2. Where a slice stops.
    if (scheduler) {
      if (steps != 0 && g_snes && (irq_polled(cpu, ic) || (!ic.i && irq_coprocessor && coprocessor_irq(cart))))
        return stop_slice(cpu, ic, pc24, out);
      if (g_snes && nmi_polled(cpu, ic)) return stop_slice(cpu, ic, pc24, out);
      const uint64_t deadline = g_interp_bridge_deadline;
      if (deadline && cpu->master >= deadline) return stop_slice(cpu, ic, pc24, out);
      if (until_quiescent) {
        // The fixed-address fast paths live in banks $C0-$CC only. They
        // read the beam and move the clock themselves.
        if (pc24 >= 0xC00000 && pc24 <= 0xCCFFFF) {
          if (run_core_d9ff_at(pc24)) {
            settle(cpu, ic);
            beam_due = 0;
            const D9ffResult d9 = run_core_d9ff(cpu, &ic, deadline, steps == 0);
            if (d9 == D9ffResult::kStopped) return stop_slice(cpu, ic, pc_of(ic), out);
            if (d9 == D9ffResult::kLeft) continue;
          }
          if (!deadline) {
            settle(cpu, ic);
            beam_due = 0;
            run_core_vblank_ff(cpu, &ic);
          }
        }
        if (!deadline && run_core_quiescence_check(&ring, &ic)) {
          B.lle_quiescent_yield = true;
          return stop_slice(cpu, ic, pc24, out);
        }
      }
    }

    if (rare_steps) {
      // 3. Pre-opcode hooks.
      if (interp_bridge_has_pre_opcode_hooks()) {
        uint32_t moved = pc24;
        settle(cpu, ic);
        if (interp_bridge_run_pre_opcode_hooks(cpu, &moved)) {
          beam_due = 0;
          ic.map = bridge_direct_map(cpu);
          map_memsel = g_memsel;
          look_for_rare_steps(rc);
          sync_cpu_to_interp(cpu, &ic);
          if (moved != pc24) {
            pc24 = moved;
            set_pc(ic, pc24);
          }
        }
      }

      // A routine stopped at this run's start address by the last slice's
      // deadline, entered there again (the slice stops, the interrupts
      // are taken and the hooks run first, as for an instruction there).
      if (resume_due) {
        resume_due = false;
        look_for_rare_steps(rc);
        sync_interp_to_cpu(&ic, cpu);
        KorvexResume resume;
        if (interp_bridge_take_resume(&resume) && steps == 0 && pc24 == args.start_pc24 &&
            resume.base == g_korvex_stack_top && interp_bridge_resume_fits(resume, cpu, pc24) &&
            interp_bridge_scheduler_aot_enabled()) {
          uint32_t result = 0;
          if (lean_loop && may_hand_over_quiet()) {
            if (hand_over_quiet(nullptr, &resume, pc24, 0, resume.cont24, 0, beam_due, &result)) return result;
          } else if (bounce(rc, pc24, 0, resume.cont24, 0, &result, true, &resume)) {
            return result;
          }
          continue;
        }
      }

      // 4. The game CPU's start: a scheduler run asked to enter its start
      // address natively (the reset entry) hands it to its translated routine
      // before interpreting anything, as if a call had reached it.
      if (scheduler && B.entry_bounce_pending && pc24 == args.start_pc24 && steps == 0) {
        B.entry_bounce_pending = false;
        look_for_rare_steps(rc);
        if (cpu_dispatch_has_entry(cpu, pc24) && interp_bridge_scheduler_aot_enabled() &&
            !interp_bridge_bounce_excluded(pc24)) {
          uint32_t result = 0;
          if (bounce(rc, pc24, 0, pc24, 0, &result)) return result;
          continue;
        }
      }

      // Gates of runs with a yield address, and the hand-off of plain runs
      // nested in one.
      if (with_yield_pc) {
        uint32_t resume = 0;
        if (run_core_gate(cpu, &ic, &resume)) return stop_slice(cpu, ic, resume, out);
      } else if (plain && B.sched_yield_pc != 0 && B.interp_bridge_depth > 1 &&
                 run_core_yield_handoff(cpu, &ic, steps)) {
        sync_interp_to_cpu(&ic, cpu);
        out->exit_pc24 = pc24;
        return 1;
      }

      // 5. Stop addresses of a resumed task.
      if (plain && args.stop_count > 0) {
        for (int k = 0; k < args.stop_count; k++) {
          if ((args.stops[k] & 0xFFFFFF) != pc24) continue;
          settle(cpu, ic);
          bridge_apu_flush();
          if (cpu_dispatch_has_entry(cpu, pc24)) cpu_dispatch_pc_paired(cpu, pc24, 0);
          out->exit_pc24 = pc24;
          return 1;
        }
      }
    }

    // 6. The opcode (read twice, here and by the interpreter, as the bus
    // sees it: a direct page tells without a bus access).
    uint8_t op;
    if (const uint8_t *code = ic.map->read[code_page(ic)]) {
      op = code[ic.pc & kInterp816PageMask];
    } else {
      if (!(ic.pb == 0x7E || ic.pb == 0x7F || (!(ic.pb & 0x40) && ic.pc < 0x2000))) bridge_settle_console();
      op = cpu_read8(cpu, ic.pb, ic.pc);
    }
    trace.note(pc24, op);
    // What the traces compare after the instruction (taken only for them).
    uint16_t d_before = 0, s_before = 0;
    uint8_t e_before = 0;
    if (traced_steps) {
      if (trap_badpb && bad_program_bank(ic.pb)) {
        fprintf(stderr,
                "[trap-badpb] interp entered PB=$%02X at pc=$%06X op=$%02X frame=%d sp=$%04X \xE2\x80\x94 corrupted "
                "control transfer\n",
                ic.pb, pc24, op, snes_frame_counter, ic.s);
        itrace_dump(args.start_pc24, trace.path, trace.path_count, trace.ring, trace.total);
        fflush(stderr);
        exit(43);
      }
      if (diag.any) {
        run_core_diag_before(diag, cpu, &ic, pc24, op, trace.ring, trace.total);
        d_before = ic.d;
        s_before = ic.s;
        e_before = ic.e;
      }
    }

    // 7. One instruction and its time.
    const uint8_t i_before = ic.i;
    const Executed done = execute(beam_due, map_memsel, kOrdinary, 0, 0);
    B.poll_op = op;
    B.poll_i = i_before;
    B.poll_cycles = (uint8_t)done.cycles;
    if (diag.any)
      run_core_diag_after(diag, &ic, pc24, op, d_before, s_before, e_before, done.cycles, B.bus_cycles,
                          B.bus_master, done.internal, cpu->master - done.before);
    if (first_step) {
      first_step = false;
      out->first_pc24 = pc_of(ic);
    }

    // 8. Audio time.
    owe_audio_time(done.before, kOrdinary);
    if (cpu->master >= time_bound) return give_up_over_time(cpu, ic, args, began, out);

    // 9. Progress and WAI.
    if (scheduler) {
      if (progress_seen(seen_write, seen_progress, kOrdinary)) steps = 0;
      if (ic.waiting) {
        B.lle_wai_yield = true;
        B.lle_resume_pc24 = pc_of(ic);
        settle(cpu, ic);
        out->exit_pc24 = pc_of(ic);
        return 1;
      }
    } else if (ic.waiting) {
      ic.waiting = 0;
    }

    const uint8_t after = kAfterOpcode.of[op];
    if (!after) {
      steps++;
      continue;
    }

    // 10. Interrupt runs end at RTI.
    if (args.interrupt_run && (after & kAfterRti)) {
      settle(cpu, ic);
      out->exit_pc24 = pc_of(ic);
      return 1;
    }

    // The dispatch look-up reads the mode off the CpuState, so the registers
    // are copied out for it; a target without a body in any mode needs
    // neither (most calls of interpreted code go to such targets).
    auto has_entry = [&ic, cpu](uint32_t target) {
      if (!cpu_dispatch_has_any_body(target)) return false;
      sync_interp_to_cpu(&ic, cpu);
      return cpu_dispatch_has_entry(cpu, target) != 0;
    };

    // 11. Indirect jumps into code without a body.
    if (after & kAfterIndirectJump) {
      const uint32_t target = pc_of(ic);
      if (!has_entry(target)) gaps.note(pc24, target, mode_of(ic), kTier2GotoGap);
    }

    // 12. Calls: bounce into the translated routine when there is one.
    if (after & kAfterCall) {
      const uint32_t target = pc_of(ic);
      const bool has_body = has_entry(target);
      const bool may_bounce = !scheduler || interp_bridge_scheduler_aot_enabled();
      if (!has_body) gaps.note(pc24, target, mode_of(ic), kTier2CallGap);
      if (has_body && may_bounce && !interp_bridge_bounce_excluded(target)) {
        const uint32_t len = (op == 0x22 ? 4u : 3u) + cpu_dispatch_inline_arg_bytes(target);
        uint32_t result = 0;
        if (bounce(rc, target, op == 0x22 ? 3 : 2, pc24, len, &result, true)) return result;
        continue;
      }
      if (diag.ibr)
        fprintf(stderr, "[ibr] call op=$%02X pc=$%06X -> $%06X (interp into target) sp=$%04X\n", op, pc24, target,
                ic.s);
    }

    // 13. Plain runs end when a return pulls S above the exit S.
    if (plain && (after & kAfterReturn) && args.exit_s < ic.s) {
      if (diag.ibr)
        fprintf(stderr, "[ibr] ret  op=$%02X pc=$%06X sp=$%04X (s_enter=$%04X exit=%d)\n", op, pc24, ic.s, args.exit_s,
                1);
      settle(cpu, ic);
      out->exit_pc24 = pc_of(ic);
      return 1;
    }

    // 14.
    steps++;
  }
  return give_up_at_cap(cpu, ic, args, trace, out);
}

bool interp_bridge_interrupt_polled(const CpuState *cpu, uint64_t signal, bool irq) {
  if (B.poll_end != cpu->master) return (!irq || !cpu->i) && signal <= cpu->master;
  if (irq && (polls_old_i(B.poll_op) ? B.poll_i : cpu->i)) return false;
  const uint8_t code_clocks = (uint8_t)cpu_region_speed(B.lle_resume_pc24);
  return signal + last_cycle_clocks(B.poll_op, B.poll_cycles, code_clocks, B.poll_end) <= B.poll_end;
}
