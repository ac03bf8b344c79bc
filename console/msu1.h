// MSU-1 streamed audio: the data file and PCM tracks of an MSU-1 pack.
#pragma once
#include <cstdint>

// Mixes the playing track into frames of interleaved stereo output; called
// by the output resampler with the audio lock held.
void msu1_mix(int16_t *output, int frames);
