// S-DSP: eight BRR voices, envelopes, noise, pitch modulation and echo;
// one stereo sample per 32 audio-unit cycles into the output ring.
//
// The record's fields after the two pointers are laid out exactly as the
// 33,664-byte save block (little-endian host), so dsp_saveload moves them
// in one transfer; the padding bytes the compiler leaves are the block's
// meaningless bytes and travel as they stand. Flags are kept as bytes so
// that any loaded value is a valid one.
#pragma once
#include <cstdint>

struct SaveLoadStream;
struct DspShadow;

struct DspVoice {
  uint16_t pitch;          // 14 bits used; $1000 = one source sample per output sample
  uint16_t pitch_counter;  // bits 12-15 sample 0-15, bits 4-11 interpolation phase
  uint8_t pitch_mod;
  int16_t decode_buf[19];  // 0-2: tail of the previous block, 3-18: this block
  uint8_t srcn;
  uint16_t brr_addr;
  uint8_t brr_flags;  // header bits 0-1 (end, loop) of the current block
  int16_t brr_prev1, brr_prev2;
  uint8_t use_noise;
  uint16_t rate_period[4];  // attack, decay, sustain, GAIN
  uint16_t rate_counter;
  uint8_t env_state;  // 0 attack, 1 decay, 2 sustain, 4 release/off
  uint16_t sustain_level;
  uint8_t use_gain;
  uint8_t gain_mode;  // 0 linear down, 1 exponential down, 2 linear up, 3 bent up
  uint8_t direct_gain;
  uint16_t direct_gain_value;
  uint16_t envelope;  // 0-$7FF
  uint8_t key_on, key_off;
  int16_t output;
  int8_t vol_l, vol_r;
  uint8_t echo_on;
};

enum { kDspRingFrames = 8192 };

struct DspOutputRing {
  int16_t frames[kDspRingFrames][2];  // left, right
  uint32_t write;  // free-running; only the S-DSP advances it
  uint32_t read;   // free-running; only the consumers advance it
};

struct Dsp {
  uint8_t *ram;
  DspShadow *shadow;
  uint8_t regs[128];
  DspVoice voice[8];
  uint16_t dir_page;
  uint8_t even_sample;
  uint8_t mute;
  uint8_t reset;
  int8_t master_vol_l, master_vol_r;
  int16_t noise_sample;  // 15-bit value, sign-extended from bit 14
  uint16_t noise_period;
  uint16_t noise_counter;
  uint8_t echo_writes;
  int8_t echo_vol_l, echo_vol_r, echo_feedback;
  uint16_t echo_base;
  uint16_t echo_delay;  // in 4-byte frames
  uint16_t echo_remaining;
  uint16_t echo_index;
  uint8_t fir_index;
  int8_t fir_coeff[8];
  int16_t fir_buf_l[8], fir_buf_r[8];
  DspOutputRing ring;
  // One bit per voice that the last sample found silent in release at
  // pitch 0 with no key-on to wake it: a sample's work for such a voice
  // finds and leaves it as it is, so dsp_cycle skips it until a register
  // write, a reset or a load (each clears them all). Not saved: it lies
  // past the save block, which ends with the ring's padding.
  alignas(8) uint8_t quiet_voices;
  // Made from the voices when mix_vols_ready is 0, which a write of VOLL,
  // VOLR, PMON, NON or EON, a reset or a load that changes the voices sets
  // (not saved): each voice's volumes as its sample's mixes take them
  // (VOLL, VOLR, and the same again where its EON bit is set, 0 elsewhere),
  // and bit j set for the voices 2j, 2j + 1 that take neither noise nor,
  // the second, the first's output for its pitch.
  uint8_t mix_vols_ready;
  uint8_t pairs_together;
  // 1: the voices one after another, never in pairs (the tests hold the
  // two ways against each other); 0 after a reset.
  uint8_t one_by_one;
  // One bit per voice whose envelope the last sample left where every
  // later sample leaves it too (held at a sustain or GAIN rate of 0, or a
  // direct GAIN, no key-on or key-off pending): dsp_cycle skips its
  // envelope step until a register write, a reset or a load that changes
  // the voices or the reset flag (each clears them all). A sample that ends
  // without a loop silences its voice, which then stays on the silent path
  // ahead of the envelope step until a write. Not saved.
  uint8_t steady_envelopes;
  alignas(16) int16_t mix_vols[8][4];
};

enum {
  kDspSaveBlockBytes = 33664,
  kDspRingBlockBytes = 32776,
};

extern const uint16_t rateValues[32];
extern const int16_t gaussValues[512];

Dsp *dsp_init(uint8_t *apu_ram);
void dsp_free(Dsp *dsp);
void dsp_reset(Dsp *dsp);
uint8_t dsp_read(Dsp *dsp, uint8_t reg);
void dsp_write(Dsp *dsp, uint8_t reg, uint8_t val);
void dsp_cycle(Dsp *dsp);
void dsp_saveload(Dsp *dsp, SaveLoadStream *s);
// The echo filter over one side's eight-slot history ring, slot `newest`
// the newest: the seven older taps (coefficients 0-6, oldest first), each
// (sample x coefficient) >> 6, summed with 16-bit wrap-around; the newest
// tap (coefficient 7) added without it; clamped to 16 bits, low bit clear.
int dsp_echoFir(const int16_t *buf, const int8_t *coeff, int newest);
// dsp_echoFir of both sides at once.
void dsp_echoFirPair(const int16_t *buf_l, const int16_t *buf_r, const int8_t *coeff, int newest, int *fir_l,
                     int *fir_r);
// Gaussian interpolation of voice v at block sample i (0-15), phase f (0-255).
int16_t dsp_getSample(Dsp *dsp, int v, int i, int f);

// Output-ring consumers; callers hold the audio lock.
uint32_t dsp_available(Dsp *dsp);
void dsp_peek(Dsp *dsp, uint32_t offset, int16_t *left, int16_t *right);
void dsp_advance(Dsp *dsp, uint32_t n);
// Copies up to count frames (interleaved left, right) and consumes them.
int dsp_getSamples(Dsp *dsp, int16_t *out, int count);
// Drops the oldest frames so that at most keep remain; returns the number dropped.
uint32_t dsp_trimSamples(Dsp *dsp, uint32_t keep);

// Producer cursor (run-ahead) and ring save/restore (rollback loads).
uint32_t dsp_output_ring_write(Dsp *dsp);
void dsp_output_ring_set_write(Dsp *dsp, uint32_t position);
void dsp_output_ring_save(Dsp *dsp, uint8_t *dst);          // kDspRingBlockBytes
void dsp_output_ring_restore(Dsp *dsp, const uint8_t *src);  // kDspRingBlockBytes
