// 65816 run step and instruction execution: interrupts, wait and stop,
// addressing modes, operations, the opcode dispatch, module totals and
// profiling. A byte reaches memory through the map's direct pages or the
// processor's callbacks; 16-bit data may go through the optional word
// callbacks.
#include "console/cpu/interp816.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/cpu/alu65816.h"
#include "console/cpu/p_unpack816.h"
#include "console/cpu/snes_cpu.h"

const uint32_t cyclesPerOpcode[256] = {
    7, 6, 7, 4, 5, 3, 5, 6, 3, 2, 2, 4, 6, 4, 6, 5,  // 0x
    2, 5, 5, 7, 5, 4, 6, 6, 2, 4, 2, 2, 6, 4, 7, 5,  // 1x
    6, 6, 8, 4, 3, 3, 5, 6, 4, 2, 2, 5, 4, 4, 6, 5,  // 2x
    2, 5, 5, 7, 4, 4, 6, 6, 2, 4, 2, 2, 4, 4, 7, 5,  // 3x
    6, 6, 2, 4, 7, 3, 5, 6, 3, 2, 2, 3, 3, 4, 6, 5,  // 4x
    2, 5, 5, 7, 7, 4, 6, 6, 2, 4, 3, 2, 4, 4, 7, 5,  // 5x
    6, 6, 6, 4, 3, 3, 5, 6, 4, 2, 2, 6, 5, 4, 6, 5,  // 6x
    2, 5, 5, 7, 4, 4, 6, 6, 2, 4, 4, 2, 6, 4, 7, 5,  // 7x
    3, 6, 4, 4, 3, 3, 3, 6, 2, 2, 2, 3, 4, 4, 4, 5,  // 8x
    2, 6, 5, 7, 4, 4, 4, 6, 2, 5, 2, 2, 4, 5, 5, 5,  // 9x
    2, 6, 2, 4, 3, 3, 3, 6, 2, 2, 2, 4, 4, 4, 4, 5,  // Ax
    2, 5, 5, 7, 4, 4, 4, 6, 2, 4, 2, 2, 4, 4, 4, 5,  // Bx
    2, 6, 3, 4, 3, 3, 5, 6, 2, 2, 2, 3, 4, 4, 6, 5,  // Cx
    2, 5, 5, 7, 6, 4, 6, 6, 2, 4, 3, 3, 6, 4, 7, 5,  // Dx
    2, 6, 3, 4, 3, 3, 5, 6, 2, 2, 2, 3, 4, 4, 6, 5,  // Ex
    2, 5, 5, 7, 5, 4, 6, 6, 2, 4, 4, 2, 8, 4, 7, 5,  // Fx
};

namespace {

// ---- the step's record ----

// What the routines below work on during a step. The owner's callbacks are
// calls the compiler cannot see into, and a store to a direct page is a byte
// store that may alias anything; after either it reloads every field of the
// record it reaches through a pointer. PC and the map, which every access
// uses, are therefore copies in the step's locals, kept in registers; PC
// goes back at the end, and through the record around an out-of-line
// access (see before_call). The callbacks never look at it during a step.
// The other registers and the cycles are references to the record's:
// copying them in and out costs more than it saves, each being used once
// or twice by an instruction.
//
// What the direct accesses owe, the latched byte for the open bus and the
// tally, are locals as well, so that the compiler adds them up in
// registers, often to constants. They go to the open bus and the record
// before every callback and at the end of the step (settle), which leaves
// them zero across the call: they cost no register the call has to keep.
// The count of direct stores goes straight to the record (one add each).
// kDirect: the map may have direct pages; the step over a map without any
// leaves the page look-ups out. kOutOfLine: a data access that misses the
// direct pages is finished by a function of its own (see out_of_line).
// kCodeCalled: the code comes through the callbacks, and so do its operand
// bytes, inline even with kOutOfLine.
template <bool kDirectPages, bool kOutOfLineCalls = false, bool kCodeThroughCalls = false>
struct Step {
  static constexpr bool kDirect = kDirectPages;
  static constexpr bool kOutOfLine = kDirectPages && kOutOfLineCalls;
  static constexpr bool kCodeCalled = kCodeThroughCalls;

  explicit Step(InterpCpu *r)
      : record(r),
        owner(r->owner),
        read(r->read),
        write(r->write),
        read_word(r->read_word),
        write_word(r->write_word),
        open_bus(r->open_bus),
        a(r->a),
        x(r->x),
        y(r->y),
        s(r->s),
        d(r->d),
        pb(r->pb),
        db(r->db),
        c(r->c),
        z(r->z),
        v(r->v),
        n(r->n),
        i(r->i),
        dflag(r->dflag),
        xflag(r->xflag),
        m(r->m),
        e(r->e),
        waiting(r->waiting),
        stopped(r->stopped),
        brk_hook_enabled(r->brk_hook_enabled),
        map(r->map),
        pc(r->pc),
        cycles(r->cycles) {}

  InterpCpu *record;
  void *const &owner;
  const Interp816Read &read;
  const Interp816Write &write;
  const Interp816ReadWord &read_word;
  const Interp816WriteWord &write_word;
  uint8_t *const &open_bus;
  uint16_t &a, &x, &y, &s, &d;
  uint8_t &pb, &db;
  uint8_t &c, &z, &v, &n, &i, &dflag, &xflag, &m, &e;
  uint8_t &waiting, &stopped;
  const uint8_t &brk_hook_enabled;

  const Interp816Map *map;
  uint16_t pc;
  uint8_t &cycles;
  // Owed by the direct accesses: the last byte (bit 8 set while it waits
  // for the open bus) and accesses x 65536 + clocks.
  uint16_t bus_latch = 0;
  uint32_t direct_tally = 0;
};

// Passes what the direct accesses owe on to the owner: the latched byte to
// its open bus, the tally to the record.
template <class C>
inline void settle(C *c) {
  if (!C::kDirect) return;
  if (c->bus_latch & 0x100) {
    *c->open_bus = (uint8_t)c->bus_latch;
    c->bus_latch = 0;
  }
  c->record->direct_tally += c->direct_tally;
  c->direct_tally = 0;
}

// Around a call of the owner's callbacks: what the direct accesses owe is
// settled first, and the map is read again from the record after the call
// (the callbacks change neither), so that neither is live across it. PC
// stays in its register, which a callee that does not touch it keeps
// without a store: through the record, each callback of an instruction
// whose code comes through the callbacks would put a store and a load on
// the chain of PCs from step to step. Only around an out-of-line access,
// the rare path of a body that should need no saved registers, does PC go
// through the record as well.
template <class C>
inline void before_call(C *c) {
  if (C::kDirect) settle(c);
}
template <class C>
inline void after_call(C *c) {
  if (C::kDirect) c->map = c->record->map;
}

// The end of a step: the owed costs settled, PC and the cycles back.
template <class C>
inline void put_back(C *c) {
  settle(c);
  c->record->pc = c->pc;
}

// An instruction whose opcode lay on a direct page mostly finds its data
// there too. Its accesses that do not are finished out of line: `called`
// runs the access over the record the way the shared body would, with the
// callbacks in it, handed what the instruction's direct accesses owe so
// far, and settles all of it at its end. The instruction then keeps nothing
// across the call but the record (PC and the map go through it), so that
// its body, the direct accesses alone, needs no saved registers beyond
// that one: a call in the body would otherwise make it save one register
// for every value some access path holds across its callback.
template <class Access>
[[gnu::noinline]] auto called(InterpCpu *cpu, uint16_t owed_latch, uint32_t owed_tally, Access access) {
  Step<true> s(cpu);
  s.bus_latch = owed_latch;
  s.direct_tally = owed_tally;
  const auto v = access(&s);
  put_back(&s);
  return v;
}

// What `access` returns, or true for a store.
template <class C, class Access>
inline auto out_of_line(C *c, Access access) {
  c->record->pc = c->pc;
  const auto v = called(c->record, c->bus_latch, c->direct_tally, access);
  c->bus_latch = 0;
  c->direct_tally = 0;
  c->pc = c->record->pc;
  after_call(c);
  return v;
}

// ---- bus ----

inline uint32_t page_of(uint32_t adr) { return (adr >> kInterp816PageShift) & (kInterp816Pages - 1); }

// A direct access's byte and cost. The byte waits in the latch until the
// next callback or the step's end.
template <class C>
inline void note_direct(C *c, uint32_t adr, uint8_t v) {
  c->direct_tally += 0x10000u + c->map->clocks[page_of(adr)];
  c->bus_latch = (uint16_t)(0x100 | v);
}

// A byte read off, or stored to, the direct page p (the map's pointer).
template <class C>
inline uint8_t direct_byte(C *c, const uint8_t *p, uint32_t adr) {
  const uint8_t v = p[adr & kInterp816PageMask];
  note_direct(c, adr, v);
  return v;
}
template <class C>
inline void direct_store(C *c, uint8_t *p, uint32_t adr, uint8_t v) {
  note_direct(c, adr, v);
  c->record->direct_writes++;
  p[adr & kInterp816PageMask] = v;
}

// A byte read off a watched page, noted in the owner's record (see
// Interp816Map).
inline void note_watched_in(const Interp816Map *map, uint32_t adr, uint8_t v) {
  const Interp816Watch *w = map->watch;
  ++*w->reads;
  const uint32_t a = adr & 0xFFFF, bank = adr >> 16 & 0xFF;
  uint64_t *slot = w->slots + (((a >> 8) ^ bank ^ a) & 63);
  const uint64_t tag = 1ull << 40 | (uint64_t)(adr & 0xFFFFFF) << 8 | v;
  if (*slot != tag) {
    ++*w->changes;
    *slot = tag;
  }
}
template <class C>
inline void note_watched(C *c, uint32_t adr, uint8_t v) {
  note_watched_in(c->map, adr, v);
}
template <class C>
inline uint8_t watched_byte(C *c, const uint8_t *p, uint32_t adr) {
  const uint8_t v = direct_byte(c, p, adr);
  note_watched(c, adr, v);
  return v;
}

// A byte read off, or stored to, the small page p (see Interp816Map).
template <class C>
inline uint8_t small_byte(C *c, const uint8_t *p, uint32_t adr) {
  const uint8_t v = p[adr & c->map->small_mask];
  note_direct(c, adr, v);
  return v;
}
template <class C>
inline void small_store(C *c, uint8_t *p, uint32_t adr, uint8_t v) {
  note_direct(c, adr, v);
  c->record->direct_writes++;
  p[adr & c->map->small_mask] = v;
}

// A byte off a direct page or through the read callback, inline.
template <class C>
inline uint8_t rd_inline(C *c, uint32_t adr) {
  if constexpr (C::kDirect) {
    if (const uint8_t *p = c->map->read[page_of(adr)]) return direct_byte(c, p, adr);
    if (const uint8_t *p = c->map->watched[page_of(adr)]) return watched_byte(c, p, adr);
    if (const uint8_t *p = c->map->small_read[page_of(adr)]) return small_byte(c, p, adr);
  }
  before_call(c);
  const uint8_t v = c->read(c->owner, adr);
  after_call(c);
  return v;
}

template <class C>
inline uint8_t rd(C *c, uint32_t adr) {
  if constexpr (C::kOutOfLine) {
    if (const uint8_t *p = c->map->read[page_of(adr)]) return direct_byte(c, p, adr);
    if (const uint8_t *p = c->map->watched[page_of(adr)]) return watched_byte(c, p, adr);
    return out_of_line(c, [adr](auto *s) { return rd(s, adr); });
  }
  return rd_inline(c, adr);
}

template <class C>
inline void wr(C *c, uint32_t adr, uint8_t v) {
  if constexpr (C::kDirect) {
    if (uint8_t *p = c->map->write[page_of(adr)]) {
      direct_store(c, p, adr, v);
      return;
    }
    if (uint8_t *p = c->map->small_write[page_of(adr)]) {
      small_store(c, p, adr, v);
      return;
    }
    if constexpr (C::kOutOfLine) {
      out_of_line(c, [adr, v](auto *s) { return wr(s, adr, v), true; });
      return;
    }
  }
  before_call(c);
  c->write(c->owner, adr, v);
  after_call(c);
}

// The two bytes of a word that lie next to each other on one direct page:
// one look-up for both. Null when they do not. The high byte's address is
// the low one's + 1 but where the low one ends a bank or the 64 KiB that
// the direct page and the stack wrap in; such a byte ends its page too, so
// the low address alone tells.
template <class C>
inline const uint8_t *read_pair(const C *c, uint32_t lo) {
  if (!C::kDirect || (lo & kInterp816PageMask) == kInterp816PageMask) return nullptr;
  const uint8_t *p = c->map->read[page_of(lo)];
  return p ? p + (lo & kInterp816PageMask) : nullptr;
}
template <class C>
inline uint8_t *write_pair(const C *c, uint32_t lo) {
  if (!C::kDirect || (lo & kInterp816PageMask) == kInterp816PageMask) return nullptr;
  uint8_t *p = c->map->write[page_of(lo)];
  return p ? p + (lo & kInterp816PageMask) : nullptr;
}

// The same on a watched page.
template <class C>
inline const uint8_t *watched_pair(const C *c, uint32_t lo) {
  if (!C::kDirect || (lo & kInterp816PageMask) == kInterp816PageMask) return nullptr;
  const uint8_t *p = c->map->watched[page_of(lo)];
  return p ? p + (lo & kInterp816PageMask) : nullptr;
}

// The small page (its memory) that holds both bytes of a word, or null.
template <class C>
inline const uint8_t *small_read_pair(const C *c, uint32_t lo) {
  if (!C::kDirect || (lo & kInterp816PageMask) == kInterp816PageMask) return nullptr;
  return c->map->small_read[page_of(lo)];
}
template <class C>
inline uint8_t *small_write_pair(const C *c, uint32_t lo) {
  if (!C::kDirect || (lo & kInterp816PageMask) == kInterp816PageMask) return nullptr;
  return c->map->small_write[page_of(lo)];
}

// Whether the interpreter reads a byte itself (a direct, watched or small
// page), or stores it itself (a direct or small page).
template <class C>
inline bool read_by_itself(const C *c, uint32_t adr) {
  return C::kDirect &&
         (c->map->read[page_of(adr)] || c->map->watched[page_of(adr)] || c->map->small_read[page_of(adr)]);
}
template <class C>
inline bool direct_write(const C *c, uint32_t adr) {
  return C::kDirect && (c->map->write[page_of(adr)] || c->map->small_write[page_of(adr)]);
}

// Both bytes of a word off one direct page (p from read_pair).
template <class C>
inline uint16_t direct_pair(C *c, const uint8_t *p, uint32_t lo) {
  c->direct_tally += 2 * (0x10000u + c->map->clocks[page_of(lo)]);
  c->bus_latch = (uint16_t)(0x100 | p[1]);
  return (uint16_t)(p[0] | p[1] << 8);
}
// ... or off one watched page (p from watched_pair), low byte first.
template <class C>
inline uint16_t watched_pair_read(C *c, const uint8_t *p, uint32_t lo) {
  const uint16_t v = direct_pair(c, p, lo);
  note_watched(c, lo, (uint8_t)v);
  note_watched(c, lo + 1, (uint8_t)(v >> 8));
  return v;
}

// The two bytes of lo and hi, the word callbacks aside.
template <class C>
inline uint16_t rdPair(C *c, uint32_t lo, uint32_t hi) {
  if (const uint8_t *p = read_pair(c, lo)) return direct_pair(c, p, lo);
  if constexpr (C::kOutOfLine) return out_of_line(c, [lo, hi](auto *s) { return rdPair(s, lo, hi); });
  uint8_t l = rd(c, lo);
  return (uint16_t)(l | rd(c, hi) << 8);
}

// A word whose low byte lies on a direct page never reaches the word
// callbacks (the owner would decline it): it is two byte accesses.
template <class C>
inline uint16_t rdWord_inline(C *c, uint32_t lo, uint32_t hi) {
  if (const uint8_t *p = read_pair(c, lo)) return direct_pair(c, p, lo);
  if (const uint8_t *p = watched_pair(c, lo)) return watched_pair_read(c, p, lo);
  if (!read_by_itself(c, lo) && c->read_word) {
    uint16_t v;
    before_call(c);
    const bool done = c->read_word(c->owner, lo, hi, &v);
    after_call(c);
    if (done) return v;
  }
  uint8_t l = rd_inline(c, lo);
  return (uint16_t)(l | rd_inline(c, hi) << 8);
}
template <class C>
inline uint16_t rdWord(C *c, uint32_t lo, uint32_t hi) {
  if constexpr (C::kOutOfLine) {
    if (const uint8_t *p = read_pair(c, lo)) return direct_pair(c, p, lo);
    if (const uint8_t *p = watched_pair(c, lo)) return watched_pair_read(c, p, lo);
    if (const uint8_t *p = small_read_pair(c, lo)) {
      const uint8_t l = small_byte(c, p, lo);
      return (uint16_t)(l | small_byte(c, p, lo + 1) << 8);
    }
    return out_of_line(c, [lo, hi](auto *s) { return rdWord(s, lo, hi); });
  }
  return rdWord_inline(c, lo, hi);
}

// Stores of a word's bytes, low first; the latch holds the one stored last.
template <class C>
inline void wrWord(C *c, uint32_t lo, uint32_t hi, uint16_t v) {
  if (uint8_t *p = write_pair(c, lo)) {
    c->direct_tally += 2 * (0x10000u + c->map->clocks[page_of(lo)]);
    c->record->direct_writes += 2;
    c->bus_latch = (uint16_t)(0x100 | (v >> 8));
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    return;
  }
  if (uint8_t *p = small_write_pair(c, lo)) {
    small_store(c, p, lo, (uint8_t)v);
    small_store(c, p, lo + 1, (uint8_t)(v >> 8));
    return;
  }
  if constexpr (C::kOutOfLine) {
    out_of_line(c, [lo, hi, v](auto *s) { return wrWord(s, lo, hi, v), true; });
    return;
  }
  if (!direct_write(c, lo) && c->write_word) {
    before_call(c);
    const bool done = c->write_word(c->owner, lo, hi, v, 0);
    after_call(c);
    if (done) return;
  }
  wr(c, lo, (uint8_t)v);
  wr(c, hi, (uint8_t)(v >> 8));
}

// Write-back of a 16-bit read-modify-write: high byte first.
template <class C>
inline void direct_store_rmw(C *c, uint8_t *p, uint32_t lo, uint16_t v) {
  c->direct_tally += 2 * (0x10000u + c->map->clocks[page_of(lo)]);
  c->record->direct_writes += 2;
  c->bus_latch = (uint16_t)(0x100 | (v & 0xFF));
  p[1] = (uint8_t)(v >> 8);
  p[0] = (uint8_t)v;
}
template <class C>
inline void wrWordRmw(C *c, uint32_t lo, uint32_t hi, uint16_t v) {
  if (uint8_t *p = write_pair(c, lo)) {
    direct_store_rmw(c, p, lo, v);
    return;
  }
  if (uint8_t *p = small_write_pair(c, lo)) {
    small_store(c, p, lo + 1, (uint8_t)(v >> 8));
    small_store(c, p, lo, (uint8_t)v);
    return;
  }
  if constexpr (C::kOutOfLine) {
    out_of_line(c, [lo, hi, v](auto *s) { return wrWordRmw(s, lo, hi, v), true; });
    return;
  }
  if (!direct_write(c, lo) && c->write_word) {
    before_call(c);
    const bool done = c->write_word(c->owner, lo, hi, v, 1);
    after_call(c);
    if (done) return;
  }
  wr(c, hi, (uint8_t)(v >> 8));
  wr(c, lo, (uint8_t)v);
}

// Operand bytes. Code that comes through the callbacks has them read
// inline: out of line, each would pass PC through the record.
template <class C>
inline uint8_t fetch(C *c) {
  uint16_t pc = c->pc;
  c->pc = (uint16_t)(pc + 1);
  const uint32_t adr = (uint32_t)c->pb << 16 | pc;
  if constexpr (C::kCodeCalled) return rd_inline(c, adr);
  return rd(c, adr);
}

template <class C>
inline uint16_t fetchWord(C *c) {
  const uint32_t k = (uint32_t)c->pb << 16;
  const uint16_t pc = c->pc;
  c->pc = (uint16_t)(pc + 2);
  if constexpr (C::kCodeCalled) {
    const uint8_t l = rd_inline(c, k | pc);
    return (uint16_t)(l | rd_inline(c, k | (uint16_t)(pc + 1)) << 8);
  }
  return rdPair(c, k | pc, k | (uint16_t)(pc + 1));
}

template <class C>
inline void push(C *c, uint8_t v) {
  wr(c, c->s, v);
  c->s = c->e ? (uint16_t)(0x0100 | ((c->s - 1) & 0xFF)) : (uint16_t)(c->s - 1);
}

template <class C>
inline uint8_t pull(C *c) {
  c->s = c->e ? (uint16_t)(0x0100 | ((c->s + 1) & 0xFF)) : (uint16_t)(c->s + 1);
  return rd(c, c->s);
}

// A word pushed, high byte first at S, then the low one at S - 1, which
// emulation mode keeps in page 1 (where S itself need not be, after TXS or
// TCS). Where the two lie next to each other on one direct page, one
// look-up serves both.
template <class C>
inline void pushWord(C *c, uint16_t v) {
  const uint16_t s = c->s;
  const uint16_t lo = c->e ? (uint16_t)(0x0100 | ((s - 1) & 0xFF)) : (uint16_t)(s - 1);
  if (C::kDirect && lo == (uint16_t)(s - 1) && (s & kInterp816PageMask) != 0) {
    if (uint8_t *p = c->map->write[page_of(s)]) {
      c->direct_tally += 2 * (0x10000u + c->map->clocks[page_of(s)]);
      c->record->direct_writes += 2;
      c->bus_latch = (uint16_t)(0x100 | (v & 0xFF));
      p[s & kInterp816PageMask] = (uint8_t)(v >> 8);
      p[lo & kInterp816PageMask] = (uint8_t)v;
      c->s = c->e ? (uint16_t)(0x0100 | ((s - 2) & 0xFF)) : (uint16_t)(s - 2);
      return;
    }
  }
  if constexpr (C::kOutOfLine) {
    out_of_line(c, [v](auto *t) { return pushWord(t, v), true; });
    return;
  }
  push(c, (uint8_t)(v >> 8));
  push(c, (uint8_t)v);
}

// A word pulled, low byte first from S + 1, then S + 2; one look-up for
// both unless S + 1 ends a 256-byte page.
template <class C>
inline uint16_t pullWord(C *c) {
  const uint16_t lo = c->e ? (uint16_t)(0x0100 | ((c->s + 1) & 0xFF)) : (uint16_t)(c->s + 1);
  if (C::kDirect && (lo & 0xFF) != 0xFF) {
    const uint8_t *p = c->map->read[page_of(lo)];
    const bool watched = !p && (p = c->map->watched[page_of(lo)]);
    if (p) {
      c->direct_tally += 2 * (0x10000u + c->map->clocks[page_of(lo)]);
      const uint8_t l = p[lo & kInterp816PageMask], h = p[(lo + 1) & kInterp816PageMask];
      c->bus_latch = (uint16_t)(0x100 | h);
      c->s = (uint16_t)(lo + 1);
      if (watched) {
        note_watched(c, lo, l);
        note_watched(c, lo + 1u, h);
      }
      return (uint16_t)(l | h << 8);
    }
  }
  if constexpr (C::kOutOfLine) return out_of_line(c, [](auto *t) { return pullWord(t); });
  uint8_t l = pull(c);
  return (uint16_t)(l | pull(c) << 8);
}

// ---- flags ----

template <class C>
inline void zn8(C *c, uint8_t v) {
  c->z = v == 0;
  c->n = v >> 7;
}

template <class C>
inline void zn16(C *c, uint16_t v) {
  c->z = v == 0;
  c->n = v >> 15;
}

template <class C>
inline void setA8(C *c, uint8_t v) { c->a = (uint16_t)((c->a & 0xFF00) | v); }

// P from the flag bytes (bit 4 = xflag, bit 5 = m).
template <class C>
inline uint8_t pack_flags(const C *c) {
  return (uint8_t)((c->n ? 0x80 : 0) | (c->v ? 0x40 : 0) | (c->m ? 0x20 : 0) | (c->xflag ? 0x10 : 0) |
                   (c->dflag ? 0x08 : 0) | (c->i ? 0x04 : 0) | (c->z ? 0x02 : 0) | (c->c ? 0x01 : 0));
}

// ---- addressing computed in the dispatch ----

template <class C>
inline uint32_t adrImm(C *c, uint32_t *low, bool wide) {
  uint32_t k = (uint32_t)c->pb << 16;
  *low = k | c->pc;
  if (!wide) {
    c->pc++;
    return 0;
  }
  uint32_t high = k | (uint16_t)(c->pc + 1);
  c->pc += 2;
  return high;
}

// D + the operand byte in bank 0, and the cycle a D off a page boundary
// costs. D and the index are read after the operand's fetch, so that they
// need not be kept across a callback.
template <class C>
inline uint16_t dpAdr(C *c) {
  const uint8_t off = fetch(c);
  if (c->d & 0xFF) c->cycles++;
  return (uint16_t)(c->d + off);
}
template <class C>
inline uint16_t dpAdr(C *c, const uint16_t &index) {
  const uint16_t adr = dpAdr(c);
  return (uint16_t)(adr + index);
}

// S + the operand byte in bank 0.
template <class C>
inline uint16_t srAdr(C *c) {
  const uint8_t off = fetch(c);
  return (uint16_t)(c->s + off);
}

template <class C>
inline uint32_t adrDp(C *c, uint32_t *low) {
  uint32_t adr = dpAdr(c);
  *low = adr;
  return (uint16_t)(adr + 1);
}

template <class C>
inline uint32_t adrDpx(C *c, uint32_t *low) {
  uint32_t adr = dpAdr(c, c->x);
  *low = adr;
  return (uint16_t)(adr + 1);
}

template <class C>
inline uint32_t adrDpy(C *c, uint32_t *low) {
  uint32_t adr = dpAdr(c, c->y);
  *low = adr;
  return (uint16_t)(adr + 1);
}

template <class C>
inline uint32_t adrSr(C *c, uint32_t *low) {
  uint32_t adr = srAdr(c);
  *low = adr;
  return (uint16_t)(adr + 1);
}

template <class C>
inline uint32_t adrAbs(C *c, uint32_t *low) {
  const uint16_t operand = fetchWord(c);  // before DB is read: DB is not kept across its callbacks
  uint32_t adr = (uint32_t)c->db << 16 | operand;
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

// Indexed modes: one cycle when the index carries into the next page, or
// for stores and read-modify-write instructions while X and Y are 16-bit.
template <class C>
inline uint32_t indexed(C *c, uint32_t bank, uint16_t base, uint16_t index, bool write, uint32_t *low) {
  if ((((uint32_t)base + index) >> 8) != (uint32_t)(base >> 8) || (write && !c->xflag)) c->cycles++;
  uint32_t adr = ((bank << 16 | base) + index) & 0xFFFFFF;
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

// 16-bit pointer in bank 0 at adr, adr + 1 (direct page / stack).
template <class C>
inline uint16_t ptrBank0(C *c, uint16_t adr) { return rdWord(c, adr, (uint16_t)(adr + 1)); }

// 24-bit pointer in bank 0 at adr .. adr + 2: the word, then the bank byte.
// Out of line, the three bytes go as one unless they lie on one direct page.
template <class C>
inline uint32_t ptrLong(C *c, uint16_t adr) {
  if constexpr (C::kOutOfLine) {
    if ((adr & kInterp816PageMask) < kInterp816PageMask - 1) {
      const uint8_t *p = c->map->read[page_of(adr)];
      const bool watched = !p && (p = c->map->watched[page_of(adr)]);
      if (p) {
        p += adr & kInterp816PageMask;
        c->direct_tally += 3 * (0x10000u + c->map->clocks[page_of(adr)]);
        c->bus_latch = (uint16_t)(0x100 | p[2]);
        const uint32_t v = (uint32_t)p[0] | p[1] << 8 | p[2] << 16;
        if (watched) {
          note_watched(c, adr, (uint8_t)v);
          note_watched(c, adr + 1u, (uint8_t)(v >> 8));
          note_watched(c, adr + 2u, (uint8_t)(v >> 16));
        }
        return v;
      }
    }
    return out_of_line(c, [adr](auto *s) { return ptrLong(s, adr); });
  }
  const uint16_t ptr = ptrBank0(c, adr);
  return (uint32_t)rd(c, (uint16_t)(adr + 2)) << 16 | ptr;
}

// ---- operations on A, X, Y that are not memory routines ----

// An ADC or SBC result at the width of m: C and V from the arithmetic, the
// value into A, N and Z from it.
template <class C>
inline void setSum(C *c, Alu816Result r) {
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
  setSum(cpu, cpu->m ? alu816_adc8((uint8_t)cpu->a, (uint8_t)value, cpu->c, true)
                     : alu816_adc16(cpu->a, value, cpu->c, true));
}
[[gnu::noinline]] void sbc_decimal(InterpCpu *cpu, uint16_t value) {
  setSum(cpu, cpu->m ? alu816_sbc8((uint8_t)cpu->a, (uint8_t)value, cpu->c, true)
                     : alu816_sbc16(cpu->a, value, cpu->c, true));
}

template <class C>
inline void adcValue(C *c, uint16_t value) {
  if (c->dflag) {
    if constexpr (C::kOutOfLine) {
      out_of_line(c, [value](auto *s) { return adc_decimal(s->record, value), true; });
    } else {
      before_call(c);
      adc_decimal(c->record, value);
      after_call(c);
    }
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
  setSum(c, c->m ? alu816_sbc8((uint8_t)c->a, (uint8_t)value, c->c, false) : alu816_sbc16(c->a, value, c->c, false));
}

template <class C>
inline void compare(C *c, uint16_t reg, uint16_t value, bool narrow) {
  if (narrow) {
    int r = (reg & 0xFF) - (value & 0xFF);
    c->c = r >= 0;
    zn8(c, (uint8_t)r);
  } else {
    int r = reg - value;
    c->c = r >= 0;
    zn16(c, (uint16_t)r);
  }
}

// Reads the operand of a read routine at the width given by `narrow`.
// kInCode: an immediate, read like the other operand bytes (see fetch).
template <bool kInCode = false, class C>
inline uint16_t readOperand(C *c, uint32_t low, uint32_t high, bool narrow) {
  constexpr bool kInline = kInCode && C::kCodeCalled;
  if (narrow) {
    if constexpr (kInline) return rd_inline(c, low);
    return rd(c, low);
  }
  c->cycles++;
  if constexpr (kInline) return rdWord_inline(c, low, high);
  return rdWord(c, low, high);
}

template <class C>
inline void storeOperand(C *c, uint32_t low, uint32_t high, uint16_t v, bool narrow) {
  if (narrow) {
    wr(c, low, (uint8_t)v);
    return;
  }
  c->cycles++;
  wrWord(c, low, high, v);
}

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
    // (A watched page read directly all the same.)
    const uint8_t *watched = r ? nullptr : narrow ? c->map->watched[page_of(low)] : watched_pair(c, low);
    if ((!r && !watched) || !w) {
      out_of_line(c, [low, high, op](auto *s) { return modify(s, low, high, op), true; });
    } else if (narrow) {
      const uint8_t v = r ? direct_byte(c, r, low) : watched_byte(c, watched, low);
      direct_store(c, w, low, (uint8_t)op(c, v, true));
    } else {
      c->cycles += 2;
      const uint16_t v = r ? direct_pair(c, r, low) : watched_pair_read(c, watched, low);
      direct_store_rmw(c, w, low, op(c, v, false));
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

// Transfer into A at the accumulator width.
template <class C>
inline void toA(C *c, uint16_t v) {
  if (c->m) {
    setA8(c, (uint8_t)v);
    zn8(c, (uint8_t)v);
  } else {
    c->a = v;
    zn16(c, v);
  }
}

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

// ---- addressing routines ----

// Always inlined: otherwise the compiler may share a copy specialised on
// `write` between the instructions and the shared body, with a call and
// saved registers on every use.

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrAbl(C *c, uint32_t *low, bool) {
  uint16_t adr = fetchWord(c);
  uint32_t full = (uint32_t)fetch(c) << 16 | adr;
  *low = full;
  return (full + 1) & 0xFFFFFF;
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrAbx(C *c, uint32_t *low, bool write) {
  uint16_t adr = fetchWord(c);
  return indexed(c, c->db, adr, c->x, write, low);
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrAby(C *c, uint32_t *low, bool write) {
  uint16_t adr = fetchWord(c);
  return indexed(c, c->db, adr, c->y, write, low);
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrAlx(C *c, uint32_t *low, bool) {
  uint16_t adr = fetchWord(c);
  uint32_t full = (((uint32_t)fetch(c) << 16 | adr) + c->x) & 0xFFFFFF;
  *low = full;
  return (full + 1) & 0xFFFFFF;
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrIdp(C *c, uint32_t *low, bool) {
  uint16_t ptr = ptrBank0(c, dpAdr(c));
  uint32_t adr = (uint32_t)c->db << 16 | ptr;
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrIdx(C *c, uint32_t *low, bool) {
  uint16_t ptr = ptrBank0(c, dpAdr(c, c->x));
  uint32_t adr = (uint32_t)c->db << 16 | ptr;
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrIdy(C *c, uint32_t *low, bool write) {
  uint16_t ptr = ptrBank0(c, dpAdr(c));
  return indexed(c, c->db, ptr, c->y, write, low);
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrIdl(C *c, uint32_t *low, bool) {
  uint32_t adr = ptrLong(c, dpAdr(c));
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrIly(C *c, uint32_t *low, bool) {
  uint32_t adr = (ptrLong(c, dpAdr(c)) + c->y) & 0xFFFFFF;
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

template <class C>
[[gnu::always_inline]] inline uint32_t interp816_adrIsy(C *c, uint32_t *low, bool) {
  uint16_t ptr = ptrBank0(c, srAdr(c));
  uint32_t adr = (((uint32_t)c->db << 16 | ptr) + c->y) & 0xFFFFFF;
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

template <class C>
inline uint16_t interp816_adrIax(C *c) {
  uint16_t adr = (uint16_t)(fetchWord(c) + c->x);
  uint32_t k = (uint32_t)c->pb << 16;
  return rdWord(c, k | adr, k | (uint16_t)(adr + 1));
}

// ---- operation routines ----

template <bool kInCode = false, class C>
inline void interp816_adc(C *c, uint32_t low, uint32_t high) { adcValue(c, readOperand<kInCode>(c, low, high, c->m)); }

template <bool kInCode = false, class C>
inline void interp816_sbc(C *c, uint32_t low, uint32_t high) { sbcValue(c, readOperand<kInCode>(c, low, high, c->m)); }

template <bool kInCode = false, class C>
inline void interp816_and(C *c, uint32_t low, uint32_t high) {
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
  compare(c, c->x, readOperand<kInCode>(c, low, high, c->xflag), c->xflag);
}

template <bool kInCode = false, class C>
inline void interp816_cpy(C *c, uint32_t low, uint32_t high) {
  compare(c, c->y, readOperand<kInCode>(c, low, high, c->xflag), c->xflag);
}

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

// The fourteen memory modes of the eight accumulator groups (ORA, AND, EOR,
// ADC, STA, LDA, CMP, SBC); immediates are handled per group.
#define ACC_GROUP(base, fn, store)                          \
  case (base) + 0x01:                                       \
    high = interp816_adrIdx(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x03:                                       \
    high = adrSr(c, &low);                                  \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x05:                                       \
    high = adrDp(c, &low);                                  \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x07:                                       \
    high = interp816_adrIdl(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x0D:                                       \
    high = adrAbs(c, &low);                                 \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x0F:                                       \
    high = interp816_adrAbl(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x11:                                       \
    high = interp816_adrIdy(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x12:                                       \
    high = interp816_adrIdp(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x13:                                       \
    high = interp816_adrIsy(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x15:                                       \
    high = adrDpx(c, &low);                                 \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x17:                                       \
    high = interp816_adrIly(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x19:                                       \
    high = interp816_adrAby(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x1D:                                       \
    high = interp816_adrAbx(c, &low, store);                \
    fn(c, low, high);                                       \
    break;                                                  \
  case (base) + 0x1F:                                       \
    high = interp816_adrAlx(c, &low, store);                \
    fn(c, low, high);                                       \
    break;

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

// Flattened: the addressing and operation routines are inlined into each case.
template <class C>
__attribute__((always_inline, flatten)) inline void execute(C *c, uint8_t opcode) {
  uint32_t low = 0, high = 0;
  switch (opcode) {
    ACC_GROUP(0x00, interp816_ora, false)
    ACC_GROUP(0x20, interp816_and, false)
    ACC_GROUP(0x40, interp816_eor, false)
    ACC_GROUP(0x60, interp816_adc, false)
    ACC_GROUP(0x80, interp816_sta, true)
    ACC_GROUP(0xA0, interp816_lda, false)
    ACC_GROUP(0xC0, interp816_cmp, false)
    ACC_GROUP(0xE0, interp816_sbc, false)

    RMW_GROUP(0x00, interp816_asl)
    RMW_GROUP(0x20, interp816_rol)
    RMW_GROUP(0x40, interp816_lsr)
    RMW_GROUP(0x60, interp816_ror)
    RMW_GROUP(0xC0, interp816_dec)
    RMW_GROUP(0xE0, interp816_inc)

    // Immediates.
    case 0x09:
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
    case 0xA9:
      high = adrImm(c, &low, !c->m);
      interp816_lda<true>(c, low, high);
      break;
    case 0xC9:
      high = adrImm(c, &low, !c->m);
      interp816_cmp<true>(c, low, high);
      break;
    case 0xE9:
      high = adrImm(c, &low, !c->m);
      interp816_sbc<true>(c, low, high);
      break;
    case 0xA0:
      high = adrImm(c, &low, !c->xflag);
      interp816_ldy<true>(c, low, high);
      break;
    case 0xA2:
      high = adrImm(c, &low, !c->xflag);
      interp816_ldx<true>(c, low, high);
      break;
    case 0xC0:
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
        c->cycles++;
        uint16_t v = fetchWord(c);
        c->z = (c->a & v) == 0;
      }
      break;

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

    // TSB, TRB, BIT, STZ, LDX, LDY, STX, STY, CPX, CPY in their other modes.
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
  }
}

}  // namespace

const Interp816Map kInterp816NoDirectPages = {};

uint8_t interp816_getFlags(const InterpCpu *cpu) { return pack_flags(cpu); }

void interp816_doInterrupt(InterpCpu *cpu, Interp816Interrupt kind) {
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  Step<true> s(cpu);
  interrupt_entry(&s, kind);
  put_back(&s);
}

void interp816_doOpcode(InterpCpu *cpu, uint8_t opcode) {
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  Step<true> s(cpu);
  execute(&s, opcode);
  put_back(&s);
}

static uint64_t s_interp816_insns;
static uint64_t s_interp816_cycles;

// PC sampling (QUELLFORGE_PHASE_MS).
static uint32_t s_pc_buckets[4096];
static uint32_t s_pc24[4096];
static uint32_t s_pc_bucket_total;
static uint32_t s_pc_sample_skip;
static int s_pc_sample_on = -1;

// Opcode histogram (QUELLFORGE_INTERP_OPCODE_HIST).
static uint32_t s_oh_count[256];
static uint32_t s_oh_tot[256];
static uint32_t s_oh_sample;
static int s_oh_on = -1;

// Either profiling switch on; -1 until both have been read. Keeps the step
// at one cached test while profiling is off.
static int s_profiling = -1;

uint64_t interp816_cycles_total() { return s_interp816_cycles; }
uint64_t interp816_insns_total() { return s_interp816_insns; }

static void read_profiling_switches() {
  s_pc_sample_on = getenv("QUELLFORGE_PHASE_MS") ? 1 : 0;
  const char *v = getenv("QUELLFORGE_INTERP_OPCODE_HIST");
  s_oh_on = v && v[0] && v[0] != '0' ? 1 : 0;
  s_profiling = s_pc_sample_on | s_oh_on;
}

static void sample_pc(const InterpCpu *cpu) {
  if (++s_pc_sample_skip % 8 != 0) return;
  uint32_t pc24 = (uint32_t)cpu->pb << 16 | cpu->pc;
  uint32_t bucket = (uint32_t)(pc24 * 0x9E3779B1u) >> 20;
  s_pc_buckets[bucket]++;
  s_pc24[bucket] = pc24;
  s_pc_bucket_total++;
}

static void timed_execute(InterpCpu *cpu, uint8_t opcode) {
  if (s_oh_sample++ % 64 != 0) {
    interp816_doOpcode(cpu, opcode);
    return;
  }
  uint64_t t0 = quellforge_host_now_ns();
  interp816_doOpcode(cpu, opcode);
  uint64_t dt = quellforge_host_now_ns() - t0;
  if (dt > 0xFFFFFFFFu) dt = 0xFFFFFFFFu;
  s_oh_count[opcode]++;
  // The per-opcode sum saturates rather than wrapping.
  uint64_t sum = (uint64_t)s_oh_tot[opcode] + dt;
  s_oh_tot[opcode] = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)sum;
}

static_assert(offsetof(InterpCpu, nmi_wanted) == offsetof(InterpCpu, irq_wanted) + 1 &&
                  offsetof(InterpCpu, waiting) == offsetof(InterpCpu, irq_wanted) + 2 &&
                  offsetof(InterpCpu, stopped) == offsetof(InterpCpu, irq_wanted) + 3,
              "request lines and halt states are tested as one word");

// The request lines and halt states as that word: 0 when none is set.
static inline uint32_t lines_and_halts(const InterpCpu *cpu) {
  uint32_t lines;
  memcpy(&lines, &cpu->irq_wanted, sizeof lines);
  return lines;
}

// Stopped, NMI, IRQ and WAI, in that order. Returns the step's cycles, or 0
// when the step goes on to execute the instruction at PB:PC.
static int halted_or_interrupted(InterpCpu *cpu) {
  if (cpu->stopped) return 1;
  if (cpu->nmi_wanted) {
    cpu->waiting = 0;
    cpu->nmi_wanted = 0;
    cpu->cycles = 7;
    interp816_doInterrupt(cpu, kInterp816Nmi);
    return cpu->cycles;
  }
  if (cpu->irq_wanted) {
    cpu->waiting = 0;
    if (!cpu->i) {
      cpu->irq_wanted = 0;
      cpu->cycles = 7;
      interp816_doInterrupt(cpu, kInterp816Irq);
      return cpu->cycles;
    }
    return 0;  // masked: execution continues, the line stays raised
  }
  return cpu->waiting ? 1 : 0;
}

// The step while profiling may be on (the switches are on or not read yet):
// the PC sampling and the opcode histogram are looked at, and the
// instruction runs through interp816_doOpcode. Kept apart from the ordinary
// steps below.
__attribute__((noinline)) static int run_profiled_step(InterpCpu *cpu) {
  if (s_profiling < 0) read_profiling_switches();
  if (s_pc_sample_on) sample_pc(cpu);
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  if (__builtin_expect(lines_and_halts(cpu) != 0, 0)) {
    cpu->cycles = 0;
    int halted = halted_or_interrupted(cpu);
    if (halted) return halted;
  }
  uint8_t opcode;
  {
    Step<true> s(cpu);
    opcode = fetch(&s);
    put_back(&s);
  }
  cpu->cycles = (uint8_t)cyclesPerOpcode[opcode];
  if (s_oh_on > 0)
    timed_execute(cpu, opcode);
  else
    interp816_doOpcode(cpu, opcode);
  s_interp816_insns++;
  s_interp816_cycles += cpu->cycles;
  return cpu->cycles;
}

// The ordinary step, one function per opcode: the dispatch with a constant
// opcode keeps only its case, and each instruction gets registers of its
// own instead of the ones the busiest path through a shared body needs.
// `pc` is past the opcode byte. kOffPage: the opcode was read off a direct
// page, whose clocks are `fetched`, and left itself, a constant here, in
// the latch (an instruction for each case, so that the latch needs no test
// of its own). Flattened: the routines of the case are inlined into it.
template <bool kDirect, bool kOffPage, int kOpcode>
__attribute__((flatten)) static int run_instruction(InterpCpu *cpu, uint16_t pc, uint32_t fetched) {
  Step<kDirect, true, !kOffPage> s(cpu);
  s.pc = pc;
  s.cycles = (uint8_t)cyclesPerOpcode[kOpcode];
  if (kOffPage) {
    s.direct_tally = 0x10000u + fetched;
    s.bus_latch = 0x100 | kOpcode;
  }
  execute(&s, (uint8_t)kOpcode);
  put_back(&s);
  s_interp816_insns++;
  s_interp816_cycles += s.cycles;
  return s.cycles;
}

typedef int (*Instruction)(InterpCpu *cpu, uint16_t pc, uint32_t fetched);

template <bool kDirect, bool kOffPage, size_t... kOpcodes>
constexpr std::array<Instruction, 256> instructions(std::index_sequence<kOpcodes...>) {
  return {&run_instruction<kDirect, kOffPage, (int)kOpcodes>...};
}
template <bool kDirect, bool kOffPage>
constexpr std::array<Instruction, 256> kInstructions =
    instructions<kDirect, kOffPage>(std::make_index_sequence<256>());

// Fetches the opcode through the read callback and hands the step to its
// instruction. PC is kept in a register across the call, not stored and
// read back: that would put a store and a load on the chain of PCs from
// step to step (the record's PC is brought up to date at the step's end).
template <bool kDirect>
__attribute__((noinline)) static int dispatch_any(InterpCpu *cpu) {
  const uint16_t pc = cpu->pc;
  const uint8_t opcode = cpu->read(cpu->owner, (uint32_t)cpu->pb << 16 | pc);
  return kInstructions<kDirect, false>[opcode](cpu, (uint16_t)(pc + 1), 0);
}

// An opcode on a watched page, read off it and noted (code in work RAM),
// on a small page, or through the callback.
__attribute__((noinline)) static int dispatch_watched(InterpCpu *cpu, const Interp816Map *map, uint32_t adr) {
  const uint8_t *page = map->watched[page_of(adr)];
  if (!page) {
    if (const uint8_t *small = map->small_read[page_of(adr)])
      return kInstructions<true, true>[small[adr & map->small_mask]](cpu, (uint16_t)(cpu->pc + 1),
                                                                     map->clocks[page_of(adr)]);
    return dispatch_any<true>(cpu);
  }
  const uint8_t opcode = page[adr & kInterp816PageMask];
  note_watched_in(map, adr, opcode);
  return kInstructions<true, true>[opcode](cpu, (uint16_t)(cpu->pc + 1), map->clocks[page_of(adr)]);
}

// The same for an opcode on a direct page, read without a call: the
// ordinary step then saves no registers before it jumps on.
inline int dispatch_mapped(InterpCpu *cpu, const Interp816Map *map) {
  const uint32_t adr = (uint32_t)cpu->pb << 16 | cpu->pc;
  const uint8_t *page = map->read[page_of(adr)];
  if (!page) return dispatch_watched(cpu, map, adr);
  const uint8_t opcode = page[adr & kInterp816PageMask];
  return kInstructions<true, true>[opcode](cpu, (uint16_t)(cpu->pc + 1), map->clocks[page_of(adr)]);
}
inline int dispatch(InterpCpu *cpu) {
  const Interp816Map *map = cpu->map;
  if (map == &kInterp816NoDirectPages) return dispatch_any<false>(cpu);
  return dispatch_mapped(cpu, map);
}

// A step with profiling on (or its switches not read yet), a request line
// raised, a halt state set or no map.
__attribute__((noinline)) static int run_rare_step(InterpCpu *cpu) {
  if (s_profiling != 0) return run_profiled_step(cpu);
  if (!cpu->map) cpu->map = &kInterp816NoDirectPages;
  if (lines_and_halts(cpu) != 0) {
    cpu->cycles = 0;
    if (int halted = halted_or_interrupted(cpu)) return halted;
  }
  return dispatch(cpu);
}

// The rare cases share one test and leave through a call of their own: the
// ordinary step then needs no registers saved before it jumps on to the
// instruction.
// A map without direct pages is told apart first: it is not null either.
int interp816_runOpcode(InterpCpu *cpu) {
  if (__builtin_expect((lines_and_halts(cpu) | (uint32_t)s_profiling) != 0, 0)) return run_rare_step(cpu);
  const Interp816Map *map = cpu->map;
  if (map == &kInterp816NoDirectPages) return dispatch_any<false>(cpu);
  if (__builtin_expect(!map, 0)) return run_rare_step(cpu);
  return dispatch_mapped(cpu, map);
}

// The rare cases leave the same way as above; otherwise the instruction
// runs as dispatch_mapped would hand it on.
int interp816_runFetchedOpcode(InterpCpu *cpu, uint8_t opcode, uint8_t clocks) {
  if (__builtin_expect((lines_and_halts(cpu) | (uint32_t)s_profiling) != 0, 0)) return run_rare_step(cpu);
  return kInstructions<true, true>[opcode](cpu, (uint16_t)(cpu->pc + 1), clocks);
}

const Interp816FetchedStep *interp816_fetched_steps() {
  if (s_profiling < 0) read_profiling_switches();
  return s_profiling ? nullptr : kInstructions<true, true>.data();
}

void interp816_perf_dump() {
  static uint16_t order[4096];
  for (int i = 0; i < 4096; i++) order[i] = (uint16_t)i;
  std::stable_sort(order, order + 4096, [](uint16_t a, uint16_t b) { return s_pc_buckets[a] > s_pc_buckets[b]; });
  fprintf(stderr, "[phase] top interp PCs (sampled %u):\n", s_pc_bucket_total);
  for (int i = 0; i < 16; i++) {
    uint32_t count = s_pc_buckets[order[i]];
    if (!count) break;
    fprintf(stderr, "  $%06X  %u (%.1f%%)\n", s_pc24[order[i]], count,
            (double)count * 100.0 / (double)s_pc_bucket_total);
  }
  std::fill(s_pc_buckets, s_pc_buckets + 4096, 0u);
  std::fill(s_pc24, s_pc24 + 4096, 0u);
  s_pc_bucket_total = 0;
}

void interp816_opcode_hist_dump() {
  uint8_t order[256];
  uint64_t total_ns = 0;
  int samples = 0;
  for (int i = 0; i < 256; i++) {
    order[i] = (uint8_t)i;
    total_ns += s_oh_tot[i];
    samples += (int)s_oh_count[i];
  }
  std::stable_sort(order, order + 256, [](uint8_t a, uint8_t b) { return s_oh_tot[a] > s_oh_tot[b]; });
  fprintf(stderr, "[opcode_hist] samples=%d totalhost_ns=%llu\n", samples, (unsigned long long)total_ns);
  for (int i = 0; i < 24; i++) {
    uint8_t op = order[i];
    uint32_t count = s_oh_count[op];
    if (!count) break;
    uint32_t ns = s_oh_tot[op];
    double pct = total_ns ? (double)ns * 100.0 / (double)total_ns : (double)ns * 100.0;
    fprintf(stderr, "  op=%02X cnt=%u tot_ns=%u avg=%llu (%.1f%%)\n", op, count, ns,
            (unsigned long long)(ns / count), pct);
  }
  std::fill(s_oh_count, s_oh_count + 256, 0u);
  std::fill(s_oh_tot, s_oh_tot + 256, 0u);
}
