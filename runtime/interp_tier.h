// Fallbacks from translated code to the interpreter: each runs game code
// that has no native routine and turns the run's outcome into a result of
// the return contract (runtime/korvex_stack.h), repairing S where the
// interpreted code did not return the way the caller expects.
#pragma once
#include <cstdint>

struct CpuState;

// Runs the routine at pc from the present stack.
uint32_t interp_tier_dispatch(CpuState *cpu, uint32_t pc);
// Runs a callee whose 2-byte return frame the caller has pushed.
uint32_t interp_tier_run_call(CpuState *cpu, uint32_t target, uint32_t site);
// The same with a return frame of frame_kind bytes; exit_pc (optional)
// receives the address where the run ended.
uint32_t interp_tier_run_call_frame(CpuState *cpu, uint32_t target, uint32_t site, uint8_t frame_kind,
                                    uint32_t *exit_pc);
// Runs the interpreter at a return target whose address has been pulled.
uint32_t interp_tier_dispatch_popped_return(CpuState *cpu, uint32_t target, uint32_t site, uint16_t stack_value);
// Runs (or yields to) a return target the game rewrote.
uint32_t interp_tier_dispatch_rewritten_return(CpuState *cpu, uint32_t target, uint32_t site);
// A tail jump to code without a translation.
uint32_t interp_tier_dispatch_tail(CpuState *cpu, uint32_t target, uint32_t site, uint16_t entry_s,
                                   uint8_t frame_kind);
// Runs the interpreter for the frame with this entry S and frame kind until
// the code returns past it.
uint32_t interp_tier_dispatch_balanced(CpuState *cpu, uint32_t target, uint32_t site, uint16_t entry_s,
                                       uint8_t frame_kind);
// Runs target as an interrupt handler (until RTI) inside an interrupt context.
uint32_t interp_tier_dispatch_interrupt(CpuState *cpu, uint32_t target);
// Number of fallback runs so far.
uint32_t interp_tier_hit_count();
