// A bare S-DSP on its own 64 KiB of audio RAM, with helpers to lay out a
// sample directory and BRR blocks and to drive the registers the way a
// sound program would.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "console/audio/dsp.h"

namespace testkit {

struct DspRig {
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  Dsp *dsp = nullptr;

  DspRig() {
    dsp = dsp_init(ram.data());
    dsp_reset(dsp);
  }
  ~DspRig() { dsp_free(dsp); }
  DspRig(const DspRig &) = delete;
  DspRig &operator=(const DspRig &) = delete;

  void w(uint8_t reg, uint8_t v) { dsp_write(dsp, reg, v); }
  uint8_t r(uint8_t reg) { return dsp_read(dsp, reg); }
  void run(int samples) {
    for (int i = 0; i < samples; i++) dsp_cycle(dsp);
  }
  DspVoice &voice(int v) { return dsp->voice[v]; }

  void poke16(uint16_t adr, uint16_t v) {
    ram[adr] = (uint8_t)v;
    ram[(uint16_t)(adr + 1)] = (uint8_t)(v >> 8);
  }
  int16_t peek16(uint16_t adr) const {
    return (int16_t)(ram[adr] | (ram[(uint16_t)(adr + 1)] << 8));
  }

  // Directory entry srcn of the directory at page: start and loop addresses.
  void dir_entry(uint8_t page, uint8_t srcn, uint16_t start, uint16_t loop) {
    poke16((uint16_t)(page * 256 + 4 * srcn), start);
    poke16((uint16_t)(page * 256 + 4 * srcn + 2), loop);
  }

  // One 9-byte block whose sixteen nibbles are all nib (-8..7).
  void block(uint16_t adr, uint8_t header, int nib) {
    ram[adr] = header;
    uint8_t b = (uint8_t)(((nib & 15) << 4) | (nib & 15));
    for (int i = 1; i <= 8; i++) ram[(uint16_t)(adr + i)] = b;
  }

  // One 9-byte block with sixteen given nibbles.
  void block_nibbles(uint16_t adr, uint8_t header, const int (&nibs)[16]) {
    ram[adr] = header;
    for (int i = 0; i < 8; i++)
      ram[(uint16_t)(adr + 1 + i)] = (uint8_t)(((nibs[2 * i] & 15) << 4) | (nibs[2 * i + 1] & 15));
  }

  // A voice that plays srcn at pitch with direct full gain and unit volumes;
  // the DSP is unmuted with echo writes off and the directory at page dir.
  void setup_voice(int v, uint8_t srcn, uint16_t pitch, uint8_t dir = 0x02) {
    w(0x6C, 0x20);
    w(0x5D, dir);
    uint8_t base = (uint8_t)(v << 4);
    w(base | 0, 64);
    w(base | 1, 64);
    w(base | 2, (uint8_t)pitch);
    w(base | 3, (uint8_t)(pitch >> 8));
    w(base | 4, srcn);
    w(base | 5, 0x00);  // GAIN controls the envelope
    w(base | 7, 0x7F);  // direct gain $7F0
  }

  // Runs until the voice's next block has been decoded; returns samples run.
  int run_until_decode(int v, int limit = 100000) {
    uint16_t before = voice(v).brr_addr;
    for (int n = 1; n <= limit; n++) {
      dsp_cycle(dsp);
      if (voice(v).brr_addr != before) return n;
    }
    return -1;
  }

  uint32_t held() { return dsp_available(dsp); }
  // The newest frame in the ring.
  void last_frame(int16_t *l, int16_t *r) { dsp_peek(dsp, held() - 1, l, r); }
};

}  // namespace testkit
