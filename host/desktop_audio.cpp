#include "host/desktop_audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu.h"
#include "console/audio/audio_resample.h"
#include "console/audio/dsp.h"
#include "console/audio_lock.h"
#include "console/snes.h"
#include "platform/platform.h"

int16_t *g_audiobuffer;
uint8_t *g_audiobuffer_cur;
uint8_t *g_audiobuffer_end;
int g_frames_per_block;
int g_audio_channels = 2;

namespace {

SDL_AudioDeviceID s_device;
bool s_audio_primed;
bool s_diag_silent_audio;
bool s_counting;
SDL_atomic_t s_cb_count, s_cb_time_us, s_cb_lock_us, s_cb_starved;

Dsp *console_dsp() {
  if (!g_snes || !g_snes->apu) return nullptr;
  return g_snes->apu->dsp;
}

bool console_exists(void *) { return console_dsp() != nullptr; }
uint32_t console_available(void *) {
  Dsp *dsp = console_dsp();
  return dsp ? dsp_available(dsp) : 0;
}
void console_render(void *, int16_t *out, int frames, int channels) { RtlRenderAudio(out, frames, channels); }

const HostAudioSource kConsoleSource = {console_exists, console_available, console_render, nullptr};
const HostAudioSource *s_source = &kConsoleSource;

int64_t now_us() {
  int64_t t = 0;
  plat_perf_counter(&t);
  int64_t f = 1;
  plat_perf_frequency(&f);
  // Split so that a nanosecond counter cannot overflow the product.
  return f > 0 ? t / f * 1000000 + t % f * 1000000 / f : 0;
}

size_t block_bytes() { return (size_t)g_frames_per_block * (size_t)g_audio_channels * sizeof(int16_t); }

// Renders the next block, or fills it with silence while the ring has not
// built up its reserve.
void next_block() {
  const HostAudioSource *src = s_source;
  bool exists = src->exists(src->ctx);
  bool render = s_audio_primed || (exists && src->available(src->ctx) > (uint32_t)kHostAudioStartFrames);
  if (render) {
    s_audio_primed = true;
    src->render(src->ctx, g_audiobuffer, g_frames_per_block, g_audio_channels);
    if (exists && src->available(src->ctx) <= (uint32_t)kHostAudioStopFrames) s_audio_primed = false;
  } else {
    memset(g_audiobuffer, 0, block_bytes());
    if (s_counting) SDL_AtomicAdd(&s_cb_starved, 1);
  }
  g_audiobuffer_cur = (uint8_t *)g_audiobuffer;
  g_audiobuffer_end = g_audiobuffer_cur + block_bytes();
}

}  // namespace

int host_audio_frames_per_block(int rate) { return (rate * 534 + 16020) / 32040; }

int host_audio_wanted_rate(int audio_freq) { return (audio_freq >= 8000 && audio_freq <= 96000) ? audio_freq : 44100; }

void host_audio_set_source(const HostAudioSource *source) { s_source = source ? source : &kConsoleSource; }

void host_audio_prepare_block(int rate) {
  free(g_audiobuffer);
  g_audio_channels = 2;
  g_frames_per_block = host_audio_frames_per_block(rate);
  g_audiobuffer = (int16_t *)calloc((size_t)g_frames_per_block * 2, sizeof(int16_t));
  g_audiobuffer_cur = g_audiobuffer_end = (uint8_t *)g_audiobuffer;
  s_audio_primed = false;
}

int host_audio_block_frames() { return g_frames_per_block; }

void host_audio_free_block() {
  free(g_audiobuffer);
  g_audiobuffer = nullptr;
  g_audiobuffer_cur = g_audiobuffer_end = nullptr;
}

bool host_audio_open(int audio_freq, bool silent) {
  s_diag_silent_audio = silent;
  SDL_AudioSpec want{}, have{};
  want.freq = host_audio_wanted_rate(audio_freq);
  want.format = AUDIO_S16LSB;
  want.channels = 2;
  want.samples = 512;
  want.callback = AudioCallback;
  s_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!s_device) {
    host_audio_report_unavailable();
    return false;
  }
  RtlSetAudioOutputRate(have.freq);
  // The callback does not run before the device is unpaused.
  host_audio_prepare_block(have.freq);
  SDL_PauseAudioDevice(s_device, 0);
  printf("[Audio] SDL2 audio output opened at %d Hz stereo (%d samples/cb, %d frames/block)\n", have.freq,
         (int)have.samples, g_frames_per_block);
  return true;
}

void host_audio_report_unavailable() { printf("[Audio] Audio device not available: %s\n", SDL_GetError()); }

void host_audio_close_device() {
  if (s_device) SDL_CloseAudioDevice(s_device);
  s_device = 0;
  s_diag_silent_audio = false;
}

void host_audio_set_counting(bool on) { s_counting = on; }

HostAudioCounters host_audio_take_counters() {
  HostAudioCounters c;
  c.callbacks = SDL_AtomicSet(&s_cb_count, 0);
  c.time_us = SDL_AtomicSet(&s_cb_time_us, 0);
  c.lock_us = SDL_AtomicSet(&s_cb_lock_us, 0);
  c.starved = SDL_AtomicSet(&s_cb_starved, 0);
  return c;
}

void AudioCallback(void *, Uint8 *stream, int len) {
  const bool counting = s_counting;
  int64_t t0 = 0;
  if (counting) {
    t0 = now_us();
    SDL_AtomicAdd(&s_cb_count, 1);
  }
  if (s_diag_silent_audio) {
    memset(stream, 0, (size_t)len);
  } else {
    if (!RtlApuLockExists() || !g_audiobuffer) {
      memset(stream, 0, (size_t)len);
      return;
    }
    int64_t l0 = counting ? now_us() : 0;
    RtlApuLock();
    if (counting) SDL_AtomicAdd(&s_cb_lock_us, (int)(now_us() - l0));
    while (len > 0) {
      if (g_audiobuffer_cur >= g_audiobuffer_end) next_block();
      int n = (int)(g_audiobuffer_end - g_audiobuffer_cur);
      if (n > len) n = len;
      memcpy(stream, g_audiobuffer_cur, (size_t)n);
      g_audiobuffer_cur += n;
      stream += n;
      len -= n;
    }
    RtlApuUnlock();
  }
  if (counting) SDL_AtomicAdd(&s_cb_time_us, (int)(now_us() - t0));
}
