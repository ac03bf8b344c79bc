// Bridge state and the calls translated code makes into the bridge.
//
// The bridge runs themselves (slices, bounces, interrupt runs) are not
// built yet, so no scheduler slice or bounce owner ever exists here; the
// calls below answer as the bridge answers outside every run.
#include "runtime/interp_bridge.h"

#include "runtime/korvex_stack.h"

uint8_t g_interp_apu_driving;
uint32_t g_interp_wlog_pc24;

namespace {

bool s_lle_unwind_active;
uint32_t s_lle_unwind_pc24;
bool s_lle_unwind_is_deadline;
bool s_lle_next_unwind_is_deadline;

}  // namespace

// The full version answers true inside a scheduler slice's bounce once
// master has reached the slice deadline, and marks the next yield as a
// deadline yield.
bool interp_bridge_lle_master_deadline_reached(CpuState *) { return false; }

// The full version adds the QUELLFORGE_TRAP_YIELD trace and records the
// bounce depth that owns the unwind.
uint32_t interp_bridge_lle_yield_unwind(CpuState *, uint32_t pc24) {
  cpu_take_tailcall_return_context(nullptr, nullptr);
  s_lle_unwind_is_deadline = s_lle_next_unwind_is_deadline;
  s_lle_unwind_active = true;
  s_lle_unwind_pc24 = pc24 & 0xFFFFFF;
  s_lle_next_unwind_is_deadline = false;
  return 0x40000000u;
}

// The full version compares against the entry S of the bounce's first slot
// and the owner run's exit S; without a bounce owner the answer is false.
bool interp_bridge_return_targets_owner(uint16_t, uint16_t) { return false; }

// The full version checks the slots above the bounce base; without a
// bounce owner the answer is false.
bool interp_bridge_has_direct_paired_bounce() { return false; }

// The full version counts the scheduler runs in progress.
int interp_bridge_in_lle_scheduler() { return 0; }

