// Game mode set-up entries: the fixed call lists a mode runs while it
// builds its screen, the mode jump table with its three targets and the
// clear of $0100-$0105 (banks $01 and $81 alike), and the course-variant
// set-up of bank $83. Routine functions and their aliases; 16-bit A and
// index registers only.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Set-up entries (near calls; $E0AC a far return) ----
uint32_t bank_01_E0AC_M0X0(CpuState *cpu);  // RTL and nothing else
uint32_t bank_81_E0AC_M0X0(CpuState *cpu);
uint32_t bank_01_E2A8_M0X0(CpuState *cpu);  // HDMA channels, graphics to VRAM, $C4:0594 unless mode 4
uint32_t bank_81_E2A8_M0X0(CpuState *cpu);
uint32_t bank_01_E2B9_M0X0(CpuState *cpu);  // course set-up, region grid last
uint32_t bank_81_E2B9_M0X0(CpuState *cpu);
uint32_t bank_01_E3A0_M0X0(CpuState *cpu);  // Mode 7 characters, course graphics sequence
uint32_t bank_81_E3A0_M0X0(CpuState *cpu);
uint32_t bank_01_E0AC(CpuState *cpu);
uint32_t bank_81_E0AC(CpuState *cpu);
uint32_t bank_01_E2A8(CpuState *cpu);
uint32_t bank_81_E2A8(CpuState *cpu);
uint32_t bank_01_E2B9(CpuState *cpu);
uint32_t bank_81_E2B9(CpuState *cpu);
uint32_t bank_01_E3A0(CpuState *cpu);
uint32_t bank_81_E3A0(CpuState *cpu);

// ---- Mode jump table and its targets (near calls) ----
uint32_t bank_01_E3AA_M0X0(CpuState *cpu);  // JMP ($E3B0,X) by the mode word $2C
uint32_t bank_81_E3AA_M0X0(CpuState *cpu);
uint32_t bank_01_E3B8_M0X0(CpuState *cpu);  // $0E00/$0E02 from $E3DA by the slots' order indexes
uint32_t bank_81_E3B8_M0X0(CpuState *cpu);
uint32_t bank_01_E3CB_M0X0(CpuState *cpu);  // $0E00 = $0E02 = 0
uint32_t bank_81_E3CB_M0X0(CpuState *cpu);
uint32_t bank_01_E3D0_M0X0(CpuState *cpu);  // $0E00 = $0E02 = 3
uint32_t bank_81_E3D0_M0X0(CpuState *cpu);
uint32_t bank_01_E3FA_M0X0(CpuState *cpu);  // $0100, $0102, $0104 cleared
uint32_t bank_81_E3FA_M0X0(CpuState *cpu);
uint32_t bank_01_E3AA(CpuState *cpu);
uint32_t bank_81_E3AA(CpuState *cpu);
uint32_t bank_01_E3B8(CpuState *cpu);
uint32_t bank_81_E3B8(CpuState *cpu);
uint32_t bank_01_E3CB(CpuState *cpu);
uint32_t bank_81_E3CB(CpuState *cpu);
uint32_t bank_01_E3D0(CpuState *cpu);
uint32_t bank_81_E3D0(CpuState *cpu);
uint32_t bank_01_E3FA(CpuState *cpu);
uint32_t bank_81_E3FA(CpuState *cpu);

// ---- Course-variant set-up (bank $83 only) ----
uint32_t bank_83_F2C3_M0X0(CpuState *cpu);  // far call: member by $0126 through $83:F000
uint32_t bank_83_F010_M0X0(CpuState *cpu);  // members, near calls; each ends in the placement list
uint32_t bank_83_F023_M0X0(CpuState *cpu);
uint32_t bank_83_F030_M0X0(CpuState *cpu);
uint32_t bank_83_F03D_M0X0(CpuState *cpu);
uint32_t bank_83_F04A_M0X0(CpuState *cpu);
uint32_t bank_83_F057_M0X0(CpuState *cpu);
uint32_t bank_83_F2C3(CpuState *cpu);
uint32_t bank_83_F010(CpuState *cpu);
uint32_t bank_83_F023(CpuState *cpu);
uint32_t bank_83_F030(CpuState *cpu);
uint32_t bank_83_F03D(CpuState *cpu);
uint32_t bank_83_F04A(CpuState *cpu);
uint32_t bank_83_F057(CpuState *cpu);
