// Interpreter bridge: runs untranslated ROM code on the shared CPU state
// and hands calls over to translated routines.
#pragma once
#include <cstdint>

struct CpuState;

// Non-zero while the interpreter itself drives the audio unit (its audio
// flush); the console bus then leaves the catch-up to it.
extern uint8_t g_interp_apu_driving;

// The interpreter's current address (24 bits) as diagnostics print it.
extern uint32_t g_interp_wlog_pc24;

// ---- Used by translated code ----

// True when a translated routine must give its slice back to the scheduler.
bool interp_bridge_lle_master_deadline_reached(CpuState *cpu);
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
// Non-zero while the frame scheduler's slice loop runs.
int interp_bridge_in_lle_scheduler();

