// The angle table build and the general angle routine.
//
// $F722 gives the direction of a 16-bit vector (x, y) in 1/256 turn: the
// smaller magnitude over the larger, through the hardware divider (both
// first halved until the larger is at most $100), indexes the arctangent
// table at $7F:0000; the octant (bit 0 y negative, bit 1 x negative, bit 2
// |x| < |y|) picks from the cartridge's octant tables at $81:F7C3 (negate)
// and $81:F7CB (base angle). The axes are fixed: $00 along +y (and for the
// zero vector), $40 along +x, $80 along -y, $C0 along -x.
//
// $E4B3 unpacks the arctangent table and fills the 64 x 64 byte table at
// $7F:9000 with the angle of every (i, j), i the row and j the column:
// $F722 (i, j) on and above the diagonal, $40 - $F722 (j, i) below it.
//
// Both yield to the deadline only at their entries, so the build can be
// left to the interpreter at any of its 4,096 calls of $F722.
#include "game/course/angle_lookup.h"

#include "game/asset_loading/unpack.h"
#include "game/form.h"

namespace {

using form::kM0X0;
using form::Rt;
using form::variant;

constexpr form::Target kUnpack = variant(0x84E09E, kM0X0, bank_84_E09E_M0X0);
constexpr form::Target kAngle = variant(0x81F722, kM0X0, bank_81_F722_M0X0);

template <uint8_t B>
uint32_t angle_table_E4B3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE4B3, 20);
  f.rep(0x30);                        // REP #$30
  f.lda16(0x00C6);                    // LDA #$00C6
  f.ldx16(0x0000);                    // LDX #$0000
  f.ldy16(0x1F46);                    // LDY #$1F46
  FORM_TRY(f.jsl(0xE4BE, kUnpack));   // JSL $84E09E  $C6:1F46 to $7F:0000
  FORM_STEP(f, 7);  // $E4C2
  f.ldx16(0x0000);                    // LDX #$0000   offset i * 64 + j
  f.stz16(f.dp(0x10));                // STZ $10      i
row:
  FORM_STEP(f, 4);  // $E4C7
  f.stz16(f.dp(0x12));                // STZ $12      j
column:
  FORM_STEP(f, 14);  // $E4C9
  f.phx16();                          // PHX
  f.ldy16(f.dp(0x12));                // LDY $12
  f.cpy16(f.dp(0x10));                // CPY $10
  if (f.bcc()) goto below;            // BCC $E4DC
  FORM_STEP(f, 14);  // $E4D0
  f.ldx16(f.dp(0x10));                // LDX $10
  f.phy16();                          // PHY
  FORM_TRY(f.jsr(0xE4D3, kAngle));    // JSR $F722    (i, j)
  FORM_STEP(f, 16);  // $E4D6
  f.rep(0x10);                        // REP #$10
  f.ply16();                          // PLY
  f.plx16();                          // PLX
  goto store;                         // BRA $E4EE
below:
  FORM_STEP(f, 18);  // $E4DC
  f.ldx16(f.dp(0x12));                // LDX $12
  f.ldy16(f.dp(0x10));                // LDY $10
  f.phy16();                          // PHY
  FORM_TRY(f.jsr(0xE4E1, kAngle));    // JSR $F722    (j, i)
  FORM_STEP(f, 21);  // $E4E4
  f.rep(0x10);                        // REP #$10
  f.ply16();                          // PLY
  f.plx16();                          // PLX
  f.sec();                            // SEC
  f.sbc8(0x40);                       // SBC #$40
  f.eor8(0xFF);                       // EOR #$FF
  f.inc_a8();                         // INC A        $40 - angle
store:
  FORM_STEP(f, 19);  // $E4EE
  f.sta8(f.lngx(0x7F9000));           // STA $7F9000,X
  f.inx();                            // INX
  f.rep(0x30);                        // REP #$30
  f.lda16(f.dp(0x12));                // LDA $12
  f.cmp16(0x003F);                    // CMP #$003F
  if (f.beq()) goto next_row;         // BEQ $E500
  FORM_STEP(f, 10);  // $E4FC
  f.inc16(f.dp(0x12));                // INC $12
  goto column;                        // BRA $E4C9
next_row:
  FORM_STEP(f, 11);  // $E500
  f.lda16(f.dp(0x10));                // LDA $10
  f.inc_a16();                        // INC A
  f.cmp16(0x0040);                    // CMP #$0040
  if (f.beq()) goto done;             // BEQ $E50C
  FORM_STEP(f, 7);  // $E508
  f.sta16(f.dp(0x10));                // STA $10
  goto row;                           // BRA $E4C7
done:
  FORM_STEP(f, 6);  // $E50C
  return f.rtl(0xE50C);               // RTL
}

// $F722, x in X and y in Y; returns with M and X set, the angle in A.
template <uint8_t B>
uint32_t angle_F722(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF722, 8);
  f.stz16(f.dp(0x04));                // STZ $04      octant code
  f.tya16();                          // TYA
  if (f.beq()) goto y_zero;           // BEQ $F79D
  FORM_STEP(f, 2);  // $F727
  if (f.bpl()) goto y_positive;       // BPL $F72F
  FORM_STEP(f, 12);  // $F729
  f.eor16(0xFFFF);                    // EOR #$FFFF
  f.inc_a16();                        // INC A
  f.inc16(f.dp(0x04));                // INC $04      bit 0: y negative
y_positive:
  FORM_STEP(f, 10);  // $F72F
  f.sta16(f.dp(0x06));                // STA $06      |y|
  f.tay();                            // TAY
  f.txa16();                          // TXA
  if (f.beq()) goto x_zero;           // BEQ $F7AF
  FORM_STEP(f, 2);  // $F735
  if (f.bpl()) goto x_positive;       // BPL $F73F
  FORM_STEP(f, 19);  // $F737
  f.eor16(0xFFFF);                    // EOR #$FFFF
  f.inc_a16();                        // INC A
  f.inc16(f.dp(0x04));                // INC $04
  f.inc16(f.dp(0x04));                // INC $04      bit 1: x negative
x_positive:
  FORM_STEP(f, 6);  // $F73F
  f.cmp16(f.dp(0x06));                // CMP $06
  if (f.bcc()) goto x_smaller;        // BCC $F749
  FORM_STEP(f, 11);  // $F743
  f.sta16(f.dp(0x06));                // STA $06      larger: |x|
  f.sty16(f.dp(0x0A));                // STY $0A      smaller: |y|
  goto reduce;                        // BRA $F750
x_smaller:
  FORM_STEP(f, 14);  // $F749
  f.sta16(f.dp(0x0A));                // STA $0A      smaller: |x|
  f.lda16(0x0004);                    // LDA #$0004
  f.tsb16(f.dp(0x04));                // TSB $04      bit 2: |x| < |y|
reduce:
  FORM_STEP(f, 7);  // $F750
  f.stz16(f.dp(0x08));                // STZ $08
  f.lda16(0x0100);                    // LDA #$0100
halve:
  FORM_STEP(f, 6);  // $F755
  f.cmp16(f.dp(0x06));                // CMP $06
  if (f.bcs()) goto divide;           // BCS $F761
  FORM_STEP(f, 24);  // $F759
  f.lsr16(f.dp(0x06));                // LSR $06
  f.lsr16(f.dp(0x0A));                // LSR $0A
  f.ror16(f.dp(0x08));                // ROR $08      the bit shifted out
  goto halve;                         // BRA $F755
divide:
  FORM_STEP(f, 42);  // $F761
  f.lda16(f.dp(0x09));                // LDA $09      smaller * 256
  f.sta16(f.abs(0x4204));             // STA $4204    WRDIVL/H
  f.lda16(f.dp(0x06));                // LDA $06
  f.sta16(f.abs(0x4206));             // STA $4206    WRDIVB (and HTIMEL)
  // NOP x 7: the divider's time, in the block's count.
  f.ldx16(f.abs(0x4214));             // LDX $4214    quotient
  f.cpx16(0x0100);                    // CPX #$0100
  if (f.bcc()) goto look_up;          // BCC $F77D
  FORM_STEP(f, 3);  // $F77A
  f.ldx16(0x00FF);                    // LDX #$00FF
look_up:
  FORM_STEP(f, 21);  // $F77D
  f.sep(0x30);                        // SEP #$30
  f.lda8(f.lngx(0x7F0000));           // LDA $7F0000,X  arctangent
  f.ldx8(f.dp(0x04));                 // LDX $04
  f.pha8();                           // PHA
  f.lda8(f.lngx(0x81F7C3));           // LDA $81F7C3,X  negate?
  if (f.beq()) goto add;              // BEQ $F796
  FORM_STEP(f, 21);  // $F78C
  f.pla8();                           // PLA
  f.eor8(0xFF);                       // EOR #$FF
  f.inc_a8();                         // INC A
  f.clc();                            // CLC
  f.adc8(f.rd8(f.lngx(0x81F7CB)));    // ADC $81F7CB,X  base angle
  return f.rts(0xF795);               // RTS
add:
  FORM_STEP(f, 17);  // $F796
  f.pla8();                           // PLA
  f.clc();                            // CLC
  f.adc8(f.rd8(f.lngx(0x81F7CB)));    // ADC $81F7CB,X
  return f.rts(0xF79C);               // RTS
y_zero:
  FORM_STEP(f, 4);  // $F79D
  f.txa16();                          // TXA
  if (f.beq()) goto zero;             // BEQ $F7AA
  FORM_STEP(f, 5);  // $F7A0
  f.sep(0x30);                        // SEP #$30
  if (f.bmi()) goto minus_x;          // BMI $F7A7
  FORM_STEP(f, 8);  // $F7A4
  f.lda8(0x40);                       // LDA #$40
  return f.rts(0xF7A6);               // RTS
minus_x:
  FORM_STEP(f, 8);  // $F7A7
  f.lda8(0xC0);                       // LDA #$C0
  return f.rts(0xF7A9);               // RTS
zero:
  FORM_STEP(f, 11);  // $F7AA
  f.sep(0x30);                        // SEP #$30
  f.lda8(0x00);                       // LDA #$00
  return f.rts(0xF7AE);               // RTS
x_zero:
  FORM_STEP(f, 8);  // $F7AF
  f.sep(0x30);                        // SEP #$30
  f.lda8(f.dp(0x04));                 // LDA $04      y negative?
  if (f.beq()) goto along_y;          // BEQ $F7B7
  FORM_STEP(f, 2);  // $F7B5
  f.lda8(0x80);                       // LDA #$80
along_y:
  FORM_STEP(f, 6);  // $F7B7
  return f.rts(0xF7B7);               // RTS
}

}  // namespace

FORM_FUNCTION(81, E4B3, M0X0, angle_table_E4B3)
FORM_FUNCTION(81, F722, M0X0, angle_F722)

FORM_ALIAS(81, E4B3, bank_81_E4B3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F722, bank_81_F722_M0X0, nullptr, nullptr, nullptr)
