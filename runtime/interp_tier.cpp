// Interpreter fallbacks: a plain bridge run from the target, the discovery
// capture around it, and the mapping of the run's outcome to the result
// the translated caller expects.
#include "runtime/interp_tier.h"

#include <cstdlib>

#include "console/audio/apu_sync.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "runtime/tier2_capture.h"
#include "runtime/wlog.h"

namespace {

// The fallback runs counted, by the name the design gives it (statistics).
uint32_t s_tier_hits;

// The tier's own state: host-side, QUELLFORGE_WLOG_INTERP_TARGET read
// when first needed (no snapshot holds any of it).
struct InterpTierState {
  bool wlog_target_read;
  // Kept apart from the address so that a configured target of 0 differs from having no target at
  // all.
  bool wlog_target_valid;
  uint32_t wlog_target;  // 24-bit target whose runs the write log scopes
};
InterpTierState s_tier;

// M goes to bit 1 and X to bit 0, so M=1 with X=0 gives 2. Callers take it before the run, because
// the interpreted code may change both widths.
uint8_t mode_of(const CpuState *cpu) { return (uint8_t)((cpu->m & 1) << 1 | (cpu->xflag & 1)); }

// Passes -1 as the outcome because the run has not happened yet; capture_after reports the same
// site and mode again with 0 or 1.
void capture_before(uint32_t site, uint32_t target, uint8_t mode, uint8_t kind) {
  tier2_discover(site, target, mode, kind, -1);
}

// Any non-zero r counts as success, including results that end further native frames. A negative
// index from tier2_discover means there is no entry to update, so both the outcome and the RAM
// routine note are skipped.
void capture_after(uint32_t site, uint32_t target, uint8_t mode, uint8_t kind, uint32_t r) {
  const int idx = tier2_discover(site, target, mode, kind, r != 0 ? 1 : 0);
  if (idx < 0) return;
  tier2_record_outcome(idx, r != 0);
  ram_routine_note(target, site, mode);
}

// One fallback run: a plain bridge run (or an interrupt run) from target.
uint32_t run(CpuState *cpu, uint32_t target, uint16_t exit_s, bool interrupt_run, InterpRunOutcome *out) {
  // Counted before the run starts, so runs that give up are included.
  s_tier_hits++;
  return interp_bridge_run_ex2(cpu, target, exit_s, kInterpRunPlain, 0, 0, interrupt_run, out);
}

// The run gave up at the step cap inside a scheduler slice's translated
// chain: the slice takes the unfinished code over where it stopped.
bool hand_on(const InterpRunOutcome &o) {
  // A result of 0 alone is not enough, since a non-local exit gives it too; capped singles out the
  // step limit. The other two tests make sure a slice exists that can pick the code up again.
  return o.capped && interp_bridge_in_lle_scheduler() && interp_bridge_has_bounce_owner();
}

// Resumes at the stop address rather than the original target, so instructions already executed
// are not run twice.
uint32_t hand_on_yield(CpuState *cpu, const InterpRunOutcome &o) {
  return interp_bridge_lle_yield_unwind(cpu, o.exit_pc24);
}

// Looks up the present S for a number of native frames to skip; zero or a negative answer means no
// match and gives the caller's fallback value.
uint32_t skip_or(CpuState *cpu, uint32_t otherwise) {
  const int skip = cpu_resolve_post_return_skip(cpu->s);
  return skip > 0 ? (uint32_t)skip : otherwise;
}

bool wlog_target_is(uint32_t target) {
  if (!s_tier.wlog_target_read) {
    // Set before parsing, so an unset or unparsable variable is not looked up again on every run.
    s_tier.wlog_target_read = true;
    const char *v = getenv("QUELLFORGE_WLOG_INTERP_TARGET");
    if (v && *v) {
      char *end = nullptr;
      unsigned long t = strtoul(v, &end, 16);
      // No hex digits were consumed when end equals v, and the target then stays invalid.
      // Otherwise the value is cut to 24 bits: "1008000" becomes $008000.
      if (end != v) {
        s_tier.wlog_target_valid = true;
        s_tier.wlog_target = (uint32_t)t & 0xFFFFFF;
      }
    }
  }
  return s_tier.wlog_target_valid && s_tier.wlog_target == target;
}

}  // namespace

uint32_t interp_tier_dispatch(CpuState *cpu, uint32_t pc) {
  pc &= 0xFFFFFF;
  const uint8_t mode = mode_of(cpu);
  capture_before(pc, pc, mode, kTier2IndirectDispatch);
  InterpRunOutcome o{};
  const uint32_t r = run(cpu, pc, cpu->s, false, &o);
  capture_after(pc, pc, mode, kTier2IndirectDispatch, r);
  if (interp_bridge_yield_pending()) return kKorvexYieldResult;
  if (hand_on(o)) return hand_on_yield(cpu, o);
  // The bridge counts frames from 2 up, so 2 becomes 0 and 3 becomes 1. A plain return and an
  // uncontinued give-up both become 0, with S left as the run left it.
  return r >= 2 ? r - 2 : 0;
}

uint32_t interp_tier_run_call(CpuState *cpu, uint32_t target, uint32_t site) {
  return interp_tier_run_call_frame(cpu, target, site, 2, nullptr);
}

// The caller has already pushed the return frame, so S at entry is the exit level and a balanced
// return leaves it frame_kind higher: from $1FF0 with a 3-byte frame, $1FF3.
uint32_t interp_tier_run_call_frame(CpuState *cpu, uint32_t target, uint32_t site, uint8_t frame_kind,
                                    uint32_t *exit_pc) {
  target &= 0xFFFFFF;
  site &= 0xFFFFFF;
  const uint8_t mode = mode_of(cpu);
  const uint16_t exit_s = cpu->s;
  capture_before(site, target, mode, kTier2IndirectDispatch);
  InterpRunOutcome o{};
  const uint32_t r = run(cpu, target, exit_s, false, &o);
  capture_after(site, target, mode, kTier2IndirectDispatch, r);
  // Stored ahead of the early returns, so the caller receives it for yields and skips as well.
  if (exit_pc) *exit_pc = o.exit_pc24;
  if (interp_bridge_yield_pending()) return kKorvexYieldResult;
  if (r >= 2) return r - 2;
  if (r == 0) {
    if (hand_on(o)) return hand_on_yield(cpu, o);
    // Drops the pushed frame as a return would have done, so the caller continues with a balanced
    // stack.
    cpu->s = (uint16_t)(exit_s + frame_kind);
    return 0;
  }
  if (cpu->s == (uint16_t)(exit_s + frame_kind)) return 0;
  // The code returned to some other stack level. Without a matching frame the result is 1, not 0,
  // so the caller does not carry on as after a normal return.
  return skip_or(cpu, 1);
}

uint32_t interp_tier_dispatch_popped_return(CpuState *cpu, uint32_t target, uint32_t site, uint16_t stack_value) {
  target &= 0xFFFFFF;
  site &= 0xFFFFFF;
  const uint8_t mode = mode_of(cpu);
  capture_before(site, target, mode, kTier2IndirectDispatch);
  InterpRunOutcome o{};
  const uint32_t r = run(cpu, target, cpu->s, false, &o);
  capture_after(site, target, mode, kTier2IndirectDispatch, r);
  if (interp_bridge_yield_pending()) return kKorvexYieldResult;
  if (r >= 2) return r - 2;
  if (r == 0) {
    if (hand_on(o)) return hand_on_yield(cpu, o);
    // The return address is already off the stack, so a run that gave up gets the S supplied by
    // the caller instead of a computed one.
    cpu->s = stack_value;
  }
  return 0;
}

uint32_t interp_tier_dispatch_rewritten_return(CpuState *cpu, uint32_t target, uint32_t site) {
  target &= 0xFFFFFF;
  site &= 0xFFFFFF;
  if (interp_bridge_has_bounce_owner()) {
    // A return that leaves the chain the interpreter handed over, at or
    // below the owning run's exit level, goes back to that run.
    const int base = interp_bridge_bounce_korvex_base();
    if (base < 0) return interp_bridge_lle_yield_unwind(cpu, target);
    // Stays true when no slot lies above base; one slot with a different entry S is enough to
    // clear it and keep the run here.
    bool paired = true;
    if (base < g_korvex_stack_top && base < kKorvexStackSlots) {
      for (int i = base + 1; i < g_korvex_stack_top && i < kKorvexStackSlots; i++)
        if (g_cpu_entry_s[i] != g_cpu_entry_s[base]) paired = false;
    }
    if (paired) {
      uint16_t owner_exit_s = 0;
      bool owner_is_scheduler = false;
      const bool owner_valid = interp_bridge_owner_exit(&owner_exit_s, &owner_is_scheduler);
      // The signed 16-bit difference orders the two stack levels: S $1FF0 against exit $1FF3 gives
      // -3 and yields, while $1FF5 gives 2 and is interpreted here if no other condition holds.
      if (base == 0 || !owner_valid || owner_is_scheduler || (int16_t)(uint16_t)(cpu->s - owner_exit_s) <= 0)
        return interp_bridge_lle_yield_unwind(cpu, target);
    }
  }
  const uint8_t mode = mode_of(cpu);
  const uint16_t saved_s = cpu->s;
  capture_before(site, target, mode, kTier2IndirectDispatch);
  InterpRunOutcome o{};
  const uint32_t r = run(cpu, target, saved_s, false, &o);
  capture_after(site, target, mode, kTier2IndirectDispatch, r);
  if (interp_bridge_yield_pending()) return kKorvexYieldResult;
  if (r >= 2) return r - 2;
  if (r == 0) {
    if (hand_on(o)) return hand_on_yield(cpu, o);
    cpu->s = saved_s;
    return 0;
  }
  return skip_or(cpu, 1);
}

uint32_t interp_tier_dispatch_tail(CpuState *cpu, uint32_t target, uint32_t site, uint16_t entry_s,
                                   uint8_t frame_kind) {
  // The interrupt test comes first because a handler ends at RTI, which a plain run does not use
  // as its end. An owned chain then yields to its owner instead of nesting another run.
  if (cpu_interrupt_context_active()) return interp_tier_dispatch_interrupt(cpu, target);
  if (interp_bridge_has_bounce_owner()) return interp_bridge_lle_yield_unwind(cpu, target);
  return interp_tier_dispatch_balanced(cpu, target, site, entry_s, frame_kind);
}

// The exit level is the frame's entry S, not the present S, so anything pushed since entry must
// come off before a return ends the run.
uint32_t interp_tier_dispatch_balanced(CpuState *cpu, uint32_t target, uint32_t site, uint16_t entry_s,
                                       uint8_t frame_kind) {
  target &= 0xFFFFFF;
  site &= 0xFFFFFF;
  const uint8_t mode = mode_of(cpu);
  if (target != site) capture_before(site, target, mode, kTier2IndirectDispatch);
  const bool scoped = wlog_target_is(target);
  if (scoped) wlog_scope_enter("interp:scoped_target");
  InterpRunOutcome o{};
  const uint32_t r = run(cpu, target, entry_s, false, &o);
  if (scoped) wlog_scope_exit();
  // When target equals site, the real destination is known only after the first instruction has
  // run, which is why the capture before the run is skipped in that case.
  capture_after(site, target == site ? o.first_pc24 : target, mode, kTier2IndirectDispatch, r);
  if (interp_bridge_yield_pending()) return kKorvexYieldResult;
  if (r >= 2) return r - 2;
  if (r == 1) {
    // With entry S $1FF0 and a 2-byte frame, a balanced return ends at $1FF2. Any other level is
    // looked up as a skip, falling back to 0.
    if (cpu->s != (uint16_t)(entry_s + frame_kind)) return skip_or(cpu, 0);
    return 0;
  }
  if (hand_on(o)) return hand_on_yield(cpu, o);
  return cpu_unresolved_abandon_balanced(cpu, site, entry_s, frame_kind);
}

uint32_t interp_tier_dispatch_interrupt(CpuState *cpu, uint32_t target) {
  target &= 0xFFFFFF;
  const uint8_t mode = mode_of(cpu);
  capture_before(target, target, mode, kTier2IndirectDispatch);
  cpu_interrupt_context_enter();
  InterpRunOutcome o{};
  const uint32_t r = run(cpu, target, cpu->s, true, &o);
  // Left before any result is examined, so no return path keeps the context active. While it is
  // active, tail jumps made by the handler are also run until RTI.
  cpu_interrupt_context_leave();
  capture_after(target, target, mode, kTier2IndirectDispatch, r);
  if (r >= 2) return r - 2;
  if (interp_bridge_yield_pending()) return kKorvexYieldResult;
  if (hand_on(o)) return hand_on_yield(cpu, o);
  return 0;
}

uint32_t interp_tier_dispatch_bank_miss(CpuState *cpu, uint32_t site, uint16_t entry_s, uint8_t frame_kind) {
  site &= 0xFFFFFF;
  const uint8_t mode = mode_of(cpu);
  capture_before(site, site, mode, kTier2BankMiss);
  InterpRunOutcome o{};
  const uint32_t r = run(cpu, site, entry_s, false, &o);
  capture_after(site, site, mode, kTier2BankMiss, r);
  if (interp_bridge_yield_pending()) return kKorvexYieldResult;
  if (r >= 2) return r - 2;
  // A completed run is accepted without comparing S with entry_s plus frame_kind.
  if (r == 1) return 0;
  if (hand_on(o)) return hand_on_yield(cpu, o);
  return cpu_unresolved_abandon_balanced(cpu, site, entry_s, frame_kind);
}

uint32_t interp_tier_hit_count() { return s_tier_hits; }

void interp_tier_reset() {
  s_tier_hits = 0;
  // Replacing the whole record clears the valid flag too, so an old target cannot match once the
  // variable is gone.
  s_tier = InterpTierState{};
}
