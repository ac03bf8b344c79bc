// Slice scheduler run core: the instruction loop behind every bridge entry
// (runtime/interp_bridge.h), and the bridge state it shares with the entry
// calls. Only the bridge and the run core include this header.
#pragma once
#include <cstdint>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "runtime/wlog.h"

struct CpuState;
struct InterpCpu;
struct Interp816Map;

constexpr uint32_t kNoBounceCont = 0xFFFFFFFFu;

// Bridge state. Fields are saved and restored around nested runs where the
// bridge says so; everything else lives for the whole run of the program.
struct InterpBridgeState {
  int lle_sched_depth;           // scheduler runs in progress
  int interp_bridge_depth;       // nested bridge runs

  // Owner of the current run.
  uint16_t owner_exit_s;
  bool owner_exit_valid;
  bool owner_is_scheduler;

  // Bounce bookkeeping.
  int bounce_owner_depth;  // bridge depth that handed the translated chain over; <= 0 none
  int bounce_korvex_base;  // call-name stack depth at the hand-over; -1 none
  // Where the hand-over in progress goes on after the routine returns
  // (kNoBounceCont: a hand-over without a call, the reset entry's).
  uint32_t bounce_cont24;

  // A resumable routine a deadline stopped (KorvexResume): offered to the
  // next scheduler run.
  bool resume_offered;
  KorvexResume resume;

  // Yield unwind.
  bool unwind_active;
  uint32_t unwind_pc24;
  int unwind_owner_depth;
  bool unwind_is_deadline;
  bool next_unwind_is_deadline;

  // Slice results.
  uint32_t lle_resume_pc24;
  bool lle_wai_yield;
  bool lle_quiescent_yield;

  // Scheduler yield address (runs with a yield address only).
  uint32_t sched_yield_pc;
  uint16_t sched_yield_flag_addr;
  uint8_t sched_yield_flag_value;

  // Bus timing of the instruction in progress.
  bool bus_timing_active;
  uint32_t bus_cycles;
  uint64_t bus_master;
  // The interpreter record of the innermost run: the clocks of the direct
  // accesses its instruction in progress has made so far (direct_tally),
  // which give with bus_master where in the instruction an access falls.
  const InterpCpu *step_cpu;
  // The interrupt poll at the boundary after the last instruction the
  // interpreter ran: its opcode, the I flag before it and its cycles, and,
  // kept when a slice stops, its end (the slice's resume address gives the
  // clocks of a fetch of its code); poll_i_flipped: the instruction in
  // progress changed the I flag. The last access to a console register:
  // its end and its clocks.
  uint8_t poll_op, poll_i, poll_cycles, poll_i_flipped;
  uint64_t poll_end;
  uint64_t reg_access_end;
  uint32_t reg_access_clocks;

  // Progress epochs besides g_interp_bridge_write_epoch.
  uint64_t continuous_read_epoch;
  uint64_t dynamic_progress_epoch;

  // Master clocks the interpreter ran that the audio unit has not seen.
  uint64_t apu_pending_master;

  // Console time a lean run (see _interp_run_core) still owes: the beam and
  // the coprocessors are brought to sync_owed_to before anything looks at
  // them. console_touched: an access of the instruction in progress went
  // to the console (registers, cartridge), so its end brings the console
  // along at once.
  // sync_owed: 0 when nothing is owed, else kConsoleOwed, or
  // kConsoleOwedBehind once a lean run has handed a call to a routine since
  // the time was owed: the CPU's clock may then have run past sync_owed_to
  // (the console is brought up with the clock put back there for the
  // while).
  uint8_t sync_owed;
  uint64_t sync_owed_to;
  bool console_touched;

  // The next scheduler run enters its start address through the dispatch
  // table (set by the frame driver for the game CPU's start).
  bool entry_bounce_pending;

  // One-shot redirect requested by a pre-opcode hook.
  bool pre_opcode_redirect_valid;
  uint32_t pre_opcode_redirect_pc24;
};

constexpr uint8_t kConsoleOwed = 1, kConsoleOwedBehind = 3;

// The bridge's state (interp_bridge.cpp).
extern InterpBridgeState g_interp_bridge;

// ---- The run core (scheduler.cpp) ----

// Arguments of one run of the instruction loop.
struct InterpRunArgs {
  uint32_t start_pc24;
  uint16_t exit_s;
  int32_t sched_mode;  // kInterpRunPlain, kInterpRunUntilQuiescent, else the yield address
  uint16_t yield_flag_addr;
  uint8_t yield_flag_value;
  uint32_t step_seed;  // step counter after a bounce in a resumed task's run
  const uint32_t *stops;
  int stop_count;
  bool interrupt_run;
};

struct InterpRunOutcome;

// Runs the loop; returns the entry result of runtime/interp_bridge.h and
// fills out (never null).
uint32_t _interp_run_core(CpuState *cpu, const InterpRunArgs &args, InterpRunOutcome *out);

// Cached switches of the run core.
uint32_t interp_step_cap();         // QUELLFORGE_INTERP_STEP_CAP, default 2,000,000, at least 1000
uint64_t interp_apu_flush_thresh();  // QUELLFORGE_LLE_APU_FLUSH_THRESH, default 1024
void interp_run_core_reload_switches();

// ---- The deferred audio flush's usual cases (inline here) ----

// 17088 audio-unit cycles per 357,368 master clocks.
constexpr double kApuCyclesPerMaster = 0.0478162566318193;
// How much audio work a deferred flush may leave owed: 128 cycles, four
// samples, about 6 µs of the console's time.
constexpr uint32_t kApuDeferBatch = 128;

// The deferred audio flush (bridge_apu_flush_deferred with the bus
// shortcuts on) in its usual case, inline because the interpreter flushes
// at nearly every store: on the frame timeline of an ordinary board, a unit
// that no port write has anchored yet follows the catch-up alone, and the
// flush owes it the whole cycles of the pending time. False, with nothing
// done, in every other case.
//
// The test and the work apart: the run core's lean loop asks the test
// again only after an instruction that reached the console (only a port
// write anchors the unit; the frame timeline and the board do not change
// within a run).
inline bool bridge_apu_may_owe_catchup(const Snes *snes) {
  const Apu *const apu = snes->apu;
  return apu && !apu->anchor_valid && g_apu_frame_time_valid && !g_extended_frame_timing &&
         !(snes->cart && snes->cart->kind == kCartSa1);
}
inline void bridge_apu_owe_catchup_now(Snes *snes) {
  g_apu_last_sync_master = g_cpu.master;
  // (The pending time is a count of master clocks, far below 2^63: taken
  // as signed, it converts to the same double in fewer steps.)
  snes->apu_catchup += (double)(int64_t)g_interp_bridge.apu_pending_master * kApuCyclesPerMaster;
  if (const uint32_t cycles = snes_takeCatchup(snes)) apu_deferCycles(snes->apu, cycles, kApuDeferBatch);
  g_interp_bridge.apu_pending_master = 0;
}
inline bool bridge_apu_owe_catchup(Snes *snes) {
  if (!bridge_apu_may_owe_catchup(snes)) return false;
  bridge_apu_owe_catchup_now(snes);
  return true;
}

// The deferred audio flush in its other usual case, inline for the same
// reason: a unit anchored on the frame timeline is owed the sync to the
// CPU's clock `master`. False, with nothing done, when the unit is not so
// anchored (the caller then flushes the ordinary way); the caller has the
// bus shortcuts on.
inline bool bridge_apu_owe_sync_anchored(Snes *snes, uint64_t master) {
  Apu *const apu = snes ? snes->apu : nullptr;
  if (!apu || !apu->anchor_valid || !g_apu_frame_time_valid) return false;
  apu_deferSync(apu, rtl_apu_guest_cycle_at(master), kApuDeferBatch);
  g_interp_bridge.apu_pending_master = 0;
  return true;
}

// ---- What the run core takes from the bridge (interp_bridge.cpp) ----

// Brings the beam and the coprocessors to the time a lean run owes them.
void bridge_settle_console();
// The interpreter's direct pages for runs on `cpu` (see Interp816Map):
// rebuilt when the bus's page map, MEMSEL or what watches stores changed.
const Interp816Map *bridge_direct_map(const CpuState *cpu);
// What the last direct map was built for: the map (null before the first),
// MEMSEL and whether stores go straight into its pages.
extern const Interp816Map *g_bridge_direct_map_built;
extern uint8_t g_bridge_direct_map_memsel;
extern bool g_bridge_direct_map_stores;
// The same after a translated routine has run, given the map the run used
// before it: that map when nothing it was built for has changed. A routine
// cannot change the cartridge or the bus's page map; it may switch MEMSEL,
// open a write log or set a store hook. (Inline: the run core asks after
// every hand-over.)
inline const Interp816Map *bridge_direct_map_after_call(const CpuState *cpu, const Interp816Map *map) {
  if (map == g_bridge_direct_map_built && map && g_bridge_direct_map_memsel == g_memsel && cpu_bus_shortcuts() &&
      cpu->ram == g_ram && g_wlog_addr_enabled >= 0 &&
      g_bridge_direct_map_stores == (!g_stage_window_store_hook && !wlog_may_record()))
    return map;
  return bridge_direct_map(cpu);
}

// Bridge services the run core uses.
bool interp_bridge_bounce_excluded(uint32_t target24);
const char *interp_bridge_scope_name(uint32_t pc24);
bool interp_bridge_run_pre_opcode_hooks(CpuState *cpu, uint32_t *pc24);
// (Inline: the run core asks after every hand-over.)
extern int g_interp_bridge_pre_opcode_hook_count;
inline bool interp_bridge_has_pre_opcode_hooks() { return g_interp_bridge_pre_opcode_hook_count > 0; }
