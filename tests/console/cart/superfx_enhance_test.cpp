/*
 * Tests the enhancement modes that run a GSU program a second time beside the live one: one
 * renders a wider frame, the other hands a finished copy to callbacks. A start at the configured
 * R15 takes the snapshot, the live program runs to its STOP, and the second run's result is then
 * latched or passed on. Programs are short byte lists placed in the rig's ROM, and the tests read
 * and set fields of the chip record directly. The mode has to be chosen before its settings, which
 * are refused or ignored otherwise.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/cart/superfx.h"
#include "support/captured_output.h"
#include "support/gsu_program.h"

namespace {

using namespace testkit::gsu;
using testkit::GsuRig;

// Words of the programs, above the 8 KiB the 2-bit frame buffer covers.
constexpr uint16_t kXWord = 0x3000, kLastWord = 0x3002, kRowWord = 0x3006, kOut = 0x3010;

// Low byte first, the order in which the GSU's LM reads a word. The caller keeps at + 1 inside the
// RAM.
void put_word(std::vector<uint8_t> &ram, size_t at, uint16_t v) {
  ram[at] = (uint8_t)v;
  ram[at + 1] = (uint8_t)(v >> 8);
}
uint16_t get_word(const std::vector<uint8_t> &ram, size_t at) { return (uint16_t)(ram[at] | ram[at + 1] << 8); }

// Plots colour 1 (2 bits per pixel) on row R[kRowWord] from column
// R[kXWord] to R[kLastWord], then flushes and stops.
Bytes line_program() {
  // The loop address in R13 is a literal, so it depends on the length of all that precedes PLOT: 2
  // + 1 + 3 * 4 + 4 + 3 = 22 bytes, which gives $8016. A change before PLOT has to move it too.
  // The closing ALT1 PLOT is RPIX, used here because it empties the pixel caches into RAM.
  return cat({ibt(0, 1), {kColor}, lm(1, kXWord), lm(3, kLastWord), lm(2, kRowWord),
              // R12 = last - x + 1
              {from(3), to(12), sub(1), inc(12)}, iwt(13, 0x8016),
              {kPlot, kLoop, kNop, kAlt1, kPlot, kStop}});
}

class GsuWidescreen : public ::testing::Test {
 protected:
  // Columns 0 to 15 on row 5 are the live picture that the tests compare the wider one with.
  void SetUp() override {
    g.place(0x8000, line_program());
    ASSERT_EQ(g.rom()[0x16], kPlot) << "loop address of the program";
    put_word(g.ram(), kXWord, 0);
    put_word(g.ram(), kLastWord, 15);
    put_word(g.ram(), kRowWord, 5);
    superfx_set_enhancement_mode(g.sfx(), kSfxEnhanceWidescreen);
  }
  // Start bank $00 and R15 $8000 are the trigger; they match the address at which the tests start
  // the program.
  void configure(uint16_t margin, uint16_t height = 8) {
    superfx_set_widescreen(g.sfx(), margin, 0x00, 0x8000, kXWord, kLastWord, height);
  }
  GsuRig g;
};

TEST(SuperFxEnhance, ModesAndSettings) {
  GsuRig g;
  SuperFx *s = g.sfx();
  superfx_set_enhancement_mode(s, 7);
  EXPECT_EQ(superfx_get_enhancement_mode(s), kSfxEnhanceOff) << "3 or more means off";
  EXPECT_EQ(superfx_get_enhancement_mode(nullptr), kSfxEnhanceOff);
  superfx_set_widescreen(s, 64, 0, 0x8000, 0, 2, 100);
  EXPECT_EQ(s->ws_margin, 0) << "only in widescreen mode";

  superfx_set_enhancement_mode(s, kSfxEnhanceWidescreen);
  // Both values are clamped: margin 300 to 288 and height 200 to 192.
  superfx_set_widescreen(s, 300, 1, 0x8000, 0x10, 0x12, 200);
  EXPECT_EQ(s->ws_margin, 288);
  EXPECT_EQ(s->ws_height, 192);
  ASSERT_NE(s->ws_colour_back, nullptr);
  ASSERT_NE(s->ws_snapshot, nullptr);
  uint8_t *buffer = s->ws_colour_back;

  // Set by hand, since no frame has been rendered here; it shows which calls drop a finished
  // frame.
  s->ws_front_valid = 1;
  superfx_set_widescreen(s, 288, 1, 0x8000, 0x10, 0x12, 100);
  EXPECT_EQ(s->ws_front_valid, 1) << "the same margin keeps the front frame";
  superfx_set_widescreen(s, 100, 1, 0x8000, 0x10, 0x12, 100);
  EXPECT_EQ(s->ws_front_valid, 0) << "a new margin invalidates it";
  EXPECT_EQ(s->ws_colour_back, buffer) << "and keeps the buffers";
  // Margin 0 still stores the trigger and the height.
  superfx_set_widescreen(s, 0, 2, 0x9000, 0x20, 0x22, 50);
  EXPECT_EQ(s->ws_margin, 0);
  EXPECT_EQ(s->ws_trigger_r15, 0x9000);
  EXPECT_EQ(s->ws_height, 50);
  EXPECT_EQ(s->ws_colour_back, buffer) << "margin 0 keeps the buffers too";

  const uint16_t words[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  superfx_set_widescreen_replay_zero_words(s, words, 10);
  EXPECT_EQ(s->ws_zero_count, 8);
  EXPECT_EQ(s->ws_zero_offsets[7], 8);
  // A null list counts as empty, whatever length comes with it.
  superfx_set_widescreen_replay_zero_words(s, nullptr, 3);
  EXPECT_EQ(s->ws_zero_count, 0);

  superfx_set_widescreen(s, 100, 1, 0x8000, 0x10, 0x12, 100);
  superfx_reset(s);
  EXPECT_EQ(superfx_get_enhancement_mode(s), kSfxEnhanceWidescreen) << "reset keeps the mode";
  EXPECT_EQ(s->ws_margin, 100) << "and the margin";
  EXPECT_EQ(s->ws_colour_back, buffer) << "and the buffers";
  EXPECT_EQ(s->ws_height, 0) << "but clears the other settings";
  EXPECT_EQ(s->ws_trigger_r15, 0);

  superfx_set_enhancement_mode(s, kSfxEnhanceReplay);
  EXPECT_EQ(s->ws_margin, 0) << "a change of mode clears the widescreen settings";
  // The list belongs to widescreen mode, so in replay mode the count stays 0.
  superfx_set_widescreen_replay_zero_words(s, words, 2);
  EXPECT_EQ(s->ws_zero_count, 0);
}

TEST_F(GsuWidescreen, RendersTheFrameWiderAndLatchesIt) {
  SuperFx *s = g.sfx();
  configure(8);
  const uint16_t zero[2] = {kRowWord, 0xFFFF};  // the last byte of the RAM is no word
  superfx_set_widescreen_replay_zero_words(s, zero, 2);
  // With 2 bits per pixel each tile row takes two bytes, one per plane, so byte 4 is plane 0 of
  // row 2. $10 is bit 4, and bit 7 is the leftmost pixel: column 7 - 4 = 3.
  g.ram()[4] = 0x10;  // a pixel of colour 1 at (3, 2) from an earlier frame
  EXPECT_EQ(superfx_get_widescreen_frame(s, nullptr, nullptr, nullptr, nullptr), 0);

  g.start(0x8000);
  EXPECT_EQ(s->ws_snapshot_pending, 1);
  // Margin on both sides plus columns 0 to 15: 16 + 16 = 32.
  EXPECT_EQ(s->ws_width, 2 * 8 + 15 + 1);
  ASSERT_TRUE(g.run());
  EXPECT_EQ(s->ws_back_ready, 1);
  EXPECT_EQ(superfx_get_widescreen_frame(s, nullptr, nullptr, nullptr, nullptr), 0) << "not latched yet";
  EXPECT_EQ(get_word(g.ram(), kXWord), 0) << "the re-run worked on its own RAM";
  EXPECT_EQ(get_word(g.ram(), kRowWord), 5);

  // A finished frame sits in the back buffer until this call; only then does the getter report it.
  superfx_latch_widescreen_frame(s);
  const uint8_t *colour = nullptr, *mask = nullptr;
  int width = 0, height = 0;
  ASSERT_EQ(superfx_get_widescreen_frame(s, &colour, &mask, &width, &height), 1);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 8);
  // The frame in RAM when the program started, moved in by the margin:
  // (3, 2) at (11, 2). Then the re-run, with its row word zeroed and its
  // columns moved: row 0, columns 8 to 31.
  for (int y = 0; y < height; y++) {
    // The program draws from its x word to its last word, so columns 8 to 31 mean that the re-run
    // saw x raised by the margin (0 to 8) and last by twice the margin (15 to 31).
    for (int x = 0; x < width; x++) {
      const bool live = y == 2 && x == 11;
      const bool rerun = y == 0 && x >= 8 && x <= 31;
      EXPECT_EQ(colour[y * width + x], live || rerun ? 1 : 0) << x << "," << y;
      // The mask marks only what the re-run drew; the pixel taken from the live frame has a colour
      // but no mask.
      EXPECT_EQ(mask[y * width + x], rerun ? 1 : 0) << x << "," << y;
    }
  }
}

TEST_F(GsuWidescreen, TriggersThatTakeNoSnapshot) {
  SuperFx *s = g.sfx();
  struct Case {
    const char *name;
    uint16_t margin;
    uint16_t x, last;
    uint16_t x_word;
  } cases[] = {
      {"width above 800", 288, 0, 225, kXWord},
      {"last column below x", 8, 9, 8, kXWord},
      {"x word outside the RAM", 8, 0, 15, 0xFFFF},
  };
  // The first case is 2 * 288 + 225 + 1 = 802 columns wide. In the last one the word at $FFFF
  // would need a byte beyond the RAM.
  for (const Case &c : cases) {
    put_word(g.ram(), kXWord, c.x);
    put_word(g.ram(), kLastWord, c.last);
    superfx_set_widescreen(s, c.margin, 0x00, 0x8000, c.x_word, kLastWord, 8);
    g.start(0x8000);
    EXPECT_EQ(s->ws_snapshot_pending, 0) << c.name;
    // Clears G without running the program, so the next start begins from a stopped chip.
    g.write(0x3030, 0);
  }
  put_word(g.ram(), kXWord, 0);
  // 2 * 288 + 223 + 1 = 800, the widest frame accepted.
  put_word(g.ram(), kLastWord, 223);
  superfx_set_widescreen(s, 288, 0x00, 0x8000, kXWord, kLastWord, 8);
  g.start(0x8000);
  EXPECT_EQ(s->ws_snapshot_pending, 1) << "width 800 exactly";
  g.write(0x3030, 0);
  superfx_set_widescreen(s, 288, 0x00, 0x8001, kXWord, kLastWord, 8);
  // Cleared by hand so that a 1 afterwards could only come from the start below.
  s->ws_snapshot_pending = 0;
  g.start(0x8000);
  EXPECT_EQ(s->ws_snapshot_pending, 0) << "another R15";
}

TEST_F(GsuWidescreen, ARerunThatNeverStopsIsAbandoned) {
  // Stops when the x word is 0, loops for ever otherwise: the re-run sees
  // x + margin.
  g.place(0x8000, cat({lm(1, kXWord), {with(5), from(1)}, {0x08, 0xFE}, {kNop, kStop}}));
  // MOVES sets the flags from the x word and the branch (BNE, offset -2) jumps to itself while it
  // is not 0. The live run reads 0 and stops; the re-run reads 8.
  put_word(g.ram(), kLastWord, 7);
  configure(8);
  g.start(0x8000);
  testkit::CapturedOutput captured(testkit::kStderr);
  ASSERT_TRUE(g.run());
  const std::string err = captured.err();
  EXPECT_EQ(err, "[superfx] widescreen replay exceeded guard\n");
  EXPECT_EQ(g.sfx()->ws_back_ready, 0);
}

// Reached through the user pointer of both callbacks.
struct ReplayLog {
  int prepared = 0;
  int completed = 0;
  SuperFxReplay *last = nullptr;
  uint16_t result = 0;
};

// Changes only the copy's RAM, before the copy runs.
bool prepare_cb(void *user, SuperFx *, uint8_t *ram) {
  static_cast<ReplayLog *>(user)->prepared++;
  ram[kXWord] = 40;  // the replay starts from different data
  return true;
}

// Takes the result out of the replay's RAM during the call and accepts a null replay.
void complete_cb(void *user, SuperFxReplay *replay) {
  auto *log = static_cast<ReplayLog *>(user);
  log->completed++;
  log->last = replay;
  if (replay) log->result = (uint16_t)(replay->ram[kOut] | replay->ram[kOut + 1] << 8);
}

// The program adds 1 to a word, so 5 gives 6 in the live RAM and the prepared 40 gives 41 in the
// copy's.
TEST(SuperFxEnhance, PresentationReplayRunsACopyOnItsOwnRam) {
  GsuRig g;
  SuperFx *s = g.sfx();
  ReplayLog log;
  g.place(0x8000, cat({lm(0, kXWord), {inc(0)}, sm(0, kOut), {kStop}}));
  g.ram()[kXWord] = 5;
  EXPECT_EQ(superfx_set_presentation_replay(s, 0, 0x8000, prepare_cb, complete_cb, &log), 0) << "only in mode 2";
  superfx_set_enhancement_mode(s, kSfxEnhanceReplay);
  ASSERT_EQ(superfx_set_presentation_replay(s, 0, 0x8000, prepare_cb, complete_cb, &log), 1);
  g.start(0x8000);
  EXPECT_EQ(log.prepared, 1);
  EXPECT_EQ(s->replay->replay_valid, 1);
  ASSERT_TRUE(g.run());
  EXPECT_EQ(log.completed, 1);
  EXPECT_EQ(log.last, s->replay);
  EXPECT_EQ(log.result, 41) << "the copy ran on the prepared RAM";
  EXPECT_EQ(get_word(g.ram(), kOut), 6) << "the live RAM has the live result";
  EXPECT_EQ(s->replay->machine.sfr & kSfxG, 0);
  // The copy has no replay of its own, so it cannot start another one.
  EXPECT_EQ(s->replay->machine.replay, nullptr);

  // Another start address takes no copy; a changed setting drops a
  // prepared one.
  g.place(0x8100, {kStop});
  g.start(0x8100);
  ASSERT_TRUE(g.run());
  EXPECT_EQ(log.prepared, 1);
  g.start(0x8000);
  EXPECT_EQ(s->replay->replay_valid, 1);
  // The settings change between start and stop, when a copy made under the old ones is waiting.
  ASSERT_EQ(superfx_set_presentation_replay(s, 0, 0x8000, prepare_cb, nullptr, &log), 1);
  EXPECT_EQ(s->replay->replay_valid, 0);
  ASSERT_TRUE(g.run());
  EXPECT_EQ(log.completed, 1);
}

TEST(SuperFxEnhance, ReplaySnapshotRunsTheCurrentStateToStop) {
  GsuRig g;
  SuperFx *s = g.sfx();
  g.place(0x8000, cat({lm(0, kXWord), {inc(0)}, sm(0, kOut), {kStop}}));
  std::vector<uint8_t> ram(g.ram().size());
  ram[kXWord] = 9;
  // Zeroed and owned by the test; plain free is enough, because the copy holds no buffers of the
  // live record.
  SuperFx *out = static_cast<SuperFx *>(calloc(1, sizeof(SuperFx)));
  g.start(0x8000);
  EXPECT_FALSE(superfx_replay_snapshot(s, ram.data(), out)) << "only in mode 2";
  superfx_set_enhancement_mode(s, kSfxEnhanceReplay);
  EXPECT_FALSE(superfx_replay_snapshot(s, g.ram().data(), out)) << "not on the live RAM";
  EXPECT_FALSE(superfx_replay_snapshot(s, ram.data(), s)) << "not into the live record";
  EXPECT_TRUE(superfx_replay_snapshot(s, ram.data(), out));
  EXPECT_EQ(get_word(ram, kOut), 10);
  EXPECT_EQ(get_word(g.ram(), kOut), 0) << "the live chip has not run";
  EXPECT_TRUE(s->sfr & kSfxG);
  EXPECT_EQ(out->enhancement_mode, kSfxEnhanceOff);
  EXPECT_EQ(out->ws_colour_back, nullptr) << "the copy owns nothing of the live record";
  free(out);
}

}  // namespace
