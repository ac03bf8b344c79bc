// Whole frames of the console, headless, on the assembled test cartridges
// (tests/e2e): the picture cartridge (mode 1 scene, sprites, HDMA, NMI
// scroll), the sound cartridge (SPC700 program playing a tone with echo)
// and the busy cartridge, whose main line never waits, so that the
// interpreter runs the whole frame; "busy_undrawn" runs it with the line
// renderer switched off; fast-forward on the picture cartridge; and the
// Mode 7 cartridge (perspective floor, HDMA onto the matrix and COLDATA
// every line, colour math), the frame a race spends most of its time in;
// and the per-line HDMA cartridge (four channels loading one-line entries
// from ROM every line, two of them indirect). Each iteration is one
// RtlRunFrame, with the S-DSP output consumed after it as the host audio
// path would. Counters: frames per second, its ratio to the console's
// 60.0988 frames a second, and the 65816 instructions interpreted a frame.
//
// The cartridges are assembled by the bwk_e2e_carts target (built with
// tests_e2e or this benchmark). Where the time goes (CPU, PPU, audio unit)
// is for a profiler, e.g.
//   perf record -o frames.perf bench/bench_e2e_frames --benchmark_filter=picture
//   perf report -i frames.perf --no-children --sort symbol
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/audio_resample.h"
#include "console/audio/dsp.h"
#include "console/audio_lock.h"
#include "console/cpu/interp816.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "runtime/interp_bridge.h"

namespace {

constexpr double kConsoleFps = 60.09881389744051;

bool boot(const char *name, std::vector<uint8_t> &frame_buffer) {
  const std::string path = std::string(BWK_BINARY_DIR) + "/tests/e2e_carts/" + name + ".sfc";
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (image.size() != 524288) return false;
  snes_free(g_snes);
  RtlRegisterGame(&kGameInfo);
  if (!SnesInit(image.data(), (int32_t)image.size())) return false;
  GameSessionReset();
  interp_bridge_reset_between_frames();
  PpuBeginDrawing(g_ppu, frame_buffer.data(), 1024, 0);
  return true;
}

void consume_audio() {
  Dsp *dsp = g_snes->apu->dsp;
  RtlApuLock();
  dsp_advance(dsp, dsp_available(dsp));
  RtlApuUnlock();
}

// One measured frame, apart from the frames that warm up: a callgrind count
// of the measured frames alone toggles on it, e.g. valgrind
// --tool=callgrind --toggle-collect='*measured_frame*'
// bench/bench_e2e_frames --benchmark_filter=busy_undrawn
[[gnu::noinline]] void measured_frame() {
  RtlRunFrame(0);
  consume_audio();
}

void BM_Frames(benchmark::State &state, const char *cart, bool draw) {
  std::vector<uint8_t> frame_buffer(256 * 1024);
  if (!boot(cart, frame_buffer)) {
    state.SkipWithError("test cartridge missing: build the bwk_e2e_carts target");
    return;
  }
  if (!draw) frame_driver_set_line_renderer([](Ppu *, int) {});
  // Past start-up (uploads, the audio program's set-up).
  for (int i = 0; i < 10; i++) {
    RtlRunFrame(0);
    consume_audio();
  }
  const uint64_t insns0 = interp816_insns_total();
  for (auto _ : state) measured_frame();
  state.counters["insns/frame"] = (double)(interp816_insns_total() - insns0) / (double)state.iterations();
  state.counters["fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter((double)state.iterations() / kConsoleFps, benchmark::Counter::kIsRate);
  frame_driver_set_line_renderer(nullptr);
  PpuBeginDrawing(g_ppu, nullptr, 0, 0);
  snes_free(g_snes);
}

// Fast-forward as the game window runs it: every iteration is one presented
// frame of `speed` console frames, the sound of all but the last dropped
// (the producer put back) and the last consumed. Counters: console frames
// per second, presented frames per second, and the console frames' ratio to
// real time.
void BM_FastForward(benchmark::State &state, const char *cart) {
  std::vector<uint8_t> frame_buffer(256 * 1024);
  if (!boot(cart, frame_buffer)) {
    state.SkipWithError("test cartridge missing: build the bwk_e2e_carts target");
    return;
  }
  const int speed = (int)state.range(0);
  for (int i = 0; i < 10; i++) {
    RtlRunFrame(0);
    consume_audio();
  }
  for (auto _ : state) {
    for (int i = 0; i < speed; i++) {
      const int cursor = RtlAudioProducerCursor();
      RtlRunFrame(0);
      if (i + 1 < speed) RtlAudioRewindProducer(cursor);
    }
    consume_audio();
  }
  const double frames = (double)state.iterations() * speed;
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["presented_fps"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(frames / kConsoleFps, benchmark::Counter::kIsRate);
  PpuBeginDrawing(g_ppu, nullptr, 0, 0);
  snes_free(g_snes);
}

BENCHMARK_CAPTURE(BM_Frames, picture, "picture", true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_FastForward, picture, "picture")->Arg(4)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Frames, sound, "sound", true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Frames, busy, "busy", true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Frames, busy_undrawn, "busy", false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Frames, mode7_hdma, "mode7_hdma", true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Frames, hdma_lines, "hdma_lines", true)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
