// Direction angles of the course code (256 steps per turn): the angle
// table build $81:E4B3 with the general angle routine $81:F722 (hardware
// divider and the arctangent table), and the octant angle lookup $81:F638
// with its eight octant routines, which read the built 64 x 64 table at
// $7F:9000 without dividing. Routine functions (16-bit A and index only;
// bank $81 only) and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Angle table build ----
uint32_t bank_81_E4B3_M0X0(CpuState *cpu);  // arctangent table to $7F:0000, angle table to $7F:9000 (far)
uint32_t bank_81_F722_M0X0(CpuState *cpu);  // A = angle of (X, Y), $00 along +Y, $40 along +X (near)
uint32_t bank_81_E4B3(CpuState *cpu);
uint32_t bank_81_F722(CpuState *cpu);

// ---- Octant angle lookup ----
uint32_t bank_81_F638_M0X0(CpuState *cpu);  // A = angle word of (X, Y), $0000 along -Y, $4000 along +X (far)
uint32_t bank_81_F6C7_M0X0(CpuState *cpu);  // |dy| < |dx|: dx +, dy +
uint32_t bank_81_F6D2_M0X0(CpuState *cpu);  //              dx +, dy -
uint32_t bank_81_F6DD_M0X0(CpuState *cpu);  //              dx -, dy +
uint32_t bank_81_F6E8_M0X0(CpuState *cpu);  //              dx -, dy -
uint32_t bank_81_F6F3_M0X0(CpuState *cpu);  // |dy| >= |dx|: dx +, dy +
uint32_t bank_81_F6FE_M0X0(CpuState *cpu);  //               dx +, dy -
uint32_t bank_81_F705_M0X0(CpuState *cpu);  //               dx -, dy +
uint32_t bank_81_F710_M0X0(CpuState *cpu);  //               dx -, dy -
uint32_t bank_81_F638(CpuState *cpu);
uint32_t bank_81_F6C7(CpuState *cpu);
uint32_t bank_81_F6D2(CpuState *cpu);
uint32_t bank_81_F6DD(CpuState *cpu);
uint32_t bank_81_F6E8(CpuState *cpu);
uint32_t bank_81_F6F3(CpuState *cpu);
uint32_t bank_81_F6FE(CpuState *cpu);
uint32_t bank_81_F705(CpuState *cpu);
uint32_t bank_81_F710(CpuState *cpu);
