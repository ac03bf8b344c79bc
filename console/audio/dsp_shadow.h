// Optional floating-point shadow mix of the S-DSP voices (cubic instead of
// Gaussian interpolation), with a verifier that compares its level envelope
// with the hardware dry mix over windows of 65536 samples, calibrates its
// gain, and lets it replace the dry mix only while the two agree. Armed only
// when QUELLFORGE_AUDIO_SHADOW asks for it; otherwise no record exists and
// the hardware mix always stands.
#pragma once
#include <cstdint>

struct Dsp;

constexpr int kShadowHistory = 1024;    // envelope pairs per window
constexpr int kShadowDecimation = 64;   // samples per recorded pair
constexpr int kShadowMaxRequired = 16;  // good windows needed at most

struct ShadowVerifier {
  float envelope[4];  // hardware left, right, shadow left, right
  float hw_history[kShadowHistory][2];
  float shadow_history[kShadowHistory][2];
  uint32_t history_count;
  uint32_t decimation;
  uint32_t strikes;  // bad windows while trusted
  float gain;        // 0.25-4.0
  bool calibrated;
  float ratio_samples[3];  // the last three collected level ratios
  uint32_t calibration_count;
  bool trusted;  // the shadow mix replaces the hardware dry mix
  uint32_t windows_required;
  uint32_t good_windows;
  uint64_t divergences;
  char pending_message[160];  // degradation report not yet printed
  float last_correlation, last_ratio;
  uint8_t weak;  // the last window had weak or no correlation
};
static_assert(sizeof(ShadowVerifier) == 16632, "verifier state layout");

struct DspShadow {
  ShadowVerifier verifier;
  uint32_t armed;
};
static_assert(sizeof(DspShadow) == 16640, "shadow record layout");

// Null unless QUELLFORGE_AUDIO_SHADOW is set and not "0" (read once).
DspShadow *dsp_shadow_create();
void dsp_shadow_free(DspShadow *shadow);
// Given the dry mix after master volume; may replace it while trusted.
void dsp_shadow_process(DspShadow *shadow, Dsp *dsp, int hw_l, int hw_r, int *out_l, int *out_r);

void shadow_verifier_init(ShadowVerifier *v);
// One sample of both mixes scaled to +-1: 0 no verdict, 1 good window,
// 2 other window.
int shadow_verifier_judge(ShadowVerifier *v, float hw_l, float hw_r, float sh_l, float sh_r);

// Finer comparisons; they find nothing to compare in this build.
void dsp_shadow_verify_brr(DspShadow *shadow, Dsp *dsp);
void dsp_shadow_verify_echo(DspShadow *shadow, Dsp *dsp);
