/*
 * Exercises the frame dump end to end: a test arms it from two environment variables and a
 * directory, feeds it frame numbers and work RAM, then reads back the files. Arming fills globals
 * (callback pointer, range, directory) and reports on stderr. The callback writes a JSON record
 * with the CRC-32 of the RAM plus a raw binary image for each frame inside the range. The last
 * test leaves the files out and puts its own callback behind the same pointer to check what the
 * frame driver passes on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "platform/crc32.h"
#include "runtime/framedump.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

using testkit::ScopedEnv;
using testkit::TempDir;

// Arms the dump into a fresh directory and disarms it afterwards.
class FrameDumpTest : public ::testing::Test {
 protected:
  // The dump keeps its callback, range and directory in globals, so without this reset an armed
  // dump would carry over into the next test.
  void TearDown() override { framedump_reset(); }

  // Arming prints a banner on stderr. Capturing it keeps the test log quiet and hands the text
  // back for comparison.
  std::string init(const std::string &dir) {
    testkit::CapturedOutput captured(testkit::kStderr);
    FrameDump_Init(dir.c_str());
    return captured.err();
  }

  static bool exists(const std::string &p) {
    FILE *f = fopen(p.c_str(), "rb");
    if (f) fclose(f);
    return f != nullptr;
  }

  TempDir tmp_;
  std::vector<uint8_t> wram_ = std::vector<uint8_t>(kFrameDumpWramSize);
};

TEST_F(FrameDumpTest, DefaultRangeAndFileContents) {
  ScopedEnv s("QUELLFORGE_FRAMEDUMP_START", nullptr), e("QUELLFORGE_FRAMEDUMP_END", "");
  const std::string dir = tmp_.file("dumps");
  EXPECT_EQ(init(dir), "framedump: writing to '" + dir + "' frames 0..4294967295\n");
  ASSERT_EQ(g_framedump_callback, &framedump_callback);

  g_framedump_callback(7, wram_.data());
  char crc[16];
  snprintf(crc, sizeof crc, "0x%08X", crc32_compute(wram_.data(), wram_.size()));
  EXPECT_STREQ(crc, "0x7EE8CDCD");  // CRC-32 of 131072 zero bytes
  EXPECT_EQ(testkit::read_text_mode(dir + "/frame_000007.json"),
            std::string("{\n  \"frame\": 7,\n  \"wram_size\": 131072,\n  \"crc32_wram\": \"") + crc + "\"\n}\n");
  EXPECT_EQ(testkit::read_text(dir + "/frame_000007_wram.bin"), std::string(kFrameDumpWramSize, '\0'));

  // A different work RAM gives its own CRC.
  wram_[0x1FFFF] = 0x5A;
  // The number in a file name is padded to six digits at least, not cut to six: 7 becomes 000007
  // and 1234567 keeps all seven.
  framedump_callback(1234567, wram_.data());
  snprintf(crc, sizeof crc, "0x%08X", crc32_compute(wram_.data(), wram_.size()));
  EXPECT_NE(testkit::read_text_mode(dir + "/frame_1234567.json").find(crc), std::string::npos);
  EXPECT_EQ(testkit::read_text(dir + "/frame_1234567_wram.bin").back(), 0x5A);

  framedump_callback(8, nullptr);
  EXPECT_FALSE(exists(dir + "/frame_000008.json"));
}

TEST_F(FrameDumpTest, RangeFromTheEnvironment) {
  struct Case {
    const char *start, *end;
    uint32_t lo, hi;
  };
  // The prefix picks the base: "0x10" is 16, "010" is octal 8 and "0X0C" is 12. An unset end
  // leaves the range open up to the largest 32-bit number.
  for (const Case &c : {Case{"0x10", "20", 16, 20}, Case{"010", "0X0C", 8, 12}, Case{"5", nullptr, 5, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.start);
    ScopedEnv s("QUELLFORGE_FRAMEDUMP_START", c.start), e("QUELLFORGE_FRAMEDUMP_END", c.end);
    TempDir dir;
    init(dir.path());
    EXPECT_EQ(g_framedump_start, c.lo);
    EXPECT_EQ(g_framedump_end, c.hi);
  }
  ScopedEnv s("QUELLFORGE_FRAMEDUMP_START", "0x10"), e("QUELLFORGE_FRAMEDUMP_END", "20");
  init(tmp_.path());
  // Twenty frames go in, 10 to 29, and both ends of the range count, so exactly 16 to 20 leave a
  // file.
  for (uint32_t f = 10; f < 30; f++) framedump_callback(f, wram_.data());
  for (uint32_t f = 10; f < 30; f++) {
    char name[64];
    snprintf(name, sizeof name, "/frame_%06u.json", f);
    EXPECT_EQ(exists(tmp_.path() + name), f >= 16 && f <= 20) << f;
  }
}

TEST_F(FrameDumpTest, UnwritableDirectoryIsSilent) {
  // A regular file stands where a parent directory is needed, so nothing can be created below it.
  ASSERT_TRUE(testkit::write_file(tmp_.file("file"), {1}));
  const std::string dir = tmp_.file("file/sub");
  init(dir);
  testkit::CapturedOutput captured;
  framedump_callback(1, wram_.data());
  EXPECT_EQ(captured.out(), "");
  EXPECT_EQ(captured.err(), "");
  // A path longer than the directory buffer is cut to 511 characters.
  const std::string long_dir(700, 'd');
  init(long_dir);
  EXPECT_EQ(strlen(g_framedump_dir), 511u);
}

// The frame driver hands every frame's number and work RAM to the dump.
TEST_F(FrameDumpTest, FrameDriverCallsTheDumpEveryFrame) {
  // Static because the callback is a plain function pointer: the lambda that fills this list
  // cannot capture a local.
  static std::vector<std::pair<uint32_t, const uint8_t *>> seen;
  seen.clear();
  GameInfo game{};
  game.run_frame = [] {};
  const GameInfo *saved = g_rtl_game_info;
  g_rtl_game_info = &game;
  Snes *saved_snes = g_snes;
  g_snes = nullptr;
  RtlSetSpeculativeFrame(true);
  const int32_t counter = snes_frame_counter;
  snes_frame_counter = 41;
  g_framedump_callback = [](uint32_t f, const uint8_t *w) { seen.emplace_back(f, w); };
  RtlRunFrame(0);
  RtlRunFrame(0);
  // The third frame runs with no callback set, so the list must stay at two entries.
  g_framedump_callback = nullptr;
  RtlRunFrame(0);
  RtlSetSpeculativeFrame(false);
  snes_frame_counter = counter;
  g_snes = saved_snes;
  g_rtl_game_info = saved;
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, 41u);
  EXPECT_EQ(seen[1].first, 42u);
  EXPECT_EQ(seen[0].second, g_ram);
}

}  // namespace
