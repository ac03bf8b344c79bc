// S-DSP shadow mixer and its verifier. Per sample: eight cubic
// interpolations and four envelope updates; once per window of 65536
// samples a correlation search over 29 lags decides whether the shadow mix
// may stand in for the hardware dry mix.
#include "console/audio/dsp_shadow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/dsp.h"

namespace {

// Smoothing weight of the level followers: at 0.0075 per sample, a follower covers about 63% of a
// step in 133 samples.
constexpr float kEnvelopeWeight = 0.0075f;
constexpr double kSilentLevel = 0.002;
// The span plus kMaxLag must not exceed kShadowHistory (968 + 56 = 1024), or the lag search would
// read outside the history arrays.
constexpr int kCorrelationSpan = 968;  // entries compared per lag
constexpr int kMaxLag = 56;            // entries; lags 0, 2, ... 56
constexpr int kMaxCalibrationRatios = 6;

// -1 not read yet, else whether QUELLFORGE_AUDIO_SHADOW asks for the mixer.
int s_shadow_requested = -1;

// The environment is read on the first call and the answer kept, so changing the variable later
// has no effect.
bool shadow_requested() {
  if (s_shadow_requested < 0) {
    const char *v = getenv("QUELLFORGE_AUDIO_SHADOW");
    s_shadow_requested = v && strcmp(v, "0") != 0 ? 1 : 0;
  }
  return s_shadow_requested == 1;
}

// Catmull-Rom through p0..p3, between p1 and p2 at t in [0, 1).
inline float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  return 0.5f * (2.0f * p1 + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t * t);
}

// Float to a 16-bit sample: values an int cannot hold (and NaN) become the
// integer indefinite value, which clamps to -32768.
inline int to_sample(float x) {
  // The test is negated so that NaN, which fails both comparisons, is caught before the cast,
  // where it would be undefined. Thus 40000 clamps to 32767, but 3e9 gives -32768.
  if (!(x > -2147483648.0f && x < 2147483648.0f)) return -32768;
  int v = (int)x;
  return v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
}

double mean(const float (*h)[2], int from, int count, int ch) {
  double s = 0;
  for (int k = 0; k < count; k++) s += h[from + k][ch];
  return s / count;
}

double variance(const float (*h)[2], int from, int count, int ch) {
  double m = mean(h, from, count, ch), s = 0;
  for (int k = 0; k < count; k++) {
    double d = h[from + k][ch] - m;
    s += d * d;
  }
  return s / count;
}

// Pearson coefficient of hardware entries [a, a+n) and shadow [b, b+n) of
// one channel; false when either side is flat.
bool pearson(const ShadowVerifier *v, int a, int b, int n, int ch, double *r) {
  double ma = mean(v->hw_history, a, n, ch), mb = mean(v->shadow_history, b, n, ch);
  double sab = 0, saa = 0, sbb = 0;
  for (int k = 0; k < n; k++) {
    double x = v->hw_history[a + k][ch] - ma, y = v->shadow_history[b + k][ch] - mb;
    sab += x * y;
    saa += x * x;
    sbb += y * y;
  }
  // Without this test a constant channel would divide by zero below.
  if (saa / n <= 1e-12 || sbb / n <= 1e-12) return false;
  *r = sab / std::sqrt(saa * sbb);
  return true;
}

// Best correlation over the lags; valid false when no lag had a channel to compare.
double best_correlation(const ShadowVerifier *v, bool *valid) {
  // Shadow entries are taken from up to 56 entries (3584 samples) earlier than the hardware
  // entries. A lag's score averages just the channels that vary, so a silent side does not pull it
  // down.
  double best = 0;
  *valid = false;
  const int hw_from = kShadowHistory - kCorrelationSpan;
  for (int lag = 0; lag <= kMaxLag; lag += 2) {
    double sum = 0;
    int channels = 0;
    for (int ch = 0; ch < 2; ch++) {
      double r;
      if (pearson(v, hw_from, kMaxLag - lag, kCorrelationSpan, ch, &r)) {
        sum += r;
        channels++;
      }
    }
    if (!channels) continue;
    double c = sum / channels;
    // The first usable lag sets best even when negative; otherwise the initial 0 would hide an
    // anticorrelated window.
    if (!*valid || c > best) best = c;
    *valid = true;
  }
  return *valid ? best : 0.0;
}

bool in(double x, double lo, double hi) { return x >= lo && x <= hi; }

}  // namespace

// windows_required has to start above zero because losing trust doubles it. At 1, the first good
// window earns trust.
void shadow_verifier_init(ShadowVerifier *v) {
  memset(v, 0, sizeof *v);
  v->gain = 1.0f;
  v->windows_required = 1;
}

int shadow_verifier_judge(ShadowVerifier *v, float hw_l, float hw_r, float sh_l, float sh_r) {
  const float in_v[4] = {hw_l, hw_r, sh_l, sh_r};
  // The followers track absolute level and run on across windows, so a new window does not start
  // from zero.
  for (int k = 0; k < 4; k++) v->envelope[k] += (std::fabs(in_v[k]) - v->envelope[k]) * kEnvelopeWeight;
  if (++v->decimation < (uint32_t)kShadowDecimation) return 0;
  v->decimation = 0;
  uint32_t at = v->history_count < (uint32_t)kShadowHistory ? v->history_count : kShadowHistory - 1;
  v->hw_history[at][0] = v->envelope[0];
  v->hw_history[at][1] = v->envelope[1];
  v->shadow_history[at][0] = v->envelope[2];
  v->shadow_history[at][1] = v->envelope[3];
  if (++v->history_count < (uint32_t)kShadowHistory) return 0;
  v->history_count = 0;  // the next window starts; judge this one

  double level = (mean(v->hw_history, 0, kShadowHistory, 0) + mean(v->hw_history, 0, kShadowHistory, 1)) / 2;
  // A near-silent window leaves trust, strikes and counts as they were, and level is known to be
  // nonzero for the division below.
  if (level < kSilentLevel) return 0;
  double shadow_level =
      (mean(v->shadow_history, 0, kShadowHistory, 0) + mean(v->shadow_history, 0, kShadowHistory, 1)) / 2;
  double ratio = shadow_level / level;

  double hw_var =
      (variance(v->hw_history, 0, kShadowHistory, 0) + variance(v->hw_history, 0, kShadowHistory, 1)) / 2;
  // A steady hardware level has no shape to correlate, so corr stays 1.0 and the level ratio alone
  // decides.
  bool flat = hw_var <= 1e-10;
  bool weak = false;
  double corr = 1.0;
  if (!flat) {
    bool valid;
    corr = best_correlation(v, &valid);
    if (!valid) weak = true;
  }
  v->last_correlation = (float)corr;
  v->last_ratio = (float)ratio;

  bool good;
  // Calibration needs a well-correlated or flat window. Other windows, and all those after
  // calibration, take the fixed limits below.
  if (!v->calibrated && (corr >= 0.7 || flat)) {
    if (in(ratio, 0.85, 1.15)) {
      good = true;
    } else if (in(ratio, 0.2, 0.85) || in(ratio, 1.15, 5.0)) {
      if (v->calibration_count < (uint32_t)kMaxCalibrationRatios) {
        // The slots form a ring of the last three ratios. From the third to the sixth, each new
        // ratio gets another chance to agree with the two before it.
        v->ratio_samples[v->calibration_count % 3] = (float)ratio;
        v->calibration_count++;
        if (v->calibration_count >= 3) {
          double m = (v->ratio_samples[0] + v->ratio_samples[1] + v->ratio_samples[2]) / 3.0;
          bool close = true;
          for (float r : v->ratio_samples) close = close && std::fabs(r - m) <= 0.1 * m;
          if (close) {
            // The measured ratio already includes the current gain, so dividing by it brings the
            // levels together: ratios 0.50, 0.52 and 0.48 have mean 0.5, lie within 0.05 of it,
            // and turn gain 1.0 into 2.0.
            double g = v->gain / m;
            v->gain = (float)(g < 0.25 ? 0.25 : (g > 4.0 ? 4.0 : g));
            v->calibrated = true;
            v->strikes = 0;
            v->weak = 0;
            // This window was measured with the old gain, so it yields no verdict.
            return 0;
          }
        }
      }
      // Until six ratios are collected, an off-level window counts as bad; once six have failed to
      // agree, the wider band is accepted uncalibrated.
      good = v->calibration_count >= (uint32_t)kMaxCalibrationRatios &&
             (in(ratio, 0.55, 0.85) || in(ratio, 1.15, 1.6));
    } else {
      good = false;
    }
  } else if (!in(ratio, 0.55, 1.6)) {
    good = false;
  } else if (corr >= 0.5) {
    good = true;
  } else {
    good = false;
    weak = true;
  }
  v->weak = weak ? 1 : 0;

  if (good) {
    if (!v->trusted) {
      if (++v->good_windows >= v->windows_required) {
        v->trusted = true;
        v->strikes = 0;
      }
    } else if (v->strikes > 0) {
      // A good window takes back one strike, so bad, bad, good, bad, bad counts 1, 2, 1, 2, 3 and
      // ends trust.
      v->strikes--;
    }
    return 1;
  }
  if (!v->trusted) {
    // A bad window restarts the count towards trust.
    v->good_windows = 0;
  } else if (++v->strikes >= 3) {
    snprintf(v->pending_message, sizeof v->pending_message,
             "shadow/canon correlation %.2f, level ratio %.2f (driver variant or unsupported feature)", corr, ratio);
    v->trusted = false;
    // Each loss makes trust harder to regain: 2, 4, 8, then 16 good windows. Gain and calibration
    // are kept.
    v->windows_required = v->windows_required * 2 > (uint32_t)kShadowMaxRequired ? kShadowMaxRequired
                                                                                  : v->windows_required * 2;
    v->good_windows = 0;
    v->strikes = 0;
    v->divergences++;
  }
  return 2;
}

DspShadow *dsp_shadow_create() {
  if (!shadow_requested()) return nullptr;
  DspShadow *s = static_cast<DspShadow *>(calloc(1, sizeof(DspShadow)));
  if (!s) return nullptr;
  shadow_verifier_init(&s->verifier);
  s->armed = 1;
  fprintf(stderr,
          "[audio] SNES S-DSP shadow mixer ARMED (verified-enhancement; reverts to hardware mix on divergence)\n");
  return s;
}

void dsp_shadow_free(DspShadow *shadow) { free(shadow); }

void dsp_shadow_process(DspShadow *shadow, Dsp *dsp, int hw_l, int hw_r, int *out_l, int *out_r) {
  *out_l = hw_l;
  *out_r = hw_r;
  if (!shadow || !shadow->armed || !dsp) return;
  float acc_l = 0, acc_r = 0;
  for (int ch = 0; ch < 8; ch++) {
    const DspVoice &v = dsp->voice[ch];
    float s;
    if (v.use_noise) {
      s = dsp->noise_sample;
    } else {
      int i = v.pitch_counter >> 12;
      float t = (float)((v.pitch_counter >> 4) & 0xFF) / 256.0f;
      const int16_t *d = v.decode_buf;
      // At i = 15 the last index is 18, the end of decode_buf, so the fourth point repeats d[i +
      // 3]. Halving brings 16-bit samples to the 15-bit range of the noise value.
      s = catmull_rom(d[i + 1], d[i + 2], d[i + 3], d[i + 3], t) * 0.5f;
    }
    s *= (float)v.envelope / 2048.0f;
    acc_l += s * (float)v.vol_l / 64.0f;
    acc_r += s * (float)v.vol_r / 64.0f;
  }
  ShadowVerifier *ver = &shadow->verifier;
  // The gain is applied before judging, so the verifier measures the same signal that may be
  // output.
  float sl = acc_l * (float)dsp->master_vol_l / 128.0f * ver->gain;
  float sr = acc_r * (float)dsp->master_vol_r / 128.0f * ver->gain;
  const float scale = 1.0f / 32768.0f;
  shadow_verifier_judge(ver, (float)hw_l * scale, (float)hw_r * scale, sl * scale, sr * scale);
  if (ver->pending_message[0]) {
    fprintf(stderr, "[audio] SNES S-DSP shadow DEGRADED: %s\n", ver->pending_message);
    ver->pending_message[0] = 0;
  }
  // The verdict just reached applies to this very sample; until trust is earned, the hardware
  // values set at the top stand.
  if (ver->trusted) {
    *out_l = to_sample(sl);
    *out_r = to_sample(sr);
  }
}

void dsp_shadow_verify_brr(DspShadow *, Dsp *) {}

void dsp_shadow_verify_echo(DspShadow *, Dsp *) {}
