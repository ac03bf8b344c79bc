// Per-frame host work outside the console: building the input word, the
// texture upload and copy (software renderer on SDL's dummy video driver),
// and the audio callback serving one block.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "console/audio_lock.h"
#include "host/desktop_audio.h"
#include "host/desktop_audio_internal.h"
#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/diag_script.h"
#include "host/keybinds.h"

namespace {

void BM_InputWord(benchmark::State &state) {
  std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
  // X, Up and W are held in an otherwise released table of SDL_NUM_SCANCODES entries, so the word
  // is built from a keyboard in use rather than an idle one.
  keys[SDL_SCANCODE_X] = keys[SDL_SCANCODE_UP] = keys[SDL_SCANCODE_W] = 1;
  g_settings.source[0] = g_settings.source[1] = 1;
  DiagScript none{};
  for (auto _ : state) benchmark::DoNotOptimize(input_build_word(keys.data(), &none, 0));
}
BENCHMARK(BM_InputWord);

void BM_TextureUpload(benchmark::State &state) {
  // Has to come before SDL_InitSubSystem, which picks the video driver from this variable. The
  // last argument, 1, replaces a value already in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  HostSettings s{};
  s.window_scale = 3;
  s.linear_filtering = 1;
  DesktopWindow w{};
  char error[256];
  if (!desktop_window_create(&w, &s, nullptr, "normal", error, sizeof(error))) {
    state.SkipWithError(error);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return;
  }
  std::vector<uint8_t> fb(256 * kFramePitch, 0x40);
  for (auto _ : state) desktop_window_upload(&w, fb.data(), kFramePitch);
  // Counts the visible pixels at four bytes each, whatever kFramePitch is, so padding at the end
  // of a row would not raise the figure.
  state.SetBytesProcessed(state.iterations() * kFrameWidth * kFrameHeight * 4);
  desktop_window_destroy(&w);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_TextureUpload)->Unit(benchmark::kMicrosecond);

// A source that never runs dry: it reports the same 4000 available before every callback, however
// much was taken.
bool ring_exists(void *) { return true; }
uint32_t ring_available(void *) { return 4000; }
// Fills frames * 2 interleaved samples, since each stereo frame holds a left and a right one; 512
// frames write the ramp 0 to 1023.
void ring_render(void *, int16_t *out, int frames, int) {
  for (int i = 0; i < frames * 2; i++) out[i] = (int16_t)i;
}

void BM_AudioCallbackBlock(benchmark::State &state) {
  const HostAudioSource source = {ring_exists, ring_available, ring_render, nullptr};
  RtlApuLockCreate();
  host_audio_set_source(&source);
  host_audio_prepare_block(44100);
  // 512 stereo frames of two 16-bit samples, 2048 bytes in all.
  std::vector<uint8_t> stream(512 * 4);
  for (auto _ : state) {
    AudioCallback(nullptr, stream.data(), (int)stream.size());
    benchmark::DoNotOptimize(stream.data());
  }
  // The source is a local of this function, so it is unset before the return. The teardown runs in
  // the reverse order of the set-up, and the lock goes last.
  host_audio_set_source(nullptr);
  host_audio_free_block();
  RtlApuLockDestroy();
}
BENCHMARK(BM_AudioCallbackBlock);

}  // namespace
