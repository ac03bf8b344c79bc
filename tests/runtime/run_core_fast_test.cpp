// Fast paths and gates of the instruction loop: each one, where it applies,
// leaves the machine as ordinary stepping would, and where it does not
// apply changes nothing. Also the quiescence ring and two traces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/cpu/interp816.h"
#include "runtime/run_core_fast.h"
#include "runtime/scheduler.h"
#include "support/captured_output.h"
#include "support/interp_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

// ---- Switches ----

TEST(RunCoreFastSwitches, OffSwitchesTurnOffOnlyWithAValueNotStartingWithZero) {
  struct Case {
    const char *value;
    bool on;
  };
  const Case cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"00", true}, {"1", false}, {"yes", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedEnv a("QUELLFORGE_NO_D9FF", c.value), b("QUELLFORGE_NO_POLLGATE", c.value),
        v("QUELLFORGE_NO_VBLANK_FF", c.value), l("QUELLFORGE_VFF_LOG", c.value);
    run_core_fast_reload_switches();
    EXPECT_EQ(run_core_d9ff_enabled(), c.on);
    EXPECT_EQ(run_core_pollgate_enabled(), c.on);
    EXPECT_EQ(run_core_vblank_ff_enabled(), c.on);
    EXPECT_EQ(run_core_vff_log(), !c.on);
  }
  run_core_fast_reload_switches();
}

// ---- Fixed-address fast paths in bank $C0 ----

class BankC0Test : public InterpRigTest {
 protected:
  // $C0:849E LDA $4212 / BPL $849E ; $C0:84A3 LDA $4212 / BMI $84A3 ;
  // $C0:84A8 AND #$80 / INC $12 / WAI
  // $C0:84B2 LDA $D9 / BEQ $84B2 ; $C0:84B6 INC $12 / WAI
  void SetUp() override {
    InterpRigTest::SetUp();
    CartBuilder cart = CartBuilder::hirom();
    cart.place(0xC0849E, {0xAD, 0x12, 0x42, 0x10, 0xFB, 0xAD, 0x12, 0x42, 0x30, 0xFB, 0x29, 0x80, 0xE6, 0x12, 0xCB});
    cart.place(0xC084B2, {0xA5, 0xD9, 0xF0, 0xFC, 0xE6, 0x12, 0xCB});
    start(cart);
  }
  void TearDown() override {
    snes_frame_counter = 0;
    InterpRigTest::TearDown();
  }

  // The D9FF loop's conditions: native, I clear, 8-bit A, V-IRQ at 216.
  void d9ff_setup() {
    g_cpu.i = 0;
    set_mode(1, 1);
    g_snes->v_irq_enabled = 1;
    g_snes->v_timer = 216;
  }

  // Slices of `step` clocks from pc until WAI; returns the resume address.
  static uint32_t slices_until_wai(uint32_t pc, uint64_t step) {
    for (int n = 0; n < 1000; n++) {
      interp_bridge_set_master_deadline(g_cpu.master + step);
      EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, pc), 1u);
      interp_bridge_set_master_deadline(0);
      pc = interp_bridge_lle_resume_pc();
      if (interp_bridge_lle_took_wai()) break;
    }
    return pc;
  }
};

TEST_F(BankC0Test, D9ffLoopTakesEighteenClocksAStepAndEndsLikeTheInterpretedLoop) {
  MachineState results[2];
  for (int slow = 0; slow < 2; slow++) {
    SCOPED_TRACE(slow ? "interpreted" : "fast path");
    ScopedEnv env("QUELLFORGE_NO_D9FF", slow ? "1" : nullptr);
    interp_bridge_reload_switches();
    start(CartBuilder::hirom());  // fresh console, same image below
    SetUp();
    d9ff_setup();
    const uint64_t insns0 = interp816_insns_total();
    interp_bridge_set_master_deadline(1000);
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0xC084B2), 1u);
    const uint32_t resume = interp_bridge_lle_resume_pc();
    EXPECT_TRUE(resume == 0xC084B2 || resume == 0xC084B4) << std::hex << resume;
    if (!slow) {
      // 18 clocks for each LDA and each taken BEQ, 3 cycles each, no
      // interpreter steps, and the line's refresh (40 clocks at 538).
      EXPECT_EQ(g_cpu.master, 18u * 54 + 40);
      EXPECT_EQ(g_cpu.cycles, 3u * 54);
      EXPECT_EQ(interp816_insns_total(), insns0);
      EXPECT_EQ(resume, 0xC084B2u);  // 27 LDA/BEQ pairs
    } else {
      EXPECT_GT(interp816_insns_total(), insns0);
    }
    g_ram[0xD9] = 0x85;
    EXPECT_EQ(slices_until_wai(resume, 1000), 0xC084B9u);
    EXPECT_EQ(g_ram[0x12], 1);
    EXPECT_EQ(g_cpu.a & 0xFF, 0x85);
    results[slow] = capture_machine();
  }
  expect_same_machine(results[1], results[0]);
  interp_bridge_reload_switches();
}

TEST_F(BankC0Test, D9ffLoopOutsideItsConditionsIsInterpreted) {
  struct Case {
    const char *what;
    void (*change)();
  };
  const Case cases[] = {
      {"I set", [] { g_cpu.i = 1; }},
      {"16-bit A", [] { g_cpu.m = 0; }},
      {"direct page moved", [] { g_cpu.d = 0x0100; }},
      {"V-timer elsewhere", [] { g_snes->v_timer = 100; }},
      {"no V-IRQ", [] { g_snes->v_irq_enabled = 0; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t master[2];
    uint64_t insns[2];
    for (int slow = 0; slow < 2; slow++) {
      ScopedEnv env("QUELLFORGE_NO_D9FF", slow ? "1" : nullptr);
      interp_bridge_reload_switches();
      SetUp();
      d9ff_setup();
      c.change();
      cpu_mirrors_to_p(&g_cpu);
      const uint64_t insns0 = interp816_insns_total();
      interp_bridge_set_master_deadline(1000);
      EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0xC084B2), 1u);
      interp_bridge_set_master_deadline(0);
      master[slow] = g_cpu.master;
      insns[slow] = interp816_insns_total() - insns0;
    }
    EXPECT_EQ(master[0], master[1]);
    EXPECT_EQ(insns[0], insns[1]);
    EXPECT_GT(insns[0], 0u);
  }
  interp_bridge_reload_switches();
}

TEST_F(BankC0Test, VblankFastForwardSkipsThePollingAndEndsLikeTheInterpretedLoop) {
  MachineState results[2];
  uint64_t insns[2];
  for (int slow = 0; slow < 2; slow++) {
    SCOPED_TRACE(slow ? "interpreted" : "fast-forward");
    ScopedEnv env("QUELLFORGE_NO_VBLANK_FF", slow ? "1" : nullptr);
    interp_bridge_reload_switches();
    SetUp();
    set_mode(1, 1);
    snes_frame_counter = 20;
    snes_sync_master_clock(g_snes, 1500);  // line 1
    g_cpu.master = 1500;
    const uint64_t insns0 = interp816_insns_total();
    // No deadline: the loop runs until WAI.
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0xC0849E), 1u);
    EXPECT_EQ(interp_bridge_lle_took_wai(), 1);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), 0xC084ADu);
    insns[slow] = interp816_insns_total() - insns0;
    EXPECT_GE(g_cpu.master, 357368u);  // through vertical blank into the next frame
    EXPECT_LT(g_cpu.master, 357368u + 1364);
    EXPECT_EQ(g_ram[0x12], 1);
    results[slow] = capture_machine();
  }
  expect_same_machine(results[1], results[0]);
  EXPECT_LT(insns[0] * 100, insns[1]);
  interp_bridge_reload_switches();
}

TEST_F(BankC0Test, VblankFastForwardNeverGoesBackNorPastTheFrameEnd) {
  ScopedEnv env("QUELLFORGE_NO_VBLANK_FF", nullptr);
  interp_bridge_reload_switches();
  snes_frame_counter = 20;
  InterpCpu ic{};
  ic.pb = 0xC0;
  struct Case {
    const char *what;
    uint16_t pc;
    uint64_t start;
    bool fires;
  };
  const Case cases[] = {
      {"BPL in the picture", 0x849E, 100 * 1364 + 7, true},
      {"BPL one period before line 225", 0x849E, 225 * 1364 - 41, false},
      {"BMI in vertical blank", 0x84A3, 230 * 1364 + 5, true},
      {"BMI at the end of the frame", 0x84A3, 357368 - 30, false},
      {"BMI outside vertical blank", 0x84A3, 10 * 1364, false},
      {"the branch address itself", 0x84A1, 100 * 1364, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    snes_frame_counter = 20;
    snes_sync_master_clock(g_snes, c.start);
    g_cpu.master = c.start;
    ic.pc = c.pc;
    EXPECT_EQ(run_core_vblank_ff(&g_cpu, &ic), c.fires);
    EXPECT_GE(g_cpu.master, c.start);
    EXPECT_LE(g_cpu.master, 357368u);
    EXPECT_EQ(g_snes->master_clock, g_cpu.master);
    if (c.fires) {
      EXPECT_GT(g_cpu.master, c.start);
      EXPECT_EQ((g_cpu.master - c.start) % 42, 0u);
    }
  }
  // Early frames and a horizontal IRQ leave it off.
  SetUp();
  snes_sync_master_clock(g_snes, 1500);
  g_cpu.master = 1500;
  ic.pc = 0x849E;
  snes_frame_counter = 10;
  EXPECT_FALSE(run_core_vblank_ff(&g_cpu, &ic));
  snes_frame_counter = 20;
  g_snes->h_irq_enabled = 1;
  EXPECT_FALSE(run_core_vblank_ff(&g_cpu, &ic));
  EXPECT_EQ(g_cpu.master, 1500u);
}

// ---- Quiescence and gates (bank $00) ----

class GateTest : public InterpRigTest {
 protected:
  // $9000: LDA $8000 / BRA $9000            (same state every pass)
  // $9100: LDA $4218 / BNE +5 / LDA $4219 / BEQ $9100 / INC $12 / WAI
  // $9200: CMP $0020 / BEQ $9200 / INC $12 / WAI
  // $E02C: LDA $1234 / BPL $E02C / INC $12 / WAI
  void SetUp() override {
    InterpRigTest::SetUp();
    CartBuilder cart = CartBuilder::lorom();
    cart.place(0x009000, {0xAD, 0x00, 0x80, 0x80, 0xFB});
    cart.place(0x009100, {0xAD, 0x18, 0x42, 0xD0, 0x05, 0xAD, 0x19, 0x42, 0xF0, 0xF6, 0xE6, 0x12, 0xCB});
    cart.place(0x009200, {0xCD, 0x20, 0x00, 0xF0, 0xFB, 0xE6, 0x12, 0xCB});
    cart.place(0x00E02C, {0xAD, 0x34, 0x12, 0x10, 0xFB, 0xE6, 0x12, 0xCB});
    start(cart);
  }
  // A scheduler run with a yield address nothing reaches.
  static uint32_t run_loop(uint32_t pc) { return interp_bridge_run_loop(&g_cpu, pc, 0x00FFF0, 0x0030, 1); }
};

TEST_F(GateTest, ALoopWithoutProgressIsQuiescentOnItsThirdPassWithoutADeadline) {
  const uint64_t insns0 = interp816_insns_total();
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 1);
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 0);
  // The first LDA changes A; from then on each state repeats: the third
  // sighting of the one at $9003 ends the run.
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009003u);
  EXPECT_EQ(interp816_insns_total() - insns0, 5u);

  // With a deadline the ring stays out of it.
  interp_bridge_set_master_deadline(g_cpu.master + 5000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
  interp_bridge_set_master_deadline(0);
  EXPECT_EQ(interp_bridge_lle_took_quiescent(), 0);
  EXPECT_GT(interp816_insns_total() - insns0, 100u);
}

TEST_F(GateTest, GatesStopAtPollLoopsAndTheProgramEndsAsWithout) {
  struct Case {
    const char *what;
    uint32_t pc;
    uint32_t resume;  // where the gate stops
    void (*release)();
  };
  const Case cases[] = {
      {"poll gate", 0x00E02C, 0x00E02C, [] { g_ram[0x1235] = 0x80; }},
      {"compare gate", 0x009200, 0x009200, [] { g_ram[0x20] = 0x55; }},
      {"joypad gate", 0x009100, 0x009100, [] { g_snes->input_pad[0] = 0x0080; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    MachineState results[2];
    for (int slow = 0; slow < 2; slow++) {
      ScopedEnv env("QUELLFORGE_NO_POLLGATE", slow ? "1" : nullptr);
      interp_bridge_reload_switches();
      SetUp();
      g_cpu.a = 0;
      interp_bridge_set_master_deadline(20000);
      EXPECT_EQ(run_loop(c.pc), 1u);
      interp_bridge_set_master_deadline(0);
      uint32_t pc = interp_bridge_lle_resume_pc();
      const bool poll = c.pc == 0x00E02C;
      if (!slow || !poll) {
        EXPECT_EQ(pc, c.resume);
        EXPECT_LT(g_cpu.master, 200u) << "stopped at once";
      } else {
        EXPECT_GE(g_cpu.master, 20000u) << "spun to the deadline";
      }
      c.release();
      for (int n = 0; n < 10 && !interp_bridge_lle_took_wai(); n++) {
        interp_bridge_set_master_deadline(g_cpu.master + 20000);
        EXPECT_EQ(run_loop(pc), 1u);
        interp_bridge_set_master_deadline(0);
        pc = interp_bridge_lle_resume_pc();
      }
      EXPECT_EQ(g_ram[0x12], 1);
      results[slow] = capture_machine();
    }
    // The joypad registers change under the loop; the gate only saves the spinning.
    if (c.pc != 0x009100) {
      expect_same_machine(results[1], results[0]);
    } else {
      EXPECT_EQ(results[0].ram, results[1].ram);
    }
  }
  interp_bridge_reload_switches();
}

TEST_F(GateTest, UntilQuiescentRunsHaveNoGates) {
  g_cpu.a = 0;
  interp_bridge_set_master_deadline(5000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009200), 1u);
  interp_bridge_set_master_deadline(0);
  EXPECT_GE(g_cpu.master, 5000u);
}

// ---- Yield-address hand-off of nested plain runs ----

int s_depth_at_release;  // bridge depth at the code after the wait
uint32_t s_nested_pc;

// Translated $9400: runs s_nested_pc in a plain bridge run nested in the
// caller's run, and passes its result on.
uint32_t nested_plain_run(CpuState *cpu) { return interp_bridge_run(cpu, s_nested_pc); }

class HandOffTest : public InterpRigTest {
 protected:
  // $9300: JSR $9400 / INC $14 / WAI / BRA                (main line)
  // $9500: INC $10 / LDA $0030 / BEQ $9502 / INC $12 / RTS (waits at $9502)
  // $9600: 16 x NOP / INC $10 / LDA $0030 / BNE $9612 / INC $12 / RTS
  void SetUp() override {
    InterpRigTest::SetUp();
    CartBuilder cart = CartBuilder::lorom();
    cart.place(0x009300, {0x20, 0x00, 0x94, 0xE6, 0x14, 0xCB, 0x80, 0xFD});
    cart.place(0x009500, {0xE6, 0x10, 0xAD, 0x30, 0x00, 0xF0, 0xFB, 0xE6, 0x12, 0x60});
    cart.place(0x009600, std::vector<uint8_t>(16, 0xEA));
    cart.place(0x009610, {0xE6, 0x10, 0xAD, 0x30, 0x00, 0xD0, 0xFB, 0xE6, 0x12, 0x60});
    start(cart, {row(0x009400, nested_plain_run)});
    s_depth_at_release = -1;
    auto note_depth = [](CpuState *, uint32_t) { s_depth_at_release = g_interp_bridge.interp_bridge_depth; };
    interp_bridge_set_pre_opcode_hook(0x009507, note_depth);
    interp_bridge_set_pre_opcode_hook(0x009617, note_depth);
  }
  // One slice of the main line as a scheduler run whose yield address is
  // `yield_pc`, waiting for the flag $0030 to read `want`, with the nested
  // run at `nested`; the slice ends at the main line's WAI either way.
  static void slice(uint32_t nested, uint32_t yield_pc, uint8_t want) {
    s_nested_pc = nested;
    interp_bridge_set_master_deadline(g_cpu.master + 100000);
    EXPECT_EQ(interp_bridge_run_loop(&g_cpu, 0x009300, yield_pc, 0x0030, want), 1u);
    interp_bridge_set_master_deadline(0);
    EXPECT_EQ(interp_bridge_lle_took_wai(), 1);
    EXPECT_EQ(g_ram[0x14], 1) << "the main line went on after its call";
    EXPECT_EQ(g_ram[0x10], 1);
    EXPECT_EQ(g_ram[0x12], 1);
    EXPECT_EQ(g_cpu.s, 0x01FF);
    EXPECT_FALSE(interp_bridge_yield_pending());
  }
};

TEST_F(HandOffTest, ANestedPlainRunHandsTheYieldAddressToTheSchedulerRun) {
  ScopedEnv watch("QUELLFORGE_IBRWATCH", "9300-9300");
  run_core_fast_reload_switches();
  g_ram[0x30] = 1;
  testkit::CapturedOutput captured(testkit::kStderr);
  slice(0x009500, 0x009502, 1);
  const std::string err = captured.err();
  // The nested run stopped at $9502 with the flag set; the scheduler run took
  // over there and ran the rest of $9500 itself, returning to the main line.
  EXPECT_EQ(s_depth_at_release, 1);
  EXPECT_NE(err.find("[ibr] nested yield hand-off -> $009502 sp=$01FD flag=$01 owner_depth=1\n"), std::string::npos)
      << err;
  run_core_fast_reload_switches();
}

TEST_F(HandOffTest, WithoutTheAwaitedFlagTheNestedRunGoesOn) {
  g_ram[0x30] = 2;
  slice(0x009500, 0x009502, 1);
  EXPECT_EQ(s_depth_at_release, 2) << "the code after the wait ran in the nested run";
}

TEST_F(HandOffTest, AFlagPollLoopHandsOffOnceTheRunHasMadeSixteenSteps) {
  // $9612 is LDA $0030 / BNE back on the flag address, reached after 17
  // steps of the nested run: it counts as the yield address.
  g_ram[0x30] = 0;
  slice(0x009600, 0x00FFF0, 0);
  EXPECT_EQ(s_depth_at_release, 1);

  // The same loop reached within 16 steps is run on by the nested run.
  SetUp();
  g_ram[0x30] = 0;
  slice(0x009610, 0x00FFF0, 0);
  EXPECT_EQ(s_depth_at_release, 2);
}

// ---- Traces ----

TEST_F(GateTest, DirectPageAndXceTracesNameTheInstruction) {
  ScopedEnv d("QUELLFORGE_INTERP_DTRACE", "1"), x("QUELLFORGE_XCE_TRACE", "1");
  interp_bridge_reload_switches();
  // $9400: LDA #$0100 / TCD / SEC / XCE / CLC / XCE / RTS
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009400, {0xA9, 0x00, 0x01, 0x5B, 0x38, 0xFB, 0x18, 0xFB, 0x60});
  start(cart);
  push_return(0x008000);
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009400), 1u);
  const std::string err = captured.err();
  EXPECT_NE(err.find("[interp_d] f=0 pc=$009403 op=$5B D=$0000->$0100 S=$01FD->$01FD\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[xce] f=0 pc=$009405 e=0->1 sp=$01FD\n"), std::string::npos) << err;
  EXPECT_NE(err.find("[xce] f=0 pc=$009407 e=1->0 sp=$01FD\n"), std::string::npos) << err;
  interp_bridge_reload_switches();
}

}  // namespace
