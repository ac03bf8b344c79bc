// The game CPU on the SuperFX and SA-1 boards: the slice scheduler stops
// for their interrupt lines, and the two processors of the SA-1 board work
// together through the shared I-RAM.
#include <gtest/gtest.h>

#include "console/cart/cart.h"
#include "console/cart/sa1.h"
#include "console/cart/superfx.h"
#include "support/interp_rig.h"

namespace {

using namespace testkit;

CartBuilder sa1_board() { return CartBuilder::lorom().cart_type(0x35).map_mode(0x23).ram_size_byte(3); }
CartBuilder superfx_board() { return CartBuilder::lorom().cart_type(0x13).ram_size_byte(5); }

class CoprocessorBoards : public InterpRigTest {};

TEST_F(CoprocessorBoards, TheirInterruptLinesStopASliceWhileIIsClear) {
  struct Board {
    const char *name;
    CartBuilder cart;
    uint8_t kind;
    void (*raise)(Cart *);
  } boards[] = {
      {"SuperFX", superfx_board(), kCartSuperFx, [](Cart *c) { c->superfx->irq_line = 1; }},
      {"SA-1", sa1_board(), kCartSa1,
       [](Cart *c) {
         c->sa1->regs.sie_cpu_irq_enable = 1;
         c->sa1->regs.cpu_irq_flag = 1;
       }},
  };
  for (Board &b : boards) {
    // $9000: INC $10 / BRA $9000; $9300: CLI / NOP / BRA $9301.
    b.cart.place(0x009000, {0xE6, 0x10, 0x80, 0xFC});
    b.cart.place(0x009300, {0x58, 0xEA, 0x80, 0xFD});
    start(b.cart);
    Cart *cart = g_snes->cart;
    ASSERT_EQ(cart->kind, b.kind) << b.name;
    b.raise(cart);

    g_cpu.i = 1;
    interp_bridge_set_master_deadline(2000);
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
    EXPECT_GE(g_cpu.master, 2000u) << b.name << ": masked, the slice runs to its deadline";

    g_cpu.master = 0;
    g_cpu.master_at_block = 0;
    interp_bridge_set_master_deadline(2000);
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009300), 1u);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), 0x009301u) << b.name;
    EXPECT_LT(g_cpu.master, 100u) << b.name;
    interp_bridge_set_master_deadline(0);
  }
}

// Translated code reaches the chips' registers through the register path,
// which first brings the chip up to the game CPU's time.
TEST_F(CoprocessorBoards, TheRegisterPathReachesBothChips) {
  CartBuilder sa1 = sa1_board();
  sa1.place(0x009000, {
                          0xE2, 0x30,                    // SEP #$30
                          0xA9, 0xFF, 0x8D, 0x2A, 0x22,  // LDA #$FF / STA $222A
                          0xA9, 0x5A, 0x8D, 0x10, 0x30,  // LDA #$5A / STA $3010
                          0xA9, 0x03, 0x8D, 0x09, 0x22,  // LDA #$03 / STA $2209: message 3
                          0x80, 0xFE,                    // BRA *
                      });
  start(sa1);
  Sa1 *chip = g_snes->cart->sa1;
  ASSERT_NE(chip, nullptr);
  WriteReg(0x2203, 0x00);
  WriteReg(0x2204, 0x90);
  WriteReg(0x2200, 0x00);
  EXPECT_EQ(chip->regs.ccnt_reset, 0);
  EXPECT_EQ(chip->regs.crv, 0x9000);
  EXPECT_EQ(ReadRegOpenBus(0x2300, 0x77), 0x00) << "the SA-1 has not run yet";
  g_cpu.master += 4000;
  EXPECT_EQ(ReadRegOpenBus(0x2300, 0x77), 0x03) << "SFR after the SA-1 caught up";
  EXPECT_GE(sa1_master_clock(chip), g_cpu.master);
  EXPECT_EQ(ReadReg(0x3010), 0x5A) << "I-RAM";
  EXPECT_EQ(ReadRegOpenBus(0x2301, 0x77), 0x77) << "CFR is the SA-1's own";
  WriteReg(0x3011, 0xA4);
  EXPECT_EQ(chip->iram[0x11], 0x00) << "I-RAM closed to the game CPU";
  WriteReg(0x2229, 0x01);
  WriteReg(0x3011, 0xA4);
  EXPECT_EQ(chip->iram[0x11], 0xA4) << "I-RAM page 0 opened by SIWP";

  start(superfx_board());
  SuperFx *gsu = g_snes->cart->superfx;
  ASSERT_NE(gsu, nullptr);
  EXPECT_EQ(ReadReg(0x303B), 4) << "version register";
  WriteReg(0x3004, 0x34);
  WriteReg(0x3005, 0x12);
  EXPECT_EQ(gsu->r[2].value, 0x1234);
  EXPECT_EQ(ReadReg(0x3005), 0x12);

  start(CartBuilder::lorom());
  EXPECT_EQ(ReadRegOpenBus(0x2300, 0x77), 0x77) << "no chip on a plain board";
  EXPECT_EQ(ReadRegOpenBus(0x3030, 0x66), 0x66);
}

// The game CPU starts the SA-1, which adds up 32 ROM bytes into I-RAM and
// raises a flag there; the game CPU waits for the flag and copies the sum
// into work RAM.
TEST_F(CoprocessorBoards, TheSa1ComputesASumTheGameCpuReadsBack) {
  CartBuilder cart = sa1_board();
  cart.place(0x008000, {
                           0xE2, 0x30,        // SEP #$30
                           0xA9, 0x00,        // LDA #$00
                           0x8D, 0x03, 0x22,  // STA $2203    SA-1 reset vector $9000
                           0xA9, 0x90,        // LDA #$90
                           0x8D, 0x04, 0x22,  // STA $2204
                           0x9C, 0x00, 0x22,  // STZ $2200    release the SA-1
                           0xAD, 0x00, 0x30,  // LDA $3000    wait for the flag
                           0xF0, 0xFB,        // BEQ
                           0xAD, 0x01, 0x30,  // LDA $3001
                           0x85, 0x10,        // STA $10
                           0xAD, 0x02, 0x30,  // LDA $3002
                           0x85, 0x11,        // STA $11
                           0x80, 0xFE,        // BRA *        ($801E)
                       });
  cart.place(0x009000, {
                           0xA9, 0xFF, 0x8D, 0x2A, 0x22,  // LDA #$FF / STA $222A: I-RAM writable
                           0xA2, 0x00,                    // LDX #$00
                           0x9C, 0x01, 0x30,              // STZ $3001
                           0x9C, 0x02, 0x30,              // STZ $3002
                           0xBD, 0x00, 0xA0,              // loop: LDA $A000,X
                           0x18,                          // CLC
                           0x6D, 0x01, 0x30,              // ADC $3001
                           0x8D, 0x01, 0x30,              // STA $3001
                           0xAD, 0x02, 0x30,              // LDA $3002
                           0x69, 0x00,                    // ADC #$00
                           0x8D, 0x02, 0x30,              // STA $3002
                           0xE8,                          // INX
                           0xE0, 0x20,                    // CPX #$20
                           0xD0, 0xE9,                    // BNE loop
                           0xA9, 0x01, 0x8D, 0x00, 0x30,  // LDA #$01 / STA $3000
                           0x80, 0xFE,                    // BRA *
                       });
  std::vector<uint8_t> table;
  for (int i = 0; i < 32; i++) table.push_back((uint8_t)(0xE0 + i));
  cart.place(0x00A000, table);
  start(cart);
  Sa1 *sa1 = g_snes->cart->sa1;
  ASSERT_NE(sa1, nullptr);
  EXPECT_EQ(sa1->regs.ccnt_reset, 1);

  run_slices(0x008000, 0x00801E, 1364);
  EXPECT_EQ(word(0x10), 32 * 0xE0 + 31 * 32 / 2) << "0x1DF0";
  EXPECT_EQ(sa1->iram[0], 1);
  EXPECT_GT(sa1_instructions_executed(sa1), 32u * 8);
  EXPECT_GE(sa1_master_clock(sa1), g_cpu.master_at_block) << "the SA-1 kept up with the game CPU";
}

}  // namespace
