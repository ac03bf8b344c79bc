// Resident memory over a long run of the picture cartridge (tests/e2e):
// 100,000 frames headless, the S-DSP output consumed after each as the host
// audio path would, after 600 frames of start-up. Counters: resident set at
// the start and its growth over the run in KiB, and the growth per 1000
// frames, and the growth of the process's own (anonymous) pages alone, as
// the resident set also counts shared library code paged in on first use.
// A flat run grows by no more than a few pages.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/dsp.h"
#include "console/audio_lock.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "runtime/interp_bridge.h"

namespace {

// A resident-memory line of /proc/self/status ("VmRSS:", "RssAnon:"), in
// KiB (Linux; 0 elsewhere).
long status_kib(const char *key) {
  FILE *f = fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kib = 0;
  const size_t n = strlen(key);
  while (fgets(line, sizeof line, f))
    if (strncmp(line, key, n) == 0) kib = strtol(line + n, nullptr, 10);
  fclose(f);
  return kib;
}

void BM_PictureResident(benchmark::State &state) {
  const std::string path = std::string(BWK_BINARY_DIR) + "/tests/e2e_carts/picture.sfc";
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> frame_buffer(256 * 1024);
  snes_free(g_snes);
  RtlRegisterGame(&kGameInfo);
  if (image.size() != 524288 || !SnesInit(image.data(), (int32_t)image.size())) {
    state.SkipWithError("test cartridge missing: build the bwk_e2e_carts target");
    return;
  }
  GameSessionReset();
  interp_bridge_reset_between_frames();
  PpuBeginDrawing(g_ppu, frame_buffer.data(), 1024, 0);
  auto frame = [] {
    RtlRunFrame(0);
    Dsp *dsp = g_snes->apu->dsp;
    RtlApuLock();
    dsp_advance(dsp, dsp_available(dsp));
    RtlApuUnlock();
  };
  for (int i = 0; i < 600; i++) frame();
  const long start = status_kib("VmRSS:"), anon_start = status_kib("RssAnon:");
  for (auto _ : state) frame();
  const long end = status_kib("VmRSS:"), anon_end = status_kib("RssAnon:");
  state.counters["rss_start_kib"] = (double)start;
  state.counters["rss_growth_kib"] = (double)(end - start);
  state.counters["anon_growth_kib"] = (double)(anon_end - anon_start);
  state.counters["growth_kib_per_1000"] = (double)(end - start) * 1000.0 / (double)state.iterations();
  PpuBeginDrawing(g_ppu, nullptr, 0, 0);
  snes_free(g_snes);
}
BENCHMARK(BM_PictureResident)->Iterations(100000)->Unit(benchmark::kMillisecond);

}  // namespace
