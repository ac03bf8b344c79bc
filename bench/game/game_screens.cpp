// The per-frame vertical-blank routines of the Mode 7 and statistics
// screens, translated, called as the NMI mode handlers call them (far call,
// return frame pushed) on a started console over a synthetic cartridge with
// their tile strings. One iteration is one vertical blank's work.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/snes/snes.h"
#include "game/korvex_dispatch.h"
#include "game/screens/mode7_screen.h"
#include "game/screens/stats_screen.h"
#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "support/cart_builder.h"

namespace {

void words(testkit::CartBuilder &c, uint32_t at, std::vector<uint16_t> w) {
  for (size_t i = 0; i < w.size(); i++) c.place(at + 2 * (uint32_t)i, {(uint8_t)w[i], (uint8_t)(w[i] >> 8)});
}

struct Console {
  std::vector<uint8_t> image;
  Console() {
    testkit::CartBuilder c = testkit::CartBuilder::dsp_hirom();
    // Mode 7 tile strings: two six-row patterns, three position strings
    // and the fixed one, each row a few tiles long.
    words(c, 0x859F19, {0xA200, 0xA240});
    words(c, 0x859FD3, {0xA100, 0xA110, 0xA120});
    words(c, 0x859FD9, {0xA140});
    for (uint32_t at : {0x85A100u, 0x85A110u, 0x85A120u, 0x85A140u}) c.place(at, {1, 2, 3, 4, 0xFF, 5, 6, 7, 0xFF});
    for (uint32_t at : {0x85A200u, 0x85A240u})
      for (uint32_t r = 0; r < 6; r++) c.place(at + 5 * r, {8, 9, 10, 11, 0xFF});
    // Statistics masks.
    words(c, 0x85C2FD + 0x14, {0x1000, 0x2000, 0x00FF, 0xFF00});
    image = c.build();
    SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.d = 0;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

void put16(uint32_t a, uint16_t v) {
  g_ram[a & 0x1FFFF] = (uint8_t)v;
  g_ram[(a + 1) & 0x1FFFF] = (uint8_t)(v >> 8);
}

// Calls fn as from a JSL at $80:E000 with S = $1FF0.
uint32_t far_call(KorvexRoutine fn) {
  g_ram[0x1FF0] = 0x80;
  g_ram[0x1FEF] = 0xE0;
  g_ram[0x1FEE] = 0x03;
  g_cpu.s = 0x1FED;
  g_cpu.pb = 0x85;
  g_cpu.db = 0x80;
  g_cpu.m = g_cpu.xflag = 0;
  cpu_mirrors_to_p(&g_cpu);
  g_cpu.host_return_valid = 3;
  KorvexStackReset();
  return fn(&g_cpu);
}

// The player's racer second; `square` picks the 12 x 12 square and the
// position strings, else the pattern (drawn every seventh frame).
void mode7_state(bool square) {
  put16(0x002E, 0);
  for (int i = 0; i < 8; i++) put16(0x0F70 + 2 * i, (uint16_t)(i == 1 ? 0x1000 : 0x1300));
  put16(0x008E, square ? 0x0400 : 0x0100);
}

void BM_Mode7VblankPattern(benchmark::State &state) {
  console();
  mode7_state(false);
  for (auto _ : state) benchmark::DoNotOptimize(far_call(bank_85_989F_M0X0));
}
BENCHMARK(BM_Mode7VblankPattern);

void BM_Mode7VblankSquare(benchmark::State &state) {
  console();
  mode7_state(true);
  for (auto _ : state) benchmark::DoNotOptimize(far_call(bank_85_989F_M0X0));
}
BENCHMARK(BM_Mode7VblankSquare);

// Phase 2, step 1: the row buffer, both ORed rows, the scroll and the
// frame tick (with an empty VRAM queue).
void BM_StatsVblankStep1(benchmark::State &state) {
  console();
  put16(0x0080, 2);
  put16(0x009E, 1);
  put16(0x0048, 0);
  put16(0x002E, 0);
  put16(0x0064, 0x1D23);
  put16(0x008A, 0x5C00);
  put16(0x008C, 0x5C40);
  for (auto _ : state) {
    put16(0x004A, 0);
    benchmark::DoNotOptimize(far_call(bank_85_BBAE_M0X0));
  }
}
BENCHMARK(BM_StatsVblankStep1);

}  // namespace
