// 65816 instructions: pushes and pulls, flag instructions, block moves, WDM
// and NOP.
#include "console/cpu/interp816_internal.h"

#include "console/cpu/p_unpack816.h"

namespace {

template <class C>
inline void pushIndex(C *c, uint16_t v) {
  if (c->xflag) {
    push(c, (uint8_t)v);
  } else {
    c->cycles++;
    pushWord(c, v);
  }
}

template <class C>
inline void pullIndex(C *c, uint16_t *reg) {
  if (c->xflag) {
    *reg = pull(c);
    zn8(c, (uint8_t)*reg);
  } else {
    c->cycles++;
    *reg = pullWord(c);
    zn16(c, *reg);
  }
}

// Block move, one byte per step; the instruction repeats until A wraps.
template <class C>
inline void blockMove(C *c, int delta) {
  uint8_t dest = fetch(c);
  uint8_t src = fetch(c);
  c->db = dest;
  uint8_t v = rd(c, (uint32_t)src << 16 | c->x);
  wr(c, (uint32_t)dest << 16 | c->y, v);
  c->a--;
  c->x = (uint16_t)(c->x + delta);
  c->y = (uint16_t)(c->y + delta);
  if (c->xflag) {
    c->x &= 0xFF;
    c->y &= 0xFF;
  }
  if (c->a != 0xFFFF) c->pc = (uint16_t)(c->pc - 3);
}

// ---- dispatch ----

// This group's cases of the dispatch. Flattened: the addressing and
// operation routines are inlined into each case.
template <class C>
__attribute__((always_inline, flatten)) inline void execute_stack_flags(C *c, uint8_t opcode) {
  switch (opcode) {
    // WDM, NOP.
    case 0x42:  // WDM
      fetch(c);
      break;
    case 0xEA:
      break;

    // Block moves.
    case 0x54:
      blockMove(c, 1);
      break;
    case 0x44:
      blockMove(c, -1);
      break;

    // Stack.
    case 0x08:
      push(c, pack_flags(c));
      break;
    case 0x28:
      p816_unpack(c, pull(c));
      break;
    case 0x48:
      if (c->m) {
        push(c, (uint8_t)c->a);
      } else {
        c->cycles++;
        pushWord(c, c->a);
      }
      break;
    case 0x68:
      if (c->m) {
        setA8(c, pull(c));
        zn8(c, (uint8_t)c->a);
      } else {
        c->cycles++;
        c->a = pullWord(c);
        zn16(c, c->a);
      }
      break;
    case 0xDA:
      pushIndex(c, c->x);
      break;
    case 0xFA:
      pullIndex(c, &c->x);
      break;
    case 0x5A:
      pushIndex(c, c->y);
      break;
    case 0x7A:
      pullIndex(c, &c->y);
      break;
    case 0x8B:
      push(c, c->db);
      break;
    case 0xAB:
      c->db = pull(c);
      zn8(c, c->db);
      break;
    case 0x0B:
      pushWord(c, c->d);
      break;
    case 0x2B:
      c->d = pullWord(c);
      zn16(c, c->d);
      break;
    case 0x4B:
      push(c, c->pb);
      break;
    case 0xF4: {  // PEA
      uint16_t v = fetchWord(c);
      if (v == 0xC2AE) c->y = 0;
      pushWord(c, v);
      break;
    }
    case 0xD4: {  // PEI
      uint16_t at = dpAdr(c);
      pushWord(c, ptrBank0(c, at));
      break;
    }
    case 0x62: {  // PER
      uint16_t off = fetchWord(c);
      pushWord(c, (uint16_t)(c->pc + off));
      break;
    }

    // Flags.
    case 0x18:
      c->c = 0;
      break;
    case 0x38:
      c->c = 1;
      break;
    case 0x58:
      c->i = 0;
      break;
    case 0x78:
      c->i = 1;
      break;
    case 0xB8:
      c->v = 0;
      break;
    case 0xD8:
      c->dflag = 0;
      break;
    case 0xF8:
      c->dflag = 1;
      break;
    case 0xC2:
      p816_unpack(c, (uint8_t)(pack_flags(c) & ~fetch(c)));
      break;
    case 0xE2:
      p816_unpack(c, (uint8_t)(pack_flags(c) | fetch(c)));
      break;
    case 0xFB: {  // XCE
      uint8_t carry = c->c;
      c->c = c->e;
      c->e = carry;
      if (c->e) {
        c->s = (uint16_t)(0x0100 | (c->s & 0xFF));
        c->m = c->xflag = 1;
        c->x &= 0xFF;
        c->y &= 0xFF;
      }
      break;
    }
    default:  // another group's (kInterp816GroupOf)
      __builtin_trap();
  }
}

}  // namespace

INTERP816_GROUP(interp816_stack_flags, 's', execute_stack_flags)

// The group's opcodes, as kInterp816GroupOf gives them.
#define STEPS(opcode) INTERP816_STEPS(interp816_stack_flags, opcode)
STEPS(0x08) STEPS(0x0B) STEPS(0x18) STEPS(0x28) STEPS(0x2B) STEPS(0x38) STEPS(0x42) STEPS(0x44)
STEPS(0x48) STEPS(0x4B) STEPS(0x54) STEPS(0x58) STEPS(0x5A) STEPS(0x62) STEPS(0x68) STEPS(0x78)
STEPS(0x7A) STEPS(0x8B) STEPS(0xAB) STEPS(0xB8) STEPS(0xC2) STEPS(0xD4) STEPS(0xD8) STEPS(0xDA)
STEPS(0xE2) STEPS(0xEA) STEPS(0xF4) STEPS(0xF8) STEPS(0xFA) STEPS(0xFB)
#undef STEPS
