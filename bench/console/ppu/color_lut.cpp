// Colour LUT: building a display model's table and mapping a 256 x 224
// frame through it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "console/ppu/color_lut.h"

namespace {

void BM_ColorLutBuild(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(snes_color_lut_setup_kind(kColorLutCrt));
  // The selected model is global state, so the raw one is put back for whatever benchmark runs
  // next.
  snes_color_lut_setup_kind(kColorLutRaw);
}
BENCHMARK(BM_ColorLutBuild)->Unit(benchmark::kMillisecond);

void BM_ColorLutMapFrame(benchmark::State &state) {
  snes_color_lut_setup_kind(kColorLutCrt);
  std::vector<uint32_t> frame(256 * 224);
  uint32_t s = 1;
  // The seed keeps all 32 bits while the pixel takes its upper 24, so the first is 1015568748 >> 8
  // = 3967065.
  for (uint32_t &p : frame) p = (s = s * 1664525u + 1013904223u) >> 8;
  for (auto _ : state) {
    // Mapping in place means each iteration after the first takes the previous output as its
    // input.
    snes_color_lut_map(frame.data(), frame.data(), frame.size());
    benchmark::ClobberMemory();
  }
  state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  snes_color_lut_setup_kind(kColorLutRaw);
}
BENCHMARK(BM_ColorLutMapFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
