// The four-sprite image handler of bank $00 ($DBD6 and $DBDB, entered from
// the view selection with X = the image descriptor): a 2 x 2 group of large
// sprites at the next free entry dp $3C. For the object recorded for the
// view (dp $A8 + view index dp $B8) with +$A0 >= 4 and a view record whose
// +$42 is $2CAB, +$46 below $D1AA draws the entry's substitute image and
// $D1AA or above draws nothing. The drawing code from $BC86 is shared with
// other ROM routines; both translations carry their own copy of it.
#include "game/sprites/object_sprites.h"
#include "game/sprites/sprite_form.h"

using form::Rt;

namespace {

// One sprite k of the group: its Y word and X byte from the position list
// at Y, and bit 8 of its X shifted into dp $00.
template <class F>
void place_sprite(F &f, uint8_t k) {
  f.lda16(f.dp(0x1E));                                 // LDA $1E
  f.clc();                                             // CLC
  f.adc16(f.aby((uint16_t)(4 * k)));                   // ADC $000k,Y   Y offset k
  f.sta16(f.dpx((uint8_t)(4 * k + 1)));                // STA $4k+1,X
  f.lda16(f.dp(0x1C));                                 // LDA $1C
  f.clc();                                             // CLC
  f.adc16(f.aby((uint16_t)(4 * k + 2)));               // ADC $000k+2,Y X offset k
  f.sep(0x20);                                         // SEP #$20
  f.sta8(f.dpx((uint8_t)(4 * k)));                     // STA $4k,X
  f.xba();                                             // XBA
  f.lsr_a8();                                          // LSR A
  f.rol8(f.dp(0x00));                                  // ROL $00
  f.rep(0x20);                                         // REP #$20
}

// $BC86 (X = image descriptor): the drawing.
template <class F>
uint32_t draw_BC86(F &f) {
  FORM_BLOCK(f, 0xBC86, 6);
  f.lda16(0x00AA);                                     // LDA #$00AA   large, all four
                                                       // BRA $BC96
  FORM_BLOCK(f, 0xBC96, 24);
  f.sta16(f.dp(0x0B));                                 // STA $0B
  f.lda16(f.abx(0x0004));                              // LDA $0004,X
  f.sta16(f.dp(0x04));                                 // STA $04      tile list
  f.ldy16(f.abx(0x0002));                              // LDY $0002,X  positions
  f.bit16(f.dp(0x1A));                                 // BIT $1A
  if (f.bvs()) goto mirrored;                          // BVS $BCA8
  FORM_BLOCK(f, 0xBCA4, 2);
  if (f.bpl()) goto place;                             // BPL $BCAB
  FORM_BLOCK(f, 0xBCA6, 4);
  f.inx();                                             // INX
  f.inx();                                             // INX          +10 by the +8 load
mirrored:
  FORM_BLOCK(f, 0xBCA8, 5);
  f.ldy16(f.abx(0x0008));                              // LDY $0008,X
place:
  FORM_BLOCK(f, 0xBCAB, 303);
  f.ldx16(f.dp(0x3C));                                 // LDX $3C
  f.stz16(f.dp(0x00));                                 // STZ $00
  for (uint8_t k = 0; k < 4; k++) place_sprite(f, k);
  f.ldy16(f.dp(0x04));                                 // LDY $04
  for (int k = 3; k >= 0; k--) {
    f.lda16(f.aby((uint16_t)(2 * k)));                 // LDA $000k,Y
    f.eor16(f.dp(0x1A));                               // EOR $1A
    f.sta16(f.dpx((uint8_t)(4 * k + 2)));              // STA $4k+2,X
  }
  f.txa16();                                           // TXA
  f.adc16(0x0010);                                     // ADC #$0010
  f.sta16(f.dp(0x3C));                                 // STA $3C
  f.lsr_a16();                                         // LSR A x 4
  f.lsr_a16();
  f.lsr_a16();
  f.lsr_a16();
  f.adc16(f.dp(0xCC));                                 // ADC $CC
  f.tax();                                             // TAX
  f.sep(0x20);                                         // SEP #$20
  f.ldy16(f.dp(0x00));                                 // LDY $00
  f.lda8(f.aby(0xBBFF));                               // LDA $BBFF,Y  X bits
  f.ora8(f.dp(0x0B));                                  // ORA $0B      size bits
  f.sta8(f.dpx(0x00));                                 // STA $00,X
  return f.rts(0xBD45);                                // RTS
}

// $DBDE onwards (Y = the substitute descriptor, X = the entry's): the view
// check, then the drawing or nothing.
template <class F>
uint32_t view_check_DBDE(F &f) {
  f.phx16();                                           // PHX
  f.ldx16(f.dp(0xB8));                                 // LDX $B8
  f.lda16(f.dpx(0xA8));                                // LDA $A8,X
  f.cmp16(f.dp(0xB4));                                 // CMP $B4
  if (f.bne()) goto entry_image;                       // BNE $DC09
  FORM_BLOCK(f, 0xDBE7, 14);
  f.ldx16(f.dp(0xB4));                                 // LDX $B4
  f.lda16(f.dpx(0xA0));                                // LDA $A0,X
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bcc()) goto entry_image;                       // BCC $DC09
  FORM_BLOCK(f, 0xDBF0, 21);
  f.ldx16(f.dp(0xB8));                                 // LDX $B8
  f.lda16(f.abx(0xDBD2));                              // LDA $DBD2,X
  f.tax();                                             // TAX          view record
  f.lda16(f.dpx(0x42));                                // LDA $42,X
  f.cmp16(0x2CAB);                                     // CMP #$2CAB
  if (f.bne()) goto entry_image;                       // BNE $DC09
  FORM_BLOCK(f, 0xDBFD, 10);
  f.lda16(f.dpx(0x46));                                // LDA $46,X
  f.cmp16(0xD1AA);                                     // CMP #$D1AA
  if (f.bcs()) goto nothing;                           // BCS $DC0D
  FORM_BLOCK(f, 0xDC04, 10);
  f.plx16();                                           // PLX
  f.tyx();                                             // TYX          substitute
  return draw_BC86(f);                                 // JMP $BC86
entry_image:
  FORM_BLOCK(f, 0xDC09, 8);
  f.plx16();                                           // PLX
  return draw_BC86(f);                                 // JMP $BC86
nothing:
  FORM_BLOCK(f, 0xDC0D, 11);
  f.plx16();                                           // PLX
  return f.rts(0xDC0E);                                // RTS
}

template <uint8_t B>
uint32_t four_DBD6(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xDBD6, 6);
  f.ldy16(0xDC19);                                     // LDY #$DC19
                                                       // BRA $DBDE
  FORM_BLOCK(f, 0xDBDE, 19);
  return view_check_DBDE(f);
}

template <uint8_t B>
uint32_t four_DBDB(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xDBDB, 22);
  f.ldy16(0xDC0F);                                     // LDY #$DC0F
  return view_check_DBDE(f);
}

}  // namespace

SPRITE_SUB_FUNCTION(DBD6, four_DBD6)
SPRITE_SUB_FUNCTION(DBDB, four_DBDB)
