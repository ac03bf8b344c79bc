/*
 * Checks how the host settings are read from and written to config.ini: line parsing, defaults,
 * accepted ranges, rewriting in place and the refusal of files that cannot be used. The fixture
 * points the global g_config_path at a temporary folder, and the calls under test, which take no
 * path, find the file through that shared array. Reading tests fill a HostSettings with defaults
 * before reading over it, because a missing or refused key leaves its field alone. Write-back
 * tests compare the resulting text, so key order, blank lines and untouched lines count as well as
 * values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "host/desktop_settings.h"
#include "services/host_settings.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"
#include "support/special_files.h"

namespace {

using testkit::read_text;
using testkit::TempDir;
using testkit::write_text;

// Points the host reader and writer at a config.ini in a fresh folder.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole array is saved, not just the string in it, so TearDown can restore it byte for
    // byte. It is global to the process; without the restore, later tests would go on using the
    // folder of a finished one.
    memcpy(saved_, g_config_path, sizeof(saved_));
    snprintf(g_config_path, sizeof(g_config_path), "%s", path.c_str());
  }
  void TearDown() override { memcpy(g_config_path, saved_, sizeof(saved_)); }
  // A failed ASSERT returns from put alone, since the macro leaves the function it stands in. The
  // failure is recorded, but the calling test carries on with whatever the file then holds.
  void put(const std::string &text) { ASSERT_TRUE(write_text(path, text)); }

  TempDir dir;
  // Members are initialised in the order of their declaration, so dir has to stay above path.
  std::string path = dir.file("config.ini");
  char saved_[sizeof(g_config_path)];
};

// One lookup in one file text. With found false, value is not compared; the caller's buffer is
// then expected to be unchanged.
struct ReadCase {
  const char *what;
  const char *file;
  const char *section;
  const char *key;
  bool found;
  const char *value;  // as ini_read_string gives it
};

using IniReader = ConfigFile;

TEST_F(IniReader, HostReaderRules) {
  // Each row replaces the whole file, so rows cannot affect each other. In the broken-header rows
  // "[Sound" is passed over and the section stays Graphics: looking up Volume in Graphics gives 9,
  // and the same lookup in Sound finds nothing.
  const ReadCase cases[] = {
      {"key before any header answers", "Volume = 55\n[Graphics]\nA = 1\n", "Sound", "Volume", true, "55"},
      {"... for every section", "Volume = 55\n[Graphics]\nA = 1\n", "Graphics", "Volume", true, "55"},
      {"section names are case-sensitive", "[sound]\nVolume = 55\n", "Sound", "Volume", false, ""},
      {"key names are case-sensitive", "[Sound]\nvolume = 55\n", "Sound", "Volume", false, ""},
      {"other section's key", "[Graphics]\nVolume = 55\n", "Sound", "Volume", false, ""},
      {"first match wins", "[Sound]\nVolume = 1\n[Sound]\nVolume = 2\n", "Sound", "Volume", true, "1"},
      {"blanks and CRLF trimmed", "[Sound]\r\n \t Volume \t=\t 77 \t\r\n", "Sound", "Volume", true, "77"},
      {"inner blanks kept", "[Controller]\nGuidP1 = ab  cd\n", "Controller", "GuidP1", true, "ab  cd"},
      {"comments skipped", "[Sound]\n# Volume = 5\n ; Volume = 6\nVolume=7\n", "Sound", "Volume", true, "7"},
      {"header without ] keeps section", "[Graphics]\n[Sound\nVolume = 9\n", "Graphics", "Volume", true, "9"},
      {"... and is not a header", "[Graphics]\n[Sound\nVolume = 9\n", "Sound", "Volume", false, ""},
      {"line without = skipped", "[Sound]\nVolume\nVolume 3\n", "Sound", "Volume", false, ""},
      {"empty value", "[Sound]\nVolume =\n", "Sound", "Volume", true, ""},
      {"value runs past further =", "[Sound]\nVolume = a=b\n", "Sound", "Volume", true, "a=b"},
      {"last line without feed", "[Sound]\nVolume = 4", "Sound", "Volume", true, "4"},
  };
  for (const ReadCase &c : cases) {
    put(c.file);
    // The sentinel tells a miss from an empty value. "Volume =" returns 1 and overwrites it with
    // an empty string, while a missing key returns 0 and must leave "unchanged" standing.
    char text[128] = "unchanged";
    EXPECT_EQ(ini_read_string(c.section, c.key, text), c.found ? 1 : 0) << c.what;
    EXPECT_STREQ(text, c.found ? c.value : "unchanged") << c.what;
  }
}

TEST_F(IniReader, IntegersAndLongValues) {
  // The return value says whether the key was found, not whether its text was a number. "48000abc"
  // gives its leading digits, and "abc" gives 0 but still returns 1, so a caller cannot use the
  // result to detect bad text.
  put("[Sound]\nA = 48000abc\nB = abc\nC = -12\nD = 99999999999\nE = " + std::string(200, 'g') + "\n");
  int v = 5;
  EXPECT_EQ(ini_read_int("Sound", "A", &v), 1);
  EXPECT_EQ(v, 48000);
  EXPECT_EQ(ini_read_int("Sound", "B", &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ini_read_int("Sound", "C", &v), 1);
  EXPECT_EQ(v, -12);
  EXPECT_EQ(ini_read_int("Sound", "D", &v), 1);
  EXPECT_EQ(v, INT_MAX);  // saturates instead of wrapping
  // Set back to a known value so that the missing key Z can be seen to leave the caller's variable
  // alone.
  v = 5;
  EXPECT_EQ(ini_read_int("Sound", "Z", &v), 0);
  EXPECT_EQ(v, 5);
  char text[128];
  // 200 characters go into a 128-byte buffer: 127 are kept and the last byte holds the terminator.
  // Truncation still counts as found.
  EXPECT_EQ(ini_read_string("Sound", "E", text), 1);
  EXPECT_EQ(std::string(text), std::string(127, 'g'));

  // A missing file answers like a missing key, with 0.
  remove(path.c_str());
  EXPECT_EQ(ini_read_int("Sound", "A", &v), 0);
}

// A line longer than the reader's buffer is read to its end and ignored
// whole: the tail of a long comment never sets a value, and neither does a
// long key line. The lines around it are read as usual.
TEST_F(IniReader, OverlongLinesAreIgnoredWhole) {
  // Blanks fill most of it: a reader that cut the line into pieces would
  // read its last piece as "Volume = 5".
  const std::string comment = "# " + std::string(2000, 'c') + std::string(5000 - 2002 - 10, ' ') + "Volume = 5";
  // Holds the arithmetic of the padding: 2 + 2000 characters of comment, 2988 blanks and the 10
  // characters of "Volume = 5" make 5000. If the text changes without the numbers, the test stops
  // here instead of checking another length.
  ASSERT_EQ(comment.size(), 5000u);
  put("[Sound]\n" + comment + "\nAudioFreq = 48000\n");
  int v = -1;
  EXPECT_EQ(ini_read_int("Sound", "Volume", &v), 0);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(ini_read_int("Sound", "AudioFreq", &v), 1);
  EXPECT_EQ(v, 48000);

  // The first Volume line has 9 + 300 = 309 characters. Normally the first match wins, so an
  // answer of 42 shows that the long line did not count as a match at all.
  put("[Sound]\r\nVolume = " + std::string(300, '7') + "\r\nVolume = 42\r\n");
  EXPECT_EQ(ini_read_int("Sound", "Volume", &v), 1);
  EXPECT_EQ(v, 42) << "the long line is skipped, the next one answers";
  // The longest line that fits: 255 characters before the line end.
  put("[Sound]\nVolume = 9" + std::string(255 - 10, ' ') + "\r\n");
  // "Volume = 9" is 10 characters and 245 blanks bring the line to 255. The CR and LF are not
  // counted, and the trailing blanks are trimmed from the value.
  EXPECT_EQ(ini_read_int("Sound", "Volume", &v), 1);
  EXPECT_EQ(v, 9);
  // One blank more makes 256 characters, and the key is no longer found. This pins the limit from
  // the other side.
  put("[Sound]\nVolume = 8" + std::string(256 - 10, ' ') + "\n");
  EXPECT_EQ(ini_read_int("Sound", "Volume", &v), 0);

  HostSettings s;
  quellforge_settings_defaults(&s);
  // The same comment line, now through the settings reader. Its tail would give 5, a volume within
  // range, so only skipping the line as a whole leaves 100.
  put("[Sound]\n" + comment + "\n");
  quellforge_settings_read(&s);
  EXPECT_EQ(s.volume, 100) << "the default stays";
}

TEST(HostSettingsRecord, DefaultsClearEverythingElse) {
  HostSettings s;
  // Filling the record with a non-zero pattern first shows that the defaults write every byte.
  // Setting just the fields listed below would leave 0xA5 in the others and fail the comparison.
  // Other tests depend on this when they compare whole records with memcmp.
  memset(&s, 0xA5, sizeof(s));
  quellforge_settings_defaults(&s);
  HostSettings want;
  memset(&want, 0, sizeof(want));
  want.window_scale = 3;
  want.linear_filtering = 1;
  want.enable_audio = 1;
  want.audio_freq = 44100;
  want.volume = 100;
  want.source[0] = want.source[1] = 1;
  want.deadzone[0] = want.deadzone[1] = 10;
  EXPECT_EQ(memcmp(&s, &want, sizeof(s)), 0);
}

// One setting in a file of its own; field picks the member to compare with want after defaults and
// reading.
struct KeyCase {
  const char *file;
  std::function<int(const HostSettings &)> field;
  int want;
};

using HostKeys = ConfigFile;

TEST_F(HostKeys, RangesAndForms) {
  auto scale = [](const HostSettings &s) { return s.window_scale; };
  auto full = [](const HostSettings &s) { return s.fullscreen; };
  auto skip = [](const HostSettings &s) { return s.skip_launcher; };
  auto filter = [](const HostSettings &s) { return s.linear_filtering; };
  auto aspect = [](const HostSettings &s) { return s.display_aspect; };
  auto volume = [](const HostSettings &s) { return s.volume; };
  auto freq = [](const HostSettings &s) { return s.audio_freq; };
  // Index 0 belongs to the P1 keys and index 1 to the P2 keys, for source, deadzone and pad_guid
  // alike.
  auto src1 = [](const HostSettings &s) { return s.source[0]; };
  auto src2 = [](const HostSettings &s) { return s.source[1]; };
  auto dz1 = [](const HostSettings &s) { return s.deadzone[0]; };
  auto dz2 = [](const HostSettings &s) { return s.deadzone[1]; };
  // A number out of range is dropped in favour of the default, not moved to the nearest limit:
  // WindowScale = 7 gives 3 rather than 6, and DeadzoneP2 = -1 gives 10 rather than 0. Aspect
  // names match in any case, but the whole text has to fit, so "1:1x" falls back to 0.
  const KeyCase cases[] = {
      {"[Graphics]\nWindowScale = 6\n", scale, 6},
      {"[Graphics]\nWindowScale = 7\n", scale, 3},
      {"[Graphics]\nWindowScale = 0\n", scale, 3},
      {"[Graphics]\nFullscreen = 2\n", full, 2},
      {"[Graphics]\nFullscreen = 3\n", full, 0},
      {"[General]\nSkipLauncher = 5\n", skip, 1},
      {"[Graphics]\nLinearFiltering = 0\n", filter, 0},
      {"[Graphics]\nLinearFiltering = -3\n", filter, 1},
      {"[Graphics]\nDisplayAspect = squarepixels\n", aspect, 1},
      {"[Graphics]\nDisplayAspect = 8:7\n", aspect, 1},
      {"[Graphics]\nDisplayAspect = SQUAREFRAME\n", aspect, 2},
      {"[Graphics]\nDisplayAspect = 2\n", aspect, 2},
      {"[Graphics]\nDisplayAspect = 16:9\n", aspect, 0},
      {"[Graphics]\nDisplayAspect = 1:1x\n", aspect, 0},
      {"[Sound]\nVolume = 0\n", volume, 0},
      {"[Sound]\nVolume = 101\n", volume, 100},
      {"[Sound]\nAudioFreq = 7999\n", freq, 44100},
      {"[Sound]\nAudioFreq = 96001\n", freq, 44100},
      {"[Sound]\nAudioFreq = 8000\n", freq, 8000},
      {"[Sound]\nAudioFreq = 48000abc\n", freq, 48000},
      {"[Controller]\nSourceP1 = 0\n", src1, 0},
      {"[Controller]\nSourceP1 = 3\n", src1, 1},
      {"[Controller]\nSourceP2 = 2\n", src2, 2},
      {"[Controller]\nDeadzoneP1 = 0\n", dz1, 0},
      {"[Controller]\nDeadzoneP2 = -1\n", dz2, 10},
      {"[Controller]\nDeadzoneP2 = 100\n", dz2, 100},
      {"[GamepadMap]\nDeadzoneP2 = 50\n", dz2, 10},  // the launcher's section is not the host's
      {"[sound]\nVolume = 55\n", volume, 100},
  };
  for (const KeyCase &c : cases) {
    put(c.file);
    HostSettings s;
    // Defaults are filled in again for each row. Otherwise a value accepted in one row would
    // survive into the next, where a refused key is meant to show the default.
    quellforge_settings_defaults(&s);
    quellforge_settings_read(&s);
    EXPECT_EQ(c.field(s), c.want) << c.file;
  }
}

TEST_F(HostKeys, GuidsAreCutTo39) {
  const std::string guid60(60, 'f');
  // P1 has 60 characters and is cut to 39 plus a terminator; P2 has 32 and is kept whole. The
  // third slot has no key in this file and stays empty.
  put("[Controller]\nGuidP1 = " + guid60 + "\nGuidP2 = 030000005e0400008e02000014010000\n");
  HostSettings s;
  quellforge_settings_defaults(&s);
  quellforge_settings_read(&s);
  EXPECT_EQ(std::string(s.pad_guid[0]), std::string(39, 'f'));
  EXPECT_STREQ(s.pad_guid[1], "030000005e0400008e02000014010000");
  EXPECT_EQ(s.pad_guid[2][0], 0);
}

using WriteBack = ConfigFile;

TEST_F(WriteBack, ThirteenKeysIntoNewFile) {
  HostSettings s;
  quellforge_settings_defaults(&s);
  s.window_scale = 8;    // written as it stands, though the host reads only 1-6
  s.skip_launcher = 7;   // flags as 0 or 1
  s.display_aspect = 5;  // outside 0-2: "4:3"
  snprintf(s.pad_guid[1], sizeof(s.pad_guid[1]), "%s", "0300abcd");
  // Without a second argument there is no earlier state to compare with, so all thirteen keys are
  // written, even those that hold defaults.
  quellforge_settings_write_back(&s);
  EXPECT_EQ(read_text(path),
            "[General]\nSkipLauncher = 1\n"
            "\n[Graphics]\nWindowScale = 8\nFullscreen = 0\nLinearFiltering = 1\nDisplayAspect = 4:3\n"
            "\n[Sound]\nVolume = 100\nAudioFreq = 44100\n"
            "\n[Controller]\nSourceP1 = 1\nGuidP1 = \nDeadzoneP1 = 10\nSourceP2 = 1\nGuidP2 = 0300abcd\n"
            "DeadzoneP2 = 10\n");

  // Writing and reading are not symmetrical. The scale of 8 is stored, then refused on reading, so
  // the default 3 comes back; 7 was stored as 1 and stays 1.
  HostSettings back;
  quellforge_settings_defaults(&back);
  quellforge_settings_read(&back);
  EXPECT_EQ(back.window_scale, 3);
  EXPECT_EQ(back.skip_launcher, 1);
  EXPECT_STREQ(back.pad_guid[1], "0300abcd");
}

TEST_F(WriteBack, KeepsLauncherLinesAndRefusesBrokenGuids) {
  const std::string before =
      "; settings\n[Graphics]\nOutputMethod = OpenGL\n# WindowScale = 2\nDisplayAspect = 8:7\n\n"
      "[Controller]\nGuidP1 = old-one\nGuidP2 = old-two\n\n[GamepadMap]\nDeadzone = 15\n";
  put(before);
  HostSettings s;
  quellforge_settings_defaults(&s);
  quellforge_settings_read(&s);
  EXPECT_EQ(s.display_aspect, 1);
  // Written as it stands, this text would add a second line, "SourceP1 = 0", to the file. The key
  // is left out instead, and the old GUID line remains.
  snprintf(s.pad_guid[0], sizeof(s.pad_guid[0]), "%s", "new\nSourceP1 = 0");
  // The writer must not look for the end of the text beyond the field. A field without a
  // terminator is refused like a broken GUID, so "old-two" stays.
  memset(s.pad_guid[1], 'x', sizeof(s.pad_guid[1]));  // no terminator inside the field
  quellforge_settings_write_back(&s);
  // The commented-out WindowScale line is replaced where it stands. Keys the section lacks go
  // after its last line and before the blank one, and missing sections are appended at the end.
  // OutputMethod and [GamepadMap] are not among the thirteen keys and pass through unchanged.
  EXPECT_EQ(read_text(path),
            "; settings\n[Graphics]\nOutputMethod = OpenGL\nWindowScale = 3\nDisplayAspect = 8:7\nFullscreen = 0\n"
            "LinearFiltering = 1\n\n"
            "[Controller]\nGuidP1 = old-one\nGuidP2 = old-two\nSourceP1 = 1\nDeadzoneP1 = 10\nSourceP2 = 1\n"
            "DeadzoneP2 = 10\n\n"
            "[GamepadMap]\nDeadzone = 15\n"
            "\n[General]\nSkipLauncher = 0\n"
            "\n[Sound]\nVolume = 100\nAudioFreq = 44100\n");
}

// A GUID cut to 39 characters can end in a blank, which the reader trims.
// Such a text is never written: here the key counts as missing from the
// first [Controller] section (its line is in the second), and writing it
// there would make the file say another GUID. A GUID with a blank at either
// end from elsewhere is refused the same way.
TEST_F(WriteBack, AGuidEndingInABlankIsNotWritten) {
  const std::string file = "[Controller]\nSourceP1 = 1\n\n[Controller]\nGuidP1 = " + std::string(36, 'a') +
                           " = tail\nDeadzoneP2 = 10\n";
  put(file);
  HostSettings s;
  quellforge_settings_defaults(&s);
  quellforge_settings_read(&s);
  ASSERT_EQ(std::string(s.pad_guid[0]), std::string(36, 'a') + " = ");
  // Passing the record as its own baseline means nothing has changed, so only keys missing from
  // the file are candidates for writing.
  EXPECT_TRUE(quellforge_settings_write_back(&s, &s));
  HostSettings again;
  quellforge_settings_defaults(&again);
  quellforge_settings_read(&again);
  EXPECT_EQ(memcmp(&again, &s, sizeof(s)), 0) << read_text(path);
  // First and last occurrence coincide, so no second GuidP1 line was added. In the first
  // [Controller] section it would have won over the existing one.
  EXPECT_EQ(read_text(path).find("GuidP1"), read_text(path).rfind("GuidP1")) << read_text(path);

  for (const char *guid : {" 0300abcd", "0300abcd\t"}) {
    std::filesystem::remove(path);
    quellforge_settings_defaults(&s);
    snprintf(s.pad_guid[0], sizeof(s.pad_guid[0]), "%s", guid);
    EXPECT_TRUE(quellforge_settings_write_back(&s));
    EXPECT_EQ(read_text(path).find("GuidP1"), std::string::npos) << read_text(path);
    // Only the refused key is left out. The empty GUID of P2 is a valid value and is written.
    EXPECT_NE(read_text(path).find("GuidP2 = \n"), std::string::npos) << read_text(path);
  }
}

// Two launchers open at once: this one changed the scale, the other one the
// volume and closed first. The write-back stores what this launcher changed
// and the keys the file lacks, and leaves the other's change.
TEST_F(WriteBack, OnlyChangedOrMissingKeysAreWritten) {
  put("[General]\nSkipLauncher = 0\n[Graphics]\nWindowScale = 3\nFullscreen = 0\nLinearFiltering = 1\n"
      "DisplayAspect = 4:3\n[Sound]\nVolume = 100\nAudioFreq = 44100\n"
      "[Controller]\nSourceP1 = 1\nGuidP1 = \nDeadzoneP1 = 10\nSourceP2 = 1\nDeadzoneP2 = 10\n");
  HostSettings before;
  quellforge_settings_defaults(&before);
  quellforge_settings_read(&before);
  HostSettings s = before;
  s.window_scale = 5;
  // The other launcher's write-back meanwhile.
  put(read_text(path).replace(read_text(path).find("Volume = 100"), 12, "Volume = 40"));
  // Changes are found by comparing s with before, not with the file. Volume is 100 in both
  // records, so the 40 now in the file stays; the scale went from 3 to 5 and is written; GuidP2 is
  // added because the file has no such line.
  EXPECT_TRUE(quellforge_settings_write_back(&s, &before));
  EXPECT_EQ(read_text(path),
            "[General]\nSkipLauncher = 0\n[Graphics]\nWindowScale = 5\nFullscreen = 0\nLinearFiltering = 1\n"
            "DisplayAspect = 4:3\n[Sound]\nVolume = 40\nAudioFreq = 44100\n"
            "[Controller]\nSourceP1 = 1\nGuidP1 = \nDeadzoneP1 = 10\nSourceP2 = 1\nDeadzoneP2 = 10\nGuidP2 = \n");
}

// A settings file no real one comes near, or one that is no regular file, is
// neither read nor written: one line says so, once.
TEST_F(ConfigFile, AFileThatIsNotASettingsFileIsLeftAsItIs) {
  // The two lines take 20 bytes, the filler 1048556 and the last feed 1, which is one byte more
  // than 1 MiB. The valid Volume = 55 at the top shows that not even the beginning is used.
  put("[Sound]\nVolume = 55\n" + std::string((1 << 20) - 20, '#') + "\n");
  const std::string big = read_text(path);
  HostSettings s;
  quellforge_settings_defaults(&s);
  testkit::CapturedOutput captured(testkit::kStderr);
  quellforge_settings_read(&s);
  EXPECT_FALSE(quellforge_settings_write_back(&s));
  EXPECT_EQ(captured.err(),
            "[Settings] " + path + " is larger than 1 MiB; it is not read and is left as it is\n");
  EXPECT_EQ(s.volume, 100);
  EXPECT_EQ(read_text(path), big);

  // A FIFO without a writer: refused at once, never waited on.
  std::filesystem::remove(path);
  SKIP_UNLESS_MADE(testkit::make_fifo(path), "a FIFO");
  // Capturing starts afresh. This path already had its message about the size, and the FIFO still
  // gets one of its own, shared by the three calls below.
  captured.start(testkit::kStderr);
  quellforge_settings_read(&s);
  int v = 0;
  EXPECT_EQ(ini_read_int("Sound", "Volume", &v), 0);
  EXPECT_FALSE(quellforge_settings_write_back(&s));
  EXPECT_EQ(captured.err(),
            "[Settings] " + path + " is not a regular file; it is not read and is left as it is\n");
  EXPECT_TRUE(testkit::is_fifo(path));
}

// Every way of being there and not for reading: the defaults stay, the file
// is not written, and one line says why, once.
TEST_F(ConfigFile, EachFileThatCannotBeReadGetsOneLine) {
  int made = 0, k = 0;
  for (const testkit::UnreadableTextFile &c : testkit::unreadable_text_files()) {
    SCOPED_TRACE(c.what);
    // A folder for each case gives each its own path, so a message already printed for one case
    // cannot stand in for the next.
    const std::string folder = dir.file("case" + std::to_string(k++)), where = folder + "/config.ini";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // Some of these files cannot be made everywhere; such a case is passed over, and the count
    // after the loop keeps the test from passing with nothing tried.
    if (!c.make(where)) continue;
    made++;
    snprintf(g_config_path, sizeof(g_config_path), "%s", where.c_str());
    HostSettings s;
    quellforge_settings_defaults(&s);
    testkit::CapturedOutput captured(testkit::kStdoutAndStderr);
    // Two reads, a single-key lookup and a write-back all meet the same file, yet together they
    // may print one line.
    quellforge_settings_read(&s);
    quellforge_settings_read(&s);
    int v = 0;
    EXPECT_EQ(ini_read_int("Sound", "Volume", &v), 0);
    EXPECT_FALSE(quellforge_settings_write_back(&s));
    EXPECT_EQ(captured.err(), "[Settings] " + where + " " + c.reason + "; it is not read and is left as it is\n");
    EXPECT_EQ(captured.out(), "");
    EXPECT_EQ(s.volume, 100);
  }
  EXPECT_GE(made, 2) << "a folder and a large file can be made anywhere";
}

TEST_F(WriteBack, AFailedWriteSaysSoOnce) {
  put("[Sound]\nVolume = 100\n");
  HostSettings s;
  quellforge_settings_defaults(&s);
  testkit::CapturedOutput captured(testkit::kStderr);
  {
    // The limit holds only inside this block, so that the checks after it run without it.
    testkit::ScopedFileSizeLimit cap(128);  // below the rewrite, above the line
    EXPECT_FALSE(quellforge_settings_write_back(&s));
    EXPECT_FALSE(quellforge_settings_write_back(&s));
  }
  EXPECT_EQ(captured.err(), "Unable to write " + path + "\n");
  // The old text is still complete: a rewrite that fails halfway must not cut the file short or
  // leave part of the new text in it.
  EXPECT_EQ(read_text(path), "[Sound]\nVolume = 100\n");
}

}  // namespace
