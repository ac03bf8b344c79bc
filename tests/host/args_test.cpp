/*
 * Checks how the host's command line is parsed, which arguments are left over, and the exact text
 * printed for errors and notes. A test builds a writable argument vector in Argv and passes the
 * addresses of its count and pointer to the parser, which fills HostArgs and shrinks the vector to
 * what it did not take. The unknown-option check then runs on that remainder, so it has to come
 * after the parse. Both calls return 1 to go on and 0 to stop; errors go to stderr, the override
 * note to stdout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_args.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

using testkit::ScopedCwd;
using testkit::TempDir;

// Argument vectors the parser can rewrite.
struct Argv {
  // The pointers are taken only after the strings have reached store, since they point into its
  // characters. A copied Argv would still point into the first one, so use each object in place.
  // The closing null is not counted in argc.
  explicit Argv(std::vector<std::string> a) : store(std::move(a)) {
    for (auto &s : store) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    argc = (int)store.size();
    argv = ptrs.data();
  }
  std::vector<std::string> store;
  std::vector<char *> ptrs;
  int argc;
  char **argv;
};

// Compared as a whole with the printed text, so a change to the host's help has to be made here
// too.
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
  // The relative name is expected back as a path with a directory in front. That directory is
  // temporary, so only the last eight characters are compared.
  EXPECT_EQ(std::string(args.rom).substr(std::string(args.rom).size() - 8), "/rom.sfc");
  EXPECT_EQ(args.rom, args.rom_buf);
  // The program name, --weird and the second positional remain: rom.sfc has already taken the ROM
  // place, and s.txt went with --script.
  ASSERT_EQ(a.argc, 3);
  EXPECT_STREQ(a.argv[1], "--weird");
  EXPECT_STREQ(a.argv[2], "second");
  EXPECT_EQ(a.argv[3], nullptr);

  // The capture starts after the parse, so it holds only what the unknown-option check prints: the
  // message, the usage and the caller's closing line.
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(quellforge_host_args_reject_unknown(a.argc, a.argv, nullptr, "see README\n"), 0);
  std::string err = captured.err();
  EXPECT_EQ(err, std::string("unknown option: --weird\n\n") + kUsage + "see README\n");
}

TEST(HostArgs, ErrorsPrintMessageAndUsage) {
  struct Case {
    std::vector<std::string> argv;
    int result;
    std::string err;
  };
  // The second and third rows differ only in --help, which lifts the conflict between the launcher
  // flags: the parse succeeds and prints nothing.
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
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_EQ(quellforge_host_args_parse(&a.argc, &a.argv, &args), c.result);
    EXPECT_EQ(captured.err(), c.err);
  }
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
  testkit::CapturedOutput captured(testkit::kStdout);
  ASSERT_EQ(quellforge_host_args_parse(&a.argc, &a.argv, &args), 1);
  EXPECT_EQ(captured.out(), "note: --rom /r/b.sfc overrides the positional ROM /r/a.sfc\n");
  EXPECT_STREQ(args.rom, "/r/b.sfc");

  // The same path given both ways is no conflict, so no note is expected.
  Argv same({"game", "/r/a.sfc", "--rom", "/r/a.sfc"});
  captured.start(testkit::kStdout);
  ASSERT_EQ(quellforge_host_args_parse(&same.argc, &same.argv, &args), 1);
  EXPECT_EQ(captured.out(), "");
}

// Each call leaves out one of the three pointers, and the parser has to return 0 without using it.
TEST(HostArgs, MissingPiecesGiveZeroSilently) {
  HostArgs args;
  int argc = 0;
  char **argv = nullptr;
  EXPECT_EQ(quellforge_host_args_parse(nullptr, &argv, &args), 0);
  EXPECT_EQ(quellforge_host_args_parse(&argc, nullptr, &args), 0);
  EXPECT_EQ(quellforge_host_args_parse(&argc, &argv, nullptr), 0);
}

}  // namespace
