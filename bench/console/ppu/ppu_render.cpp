// Full frames of the line renderers: a busy Mode 1 scene (three layers, 64
// sprites, sub-screen colour math, a window) drawn by the live compositor,
// also with fixed-colour math and with mosaic on two of its layers, and by
// the alternative layer renderer (also with mosaic), and a rotated Mode 7
// scene (by both renderers); the Portable ones draw with the portable build
// of the line loops even where AVX2 is there.
// Reports drawn lines per second and milliseconds per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "console/ppu/ppu.h"
#include "console/ppu/ppu_isa.h"
#include "console/ppu/ppu_isa_internal.h"

namespace {

struct Rng {
  uint32_t s = 12345;
  uint32_t next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
};

void w(Ppu *p, uint8_t adr, uint8_t v) { ppu_write(p, adr, v); }
void w16(Ppu *p, uint8_t adr, uint16_t v) {
  w(p, adr, (uint8_t)v);
  w(p, adr, (uint8_t)(v >> 8));
}
void vram_words(Ppu *p, uint16_t addr, int count, Rng &rng, uint16_t mask, uint16_t set = 0) {
  w(p, 0x15, 0x80);
  w(p, 0x16, (uint8_t)addr);
  w(p, 0x17, (uint8_t)(addr >> 8));
  for (int i = 0; i < count; i++) {
    uint16_t v = (uint16_t)((rng.next() & mask) | set);
    w(p, 0x18, (uint8_t)v);
    w(p, 0x19, (uint8_t)(v >> 8));
  }
}
void palette(Ppu *p, Rng &rng) {
  w(p, 0x21, 0);
  for (int i = 0; i < 512; i++) w(p, 0x22, (uint8_t)rng.next());
}

Ppu *busy_mode1(std::vector<uint8_t> &fb, uint32_t render_flags) {
  Ppu *p = ppu_init();
  ppu_reset(p);
  PpuBeginDrawing(p, fb.data(), 1024, render_flags);
  Rng rng;
  // Maps: BG1 $0000 (64 wide), BG2 $0800, BG3 $0C00; characters BG1/BG2
  // at $2000, BG3 at $4000, sprites at $6000.
  vram_words(p, 0x0000, 0x800, rng, 0xFCFF);  // tiles 0-255, palettes, priority, flips
  vram_words(p, 0x0800, 0x400, rng, 0xFCFF);
  vram_words(p, 0x0C00, 0x400, rng, 0xFCFF);
  vram_words(p, 0x2000, 0x2000, rng, 0xFFFF);
  vram_words(p, 0x4000, 0x1000, rng, 0xFFFF);
  vram_words(p, 0x6000, 0x2000, rng, 0xFFFF);
  palette(p, rng);
  w(p, 0x05, 0x09);  // mode 1, BG3 priority
  w(p, 0x07, 0x01);
  w(p, 0x08, 0x08);
  w(p, 0x09, 0x0C);
  w(p, 0x0B, 0x22);
  w(p, 0x0C, 0x04);
  w(p, 0x01, 0x63);  // 16/32 sprites at $6000
  w16(p, 0x0D, 37), w16(p, 0x0E, 11);
  w16(p, 0x0F, 300), w16(p, 0x10, 90);
  w16(p, 0x11, 5), w16(p, 0x12, 3);
  // 64 sprites spread over the picture, the rest hidden.
  w(p, 0x02, 0), w(p, 0x03, 0);
  for (int i = 0; i < 128; i++) {
    bool on = i < 64;
    w(p, 0x04, on ? (uint8_t)rng.next() : 0);
    w(p, 0x04, on ? (uint8_t)((i * 7) % 210) : 240);
    w(p, 0x04, (uint8_t)rng.next());
    w(p, 0x04, (uint8_t)(rng.next() & 0xFE));
  }
  for (int i = 0; i < 32; i++) w(p, 0x04, i < 16 ? 0xAA : 0x00);  // sprites 0-63 large
  w(p, 0x2C, 0x17);  // main: BG1-BG3 and sprites
  w(p, 0x2D, 0x04);  // sub: BG3
  w(p, 0x2E, 0x01);  // window on BG1
  w(p, 0x23, 0x02);
  w(p, 0x26, 40), w(p, 0x27, 200);
  w(p, 0x30, 0x02);  // add the sub screen
  w(p, 0x31, 0x53);  // on BG1, BG2 and sprites, halved
  w(p, 0x32, 0xE4);
  w(p, 0x00, 0x0F);
  return p;
}

Ppu *mode7(std::vector<uint8_t> &fb, uint32_t render_flags = 0) {
  Ppu *p = ppu_init();
  ppu_reset(p);
  PpuBeginDrawing(p, fb.data(), 1024, render_flags);
  Rng rng;
  vram_words(p, 0x0000, 0x4000, rng, 0xFFFF);
  palette(p, rng);
  w(p, 0x05, 0x07);
  w(p, 0x1A, 0x00);
  w16(p, 0x1B, 0x00B5), w16(p, 0x1C, 0xFF4B), w16(p, 0x1D, 0x00B5), w16(p, 0x1E, 0x00B5);  // 45 degrees
  w16(p, 0x1F, 512), w16(p, 0x20, 512);
  w16(p, 0x0D, 384), w16(p, 0x0E, 400);
  w(p, 0x2C, 0x11);
  w(p, 0x00, 0x0F);
  return p;
}

void run_frames(benchmark::State &state, Ppu *p) {
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int line = 0; line <= 224; line++) ppu_runLine(p, line);
    benchmark::ClobberMemory();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double frames = (double)state.iterations();
  state.counters["lines_per_s"] = frames * 224 / seconds;
  state.counters["ms_per_frame"] = seconds * 1e3 / frames;
}

void BM_FrameMode1Busy(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = busy_mode1(fb, 0);
  run_frames(state, p);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode1Busy)->Unit(benchmark::kMicrosecond);

// The same scene drawn by the portable build of the line loops, whatever
// the processor has (ppu_isa.h).
void BM_FrameMode1BusyPortable(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = busy_mode1(fb, 0);
  const PpuIsa chosen = ppu_isa();
  ppu_set_isa(kPpuIsaPortable);
  run_frames(state, p);
  ppu_set_isa(chosen);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode1BusyPortable)->Unit(benchmark::kMicrosecond);

// The same scene with the fixed colour as the math operand (the sub screen
// off), in both builds.
void BM_FrameMode1FixedMath(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = busy_mode1(fb, 0);
  w(p, 0x30, 0x00);
  run_frames(state, p);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode1FixedMath)->Unit(benchmark::kMicrosecond);

void BM_FrameMode1FixedMathPortable(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = busy_mode1(fb, 0);
  w(p, 0x30, 0x00);
  const PpuIsa chosen = ppu_isa();
  ppu_set_isa(kPpuIsaPortable);
  run_frames(state, p);
  ppu_set_isa(chosen);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode1FixedMathPortable)->Unit(benchmark::kMicrosecond);

// The same scene with mosaic blocks of 4 x 4 pixels on BG1 and BG2.
void BM_FrameMode1BusyMosaic(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = busy_mode1(fb, 0);
  w(p, 0x06, 0x33);
  run_frames(state, p);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode1BusyMosaic)->Unit(benchmark::kMicrosecond);

// The same scene through the alternative renderer (render_flags bit 0).
void BM_FrameMode1BusyAlternative(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = busy_mode1(fb, 1);
  run_frames(state, p);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode1BusyAlternative)->Unit(benchmark::kMicrosecond);

// The mosaic scene through the alternative renderer.
void BM_FrameMode1BusyMosaicAlternative(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = busy_mode1(fb, 1);
  w(p, 0x06, 0x33);
  run_frames(state, p);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode1BusyMosaicAlternative)->Unit(benchmark::kMicrosecond);

void BM_FrameMode7(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = mode7(fb);
  run_frames(state, p);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode7)->Unit(benchmark::kMicrosecond);

// The Mode 7 scene through the alternative renderer.
void BM_FrameMode7Alternative(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = mode7(fb, 1);
  run_frames(state, p);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode7Alternative)->Unit(benchmark::kMicrosecond);

void BM_FrameMode7Portable(benchmark::State &state) {
  std::vector<uint8_t> fb(256 * 256 * 4);
  Ppu *p = mode7(fb);
  const PpuIsa chosen = ppu_isa();
  ppu_set_isa(kPpuIsaPortable);
  run_frames(state, p);
  ppu_set_isa(chosen);
  ppu_free(p);
}
BENCHMARK(BM_FrameMode7Portable)->Unit(benchmark::kMicrosecond);

}  // namespace
