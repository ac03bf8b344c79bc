// DSP-1 maths coprocessor: the low-level interpreter for a firmware image
// and the firmware-free command engine, behind one data/status register
// pair. Every entry point accepts a null record and then does nothing.
#pragma once
#include <cstdint>

#include "console/cart/dsp1_hle.h"

struct SaveLoadStream;

// Register block of the signal processor; snapshots store these 76 bytes as
// laid out here (little-endian). Cleared by reset.
struct Dsp1Regs {
  uint16_t stack[16];
  uint16_t pc;  // 11 bits
  uint16_t rp;  // 10 bits
  uint16_t dp;  // 8 bits
  uint16_t sp;  // 4 bits
  uint16_t si, so, k, l, m, n, a, b, tr, trb, dr;
  uint8_t p0, p1, ei, serial_in_ctl, serial_out_ctl, drc, dma_mode, drs, usf0, usf1, rqm;
  uint8_t siack, soack;
  uint8_t pad;
};
static_assert(sizeof(Dsp1Regs) == 76, "register block is 76 bytes");

// ALU flags of one accumulator, each 0 or 1.
struct Dsp1Flags {
  uint8_t ov0, ov1, z, c, s0, s1;
};
static_assert(sizeof(Dsp1Flags) == 6, "flag set is 6 bytes");

// One data-register access by the host in firmware-free mode, kept for the
// dump printed when the engine stops.
struct Dsp1HostAccess {
  uint64_t master;  // synced master clock of the access
  uint8_t data;     // byte written or returned
  uint8_t is_write;
  uint8_t sr;  // status byte: before a write, after a read
  uint8_t phase;
  uint8_t command;
  uint8_t input_pos;
  uint8_t output_pos;
  uint8_t pad;
};

struct Dsp1 {
  uint32_t program_rom[2048];  // 24 bits used
  uint16_t data_rom[1024];
  uint16_t data_ram[256];
  Dsp1Regs regs;
  Dsp1Flags flags_a, flags_b;
  uint32_t firmware_loaded;
  uint32_t hle_active;
  uint32_t firmware_missing_reports;
  uint32_t in_sync;
  uint64_t synced_master;
  uint32_t clock_remainder;
  int64_t owed_cycles;
  uint64_t instructions;
  uint64_t host_reads;
  uint64_t host_writes;
  uint64_t command_counts[256];
  uint64_t trace_stage_start;
  uint8_t trace_command;
  uint16_t trace_stage;
  uint16_t trace_params[7];
  uint8_t trace_param_count;
  Dsp1HostAccess access_ring[32];
  uint64_t access_count;
  Dsp1Hle hle;
};

Dsp1 *dsp1_create();
void dsp1_destroy(Dsp1 *dsp);
int dsp1_load_firmware(Dsp1 *dsp, const char *path);
int dsp1_load_firmware_file(Dsp1 *dsp, const char *path);
void dsp1_reset(Dsp1 *dsp);
void dsp1_sync(Dsp1 *dsp, uint64_t master);
uint8_t dsp1_read(Dsp1 *dsp, uint8_t reg);  // 0 DR, 1 SR
void dsp1_write(Dsp1 *dsp, uint8_t reg, uint8_t val);
void dsp1_saveload(Dsp1 *dsp, SaveLoadStream *s);

int dsp1_firmware_loaded(Dsp1 *dsp);
int dsp1_hle_active(Dsp1 *dsp);
int dsp1_hle_failed(Dsp1 *dsp);
int dsp1_hle_failed_command(Dsp1 *dsp);
uint64_t dsp1_host_reads(Dsp1 *dsp);
uint64_t dsp1_host_writes(Dsp1 *dsp);
uint64_t dsp1_instructions_executed(Dsp1 *dsp);
uint64_t dsp1_command_count(Dsp1 *dsp, uint8_t command);
uint8_t dsp1_read_data_ram(Dsp1 *dsp, uint16_t byte_addr);
void dsp1_write_data_ram(Dsp1 *dsp, uint16_t byte_addr, uint8_t value);

// Low level, for inspection tools and tests: the 16-bit status word, one
// instruction of the loaded program, and the move/ALU part of an OP or RT
// instruction word.
uint16_t status_pack(const Dsp1Regs *regs);
void dsp1_step(Dsp1 *dsp);
void dsp1_op(Dsp1 *dsp, uint32_t opcode);
