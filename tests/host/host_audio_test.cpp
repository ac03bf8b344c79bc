// Host audio output: block sizing (with SDL's dummy audio driver for the
// device), and the callback's start and stop thresholds against a fake
// S-DSP ring.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "console/audio/audio_resample.h"
#include "console/audio_lock.h"
#include "host/desktop_audio.h"
#include "host/desktop_audio_internal.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

TEST(HostAudioBlock, FramesPerBlockIsOneVideoFrameAtTheRate) {
  struct Case {
    int rate, frames;
  };
  const Case cases[] = {{44100, 735}, {48000, 800}, {96000, 1600}, {32040, 534}, {22050, 368}, {8000, 133}};
  for (const Case &c : cases) EXPECT_EQ(host_audio_frames_per_block(c.rate), c.frames) << c.rate;
}

TEST(HostAudioBlock, RequestedRateFallsBackOutsideItsRange) {
  struct Case {
    int setting, rate;
  };
  const Case cases[] = {{44100, 44100}, {8000, 8000}, {96000, 96000}, {7999, 44100}, {96001, 44100}, {0, 44100}};
  for (const Case &c : cases) EXPECT_EQ(host_audio_wanted_rate(c.setting), c.rate) << c.setting;
}

namespace {

class HostAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError(); }
  void TearDown() override {
    host_audio_reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::string open(int freq, bool silent = false) {
    testkit::CapturedOutput captured(testkit::kStdout);
    EXPECT_TRUE(host_audio_open(freq, silent));
    return captured.out();
  }
  testkit::ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
};

}  // namespace

TEST_F(HostAudioDeviceTest, DeviceOpensAtTheSettingsRateWithItsBlockSize) {
  struct Case {
    int setting, rate, frames;
  };
  for (const Case c : {Case{44100, 44100, 735}, Case{96000, 96000, 1600}, Case{7999, 44100, 735}}) {
    SCOPED_TRACE(c.setting);
    const std::string out = open(c.setting);
    EXPECT_EQ(out, "[Audio] SDL2 audio output opened at " + std::to_string(c.rate) + " Hz stereo (512 samples/cb, " +
                       std::to_string(c.frames) + " frames/block)\n");
    EXPECT_EQ(host_audio_block_frames(), c.frames);
    EXPECT_DOUBLE_EQ(RtlAudioOutputRate(), (double)c.rate);
    host_audio_close_device();
  }
}

namespace {

// A fake S-DSP ring: render consumes what one block at 44100 Hz takes from
// the ring (534 frames) and writes a recognisable level.
struct FakeRing {
  bool exists = true;
  uint32_t frames = 0;
  int16_t level = 1000;
  std::atomic<int> renders{0};
};

FakeRing g_ring;

bool ring_exists(void *) { return g_ring.exists; }
uint32_t ring_available(void *) { return g_ring.frames; }
void ring_render(void *, int16_t *out, int frames, int) {
  g_ring.renders++;
  for (int i = 0; i < frames * 2; i++) out[i] = g_ring.level;
  g_ring.frames -= std::min<uint32_t>(g_ring.frames, 534);
}

const HostAudioSource kFakeSource = {ring_exists, ring_available, ring_render, nullptr};

class HostAudioCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ring.exists = true;
    g_ring.frames = 0;
    g_ring.level = 1000;
    g_ring.renders = 0;
    ASSERT_TRUE(RtlApuLockCreate());
    host_audio_set_level(100, false);
    host_audio_set_source(&kFakeSource);
    host_audio_prepare_block(44100);
    host_audio_set_counting(true);
    host_audio_take_counters();
  }
  void TearDown() override {
    host_audio_reset();
    RtlApuLockDestroy();
  }
  // One callback of bytes bytes; returns whether any sample was non-zero.
  bool call(int bytes = 735 * 4) {
    std::vector<uint8_t> stream(bytes, 0xCC);
    AudioCallback(nullptr, stream.data(), bytes);
    return std::any_of(stream.begin(), stream.end(), [](uint8_t b) { return b != 0; });
  }
  // One callback of a whole block's samples.
  static std::vector<int16_t> block(int frames = 735) {
    std::vector<int16_t> s(2 * (size_t)frames);
    AudioCallback(nullptr, reinterpret_cast<Uint8 *>(s.data()), (int)(s.size() * 2));
    return s;
  }
  static bool falls_to_silence(const std::vector<int16_t> &b) {
    for (size_t i = 2; i < b.size(); i += 2)
      if (b[i] > b[i - 2]) return false;
    return b[0] > 990 && b[b.size() - 2] == 0;
  }
};

}  // namespace

TEST_F(HostAudioCallbackTest, SilenceUntilTheRingHoldsMoreThan2135Frames) {
  g_ring.frames = 2135;
  EXPECT_FALSE(call());
  EXPECT_FALSE(call());
  EXPECT_EQ(g_ring.renders, 0);
  g_ring.frames = 2136;
  EXPECT_TRUE(call());
  EXPECT_EQ(g_ring.renders, 1);
  const HostAudioCounters c = host_audio_take_counters();
  EXPECT_EQ(c.callbacks, 3);
  EXPECT_EQ(c.starved, 2);
}

TEST_F(HostAudioCallbackTest, OutputKeepsRunningBelowTheStartLevelUntilThreeOrFewerRemain) {
  g_ring.frames = 2136 + 534;
  EXPECT_TRUE(call());  // 2136 left
  EXPECT_TRUE(call());  // 1602
  g_ring.frames = 537;  // the next block leaves 3: output stops after it
  EXPECT_TRUE(call());
  EXPECT_EQ(g_ring.frames, 3u);
  g_ring.frames = 2000;  // below the start level again: silent until it refills
  EXPECT_FALSE(call());
  EXPECT_EQ(g_ring.renders, 3);
  g_ring.frames = 4;
  EXPECT_FALSE(call());
  g_ring.frames = 3000;
  EXPECT_TRUE(call());
}

TEST_F(HostAudioCallbackTest, RequestsSpanningBlocksAreServedFromTheSameBlock) {
  g_ring.frames = 5000;
  // 512-frame requests: the first block of 735 frames serves the first
  // request and part of the second.
  EXPECT_TRUE(call(2048));
  EXPECT_EQ(g_ring.renders, 1);
  EXPECT_TRUE(call(2048));
  EXPECT_EQ(g_ring.renders, 2);
  EXPECT_TRUE(call(2048));
  EXPECT_EQ(g_ring.renders, 3);  // 1536 frames asked, 3 blocks (2205 frames) made
  EXPECT_TRUE(call(356));
  EXPECT_EQ(g_ring.renders, 3);
}

TEST_F(HostAudioCallbackTest, WithoutAConsoleOnlyRunningOutputRenders) {
  g_ring.exists = false;
  g_ring.frames = 5000;
  EXPECT_FALSE(call());
  EXPECT_EQ(g_ring.renders, 0);
}

TEST_F(HostAudioCallbackTest, NoLockOrNoBlockGivesSilenceWithoutTouchingTheRing) {
  g_ring.frames = 5000;
  RtlApuLockDestroy();
  EXPECT_FALSE(call());
  ASSERT_TRUE(RtlApuLockCreate());
  host_audio_free_block();
  EXPECT_FALSE(call());
  EXPECT_EQ(g_ring.renders, 0);
}

TEST_F(HostAudioDeviceTest, SilentDeviceOpensAndPlaysZeros) {
  ASSERT_TRUE(RtlApuLockCreate());
  g_ring.exists = true;
  g_ring.renders = 0;
  g_ring.frames = 5000;
  host_audio_set_source(&kFakeSource);
  open(44100, true);
  std::vector<uint8_t> stream(2940, 0xCC);
  AudioCallback(nullptr, stream.data(), (int)stream.size());
  EXPECT_TRUE(std::all_of(stream.begin(), stream.end(), [](uint8_t b) { return b == 0; }));
  host_audio_close_device();
  EXPECT_EQ(g_ring.renders, 0);
  host_audio_set_source(nullptr);
  RtlApuLockDestroy();
}

// The volume scales every sample; a change ramps over the next block, and
// muting keeps consuming the ring as before.
TEST_F(HostAudioCallbackTest, TheVolumeScalesTheOutputAndChangesRampOverABlock) {
  struct Level {
    int volume;
    bool muted;
    int q15;
  };
  for (const Level &l : {Level{100, false, 32768}, Level{10, false, 3276}, Level{0, false, 0}, Level{55, true, 0},
                         Level{150, false, 32768}, Level{-5, false, 0}})
    EXPECT_EQ(host_audio_level_q15(l.volume, l.muted), l.q15) << l.volume;

  const auto block = [&] {
    std::vector<int16_t> s(735 * 2);
    AudioCallback(nullptr, reinterpret_cast<Uint8 *>(s.data()), (int)(s.size() * 2));
    return s;
  };
  g_ring.frames = 100000;
  host_audio_set_level(100, false);
  EXPECT_EQ(block()[0], 1000) << "unity leaves the samples as they are";
  host_audio_set_level(10, false);
  std::vector<int16_t> ramp = block();
  EXPECT_GT(ramp[0], 990);
  EXPECT_EQ(ramp[2 * 734], 99);  // 1000 x 3276 / 32768
  for (size_t i = 2; i < ramp.size(); i += 2) ASSERT_LE(ramp[i], ramp[i - 2]) << "a steady ramp down";
  std::vector<int16_t> steady = block();
  EXPECT_TRUE(std::all_of(steady.begin(), steady.end(), [](int16_t v) { return v == 99; }));
  const int renders = g_ring.renders;
  host_audio_set_level(10, true);
  block();
  steady = block();
  EXPECT_TRUE(std::all_of(steady.begin(), steady.end(), [](int16_t v) { return v == 0; }));
  EXPECT_EQ(g_ring.renders, renders + 2) << "muted output still takes the console's sound";
  host_audio_set_level(100, false);
}

// A stop the player asks for (pause, a menu, the rewind strip: the game
// mutes) fades over the next block; the sound after it rises over the
// first block that has sound again, however many silent blocks (the ring
// priming again) come first.
TEST_F(HostAudioCallbackTest, AStopFadesOverABlockAndTheSoundAfterItRisesOverOne) {
  g_ring.frames = 100000;
  EXPECT_EQ(block()[0], 1000);
  host_audio_set_level(100, true);
  EXPECT_TRUE(falls_to_silence(block()));
  std::vector<int16_t> b = block();
  EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](int16_t v) { return v == 0; }));

  g_ring.level = 0;  // the resampler primes: silent blocks
  host_audio_set_level(100, false);
  for (int i = 0; i < 3; i++) block();
  g_ring.level = 1000;
  b = block();
  EXPECT_LT(b[0], 10) << "the first block with sound rises from silence";
  EXPECT_EQ(b[2 * 734], 1000);
  for (size_t i = 2; i < b.size(); i += 2) ASSERT_GE(b[i], b[i - 2]) << i;
  EXPECT_EQ(block()[0], 1000);
}

// Before the device closes (the end of the program, sound switched off)
// the block SDL is taking plays on, the next one fades and one silent
// block follows; only then is the fade done.
TEST_F(HostAudioCallbackTest, TheFadeBeforeADeviceStopsIsDoneOnlyOnceItHasPlayed) {
  g_ring.frames = 100000;
  const std::vector<int16_t> half = [] {
    std::vector<int16_t> s(2 * 512);
    AudioCallback(nullptr, reinterpret_cast<Uint8 *>(s.data()), (int)(s.size() * 2));
    return s;
  }();
  EXPECT_TRUE(host_audio_faded_out()) << "no fade asked for";
  host_audio_fade_out();
  EXPECT_FALSE(host_audio_faded_out());
  std::vector<int16_t> rest = block(735 - 512);
  EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](int16_t v) { return v == 1000; }))
      << "the block being taken plays on";
  EXPECT_TRUE(falls_to_silence(block()));
  EXPECT_FALSE(host_audio_faded_out());
  const std::vector<int16_t> silent = block();
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0; }));
  EXPECT_TRUE(host_audio_faded_out());

  // Muted already (the game paused): nothing is to be waited for.
  host_audio_prepare_block(44100);
  host_audio_set_level(100, true);
  block();
  host_audio_fade_out();
  EXPECT_TRUE(host_audio_faded_out());
}

// The line that tells of sound lost: after the loss has stopped for a
// second (or five seconds after it began), at most one every five
// seconds, and only for what was lost while a device played.
TEST(HostAudioLoss, ALineTellsOfSoundLostWhileADevicePlays) {
  HostAudioLossWatch w{};
  HostAudioLoss now{};
  char line[256] = "";
  uint32_t ms = 100000;
  // One presented frame of 16 ms; returns the line given, or "".
  const auto frame = [&](bool plays, bool ran = true) {
    ms += 16;
    line[0] = 0;
    return std::string(host_audio_loss_note(&w, now, plays, ran, ms, line, sizeof line) ? line : "");
  };
  for (int i = 0; i < 40; i++) EXPECT_EQ(frame(true), "");

  // A device that starts late: samples dropped over half a second, then
  // the backlog skipped; the line comes a second later with both.
  for (int i = 0; i < 30; i++) {
    now.dropped += 1000;
    EXPECT_EQ(frame(true), "") << i;
  }
  now.skipped += 6056;
  for (int i = 0; i < 63; i++) ASSERT_EQ(frame(true), "") << i;  // the first sees the skip
  EXPECT_EQ(frame(true), "[Audio] Sound lost: dropped 30000 samples (output ring full), skipped 6056 to catch up, "
                         "underruns 0 (0 frames short)\n");

  // An underrun two seconds later waits for five seconds after that line.
  for (int i = 0; i < 120; i++) frame(true);
  now.underruns += 1;
  now.missing += 300;
  int waited = 0;
  while (frame(true).empty()) waited++;
  EXPECT_EQ(std::string(line), "[Audio] Sound lost: dropped 0 samples (output ring full), skipped 0 to catch up, "
                               "underruns 1 (300 frames short)\n");
  EXPECT_NEAR(waited, (5000 - 121 * 16) / 16, 2);

  // Running dry after a stop, and the start after it, are no loss...
  for (int i = 0; i < 10; i++) EXPECT_EQ(frame(true, false), "");
  now.underruns += 1;
  for (int i = 0; i < 30; i++) EXPECT_EQ(frame(true), "");
  for (int i = 0; i < 500; i++) ASSERT_EQ(frame(true), "") << i;
  // ...nor is what is lost without a device playing (no device, silent
  // output, the launcher over the game).
  now.dropped += 50000;
  for (int i = 0; i < 100; i++) ASSERT_EQ(frame(false), "") << i;
  for (int i = 0; i < 500; i++) ASSERT_EQ(frame(true), "") << i;
}
