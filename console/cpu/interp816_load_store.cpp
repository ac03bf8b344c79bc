// 65816 instructions: loads, stores and register transfers.
#include "console/cpu/interp816_internal.h"

namespace {

// Transfer into X or Y at the index width.
template <class C>
inline void toIndex(C *c, uint16_t *reg, uint16_t v) {
  if (c->xflag) {
    *reg = v & 0xFF;
    zn8(c, (uint8_t)*reg);
  } else {
    *reg = v;
    zn16(c, v);
  }
}

// ---- operation routines ----

template <bool kInCode = false, class C>
inline void interp816_lda(C *c, uint32_t low, uint32_t high) { toA(c, readOperand<kInCode>(c, low, high, c->m)); }

template <bool kInCode = false, class C>
inline void interp816_ldx(C *c, uint32_t low, uint32_t high) {
  toIndex(c, &c->x, readOperand<kInCode>(c, low, high, c->xflag));
}

template <bool kInCode = false, class C>
inline void interp816_ldy(C *c, uint32_t low, uint32_t high) {
  toIndex(c, &c->y, readOperand<kInCode>(c, low, high, c->xflag));
}

template <class C>
inline void interp816_sta(C *c, uint32_t low, uint32_t high) { storeOperand(c, low, high, c->a, c->m); }

template <class C>
inline void interp816_stx(C *c, uint32_t low, uint32_t high) { storeOperand(c, low, high, c->x, c->xflag); }

template <class C>
inline void interp816_sty(C *c, uint32_t low, uint32_t high) { storeOperand(c, low, high, c->y, c->xflag); }

template <class C>
inline void interp816_stz(C *c, uint32_t low, uint32_t high) { storeOperand(c, low, high, 0, c->m); }

// ---- dispatch ----

// This group's cases of the dispatch. Flattened: the addressing and
// operation routines are inlined into each case.
template <class C>
__attribute__((always_inline, flatten)) inline void execute_load_store(C *c, uint8_t opcode) {
  uint32_t low = 0, high = 0;
  switch (opcode) {
    ACC_GROUP(0x80, interp816_sta, true)
    ACC_GROUP(0xA0, interp816_lda, false)

    // Immediates.
    case 0xA9:
      high = adrImm(c, &low, !c->m);
      interp816_lda<true>(c, low, high);
      break;
    case 0xA0:
      high = adrImm(c, &low, !c->xflag);
      interp816_ldy<true>(c, low, high);
      break;
    case 0xA2:
      high = adrImm(c, &low, !c->xflag);
      interp816_ldx<true>(c, low, high);
      break;

    // STZ, LDX, LDY, STX, STY in their other modes.
    case 0x64:
      high = adrDp(c, &low);
      interp816_stz(c, low, high);
      break;
    case 0x74:
      high = adrDpx(c, &low);
      interp816_stz(c, low, high);
      break;
    case 0x9C:
      high = adrAbs(c, &low);
      interp816_stz(c, low, high);
      break;
    case 0x9E:
      high = interp816_adrAbx(c, &low, true);
      interp816_stz(c, low, high);
      break;
    case 0x84:
      high = adrDp(c, &low);
      interp816_sty(c, low, high);
      break;
    case 0x8C:
      high = adrAbs(c, &low);
      interp816_sty(c, low, high);
      break;
    case 0x94:
      high = adrDpx(c, &low);
      interp816_sty(c, low, high);
      break;
    case 0x86:
      high = adrDp(c, &low);
      interp816_stx(c, low, high);
      break;
    case 0x8E:
      high = adrAbs(c, &low);
      interp816_stx(c, low, high);
      break;
    case 0x96:
      high = adrDpy(c, &low);
      interp816_stx(c, low, high);
      break;
    case 0xA4:
      high = adrDp(c, &low);
      interp816_ldy(c, low, high);
      break;
    case 0xAC:
      high = adrAbs(c, &low);
      interp816_ldy(c, low, high);
      break;
    case 0xB4:
      high = adrDpx(c, &low);
      interp816_ldy(c, low, high);
      break;
    case 0xBC:
      high = interp816_adrAbx(c, &low, false);
      interp816_ldy(c, low, high);
      break;
    case 0xA6:
      high = adrDp(c, &low);
      interp816_ldx(c, low, high);
      break;
    case 0xAE:
      high = adrAbs(c, &low);
      interp816_ldx(c, low, high);
      break;
    case 0xB6:
      high = adrDpy(c, &low);
      interp816_ldx(c, low, high);
      break;
    case 0xBE:
      high = interp816_adrAby(c, &low, false);
      interp816_ldx(c, low, high);
      break;

    // Transfers.
    case 0xAA:
      toIndex(c, &c->x, c->a);
      break;
    case 0xA8:
      toIndex(c, &c->y, c->a);
      break;
    case 0xBA:
      toIndex(c, &c->x, c->s);
      break;
    case 0x9B:
      toIndex(c, &c->y, c->x);
      break;
    case 0xBB:
      toIndex(c, &c->x, c->y);
      break;
    case 0x8A:
      toA(c, c->x);
      break;
    case 0x98:
      toA(c, c->y);
      break;
    case 0x9A:  // TXS, TCS: all 16 bits, in emulation mode too
      c->s = c->x;
      break;
    case 0x1B:
      c->s = c->a;
      break;
    case 0x3B:
      c->a = c->s;
      zn16(c, c->a);
      break;
    case 0x5B:
      c->d = c->a;
      zn16(c, c->d);
      break;
    case 0x7B:
      c->a = c->d;
      zn16(c, c->a);
      break;
    case 0xEB:
      c->a = (uint16_t)(c->a >> 8 | c->a << 8);
      zn8(c, (uint8_t)c->a);
      break;
    default:  // another group's (kInterp816GroupOf)
      __builtin_trap();
  }
}

}  // namespace

INTERP816_GROUP(interp816_load_store, 'l', execute_load_store)

// The group's opcodes, as kInterp816GroupOf gives them.
#define STEPS(opcode) INTERP816_STEPS(interp816_load_store, opcode)
STEPS(0x1B) STEPS(0x3B) STEPS(0x5B) STEPS(0x64) STEPS(0x74) STEPS(0x7B) STEPS(0x81) STEPS(0x83)
STEPS(0x84) STEPS(0x85) STEPS(0x86) STEPS(0x87) STEPS(0x8A) STEPS(0x8C) STEPS(0x8D) STEPS(0x8E)
STEPS(0x8F) STEPS(0x91) STEPS(0x92) STEPS(0x93) STEPS(0x94) STEPS(0x95) STEPS(0x96) STEPS(0x97)
STEPS(0x98) STEPS(0x99) STEPS(0x9A) STEPS(0x9B) STEPS(0x9C) STEPS(0x9D) STEPS(0x9E) STEPS(0x9F)
STEPS(0xA0) STEPS(0xA1) STEPS(0xA2) STEPS(0xA3) STEPS(0xA4) STEPS(0xA5) STEPS(0xA6) STEPS(0xA7)
STEPS(0xA8) STEPS(0xA9) STEPS(0xAA) STEPS(0xAC) STEPS(0xAD) STEPS(0xAE) STEPS(0xAF) STEPS(0xB1)
STEPS(0xB2) STEPS(0xB3) STEPS(0xB4) STEPS(0xB5) STEPS(0xB6) STEPS(0xB7) STEPS(0xB9) STEPS(0xBA)
STEPS(0xBB) STEPS(0xBC) STEPS(0xBD) STEPS(0xBE) STEPS(0xBF) STEPS(0xEB)
#undef STEPS
