// Output resampler: priming, fades, the adaptive step, underruns, the
// producer cursor, fast-forward recovery and the mixing stage.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/audio_resample.h"
#include "console/audio/dsp.h"
#include "console/audio/mod_audio.h"
#include "console/snes.h"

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
  for (const Case &c : {Case{32040, 2136, 512}, Case{44100, 2136, 371}, Case{48000, 2136, 341},
                        Case{32040, 8192, 514}}) {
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
