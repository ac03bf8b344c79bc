// The mnemonics of the sprite and colour-effect listings, chained like Asm.
// Immediates carry their width in the name (_i8, _i16): the listing knows
// the accumulator and index widths at each instruction.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace sp {

// Writes 65816 machine code into a test cartridge through chained mnemonic calls, so that a
// listing reads like assembly source. Each mnemonic supplies its opcode byte and passes the
// operand to one of the private helpers op, op8, op16, op24 or rel, which forward to the wrapped
// Asm and hand back the Ops for the next call. Code is laid down in call order from the address
// given to the constructor, or from a later at(). The class does not track the M and X flags, so
// the caller must pick the immediate width that will hold at run time. stores_into is separate: it
// builds the predicate that picks out stores whose cycle charge differs.
class Ops {
 public:
  Ops(GameKitTest &k, uint32_t pc24) : a_(k.code(pc24)) {}

  Ops &at(uint16_t addr) { return w(a_.at(addr)); }
  Ops &bytes(std::initializer_list<uint8_t> b) { return w(a_.bytes(b)); }
  // Low byte first, as the 65816 reads words: $1234 is laid down as $34, $12.
  Ops &word(uint16_t v) { return bytes({(uint8_t)v, (uint8_t)(v >> 8)}); }
  uint16_t here() const { return a_.here16(); }

  // Implied and accumulator.
  Ops &phx() { return op(0xDA); }
  Ops &plx() { return op(0xFA); }
  Ops &phy() { return op(0x5A); }
  Ops &ply() { return op(0x7A); }
  Ops &inx() { return op(0xE8); }
  Ops &iny() { return op(0xC8); }
  Ops &dey() { return op(0x88); }
  Ops &txy() { return op(0x9B); }
  Ops &tyx() { return op(0xBB); }
  Ops &tax() { return op(0xAA); }
  Ops &tay() { return op(0xA8); }
  Ops &txa() { return op(0x8A); }
  Ops &tya() { return op(0x98); }
  Ops &xba() { return op(0xEB); }
  Ops &asl_a() { return op(0x0A); }
  Ops &lsr_a() { return op(0x4A); }
  Ops &ror_a() { return op(0x6A); }
  // Without an argument this is the accumulator form; inc_a with an address, further down, is INC
  // absolute. Dropping the argument by mistake still compiles.
  Ops &inc_a() { return op(0x1A); }
  Ops &dec_a() { return op(0x3A); }
  Ops &clc() { return op(0x18); }
  Ops &sec() { return op(0x38); }
  Ops &nop() { return op(0xEA); }
  Ops &rts() { return op(0x60); }
  Ops &rtl() { return op(0x6B); }
  Ops &stp() { return op(0xDB); }
  // The operand is a mask of status bits: rep(0x20) makes the accumulator 16 bits wide, rep(0x10)
  // the index registers. Later immediates must change to the matching _i8 or _i16 form by hand.
  Ops &rep(uint8_t v) { return op8(0xC2, v); }
  Ops &sep(uint8_t v) { return op8(0xE2, v); }

  // Immediates.
  Ops &lda_i8(uint8_t v) { return op8(0xA9, v); }
  Ops &lda_i16(uint16_t v) { return op16(0xA9, v); }
  Ops &ldx_i8(uint8_t v) { return op8(0xA2, v); }
  Ops &ldx_i16(uint16_t v) { return op16(0xA2, v); }
  Ops &ldy_i16(uint16_t v) { return op16(0xA0, v); }
  Ops &and_i8(uint8_t v) { return op8(0x29, v); }
  Ops &and_i16(uint16_t v) { return op16(0x29, v); }
  Ops &ora_i8(uint8_t v) { return op8(0x09, v); }
  Ops &ora_i16(uint16_t v) { return op16(0x09, v); }
  Ops &eor_i8(uint8_t v) { return op8(0x49, v); }
  Ops &eor_i16(uint16_t v) { return op16(0x49, v); }
  Ops &adc_i8(uint8_t v) { return op8(0x69, v); }
  Ops &adc_i16(uint16_t v) { return op16(0x69, v); }
  Ops &sbc_i8(uint8_t v) { return op8(0xE9, v); }
  Ops &sbc_i16(uint16_t v) { return op16(0xE9, v); }
  Ops &cmp_i8(uint8_t v) { return op8(0xC9, v); }
  Ops &cmp_i16(uint16_t v) { return op16(0xC9, v); }
  Ops &cpy_i16(uint16_t v) { return op16(0xC0, v); }
  // With an immediate operand BIT changes only Z; N and V keep their values, unlike the memory
  // forms.
  Ops &bit_i16(uint16_t v) { return op16(0x89, v); }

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
  Ops &eor_d(uint8_t d) { return op8(0x45, d); }
  Ops &ora_d(uint8_t d) { return op8(0x05, d); }
  Ops &cmp_d(uint8_t d) { return op8(0xC5, d); }
  Ops &bit_d(uint8_t d) { return op8(0x24, d); }
  Ops &tsb_d(uint8_t d) { return op8(0x04, d); }
  Ops &rol_d(uint8_t d) { return op8(0x26, d); }
  Ops &lda_dx(uint8_t d) { return op8(0xB5, d); }
  Ops &sta_dx(uint8_t d) { return op8(0x95, d); }
  Ops &adc_dx(uint8_t d) { return op8(0x75, d); }
  Ops &eor_dx(uint8_t d) { return op8(0x55, d); }
  Ops &ldy_dx(uint8_t d) { return op8(0xB4, d); }
  Ops &bit_dx(uint8_t d) { return op8(0x34, d); }
  // Indexed by Y, since X is the register being loaded.
  Ops &ldx_dy(uint8_t d) { return op8(0xB6, d); }
  Ops &cmp_idy(uint8_t d) { return op8(0xD1, d); }  // CMP (dp),Y

  // Absolute, indexed, long.
  Ops &lda_a(uint16_t a) { return op16(0xAD, a); }
  Ops &ldx_a(uint16_t a) { return op16(0xAE, a); }
  Ops &ldy_a(uint16_t a) { return op16(0xAC, a); }
  Ops &sta_a(uint16_t a) { return op16(0x8D, a); }
  Ops &stz_a(uint16_t a) { return op16(0x9C, a); }
  Ops &eor_a(uint16_t a) { return op16(0x4D, a); }
  Ops &inc_a(uint16_t a) { return op16(0xEE, a); }
  Ops &lda_ax(uint16_t a) { return op16(0xBD, a); }
  Ops &sta_ax(uint16_t a) { return op16(0x9D, a); }
  Ops &stz_ax(uint16_t a) { return op16(0x9E, a); }
  Ops &and_ax(uint16_t a) { return op16(0x3D, a); }
  Ops &adc_ax(uint16_t a) { return op16(0x7D, a); }
  Ops &eor_ax(uint16_t a) { return op16(0x5D, a); }
  Ops &ldy_ax(uint16_t a) { return op16(0xBC, a); }
  Ops &lda_ay(uint16_t a) { return op16(0xB9, a); }
  Ops &sta_ay(uint16_t a) { return op16(0x99, a); }
  Ops &ldx_ay(uint16_t a) { return op16(0xBE, a); }
  Ops &adc_ay(uint16_t a) { return op16(0x79, a); }
  Ops &and_ay(uint16_t a) { return op16(0x39, a); }
  Ops &ora_ay(uint16_t a) { return op16(0x19, a); }
  // The operand includes the bank, so the data bank register plays no part.
  Ops &lda_l(uint32_t a) { return op24(0xAF, a); }
  Ops &sta_l(uint32_t a) { return op24(0x8F, a); }
  Ops &lda_lx(uint32_t a) { return op24(0xBF, a); }
  Ops &sta_lx(uint32_t a) { return op24(0x9F, a); }

  // Control flow.
  Ops &bpl(uint16_t t) { return rel(0x10, t); }
  Ops &bmi(uint16_t t) { return rel(0x30, t); }
  Ops &bvc(uint16_t t) { return rel(0x50, t); }
  Ops &bvs(uint16_t t) { return rel(0x70, t); }
  Ops &bcc(uint16_t t) { return rel(0x90, t); }
  Ops &bcs(uint16_t t) { return rel(0xB0, t); }
  Ops &bne(uint16_t t) { return rel(0xD0, t); }
  Ops &beq(uint16_t t) { return rel(0xF0, t); }
  Ops &bra(uint16_t t) { return rel(0x80, t); }
  Ops &jsr(uint16_t t) { return op16(0x20, t); }
  // Pushes three bytes where JSR pushes two, so the routine called must end in RTL rather than
  // RTS.
  Ops &jsl(uint32_t t) { return op24(0x22, t); }
  Ops &jmp(uint16_t t) { return op16(0x4C, t); }
  Ops &jmp_x(uint16_t t) { return op16(0x7C, t); }  // JMP (abs,X)
  Ops &jsr_x(uint16_t t) { return op16(0xFC, t); }  // JSR (abs,X)

 private:
  Ops &op(uint8_t o) { return w(a_.op(o)); }
  Ops &op8(uint8_t o, uint8_t v) { return w(a_.op8(o, v)); }
  Ops &op16(uint8_t o, uint16_t v) { return w(a_.op16(o, v)); }
  Ops &op24(uint8_t o, uint32_t v) { return w(a_.op24(o, v)); }
  Ops &rel(uint8_t o, uint16_t t) { return w(a_.rel(o, t)); }
  // The argument is evaluated first, so the bytes are already emitted on entry; the Asm reference
  // is dropped to keep the chain on Ops.
  Ops &w(Asm &) { return *this; }
  Asm a_;
};

// Stores through a 16-bit index register (abs,X, abs,Y), which the kit's
// interpreter charges one cycle more than the data sheet's count the
// translations follow: those made by translated routines into [lo, hi).
inline WritePredicate stores_into(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  // Copied because the initializer list's storage may be gone by the time the predicate is called.
  std::vector<std::pair<uint32_t, uint32_t>> r(ranges);
  return [r](const Event &e) {
    // Stores without a translated routine's name never qualify, whatever their address.
    if (!e.name || strncmp(e.name, "(none)", 6) == 0) return false;
    // The upper bound is exclusive: {0x010400, 0x010420} takes $01:041F but not $01:0420.
    for (const auto &p : r)
      if (e.addr >= p.first && e.addr < p.second) return true;
    return false;
  };
}

}  // namespace sp
}  // namespace gamekit
