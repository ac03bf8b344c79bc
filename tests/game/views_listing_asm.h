// The mnemonics the listings of the view, object-list and racer-graphics
// routines use, chained like Asm (16-bit immediates unless named _i8).
#pragma once
#include <cstdint>

#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace vl {

// Builds 65816 machine code through a chain of mnemonic calls. Each mnemonic passes its opcode and
// operand to the Asm held in a_, and w() drops the Asm reference that comes back so that the chain
// goes on as Ops. Immediates are 16 bits wide, so the M and X flags must be clear where the code
// runs, or the CPU would take the high byte for the next opcode.
class Ops {
 public:
  Ops(GameKitTest &k, uint32_t pc24) : a_(k.code(pc24)) {}

  // Takes the address expected at this point of the listing: ldx_d at $F155 is two bytes long, so
  // at(0xF157) fits after it.
  Ops &at(uint16_t addr) { return w(a_.at(addr)); }
  Ops &bytes(std::initializer_list<uint8_t> b) { return w(a_.bytes(b)); }
  // Low byte first, as the CPU reads pointers: word(0xF160) gives $60 $F1.
  Ops &word(uint16_t v) { return bytes({(uint8_t)v, (uint8_t)(v >> 8)}); }

  // Implied.
  Ops &clc() { return op(0x18); }
  Ops &sec() { return op(0x38); }
  Ops &inx() { return op(0xE8); }
  Ops &iny() { return op(0xC8); }
  Ops &dey() { return op(0x88); }
  Ops &tax() { return op(0xAA); }
  Ops &tay() { return op(0xA8); }
  Ops &txa() { return op(0x8A); }
  Ops &tya() { return op(0x98); }
  Ops &tyx() { return op(0xBB); }
  Ops &xba() { return op(0xEB); }
  Ops &pha() { return op(0x48); }
  Ops &pla() { return op(0x68); }
  Ops &phx() { return op(0xDA); }
  Ops &plx() { return op(0xFA); }
  Ops &phy() { return op(0x5A); }
  Ops &ply() { return op(0x7A); }
  Ops &phb() { return op(0x8B); }
  Ops &phk() { return op(0x4B); }
  // Pulls one byte into the data bank. PHB, PHK, PLB saves the old bank and switches to the
  // program bank; a second PLB must take the saved byte off before RTL, or the return address is
  // pulled from the wrong place.
  Ops &plb() { return op(0xAB); }
  Ops &asl_a() { return op(0x0A); }
  Ops &lsr_a() { return op(0x4A); }
  Ops &ror_a() { return op(0x6A); }
  Ops &inc_a() { return op(0x1A); }
  Ops &rts() { return op(0x60); }
  Ops &rtl() { return op(0x6B); }

  // Immediates.
  Ops &lda_i(uint16_t v) { return op16(0xA9, v); }
  Ops &ldx_i(uint16_t v) { return op16(0xA2, v); }
  Ops &ldy_i(uint16_t v) { return op16(0xA0, v); }
  Ops &and_i(uint16_t v) { return op16(0x29, v); }
  Ops &ora_i(uint16_t v) { return op16(0x09, v); }
  Ops &adc_i(uint16_t v) { return op16(0x69, v); }
  Ops &cmp_i(uint16_t v) { return op16(0xC9, v); }
  Ops &cpx_i(uint16_t v) { return op16(0xE0, v); }
  Ops &cpy_i(uint16_t v) { return op16(0xC0, v); }
  Ops &bit_i(uint16_t v) { return op16(0x89, v); }

  // Direct page.
  Ops &lda_d(uint8_t d) { return op8(0xA5, d); }
  Ops &ldx_d(uint8_t d) { return op8(0xA6, d); }
  Ops &ldy_d(uint8_t d) { return op8(0xA4, d); }
  Ops &sta_d(uint8_t d) { return op8(0x85, d); }
  Ops &stx_d(uint8_t d) { return op8(0x86, d); }
  Ops &sty_d(uint8_t d) { return op8(0x84, d); }
  Ops &stz_d(uint8_t d) { return op8(0x64, d); }
  Ops &adc_d(uint8_t d) { return op8(0x65, d); }
  Ops &sbc_d(uint8_t d) { return op8(0xE5, d); }
  Ops &inc_d(uint8_t d) { return op8(0xE6, d); }
  // With a 16-bit X, the index can be a base address and d the field offset: d = $14 and X = $1000
  // read $1014 when the direct page is 0.
  Ops &lda_dx(uint8_t d) { return op8(0xB5, d); }
  Ops &sta_dx(uint8_t d) { return op8(0x95, d); }
  Ops &stz_dx(uint8_t d) { return op8(0x74, d); }
  Ops &cmp_dx(uint8_t d) { return op8(0xD5, d); }
  Ops &ldy_dx(uint8_t d) { return op8(0xB4, d); }
  Ops &ldx_dy(uint8_t d) { return op8(0xB6, d); }

  // Absolute and indexed.
  Ops &lda_a(uint16_t a) { return op16(0xAD, a); }
  Ops &ldx_a(uint16_t a) { return op16(0xAE, a); }
  Ops &sta_a(uint16_t a) { return op16(0x8D, a); }
  Ops &stx_a(uint16_t a) { return op16(0x8E, a); }
  Ops &stz_a(uint16_t a) { return op16(0x9C, a); }
  Ops &inc_abs(uint16_t a) { return op16(0xEE, a); }
  Ops &eor_a(uint16_t a) { return op16(0x4D, a); }
  Ops &cpx_a(uint16_t a) { return op16(0xEC, a); }
  Ops &lda_ax(uint16_t a) { return op16(0xBD, a); }
  Ops &lda_ay(uint16_t a) { return op16(0xB9, a); }
  Ops &ldx_ay(uint16_t a) { return op16(0xBE, a); }
  Ops &ora_ay(uint16_t a) { return op16(0x19, a); }
  Ops &sta_ax(uint16_t a) { return op16(0x9D, a); }
  Ops &sta_ay(uint16_t a) { return op16(0x99, a); }
  Ops &stz_ax(uint16_t a) { return op16(0x9E, a); }

  // Control flow.
  Ops &bne(uint16_t t) { return rel(0xD0, t); }
  Ops &beq(uint16_t t) { return rel(0xF0, t); }
  Ops &bcs(uint16_t t) { return rel(0xB0, t); }
  Ops &bcc(uint16_t t) { return rel(0x90, t); }
  Ops &bmi(uint16_t t) { return rel(0x30, t); }
  Ops &bra(uint16_t t) { return rel(0x80, t); }
  Ops &jsr(uint16_t t) { return op16(0x20, t); }
  Ops &jsr_x(uint16_t t) { return op16(0xFC, t); }  // JSR (abs,X)
  Ops &jsl(uint32_t t) { return w(a_.op24(0x22, t)); }
  Ops &jmp(uint16_t t) { return op16(0x4C, t); }
  // The pointer comes from t + X in the program bank: t = $F15A with X = 2 reads the word at
  // $F15C.
  Ops &jmp_x(uint16_t t) { return op16(0x7C, t); }  // JMP (abs,X)

 private:
  Ops &op(uint8_t o) { return w(a_.op(o)); }
  Ops &op8(uint8_t o, uint8_t v) { return w(a_.op8(o, v)); }
  Ops &op16(uint8_t o, uint16_t v) { return w(a_.op16(o, v)); }
  // t is the target address, not a displacement. A BEQ at $8183 to $81A0 counts from $8185, so its
  // offset byte is $1B; targets must lie within -128 to +127 of the following instruction.
  Ops &rel(uint8_t o, uint16_t t) { return w(a_.rel(o, t)); }
  Ops &w(Asm &) { return *this; }
  Asm a_;
};

}  // namespace vl
}  // namespace gamekit
