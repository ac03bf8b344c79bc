// The scripted object timeline's driver ($85:8B7A) called as the
// interpreter's bounce calls it, on a started console over a synthetic
// cartridge holding the slot table and the start records. One iteration is
// one pass down all eight levels; the passes run through the whole
// 1618-pass schedule, restart included.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/timeline/timeline.h"
#include "runtime/cpu_state.h"
#include "support/cart_builder.h"

namespace {

std::vector<uint8_t> timeline_cart() {
  testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
  std::vector<uint8_t> tables;
  for (int n = 0; n < 8; n++) tables.insert(tables.end(), {0x00, (uint8_t)(0x10 + n)});       // slots
  for (int n = 0; n < 8; n++) tables.insert(tables.end(), {(uint8_t)(10 * n), 0x91});        // records
  cart.place(0x058FE9, tables);
  std::vector<uint8_t> records;
  for (int i = 0; i < 80; i++) records.push_back((uint8_t)(i * 7));
  cart.place(0x059100, records);
  return cart.build();
}

struct Console {
  std::vector<uint8_t> image = timeline_cart();
  Console() {
    SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.m = g_cpu.xflag = 0;
    g_cpu.d = 0;
    g_cpu.db = 0x85;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

// Calls the driver as from a JSR at $85:E000 with S = $01F0.
uint32_t pass() {
  g_ram[0x01F0] = 0xE0;
  g_ram[0x01EF] = 0x02;
  g_cpu.s = 0x01EE;
  g_cpu.pb = 0x85;
  g_cpu.host_return_valid = 2;
  return bank_85_8B7A_M0X0(&g_cpu);
}

void BM_TimelinePass(benchmark::State &state) {
  console();
  g_ram[0x48] = g_ram[0x49] = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pass());
}
BENCHMARK(BM_TimelinePass);

void BM_TimelinePassDuringFade(benchmark::State &state) {
  console();
  g_ram[0x49] = 0x8F;
  for (auto _ : state) benchmark::DoNotOptimize(pass());
  g_ram[0x49] = 0;
}
BENCHMARK(BM_TimelinePassDuringFade);

}  // namespace
