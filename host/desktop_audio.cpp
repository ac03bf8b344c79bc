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
#include "console/snes/snes.h"
#include "host/desktop_audio_internal.h"
#include "platform/platform.h"

int16_t *g_audiobuffer;
uint8_t *g_audiobuffer_cur;
uint8_t *g_audiobuffer_end;
int g_frames_per_block;
int g_audio_channels = 2;

namespace {

bool s_audio_primed;
bool s_diag_silent_audio;
SDL_atomic_t s_cb_count, s_cb_time_us, s_cb_lock_us, s_cb_starved;
constexpr int kUnity = 32768;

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

// The output's state beside the globals above (the block, its place and
// size, the primed flag, the silent switch and the callback counters),
// which the design names. A snapshot holds none of it: all of it is
// host-side, the device, the output level and the fade, where blocks come
// from and the watch on lost sound. The callback reads it on SDL's audio
// thread: level_target and blocks_done are atomics, stopping and
// stop_faded_at change under the audio lock, level is the audio thread's.
struct HostAudioState {
  SDL_AudioDeviceID device;
  bool device_paused;
  bool counting;                 // the callback counters are kept (a performance log)
  std::atomic<int> level_target;  // set by the main thread
  int level;                     // the audio thread's: the level of the last block with sound
  // A stop of the device is coming (close, pause): the output fades to
  // silence over the next block.
  bool stopping;
  std::atomic<int> blocks_done;  // blocks handed to SDL whole
  int stop_faded_at;             // blocks_done once the fade is with SDL
  const HostAudioSource *source;
  HostAudioLossWatch loss_watch;
};
HostAudioState s_audio = {0, false, false, {kUnity}, kUnity, false, {0}, 0, &kConsoleSource, {}};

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
  const HostAudioSource *src = s_audio.source;
  bool exists = src->exists(src->ctx);
  bool render = s_audio_primed || (exists && src->available(src->ctx) > (uint32_t)kHostAudioStartFrames);
  if (render) {
    s_audio_primed = true;
    src->render(src->ctx, g_audiobuffer, g_frames_per_block, g_audio_channels);
    const int target = s_audio.stopping ? 0 : s_audio.level_target.load(std::memory_order_relaxed);
    // A change of level waits for a block with sound, so that the sound
    // that starts after a silence (the resume after a pause) rises over a
    // whole block too.
    if (s_audio.level == target || !silent_block(g_audiobuffer, g_frames_per_block)) {
      host_audio_apply_level(g_audiobuffer, g_frames_per_block, s_audio.level, target);
      s_audio.level = target;
    }
    if (exists && src->available(src->ctx) <= (uint32_t)kHostAudioStopFrames) s_audio_primed = false;
  } else {
    memset(g_audiobuffer, 0, block_bytes());
    if (s_audio.counting) SDL_AtomicAdd(&s_cb_starved, 1);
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
  s_audio.level_target.store(host_audio_level_q15(volume, muted), std::memory_order_relaxed);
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

void host_audio_set_source(const HostAudioSource *source) { s_audio.source = source ? source : &kConsoleSource; }

void host_audio_prepare_block(int rate) {
  free(g_audiobuffer);
  g_audio_channels = 2;
  g_frames_per_block = host_audio_frames_per_block(rate);
  g_audiobuffer = (int16_t *)calloc((size_t)g_frames_per_block * 2, sizeof(int16_t));
  g_audiobuffer_cur = g_audiobuffer_end = (uint8_t *)g_audiobuffer;
  s_audio_primed = false;
  s_audio.level = s_audio.level_target.load(std::memory_order_relaxed);
  s_audio.stopping = false;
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
  s_audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!s_audio.device) {
    host_audio_report_unavailable();
    return false;
  }
  RtlSetAudioOutputRate(have.freq);
  // The callback does not run before the device is unpaused.
  host_audio_prepare_block(have.freq);
  SDL_PauseAudioDevice(s_audio.device, 0);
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
  if (!s_audio.stopping) {
    s_audio.stopping = true;
    // The block SDL is taking now plays on as it is; the one after it
    // fades, and one more block of silence gives the device's own buffer
    // the time to play the fade. At level 0 (muted) the output is silent
    // already.
    const bool taking = g_audiobuffer_cur < g_audiobuffer_end;
    s_audio.stop_faded_at = s_audio.blocks_done.load() + (s_audio.level == 0 ? 0 : taking ? 3 : 2);
  }
  RtlApuUnlock();
}

bool host_audio_faded_out() {
  return !s_audio.stopping || (int)((unsigned)s_audio.blocks_done.load() - (unsigned)s_audio.stop_faded_at) >= 0;
}

namespace {

// Lets the fade to silence play before the device stops: at most four
// blocks' time, in case the device has stalled.
void fade_before_stop() {
  if (!s_audio.device || s_diag_silent_audio || s_audio.device_paused) return;
  host_audio_fade_out();
  const uint32_t start = SDL_GetTicks();
  const uint32_t limit = 4 * (uint32_t)(g_frames_per_block * 1000 / (int)RtlAudioOutputRate() + 1);
  while (!host_audio_faded_out() && SDL_GetTicks() - start < limit) SDL_Delay(1);
}

}  // namespace

void host_audio_close_device() {
  fade_before_stop();
  if (s_audio.device) SDL_CloseAudioDevice(s_audio.device);
  s_audio.device = 0;
  s_diag_silent_audio = false;
  s_audio.device_paused = false;
}

void host_audio_pause(bool paused) {
  if (!s_audio.device) return;
  if (paused) fade_before_stop();
  SDL_PauseAudioDevice(s_audio.device, paused ? 1 : 0);
  s_audio.device_paused = paused;
  if (!paused && RtlApuLockExists()) {
    RtlApuLock();
    s_audio.stopping = false;  // the level rises again at the next block with sound
    RtlApuUnlock();
  }
}

void host_audio_set_counting(bool on) { s_audio.counting = on; }

void host_audio_reset() {
  host_audio_close_device();
  host_audio_free_block();
  g_frames_per_block = 0;
  g_audio_channels = 2;
  s_audio_primed = s_diag_silent_audio = false;
  host_audio_take_counters();
  s_audio.counting = s_audio.stopping = false;
  s_audio.level_target.store(kUnity);
  s_audio.level = kUnity;
  s_audio.blocks_done.store(0);
  s_audio.stop_faded_at = 0;
  s_audio.source = &kConsoleSource;
  s_audio.loss_watch = HostAudioLossWatch{};
}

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
  const bool plays = s_audio.device && !s_diag_silent_audio && !s_audio.device_paused;
  if (host_audio_loss_note(&s_audio.loss_watch, now, plays, game_ran, plat_tick_ms(), line, sizeof line)) {
    fputs(line, stdout);
    fflush(stdout);
  }
}

void AudioCallback(void *, Uint8 *stream, int len) {
  const bool counting = s_audio.counting;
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
      if (g_audiobuffer_cur >= g_audiobuffer_end) s_audio.blocks_done.fetch_add(1);
    }
    RtlApuUnlock();
  }
  if (counting) SDL_AtomicAdd(&s_cb_time_us, (int)(now_us() - t0));
}
