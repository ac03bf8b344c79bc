// 65816 listings of the battery-RAM routines of bank $84 (seen from bank
// $04 as well: the HiROM board maps both to one ROM bank) for the synthetic
// cartridge: the block check $E8B9, the mark check $FCF1, the erase dialog
// $FD25 with its close $FDC5 and flag fix $FDD7, and the scripted objects'
// restart $85:8FD8 it calls with everything the restart calls. The at()
// checks pin every block start, call site and return to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/menus_asm.h"
#include "tests/game/screens_listings.h"
#include "tests/game/timeline_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace save_ram_listing {

using menus::Ops;

inline void place_block_check(GameKitTest &k) {
  Ops(k, 0x84E8B9)
      .stz_d(0x00).ldx_i16(0x05FA)
      .at(0xE8BE).lda_lx(0x306004).clc().adc_d(0x00).sta_d(0x00).dex().dex().bpl(0xE8BE)
      .at(0xE8CB).lda_d(0x00).cmp_l(0x306002).bne(0xE8DE)
      .at(0xE8D3).lda_l(0x306006).cmp_i16(0x1234).bne(0xE8DE)
      .at(0xE8DC).clc().at(0xE8DD).rtl()
      .at(0xE8DE).sec().at(0xE8DF).rtl();
}

inline void place_mark_check(GameKitTest &k) {
  Ops(k, 0x84FCF1)
      .phb().phk().plb().stz_a(0x19FE).ldx_i16(0x0000)
      .at(0xFCFA).lda_a(0x19FE).clc().adc_lx(0x3067F2).sta_a(0x19FE).inx().inx().cpx_i16(0x0004).bne(0xFCFA)
      .at(0xFD0C).cmp_l(0x3067F0).beq(0xFD23)
      .at(0xFD12).ldx_i16(0x0000).lda_i16(0x0000)
      .at(0xFD18).sta_lx(0x3067F0).inx().inx().cpx_i16(0x0006).bne(0xFD18)
      .at(0xFD23).plb().at(0xFD24).rtl();
}

// The dialog, its close and flag fix, and its sprite table at $FDEA
// (entries k: X $10 + k, Y $20 + k, tile $30 + k, attributes $31).
inline void place_erase_dialog(GameKitTest &k) {
  Ops(k, 0x84FD25)
      .phb().phk().plb().lda_d(0x7B).bne(0xFD50)
      .at(0xFD2C).lda_a(0x0020).ora_a(0x0022).cmp_i16(0x40B0).bne(0xFD4D)
      .at(0xFD37).jsl(0x858FD8)
      .at(0xFD3B).inc_d(0x7B).ldx_i16(0x0000)
      .at(0xFD40).lda_ax(0xFDEA).sta_ax(0x03D0).inx().inx().cpx_i16(0x0030).bne(0xFD40)
      .at(0xFD4D).jmp(0xFDC3)
      .at(0xFD50).lda_d(0x6A).ora_d(0x6C).and_i16(0x0300).cmp_i16(0x0100).beq(0xFD6D)
      .at(0xFD5C).cmp_i16(0x0200).beq(0xFD84)
      .at(0xFD61).lda_d(0x6A).ora_d(0x6C).and_i16(0x9000).bne(0xFD9E)
      .at(0xFD6A).jmp(0xFDC3)
      .at(0xFD6D).lda_d(0x7B).dec_a().beq(0xFDC3)
      .at(0xFD72).sta_d(0x7B).lda_i16(0x70B0).sta_a(0x03FC).lda_i16(0x002C).at(0xFD7D).jsl(0x81F5A7)
      .at(0xFD81).jmp(0xFDC3)
      .at(0xFD84).lda_d(0x7B).inc_a().cmp_i16(0x0003).beq(0xFDC3)
      .at(0xFD8C).sta_d(0x7B).lda_i16(0x7088).sta_a(0x03FC).lda_i16(0x002C).at(0xFD97).jsl(0x81F5A7)
      .at(0xFD9B).jmp(0xFDC3)
      .at(0xFD9E).lda_d(0x7B).cmp_i16(0x0002).bne(0xFDC0)
      .at(0xFDA5).jsr(0xFDD7)
      .at(0xFDA8).ldx_i16(0x0000).lda_i16(0x0000)
      .at(0xFDAE).sta_lx(0x306000).inx().inx().cpx_i16(0x0800).bne(0xFDAE)
      .at(0xFDB9).lda_i16(0x0029).at(0xFDBC).jsl(0x81F5A7)
      .at(0xFDC0).jsr(0xFDC5)
      .at(0xFDC3).plb().at(0xFDC4).rtl()
      // Dialog close, running on into the flag fix.
      .at(0xFDC5).lda_i16(0xE080).ldx_i16(0x0000)
      .at(0xFDCB).sta_ax(0x03D0).inx().inx().cpx_i16(0x0030).bne(0xFDCB)
      .at(0xFDD5).stz_d(0x7B)
      .at(0xFDD7).sep(0x20).lda_d(0x85).and_i8(0x06).cmp_i8(0x04).bne(0xFDE7)
      .at(0xFDE1).lda_d(0x85).and_i8(0xF9).sta_d(0x85)
      .at(0xFDE7).rep(0x20).at(0xFDE9).rts()
      .at(0xFDEA);
  std::vector<uint8_t> table;
  for (int e = 0; e < 12; e++) table.insert(table.end(), {(uint8_t)(0x10 + e), (uint8_t)(0x20 + e), (uint8_t)(0x30 + e), 0x31});
  k.cart.place(0x84FDEA, table);
}

// The restart $85:8FD8 (the scripted objects' set-up, then one object
// pass), the object pass with its thunks and the view parameter sets.
inline void place_restart(GameKitTest &k) {
  tl::place_objects(k);
  place_thunks(k);
  vo::place_object_lists(k);
  vo::place_view_params(k);
  for (int i = 0; i < 7; i++) {
    const uint16_t w = i == 0 ? 0 : (uint16_t)(0x1110 * i);
    k.cart.place(0x8181A8 + 2 * i, {(uint8_t)w, (uint8_t)(w >> 8)});
  }
}

}  // namespace save_ram_listing
}  // namespace gamekit
