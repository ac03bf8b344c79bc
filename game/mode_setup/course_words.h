// Game mode set-up: the course words $0124 (course) and $0126 (course
// variant, even), the table indexes derived from them, and the
// random-number generator. Routine functions and their aliases (16-bit A
// and index registers only; banks $01 and $81 alike).
#pragma once
#include <cstdint>

struct CpuState;

// ---- Course words and indexes (near calls) ----
uint32_t bank_01_EC47_M0X0(CpuState *cpu);  // $0124 from the row $0150 and column $0152
uint32_t bank_81_EC47_M0X0(CpuState *cpu);
uint32_t bank_01_EC5E_M0X0(CpuState *cpu);  // $0126 from the course word
uint32_t bank_81_EC5E_M0X0(CpuState *cpu);
uint32_t bank_01_E64A_M0X0(CpuState *cpu);  // A = X = 3 x $0124
uint32_t bank_81_E64A_M0X0(CpuState *cpu);
uint32_t bank_01_E84C_M0X0(CpuState *cpu);  // A = X = $0126 / 2 + $0126
uint32_t bank_81_E84C_M0X0(CpuState *cpu);
uint32_t bank_01_EC47(CpuState *cpu);
uint32_t bank_81_EC47(CpuState *cpu);
uint32_t bank_01_EC5E(CpuState *cpu);
uint32_t bank_81_EC5E(CpuState *cpu);
uint32_t bank_01_E64A(CpuState *cpu);
uint32_t bank_81_E64A(CpuState *cpu);
uint32_t bank_01_E84C(CpuState *cpu);
uint32_t bank_81_E84C(CpuState *cpu);

// ---- Random numbers (far call) ----
uint32_t bank_01_BB70_M0X0(CpuState *cpu);  // A = the next value of the state $1F26
uint32_t bank_81_BB70_M0X0(CpuState *cpu);
uint32_t bank_01_BB70(CpuState *cpu);
uint32_t bank_81_BB70(CpuState *cpu);
