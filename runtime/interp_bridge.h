// Interpreter bridge: runs untranslated ROM code on the shared CPU state
// and hands calls over to translated routines.
//
// Every entry call fills an interpreter record from the CpuState, runs the
// instruction loop (runtime/scheduler.h) from a 24-bit start address and
// copies the registers back whenever the run stops. Result of every entry:
// 0 = the run gave up (step cap, or a non-local exit out of a scheduler
// run); 1 = the run reached its end or stopped for the scheduler; n >= 2 = a
// translated routine called from inside the run asked to end n - 2 further
// native frames beyond the caller of the bridge.
//
// interp_bridge.cpp defines what is declared here, but for the interrupt
// poll (scheduler.cpp, beside the run core) and the inline register copies.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/cpu/interp816.h"
#include "runtime/cpu_state.h"

struct CpuState;
struct InterpCpu;
struct KorvexFrame;
struct KorvexResume;

// g_interp_apu_driving (console/audio/apu_sync.h) is set while the interpreter
// itself drives the audio unit.

// The interpreter's current address (24 bits) as diagnostics print it;
// published before each instruction while QUELLFORGE_WLOG_STATE is set.
extern uint32_t g_interp_wlog_pc24;

// Every byte or word the interpreter writes.
extern uint64_t g_interp_bridge_write_epoch;

// ---- Entry calls ----

// Plain run; ends when a RTS/RTL pulls S above the S it started with.
uint32_t interp_bridge_run(CpuState *cpu, uint32_t pc24);
// Interrupt run; ends at RTI.
uint32_t interp_bridge_run_interrupt(CpuState *cpu, uint32_t pc24);
// Scheduler run of the frame driver's main line: ends at the master
// deadline, a pending interrupt, WAI or a loop that makes no progress.
uint32_t interp_bridge_run_until_quiescent(CpuState *cpu, uint32_t pc24);
// Scheduler runs with a yield address (no caller in this edition).
uint32_t interp_bridge_run_loop(CpuState *cpu, uint32_t pc24, uint32_t yield_pc24, uint16_t flag_addr,
                                uint8_t flag_value);
uint32_t interp_bridge_run_scheduler(CpuState *cpu, uint32_t pc24, uint32_t yield_pc24, uint16_t flag_addr);
// Plain run with an explicit exit S and stop addresses at which the
// translated routine there (if any) is called and the run ends.
uint32_t interp_bridge_resume_task(CpuState *cpu, uint32_t pc24, uint16_t exit_s, const uint32_t *stops,
                                   int stop_count);

// How a run behind interp_bridge_run_ex2 ended, beyond its result.
struct InterpRunOutcome {
  uint32_t first_pc24;  // address reached after the first instruction (start address when none ran)
  uint32_t exit_pc24;   // where the run stopped (return target, stop or resume address)
  bool capped;          // the run gave up at the step cap
};

// Run kinds of interp_bridge_run_ex2.
constexpr int kInterpRunPlain = 0;
constexpr int kInterpRunUntilQuiescent = -2;  // scheduler run without a yield address

// The common entry: sched_mode is kInterpRunPlain, kInterpRunUntilQuiescent
// or a scheduler run's yield address; interrupt_run makes a plain run end
// at RTI instead. out (optional) receives how the run ended.
uint32_t interp_bridge_run_ex2(CpuState *cpu, uint32_t pc24, uint16_t exit_s, int32_t sched_mode,
                               uint16_t flag_addr, uint8_t flag_value, bool interrupt_run, InterpRunOutcome *out);

// ---- Slice control (frame driver) ----

// Master clock at which the current slice ends; 0 clears it. (Inline: the
// frame driver sets it twice a slice.)
inline void interp_bridge_set_master_deadline(uint64_t master);
// Where the main line continues next slice.
uint32_t interp_bridge_lle_resume_pc();
void interp_bridge_set_lle_resume_pc(uint32_t pc24);
// Whether the last slice ended in WAI / in a loop without progress; each
// call returns its flag and clears it.
int interp_bridge_lle_took_wai();
int interp_bridge_lle_took_quiescent();
// Whether the running main line takes, at the instruction boundary its
// clock stands at, an interrupt signalled at console clock `signal` (an
// IRQ when `irq`, else the NMI): the processor looks at its inputs as the
// last cycle of an instruction begins, the IRQ only with the I flag clear
// then. After a slice that did not stop in interpreted code: once the
// clock is past the signal (an IRQ with I clear). Defined in scheduler.cpp.
bool interp_bridge_interrupt_polled(const CpuState *cpu, uint64_t signal, bool irq);
// Non-zero while a scheduler run is in progress.
int interp_bridge_in_lle_scheduler();
// Whether scheduler runs hand calls over to translated routines: the policy
// set below, else QUELLFORGE_LLE_BOUNCE (on unless it starts with "0").
bool interp_bridge_scheduler_aot_enabled();

// Puts every bridge global back to its state between frames: no run, no
// scheduler, no bounce owner, no yield record, no deadline, the
// interpreter not driving audio. For a frame left by a long jump.
void interp_bridge_reset_between_frames();
// The next scheduler run hands its start address to the translated routine
// there (when the live widths have one) before interpreting: the frame
// driver asks this for the game CPU's start at the reset vector.
void interp_bridge_enter_start_natively();

// ---- Used by translated code ----

// True when a translated routine must give its slice back to the scheduler.
bool interp_bridge_lle_master_deadline_reached(CpuState *cpu);
// The current slice's master deadline (0: none).
extern uint64_t g_interp_bridge_deadline;
// The block glue's quick answer: a clock below this is no reason to yield.
// The slice's deadline, kept with every change of it; 0 while every
// deadline test is watched (g_korvex_deadline_tests_watched, set before the
// first deadline), so that each one asks the bridge.
extern uint64_t g_interp_bridge_quick_deadline;
extern bool g_korvex_deadline_tests_watched;
inline void interp_bridge_set_master_deadline(uint64_t master) {
  g_interp_bridge_deadline = master;
  g_interp_bridge_quick_deadline = g_korvex_deadline_tests_watched ? 0 : master;
}
// Whether the console is owed time: a lean run (runtime/scheduler.h) has
// not brought the beam and the coprocessors up to its last instructions,
// and a routine it handed a call to runs with the console so. Whatever
// looks at the console, translated code's bus at a register or the
// cartridge above all, brings it up to that time first.
extern const uint8_t &g_interp_bridge_console_owed;
void bridge_settle_console();
inline void bridge_console_before_access() {
  if (g_interp_bridge_console_owed) bridge_settle_console();
}
// Records `pc24` as the address where the interpreter resumes and returns
// the yield result $40000000; drops a pending tail-call context and marks
// the entry S of the call-name slot then on top unusable.
uint32_t interp_bridge_lle_yield_unwind(CpuState *cpu, uint32_t pc24);
// True when a return pulled at `s_before` (ending at `s_after`) leaves the
// translated chain and belongs to the interpreted code that called into it.
bool interp_bridge_return_targets_owner(uint16_t s_before, uint16_t s_after);
// True inside a bounce whose translated slots all share the entry S of the
// bounce's first slot.
bool interp_bridge_has_direct_paired_bounce();
// A deadline stopped a resumable routine at the block addr24 (see
// KorvexResume, runtime/korvex_stack.h): when the routine was handed over
// straight from the outermost slice's interpreted code by a call, the
// next scheduler run is offered to enter it there again. Made before the
// routine's slot is popped.
void interp_bridge_offer_resume(CpuState *cpu, uint32_t (*fn)(CpuState *), uint32_t addr24, const KorvexFrame *frame);
// Drops a waiting offer (frame start).
void interp_bridge_drop_resume();
// Takes a waiting offer (a scheduler run takes it at its first
// instruction, whether it fits or not): false when there is none.
bool interp_bridge_take_resume(KorvexResume *out);
// Whether the offer fits the interpreter's state at the run's start:
// the stop's address, S, widths and mode, and the routine's return
// address still on the stack.
bool interp_bridge_resume_fits(const KorvexResume &resume, const CpuState *cpu, uint32_t pc24);
// Whether a bridge level has handed the current translated chain over.
bool interp_bridge_has_bounce_owner();
// The bounce's call-name stack depth at the hand-over (-1 when none).
int interp_bridge_bounce_korvex_base();
// The owning run's exit S, and whether it is valid / a scheduler run.
bool interp_bridge_owner_exit(uint16_t *exit_s, bool *is_scheduler);
// Whether a yield record is waiting for its bridge level.
bool interp_bridge_yield_pending();

// ---- Configuration (no callers in this edition) ----

void interp_bridge_set_lle_bounce_exclusions(const uint32_t *addrs, int count);
typedef void (*InterpPreOpcodeHook)(CpuState *cpu, uint32_t pc24);
// A null function clears the whole table; an existing address has its
// function replaced; at most 192 addresses.
void interp_bridge_set_pre_opcode_hook(uint32_t pc24, InterpPreOpcodeHook fn);
// Called by a hook: the interpreter continues at pc24 instead.
void interp_bridge_pre_opcode_redirect(uint32_t pc24);
// Negative: follow the environment; else 0 or 1.
void interp_bridge_set_scheduler_aot_policy(int policy);
// Clears the 64 value slots and the progress epochs.
void interp_bridge_reset_dynamic_cache();
int interp816_opcode_hook();
// Whether calls to this address are never bounced (QUELLFORGE_LLE_INTERP_TARGET_FILE).
bool rtl_aot_node_denied(uint32_t pc24);

// The bridge's share of a rollback residue: a 584-byte block ("SRBI", the
// pending audio time, the progress epochs, the bus timing of the current
// instruction, the slice results and deadline, and the 64 value slots).
// Save fills a zeroed block; load ignores a null block or one without the
// tag.
constexpr uint32_t kInterpBridgeRbStateSize = 584;
uint32_t interp_bridge_rb_state_size();
void interp_bridge_rb_state_save(uint8_t *dst);
void interp_bridge_rb_state_load(const uint8_t *src);
// Back to the start of a session: the state between frames, no value
// slots or epochs, nothing pending for the audio unit, no resume address,
// offer or deadline; configuration (exclusions, hooks, policy) stays.
void interp_bridge_session_reset();

// ---- Bus callbacks given to the interpreter (owner = CpuState) ----

uint8_t bridge_bus_read(void *owner, uint32_t adr);
void bridge_bus_write(void *owner, uint32_t adr, uint8_t val);
bool bridge_bus_read_word(void *owner, uint32_t adr_lo, uint32_t adr_hi, uint16_t *out);
bool bridge_bus_write_word(void *owner, uint32_t adr_lo, uint32_t adr_hi, uint16_t val, int high_first);

// Copies A, X, Y, S, D, DB, PB and every flag into the CpuState and
// rebuilds its P byte. (Inline: every hand-over to a translated routine
// makes one each way.)
inline void sync_interp_to_cpu(const InterpCpu *ic, CpuState *cpu);
// The reverse: registers and flags from the CpuState (PC untouched), every
// flag made 0 or 1.
inline void sync_cpu_to_interp(const CpuState *cpu, InterpCpu *ic);
// The flags alone into the CpuState, and P.
inline void sync_flags_interp_to_cpu(const InterpCpu *ic, CpuState *cpu);

// Gives the interpreter's pending audio time to the audio unit.
void bridge_apu_flush();
// The same flush where the audio work may stay owed for a little while
// (apu_deferCycles); anything that looks at the unit runs it first.
void bridge_apu_flush_deferred();
// Runs the audio work owed.
void bridge_apu_settle();
// The progress epoch of reads of volatile locations.
uint64_t interp_bridge_continuous_read_epoch();

// ---- Register copies ----
//
// Both records keep A X Y S as four words in a row, and their flags as one
// byte each, nine in a row in an order of their own: the interpreter's C Z
// V N I D X M E, the CpuState's M X E N V Z C I D. The copies move them a
// word at a time.

namespace interp_bridge_detail {

constexpr size_t kInterpFlags = offsetof(InterpCpu, c);
constexpr size_t kCpuFlags = offsetof(CpuState, m);
static_assert(offsetof(InterpCpu, z) == kInterpFlags + 1 && offsetof(InterpCpu, v) == kInterpFlags + 2 &&
                  offsetof(InterpCpu, n) == kInterpFlags + 3 && offsetof(InterpCpu, i) == kInterpFlags + 4 &&
                  offsetof(InterpCpu, dflag) == kInterpFlags + 5 && offsetof(InterpCpu, xflag) == kInterpFlags + 6 &&
                  offsetof(InterpCpu, m) == kInterpFlags + 7 && offsetof(InterpCpu, e) == kInterpFlags + 8,
              "the interpreter's flag bytes C Z V N I D X M E, nine in a row");
static_assert(offsetof(CpuState, xflag) == kCpuFlags + 1 && offsetof(CpuState, e) == kCpuFlags + 2 &&
                  offsetof(CpuState, n) == kCpuFlags + 3 && offsetof(CpuState, v) == kCpuFlags + 4 &&
                  offsetof(CpuState, z) == kCpuFlags + 5 && offsetof(CpuState, c) == kCpuFlags + 6 &&
                  offsetof(CpuState, i) == kCpuFlags + 7 && offsetof(CpuState, dflag) == kCpuFlags + 8,
              "the CpuState's flag bytes M X E N V Z C I D, nine in a row");
static_assert(offsetof(InterpCpu, x) == offsetof(InterpCpu, a) + 2 &&
                  offsetof(InterpCpu, y) == offsetof(InterpCpu, a) + 4 &&
                  offsetof(InterpCpu, s) == offsetof(InterpCpu, a) + 6 &&
                  offsetof(CpuState, x) == offsetof(CpuState, a) + 2 &&
                  offsetof(CpuState, y) == offsetof(CpuState, a) + 4 &&
                  offsetof(CpuState, s) == offsetof(CpuState, a) + 6,
              "A X Y S, four words in a row");
static_assert(std::endian::native == std::endian::little, "a word's first byte is its low byte");

inline uint64_t load8(const void *at) {
  uint64_t w;
  memcpy(&w, at, sizeof w);
  return w;
}
inline void store8(void *at, uint64_t w) { memcpy(at, &w, sizeof w); }

// Every byte of w as 0 or 1: 1 where it is not 0.
inline uint64_t bytes_as_bits(uint64_t w) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return (((w & kLow7) + kLow7) | w) >> 7 & 0x0101010101010101ull;
}

}  // namespace interp_bridge_detail

// P from the interpreter's flag bytes, each 0 or 1: the eight bytes from C
// to M, read as one word, are gathered by one multiplication into its top
// byte, every byte's bit landing on its bit of P (C 0, Z 1, I 2, D 3, X 4,
// M 5, V 6, N 7); no two partial products meet, so nothing carries.
inline uint8_t interp_packed_p(const InterpCpu *ic) {
  constexpr uint64_t kGather = 1ull << 56 | 1ull << 49 | 1ull << 46 | 1ull << 39 | 1ull << 26 | 1ull << 19 |
                               1ull << 12 | 1ull << 5;
  return (uint8_t)((interp_bridge_detail::load8(&ic->c) * kGather) >> 56);
}

// The interpreter's flags into the CpuState, P rebuilt from them.
inline void sync_flags_interp_to_cpu(const InterpCpu *ic, CpuState *cpu) {
  using namespace interp_bridge_detail;
  // C Z V N I D X M as bytes 0-7 of w; the CpuState's M X E N V Z C I.
  const uint64_t w = load8(&ic->c);
  uint64_t to = __builtin_bswap64(w) & 0xFFFF;          // M X
  to |= (uint64_t)ic->e << 16;                           // E
  to |= (uint64_t)__builtin_bswap32((uint32_t)w) << 24;  // N V Z C
  to |= (w >> 32 & 0xFF) << 56;                          // I
  store8(&cpu->m, to);
  cpu->dflag = (uint8_t)(w >> 40);
  cpu->p = interp_packed_p(ic);
}

inline void sync_interp_to_cpu(const InterpCpu *ic, CpuState *cpu) {
  using namespace interp_bridge_detail;
  store8(&cpu->a, load8(&ic->a));
  cpu->d = ic->d;
  cpu->db = ic->db;
  cpu->pb = ic->pb;
  sync_flags_interp_to_cpu(ic, cpu);
}

inline void sync_cpu_to_interp(const CpuState *cpu, InterpCpu *ic) {
  using namespace interp_bridge_detail;
  store8(&ic->a, load8(&cpu->a));
  ic->d = cpu->d;
  ic->db = cpu->db;
  ic->pb = cpu->pb;
  // M X E N V Z C I as bytes 0-7 of w, each made 0 or 1; the
  // interpreter's C Z V N I D X M.
  const uint64_t w = bytes_as_bits(load8(&cpu->m));
  uint64_t to = __builtin_bswap32((uint32_t)(w >> 24));  // C Z V N
  to |= (w >> 56) << 32;                                  // I
  to |= (uint64_t)(cpu->dflag ? 1 : 0) << 40;             // D
  to |= (uint64_t)__builtin_bswap16((uint16_t)w) << 48;   // X M
  store8(&ic->c, to);
  ic->e = (uint8_t)(w >> 16);
}

// sync_cpu_to_interp, then the interpreter's flags back into the CpuState
// (sync_flags_interp_to_cpu) in the same pass: the CpuState's flag bytes
// made 0 or 1 where they stand and P rebuilt from them. (The run goes on
// after a routine that returned with the two copies made one after the
// other; this is that pair.)
inline void sync_cpu_to_interp_flags_back(CpuState *cpu, InterpCpu *ic) {
  using namespace interp_bridge_detail;
  sync_cpu_to_interp(cpu, ic);
  store8(&cpu->m, bytes_as_bits(load8(&cpu->m)));
  cpu->dflag = cpu->dflag ? 1 : 0;
  cpu->p = interp_packed_p(ic);
}
