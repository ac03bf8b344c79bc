// 65816 instructions: read-modify-write on memory and A (shifts, rotates,
// INC, DEC, TSB, TRB) and the index steps.
#include "console/cpu/interp816_internal.h"

namespace {

// Read-modify-write on memory at the width of m: op(step, value, narrow)
// -> result. Out of line, the read and the write-back go as one when either
// misses the direct pages, so that the address is not kept across a call.
// The pages are looked up once for both: op's flags, byte stores to the
// record, would otherwise have the compiler look them up again for the
// write-back, and keep a callback path for it.
template <class C, typename Op>
[[gnu::always_inline]] inline void modify(C *c, uint32_t low, uint32_t high, Op op) {
  if constexpr (C::kOutOfLine) {
    const bool narrow = c->m;
    const uint8_t *r = narrow ? c->map->read[page_of(low)] : read_pair(c, low);
    uint8_t *w = narrow ? c->map->write[page_of(low)] : write_pair(c, low);
    if (r && w) [[likely]] {
      // Both accesses on one direct page: its clocks looked up once, before
      // op's flags (byte stores that might alias them).
      const uint32_t cost = 0x10000u + c->map->clocks[page_of(low)];
      if (narrow) {
        const uint8_t v = (uint8_t)op(c, r[low & kInterp816PageMask], true);
        c->direct_tally += 2 * cost;
        c->record->direct_writes++;
        c->bus_latch = latched<C>(v);
        w[low & kInterp816PageMask] = v;
      } else {
        c->cycles += 2;
        const uint16_t v = op(c, (uint16_t)(r[0] | r[1] << 8), false);
        c->direct_tally += 4 * cost;
        c->record->direct_writes += 2;
        c->bus_latch = latched<C>(v);
        w[1] = (uint8_t)(v >> 8);
        w[0] = (uint8_t)v;
      }
      return;
    }
    // (A watched page read directly all the same.)
    const uint8_t *watched = r ? nullptr : narrow ? c->map->watched[page_of(low)] : watched_pair(c, low);
    if (!watched || !w) {
      out_of_line(c, [low, high, op](auto *s) { return modify(s, low, high, op), true; });
    } else if (narrow) {
      // The read noted once the result is stored: fewer values are live
      // then (the note touches only the owner's record).
      const uint8_t v = direct_byte(c, watched, low);
      direct_store(c, w, low, (uint8_t)op(c, v, true));
      note_watched(c, low, v);
    } else {
      c->cycles += 2;
      const uint16_t v = direct_pair(c, watched, low);
      direct_store_rmw(c, w, low, op(c, v, false));
      note_watched_run<2>(c, low, v);
    }
    return;
  }
  if (c->m) {
    uint8_t v = rd(c, low);
    wr(c, low, (uint8_t)op(c, v, true));
  } else {
    c->cycles += 2;
    uint16_t v = rdWord(c, low, high);
    wrWordRmw(c, low, high, op(c, v, false));
  }
}

template <class C>
inline uint16_t aslValue(C *c, uint16_t v, bool narrow) {
  if (narrow) {
    c->c = v >> 7 & 1;
    uint8_t r = (uint8_t)(v << 1);
    zn8(c, r);
    return r;
  }
  c->c = v >> 15;
  uint16_t r = (uint16_t)(v << 1);
  zn16(c, r);
  return r;
}

template <class C>
inline uint16_t lsrValue(C *c, uint16_t v, bool narrow) {
  c->c = v & 1;
  uint16_t r = (uint16_t)(v >> 1);
  if (narrow)
    zn8(c, (uint8_t)r);
  else
    zn16(c, r);
  return r;
}

template <class C>
inline uint16_t rolValue(C *c, uint16_t v, bool narrow) {
  if (narrow) {
    uint8_t r = (uint8_t)(v << 1 | c->c);
    c->c = v >> 7 & 1;
    zn8(c, r);
    return r;
  }
  uint16_t r = (uint16_t)(v << 1 | c->c);
  c->c = v >> 15;
  zn16(c, r);
  return r;
}

template <class C>
inline uint16_t rorValue(C *c, uint16_t v, bool narrow) {
  uint8_t carry = v & 1;
  uint16_t r;
  if (narrow) {
    r = (uint16_t)((v >> 1) | c->c << 7);
    zn8(c, (uint8_t)r);
  } else {
    r = (uint16_t)((v >> 1) | c->c << 15);
    zn16(c, r);
  }
  c->c = carry;
  return r;
}

template <class C>
inline uint16_t incValue(C *c, uint16_t v, bool narrow) {
  if (narrow) {
    uint8_t r = (uint8_t)(v + 1);
    zn8(c, r);
    return r;
  }
  uint16_t r = (uint16_t)(v + 1);
  zn16(c, r);
  return r;
}

template <class C>
inline uint16_t decValue(C *c, uint16_t v, bool narrow) {
  if (narrow) {
    uint8_t r = (uint8_t)(v - 1);
    zn8(c, r);
    return r;
  }
  uint16_t r = (uint16_t)(v - 1);
  zn16(c, r);
  return r;
}

// Accumulator forms of the shifts, INC and DEC.
template <class C, uint16_t (*Fn)(C *, uint16_t, bool)>
inline void onA(C *c) {
  if (c->m)
    setA8(c, (uint8_t)Fn(c, c->a & 0xFF, true));
  else
    c->a = Fn(c, c->a, false);
}

// INX, DEX, INY, DEY.
template <class C>
inline void stepIndex(C *c, uint16_t *reg, int delta) {
  if (c->xflag) {
    *reg = (uint8_t)(*reg + delta);
    zn8(c, (uint8_t)*reg);
  } else {
    *reg = (uint16_t)(*reg + delta);
    zn16(c, *reg);
  }
}

// ---- operation routines ----

template <class C>
inline void interp816_asl(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) { return aslValue(s, v, narrow); });
}

template <class C>
inline void interp816_lsr(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) { return lsrValue(s, v, narrow); });
}

template <class C>
inline void interp816_rol(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) { return rolValue(s, v, narrow); });
}

template <class C>
inline void interp816_ror(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) { return rorValue(s, v, narrow); });
}

template <class C>
inline void interp816_inc(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) { return incValue(s, v, narrow); });
}

template <class C>
inline void interp816_dec(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) { return decValue(s, v, narrow); });
}

template <class C>
inline void interp816_tsb(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) -> uint16_t {
    s->z = (narrow ? (s->a & v & 0xFF) : (s->a & v)) == 0;
    return (uint16_t)(v | (narrow ? (s->a & 0xFF) : s->a));
  });
}

template <class C>
inline void interp816_trb(C *c, uint32_t low, uint32_t high) {
  modify(c, low, high, [](auto *s, uint16_t v, bool narrow) -> uint16_t {
    s->z = (narrow ? (s->a & v & 0xFF) : (s->a & v)) == 0;
    return (uint16_t)(v & ~s->a);
  });
}

// Direct, absolute, direct,X and absolute,X forms of the shifts, INC, DEC.
#define RMW_GROUP(base, fn)                        \
  case (base) + 0x06:                              \
    high = adrDp(c, &low);                         \
    fn(c, low, high);                              \
    break;                                         \
  case (base) + 0x0E:                              \
    high = adrAbs(c, &low);                        \
    fn(c, low, high);                              \
    break;                                         \
  case (base) + 0x16:                              \
    high = adrDpx(c, &low);                        \
    fn(c, low, high);                              \
    break;                                         \
  case (base) + 0x1E:                              \
    high = interp816_adrAbx(c, &low, true);        \
    fn(c, low, high);                              \
    break;

// ---- dispatch ----

// This group's cases of the dispatch. Flattened: the addressing and
// operation routines are inlined into each case.
template <class C>
__attribute__((always_inline, flatten)) inline void execute_rmw(C *c, uint8_t opcode) {
  uint32_t low = 0, high = 0;
  switch (opcode) {
    RMW_GROUP(0x00, interp816_asl)
    RMW_GROUP(0x20, interp816_rol)
    RMW_GROUP(0x40, interp816_lsr)
    RMW_GROUP(0x60, interp816_ror)
    RMW_GROUP(0xC0, interp816_dec)
    RMW_GROUP(0xE0, interp816_inc)

    // Accumulator shifts, INC, DEC.
    case 0x0A:
      onA<C, aslValue<C>>(c);
      break;
    case 0x2A:
      onA<C, rolValue<C>>(c);
      break;
    case 0x4A:
      onA<C, lsrValue<C>>(c);
      break;
    case 0x6A:
      onA<C, rorValue<C>>(c);
      break;
    case 0x1A:
      onA<C, incValue<C>>(c);
      break;
    case 0x3A:
      onA<C, decValue<C>>(c);
      break;

    // TSB, TRB.
    case 0x04:
      high = adrDp(c, &low);
      interp816_tsb(c, low, high);
      break;
    case 0x0C:
      high = adrAbs(c, &low);
      interp816_tsb(c, low, high);
      break;
    case 0x14:
      high = adrDp(c, &low);
      interp816_trb(c, low, high);
      break;
    case 0x1C:
      high = adrAbs(c, &low);
      interp816_trb(c, low, high);
      break;

    // Index steps.
    case 0xE8:
      stepIndex(c, &c->x, 1);
      break;
    case 0xCA:
      stepIndex(c, &c->x, -1);
      break;
    case 0xC8:
      stepIndex(c, &c->y, 1);
      break;
    case 0x88:
      stepIndex(c, &c->y, -1);
      break;
    default:  // another group's (kInterp816GroupOf)
      __builtin_trap();
  }
}

}  // namespace

INTERP816_GROUP(interp816_rmw, 'r', execute_rmw)

// The group's opcodes, as kInterp816GroupOf gives them.
#define STEPS(opcode) INTERP816_STEPS(interp816_rmw, opcode)
STEPS(0x04) STEPS(0x06) STEPS(0x0A) STEPS(0x0C) STEPS(0x0E) STEPS(0x14) STEPS(0x16) STEPS(0x1A)
STEPS(0x1C) STEPS(0x1E) STEPS(0x26) STEPS(0x2A) STEPS(0x2E) STEPS(0x36) STEPS(0x3A) STEPS(0x3E)
STEPS(0x46) STEPS(0x4A) STEPS(0x4E) STEPS(0x56) STEPS(0x5E) STEPS(0x66) STEPS(0x6A) STEPS(0x6E)
STEPS(0x76) STEPS(0x7E) STEPS(0x88) STEPS(0xC6) STEPS(0xC8) STEPS(0xCA) STEPS(0xCE) STEPS(0xD6)
STEPS(0xDE) STEPS(0xE6) STEPS(0xE8) STEPS(0xEE) STEPS(0xF6) STEPS(0xFE)
#undef STEPS
