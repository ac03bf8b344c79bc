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

// Plain data allocated with calloc and released with free, so members must not need constructors
// or destructors. All zeros is a valid empty cartridge.
struct Cart {
  Snes *snes;
  uint8_t kind;  // CartKind
  uint8_t *rom;
  uint32_t rom_size;
  uint8_t *sram;
  // Zero whenever sram is null. Index masks use size - 1, so mirroring needs a power of two.
  uint32_t sram_size;
  // Borrowed, not freed with the cartridge; when null, accesses sync to clock 0.
  uint64_t *master_clock_source;
  uint32_t cpu_bus_addr;
  // These five are owned by the cartridge; at most one is non-null, chosen by kind in cart_load.
  SuperFx *superfx;
  Cx4 *cx4;
  Dsp1 *dsp1;
  Sa1 *sa1;
  Sdd1 *sdd1;
};

Cart *cart_init(Snes *snes);
void cart_load(Cart *cart, int kind, const uint8_t *rom, uint32_t rom_size, uint32_t ram_size);
void cart_reset(Cart *cart);
void cart_free(Cart *cart);
uint8_t cart_read(Cart *cart, uint8_t bank, uint16_t adr);
void cart_write(Cart *cart, uint8_t bank, uint16_t adr, uint8_t val);
uint8_t cart_readLorom(Cart *cart, uint8_t bank, uint16_t adr);
uint8_t cart_readHirom(Cart *cart, uint8_t bank, uint16_t adr);
uint8_t *cart_getRomPtr(Cart *cart, uint8_t bank, uint16_t adr);
void cart_sync_coprocessors(Cart *cart, uint64_t master);
void cart_set_master_clock_source(Cart *cart, uint64_t *source);
void cart_note_cpu_bus(Cart *cart, uint8_t bank, uint16_t adr);
void cart_saveload(Cart *cart, SaveLoadStream *s);
