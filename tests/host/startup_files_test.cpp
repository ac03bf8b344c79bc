// The program's own files at start-up: rom.cfg remembers the last ROM
// played that verified, a read-only program folder sends every file to the working
// directory, leftovers of cut writes go, and odd files are never waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "console/snes/snes.h"
#include "machine/battery_save.h"
#include "platform/platform.h"
#include "platform/platform_internal.h"
#include "startup_support.h"
#include "support/file_faults.h"

using namespace startup_test;
using testkit::read_text;
using testkit::write_text;

namespace {

// The folders the injected writability answer refuses.
std::set<std::string> g_read_only;

bool answer_writable(const char *dir) { return g_read_only.count(dir) == 0; }

// The lines of start-up's output that tell a folder cannot be written.
size_t unwritable_lines(const std::string &err) {
  size_t n = 0;
  for (size_t at = err.find("not writable"); at != std::string::npos; at = err.find("not writable", at + 1)) n++;
  return n;
}

// Battery RAM of its own while a test runs game start on the fake console.
class StartupFilesTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    saved_sram_ = g_sram;
    saved_size_ = g_sram_size;
    g_sram = sram_;
    g_sram_size = sizeof sram_;
    memset(sram_, 0, sizeof sram_);
  }
  void TearDown() override {
    StartupTest::TearDown();
    g_sram = saved_sram_;
    g_sram_size = saved_size_;
    plat_set_dir_writable_answer(nullptr);
    g_read_only.clear();
  }

  uint8_t sram_[64];
  uint8_t *saved_sram_ = nullptr;
  int32_t saved_size_ = 0;
};

}  // namespace

TEST_F(StartupFilesTest, OnlyARomThatVerifiesIsRemembered) {
  write_text("rom.cfg", good_ + "\n");
  // The launcher plays without a path of its own: the rejected command-line
  // ROM is played and fails at game start. The good path stays remembered.
  g_launcher.result = 0;
  DesktopStartup r = start({"bad.sfc"});
  ASSERT_TRUE(r.play);
  EXPECT_NE(load(r.path, nullptr, r.remember), "");
  EXPECT_EQ(read_text("rom.cfg"), good_ + "\n");

  // A path the launcher chose is remembered once it verifies.
  const std::string other = dir_.file("other copy.sfc");
  testkit::write_file(other, good_image_);
  g_launcher = FakeLauncher{};
  g_launcher.result = 0;
  g_launcher.out_path = other;
  r = start({});
  ASSERT_TRUE(r.play);
  EXPECT_EQ(load(r.path, nullptr, r.remember), "");
  EXPECT_EQ(read_text("rom.cfg"), other + "\n");

  // So is a ROM that plays from the command line, without the launcher.
  r = start({"good.sfc"});
  ASSERT_TRUE(r.play);
  EXPECT_TRUE(r.remember);
  EXPECT_EQ(load(r.path, nullptr, r.remember), "");
  EXPECT_EQ(read_text("rom.cfg"), good_ + "\n");

  // The remembered ROM played under Skip Launcher stays as it was.
  write_text("config.ini", "[General]\nSkipLauncher = 1\n");
  write_text("rom.cfg", other + "\n");
  g_launcher = FakeLauncher{};
  r = start({});
  ASSERT_TRUE(r.play);
  EXPECT_EQ(g_launcher.calls, 0);
  EXPECT_EQ(std::string(r.path), other);
  EXPECT_EQ(load(r.path, nullptr, r.remember), "");
  EXPECT_EQ(read_text("rom.cfg"), other + "\n");
}

TEST_F(StartupFilesTest, ReadOnlyProgramFolderKeepsEverythingInTheWorkingDirectory) {
  testkit::TempDir home;
  testkit::ScopedCwd in_home(home.path());
  g_read_only = {dir_.path() + "/"};
  plat_set_dir_writable_answer(answer_writable);
  write_text(dir_.file("config.ini"), "[Graphics]\nWindowScale = 5\n");  // shipped beside the program
  write_text("config.ini", "[Graphics]\nWindowScale = 2\n");
  ASSERT_EQ(mkdir("saves", 0755), 0);
  ASSERT_TRUE(testkit::write_file("saves/save.srm", std::vector<uint8_t>(64, 0x5A)));

  g_launcher.result = 0;
  g_launcher.out_path = good_;
  DesktopStartup r = start({});
  EXPECT_NE(err_.find("[Launcher] Executable directory '" + dir_.path() +
                      "/' is not writable; config and saves stay in the current directory.\n"),
            std::string::npos)
      << err_;
  EXPECT_EQ(unwritable_lines(err_), 1u) << err_;
  EXPECT_EQ(g_launcher.settings_seen.window_scale, 2);  // read from the working directory
  ASSERT_TRUE(r.play);
  EXPECT_EQ(load(r.path, nullptr, r.remember), "");

  // Settings, key bindings, the remembered ROM and the battery save all live
  // in the working directory; the program folder is left as it was.
  char here[1024];
  ASSERT_TRUE(getcwd(here, sizeof here));
  EXPECT_EQ(std::string(g_config_path), std::string(here) + "/config.ini");
  EXPECT_NE(read_text("config.ini").find("SkipLauncher = 0"), std::string::npos);
  EXPECT_NE(read_text("keybinds.ini"), "");
  EXPECT_EQ(read_text("rom.cfg"), good_ + "\n");
  EXPECT_STREQ(RtlSaveRoot(), "saves");
  EXPECT_EQ(sram_[0], 0x5A);  // the battery save of the working directory
  sram_[1] = 1;
  RtlSramKeeperStop();
  EXPECT_EQ(read_text("saves/save.srm.bak"), std::string(64, '\x5A'));
  EXPECT_EQ(testkit::dir_entries(dir_.path()),
            (std::set<std::string>{"brindlewick", "good.sfc", "bad.sfc", "config.ini"}));
  EXPECT_EQ(read_text(dir_.file("config.ini")), "[Graphics]\nWindowScale = 5\n");
}

// No folder takes the files: one line names the folders and says so, run
// from elsewhere or from the program's own folder.
TEST_F(StartupFilesTest, NoWritableFolderIsSaidOnce) {
  testkit::TempDir home;
  testkit::TempDir data;
  testkit::ScopedEnv xdg("XDG_DATA_HOME", data.path().c_str());
  for (const bool from_program : {false, true}) {
    SCOPED_TRACE(from_program ? "run from the program's folder" : "run from elsewhere");
    testkit::ScopedCwd in(from_program ? dir_.path() : home.path());
    char here[1024];
    ASSERT_TRUE(getcwd(here, sizeof here));
    g_read_only = {dir_.path() + "/", std::string(here) + "/", data.path() + "/brindlewick/"};
    plat_set_dir_writable_answer(answer_writable);
    g_launcher = FakeLauncher{};
    g_launcher.result = 1;
    start({});
    const std::string line =
        from_program ? "[Launcher] Executable directory '" + dir_.path() +
                           "/' (the current directory) is not writable; config and saves will not be kept.\n"
                     : "[Launcher] Executable directory '" + dir_.path() + "/' and the current directory '" +
                           std::string(here) + "/' are not writable; config and saves will not be kept.\n";
    EXPECT_NE(err_.find(line), std::string::npos) << err_;
    EXPECT_EQ(unwritable_lines(err_), 1u) << err_;
    EXPECT_EQ(std::string(g_config_path), std::string(here) + "/config.ini");
    EXPECT_EQ(g_launcher.descriptor.settings_folder, nullptr);
  }
}

// Neither the program's folder nor the working directory can be written:
// the user's data folder keeps everything, starting from what the program's
// folder already held, and the launcher is told where it is.
TEST_F(StartupFilesTest, UserDataFolderKeepsEverythingWhenNoOtherFolderCanBeWritten) {
  testkit::TempDir home;
  testkit::ScopedCwd in_home(home.path());
  char here[1024];
  ASSERT_TRUE(getcwd(here, sizeof here));
  testkit::TempDir root;
  const std::string data_home = root.path() + "/new account/.local/share";  // none of it there yet
  const std::string data = data_home + "/brindlewick/";
  g_read_only = {dir_.path() + "/", std::string(here) + "/"};
  plat_set_dir_writable_answer(answer_writable);
  // What the program's folder already holds.
  write_text(dir_.file("config.ini"), "[Graphics]\nWindowScale = 5\n");
  write_text(dir_.file("rom.cfg"), good_ + "\n");
  ASSERT_EQ(mkdir(dir_.file("saves").c_str(), 0755), 0);
  ASSERT_TRUE(testkit::write_file(dir_.file("saves/save.srm"), std::vector<uint8_t>(64, 0x5A)));

  for (const char *form : {"XDG_DATA_HOME", "HOME"}) {
    SCOPED_TRACE(form);
    const bool xdg = strcmp(form, "XDG_DATA_HOME") == 0;
    testkit::ScopedEnv xdg_env("XDG_DATA_HOME", xdg ? data_home.c_str() : nullptr);
    const std::string account = root.path() + "/new account";
    testkit::ScopedEnv home_env("HOME", xdg ? "/nonexistent" : account.c_str());
    std::filesystem::remove_all(account);
    memset(sram_, 0, sizeof sram_);
    g_launcher = FakeLauncher{};
    g_launcher.result = 0;
    g_launcher.out_path = good_;
    DesktopStartup r = start({});
    EXPECT_NE(err_.find("[Launcher] Executable directory '" + dir_.path() + "/' and the current directory '" +
                        std::string(here) + "/' are not writable; config and saves are kept in '" + data + "'.\n"),
              std::string::npos)
        << err_;
    EXPECT_EQ(unwritable_lines(err_), 1u) << "one line says where the files go\n" << err_;
    EXPECT_EQ(std::string(g_config_path), data + "config.ini");
    ASSERT_NE(g_launcher.descriptor.settings_folder, nullptr);
    EXPECT_EQ(std::string(g_launcher.descriptor.settings_folder), data);
    EXPECT_EQ(g_launcher.settings_seen.window_scale, 5);  // the program folder's settings, copied
    char cwd[1024];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(std::string(cwd) + "/", data);  // where the launcher keeps its own files
    ASSERT_TRUE(r.play);
    EXPECT_EQ(load(r.path, nullptr, r.remember), "");
    EXPECT_EQ(read_text(data + "rom.cfg"), good_ + "\n");
    EXPECT_NE(read_text(data + "keybinds.ini"), "");
    EXPECT_NE(read_text(data + "config.ini").find("SkipLauncher = 0"), std::string::npos);
    EXPECT_STREQ(RtlSaveRoot(), "saves");
    EXPECT_EQ(sram_[0], 0x5A);  // the program folder's battery save, copied
    RtlSramKeeperStop();
    EXPECT_EQ(read_text(dir_.file("config.ini")), "[Graphics]\nWindowScale = 5\n");
    EXPECT_EQ(testkit::dir_entries(dir_.path()),
              (std::set<std::string>{"brindlewick", "good.sfc", "bad.sfc", "config.ini", "rom.cfg", "saves"}));

    // Once the data folder has a file of its own, that one is read.
    write_text(data + "config.ini", "[Graphics]\nWindowScale = 2\n");
    g_launcher = FakeLauncher{};
    g_launcher.result = 1;
    start({});
    EXPECT_EQ(g_launcher.settings_seen.window_scale, 2);
    EXPECT_EQ(err_.find("Copied"), std::string::npos) << err_;
    ASSERT_EQ(chdir(here), 0);
  }
}

TEST_F(StartupFilesTest, LeftoversOfCutWritesAreRemovedAtStartUp) {
  const std::set<std::string> ours = {"config.ini.tmp-Ab3xYz", "keybinds.ini.tmp-000000", "rom.cfg.tmp-q1W2e3"};
  const std::set<std::string> others = {"config.ini.tmp-abc", "notes.txt.tmp-abcdef", "rom.cfg.tmp-ab_def",
                                        "config.ini.bak"};
  for (const std::string &name : ours) write_text(name, "cut");
  for (const std::string &name : others) write_text(name, "kept");
  ASSERT_EQ(mkdir("saves", 0755), 0);
  write_text("saves/save.srm.tmp-Zz9Zz9", "cut");
  write_text("saves/save3.sav.tmp-AAAAAA", "cut");
  write_text("saves/save.srm.bak", "kept");

  g_launcher.result = 1;
  start({});
  const std::set<std::string> left = testkit::dir_entries(dir_.path());
  for (const std::string &name : ours) EXPECT_EQ(left.count(name), 0u) << name;
  for (const std::string &name : others) EXPECT_EQ(left.count(name), 1u) << name;
  // The save folder is cleaned once game start has set the save root.
  EXPECT_EQ(testkit::dir_entries(dir_.file("saves")).size(), 3u);
  start({"good.sfc"});
  EXPECT_EQ(load(good_), "");
  EXPECT_EQ(testkit::dir_entries(dir_.file("saves")), (std::set<std::string>{"save.srm.bak"}));
}

TEST_F(StartupFilesTest, AFifoIsNeverTakenForTheRomGuessOrTheRememberedRom) {
  ASSERT_EQ(mkfifo("Brindlewick (USA).sfc", 0600), 0);
  ASSERT_EQ(mkdir("roms", 0755), 0);
  write_text("roms/Brindlewick (USA).sfc", "x");
  g_launcher.result = 1;
  start({});
  EXPECT_EQ(g_launcher.guess, "roms/Brindlewick (USA).sfc");

  // A FIFO remembered or given under Skip Launcher is refused at once.
  write_text("config.ini", "[General]\nSkipLauncher = 1\n");
  const std::string fifo = dir_.file("Brindlewick (USA).sfc");
  write_text("rom.cfg", fifo + "\n");
  g_launcher = FakeLauncher{};
  g_launcher.result = 1;
  start({fifo});
  EXPECT_NE(err_.find("[ROM] Explicit ROM rejected (ROM path is not a file: " + fifo + ")"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("[ROM] Remembered ROM invalid (ROM path is not a file: " + fifo + ")"), std::string::npos)
      << err_;
  EXPECT_EQ(g_launcher.calls, 1);
}

TEST_F(StartupFilesTest, FifosInPlaceOfTheSettingsFilesAreNeitherReadNorReplaced) {
  // Without a writer, opening any of these for reading would wait forever.
  ASSERT_EQ(mkfifo("config.ini", 0600), 0);
  ASSERT_EQ(mkfifo("keybinds.ini", 0600), 0);
  g_launcher.result = 1;
  start({});
  struct stat st;
  ASSERT_EQ(stat("config.ini", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "config.ini replaced";
  ASSERT_EQ(stat("keybinds.ini", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "keybinds.ini replaced";
}
