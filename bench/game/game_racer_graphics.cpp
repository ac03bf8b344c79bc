// Racer graphics streaming called as the interpreter's bounce calls it, on a
// started console over a synthetic cartridge (its tables all zero: every
// row-list upload is one row of the descriptor's count, here forced by the
// image numbers of the two-row form). One iteration is one call.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/course/racer_graphics.h"
#include "game/korvex_dispatch.h"
#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image;
  Console() {
    testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
    // Image 5: two rows of 32 bytes from $91FA + $10.
    cart.place(0x809090 + 5, {0x10, 0x22});
    image = cart.build();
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

void put16(uint16_t at, uint16_t v) {
  g_ram[at] = (uint8_t)v;
  g_ram[at + 1] = (uint8_t)(v >> 8);
}

// Calls fn as from a JSR (2) or JSL (3) at $80:E000 with S = $01F0.
uint32_t call(KorvexRoutine fn, int kind) {
  g_cpu.s = 0x01F0;
  if (kind == 3) g_ram[g_cpu.s--] = 0x80;
  g_ram[g_cpu.s--] = 0xE0;
  g_ram[g_cpu.s--] = (uint8_t)(kind == 3 ? 0x03 : 0x02);
  g_cpu.pb = 0x80;
  g_cpu.db = 0x80;
  g_cpu.host_return_valid = (uint8_t)kind;
  return fn(&g_cpu);
}

// Every slot active with a new first-set image (alternating two-row images
// and the row list of image 5) and a new second-set image.
void all_slots_changed(uint16_t round) {
  for (int i = 0; i < 8; i++) {
    const uint16_t s = (uint16_t)(0x1000 + 0x100 * i);
    put16(s + 0x10, 1);
    put16(s + 0x12, 4);
    put16(s + 0x30, (i & 1) ? 0x016A : 0x0005);
    put16(s + 0xBA, round);
    put16(s + 0x36, (i & 1) ? 0x0005 : 0x016B);
    put16(s + 0xBC, round);
  }
}

// Both passes and the flush: the flush's DMA register writes bring the
// console's clock up to the CPU's each time.
void BM_StreamingDriverAllSlotsChanged(benchmark::State &state) {
  console();
  uint16_t round = 0;
  for (auto _ : state) {
    all_slots_changed(round++);
    put16(0x0038, round);
    put16(0x004A, 0);
    put16(0x0144, 0);
    benchmark::DoNotOptimize(call(bank_80_8E52_M0X0, 3));
  }
}
BENCHMARK(BM_StreamingDriverAllSlotsChanged);

// The first pass alone: no register writes, so no console catch-up.
void BM_FirstPassAllSlotsChanged(benchmark::State &state) {
  console();
  uint16_t round = 0;
  for (auto _ : state) {
    all_slots_changed(round++);
    put16(0x0038, round);
    put16(0x004A, 0);
    put16(0x0144, 0);
    benchmark::DoNotOptimize(call(bank_80_8E60_M0X0, 2));
  }
}
BENCHMARK(BM_FirstPassAllSlotsChanged);

void BM_FirstSetTwoRows(benchmark::State &state) {
  console();
  uint16_t round = 0;
  for (auto _ : state) {
    all_slots_changed(round++);
    put16(0x004A, 0);
    g_cpu.a = 1;
    benchmark::DoNotOptimize(call(bank_80_8EED_M0X0, 2));
  }
}
BENCHMARK(BM_FirstSetTwoRows);

void BM_FirstSetUnchanged(benchmark::State &state) {
  console();
  all_slots_changed(0x016A);
  for (auto _ : state) {
    g_cpu.a = 1;
    benchmark::DoNotOptimize(call(bank_80_8EED_M0X0, 2));
  }
}
BENCHMARK(BM_FirstSetUnchanged);

}  // namespace
