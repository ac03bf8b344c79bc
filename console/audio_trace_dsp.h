// Audio trace hooks of the S-DSP output ring and the output resampler.
// Until the trace statistics exist they record nothing, exactly as with
// tracing off; the callers already pass everything the counters need.
#pragma once
#include <cstdint>

// A register write from the SPC700 (before registers $80+ are discarded).
inline void audio_trace_on_reg_write(uint8_t reg, uint8_t value) {
  (void)reg;
  (void)value;
}
// One produced sample; dropped when the ring was full; occupancy afterwards.
inline void audio_trace_on_sample(int16_t left, int16_t right, bool dropped, uint32_t occupancy) {
  (void)left;
  (void)right;
  (void)dropped;
  (void)occupancy;
}
// Frames taken from the ring starting at read position start; left = frames remaining.
inline void audio_trace_on_consume(uint32_t start, uint32_t frames, uint32_t left) {
  (void)start;
  (void)frames;
  (void)left;
}
inline void audio_trace_on_output_priming(uint32_t occupancy) { (void)occupancy; }
inline void audio_trace_on_output_underflow(uint32_t occupancy, uint32_t missing) {
  (void)occupancy;
  (void)missing;
}
inline void audio_trace_on_fast_forward_discard(uint32_t dropped, uint32_t left) {
  (void)dropped;
  (void)left;
}
