// A small 65816 assembler for hand-written listings in synthetic
// cartridges: each mnemonic appends its bytes at the current SNES address,
// branches take their absolute target, and at() checks that the listing
// has reached an expected address (a block start, a call site).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/cart_builder.h"

namespace gamekit {

// Turns chained calls into machine code: each mnemonic picks an opcode, the op helpers split its
// operand into little-endian bytes, and bytes() places them and moves the address on. There are no
// labels and no tracking of register widths, so a listing gives targets as numbers and chooses
// operand sizes itself. The cartridge is borrowed and must outlive the assembler.
class Asm {
 public:
  Asm(testkit::CartBuilder &cart, uint32_t pc24) : cart_(&cart), pc_(pc24 & 0xFFFFFF) {}

  uint32_t here() const { return pc_; }
  uint16_t here16() const { return (uint16_t)pc_; }

  // The listing must be at this address (low 16 bits) now.
  Asm &at(uint16_t addr) {
    EXPECT_EQ((uint16_t)pc_, addr) << "listing misplaced: at $" << std::hex << pc_ << ", expected $" << addr;
    return *this;
  }

  // The address counts on into the next bank, $84:FFFF to $85:0000, while the CPU's program
  // counter wraps within its bank, so a listing has to end inside its bank.
  Asm &bytes(std::initializer_list<uint8_t> b) {
    std::vector<uint8_t> v(b);
    cart_->place(pc_, v);
    pc_ += (uint32_t)v.size();
    return *this;
  }
  Asm &op(uint8_t opcode) { return bytes({opcode}); }
  Asm &op8(uint8_t opcode, uint8_t v) { return bytes({opcode, v}); }
  Asm &op16(uint8_t opcode, uint16_t v) { return bytes({opcode, (uint8_t)v, (uint8_t)(v >> 8)}); }
  Asm &op24(uint8_t opcode, uint32_t v) { return bytes({opcode, (uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16)}); }
  // The offset counts from the next instruction, two bytes on: BNE at $8456 to $846A gives $846A -
  // $8458 = $12, and a branch to itself gives -2, byte $FE. An offset out of range fails the test
  // but still takes its two bytes, so later addresses hold.
  Asm &rel(uint8_t opcode, uint16_t target) {
    const int off = (int)target - (int)(uint16_t)(pc_ + 2);
    EXPECT_TRUE(off >= -128 && off <= 127) << "branch out of range at $" << std::hex << pc_;
    return op8(opcode, (uint8_t)(int8_t)off);
  }

  // Implied and accumulator.
  Asm &sei() { return op(0x78); }
  Asm &clc() { return op(0x18); }
  Asm &sec() { return op(0x38); }
  Asm &cld() { return op(0xD8); }
  Asm &xce() { return op(0xFB); }
  Asm &tcs() { return op(0x1B); }
  Asm &tax() { return op(0xAA); }
  Asm &txa() { return op(0x8A); }
  Asm &dex() { return op(0xCA); }
  Asm &inx() { return op(0xE8); }
  Asm &dec_a() { return op(0x3A); }
  Asm &inc_a() { return op(0x1A); }
  Asm &lsr_a() { return op(0x4A); }
  Asm &asl_a() { return op(0x0A); }
  Asm &php() { return op(0x08); }
  Asm &plp() { return op(0x28); }
  Asm &pha() { return op(0x48); }
  Asm &pla() { return op(0x68); }
  Asm &phb() { return op(0x8B); }
  Asm &phk() { return op(0x4B); }
  Asm &plb() { return op(0xAB); }
  Asm &rts() { return op(0x60); }
  Asm &rtl() { return op(0x6B); }
  Asm &stp() { return op(0xDB); }
  Asm &nop() { return op(0xEA); }
  Asm &rep(uint8_t v) { return op8(0xC2, v); }
  // Sets the widths only when the code runs: after sep(0x20) the listing must switch to lda_i8
  // itself.
  Asm &sep(uint8_t v) { return op8(0xE2, v); }

  // Immediates: the width is the listing's to say.
  Asm &lda_i8(uint8_t v) { return op8(0xA9, v); }
  // Same opcode as lda_i8, one byte longer. If the accumulator is 8 bits wide when this runs, the
  // CPU takes only the low byte and executes the high byte as the next opcode.
  Asm &lda_i16(uint16_t v) { return op16(0xA9, v); }
  Asm &ldx_i8(uint8_t v) { return op8(0xA2, v); }
  Asm &ldx_i16(uint16_t v) { return op16(0xA2, v); }
  Asm &ldy_i8(uint8_t v) { return op8(0xA0, v); }
  Asm &ldy_i16(uint16_t v) { return op16(0xA0, v); }
  Asm &and_i16(uint16_t v) { return op16(0x29, v); }
  Asm &cmp_i16(uint16_t v) { return op16(0xC9, v); }

  // Direct page, absolute, absolute indexed, long.
  Asm &lda_dp(uint8_t a) { return op8(0xA5, a); }
  Asm &ldx_dp(uint8_t a) { return op8(0xA6, a); }
  Asm &stz_dp(uint8_t a) { return op8(0x64, a); }
  Asm &inc_dp(uint8_t a) { return op8(0xE6, a); }
  Asm &lda_abs(uint16_t a) { return op16(0xAD, a); }
  Asm &ldx_abs(uint16_t a) { return op16(0xAE, a); }
  Asm &sta_abs(uint16_t a) { return op16(0x8D, a); }
  Asm &stx_abs(uint16_t a) { return op16(0x8E, a); }
  Asm &sty_abs(uint16_t a) { return op16(0x8C, a); }
  Asm &stz_abs(uint16_t a) { return op16(0x9C, a); }
  Asm &inc_abs(uint16_t a) { return op16(0xEE, a); }
  Asm &lda_absx(uint16_t a) { return op16(0xBD, a); }
  // The long forms carry their own bank, so they reach their address whatever DB holds; the abs
  // forms go through DB.
  Asm &lda_l(uint32_t a) { return op24(0xAF, a); }
  Asm &sta_l(uint32_t a) { return op24(0x8F, a); }

  // Control flow.
  Asm &bne(uint16_t t) { return rel(0xD0, t); }
  Asm &beq(uint16_t t) { return rel(0xF0, t); }
  Asm &bcs(uint16_t t) { return rel(0xB0, t); }
  Asm &bcc(uint16_t t) { return rel(0x90, t); }
  Asm &bra(uint16_t t) { return rel(0x80, t); }
  Asm &jsr(uint16_t t) { return op16(0x20, t); }
  // Pushes three bytes, so the callee must end in rtl(); jsr() pushes two and needs rts().
  Asm &jsl(uint32_t t) { return op24(0x22, t); }
  Asm &jmp(uint16_t t) { return op16(0x4C, t); }
  Asm &jml(uint32_t t) { return op24(0x5C, t); }

 private:
  testkit::CartBuilder *cart_;
  uint32_t pc_;
};

}  // namespace gamekit
