/*
 * Keeps a table of sample clips and a small pool of voices that refer to them by handle, and adds
 * the sounding voices to a caller's output block. Registering copies the samples into a free table
 * entry; a play call then claims a voice, and the handle it gives is used to change or stop that
 * voice. The mixer moves each voice on frame by frame and frees it when a clip that does not loop
 * runs out. Calls that change the tables hold the audio lock, because the mixer walks the same
 * tables without taking it.
 */
#include "console/audio/mod_audio.h"

#include <cstdlib>
#include <cstring>

#include "console/audio_lock.h"

namespace {

constexpr int kMaxClips = 64;
constexpr int kVoices = 8;
// Limits a single clip and also the sum of all registered clips.
constexpr uint64_t kMaxClipBytes = 16u * 1024 * 1024;

struct ModClip {
  int16_t *data;  // the clip's own copy; null when the entry is free
  uint32_t frames;
  uint32_t rate;
  uint32_t channels;  // 1 or 2, stereo interleaved left, right
};

struct ModVoice {
  uint32_t clip;  // clip handle; 0 = free
  uint32_t unused;
  // The low half is the blend weight of the following frame: 1.5 frames is 0x180000000.
  uint64_t position;  // 32.32: frame in the high half
  int32_t gain;       // percent, 0-200
  int32_t pitch;      // 1024 = the clip's own speed
  uint32_t loop;
  // Used only with loop set; then loop_start + 2 <= loop_end <= the clip's frames.
  uint32_t loop_start, loop_end;
  uint32_t generation;
};

ModClip s_clips[kMaxClips];
uint64_t s_clip_bytes;
ModVoice s_voices[kVoices];
// Counts on across all slots and through stop_all, so a reused slot does not match an earlier
// handle.
uint32_t s_voice_generation;
int s_replace_cursor;
uint32_t s_reset_generation;

struct LockGuard {
  LockGuard() { RtlApuLock(); }
  ~LockGuard() { RtlApuUnlock(); }
};

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

uint64_t clip_bytes(const ModClip &c) { return (uint64_t)c.frames * c.channels * 2; }

// Handles are the table index plus one, which leaves 0 for failure. The lock must be held for as
// long as the result is used.
const ModClip *clip_of(int clip) {
  if (clip < 1 || clip > kMaxClips || !s_clips[clip - 1].data) return nullptr;
  return &s_clips[clip - 1];
}

// Slot of a live voice handle, or -1.
int slot_of(int handle) {
  uint32_t h = (uint32_t)handle;
  uint32_t slot = h & 15;
  if (slot < 1 || slot > kVoices) return -1;
  const ModVoice &v = s_voices[slot - 1];
  // A freed slot has clip 0 and a reused one has a newer generation. Only 27 generation bits are
  // compared, as the handle has room for no more.
  if (!v.clip || (v.generation & 0x7FFFFFF) != (h >> 4)) return -1;
  return (int)slot - 1;
}

// A free slot wins. Otherwise the search starts at the cursor and takes the first voice that does
// not loop; if all loop, the one at the cursor goes. With the cursor at 6 and only slot 6 looping,
// slot 7 is replaced and the cursor wraps to 0.
int allocate_slot() {
  for (int i = 0; i < kVoices; i++)
    if (!s_voices[i].clip) return i;
  int slot = s_replace_cursor;
  for (int n = 0; n < kVoices; n++) {
    int i = (s_replace_cursor + n) % kVoices;
    if (!s_voices[i].loop) {
      slot = i;
      break;
    }
  }
  s_replace_cursor = (slot + 1) % kVoices;
  return slot;
}

// Caller holds the lock and has checked the clip.
int start_voice(int clip, int gain, bool loop, uint32_t loop_start, uint32_t loop_end) {
  int slot = allocate_slot();
  ModVoice &v = s_voices[slot];
  v = ModVoice{};
  v.clip = (uint32_t)clip;
  v.gain = clamp_int(gain, 0, 200);
  v.pitch = 1024;
  v.loop = loop ? 1 : 0;
  v.loop_start = loop_start;
  v.loop_end = loop_end;
  v.generation = ++s_voice_generation;
  // Slot index 4 with generation 3 gives 0x35. The mask keeps the sign bit clear, and slot + 1
  // keeps the handle from being 0.
  return (slot + 1) | (int)((v.generation * 16u) & 0x7FFFFFF0u);
}

inline int16_t clamp16(int64_t v) { return (int16_t)(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

}  // namespace

int snes_mod_audio_register_pcm_s16(const int16_t *samples, int frames, int rate, int channels) {
  if (!samples || frames <= 0 || rate < 8000 || rate > 192000 || (channels != 1 && channels != 2))
    return 0;
  uint64_t bytes = (uint64_t)frames * (uint64_t)channels * 2;
  if (bytes > kMaxClipBytes) return 0;
  // Copy outside the lock so the audio thread is not held up.
  int16_t *copy = (int16_t *)malloc(bytes);
  if (!copy) return 0;
  memcpy(copy, samples, bytes);
  LockGuard lock;
  int free_entry = -1;
  for (int i = 0; i < kMaxClips && free_entry < 0; i++)
    if (!s_clips[i].data) free_entry = i;
  // The total can only be judged under the lock, so the copy already made is dropped when it does
  // not fit.
  if (free_entry < 0 || s_clip_bytes + bytes > kMaxClipBytes) {
    free(copy);
    return 0;
  }
  s_clips[free_entry] = ModClip{copy, (uint32_t)frames, (uint32_t)rate, (uint32_t)channels};
  s_clip_bytes += bytes;
  return free_entry + 1;
}

void snes_mod_audio_unregister(int clip) {
  LockGuard lock;
  const ModClip *c = clip_of(clip);
  if (!c) return;
  // Voices must let go before the samples are freed; the entry may later hold another clip under
  // the same handle.
  for (ModVoice &v : s_voices)
    if (v.clip == (uint32_t)clip) v = ModVoice{};
  ModClip &entry = s_clips[clip - 1];
  s_clip_bytes -= clip_bytes(entry);
  free(entry.data);
  entry = ModClip{};
}

int snes_mod_audio_play_voice(int clip, int gain) {
  LockGuard lock;
  if (!clip_of(clip)) return 0;
  return start_voice(clip, gain, false, 0, 0);
}

int snes_mod_audio_play(int clip, int gain) { return snes_mod_audio_play_voice(clip, gain) ? 1 : 0; }

int snes_mod_audio_play_loop(int clip, int gain, int loop_start, int loop_end) {
  LockGuard lock;
  const ModClip *c = clip_of(clip);
  if (!c) return 0;
  int64_t end = c->frames;
  // A negative loop_end becomes the end here and is then refused below, as end <= 1.
  if (loop_end != 0 && loop_end < end) end = loop_end;
  int64_t start = loop_start < 0 ? 0 : loop_start;
  // A start at or past the end falls back to 0: start 150 in a 100-frame clip loops frames 0 to
  // 100.
  if (start >= end) {
    if (end <= 1) return 0;
    start = 0;
  }
  if (end - start <= 1) return 0;
  return start_voice(clip, gain, true, (uint32_t)start, (uint32_t)end);
}

int snes_mod_audio_set_voice_gain(int voice, int gain) {
  LockGuard lock;
  int slot = slot_of(voice);
  if (slot < 0) return 0;
  s_voices[slot].gain = clamp_int(gain, 0, 200);
  return 1;
}

int snes_mod_audio_set_voice_pitch(int voice, int pitch) {
  LockGuard lock;
  int slot = slot_of(voice);
  if (slot < 0) return 0;
  s_voices[slot].pitch = clamp_int(pitch, 256, 4096);
  return 1;
}

void snes_mod_audio_stop_voice(int voice) {
  LockGuard lock;
  int slot = slot_of(voice);
  if (slot >= 0) s_voices[slot] = ModVoice{};
}

int snes_mod_audio_voice_active(int voice) {
  LockGuard lock;
  return slot_of(voice) >= 0 ? 1 : 0;
}

void snes_mod_audio_stop_all() {
  LockGuard lock;
  for (ModVoice &v : s_voices) v = ModVoice{};
  s_replace_cursor = 0;
  s_reset_generation++;
}

uint32_t snes_mod_audio_reset_generation() { return s_reset_generation; }

void snes_mod_audio_mix(int16_t *output, int frames, int rate, int channels) {
  if (!output || frames <= 0 || rate < 8000 || rate > 192000 || (channels != 1 && channels != 2))
    return;
  bool any = false;
  for (const ModVoice &v : s_voices) any |= v.clip != 0;
  if (!any) return;
  for (int fr = 0; fr < frames; fr++) {
    int16_t *out = output + (size_t)fr * channels;
    // Starts from what the block already holds, so voices add to it.
    int64_t acc[2] = {out[0], channels == 2 ? out[1] : 0};
    for (ModVoice &v : s_voices) {
      if (!v.clip) continue;
      const ModClip *c = clip_of((int)v.clip);
      uint64_t k = v.position >> 32;
      if (!c || k >= c->frames) {
        v = ModVoice{};
        continue;
      }
      uint32_t f = (uint32_t)v.position;
      // The final frame has no successor to blend with; reading one would run past the samples.
      bool last = k + 1 >= c->frames;
      int64_t cs[2] = {0, 0};
      for (uint32_t j = 0; j < c->channels; j++) {
        int64_t s0 = c->data[k * c->channels + j];
        if (last) {
          cs[j] = s0;
        } else {
          int64_t s1 = c->data[(k + 1) * c->channels + j];
          cs[j] = s0 + ((s1 - s0) * (int64_t)f) / 4294967296LL;
        }
      }
      if (channels == 1) {
        int64_t s = c->channels == 2 ? (cs[0] + cs[1]) / 2 : cs[0];
        acc[0] += (int64_t)v.gain * s / 100;
      } else {
        int64_t r = c->channels == 2 ? cs[1] : cs[0];
        acc[0] += (int64_t)v.gain * cs[0] / 100;
        acc[1] += (int64_t)v.gain * r / 100;
      }
      // Clip frames per output frame, in 32.32. A 22050 Hz clip at 44100 Hz gives 0x80000000, half
      // a frame; pitch 2048 doubles that to one frame.
      uint64_t step = ((uint64_t)c->rate << 32) / (uint64_t)rate;
      step = (step * (uint64_t)(v.pitch <= 0 ? 1024 : v.pitch)) >> 10;
      uint64_t next = v.position + step;
      if (next < v.position) {
        v = ModVoice{};
        continue;
      }
      if (v.loop) {
        if ((next >> 32) >= v.loop_end) {
          // Going back by the loop length keeps the overshoot: in loop 10 to 20, 20.25 becomes
          // 10.25. A step too long for that restarts at loop_start.
          next -= (uint64_t)(v.loop_end - v.loop_start) << 32;
          uint64_t at = next >> 32;
          if (at < v.loop_start || at >= v.loop_end) next = (uint64_t)v.loop_start << 32;
        }
        v.position = next;
      } else if ((next >> 32) >= c->frames) {
        v = ModVoice{};
      } else {
        v.position = next;
      }
    }
    // Clamped once after all voices, so loud voices of opposite sign can still cancel.
    out[0] = clamp16(acc[0]);
    if (channels == 2) out[1] = clamp16(acc[1]);
  }
}
