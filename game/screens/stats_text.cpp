// The statistics screen's text and tile writers (bank $85): the border
// line, the three text printers and the text output they share, the row
// buffer fill, and the row uploads of the vertical blank.
//
// A text is a list of tile words ended by $FFFF. The table $C2FD holds the
// mask words: ORed into the texts (offsets 8 and $14), ORed into the second
// set of blinking rows ($14, $16), ANDed into the first ($18, $1A). The
// blink counter dp $88 runs 1 to 10 and back to 0: counts 1-5 take the
// first mask, 6-10 the second.
//
// VRAM through 16-bit stores to $2116 (address) and $2118 (data); VMAIN is
// the set-up's $80. Data bank $85: low-RAM words, the PPU, and this ROM
// bank's tables; D is 0.
#include "game/form.h"
#include "game/screens/stats_screen.h"

using form::kM0X0;
using form::variant;

namespace {

template <uint8_t B>
using Rt = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kTextOut = variant(0x85BDC4, kM0X0, bank_85_BDC4_M0X0);

// $85:BD8D: 28 words $289E from the VRAM address the caller set.
template <uint8_t B>
uint32_t border_BD8D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBD8D, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x289E);                                     // LDA #$289E
word:
  FORM_BLOCK(f, 0xBD93, 12);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.cpx16(0x001C);                                     // CPX #$001C
  if (f.bne()) goto word;                              // BNE $BD93
  FORM_BLOCK(f, 0xBD9C, 6);
  return f.rts(0xBD9C);                                // RTS
}

// $85:BD9D: the text at the word $BEC4 + 2 x $0150.
template <uint8_t B>
uint32_t text_BD9D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBD9D, 22);
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abx(0xBEC4));                              // LDA $BEC4,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xBDA6, kTextOut));                   // JSR $BDC4
  FORM_BLOCK(f, 0xBDA9, 6);
  return f.rts(0xBDA9);                                // RTS
}

// $85:BDAA: the text at the word $BF26 + 2 x ($0152 - 1).
template <uint8_t B>
uint32_t text_BDAA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBDAA, 24);
  f.lda16(f.abs(0x0152));                              // LDA $0152
  f.dec_a16();                                         // DEC A
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abx(0xBF26));                              // LDA $BF26,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xBDB4, kTextOut));                   // JSR $BDC4
  FORM_BLOCK(f, 0xBDB7, 6);
  return f.rts(0xBDB7);                                // RTS
}

// $85:BDB8: the text at the word $BFA0 + $0030.
template <uint8_t B>
uint32_t text_BDB8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBDB8, 20);
  f.lda16(f.abs(0x0030));                              // LDA $0030
  f.tax();                                             // TAX
  f.lda16(f.abx(0xBFA0));                              // LDA $BFA0,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xBDC0, kTextOut));                   // JSR $BDC4
  FORM_BLOCK(f, 0xBDC3, 6);
  return f.rts(0xBDC3);                                // RTS
}

// $85:BDC4: X = text, Y = mask offset; each word ORed with the mask goes
// to VRAM until one comes out $FFFF.
template <uint8_t B>
uint32_t text_out_BDC4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
word:
  FORM_BLOCK(f, 0xBDC4, 15);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.ora16(f.aby(0xC2FD));                              // ORA $C2FD,Y
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto done;                              // BEQ $BDD7
  FORM_BLOCK(f, 0xBDCF, 12);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto word;                                           // JMP $BDC4
done:
  FORM_BLOCK(f, 0xBDD7, 6);
  return f.rts(0xBDD7);                                // RTS
}

// $85:C42B: the 64 words $0180-$01FF := $202F.
template <uint8_t B>
uint32_t row_fill_C42B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC42B, 6);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(0x202F);                                     // LDA #$202F
word:
  FORM_BLOCK(f, 0xC431, 15);
  f.sta16(f.aby_w(0x0180));                            // STA $0180,Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0080);                                     // CPY #$0080
  if (f.bne()) goto word;                              // BNE $C431
  FORM_BLOCK(f, 0xC43B, 6);
  return f.rts(0xC43B);                                // RTS
}

// $85:C726: the 26 words $0180-$01B3 to the VRAM word dp $64, unless the
// fade word $0048 is set.
template <uint8_t B>
uint32_t row_upload_C726(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC726, 7);
  f.lda16(f.abs(0x0048));                              // LDA $0048
  if (f.bne()) goto done;                              // BNE $C740
  FORM_BLOCK(f, 0xC72B, 12);
  f.lda16(f.dp(0x64));                                 // LDA $64
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
word:
  FORM_BLOCK(f, 0xC733, 19);
  f.lda16(f.abx(0x0180));                              // LDA $0180,X
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0034);                                     // CPX #$0034
  if (f.bne()) goto word;                              // BNE $C733
done:
  FORM_BLOCK(f, 0xC740, 6);
  return f.rts(0xC740);                                // RTS
}

// $85:C741: the rows $1800 (to dp $8A) and, with game type 0, $1840 (to
// dp $8C), each word ANDed with the mask $C2FD+$18 or +$1A.
template <uint8_t B>
uint32_t blink_and_C741(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC741, 16);
  f.inc16(f.dp(0x88));                                 // INC $88
  f.lda16(f.dp(0x88));                                 // LDA $88
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.bcs()) goto second_mask;                       // BCS $C750
  FORM_BLOCK(f, 0xC74A, 6);
  f.ldy16(0x0018);                                     // LDY #$0018
  goto first_row;                                      // JMP $C75A
second_mask:
  FORM_BLOCK(f, 0xC750, 8);
  f.ldy16(0x001A);                                     // LDY #$001A
  f.cmp16(0x000A);                                     // CMP #$000A
  if (f.bne()) goto first_row;                         // BNE $C75A
  FORM_BLOCK(f, 0xC758, 4);
  f.stz16(f.dp(0x88));                                 // STZ $88
first_row:
  FORM_BLOCK(f, 0xC75A, 12);
  f.lda16(f.dp(0x8A));                                 // LDA $8A
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
first_word:
  FORM_BLOCK(f, 0xC762, 24);
  f.lda16(f.abx(0x1800));                              // LDA $1800,X
  f.and16(f.aby(0xC2FD));                              // AND $C2FD,Y
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0034);                                     // CPX #$0034
  if (f.bne()) goto first_word;                        // BNE $C762
  FORM_BLOCK(f, 0xC772, 6);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.bne()) goto done;                              // BNE $C78E
  FORM_BLOCK(f, 0xC776, 12);
  f.lda16(f.dp(0x8C));                                 // LDA $8C
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
second_word:
  FORM_BLOCK(f, 0xC77E, 24);
  f.lda16(f.abx(0x1840));                              // LDA $1840,X
  f.and16(f.aby(0xC2FD));                              // AND $C2FD,Y
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0034);                                     // CPX #$0034
  if (f.bne()) goto second_word;                       // BNE $C77E
done:
  FORM_BLOCK(f, 0xC78E, 6);
  return f.rts(0xC78E);                                // RTS
}

// $85:C78F: the same rows ORed with the mask $C2FD+$14 or +$16, each to
// its VRAM word less $0BFE.
template <uint8_t B>
uint32_t blink_or_C78F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC78F, 16);
  f.inc16(f.dp(0x88));                                 // INC $88
  f.lda16(f.dp(0x88));                                 // LDA $88
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.bcs()) goto second_mask;                       // BCS $C79E
  FORM_BLOCK(f, 0xC798, 6);
  f.ldy16(0x0014);                                     // LDY #$0014
  goto first_row;                                      // JMP $C7A8
second_mask:
  FORM_BLOCK(f, 0xC79E, 8);
  f.ldy16(0x0016);                                     // LDY #$0016
  f.cmp16(0x000A);                                     // CMP #$000A
  if (f.bne()) goto first_row;                         // BNE $C7A8
  FORM_BLOCK(f, 0xC7A6, 4);
  f.stz16(f.dp(0x88));                                 // STZ $88
first_row:
  FORM_BLOCK(f, 0xC7A8, 17);
  f.lda16(f.dp(0x8A));                                 // LDA $8A
  f.sec();                                             // SEC
  f.sbc16(0x0BFE);                                     // SBC #$0BFE
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
first_word:
  FORM_BLOCK(f, 0xC7B4, 24);
  f.lda16(f.abx(0x1800));                              // LDA $1800,X
  f.ora16(f.aby(0xC2FD));                              // ORA $C2FD,Y
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0034);                                     // CPX #$0034
  if (f.bne()) goto first_word;                        // BNE $C7B4
  FORM_BLOCK(f, 0xC7C4, 6);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.bne()) goto done;                              // BNE $C7E4
  FORM_BLOCK(f, 0xC7C8, 17);
  f.lda16(f.dp(0x8C));                                 // LDA $8C
  f.sec();                                             // SEC
  f.sbc16(0x0BFE);                                     // SBC #$0BFE
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.ldx16(0x0000);                                     // LDX #$0000
second_word:
  FORM_BLOCK(f, 0xC7D4, 24);
  f.lda16(f.abx(0x1840));                              // LDA $1840,X
  f.ora16(f.aby(0xC2FD));                              // ORA $C2FD,Y
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0034);                                     // CPX #$0034
  if (f.bne()) goto second_word;                       // BNE $C7D4
done:
  FORM_BLOCK(f, 0xC7E4, 6);
  return f.rts(0xC7E4);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, BD8D, M0X0, border_BD8D)
FORM_FUNCTION(85, BD9D, M0X0, text_BD9D)
FORM_FUNCTION(85, BDAA, M0X0, text_BDAA)
FORM_FUNCTION(85, BDB8, M0X0, text_BDB8)
FORM_FUNCTION(85, BDC4, M0X0, text_out_BDC4)
FORM_FUNCTION(85, C42B, M0X0, row_fill_C42B)
FORM_FUNCTION(85, C726, M0X0, row_upload_C726)
FORM_FUNCTION(85, C741, M0X0, blink_and_C741)
FORM_FUNCTION(85, C78F, M0X0, blink_or_C78F)

FORM_ALIAS(85, BD8D, bank_85_BD8D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BD9D, bank_85_BD9D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BDAA, bank_85_BDAA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BDB8, bank_85_BDB8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BDC4, bank_85_BDC4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, C42B, bank_85_C42B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, C726, bank_85_C726_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, C741, bank_85_C741_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, C78F, bank_85_C78F_M0X0, nullptr, nullptr, nullptr)
