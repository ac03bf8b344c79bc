// Hand-overs between interpreted code and translated routines: where the
// interpreter continues after a bounce, how a routine's result ends a run,
// yields that go back to the interpreter, interrupt runs, the bounce policy
// of scheduler slices, and the return-ownership questions of the return glue.
#include <gtest/gtest.h>

#include <string>

#include "runtime/scheduler.h"
#include "runtime/tier2_capture_internal.h"
#include "support/captured_output.h"
#include "support/interp_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

int s_runs;
uint32_t s_result;  // what the probe returns
uint32_t s_inner;   // what a nested run returned to the probe

// A translated routine that only counts and returns s_result; it leaves
// the stack as it found it.
uint32_t probe(CpuState *) {
  s_runs++;
  return s_result;
}

class BounceTest : public InterpRigTest {
 protected:
  void SetUp() override {
    InterpRigTest::SetUp();
    s_runs = 0;
    s_result = 0;
    s_inner = 0;
  }

  // One scheduler slice of `clocks` from pc.
  uint32_t slice(uint32_t pc, uint64_t clocks = 400) {
    interp_bridge_set_master_deadline(g_cpu.master + clocks);
    const uint32_t r = interp_bridge_run_until_quiescent(&g_cpu, pc);
    interp_bridge_set_master_deadline(0);
    return r;
  }
};

TEST_F(BounceTest, PlainRunEndsAtTheReturnThatPullsAboveItsExitS) {
  struct Case {
    const char *what;
    std::vector<uint8_t> code;  // at $9000
  } cases[] = {
      {"RTS", {0xA9, 0x01, 0x00, 0x60}},
      {"pushes and pulls on the way", {0x48, 0x68, 0x60}},
      {"an interpreted subroutine returns first", {0x20, 0x10, 0x90, 0x60}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CartBuilder cart = CartBuilder::lorom();
    cart.place(0x009000, c.code);
    cart.place(0x009010, {0xE6, 0x10, 0x60});
    start(cart);
    push_return(0x008000);
    InterpRunOutcome out{};
    EXPECT_EQ(interp_bridge_run_ex2(&g_cpu, 0x009000, g_cpu.s, kInterpRunPlain, 0, 0, false, &out), 1u);
    EXPECT_EQ(g_cpu.s, 0x01FF);  // one word above the exit S
    EXPECT_EQ(out.exit_pc24, 0x008003u);
    EXPECT_FALSE(out.capped);
  }
}

TEST_F(BounceTest, ABounceThatReturnsZeroContinuesAfterTheCallWithoutReadingTheStack) {
  struct Case {
    const char *what;
    std::vector<uint8_t> call;
    uint32_t next;
    uint16_t s_after;  // the probe left the pushed frame in place
  } cases[] = {
      {"JSR", {0x20, 0x00, 0x91}, 0x009003, 0x01FD},
      {"JSL", {0x22, 0x00, 0x91, 0x00}, 0x009004, 0x01FC},
      {"JSR (abs,X)", {0xFC, 0x00, 0x92}, 0x009003, 0x01FD},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CartBuilder cart = CartBuilder::lorom();
    std::vector<uint8_t> code = c.call;
    code.insert(code.end(), {0x80, 0xFE});  // BRA self
    cart.place(0x009000, code);
    cart.place(0x009200, {0x00, 0x91});  // jump table entry
    start(cart, {row(0x009100, probe)});
    g_cpu.x = 0;
    s_runs = 0;
    EXPECT_EQ(slice(0x009000), 1u);
    EXPECT_EQ(s_runs, 1);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), c.next);
    EXPECT_EQ(g_cpu.s, c.s_after);
    EXPECT_EQ(g_cpu.pb, 0x00);
  }
}

uint32_t nested_runner(CpuState *cpu) {
  s_inner = interp_bridge_run(cpu, 0x009300);
  return 0;
}

TEST_F(BounceTest, ANonZeroResultEndsPlainRunsAndPassesOnFromNestedOnes) {
  // $9000: JSR $9100 / RTS   ($9100 runs $9300 through the bridge)
  // $9300: JSR $9200 / RTS   ($9200 returns s_result)
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0x60});
  cart.place(0x009300, {0x20, 0x00, 0x92, 0x60});
  start(cart, {row(0x009100, nested_runner), row(0x009200, probe)});

  s_result = 5;
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009300), 1u);  // the outermost run
  g_cpu.s = 0x01FF;

  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(s_inner, 7u);  // a nested run: the bridge's caller ends 5 frames

  // 1 is an ordinary return while S is still at or below the exit S.
  s_result = 1;
  g_cpu.s = 0x01FF;
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(s_inner, 1u);
}

TEST_F(BounceTest, SchedulerSlicesContainANonLocalExit) {
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0x80, 0xFE});
  start(cart, {row(0x009100, probe)});
  s_result = 1;  // ordinary return in a slice
  EXPECT_EQ(slice(0x009000), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009003u);

  s_result = 3;
  g_cpu.s = 0x01FF;
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(slice(0x009000), 0u);
  const std::string err = captured.err();
  EXPECT_NE(err.find("[interp_bridge] yield-mode NLR exit (non-unwind) _air=3 target=$009100 frame="),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("site=$009000 sp_pre=$01FD sp=$01FD s_enter=$01FF - contained bail\n"), std::string::npos)
      << err;
  EXPECT_EQ(interp_bridge_in_lle_scheduler(), 0);
}

// Pulls its return frame and hands the return back to the interpreter run
// that owns the chain, at $9010.
uint32_t returns_to_owner(CpuState *cpu) {
  s_runs++;
  cpu->s = (uint16_t)(cpu->s + 2);
  return interp_bridge_lle_yield_unwind(cpu, 0x009010);
}

TEST_F(BounceTest, AYieldToTheOwningRunContinuesThereAtOnce) {
  // $9000: JSR $9100 / STP ; $9010: INC $10 / BRA self
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0xDB});
  cart.place(0x009010, {0xE6, 0x10, 0x80, 0xFE});
  start(cart, {row(0x009100, returns_to_owner)});
  EXPECT_EQ(slice(0x009000), 1u);
  EXPECT_EQ(s_runs, 1);
  EXPECT_EQ(g_ram[0x10], 1);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009012u);
  EXPECT_EQ(g_cpu.s, 0x01FF);
  EXPECT_FALSE(interp_bridge_yield_pending());

  // A plain run leaves a record of another level to that level.
  g_ram[0x10] = 0;
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  EXPECT_TRUE(interp_bridge_yield_pending());
  EXPECT_EQ(g_ram[0x10], 0);
}

TEST_F(BounceTest, InterruptRunsEndAtRtiAndAlwaysBounce) {
  // $9000: JSR $9100 / INC $10 / RTI
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0xE6, 0x10, 0x40});
  start(cart, {row(0x009100, probe)});
  interp_bridge_set_scheduler_aot_policy(0);
  // The interrupt frame: bank, PC $8123, P.
  for (uint8_t b : {0x00, 0x81, 0x23, 0x00}) cpu_write8(&g_cpu, 0, g_cpu.s--, b);
  EXPECT_EQ(interp_bridge_run_interrupt(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(s_runs, 1);
  EXPECT_EQ(g_ram[0x10], 1);
  EXPECT_EQ(g_cpu.s, 0x01FD);  // RTI pulled four bytes; the probe left its two
}

TEST_F(BounceTest, WithBouncingOffSlicesInterpretEveryCallButHandlersDoNot) {
  // $9000: JSR $9100 / BRA self ; $9100: INC $12 / RTS ; $9200: JSR $9100 / RTI
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0x80, 0xFE});
  cart.place(0x009100, {0xE6, 0x12, 0x60});
  cart.place(0x009200, {0x20, 0x00, 0x91, 0x40});
  ScopedEnv env("QUELLFORGE_LLE_BOUNCE", "0");
  interp_bridge_reload_switches();
  start(cart, {row(0x009100, probe)});
  EXPECT_EQ(slice(0x009000), 1u);
  EXPECT_EQ(s_runs, 0);
  EXPECT_EQ(g_ram[0x12], 1);  // interpreted
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009003u);

  g_cpu.s = 0x01FF;
  for (uint8_t b : {0x00, 0x81, 0x23, 0x00}) cpu_write8(&g_cpu, 0, g_cpu.s--, b);
  EXPECT_EQ(interp_bridge_run_interrupt(&g_cpu, 0x009200), 1u);
  EXPECT_EQ(s_runs, 1);
  EXPECT_EQ(g_ram[0x12], 1);
}

TEST_F(BounceTest, ACallWithoutABodyForTheLiveWidthsIsInterpretedAndNoted) {
  // $9000: JSR $9100 / RTS ; $9100: INC $12 / RTS ; the twin is M0X0 only.
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0x60});
  cart.place(0x009100, {0xE6, 0x12, 0x60});
  start(cart, {row(0x009100, probe)});
  set_mode(1, 1);
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(s_runs, 0);
  EXPECT_EQ(g_ram[0x12], 1);
  ASSERT_EQ(tier2_record_count(), 1);
  const Tier2Record *r = tier2_record_at(0);
  EXPECT_EQ(r->site, 0x009000u);
  EXPECT_EQ(r->target, 0x009100u);
  EXPECT_EQ(r->kind, kTier2CallGap);
  EXPECT_EQ(r->mode, 3);

  // The runs tell a gap once while the records stand, and again once they
  // have been forgotten.
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(tier2_record_count(), 1);
  tier2_capture_reset();
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  ASSERT_EQ(tier2_record_count(), 1);
  EXPECT_EQ(tier2_record_at(0)->site, 0x009000u);
  EXPECT_EQ(tier2_record_at(0)->target, 0x009100u);
}

TEST_F(BounceTest, ALoopsCallsWithoutABodyAreToldOnceAndAgainAfterTheRecordsAreForgotten) {
  // $9000: JSR $9100 / BRA $9000 ; $9100: INC $12 / RTS ; no twins: after
  // the first, the calls run inside the slices' plain stretches.
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0x80, 0xFB});
  cart.place(0x009100, {0xE6, 0x12, 0x60});
  start(cart);
  set_mode(1, 1);
  g_cpu.s = 0x01FF;
  auto expect_the_gap = [] {
    ASSERT_EQ(tier2_record_count(), 1);
    EXPECT_EQ(tier2_record_at(0)->site, 0x009000u);
    EXPECT_EQ(tier2_record_at(0)->target, 0x009100u);
    EXPECT_EQ(tier2_record_at(0)->kind, kTier2CallGap);
    EXPECT_EQ(tier2_record_at(0)->mode, 3);
  };
  uint32_t pc = 0x009000;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(slice(pc, 4000), 1u);
    pc = interp_bridge_lle_resume_pc();
  }
  EXPECT_GT(g_ram[0x12], 40);  // (many calls)
  expect_the_gap();
  // A slice whose first instruction is the BRA meets the calls in its
  // stretch alone (the loop runs the first instruction of a run itself).
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    tier2_capture_reset();
    g_cpu.s = 0x01FF;
    EXPECT_EQ(slice(0x009003, 4000), 1u);
    expect_the_gap();
  }
}

TEST_F(BounceTest, ReturnOwnershipQuestions) {
  start(CartBuilder::lorom());
  // Slots: [0] the interpreter scope at $01F0, [1] and [2] translated.
  struct Case {
    const char *what;
    int owner_depth, base;
    uint16_t slot1_s, slot2_s;
    bool exit_valid, owner_is_scheduler;
    uint16_t owner_exit_s;
    uint16_t e, s_after;
    bool paired, targets_owner;
  } cases[] = {
      {"no bounce owner", 0, 1, 0x01E0, 0x01E0, true, true, 0x01F0, 0x01E4, 0x01E6, false, false},
      {"negative base", 1, -1, 0x01E0, 0x01DC, true, true, 0x01F0, 0x01E4, 0x01E6, true, false},
      {"slots share the entry S, scheduler owner", 1, 1, 0x01E0, 0x01E0, true, true, 0x01F0, 0x01E2, 0x01E4, true,
       true},
      {"pull at the base's entry S", 1, 1, 0x01E0, 0x01E0, true, true, 0x01F0, 0x01E0, 0x01E2, true, false},
      {"slots differ", 1, 1, 0x01E0, 0x01DC, true, true, 0x01F0, 0x01E2, 0x01E4, false, true},
      {"plain owner, return at its exit level", 1, 1, 0x01E0, 0x01E0, true, false, 0x01E4, 0x01E2, 0x01E4, true,
       true},
      {"plain owner, return above its exit level", 1, 1, 0x01E0, 0x01E0, true, false, 0x01E4, 0x01E4, 0x01E6, true,
       false},
      {"owner exit not valid", 1, 1, 0x01E0, 0x01E0, false, true, 0x01F0, 0x01E2, 0x01E4, true, false},
      {"base at the stack depth", 1, 3, 0x01E0, 0x01E0, true, true, 0x01F0, 0x01E2, 0x01E4, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    KorvexStackReset();
    g_cpu.s = 0x01F0;
    KorvexStackPush("interp@$009000");
    g_cpu.s = c.slot1_s;
    KorvexStackPush("bank_00_9100_M0X0");
    g_cpu.s = c.slot2_s;
    KorvexStackPush("bank_00_9200_M0X0");
    g_interp_bridge.bounce_owner_depth = c.owner_depth;
    g_interp_bridge.bounce_korvex_base = c.base;
    g_interp_bridge.owner_exit_valid = c.exit_valid;
    g_interp_bridge.owner_is_scheduler = c.owner_is_scheduler;
    g_interp_bridge.owner_exit_s = c.owner_exit_s;
    EXPECT_EQ(interp_bridge_has_direct_paired_bounce(), c.paired);
    EXPECT_EQ(interp_bridge_return_targets_owner(c.e, c.s_after), c.targets_owner);
  }
  KorvexStackReset();
}

}  // namespace
