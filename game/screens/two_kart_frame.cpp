// Two-kart screen, one frame: the per-frame entry and its steps that take
// the presses ($92F9, $9336), let player 2 join ($935B), advance the scroll
// ($9348), confirm, lock in and cancel ($9487) and end the screen ($965B);
// and the far entry $9397 of the player choice for the menus' toggle.
//
// ROM tables of the bank: $9273 block VRAM word address by position, $9293
// character word by position.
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

// The menus' per-player steps (bank $84 from either twin).
constexpr form::Target kToggle = variant(0x84F4E6, kM0X0, bank_84_F4E6_M0X0);
constexpr form::Target kPlayerObjects = variant(0x84F581, kM0X0, bank_84_F581_M0X0);
constexpr form::Target kIndicators = variant(0x84F48D, kM0X0, bank_84_F48D_M0X0);

template <uint8_t B>
constexpr form::Target kFilter = variant(Frame<B>::at(0x92F9), kM0X0, twin<B>(bank_05_92F9_M0X0, bank_85_92F9_M0X0));
template <uint8_t B>
constexpr form::Target kDropByType =
    variant(Frame<B>::at(0x9336), kM0X0, twin<B>(bank_05_9336_M0X0, bank_85_9336_M0X0));
template <uint8_t B>
constexpr form::Target kScroll = variant(Frame<B>::at(0x9348), kM0X0, twin<B>(bank_05_9348_M0X0, bank_85_9348_M0X0));
template <uint8_t B>
constexpr form::Target kJoin = variant(Frame<B>::at(0x935B), kM0X0, twin<B>(bank_05_935B_M0X0, bank_85_935B_M0X0));
template <uint8_t B>
constexpr form::Target kCursorMove =
    variant(Frame<B>::at(0x939F), kM0X0, twin<B>(bank_05_939F_M0X0, bank_85_939F_M0X0));
template <uint8_t B>
constexpr form::Target kPlayerChoice =
    variant(Frame<B>::at(0x93A9), kM0X0, twin<B>(bank_05_93A9_M0X0, bank_85_93A9_M0X0));
template <uint8_t B>
constexpr form::Target kConfirm = variant(Frame<B>::at(0x9487), kM0X0, twin<B>(bank_05_9487_M0X0, bank_85_9487_M0X0));
template <uint8_t B>
constexpr form::Target kExit = variant(Frame<B>::at(0x965B), kM0X0, twin<B>(bank_05_965B_M0X0, bank_85_965B_M0X0));
template <uint8_t B>
constexpr form::Target kHighlights =
    variant(Frame<B>::at(0x9561), kM0X0, twin<B>(bank_05_9561_M0X0, bank_85_9561_M0X0));
template <uint8_t B>
constexpr form::Target kPlayer2Cursor =
    variant(Frame<B>::at(0x91BB), kM0X0, twin<B>(bank_05_91BB_M0X0, bank_85_91BB_M0X0));

// $90B1: the per-frame entry, far-called by the frame core every frame.
template <uint8_t B>
uint32_t frame_90B1(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x90B1, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB         DB = own bank
  FORM_TRY(f.jsr(0x90B4, kFilter<B>));                 // JSR $92F9
  FORM_BLOCK(f, 0x90B7, 6);
  FORM_TRY(f.jsr(0x90B7, kJoin<B>));                   // JSR $935B
  FORM_BLOCK(f, 0x90BA, 6);
  FORM_TRY(f.jsr(0x90BA, kScroll<B>));                 // JSR $9348
  FORM_BLOCK(f, 0x90BD, 6);
  FORM_TRY(f.jsr(0x90BD, kCursorMove<B>));             // JSR $939F
  FORM_BLOCK(f, 0x90C0, 8);
  FORM_TRY(f.jsl(0x90C0, kToggle));                    // JSL $84:F4E6
  FORM_BLOCK(f, 0x90C4, 8);
  FORM_TRY(f.jsl(0x90C4, kPlayerObjects));             // JSL $84:F581
  FORM_BLOCK(f, 0x90C8, 8);
  FORM_TRY(f.jsl(0x90C8, kIndicators));                // JSL $84:F48D
  FORM_BLOCK(f, 0x90CC, 6);
  FORM_TRY(f.jsr(0x90CC, kConfirm<B>));                // JSR $9487
  FORM_BLOCK(f, 0x90CF, 6);
  FORM_TRY(f.jsr(0x90CF, kExit<B>));                   // JSR $965B
  FORM_BLOCK(f, 0x90D2, 6);
  FORM_TRY(f.jsr(0x90D2, kHighlights<B>));             // JSR $9561
  FORM_BLOCK(f, 0x90D5, 10);
  f.plb();                                             // PLB
  return f.rtl(0x90D6);                                // RTL
}

// $92F9: this frame's presses into $6A and $6C while no fade runs and the
// brightness is full; then one player's dropped unless $36 lets both pass.
template <uint8_t B>
uint32_t filter_92F9(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x92F9, 6);
  f.lda16(f.dp(0x48));                                 // LDA $48     fade word
  if (f.bne()) goto no_input;                          // BNE $9331
  FORM_BLOCK(f, 0x92FD, 14);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abs(0x0161));                               // LDA $0161   brightness
  f.cmp8(0x0F);                                        // CMP #$0F
  f.rep(0x20);                                         // REP #$20
  if (f.bne()) goto no_input;                          // BNE $9331
  FORM_BLOCK(f, 0x9308, 25);
  f.lda16(f.dp(0x28));                                 // LDA $28
  f.sta16(f.dp(0x6A));                                 // STA $6A
  f.lda16(f.dp(0x2A));                                 // LDA $2A
  f.sta16(f.dp(0x6C));                                 // STA $6C
  f.lda16(f.dp(0x36));                                 // LDA $36
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto done;                              // BEQ $931F
  FORM_BLOCK(f, 0x9317, 5);
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.beq()) goto both_on_six;                       // BEQ $9320
drop:
  FORM_BLOCK(f, 0x931C, 6);
  FORM_TRY(f.jsr(0x931C, kDropByType<B>));             // JSR $9336
done:
  FORM_BLOCK(f, 0x931F, 6);
  return f.rts(0x931F);                                // RTS
both_on_six:
  FORM_BLOCK(f, 0x9320, 9);
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bne()) goto drop;                              // BNE $931C
  FORM_BLOCK(f, 0x9327, 9);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.beq()) goto done;                              // BEQ $931F
  FORM_BLOCK(f, 0x932E, 3);
  goto drop;                                           // JMP $931C
no_input:
  FORM_BLOCK(f, 0x9331, 14);
  f.stz16(f.dp(0x6A));                                 // STZ $6A
  f.stz16(f.dp(0x6C));                                 // STZ $6C
  return f.rts(0x9335);                                // RTS
}

// $9336: game type 0 keeps both players' presses, 4 drops player 1's, any
// other drops player 2's.
template <uint8_t B>
uint32_t drop_9336(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x9336, 7);
  f.lda16(f.abs(0x002E));                              // LDA $002E
  if (f.beq()) goto done;                              // BEQ $9347
  FORM_BLOCK(f, 0x933B, 5);
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bne()) goto player2;                           // BNE $9345
  FORM_BLOCK(f, 0x9340, 7);
  f.stz16(f.dp(0x6A));                                 // STZ $6A
  goto done;                                           // JMP $9347
player2:
  FORM_BLOCK(f, 0x9345, 4);
  f.stz16(f.dp(0x6C));                                 // STZ $6C
done:
  FORM_BLOCK(f, 0x9347, 6);
  return f.rts(0x9347);                                // RTS
}

// $9348: the BG2 and BG3 scroll accumulators ($0060 += $00B0, $63 +=
// $0130, carries out lost).
template <uint8_t B>
uint32_t scroll_9348(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x9348, 34);
  f.lda16(f.abs(0x0060));                              // LDA $0060
  f.clc();                                             // CLC
  f.adc16(0x00B0);                                     // ADC #$00B0
  f.sta16(f.abs(0x0060));                              // STA $0060
  f.lda16(f.dp(0x63));                                 // LDA $63
  f.clc();                                             // CLC
  f.adc16(0x0130);                                     // ADC #$0130
  f.sta16(f.dp(0x63));                                 // STA $63
  return f.rts(0x935A);                                // RTS
}

// $935B: in mode 4 with game type 2, an absent and unlocked player 2 joins
// on a press: placed after player 1, choosing, drawn, tile word $1C4C, the
// press consumed.
template <uint8_t B>
uint32_t join_935B(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x935B, 7);
  f.lda16(f.abs(0x0198));                              // LDA $0198
  if (f.bne()) goto done;                              // BNE $9396
  FORM_BLOCK(f, 0x9360, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.bne()) goto done;                              // BNE $9396
  FORM_BLOCK(f, 0x9365, 9);
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bne()) goto done;                              // BNE $9396
  FORM_BLOCK(f, 0x936C, 9);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto done;                              // BNE $9396
  FORM_BLOCK(f, 0x9373, 6);
  f.lda16(f.dp(0x6C));                                 // LDA $6C
  if (f.beq()) goto done;                              // BEQ $9396
  FORM_BLOCK(f, 0x9377, 14);
  f.lda16(f.dp(0x66));                                 // LDA $66
  f.clc();                                             // CLC
  f.adc16(0x0002);                                     // ADC #$0002
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.bne()) goto place;                             // BNE $9385
  FORM_BLOCK(f, 0x9382, 3);
  f.lda16(0x0000);                                     // LDA #$0000
place:
  FORM_BLOCK(f, 0x9385, 22);
  f.sta16(f.dp(0x68));                                 // STA $68
  f.stz16(f.dp(0x72));                                 // STZ $72
  f.dec16(f.abs(0x0E66));                              // DEC $0E66
  FORM_TRY(f.jsr(0x938C, kPlayer2Cursor<B>));          // JSR $91BB
  FORM_BLOCK(f, 0x938F, 11);
  f.lda16(0x1C4C);                                     // LDA #$1C4C
  f.sta16(f.dp(0x7A));                                 // STA $7A
  f.stz16(f.dp(0x6C));                                 // STZ $6C
done:
  FORM_BLOCK(f, 0x9396, 6);
  return f.rts(0x9396);                                // RTS
}

// $9397: the player choice $93A9 under DB = $85, for far callers.
template <uint8_t B>
uint32_t choice_far_9397(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x9397, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr(0x939A, kPlayerChoice<B>));           // JSR $93A9
  FORM_BLOCK(f, 0x939D, 10);
  f.plb();                                             // PLB
  return f.rtl(0x939E);                                // RTL
}

// The player a press is for, into $1810: 0 in game type 4 or when pad 1
// has one of Buttons, else 2. Blocks at At, At + 8, At + $0F and At + $18;
// the code after it starts at At + $1B.
template <uint16_t At, uint16_t Buttons, class F>
uint32_t press_player(F &f) {
  FORM_BLOCK(f, At, 10);
  f.lda16(f.abs(0x002E));                              // LDA $002E
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto player1;                           // BEQ At+$18
  FORM_BLOCK(f, At + 0x08, 9);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.and16(Buttons);                                    // AND #buttons
  if (f.bne()) goto player1;                           // BNE At+$18
  FORM_BLOCK(f, At + 0x0F, 11);
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.abs(0x1810));                              // STA $1810
  return form::kNext;                                  // JMP At+$1B
player1:
  FORM_BLOCK(f, At + 0x18, 5);
  f.stz16(f.abs(0x1810));                              // STZ $1810
  return form::kNext;
}

// $9487: B or Start confirms (state 0 -> 1) and then locks in (1 -> 2),
// X cancels a confirmation (1 -> 0); B and Start come first.
template <uint8_t B>
uint32_t confirm_9487(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x9487, 13);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.ora16(f.dp(0x6C));                                 // ORA $6C
  f.and16(0x9000);                                     // AND #$9000  B, Start
  if (f.bne()) goto confirm;                           // BNE $949A
  FORM_BLOCK(f, 0x9490, 13);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.ora16(f.dp(0x6C));                                 // ORA $6C
  f.and16(0x0040);                                     // AND #$0040  X
  if (f.bne()) goto cancel;                            // BNE $94E7
  FORM_BLOCK(f, 0x9499, 6);
  return f.rts(0x9499);                                // RTS

confirm:
  FORM_TRY((press_player<0x949A, 0x9000>(f)));         // $949A-$94B4
  FORM_BLOCK(f, 0x94B5, 12);
  f.ldx16(f.abs(0x1810));                              // LDX $1810
  f.lda16(f.abx(0x0196));                              // LDA $0196,X busy
  if (f.bne()) goto confirm_done;                      // BNE $94E6
  FORM_BLOCK(f, 0x94BD, 10);
  f.lda16(f.dpx(0x70));                                // LDA $70,X
  f.cmp16(0x0001);                                     // CMP #$0001
  if (f.beq()) goto lock_in;                           // BEQ $952C
  FORM_BLOCK(f, 0x94C4, 5);
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.beq()) goto confirm_done;                      // BEQ $94E6
  FORM_BLOCK(f, 0x94C9, 54);
  f.txa16();                                           // TXA
  f.sta16(f.abx_w(0x0180));                            // STA $0180,X
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.dpx(0x70));                                // STA $70,X
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x9273));                              // LDA $9273,X
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.sta16(f.dpx(0x8C));                                // STA $8C,X
  f.stz16(f.abx_w(0x0184));                            // STZ $0184,X
  f.lda16(0x002E);                                     // LDA #$002E
  FORM_TRY(f.jsl(0x94E2, kSoundRequest));              // JSL $81:F5A7
confirm_done:
  FORM_BLOCK(f, 0x94E6, 6);
  return f.rts(0x94E6);                                // RTS

cancel:
  FORM_TRY((press_player<0x94E7, 0x0040>(f)));         // $94E7-$9501
  FORM_BLOCK(f, 0x9502, 15);
  f.ldx16(f.abs(0x1810));                              // LDX $1810
  f.lda16(f.dpx(0x70));                                // LDA $70,X
  f.cmp16(0x0001);                                     // CMP #$0001
  if (f.bne()) goto cancel_done;                       // BNE $952B
  FORM_BLOCK(f, 0x950C, 55);
  f.lda16(0x0008);                                     // LDA #$0008
  f.sta16(f.abx_w(0x0180));                            // STA $0180,X
  f.stz16(f.dpx(0x70));                                // STZ $70,X
  f.lda16(f.dpx(0x66));                                // LDA $66,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x9273));                              // LDA $9273,X
  f.ldx16(f.dp(0x82));                                 // LDX $82
  f.sta16(f.dpx(0x8C));                                // STA $8C,X
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.abx_w(0x0184));                            // STA $0184,X
  f.lda16(0x002F);                                     // LDA #$002F
  FORM_TRY(f.jsl(0x9527, kSoundRequest));              // JSL $81:F5A7
cancel_done:
  FORM_BLOCK(f, 0x952B, 6);
  return f.rts(0x952B);                                // RTS

lock_in:
  FORM_TRY((press_player<0x952C, 0x9000>(f)));         // $952C-$9546
  FORM_BLOCK(f, 0x9547, 40);
  f.ldx16(f.abs(0x1810));                              // LDX $1810
  f.lda16(f.abs(0x1810));                              // LDA $1810
  f.clc();                                             // CLC
  f.adc16(0x0004);                                     // ADC #$0004
  f.sta16(f.abx_w(0x0180));                            // STA $0180,X
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dpx(0x70));                                // STA $70,X
  f.lda16(0x002E);                                     // LDA #$002E
  FORM_TRY(f.jsl(0x955C, kSoundRequest));              // JSL $81:F5A7
  FORM_BLOCK(f, 0x9560, 6);
  return f.rts(0x9560);                                // RTS
}

// $965B: once both players are locked, $96 counts frames; on the frame it
// reaches $40 the chosen positions' character words go to the racer slots,
// the next mode to $32 and a fade-out starts.
template <uint8_t B>
uint32_t exit_965B(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x965B, 9);
  f.lda16(f.dp(0x70));                                 // LDA $70
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto done;                              // BNE $96D5
  FORM_BLOCK(f, 0x9662, 9);
  f.lda16(f.dp(0x72));                                 // LDA $72
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto done;                              // BNE $96D5
  FORM_BLOCK(f, 0x9669, 16);
  f.inc16(f.dp(0x96));                                 // INC $96
  f.lda16(f.dp(0x96));                                 // LDA $96
  f.cmp16(0x0040);                                     // CMP #$0040
  if (f.bne()) goto done;                              // BNE $96D5
  FORM_BLOCK(f, 0x9672, 6);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.bne()) goto one_player;                        // BNE $968C
both:
  FORM_BLOCK(f, 0x9676, 36);
  f.ldx16(f.dp(0x66));                                 // LDX $66
  f.lda16(f.abx(0x9293));                              // LDA $9293,X
  f.sta16(f.abs(0x1012));                              // STA $1012
  f.ldx16(f.dp(0x68));                                 // LDX $68
  f.lda16(f.abx(0x9293));                              // LDA $9293,X
  f.sta16(f.abs(0x1112));                              // STA $1112
  f.sta16(f.abs(0x0E62));                              // STA $0E62
  goto next_mode;                                      // JMP $96AB
one_player:
  FORM_BLOCK(f, 0x968C, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.bne()) goto both;                              // BNE $9676
  FORM_BLOCK(f, 0x9691, 9);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto into_slot1;                        // BEQ $96A3
  FORM_BLOCK(f, 0x9698, 17);
  f.ldx16(f.dp(0x66));                                 // LDX $66
  f.lda16(f.abx(0x9293));                              // LDA $9293,X
  f.sta16(f.abs(0x1012));                              // STA $1012
  goto next_mode;                                      // JMP $96AB
into_slot1:
  FORM_BLOCK(f, 0x96A3, 14);
  f.ldx16(f.dp(0x66));                                 // LDX $66
  f.lda16(f.abx(0x9293));                              // LDA $9293,X
  f.sta16(f.abs(0x1112));                              // STA $1112
next_mode:
  FORM_BLOCK(f, 0x96AB, 6);
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  if (f.beq()) goto mode0;                             // BEQ $96BF
  FORM_BLOCK(f, 0x96AF, 5);
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.beq()) goto mode2;                             // BEQ $96C5
  FORM_BLOCK(f, 0x96B4, 5);
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto mode4;                             // BEQ $96CB
  FORM_BLOCK(f, 0x96B9, 6);
  f.lda16(0x0016);                                     // LDA #$0016
  goto store;                                          // JMP $96CE
mode0:
  FORM_BLOCK(f, 0x96BF, 6);
  f.lda16(0x0008);                                     // LDA #$0008
  goto store;                                          // JMP $96CE
mode2:
  FORM_BLOCK(f, 0x96C5, 6);
  f.lda16(0x0016);                                     // LDA #$0016
  goto store;                                          // JMP $96CE
mode4:
  FORM_BLOCK(f, 0x96CB, 3);
  f.lda16(0x0016);                                     // LDA #$0016
store:
  FORM_BLOCK(f, 0x96CE, 11);
  f.sta16(f.dp(0x32));                                 // STA $32     next mode
  f.lda16(0x8F00);                                     // LDA #$8F00
  f.sta16(f.dp(0x48));                                 // STA $48     fade-out
done:
  FORM_BLOCK(f, 0x96D5, 6);
  return f.rts(0x96D5);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 90B1, M0X0, frame_90B1)
FORM_FUNCTION(85, 90B1, M0X0, frame_90B1)
FORM_FUNCTION(05, 92F9, M0X0, filter_92F9)
FORM_FUNCTION(85, 92F9, M0X0, filter_92F9)
FORM_FUNCTION(05, 9336, M0X0, drop_9336)
FORM_FUNCTION(85, 9336, M0X0, drop_9336)
FORM_FUNCTION(05, 9348, M0X0, scroll_9348)
FORM_FUNCTION(85, 9348, M0X0, scroll_9348)
FORM_FUNCTION(05, 935B, M0X0, join_935B)
FORM_FUNCTION(85, 935B, M0X0, join_935B)
FORM_FUNCTION(85, 9397, M0X0, choice_far_9397)
FORM_FUNCTION(05, 9487, M0X0, confirm_9487)
FORM_FUNCTION(85, 9487, M0X0, confirm_9487)
FORM_FUNCTION(05, 965B, M0X0, exit_965B)
FORM_FUNCTION(85, 965B, M0X0, exit_965B)

FORM_ALIAS(05, 90B1, bank_05_90B1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 90B1, bank_85_90B1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 92F9, bank_05_92F9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 92F9, bank_85_92F9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 9336, bank_05_9336_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9336, bank_85_9336_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 9348, bank_05_9348_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9348, bank_85_9348_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 935B, bank_05_935B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 935B, bank_85_935B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9397, bank_85_9397_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 9487, bank_05_9487_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9487, bank_85_9487_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 965B, bank_05_965B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 965B, bank_85_965B_M0X0, nullptr, nullptr, nullptr)
