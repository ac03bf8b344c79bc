// The runtime on a CX4 board: the chip's interrupt request ends a slice like
// the console's own IRQ line, and translated code reaches the chip's data
// RAM through the direct pointer and the byte path.
#include <gtest/gtest.h>

#include "console/cart/cart.h"
#include "console/cart/cx4.h"
#include "console/snes/snes.h"
#include "runtime/cpu_bus.h"
#include "runtime/scheduler.h"
#include "support/interp_rig.h"

namespace {

using namespace testkit;

class Cx4BoardTest : public InterpRigTest {
 protected:
  // $9000: INC $10 / BRA $9000
  // $9300: CLI / NOP / BRA $9301
  void SetUp() override {
    InterpRigTest::SetUp();
    CartBuilder cart = CartBuilder::lorom().cart_type(0xF3).maker(0x33).place_rom(0x7FBF, {0x10});
    cart.place(0x009000, {0xE6, 0x10, 0x80, 0xFC});
    cart.place(0x009300, {0x58, 0xEA, 0x80, 0xFD});
    start(cart);
    ASSERT_EQ(g_snes->cart->kind, kCartCx4);
    cx4 = g_snes->cart->cx4;
    ASSERT_NE(cx4, nullptr);
  }
  Cx4 *cx4 = nullptr;
};

TEST_F(Cx4BoardTest, TheChipsInterruptRequestEndsASliceWhileIIsClear) {
  cx4_execute(cx4, 0xFC00);  // HALT: raises the request
  ASSERT_EQ(cx4_irq_pending(cx4), 1);
  g_cpu.i = 1;
  interp_bridge_set_master_deadline(2000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
  EXPECT_GE(g_cpu.master, 2000u);

  g_cpu.master = 0;
  interp_bridge_set_master_deadline(2000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009300), 1u);
  EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009301u);
  EXPECT_LT(g_cpu.master, 100u);

  // Acknowledged: the slice runs to its deadline.
  cx4_irq_acknowledge(cx4);
  g_cpu.master = 0;
  interp_bridge_set_master_deadline(2000);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009301), 1u);
  EXPECT_GE(g_cpu.master, 2000u);
}

TEST_F(Cx4BoardTest, TranslatedCodeReachesTheDataRam) {
  cpu_write8(&g_cpu, 0x00, 0x6010, 0x3C);
  EXPECT_EQ(cx4->data_ram[0x10], 0x3C);
  EXPECT_EQ(cpu_read8(&g_cpu, 0x80, 0x7010), 0x3C);
  EXPECT_EQ(RomPtr(0x006010), cx4->data_ram + 0x10);
  EXPECT_EQ(RomPtr(0xBF7BFF), cx4->data_ram + 0xBFF);
  // The register area has no direct pointer: the ROM's start stands in.
  EXPECT_EQ(RomPtr(0x007F40), g_snes->cart->rom);
  cpu_write8(&g_cpu, 0x00, 0x7F60, 0x21);
  EXPECT_EQ(cx4->io.vector[0], 0x21);
}

}  // namespace
