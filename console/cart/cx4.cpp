// CX4 coprocessor: life cycle, clock, console-CPU register window, the
// chip's own bus, instruction cache, DMA and save block. The instruction set
// and the data ROM are in cx4_insn.cpp.
#include "console/cart/cx4.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/saveload.h"

namespace {

// Turns the console's master clock into credit for the coprocessor and spends it by running the
// chip's program, DMA and cache fills. cx4_sync adds the elapsed time to clock and calls step
// until the credit is used up; whatever costs time goes through cx4_advance, which also completes
// a bus access in flight. A step may overspend, and the debt left in clock holds back later syncs.
// The console side reaches the chip through cx4_read and cx4_write, whose register writes only set
// flags and fields in io that the next sync acts on.
constexpr uint64_t kChipHz = 20000000;
constexpr uint64_t kMasterHz = 21477272;
// Extra steps a sync may take beyond its credit. Some steps cost no clock, such as a cache request
// that already hits, a DMA of length 0 or a halt, so a budget equal to the credit alone could run
// out early.
constexpr int64_t kSyncGuardSlack = 4096;

// Shared by all chips in the process and not cleared by a reset, so the guard message appears once
// per run.
bool s_guard_reported = false;

// Only the low 16 bits are tested, so a full 24-bit address and a bare console address both work
// here.
bool in_6000_7fff(uint32_t addr) {
  const uint16_t a = (uint16_t)addr;
  return a >= 0x6000 && a <= 0x7FFF;
}
// Bits 11-10 both set select the I/O registers inside $6000-$7FFF.
bool io_window(uint32_t addr) { return (addr & 0xC00) == 0xC00; }

// ROM as the chip's bus and its wait states see it.
bool rom_address(uint32_t addr) {
  // True for banks $C0-$FF in full and for $8000-$FFFF of banks $00-$3F and $80-$BF. $408000 is
  // not ROM, because bit 6 of its bank is set.
  const uint8_t bank = (uint8_t)(addr >> 16);
  return bank >= 0xC0 || (!(bank & 0x40) && (addr & 0x8000));
}

bool ram_address(const Cx4 *c, uint32_t addr) {
  const uint8_t bank = (uint8_t)(addr >> 16);
  // Banks $30-$3F at $6000-$7FFF. chip_window leaves out the same banks under this decoding, so
  // battery RAM and data RAM never claim one address.
  if (c->hirom_mapping) return (bank & 0x70) == 0x30 && in_6000_7fff(addr);
  return bank >= 0x70 && bank <= 0x77 && !(addr & 0x8000);
}

// The chip's data-RAM window: banks with bit 22 clear at $6000-$7FFF (under
// the HiROM decoding not in banks whose bits 21-20 are both set).
bool chip_window(const Cx4 *c, uint32_t addr) {
  if (addr & 0x400000 || !in_6000_7fff(addr)) return false;
  return !(c->hirom_mapping && (addr & 0x300000) == 0x300000);
}

// Precondition: cart_rom_size is not 0, since the modulo would divide by zero; cx4_bus_read tests
// it first. Without the HiROM decoding each bank supplies 32 KiB: $018000 gives 0x8000, and
// $808000 gives 0, the same byte as $008000. The modulo mirrors a small ROM over the whole range.
uint32_t rom_offset(const Cx4 *c, uint32_t addr) {
  const uint32_t off = c->hirom_mapping ? addr & 0x3FFFFF : ((addr >> 1) & 0x1F8000) | (addr & 0x7FFF);
  return off % c->cart_rom_size;
}

// Precondition: cart_sram_size is not 0, which both bus functions test before calling. HiROM
// decoding joins 8 KiB pieces, so $316000 gives 0x2000; the other joins 32 KiB pieces, so $710000
// gives 0x8000.
uint32_t ram_offset(const Cx4 *c, uint32_t addr) {
  const uint32_t off =
      c->hirom_mapping ? ((addr >> 3) & 0x1E000) | (addr & 0x1FFF) : ((addr >> 1) & 0x38000) | (addr & 0x7FFF);
  return off % c->cart_sram_size;
}

// Bit 0 is the suspend flag and bit 1 the interrupt flag. The top bits give 0xC0 while a cache
// fill, DMA or bus access is outstanding, 0x40 while a program merely runs, and 0 when halted. A
// chip halted with its interrupt flag up therefore reads 0x02.
uint8_t status(const Cx4 *c) {
  uint8_t s = (uint8_t)((c->io.suspend_enable & 1) | (c->r.i & 1) << 1);
  if (c->io.cache_enable || c->io.dma_enable || c->io.bus_pending)
    s |= 0xC0;
  else if (!c->io.halt)
    s |= 0x40;
  return s;
}

// Replaces one byte and keeps the rest: byte 1 of 0x123456 set to 0xAB gives 0x12AB56. The byte
// number must be 0 to 3, or the shift leaves the word.
void set_byte(uint32_t *field, int byte, uint8_t v) {
  *field = (*field & ~(0xFFu << (8 * byte))) | (uint32_t)v << (8 * byte);
}
void set_byte16(uint16_t *field, int byte, uint8_t v) {
  *field = (uint16_t)((*field & ~(0xFFu << (8 * byte))) | (uint32_t)v << (8 * byte));
}

// Must stay false for every state in which a step could change more than the clock, because
// cx4_sync throws the credit away when this holds.
bool idle(const Cx4 *c) {
  const Cx4Io &io = c->io;
  return io.halt && !io.cache_enable && !io.dma_enable && !io.bus_pending && !io.lock && !io.suspend_enable;
}

// Copies the whole block within one step, however little credit is left, so clock can end far
// below zero.
void run_dma(Cx4 *c) {
  Cx4Io &io = c->io;
  for (uint32_t i = 0; i < io.dma_length; i++) {
    const uint32_t src = (io.dma_source + i) & 0xFFFFFF;
    const uint32_t dst = (io.dma_target + i) & 0xFFFFFF;
    // Source and destination may not both be ROM or both be battery RAM; such a transfer locks the
    // chip. dma_enable stays set here, and a write to $7F53 clears both flags.
    if ((rom_address(src) && rom_address(dst)) || (ram_address(c, src) && ram_address(c, dst))) {
      io.lock = 1;
      return;
    }
    // The read is paid for before it happens and the write likewise, so an access already in
    // flight can complete between the two halves.
    cx4_advance(c, cx4_wait(c, src));
    const uint8_t v = cx4_bus_read(c, src);
    cx4_advance(c, cx4_wait(c, dst));
    cx4_bus_write(c, dst, v);
  }
  io.dma_enable = 0;
}

// A waiting state (locked, suspended until resumed, halted) moves on one
// clock per step. Without a bus access in flight nothing can change inside
// the sync, so the rest of the credit goes in one step: the same end state
// as clock by clock.
void wait_clock(Cx4 *c) {
  uint32_t n = 1;
  // With an access in flight the wait goes clock by clock, so that the access completes on its own
  // clock. The cap keeps the amount inside cx4_advance's 32-bit argument; the run loop then comes
  // round again for the rest.
  if (!c->io.bus_enable && c->clock > 1) n = c->clock > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)c->clock;
  cx4_advance(c, n);
}

// One step of the run loop, by priority.
void step(Cx4 *c) {
  Cx4Io &io = c->io;
  // The order of these tests matters: cache fills and DMA come before the halt test because the
  // console requests them while the chip is halted.
  if (io.lock) {
    wait_clock(c);
  } else if (io.suspend_enable) {
    if (io.suspend_duration) {
      // A timed suspend is charged in one go, and any excess over the credit becomes debt. A
      // duration of 0 means waiting until a write to $7F5D.
      cx4_advance(c, io.suspend_duration);
      io.suspend_enable = 0;
      io.suspend_duration = 0;
    } else {
      wait_clock(c);
    }
  } else if (io.cache_enable) {
    cx4_cache(c);
  } else if (io.dma_enable) {
    run_dma(c);
  } else if (io.halt) {
    wait_clock(c);
  } else if (!cx4_cache(c)) {
    // The program page is not cached and both cache pages are locked, so there is nothing to
    // execute.
    cx4_halt(c);
  } else {
    // The word is fetched before the counter moves, because cx4_advance_pc may switch or refill
    // the page. The instruction then executes with pc already at the following word, and it still
    // executes if that advance halted the chip.
    const uint16_t word = c->program_ram[io.cache_page & 1][c->r.pc];
    cx4_advance_pc(c);
    cx4_advance(c, 1);
    c->instructions_executed++;
    cx4_execute(c, word);
  }
}

// Puts the chip's own state at power-on values but leaves the cartridge pointers, hirom_mapping,
// the data ROM and the diagnostic counters alone, so a reset needs no new firmware load.
void set_defaults(Cx4 *c) {
  memset(c->program_ram, 0, sizeof(c->program_ram));
  memset(c->data_ram, 0, sizeof(c->data_ram));
  memset(&c->r, 0, sizeof(c->r));
  memset(&c->io, 0, sizeof(c->io));
  memset(c->stack, 0, sizeof(c->stack));
  c->io.halt = 1;
  c->io.single_rom = 1;
  // A wait setting of 3 makes each access cost 4 clocks, as cx4_wait adds one.
  c->io.wait_rom = 3;
  c->io.wait_ram = 3;
  c->irq_pending = 0;
  c->clock = 0;
  c->clock_remainder = 0;
  c->last_master = 0;
}

// A restored block may come from anywhere: keep every field inside the
// width the chip gives it, so that no index leaves its array and no sync
// starts with an unbounded credit. Saved state already is in range.
void bound_state(Cx4 *c) {
  Cx4Regs &r = c->r;
  r.pb &= 0x7FFF;
  r.n &= 1;
  r.z &= 1;
  r.c &= 1;
  r.v &= 1;
  r.i &= 1;
  r.a &= 0xFFFFFF;
  r.p &= 0x7FFF;
  r.product &= 0xFFFFFFFFFFFFull;
  r.bus_data &= 0xFFFFFF;
  r.rom_data &= 0xFFFFFF;
  r.ram_data &= 0xFFFFFF;
  r.mem_addr &= 0xFFFFFF;
  r.ram_pointer &= 0xFFFFFF;
  for (uint32_t &g : r.regs) g &= 0xFFFFFF;
  Cx4Io &io = c->io;
  io.lock &= 1;
  io.halt &= 1;
  io.irq_disable &= 1;
  io.single_rom &= 1;
  io.wait_rom &= 7;
  io.wait_ram &= 7;
  io.suspend_enable &= 1;
  io.cache_enable &= 1;
  io.cache_page &= 1;
  io.cache_lock[0] &= 1;
  io.cache_lock[1] &= 1;
  io.cache_address[0] &= 0xFFFFFF;
  io.cache_address[1] &= 0xFFFFFF;
  io.cache_base &= 0xFFFFFF;
  io.cache_pb &= 0x7FFF;
  io.dma_enable &= 1;
  io.dma_source &= 0xFFFFFF;
  io.dma_target &= 0xFFFFFF;
  io.bus_enable &= 1;
  io.bus_reading &= 1;
  io.bus_writing &= 1;
  io.bus_address &= 0xFFFFFF;
  for (uint32_t &e : c->stack) e &= 0x7FFFFF;
  c->irq_pending &= 1;
  // A sync always ends owing nothing or a debt.
  if (c->clock > 0) c->clock = 0;
  // cx4_sync relies on a remainder below kMasterHz.
  c->clock_remainder %= (uint32_t)kMasterHz;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle and time

Cx4 *cx4_create(const uint8_t *rom, uint32_t rom_size, uint8_t *sram, uint32_t sram_size) {
  // The chip borrows rom and sram: cx4_destroy frees only the chip, so both must outlive it. A
  // null pointer forces its size to 0, which is what the bus functions test before touching the
  // memory. The data ROM is not filled here; cx4_load_firmware does that.
  Cx4 *c = static_cast<Cx4 *>(calloc(1, sizeof(Cx4)));
  if (!c) return nullptr;
  c->cart_rom = rom;
  c->cart_rom_size = rom ? rom_size : 0;
  c->cart_sram = sram;
  c->cart_sram_size = sram ? sram_size : 0;
  c->hirom_mapping = 0;
  set_defaults(c);
  return c;
}

void cx4_destroy(Cx4 *c) { free(c); }

void cx4_reset(Cx4 *c) {
  if (c) set_defaults(c);
}

void cx4_sync(Cx4 *c, uint64_t master) {
  // A nested call returns before last_master changes, so the time it would have added is picked up
  // by the next sync.
  if (!c || c->in_sync) return;
  const uint64_t previous = c->last_master;
  // Stored even when master has gone backwards: no credit is given then, and counting resumes from
  // the lower value.
  c->last_master = master;
  if (master <= previous) return;
  // Exact conversion, split so that no product overflows.
  const uint64_t delta = master - previous;
  // Whole seconds and the rest are converted apart, and the remainder carries over so that no
  // fraction is lost. A delta of 100 gives 2000000000 / 21477272 = 93 clocks with 2613704 carried
  // into the next call.
  const uint64_t part = (delta % kMasterHz) * kChipHz + c->clock_remainder;
  c->clock += (int64_t)((delta / kMasterHz) * kChipHz + part / kMasterHz);
  c->clock_remainder = (uint32_t)(part % kMasterHz);
  // Nothing runs until earlier overspending has been paid back.
  if (c->clock < 1) return;
  if (idle(c)) {
    c->clock = 0;
    return;
  }
  c->in_sync = 1;
  // The loop normally ends when the credit is spent. If the budget ends first, the leftover credit
  // is dropped so that it cannot pile up over later syncs.
  int64_t budget = c->clock + kSyncGuardSlack;
  while (budget > 0) {
    budget--;
    step(c);
    if (c->clock <= 0) break;
  }
  if (c->clock > 0) {
    if (!s_guard_reported) {
      s_guard_reported = true;
      fprintf(stderr, "[cx4] sync guard tripped \xE2\x80\x94 DSP is not converging\n");
    }
    c->clock = 0;
  }
  c->in_sync = 0;
}

void cx4_advance(Cx4 *c, uint32_t n) {
  // clock is signed and may go below zero here; callers do not check the credit first.
  c->clock -= n;
  Cx4Io &io = c->io;
  if (io.bus_enable && io.bus_pending > n) {
    io.bus_pending = (uint8_t)(io.bus_pending - n);
    return;
  }
  // The access is marked finished before it is carried out, so a read of the status register
  // through the chip's own bus no longer counts it as pending.
  io.bus_enable = 0;
  io.bus_pending = 0;
  if (io.bus_reading) {
    c->r.bus_data = cx4_bus_read(c, io.bus_address);
    io.bus_reading = 0;
  }
  if (io.bus_writing) {
    // The byte is taken from bus_data at completion, not when the write was started, so a change
    // to bus_data in between reaches memory.
    cx4_bus_write(c, io.bus_address, (uint8_t)c->r.bus_data);
    io.bus_writing = 0;
  }
}

void cx4_halt(Cx4 *c) {
  c->io.halt = 1;
  // With interrupts disabled the chip still stops, but neither the flag in the status register nor
  // the request to the console is raised.
  if (!c->io.irq_disable) {
    c->r.i = 1;
    c->irq_pending = 1;
  }
}

void cx4_advance_pc(Cx4 *c) {
  // The counter covers the 256 words of one cache page. Running off the end of page 0 continues in
  // the program page named by p, while running off page 1 halts. A locked page 1 halts too, before
  // pb is changed.
  c->r.pc = (uint8_t)(c->r.pc + 1);
  if (c->r.pc != 0) return;
  if (c->io.cache_page & 1) {
    cx4_halt(c);
    return;
  }
  c->io.cache_page = 1;
  if (c->io.cache_lock[1]) {
    cx4_halt(c);
    return;
  }
  c->r.pb = c->r.p;
  if (!cx4_cache(c)) cx4_halt(c);
}

// Only ROM and battery RAM use the configurable wait states; data RAM, registers and unmapped
// addresses cost one clock.
uint32_t cx4_wait(Cx4 *c, uint32_t addr) {
  if (!c) return 1;
  if (rom_address(addr)) return c->io.wait_rom + 1u;
  if (ram_address(c, addr)) return c->io.wait_ram + 1u;
  return 1;
}

bool cx4_cache(Cx4 *c) {
  if (!c) return false;
  Cx4Io &io = c->io;
  // A program page is 256 words of two bytes, hence the 512: page 3 with a base of 0x8000 starts
  // at 0x8600.
  uint32_t address = ((uint32_t)c->r.pb * 512 + io.cache_base) & 0xFFFFFF;
  int page = io.cache_page & 1;
  if (io.cache_address[page] == address) {
    io.cache_enable = 0;
    return true;
  }
  // A hit in the other page only switches to it and costs no clocks.
  if (io.cache_address[page ^ 1] == address) {
    io.cache_page = (uint8_t)(page ^ 1);
    io.cache_enable = 0;
    return true;
  }
  // On a miss the page not in use is replaced first, which keeps the current code cached. If that
  // one is locked the current page is refilled, and with both locked the call fails and leaves the
  // cache as it was.
  if (!io.cache_lock[page ^ 1]) {
    page ^= 1;
  } else if (io.cache_lock[page]) {
    io.cache_enable = 0;
    return false;
  }
  io.cache_address[page] = address;
  io.cache_page = (uint8_t)page;
  // Words are stored low byte first. The fill takes 512 reads, so from ROM at the default wait it
  // costs 512 * 4 = 2048 clocks, all charged within the calling step.
  for (int w = 0; w < 256; w++) {
    cx4_advance(c, cx4_wait(c, address));
    const uint8_t lo = cx4_bus_read(c, address);
    address = (address + 1) & 0xFFFFFF;
    cx4_advance(c, cx4_wait(c, address));
    const uint8_t hi = cx4_bus_read(c, address);
    address = (address + 1) & 0xFFFFFF;
    c->program_ram[page][w] = (uint16_t)(lo | hi << 8);
  }
  io.cache_enable = 0;
  return true;
}

// ---------------------------------------------------------------------------
// The chip's own bus

uint8_t cx4_bus_read(Cx4 *c, uint32_t addr) {
  if (!c) return 0;
  addr &= 0xFFFFFF;
  if (rom_address(addr)) return c->cart_rom_size ? c->cart_rom[rom_offset(c, addr)] : 0;
  if (ram_address(c, addr)) return c->cart_sram_size ? c->cart_sram[ram_offset(c, addr)] : 0;
  // The register window takes offsets 0xC00-0xFFF of each 4 KiB, so the data RAM index stays at or
  // below 0xBFF, and $6000 and $7000 name the same byte.
  if (chip_window(c, addr)) return io_window(addr) ? cx4_io_read(c, (uint16_t)addr) : c->data_ram[addr & 0xFFF];
  return 0;
}

void cx4_bus_write(Cx4 *c, uint32_t addr, uint8_t v) {
  if (!c) return;
  addr &= 0xFFFFFF;
  // Writes to ROM are dropped, as are writes to unmapped addresses further down.
  if (rom_address(addr)) return;
  if (ram_address(c, addr)) {
    if (c->cart_sram_size) c->cart_sram[ram_offset(c, addr)] = v;
    return;
  }
  if (chip_window(c, addr)) {
    if (io_window(addr))
      cx4_io_write(c, (uint16_t)addr, v);
    else
      c->data_ram[addr & 0xFFF] = v;
  }
}

// ---------------------------------------------------------------------------
// Console-CPU side

uint8_t cx4_read(Cx4 *c, uint16_t addr) {
  // Works on the chip's present state: it neither syncs the chip nor checks cx4_owns_bus, so a
  // caller that needs an up-to-date answer syncs first.
  if (!c || !in_6000_7fff(addr)) return 0;
  return io_window(addr) ? cx4_io_read(c, addr) : c->data_ram[addr & 0xFFF];
}

void cx4_write(Cx4 *c, uint16_t addr, uint8_t v) {
  if (!c || !in_6000_7fff(addr)) return;
  if (io_window(addr))
    cx4_io_write(c, addr, v);
  else
    c->data_ram[addr & 0xFFF] = v;
}

// The same condition that makes the status register show 0xC0; keep the two in step.
bool cx4_owns_bus(Cx4 *c) { return c && (c->io.cache_enable || c->io.dma_enable || c->io.bus_pending); }

// Maps the vector addresses $FFE0-$FFFF onto the vector registers $7F60-$7F7F: $FFEA becomes
// $7F6A, which is vector[10].
uint8_t cx4_read_vector_override(Cx4 *c, uint16_t addr) {
  return c ? cx4_io_read(c, (uint16_t)(0x7F40 + (addr & 0x3F))) : 0;
}

// Gives direct access to a data RAM byte. Register addresses return null because they must go
// through cx4_read and cx4_write to have their effects.
uint8_t *cx4_ram_ptr(Cx4 *c, uint32_t addr) {
  if (!c || !in_6000_7fff(addr) || io_window(addr)) return nullptr;
  const uint32_t i = addr & 0xFFF;
  return i < sizeof(c->data_ram) ? c->data_ram + i : nullptr;
}

// Polling leaves the request set. cx4_irq_acknowledge clears it without touching the interrupt
// flag in the status register.
uint8_t cx4_irq_pending(Cx4 *c) { return c ? c->irq_pending : 0; }

void cx4_irq_acknowledge(Cx4 *c) {
  if (c) c->irq_pending = 0;
}

uint8_t cx4_io_read(Cx4 *c, uint16_t addr) {
  if (!c) return 0;
  // Folds the register window's mirrors onto $7C00-$7FFF, so $6F40 acts as $7F40.
  const uint16_t a = (uint16_t)(0x7C00 | (addr & 0x3FF));
  const Cx4Io &io = c->io;
  if (a >= 0x7F40 && a <= 0x7F42) return (uint8_t)(io.dma_source >> (8 * (a - 0x7F40)));
  if (a >= 0x7F43 && a <= 0x7F44) return (uint8_t)(io.dma_length >> (8 * (a - 0x7F43)));
  if (a >= 0x7F45 && a <= 0x7F47) return (uint8_t)(io.dma_target >> (8 * (a - 0x7F45)));
  if (a == 0x7F48) return io.cache_page;
  if (a >= 0x7F49 && a <= 0x7F4B) return (uint8_t)(io.cache_base >> (8 * (a - 0x7F49)));
  if (a == 0x7F4C) return (uint8_t)((io.cache_lock[0] & 1) | (io.cache_lock[1] & 1) << 1);
  if (a >= 0x7F4D && a <= 0x7F4E) return (uint8_t)(io.cache_pb >> (8 * (a - 0x7F4D)));
  if (a == 0x7F4F) return io.cache_pc;
  if (a == 0x7F50) return (uint8_t)(io.wait_ram | io.wait_rom << 4);
  if (a == 0x7F51) return io.irq_disable;
  if (a == 0x7F52) return io.single_rom;
  if (a >= 0x7F53 && a <= 0x7F5F) return a == 0x7F58 || a == 0x7F5A ? 0 : status(c);
  if (a >= 0x7F60 && a <= 0x7F7F) return io.vector[a & 0x1F];
  if ((a >= 0x7F80 && a <= 0x7FAF) || (a >= 0x7FC0 && a <= 0x7FEF)) {
    // Each 24-bit register takes three bytes, low byte first: $7F83 is byte 0 of register 1 and
    // $7FAF byte 2 of register 15. Masking with 0x3F makes $7FC0-$7FEF a second view of the same
    // sixteen.
    const int i = a & 0x3F;
    return (uint8_t)(c->r.regs[i / 3] >> (8 * (i % 3)));
  }
  return 0;
}

void cx4_io_write(Cx4 *c, uint16_t addr, uint8_t v) {
  if (!c) return;
  const uint16_t a = (uint16_t)(0x7C00 | (addr & 0x3FF));
  Cx4Io &io = c->io;
  if (a >= 0x7F40 && a <= 0x7F42) {
    set_byte(&io.dma_source, a - 0x7F40, v);
  } else if (a >= 0x7F43 && a <= 0x7F44) {
    set_byte16(&io.dma_length, a - 0x7F43, v);
  } else if (a >= 0x7F45 && a <= 0x7F47) {
    set_byte(&io.dma_target, a - 0x7F45, v);
    // Writing the top byte of the target starts the transfer, so source, length and the two lower
    // bytes have to be written before it. On a running chip the write only stores the value.
    if (a == 0x7F47 && io.halt) io.dma_enable = 1;
  } else if (a == 0x7F48) {
    io.cache_page = v & 1;
    if (io.halt) io.cache_enable = 1;
  } else if (a >= 0x7F49 && a <= 0x7F4B) {
    set_byte(&io.cache_base, a - 0x7F49, v);
  } else if (a == 0x7F4C) {
    io.cache_lock[0] = v & 1;
    io.cache_lock[1] = (v >> 1) & 1;
  } else if (a >= 0x7F4D && a <= 0x7F4E) {
    set_byte16(&io.cache_pb, a - 0x7F4D, v);
    io.cache_pb &= 0x7FFF;
  } else if (a == 0x7F4F) {
    io.cache_pc = v;
    // This write starts the program when the chip is halted, so the page and cache base must
    // already be in place. While it runs, only cache_pc changes.
    if (io.halt) {
      io.halt = 0;
      c->r.pb = io.cache_pb;
      c->r.pc = v;
      // The mask picks the slot, so kCx4RunRingSize must be a power of two. The entry carries the
      // count from before the increment as its serial number.
      Cx4RunEntry &e = c->run_ring[c->run_ring_count & (kCx4RunRingSize - 1)];
      e = Cx4RunEntry{c->run_ring_count, io.cache_pb, v, 0, io.cache_base};
      c->run_ring_count++;
    }
  } else if (a == 0x7F50) {
    io.wait_ram = v & 7;
    io.wait_rom = (v >> 4) & 7;
  } else if (a == 0x7F51) {
    io.irq_disable = v & 1;
    // Disabling interrupts also withdraws one already raised.
    if (v & 1) {
      c->r.i = 0;
      c->irq_pending = 0;
    }
  } else if (a == 0x7F52) {
    io.single_rom = v & 1;
  } else if (a == 0x7F53) {
    // Stop. A DMA that locked the chip is abandoned with it; left enabled it
    // would run again at the next step and lock the chip for good.
    io.lock = 0;
    io.halt = 1;
    io.dma_enable = 0;
  } else if (a >= 0x7F55 && a <= 0x7F5C) {
    io.suspend_enable = 1;
    // $7F56 suspends for 32 clocks and $7F5C for 224, while $7F55 gives 0, which step treats as no
    // time limit.
    io.suspend_duration = (uint8_t)((a - 0x7F55) * 32);
  } else if (a == 0x7F5D) {
    io.suspend_enable = 0;
  } else if (a == 0x7F5E) {
    c->r.i = 0;
  } else if (a >= 0x7F60 && a <= 0x7F7F) {
    io.vector[a & 0x1F] = v;
  } else if ((a >= 0x7F80 && a <= 0x7FAF) || (a >= 0x7FC0 && a <= 0x7FEF)) {
    const int i = a & 0x3F;
    set_byte(&c->r.regs[i / 3], i % 3, v);
  }
}

// ---------------------------------------------------------------------------
// Save block

void cx4_saveload(Cx4 *c, SaveLoadStream *s) {
  if (!c || !s) return;
  // The order and sizes of these transfers are the block's layout, and the structures go in as raw
  // bytes, so changing a field changes the format. Counters and the run ring are not part of it,
  // and last_master travels separately through cx4_saveload_clock.
  sl_transfer(s, c->program_ram, sizeof(c->program_ram));
  sl_transfer(s, c->data_ram, sizeof(c->data_ram));
  sl_transfer(s, &c->r, sizeof(c->r));
  sl_transfer(s, &c->io, sizeof(c->io));
  sl_transfer(s, c->stack, sizeof(c->stack));
  sl_transfer(s, &c->irq_pending, 1);
  sl_transfer(s, &c->clock, sizeof(c->clock));
  sl_transfer(s, &c->clock_remainder, sizeof(c->clock_remainder));
  bound_state(c);
}

SaveLoadStream *cx4_saveload_clock(Cx4 *c, SaveLoadStream *s) {
  if (c && s) sl_transfer(s, &c->last_master, sizeof(c->last_master));
  return s;
}

// ---------------------------------------------------------------------------
// Data-ROM image cross-check

int cx4_verify_against_file(Cx4 *c, const char *path) {
  // Returns 1 whenever a full-sized file was read, whether it matched or not, and 0 when the
  // search should go on. data_rom must be filled beforehand, since the file is compared with it.
  if (!c || !path) return 0;
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  uint8_t buf[kCx4DataRomFileSize];
  const size_t got = fread(buf, 1, sizeof(buf), f);
  fclose(f);
  // Only a short file is refused; bytes past the expected size are not read.
  if (got < sizeof(buf)) {
    fprintf(stderr, "[cx4] %s is %u bytes, expected 3072 \xE2\x80\x94 ignoring\n", path, (unsigned)got);
    return 0;
  }
  uint32_t file[1024];
  unsigned differ = 0, first = 0;
  for (unsigned i = 0; i < 1024; i++) {
    file[i] = (uint32_t)(buf[3 * i] | buf[3 * i + 1] << 8 | buf[3 * i + 2] << 16);
    // Entries are 24 bits, low byte first. The post-increment lets first keep the earliest
    // difference while differ goes on counting.
    if (file[i] != c->data_rom[i] && differ++ == 0) first = i;
  }
  if (differ == 0) {
    fprintf(stderr, "[cx4] data ROM synthesis VERIFIED bit-exact against %s (1024/1024)\n", path);
    return 1;
  }
  fprintf(stderr,
          "\n[cx4] ***  SYNTHESIS MISMATCH  ***\n[cx4] %u of 1024 synthesized entries differ from %s (first at %u:\n"
          "[cx4] synth=%#08x file=%#08x). Trusting the FILE and continuing.\n[cx4] This means the closed-form model "
          "is wrong on this platform's\n[cx4] libm \xE2\x80\x94 please report it; see tests/test_cx4_datarom.py.\n\n",
          differ, path, first, (unsigned)c->data_rom[first], (unsigned)file[first]);
  memcpy(c->data_rom, file, sizeof(file));
  return 1;
}

int cx4_load_firmware(Cx4 *c, const char *rom_path) {
  if (!c) return 0;
  // Has to come before the file checks, which compare against this table. With no file found the
  // synthesized table stays in use, so the result is 1 for any non-null chip.
  cx4_synthesize_data_rom(c);
  const char *env = getenv("QUELLFORGE_CX4_ROM");
  if (env && env[0] && cx4_verify_against_file(c, env)) return 1;
  for (const char *name : {"cx4.rom", "cx4.data.rom", "firmware/cx4.rom"})
    if (cx4_verify_against_file(c, name)) return 1;
  if (rom_path && strlen(rom_path) <= 1007) {
    std::string p(rom_path);
    // Looks beside the ROM image and accepts either path separator. A path without one leaves dir
    // empty, which means the working directory.
    const size_t cut = p.find_last_of("/\\");
    const std::string dir = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    if (cx4_verify_against_file(c, (dir + "cx4.rom").c_str())) return 1;
  }
  fprintf(stderr,
          "[cx4] data ROM synthesized from closed forms (no cx4.rom present to cross-check against; none is "
          "required)\n");
  return 1;
}

// ---------------------------------------------------------------------------
// Diagnostics

int cx4_firmware_loaded(Cx4 *c) { return c ? (int)c->data_rom_ready : 0; }
int cx4_locked(Cx4 *c) { return c ? c->io.lock : 0; }
uint64_t cx4_instructions_executed(Cx4 *c) { return c ? c->instructions_executed : 0; }
uint32_t cx4_rdrom_hits(Cx4 *c) { return c ? c->rdrom_hits : 0; }

uint32_t cx4_rdrom_block_hits(Cx4 *c, int block) {
  return c && block >= 0 && block < 4 ? c->rdrom_block_hits[block] : 0;
}

uint32_t cx4_rdrom_distinct(Cx4 *c) {
  if (!c) return 0;
  uint32_t n = 0;
  // Adds up the set bits of the map, so an entry marked more than once counts once.
  for (uint32_t w : c->rdrom_map) n += (uint32_t)__builtin_popcount(w);
  return n;
}

void cx4_rdrom_index_range(Cx4 *c, uint32_t *lowest, uint32_t *highest) {
  // Both results are 0 when no range has been recorded, which looks the same as a range holding
  // only index 0.
  const bool valid = c && c->rdrom_range_valid;
  if (lowest) *lowest = valid ? c->rdrom_lowest : 0;
  if (highest) *highest = valid ? c->rdrom_highest : 0;
}

uint32_t cx4_run_ring_count(Cx4 *c) { return c ? c->run_ring_count : 0; }

uint32_t cx4_run_ring_copy(Cx4 *c, Cx4RunEntry *out, uint32_t max) {
  if (!c || !out || max == 0) return 0;
  uint32_t n = c->run_ring_count;
  if (n > max) n = max;
  if (n > (uint32_t)kCx4RunRingSize) n = kCx4RunRingSize;
  // Copies the newest n entries, oldest first. With 10 runs recorded, max 4 and a ring of at least
  // that size, the output holds runs 6 to 9.
  const uint32_t start = c->run_ring_count - n;
  for (uint32_t k = 0; k < n; k++) out[k] = c->run_ring[(start + k) & (kCx4RunRingSize - 1)];
  return n;
}
