// Output resampler: turns the S-DSP output ring (32040 Hz) into blocks at
// the host device rate on the audio thread. Linear interpolation with a
// step adapted slowly to keep the ring near 2136 frames, priming until the
// ring has filled, 64-frame fades at every start and stop, then MSU-1 and
// mod voices are mixed in. Also the producer cursor for run-ahead and the
// fast-forward recovery.
//
// A block that finds more than twice the target in the ring (a device that
// started late or stalled) skips the backlog down to the target instead of
// draining it at the rate control's half a per cent: the output glides
// from the last frame heard over the 128-frame cross-fade and the kept
// sound rises from silence over one video frame (534 ring frames).
#pragma once
#include <cstdint>

// Fills frames stereo frames (2 × frames values, whatever channels says;
// channels goes only to the mod mixer). Takes the audio lock itself.
void RtlRenderAudio(int16_t *output, int frames, int channels);

// Accepted in 8000-192000 Hz; anything else leaves the rate in force.
void RtlSetAudioOutputRate(int rate);
double RtlAudioOutputRate();

// The ring's write position, and a rewind of it (never behind the reader).
int RtlAudioProducerCursor();
void RtlAudioRewindProducer(int position);

// On while fast-forwarding; the calls with false after it trim the ring
// back to 2136 frames and cross-fade 128 output frames from the last level.
// At the release only the sound after the last producer rewind (the last
// console frame run) is played on, rising over one video frame; what came
// before it in the ring is silence.
void RtlAudioSetFastForward(bool on);
// Ring frames skipped for a backlog since start-up.
uint64_t RtlAudioFramesSkipped();
void RtlNetplayAudioReset();

// After a state load: phase 0, priming with a fade-in pending, fade-out 64,
// occupancy average unset.
void RtlAudioRenderReset();
// At console reset: as above, and the hold, last-output and cross-fade
// levels cleared and fast-forward off.
void RtlAudioRenderResetAll();

// Fast-forward recovery state (touched with the audio lock held).
extern bool g_audio_fast_forward;
extern int32_t g_audio_recovery_frames;     // calls left in which the ring is trimmed
extern int32_t g_audio_recovery_remaining;  // frames left of the cross-fade
extern int16_t g_audio_recovery_anchor_l, g_audio_recovery_anchor_r;
extern int16_t g_audio_last_output_l, g_audio_last_output_r;  // last frame of the last block
