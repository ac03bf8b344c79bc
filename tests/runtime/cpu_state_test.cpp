/*
 * Checks the CPU state that translated code runs on: its power-on values, the packing of the
 * status byte P to and from one mirror field per flag, and the master clocks charged for blocks of
 * cycles. The flag tests run the two conversions against each other, so neither can drift in bit
 * order alone. The charge tests depend on the global g_memsel, so each sets it before charging and
 * leaves it at 0.
 */
#include "runtime/cpu_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CpuState, InitSetsPowerOnRegistersAndKeepsMirrorsConsistent) {
  CpuState cpu;
  // Filling the state with junk makes any checked field that cpu_state_init forgets show up as a
  // wrong value.
  memset(&cpu, 0xA5, sizeof cpu);
  uint8_t ram[16];
  cpu_state_init(&cpu, ram);
  EXPECT_EQ(cpu.s, 0x01FF);
  // 0x34 is 0x20 for m, 0x10 for xflag and 0x04 for i, the same three flags that are expected as 1
  // below.
  EXPECT_EQ(cpu.p, 0x34);
  EXPECT_EQ(cpu.a | cpu.x | cpu.y | cpu.d | cpu.db | cpu.pb, 0);
  EXPECT_EQ(cpu.host_return_valid, 0);
  EXPECT_EQ(cpu.open_bus, 0);
  EXPECT_EQ(cpu.ram, ram);
  EXPECT_EQ(cpu.cycles | cpu.master | cpu.master_at_block, 0u);
  EXPECT_EQ(cpu.e, 1);
  EXPECT_EQ(cpu.m, 1);
  EXPECT_EQ(cpu.xflag, 1);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.n | cpu.v | cpu.z | cpu.c | cpu.dflag, 0);

  // Packing the fresh mirrors gives the same P, and unpacking it back changes nothing.
  cpu.p = 0;
  // P was just cleared, so 0x34 can only come from the mirrors.
  cpu_mirrors_to_p(&cpu);
  EXPECT_EQ(cpu.p, 0x34);
  CpuState before = cpu;
  cpu_p_to_mirrors(&cpu);
  EXPECT_EQ(memcmp(&before, &cpu, sizeof cpu), 0);
}

TEST(CpuState, EveryPRoundTripsThroughTheMirrorsWithoutTouchingE) {
  for (int p = 0; p < 256; p++) {
    for (uint8_t e : {0, 1}) {
      CpuState cpu{};
      cpu.e = e;
      cpu.p = (uint8_t)p;
      cpu_p_to_mirrors(&cpu);
      // Listed from bit 0 to bit 7, so the index is the bit number in P.
      const uint8_t mirrors[] = {cpu.c, cpu.z, cpu.i, cpu.dflag, cpu.xflag, cpu.m, cpu.v, cpu.n};
      for (int bit = 0; bit < 8; bit++) ASSERT_EQ(mirrors[bit], (p >> bit) & 1) << "p=" << p << " bit " << bit;
      ASSERT_EQ(cpu.e, e);
      // With every bit of P wrong beforehand, packing has to write all eight.
      cpu.p = (uint8_t)~p;
      cpu_mirrors_to_p(&cpu);
      ASSERT_EQ(cpu.p, p);
      ASSERT_EQ(cpu.e, e);
    }
  }
}

// Mirrors count as true or false, not as bits to shift: n = 2 shifted left by 7 would fall out of
// the byte. The result is 0x80 | 0x01, and unpacking brings both mirrors back to 1.
TEST(CpuState, AnyNonZeroMirrorPacksAsASetBitAndEIsNeverPacked) {
  CpuState cpu{};
  cpu.n = 2;
  cpu.c = 0x80;
  cpu.e = 1;
  cpu_mirrors_to_p(&cpu);
  EXPECT_EQ(cpu.p, 0x81);
  cpu_p_to_mirrors(&cpu);
  EXPECT_EQ(cpu.n, 1);
  EXPECT_EQ(cpu.c, 1);
}

struct ChargeCase {
  uint8_t bank;
  uint8_t memsel;
  uint32_t cycles;
  uint64_t master_added;
};

class CpuBlockCharge : public ::testing::TestWithParam<ChargeCase> {
 protected:
  void TearDown() override { g_memsel = 0; }
};

TEST_P(CpuBlockCharge, ChargesCyclesAtTheRegionSpeedChosenAtChargeTime) {
  const ChargeCase &k = GetParam();
  g_memsel = k.memsel;
  CpuState cpu{};
  cpu.master = 1000;
  // A stale value that the charge must replace with the clock before the block, 1000.
  cpu.master_at_block = 7;
  cpu.cycles = 50;
  cpu_charge_block(&cpu, k.bank, k.cycles);
  EXPECT_EQ(cpu.master_at_block, 1000u);
  EXPECT_EQ(cpu.cycles, 50u + k.cycles);
  EXPECT_EQ(cpu.master, 1000u + k.master_added);

  // A run-time extra cycle costs the same clocks per cycle and keeps the block start.
  cpu_charge_extra(&cpu, k.bank);
  EXPECT_EQ(cpu.master_at_block, 1000u);
  EXPECT_EQ(cpu.cycles, 51u + k.cycles);
  // The quotient is the price of one cycle, for instance 36 / 6 = 6.
  EXPECT_EQ(cpu.master, 1000u + k.master_added + k.master_added / k.cycles);
}

// A cycle costs 6 clocks only for banks $80 and up with MEMSEL set, otherwise 8: bank $BF charges
// 4 * 6 = 24, bank $3F 4 * 8 = 32.
INSTANTIATE_TEST_SUITE_P(Regions, CpuBlockCharge,
                         ::testing::Values(ChargeCase{0x80, 1, 6, 36}, ChargeCase{0x80, 0, 6, 48},
                                           ChargeCase{0x00, 1, 6, 48}, ChargeCase{0x00, 0, 6, 48},
                                           ChargeCase{0xBF, 1, 4, 24}, ChargeCase{0x3F, 1, 4, 32},
                                           ChargeCase{0x9F, 0, 3, 24}, ChargeCase{0xC0, 1, 6, 36},
                                           ChargeCase{0x7F, 1, 6, 48}));

TEST(CpuBlockChargeMemsel, SpeedFollowsTheFlagAtEachCharge) {
  CpuState cpu{};
  g_memsel = 1;
  cpu_charge_block(&cpu, 0x80, 6);
  g_memsel = 0;
  cpu_charge_block(&cpu, 0x80, 6);
  EXPECT_EQ(cpu.master, 36u + 48u);
  // The second block starts where the first one ended, at 36.
  EXPECT_EQ(cpu.master_at_block, 36u);
  EXPECT_EQ(cpu.cycles, 12u);
}

}  // namespace
