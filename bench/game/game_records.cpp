// Battery-RAM record blocks, the bank-$7F copies and the brightness hook,
// called as the interpreter's bounce calls them, on a started console over
// a synthetic cartridge. One iteration is one call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "game/korvex_dispatch.h"
#include "game/mode_setup/screens_records.h"
#include "runtime/cpu_state.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image;
  Snes *snes = nullptr;
  Console() {
    image = testkit::CartBuilder::dsp_hirom().build();
    snes = SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    g_cpu.d = 0;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

// Calls fn as from a JSR (2) or JSL (3) at $81:E000 with S = $01F0.
uint32_t call(KorvexRoutine fn, uint8_t bank, int kind) {
  g_cpu.s = 0x01F0;
  if (kind == 3) g_ram[g_cpu.s--] = bank;
  g_ram[g_cpu.s--] = 0xE0;
  g_ram[g_cpu.s--] = (uint8_t)(kind == 3 ? 0x03 : 0x02);
  g_cpu.pb = bank;
  g_cpu.db = 0x81;
  g_cpu.m = g_cpu.xflag = 0;
  g_cpu.host_return_valid = (uint8_t)kind;
  return fn(&g_cpu);
}

// The walk over twenty valid blocks (after the first walk has reset them):
// the case of every start after the first.
void BM_RecordBlocksAllValid(benchmark::State &state) {
  Console &c = console();
  memset(c.snes->cart->sram, 0, c.snes->cart->sram_size);
  call(bank_81_DB5C_M0X0, 0x81, 3);
  for (auto _ : state) benchmark::DoNotOptimize(call(bank_81_DB5C_M0X0, 0x81, 3));
}
BENCHMARK(BM_RecordBlocksAllValid);

// Twenty blocks reset from cleared battery RAM.
void BM_RecordBlocksAllReset(benchmark::State &state) {
  Console &c = console();
  for (auto _ : state) {
    state.PauseTiming();
    memset(c.snes->cart->sram, 0, c.snes->cart->sram_size);
    state.ResumeTiming();
    benchmark::DoNotOptimize(call(bank_81_DB5C_M0X0, 0x81, 3));
  }
}
BENCHMARK(BM_RecordBlocksAllReset);

// The 3 KiB copy within bank $7F, one byte per block.
void BM_AreaCopy(benchmark::State &state) {
  console();
  for (auto _ : state) {
    g_ram[0x1F2A] = 0x00;
    g_ram[0x1F2B] = 0x80;
    benchmark::DoNotOptimize(call(bank_81_BF65_M0X0, 0x81, 2));
  }
}
BENCHMARK(BM_AreaCopy);

// The course's 128 bytes from the battery-RAM window.
void BM_CourseBlockFromBatteryRam(benchmark::State &state) {
  console();
  for (auto _ : state) {
    g_ram[0x0E68] = 1;
    g_ram[0x0124] = 5;
    benchmark::DoNotOptimize(call(bank_81_941C_M0X0, 0x81, 3));
  }
}
BENCHMARK(BM_CourseBlockFromBatteryRam);

// The vertical-blank hook: one register write.
void BM_BrightnessHook(benchmark::State &state) {
  console();
  for (auto _ : state) benchmark::DoNotOptimize(call(bank_83_FB76_M0X0, 0x83, 3));
}
BENCHMARK(BM_BrightnessHook);

}  // namespace
