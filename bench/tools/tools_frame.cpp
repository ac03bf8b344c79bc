// In-game tools on a 256 x 224 frame: frame blending (both entries), the
// flash limiter passing and softening frames, and the software settings
// menu drawn over the picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tools/korvex_flash_guard.h"
#include "tools/korvex_frame_blend.h"
#include "tools/korvex_runtime_settings.h"

namespace {

constexpr int kW = 256, kH = 224;

std::vector<uint32_t> noise(uint32_t seed) {
  std::vector<uint32_t> f(kW * kH);
  for (uint32_t &p : f) p = 0xFF000000u | (seed = seed * 1664525u + 1013904223u) >> 8;
  return f;
}

void frames_counter(benchmark::State &state) {
  state.counters["frames_per_s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FrameBlendApply(benchmark::State &state) {
  FrameBlend *b = korvex_frame_blend_create();
  std::vector<uint32_t> a = noise(1), c = noise(2), frame(kW * kH);
  korvex_frame_blend_apply(b, a.data(), kW, kH, kW * 4);
  bool odd = false;
  for (auto _ : state) {
    frame = odd ? a : c;  // a fresh incoming frame each time
    odd = !odd;
    benchmark::DoNotOptimize(korvex_frame_blend_apply(b, frame.data(), kW, kH, kW * 4));
    benchmark::ClobberMemory();
  }
  frames_counter(state);
  korvex_frame_blend_destroy(b);
}
BENCHMARK(BM_FrameBlendApply)->Unit(benchmark::kMicrosecond);

// The copy of the incoming frame alone, to subtract from the figure above.
void BM_FrameCopyOnly(benchmark::State &state) {
  std::vector<uint32_t> a = noise(1), c = noise(2), frame(kW * kH);
  bool odd = false;
  for (auto _ : state) {
    frame = odd ? a : c;
    odd = !odd;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopyOnly)->Unit(benchmark::kMicrosecond);

void BM_FrameBlendHolding(benchmark::State &state) {
  FrameBlend *b = korvex_frame_blend_create();
  std::vector<uint32_t> a = noise(1), frame = noise(2);
  korvex_frame_blend_apply(b, a.data(), kW, kH, kW * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(korvex_frame_blend_apply_holding(b, frame.data(), kW, kH, kW * 4));
    benchmark::ClobberMemory();
  }
  frames_counter(state);
  korvex_frame_blend_destroy(b);
}
BENCHMARK(BM_FrameBlendHolding)->Unit(benchmark::kMicrosecond);

// Arg 0: the same picture every frame (measured, passed); 1: black and white
// alternating inside a flash window (every white frame is softened to 11 and
// the black one after it is within the limit of that, so half are mixed).
void BM_FlashGuardApply(benchmark::State &state) {
  FlashGuard *g = korvex_flash_guard_create();
  const bool flashing = state.range(0) != 0;
  std::vector<uint32_t> black(kW * kH, 0xFF000000u), white(kW * kH, 0xFFFFFFFFu), steady = noise(3), frame;
  bool odd = false;
  for (auto _ : state) {
    frame = flashing ? (odd ? white : black) : steady;
    odd = !odd;
    benchmark::DoNotOptimize(korvex_flash_guard_apply(g, frame.data(), kW, kH, kW * 4));
  }
  FlashGuardStats s;
  korvex_flash_guard_get_stats(g, &s);
  state.counters["limited_share"] = s.frames_seen ? (double)s.frames_limited / (double)s.frames_seen : 0;
  frames_counter(state);
  korvex_flash_guard_destroy(g);
}
BENCHMARK(BM_FlashGuardApply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int bench_get_value(void *, const KorvexRuntimeUiItem *, int32_t *out) {
  *out = 1;
  return 1;
}

void BM_MenuSoftwareRender(benchmark::State &state) {
  KorvexRuntimeUiStandardConfig c{};
  c.base.get_value = bench_get_value;
  c.base.subtitle = "Brindlewick";
  c.standard_items = 0x1FFFF;
  c.view_modes = 0x6;
  KorvexRuntimeUi *m = korvex_runtime_ui_create_standard(&c);
  korvex_runtime_ui_open(m);
  korvex_runtime_ui_enter_section(m, 1);
  std::vector<uint32_t> game = noise(4), frame(kW * kH);
  for (auto _ : state) {
    frame = game;
    korvex_runtime_ui_render_argb8888(m, frame.data(), kW, kH, kW * 4);
    benchmark::ClobberMemory();
  }
  frames_counter(state);
  korvex_runtime_ui_destroy(m);
}
BENCHMARK(BM_MenuSoftwareRender)->Unit(benchmark::kMicrosecond);

}  // namespace
