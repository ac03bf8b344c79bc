// The centred colour window of a screen half ($84:EB9D and $84:EBA7; Y = the
// half h, dp $04 = the offset g of its HDMA entry group at $7F:E500). Bit 1
// of $0E52 picks the path: set sends $EB9D to the window and $EBA7 to the
// plain setting, clear the reverse.
//   plain:  CGADSUB $AF, CGWSEL 0, WOBJSEL $AF (timer 0) or $A0;
//   window: CGADSUB $BF, WOBJSEL $AF, the window step v = f($0E54) kept at
//           $7F:E560, the four line counts of the group, the third entry
//           on the edge block $7F:E558 = [L, R, L, R] with L = 2(v + 1),
//           R = 256 - L, and CGWSEL $20 while the window is open.
#include "game/form.h"
#include "game/sprites/colour_effects.h"

using form::Rt;

namespace {

// The shared code after the entry tests.
template <class F>
uint32_t window_paths(F &f, bool window) {
  if (window) goto window_path;
  // Plain setting.
  FORM_BLOCK(f, 0xEBAF, 26);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0xAF);                                        // LDA #$AF
  f.sta8(f.aby_w(0x016A));                             // STA $016A,Y  CGADSUB
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
  f.lda8(0xAF);                                        // LDA #$AF
  f.ldx16(f.abs(0x0E54));                              // LDX $0E54
  if (f.beq()) goto wobjsel;                           // BEQ $EBC8
  FORM_BLOCK(f, 0xEBC2, 4);
  f.cmp8(0xFF);                                        // CMP #$FF
  if (f.beq()) goto wobjsel;                           // BEQ $EBC8
  FORM_BLOCK(f, 0xEBC6, 2);
  f.lda8(0xA0);                                        // LDA #$A0
wobjsel:
  FORM_BLOCK(f, 0xEBC8, 14);
  f.sta8(f.aby_w(0x0108));                             // STA $0108,Y  WOBJSEL
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xEBCD);                                // RTS

window_path:
  FORM_BLOCK(f, 0xEBCE, 28);
  f.lda16(0x00BF);                                     // LDA #$00BF
  f.sta16(f.aby_w(0x016A));                            // STA $016A,Y
  f.lda16(0x00AF);                                     // LDA #$00AF
  f.sta16(f.aby_w(0x0108));                            // STA $0108,Y
  f.lda16(f.abs(0x0E54));                              // LDA $0E54    timer t
  f.cmp16(0x0FC0);                                     // CMP #$0FC0
  if (f.bcs()) goto closing;                           // BCS $EBF6
  FORM_BLOCK(f, 0xEBE2, 5);
  f.cmp16(0x003F);                                     // CMP #$003F
  if (f.bcc()) goto opening;                           // BCC $EBEC
  FORM_BLOCK(f, 0xEBE7, 6);
  f.lda16(0x0000);                                     // LDA #$0000
  goto step;                                           // BRA $EC02
opening:
  FORM_BLOCK(f, 0xEBEC, 15);
  f.sep(0x20);                                         // SEP #$20
  f.eor8(0x3F);                                        // EOR #$3F
  f.inc_a8();                                          // INC A
  f.inc_a8();                                          // INC A      65 - t
  f.rep(0x20);                                         // REP #$20
  goto step;                                           // BRA $EC02
closing:
  FORM_BLOCK(f, 0xEBF6, 5);
  f.cmp16(0x1000);                                     // CMP #$1000
  if (f.bcc()) goto from_fc0;                          // BCC $EBFE
  FORM_BLOCK(f, 0xEBFB, 3);
  f.lda16(0x1001);                                     // LDA #$1001
from_fc0:
  FORM_BLOCK(f, 0xEBFE, 5);
  f.sec();                                             // SEC
  f.sbc16(0x0FC0);                                     // SBC #$0FC0
step:
  FORM_BLOCK(f, 0xEC02, 25);
  f.sta16(f.lng(0x7FE560));                            // STA $7FE560  v
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
  f.lda8(f.lng(0x7FE560));                             // LDA $7FE560
  f.cmp8(0x40);                                        // CMP #$40
  if (f.bcc()) goto clamped;                           // BCC $EC1C
  FORM_BLOCK(f, 0xEC15, 9);
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y
  f.lda8(0x3F);                                        // LDA #$3F
clamped:
  FORM_BLOCK(f, 0xEC1C, 16);
  f.sta8(f.lng(0x7FE560));                             // STA $7FE560
  f.lda8(f.lng(0x7FE560));                             // LDA $7FE560
  f.sec();                                             // SEC
  f.sbc8(0x0D);                                        // SBC #$0D
  if (f.bpl()) goto counts;                            // BPL $EC2B
  FORM_BLOCK(f, 0xEC29, 2);
  f.lda8(0x00);                                        // LDA #$00
counts:
  FORM_BLOCK(f, 0xEC2B, 90);
  f.sta8(f.dp(0x0A));                                  // STA $0A      v'
  f.ldx16(f.dp(0x04));                                 // LDX $04      g
  f.lda8(f.aby(0xEC96));                               // LDA $EC96,Y
  f.sta8(f.lngx(0x7FE500));                            // STA $7FE500,X
  f.lda8(f.dp(0x0A));                                  // LDA $0A
  f.inc_a8();                                          // INC A
  f.sta8(f.lngx(0x7FE503));                            // STA $7FE503,X
  f.lda8(f.dp(0x0A));                                  // LDA $0A
  f.asl_a8();                                          // ASL A
  f.eor8(0xFF);                                        // EOR #$FF
  f.sec();                                             // SEC
  f.adc8(0x66);                                        // ADC #$66
  f.sta8(f.lngx(0x7FE506));                            // STA $7FE506,X
  f.lda8(f.dp(0x0A));                                  // LDA $0A
  f.clc();                                             // CLC
  f.adc8(f.aby(0xEC98));                               // ADC $EC98,Y
  f.sta8(f.lngx(0x7FE509));                            // STA $7FE509,X
  f.rep(0x20);                                         // REP #$20
  f.lda16(0xE524);                                     // LDA #$E524
  f.sta16(f.lngx(0x7FE501));                           // STA $7FE501,X
  f.sta16(f.lngx(0x7FE504));                           // STA $7FE504,X
  f.sta16(f.lngx(0x7FE50A));                           // STA $7FE50A,X
  f.ldy16(f.abs(0x0E54));                              // LDY $0E54
  f.cpy16(0x0002);                                     // CPY #$0002
  if (f.bcc()) goto third;                             // BCC $EC74
  FORM_BLOCK(f, 0xEC6C, 5);
  f.cpy16(0x1000);                                     // CPY #$1000
  if (f.bcs()) goto third;                             // BCS $EC74
  FORM_BLOCK(f, 0xEC71, 3);
  f.lda16(0xE558);                                     // LDA #$E558
third:
  FORM_BLOCK(f, 0xEC74, 51);
  f.sta16(f.lngx(0x7FE507));                           // STA $7FE507,X
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.lng(0x7FE560));                             // LDA $7FE560
  f.inc_a8();                                          // INC A
  f.asl_a8();                                          // ASL A       L
  f.sta8(f.lng(0x7FE558));                             // STA $7FE558
  f.sta8(f.lng(0x7FE55A));                             // STA $7FE55A
  f.eor8(0xFF);                                        // EOR #$FF
  f.inc_a8();                                          // INC A       R
  f.sta8(f.lng(0x7FE559));                             // STA $7FE559
  f.sta8(f.lng(0x7FE55B));                             // STA $7FE55B
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xEC95);                                // RTS
}

template <uint8_t B>
uint32_t window_EB9D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEB9D, 10);
  f.lda16(f.abs(0x0E52));                              // LDA $0E52
  f.and16(0x0002);                                     // AND #$0002
  if (f.bne()) return window_paths(f, true);           // BNE $EBCE
  FORM_BLOCK(f, 0xEBA5, 2);
  (void)f.beq();                                       // BEQ $EBAF (always)
  return window_paths(f, false);
}

template <uint8_t B>
uint32_t window_EBA7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEBA7, 10);
  f.lda16(f.abs(0x0E52));                              // LDA $0E52
  f.and16(0x0002);                                     // AND #$0002
  if (f.beq()) return window_paths(f, true);           // BEQ $EBCE
  return window_paths(f, false);
}

}  // namespace

FORM_FUNCTION(84, EB9D, M0X0, window_EB9D)
FORM_FUNCTION(84, EBA7, M0X0, window_EBA7)
FORM_ALIAS(84, EB9D, bank_84_EB9D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EBA7, bank_84_EBA7_M0X0, nullptr, nullptr, nullptr)
