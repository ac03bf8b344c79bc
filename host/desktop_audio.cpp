#include "host/desktop_audio.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu.h"
#include "console/audio/audio_resample.h"
#include "console/audio/audio_trace.h"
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
constexpr int kUnity = 32768;
std::atomic<int> s_level_target{kUnity};  // set by the main thread
int s_level = kUnity;                      // the audio thread's: the level of the last block with sound
// A stop of the device is coming (close, pause): the output fades to
// silence over the next block. Set and cleared under the audio lock.
bool s_stopping;
std::atomic<int> s_blocks_done{0};  // blocks handed to SDL whole
int s_stop_faded_at;                // s_blocks_done once the fade is with SDL
bool s_device_paused;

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

bool silent_block(const int16_t *samples, int frames) {
  for (int i = 0; i < 2 * frames; i++)
    if (samples[i]) return false;
  return true;
}

// Renders the next block, or fills it with silence while the ring has not
// built up its reserve.
void next_block() {
  const HostAudioSource *src = s_source;
  bool exists = src->exists(src->ctx);
  bool render = s_audio_primed || (exists && src->available(src->ctx) > (uint32_t)kHostAudioStartFrames);
  if (render) {
    s_audio_primed = true;
    src->render(src->ctx, g_audiobuffer, g_frames_per_block, g_audio_channels);
    const int target = s_stopping ? 0 : s_level_target.load(std::memory_order_relaxed);
    // A change of level waits for a block with sound, so that the sound
    // that starts after a silence (the resume after a pause) rises over a
    // whole block too.
    if (s_level == target || !silent_block(g_audiobuffer, g_frames_per_block)) {
      host_audio_apply_level(g_audiobuffer, g_frames_per_block, s_level, target);
      s_level = target;
    }
    if (exists && src->available(src->ctx) <= (uint32_t)kHostAudioStopFrames) s_audio_primed = false;
  } else {
    memset(g_audiobuffer, 0, block_bytes());
    if (s_counting) SDL_AtomicAdd(&s_cb_starved, 1);
  }
  g_audiobuffer_cur = (uint8_t *)g_audiobuffer;
  g_audiobuffer_end = g_audiobuffer_cur + block_bytes();
}

}  // namespace

int host_audio_level_q15(int volume, bool muted) {
  if (muted || volume <= 0) return 0;
  return volume >= 100 ? kUnity : volume * kUnity / 100;
}

void host_audio_set_level(int volume, bool muted) {
  s_level_target.store(host_audio_level_q15(volume, muted), std::memory_order_relaxed);
}

void host_audio_apply_level(int16_t *samples, int frames, int from, int to) {
  if ((from == kUnity && to == kUnity) || frames <= 0) return;
  for (int i = 0; i < frames; i++) {
    const int64_t g = from + (int64_t)(to - from) * (i + 1) / frames;
    for (int c = 0; c < 2; c++) samples[2 * i + c] = (int16_t)(samples[2 * i + c] * g / kUnity);
  }
}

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
  s_level = s_level_target.load(std::memory_order_relaxed);
  s_stopping = false;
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

bool host_audio_start(const char *audio_mode, bool enabled, int audio_freq) {
  bool open = false;
  if (strcmp(audio_mode, "off") == 0) {
    host_audio_report_unavailable();
  } else if (!enabled) {
    // The console's audio unit runs all the same; its output is not played.
    printf("[Audio] Audio output off (EnableAudio = 0): no audio device opened\n");
  } else {
    open = host_audio_open(audio_freq, strcmp(audio_mode, "silent") == 0);
  }
  fflush(stdout);
  return open;
}

bool host_audio_switch(const char *audio_mode, bool open, bool on, int audio_freq) {
  const bool off_by_switch = strcmp(audio_mode, "off") == 0;
  if (on && !open && !off_by_switch) {
    open = host_audio_open(audio_freq, strcmp(audio_mode, "silent") == 0);
  } else if (!on && open) {
    host_audio_close_device();
    open = false;
    printf("[Audio] Audio output off\n");
  }
  fflush(stdout);
  return open;
}

void host_audio_fade_out() {
  if (!RtlApuLockExists()) return;
  RtlApuLock();
  if (!s_stopping) {
    s_stopping = true;
    // The block SDL is taking now plays on as it is; the one after it
    // fades, and one more block of silence gives the device's own buffer
    // the time to play the fade. At level 0 (muted) the output is silent
    // already.
    const bool taking = g_audiobuffer_cur < g_audiobuffer_end;
    s_stop_faded_at = s_blocks_done.load() + (s_level == 0 ? 0 : taking ? 3 : 2);
  }
  RtlApuUnlock();
}

bool host_audio_faded_out() {
  return !s_stopping || (int)((unsigned)s_blocks_done.load() - (unsigned)s_stop_faded_at) >= 0;
}

namespace {

// Lets the fade to silence play before the device stops: at most four
// blocks' time, in case the device has stalled.
void fade_before_stop() {
  if (!s_device || s_diag_silent_audio || s_device_paused) return;
  host_audio_fade_out();
  const uint32_t start = SDL_GetTicks();
  const uint32_t limit = 4 * (uint32_t)(g_frames_per_block * 1000 / (int)RtlAudioOutputRate() + 1);
  while (!host_audio_faded_out() && SDL_GetTicks() - start < limit) SDL_Delay(1);
}

}  // namespace

void host_audio_close_device() {
  fade_before_stop();
  if (s_device) SDL_CloseAudioDevice(s_device);
  s_device = 0;
  s_diag_silent_audio = false;
  s_device_paused = false;
}

void host_audio_pause(bool paused) {
  if (!s_device) return;
  if (paused) fade_before_stop();
  SDL_PauseAudioDevice(s_device, paused ? 1 : 0);
  s_device_paused = paused;
  if (!paused && RtlApuLockExists()) {
    RtlApuLock();
    s_stopping = false;  // the level rises again at the next block with sound
    RtlApuUnlock();
  }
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

namespace {

// A line gives a loss once no more has come for a second (a late start
// or a stall is then over) or once it has waited five; five seconds at
// least between two lines.
constexpr uint32_t kLossQuietMs = 1000;
constexpr uint32_t kLossLineGapMs = 5000;
// Presented frames the console must have run in a row before an underrun
// counts: a stop (pause, a menu, the rewind strip) runs the ring dry, and
// the start after it primes again.
constexpr int kLossSettleFrames = 30;

HostAudioLossWatch s_loss_watch;

}  // namespace

bool host_audio_loss_note(HostAudioLossWatch *w, const HostAudioLoss &now, bool device_plays, bool game_ran,
                          uint32_t now_ms, char *line, size_t size) {
  const HostAudioLoss seen = w->seen;
  w->seen = now;
  w->running = game_ran ? w->running + 1 : 0;
  if (!device_plays) {
    // What is lost without a device playing is nobody's loss.
    w->pending = HostAudioLoss{};
    return false;
  }
  HostAudioLoss &p = w->pending;
  const bool had = p.dropped || p.skipped || p.underruns;
  p.dropped += now.dropped - seen.dropped;
  p.skipped += now.skipped - seen.skipped;
  if (w->running > kLossSettleFrames) {
    p.underruns += now.underruns - seen.underruns;
    p.missing += now.missing - seen.missing;
  }
  if (!p.dropped && !p.skipped && !p.underruns) return false;
  if (!had) w->first_loss_ms = now_ms;
  if (now.dropped != seen.dropped || now.skipped != seen.skipped || now.underruns != seen.underruns)
    w->last_loss_ms = now_ms;
  if (now_ms - w->last_loss_ms < kLossQuietMs && now_ms - w->first_loss_ms < kLossLineGapMs) return false;
  if (w->printed && now_ms - w->last_line_ms < kLossLineGapMs) return false;
  snprintf(line, size,
           "[Audio] Sound lost: dropped %llu samples (output ring full), skipped %llu to catch up, underruns %llu "
           "(%llu frames short)\n",
           (unsigned long long)p.dropped, (unsigned long long)p.skipped, (unsigned long long)p.underruns,
           (unsigned long long)p.missing);
  w->pending = HostAudioLoss{};
  w->printed = true;
  w->last_line_ms = now_ms;
  return true;
}

void host_audio_watch(bool game_ran) {
  AudioTraceStats st;
  audio_trace_get_stats(&st);
  const HostAudioLoss now = {st.dropped, RtlAudioFramesSkipped(), st.underflows, st.missing_frames};
  char line[256];
  if (host_audio_loss_note(&s_loss_watch, now, s_device && !s_diag_silent_audio && !s_device_paused, game_ran,
                           plat_tick_ms(), line, sizeof line)) {
    fputs(line, stdout);
    fflush(stdout);
  }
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
      if (g_audiobuffer_cur >= g_audiobuffer_end) s_blocks_done.fetch_add(1);
    }
    RtlApuUnlock();
  }
  if (counting) SDL_AtomicAdd(&s_cb_time_us, (int)(now_us() - t0));
}
