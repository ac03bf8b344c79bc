// Host audio output: the SDL audio device, the host audio block that holds
// one video frame of output at a time, and the callback that serves SDL's
// requests from it on SDL's audio thread, under the audio lock.
//
// Output starts only once the S-DSP ring holds more than 2135 frames and
// stops again, in whole silent blocks, when 3 frames or fewer remain after a
// block.
#pragma once
#include <SDL.h>

#include <cstdint>

inline constexpr int kHostAudioStartFrames = 2135;  // start when the ring holds more
inline constexpr int kHostAudioStopFrames = 3;      // stop when it holds this many or fewer

// Stereo frames per block: one video frame of output at the device rate.
int host_audio_frames_per_block(int rate);
// The rate asked of the device: audio_freq when it lies in 8000-96000,
// else 44100.
int host_audio_wanted_rate(int audio_freq);

// Opens the device at the settings' rate (BWK_DIAG_AUDIO "silent": it plays
// zeros) and starts playback; prints the "[Audio] ..." line either way.
// Returns whether a device is open.
bool host_audio_open(int audio_freq, bool silent);
// "off" or a device failure: prints the not-available line.
void host_audio_report_unavailable();
// The device as the game starts (audio_mode is BWK_DIAG_AUDIO, or
// "normal"): none for "off" (the not-available line) or while the settings
// switch the output off (a line says so); else host_audio_open. Returns
// whether a device is open.
bool host_audio_start(const char *audio_mode, bool enabled, int audio_freq);
// The output switched on or off while the game runs, `open` telling whether
// a device is open now: on opens one (not for "off"), off closes it
// ("[Audio] Audio output off"). Returns whether a device is open after.
bool host_audio_switch(const char *audio_mode, bool open, bool on, int audio_freq);
// Closing the device and pausing it (while the launcher is shown over the
// game) first let the sound fade to silence over one block: the block SDL
// is taking plays on, the next one fades and one block of silence follows
// for the device's own buffer (at most four blocks' time is waited for
// them). The level rises again at the next block with sound after the
// pause ends.
void host_audio_close_device();
void host_audio_pause(bool paused);
// Starts that fade without waiting for it, so that the work that comes
// before the device is closed (the end of the program) covers the wait.
void host_audio_fade_out();
// Whether the fade asked for has gone to SDL whole (true when none was).
bool host_audio_faded_out();
// Frees the block (after the device and the audio lock are gone).
void host_audio_free_block();
// Back to the state the program starts with: the device closed (after its
// fade), the block freed, level 100, counting off, the console's source,
// counters and the lost-sound watch cleared.
void host_audio_reset();

// Allocates the zero-filled block for rate and marks it used up, so that
// the next callback makes a new one; output starts unprimed.
void host_audio_prepare_block(int rate);
int host_audio_block_frames();

// Output level: the settings' volume (0-100) as a linear factor, or silence
// while muted (fast-forward, pause, the menus and the rewind strip). A
// change reaches the samples at the next block that has sound, ramped over
// that block, so a switch never clicks and the sound that starts after a
// silence rises over a block. The console's
// sound is consumed and rendered the same at any level, so the audio unit's
// timing does not depend on it.
void host_audio_set_level(int volume, bool muted);
// The level host_audio_set_level asks for, in 1/32768 (32768 at volume 100).
int host_audio_level_q15(int volume, bool muted);
// Scales the stereo frames from level `from` to level `to` (both in
// 1/32768), reaching `to` at the last frame; nothing changes when both are
// 32768.
void host_audio_apply_level(int16_t *samples, int frames, int from, int to);

// Callback counters, kept only while counting is on (a performance log).
void host_audio_set_counting(bool on);
struct HostAudioCounters {
  int callbacks;
  int64_t time_us;
  int64_t lock_us;
  int starved;
};
HostAudioCounters host_audio_take_counters();  // returns and clears

void AudioCallback(void *userdata, Uint8 *stream, int len);

// Sound the player did not hear: S-DSP samples dropped on a full ring,
// ring frames the resampler skipped to catch up with a late or stalled
// device, and underruns with their missing output frames (counters since
// start-up).
struct HostAudioLoss {
  uint64_t dropped, skipped, underruns, missing;
};
struct HostAudioLossWatch {
  HostAudioLoss seen;     // the counters at the last note
  HostAudioLoss pending;  // lost since the last line
  uint32_t first_loss_ms, last_loss_ms;  // of what is pending
  uint32_t last_line_ms;
  bool printed;
  int running;  // presented frames in a row that ran the console
};
// One presented frame's look at the counters: fills line with
// "[Audio] Sound lost: ..." and returns true when sound was lost and no
// more has been lost for a second (or it was lost five seconds ago), and
// no line was given in the last five seconds. Only losses while a device
// plays count; an underrun counts once the console has run for more than
// 30 presented frames in a row, as the player's stops run the ring dry.
bool host_audio_loss_note(HostAudioLossWatch *w, const HostAudioLoss &now, bool device_plays, bool game_ran,
                          uint32_t now_ms, char *line, size_t size);
// The program's watch, once per presented frame: prints that line on
// standard output.
void host_audio_watch(bool game_ran);
