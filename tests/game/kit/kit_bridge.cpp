// The kit's view of the runtime calls made by translated code and by the
// interpreter runs: the linker routes every call of the functions below to
// the __wrap_ definitions here (extra.cmake lists them), and __real_ names
// the runtime's own. Each one records an event; the fallbacks, the yield
// and the deadline test are the kit's own while g_kit.own_bridge is set.
//
// The names are the functions' C++ symbol names: a signature change in the
// runtime shows here as an unresolved __real_ symbol at link time.
#include <cstdint>

#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {
KitState g_kit;
// Every deadline test of translated code comes to the wrapper below.
[[maybe_unused]] const bool kWatchesDeadlineTests = (g_korvex_deadline_tests_watched = true);
}  // namespace gamekit

using gamekit::Ev;
using gamekit::g_kit;
using gamekit::kit_note;

extern "C" {

// cpu_write8(CpuState*, uint8_t, uint16_t, uint8_t)
void __real__Z10cpu_write8P8CpuStatehth(CpuState *, uint8_t, uint16_t, uint8_t);
void __wrap__Z10cpu_write8P8CpuStatehth(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t v) {
  kit_note(Ev::kWrite8, (uint32_t)bank << 16 | addr, 0, v, cpu->s);
  __real__Z10cpu_write8P8CpuStatehth(cpu, bank, addr, v);
}

// cpu_write16(CpuState*, uint8_t, uint16_t, uint16_t)
void __real__Z11cpu_write16P8CpuStatehtt(CpuState *, uint8_t, uint16_t, uint16_t);
void __wrap__Z11cpu_write16P8CpuStatehtt(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t v) {
  kit_note(Ev::kWrite16, (uint32_t)bank << 16 | addr, 0, v, cpu->s);
  __real__Z11cpu_write16P8CpuStatehtt(cpu, bank, addr, v);
}

// interp_bridge_lle_master_deadline_reached(CpuState*)
bool __real__Z41interp_bridge_lle_master_deadline_reachedP8CpuState(CpuState *);
bool __wrap__Z41interp_bridge_lle_master_deadline_reachedP8CpuState(CpuState *cpu) {
  const int q = g_kit.deadline_queries++;
  bool due;
  if (g_kit.force_deadline_at >= 0)
    due = q == g_kit.force_deadline_at;
  else if (g_kit.deadline_master)
    due = cpu->master >= g_kit.deadline_master;
  else if (g_kit.own_bridge)
    due = false;
  else
    due = __real__Z41interp_bridge_lle_master_deadline_reachedP8CpuState(cpu);
  kit_note(Ev::kQuery, 0, 0, due, cpu->s);
  return due;
}

// interp_bridge_lle_yield_unwind(CpuState*, uint32_t)
uint32_t __real__Z30interp_bridge_lle_yield_unwindP8CpuStatej(CpuState *, uint32_t);
uint32_t __wrap__Z30interp_bridge_lle_yield_unwindP8CpuStatej(CpuState *cpu, uint32_t pc24) {
  if (g_kit.own_bridge) return gamekit::kit_yield(cpu, pc24);
  kit_note(Ev::kYield, pc24, 0, 0, cpu->s);
  return __real__Z30interp_bridge_lle_yield_unwindP8CpuStatej(cpu, pc24);
}

// interp_tier_run_call_frame(CpuState*, uint32_t, uint32_t, uint8_t, uint32_t*)
uint32_t __real__Z26interp_tier_run_call_frameP8CpuStatejjhPj(CpuState *, uint32_t, uint32_t, uint8_t, uint32_t *);
uint32_t __wrap__Z26interp_tier_run_call_frameP8CpuStatejjhPj(CpuState *cpu, uint32_t target, uint32_t site,
                                                             uint8_t kind, uint32_t *exit_pc) {
  kit_note(Ev::kCall, target, site, kind, cpu->s);
  if (!g_kit.own_bridge)
    return __real__Z26interp_tier_run_call_frameP8CpuStatejjhPj(cpu, target, site, kind, exit_pc);
  const uint32_t r = gamekit::kit_run_call(cpu, target & 0xFFFFFF, kind);
  if (exit_pc) *exit_pc = (uint32_t)cpu->pb << 16;
  return r;
}

// interp_tier_run_call(CpuState*, uint32_t, uint32_t)
uint32_t __real__Z20interp_tier_run_callP8CpuStatejj(CpuState *, uint32_t, uint32_t);
uint32_t __wrap__Z20interp_tier_run_callP8CpuStatejj(CpuState *cpu, uint32_t target, uint32_t site) {
  kit_note(Ev::kCall, target, site, 2, cpu->s);
  if (!g_kit.own_bridge) return __real__Z20interp_tier_run_callP8CpuStatejj(cpu, target, site);
  return gamekit::kit_run_call(cpu, target & 0xFFFFFF, 2);
}

// interp_tier_dispatch(CpuState*, uint32_t)
uint32_t __real__Z20interp_tier_dispatchP8CpuStatej(CpuState *, uint32_t);
uint32_t __wrap__Z20interp_tier_dispatchP8CpuStatej(CpuState *cpu, uint32_t pc) {
  kit_note(Ev::kDispatch, pc, 0, 0, cpu->s);
  if (!g_kit.own_bridge) return __real__Z20interp_tier_dispatchP8CpuStatej(cpu, pc);
  if (gamekit::kit_is_stop(pc)) return 0;
  gamekit::RunOptions o;
  o.until_return = true;
  o.exit_s = cpu->s;
  o.bounce = true;
  return gamekit::kit_run(pc, o) == gamekit::RunEnd::kYield ? kKorvexYieldResult : 0;
}

// interp_tier_dispatch_tail(CpuState*, uint32_t, uint32_t, uint16_t, uint8_t)
uint32_t __real__Z25interp_tier_dispatch_tailP8CpuStatejjth(CpuState *, uint32_t, uint32_t, uint16_t, uint8_t);
uint32_t __wrap__Z25interp_tier_dispatch_tailP8CpuStatejjth(CpuState *cpu, uint32_t target, uint32_t site,
                                                           uint16_t entry_s, uint8_t kind) {
  kit_note(Ev::kTail, target, site, kind, entry_s);
  if (!g_kit.own_bridge)
    return __real__Z25interp_tier_dispatch_tailP8CpuStatejjth(cpu, target, site, entry_s, kind);
  if (cpu_interrupt_context_active()) return 0;
  if (g_kit.in_bounce) return gamekit::kit_yield(cpu, target);
  return gamekit::kit_run_balanced(cpu, target & 0xFFFFFF, entry_s, kind);
}

// interp_tier_dispatch_balanced(CpuState*, uint32_t, uint32_t, uint16_t, uint8_t)
uint32_t __real__Z29interp_tier_dispatch_balancedP8CpuStatejjth(CpuState *, uint32_t, uint32_t, uint16_t, uint8_t);
uint32_t __wrap__Z29interp_tier_dispatch_balancedP8CpuStatejjth(CpuState *cpu, uint32_t target, uint32_t site,
                                                               uint16_t entry_s, uint8_t kind) {
  kit_note(Ev::kBalanced, target, site, kind, entry_s);
  if (!g_kit.own_bridge)
    return __real__Z29interp_tier_dispatch_balancedP8CpuStatejjth(cpu, target, site, entry_s, kind);
  return gamekit::kit_run_balanced(cpu, target & 0xFFFFFF, entry_s, kind);
}

// interp_tier_dispatch_popped_return(CpuState*, uint32_t, uint32_t, uint16_t)
uint32_t __real__Z34interp_tier_dispatch_popped_returnP8CpuStatejjt(CpuState *, uint32_t, uint32_t, uint16_t);
uint32_t __wrap__Z34interp_tier_dispatch_popped_returnP8CpuStatejjt(CpuState *cpu, uint32_t target, uint32_t site,
                                                                   uint16_t stack_value) {
  kit_note(Ev::kPopped, target, site, stack_value, cpu->s);
  if (!g_kit.own_bridge)
    return __real__Z34interp_tier_dispatch_popped_returnP8CpuStatejjt(cpu, target, site, stack_value);
  cpu->s = stack_value;
  return 0;
}

// interp_tier_dispatch_rewritten_return(CpuState*, uint32_t, uint32_t)
uint32_t __real__Z37interp_tier_dispatch_rewritten_returnP8CpuStatejj(CpuState *, uint32_t, uint32_t);
uint32_t __wrap__Z37interp_tier_dispatch_rewritten_returnP8CpuStatejj(CpuState *cpu, uint32_t target,
                                                                     uint32_t site) {
  kit_note(Ev::kRewritten, target, site, 0, cpu->s);
  if (!g_kit.own_bridge) return __real__Z37interp_tier_dispatch_rewritten_returnP8CpuStatejj(cpu, target, site);
  if (g_kit.in_bounce) return gamekit::kit_yield(cpu, target);
  return 0;
}

}  // extern "C"
