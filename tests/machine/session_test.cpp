// The session reset reaches the console's, the runtime's and the machine's
// own state: each unit's leftovers of an earlier game are gone after it,
// while what the host chose for the process stays.
#include "machine/session.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "machine/snapshot.h"
#include "machine/snapshot_file.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/korvex_stack.h"
#include "runtime/tier2_capture.h"
#include "runtime/tier2_capture_internal.h"
#include "runtime/watchdog.h"
#include "runtime/watchdog_internal.h"
#include "runtime/wlog.h"
#include "support/captured_output.h"

namespace {

// Serves only as a non-null routine address for the hand-over case below; the test compares the
// pointer and never calls it.
uint32_t no_body(CpuState *) { return 0; }

class SessionResetTest : public ::testing::Test {
 protected:
  // Starts from a reset state, so leftovers from a test that ran earlier in the same process
  // cannot decide the outcome.
  void SetUp() override { RtlSessionReset(); }
  void TearDown() override {
    // The watchdog limit and the shortcuts switch survive a session reset, so they are put back by
    // hand here; otherwise the choices of one test would carry over into the next.
    WatchdogSetLimitSeconds(0);
    cpu_bus_set_shortcuts(true);
    battery_save_reset();
    RtlSessionReset();
  }
};

TEST_F(SessionResetTest, EachUnitsLeftoversGo) {
  // `leave` dirties one unit and `fresh` tells whether it is back at its starting state. Where
  // `fresh` joins several conditions, one dirty part is enough to make it false.
  struct Case {
    const char *what;
    std::function<void()> leave;
    std::function<bool()> fresh;
  } cases[] = {
      {"pushes refused at full depth",
       [] {
         // The bound is inclusive, so this pushes one name more than there are slots: with 4
         // slots, i runs from 0 to 4, five pushes.
         for (int i = 0; i <= kKorvexStackSlots; i++) KorvexStackPush("deep");
       },
       [] { return g_korvex_stack_state.refused == 0 && g_korvex_stack_top == 0; }},
      {"the abandon table",
       [] {
         testkit::CapturedOutput quiet(testkit::kStderr);
         cpu_unresolved_abandon_balanced(&g_cpu, 0x00C123, 0x01F0, 0);
       },
       [] { return g_unresolved_abandon_count == 0 && g_unresolved_abandon_total == 0; }},
      {"a resumable routine's hand-over", [] { g_korvex_glue.resumable_entry = no_body; },
       [] { return g_korvex_glue.resumable_entry == nullptr && g_korvex_glue.resume_entry == nullptr; }},
      {"the write log's scope slot", [] { g_wlog_aot_slot = 3; }, [] { return g_wlog_aot_slot == -1; }},
      {"the look-ups counted", [] { g_dispatch_found0 += 5; },
       [] {
         // Both start at 1, so a getter that left them unwritten could not pass for one that
         // reported zero.
         uint64_t hits = 1, misses = 1;
         cpu_dispatch_found_totals(&hits, &misses);
         return hits == 0 && misses == 0;
       }},
      {"an access off the rails reported", [] { g_fail = 1; }, [] { return g_fail == 0; }},
      {"the second tier's records", [] { tier2_discover(0x008123, 0x009000, 0, kTier2CallGap, -1); },
       [] { return tier2_record_count() == 0; }},
      {"the last snapshot file's error", [] { RtlLoadSnapshot(nullptr); },
       [] { return RtlSnapshotFileError() == nullptr; }},
      {"the refresh line", [] { snes_refresh_state_set(100, 5000); },
       [] {
         uint64_t phase = 1, charged = 1;
         snes_refresh_state_get(&phase, &charged);
         return phase == 0 && charged == 0;
       }},
      {"the last HDMA enable", [] { g_quellforge_last_hdmaen = 0x81; },
       [] { return g_quellforge_last_hdmaen == 0; }},
      {"the beam hold", [] { snes_beam_hold(2); }, [] { return snes_beam_held() == 0; }},
      {"the catch-up's counts",
       [] {
         g_snes_beam.catchup_calls = 3;
         g_snes_beam.catchup_cycles_total = 70;
       },
       [] {
         uint64_t calls = 1, cycles = 1;
         snes_catchup_stats(&calls, &cycles);
         return calls == 0 && cycles == 0;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.leave();
    // Proves that `leave` really changed something; without it, a case that dirtied nothing would
    // pass whatever the reset does. A failure here ends the whole test, while a failed check after
    // the reset lets the remaining cases run.
    ASSERT_FALSE(c.fresh());
    RtlSessionReset();
    EXPECT_TRUE(c.fresh());
  }
}

TEST_F(SessionResetTest, WhatTheHostChoseStays) {
  // The values differ from those TearDown puts back, 0 and true, and 1.5 has an exact binary form,
  // so comparing for equality is sound.
  WatchdogSetLimitSeconds(1.5);
  cpu_bus_set_shortcuts(false);
  RtlSetSaveRoot("elsewhere");
  RtlSessionReset();
  EXPECT_EQ(WatchdogLimitSeconds(), 1.5);
  EXPECT_FALSE(cpu_bus_shortcuts());
  EXPECT_STREQ(RtlSaveRoot(), "elsewhere");
}

}  // namespace
