// Fixed-colour darkening of a screen half (Y = the half h, dp $04 = the
// offset g of its HDMA entry group): a grey fixed colour subtracted from
// the backdrop, BG1, BG3 and BG4 (CGADSUB $AD), either at once ($EE3F, grey
// 31) or one step per call ($EE5A: the group's counter $7F:E530 + g rises
// to 72, grey = counter / 4). Both reset the group from the ROM template's
// counts at $EB82 + g and point its four entries at one data block. $EE51
// turns colour math off for the half; $EEBC does nothing.
#include "game/form.h"
#include "game/sprites/colour_effects.h"

using form::Rt;

namespace {

// $EE80 (A 8-bit = grey intensity, X = g): the three COLDATA shadows, the
// template counts, and the data block in dp $00 for all four entries.
template <class F>
uint32_t tail_EE80(F &f) {
  FORM_BLOCK(f, 0xEE80, 90);
  f.ora8(0xE0);                                        // ORA #$E0
  f.sta8(f.aby_w(0x016C));                             // STA $016C,Y
  f.sta8(f.aby_w(0x016E));                             // STA $016E,Y
  f.sta8(f.aby_w(0x0170));                             // STA $0170,Y
  for (uint16_t k = 0; k < 4; k++) {
    f.lda8(f.abx((uint16_t)(0xEB82 + 3 * k)));         // LDA $EB82+3k,X
    f.sta8(f.lngx(0x7FE500 + 3 * k));                  // STA $7FE500+3k,X
  }
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x00));                                 // LDA $00
  for (uint32_t k = 0; k < 4; k++) f.sta16(f.lngx(0x7FE501 + 3 * k));  // STA $7FE501+3k,X
  return f.rts(0xEEBB);                                // RTS
}

template <uint8_t B>
uint32_t full_EE3F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE3F, 26);
  f.lda16(0xE528);                                     // LDA #$E528
  f.sta16(f.dp(0x00));                                 // STA $00
  f.sep(0x20);                                         // SEP #$20
  f.ldx16(f.dp(0x04));                                 // LDX $04
  f.lda8(0xAD);                                        // LDA #$AD
  f.sta8(f.aby_w(0x016A));                             // STA $016A,Y  CGADSUB
  f.lda8(0x1F);                                        // LDA #$1F
  return tail_EE80(f);                                 // BRA $EE80
}

template <uint8_t B>
uint32_t off_EE51(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE51, 19);
  f.tyx();                                             // TYX
  f.sep(0x20);                                         // SEP #$20
  f.stz8(f.abx_w(0x016A));                             // STZ $016A,X
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xEE59);                                // RTS
}

template <uint8_t B>
uint32_t step_EE5A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE5A, 28);
  f.ldx16(f.dp(0x04));                                 // LDX $04
  f.lda16(0xE528);                                     // LDA #$E528
  f.sta16(f.dp(0x00));                                 // STA $00
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0xAD);                                        // LDA #$AD
  f.sta8(f.aby_w(0x016A));                             // STA $016A,Y  CGADSUB
  f.lda8(f.lngx(0x7FE530));                            // LDA $7FE530,X  counter
  if (f.bne()) goto cap;                               // BNE $EE75
  FORM_BLOCK(f, 0xEE6E, 16);
  f.phx16();                                           // PHX
  f.ldx16(0xE524);                                     // LDX #$E524
  f.stx16(f.dp(0x00));                                 // STX $00
  f.plx16();                                           // PLX
cap:
  FORM_BLOCK(f, 0xEE75, 4);
  f.cmp8(0x48);                                        // CMP #$48
  if (f.bcs()) goto quarter;                           // BCS $EE7E
  FORM_BLOCK(f, 0xEE79, 7);
  f.inc_a8();                                          // INC A
  f.sta8(f.lngx(0x7FE530));                            // STA $7FE530,X
quarter:
  FORM_BLOCK(f, 0xEE7E, 4);
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  return tail_EE80(f);
}

template <uint8_t B>
uint32_t nothing_EEBC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEEBC, 6);
  return f.rts(0xEEBC);                                // RTS
}

}  // namespace

FORM_FUNCTION(84, EE3F, M0X0, full_EE3F)
FORM_FUNCTION(84, EE51, M0X0, off_EE51)
FORM_FUNCTION(84, EE5A, M0X0, step_EE5A)
FORM_FUNCTION(84, EEBC, M0X0, nothing_EEBC)
FORM_ALIAS(84, EE3F, bank_84_EE3F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EE51, bank_84_EE51_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EE5A, bank_84_EE5A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EEBC, bank_84_EEBC_M0X0, nullptr, nullptr, nullptr)
