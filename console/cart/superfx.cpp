// SuperFX graphics support unit: registers seen by the S-CPU, the GSU bus,
// instruction cache, ROM and RAM buffers, pixel caches and the instruction
// set. Time is counted in master clocks; `clsr` picks the fast or slow cost
// of every access.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "console/cart/superfx.h"
#include "console/cart/superfx_internal.h"
#include "console/saveload.h"

// superfx_saveload copies the bytes from r up to trace_count as they lie in memory. These checks
// pin byte order and offsets, so a changed field stops the build instead of silently changing the
// saved layout.
static_assert(std::endian::native == std::endian::little, "the save block is the record's bytes");
static_assert(offsetof(SuperFx, sfr) - offsetof(SuperFx, r) == 64);
static_assert(offsetof(SuperFx, cbr) - offsetof(SuperFx, r) == 70);
static_assert(offsetof(SuperFx, vcr) - offsetof(SuperFx, r) == 77);
static_assert(offsetof(SuperFx, prefetch) - offsetof(SuperFx, r) == 80);
static_assert(offsetof(SuperFx, rom_wait) - offsetof(SuperFx, r) == 88);
static_assert(offsetof(SuperFx, ram_wait) - offsetof(SuperFx, r) == 96);
static_assert(offsetof(SuperFx, cache) - offsetof(SuperFx, r) == 103);
static_assert(offsetof(SuperFx, cache_valid) - offsetof(SuperFx, r) == 615);
static_assert(offsetof(SuperFx, pixel_cache) - offsetof(SuperFx, r) == 648);
static_assert(sizeof(SuperFxPixelCache) == 12);
static_assert(offsetof(SuperFx, last_master) - offsetof(SuperFx, r) == 672);
static_assert(offsetof(SuperFx, irq_line) - offsetof(SuperFx, r) == 688);
static_assert(offsetof(SuperFx, trace_count) - offsetof(SuperFx, r) == kSuperFxSaveBlockSize);

namespace {

// Upper bound on the loop passes of one superfx_sync call. Credit left over stays in clock for the
// next call.
constexpr uint32_t kSyncIterations = 2000000;
// Fills the prefetch slot after creation, reset and stop. The first step after a start runs this
// while it fetches the first real opcode.
constexpr uint8_t kNop = 0x01;
// What the S-CPU reads from ROM while the GSU runs with RON set.
constexpr uint8_t kRonPattern[16] = {0x00, 0x01, 0x00, 0x01, 0x04, 0x01, 0x00, 0x01,
                                     0x00, 0x01, 0x08, 0x01, 0x00, 0x01, 0x0C, 0x01};

// Index mask of a buffer: sizes are powers of two; anything else is held
// to its largest power-of-two part so that no index leaves the buffer.
uint32_t mask_of(uint32_t size) { return size ? std::bit_floor(size) - 1 : 0; }

inline bool running(const SuperFx *s) { return s->sfr & kSfxG; }
// Cost of one ROM or RAM access. The larger value, 6, is also the longest buffer wait that
// bound_block lets through.
inline uint32_t access_clocks(const SuperFx *s) { return s->clsr & 1 ? 5 : 6; }

// The mask mirrors a small ROM over the whole address range. With no ROM attached, reads give 0.
inline uint8_t rom_byte(const SuperFx *s, uint32_t i) { return s->cart_rom ? s->cart_rom[i & s->rom_mask] : 0; }
inline uint8_t ram_byte(const SuperFx *s, uint32_t i) { return s->cart_sram ? s->cart_sram[i & s->ram_mask] : 0; }
inline void ram_store(SuperFx *s, uint32_t i, uint8_t v) {
  if (s->cart_sram) s->cart_sram[i & s->ram_mask] = v;
}
// Compares the bank without masking, because computed pixel addresses can run past bank 0x71: a
// screen base of 0xFF alone gives 0x73FC00.
inline bool ram_bank(uint32_t addr) { return (addr >> 16) == 0x70 || (addr >> 16) == 0x71; }

// Banks 0x00 to 0x3F show 32 KiB of ROM each, in both halves of the bank: 0x010000 and 0x018000
// both give ROM offset 0x8000. Banks 0x40 to 0x5F are linear, 0x70 and 0x71 are RAM, and other
// banks read 0.
uint8_t bus_read(const SuperFx *s, uint32_t addr) {
  const uint32_t bank = (addr >> 16) & 0xFF;
  if (bank <= 0x3F) return rom_byte(s, ((addr >> 1) & 0x1F8000) | (addr & 0x7FFF));
  if (bank <= 0x5F) return rom_byte(s, addr);
  if (bank == 0x70 || bank == 0x71) return ram_byte(s, addr);
  return 0;
}

// Pixel reads and writes reach only the RAM banks.
inline uint8_t pixel_ram_read(const SuperFx *s, uint32_t addr) { return ram_bank(addr) ? ram_byte(s, addr) : 0; }

inline void set_flag(SuperFx *s, uint16_t bit, bool on) { s->sfr = on ? (uint16_t)(s->sfr | bit) : (uint16_t)(s->sfr & ~bit); }
inline bool flag(const SuperFx *s, uint16_t bit) { return s->sfr & bit; }
inline void set_sz(SuperFx *s, uint16_t v) {
  set_flag(s, kSfxS, v & 0x8000);
  set_flag(s, kSfxZ, v == 0);
}
// The modified mark is how superfx_execute_one learns of side effects: on r15 it means a jump, on
// r14 a new ROM buffer load. Writing value directly skips both.
inline void write_reg(SuperFx *s, unsigned n, uint16_t v) {
  s->r[n & 15].value = v;
  s->r[n & 15].modified = 1;
}
inline uint16_t reg(const SuperFx *s, unsigned n) { return s->r[n & 15].value; }

void flush_cache(SuperFx *s) { memset(s->cache_valid, 0, sizeof s->cache_valid); }

// Starts the timer only. The byte is read when step_clocks runs the wait down, using rombr and r14
// as they are at that moment.
void start_rom_load(SuperFx *s) {
  s->sfr |= kSfxR;
  s->rom_wait = access_clocks(s);
}

// Time passes through here while anything is in flight: it charges the credit and completes the
// ROM and RAM buffers. The credit may go negative, and later syncs make up the debt.
void step_clocks(SuperFx *s, uint32_t n) {
  if (s->rom_wait) {
    // Subtracts no more than what is left, so a step longer than the wait ends at zero instead of
    // wrapping.
    s->rom_wait -= n < s->rom_wait ? n : s->rom_wait;
    if (!s->rom_wait) {
      s->sfr &= (uint16_t)~kSfxR;
      s->rom_buffer = bus_read(s, (uint32_t)s->rombr << 16 | reg(s, 14));
    }
  }
  if (s->ram_wait) {
    s->ram_wait -= n < s->ram_wait ? n : s->ram_wait;
    // The buffered byte reaches RAM only now, in the bank that rambr names at this moment. Code
    // that changes rambr must therefore drain the buffer first.
    if (!s->ram_wait && s->rambr < 2) ram_store(s, ((uint32_t)s->rambr << 16) + s->ram_write_addr, s->ram_write_data);
  }
  s->clock -= n;
}

// Steps by exactly the remaining wait. The RAM buffer advances by the same time and may complete
// too.
inline void wait_rom(SuperFx *s) {
  if (s->rom_wait) step_clocks(s, s->rom_wait);
}
inline void wait_ram(SuperFx *s) {
  if (s->ram_wait) step_clocks(s, s->ram_wait);
}

uint8_t read_opcode(SuperFx *s, uint16_t address) {
  const uint16_t offset = (uint16_t)(address - s->cbr);
  if (offset < 512) {
    const unsigned line = offset >> 4;
    if (s->cache_valid[line]) {
      step_clocks(s, s->clsr & 1 ? 1 : 2);
    } else {
      // The sum is cut to 16 bits, so a line near the end of a bank wraps inside pbr's bank.
      const uint32_t src = (uint32_t)s->pbr << 16 | ((s->cbr + (offset & 0xFFF0)) & 0xFFF0);
      const unsigned dst = offset & 0x1F0;
      for (unsigned i = 0; i < 16; i++) {
        step_clocks(s, access_clocks(s));
        s->cache[dst + i] = bus_read(s, src + i);
      }
      s->cache_valid[line] = 1;
    }
    return s->cache[offset];
  }
  // Outside the window the fetch shares the bus with the data buffers, so it first waits for the
  // one using the same memory: ROM below bank 0x60, RAM from there on.
  if (s->pbr < 0x60)
    wait_rom(s);
  else
    wait_ram(s);
  step_clocks(s, access_clocks(s));
  return bus_read(s, (uint32_t)s->pbr << 16 | address);
}

// Draining first lets a load see the byte that the preceding store left in the buffer.
uint8_t read_ram_buffer(SuperFx *s, uint16_t address) {
  wait_ram(s);
  return bus_read(s, (uint32_t)(0x70 + s->rambr) << 16 | address);
}

// Returns with the byte still pending, so the program runs on while it is stored. A second RAM
// access pays for the rest of the wait.
void write_ram_buffer(SuperFx *s, uint16_t address, uint8_t v) {
  wait_ram(s);
  s->ram_write_addr = address;
  s->ram_write_data = v;
  s->ram_wait = access_clocks(s);
}

uint16_t load_word(SuperFx *s, uint16_t address) {
  const uint8_t lo = read_ram_buffer(s, address);
  // The high byte comes from the other half of the aligned pair, not from the next address: a word
  // at 0x0101 takes its low byte there and its high byte from 0x0100.
  const uint8_t hi = read_ram_buffer(s, address ^ 1);
  return (uint16_t)(lo | hi << 8);
}

// The second write waits for the first, and the high byte is still pending on return.
void store_word(SuperFx *s, uint16_t address, uint16_t v) {
  write_ram_buffer(s, address, (uint8_t)v);
  write_ram_buffer(s, address ^ 1, (uint8_t)(v >> 8));
}

// Takes the prefetched byte as an operand and prefetches the next one.
uint8_t fetch(SuperFx *s) {
  const uint8_t b = s->prefetch;
  // Raised directly rather than through write_reg. A modified mark would look like a jump and
  // suppress the final step of r15 in superfx_execute_one.
  s->r[15].value++;
  s->prefetch = read_opcode(s, s->r[15].value);
  return b;
}

// Drops the prefix state, so the next instruction uses r0 as source and destination again.
// Prefixes and branches return without calling this, which is how their state carries over to the
// following opcode.
inline void end_instruction(SuperFx *s) {
  s->sfr &= (uint16_t)~(kSfxAlt1 | kSfxAlt2 | kSfxB);
  s->src_reg = s->dst_reg = 0;
}

// Bit 0x04 wins over 0x08. With colr 0x5A and source 0xC3 the results are 0x5C under 0x04, 0x53
// under 0x08 and 0xC3 with neither.
uint8_t colour_rule(const SuperFx *s, uint8_t source) {
  if (s->por & 0x04) return (uint8_t)((s->colr & 0xF0) | (source >> 4));
  if (s->por & 0x08) return (uint8_t)((s->colr & 0xF0) | (source & 0x0F));
  return source;
}

inline bool has_pending(const SuperFxPixelCache &c) { return c.pending != 0; }

// Gathers pixels in the primary cache, eight to a tile row, and hands them to the secondary before
// they go to RAM. On this path a transparent pixel is skipped, but r1 still moves on.
void plot(SuperFx *s) {
  if (superfx_ws_rendering(s)) {
    superfx_ws_plot(s);
    return;
  }
  const uint8_t x = (uint8_t)reg(s, 1), y = (uint8_t)reg(s, 2);
  uint8_t colour = s->colr;
  if (!superfx_transparent(s, colour)) {
    // Dithering takes the high nibble where x + y is odd and the low nibble elsewhere, in a
    // checkerboard. Transparency was already decided on the undithered colour.
    if ((s->por & 0x02) && (s->scmr & 3) != 3) colour = (x ^ y) & 1 ? (uint8_t)(colour >> 4) : (uint8_t)(colour & 0x0F);
    SuperFxPixelCache &primary = s->pixel_cache[0];
    SuperFxPixelCache &secondary = s->pixel_cache[1];
    // Names one row of eight pixels: x 19 and y 10 give 10 << 5 | 2 = 0x142. superfx_flush_pixel
    // recovers the coordinates from it.
    const uint16_t row = (uint16_t)(y << 5 | x >> 3);
    if (row != primary.tile_row) {
      // The secondary is about to be overwritten, so pixels it still holds must reach RAM now or
      // be lost.
      if (has_pending(secondary)) superfx_flush_pixel(s, &secondary);
      secondary = primary;
      primary.tile_row = row;
      primary.pending = 0;
    }
    // The leftmost pixel goes to bit 7, matching the bit order of the planes in RAM.
    const unsigned i = (x & 7) ^ 7;
    primary.colours[i] = colour;
    primary.pending |= (uint8_t)(1u << i);
    // A full row moves on at once, and flushing it later needs no read-back. The primary keeps its
    // row number, so more pixels for that row start a fresh set.
    if (primary.pending == 0xFF) {
      if (has_pending(secondary)) superfx_flush_pixel(s, &secondary);
      secondary = primary;
      primary.pending = 0;
    }
  }
  write_reg(s, 1, (uint16_t)(reg(s, 1) + 1));
}

uint8_t rpix(SuperFx *s) {
  if (superfx_ws_rendering(s)) return superfx_ws_rpix(s);
  // Caches holding nothing have nothing to write back.
  if (has_pending(s->pixel_cache[1])) superfx_flush_pixel(s, &s->pixel_cache[1]);
  // Flushed after the secondary because its pixels are newer. Both caches can hold the same row,
  // and the later plot must win.
  if (has_pending(s->pixel_cache[0])) superfx_flush_pixel(s, &s->pixel_cache[0]);
  const uint8_t x = (uint8_t)reg(s, 1), y = (uint8_t)reg(s, 2);
  const uint32_t base = superfx_pixel_address(s->scbr, s->scmr, s->por, x, y);
  uint8_t v = 0;
  for (unsigned b = 0; b < kSfxPlanes[s->scmr & 3]; b++) {
    step_clocks(s, access_clocks(s));
    // Planes lie in interleaved pairs 16 bytes apart, so plane 5 is at base + 33.
    const uint8_t byte = pixel_ram_read(s, base + (b >> 1) * 16 + (b & 1));
    v |= (uint8_t)(((byte >> ((x & 7) ^ 7)) & 1) << b);
  }
  return v;
}

void add_op(SuperFx *s, uint16_t a, uint16_t b, unsigned carry, bool store) {
  const uint32_t sum = (uint32_t)a + b + carry;
  const uint16_t r = (uint16_t)sum;
  // Overflow means both inputs share a sign that the result lacks: 0x7FFF + 1 gives 0x8000 and
  // sets OV but not CY.
  set_flag(s, kSfxOv, ~(a ^ b) & (b ^ r) & 0x8000);
  set_flag(s, kSfxCy, sum > 0xFFFF);
  set_sz(s, r);
  if (store) write_reg(s, s->dst_reg, r);
}

// CY ends up set when no borrow was needed: 3 - 5 gives 0xFFFE with CY clear. With store false
// only the flags change.
void sub_op(SuperFx *s, uint16_t a, uint16_t b, unsigned borrow, bool store) {
  const int32_t diff = (int32_t)a - b - (int32_t)borrow;
  const uint16_t r = (uint16_t)diff;
  set_flag(s, kSfxOv, (a ^ b) & (a ^ r) & 0x8000);
  set_flag(s, kSfxCy, diff >= 0);
  set_sz(s, r);
  if (store) write_reg(s, s->dst_reg, r);
}

inline void result(SuperFx *s, uint16_t v) {
  write_reg(s, s->dst_reg, v);
  set_sz(s, v);
}

// After a subtraction, S equal to OV means the first value was greater or equal as a signed
// number, even when the difference overflowed.
bool branch_taken(const SuperFx *s, uint8_t op) {
  const bool sgn = flag(s, kSfxS), ov = flag(s, kSfxOv);
  switch (op) {
    case 0x05: return true;
    case 0x06: return sgn == ov;
    case 0x07: return sgn != ov;
    case 0x08: return !flag(s, kSfxZ);
    case 0x09: return flag(s, kSfxZ);
    case 0x0A: return !sgn;
    case 0x0B: return sgn;
    case 0x0C: return !flag(s, kSfxCy);
    case 0x0D: return flag(s, kSfxCy);
    case 0x0E: return !ov;
    default: return ov;
  }
}

// Bit 0x80 of cfgr suppresses the interrupt. The run flag is cleared before the enhancement hook
// is called, so the hook sees a stopped unit.
void stop(SuperFx *s) {
  if (!(s->cfgr & 0x80)) {
    s->sfr |= kSfxIrq;
    s->irq_line = 1;
  }
  s->sfr &= (uint16_t)~kSfxG;
  s->prefetch = kNop;
  end_instruction(s);
  superfx_enhance_on_stop(s);
}

// Multiplies as signed 16-bit values and keeps the high word: 0x4000 times 0x4000 gives 0x1000. CY
// takes bit 15 of the product, and Z looks at the high word alone.
void fmult(SuperFx *s, bool long_form) {
  const int32_t p = (int32_t)(int16_t)reg(s, s->src_reg) * (int16_t)reg(s, 6);
  const uint16_t hi = (uint16_t)((uint32_t)p >> 16);
  // The low word is written first, so if the destination is r4 as well, the high word is what
  // remains.
  if (long_form) write_reg(s, 4, (uint16_t)p);
  write_reg(s, s->dst_reg, hi);
  set_flag(s, kSfxS, (uint32_t)p & 0x80000000u);
  set_flag(s, kSfxCy, p & 0x8000);
  set_flag(s, kSfxZ, hi == 0);
  const bool ms0 = s->cfgr & 0x20;
  step_clocks(s, s->clsr & 1 ? (ms0 ? 3 : 7) : (ms0 ? 6 : 14));
}

void instruction(SuperFx *s, uint8_t op) {
  // The two ALT flags form a number from 0 to 3 that selects the variant of an opcode.
  const unsigned alt = (s->sfr >> 8) & 3;
  const unsigned n = op & 15;
  // The operands are read before anything is written, so an instruction may name the same register
  // as source and destination.
  const uint16_t rs = reg(s, s->src_reg);
  const uint16_t rn = reg(s, n);
  const uint16_t operand = alt & 2 ? (uint16_t)n : rn;  // #n under ALT2 and ALT3

  if (op >= 0x05 && op <= 0x0F) {
    // The displacement is consumed whether or not the branch is taken. It counts from the byte
    // after it, and that byte, already prefetched, still runs before the target: a branch at
    // 0x8000 with displacement 4 runs 0x8002, then 0x8006.
    const int8_t disp = (int8_t)fetch(s);
    if (branch_taken(s, op)) write_reg(s, 15, (uint16_t)(reg(s, 15) + disp));
    return;
  }
  if (op >= 0x10 && op <= 0x1F) {
    // The B flag, set by opcodes 0x20 to 0x2F, turns this prefix into a copy: 0x21 followed by
    // 0x13 moves r1 into r3. Without it, only the destination is chosen.
    if (!flag(s, kSfxB)) {
      s->dst_reg = (uint8_t)n;
      return;
    }
    write_reg(s, n, rs);  // MOVE
    end_instruction(s);
    return;
  }
  if (op >= 0x20 && op <= 0x2F) {
    s->sfr |= kSfxB;
    s->src_reg = s->dst_reg = (uint8_t)n;
    return;
  }
  if (op >= 0xB0 && op <= 0xBF) {
    // The same switch as above with the direction reversed: 0x23 followed by 0xB5 copies r5 into
    // r3, and this form sets flags, with OV taken from bit 7.
    if (!flag(s, kSfxB)) {
      s->src_reg = (uint8_t)n;
      return;
    }
    write_reg(s, s->dst_reg, rn);  // MOVES
    set_flag(s, kSfxOv, rn & 0x80);
    set_sz(s, rn);
    end_instruction(s);
    return;
  }
  if (op >= 0x3D && op <= 0x3F) {
    // Clearing B makes a following 0x1n or 0xBn a plain register prefix again. The ALT bits are
    // added to those already set.
    s->sfr &= (uint16_t)~kSfxB;
    if (op != 0x3E) s->sfr |= kSfxAlt1;
    if (op != 0x3D) s->sfr |= kSfxAlt2;
    return;
  }

  switch (op >> 4) {
    case 0x0:
      switch (op) {
        case 0x00:
          stop(s);
          return;
        case 0x02:
          // Flushes only when the base really changes, so a loop that runs this opcode again keeps
          // its cached lines.
          if (s->cbr != (reg(s, 15) & 0xFFF0)) {
            s->cbr = reg(s, 15) & 0xFFF0;
            flush_cache(s);
          }
          break;
        case 0x03:
          write_reg(s, s->dst_reg, rs >> 1);
          set_flag(s, kSfxCy, rs & 1);
          set_flag(s, kSfxS, false);
          set_flag(s, kSfxZ, (rs >> 1) == 0);
          break;
        case 0x04: {
          // Takes the old carry in at the bottom before the next line replaces it with the bit
          // shifted out.
          const uint16_t v = (uint16_t)(rs << 1 | (flag(s, kSfxCy) ? 1 : 0));
          set_flag(s, kSfxCy, rs & 0x8000);
          result(s, v);
          break;
        }
        default:  // NOP
          break;
      }
      break;
    case 0x3:
      if (op == 0x3C) {  // LOOP
        // The count is lowered before the test: r12 of 1 falls through, while r12 of 0 wraps to
        // 0xFFFF and loops.
        const uint16_t v = (uint16_t)(reg(s, 12) - 1);
        write_reg(s, 12, v);
        set_sz(s, v);
        if (v) write_reg(s, 15, reg(s, 13));
      } else {
        // Remembered so that opcode 0x90 can write a changed value back to the address last used.
        s->last_ram_addr = rn;
        if (alt & 1)
          write_ram_buffer(s, rn, (uint8_t)rs);  // STB
        else
          store_word(s, rn, rs);  // STW
      }
      break;
    case 0x4:
      if (op <= 0x4B) {
        s->last_ram_addr = rn;
        write_reg(s, s->dst_reg, alt & 1 ? read_ram_buffer(s, rn) : load_word(s, rn));
      } else if (op == 0x4C) {
        if (alt & 1) {
          const uint8_t v = rpix(s);
          write_reg(s, s->dst_reg, v);
          set_flag(s, kSfxS, false);
          set_flag(s, kSfxZ, v == 0);
        } else {
          plot(s);
        }
      } else if (op == 0x4D) {
        result(s, (uint16_t)(rs << 8 | rs >> 8));
      } else if (op == 0x4E) {
        if (alt & 1)
          s->por = rs & 0x1F;
        else
          s->colr = colour_rule(s, (uint8_t)rs);
      } else {
        result(s, (uint16_t)~rs);
      }
      break;
    case 0x5:
      // ALT1 adds the carry and ALT2 takes the register number as the value, so under both, opcode
      // 0x53 adds 3 and the carry.
      add_op(s, rs, operand, alt & 1 ? (flag(s, kSfxCy) ? 1 : 0) : 0, true);
      break;
    case 0x6:
      // ALT3 compares with the register, unlike its neighbours, so rn is passed here: operand
      // would be the number n. Under ALT1 a clear carry means one more is subtracted.
      if (alt == 3)
        sub_op(s, rs, rn, 0, false);  // CMP
      else
        sub_op(s, rs, operand, alt == 1 ? (flag(s, kSfxCy) ? 0 : 1) : 0, true);
      break;
    case 0x7:
      if (op == 0x70) {  // MERGE
        // Joins two high bytes: r7 0x1234 and r8 0x5678 give 0x1256. The flags test the top bits
        // of both bytes, and Z is set when either top nibble is nonzero.
        const uint16_t v = (uint16_t)((reg(s, 7) & 0xFF00) | reg(s, 8) >> 8);
        write_reg(s, s->dst_reg, v);
        set_flag(s, kSfxOv, v & 0xC0C0);
        set_flag(s, kSfxS, v & 0x8080);
        set_flag(s, kSfxCy, v & 0xE0E0);
        set_flag(s, kSfxZ, v & 0xF0F0);
      } else {
        result(s, alt & 1 ? (uint16_t)(rs & ~operand) : (uint16_t)(rs & operand));
      }
      break;
    case 0x8:
      // ALT1 selects unsigned bytes: 0xFF times 0xFF is 0xFE01 there, and 1 in the signed form.
      if (alt & 1)
        result(s, (uint16_t)((rs & 0xFF) * (operand & 0xFF)));
      else
        result(s, (uint16_t)((int8_t)rs * (int8_t)operand));
      if (!(s->cfgr & 0x20)) step_clocks(s, s->clsr & 1 ? 1 : 2);
      break;
    case 0x9:
      if (op == 0x90) {
        store_word(s, s->last_ram_addr, rs);  // SBK
      } else if (op <= 0x94) {
        // Saves a return address. Opcode 0x94 at 0x8000 runs with r15 at 0x8001 and stores 0x8005,
        // which skips a three-byte IWT and the opcode that still runs after its jump.
        write_reg(s, 11, (uint16_t)(reg(s, 15) + n));  // LINK
      } else if (op == 0x95) {
        write_reg(s, s->dst_reg, (uint16_t)(int16_t)(int8_t)rs);  // SEX
        set_flag(s, kSfxS, rs & 0x80);
        set_flag(s, kSfxZ, (rs & 0xFF) == 0);
      } else if (op == 0x96) {
        // An arithmetic shift leaves -1 at -1. The ALT1 form gives 0 for that input, as a division
        // by two would.
        const uint16_t v = (alt & 1) && rs == 0xFFFF ? 0 : (uint16_t)((int16_t)rs >> 1);  // DIV2 / ASR
        set_flag(s, kSfxCy, rs & 1);
        result(s, v);
      } else if (op == 0x97) {
        const uint16_t v = (uint16_t)((flag(s, kSfxCy) ? 0x8000 : 0) | rs >> 1);
        set_flag(s, kSfxCy, rs & 1);
        result(s, v);
      } else if (op <= 0x9D) {
        if (alt & 1) {  // LJMP
          // A far jump takes the bank from rn and the address from rs. The cache lines carry no
          // bank, so they must be dropped along with the old base.
          s->pbr = rn & 0x7F;
          write_reg(s, 15, rs);
          s->cbr = rs & 0xFFF0;
          flush_cache(s);
        } else {
          write_reg(s, 15, rn);  // JMP
        }
      } else if (op == 0x9E) {
        const uint16_t v = rs & 0xFF;
        write_reg(s, s->dst_reg, v);
        set_flag(s, kSfxS, v & 0x80);
        set_flag(s, kSfxZ, v == 0);
      } else {
        fmult(s, alt & 1);
      }
      break;
    case 0xA:
      if (alt == 0) {
        write_reg(s, n, (uint16_t)(int16_t)(int8_t)fetch(s));  // IBT
      } else {
        // The byte is doubled, so the short form reaches even addresses from 0 to 0x1FE: 0x80
        // means 0x0100.
        const uint16_t address = (uint16_t)(fetch(s) << 1);
        s->last_ram_addr = address;
        if (alt == 2)
          store_word(s, address, rn);  // SMS
        else
          write_reg(s, n, load_word(s, address));  // LMS
      }
      break;
    case 0xC:
      if (op == 0xC0) {
        const uint16_t v = rs >> 8;
        write_reg(s, s->dst_reg, v);
        set_flag(s, kSfxS, v & 0x80);
        set_flag(s, kSfxZ, v == 0);
      } else {
        result(s, alt & 1 ? (uint16_t)(rs ^ operand) : (uint16_t)(rs | operand));
      }
      break;
    case 0xD:
      if (op != 0xDF) {
        // Going through write_reg matters for r14: opcode 0xDE both advances the ROM pointer and
        // starts the next buffer load.
        const uint16_t v = (uint16_t)(rn + 1);
        write_reg(s, n, v);
        set_sz(s, v);
      } else if (alt == 2) {
        // A pending store uses rambr when it completes, so it has to land before the bank changes.
        wait_ram(s);
        s->rambr = rs & 1;
      } else {
        // A load in flight reads rombr at its end, so a bank change must wait for it. GETC waits
        // because it needs the finished byte.
        wait_rom(s);
        if (alt == 3)
          s->rombr = rs & 0x7F;
        else
          s->colr = colour_rule(s, s->rom_buffer);  // GETC
      }
      break;
    case 0xE:
      if (op != 0xEF) {
        const uint16_t v = (uint16_t)(rn - 1);
        write_reg(s, n, v);
        set_sz(s, v);
      } else {
        wait_rom(s);
        const uint8_t b = s->rom_buffer;
        uint16_t v;
        // The byte can fill the register zero-extended, replace its high or low half with the
        // other half taken from rs, or be sign-extended. No flags change.
        switch (alt) {
          case 0: v = b; break;
          case 1: v = (uint16_t)(b << 8 | (rs & 0xFF)); break;
          case 2: v = (uint16_t)((rs & 0xFF00) | b); break;
          default: v = (uint16_t)(int16_t)(int8_t)b; break;
        }
        write_reg(s, s->dst_reg, v);
      }
      break;
    case 0xF: {
      // Read in its own statement, because two fetch calls in one expression could run in either
      // order and swap the bytes.
      const uint8_t lo = fetch(s);
      const uint16_t word = (uint16_t)(lo | fetch(s) << 8);
      if (alt == 0) {
        // With n of 15 this is an absolute jump, and the opcode already prefetched still runs
        // first.
        write_reg(s, n, word);  // IWT
      } else {
        s->last_ram_addr = word;
        if (alt == 2)
          store_word(s, word, rn);  // SM
        else
          write_reg(s, n, load_word(s, word));  // LM
      }
      break;
    }
    default:
      break;
  }
  end_instruction(s);
}

void set_defaults(SuperFx *s) {
  s->vcr = 4;
  s->prefetch = kNop;
  // Real rows end at 0x1FFF, so 0xFFFF matches none and the first plot opens a new row.
  s->pixel_cache[0].tile_row = s->pixel_cache[1].tile_row = 0xFFFF;
}

// A restored block may come from anywhere: every index inside its range,
// every flag 0 or 1, every buffer count no longer than one access.
void bound_block(SuperFx *s) {
  for (SuperFxReg &r : s->r) r.modified = r.modified ? 1 : 0;
  s->pbr &= 0x7F;
  s->rombr &= 0x7F;
  s->rambr &= 1;
  s->scmr &= 0x3F;
  s->por &= 0x1F;
  s->bramr &= 1;
  s->cfgr &= 0xA0;
  s->clsr &= 1;
  s->src_reg &= 15;
  s->dst_reg &= 15;
  // A wait is set to 5 or 6 clocks and only shrinks, so 6 bounds any valid record.
  if (s->rom_wait > 6) s->rom_wait = 6;
  if (s->ram_wait > 6) s->ram_wait = 6;
  for (uint8_t &v : s->cache_valid) v = v ? 1 : 0;
  for (SuperFxPixelCache &c : s->pixel_cache) {
    // Rows run 0 to 255 << 5 | 31; anything else holds no pixels.
    if (c.tile_row > 0x1FFF) c.tile_row = 0xFFFF;
    // Without a row the pixels have no address, so they must not be flushed.
    if (c.tile_row == 0xFFFF) c.pending = 0;
  }
  s->irq_line = s->irq_line ? 1 : 0;
}

}  // namespace

// ---- shared with the enhancements ----

uint32_t superfx_pixel_address(uint8_t scbr, uint8_t scmr, uint8_t por, uint8_t x, uint8_t y) {
  // Bits 5 and 2 of scmr form the height code: 0x04 gives 1, 0x20 gives 2 and 0x24 gives 3, which
  // selects the sprite layout below.
  const unsigned ht = ((scmr >> 4) & 2) | ((scmr >> 2) & 1);
  uint32_t cn;
  if ((por & 0x10) || ht == 3) {
    // Sprite layout: four blocks of 128 by 128 pixels, chosen by the top bits of y and x, with 16
    // tiles to a row. For x 0x88 and y 0x10 the tile is 0x100 + 0x20 + 1 = 0x121.
    cn = ((y & 0x80u) << 2) + ((x & 0x80u) << 1) + ((y & 0x78u) << 1) + ((x & 0x78u) >> 3);
  } else {
    // Tiles are numbered down each column, and this is the column height in tiles, for 128, 160 or
    // 192 lines. At height code 1, x 16 and y 9 give 1 + 2 * 20 = 41.
    const uint32_t columns = ht == 0 ? 16 : ht == 1 ? 20 : 24;
    cn = (uint32_t)(y >> 3) + (uint32_t)(x >> 3) * columns;
  }
  return 0x700000u + (uint32_t)scbr * 1024 + cn * kSfxPlanes[scmr & 3] * 8 + (uint32_t)(y & 7) * 2;
}

// Reads like rpix, but spends no clocks and flushes nothing, so pixels still waiting in the caches
// don't show up.
uint8_t superfx_peek_pixel(const SuperFx *s, uint8_t x, uint8_t y) {
  const uint32_t base = superfx_pixel_address(s->scbr, s->scmr, s->por, x, y);
  uint8_t v = 0;
  for (unsigned b = 0; b < kSfxPlanes[s->scmr & 3]; b++) {
    const uint8_t byte = pixel_ram_read(s, base + (b >> 1) * 16 + (b & 1));
    v |= (uint8_t)(((byte >> ((x & 7) ^ 7)) & 1) << b);
  }
  return v;
}

void superfx_flush_pixel(SuperFx *s, SuperFxPixelCache *c) {
  // The cast drops the bits that belong to y: row 0x142 gives x 16, the first pixel of the row,
  // and y 10.
  const uint8_t x = (uint8_t)(c->tile_row << 3);
  const uint8_t y = (uint8_t)(c->tile_row >> 5);
  const uint32_t base = superfx_pixel_address(s->scbr, s->scmr, s->por, x, y);
  for (unsigned b = 0; b < kSfxPlanes[s->scmr & 3]; b++) {
    uint8_t byte = 0;
    // Turns eight colours into one plane byte by collecting bit b of each.
    for (unsigned i = 0; i < 8; i++) byte |= (uint8_t)(((c->colours[i] >> b) & 1) << i);
    const uint32_t addr = base + (b >> 1) * 16 + (b & 1);
    // A partial row must keep the pixels that were not plotted, so RAM is read and merged under
    // the mask, at the cost of a second access for each plane.
    if (c->pending != 0xFF) {
      step_clocks(s, access_clocks(s));
      byte = (uint8_t)((byte & c->pending) | (pixel_ram_read(s, addr) & ~c->pending));
    }
    step_clocks(s, access_clocks(s));
    if (ram_bank(addr)) ram_store(s, addr, byte);
  }
  c->pending = 0;
}

// Bit 0x01 of por makes every colour plot. Otherwise zero is transparent, judged on the low nibble
// unless the colour mode is 3 and bit 0x08 is clear, when the whole byte counts.
bool superfx_transparent(const SuperFx *s, uint8_t colour) {
  if (s->por & 0x01) return false;
  if ((s->scmr & 3) == 3) return (s->por & 0x08) ? (colour & 0x0F) == 0 : colour == 0;
  return (colour & 0x0F) == 0;
}

// Clears the pointers without freeing them, so a copied record no longer refers to buffers that
// its source still uses. The ROM and RAM bindings stay shared.
void superfx_detach_copy(SuperFx *c) {
  c->ws_colour_back = c->ws_mask_back = c->ws_colour_front = c->ws_mask_front = nullptr;
  c->ws_snapshot = nullptr;
  c->ws_snapshot_ram = nullptr;
  c->replay = nullptr;
}

void superfx_execute_one(SuperFx *s) {
  s->trace_count++;
  // The trace is a ring of 256 entries indexed by the running count, so the newest entry
  // overwrites the oldest.
  SuperFxTraceEntry &e = s->trace[s->trace_count & 0xFF];
  e.count = s->trace_count;
  e.sfr_pc = (uint32_t)s->sfr << 16 | reg(s, 15);
  e.prefetch_pbr = (uint16_t)(s->prefetch << 8 | s->pbr);
  const uint8_t op = s->prefetch;
  // The next opcode is fetched before the current one runs. A jump therefore changes what follows
  // that opcode, which itself still executes.
  s->prefetch = read_opcode(s, reg(s, 15));
  // Cleared first so that a mark left by an S-CPU write isn't taken for a jump made by this
  // instruction.
  s->r[15].modified = 0;
  instruction(s, op);
  if (s->r[14].modified) {
    s->r[14].modified = 0;
    start_rom_load(s);
  }
  // After a jump r15 already holds the target and must not be stepped past it.
  if (s->r[15].modified)
    s->r[15].modified = 0;
  else
    s->r[15].value++;
}

// ---- lifecycle ----

SuperFx *superfx_create(uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size) {
  auto *s = static_cast<SuperFx *>(calloc(1, sizeof(SuperFx)));
  if (!s) return nullptr;
  // A null pointer and a zero size both end up as no ROM with size 0, so the accessors need just
  // one check. The memory is borrowed from the caller.
  s->cart_rom = rom_size ? rom : nullptr;
  s->cart_rom_size = s->cart_rom ? rom_size : 0;
  s->rom_mask = mask_of(s->cart_rom_size);
  s->cart_sram = ram_size ? ram : nullptr;
  s->cart_sram_size = s->cart_sram ? ram_size : 0;
  s->ram_mask = mask_of(s->cart_sram_size);
  set_defaults(s);
  return s;
}

// Frees the enhancement data and the record, but not the ROM or RAM passed to superfx_create.
void superfx_destroy(SuperFx *s) {
  if (!s) return;
  superfx_enhance_free(s);
  free(s);
}

void superfx_reset(SuperFx *s) {
  if (!s) return;
  // Bindings, the enhancement mode, the margin and the buffers survive.
  uint8_t *rom = s->cart_rom, *ram = s->cart_sram;
  const uint32_t rom_size = s->cart_rom_size, rom_mask = s->rom_mask;
  const uint32_t ram_size = s->cart_sram_size, ram_mask = s->ram_mask;
  const uint32_t mode = s->enhancement_mode;
  const uint16_t margin = s->ws_margin;
  uint8_t *buffers[4] = {s->ws_colour_back, s->ws_mask_back, s->ws_colour_front, s->ws_mask_front};
  SuperFx *snapshot = s->ws_snapshot;
  uint8_t *snapshot_ram = s->ws_snapshot_ram;
  SuperFxReplay *replay = s->replay;
  // Clears everything, so a field that must survive a reset has to be saved above and restored
  // below.
  memset(s, 0, sizeof *s);
  s->cart_rom = rom;
  s->cart_rom_size = rom_size;
  s->rom_mask = rom_mask;
  s->cart_sram = ram;
  s->cart_sram_size = ram_size;
  s->ram_mask = ram_mask;
  s->enhancement_mode = mode;
  s->ws_margin = margin;
  s->ws_colour_back = buffers[0];
  s->ws_mask_back = buffers[1];
  s->ws_colour_front = buffers[2];
  s->ws_mask_front = buffers[3];
  s->ws_snapshot = snapshot;
  s->ws_snapshot_ram = snapshot_ram;
  s->replay = replay;
  if (replay) replay->replay_valid = replay->replay_run_pending = 0;
  set_defaults(s);
}

void superfx_sync(SuperFx *s, uint64_t master) {
  if (!s) return;
  // A clock that went backwards would make a huge unsigned difference, so the new time is adopted
  // and the credit dropped.
  if (master < s->last_master) {
    s->last_master = master;
    s->clock = 0;
    return;
  }
  s->clock += (int64_t)(master - s->last_master);
  s->last_master = master;
  // Less than 6 clocks is not enough for an idle step, so it is carried over.
  if (s->clock <= 5) return;
  for (uint32_t i = 0; i < kSyncIterations; i++) {
    if (running(s)) {
      superfx_execute_one(s);
    } else if (!s->rom_wait && !s->ram_wait && !superfx_enhance_pending(s)) {
      // Idle with nothing in flight: the 6-clock steps that bring the
      // credit to 5 or below, at once.
      const uint64_t steps = (uint64_t)s->clock / 6;
      const uint64_t room = kSyncIterations - i;
      const uint64_t k = steps < room ? steps : room;
      s->clock -= (int64_t)(6 * k);
      // k is at least 1, since the credit is above 5 and i is below the limit, so this cannot
      // wrap. The loop's own increment counts the last step.
      i += (uint32_t)k - 1;
    } else {
      step_clocks(s, 6);
    }
    // Checked after each pass, so enhancement work raised by an instruction is served before the
    // next one runs.
    if (superfx_enhance_pending(s)) superfx_enhance_serve(s);
    if (s->clock <= 5) break;
  }
}

void superfx_saveload(SuperFx *s, SaveLoadStream *st) {
  if (!s || !st) return;
  // The block travels through a copy: a transfer the stream refuses leaves
  // the copy, and so the record, as it was; a block that is not a GSU's
  // (the version register always reads 4) is refused.
  uint8_t block[kSuperFxSaveBlockSize];
  memcpy(block, &s->r, sizeof block);
  sl_transfer(st, block, sizeof block);
  if (block[offsetof(SuperFx, vcr) - offsetof(SuperFx, r)] != 4) return;
  memcpy(&s->r, block, sizeof block);
  bound_block(s);
}

// ---- S-CPU side ----

uint8_t superfx_cpu_read_io(SuperFx *s, uint16_t adr) {
  if (!s) return 0;
  // The registers repeat every 0x400 bytes.
  const uint16_t a = adr & 0x3FF;
  if (a < 0x20) {
    const uint16_t v = reg(s, (a >> 1) & 15);
    return a & 1 ? (uint8_t)(v >> 8) : (uint8_t)v;
  }
  if (a >= 0x100 && a < 0x300) return s->cache[(a - 0x100 + s->cbr) & 0x1FF];
  switch (a) {
    case 0x30: return (uint8_t)s->sfr;
    case 0x31: {
      // The value is taken before the interrupt flag is cleared, so the reader still sees it.
      // Reading this byte is what acknowledges the interrupt.
      const uint8_t v = (uint8_t)(s->sfr >> 8);
      s->sfr &= (uint16_t)~kSfxIrq;
      s->irq_line = 0;
      return v;
    }
    case 0x34: return s->pbr;
    case 0x36: return s->rombr;
    case 0x3B: return s->vcr;
    case 0x3C: return s->rambr;
    case 0x3E: return (uint8_t)s->cbr;
    case 0x3F: return (uint8_t)(s->cbr >> 8);
    default: return 0;
  }
}

void superfx_cpu_write_io(SuperFx *s, uint16_t adr, uint8_t v) {
  if (!s) return;
  const uint16_t a = adr & 0x3FF;
  if (a < 0x20) {
    SuperFxReg &r = s->r[(a >> 1) & 15];
    r.value = a & 1 ? (uint16_t)((r.value & 0x00FF) | v << 8) : (uint16_t)((r.value & 0xFF00) | v);
    r.modified = 1;
    // Each byte written to r14 restarts the load, so after a two-byte write the buffer gets the
    // byte at the complete address.
    if (((a >> 1) & 15) == 14) start_rom_load(s);
    // The high byte of r15 starts the unit, so the low byte and the other registers have to be
    // written before it.
    if (a == 0x1F) {
      s->sfr |= kSfxG;
      s->last_start_r15 = r.value;
      superfx_enhance_on_start(s);
    }
    return;
  }
  if (a >= 0x100 && a < 0x300) {
    const unsigned i = (a - 0x100 + s->cbr) & 0x1FF;
    s->cache[i] = v;
    // A line becomes valid when its last byte is written, so an upload has to finish each line
    // with that byte.
    if ((i & 0xF) == 0xF) s->cache_valid[i >> 4] = 1;
    return;
  }
  switch (a) {
    case 0x30: {
      const bool was_running = running(s);
      s->sfr = (uint16_t)((s->sfr & 0xFF00) | v);
      // Clearing the run flag from outside ends the program and drops the cache, without the
      // interrupt that the stop opcode can raise.
      if (was_running && !running(s)) {
        s->cbr = 0;
        flush_cache(s);
      }
      break;
    }
    case 0x31: s->sfr = (uint16_t)((s->sfr & 0x00FF) | v << 8); break;
    case 0x33: s->bramr = v & 1; break;
    case 0x34:
      s->pbr = v & 0x7F;
      // Cached lines are known by their offset alone, so after a bank change they would deliver
      // the old bank's code.
      flush_cache(s);
      break;
    case 0x37: s->cfgr = v & 0xA0; break;
    case 0x38: s->scbr = v; break;
    case 0x39: s->clsr = v & 1; break;
    case 0x3A: s->scmr = v & 0x3F; break;
    default: break;
  }
}

uint8_t superfx_cpu_read_rom(SuperFx *s, uint32_t offset) {
  if (!s) return 0;
  // While the GSU owns the ROM, the S-CPU sees this fixed pattern, chosen by the low four address
  // bits.
  if (running(s) && (s->scmr & 0x10)) return kRonPattern[offset & 15];
  return rom_byte(s, offset);
}

uint8_t superfx_cpu_read_ram(SuperFx *s, uint32_t offset, uint8_t open_bus) {
  if (!s) return open_bus;
  // While the GSU owns the RAM, the caller's open-bus value is returned, as it is when no RAM is
  // attached.
  if (running(s) && (s->scmr & 0x08)) return open_bus;
  return s->cart_sram ? ram_byte(s, offset) : open_bus;
}

void superfx_cpu_write_ram(SuperFx *s, uint32_t offset, uint8_t v) {
  if (s) ram_store(s, offset, v);
}
