// Mod PCM voices: up to 64 registered 16-bit clips (mono or stereo, 8000 to
// 192000 Hz, 16 MiB in all) played on eight voices with gain, pitch and
// optional looping, mixed into every host audio block after the console's
// own sound. All calls take the audio lock except snes_mod_audio_mix (its
// caller holds it) and snes_mod_audio_reset_generation.
#pragma once
#include <cstdint>

// Copies the samples; returns a clip handle 1-64, or 0 when refused.
int snes_mod_audio_register_pcm_s16(const int16_t *samples, int frames, int rate, int channels);
void snes_mod_audio_unregister(int clip);

// Start a clip from frame 0 at its own speed; gain in percent, 0-200.
int snes_mod_audio_play(int clip, int gain);        // 1 or 0
int snes_mod_audio_play_voice(int clip, int gain);  // voice handle or 0
// Loops frames [loop_start, loop_end); loop_end 0 means the clip's end.
int snes_mod_audio_play_loop(int clip, int gain, int loop_start, int loop_end);

int snes_mod_audio_set_voice_gain(int voice, int gain);    // 1 or 0
int snes_mod_audio_set_voice_pitch(int voice, int pitch);  // 1024 = own speed; 1 or 0
void snes_mod_audio_stop_voice(int voice);
int snes_mod_audio_voice_active(int voice);

// Frees every voice; handles issued before no longer control anything.
void snes_mod_audio_stop_all();
uint32_t snes_mod_audio_reset_generation();

// Adds the active voices into frames of interleaved output (1 or 2 channels).
void snes_mod_audio_mix(int16_t *output, int frames, int rate, int channels);
