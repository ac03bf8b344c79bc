// Mode 7 matrix HDMA pointers of the race view: the far routine $81:FA61
// points the data addresses of the four matrix HDMA tables ($0640, $064D,
// $065A, $0667) for each view, by its mode word ($A4, $A6), either at the
// rows of the view's rotation angle in the angle tables at $7E:4000 and
// $7E:A000 or at the four DSP-1 line tables at $7E:3C80. Routine functions
// (16-bit A and index only; bank $81 only) and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

uint32_t bank_81_FA61_M0X0(CpuState *cpu);  // both views by $A4 and $A6 (far)
uint32_t bank_81_FA7C_M0X0(CpuState *cpu);  // first view at the line tables
uint32_t bank_81_FA81_M0X0(CpuState *cpu);  // second view at the line tables
uint32_t bank_81_FA9D_M0X0(CpuState *cpu);  // first view at the rows of angle $95
uint32_t bank_81_FAF6_M0X0(CpuState *cpu);  // second view at the rows of angle $97
uint32_t bank_81_FA61(CpuState *cpu);
uint32_t bank_81_FA7C(CpuState *cpu);
uint32_t bank_81_FA81(CpuState *cpu);
uint32_t bank_81_FA9D(CpuState *cpu);
uint32_t bank_81_FAF6(CpuState *cpu);
