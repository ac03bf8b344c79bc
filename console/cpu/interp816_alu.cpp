// 65816 instructions: arithmetic, logic, comparisons and BIT.
#include "console/cpu/interp816_internal.h"

#include "console/cpu/alu65816.h"

namespace {

// ---- sums and comparisons ----

// An ADC or SBC result at the width of m: C and V from the arithmetic, the
// value into A, N and Z from it.
template <class C>
inline void setSum(C *c, Alu816Result r) {
  // The carry and overflow come from the arithmetic routine, which alone knows the width and radix
  // used. On the 65816 an 8-bit sum leaves the accumulator's high byte alone, hence setA8 where m
  // is set and a plain assignment only at 16 bits.
  c->c = r.c;
  c->v = r.v;
  if (c->m) {
    setA8(c, (uint8_t)r.value);
    zn8(c, (uint8_t)r.value);
  } else {
    c->a = r.value;
    zn16(c, c->a);
  }
}

// Decimal sums are rare and their digit steps long: done out of line, on
// the record, like a callback, they take none of the registers of the
// instruction around them.
[[gnu::noinline]] void adc_decimal(InterpCpu *cpu, uint16_t value) {
  // The final true asks for digit arithmetic: with m set and carry clear, 0x19 + 0x28 gives 0x47,
  // where the binary sum would be 0x41.
  setSum(cpu, cpu->m ? alu816_adc8((uint8_t)cpu->a, (uint8_t)value, cpu->c, true)
                     : alu816_adc16(cpu->a, value, cpu->c, true));
}
[[gnu::noinline]] void sbc_decimal(InterpCpu *cpu, uint16_t value) {
  // Carry is the inverse of a borrow here as in binary: 0x42 - 0x13 with carry set gives 0x29 in
  // decimal, against 0x2F in binary.
  setSum(cpu, cpu->m ? alu816_sbc8((uint8_t)cpu->a, (uint8_t)value, cpu->c, true)
                     : alu816_sbc16(cpu->a, value, cpu->c, true));
}

template <class C>
inline void adcValue(C *c, uint16_t value) {
  if (c->dflag) {
    if constexpr (C::kOutOfLine) {
      // adc_decimal returns nothing, so the comma expression makes the callable yield true.
      out_of_line(c, [value](auto *s) { return adc_decimal(s->record, value), true; });
    } else {
      // adc_decimal takes A, carry and m from the record and leaves its result there, so the call
      // has to stay between before_call and after_call.
      before_call(c);
      adc_decimal(c->record, value);
      after_call(c);
    }
    // adc_decimal has already stored the sum and its flags; falling through would add the operand
    // a second time.
    return;
  }
  setSum(c, c->m ? alu816_adc8((uint8_t)c->a, (uint8_t)value, c->c, false) : alu816_adc16(c->a, value, c->c, false));
}

template <class C>
inline void sbcValue(C *c, uint16_t value) {
  if (c->dflag) {
    if constexpr (C::kOutOfLine) {
      out_of_line(c, [value](auto *s) { return sbc_decimal(s->record, value), true; });
    } else {
      before_call(c);
      sbc_decimal(c->record, value);
      after_call(c);
    }
    return;
  }
  // A clear carry takes one more away: 0x10 - 0x01 gives 0x0F with carry set but 0x0E with it
  // clear.
  setSum(c, c->m ? alu816_sbc8((uint8_t)c->a, (uint8_t)value, c->c, false) : alu816_sbc16(c->a, value, c->c, false));
}

// Sets C, Z and N only: the register and V stay as they were, and neither the carry nor decimal
// mode affects the outcome. The caller passes the width, since A follows m while X and Y follow
// xflag.
template <class C>
inline void compare(C *c, uint16_t reg, uint16_t value, bool narrow) {
  if (narrow) {
    // Both sides are cut to a byte because A may hold a live high byte: 0x1234 against 0x34
    // compares equal. The difference is kept as an int so that its sign shows the borrow: 0x10 -
    // 0x20 is -16, which clears C, and its low byte 0xF0 sets N.
    int r = (reg & 0xFF) - (value & 0xFF);
    c->c = r >= 0;
    zn8(c, (uint8_t)r);
  } else {
    int r = reg - value;
    c->c = r >= 0;
    zn16(c, (uint16_t)r);
  }
}

// ---- operation routines ----

template <bool kInCode = false, class C>
inline void interp816_adc(C *c, uint32_t low, uint32_t high) { adcValue(c, readOperand<kInCode>(c, low, high, c->m)); }

template <bool kInCode = false, class C>
inline void interp816_sbc(C *c, uint32_t low, uint32_t high) { sbcValue(c, readOperand<kInCode>(c, low, high, c->m)); }

template <bool kInCode = false, class C>
inline void interp816_and(C *c, uint32_t low, uint32_t high) {
  // The operand is read in a statement of its own, so A is looked at only after the access, which
  // may call the owner back.
  uint16_t v = readOperand<kInCode>(c, low, high, c->m);
  toA(c, c->a & v);
}

template <bool kInCode = false, class C>
inline void interp816_eor(C *c, uint32_t low, uint32_t high) {
  uint16_t v = readOperand<kInCode>(c, low, high, c->m);
  toA(c, c->a ^ v);
}

template <bool kInCode = false, class C>
inline void interp816_ora(C *c, uint32_t low, uint32_t high) {
  uint16_t v = readOperand<kInCode>(c, low, high, c->m);
  toA(c, c->a | v);
}

// Z comes from A & operand, but N and V are copied from the operand's top two bits. With m set, A
// = 0x01 and operand 0xC0 set all three. A is not changed.
template <class C>
inline void interp816_bit(C *c, uint32_t low, uint32_t high) {
  if (c->m) {
    uint8_t v = rd(c, low);
    c->z = ((c->a & v) & 0xFF) == 0;
    c->n = v >> 7;
    c->v = v >> 6 & 1;
  } else {
    c->cycles++;
    uint16_t v = rdWord(c, low, high);
    c->z = (c->a & v) == 0;
    c->n = v >> 15;
    c->v = v >> 14 & 1;
  }
}

template <bool kInCode = false, class C>
inline void interp816_cmp(C *c, uint32_t low, uint32_t high) {
  compare(c, c->a, readOperand<kInCode>(c, low, high, c->m), c->m);
}

template <bool kInCode = false, class C>
inline void interp816_cpx(C *c, uint32_t low, uint32_t high) {
  // The operand's size and the comparison's both follow xflag, so with m set and xflag clear CPX
  // still compares 16 bits.
  compare(c, c->x, readOperand<kInCode>(c, low, high, c->xflag), c->xflag);
}

template <bool kInCode = false, class C>
inline void interp816_cpy(C *c, uint32_t low, uint32_t high) {
  compare(c, c->y, readOperand<kInCode>(c, low, high, c->xflag), c->xflag);
}

// ---- dispatch ----

// This group's cases of the dispatch. Flattened: the addressing and
// operation routines are inlined into each case.
template <class C>
__attribute__((always_inline, flatten)) inline void execute_alu(C *c, uint8_t opcode) {
  // The operand's two byte addresses are kept apart because the second need not be low + 1: a
  // direct-page word can wrap at the end of bank 0.
  uint32_t low = 0, high = 0;
  switch (opcode) {
    // The first argument is the base opcode of a row of addressing modes; 0x65 and 0x7D, for
    // instance, belong to the ADC base 0x60. The immediate form, base + 0x09, has its own case
    // below.
    ACC_GROUP(0x00, interp816_ora, false)
    ACC_GROUP(0x20, interp816_and, false)
    ACC_GROUP(0x40, interp816_eor, false)
    ACC_GROUP(0x60, interp816_adc, false)
    ACC_GROUP(0xC0, interp816_cmp, false)
    ACC_GROUP(0xE0, interp816_sbc, false)

    // Immediates.
    case 0x09:
      // An immediate's length follows the register width: two bytes with m clear, one with m set.
      high = adrImm(c, &low, !c->m);
      interp816_ora<true>(c, low, high);
      break;
    case 0x29:
      high = adrImm(c, &low, !c->m);
      interp816_and<true>(c, low, high);
      break;
    case 0x49:
      high = adrImm(c, &low, !c->m);
      interp816_eor<true>(c, low, high);
      break;
    case 0x69:
      high = adrImm(c, &low, !c->m);
      interp816_adc<true>(c, low, high);
      break;
    case 0xC9:
      high = adrImm(c, &low, !c->m);
      interp816_cmp<true>(c, low, high);
      break;
    case 0xE9:
      high = adrImm(c, &low, !c->m);
      interp816_sbc<true>(c, low, high);
      break;
    case 0xC0:
      // The length goes by xflag here; going by m would leave PC inside or past the operand
      // whenever the two flags differ, and the following bytes would be decoded wrongly.
      high = adrImm(c, &low, !c->xflag);
      interp816_cpy<true>(c, low, high);
      break;
    case 0xE0:
      high = adrImm(c, &low, !c->xflag);
      interp816_cpx<true>(c, low, high);
      break;
    case 0x89:  // BIT #: only Z; both bytes through the byte callback
      if (c->m) {
        uint8_t v = fetch(c);
        c->z = (c->a & v & 0xFF) == 0;
      } else {
        // The second operand byte costs a cycle on top of the table's 2, making 3.
        c->cycles++;
        uint16_t v = fetchWord(c);
        c->z = (c->a & v) == 0;
      }
      break;

    // BIT, CPX, CPY in their other modes.
    case 0x24:
      high = adrDp(c, &low);
      interp816_bit(c, low, high);
      break;
    case 0x2C:
      high = adrAbs(c, &low);
      interp816_bit(c, low, high);
      break;
    case 0x34:
      high = adrDpx(c, &low);
      interp816_bit(c, low, high);
      break;
    case 0x3C:
      high = interp816_adrAbx(c, &low, false);
      interp816_bit(c, low, high);
      break;
    case 0xC4:
      high = adrDp(c, &low);
      interp816_cpy(c, low, high);
      break;
    case 0xCC:
      high = adrAbs(c, &low);
      interp816_cpy(c, low, high);
      break;
    case 0xE4:
      high = adrDp(c, &low);
      interp816_cpx(c, low, high);
      break;
    case 0xEC:
      high = adrAbs(c, &low);
      interp816_cpx(c, low, high);
      break;
    default:  // another group's (kInterp816GroupOf)
      __builtin_trap();
  }
}

}  // namespace

// interp816_exec.cpp selects this group by the letter 'a' and calls it under the interp816_alu
// prefix, so both must match. Moving an opcode to another group means changing its case, its STEPS
// entry and its letter in kInterp816GroupOf together.
INTERP816_GROUP(interp816_alu, 'a', execute_alu)

// The group's opcodes, as kInterp816GroupOf gives them.
#define STEPS(opcode) INTERP816_STEPS(interp816_alu, opcode)
STEPS(0x01) STEPS(0x03) STEPS(0x05) STEPS(0x07) STEPS(0x09) STEPS(0x0D) STEPS(0x0F) STEPS(0x11)
STEPS(0x12) STEPS(0x13) STEPS(0x15) STEPS(0x17) STEPS(0x19) STEPS(0x1D) STEPS(0x1F) STEPS(0x21)
STEPS(0x23) STEPS(0x24) STEPS(0x25) STEPS(0x27) STEPS(0x29) STEPS(0x2C) STEPS(0x2D) STEPS(0x2F)
STEPS(0x31) STEPS(0x32) STEPS(0x33) STEPS(0x34) STEPS(0x35) STEPS(0x37) STEPS(0x39) STEPS(0x3C)
STEPS(0x3D) STEPS(0x3F) STEPS(0x41) STEPS(0x43) STEPS(0x45) STEPS(0x47) STEPS(0x49) STEPS(0x4D)
STEPS(0x4F) STEPS(0x51) STEPS(0x52) STEPS(0x53) STEPS(0x55) STEPS(0x57) STEPS(0x59) STEPS(0x5D)
STEPS(0x5F) STEPS(0x61) STEPS(0x63) STEPS(0x65) STEPS(0x67) STEPS(0x69) STEPS(0x6D) STEPS(0x6F)
STEPS(0x71) STEPS(0x72) STEPS(0x73) STEPS(0x75) STEPS(0x77) STEPS(0x79) STEPS(0x7D) STEPS(0x7F)
STEPS(0x89) STEPS(0xC0) STEPS(0xC1) STEPS(0xC3) STEPS(0xC4) STEPS(0xC5) STEPS(0xC7) STEPS(0xC9)
STEPS(0xCC) STEPS(0xCD) STEPS(0xCF) STEPS(0xD1) STEPS(0xD2) STEPS(0xD3) STEPS(0xD5) STEPS(0xD7)
STEPS(0xD9) STEPS(0xDD) STEPS(0xDF) STEPS(0xE0) STEPS(0xE1) STEPS(0xE3) STEPS(0xE4) STEPS(0xE5)
STEPS(0xE7) STEPS(0xE9) STEPS(0xEC) STEPS(0xED) STEPS(0xEF) STEPS(0xF1) STEPS(0xF2) STEPS(0xF3)
STEPS(0xF5) STEPS(0xF7) STEPS(0xF9) STEPS(0xFD) STEPS(0xFF)
#undef STEPS
