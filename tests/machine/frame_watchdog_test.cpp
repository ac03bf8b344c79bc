// The frame watchdog: a frame whose translated code runs past the limit is
// reported and left, and the next frames run normally with the bridge and
// the frame driver back between frames.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/scheduler.h"
#include "runtime/watchdog_internal.h"
#include "support/captured_output.h"
#include "support/frame_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

// $8000: CLC / XCE / SEP #$20 / LDA #$80 / STA $4200 / REP #$30
// $800B: loop: JSR $9100 / BRA loop
// $8100: NMI: JSR $9000 / INC $12 / RTI
// $9000: LDA $22 / BNE $9000 / RTS   (waits while $22 is set)
// $9100: INC $10 / RTS
CartBuilder program() {
  CartBuilder cart = CartBuilder::lorom();
  cart.nmi_vector(0x8100);
  cart.place(0x008000, {0x18, 0xFB, 0xE2, 0x20, 0xA9, 0x80, 0x8D, 0x00, 0x42, 0xC2, 0x30, 0x20, 0x00, 0x91, 0x80,
                        0xFB});
  cart.place(0x008100, {0x20, 0x00, 0x90, 0xE6, 0x12, 0x40});
  cart.place(0x009000, {0xA5, 0x22, 0xD0, 0xFC, 0x60});
  cart.place(0x009100, {0xE6, 0x10, 0x60});
  return cart;
}

uint32_t waiter_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  for (;;) {
    if (uint32_t y = cpu_block_begin(cpu, 0x009000, 4 + 2)) return y;
    cpu->a = cpu_read16(cpu, 0, (uint16_t)(cpu->d + 0x22));
    cpu->n = cpu->a >> 15;
    cpu->z = cpu->a == 0;
    if (cpu->z) break;
    cpu_charge_extra(cpu, 0x00);
  }
  if (uint32_t y = cpu_block_begin(cpu, 0x009004, 6)) return y;
  return cpu_return_epilogue(cpu, &f, 0x009004, 2);
}
uint32_t bank_00_9000_M0X0(CpuState *cpu) {
  if (uint32_t y = cpu_routine_enter(cpu, "bank_00_9000_M0X0", 0x009000)) return y;
  return waiter_body(cpu);
}

uint32_t counter_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = cpu_block_begin(cpu, 0x009100, 7 + 6)) return y;
  const uint16_t v = (uint16_t)(cpu_read16(cpu, 0, (uint16_t)(cpu->d + 0x10)) + 1);
  cpu_write16(cpu, 0, (uint16_t)(cpu->d + 0x10), v);
  cpu->n = v >> 15;
  cpu->z = v == 0;
  return cpu_return_epilogue(cpu, &f, 0x009102, 2);
}
uint32_t bank_00_9100_M0X0(CpuState *cpu) {
  if (uint32_t y = cpu_routine_enter(cpu, "bank_00_9100_M0X0", 0x009100)) return y;
  return counter_body(cpu);
}

class WatchdogTest : public FrameRigTest {};

TEST_F(WatchdogTest, ATrippedFrameIsReportedAndTheNextFramesRunNormally) {
  boot(program(), {row(0x009000, bank_00_9000_M0X0), row(0x009100, bank_00_9100_M0X0)});
  frame();
  frame();
  EXPECT_EQ(g_ram[0x12], 2);

  WatchdogSetLimitSeconds(0.02);
  g_ram[0x22] = 1;  // the NMI's routine now waits for good
  testkit::CapturedOutput captured(testkit::kStderr);
  frame();
  const std::string err = captured.err();
  EXPECT_EQ(err.rfind("\n=== WATCHDOG: Frame 2 exceeded ", 0), 0u) << err;
  EXPECT_NE(err.find("s ===\nGame mode: 0 | WatchdogCheck calls: "), std::string::npos) << err;
  EXPECT_NE(err.find("\nCall stack (most recent first):\n  [0] bank_00_9000_M0X0\n  [1] interp@$008100\n\n"
                     "=== stack-balance auditor: disabled ===\n"),
            std::string::npos)
      << err;
  EXPECT_TRUE(g_watchdog_tripped);
  EXPECT_FALSE(g_watchdog_enabled);
  EXPECT_EQ(snes_frame_counter, 3);
  EXPECT_EQ(g_ram[0x12], 2);  // the handler never finished

  // Between frames again: no run, no bounce owner, no deadline, no yield.
  EXPECT_EQ(g_interp_bridge.interp_bridge_depth, 0);
  EXPECT_EQ(g_interp_bridge.lle_sched_depth, 0);
  EXPECT_LE(g_interp_bridge.bounce_owner_depth, 0);
  EXPECT_EQ(g_interp_bridge.bounce_korvex_base, -1);
  EXPECT_FALSE(g_interp_bridge.owner_exit_valid);
  EXPECT_FALSE(interp_bridge_yield_pending());
  EXPECT_EQ(interp_bridge_master_deadline(), 0u);
  EXPECT_EQ(g_interp_apu_driving, 0);
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_FALSE(cpu_interrupt_context_active());
  // The next frame starts on a frame boundary at or after the CPU clock.
  EXPECT_EQ(frame_driver_base_clock() % 357368, 0u);
  EXPECT_EQ(g_cpu.master, frame_driver_base_clock());

  g_ram[0x22] = 0;
  WatchdogSetLimitSeconds(0);
  captured.start(testkit::kStderr);
  uint16_t s_after_first = 0;
  for (int f = 0; f < 3; f++) {
    const uint16_t counter = word(0x10);
    frame();
    EXPECT_EQ(rendered_lines().size(), 225u);
    EXPECT_GT(word(0x10), counter + 1000);  // the main line ran the whole frame
    if (f == 0) s_after_first = g_cpu.s;
    EXPECT_LE(std::abs(g_cpu.s - s_after_first), 2);  // no stack drift
  }
  const std::string later = captured.err();
  // One NMI per frame again (plus, when the main line was inside its
  // subroutine at the trip, the rest of the left handler: its return
  // address is still on the stack under the main line's).
  EXPECT_GE(g_ram[0x12], 5);
  EXPECT_LE(g_ram[0x12], 6);
  EXPECT_EQ(later.find("WATCHDOG"), std::string::npos) << later;
  EXPECT_EQ(later.find("stale"), std::string::npos) << later;
  EXPECT_FALSE(g_watchdog_tripped);
}

TEST_F(WatchdogTest, TheFirstFrameAndAnUnarmedWatchdogNeverTrip) {
  boot(program(), {row(0x009000, bank_00_9000_M0X0), row(0x009100, bank_00_9100_M0X0)});
  WatchdogSetLimitSeconds(1e-9);
  frame();  // frame 0 is never measured
  EXPECT_FALSE(g_watchdog_tripped);
  // Outside a frame the watchdog only charges refresh.
  snes_frame_counter = 5;
  for (int i = 0; i < 30000; i++) WatchdogCheck();
  EXPECT_FALSE(g_watchdog_tripped);
  EXPECT_EQ(WatchdogLimitSeconds(), 1e-9);
  WatchdogSetLimitSeconds(-1);
  EXPECT_EQ(WatchdogLimitSeconds(), 5.0);
}

// What each check asked before checks went in batches: count while armed
// past the first frame, and measure at every 10,000th counted check.
struct CheckByCheck {
  bool enabled = false;
  uint32_t counter = 0;
  uint64_t checks = 0;
  void start() { enabled = true, counter = 0, checks = 0; }
  bool check() {  // true: this check measures
    if (snes_frame_counter == 0 || !enabled) return false;
    checks++;
    if (++counter < kWatchdogChecksPerMeasure) return false;
    counter = 0;
    return true;
  }
};

// Frames of random lengths, armed or not, some ended and checked on
// unarmed, some run over the limit: every check counts and measures as the
// check-by-check watchdog did, a trip comes at the check that measured and
// reports the count.
TEST(WatchdogBatches, CountAndMeasureAtTheChecksOfTheCheckByCheckWatchdog) {
  std::mt19937 rng(76);
  CheckByCheck model;
  static volatile uint32_t done, measured_at;
  for (int round = 0; round < 60; round++) {
    snes_frame_counter = rng() % 4 == 0 ? 0 : 1 + (int)(rng() % 100);
    const bool over = rng() % 3 == 0;
    WatchdogSetLimitSeconds(over ? 5.0 : 1e9);
    WatchdogFrameStart();
    model.start();
    // (The frame began long ago: a measure finds it over the limit.)
    if (over) g_frame_start_clock -= 100 * CLOCKS_PER_SEC;
    const uint32_t checks = rng() % 3 == 0 ? 10000 * (1 + rng() % 3) + rng() % 3 - 1 : rng() % 25000;
    done = 0;
    measured_at = ~0u;
    testkit::CapturedOutput captured(testkit::kStderr);
    if (setjmp(g_watchdog_jmp) == 0) {
      while (done < checks) {
        if (model.check() && over) measured_at = done;
        WatchdogCheck();
        ASSERT_EQ(measured_at, ~0u) << "no trip at the check that measured, round " << round;
        done = done + 1;
        if (rng() % 5000 == 0) {
          ASSERT_EQ(WatchdogFrameChecks(), model.checks) << round;
        }
      }
    }
    const std::string err = captured.err();
    ASSERT_EQ(done, measured_at == ~0u ? checks : measured_at) << round;
    ASSERT_EQ(g_watchdog_tripped, measured_at != ~0u) << round;
    ASSERT_EQ(WatchdogFrameChecks(), model.checks) << round;
    if (g_watchdog_tripped) {
      ASSERT_NE(err.find("WatchdogCheck calls: " + std::to_string(model.checks) + "\n"), std::string::npos) << err;
      model.enabled = false;
    } else {
      ASSERT_EQ(err, "");
      WatchdogFrameEnd();
      model.enabled = false;
    }
    // Unarmed between frames: nothing counted, nothing measured.
    for (uint32_t i = rng() % 20000; i > 0; i--) {
      ASSERT_FALSE(model.check());
      WatchdogCheck();
    }
    ASSERT_EQ(WatchdogFrameChecks(), model.checks) << round;
    ASSERT_FALSE(g_watchdog_enabled);
  }
  WatchdogSetLimitSeconds(0);
  snes_frame_counter = 0;
}

}  // namespace
