// CX4 costs: the sync every cartridge access makes when no time has passed
// or the chip is idle, the instruction rate of a running program, and a
// DMA from ROM into the data RAM.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "console/cart/cx4.h"
#include "support/cx4_rig.h"

namespace {

using testkit::Cx4Rig;

void BM_Cx4SyncNoTimePassed(benchmark::State &state) {
  Cx4Rig r;
  r.run(1000);
  for (auto _ : state) {
    cx4_sync(r.c(), r.master);
    benchmark::DoNotOptimize(r.c()->clock);
  }
}
BENCHMARK(BM_Cx4SyncNoTimePassed);

void BM_Cx4SyncIdle(benchmark::State &state) {
  Cx4Rig r;
  for (auto _ : state) {
    r.run(8);
    benchmark::DoNotOptimize(r.c()->clock);
  }
}
BENCHMARK(BM_Cx4SyncIdle);

// A loop of arithmetic, data-RAM and data-ROM instructions; one iteration
// gives the chip 1 ms of master clock (20,000 chip clocks).
void BM_Cx4Program(benchmark::State &state) {
  Cx4Rig r;
  r.place(0, {0x6401,   // a = 1
              0x8401,   // a += 1
              0x9863,   // product = a * regs[3]
              0x7000,   // rom_data = data ROM[a]
              0xE800,   // data RAM[a] = ram_data byte 0
              0x6C10,   // ram_data byte 0 = data RAM[$10]
              0xC401,   // a >>= 1
              0x0801}); // JMP 1
  r.io(0x7F50, 0x00);
  r.start(testkit::cx4_rom_address(0));
  r.run(100000);
  const uint64_t before = r.c()->instructions_executed;
  for (auto _ : state) r.run(21477);
  state.counters["chip_insn/s"] = benchmark::Counter((double)(r.c()->instructions_executed - before),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cx4Program);

// A 3 KiB DMA from ROM into the data RAM, started from the register window.
void BM_Cx4Dma3K(benchmark::State &state) {
  Cx4Rig r;
  for (auto _ : state) {
    r.io24(0x7F40, 0x008000);
    r.io(0x7F43, 0x00);
    r.io(0x7F44, 0x0C);  // 3 KiB
    r.io24(0x7F45, 0x006000);
    r.run(200000);
    benchmark::DoNotOptimize(r.c()->data_ram[100]);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * 3072);
}
BENCHMARK(BM_Cx4Dma3K);

}  // namespace
