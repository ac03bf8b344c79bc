// Memory bus of translated code: work RAM and its low mirror, the register
// window $2000-$5FFF through the register decoder below, and the cartridge
// (ROM, battery RAM, coprocessor windows) for everything else. The bus
// keeps the open-bus byte, feeds the audio pacing estimates and adds no
// time of its own: translated code charges its time per block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "runtime/cpu_state.h"

struct CpuState;

// ---- The bus (cpu_bus.cpp) ----

// Set once the first unresolvable RomPtr access has been reported.
extern uint8_t g_fail;

// Optional observer of work-RAM stores to $1E72-$1E79: (address, the
// interpreter's current address). Null at start.
typedef void (*CpuStageWindowStoreHook)(uint16_t addr, uint32_t interp_pc24);
extern CpuStageWindowStoreHook g_stage_window_store_hook;
void cpu_set_stage_window_store_hook(CpuStageWindowStoreHook hook);

// The reads below (inline for the low work-RAM mirror, see there) and the
// whole bus behind them.
uint8_t cpu_read8_bus(CpuState *cpu, uint8_t bank, uint16_t addr);
uint16_t cpu_read16_bus(CpuState *cpu, uint8_t bank, uint16_t addr);

inline uint8_t cpu_read8(CpuState *cpu, uint8_t bank, uint16_t addr);
// Little-endian word at addr and (addr + 1) & $FFFF of the same bank.
inline uint16_t cpu_read16(CpuState *cpu, uint8_t bank, uint16_t addr);
// (Stores stay calls: tests watch every store of translated code at them.)
void cpu_write8(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value);
void cpu_write16(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value);

// The same accesses after adding their access time to master.
uint8_t cpu_read8_paced(CpuState *cpu, uint8_t bank, uint16_t addr);
uint16_t cpu_read16_paced(CpuState *cpu, uint8_t bank, uint16_t addr);
void cpu_write8_paced(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value);
void cpu_write16_paced(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value);

// Master clocks one access to the 24-bit address takes: 6, 8 or 12.
inline uint32_t cpu_region_speed(uint32_t addr24) {
  const uint8_t bank = (uint8_t)(addr24 >> 16);
  const uint16_t addr = (uint16_t)addr24;
  const uint32_t fast = g_memsel ? 6 : 8;
  if (bank >= 0x40 && bank <= 0x7F) return 8;
  if (bank >= 0xC0) return fast;
  if (addr >= 0x8000) return bank & 0x80 ? fast : 8;
  if (addr < 0x2000) return 8;
  if (addr < 0x4000) return 6;
  if (addr < 0x4200) return 12;
  if (addr < 0x6000) return 6;
  return 8;
}

// ---- Page map (cpu_bus.cpp) ----
// The bus in 8 KiB pages, so that work RAM and ROM, nearly every access,
// cost a table look-up instead of the decoding above. A page of plain
// memory has a pointer to its first byte; every other page (the register
// window, the coprocessor windows, battery RAM, open bus) has a null
// pointer and goes through the decoder, and so do stores to ROM. The map
// follows the console's cartridge and is rebuilt when that changes. Work-
// RAM pages point into g_ram: a CpuState working on other RAM goes through
// the decoder everywhere.
enum { kCpuBusPageShift = 13, kCpuBusPages = 2048 };
constexpr uint32_t kCpuBusPageMask = (1u << kCpuBusPageShift) - 1;
struct CpuBusMap {
  uint8_t *read[kCpuBusPages];
  uint8_t *write[kCpuBusPages];
  uint32_t generation;  // a new value with every rebuild
};
// The cartridge a map was built for: its ROM, size and kind decide the ROM
// pages, and a new cartridge record that repeats all four finds the map
// right for it too.
struct CpuBusPagesKey {
  const Cart *cart;  // null: no map to read inline (none built, or the shortcuts off)
  const uint8_t *rom;
  uint32_t rom_size;
  uint8_t kind;
};

// The bus's own state beside g_fail and g_stage_window_store_hook (which
// keep the names the design gives them). No snapshot holds any of it: the
// page map follows from the cartridge, the rest is host-side.
struct CpuBusState {
  // Derived: the page map, built on the first access after the cartridge
  // changed (its generation only ever moves on).
  CpuBusMap pages;
  CpuBusPagesKey pages_key;  // map_key while the inline reads may use the map, else empty
  CpuBusPagesKey map_key;    // the cartridge the map was built for
  bool map_built;
  // Host: the fast paths' switch (cpu_bus_set_shortcuts, which the session
  // reset leaves; read inline by every read of the low work-RAM mirror),
  // QUELLFORGE_OFFRAILS_STDERR and
  // QUELLFORGE_PACELOG (-1 until first needed), and the two bytes RomPtr
  // hands out when nothing has a byte (so that a word read stays inside).
  bool shortcuts;
  int offrails_stderr;
  int pacelog;
  uint8_t rom_fallback[2];
};
extern CpuBusState g_cpu_bus;
// Back to the start of a session: nothing reported off the rails, no
// store hook, the map built afresh on the next access, the environment
// switches read again when next needed (the shortcuts stay as set).
void cpu_bus_session_reset();
// The map of the present console and cartridge.
const CpuBusMap &cpu_bus_map();
// With the shortcuts off (tests that hold the fast paths against the plain
// ones) the map has no page of plain memory, the interpreter reaches every
// byte through its callbacks and its runs do the full bookkeeping after
// every instruction. On at start.
void cpu_bus_set_shortcuts(bool on);
// Read inline: every read of the low work-RAM mirror by the interpreter's
// callbacks asks.
inline bool cpu_bus_shortcuts() { return g_cpu_bus.shortcuts; }
inline uint32_t cpu_bus_page(uint8_t bank, uint16_t addr) {
  return (uint32_t)bank << 3 | (uint32_t)addr >> kCpuBusPageShift;
}

// Offset into g_sram of a battery-RAM address, or -1.
int32_t cpu_sram_offset(uint8_t bank, uint16_t addr);

// ---- Register decoder (cpu_bus_regs.cpp) ----
// Register byte, or `open_bus` where nothing answers.
uint8_t ReadRegOpenBus(uint16_t addr, uint8_t open_bus);
uint8_t ReadReg(uint16_t addr);
// Register word; the audio ports are read together under the audio lock.
uint16_t ReadRegWord(uint16_t addr);
void WriteReg(uint16_t addr, uint8_t value);
// Low byte first, except the audio ports (high byte first); $2118 stores
// one VRAM word at once.
void WriteRegWord(uint16_t addr, uint16_t value);
// $4200-$421F through the console core.
uint8_t korvex_read_internal_reg(uint16_t addr);
void korvex_write_internal_reg(uint16_t addr, uint8_t value);

// ---- Pointers into the cartridge (cpu_bus.cpp) ----
// Whether an unresolvable RomPtr access prints its report, which shows the
// CpuState's registers (QUELLFORGE_OFFRAILS_STDERR).
bool cpu_bus_off_rails_reports();
// The byte at a 24-bit address in ROM or coprocessor RAM; never null (an
// address that resolves to nothing gives the first ROM byte).
uint8_t *RomPtr(uint32_t addr24);
uint8_t *SnesRomPtr(uint32_t addr24);
// Long pointer (3 bytes: address low, high, bank) plus offset, resolved
// into work RAM or the cartridge.
uint8_t *IndirPtr_Slow(const uint8_t *long_ptr, uint16_t offset);
// The word at direct-page offset `dp` plus Y in the console CPU's data bank.
uint8_t *IndirPtrDB(uint8_t dp, uint16_t y);
void MemCpy(void *dst, const void *src, size_t size);

// ---- The low work-RAM mirror inline ----
// Direct-page variables and the stack, most of translated code's reads:
// made here as the page map makes them (the cartridge told the address,
// the open-bus byte set), everything else through the bus.
inline bool cpu_bus_low_mirror(const CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t last) {
  return addr <= last && !(bank & 0x40) && g_cpu_bus.shortcuts && cpu->ram == g_ram;
}
inline void cpu_bus_note_cart(uint8_t bank, uint16_t addr) {
  if (g_snes && g_snes->cart) cart_note_cpu_bus(g_snes->cart, bank, addr);
}

inline uint8_t cpu_read8(CpuState *cpu, uint8_t bank, uint16_t addr) {
  if (!cpu_bus_low_mirror(cpu, bank, addr, 0x1FFF)) return cpu_read8_bus(cpu, bank, addr);
  cpu_bus_note_cart(bank, addr);
  return cpu->open_bus = cpu->ram[addr];
}
inline uint16_t cpu_read16(CpuState *cpu, uint8_t bank, uint16_t addr) {
  if (!cpu_bus_low_mirror(cpu, bank, addr, 0x1FFE)) return cpu_read16_bus(cpu, bank, addr);
  cpu_bus_note_cart(bank, addr);
  const uint8_t hi = cpu->ram[addr + 1];
  cpu->open_bus = hi;
  return (uint16_t)(cpu->ram[addr] | hi << 8);
}

// ---- Plain pages inline ----
// Translated code's reads (game/form.h): the low mirror as above, then the
// page map's plain memory (ROM above all, and the work-RAM banks) as the
// bus reads it, straight from the map while it is the one built for the
// present cartridge; everything else through the bus.
// The plain page holding `addr` while the map is the present cartridge's,
// else null.
inline const uint8_t *cpu_bus_plain_page(const CpuState *cpu, Cart *cart, uint8_t bank, uint16_t addr) {
  const CpuBusPagesKey &k = g_cpu_bus.pages_key;
  if (!cart || cart != k.cart || cart->rom != k.rom || cart->rom_size != k.rom_size || cart->kind != k.kind ||
      cpu->ram != g_ram)
    return nullptr;
  return g_cpu_bus.pages.read[cpu_bus_page(bank, addr)];
}
inline uint8_t cpu_read8_paged(CpuState *cpu, uint8_t bank, uint16_t addr) {
  if (cpu_bus_low_mirror(cpu, bank, addr, 0x1FFF)) return cpu_read8(cpu, bank, addr);
  Cart *const cart = g_snes ? g_snes->cart : nullptr;
  if (const uint8_t *p = cpu_bus_plain_page(cpu, cart, bank, addr)) {
    cart_note_cpu_bus(cart, bank, addr);
    return cpu->open_bus = p[addr & kCpuBusPageMask];
  }
  return cpu_read8_bus(cpu, bank, addr);
}
inline uint16_t cpu_read16_paged(CpuState *cpu, uint8_t bank, uint16_t addr) {
  if (cpu_bus_low_mirror(cpu, bank, addr, 0x1FFE)) return cpu_read16(cpu, bank, addr);
  Cart *const cart = g_snes ? g_snes->cart : nullptr;
  if ((addr & kCpuBusPageMask) != kCpuBusPageMask) {
    if (const uint8_t *p = cpu_bus_plain_page(cpu, cart, bank, addr)) {
      cart_note_cpu_bus(cart, bank, addr);
      const uint8_t lo = p[addr & kCpuBusPageMask], hi = p[(addr & kCpuBusPageMask) + 1];
      cpu->open_bus = hi;
      return (uint16_t)(lo | hi << 8);
    }
  }
  return cpu_read16_bus(cpu, bank, addr);
}
