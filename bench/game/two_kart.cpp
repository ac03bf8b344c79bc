// Translated two-kart screen routines called as the frame core calls them
// (far call, return frame pushed) on a started console over a synthetic
// cartridge: its tables read as zeros but the graphics jobs' byte counts.
// The menus' per-player steps and marks the frame calls run natively too.
// One iteration is one call.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/korvex_dispatch.h"
#include "game/screens/two_kart.h"
#include "runtime/cpu_state.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image;
  Console() {
    testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
    // The set-up's four graphics jobs: 2 KiB each (a zero count would move 64 KiB).
    for (uint16_t job = 8; job < 16; job += 2) cart.place(0x8581D0u + job, {0x00, 0x08});
    image = cart.build();
    SnesInit(image.data(), (int32_t)image.size());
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

// Calls fn as from a JSL at $00:80D1 with S = $1FF0.
uint32_t far_call(KorvexRoutine fn) {
  g_ram[0x1FF0] = 0x00;
  g_ram[0x1FEF] = 0x80;
  g_ram[0x1FEE] = 0xD4;
  g_cpu.s = 0x1FED;
  g_cpu.pb = 0x85;
  g_cpu.db = 0x00;
  g_cpu.m = g_cpu.xflag = 0;
  g_cpu.host_return_valid = 3;
  return fn(&g_cpu);
}

void put16(uint16_t at, uint16_t v) {
  g_ram[at] = (uint8_t)v;
  g_ram[at + 1] = (uint8_t)(v >> 8);
}

// A frame in which player 1 moves its cursor: every step has work.
void BM_TwoKartFrame(benchmark::State &state) {
  console();
  for (auto _ : state) {
    g_ram[0x0161] = 0x0F;
    put16(0x0028, 0x0100);
    put16(0x0066, 2);
    put16(0x0068, 8);
    put16(0x0070, 0);
    put16(0x0E6A, 0);
    put16(0x00B2, 0x00B0);
    benchmark::DoNotOptimize(far_call(bank_85_90B1_M0X0));
  }
}
BENCHMARK(BM_TwoKartFrame);

// Both players' tiles, strips, blocks and indicators, and the scroll.
void BM_TwoKartVblank(benchmark::State &state) {
  console();
  put16(0x0184, 0x0000);
  put16(0x0186, 0x0002);
  put16(0x002E, 0x0000);
  for (auto _ : state) {
    put16(0x004A, 0);
    benchmark::DoNotOptimize(far_call(bank_85_90D7_M0X0));
  }
}
BENCHMARK(BM_TwoKartVblank);

// The whole set-up: screen reset, 1,024 map words, 256 colours, cursors,
// the object list.
void BM_TwoKartSetUp(benchmark::State &state) {
  console();
  for (auto _ : state) benchmark::DoNotOptimize(far_call(bank_85_909B_M0X0));
}
BENCHMARK(BM_TwoKartSetUp);

}  // namespace
