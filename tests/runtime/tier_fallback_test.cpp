// The interpreter fallbacks of translated code: how each turns the outcome
// of its run into the caller's result and where it leaves S, a call whose
// callee variant does not match the live widths, the yield that passes
// through every fallback, and the discovery records they keep.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/tier2_capture_internal.h"
#include "support/captured_output.h"
#include "support/interp_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

// $9400: INC $10 / RTS           returns
// $9410: INC $10 / RTL           returns from a far call
// $9500: PLA / BRA $9501         drops its return address and spins
// $9600: INC $10 / RTI           interrupt handler
// $9700: JMP $9400
CartBuilder fallback_code() {
  CartBuilder cart = CartBuilder::lorom();
  // INC $10 is the mark of a run: the tests read g_ram[0x10] to learn whether, and how often, the
  // code was executed.
  cart.place(0x009400, {0xE6, 0x10, 0x60});
  cart.place(0x009410, {0xE6, 0x10, 0x6B});
  // The branch offset $FE is -2, which leads back to the BRA itself, so only the step cap ends
  // this run.
  cart.place(0x009500, {0x68, 0x80, 0xFE});
  cart.place(0x009600, {0xE6, 0x10, 0x40});
  cart.place(0x009700, {0x4C, 0x00, 0x94});
  return cart;
}

// Starts each test with the small routines above in ROM; a test that needs translated bodies calls
// start again with its own rows.
class FallbackTest : public InterpRigTest {
 protected:
  void SetUp() override {
    InterpRigTest::SetUp();
    start(fallback_code());
  }
};

TEST_F(FallbackTest, EachFallbackMapsItsRunToTheCallersResult) {
  // Ten steps are enough for the routines that return and keep the spinning one short. The reload
  // must follow the change, since the bridge holds on to the switches it has read.
  ScopedEnv cap("QUELLFORGE_INTERP_STEP_CAP", "10");
  interp_bridge_reload_switches();
  struct Case {
    const char *what;
    std::function<void()> stack;  // what the translated caller left on the stack (S starts at $01F0)
    std::function<uint32_t()> call;
    // Zero lets the translated caller carry on. Only the rewritten return that completes gives 1,
    // which makes the caller end its own frame as well.
    uint32_t result;
    // A balanced run that is abandoned ends at the entry S plus the frame size, $01EE + 2 = $01F0.
    // An abandoned popped return ends at the S handed in, $01E0.
    uint16_t s;
    // Counted through g_ram[0x10], so the far routine at $9410 and the interrupt handler at $9600
    // count here too.
    int runs_of_9400;
  } cases[] = {
      {"run_call, the callee returns", [] { push_return(0x009000); },
       [] { return interp_tier_run_call(&g_cpu, 0x009400, 0x009000); }, 0, 0x01F0, 1},
      {"run_call, the callee never returns", [] { push_return(0x009000); },
       [] { return interp_tier_run_call(&g_cpu, 0x009500, 0x009000); }, 0, 0x01F0, 0},
      {"run_call_frame of a far call",
       [] {
         // The bank goes first and the low byte last, the order in which RTL pulls them back. The
         // three bytes take S from $01F0 to $01ED, and the return restores it.
         for (uint8_t b : {0x00, 0x90, 0x02}) cpu_write8(&g_cpu, 0, g_cpu.s--, b);
       },
       [] { return interp_tier_run_call_frame(&g_cpu, 0x009410, 0x009000, 3, nullptr); }, 0, 0x01F0, 1},
      {"run_call_frame of a far call that never returns",
       [] {
         // The same frame, but the callee never pulls it, so the fallback has to remove the three
         // bytes itself.
         for (uint8_t b : {0x00, 0x90, 0x02}) cpu_write8(&g_cpu, 0, g_cpu.s--, b);
       },
       [] { return interp_tier_run_call_frame(&g_cpu, 0x009500, 0x009000, 3, nullptr); }, 0, 0x01F0, 0},
      {"popped return: the code returns to the next frame", [] { push_return(0x008000); },
       [] { return interp_tier_dispatch_popped_return(&g_cpu, 0x009400, 0x009000, 0x01E0); }, 0, 0x01F0, 1},
      {"popped return that never returns", [] {},
       [] { return interp_tier_dispatch_popped_return(&g_cpu, 0x009500, 0x009000, 0x01E0); }, 0, 0x01E0, 0},
      {"rewritten return: the frame of the routine ends", [] { push_return(0x008000); },
       [] { return interp_tier_dispatch_rewritten_return(&g_cpu, 0x009400, 0x009000); }, 1, 0x01F0, 1},
      {"rewritten return that never returns", [] {},
       [] { return interp_tier_dispatch_rewritten_return(&g_cpu, 0x009500, 0x009000); }, 0, 0x01F0, 0},
      {"balanced: returns past the frame", [] { push_return(0x008000); },
       [] { return interp_tier_dispatch_balanced(&g_cpu, 0x009400, 0x009000, 0x01EE, 2); }, 0, 0x01F0, 1},
      {"balanced that never returns is abandoned", [] { push_return(0x008000); },
       [] { return interp_tier_dispatch_balanced(&g_cpu, 0x009500, 0x009000, 0x01EE, 2); }, 0, 0x01F0, 0},
      {"tail outside an interrupt and a bounce is balanced", [] { push_return(0x008000); },
       [] { return interp_tier_dispatch_tail(&g_cpu, 0x009500, 0x009020, 0x01EE, 2); }, 0, 0x01F0, 0},
      {"bank miss", [] { push_return(0x008000); },
       [] { return interp_tier_dispatch_bank_miss(&g_cpu, 0x009400, 0x01EE, 2); }, 0, 0x01F0, 1},
      {"bank miss that never returns", [] { push_return(0x008000); },
       [] { return interp_tier_dispatch_bank_miss(&g_cpu, 0x009500, 0x01EE, 2); }, 0, 0x01F0, 0},
      {"dispatch", [] { push_return(0x008000); }, [] { return interp_tier_dispatch(&g_cpu, 0x009400); }, 0,
       0x01F0, 1},
      {"interrupt: runs to RTI",
       [] {
         // An interrupt frame in native mode: bank, address high, address low, then P. The $30 in
         // P sets M and X, so RTI restores the 8-bit widths the row began with.
         for (uint8_t b : {0x00, 0x80, 0x00, 0x30}) cpu_write8(&g_cpu, 0, g_cpu.s--, b);
       },
       [] { return interp_tier_dispatch_interrupt(&g_cpu, 0x009600); }, 0, 0x01F0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    native16();
    // The widths are set after native16, so the 8-bit ones are in force for the run.
    set_mode(1, 1);
    // S must be in place before the stack step, which pushes from there.
    g_cpu.s = 0x01F0;
    g_ram[0x10] = 0;
    c.stack();
    // The counter keeps running from row to row, so only the difference tells about this call.
    const uint32_t runs = interp_tier_hit_count();
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_EQ(c.call(), c.result);
    captured.err();
    EXPECT_EQ(g_cpu.s, c.s);
    EXPECT_EQ(g_ram[0x10], c.runs_of_9400);
    EXPECT_EQ(interp_tier_hit_count() - runs, 1u);
    // This matters most for the interrupt row, whose context has to be closed again by the time
    // the call returns.
    EXPECT_FALSE(cpu_interrupt_context_active());
    EXPECT_EQ(g_korvex_stack_top, 0);
  }
}

TEST_F(FallbackTest, AnAbandonedFrameIsReportedOnce) {
  ScopedEnv cap("QUELLFORGE_INTERP_STEP_CAP", "10");
  interp_bridge_reload_switches();
  // Other tests in the process may have raised this counter already, so the check uses the
  // difference.
  const int before = g_unresolved_abandon_count;
  testkit::CapturedOutput captured(testkit::kStderr);
  g_cpu.s = 0x01F0;
  interp_tier_dispatch_balanced(&g_cpu, 0x009500, 0x00B123, 0x01F0, 2);
  // The second run starts from the same S, so that it repeats the first in everything, including
  // the site.
  g_cpu.s = 0x01F0;
  interp_tier_dispatch_balanced(&g_cpu, 0x009500, 0x00B123, 0x01F0, 2);
  const std::string err = captured.err();
  // Two runs were abandoned at one site, and the count rises by one.
  EXPECT_EQ(g_unresolved_abandon_count, before + 1);
  const std::string line = "[unresolved-abandon] first hit site=$00B123";
  // Equal first and last positions mean at most one occurrence. Both would be npos if the line
  // were missing, which is why the next check is needed.
  EXPECT_EQ(err.find(line), err.rfind(line)) << err;
  EXPECT_NE(err.find(line), std::string::npos) << err;
}

// ---- A translated caller whose callee needs other widths ----

uint32_t s_callee_runs;
// Stands in the table for M0X0 only; the counter shows whether it was entered despite the live
// widths being M1X1.
uint32_t bank_00_9400_M0X0(CpuState *cpu) {
  if (uint32_t y = cpu_routine_enter(cpu, "bank_00_9400_M0X0", 0x009400)) return y;
  s_callee_runs++;
  return 0;
}

// $9000: JSR $9400 / RTS; the call site names the callee's M0X0 variant.
uint32_t caller_body(CpuState *cpu) {
  // Follows the shape of a translated routine: each block may return early with a yield, and the
  // way out at the end goes through the epilogue.
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009000, 6)) return y;
  push_jsr_frame(cpu, 0x009000);
  // The 0 is the mode the callee was translated for. If the live widths differ, the call must run
  // $9400 in the interpreter instead.
  if (uint32_t r = call_variant(cpu, bank_00_9400_M0X0, 0, 0x009400, 0x009000, 2)) {
    KorvexStackPop();
    // A nonzero result tells how many callers still have to unwind, and each level takes one off:
    // a 1 arrives here and the next caller up gets 0. The epilogue is skipped on this path, so the
    // stack entry is popped by hand.
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x009003, 6)) return y;
  return cpu_return_epilogue(cpu, &f, 0x009003, 2);
}
uint32_t bank_00_9000_M1X1(CpuState *cpu) {
  if (uint32_t y = cpu_routine_enter(cpu, "bank_00_9000_M1X1", 0x009000)) return y;
  return caller_body(cpu);
}

TEST_F(FallbackTest, ACalleeVariantForOtherWidthsRunsInTheInterpreter) {
  // The bodies in a row are ordered by mode, M0X0 first and M1X1 last, so $9400 has nothing to
  // offer for the live widths.
  start(fallback_code(), {row(0x009000, nullptr, nullptr, nullptr, bank_00_9000_M1X1),
                          row(0x009400, bank_00_9400_M0X0)});
  set_mode(1, 1);
  s_callee_runs = 0;
  g_cpu.s = 0x01F0;
  push_return(0x008000);
  g_cpu.host_return_valid = 2;
  EXPECT_EQ(bank_00_9000_M1X1(&g_cpu), 0u);
  EXPECT_EQ(s_callee_runs, 0u);
  EXPECT_EQ(g_ram[0x10], 1);  // interpreted with the live 8-bit accumulator
  EXPECT_EQ(g_ram[0x11], 0);
  // Two frames of two bytes were pushed, $01F0 to $01EE to $01EC, and both must be gone again.
  EXPECT_EQ(g_cpu.s, 0x01F0);
  EXPECT_EQ(g_korvex_stack_top, 0);
}

// ---- A deadline yield passes through every fallback ----

std::function<uint32_t()> s_fallback;
// Holds the fallback's own result, since the value the caller passes on is already one lower.
uint32_t s_fallback_result;

// $9000: hands $9800 to the fallback under test and returns its result
// the way a translated caller does.
uint32_t fallback_caller(CpuState *) {
  s_fallback_result = s_fallback();
  // Zero is passed on as it is; subtracting from it would wrap to a huge unwind count.
  return s_fallback_result ? s_fallback_result - 1 : 0;
}

// $9500: an ordinary translated routine; its entry sees the deadline.
uint32_t bank_00_9500_M0X0(CpuState *cpu) {
  // With the deadline past, this returns the yield before the routine does any work.
  if (uint32_t y = cpu_routine_enter(cpu, "bank_00_9500_M0X0", 0x009500)) return y;
  KorvexStackPop();
  return 0;
}

TEST_F(FallbackTest, AfterADeadlineYieldEveryFallbackReturnsTheYield) {
  // $8000: JSR $9000 / BRA self ; $9800: NOP x 40 / JSR $9500 / INC $10 / RTS / RTI
  CartBuilder cart = fallback_code();
  cart.place(0x008000, {0x20, 0x00, 0x90, 0x80, 0xFE});
  // The 40 NOPs fill $9800 to $9827 and let the deadline pass. Each takes two CPU cycles of at
  // least 6 master clocks, so together they last at least 480, against a deadline of 300. The JSR
  // at $9828 then finds it overdue.
  std::vector<uint8_t> code(40, 0xEA);
  for (uint8_t b : {0x20, 0x00, 0x95, 0xE6, 0x10, 0x60, 0x40}) code.push_back(b);
  cart.place(0x009800, code);
  struct Case {
    const char *what;
    std::function<uint32_t()> call;
    bool runs_target;  // false: yields to the target at once, and the slice interprets it
  } cases[] = {
      {"dispatch", [] { return interp_tier_dispatch(&g_cpu, 0x009800); }, true},
      {"run_call", [] { return interp_tier_run_call(&g_cpu, 0x009800, 0x009000); }, true},
      {"run_call_frame", [] { return interp_tier_run_call_frame(&g_cpu, 0x009800, 0x009000, 3, nullptr); }, true},
      {"popped return", [] { return interp_tier_dispatch_popped_return(&g_cpu, 0x009800, 0x009000, 0x01F0); },
       true},
      {"rewritten return", [] { return interp_tier_dispatch_rewritten_return(&g_cpu, 0x009800, 0x009000); }, false},
      {"balanced", [] { return interp_tier_dispatch_balanced(&g_cpu, 0x009800, 0x009000, g_cpu.s, 2); }, true},
      {"tail", [] { return interp_tier_dispatch_tail(&g_cpu, 0x009800, 0x009000, g_cpu.s, 2); }, false},
      {"bank miss", [] { return interp_tier_dispatch_bank_miss(&g_cpu, 0x009800, g_cpu.s, 2); }, true},
      {"interrupt", [] { return interp_tier_dispatch_interrupt(&g_cpu, 0x009800); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // $9000 and $9500 have translated bodies while $9800 has none, so the run goes from
    // interpreter to translated code and back twice. A fresh start for each row keeps one yield
    // from affecting the next.
    start(cart, {row(0x009000, fallback_caller), row(0x009500, bank_00_9500_M0X0)});
    s_fallback = c.call;
    s_fallback_result = 0;
    interp_bridge_set_master_deadline(300);
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x008000), 1u);
    interp_bridge_set_master_deadline(0);
    // The fallback has to hand back the yield unchanged; taking it for a finished call would let
    // the caller run on past the deadline.
    EXPECT_EQ(s_fallback_result, kKorvexYieldResult);
    const uint32_t resume = interp_bridge_lle_resume_pc();
    if (c.runs_target) {
      // The slice ends where the yielding routine would have started.
      EXPECT_EQ(resume, 0x009500u);
    } else {
      // Here the fallback does not run the target. The slice itself interprets it from $9800 and
      // stops somewhere among the NOPs, so a range is checked and not one address.
      EXPECT_TRUE(resume >= 0x009800 && resume < 0x009828) << std::hex << resume;
    }
    // INC $10 stands after the JSR to $9500, so a nonzero value would mean that code ran on after
    // the yield.
    EXPECT_EQ(g_ram[0x10], 0);
    EXPECT_FALSE(interp_bridge_yield_pending());
    // The interrupt row never reaches its RTI, so the context must be closed on the way out of the
    // yield as well.
    EXPECT_FALSE(cpu_interrupt_context_active());
  }
}

TEST_F(FallbackTest, RunsAreRecordedWithTheirOutcomes) {
  ScopedEnv cap("QUELLFORGE_INTERP_STEP_CAP", "10");
  interp_bridge_reload_switches();
  // Looks for the folded addresses and ignores the entry mode. It returns the first match, or null
  // if there is none.
  auto find = [](uint32_t site, uint32_t target, uint8_t kind) -> const Tier2Record * {
    for (int i = 0; i < tier2_record_count(); i++) {
      const Tier2Record *r = tier2_record_at(i);
      if (r->site == site && r->target == target && r->kind == kind) return r;
    }
    return nullptr;
  };
  testkit::CapturedOutput captured(testkit::kStderr);
  // The first pass makes the record and the second must find it again, which gives one record with
  // two clean hits.
  for (int i = 0; i < 2; i++) {
    g_cpu.s = 0x01F0;
    push_return(0x809000);
    interp_tier_run_call(&g_cpu, 0x809400, 0x809000);  // folded to bank $00
  }
  g_cpu.s = 0x01F0;
  push_return(0x009000);
  // The spin uses up the ten steps, and the run is booked as a bail on a record of its own,
  // because the target differs.
  interp_tier_run_call(&g_cpu, 0x009500, 0x009000);
  g_cpu.s = 0x01F0;
  push_return(0x008000);
  interp_tier_dispatch_bank_miss(&g_cpu, 0x009400, 0x01EE, 2);
  g_cpu.s = 0x01F0;
  push_return(0x008000);
  // The site and the target are both $9700, which holds JMP $9400.
  interp_tier_dispatch_balanced(&g_cpu, 0x009700, 0x009700, 0x01EE, 2);
  captured.err();

  const Tier2Record *call = find(0x009000, 0x009400, kTier2IndirectDispatch);
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->clean_hits, 2u);
  EXPECT_EQ(call->bail_hits, 0u);
  const Tier2Record *spin = find(0x009000, 0x009500, kTier2IndirectDispatch);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->bail_hits, 1u);
  // A bank miss is given no separate site, so its record has the target address in both places.
  const Tier2Record *miss = find(0x009400, 0x009400, kTier2BankMiss);
  ASSERT_NE(miss, nullptr);
  EXPECT_EQ(miss->clean_hits, 1u);
  // A jump handed over at its own address is recorded with where it went.
  const Tier2Record *jump = find(0x009700, 0x009400, kTier2IndirectDispatch);
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->clean_hits, 1u);
  // The record with the jump's own address as target must not exist beside the one that was
  // resolved.
  EXPECT_EQ(find(0x009700, 0x009700, kTier2IndirectDispatch), nullptr);
}

}  // namespace
