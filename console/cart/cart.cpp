/*
 * Routes each CPU access to ROM, battery RAM or a coprocessor according to the board kind.
 * cart_read and cart_write handle chip registers first and bring most coprocessors up to the
 * master clock beforehand. What remains goes to the mapper functions, which turn bank and address
 * into a Target that byte_at reads or cart_getRomPtr turns into a pointer. Loading replaces ROM,
 * battery RAM and coprocessor together, because the chips are created with pointers into both
 * memories.
 */
#include "console/cart/cart.h"

#include <cstdlib>
#include <cstring>

#include "console/cart/cx4.h"
#include "console/cart/dsp1.h"
#include "console/cart/sa1.h"
#include "console/cart/sdd1.h"
#include "console/cart/superfx.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "console/spare_block.h"

namespace {

// The last ROM released, for the next of its size (console/spare_block.h).
SpareBlock s_spare_rom;

void release_rom(uint8_t *rom, uint32_t size) { spare_block_keep(&s_spare_rom, rom, size); }

// Stops at $7D because $7E and $7F are work RAM; the upper range has no such gap.
bool is_sram_bank(uint8_t b) { return (b >= 0x70 && b <= 0x7D) || b >= 0xF0; }
bool is_wram_bank(uint8_t b) { return b == 0x7E || b == 0x7F; }
bool in_6000_7fff(uint16_t a) { return a >= 0x6000 && a <= 0x7FFF; }

// Joins 32 KiB pieces: bank $85, address $9234 gives 5 * $8000 + $1234 = $29234. The mask mirrors
// a smaller ROM and keeps the index in bounds, but it wraps evenly only for power-of-two sizes.
// Needs a loaded ROM, since a size of 0 would mask nothing.
uint32_t lorom_offset(const Cart *c, uint8_t b, uint16_t a) {
  return ((uint32_t)(b & 0x7F) << 15 | (a & 0x7FFF)) & (c->rom_size - 1);
}
// Uses whole 64 KiB banks: bank $C1, address $2345 gives $12345 before the size mask.
uint32_t hirom_offset(const Cart *c, uint8_t b, uint16_t a) {
  return ((uint32_t)(b & 0x3F) << 16 | a) & (c->rom_size - 1);
}
// Callers pass addresses below $8000 only, so the address cannot overlap the bank bits. With 8 KiB
// of RAM, bank $71 address $0010 gives $8010, masked to $0010.
uint32_t lorom_sram_index(const Cart *c, uint8_t b, uint16_t a) {
  return ((uint32_t)(b & 0xF) << 15 | a) & (c->sram_size - 1);
}
// Each bank supplies an 8 KiB window. With 32 KiB of RAM, bank $21 address $6004 gives $42004,
// masked to $2004, so four neighbouring banks cover it all.
uint32_t hirom_sram_index(const Cart *c, uint8_t b, uint16_t a) {
  return ((uint32_t)(b & 0x7F) << 13 | (a & 0x1FFF)) & (c->sram_size - 1);
}
// The DSP boards' battery-RAM window at $6000-$7FFF of banks $20-$3F/$A0-$BF.
uint32_t dsp_sram_index(const Cart *c, uint16_t a) { return (a & (c->sram_size - 1)) & 0x1FFF; }

// Where a mapper read lands.
enum class Hit { kNone, kSram, kRom };
// index counts from the start of the memory named by hit and is already within its size; it means
// nothing for kNone.
struct Target {
  Hit hit;
  uint32_t index;
};
constexpr Target kNowhere{Hit::kNone, 0};

Target rom_at(uint32_t off) { return {Hit::kRom, off}; }

// The plain LoROM rule: ROM in the upper half of every bank and all of banks
// with bit 6 set.
Target lorom_plain(const Cart *c, uint8_t b, uint16_t a) {
  return (b & 0x40) || a >= 0x8000 ? rom_at(lorom_offset(c, b, a)) : kNowhere;
}
Target hirom_plain(const Cart *c, uint8_t b, uint16_t a) {
  return (b & 0x40) || a >= 0x8000 ? rom_at(hirom_offset(c, b, a)) : kNowhere;
}

// S-DD1 ROM look-up shared by both mappers (the $4800 window excluded by the
// caller). Offsets from the chip are bounded by the ROM.
Target sdd1_target(const Cart *c, uint8_t b, uint16_t a) {
  uint32_t addr = (uint32_t)b << 16 | a;
  if (b >= 0xC0) {
    int64_t off = sdd1_mmc_offset(c->sdd1, addr);
    return off >= 0 && off < (int64_t)c->rom_size ? rom_at((uint32_t)off) : kNowhere;
  }
  int64_t off = sdd1_lorom_window_offset(c->sdd1, b, a);
  if (off >= 0) return off < (int64_t)c->rom_size ? rom_at((uint32_t)off) : kNowhere;
  return lorom_plain(c, b, a);
}

// Battery RAM is tested before the ROM check, so it stays readable on a cartridge with no ROM. The
// board kind, not the function's name, then picks the ROM rule; a HiROM board still gets HiROM
// offsets here.
Target lorom_target(const Cart *c, uint8_t b, uint16_t a) {
  if (is_sram_bank(b) && a < 0x8000 && c->sram) return {Hit::kSram, lorom_sram_index(c, b, a)};
  if (!c->rom || is_wram_bank(b)) return kNowhere;
  switch (c->kind) {
    case kCartLoRom:
    case kCartCx4:
      return lorom_plain(c, b, a);
    case kCartDspLoRom:
      if (in_6000_7fff(a) && ((b & 0x60) == 0 || c->sram)) {
        // Bits 5 and 6 ignore the $80 mirror: 0 means banks $00-$1F/$80-$9F, where cart_read asks
        // the DSP, and $20 means the battery-RAM banks. Neither holds ROM in this window.
        uint8_t q = b & 0x60;
        return q == 0 || q == 0x20 ? kNowhere : rom_at(lorom_offset(c, b, a));
      }
      return lorom_plain(c, b, a);
    case kCartDspHiRom:
      if (in_6000_7fff(a)) {
        if ((b & 0x60) == 0) return kNowhere;
        if (c->sram) return (b & 0x60) == 0x20 ? kNowhere : rom_at(hirom_offset(c, b, a));
      }
      return hirom_plain(c, b, a);
    case kCartHiRom:
      return hirom_plain(c, b, a);
    case kCartSdd1:
      if (a >= 0x4800 && a <= 0x4807 && !(b & 0x40)) return kNowhere;
      return sdd1_target(c, b, a);
    default:
      return kNowhere;
  }
}

// Differs from lorom_target mainly in where battery RAM appears: $6000-$7FFF of banks without bit
// 6. LoROM boards keep their LoROM offsets even here.
Target hirom_target(const Cart *c, uint8_t b, uint16_t a) {
  if (in_6000_7fff(a) && !(b & 0x40) && c->sram) return {Hit::kSram, hirom_sram_index(c, b, a)};
  if (!c->rom || is_wram_bank(b)) return kNowhere;
  switch (c->kind) {
    case kCartLoRom:
      // With battery RAM fitted, the lower half of these banks belongs to it and is not ROM, so it
      // gives nowhere; without it, ROM fills the whole bank.
      if (is_sram_bank(b)) return a >= 0x8000 || !c->sram ? rom_at(lorom_offset(c, b, a)) : kNowhere;
      return lorom_plain(c, b, a);
    case kCartCx4:
      return lorom_plain(c, b, a);
    case kCartDspLoRom:
    case kCartDspHiRom:
      if (in_6000_7fff(a)) {
        if ((b & 0x60) == 0) return kNowhere;
        if ((b & 0x60) == 0x20 && c->sram) return kNowhere;
      }
      return c->kind == kCartDspLoRom ? lorom_plain(c, b, a) : hirom_plain(c, b, a);
    case kCartHiRom:
      return hirom_plain(c, b, a);
    case kCartSdd1:
      if (a >= 0x4800 && a <= 0x4807 && !(b & 0x40)) return kNowhere;
      return sdd1_target(c, b, a);
    default:
      return kNowhere;
  }
}

uint8_t byte_at(const Cart *c, Target t) {
  switch (t.hit) {
    case Hit::kSram:
      return c->sram[t.index];
    case Hit::kRom:
      return c->rom[t.index];
    default:
      return 0;
  }
}

uint8_t sa1_byte(Cart *c, uint8_t b, uint16_t a) {
  const uint8_t *p = sa1_cpu_memory_ptr(c->sa1, b, a);
  return p ? *p : 0;
}

// Runs the coprocessor up to the CPU's present time before an access, so that the CPU sees its
// results and the chip sees writes at the right moment.
void sync_now(Cart *c) { cart_sync_coprocessors(c, c->master_clock_source ? *c->master_clock_source : 0); }

void lorom_battery_write(Cart *c, uint8_t b, uint16_t a, uint8_t v) {
  if (is_sram_bank(b) && a < 0x8000 && c->sram) c->sram[lorom_sram_index(c, b, a)] = v;
}

// Passes null for every chip the board lacks, so the destroy functions must accept it. Clearing
// the pointers keeps a later load or free from destroying a chip twice.
void destroy_coprocessors(Cart *c) {
  superfx_destroy(c->superfx);
  cx4_destroy(c->cx4);
  dsp1_destroy(c->dsp1);
  sa1_destroy(c->sa1);
  sdd1_destroy(c->sdd1);
  c->superfx = nullptr;
  c->cx4 = nullptr;
  c->dsp1 = nullptr;
  c->sa1 = nullptr;
  c->sdd1 = nullptr;
}

}  // namespace

// The result has kind kCartNone and no memory until cart_load. The clock pointer refers into snes,
// which must outlive its use here. Returns null when allocation fails.
Cart *cart_init(Snes *snes) {
  Cart *c = static_cast<Cart *>(calloc(1, sizeof(Cart)));
  if (!c) return nullptr;
  c->snes = snes;
  c->master_clock_source = snes ? &snes->master_clock : nullptr;
  return c;
}

// A reused block still holds old bytes and a new one is uninitialised, so the caller must fill all
// of it. May return null.
uint8_t *cart_rom_block(uint32_t size) {
  if (void *block = spare_block_take(&s_spare_rom, size)) return static_cast<uint8_t *>(block);
  return static_cast<uint8_t *>(malloc(size));
}

// The caller keeps its rom buffer. If the copy cannot be allocated, the cartridge is loaded
// without a ROM, yet still gets its battery RAM and coprocessor.
void cart_load(Cart *cart, int kind, const uint8_t *rom, uint32_t rom_size, uint32_t ram_size) {
  if (!cart) return;
  // The copy is made before the old ROM goes, so a ROM may be loaded again
  // from the cartridge's own block.
  uint8_t *copy = nullptr;
  if (rom && rom_size) {
    copy = cart_rom_block(rom_size);
    if (copy) memcpy(copy, rom, rom_size);
  }
  cart_load_taking_rom(cart, kind, copy, copy ? rom_size : 0, ram_size);
}

// Takes ownership of rom in every case, even when cart is null, so the caller must not free it
// afterwards. Battery RAM starts as zeros, so saved contents have to be read in after this call.
void cart_load_taking_rom(Cart *cart, int kind, uint8_t *rom, uint32_t rom_size, uint32_t ram_size) {
  if (!cart) {
    free(rom);
    return;
  }
  // The chips hold pointers into the old ROM and battery RAM, so they go before either is
  // released.
  destroy_coprocessors(cart);
  cart->kind = (uint8_t)kind;
  // When the cartridge is handed its own block again, releasing it here would give away memory
  // that is about to be used.
  if (cart->rom != rom) release_rom(cart->rom, cart->rom_size);
  free(cart->sram);
  cart->rom = nullptr;
  cart->rom_size = 0;
  cart->sram = nullptr;
  cart->sram_size = 0;
  if (rom && rom_size) {
    cart->rom = rom;
    cart->rom_size = rom_size;
  } else {
    free(rom);
  }
  if (ram_size > kCartMaxSramSize) ram_size = kCartMaxSramSize;
  if (ram_size > 0) {
    cart->sram = static_cast<uint8_t *>(calloc(1, ram_size));
    // The size is set only once the memory exists, so a failed allocation looks like a board
    // without battery RAM.
    if (cart->sram) cart->sram_size = ram_size;
  }
  // Must follow the ROM and battery-RAM setup, because the create calls receive those pointers and
  // sizes.
  switch (kind) {
    case kCartSuperFx:
      cart->superfx = superfx_create(cart->rom, cart->rom_size, cart->sram, cart->sram_size);
      break;
    case kCartSa1:
      cart->sa1 = sa1_create(cart->rom, cart->rom_size, cart->sram, cart->sram_size);
      break;
    case kCartCx4:
      cart->cx4 = cx4_create(cart->rom, cart->rom_size, cart->sram, cart->sram_size);
      cx4_load_firmware(cart->cx4, nullptr);
      break;
    case kCartDspLoRom:
    case kCartDspHiRom:
      cart->dsp1 = dsp1_create();
      dsp1_load_firmware(cart->dsp1, nullptr);
      break;
    case kCartSdd1:
      cart->sdd1 = sdd1_create(cart->rom, cart->rom_size, cart->sram, cart->sram_size);
      break;
    default:
      break;
  }
}

// Resets the chips only; ROM, battery RAM and kind are left as loaded.
void cart_reset(Cart *cart) {
  if (!cart) return;
  superfx_reset(cart->superfx);
  cx4_reset(cart->cx4);
  dsp1_reset(cart->dsp1);
  sa1_reset(cart->sa1);
  sdd1_reset(cart->sdd1);
}

void cart_free(Cart *cart) {
  if (!cart) return;
  destroy_coprocessors(cart);
  // The ROM block goes to the spare for a later load of the same size, while battery RAM is simply
  // freed.
  release_rom(cart->rom, cart->rom_size);
  free(cart->sram);
  free(cart);
}

uint8_t cart_read(Cart *cart, uint8_t b, uint16_t a) {
  if (!cart) return 0;
  switch (cart->kind) {
    case kCartLoRom:
      return cart_readLorom(cart, b, a);
    case kCartHiRom:
      return cart_readHirom(cart, b, a);
    case kCartSuperFx:
      if (b & 0x40) {
        // Banks $70/$71 and their mirrors $F0/$F1 form one 128 KiB range, with the lowest bank bit
        // as bit 16 of the offset.
        if ((b & 0x7E) == 0x70) return superfx_cpu_read_ram(cart->superfx, (uint32_t)(b & 1) << 16 | a, 0);
        // Full 64 KiB banks counted from $40: bank $41, address $2000 gives $12000.
        return superfx_cpu_read_rom(cart->superfx, (uint32_t)((b & 0x7F) - 0x40) << 16 | a);
      }
      if (a >= 0x3000 && a <= 0x32FF) return superfx_cpu_read_io(cart->superfx, a);
      if (a >= 0x8000) return superfx_cpu_read_rom(cart->superfx, (uint32_t)(b & 0x7F) << 15 | (a & 0x7FFF));
      return 0;
    case kCartCx4:
      sync_now(cart);
      if (in_6000_7fff(a) && !(b & 0x40)) return cx4_read(cart->cx4, a);
      // While the chip owns the bus, the vector area of banks $00 and $80 is answered by the chip
      // and not by ROM. This has to precede the ordinary ROM read.
      if (cx4_owns_bus(cart->cx4) && (b & 0x7F) == 0 && a >= 0xFFC0) return cx4_read_vector_override(cart->cx4, a);
      return cart_readLorom(cart, b, a);
    case kCartDspLoRom:
    case kCartDspHiRom:
      sync_now(cart);
      if (in_6000_7fff(a)) {
        // Address bit 12 picks the port: $6000-$6FFF is 0 and $7000-$7FFF is 1.
        if ((b & 0x60) == 0) return dsp1_read(cart->dsp1, (a >> 12) & 1);
        if ((b & 0x60) == 0x20 && cart->sram) return cart->sram[dsp_sram_index(cart, a)];
      }
      return cart->kind == kCartDspHiRom ? cart_readHirom(cart, b, a) : cart_readLorom(cart, b, a);
    case kCartSa1:
      sync_now(cart);
      return sa1_cpu_read(cart->sa1, b, a, 0xFF);
    case kCartSdd1:
      sync_now(cart);
      if (cart->sdd1) {
        if (a >= 0x4800 && a <= 0x4807 && !(b & 0x40)) return sdd1_read(cart->sdd1, a);
        if (b >= 0xC0) {
          uint32_t addr = (uint32_t)b << 16 | a;
          uint8_t v;
          // v is set only when sdd1_cpu_read returns true; otherwise the byte comes from the
          // mapped ROM.
          if (a >= 0x8000 && sdd1_cpu_read(cart->sdd1, addr, &v)) return v;
          return sdd1_mmc_read(cart->sdd1, addr);
        }
      }
      return cart_readLorom(cart, b, a);
    default:
      return 0;
  }
}

// Writes that match no register or battery-RAM window are dropped, so ROM cannot be changed
// through the LoROM and HiROM paths. The windows here must stay in step with those in cart_read.
void cart_write(Cart *cart, uint8_t b, uint16_t a, uint8_t v) {
  if (!cart) return;
  switch (cart->kind) {
    case kCartLoRom:
      lorom_battery_write(cart, b, a, v);
      return;
    case kCartHiRom:
      if (!(b & 0x40) && in_6000_7fff(a) && cart->sram) cart->sram[hirom_sram_index(cart, b, a)] = v;
      return;
    case kCartSuperFx:
      if ((b & 0x40) && (b & 0x7E) == 0x70)
        superfx_cpu_write_ram(cart->superfx, (uint32_t)(b & 1) << 16 | a, v);
      else if (!(b & 0x40) && a >= 0x3000 && a <= 0x32FF)
        superfx_cpu_write_io(cart->superfx, a, v);
      return;
    case kCartCx4:
      sync_now(cart);
      if (in_6000_7fff(a) && !(b & 0x40))
        cx4_write(cart->cx4, a, v);
      else
        lorom_battery_write(cart, b, a, v);
      return;
    case kCartDspLoRom:
    case kCartDspHiRom:
      sync_now(cart);
      if (in_6000_7fff(a) && (b & 0x60) == 0) {
        dsp1_write(cart->dsp1, (a >> 12) & 1, v);
      } else if (in_6000_7fff(a) && (b & 0x60) == 0x20 && cart->sram) {
        cart->sram[dsp_sram_index(cart, a)] = v;
      } else if (cart->kind == kCartDspLoRom) {
        lorom_battery_write(cart, b, a, v);
      }
      return;
    case kCartSa1:
      sync_now(cart);
      sa1_cpu_write(cart->sa1, b, a, v);
      return;
    case kCartSdd1:
      sync_now(cart);
      if (cart->sdd1 && a >= 0x4800 && a <= 0x4807 && !(b & 0x40))
        sdd1_write(cart->sdd1, a, v);
      else
        lorom_battery_write(cart, b, a, v);
      return;
    default:
      return;
  }
}

// Reads memory without syncing or touching chip registers, unlike cart_read. Unmapped addresses
// give 0.
uint8_t cart_readLorom(Cart *cart, uint8_t b, uint16_t a) {
  if (!cart) return 0;
  if (cart->kind == kCartSa1) return sa1_byte(cart, b, a);
  return byte_at(cart, lorom_target(cart, b, a));
}

uint8_t cart_readHirom(Cart *cart, uint8_t b, uint16_t a) {
  if (!cart) return 0;
  if (cart->kind == kCartSa1) return sa1_byte(cart, b, a);
  return byte_at(cart, hirom_target(cart, b, a));
}

// Null for battery RAM, gaps, work RAM and SuperFX boards; SA-1 boards return whatever pointer the
// chip's own mapping gives. The pointer aims into the cartridge's block, so it must not be kept
// across a load or free. Bytes after it follow the ROM, not the CPU's bank layout.
uint8_t *cart_getRomPtr(Cart *cart, uint8_t b, uint16_t a) {
  if (!cart || !cart->rom || is_wram_bank(b)) return nullptr;
  Target t;
  switch (cart->kind) {
    case kCartSa1:
      return sa1_cpu_memory_ptr(cart->sa1, b, a);
    case kCartHiRom:
    case kCartDspHiRom:
      t = hirom_target(cart, b, a);
      break;
    case kCartLoRom:
    case kCartCx4:
    case kCartDspLoRom:
    case kCartSdd1:
      t = lorom_target(cart, b, a);
      break;
    default:
      return nullptr;
  }
  return t.hit == Hit::kRom ? cart->rom + t.index : nullptr;
}

void cart_sync_coprocessors(Cart *cart, uint64_t master) {
  if (!cart) return;
  if (cart->superfx) superfx_sync(cart->superfx, master);
  if (cart->cx4) cx4_sync(cart->cx4, master);
  if (cart->dsp1) dsp1_sync(cart->dsp1, master);
  if (cart->sdd1) sdd1_sync(cart->sdd1, master);
  if (cart->sa1) {
    // The address goes in before the sync so that the SA-1 runs with the CPU's latest bus address,
    // not the one from the previous sync.
    sa1_set_cpu_bus_address(cart->sa1, cart->cpu_bus_addr);
    sa1_sync(cart->sa1, master);
  }
}

// Reports a clock for DSP boards only; 0 also stands for no cartridge or another chip.
uint64_t cart_coprocessor_clock(const Cart *cart) {
  if (!cart) return 0;
  return cart->dsp1 ? cart->dsp1->synced_master : 0;
}

void cart_set_coprocessor_clock(Cart *cart, uint64_t master) {
  if (!cart) return;
  if (cart->dsp1) cart->dsp1->synced_master = master;
}

void cart_set_master_clock_source(Cart *cart, uint64_t *source) {
  if (cart) cart->master_clock_source = source;
}

// The order of the transfers is the snapshot layout, so moving or adding one makes existing
// snapshots unreadable unless it depends on the version. Sizes are not stored here, so a snapshot
// needs a cartridge loaded with the same kind and battery-RAM size.
void cart_saveload(Cart *cart, SaveLoadStream *s) {
  if (!cart || !s) return;
  if (cart->sram_size) sl_transfer(s, cart->sram, cart->sram_size);
  // The SuperFX block exists only in snapshots of version 9 and later.
  if (snes_saveload_get_version() > 8) superfx_saveload(cart->superfx, s);
  cx4_saveload(cart->cx4, s);
  dsp1_saveload(cart->dsp1, s);
  sdd1_saveload(cart->sdd1, s);
  // The bus address is stored only for SA-1 boards, so other boards' snapshots do not contain it.
  if (cart->sa1) {
    sl_transfer(s, &cart->cpu_bus_addr, sizeof(cart->cpu_bus_addr));
    sa1_saveload(cart->sa1, s);
  }
}
