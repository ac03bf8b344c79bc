// Game start up to the console: key bindings, the ROM verified again, the
// game registered, the console initialised and the DSP-1 board insisted on.
#include <gtest/gtest.h>

#include <string>

#include "machine/game_rtl.h"
#include "startup_support.h"
#include "support/captured_output.h"

using namespace startup_test;
using testkit::read_text;

TEST_F(StartupTest, GameStartLoadsTheRomIntoTheConsoleAndRegistersTheGame) {
  start({"good.sfc"});
  bool ready = false;
  EXPECT_EQ(load(good_, &ready), "");
  EXPECT_TRUE(ready);
  EXPECT_NE(out_.find("[ROM] Verified successfully (524288 bytes payload): " + good_ + "\n"), std::string::npos)
      << out_;
  EXPECT_EQ(g_rtl_game_info, &kGameInfo);
  EXPECT_EQ(g_console_rom, good_image_);
  // The key bindings come from keybinds.ini beside the executable (written
  // with the defaults when missing).
  EXPECT_NE(read_text(dir_.file("keybinds.ini")), "");
}

TEST_F(StartupTest, GuessTheLauncherNeverAcceptedEndsInTheRomErrorText) {
  g_launcher.result = 0;  // play without a path of its own: the guess is played
  DesktopStartup r = start({"bad.sfc"});
  ASSERT_TRUE(r.play);
  const std::string died = load(r.path);
  char crc[9];
  snprintf(crc, sizeof(crc), "%08X", g_expect.crc32[0]);
  const std::string text = "ROM Error: ROM SHA-256 verification mismatch! Expected Brindlewick (USA).\n\nPath: " +
                           bad_ + "\n\nExpected: Brindlewick (USA)\nSHA-256: " + sha_hex() + "\nCRC32: " + crc;
  EXPECT_EQ(died, text);
  EXPECT_EQ(err_, text + "\n");
  EXPECT_EQ(g_console_rom.size(), 0u);
}

TEST_F(StartupTest, RomErrorTextNamesAnEmptyErrorAsVerificationFailed) {
  // A path the verifier refuses before reading anything still gets a text.
  const std::string died = load("");
  EXPECT_EQ(died.rfind("ROM Error: No ROM path provided.\n\nPath: \n\n", 0), 0u) << died;
}

TEST_F(StartupTest, ConsoleThatFailsOrLacksTheDsp1EndsInDie) {
  struct Case {
    bool fails;
    uint8_t kind;
    const char *died;
  };
  const Case cases[] = {
      {true, kCartDspHiRom, "Failed to initialize SNES core!"},
      {false, kCartNone, "ROM does not have DSP-1 coprocessor!"},
      {false, kCartLoRom, "ROM does not have DSP-1 coprocessor!"},
      {false, kCartHiRom, "ROM does not have DSP-1 coprocessor!"},
      {false, kCartCx4, "ROM does not have DSP-1 coprocessor!"},
      {false, kCartDspLoRom, ""},
      {false, kCartDspHiRom, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << (int)c.kind << " fails " << c.fails);
    g_console_fails = c.fails;
    g_fake_cart.kind = c.kind;
    bool ready = true;
    EXPECT_EQ(load(good_, &ready), c.died);
    EXPECT_EQ(ready, c.died[0] == 0);
  }
}

TEST_F(StartupTest, RealConsoleRefusesABoardWithoutTheDsp1) {
  const std::string lorom = dir_.file("lorom.sfc");
  const std::vector<uint8_t> image = testkit::CartBuilder::lorom(512 * 1024).build();
  testkit::write_file(lorom, image);
  g_expect = expect_for(image);
  DesktopHooks hooks = kTestHooks;
  hooks.console_init = SnesInit;
  std::string died;
  testkit::CapturedOutput captured(testkit::kStdout);
  try {
    desktop_game_load(lorom.c_str(), true, &hooks);
  } catch (const DieCalled &d) {
    died = d.message;
  }
  captured.out();
  EXPECT_EQ(died, "ROM does not have DSP-1 coprocessor!");
}
