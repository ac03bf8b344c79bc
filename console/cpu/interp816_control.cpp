// 65816 instructions: branches, jumps, calls, returns, software interrupts
// and halts, and the interrupt entry.
#include "console/cpu/interp816_internal.h"

#include "console/cpu/p_unpack816.h"

namespace {

// The condition is looked at once the offset is in, so that it is not
// kept across the fetch's callback.
template <class C, class Taken>
inline void branch(C *c, Taken taken) {
  int8_t off = (int8_t)fetch(c);
  if (taken(c)) {
    c->pc = (uint16_t)(c->pc + off);
    c->cycles++;
  }
}

// COP and BRK (switch off) entry after the signature byte.
template <class C>
inline void softwareInterrupt(C *c, bool push_bank, uint8_t p, uint16_t vector) {
  if (push_bank) push(c, c->pb);
  pushWord(c, c->pc);
  push(c, p);
  c->pb = 0;
  c->i = 1;
  c->dflag = 0;
  c->pc = rdWord(c, vector, (uint32_t)vector + 1);
}

// ---- interrupt entry ----

template <class C>
inline void interrupt_entry(C *c, Interp816Interrupt kind) {
  push(c, c->pb);
  pushWord(c, c->pc);
  push(c, pack_flags(c));
  c->pb = 0;
  c->cycles++;
  c->i = 1;
  c->dflag = 0;
  uint32_t vector = kind == kInterp816Nmi ? 0xFFEA : 0xFFEE;
  c->pc = rdWord(c, vector, vector + 1);
}

// ---- dispatch ----

// This group's cases of the dispatch. Flattened: the addressing and
// operation routines are inlined into each case.
template <class C>
__attribute__((always_inline, flatten)) inline void execute_control(C *c, uint8_t opcode) {
  switch (opcode) {
    // Branches.
    case 0x10:
      branch(c, [](auto *s) { return !s->n; });
      break;
    case 0x30:
      branch(c, [](auto *s) { return s->n; });
      break;
    case 0x50:
      branch(c, [](auto *s) { return !s->v; });
      break;
    case 0x70:
      branch(c, [](auto *s) { return s->v; });
      break;
    case 0x90:
      branch(c, [](auto *s) { return !s->c; });
      break;
    case 0xB0:
      branch(c, [](auto *s) { return s->c; });
      break;
    case 0xD0:
      branch(c, [](auto *s) { return !s->z; });
      break;
    case 0xF0:
      branch(c, [](auto *s) { return s->z; });
      break;
    case 0x80: {  // BRA
      int8_t off = (int8_t)fetch(c);
      c->pc = (uint16_t)(c->pc + off);
      break;
    }
    case 0x82: {  // BRL
      uint16_t off = fetchWord(c);
      c->pc = (uint16_t)(c->pc + off);
      break;
    }

    // Jumps, calls, returns.
    case 0x4C:
      c->pc = fetchWord(c);
      break;
    case 0x5C: {  // JML long
      uint16_t adr = fetchWord(c);
      c->pb = fetch(c);
      c->pc = adr;
      break;
    }
    case 0x6C: {  // JMP (a)
      uint16_t adr = fetchWord(c);
      c->pc = ptrBank0(c, adr);
      break;
    }
    case 0x7C:  // JMP (a,X)
      c->pc = interp816_adrIax(c);
      break;
    case 0xDC: {  // JML [a]
      uint16_t adr = fetchWord(c);
      uint16_t target = ptrBank0(c, adr);
      c->pb = rd(c, (uint16_t)(adr + 2));
      c->pc = target;
      break;
    }
    case 0x20: {  // JSR; PC is the target before the push, which keeps neither
      const uint16_t target = fetchWord(c);
      const uint16_t back = (uint16_t)(c->pc - 1);
      c->pc = target;
      pushWord(c, back);
      break;
    }
    case 0x22: {  // JSL
      uint16_t target = fetchWord(c);
      push(c, c->pb);
      uint8_t bank = fetch(c);
      pushWord(c, (uint16_t)(c->pc - 1));
      c->pb = bank;
      c->pc = target;
      break;
    }
    case 0xFC: {  // JSR (a,X)
      const uint16_t target = interp816_adrIax(c);
      const uint16_t back = (uint16_t)(c->pc - 1);
      c->pc = target;
      pushWord(c, back);
      break;
    }
    case 0x60:  // RTS
      c->pc = (uint16_t)(pullWord(c) + 1);
      break;
    case 0x6B:  // RTL
      c->pc = (uint16_t)(pullWord(c) + 1);
      c->pb = pull(c);
      break;
    case 0x40:  // RTI: the program bank is pulled in both modes
      p816_unpack(c, pull(c));
      c->cycles++;
      c->pc = pullWord(c);
      c->pb = pull(c);
      break;

    // Software interrupts, halts.
    case 0x00:  // BRK
      if (c->brk_hook_enabled) break;
      fetch(c);
      softwareInterrupt(c, !c->e, (uint8_t)(pack_flags(c) | (c->e ? 0x10 : 0)), c->e ? 0xFFFE : 0xFFE6);
      break;
    case 0x02:  // COP
      fetch(c);
      c->cycles++;
      softwareInterrupt(c, true, pack_flags(c), 0xFFE4);
      break;
    case 0xCB:
      c->waiting = 1;
      break;
    case 0xDB:
      c->stopped = 1;
      break;
    default:  // another group's (kInterp816GroupOf)
      __builtin_trap();
  }
}

}  // namespace

INTERP816_GROUP(interp816_control, 'c', execute_control)

void interp816_doInterrupt(InterpCpu *cpu, Interp816Interrupt kind) {
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  Step<true> s(cpu);
  interrupt_entry(&s, kind);
  put_back(&s);
}

// The group's opcodes, as kInterp816GroupOf gives them.
#define STEPS(opcode) INTERP816_STEPS(interp816_control, opcode)
STEPS(0x00) STEPS(0x02) STEPS(0x10) STEPS(0x20) STEPS(0x22) STEPS(0x30) STEPS(0x40) STEPS(0x4C)
STEPS(0x50) STEPS(0x5C) STEPS(0x60) STEPS(0x6B) STEPS(0x6C) STEPS(0x70) STEPS(0x7C) STEPS(0x80)
STEPS(0x82) STEPS(0x90) STEPS(0xB0) STEPS(0xCB) STEPS(0xD0) STEPS(0xDB) STEPS(0xDC) STEPS(0xF0)
STEPS(0xFC)
#undef STEPS
