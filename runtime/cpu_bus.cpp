// Memory bus of translated code: byte and word accesses, the battery-RAM
// and speed maps, and the pointer helpers. The register decoder lives in
// cpu_bus_regs.cpp.
#include "runtime/cpu_bus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/cart/cart.h"
#include "console/cart/cx4.h"
#include "console/cpu/snes_cpu.h"
#include "console/debug_hooks.h"
#include "console/snes/snes.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "runtime/korvex_stack.h"
#include "runtime/wlog.h"

// Raised at the first off-rails pointer; while it stands, later ones are not reported.
uint8_t g_fail;
// While a hook is set, plain_store fails, so stores take the slow paths that call it.
CpuStageWindowStoreHook g_stage_window_store_hook;

// The value -1 in the two log fields means that the environment has not been asked yet.
CpuBusState g_cpu_bus = {
    .pages = {}, .pages_key = {}, .map_key = {}, .map_built = false,
    .shortcuts = true, .offrails_stderr = -1, .pacelog = -1, .rom_fallback = {},
};

namespace {

CpuBusState &s_bus = g_cpu_bus;

// Judges by the first character alone: unset, empty and "0" are off, but "no" is on.
bool switch_on(const char *name) {
  const char *v = getenv(name);
  return v && v[0] && v[0] != '0';
}

Cart *bus_cart() { return g_snes ? g_snes->cart : nullptr; }

// Bit 6 clear means banks $00-$3F and their mirrors $80-$BF.
bool low_bank(uint8_t bank) { return !(bank & 0x40); }
bool in_6000_7fff(uint16_t addr) { return addr >= 0x6000 && addr <= 0x7FFF; }
bool is_audio_port(uint16_t addr) { return addr >= 0x2140 && addr <= 0x217F; }

// Boards whose coprocessor sees every cartridge access.
bool whole_bus_board(const Cart *cart) { return cart->kind == kCartSuperFx || cart->kind == kCartSa1; }

// The $6000-$7FFF coprocessor window of the CX4 and DSP-1 boards.
bool chip_window(const Cart *cart, uint8_t bank, uint16_t addr) {
  if (!in_6000_7fff(addr)) return false;
  switch (cart->kind) {
    case kCartCx4:
      return low_bank(bank);
    case kCartDspLoRom:
    case kCartDspHiRom:
      // Banks $00-$1F and $80-$9F. The same addresses in $20-$3F and $A0-$BF are battery RAM in
      // cpu_sram_offset, so the two tests must stay disjoint.
      return (bank & 0x60) == 0;
    default:
      return false;
  }
}

bool cart_owns(const Cart *cart, uint8_t bank, uint16_t addr) {
  return cart && (whole_bus_board(cart) || chip_window(cart, bank, addr));
}

// Nothing answers here on a plain LoROM board: reads give back the open-bus value and stores are
// dropped.
bool lorom_open_window(const Cart *cart, uint8_t bank, uint16_t addr) {
  return cart && cart->kind == kCartLoRom && low_bank(bank) && in_6000_7fff(addr);
}

// Called once per register access, whether byte or word, and before the register is touched.
void raise_pacing_estimates(uint16_t addr) {
  g_main_cpu_cycles_estimate += 256;
  if (is_audio_port(addr)) g_apu_pace_cycles_estimate += 256;
}

// Work-RAM offset of bank $7E/$7F or the low mirror, or -1.
int32_t wram_offset(uint8_t bank, uint16_t addr) {
  if (bank == 0x7E) return addr;
  if (bank == 0x7F) return 0x10000 + addr;
  // The low 8 KiB of bank $7E shows through in each low bank, so $00:1234 and $7E:1234 are the
  // same byte, while $7F:1234 is offset 0x11234.
  if (low_bank(bank) && addr < 0x2000) return addr;
  return -1;
}

void report_off_rails(uint32_t addr24) {
  if (g_fail) return;
  // The flag is raised before the switch is looked at, so it is set even when no message is
  // printed.
  g_fail = 1;
  if (s_bus.offrails_stderr < 0) s_bus.offrails_stderr = switch_on("QUELLFORGE_OFFRAILS_STDERR") ? 1 : 0;
  if (!s_bus.offrails_stderr) return;
  fprintf(stderr, "[off-rails-romptr] addr=$%06X PB=$%02X DB=$%02X S=$%04X func=%s interp=$%06X\n", addr24, g_cpu.pb,
          g_cpu.db, g_cpu.s, g_last_korvex_func ? g_last_korvex_func : "<none>", g_interp_wlog_pc24 & 0xFFFFFF);
}

// The byte after p in the ROM image; the image wraps at its end, and a
// fallback byte pairs with its neighbour.
uint8_t next_rom_byte(const uint8_t *p) {
  Cart *cart = bus_cart();
  if (cart && cart->rom && cart->rom_size && p == cart->rom + cart->rom_size - 1) return cart->rom[0];
  return p[1];
}

// Byte read without the cartridge bus note.
uint8_t read_byte(CpuState *cpu, Cart *cart, uint8_t bank, uint16_t addr) {
  uint8_t v;
  // The order of these tests is the address decoding: work RAM, registers, coprocessor, battery
  // RAM, then ROM. cpu_read16_bus and the store functions test in the same order and must agree
  // with it.
  int32_t w = wram_offset(bank, addr);
  if (w >= 0) {
    v = cpu->ram[w];
  } else if (low_bank(bank) && addr < 0x6000) {
    bridge_console_before_access();
    raise_pacing_estimates(addr);
    v = ReadRegOpenBus(addr, cpu->open_bus);
  } else if (cart_owns(cart, bank, addr)) {
    bridge_console_before_access();
    v = cart_read(cart, bank, addr);
  } else {
    int32_t off = cpu_sram_offset(bank, addr);
    if (off >= 0) {
      v = g_sram[off];
    } else if (lorom_open_window(cart, bank, addr)) {
      return cpu->open_bus;
    } else {
      v = *RomPtr((uint32_t)bank << 16 | addr);
    }
  }
  cpu->open_bus = v;
  return v;
}

// Byte store without the bus note and the write logs.
void write_byte(CpuState *cpu, Cart *cart, uint8_t bank, uint16_t addr, uint8_t v) {
  int32_t w = wram_offset(bank, addr);
  if (w >= 0) {
    uint8_t old = cpu->ram[w];
    cpu->ram[w] = v;
    // Bank $7F is left out because the range test sees just the low 16 bits, and $7F:1E72 is a
    // different byte from $7E:1E72 and its mirrors.
    if (bank != 0x7F && g_stage_window_store_hook && addr >= 0x1E72 && addr <= 0x1E79)
      g_stage_window_store_hook(addr, g_interp_wlog_pc24);
    debug_on_wram_write_byte((uint32_t)w, old, v);
  } else if (low_bank(bank) && addr < 0x6000) {
    bridge_console_before_access();
    raise_pacing_estimates(addr);
    WriteReg(addr, v);
  } else if (cart_owns(cart, bank, addr)) {
    bridge_console_before_access();
    cart_write(cart, bank, addr, v);
  } else {
    int32_t off = cpu_sram_offset(bank, addr);
    if (off >= 0) g_sram[off] = v;
    // ROM and unmapped addresses drop the store.
  }
}

void pace(CpuState *cpu, const char *what, uint8_t bank, uint16_t addr, uint32_t clocks) {
  cpu->master += clocks;
  if (s_bus.pacelog < 0) s_bus.pacelog = switch_on("QUELLFORGE_PACELOG") ? 1 : 0;
  if (s_bus.pacelog)
    fprintf(stderr, "[pace] f=%d %s b=$%02X a=$%04X sp=%u\n", snes_frame_counter, what, bank, addr, clocks);
}

// The two bytes are charged apart since they may lie in different regions: a word at $00:1FFF ends
// in register $2000. The second address wraps within the bank.
uint32_t word_speed(uint8_t bank, uint16_t addr) {
  return cpu_region_speed((uint32_t)bank << 16 | addr) + cpu_region_speed((uint32_t)bank << 16 | (uint16_t)(addr + 1));
}

// Work-RAM, low-mirror or cartridge pointer of a 24-bit address.
uint8_t *resolve_pointer(uint32_t addr24) {
  // Callers add an offset to a 24-bit base, so a sum beyond $FFFFFF wraps to bank $00.
  addr24 &= 0xFFFFFF;
  uint8_t bank = (uint8_t)(addr24 >> 16);
  uint16_t addr = (uint16_t)addr24;
  if (bank == 0x7E || bank == 0x7F) return g_ram + (addr24 - 0x7E0000);
  if (low_bank(bank) && addr < 0x2000) return g_ram + addr;
  return RomPtr(addr24);
}

// ---- Page map ----

CpuBusMap &s_map = g_cpu_bus.pages;
// All pointers are null, so each look-up misses and takes the full decoding; this is how shortcuts
// are turned off.
const CpuBusMap s_no_pages{};

using MapKey = CpuBusPagesKey;

// Boards whose ROM the decoder reaches through cart_getRomPtr alone, away
// from their coprocessor and battery-RAM windows.
bool plain_rom_board(const Cart *cart) {
  switch (cart->kind) {
    case kCartLoRom:
    case kCartHiRom:
    case kCartDspLoRom:
    case kCartDspHiRom:
      return true;
    default:
      return false;
  }
}

// Pages where no board of those has anything but ROM (or nothing): not the
// low banks' $0000-$7FFF (work RAM, registers, the $6000-$7FFF windows)
// nor $0000-$7FFF of the LoROM battery-RAM banks ($70-$7F, $F0-$FF).
bool rom_page_candidate(uint8_t bank, uint16_t addr) {
  if (addr >= 0x8000) return true;
  // Below $8000 this leaves banks $40-$6F and $C0-$EF.
  return !low_bank(bank) && (bank & 0x7F) < 0x70;
}

// Fills one read and one write pointer per page. A null entry is always allowed and sends the
// access through the full decoding, so a doubtful page should stay null.
void build_map(Cart *cart) {
  // Within an 8 KiB page the ROM offset then runs on with the address: the
  // offset is masked with size - 1, whose low 13 bits are all set.
  const bool rom_pages = cart && plain_rom_board(cart) && cart->rom && cart->rom_size &&
                         cart->rom_size % (1u << kCpuBusPageShift) == 0;
  for (uint32_t page = 0; page < kCpuBusPages; page++) {
    // Eight pages make a bank: page 0x3F3 is bank $7E, address $6000.
    const uint8_t bank = (uint8_t)(page >> 3);
    const uint16_t addr = (uint16_t)(page << kCpuBusPageShift);
    uint8_t *rd = nullptr, *wr = nullptr;
    // Testing the first address is enough, because the low mirror ends at $2000, on a page
    // boundary.
    if (const int32_t w = wram_offset(bank, addr); w >= 0) {
      rd = g_ram + w;
      // With the debug hooks in use, stores must reach write_byte, which reports the old and new
      // values. ROM pages get no write pointer either, so a store there is dropped and not written
      // into the image.
      wr = kDebugWramHooksInUse ? nullptr : rd;
    } else if (rom_pages && rom_page_candidate(bank, addr)) {
      rd = cart_getRomPtr(cart, bank, addr);
    }
    s_map.read[page] = rd;
    s_map.write[page] = wr;
  }
  s_map.generation++;
  s_bus.map_key = cart ? MapKey{cart, cart->rom, cart->rom_size, cart->kind} : MapKey{};
  s_bus.map_built = true;
  s_bus.pages_key = s_bus.map_key;
}

// The key is compared at each look-up, so another cartridge, or a new image in the same Cart,
// causes a rebuild before a stale pointer is used.
inline const CpuBusMap &map_for(Cart *cart) {
  if (__builtin_expect(!s_bus.shortcuts, 0)) return s_no_pages;
  const bool same = cart ? cart == s_bus.map_key.cart && cart->rom == s_bus.map_key.rom &&
                               cart->rom_size == s_bus.map_key.rom_size && cart->kind == s_bus.map_key.kind
                         : !s_bus.map_key.cart;
  // An empty key also matches "no cartridge", so map_built is needed to tell a map built without
  // one from no map at all.
  if (__builtin_expect(!same || !s_bus.map_built, 0)) build_map(cart);
  return s_map;
}

// A store that may go straight into the page: no hook or log watches it.
inline bool plain_store(const CpuState *cpu) {
  // Pages point into g_ram while the slow paths use cpu->ram, so a direct store is right only when
  // the two are the same.
  return cpu->ram == g_ram && !g_stage_window_store_hook && !wlog_may_record();
}

}  // namespace

const CpuBusMap &cpu_bus_map() { return map_for(bus_cart()); }

void cpu_bus_session_reset() {
  g_fail = 0;
  g_stage_window_store_hook = nullptr;
  // (The pages stay: the next access rebuilds them, with a new generation.)
  s_bus.pages_key = {};
  s_bus.map_key = {};
  s_bus.map_built = false;
  // Back to -1, so that the environment is read afresh in the next session.
  s_bus.offrails_stderr = -1;
  s_bus.pacelog = -1;
  // RomPtr hands these bytes out as a writable pointer, so they may have been changed.
  s_bus.rom_fallback[0] = s_bus.rom_fallback[1] = 0;
}

void cpu_bus_set_shortcuts(bool on) {
  s_bus.shortcuts = on;
  // Turning shortcuts off empties just the published key. The map and map_key stay, so turning
  // them on again restores the key without a rebuild.
  s_bus.pages_key = on && s_bus.map_built ? s_bus.map_key : CpuBusPagesKey{};
}

bool cpu_bus_off_rails_reports() {
  if (s_bus.offrails_stderr < 0) s_bus.offrails_stderr = switch_on("QUELLFORGE_OFFRAILS_STDERR") ? 1 : 0;
  return s_bus.offrails_stderr == 1;
}

void cpu_set_stage_window_store_hook(CpuStageWindowStoreHook hook) { g_stage_window_store_hook = hook; }

uint8_t cpu_read8_bus(CpuState *cpu, uint8_t bank, uint16_t addr) {
  Cart *cart = bus_cart();
  // The cartridge is told of the access before the page look-up, so a fast hit is noted like any
  // other.
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  if (const uint8_t *p = map_for(cart).read[cpu_bus_page(bank, addr)]; p && cpu->ram == g_ram) {
    const uint8_t v = p[addr & kCpuBusPageMask];
    cpu->open_bus = v;
    return v;
  }
  return read_byte(cpu, cart, bank, addr);
}

uint16_t cpu_read16_bus(CpuState *cpu, uint8_t bank, uint16_t addr) {
  Cart *cart = bus_cart();
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  // Both bytes on one page of plain memory.
  if (const uint8_t *p = map_for(cart).read[cpu_bus_page(bank, addr)];
      p && cpu->ram == g_ram && (addr & kCpuBusPageMask) != kCpuBusPageMask) {
    // The page's last byte was excluded above, because the following page may point somewhere else
    // entirely.
    const uint8_t lo = p[addr & kCpuBusPageMask], hi = p[(addr & kCpuBusPageMask) + 1];
    cpu->open_bus = hi;
    return (uint16_t)(lo | hi << 8);
  }
  // Wraps within the bank: the word at $7E:FFFF takes its high byte from $7E:0000, not from
  // $7F:0000.
  const uint16_t next = (uint16_t)(addr + 1);
  uint8_t lo, hi;
  int32_t w = wram_offset(bank, addr);
  if (w >= 0) {
    lo = cpu->ram[w];
    if (bank == 0x7E || bank == 0x7F) {
      hi = cpu->ram[(w & 0x10000) | next];
    } else if (addr == 0x1FFF) {
      // The low mirror ends here; the next byte is register $2000.
      cpu->open_bus = lo;
      return (uint16_t)(lo | cpu_read8(cpu, bank, 0x2000) << 8);
    } else {
      hi = cpu->ram[next];
    }
  } else if (low_bank(bank) && addr < 0x6000) {
    bridge_console_before_access();
    raise_pacing_estimates(addr);
    if (is_audio_port(addr)) {
      // Audio ports are read as one word, not as two separate byte reads.
      uint16_t v = ReadRegWord(addr);
      cpu->open_bus = (uint8_t)(v >> 8);
      return v;
    }
    lo = ReadRegOpenBus(addr, cpu->open_bus);
    // The low byte just read is what lies on the bus when the high byte is fetched, so it serves
    // as the open-bus value.
    hi = ReadRegOpenBus(next, lo);
  } else if (cart && whole_bus_board(cart)) {
    bridge_console_before_access();
    lo = cart_read(cart, bank, addr);
    hi = cart_read(cart, bank, next);
  } else if (cart && chip_window(cart, bank, addr)) {
    bridge_console_before_access();
    lo = cart_read(cart, bank, addr);
    // The window ends here, so the high byte at $8000 is decoded anew.
    if (addr == 0x7FFF) {
      cpu->open_bus = lo;
      return (uint16_t)(lo | cpu_read8(cpu, bank, 0x8000) << 8);
    }
    hi = cart_read(cart, bank, next);
  } else if (int32_t off = cpu_sram_offset(bank, addr); off >= 0) {
    lo = g_sram[off];
    // The second offset is looked up, not incremented, since the RAM may wrap: with 8 KiB on
    // LoROM, $70:1FFF is offset 0x1FFF and $70:2000 is offset 0.
    int32_t off_hi = cpu_sram_offset(bank, next);
    if (off_hi < 0) {
      cpu->open_bus = lo;
      return (uint16_t)(lo | cpu_read8(cpu, bank, next) << 8);
    }
    hi = g_sram[off_hi];
  } else if (lorom_open_window(cart, bank, addr)) {
    // Byte reads decode each half by itself, because at $7FFF the second one falls on $8000,
    // outside the window.
    lo = cpu_read8(cpu, bank, addr);
    hi = cpu_read8(cpu, bank, next);
  } else {
    const uint8_t *p = RomPtr((uint32_t)bank << 16 | addr);
    lo = p[0];
    hi = next_rom_byte(p);
  }
  cpu->open_bus = hi;
  return (uint16_t)(lo | hi << 8);
}

// Stores into the low work-RAM mirror (direct page, stack) go first: as
// the page map would take them, without looking the map up.
namespace {

// Every store but one into the low work-RAM mirror that nothing watches
// (apart, so that the usual store below saves no registers for these).
[[gnu::noinline]] void write8_beyond_low_mirror(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value);
[[gnu::noinline]] void write16_beyond_low_mirror(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value);

}  // namespace

// The common case skips the map but must do what the slow path does: note the cartridge, set the
// open bus and store. Anything that watches stores has to be tested here too.
void cpu_write8(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value) {
  if (cpu_bus_low_mirror(cpu, bank, addr, 0x1FFF) && !kDebugWramHooksInUse && plain_store(cpu)) {
    cpu_bus_note_cart(bank, addr);
    cpu->open_bus = value;
    cpu->ram[addr] = value;
    return;
  }
  write8_beyond_low_mirror(cpu, bank, addr, value);
}

void cpu_write16(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value) {
  // The bound is one lower than in cpu_write8 because a word at $1FFF has its high byte in
  // register $2000.
  if (cpu_bus_low_mirror(cpu, bank, addr, 0x1FFE) && !kDebugWramHooksInUse && plain_store(cpu)) {
    cpu_bus_note_cart(bank, addr);
    cpu->ram[addr] = (uint8_t)value;
    cpu->ram[addr + 1] = (uint8_t)(value >> 8);
    cpu->open_bus = (uint8_t)(value >> 8);
    return;
  }
  write16_beyond_low_mirror(cpu, bank, addr, value);
}

namespace {

void write8_beyond_low_mirror(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value) {
  Cart *cart = bus_cart();
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  cpu->open_bus = value;
  if (uint8_t *p = map_for(cart).write[cpu_bus_page(bank, addr)]; p && plain_store(cpu)) {
    p[addr & kCpuBusPageMask] = value;
    return;
  }
  // Logged before the store is made; the direct store above is taken just when plain_store finds
  // that no log may record.
  wlog_bus_write(bank, addr, value, 2, 1);
  write_byte(cpu, cart, bank, addr, value);
}

void write16_beyond_low_mirror(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value) {
  Cart *cart = bus_cart();
  if (cart) cart_note_cpu_bus(cart, bank, addr);
  const uint8_t lo = (uint8_t)value, hi = (uint8_t)(value >> 8);
  const uint16_t next = (uint16_t)(addr + 1);
  if (uint8_t *p = map_for(cart).write[cpu_bus_page(bank, addr)];
      p && plain_store(cpu) && (addr & kCpuBusPageMask) != kCpuBusPageMask) {
    p[addr & kCpuBusPageMask] = lo;
    p[(addr & kCpuBusPageMask) + 1] = hi;
    cpu->open_bus = hi;
    return;
  }
  // The low byte is on the bus first. Paths that reach the end replace it with the high byte, and
  // those that return early leave that to cpu_write8.
  cpu->open_bus = lo;
  wlog_bus_write(bank, addr, value, 4, 2);
  int32_t w = wram_offset(bank, addr);
  if (w >= 0) {
    // In these two places the next byte is not the next one in work RAM: $7E:FFFF wraps to
    // $7E:0000, and $1FFF runs into register $2000.
    bool splits = (bank == 0x7E || bank == 0x7F) ? addr == 0xFFFF : addr == 0x1FFF;
    if (splits) {
      cpu_write8(cpu, bank, addr, lo);
      cpu_write8(cpu, bank, next, hi);
      return;
    }
    uint16_t old = (uint16_t)(cpu->ram[w] | cpu->ram[w + 1] << 8);
    cpu->ram[w] = lo;
    cpu->ram[w + 1] = hi;
    // The range starts one lower than for bytes, since a word at $1E71 also covers $1E72. The hook
    // runs once per word, and words at $1E74 and $1E78 are given the address of their high byte.
    if (bank != 0x7F && g_stage_window_store_hook && addr >= 0x1E71 && addr <= 0x1E79)
      g_stage_window_store_hook(addr == 0x1E74 || addr == 0x1E78 ? (uint16_t)(addr + 1) : addr, g_interp_wlog_pc24);
    debug_on_wram_write_word((uint32_t)w, old, value);
  } else if (low_bank(bank) && addr < 0x6000) {
    bridge_console_before_access();
    raise_pacing_estimates(addr);
    WriteRegWord(addr, value);
  } else if (cart && whole_bus_board(cart)) {
    bridge_console_before_access();
    cart_write(cart, bank, addr, lo);
    cart_write(cart, bank, next, hi);
  } else if (cart && chip_window(cart, bank, addr)) {
    bridge_console_before_access();
    cart_write(cart, bank, addr, lo);
    if (addr == 0x7FFF) {
      cpu_write8(cpu, bank, 0x8000, hi);
      return;
    }
    cart_write(cart, bank, next, hi);
  } else if (int32_t off = cpu_sram_offset(bank, addr); off >= 0) {
    g_sram[off] = lo;
    // Looked up again for the same reason as in cpu_read16_bus; outside the battery RAM the high
    // byte is stored as an access of its own.
    int32_t off_hi = cpu_sram_offset(bank, next);
    if (off_hi < 0) {
      cpu_write8(cpu, bank, next, hi);
      return;
    }
    g_sram[off_hi] = hi;
  }
  cpu->open_bus = hi;
}

}  // namespace

// The paced forms charge the clocks first, so whatever the access sets off sees a cpu->master that
// already includes it.
uint8_t cpu_read8_paced(CpuState *cpu, uint8_t bank, uint16_t addr) {
  pace(cpu, "r8", bank, addr, cpu_region_speed((uint32_t)bank << 16 | addr));
  return cpu_read8(cpu, bank, addr);
}

uint16_t cpu_read16_paced(CpuState *cpu, uint8_t bank, uint16_t addr) {
  pace(cpu, "r16", bank, addr, word_speed(bank, addr));
  return cpu_read16(cpu, bank, addr);
}

void cpu_write8_paced(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value) {
  pace(cpu, "w8", bank, addr, cpu_region_speed((uint32_t)bank << 16 | addr));
  cpu_write8(cpu, bank, addr, value);
}

void cpu_write16_paced(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value) {
  pace(cpu, "w16", bank, addr, word_speed(bank, addr));
  cpu_write16(cpu, bank, addr, value);
}

int32_t cpu_sram_offset(uint8_t bank, uint16_t addr) {
  if (!g_sram || g_sram_size <= 0 || !g_snes || !g_snes->cart) return -1;
  // Masking with size - 1 mirrors the RAM through its window, which needs a size that is a power
  // of two.
  const uint32_t mask = (uint32_t)g_sram_size - 1;
  switch (g_snes->cart->kind) {
    case kCartLoRom: {
      uint8_t b = bank & 0x7F;
      // Stops at $7D because $7E and $7F are work RAM. Each bank adds 32 KiB: $71:0010 is 0x8010,
      // which an 8 KiB RAM mirrors to 0x0010.
      if (b >= 0x70 && b <= 0x7D && addr < 0x8000) return (int32_t)(((uint32_t)(bank & 0x0F) << 15 | addr) & mask);
      return -1;
    }
    case kCartDspLoRom:
    case kCartDspHiRom:
      // The bank takes no part in the offset, so each of these banks shows the same 8 KiB.
      if (in_6000_7fff(addr) && (bank & 0x60) == 0x20) return (int32_t)((addr & 0x1FFFu) & mask);
      return -1;
    case kCartHiRom:
      // Each bank adds 8 KiB: $21:6005 gives 0x42005, which a 32 KiB RAM reduces to 0x2005.
      if (in_6000_7fff(addr) && low_bank(bank))
        return (int32_t)(((uint32_t)(bank & 0x3F) << 13 | (addr & 0x1FFFu)) & mask);
      return -1;
    default:
      return -1;
  }
}

// Gives a non-null pointer for any address, so callers read through it without a test; an address
// with no ROM behind it falls back to the start of the image or to the fallback bytes.
uint8_t *RomPtr(uint32_t addr24) {
  addr24 &= 0xFFFFFF;
  const uint8_t bank = (uint8_t)(addr24 >> 16);
  const uint16_t addr = (uint16_t)addr24;
  Cart *cart = bus_cart();
  uint8_t *p;
  if (cart && cart->kind == kCartCx4 && low_bank(bank) && in_6000_7fff(addr)) {
    p = cx4_ram_ptr(cart->cx4, addr24);
    if (!p) p = cart->rom;
  } else {
    p = cart_getRomPtr(cart, bank, addr);
  }
  // Banks $7E and $7F are work RAM, so asking for ROM there is reported even if the cartridge
  // returned a pointer.
  const bool off_rails = !p || bank == 0x7E || bank == 0x7F;
  if (!p) p = g_rom ? g_rom : s_bus.rom_fallback;
  if (off_rails) report_off_rails(addr24);
  return p;
}

uint8_t *SnesRomPtr(uint32_t addr24) { return RomPtr(addr24); }

uint8_t *IndirPtr_Slow(const uint8_t *long_ptr, uint16_t offset) {
  uint32_t base = (uint32_t)long_ptr[0] | (uint32_t)long_ptr[1] << 8 | (uint32_t)long_ptr[2] << 16;
  // The offset carries into the bank: base $12:FFFF plus 1 is $13:0000.
  return resolve_pointer(base + offset);
}

// Reads the 16-bit pointer at dp in the first bytes of g_ram and adds y with a carry into the
// bank: data bank $7E, pointer $FFF0 and y $20 give $7F:0010. Without a CPU object the data bank
// counts as 0.
uint8_t *IndirPtrDB(uint8_t dp, uint16_t y) {
  uint32_t db = g_snes_cpu ? g_snes_cpu->db : 0;
  uint32_t word = (uint32_t)g_ram[dp] | (uint32_t)g_ram[dp + 1] << 8;
  return resolve_pointer((db << 16) + word + y);
}

// Uses memmove, so the two ranges may overlap.
void MemCpy(void *dst, const void *src, size_t size) { memmove(dst, src, size); }
