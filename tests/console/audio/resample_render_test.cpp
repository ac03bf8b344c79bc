// Output resampler: priming, fades, the adaptive step, underruns, the
// producer cursor, fast-forward recovery and the mixing stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/audio_resample.h"
#include "console/audio/dsp.h"
#include "console/audio/mod_audio.h"
#include "console/snes/snes.h"

namespace {

class Resampler : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_snes;
    apu_ = std::make_unique<Apu>();
    dsp_ = dsp_init(apu_->ram);
    dsp_reset(dsp_);
    apu_->dsp = dsp_;
    snes_ = Snes{};
    snes_.apu = apu_.get();
    g_snes = &snes_;
    snes_mod_audio_stop_all();
    restart();
  }
  // A console reset: empty ring, resampler priming from silence at 32040 Hz.
  void restart() {
    dsp_reset(dsp_);
    RtlSetAudioOutputRate(32040);
    RtlAudioRenderResetAll();
    render(128);  // runs off the fade-out a reset leaves pending
  }
  void TearDown() override {
    g_snes = saved_;
    dsp_free(dsp_);
  }

  void fill(uint32_t n, int16_t l, int16_t r) {
    for (uint32_t i = 0; i < n; i++) {
      DspOutputRing &ring = dsp_->ring;
      ring.frames[ring.write % kDspRingFrames][0] = l;
      ring.frames[ring.write % kDspRingFrames][1] = r;
      ring.write++;
    }
  }
  // Frames whose value is their own position in the ring.
  void fill_ramp(uint32_t n) {
    for (uint32_t i = 0; i < n; i++) {
      DspOutputRing &ring = dsp_->ring;
      ring.frames[ring.write % kDspRingFrames][0] = (int16_t)ring.write;
      ring.frames[ring.write % kDspRingFrames][1] = (int16_t)-ring.write;
      ring.write++;
    }
  }
  std::vector<int16_t> render(int frames) {
    std::vector<int16_t> out(2 * (size_t)frames, 0x5555);
    RtlRenderAudio(out.data(), frames, 2);
    return out;
  }
  static bool all_zero(const std::vector<int16_t> &v) {
    for (int16_t x : v)
      if (x) return false;
    return true;
  }
  uint32_t read_pos() const { return dsp_->ring.read; }

  Snes *saved_ = nullptr;
  Snes snes_{};
  std::unique_ptr<Apu> apu_;
  Dsp *dsp_ = nullptr;
};

TEST_F(Resampler, PrimesUntilFourFramesOfAudioThenFadesIn) {
  fill(2135, 1000, -1000);
  EXPECT_TRUE(all_zero(render(512)));
  EXPECT_EQ(read_pos(), 0u);

  fill(3000 - 2135, 1000, -1000);
  std::vector<int16_t> out = render(512);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 15);
  EXPECT_EQ(out[3], -15);
  EXPECT_EQ(out[2 * 63], 984);
  EXPECT_EQ(out[2 * 63 + 1], -984);
  for (int i = 64; i < 512; i++) {
    ASSERT_EQ(out[2 * i], 1000) << i;
    ASSERT_EQ(out[2 * i + 1], -1000) << i;
  }
  // 3000 frames held is well above target: the step is at its 1.005 limit.
  EXPECT_EQ(read_pos(), 514u);
}

TEST_F(Resampler, StepIsTheRateRatioAtTargetOccupancy) {
  struct Case {
    int rate;
    uint32_t held;
    uint32_t advance;
  };
  // 4272 frames, twice the target, is the fullest ring drained rather than
  // skipped.
  for (const Case &c : {Case{32040, 2136, 512}, Case{44100, 2136, 371}, Case{48000, 2136, 341},
                        Case{32040, 4272, 514}}) {
    SCOPED_TRACE(c.rate);
    restart();
    RtlSetAudioOutputRate(c.rate);
    fill_ramp(c.held);
    std::vector<int16_t> out = render(512);
    EXPECT_EQ(read_pos(), c.advance);
    if (c.held == 2136) {
      // Linear interpolation over a ramp reproduces the source position.
      double step = 32040.0 / c.rate;
      for (int i = 64; i < 512; i++) ASSERT_EQ(out[2 * i], (int)(i * step)) << i;
    }
  }
}

TEST_F(Resampler, LowOccupancyDrainsNoSlowerThanTheLowerLimit) {
  fill(2136, 0, 0);
  render(512);
  uint32_t start = 0;
  for (int block = 0; block < 300; block++) {
    uint32_t held = dsp_available(dsp_);
    if (held < 600) fill(600 - held, 0, 0);
    if (block == 290) start = read_pos();
    render(512);
  }
  // Ten blocks at 0.995 frames per frame.
  EXPECT_NEAR((double)(read_pos() - start), 10 * 512 * 0.995, 1.0);
}

TEST_F(Resampler, RunningDryFadesOutAndPrimesAgain) {
  fill(2136, 1000, 1000);
  render(512);
  dsp_trimSamples(dsp_, 100);
  std::vector<int16_t> out = render(512);
  for (int i = 0; i < 99; i++) ASSERT_EQ(out[2 * i], 1000) << i;
  EXPECT_EQ(out[2 * 99], 984);  // 63/64 of the last frame heard
  EXPECT_EQ(out[2 * 100], 968);
  EXPECT_EQ(out[2 * 161], 15);
  for (int i = 162; i < 512; i++) ASSERT_EQ(out[2 * i], 0) << i;

  uint32_t held = dsp_available(dsp_);
  fill(2135 - held, 1000, 1000);
  EXPECT_TRUE(all_zero(render(512)));
  fill(1, 1000, 1000);
  out = render(512);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 15);
  EXPECT_EQ(out[2 * 64], 1000);
}

// Near the end of a block the fade is shorter and still ends with it: the
// host plays silence after a block that ran dry without asking for more,
// so the next sound must not start with the rest of an old fade.
TEST_F(Resampler, RunningDryNearTheBlockEndFadesOutWithinTheBlock) {
  fill(2136, 1000, 1000);
  render(512);
  dsp_trimSamples(dsp_, 500);
  std::vector<int16_t> out = render(512);
  EXPECT_EQ(out[2 * 498], 1000);  // the last frame from the ring
  EXPECT_EQ(out[2 * 499], 1000 * 12 / 13);
  EXPECT_EQ(out[2 * 511], 0);
  for (int i = 500; i < 512; i++) ASSERT_LT(out[2 * i], out[2 * i - 2]) << i;
  fill(2136 - dsp_available(dsp_), 1000, 1000);
  out = render(512);
  EXPECT_EQ(out[0], 0) << "the sound starts again from silence";
  EXPECT_EQ(out[2], 15);
}

TEST_F(Resampler, EmptyRingOrNoConsoleGivesSilence) {
  EXPECT_TRUE(all_zero(render(512)));
  g_snes = nullptr;
  EXPECT_TRUE(all_zero(render(512)));
  EXPECT_EQ(RtlAudioProducerCursor(), 0);
  RtlAudioRewindProducer(5);  // nothing to rewind
}

TEST_F(Resampler, OutputRateAcceptsOnlyTheDeviceRange) {
  struct Case {
    int rate;
    double after;
  };
  for (const Case &c : {Case{7999, 32040}, Case{192001, 32040}, Case{8000, 8000},
                        Case{0, 8000}, Case{192000, 192000}, Case{-44100, 192000}}) {
    SCOPED_TRACE(c.rate);
    RtlSetAudioOutputRate(c.rate);
    EXPECT_EQ(RtlAudioOutputRate(), c.after);
  }
}

TEST_F(Resampler, RewindBehindTheReaderEmptiesTheRing) {
  fill(3000, 1000, 1000);
  render(512);
  EXPECT_EQ(RtlAudioProducerCursor(), 3000);
  RtlAudioRewindProducer(2800);
  EXPECT_EQ(dsp_available(dsp_), 2800u - 514);
  RtlAudioRewindProducer(100);  // behind the reader: the ring is empty
  EXPECT_EQ(RtlAudioProducerCursor(), 514);
  EXPECT_EQ(dsp_available(dsp_), 0u);
  std::vector<int16_t> out = render(512);  // fades out, then primes
  EXPECT_EQ(out[0], 984);
  EXPECT_TRUE(all_zero(render(512)));
}

TEST_F(Resampler, LeavingFastForwardTrimsAndCrossFades) {
  fill(2136, 1000, -1000);
  render(512);
  render(512);
  dsp_trimSamples(dsp_, 0);
  fill(5000, 0, 0);
  RtlAudioSetFastForward(true);
  RtlAudioSetFastForward(false);
  EXPECT_EQ(dsp_available(dsp_), 2136u);

  std::vector<int16_t> out = render(512);
  EXPECT_EQ(out[0], 1000 * 127 / 128);  // from the last level heard...
  EXPECT_EQ(out[1], -1000 * 127 / 128);
  EXPECT_EQ(out[2], 1000 * 126 / 128);
  EXPECT_EQ(out[2 * 126], 1000 / 128);
  for (int i = 127; i < 512; i++) ASSERT_EQ(out[2 * i], 0) << i;  // ...to the ring's level

  // Within the recovery calls the ring keeps being trimmed...
  fill(5000 - dsp_available(dsp_), 0, 0);
  RtlAudioSetFastForward(false);
  EXPECT_EQ(dsp_available(dsp_), 2136u);
  // ...for thirty calls after the last trim, then no longer.
  for (int i = 0; i < 30; i++) RtlAudioSetFastForward(false);
  fill(5000 - dsp_available(dsp_), 0, 0);
  RtlAudioSetFastForward(false);
  EXPECT_EQ(dsp_available(dsp_), 5000u);
}

// A device at 44100 Hz taking one 735-frame block for every console frame
// of 534 samples, against a steady 125 Hz tone that the producer writes as
// the S-DSP does (a full ring drops what comes). Fast-forward runs four
// console frames a presented frame and keeps the sound of the last, as the
// game's loop does.
class DeviceAndTone : public Resampler {
 protected:
  static constexpr int kBlock = 735;
  static constexpr double kAmplitude = 8000;

  void SetUp() override {
    Resampler::SetUp();
    RtlSetAudioOutputRate(44100);
  }
  void console_frame() {
    for (int i = 0; i < 534; i++, clock_++) {
      DspOutputRing &ring = dsp_->ring;
      if (ring.write - ring.read >= (uint32_t)kDspRingFrames) continue;
      const int16_t v = (int16_t)std::lround(kAmplitude * std::sin(2 * M_PI * 125.0 * clock_ / 32040.0));
      ring.frames[ring.write % kDspRingFrames][0] = v;
      ring.frames[ring.write % kDspRingFrames][1] = (int16_t)-v;
      ring.write++;
    }
  }
  void fast_frame() {
    const int cursor = RtlAudioProducerCursor();
    for (int i = 0; i < 4; i++) {
      console_frame();
      if (i < 3) RtlAudioRewindProducer(cursor);
    }
  }
  // One block to the device; its occupancy at the start is kept.
  void block() {
    held_.push_back(dsp_available(dsp_));
    std::vector<int16_t> b = render(kBlock);
    heard_.insert(heard_.end(), b.begin(), b.end());
  }
  void play(int frames) {
    for (int i = 0; i < frames; i++) {
      block();
      console_frame();
    }
  }
  // The largest step between successive left samples of frames [from, to).
  int largest_step(size_t from, size_t to) const {
    int most = 0;
    for (size_t i = from + 1; i < to; i++) most = std::max(most, std::abs(heard_[2 * i] - heard_[2 * i - 2]));
    return most;
  }
  size_t frames_heard() const { return heard_.size() / 2; }
  // The tone's own largest step, from a steady second of output.
  int own_step() {
    const size_t from = frames_heard();
    play(60);
    return largest_step(from, frames_heard());
  }

  uint64_t clock_ = 0;
  std::vector<int16_t> heard_;
  std::vector<uint32_t> held_;
};

TEST_F(DeviceAndTone, ABacklogFromALateOrStalledDeviceIsSkippedWithoutAStep) {
  struct Case {
    const char *name;
    int steady_before;  // frames played before the device stops
    int stalled;        // console frames it misses
    bool skipped;
  };
  for (const Case c : {Case{"device starts a second late", 0, 60, true},
                       Case{"device stalls for a second", 120, 60, true},
                       Case{"device stalls for 85 ms", 120, 5, true},
                       Case{"a 50 ms stall is left to the rate control", 120, 3, false}}) {
    SCOPED_TRACE(c.name);
    restart();
    RtlSetAudioOutputRate(44100);
    heard_.clear();
    held_.clear();
    const uint64_t skipped_before = RtlAudioFramesSkipped();
    play(c.steady_before);
    const size_t stop = frames_heard();
    for (int i = 0; i < c.stalled; i++) console_frame();
    const size_t resumed = held_.size();
    play(60);  // a second of audio
    const int own = own_step();

    EXPECT_EQ(RtlAudioFramesSkipped() > skipped_before, c.skipped);
    // Within the second the ring is back at the target, give or take the
    // console frame in flight...
    const uint32_t after = held_[resumed + 59];
    if (c.skipped) {
      EXPECT_NEAR((double)after, 2136.0, 534.0) << "occupancy a second after the device came back";
    } else {
      EXPECT_GT(after, 2136u + 1000) << "the rate control drains a small backlog slowly";
    }
    // ...and no step of the output is larger than the tone's own: 1 %
    // allows for the slope of the rise over one video frame.
    EXPECT_LE(largest_step(stop > 0 ? stop - 1 : 0, frames_heard()), own + own / 100) << "own step " << own;
  }
}

TEST_F(DeviceAndTone, ReleasingFastForwardPlaysNoSeamOfItsPieces) {
  // Fast-forward for 1, 7 and 60 presented frames: the seams of its pieces
  // lie at different places in the ring at the release.
  for (int fast : {1, 7, 60}) {
    SCOPED_TRACE(fast);
    restart();
    RtlSetAudioOutputRate(44100);
    heard_.clear();
    held_.clear();
    play(120);
    const int own = own_step();
    RtlAudioSetFastForward(true);
    for (int i = 0; i < fast; i++) {
      block();
      fast_frame();
    }
    const size_t release = frames_heard();
    RtlAudioSetFastForward(false);
    console_frame();
    play(60);

    EXPECT_LE(largest_step(release - 1, frames_heard()), own + own / 100) << "own step " << own;
    // The tone is back at full level within the ring's target and the rise
    // (100 ms), and the ring stays at its target: no priming gap.
    size_t full = release;
    while (full < frames_heard() && std::abs(heard_[2 * full]) < 0.9 * kAmplitude) full++;
    EXPECT_LT(full - release, (size_t)4410) << "frames of output before the tone is back";
    EXPECT_NEAR((double)held_.back(), 2136.0, 534.0);
  }
}

TEST_F(Resampler, ModVoicesAreMixedIntoEveryBlock) {
  std::vector<int16_t> clip(32040, 5000);
  int handle = snes_mod_audio_register_pcm_s16(clip.data(), (int)clip.size(), 32040, 1);
  ASSERT_NE(handle, 0);
  ASSERT_EQ(snes_mod_audio_play(handle, 100), 1);
  std::vector<int16_t> out = render(256);  // a priming block: the ring is silent
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(out[2 * i], 5000) << i;
    ASSERT_EQ(out[2 * i + 1], 5000) << i;
  }
  snes_mod_audio_unregister(handle);
}

}  // namespace
