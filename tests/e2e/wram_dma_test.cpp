// The cartridge that runs general DMA between work RAM and its own port
// (tests/e2e/wram_dma.s) through the real frame driver: neither direction
// reaches the port, while a transfer from ROM does.
#include <gtest/gtest.h>

#include <vector>

#include "e2e_console.h"

namespace {

class WramDmaCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("wram_dma")); }

  std::vector<uint8_t> ram(uint32_t at, size_t n) const { return std::vector<uint8_t>(g_ram + at, g_ram + at + n); }
};

TEST_F(WramDmaCart, WorkRamToItsPortAndBackMoveNothingThroughThePort) {
  run_frames(2);
  ASSERT_EQ(g_ram[0x0012], 0xA5) << "the program did not finish";
  EXPECT_EQ(ram(0x10000, 4), std::vector<uint8_t>(4, 0xAA)) << "nothing arrived from $7E:2000";
  EXPECT_EQ(g_ram[0x0013], 0xAA) << "the port kept its address";
  EXPECT_EQ(ram(0x3000, 4), std::vector<uint8_t>(4, 0x01)) << "the MDMAEN byte, not the port's bytes";
  EXPECT_EQ(g_ram[0x0014], 0xCC) << "the port kept its address";
  EXPECT_EQ(ram(0x10020, 4), (std::vector<uint8_t>{0x31, 0x32, 0x33, 0x34})) << "from ROM";
  EXPECT_EQ(g_ram[0x0015], 0xEE);
}

}  // namespace
