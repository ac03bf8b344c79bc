// Our console's side of the comparisons (our_console.h).
#include "our_console.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/dsp.h"
#include "console/audio_lock.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "support/captured_output.h"

namespace reference {
namespace {

constexpr int kPitch = 1024;

// The audio pacing reads no wall clock: the same run gives the same output.
uint64_t frozen_clock() { return 0; }

// Every module the run reaches as a fresh process has it, so that the
// output does not depend on what ran before in the same test program.
void fresh_modules() {
  g_memsel = 0;
  interp_bridge_reset_between_frames();
  interp_bridge_reset_dynamic_cache();
  uint8_t fresh_bridge[kInterpBridgeRbStateSize] = {'S', 'R', 'B', 'I'};
  interp_bridge_rb_state_load(fresh_bridge);
  KorvexStackReset();
}

void drain_audio(std::vector<int16_t> *out) {
  Dsp *dsp = g_snes && g_snes->apu ? g_snes->apu->dsp : nullptr;
  if (!dsp) return;
  RtlApuLock();
  const uint32_t n = dsp_available(dsp);
  for (uint32_t i = 0; i < n; i++) {
    int16_t l = 0, r = 0;
    dsp_peek(dsp, i, &l, &r);
    out->push_back(l);
    out->push_back(r);
  }
  dsp_advance(dsp, n);
  RtlApuUnlock();
}

}  // namespace

bool console_run(const std::vector<uint8_t> &image, const RunPlan &plan, RunOutput *out, std::string *error) {
  *out = RunOutput{};
  snes_free(g_snes);
  rtl_apu_set_pacing_clock(frozen_clock);
  RtlRegisterGame(&kGameInfo);
  std::vector<uint8_t> rom = image;
  // The loader's lines (and the DSP-1's note that it runs without its
  // firmware) are kept for a refusal's message.
  RtlSessionReset();
  testkit::CapturedOutput captured;
  Snes *snes = SnesInit(rom.data(), (int32_t)rom.size());
  const std::string messages = captured.out() + captured.err();
  if (!snes || !snes->cart) {
    if (error) *error = "our console refused the cartridge:\n" + messages;
    snes_free(g_snes);
    rtl_apu_set_pacing_clock(nullptr);
    return false;
  }
  fresh_modules();
  frame_driver_set_line_renderer(nullptr);
  RtlSetSpeculativeFrame(false);
  std::vector<uint8_t> frame_buffer(256 * kPitch, 0);
  PpuBeginDrawing(g_ppu, frame_buffer.data(), kPitch, 0);
  for (int frame = 0; frame < plan.frames; frame++) {
    RtlRunFrame(0);
    drain_audio(&out->audio);
    if (std::find(plan.picture_frames.begin(), plan.picture_frames.end(), frame) != plan.picture_frames.end()) {
      Picture pic;
      pic.frame = frame;
      pic.width = 256;
      pic.height = 224;
      pic.pixels.resize(256 * 224);
      for (int y = 0; y < 224; y++)
        for (int x = 0; x < 256; x++) {
          const uint8_t *p = frame_buffer.data() + (size_t)y * kPitch + (size_t)x * 4;
          pic.pixels[(size_t)y * 256 + x] = (uint32_t)(p[2] << 16 | p[1] << 8 | p[0]);
        }
      out->pictures.push_back(std::move(pic));
    }
  }
  out->wram.assign(g_ram, g_ram + 128 * 1024);
  PpuBeginDrawing(g_ppu, nullptr, 0, 0);
  snes_free(g_snes);
  rtl_apu_set_pacing_clock(nullptr);
  return true;
}

}  // namespace reference
