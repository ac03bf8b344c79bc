// Return contract of translated routines: the call-name stack with the
// entry stack pointer of every live translated frame, the pending tail-call
// context, the return-context resolution that tells how many native frames
// a return leaves, the table of unresolved abandons, and the entry, block,
// prologue and return glue that every translated routine runs.
//
// Result of a translated routine: 0 = ordinary return; n in
// 1 .. $3FFFFFFF = n further native frames end at once (each caller returns
// the value less one); $40000000 = a scheduler yield unwinds the chain.
#pragma once
#include <cstdint>
#include <cstdio>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/watchdog.h"
#include "runtime/wlog.h"

struct CpuState;

constexpr int kKorvexStackSlots = 64;
constexpr uint32_t kKorvexYieldResult = 0x40000000u;

// ---- Call-name stack (korvex_stack.cpp) ----
// Slots 0 .. g_korvex_stack_top - 1 are live; the top one is the innermost.
extern const char *g_korvex_stack[kKorvexStackSlots];
extern int g_korvex_stack_top;
extern uint16_t g_cpu_entry_s[kKorvexStackSlots];            // S at entry
extern uint8_t g_cpu_entry_s_valid[kKorvexStackSlots];       // 1 = usable for matching
extern uint8_t g_cpu_entry_return_frame[kKorvexStackSlots];  // 2 or 3, else 0
extern uint8_t g_cpu_entry_tailcall[kKorvexStackSlots];      // 1 = entered by a tail call
// Name of the routine or interpreter scope entered last; "(none)" at start.
extern const char *g_last_korvex_func;

// The call-name stack's own state beside the globals above and below (the
// slots, the tail-call and interrupt contexts and the abandon table, which
// keep the names the design gives them). korvex_stack_session_reset puts
// all of it back as a fresh process has it.
constexpr int kKorvexTrapNames = 16;
struct KorvexStackState {
  // Set afresh at every frame's start with the slots (KorvexStackReset), so
  // no snapshot holds it: pushes refused at full depth whose matching pops
  // have not come yet. Those pops consume this count, so a routine that ran
  // without a slot never removes its caller's live entry.
  int refused;

  // Host: switches read from the environment when first needed, and a
  // warning given once.
  int cap_abort;                // QUELLFORGE_STACK_CAP_ABORT; -1 until read
  bool wlog_prefix_read;        // QUELLFORGE_WLOG_FUNC_PREFIX read into wlog_prefix
  const char *wlog_prefix;      // routines whose names start so open a write-log scope
  bool trap_read;               // QUELLFORGE_TRAP_ANCESTOR(_FRAMES) read
  int trap_count;               // up to kKorvexTrapNames substrings of at most 63 characters
  char trap_names[kKorvexTrapNames][64];
  bool trap_any_frame;          // no frame range given
  int trap_first_frame, trap_last_frame;
  bool legacy_kind_warned;      // the line on a boolean host_return_valid given
};
extern KorvexStackState g_korvex_stack_state;

// At full depth the push is refused (counted in g_korvex_stack_state.refused), or
// the process aborts with "[korvex-stack-cap]" while
// QUELLFORGE_STACK_CAP_ABORT is on. Otherwise the new slot records the name,
// g_cpu.s and the frame kind of g_cpu.host_return_valid.
void KorvexStackPush(const char *name);
// Pops one slot (a refused push first, nothing at depth 0) and returns the
// new top routine's name, or "(none)" when the stack is empty.
const char *KorvexStackPop();
// The same, on the way to a yield.
const char *KorvexStackPopYield();
// Empties the stack and forgets refused pushes (frame start).
void KorvexStackReset();
// Back to the start of a session: the stack empty with its slots cleared,
// no tail-call context, no interrupt context, no routine entered again or
// named last, no abandons counted, the switches read again when next
// needed.
void korvex_stack_session_reset();
// The body prologue's store of its settled entry S into its own slot. Does
// nothing when the routine has no slot (empty stack, or its push was
// refused at full depth). Prologues use this, never g_cpu_entry_s[top - 1].
void KorvexStackSetEntryS(uint16_t entry_s);
void KorvexStackDump();
void KorvexStackBalDumpStderr(int max_lines = 0);
void KorvexStackBalDumpJson(FILE *f);

// ---- Tail-call context (korvex_stack.cpp) ----
extern uint8_t g_tailcall_context_valid;
extern uint16_t g_tailcall_entry_s;
extern uint8_t g_tailcall_hrv;

struct KorvexTailcallContext {
  uint8_t valid;
  uint16_t entry_s;
  uint8_t hrv;
};

// With an entry-S pointer: when a context is pending, stores its entry S
// (and kind), clears it, marks the top slot as tail-called and returns 1.
// With a null entry-S pointer (yield): marks the top slot's entry S
// unusable, then clears a pending context, storing its kind if asked.
int cpu_take_tailcall_return_context(uint16_t *entry_s, uint8_t *kind);
// The next routine entered takes over this entry S and frame kind.
void cpu_tailcall_inherit_return_context(uint16_t entry_s, uint8_t kind);
void cpu_tailcall_context_save(KorvexTailcallContext *out);
void cpu_tailcall_context_restore(const KorvexTailcallContext *in);

// ---- Return-context resolution (korvex_stack.cpp) ----
// Skip count for a return whose pull starts at ret_s: 1 + the slots between
// the matching ancestor and the top that were not tail-called; -1 when no
// ancestor below the top has that usable entry S, or the depth is outside
// 2 .. 64.
int cpu_resolve_ancestor_skip(uint16_t ret_s);
// The same, matching entry S + frame kind against the S after the pull.
int cpu_resolve_post_return_skip(uint16_t s);

// ---- Unresolved abandons (korvex_stack.cpp) ----
constexpr int kUnresolvedAbandonSlots = 256;

struct UnresolvedAbandon {
  uint32_t site;  // 24-bit address
  uint64_t hits;
  int32_t first_frame;
  int32_t last_frame;
  uint8_t last_hrv;
};

extern UnresolvedAbandon g_unresolved_abandons[kUnresolvedAbandonSlots];
extern int g_unresolved_abandon_count;
extern uint64_t g_unresolved_abandon_total;
extern uint64_t g_unresolved_abandon_overflow;

// Restores S to entry S + kind after an interpreted routine that never
// returned, and counts the site (reported once). Returns 0.
uint32_t cpu_unresolved_abandon_balanced(CpuState *cpu, uint32_t site, uint16_t entry_s, uint8_t kind);
void CpuUnresolvedAbandonDumpJson(FILE *f);

// ---- Interrupt context (korvex_stack.cpp) ----
extern int g_interrupt_context_depth;
int cpu_interrupt_context_enter();
int cpu_interrupt_context_leave();
bool cpu_interrupt_context_active();

// Prints every slot from the innermost down, marking the slot whose entry S
// equals match_s (0 = none).
void korvex_dump_frame_array(FILE *f, uint16_t match_s);
// Snapshot lookup hook: never finds anything.
int korvex_snap_lookup();

// ---- Glue of translated routines (korvex_glue.cpp) ----

// Host locals a body keeps for one run.
struct KorvexFrame {
  uint16_t entry_s;  // V
  uint8_t kind;      // K: 2 near call, 3 far call, else no translated caller
  int32_t expected;  // E: 24-bit return target, -1 when none
};

// Entry steps of a routine function: g_last_korvex_func, push, the debug
// hook, and the deadline test. Returns 0 when the body is to run, else the
// result the routine returns (a yield to addr24).
inline uint32_t cpu_routine_enter(CpuState *cpu, const char *name, uint32_t addr24);
// The entry steps' yield: the slot given up, the unwind to addr24.
uint32_t cpu_routine_enter_yield(CpuState *cpu, uint32_t addr24);
// Body prologue up to the first block: entry S and kind (a pending tail-call
// context replaces them), the expected return target, and the entry S into
// the routine's own slot.
void cpu_body_prologue(CpuState *cpu, KorvexFrame *frame);
void cpu_body_prologue_full(CpuState *cpu, KorvexFrame *frame);
// Set where a test kit watches every deadline test of translated code (it
// stands in for interp_bridge_lle_master_deadline_reached), before the
// first deadline is set: the glue then asks the bridge at every block.
// Otherwise a clock below the slice's deadline answers at once, as the
// bridge would (with nothing else done).
extern bool g_korvex_deadline_tests_watched;
inline bool cpu_deadline_test(CpuState *cpu) {
  if (cpu->master < g_interp_bridge_quick_deadline) return false;
  return interp_bridge_lle_master_deadline_reached(cpu);
}
// The yield of a block whose deadline test answered true: returns the
// yield result.
uint32_t cpu_block_yield(CpuState *cpu, uint32_t addr24);
// Start of a basic block at addr24 (the first block too): the watchdog, the
// deadline test, then the block's time. Returns 0 to go on, else the yield
// result the routine returns. (Inline: every block of translated code
// starts here.)
inline uint32_t cpu_block_begin(CpuState *cpu, uint32_t addr24, uint32_t cycles) {
  WatchdogCheck();
  if (__builtin_expect(cpu_deadline_test(cpu), 0)) return cpu_block_yield(cpu, addr24);
  cpu_charge_block(cpu, (uint8_t)(addr24 >> 16), cycles);
  return 0;
}
// A block that may not yield (its start is not known to be an instruction
// boundary of the cartridge's code): the watchdog and the block's time, for
// code of `bank`, without a deadline test.
void cpu_block_charge(CpuState *cpu, uint8_t bank, uint32_t cycles);

// The two bridge questions the return glue asks; tests may substitute them.
struct KorvexBounceQueries {
  bool (*return_targets_owner)(uint16_t s_before, uint16_t s_after);
  bool (*has_direct_paired_bounce)();
};

// RTS (frame_size 2) or RTL (3) at `site`: pulls the return address, pops
// the routine's slot and decides where control goes. Returns the routine's
// result.
uint32_t cpu_return_epilogue(CpuState *cpu, const KorvexFrame *frame, uint32_t site, int frame_size);
uint32_t cpu_return_epilogue_full(CpuState *cpu, const KorvexFrame *frame, uint32_t site, int frame_size);
uint32_t cpu_return_epilogue_with(CpuState *cpu, const KorvexFrame *frame, uint32_t site, int frame_size,
                                  const KorvexBounceQueries *bridge);

// ---- Entering a routine again where a slice stopped it (korvex_glue.cpp) ----
// A routine whose body keeps all its state in the CPU state and memory (no
// host local carries a value from one block to the next) may declare its
// blocks as points where it can be entered again (game/form.h). When a
// slice's deadline stops such a routine at one of them, and the routine was
// handed over straight from the slice's interpreted code, the next slice
// enters the routine there again instead of interpreting the rest of it:
// the routine then runs on as if no slice had ended in it (the same blocks
// at the same clocks), and the interpreter goes on where the hand-over
// would have gone on after the routine returned.

typedef uint32_t (*KorvexResumable)(CpuState *cpu);

struct KorvexResume {
  KorvexResumable fn;  // the routine function, entered again
  uint32_t pc24;       // the block where the slice stopped (the next slice's start)
  bool at_entry;       // stopped by its entry steps: entered afresh, as the call did
  KorvexFrame frame;   // the body's frame as it stood
  uint16_t s;          // S at the stop
  uint8_t m, xflag, e; // widths and mode at the stop
  uint32_t cont24;     // where the hand-over goes on after the routine
  int base;            // call-name depth of the routine's slot
  // The slot below the routine's (the slice's own) as it stood.
  uint16_t below_entry_s;
  uint8_t below_valid, below_return_frame, below_tailcall;
};

// The glue's own state: the hand-over from a resumable routine function
// to its body. Both fields are set and cleared within one routine's entry,
// so none of it outlives a frame and no snapshot holds it.
struct KorvexGlueState {
  // Set by a resumable routine function just before its body starts; the
  // body's prologue takes it (and clears it).
  KorvexResumable resumable_entry;
  // The resume cpu_resume_enter is making (null when none): the prologue's
  // quick answer for an ordinary entry.
  const KorvexResume *resume_entry;
};
extern KorvexGlueState g_korvex_glue;
// Nothing handed over (korvex_stack_session_reset calls it).
void korvex_glue_reset();

// The entry steps of a resumable routine function: as cpu_routine_enter;
// when the deadline stops the routine there the slice is offered to enter
// it afresh.
inline uint32_t cpu_routine_enter_resumable(CpuState *cpu, const char *name, uint32_t addr24,
                                            KorvexResumable self);
uint32_t cpu_routine_enter_resumable_yield(CpuState *cpu, uint32_t addr24, KorvexResumable self);
// The start of a block that is a resume point of a resumable body: as
// cpu_block_begin; when the deadline stops the routine here the slice is
// offered the resume (self null: the body runs through a routine function
// that is not resumable, and nothing is offered).
uint32_t cpu_block_yield_resumable(CpuState *cpu, uint32_t addr24, const KorvexFrame *frame, KorvexResumable self);
inline uint32_t cpu_block_begin_resumable(CpuState *cpu, uint32_t addr24, uint32_t cycles, const KorvexFrame *frame,
                                          KorvexResumable self) {
  WatchdogCheck();
  if (__builtin_expect(cpu_deadline_test(cpu), 0)) return cpu_block_yield_resumable(cpu, addr24, frame, self);
  cpu_charge_block(cpu, (uint8_t)(addr24 >> 16), cycles);
  return 0;
}
// The body prologue of a resumable routine function (self): when the
// routine is being entered again, the frame as it stood and the block to
// go on at (its 16-bit address); false for an ordinary entry (the caller
// then runs the ordinary prologue).
bool cpu_resume_prologue(CpuState *cpu, KorvexResumable self, KorvexFrame *frame, uint32_t *block);
inline bool cpu_resume_prologue_quick(CpuState *cpu, KorvexResumable self, KorvexFrame *frame, uint32_t *block) {
  return g_korvex_glue.resume_entry && cpu_resume_prologue(cpu, self, frame, block);
}
// Enters the routine of `resume` again at its block (afresh when it stopped
// at its entry), with the slot below it as it stood at the stop. Returns
// the routine's result.
uint32_t cpu_resume_enter(CpuState *cpu, const KorvexResume *resume);

// A mode-independent entry that received a non-zero result: prints the leak
// and aborts.
[[noreturn]] void korvex_alias_leak(uint32_t result, const char *alias_name);

// ---- The usual entry and return inline ----
// Nearly every call is a JSR or JSL from code whose stack lies in the low
// work-RAM mirror, with no tail-call context pending, and nearly every
// return pulls, from where the routine was entered, the address the call
// pushed. Those cases run here with the same reads in the same order; every
// other goes to the full glue, which starts afresh.

// The stack byte at `addr` (below $2000) as the bus reads it, the cartridge
// told of the address.
inline uint8_t korvex_low_stack_byte(CpuState *cpu, uint16_t addr) {
  if (g_snes && g_snes->cart) cart_note_cpu_bus(g_snes->cart, 0, addr);
  return cpu->open_bus = cpu->ram[addr];
}

// KorvexStackPush where no write-log scope can open and the stack has room.
inline void korvex_stack_push_usual(const char *name) {
  const int slot = g_korvex_stack_top;
  if (slot >= kKorvexStackSlots || (g_wlog_aot_slot < 0 && name && (!g_wlog_inited || g_wlog_fp))) {
    KorvexStackPush(name);
    return;
  }
  g_korvex_stack_top = slot + 1;
  g_korvex_stack[slot] = name;
  const uint8_t hrv = g_cpu.host_return_valid;
  g_cpu_entry_return_frame[slot] = hrv == 2 || hrv == 3 ? hrv : 0;
  g_cpu_entry_s[slot] = g_cpu.s;
  g_cpu_entry_s_valid[slot] = 1;
  g_cpu_entry_tailcall[slot] = 0;
  g_last_korvex_func = name;
}

inline uint32_t cpu_routine_enter(CpuState *cpu, const char *name, uint32_t addr24) {
  g_last_korvex_func = name;
  korvex_stack_push_usual(name);
  cpu_dbg_funcname(name);
  if (__builtin_expect(cpu_deadline_test(cpu), 0)) return cpu_routine_enter_yield(cpu, addr24);
  return 0;
}

inline uint32_t cpu_routine_enter_resumable(CpuState *cpu, const char *name, uint32_t addr24,
                                            KorvexResumable self) {
  g_last_korvex_func = name;
  korvex_stack_push_usual(name);
  cpu_dbg_funcname(name);
  if (__builtin_expect(cpu_deadline_test(cpu), 0)) return cpu_routine_enter_resumable_yield(cpu, addr24, self);
  return 0;
}

// KorvexStackSetEntryS and KorvexStackPop where the slot is an ordinary
// one (a live top slot below which another stays, no write-log scope).
inline void korvex_stack_set_entry_s(uint16_t entry_s) {
  if (g_korvex_stack_top > 0 && g_korvex_stack_state.refused == 0) g_cpu_entry_s[g_korvex_stack_top - 1] = entry_s;
}
inline void korvex_stack_pop_returned() {
  const int top = g_korvex_stack_top;
  if (g_korvex_stack_state.refused == 0 && top >= 2 && g_wlog_aot_slot != top - 1) {
    g_korvex_stack_top = top - 1;
    g_last_korvex_func = g_korvex_stack[top - 2];
    return;
  }
  KorvexStackPop();
}

inline void cpu_body_prologue(CpuState *cpu, KorvexFrame *frame) {
  const uint16_t entry_s = cpu->s;
  const uint8_t kind = cpu->host_return_valid;
  if (g_tailcall_context_valid || (kind != 2 && kind != 3) || entry_s > 0x1FFF - kind) {
    cpu_body_prologue_full(cpu, frame);
    return;
  }
  frame->entry_s = entry_s;
  frame->kind = kind;
  const uint8_t *const ram = cpu->ram;
  const uint8_t lo = ram[(uint16_t)(entry_s + 1)], hi = ram[(uint16_t)(entry_s + 2)];
  const uint8_t bank = kind == 3 ? ram[(uint16_t)(entry_s + 3)] : cpu->pb;
  // Of the reads, the cartridge and the open bus keep the last.
  korvex_low_stack_byte(cpu, (uint16_t)(entry_s + kind));
  frame->expected = (int32_t)((uint32_t)bank << 16 | (uint16_t)((hi << 8 | lo) + 1));
  korvex_stack_set_entry_s(entry_s);
}

inline uint32_t cpu_return_epilogue(CpuState *cpu, const KorvexFrame *frame, uint32_t site, int frame_size) {
  const uint16_t e = cpu->s;
  if (e == frame->entry_s && frame->kind == frame_size && frame->expected >= 0 && e <= 0x1FFF - frame_size) {
    const uint8_t *const ram = cpu->ram;
    const uint8_t bank = frame_size == 3 ? ram[(uint16_t)(e + 3)] : cpu->pb;
    const uint32_t target =
        (uint32_t)bank << 16 | (uint16_t)((ram[(uint16_t)(e + 2)] << 8 | ram[(uint16_t)(e + 1)]) + 1);
    if (target == (uint32_t)frame->expected) {
      // The pulls' reads, of which the cartridge and the open bus keep the
      // last.
      const uint16_t last = (uint16_t)(e + frame_size);
      korvex_low_stack_byte(cpu, last);
      cpu->s = last;
      korvex_stack_pop_returned();
      return 0;
    }
  }
  return cpu_return_epilogue_full(cpu, frame, site, frame_size);
}
