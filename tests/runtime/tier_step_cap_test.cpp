// An interpreted callee of translated code that is still waiting when its
// fallback run reaches the step cap: inside a scheduler slice the slice
// takes the unfinished callee over where it stopped, so the translated
// caller's continuation runs only after the callee has really returned.
#include <gtest/gtest.h>

#include <string>

#include "support/captured_output.h"
#include "support/interp_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

// $8000: JSR $9000 / BRA self
// $9000: JSR $9300 / LDA $22 / STA $24 / RTS         (translated twin below)
// $9300: LDA $20 / BEQ $9300 / LDA #1 / STA $22 / RTS (waits for $20)
constexpr uint32_t kMainEnd = 0x008003;

CartBuilder program() {
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x008000, {0x20, 0x00, 0x90, 0x80, 0xFE});
  cart.place(0x009000, {0x20, 0x00, 0x93, 0xA5, 0x22, 0x85, 0x24, 0x60});
  cart.place(0x009300, {0xA5, 0x20, 0xF0, 0xFC, 0xA9, 0x01, 0x00, 0x85, 0x22, 0x60});
  return cart;
}

uint32_t waiter_caller_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009000, 6)) return y;
  push_jsr_frame(cpu, 0x009000);
  // $9300 has no translation: the interpreter runs it as a call.
  if (uint32_t r = interp_tier_run_call_frame(cpu, 0x009300, 0x009000, 2, nullptr)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x009003, 4 + 4 + 6)) return y;
  cpu->a = cpu_read16(cpu, 0, (uint16_t)(cpu->d + 0x22));
  cpu->n = cpu->a >> 15;
  cpu->z = cpu->a == 0;
  cpu_write16(cpu, 0, (uint16_t)(cpu->d + 0x24), cpu->a);
  return cpu_return_epilogue(cpu, &f, 0x009007, 2);
}
uint32_t bank_00_9000_M0X0(CpuState *cpu) {
  if (uint32_t y = cpu_routine_enter(cpu, "bank_00_9000_M0X0", 0x009000)) return y;
  return waiter_caller_body(cpu);
}

class StepCapTest : public InterpRigTest {
 protected:
  void SetUp() override {
    InterpRigTest::SetUp();
    setenv("QUELLFORGE_INTERP_STEP_CAP", "10", 1);
    interp_bridge_reload_switches();
  }
  void TearDown() override {
    unsetenv("QUELLFORGE_INTERP_STEP_CAP");
    InterpRigTest::TearDown();
  }

  // Slices of 500 clocks; the flag the callee waits for is set after the
  // third slice.
  MachineState run(bool bounce, std::string *err) {
    start(program(), {row(0x009000, bank_00_9000_M0X0)});
    interp_bridge_set_scheduler_aot_policy(bounce ? 1 : 0);
    uint32_t pc = 0x008000;
    testkit::CapturedOutput captured(testkit::kStderr);
    for (int n = 0; n < 200 && pc != kMainEnd; n++) {
      if (n == 3) g_ram[0x20] = 1;
      interp_bridge_set_master_deadline(g_cpu.master + 500);
      EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, pc), 1u);
      interp_bridge_set_master_deadline(0);
      pc = interp_bridge_lle_resume_pc();
      if (n == 0) first_resume = pc;
    }
    *err = captured.err();
    EXPECT_EQ(pc, kMainEnd);
    EXPECT_EQ(g_korvex_stack_top, 0);
    EXPECT_FALSE(interp_bridge_yield_pending());
    return capture_machine();
  }

  uint32_t first_resume = 0;
};

TEST_F(StepCapTest, TheSliceFinishesACalleeThatWasStillWaiting) {
  std::string err;
  const MachineState interpreted = run(false, &err);
  EXPECT_EQ(word(0x24), 1);

  const MachineState bounced = run(true, &err);
  // The fallback's run gave up in the wait loop; the slice went on there.
  EXPECT_NE(err.find("[interp_cap] entry=$009300"), std::string::npos) << err;
  EXPECT_TRUE(first_resume == 0x009300 || first_resume == 0x009302) << std::hex << first_resume;
  EXPECT_EQ(word(0x22), 1);
  EXPECT_EQ(word(0x24), 1);  // the caller's continuation saw the callee's result
  expect_same_machine(interpreted, bounced);
}

TEST_F(StepCapTest, OutsideASliceTheCallerGoesOnAsIfTheCalleeHadReturned) {
  start(program(), {row(0x009000, bank_00_9000_M0X0)});
  g_ram[0x22] = 0x55;
  push_return(0x008000);
  g_cpu.host_return_valid = 2;
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(bank_00_9000_M0X0(&g_cpu), 0u);
  const std::string err = captured.err();
  EXPECT_NE(err.find("[interp_cap] entry=$009300"), std::string::npos) << err;
  EXPECT_EQ(word(0x24), 0x55);
  EXPECT_EQ(g_cpu.s, 0x01FF);
}

}  // namespace
