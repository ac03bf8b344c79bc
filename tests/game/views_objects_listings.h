// 65816 listings of the view slot binding ($01/$81:F155-F1CB), the object
// list routines ($81:CB35-CC33) and the view parameter sets and leftover
// sprites ($81:8179-81FA, $81:853C), for the synthetic cartridge (HiROM:
// banks $01 and $81 share the listing). The at() checks pin every block
// start, call site and return instruction to its address.
#pragma once
#include <cstdint>

#include "tests/game/views_listing_asm.h"

namespace gamekit {
namespace vo {

using vl::Ops;

inline void place_view_binding(GameKitTest &k) {
  Ops(k, 0x81F155)
      .ldx_d(0x2E).at(0xF157).jmp_x(0xF15A)
      .at(0xF15A).word(0xF160).word(0xF173).word(0xF189)
      .at(0xF160).lda_i(0x1000).ldx_i(0x0000).at(0xF166).jsr(0xF19F)
      .at(0xF169).lda_i(0x1100).ldx_i(0x0002).at(0xF16F).jsr(0xF19F)
      .at(0xF172).rts()
      .at(0xF173).lda_i(0x1000).ldx_i(0x0000).at(0xF179).jsr(0xF19F)
      .at(0xF17C).lda_i(0x1000).ldy_i(0x1100).ldx_i(0x0002).at(0xF185).jsr(0xF1AD)
      .at(0xF188).rts()
      .at(0xF189).lda_i(0x1100).ldy_i(0x1000).ldx_i(0x0000).at(0xF192).jsr(0xF1AD)
      .at(0xF195).lda_i(0x1100).ldx_i(0x0002).at(0xF19B).jsr(0xF19F)
      .at(0xF19E).rts()
      .at(0xF19F).sta_dx(0xA8).tay().txa().sta_ay(0x00D2).stz_dx(0xA4).lda_i(0xC0C0).bra(0xF1BD)
      .at(0xF1AD).sta_dx(0xA8).lda_i(0xFFFF).sta_ay(0x00D2).lda_i(0x0006).sta_dx(0xA4).lda_i(0x00C0)
      .at(0xF1BD).sta_dx(0xAC).lda_i(0x00C0).sta_dx(0xD4).sta_dx(0xDC).stz_dx(0xD8).stz_ax(0x0E04)
      .at(0xF1CB).rts();
}

// The tick, the per-frame run, the set-up, the object reset and the
// trampoline. The tilemap rows at $CBE4 are asset loading's listing.
inline void place_object_lists(GameKitTest &k) {
  Ops(k, 0x81CB35)
      .phb().phk().plb().inc_abs(0x0D1A).ldx_i(0x8E01).at(0xCB3E).jsl(0x80BA28)
      .at(0xCB42).plb().at(0xCB43).rtl()
      // Per-frame run.
      .at(0xCB44).phb().phk().plb().stz_d(0x4A).stz_d(0x94)
      .at(0xCB4B).jsr(0x81C4)
      .at(0xCB4E).stz_a(0x0D1C).ldy_d(0xB2).bra(0xCB8A)
      .at(0xCB55).sty_d(0xB4).tyx().lda_a(0x0D1A).and_i(0x0001).eor_a(0x0D1C).inc_abs(0x0D1C).lsr_a()
      .bcs(0xCB7E)
      .at(0xCB67).lda_d(0x4A).cmp_i(0x00FF).bcs(0xCB7E)
      .at(0xCB6E).txa().xba().and_i(0x0007).asl_a().tay().ldx_i(0x8EC5).at(0xCB78).jsl(0x80BA28)
      .at(0xCB7C).ldy_d(0xB4)
      .at(0xCB7E).ldx_dy(0x04).inx().inx().at(0xCB82).jsl(0x80BA36)
      .at(0xCB86).ldx_d(0xB4).ldy_dx(0x02)
      .at(0xCB8A).cpy_i(0x00B0).bne(0xCB55)
      .at(0xCB8F).ldx_i(0xB91B).at(0xCB92).jsl(0x80BA28)
      .at(0xCB96).plb().at(0xCB97).rtl()
      // Set-up.
      .at(0xCB98).lda_i(0x1000).sta_d(0xC8).stz_d(0x4A).stz_a(0x1E92).lda_i(0x00B0).sta_d(0xB0).sta_d(0xB2)
      .stz_a(0x1EF0)
      .at(0xCBAC).ldx_ay(0x0000).beq(0xCBDC)
      .at(0xCBB1).jsr(0xCBFF)
      .at(0xCBB4).lda_ay(0x0002).sta_dx(0x18).lda_ay(0x0004).sta_dx(0x1C).lda_ay(0x0006).sta_dx(0x2A)
      .lda_i(0x0140).sta_dx(0xBA).lda_i(0x0120).sta_dx(0x30).lda_i(0xCEFF).at(0xCBD0).jsl(0x80C25A)
      .at(0xCBD4).tya().clc().adc_i(0x0008).tay().bra(0xCBAC)
      .at(0xCBDC).jsr(0xCBE4)
      .at(0xCBDF).jsl(0x8194C2)
      .at(0xCBE3).rtl();
  Ops(k, 0x81CBFF)
      .lda_dx(0x14).pha().lda_dx(0x12).pha().phx().phy().ldy_i(0x0050).lda_dx(0xE2).and_i(0x4000).sta_dx(0xE2)
      .stz_dx(0xA0)
      .at(0xCC13).stz_dx(0x00).inx().inx().dey().bne(0xCC13)
      .at(0xCC1A).ply().plx().pla().sta_dx(0x12).pla().and_i(0x3FFF).sta_dx(0x14).at(0xCC25).rts()
      // Trampoline.
      .at(0xCC26).phb().phk().plb().stx_a(0x1F28).ldx_i(0x1F28).at(0xCC2F).jsr_x(0x0000)
      .at(0xCC32).plb().at(0xCC33).rtl();
}

// The hider, the parameter-set loader (its set at $81A8, a second entry at
// $81C9 for the set at $81B6) and the parameter reset.
inline void place_view_params(GameKitTest &k) {
  Ops(k, 0x818179)
      .ldx_d(0xB8).lda_ax(0x1EF0).sec().sbc_d(0x3C).bmi(0x81A0)
      .at(0x8183).beq(0x81A0)
      .at(0x8185).lsr_a().lsr_a().lsr_a().lsr_a().tay().ldx_d(0x3C).clc()
      .at(0x818D).lda_i(0xE0E0).sta_dx(0x00).sta_dx(0x04).sta_dx(0x08).sta_dx(0x0C).txa().adc_i(0x0010).tax()
      .dey().bne(0x818D)
      .at(0x81A0).ldx_d(0xB8).lda_d(0x3C).sta_ax(0x1EF0).at(0x81A7).rts();
  Ops(k, 0x8181C4)
      .ldy_i(0x81A8).bra(0x81CC)
      .at(0x81C9).ldy_i(0x81B6)
      .at(0x81CC).ldx_ay(0x0000).stx_d(0xB8).stz_ax(0x1EF8).lda_dx(0xC8).sta_a(0x0FE0).ldx_ay(0x0002)
      .stx_d(0xCE).ldx_ay(0x0004).stx_d(0xCC).ldx_ay(0x0006).stx_d(0xBA).lda_ay(0x0008).sta_a(0x0FE2)
      .lda_ay(0x000A).sta_a(0x0FE4).lda_ay(0x000C).sta_a(0x0FDC)
      .at(0x81FA).rts();
  Ops(k, 0x81853C)
      .stz_d(0xB8).stz_d(0xCE).stz_d(0xCC).stz_d(0xBA).stz_a(0x010A).stz_a(0x010C).ldx_d(0xB6).lda_ax(0x855F)
      .sta_a(0x1EFE).lda_i(0xBA60).sta_a(0x1EF6).lda_a(0x8520).sta_a(0x1EFC)
      .at(0x855E).rts();
}

}  // namespace vo
}  // namespace gamekit
