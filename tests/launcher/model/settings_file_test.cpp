// The launcher's rows of config.ini: reading with its rules (case, gates,
// comments, long lines) and saving only what changed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/model/launcher_settings.h"
#include "support/captured_output.h"
#include "support/file_faults.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Each test writes a config.ini of its own and reads it over the base values in `s_`. A row that
// is ignored keeps its base value (scale 3, volume 100, vsync 1), and that is how the tests tell a
// refused line from one that was read.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("config.ini");
    d_ = snes_descriptor();
    d_.config_path = path_.c_str();
    s_ = zero_settings();
    s_.window_scale = 3;
    s_.volume = 100;
    s_.vsync = 1;
  }
  // Replaces the whole file and starts from a fresh copy of `s_`, so no load sees values from an
  // earlier one. `d_` is passed as it stands at the call, so a test can switch capabilities
  // between loads.
  HostSettings load(const std::string &text) {
    EXPECT_TRUE(testkit::write_text(path_, text));
    HostSettings s = s_;
    launcher_settings_load(&s, &d_);
    return s;
  }
  testkit::TempDir dir_;
  std::string path_;
  LauncherHostDescriptor d_;
  HostSettings s_;
};

TEST_F(SettingsFileTest, TableShape) {
  int gated = 0;
  // A gate of zero or more names the host capability the row depends on; a negative one means the
  // row is always in use.
  for (const SettingSpec &row : kSettings) gated += row.gate >= 0 ? 1 : 0;
  EXPECT_EQ(kSettingsCount - gated, 15);
  EXPECT_EQ(gated, 11);
  EXPECT_STREQ(kSettings[0].key, "WindowScale");
  // 15 plain and 11 gated rows make 26, so index 25 is the last row.
  EXPECT_STREQ(kSettings[25].key, "GuidP2");
  EXPECT_EQ(kSettings[25].size, 40u);
}

TEST_F(SettingsFileTest, ReadsIntegerRowsByItsRules) {
  // An expected 3 means the line was refused: out of range, followed by stray text, empty, too
  // large, commented out, ahead of its section, or under a header with no closing bracket. Of two
  // valid lines the later one wins.
  struct Case {
    const char *text;
    int scale;
  } cases[] = {
      {"[graphics]\nwindowscale = 4\n", 4},
      {"[Graphics]\nWindowScale = 9\n", 3},
      {"[Graphics]\nWindowScale = 4x\n", 3},
      {"[Graphics]\nWindowScale = 4 ; four\n", 4},
      {"[Graphics]\nWindowScale = 4 # four\n", 4},
      {"[Graphics]\nWindowScale = +5\n", 5},
      {"[Graphics]\nWindowScale =\n", 3},
      {"[Graphics]\nWindowScale = 99999999999999\n", 3},
      {"WindowScale = 4\n[Graphics]\n", 3},
      {"[Graphics\nWindowScale = 4\n", 3},
      {"[Graphics\nWindowScale = 4\n[Graphics]\nWindowScale = 5\n", 5},
      {"[ Graphics ]\n\tWindowScale\t=\t6\t\r\n", 6},
      {"[Graphics]\n# WindowScale = 4\n; WindowScale = 5\n", 3},
      {"[Graphics]\nWindowScale = 4\nWindowScale = 5\n", 5},
  };
  for (const Case &c : cases) EXPECT_EQ(load(c.text).window_scale, c.scale) << c.text;
}

TEST_F(SettingsFileTest, NamedValuesStringsAndGates) {
  HostSettings s = load(
      "[Graphics]\nOutputMethod = SDL-Software\nLinearFiltering = TRUE\nIgnoreAspectRatio = 1\n"
      "VSync = false\nDisplayAspect = 8:7\nRenderer = vk\n[Controller]\nGuidP1 = abc # not a comment\n"
      "SourceP2 = 2\n[GamepadMap]\nDeadzoneP2 = 25\n[Sound]\nEnableAudio = false\n");
  EXPECT_EQ(s.output_method, 1);
  EXPECT_EQ(s.linear_filtering, 1);
  EXPECT_EQ(s.ignore_aspect_ratio, 1);
  // Text rows keep a # and what follows it, whereas integer rows cut a trailing comment.
  EXPECT_STREQ(s.pad_guid[0], "abc # not a comment");
  EXPECT_EQ(s.source[1], 2);
  EXPECT_EQ(s.deadzone[1], 25);
  EXPECT_EQ(s.enable_audio, 0);
  // Gated rows need the host's capability.
  EXPECT_EQ(s.vsync, 1);
  EXPECT_EQ(s.display_aspect, 0);
  EXPECT_STREQ(s.renderer, "");
  // Switches on the three gated rows; the same kind of lines that were ignored above now take
  // effect.
  d_.offers_vsync = d_.offers_display_aspect = d_.offers_renderer = 1;
  s = load("[Graphics]\nVSync = false\nDisplayAspect = squareframe\nRenderer = vk\n");
  // The field holds the number of a named choice, not a truth value: false is 2 and adaptive is 3.
  // An unknown name leaves the base value of 1.
  EXPECT_EQ(s.vsync, 2);
  EXPECT_EQ(s.display_aspect, 2);
  EXPECT_STREQ(s.renderer, "vk");
  EXPECT_EQ(load("[Graphics]\nVSync = adaptive\n").vsync, 3);
  EXPECT_EQ(load("[Graphics]\nVSync = maybe\n").vsync, 1);

  // A GUID of 39 characters fits its 40 bytes; 40 does not.
  const std::string g39(39, 'a'), g40(40, 'b');
  EXPECT_EQ(std::string(load("[Controller]\nGuidP2 = " + g39 + "\n").pad_guid[1]), g39);
  // A GUID that is too long is dropped whole; a shortened one would name a different device.
  EXPECT_STREQ(load("[Controller]\nGuidP2 = " + g40 + "\n").pad_guid[1], "");
}

TEST_F(SettingsFileTest, LongLinesAreSkippedWhole) {
  // 2047 characters whose tail looks like a key: the tail is not read.
  const std::string tail = "[Sound]\n" + std::string(2047 - 10, ' ') + "Volume = 7\nAudioFreq = 8000\n";
  HostSettings s = load(tail);
  EXPECT_EQ(s.volume, 100);
  EXPECT_EQ(s.audio_freq, 8000);
  // 2046 characters are read.
  const std::string fits = "[Sound]\n" + std::string(2046 - 10, ' ') + "Volume = 7\n";
  EXPECT_EQ(load(fits).volume, 7);
}

TEST_F(SettingsFileTest, OnlyTheSnesConsoleUsesTheFile) {
  for (const char *name : {"super nintendo", "Super Nintendo"}) {
    d_.console_name = name;
    EXPECT_EQ(load("[Sound]\nVolume = 55\n").volume, 55) << name;
  }
  // The name must match in full, though not in case: the first of these begins with the accepted
  // name and is still refused. Saving leaves the file untouched as well.
  for (const char *name : {"SUPER NINTENDO ENTERTAINMENT SYSTEM", "PLAYSTATION", ""}) {
    d_.console_name = name;
    EXPECT_EQ(load("[Sound]\nVolume = 55\n").volume, 100) << name;
    HostSettings changed = s_;
    changed.volume = 5;
    launcher_settings_save(&changed, &s_, &d_);
    EXPECT_EQ(testkit::read_text(path_), "[Sound]\nVolume = 55\n") << name;
  }
  EXPECT_EQ(launcher_settings_supported(nullptr), 0);
  d_.console_name = nullptr;
  EXPECT_EQ(launcher_settings_supported(&d_), 0);
}

TEST_F(SettingsFileTest, SavesOnlyWhatChanged) {
  const std::string before = "; settings\n[Sound]\nVolume = 100\n[Graphics]\nWindowScale=3\n";
  ASSERT_TRUE(testkit::write_text(path_, before));
  HostSettings cur = s_;
  // `s_` is the state to compare against. With no difference the file stays the same byte for
  // byte.
  launcher_settings_save(&cur, &s_, &d_);
  EXPECT_EQ(testkit::read_text(path_), before) << "nothing changed";

  cur.volume = 55;
  launcher_settings_save(&cur, &s_, &d_);
  // The value is replaced where it stands; the comment, the order of the sections and the unspaced
  // WindowScale line survive.
  EXPECT_EQ(testkit::read_text(path_), "; settings\n[Sound]\nVolume = 55\n[Graphics]\nWindowScale=3\n");

  ASSERT_TRUE(testkit::write_text(path_, ""));
  cur = s_;
  // The base is set to 1 so that the move to 2 counts as a change. That one change writes two
  // rows, SourceP1 and EnableGamepad1.
  s_.source[0] = 1;
  cur.source[0] = 2;
  cur.output_method = 2;
  cur.window_scale = 9;  // outside the row's range: not written
  launcher_settings_save(&cur, &s_, &d_);
  EXPECT_EQ(testkit::read_text(path_),
            "[Graphics]\nOutputMethod = OpenGL\n\n[Controller]\nSourceP1 = 2\n\n[GamepadMap]\nEnableGamepad1 = true\n");

  // Strings with line breaks are never written; gated rows only with the
  // capability; VSync and the display aspect by name.
  ASSERT_TRUE(testkit::write_text(path_, ""));
  d_.offers_renderer = d_.offers_vsync = d_.offers_display_aspect = 1;
  cur = s_;
  // Written as it is, the second half would become a line of its own and be read as another key
  // the next time.
  strcpy(cur.renderer, "gl\nSkipLauncher = 1");
  strcpy(cur.pad_guid[1], "0300abcd");
  // Saved as 0, although reading the word false gives the same 2.
  cur.vsync = 2;
  cur.display_aspect = 1;
  launcher_settings_save(&cur, &s_, &d_);
  EXPECT_EQ(testkit::read_text(path_),
            "[Graphics]\nDisplayAspect = 8:7\nVSync = 0\n\n[Controller]\nGuidP2 = 0300abcd\n");
}

// A failed save says so once (the player's changes are lost, and the old
// file stays); a file no settings file comes near, or one that is no
// regular file, is neither read nor written.
TEST_F(SettingsFileTest, FailuresAndFilesThatAreNotSettingsSaySo) {
  const std::string before = "[Sound]\nVolume = 100\n";
  ASSERT_TRUE(testkit::write_text(path_, before));
  HostSettings cur = s_;
  cur.volume = 55;
  // Fills 39 of the 40 bytes; the last stays zero from the base settings and ends the string. The
  // long GUID brings the rewritten file to 83 bytes, over the cap of 64, while the old file has
  // only 21.
  memset(cur.pad_guid[0], 'a', 39);
  testkit::CapturedOutput captured(testkit::kStderr);
  {
    testkit::ScopedFileSizeLimit cap(64);  // below the rewrite, above the line
    EXPECT_FALSE(launcher_settings_save(&cur, &s_, &d_));
    // The second failure must print nothing: one message is expected for both calls.
    EXPECT_FALSE(launcher_settings_save(&cur, &s_, &d_));
  }
  EXPECT_EQ(captured.err(), "Unable to write " + path_ + "\n");
  EXPECT_EQ(testkit::read_text(path_), before);

  // 21 bytes more than 1 MiB. The valid Volume line stands at the top, so reading only the first
  // part of the file would give 55 instead of 100.
  const std::string big = "[Sound]\nVolume = 55\n" + std::string(1 << 20, ';') + "\n";
  // Starts the capture again, so that the earlier message does not count. The load and the save
  // below refuse the same file but print one line between them.
  captured.start(testkit::kStderr);
  EXPECT_EQ(load(big).volume, 100) << "not read";
  EXPECT_FALSE(launcher_settings_save(&cur, &s_, &d_));
  EXPECT_EQ(captured.err(),
            "[Settings] " + path_ + " is larger than 1 MiB; it is not read and is left as it is\n");
  EXPECT_EQ(testkit::read_text(path_), big);
}

}  // namespace
