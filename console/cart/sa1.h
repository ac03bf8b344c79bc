// SA-1 board: a second 65816 at half the master clock, 2 KiB of I-RAM shared
// with the S-CPU, BW-RAM the SA-1 can also address as a packed bitmap, the
// memory-mapping controller placing 1 MiB ROM blocks into both address
// spaces, interrupt and message registers between the two processors, an
// H/V timer, a DMA unit with character conversion, an arithmetic unit and a
// variable-length bit reader.
#pragma once
#include <cstddef>
#include <cstdint>

struct InterpCpu;
struct SaveLoadStream;

// The register file: one field per register bit group, saved whole.
struct Sa1Regs {
  // CCNT $2200 and SIE $2201 (S-CPU)
  uint8_t ccnt_irq, ccnt_wait, ccnt_reset, ccnt_nmi, ccnt_message;
  uint8_t sie_cpu_irq_enable, sie_chdma_irq_enable;
  uint8_t pad0;
  uint16_t crv, cnv, civ;  // SA-1 reset, NMI and IRQ vectors
  // SCNT $2209 and CIE $220A (SA-1)
  uint8_t scnt_irq, scnt_irq_vector_switch, scnt_nmi_vector_switch, scnt_message;
  uint8_t cie_irq_enable, cie_timer_enable, cie_dma_enable, cie_nmi_enable;
  uint16_t snv, siv;  // S-CPU NMI and IRQ vectors
  // TMC $2210
  uint8_t tmc_linear, tmc_v_enable, tmc_h_enable;
  uint8_t pad1;
  uint16_t hcnt, vcnt;
  // MMC $2220-$2223
  uint8_t mmc_project[4];
  uint8_t mmc_bank[4];
  // BW-RAM
  uint8_t bmaps, bmap_bitmap, bmap, sbwe, cbwe, bwpa, siwp, ciwp;
  // DCNT $2230, CDMA $2231
  uint8_t dcnt_enable, dcnt_priority, dcnt_char_conv, dcnt_char_type1, dcnt_dest, dcnt_source;
  uint8_t cdma_end, cdma_size, cdma_depth;
  uint8_t pad2;
  uint32_t sda, dda;  // 24 bits used
  uint16_t dtc;
  uint8_t bbf;
  uint8_t brf[16];
  // MCNT $2250
  uint8_t mcnt_sum, mcnt_divide;
  uint8_t pad3;
  uint16_t ma, mb;
  uint8_t pad4[2];
  uint64_t mr;  // 40 bits used
  uint8_t overflow;
  // VBD $2258
  uint8_t vbd_auto, vbd_length, vb_bit;
  uint32_t vda;  // 24 bits used
  // Interrupt flags: towards the S-CPU, then towards the SA-1.
  uint8_t cpu_irq_flag, chdma_irq_flag;
  uint8_t sa1_irq_flag, timer_irq_flag, dma_irq_flag, sa1_nmi_flag;
  uint16_t hcr_latch, vcr_latch;
  uint8_t pad5[6];
};

// What the observer is handed before an instruction at a watched address.
struct Sa1ObserverEvent {
  uint32_t pc;
  uint64_t master;
  const uint8_t *iram;
  const uint8_t *bwram;
  uint64_t iram_size;
  uint64_t bwram_size;
  uint16_t x;
};
typedef void (*Sa1ObserverFn)(void *user, const Sa1ObserverEvent *event);

struct Sa1 {
  uint8_t *cart_rom;
  uint32_t cart_rom_size;
  uint8_t *cart_sram;  // BW-RAM
  uint32_t cart_sram_size;
  uint8_t iram[2048];
  InterpCpu *cpu;
  Sa1Regs regs;
  uint64_t master;  // the SA-1's own position in master clocks
  uint64_t instructions;
  uint32_t h_counter;  // master clocks
  uint16_t v_counter;
  uint8_t cc2_line;
  uint8_t cc1_active;
  uint8_t open_bus;         // the last byte that crossed either bus
  uint8_t vector_override;  // 0 none, 1 NMI, 2 IRQ
  uint8_t pad[2];
  uint32_t wait_cycles;
  uint32_t cpu_bus_addr;
  Sa1ObserverFn observer_fn;
  void *observer_user;
  uint32_t observer_pcs[4];
  uint64_t observer_count;
};

// Bytes of the save block: processor, registers, I-RAM and the clocks.
constexpr size_t kSa1SaveBlockSize = 28 + 128 + 2048 + 8 + 8 + 4 + 2 + 4 + 4 + 4;

// ---- The processor, both sides' buses and the MMC (sa1.cpp) ----

// Lifecycle. The ROM and BW-RAM buffers are borrowed.
Sa1 *sa1_create(uint8_t *rom, uint32_t rom_size, uint8_t *bwram, uint32_t bwram_size);
void sa1_destroy(Sa1 *sa1);
void sa1_reset(Sa1 *sa1);
// Runs the SA-1 until its own clock reaches the master clock.
void sa1_sync(Sa1 *sa1, uint64_t master);
void sa1_set_cpu_bus_address(Sa1 *sa1, uint32_t addr24);
void sa1_saveload(Sa1 *sa1, SaveLoadStream *s);

// S-CPU side.
uint8_t sa1_cpu_read(Sa1 *sa1, uint8_t bank, uint16_t adr, uint8_t open_bus);
void sa1_cpu_write(Sa1 *sa1, uint8_t bank, uint16_t adr, uint8_t val);
uint8_t *sa1_cpu_memory_ptr(Sa1 *sa1, uint8_t bank, uint16_t adr);
int sa1_cpu_irq_pending(const Sa1 *sa1);

// SA-1 side: the processor's bus.
uint8_t sa1_bus_read(Sa1 *sa1, uint32_t addr24);
void sa1_bus_write(Sa1 *sa1, uint32_t addr24, uint8_t val);

// The MMC's ROM view that both sides use.
uint8_t rom_cpu_read(Sa1 *sa1, uint8_t bank, uint16_t adr, uint8_t open_bus);
// ROM offset (before reduction to the ROM size) the MMC gives a bank and
// address, or -1 where its view holds no ROM; no vector replacement.
int64_t sa1_mmc_offset(const Sa1 *sa1, uint8_t bank, uint16_t adr);

// Diagnostics.
uint64_t sa1_instructions_executed(const Sa1 *sa1);
uint64_t sa1_master_clock(const Sa1 *sa1);
int sa1_set_observer(Sa1 *sa1, const uint32_t *pcs, int count, Sa1ObserverFn fn, void *user);

// ---- DMA, character conversion, arithmetic, bit reader (sa1_units.cpp) ----

// The registers $2231-$2237 both processors reach.
void io_write_shared(Sa1 *sa1, uint16_t adr, uint8_t val);
// The SA-1-only unit registers ($2238-$2239, $223F-$224F, $2250-$2254,
// $2258-$225B); false for any other address.
bool sa1_units_write(Sa1 *sa1, uint16_t adr, uint8_t val);
void dma_normal(Sa1 *sa1);
// A byte for the bit reader, or -1 where nothing answers (read as $FF).
int variable_read(Sa1 *sa1, uint32_t addr24);
// $230C and $230D.
uint8_t sa1_bit_reader_read(Sa1 *sa1, uint16_t adr);
// Character conversion type 1: the S-CPU read of BW-RAM offset d.
uint8_t sa1_cc1_read(Sa1 *sa1, uint32_t d);

// ---- BW-RAM access shared by both files (sa1.cpp) ----
// Offsets are reduced modulo the BW-RAM size; without BW-RAM reads give
// `open_bus` (the pixel's bits of it) and writes are dropped. Writes obey
// the write protection.
uint8_t sa1_bwram_read(Sa1 *sa1, uint32_t offset, uint8_t open_bus);
void sa1_bwram_write(Sa1 *sa1, uint32_t offset, uint8_t val);
uint8_t sa1_bwram_read_bitmap(Sa1 *sa1, uint32_t pixel);
void bwram_write_bitmap(Sa1 *sa1, uint32_t pixel, uint8_t val);
