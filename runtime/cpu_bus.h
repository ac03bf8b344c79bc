// Memory bus of translated code: work RAM and its low mirror, the register
// window $2000-$5FFF through the register decoder below, and the cartridge
// (ROM, battery RAM, coprocessor windows) for everything else. The bus
// keeps the open-bus byte, feeds the audio pacing estimates and adds no
// time of its own: translated code charges its time per block.
#pragma once
#include <cstddef>
#include <cstdint>

struct CpuState;

// Set once the first unresolvable RomPtr access has been reported.
extern uint8_t g_fail;

// Optional observer of work-RAM stores to $1E72-$1E79: (address, the
// interpreter's current address). Null at start.
typedef void (*CpuStageWindowStoreHook)(uint16_t addr, uint32_t interp_pc24);
extern CpuStageWindowStoreHook g_stage_window_store_hook;
void cpu_set_stage_window_store_hook(CpuStageWindowStoreHook hook);

uint8_t cpu_read8(CpuState *cpu, uint8_t bank, uint16_t addr);
// Little-endian word at addr and (addr + 1) & $FFFF of the same bank.
uint16_t cpu_read16(CpuState *cpu, uint8_t bank, uint16_t addr);
void cpu_write8(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value);
void cpu_write16(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value);

// The same accesses after adding their access time to master.
uint8_t cpu_read8_paced(CpuState *cpu, uint8_t bank, uint16_t addr);
uint16_t cpu_read16_paced(CpuState *cpu, uint8_t bank, uint16_t addr);
void cpu_write8_paced(CpuState *cpu, uint8_t bank, uint16_t addr, uint8_t value);
void cpu_write16_paced(CpuState *cpu, uint8_t bank, uint16_t addr, uint16_t value);

// Master clocks one access to the 24-bit address takes: 6, 8 or 12.
uint32_t cpu_region_speed(uint32_t addr24);

// Offset into g_sram of a battery-RAM address, or -1.
int32_t cpu_sram_offset(uint8_t bank, uint16_t addr);

// ---- Register decoder ----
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

// ---- Pointers into the cartridge ----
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
