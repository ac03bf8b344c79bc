// The platform layer on the system the tests run on (Linux, and Windows
// under Wine in the Windows check), plus its path folding under both
// systems' rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/line_reader.h"
#include "platform/platform.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"
#include "support/special_files.h"

namespace {

using testkit::read_text;
using testkit::TempDir;
using testkit::write_text;

std::string folded(const char *cwd, const char *path, PlatPathRules rules) {
  char out[512];
  return plat_fold_path(cwd, path, rules, out, sizeof out) ? std::string(out) : std::string("<fails>");
}

TEST(PlatformPaths, FoldingUnderPosixRules) {
  struct Case {
    const char *cwd, *path, *want;
  } cases[] = {
      {"/home/p", "roms/a.sfc", "/home/p/roms/a.sfc"},
      {"/home/p", "./roms//./a.sfc", "/home/p/roms/a.sfc"},
      {"/home/p", "../q/a.sfc", "/home/q/a.sfc"},
      {"/home/p", "../../../../a", "/a"},
      {"/home/p", "/etc/../x/", "/x/"},
      {"/home/p", "saves/", "/home/p/saves/"},
      {"/home/p", "/", "/"},
      {"/home/p", "..", "/home"},
      {"/home/p", "a\\b", "/home/p/a\\b"},  // a backslash is part of the name
  };
  for (const Case &c : cases) EXPECT_EQ(folded(c.cwd, c.path, PlatPathRules::kPosix), c.want) << c.path;
}

TEST(PlatformPaths, FoldingUnderWindowsRules) {
  struct Case {
    const char *cwd, *path, *want;
  } cases[] = {
      {"C:\\Games\\bw", "roms\\a.sfc", "C:\\Games\\bw\\roms\\a.sfc"},
      {"C:\\Games\\bw", "roms/a.sfc", "C:\\Games\\bw\\roms\\a.sfc"},  // both separators
      {"C:/Games/bw", "./roms\\/a.sfc", "C:\\Games\\bw\\roms\\a.sfc"},
      {"C:\\Games\\bw", "..\\other/./a.sfc", "C:\\Games\\other\\a.sfc"},
      {"C:\\Games\\bw", "D:\\x\\..\\y", "D:\\y"},
      {"C:\\Games\\bw", "d:/x/y/", "d:\\x\\y\\"},
      {"C:\\Games\\bw", "\\top\\a", "C:\\top\\a"},  // the working directory's drive
      {"C:\\Games\\bw", "/top", "C:\\top"},
      {"C:\\Games\\bw", "c:saves", "C:\\Games\\bw\\saves"},  // drive-relative, same drive
      {"C:\\Games\\bw", "E:saves", "E:\\saves"},           // another drive: from its root
      {"C:\\Games\\bw", "..\\..\\..\\..", "C:\\"},
      {"C:\\", "a", "C:\\a"},
      {"\\\\srv\\share\\dir", "..\\..\\x", "\\\\srv\\share\\x"},  // ".." stops at the share
      {"C:\\Games", "//srv/share/a/../b", "\\\\srv\\share\\b"},
  };
  for (const Case &c : cases) EXPECT_EQ(folded(c.cwd, c.path, PlatPathRules::kWindows), c.want) << c.path;
}

TEST(PlatformPaths, FoldingRefusals) {
  char out[16];
  EXPECT_FALSE(plat_fold_path("/home", "", PlatPathRules::kPosix, out, sizeof out));
  EXPECT_FALSE(plat_fold_path("/home", nullptr, PlatPathRules::kPosix, out, sizeof out));
  EXPECT_FALSE(plat_fold_path("relative", "a", PlatPathRules::kPosix, out, sizeof out));
  EXPECT_FALSE(plat_fold_path("Games", "a", PlatPathRules::kWindows, out, sizeof out));
  // "/home/abc" needs 10 bytes with its terminator.
  EXPECT_FALSE(plat_fold_path("/home", "abc", PlatPathRules::kPosix, out, 9));
  EXPECT_TRUE(plat_fold_path("/home", "abc", PlatPathRules::kPosix, out, 10));
  EXPECT_STREQ(out, "/home/abc");
}

TEST(PlatformPaths, FullPathOfARelativeNameIsTheWorkingDirectoryJoined) {
  char cwd[1024], full[1024], want[1024];
  ASSERT_TRUE(plat_getcwd(cwd, sizeof cwd));
  ASSERT_TRUE(plat_full_path("sub/../config.ini", full, sizeof full));
  const char sep = plat_path_rules() == PlatPathRules::kWindows ? '\\' : '/';
  ASSERT_TRUE(plat_fold_path(cwd, "config.ini", plat_path_rules(), want, sizeof want));
  EXPECT_STREQ(full, want);
  EXPECT_EQ(std::string(full).substr(std::string(full).size() - 11), std::string(1, sep) + "config.ini");
}

TEST(PlatformPaths, ExecutablePathNamesThisProgram) {
  char exe[4096], folded_exe[4096];
  ASSERT_TRUE(plat_exe_path(exe, sizeof exe));
  EXPECT_TRUE(plat_path_exists(exe));
  // Already absolute and folded.
  ASSERT_TRUE(plat_full_path(exe, folded_exe, sizeof folded_exe));
  EXPECT_STREQ(exe, folded_exe);
  EXPECT_NE(strstr(exe, "tests_platform"), nullptr) << exe;
  // Too small a buffer, by one byte, is refused.
  std::vector<char> tight(strlen(exe));
  EXPECT_FALSE(plat_exe_path(tight.data(), tight.size()));
  tight.resize(strlen(exe) + 1);
  EXPECT_TRUE(plat_exe_path(tight.data(), tight.size()));
}

TEST(PlatformDirs, CreationStatus) {
  TempDir dir;
  const std::string made = dir.file("made");
  EXPECT_EQ(plat_mkdir_status(made.c_str()), 0);
  EXPECT_NE(plat_mkdir_status(made.c_str()), 0);  // there already
  EXPECT_TRUE(plat_mkdir(made.c_str()));           // there already, as a folder
  EXPECT_NE(plat_mkdir_status(dir.file("missing/child").c_str()), 0);
  EXPECT_FALSE(plat_mkdir(dir.file("missing/child").c_str()));
  ASSERT_TRUE(write_text(dir.file("plain"), "x"));
  EXPECT_FALSE(plat_mkdir(dir.file("plain").c_str()));  // a file is in the way
  EXPECT_NE(plat_mkdir_status(dir.file("plain").c_str()), 0);
  EXPECT_FALSE(plat_mkdir(""));
  EXPECT_NE(plat_mkdir_status(""), 0);

  EXPECT_TRUE(plat_dir_writable((made + "/").c_str()));
  EXPECT_FALSE(plat_dir_writable(dir.file("missing/").c_str()));
  EXPECT_FALSE(plat_path_exists(dir.file("made/.quellforge_write_probe").c_str()));
}

// The probe opens nothing that is already in the folder: a link under the
// old fixed name keeps its target's bytes (and stays), a FIFO there never
// makes it wait, and only the probe's own file goes again.
TEST(PlatformDirs, WriteProbeLeavesPlantedNamesAlone) {
  TempDir dir;
  const std::string folder = dir.file("exe");
  ASSERT_TRUE(plat_mkdir(folder.c_str()));
  const std::string victim = dir.file("victim.txt");
  ASSERT_TRUE(write_text(victim, "precious bytes"));
  const std::string fixed = folder + "/.quellforge_write_probe";
  struct Planted {
    const char *what;
    bool (*make)(const std::string &victim, const std::string &at);
  } planted[] = {
      {"a link to a file", [](const std::string &v, const std::string &at) { return testkit::make_link(v, at); }},
      {"a dangling link", [](const std::string &v, const std::string &at) { return testkit::make_link(v + ".gone", at); }},
      {"a FIFO", [](const std::string &, const std::string &at) { return testkit::make_fifo(at); }},
  };
  for (const Planted &p : planted) {
    SCOPED_TRACE(p.what);
    SKIP_UNLESS_MADE(p.make(victim, fixed), p.what);
    EXPECT_TRUE(plat_dir_writable((folder + "/").c_str()));
    EXPECT_EQ(testkit::read_text(victim), "precious bytes");
    EXPECT_EQ(testkit::dir_entries(folder), (std::set<std::string>{".quellforge_write_probe"}));
    ASSERT_TRUE(plat_remove_file(fixed.c_str()));
  }
  EXPECT_TRUE(testkit::dir_entries(folder).empty());
}

TEST(PlatformFiles, NewFilesGetNamesOfTheirOwn) {
  TempDir dir;
  const std::string stem = dir.file("probe");
  char a[256], b[256];
  ASSERT_TRUE(plat_create_new_file(stem.c_str(), a, sizeof a));
  ASSERT_TRUE(plat_create_new_file(stem.c_str(), b, sizeof b));
  EXPECT_STRNE(a, b);
  for (const char *made : {a, b}) {
    const std::string name(made);
    ASSERT_EQ(name.size(), stem.size() + 7) << name;
    EXPECT_EQ(name.substr(0, stem.size() + 1), stem + "-");
    EXPECT_EQ(testkit::read_text(name), "");
  }
  char tight[8];
  EXPECT_FALSE(plat_create_new_file(stem.c_str(), tight, sizeof tight));
  EXPECT_FALSE(plat_create_new_file(dir.file("missing/probe").c_str(), a, sizeof a));
  EXPECT_EQ(testkit::dir_entries(dir.path()).size(), 2u);
}

TEST(PlatformFiles, RegularFilesOnly) {
  TempDir dir;
  ASSERT_TRUE(write_text(dir.file("rom.sfc"), "abc"));
  bool not_regular = true;
  FILE *f = plat_open_regular_file(dir.file("rom.sfc").c_str(), &not_regular);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(not_regular);
  char buf[4] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 3u);
  fclose(f);
  EXPECT_STREQ(buf, "abc");

  EXPECT_EQ(plat_open_regular_file(dir.path().c_str(), &not_regular), nullptr);
  EXPECT_TRUE(not_regular);
  errno = 0;
  EXPECT_EQ(plat_open_regular_file(dir.file("absent").c_str(), &not_regular), nullptr);
  EXPECT_FALSE(not_regular);
  EXPECT_EQ(errno, ENOENT) << "a missing file is told by errno";
}

TEST(PlatformTime, CounterNeverRunsBackwards) {
  int64_t freq = 0, prev = 0;
  ASSERT_TRUE(plat_perf_frequency(&freq));
  EXPECT_GT(freq, 0);
  ASSERT_TRUE(plat_perf_counter(&prev));
  for (int i = 0; i < 10000; i++) {
    int64_t now = 0;
    ASSERT_TRUE(plat_perf_counter(&now));
    ASSERT_GE(now, prev);
    prev = now;
  }
  // A sleep of 2 ms moves the counter on by at least that much.
  int64_t before = 0, after = 0;
  plat_perf_counter(&before);
  plat_sleep_ms(2);
  plat_perf_counter(&after);
  EXPECT_GE(after - before, freq * 2 / 1000);
  EXPECT_GE(plat_process_time_ms(), 0.0);
}

TEST(PlatformTime, TimerPeriodBeginAndEndAgree) {
  // Where the system has a timer period both calls succeed; elsewhere both
  // report false.
  const bool began = plat_timer_period_begin(1);
  EXPECT_EQ(plat_timer_period_end(1), began);
  EXPECT_EQ(began, plat_path_rules() == PlatPathRules::kWindows);
}

std::vector<std::string> files_of(const std::string &dir) {
  std::vector<std::string> names;
  plat_for_each_file(
      dir.c_str(), [](void *ctx, const char *name) { static_cast<std::vector<std::string> *>(ctx)->push_back(name); },
      &names);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PlatformFiles, ReplaceInOneStep) {
  TempDir dir;
  const std::string target = dir.file("config.ini");
  ASSERT_TRUE(write_text(target, "old"));
  ASSERT_TRUE(quellforge_replace_file(target.c_str(), "new contents", 12));
  EXPECT_EQ(read_text(target), "new contents");
  EXPECT_EQ(files_of(dir.path()), std::vector<std::string>{"config.ini"});  // no temporary left

  const std::string backup = dir.file("config.ini.bak");
  ASSERT_TRUE(quellforge_replace_file_keeping_backup(target.c_str(), backup.c_str(), "third", 5));
  EXPECT_EQ(read_text(target), "third");
  EXPECT_EQ(read_text(backup), "new contents");
}

TEST(PlatformFiles, FailedReplaceKeepsTheOldFile) {
  TempDir dir;
  const std::string target = dir.file("keybinds.ini");
  ASSERT_TRUE(write_text(target, "old"));
  // The old file cannot become the backup (its folder is missing): the
  // file is replaced all the same, with one line, and nothing else is left.
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_TRUE(quellforge_replace_file_keeping_backup(target.c_str(), dir.file("none/k.bak").c_str(), "new", 3));
  const std::string said = captured.err();
  EXPECT_EQ(said.rfind("[files] " + target + " cannot become the backup " + dir.file("none/k.bak") + " (", 0), 0u)
      << said;
  EXPECT_NE(said.find("); the file is replaced without one\n"), std::string::npos) << said;
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(files_of(dir.path()), std::vector<std::string>{"keybinds.ini"});

  // A folder in the target's place cannot be replaced by a file.
  const std::string folder = dir.file("saves");
  ASSERT_TRUE(plat_mkdir(folder.c_str()));
  ASSERT_TRUE(write_text(folder + "/slot1", "kept"));
  EXPECT_FALSE(quellforge_replace_file(folder.c_str(), "new", 3));
  EXPECT_EQ(read_text(folder + "/slot1"), "kept");
  EXPECT_EQ(files_of(dir.path()), std::vector<std::string>{"keybinds.ini"});

  // No folder to write the temporary file into.
  EXPECT_FALSE(quellforge_replace_file(dir.file("gone/x.ini").c_str(), "new", 3));
}

// Replacing through a symbolic link follows it only to a regular file:
// anything else at the path (or at the link's end) stays as it is, with one
// line naming the path.
TEST(PlatformFiles, ReplaceRefusesWhatIsNoRegularFile) {
  TempDir dir;
  const std::string regular = dir.file("real.ini");
  ASSERT_TRUE(write_text(regular, "old"));
  const std::string to_regular = dir.file("linked.ini");
  SKIP_UNLESS_MADE(testkit::make_link(regular, to_regular), "a symbolic link");
  ASSERT_TRUE(quellforge_replace_file(to_regular.c_str(), "new", 3));
  EXPECT_EQ(read_text(regular), "new") << "a link to a regular file replaces its target";
  EXPECT_TRUE(testkit::is_link(to_regular));

  const std::string fifo = dir.file("pipe");
  ASSERT_TRUE(testkit::make_fifo(fifo));
  const bool device = testkit::make_zero_device(dir.file("zero"));
  struct Case {
    std::string path, link_to;  // the link made at path, or none
  } cases[] = {{dir.file("fifo.srm"), fifo}, {fifo, ""}, {dir.file("dangling.cfg"), dir.file("nowhere")}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (device) all.push_back({dir.file("rom.cfg"), dir.file("zero")});
  for (const Case &c : all) {
    SCOPED_TRACE(c.path);
    if (!c.link_to.empty()) {
      ASSERT_TRUE(testkit::make_link(c.link_to, c.path));
    }
    for (bool backup : {false, true}) {
      testkit::CapturedOutput captured(testkit::kStderr);
      errno = 0;
      const bool written = backup ? quellforge_replace_file_keeping_backup(c.path.c_str(), (c.path + ".bak").c_str(), "x", 1)
                                  : quellforge_replace_file(c.path.c_str(), "x", 1);
      EXPECT_FALSE(written);
      EXPECT_EQ(errno, EPERM);
      EXPECT_EQ(captured.err(),
                "[files] " + c.path + " is not a regular file (nor a link to one); it is left as it is\n");
    }
    if (!c.link_to.empty()) {
      EXPECT_TRUE(testkit::is_link(c.path)) << "the link stays";
    }
  }
  EXPECT_TRUE(testkit::is_fifo(fifo));
  if (device) {
    EXPECT_TRUE(testkit::is_char_device(dir.file("zero"))) << "the node is not turned into a file";
  }
  std::vector<std::string> left = files_of(dir.path());
  EXPECT_EQ(left, (std::vector<std::string>{"real.ini"})) << "no temporary or backup is left";
}

// The backup path gets the file's rule: whatever is there that is no
// regular file (nor a link to one) stays as it is, with one line naming it,
// and the file is still written; a link to a regular file elsewhere has its
// target replaced by the old contents and stays a link.
TEST(PlatformFiles, BackupReplacedOnlyWhereItIsARegularFile) {
  TempDir dir;
  const std::string save = dir.file("save.srm"), backup = dir.file("save.srm.bak");
  const std::string elsewhere = dir.file("elsewhere");
  ASSERT_TRUE(plat_mkdir(elsewhere.c_str()));
  const std::string victim = elsewhere + "/victim";
  ASSERT_TRUE(write_text(victim, "victim bytes"));
  SKIP_UNLESS_MADE(testkit::make_link(victim, backup), "a symbolic link");
  ASSERT_TRUE(write_text(save, "first"));
  ASSERT_TRUE(quellforge_replace_file_keeping_backup(save.c_str(), backup.c_str(), "second", 6));
  EXPECT_EQ(read_text(save), "second");
  EXPECT_TRUE(testkit::is_link(backup)) << "the link stays";
  EXPECT_EQ(read_text(victim), "first") << "the link's regular target is the backup";
  ASSERT_TRUE(plat_remove_file(backup.c_str()));

  const std::string fifo = elsewhere + "/pipe";
  ASSERT_TRUE(testkit::make_fifo(fifo));
  const bool device = testkit::make_zero_device(elsewhere + "/zero");
  struct Case {
    const char *what;
    std::string link_to;  // a link at the backup path, or (empty) the thing itself
    bool folder;
  } cases[] = {{"a FIFO", "", false},
               {"a link to a FIFO", fifo, false},
               {"a dangling link", elsewhere + "/nowhere", false},
               {"a folder", "", true}};
  std::vector<Case> all(std::begin(cases), std::end(cases));
  if (device) all.push_back({"a link to a device node", elsewhere + "/zero", false});
  for (const Case &c : all) {
    SCOPED_TRACE(c.what);
    if (c.folder) {
      ASSERT_TRUE(plat_mkdir(backup.c_str()));
      ASSERT_TRUE(write_text(backup + "/inside", "kept"));
    } else if (c.link_to.empty()) {
      ASSERT_TRUE(testkit::make_fifo(backup));
    } else {
      ASSERT_TRUE(testkit::make_link(c.link_to, backup));
    }
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_TRUE(quellforge_replace_file_keeping_backup(save.c_str(), backup.c_str(), "third", 5));
    EXPECT_EQ(captured.err(),
              "[files] " + backup + " is not a regular file (nor a link to one); it is left as it is\n");
    EXPECT_EQ(read_text(save), "third");
    if (c.folder) {
      EXPECT_EQ(read_text(backup + "/inside"), "kept");
      ASSERT_TRUE(std::filesystem::remove_all(backup) > 0);
    } else {
      EXPECT_TRUE(c.link_to.empty() ? testkit::is_fifo(backup) : testkit::is_link(backup));
      ASSERT_TRUE(plat_remove_file(backup.c_str()));
    }
    EXPECT_EQ(files_of(dir.path()), std::vector<std::string>{"save.srm"}) << "no temporary left";
    ASSERT_TRUE(write_text(save, "first"));
  }
  EXPECT_TRUE(testkit::is_fifo(fifo));
  EXPECT_EQ(read_text(victim), "first");
  if (device) {
    EXPECT_TRUE(testkit::is_char_device(elsewhere + "/zero"));
  }
}

// A whole file read within a bound, never waiting on or reading from
// anything that is not a regular file.
TEST(PlatformFiles, ReadWithinABound) {
  TempDir dir;
  ASSERT_TRUE(write_text(dir.file("ten"), "0123456789"));
  ASSERT_TRUE(write_text(dir.file("empty"), ""));
  std::string text = "stale";
  int64_t size = 0;
  EXPECT_EQ(quellforge_read_file(dir.file("ten").c_str(), 10, &text, &size), FileRead::kRead);
  EXPECT_EQ(text, "0123456789");
  EXPECT_EQ(size, 10);
  EXPECT_EQ(quellforge_read_file(dir.file("ten").c_str(), 9, &text, &size), FileRead::kTooLarge);
  EXPECT_EQ(text, "") << "nothing of a file too large";
  EXPECT_EQ(size, 10) << "its size is known all the same";
  EXPECT_EQ(quellforge_read_file(dir.file("empty").c_str(), 0, &text), FileRead::kRead);
  EXPECT_EQ(quellforge_read_file(dir.file("none").c_str(), 10, &text, &size), FileRead::kMissing);
  EXPECT_EQ(size, -1);
  EXPECT_EQ(quellforge_read_file(dir.path().c_str(), 10, &text), FileRead::kNotRegular) << "a folder";

  // Five gigabytes that take no room: refused by their size alone.
  const std::string sparse = dir.file("sparse.sfc");
  ASSERT_TRUE(write_text(sparse, ""));
  std::filesystem::resize_file(sparse, 5ull << 30);
  EXPECT_EQ(quellforge_read_file(sparse.c_str(), 1 << 20, &text, &size), FileRead::kTooLarge);
  EXPECT_EQ(size, (int64_t)(5ull << 30));

  SKIP_UNLESS_MADE(testkit::make_fifo(dir.file("pipe")), "a FIFO");
  ASSERT_TRUE(testkit::make_link(dir.file("pipe"), dir.file("to_pipe")));
  EXPECT_EQ(quellforge_read_file(dir.file("pipe").c_str(), 10, &text), FileRead::kNotRegular) << "not waited on";
  EXPECT_EQ(quellforge_read_file(dir.file("to_pipe").c_str(), 10, &text), FileRead::kNotRegular);
  if (testkit::make_zero_device(dir.file("zero"))) {
    EXPECT_EQ(quellforge_read_file(dir.file("zero").c_str(), 10, &text), FileRead::kNotRegular) << "never read";
  }
  EXPECT_EQ(plat_file_kind(dir.file("to_pipe").c_str()), PlatFileKind::kOther);
  EXPECT_EQ(plat_file_kind(dir.file("ten").c_str()), PlatFileKind::kRegular);
  EXPECT_EQ(plat_file_kind(dir.file("none").c_str()), PlatFileKind::kMissing);
}

// Every settings file and key store splits its text by the same rules as
// its writer writes it back.
TEST(PlatformFiles, TextLinesFollowTheWritersRules) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},                  // a last line without its line feed
      {"a\r\r\n", {"a"}},                      // every carriage return at the end goes
      {"a\rb\n", {"a\rb"}},                     // one inside a line stays
      {"\r", {""}},                              // still a line: it was text
      {"\n\nx", {"", "", "x"}},
      {std::string(5000, 'k') + "\r\n", {std::string(5000, 'k')}},  // no length limit
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case &c : cases) EXPECT_EQ(split_text_lines(c.text), c.lines) << testing::PrintToString(c.text);
  EXPECT_EQ(first_text_line("path.sfc\r\r\nnext"), "path.sfc");
  EXPECT_EQ(first_text_line(""), "");
}

TEST(PlatformFiles, LeftoverTemporariesAreRemoved) {
  TempDir dir;
  const std::string target = dir.file("rom.cfg");
  for (const char *name : {"rom.cfg", "rom.cfg.tmp-a1B2c3", "rom.cfg.tmp-zzzzzz", "rom.cfg.tmp-short",
                           "other.tmp-abcdef", "rom.cfg.tmp-ab_def"})
    ASSERT_TRUE(write_text(dir.file(name), "x"));
  EXPECT_EQ(quellforge_remove_leftover_temps(target.c_str()), 2);
  EXPECT_EQ(files_of(dir.path()),
            (std::vector<std::string>{"other.tmp-abcdef", "rom.cfg", "rom.cfg.tmp-ab_def", "rom.cfg.tmp-short"}));
  EXPECT_EQ(quellforge_remove_leftover_temps_in(dir.path().c_str()), 1);
}

TEST(PlatformFiles, Utf8Names) {
  TempDir dir;
  const std::string name = dir.file("Spi\xC3\xA9l \xE2\x98\x85.ini");  // "Spiél ★.ini"
  FILE *f = plat_fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  EXPECT_TRUE(plat_path_exists(name.c_str()));
  EXPECT_EQ(files_of(dir.path()), std::vector<std::string>{"Spi\xC3\xA9l \xE2\x98\x85.ini"});
  ASSERT_TRUE(quellforge_replace_file(name.c_str(), "yz", 2));
  f = plat_fopen(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[3] = {};
  EXPECT_EQ(fread(buf, 1, 2, f), 2u);
  fclose(f);
  EXPECT_STREQ(buf, "yz");
  EXPECT_TRUE(plat_remove_file(name.c_str()));
  EXPECT_FALSE(plat_path_exists(name.c_str()));
}

// Offsets past what a 32-bit long or off_t holds (Windows has both at 32
// bits): a seek there and back is exact, and reading from there finds the
// end of the file.
TEST(PlatformFiles, SeekAndTellBeyondFourGiB) {
  TempDir dir;
  const std::string name = dir.file("short.bin");
  ASSERT_TRUE(write_text(name, "abcd"));
  FILE *f = plat_fopen(name.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  const int64_t far = (int64_t)5 << 30;
  for (int64_t at : {far, (int64_t)0xFFFFFFFFu + 8, (int64_t)2}) {
    ASSERT_EQ(plat_fseek64(f, at, SEEK_SET), 0) << at;
    EXPECT_EQ(plat_ftell64(f), at);
  }
  EXPECT_EQ(fgetc(f), 'c');
  ASSERT_EQ(plat_fseek64(f, far, SEEK_SET), 0);
  EXPECT_EQ(fgetc(f), EOF);
  ASSERT_EQ(plat_fseek64(f, 0, SEEK_END), 0);
  EXPECT_EQ(plat_ftell64(f), 4);
  fclose(f);
  EXPECT_NE(plat_fseek64(nullptr, 0, SEEK_SET), 0);
  EXPECT_EQ(plat_ftell64(nullptr), -1);
}

// ---- Helper programs (echo_args.cpp beside this test program) ----

std::string echo_program() {
  char exe[4096];
  if (!plat_exe_path(exe, sizeof exe)) return "";
  std::string dir = exe;
  const size_t sep = dir.find_last_of(plat_path_rules() == PlatPathRules::kWindows ? "\\/" : "/");
  dir.resize(sep == std::string::npos ? 0 : sep + 1);
  return dir + (plat_path_rules() == PlatPathRules::kWindows ? "bwk_echo_args.exe" : "bwk_echo_args");
}

struct Captured {
  bool ended = false;
  int status = -1;
  std::string out;
};

Captured run_echo(const std::vector<std::string> &args, const std::string &program = echo_program()) {
  std::vector<const char *> argv = {program.c_str()};
  for (const std::string &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  Captured c;
  c.ended = plat_run_capture(
      program.c_str(), argv.data(),
      [](void *ctx, const char *data, size_t n) { static_cast<std::string *>(ctx)->append(data, n); }, &c.out,
      &c.status);
  return c;
}

// The helper's lines, each argument decoded from its hexadecimal form.
std::vector<std::string> echoed(const std::string &out) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : out) {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    std::string arg;
    if (line.find_first_not_of("0123456789abcdef") != std::string::npos) {
      arg = line;  // the bulk line
    } else {
      for (size_t i = 0; i + 1 < line.size(); i += 2) arg += (char)std::stoi(line.substr(i, 2), nullptr, 16);
    }
    lines.push_back(arg);
    line.clear();
  }
  return lines;
}

// No shell and no second reading: white space, quotes, backslashes before
// quotes and at the end, the shells' special characters and text outside
// any code page all arrive as they were given.
TEST(PlatformProcess, ArgumentsArriveExactly) {
  const std::vector<std::string> args = {"plain",
                                         "",
                                         "two words",
                                         "tab\there",
                                         "quote\"inside",
                                         "\"",
                                         "trailing\\",
                                         "C:\\Program Files\\",
                                         "back\\\\slashes\\\"quote",
                                         "\\\\server\\share",
                                         "Spi\xC3\xA9l \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                                         "*.sfc",
                                         "a;b|c&d<e>f^g%PATH%",
                                         "$HOME `id` $(id)",
                                         "-"};
  const Captured c = run_echo(args);
  ASSERT_TRUE(c.ended) << echo_program();
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(echoed(c.out), args);
}

// The exit status comes back; output far larger than a pipe holds is read
// while the program writes it, whole.
TEST(PlatformProcess, StatusAndLongOutput) {
  Captured c = run_echo({"--exit=3"});
  ASSERT_TRUE(c.ended);
  EXPECT_EQ(c.status, 3);
  c = run_echo({"--bulk=300000"});
  ASSERT_TRUE(c.ended);
  EXPECT_EQ(c.status, 0);
  const std::vector<std::string> lines = echoed(c.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "--bulk=300000");
  EXPECT_EQ(std::count(c.out.begin(), c.out.end(), 'x'), 300000);
}

TEST(PlatformProcess, ProgramsThatCannotStart) {
  TempDir dir;
  EXPECT_FALSE(run_echo({}, dir.file("missing")).ended);
  EXPECT_FALSE(run_echo({}, dir.path()).ended);  // a folder
  ASSERT_TRUE(write_text(dir.file("text"), "not a program\n"));
  EXPECT_FALSE(run_echo({}, dir.file("text")).ended);
  const char *const no_args[] = {nullptr};
  EXPECT_FALSE(plat_run_capture(echo_program().c_str(), no_args, [](void *, const char *, size_t) {}, nullptr,
                                nullptr));
}

}  // namespace

TEST(PlatformStderr, MutedTextGoesNowhereAndUnmutingRestoresIt) {
  testkit::CapturedOutput captured(testkit::kStderr);
  fprintf(stderr, "before ");
  const int token = plat_stderr_mute();
  ASSERT_GE(token, 0);
  fprintf(stderr, "muted");
  plat_stderr_unmute(token);
  fprintf(stderr, "after");
  plat_stderr_unmute(-1);  // nothing to restore: no change
  fprintf(stderr, ".");
  EXPECT_EQ(captured.err(), "before after.");
}
