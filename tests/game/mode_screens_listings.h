// 65816 listings of the BG1-only, Mode 7 and statistics screen routines of
// bank $85, for the synthetic cartridge, with the listings of the callees
// of other subsystems they run. The at() checks pin every block start,
// call site and return instruction to its address.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/asset_listings_g4.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/bg1_screen_listings.h"
#include "tests/game/frame_core_listings.h"
#include "tests/game/kit/game_kit.h"
#include "tests/game/native_calls.h"
#include "tests/game/screens_listings.h"
#include "tests/game/sprite_listings.h"
#include "tests/game/views_objects_listings.h"

namespace gamekit {
namespace ms {

// The mnemonics of these listings; immediates and memory widths are the
// listing's to say (_8 / _16).
class Op {
 public:
  // The cursor starts at the full 24-bit address, and each call appends one instruction after the
  // last, so a listing is written as one chain. The other methods name just the 16-bit part of an
  // address within that bank.
  Op(GameKitTest &k, uint32_t pc24) : a_(k.code(pc24)) {}

  Op &at(uint16_t addr) { return w(a_.at(addr)); }
  // Raw bytes stand where the ROM holds data between instructions, such as the jump table at
  // $85BBA6. They move the cursor on, so the at() that follows still agrees.
  Op &bytes(std::initializer_list<uint8_t> b) { return w(a_.bytes(b)); }

  // Implied.
  Op &phb() { return op(0x8B); }
  Op &phk() { return op(0x4B); }
  Op &plb() { return op(0xAB); }
  Op &phx() { return op(0xDA); }
  Op &plx() { return op(0xFA); }
  Op &phy() { return op(0x5A); }
  Op &ply() { return op(0x7A); }
  Op &pla() { return op(0x68); }
  Op &tax() { return op(0xAA); }
  Op &tay() { return op(0xA8); }
  Op &txa() { return op(0x8A); }
  Op &tya() { return op(0x98); }
  Op &inx() { return op(0xE8); }
  Op &iny() { return op(0xC8); }
  Op &asl_a() { return op(0x0A); }
  Op &lsr_a() { return op(0x4A); }
  Op &dec_a() { return op(0x3A); }
  Op &clc() { return op(0x18); }
  Op &sec() { return op(0x38); }
  Op &rts() { return op(0x60); }
  Op &rtl() { return op(0x6B); }
  Op &rep(uint8_t v) { return op8(0xC2, v); }
  Op &sep(uint8_t v) { return op8(0xE2, v); }

  // Immediates.
  Op &lda_8(uint8_t v) { return op8(0xA9, v); }
  // Shares opcode $A9 with lda_8; the processor tells them apart by its M flag alone. The form
  // chosen must match the REP or SEP in force at that point, or the processor takes an operand
  // byte for the next opcode.
  Op &lda_16(uint16_t v) { return op16(0xA9, v); }
  Op &ldx_8(uint8_t v) { return op8(0xA2, v); }
  // Immediates of X and Y follow the X flag, not M. After a SEP #$20 alone, the accumulator takes
  // 8-bit operands while ldx_16 and ldy_16 remain right, which several routines below rely on.
  Op &ldx_16(uint16_t v) { return op16(0xA2, v); }
  Op &ldy_16(uint16_t v) { return op16(0xA0, v); }
  Op &cmp_8(uint8_t v) { return op8(0xC9, v); }
  Op &cmp_16(uint16_t v) { return op16(0xC9, v); }
  Op &cpx_8(uint8_t v) { return op8(0xE0, v); }
  Op &cpx_16(uint16_t v) { return op16(0xE0, v); }
  Op &cpy_16(uint16_t v) { return op16(0xC0, v); }
  Op &adc_8(uint8_t v) { return op8(0x69, v); }
  Op &adc_16(uint16_t v) { return op16(0x69, v); }
  Op &sbc_16(uint16_t v) { return op16(0xE9, v); }
  Op &and_16(uint16_t v) { return op16(0x29, v); }

  // Direct page.
  Op &lda_d(uint8_t d) { return op8(0xA5, d); }
  Op &ldx_d(uint8_t d) { return op8(0xA6, d); }
  Op &sta_d(uint8_t d) { return op8(0x85, d); }
  Op &stx_d(uint8_t d) { return op8(0x86, d); }
  Op &stz_d(uint8_t d) { return op8(0x64, d); }
  Op &inc_d(uint8_t d) { return op8(0xE6, d); }
  Op &cpy_d(uint8_t d) { return op8(0xC4, d); }

  // Absolute, indexed, long.
  Op &lda_a(uint16_t a) { return op16(0xAD, a); }
  Op &ldx_a(uint16_t a) { return op16(0xAE, a); }
  Op &ldy_a(uint16_t a) { return op16(0xAC, a); }
  Op &sta_a(uint16_t a) { return op16(0x8D, a); }
  Op &stx_a(uint16_t a) { return op16(0x8E, a); }
  Op &stz_a(uint16_t a) { return op16(0x9C, a); }
  Op &inc_a(uint16_t a) { return op16(0xEE, a); }
  Op &lda_ax(uint16_t a) { return op16(0xBD, a); }
  Op &sta_ax(uint16_t a) { return op16(0x9D, a); }
  Op &lda_ay(uint16_t a) { return op16(0xB9, a); }
  Op &sta_ay(uint16_t a) { return op16(0x99, a); }
  Op &adc_ay(uint16_t a) { return op16(0x79, a); }
  Op &ora_ay(uint16_t a) { return op16(0x19, a); }
  Op &and_ay(uint16_t a) { return op16(0x39, a); }
  // The operand carries its own bank, so the store reaches its target whatever the data bank
  // register holds.
  Op &sta_l(uint32_t a) { return w(a_.op24(0x8F, a)); }
  Op &sta_lx(uint32_t a) { return w(a_.op24(0x9F, a)); }

  // Control flow.
  Op &bne(uint16_t t) { return rel(0xD0, t); }
  Op &beq(uint16_t t) { return rel(0xF0, t); }
  Op &bcs(uint16_t t) { return rel(0xB0, t); }
  Op &bcc(uint16_t t) { return rel(0x90, t); }
  Op &bmi(uint16_t t) { return rel(0x30, t); }
  Op &bra(uint16_t t) { return rel(0x80, t); }
  Op &jsr(uint16_t t) { return op16(0x20, t); }
  Op &jsl(uint32_t t) { return w(a_.op24(0x22, t)); }
  Op &jmp(uint16_t t) { return op16(0x4C, t); }
  // The pointer is read from the program bank, not the data bank, so the table has to lie in the
  // same bank as the code.
  Op &jmp_ax(uint16_t t) { return op16(0x7C, t); }  // JMP (abs,X)

 private:
  Op &op(uint8_t o) { return w(a_.op(o)); }
  Op &op8(uint8_t o, uint8_t v) { return w(a_.op8(o, v)); }
  Op &op16(uint8_t o, uint16_t v) { return w(a_.op16(o, v)); }
  // Takes the target address rather than the displacement. The encoded byte counts from the
  // following instruction and reaches from -128 to +127: the branch at $98B5 back to $98AF counts
  // from $98B7 and needs -8, or $F8.
  Op &rel(uint8_t o, uint16_t t) { return w(a_.rel(o, t)); }
  // Drops the assembler's own reference and returns this wrapper, so that a chain keeps the
  // mnemonics of Op after every call.
  Op &w(Asm &) { return *this; }
  Asm a_;
};

// Stores the low byte first, as the processor reads words: $1C62 becomes $62, $1C.
inline void rom16(GameKitTest &k, uint32_t at, uint16_t v) { k.cart.place(at, {(uint8_t)v, (uint8_t)(v >> 8)}); }
// Word i goes to at + 2 * i, so the third word of a table at $85BE44 lands at $85BE48.
inline void rom_words(GameKitTest &k, uint32_t at, const std::vector<uint16_t> &words) {
  for (size_t i = 0; i < words.size(); i++) rom16(k, at + 2 * (uint32_t)i, words[i]);
}

// ---- Callees of other subsystems, by their own listings ----

// The menus' BG1-only screen routines of bank $84 (the tables are the
// tests' to place) and the sprite-buffer helpers of bank $85.
inline void place_screen_callees(GameKitTest &k) {
  bg1_listing::place_writers(k);
  bg1_listing::place_screen(k);
  // The statistics picture build and the sprite update step through the sprite buffer by calls to
  // $85B940 and $85B945, and the update also calls $85B94A.
  sp::place_oam_utils(k);
}

// ---- BG1-only screen ----

inline void place_bg1_screen(GameKitTest &k) {
  // PHK and PLB make $85 the data bank, and the saved bank comes back before RTL. SEP #$30 has to
  // precede the calls, because $97E7 and $97DD load 8-bit immediates. The caller gets control back
  // with 16-bit registers.
  Op(k, 0x859799)
      .phb().phk().plb().sep(0x30).at(0x979E).jsl(0x84F38C)
      .at(0x97A2).jsr(0x97E7)
      .at(0x97A5).jsr(0x97DD)
      .at(0x97A8).rep(0x30).plb().at(0x97AB).rtl();
  // $97C0 expects 16-bit registers on entry. It calls $84F9E2 twice with a doubled index in X:
  // first from $6E with Y = 0, then from $0150 with Y = 2. An $0150 of 3 gives X = 6. The set-up
  // at $97E7 copies the low byte of $0150 into $6E, so both calls get the same index until one of
  // the two changes. That set-up also selects BG mode 1 with BG1 and sprites on the main screen.
  Op(k, 0x8597C0)
      .phb().phk().plb().ldy_16(0x0000).lda_a(0x006E).asl_a().tax().at(0x97CB).jsl(0x84F9E2)
      .at(0x97CF).ldy_16(0x0002).lda_a(0x0150).asl_a().tax().at(0x97D7).jsl(0x84F9E2)
      .at(0x97DB).plb().at(0x97DC).rtl()
      .at(0x97DD).ldx_8(0x24).at(0x97DF).jsr(0x8171)
      .at(0x97E2).jsl(0x84F61B)
      .at(0x97E6).rts()
      .at(0x97E7).lda_a(0x0150).sta_d(0x6E).lda_8(0x01).sta_a(0x2105).lda_8(0x11).sta_a(0x212C).stz_a(0x2101)
      .lda_8(0x24).sta_a(0x2107).lda_8(0x00).sta_a(0x210B).lda_8(0x80).sta_a(0x2115)
      .at(0x9808).rts();
}

// ---- Mode 7 screen ----

inline void place_mode7_screen(GameKitTest &k) {
  Op o(k, 0x85989F);
  // X and Y must be 16 bits wide on entry, since SEP #$20 narrows just the accumulator before the
  // 16-bit index loads. The palette loop has no step of its own: $9EC4 moves Y on, and the loop
  // ends when Y is exactly $40. The scroll registers that follow are written twice each, low byte
  // first.
  o.phb().phk().plb().sep(0x20).lda_8(0x00).sta_a(0x2121).ldx_16(0x4800).ldy_16(0x0000)
      .at(0x98AF).jsr(0x9EC4)
      .at(0x98B2).cpy_16(0x0040).bne(0x98AF)
      .at(0x98B7).sep(0x30)
      .lda_d(0x73).sta_a(0x210D).lda_d(0x74).sta_a(0x210D).lda_d(0x84).sta_a(0x210E).lda_d(0x85).sta_a(0x210E);
  // The four matrix registers $211B-$211E also take two writes each, low byte first, so two source
  // bytes share a register. For i = 5, the high byte at $0195 goes to $211D.
  for (uint16_t i = 0; i < 8; i++) o.lda_a((uint16_t)(0x0190 + i)).sta_a((uint16_t)(0x211B + i / 2));
  // $994E searches the words at $0F70 and returns the match's byte offset in X. With $2E = 0 it
  // accepts $1000 or $1100, with 4 just $1100, otherwise just $1000. The search has no end test,
  // so the list must hold a matching value. It also widens the registers, which the CPX #$0006
  // after it needs. An offset of 6 or more, the fourth word onwards, skips the rest. Otherwise
  // eight colours from $01D0-$01DF are loaded from colour $28 on, and $8E below $0350 chooses
  // $B9F1, else $BA16.
  o.lda_d(0x75).sta_a(0x211F).lda_d(0x76).sta_a(0x211F).lda_d(0x81).sta_a(0x2120).lda_d(0x82).sta_a(0x2120)
      .lda_a(0x19CC).sta_a(0x420C)
      .at(0x9917).jsr(0x994E)
      .at(0x991A).cpx_16(0x0006).bcs(0x994C)
      .at(0x991F).sep(0x30).lda_8(0x28).sta_a(0x2121).ldx_8(0x10)
      .at(0x9928).lda_ax(0x01C0).sta_a(0x2122).inx().lda_ax(0x01C0).sta_a(0x2122).inx().cpx_8(0x20).bne(0x9928)
      .at(0x993A).rep(0x30).lda_d(0x8E).cmp_16(0x0350).bcs(0x9949)
      .at(0x9943).jsr(0xB9F1)
      .at(0x9946).jmp(0x994C)
      .at(0x9949).jsr(0xBA16)
      .at(0x994C).plb().at(0x994D).rtl()
      // Order position.
      .at(0x994E).rep(0x30).ldx_16(0x0000).lda_a(0x002E).beq(0x9977)
      .at(0x9958).cmp_16(0x0004).beq(0x996A)
      .at(0x995D).lda_ax(0x0F70).cmp_16(0x1000).beq(0x9989)
      .at(0x9965).inx().inx().jmp(0x995D)
      .at(0x996A).lda_ax(0x0F70).cmp_16(0x1100).beq(0x9989)
      .at(0x9972).inx().inx().jmp(0x996A)
      .at(0x9977).lda_ax(0x0F70).cmp_16(0x1000).beq(0x9989)
      .at(0x997F).cmp_16(0x1100).beq(0x9989)
      .at(0x9984).inx().inx().jmp(0x9977)
      .at(0x9989).rts();
  // $B9F1 draws on every seventh call, alternating two pictures through $79 (0, 2, 0). $BA92
  // prints $7B rows, each ended by $FF, and adds $80, one 128-tile map row, to $70 after each. Six
  // rows move $70 from $14B3 to $17B3, so it is set back for the next draw. TAX there copies all
  // 16 bits although A is 8 bits wide, because X is 16. $BA16 first fills a 12 by 12 square with
  // tile $6F, then prints two strings. With $2115 at 0 the address advances on low-byte writes,
  // leaving the high bytes of VRAM alone.
  Op(k, 0x85B9F1)
      .inc_d(0x77).lda_d(0x77).cmp_16(0x0007).bne(0xBA15)
      .at(0xB9FA).stz_d(0x77).lda_16(0x0006).sta_d(0x7B).ldx_d(0x79).lda_ax(0x9F19).sep(0x20).at(0xBA08).jsr(0xBA92)
      .at(0xBA0B).rep(0x20).lda_16(0x14B3).sta_d(0x70).at(0xBA12).jsr(0xBA81)
      .at(0xBA15).rts()
      // Square and position strings.
      .at(0xBA16).rep(0x20).lda_16(0x12AB).sta_d(0x70).sep(0x20).ldy_16(0x0000)
      .at(0xBA22).ldx_16(0x0000).lda_d(0x70).sta_a(0x2116).lda_d(0x71).sta_a(0x2117).stz_a(0x2115)
      .at(0xBA32).lda_8(0x6F).sta_a(0x2118).inx().cpx_16(0x000C).beq(0xBA40)
      .at(0xBA3D).jmp(0xBA32)
      .at(0xBA40).rep(0x20).lda_d(0x70).clc().adc_16(0x0080).sta_d(0x70).sep(0x20).iny().cpy_16(0x000C).bne(0xBA22)
      .at(0xBA52).rep(0x20).lda_16(0x0002).sta_d(0x7B).lda_16(0x060C).sta_d(0x70).at(0xBA5E).jsr(0x994E)
      .at(0xBA61).lda_ax(0x9FD3).sep(0x20).at(0xBA66).jsr(0xBA92)
      .at(0xBA69).rep(0x20).lda_16(0x0002).sta_d(0x7B).lda_16(0x0707).sta_d(0x70).lda_a(0x9FD9).sep(0x20)
      .at(0xBA7A).jsr(0xBA92)
      .at(0xBA7D).rep(0x20).at(0xBA7F).rts()
      .bytes({0x00})  // $BA80: not code of these routines
      // Selector.
      .at(0xBA81).ldx_d(0x79).inx().inx().stx_d(0x79).cpx_16(0x0004).beq(0xBA8D)
      .at(0xBA8C).rts()
      .at(0xBA8D).stz_d(0x79).jmp(0xBA8C)
      // Rows.
      .at(0xBA92).tax().ldy_16(0x0000)
      .at(0xBA96).lda_d(0x70).sta_a(0x2116).lda_d(0x71).sta_a(0x2117).lda_8(0x00).sta_a(0x2115)
      .at(0xBAA5).lda_ax(0x0000).cmp_8(0xFF).beq(0xBAB3)
      .at(0xBAAC).sta_a(0x2118).inx().jmp(0xBAA5)
      .at(0xBAB3).rep(0x20).lda_a(0x0070).clc().adc_16(0x0080).sta_a(0x0070).sep(0x20).inx().iny().cpy_d(0x7B)
      .bne(0xBA96)
      .at(0xBAC7).rts();
  // Both palette loops call $9EC4 in bank $85: the one at $98AF above and the one at $BD67 in
  // place_stats_setup, which does not place it itself.
  place_colour_copy(k, 0x85);
}

// ---- Statistics screen ----

inline void place_stats_setup(GameKitTest &k) {
  // Entry is with 16-bit registers, as LDY #$BE72 takes a two-byte operand. $BC14 must run before
  // $BC55: it returns with 8-bit registers, and $BC55 opens with 8-bit loads of X.
  Op(k, 0x85BB35)
      .phb().phk().plb().ldy_16(0xBE72).at(0xBB3B).jsl(0x81CB98)
      .at(0xBB3F).sep(0x30).at(0xBB41).jsl(0x84F38C)
      .at(0xBB45).jsr(0xBC14)
      .at(0xBB48).jsr(0xBC55)
      .at(0xBB4B).rep(0x30).plb().at(0xBB4E).rtl();
  Op l(k, 0x85BC14);
  // $C42B fills 64 words at $0180-$01FF with $202F, giving the vertical blank copy at $C726 a
  // defined row to send. $64 holds the VRAM address of that copy.
  l.rep(0x30).at(0xBC16).jsr(0xC42B)
      .at(0xBC19).lda_16(0x1D23).sta_d(0x64).lda_16(0x01A8).sta_d(0x86).lda_16(0x0027).sta_d(0x72).sep(0x20).sep(0x10);
  // $2105 = $09 is mode 1 with BG3 priority, and $212C = $16 shows BG2, BG3 and sprites. $2109 =
  // $1C puts the BG3 map at word address $1C00, where most of the text below is written; the
  // vertical blank routine later moves it to $1000.
  const std::pair<uint16_t, uint8_t> layout[] = {{0x2105, 0x09}, {0x212C, 0x16}, {0x2108, 0x15}, {0x2109, 0x1C},
                                                 {0x210B, 0x22}, {0x210C, 0x00}, {0x2115, 0x80}, {0x2101, 0x02}};
  for (auto [reg, v] : layout) l.lda_8(v).sta_a(reg);
  // The eight pairs take five bytes each, 40 in all, which brings the code from $BC2C to $BC54.
  // Adding or dropping a pair breaks this check.
  l.at(0xBC54).rts();
  // Picture build.
  Op p(k, 0x85BC55);
  const uint8_t jobs[] = {0x18, 0x10, 0x04, 0x12, 0x14, 0x16};
  // Each job is a two-byte load and a three-byte call, so six of them span 30 bytes, from $BC55 to
  // $BC73.
  for (uint8_t j : jobs) p.ldx_8(j).jsr(0x8171);
  // Text goes to both BG3 maps: $1CE8, $1CF6 and $1CE3 with Y = $08, then $10E8, $10F6 and $10E3
  // with Y = $14. Y picks a word at $C2FD that $BDC4 ORs into each tile; the $FFFF end mark
  // survives the OR, so testing afterwards still works. The six sprites at $0320 take one shared
  // word from $BF94, indexed by $0150, except that $0150 = 3 gives each its own word. $AAAA at
  // $0412 makes them large with X bit 8 clear.
  p.at(0xBC73).rep(0x30).lda_16(0x1C62).sta_a(0x2116).ldx_16(0x0000).lda_16(0x202F)
      .at(0xBC81).sta_a(0x2118).inx().cpx_16(0x0013).bne(0xBC81)
      .at(0xBC8A).lda_16(0x1C82).sta_a(0x2116).ldx_16(0x0000).lda_16(0x202F)
      .at(0xBC96).sta_a(0x2118).inx().cpx_16(0x0013).bne(0xBC96)
      .at(0xBC9F).lda_16(0x1C6D).sta_a(0x2116).ldx_16(0x0000)
      .at(0xBCA8).lda_ax(0xBE24).cmp_16(0xFFFF).beq(0xBCB8)
      .at(0xBCB0).sta_a(0x2118).inx().inx().jmp(0xBCA8)
      .at(0xBCB8).lda_16(0x1C8D).sta_a(0x2116).ldx_16(0x0000)
      .at(0xBCC1).lda_ax(0xBE34).cmp_16(0xFFFF).beq(0xBCD1)
      .at(0xBCC9).sta_a(0x2118).inx().inx().jmp(0xBCC1)
      .at(0xBCD1).lda_16(0x1CC2).sta_a(0x2116).jsr(0xBD8D)
      .at(0xBCDA).lda_16(0x1D02).sta_a(0x2116).jsr(0xBD8D)
      .at(0xBCE3).ldy_16(0x0008).lda_16(0x1CE8).sta_a(0x2116).jsr(0xBD9D)
      .at(0xBCEF).lda_16(0x1CF6).sta_a(0x2116).jsr(0xBDAA)
      .at(0xBCF8).lda_16(0x1CE3).sta_a(0x2116).jsr(0xBDB8)
      .at(0xBD01).ldy_16(0x0014).lda_16(0x10E8).sta_a(0x2116).jsr(0xBD9D)
      .at(0xBD0D).lda_16(0x10F6).sta_a(0x2116).jsr(0xBDAA)
      .at(0xBD16).lda_16(0x10E3).sta_a(0x2116).jsr(0xBDB8)
      .at(0xBD1F).lda_16(0x5000).sta_a(0x2116).ldx_16(0x0400).at(0xBD28).jsl(0x84FA79)
      .at(0xBD2C).ldy_16(0x0000).jsr(0xBDD8)
      .at(0xBD32).ldx_16(0x0000).lda_16(0x00FF).sta_a(0x0410).ldy_16(0x0000).ldx_16(0x0000)
      .at(0xBD41).lda_ax(0xBE68).cmp_16(0xFFFF).beq(0xBD54)
      .at(0xBD49).sta_ay(0x0300).inx().inx().at(0xBD4E).jsr(0xB945)
      .at(0xBD51).jmp(0xBD41)
      .at(0xBD54).ldx_16(0x0000).jsr(0xBD72)
      .at(0xBD5A).sep(0x20).lda_8(0x00).sta_a(0x2121).ldy_16(0x0000).ldx_16(0x4200)
      .at(0xBD67).jsr(0x9EC4)
      .at(0xBD6A).cpy_16(0x0200).bne(0xBD67)
      .at(0xBD6F).sep(0x30).at(0xBD71).rts()
      // Sprite tile words.
      .at(0xBD72).ldy_16(0x0000).lda_ax(0xBE44).tax()
      .at(0xBD79).lda_ax(0x0000).cmp_16(0xFFFF).beq(0xBD8C)
      .at(0xBD81).sta_ay(0x0302).inx().inx().at(0xBD86).jsr(0xB945)
      .at(0xBD89).jmp(0xBD79)
      .at(0xBD8C).rts()
      // Border line.
      .at(0xBD8D).ldx_16(0x0000).lda_16(0x289E)
      .at(0xBD93).sta_a(0x2118).inx().cpx_16(0x001C).bne(0xBD93)
      .at(0xBD9C).rts()
      // Text printers and text output.
      .at(0xBD9D).lda_a(0x0150).asl_a().tax().lda_ax(0xBEC4).tax().at(0xBDA6).jsr(0xBDC4)
      .at(0xBDA9).rts()
      .at(0xBDAA).lda_a(0x0152).dec_a().asl_a().tax().lda_ax(0xBF26).tax().at(0xBDB4).jsr(0xBDC4)
      .at(0xBDB7).rts()
      .at(0xBDB8).lda_a(0x0030).tax().lda_ax(0xBFA0).tax().at(0xBDC0).jsr(0xBDC4)
      .at(0xBDC3).rts()
      .at(0xBDC4).lda_ax(0x0000).ora_ay(0xC2FD).cmp_16(0xFFFF).beq(0xBDD7)
      .at(0xBDCF).sta_a(0x2118).inx().inx().jmp(0xBDC4)
      .at(0xBDD7).rts()
      // Row of six sprites.
      .at(0xBDD8).lda_16(0xAAAA).sta_a(0x0412).ldx_16(0x0000)
      .at(0xBDE1).lda_ay(0xBF7C).sta_ax(0x0320).at(0xBDE7).jsr(0xB940)
      .at(0xBDEA).iny().iny().cpx_16(0x0018).bne(0xBDE1)
      .at(0xBDF1).ldy_16(0x0000).lda_a(0x0150).cmp_16(0x0003).beq(0xBE0D)
      .at(0xBDFC).asl_a().tax().lda_ax(0xBF94)
      .at(0xBE01).sta_ay(0x0322).at(0xBE04).jsr(0xB945)
      .at(0xBE07).cpy_16(0x0018).bne(0xBE01)
      .at(0xBE0C).rts()
      .at(0xBE0D).ldx_16(0x0000).ldy_16(0x0000)
      .at(0xBE13).lda_ax(0xBF94).sta_ay(0x0322).inx().inx().at(0xBE1B).jsr(0xB945)
      .at(0xBE1E).cpy_16(0x0018).bne(0xBE13)
      .at(0xBE23).rts();
  // Row buffer fill.
  Op(k, 0x85C42B)
      .ldy_16(0x0000).lda_16(0x202F)
      .at(0xC431).sta_ay(0x0180).iny().iny().cpy_16(0x0080).bne(0xC431)
      .at(0xC43B).rts();
}

inline void place_stats_vblank(GameKitTest &k) {
  // The leading eight bytes are the jump table, so the entry is $BBAE. While $80 is 0, $8E picks
  // $C726 (zero) or $C741. When $80 is 1 it becomes 2 and $2109 is switched once to the map at
  // $1000; from then on $9E, which must be 0 to 3, picks the handler. For $9E = 2, X = 4 reads
  // $BBED. Every path meets at $BBFE, which writes the BG2 horizontal scroll and calls $81CB35.
  Op(k, 0x85BBA6)
      .bytes({0xDE, 0xBB, 0xE4, 0xBB, 0xED, 0xBB, 0xF3, 0xBB})
      .at(0xBBAE).phb().phk().plb().lda_d(0x80).bne(0xBBC5)
      .at(0xBBB5).lda_d(0x8E).bne(0xBBBF)
      .at(0xBBB9).jsr(0xC726)
      .at(0xBBBC).jmp(0xBBFE)
      .at(0xBBBF).jsr(0xC741)
      .at(0xBBC2).jmp(0xBBFE)
      .at(0xBBC5).lda_d(0x80).cmp_16(0x0001).bne(0xBBD5)
      .at(0xBBCC).inc_d(0x80).sep(0x20).lda_8(0x10).sta_a(0x2109)
      .at(0xBBD5).rep(0x30)
      .at(0xBBD7).lda_d(0x9E).asl_a().tax().at(0xBBDB).jmp_ax(0xBBA6)
      .at(0xBBDE).jsr(0xC726)
      .at(0xBBE1).jmp(0xBBFE)
      .at(0xBBE4).jsr(0xC726)
      .at(0xBBE7).jsr(0xC78F)
      .at(0xBBEA).jmp(0xBBFE)
      .at(0xBBED).jsr(0xC726)
      .at(0xBBF0).jmp(0xBBFE)
      .at(0xBBF3).jsr(0xC726)
      .at(0xBBF6).lda_a(0x1904).beq(0xBBFE)
      .at(0xBBFB).jsr(0xC78F)
      .at(0xBBFE).sep(0x20).lda_d(0x7E).sta_l(0x00210F).lda_d(0x7F).sta_l(0x00210F).rep(0x20)
      .at(0xBC0E).jsl(0x81CB35)
      .at(0xBC12).plb().at(0xBC13).rtl();
  // Each row is $34 bytes, or 26 words. $C726 sends nothing while $48 is nonzero. In $C741 and
  // $C78F, $88 counts a cycle of ten calls: counts 1 to 5 use the first mask, 6 to 10 the second,
  // and 10 resets the counter. A nonzero $2E skips the second row. $C78F subtracts $0BFE to reach
  // the other map: $1CE3 becomes $10E5, which is $0C00 lower and two columns to the right.
  Op(k, 0x85C726)
      .lda_a(0x0048).bne(0xC740)
      .at(0xC72B).lda_d(0x64).sta_a(0x2116).ldx_16(0x0000)
      .at(0xC733).lda_ax(0x0180).sta_a(0x2118).inx().inx().cpx_16(0x0034).bne(0xC733)
      .at(0xC740).rts()
      // Masked rows, AND.
      .at(0xC741).inc_d(0x88).lda_d(0x88).cmp_16(0x0006).bcs(0xC750)
      .at(0xC74A).ldy_16(0x0018).jmp(0xC75A)
      .at(0xC750).ldy_16(0x001A).cmp_16(0x000A).bne(0xC75A)
      .at(0xC758).stz_d(0x88)
      .at(0xC75A).lda_d(0x8A).sta_a(0x2116).ldx_16(0x0000)
      .at(0xC762).lda_ax(0x1800).and_ay(0xC2FD).sta_a(0x2118).inx().inx().cpx_16(0x0034).bne(0xC762)
      .at(0xC772).lda_d(0x2E).bne(0xC78E)
      .at(0xC776).lda_d(0x8C).sta_a(0x2116).ldx_16(0x0000)
      .at(0xC77E).lda_ax(0x1840).and_ay(0xC2FD).sta_a(0x2118).inx().inx().cpx_16(0x0034).bne(0xC77E)
      .at(0xC78E).rts()
      // Masked rows, OR, addresses lowered.
      .at(0xC78F).inc_d(0x88).lda_d(0x88).cmp_16(0x0006).bcs(0xC79E)
      .at(0xC798).ldy_16(0x0014).jmp(0xC7A8)
      .at(0xC79E).ldy_16(0x0016).cmp_16(0x000A).bne(0xC7A8)
      .at(0xC7A6).stz_d(0x88)
      .at(0xC7A8).lda_d(0x8A).sec().sbc_16(0x0BFE).sta_a(0x2116).ldx_16(0x0000)
      .at(0xC7B4).lda_ax(0x1800).ora_ay(0xC2FD).sta_a(0x2118).inx().inx().cpx_16(0x0034).bne(0xC7B4)
      .at(0xC7C4).lda_d(0x2E).bne(0xC7E4)
      .at(0xC7C8).lda_d(0x8C).sec().sbc_16(0x0BFE).sta_a(0x2116).ldx_16(0x0000)
      .at(0xC7D4).lda_ax(0x1840).ora_ay(0xC2FD).sta_a(0x2118).inx().inx().cpx_16(0x0034).bne(0xC7D4)
      .at(0xC7E4).rts();
}

// The caller supplies the starting X. The first loop writes tile words up to X = $140, taking
// every third word of the table at $AB43 from the phase in $1904, which cycles through 0, 2 and 4.
// A zero word restarts the table at that phase, so a short table covers many sprites.
inline void place_sprite_update(GameKitTest &k) {
  // The motion loop adds a speed's low byte to a stored fraction and its high byte plus carry
  // gives this frame's whole step. A speed of $0180 gives steps of 1, 2, 1, 2. The loads and
  // stores between the two additions leave the carry intact, and must go on doing so. $1908 and
  // $1938 serve the vertical axis, $1968 and $1998 the horizontal. $B94A is called just when X
  // crosses a 256-pixel boundary, with $96 = 0 for rightward and 2 for leftward. A vertical
  // position of $F0 or more is stored as $FF.
  Op(k, 0x85AA9E)
      .ldy_a(0x1904)
      .at(0xAAA1).lda_ay(0xAB43).beq(0xAA9E)
      .at(0xAAA6).sta_ax(0x0202).at(0xAAA9).jsr(0xB945)
      .at(0xAAAC).jsr(0xB940)
      .at(0xAAAF).iny().iny().cpx_16(0x0140).bne(0xAAA1)
      .at(0xAAB6).inc_a(0x1904).inc_a(0x1904).lda_a(0x1904).cmp_16(0x0006).bne(0xAAC7)
      .at(0xAAC4).stz_a(0x1904)
      .at(0xAAC7).sep(0x20).ldx_a(0x19C8).ldy_a(0x19CA)
      .at(0xAACF).lda_ay(0x1938).clc().adc_ay(0x1908).sta_ay(0x1938).lda_ay(0x1909).adc_8(0x00).sta_ay(0x1939)
      .lda_ay(0x1998).clc().adc_ay(0x1968).sta_ay(0x1998).lda_ay(0x1969).adc_8(0x00).sta_ay(0x1999)
      .lda_ay(0x1999).bmi(0xAB0E)
      .at(0xAAF8).stz_d(0x96).lda_ax(0x0200).clc().adc_ay(0x1999).sta_ax(0x0200).bcc(0xAB23)
      .at(0xAB06).phy().at(0xAB07).jsr(0xB94A)
      .at(0xAB0A).ply().jmp(0xAB23)
      .at(0xAB0E).lda_8(0x02).sta_d(0x96).lda_ax(0x0200).clc().adc_ay(0x1999).sta_ax(0x0200).bcs(0xAB23)
      .at(0xAB1E).phy().at(0xAB1F).jsr(0xB94A)
      .at(0xAB22).ply()
      .at(0xAB23).lda_ax(0x0201).clc().adc_ay(0x1939).sta_ax(0x0201).cmp_8(0xF0).bcc(0xAB36)
      .at(0xAB31).lda_8(0xFF).sta_ax(0x0201)
      .at(0xAB36).iny().iny().at(0xAB38).jsr(0xB940)
      .at(0xAB3B).cpy_16(0x0030).bne(0xAACF)
      .at(0xAB40).rep(0x20).at(0xAB42).rts();
}

// The frame tick and the object-list set-up of bank $81 with what they
// call: thunks, node linking, VRAM queue, tilemap rows, word fills.
inline void place_object_routines(GameKitTest &k) {
  place_thunks(k);
  place_vram_queue_flush(k);
  place_row_copies(k);
  vo::place_object_lists(k);
}

// Everything of the three screens.
inline void place_mode_screens(GameKitTest &k) {
  place_screen_callees(k);
  place_screen_reset(k);
  place_upload_job(k, 0x85);
  place_object_routines(k);
  place_bg1_screen(k);
  place_mode7_screen(k);
  place_stats_setup(k);
  place_stats_vblank(k);
  place_sprite_update(k);
}

// Stores through a 16-bit index register by translated code, by routine
// and 24-bit address range: the kit's interpreter charges each one cycle
// more than the documented block counts the translations charge.
struct IndexedStores {
  // Compared as a whole string, width suffix included. Only the pointer is kept, so the text must
  // outlive the predicate; string literals do.
  const char *routine;
  // The range is half open: lo belongs to it, hi does not. Both include the data bank, so the same
  // work RAM reached through another bank does not match.
  uint32_t lo, hi;
};
inline WritePredicate indexed_stores(std::vector<IndexedStores> ranges) {
  // The list is captured by copy, so the predicate remains usable after the caller's vector is
  // gone.
  return [ranges](const Event &e) {
    // An event without a routine name cannot match, and strcmp must not be given a null pointer.
    if (!e.name) return false;
    for (const IndexedStores &r : ranges)
      if (!strcmp(e.name, r.routine) && e.addr >= r.lo && e.addr < r.hi) return true;
    return false;
  };
}
// Those of the screen reset and its RAM clear (data bank $84).
inline std::vector<IndexedStores> screen_reset_stores() {
  // Work RAM below $2000 is mirrored in bank $84, so these stores appear as $84xxxx rather than
  // $7Exxxx.
  return {{"bank_84_F38C_M1X1", 0x840200, 0x840400}, {"bank_84_F3ED_M1X1", 0x840000, 0x842000}};
}

// Those of the BG1-only screen's page builder of bank $84 and its writers
// (sprite buffer and high table).
inline WritePredicate bg1_page_stores() {
  // Matching one entry is enough. The two ranges for $F61B leave out $0380-$0383, the size of one
  // four-byte sprite entry. Unlike in indexed_stores, the addresses are given without a bank.
  return any_of({
      writes_by("bank_84_F61B_M1X1", 0x0200, 0x0380),
      writes_by("bank_84_F61B_M1X1", 0x0384, 0x0420),
      writes_by("bank_84_F9FF_M0X0", 0x0200, 0x0420),
      writes_by("bank_84_F9EA_M0X0", 0x0200, 0x0420),
      writes_by("bank_84_F9F1_M0X0", 0x0200, 0x0420),
      writes_by("bank_84_F9F8_M0X0", 0x0200, 0x0420),
  });
}

// Cycles charged by the blocks of `routine` itself in a run: from each of
// its deadline tests to the next test (or the end of the run).
inline uint64_t own_cycles(const Outcome &o, const char *routine) {
  const std::vector<Event> q = o.of(Ev::kQuery);
  uint64_t sum = 0;
  for (size_t i = 0; i < q.size(); i++) {
    // The last test has no successor, so its interval closes at the final cycle count of the run.
    const uint64_t next = i + 1 < q.size() ? q[i + 1].cycles : o.cpu.cycles;
    // An interval belongs to the routine whose test opens it. With tests at 100 for the routine,
    // 119 for a callee and 140 for the routine again, and the end at 150, the sum is 19 + 10 = 29.
    if (q[i].name && std::string(q[i].name) == routine) sum += next - q[i].cycles;
  }
  return sum;
}

}  // namespace ms
}  // namespace gamekit
