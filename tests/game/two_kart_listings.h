// 65816 listing of the two-kart screen ($85:909B-$9798, shared with bank
// $05 by the HiROM mapping), its ROM tables, the listings of every routine
// the screen calls, and the checks its tests share. The at() checks pin every
// block start, call site and return instruction to its address.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/asset_listings_g5.h"
#include "tests/game/listings_g10.h"
#include "tests/game/native_calls.h"
#include "tests/game/player_marks_listings.h"
#include "tests/game/screens_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace tk {

// Mnemonics, chained like Asm; immediates are 16-bit unless named _i8.
class Ops {
 public:
  // The assembler starts at pc24 and each chained call emits right after the one before, so the
  // order of the chain is the order in memory.
  Ops(GameKitTest &k, uint32_t pc24) : a_(k.code(pc24)) {}

  // Compares the address reached with the one expected. In the first listing the JSL at $90A0
  // takes four bytes, so at(0x90A4) holds; an instruction left out or given the wrong operand size
  // makes the next pin fail.
  Ops &at(uint16_t addr) { return w(a_.at(addr)); }

  Ops &clc() { return op(0x18); }
  Ops &sec() { return op(0x38); }
  Ops &inx() { return op(0xE8); }
  Ops &iny() { return op(0xC8); }
  Ops &tax() { return op(0xAA); }
  Ops &txa() { return op(0x8A); }
  Ops &pha() { return op(0x48); }
  Ops &pla() { return op(0x68); }
  Ops &phx() { return op(0xDA); }
  Ops &plx() { return op(0xFA); }
  Ops &phb() { return op(0x8B); }
  Ops &phk() { return op(0x4B); }
  Ops &plb() { return op(0xAB); }
  Ops &inc_a() { return op(0x1A); }
  Ops &dec_a() { return op(0x3A); }
  Ops &rts() { return op(0x60); }
  Ops &rtl() { return op(0x6B); }
  // SEP and REP change the width of later immediates, but Ops does not follow the flags. Whoever
  // writes the chain must switch between the plain and the _i8 forms.
  Ops &sep(uint8_t v) { return op8(0xE2, v); }
  Ops &rep(uint8_t v) { return op8(0xC2, v); }

  // Emits three bytes, which is right only while the register is 16 bits wide. With an 8-bit
  // accumulator the CPU would take two of them and run the third as an opcode; lda_i8 has the same
  // opcode $A9 with a one-byte operand.
  Ops &lda_i(uint16_t v) { return op16(0xA9, v); }
  Ops &ldx_i(uint16_t v) { return op16(0xA2, v); }
  Ops &ldy_i(uint16_t v) { return op16(0xA0, v); }
  Ops &and_i(uint16_t v) { return op16(0x29, v); }
  Ops &eor_i(uint16_t v) { return op16(0x49, v); }
  Ops &adc_i(uint16_t v) { return op16(0x69, v); }
  Ops &sbc_i(uint16_t v) { return op16(0xE9, v); }
  Ops &cmp_i(uint16_t v) { return op16(0xC9, v); }
  Ops &cpx_i(uint16_t v) { return op16(0xE0, v); }
  Ops &cpy_i(uint16_t v) { return op16(0xC0, v); }
  Ops &lda_i8(uint8_t v) { return op8(0xA9, v); }
  Ops &ldx_i8(uint8_t v) { return op8(0xA2, v); }
  Ops &cmp_i8(uint8_t v) { return op8(0xC9, v); }

  Ops &lda_d(uint8_t d) { return op8(0xA5, d); }
  Ops &ldx_d(uint8_t d) { return op8(0xA6, d); }
  Ops &sta_d(uint8_t d) { return op8(0x85, d); }
  Ops &stx_d(uint8_t d) { return op8(0x86, d); }
  Ops &stz_d(uint8_t d) { return op8(0x64, d); }
  Ops &ora_d(uint8_t d) { return op8(0x05, d); }
  Ops &inc_d(uint8_t d) { return op8(0xE6, d); }
  // The operand is one byte but X is added in full, so the record routines use these forms with a
  // base in X: with X = $1200, lda_dx(0x2A) reads $122A.
  Ops &lda_dx(uint8_t d) { return op8(0xB5, d); }
  Ops &ldy_dx(uint8_t d) { return op8(0xB4, d); }
  Ops &sta_dx(uint8_t d) { return op8(0x95, d); }
  Ops &stz_dx(uint8_t d) { return op8(0x74, d); }
  Ops &cmp_dx(uint8_t d) { return op8(0xD5, d); }
  Ops &adc_dx(uint8_t d) { return op8(0x75, d); }

  // The absolute forms go through DB and are one byte longer than the direct-page ones. The screen
  // reads $2E both ways, and swapping them would shift every later address and change the timing.
  Ops &lda_a(uint16_t a) { return op16(0xAD, a); }
  Ops &ldx_a(uint16_t a) { return op16(0xAE, a); }
  Ops &sta_a(uint16_t a) { return op16(0x8D, a); }
  Ops &stz_a(uint16_t a) { return op16(0x9C, a); }
  Ops &cmp_a(uint16_t a) { return op16(0xCD, a); }
  Ops &dec_abs(uint16_t a) { return op16(0xCE, a); }
  Ops &inc_abs(uint16_t a) { return op16(0xEE, a); }
  Ops &lda_ax(uint16_t a) { return op16(0xBD, a); }
  Ops &sta_ax(uint16_t a) { return op16(0x9D, a); }
  Ops &stz_ax(uint16_t a) { return op16(0x9E, a); }
  // A long store names its bank, so it reaches the PPU registers whatever DB is.
  Ops &sta_l(uint32_t a) { return w(a_.op24(0x8F, a)); }

  // The argument is the target address, not the distance. The BNE at $92FB to $9331 encodes $34,
  // counted from the next instruction at $92FD, and such a branch reaches only 127 bytes forward
  // or 128 back.
  Ops &bne(uint16_t t) { return rel(0xD0, t); }
  Ops &beq(uint16_t t) { return rel(0xF0, t); }
  Ops &bcs(uint16_t t) { return rel(0xB0, t); }
  Ops &bpl(uint16_t t) { return rel(0x10, t); }
  // JSR and JMP carry no bank, so the same bytes run through the bank $05 mirror stay in bank $05.
  // jsl() below fixes the bank of its target.
  Ops &jsr(uint16_t t) { return op16(0x20, t); }
  Ops &jsl(uint32_t t) { return w(a_.op24(0x22, t)); }
  Ops &jmp(uint16_t t) { return op16(0x4C, t); }

 private:
  Ops &op(uint8_t o) { return w(a_.op(o)); }
  Ops &op8(uint8_t o, uint8_t v) { return w(a_.op8(o, v)); }
  Ops &op16(uint8_t o, uint16_t v) { return w(a_.op16(o, v)); }
  Ops &rel(uint8_t o, uint16_t t) { return w(a_.rel(o, t)); }
  // Drops the Asm reference that an emitter returns and hands back this Ops, so that a chain keeps
  // the mnemonics of this class.
  Ops &w(Asm &) { return *this; }
  Asm a_;
};

// ---- The screen's code ----

// Set-up, per-frame entry, VBlank, picture and cursors: $909B-$91D9.
inline void place_entries(GameKitTest &k) {
  // The VBlank entry writes over both old cursors before it draws either new one; the other order
  // could wipe a cursor that moved onto the place just left. $915F returns with an 8-bit
  // accumulator when $2E is 0 and a 16-bit one otherwise, and the REP at $90AA levels that. The
  // scroll registers take two byte writes, low then high, hence the SEP at $9141. The map fill at
  // $9181 writes $400 words, one 32 by 32 map.
  Ops(k, 0x85909B)
      .phb().phk().plb().sep(0x30).at(0x90A0).jsl(0x84F38C)
      .at(0x90A4).jsr(0x91DE)
      .at(0x90A7).jsr(0x915F)
      .at(0x90AA).rep(0x30)
      .at(0x90AC).jsr(0x9239)
      .at(0x90AF).plb().at(0x90B0).rtl()
      // Per-frame entry.
      .at(0x90B1).phb().phk().plb().at(0x90B4).jsr(0x92F9)
      .at(0x90B7).jsr(0x935B)
      .at(0x90BA).jsr(0x9348)
      .at(0x90BD).jsr(0x939F)
      .at(0x90C0).jsl(0x84F4E6)
      .at(0x90C4).jsl(0x84F581)
      .at(0x90C8).jsl(0x84F48D)
      .at(0x90CC).jsr(0x9487)
      .at(0x90CF).jsr(0x965B)
      .at(0x90D2).jsr(0x9561)
      .at(0x90D5).plb().at(0x90D6).rtl()
      // VBlank.
      .at(0x90D7).phb().phk().plb().at(0x90DA).jsl(0x81CB35)
      .at(0x90DE).ldx_i(0).jsr(0x96D6)
      .at(0x90E4).jsr(0x96EC)
      .at(0x90E7).ldx_i(2).jsr(0x96D6)
      .at(0x90ED).jsr(0x96EC)
      .at(0x90F0).ldx_i(0).jsr(0x96DC)
      .at(0x90F6).jsr(0x96E2)
      .at(0x90F9).ldx_i(2).jsr(0x96DC)
      .at(0x90FF).jsr(0x96E2)
      .at(0x9102).ldx_i(0).jsr(0x96F6)
      .at(0x9108).jsr(0x96FC)
      .at(0x910B).ldx_i(2).jsr(0x96F6)
      .at(0x9111).jsr(0x96FC)
      .at(0x9114).ldx_i(0).jsr(0x9717)
      .at(0x911A).jsr(0x971F)
      .at(0x911D).ldx_i(2).jsr(0x9717)
      .at(0x9123).jsr(0x971F)
      .at(0x9126).ldx_i(0).jsr(0x96DC)
      .at(0x912C).jsr(0x978F)
      .at(0x912F).lda_a(0x0E66).bne(0x9138)
      .at(0x9134).lda_d(0x2E).bne(0x9141)
      .at(0x9138).ldx_i(2).jsr(0x96DC)
      .at(0x913E).jsr(0x978F)
      .at(0x9141).sep(0x20).lda_d(0x61).sta_l(0x00210F).lda_d(0x62).sta_l(0x00210F).lda_d(0x64)
      .sta_l(0x002111).lda_d(0x65).sta_l(0x002111).rep(0x20).plb().at(0x915E).rtl()
      // Graphics, BG4 map, palette, cursors.
      .at(0x915F).ldx_i8(0x08).jsr(0x8171)
      .at(0x9164).ldx_i8(0x0A).jsr(0x8171)
      .at(0x9169).ldx_i8(0x0C).jsr(0x8171)
      .at(0x916E).ldx_i8(0x0E).jsr(0x8171)
      .at(0x9173).rep(0x30).lda_i(0x3800).sta_a(0x2116).ldx_i(0).lda_i(0x3014)
      .at(0x9181).sta_l(0x002118).inx().inx().cpx_i(0x0800).bne(0x9181)
      .at(0x918C).sep(0x20).lda_i8(0x00).sta_a(0x2121).ldy_i(0).ldx_i(0xE800)
      .at(0x9199).jsr(0x9EC4)
      .at(0x919C).cpy_i(0x0200).bne(0x9199)
      .at(0x91A1).rep(0x20).lda_d(0x2E).beq(0x91AB)
      .at(0x91A7).jsr(0x91B4)
      .at(0x91AA).rts()
      .at(0x91AB).jsr(0x91B4)
      .at(0x91AE).jsr(0x91BB)
      .at(0x91B1).sep(0x20).at(0x91B3).rts()
      .at(0x91B4).ldx_i(0).at(0x91B7).jsr(0x91C2)
      .at(0x91BA).rts()
      .at(0x91BB).ldx_i(2).at(0x91BE).jsr(0x91C2)
      .at(0x91C1).rts()
      .at(0x91C2).phx().lda_dx(0x66).tax().lda_ax(0x92E5).plx().sta_dx(0x74).sta_dx(0x7E).lda_ax(0x91DA)
      .sta_dx(0x78).at(0x91D3).jsr(0x96D6)
      .at(0x91D6).jsr(0x96E2)
      .at(0x91D9).rts();
}

// Cursor positions and the object list: $91DE-$9240.
inline void place_positions(GameKitTest &k) {
  // With $2E = 0 both cursors come from the stored characters, but equal characters would put them
  // on one place, so positions 0 and 8 are used instead. Otherwise $9227 parks player 2 at $F0
  // with state 2, which lets the exit test for two locked players pass with one. Type 4 takes
  // player 1's cursor from $1112 instead of $1012.
  Ops(k, 0x8591DE)
      .jsl(0x84F421)
      .at(0x91E2).rep(0x30).lda_d(0x2E).bne(0x920D)
      .at(0x91E8).lda_a(0x1012).cmp_a(0x1112).beq(0x9203)
      .at(0x91F0).ldx_a(0x1012).lda_ax(0x9283).sta_d(0x66).ldx_a(0x1112).lda_ax(0x9283).sta_d(0x68).jmp(0x9234)
      .at(0x9203).stz_d(0x66).lda_i(0x0008).sta_d(0x68).jmp(0x9234)
      .at(0x920D).lda_d(0x2E).cmp_i(0x0004).beq(0x921F)
      .at(0x9214).ldx_a(0x1012).lda_ax(0x9283).sta_d(0x66).jmp(0x9227)
      .at(0x921F).ldx_a(0x1112).lda_ax(0x9283).sta_d(0x66)
      .at(0x9227).ldx_i(0x0002).lda_i(0x00F0).sta_d(0x68).lda_i(0x0002).sta_dx(0x70)
      .at(0x9234).jsl(0x84F45A)
      .at(0x9238).rts()
      .at(0x9239).ldy_i(0x92A3).at(0x923C).jsl(0x81CB98)
      .at(0x9240).rts();
}

// Presses, join, scroll, cursor movement, confirm, sprites: $92F9-$959A.
inline void place_frame_steps(GameKitTest &k) {
  // $947D compares a candidate position with the other player's cursor and leaves X at that
  // player's offset, so the wraps at $9435 and $9456 flip X back before calling it again. Right
  // from $0E with the other player on 0 gives $10, wraps to 0, finds it taken and lands on 2. Up
  // and down move by 8 and are refused off the board or onto a taken place. The scroll words are
  // 8.8 fixed point: $B0 is 11/16 of a pixel per frame and $0130 is 1 3/16.
  Ops(k, 0x8592F9)
      .lda_d(0x48).bne(0x9331)
      .at(0x92FD).sep(0x20).lda_a(0x0161).cmp_i8(0x0F).rep(0x20).bne(0x9331)
      .at(0x9308).lda_d(0x28).sta_d(0x6A).lda_d(0x2A).sta_d(0x6C).lda_d(0x36).cmp_i(0x0004).beq(0x931F)
      .at(0x9317).cmp_i(0x0006).beq(0x9320)
      .at(0x931C).jsr(0x9336)
      .at(0x931F).rts()
      .at(0x9320).lda_d(0x2C).cmp_i(0x0004).bne(0x931C)
      .at(0x9327).lda_d(0x2E).cmp_i(0x0002).beq(0x931F)
      .at(0x932E).jmp(0x931C)
      .at(0x9331).stz_d(0x6A).stz_d(0x6C).at(0x9335).rts()
      // Drop by game type.
      .at(0x9336).lda_a(0x002E).beq(0x9347)
      .at(0x933B).cmp_i(0x0004).bne(0x9345)
      .at(0x9340).stz_d(0x6A).jmp(0x9347)
      .at(0x9345).stz_d(0x6C)
      .at(0x9347).rts()
      // Scroll.
      .at(0x9348).lda_a(0x0060).clc().adc_i(0x00B0).sta_a(0x0060).lda_d(0x63).clc().adc_i(0x0130).sta_d(0x63)
      .at(0x935A).rts()
      // Join.
      .at(0x935B).lda_a(0x0198).bne(0x9396)
      .at(0x9360).lda_a(0x0E66).bne(0x9396)
      .at(0x9365).lda_d(0x2C).cmp_i(0x0004).bne(0x9396)
      .at(0x936C).lda_d(0x2E).cmp_i(0x0002).bne(0x9396)
      .at(0x9373).lda_d(0x6C).beq(0x9396)
      .at(0x9377).lda_d(0x66).clc().adc_i(0x0002).cmp_i(0x0010).bne(0x9385)
      .at(0x9382).lda_i(0x0000)
      .at(0x9385).sta_d(0x68).stz_d(0x72).dec_abs(0x0E66).at(0x938C).jsr(0x91BB)
      .at(0x938F).lda_i(0x1C4C).sta_d(0x7A).stz_d(0x6C)
      .at(0x9396).rts()
      // Far player choice.
      .at(0x9397).phb().phk().plb().at(0x939A).jsr(0x93A9)
      .at(0x939D).plb().at(0x939E).rtl()
      // Cursor movement, with the player choice inside.
      .at(0x939F).lda_d(0x6A).ora_d(0x6C).and_i(0x0F00).bne(0x93C4)
      .at(0x93A8).rts()
      .at(0x93A9).lda_a(0x0E66).bne(0x93B5)
      .at(0x93AE).lda_d(0x2E).beq(0x93B5)
      .at(0x93B2).jmp(0x93B9)
      .at(0x93B5).lda_d(0x6A).beq(0x93BE)
      .at(0x93B9).stz_d(0x82).jmp(0x93C3)
      .at(0x93BE).lda_i(0x0002).sta_d(0x82)
      .at(0x93C3).rts()
      .at(0x93C4).jsr(0x93A9)
      .at(0x93C7).ldx_d(0x82).lda_ax(0x0196).bne(0x940B)
      .at(0x93CE).lda_dx(0x70).bne(0x940B)
      .at(0x93D2).lda_dx(0x66).tax().lda_ax(0x92E5).ldx_d(0x82).sta_dx(0x74).at(0x93DC).jsl(0x84F5F2)
      .at(0x93E0).ldx_d(0x82).lda_d(0x6A).ora_d(0x6C).and_i(0x0F00).cmp_i(0x0100).beq(0x941F)
      .at(0x93EE).cmp_i(0x0200).beq(0x9440)
      .at(0x93F3).cmp_i(0x0800).beq(0x940C)
      .at(0x93F8).lda_dx(0x66).clc().adc_i(0x0008).at(0x93FE).jsr(0x947D)
      .at(0x9401).beq(0x9478)
      .at(0x9403).cmp_i(0x0010).bcs(0x9478)
      .at(0x9408).jmp(0x9461)
      .at(0x940B).rts()
      .at(0x940C).lda_dx(0x66).sec().sbc_i(0x0008).at(0x9412).jsr(0x947D)
      .at(0x9415).beq(0x9478)
      .at(0x9417).cmp_i(0xFFF8).bcs(0x9478)
      .at(0x941C).jmp(0x9461)
      .at(0x941F).lda_dx(0x66).inc_a().inc_a()
      .at(0x9423).jsr(0x947D)
      .at(0x9426).beq(0x9430)
      .at(0x9428).cmp_i(0x0010).beq(0x9435)
      .at(0x942D).jmp(0x9461)
      .at(0x9430).inc_a().inc_a().jmp(0x9428)
      .at(0x9435).txa().eor_i(0x0002).tax().lda_i(0x0000).jmp(0x9423)
      .at(0x9440).lda_dx(0x66).dec_a().dec_a()
      .at(0x9444).jsr(0x947D)
      .at(0x9447).beq(0x9451)
      .at(0x9449).cmp_i(0xFFFE).beq(0x9456)
      .at(0x944E).jmp(0x9461)
      .at(0x9451).dec_a().dec_a().jmp(0x9449)
      .at(0x9456).txa().eor_i(0x0002).tax().lda_i(0x000E).jmp(0x9444)
      .at(0x9461).ldx_d(0x82).sta_dx(0x66).lda_dx(0x66).tax().phx().lda_i(0x002C).at(0x946C).jsl(0x81F5A7)
      .at(0x9470).plx().lda_ax(0x92E5).ldx_d(0x82).sta_dx(0x7E)
      .at(0x9478).jsl(0x84F601)
      .at(0x947C).rts()
      .at(0x947D).pha().txa().eor_i(0x0002).tax().pla().cmp_dx(0x66).at(0x9486).rts()
      // Confirm, cancel, lock in.
      .at(0x9487).lda_d(0x6A).ora_d(0x6C).and_i(0x9000).bne(0x949A)
      .at(0x9490).lda_d(0x6A).ora_d(0x6C).and_i(0x0040).bne(0x94E7)
      .at(0x9499).rts()
      .at(0x949A).lda_a(0x002E).cmp_i(0x0004).beq(0x94B2)
      .at(0x94A2).lda_d(0x6A).and_i(0x9000).bne(0x94B2)
      .at(0x94A9).lda_i(0x0002).sta_a(0x1810).jmp(0x94B5)
      .at(0x94B2).stz_a(0x1810)
      .at(0x94B5).ldx_a(0x1810).lda_ax(0x0196).bne(0x94E6)
      .at(0x94BD).lda_dx(0x70).cmp_i(0x0001).beq(0x952C)
      .at(0x94C4).cmp_i(0x0002).beq(0x94E6)
      .at(0x94C9).txa().sta_ax(0x0180).lda_i(0x0001).sta_dx(0x70).lda_dx(0x66).tax().lda_ax(0x9273).ldx_d(0x82)
      .sta_dx(0x8C).stz_ax(0x0184).lda_i(0x002E).at(0x94E2).jsl(0x81F5A7)
      .at(0x94E6).rts()
      .at(0x94E7).lda_a(0x002E).cmp_i(0x0004).beq(0x94FF)
      .at(0x94EF).lda_d(0x6A).and_i(0x0040).bne(0x94FF)
      .at(0x94F6).lda_i(0x0002).sta_a(0x1810).jmp(0x9502)
      .at(0x94FF).stz_a(0x1810)
      .at(0x9502).ldx_a(0x1810).lda_dx(0x70).cmp_i(0x0001).bne(0x952B)
      .at(0x950C).lda_i(0x0008).sta_ax(0x0180).stz_dx(0x70).lda_dx(0x66).tax().lda_ax(0x9273).ldx_d(0x82)
      .sta_dx(0x8C).lda_i(0x0002).sta_ax(0x0184).lda_i(0x002F).at(0x9527).jsl(0x81F5A7)
      .at(0x952B).rts()
      .at(0x952C).lda_a(0x002E).cmp_i(0x0004).beq(0x9544)
      .at(0x9534).lda_d(0x6A).and_i(0x9000).bne(0x9544)
      .at(0x953B).lda_i(0x0002).sta_a(0x1810).jmp(0x9547)
      .at(0x9544).stz_a(0x1810)
      .at(0x9547).ldx_a(0x1810).lda_a(0x1810).clc().adc_i(0x0004).sta_ax(0x0180).lda_i(0x0002).sta_dx(0x70)
      .lda_i(0x002E).at(0x955C).jsl(0x81F5A7)
      .at(0x9560).rts()
      // Highlights and sprites.
      .at(0x9561).lda_i(0x0300).sta_d(0x3C).at(0x9566).jsr(0x956E)
      .at(0x9569).jsl(0x81CB44)
      .at(0x956D).rts()
      .at(0x956E).ldx_i(0x0000).stx_d(0x7C).at(0x9573).jsr(0x95AD)
      .at(0x9576).lda_a(0x0E66).bne(0x957F)
      .at(0x957B).lda_d(0x2E).bne(0x95E0)
      .at(0x957F).ldx_i(0x0002).stx_d(0x7C).at(0x9584).jsr(0x95AD)
      .at(0x9587).jmp(0x95E0)
      .at(0x958A).lda_i(0x0200).ldy_dx(0x2A).bpl(0x9594)
      .at(0x9591).lda_i(0xFE00)
      .at(0x9594).clc().adc_dx(0x2A).cmp_i(0x8200).at(0x959A).rts();
}

// The record routines and the rest of the flip: $95A2-$963A.
inline void place_records(GameKitTest &k) {
  // $95AD pushes the record base, then needs X for the player offset to read the state, so each of
  // its three branches must pull exactly once before it touches the record. The flip at $95E0 runs
  // before the masks at $960F; a mask keeps only bits 4 to 7, so it wipes a flip made in the same
  // record. $95F2 adds 1 to an even word and $95F9 takes 1 from an odd one.
  Ops(k, 0x8595A2)
      .rep(0x30).lda_i(0x0200).clc().adc_dx(0x2A).sta_dx(0x2A).at(0x95AC).rts()
      .at(0x95AD).lda_dx(0x66).tax().lda_ax(0x963B).tax().phx().ldx_d(0x7C).lda_dx(0x70).and_i(0x0003).beq(0x95CA)
      .at(0x95BE).cmp_i(0x0002).beq(0x95D7)
      .at(0x95C3).plx().at(0x95C4).jsr(0x95A2)
      .at(0x95C7).jmp(0x95DF)
      .at(0x95CA).plx().lda_i(0x4200).sta_dx(0x2A).ldx_d(0x7C).stz_dx(0x70).at(0x95D4).jmp(0x95DF)
      .at(0x95D7).plx().at(0x95D8).jsr(0x958A)
      .at(0x95DB).beq(0x95DF)
      .at(0x95DD).sta_dx(0x2A)
      .at(0x95DF).rts()
      .at(0x95E0).ldx_d(0x6E).lda_ax(0x964B).tax().lda_ax(0x963B).tax().lda_dx(0x1C).pha().and_i(0x0001).bne(0x95F9)
      .at(0x95F2).pla().inc_a().sta_dx(0x1C).at(0x95F6).jmp(0x95FD)
      .at(0x95F9).pla().dec_a().sta_dx(0x1C)
      .at(0x95FD).lda_d(0x6E).clc().adc_i(0x0002).cmp_i(0x0010).at(0x9606).beq(0x960D)
      .at(0x9608).sta_d(0x6E).jmp(0x960F)
      .at(0x960D).stz_d(0x6E)
      .at(0x960F).lda_a(0x0070).beq(0x961A)
      .at(0x9614).ldx_a(0x0066).at(0x9617).jsr(0x962F)
      .at(0x961A).lda_a(0x0E66).bne(0x9623)
      .at(0x961F).lda_d(0x2E).bne(0x962E)
      .at(0x9623).lda_a(0x0072).beq(0x962E)
      .at(0x9628).ldx_a(0x0068).at(0x962B).jsr(0x962F)
      .at(0x962E).rts()
      .at(0x962F).lda_ax(0x963B).tax().lda_dx(0x1C).and_i(0x00F0).sta_dx(0x1C).at(0x963A).rts();
}

// Exit and tile writers: $965B-$9798.
inline void place_exit_and_writers(GameKitTest &k) {
  // The two-word writers store a tile word and the word after it. $971F draws a block six words
  // wide and seven rows high, moving the address kept in $92 by $20, one map row, each time. With
  // $0184,X at 0, as confirm leaves it, four rows of $281C are followed by three of $2410; the 2
  // that cancel stores gives seven rows of $3014. $9717 must run first, since it loads $92.
  Ops(k, 0x85965B)
      .lda_d(0x70).cmp_i(0x0002).bne(0x96D5)
      .at(0x9662).lda_d(0x72).cmp_i(0x0002).bne(0x96D5)
      .at(0x9669).inc_d(0x96).lda_d(0x96).cmp_i(0x0040).bne(0x96D5)
      .at(0x9672).lda_d(0x2E).bne(0x968C)
      .at(0x9676).ldx_d(0x66).lda_ax(0x9293).sta_a(0x1012).ldx_d(0x68).lda_ax(0x9293).sta_a(0x1112).sta_a(0x0E62)
      .jmp(0x96AB)
      .at(0x968C).lda_a(0x0E66).bne(0x9676)
      .at(0x9691).lda_d(0x2E).cmp_i(0x0004).beq(0x96A3)
      .at(0x9698).ldx_d(0x66).lda_ax(0x9293).sta_a(0x1012).jmp(0x96AB)
      .at(0x96A3).ldx_d(0x66).lda_ax(0x9293).sta_a(0x1112)
      .at(0x96AB).lda_d(0x2C).beq(0x96BF)
      .at(0x96AF).cmp_i(0x0002).beq(0x96C5)
      .at(0x96B4).cmp_i(0x0004).beq(0x96CB)
      .at(0x96B9).lda_i(0x0016).jmp(0x96CE)
      .at(0x96BF).lda_i(0x0008).jmp(0x96CE)
      .at(0x96C5).lda_i(0x0016).jmp(0x96CE)
      .at(0x96CB).lda_i(0x0016)
      .at(0x96CE).sta_d(0x32).lda_i(0x8F00).sta_d(0x48)
      .at(0x96D5).rts()
      .at(0x96D6).lda_dx(0x74).sta_a(0x2116).at(0x96DB).rts()
      .at(0x96DC).lda_dx(0x7E).sta_a(0x2116).at(0x96E1).rts()
      .at(0x96E2).lda_dx(0x78).sta_a(0x2118).inc_a().sta_a(0x2118).at(0x96EB).rts()
      .at(0x96EC).lda_d(0x84).sta_a(0x2118).inc_a().sta_a(0x2118).at(0x96F5).rts()
      .at(0x96F6).lda_dx(0x86).sta_a(0x2116).at(0x96FB).rts()
      .at(0x96FC).lda_ax(0x0180).tax().lda_ax(0x9241).tax().ldy_i(0x0000)
      .at(0x9707).lda_ax(0x0000).sta_a(0x2118).inx().inx().iny().iny().cpy_i(0x0008).bne(0x9707)
      .at(0x9716).rts()
      .at(0x9717).lda_dx(0x8C).sta_d(0x92).sta_a(0x2116).at(0x971E).rts()
      .at(0x971F).lda_ax(0x0184).bne(0x976B)
      .at(0x9724).ldy_i(0x0000)
      .at(0x9727).ldx_i(0x0000)
      .at(0x972A).lda_i(0x281C).sta_a(0x2118).inx().cpx_i(0x0006).bne(0x972A)
      .at(0x9736).lda_d(0x92).clc().adc_i(0x0020).sta_d(0x92).sta_a(0x2116).iny().cpy_i(0x0004).bne(0x9727)
      .at(0x9747).ldy_i(0x0000)
      .at(0x974A).ldx_i(0x0000)
      .at(0x974D).lda_i(0x2410).sta_a(0x2118).inx().cpx_i(0x0006).bne(0x974D)
      .at(0x9759).lda_d(0x92).clc().adc_i(0x0020).sta_d(0x92).sta_a(0x2116).iny().cpy_i(0x0003).bne(0x974A)
      .at(0x976A).rts()
      .at(0x976B).ldy_i(0x0000)
      .at(0x976E).ldx_i(0x0000)
      .at(0x9771).lda_i(0x3014).sta_a(0x2118).inx().cpx_i(0x0006).bne(0x9771)
      .at(0x977D).lda_d(0x92).clc().adc_i(0x0020).sta_d(0x92).sta_a(0x2116).iny().cpy_i(0x0007).bne(0x976E)
      .at(0x978E).rts()
      .at(0x978F).lda_dx(0x9A).sta_a(0x2118).inc_a().sta_a(0x2118).at(0x9798).rts();
}

// ---- ROM tables ----

constexpr uint16_t kTileWordTable = 0x91DA;  // cursor tile word by player offset
constexpr uint16_t kStripTable = 0x9241;     // four-word list address by strip selector
constexpr uint16_t kBlockTable = 0x9273;     // block VRAM word address by position
constexpr uint16_t kPositionTable = 0x9283;  // cursor position by character word
constexpr uint16_t kCharacterTable = 0x9293; // character word by position
constexpr uint16_t kObjectListAddr = 0x92A3;
constexpr uint16_t kCursorTable = 0x92E5;    // cursor VRAM word address by position
constexpr uint16_t kRecordTable = 0x963B;    // record base by position
constexpr uint16_t kRotationTable = 0x964B;  // position flipped at each step

// The fixture's table contents.
inline uint16_t tile_word(int player_offset) { return player_offset ? 0x2C50 : 0x2C40; }
// Position 4 gives $1040. The eight addresses are $20 apart, enough to tell them apart in a
// result.
inline uint16_t block_address(uint16_t pos) { return (uint16_t)(0x1000 + pos * 0x10); }
// Runs backwards, so character 4 gives position 10 and no even character maps to its own number. A
// lookup that was skipped therefore shows.
inline uint16_t position_of(uint16_t character) { return (uint16_t)((14 - character) & 0x0E); }
// The high byte $01 keeps a character word from looking like a position. This is not the inverse
// of position_of.
inline uint16_t character_of(uint16_t pos) { return (uint16_t)(0x0100 + pos); }
// Position 8 gives $0500; neighbouring positions lie $40 words apart, more than the two words a
// cursor takes.
inline uint16_t cursor_address(uint16_t pos) { return (uint16_t)(0x0400 + pos * 0x20); }
// Records of neighbouring positions are $40 bytes apart. The mark at +$92 therefore falls at +$12
// of the record two positions further on, clear of the words at +$1C and +$2A that the highlights
// use.
inline uint16_t record_of(uint16_t pos) { return (uint16_t)(0x1200 + pos * 0x20); }
// The index is half the step in $6E, so a step of 2 flips position 6 and a step of $0E flips
// position 10.
constexpr uint16_t kRotation[8] = {0, 6, 2, 14, 4, 8, 6, 10};  // 6 twice, 12 never
// The selector and the place in the list both show in the value: selector 4, word 1 is $3041.
inline uint16_t strip_word(uint16_t selector, int i) { return (uint16_t)(0x3000 + selector * 0x10 + i); }

// The 65816 reads words low byte first, so $1234 is placed as $34, $12.
inline void rom16(GameKitTest &k, uint32_t at, uint16_t v) { k.cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }

inline void place_tables(GameKitTest &k) {
  const uint32_t b = 0x850000;
  rom16(k, b | kTileWordTable, tile_word(0));
  rom16(k, b | (kTileWordTable + 2), tile_word(2));
  // The five selectors are the ones the screen stores: 0 and 2 on confirming, 4 and 6 on locking
  // in, 8 on cancelling. Five pointers from $9241 end at $924B, where the lists begin, and five
  // lists of eight bytes end at $9273, the start of the block table.
  for (uint16_t s = 0; s < 10; s += 2) {
    const uint16_t list = (uint16_t)(0x924B + s * 4);
    rom16(k, b | (uint16_t)(kStripTable + s), list);
    for (int i = 0; i < 4; i++) rom16(k, b | (uint16_t)(list + 2 * i), strip_word(s, i));
  }
  // p counts in bytes over eight words. The tables lie back to back, $9273, $9283, $9293 and then
  // the object list at $92A3, so a ninth entry would overwrite the start of the next one; after
  // $964B it would run into the exit code at $965B.
  for (uint16_t p = 0; p < 16; p += 2) {
    rom16(k, b | (uint16_t)(kBlockTable + p), block_address(p));
    rom16(k, b | (uint16_t)(kPositionTable + p), position_of(p));
    rom16(k, b | (uint16_t)(kCharacterTable + p), character_of(p));
    rom16(k, b | (uint16_t)(kCursorTable + p), cursor_address(p));
    rom16(k, b | (uint16_t)(kRecordTable + p), record_of(p));
    rom16(k, b | (uint16_t)(kRotationTable + p), kRotation[p / 2]);
  }
  rom16(k, b | kObjectListAddr, 0x0000);  // an empty object list
  // Graphics jobs 8, $0A, $0C, $0E: two bytes each from $7F:2000 + job.
  for (uint16_t j = 8; j < 16; j += 2) {
    // Three parallel tables indexed by the job number: job $0A gets $200A, $0002 and $6A00.
    rom16(k, b | (uint16_t)(0x81AA + j), (uint16_t)(0x2000 + j));
    rom16(k, b | (uint16_t)(0x81D0 + j), 0x0002);
    rom16(k, b | (uint16_t)(0x81F6 + j), (uint16_t)(0x6000 + j * 0x100));
  }
}

// ---- The menus' per-player steps and position marks ----

// Their own listings (bank $84). The marks' fixture brings a stand-in for
// this screen's $9397 and its own offsets at $963B: the screen's code and
// tables placed after them take those places back.
inline void place_menu_steps(GameKitTest &k) {
  marks_listing::place_marks(k);
  // This entry sits in a list of its own, apart from the code bytes, so it is taken out by value;
  // then calls of $9397 reach the listing that place_frame_steps puts there.
  k.stand_ins.erase(std::remove(k.stand_ins.begin(), k.stand_ins.end(), 0x859397u), k.stand_ins.end());
}

// The word the marks write for the position `pos` (dp $92 + its record).
inline uint16_t mark_word(uint16_t pos) { return (uint16_t)(0x0092 + record_of(pos)); }

// ---- Everything ----

inline void place_two_kart(GameKitTest &k) {
  // Later calls overwrite earlier ones where they share addresses, so the order counts: the
  // helpers come first, then the menu steps, then this screen's code and, last, its tables.
  place_thunks(k);
  place_screen_reset(k);
  place_upload_job(k, 0x85);
  place_colour_copy(k, 0x85);
  place_row_copies(k);
  place_vram_queue_flush(k);
  vo::place_object_lists(k);
  vo::place_view_params(k);
  // Seven words, 0, $1110, $2220 and so on up to $6660, each one different.
  for (int i = 0; i < 7; i++) rom16(k, 0x8181A8 + 2 * i, i == 0 ? 0 : (uint16_t)(0x1110 * i));
  snd::place_queue(k);
  // Has to stay ahead of place_frame_steps and place_tables, which put back this screen's own
  // $9397 and the record table at $963B.
  place_menu_steps(k);
  place_entries(k);
  place_positions(k);
  place_frame_steps(k);
  place_records(k);
  place_exit_and_writers(k);
  place_tables(k);
}

// ---- Checks ----

// Stores through a 16-bit index register (abs,X) made by translated code:
// the kit's interpreter charges each one cycle more than the documented
// timing that the translations charge.
inline bool indexed_store(const Event &e) {
  // An event without a name cannot be tied to a routine, so it gets no allowance.
  if (!e.name) return false;
  // Drops the bank, so a store counts the same through any mirror of low RAM.
  const uint16_t a = (uint16_t)e.addr;
  // The name is searched for the routine's address between underscores, so the copies in banks $85
  // and $05 both match.
  auto by = [&](const char *fragment) { return strstr(e.name, fragment) != nullptr; };
  if (by("_F38C_")) return a >= 0x0200 && a < 0x0400;
  if (by("_F3ED_")) return (a >= 0x0060 && a < 0x00A0) || (a >= 0x0180 && a < 0x0200) || (a >= 0x1800 && a < 0x1A00);
  // An event records the address but not the addressing mode, so the range has to single out the
  // indexed stores. In $9487 these are $0180,X and $0184,X with X at 0 or 2; $1810 is stored
  // without an index and $8C,X through the direct page, and both fall outside.
  if (by("_9487_")) return a >= 0x0180 && a < 0x0188;
  if (by("_8179_") || by("_81C4_")) return a >= 0x1EF0 && a < 0x1F00;
  if (by("_F5E2_")) return a >= 0x0E6C && a < 0x0E7C;  // the sound queue's two stores at $F5EA
  // The menus' toggle and blink step (a 16-bit INC by its low byte).
  if (by("_F4E6_")) return a == 0x10E2 || a == 0x11E2 || a == 0x0192 || a == 0x0194 || a == 0x0196 || a == 0x0198;
  if (by("_F5A1_"))
    return a == 0x0196 || a == 0x0198 || a == 0x019A || a == 0x019C || a == 0x1800 || a == 0x1802;
  return false;
}

// The block at $9227 charges one cycle more than its instructions: one
// more cycle when translated code ran it (it stores $00F0 to $68).
inline int64_t block_9227_charge(const Outcome &o) {
  // The block is recognised by its mark, $00F0 stored to $68 by code named after $91DE. Other
  // stores to $68 in that routine, such as the 8 at $9203, do not match.
  for (const Event &e : o.events)
    if ((e.kind == Ev::kWrite16 || e.kind == Ev::kWrite8) && e.addr == 0x000068 && e.value == 0x00F0 && e.name &&
        strstr(e.name, "_91DE_"))
      return 1;
  return 0;
}

// Code in banks $80 and up runs at 6 master clocks per cycle when the fast-ROM bit is set; in all
// other cases a cycle is counted as 8. A store without a usable name is taken as bank 0 and so
// costs 8.
inline uint64_t clocks_per_cycle(const Event &e, uint8_t memsel) {
  // Names are "bank_BB_...": the bank of the code that made the store.
  const unsigned bank = e.name && !strncmp(e.name, "bank_", 5) ? (unsigned)strtoul(e.name + 5, nullptr, 16) : 0;
  return (bank & 0x80) && memsel ? 6 : 8;
}

// A yield in the bank-$00 routine $B91B, which also serves calls of
// $80:B91B, resumes the interpreter in bank $00: the far call made there
// pushes $00 where the listing pushed $80, one stack byte below S.
inline void mirror_bank_push(const Outcome &ref, Outcome &got) {
  // Collects pointers into ref.events, which stay valid because ref is const and is not changed
  // here.
  std::vector<const Event *> rw;
  for (const Event &e : ref.events)
    if (e.kind == Ev::kWrite8 || e.kind == Ev::kWrite16) rw.push_back(&e);
  size_t i = 0;
  for (Event &e : got.events) {
    if (e.kind != Ev::kWrite8 && e.kind != Ev::kWrite16) continue;
    // The i-th write of one run is paired with the i-th of the other. Only a difference of $00
    // against $80 at the same address is forgiven, and only between $0100 and the final S, where
    // the byte has already been pulled and is no longer live.
    if (i < rw.size() && e.addr == rw[i]->addr && e.addr < ref.cpu.s && e.addr >= 0x0100 && e.value == 0x00 &&
        rw[i]->value == 0x80) {
      e.value = 0x80;
      // The final memory is mended only if the byte is still there; a later push to the same
      // address may have replaced it in both runs.
      if (got.ram[e.addr] == 0x00 && ref.ram[e.addr] == 0x80) got.ram[e.addr] = 0x80;
    }
    // Counts writes only, so that reads, calls and deadline tests between them do not upset the
    // pairing.
    i++;
  }
}

// Brings a run's clocks to the listing's by the allowances, then compares.
inline void expect_agrees(const Outcome &ref, Outcome got, const std::string &what) {
  // got arrives by value, so the corrections below change a copy and the caller's Outcome keeps
  // its own clocks.
  int64_t cycles = 0, master = 0;
  for (const Event &e : got.events) {
    if ((e.kind == Ev::kWrite8 || e.kind == Ev::kWrite16) && indexed_store(e)) {
      // Each indexed store adds one cycle to the translated run, and 6 or 8 master clocks
      // according to the bank that made it. Three such stores in fast ROM add 3 cycles and 18
      // clocks.
      cycles++;
      master += (int64_t)clocks_per_cycle(e, got.memsel);
    }
  }
  if (block_9227_charge(got)) {
    cycles--;
    master -= got.memsel ? 6 : 8;
  }
  got.cpu.cycles += cycles;
  got.cpu.master += master;
  // The refresh time of the shorter or longer run may differ by lines.
  const int64_t off = (int64_t)ref.cpu.master - (int64_t)got.cpu.master;
  // Memory refresh takes 40 master clocks in each line of 1364, so a run that is longer or shorter
  // by some clocks may cross a different number of refreshes. A correction of 2728 clocks spans
  // two lines and allows 40 * (2 + 2) = 160.
  const int64_t most = 40 * (2 + (master < 0 ? -master : master) / 1364);
  // Only whole refreshes within the limit are levelled. A difference of 20, or of 200 under a
  // limit of 160, stays in place and fails the comparison below.
  if (off != 0 && off % 40 == 0 && off <= most && off >= -most) got.cpu.master = ref.cpu.master;
  for (const Event &e : got.events)
    if (e.kind == Ev::kYield && e.addr == 0x00B91B) mirror_bank_push(ref, got);
  GameKitTest::expect_same(ref, got, what);
}

// The differential check with these allowances; yields are forced at the
// first `head` deadline tests, then at every `stride`-th one and at the
// last. Returns the resume addresses of the forced yields, in order.
inline std::vector<uint32_t> agree(GameKitTest &k, const Case &c, int head = 1 << 30, int stride = 1) {
  // The interpreted listing is the reference; it runs once and is compared with each translated
  // run.
  const Outcome ref = k.run(c, Path::kInterpreter);
  EXPECT_EQ(ref.end, RunEnd::kAddress) << "the listing did not come back to its driver";
  const Outcome tr = k.run(c, Path::kTranslated);
  expect_agrees(ref, tr, "translated");
  EXPECT_TRUE(tr.yields().empty());
  // Without this, a routine that fell back to the interpreter would be compared with itself and
  // pass.
  EXPECT_GT(tr.queries, 0) << "no translated routine ran";
  std::vector<uint32_t> resumes;
  // There is one full run per deadline test. HasFailure covers the whole test, so a failure in an
  // earlier table row also ends this loop at once and leaves the returned list short.
  for (int q = 0; q < tr.queries && !::testing::Test::HasFailure(); q++) {
    // With head 4, stride 3 and 12 deadline tests, the yields are forced at 0 to 3, 4, 7, 10 and
    // 11. The default head is so large that none is skipped.
    if (q >= head && (q - head) % stride != 0 && q != tr.queries - 1) continue;
    const Outcome y = k.run(c, Path::kTranslated, q);
    const std::vector<uint32_t> ys = y.yields();
    EXPECT_EQ(ys.size(), 1u) << "deadline test " << q;
    // A 0 takes the place of a yield that did not happen, so the list keeps one entry per forced
    // test.
    resumes.push_back(ys.empty() ? 0 : ys[0]);
    expect_agrees(ref, y, "yield at deadline test " + std::to_string(q));
  }
  return resumes;
}

// The routines (24-bit entry addresses) that `caller` called directly, in
// order: translated callees by the first deadline test made under their
// own name, the interpreter's by their fallback.
inline std::vector<uint32_t> direct_calls(const Outcome &o, const char *caller) {
  std::vector<uint32_t> calls;
  // True when the latest deadline test was made under the caller's own name, that is, when the
  // next one under another name marks a direct call.
  bool in_caller = false;
  for (const Event &e : o.events) {
    if (!e.name) continue;
    const bool caller_on_top = !strcmp(e.name, caller);
    // On a fallback call the event carries the caller's name and the address of the callee, so the
    // address can be taken as it is.
    if (e.kind == Ev::kCall && caller_on_top) calls.push_back(e.addr);
    if (e.kind != Ev::kQuery) continue;
    // Only the first test after one of the caller's counts; what that callee goes on to call is
    // passed over until the caller tests again. Two calls are told apart only if the caller makes
    // a deadline test between them.
    if (in_caller && !caller_on_top && !strncmp(e.name, "bank_", 5)) {
      const unsigned bank = (unsigned)strtoul(e.name + 5, nullptr, 16);
      // In a name like bank_85_90B1_M0X0 the bank starts at character 5 and the address at
      // character 8. strtoul stops at the next underscore, and the two parts join to $8590B1.
      const unsigned addr = (unsigned)strtoul(e.name + 8, nullptr, 16);
      calls.push_back(bank << 16 | addr);
    }
    in_caller = caller_on_top;
  }
  return calls;
}

}  // namespace tk
}  // namespace gamekit
