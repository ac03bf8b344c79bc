// View parameter sets and leftover sprites. The sprite builders write
// entries into the OAM buffer from the next free entry dp $3C for the view
// whose index is dp $B8; these routines load and reset that view's group
// of words and hide the entries the view used last time beyond its new end
// ($1EF0 + view index).
#include "game/form.h"
#include "game/mode_setup/views_objects.h"

using form::Rt;

namespace {

// $01:81C4: the seven-word parameter set at $81A8 of this bank (through the
// data bank): view index dp $B8, dp $CE, $CC, $BA, $0FE2, $0FE4, $0FDC;
// also $0FE0 := dp $C8 + view and $1EF8 + view := 0.
template <uint8_t B>
uint32_t parameter_set_81C4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x81C4, 6);
  f.ldy16(0x81A8);                                     // LDY #$81A8
                                                       // BRA $81CC
  FORM_BLOCK(f, 0x81CC, 88);
  f.ldx16(f.aby(0x0000));                              // LDX $0000,Y   view index
  f.stx16(f.dp(0xB8));                                 // STX $B8
  f.stz16(f.abx_w(0x1EF8));                            // STZ $1EF8,X
  f.lda16(f.dpx(0xC8));                                // LDA $C8,X
  f.sta16(f.abs(0x0FE0));                              // STA $0FE0
  f.ldx16(f.aby(0x0002));                              // LDX $0002,Y
  f.stx16(f.dp(0xCE));                                 // STX $CE
  f.ldx16(f.aby(0x0004));                              // LDX $0004,Y
  f.stx16(f.dp(0xCC));                                 // STX $CC
  f.ldx16(f.aby(0x0006));                              // LDX $0006,Y
  f.stx16(f.dp(0xBA));                                 // STX $BA
  f.lda16(f.aby(0x0008));                              // LDA $0008,Y
  f.sta16(f.abs(0x0FE2));                              // STA $0FE2
  f.lda16(f.aby(0x000A));                              // LDA $000A,Y
  f.sta16(f.abs(0x0FE4));                              // STA $0FE4
  f.lda16(f.aby(0x000C));                              // LDA $000C,Y
  f.sta16(f.abs(0x0FDC));                              // STA $0FDC
  return f.rts(0x81FA);                                // RTS
}

// $81:853C: the parameter group cleared, and three words of $1EF6-$1EFF
// preset from this bank's ROM (through the data bank).
template <uint8_t B>
uint32_t parameter_reset_853C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x853C, 64);
  f.stz16(f.dp(0xB8));                                 // STZ $B8
  f.stz16(f.dp(0xCE));                                 // STZ $CE
  f.stz16(f.dp(0xCC));                                 // STZ $CC
  f.stz16(f.dp(0xBA));                                 // STZ $BA
  f.stz16(f.abs(0x010A));                              // STZ $010A
  f.stz16(f.abs(0x010C));                              // STZ $010C
  f.ldx16(f.dp(0xB6));                                 // LDX $B6
  f.lda16(f.abx(0x855F));                              // LDA $855F,X
  f.sta16(f.abs(0x1EFE));                              // STA $1EFE
  f.lda16(0xBA60);                                     // LDA #$BA60
  f.sta16(f.abs(0x1EF6));                              // STA $1EF6
  f.lda16(f.abs(0x8520));                              // LDA $8520
  f.sta16(f.abs(0x1EFC));                              // STA $1EFC
  return f.rts(0x855E);                                // RTS
}

// $01:8179: every OAM buffer entry from dp $3C up to the view's end of last
// time ($1EF0 + view index) gets $E0E0 in its first word (X and Y off the
// screen), in whole groups of four entries; the new end is recorded. A
// difference below one group hides nothing (the group loop would run
// 65,536 times over bank $00).
template <uint8_t B>
uint32_t hide_leftover_sprites_8179(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8179, 17);
  f.ldx16(f.dp(0xB8));                                 // LDX $B8
  f.lda16(f.abx(0x1EF0));                              // LDA $1EF0,X   last end
  f.sec();                                             // SEC
  f.sbc16(f.dp(0x3C));                                 // SBC $3C
  if (f.bmi()) goto record;                            // BMI $81A0
  FORM_STEP(f, 2);
  if (f.beq()) goto record;                            // BEQ $81A0
  FORM_BLOCK(f, 0x8185, 16);
  f.lsr_a16();                                         // LSR A x 4
  f.lsr_a16();
  f.lsr_a16();
  f.lsr_a16();
  f.tay();                                             // TAY           groups
  f.ldx16(f.dp(0x3C));                                 // LDX $3C
  f.clc();                                             // CLC
  if (cpu->y == 0) goto record;                        // less than a group: nothing hidden
group:
  FORM_BLOCK(f, 0x818D, 34);
  f.lda16(0xE0E0);                                     // LDA #$E0E0
  f.sta16(f.dpx(0x00));                                // STA $00,X
  f.sta16(f.dpx(0x04));                                // STA $04,X
  f.sta16(f.dpx(0x08));                                // STA $08,X
  f.sta16(f.dpx(0x0C));                                // STA $0C,X
  f.txa16();                                           // TXA
  f.adc16(0x0010);                                     // ADC #$0010
  f.tax();                                             // TAX
  f.dey();                                             // DEY
  if (f.bne()) goto group;                             // BNE $818D
record:
  FORM_BLOCK(f, 0x81A0, 20);
  f.ldx16(f.dp(0xB8));                                 // LDX $B8
  f.lda16(f.dp(0x3C));                                 // LDA $3C
  f.sta16(f.abx_w(0x1EF0));                            // STA $1EF0,X
  return f.rts(0x81A7);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, 81C4, M0X0, parameter_set_81C4)
FORM_FUNCTION(81, 81C4, M0X0, parameter_set_81C4)
FORM_FUNCTION(81, 853C, M0X0, parameter_reset_853C)
FORM_FUNCTION(01, 8179, M0X0, hide_leftover_sprites_8179)

FORM_ALIAS(01, 81C4, bank_01_81C4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 81C4, bank_81_81C4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, 853C, bank_81_853C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, 8179, bank_01_8179_M0X0, nullptr, nullptr, nullptr)
