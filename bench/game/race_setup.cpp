// Translated race set-up routines of bank $81 called as the interpreter's
// bounce calls them (near call, return frame pushed), on a started console
// over a synthetic cartridge (its tables read as zeros, so the lists lie in
// low work RAM). One iteration is one call.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/korvex_dispatch.h"
#include "game/mode_setup/race_setup.h"
#include "runtime/cpu_state.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image = testkit::CartBuilder::dsp_hirom().build();
  Console() {
    SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    g_cpu.d = 0;
    g_cpu.db = 0x81;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

// Calls fn as from a JSR at $81:E000 with S = $01F0.
uint32_t near_call(KorvexRoutine fn) {
  g_ram[0x01F0] = 0xE0;
  g_ram[0x01EF] = 0x02;
  g_cpu.s = 0x01EE;
  g_cpu.pb = 0x81;
  g_cpu.host_return_valid = 2;
  return fn(&g_cpu);
}

void BM_SeedSlot(benchmark::State &state) {
  console();
  for (auto _ : state) {
    g_cpu.x = 0x1000;
    benchmark::DoNotOptimize(near_call(bank_81_F0C5_M0X0));
  }
  state.counters["blocks"] = 1;
}
BENCHMARK(BM_SeedSlot);

void BM_ParameterTablesOfBothSlots(benchmark::State &state) {
  console();
  g_ram[0x30] = 4;  // the scaled variant: every adjuster call takes its long path
  for (auto _ : state) benchmark::DoNotOptimize(near_call(bank_81_EDF2_M0X0));
}
BENCHMARK(BM_ParameterTablesOfBothSlots);

void BM_RacerAssignment(benchmark::State &state) {
  console();
  g_ram[0x2E] = 0;
  g_ram[0x30] = 2;
  g_ram[0x1012] = 4;
  g_ram[0x1112] = 8;
  for (auto _ : state) benchmark::DoNotOptimize(near_call(bank_81_EE28_M0X0));
}
BENCHMARK(BM_RacerAssignment);

}  // namespace
