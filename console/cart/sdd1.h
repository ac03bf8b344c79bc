// S-DD1 board: a memory controller that maps four 1 MiB windows of the ROM
// into banks $C0-$FF, and a decompressor that DMA channels (and CPU reads
// of a channel's exact source address) reach. Every entry point accepts a
// null record.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

struct SaveLoadStream;

struct Sdd1Channel {
  uint8_t active;
  uint8_t pad0[3];
  uint32_t src_addr;     // 24 bits
  uint32_t stream_addr;  // where the compressed input continues
  uint32_t remaining;    // bytes left in the DMA
  uint8_t buffer_valid;
  uint8_t pad1[7];
  uint8_t *buffer;
  uint32_t buffer_len;
  uint32_t buffer_pos;
};
static_assert(sizeof(Sdd1Channel) == 40, "channel entries are 40 bytes");

// The stream a CPU read of a channel's source address delivers.
struct Sdd1CpuStream {
  uint32_t addr;  // the channel's A-bus address as last written to $43x2-$43x4
  uint16_t size;  // its byte count from $43x5-$43x6
  uint8_t armed;
  uint8_t pad;
  uint8_t *buffer;
  uint32_t length;
  uint32_t position;
};
static_assert(sizeof(Sdd1CpuStream) == 24, "stream entries are 24 bytes");

struct Sdd1 {
  uint8_t r4800;  // DMA channel enable mask
  uint8_t r4801;  // decompression enable mask
  uint8_t r4804, r4805, r4806, r4807;  // bank registers of $C0-$CF ... $F0-$FF
  uint8_t pad0[2];
  const uint8_t *cart_rom;
  uint32_t cart_rom_size;
  uint8_t pad1[4];
  Sdd1Channel channel[8];
  Sdd1CpuStream stream[8];
};
static_assert(sizeof(Sdd1) == 536, "the record is 536 bytes");

// One row of the probability state machine.
struct Sdd1Evolution {
  uint8_t code_num;
  uint8_t next_if_mps;
  uint8_t next_if_lps;
};
extern const Sdd1Evolution evolution_table[33];
extern const std::array<uint8_t, 256> run_count_table;

// Decompressor state of one decompression.
struct Sdd1Decoder {
  uint8_t (*read)(const Sdd1Decoder *d, uint32_t pos);  // byte source
  const void *context;  // Sdd1 record, or the buffer below
  const uint8_t *buf;
  uint32_t buf_size;
  uint32_t byte_ptr;
  uint8_t bit_count;
  uint8_t mps_count[8];
  uint8_t lps_ind[8];
  uint8_t curr_status[32];
  uint8_t context_mps[32];
  uint8_t bitplane_type;
  uint8_t context_bits_info;
  uint8_t curr_bitplane;
  uint16_t prev_bits[8];
  uint16_t bit_number;
  uint16_t length;  // 0 means 65,536
};

// Byte sources of the decompressor.
uint8_t sdd1_read_from_buf(const Sdd1Decoder *d, uint32_t pos);
uint8_t sdd1_read_from_stream(const Sdd1Decoder *d, uint32_t pos);

Sdd1 *sdd1_create(const uint8_t *rom, uint32_t rom_size, uint8_t *ram, uint32_t ram_size);
void sdd1_destroy(Sdd1 *sdd1);
void sdd1_reset(Sdd1 *sdd1);
void sdd1_sync(Sdd1 *sdd1, uint64_t master);
uint8_t sdd1_read(Sdd1 *sdd1, uint16_t adr);
void sdd1_write(Sdd1 *sdd1, uint16_t adr, uint8_t val);

int64_t sdd1_mmc_offset(Sdd1 *sdd1, uint32_t addr24);
uint8_t sdd1_mmc_read(Sdd1 *sdd1, uint32_t addr24);
int64_t sdd1_lorom_window_offset(Sdd1 *sdd1, uint8_t bank, uint16_t adr);

// Arms the decompressed stream of a DMA channel that reads from src (24-bit)
// for count bytes (0 means 65,536).
void sdd1_dma_init(Sdd1 *sdd1, int channel, uint32_t src, uint16_t count);
bool sdd1_dma_active(Sdd1 *sdd1, int channel);
uint8_t sdd1_dma_get_byte(Sdd1 *sdd1, int channel);
uint32_t sdd1_dma_src_addr(Sdd1 *sdd1, int channel);
// Every write to $4300-$437F on an S-DD1 board.
void sdd1_dma_channel_write(Sdd1 *sdd1, uint16_t adr, uint8_t val);
// A CPU read of banks $C0-$FF at $8000-$FFFF; true when a stream served it.
bool sdd1_cpu_read(Sdd1 *sdd1, uint32_t addr24, uint8_t *out);

// Standalone decompression. The input buffer holds in_size bytes; reads
// past it give 0. length 0 means 65,536.
void sdd1_decompress(uint8_t *out, const uint8_t *in, uint32_t in_size, uint16_t length);
uint32_t sdd1_decompress_to_buf(Sdd1 *sdd1, uint32_t addr24, uint32_t maximum, uint8_t *out, uint32_t length);
uint32_t sdd1_test_decompress(Sdd1 *sdd1, uint32_t addr24, uint32_t maximum, uint8_t *out, uint32_t length);

void sdd1_saveload(Sdd1 *sdd1, SaveLoadStream *s);
