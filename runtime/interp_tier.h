// Fallbacks from translated code to the interpreter: each runs game code
// that has no native routine and turns the run's outcome into a result of
// the return contract (runtime/korvex_stack.h), repairing S where the
// interpreted code did not return the way the caller expects.
//
// Outcome r of the plain bridge run behind each fallback: 0 = gave up,
// 1 = returned, >= 2 = end r - 2 further native frames. A yield record
// active after the run always gives $40000000.
//
// A run that gave up at the interpreter's step cap while a scheduler slice
// owns the translated chain has not finished: it is handed on as a yield
// to the address where it stopped, so the slice continues it there (with
// the frame driver's deadlines and interrupts) instead of the caller taking
// it as a return. Outside a scheduler slice such a run keeps the give-up
// result below.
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
// Runs the code at site for a frame with this entry S and kind (a jump into
// a bank the translation does not cover). No caller in this edition.
uint32_t interp_tier_dispatch_bank_miss(CpuState *cpu, uint32_t site, uint16_t entry_s, uint8_t frame_kind);
// Number of fallback runs so far.
uint32_t interp_tier_hit_count();
// No fallback runs counted, QUELLFORGE_WLOG_INTERP_TARGET read again when
// next needed.
void interp_tier_reset();
