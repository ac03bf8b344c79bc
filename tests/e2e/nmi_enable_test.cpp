// The cartridge that enables the NMI in vertical blank without reading
// RDNMI (tests/e2e/nmi_enable.s) through the real frame driver: the NMI
// starts after the next instruction, in that vertical blank, and again for
// each time it is switched off and on in it.
#include <gtest/gtest.h>

#include "e2e_console.h"

namespace {

class NmiEnableCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("nmi_enable")); }
};

TEST_F(NmiEnableCart, EnablingInVerticalBlankStartsTheNmiAfterTheNextInstructionEachTime) {
  run_frames(4);
  ASSERT_EQ(g_ram[0x0012], 0xA5) << "the program did not finish";
  EXPECT_EQ(g_ram[0x0013], 0) << "taken after the next instruction";
  EXPECT_EQ(g_ram[0x0014], 1) << "off and on again: a second NMI, after the next instruction";
  EXPECT_EQ(g_ram[0x0015], 3) << "the next vertical blank's NMI";
  EXPECT_GE(wram16(0x0016), 225) << "in the vertical blank it was enabled in";
  EXPECT_LE(wram16(0x0016), 261);
}

}  // namespace
