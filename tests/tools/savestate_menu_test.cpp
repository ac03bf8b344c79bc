// The save-state slot menu on the scene cartridge with the real snapshot
// files, in a temporary working folder: opening on the chord, the input
// guard, navigation with auto-repeat and keys, saving and loading with
// thumbnails, their failures, and the panel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "overlay_text.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/scene_cart.h"
#include "tools/snes_osd.h"
#include "tools/snes_savestate_menu.h"
#include "tools/snes_thumb.h"

namespace {

using testkit::read_overlay_text;
using testkit::SceneConsole;

constexpr uint32_t kGold = 0xFFFFD24D;
constexpr uint32_t kChord = kSnesPadSelect | kSnesPadR;

uint32_t s_ms = 5000;

struct Panel {
  const uint32_t *px = nullptr;
  int w = -1, h = -1;
  uint32_t at(int x, int y) const { return px[y * w + x]; }
  std::string text(int x, int y, int n, uint32_t colour, int scale = 1) const {
    return read_overlay_text(px, w, h, x, y, n, colour, scale);
  }
  static int card_top(int k) { return 52 + 112 * k; }
};

Panel panel() {
  Panel p;
  snes_savestate_menu_overlay_image(&p.px, &p.w, &p.h);
  return p;
}

// The slot (1-12) whose card label is drawn in the selection colour; 0 when
// none is.
int selected_slot() {
  const Panel p = panel();
  for (int k = 0; k < 3; k++) {
    const std::string label = p.text(32, Panel::card_top(k) + 14, 7, kGold);
    if (label.rfind("SLOT ", 0) == 0) return std::stoi(label.substr(5));
  }
  return 0;
}

std::string osd_message() {
  const uint32_t *px = nullptr;
  int w = 0, h = 0;
  if (!snes_osd_image(&px, &w, &h)) return "";
  std::string t = read_overlay_text(px, w, h, 4, 4, (w - 8) / 16, 0xFFFFFFFFu, 2);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

std::vector<uint8_t> read_file(const std::string &path) {
  std::vector<uint8_t> bytes;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
  fclose(f);
  return bytes;
}

void put32(std::vector<uint8_t> &b, uint32_t v) {
  for (int k = 0; k < 4; k++) b.push_back((uint8_t)(v >> (8 * k)));
}

// A thumbnail file: header words and pixels of one colour.
std::vector<uint8_t> thumb_file(const char *magic, uint32_t w, uint32_t h, size_t pixels, uint32_t colour) {
  std::vector<uint8_t> b(magic, magic + 4);
  put32(b, w);
  put32(b, h);
  for (size_t i = 0; i < pixels; i++) put32(b, colour);
  return b;
}

class SavestateMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing shown, the menu closed on slot 1, whatever an earlier test left.
    snes_osd_reset();
    snes_savestate_menu_reset();
    static const SnesOsdClock clock = {[] { return s_ms; }, [] { return (uint64_t)s_ms; }, [] { return (uint64_t)1000; }};
    snes_osd_set_clock(&clock);
    RtlSetSaveRoot(nullptr);
    game_.name = "bwk";
    game_.save_prefix = "save";
    game_.run_frame = GameRunOneFrame;
    ASSERT_TRUE(scene_.start(&game_));
  }

  void TearDown() override {
    scene_.stop();
    snes_savestate_menu_reset();
    snes_osd_reset();
  }

  // Opens on the chord and picks slot 1.
  void open() {
    snes_savestate_menu_poll_open(0);
    ASSERT_TRUE(snes_savestate_menu_poll_open(kChord));
    snes_savestate_menu_poll_nav(0, s_ms);
    snes_savestate_menu_handle_key('1', false);
  }

  // Presses and releases buttons on the open menu.
  static void press(uint32_t buttons) {
    testkit::CapturedOutput captured(testkit::kStdout);
    snes_savestate_menu_poll_nav(buttons, s_ms);
    snes_savestate_menu_poll_nav(0, s_ms);
    captured.out();
  }

  // The same, with what it printed on standard output (and on standard
  // error, which the save's line does not reach).
  static std::string press_said(uint32_t buttons) {
    testkit::CapturedOutput captured;
    snes_savestate_menu_poll_nav(buttons, s_ms);
    snes_savestate_menu_poll_nav(0, s_ms);
    captured.err();
    return captured.out();
  }

  static std::string status() { return panel().text(20, 436, 24, kGold); }

  void run_frames(int n) {
    for (int i = 0; i < n; i++) {
      RtlRunFrame(0);
      scene_.drain_audio();
    }
  }

  std::string slot_file(int n) const { return dir_.file("saves/save" + std::to_string(n) + ".sav"); }

  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_{dir_.path()};
  GameInfo game_{};
  SceneConsole scene_;
};

TEST_F(SavestateMenuTest, TheChordOpensOnItsEdgeAndClosingHidesHeldButtons) {
  EXPECT_FALSE(snes_savestate_menu_poll_open(kSnesPadR));
  EXPECT_TRUE(snes_savestate_menu_poll_open(kChord)) << "R held, then SELECT";
  EXPECT_TRUE(snes_savestate_menu_is_open());
  EXPECT_FALSE(snes_savestate_menu_poll_open(kChord)) << "already open";

  // Holding both does nothing more; pressing SELECT again closes.
  snes_savestate_menu_poll_nav(kChord, s_ms);
  EXPECT_TRUE(snes_savestate_menu_is_open());
  snes_savestate_menu_poll_nav(kSnesPadR, s_ms);
  snes_savestate_menu_poll_nav(kChord, s_ms);
  EXPECT_FALSE(snes_savestate_menu_is_open());

  // Neither button reaches the game until it is released.
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kChord | kSnesPadA), kSnesPadA);
  EXPECT_FALSE(snes_savestate_menu_poll_open(kChord)) << "still held: no reopening";
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kSnesPadR), 0u);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kChord), kSnesPadSelect) << "SELECT was released";
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(0), 0u);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kChord), kChord);

  // B closes too; the chord must then be pressed again.
  snes_savestate_menu_poll_open(0);
  EXPECT_TRUE(snes_savestate_menu_poll_open(kChord));
  snes_savestate_menu_poll_nav(kChord | kSnesPadB, s_ms);
  EXPECT_FALSE(snes_savestate_menu_is_open());
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kChord | kSnesPadB | kSnesPadY), kSnesPadY);
  EXPECT_FALSE(snes_savestate_menu_poll_open(kChord));
  EXPECT_FALSE(snes_savestate_menu_poll_open(kSnesPadSelect));
  EXPECT_TRUE(snes_savestate_menu_poll_open(kChord));

  // Escape and Backspace close; the buttons of the last poll are guarded.
  snes_savestate_menu_poll_nav(kSnesPadL, s_ms);
  snes_savestate_menu_handle_key(27, true);
  EXPECT_TRUE(snes_savestate_menu_is_open()) << "repeats are ignored";
  snes_savestate_menu_handle_key(27, false);
  EXPECT_FALSE(snes_savestate_menu_is_open());
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kSnesPadL | kSnesPadX), kSnesPadX);
  snes_savestate_menu_filter_guest_input(0);
  open();
  snes_savestate_menu_handle_key(8, false);
  EXPECT_FALSE(snes_savestate_menu_is_open());

  // Closed, the panel is not handed out.
  Panel p = panel();
  EXPECT_FALSE(snes_savestate_menu_overlay_image(&p.px, &p.w, &p.h));
  EXPECT_EQ(p.px, nullptr);
  EXPECT_EQ(p.w, 0);
  EXPECT_EQ(p.h, 0);
}

TEST_F(SavestateMenuTest, UpAndDownWrapAndRepeat) {
  open();
  EXPECT_EQ(selected_slot(), 1);
  snes_savestate_menu_poll_nav(kSnesPadUp, s_ms);
  EXPECT_EQ(selected_slot(), 12);
  EXPECT_EQ(panel().text(20, 42, 10, 0xFF7F8796), "10-12 / 12");
  snes_savestate_menu_poll_nav(0, s_ms);
  snes_savestate_menu_poll_nav(kSnesPadDown, s_ms);
  EXPECT_EQ(selected_slot(), 1);
  EXPECT_EQ(panel().text(20, 42, 10, 0xFF7F8796), "01-03 / 12");

  // Holding DOWN: once at once, again after 350 ms, then every 90 ms.
  struct Step {
    uint32_t pad, at;
    int slot;
  };
  const uint32_t t = 1000;
  const Step steps[] = {
      {0, t, 1},
      {kSnesPadDown, t, 2},
      {kSnesPadDown, t + 349, 2},
      {kSnesPadDown, t + 350, 3},
      {kSnesPadDown, t + 439, 3},
      {kSnesPadDown, t + 440, 4},
      {kSnesPadDown, t + 530, 5},
      {kSnesPadDown | kSnesPadUp, t + 600, 5},  // DOWN wins; not due yet
      {kSnesPadUp, t + 601, 4},                // a new direction moves at once
      {kSnesPadUp, t + 950, 4},
      {kSnesPadUp, t + 951, 3},
      {0, t + 952, 3},
      {kSnesPadUp, t + 953, 2},
      // Across the wrap of the millisecond clock.
      {0, 0xFFFFFF00u, 2},
      {kSnesPadDown, 0xFFFFFF00u, 3},
      {kSnesPadDown, 0x5Du, 3},
      {kSnesPadDown, 0x5Eu, 4},
  };
  for (const Step &s : steps) {
    snes_savestate_menu_poll_nav(s.pad, s.at);
    EXPECT_EQ(selected_slot(), s.slot) << "at " << s.at;
  }
}

// A key that stands for a button acts once through that button alone: a
// press saves, loads, closes or moves as the pad's new press does, without
// the pad word seeing it, and repeats move but never save or load again.
TEST_F(SavestateMenuTest, KeyPressesActAsOnePressOfTheirButton) {
  run_frames(4);
  open();
  snes_savestate_menu_handle_key('2', false);
  testkit::CapturedOutput captured(testkit::kStdout);
  snes_savestate_menu_press(kSnesPadX, false);
  EXPECT_EQ(captured.out(), "[SaveState] slot 2 saved: saves/save1.sav\n");
  EXPECT_EQ(selected_slot(), 2) << "a save does not move";
  EXPECT_EQ(status(), "SAVED SLOT 02           ");
  captured.start(testkit::kStdout);
  snes_savestate_menu_press(kSnesPadX, true);
  snes_savestate_menu_press(kSnesPadA, true);
  snes_savestate_menu_press(kSnesPadB, true);
  EXPECT_EQ(captured.out(), "") << "repeats";
  EXPECT_TRUE(snes_savestate_menu_is_open());
  snes_savestate_menu_press(kSnesPadDown, false);
  snes_savestate_menu_press(kSnesPadDown, true);
  EXPECT_EQ(selected_slot(), 4);
  snes_savestate_menu_press(kSnesPadUp, true);
  EXPECT_EQ(selected_slot(), 3);
  snes_savestate_menu_press(kSnesPadL, false);
  EXPECT_EQ(selected_slot(), 3) << "a button the menu has no use for";
  // Loading the empty slot says so and stays open; the saved one loads and
  // closes the menu.
  snes_savestate_menu_press(kSnesPadA, false);
  EXPECT_EQ(status(), "SLOT 03 IS EMPTY        ");
  EXPECT_EQ(osd_message(), "Slot 3 empty");
  snes_savestate_menu_press(kSnesPadUp, false);
  const uint16_t saved_at = SceneConsole::scene_frames();
  run_frames(3);
  captured.start(testkit::kStdout);
  snes_savestate_menu_press(kSnesPadA, false);
  EXPECT_EQ(captured.out(), "[SaveState] slot 2 loaded: saves/save1.sav\n");
  EXPECT_FALSE(snes_savestate_menu_is_open());
  EXPECT_EQ(SceneConsole::scene_frames(), saved_at);
  // Closed, presses do nothing; B closes an open menu.
  snes_savestate_menu_press(kSnesPadX, false);
  EXPECT_FALSE(std::filesystem::exists(slot_file(2)));
  open();
  snes_savestate_menu_press(kSnesPadB, false);
  EXPECT_FALSE(snes_savestate_menu_is_open());
}

TEST_F(SavestateMenuTest, KeysJumpToSlotsWithoutSavingOrLoading) {
  open();
  snes_savestate_menu_handle_key('5', false);
  EXPECT_EQ(selected_slot(), 5);
  // Keys do nothing while closed; the selection stays for the next opening.
  snes_savestate_menu_close();
  snes_savestate_menu_handle_key('9', false);
  snes_savestate_menu_poll_open(0);
  ASSERT_TRUE(snes_savestate_menu_poll_open(kChord));
  EXPECT_EQ(selected_slot(), 5);
  const struct {
    int key;
    int slot;
  } keys[] = {{'0', 10}, {'-', 11}, {'=', 12}, {'9', 9}, {'1', 1}, {'x', 1}, {'4', 4}};
  for (const auto &k : keys) {
    snes_savestate_menu_handle_key(k.key, false);
    EXPECT_EQ(selected_slot(), k.slot) << (char)k.key;
  }
  snes_savestate_menu_handle_key('7', true);
  EXPECT_EQ(selected_slot(), 4) << "repeats are ignored";
  EXPECT_TRUE(snes_savestate_menu_is_open());
  EXPECT_FALSE(std::filesystem::exists(dir_.file("saves"))) << "nothing saved or loaded";
}

TEST_F(SavestateMenuTest, SavingAndLoadingASlotWithItsThumbnail) {
  run_frames(20);
  const std::vector<uint32_t> shown = scene_.picture_copy();
  snes_savestate_menu_note_frame(scene_.picture(), SceneConsole::kWidth, SceneConsole::kHeight);
  open();
  // While open the thumbnail stays the picture from before.
  run_frames(1);
  snes_savestate_menu_note_frame(scene_.picture(), SceneConsole::kWidth, SceneConsole::kHeight);
  const uint16_t saved_at = SceneConsole::scene_frames();
  snes_savestate_menu_handle_key('3', false);
  EXPECT_EQ(panel().text(242, Panel::card_top(1) + 42, 8, 0xFFFFFFFF), "NEW SLOT");
  EXPECT_EQ(panel().text(142, Panel::card_top(1) + 46, 3, 0xFF707887), "NEW");
  press(kSnesPadX);
  EXPECT_TRUE(snes_savestate_menu_is_open()) << "the menu stays open";
  EXPECT_EQ(status(), "SAVED SLOT 03           ");
  EXPECT_EQ(osd_message(), "Slot 3 saved");

  // The thumbnail file: "STHB", 128, 112 and the reduced picture.
  const std::vector<uint8_t> thumb = read_file(slot_file(2) + ".thumb");
  ASSERT_EQ(thumb.size(), 12u + 57344u);
  EXPECT_EQ(std::string(thumb.begin(), thumb.begin() + 4), "STHB");
  EXPECT_EQ(thumb[4] | thumb[5] << 8, 128);
  EXPECT_EQ(thumb[8] | thumb[9] << 8, 112);
  std::vector<uint32_t> want(kSnesThumbPixels);
  snes_thumb_reduce(shown.data(), SceneConsole::kWidth, SceneConsole::kHeight, want.data());
  bool same = true;
  for (int i = 0; i < kSnesThumbPixels; i++) {
    const uint32_t px = (uint32_t)(thumb[12 + 4 * i] | thumb[13 + 4 * i] << 8 | thumb[14 + 4 * i] << 16 |
                                   (uint32_t)thumb[15 + 4 * i] << 24);
    same = same && px == want[i] && px >> 24 == 0xFF;
  }
  EXPECT_TRUE(same) << "the picture from before the menu opened, opaque";

  // The card now shows the picture and the file's time.
  const Panel p = panel();
  const int y0 = Panel::card_top(1);
  EXPECT_EQ(p.at(108 + 58, y0 + 3 + 50), want[(50 * 112 / 100) * 128 + 58 * 128 / 116]);
  EXPECT_EQ(p.at(108 + 114, y0 + 3 + 98), want[(98 * 112 / 100) * 128 + 114 * 128 / 116]);
  EXPECT_EQ(p.at(108, y0 + 3), 0xFF3A4352u) << "outline";
  struct stat st;
  ASSERT_EQ(stat(slot_file(2).c_str(), &st), 0);
  char when[32];
  const time_t mtime = st.st_mtime;
  strftime(when, sizeof when, "%Y-%m-%d %H:%M", localtime(&mtime));
  EXPECT_EQ(p.text(242, y0 + 42, 16, 0xFFFFFFFF), when);
  EXPECT_EQ(p.text(420, y0 + 84, 6, kGold), "SELECT");

  // Later frames, then loading goes back and closes the menu; the A that
  // loaded stays away from the game until released.
  snes_savestate_menu_close();
  snes_savestate_menu_filter_guest_input(0);
  run_frames(15);
  ASSERT_NE(SceneConsole::scene_frames(), saved_at);
  open();
  snes_savestate_menu_handle_key('3', false);
  testkit::CapturedOutput captured(testkit::kStdout);
  snes_savestate_menu_poll_nav(kSnesPadA, s_ms);
  captured.out();
  EXPECT_FALSE(snes_savestate_menu_is_open());
  EXPECT_EQ(SceneConsole::scene_frames(), saved_at);
  EXPECT_EQ(osd_message(), "Slot 3 loaded");
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kSnesPadA), 0u);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(0), 0u);
  EXPECT_EQ(snes_savestate_menu_filter_guest_input(kSnesPadA), kSnesPadA);
}

TEST_F(SavestateMenuTest, EmptyAndBrokenSlotsAreReportedAndTheMenuStaysOpen) {
  run_frames(3);
  open();
  snes_savestate_menu_handle_key('5', false);
  press(kSnesPadA);
  EXPECT_TRUE(snes_savestate_menu_is_open());
  EXPECT_EQ(status(), "SLOT 05 IS EMPTY        ");
  EXPECT_EQ(osd_message(), "Slot 5 empty");
  // A move clears the status.
  press(kSnesPadDown);
  EXPECT_EQ(status(), std::string(24, ' '));

  // An empty file is an empty slot on screen, and the reader names it on
  // standard output as it names every file it refuses; a foreign one fails
  // to load.
  ASSERT_TRUE(testkit::write_file(slot_file(5), {}));
  EXPECT_EQ(press_said(kSnesPadA), "Save file saves/save5.sav: empty file; not loaded\n");
  EXPECT_EQ(status(), "SLOT 06 IS EMPTY        ");
  EXPECT_EQ(osd_message(), "Slot 6 empty");
  ASSERT_TRUE(testkit::write_file(slot_file(6), std::vector<uint8_t>(64, 'Z')));
  snes_savestate_menu_handle_key('7', false);
  EXPECT_EQ(press_said(kSnesPadA),
            "Save file saves/save6.sav: bad magic/version (legacy StateRecorder format no longer supported)\n")
      << "one line";
  EXPECT_EQ(status(), "LOAD FAILED: SLOT 07    ");
  EXPECT_EQ(osd_message(), "Slot 7 not loaded: not a snapshot file") << "the reason in one line";
  EXPECT_TRUE(snes_savestate_menu_is_open());

  // A slot file that cannot be replaced fails to save, and nothing else
  // happens.
  std::filesystem::create_directories(slot_file(7));
  snes_savestate_menu_handle_key('8', false);
  s_ms += 10000;
  EXPECT_EQ(press_said(kSnesPadX), "Failed to write save saves/save7.sav: Operation not permitted\n") << "one line";
  EXPECT_EQ(status(), "SAVE FAILED: SLOT 08    ");
  EXPECT_EQ(osd_message(), "Slot 8 not saved: Operation not permitted") << "a folder is never replaced";
  EXPECT_FALSE(std::filesystem::exists(slot_file(7) + ".thumb"));

  // A thumbnail that cannot be written is skipped; the save stands.
  snes_savestate_menu_close();
  snes_savestate_menu_filter_guest_input(0);
  snes_savestate_menu_note_frame(scene_.picture(), SceneConsole::kWidth, SceneConsole::kHeight);
  open();
  std::filesystem::create_directories(slot_file(8) + ".thumb");
  snes_savestate_menu_handle_key('9', false);
  press(kSnesPadX);
  EXPECT_EQ(status(), "SAVED SLOT 09           ");
  EXPECT_GT(std::filesystem::file_size(slot_file(8)), 0u);
  EXPECT_EQ(panel().at(108 + 40, Panel::card_top(1) + 40), 0xFF242A35u) << "no picture to show";

  // A state the reader would refuse (a frame driver whose next frame
  // starts ahead of the processor) is not saved over the good one.
  const std::vector<uint8_t> good = read_file(slot_file(8));
  const FrameDriverPlace place = frame_driver_place();
  frame_driver_set_place({place.resume_pc, place.parked, place.base_clock + 4 * 357368});
  s_ms += 10000;
  const std::string said = press_said(kSnesPadX);
  frame_driver_set_place(place);
  EXPECT_EQ(said,
            "Failed to write save saves/save8.sav: the new state would not load (damaged (place in the game)); the "
            "old file is kept\n");
  EXPECT_EQ(status(), "SAVE FAILED: SLOT 09    ");
  EXPECT_EQ(osd_message(), "Slot 9 not saved: would not load: damaged (place in the game)");
  EXPECT_EQ(read_file(slot_file(8)), good);
}

// Thumbnail files the panel must not show: wrong header values or too few
// pixels give the plain box, with "SAVED" because the snapshot exists.
TEST_F(SavestateMenuTest, OnlyWholeThumbnailsAreShown) {
  run_frames(2);
  open();
  press(kSnesPadX);  // slot 1 has a snapshot now
  ASSERT_EQ(status(), "SAVED SLOT 01           ");
  const std::string thumb = slot_file(0) + ".thumb";
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    bool shown;
  };
  const Case cases[] = {
      {"whole", thumb_file("STHB", 128, 112, 14336, 0x0012AB34), true},
      {"longer", thumb_file("STHB", 128, 112, 14337, 0x0012AB34), true},
      {"height 111", thumb_file("STHB", 128, 111, 14336, 0x0012AB34), false},
      {"width 127", thumb_file("STHB", 127, 112, 14336, 0x0012AB34), false},
      {"magic", thumb_file("STHC", 128, 112, 14336, 0x0012AB34), false},
      {"cut short", thumb_file("STHB", 128, 112, 14335, 0x0012AB34), false},
      {"header only", thumb_file("STHB", 128, 112, 0, 0), false},
  };
  const int y0 = Panel::card_top(0);
  for (const Case &c : cases) {
    ASSERT_TRUE(testkit::write_file(thumb, c.bytes));
    // Thumbnails are read again on the first panel after opening.
    snes_savestate_menu_close();
    snes_savestate_menu_filter_guest_input(0);
    open();
    const Panel p = panel();
    if (c.shown) {
      EXPECT_EQ(p.at(108 + 40, y0 + 40), 0xFF12AB34u) << c.what << ": drawn opaque";
    } else {
      EXPECT_EQ(p.at(108 + 40, y0 + 40), 0xFF242A35u) << c.what;
      EXPECT_EQ(p.text(142, y0 + 46, 5, 0xFF9AA3B2), "SAVED") << c.what;
    }
  }
}

TEST_F(SavestateMenuTest, ThePanel) {
  open();
  const Panel p = panel();
  ASSERT_EQ(p.w, 512);
  ASSERT_EQ(p.h, 448);
  EXPECT_EQ(p.at(5, 45), 0xFF0F1118u);
  EXPECT_EQ(p.at(5, 5), 0xFF171B25u) << "header bar";
  EXPECT_EQ(p.text(20, 12, 11, kGold, 2), "SAVE STATES");
  EXPECT_EQ(p.text(384, 16, 13, 0xFFB8BDC8), "SELECT+R MENU");
  EXPECT_EQ(p.text(20, 42, 10, 0xFF7F8796), "01-03 / 12");
  // Cards: the selected one first, then two others.
  EXPECT_EQ(p.at(20, 52), kGold);
  EXPECT_EQ(p.at(21, 53), 0xFF2B2830u);
  EXPECT_EQ(p.at(20, 164), 0xFF303746u);
  EXPECT_EQ(p.at(21, 165), 0xFF191D27u);
  EXPECT_EQ(p.text(32, 66, 7, kGold), "SLOT 01");
  EXPECT_EQ(p.text(32, 178, 7, 0xFFE2E5EB), "SLOT 02");
  EXPECT_EQ(p.text(32, 290, 7, 0xFFE2E5EB), "SLOT 03");
  EXPECT_EQ(p.text(242, 94, 8, 0xFFFFFFFF), "NEW SLOT");
  EXPECT_EQ(p.text(242, 206, 8, 0xFFB2B8C2), "NEW SLOT");
  EXPECT_EQ(p.text(420, 136, 6, kGold), "SELECT");
  EXPECT_EQ(p.text(420, 248, 6, kGold), "      ") << "only on the selected card";
  // Footer.
  EXPECT_EQ(p.at(5, 390), 0xFF171B25u);
  EXPECT_EQ(p.at(20 + 9, 398), 0xFF6BE06Bu);
  EXPECT_EQ(p.at(116 + 9, 398), 0xFF5FA8FFu);
  EXPECT_EQ(p.at(212 + 9, 398), 0xFFFF6B6Bu);
  EXPECT_EQ(p.text(44, 402, 4, 0xFFE2E5EB), "LOAD");
  EXPECT_EQ(p.text(140, 402, 4, 0xFFE2E5EB), "SAVE");
  EXPECT_EQ(p.text(236, 402, 4, 0xFFE2E5EB), "BACK");
  EXPECT_EQ(p.text(316, 402, 12, 0xFF7F8796), "UP DOWN SLOT");
  EXPECT_EQ(p.text(20, 422, 53, 0xFFB8BDC8), "KEYS: ARROWS SLOT  X LOAD  S SAVE  ESC BACK  1-9 JUMP");
}

// A save without a live picture removes the old thumbnail, so the card no
// longer shows a picture the snapshot does not belong to. (In a process of
// its own: once a frame was noted the menu keeps a picture.)
TEST_F(SavestateMenuTest, ASaveWithoutAPictureRemovesTheOldThumbnail) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::filesystem::create_directories(dir_.file("saves"));
        const std::string thumb = slot_file(0) + ".thumb";
        testkit::write_file(thumb, thumb_file("STHB", 128, 112, 14336, 0xFF00FF00));
        run_frames(2);
        open();
        const bool old_shown = panel().at(108 + 40, Panel::card_top(0) + 40) == 0xFF00FF00u;
        press(kSnesPadX);
        const bool removed = !std::filesystem::exists(thumb) && std::filesystem::exists(slot_file(0));
        const Panel p = panel();
        const bool plain = p.at(108 + 40, Panel::card_top(0) + 40) == 0xFF242A35u &&
                           p.text(142, Panel::card_top(0) + 46, 5, 0xFF9AA3B2) == "SAVED";
        exit(old_shown && removed && plain ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
