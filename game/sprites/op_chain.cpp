// The object op chain of bank $00. The object loop points X at a list of
// operation addresses and calls the first; each operation does its share
// for the object whose record address is dp $B4 and jumps through the list
// to the next one (JMP ($0000,X)); the image handler at the end writes the
// sprites and returns to the loop:
//   $FE02 move, $CF0B screen words, $CCF1 XOR mask, $C2E5 view descriptor,
//   $C3C4 view selection (calls $C42A and $C40C), $BD76 one sprite.
// The data bank is $00 or $80 throughout: the tables are bank-0 ROM, and
// the high-table store of $BD76 lands in bank DB + 1.
#include "game/sprites/object_sprites.h"
#include "game/sprites/sprite_form.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kScreenWords = variant(0x00CF0B, kM0X0, Sub_00CF0B_M0X0);
constexpr form::Target kMask = variant(0x00CCF1, kM0X0, Sub_00CCF1_M0X0);
constexpr form::Target kViewDescriptor = variant(0x00C2E5, kM0X0, Sub_00C2E5_M0X0);
constexpr form::Target kViewSelection = variant(0x00C3C4, kM0X0, Sub_00C3C4_M0X0);
constexpr form::Target kOneSprite = variant(0x00BD76, kM0X0, Sub_00BD76_M0X0);
constexpr form::Target kSpecialView = variant(0x00C40C, kM0X0, bank_00_C40C_M0X0);
constexpr form::Target kSizeShift = variant(0x00C42A, kM0X0, bank_00_C42A_M0X0);

// $FE02: the X and Y velocities (+$22, +$24, signed 1/256 pixel) added to
// the 24-bit positions +$17..+$19 and +$1B..+$1D, the top byte taking the
// sign extension in Y.
template <uint8_t B>
uint32_t move_FE02(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFE02, 11);
  f.phx16();                                           // PHX
  f.ldx16(f.dp(0xB4));                                 // LDX $B4
                                                       // BRA $FE20
  FORM_BLOCK(f, 0xFE20, 10);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.dpx(0x22));                                // LDA $22,X
  if (f.bpl()) goto add_x;                             // BPL $FE28
  FORM_BLOCK(f, 0xFE27, 2);
  f.dey();                                             // DEY
add_x:
  FORM_BLOCK(f, 0xFE28, 38);
  f.clc();                                             // CLC
  f.adc16(f.dpx(0x17));                                // ADC $17,X
  f.sta16(f.dpx(0x17));                                // STA $17,X
  f.sep(0x20);                                         // SEP #$20
  f.tya8();                                            // TYA
  f.adc8(f.dpx(0x19));                                 // ADC $19,X
  f.sta8(f.dpx(0x19));                                 // STA $19,X
  f.rep(0x20);                                         // REP #$20
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.dpx(0x24));                                // LDA $24,X
  if (f.bpl()) goto add_y;                             // BPL $FE3E
  FORM_BLOCK(f, 0xFE3D, 2);
  f.dey();                                             // DEY
add_y:
  FORM_BLOCK(f, 0xFE3E, 43);
  f.clc();                                             // CLC
  f.adc16(f.dpx(0x1B));                                // ADC $1B,X
  f.sta16(f.dpx(0x1B));                                // STA $1B,X
  f.sep(0x20);                                         // SEP #$20
  f.tya8();                                            // TYA
  f.adc8(f.dpx(0x1D));                                 // ADC $1D,X
  f.sta8(f.dpx(0x1D));                                 // STA $1D,X
  f.rep(0x20);                                         // REP #$20
  f.plx16();                                           // PLX
  f.inx();                                             // INX
  f.inx();                                             // INX
  return sprites::next_op(f, 0xFE4F, kScreenWords);    // JMP ($0000,X)
}

// $CF0B: dp $1C/$1E = object X/Y - 256; size value by +$92 from $DD35 into
// +$06 and dp $18.
template <uint8_t B>
uint32_t screen_words_CF0B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCF0B, 74);
  f.phx16();                                           // PHX
  f.ldx16(f.dp(0xB4));                                 // LDX $B4
  f.lda16(f.dpx(0x18));                                // LDA $18,X
  f.sec();                                             // SEC
  f.sbc16(0x0100);                                     // SBC #$0100
  f.sta16(f.dp(0x1C));                                 // STA $1C
  f.lda16(f.dpx(0x1C));                                // LDA $1C,X
  f.sec();                                             // SEC
  f.sbc16(0x0100);                                     // SBC #$0100
  f.sta16(f.dp(0x1E));                                 // STA $1E
  f.lda16(f.dpx(0x92));                                // LDA $92,X
  f.asl_a16();                                         // ASL A
  f.tay();                                             // TAY
  f.lda16(f.aby(0xDD35));                              // LDA $DD35,Y
  f.sta16(f.dpx(0x06));                                // STA $06,X
  f.sta16(f.dp(0x18));                                 // STA $18
  f.plx16();                                           // PLX
  f.inx();                                             // INX
  f.inx();                                             // INX
  return sprites::next_op(f, 0xCF2C, kMask);           // JMP ($0000,X)
}

// $CCF1: dp $1A = +$14 XOR (the blink pattern of the frame counter when
// +$86 is set, else 0).
template <uint8_t B>
uint32_t mask_CCF1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xCCF1, 15);
  f.phx16();                                           // PHX
  f.ldx16(f.dp(0xB4));                                 // LDX $B4
  f.lda16(f.dpx(0x86));                                // LDA $86,X
  if (f.beq()) goto apply;                             // BEQ $CD02
  FORM_BLOCK(f, 0xCCF8, 16);
  f.lda16(f.dp(0x38));                                 // LDA $38
  f.and16(0x0007);                                     // AND #$0007
  f.asl_a16();                                         // ASL A
  f.tay();                                             // TAY
  f.lda16(f.aby(0xCD0C));                              // LDA $CD0C,Y
apply:
  FORM_BLOCK(f, 0xCD02, 24);
  f.eor16(f.dpx(0x14));                                // EOR $14,X
  f.sta16(f.dp(0x1A));                                 // STA $1A
  f.plx16();                                           // PLX
  f.inx();                                             // INX
  f.inx();                                             // INX
  return sprites::next_op(f, 0xCD09, kViewDescriptor); // JMP ($0000,X)
}

// $C2E5: the view descriptor named by the word after this operation; the
// op-list position stays in Y.
template <uint8_t B>
uint32_t view_descriptor_C2E5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC2E5, 13);
  f.txy();                                             // TXY
  f.ldx16(f.aby(0x0002));                              // LDX $0002,Y
  return sprites::next_op(f, 0xC2E9, kViewSelection);  // JMP ($0000,X)
}

// $C3C4 (X = view descriptor): the size step from the threshold list, the
// view word +$30 from the heading, and the jump to the image handler.
template <uint8_t B>
uint32_t view_selection_C3C4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC3C4, 25);
  f.lda16(f.abx(0x0002));                              // LDA $0002,X
  f.sta16(f.dp(0x02));                                 // STA $02   image pointers
  f.lda16(f.abx(0x0004));                              // LDA $0004,X
  f.sta16(f.dp(0x04));                                 // STA $04   thresholds
  f.ldy16(0xFFFE);                                     // LDY #$FFFE
  f.lda16(f.dp(0x18));                                 // LDA $18
threshold:
  FORM_BLOCK(f, 0xC3D3, 12);
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cmp16(f.indy(0x04));                               // CMP ($04),Y
  if (f.bcc()) goto threshold;                         // BCC $C3D3
  FORM_BLOCK(f, 0xC3D9, 11);
  f.ldx16(f.dp(0xB4));                                 // LDX $B4
  f.lda16(f.dpx(0x84));                                // LDA $84,X   timer
  if (f.beq()) goto heading;                           // BEQ $C3E2
  FORM_BLOCK(f, 0xC3DF, 6);
  FORM_TRY(f.jsr(0xC3DF, kSizeShift));                 // JSR $C42A
heading:
  FORM_BLOCK(f, 0xC3E2, 13);
  f.lda16(f.dpx(0x2A));                                // LDA $2A,X
  f.sec();                                             // SEC
  f.sbc16(f.dp(0x94));                                 // SBC $94
  if (f.bpl()) goto ahead;                             // BPL $C3F3
  FORM_BLOCK(f, 0xC3E9, 14);
  f.eor16(0xFFFF);                                     // EOR #$FFFF
  f.xba();                                             // XBA
  f.and16(0x0078);                                     // AND #$0078
  f.inc_a16();                                         // INC A
  goto halve;                                          // BRA $C3F7
ahead:
  FORM_BLOCK(f, 0xC3F3, 6);
  f.xba();                                             // XBA
  f.and16(0x0078);                                     // AND #$0078
halve:
  // The branch target $C3F7 is no resume point; the deadline test follows
  // at $C3F8.
  f.step(2);
  f.lsr_a16();                                         // LSR A
  FORM_BLOCK(f, 0xC3F8, 12);
  f.ror_a16();                                         // ROR A
  f.adc16(f.aby(0xC3A0));                              // ADC $C3A0,Y
  f.bit16((uint16_t)0x7FFF);                           // BIT #$7FFF
  if (f.bne()) goto view_word;                         // BNE $C404
  FORM_BLOCK(f, 0xC401, 6);
  FORM_TRY(f.jsr(0xC401, kSpecialView));               // JSR $C40C
view_word:
  FORM_BLOCK(f, 0xC404, 13);
  f.eor16(f.abs(0x1E92));                              // EOR $1E92
  f.sta16(f.dpx(0x30));                                // STA $30,X
                                                       // JMP $C344
  FORM_BLOCK(f, 0xC344, 7);
  f.lda16(f.dpx(0xBA));                                // LDA $BA,X   image offset
  if (f.bpl()) goto image;                             // BPL $C352
  FORM_BLOCK(f, 0xC348, 17);
  f.tay();                                             // TAY
  f.lda16(0x4000);                                     // LDA #$4000
  f.tsb16(f.dp(0x1A));                                 // TSB $1A     mirrored
  f.tya16();                                           // TYA
  f.and16(0x7FFF);                                     // AND #$7FFF
image:
  FORM_BLOCK(f, 0xC352, 19);
  f.clc();                                             // CLC
  f.adc16(f.dp(0x02));                                 // ADC $02
  f.tay();                                             // TAY
  f.ldx16(f.aby(0x0000));                              // LDX $0000,Y
  return sprites::next_op(f, 0xC359, kOneSprite);      // JMP ($0000,X)
}

// $C40C (X = object record): the special view word of +$88, or 0.
template <uint8_t B>
uint32_t special_view_C40C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC40C, 7);
  f.lda16(f.dpx(0x88));                                // LDA $88,X
  if (f.bpl()) goto none;                              // BPL $C426
  FORM_BLOCK(f, 0xC410, 5);
  f.bit16((uint16_t)0x00E0);                           // BIT #$00E0
  if (f.bne()) goto none;                              // BNE $C426
  FORM_BLOCK(f, 0xC415, 21);
  f.and16(0x0018);                                     // AND #$0018
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.tay();                                             // TAY
  f.lda16(f.aby(0xC58E));                              // LDA $C58E,Y
  f.bit16(f.dpx(0x88));                                // BIT $88,X
  if (f.bvc()) goto done;                              // BVC $C425
  FORM_BLOCK(f, 0xC422, 3);
  f.ora16(0x8000);                                     // ORA #$8000
done:
  FORM_BLOCK(f, 0xC425, 6);
  return f.rts(0xC425);                                // RTS
none:
  FORM_BLOCK(f, 0xC426, 9);
  f.lda16(0x0000);                                     // LDA #$0000
  return f.rts(0xC429);                                // RTS
}

// $C42A (A = timer +$84, Y = size-step offset): Y += 4 or 8.
template <uint8_t B>
uint32_t size_shift_C42A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC42A, 2);
  if (f.bmi()) goto eight;                             // BMI $C436
  FORM_BLOCK(f, 0xC42C, 5);
  f.cmp16(0x0040);                                     // CMP #$0040
  if (f.bcc()) goto by_bit;                            // BCC $C43D
  FORM_BLOCK(f, 0xC431, 5);
  f.cmp16(0x0400);                                     // CMP #$0400
  if (f.bcs()) goto by_bit;                            // BCS $C43D
eight:
  FORM_BLOCK(f, 0xC436, 15);
  f.tya16();                                           // TYA
  f.clc();                                             // CLC
  f.adc16(0x0008);                                     // ADC #$0008
  f.tay();                                             // TAY
  return f.rts(0xC43C);                                // RTS
by_bit:
  FORM_BLOCK(f, 0xC43D, 7);
  f.and16(0x0008);                                     // AND #$0008
                                                       // (one 2-cycle byte)
  if (f.beq()) goto eight;                             // BEQ $C436
  FORM_BLOCK(f, 0xC443, 14);
  f.iny();                                             // INY x 4
  f.iny();
  f.iny();
  f.iny();
  return f.rts(0xC447);                                // RTS
}

// $BD76 (X = image descriptor): one small sprite at the entry E = dp $3C,
// the next three entries hidden (Y = $E0), the group's high-table byte at
// DB + 1:(E + 16) / 16 + dp $CC - 1 and a zero after it; dp $3C += 16.
template <uint8_t B>
uint32_t one_sprite_BD76(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBD76, 147);
  f.clc();                                             // CLC
  f.lda16(f.dp(0x1E));                                 // LDA $1E
  f.adc16(f.abx(0x0004));                              // ADC $0004,X   Y offset
  f.sta16(f.dp(0x1E));                                 // STA $1E
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.dp(0x0B));                                 // STA $0B
  f.ldy16(0xBD46);                                     // LDY #$BD46
  f.lda16(f.abx(0x0002));                              // LDA $0002,X   tile, attributes
  f.eor16(f.dp(0x1A));                                 // EOR $1A
  f.ldx16(f.dp(0x3C));                                 // LDX $3C
  f.sta16(f.dpx(0x02));                                // STA $02,X
  f.clc();                                             // CLC
  f.lda16(f.aby(0x0000));                              // LDA $0000,Y
  f.adc16(f.dp(0x1C));                                 // ADC $1C
  f.sep(0x20);                                         // SEP #$20
  f.sta8(f.dpx(0x00));                                 // STA $00,X
  f.xba();                                             // XBA
  f.and8(0x01);                                        // AND #$01
  f.eor8(f.dp(0x0B));                                  // EOR $0B
  f.sta8(f.dp(0x0B));                                  // STA $0B
  f.rep(0x21);                                         // REP #$21
  f.lda16(f.aby(0x0002));                              // LDA $0002,Y
  f.adc16(f.dp(0x1E));                                 // ADC $1E
  f.sep(0x20);                                         // SEP #$20
  f.sta8(f.dpx(0x01));                                 // STA $01,X
  f.lda8(0xE0);                                        // LDA #$E0
  f.sta8(f.dpx(0x05));                                 // STA $05,X
  f.sta8(f.dpx(0x09));                                 // STA $09,X
  f.sta8(f.dpx(0x0D));                                 // STA $0D,X
  f.rep(0x21);                                         // REP #$21
  f.txa16();                                           // TXA
  f.adc16(0x0010);                                     // ADC #$0010
  f.sta16(f.dp(0x3C));                                 // STA $3C
  f.lsr_a16();                                         // LSR A x 4
  f.lsr_a16();
  f.lsr_a16();
  f.lsr_a16();
  f.adc16(f.dp(0xCC));                                 // ADC $CC
  f.tay();                                             // TAY
  f.lda16(f.dp(0x0B));                                 // LDA $0B
  f.sta16(f.aby_w(0xFFFF));                            // STA $FFFF,Y
  return f.rts(0xBDC7);                                // RTS
}

}  // namespace

FORM_FUNCTION(00, FE02, M0X0, move_FE02)
FORM_ALIAS(00, FE02, bank_00_FE02_M0X0, nullptr, nullptr, nullptr)
SPRITE_SUB_FUNCTION(CF0B, screen_words_CF0B)
SPRITE_SUB_FUNCTION(CCF1, mask_CCF1)
SPRITE_SUB_FUNCTION(C2E5, view_descriptor_C2E5)
SPRITE_SUB_FUNCTION(C3C4, view_selection_C3C4)
FORM_FUNCTION(00, C40C, M0X0, special_view_C40C)
FORM_ALIAS(00, C40C, bank_00_C40C_M0X0, nullptr, nullptr, nullptr)
FORM_FUNCTION(00, C42A, M0X0, size_shift_C42A)
FORM_ALIAS(00, C42A, bank_00_C42A_M0X0, nullptr, nullptr, nullptr)
SPRITE_SUB_FUNCTION(BD76, one_sprite_BD76)
