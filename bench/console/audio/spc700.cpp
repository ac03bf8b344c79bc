// SPC700 speed on a busy loop of the kind a sound driver runs: poll a port,
// load, add, store, index, branch. Reports emulated SPC cycles per second
// (the real chip runs 1,024,000 a second).
#include <benchmark/benchmark.h>

#include <cstring>

#include "console/audio/apu.h"
#include "console/audio/spc.h"

namespace {

const uint8_t kLoop[] = {
    0xE4, 0xF4,        // mov a,$F4
    0x68, 0x00,        // cmp a,#0
    0xE4, 0x10,        // mov a,$10
    0x88, 0x03,        // adc a,#3
    0xC4, 0x10,        // mov $10,a
    0x3D,              // inc x
    0xD5, 0x00, 0x03,  // mov $0300+x,a
    0x2F, 0xF0,        // bra $0200
};

Apu *make_unit() {
  Apu *apu = apu_init();
  apu_reset(apu);
  apu->rom_readable = 0;
  memcpy(apu->ram + 0x0200, kLoop, sizeof kLoop);
  apu->spc->pc = 0x0200;
  apu->cpu_cycles_left = 0;
  return apu;
}

// The processor alone: one instruction per call.
void BM_SpcInstructions(benchmark::State &state) {
  Apu *apu = make_unit();
  uint64_t cycles = 0;
  for (auto _ : state) {
    for (int k = 0; k < 1000; k++) cycles += (uint64_t)spc_runOpcode(apu->spc);
  }
  benchmark::DoNotOptimize(apu->ram[0x10]);
  state.counters["spc_cycles_per_s"] = benchmark::Counter((double)cycles, benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = benchmark::Counter((double)cycles / 1024000.0, benchmark::Counter::kIsRate);
  apu_free(apu);
}
BENCHMARK(BM_SpcInstructions);

// The whole unit cycle by cycle: queue, SPC700, timers and the S-DSP.
void BM_ApuCycles(benchmark::State &state) {
  Apu *apu = make_unit();
  apu_cpuWrite(apu, 0xF1, 0x07);  // timers on
  uint64_t cycles = 0;
  for (auto _ : state) {
    for (int k = 0; k < 17088; k++) apu_cycle(apu);  // one video frame
    cycles += 17088;
  }
  benchmark::DoNotOptimize(apu->ram[0x10]);
  state.counters["spc_cycles_per_s"] = benchmark::Counter((double)cycles, benchmark::Counter::kIsRate);
  state.counters["x_real_time"] = benchmark::Counter((double)cycles / 1024000.0, benchmark::Counter::kIsRate);
  apu_free(apu);
}
BENCHMARK(BM_ApuCycles);

}  // namespace
