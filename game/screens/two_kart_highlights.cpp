// Two-kart position highlights and the sprite pass. Each position has a
// record R (ROM table $963B by position); its direct-page words R + $1C and
// R + $2A are what the sprite builders of the object pass show. Per frame:
// the word +$2A of the record under each player's cursor follows the
// player's state, one record of the rotation ($964B by step $6E) has bit 0
// of its word +$1C flipped, and a player past state 0 has the word +$1C
// under its cursor masked to bits 4-7.
#include "game/form.h"
#include "game/mode_setup/views_objects.h"
#include "game/screens/two_kart.h"

using form::kM0X0;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
using Frame = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kObjectPass = variant(0x81CB44, kM0X0, bank_81_CB44_M0X0);

template <uint8_t B>
constexpr form::Target kRecords = variant(Frame<B>::at(0x956E), kM0X0, twin<B>(bank_05_956E_M0X0, bank_85_956E_M0X0));
template <uint8_t B>
constexpr form::Target kPlayerRecord =
    variant(Frame<B>::at(0x95AD), kM0X0, twin<B>(bank_05_95AD_M0X0, bank_85_95AD_M0X0));
template <uint8_t B>
constexpr form::Target kStepAway = variant(Frame<B>::at(0x958A), kM0X0, twin<B>(bank_05_958A_M0X0, bank_85_958A_M0X0));
template <uint8_t B>
constexpr form::Target kGrow = variant(Frame<B>::at(0x95A2), kM0X0, twin<B>(bank_05_95A2_M0X0, bank_85_95A2_M0X0));
template <uint8_t B>
constexpr form::Target kMask = variant(Frame<B>::at(0x962F), kM0X0, twin<B>(bank_05_962F_M0X0, bank_85_962F_M0X0));

// $9561: sprites from entry 64 on, the records, the object pass.
template <uint8_t B>
uint32_t sprites_9561(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x9561, 13);
  f.lda16(0x0300);                                     // LDA #$0300
  f.sta16(f.dp(0x3C));                                 // STA $3C
  FORM_TRY(f.jsr(0x9566, kRecords<B>));                // JSR $956E
  FORM_BLOCK(f, 0x9569, 8);
  FORM_TRY(f.jsl(0x9569, kObjectPass));                // JSL $81:CB44
  FORM_BLOCK(f, 0x956D, 6);
  return f.rts(0x956D);                                // RTS
}

// $956E: the players' records (player 2 only when present or in game type
// 0), then the flip and the masks; its code goes on at $95E0.
template <uint8_t B>
uint32_t records_956E(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x956E, 13);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.stx16(f.dp(0x7C));                                 // STX $7C
  FORM_TRY(f.jsr(0x9573, kPlayerRecord<B>));           // JSR $95AD
  FORM_BLOCK(f, 0x9576, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.bne()) goto player2;                           // BNE $957F
  FORM_BLOCK(f, 0x957B, 6);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.bne()) goto flip;                              // BNE $95E0
player2:
  FORM_BLOCK(f, 0x957F, 13);
  f.ldx16(0x0002);                                     // LDX #$0002
  f.stx16(f.dp(0x7C));                                 // STX $7C
  FORM_TRY(f.jsr(0x9584, kPlayerRecord<B>));           // JSR $95AD
  FORM_BLOCK(f, 0x9587, 3);
  goto flip;                                           // JMP $95E0
flip:
  FORM_BLOCK(f, 0x95E0, 32);
  f.ldx16(f.dp(0x6E));                                 // LDX $6E
  f.lda16(f.abx(0x964B));                              // LDA $964B,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x963B));                              // LDA $963B,X
  f.tax();                                             // TAX
  f.lda16(f.dpx(0x1C));                                // LDA $1C,X
  f.pha16();                                           // PHA
  f.and16(0x0001);                                     // AND #$0001
  if (f.bne()) goto odd;                               // BNE $95F9
  FORM_BLOCK(f, 0x95F2, 15);
  f.pla16();                                           // PLA
  f.inc_a16();                                         // INC A
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
  goto step;                                           // JMP $95FD
odd:
  FORM_BLOCK(f, 0x95F9, 12);
  f.pla16();                                           // PLA
  f.dec_a16();                                         // DEC A
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
step:
  FORM_BLOCK(f, 0x95FD, 14);
  f.lda16(f.dp(0x6E));                                 // LDA $6E
  f.clc();                                             // CLC
  f.adc16(0x0002);                                     // ADC #$0002
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.beq()) goto wrap;                              // BEQ $960D
  FORM_BLOCK(f, 0x9608, 7);
  f.sta16(f.dp(0x6E));                                 // STA $6E
  goto masks;                                          // JMP $960F
wrap:
  FORM_BLOCK(f, 0x960D, 4);
  f.stz16(f.dp(0x6E));                                 // STZ $6E
masks:
  FORM_BLOCK(f, 0x960F, 7);
  f.lda16(f.abs(0x0070));                              // LDA $0070
  if (f.beq()) goto player2_mask;                      // BEQ $961A
  FORM_BLOCK(f, 0x9614, 11);
  f.ldx16(f.abs(0x0066));                              // LDX $0066
  FORM_TRY(f.jsr(0x9617, kMask<B>));                   // JSR $962F
player2_mask:
  FORM_BLOCK(f, 0x961A, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.bne()) goto player2_state;                     // BNE $9623
  FORM_BLOCK(f, 0x961F, 6);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.bne()) goto done;                              // BNE $962E
player2_state:
  FORM_BLOCK(f, 0x9623, 7);
  f.lda16(f.abs(0x0072));                              // LDA $0072
  if (f.beq()) goto done;                              // BEQ $962E
  FORM_BLOCK(f, 0x9628, 11);
  f.ldx16(f.abs(0x0068));                              // LDX $0068
  FORM_TRY(f.jsr(0x962B, kMask<B>));                   // JSR $962F
done:
  FORM_BLOCK(f, 0x962E, 6);
  return f.rts(0x962E);                                // RTS
}

// $958A: A := the word +$2A,X moved $0200 away from zero (Y := the word),
// Z set when the result is $8200.
template <uint8_t B>
uint32_t step_away_958A(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x958A, 10);
  f.lda16(0x0200);                                     // LDA #$0200
  f.ldy16(f.dpx(0x2A));                                // LDY $2A,X
  if (f.bpl()) goto add;                               // BPL $9594
  FORM_BLOCK(f, 0x9591, 3);
  f.lda16(0xFE00);                                     // LDA #$FE00
add:
  FORM_BLOCK(f, 0x9594, 16);
  f.clc();                                             // CLC
  f.adc16(f.dpx(0x2A));                                // ADC $2A,X
  f.cmp16(0x8200);                                     // CMP #$8200
  return f.rts(0x959A);                                // RTS
}

// $95A2: the word +$2A,X grown by $0200.
template <uint8_t B>
uint32_t grow_95A2(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x95A2, 24);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0200);                                     // LDA #$0200
  f.clc();                                             // CLC
  f.adc16(f.dpx(0x2A));                                // ADC $2A,X
  f.sta16(f.dpx(0x2A));                                // STA $2A,X
  return f.rts(0x95AC);                                // RTS
}

// $95AD: the record under player X's cursor by the low two bits of its
// state: 0 resets the word +$2A to $4200 (and the state to 0), 1 and 3
// grow it, 2 steps it away from zero unless that gives $8200.
template <uint8_t B>
uint32_t player_record_95AD(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x95AD, 32);
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x963B));                              // LDA $963B,X
  f.tax();                                             // TAX
  f.phx16();                                           // PHX
  f.ldx16(f.dp(0x7C));                                 // LDX $7C
  f.lda16(f.dpx(0x70));                                // LDA $70,X
  f.and16(0x0003);                                     // AND #$0003
  if (f.beq()) goto choosing;                          // BEQ $95CA
  FORM_BLOCK(f, 0x95BE, 5);
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.beq()) goto locked;                            // BEQ $95D7
  FORM_BLOCK(f, 0x95C3, 11);
  f.plx16();                                           // PLX
  FORM_TRY(f.jsr(0x95C4, kGrow<B>));                   // JSR $95A2
  FORM_BLOCK(f, 0x95C7, 3);
  goto done;                                           // JMP $95DF
choosing:
  FORM_BLOCK(f, 0x95CA, 25);
  f.plx16();                                           // PLX
  f.lda16(0x4200);                                     // LDA #$4200
  f.sta16(f.dpx(0x2A));                                // STA $2A,X
  f.ldx16(f.dp(0x7C));                                 // LDX $7C
  f.stz16(f.dpx(0x70));                                // STZ $70,X
  goto done;                                           // JMP $95DF
locked:
  FORM_BLOCK(f, 0x95D7, 11);
  f.plx16();                                           // PLX
  FORM_TRY(f.jsr(0x95D8, kStepAway<B>));               // JSR $958A
  FORM_BLOCK(f, 0x95DB, 2);
  if (f.beq()) goto done;                              // BEQ $95DF
  FORM_BLOCK(f, 0x95DD, 5);
  f.sta16(f.dpx(0x2A));                                // STA $2A,X
done:
  FORM_BLOCK(f, 0x95DF, 6);
  return f.rts(0x95DF);                                // RTS
}

// $962F: bits 4-7 kept of the word +$1C of position X's record; X := R.
template <uint8_t B>
uint32_t mask_962F(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x962F, 26);
  f.lda16(f.abx(0x963B));                              // LDA $963B,X
  f.tax();                                             // TAX
  f.lda16(f.dpx(0x1C));                                // LDA $1C,X
  f.and16(0x00F0);                                     // AND #$00F0
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
  return f.rts(0x963A);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 9561, M0X0, sprites_9561)
FORM_FUNCTION(85, 9561, M0X0, sprites_9561)
FORM_FUNCTION(05, 956E, M0X0, records_956E)
FORM_FUNCTION(85, 956E, M0X0, records_956E)
FORM_FUNCTION(05, 958A, M0X0, step_away_958A)
FORM_FUNCTION(85, 958A, M0X0, step_away_958A)
FORM_FUNCTION(05, 95A2, M0X0, grow_95A2)
FORM_FUNCTION(85, 95A2, M0X0, grow_95A2)
FORM_FUNCTION(05, 95AD, M0X0, player_record_95AD)
FORM_FUNCTION(85, 95AD, M0X0, player_record_95AD)
FORM_FUNCTION(05, 962F, M0X0, mask_962F)
FORM_FUNCTION(85, 962F, M0X0, mask_962F)

FORM_ALIAS(05, 9561, bank_05_9561_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9561, bank_85_9561_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 956E, bank_05_956E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 956E, bank_85_956E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 958A, bank_05_958A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 958A, bank_85_958A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 95A2, bank_05_95A2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 95A2, bank_85_95A2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 95AD, bank_05_95AD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 95AD, bank_85_95AD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 962F, bank_05_962F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 962F, bank_85_962F_M0X0, nullptr, nullptr, nullptr)
