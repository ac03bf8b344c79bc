// Cartridge record: ROM, battery RAM and the board's coprocessor, and the
// cartridge's share of the 24-bit address space by board kind.
#pragma once
#include <cstdint>

struct Snes;
struct SaveLoadStream;
struct SuperFx;
struct Cx4;
struct Dsp1;
struct Sa1;
struct Sdd1;

enum CartKind : uint8_t {
  kCartNone = 0,
  kCartLoRom = 1,
  kCartHiRom = 2,
  kCartSuperFx = 3,
  kCartCx4 = 4,
  kCartDspLoRom = 5,
  kCartDspHiRom = 6,
  kCartSa1 = 7,
  kCartSdd1 = 8,
};

struct Cart {
  Snes *snes;
  uint8_t kind;  // CartKind
  uint8_t *rom;
  uint32_t rom_size;  // a power of two
  uint8_t *sram;      // null when sram_size is 0
  uint32_t sram_size;
  uint64_t *master_clock_source;  // the clock the coprocessors follow
  // Last CPU bus address, bank << 16 | address. Only the SA-1 follows it;
  // on other boards the interpreter's direct accesses to work RAM and ROM
  // leave it (runtime/cpu_bus.h).
  uint32_t cpu_bus_addr;
  SuperFx *superfx;
  Cx4 *cx4;
  Dsp1 *dsp1;
  Sa1 *sa1;
  Sdd1 *sdd1;
};

// Largest battery RAM the cartridge allocates. No board maps more than
// 1 MiB of it, and a header may claim up to 2^41 bytes.
constexpr uint32_t kCartMaxSramSize = 0x100000;

// ---- The cartridge's life, bus and clocks (cart.cpp) ----

Cart *cart_init(Snes *snes);
// Loads a board: the ROM (a copy of rom), zeroed battery RAM of ram_size
// bytes (at most kCartMaxSramSize) and the kind's coprocessor.
void cart_load(Cart *cart, int kind, const uint8_t *rom, uint32_t rom_size, uint32_t ram_size);
// The same with the ROM block itself, which must come from malloc or
// cart_rom_block: the cartridge keeps it and releases it (at once when
// there is no cartridge or rom_size is 0).
void cart_load_taking_rom(Cart *cart, int kind, uint8_t *rom, uint32_t rom_size, uint32_t ram_size);
// A block of size bytes for a ROM, its contents undefined: the block of the
// last ROM a cartridge released when it had this size, else malloc's.
// Reloading a cartridge then reuses its pages. nullptr when out of memory.
uint8_t *cart_rom_block(uint32_t size);
void cart_reset(Cart *cart);
void cart_free(Cart *cart);
uint8_t cart_read(Cart *cart, uint8_t bank, uint16_t adr);
void cart_write(Cart *cart, uint8_t bank, uint16_t adr, uint8_t val);
uint8_t cart_readLorom(Cart *cart, uint8_t bank, uint16_t adr);
uint8_t cart_readHirom(Cart *cart, uint8_t bank, uint16_t adr);
uint8_t *cart_getRomPtr(Cart *cart, uint8_t bank, uint16_t adr);
void cart_sync_coprocessors(Cart *cart, uint64_t master);
// The master clock the board's DSP-1 has been brought up to (0 without
// one), and setting it: its snapshot block does not hold it, so a load puts
// it back beside the block, or at the CPU's clock when it was not kept.
// (The CX4 and the GSU keep their clocks in their own blocks, the SA-1 its
// position.)
uint64_t cart_coprocessor_clock(const Cart *cart);
void cart_set_coprocessor_clock(Cart *cart, uint64_t master);
void cart_set_master_clock_source(Cart *cart, uint64_t *source);
// Records the game CPU's bus address of an access (cpu_bus_addr).
inline void cart_note_cpu_bus(Cart *cart, uint8_t bank, uint16_t adr) {
  if (cart) cart->cpu_bus_addr = (uint32_t)bank << 16 | adr;
}
void cart_saveload(Cart *cart, SaveLoadStream *s);

// ---- The internal header (snes_load.cpp) ----

// One candidate of the cartridge's internal header, as read and scored by
// the loader (snes_loadRom, console/cart/snes_load.cpp).
struct CartHeader {
  uint8_t header_kind;  // 1 basic, 2 early extended, 3 extended (maker $33)
  char title[22];       // 21 characters, unprintable ones as '.'
  uint8_t speed;        // map-mode high nibble
  uint8_t map_type;     // map-mode low nibble
  uint8_t coprocessor;  // chipset high nibble
  uint8_t chips;        // chipset low nibble
  uint64_t rom_size;    // 1024 << (byte & 31)
  uint64_t ram_size;
  uint8_t region;
  uint8_t maker;
  uint8_t version;
  uint16_t checksum_complement;
  uint16_t checksum;
  char maker_code[3];  // extended header only
  char game_code[5];
  uint64_t flash_size;
  uint64_t expansion_ram_size;
  uint8_t special_version;
  uint8_t chipset_subtype;  // early extended and extended headers
  int16_t score;
  bool pal;
  uint8_t kind;  // CartKind being decided
};

// Fills one candidate at the given image offset and scores it. The caller
// makes sure the 64 header bytes lie inside the image.
void readHeader(const uint8_t *data, int32_t size, int32_t location, CartHeader *header);
