// Two-kart cursor movement: on a new direction the player that $93A9
// picks moves its cursor. Left and Right step through all eight positions,
// wrapping and skipping the other player's; Up and Down change rows and
// refuse a move off the grid or onto the other cursor. Any pattern but a
// lone Right, Left or Up counts as Down.
//
// ROM table $92E5: the cursor's VRAM word address by position.
#include "game/form.h"
#include "game/menus/player_marks.h"
#include "game/screens/two_kart.h"
#include "game/sound/sound.h"

using form::kM0X0;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
using Frame = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kSoundRequest{0x81F5A7, {bank_81_F5A7_M0X0, bank_81_F5A7_M0X1, nullptr, nullptr}};
// The menus' position marks (bank $84 from either twin).
constexpr form::Target kMarkOff = variant(0x84F5F2, kM0X0, bank_84_F5F2_M0X0);
constexpr form::Target kMarkOn = variant(0x84F601, kM0X0, bank_84_F601_M0X0);

template <uint8_t B>
constexpr form::Target kPlayerChoice =
    variant(Frame<B>::at(0x93A9), kM0X0, twin<B>(bank_05_93A9_M0X0, bank_85_93A9_M0X0));
template <uint8_t B>
constexpr form::Target kOtherCursor = variant(Frame<B>::at(0x947D), kM0X0, twin<B>(bank_05_947D_M0X0, bank_85_947D_M0X0));

constexpr uint16_t kRight = 0x0100, kLeft = 0x0200, kUp = 0x0800, kDirections = 0x0F00;

// $939F: the cursor move of one frame. $93A9 and $947D lie inside its code.
template <uint8_t B>
uint32_t cursor_939F(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x939F, 13);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.ora16(f.dp(0x6C));                                 // ORA $6C
  f.and16(kDirections);                                // AND #$0F00
  if (f.bne()) goto direction;                         // BNE $93C4
  FORM_BLOCK(f, 0x93A8, 6);
  return f.rts(0x93A8);                                // RTS
direction:
  FORM_BLOCK(f, 0x93C4, 6);
  FORM_TRY(f.jsr(0x93C4, kPlayerChoice<B>));           // JSR $93A9
  FORM_BLOCK(f, 0x93C7, 11);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.lda16(f.abx(0x0196));                              // LDA $0196,X busy
  if (f.bne()) goto done;                              // BNE $940B
  FORM_BLOCK(f, 0x93CE, 7);
  f.lda16(f.dpx(0x70));                                // LDA $70,X
  if (f.bne()) goto done;                              // BNE $940B
  FORM_BLOCK(f, 0x93D2, 29);
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x92E5));                              // LDA $92E5,X
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.sta16(f.dpx(0x74));                                // STA $74,X   previous place
  FORM_TRY(f.jsl(0x93DC, kMarkOff));                   // JSL $84:F5F2
  FORM_BLOCK(f, 0x93E0, 20);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.ora16(f.dp(0x6C));                                 // ORA $6C
  f.and16(kDirections);                                // AND #$0F00
  f.cmp16(kRight);                                     // CMP #$0100
  if (f.beq()) goto right;                             // BEQ $941F
  FORM_BLOCK(f, 0x93EE, 5);
  f.cmp16(kLeft);                                      // CMP #$0200
  if (f.beq()) goto left;                              // BEQ $9440
  FORM_BLOCK(f, 0x93F3, 5);
  f.cmp16(kUp);                                        // CMP #$0800
  if (f.beq()) goto up;                                // BEQ $940C
  FORM_BLOCK(f, 0x93F8, 16);
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.clc();                                             // CLC
  f.adc16(0x0008);                                     // ADC #$0008
  FORM_TRY(f.jsr(0x93FE, kOtherCursor<B>));            // JSR $947D
  FORM_BLOCK(f, 0x9401, 2);
  if (f.beq()) goto refused;                           // BEQ $9478
  FORM_BLOCK(f, 0x9403, 5);
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.bcs()) goto refused;                           // BCS $9478
  FORM_BLOCK(f, 0x9408, 3);
  goto store;                                          // JMP $9461
done:
  FORM_BLOCK(f, 0x940B, 6);
  return f.rts(0x940B);                                // RTS
up:
  FORM_BLOCK(f, 0x940C, 16);
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.sec();                                             // SEC
  f.sbc16(0x0008);                                     // SBC #$0008
  FORM_TRY(f.jsr(0x9412, kOtherCursor<B>));            // JSR $947D
  FORM_BLOCK(f, 0x9415, 2);
  if (f.beq()) goto refused;                           // BEQ $9478
  FORM_BLOCK(f, 0x9417, 5);
  f.cmp16(0xFFF8);                                     // CMP #$FFF8
  if (f.bcs()) goto refused;                           // BCS $9478
  FORM_BLOCK(f, 0x941C, 3);
  goto store;                                          // JMP $9461
right:
  FORM_BLOCK(f, 0x941F, 9);
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.inc_a16();                                         // INC A
  f.inc_a16();                                         // INC A
right_compare:
  FORM_BLOCK(f, 0x9423, 6);
  FORM_TRY(f.jsr(0x9423, kOtherCursor<B>));            // JSR $947D
  FORM_BLOCK(f, 0x9426, 2);
  if (f.beq()) goto right_skip;                        // BEQ $9430
right_wrap_test:
  FORM_BLOCK(f, 0x9428, 5);
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.beq()) goto right_wrap;                        // BEQ $9435
  FORM_BLOCK(f, 0x942D, 3);
  goto store;                                          // JMP $9461
right_skip:
  FORM_BLOCK(f, 0x9430, 7);
  f.inc_a16();                                         // INC A
  f.inc_a16();                                         // INC A
  goto right_wrap_test;                                // JMP $9428
right_wrap:
  FORM_BLOCK(f, 0x9435, 13);
  f.txa16();                                           // TXA
  f.eor16(0x0002);                                     // EOR #$0002
  f.tax();                                             // TAX
  f.lda16(0x0000);                                     // LDA #$0000
  goto right_compare;                                  // JMP $9423
left:
  FORM_BLOCK(f, 0x9440, 9);
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.dec_a16();                                         // DEC A
  f.dec_a16();                                         // DEC A
left_compare:
  FORM_BLOCK(f, 0x9444, 6);
  FORM_TRY(f.jsr(0x9444, kOtherCursor<B>));            // JSR $947D
  FORM_BLOCK(f, 0x9447, 2);
  if (f.beq()) goto left_skip;                         // BEQ $9451
left_wrap_test:
  FORM_BLOCK(f, 0x9449, 5);
  f.cmp16(0xFFFE);                                     // CMP #$FFFE
  if (f.beq()) goto left_wrap;                         // BEQ $9456
  FORM_BLOCK(f, 0x944E, 3);
  goto store;                                          // JMP $9461
left_skip:
  FORM_BLOCK(f, 0x9451, 7);
  f.dec_a16();                                         // DEC A
  f.dec_a16();                                         // DEC A
  goto left_wrap_test;                                 // JMP $9449
left_wrap:
  FORM_BLOCK(f, 0x9456, 13);
  f.txa16();                                           // TXA
  f.eor16(0x0002);                                     // EOR #$0002
  f.tax();                                             // TAX
  f.lda16(0x000E);                                     // LDA #$000E
  goto left_compare;                                   // JMP $9444
store:
  FORM_BLOCK(f, 0x9461, 31);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.sta16(f.dpx(0x66));                                // STA $66,X   new position
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.tax();                                             // TAX
  f.phx16();                                           // PHX
  f.lda16(0x002C);                                     // LDA #$002C
  FORM_TRY(f.jsl(0x946C, kSoundRequest));              // JSL $81:F5A7
  FORM_BLOCK(f, 0x9470, 19);
  f.plx16();                                           // PLX
  f.lda16(f.abx(0x92E5));                              // LDA $92E5,X
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.sta16(f.dpx(0x7E));                                // STA $7E,X   current place
refused:
  FORM_BLOCK(f, 0x9478, 8);
  FORM_TRY(f.jsl(0x9478, kMarkOn));                    // JSL $84:F601
  FORM_BLOCK(f, 0x947C, 6);
  return f.rts(0x947C);                                // RTS
}

// $93A9: $82 := 0 while player 2 is absent in a game type other than 0,
// or when pad 1 has any new press; else 2.
template <uint8_t B>
uint32_t player_choice_93A9(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x93A9, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.bne()) goto by_pad;                            // BNE $93B5
  FORM_BLOCK(f, 0x93AE, 6);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.beq()) goto by_pad;                            // BEQ $93B5
  FORM_BLOCK(f, 0x93B2, 3);
  goto player1;                                        // JMP $93B9
by_pad:
  FORM_BLOCK(f, 0x93B5, 6);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  if (f.beq()) goto player2;                           // BEQ $93BE
player1:
  FORM_BLOCK(f, 0x93B9, 7);
  f.stz16(f.dp(0x82));                                 // STZ $82
  goto done;                                           // JMP $93C3
player2:
  FORM_BLOCK(f, 0x93BE, 7);
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dp(0x82));                                 // STA $82
done:
  FORM_BLOCK(f, 0x93C3, 6);
  return f.rts(0x93C3);                                // RTS
}

// $947D: X := the other player, A (kept) compared with its position.
template <uint8_t B>
uint32_t other_cursor_947D(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x947D, 27);
  f.pha16();                                           // PHA
  f.txa16();                                           // TXA
  f.eor16(0x0002);                                     // EOR #$0002
  f.tax();                                             // TAX
  f.pla16();                                           // PLA
  f.cmp16(f.dpx(0x66));                                // CMP $66,X
  return f.rts(0x9486);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 939F, M0X0, cursor_939F)
FORM_FUNCTION(85, 939F, M0X0, cursor_939F)
FORM_FUNCTION(05, 93A9, M0X0, player_choice_93A9)
FORM_FUNCTION(85, 93A9, M0X0, player_choice_93A9)
FORM_FUNCTION(05, 947D, M0X0, other_cursor_947D)
FORM_FUNCTION(85, 947D, M0X0, other_cursor_947D)

FORM_ALIAS(05, 939F, bank_05_939F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 939F, bank_85_939F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 93A9, bank_05_93A9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 93A9, bank_85_93A9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 947D, bank_05_947D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 947D, bank_85_947D_M0X0, nullptr, nullptr, nullptr)
