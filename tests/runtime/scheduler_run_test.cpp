// Where the instruction loop stops: the slice deadline, a pending interrupt,
// WAI, a run without progress, and the step cap with its reports.
#include <gtest/gtest.h>

#include <string>

#include "runtime/scheduler.h"
#include "support/captured_output.h"
#include "support/interp_rig.h"

namespace {

using namespace testkit;

class RunCoreTest : public InterpRigTest {
 protected:
  // $9000: INC $10 / BRA $9000   (writes every pass)
  // $9100: LDA $8000 / BRA $9100 (reads ROM, never progresses)
  // $9200: WAI / INC $12 / RTS
  // $9300: CLI / NOP / BRA $9301
  // $9400: INX / BRA $9400       (no writes, but never the same state twice)
  void SetUp() override {
    InterpRigTest::SetUp();
    CartBuilder cart = CartBuilder::lorom();
    cart.place(0x009000, {0xE6, 0x10, 0x80, 0xFC});
    cart.place(0x009100, {0xAD, 0x00, 0x80, 0x80, 0xFB});
    cart.place(0x009200, {0xCB, 0xE6, 0x12, 0x60});
    cart.place(0x009300, {0x58, 0xEA, 0x80, 0xFD});
    cart.place(0x009400, {0xE8, 0x80, 0xFD});
    start(cart);
  }
};

TEST_F(RunCoreTest, ASliceWhoseDeadlineHasPassedRunsNothing) {
  g_cpu.master = 5000;
  for (uint64_t deadline : {uint64_t{5000}, uint64_t{4000}}) {
    interp_bridge_set_master_deadline(deadline);
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009000u);
    EXPECT_EQ(g_cpu.master, 5000u);
    EXPECT_EQ(g_cpu.cycles, 0u);
    EXPECT_EQ(g_ram[0x10], 0);
  }
}

TEST_F(RunCoreTest, ASliceEndsAtTheFirstInstructionBoundaryAtOrPastItsDeadline) {
  interp_bridge_set_master_deadline(1000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
  EXPECT_GE(g_cpu.master, 1000u);
  EXPECT_LT(g_cpu.master, 1000u + 100);  // one instruction (and a refresh point) past it at most
  const uint32_t resume = interp_bridge_lle_resume_pc();
  EXPECT_TRUE(resume == 0x009000 || resume == 0x009002) << std::hex << resume;
}

TEST_F(RunCoreTest, APendingInterruptStopsASliceOnlyWhileIIsClear) {
  g_snes->irq_flag = 1;
  g_cpu.i = 1;
  interp_bridge_set_master_deadline(2000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
  EXPECT_GE(g_cpu.master, 2000u);  // ran to the deadline

  // CLI clears I: the processor's look at the interrupt, in CLI's last
  // cycle, still has I set, so the instruction after it runs first; the
  // slice stops after that, resume there.
  g_cpu.master = 0;
  interp_bridge_set_master_deadline(2000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009300), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009302u);
  EXPECT_LT(g_cpu.master, 100u);
  EXPECT_EQ(g_cpu.i, 0);
  g_snes->irq_flag = 0;
}

TEST_F(RunCoreTest, WaiEndsASliceOnceAndPlainRunsGoThrough) {
  interp_bridge_set_master_deadline(2000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009200), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009201u);
  EXPECT_EQ(interp_bridge_lle_took_wai(), 1);
  EXPECT_EQ(interp_bridge_lle_took_wai(), 0);
  EXPECT_EQ(g_ram[0x12], 0);

  interp_bridge_set_master_deadline(0);
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009200), 1u);
  EXPECT_EQ(g_ram[0x12], 1);
  EXPECT_EQ(interp_bridge_lle_took_wai(), 0);
}

TEST_F(RunCoreTest, StepCapBelow1000BecomesAThousand) {
  struct Case {
    const char *value;
    uint32_t cap;
  } cases[] = {{nullptr, 2000000}, {"10", 1000}, {"1500", 1500}, {"junk", 2000000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedEnv env("QUELLFORGE_INTERP_STEP_CAP", c.value);
    interp_bridge_reload_switches();
    EXPECT_EQ(interp_step_cap(), c.cap);
  }
  ScopedEnv thresh("QUELLFORGE_LLE_APU_FLUSH_THRESH", "-5");
  interp_bridge_reload_switches();
  EXPECT_EQ(interp_apu_flush_thresh(), 0u);
}

TEST_F(RunCoreTest, ARunWithoutProgressGivesUpAtTheCap) {
  ScopedEnv env("QUELLFORGE_INTERP_STEP_CAP", "10");
  interp_bridge_reload_switches();

  // A plain run counts every instruction: 1000 steps of LDA abs / BRA.
  push_return(0x008000);
  const uint16_t exit_s = g_cpu.s;
  testkit::CapturedOutput captured(testkit::kStderr);
  InterpRunOutcome out{};
  EXPECT_EQ(interp_bridge_run_ex2(&g_cpu, 0x009000, exit_s, kInterpRunPlain, 0, 0, false, &out), 0u);
  std::string err = captured.err();
  EXPECT_TRUE(out.capped);
  EXPECT_EQ(word(0x10), 500);  // INC then BRA, 1000 steps
  EXPECT_EQ(g_cpu.cycles, 500u * (7 + 3));
  EXPECT_EQ(out.exit_pc24, 0x009000u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009000u);
  EXPECT_NE(err.find("[interp_cap] entry=$009000 last=$009000 op=$E6 m=0 x=0 db=$00 sp=$01FD a=$0000 flag=$00\n"
                     "[interp_cap] head: $009000/E6 $009002/80 $009000/E6 $009002/80 $009000/E6 $009002/80 "
                     "$009000/E6 $009002/80\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("[diag] PC=$009000 op=$E6 m=0 x=0 db=$00 a=$0000 x16=$0000 y16=$0000 sp=$01FD\n"),
            std::string::npos)
      << err;

  // An until-quiescent run without a deadline restarts its count at every
  // write, so only the loop that never writes gives up (one whose state
  // repeats is caught earlier as quiescent; see run_core_fast_test.cpp).
  g_cpu.master = 0;
  captured.start(testkit::kStderr);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009400), 0u);
  err = captured.err();
  EXPECT_NE(err.find("[interp_cap] entry=$009400"), std::string::npos) << err;
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 0);
  interp_bridge_set_master_deadline(200000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
  EXPECT_GT(word(0x10), 500 + 1000 / 2);  // went on past 1000 steps
}

TEST_F(RunCoreTest, InterruptRunsAtTheCapKeepTheResumeAddress) {
  ScopedEnv env("QUELLFORGE_INTERP_STEP_CAP", "10");
  interp_bridge_reload_switches();
  interp_bridge_set_lle_resume_pc(0x00ABCD);
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(interp_bridge_run_interrupt(&g_cpu, 0x009100), 0u);
  captured.err();
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x00ABCDu);
}

}  // namespace
