// The SPC700 core over a bus type, shared by the interpreter's two
// instantiations: the audio unit's bus (spc.cpp) and a plain 64 KiB memory
// (spc_flat.cpp). Each compiles only the instructions of its own bus.
// Included by those two files alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/audio/apu.h"
#include "console/audio/spc.h"

// Instruction trace (spc.cpp): (address, opcode) of every instruction while
// QUELLFORGE_SPC_TRACE is set.
namespace spc_trace {
// 0 is off and 1 is on. As run_one tests for nonzero, the first instruction takes the slow path,
// which settles the value.
extern int s_trace_on;  // -1: not looked up yet
// Looks the variable up once and allocates the trace buffer. It must have returned true before
// trace_record, which writes to that buffer unchecked.
bool trace_enabled();
void trace_record(uint16_t pc, uint8_t op);
// Prints the recorded instructions from oldest to newest, then empties the record.
void trace_halt_report(uint16_t pc, uint8_t op);
}  // namespace spc_trace

namespace {

using spc_trace::s_trace_on;
using spc_trace::trace_enabled;
using spc_trace::trace_halt_report;
using spc_trace::trace_record;

// Also does subtraction, when the caller passes the complement of b: a + ~b + C is a - b - (1 -
// C). Adding 0x50 and 0x50 with C clear gives 0xA0, which sets V and N and leaves H and C clear.
[[gnu::always_inline]] inline uint8_t adc8(Spc *s, uint8_t a, uint8_t b) {
  int r = a + b + s->c;
  s->v = (~(a ^ b) & (a ^ r) & 0x80) != 0;
  // H needs the incoming carry, so it has to be worked out before C is overwritten.
  s->h = ((a & 15) + (b & 15) + s->c) > 15;
  s->c = r > 0xFF;
  uint8_t res = (uint8_t)r;
  s->n = res >> 7;
  s->z = res == 0;
  return res;
}

// Joins the processor state to a bus for the length of one instruction. All lasting state is in
// *s; the object itself is made anew by exec_op each time.
template <class Bus>
struct Core {
  Spc *s;
  Bus bus;

  // Every data and operand access goes through the bus, in instruction order, because a read of an
  // I/O register can have effects.
  [[gnu::always_inline]] uint8_t rd(uint16_t adr) { return bus.read(adr); }
  [[gnu::always_inline]] void wr(uint16_t adr, uint8_t v) { bus.write(adr, v); }
  // Consumes one byte of the instruction, so the order of imm calls must follow the order of
  // operand bytes in memory. The address wraps from 0xFFFF to 0.
  [[gnu::always_inline]] uint8_t imm() { return rd(s->pc++); }
  [[gnu::always_inline]] uint16_t abs16() {
    // Separate statements fix the order of the two fetches; a single expression would leave it to
    // the compiler.
    uint8_t lo = imm();
    uint8_t hi = imm();
    return (uint16_t)(lo | hi << 8);
  }
  // The P flag picks page 0 or page 1, so 0x34 means 0x0034 or 0x0134.
  [[gnu::always_inline]] uint16_t dp(uint8_t off) { return (uint16_t)((s->p ? 0x100 : 0) | off); }
  [[gnu::always_inline]] uint16_t rdw_dp(uint8_t off) {
    uint8_t lo = rd(dp(off));
    // The second byte wraps within the page: a word at offset 0xFF takes its high byte from offset
    // 0x00 of the same page.
    uint8_t hi = rd(dp((uint8_t)(off + 1)));
    return (uint16_t)(lo | hi << 8);
  }
  [[gnu::always_inline]] uint16_t rdw(uint16_t adr) {
    uint8_t lo = rd(adr);
    // Unlike rdw_dp this carries into the next page and wraps only at 64 KiB.
    uint8_t hi = rd((uint16_t)(adr + 1));
    return (uint16_t)(lo | hi << 8);
  }
  // The stack lies in 0x100-0x1FF whatever P says. sp points at the next free byte, and its 8 bits
  // wrap within that page.
  [[gnu::always_inline]] void push(uint8_t v) {
    wr((uint16_t)(0x100 | s->sp), v);
    s->sp--;
  }
  [[gnu::always_inline]] uint8_t pop() {
    s->sp++;
    return rd((uint16_t)(0x100 | s->sp));
  }
  [[gnu::always_inline]] void push_pc() {
    // High byte first, so that returns pop the low byte first.
    push((uint8_t)(s->pc >> 8));
    push((uint8_t)s->pc);
  }
  [[gnu::always_inline]] void nz(uint8_t v) {
    s->n = v >> 7;
    s->z = v == 0;
  }
  // The displacement is consumed even when the branch is not taken, and counts from the next
  // instruction: 0xFE at a two-byte branch on 0x0500 gives 0x0502 - 2 = 0x0500.
  [[gnu::always_inline]] void branch(bool take) {
    int8_t rel = (int8_t)imm();
    if (take) {
      s->pc = (uint16_t)(s->pc + rel);
      // Added to the not-taken count that was loaded before dispatch.
      s->op_cycles += 2;
    }
  }

  // Effective addresses of the ALU operand modes.
  [[gnu::always_inline]] uint16_t ea_dp() { return dp(imm()); }
  // The index is added in 8 bits, so the address stays in the page: 0xF0 plus X = 0x20 gives
  // offset 0x10.
  [[gnu::always_inline]] uint16_t ea_dpx() { return dp((uint8_t)(imm() + s->x)); }
  [[gnu::always_inline]] uint16_t ea_dpy() { return dp((uint8_t)(imm() + s->y)); }
  [[gnu::always_inline]] uint16_t ea_abs() { return abs16(); }
  [[gnu::always_inline]] uint16_t ea_absx() { return (uint16_t)(abs16() + s->x); }
  [[gnu::always_inline]] uint16_t ea_absy() { return (uint16_t)(abs16() + s->y); }
  [[gnu::always_inline]] uint16_t ea_ix() { return dp(s->x); }
  // X selects which pointer is read, whereas ea_idpy reads the pointer first and adds Y to the
  // address it holds.
  [[gnu::always_inline]] uint16_t ea_idpx() { return rdw_dp((uint8_t)(imm() + s->x)); }
  [[gnu::always_inline]] uint16_t ea_idpy() { return (uint16_t)(rdw_dp(imm()) + s->y); }

  // OR, AND, EOR, CMP, ADC, SBC on a destination value; returns the result
  // (CMP returns the destination unchanged).
  [[gnu::always_inline]] uint8_t alu(int g, uint8_t d, uint8_t v) {
    switch (g) {
      case 0: d |= v; nz(d); return d;
      case 1: d &= v; nz(d); return d;
      case 2: d ^= v; nz(d); return d;
      // Returns d unchanged so that callers can store the result in A without a special case.
      case 3: cmp(d, v); return d;
      case 4: return adc8(s, d, v);
      // Subtraction with C as "no borrow": 5 - 3 with C set is 5 + 0xFC + 1 = 0x102, giving 2 with
      // C set.
      default: return adc8(s, d, (uint8_t)~v);
    }
  }
  [[gnu::always_inline]] void cmp(uint8_t a, uint8_t b) {
    // Kept as an int so that a borrow shows as a negative value; C ends up set when a >= b. V and
    // H are left alone.
    int r = a - b;
    s->c = r >= 0;
    nz((uint8_t)r);
  }
  [[gnu::always_inline]] uint8_t asl(uint8_t v) { s->c = v >> 7; v = (uint8_t)(v << 1); nz(v); return v; }
  [[gnu::always_inline]] uint8_t lsr(uint8_t v) { s->c = v & 1; v >>= 1; nz(v); return v; }
  // The outgoing bit is saved first, because the old C must enter at the other end before it is
  // replaced.
  [[gnu::always_inline]] uint8_t rol(uint8_t v) { bool c = v >> 7; v = (uint8_t)(v << 1 | s->c); s->c = c; nz(v); return v; }
  [[gnu::always_inline]] uint8_t ror(uint8_t v) { bool c = v & 1; v = (uint8_t)(v >> 1 | s->c << 7); s->c = c; nz(v); return v; }
  // The kind codes 0 to 3 are those passed to rmw in the shift rows below.
  [[gnu::always_inline]] uint8_t shift(int kind, uint8_t v) {
    switch (kind) {
      case 0: return asl(v);
      case 1: return rol(v);
      case 2: return lsr(v);
      default: return ror(v);
    }
  }
  [[gnu::always_inline]] void rmw(uint16_t adr, int kind) { wr(adr, shift(kind, rd(adr))); }
  // Reads the destination of a store before writing it.
  [[gnu::always_inline]] void store(uint16_t adr, uint8_t v) {
    // The value is dropped, but the bus still sees the read, which matters when the address is an
    // I/O register.
    rd(adr);
    wr(adr, v);
  }
  // mem.bit operand: low 13 bits the address, top 3 the bit.
  [[gnu::always_inline]] uint8_t membit(uint16_t *adr) {
    // For 0xA123 the address is 0x0123 and the bit is 5.
    uint16_t w = abs16();
    *adr = w & 0x1FFF;
    return (uint8_t)(w >> 13);
  }

  [[gnu::always_inline]] void exec(uint8_t op);
};

// Decodes and executes one opcode. It is written once, over a run-time
// opcode, and instantiated per opcode below: with the opcode a constant the
// decoding folds away and each instance is only its own instruction.
template <class Bus>
[[gnu::always_inline]] inline void Core<Bus>::exec(uint8_t op) {
  Spc *s = this->s;
  // The ALU block: rows 0-B, columns 4-9.
  uint8_t col = op & 15, row = op >> 4;
  // Rows C-F of these columns are moves, plus one compare, and fall through to the switch.
  if (row < 12 && col >= 4 && col <= 9) {
    // Each operation owns two rows, the even and odd ones holding different operand modes: 0x84 is
    // row 8, so g is 4, add with carry.
    int g = row >> 1;
    if (!(row & 1)) {
      switch (col) {
        case 4: s->a = alu(g, s->a, rd(ea_dp())); return;
        case 5: s->a = alu(g, s->a, rd(ea_abs())); return;
        case 6: s->a = alu(g, s->a, rd(ea_ix())); return;
        case 7: s->a = alu(g, s->a, rd(ea_idpx())); return;
        case 8: s->a = alu(g, s->a, imm()); return;
        default: {  // dp, dp: source first, then destination
          uint8_t v = rd(ea_dp());
          uint16_t adr = ea_dp();
          uint8_t r = alu(g, rd(adr), v);
          // CMP only sets flags, so memory must not see a write.
          if (g != 3) wr(adr, r);
          return;
        }
      }
    } else {
      switch (col) {
        case 4: s->a = alu(g, s->a, rd(ea_dpx())); return;
        case 5: s->a = alu(g, s->a, rd(ea_absx())); return;
        case 6: s->a = alu(g, s->a, rd(ea_absy())); return;
        case 7: s->a = alu(g, s->a, rd(ea_idpy())); return;
        case 8: {  // dp, #imm
          // The immediate byte comes before the offset in the instruction.
          uint8_t v = imm();
          uint16_t adr = ea_dp();
          uint8_t r = alu(g, rd(adr), v);
          if (g != 3) wr(adr, r);
          return;
        }
        default: {  // (X), (Y)
          uint8_t v = rd(dp(s->y));
          uint16_t adr = dp(s->x);
          uint8_t r = alu(g, rd(adr), v);
          if (g != 3) wr(adr, r);
          return;
        }
      }
    }
  }
  if (col == 1) {  // TCALL n
    push_pc();
    // The vectors run downwards: opcode 0x01 uses 0xFFDE and 0xF1 uses 0xFFC0. pc is pushed first
    // because it is about to be replaced.
    s->pc = rdw((uint16_t)(0xFFDE - 2 * row));
    return;
  }
  if (col == 2) {  // SET1 / CLR1 dp.bit
    uint16_t adr = ea_dp();
    // The top three opcode bits give the bit number and bit 4 chooses clearing: 0x72 clears bit 3.
    uint8_t m = (uint8_t)(1 << (op >> 5));
    uint8_t v = rd(adr);
    wr(adr, (op & 0x10) ? (uint8_t)(v & ~m) : (uint8_t)(v | m));
    return;
  }
  if (col == 3) {  // BBS / BBC dp.bit, rel
    // The offset byte and the tested value are read before branch fetches the displacement, which
    // is the last byte.
    uint8_t v = rd(ea_dp());
    bool set = (v >> (op >> 5)) & 1;
    branch((op & 0x10) ? !set : set);
    return;
  }

  switch (op) {
    // Column 0: branches and flag operations.
    case 0x00: return;
    case 0x10: branch(!s->n); return;
    case 0x20: s->p = false; return;
    case 0x30: branch(s->n); return;
    case 0x40: s->p = true; return;
    case 0x50: branch(!s->v); return;
    case 0x60: s->c = false; return;
    case 0x70: branch(s->v); return;
    case 0x80: s->c = true; return;
    case 0x90: branch(!s->c); return;
    case 0xA0: s->i = true; return;
    case 0xB0: branch(s->c); return;
    case 0xC0: s->i = false; return;
    case 0xD0: branch(!s->z); return;
    // Clears H together with V.
    case 0xE0: s->v = false; s->h = false; return;
    case 0xF0: branch(s->z); return;

    // Rows C-F of the ALU columns: moves.
    case 0xC4: store(ea_dp(), s->a); return;
    // Stores change no flags, while the register loads further down set N and Z.
    case 0xC5: store(ea_abs(), s->a); return;
    case 0xC6: store(ea_ix(), s->a); return;
    case 0xC7: store(ea_idpx(), s->a); return;
    case 0xC8: cmp(s->x, imm()); return;
    case 0xC9: store(ea_abs(), s->x); return;
    case 0xD4: store(ea_dpx(), s->a); return;
    case 0xD5: store(ea_absx(), s->a); return;
    case 0xD6: store(ea_absy(), s->a); return;
    case 0xD7: store(ea_idpy(), s->a); return;
    case 0xD8: store(ea_dp(), s->x); return;
    case 0xD9: store(ea_dpy(), s->x); return;
    case 0xE4: s->a = rd(ea_dp()); nz(s->a); return;
    case 0xE5: s->a = rd(ea_abs()); nz(s->a); return;
    case 0xE6: s->a = rd(ea_ix()); nz(s->a); return;
    case 0xE7: s->a = rd(ea_idpx()); nz(s->a); return;
    case 0xE8: s->a = imm(); nz(s->a); return;
    case 0xE9: s->x = rd(ea_abs()); nz(s->x); return;
    case 0xF4: s->a = rd(ea_dpx()); nz(s->a); return;
    case 0xF5: s->a = rd(ea_absx()); nz(s->a); return;
    case 0xF6: s->a = rd(ea_absy()); nz(s->a); return;
    case 0xF7: s->a = rd(ea_idpy()); nz(s->a); return;
    case 0xF8: s->x = rd(ea_dp()); nz(s->x); return;
    case 0xF9: s->x = rd(ea_dpy()); nz(s->x); return;

    // Column A: bit operations and 16-bit arithmetic.
    case 0x0A: { uint16_t a; uint8_t b = membit(&a); s->c = s->c | ((rd(a) >> b) & 1); return; }
    // Here and in 0x6A the inverted memory bit is combined with C; 0x0A and 0x4A use it as it is.
    case 0x2A: { uint16_t a; uint8_t b = membit(&a); s->c = s->c | !((rd(a) >> b) & 1); return; }
    case 0x4A: { uint16_t a; uint8_t b = membit(&a); s->c = s->c & ((rd(a) >> b) & 1); return; }
    case 0x6A: { uint16_t a; uint8_t b = membit(&a); s->c = s->c & !((rd(a) >> b) & 1); return; }
    case 0x8A: { uint16_t a; uint8_t b = membit(&a); s->c = s->c ^ ((rd(a) >> b) & 1); return; }
    case 0xAA: { uint16_t a; uint8_t b = membit(&a); s->c = (rd(a) >> b) & 1; return; }
    case 0xCA: {
      uint16_t a;
      uint8_t b = membit(&a);
      uint8_t v = rd(a);
      // Clears the chosen bit, then puts C in its place; the other seven bits are written back
      // unchanged.
      wr(a, (uint8_t)((v & ~(1 << b)) | (s->c << b)));
      return;
    }
    case 0xEA: {
      uint16_t a;
      uint8_t b = membit(&a);
      wr(a, (uint8_t)(rd(a) ^ (1 << b)));
      return;
    }
    case 0x1A:
    case 0x3A: {  // DECW / INCW dp
      uint8_t off = imm();
      uint16_t lo_adr = dp(off), hi_adr = dp((uint8_t)(off + 1));
      uint8_t lo = rd(lo_adr);
      int d = op == 0x3A ? 1 : -1;
      uint16_t w = (uint16_t)(lo + d);
      // The low byte is written before the high byte is read, and the bus sees the accesses in
      // that order.
      wr(lo_adr, (uint8_t)w);
      uint8_t hi = rd(hi_adr);
      // Starts again from the original low byte so that the carry reaches the high one: 0x00FF
      // plus 1 writes 0x00, then 0x01. Z and N describe the whole word.
      w = (uint16_t)((lo | hi << 8) + d);
      wr(hi_adr, (uint8_t)(w >> 8));
      s->z = w == 0;
      s->n = w >> 15;
      return;
    }
    case 0x5A: {  // CMPW YA, dp
      uint16_t w = rdw_dp(imm());
      uint16_t ya = (uint16_t)(s->y << 8 | s->a);
      // Sets C when YA is at least the memory word; YA itself, V and H stay as they were.
      int r = ya - w;
      s->c = r >= 0;
      s->z = (uint16_t)r == 0;
      s->n = ((uint16_t)r) >> 15;
      return;
    }
    case 0x7A:
    case 0x9A: {  // ADDW / SUBW YA, dp
      uint16_t w = rdw_dp(imm());
      uint16_t ya = (uint16_t)(s->y << 8 | s->a);
      uint32_t r;
      if (op == 0x7A) {
        r = (uint32_t)ya + w;
        // H is the carry out of bit 11, the 16-bit counterpart of bit 3 in adc8.
        s->h = ((ya & 0xFFF) + (w & 0xFFF)) > 0xFFF;
      } else {
        // Subtracts by adding the complement plus 1; the incoming C plays no part. 0x1000 - 1
        // becomes 0x1000 + 0xFFFE + 1 = 0x10FFF: result 0x0FFF with C set, H clear.
        w = (uint16_t)~w;
        r = (uint32_t)ya + w + 1;
        s->h = ((ya & 0xFFF) + (w & 0xFFF) + 1) > 0xFFF;
      }
      s->v = (~(ya ^ w) & (ya ^ r) & 0x8000) != 0;
      s->c = r > 0xFFFF;
      uint16_t res = (uint16_t)r;
      s->z = res == 0;
      s->n = res >> 15;
      s->a = (uint8_t)res;
      s->y = (uint8_t)(res >> 8);
      return;
    }
    case 0xBA: {  // MOVW YA, dp
      uint16_t w = rdw_dp(imm());
      s->a = (uint8_t)w;
      s->y = (uint8_t)(w >> 8);
      s->z = w == 0;
      s->n = w >> 15;
      return;
    }
    case 0xDA: {  // MOVW dp, YA: reads only the low byte's address
      uint8_t off = imm();
      rd(dp(off));
      wr(dp(off), s->a);
      wr(dp((uint8_t)(off + 1)), s->y);
      return;
    }
    case 0xFA: {  // MOV dp, dp: no read of the destination
      // The source is read before the destination's offset is fetched, as its offset comes first
      // in the instruction.
      uint8_t v = rd(ea_dp());
      wr(ea_dp(), v);
      return;
    }

    // Column B: shifts and INC/DEC on memory, Y moves.
    case 0x0B: rmw(ea_dp(), 0); return;
    case 0x1B: rmw(ea_dpx(), 0); return;
    case 0x2B: rmw(ea_dp(), 1); return;
    case 0x3B: rmw(ea_dpx(), 1); return;
    case 0x4B: rmw(ea_dp(), 2); return;
    case 0x5B: rmw(ea_dpx(), 2); return;
    case 0x6B: rmw(ea_dp(), 3); return;
    case 0x7B: rmw(ea_dpx(), 3); return;
    // The INC and DEC forms set only N and Z; C survives, so they can sit inside a multi-byte
    // addition.
    case 0x8B: { uint16_t a = ea_dp(); uint8_t v = (uint8_t)(rd(a) - 1); nz(v); wr(a, v); return; }
    case 0x9B: { uint16_t a = ea_dpx(); uint8_t v = (uint8_t)(rd(a) - 1); nz(v); wr(a, v); return; }
    case 0xAB: { uint16_t a = ea_dp(); uint8_t v = (uint8_t)(rd(a) + 1); nz(v); wr(a, v); return; }
    case 0xBB: { uint16_t a = ea_dpx(); uint8_t v = (uint8_t)(rd(a) + 1); nz(v); wr(a, v); return; }
    case 0xCB: store(ea_dp(), s->y); return;
    case 0xDB: store(ea_dpx(), s->y); return;
    case 0xEB: s->y = rd(ea_dp()); nz(s->y); return;
    case 0xFB: s->y = rd(ea_dpx()); nz(s->y); return;

    // Column C.
    case 0x0C: rmw(ea_abs(), 0); return;
    case 0x1C: s->a = asl(s->a); return;
    case 0x2C: rmw(ea_abs(), 1); return;
    case 0x3C: s->a = rol(s->a); return;
    case 0x4C: rmw(ea_abs(), 2); return;
    case 0x5C: s->a = lsr(s->a); return;
    case 0x6C: rmw(ea_abs(), 3); return;
    case 0x7C: s->a = ror(s->a); return;
    case 0x8C: { uint16_t a = ea_abs(); uint8_t v = (uint8_t)(rd(a) - 1); nz(v); wr(a, v); return; }
    case 0x9C: s->a--; nz(s->a); return;
    case 0xAC: { uint16_t a = ea_abs(); uint8_t v = (uint8_t)(rd(a) + 1); nz(v); wr(a, v); return; }
    case 0xBC: s->a++; nz(s->a); return;
    case 0xCC: store(ea_abs(), s->y); return;
    case 0xDC: s->y--; nz(s->y); return;
    case 0xEC: s->y = rd(ea_abs()); nz(s->y); return;
    case 0xFC: s->y++; nz(s->y); return;

    // Column D: stack, register moves.
    case 0x0D: push(spc_getFlags(s)); return;
    case 0x1D: s->x--; nz(s->x); return;
    case 0x2D: push(s->a); return;
    case 0x3D: s->x++; nz(s->x); return;
    case 0x4D: push(s->x); return;
    case 0x5D: s->x = s->a; nz(s->x); return;
    case 0x6D: push(s->y); return;
    case 0x7D: s->a = s->x; nz(s->a); return;
    case 0x8D: s->y = imm(); nz(s->y); return;
    case 0x9D: s->x = s->sp; nz(s->x); return;
    case 0xAD: cmp(s->y, imm()); return;
    // Sets no flags, unlike the other register moves in this column.
    case 0xBD: s->sp = s->x; return;
    case 0xCD: s->x = imm(); nz(s->x); return;
    case 0xDD: s->a = s->y; nz(s->a); return;
    case 0xED: s->c = !s->c; return;
    case 0xFD: s->y = s->a; nz(s->y); return;

    // Column E.
    case 0x0E:
    case 0x4E: {  // TSET1 / TCLR1 !abs
      uint16_t a = ea_abs();
      uint8_t v = rd(a);
      // Flags come from A minus the old memory value, as in a compare but without touching C, and
      // not from the value written.
      nz((uint8_t)(s->a - v));
      wr(a, op == 0x0E ? (uint8_t)(v | s->a) : (uint8_t)(v & ~s->a));
      return;
    }
    case 0x1E: cmp(s->x, rd(ea_abs())); return;
    // The compare and the decrement branches leave all flags alone.
    case 0x2E: { uint8_t v = rd(ea_dp()); branch(s->a != v); return; }
    case 0x3E: cmp(s->x, rd(ea_dp())); return;
    case 0x5E: cmp(s->y, rd(ea_abs())); return;
    case 0x6E: {
      uint16_t a = ea_dp();
      uint8_t v = (uint8_t)(rd(a) - 1);
      wr(a, v);
      branch(v != 0);
      return;
    }
    case 0x7E: cmp(s->y, rd(ea_dp())); return;
    // Replaces every flag, P included, so later direct-page operands may use the other page.
    case 0x8E: spc_setFlags(s, pop()); return;
    case 0x9E: {  // DIV YA, X: a plain 16-by-8 division
      uint16_t ya = (uint16_t)(s->y << 8 | s->a);
      // Compares the low digits of the operands, so it must run before Y receives the remainder.
      s->h = (s->y & 15) >= (s->x & 15);
      if (s->x != 0) {
        // YA = 300 with X = 7 leaves 42 in A and 6 in Y. A quotient above 255 keeps only its low 8
        // bits and sets V.
        uint32_t q = ya / s->x;
        s->y = (uint8_t)(ya % s->x);
        s->a = (uint8_t)q;
        s->v = q > 0xFF;
        nz(s->a);
      } else {
        // Division by zero gets fixed results in place of the C++ division, which would be
        // undefined.
        s->y = s->a;
        s->a = 0xFF;
        s->v = true;
        s->n = true;
        s->z = false;
      }
      return;
    }
    case 0xAE: s->a = pop(); return;
    // Corrects A after a decimal subtraction; clear C or H means a borrow. 0x42 - 0x15 leaves 0x2D
    // with H clear, and taking 6 away gives 0x27.
    case 0xBE: {  // DAS
      if (!s->c || s->a > 0x99) {
        s->a -= 0x60;
        s->c = false;
      }
      if (!s->h || (s->a & 15) > 9) s->a -= 6;
      nz(s->a);
      return;
    }
    case 0xCE: s->x = pop(); return;
    case 0xDE: { uint8_t v = rd(ea_dpx()); branch(s->a != v); return; }
    case 0xEE: s->y = pop(); return;
    case 0xFE: s->y--; branch(s->y != 0); return;

    // Column F.
    case 0x0F:  // BRK
      push_pc();
      push(spc_getFlags(s));
      s->i = false;
      s->b = true;
      s->pc = rdw(0xFFDE);
      return;
    // The indexed address holds a pointer; the jump goes to the word stored there.
    case 0x1F: s->pc = rdw(ea_absx()); return;
    case 0x2F: {  // BRA: its count includes the jump
      int8_t rel = (int8_t)imm();
      s->pc = (uint16_t)(s->pc + rel);
      return;
    }
    // The target is fetched before pc is pushed, so the return address is that of the next
    // instruction.
    case 0x3F: { uint16_t t = abs16(); push_pc(); s->pc = t; return; }
    // The one-byte operand selects a routine in page 0xFF.
    case 0x4F: { uint8_t t = imm(); push_pc(); s->pc = (uint16_t)(0xFF00 | t); return; }
    case 0x5F: s->pc = abs16(); return;
    case 0x6F: { uint8_t lo = pop(); uint8_t hi = pop(); s->pc = (uint16_t)(lo | hi << 8); return; }
    case 0x7F: {
      // Undoes the pushes of BRK in reverse: flags, low byte, high byte.
      spc_setFlags(s, pop());
      uint8_t lo = pop();
      uint8_t hi = pop();
      s->pc = (uint16_t)(lo | hi << 8);
      return;
    }
    case 0x8F: { uint8_t v = imm(); store(ea_dp(), v); return; }
    case 0x9F: s->a = (uint8_t)(s->a >> 4 | s->a << 4); nz(s->a); return;
    // Writes without the preliminary read that store makes. X wraps at 8 bits, so repeated use
    // stays in the page.
    case 0xAF: wr(ea_ix(), s->a); s->x++; return;
    case 0xBF: s->a = rd(ea_ix()); s->x++; nz(s->a); return;
    case 0xCF: {
      uint16_t r = (uint16_t)(s->y * s->a);
      s->a = (uint8_t)r;
      s->y = (uint8_t)(r >> 8);
      // N and Z look at the high byte alone: 16 times 16 gives Y = 1 and A = 0 with Z clear, but 2
      // times 3 sets Z.
      nz(s->y);
      return;
    }
    case 0xDF: {  // DAA
      // Corrects A after a decimal addition: 0x19 + 0x28 leaves 0x41 with H set, and adding 6
      // gives 0x47.
      if (s->c || s->a > 0x99) {
        s->a += 0x60;
        s->c = true;
      }
      if (s->h || (s->a & 15) > 9) s->a += 6;
      nz(s->a);
      return;
    }
    case 0xEF:
    // Only marks the state; run_one then declines to fetch, with pc left just past this opcode.
    case 0xFF: s->stopped = true; return;
    default: return;  // every opcode is handled above
  }
}

// Runs the instance of exec for one fixed opcode. op_cycles must already hold the base count; it
// is returned afterwards so that a taken branch's extra cycles are included.
template <class Bus, int kOp>
int exec_op(Spc *s, Bus bus) {
  Core<Bus>{s, bus}.exec((uint8_t)kOp);
  return s->op_cycles;
}

template <class Bus>
using OpFn = int (*)(Spc *, Bus);

// Expands the indexes 0 to 255 in order, so the table position is the opcode itself.
template <class Bus, size_t... kOps>
constexpr std::array<OpFn<Bus>, 256> op_table(std::index_sequence<kOps...>) {
  return {&exec_op<Bus, (int)kOps>...};
}

// One function per opcode, for each bus.
template <class Bus>
constexpr std::array<OpFn<Bus>, 256> kOpTable = op_table<Bus>(std::make_index_sequence<256>());

// An instruction while the trace is on (or not yet looked up), or one
// whose opcode is fetched from the I/O registers.
template <class Bus>
[[gnu::noinline]] int run_slow(Spc *s, Bus bus) {
  // Kept because the instruction may move pc, while the trace and halt report need the opcode's
  // own address.
  const uint16_t at = s->pc;
  // Uses the full bus read, since this path also serves fetches from the I/O registers.
  const uint8_t op = bus.read(at);
  s->pc = (uint16_t)(at + 1);
  // On the first call this settles s_trace_on; if tracing is off, later instructions take the
  // direct path in run_one.
  const bool tracing = trace_enabled();
  if (tracing) trace_record(at, op);
  s->op_cycles = (uint8_t)spc700::cyclesPerOpcode[op];
  kOpTable<Bus>[op](s, bus);
  // Reported once for each stop, because run_one returns early while the processor stays stopped.
  if (s->stopped && tracing) trace_halt_report(at, op);
  return s->op_cycles;
}

// The trace and fetches from the I/O registers apart, so that an ordinary
// instruction is a fetch from memory and a jump to its opcode's function,
// which ends the call.
template <class Bus>
int run_one(Spc *s, Bus bus) {
  s->op_cycles = 0;
  if (s->stopped) return 1;
  const uint16_t at = s->pc;
  // The mask matches 0x00F0-0x00FF. Testing for it here is what allows the plain read_mem below.
  if (s_trace_on != 0 || (at & 0xFFF0) == 0x00F0) [[unlikely]]
    return run_slow(s, bus);
  const uint8_t op = bus.read_mem(at);
  // pc must pass the opcode before dispatch, since imm takes the first operand from it.
  s->pc = (uint16_t)(at + 1);
  // Loaded before the call because branch adds to it.
  s->op_cycles = (uint8_t)spc700::cyclesPerOpcode[op];
  return kOpTable<Bus>[op](s, bus);
}

}  // namespace
