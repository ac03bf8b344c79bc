// Window and colour-math stage set-ups of a screen half (Y = the half h,
// dp $02 = the player index p, dp $04 = the offset g of the half's HDMA
// entry group). $EDB3 is the base setting (colour windows on, sprites in
// the window mask, colour math off); $ED91 adds the block $7F:E524 to the
// whole group and colour math inside the window; $ED40 and $EDC7 are one
// stage each of the effects counted by $0D50 and $0D52, each clearing the
// other's counter.
#include "game/form.h"
#include "game/sprites/colour_effects.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kBaseSetting = variant(0x84EDB3, kM0X0, bank_84_EDB3_M0X0);

// The four indirect addresses of the group at X.
template <class F>
void group_addresses(F &f) {
  for (uint32_t k = 0; k < 4; k++) f.sta16(f.lngx(0x7FE501 + 3 * k));  // STA $7FE501+3k,X
}

template <uint8_t B>
uint32_t stage_ED40(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xED40, 19);
  f.stz16(f.abs(0x0D52));                              // STZ $0D52
  f.ldx16(f.dp(0x02));                                 // LDX $02      p
  f.lda16(f.abs(0x0174));                              // LDA $0174
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto stage;                             // BNE $ED55
  FORM_BLOCK(f, 0xED4D, 12);
  f.lda16(0x0010);                                     // LDA #$0010
  f.sta16(f.abx_w(0x1E88));                            // STA $1E88,X  effect word
  goto invert;                                         // BRA $ED84
stage:
  FORM_BLOCK(f, 0xED55, 11);
  f.ldx16(f.dp(0x04));                                 // LDX $04      g
  f.lda16(f.abs(0x0D50));                              // LDA $0D50    n
  if (f.beq()) goto invert;                            // BEQ $ED84
  FORM_BLOCK(f, 0xED5C, 5);
  f.cmp16(0x0008);                                     // CMP #$0008
  if (f.bcc()) goto inverted_off;                      // BCC $ED65
  FORM_BLOCK(f, 0xED61, 6);
  FORM_TRY(f.jsr(0xED61, kBaseSetting));               // JSR $EDB3
  FORM_BLOCK(f, 0xED64, 6);
  return f.rts(0xED64);                                // RTS
inverted_off:
  FORM_BLOCK(f, 0xED65, 44);
  f.lda16(0xE528);                                     // LDA #$E528
  group_addresses(f);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.aby_w(0x014E));                             // STA $014E,Y  TMW
  f.lda8(0x30);                                        // LDA #$30
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
invert:
  FORM_BLOCK(f, 0xED84, 3);
  f.sep(0x20);                                         // SEP #$20
  FORM_BLOCK(f, 0xED86, 24);
  f.lda8(0xFB);                                        // LDA #$FB
  f.sta8(f.aby_w(0x0108));                             // STA $0108,Y  WOBJSEL
  f.rep(0x20);                                         // REP #$20
  f.inc16(f.abs(0x0D50));                              // INC $0D50
  return f.rts(0xED90);                                // RTS
}

template <uint8_t B>
uint32_t base_block_ED91(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xED91, 6);
  FORM_TRY(f.jsr(0xED91, kBaseSetting));               // JSR $EDB3
  FORM_BLOCK(f, 0xED94, 50);
  f.ldx16(f.dp(0x04));                                 // LDX $04
  f.lda16(0xE524);                                     // LDA #$E524
  group_addresses(f);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xEDB2);                                // RTS
}

template <uint8_t B>
uint32_t base_EDB3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEDB3, 33);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0xA0);                                        // LDA #$A0
  f.sta8(f.aby_w(0x0108));                             // STA $0108,Y  WOBJSEL
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.aby_w(0x014E));                             // STA $014E,Y  TMW
  f.lda8(0x30);                                        // LDA #$30
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xEDC6);                                // RTS
}

template <uint8_t B>
uint32_t stage_EDC7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEDC7, 14);
  f.ldx16(f.dp(0x02));                                 // LDX $02      p
  f.lda16(f.abs(0x0174));                              // LDA $0174
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.bne()) goto group;                             // BNE $EDD7
  FORM_BLOCK(f, 0xEDD1, 9);
  f.lda16(0x0012);                                     // LDA #$0012
  f.sta16(f.abx_w(0x1E88));                            // STA $1E88,X  effect word
group:
  FORM_BLOCK(f, 0xEDD7, 74);
  f.stz16(f.abs(0x0D50));                              // STZ $0D50
  f.ldx16(f.dp(0x04));                                 // LDX $04      g
  f.sep(0x21);                                         // SEP #$21
  f.lda8(f.aby(0xEB9B));                               // LDA $EB9B,Y
  f.sbc8(0x10);                                        // SBC #$10
  f.sta8(f.lngx(0x7FE500));                            // STA $7FE500,X
  f.lda8(0x3C);                                        // LDA #$3C
  f.sta8(f.lngx(0x7FE503));                            // STA $7FE503,X
  f.rep(0x20);                                         // REP #$20
  f.lda16(0xE524);                                     // LDA #$E524
  f.sta16(f.lngx(0x7FE501));                           // STA $7FE501,X
  f.sta16(f.lngx(0x7FE507));                           // STA $7FE507,X
  f.sta16(f.lngx(0x7FE50A));                           // STA $7FE50A,X
  f.lda16(0xE550);                                     // LDA #$E550
  f.sta16(f.lngx(0x7FE504));                           // STA $7FE504,X
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abs(0x0D52));                               // LDA $0D52    m
  f.cmp8(0x08);                                        // CMP #$08
  if (f.bcs()) goto full;                              // BCS $EE16
  FORM_BLOCK(f, 0xEE0E, 11);
  f.inc_a8();                                          // INC A
  f.sta8(f.abs(0x0D52));                               // STA $0D52
  f.lda8(0xFB);                                        // LDA #$FB
  goto windows;                                        // BRA $EE18
full:
  FORM_BLOCK(f, 0xEE16, 2);
  f.lda8(0xFF);                                        // LDA #$FF
windows:
  FORM_BLOCK(f, 0xEE18, 27);
  f.sta8(f.aby_w(0x0108));                             // STA $0108,Y  WOBJSEL
  f.lda8(0x1E);                                        // LDA #$1E
  f.sta8(f.aby_w(0x014E));                             // STA $014E,Y  TMW
  f.lda8(0x10);                                        // LDA #$10
  f.sta8(f.aby_w(0x017A));                             // STA $017A,Y  CGWSEL
  f.lda8(f.abs(0x0FD0));                               // LDA $0FD0
  f.cmp8(0x94);                                        // CMP #$94
  (void)f.bcc();                                       // BCC $EE2C (the next instruction)
  FORM_BLOCK(f, 0xEE2C, 33);
  f.lda8(0xAD);                                        // LDA #$AD
  f.sta8(f.aby_w(0x016A));                             // STA $016A,Y  CGADSUB
  f.lda8(0xFF);                                        // LDA #$FF
  f.sta8(f.aby_w(0x016C));                             // STA $016C,Y
  f.sta8(f.aby_w(0x016E));                             // STA $016E,Y
  f.sta8(f.aby_w(0x0170));                             // STA $0170,Y
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xEE3E);                                // RTS
}

}  // namespace

FORM_FUNCTION(84, ED40, M0X0, stage_ED40)
FORM_FUNCTION(84, ED91, M0X0, base_block_ED91)
FORM_FUNCTION(84, EDB3, M0X0, base_EDB3)
FORM_FUNCTION(84, EDC7, M0X0, stage_EDC7)
FORM_ALIAS(84, ED40, bank_84_ED40_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, ED91, bank_84_ED91_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EDB3, bank_84_EDB3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, EDC7, bank_84_EDC7_M0X0, nullptr, nullptr, nullptr)
