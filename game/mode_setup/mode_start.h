// Game mode start-up: the mode start sequence, the work-RAM clear with the
// low settings reset, and the PPU and HDMA register start-up. Routine
// functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Mode start sequence, far call ----
uint32_t Seq_01E000_M0X0(CpuState *cpu);    // $01:E000, entered with 16-bit registers
uint32_t bank_81_E000_M1X1(CpuState *cpu);  // $81:E000, entered with 8-bit registers
uint32_t Seq_01E000(CpuState *cpu);
uint32_t bank_81_E000(CpuState *cpu);

// ---- Work-RAM clear (near call, banks $01 and $81) and the low settings
// reset (far call, bank $81 only); 16-bit registers ----
uint32_t bank_01_E404_M0X0(CpuState *cpu);  // clears work RAM, keeps and checks the surviving words
uint32_t bank_81_E404_M0X0(CpuState *cpu);
uint32_t bank_81_8522_M0X0(CpuState *cpu);  // $1F00-$1F2B cleared, $1F14 := $00E0, then $9699
uint32_t bank_81_9699_M0X0(CpuState *cpu);  // low settings bytes, $1F01 := 5
uint32_t bank_01_E404(CpuState *cpu);
uint32_t bank_81_E404(CpuState *cpu);
uint32_t bank_81_8522(CpuState *cpu);
uint32_t bank_81_9699(CpuState *cpu);

// ---- PPU and HDMA register start-up (near call, banks $01 and $81) ----
uint32_t bank_01_E50D_M0X0(CpuState *cpu);  // screen registers, interrupts, DMA and HDMA off
uint32_t bank_81_E50D_M0X0(CpuState *cpu);
uint32_t bank_01_F7F5_M0X0(CpuState *cpu);  // DMA channels 1-6 from the table at $F8D7
uint32_t bank_81_F7F5_M0X0(CpuState *cpu);
uint32_t bank_01_E50D(CpuState *cpu);
uint32_t bank_81_E50D(CpuState *cpu);
uint32_t bank_01_F7F5(CpuState *cpu);
uint32_t bank_81_F7F5(CpuState *cpu);
