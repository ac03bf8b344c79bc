// S-DSP shadow mixer: arming through QUELLFORGE_AUDIO_SHADOW, the verifier's
// windows (silent, good, bad, calibration, trust and its withdrawal), and the
// mixer standing in for the hardware dry mix only while trusted.
#include "console/audio/dsp_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/audio/dsp.h"
#include "support/captured_output.h"
#include "support/dsp_rig.h"

namespace {

// Drives the shadow verifier first on its own with synthetic levels, then inside a running DSP,
// and last through its creation in a child process. The verifier tests feed whole windows, and a
// running sample clock lets the next window carry on the same signal. A verdict of 0 means none, 1
// a good window and 2 a bad one. Because strikes, trust and calibration persist from window to
// window, the order and number of windows fed decides what a later check sees. The mixer tests
// compare the output with a second rig or with the hardware values passed in.
constexpr int kWindow = kShadowHistory * kShadowDecimation;  // 65536 samples

// A slowly breathing level in 0.1-0.5, different on the two sides.
float level(int n, int side) {
  // The level has to move, since a constant has no variance to correlate. The periods, 13000
  // samples on the left and 9000 on the right, do not divide a window, so successive windows start
  // at different phases.
  return 0.3f + 0.2f * std::sin((float)n * 6.2831853f / (side ? 9000.0f : 13000.0f));
}

// Feeds one window; the shadow side is the hardware side times ratio, or
// silent. Returns the verdict of the window's last sample.
int feed_window(ShadowVerifier *v, int *clock, float ratio, bool shadow_silent = false) {
  int r = 0;
  for (int k = 0; k < kWindow; k++, (*clock)++) {
    float l = level(*clock, 0), rr = level(*clock, 1);
    r = shadow_verifier_judge(v, l, rr, shadow_silent ? 0.0f : l * ratio, shadow_silent ? 0.0f : rr * ratio);
    // The last sample is exempt because its verdict is the one returned to the caller, who checks
    // it.
    if (k < kWindow - 1) {
      EXPECT_EQ(r, 0) << "verdicts come only at window ends";
    }
  }
  return r;
}

struct Verifier {
  ShadowVerifier v;
  int clock = 0;
  Verifier() { shadow_verifier_init(&v); }
  int window(float ratio, bool silent = false) { return feed_window(&v, &clock, ratio, silent); }
};

TEST(ShadowVerifier, InitialState) {
  auto v = std::make_unique<Verifier>();
  EXPECT_EQ(v->v.gain, 1.0f);
  EXPECT_EQ(v->v.windows_required, 1u);
  EXPECT_FALSE(v->v.trusted);
  EXPECT_FALSE(v->v.calibrated);
}

TEST(ShadowVerifier, SilentWindowGivesNoVerdict) {
  auto v = std::make_unique<Verifier>();
  // The hardware side is nearly silent while the shadow sits at 0.5, so it is the hardware level
  // that makes a window silent. A loud shadow over a quiet original earns neither a strike nor a
  // good mark here.
  for (int k = 0; k < kWindow; k++) EXPECT_EQ(shadow_verifier_judge(&v->v, 0.001f, -0.001f, 0.5f, 0.5f), 0);
  EXPECT_FALSE(v->v.trusted);
  EXPECT_EQ(v->v.gain, 1.0f);
  EXPECT_EQ(v->v.good_windows, 0u);
  EXPECT_EQ(v->v.history_count, 0u) << "a new window has begun";
}

TEST(ShadowVerifier, MatchingWindowEarnsTrust) {
  auto v = std::make_unique<Verifier>();
  // One window is enough because windows_required starts at 1.
  EXPECT_EQ(v->window(1.0f), 1);
  EXPECT_TRUE(v->v.trusted);
  EXPECT_NEAR(v->v.last_correlation, 1.0f, 1e-3);
  EXPECT_NEAR(v->v.last_ratio, 1.0f, 1e-3);
  EXPECT_EQ(v->v.weak, 0);
}

TEST(ShadowVerifier, ThreeBadWindowsWithdrawTrustAndDoubleTheRequirement) {
  auto v = std::make_unique<Verifier>();
  ASSERT_EQ(v->window(1.0f), 1);
  ASSERT_TRUE(v->v.trusted);
  EXPECT_EQ(v->window(1.0f, true), 2);
  EXPECT_EQ(v->window(1.0f, true), 2);
  EXPECT_EQ(v->v.weak, 1) << "a silent shadow has nothing to correlate with";
  EXPECT_TRUE(v->v.trusted) << "two strikes";
  // The message stays empty through the first two strikes and is filled in when trust goes.
  EXPECT_EQ(v->v.pending_message[0], 0);
  EXPECT_EQ(v->window(1.0f, true), 2);
  EXPECT_FALSE(v->v.trusted);
  EXPECT_EQ(v->v.divergences, 1u);
  EXPECT_EQ(v->v.windows_required, 2u);
  EXPECT_STREQ(v->v.pending_message,
               "shadow/canon correlation 0.00, level ratio 0.00 (driver variant or unsupported feature)");

  // Two good windows in a row are needed now; a bad one in between resets the count.
  EXPECT_EQ(v->window(1.0f), 1);
  EXPECT_FALSE(v->v.trusted);
  EXPECT_EQ(v->window(1.0f, true), 2);
  EXPECT_EQ(v->v.good_windows, 0u);
  EXPECT_EQ(v->window(1.0f), 1);
  // The run of good windows went 1, 0, 1 and reaches 2 here, which meets the doubled requirement.
  EXPECT_EQ(v->window(1.0f), 1);
  EXPECT_TRUE(v->v.trusted);
}

TEST(ShadowVerifier, GoodWindowsWorkOffStrikes) {
  auto v = std::make_unique<Verifier>();
  ASSERT_EQ(v->window(1.0f), 1);
  v->window(1.0f, true);
  v->window(1.0f, true);
  ASSERT_EQ(v->v.strikes, 2u);
  EXPECT_EQ(v->window(1.0f), 1);
  EXPECT_EQ(v->v.strikes, 1u);
  // Strikes went 2, 1 and now 2 again. Without the good window this would have been the third
  // strike.
  v->window(1.0f, true);
  EXPECT_TRUE(v->v.trusted) << "strike count was lowered by the good window";
}

TEST(ShadowVerifier, RequirementStopsDoublingAtSixteen) {
  auto v = std::make_unique<Verifier>();
  // The state is set by hand, which spares the four withdrawals that would take the requirement
  // through 2, 4 and 8 to 16.
  v->v.trusted = true;
  v->v.windows_required = 16;
  for (int k = 0; k < 3; k++) v->window(1.0f, true);
  EXPECT_FALSE(v->v.trusted);
  EXPECT_EQ(v->v.windows_required, 16u);
}

TEST(ShadowVerifier, CalibrationCorrectsAConsistentLevelError) {
  struct Case {
    float ratio;
    // The expected gain is 1 / ratio, within a limit: 0.21 would need about 4.76 and is held at 4.
    float gain;
  } cases[] = {{0.5f, 2.0f}, {2.0f, 0.5f}, {0.21f, 4.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ratio);
    auto v = std::make_unique<Verifier>();
    EXPECT_EQ(v->window(c.ratio), 2);
    EXPECT_EQ(v->window(c.ratio), 2);
    EXPECT_FALSE(v->v.calibrated);
    // The calibrating window counts as neither good nor bad, so trust still has to be earned by a
    // later one.
    EXPECT_EQ(v->window(c.ratio), 0) << "the third agreeing ratio calibrates";
    EXPECT_TRUE(v->v.calibrated);
    EXPECT_NEAR(v->v.gain, c.gain, 0.02);
    EXPECT_FALSE(v->v.trusted);
  }
}

TEST(ShadowVerifier, RatiosThatNeverAgreeUseTheWiderBandAfterSix) {
  auto v = std::make_unique<Verifier>();
  // By the fifth window 0.6 has come three times, but never twice running, and that does not
  // calibrate.
  const float ratios[] = {0.6f, 1.5f, 0.6f, 1.5f, 0.6f, 1.5f};
  for (int k = 0; k < 5; k++) EXPECT_EQ(v->window(ratios[k]), 2) << k;
  EXPECT_EQ(v->window(ratios[5]), 1) << "1.5 counts as good once six ratios are in";
  EXPECT_FALSE(v->v.calibrated);
  EXPECT_EQ(v->window(3.0f), 2);
}

TEST(ShadowVerifier, AfterCalibrationTheRatioBandDecides) {
  auto v = std::make_unique<Verifier>();
  for (int k = 0; k < 3; k++) v->window(0.5f);
  ASSERT_TRUE(v->v.calibrated);
  // With calibration done, one window settles the verdict at once. A ratio of 0.56 passes below,
  // though 0.6 was still refused before calibration in the test above.
  EXPECT_EQ(v->window(1.0f), 1);
  EXPECT_EQ(v->window(1.7f), 2);
  EXPECT_EQ(v->window(0.56f), 1);
}

// A DSP playing one looping voice, with an armed shadow record of the
// test's own (dsp_free releases it).
struct ShadowRig {
  testkit::DspRig rig;
  DspShadow *shadow;
  ShadowRig() {
    // Zeroed memory leaves the remaining fields at 0, but no constructor runs, so the verifier
    // needs its own init to get a gain and a requirement of 1.
    shadow = static_cast<DspShadow *>(calloc(1, sizeof(DspShadow)));
    shadow_verifier_init(&shadow->verifier);
    shadow->armed = 1;
    rig.dsp->shadow = shadow;
  }
};

void play_tone(testkit::DspRig &r) {
  r.dir_entry(0x02, 0, 0x1000, 0x1000);
  const int nibs[16] = {0, 3, 6, 7, 7, 6, 3, 0, -1, -4, -6, -7, -7, -6, -4, -1};
  r.block_nibbles(0x1000, 0xB3, nibs);  // shift 11, end + loop
  r.w(0x5D, 0x02);
  r.w(0x00, 0x50);
  r.w(0x01, 0x40);
  // Pitch $0800 is half speed: the 16-sample block lasts 32 output samples, and every second one
  // falls halfway between two decoded samples, where the kind of interpolation shows.
  r.w(0x02, 0x00);
  r.w(0x03, 0x08);
  r.w(0x04, 0x00);
  r.w(0x05, 0x00);  // GAIN mode
  r.w(0x07, 0x60);  // direct gain
  r.w(0x0C, 0x60);
  r.w(0x1C, 0x60);
  r.w(0x6C, 0x20);  // out of reset, echo writes off
  r.w(0x4C, 0x01);
}

TEST(DspShadowMixer, OutputIsTheHardwareMixUntilTrustedThenTheShadowMix) {
  ShadowRig armed;
  testkit::DspRig plain;
  play_tone(armed.rig);
  play_tone(plain);
  const ShadowVerifier &v = armed.shadow->verifier;
  // The shadow voices come out at half the hardware level: three windows
  // calibrate the gain before any window can earn trust.
  int trusted_at = -1, differing_before = 0, differing_after = 0;
  double energy_shadow = 0, energy_plain = 0;
  int16_t al, ar, pl, pr;
  for (int n = 0; n < 6 * kWindow; n++) {
    dsp_cycle(armed.rig.dsp);
    dsp_cycle(plain.dsp);
    // Taking one sample per cycle keeps index 0 the sample just made, in both rigs.
    dsp_peek(armed.rig.dsp, 0, &al, &ar);
    dsp_peek(plain.dsp, 0, &pl, &pr);
    dsp_advance(armed.rig.dsp, 1);
    dsp_advance(plain.dsp, 1);
    // The sample that brings trust is already counted on the trusted side, so the demand for
    // equality covers the ones before it.
    if (trusted_at < 0 && v.trusted) trusted_at = n;
    if (trusted_at < 0) {
      differing_before += al != pl || ar != pr;
    } else {
      differing_after += al != pl;
      energy_shadow += (double)al * al + (double)ar * ar;
      energy_plain += (double)pl * pl + (double)pr * pr;
    }
  }
  EXPECT_TRUE(v.calibrated);
  EXPECT_NEAR(v.gain, 2.0f, 0.05f);
  // Three windows calibrate and the fourth is the first that can earn trust. With n counted from 0
  // it ends at 4 * 65536 - 1 = 262143, which leaves two windows of the six to compare levels.
  EXPECT_GE(trusted_at, 4 * kWindow - 1);
  EXPECT_EQ((trusted_at + 1) % kWindow, 0) << "trust comes at a window's end";
  EXPECT_EQ(differing_before, 0);
  EXPECT_TRUE(v.trusted);
  EXPECT_GT(differing_after, 0) << "the cubic mix differs from the Gaussian one";
  ASSERT_GT(energy_plain, 0);
  // The root of the energy ratio is the ratio of RMS levels, so the shadow mix may be off by 10
  // percent at most.
  EXPECT_NEAR(std::sqrt(energy_shadow / energy_plain), 1.0, 0.1) << "but keeps its level";
}

TEST(DspShadowMixer, DegradationIsReportedOnceAndTheHardwareMixReturns) {
  ShadowRig s;  // silent voices: the shadow mix is 0
  ShadowVerifier &v = s.shadow->verifier;
  v.trusted = true;
  // With two strikes already held, the single bad window below is enough to withdraw trust.
  v.strikes = 2;
  testkit::CapturedOutput captured(testkit::kStderr);
  int out_l = 0, out_r = 0;
  int replaced = 0;
  for (int n = 0; n < kWindow; n++) {
    // The level never falls below 0.1, about 3276 here, so a zero output can only be the shadow
    // mix.
    int hl = (int)(level(n, 0) * 32768), hr = (int)(level(n, 1) * 32768);
    dsp_shadow_process(s.shadow, s.rig.dsp, hl, hr, &out_l, &out_r);
    replaced += out_l == 0 && out_r == 0;
  }
  std::string err = captured.err();
  EXPECT_EQ(err,
            "[audio] SNES S-DSP shadow DEGRADED: shadow/canon correlation 0.00, level ratio 0.00 (driver variant "
            "or unsupported feature)\n");
  // The verdict takes effect within the sample that completes the window, so that sample already
  // carries the hardware mix.
  EXPECT_EQ(replaced, kWindow - 1) << "trusted until the last sample of the window";
  EXPECT_NE(out_l, 0) << "hardware mix again";
  // Reporting empties the message, which keeps it from being printed again.
  EXPECT_EQ(v.pending_message[0], 0);
}

TEST(DspShadowMixer, UnarmedRecordLeavesTheMixAlone) {
  ShadowRig s;
  s.shadow->armed = 0;
  int l = 0, r = 0;
  dsp_shadow_process(s.shadow, s.rig.dsp, 123, -456, &l, &r);
  EXPECT_EQ(l, 123);
  EXPECT_EQ(r, -456);
  dsp_shadow_process(nullptr, s.rig.dsp, 7, 8, &l, &r);
  EXPECT_EQ(l, 7);
  // The unarmed call did not even advance the verifier, so no window builds up while the record is
  // off.
  EXPECT_EQ(s.shadow->verifier.decimation, 0u);
}

TEST(DspShadowCreate, ZeroCreatesNothing) {
  // The threadsafe style runs the statement in a freshly started copy of the test program. The
  // environment variable is set in that child and does not leak into other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code carries the result out of the child, and the pattern ^$ also demands that
  // nothing was written to stderr.
  EXPECT_EXIT(
      {
        setenv("QUELLFORGE_AUDIO_SHADOW", "0", 1);
        DspShadow *s = dsp_shadow_create();
        std::exit(s == nullptr ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^$");
}

TEST(DspShadowCreate, AnyOtherValueArmsItWithANotice) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Anchoring the pattern at both ends makes the notice the child's whole stderr output, so a
  // second copy of it would fail the test.
  EXPECT_EXIT(
      {
        setenv("QUELLFORGE_AUDIO_SHADOW", "yes", 1);
        testkit::DspRig rig;  // dsp_init creates it
        bool ok = rig.dsp->shadow && rig.dsp->shadow->armed == 1 && rig.dsp->shadow->verifier.gain == 1.0f;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      "^\\[audio\\] SNES S-DSP shadow mixer ARMED \\(verified-enhancement; reverts to hardware mix on "
      "divergence\\)\n$");
}

}  // namespace
