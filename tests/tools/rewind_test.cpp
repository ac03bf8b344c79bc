// The rewind ring on the scene cartridge with the real in-memory
// snapshots: configuration, capture, stepping and committing, a replay
// after rewinding, a refused snapshot and the strip image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "console/snes/snes.h"
#include "overlay_text.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/scene_cart.h"
#include "tools/alloc_double.h"
#include "tools/snes_rewind.h"
#include "tools/snes_thumb.h"

namespace {

using testkit::read_overlay_text;
using testkit::SceneConsole;
using testkit::ScopedEnv;

template <typename F>
std::string quiet(F f) {
  testkit::CapturedOutput captured(testkit::kStderr);
  f();
  return captured.err();
}

struct Strip {
  const uint32_t *px = nullptr;
  int w = -1, h = -1;
  uint32_t at(int x, int y) const { return px[y * w + x]; }
  std::string text(int x, int y, int n, uint32_t colour, int scale = 1) const {
    return read_overlay_text(px, w, h, x, y, n, colour, scale);
  }
};

Strip strip() {
  Strip s;
  snes_rewind_overlay_image(&s.px, &s.w, &s.h);
  return s;
}

// How many snapshots the ring holds, as the strip lets the player see it:
// one more than the oldest selection. Leaves the strip closed.
int held() {
  if (!snes_rewind_open()) return snes_rewind_is_open() ? -1 : 0;
  int oldest = 0;
  for (int i = 0; i < 300; i++) oldest = snes_rewind_step(-1);
  snes_rewind_close();
  return oldest + 1;
}

class RewindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    snes_rewind_reset();
    game_.name = "bwk";
    game_.save_prefix = "save";
    game_.run_frame = GameRunOneFrame;
    ASSERT_TRUE(scene_.start(&game_));
  }

  void TearDown() override {
    snes_rewind_reset();
    scene_.stop();
  }

  // Configures with this depth and interval from the environment.
  static std::string configure(const char *depth, const char *interval) {
    ScopedEnv d("QUELLFORGE_REWIND_DEPTH", depth), i("QUELLFORGE_REWIND_INTERVAL", interval),
        on("QUELLFORGE_REWIND", nullptr);
    return quiet([] { snes_rewind_configure(); });
  }

  // Frames as a host runs them: the frame, its sound, the picture to the
  // ring, then the ring's frame step.
  void frames(int n) {
    for (int i = 0; i < n; i++) {
      RtlRunFrame(0);
      const std::vector<int16_t> audio = scene_.drain_audio();
      seen_[SceneConsole::scene_frames()] = {scene_.picture_copy(), audio};
      snes_rewind_note_framebuffer(scene_.picture(), SceneConsole::kWidth, SceneConsole::kHeight);
      quiet([] { snes_rewind_note_frame(); });
    }
  }

  struct Seen {
    std::vector<uint32_t> picture;
    std::vector<int16_t> audio;
  };
  std::map<uint16_t, Seen> seen_;  // by the scene's frame count
  GameInfo game_{};
  SceneConsole scene_;
};

TEST_F(RewindTest, EnvironmentValuesAreClampedAndTheRingIsAnnounced) {
  struct Case {
    const char *depth, *interval;
    const char *message;
  };
  const Case cases[] = {
      {"2", "0", "[snes_rewind] 4 snapshots every 1 frames (0.1s of history)\n"},
      {"1000", "100", "[snes_rewind] 240 snapshots every 60 frames (240.0s of history)\n"},
      {"many", "x", "[snes_rewind] 4 snapshots every 1 frames (0.1s of history)\n"},
      {"60", "6", "[snes_rewind] 60 snapshots every 6 frames (6.0s of history)\n"},
      {"30", "4", "[snes_rewind] 30 snapshots every 4 frames (2.0s of history)\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(configure(c.depth, c.interval), c.message) << c.depth << " " << c.interval;
    EXPECT_TRUE(snes_rewind_enabled());
    EXPECT_EQ(configure("8", "8"), "") << "configured once";
    snes_rewind_shutdown();
  }

  // "0" and anything starting with it turn rewind off; other values do not.
  for (const char *off : {"0", "0n", "00"}) {
    ScopedEnv e("QUELLFORGE_REWIND", off);
    EXPECT_EQ(quiet([] { snes_rewind_configure(); }), "") << off;
    EXPECT_FALSE(snes_rewind_enabled()) << off;
    frames(4);
    EXPECT_FALSE(snes_rewind_open());
    snes_rewind_shutdown();
  }
  for (const char *on : {"1", "yes", ""}) {
    ScopedEnv e("QUELLFORGE_REWIND", on), d("QUELLFORGE_REWIND_DEPTH", "4");
    quiet([] { snes_rewind_configure(); });
    EXPECT_TRUE(snes_rewind_enabled()) << on;
    snes_rewind_shutdown();
  }

  // A ring that cannot be allocated disables rewind.
  ScopedEnv d("QUELLFORGE_REWIND_DEPTH", "12");
  const std::string err = quiet([] {
    alloc_double::fail_nth(0);
    snes_rewind_configure();
    alloc_double::fail_nth(-1);
  });
  EXPECT_EQ(err, "[snes_rewind] could not allocate 12 slots; disabled\n");
  EXPECT_FALSE(snes_rewind_enabled());
}

// The host's wishes stay for the whole process, so they are tried in a
// process of their own.
TEST_F(RewindTest, HostDefaultsAreTakenUnclampedAndTheEnvironmentWins) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("QUELLFORGE_REWIND_DEPTH");
        unsetenv("QUELLFORGE_REWIND_INTERVAL");
        unsetenv("QUELLFORGE_REWIND");
        std::string log = quiet([] { snes_rewind_configure(); });
        snes_rewind_shutdown();
        snes_rewind_set_defaults(true, 300, 0);
        log += quiet([] { snes_rewind_configure(); });
        snes_rewind_shutdown();
        snes_rewind_set_defaults(true, -1, 2);  // keeps depth 300
        log += quiet([] { snes_rewind_configure(); });
        snes_rewind_shutdown();
        setenv("QUELLFORGE_REWIND_DEPTH", "5", 1);
        log += quiet([] { snes_rewind_configure(); });
        snes_rewind_shutdown();
        snes_rewind_set_defaults(false, 0, 0);
        log += quiet([] { snes_rewind_configure(); });
        const bool off = !snes_rewind_enabled();
        exit(off && log ==
                        "[snes_rewind] 60 snapshots every 6 frames (6.0s of history)\n"
                        "[snes_rewind] 300 snapshots every 6 frames (30.0s of history)\n"
                        "[snes_rewind] 300 snapshots every 2 frames (10.0s of history)\n"
                        "[snes_rewind] 5 snapshots every 2 frames (0.2s of history)\n"
                 ? 0
                 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(RewindTest, SnapshotsAreTakenEveryIntervalAndTheRingKeepsTheNewest) {
  configure("5", "3");
  EXPECT_FALSE(snes_rewind_open()) << "nothing held";
  frames(2);
  EXPECT_EQ(held(), 0) << "the third frame takes the first";
  std::string err = quiet([] {
    RtlRunFrame(0);
    snes_rewind_note_frame();
  });
  EXPECT_NE(err.find("[snes_rewind] snapshot is "), std::string::npos) << err;
  EXPECT_NE(err.find(" bytes; ring is "), std::string::npos) << err;
  EXPECT_FALSE(snes_rewind_open()) << "one snapshot is not enough";
  frames(3);
  EXPECT_EQ(held(), 2);
  frames(30);
  EXPECT_EQ(held(), 5) << "the oldest are overwritten";

  // Nothing is taken while the strip is open.
  ASSERT_TRUE(snes_rewind_open());
  frames(9);
  EXPECT_EQ(snes_rewind_step(-1), 1);
  snes_rewind_close();
  EXPECT_FALSE(snes_rewind_is_open());
  EXPECT_EQ(snes_rewind_step(-1), 0) << "closed";
}

TEST_F(RewindTest, StepsStayInRangeAndCommittingDropsTheNewerSnapshots) {
  configure("60", "1");
  frames(60);
  ASSERT_TRUE(snes_rewind_open());
  EXPECT_EQ(snes_rewind_step(1), 0) << "the newest stays";
  for (int i = 1; i <= 59; i++) EXPECT_EQ(snes_rewind_step(-1), i);
  EXPECT_EQ(snes_rewind_step(-1), 59) << "the oldest stays";
  EXPECT_FLOAT_EQ(snes_rewind_selected_seconds(), 59.0f / 60.0f);
  EXPECT_EQ(strip().text(500 - 16 * 5, 10, 5, 0xFFE2E5EB, 2), "-1.0S") << "0.98s rounds up into the seconds";
  for (int i = 58; i >= 10; i--) EXPECT_EQ(snes_rewind_step(0), i);

  const uint16_t now = SceneConsole::scene_frames();
  snes_rewind_commit();
  EXPECT_FALSE(snes_rewind_is_open());
  EXPECT_EQ(SceneConsole::scene_frames(), now - 10) << "back to the snapshot taken ten frames ago";
  EXPECT_EQ(held(), 50);
  // The restored snapshot is the newest: committing it changes nothing.
  ASSERT_TRUE(snes_rewind_open());
  snes_rewind_commit();
  EXPECT_EQ(SceneConsole::scene_frames(), now - 10);
  // The next capture takes a dropped slot.
  frames(1);
  EXPECT_EQ(held(), 51);
  ASSERT_TRUE(snes_rewind_open());
  snes_rewind_step(-1);
  snes_rewind_commit();
  EXPECT_EQ(SceneConsole::scene_frames(), now - 10);
}

// Rewinding a second of play and playing it again gives the same pictures
// and the same sound.
TEST_F(RewindTest, RewoundFramesPlayAgainTheSame) {
  configure("20", "6");
  frames(126);
  ASSERT_TRUE(snes_rewind_open());
  for (int i = 0; i < 10; i++) snes_rewind_step(-1);
  EXPECT_FLOAT_EQ(snes_rewind_selected_seconds(), 1.0f);
  const uint16_t now = SceneConsole::scene_frames();
  snes_rewind_commit();
  const uint16_t back = SceneConsole::scene_frames();
  ASSERT_EQ(back, now - 60);

  const std::map<uint16_t, Seen> first = seen_;
  ASSERT_NE(first.at(back + 1).picture, first.at(back + 2).picture);
  for (int f = 1; f <= 60; f++) {
    RtlRunFrame(0);
    const uint16_t n = SceneConsole::scene_frames();
    ASSERT_EQ(n, back + f);
    EXPECT_TRUE(scene_.picture_copy() == first.at(n).picture) << "frame " << n;
    EXPECT_EQ(scene_.drain_audio(), first.at(n).audio) << "frame " << n;
  }
}

TEST_F(RewindTest, ARefusedSnapshotLeavesGameAndRingAlone) {
  configure("8", "2");
  frames(16);
  ASSERT_EQ(held(), 8);
  game_.min_snapshot_version = 10;  // no snapshot is new enough now
  const uint16_t now = SceneConsole::scene_frames();
  ASSERT_TRUE(snes_rewind_open());
  for (int i = 0; i < 3; i++) snes_rewind_step(-1);
  EXPECT_EQ(quiet([] { snes_rewind_commit(); }), "[snes_rewind] snapshot 3 refused; staying put\n");
  EXPECT_FALSE(snes_rewind_is_open());
  EXPECT_EQ(SceneConsole::scene_frames(), now);
  EXPECT_EQ(held(), 8);
}

TEST_F(RewindTest, TheStripShowsAgeTimelineAndThumbnails) {
  Strip closed = strip();
  EXPECT_FALSE(snes_rewind_overlay_image(&closed.px, &closed.w, &closed.h));
  EXPECT_EQ(closed.px, nullptr);
  EXPECT_EQ(closed.w, 0);
  EXPECT_EQ(closed.h, 0);

  configure("20", "6");
  std::vector<std::vector<uint32_t>> thumbs;  // by snapshot, oldest first
  for (int s = 0; s < 3; s++) {
    frames(5);
    RtlRunFrame(0);
    scene_.drain_audio();
    std::vector<uint32_t> thumb(kSnesThumbPixels);
    snes_thumb_reduce(scene_.picture(), SceneConsole::kWidth, SceneConsole::kHeight, thumb.data());
    thumbs.push_back(thumb);
    snes_rewind_note_framebuffer(scene_.picture(), SceneConsole::kWidth, SceneConsole::kHeight);
    quiet([] { snes_rewind_note_frame(); });
  }
  ASSERT_NE(thumbs[0], thumbs[1]);

  // Three held, selection 0: cells 3-5 show ages 2, 1, 0; cells 0-2 are
  // empty.
  ASSERT_TRUE(snes_rewind_open());
  Strip s = strip();
  EXPECT_EQ(s.w, 512);
  EXPECT_EQ(s.h, 176);
  EXPECT_EQ(s.at(0, 0), 0xE0101014u);
  EXPECT_EQ(s.text(12, 10, 6, 0xFFFFD24D, 2), "REWIND");
  EXPECT_EQ(s.text(500 - 16 * 5, 10, 5, 0xFFE2E5EB, 2), "-0.0S");
  // The footer: the pad's buttons, and the keys that do the same on a
  // keyboard (the default bindings' X and Z, and the strip's own keys).
  EXPECT_EQ(s.text(36, 141, 6, 0xFFE2E5EB), "SELECT");
  EXPECT_EQ(s.text(144, 141, 4, 0xFFE2E5EB), "BACK");
  EXPECT_EQ(s.text(212, 141, 17, 0xFF7F8796), "LEFT RIGHT BROWSE");
  EXPECT_EQ(s.text(12, 162, 48, 0xFFB8BDC8), "KEYS: ARROWS BROWSE  X RETURN SELECT  Z ESC BACK");
  EXPECT_EQ(s.at(12 + 9, 136), 0xFF6BE06Bu) << "A badge";
  EXPECT_EQ(s.at(120 + 9, 136), 0xFFFF6B6Bu) << "B badge";
  EXPECT_EQ(s.at(300, 132), 0xFF171B25u) << "footer";
  EXPECT_EQ(s.at(500, 175), 0xFF171B25u) << "the keys stay inside the footer";
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(s.at(11 + 78 * k, 41), 0xE0101014u) << "cell " << k << " has no frame";
    EXPECT_EQ(s.at(12 + 78 * k + 36, 42 + 31), 0xE0101014u) << "cell " << k << " is empty";
  }
  for (int k = 3; k < 6; k++) {
    const int age = 5 - k;
    const std::vector<uint32_t> &t = thumbs[2 - age];
    const int x0 = 12 + 78 * k;
    for (int y : {2, 31, 60})
      for (int x : {2, 36, 69})
        EXPECT_EQ(s.at(x0 + x, 42 + y), t[(y * 112 / 63) * 128 + x * 128 / 72] | 0xFF000000u) << k << " " << x << "," << y;
    const uint32_t frame = age == 0 ? 0xFFFFFFFFu : 0xFF404048u;
    EXPECT_EQ(s.at(x0 - 1, 41), frame) << k;
    EXPECT_EQ(s.at(x0 + 72, 105), frame) << k;
    if (age == 0)
      EXPECT_EQ(s.at(x0, 42), 0xFFFFFFFFu) << "the selected cell's frame is two pixels wide";
    else
      EXPECT_EQ(s.at(x0, 42), t[0] | 0xFF000000u);
  }
  // The timeline is bright across the whole history at the newest moment,
  // and down to its first two pixels at the oldest.
  EXPECT_EQ(s.at(499, 33), 0xFFE0E0E0u);
  EXPECT_EQ(s.at(11, 31), 0xE0101014u);
  snes_rewind_step(-1);
  snes_rewind_step(-1);
  s = strip();
  EXPECT_EQ(s.at(13, 30), 0xFFE0E0E0u);
  EXPECT_EQ(s.at(14, 30), 0xFF303030u);
  EXPECT_EQ(s.at(499, 30), 0xFF303030u);
  EXPECT_EQ(s.at(12 + 78 * 3 - 1, 41), 0xFFFFFFFFu) << "the oldest is selected";
  EXPECT_EQ(s.text(500 - 16 * 5, 10, 5, 0xFFE2E5EB, 2), "-0.2S");
  snes_rewind_close();

  // Many held: the six cells follow the selection with three newer ones to
  // its right.
  frames(17 * 6);
  ASSERT_TRUE(snes_rewind_open());
  for (int i = 0; i < 15; i++) snes_rewind_step(-1);
  s = strip();
  EXPECT_EQ(s.text(500 - 16 * 5, 10, 5, 0xFFE2E5EB, 2), "-1.5S");
  // s = 12: cells show ages 17..12, the selection (15) in cell 2.
  EXPECT_EQ(s.at(12 + 78 * 2 - 1, 41), 0xFFFFFFFFu);
  EXPECT_EQ(s.at(12 + 78 * 1 - 1, 41), 0xFF404048u);
  // Timeline: 499 - 15 * 488 / 19 = 114.
  EXPECT_EQ(s.at(114, 32), 0xFFE0E0E0u);
  EXPECT_EQ(s.at(115, 32), 0xFF303030u);
  for (int i = 0; i < 10; i++) snes_rewind_step(-1);
  // At the oldest (19): s = 14, ages 19..14, the selection in cell 0.
  EXPECT_EQ(strip().at(11, 41), 0xFFFFFFFFu);
}

// Snapshots taken before any picture was seen show plain cells (in a
// process of its own: the latest picture stays for the whole process).
TEST_F(RewindTest, SnapshotsWithoutAPictureShowPlainCells) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        configure("8", "1");
        for (int i = 0; i < 2; i++) {
          RtlRunFrame(0);
          quiet([] { snes_rewind_note_frame(); });
        }
        const bool opened = snes_rewind_open();
        const Strip s = strip();
        exit(opened && s.at(12 + 78 * 5 + 36, 42 + 31) == 0xFF202028u && s.at(12 + 78 * 4, 42) == 0xFF202028u ? 0
                                                                                                               : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
