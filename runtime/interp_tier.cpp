// Interpreter fallbacks. The bridge runs they are made of are not built
// yet, so each fallback counts its run and maps the outcome of a run that
// gave up at once: S is put where the caller expects it after the callee's
// return and the result is 0, so the caller goes on as if the call had
// returned.
#include "runtime/interp_tier.h"

#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"

namespace {

uint32_t s_tier_hits;

}  // namespace

// The full version runs pc through the bridge and passes on a yield or a
// skip count.
uint32_t interp_tier_dispatch(CpuState *, uint32_t) {
  s_tier_hits++;
  return 0;
}

// The full version runs the callee through the bridge and resolves a
// return that left S elsewhere.
uint32_t interp_tier_run_call(CpuState *cpu, uint32_t target, uint32_t site) {
  return interp_tier_run_call_frame(cpu, target, site, 2, nullptr);
}

// The full version runs the callee through the bridge and resolves a
// return that left S elsewhere.
uint32_t interp_tier_run_call_frame(CpuState *cpu, uint32_t target, uint32_t, uint8_t frame_kind,
                                    uint32_t *exit_pc) {
  s_tier_hits++;
  cpu->s = (uint16_t)(cpu->s + frame_kind);
  if (exit_pc) *exit_pc = target & 0xFFFFFF;
  return 0;
}

// The full version runs the interpreter at the target through the bridge.
uint32_t interp_tier_dispatch_popped_return(CpuState *cpu, uint32_t, uint32_t, uint16_t stack_value) {
  s_tier_hits++;
  cpu->s = stack_value;
  return 0;
}

// The full version yields to the target when the return leaves the
// interpreter bounce's own chain, else runs it through the bridge.
uint32_t interp_tier_dispatch_rewritten_return(CpuState *, uint32_t, uint32_t) {
  s_tier_hits++;
  return 0;  // S stays as it was before the run
}

// The full version also yields to the target inside an interpreter bounce.
uint32_t interp_tier_dispatch_tail(CpuState *cpu, uint32_t target, uint32_t site, uint16_t entry_s,
                                   uint8_t frame_kind) {
  if (cpu_interrupt_context_active()) return interp_tier_dispatch_interrupt(cpu, target);
  return interp_tier_dispatch_balanced(cpu, target, site, entry_s, frame_kind);
}

// The full version runs the frame through the bridge until it returns and
// abandons it only when the run gives up.
uint32_t interp_tier_dispatch_balanced(CpuState *cpu, uint32_t, uint32_t site, uint16_t entry_s,
                                       uint8_t frame_kind) {
  s_tier_hits++;
  return cpu_unresolved_abandon_balanced(cpu, site, entry_s, frame_kind);
}

// The full version runs the handler through the bridge until RTI.
uint32_t interp_tier_dispatch_interrupt(CpuState *, uint32_t) {
  cpu_interrupt_context_enter();
  s_tier_hits++;
  cpu_interrupt_context_leave();
  return 0;
}

uint32_t interp_tier_hit_count() { return s_tier_hits; }
