// Game course tables and perspective: the DSP-1 reset, the perspective
// set-up driver with its view parameter load, direction sweep and fixed
// view, and the DSP-1 projection and raster routines that fill the Mode 7
// perspective tables. Routine functions (16-bit A and index only; each also
// for mirror bank $81) and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Perspective set-up driver ----
uint32_t bank_01_E3EA_M0X0(CpuState *cpu);  // DSP-1 back to waiting for a command
uint32_t bank_81_E3EA_M0X0(CpuState *cpu);
uint32_t bank_01_F7E1_M0X0(CpuState *cpu);  // perspective set-up unless $0140 is set
uint32_t bank_81_F7E1_M0X0(CpuState *cpu);
uint32_t bank_01_FB4F_M0X0(CpuState *cpu);  // view X takes the record of its view kind
uint32_t bank_81_FB4F_M0X0(CpuState *cpu);
uint32_t bank_01_F964_M0X0(CpuState *cpu);  // 128 azimuths into the sweep tables
uint32_t bank_81_F964_M0X0(CpuState *cpu);
uint32_t bank_01_FB7E_M0X0(CpuState *cpu);  // fixed view into the line tables
uint32_t bank_81_FB7E_M0X0(CpuState *cpu);
uint32_t bank_01_E3EA(CpuState *cpu);
uint32_t bank_81_E3EA(CpuState *cpu);
uint32_t bank_01_F7E1(CpuState *cpu);
uint32_t bank_81_F7E1(CpuState *cpu);
uint32_t bank_01_FB4F(CpuState *cpu);
uint32_t bank_81_FB4F(CpuState *cpu);
uint32_t bank_01_F964(CpuState *cpu);
uint32_t bank_81_F964(CpuState *cpu);
uint32_t bank_01_FB7E(CpuState *cpu);
uint32_t bank_81_FB7E(CpuState *cpu);

// ---- DSP-1 projection and raster tables ----
// The three coprocessor routines run natively only outside the frame
// scheduler's slices; under the scheduler they hand themselves to the
// interpreter.
uint32_t bank_01_F9E0_M0X0(CpuState *cpu);  // projection of view X (carry: Cy >= $9C)
uint32_t bank_81_F9E0_M0X0(CpuState *cpu);
uint32_t bank_01_FA4B_M0X0(CpuState *cpu);  // horizon clamp of view 0 (A)
uint32_t bank_81_FA4B_M0X0(CpuState *cpu);
uint32_t bank_01_FA54_M0X0(CpuState *cpu);  // horizon clamp of view 1 (A)
uint32_t bank_81_FA54_M0X0(CpuState *cpu);
uint32_t bank_01_F97D_M0X0(CpuState *cpu);  // 96 raster lines of view 0 into the sweep tables
uint32_t bank_81_F97D_M0X0(CpuState *cpu);
uint32_t bank_01_F907_M0X0(CpuState *cpu);  // 112 raster lines of view X into the line tables
uint32_t bank_81_F907_M0X0(CpuState *cpu);
uint32_t bank_01_F9E0(CpuState *cpu);
uint32_t bank_81_F9E0(CpuState *cpu);
uint32_t bank_01_FA4B(CpuState *cpu);
uint32_t bank_81_FA4B(CpuState *cpu);
uint32_t bank_01_FA54(CpuState *cpu);
uint32_t bank_81_FA54(CpuState *cpu);
uint32_t bank_01_F97D(CpuState *cpu);
uint32_t bank_81_F97D(CpuState *cpu);
uint32_t bank_01_F907(CpuState *cpu);
uint32_t bank_81_F907(CpuState *cpu);
