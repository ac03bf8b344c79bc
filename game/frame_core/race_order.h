// Game frame core: the race order pass and the racer look-ups. Routine
// functions and their aliases (16-bit A and index registers only).
#pragma once
#include <cstdint>

struct CpuState;

// ---- Race order pass (bank $80 only) ----
uint32_t bank_80_9FFF_M0X0(CpuState *cpu);  // far entry: data bank $80, one pass
uint32_t bank_80_A007_M0X0(CpuState *cpu);  // near: insertion steps for positions 1-7
uint32_t bank_80_A027_M0X0(CpuState *cpu);  // near: moves the racer at position Y forward
uint32_t bank_80_9FFF(CpuState *cpu);
uint32_t bank_80_A007(CpuState *cpu);
uint32_t bank_80_A027(CpuState *cpu);

// ---- Racer look-ups (bank $84 only) ----
uint32_t bank_84_D500_M0X0(CpuState *cpu);  // far: $1F3A-$1F49 of the data bank to $FF
uint32_t bank_84_D98D_M0X0(CpuState *cpu);  // far: character word of racer Y, then the ROM's jump
uint32_t bank_84_D9AB_M0X0(CpuState *cpu);  // far: the same for the racer one position ahead
uint32_t bank_84_D500(CpuState *cpu);
uint32_t bank_84_D98D(CpuState *cpu);
uint32_t bank_84_D9AB(CpuState *cpu);
