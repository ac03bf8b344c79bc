// The BG1-only screen of bank $85: its set-up, the graphics job and page
// builder it runs, the BG mode 1 layout and its vertical-blank routine.
// Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

uint32_t bank_85_9799_M0X0(CpuState *cpu);  // far: set-up (screen reset, layout, job $24, page)
uint32_t bank_85_97C0_M0X0(CpuState *cpu);  // far: vertical blank, two tile strings by $6E and $0150
uint32_t bank_85_97DD_M1X1(CpuState *cpu);  // graphics job $24, then the save-data page builder
uint32_t bank_85_97E7_M1X1(CpuState *cpu);  // BG mode 1 layout; $6E := low byte of $0150
uint32_t bank_85_9799(CpuState *cpu);
uint32_t bank_85_97C0(CpuState *cpu);
uint32_t bank_85_97DD(CpuState *cpu);
uint32_t bank_85_97E7(CpuState *cpu);
