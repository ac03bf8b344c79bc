// Start-up's choice between playing at once and the launcher, the launcher
// call (title, guess, descriptor), the settings write-back and rom.cfg.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "startup_support.h"
#include "support/captured_output.h"

using namespace startup_test;
using testkit::read_text;
using testkit::write_text;

namespace {

// The line for a launcher opened without the --launcher flag; with the flag the text differs.
// Tests compare it as part of the whole output, so an extra line would show up as well.
const char kLauncherLine[] = "[Launcher] Opening native Brindlewick launcher...\n";

}  // namespace

TEST_F(StartupTest, NoRomAnywhereOpensLauncherWithEmptyGuessAndEndsQuietly) {
  // Whatever the launcher answers besides "quit" or "no window", without a
  // path there is nothing to play: exit 0 without another word.
  struct Case {
    int result;
    const char *out_path;
  };
  for (const Case c : {Case{0, ""}, Case{3, ""}}) {
    SCOPED_TRACE(c.result);
    // Each start that reaches the launcher writes config.ini back, so the file from the round
    // before is removed.
    remove("config.ini");
    // The fake counts its calls and keeps what it was given. Without a new one, the count of 1
    // below would fail in the second round.
    g_launcher = FakeLauncher{};
    g_launcher.result = c.result;
    g_launcher.out_path = c.out_path;
    DesktopStartup r = start({});
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(g_launcher.calls, 1);
    EXPECT_EQ(g_launcher.guess, "");
    // The three escaped bytes are the UTF-8 form of a long dash. The blank after them also ends
    // the last hex escape.
    EXPECT_EQ(g_launcher.title, "Brindlewick \xE2\x80\x94 Launcher");
    EXPECT_EQ(g_launcher.exe_folder, dir_.path() + "/");
    EXPECT_TRUE(g_launcher.settings_is_global);
    EXPECT_EQ(g_launcher.out_size, 1024u);
    EXPECT_EQ(out_, banner() + kLauncherLine);
    EXPECT_FALSE(testkit::read_text("rom.cfg").size());
  }
}

TEST_F(StartupTest, CommandLineRomThatVerifiesStartsAtOnceWithItsAbsolutePath) {
  DesktopStartup r = start({"good.sfc"});
  ASSERT_TRUE(r.play);
  // The argument was relative, but the result is absolute, so it does not depend on the working
  // directory later on.
  EXPECT_EQ(std::string(r.path), good_);
  EXPECT_EQ(g_launcher.calls, 0);
  EXPECT_EQ(out_, banner() + "[ROM] Verified from command line: " + good_ + "\n");
  // A direct start writes neither rom.cfg nor config.ini.
  EXPECT_EQ(read_text("rom.cfg"), "");
  EXPECT_EQ(read_text("config.ini"), "");
}

TEST_F(StartupTest, LauncherFlagSkipsVerificationAndOffersTheRomAsGuess) {
  g_launcher.result = 0;  // play without a path of its own: the guess is played
  DesktopStartup r = start({"good.sfc", "--launcher"});
  EXPECT_EQ(g_launcher.calls, 1);
  // No ROM was checked before the launcher opened. The path is passed on as a guess, and choosing
  // it is left to the launcher.
  EXPECT_EQ(g_launcher.verifications_before, 0);
  EXPECT_EQ(g_launcher.guess, good_);
  EXPECT_EQ(out_, banner() + "[Launcher] Opening native Brindlewick launcher (--launcher)...\n");
  ASSERT_TRUE(r.play);
  EXPECT_EQ(std::string(r.path), good_);
  // The start only marks the path to be remembered; rom.cfg is not touched at this point.
  EXPECT_TRUE(r.remember);
  EXPECT_EQ(read_text("rom.cfg"), "");  // written once game start has verified it
}

TEST_F(StartupTest, HelpPrintsTheUsageAndAnUnknownOptionIsRefusedBeforeAnythingElse) {
  // Even with Skip Launcher on and a remembered ROM that verifies, neither
  // starts anything, reads a ROM or writes a file.
  write_text("config.ini", "[General]\nSkipLauncher = 1\n");
  write_text("rom.cfg", good_ + "\n");
  // For a refused option out_start is empty and the test relies on err, which has to match in
  // full. For the help it is the first line of the usage, and err must be empty.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char *out_start;  // the start of standard output
    const char *err;        // the whole of standard error
  };
  // The rows also fix some finer points: help wins even after a ROM path, --launcher takes no
  // value, and naming the same ROM twice is still more than one path. Help ends with status 0 and
  // a refusal with 2.
  const Case cases[] = {
      {{"--help"}, 0, "usage: brindlewick [--launcher] [<rom>]\n", ""},
      {{"good.sfc", "-h"}, 0, "usage: brindlewick [--launcher] [<rom>]\n", ""},
      {{"--config", "other.ini"}, 2, "", "brindlewick: unknown option '--config' (see --help)\n"},
      {{"good.sfc", "--launcher=1"}, 2, "", "brindlewick: unknown option '--launcher=1' (see --help)\n"},
      {{"-x"}, 2, "", "brindlewick: unknown option '-x' (see --help)\n"},
      {{"good.sfc", "other.sfc"}, 2, "",
       "brindlewick: more than one ROM path ('good.sfc', 'other.sfc'); give one (see --help)\n"},
      {{"good.sfc", "--launcher", "good.sfc"}, 2, "",
       "brindlewick: more than one ROM path ('good.sfc', 'good.sfc'); give one (see --help)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    g_launcher = FakeLauncher{};
    g_verify_calls = 0;
    DesktopStartup r = start(c.args);
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, c.status);
    // rfind with position 0 can match only at the start, so this is a prefix test. An empty
    // out_start passes it with any output.
    EXPECT_EQ(out_.rfind(c.out_start, 0), 0u) << out_;
    EXPECT_EQ(err_, c.err);
    EXPECT_EQ(g_launcher.calls, 0);
    EXPECT_EQ(g_verify_calls, 0);
    EXPECT_EQ(read_text("config.ini"), "[General]\nSkipLauncher = 1\n");
  }
  // The usage names the ROM, the launcher switch and the environment
  // switches.
  start({"--help"});
  // Each word must occur somewhere in the help text, so a switch dropped from the usage is noticed
  // here.
  for (const char *word : {"<rom>", "--launcher", "--help, -h", "SDL_VIDEODRIVER", "LNG_SCRIPT", "LNG_SMOKE_FRAMES",
                           "LNG_BOOT_TIMING", "LNG_FORCE_SCALE", "LNG_FORCE_USABLE_BOUNDS", "LNG_NAV_ALWAYS"})
    EXPECT_NE(out_.find(word), std::string::npos) << word;
}

TEST_F(StartupTest, NoDisplayEndsTheStartInOneLineBeforeAnythingElse) {
  write_text("config.ini", "[General]\nSkipLauncher = 1\n");
  write_text("rom.cfg", good_ + "\n");
  // A copy of the usual test hooks with one of them replaced, so that the shared set stays as it
  // is for other tests.
  DesktopHooks hooks = kTestHooks;
  hooks.display_available = [](char *why, size_t size) {
    snprintf(why, size, "%s", "No display found (because).");
    return false;
  };
  // The first element names its type because the loop takes the element type of the list from it;
  // the braces after it could not supply one.
  for (const std::vector<std::string> &args : {std::vector<std::string>{}, {"good.sfc"}, {"--launcher"}}) {
    DesktopStartup r{};
    testkit::CapturedOutput captured;
    // The strings own the text that argv points into, so all of them must be in place before the
    // first pointer is taken. A later insertion could move them and leave the pointers dangling.
    std::vector<std::string> storage = {exe_};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : storage) argv.push_back(a.data());
    // The list ends with a null pointer, as main's argv does. It is not part of the count, which
    // comes from storage.
    argv.push_back(nullptr);
    desktop_startup((int)storage.size(), argv.data(), &hooks, &r);
    // Not even the banner appears, so the display is checked before the first output. The hook's
    // reason goes to standard error with a line feed added.
    EXPECT_EQ(captured.out(), "");
    EXPECT_EQ(captured.err(), "No display found (because).\n");
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(g_launcher.calls, 0);
    EXPECT_EQ(g_verify_calls, 0);
  }
}

TEST_F(StartupTest, LauncherThatCannotOpenEndsTheStartInsteadOfPlayingTheGuess) {
  // Neither the rejected command-line ROM nor the remembered one is played.
  write_text("rom.cfg", good_ + "\n");
  for (const std::vector<std::string> &args : {std::vector<std::string>{"bad.sfc"}, {}, {"--launcher", "good.sfc"}}) {
    g_launcher = FakeLauncher{};
    // Result 2 stands for a launcher that could not open. Unlike a quit, which ends with status 0,
    // it ends with status 1, and the ROM passed as guess is not played.
    g_launcher.result = 2;
    DesktopStartup r = start(args);
    EXPECT_EQ(g_launcher.calls, 1);
    EXPECT_FALSE(r.play);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(err_.find("[Launcher] The launcher did not open (see above); the game is not started.\n"),
              std::string::npos)
        << err_;
    // The thirteen keys are written back all the same.
    EXPECT_NE(read_text("config.ini").find("SkipLauncher = 0"), std::string::npos);
  }
}

TEST_F(StartupTest, RejectedCommandLineRomWithSkipLauncherPlaysTheRememberedRom) {
  write_text("config.ini", "[General]\nSkipLauncher = 1\n");
  write_text("rom.cfg", good_ + "\n");
  DesktopStartup r = start({"bad.sfc"});
  // The rejection is reported first, and then the remembered ROM is tried. As Skip Launcher is on
  // and that ROM verifies, the launcher is not called.
  EXPECT_EQ(err_.find("[ROM] Explicit ROM rejected (ROM SHA-256 verification mismatch! Expected Brindlewick (USA).), "
                      "opening launcher...\n") != std::string::npos,
            true)
      << err_;
  EXPECT_EQ(out_, banner() + "[ROM] Verified from remembered cache (Skip Launcher active): " + good_ + "\n");
  EXPECT_EQ(g_launcher.calls, 0);
  ASSERT_TRUE(r.play);
  EXPECT_EQ(std::string(r.path), good_);
  // rom.cfg still names the remembered ROM; the rejected one has not replaced it.
  EXPECT_EQ(read_text("rom.cfg"), good_ + "\n");
}

TEST_F(StartupTest, BoardWithoutTheDsp1IsRefusedBeforeTheDecisionAndOpensTheLauncher) {
  // Right-sized images whose digests match (the expectation is made for
  // each) but whose board game start refuses: a plain LoROM and HiROM, and
  // a LoROM with a DSP-1 chip type on an unsupported map. The launcher
  // opens over the file, and nothing is remembered.
  const std::vector<uint8_t> images[] = {
      testkit::CartBuilder::lorom(512 * 1024).build(),
      testkit::CartBuilder::hirom().build(),
      testkit::CartBuilder::lorom(512 * 1024).map_mode(0x20).cart_type(0x05).build(),
  };
  for (const std::vector<uint8_t> &image : images) {
    // Each image goes through both ways in: named on the command line, and remembered in rom.cfg
    // with Skip Launcher on. The outcome is the same apart from the wording of the message and the
    // rom_guess_named flag.
    for (bool remembered : {false, true}) {
      SCOPED_TRACE(remembered ? "remembered under Skip Launcher" : "command line");
      g_launcher = FakeLauncher{};
      g_launcher.result = 1;
      // The expected digests are taken from this very image, so the digest check cannot be what
      // refuses it. That leaves the board as the reason, which the message confirms.
      g_expect = expect_for(image);
      const std::string path = dir_.file("plain.sfc");
      testkit::write_file(path, image);
      write_text("config.ini", remembered ? "[General]\nSkipLauncher = 1\n" : "");
      write_text("rom.cfg", remembered ? path + "\n" : "");
      DesktopStartup r = start(remembered ? std::vector<std::string>{} : std::vector<std::string>{"plain.sfc"});
      const std::string line = remembered ? "[ROM] Remembered ROM invalid (ROM does not have DSP-1 coprocessor!), "
                                            "opening launcher...\n"
                                          : "[ROM] Explicit ROM rejected (ROM does not have DSP-1 coprocessor!), "
                                            "opening launcher...\n";
      EXPECT_NE(err_.find(line), std::string::npos) << err_;
      EXPECT_EQ(out_.find("[ROM] Verified"), std::string::npos) << out_;
      EXPECT_EQ(g_launcher.calls, 1);
      EXPECT_EQ(g_launcher.guess, path);
      EXPECT_EQ(g_launcher.descriptor.rom_guess_named, remembered ? 0 : 1) << "named on the command line";
      EXPECT_FALSE(r.play);
      // rom.cfg is as the round set it up: a refused ROM is neither added to it nor removed from
      // it.
      EXPECT_EQ(read_text("rom.cfg"), remembered ? path + "\n" : "");
    }
  }
  // The game's own board still starts at once.
  g_expect = expect_for(good_image_);
  // The last round left Skip Launcher on. Clearing the file makes the next start depend on the
  // command-line ROM alone.
  write_text("config.ini", "");
  EXPECT_TRUE(start({"good.sfc"}).play);
}

// A command-line file that cannot be opened opens the launcher over that
// file, named as the player's own choice, not over the remembered ROM.
TEST_F(StartupTest, MissingCommandLineRomIsTheLaunchersGuess) {
  // A good remembered ROM is put in place on purpose: it must not displace the missing file as the
  // guess.
  write_text("rom.cfg", good_ + "\n");
  g_launcher.result = 1;
  const std::string missing = dir_.file("missing.sfc");
  DesktopStartup r = start({"missing.sfc"});
  EXPECT_NE(err_.find("[ROM] Explicit ROM rejected (Cannot open ROM file: " + missing + "), opening launcher...\n"),
            std::string::npos)
      << err_;
  EXPECT_EQ(g_launcher.calls, 1);
  // The guess is the full path even though the file does not exist, so building it does not need
  // the file to be there.
  EXPECT_EQ(g_launcher.guess, missing);
  EXPECT_EQ(g_launcher.descriptor.rom_guess_named, 1);
  EXPECT_FALSE(r.play);
  EXPECT_EQ(read_text("rom.cfg"), good_ + "\n");

  // Without a ROM on the command line the remembered one is the guess.
  g_launcher = FakeLauncher{};
  g_launcher.result = 1;
  start({});
  EXPECT_EQ(g_launcher.guess, good_);
  // The flag tells the launcher where the guess came from: 1 for a ROM on the command line, 0 for
  // the one taken from rom.cfg.
  EXPECT_EQ(g_launcher.descriptor.rom_guess_named, 0);
}

TEST_F(StartupTest, RememberedRomIsIgnoredWithoutSkipLauncherOrWithTheFlag) {
  write_text("rom.cfg", good_ + "\n");
  // Two separate reasons to open the launcher. Without the flag Skip Launcher is off; with the
  // flag it is on, but --launcher overrides it.
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag);
    write_text("config.ini", flag ? "[General]\nSkipLauncher = 1\n" : "");
    g_launcher = FakeLauncher{};
    g_launcher.result = 1;
    start(flag ? std::vector<std::string>{"--launcher"} : std::vector<std::string>{});
    EXPECT_EQ(g_launcher.calls, 1);
    // The remembered ROM is good, yet it is not verified before the launcher opens, since it is
    // only offered there.
    EXPECT_EQ(g_launcher.verifications_before, 0);
    EXPECT_EQ(g_launcher.guess, good_);  // the remembered path is the guess
  }
}

TEST_F(StartupTest, InvalidRememberedRomUnderSkipLauncherOpensTheLauncher) {
  write_text("config.ini", "[General]\nSkipLauncher = 1\n");
  write_text("rom.cfg", bad_ + "\n");
  g_launcher.result = 1;
  start({});
  EXPECT_NE(err_.find("[ROM] Remembered ROM invalid (ROM SHA-256 verification mismatch! Expected Brindlewick "
                      "(USA).), opening launcher...\n"),
            std::string::npos)
      << err_;
  EXPECT_EQ(g_launcher.calls, 1);
  // A ROM that fails verification is still offered as the guess, so the launcher opens over the
  // file the message speaks of.
  EXPECT_EQ(g_launcher.guess, bad_);
}

TEST_F(StartupTest, GuessFallsBackToTheFirstReadableDefaultFile) {
  ASSERT_EQ(mkdir("roms", 0755), 0);
  // One byte is enough, because a default file is only looked for here and not verified. The name
  // is passed on as a relative path, unlike a ROM from the command line.
  write_text("roms/Brindlewick (USA).sfc", "x");
  g_launcher.result = 1;
  start({});
  EXPECT_EQ(g_launcher.guess, "roms/Brindlewick (USA).sfc");
  // The files appear in reverse order of preference, so each new one has to take over from the
  // last: the .sfc beside the executable comes before the .smc, and both come before the roms
  // folder.
  write_text("Brindlewick (USA).smc", "x");
  start({});
  EXPECT_EQ(g_launcher.guess, "Brindlewick (USA).smc");
  write_text("Brindlewick (USA).sfc", "x");
  start({});
  EXPECT_EQ(g_launcher.guess, "Brindlewick (USA).sfc");
}

// Covers what follows from each launcher result: 0 plays the launcher's path, or the guess if that
// path is empty; 3 plays the guess whatever the path says; 1 plays nothing.
TEST_F(StartupTest, LauncherResultDecidesWhatIsPlayedAndRemembered) {
  // The command-line ROM (rejected) is the guess; the launcher's path counts
  // only with result 0.
  struct Case {
    int result;
    const char *out_path;
    bool play;
    bool play_out_path;
  };
  const Case cases[] = {
      {0, "/chosen/by/launcher.sfc", true, true},
      {0, "", true, false},
      {3, "/relaunch/path.sfc", true, false},
      {1, "/chosen/by/launcher.sfc", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "result " << c.result << " out '" << c.out_path << "'");
    remove("rom.cfg");
    g_launcher = FakeLauncher{};
    g_launcher.result = c.result;
    g_launcher.out_path = c.out_path;
    DesktopStartup r = start({"bad.sfc"});
    EXPECT_EQ(g_launcher.guess, bad_);
    EXPECT_EQ(r.play, c.play);
    EXPECT_EQ(r.status, 0);
    // Works out the path from the two flags of the row. For result 3 play is true and
    // play_out_path false, so bad_ is expected and "/relaunch/path.sfc" is ignored. With play
    // false the path has to be empty.
    const std::string expect = c.play ? (c.play_out_path ? c.out_path : bad_) : "";
    EXPECT_EQ(std::string(r.path), expect);
    // Whatever is to be played is also marked to be remembered, while rom.cfg itself stays empty
    // at this stage.
    EXPECT_EQ(r.remember, c.play);
    EXPECT_EQ(read_text("rom.cfg"), "");
    const bool quit_line = out_.find("[Launcher] User exited launcher.\n") != std::string::npos;
    EXPECT_EQ(quit_line, c.result == 1);
  }
}

TEST_F(StartupTest, ThirteenKeysAreWrittenBackInOrderEvenWhenThePlayerQuits) {
  write_text("config.ini", "# mine\n[Graphics]\nWindowScale = 5\nOutputMethod = OpenGL\n");
  g_launcher.result = 1;
  // Stands in for the player's changes: the fake launcher applies them to the settings it was
  // handed, and the write-back then has to pick them up although the launcher reports a quit.
  g_launcher.edit = [](HostSettings *s) {
    s->window_scale = 8;  // the launcher offers more than the host reads
    s->display_aspect = 7;
    s->linear_filtering = 5;
    s->skip_launcher = 2;
    s->volume = 55;
    s->source[0] = 0;
    s->deadzone[1] = 35;
    snprintf(s->pad_guid[0], sizeof(s->pad_guid[0]), "%s", "03000000de280000ff11000001000000");
  };
  DesktopStartup r = start({});
  EXPECT_FALSE(r.play);
  EXPECT_EQ(r.status, 0);
  // The launcher saw the 5 from the file, so config.ini was read before the call. The 8 set by the
  // edit shows up only in the file.
  EXPECT_EQ(g_launcher.settings_seen.window_scale, 5);  // read before the call
  EXPECT_EQ(out_, banner() + kLauncherLine + "[Launcher] User exited launcher.\n");
  // WindowScale is replaced where it stood, and the other [Graphics] keys follow after
  // OutputMethod. The missing sections come behind it in a fixed order. Values are put into form
  // on the way: skip_launcher 2 and linear_filtering 5 become 1, and display_aspect 7, which has
  // no name, becomes 4:3.
  EXPECT_EQ(read_text("config.ini"),
            "# mine\n"
            "[Graphics]\n"
            "WindowScale = 8\n"
            "OutputMethod = OpenGL\n"
            "Fullscreen = 0\n"
            "LinearFiltering = 1\n"
            "DisplayAspect = 4:3\n"
            "\n"
            "[General]\n"
            "SkipLauncher = 1\n"
            "\n"
            "[Sound]\n"
            "Volume = 55\n"
            "AudioFreq = 44100\n"
            "\n"
            "[Controller]\n"
            "SourceP1 = 0\n"
            "GuidP1 = 03000000de280000ff11000001000000\n"
            "DeadzoneP1 = 10\n"
            "SourceP2 = 1\n"
            "GuidP2 = \n"
            "DeadzoneP2 = 35\n");
  EXPECT_EQ(read_text("rom.cfg"), "");
}

TEST_F(StartupTest, WriteBackGoesToTheConfigBesideTheExecutable) {
  // Started from elsewhere: the working directory follows the executable.
  testkit::TempDir elsewhere;
  // Declared after elsewhere and so destroyed before it: the working directory is left before the
  // temporary folder goes away.
  testkit::ScopedCwd away(elsewhere.path());
  g_launcher.result = 1;
  start({});
  EXPECT_NE(read_text(dir_.file("config.ini")).find("[Controller]\n"), std::string::npos);
  // The folder the program was started from gets no config.ini; the first check alone would not
  // notice a second copy there.
  EXPECT_EQ(read_text(elsewhere.file("config.ini")), "");
}

TEST_F(StartupTest, DescriptorNamesTheGameTheConsoleAndTheFilesAndNothingElse) {
  g_launcher.result = 1;
  start({});
  ASSERT_TRUE(g_launcher.had_descriptor);
  // Works on a copy, because a second copy made from it is cleared field by field further down.
  LauncherHostDescriptor d = g_launcher.descriptor;
  EXPECT_STREQ(d.title, "Brindlewick");
  EXPECT_STREQ(d.region, "USA");
  EXPECT_EQ(d.expected_crc32, g_expect.crc32[0]);
  EXPECT_EQ(d.has_expected_crc32, 1);
  EXPECT_EQ(d.expected_crc32_alt, g_expect.crc32[1]);
  EXPECT_EQ(d.has_expected_crc32_alt, 1);
  ASSERT_NE(d.expected_sha256, nullptr);
  // The member points to a whole 32-byte digest, so it is dereferenced once to compare the bytes
  // themselves. The count of 1 says that a single digest follows.
  EXPECT_EQ(memcmp(*d.expected_sha256, g_expect.sha256, 32), 0);
  EXPECT_EQ(d.expected_sha256_count, 1u);
  EXPECT_EQ(d.players, 2);
  EXPECT_STREQ(d.console_name, "SUPER NINTENDO");
  EXPECT_EQ(d.console_id, nullptr);
  EXPECT_EQ(std::string(d.config_path), dir_.file("config.ini"));
  EXPECT_EQ(std::string(d.keybinds_path), dir_.file("keybinds.ini"));
  EXPECT_STREQ(d.media_label, "ROM");
  ASSERT_EQ(d.aspect_label_count, 3);
  EXPECT_STREQ(d.aspect_labels[0], "4:3 (CRT)");
  EXPECT_STREQ(d.aspect_labels[1], "8:7 (Square pixels)");
  EXPECT_STREQ(d.aspect_labels[2], "1:1 (Square frame)");
  EXPECT_STREQ(d.rom_cache_name, "rom.cfg");
  EXPECT_STREQ(d.aspect_title, "Aspect ratio");
  EXPECT_STREQ(d.aspect_help, "4:3 recreates standard CRT TV. 8:7 uses square pixels. 1:1 presents a square frame.");
  // What the game window honours: rewind, the two renderers, the
  // fast-forward speed and the launcher over the running game.
  EXPECT_EQ(d.offers_rewind, 1);
  EXPECT_EQ(d.offers_renderer, 1);
  ASSERT_EQ(d.renderer_count, 2);
  EXPECT_STREQ(d.renderer_ids[0], "line");
  EXPECT_STREQ(d.renderer_ids[1], "layer");
  EXPECT_STREQ(d.renderer_labels[1], "Fast");
  EXPECT_NE(d.renderer_note, nullptr);
  EXPECT_EQ(d.fast_forward_min, 2);
  EXPECT_EQ(d.fast_forward_max, 8);
  EXPECT_EQ(d.hotkey_panel, 1);
  EXPECT_EQ(d.resume_mode, 0);

  // Every other byte stays zero: no callbacks, other capabilities or tables.
  LauncherHostDescriptor rest = d;
  // Each field checked above is cleared, and what remains must equal an empty descriptor. A field
  // that is newly filled in makes this fail until the test names it too, so capabilities cannot be
  // offered unnoticed.
  rest.title = rest.region = nullptr;
  rest.expected_crc32 = 0;
  rest.has_expected_crc32 = 0;
  rest.expected_crc32_alt = 0;
  rest.has_expected_crc32_alt = 0;
  rest.expected_sha256 = nullptr;
  rest.expected_sha256_count = 0;
  rest.players = 0;
  rest.console_name = rest.config_path = rest.keybinds_path = rest.media_label = nullptr;
  rest.aspect_labels = nullptr;
  rest.aspect_label_count = 0;
  rest.rom_cache_name = rest.aspect_title = rest.aspect_help = nullptr;
  rest.offers_rewind = rest.offers_renderer = rest.renderer_count = 0;
  rest.renderer_labels = rest.renderer_ids = nullptr;
  rest.renderer_note = nullptr;
  rest.fast_forward_min = rest.fast_forward_max = rest.hotkey_panel = 0;
  // The host's own media check, which the launcher runs on a chosen file.
  ASSERT_NE(rest.check_media, nullptr);
  char reason[256] = "";
  // The callback is run for real instead of only being compared with null. It accepts the good ROM
  // and refuses a one-byte file, with the reason written to the caller's buffer.
  EXPECT_EQ(rest.check_media(good_.c_str(), reason), 1);
  write_text("short.sfc", "x");
  EXPECT_EQ(rest.check_media("short.sfc", reason), 0);
  EXPECT_STREQ(reason, "ROM file size too small: 1 bytes (expected 524,288).");
  rest.check_media = nullptr;
  const LauncherHostDescriptor zero{};
  EXPECT_EQ(memcmp(&rest, &zero, sizeof(rest)), 0);
}

TEST(StartupConsoleTable, PlatformWordsMatchWithoutRegardToCase) {
  // One platform word and the row it must give. A null name or id means that the launcher gets
  // none, which is not the same as an empty string.
  struct Case {
    const char *word;
    const char *name;
    const char *id;
    const char *media;
  };
  const Case cases[] = {
      {"snes", "SUPER NINTENDO", nullptr, "ROM"},
      {"SFC", "SUPER NINTENDO", nullptr, "ROM"},
      {"SuperNintendo", "SUPER NINTENDO", nullptr, "ROM"},
      {"PlayStation", "PLAYSTATION", "psx", "Disc"},
      {"gb", "GAME BOY", "gb", "ROM"},
      {"GBC", "GAME BOY COLOR", "gbc", "ROM"},
      {"md", "SEGA GENESIS", "genesis", "ROM"},
      {"sms", "MASTER SYSTEM", nullptr, "ROM"},
      {"snes2", nullptr, nullptr, "ROM"},
      {"", nullptr, nullptr, "ROM"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.word);
    DesktopConsoleRow row = desktop_console_row(c.word);
    // EXPECT_STREQ treats two null pointers as equal and a null pointer as different from an empty
    // string, so the null entries of the table can be compared directly. An unknown word such as
    // "snes2" gives no name and no id but still the label "ROM".
    EXPECT_STREQ(row.console_name, c.name);
    EXPECT_STREQ(row.console_id, c.id);
    EXPECT_STREQ(row.media_label, c.media);
  }
}

TEST(StartupDescriptor, NoConfiguredDigestGivesTheLauncherNone) {
  RomDigestExpectation none{};
  LauncherHostDescriptor d;
  // The record is filled with a non-zero pattern first, so null and zero below must come from
  // desktop_fill_descriptor itself. A caller may therefore pass an uninitialised descriptor.
  memset(&d, 0xAB, sizeof(d));
  desktop_fill_descriptor(&d, &none);
  // With an all-zero expectation the launcher is told that there is no digest: the flag is 0 and
  // the list is null with a count of 0. The console name does not depend on the digests and is
  // still filled in.
  EXPECT_EQ(d.has_expected_crc32, 0);
  EXPECT_EQ(d.expected_sha256, nullptr);
  EXPECT_EQ(d.expected_sha256_count, 0u);
  EXPECT_EQ(d.netplay, nullptr);
  EXPECT_EQ(d.identify_disc, nullptr);
  EXPECT_STREQ(d.console_name, "SUPER NINTENDO");
}
