// DSP-1 costs on the game's path: the sync that every cartridge access
// makes, whole commands through the host protocol, the projection maths,
// and the firmware interpreter's instruction rate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

#include "console/cart/dsp1.h"

namespace {

Dsp1 *hle_record() {
  Dsp1 *d = dsp1_create();
  // HLE mode without touching the file system.
  d->hle_active = 1;
  dsp1_reset(d);
  return d;
}

struct Host {
  Dsp1 *d;
  uint64_t master = 0;
  void wait() {
    while (!(dsp1_read(d, 1) & 0x80)) {
      master += 16;
      dsp1_sync(d, master);
    }
  }
  void word(int16_t w) {
    wait();
    dsp1_write(d, 0, static_cast<uint8_t>(w));
    dsp1_write(d, 0, static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
  }
  int16_t result() {
    wait();
    uint8_t lo = dsp1_read(d, 0);
    uint8_t hi = dsp1_read(d, 0);
    return static_cast<int16_t>(lo | hi << 8);
  }
  int16_t command(uint8_t cmd, std::initializer_list<int16_t> params, int results) {
    wait();
    dsp1_write(d, 0, cmd);
    for (int16_t p : params) word(p);
    int16_t last = 0;
    for (int i = 0; i < results; ++i) last = result();
    return last;
  }
};

void BM_SyncNoTimePassed(benchmark::State &state) {
  Dsp1 *d = hle_record();
  dsp1_sync(d, 1000);
  for (auto _ : state) {
    dsp1_sync(d, 1000);
    benchmark::ClobberMemory();
  }
  dsp1_destroy(d);
}
BENCHMARK(BM_SyncNoTimePassed);

// One frame's worth of the game's perspective work: a view and a raster
// line, plus one point projection, all through the data register.
void BM_ProtocolViewRasterProject(benchmark::State &state) {
  Dsp1 *d = hle_record();
  Host h{d};
  for (auto _ : state) {
    h.command(0x02, {0x0800, 0x0C00, 0, 0x0180, 0x0100, 0x1000, 0x2800}, 4);
    h.command(0x0A, {20}, 4);
    dsp1_write(d, 0, 0x80);  // stop the raster
    h.master += 4096;
    dsp1_sync(d, h.master);
    benchmark::DoNotOptimize(h.command(0x06, {0x0830, 0x0C40, 0}, 3));
  }
  dsp1_destroy(d);
}
BENCHMARK(BM_ProtocolViewRasterProject);

void BM_RasterLineMaths(benchmark::State &state) {
  Dsp1HleState st = {};
  int16_t view[7] = {0x0800, 0x0C00, 0, 0x0180, 0x0100, 0x1000, 0x2800};
  int16_t out[4];
  int n;
  dsp1_hle_execute_state(&st, 0x02, view, 7, out, 4, &n);
  int16_t line = 0;
  for (auto _ : state) {
    int16_t in[1] = {line};
    line = static_cast<int16_t>((line + 1) & 0xFF);
    dsp1_hle_execute_state(&st, 0x0A, in, 1, out, 4, &n);
    benchmark::DoNotOptimize(out[0]);
  }
}
BENCHMARK(BM_RasterLineMaths);

// Firmware interpreter: a loop of ALU work, run one scanline (1364 master
// clocks) per iteration.
void BM_FirmwareScanline(benchmark::State &state) {
  Dsp1 *d = dsp1_create();
  d->firmware_loaded = 1;
  d->program_rom[0] = 0x150020;  // OP: A += B (operand: the source, B)
  d->program_rom[1] = 0x910000;  // JP to 0 while A is not zero
  d->program_rom[2] = 0xA00000;  // JP to 0
  d->regs.b = 1;
  uint64_t master = 0;
  for (auto _ : state) {
    master += 1364;
    dsp1_sync(d, master);
  }
  state.counters["instr/s"] = benchmark::Counter(
      static_cast<double>(dsp1_instructions_executed(d)), benchmark::Counter::kIsRate);
  dsp1_destroy(d);
}
BENCHMARK(BM_FirmwareScanline);

}  // namespace
