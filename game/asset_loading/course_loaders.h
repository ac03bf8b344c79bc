// Course and screen asset loaders: the Mode 7 character expansion, the
// course tile-map stamps, the course graphics sequence, the course-selected
// loaders and the screen asset loaders. Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Mode 7 character expansion (bank $84 only) ----
uint32_t bank_84_E378_M0X0(CpuState *cpu);  // entry: A = count, X = source, Y = output (bank $7F)
uint32_t bank_84_E3C7_M1X0(CpuState *cpu);  // expansion loop over the dp $02-$0E cells
uint32_t bank_84_E378(CpuState *cpu);
uint32_t bank_84_E3C7(CpuState *cpu);

// ---- Course tile-map stamps (bank $84 only) ----
uint32_t bank_84_F147_M0X0(CpuState *cpu);
uint32_t bank_84_F147(CpuState *cpu);

// ---- Course graphics sequence (banks $01 and $81) ----
uint32_t bank_01_E627_M0X0(CpuState *cpu);  // the whole sequence
uint32_t bank_81_E627_M0X0(CpuState *cpu);
uint32_t bank_01_E631_M0X0(CpuState *cpu);  // characters, background data, variant set-up
uint32_t bank_81_E631_M0X0(CpuState *cpu);
uint32_t bank_01_E63F_M0X0(CpuState *cpu);  // tile map with stamps
uint32_t bank_81_E63F_M0X0(CpuState *cpu);
uint32_t bank_01_E68E_M0X0(CpuState *cpu);  // the 64 fixed Mode 7 characters to VRAM
uint32_t bank_81_E68E_M0X0(CpuState *cpu);
uint32_t bank_01_E6B9_M0X0(CpuState *cpu);  // unpack and expand the fixed characters
uint32_t bank_81_E6B9_M0X0(CpuState *cpu);
uint32_t bank_01_E6D4_M0X0(CpuState *cpu);  // variant unpacks and the 192 characters
uint32_t bank_81_E6D4_M0X0(CpuState *cpu);
uint32_t bank_01_E72E_M0X0(CpuState *cpu);  // course palette into CgramBuffer
uint32_t bank_81_E72E_M0X0(CpuState *cpu);
uint32_t bank_01_E745_M0X0(CpuState *cpu);  // course tile map, unpacked twice
uint32_t bank_81_E745_M0X0(CpuState *cpu);
uint32_t bank_01_E769_M0X0(CpuState *cpu);  // characters 0-191 and background to VRAM
uint32_t bank_81_E769_M0X0(CpuState *cpu);
uint32_t bank_01_E7B5_M0X0(CpuState *cpu);  // tile map to VRAM
uint32_t bank_81_E7B5_M0X0(CpuState *cpu);
uint32_t bank_01_E7DA_M0X0(CpuState *cpu);  // tile-map piece at VRAM $7800
uint32_t bank_81_E7DA_M0X0(CpuState *cpu);
uint32_t bank_01_E7F6_M0X0(CpuState *cpu);  // four tile-map pieces at VRAM $7C00-$7EFF
uint32_t bank_81_E7F6_M0X0(CpuState *cpu);
uint32_t bank_01_E836_M0X0(CpuState *cpu);  // one DMA: A = VRAM word, X = bytes, Y = source in $7F
uint32_t bank_81_E836_M0X0(CpuState *cpu);
uint32_t bank_01_E627(CpuState *cpu);
uint32_t bank_81_E627(CpuState *cpu);
uint32_t bank_01_E631(CpuState *cpu);
uint32_t bank_81_E631(CpuState *cpu);
uint32_t bank_01_E63F(CpuState *cpu);
uint32_t bank_81_E63F(CpuState *cpu);
uint32_t bank_01_E68E(CpuState *cpu);
uint32_t bank_81_E68E(CpuState *cpu);
uint32_t bank_01_E6B9(CpuState *cpu);
uint32_t bank_81_E6B9(CpuState *cpu);
uint32_t bank_01_E6D4(CpuState *cpu);
uint32_t bank_81_E6D4(CpuState *cpu);
uint32_t bank_01_E72E(CpuState *cpu);
uint32_t bank_81_E72E(CpuState *cpu);
uint32_t bank_01_E745(CpuState *cpu);
uint32_t bank_81_E745(CpuState *cpu);
uint32_t bank_01_E769(CpuState *cpu);
uint32_t bank_81_E769(CpuState *cpu);
uint32_t bank_01_E7B5(CpuState *cpu);
uint32_t bank_81_E7B5(CpuState *cpu);
uint32_t bank_01_E7DA(CpuState *cpu);
uint32_t bank_81_E7DA(CpuState *cpu);
uint32_t bank_01_E7F6(CpuState *cpu);
uint32_t bank_81_E7F6(CpuState *cpu);
uint32_t bank_01_E836(CpuState *cpu);
uint32_t bank_81_E836(CpuState *cpu);

// ---- Course-selected loaders (banks $01 and $81) ----
uint32_t bank_01_E970_M0X0(CpuState *cpu);  // course graphics block, $0E30
uint32_t bank_81_E970_M0X0(CpuState *cpu);
uint32_t bank_01_EB11_M0X0(CpuState *cpu);  // course table at $0B00
uint32_t bank_81_EB11_M0X0(CpuState *cpu);
uint32_t bank_01_E970(CpuState *cpu);
uint32_t bank_81_E970(CpuState *cpu);
uint32_t bank_01_EB11(CpuState *cpu);
uint32_t bank_81_EB11(CpuState *cpu);

// ---- Screen asset loaders (banks $01 and $81) ----
uint32_t bank_01_E10A_M0X0(CpuState *cpu);  // $C7:1996 into $7F:0000
uint32_t bank_81_E10A_M0X0(CpuState *cpu);
uint32_t bank_01_E118_M0X0(CpuState *cpu);  // $C7:0B29 into $7F:C000
uint32_t bank_81_E118_M0X0(CpuState *cpu);
uint32_t bank_01_E126_M0X0(CpuState *cpu);  // $E118, then the two-kart screen set-up
uint32_t bank_81_E126_M0X0(CpuState *cpu);
uint32_t bank_01_E12E_M0X0(CpuState *cpu);  // $E118, then the BG1-only screen set-up
uint32_t bank_81_E12E_M0X0(CpuState *cpu);
uint32_t bank_01_E136_M0X0(CpuState *cpu);  // $E66C, then the eight-character screen set-up
uint32_t bank_81_E136_M0X0(CpuState *cpu);
uint32_t bank_01_E66C_M0X0(CpuState *cpu);  // $C3:1F7F into $7E:3B80
uint32_t bank_81_E66C_M0X0(CpuState *cpu);
uint32_t bank_01_E10A(CpuState *cpu);
uint32_t bank_81_E10A(CpuState *cpu);
uint32_t bank_01_E118(CpuState *cpu);
uint32_t bank_81_E118(CpuState *cpu);
uint32_t bank_01_E126(CpuState *cpu);
uint32_t bank_81_E126(CpuState *cpu);
uint32_t bank_01_E12E(CpuState *cpu);
uint32_t bank_81_E12E(CpuState *cpu);
uint32_t bank_01_E136(CpuState *cpu);
uint32_t bank_81_E136(CpuState *cpu);
uint32_t bank_01_E66C(CpuState *cpu);
uint32_t bank_81_E66C(CpuState *cpu);
