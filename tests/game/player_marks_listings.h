// 65816 listings of the per-player toggles and selection marks of bank $84
// (seen from bank $04 as well) for the synthetic cartridge and the offset
// table at $05/$85:963B; the press-player routine $85:9397 they call is
// the two-kart screen's (tests/game/two_kart_listings.h). The at() checks
// pin every block start, call site and return to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/menus_asm.h"

namespace gamekit {
namespace marks_listing {

using menus::Ops;

// Entry offsets k of the eight selections 0, 2, ..., $0E.
constexpr uint16_t kOffsets[8] = {0x0004, 0x0000, 0x0002, 0x000E, 0x0010, 0x0006, 0x0012, 0x0014};

inline void place_marks(GameKitTest &k) {
  Ops(k, 0x84F48D)
      .lda_d(0x70).and_i16(0x0003).bne(0xF49B)
      .at(0xF494).lda_d(0x98).cmp_i16(0x0005).beq(0xF4A3)
      .at(0xF49B).lda_i16(0x1815).sta_d(0x9A).jmp(0xF4A8)
      .at(0xF4A3).lda_i16(0x0802).sta_d(0x9A)
      .at(0xF4A8).lda_a(0x0E66).bne(0xF4B2)
      .at(0xF4AD).lda_a(0x002E).bne(0xF4DA)
      .at(0xF4B2).lda_d(0x72).and_i16(0x0003).bne(0xF4C0)
      .at(0xF4B9).lda_d(0x98).cmp_i16(0x0005).beq(0xF4D5)
      .at(0xF4C0).lda_a(0x0E66).beq(0xF4CD)
      .at(0xF4C5).lda_i16(0x1C4C).sta_d(0x9C).jmp(0xF4DA)
      .at(0xF4CD).lda_i16(0x1C17).sta_d(0x9C).jmp(0xF4DA)
      .at(0xF4D5).lda_i16(0x0802).sta_d(0x9C)
      .at(0xF4DA).inc_d(0x98).lda_d(0x98).cmp_i16(0x0006).bne(0xF4E5)
      .at(0xF4E3).stz_d(0x98)
      .at(0xF4E5).rtl()
      // Toggle.
      .at(0xF4E6).lda_d(0x2C).cmp_i16(0x0004).beq(0xF562)
      .at(0xF4ED).cmp_i16(0x0006).beq(0xF562)
      .at(0xF4F2).lda_a(0x0020).and_i16(0x4000).cmp_i16(0x4000).bne(0xF50A)
      .at(0xF4FD).lda_d(0x6A).and_i16(0x0080).beq(0xF580)
      .at(0xF504).stz_a(0x0190).jmp(0xF522)
      .at(0xF50A).lda_a(0x0022).and_i16(0x4000).cmp_i16(0x4000).bne(0xF580)
      .at(0xF515).lda_d(0x6C).and_i16(0x0080).beq(0xF580)
      .at(0xF51C).lda_i16(0x0002).sta_a(0x0190)
      .at(0xF522).jsl(0x859397)
      .at(0xF526).ldx_d(0x82).lda_dx(0x70).bne(0xF580)
      .at(0xF52C).lda_ax(0x0196).bne(0xF580)
      .at(0xF531).lda_a(0x0190).bne(0xF53C)
      .at(0xF536).ldx_i16(0x1000).jmp(0xF53F)
      .at(0xF53C).ldx_i16(0x1100)
      .at(0xF53F).lda_ax(0x00E2).and_i16(0x4000).bne(0xF565)
      .at(0xF547).lda_ax(0x00E2).ora_i16(0x4000).sta_ax(0x00E2).ldx_d(0x82).lda_i16(0x0001).sta_ax(0x0192)
      .sta_ax(0x0196).lda_i16(0x005D).at(0xF55E).jsl(0x81F5A7)
      .at(0xF562).jmp(0xF580)
      .at(0xF565).lda_ax(0x00E2).and_i16(0xBFFF).sta_ax(0x00E2).ldx_d(0x82).stz_ax(0x0192).lda_i16(0x0001)
      .sta_ax(0x0196).lda_i16(0x005F).at(0xF57C).jsl(0x81F5A7)
      .at(0xF580).rtl()
      // Blinks of both players.
      .at(0xF581).lda_d(0x2E).cmp_i16(0x0004).beq(0xF58E)
      .at(0xF588).ldy_i16(0x1000).jmp(0xF591)
      .at(0xF58E).ldy_i16(0x1100)
      .at(0xF591).ldx_i16(0x0000).at(0xF594).jsr(0xF5A1)
      .at(0xF597).ldx_i16(0x0002).ldy_i16(0x1100).at(0xF59D).jsr(0xF5A1)
      .at(0xF5A0).rtl()
      // Blink step.
      .at(0xF5A1).lda_ax(0x0196).beq(0xF5F1)
      .at(0xF5A6).lda_ax(0x019A).cmp_i16(0x000D).bne(0xF5CF)
      .at(0xF5AE).stz_ax(0x019A).stz_ax(0x0196).stz_ax(0x1800).at(0xF5B7).jsr(0xF613)
      .at(0xF5BA).lda_ay(0x00E2).and_i16(0x4000).bne(0xF5C7)
      .at(0xF5C2).stz_dx(0x92).jmp(0xF5F1)
      .at(0xF5C7).lda_i16(0x0002).sta_dx(0x92).jmp(0xF5F1)
      .at(0xF5CF).inc_ax(0x1800).lda_ax(0x1800).cmp_i16(0x0006).bne(0xF5F1)
      .at(0xF5DA).stz_ax(0x1800).inc_ax(0x019A).at(0xF5E0).jsr(0xF613)
      .at(0xF5E3).lda_dx(0x92).beq(0xF5EC)
      .at(0xF5E7).stz_dx(0x92).jmp(0xF5F1)
      .at(0xF5EC).lda_i16(0x0002).sta_dx(0x92)
      .at(0xF5F1).rts()
      // Marks around a move.
      .at(0xF5F2).ldx_d(0x82).lda_ax(0x0192).beq(0xF600)
      .at(0xF5F9).ldx_d(0x82).at(0xF5FB).jsr(0xF613)
      .at(0xF5FE).stz_dx(0x92)
      .at(0xF600).rtl()
      .at(0xF601).ldx_d(0x82).lda_ax(0x0192).beq(0xF612)
      .at(0xF608).ldx_d(0x82).at(0xF60A).jsr(0xF613)
      .at(0xF60D).lda_i16(0x0002).sta_dx(0x92)
      .at(0xF612).rtl()
      // Entry offset.
      .at(0xF613).lda_dx(0x66).tax().lda_ax(0x963B).tax().at(0xF61A).rts();

  std::vector<uint8_t> table;
  for (uint16_t o : kOffsets) table.insert(table.end(), {(uint8_t)o, (uint8_t)(o >> 8)});
  k.cart.place(0x85963B, table);
}

// A frame loop at $85:E100 as the two-kart screen runs these routines:
// dp $6A's presses count in the first frame only; after each frame the
// mark word dp $96 (the offset 4 of selection 0) and player 1's busy word
// are logged at $1A00 + 4 x frame.
constexpr uint16_t kFrameLog = 0x1A00;
inline void place_frame_loop(GameKitTest &k, uint16_t frames) {
  Ops(k, 0x85E100)
      .lda_i16(frames).sta_a(0x1F10).stz_a(0x1F12)
      .at(0xE109).jsl(0x84F4E6).jsl(0x84F581).jsl(0x84F48D)
      .ldx_a(0x1F12).lda_d(0x96).sta_ax(kFrameLog).lda_a(0x0196).sta_ax(kFrameLog + 2)
      .inx().inx().inx().inx().stx_a(0x1F12).stz_d(0x6A).dec_abs(0x1F10).bne(0xE109)
      .rtl();
}

}  // namespace marks_listing
}  // namespace gamekit
