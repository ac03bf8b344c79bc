// The launcher's entry call against a stand-in window (window_double.h):
// order of the steps, results and out_path, settings read and written,
// theme, relaunch and the boot-timing marks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/launcher_entry.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "launcher/window/launcher_boot_timing.h"
#include "services/launcher_theme.h"
#include "support/captured_output.h"
#include "support/file_faults.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;
namespace wd = windowdouble;

// Each test gets its own directory as the working directory, so bare names such as "rom.cfg" and
// "keybinds.ini" land there beside config.ini. The window double is reset before and after,
// because its state is global and would carry a hook or a result into the next test.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wd::reset();
    wd::g.active = true;
    cwd_ = std::make_unique<testkit::ScopedCwd>(dir_.path());
    exe_ = std::make_unique<ScopedExe>(dir_.file("brindlewick"));
    config_ = dir_.file("config.ini");
    d_ = snes_descriptor();
    // The descriptor holds a pointer into config_, so config_ must not be reassigned while d_ is
    // in use.
    d_.config_path = config_.c_str();
    d_.icon_path = "icon.png";
    settings_ = zero_settings();
    // Differs from the 55 the tests put in config.ini, so a volume seen later tells whether the
    // file was read.
    settings_.volume = 100;
    settings_.window_scale = 3;
    rom_ = dir_.file("game.sfc");
    ASSERT_TRUE(testkit::write_file(rom_, pattern_bytes(2048, 1)));
  }
  void TearDown() override {
    wd::reset();
    exe_.reset();
    cwd_.reset();
  }
  // Passes settings_ by address: the entry call writes its results there, and the tests read them
  // back after it returns.
  int run(const char *guess, char *out, size_t out_size, const LauncherHostDescriptor *d) {
    return korvex_launcher_run_window("Brindlewick \xE2\x80\x94 Launcher", &settings_, d, "/exe/", guess, out,
                                      out_size);
  }
  testkit::TempDir dir_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
  std::unique_ptr<ScopedExe> exe_;
  std::string config_, rom_;
  LauncherHostDescriptor d_;
  HostSettings settings_;
};

TEST_F(EntryTest, NoWindowChangesNothing) {
  wd::g.open_result = 0;
  ASSERT_TRUE(testkit::write_text(config_, "[Sound]\nVolume = 55\n"));
  char out[64] = "untouched";
  EXPECT_EQ(run(rom_.c_str(), out, sizeof(out), &d_), kLauncherNoWindow);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(settings_.volume, 100);
  EXPECT_EQ(wd::g.calls, std::vector<std::string>{"open"});
  EXPECT_EQ(wd::g.width, 1100);
  EXPECT_EQ(wd::g.height, 880);
  // No keybinds.ini or rom.cfg has appeared, so the bindings and the remembered game are not
  // written when the window fails to open.
  EXPECT_EQ(testkit::dir_entries(dir_.path()), (std::set<std::string>{"config.ini", "game.sfc"}));

  // The picker self-test ends the call before the window.
  testkit::ScopedEnv selftest("KORVEX_UI_PICKER_SELFTEST", "1");
  // With PATH leading nowhere, no helper program can be found by name on the machine running the
  // test.
  testkit::ScopedEnv path("PATH", "/nonexistent");
  wd::g.calls.clear();
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_EQ(run(rom_.c_str(), out, sizeof(out), &d_), kLauncherNoWindow);
  captured.out();
  EXPECT_TRUE(wd::g.calls.empty());
}

TEST_F(EntryTest, PlayReadsEditsCommitsAndSaves) {
  ASSERT_TRUE(testkit::write_text(config_, "# mine\n[sound]\nvolume = 55\n"));
  int seen_volume = -1;
  bool persisted = false;
  wd::g.backend_result = kActionPlay;
  // The hook takes the place of the player: it runs between "open" and "close", sees the model as
  // loaded from the file, and leaves edits for the entry call to commit.
  wd::g.on_run = [&](LauncherPlatform *, LauncherModel *m, const LauncherTheme *) {
    seen_volume = m->settings.volume;
    persisted = m->settings_persisted;
    m->settings.audio_freq = 48000;
    // A non-zero pattern in the first 8 bytes shows below whether the field was carried back to
    // the caller or cleared.
    memset(m->settings.netplay_match_start, 0x5A, 8);
  };
  char out[1024] = "x";
  EXPECT_EQ(run(rom_.c_str(), out, sizeof(out), &d_), kLauncherPlay);
  EXPECT_EQ(std::string(out), rom_);
  EXPECT_EQ(seen_volume, 55);
  EXPECT_TRUE(persisted);
  EXPECT_EQ(settings_.volume, 55);
  EXPECT_EQ(settings_.audio_freq, 48000);
  EXPECT_EQ(settings_.netplay_match_start[0], 0x5A) << "play keeps the match start";
  // The order matters as much as the set: the icon is given to an open window before the run
  // starts, and the close comes last.
  EXPECT_EQ(wd::g.calls, (std::vector<std::string>{"open", "icon", "run", "close"}));
  EXPECT_EQ(wd::g.icon, "icon.png");
  EXPECT_EQ(wd::g.title, "Brindlewick \xE2\x80\x94 Launcher");
  // Only the changed row is written; the value read from the file is not.
  EXPECT_EQ(testkit::read_text(config_), "# mine\n[sound]\nvolume = 55\nAudioFreq = 48000\n");
  EXPECT_EQ(testkit::read_text("rom.cfg"), rom_ + "\n") << "no digest listed: remembered";
  EXPECT_TRUE(file_exists("keybinds.ini")) << "the bindings were loaded";
}

TEST_F(EntryTest, OutPathRules) {
  wd::g.backend_result = kActionPlay;
  char out[64] = "x";
  // No media and no guess: the empty text.
  EXPECT_EQ(run(nullptr, out, sizeof(out), &d_), kLauncherPlay);
  EXPECT_STREQ(out, "");
  // Media cleared by the player: the guess.
  wd::g.on_run = [](LauncherPlatform *, LauncherModel *m, const LauncherTheme *) { launcher_model_set_rom(m, nullptr); };
  // guess.sfc does not exist in the directory, yet its text comes back unchanged, so the fallback
  // does not depend on the file being there.
  EXPECT_EQ(run("guess.sfc", out, sizeof(out), &d_), kLauncherPlay);
  EXPECT_STREQ(out, "guess.sfc");
  // A size of 0 is never written.
  strcpy(out, "kept");
  EXPECT_EQ(run("guess.sfc", out, 0, &d_), kLauncherPlay);
  EXPECT_STREQ(out, "kept");
  // A null buffer with a non-zero size is accepted too, and the result is still play.
  EXPECT_EQ(run("guess.sfc", nullptr, 64, &d_), kLauncherPlay);
}

TEST_F(EntryTest, QuitClearsTheMatchStartAndRelaunchKeepsTheExe) {
  wd::g.backend_result = kActionQuit;
  wd::g.on_run = [](LauncherPlatform *, LauncherModel *m, const LauncherTheme *) {
    // Fills the whole field, so the loop after the quit proves that every byte was cleared.
    memset(m->settings.netplay_match_start, 0x5A, sizeof(m->settings.netplay_match_start));
    strcpy(m->relaunch_exe, "/new/game");
  };
  char out[64] = "untouched";
  EXPECT_EQ(run(rom_.c_str(), out, sizeof(out), &d_), kLauncherQuit);
  EXPECT_STREQ(out, "untouched");
  for (uint8_t b : settings_.netplay_match_start) ASSERT_EQ(b, 0);
  char exe[64];
  // The hook did set a path, but the action was quit; the path counts only together with the
  // relaunch action.
  EXPECT_EQ(korvex_launcher_relaunch_exe(exe, sizeof(exe)), 0);

  wd::g.backend_result = kActionRelaunch;
  // The hook is still installed and fills in the path again for this second call.
  EXPECT_EQ(run(rom_.c_str(), out, sizeof(out), &d_), kLauncherRelaunch);
  EXPECT_EQ(std::string(out), rom_);
  EXPECT_EQ(korvex_launcher_relaunch_exe(exe, sizeof(exe)), 1);
  EXPECT_STREQ(exe, "/new/game");
  // A size of 0 gives 0 even while a path is held, as the call before it showed.
  EXPECT_EQ(korvex_launcher_relaunch_exe(exe, 0), 0);
  // Any later call that does not relaunch empties it.
  wd::g.backend_result = 7;
  // 7 stands for an action the entry call does not know, and such an action ends as a quit.
  EXPECT_EQ(run(rom_.c_str(), out, sizeof(out), &d_), kLauncherQuit);
  EXPECT_EQ(korvex_launcher_relaunch_exe(exe, sizeof(exe)), 0);
}

TEST_F(EntryTest, WithoutDescriptorOrSettings) {
  // The working directory is the fixture's, so this is the same file that d_.config_path names;
  // the resume case below relies on its 55.
  ASSERT_TRUE(testkit::write_text("config.ini", "[Sound]\nVolume = 55\n"));
  std::string title;
  LauncherTheme theme{};
  wd::g.on_run = [&](LauncherPlatform *, LauncherModel *m, const LauncherTheme *t) {
    title = m->game_title;
    theme = *t;
    EXPECT_FALSE(m->settings_persisted);
  };
  EXPECT_EQ(korvex_launcher_run_window(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), kLauncherQuit);
  EXPECT_EQ(wd::g.title, "Launcher");
  // There is no "icon" step here, since without a descriptor there is no icon path to give.
  EXPECT_EQ(wd::g.calls, (std::vector<std::string>{"open", "run", "close"}));
  EXPECT_EQ(title, "Unknown Game");
  EXPECT_EQ(testkit::read_text("config.ini"), "[Sound]\nVolume = 55\n");
  EXPECT_EQ(theme.crt_look, 1);
  EXPECT_FLOAT_EQ(theme.accent.r, 0.604f);
  EXPECT_FLOAT_EQ(theme.font_px, 18);

  // Resume mode: the settings file is not read.
  d_.resume_mode = 1;
  int volume = -1;
  wd::g.on_run = [&](LauncherPlatform *, LauncherModel *m, const LauncherTheme *) { volume = m->settings.volume; };
  run(nullptr, nullptr, 0, &d_);
  // 100 is the fixture's own value; 55 would mean that config.ini had been read despite resume
  // mode.
  EXPECT_EQ(volume, 100);

  // The double records the opposite sense: preserve 1 gives quit_sdl 0, and it changes at once,
  // without another run.
  korvex_launcher_set_preserve_sdl(1);
  EXPECT_EQ(wd::g.quit_sdl, 0);
  korvex_launcher_set_preserve_sdl(0);
  EXPECT_EQ(wd::g.quit_sdl, 1);
}

// Case is ignored and an identifier may match by its opening letters: "PS2" is kPsx and "GBX" is
// kGb. "n64" needs all three characters, so "n6" and "N6x" fall back to kSnes, as do null, the
// empty text and a lone "g".
TEST(LauncherTheme, FamilyFromTheConsoleIdentifier) {
  struct Case {
    const char *id;
    LauncherFamily family;
  } cases[] = {
      {nullptr, LauncherFamily::kSnes}, {"", LauncherFamily::kSnes},       {"psx", LauncherFamily::kPsx},
      {"PS2", LauncherFamily::kPsx},    {"gba", LauncherFamily::kGba},     {"gbc", LauncherFamily::kGbc},
      {"gb", LauncherFamily::kGb},      {"GBX", LauncherFamily::kGb},      {"genesis", LauncherFamily::kGenesis},
      {"nes", LauncherFamily::kNes},    {"NES", LauncherFamily::kNes},     {"n64", LauncherFamily::kN64},
      {"N6x", LauncherFamily::kSnes},   {"n6", LauncherFamily::kSnes},     {"nds", LauncherFamily::kNds},
      {"g", LauncherFamily::kSnes},     {"snes", LauncherFamily::kSnes},
  };
  // A null identifier is named in words, because streaming a null char pointer is undefined.
  for (const Case &c : cases) EXPECT_EQ(launcher_theme_family(c.id), c.family) << (c.id ? c.id : "(null)");
  LauncherTheme t;
  launcher_theme_build(LauncherFamily::kGb, &t);
  EXPECT_FLOAT_EQ(t.on_accent.r, 0.043f);
  EXPECT_EQ(t.crt_look, 0);
  EXPECT_FLOAT_EQ(t.scanline.a, 0.18f);
  EXPECT_FLOAT_EQ(t.focus_width, 2.5f);
  // Builds into the same struct, so crt_look going from 0 to 1 shows that a build overwrites what
  // the last one left.
  launcher_theme_build(LauncherFamily::kNes, &t);
  EXPECT_EQ(t.crt_look, 1);
  EXPECT_FLOAT_EQ(t.heading.r, 0.898f);
}

// The timing switch is decided once per process, so each case runs in a
// fresh copy of the test program.
class BootTimingDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style starts the program again for each death test. A plain fork would inherit
  // a switch already decided by an earlier test in this process.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Both variables are set or removed explicitly, so the caller's environment cannot leak in. The
// closing "done" line gives the switched-off cases something to match, and exit keeps the child
// from going on to other tests.
void mark_twice_and_exit(const char *lng, const char *psx) {
  if (lng) setenv("LNG_BOOT_TIMING", lng, 1); else unsetenv("LNG_BOOT_TIMING");
  if (psx) setenv("PSX_LAUNCHER_BOOT_TIMING", psx, 1); else unsetenv("PSX_LAUNCHER_BOOT_TIMING");
  launcher_boot_timing_mark("first");
  launcher_boot_timing_mark(nullptr);
  fprintf(stderr, "done\n");
  exit(0);
}

TEST_F(BootTimingDeathTest, Switches) {
  // Anchored at both ends, so one line more or less on stderr fails the case. The numbers are
  // matched only by shape because times vary; a null name prints as "?".
  const char *on = "^\\[boot-timing\\] \\+ +[0-9.]+ ms  total +[0-9.]+ ms  first\n"
                   "\\[boot-timing\\] \\+ +[0-9.]+ ms  total +[0-9.]+ ms  \\?\ndone\n$";
  EXPECT_EXIT(mark_twice_and_exit("1", nullptr), ::testing::ExitedWithCode(0), on);
  EXPECT_EXIT(mark_twice_and_exit(nullptr, "yes"), ::testing::ExitedWithCode(0), on);
  EXPECT_EXIT(mark_twice_and_exit("0", nullptr), ::testing::ExitedWithCode(0), "^done\n$");
  EXPECT_EXIT(mark_twice_and_exit(nullptr, nullptr), ::testing::ExitedWithCode(0), "^done\n$");
  // PSX_LAUNCHER_BOOT_TIMING wins when both are set: its "0" turns off what LNG_BOOT_TIMING turned
  // on, while an empty value, in the next case, does not.
  EXPECT_EXIT(mark_twice_and_exit("1", "0"), ::testing::ExitedWithCode(0), "^done\n$");
  EXPECT_EXIT(mark_twice_and_exit("1", ""), ::testing::ExitedWithCode(0), on);
}

}  // namespace
