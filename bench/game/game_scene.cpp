// The character scene's routines that run without the interpreter, called
// as the interpreter's bounce calls them, on a started console over a
// synthetic cartridge (Fast ROM on). One iteration is one call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "console/snes/snes.h"
#include "game/korvex_dispatch.h"
#include "game/scene/scene.h"
#include "runtime/cpu_state.h"
#include "support/cart_builder.h"

namespace {

struct Console {
  std::vector<uint8_t> image;
  Snes *snes = nullptr;
  Console() {
    testkit::CartBuilder cart = testkit::CartBuilder::dsp_hirom();
    // Graphics sources for the upload: eight entries in bank $C1.
    for (int e = 0; e < 8; e++) cart.place(0x859EEF + 3 * e, {0x00, (uint8_t)(4 * e), 0xC1});
    for (int i = 0; i < 8; i++) cart.place(0x859A6B + 2 * i, {(uint8_t)(0x40 * i), 0x00});
    image = cart.build();
    snes = SnesInit(image.data(), (int32_t)image.size());
    g_cpu.e = 0;
    g_cpu.d = 0;
    g_memsel = 1;
  }
};

Console &console() {
  static Console c;
  return c;
}

// Calls fn as from a JSR (2) or JSL (3) at $85:E000 with S = $1FF0.
uint32_t call(KorvexRoutine fn, int kind) {
  g_cpu.s = 0x1FF0;
  if (kind == 3) g_ram[g_cpu.s--] = 0x85;
  g_ram[g_cpu.s--] = 0xE0;
  g_ram[g_cpu.s--] = (uint8_t)(kind == 3 ? 0x03 : 0x02);
  g_cpu.pb = 0x85;
  g_cpu.db = 0x85;
  g_cpu.m = g_cpu.xflag = 0;
  g_cpu.host_return_valid = (uint8_t)kind;
  return fn(&g_cpu);
}

void put16(uint16_t a, uint16_t v) {
  g_ram[a] = (uint8_t)v;
  g_ram[a + 1] = (uint8_t)(v >> 8);
}

// The one-time upload: 1024 words to VRAM, about 3200 blocks.
void BM_GraphicsUpload(benchmark::State &state) {
  console();
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(bank_85_BAC8_M0X0, 3));
  }
}
BENCHMARK(BM_GraphicsUpload);

// The bouncing sprite over a flight and its rebound, one step per call.
void BM_BounceStep(benchmark::State &state) {
  console();
  put16(0x01E0, 0x0500);
  put16(0x0368, 0xA872);
  put16(0x01E2, 0x00FF);
  for (auto _ : state) benchmark::DoNotOptimize(call(bank_85_B853_M0X0, 2));
}
BENCHMARK(BM_BounceStep);

// The thrown-object step once its pictures are done (no sound request).
void BM_ThrowStep(benchmark::State &state) {
  console();
  put16(0x008E, 0x0100);
  put16(0x01AC, 0x000A);
  for (auto _ : state) {
    put16(0x0350, 0xA873);
    benchmark::DoNotOptimize(call(bank_85_B726_M0X0, 2));
  }
}
BENCHMARK(BM_ThrowStep);

// Parking the 26 words of the effect sprites.
void BM_ParkEffects(benchmark::State &state) {
  console();
  for (auto _ : state) benchmark::DoNotOptimize(call(bank_85_B4B3_M0X0, 2));
}
BENCHMARK(BM_ParkEffects);

// A character's update before its first threshold: three compares and the
// jump to the stage-0 return.
void BM_UpdateStageZero(benchmark::State &state) {
  console();
  put16(0x008E, 0x0010);
  put16(0x0067, 0);
  for (auto _ : state) benchmark::DoNotOptimize(call(bank_85_AFA4_M0X0, 2));
}
BENCHMARK(BM_UpdateStageZero);

}  // namespace
