// Battery RAM check and erase ($84:E8B9, $84:FCF1, $04/$84:FD25-FDE9).
//
// The block is reached by long addresses in bank $30; dp $7B is the erase
// dialog's state (0 closed, 1 and 2 its two choices), dp $85 the menu
// choice byte, $03D0-$03FF the dialog's twelve sprites (sprite 127 at
// $03FC is its cursor). The dialog reads its sprite table at $FDEA in its
// own bank.
#include "game/menus/save_ram.h"

#include "game/form.h"
#include "game/sound/sound.h"
#include "game/timeline/timeline.h"

using form::Rt;
using form::SplitReturnRules;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

constexpr form::Target kSoundRequest = {0x81F5A7, {bank_81_F5A7_M0X0, bank_81_F5A7_M0X1, nullptr, nullptr}};
// The scripted objects' restart.
constexpr form::Target kObjectsRestart = form::variant(0x858FD8, form::kM0X0, bank_85_8FD8_M0X0);

// $84:E8B9: sums the checksummed words into dp $00 and checks the sum and
// the marker. Carry clear: valid.
template <uint8_t B>
uint32_t block_check_E8B9(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xE8B9, 7);
  f.stz16(f.dp(0x00));                                 // STZ $00
  f.ldx16(0x05FA);                                     // LDX #$05FA
sum:
  FORM_BLOCK(f, 0xE8BE, 22);
  f.lda16(f.lngx(0x306004));                           // LDA $306004,X
  f.clc();                                             // CLC
  f.adc16(f.dp(0x00));                                 // ADC $00
  f.sta16(f.dp(0x00));                                 // STA $00
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  if (f.bpl()) goto sum;                               // BPL $E8BE
  FORM_BLOCK(f, 0xE8CB, 12);
  f.lda16(f.dp(0x00));                                 // LDA $00
  f.cmp16(f.lng(save_ram::kChecksum));                 // CMP $306002
  if (f.bne()) goto invalid;                           // BNE $E8DE
  FORM_BLOCK(f, 0xE8D3, 11);
  f.lda16(f.lng(save_ram::kMarker));                   // LDA $306006
  f.cmp16(save_ram::kValidMarker);                     // CMP #$1234
  if (f.bne()) goto invalid;                           // BNE $E8DE
  FORM_BLOCK(f, 0xE8DC, 8);
  f.clc();                                             // CLC
  return f.rtl(0xE8DD);                                // RTL
invalid:
  FORM_BLOCK(f, 0xE8DE, 8);
  f.sec();                                             // SEC
  return f.rtl(0xE8DF);                                // RTL
}

// $84:FCF1: the mark check word against the two mark words; on a mismatch
// $67F0-$67F5 become 0.
template <uint8_t B>
uint32_t mark_check_FCF1(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFCF1, 18);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.stz16(f.abs(0x19FE));                              // STZ $19FE
  f.ldx16(0x0000);                                     // LDX #$0000
sum:
  FORM_BLOCK(f, 0xFCFA, 27);
  f.lda16(f.abs(0x19FE));                              // LDA $19FE
  f.clc();                                             // CLC
  f.adc16(f.lngx(save_ram::kMarks));                   // ADC $3067F2,X
  f.sta16(f.abs(0x19FE));                              // STA $19FE
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0004);                                     // CPX #$0004
  if (f.bne()) goto sum;                               // BNE $FCFA
  FORM_BLOCK(f, 0xFD0C, 8);
  f.cmp16(f.lng(save_ram::kMarkCheck));                // CMP $3067F0
  if (f.beq()) goto done;                              // BEQ $FD23
  FORM_BLOCK(f, 0xFD12, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x0000);                                     // LDA #$0000
clear:
  FORM_BLOCK(f, 0xFD18, 15);
  f.sta16(f.lngx(save_ram::kMarkCheck));               // STA $3067F0,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0006);                                     // CPX #$0006
  if (f.bne()) goto clear;                             // BNE $FD18
done:
  FORM_BLOCK(f, 0xFD23, 10);
  f.plb();                                             // PLB
  return f.rtl(0xFD24);                                // RTL
}

// $FDD7 from its first instruction on, its first block already charged (by
// the flag fix itself, or by the dialog close that runs on into it).
template <class F>
uint32_t flag_fix_from_FDD7(F &f) {
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x06);                                        // AND #$06
  f.cmp8(0x04);                                        // CMP #$04
  if (f.bne()) goto done;                              // BNE $FDE7
  FORM_BLOCK(f, 0xFDE1, 8);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0xF9);                                        // AND #$F9
  f.sta8(f.dp(0x85));                                  // STA $85
done:
  FORM_BLOCK(f, 0xFDE7, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xFDE9);                                // RTS
}

template <uint8_t B>
uint32_t flag_fix_FDD7(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFDD7, 12);
  return flag_fix_from_FDD7(f);
}

// $FDC5: the twelve dialog sprites to X $80, Y $E0, tile $80, attributes
// $E0 (through the caller's data bank), state 0, then the flag fix.
template <uint8_t B>
uint32_t dialog_close_FDC5(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFDC5, 6);
  f.lda16(0xE080);                                     // LDA #$E080
  f.ldx16(0x0000);                                     // LDX #$0000
hide:
  FORM_BLOCK(f, 0xFDCB, 15);
  f.sta16(f.abx_w(0x03D0));                            // STA $03D0,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0030);                                     // CPX #$0030
  if (f.bne()) goto hide;                              // BNE $FDCB
  FORM_BLOCK(f, 0xFDD5, 16);
  f.stz16(f.dp(0x7B));                                 // STZ $7B
  return flag_fix_from_FDD7(f);                        // runs on into $FDD7
}

template <uint8_t B>
constexpr form::Target kFlagFix =
    form::variant(Frame<B>::at(0xFDD7), form::kM0X0, form::twin<B>(bank_04_FDD7_M0X0, bank_84_FDD7_M0X0));
template <uint8_t B>
constexpr form::Target kDialogClose =
    form::variant(Frame<B>::at(0xFDC5), form::kM0X0, form::twin<B>(bank_04_FDC5_M0X0, bank_84_FDC5_M0X0));

// $FD25: one step of the erase dialog. Closed: Y, A, L and R held (the
// two pads' held words ORed give exactly $40B0) open it. Open, on the two
// accepted-press words ORed: Right alone (bit 8) goes to choice 1, Left
// alone (bit 9) to choice 2, each moving the cursor with sound $2C; B or
// Start (bit 15 or 12) confirms: choice 2 clears the whole block first
// (sound $29), either choice closes.
template <uint8_t B>
uint32_t erase_dialog_FD25(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFD25, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.lda16(f.dp(0x7B));                                 // LDA $7B
  if (f.bne()) goto open;                              // BNE $FD50
  FORM_BLOCK(f, 0xFD2C, 15);
  f.lda16(f.abs(0x0020));                              // LDA $0020
  f.ora16(f.abs(0x0022));                              // ORA $0022
  f.cmp16(0x40B0);                                     // CMP #$40B0
  if (f.bne()) goto not_opened;                        // BNE $FD4D
  FORM_BLOCK(f, 0xFD37, 8);
  FORM_TRY(f.jsl(0xFD37, kObjectsRestart));            // JSL $858FD8
  FORM_BLOCK(f, 0xFD3B, 10);
  f.inc16(f.dp(0x7B));                                 // INC $7B
  f.ldx16(0x0000);                                     // LDX #$0000
show:
  FORM_BLOCK(f, 0xFD40, 20);
  f.lda16(f.abx(0xFDEA));                              // LDA $FDEA,X
  f.sta16(f.abx_w(0x03D0));                            // STA $03D0,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0030);                                     // CPX #$0030
  if (f.bne()) goto show;                              // BNE $FD40
not_opened:
  FORM_BLOCK(f, 0xFD4D, 3);
  goto leave;                                          // JMP $FDC3
open:
  FORM_BLOCK(f, 0xFD50, 16);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.ora16(f.dp(0x6C));                                 // ORA $6C
  f.and16(0x0300);                                     // AND #$0300
  f.cmp16(0x0100);                                     // CMP #$0100
  if (f.beq()) goto lower;                             // BEQ $FD6D
  FORM_BLOCK(f, 0xFD5C, 5);
  f.cmp16(0x0200);                                     // CMP #$0200
  if (f.beq()) goto raise;                             // BEQ $FD84
  FORM_BLOCK(f, 0xFD61, 13);
  f.lda16(f.dp(0x6A));                                 // LDA $6A
  f.ora16(f.dp(0x6C));                                 // ORA $6C
  f.and16(0x9000);                                     // AND #$9000
  if (f.bne()) goto confirm;                           // BNE $FD9E
  FORM_BLOCK(f, 0xFD6A, 3);
  goto leave;                                          // JMP $FDC3
lower:
  FORM_BLOCK(f, 0xFD6D, 8);
  f.lda16(f.dp(0x7B));                                 // LDA $7B
  f.dec_a16();                                         // DEC A
  if (f.beq()) goto leave;                             // BEQ $FDC3
  FORM_BLOCK(f, 0xFD72, 23);
  f.sta16(f.dp(0x7B));                                 // STA $7B
  f.lda16(0x70B0);                                     // LDA #$70B0
  f.sta16(f.abs(0x03FC));                              // STA $03FC
  f.lda16(0x002C);                                     // LDA #$002C
  FORM_TRY(f.jsl(0xFD7D, kSoundRequest));              // JSL $81F5A7
  FORM_BLOCK(f, 0xFD81, 3);
  goto leave;                                          // JMP $FDC3
raise:
  FORM_BLOCK(f, 0xFD84, 11);
  f.lda16(f.dp(0x7B));                                 // LDA $7B
  f.inc_a16();                                         // INC A
  f.cmp16(0x0003);                                     // CMP #$0003
  if (f.beq()) goto leave;                             // BEQ $FDC3
  FORM_BLOCK(f, 0xFD8C, 23);
  f.sta16(f.dp(0x7B));                                 // STA $7B
  f.lda16(0x7088);                                     // LDA #$7088
  f.sta16(f.abs(0x03FC));                              // STA $03FC
  f.lda16(0x002C);                                     // LDA #$002C
  FORM_TRY(f.jsl(0xFD97, kSoundRequest));              // JSL $81F5A7
  FORM_BLOCK(f, 0xFD9B, 3);
  goto leave;                                          // JMP $FDC3
confirm:
  FORM_BLOCK(f, 0xFD9E, 9);
  f.lda16(f.dp(0x7B));                                 // LDA $7B
  f.cmp16(0x0002);                                     // CMP #$0002
  if (f.bne()) goto close;                             // BNE $FDC0
  FORM_BLOCK(f, 0xFDA5, 6);
  FORM_TRY(f.jsr(0xFDA5, kFlagFix<B>));                // JSR $FDD7
  FORM_BLOCK(f, 0xFDA8, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x0000);                                     // LDA #$0000
erase:
  FORM_BLOCK(f, 0xFDAE, 15);
  f.sta16(f.lngx(save_ram::kBlock));                   // STA $306000,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(save_ram::kBlockBytes);                      // CPX #$0800
  if (f.bne()) goto erase;                             // BNE $FDAE
  FORM_BLOCK(f, 0xFDB9, 11);
  f.lda16(0x0029);                                     // LDA #$0029
  FORM_TRY(f.jsl(0xFDBC, kSoundRequest));              // JSL $81F5A7
close:
  FORM_BLOCK(f, 0xFDC0, 6);
  FORM_TRY(f.jsr(0xFDC0, kDialogClose<B>));            // JSR $FDC5
leave:
  FORM_BLOCK(f, 0xFDC3, 10);
  f.plb();                                             // PLB
  return f.rtl(0xFDC4);                                // RTL
}

}  // namespace

FORM_FUNCTION(84, E8B9, M0X0, block_check_E8B9)
FORM_FUNCTION(84, FCF1, M0X0, mark_check_FCF1)
FORM_FUNCTION(04, FD25, M0X0, erase_dialog_FD25)
FORM_FUNCTION(84, FD25, M0X0, erase_dialog_FD25)
FORM_FUNCTION(04, FDC5, M0X0, dialog_close_FDC5)
FORM_FUNCTION(84, FDC5, M0X0, dialog_close_FDC5)
FORM_FUNCTION(04, FDD7, M0X0, flag_fix_FDD7)
FORM_FUNCTION(84, FDD7, M0X0, flag_fix_FDD7)

FORM_ALIAS(84, E8B9, bank_84_E8B9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FCF1, bank_84_FCF1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(04, FD25, bank_04_FD25_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FD25, bank_84_FD25_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(04, FDC5, bank_04_FDC5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FDC5, bank_84_FDC5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(04, FDD7, bank_04_FDD7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FDD7, bank_84_FDD7_M0X0, nullptr, nullptr, nullptr)
