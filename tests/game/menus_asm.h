// The mnemonics the listings of the menu, save-data and BG1-only screen
// routines use, chained like Asm. Immediates name their width (_i8, _i16);
// operands: _d direct page, _dx direct page,X, _a absolute, _ax/_ay
// absolute indexed, _l long, _lx long,X.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace menus {

// Assembles 65816 code into the test cartridge through chained calls, one per instruction. Each
// mnemonic passes its opcode and operand to one of the private helpers, which forward to the
// wrapped Asm and return the Ops, so the chain keeps these names. Calls must therefore be written
// in program order. The class does not track register widths: the caller has to pick _i8 or _i16
// to suit the REP and SEP instructions that will have run by then.
class Ops {
 public:
  Ops(GameKitTest &k, uint32_t pc24) : a_(k.code(pc24)) {}

  // Used in the listings as a check that the code so far ends at this address, so a wrong operand
  // width shows up at the next block.
  Ops &at(uint16_t addr) { return w(a_.at(addr)); }
  Ops &bytes(std::initializer_list<uint8_t> b) { return w(a_.bytes(b)); }
  // Low byte first: $1234 is emitted as $34, $12.
  Ops &word(uint16_t v) { return bytes({(uint8_t)v, (uint8_t)(v >> 8)}); }

  // Implied and accumulator.
  Ops &clc() { return op(0x18); }
  Ops &sec() { return op(0x38); }
  Ops &inx() { return op(0xE8); }
  Ops &iny() { return op(0xC8); }
  Ops &dex() { return op(0xCA); }
  Ops &tax() { return op(0xAA); }
  Ops &pha() { return op(0x48); }
  Ops &pla() { return op(0x68); }
  Ops &phx() { return op(0xDA); }
  Ops &plx() { return op(0xFA); }
  Ops &phb() { return op(0x8B); }
  Ops &phk() { return op(0x4B); }
  Ops &plb() { return op(0xAB); }
  Ops &asl_a() { return op(0x0A); }
  Ops &lsr_a() { return op(0x4A); }
  // In inc_a, dec_a, asl_a and lsr_a the suffix means the accumulator, not an absolute address as
  // in lda_a; the absolute forms are inc_abs and dec_abs.
  Ops &inc_a() { return op(0x1A); }
  Ops &dec_a() { return op(0x3A); }
  Ops &iny4() { return iny().iny().iny().iny(); }
  Ops &rts() { return op(0x60); }
  Ops &rtl() { return op(0x6B); }
  // Clears status bits: $20 makes A 16-bit, $10 the index registers, $30 both. sep sets the same
  // bits and goes back to 8-bit.
  Ops &rep(uint8_t v) { return op8(0xC2, v); }
  Ops &sep(uint8_t v) { return op8(0xE2, v); }

  // Immediates.
  Ops &lda_i8(uint8_t v) { return op8(0xA9, v); }
  Ops &ldx_i8(uint8_t v) { return op8(0xA2, v); }
  Ops &and_i8(uint8_t v) { return op8(0x29, v); }
  Ops &ora_i8(uint8_t v) { return op8(0x09, v); }
  Ops &adc_i8(uint8_t v) { return op8(0x69, v); }
  Ops &sbc_i8(uint8_t v) { return op8(0xE9, v); }
  Ops &cmp_i8(uint8_t v) { return op8(0xC9, v); }
  // Same opcode as lda_i8; the processor's M flag decides whether one or two operand bytes are
  // read. With the wrong form, the bytes after it would be decoded out of step.
  Ops &lda_i16(uint16_t v) { return op16(0xA9, v); }
  // For X and Y the operand width follows the X flag instead of M.
  Ops &ldx_i16(uint16_t v) { return op16(0xA2, v); }
  Ops &ldy_i16(uint16_t v) { return op16(0xA0, v); }
  Ops &and_i16(uint16_t v) { return op16(0x29, v); }
  Ops &ora_i16(uint16_t v) { return op16(0x09, v); }
  Ops &adc_i16(uint16_t v) { return op16(0x69, v); }
  Ops &cmp_i16(uint16_t v) { return op16(0xC9, v); }
  Ops &cpx_i16(uint16_t v) { return op16(0xE0, v); }
  Ops &cpy_i16(uint16_t v) { return op16(0xC0, v); }

  // Direct page.
  Ops &lda_d(uint8_t d) { return op8(0xA5, d); }
  Ops &ldx_d(uint8_t d) { return op8(0xA6, d); }
  Ops &sta_d(uint8_t d) { return op8(0x85, d); }
  Ops &stx_d(uint8_t d) { return op8(0x86, d); }
  Ops &stz_d(uint8_t d) { return op8(0x64, d); }
  Ops &ora_d(uint8_t d) { return op8(0x05, d); }
  Ops &adc_d(uint8_t d) { return op8(0x65, d); }
  Ops &inc_d(uint8_t d) { return op8(0xE6, d); }
  Ops &and_d(uint8_t d) { return op8(0x25, d); }
  Ops &dec_d(uint8_t d) { return op8(0xC6, d); }
  Ops &lda_dx(uint8_t d) { return op8(0xB5, d); }
  Ops &sta_dx(uint8_t d) { return op8(0x95, d); }
  Ops &stz_dx(uint8_t d) { return op8(0x74, d); }

  // Absolute and absolute indexed.
  Ops &lda_a(uint16_t a) { return op16(0xAD, a); }
  Ops &ldx_a(uint16_t a) { return op16(0xAE, a); }
  Ops &stx_a(uint16_t a) { return op16(0x8E, a); }
  Ops &dec_abs(uint16_t a) { return op16(0xCE, a); }
  Ops &sta_a(uint16_t a) { return op16(0x8D, a); }
  Ops &stz_a(uint16_t a) { return op16(0x9C, a); }
  Ops &ora_a(uint16_t a) { return op16(0x0D, a); }
  Ops &sbc_a(uint16_t a) { return op16(0xED, a); }
  Ops &cmp_a(uint16_t a) { return op16(0xCD, a); }
  Ops &inc_abs(uint16_t a) { return op16(0xEE, a); }
  Ops &lda_ax(uint16_t a) { return op16(0xBD, a); }
  Ops &lda_ay(uint16_t a) { return op16(0xB9, a); }
  Ops &sta_ax(uint16_t a) { return op16(0x9D, a); }
  Ops &sta_ay(uint16_t a) { return op16(0x99, a); }
  Ops &stz_ax(uint16_t a) { return op16(0x9E, a); }
  Ops &ora_ax(uint16_t a) { return op16(0x1D, a); }
  Ops &and_ax(uint16_t a) { return op16(0x3D, a); }
  Ops &inc_ax(uint16_t a) { return op16(0xFE, a); }

  // Long and long,X.
  Ops &lda_l(uint32_t a) { return op24(0xAF, a); }
  Ops &sta_l(uint32_t a) { return op24(0x8F, a); }
  Ops &cmp_l(uint32_t a) { return op24(0xCF, a); }
  Ops &lda_lx(uint32_t a) { return op24(0xBF, a); }
  Ops &sta_lx(uint32_t a) { return op24(0x9F, a); }
  Ops &adc_lx(uint32_t a) { return op24(0x7F, a); }

  // Control flow.
  Ops &bne(uint16_t t) { return rel(0xD0, t); }
  Ops &beq(uint16_t t) { return rel(0xF0, t); }
  Ops &bpl(uint16_t t) { return rel(0x10, t); }
  Ops &bmi(uint16_t t) { return rel(0x30, t); }
  Ops &jsr(uint16_t t) { return op16(0x20, t); }
  // Pushes a 3-byte return address, so the routine called must end in rtl; one reached by jsr ends
  // in rts.
  Ops &jsl(uint32_t t) { return op24(0x22, t); }
  Ops &jmp(uint16_t t) { return op16(0x4C, t); }

 private:
  Ops &op(uint8_t o) { return w(a_.op(o)); }
  Ops &op8(uint8_t o, uint8_t v) { return w(a_.op8(o, v)); }
  Ops &op16(uint8_t o, uint16_t v) { return w(a_.op16(o, v)); }
  Ops &op24(uint8_t o, uint32_t v) { return w(a_.op24(o, v)); }
  Ops &rel(uint8_t o, uint16_t t) { return w(a_.rel(o, t)); }
  // Drops the Asm reference that the wrapped call returns. Its argument has been evaluated by
  // then, so the bytes are already emitted.
  Ops &w(Asm &) { return *this; }
  // Held as a member, so a named Ops can carry on over several statements and loops, as
  // place_labels does.
  Asm a_;
};

}  // namespace menus
}  // namespace gamekit
