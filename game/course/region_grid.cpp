// The course region grid builder $FBB4 and its cell direction routine
// $FD22.
//
// $FBB4, for the course c = $0124, with the data bank on this ROM bank:
//   1. fills the region plane $7F:5000-$5FFF through $81:F5F8 (the ROM's
//      fill byte; nothing when $0E50 is set);
//   2. takes the shape and point lists: bank $C6 words at $FF9B + 2c and
//      $FFCB + 2c, or (with $0E68 set) the 3-byte pointers at $08:847B + 3c
//      and $08:84C6 + 3c;
//   3. paints each shape-list entry (kind, column, row, parameters; $FF
//      ends the list) with region number = entry number, through the
//      handler table at $FD5D;
//   4. reads one point per shape (x/8, y/8, tag) into $0900, $0A00 and
//      $0800, and closes the points into a loop (entry count = entry 0);
//   5. for courses below 20 sets bit 7 over the rectangle of $80D4 + 6c;
//   6. gives every point, the closing one first, the direction byte at
//      $0801 + 2i toward the point of the region found at a cell computed
//      from the point's column minus its y;
//   7. gives every cell with a region other than $7F the direction byte at
//      $7F:4000 toward its region's point.
//
// A shape list without shapes, or a rectangle of width or height 0, would
// make the 16-bit counters run 65,536 times over work RAM and the I/O
// registers; the builder reads no points for the first and marks nothing
// for the second.
#include "game/asset_loading/unpack.h"
#include "game/course/angle_lookup.h"
#include "game/course/region_grid.h"
#include "game/form.h"
#include "game/mode_setup/course_words.h"

using form::Rt;
using form::Target;
using form::twin;
using form::variant;

namespace {

// The octant angle lookup: (X, Y) = (dx, dy) to a direction in A's high
// byte.
constexpr Target kAngle = variant(0x81F638, form::kM0X0, bank_81_F638_M0X0);
constexpr Target kFill = variant(0x81F5F8, form::kM0X0, bank_81_F5F8_M0X0);

template <uint8_t B>
constexpr Target kShapeHandlers[7] = {
    variant(B << 16 | 0xFD6B, form::kM0X0, twin<B>(bank_01_FD6B_M0X0, bank_81_FD6B_M0X0)),
    variant(B << 16 | 0xFD9C, form::kM0X0, twin<B>(bank_01_FD9C_M0X0, bank_81_FD9C_M0X0)),
    variant(B << 16 | 0xFDC8, form::kM0X0, twin<B>(bank_01_FDC8_M0X0, bank_81_FDC8_M0X0)),
    variant(B << 16 | 0xFDF4, form::kM0X0, twin<B>(bank_01_FDF4_M0X0, bank_81_FDF4_M0X0)),
    variant(B << 16 | 0xFE20, form::kM0X0, twin<B>(bank_01_FE20_M0X0, bank_81_FE20_M0X0)),
    variant(B << 16 | 0xFE4C, form::kM0X0, twin<B>(bank_01_FE4C_M0X0, bank_81_FE4C_M0X0)),
    variant(B << 16 | 0xFE81, form::kM0X0, twin<B>(bank_01_FE81_M0X0, bank_81_FE81_M0X0)),
};

template <uint8_t B>
uint32_t build_region_grid_FBB4(CpuState *cpu) {
  uint16_t count = 0, width = 0, height = 0;
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFBB4, 20);
  f.rep(0x20);                                         // REP #$20
  f.ldx16(0x5000);                                     // LDX #$5000
  f.lda16(0x007F);                                     // LDA #$007F
  f.ldy16(0x1000);                                     // LDY #$1000
  FORM_TRY(f.jsl(0xFBBF, kFill));                      // JSL $81F5F8
  FORM_BLOCK(f, 0xFBC3, 16);
  f.lda16(f.abs(0x0124));                              // LDA $0124
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abs(0x0E68));                              // LDA $0E68
  if (f.bne()) goto far_lists;                         // BNE $FBE0
  FORM_BLOCK(f, 0xFBCD, 32);
  f.lda16(f.abx(0xFF9B));                              // LDA $FF9B,X
  f.sta16(f.dp(0x08));                                 // STA $08
  f.lda16(0x00C6);                                     // LDA #$00C6
  f.sta16(f.dp(0x0A));                                 // STA $0A
  f.sta16(f.dp(0x0E));                                 // STA $0E
  f.lda16(f.abx(0xFFCB));                              // LDA $FFCB,X
  f.sta16(f.dp(0x0C));                                 // STA $0C
  goto shapes;                                         // BRA $FBFB
far_lists:
  FORM_BLOCK(f, 0xFBE0, 6);
  FORM_TRY(f.jsr(0xFBE0, variant(B << 16 | 0xE64A, form::kM0X0,
                                 twin<B>(bank_01_E64A_M0X0, bank_81_E64A_M0X0))));  // JSR $E64A
  FORM_BLOCK(f, 0xFBE3, 40);
  f.lda16(f.lngx(0x08847B));                           // LDA $08847B,X
  f.sta16(f.dp(0x08));                                 // STA $08
  f.lda16(f.lngx(0x08847D));                           // LDA $08847D,X
  f.sta16(f.dp(0x0A));                                 // STA $0A
  f.lda16(f.lngx(0x0884C6));                           // LDA $0884C6,X
  f.sta16(f.dp(0x0C));                                 // STA $0C
  f.lda16(f.lngx(0x0884C8));                           // LDA $0884C8,X
  f.sta16(f.dp(0x0E));                                 // STA $0E
shapes:
  FORM_BLOCK(f, 0xFBFB, 8);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.stz16(f.abs(0x0148));                              // STZ $0148
shape_loop:
  FORM_BLOCK(f, 0xFC01, 15);
  f.lda16(f.indly(0x08));                              // LDA [$08],Y
  f.and16(0x00FF);                                     // AND #$00FF
  f.cmp16(0x00FF);                                     // CMP #$00FF
  if (f.beq()) goto points;                            // BEQ $FC29
  FORM_BLOCK(f, 0xFC0B, 53);
  f.tax();                                             // TAX
  f.iny();                                             // INY
  f.lda16(f.indly(0x08));                              // LDA [$08],Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.pha16();                                           // PHA
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.dp(0x06));                                 // STA $06
  f.pla16();                                           // PLA
  f.and16(0xFF00);                                     // AND #$FF00
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.tsb16(f.dp(0x06));                                 // TSB $06
  // JSR ($FD5D,X): kinds 0 to 13 reach handler kind / 2; the table words
  // past them run in the interpreter.
  if (cpu->x < 14)
    FORM_TRY(f.jsr(0xFC1F, kShapeHandlers<B>[cpu->x >> 1]));
  else
    FORM_TRY(f.jsr_x(0xFC1F, 0xFD5D, nullptr, 0));
  FORM_BLOCK(f, 0xFC22, 14);
  f.rep(0x20);                                         // REP #$20
  f.inc16(f.abs(0x0148));                              // INC $0148
  goto shape_loop;                                     // BRA $FC01
points:
  FORM_BLOCK(f, 0xFC29, 15);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.abs(0x0148));                              // LDA $0148
  count = cpu->a;
  f.sta16(f.dp(0x00));                                 // STA $00
  if (count == 0) goto close_points;
point_loop:
  FORM_BLOCK(f, 0xFC34, 82);
  f.lda16(f.indly(0x0C));                              // LDA [$0C],Y
  f.and16(0x00FF);                                     // AND #$00FF
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.sta16(f.abx_w(0x0900));                            // STA $0900,X
  f.lda16(f.indly(0x0C));                              // LDA [$0C],Y
  f.xba();                                             // XBA
  f.and16(0x00FF);                                     // AND #$00FF
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.sta16(f.abx_w(0x0A00));                            // STA $0A00,X
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.lda16(f.indly(0x0C));                              // LDA [$0C],Y
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.abx_w(0x0800));                            // STA $0800,X
  f.iny();                                             // INY
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.dec16(f.dp(0x00));                                 // DEC $00
  if (f.bne()) goto point_loop;                        // BNE $FC34
close_points:
  FORM_BLOCK(f, 0xFC5C, 32);
  f.lda16(f.abs(0x0900));                              // LDA $0900
  f.sta16(f.abx_w(0x0900));                            // STA $0900,X
  f.lda16(f.abs(0x0A00));                              // LDA $0A00
  f.sta16(f.abx_w(0x0A00));                            // STA $0A00,X
  f.lda16(f.abs(0x0124));                              // LDA $0124
  f.cmp16(0x0014);                                     // CMP #$0014
  if (f.bcs()) goto point_pass;                        // BCS $FCB5
  FORM_BLOCK(f, 0xFC70, 60);
  f.asl_a16();                                         // ASL A
  f.clc();                                             // CLC
  f.adc16(f.abs(0x0124));                              // ADC $0124
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abx(0x80D4));                              // LDA $80D4,X
  f.sta16(f.abs(0x014A));                              // STA $014A
  f.lda16(f.abx(0x80D6));                              // LDA $80D6,X
  f.sta16(f.dp(0x06));                                 // STA $06
  f.lda16(f.abx(0x80D8));                              // LDA $80D8,X
  f.and16(0x00FF);                                     // AND #$00FF
  width = cpu->a;
  f.sta16(f.dp(0x02));                                 // STA $02
  f.lda16(f.abx(0x80D9));                              // LDA $80D9,X
  f.and16(0x00FF);                                     // AND #$00FF
  height = cpu->a;
  f.sta16(f.dp(0x04));                                 // STA $04
  f.ldx16(f.dp(0x06));                                 // LDX $06
  if (height == 0) goto point_pass;
rect_row:
  FORM_BLOCK(f, 0xFC94, 7);
  f.ldy16(f.dp(0x02));                                 // LDY $02
  f.sep(0x20);                                         // SEP #$20
  if (width == 0) goto rect_row_end;
rect_cell:
  FORM_BLOCK(f, 0xFC98, 18);
  f.lda8(f.lngx(0x7F5000));                            // LDA $7F5000,X
  f.ora8(0x80);                                        // ORA #$80
  f.sta8(f.lngx(0x7F5000));                            // STA $7F5000,X
  f.inx();                                             // INX
  f.dey();                                             // DEY
  if (f.bne()) goto rect_cell;                         // BNE $FC98
rect_row_end:
  FORM_BLOCK(f, 0xFCA6, 27);
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x06));                                 // LDA $06
  f.clc();                                             // CLC
  f.adc16(0x0040);                                     // ADC #$0040
  f.sta16(f.dp(0x06));                                 // STA $06
  f.tax();                                             // TAX
  f.dec16(f.dp(0x04));                                 // DEC $04
  if (f.bne()) goto rect_row;                          // BNE $FC94
point_pass:
  FORM_BLOCK(f, 0xFCB5, 9);
  f.lda16(f.abs(0x0148));                              // LDA $0148
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
point_direction:
  FORM_BLOCK(f, 0xFCBA, 96);
  f.lda16(f.abx(0x0900));                              // LDA $0900,X
  f.sta16(f.dp(0x14));                                 // STA $14
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.sta16(f.dp(0x12));                                 // STA $12
  f.sec();                                             // SEC
  f.sbc16(f.abx(0x0A00));                              // SBC $0A00,X
  f.sta16(f.dp(0x16));                                 // STA $16
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.and16(0xFFC0);                                     // AND #$FFC0
  f.ora16(f.dp(0x12));                                 // ORA $12
  f.phx16();                                           // PHX
  f.tax();                                             // TAX
  f.lda16(f.lngx(0x7F5000));                           // LDA $7F5000,X
  f.and16(0x007F);                                     // AND #$007F
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abx(0x0A00));                              // LDA $0A00,X
  f.sec();                                             // SEC
  f.sbc16(f.dp(0x16));                                 // SBC $16
  f.tay();                                             // TAY
  f.lda16(f.abx(0x0900));                              // LDA $0900,X
  f.sec();                                             // SEC
  f.sbc16(f.dp(0x14));                                 // SBC $14
  f.tax();                                             // TAX
  FORM_TRY(f.jsl(0xFCEB, kAngle));                     // JSL $81F638
  FORM_BLOCK(f, 0xFCEF, 25);
  f.plx16();                                           // PLX
  f.sep(0x20);                                         // SEP #$20
  f.xba();                                             // XBA
  f.sta8(f.abx_w(0x0801));                             // STA $0801,X
  f.rep(0x20);                                         // REP #$20
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  if (f.bpl()) goto point_direction;                   // BPL $FCBA
  FORM_BLOCK(f, 0xFCFC, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
cell_top:
  FORM_BLOCK(f, 0xFCFF, 3);
  f.rep(0x20);                                         // REP #$20
  FORM_BLOCK(f, 0xFD01, 14);
  f.lda16(f.lngx(0x7F5000));                           // LDA $7F5000,X
  f.and16(0x007F);                                     // AND #$007F
  f.cmp16(0x007F);                                     // CMP #$007F
  if (f.beq()) goto cell_next;                         // BEQ $FD19
  FORM_BLOCK(f, 0xFD0D, 10);
  f.asl_a16();                                         // ASL A
  f.tay();                                             // TAY
  FORM_TRY(f.jsr(0xFD0F, variant(B << 16 | 0xFD22, form::kM0X0,
                                 twin<B>(bank_01_FD22_M0X0, bank_81_FD22_M0X0))));  // JSR $FD22
  FORM_BLOCK(f, 0xFD12, 11);
  f.sep(0x20);                                         // SEP #$20
  f.xba();                                             // XBA
  f.sta8(f.lngx(0x7F4000));                            // STA $7F4000,X
cell_next:
  FORM_BLOCK(f, 0xFD19, 7);
  f.inx();                                             // INX
  f.cpx16(0x1000);                                     // CPX #$1000
  if (f.bne()) goto cell_top;                          // BNE $FCFF
  FORM_BLOCK(f, 0xFD1F, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xFD21);                                // RTS
}

// $FD22: X = cell, Y = 2 x region. $12 = dx and $14 = Y = dy from the
// cell's centre (16 x column + 8, 16 x row + 8) to the region's point; the
// angle lookup's result in A; X kept.
template <uint8_t B>
uint32_t cell_direction_FD22(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFD22, 96);
  f.lda16(f.aby(0x0900));                              // LDA $0900,Y
  f.sta16(f.dp(0x12));                                 // STA $12
  f.lda16(f.aby(0x0A00));                              // LDA $0A00,Y
  f.sta16(f.dp(0x14));                                 // STA $14
  f.txa16();                                           // TXA
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.and16(0x03F0);                                     // AND #$03F0
  f.clc();                                             // CLC
  f.adc16(0x0008);                                     // ADC #$0008
  f.sec();                                             // SEC
  f.sbc16(f.dp(0x14));                                 // SBC $14
  f.eor16(0xFFFF);                                     // EOR #$FFFF
  f.inc_a16();                                         // INC A
  f.sta16(f.dp(0x14));                                 // STA $14
  f.tay();                                             // TAY
  f.txa16();                                           // TXA
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.and16(0x03F0);                                     // AND #$03F0
  f.clc();                                             // CLC
  f.adc16(0x0008);                                     // ADC #$0008
  f.sec();                                             // SEC
  f.sbc16(f.dp(0x12));                                 // SBC $12
  f.eor16(0xFFFF);                                     // EOR #$FFFF
  f.inc_a16();                                         // INC A
  f.sta16(f.dp(0x12));                                 // STA $12
  f.phx16();                                           // PHX
  f.tax();                                             // TAX
  FORM_TRY(f.jsl(0xFD57, kAngle));                     // JSL $81F638
  FORM_BLOCK(f, 0xFD5B, 11);
  f.plx16();                                           // PLX
  return f.rts(0xFD5C);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, FBB4, M0X0, build_region_grid_FBB4)
FORM_FUNCTION(81, FBB4, M0X0, build_region_grid_FBB4)
FORM_FUNCTION(01, FD22, M0X0, cell_direction_FD22)
FORM_FUNCTION(81, FD22, M0X0, cell_direction_FD22)

FORM_ALIAS(01, FBB4, bank_01_FBB4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FBB4, bank_81_FBB4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FD22, bank_01_FD22_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FD22, bank_81_FD22_M0X0, nullptr, nullptr, nullptr)
