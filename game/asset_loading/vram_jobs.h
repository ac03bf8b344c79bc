// Game asset loading: VRAM row copies, the channel-0 DMA descriptor, the
// multiplier word fill and its lists, the VRAM upload jobs and the one-colour
// palette copy, the Mode 7 tile conversion and stepped Mode 7 upload, and the
// run-list block copies. Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- VRAM rows, DMA descriptor, word fills (bank $81 only, M0X0) ----
uint32_t bank_81_9409_M0X0(CpuState *cpu);  // one row of 32 words from $7F:X to VRAM word A
uint32_t bank_81_93FA_M0X0(CpuState *cpu);  // two rows $100 words apart, VMAIN = $80
uint32_t bank_81_CBE4_M0X0(CpuState *cpu);  // three row pairs from $7F:8000/8280/8500
uint32_t bank_81_94F4_M0X0(CpuState *cpu);  // channel 0 from the 10-byte descriptor at DB:X, far
uint32_t bank_81_9587_M0X0(CpuState *cpu);  // word fill from the 7-byte descriptor at DB:X, far
uint32_t bank_81_9578_M0X0(CpuState *cpu);  // every word fill of the list at DB:X, far
uint32_t bank_81_94C2_M0X0(CpuState *cpu);  // the word-fill list at $81:94CE, far
uint32_t bank_81_9409(CpuState *cpu);
uint32_t bank_81_93FA(CpuState *cpu);
uint32_t bank_81_CBE4(CpuState *cpu);
uint32_t bank_81_94F4(CpuState *cpu);
uint32_t bank_81_9587(CpuState *cpu);
uint32_t bank_81_9578(CpuState *cpu);
uint32_t bank_81_94C2(CpuState *cpu);

// ---- Upload jobs and colour copy (banks $05 and $85) ----
uint32_t bank_05_8171_M1X1(CpuState *cpu);  // VRAM upload job X from bank $7F
uint32_t bank_85_8171_M1X1(CpuState *cpu);
uint32_t bank_05_9EC4_M0X0(CpuState *cpu);  // one colour $7F:X to CGDATA; X += 2, Y += 2
uint32_t bank_05_9EC4_M1X0(CpuState *cpu);  // runs the M0X0 body
uint32_t bank_85_9EC4_M0X0(CpuState *cpu);
uint32_t bank_85_9EC4_M1X0(CpuState *cpu);
uint32_t bank_05_8171(CpuState *cpu);
uint32_t bank_85_8171(CpuState *cpu);
uint32_t bank_05_9EC4(CpuState *cpu);
uint32_t bank_85_9EC4(CpuState *cpu);

// ---- Mode 7 tiles and stepped upload (bank $81 only, M0X0, far) ----
uint32_t bank_81_9638_M0X0(CpuState *cpu);  // four-bitplane tiles to Mode 7 pixels in bank $7F
uint32_t bank_81_C35B_M0X0(CpuState *cpu);  // one step of the Mode 7 upload driven by $1D0C
uint32_t bank_81_9638(CpuState *cpu);
uint32_t bank_81_C35B(CpuState *cpu);

// ---- Run-list block copies (bank $84 only) ----
uint32_t bank_84_E204_M0X0(CpuState *cpu);  // 16-byte units, far
uint32_t bank_84_E241_M1X0(CpuState *cpu);  // one run of 16-byte units, near
uint32_t bank_84_E331_M0X0(CpuState *cpu);  // 64-byte units, far
uint32_t bank_84_E36A_M0X0(CpuState *cpu);  // X words from [$06]+Y to [$09], near
uint32_t bank_84_E204(CpuState *cpu);
uint32_t bank_84_E241(CpuState *cpu);
uint32_t bank_84_E331(CpuState *cpu);
uint32_t bank_84_E36A(CpuState *cpu);
