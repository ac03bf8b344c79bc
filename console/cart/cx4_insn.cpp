// CX4 instruction set: operand registers, the instruction groups with their
// flag rules, and the data ROM computed from closed formulas.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "console/cart/cx4.h"

namespace {

constexpr uint32_t kMask24 = 0xFFFFFF;

constexpr uint32_t kConstants[16] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0x800000, 0x7FFFFF,
                                     0x008000, 0x007FFF, 0xFF7FFF, 0xFFFF7F, 0x010000, 0xFEFFFF, 0x000100, 0x00FEFF};
constexpr int kShifts[4] = {0, 1, 8, 16};

// Flipping bit 23 and then subtracting $800000 extends the sign without a branch: $FFFFFF becomes
// $7FFFFF, then -1.
int64_t sign24(uint32_t v) { return (int64_t)((v & kMask24) ^ 0x800000) - 0x800000; }

// Looks only at the low 24 bits, so a caller may pass a sum that still has its carry in bit 24; c
// and v stay as they were.
void set_nz(Cx4Regs &r, uint32_t result) {
  r.n = (uint8_t)((result >> 23) & 1);
  r.z = (result & kMask24) == 0;
}

// x + y, with the carry out of 24 bits.
uint32_t add(Cx4Regs &r, uint32_t x, uint32_t y) {
  const uint64_t z = (uint64_t)x + y;
  set_nz(r, (uint32_t)z);
  r.c = z > kMask24;
  // Overflow means both operands share a sign that the result lacks: $7FFFFF + 1 gives $800000 and
  // sets v and n.
  r.v = (uint8_t)((((x ^ z) & ~(x ^ y)) >> 23) & 1);
  return (uint32_t)z & kMask24;
}

// x - y; the overflow flag follows the addition rule.
uint32_t sub(Cx4Regs &r, uint32_t x, uint32_t y) {
  const int64_t z = (int64_t)x - (int64_t)y;
  const uint32_t zl = (uint32_t)z;
  set_nz(r, zl);
  r.c = x >= y;
  r.v = (uint8_t)((((x ^ zl) & ~(x ^ y)) >> 23) & 1);
  return zl & kMask24;
}

void start_bus(Cx4 *c, bool write, bool rom_timing) {
  Cx4Io &io = c->io;
  io.bus_enable = 1;
  if (write)
    io.bus_writing = 1;
  else
    io.bus_reading = 1;
  // Only books the access, which cx4_advance then ages. The wait fields hold 3 bits, so it takes 1
  // to 8 clocks and never starts with none left.
  io.bus_pending = (uint8_t)((rom_timing ? io.wait_rom : io.wait_ram) + 1);
  // The address is copied, so stepping mem_addr (group 16) during the access leaves bus_address
  // alone.
  io.bus_address = c->r.mem_addr & kMask24;
}

// Data RAM index: $C00-$FFF reach $800-$BFF.
uint32_t ram_index(uint32_t i) {
  // The data RAM has $C00 bytes but an index has 12 bits; folding the top quarter keeps it inside
  // the array, so $FFF reaches $BFF.
  i &= 0xFFF;
  return i >= 0xC00 ? i - 0x400 : i;
}

// A near jump stays in the current bank; a far one takes the bank from p, which the program must
// have loaded first. The two extra clocks are charged only when the jump is made.
void jump(Cx4 *c, bool far, uint8_t target) {
  if (far) c->r.pb = c->r.p & 0x7FFF;
  c->r.pc = target;
  cx4_advance(c, 2);
}

// Eight levels deep: a ninth nested call drops the oldest return address without notice.
void push(Cx4 *c, uint32_t v) {
  memmove(c->stack + 1, c->stack, 7 * sizeof(c->stack[0]));
  c->stack[0] = v;
}

// Zeros fill in from the bottom, so returning more often than calling ends at bank 0, word 0.
uint32_t pop(Cx4 *c) {
  const uint32_t v = c->stack[0];
  memmove(c->stack, c->stack + 1, 7 * sizeof(c->stack[0]));
  c->stack[7] = 0;
  return v;
}

bool flag_of(const Cx4Regs &r, int which) {  // 0 z, 1 c, 2 n, 3 v
  switch (which) {
    case 0: return r.z;
    case 1: return r.c;
    case 2: return r.n;
    default: return r.v;
  }
}

// Expects a already cut to 24 bits, as right shifts would bring stray upper bits down. Counts run
// to 31: 25 to 31 leave a unchanged, while 24 empties it (SHR, SHL), fills it with the sign (ASR)
// or turns it full circle (ROR).
uint32_t shifted(uint32_t a, uint32_t count, int kind) {
  if (count > 24) return a;
  switch (kind) {
    case 0:  // SHR
      return count == 24 ? 0 : a >> count;
    case 1:  // ASR
      return (uint32_t)(sign24(a) >> count) & kMask24;
    case 2:  // ROR
      if (count == 0 || count == 24) return a;
      return ((a >> count) | (a << (24 - count))) & kMask24;
    default:  // SHL
      return count == 24 ? 0 : (a << count) & kMask24;
  }
}

}  // namespace

// Reading can have an effect: $2E and $2F start a bus read with ROM or RAM timing and give 0, so
// an operand must be read just once. $60-$6F and $70-$7F reach the same sixteen registers, and
// unlisted numbers read 0.
uint32_t cx4_read_register(Cx4 *c, uint8_t reg) {
  if (!c) return 0;
  Cx4Regs &r = c->r;
  reg &= 0x7F;
  switch (reg) {
    case 0x01: return (uint32_t)(r.product >> 24) & kMask24;
    case 0x02: return (uint32_t)r.product & kMask24;
    case 0x03: return r.bus_data;
    case 0x08: return r.rom_data;
    case 0x0C: return r.ram_data;
    case 0x13: return r.mem_addr;
    case 0x1C: return r.ram_pointer;
    case 0x20: return r.pc;
    case 0x28: return r.p;
    case 0x2E: start_bus(c, false, true); return 0;
    case 0x2F: start_bus(c, false, false); return 0;
    default: break;
  }
  if (reg >= 0x50 && reg <= 0x5F) return kConstants[reg & 15];
  if (reg >= 0x60) return r.regs[reg & 15];
  return 0;
}

void cx4_write_register(Cx4 *c, uint8_t reg, uint32_t value) {
  if (!c) return;
  Cx4Regs &r = c->r;
  value &= kMask24;
  reg &= 0x7F;
  switch (reg) {
    // The halves of the 48-bit product are replaced one at a time; the cast to 64 bits keeps the
    // shift from losing the upper bits.
    case 0x01: r.product = (r.product & kMask24) | (uint64_t)value << 24; return;
    case 0x02: r.product = (r.product & ~(uint64_t)kMask24) | value; return;
    case 0x03: r.bus_data = value; return;
    case 0x08: r.rom_data = value; return;
    case 0x0C: r.ram_data = value; return;
    case 0x13: r.mem_addr = value; return;
    case 0x1C: r.ram_pointer = value; return;
    case 0x20: r.pc = (uint8_t)value; return;
    case 0x28: r.p = (uint16_t)(value & 0x7FFF); return;
    case 0x2E: start_bus(c, true, true); return;
    case 0x2F: start_bus(c, true, false); return;
    default: break;
  }
  if (reg >= 0x60) r.regs[reg & 15] = value;
}

// The fetch has already stepped pc, so the pushed pair names the word after the call: bank $0012,
// word $34 is kept as $001234. It must be pushed before jump overwrites it.
void insn_jsr(Cx4 *c, bool far, uint8_t target) {
  if (!c) return;
  push(c, ((uint32_t)c->r.pb << 8 | c->r.pc) & 0x7FFFFF);
  jump(c, far, target);
}

// Bit 0 of the word is the flag value that causes the skip: $2501 skips when c is set, $2500 when
// it is clear. The move goes through cx4_advance_pc because the skipped word may be the last of
// its page.
void insn_skip(Cx4 *c, uint16_t w) {
  if (!c) return;
  bool flag;
  switch (w >> 8) {
    case 0x24: flag = c->r.v; break;
    case 0x25: flag = c->r.c; break;
    case 0x26: flag = c->r.z; break;
    default: flag = c->r.n; break;
  }
  if (flag == (bool)(w & 1)) {
    cx4_advance_pc(c);
    cx4_advance(c, 1);
  }
}

void insn_rdrom(Cx4 *c, uint32_t index) {
  if (!c) return;
  index &= 0x3FF;
  c->rdrom_hits++;
  c->rdrom_map[index >> 5] |= 1u << (index & 31);
  c->rdrom_block_hits[index >> 8]++;
  if (!c->rdrom_range_valid || index < c->rdrom_lowest) c->rdrom_lowest = index;
  if (!c->rdrom_range_valid || index > c->rdrom_highest) c->rdrom_highest = index;
  c->rdrom_range_valid = 1;
  if (!c->data_rom_ready && !c->rdrom_unready_warned) {
    c->rdrom_unready_warned = 1;
    fprintf(stderr,
            "[cx4] RDROM executed before the HG51B S169 data ROM was initialized \xE2\x80\x94\n[cx4] every result "
            "derived from it will be wrong (reading zeros).\n[cx4] Call cx4_load_firmware() during cartridge "
            "initialization.\n");
  }
  c->r.rom_data = c->data_rom[index] & kMask24;
}

// Bits 10-15 select the group, bits 8-9 a variant and the low byte an operand. $8105 is group 32,
// variant 1: a becomes (a << 1) + register 5. $8505 is group 33 and adds the number 5 instead.
void cx4_execute(Cx4 *c, uint16_t w) {
  if (!c) return;
  Cx4Regs &r = c->r;
  const int group = w >> 10;
  const uint8_t imm = (uint8_t)w;
  const bool far = (w >> 9) & 1;
  const int sub_op = (w >> 8) & 3;
  // Cut to 24 bits first, so bits shifted out of a do not reach the carry.
  const uint32_t a_s = (r.a << kShifts[sub_op]) & kMask24;
  // Register forms are the even groups of each pair; reading an operand may
  // start a bus access, so it is read only where the instruction uses it.
  auto operand = [&]() -> uint32_t { return (group & 1) ? imm : cx4_read_register(c, (uint8_t)(w & 0x7F)); };
  auto ram_byte_in = [&](uint32_t index) {
    if (sub_op == 3) return;
    const int sh = 8 * sub_op;
    r.ram_data = (r.ram_data & ~(0xFFu << sh)) | (uint32_t)c->data_ram[ram_index(index)] << sh;
  };
  auto ram_byte_out = [&](uint32_t index) {
    if (sub_op == 3) return;
    c->data_ram[ram_index(index)] = (uint8_t)(r.ram_data >> (8 * sub_op));
  };

  switch (group) {
    case 2: jump(c, far, imm); break;
    case 3: case 4: case 5: case 6:
      if (flag_of(r, group - 3)) jump(c, far, imm);
      break;
    case 7:
      if (c->io.bus_enable) cx4_advance(c, c->io.bus_pending);
      break;
    case 9: insn_skip(c, w); break;
    case 10: insn_jsr(c, far, imm); break;
    case 11: case 12: case 13: case 14:
      if (flag_of(r, group - 11)) insn_jsr(c, far, imm);
      break;
    case 15: {
      const uint32_t e = pop(c);
      r.pc = (uint8_t)e;
      r.pb = (uint16_t)((e >> 8) & 0x7FFF);
      cx4_advance(c, 2);
      break;
    }
    case 16: r.mem_addr = (r.mem_addr + 1) & kMask24; break;
    case 18: case 19: sub(r, operand(), a_s); break;
    case 20: case 21: sub(r, a_s, operand()); break;
    case 22:
      // Extends the sign of the low 8 or 16 bits of a: for bit 7, $000080 becomes $FFFF80 and n is
      // set. c and v are kept.
      if (sub_op == 1 || sub_op == 2) {
        const int bit = sub_op == 1 ? 7 : 15;
        const uint32_t low = r.a & ((2u << bit) - 1);
        r.a = (low >> bit) & 1 ? (low | ~((2u << bit) - 1)) & kMask24 : low;
        r.n = (uint8_t)((r.a >> bit) & 1);
        r.z = r.a == 0;
      }
      break;
    case 24:
      switch (sub_op) {
        case 0: r.a = operand(); break;
        case 1: r.bus_data = operand(); break;
        case 2: r.mem_addr = operand(); break;
        default: r.p = (uint16_t)(r.regs[w & 15] & 0x7FFF); break;
      }
      break;
    case 25:
      switch (sub_op) {
        case 0: r.a = imm; break;
        case 1: r.bus_data = imm; break;
        case 2: r.mem_addr = imm; break;
        default: r.p = imm; break;
      }
      break;
    case 26: ram_byte_in(r.a); break;
    case 27: ram_byte_in(imm + r.ram_pointer); break;
    case 28: insn_rdrom(c, r.a & 0x3FF); break;
    case 29: insn_rdrom(c, w & 0x3FF); break;
    case 31:
      if (sub_op == 0) r.p = (uint16_t)((r.p & 0x7F00) | imm);
      if (sub_op == 1) r.p = (uint16_t)((r.p & 0x00FF) | (w & 0x7F) << 8);
      break;
    case 32: case 33: r.a = add(r, a_s, operand()); break;
    case 34: case 35: r.a = sub(r, operand(), a_s); break;
    case 36: case 37: r.a = sub(r, a_s, operand()); break;
    // A signed 24 by 24 bit product fits in 48 bits; -1 times 2 is kept as $FFFFFFFFFFFE. No flags
    // change.
    case 38: r.product = (uint64_t)(sign24(r.a) * sign24(operand())) & 0xFFFFFFFFFFFFull; break;
    case 39: r.product = (uint64_t)((int64_t)imm * sign24(r.a)) & 0xFFFFFFFFFFFFull; break;
    case 40: case 41: r.a = ~(operand() ^ a_s) & kMask24; set_nz(r, r.a); break;
    case 42: case 43: r.a = (operand() ^ a_s) & kMask24; set_nz(r, r.a); break;
    case 44: case 45: r.a = (operand() & a_s) & kMask24; set_nz(r, r.a); break;
    case 46: case 47: r.a = (operand() | a_s) & kMask24; set_nz(r, r.a); break;
    case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55: {
      const uint32_t count = operand() & 31;
      r.a = shifted(r.a & kMask24, count, (group - 48) >> 1);
      set_nz(r, r.a);
      break;
    }
    case 56:
      if (sub_op == 0) cx4_write_register(c, (uint8_t)(w & 0x7F), r.a);
      if (sub_op == 1) cx4_write_register(c, (uint8_t)(w & 0x7F), r.bus_data);
      break;
    case 58: ram_byte_out(r.a); break;
    case 59: ram_byte_out(imm + r.ram_pointer); break;
    case 60: {
      const uint32_t t = r.a;
      r.a = r.regs[w & 15] & kMask24;
      r.regs[w & 15] = t & kMask24;
      break;
    }
    case 62:
      r.a = 0;
      r.p = 0;
      r.ram_data = 0;
      r.ram_pointer = 0;
      break;
    case 63: cx4_halt(c); break;
    default: break;  // 0, 1, 8, 17, 23, 30, 57, 61: no operation
  }
}

void cx4_synthesize_data_rom(Cx4 *c) {
  if (!c) return;
  const double pi = 3.141592653589793;
  uint32_t *t = c->data_rom;
  t[0] = kMask24;
  // Reciprocals scaled by 2^23: entry 3 is $2AAAAA. Entry 0 has no reciprocal and holds the
  // largest value instead.
  for (uint32_t i = 1; i < 256; i++) t[i] = 0x800000 / i;
  t[256] = 0;
  for (uint64_t k = 1; k < 256; k++) {
    // The root of k * 2^40 is the root of k scaled by 2^20, so entry 256 + 4 is $200000. The
    // floating-point root is only a first guess; the integer steps settle it on the exact floor.
    const uint64_t v = k << 40;
    uint64_t s = (uint64_t)std::sqrt((double)v);
    while (s * s > v) s--;
    while ((s + 1) * (s + 1) <= v) s++;
    t[256 + k] = (uint32_t)s & kMask24;
  }
  auto fl = [](double x) { return (uint32_t)(int64_t)std::floor(x) & kMask24; };
  for (int i = 0; i < 128; i++) {
    const double angle = (i * pi) * 0.00390625;
    t[512 + i] = fl(std::sin(angle) * 16777216.0);
    // The factor is 2^24 / pi, so an angle of pi would be 2^24: asin(0.5) = pi / 6 gives $2AAAAA.
    t[640 + i] = fl(std::asin(i * 0.0078125) * 5340353.715440872);
    t[768 + i] = fl(std::tan(angle) * 65536.0);
    const double cosine = std::floor(std::cos(angle) * 16777216.0);
    // cos 0 scales to 2^24, one more than 24 bits hold; masking would turn it into 0, so it is
    // capped.
    t[896 + i] = cosine > (double)kMask24 ? kMask24 : fl(cosine);
  }
  // The tangent of 45 degrees is exactly 1.0, or $10000, but a library result a hair below it
  // would floor to $FFFF.
  t[832] = 0x10000;
  t[960] = 0xB504F3;
  c->data_rom_ready = 1;
}
