// 65816 listings of the racer graphics streaming of bank $80 (the driver,
// its two passes, the per-slot routines with their shared upload forms, the
// upload by table index and the pending-upload list), for the synthetic
// cartridge. The at() checks pin every block start, call site and return
// instruction to its address.
#pragma once
#include <cstdint>

#include "tests/game/frame_core_listings.h"
#include "tests/game/views_listing_asm.h"

namespace gamekit {
namespace rg {

using vl::Ops;

// The driver, the two passes and the pending-upload list.
inline void place_driver(GameKitTest &k) {
  Ops(k, 0x808D83)
      .lda_d(0x2C).bne(0x8DD0)
      .at(0x8D87).ldx_a(0x012E).cpx_a(0x0144).bcs(0x8DD0)
      .at(0x8D8F).ldy_d(0x4A).lda_ax(0x8DD1).sta_ay(0x0EA0).clc().adc_i(0x0100).sta_ay(0x0EA6)
      .lda_i(0x407F).sta_ay(0x0EA4).sta_ay(0x0EAA).lda_ax(0x0130).cpx_i(0x0008).bcs(0x8DB5)
      .at(0x8DAF).tax().lda_ax(0x8DE1).bra(0x8DB9)
      .at(0x8DB5).tax().lda_ax(0x8DF1)
      .at(0x8DB9).sta_ay(0x0EA2).clc().adc_i(0x0200).sta_ay(0x0EA8).tya().clc().adc_i(0x000C).sta_d(0x4A)
      .inc_abs(0x012E).inc_abs(0x012E)
      .at(0x8DD0).rts();
  Ops(k, 0x808E52)
      .phb().phk().plb().at(0x8E55).jsr(0x8E60)
      .at(0x8E58).jsr(0x8E91)
      .at(0x8E5B).jsr(0x8E01)
      .at(0x8E5E).plb().at(0x8E5F).rtl()
      // First pass.
      .at(0x8E60).stz_d(0x1E).lda_d(0x38).ror_a().bcs(0x8E6D)
      .at(0x8E67).lda_i(0x0000).at(0x8E6A).jsr(0x8EED)
      .at(0x8E6D).lda_a(0x0E4C).inc_a().and_i(0x0007).sta_a(0x0E4C).beq(0x8E6D)
      .at(0x8E79).jsr(0x8EED)
      .at(0x8E7C).cpx_i(0x0019).bcs(0x8E88)
      .at(0x8E81).lda_d(0x1E).cmp_i(0x0007).bcc(0x8E6D)
      .at(0x8E88).cpx_i(0x0025).bcs(0x8E90)
      .at(0x8E8D).jsr(0x8D83)
      .at(0x8E90).rts()
      // Second pass.
      .at(0x8E91).stz_d(0x1E).lda_d(0x38).ror_a().beq(0x8E9E)
      .at(0x8E98).lda_i(0x0001).at(0x8E9B).jsr(0x8F82)
      .at(0x8E9E).lda_a(0x0E4E).inc_a().and_i(0x0007).sta_a(0x0E4E).cmp_i(0x0001).beq(0x8E9E)
      .at(0x8EAD).jsr(0x8F82)
      .at(0x8EB0).cpx_i(0x0049).bcs(0x8EBC)
      .at(0x8EB5).lda_d(0x1E).cmp_i(0x0007).bcc(0x8E9E)
      .at(0x8EBC).cpx_i(0x0055).bcs(0x8EC4)
      .at(0x8EC1).jsr(0x8D83)
      .at(0x8EC4).rts();
}

// The per-slot routines from $8EC5 to $906F (the return at $8EC4 is the
// second pass's).
inline void place_per_slot(GameKitTest &k) {
  Ops(k, 0x808EC5)
      // Upload by table index.
      .ldx_ay(0x9070).lda_ay(0x848E).ora_ay(0x847E).sta_dx(0x14).lda_ay(0x846E).sta_d(0x10)
      .lda_ay(0x9080).sta_d(0x16).lda_dx(0x30).cmp_dx(0xBA).beq(0x8EC4)
      .at(0x8EE0).sta_dx(0xBA).phy().and_i(0x7FFF).tay().pla().bra(0x8F22)
      // First set.
      .at(0x8EEA).ldx_d(0x4A).at(0x8EEC).rts()
      .at(0x8EED).inc_d(0x1E).xba().ora_i(0x1000).tax().lda_dx(0x10).beq(0x8EEA)
      .at(0x8EF8).lda_dx(0x30).cmp_dx(0xBA).beq(0x8EEA)
      .at(0x8EFE).sta_dx(0xBA).and_i(0x7FFF).tay().cmp_i(0x016E).bcs(0x8EEA)
      .at(0x8F09).cmp_i(0x016A).bcc(0x8F1C)
      .at(0x8F0E).stz_d(0x08).beq(0x8F17)
      .at(0x8F12).lda_i(0x0400).sta_d(0x08)
      .at(0x8F17).lda_dx(0xB6).jmp(0x8FAE)
      .at(0x8F1C).lda_dx(0xB6)
      .at(0x8F1E).sta_d(0x10).lda_dx(0x12)
      // Character test and row list.
      .at(0x8F22).cmp_i(0x0002).bne(0x8F32)
      .at(0x8F27).lda_ay(0x9292).bmi(0x8F2F)
      .at(0x8F2C).jmp(0x8FE5)
      .at(0x8F2F).lda_i(0x0000)
      .at(0x8F32).tax().lda_ax(0x9080).sta_d(0x16).lda_ay(0x9090).pha().and_i(0x00FF).tax().lda_ax(0x91FA)
      .sta_d(0x12).pla().xba().pha().and_i(0x00F0).sta_d(0x17).pla().and_i(0x000F).tay().ldx_d(0x4A)
      .at(0x8F54).lda_d(0x10).sta_ax(0x0EA0).clc().adc_i(0x0100).sta_d(0x10).lda_d(0x12).sta_ax(0x0EA2).clc()
      .adc_i(0x0200).sta_d(0x12).lda_d(0x16).sta_ax(0x0EA4).inx().inx().inx().inx().inx().inx().dey()
      .bne(0x8F54)
      .at(0x8F78).stx_d(0x4A).at(0x8F7A).rts()
      // Second set.
      .at(0x8F7B).lda_dx(0xB8).bra(0x8F1E)
      .at(0x8F7F).ldx_d(0x4A).at(0x8F81).rts()
      .at(0x8F82).inc_d(0x1E).xba().ora_i(0x1000).tax().lda_dx(0x10).beq(0x8F7F)
      .at(0x8F8D).lda_dx(0x36).cmp_dx(0xBC).beq(0x8F7F)
      .at(0x8F93).sta_dx(0xBC).and_i(0x7FFF).tay().cmp_i(0x016E).bcs(0x8F7F)
      .at(0x8F9E).cmp_i(0x016A).bcc(0x8F7B)
      .at(0x8FA3).stz_d(0x08).beq(0x8FAC)
      .at(0x8FA7).lda_i(0x0400).sta_d(0x08)
      .at(0x8FAC).lda_dx(0xB8)
      // Two rows from bank $7F.
      .at(0x8FAE).ldy_d(0x4A).sta_ay(0x0EA0).clc().adc_i(0x0100).sta_ay(0x0EA6)
      .lda_dx(0x12).xba().lsr_a().lsr_a().lsr_a().clc().adc_i(0xCC00).adc_d(0x08).sta_ay(0x0EA2).clc()
      .adc_i(0x0200).sta_ay(0x0EA8).lda_i(0x407F).sta_ay(0x0EA4).lda_i(0x407F).sta_ay(0x0EAA)
      .tya().clc().adc_i(0x000C).sta_d(0x4A).tax()
      .at(0x8FE4).rts()
      // Character 2.
      .at(0x8FE5).pha().and_i(0x00FF).tax().lda_ax(0x93FC).sta_d(0x12)
      .lda_ay(0x9090).and_i(0x00FF).tax().lda_ax(0x91FA).sta_d(0x14)
      .ldx_d(0x4A).clc().lda_d(0x10).sta_ax(0x0EA0).adc_i(0x0100).sta_ax(0x0EA6).adc_i(0x0100).sta_ax(0x0EAC)
      .adc_i(0x0100).sta_ax(0x0EB2).lda_d(0x12).sta_ax(0x0EA2).adc_i(0x0200).sta_ax(0x0EA8)
      .lda_d(0x14).adc_i(0x0400).sta_ax(0x0EAE).adc_i(0x0200).sta_ax(0x0EB4)
      .pla().bit_i(0x0200).bne(0x9052)
      .at(0x9034).bit_i(0x0400).bne(0x9060)
      .at(0x9039).lda_i(0x8084).sta_ax(0x0EA4).sta_ax(0x0EAA).lda_i(0x80C0)
      .at(0x9045).sta_ax(0x0EB0).sta_ax(0x0EB6).txa().adc_i(0x0018).sta_d(0x4A).at(0x9051).rts()
      .at(0x9052).lda_i(0x4084).sta_ax(0x0EA4).sta_ax(0x0EAA).lda_i(0x40C0).bra(0x9045)
      .at(0x9060).lda_i(0x8084).sta_ax(0x0EA4).sta_ax(0x0EAA).txa().adc_i(0x000C).sta_d(0x4A)
      .at(0x906F).rts();
}

// Everything, with the queue flush the driver calls.
inline void place_racer_graphics(GameKitTest &k) {
  place_vram_queue_flush(k);
  place_driver(k);
  place_per_slot(k);
}

}  // namespace rg
}  // namespace gamekit
