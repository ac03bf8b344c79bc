#include "console/audio/audio_resample.h"

#include "console/audio/apu.h"
#include "console/audio/audio_trace_dsp.h"
#include "console/audio/dsp.h"
#include "console/audio/mod_audio.h"
#include "console/audio/msu1.h"
#include "console/audio_lock.h"
#include "console/snes/snes.h"

bool g_audio_fast_forward;
int32_t g_audio_recovery_frames;
int32_t g_audio_recovery_remaining;
int16_t g_audio_recovery_anchor_l, g_audio_recovery_anchor_r;
int16_t g_audio_last_output_l, g_audio_last_output_r;

namespace {

constexpr double kSourceRate = 32040.0;
constexpr uint32_t kTargetFrames = 2136;  // four video frames; also the priming threshold
constexpr double kEmaWeight = 0.05;
constexpr double kRateGain = 0.05;
constexpr double kStepMin = 0.995, kStepMax = 1.005;
constexpr int kFadeFrames = 64;
constexpr int kCrossFadeFrames = 128;
constexpr int kRecoveryCalls = 30;
// A ring this full when a block starts means the device started late or
// stalled (callback jitter leaves well under it): the backlog is skipped
// instead of being drained at half a per cent.
constexpr uint32_t kBacklogFrames = 2 * kTargetFrames;
// The sound after a skip rises from silence over one video frame.
constexpr double kRiseRingFrames = 534;

// The output's state by the names the design gives it, host-side like
// all of this unit (a snapshot holds none of it): RtlAudioRenderReset and
// RtlAudioRenderResetAll put it back, except the output rate, which is the
// device's and stays until the host sets another.
double s_render_output_rate = kSourceRate;
double s_render_phase = 0.0;
bool s_render_priming = true;
int32_t s_render_starved = 0;
int32_t s_render_fade_pos = 0;
int32_t s_render_fade_out = 0;
int16_t s_render_hold_l = 0, s_render_hold_r = 0;
double s_render_occ_ema = -1.0;

// The rest of the output's state, host-side too. RtlAudioRenderReset puts
// the fade and the rise back, RtlAudioRenderResetAll the seam as well; the
// skipped frames are a statistic since start-up that both keep.
struct AudioRenderState {
  int32_t fade_len;  // the fade-out's whole length
  // Where the sound kept in the ring last changed timelines: the producer
  // cursor of the last rewind while fast-forwarding.
  uint32_t seam;
  bool seam_valid;
  // A rise from silence pending or under way: output frames from ring
  // position rise_from on are scaled by rise_done / (one video frame).
  bool rising;
  uint32_t rise_from;
  int32_t rise_done;
  uint64_t frames_skipped;  // ring frames skipped for a backlog
};
AudioRenderState s_render = {kFadeFrames, 0, false, false, 0, 0, 0};

struct LockGuard {
  LockGuard() { RtlApuLock(); }
  ~LockGuard() { RtlApuUnlock(); }
};

Dsp *current_dsp() { return g_snes && g_snes->apu ? g_snes->apu->dsp : nullptr; }

// Frames from..frames-1 fade from the held level to silence, then zeros.
void fade_out_fill(int16_t *out, int from, int frames) {
  for (int i = from; i < frames; i++) {
    int16_t l = 0, r = 0;
    if (s_render_fade_out > 0) {
      s_render_fade_out--;
      l = (int16_t)(s_render_hold_l * s_render_fade_out / s_render.fade_len);
      r = (int16_t)(s_render_hold_r * s_render_fade_out / s_render.fade_len);
    }
    out[2 * i] = l;
    out[2 * i + 1] = r;
  }
  if (s_render_fade_out == 0) s_render_hold_l = s_render_hold_r = 0;
}

// Fills the block from the ring; returns frames produced (the rest is an underrun).
int resample_from_ring(Dsp *dsp, int16_t *out, int frames, uint32_t avail) {
  double m = 1.0 + kRateGain * (s_render_occ_ema - kTargetFrames) / kTargetFrames;
  if (m < kStepMin) m = kStepMin;
  if (m > kStepMax) m = kStepMax;
  double step = kSourceRate / s_render_output_rate * m;
  double phase = s_render_phase;
  const int32_t rise_frames = (int32_t)(kRiseRingFrames / step) + 1;

  int64_t need = (int64_t)((frames - 1) * step + phase) + 2;
  int n;
  if ((int64_t)avail >= need) {
    n = frames;
  } else if (avail <= 1 || ((double)avail - 2) - phase <= 0) {
    n = 0;
  } else {
    int64_t fit = (int64_t)((((double)avail - 2) - phase) / step) + 1;
    n = fit < frames ? (int)fit : frames;
  }

  for (int i = 0; i < n; i++) {
    double t = i * step + phase;
    uint32_t k = (uint32_t)t;
    double f = t - k;
    int16_t al, ar, bl, br;
    dsp_peek(dsp, k, &al, &ar);
    dsp_peek(dsp, k + 1, &bl, &br);
    int l = (int)((bl - al) * f + al);
    int r = (int)((br - ar) * f + ar);
    if (s_render.rising) {
      if ((int32_t)(dsp->ring.read + k - s_render.rise_from) < 0) {
        l = r = 0;
      } else {
        l = l * s_render.rise_done / rise_frames;
        r = r * s_render.rise_done / rise_frames;
        if (++s_render.rise_done >= rise_frames) s_render.rising = false;
      }
    }
    if (s_render_starved) {
      int c = s_render_fade_pos < kFadeFrames ? s_render_fade_pos : kFadeFrames;
      l = (int16_t)l * c / kFadeFrames;
      r = (int16_t)r * c / kFadeFrames;
      if (++s_render_fade_pos > kFadeFrames - 1) s_render_starved = 0;
    }
    out[2 * i] = (int16_t)l;
    out[2 * i + 1] = (int16_t)r;
  }
  if (n > 0) {
    s_render_hold_l = out[2 * (n - 1)];
    s_render_hold_r = out[2 * (n - 1) + 1];
    double p = n * step + phase;
    uint32_t whole = (uint32_t)p;
    dsp_advance(dsp, whole);
    s_render_phase = p - whole;
  }
  return n;
}

void mix_extras(int16_t *out, int frames, int channels) {
  msu1_mix(out, frames);
  snes_mod_audio_mix(out, frames, (int)(0.5 + s_render_output_rate), channels);
  if (frames <= 0) return;
  for (int i = 0; i < frames && g_audio_recovery_remaining > 0; i++) {
    int r = --g_audio_recovery_remaining;
    out[2 * i] = (int16_t)((g_audio_recovery_anchor_l * r + out[2 * i] * (kCrossFadeFrames - r)) /
                           kCrossFadeFrames);
    out[2 * i + 1] =
        (int16_t)((g_audio_recovery_anchor_r * r + out[2 * i + 1] * (kCrossFadeFrames - r)) /
                  kCrossFadeFrames);
  }
  g_audio_last_output_l = out[2 * (frames - 1)];
  g_audio_last_output_r = out[2 * (frames - 1) + 1];
}

// The output glides from the last frame heard to what the ring gives.
void start_cross_fade() {
  g_audio_recovery_remaining = kCrossFadeFrames;
  g_audio_recovery_anchor_l = g_audio_last_output_l;
  g_audio_recovery_anchor_r = g_audio_last_output_r;
}

void start_recovery() {
  g_audio_recovery_frames = kRecoveryCalls;
  start_cross_fade();
}

int16_t *ring_frame(Dsp *dsp, uint32_t position) { return dsp->ring.frames[position % kDspRingFrames]; }

// After a jump in the ring: the frames from the read position up to
// `from` are made silent and the output rises from silence over one video
// frame once it reaches `from`, so that neither the join with what was
// heard nor a join of unrelated pieces before `from` reaches the output as
// a step. The cross-fade from the last frame heard then ends in silence.
void soften_jump(Dsp *dsp, uint32_t from) {
  const uint32_t read = dsp->ring.read, write = dsp->ring.write;
  if (from - read > write - read) from = read;  // not in the ring: rise from the reader
  for (uint32_t p = read; p != from; p++) ring_frame(dsp, p)[0] = ring_frame(dsp, p)[1] = 0;
  s_render.rise_from = from;
  s_render.rise_done = 0;
  s_render.rising = true;
}

// A device that started late or stalled left more in the ring than it
// will ever catch up on: keep the newest target's worth. A full ring has
// dropped what came since it filled, so its newest frame does not lead
// into the next one: the kept frames are then silent and the sound rises
// from the next frame made. Returns the frames left.
uint32_t skip_backlog(Dsp *dsp, uint32_t avail) {
  s_render.frames_skipped += dsp_trimSamples(dsp, kTargetFrames);
  soften_jump(dsp, avail >= (uint32_t)kDspRingFrames ? dsp->ring.write : dsp->ring.read);
  s_render_occ_ema = kTargetFrames;
  return dsp_available(dsp);
}

}  // namespace

void RtlRenderAudio(int16_t *output, int frames, int channels) {
  if (!output) return;
  LockGuard lock;
  if (frames <= 0) {
    mix_extras(output, frames, channels);
    return;
  }
  Dsp *dsp = current_dsp();
  uint32_t avail = dsp_available(dsp);
  if (s_render_priming) {
    if (avail >= kTargetFrames && s_render_fade_out == 0) {
      s_render_priming = false;
      s_render_starved = 1;
      s_render_fade_pos = 0;
      s_render_occ_ema = avail;
      if (avail > kBacklogFrames) avail = skip_backlog(dsp, avail);
    } else {
      fade_out_fill(output, 0, frames);
      audio_trace_on_output_priming(avail);
      mix_extras(output, frames, channels);
      return;
    }
  } else if (avail > kBacklogFrames) {
    avail = skip_backlog(dsp, avail);
    start_cross_fade();
  } else if (s_render_occ_ema < 0) {
    s_render_occ_ema = avail;
  } else {
    s_render_occ_ema += kEmaWeight * ((double)avail - s_render_occ_ema);
  }

  int n = resample_from_ring(dsp, output, frames, avail);
  if (n < frames) {
    s_render_starved = 1;
    s_render_fade_pos = 0;
    s_render_priming = true;
    s_render_phase = 0;
    // The fade ends with the block: after a block that ran dry the host
    // plays silence without asking for more, and a fade left half done
    // would be cut there and taken up again when the sound next starts.
    s_render.fade_len = s_render_fade_out = frames - n < kFadeFrames ? frames - n : kFadeFrames;
    audio_trace_on_output_underflow(avail, (uint32_t)(frames - n));
    fade_out_fill(output, n, frames);
  }
  mix_extras(output, frames, channels);
}

void RtlSetAudioOutputRate(int rate) {
  if (rate < 8000 || rate > 192000) return;
  LockGuard lock;
  s_render_output_rate = rate;
}

double RtlAudioOutputRate() { return s_render_output_rate; }

int RtlAudioProducerCursor() {
  LockGuard lock;
  return g_snes ? (int)dsp_output_ring_write(current_dsp()) : 0;
}

void RtlAudioRewindProducer(int position) {
  LockGuard lock;
  if (Dsp *dsp = current_dsp()) {
    dsp_output_ring_set_write(dsp, (uint32_t)position);
    s_render.seam = dsp->ring.write;
    s_render.seam_valid = true;
  }
}

void RtlAudioSetFastForward(bool on) {
  if (on) {
    LockGuard lock;
    if (!g_audio_fast_forward) {
      g_audio_recovery_frames = g_audio_recovery_remaining = 0;
      s_render.seam_valid = false;
    }
    g_audio_fast_forward = true;
    return;
  }
  if (!g_audio_fast_forward && g_audio_recovery_frames <= 0) return;
  LockGuard lock;
  const bool release = g_audio_fast_forward;
  if (release) start_recovery();
  if (g_audio_recovery_frames > 0) {
    Dsp *dsp = current_dsp();
    uint32_t before = dsp_available(dsp);
    uint32_t dropped = dsp_trimSamples(dsp, kTargetFrames);
    if (dropped) {
      audio_trace_on_fast_forward_discard(dropped, before - dropped);
      start_recovery();
    } else {
      g_audio_recovery_frames--;
    }
    // Fast-forward kept one console frame's sound of each presented frame,
    // pieces four frames apart: only the newest piece goes on into what
    // follows, the ones before it are not played.
    if (dsp && release) soften_jump(dsp, s_render.seam_valid ? s_render.seam : dsp->ring.read);
    else if (dsp && dropped) soften_jump(dsp, dsp->ring.read);
  }
  s_render.seam_valid = false;
  g_audio_fast_forward = false;
}

uint64_t RtlAudioFramesSkipped() {
  LockGuard lock;
  return s_render.frames_skipped;
}

void RtlNetplayAudioReset() {}

void RtlAudioRenderReset() {
  LockGuard lock;
  s_render_phase = 0.0;
  s_render_priming = true;
  s_render_starved = 1;
  s_render_fade_pos = 0;
  s_render_occ_ema = -1.0;
  s_render.fade_len = s_render_fade_out = kFadeFrames;
  s_render.rising = false;
}

void RtlAudioRenderResetAll() {
  LockGuard lock;
  RtlAudioRenderReset();
  s_render_hold_l = s_render_hold_r = 0;
  g_audio_last_output_l = g_audio_last_output_r = 0;
  g_audio_recovery_anchor_l = g_audio_recovery_anchor_r = 0;
  g_audio_recovery_frames = g_audio_recovery_remaining = 0;
  g_audio_fast_forward = false;
  s_render.seam_valid = false;
}
