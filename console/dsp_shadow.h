// Optional floating-point shadow mix of the S-DSP voices. It is armed only
// on request; this build never arms it, so no record exists and the
// hardware mix always stands.
#pragma once
#include <cstdint>

struct Dsp;
struct DspShadow;

inline DspShadow *dsp_shadow_create() { return nullptr; }
inline void dsp_shadow_free(DspShadow *shadow) { (void)shadow; }
// Given the dry mix after master volume; may replace it while trusted.
inline void dsp_shadow_process(DspShadow *shadow, Dsp *dsp, int hw_l, int hw_r, int *out_l,
                               int *out_r) {
  (void)shadow;
  (void)dsp;
  *out_l = hw_l;
  *out_r = hw_r;
}
