// Weak stand-ins for the frame driver until it is built; the real
// definitions replace them at link time. A frame runs nothing and draws
// nothing.
#include <cstdio>

#include "console/game_rtl.h"

__attribute__((weak)) uint64_t bwk_total_slices = 0;
__attribute__((weak)) uint64_t bwk_dsp_slices = 0;
__attribute__((weak)) uint64_t bwk_decomp_slices = 0;

__attribute__((weak)) int RtlRunFrame(uint32_t) {
  static bool s_said = false;
  if (!s_said) {
    s_said = true;
    fprintf(stderr, "[Frame] frame driver not built yet; frames run nothing\n");
  }
  return 0;
}

__attribute__((weak)) void GameDrawPpuFrame() {}

__attribute__((weak)) extern const GameInfo kGameInfo = {
    "bwk", nullptr, nullptr, GameDrawPpuFrame, nullptr, "save", nullptr, nullptr,
    nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr};
