// The game's description record and its registration, the pad accessors,
// extended frame timing and console reset.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/joypad.h"
#include "runtime/tier2_capture.h"
#include "support/captured_output.h"
#include "support/frame_rig.h"

namespace {

using namespace testkit;

// Checks the game's description record field by field, then registers null, a nameless record and
// the real one in turn and reads the title back. The other cases set globals or call setters and
// read what the runtime left: pad words, frame length in periods, battery RAM and clocks after a
// reset, a mark in work RAM. Much of this state is global, so several cases put it back by hand
// before they end.
class RegistrationTest : public FrameRigTest {};

TEST_F(RegistrationTest, TheGameDescribesItselfAndRegisters) {
  EXPECT_STREQ(kGameInfo.name, "bwk");
  EXPECT_STREQ(kGameInfo.save_prefix, "save");
  EXPECT_EQ(kGameInfo.run_frame, &GameRunOneFrame);
  EXPECT_EQ(kGameInfo.draw, &GameDrawPpuFrame);
  EXPECT_EQ(kGameInfo.init, nullptr);
  EXPECT_EQ(kGameInfo.save_extra, nullptr);
  EXPECT_EQ(kGameInfo.load_extra, nullptr);
  EXPECT_EQ(kGameInfo.after_load, nullptr);
  EXPECT_EQ(kGameInfo.tier2_default, 0u);
  EXPECT_EQ(kGameInfo.min_snapshot_version, 0u);
  EXPECT_EQ(kGameInfo.rollback_extra_bound, nullptr);

  // The three variables are cleared before tier2_capture_reset() so that the capture check at the
  // end sees the record's own default of 0, not the settings of the shell running the tests.
  unsetenv("QUELLFORGE_TIER2");
  unsetenv("QUELLFORGE_TIER2_CAPTURE");
  unsetenv("QUELLFORGE_TIER2_JOURNAL");
  tier2_capture_reset();
  RtlRegisterGame(nullptr);
  EXPECT_STREQ(rtl_game_title(), "unknown");
  GameInfo nameless{};
  RtlRegisterGame(&nameless);
  EXPECT_STREQ(rtl_game_title(), "unknown");
  RtlRegisterGame(&kGameInfo);
  EXPECT_EQ(g_rtl_game_info, &kGameInfo);
  EXPECT_STREQ(rtl_game_title(), "bwk");
  EXPECT_FALSE(tier2_capture_enabled());  // this game's default is off
}

TEST_F(RegistrationTest, PadAccessorsCleanTheWordAndReachTheConsole) {
  boot(CartBuilder::lorom());
  // Opposite directions held together are both dropped, a single one stays: 0x31 at pad 0 gives 1,
  // while 0x81 at pad 3 keeps bit 7.
  struct Case {
    int index;
    uint16_t word, stored;
  } cases[] = {
      {0, 1u << 4 | 1u << 5 | 1u, 1},  // Up + Down cleared
      {1, 1u << 6 | 1u << 7 | 1u << 9, 1u << 9},
      {1, 0xF123, 0x123},  // 12 bits
      {3, 0x0081, 0x0081},
  };
  for (const Case &c : cases) {
    RtlSetPadState(c.index, c.word);
    EXPECT_EQ(RtlGetPadState(c.index), c.stored);
    if (c.index < 2) {
      EXPECT_EQ(g_snes->input_pad[c.index], c.stored);
    }
  }
  RtlSetPadConnected(3, true);
  EXPECT_TRUE(RtlGetPadConnected(3));
  RtlSetMultitap(1, true);
  EXPECT_TRUE(RtlGetMultitap(1));
  EXPECT_EQ(RtlPlayerCount(), joypad_player_count());
  RtlSetMultitap(1, false);
  RtlSetPadConnected(3, false);
}

TEST_F(RegistrationTest, LastFramePeriodsNeedExtendedTiming) {
  // Two periods of 17088 count as 2.0 only once extended timing is on; before that, and for a
  // count of 0, the answer is 1.0.
  g_apu_frame_clock[3] = 2 * 17088;
  EXPECT_EQ(RtlLastFramePeriods(), 1.0);
  RtlEnableExtendedFrameTiming();
  EXPECT_EQ(RtlLastFramePeriods(), 2.0);
  g_apu_frame_clock[3] = 0;
  EXPECT_EQ(RtlLastFramePeriods(), 1.0);
  g_extended_frame_timing = 0;
}

TEST_F(RegistrationTest, ResetClearsBatteryRamUnlessAskedToKeepIt) {
  boot(CartBuilder::dsp_hirom());
  ASSERT_NE(g_sram, nullptr);
  ASSERT_GT(g_sram_size, 0);
  for (int keep : {1, 0}) {
    SCOPED_TRACE(keep ? "kept" : "cleared");
    memset(g_sram, 0x5A, (size_t)g_sram_size);
    snes_frame_counter = 77;
    g_apu_frame_time_valid = true;
    // The CPU's clock is carried through the reset: the console clock and the audio frame start
    // both take 123456 from it.
    g_cpu.master = 123456;
    testkit::CapturedOutput captured;
    RtlReset(keep);
    captured.err();
    captured.out();
    EXPECT_EQ(g_sram[0], keep ? 0x5A : 0);
    EXPECT_EQ(g_sram[g_sram_size - 1], keep ? 0x5A : 0);
    EXPECT_EQ(snes_frame_counter, 0);
    EXPECT_FALSE(g_apu_frame_time_valid);
    EXPECT_EQ(g_snes->master_clock, 123456u);
    EXPECT_EQ(g_apu_frame_start_master, 123456u);
  }
}

TEST_F(RegistrationTest, UnreachableMarksTheLastWorkRamByte) {
  // Cleared first, so the 1 read below can only come from the call.
  g_ram[0x1FFFF] = 0;
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_EQ(Unreachable(), 0);
  EXPECT_EQ(captured.out(), "Unreachable!\n");
  EXPECT_EQ(g_ram[0x1FFFF], 1);
}

}  // namespace
