// Game mode set-up, the smaller pieces: the statistics screen's start-up,
// the bank-$83 screen with its vertical-blank hook, the block copies into
// bank $7F, the check and reset of the battery-RAM record blocks, and two
// routines gated by the mode word. Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Statistics-screen start-up (near call, banks $01 and $81) ----
uint32_t bank_01_E2F3_M0X0(CpuState *cpu);  // PPU start-up, four unpacks, first one to VRAM $4000
uint32_t bank_81_E2F3_M0X0(CpuState *cpu);
uint32_t bank_01_E2F3(CpuState *cpu);
uint32_t bank_81_E2F3(CpuState *cpu);

// ---- Bank-$83 screen (bank $83 only) ----
uint32_t bank_83_FB04_M0X0(CpuState *cpu);  // far call: character scene, then $FB85
uint32_t bank_83_FB76_M0X0(CpuState *cpu);  // far call, every vertical blank: INIDISP := $0078
uint32_t bank_83_FB85_M1X1(CpuState *cpu);  // the screen's registers, tables, VRAM, colours, sprites
uint32_t bank_83_FC9B_M0X0(CpuState *cpu);  // three colours from CgramBuffer + X to CGRAM from A
uint32_t bank_83_FCBC_M0X0(CpuState *cpu);  // Y += 4
uint32_t bank_83_FB04(CpuState *cpu);
uint32_t bank_83_FB76(CpuState *cpu);
uint32_t bank_83_FB85(CpuState *cpu);
uint32_t bank_83_FC9B(CpuState *cpu);
uint32_t bank_83_FCBC(CpuState *cpu);

// ---- Block copies into bank $7F (bank $81 only) ----
uint32_t bank_81_941C_M0X0(CpuState *cpu);  // far call: the course's 128 bytes to $7F:DF80
uint32_t bank_81_BF65_M0X0(CpuState *cpu);  // $7F:6000-$6BFF to $7F:8000 when $1F2A bit 15 is set
uint32_t bank_81_941C(CpuState *cpu);
uint32_t bank_81_BF65(CpuState *cpu);

// ---- Battery-RAM record blocks at $30:6660 (bank $81 only) ----
uint32_t bank_81_DB5C_M0X0(CpuState *cpu);  // far call: all twenty blocks checked, bad ones reset
uint32_t bank_81_DB6F_M0X0(CpuState *cpu);  // block A checked, reset when bad
uint32_t bank_81_DB94_M0X0(CpuState *cpu);  // Y entries from offset X reset to $99 $59 $0A
uint32_t bank_81_DEF1_M0X0(CpuState *cpu);  // A = sum of the block's 18 data bytes
uint32_t bank_81_DF14_M0X0(CpuState *cpu);  // A = low byte x high byte
uint32_t bank_81_DB5C(CpuState *cpu);
uint32_t bank_81_DB6F(CpuState *cpu);
uint32_t bank_81_DB94(CpuState *cpu);
uint32_t bank_81_DEF1(CpuState *cpu);
uint32_t bank_81_DF14(CpuState *cpu);

// ---- Mode-gated routines (bank $81 only) ----
uint32_t bank_81_BF30_M0X0(CpuState *cpu);  // mode 4: battery-RAM slot mark
uint32_t bank_81_C733_M0X0(CpuState *cpu);  // X = 0 in mode 6, else 2
uint32_t bank_81_BF30(CpuState *cpu);
uint32_t bank_81_C733(CpuState *cpu);
