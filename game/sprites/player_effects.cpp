// Player colour-effect drivers (Y = the screen half h, dp $02 = the player
// index p, dp $04 = the offset g of the player's HDMA entry group):
//   $EEBD: a timed colour cycle while the countdown $0F8C + p runs, ending
//          on grey 14 with colour math inside the window;
//   $EF8C: a colour step chosen by the player's race-order index (the
//          colour cycle while the mode word dp $2C is set), then the
//          group's entries from the order tables;
//   $EF5C: the darkening step of the group's counter, then the same
//          table update.
#include "game/form.h"
#include "game/sprites/colour_effects.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kCycle = variant(0x84F107, kM0X0, bank_84_F107_M0X0);
constexpr form::Target kGrey = variant(0x84F0F1, kM0X0, bank_84_F0F1_M0X0);
constexpr form::Target kPulseA = variant(0x84F037, kM0X0, bank_84_F037_M0X0);
constexpr form::Target kPulseB = variant(0x84F096, kM0X0, bank_84_F096_M0X0);
constexpr form::Target kByMode = variant(0x84F092, kM0X0, bank_84_F092_M0X0);
// The jump table $F017, by order index / 2.
constexpr form::Target kTableF017[16] = {
    kCycle, kPulseB, kPulseB, kPulseB, kGrey,   kGrey,   kGrey,   kGrey,
    kPulseB, kByMode, kPulseB, kPulseB, kPulseA, kPulseA, kPulseA, kPulseA,
};

template <uint8_t B>
uint32_t timed_cycle_EEBD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEEBD, 15);
  f.sty16(f.dp(0x08));                                 // STY $08      h
  f.ldx16(f.dp(0x02));                                 // LDX $02      p
  f.lda16(f.abx(0x0F8C));                              // LDA $0F8C,X  countdown
  if (f.beq()) goto done;                              // BEQ $EEEA
  FORM_BLOCK(f, 0xEEC6, 10);
  f.dec_a16();                                         // DEC A
  f.sta16(f.abx_w(0x0F8C));                            // STA $0F8C,X
  if (f.bne()) goto step;                              // BNE $EEDE
  FORM_BLOCK(f, 0xEECC, 25);
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.abx_w(0x1E88));                            // STA $1E88,X  effect word
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
  f.rep(0x20);                                         // REP #$20
  return f.jump(0xEEDB, kGrey);                        // JMP $F0F1
step:
  FORM_BLOCK(f, 0xEEDE, 6);
  FORM_TRY(f.jsr(0xEEDE, kCycle));                     // JSR $F107
  FORM_BLOCK(f, 0xEEE1, 13);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abx_w(0x017A));                             // STA $017A,X  CGWSEL of h
  f.rep(0x20);                                         // REP #$20
done:
  FORM_BLOCK(f, 0xEEEA, 6);
  return f.rts(0xEEEA);                                // RTS
}

// $EFE6: the return of $EF8C and $EF5C.
template <class F>
uint32_t return_EFE6(F &f) {
  FORM_BLOCK(f, 0xEFE6, 6);
  return f.rts(0xEFE6);                                // RTS
}

// $EFAC (A = T, twice the order index or 0): the group's entries 1 and 2
// from $EFF7/$EFF9 + T, and its four line counts.
template <class F>
uint32_t update_EFAC(F &f) {
  FORM_BLOCK(f, 0xEFAC, 71);
  f.tay();                                             // TAY          T
  f.ldx16(f.dp(0x04));                                 // LDX $04      g
  f.lda16(f.aby(0xEFF7));                              // LDA $EFF7,Y
  f.sta16(f.lngx(0x7FE504));                           // STA $7FE504,X
  f.lda16(f.aby(0xEFF9));                              // LDA $EFF9,Y
  f.sta16(f.lngx(0x7FE507));                           // STA $7FE507,X
  f.sep(0x20);                                         // SEP #$20
  f.ldy16(f.dp(0x02));                                 // LDY $02      p
  f.lda8(f.aby(0xECBC));                               // LDA $ECBC,Y
  f.sta8(f.lngx(0x7FE500));                            // STA $7FE500,X
  f.lda8(0xAC);                                        // LDA #$AC
  f.sta8(f.lngx(0x7FE503));                            // STA $7FE503,X
  f.lda8(0x94);                                        // LDA #$94
  f.sta8(f.lngx(0x7FE506));                            // STA $7FE506,X
  f.lda8(0x09);                                        // LDA #$09
  f.sta8(f.lngx(0x7FE509));                            // STA $7FE509,X
  f.rep(0x20);                                         // REP #$20
  return return_EFE6(f);                               // BRA $EFE6
}

// $EFA8 (Y = the player's RacerRecord): T from its order index, then the
// update.
template <class F>
uint32_t order_update_EFA8(F &f) {
  FORM_BLOCK(f, 0xEFA8, 7);
  f.lda16(f.aby(0x00E6));                              // LDA $00E6,Y  order index
  f.asl_a16();                                         // ASL A
  return update_EFAC(f);
}

template <uint8_t B>
uint32_t darkening_EF5C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEF5C, 16);
  f.ldx16(f.dp(0x04));                                 // LDX $04      g
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.lngx(0x7FE530));                            // LDA $7FE530,X  counter
  f.cmp8(0x48);                                        // CMP #$48
  if (f.bcs()) goto grey;                              // BCS $EF6D
  FORM_BLOCK(f, 0xEF68, 7);
  f.inc_a8();                                          // INC A
  f.sta8(f.lngx(0x7FE530));                            // STA $7FE530,X
grey:
  FORM_BLOCK(f, 0xEF6D, 50);
  f.lsr_a8();                                          // LSR A
  f.lsr_a8();                                          // LSR A
  f.ora8(0xE0);                                        // ORA #$E0
  f.sta8(f.aby_w(0x016C));                             // STA $016C,Y
  f.sta8(f.aby_w(0x016E));                             // STA $016E,Y
  f.sta8(f.aby_w(0x0170));                             // STA $0170,Y
  f.lda8(0xAD);                                        // LDA #$AD
  f.sta8(f.aby_w(0x016A));                             // STA $016A,Y  CGADSUB
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
  f.rep(0x20);                                         // REP #$20
  f.ldx16(f.dp(0x02));                                 // LDX $02
  f.ldy16(f.dpx(0xC8));                                // LDY $C8,X    RacerRecord
  return order_update_EFA8(f);                         // BRA $EFA8
}

template <uint8_t B>
uint32_t by_order_EF8C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEF8C, 15);
  f.sty16(f.dp(0x08));                                 // STY $08      h
  f.ldx16(f.dp(0x02));                                 // LDX $02      p
  f.ldy16(f.dpx(0xC8));                                // LDY $C8,X    RacerRecord
  if (f.bmi()) goto done;                              // BMI $EFE6
  FORM_BLOCK(f, 0xEF94, 6);
  f.lda16(f.dp(0x2C));                                 // LDA $2C      mode word
  if (f.beq()) goto by_order;                          // BEQ $EFA3
  FORM_BLOCK(f, 0xEF98, 11);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr_x_halved(0xEF9B, 0xF017, kTableF017, 16));  // JSR ($F017,X)
  FORM_BLOCK(f, 0xEF9E, 6);
  f.lda16(0x0000);                                     // LDA #$0000
  return update_EFAC(f);                               // BRA $EFAC
by_order:
  FORM_BLOCK(f, 0xEFA3, 13);
  f.ldx16(f.dpy(0xE6));                                // LDX $E6,Y    order index
  FORM_TRY(f.jsr_x_halved(0xEFA5, 0xF017, kTableF017, 16));  // JSR ($F017,X)
  return order_update_EFA8(f);
done:
  return return_EFE6(f);
}

}  // namespace

FORM_FUNCTION(84, EEBD, M0X0, timed_cycle_EEBD)
FORM_FUNCTION(84, EF5C, M0X0, darkening_EF5C)
FORM_FUNCTION(84, EF8C, M0X0, by_order_EF8C)
FORM_ALIAS(84, EEBD, bank_84_EEBD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EF5C, bank_84_EF5C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EF8C, bank_84_EF8C_M0X0, nullptr, nullptr, nullptr)
