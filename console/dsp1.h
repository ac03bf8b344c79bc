// DSP-1 maths coprocessor: the low-level interpreter for a firmware image
// and the firmware-free command engine, behind one data/status register
// pair. Every entry point accepts a null record and then does nothing.
#pragma once
#include <cstdint>

struct Dsp1;
struct SaveLoadStream;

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
