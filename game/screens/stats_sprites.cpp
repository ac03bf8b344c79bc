// The statistics screen's sprites (bank $85): the per-frame sprite update
// called by the screen's interpreted logic, the tile words of sprites 64 on
// and the row of six sprites 72-77 of the picture build.
//
// `OamBuffer` entry n at $0200 + 4n: X position, Y position, then the tile
// and attribute word; bit 8 of X sits in the high table at $0400 + n / 4.
// Low-RAM words go through the data bank; D is 0.
//
// Work words of the sprite update (24 entries, i = 0, 2, ..., 46):
//   $1908+i/$1909+i  vertical speed, fraction then whole byte
//   $1938+i          vertical fraction; $1939+i the step of this call
//   $1968+i/$1969+i  horizontal speed (bit 7 of the whole byte: leftward)
//   $1998+i          horizontal fraction; $1999+i the step of this call
//   $1904            animation column of the tile table $AB43 (0, 2, 4)
//   $19C8, $19CA     offset of the first moving entry, its speed index
#include "game/form.h"
#include "game/screens/stats_screen.h"
#include "game/sprites/object_sprites.h"

using form::kM1X0;
using form::variant;

namespace {

template <uint8_t B>
using Rt = form::Rt<B, form::SplitReturnRules>;

// The sprite-buffer steppers and the high-table flip. The motion loop calls
// $B940 and $B94A with an 8-bit A.
constexpr form::Target kNextX = {0x85B940, {bank_85_B940_M0X0, nullptr, bank_85_B940_M1X0, nullptr}};
constexpr form::Target kNextY = {0x85B945, {bank_85_B945_M0X0, nullptr, bank_85_B945_M1X0, nullptr}};
constexpr form::Target kFlipHighX = variant(0x85B94A, kM1X0, bank_85_B94A_M1X0);

// $85:AAA6 (entry; its first loop starts at $AA9E): A = tile word of the
// entry at X, Y = its offset in the table $AB43. Writes the tile words up
// to entry 79 (a zero table word goes back to the column $1904), steps the
// column, then moves entries from $19C8 on by their speeds until the speed
// index reaches $30.
template <uint8_t B>
uint32_t sprite_update_AAA6(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  goto tile;
restart:
  FORM_BLOCK(f, 0xAA9E, 5);
  f.ldy16(f.abs(0x1904));                              // LDY $1904
next_word:
  FORM_BLOCK(f, 0xAAA1, 7);
  f.lda16(f.aby(0xAB43));                              // LDA $AB43,Y
  if (f.beq()) goto restart;                           // BEQ $AA9E
tile:
  FORM_BLOCK(f, 0xAAA6, 12);
  f.sta16(f.abx_w(0x0202));                            // STA $0202,X
  FORM_TRY(f.jsr(0xAAA9, kNextY));                     // JSR $B945
  FORM_BLOCK(f, 0xAAAC, 6);
  FORM_TRY(f.jsr(0xAAAC, kNextX));                     // JSR $B940
  FORM_BLOCK(f, 0xAAAF, 9);
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpx16(0x0140);                                     // CPX #$0140
  if (f.bne()) goto next_word;                         // BNE $AAA1
  FORM_BLOCK(f, 0xAAB6, 26);
  f.inc16(f.abs(0x1904));                              // INC $1904
  f.inc16(f.abs(0x1904));                              // INC $1904
  f.lda16(f.abs(0x1904));                              // LDA $1904
  f.cmp16(0x0006);                                     // CMP #$0006
  if (f.bne()) goto motion_start;                      // BNE $AAC7
  FORM_BLOCK(f, 0xAAC4, 5);
  f.stz16(f.abs(0x1904));                              // STZ $1904
motion_start:
  FORM_BLOCK(f, 0xAAC7, 13);
  f.sep(0x20);                                         // SEP #$20
  f.ldx16(f.abs(0x19C8));                              // LDX $19C8
  f.ldy16(f.abs(0x19CA));                              // LDY $19CA
motion:
  FORM_BLOCK(f, 0xAACF, 58);
  f.lda8(f.aby(0x1938));                               // LDA $1938,Y
  f.clc();                                             // CLC
  f.adc8(f.aby(0x1908));                               // ADC $1908,Y
  f.sta8(f.aby_w(0x1938));                             // STA $1938,Y
  f.lda8(f.aby(0x1909));                               // LDA $1909,Y
  f.adc8(0x00);                                        // ADC #$00
  f.sta8(f.aby_w(0x1939));                             // STA $1939,Y   vertical step
  f.lda8(f.aby(0x1998));                               // LDA $1998,Y
  f.clc();                                             // CLC
  f.adc8(f.aby(0x1968));                               // ADC $1968,Y
  f.sta8(f.aby_w(0x1998));                             // STA $1998,Y
  f.lda8(f.aby(0x1969));                               // LDA $1969,Y
  f.adc8(0x00);                                        // ADC #$00
  f.sta8(f.aby_w(0x1999));                             // STA $1999,Y   horizontal step
  f.lda8(f.aby(0x1999));                               // LDA $1999,Y
  if (f.bmi()) goto leftward;                          // BMI $AB0E
  // Rightward: a carry out of the X byte crossed a multiple of 256.
  FORM_BLOCK(f, 0xAAF8, 20);
  f.stz8(f.dp(0x96));                                  // STZ $96
  f.lda8(f.abx(0x0200));                               // LDA $0200,X
  f.clc();                                             // CLC
  f.adc8(f.aby(0x1999));                               // ADC $1999,Y
  f.sta8(f.abx_w(0x0200));                             // STA $0200,X
  if (f.bcc()) goto vertical;                          // BCC $AB23
  FORM_BLOCK(f, 0xAB06, 10);
  f.phy16();                                           // PHY
  FORM_TRY(f.jsr(0xAB07, kFlipHighX));                 // JSR $B94A
  FORM_BLOCK(f, 0xAB0A, 8);
  f.ply16();                                           // PLY
  goto vertical;                                       // JMP $AB23
leftward:
  // Leftward: no carry is a borrow below a multiple of 256.
  FORM_BLOCK(f, 0xAB0E, 22);
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.dp(0x96));                                  // STA $96
  f.lda8(f.abx(0x0200));                               // LDA $0200,X
  f.clc();                                             // CLC
  f.adc8(f.aby(0x1999));                               // ADC $1999,Y
  f.sta8(f.abx_w(0x0200));                             // STA $0200,X
  if (f.bcs()) goto vertical;                          // BCS $AB23
  FORM_BLOCK(f, 0xAB1E, 10);
  f.phy16();                                           // PHY
  FORM_TRY(f.jsr(0xAB1F, kFlipHighX));                 // JSR $B94A
  FORM_BLOCK(f, 0xAB22, 5);
  f.ply16();                                           // PLY
vertical:
  FORM_BLOCK(f, 0xAB23, 19);
  f.lda8(f.abx(0x0201));                               // LDA $0201,X
  f.clc();                                             // CLC
  f.adc8(f.aby(0x1939));                               // ADC $1939,Y
  f.sta8(f.abx_w(0x0201));                             // STA $0201,X
  f.cmp8(0xF0);                                        // CMP #$F0
  if (f.bcc()) goto next_sprite;                       // BCC $AB36
  FORM_BLOCK(f, 0xAB31, 7);
  f.lda8(0xFF);                                        // LDA #$FF
  f.sta8(f.abx_w(0x0201));                             // STA $0201,X   below the picture
next_sprite:
  FORM_BLOCK(f, 0xAB36, 10);
  f.iny();                                             // INY
  f.iny();                                             // INY
  FORM_TRY(f.jsr(0xAB38, kNextX));                     // JSR $B940
  FORM_BLOCK(f, 0xAB3B, 5);
  f.cpy16(0x0030);                                     // CPY #$0030
  if (f.bne()) goto motion;                            // BNE $AACF
  FORM_BLOCK(f, 0xAB40, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xAB42);                                // RTS
}

// $85:BD72: X = offset into the list table $BE44; the list's words up to
// its $FFFF become the tile words of sprites 64, 65, ...
template <uint8_t B>
uint32_t sprite_tiles_BD72(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBD72, 10);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.abx(0xBE44));                              // LDA $BE44,X
  f.tax();                                             // TAX
next:
  FORM_BLOCK(f, 0xBD79, 10);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto done;                              // BEQ $BD8C
  FORM_BLOCK(f, 0xBD81, 16);
  f.sta16(f.aby_w(0x0302));                            // STA $0302,Y
  f.inx();                                             // INX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xBD86, kNextY));                     // JSR $B945
  FORM_BLOCK(f, 0xBD89, 3);
  goto next;                                           // JMP $BD79
done:
  FORM_BLOCK(f, 0xBD8C, 6);
  return f.rts(0xBD8C);                                // RTS
}

// $85:BDD8: sprites 72-77 large, at the six positions from $BF7C+Y; their
// tile word is $BF94 + 2 x $0150, or the six words from $BF94 when $0150
// is 3.
template <uint8_t B>
uint32_t sprite_row_BDD8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBDD8, 11);
  f.lda16(0xAAAA);                                     // LDA #$AAAA
  f.sta16(f.abs(0x0412));                              // STA $0412   high table, sprites 72-79
  f.ldx16(0x0000);                                     // LDX #$0000
position:
  FORM_BLOCK(f, 0xBDE1, 17);
  f.lda16(f.aby(0xBF7C));                              // LDA $BF7C,Y
  f.sta16(f.abx_w(0x0320));                            // STA $0320,X
  FORM_TRY(f.jsr(0xBDE7, kNextX));                     // JSR $B940
  FORM_BLOCK(f, 0xBDEA, 9);
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpx16(0x0018);                                     // CPX #$0018
  if (f.bne()) goto position;                          // BNE $BDE1
  FORM_BLOCK(f, 0xBDF1, 13);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.cmp16(0x0003);                                     // CMP #$0003
  if (f.beq()) goto six_words;                         // BEQ $BE0D
  FORM_BLOCK(f, 0xBDFC, 9);
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abx(0xBF94));                              // LDA $BF94,X
one_word:
  FORM_BLOCK(f, 0xBE01, 12);
  f.sta16(f.aby_w(0x0322));                            // STA $0322,Y
  FORM_TRY(f.jsr(0xBE04, kNextY));                     // JSR $B945
  FORM_BLOCK(f, 0xBE07, 5);
  f.cpy16(0x0018);                                     // CPY #$0018
  if (f.bne()) goto one_word;                          // BNE $BE01
  FORM_BLOCK(f, 0xBE0C, 6);
  return f.rts(0xBE0C);                                // RTS
six_words:
  FORM_BLOCK(f, 0xBE0D, 6);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0000);                                     // LDY #$0000
word:
  FORM_BLOCK(f, 0xBE13, 21);
  f.lda16(f.abx(0xBF94));                              // LDA $BF94,X
  f.sta16(f.aby_w(0x0322));                            // STA $0322,Y
  f.inx();                                             // INX
  f.inx();                                             // INX
  FORM_TRY(f.jsr(0xBE1B, kNextY));                     // JSR $B945
  FORM_BLOCK(f, 0xBE1E, 5);
  f.cpy16(0x0018);                                     // CPY #$0018
  if (f.bne()) goto word;                              // BNE $BE13
  FORM_BLOCK(f, 0xBE23, 6);
  return f.rts(0xBE23);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, AAA6, M0X0, sprite_update_AAA6)
FORM_FUNCTION(85, BD72, M0X0, sprite_tiles_BD72)
FORM_FUNCTION(85, BDD8, M0X0, sprite_row_BDD8)

FORM_ALIAS(85, AAA6, bank_85_AAA6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BD72, bank_85_BD72_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, BDD8, bank_85_BDD8_M0X0, nullptr, nullptr, nullptr)
