// Entry, block, prologue and return glue shared by the translated routines.
#include <cstdio>
#include <cstdlib>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "runtime/watchdog.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"
#include "runtime/korvex_stack.h"

namespace {

const KorvexBounceQueries kLiveBridge = {interp_bridge_return_targets_owner, interp_bridge_has_direct_paired_bounce};

// The difference is taken modulo 65536 and then read as signed, so order holds across the wrap:
// $0001 less $FFFF gives 2.
int16_t diff16(uint16_t a, uint16_t b) { return (int16_t)(uint16_t)(a - b); }

// A byte of the stack as cpu_read8 reads it; the stack lies in the low
// work-RAM mirror nearly always, and every routine's entry and return read
// it, so that case reads the RAM here.
inline uint8_t stack_byte(CpuState *cpu, uint16_t addr) {
  if (addr >= 0x2000) return cpu_read8(cpu, 0, addr);
  if (g_snes && g_snes->cart) cart_note_cpu_bus(g_snes->cart, 0, addr);
  // The byte goes into open_bus as well as to the caller, so this quick read leaves the latch set
  // as korvex_low_stack_byte does.
  return cpu->open_bus = cpu->ram[addr];
}

// S moves up before the read, so the first byte comes from S + 1; past $FFFF it wraps to 0.
uint8_t pull_byte(CpuState *cpu) {
  cpu->s++;
  return stack_byte(cpu, cpu->s);
}

}  // namespace

// A routine stopped here returns without reaching its epilogue, so its slot has to be popped now
// or it would stay above its caller's.
uint32_t cpu_routine_enter_yield(CpuState *cpu, uint32_t addr24) {
  KorvexStackPopYield();
  return interp_bridge_lle_yield_unwind(cpu, addr24);
}

// Takes the entries the inline prologue declines: a pending tail-call context, a kind other than 2
// or 3, or a frame reaching past $1FFF. The inline version has stored nothing by then, so this one
// starts from S and host_return_valid again.
void cpu_body_prologue_full(CpuState *cpu, KorvexFrame *frame) {
  uint16_t entry_s = cpu->s;
  uint8_t kind = cpu->host_return_valid;
  // The inherited entry S replaces the current one before the stack is read, so the expected
  // target below is that of the frame the tail-calling routine was to return through.
  if (g_tailcall_context_valid && cpu_take_tailcall_return_context(&entry_s, &kind)) cpu->host_return_valid = kind;
  frame->entry_s = entry_s;
  frame->kind = kind;
  frame->expected = -1;
  if (kind == 2 || kind == 3) {
    uint8_t lo = stack_byte(cpu, (uint16_t)(entry_s + 1));
    uint8_t hi = stack_byte(cpu, (uint16_t)(entry_s + 2));
    uint8_t bank = kind == 3 ? stack_byte(cpu, (uint16_t)(entry_s + 3)) : cpu->pb;
    // The pushed address is one less than the target, and the carry stays inside the bank: bank
    // $05 with $FFFF on the stack gives $050000.
    frame->expected = (int32_t)((uint32_t)bank << 16 | (uint16_t)((hi << 8 | lo) + 1));
  }
  // The push recorded S as it was then; ancestor searches must match the settled value, which
  // differs after a tail call.
  KorvexStackSetEntryS(entry_s);
}

uint32_t cpu_block_yield(CpuState *cpu, uint32_t addr24) {
  KorvexStackPopYield();
  return interp_bridge_lle_yield_unwind(cpu, addr24);
}

uint32_t cpu_routine_enter_resumable_yield(CpuState *cpu, uint32_t addr24, KorvexResumable self) {
  // The frame is null because the body's prologue has not run yet. The offer is made before the
  // pop, while the routine's slot is still in place.
  interp_bridge_offer_resume(cpu, self, addr24, nullptr);
  KorvexStackPopYield();
  return interp_bridge_lle_yield_unwind(cpu, addr24);
}

uint32_t cpu_block_yield_resumable(CpuState *cpu, uint32_t addr24, const KorvexFrame *frame, KorvexResumable self) {
  if (self) interp_bridge_offer_resume(cpu, self, addr24, frame);
  KorvexStackPopYield();
  return interp_bridge_lle_yield_unwind(cpu, addr24);
}

KorvexGlueState g_korvex_glue;
namespace {
// Another name for the field that cpu_resume_prologue_quick tests, so clearing it here also turns
// that quick test off.
const KorvexResume *&s_resume_entry = g_korvex_glue.resume_entry;
}  // namespace

void korvex_glue_reset() { g_korvex_glue = KorvexGlueState{}; }

bool g_korvex_deadline_tests_watched;

bool cpu_resume_prologue(CpuState *, KorvexResumable self, KorvexFrame *frame, uint32_t *block) {
  const KorvexResume *r = s_resume_entry;
  // A resume meant for another function is left pending, and this entry counts as an ordinary one.
  if (!r || r->fn != self) return false;
  // Cleared before the body runs, so that a nested call of the same function starts at its
  // beginning.
  s_resume_entry = nullptr;
  *frame = r->frame;
  korvex_stack_set_entry_s(r->frame.entry_s);
  *block = r->pc24 & 0xFFFF;
  return true;
}

uint32_t cpu_resume_enter(CpuState *cpu, const KorvexResume *resume) {
  // The slot below the routine's is the slice's own: as it stood at the
  // stop while the routine runs, as this slice made it afterwards.
  const int below = resume->base - 1;
  // With base 0 there is no slot below (below is -1), and nothing is swapped in or put back.
  const bool has_below = below >= 0 && below < g_korvex_stack_top && below < kKorvexStackSlots;
  uint16_t entry_s = 0;
  uint8_t valid = 0, return_frame = 0, tailcall = 0;
  if (has_below) {
    entry_s = g_cpu_entry_s[below];
    valid = g_cpu_entry_s_valid[below];
    return_frame = g_cpu_entry_return_frame[below];
    tailcall = g_cpu_entry_tailcall[below];
    g_cpu_entry_s[below] = resume->below_entry_s;
    g_cpu_entry_s_valid[below] = resume->below_valid;
    g_cpu_entry_return_frame[below] = resume->below_return_frame;
    g_cpu_entry_tailcall[below] = resume->below_tailcall;
  }
  // Must precede the call: the entry push records the return-frame size from host_return_valid,
  // and a fresh entry's prologue takes its kind from it.
  cpu->host_return_valid = resume->frame.kind;
  s_resume_entry = resume->at_entry ? nullptr : resume;
  const uint32_t r = resume->fn(cpu);
  // The prologue may not have taken the resume, for instance when the deadline stops the routine
  // in its entry steps, so it is withdrawn here.
  s_resume_entry = nullptr;
  // The depth is tested again, since a slot that is no longer live must not be written.
  if (has_below && below < g_korvex_stack_top) {
    // A yield of the routine marks the slot unusable, and that stays.
    const bool marked = resume->below_valid && !g_cpu_entry_s_valid[below];
    g_cpu_entry_s[below] = entry_s;
    g_cpu_entry_s_valid[below] = marked ? 0 : valid;
    g_cpu_entry_return_frame[below] = return_frame;
    g_cpu_entry_tailcall[below] = tailcall;
  }
  return r;
}

void cpu_block_charge(CpuState *cpu, uint8_t bank, uint32_t cycles) {
  WatchdogCheck();
  cpu_charge_block(cpu, bank, cycles);
}

uint32_t cpu_return_epilogue_full(CpuState *cpu, const KorvexFrame *frame, uint32_t site, int frame_size) {
  return cpu_return_epilogue_with(cpu, frame, site, frame_size, &kLiveBridge);
}

// Pulls the return address first, then tries the cases in order: a pull from the entry S, an
// ancestor's frame, the bridge's owner, and last the position of the pull relative to the entry S.
// Each path gives up the routine's slot exactly once.
uint32_t cpu_return_epilogue_with(CpuState *cpu, const KorvexFrame *frame, uint32_t site, int frame_size,
                                  const KorvexBounceQueries *bridge) {
  const uint16_t E = frame->entry_s;
  const uint8_t K = frame->kind;
  const uint16_t e = cpu->s;  // S before the pull
  const uint8_t lo = pull_byte(cpu);
  const uint8_t hi = pull_byte(cpu);
  const uint8_t bank = frame_size == 3 ? pull_byte(cpu) : cpu->pb;
  const uint32_t T = (uint32_t)bank << 16 | (uint16_t)((hi << 8 | lo) + 1);
  const uint16_t s_after = cpu->s;
  // The S that an ordinary return would leave: entry S $1FF0 with a three-byte frame gives $1FF3.
  const uint16_t stack_value = (uint16_t)(E + frame_size);
  site &= 0xFFFFFF;

  auto pc_from = [&]() {
    KorvexStackPop();
    return cpu_dispatch_pc_from(cpu, T, stack_value, site);
  };
  auto rewritten = [&]() {
    KorvexStackPop();
    return interp_tier_dispatch_rewritten_return(cpu, T, site);
  };
  auto popped = [&]() {
    KorvexStackPop();
    return interp_tier_dispatch_popped_return(cpu, T, site, stack_value);
  };

  if (e == E) {
    // The return pulls a different size from what the call pushed, such as an RTL after a JSR, so
    // control goes on at the pulled target.
    if (K != frame_size) return pc_from();
    if (frame->expected >= 0 && T == (uint32_t)frame->expected) {
      KorvexStackPop();
      return 0;
    }
    // The pull began at the entry S but the address there is no longer the one the prologue read;
    // a target without a translated entry goes to the interpreter tier.
    if (!cpu_dispatch_has_entry(cpu, T)) return rewritten();
    return pc_from();
  }

  // The routine moved S before returning: an ancestor's return, a return
  // that leaves the translated chain, or a target to continue at.
  int skip = cpu_resolve_ancestor_skip(e);
  if (skip >= 0) {
    KorvexStackPop();
    return (uint32_t)skip;
  }
  if (bridge->return_targets_owner(e, s_after)) {
    KorvexStackPopYield();
    return interp_bridge_lle_yield_unwind(cpu, T);
  }
  const int16_t d0 = diff16(e, E);
  if (d0 >= 0 && bridge->has_direct_paired_bounce()) return rewritten();
  if (E == s_after) {
    if (bridge->has_direct_paired_bounce()) return rewritten();
    if (d0 > 0) return pc_from();
  } else {
    if (d0 > 0) return pc_from();
    // The pull began below the entry S and ended above it, as when three bytes are pulled from E -
    // 1 and S ends at E + 2.
    if (diff16(s_after, E) >= 0) return rewritten();
  }
  // What remains are pulls ending at or below the entry S, such as a routine that pushed its own
  // target: with E $1FF0 and S $1FEE, a two-byte pull ends at $1FF0 again.
  if (!cpu_dispatch_has_entry(cpu, T)) return popped();
  return pc_from();
}

// A non-zero result asks each caller to end and pass on one less. A void entry has no way to pass
// it on, so the process stops here.
void korvex_alias_leak(uint32_t result, const char *alias_name) {
  fprintf(stderr, "[korvex] non-local-return SKIP_%d leaked past void alias %s\n", (int)result,
          alias_name ? alias_name : "?");
  fflush(stderr);
  abort();
}
