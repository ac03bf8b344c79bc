// Per-player toggles and selection marks of the two-kart screen
// ($04/$84:F48D-F61A). Player index X: 0 for player 1, 2 for player 2.
// Cells: dp $70,X state (0 selecting), $0192,X toggle state, $0196,X busy
// (blinking), $019A,X blink steps done, $1800,X frames of the current step,
// $0190 the pad of the last toggle, dp $82 the player a press is for; the
// offset table at $963B (data bank) turns dp $66,X into the entry offset k
// of the mark word dp $92 + k.
#include "game/menus/player_marks.h"

#include "game/form.h"
#include "game/screens/two_kart.h"
#include "game/sound/sound.h"

using form::kM0X0;
using form::Rt;
using form::SplitReturnRules;
using form::variant;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

constexpr form::Target kSoundRequest = {0x81F5A7, {bank_81_F5A7_M0X0, bank_81_F5A7_M0X1, nullptr, nullptr}};
// The two-kart screen's "which player is this press for" (sets dp $82).
constexpr form::Target kPressPlayer = variant(0x859397, kM0X0, bank_85_9397_M0X0);

template <uint8_t B>
constexpr form::Target kBlinkStep =
    variant(Frame<B>::at(0xF5A1), kM0X0, form::twin<B>(bank_04_F5A1_M0X0, bank_84_F5A1_M0X0));
template <uint8_t B>
constexpr form::Target kEntryOffset =
    variant(Frame<B>::at(0xF613), kM0X0, form::twin<B>(bank_04_F613_M0X0, bank_84_F613_M0X0));

// $F48D: dp $9A := $0802 in the one frame of six with dp $98 = 5 while
// player 1 selects, else $1815; dp $9C likewise ($1C4C or $1C17 otherwise),
// only with $0E66 set or game type 0. Then dp $98 advances, 6 -> 0.
template <uint8_t B>
uint32_t indicators_F48D(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF48D, 9);
  f.lda16(f.dp(0x70));                                 // LDA $70
  f.and16(0x0003);                                     // AND #$0003
  if (f.bne()) goto p1_shown;                          // BNE $F49B
  FORM_BLOCK(f, 0xF494, 9);
  f.lda16(f.dp(0x98));                                 // LDA $98
  f.cmp16(0x0005);                                     // CMP #$0005
  if (f.beq()) goto p1_blank;                          // BEQ $F4A3
p1_shown:
  FORM_BLOCK(f, 0xF49B, 10);
  f.lda16(0x1815);                                     // LDA #$1815
  f.sta16(f.dp(0x9A));                                 // STA $9A
  goto player2;                                        // JMP $F4A8
p1_blank:
  FORM_BLOCK(f, 0xF4A3, 7);
  f.lda16(0x0802);                                     // LDA #$0802
  f.sta16(f.dp(0x9A));                                 // STA $9A
player2:
  FORM_BLOCK(f, 0xF4A8, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.bne()) goto p2_test;                           // BNE $F4B2
  FORM_BLOCK(f, 0xF4AD, 7);
  f.lda16(f.abs(0x002E));                              // LDA $002E
  if (f.bne()) goto phase;                             // BNE $F4DA
p2_test:
  FORM_BLOCK(f, 0xF4B2, 9);
  f.lda16(f.dp(0x72));                                 // LDA $72
  f.and16(0x0003);                                     // AND #$0003
  if (f.bne()) goto p2_shown;                          // BNE $F4C0
  FORM_BLOCK(f, 0xF4B9, 9);
  f.lda16(f.dp(0x98));                                 // LDA $98
  f.cmp16(0x0005);                                     // CMP #$0005
  if (f.beq()) goto p2_blank;                          // BEQ $F4D5
p2_shown:
  FORM_BLOCK(f, 0xF4C0, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.beq()) goto p2_single;                         // BEQ $F4CD
  FORM_BLOCK(f, 0xF4C5, 10);
  f.lda16(0x1C4C);                                     // LDA #$1C4C
  f.sta16(f.dp(0x9C));                                 // STA $9C
  goto phase;                                          // JMP $F4DA
p2_single:
  FORM_BLOCK(f, 0xF4CD, 10);
  f.lda16(0x1C17);                                     // LDA #$1C17
  f.sta16(f.dp(0x9C));                                 // STA $9C
  goto phase;                                          // JMP $F4DA
p2_blank:
  FORM_BLOCK(f, 0xF4D5, 7);
  f.lda16(0x0802);                                     // LDA #$0802
  f.sta16(f.dp(0x9C));                                 // STA $9C
phase:
  FORM_BLOCK(f, 0xF4DA, 16);
  f.inc16(f.dp(0x98));                                 // INC $98
  f.lda16(f.dp(0x98));                                 // LDA $98
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.bne()) goto done;                              // BNE $F4E5
  FORM_BLOCK(f, 0xF4E3, 4);
  f.stz16(f.dp(0x98));                                 // STZ $98
done:
  FORM_BLOCK(f, 0xF4E5, 6);
  return f.rtl(0xF4E5);                                // RTL
}

// $F4E6: outside modes 4 and 6, pad 1 (else pad 2) holding Y with A among
// its accepted presses toggles the flag of slot 0 (pad 1) or slot 1 for
// the player dp $82 names, if that player is selecting and not blinking:
// toggle state and busy word follow, sound $5D (set) or $5F (cleared).
template <uint8_t B>
uint32_t toggle_F4E6(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF4E6, 9);
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto not_here;                          // BEQ $F562
  FORM_BLOCK(f, 0xF4ED, 5);
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.beq()) goto not_here;                          // BEQ $F562
  FORM_BLOCK(f, 0xF4F2, 13);
  f.lda16(f.abs(0x0020));                              // LDA $0020
  f.and16(0x4000);                                     // AND #$4000
  f.cmp16(0x4000);                                     // CMP #$4000
  if (f.bne()) goto pad2;                              // BNE $F50A
  FORM_BLOCK(f, 0xF4FD, 9);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.and16(0x0080);                                     // AND #$0080
  if (f.beq()) goto done;                              // BEQ $F580
  FORM_BLOCK(f, 0xF504, 8);
  f.stz16(f.abs(0x0190));                              // STZ $0190
  goto player;                                         // JMP $F522
pad2:
  FORM_BLOCK(f, 0xF50A, 13);
  f.lda16(f.abs(0x0022));                              // LDA $0022
  f.and16(0x4000);                                     // AND #$4000
  f.cmp16(0x4000);                                     // CMP #$4000
  if (f.bne()) goto done;                              // BNE $F580
  FORM_BLOCK(f, 0xF515, 9);
  f.lda16(f.dp(0x6C));                                 // LDA $6C
  f.and16(0x0080);                                     // AND #$0080
  if (f.beq()) goto done;                              // BEQ $F580
  FORM_BLOCK(f, 0xF51C, 8);
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.abs(0x0190));                              // STA $0190
player:
  FORM_BLOCK(f, 0xF522, 8);
  FORM_TRY(f.jsl(0xF522, kPressPlayer));               // JSL $859397
  FORM_BLOCK(f, 0xF526, 11);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.lda16(f.dpx(0x70));                                // LDA $70,X
  if (f.bne()) goto done;                              // BNE $F580
  FORM_BLOCK(f, 0xF52C, 7);
  f.lda16(f.abx(0x0196));                              // LDA $0196,X
  if (f.bne()) goto done;                              // BNE $F580
  FORM_BLOCK(f, 0xF531, 7);
  f.lda16(f.abs(0x0190));                              // LDA $0190
  if (f.bne()) goto slot1;                             // BNE $F53C
  FORM_BLOCK(f, 0xF536, 6);
  f.ldx16(0x1000);                                     // LDX #$1000
  goto flag;                                           // JMP $F53F
slot1:
  FORM_BLOCK(f, 0xF53C, 3);
  f.ldx16(0x1100);                                     // LDX #$1100
flag:
  FORM_BLOCK(f, 0xF53F, 10);
  f.lda16(f.abx(0x00E2));                              // LDA $00E2,X
  f.and16(0x4000);                                     // AND #$4000
  if (f.bne()) goto clear;                             // BNE $F565
  FORM_BLOCK(f, 0xF547, 44);
  f.lda16(f.abx(0x00E2));                              // LDA $00E2,X
  f.ora16(0x4000);                                     // ORA #$4000
  f.sta16(f.abx_w(0x00E2));                            // STA $00E2,X
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abx_w(0x0192));                            // STA $0192,X
  f.sta16(f.abx_w(0x0196));                            // STA $0196,X
  f.lda16(0x005D);                                     // LDA #$005D
  FORM_TRY(f.jsl(0xF55E, kSoundRequest));              // JSL $81F5A7
not_here:
  FORM_BLOCK(f, 0xF562, 3);
  goto done;                                           // JMP $F580
clear:
  FORM_BLOCK(f, 0xF565, 44);
  f.lda16(f.abx(0x00E2));                              // LDA $00E2,X
  f.and16(0xBFFF);                                     // AND #$BFFF
  f.sta16(f.abx_w(0x00E2));                            // STA $00E2,X
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.stz16(f.abx_w(0x0192));                            // STZ $0192,X
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.abx_w(0x0196));                            // STA $0196,X
  f.lda16(0x005F);                                     // LDA #$005F
  FORM_TRY(f.jsl(0xF57C, kSoundRequest));              // JSL $81F5A7
done:
  FORM_BLOCK(f, 0xF580, 6);
  return f.rtl(0xF580);                                // RTL
}

// $F581: player 1's blink with the flag of slot 0 (slot 1 in game type 4),
// player 2's with slot 1's.
template <uint8_t B>
uint32_t blinks_F581(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF581, 9);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto slot1;                             // BEQ $F58E
  FORM_BLOCK(f, 0xF588, 6);
  f.ldy16(0x1000);                                     // LDY #$1000
  goto both;                                           // JMP $F591
slot1:
  FORM_BLOCK(f, 0xF58E, 3);
  f.ldy16(0x1100);                                     // LDY #$1100
both:
  FORM_BLOCK(f, 0xF591, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xF594, kBlinkStep<B>));              // JSR $F5A1
  FORM_BLOCK(f, 0xF597, 12);
  f.ldx16(0x0002);                                     // LDX #$0002
  f.ldy16(0x1100);                                     // LDY #$1100
  FORM_TRY(f.jsr(0xF59D, kBlinkStep<B>));              // JSR $F5A1
  FORM_BLOCK(f, 0xF5A0, 6);
  return f.rtl(0xF5A0);                                // RTL
}

// $F5A1: while busy, every sixth call flips the selected entry's mark
// (non-zero -> 0, 0 -> 2); after thirteen steps the blink ends and the
// mark follows the flag of the slot in Y.
template <uint8_t B>
uint32_t blink_step_F5A1(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF5A1, 7);
  f.lda16(f.abx(0x0196));                              // LDA $0196,X
  if (f.beq()) goto done;                              // BEQ $F5F1
  FORM_BLOCK(f, 0xF5A6, 10);
  f.lda16(f.abx(0x019A));                              // LDA $019A,X
  f.cmp16(0x000D);                                     // CMP #$000D
  if (f.bne()) goto count;                             // BNE $F5CF
  FORM_BLOCK(f, 0xF5AE, 24);
  f.stz16(f.abx_w(0x019A));                            // STZ $019A,X
  f.stz16(f.abx_w(0x0196));                            // STZ $0196,X
  f.stz16(f.abx_w(0x1800));                            // STZ $1800,X
  FORM_TRY(f.jsr(0xF5B7, kEntryOffset<B>));            // JSR $F613
  FORM_BLOCK(f, 0xF5BA, 10);
  f.lda16(f.aby(0x00E2));                              // LDA $00E2,Y
  f.and16(0x4000);                                     // AND #$4000
  if (f.bne()) goto flag_set;                          // BNE $F5C7
  FORM_BLOCK(f, 0xF5C2, 8);
  f.stz16(f.dpx(0x92));                                // STZ $92,X
  goto done;                                           // JMP $F5F1
flag_set:
  FORM_BLOCK(f, 0xF5C7, 11);
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dpx(0x92));                                // STA $92,X
  goto done;                                           // JMP $F5F1
count:
  FORM_BLOCK(f, 0xF5CF, 19);
  f.inc16(f.abx(0x1800));                              // INC $1800,X
  f.lda16(f.abx(0x1800));                              // LDA $1800,X
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.bne()) goto done;                              // BNE $F5F1
  FORM_BLOCK(f, 0xF5DA, 21);
  f.stz16(f.abx_w(0x1800));                            // STZ $1800,X
  f.inc16(f.abx(0x019A));                              // INC $019A,X
  FORM_TRY(f.jsr(0xF5E0, kEntryOffset<B>));            // JSR $F613
  FORM_BLOCK(f, 0xF5E3, 7);
  f.lda16(f.dpx(0x92));                                // LDA $92,X
  if (f.beq()) goto mark;                              // BEQ $F5EC
  FORM_BLOCK(f, 0xF5E7, 8);
  f.stz16(f.dpx(0x92));                                // STZ $92,X
  goto done;                                           // JMP $F5F1
mark:
  FORM_BLOCK(f, 0xF5EC, 8);
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dpx(0x92));                                // STA $92,X
done:
  FORM_BLOCK(f, 0xF5F1, 6);
  return f.rts(0xF5F1);                                // RTS
}

// $F5F2 and $F601: with dp $82's toggle state on, its selected entry's
// mark := 0 (before a move) or 2 (after it).
template <uint8_t B>
uint32_t mark_off_F5F2(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF5F2, 11);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.lda16(f.abx(0x0192));                              // LDA $0192,X
  if (f.beq()) goto done;                              // BEQ $F600
  FORM_BLOCK(f, 0xF5F9, 10);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  FORM_TRY(f.jsr(0xF5FB, kEntryOffset<B>));            // JSR $F613
  FORM_BLOCK(f, 0xF5FE, 5);
  f.stz16(f.dpx(0x92));                                // STZ $92,X
done:
  FORM_BLOCK(f, 0xF600, 6);
  return f.rtl(0xF600);                                // RTL
}

template <uint8_t B>
uint32_t mark_on_F601(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF601, 11);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.lda16(f.abx(0x0192));                              // LDA $0192,X
  if (f.beq()) goto done;                              // BEQ $F612
  FORM_BLOCK(f, 0xF608, 10);
  f.ldx16(f.dp(0x82));                                 // LDX $82
  FORM_TRY(f.jsr(0xF60A, kEntryOffset<B>));            // JSR $F613
  FORM_BLOCK(f, 0xF60D, 8);
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dpx(0x92));                                // STA $92,X
done:
  FORM_BLOCK(f, 0xF612, 6);
  return f.rtl(0xF612);                                // RTL
}

// $F613: X := A := the offset table's word for player X's selection.
template <uint8_t B>
uint32_t entry_offset_F613(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF613, 20);
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x963B));                              // LDA $963B,X
  f.tax();                                             // TAX
  return f.rts(0xF61A);                                // RTS
}

}  // namespace

FORM_FUNCTION(04, F48D, M0X0, indicators_F48D)
FORM_FUNCTION(84, F48D, M0X0, indicators_F48D)
FORM_FUNCTION(04, F4E6, M0X0, toggle_F4E6)
FORM_FUNCTION(84, F4E6, M0X0, toggle_F4E6)
FORM_FUNCTION(04, F581, M0X0, blinks_F581)
FORM_FUNCTION(84, F581, M0X0, blinks_F581)
FORM_FUNCTION(04, F5A1, M0X0, blink_step_F5A1)
FORM_FUNCTION(84, F5A1, M0X0, blink_step_F5A1)
FORM_FUNCTION(84, F5F2, M0X0, mark_off_F5F2)
FORM_FUNCTION(84, F601, M0X0, mark_on_F601)
FORM_FUNCTION(04, F613, M0X0, entry_offset_F613)
FORM_FUNCTION(84, F613, M0X0, entry_offset_F613)

FORM_ALIAS(04, F48D, bank_04_F48D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F48D, bank_84_F48D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(04, F4E6, bank_04_F4E6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F4E6, bank_84_F4E6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(04, F581, bank_04_F581_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F581, bank_84_F581_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(04, F5A1, bank_04_F5A1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F5A1, bank_84_F5A1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F5F2, bank_84_F5F2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F601, bank_84_F601_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(04, F613, bank_04_F613_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F613, bank_84_F613_M0X0, nullptr, nullptr, nullptr)
