// Translated frame-core routines called as the interpreter's bounce calls
// them (near call, return frame pushed), on a started console over a
// synthetic cartridge. One iteration is one call of the routine; the
// "blocks" counter is the routine's block starts per call.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/frame_core/frame_core.h"
#include "game/korvex_dispatch.h"
#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image = testkit::CartBuilder::dsp_hirom().build();
  Console() {
    SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    g_cpu.d = 0;
    g_cpu.db = 0x80;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

// Calls fn as from a JSR at $80:E000 with S = $01F0.
uint32_t near_call(KorvexRoutine fn) {
  g_cpu.s = 0x01F0;
  g_ram[0x01F0] = 0xE0;
  g_ram[0x01EF] = 0x02;
  g_cpu.s = 0x01EE;
  g_cpu.pb = 0x80;
  g_cpu.host_return_valid = 2;
  return fn(&g_cpu);
}

void BM_ClaimTakenHandshake(benchmark::State &state) {
  console();
  g_ram[0x44] = 1;
  for (auto _ : state) benchmark::DoNotOptimize(near_call(bank_80_81DD_M0X0));
  state.counters["blocks"] = 2;
}
BENCHMARK(BM_ClaimTakenHandshake);

void BM_PaletteUploadPartial(benchmark::State &state) {
  console();
  g_ram[0x0E8A] = g_ram[0x0E8B] = 0;
  g_ram[0x0126] = 3;
  for (auto _ : state) {
    g_ram[0x38]++;
    benchmark::DoNotOptimize(near_call(bank_80_83C9_M0X0));
  }
  state.counters["blocks"] = 6;
}
BENCHMARK(BM_PaletteUploadPartial);

void BM_QueueFlushTwoEntries(benchmark::State &state) {
  console();
  const uint8_t entries[12] = {0x00, 0x10, 0x00, 0x20, 0x7F, 16, 0x00, 0x24, 0x10, 0x20, 0x7F, 8};
  for (auto _ : state) {
    for (int i = 0; i < 12; i++) g_ram[0x0EA0 + i] = entries[i];
    g_ram[0x4A] = 12;
    benchmark::DoNotOptimize(near_call(bank_80_8E01_M0X0));
  }
  state.counters["blocks"] = 4;
}
BENCHMARK(BM_QueueFlushTwoEntries);

}  // namespace
