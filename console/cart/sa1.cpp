// SA-1: both processors' memory maps, the register file, interrupts, the
// H/V timer and the scheduling of the SA-1's 65816 (the interpreter, over
// this unit's bus) against the master clock. One SA-1 cycle is two master
// clocks. The DMA, conversion, arithmetic and bit-reader units live in
// sa1_units.cpp.
#include "console/cart/sa1.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "console/cpu/interp816.h"
#include "console/saveload.h"

// Each S-CPU or SA-1 access is decoded by bank, then by address, to the register file, I-RAM,
// BW-RAM or ROM, and both sides act on the one Sa1 record. sa1_sync moves the SA-1 forward one
// interpreter step at a time: it works out the interrupt lines from the flag registers, runs the
// step, whose bus callbacks add up wait_cycles, then moves the clock and the timer by the total. A
// timer match therefore reaches the processor at the following step. The S-CPU entry points do not
// call sa1_sync themselves, so they see the SA-1 as the last sync left it.
static_assert(std::endian::native == std::endian::little, "the register block is the record's bytes");
// sa1_saveload copies Sa1Regs byte for byte, so these offsets are the save format: moving or
// resizing a field changes what an existing block means. The 128 is also a term of
// kSa1SaveBlockSize.
static_assert(sizeof(Sa1Regs) == 128);
static_assert(offsetof(Sa1Regs, crv) == 8 && offsetof(Sa1Regs, scnt_irq) == 14 && offsetof(Sa1Regs, snv) == 22);
static_assert(offsetof(Sa1Regs, hcnt) == 30 && offsetof(Sa1Regs, mmc_project) == 34 && offsetof(Sa1Regs, bmaps) == 42);
static_assert(offsetof(Sa1Regs, dcnt_enable) == 50 && offsetof(Sa1Regs, cdma_end) == 56 && offsetof(Sa1Regs, sda) == 60);
static_assert(offsetof(Sa1Regs, dtc) == 68 && offsetof(Sa1Regs, brf) == 71 && offsetof(Sa1Regs, mcnt_sum) == 87);
static_assert(offsetof(Sa1Regs, ma) == 90 && offsetof(Sa1Regs, mr) == 96 && offsetof(Sa1Regs, overflow) == 104);
static_assert(offsetof(Sa1Regs, vda) == 108 && offsetof(Sa1Regs, cpu_irq_flag) == 112);
static_assert(offsetof(Sa1Regs, hcr_latch) == 118 && offsetof(Sa1Regs, vcr_latch) == 120);
// Holds with 8-byte pointers; the record contains five of them.
static_assert(sizeof(Sa1) == 2296);

namespace {

// Maps both I-RAM windows onto the same bytes: $3000 and $0000 both become offset 0.
constexpr uint32_t kIramMask = 0x7FF;
// The first term of kSa1SaveBlockSize, and the room interp816_saveload is given at the head of the
// save image.
constexpr size_t kCpuBlockSize = 28;

inline bool low_bank(uint8_t b) { return !(b & 0x40); }  // $00-$3F and $80-$BF
inline bool in(uint16_t a, uint16_t lo, uint16_t hi) { return a >= lo && a <= hi; }
inline bool iram_window(uint16_t a) { return in(a, 0x3000, 0x37FF); }

// Sizes are nearly always powers of two; `%` only for the others.
inline uint32_t reduce(uint32_t offset, uint32_t size) {
  // Callers rule out size 0 first, since it passes the power-of-two test and gives the offset back
  // unreduced. With size 0x180000, offset 0x200000 takes the `%` path and becomes 0x80000.
  return (size & (size - 1)) == 0 ? offset & (size - 1) : offset % size;
}

}  // namespace

int64_t sa1_mmc_offset(const Sa1 *s, uint8_t b, uint16_t a) {
  const Sa1Regs &r = s->regs;
  if (low_bank(b)) {
    if (a < 0x8000) return -1;
    // Packs the 32 KiB halves of the low banks end to end, with $80-$BF placed 2 MiB above
    // $00-$3F. $81:8000 gives 0x208000, which lies in 1 MiB block 2.
    const uint32_t l = (b & 0x80 ? 0x200000u : 0u) | (uint32_t)(b & 0x7F) << 15 | (a & 0x7FFF);
    const unsigned i = l >> 20;
    // A clear project flag leaves the block at its linear place. When set, the bank register picks
    // the megabyte: bank 5 in block 2 turns 0x208000 into 0x508000.
    if (!r.mmc_project[i]) return l;
    return (int64_t)((uint32_t)(r.mmc_bank[i] & 7) << 20 | (l & 0xFFFFF));
  }
  if (b >= 0xC0) {
    // Sixteen banks per block, and the project flag plays no part here. $D2:1234 uses mmc_bank[1];
    // with bank 1 in it the offset is 0x121234.
    const unsigned i = (unsigned)(b - 0xC0) >> 4;
    return (int64_t)((uint32_t)(r.mmc_bank[i] & 7) << 20 | (((uint32_t)(b - 0xC0) << 16 | a) & 0xFFFFF));
  }
  // What remains is $40-$7F, which holds no ROM in this view.
  return -1;
}

namespace {

// The S-CPU's NMI and IRQ vectors, when the SA-1 has switched them in.
bool vector_switched(const Sa1 *s, uint8_t b, uint16_t a, uint8_t *out) {
  // `out` is written only when the result is true. Each vector has its own switch, so one may come
  // from a register while the other still comes from ROM.
  if (b != 0x00 && b != 0x80) return false;
  const Sa1Regs &r = s->regs;
  uint16_t v;
  // Only the native-mode vectors are replaced here; sa1_bus_read's own override also covers $FFFA
  // and $FFFE.
  if ((a == 0xFFEA || a == 0xFFEB) && r.scnt_nmi_vector_switch)
    v = r.snv;
  else if ((a == 0xFFEE || a == 0xFFEF) && r.scnt_irq_vector_switch)
    v = r.siv;
  else
    return false;
  *out = a & 1 ? (uint8_t)(v >> 8) : (uint8_t)v;
  return true;
}

uint8_t *rom_ptr(Sa1 *s, uint8_t b, uint16_t a) {
  uint8_t v;
  // A replaced vector byte lives in a register, so a pointer into ROM would show the wrong value.
  // The caller gets null instead.
  if (vector_switched(s, b, a, &v)) return nullptr;
  const int64_t off = sa1_mmc_offset(s, b, a);
  if (off < 0 || !s->cart_rom || !s->cart_rom_size) return nullptr;
  return s->cart_rom + reduce((uint32_t)off, s->cart_rom_size);
}

uint8_t *bwram_ptr(Sa1 *s, uint32_t offset) {
  // While type 1 conversion is active the S-CPU reads converted bytes from sa1_cc1_read, which
  // differ from the raw buffer, so no pointer can stand for them.
  if (s->cc1_active || !s->cart_sram || !s->cart_sram_size) return nullptr;
  return s->cart_sram + reduce(offset, s->cart_sram_size);
}

inline bool bwram_writable(const Sa1 *s, uint32_t offset) {
  const Sa1Regs &r = s->regs;
  // Either enable opens the whole BW-RAM. With both clear, the first 256 << bwpa bytes are
  // protected: bwpa 2 covers 0x000-0x3FF and 0x400 is writable. From bwpa 10 the area exceeds the
  // 18-bit offset, so everything is protected.
  return r.sbwe || r.cbwe || (offset & 0x3FFFF) >= (256u << (r.bwpa & 15));
}

// Where a bitmap pixel lives: its byte, its shift and its bit mask.
struct PixelSpot {
  uint32_t byte;
  unsigned shift;
  // Not shifted: a read applies it after shifting the byte down, a write shifts it up into place.
  uint8_t mask;
};
// The lowest pixel sits in the lowest bits. Pixel 5 is byte 1, shift 2 with 2-bit pixels (bbf
// set), and byte 2, shift 4 with 4-bit pixels.
inline PixelSpot pixel_spot(const Sa1 *s, uint32_t pixel) {
  if (s->regs.bbf) return {pixel >> 2, 2 * (pixel & 3), 0x03};
  return {pixel >> 1, 4 * (pixel & 1), 0x0F};
}

// The S-CPU's view of BW-RAM: converted characters while type 1 runs.
uint8_t cpu_bwram(Sa1 *s, uint32_t offset, uint8_t open_bus) {
  if (s->cc1_active) return sa1_cc1_read(s, offset);
  return sa1_bwram_read(s, offset, open_bus);
}

// The S-CPU is on ROM: the SA-1 waits for each of its own ROM accesses.
inline bool cpu_on_rom(const Sa1 *s) {
  const uint8_t b = (uint8_t)(s->cpu_bus_addr >> 16);
  return (low_bank(b) && (s->cpu_bus_addr & 0xFFFF) >= 0x8000) || b >= 0xC0;
}
inline void rom_contention(Sa1 *s) {
  // One wait is one SA-1 cycle, so sa1_sync charges it as two master clocks.
  if (cpu_on_rom(s)) s->wait_cycles++;
}

// Takes the program counter from crv rather than from a vector in memory, so these fields must be
// set after interp816_reset. Clearing ciwp blocks the SA-1's I-RAM writes until it opens pages
// through $222A.
void start_processor(Sa1 *s) {
  InterpCpu *c = s->cpu;
  interp816_reset(c);
  c->pc = s->regs.crv;
  c->pb = c->db = 0;
  c->waiting = c->stopped = 0;
  s->regs.ciwp = 0;
}

void ccnt_write(Sa1 *s, uint8_t v) {
  Sa1Regs &r = s->regs;
  // Compares the stored reset bit with the new one, so it must come before ccnt_reset is updated.
  // Only the change from 1 to 0 starts the processor; writing 0 again does not restart it.
  if (r.ccnt_reset && !(v & 0x20)) start_processor(s);
  r.ccnt_irq = v >> 7 & 1;
  r.ccnt_wait = v >> 6 & 1;
  r.ccnt_reset = v >> 5 & 1;
  r.ccnt_nmi = v >> 4 & 1;
  r.ccnt_message = v & 0x0F;
  // A zero in bit 7 does not withdraw an earlier request; the SA-1 acknowledges it through $220B.
  if (v & 0x80) r.sa1_irq_flag = 1;
  if (v & 0x10) {
    r.sa1_nmi_flag = 1;
    // The NMI is an edge: one entry per request, not one per step while
    // the flag waits to be cleared.
    if (r.cie_nmi_enable) s->cpu->nmi_wanted = 1;
  }
}

void set_lo(uint16_t &w, uint8_t v) { w = (uint16_t)((w & 0xFF00) | v); }
void set_hi(uint16_t &w, uint8_t v) { w = (uint16_t)((w & 0x00FF) | v << 8); }

void cpu_reg_write(Sa1 *s, uint16_t a, uint8_t v) {
  Sa1Regs &r = s->regs;
  switch (a) {
    case 0x2200: ccnt_write(s, v); return;
    case 0x2201:
      r.sie_cpu_irq_enable = v >> 7 & 1;
      r.sie_chdma_irq_enable = v >> 5 & 1;
      return;
    case 0x2202:
      // Ones clear and zeros leave alone, so one interrupt can be acknowledged without losing the
      // other.
      if (v & 0x20) r.chdma_irq_flag = 0;
      if (v & 0x80) r.cpu_irq_flag = 0;
      return;
    case 0x2203: set_lo(r.crv, v); return;
    case 0x2204: set_hi(r.crv, v); return;
    case 0x2205: set_lo(r.cnv, v); return;
    case 0x2206: set_hi(r.cnv, v); return;
    case 0x2207: set_lo(r.civ, v); return;
    case 0x2208: set_hi(r.civ, v); return;
    case 0x2220:
    case 0x2221:
    case 0x2222:
    case 0x2223:
      // Writing $85 to $2222 sets the project flag of block 2 and gives it bank 5.
      r.mmc_project[a - 0x2220] = v >> 7;
      r.mmc_bank[a - 0x2220] = v & 7;
      return;
    case 0x2224: r.bmaps = v & 0x1F; return;
    case 0x2226: r.sbwe = v >> 7; return;
    case 0x2228: r.bwpa = v & 0x0F; return;
    case 0x2229: r.siwp = v; return;
    default:
      if (in(a, 0x2231, 0x2237)) io_write_shared(s, a, v);
      return;
  }
}

void sa1_reg_write(Sa1 *s, uint16_t a, uint8_t v) {
  Sa1Regs &r = s->regs;
  switch (a) {
    case 0x2209:
      r.scnt_message = v & 0x0F;
      r.scnt_nmi_vector_switch = v >> 4 & 1;
      r.scnt_irq_vector_switch = v >> 6 & 1;
      r.scnt_irq = v >> 7;
      if (v & 0x80) r.cpu_irq_flag = 1;
      return;
    case 0x220A: {
      // Kept before the enable is overwritten, so that a pending NMI is delivered once when the
      // enable goes from 0 to 1. Writing $220A again with the bit still set requests no second
      // entry.
      const bool nmi_was = r.cie_nmi_enable;
      r.cie_irq_enable = v >> 7;
      r.cie_timer_enable = v >> 6 & 1;
      r.cie_dma_enable = v >> 5 & 1;
      r.cie_nmi_enable = v >> 4 & 1;
      if (!nmi_was && r.cie_nmi_enable && r.sa1_nmi_flag) s->cpu->nmi_wanted = 1;
      return;
    }
    case 0x220B:
      // Clearing a source here is enough to drop its IRQ, because sa1_sync works the line out
      // afresh from the flags before each step.
      if (v & 0x10) r.sa1_nmi_flag = 0;
      if (v & 0x20) r.dma_irq_flag = 0;
      if (v & 0x40) r.timer_irq_flag = 0;
      if (v & 0x80) r.sa1_irq_flag = 0;
      return;
    case 0x220C: set_lo(r.snv, v); return;
    case 0x220D: set_hi(r.snv, v); return;
    case 0x220E: set_lo(r.siv, v); return;
    case 0x220F: set_hi(r.siv, v); return;
    case 0x2210:
      r.tmc_h_enable = v & 1;
      r.tmc_v_enable = v >> 1 & 1;
      r.tmc_linear = v >> 7;
      return;
    case 0x2211:
      // The value written is ignored; the write itself restarts the timer position.
      s->h_counter = 0;
      s->v_counter = 0;
      return;
    case 0x2212: set_lo(r.hcnt, v); return;
    case 0x2213: set_hi(r.hcnt, v); return;
    case 0x2214: set_lo(r.vcnt, v); return;
    case 0x2215: set_hi(r.vcnt, v); return;
    case 0x2225:
      r.bmap_bitmap = v >> 7;
      r.bmap = v & 0x7F;
      return;
    case 0x2227: r.cbwe = v >> 7; return;
    case 0x222A: r.ciwp = v; return;
    case 0x2230:
      r.dcnt_enable = v >> 7;
      r.dcnt_priority = v >> 6 & 1;
      r.dcnt_char_conv = v >> 5 & 1;
      r.dcnt_char_type1 = v >> 4 & 1;
      r.dcnt_dest = v >> 2 & 1;
      r.dcnt_source = v & 3;
      if (!(v & 0x80)) s->cc2_line = 0;
      return;
    default:
      if (in(a, 0x2231, 0x2237))
        io_write_shared(s, a, v);
      else
        sa1_units_write(s, a, v);
      return;
  }
}

uint8_t sa1_reg_read(Sa1 *s, uint16_t a) {
  Sa1Regs &r = s->regs;
  switch (a) {
    case 0x2301:
      return (uint8_t)(r.sa1_irq_flag << 7 | r.timer_irq_flag << 6 | r.dma_irq_flag << 5 | r.sa1_nmi_flag << 4 |
                       (r.ccnt_message & 0x0F));
    case 0x2302:
      // Reading $2302 freezes both counters, and $2303-$2305 return the frozen copies, so a
      // program must read $2302 first to get one consistent position. The horizontal count is in
      // units of four clocks: h_counter 1000 reads as 250.
      r.hcr_latch = (uint16_t)(s->h_counter >> 2);
      r.vcr_latch = s->v_counter;
      return (uint8_t)r.hcr_latch;
    case 0x2303: return (uint8_t)(r.hcr_latch >> 8);
    case 0x2304: return (uint8_t)r.vcr_latch;
    case 0x2305: return (uint8_t)(r.vcr_latch >> 8);
    case 0x2306:
    case 0x2307:
    case 0x2308:
    case 0x2309:
    // The 40-bit result, low byte first: $2306 gives bits 0-7 and $230A bits 32-39.
    case 0x230A: return (uint8_t)(r.mr >> (8 * (a - 0x2306)));
    case 0x230B: return (uint8_t)(r.overflow << 7);
    case 0x230C:
    case 0x230D: return sa1_bit_reader_read(s, a);
    default: return 0xFF;
  }
}

// One H/V (or linear) timer period: every reachable match has happened.
inline uint64_t timer_period(const Sa1 *s) { return s->regs.tmc_linear ? 2048ull * 512 : 1364ull * 262; }

// The timer over `clocks` master clocks, one line at a time. The counter
// wraps when it reaches its limit; a counter left past the limit (after a
// change of mode) wraps at its next clock.
void timer_run(Sa1 *s, uint64_t clocks) {
  Sa1Regs &r = s->regs;
  const bool linear = r.tmc_linear;
  const uint32_t limit = linear ? 2048 : 1364;
  const bool h_on = r.tmc_h_enable, v_on = r.tmc_v_enable;
  // hcnt counts in units of four clocks, so hcnt 100 matches at clock 400 of the line.
  const uint32_t h_match = (uint32_t)r.hcnt * 4;
  uint32_t h = s->h_counter;
  uint32_t v = s->v_counter;
  while (clocks) {
    if (h >= limit) h = limit - 1;
    const uint32_t to_wrap = limit - h;
    const bool line_ok = !v_on || v == r.vcnt;
    if (clocks < to_wrap) {
      // The start is excluded and the end included, so a match landing on a boundary fires once.
      // From h = 396, four clocks reach match 400 and fire; the next call starts at 400 and does
      // not.
      if (h_on && line_ok && h_match > h && h_match <= h + clocks) r.timer_irq_flag = 1;
      h += (uint32_t)clocks;
      break;
    }
    // The rest of this line is consumed. A match at or past the limit is never reached: outside
    // linear mode hcnt 341 gives 1364, the line length itself.
    if (h_on && line_ok && h_match > h && h_match < limit) r.timer_irq_flag = 1;
    h = 0;
    // Linear mode has 512 lines, the other 262. The `>=` also brings back a line number left above
    // 261 by linear mode.
    v = linear ? (v + 1) & 0x1FF : (v + 1 >= 262 ? 0 : v + 1);
    // Position 0 of the new line is tested here because the tests above need h_match > h. With
    // only the vertical match enabled, the flag is raised once, on entering line vcnt.
    if (h_on ? (h_match == 0 && (!v_on || v == r.vcnt)) : (v_on && v == r.vcnt)) r.timer_irq_flag = 1;
    clocks -= to_wrap;
  }
  s->h_counter = h;
  s->v_counter = (uint16_t)v;
}

void timer_advance(Sa1 *s, uint64_t clocks) {
  const uint64_t period = timer_period(s);
  if (clocks > 2 * period) {
    // After one whole period every match has fired and the position
    // repeats: the further whole periods change nothing.
    timer_run(s, period);
    // Bounds the work below three periods however long the span. Ten periods and 5 clocks run as
    // one period, then one period and 5 clocks, ending at the same position.
    clocks = (clocks - period) % period + period;
  }
  timer_run(s, clocks);
}

bool step_executes_instruction(const InterpCpu *c) {
  if (c->stopped || c->nmi_wanted) return false;
  if (c->irq_wanted && !c->i) return false;
  // A waiting processor whose IRQ is masked wakes and carries on after the wait instruction
  // without entering a handler, so that step does execute an instruction.
  return !c->waiting || (c->irq_wanted && c->i);
}

void observe(Sa1 *s) {
  const InterpCpu *c = s->cpu;
  // Skips steps that enter an interrupt or stay idle; otherwise a watched address would be
  // reported before the interrupt and again on the return to it.
  if (!step_executes_instruction(c)) return;
  const uint32_t pc = (uint32_t)c->pb << 16 | c->pc;
  for (uint64_t i = 0; i < s->observer_count && i < 4; i++) {
    if (s->observer_pcs[i] != pc) continue;
    // The event points at the live memories, not at copies. The first matching entry ends the
    // search, so a duplicate address in the list causes one call.
    const Sa1ObserverEvent e{pc, s->master, s->iram, s->cart_sram, sizeof s->iram, s->cart_sram_size, c->x};
    s->observer_fn(s->observer_user, &e);
    return;
  }
}

uint8_t bus_read_cb(void *owner, uint32_t adr) { return sa1_bus_read(static_cast<Sa1 *>(owner), adr); }
void bus_write_cb(void *owner, uint32_t adr, uint8_t v) { sa1_bus_write(static_cast<Sa1 *>(owner), adr, v); }

// A restored block may come from anywhere: every index inside its range
// and every flag 0 or 1, as the register writes would have stored them.
void bound_block(Sa1 *s) {
  Sa1Regs &r = s->regs;
  uint8_t *flags[] = {&r.ccnt_irq,           &r.ccnt_wait,          &r.ccnt_reset,
                      &r.ccnt_nmi,           &r.sie_cpu_irq_enable, &r.sie_chdma_irq_enable,
                      &r.scnt_irq,           &r.scnt_irq_vector_switch, &r.scnt_nmi_vector_switch,
                      &r.cie_irq_enable,     &r.cie_timer_enable,   &r.cie_dma_enable,
                      &r.cie_nmi_enable,     &r.tmc_linear,         &r.tmc_v_enable,
                      &r.tmc_h_enable,       &r.bmap_bitmap,        &r.sbwe,
                      &r.cbwe,               &r.dcnt_enable,        &r.dcnt_priority,
                      &r.dcnt_char_conv,     &r.dcnt_char_type1,    &r.dcnt_dest,
                      &r.cdma_end,           &r.bbf,                &r.mcnt_sum,
                      &r.mcnt_divide,        &r.overflow,           &r.vbd_auto,
                      &r.cpu_irq_flag,       &r.chdma_irq_flag,     &r.sa1_irq_flag,
                      &r.timer_irq_flag,     &r.dma_irq_flag,       &r.sa1_nmi_flag,
                      &r.mmc_project[0],     &r.mmc_project[1],     &r.mmc_project[2],
                      &r.mmc_project[3],     &s->cc1_active};
  // Status reads shift flags into their bit positions, so they must be exactly 0 or 1: a 2 shifted
  // by 7 would vanish in the cast to a byte.
  for (uint8_t *f : flags) *f = *f ? 1 : 0;
  r.ccnt_message &= 0x0F;
  r.scnt_message &= 0x0F;
  // Keeps the block number in the three bits that $2220-$2223 store.
  for (uint8_t &b : r.mmc_bank) b &= 7;
  r.bmaps &= 0x1F;
  r.bmap &= 0x7F;
  r.bwpa &= 0x0F;
  r.dcnt_source &= 3;
  if (r.cdma_size > 5) r.cdma_size = 5;
  r.cdma_depth &= 3;
  if (r.cdma_depth == 3) r.cdma_depth = 2;
  r.sda &= 0xFFFFFF;
  r.dda &= 0xFFFFFF;
  r.vda &= 0xFFFFFF;
  r.mr &= 0xFFFFFFFFFFull;
  // Brings the length into 1-16: 0 becomes 16 and 17 becomes 1.
  r.vbd_length = (uint8_t)(((r.vbd_length - 1) & 15) + 1);
  r.vb_bit &= 7;
  s->cc2_line &= 15;
  if (s->vector_override > 2) s->vector_override = 0;
  // May still leave a count above 1363 outside linear mode; timer_run wraps that at its next
  // clock.
  s->h_counter &= 0x7FF;
  s->v_counter &= 0x1FF;
}

}  // namespace

// ---- BW-RAM ----

uint8_t sa1_bwram_read(Sa1 *s, uint32_t offset, uint8_t open_bus) {
  if (!s->cart_sram || !s->cart_sram_size) return open_bus;
  return s->cart_sram[reduce(offset, s->cart_sram_size)];
}

void sa1_bwram_write(Sa1 *s, uint32_t offset, uint8_t v) {
  if (!s->cart_sram || !s->cart_sram_size || !bwram_writable(s, offset)) return;
  s->cart_sram[reduce(offset, s->cart_sram_size)] = v;
}

uint8_t sa1_bwram_read_bitmap(Sa1 *s, uint32_t pixel) {
  const PixelSpot p = pixel_spot(s, pixel);
  return (uint8_t)((sa1_bwram_read(s, p.byte, s->open_bus) >> p.shift) & p.mask);
}

void bwram_write_bitmap(Sa1 *s, uint32_t pixel, uint8_t v) {
  const PixelSpot p = pixel_spot(s, pixel);
  // The protected area is measured in bytes, so the pixel's byte offset is tested, not its number.
  if (!s->cart_sram || !s->cart_sram_size || !bwram_writable(s, p.byte)) return;
  uint8_t &byte = s->cart_sram[reduce(p.byte, s->cart_sram_size)];
  // Replaces only this pixel's bits. With 4-bit pixels, writing $7A to pixel 5 turns a byte of $34
  // into $A4.
  byte = (uint8_t)((byte & ~(p.mask << p.shift)) | (v & p.mask) << p.shift);
}

// ---- lifecycle ----

Sa1 *sa1_create(uint8_t *rom, uint32_t rom_size, uint8_t *bwram, uint32_t bwram_size) {
  auto *s = static_cast<Sa1 *>(calloc(1, sizeof(Sa1)));
  if (!s) return nullptr;
  // Pointer and size are cleared together, so an absent memory looks the same whether the pointer
  // or the size was zero.
  s->cart_rom = rom_size ? rom : nullptr;
  s->cart_rom_size = s->cart_rom ? rom_size : 0;
  s->cart_sram = bwram_size ? bwram : nullptr;
  s->cart_sram_size = s->cart_sram ? bwram_size : 0;
  s->cpu = interp816_init(s, bus_read_cb, bus_write_cb);
  if (!s->cpu) {
    free(s);
    return nullptr;
  }
  // Must follow interp816_init, because sa1_reset also resets the processor. The zeroed record
  // means no observer is set.
  sa1_reset(s);
  return s;
}

void sa1_destroy(Sa1 *s) {
  if (!s) return;
  interp816_free(s->cpu);
  free(s);
}

// Keeps the cartridge buffers and their contents, the observer and the last S-CPU bus address.
void sa1_reset(Sa1 *s) {
  if (!s) return;
  memset(&s->regs, 0, sizeof s->regs);
  memset(s->iram, 0, sizeof s->iram);
  s->master = 0;
  s->instructions = 0;
  s->h_counter = 0;
  s->v_counter = 0;
  s->cc2_line = 0;
  s->cc1_active = 0;
  s->vector_override = 0;
  s->wait_cycles = 0;
  // The SA-1 stays held until the S-CPU writes $2200 with bit 5 clear.
  s->regs.ccnt_reset = 1;
  // Block i shows megabyte i, so $C0-$FF starts out as the first 4 MiB in order.
  for (uint8_t i = 0; i < 4; i++) s->regs.mmc_bank[i] = i;
  // With both write enables zero this protects all of BW-RAM.
  s->regs.bwpa = 15;
  s->regs.vbd_length = 16;
  s->open_bus = 0xFF;
  interp816_reset(s->cpu);
  s->cpu->brk_hook_enabled = 0;
}

void sa1_sync(Sa1 *s, uint64_t target) {
  if (!s) return;
  Sa1Regs &r = s->regs;
  InterpCpu *c = s->cpu;
  // Steps are whole, so the clock may end past the target. The excess is not lost: the target is
  // absolute, and the next call runs that much less.
  while (s->master < target) {
    if (r.ccnt_reset || r.ccnt_wait) {
      // Held: time passes two clocks a step and nothing runs.
      const uint64_t clocks = (target - s->master + 1) / 2 * 2;
      // The remaining time is rounded up to whole SA-1 cycles: 7 clocks left become 8.
      s->master += clocks;
      timer_advance(s, clocks);
      break;
    }
    s->vector_override = 0;
    const bool irq = (r.cie_timer_enable && r.timer_irq_flag) || (r.cie_dma_enable && r.dma_irq_flag) ||
                     (r.cie_irq_enable && r.sa1_irq_flag);
    // The IRQ line follows its sources: a request cleared while masked
    // does not fire later.
    c->irq_wanted = irq ? 1 : 0;
    // Tells sa1_bus_read which register answers a vector fetch, so it has to be set before the
    // step runs. NMI is chosen over IRQ when both are wanted.
    if (c->nmi_wanted)
      s->vector_override = 1;
    else if (irq)
      s->vector_override = 2;
    s->wait_cycles = 0;
    if (s->observer_fn) observe(s);
    const int cycles = interp816_runOpcode(c);
    // At least one cycle is charged, so the loop ends even if the interpreter reports none. A step
    // of 5 cycles with 2 waits moves the clock by 14.
    const uint64_t n = (uint64_t)(cycles < 1 ? 1 : cycles) + s->wait_cycles;
    s->master += 2 * n;
    timer_advance(s, 2 * n);
    // Counts interpreter steps, so interrupt entries and idle steps are included.
    s->instructions++;
    s->vector_override = 0;
  }
}

void sa1_set_cpu_bus_address(Sa1 *s, uint32_t addr24) {
  // cpu_on_rom judges contention by this stored address, so it must be current when sa1_sync runs,
  // not just when the S-CPU makes its access.
  if (s) s->cpu_bus_addr = addr24 & 0xFFFFFF;
}

void sa1_saveload(Sa1 *s, SaveLoadStream *st) {
  if (!s || !st) return;
  // The block travels through an image of the record: a transfer the
  // stream refuses leaves the image, and so the record, as it was.
  uint8_t img[kSa1SaveBlockSize];
  // One path serves both directions: the image is filled from the record, passed through the
  // stream, then read back. When saving, the stream leaves it alone and the record gets its own
  // values again.
  MemorySaveLoadStream cpu_block;
  memory_sli_init(&cpu_block, img, kCpuBlockSize, true);
  interp816_saveload(s->cpu, &cpu_block.s);
  uint8_t *p = img + kCpuBlockSize;
  auto put = [&p](const void *src, size_t n) {
    memcpy(p, src, n);
    p += n;
  };
  // The order and sizes here must match the `get` calls below, and with the processor block they
  // add up to kSa1SaveBlockSize, 2238 bytes. ROM, BW-RAM and the observer are not part of it.
  put(&s->regs, sizeof s->regs);
  put(s->iram, sizeof s->iram);
  put(&s->master, 8);
  put(&s->instructions, 8);
  put(&s->h_counter, 4);
  put(&s->v_counter, 2);
  put(&s->cc2_line, 1);
  put(&s->cc1_active, 1);
  put(&s->open_bus, 1);
  put(&s->vector_override, 1);
  put(&s->wait_cycles, 4);
  put(&s->cpu_bus_addr, 4);

  sl_transfer(st, img, sizeof img);

  memory_sli_init(&cpu_block, img, kCpuBlockSize, false);
  interp816_saveload(s->cpu, &cpu_block.s);
  p = img + kCpuBlockSize;
  auto get = [&p](void *dst, size_t n) {
    memcpy(dst, p, n);
    p += n;
  };
  get(&s->regs, sizeof s->regs);
  get(s->iram, sizeof s->iram);
  get(&s->master, 8);
  get(&s->instructions, 8);
  get(&s->h_counter, 4);
  get(&s->v_counter, 2);
  get(&s->cc2_line, 1);
  get(&s->cc1_active, 1);
  get(&s->open_bus, 1);
  get(&s->vector_override, 1);
  get(&s->wait_cycles, 4);
  get(&s->cpu_bus_addr, 4);
  // Must come after the last `get`, so that no restored index is used before it is brought into
  // range.
  bound_block(s);
}

// ---- S-CPU side ----

uint8_t rom_cpu_read(Sa1 *s, uint8_t b, uint16_t a, uint8_t open_bus) {
  if (!s) return open_bus;
  uint8_t v;
  // Checked before the mapping, so a switched vector is answered even with no ROM present.
  if (vector_switched(s, b, a, &v)) return v;
  const int64_t off = sa1_mmc_offset(s, b, a);
  if (off < 0 || !s->cart_rom || !s->cart_rom_size) return open_bus;
  return s->cart_rom[reduce((uint32_t)off, s->cart_rom_size)];
}

uint8_t sa1_cpu_read(Sa1 *s, uint8_t b, uint16_t a, uint8_t open_bus) {
  if (!s) return open_bus;
  const Sa1Regs &r = s->regs;
  uint8_t v;
  if (low_bank(b)) {
    if (in(a, 0x2200, 0x23FF))
      v = a == 0x2300 ? (uint8_t)(r.cpu_irq_flag << 7 | r.scnt_irq_vector_switch << 6 | r.chdma_irq_flag << 5 |
                                  r.scnt_nmi_vector_switch << 4 | (r.scnt_message & 0x0F))
                      : open_bus;
    else if (iram_window(a))
      v = s->iram[a & kIramMask];
    else if (in(a, 0x6000, 0x7FFF))
      v = cpu_bwram(s, (uint32_t)r.bmaps * 0x2000 + (a & 0x1FFF), open_bus);
    else
      v = rom_cpu_read(s, b, a, open_bus);
  } else if (b <= 0x4F) {
    // Sixteen banks of linear BW-RAM, repeating when the memory is smaller.
    v = cpu_bwram(s, (uint32_t)(b & 0x0F) << 16 | a, open_bus);
  } else {
    v = rom_cpu_read(s, b, a, open_bus);
  }
  // Both processors share this byte; an SA-1 read that nothing answers returns it.
  s->open_bus = v;
  return v;
}

void sa1_cpu_write(Sa1 *s, uint8_t b, uint16_t a, uint8_t v) {
  if (!s) return;
  s->open_bus = v;
  const Sa1Regs &r = s->regs;
  if (low_bank(b)) {
    if (in(a, 0x2200, 0x23FF)) {
      cpu_reg_write(s, a, v);
    } else if (iram_window(a)) {
      // One enable bit per 256-byte page: $3456 lies in page 4 and needs bit 4 of siwp. A blocked
      // write still updates open_bus above.
      if (r.siwp >> ((a >> 8) & 7) & 1) s->iram[a & kIramMask] = v;
    } else if (in(a, 0x6000, 0x7FFF)) {
      sa1_bwram_write(s, (uint32_t)r.bmaps * 0x2000 + (a & 0x1FFF), v);
    }
  } else if (b <= 0x4F) {
    sa1_bwram_write(s, (uint32_t)(b & 0x0F) << 16 | a, v);
  }
}

// Gives raw storage: access through the pointer neither updates open_bus nor consults siwp or the
// BW-RAM protection. Null means the address is a register, a replaced vector, converted data or
// unmapped.
uint8_t *sa1_cpu_memory_ptr(Sa1 *s, uint8_t b, uint16_t a) {
  if (!s) return nullptr;
  if (low_bank(b)) {
    if (in(a, 0x2200, 0x23FF)) return nullptr;
    if (iram_window(a)) return s->iram + (a & kIramMask);
    if (in(a, 0x6000, 0x7FFF)) return bwram_ptr(s, (uint32_t)s->regs.bmaps * 0x2000 + (a & 0x1FFF));
    return rom_ptr(s, b, a);
  }
  if (b <= 0x4F) return bwram_ptr(s, (uint32_t)(b & 0x0F) << 16 | a);
  return rom_ptr(s, b, a);
}

int sa1_cpu_irq_pending(const Sa1 *s) {
  if (!s) return 0;
  const Sa1Regs &r = s->regs;
  // A level, not an event: it stays true until the S-CPU clears the flag through $2202 or disables
  // the source.
  return (r.sie_cpu_irq_enable && r.cpu_irq_flag) || (r.sie_chdma_irq_enable && r.chdma_irq_flag);
}

// ---- SA-1 side ----

uint8_t sa1_bus_read(Sa1 *s, uint32_t addr24) {
  const uint8_t b = (uint8_t)(addr24 >> 16);
  const uint16_t a = (uint16_t)addr24;
  const Sa1Regs &r = s->regs;
  uint8_t v;
  if (s->vector_override && b == 0 &&
      (a == 0xFFEA || a == 0xFFEB || a == 0xFFEE || a == 0xFFEF || a == 0xFFFA || a == 0xFFFB || a == 0xFFFE ||
       a == 0xFFFF)) {
    // Serves the native and the emulation-mode vectors alike, so the entry goes to the register's
    // address in either mode.
    const uint16_t vec = s->vector_override == 1 ? r.cnv : r.civ;
    v = a & 1 ? (uint8_t)(vec >> 8) : (uint8_t)vec;
  } else if (low_bank(b)) {
    if (a < 0x0800 || iram_window(a)) {
      v = s->iram[a & kIramMask];
    } else if (in(a, 0x2200, 0x23FF)) {
      v = sa1_reg_read(s, a);
    } else if (in(a, 0x6000, 0x7FFF)) {
      s->wait_cycles++;
      // In bitmap mode the 8 KiB window counts pixels, not bytes: bmap 2 starts at pixel 0x4000,
      // which is byte 0x2000 with 4-bit pixels.
      const uint32_t off = (uint32_t)r.bmap * 0x2000 + (a & 0x1FFF);
      v = r.bmap_bitmap ? sa1_bwram_read_bitmap(s, off) : sa1_bwram_read(s, off, s->open_bus);
    } else {
      rom_contention(s);
      v = rom_cpu_read(s, b, a, s->open_bus);
    }
  } else if (b <= 0x5F) {
    s->wait_cycles++;
    v = sa1_bwram_read(s, addr24 - 0x400000, s->open_bus);
  } else if (b <= 0x6F) {
    s->wait_cycles++;
    // Each address in $60-$6F is one pixel, so $60:0005 reads pixel 5 in the low bits of the
    // result.
    v = sa1_bwram_read_bitmap(s, addr24 - 0x600000);
  } else {
    rom_contention(s);
    v = rom_cpu_read(s, b, a, s->open_bus);
  }
  s->open_bus = v;
  return v;
}

void sa1_bus_write(Sa1 *s, uint32_t addr24, uint8_t v) {
  const uint8_t b = (uint8_t)(addr24 >> 16);
  const uint16_t a = (uint16_t)addr24;
  const Sa1Regs &r = s->regs;
  s->open_bus = v;
  if (low_bank(b)) {
    if (a < 0x0800 || iram_window(a)) {
      // Guards the SA-1's writes through either I-RAM window with its own mask, ciwp, independent
      // of the S-CPU's siwp.
      if (r.ciwp >> ((a >> 8) & 7) & 1) s->iram[a & kIramMask] = v;
    } else if (in(a, 0x2200, 0x23FF)) {
      sa1_reg_write(s, a, v);
    } else if (in(a, 0x6000, 0x7FFF)) {
      s->wait_cycles++;
      const uint32_t off = (uint32_t)r.bmap * 0x2000 + (a & 0x1FFF);
      if (r.bmap_bitmap)
        bwram_write_bitmap(s, off, v);
      else
        sa1_bwram_write(s, off, v);
    } else if (a >= 0x8000) {
      // A write to ROM changes nothing but still takes the bus, so it pays the same wait as a
      // read.
      rom_contention(s);
    }
  } else if (b <= 0x5F) {
    s->wait_cycles++;
    sa1_bwram_write(s, addr24 - 0x400000, v);
  } else if (b <= 0x6F) {
    s->wait_cycles++;
    bwram_write_bitmap(s, addr24 - 0x600000, v);
  } else if (b >= 0xC0) {
    rom_contention(s);
  }
}

// ---- diagnostics ----

uint64_t sa1_instructions_executed(const Sa1 *s) { return s ? s->instructions : 0; }
uint64_t sa1_master_clock(const Sa1 *s) { return s ? s->master : 0; }

int sa1_set_observer(Sa1 *s, const uint32_t *pcs, int count, Sa1ObserverFn fn, void *user) {
  if (!s || count > 4) return 0;
  // A null function removes the observer and succeeds, whatever the address list holds.
  if (!fn) {
    s->observer_fn = nullptr;
    s->observer_user = nullptr;
    s->observer_count = 0;
    return 1;
  }
  if (!pcs || count <= 0) return 0;
  // The whole list is checked before any entry is stored, so a refused call leaves the previous
  // observer working.
  for (int i = 0; i < count; i++)
    if (pcs[i] > 0xFFFFFF) return 0;
  for (int i = 0; i < count; i++) s->observer_pcs[i] = pcs[i];
  s->observer_count = (uint64_t)count;
  s->observer_fn = fn;
  s->observer_user = user;
  return 1;
}
