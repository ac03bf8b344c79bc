// The menu's confirm, cancel and exit step ($05/$85:84D8, 8-bit registers).
// Confirm: B or Start in the high byte of either accepted-press word (the
// second pad alone only under the second-pad rules); cancel: X in the low
// byte of either. An accepted confirm restarts the scripted objects and
// runs the object pass, then moves the page on, leaves the sub-choice, or
// on pages 5 and 6 leaves the menu: next mode and game type from the
// choice byte, sound reset, next-mode word 6 and a fade-out.
#include "game/form.h"
#include "game/menus/menu_screen.h"
#include "game/mode_setup/views_objects.h"
#include "game/sound/sound.h"
#include "game/timeline/timeline.h"

using form::kM0X0;
using form::Rt;
using form::SplitReturnRules;
using form::variant;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

constexpr form::Target kSoundRequest = {0x81F5A7, {bank_81_F5A7_M0X0, bank_81_F5A7_M0X1, nullptr, nullptr}};
constexpr form::Target kSoundReset = {0x81F4B2, {bank_81_F4B2_M0X0, bank_81_F4B2_M0X1, nullptr, nullptr}};
constexpr form::Target kObjectPass = variant(0x81CB44, kM0X0, bank_81_CB44_M0X0);
// The scripted objects' re-initialisation, called after REP #$30.
template <uint8_t B>
constexpr form::Target kObjectsRestart =
    variant(Frame<B>::at(0x8F84), kM0X0, form::twin<B>(bank_05_8F84_M0X0, bank_85_8F84_M0X0));

template <uint8_t B>
uint32_t confirm_84D8(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  // Busy test and button dispatch.
  FORM_BLOCK(f, 0x84D8, 7);
  f.lda8(f.dp(0x80));                                  // LDA $80
  f.and8(0x30);                                        // AND #$30
  if (f.bne()) goto done;                              // BNE $84EE
  FORM_BLOCK(f, 0x84DE, 10);
  f.lda8(f.dp(0x6B));                                  // LDA $6B
  f.ora8(f.dp(0x6D));                                  // ORA $6D
  f.and8(0x90);                                        // AND #$90
  if (f.bne()) goto confirm;                           // BNE $84EF
  FORM_BLOCK(f, 0x84E6, 10);
  f.lda8(f.dp(0x6A));                                  // LDA $6A
  f.ora8(f.dp(0x6C));                                  // ORA $6C
  f.and8(0x40);                                        // AND #$40
  if (f.bne()) goto to_cancel;                         // BNE $850B
done:
  FORM_BLOCK(f, 0x84EE, 6);
  return f.rts(0x84EE);                                // RTS
  // May the second pad confirm?
confirm:
  FORM_BLOCK(f, 0x84EF, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x01);                                        // AND #$01
  if (f.bne()) goto accepted;                          // BNE $8521
  FORM_BLOCK(f, 0x84F5, 7);
  f.lda8(f.dp(0x6D));                                  // LDA $6D
  f.and8(0x90);                                        // AND #$90
  if (f.beq()) goto accepted;                          // BEQ $8521
  FORM_BLOCK(f, 0x84FB, 5);
  f.lda8(f.dp(0x80));                                  // LDA $80
  if (f.beq()) goto accepted;                          // BEQ $8521
  FORM_BLOCK(f, 0x84FF, 4);
  f.cmp8(0x01);                                        // CMP #$01
  if (f.beq()) goto page1;                             // BEQ $850E
  FORM_BLOCK(f, 0x8503, 6);
  f.lda8(f.abs(0x007D));                               // LDA $007D
  if (f.beq()) goto done;                              // BEQ $84EE
  FORM_BLOCK(f, 0x8508, 3);
  goto accepted;                                       // JMP $8521
to_cancel:
  FORM_BLOCK(f, 0x850B, 3);
  goto cancel;                                         // JMP $8586
page1:
  FORM_BLOCK(f, 0x850E, 8);
  f.lda8(f.abs(0x007D));                               // LDA $007D
  f.cmp8(0x01);                                        // CMP #$01
  if (f.beq()) goto accepted;                          // BEQ $8521
  FORM_BLOCK(f, 0x8515, 8);
  f.lda8(f.abs(0x0022));                               // LDA $0022
  f.cmp8(0x30);                                        // CMP #$30
  if (f.bne()) goto done;                              // BNE $84EE
  FORM_BLOCK(f, 0x851C, 6);
  f.lda8(0x01);                                        // LDA #$01
  f.sta8(f.abs(0x007D));                               // STA $007D
  // Confirm accepted.
accepted:
  FORM_BLOCK(f, 0x8521, 16);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x0200);                                     // LDA #$0200
  f.sta16(f.dp(0x3C));                                 // STA $3C
  FORM_TRY(f.jsr(0x8528, kObjectsRestart<B>));         // JSR $8F84
  FORM_BLOCK(f, 0x852B, 8);
  FORM_TRY(f.jsl(0x852B, kObjectPass));                // JSL $81CB44
  FORM_BLOCK(f, 0x852F, 10);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x80);                                        // AND #$80
  if (f.bne()) goto sub_choice;                        // BNE $855A
  FORM_BLOCK(f, 0x8537, 14);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x002E);                                     // LDA #$002E
  FORM_TRY(f.jsl(0x853C, kSoundRequest));              // JSL $81F5A7
  FORM_BLOCK(f, 0x8540, 12);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(f.dp(0x80));                                  // LDA $80
  f.inc_a8();                                          // INC A
  f.cmp8(0x06);                                        // CMP #$06
  if (f.beq()) goto leave;                             // BEQ $85A0
  FORM_BLOCK(f, 0x8549, 4);
  f.cmp8(0x07);                                        // CMP #$07
  if (f.beq()) goto leave;                             // BEQ $85A0
  FORM_BLOCK(f, 0x854D, 4);
  f.cmp8(0x01);                                        // CMP #$01
  if (f.beq()) goto first_page;                        // BEQ $857F
  FORM_BLOCK(f, 0x8551, 11);
  f.lda8(f.dp(0x80));                                  // LDA $80
  f.ora8(0x60);                                        // ORA #$60
  f.sta8(f.dp(0x80));                                  // STA $80
  goto confirmed;                                      // JMP $8585
sub_choice:
  FORM_BLOCK(f, 0x855A, 14);
  f.rep(0x30);                                         // REP #$30
  f.lda16(0x002F);                                     // LDA #$002F
  FORM_TRY(f.jsl(0x855F, kSoundRequest));              // JSL $81F5A7
  FORM_BLOCK(f, 0x8563, 18);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x7F);                                        // AND #$7F
  f.sta8(f.dp(0x85));                                  // STA $85
  f.lda8(f.dp(0x80));                                  // LDA $80
  f.cmp8(0x06);                                        // CMP #$06
  if (f.beq()) goto page_66;                           // BEQ $8578
  FORM_BLOCK(f, 0x8571, 8);
  f.lda8(0x65);                                        // LDA #$65
  f.sta8(f.dp(0x80));                                  // STA $80
  goto confirmed;                                      // JMP $8585
page_66:
  FORM_BLOCK(f, 0x8578, 8);
  f.lda8(0x66);                                        // LDA #$66
  f.sta8(f.dp(0x80));                                  // STA $80
  goto confirmed;                                      // JMP $8585
first_page:
  FORM_BLOCK(f, 0x857F, 8);
  f.lda8(f.dp(0x80));                                  // LDA $80
  f.ora8(0x51);                                        // ORA #$51
  f.sta8(f.dp(0x80));                                  // STA $80
confirmed:
  FORM_BLOCK(f, 0x8585, 6);
  return f.rts(0x8585);                                // RTS
  // Cancel.
cancel:
  FORM_BLOCK(f, 0x8586, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x80);                                        // AND #$80
  if (f.bne()) goto cancel_done;                       // BNE $859F
  FORM_BLOCK(f, 0x858C, 5);
  f.lda8(f.dp(0x80));                                  // LDA $80
  if (f.beq()) goto cancel_done;                       // BEQ $859F
  FORM_BLOCK(f, 0x8590, 19);
  f.ora8(0xA0);                                        // ORA #$A0
  f.sta8(f.dp(0x80));                                  // STA $80
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x002F);                                     // LDA #$002F
  FORM_TRY(f.jsl(0x8599, kSoundRequest));              // JSL $81F5A7
  FORM_BLOCK(f, 0x859D, 3);
  f.sep(0x20);                                         // SEP #$20
cancel_done:
  FORM_BLOCK(f, 0x859F, 6);
  return f.rts(0x859F);                                // RTS
  // Leaving the menu.
leave:
  FORM_BLOCK(f, 0x85A0, 23);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.pha8();                                            // PHA
  f.and8(0x06);                                        // AND #$06
  f.sta8(f.abs(0x0030));                               // STA $0030
  f.pla8();                                            // PLA
  f.pha8();                                            // PHA
  f.and8(0x01);                                        // AND #$01
  if (f.beq()) goto two_pads;                          // BEQ $85CC
  FORM_BLOCK(f, 0x85AE, 11);
  f.stz8(f.dp(0x2E));                                  // STZ $2E
  f.pla8();                                            // PLA
  f.and8(0x18);                                        // AND #$18
  if (f.beq()) goto mode_0;                            // BEQ $85C0
  FORM_BLOCK(f, 0x85B5, 4);
  f.cmp8(0x08);                                        // CMP #$08
  if (f.beq()) goto mode_2;                            // BEQ $85C5
  FORM_BLOCK(f, 0x85B9, 8);
  f.lda8(0x06);                                        // LDA #$06
  f.sta8(f.dp(0x2C));                                  // STA $2C
  goto reset;                                          // JMP $85E9
mode_0:
  FORM_BLOCK(f, 0x85C0, 6);
  f.stz8(f.dp(0x2C));                                  // STZ $2C
  goto reset;                                          // JMP $85E9
mode_2:
  FORM_BLOCK(f, 0x85C5, 8);
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.dp(0x2C));                                  // STA $2C
  goto reset;                                          // JMP $85E9
two_pads:
  FORM_BLOCK(f, 0x85CC, 8);
  f.pla8();                                            // PLA
  f.and8(0x20);                                        // AND #$20
  if (f.bne()) goto mode_4;                            // BNE $85D6
  FORM_BLOCK(f, 0x85D1, 6);
  f.stz8(f.dp(0x2C));                                  // STZ $2C
  goto game_type;                                      // JMP $85DA
mode_4:
  FORM_BLOCK(f, 0x85D6, 5);
  f.lda8(0x04);                                        // LDA #$04
  f.sta8(f.dp(0x2C));                                  // STA $2C
game_type:
  FORM_BLOCK(f, 0x85DA, 5);
  f.lda8(f.dp(0x6B));                                  // LDA $6B
  if (f.bne()) goto type_2;                            // BNE $85E5
  FORM_BLOCK(f, 0x85DE, 8);
  f.lda8(0x04);                                        // LDA #$04
  f.sta8(f.dp(0x2E));                                  // STA $2E
  goto reset;                                          // JMP $85E9
type_2:
  FORM_BLOCK(f, 0x85E5, 5);
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.dp(0x2E));                                  // STA $2E
reset:
  FORM_BLOCK(f, 0x85E9, 11);
  f.rep(0x20);                                         // REP #$20
  FORM_TRY(f.jsl(0x85EB, kSoundReset));                // JSL $81F4B2
  FORM_BLOCK(f, 0x85EF, 29);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x06);                                        // LDA #$06
  f.sta8(f.abs(0x0032));                               // STA $0032
  f.lda8(0x8F);                                        // LDA #$8F
  f.sta8(f.abs(0x0049));                               // STA $0049
  f.stz8(f.abs(0x0158));                               // STZ $0158
  f.stz8(f.abs(0x0159));                               // STZ $0159
  return f.rts(0x8601);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 84D8, M1X1, confirm_84D8)
FORM_FUNCTION(85, 84D8, M1X1, confirm_84D8)
FORM_ALIAS(05, 84D8, nullptr, nullptr, nullptr, bank_05_84D8_M1X1)
FORM_ALIAS(85, 84D8, nullptr, nullptr, nullptr, bank_85_84D8_M1X1)
