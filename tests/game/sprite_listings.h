// Hand-assembled listings of the object op chain and the four-sprite
// handler (bank $00) and of the sprite-buffer helpers (bank $05/$85), with
// at() pinning every block start, call site and return.
#pragma once
#include "tests/game/sprite_asm.h"

namespace gamekit {
namespace sp {

// $FE02 move, $CF0B screen words, $CCF1 mask, $C2E5 view descriptor, $C3C4
// view selection, $C40C special view word, $C42A size-step shift, $BD76
// one sprite.
inline void place_op_chain(GameKitTest &k) {
  Ops(k, 0x00FE02)
      .at(0xFE02).phx().ldx_d(0xB4).bra(0xFE20);
  // Adds the signed word at +$22 to the 24-bit value at +$17, then +$24 to +$1B. Y supplies the
  // sign byte, and the carry of the word add survives SEP and TYA into the byte add: $010040 plus
  // $FF80 gives $FFC0 without carry, then $01 + $FF = $00, so $00FFC0.
  Ops(k, 0x00FE20)
      .at(0xFE20).ldy_i16(0x0000).lda_dx(0x22).bpl(0xFE28)
      .at(0xFE27).dey()
      .at(0xFE28).clc().adc_dx(0x17).sta_dx(0x17).sep(0x20).tya().adc_dx(0x19).sta_dx(0x19).rep(0x20)
      .ldy_i16(0x0000).lda_dx(0x24).bpl(0xFE3E)
      .at(0xFE3D).dey()
      .at(0xFE3E).clc().adc_dx(0x1B).sta_dx(0x1B).sep(0x20).tya().adc_dx(0x1D).sta_dx(0x1D).rep(0x20)
      .plx().inx().inx()
      .at(0xFE4F).jmp_x(0x0000);
  // +$18 and +$1C are the upper two bytes of the 24-bit values $FE20 moves, so the lowest byte
  // drops out: $012340 gives $0123, less $0100 leaves $0023 in dp $1C.
  Ops(k, 0x00CF0B)
      .at(0xCF0B).phx().ldx_d(0xB4)
      .lda_dx(0x18).sec().sbc_i16(0x0100).sta_d(0x1C)
      .lda_dx(0x1C).sec().sbc_i16(0x0100).sta_d(0x1E)
      .lda_dx(0x92).asl_a().tay().lda_ay(0xDD35).sta_dx(0x06).sta_d(0x18)
      .plx().inx().inx()
      .at(0xCF2C).jmp_x(0x0000);
  Ops(k, 0x00CCF1)
      .at(0xCCF1).phx().ldx_d(0xB4).lda_dx(0x86).beq(0xCD02)
      .at(0xCCF8).lda_d(0x38).and_i16(0x0007).asl_a().tay().lda_ay(0xCD0C)
      .at(0xCD02).eor_dx(0x14).sta_d(0x1A).plx().inx().inx()
      .at(0xCD09).jmp_x(0x0000);
  Ops(k, 0x00C2E5)
      .at(0xC2E5).txy().ldx_ay(0x0002)
      .at(0xC2E9).jmp_x(0x0000);
  Ops(k, 0x00C344)
      .at(0xC344).lda_dx(0xBA).bpl(0xC352)
      .at(0xC348).tay().lda_i16(0x4000).tsb_d(0x1A).tya().and_i16(0x7FFF)
      .at(0xC352).clc().adc_d(0x02).tay().ldx_ay(0x0000)
      .at(0xC359).jmp_x(0x0000);
  // The scan stops at the first threshold not above dp $18, so the list must end in one that
  // qualifies, such as 0. $C42A branches on the flags of the LDA before the JSR. A negative
  // difference gets bit 0 from INC, which LSR and ROR move to bit 15: $E800 becomes $17FF, $10,
  // $11, then $8004. The $0078 mask also leaves the carry clear for the ADC.
  Ops(k, 0x00C3C4)
      .at(0xC3C4).lda_ax(0x0002).sta_d(0x02).lda_ax(0x0004).sta_d(0x04).ldy_i16(0xFFFE).lda_d(0x18)
      .at(0xC3D3).iny().iny().cmp_idy(0x04).bcc(0xC3D3)
      .at(0xC3D9).ldx_d(0xB4).lda_dx(0x84).beq(0xC3E2)
      .at(0xC3DF).jsr(0xC42A)
      .at(0xC3E2).lda_dx(0x2A).sec().sbc_d(0x94).bpl(0xC3F3)
      .at(0xC3E9).eor_i16(0xFFFF).xba().and_i16(0x0078).inc_a().bra(0xC3F7)
      .at(0xC3F3).xba().and_i16(0x0078)
      .at(0xC3F7).lsr_a()
      .at(0xC3F8).ror_a().adc_ay(0xC3A0).bit_i16(0x7FFF).bne(0xC404)
      .at(0xC401).jsr(0xC40C)
      .at(0xC404).eor_a(0x1E92).sta_dx(0x30).jmp(0xC344)
      .at(0xC40C).lda_dx(0x88).bpl(0xC426)
      .at(0xC410).bit_i16(0x00E0).bne(0xC426)
      .at(0xC415).and_i16(0x0018).lsr_a().lsr_a().tay().lda_ay(0xC58E).bit_dx(0x88).bvc(0xC425)
      .at(0xC422).ora_i16(0x8000)
      .at(0xC425).rts()
      .at(0xC426).lda_i16(0x0000).at(0xC429).rts()
      .at(0xC42A).bmi(0xC436)
      .at(0xC42C).cmp_i16(0x0040).bcc(0xC43D)
      .at(0xC431).cmp_i16(0x0400).bcs(0xC43D)
      .at(0xC436).tya().clc().adc_i16(0x0008).tay().at(0xC43C).rts()
      .at(0xC43D).and_i16(0x0008).nop().beq(0xC436)
      .at(0xC443).iny().iny().iny().iny().at(0xC447).rts();
  // REP #$21 clears the carry along with M, which is why the ADCs after it have no CLC. The other
  // three entries of the group get Y $E0, below the 224 visible lines.
  Ops(k, 0x00BD76)
      .at(0xBD76).clc().lda_d(0x1E).adc_ax(0x0004).sta_d(0x1E)
      .lda_i16(0x0001).sta_d(0x0B).ldy_i16(0xBD46)
      .lda_ax(0x0002).eor_d(0x1A).ldx_d(0x3C).sta_dx(0x02)
      .clc().lda_ay(0x0000).adc_d(0x1C).sep(0x20).sta_dx(0x00).xba().and_i8(0x01).eor_d(0x0B).sta_d(0x0B)
      .rep(0x21).lda_ay(0x0002).adc_d(0x1E).sep(0x20).sta_dx(0x01)
      .lda_i8(0xE0).sta_dx(0x05).sta_dx(0x09).sta_dx(0x0D)
      .rep(0x21).txa().adc_i16(0x0010).sta_d(0x3C)
      .lsr_a().lsr_a().lsr_a().lsr_a().adc_d(0xCC).tay().lda_d(0x0B).sta_ay(0xFFFF)
      .at(0xBDC7).rts();
}

// $DBD6 / $DBDB and the drawing code from $BC86.
inline void place_four_sprite(GameKitTest &k) {
  // Three ways out: a failed test draws the caller's record in X, a +$46 below $D1AA draws the one
  // loaded into Y, and $D1AA or more returns without drawing. Each pulls X first to keep the stack
  // level.
  Ops(k, 0x00DBD6)
      .at(0xDBD6).ldy_i16(0xDC19).bra(0xDBDE)
      .at(0xDBDB).ldy_i16(0xDC0F)
      .at(0xDBDE).phx().ldx_d(0xB8).lda_dx(0xA8).cmp_d(0xB4).bne(0xDC09)
      .at(0xDBE7).ldx_d(0xB4).lda_dx(0xA0).cmp_i16(0x0004).bcc(0xDC09)
      .at(0xDBF0).ldx_d(0xB8).lda_ax(0xDBD2).tax().lda_dx(0x42).cmp_i16(0x2CAB).bne(0xDC09)
      .at(0xDBFD).lda_dx(0x46).cmp_i16(0xD1AA).bcs(0xDC0D)
      .at(0xDC04).plx().tyx().jmp(0xBC86)
      .at(0xDC09).plx().jmp(0xBC86)
      .at(0xDC0D).plx().at(0xDC0E).rts();
  // $AA sets the size bit of all four sprites in their shared high-table byte.
  Ops(k, 0x00BC86).at(0xBC86).lda_i16(0x00AA).bra(0xBC96);
  Ops o(k, 0x00BC96);
  // Bit 14 of dp $1A is tested first and picks the offsets at +8 even when bit 15 is set too; bit
  // 15 alone picks +$A, neither +2. The 16-bit STZ also clears dp $01, which the later LDY reads.
  o.at(0xBC96).sta_d(0x0B).lda_ax(0x0004).sta_d(0x04).ldy_ax(0x0002).bit_d(0x1A).bvs(0xBCA8)
      .at(0xBCA4).bpl(0xBCAB)
      .at(0xBCA6).inx().inx()
      .at(0xBCA8).ldy_ax(0x0008)
      .at(0xBCAB).ldx_d(0x3C).stz_d(0x00);
  // The Y store is 16 bits wide and spills into byte 2 of the entry, so the tile words must come
  // after it. Each X bit 8 is rolled into dp $00, sprite 0 ending in bit 3: with sprite 0 alone at
  // $0105, dp $00 is 8.
  for (uint8_t s = 0; s < 4; s++)
    o.lda_d(0x1E).clc().adc_ay((uint16_t)(4 * s)).sta_dx((uint8_t)(4 * s + 1))
        .lda_d(0x1C).clc().adc_ay((uint16_t)(4 * s + 2)).sep(0x20).sta_dx((uint8_t)(4 * s))
        .xba().lsr_a().rol_d(0x00).rep(0x20);
  o.ldy_d(0x04);
  for (int s = 3; s >= 0; s--) o.lda_ay((uint16_t)(2 * s)).eor_d(0x1A).sta_dx((uint8_t)(4 * s + 2));
  // No CLC is needed: the last ROL shifted a zero out of dp $00.
  o.txa().adc_i16(0x0010).sta_d(0x3C).lsr_a().lsr_a().lsr_a().lsr_a().adc_d(0xCC).tax()
      .sep(0x20).ldy_d(0x00).lda_ay(0xBBFF).ora_d(0x0B).sta_dx(0x00)
      .at(0xBD45).rts();
}

// $B940/$B945 in both banks; $85:B94A, B999, B9AC, B9BB, B9D2.
inline void place_oam_utils(GameKitTest &k) {
  for (uint32_t bank : {0x050000u, 0x850000u}) {
    Ops(k, bank | 0xB940).at(0xB940).inx().inx().inx().inx().at(0xB944).rts()
        .at(0xB945).iny().iny().iny().iny().at(0xB949).rts();
  }
  // X is an entry's offset in the buffer: $0024 gives mask 1 ($04) and byte $0402. A clear X bit 8
  // is set and dp $96 picks the low byte, $F0 making $1F0 or -16; a set one is just cleared. $B9AC
  // copies X bytes, then Y bytes, and a $FF ends only the pass that reads it.
  Ops(k, 0x85B94A)
      .at(0xB94A).rep(0x20).phx().txa().and_i16(0x000C).lsr_a().lsr_a().tay()
      .txa().lsr_a().lsr_a().lsr_a().lsr_a().tax().sep(0x20)
      .lda_ax(0x0400).and_ay(0xB9E9).bne(0xB98C)
      .at(0xB964).lda_ax(0x0400).ora_ay(0xB9E9).sta_ax(0x0400).plx().lda_d(0x96).beq(0xB97E)
      .at(0xB972).cmp_i8(0x02).beq(0xB986)
      .at(0xB976).lda_i8(0xFF).sta_ax(0x0200).jmp(0xB98B)
      .at(0xB97E).lda_i8(0xF0).sta_ax(0x0200).jmp(0xB98B)
      .at(0xB986).lda_i8(0x08).sta_ax(0x0200)
      .at(0xB98B).rts()
      .at(0xB98C).lda_ax(0x0400).and_ay(0xB9ED).sta_ax(0x0400).plx().jmp(0xB98B)
      .at(0xB999).lda_ax(0x0000).cmp_i16(0xFFFF).beq(0xB9AB)
      .at(0xB9A1).sta_ay(0x0200).inx().inx().iny().iny().jmp(0xB999)
      .at(0xB9AB).rts()
      .at(0xB9AC).phy().phx().sep(0x20).at(0xB9B0).jsr(0xB9BB)
      .at(0xB9B3).plx().ply().at(0xB9B5).jsr(0xB9D2)
      .at(0xB9B8).rep(0x20).at(0xB9BA).rts()
      .at(0xB9BB).lda_ax(0x0000).cmp_i8(0xFF).beq(0xB9D1)
      .at(0xB9C2).sec().sbc_d(0x60).sta_ay(0x0200).at(0xB9C8).jsr(0xB940)
      .at(0xB9CB).jsr(0xB945)
      .at(0xB9CE).jmp(0xB9BB)
      .at(0xB9D1).rts()
      .at(0xB9D2).lda_ax(0x0001).cmp_i8(0xFF).beq(0xB9E8)
      .at(0xB9D9).sec().sbc_d(0x61).sta_ay(0x0201).at(0xB9DF).jsr(0xB940)
      .at(0xB9E2).jsr(0xB945)
      .at(0xB9E5).jmp(0xB9D2)
      .at(0xB9E8).rts()
      .at(0xB9E9).bytes({0x01, 0x04, 0x10, 0x40})   // set masks (X bit 8 of entries 0-3)
      .at(0xB9ED).bytes({0xFE, 0xFB, 0xEF, 0xBF});  // clear masks
}

}  // namespace sp
}  // namespace gamekit
