// Run-ahead on the scene cartridge with the real snapshots and rollback:
// configuration, the frames one call runs, the console against a plain run
// of the same frames, and every way it degrades or turns itself off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/audio/audio_resample.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "machine/snapshot.h"
#include "runtime/cpu_state.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/scene_cart.h"
#include "tools/alloc_double.h"
#include "tools/snes_runahead.h"

namespace {

using testkit::SceneConsole;
using testkit::ScopedEnv;

// What every frame the game runs sees.
struct Probe {
  int capture_on = 1;          // the host's capture switch
  std::vector<int> switches;   // every call of the switch
  std::vector<int> pending;    // runahead_pending at each frame
  std::vector<int> speculative;
  std::vector<int> captured;   // the switch at each frame
  size_t bound = 1;            // rollback_extra_bound's answer
  bool refuse_rollback = false;
};
Probe g_probe;

void probe_frame() {
  g_probe.pending.push_back(g_snes->runahead_pending);
  g_probe.speculative.push_back(RtlSpeculativeFrame() ? 1 : 0);
  g_probe.captured.push_back(g_probe.capture_on);
  GameRunOneFrame();
}

void switch_capture(void *ctx, int on) {
  EXPECT_EQ(ctx, &g_probe);
  g_probe.capture_on = on;
  g_probe.switches.push_back(on);
}

size_t extra_bound() { return g_probe.bound; }
size_t save_extra(uint8_t *b, size_t cap) {
  if (cap < 4) return 0;
  memcpy(b, "XTRA", 4);
  return 4;
}
int load_extra(const uint8_t *b, size_t len) { return !g_probe.refuse_rollback && len == 4 && memcmp(b, "XTRA", 4) == 0; }

std::vector<uint8_t> work_ram() { return std::vector<uint8_t>(g_ram, g_ram + sizeof g_ram); }

class RunaheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_probe = Probe{};
    game_.name = "bwk";
    game_.save_prefix = "save";
    game_.run_frame = probe_frame;
    snes_runahead_reset();
    snes_runahead_set_capture(switch_capture, &g_probe);
  }

  void TearDown() override {
    snes_runahead_reset();
    scene_.stop();
  }

  void boot() { ASSERT_TRUE(scene_.start(&game_)); }

  void clear_probe() {
    const Probe keep = g_probe;
    g_probe = Probe{};
    g_probe.capture_on = keep.capture_on;
    g_probe.bound = keep.bound;
    g_probe.refuse_rollback = keep.refuse_rollback;
  }

  template <typename F>
  static std::string quiet(F f) {
    testkit::CapturedOutput captured(testkit::kStderr);
    f();
    return captured.err();
  }

  GameInfo game_{};
  SceneConsole scene_;
};

TEST_F(RunaheadTest, ConfigurationClampsAndReportsChangesOnly) {
  boot();
  struct Case {
    const char *value;  // QUELLFORGE_RUNAHEAD, null = unset
    int frames;
    const char *message;
  };
  const Case cases[] = {
      {nullptr, 0, ""},
      {"", 0, ""},
      {"7", 4, "[runahead] 4 frame(s)\n"},
      {"4", 4, ""},  // the current setting
      {"-1", 0, "[runahead] 0 frame(s) (off)\n"},
      {"0", 0, ""},
      {"2", 2, "[runahead] 2 frame(s)\n"},
      {"", 2, ""},
      {"junk", 0, "[runahead] 0 frame(s) (off)\n"},
  };
  for (const Case &c : cases) {
    ScopedEnv env("QUELLFORGE_RUNAHEAD", c.value);
    EXPECT_EQ(quiet([] { snes_runahead_configure(); }), c.message) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(snes_runahead_frames(), c.frames) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(snes_runahead_active(), c.frames > 0 ? 1 : 0);
  }
  // The host's count follows the same rules.
  EXPECT_EQ(quiet([] { snes_runahead_set_frames(9); }), "[runahead] 4 frame(s)\n");
  EXPECT_EQ(quiet([] { snes_runahead_set_frames(-5); }), "[runahead] 0 frame(s) (off)\n");
  EXPECT_EQ(quiet([] { snes_runahead_set_frames(0); }), "");

  // Without a console it is never active and leaves the frame to the host.
  quiet([] { snes_runahead_set_frames(3); });
  scene_.stop();
  EXPECT_EQ(snes_runahead_active(), 0);
  EXPECT_FALSE(snes_runahead_run_frame(0));
}

// Nothing in this build configures run-ahead: a fresh process with a
// console reports it off and runs no frame.
TEST_F(RunaheadTest, UnconfiguredItIsOff) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        boot();
        const bool off = snes_runahead_active() == 0 && snes_runahead_frames() == 0 && !snes_runahead_run_frame(0) &&
                         g_probe.pending.empty();
        exit(off ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(RunaheadTest, OneCallRunsTheRealFrameAndTwoSpeculativeOnes) {
  boot();
  for (int i = 0; i < 3; i++) RtlRunFrame(0);
  scene_.drain_audio();
  quiet([] { snes_runahead_set_frames(2); });
  clear_probe();
  const int32_t counter = snes_frame_counter;
  const uint16_t scene = SceneConsole::scene_frames();

  const std::string err = quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0x123)); });
  EXPECT_EQ(err, "[runahead] snapshot buffer is 1067116 bytes\n");
  EXPECT_EQ(g_probe.pending, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(g_probe.speculative, (std::vector<int>{0, 1, 1}));
  // Off exactly from the save to the end of the speculative frames.
  EXPECT_EQ(g_probe.switches, (std::vector<int>{0, 1}));
  EXPECT_EQ(g_probe.captured, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(snes_frame_counter, counter + 1);
  EXPECT_EQ(SceneConsole::scene_frames(), scene + 1) << "the console advanced by the real frame only";
  EXPECT_EQ(g_snes->runahead_pending, 0);
  EXPECT_FALSE(RtlSpeculativeFrame());
  // One frame of sound stays: 534 or 535 stereo samples.
  const size_t samples = scene_.drain_audio().size() / 2;
  EXPECT_GE(samples, 534u);
  EXPECT_LE(samples, 535u);

  // The buffer is reused; a pending byte set by someone else survives.
  g_snes->runahead_pending = 7;
  clear_probe();
  EXPECT_EQ(quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0)); }), "");
  EXPECT_EQ(g_probe.pending, (std::vector<int>{7, 1, 0}));
  EXPECT_EQ(g_snes->runahead_pending, 7);
}

// The same frames with and without run-ahead: the console state and the
// sound are those of the plain run frame for frame, and the picture is the
// one the plain run shows two frames later.
TEST_F(RunaheadTest, MatchesAPlainRunWithThePictureTwoFramesAhead) {
  constexpr int kFrames = 12;
  struct Frame {
    std::vector<uint8_t> ram;
    std::vector<int16_t> audio;
    std::vector<uint32_t> picture;
    uint64_t base, master;
  };
  std::vector<Frame> plain;
  boot();
  for (int j = 0; j < kFrames + 2; j++) {
    RtlRunFrame((uint32_t)j);
    plain.push_back({work_ram(), scene_.drain_audio(), scene_.picture_copy(), frame_driver_base_clock(), g_cpu.master});
  }
  ASSERT_NE(plain[5].picture, plain[6].picture) << "the scene changes every frame";
  ASSERT_NE(plain[5].audio, plain[6].audio);

  boot();
  quiet([] { snes_runahead_set_frames(2); });
  for (int j = 0; j < kFrames; j++) {
    quiet([j] { EXPECT_TRUE(snes_runahead_run_frame((uint32_t)j)); });
    // The speculative frames see the same pad word as the real one; the
    // plain run's frames j + 1 and j + 2 had their own, which this scene
    // does not read.
    EXPECT_EQ(snes_frame_counter, j + 1);
    EXPECT_EQ(frame_driver_base_clock(), plain[j].base);
    EXPECT_EQ(g_cpu.master, plain[j].master);
    EXPECT_TRUE(work_ram() == plain[j].ram) << "frame " << j;
    EXPECT_EQ(scene_.drain_audio(), plain[j].audio) << "frame " << j;
    EXPECT_TRUE(scene_.picture_copy() == plain[j + 2].picture) << "frame " << j;
  }
}

// The one-time messages are said once per process, so these cases run in
// a process of their own.
TEST_F(RunaheadTest, WithoutACaptureSwitchItTurnsItselfOffOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        boot();
        snes_runahead_set_capture(nullptr, nullptr);
        quiet([] { snes_runahead_set_frames(2); });
        bool ok = quiet([] { EXPECT_FALSE(snes_runahead_run_frame(0)); }) ==
                  "[runahead] host provided no frame capture; disabling run-ahead\n";
        ok = ok && snes_runahead_frames() == 0 && g_probe.pending.empty();  // the host runs the frame
        quiet([] { snes_runahead_set_frames(1); });
        ok = ok && quiet([] { EXPECT_FALSE(snes_runahead_run_frame(0)); }).empty() && snes_runahead_frames() == 0;
        exit(ok && !HasFailure() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(RunaheadTest, AGameThatCannotRollBackRunsPlainFramesAndIsDroppedAfter120) {
  game_.rollback_extra_bound = extra_bound;
  boot();
  quiet([] { snes_runahead_set_frames(3); });
  g_probe.bound = 0;
  for (int i = 0; i < 119; i++) ASSERT_EQ(quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0)); }), "");
  // One rewindable frame starts the count again.
  g_probe.bound = 16;
  quiet([] { snes_runahead_run_frame(0); });
  g_probe.bound = 0;
  clear_probe();
  for (int i = 0; i < 119; i++) ASSERT_EQ(quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0)); }), "");
  EXPECT_EQ(g_probe.pending.size(), 119u) << "one frame per call";
  EXPECT_EQ(g_probe.switches, std::vector<int>(119, 1));
  EXPECT_EQ(snes_runahead_frames(), 3);
  EXPECT_EQ(quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0)); }),
            "[runahead] this build cannot rewind the game's execution position; disabling run-ahead\n");
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_EQ(g_probe.switches.back(), 1);
}

TEST_F(RunaheadTest, NoBufferMeansPlainFramesWithOneMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        boot();
        RtlRunFrame(0);
        quiet([] { snes_runahead_set_frames(2); });
        clear_probe();
        const auto starved_frame = [] {
          return quiet([] {
            alloc_double::fail_nth(0);
            EXPECT_TRUE(snes_runahead_run_frame(0));
            alloc_double::fail_nth(-1);
          });
        };
        bool ok = starved_frame() == "[runahead] no snapshot buffer; running normally\n";
        ok = ok && g_probe.pending.size() == 1 && g_probe.switches == std::vector<int>{1};
        ok = ok && starved_frame().empty() && snes_runahead_frames() == 2;  // said once, still on
        // Once memory is there it runs ahead again.
        clear_probe();
        quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0)); });
        ok = ok && g_probe.pending.size() == 3;
        exit(ok && !HasFailure() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(RunaheadTest, ARefusedRollbackTurnsItOffAndSaysHowFarTheGuestWent) {
  game_.rollback_extra_bound = extra_bound;
  game_.rollback_save_extra = save_extra;
  game_.rollback_load_extra = load_extra;
  boot();
  quiet([] { snes_runahead_set_frames(2); });
  // An accepted rollback first: the game's data travels with the buffer.
  const std::string ok = quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0)); });
  EXPECT_EQ(ok, "[runahead] snapshot buffer is 1067117 bytes\n");
  EXPECT_EQ(snes_runahead_frames(), 2);

  g_probe.refuse_rollback = true;
  const int32_t counter = snes_frame_counter;
  const uint16_t scene = SceneConsole::scene_frames();
  EXPECT_EQ(quiet([] { EXPECT_TRUE(snes_runahead_run_frame(0)); }),
            "[runahead] rollback load FAILED; disabling run-ahead (the guest has advanced 2 extra frame(s))\n");
  EXPECT_EQ(snes_runahead_frames(), 0);
  EXPECT_EQ(snes_frame_counter, counter + 1) << "restored in every case";
  EXPECT_EQ(SceneConsole::scene_frames(), scene + 3);
  EXPECT_FALSE(snes_runahead_run_frame(0));
}

}  // namespace
