// CX4 coprocessor (the HG51B169 signal processor of the CX4 board): a
// 24-bit processor that runs programs fetched from the cartridge ROM into a
// two-page instruction cache, works on a 3 KiB data RAM shared with the
// console CPU, reads constants from a computed 1024-entry data ROM and moves
// bytes by DMA. Clocked at 20 MHz against the 21,477,272 Hz master clock.
// Every entry point accepts a null record and then does nothing or gives 0.
#pragma once
#include <cstddef>
#include <cstdint>

struct SaveLoadStream;

// Register block; saved whole as these 112 bytes (little-endian).
struct Cx4Regs {
  uint16_t pb;  // program bank, 15 bits
  uint8_t pc;   // word index within the cache page
  uint8_t n, z, c, v, i;
  uint32_t a;  // 24 bits
  uint16_t p;  // page register, 15 bits
  uint8_t pad0[2];
  uint64_t product;  // 48 bits
  uint32_t bus_data;
  uint32_t rom_data;
  uint32_t ram_data;
  uint32_t mem_addr;
  uint32_t ram_pointer;
  uint32_t regs[16];  // 24 bits each
  uint8_t pad1[4];
};
static_assert(sizeof(Cx4Regs) == 112, "register block is 112 bytes");
static_assert(offsetof(Cx4Regs, a) == 8 && offsetof(Cx4Regs, p) == 12 && offsetof(Cx4Regs, product) == 16);
static_assert(offsetof(Cx4Regs, bus_data) == 24 && offsetof(Cx4Regs, ram_pointer) == 40);
static_assert(offsetof(Cx4Regs, regs) == 44);

// I/O block; saved whole as these 84 bytes (little-endian).
struct Cx4Io {
  uint8_t lock;
  uint8_t halt;
  uint8_t irq_disable;
  uint8_t single_rom;
  uint8_t vector[32];
  uint8_t wait_rom;  // 3 bits
  uint8_t wait_ram;  // 3 bits
  uint8_t suspend_enable;
  uint8_t suspend_duration;
  uint8_t cache_enable;
  uint8_t cache_page;
  uint8_t cache_lock[2];
  uint32_t cache_address[2];  // byte address each page was loaded from, 24 bits
  uint32_t cache_base;        // 24 bits
  uint16_t cache_pb;          // 15 bits
  uint8_t cache_pc;
  uint8_t pad0;
  uint8_t dma_enable;
  uint8_t pad1[3];
  uint32_t dma_source;  // 24 bits
  uint32_t dma_target;  // 24 bits
  uint16_t dma_length;
  uint8_t pad2[2];
  uint8_t bus_enable;
  uint8_t bus_reading;
  uint8_t bus_writing;
  uint8_t bus_pending;  // clocks left
  uint32_t bus_address;
};
static_assert(sizeof(Cx4Io) == 84, "I/O block is 84 bytes");
static_assert(offsetof(Cx4Io, wait_rom) == 36 && offsetof(Cx4Io, cache_address) == 44);
static_assert(offsetof(Cx4Io, cache_pb) == 56 && offsetof(Cx4Io, dma_enable) == 60);
static_assert(offsetof(Cx4Io, dma_source) == 64 && offsetof(Cx4Io, dma_length) == 72);
static_assert(offsetof(Cx4Io, bus_enable) == 76 && offsetof(Cx4Io, bus_address) == 80);

// One program start, as logged by a $7F4F write while halted.
struct Cx4RunEntry {
  uint32_t sequence;
  uint16_t cache_pb;
  uint8_t cache_pc;
  uint8_t pad;
  uint32_t cache_base;
};
static_assert(sizeof(Cx4RunEntry) == 12, "run-ring entries are 12 bytes");

constexpr int kCx4RunRingSize = 4096;
constexpr uint32_t kCx4DataRomFileSize = 3072;

struct Cx4 {
  uint16_t program_ram[2][256];
  uint32_t data_rom[1024];  // 24 bits each
  uint8_t data_ram[3072];
  Cx4Regs r;
  Cx4Io io;
  uint32_t stack[8];  // pb << 8 | pc; element 0 is the top
  const uint8_t *cart_rom;
  uint32_t cart_rom_size;
  uint8_t *cart_sram;
  uint32_t cart_sram_size;
  uint8_t hirom_mapping;
  uint8_t irq_pending;
  uint32_t data_rom_ready;
  uint64_t last_master;
  int64_t clock;  // chip clocks owed; negative is a debt
  uint32_t clock_remainder;
  uint32_t in_sync;
  Cx4RunEntry run_ring[kCx4RunRingSize];
  uint32_t run_ring_count;
  uint64_t instructions_executed;
  uint32_t rdrom_hits;
  uint32_t rdrom_unready_warned;
  uint32_t rdrom_map[32];  // one bit per data-ROM entry read
  uint32_t rdrom_block_hits[4];
  uint32_t rdrom_lowest;
  uint32_t rdrom_highest;
  uint32_t rdrom_range_valid;
};

// Life cycle and time (cx4.cpp, the data ROM's synthesis in cx4_insn.cpp).
Cx4 *cx4_create(const uint8_t *rom, uint32_t rom_size, uint8_t *sram, uint32_t sram_size);
void cx4_destroy(Cx4 *cx4);
void cx4_reset(Cx4 *cx4);
// Computes the data ROM, then cross-checks it against the first data-ROM
// image found. 1 for any record.
int cx4_load_firmware(Cx4 *cx4, const char *rom_path);
// 0 when the file does not open or is short; 1 when it was compared.
int cx4_verify_against_file(Cx4 *cx4, const char *path);
// Computes the data ROM (cx4_insn.cpp).
void cx4_synthesize_data_rom(Cx4 *cx4);
void cx4_sync(Cx4 *cx4, uint64_t master);
void cx4_saveload(Cx4 *cx4, SaveLoadStream *s);
SaveLoadStream *cx4_saveload_clock(Cx4 *cx4, SaveLoadStream *s);

// Console-CPU side ($6000-$7FFF of banks $00-$3F and $80-$BF) (cx4.cpp).
uint8_t cx4_read(Cx4 *cx4, uint16_t addr);
void cx4_write(Cx4 *cx4, uint16_t addr, uint8_t val);
bool cx4_owns_bus(Cx4 *cx4);
uint8_t cx4_read_vector_override(Cx4 *cx4, uint16_t addr);
uint8_t *cx4_ram_ptr(Cx4 *cx4, uint32_t addr);
uint8_t cx4_irq_pending(Cx4 *cx4);
void cx4_irq_acknowledge(Cx4 *cx4);

// Diagnostics (cx4.cpp).
int cx4_firmware_loaded(Cx4 *cx4);
int cx4_locked(Cx4 *cx4);
uint64_t cx4_instructions_executed(Cx4 *cx4);
uint32_t cx4_rdrom_hits(Cx4 *cx4);
uint32_t cx4_rdrom_block_hits(Cx4 *cx4, int block);
uint32_t cx4_rdrom_distinct(Cx4 *cx4);
void cx4_rdrom_index_range(Cx4 *cx4, uint32_t *lowest, uint32_t *highest);
uint32_t cx4_run_ring_count(Cx4 *cx4);
uint32_t cx4_run_ring_copy(Cx4 *cx4, Cx4RunEntry *out, uint32_t max);

// The chip's own machinery: its bus, I/O, cache and time (cx4.cpp).
uint8_t cx4_bus_read(Cx4 *cx4, uint32_t addr);
void cx4_bus_write(Cx4 *cx4, uint32_t addr, uint8_t val);
uint8_t cx4_io_read(Cx4 *cx4, uint16_t addr);
void cx4_io_write(Cx4 *cx4, uint16_t addr, uint8_t val);
uint32_t cx4_wait(Cx4 *cx4, uint32_t addr);
bool cx4_cache(Cx4 *cx4);
// Moves the chip's time on by n clocks, ageing a pending bus access.
void cx4_advance(Cx4 *cx4, uint32_t n);
// Steps the program counter, switching to the second cache page or halting
// at the end of a page.
void cx4_advance_pc(Cx4 *cx4);
void cx4_halt(Cx4 *cx4);

// Its registers and instructions (cx4_insn.cpp).
uint32_t cx4_read_register(Cx4 *cx4, uint8_t r);
void cx4_write_register(Cx4 *cx4, uint8_t r, uint32_t value);
// Performs one fetched instruction word (the fetch has advanced the program
// counter and the clock already).
void cx4_execute(Cx4 *cx4, uint16_t word);
void insn_jsr(Cx4 *cx4, bool far, uint8_t target);
void insn_rdrom(Cx4 *cx4, uint32_t index);
void insn_skip(Cx4 *cx4, uint16_t word);
