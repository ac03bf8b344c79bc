// What every binding store does when its file cannot be written or cannot
// be read: the old file stays byte for byte, and one line says so.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/binds/gb_binds.h"
#include "launcher/binds/genesis_binds.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/binds/psx_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "support/file_faults.h"
#include "tests/launcher/isolated.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;
using testkit::write_text;

struct StoreCase {
  const char *tag;
  const char *file;
  const char *old_text;  // a file the store reads without rewriting it
  std::function<void(const char *path)> load, change;
};

std::vector<StoreCase> store_cases() {
  return {
      {"[pad_binds]", "input.ini", "[mapping]\nls_up = lefty-\n", [](const char *p) { kui_psx_pad_binds_init(p); },
       [](const char *p) { kui_psx_pad_binds_remember(p, "0300aaaa", "Pad", 30); }},
      {"[psx_binds]", "keybinds.ini", "[player1]\ncross = X\n", [](const char *p) { kui_psx_binds_init(p); },
       [](const char *p) { kui_psx_binds_set(p, 0, 6, SDL_SCANCODE_SPACE); }},
      {"[n64_binds]", "input.cfg", "kb.A.0=key:4\n", [](const char *p) { kui_n64_binds_init(p); },
       [](const char *p) { kui_n64_binds_set(p, 0, 0, 0, 1, SDL_SCANCODE_SPACE); }},
      {"[genesis_binds]", "settings.ini", "[video]\nscale = 2\n", [](const char *p) { kui_genesis_binds_init(p); },
       [](const char *p) { kui_genesis_binds_set_key(p, 0, 0, SDL_SCANCODE_SPACE); }},
      {"[gb_binds]", "runtime_prefs.ini", "volume=1\n", [](const char *p) { kui_gb_binds_init(p); },
       [](const char *p) { kui_gb_binds_set(p, 0, SDL_SCANCODE_SPACE); }},
  };
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

STORE_TEST(StoreFiles, AFailedRewriteKeepsTheOldFileAndSaysSoOnce) {
  for (const StoreCase &c : store_cases()) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(write_text(c.file, c.old_text));
    c.load(c.file);
    const std::set<std::string> before = testkit::dir_entries(".");
    testing::internal::CaptureStderr();
    {
      testkit::ScopedFileSizeLimit cap(64);
      c.change(c.file);
    }
    const std::vector<std::string> err = lines_of(testing::internal::GetCapturedStderr());
    EXPECT_EQ(slurp(c.file), c.old_text);
    EXPECT_EQ(testkit::dir_entries("."), before) << "no temporary file is left";
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(err[0], std::string(c.tag) + " could not write " + c.file + ": File too large");
  }
  // The NES store writes a new file whole; one cut short leaves nothing.
  testing::internal::CaptureStderr();
  {
    testkit::ScopedFileSizeLimit cap(64);
    kui_nes_binds_init("nes.ini");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[nes_binds] could not write nes.ini: File too large\n");
  EXPECT_FALSE(file_exists("nes.ini"));
  EXPECT_EQ(kui_nes_binds_get("nes.ini", 0, 0), SDL_SCANCODE_UP) << "the defaults stay in memory";
}

bool is_fifo(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

STORE_TEST(StoreFiles, AFileThatCannotBeReadIsNeverReplaced) {
  // A named pipe stands for any file that is there but cannot be read
  // (permissions do not stop root).
  std::vector<StoreCase> cases = store_cases();
  cases.push_back({"[nes_binds]", "nes.ini", "", [](const char *p) { kui_nes_binds_init(p); },
                   [](const char *p) {
                     kui_nes_binds_set(p, 0, 0, SDL_SCANCODE_SPACE);
                     kui_nes_zapper_set(p, 0, 0);
                   }});
  for (const StoreCase &c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_EQ(mkfifo(c.file, 0600), 0);
    testing::internal::CaptureStderr();
    c.load(c.file);
    c.change(c.file);
    const std::vector<std::string> err = lines_of(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(is_fifo(c.file)) << "replaced";
    EXPECT_FALSE(err.empty());
    for (const std::string &line : err) EXPECT_EQ(line, std::string(c.tag) + " " + c.file + " cannot be read; it is left as it is");
  }
}

STORE_TEST(StoreFiles, APadStoreThatCouldNotReadItsFileNeverWritesIt) {
  // The file comes back readable after the load: the store still holds only
  // defaults, so it must not write them over the file.
  ASSERT_EQ(mkfifo("input.ini", 0600), 0);
  testing::internal::CaptureStderr();
  kui_psx_pad_binds_known_count("input.ini");
  unlink("input.ini");
  write_text("input.ini", "[gamepads]\n0a = Mine\n[mapping]\nls_up = lefty-\n");
  kui_psx_pad_binds_remember("input.ini", "0b", "Other", 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(slurp("input.ini"), "[gamepads]\n0a = Mine\n[mapping]\nls_up = lefty-\n");
  kui_psx_pad_binds_init("input.ini");
  char name[64];
  kui_psx_pad_binds_name("input.ini", "0a", name, sizeof(name));
  EXPECT_STREQ(name, "Mine") << "a new load reads it again";
}

}  // namespace
