// The Mode 7 screen (bank $85): its vertical-blank routine, the order
// position of the player's racer, and the tilemap updates drawn while that
// racer holds one of the first three positions.
//
// Each vertical blank sends colours 0-31 from $7F:4800, the BG1 scroll,
// the matrix, the centre and the HDMA enable from their shadows; then, for
// positions 1 to 3 only, colours 40-47 from $01D0 and one tilemap update:
// the alternating six-row pattern while dp $8E is below $0350, the square
// with the position strings from $0350 on.
//
// The Mode 7 tilemap is the low byte of the VRAM words $0000-$3FFF (128 by
// 128); the tilemap routines set VMAIN to $00 and write $2118 only. A tile
// string is a run of rows, each a run of tile bytes ended by $FF.
//
// Data bank $85 ($0000-$1FFF: low work RAM, $8000 on: ROM); D is 0.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"
#include "game/screens/mode7_screen.h"

using form::kM0X0;
using form::kM1X0;
using form::variant;

namespace {

template <uint8_t B>
using Rt = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kColour = {0x859EC4, {bank_85_9EC4_M0X0, nullptr, bank_85_9EC4_M1X0, nullptr}};
constexpr form::Target kOrderPosition = {0x85994E, {bank_85_994E_M0X0, nullptr, nullptr, bank_85_994E_M1X1}};
constexpr form::Target kPattern = variant(0x85B9F1, kM0X0, bank_85_B9F1_M0X0);
constexpr form::Target kSquare = variant(0x85BA16, kM0X0, bank_85_BA16_M0X0);
constexpr form::Target kSelector = variant(0x85BA81, kM0X0, bank_85_BA81_M0X0);
constexpr form::Target kRows = variant(0x85BA92, kM1X0, bank_85_BA92_M1X0);

// $85:989F: vertical blank, far entry.
template <uint8_t B>
uint32_t vblank_989F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x989F, 31);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2121));                               // STA $2121   CGADD = 0
  f.ldx16(0x4800);                                     // LDX #$4800
  f.ldy16(0x0000);                                     // LDY #$0000
  FORM_TRY(f.jsr(0x98AF, kColour));                    // JSR $9EC4
  goto colours_sent;
next_colour:
  FORM_BLOCK(f, 0x98AF, 6);
  FORM_TRY(f.jsr(0x98AF, kColour));                    // JSR $9EC4
colours_sent:
  FORM_BLOCK(f, 0x98B2, 5);
  f.cpy16(0x0040);                                     // CPY #$0040
  if (f.bne()) goto next_colour;                       // BNE $98AF
  FORM_BLOCK(f, 0x98B7, 137);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(f.dp(0x73));                                  // LDA $73
  f.sta8(f.abs(0x210D));                               // STA $210D   BG1HOFS
  f.lda8(f.dp(0x74));                                  // LDA $74
  f.sta8(f.abs(0x210D));                               // STA $210D
  f.lda8(f.dp(0x84));                                  // LDA $84
  f.sta8(f.abs(0x210E));                               // STA $210E   BG1VOFS
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.sta8(f.abs(0x210E));                               // STA $210E
  for (uint16_t i = 0; i < 8; i++) {
    f.lda8(f.abs((uint16_t)(0x0190 + i)));             // LDA $0190+i
    f.sta8(f.abs((uint16_t)(0x211B + i / 2)));         // STA $211B+i/2   M7A-M7D
  }
  f.lda8(f.dp(0x75));                                  // LDA $75
  f.sta8(f.abs(0x211F));                               // STA $211F   M7X
  f.lda8(f.dp(0x76));                                  // LDA $76
  f.sta8(f.abs(0x211F));                               // STA $211F
  f.lda8(f.dp(0x81));                                  // LDA $81
  f.sta8(f.abs(0x2120));                               // STA $2120   M7Y
  f.lda8(f.dp(0x82));                                  // LDA $82
  f.sta8(f.abs(0x2120));                               // STA $2120
  f.lda8(f.abs(0x19CC));                               // LDA $19CC
  f.sta8(f.abs(0x420C));                               // STA $420C   HDMAEN
  FORM_TRY(f.jsr(0x9917, kOrderPosition));             // JSR $994E
  FORM_BLOCK(f, 0x991A, 5);
  f.cpx16(0x0006);                                     // CPX #$0006
  if (f.bcs()) goto done;                              // BCS $994C
  FORM_BLOCK(f, 0x991F, 11);
  f.sep(0x30);                                         // SEP #$30
  f.lda8(0x28);                                        // LDA #$28
  f.sta8(f.abs(0x2121));                               // STA $2121   CGADD = 40
  f.ldx8(0x10);                                        // LDX #$10
podium_colours:
  FORM_BLOCK(f, 0x9928, 24);
  f.lda8(f.abx(0x01C0));                               // LDA $01C0,X
  f.sta8(f.abs(0x2122));                               // STA $2122
  f.inx();                                             // INX
  f.lda8(f.abx(0x01C0));                               // LDA $01C0,X
  f.sta8(f.abs(0x2122));                               // STA $2122
  f.inx();                                             // INX
  f.cpx8(0x20);                                        // CPX #$20
  if (f.bne()) goto podium_colours;                    // BNE $9928
  FORM_BLOCK(f, 0x993A, 12);
  f.rep(0x30);                                         // REP #$30
  f.lda16(f.dp(0x8E));                                 // LDA $8E
  f.cmp16(0x0350);                                     // CMP #$0350
  if (f.bcs()) goto square;                            // BCS $9949
  FORM_BLOCK(f, 0x9943, 6);
  FORM_TRY(f.jsr(0x9943, kPattern));                   // JSR $B9F1
  FORM_BLOCK(f, 0x9946, 3);
  goto done;                                           // JMP $994C
square:
  FORM_BLOCK(f, 0x9949, 6);
  FORM_TRY(f.jsr(0x9949, kSquare));                    // JSR $BA16
done:
  FORM_BLOCK(f, 0x994C, 10);
  f.plb();                                             // PLB
  return f.rtl(0x994D);                                // RTL
}

// $85:994E: X = the offset in the order table $0F70 of the first word that
// is the player's racer slot: $1000 or $1100 with game type 0, $1100 with
// type 4, $1000 otherwise. The scan has no end of its own: without a match
// it reads on through the rest of the bank and the next one.
template <uint8_t B>
uint32_t order_position_994E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x994E, 13);
  f.rep(0x30);                                         // REP #$30
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(f.abs(0x002E));                              // LDA $002E
  if (f.beq()) goto either;                            // BEQ $9977
  FORM_BLOCK(f, 0x9958, 5);
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto second;                            // BEQ $996A
first:
  FORM_BLOCK(f, 0x995D, 10);
  f.lda16(f.abx(0x0F70));                              // LDA $0F70,X
  f.cmp16(0x1000);                                     // CMP #$1000
  if (f.beq()) goto found;                             // BEQ $9989
  FORM_BLOCK(f, 0x9965, 7);
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto first;                                          // JMP $995D
second:
  FORM_BLOCK(f, 0x996A, 10);
  f.lda16(f.abx(0x0F70));                              // LDA $0F70,X
  f.cmp16(0x1100);                                     // CMP #$1100
  if (f.beq()) goto found;                             // BEQ $9989
  FORM_BLOCK(f, 0x9972, 7);
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto second;                                         // JMP $996A
either:
  FORM_BLOCK(f, 0x9977, 10);
  f.lda16(f.abx(0x0F70));                              // LDA $0F70,X
  f.cmp16(0x1000);                                     // CMP #$1000
  if (f.beq()) goto found;                             // BEQ $9989
  FORM_BLOCK(f, 0x997F, 5);
  f.cmp16(0x1100);                                     // CMP #$1100
  if (f.beq()) goto found;                             // BEQ $9989
  FORM_BLOCK(f, 0x9984, 7);
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto either;                                         // JMP $9977
found:
  FORM_BLOCK(f, 0x9989, 6);
  return f.rts(0x9989);                                // RTS
}

// $85:B9F1: counts its calls in dp $77; on the seventh it writes the six
// rows of the pattern dp $79 selects (table $9F19) from dp $70, moves dp
// $70 to row 41, column 51 and switches the pattern.
template <uint8_t B>
uint32_t pattern_B9F1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB9F1, 16);
  f.inc16(f.dp(0x77));                                 // INC $77
  f.lda16(f.dp(0x77));                                 // LDA $77
  f.cmp16(0x0007);                                     // CMP #$0007
  if (f.bne()) goto done;                              // BNE $BA15
  FORM_BLOCK(f, 0xB9FA, 29);
  f.stz16(f.dp(0x77));                                 // STZ $77
  f.lda16(0x0006);                                     // LDA #$0006
  f.sta16(f.dp(0x7B));                                 // STA $7B
  f.ldx16(f.dp(0x79));                                 // LDX $79
  f.lda16(f.abx(0x9F19));                              // LDA $9F19,X
  f.sep(0x20);                                         // SEP #$20
  FORM_TRY(f.jsr(0xBA08, kRows));                      // JSR $BA92
  FORM_BLOCK(f, 0xBA0B, 16);
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x14B3);                                     // LDA #$14B3
  f.sta16(f.dp(0x70));                                 // STA $70
  FORM_TRY(f.jsr(0xBA12, kSelector));                  // JSR $BA81
done:
  FORM_BLOCK(f, 0xBA15, 6);
  return f.rts(0xBA15);                                // RTS
}

// $85:BA16: tile $6F over rows 37-48, columns 43-54; the string of the
// racer's position (table $9FD3) at row 12, column 12; the fixed string at
// $9FD9 at row 14, column 7.
template <uint8_t B>
uint32_t square_BA16(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBA16, 16);
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x12AB);                                     // LDA #$12AB
  f.sta16(f.dp(0x70));                                 // STA $70
  f.sep(0x20);                                         // SEP #$20
  f.ldy16(0x0000);                                     // LDY #$0000
row:
  FORM_BLOCK(f, 0xBA22, 21);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda8(f.dp(0x70));                                  // LDA $70
  f.sta8(f.abs(0x2116));                               // STA $2116
  f.lda8(f.dp(0x71));                                  // LDA $71
  f.sta8(f.abs(0x2117));                               // STA $2117
  f.stz8(f.abs(0x2115));                               // STZ $2115   step after the low byte
cell:
  FORM_BLOCK(f, 0xBA32, 13);
  f.lda8(0x6F);                                        // LDA #$6F
  f.sta8(f.abs(0x2118));                               // STA $2118
  f.inx();                                             // INX
  f.cpx16(0x000C);                                     // CPX #$000C
  if (f.beq()) goto row_done;                          // BEQ $BA40
  FORM_BLOCK(f, 0xBA3D, 3);
  goto cell;                                           // JMP $BA32
row_done:
  FORM_BLOCK(f, 0xBA40, 26);
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x70));                                 // LDA $70
  f.clc();                                             // CLC
  f.adc16(0x0080);                                     // ADC #$0080
  f.sta16(f.dp(0x70));                                 // STA $70
  f.sep(0x20);                                         // SEP #$20
  f.iny();                                             // INY
  f.cpy16(0x000C);                                     // CPY #$000C
  if (f.bne()) goto row;                               // BNE $BA22
  FORM_BLOCK(f, 0xBA52, 23);
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dp(0x7B));                                 // STA $7B
  f.lda16(0x060C);                                     // LDA #$060C
  f.sta16(f.dp(0x70));                                 // STA $70
  FORM_TRY(f.jsr(0xBA5E, kOrderPosition));             // JSR $994E
  FORM_BLOCK(f, 0xBA61, 14);
  f.lda16(f.abx(0x9FD3));                              // LDA $9FD3,X
  f.sep(0x20);                                         // SEP #$20
  FORM_TRY(f.jsr(0xBA66, kRows));                      // JSR $BA92
  FORM_BLOCK(f, 0xBA69, 31);
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dp(0x7B));                                 // STA $7B
  f.lda16(0x0707);                                     // LDA #$0707
  f.sta16(f.dp(0x70));                                 // STA $70
  f.lda16(f.abs(0x9FD9));                              // LDA $9FD9
  f.sep(0x20);                                         // SEP #$20
  FORM_TRY(f.jsr(0xBA7A, kRows));                      // JSR $BA92
  FORM_BLOCK(f, 0xBA7D, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xBA7F);                                // RTS
}

// $85:BA81: the pattern selector dp $79 steps by 2 and goes back to 0 when
// it reaches 4.
template <uint8_t B>
uint32_t selector_BA81(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBA81, 17);
  f.ldx16(f.dp(0x79));                                 // LDX $79
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.stx16(f.dp(0x79));                                 // STX $79
  f.cpx16(0x0004);                                     // CPX #$0004
  if (f.beq()) goto wrap;                              // BEQ $BA8D
done:
  FORM_BLOCK(f, 0xBA8C, 6);
  return f.rts(0xBA8C);                                // RTS
wrap:
  FORM_BLOCK(f, 0xBA8D, 7);
  f.stz16(f.dp(0x79));                                 // STZ $79
  goto done;                                           // JMP $BA8C
}

// $85:BA92 (8-bit A, 16-bit index): dp $7B rows of the tile string at the
// whole accumulator, the first at the VRAM word dp $70, each next one
// $0080 words on.
template <uint8_t B>
uint32_t rows_BA92(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBA92, 5);
  f.tax();                                             // TAX
  f.ldy16(0x0000);                                     // LDY #$0000
row:
  FORM_BLOCK(f, 0xBA96, 20);
  f.lda8(f.dp(0x70));                                  // LDA $70
  f.sta8(f.abs(0x2116));                               // STA $2116
  f.lda8(f.dp(0x71));                                  // LDA $71
  f.sta8(f.abs(0x2117));                               // STA $2117
  f.lda8(0x00);                                        // LDA #$00
  f.sta8(f.abs(0x2115));                               // STA $2115   step after the low byte
tile:
  FORM_BLOCK(f, 0xBAA5, 8);
  f.lda8(f.abx(0x0000));                               // LDA $0000,X
  f.cmp8(0xFF);                                        // CMP #$FF
  if (f.beq()) goto row_end;                           // BEQ $BAB3
  FORM_BLOCK(f, 0xBAAC, 9);
  f.sta8(f.abs(0x2118));                               // STA $2118
  f.inx();                                             // INX
  goto tile;                                           // JMP $BAA5
row_end:
  FORM_BLOCK(f, 0xBAB3, 31);
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.abs(0x0070));                              // LDA $0070
  f.clc();                                             // CLC
  f.adc16(0x0080);                                     // ADC #$0080
  f.sta16(f.abs(0x0070));                              // STA $0070
  f.sep(0x20);                                         // SEP #$20
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.cpy16(f.dp(0x7B));                                 // CPY $7B
  if (f.bne()) goto row;                               // BNE $BA96
  FORM_BLOCK(f, 0xBAC7, 6);
  return f.rts(0xBAC7);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, 989F, M0X0, vblank_989F)
FORM_FUNCTION(85, 994E, M0X0, order_position_994E)
FORM_FUNCTION(85, 994E, M1X1, order_position_994E)
FORM_FUNCTION(85, B9F1, M0X0, pattern_B9F1)
FORM_FUNCTION(85, BA16, M0X0, square_BA16)
FORM_FUNCTION(85, BA81, M0X0, selector_BA81)
FORM_FUNCTION(85, BA92, M1X0, rows_BA92)

FORM_ALIAS(85, 989F, bank_85_989F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 994E, bank_85_994E_M0X0, nullptr, nullptr, bank_85_994E_M1X1)
FORM_ALIAS(85, B9F1, bank_85_B9F1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BA16, bank_85_BA16_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BA81, bank_85_BA81_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BA92, nullptr, nullptr, bank_85_BA92_M1X0, nullptr)
