// File pickers through a scripted stand-in for the desktop's dialog
// programs: a small script named zenity or kdialog on a PATH the test sets,
// which logs its arguments and answers as told.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "launcher/model/launcher_files.h"
#include "services/file_picker.h"
#include "support/captured_output.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Runs the launcher's pickers against a fake dialog program and checks both what they return and
// what they passed to it. A test installs the script under a program's name, sets its reply with
// answer(), calls a picker and reads the logged arguments back with calls(). The reply and the
// log's path reach the script through environment variables, which are shared by the whole process
// and held by the fixture's scoped members. SetUp() creates the program directory, so it must
// succeed before install() can work. Until a test says otherwise, the reply is a cancelled dialog.
class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.file("bin");
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
    log_ = dir_.file("log.txt");
    // PATH holds just these two entries, so a real zenity or kdialog on the machine cannot be
    // found. The relative entry comes first and serves the test that such entries are skipped.
    path_ = std::make_unique<testkit::ScopedEnv>("PATH", ("relative:" + bin_).c_str());
    log_env_ = std::make_unique<testkit::ScopedEnv>("FAKE_LOG", log_.c_str());
    answer("", 1);
  }
  // Installs a dialog program that logs every argument on its own line
  // (calls separated by "--") and answers FAKE_ANSWER with exit FAKE_EXIT.
  void install(const char *name) {
    const std::string p = bin_ + "/" + name;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is made executable and run. The script sticks to shell built-ins because PATH
    // has no system directories. An empty answer prints no line at all.
    std::ofstream(p) << "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$FAKE_LOG\"; done\n"
                        "echo -- >> \"$FAKE_LOG\"\n"
                        "[ -n \"$FAKE_ANSWER\" ] && printf '%s\\n' \"$FAKE_ANSWER\"\n"
                        "exit \"$FAKE_EXIT\"\n";
    // A newly written file has no execute permission, and without it the script could not be run
    // as a program.
    ASSERT_EQ(chmod(p.c_str(), 0755), 0);
  }
  // The old overrides must go before new ones are made. Assigning directly would build the new one
  // first and then destroy the old one, whose restore would overwrite the value just set.
  void answer(const std::string &text, int exit_code) {
    answer_.reset();  // restores the old value first
    exit_.reset();
    answer_ = std::make_unique<testkit::ScopedEnv>("FAKE_ANSWER", text.c_str());
    exit_ = std::make_unique<testkit::ScopedEnv>("FAKE_EXIT", std::to_string(exit_code).c_str());
  }
  // The logged calls, each a list of arguments.
  std::vector<std::vector<std::string>> calls() {
    // Starts with one empty list, and each "--" opens another, so two calls give three lists and
    // the trailing empty one is dropped. A missing log gives one list, dropped as well, hence no
    // calls. An argument containing a line break comes back as several entries.
    std::vector<std::vector<std::string>> out(1);
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      if (line == "--")
        out.emplace_back();
      else
        out.back().push_back(line);
    }
    out.pop_back();
    return out;
  }
  // Members are destroyed in reverse order, so the environment overrides are undone before the
  // directory object goes.
  testkit::TempDir dir_;
  std::string bin_, log_;
  std::unique_ptr<testkit::ScopedEnv> path_, log_env_, answer_, exit_;
};

TEST_F(PickerTest, NoDialogProgramMeansNotAvailable) {
  // Filled beforehand to show that an unavailable picker clears the buffer instead of leaving old
  // text in it.
  char buf[64] = "junk";
  EXPECT_FALSE(launcher_native_file_picker_available());
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, buf, sizeof(buf)), kPickUnavailable);
  EXPECT_STREQ(buf, "");
  // A zero size or a null buffer is reported as such even though no dialog program exists, so the
  // buffer is checked first.
  EXPECT_EQ(launcher_try_pick_folder("t", buf, 0), kPickBadBuffer);
  EXPECT_EQ(launcher_try_pick_save_file("t", nullptr, 0, nullptr, nullptr, 10), kPickBadBuffer);
  // A program in a relative PATH entry is not taken.
  const std::string rel = dir_.file("relative");
  ASSERT_EQ(mkdir(rel.c_str(), 0755), 0);
  std::ofstream(rel + "/zenity") << "#!/bin/sh\nexit 0\n";
  chmod((rel + "/zenity").c_str(), 0755);
  // From this directory the relative PATH entry does lead to an executable zenity, so the refusal
  // below comes from the entry being relative, not from the file being absent.
  testkit::ScopedCwd cwd(dir_.path());
  EXPECT_FALSE(launcher_native_file_picker_available());
}

TEST_F(PickerTest, ZenityOpenSaveAndFolderArguments) {
  install("zenity");
  EXPECT_TRUE(launcher_native_file_picker_available());
  char buf[256];
  answer("/games/Disc.CUE", 0);
  const char *cue[1] = {"*.cue"};
  // Zenity separates a filter's name from its patterns with "|", so the one inside the description
  // must be replaced, here by "/". The upper-case extension still matches "*.cue".
  EXPECT_EQ(launcher_try_pick_file("Pick a disc", cue, 1, "Cue | sheets", buf, sizeof(buf)), kPickChosen);
  EXPECT_STREQ(buf, "/games/Disc.CUE");
  // A null title gets a default that depends on the dialog, and a null description leaves the
  // patterns alone as the filter.
  EXPECT_EQ(launcher_try_pick_save_file(nullptr, cue, 1, nullptr, buf, sizeof(buf)), kPickChosen);
  EXPECT_EQ(launcher_try_pick_folder(nullptr, buf, sizeof(buf)), kPickChosen);
  const auto c = calls();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], (std::vector<std::string>{"--file-selection", "--title=Pick a disc", "--file-filter=Cue / sheets | *.cue"}));
  EXPECT_EQ(c[1], (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite", "--title=Save file",
                                             "--file-filter=*.cue"}));
  EXPECT_EQ(c[2], (std::vector<std::string>{"--file-selection", "--directory", "--title=Select folder"}));

  // A title that looks like shell syntax is just a title.
  answer("", 1);
  // The title must arrive as one unchanged argument. Had a shell interpreted it, the embedded
  // command would have created a file, which is looked for in both the test's and the current
  // directory.
  EXPECT_EQ(launcher_try_pick_file("$(touch pwned); `x`", nullptr, 0, nullptr, buf, sizeof(buf)), kPickCancelled);
  EXPECT_EQ(calls().back(), (std::vector<std::string>{"--file-selection", "--title=$(touch pwned); `x`"}));
  EXPECT_FALSE(file_exists(dir_.file("pwned")));
  EXPECT_FALSE(file_exists("pwned"));

  // Answers cut to the buffer; exit codes other than 0 and 1 mean the
  // dialog could not run.
  answer("/a/very/long/path.sfc", 0);
  // Seven characters and the terminating zero fit, so the path is cut after "/a/very" and still
  // counts as chosen.
  char small[8];
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, small, sizeof(small)), kPickChosen);
  EXPECT_STREQ(small, "/a/very");
  // Success without a path is treated as a cancel, while exit code 5 means unavailable even though
  // a path was printed.
  answer("", 0);
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, buf, sizeof(buf)), kPickCancelled);
  answer("/x", 5);
  EXPECT_EQ(launcher_try_pick_file(nullptr, nullptr, 0, nullptr, buf, sizeof(buf)), kPickUnavailable);
  EXPECT_FALSE(launcher_pick_file(nullptr, nullptr, 0, nullptr, buf, sizeof(buf)));
}

// The picker checks the answer itself, since a dialog's filter does not stop a user from naming
// another file. Matching looks at the end of the name: "a.cue.bin" fails "*.cue", and so does
// "cue" without its dot. "*" and "*.*" accept the names given, and the patterns "" and "*." do not
// keep a later "*.sfc" from matching.
TEST_F(PickerTest, ChosenFilesMustMatchThePatterns) {
  install("zenity");
  char buf[256];
  struct Case {
    const char *chosen;
    std::vector<const char *> patterns;
    int result;
  } cases[] = {
      {"C:\\Games\\Disc.CUE", {"*.cue"}, kPickChosen},
      {"C:\\Games\\Disc.bin", {"*.cue"}, kPickCancelled},
      {"C:\\Games\\cue", {"*.cue"}, kPickCancelled},
      {"/g/a.cue.bin", {"*.cue"}, kPickCancelled},
      {"/g/anything", {"*.bin", "*"}, kPickChosen},
      {"/g/x.y", {"*.*"}, kPickChosen},
      {"/g/x.sfc", {"", "*.", "*.sfc"}, kPickChosen},
  };
  for (const Case &c : cases) {
    answer(c.chosen, 0);
    // The script appends to its log, so it is removed to count this case's calls alone. In the
    // first round there is no log yet and the failed removal does not matter.
    remove(log_.c_str());
    EXPECT_EQ(launcher_try_pick_file("Title", c.patterns.data(), (int)c.patterns.size(), nullptr, buf, sizeof(buf)),
              c.result)
        << c.chosen;
    const auto log = calls();
    if (c.result == kPickChosen) {
      EXPECT_STREQ(buf, c.chosen);
      EXPECT_EQ(log.size(), 1u);
    } else {
      EXPECT_STREQ(buf, "");
      // A rejected file causes a second run of the program, for the warning. The assertion stops
      // the test here if that run is absent, before its arguments are indexed.
      ASSERT_EQ(log.size(), 2u) << "the warning box follows";
      EXPECT_EQ(log[1][0], "--warning");
      EXPECT_EQ(log[1][2], "--title=Title");
      EXPECT_EQ(log[1][3],
                "--text=That file type is not allowed for this picker.");  // the message's first line
    }
  }
}

TEST_F(PickerTest, KdialogWhenThereIsNoZenity) {
  install("kdialog");
  char buf[256];
  answer("/roms/game.sfc", 0);
  const char *pats[2] = {"*.sfc", "*.smc"};
  EXPECT_EQ(launcher_try_pick_file(nullptr, pats, 2, "SNES ROM", buf, sizeof(buf)), kPickChosen);
  EXPECT_EQ(launcher_try_pick_folder("Where", buf, sizeof(buf)), kPickChosen);
  const auto c = calls();
  ASSERT_EQ(c.size(), 2u);
  // Kdialog takes the start folder, here empty, before the filter, and the filter's order is the
  // reverse of zenity's: patterns first, then "|" and the name.
  EXPECT_EQ(c[0], (std::vector<std::string>{"--title", "Select file", "--getopenfilename", "", "*.sfc *.smc|SNES ROM"}));
  EXPECT_EQ(c[1], (std::vector<std::string>{"--title", "Where", "--getexistingdirectory", ""}));
}

TEST_F(PickerTest, StartupsRomDialogUsesTheSamePrograms) {
  install("zenity");
  // Each filter holds its patterns in one string separated by ";", which must become spaces in the
  // zenity argument. The name keeps its own semicolons.
  static const FilePickFilter kFilters[] = {{"SNES ROMs (*.sfc;*.smc)", "*.sfc;*.smc"}, {"All Files (*.*)", "*.*"}};
  const FilePickRequest request{"Select SNES ROM", kFilters, 2};
  char buf[256];
  answer("/roms/game.smc", 0);
  EXPECT_EQ(launcher_files_host_dialog(&request, buf, sizeof(buf)), kFilePickChosen);
  EXPECT_STREQ(buf, "/roms/game.smc");
  EXPECT_EQ(calls()[0], (std::vector<std::string>{"--file-selection", "--title=Select SNES ROM",
                                                   "--file-filter=SNES ROMs (*.sfc;*.smc) | *.sfc *.smc",
                                                   "--file-filter=All Files (*.*) | *.*"}));
  answer("", 1);
  EXPECT_EQ(launcher_files_host_dialog(&request, buf, sizeof(buf)), kFilePickCancelled);

  // Installed as the host's handler it serves quellforge_file_picker_open.
  quellforge_file_picker_set_handler(launcher_files_host_dialog);
  answer("/roms/x.sfc", 0);
  EXPECT_EQ(quellforge_file_picker_open(&request, buf, sizeof(buf)), kFilePickChosen);
  // The program is looked up again on every open, so removing it turns the next request into
  // unavailable.
  remove((bin_ + "/zenity").c_str());
  EXPECT_EQ(quellforge_file_picker_open(&request, buf, sizeof(buf)), kFilePickUnavailable);
  // The handler is global to the process and would otherwise stay installed for later tests.
  quellforge_file_picker_set_handler(nullptr);
}

TEST_F(PickerTest, SelfTest) {
  // Unset-like values switch the self-test off: it returns 0 without running.
  for (const char *off : {"", "0", "false"}) {
    testkit::ScopedEnv env("KORVEX_UI_PICKER_SELFTEST", off);
    EXPECT_EQ(launcher_file_picker_selftest(), 0) << off;
  }
  testkit::ScopedEnv env("KORVEX_UI_PICKER_SELFTEST", "yes");
  install("zenity");
  answer("/roms/game.sfc", 0);
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_EQ(launcher_file_picker_selftest(), 1);
  EXPECT_EQ(captured.out(),
            "[picker-selftest] native_available=1\n[picker-selftest] result=1 path=[/roms/game.sfc]\n"
            "[picker-selftest] builtin_fallback=no\n");
  EXPECT_EQ(calls()[0], (std::vector<std::string>{"--file-selection", "--title=Select game file"}));
  // The return value says that the self-test ran, not that a file was picked: it stays 1 without a
  // dialog program, and the printed lines carry the difference.
  remove((bin_ + "/zenity").c_str());
  captured.start(testkit::kStdout);
  EXPECT_EQ(launcher_file_picker_selftest(), 1);
  EXPECT_EQ(captured.out(),
            "[picker-selftest] native_available=0\n[picker-selftest] result=0 path=[]\n"
            "[picker-selftest] builtin_fallback=yes\n");
}

}  // namespace
