/*
 * Checks how file names become absolute paths or paths beside the executable, and how the command
 * line is taken apart. The path functions depend on process-wide state, namely the current
 * directory and an override for the executable's own path, so the tests change both through scoped
 * objects. The parser tests hand over a rewritable argument vector, look at the options filled in,
 * and pass what is left to the check for unknown options. Messages are captured and compared as
 * whole strings, so a change of wording shows up here.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host_args.h"
#include "host/host_paths.h"
#include "support/cart_builder.h"

namespace {

using testkit::ScopedCwd;
using testkit::TempDir;

// Sets the executable path for one scope. The destructor clears the override instead of restoring
// an earlier one, so once a nested ExeOverride ends, the outer one is no longer in force either.
struct ExeOverride {
  explicit ExeOverride(const std::string &p) { quellforge_paths_override_exe(p.c_str()); }
  ~ExeOverride() { quellforge_paths_override_exe(nullptr); }
};

TEST(HostPaths, AbsPath) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  char out[1024];
  // The test creates neither a nor b, so the dots have to be resolved from the text alone, without
  // asking the file system.
  ASSERT_EQ(quellforge_abspath("a/../b/./rom.sfc", out, sizeof(out)), 1);
  char real[1024];
  // The working directory comes back with symbolic links resolved, so the temporary directory's
  // name must be resolved too before comparing.
  ASSERT_TRUE(realpath(dir.path().c_str(), real));
  EXPECT_EQ(std::string(out), std::string(real) + "/b/rom.sfc");
  EXPECT_EQ(quellforge_abspath("", out, sizeof(out)), 0);
  EXPECT_EQ(quellforge_abspath(nullptr, out, sizeof(out)), 0);
  EXPECT_EQ(quellforge_abspath("x", out, 0), 0);
  // Four bytes cannot hold the directory plus the name; the call has to fail, not hand back a cut
  // path.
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
  // The whole path is 21 characters. Twelve bytes hold exactly "/opt/games/" and its terminator,
  // so a check of the directory part alone would wrongly pass.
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
  // Both directories are declared before cwd and exe, so they are destroyed last, after the
  // working directory scope has ended.
  TempDir elsewhere;
  ScopedCwd cwd(elsewhere.path());
  ExeOverride exe(dir.path() + "/brindlewick");
  testing::internal::CaptureStderr();
  EXPECT_EQ(quellforge_anchor_to_exe_dir(), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[Launcher] Config/saves anchored to '" + dir.path() + "/'.\n");
  char here[1024];
  ASSERT_TRUE(getcwd(here, sizeof(here)));
  char real[1024];
  ASSERT_TRUE(realpath(dir.path().c_str(), real));
  EXPECT_STREQ(here, real);
  // Writability is tried out with a probe file, which must be gone again afterwards.
  EXPECT_NE(access((dir.path() + "/.quellforge_write_probe").c_str(), F_OK), 0);
}

TEST(HostPaths, AnchorRefusesDirectoryWithoutWriteAccess) {
  TempDir elsewhere;
  ScopedCwd cwd(elsewhere.path());
  // A directory that cannot take the probe file (it does not exist; running
  // as root makes permission bits no obstacle).
  std::string missing = elsewhere.path() + "/gone/";
  ExeOverride exe(missing + "brindlewick");
  testing::internal::CaptureStderr();
  EXPECT_EQ(quellforge_anchor_to_exe_dir(), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[Launcher] Executable directory '" + missing +
                     "' is not writable; config and saves stay in the current directory.\n");
  char here[1024];
  ASSERT_TRUE(getcwd(here, sizeof(here)));
  char real[1024];
  ASSERT_TRUE(realpath(elsewhere.path().c_str(), real));
  EXPECT_STREQ(here, real);
}

// Argument vectors the parser can rewrite.
struct Argv {
  // The pointers are taken only once the strings are in their final place, since short strings
  // keep their text inside the object and would move with it. For the same reason argv is set
  // after the last push_back, which may reallocate ptrs.
  explicit Argv(std::vector<std::string> a) : store(std::move(a)) {
    for (auto &s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    argc = (int)store.size();
    argv = ptrs.data();
  }
  std::vector<std::string> store;
  std::vector<char *> ptrs;
  // Counts the strings without the closing null pointer, as main receives it.
  int argc;
  char **argv;
};

// Compared character by character with the parser's output, so any change to the help text has to
// be made here as well.
const char kUsage[] =
    "usage: game [options] [<rom>]\n\n"
    "  <rom>                 ROM to run. Optional: the launcher or a\n"
    "                        cached rom.cfg supplies one otherwise.\n"
    "  --rom <path>          the same thing under a flag, for callers\n"
    "                        that build a command line programmatically.\n"
    "  --no-launcher         boot straight into the game.\n"
    "  --launcher            force the launcher even with a ROM given.\n"
    "  --config <path>       use this config.ini instead of anchoring to\n"
    "                        the executable's directory.\n"
    "  --paused              start paused.\n"
    "  --script <path>       run an input script.\n"
    "  --framedump <dir>     write frames to this directory.\n"
    "  --help, -h            this message.\n";

TEST(HostArgs, TakesKnownOptionsAndLeavesTheRest) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  Argv a({"game", "--paused", "--weird", "rom.sfc", "second", "--script", "s.txt", "--launcher"});
  HostArgs args;
  ASSERT_EQ(quellforge_host_args_parse(&a.argc, &a.argv, &args), 1);
  EXPECT_EQ(args.paused, 1);
  EXPECT_EQ(args.launcher, 1);
  ASSERT_TRUE(args.rom);
  EXPECT_EQ(std::string(args.rom).substr(std::string(args.rom).size() - 8), "/rom.sfc");
  // rom points into the buffer inside args itself, so it is valid only as long as args is, and a
  // plain copy of the struct would still point at the original.
  EXPECT_EQ(args.rom, args.rom_buf);
  // Of eight entries the parser takes five: --paused, rom.sfc, --script with its value, and
  // --launcher. The rest moves up in order, with the null pointer behind it.
  ASSERT_EQ(a.argc, 3);
  EXPECT_STREQ(a.argv[1], "--weird");
  EXPECT_STREQ(a.argv[2], "second");
  EXPECT_EQ(a.argv[3], nullptr);

  testing::internal::CaptureStderr();
  // With no program name given, the usage text falls back to "game".
  EXPECT_EQ(quellforge_host_args_reject_unknown(a.argc, a.argv, nullptr, "see README\n"), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, std::string("unknown option: --weird\n\n") + kUsage + "see README\n");
}

TEST(HostArgs, ErrorsPrintMessageAndUsage) {
  struct Case {
    std::vector<std::string> argv;
    int result;
    std::string err;
  };
  const Case cases[] = {
      {{"game", "--rom"}, 0, std::string("--rom requires a path\n\n") + kUsage},
      {{"game", "--launcher", "--no-launcher"}, 0,
       std::string("--launcher and --no-launcher are mutually exclusive\n\n") + kUsage},
      {{"game", "--launcher", "--no-launcher", "--help"}, 1, ""},
      {{"game", "-"}, 1, ""},
  };
  for (const auto &c : cases) {
    Argv a(c.argv);
    HostArgs args;
    testing::internal::CaptureStderr();
    EXPECT_EQ(quellforge_host_args_parse(&a.argc, &a.argv, &args), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
  // Help wins over the conflict between the two launcher options, so the player still gets the
  // message asked for.
  Argv a({"game", "--launcher", "--no-launcher", "--help"});
  HostArgs args;
  ASSERT_EQ(quellforge_host_args_parse(&a.argc, &a.argv, &args), 1);
  EXPECT_EQ(args.help, 1);
  // "-" alone is not an option for the unknown-option check.
  Argv dash({"game", "-"});
  ASSERT_EQ(quellforge_host_args_parse(&dash.argc, &dash.argv, &args), 1);
  EXPECT_EQ(quellforge_host_args_reject_unknown(dash.argc, dash.argv, "game", nullptr), 1);
}

TEST(HostArgs, RomFlagOverridesPositionalWithNote) {
  Argv a({"game", "/r/a.sfc", "--rom", "/r/b.sfc"});
  HostArgs args;
  testing::internal::CaptureStdout();
  ASSERT_EQ(quellforge_host_args_parse(&a.argc, &a.argv, &args), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "note: --rom /r/b.sfc overrides the positional ROM /r/a.sfc\n");
  EXPECT_STREQ(args.rom, "/r/b.sfc");

  // Naming the same file twice overrides nothing, so no note is due.
  Argv same({"game", "/r/a.sfc", "--rom", "/r/a.sfc"});
  testing::internal::CaptureStdout();
  ASSERT_EQ(quellforge_host_args_parse(&same.argc, &same.argv, &args), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(HostArgs, MissingPiecesGiveZeroSilently) {
  HostArgs args;
  int argc = 0;
  char **argv = nullptr;
  // Each call leaves out one of the three pointers.
  EXPECT_EQ(quellforge_host_args_parse(nullptr, &argv, &args), 0);
  EXPECT_EQ(quellforge_host_args_parse(&argc, nullptr, &args), 0);
  EXPECT_EQ(quellforge_host_args_parse(&argc, &argv, nullptr), 0);
}

}  // namespace
