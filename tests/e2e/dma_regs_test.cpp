// The cartridge that aims DMA and HDMA at the console's own registers
// (tests/e2e/dma_regs.s) through the real frame driver: each transfer ends
// after its own bytes, the HDMA reads of $4210-$421F give the HDMAEN byte,
// and the program gets past all of them.
#include <gtest/gtest.h>

#include <vector>

#include "e2e_console.h"

namespace {

class DmaRegsCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("dma_regs")); }
};

TEST_F(DmaRegsCart, TransfersOntoRegistersEndAndTheProgramGoesOn) {
  run_frames(5);
  EXPECT_EQ(g_ram[0x0013], 0x01) << "past the B-to-A DMA onto MDMAEN";
  EXPECT_EQ(g_ram[0x0017], 0x0C) << "it moved one byte";
  EXPECT_EQ(g_ram[0x0014], 0x02) << "past the DMA onto its own count";
  EXPECT_EQ(g_ram[0x0016], 0x00) << "its count ran out";
  EXPECT_EQ(g_ram[0x0012], 0xA5) << "past a frame of HDMA reading the CPU's registers";
  EXPECT_EQ(std::vector<uint8_t>(g_ram + 0x0200, g_ram + 0x020A),
            (std::vector<uint8_t>{6, 6, 6, 6, 6, 6, 6, 6, 6, 0}));
  EXPECT_EQ(g_snes->wram_port_addr, 0x0209u);
}

}  // namespace
