// What the tests and benchmarks reach inside the audio output
// (host/desktop_audio.h): the source its blocks come from.
#pragma once
#include <cstdint>

// Where blocks come from: the S-DSP ring and the resampler by default.
// exists: whether the console, its audio unit and its S-DSP exist.
struct HostAudioSource {
  bool (*exists)(void *ctx);
  uint32_t (*available)(void *ctx);  // stereo frames in the S-DSP ring
  void (*render)(void *ctx, int16_t *out, int frames, int channels);
  void *ctx;
};
// Null restores the console's source.
void host_audio_set_source(const HostAudioSource *source);
