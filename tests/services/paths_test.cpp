/*
 * Checks how host paths are built from the working directory and from the program's own path, and
 * when the process may move into the program's directory. ExeOverride substitutes the program
 * path, so results do not depend on where the test binary lies, while TempDir and ScopedCwd supply
 * real directories. Anchoring changes the working directory of the whole process, so the tests
 * that expect it to work or to be refused for lack of write access hold a ScopedCwd.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "services/host_paths.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

using testkit::ScopedCwd;
using testkit::TempDir;

// Overrides do not stack: the destructor clears the override instead of bringing back an outer
// one, so code after an inner scope needs its own.
struct ExeOverride {
  explicit ExeOverride(const std::string &p) { quellforge_paths_override_exe(p.c_str()); }
  ~ExeOverride() { quellforge_paths_override_exe(nullptr); }
};

TEST(HostPaths, AbsPath) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  char out[1024];
  // Neither a nor b has been created here, so the dots are resolved in the text of the path, not
  // on disk.
  ASSERT_EQ(quellforge_abspath("a/../b/./rom.sfc", out, sizeof(out)), 1);
  char real[1024];
  ASSERT_TRUE(realpath(dir.path().c_str(), real));
  EXPECT_EQ(std::string(out), std::string(real) + "/b/rom.sfc");
  EXPECT_EQ(quellforge_abspath("", out, sizeof(out)), 0);
  EXPECT_EQ(quellforge_abspath(nullptr, out, sizeof(out)), 0);
  EXPECT_EQ(quellforge_abspath("x", out, 0), 0);
  // Room for three characters and the terminator, too few for an absolute path inside the
  // temporary directory.
  char tiny[4];
  EXPECT_EQ(quellforge_abspath("x", tiny, sizeof(tiny)), 0);
}

TEST(HostPaths, ExeDirPathAndBasename) {
  ExeOverride exe("/opt/games/Brindlewick.EXE");
  char out[64];
  ASSERT_EQ(quellforge_exe_dir_path("config.ini", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "/opt/games/config.ini");
  ASSERT_EQ(quellforge_exe_dir_path("", out, sizeof(out)), 1);
  EXPECT_STREQ(out, "/opt/games/");
  EXPECT_EQ(quellforge_exe_dir_path(nullptr, out, sizeof(out)), 0);
  // The directory /opt/games/ takes 11 characters plus the terminator and would just fit; the file
  // name no longer does.
  char small[12];
  EXPECT_EQ(quellforge_exe_dir_path("config.ini", small, sizeof(small)), 0);
  ASSERT_EQ(quellforge_exe_basename(out, sizeof(out)), 1);
  EXPECT_STREQ(out, "Brindlewick");
  {
    ExeOverride short_name("/x/.exe");  // not longer than 4 characters: kept
    ASSERT_EQ(quellforge_exe_basename(out, sizeof(out)), 1);
    EXPECT_STREQ(out, ".exe");
  }
  {
    ExeOverride bare("brindlewick");  // no separator: directory unknown
    EXPECT_EQ(quellforge_exe_dir_path("x", out, sizeof(out)), 0);
    EXPECT_EQ(quellforge_anchor_to_exe_dir(), 0);
  }
}

TEST(HostPaths, AnchorChangesIntoWritableExeDir) {
  TempDir dir;
  TempDir elsewhere;
  ScopedCwd cwd(elsewhere.path());
  ExeOverride exe(dir.path() + "/brindlewick");
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(quellforge_anchor_to_exe_dir(), 1);
  std::string err = captured.err();
  EXPECT_EQ(err, "[Launcher] Config/saves anchored to '" + dir.path() + "/'.\n");
  char here[1024];
  ASSERT_TRUE(getcwd(here, sizeof(here)));
  // getcwd reports a path without symbolic links, so the expected directory has to be resolved
  // too.
  char real[1024];
  ASSERT_TRUE(realpath(dir.path().c_str(), real));
  EXPECT_STREQ(here, real);
  // The probe file that tests for write access must be gone afterwards.
  EXPECT_NE(access((dir.path() + "/.quellforge_write_probe").c_str(), F_OK), 0);
}

TEST(HostPaths, AnchorRefusesDirectoryWithoutWriteAccess) {
  TempDir elsewhere;
  ScopedCwd cwd(elsewhere.path());
  // A directory that cannot take the probe file (it does not exist; running
  // as root makes permission bits no obstacle).
  std::string missing = elsewhere.path() + "/gone/";
  ExeOverride exe(missing + "brindlewick");
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(quellforge_anchor_to_exe_dir(), 0);
  std::string err = captured.err();
  EXPECT_EQ(err, "[Launcher] Executable directory '" + missing +
                     "' is not writable; config and saves stay in the current directory.\n");
  char here[1024];
  ASSERT_TRUE(getcwd(here, sizeof(here)));
  char real[1024];
  ASSERT_TRUE(realpath(elsewhere.path().c_str(), real));
  EXPECT_STREQ(here, real);
}

}  // namespace
