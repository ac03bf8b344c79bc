// A started console for tests of the frame driver: the game registered,
// the frame driver back at its first frame, the game CPU as power-on leaves
// it, and the PPU line renderer replaced by a recorder of the lines asked for.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "machine/frame_driver.h"
#include "machine/frame_driver_internal.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "runtime/watchdog.h"
#include "support/interp_rig.h"

namespace testkit {

inline std::vector<int> &rendered_lines() {
  static std::vector<int> lines;
  return lines;
}

class FrameRigTest : public InterpRigTest {
 protected:
  void SetUp() override {
    InterpRigTest::SetUp();
    reset_frame_state();
    frame_driver_set_line_renderer([](Ppu *, int line) { rendered_lines().push_back(line); });
  }

  void TearDown() override {
    frame_driver_set_line_renderer(nullptr);
    reset_frame_state();
    InterpRigTest::TearDown();
  }

  static void reset_frame_state() {
    RtlSessionReset();
    frame_driver_reset_traces();
    WatchdogSetLimitSeconds(0);
    g_extended_frame_timing = 0;
    rendered_lines().clear();
  }

  // Starts the console with this cartridge and program; the CPU state is
  // what the console start leaves (emulation mode, S = $01FF).
  void boot(const CartBuilder &cart, std::vector<DispatchEntry> rows = {}) {
    reset_frame_state();
    start(cart, std::move(rows));
    cpu_state_init(&g_cpu, g_ram);
    RtlRegisterGame(&kGameInfo);
  }

  // Lets the audio unit follow the frame timeline from guest cycle `guest`.
  static void anchor_audio(uint64_t guest) {
    Apu *apu = g_snes->apu;
    apu->anchor_valid = 1;
    apu->guest_anchor = guest;
    apu->apu_anchor = apu->total_cycles;
    apu->last_apu_stamp = 0;
  }

  static int frame(uint32_t pad = 0) {
    rendered_lines().clear();
    return RtlRunFrame(pad);
  }
};

}  // namespace testkit
