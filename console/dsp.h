// S-DSP: eight BRR voices, envelopes, noise, pitch modulation and echo;
// one stereo sample per 32 audio-unit cycles into the output ring.
#pragma once
#include <cstdint>

struct Dsp;
struct SaveLoadStream;

Dsp *dsp_init(uint8_t *apu_ram);
void dsp_free(Dsp *dsp);
void dsp_reset(Dsp *dsp);
uint8_t dsp_read(Dsp *dsp, uint8_t reg);
void dsp_write(Dsp *dsp, uint8_t reg, uint8_t val);
void dsp_cycle(Dsp *dsp);
void dsp_saveload(Dsp *dsp, SaveLoadStream *s);

// Output-ring consumers; callers hold the audio lock.
uint32_t dsp_available(Dsp *dsp);
void dsp_peek(Dsp *dsp, uint32_t offset, int16_t *left, int16_t *right);
void dsp_advance(Dsp *dsp, uint32_t n);
int dsp_getSamples(Dsp *dsp, int16_t *out, int count);
uint32_t dsp_trimSamples(Dsp *dsp, uint32_t keep);
