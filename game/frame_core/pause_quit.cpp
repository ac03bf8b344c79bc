// Pause, quit and one-player request checks on the pad words of the frame's
// joypad reading, and the one-player game type set-up.
//
// Slot offsets: 0 player 1, 2 player 2. Held dp $20 + slot, newly pressed
// dp $28 + slot; slot setting dp $A4 + slot, racer record $00A8 + slot,
// slot flags $00AC + slot (bit 7 no pause, bit 6 no request, bit 5 request
// pending). Pause word $0162 (bit 15: paused), pausing slot $0164, pause
// cooldown $0E5E, request cooldown $0172, request word $0174. D is 0 and
// the data bank shows low work RAM.
#include "game/form.h"
#include "game/sound/sound.h"
#include "game/asset_loading/unpack.h"
#include "game/frame_core/input.h"

using form::interp;
using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
constexpr form::Target kQuitRoutine = variant(Rt<B>::at(0x9FAC), kM0X0, twin<B>(bank_00_9FAC_M0X0, bank_80_9FAC_M0X0));
template <uint8_t B>
constexpr form::Target kExitPath = variant(Rt<B>::at(0x85FD), kM0X0, twin<B>(bank_00_85FD_M0X0, bank_80_85FD_M0X0));
// Both mirrors call the bank-$80 pause check.
constexpr form::Target kPauseCheck = variant(0x809F64, kM0X0, bank_80_9F64_M0X0);
// The fixed block unpacks of a quit from the screens $0010 and $0012.
constexpr form::Target kQuitFill = variant(0x81E576, kM0X0, bank_81_E576_M0X0);
// Sound state reset; not translated yet.
// M0X0 and M0X1 run natively; with M = 1 the interpreter runs it.
constexpr form::Target kSoundReset = {0x81F4B2, {bank_81_F4B2_M0X0, bank_81_F4B2_M0X1, nullptr, nullptr}};

// $9EB2: while $0E68 is set and no next mode is pending, the quit routine
// for player 1, then player 2.
template <uint8_t B>
uint32_t quit_check_9EB2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9EB2, 7);
  f.lda16(f.abs(0x0E68));                              // LDA $0E68
  if (f.beq()) goto done;                              // BEQ $9EC7
  FORM_BLOCK(f, 0x9EB7, 6);
  f.lda16(f.dp(0x32));                                 // LDA $32
  if (f.bne()) goto done;                              // BNE $9EC7
  FORM_BLOCK(f, 0x9EBB, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0x9EBE, kQuitRoutine<B>));            // JSR $9FAC
  FORM_BLOCK(f, 0x9EC1, 9);
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0x9EC4, kQuitRoutine<B>));            // JSR $9FAC
done:
  FORM_BLOCK(f, 0x9EC7, 6);
  return f.rts(0x9EC7);                                // RTS
}

// $9FAC: with B, Y and Start held, a newly pressed Select quits.
template <uint8_t B>
uint32_t quit_routine_9FAC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9FAC, 13);
  f.lda16(f.dpx(0x20));                                // LDA $20,X
  f.and16(0xD000);                                     // AND #$D000
  f.cmp16(0xD000);                                     // CMP #$D000
  if (f.bne()) goto done;                              // BNE $9FDA
  FORM_BLOCK(f, 0x9FB6, 10);
  f.lda16(f.dpx(0x28));                                // LDA $28,X
  f.bit16((uint16_t)0x2000);                           // BIT #$2000    Select
  if (f.beq()) goto done;                              // BEQ $9FDA
  FORM_BLOCK(f, 0x9FBD, 8);
  FORM_TRY(f.jsl(0x9FBD, kSoundReset));                // JSL $81:F4B2
  FORM_BLOCK(f, 0x9FC1, 14);
  f.lda16(0x4000);                                     // LDA #$4000
  f.sta16(f.abs(0x0140));                              // STA $0140
  FORM_TRY(f.jsr(0x9FC7, kExitPath<B>));               // JSR $85FD
  FORM_BLOCK(f, 0x9FCA, 9);
  f.lda16(f.dp(0x36));                                 // LDA $36
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.beq()) goto fill;                              // BEQ $9FD6
  FORM_BLOCK(f, 0x9FD1, 5);
  f.cmp16(0x0012);                                     // CMP #$0012
  if (f.bne()) goto done;                              // BNE $9FDA
fill:
  FORM_BLOCK(f, 0x9FD6, 8);
  FORM_TRY(f.jsl(0x9FD6, kQuitFill));                  // JSL $81:E576
done:
  FORM_BLOCK(f, 0x9FDA, 6);
  return f.rts(0x9FDA);                                // RTS
}

template <uint8_t B>
constexpr form::Target kByGameType[3] = {
    variant(Rt<B>::at(0x9ED3), kM0X0, twin<B>(bank_00_9ED3_M0X0, bank_80_9ED3_M0X0)),
    variant(Rt<B>::at(0x9EE2), kM0X0, twin<B>(bank_00_9EE2_M0X0, bank_80_9EE2_M0X0)),
    variant(Rt<B>::at(0x9EF1), kM0X0, twin<B>(bank_00_9EF1_M0X0, bank_80_9EF1_M0X0)),
};

// $9EC8: jumps through the table at $9ECD by the game type dp $2E; game
// types 0-5 take entry type / 2 (an odd type that of the even one below),
// larger ones the ROM table's word.
template <uint8_t B>
uint32_t pause_dispatch_9EC8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9EC8, 10);
  f.ldx16(f.dp(0x2E));                                 // LDX $2E
  return f.jump_table_halved(0x9ECA, 0x9ECD, kByGameType<B>, 3);  // JMP ($9ECD,X)
}

// $9ED3: game type 0, player 2's pause check first.
template <uint8_t B>
uint32_t pause_both_9ED3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9ED3, 11);
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsl(0x9ED6, kPauseCheck));                // JSL $80:9F64
  FORM_BLOCK(f, 0x9EDA, 11);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsl(0x9EDD, kPauseCheck));                // JSL $80:9F64
  FORM_BLOCK(f, 0x9EE1, 6);
  return f.rts(0x9EE1);                                // RTS
}

// The one-player request code from its first test on ($9EFE's LDA $0E32,
// already charged by the caller's block): Y = playing slot, X = other slot.
template <class F>
uint32_t request_body(F &f) {
  f.lda16(f.abs(0x0E32));                              // LDA $0E32
  if (f.bne()) goto done;                              // BNE $9F5F
  FORM_BLOCK(f, 0x9F03, 7);
  f.lda16(f.abs(0x1F24));                              // LDA $1F24
  if (f.bmi()) goto done;                              // BMI $9F5F
  FORM_BLOCK(f, 0x9F08, 7);
  f.lda16(f.abs(0x0144));                              // LDA $0144
  if (f.beq()) goto by_buttons;                        // BEQ $9F1A
  FORM_BLOCK(f, 0x9F0D, 7);
  f.lda16(f.abs(0x0172));                              // LDA $0172
  if (f.bne()) goto count_down;                        // BNE $9F39
  FORM_BLOCK(f, 0x9F12, 10);
  f.lda16(f.dpx(0xA4));                                // LDA $A4,X
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.beq()) goto six;                               // BEQ $9F4C
  FORM_BLOCK(f, 0x9F19, 6);
  return f.rts(0x9F19);                                // RTS
by_buttons:
  FORM_BLOCK(f, 0x9F1A, 7);
  f.lda16(f.abs(0x0172));                              // LDA $0172
  if (f.bne()) goto count_down;                        // BNE $9F39
  FORM_BLOCK(f, 0x9F1F, 7);
  f.lda16(f.abs(0x0162));                              // LDA $0162
  if (f.bmi()) goto done;                              // BMI $9F5F
  FORM_BLOCK(f, 0x9F24, 10);
  f.lda16(f.aby(0x00AC));                              // LDA $00AC,Y
  f.bit16((uint16_t)0x0040);                           // BIT #$0040
  if (f.bne()) goto done;                              // BNE $9F5F
  FORM_BLOCK(f, 0x9F2C, 5);
  f.bit16((uint16_t)0x0020);                           // BIT #$0020
  if (f.beq()) goto buttons;                           // BEQ $9F3D
  FORM_BLOCK(f, 0x9F31, 12);
  f.and16(0xFFDF);                                     // AND #$FFDF
  f.sta16(f.aby_w(0x00AC));                            // STA $00AC,Y   pending request taken
  goto request;                                        // BRA $9F45
count_down:
  FORM_BLOCK(f, 0x9F39, 14);
  f.dec16(f.abs(0x0172));                              // DEC $0172
  return f.rts(0x9F3C);                                // RTS
buttons:
  FORM_BLOCK(f, 0x9F3D, 10);
  f.lda16(f.aby(0x0028));                              // LDA $0028,Y
  f.bit16((uint16_t)0x2040);                           // BIT #$2040    Select or X
  if (f.beq()) goto done;                              // BEQ $9F5F
request:
  FORM_BLOCK(f, 0x9F45, 10);
  f.lda16(f.dpx(0xA4));                                // LDA $A4,X
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto two;                               // BNE $9F51
six:
  FORM_BLOCK(f, 0x9F4C, 6);
  f.lda16(0x0006);                                     // LDA #$0006
  goto store;                                          // BRA $9F54
two:
  FORM_BLOCK(f, 0x9F51, 3);
  f.lda16(0x0002);                                     // LDA #$0002
store:
  FORM_BLOCK(f, 0x9F54, 19);
  f.sta16(f.abs(0x0174));                              // STA $0174
  f.ldy16(f.dp(0x2E));                                 // LDY $2E
  f.lda16(f.aby(0x9F5E));                              // LDA $9F5E,Y   request cooldown
  f.sta16(f.abs(0x0172));                              // STA $0172
done:
  FORM_BLOCK(f, 0x9F5F, 6);
  return f.rts(0x9F5F);                                // RTS
}

// $9EE2: game type 2, player 1 plays and may raise requests.
template <uint8_t B>
uint32_t pause_player1_9EE2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9EE2, 11);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsl(0x9EE5, kPauseCheck));                // JSL $80:9F64
  FORM_BLOCK(f, 0x9EE9, 9);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x0002);                                     // LDX #$0002
                                                       // BRA $9EFE
  FORM_BLOCK(f, 0x9EFE, 7);
  return request_body(f);
}

// $9EF1: game type 4, player 2 plays; runs on into the request code.
template <uint8_t B>
uint32_t pause_player2_9EF1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9EF1, 11);
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsl(0x9EF4, kPauseCheck));                // JSL $80:9F64
  FORM_BLOCK(f, 0x9EF8, 13);
  f.ldy16(0x0002);                                     // LDY #$0002
  f.ldx16(0x0000);                                     // LDX #$0000
  return request_body(f);
}

// $80:9F64: the pause check for the slot in X.
template <uint8_t B>
uint32_t pause_check_9F64(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9F64, 7);
  f.lda16(f.abs(0x0E5E));                              // LDA $0E5E
  if (f.beq()) goto gates;                             // BEQ $9F6D
  FORM_BLOCK(f, 0x9F69, 14);
  f.dec16(f.abs(0x0E5E));                              // DEC $0E5E     cooldown
  return f.rtl(0x9F6C);                                // RTL
gates:
  FORM_BLOCK(f, 0x9F6D, 7);
  f.lda16(f.abs(0x0142));                              // LDA $0142
  if (f.bpl()) goto done;                              // BPL $9FA5
  FORM_BLOCK(f, 0x9F72, 7);
  f.lda16(f.abs(0x0128));                              // LDA $0128
  if (f.bne()) goto done;                              // BNE $9FA5
  FORM_BLOCK(f, 0x9F77, 7);
  f.lda16(f.abs(0x0162));                              // LDA $0162
  if (f.bmi()) goto done;                              // BMI $9FA5     already paused
  FORM_BLOCK(f, 0x9F7C, 7);
  f.lda16(f.dpx(0xAB));                                // LDA $AB,X     flags bit 7 at bit 15
  if (f.bmi()) goto done;                              // BMI $9FA5
  FORM_BLOCK(f, 0x9F80, 10);
  f.lda16(f.dpx(0x28));                                // LDA $28,X
  f.bit16((uint16_t)0x1000);                           // BIT #$1000    Start
  if (f.beq()) goto done;                              // BEQ $9FA5
  FORM_BLOCK(f, 0x9F87, 7);
  f.lda16(f.abs(0x0172));                              // LDA $0172
  if (f.bne()) goto done;                              // BNE $9FA5
  FORM_BLOCK(f, 0x9F8C, 20);
  f.stx16(f.abs(0x0164));                              // STX $0164     pausing slot
  f.ldy16(f.abx(0x00A8));                              // LDY $00A8,X   racer record
  f.lda16(f.aby(0x0010));                              // LDA $0010,Y   its state
  f.bit16((uint16_t)0x2000);                           // BIT #$2000
  if (f.bne()) goto done;                              // BNE $9FA5
  FORM_BLOCK(f, 0x9F9A, 18);
  f.lda16(0xC000);                                     // LDA #$C000
  f.sta16(f.abs(0x0162));                              // STA $0162     paused
  f.lda16(0x0080);                                     // LDA #$0080
  f.tsb16(f.dp(0x40));                                 // TSB $40
done:
  FORM_BLOCK(f, 0x9FA5, 6);
  return f.rtl(0x9FA5);                                // RTL
}

// $80:9CAA: game type 2 or 4 by bit 1 of the set-up entry index $0E52, and
// the course words $0150 and $0152 from the tables at $9C8A and $9C9A.
template <uint8_t B>
uint32_t one_player_setup_9CAA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x9CAA, 67);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.ldx16(f.abs(0x0E52));                              // LDX $0E52
  f.txa16();                                           // TXA
  f.and16(0x0002);                                     // AND #$0002
  f.inc_a16();                                         // INC A
  f.inc_a16();                                         // INC A
  f.sta16(f.dp(0x2E));                                 // STA $2E       game type
  f.stz16(f.dp(0x2C));                                 // STZ $2C
  f.stz16(f.abs(0x0030));                              // STZ $0030
  f.lda16(f.abx(0x9C8A));                              // LDA $9C8A,X
  f.sta16(f.abs(0x0150));                              // STA $0150
  f.lda16(f.abx(0x9C9A));                              // LDA $9C9A,X
  f.sta16(f.abs(0x0152));                              // STA $0152
  f.plb();                                             // PLB
  return f.rtl(0x9CCA);                                // RTL
}

}  // namespace

FORM_FUNCTION(80, 9CAA, M0X0, one_player_setup_9CAA)
FORM_FUNCTION(00, 9EB2, M0X0, quit_check_9EB2)
FORM_FUNCTION(80, 9EB2, M0X0, quit_check_9EB2)
FORM_FUNCTION(00, 9EC8, M0X0, pause_dispatch_9EC8)
FORM_FUNCTION(80, 9EC8, M0X0, pause_dispatch_9EC8)
FORM_FUNCTION(00, 9ED3, M0X0, pause_both_9ED3)
FORM_FUNCTION(80, 9ED3, M0X0, pause_both_9ED3)
FORM_FUNCTION(00, 9EE2, M0X0, pause_player1_9EE2)
FORM_FUNCTION(80, 9EE2, M0X0, pause_player1_9EE2)
FORM_FUNCTION(00, 9EF1, M0X0, pause_player2_9EF1)
FORM_FUNCTION(80, 9EF1, M0X0, pause_player2_9EF1)
FORM_FUNCTION(80, 9F64, M0X0, pause_check_9F64)
FORM_FUNCTION(00, 9FAC, M0X0, quit_routine_9FAC)
FORM_FUNCTION(80, 9FAC, M0X0, quit_routine_9FAC)

FORM_ALIAS(80, 9CAA, bank_80_9CAA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 9EB2, bank_00_9EB2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9EB2, bank_80_9EB2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 9EC8, bank_00_9EC8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9EC8, bank_80_9EC8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 9ED3, bank_00_9ED3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9ED3, bank_80_9ED3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 9EE2, bank_00_9EE2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9EE2, bank_80_9EE2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 9EF1, bank_00_9EF1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9EF1, bank_80_9EF1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9F64, bank_80_9F64_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(00, 9FAC, bank_00_9FAC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, 9FAC, bank_80_9FAC_M0X0, nullptr, nullptr, nullptr)
