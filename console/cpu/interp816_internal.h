// The 65816 interpreter's shared inside, for its files only: the step's
// record, memory accesses, the stack, the flags, the addressing modes and
// operand accesses, all inline so that each instruction's step compiles
// them into its body, and the map of which file executes each opcode.
//
// The instruction groups, each in its own file with its operation routines
// and its cases of the dispatch:
//   interp816_alu.cpp          ORA AND EOR ADC SBC CMP CPX CPY BIT
//   interp816_load_store.cpp   LDA LDX LDY STA STX STY STZ and the transfers
//   interp816_rmw.cpp          ASL LSR ROL ROR INC DEC TSB TRB, INX DEX INY DEY
//   interp816_control.cpp      branches, jumps, calls, returns, BRK COP WAI STP,
//                              interrupt entry
//   interp816_stack_flags.cpp  pushes and pulls, flag instructions, REP SEP
//                              XCE, block moves, WDM NOP
//   interp816_exec.cpp         the run step, its dispatch and the profiling
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "console/cpu/interp816.h"

// Which file executes each opcode: a = interp816_alu.cpp, l =
// interp816_load_store.cpp, r = interp816_rmw.cpp, c = interp816_control.cpp,
// s = interp816_stack_flags.cpp.
inline constexpr char kInterp816GroupOf[] =
    "cacararasarsrara"  // 0x
    "caaararasarlrara"  // 1x
    "cacaaarasarsaara"  // 2x
    "caaaaarasarlaara"  // 3x
    "casasarasarscara"  // 4x
    "caaasarasaslcara"  // 5x
    "casalarasarccara"  // 6x
    "caaalarasaslcara"  // 7x
    "clclllllralsllll"  // 8x
    "clllllllllllllll"  // 9x
    "lllllllllllsllll"  // Ax
    "clllllllslllllll"  // Bx
    "aasaaarararcaara"  // Cx
    "caaasarasasccara"  // Dx
    "aasaaararaslaara"  // Ex
    "caaasarasasscara";  // Fx
static_assert(sizeof kInterp816GroupOf == 257, "one group per opcode");

// Instructions executed and their cycles, over every processor
// (interp816_exec.cpp).
extern uint64_t s_interp816_insns;
extern uint64_t s_interp816_cycles;

// One instruction's step, steps[opcode] of interp816_fetched_steps (see the
// dispatch in interp816_exec.cpp): one template per group, defined and
// instantiated for the group's opcodes in its file (INTERP816_GROUP and
// INTERP816_STEPS below). kDirect: the map may have direct pages.
// kOffPage: the opcode was read off a direct page, whose clocks are
// `fetched`.
template <bool kDirect, bool kOffPage, int kOpcode>
int interp816_alu_step(InterpCpu *cpu, uint16_t pc, uint32_t fetched);  // interp816_alu.cpp
template <bool kDirect, bool kOffPage, int kOpcode>
int interp816_load_store_step(InterpCpu *cpu, uint16_t pc, uint32_t fetched);  // interp816_load_store.cpp
template <bool kDirect, bool kOffPage, int kOpcode>
int interp816_rmw_step(InterpCpu *cpu, uint16_t pc, uint32_t fetched);  // interp816_rmw.cpp
template <bool kDirect, bool kOffPage, int kOpcode>
int interp816_control_step(InterpCpu *cpu, uint16_t pc, uint32_t fetched);  // interp816_control.cpp
template <bool kDirect, bool kOffPage, int kOpcode>
int interp816_stack_flags_step(InterpCpu *cpu, uint16_t pc, uint32_t fetched);  // interp816_stack_flags.cpp

// One instruction of the group, the opcode in a variable: what
// interp816_doOpcode runs.
void interp816_alu_execute(InterpCpu *cpu, uint8_t opcode);          // interp816_alu.cpp
void interp816_load_store_execute(InterpCpu *cpu, uint8_t opcode);   // interp816_load_store.cpp
void interp816_rmw_execute(InterpCpu *cpu, uint8_t opcode);          // interp816_rmw.cpp
void interp816_control_execute(InterpCpu *cpu, uint8_t opcode);      // interp816_control.cpp
void interp816_stack_flags_execute(InterpCpu *cpu, uint8_t opcode);  // interp816_stack_flags.cpp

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
// bytes, inline even with kOutOfLine. kLatched: the latch always holds a
// byte (the opcode's to begin with, read off a direct page): the open bus
// is then set at the end without a test, and after a callback the latch
// takes the open bus as the callback left it.
template <bool kDirectPages, bool kOutOfLineCalls = false, bool kCodeThroughCalls = false,
          bool kAlwaysLatched = false>
struct Step {
  static constexpr bool kDirect = kDirectPages;
  static constexpr bool kOutOfLine = kDirectPages && kOutOfLineCalls;
  static constexpr bool kCodeCalled = kCodeThroughCalls;
  static constexpr bool kLatched = kDirectPages && kAlwaysLatched;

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
  // for the open bus; kLatched: the byte alone, always waiting) and
  // accesses x 65536 + clocks.
  uint16_t bus_latch = 0;
  uint32_t direct_tally = 0;
};

// Passes what the direct accesses owe on to the owner: the latched byte to
// its open bus, the tally to the record.
template <class C>
inline void settle(C *c) {
  if (!C::kDirect) return;
  if (C::kLatched) {
    *c->open_bus = (uint8_t)c->bus_latch;
  } else if (c->bus_latch & 0x100) {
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
  if (C::kLatched) c->bus_latch = *c->open_bus;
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
  const uint16_t owed_latch = C::kLatched ? (uint16_t)(0x100 | c->bus_latch) : c->bus_latch;
  const auto v = called(c->record, owed_latch, c->direct_tally, access);
  c->bus_latch = 0;
  c->direct_tally = 0;
  c->pc = c->record->pc;
  after_call(c);
  return v;
}

// ---- bus ----

// What the latch holds for the byte v: the byte, marked as waiting for the
// open bus, or the byte alone where the latch always holds one (kLatched),
// which spares the mark on every access.
template <class C>
inline uint16_t latched(uint32_t v) {
  return C::kLatched ? (uint16_t)(uint8_t)v : (uint16_t)(0x100 | (uint8_t)v);
}

inline uint32_t page_of(uint32_t adr) { return (adr >> kInterp816PageShift) & (kInterp816Pages - 1); }

// A direct access's byte and cost. The byte waits in the latch until the
// next callback or the step's end.
template <class C>
inline void note_direct(C *c, uint32_t adr, uint8_t v) {
  c->direct_tally += 0x10000u + c->map->clocks[page_of(adr)];
  c->bus_latch = latched<C>(v);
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
// Interp816Map): its slot, the count of reads aside ...
inline void note_watched_slot(const Interp816Watch *w, uint32_t adr, uint8_t v) {
  const uint32_t a = adr & 0xFFFF, bank = adr >> 16 & 0xFF;
  uint64_t *slot = w->slots + (((a >> 8) ^ bank ^ a) & 63);
  const uint64_t tag = 1ull << 40 | (uint64_t)(adr & 0xFFFFFF) << 8 | v;
  if (*slot != tag) {
    ++*w->changes;
    *slot = tag;
  }
}
// ... and with the count.
inline void note_watched_in(const Interp816Map *map, uint32_t adr, uint8_t v) {
  const Interp816Watch *w = map->watch;
  ++*w->reads;
  note_watched_slot(w, adr, v);
}
template <class C>
inline void note_watched(C *c, uint32_t adr, uint8_t v) {
  note_watched_in(c->map, adr, v);
}
// The bytes at adr, adr + 1 ... (the low byte of v first), read off one
// watched page: the count of reads goes up once for all of them.
template <int kBytes, class C>
inline void note_watched_run(C *c, uint32_t adr, uint32_t v) {
  const Interp816Watch *w = c->map->watch;
  *w->reads += kBytes;
  for (int k = 0; k < kBytes; k++) note_watched_slot(w, adr + (uint32_t)k, (uint8_t)(v >> 8 * k));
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
    if (const uint8_t *p = c->map->read[page_of(adr)]) [[likely]] return direct_byte(c, p, adr);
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
    if (const uint8_t *p = c->map->read[page_of(adr)]) [[likely]] return direct_byte(c, p, adr);
    if (const uint8_t *p = c->map->watched[page_of(adr)]) return watched_byte(c, p, adr);
    return out_of_line(c, [adr](auto *s) { return rd(s, adr); });
  }
  return rd_inline(c, adr);
}

template <class C>
inline void wr(C *c, uint32_t adr, uint8_t v) {
  if constexpr (C::kDirect) {
    if (uint8_t *p = c->map->write[page_of(adr)]) [[likely]] {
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
  c->bus_latch = latched<C>(p[1]);
  return (uint16_t)(p[0] | p[1] << 8);
}
// ... or off one watched page (p from watched_pair), low byte first.
template <class C>
inline uint16_t watched_pair_read(C *c, const uint8_t *p, uint32_t lo) {
  const uint16_t v = direct_pair(c, p, lo);
  note_watched_run<2>(c, lo, v);
  return v;
}

// The two bytes of lo and hi, the word callbacks aside.
template <class C>
inline uint16_t rdPair(C *c, uint32_t lo, uint32_t hi) {
  if (const uint8_t *p = read_pair(c, lo)) [[likely]] return direct_pair(c, p, lo);
  if constexpr (C::kOutOfLine) return out_of_line(c, [lo, hi](auto *s) { return rdPair(s, lo, hi); });
  uint8_t l = rd(c, lo);
  return (uint16_t)(l | rd(c, hi) << 8);
}

// A word whose low byte lies on a direct page never reaches the word
// callbacks (the owner would decline it): it is two byte accesses.
template <class C>
inline uint16_t rdWord_inline(C *c, uint32_t lo, uint32_t hi) {
  if (const uint8_t *p = read_pair(c, lo)) [[likely]] return direct_pair(c, p, lo);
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
    if (const uint8_t *p = read_pair(c, lo)) [[likely]] return direct_pair(c, p, lo);
    if (const uint8_t *p = watched_pair(c, lo)) return watched_pair_read(c, p, lo);
    if (const uint8_t *p = small_read_pair(c, lo)) {
      const uint8_t l = small_byte(c, p, lo);
      return (uint16_t)(l | small_byte(c, p, lo + 1) << 8);
    }
    return out_of_line(c, [lo, hi](auto *s) { return rdWord(s, lo, hi); });
  }
  return rdWord_inline(c, lo, hi);
}

// An immediate word, read like the other operand bytes (see rd_code).
template <class C>
inline uint16_t rdWord_code(C *c, uint32_t lo, uint32_t hi) {
  if constexpr (C::kOutOfLine && !C::kCodeCalled) {
    if (const uint8_t *p = read_pair(c, lo)) [[likely]] return direct_pair(c, p, lo);
    return out_of_line(c, [lo, hi](auto *s) { return rdWord(s, lo, hi); });
  }
  if constexpr (C::kCodeCalled) return rdWord_inline(c, lo, hi);
  return rdWord(c, lo, hi);
}

// Stores of a word's bytes, low first; the latch holds the one stored last.
template <class C>
inline void wrWord(C *c, uint32_t lo, uint32_t hi, uint16_t v) {
  if (uint8_t *p = write_pair(c, lo)) [[likely]] {
    c->direct_tally += 2 * (0x10000u + c->map->clocks[page_of(lo)]);
    c->record->direct_writes += 2;
    c->bus_latch = latched<C>(v >> 8);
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
  c->bus_latch = latched<C>(v);
  p[1] = (uint8_t)(v >> 8);
  p[0] = (uint8_t)v;
}
template <class C>
inline void wrWordRmw(C *c, uint32_t lo, uint32_t hi, uint16_t v) {
  if (uint8_t *p = write_pair(c, lo)) [[likely]] {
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
// inline: out of line, each would pass PC through the record. Code whose
// opcode was read off a page (kOffPage steps) mostly comes from a direct
// page and has them there but where they cross its end: those on any other
// page are read out of line, which keeps the other page kinds' paths and
// their registers out of the step.
template <class C>
inline uint8_t rd_code(C *c, uint32_t adr) {
  if constexpr (C::kOutOfLine && !C::kCodeCalled) {
    if (const uint8_t *p = c->map->read[page_of(adr)]) [[likely]] return direct_byte(c, p, adr);
    return out_of_line(c, [adr](auto *s) { return rd(s, adr); });
  }
  if constexpr (C::kCodeCalled) return rd_inline(c, adr);
  return rd(c, adr);
}
template <class C>
inline uint8_t fetch(C *c) {
  uint16_t pc = c->pc;
  c->pc = (uint16_t)(pc + 1);
  const uint32_t adr = (uint32_t)c->pb << 16 | pc;
  return rd_code(c, adr);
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
    if (uint8_t *p = c->map->write[page_of(s)]) [[likely]] {
      c->direct_tally += 2 * (0x10000u + c->map->clocks[page_of(s)]);
      c->record->direct_writes += 2;
      c->bus_latch = latched<C>(v);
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
    if (const uint8_t *p = c->map->read[page_of(lo)]) [[likely]] {
      c->s = (uint16_t)(lo + 1);
      return direct_pair(c, p + (lo & kInterp816PageMask), lo);
    }
    if (const uint8_t *p = c->map->watched[page_of(lo)]) {
      c->s = (uint16_t)(lo + 1);
      return watched_pair_read(c, p + (lo & kInterp816PageMask), lo);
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
  // The store's rule first: with 16-bit index registers it settles the
  // cycle without the carry.
  if ((write && !c->xflag) || (((uint32_t)base + index) >> 8) != (uint32_t)(base >> 8)) c->cycles++;
  uint32_t adr = ((bank << 16 | base) + index) & 0xFFFFFF;
  *low = adr;
  return (adr + 1) & 0xFFFFFF;
}

// 16-bit pointer in bank 0 at adr, adr + 1 (direct page / stack).
template <class C>
inline uint16_t ptrBank0(C *c, uint16_t adr) { return rdWord(c, adr, (uint16_t)(adr + 1)); }

// The three bytes at adr .. adr + 2 off one page p (its memory), low first.
template <class C>
inline uint32_t direct_long(C *c, const uint8_t *p, uint16_t adr) {
  p += adr & kInterp816PageMask;
  c->direct_tally += 3 * (0x10000u + c->map->clocks[page_of(adr)]);
  uint16_t word;
  memcpy(&word, p, sizeof word);
  const uint8_t bank = p[2];
  c->bus_latch = latched<C>(bank);
  return (uint32_t)bank << 16 | word;
}

// 24-bit pointer in bank 0 at adr .. adr + 2: the word, then the bank byte.
// Out of line, the three bytes go as one unless they lie on one direct page.
template <class C>
inline uint32_t ptrLong(C *c, uint16_t adr) {
  if constexpr (C::kOutOfLine) {
    if ((adr & kInterp816PageMask) < kInterp816PageMask - 1) {
      // Apart for each kind of page: one shared path would test the kind
      // again on the direct one.
      if (const uint8_t *p = c->map->read[page_of(adr)]) [[likely]] return direct_long(c, p, adr);
      if (const uint8_t *p = c->map->watched[page_of(adr)]) {
        const uint32_t v = direct_long(c, p, adr);
        note_watched_run<3>(c, adr, v);
        return v;
      }
    }
    return out_of_line(c, [adr](auto *s) { return ptrLong(s, adr); });
  }
  const uint16_t ptr = ptrBank0(c, adr);
  return (uint32_t)rd(c, (uint16_t)(adr + 2)) << 16 | ptr;
}

// ---- operands ----

// Reads the operand of a read routine at the width given by `narrow`.
// kInCode: an immediate, read like the other operand bytes (see fetch).
template <bool kInCode = false, class C>
inline uint16_t readOperand(C *c, uint32_t low, uint32_t high, bool narrow) {
  if (narrow) {
    if constexpr (kInCode) return rd_code(c, low);
    return rd(c, low);
  }
  c->cycles++;
  if constexpr (kInCode) return rdWord_code(c, low, high);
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

// ---- a group's steps ----

// The step of one instruction, the opcode a constant: `execute` runs the
// group's dispatch on it, which keeps only its case. Each instruction gets
// registers of its own instead of the ones the busiest path through a
// shared body needs. `pc` is past the opcode byte. kOffPage: the opcode
// left itself, a constant here, in the latch (an instruction for each
// case, so that the latch needs no test of its own).
template <bool kDirect, bool kOffPage, int kOpcode, class Execute>
[[gnu::always_inline]] inline int instruction_step(InterpCpu *cpu, uint16_t pc, uint32_t fetched, Execute execute) {
  Step<kDirect, true, !kOffPage, kOffPage> s(cpu);
  s.pc = pc;
  s.cycles = (uint8_t)cyclesPerOpcode[kOpcode];
  if (kOffPage) {
    s.direct_tally = 0x10000u + fetched;
    s.bus_latch = latched<decltype(s)>(kOpcode);
  }
  execute(&s);
  put_back(&s);
  s_interp816_insns++;
  s_interp816_cycles += s.cycles;
  return s.cycles;
}

}  // namespace

// Defines a group's steps and its executor over `execute`, the group's
// dispatch (letter: the group's in kInterp816GroupOf). The steps are
// flattened: the routines of the case are inlined into each.
#define INTERP816_GROUP(prefix, letter, execute)                                                    \
  template <bool kDirect, bool kOffPage, int kOpcode>                                             \
  __attribute__((flatten)) int prefix##_step(InterpCpu *cpu, uint16_t pc, uint32_t fetched) {     \
    static_assert(kInterp816GroupOf[kOpcode] == (letter), "the opcode belongs to another group"); \
    return instruction_step<kDirect, kOffPage, kOpcode>(cpu, pc, fetched,                         \
                                                        [](auto *s) { execute(s, (uint8_t)kOpcode); }); \
  }                                                                                               \
  void prefix##_execute(InterpCpu *cpu, uint8_t opcode) {                                         \
    Step<true> s(cpu);                                                                            \
    execute(&s, opcode);                                                                          \
    put_back(&s);                                                                                 \
  }

// The three steps of an opcode that the dispatch uses (interp816_exec.cpp).
#define INTERP816_STEPS(prefix, opcode)                                              \
  template int prefix##_step<false, false, opcode>(InterpCpu *, uint16_t, uint32_t); \
  template int prefix##_step<true, false, opcode>(InterpCpu *, uint16_t, uint32_t);  \
  template int prefix##_step<true, true, opcode>(InterpCpu *, uint16_t, uint32_t);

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
