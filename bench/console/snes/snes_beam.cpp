// The beam's cost per emulated frame: one sync over 262 lines with nothing
// enabled, and a frame synced line by line with an H-IRQ on every line.
#include <benchmark/benchmark.h>

#include "console/snes/snes.h"
#include "runtime/cpu_state.h"

namespace {

Snes *make_console() {
  g_cpu = CpuState{};
  g_cpu.ram = g_ram;
  Snes *snes = snes_init(g_ram);
  snes_reset(snes, true);
  return snes;
}

void BM_FrameOneSync(benchmark::State &state) {
  Snes *snes = make_console();
  for (auto _ : state) {
    snes_sync_master_clock(snes, snes->master_clock + 357368);
    benchmark::DoNotOptimize(snes->h_pos);
  }
  state.SetItemsProcessed(state.iterations() * 262);  // lines
  snes_free(snes);
}
BENCHMARK(BM_FrameOneSync);

void BM_FramePerLineWithHIrq(benchmark::State &state) {
  Snes *snes = make_console();
  snes_writeReg(snes, 0x4200, 0x11);  // H-IRQ and automatic joypad read
  snes_writeReg(snes, 0x4207, 100);
  snes_writeReg(snes, 0x4208, 0);
  for (auto _ : state) {
    uint64_t base = snes->master_clock;
    for (uint32_t line = 1; line <= 262; line++) {
      uint64_t target = base + line * 1364ull;
      while (snes->master_clock < target) {
        snes_sync_master_clock(snes, target);
        snes->irq_flag = 0;
      }
    }
    benchmark::DoNotOptimize(snes->irq_count);
  }
  state.SetItemsProcessed(state.iterations() * 262);
  snes_free(snes);
}
BENCHMARK(BM_FramePerLineWithHIrq);

}  // namespace
