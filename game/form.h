// The form of a translated game routine: the few helpers every routine is
// written with, so that a routine reads like its 65816 listing.
//
// A routine is a body over one record, Rt<Bank>: the CPU state and the host
// locals of one run (entry S, entry frame kind, expected return address).
// The body is a template on its program bank, so one body gives both mirror
// twins (bank $00 and $80, $01 and $81, ...); the routine functions named
// after the routine (bank_00_8237_M0X0, ...) and the mode-independent
// aliases (bank_00_8237) are stamped out by FORM_FUNCTION and FORM_ALIAS.
//
// Shape of a body:
//   template <uint8_t B> uint32_t claim_81DD(CpuState *cpu) {
//     auto f = Rt<B>::begin(cpu);                 // prologue
//     FORM_BLOCK(f, 0x81DD, 8);                   // block start, base cycles
//     f.lda16(f.lng(0x000044));                   // LDA $000044
//     if (f.bne()) goto ret;                      // BNE $81E8
//     ...
//   ret:
//     FORM_BLOCK(f, 0x81E8, 6);
//     return f.rts(0x81E8);                       // RTS
//   }
//
// Every exit of a body goes through the record: a block start that yields,
// a call whose result is not 0 (FORM_TRY), a tail jump, a return. Each one
// pops the routine's own call-name entry exactly once. Nothing here has a
// destructor: the watchdog leaves a frame by a long jump.
//
// Three sets of rules share these helpers. They differ only where noted:
//   - FrameCoreRules (frame core, asset loading): returns decided by the
//     runtime's return epilogue as it stands;
//   - SplitReturnRules (menus, two-kart screens, object timeline): a return
//     whose stack pointer lies exactly 32 KiB from the entry S counts as
//     lying above it;
//   - tail jumps: jump() picks the target's variant by the live widths,
//     jump_to() enters the variant the translation names without testing;
//     table jumps likewise (jump_table / jump_table_own).
#pragma once
#include <cstdint>
#include <type_traits>

#include "console/cpu/alu65816.h"
#include "game/korvex_dispatch.h"
#include "runtime/cpu_bus.h"
#include "runtime/cpu_state.h"
#include "runtime/dispatch.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_tier.h"
#include "runtime/korvex_stack.h"
#include "runtime/watchdog.h"

namespace form {

// What a call helper returns when the routine goes on after the call; any
// other value is the routine's result (possibly 0: a skip count of 1 ends
// the caller with an ordinary return). No result takes this value.
constexpr uint32_t kNext = 0xFFFFFFFFu;

// Slots of a dispatch row and of a Target, by (M << 1) | X.
enum Mode : int { kM0X0 = 0, kM0X1 = 1, kM1X0 = 2, kM1X1 = 3 };

inline int live_mode(const CpuState *cpu) { return (cpu->m & 1) << 1 | (cpu->xflag & 1); }

// A call or jump target as the translation names it: its 24-bit address and
// the routine functions of its translated modes. A target without any
// function (not translated yet) is run by the interpreter.
struct Target {
  uint32_t pc;
  KorvexRoutine fn[4];
};

constexpr Target interp(uint32_t pc) { return Target{pc & 0xFFFFFF, {nullptr, nullptr, nullptr, nullptr}}; }
constexpr Target variant(uint32_t pc, Mode mode, KorvexRoutine fn) {
  Target t = interp(pc);
  t.fn[mode] = fn;
  return t;
}
constexpr bool translated(const Target &t) { return t.fn[0] || t.fn[1] || t.fn[2] || t.fn[3]; }

// The function of a mirror pair that belongs to bank B.
template <uint8_t B>
constexpr KorvexRoutine twin(KorvexRoutine low_bank, KorvexRoutine high_bank) {
  return (B & 0x80) ? high_bank : low_bank;
}

// A memory operand: 24-bit address of its low byte. Direct-page and stack
// operands keep a word inside bank $00; the other forms carry into the next
// bank.
struct Ea {
  uint32_t a24;
  bool bank0;
};

struct FrameCoreRules {
  static constexpr bool kHalfWrapIsAbove = false;
};
struct SplitReturnRules {
  static constexpr bool kHalfWrapIsAbove = true;
};

// What FORM_RESUMABLE's switch gets for an entry from the start (no block
// address takes this value).
constexpr uint32_t kFromStart = 0xFFFFFFFFu;

template <uint8_t Bank, typename Rules = FrameCoreRules>
struct Rt {
  CpuState *cpu;
  KorvexFrame fr;
  // The routine function of a resumable body (FORM_FUNCTION_RESUMABLE),
  // else null; the block it is entered again at, else kFromStart.
  KorvexResumable self = nullptr;
  uint32_t resume_at = kFromStart;

  static constexpr uint8_t kBank = Bank;
  static constexpr uint32_t at(uint16_t addr) { return (uint32_t)Bank << 16 | addr; }

  // Body prologue: entry S and frame kind (a pending tail-call context
  // replaces them), the expected return address, the entry S into the
  // routine's own slot. The first block's checks follow in FORM_BLOCK. A
  // resumable routine entered again at a block takes its frame as it stood
  // instead.
  static Rt begin(CpuState *c) {
    Rt f{c, {}, nullptr, kFromStart};
    if (__builtin_expect(g_korvex_glue.resumable_entry != nullptr, 0)) {
      f.self = g_korvex_glue.resumable_entry;
      g_korvex_glue.resumable_entry = nullptr;
      if (cpu_resume_prologue_quick(c, f.self, &f.fr, &f.resume_at)) return f;
    }
    cpu_body_prologue(c, &f.fr);
    return f;
  }
  // Whether this run of the body is one entered again at a block.
  bool resuming() const { return resume_at != kFromStart; }

  // ---- Blocks and time ----

  // Watchdog, deadline test (yield to addr), then the block's base cycles at
  // this bank's clocks per cycle. Non-zero: the routine returns it.
  uint32_t block(uint16_t addr, uint32_t cycles) { return cpu_block_begin(cpu, at(addr), cycles); }
  // A block of a resumable body (FORM_POINT): as block(); a deadline here
  // offers the next slice to enter the routine again at addr.
  uint32_t point(uint16_t addr, uint32_t cycles) {
    return cpu_block_begin_resumable(cpu, at(addr), cycles, &fr, self);
  }
  // A block that is no resume point (the routine's description names no
  // address for it, so the interpreter must never be asked to resume
  // there): the watchdog and the block's time, without a deadline test.
  void step(uint32_t cycles) { cpu_block_charge(cpu, Bank, cycles); }
  // One conditional cycle (direct page with D's low byte set, page crossing,
  // taken branch).
  void extra() { cpu_charge_extra(cpu, Bank); }
  bool taken(bool cond) {
    if (cond) extra();
    return cond;
  }
  bool bne() { return taken(!cpu->z); }
  bool beq() { return taken(cpu->z != 0); }
  bool bcc() { return taken(!cpu->c); }
  bool bcs() { return taken(cpu->c != 0); }
  bool bpl() { return taken(!cpu->n); }
  bool bmi() { return taken(cpu->n != 0); }
  bool bvc() { return taken(!cpu->v); }
  bool bvs() { return taken(cpu->v != 0); }

  // ---- Operands ----

  Ea dp_at(uint16_t offset) {
    if (cpu->d & 0xFF) extra();
    return Ea{(uint16_t)(cpu->d + offset), true};
  }
  Ea dp(uint8_t off) { return dp_at(off); }
  Ea dpx(uint8_t off) { return dp_at((uint16_t)(off + cpu->x)); }
  Ea dpy(uint8_t off) { return dp_at((uint16_t)(off + cpu->y)); }
  Ea abs(uint16_t addr) const { return Ea{(uint32_t)cpu->db << 16 | addr, false}; }
  // Absolute indexed read: one more cycle when the index leaves the base's
  // page. Writes and read-modify-writes have that cycle in the base count.
  Ea abx(uint16_t base) { return indexed_read(base, cpu->x); }
  Ea aby(uint16_t base) { return indexed_read(base, cpu->y); }
  Ea abx_w(uint16_t base) const { return Ea{(((uint32_t)cpu->db << 16 | base) + cpu->x) & 0xFFFFFF, false}; }
  Ea aby_w(uint16_t base) const { return Ea{(((uint32_t)cpu->db << 16 | base) + cpu->y) & 0xFFFFFF, false}; }
  static constexpr Ea lng(uint32_t a24) { return Ea{a24 & 0xFFFFFF, false}; }
  Ea lngx(uint32_t a24) const { return Ea{(a24 + cpu->x) & 0xFFFFFF, false}; }
  // (dp): DB:pointer; (dp),Y: DB:pointer + Y; [dp] and [dp],Y: 24-bit pointer.
  Ea ind(uint8_t off) {
    Ea p = dp(off);
    return Ea{(uint32_t)cpu->db << 16 | rd16(p), false};
  }
  Ea indy(uint8_t off) {
    Ea p = dp(off);
    return Ea{(((uint32_t)cpu->db << 16 | rd16(p)) + cpu->y) & 0xFFFFFF, false};
  }
  Ea idx(uint8_t off) {
    Ea p = dpx(off);
    return Ea{(uint32_t)cpu->db << 16 | rd16(p), false};
  }
  Ea indl(uint8_t off) {
    Ea p = dp(off);
    return Ea{long_pointer(p), false};
  }
  Ea indly(uint8_t off) {
    Ea p = dp(off);
    return Ea{(long_pointer(p) + cpu->y) & 0xFFFFFF, false};
  }
  Ea sr(uint8_t off) const { return Ea{(uint16_t)(cpu->s + off), true}; }
  Ea sry(uint8_t off) {
    const uint16_t ptr = rd16(sr(off));
    return Ea{(((uint32_t)cpu->db << 16 | ptr) + cpu->y) & 0xFFFFFF, false};
  }

  // ---- Bus ----

  uint8_t rd8(Ea e) { return cpu_read8_paged(cpu, (uint8_t)(e.a24 >> 16), (uint16_t)e.a24); }
  uint16_t rd16(Ea e) {
    if (e.bank0 || (e.a24 & 0xFFFF) != 0xFFFF)
      return cpu_read16_paged(cpu, (uint8_t)(e.a24 >> 16), (uint16_t)e.a24);
    return rd16_across(e);
  }
  // A word whose high byte lies in the next bank: two byte reads. (Apart,
  // so that the usual word read above needs nothing kept across a call.)
  [[gnu::noinline]] uint16_t rd16_across(Ea e) {
    const uint8_t lo = rd8(e);
    return (uint16_t)(lo | rd8(next(e)) << 8);
  }
  void wr8(Ea e, uint8_t v) { cpu_write8(cpu, (uint8_t)(e.a24 >> 16), (uint16_t)e.a24, v); }
  void wr16(Ea e, uint16_t v) {
    if (e.bank0 || (e.a24 & 0xFFFF) != 0xFFFF) {
      cpu_write16(cpu, (uint8_t)(e.a24 >> 16), (uint16_t)e.a24, v);
      return;
    }
    wr8(e, (uint8_t)v);
    wr8(next(e), (uint8_t)(v >> 8));
  }
  // Write-back of a 16-bit read-modify-write: high byte first, as the
  // processor does it.
  void wr16_rmw(Ea e, uint16_t v) {
    wr8(next(e), (uint8_t)(v >> 8));
    wr8(e, (uint8_t)v);
  }

  // ---- Flags ----

  // N and Z from a result; the packed P follows in bits 7 and 1, N's bit
  // taken from the result's top bit as it stands (no test of its own).
  void nz8(uint8_t v) {
    const bool z = v == 0;
    cpu->n = v >> 7;
    cpu->z = z;
    cpu->p = (uint8_t)((cpu->p & 0x7D) | (v & 0x80) | (uint8_t)z << 1);
  }
  void nz16(uint16_t v) {
    const bool z = v == 0;
    cpu->n = (uint8_t)(v >> 15);
    cpu->z = z;
    cpu->p = (uint8_t)((cpu->p & 0x7D) | (v >> 8 & 0x80) | (uint8_t)z << 1);
  }
  void nz8_from(int n, bool z) {
    cpu->n = (uint8_t)n;
    cpu->z = z;
    cpu->p = (uint8_t)((cpu->p & 0x7D) | (n ? 0x80 : 0) | (z ? 0x02 : 0));
  }

  // REP, SEP, PHP, PLP and XCE work on P as a whole: pack it from the flag
  // bytes, change it, unpack it. In native mode a set X flag clears the
  // index registers' high bytes; emulation mode keeps M and X set.
  void rep(uint8_t bits) {
    cpu_mirrors_to_p(cpu);
    set_p((uint8_t)(cpu->p & ~bits));
  }
  void sep(uint8_t bits) {
    cpu_mirrors_to_p(cpu);
    set_p((uint8_t)(cpu->p | bits));
  }
  void set_p(uint8_t p) {
    cpu->p = p;
    cpu_p_to_mirrors(cpu);
    if (cpu->e) {
      cpu->m = cpu->xflag = 1;
      cpu->p |= 0x30;
    }
    if (cpu->xflag) {
      cpu->x &= 0xFF;
      cpu->y &= 0xFF;
    }
  }
  void xce() {
    cpu_mirrors_to_p(cpu);
    const uint8_t carry = cpu->c;
    cpu->c = cpu->e;
    cpu->e = carry;
    set_p((uint8_t)((cpu->p & 0xFE) | cpu->c));
    if (cpu->e) cpu->s = (uint16_t)(0x0100 | (cpu->s & 0xFF));
  }
  void php() {
    cpu_mirrors_to_p(cpu);
    push8(cpu->p);
  }
  void plp() { set_p(pull8()); }

  // ---- Registers ----
  // A result lands in A as the live M flag says: with M set only the low
  // byte changes. Index registers hold 8-bit values while the live X flag is
  // set. N and Z come from the result at the instruction's own width.

  void set_a(uint16_t v) { cpu->a = (cpu->m & 1) ? (uint16_t)((cpu->a & 0xFF00) | (v & 0xFF)) : v; }
  void set_x(uint16_t v) { cpu->x = (cpu->xflag & 1) ? (uint16_t)(v & 0xFF) : v; }
  void set_y(uint16_t v) { cpu->y = (cpu->xflag & 1) ? (uint16_t)(v & 0xFF) : v; }
  uint8_t a8() const { return (uint8_t)cpu->a; }

  void lda8(uint8_t v) {
    set_a(v);
    nz8(v);
  }
  void lda16(uint16_t v) {
    set_a(v);
    nz16(v);
  }
  void lda8(Ea e) { lda8(rd8(e)); }
  void lda16(Ea e) { lda16(rd16(e)); }
  void ldx8(uint8_t v) {
    set_x(v);
    nz8(v);
  }
  void ldx16(uint16_t v) {
    set_x(v);
    nz16(v);
  }
  void ldx8(Ea e) { ldx8(rd8(e)); }
  void ldx16(Ea e) { ldx16(rd16(e)); }
  void ldy8(uint8_t v) {
    set_y(v);
    nz8(v);
  }
  void ldy16(uint16_t v) {
    set_y(v);
    nz16(v);
  }
  void ldy8(Ea e) { ldy8(rd8(e)); }
  void ldy16(Ea e) { ldy16(rd16(e)); }

  void sta8(Ea e) { wr8(e, (uint8_t)cpu->a); }
  void sta16(Ea e) { wr16(e, cpu->a); }
  void stx8(Ea e) { wr8(e, (uint8_t)cpu->x); }
  void stx16(Ea e) { wr16(e, cpu->x); }
  void sty8(Ea e) { wr8(e, (uint8_t)cpu->y); }
  void sty16(Ea e) { wr16(e, cpu->y); }
  void stz8(Ea e) { wr8(e, 0); }
  void stz16(Ea e) { wr16(e, 0); }

  // Transfers into an index register and index steps work at the live X
  // width, value and flags alike.
  void to_index(uint16_t *reg, uint16_t v) {
    if (cpu->xflag & 1) {
      *reg = (uint8_t)v;
      nz8((uint8_t)v);
    } else {
      *reg = v;
      nz16(v);
    }
  }
  void tax() { to_index(&cpu->x, cpu->a); }
  void tay() { to_index(&cpu->y, cpu->a); }
  void txy() { to_index(&cpu->y, cpu->x); }
  void tyx() { to_index(&cpu->x, cpu->y); }
  void tsx() { to_index(&cpu->x, cpu->s); }
  void inx() { to_index(&cpu->x, (uint16_t)(cpu->x + 1)); }
  void iny() { to_index(&cpu->y, (uint16_t)(cpu->y + 1)); }
  void dex() { to_index(&cpu->x, (uint16_t)(cpu->x - 1)); }
  void dey() { to_index(&cpu->y, (uint16_t)(cpu->y - 1)); }
  void txa8() { lda8((uint8_t)cpu->x); }
  void txa16() { lda16(cpu->x); }
  void tya8() { lda8((uint8_t)cpu->y); }
  void tya16() { lda16(cpu->y); }
  void txs() { cpu->s = cpu->e ? (uint16_t)(0x0100 | (cpu->x & 0xFF)) : cpu->x; }
  // TCS, TSC, TCD and TDC move all 16 bits whatever the widths.
  void tcs() { cpu->s = cpu->e ? (uint16_t)(0x0100 | (cpu->a & 0xFF)) : cpu->a; }
  void tsc() {
    cpu->a = cpu->s;
    nz16(cpu->a);
  }
  void tcd() {
    cpu->d = cpu->a;
    nz16(cpu->d);
  }
  void tdc() {
    cpu->a = cpu->d;
    nz16(cpu->a);
  }
  void xba() {
    cpu->a = (uint16_t)(cpu->a >> 8 | cpu->a << 8);
    nz8((uint8_t)cpu->a);
  }
  // CLC and SEC: the carry byte only (P is packed when it is needed whole).
  void clc() { cpu->c = 0; }
  void sec() { cpu->c = 1; }

  // ---- Arithmetic and logic on A ----

  void and8(uint8_t v) { lda8((uint8_t)(cpu->a & v)); }
  void and16(uint16_t v) { lda16((uint16_t)(cpu->a & v)); }
  void ora8(uint8_t v) { lda8((uint8_t)(cpu->a | v)); }
  void ora16(uint16_t v) { lda16((uint16_t)(cpu->a | v)); }
  void eor8(uint8_t v) { lda8((uint8_t)(cpu->a ^ v)); }
  void eor16(uint16_t v) { lda16((uint16_t)(cpu->a ^ v)); }
  void and8(Ea e) { and8(rd8(e)); }
  void and16(Ea e) { and16(rd16(e)); }
  void ora8(Ea e) { ora8(rd8(e)); }
  void ora16(Ea e) { ora16(rd16(e)); }
  void eor8(Ea e) { eor8(rd8(e)); }
  void eor16(Ea e) { eor16(rd16(e)); }

  // CMP, CPX, CPY: C = no borrow, N and Z from the difference.
  void cmp8(uint16_t reg, uint8_t v) {
    const int r = (reg & 0xFF) - v;
    cpu->c = r >= 0;
    nz8((uint8_t)r);
  }
  void cmp16(uint16_t reg, uint16_t v) {
    const int r = reg - v;
    cpu->c = r >= 0;
    nz16((uint16_t)r);
  }
  void cmp8(uint8_t v) { cmp8(cpu->a, v); }
  void cmp16(uint16_t v) { cmp16(cpu->a, v); }
  void cmp8(Ea e) { cmp8(cpu->a, rd8(e)); }
  void cmp16(Ea e) { cmp16(cpu->a, rd16(e)); }
  void cpx8(uint8_t v) { cmp8(cpu->x, v); }
  void cpx16(uint16_t v) { cmp16(cpu->x, v); }
  void cpy8(uint8_t v) { cmp8(cpu->y, v); }
  void cpy16(uint16_t v) { cmp16(cpu->y, v); }
  void cpx8(Ea e) { cmp8(cpu->x, rd8(e)); }
  void cpx16(Ea e) { cmp16(cpu->x, rd16(e)); }
  void cpy8(Ea e) { cmp8(cpu->y, rd8(e)); }
  void cpy16(Ea e) { cmp16(cpu->y, rd16(e)); }

  // BIT: an immediate operand sets Z only; a memory operand also N and V
  // from its top two bits.
  void bit8(uint8_t imm) { nz8_from(cpu->n, ((cpu->a & imm) & 0xFF) == 0); }
  void bit16(uint16_t imm) { nz8_from(cpu->n, (cpu->a & imm) == 0); }
  void bit8(Ea e) {
    const uint8_t v = rd8(e);
    cpu->v = v >> 6 & 1;
    nz8_from(v >> 7, ((cpu->a & v) & 0xFF) == 0);
  }
  void bit16(Ea e) {
    const uint16_t v = rd16(e);
    cpu->v = v >> 14 & 1;
    nz8_from(v >> 15, (cpu->a & v) == 0);
  }

  // ADC and SBC, binary or decimal by the D flag.
  void adc8(uint8_t value) { sum8(alu816_adc8(a8(), value, cpu->c, cpu->dflag)); }
  void adc16(uint16_t value) { sum16(alu816_adc16(cpu->a, value, cpu->c, cpu->dflag)); }
  void sbc8(uint8_t value) { sum8(alu816_sbc8(a8(), value, cpu->c, cpu->dflag)); }
  void sbc16(uint16_t value) { sum16(alu816_sbc16(cpu->a, value, cpu->c, cpu->dflag)); }
  // C and V from the arithmetic; the value lands in A like a load.
  void sum8(Alu816Result r) {
    cpu->c = r.c;
    cpu->v = r.v;
    lda8((uint8_t)r.value);
  }
  void sum16(Alu816Result r) {
    cpu->c = r.c;
    cpu->v = r.v;
    lda16(r.value);
  }
  void adc8(Ea e) { adc8(rd8(e)); }
  void adc16(Ea e) { adc16(rd16(e)); }
  void sbc8(Ea e) { sbc8(rd8(e)); }
  void sbc16(Ea e) { sbc16(rd16(e)); }

  // ---- Increments, decrements, shifts (A or memory) ----

  uint8_t inc8v(uint8_t v) { return nzr8((uint8_t)(v + 1)); }
  uint16_t inc16v(uint16_t v) { return nzr16((uint16_t)(v + 1)); }
  uint8_t dec8v(uint8_t v) { return nzr8((uint8_t)(v - 1)); }
  uint16_t dec16v(uint16_t v) { return nzr16((uint16_t)(v - 1)); }
  uint8_t asl8v(uint8_t v) {
    cpu->c = v >> 7;
    return nzr8((uint8_t)(v << 1));
  }
  uint16_t asl16v(uint16_t v) {
    cpu->c = v >> 15;
    return nzr16((uint16_t)(v << 1));
  }
  uint8_t lsr8v(uint8_t v) {
    cpu->c = v & 1;
    return nzr8((uint8_t)(v >> 1));
  }
  uint16_t lsr16v(uint16_t v) {
    cpu->c = v & 1;
    return nzr16((uint16_t)(v >> 1));
  }
  uint8_t rol8v(uint8_t v) {
    const uint8_t in = cpu->c;
    cpu->c = v >> 7;
    return nzr8((uint8_t)(v << 1 | in));
  }
  uint16_t rol16v(uint16_t v) {
    const uint16_t in = cpu->c;
    cpu->c = v >> 15;
    return nzr16((uint16_t)(v << 1 | in));
  }
  uint8_t ror8v(uint8_t v) {
    const uint8_t in = cpu->c;
    cpu->c = v & 1;
    return nzr8((uint8_t)(v >> 1 | in << 7));
  }
  uint16_t ror16v(uint16_t v) {
    const uint16_t in = cpu->c;
    cpu->c = v & 1;
    return nzr16((uint16_t)(v >> 1 | in << 15));
  }

  void inc_a8() { set_a(inc8v(a8())); }
  void inc_a16() { set_a(inc16v(cpu->a)); }
  void dec_a8() { set_a(dec8v(a8())); }
  void dec_a16() { set_a(dec16v(cpu->a)); }
  void asl_a8() { set_a(asl8v(a8())); }
  void asl_a16() { set_a(asl16v(cpu->a)); }
  void lsr_a8() { set_a(lsr8v(a8())); }
  void lsr_a16() { set_a(lsr16v(cpu->a)); }
  void rol_a8() { set_a(rol8v(a8())); }
  void rol_a16() { set_a(rol16v(cpu->a)); }
  void ror_a8() { set_a(ror8v(a8())); }
  void ror_a16() { set_a(ror16v(cpu->a)); }

  void inc8(Ea e) { wr8(e, inc8v(rd8(e))); }
  void inc16(Ea e) { wr16_rmw(e, inc16v(rd16(e))); }
  void dec8(Ea e) { wr8(e, dec8v(rd8(e))); }
  void dec16(Ea e) { wr16_rmw(e, dec16v(rd16(e))); }
  void asl8(Ea e) { wr8(e, asl8v(rd8(e))); }
  void asl16(Ea e) { wr16_rmw(e, asl16v(rd16(e))); }
  void lsr8(Ea e) { wr8(e, lsr8v(rd8(e))); }
  void lsr16(Ea e) { wr16_rmw(e, lsr16v(rd16(e))); }
  void rol8(Ea e) { wr8(e, rol8v(rd8(e))); }
  void rol16(Ea e) { wr16_rmw(e, rol16v(rd16(e))); }
  void ror8(Ea e) { wr8(e, ror8v(rd8(e))); }
  void ror16(Ea e) { wr16_rmw(e, ror16v(rd16(e))); }
  // TSB and TRB: Z from A AND memory, then the bits of A set or cleared.
  void tsb8(Ea e) {
    const uint8_t v = rd8(e);
    nz8_from(cpu->n, (v & cpu->a & 0xFF) == 0);
    wr8(e, (uint8_t)(v | cpu->a));
  }
  void tsb16(Ea e) {
    const uint16_t v = rd16(e);
    nz8_from(cpu->n, (v & cpu->a) == 0);
    wr16_rmw(e, (uint16_t)(v | cpu->a));
  }
  void trb8(Ea e) {
    const uint8_t v = rd8(e);
    nz8_from(cpu->n, (v & cpu->a & 0xFF) == 0);
    wr8(e, (uint8_t)(v & ~cpu->a));
  }
  void trb16(Ea e) {
    const uint16_t v = rd16(e);
    nz8_from(cpu->n, (v & cpu->a) == 0);
    wr16_rmw(e, (uint16_t)(v & ~cpu->a));
  }

  // ---- Stack (bank $00) ----

  void push8(uint8_t v) {
    cpu_write8(cpu, 0, cpu->s, v);
    cpu->s = cpu->e ? (uint16_t)(0x0100 | ((cpu->s - 1) & 0xFF)) : (uint16_t)(cpu->s - 1);
  }
  void push16(uint16_t v) {
    push8((uint8_t)(v >> 8));
    push8((uint8_t)v);
  }
  uint8_t pull8() {
    cpu->s = cpu->e ? (uint16_t)(0x0100 | ((cpu->s + 1) & 0xFF)) : (uint16_t)(cpu->s + 1);
    return cpu_read8(cpu, 0, cpu->s);
  }
  uint16_t pull16() {
    const uint8_t lo = pull8();
    return (uint16_t)(lo | pull8() << 8);
  }
  void pha8() { push8((uint8_t)cpu->a); }
  void pha16() { push16(cpu->a); }
  void phx8() { push8((uint8_t)cpu->x); }
  void phx16() { push16(cpu->x); }
  void phy8() { push8((uint8_t)cpu->y); }
  void phy16() { push16(cpu->y); }
  void phb() { push8(cpu->db); }
  void phk() { push8(cpu->pb); }
  void phd() { push16(cpu->d); }
  void pla8() { lda8(pull8()); }
  void pla16() { lda16(pull16()); }
  void plx8() { ldx8(pull8()); }
  void plx16() { ldx16(pull16()); }
  void ply8() { ldy8(pull8()); }
  void ply16() { ldy16(pull16()); }
  void plb() {
    cpu->db = pull8();
    nz8(cpu->db);
  }
  void pld() {
    cpu->d = pull16();
    nz16(cpu->d);
  }

  // ---- Calls ----
  // The call's cycles belong to the block that ends with it; the next block
  // starts after the call. Each returns kNext when the callee returned
  // normally; anything else has popped this routine's entry and is the
  // routine's result (FORM_TRY returns it).

  // JSR abs at site: pushes site + 2, frame kind 2.
  uint32_t jsr(uint16_t site, const Target &t) {
    const uint16_t ret = (uint16_t)(site + 2);
    push8((uint8_t)(ret >> 8));
    push8((uint8_t)ret);
    cpu->host_return_valid = 2;
    return after_call(call(t, at(site), 2));
  }
  // JSL long at site: pushes PB and site + 3, frame kind 3, PB = the
  // target's bank during the call and this routine's again after it.
  uint32_t jsl(uint16_t site, const Target &t) {
    const uint16_t ret = (uint16_t)(site + 3);
    const uint8_t pb = cpu->pb;
    push8(pb);
    push8((uint8_t)(ret >> 8));
    push8((uint8_t)ret);
    cpu->pb = (uint8_t)(t.pc >> 16);
    cpu->host_return_valid = 3;
    const uint32_t r = call(t, at(site), 3);
    cpu->pb = pb;
    return after_call(r);
  }
  // JSR (abs,X) through the runtime's dispatch.
  uint32_t jsr_x(uint16_t site, uint16_t table) {
    return after_call(cpu_dispatch_call_pc(cpu, (uint32_t)cpu->pb << 16 | table_word(table), at(site)));
  }
  // JSR (abs,X) whose first n entries (X = 0, 2, ..., 2n - 2) the
  // translation resolved; other index values run the table's target in the
  // interpreter.
  uint32_t jsr_x(uint16_t site, uint16_t table, const Target *entries, uint32_t n) {
    if (!(cpu->x & 1) && cpu->x / 2u < n) return jsr(site, entries[cpu->x / 2]);
    const uint32_t target = (uint32_t)cpu->pb << 16 | table_word(table);
    const uint16_t ret = (uint16_t)(site + 2);
    push8((uint8_t)(ret >> 8));
    push8((uint8_t)ret);
    cpu->host_return_valid = 2;
    return after_call(interp_tier_run_call_frame(cpu, target, at(site), 2, nullptr));
  }
  // The same for tables whose translation runs entry X / 2 (rounded down)
  // for every X below 2n, odd values included; larger values run the
  // table's target in the interpreter.
  uint32_t jsr_x_halved(uint16_t site, uint16_t table, const Target *entries, uint32_t n) {
    if (cpu->x < 2 * n) return jsr(site, entries[cpu->x / 2]);
    return jsr_x(site, table, entries, 0);
  }

  // ---- Tail jumps ----
  // Each returns the routine's result; the routine's entry is popped.

  // JMP, BRA or JML to t: the live widths pick t's variant, which takes over
  // this routine's return frame. Live widths without a variant, or a target
  // not translated yet, go to the interpreter. JML sets PB first.
  uint32_t jump(uint16_t site, const Target &t) { return tail(at(site), t); }
  uint32_t jml(uint16_t site, const Target &t) {
    cpu->pb = (uint8_t)(t.pc >> 16);
    return tail(at(site), t);
  }
  // The same entering fn as the translation names it, without testing the
  // live widths.
  uint32_t jump_to(KorvexRoutine fn) {
    cpu->host_return_valid = fr.kind;
    cpu_tailcall_inherit_return_context(fr.entry_s, fr.kind);
    const uint32_t r = fn(cpu);
    KorvexStackPop();
    return r;
  }
  // A jump to code without a translation: pop, then the interpreter runs
  // the target for this routine's frame.
  uint32_t jump_interp(uint16_t site, uint32_t target) {
    cpu->host_return_valid = fr.kind;
    KorvexStackPop();
    return interp_tier_dispatch_tail(cpu, target & 0xFFFFFF, at(site), fr.entry_s, fr.kind);
  }
  // The same with the dispatch made before the pop.
  uint32_t jump_interp_then_pop(uint16_t site, uint32_t target) {
    cpu->host_return_valid = fr.kind;
    const uint32_t r = interp_tier_dispatch_tail(cpu, target & 0xFFFFFF, at(site), fr.entry_s, fr.kind);
    KorvexStackPop();
    return r;
  }
  // The interpreter executes the jump instruction at site itself and runs
  // on until the code returns past this routine's frame.
  uint32_t jump_balanced(uint16_t site) {
    KorvexStackPop();
    return interp_tier_dispatch_balanced(cpu, at(site), at(site), fr.entry_s, fr.kind);
  }
  // JMP (abs,X) whose first n entries the translation resolved: those take
  // jump(); other index values jump to the table's word in the interpreter.
  uint32_t jump_table(uint16_t site, uint16_t table, const Target *entries, uint32_t n) {
    cpu->host_return_valid = fr.kind;
    if (!(cpu->x & 1) && cpu->x / 2u < n) return tail(at(site), entries[cpu->x / 2]);
    return jump_interp(site, (uint32_t)cpu->pb << 16 | table_word(table));
  }
  // The same for tables whose translation takes entry X / 2 (rounded down)
  // for every X below 2n, odd values included; larger values jump to the
  // table's word in the interpreter.
  uint32_t jump_table_halved(uint16_t site, uint16_t table, const Target *entries, uint32_t n) {
    cpu->host_return_valid = fr.kind;
    if (cpu->x < 2 * n) return tail(at(site), entries[cpu->x / 2]);
    return jump_interp(site, (uint32_t)cpu->pb << 16 | table_word(table));
  }
  // The table jump of routines that enter a resolved entry's variant for
  // their own mode: only while the live mode is own_mode; an index past the
  // n entries pops first and jumps to the table's word.
  uint32_t jump_table_own(uint16_t site, uint16_t table, const Target *entries, uint32_t n, Mode own_mode) {
    cpu->host_return_valid = fr.kind;
    if (cpu->x >= 2 * n) return jump_interp(site, (uint32_t)cpu->pb << 16 | table_word(table));
    const Target &t = entries[cpu->x / 2];
    if (live_mode(cpu) == own_mode && t.fn[own_mode]) return jump_to(t.fn[own_mode]);
    const uint32_t r = interp_tier_dispatch_tail(cpu, t.pc, at(site), fr.entry_s, fr.kind);
    KorvexStackPop();
    return r;
  }

  // ---- Returns ----

  uint32_t rts(uint16_t site) { return ret(site, 2); }
  uint32_t rtl(uint16_t site) { return ret(site, 3); }

  // ---- Internals ----

  uint32_t call(const Target &t, uint32_t site24, uint8_t kind) {
    if (KorvexRoutine fn = t.fn[live_mode(cpu)]) return fn(cpu);
    return interp_tier_run_call_frame(cpu, t.pc, site24, kind, nullptr);
  }
  static uint32_t after_call(uint32_t r) {
    if (!r) return kNext;
    KorvexStackPop();
    return r - 1;
  }
  uint32_t tail(uint32_t site24, const Target &t) {
    if (!translated(t)) return jump_interp((uint16_t)site24, t.pc);
    cpu->host_return_valid = fr.kind;
    uint32_t r;
    if (KorvexRoutine fn = t.fn[live_mode(cpu)]) {
      cpu_tailcall_inherit_return_context(fr.entry_s, fr.kind);
      r = fn(cpu);
    } else {
      // The interpreter gets the frame as arguments: no context is left
      // pending for whatever routine it enters next.
      r = interp_tier_dispatch_tail(cpu, t.pc, site24, fr.entry_s, fr.kind);
    }
    KorvexStackPop();
    return r;
  }
  uint16_t table_word(uint16_t table) {
    return cpu_read16(cpu, cpu->pb, (uint16_t)(table + cpu->x));
  }
  Ea indexed_read(uint16_t base, uint16_t index) {
    const uint16_t a16 = (uint16_t)(base + index);
    if ((a16 >> 8) != (base >> 8)) extra();
    return Ea{(((uint32_t)cpu->db << 16 | base) + index) & 0xFFFFFF, false};
  }
  static Ea next(Ea e) {
    return Ea{e.bank0 ? (uint16_t)(e.a24 + 1) : (e.a24 + 1) & 0xFFFFFF, e.bank0};
  }
  uint32_t long_pointer(Ea p) {
    const uint16_t lo = rd16(p);
    const uint8_t bank = rd8(Ea{(uint16_t)(p.a24 + 2), true});
    return (uint32_t)bank << 16 | lo;
  }
  uint8_t nzr8(uint8_t v) {
    nz8(v);
    return v;
  }
  uint16_t nzr16(uint16_t v) {
    nz16(v);
    return v;
  }
  uint32_t ret(uint16_t site, int size) {
    if constexpr (Rules::kHalfWrapIsAbove) {
      if ((uint16_t)(cpu->s - fr.entry_s) == 0x8000) return ret_half_wrap(site, size);
    }
    return cpu_return_epilogue(cpu, &fr, at(site), size);
  }
  // A return whose S before the pull lies exactly 32 KiB from the entry S,
  // under the rules that count that as above the entry S.
  uint32_t ret_half_wrap(uint16_t site, int size) {
    const uint16_t s0 = cpu->s;
    const uint8_t lo = pull8();
    const uint8_t hi = pull8();
    const uint8_t bank = size == 3 ? pull8() : cpu->pb;
    const uint32_t target = (uint32_t)bank << 16 | (uint16_t)((hi << 8 | lo) + 1);
    const int skip = cpu_resolve_ancestor_skip(s0);
    if (skip >= 0) {
      KorvexStackPop();
      return (uint32_t)skip;
    }
    if (interp_bridge_return_targets_owner(s0, cpu->s)) {
      KorvexStackPopYield();
      return interp_bridge_lle_yield_unwind(cpu, target);
    }
    KorvexStackPop();
    return cpu_dispatch_pc_from(cpu, target, (uint16_t)(fr.entry_s + size), at(site));
  }
};

static_assert(std::is_trivially_destructible_v<Rt<0x00>>, "a translated frame has no destructor");
static_assert(std::is_trivially_destructible_v<Target>, "a translated frame has no destructor");

// ---- Routine functions and aliases ----

// Entry steps of a routine function, then its body.
template <uint8_t Bank, uint16_t Addr>
inline uint32_t run(CpuState *cpu, const char *name, uint32_t (*body)(CpuState *)) {
  if (uint32_t r = cpu_routine_enter(cpu, name, (uint32_t)Bank << 16 | Addr)) return r;
  return body(cpu);
}

// Entry steps that also yield while the frame scheduler's slices run, so
// that under the scheduler the interpreter always runs the routine.
template <uint8_t Bank, uint16_t Addr>
inline uint32_t run_gated(CpuState *cpu, const char *name, uint32_t (*body)(CpuState *)) {
  g_last_korvex_func = name;
  KorvexStackPush(name);
  cpu_dbg_funcname(name);
  const bool deadline = interp_bridge_lle_master_deadline_reached(cpu);
  if (deadline || interp_bridge_in_lle_scheduler()) {
    KorvexStackPopYield();
    return interp_bridge_lle_yield_unwind(cpu, (uint32_t)Bank << 16 | Addr);
  }
  return body(cpu);
}

// Entry steps of a routine function whose body is resumable
// (FORM_RESUMABLE): the body's prologue learns its routine function.
template <uint8_t Bank, uint16_t Addr>
inline uint32_t run_resumable(CpuState *cpu, const char *name, uint32_t (*body)(CpuState *), KorvexResumable self) {
  if (uint32_t r = cpu_routine_enter_resumable(cpu, name, (uint32_t)Bank << 16 | Addr, self)) return r;
  g_korvex_glue.resumable_entry = self;
  return body(cpu);
}

// Mode-independent alias: the variant for the live widths, else the
// interpreter; a result other than 0 is fatal.
inline uint32_t alias(CpuState *cpu, const char *name, uint32_t pc, KorvexRoutine m0x0, KorvexRoutine m0x1,
                      KorvexRoutine m1x0, KorvexRoutine m1x1) {
  const KorvexRoutine fns[4] = {m0x0, m0x1, m1x0, m1x1};
  const KorvexRoutine fn = fns[live_mode(cpu)];
  const uint32_t r = fn ? fn(cpu) : interp_tier_dispatch(cpu, pc & 0xFFFFFF);
  if (r) korvex_alias_leak(r, name);
  return 0;
}

}  // namespace form

// Starts a block; returns from the routine when it yields.
#define FORM_BLOCK(f, addr, cycles)                                      \
  do {                                                                   \
    if (uint32_t form_r_ = (f).block((addr), (cycles))) return form_r_; \
  } while (0)

// A resumable body: one whose every value lives in the CPU state and
// memory (no host local carries a value from one block to the next, and
// nothing runs between the prologue and the first block), whose blocks are
// FORM_POINTs. A deadline at a FORM_POINT lets the next slice enter the
// routine there again rather than interpret the rest of it, when the
// routine was called straight from the slice's interpreted code (see
// KorvexResume in runtime/korvex_stack.h). The body's blocks follow as one
// statement:
//   auto f = Rt<B>::begin(cpu);
//   FORM_RESUMABLE(f) {
//     FORM_POINT(f, 0x9000, 6);
//     ...
//   }
// Entering a block from outside jumps over the statements before it, so
// the compiler refuses a body with an initialised local in between.
#define FORM_RESUMABLE(f) switch ((f).resume_at) default:

// A block of a resumable body: FORM_BLOCK, and a point where the routine
// may be entered again.
#define FORM_POINT(f, addr, cycles)                                         \
  [[fallthrough]];                                                          \
  case (addr):                                                              \
  do {                                                                      \
    if (uint32_t form_r_ = (f).point((addr), (cycles))) return form_r_;    \
  } while (0)

// Starts a block at which the routine does not yield: where the routine's
// description gives no block starts, only the routine's own address and the
// addresses it names are resume points (the interpreter resumes the
// cartridge's code there, whose layout a listing rebuilt from the
// instructions may not match). The block's time is charged all the same.
#define FORM_STEP(f, cycles) (f).step(cycles)

// Makes a call; returns from the routine unless the callee returned
// normally.
#define FORM_TRY(call)                                                   \
  do {                                                                   \
    if (uint32_t form_r_ = (call); form_r_ != ::form::kNext) return form_r_; \
  } while (0)

// The routine function bank_BB_AAAA_MiXj running body<0xBB>.
#define FORM_FUNCTION(bank, addr, mode, body)                                                      \
  uint32_t bank_##bank##_##addr##_##mode(CpuState *cpu) {                                         \
    return ::form::run<0x##bank, 0x##addr>(cpu, "bank_" #bank "_" #addr "_" #mode, body<0x##bank>); \
  }

// The routine function bank_BB_AAAA_MiXj of a resumable body.
#define FORM_FUNCTION_RESUMABLE(bank, addr, mode, body)                                          \
  uint32_t bank_##bank##_##addr##_##mode(CpuState *cpu) {                                       \
    return ::form::run_resumable<0x##bank, 0x##addr>(cpu, "bank_" #bank "_" #addr "_" #mode,    \
                                                     body<0x##bank>, bank_##bank##_##addr##_##mode); \
  }

// The same with entry steps that yield under the frame scheduler.
#define FORM_FUNCTION_GATED(bank, addr, mode, body)                                                      \
  uint32_t bank_##bank##_##addr##_##mode(CpuState *cpu) {                                               \
    return ::form::run_gated<0x##bank, 0x##addr>(cpu, "bank_" #bank "_" #addr "_" #mode, body<0x##bank>); \
  }

// The alias bank_BB_AAAA over the routine functions of its modes (nullptr
// where a mode has none).
#define FORM_ALIAS(bank, addr, m0x0, m0x1, m1x0, m1x1)                                               \
  uint32_t bank_##bank##_##addr(CpuState *cpu) {                                                    \
    return ::form::alias(cpu, "bank_" #bank "_" #addr, 0x##bank##addr, m0x0, m0x1, m1x0, m1x1);      \
  }
