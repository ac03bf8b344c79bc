// A console record for tests of the console core: built from whatever units
// exist (units not built yet give null parts) at the start of a session
// (RtlSessionReset: the game CPU's clock at 0, DRAM refresh idle, the beam
// free to move; the DMA and picture units' own switches and counts as at
// start-up), reset with work RAM cleared.
#pragma once
#include <gtest/gtest.h>

#include "console/cpu/interp816.h"
#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/session.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"

namespace testkit {

class SnesConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RtlSessionReset();
    dma_unit_reset();
    ppu_unit_reset();
    interp816_exec_reset();
    g_cpu = CpuState{};
    g_cpu.ram = g_ram;
    snes = snes_init(g_ram);
    ASSERT_NE(snes, nullptr);
    snes_reset(snes, true);
  }

  void TearDown() override {
    if (g_snes == snes) g_snes = nullptr;  // (a test that linked it)
    snes_beam_hold(0);
    g_interp_apu_driving = 0;
    if (snes && snes->dma == &own_dma_) snes->dma = nullptr;
    snes_free(snes);
  }

  // The DMA record the console uses; a zeroed one of the test's own when
  // the DMA unit is not built yet.
  Dma &dma() {
    if (!snes->dma) {
      own_dma_ = Dma{};
      own_dma_.snes = snes;
      snes->dma = &own_dma_;
    }
    return *snes->dma;
  }

  bool dma_unit_built() const { return snes->dma && snes->dma != &own_dma_; }

  // Puts the beam (and the console clock) at line v, position h.
  void place_beam(uint16_t v, uint16_t h) {
    snes->v_pos = v;
    snes->h_pos = h;
    snes->in_vblank = v > 224;
    snes->master_clock = (uint64_t)v * 1364 + h;
    g_cpu.master = snes->master_clock;
  }

  Snes *snes = nullptr;

 private:
  Dma own_dma_{};
};

}  // namespace testkit
