// S-DSP throughput: one second of output (32040 samples) from eight voices
// with envelopes, pitch modulation and echo with an 8-tap FIR. The
// "x_realtime" counter is seconds of audio produced per second of run time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "console/audio/dsp.h"

namespace {

constexpr int kSamplesPerSecond = 32040;

struct Song {
  std::vector<uint8_t> ram = std::vector<uint8_t>(0x10000, 0);
  Dsp *dsp;

  Song() {
    dsp = dsp_init(ram.data());
    dsp_reset(dsp);
    // Directory at $0200: sample 0 is 32 varied blocks from $1000, looping
    // back to its fifth block.
    auto poke16 = [&](uint16_t a, uint16_t v) {
      ram[a] = (uint8_t)v;
      ram[a + 1] = (uint8_t)(v >> 8);
    };
    poke16(0x0200, 0x1000);
    poke16(0x0202, 0x1000 + 4 * 9);
    uint32_t seed = 12345;
    for (int b = 0; b < 32; b++) {
      uint16_t a = (uint16_t)(0x1000 + 9 * b);
      uint8_t shift = (uint8_t)(8 + b % 4), filter = (uint8_t)(b % 4);
      ram[a] = (uint8_t)(shift << 4 | filter << 2 | (b == 31 ? 3 : 0));
      for (int i = 1; i <= 8; i++) {
        seed = seed * 1103515245u + 12345u;
        ram[a + i] = (uint8_t)(seed >> 16);
      }
    }
    auto w = [&](uint8_t reg, uint8_t v) { dsp_write(dsp, reg, v); };
    w(0x5D, 0x02);
    for (int v = 0; v < 8; v++) {
      uint8_t base = (uint8_t)(v << 4);
      uint16_t pitch = (uint16_t)(0x0800 + v * 0x0380);
      w(base | 0, (uint8_t)(40 + v * 5));
      w(base | 1, (uint8_t)(80 - v * 5));
      w(base | 2, (uint8_t)pitch);
      w(base | 3, (uint8_t)(pitch >> 8));
      w(base | 4, 0);
      w(base | 5, (uint8_t)(0x80 | (v % 2 ? 0x3A : 0x5F)));
      w(base | 6, 0xE0);
      w(base | 7, (uint8_t)(0xC0 | (20 + v)));
      w(base | 0xF, (uint8_t)(v == 0 ? 0x40 : 0x08));
    }
    w(0x0C, 0x70);
    w(0x1C, 0x70);
    w(0x2C, 0x30);
    w(0x3C, 0x30);
    w(0x0D, 0x40);
    w(0x6D, 0x80);  // echo buffer $8000
    w(0x7D, 0x04);  // 2048 frames
    w(0x2D, 0x04);  // pitch modulation on voice 2
    w(0x4D, 0xFF);
    w(0x6C, 0x00);
    w(0x4C, 0xFF);
  }
  ~Song() { dsp_free(dsp); }
};

void BM_DspOneSecondEightVoicesEcho(benchmark::State &state) {
  Song song;
  for (auto _ : state) {
    for (int i = 0; i < kSamplesPerSecond; i++) {
      dsp_cycle(song.dsp);
      if ((i & 4095) == 4095) dsp_trimSamples(song.dsp, 0);  // the host drains the ring
    }
    benchmark::DoNotOptimize(song.dsp->ring.write);
  }
  state.counters["x_realtime"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DspOneSecondEightVoicesEcho)->Unit(benchmark::kMillisecond);

}  // namespace
