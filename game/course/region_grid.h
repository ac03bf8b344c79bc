// Game course tables: the course region grid and its shape handlers.
//
// $FBB4 builds, for the course in $0124, the region plane at $7F:5000 (64 x
// 64 cells, bits 0-6 the region, bit 7 the course rectangle), the regions'
// points at $0800/$0900/$0A00 with a direction byte each, and the direction
// plane at $7F:4000 (through the cell direction routine $FD22). The seven
// shape handlers paint one shape-list entry each with the low byte of the
// shape counter $0148. Routine functions (16-bit A and index only; each for
// both mirror banks $01 and $81) and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Region grid builder and cell direction ----
uint32_t bank_01_FBB4_M0X0(CpuState *cpu);  // build the region grid of course $0124
uint32_t bank_81_FBB4_M0X0(CpuState *cpu);
uint32_t bank_01_FD22_M0X0(CpuState *cpu);  // A = direction from cell X's centre to point Y/2
uint32_t bank_81_FD22_M0X0(CpuState *cpu);
uint32_t bank_01_FBB4(CpuState *cpu);
uint32_t bank_81_FBB4(CpuState *cpu);
uint32_t bank_01_FD22(CpuState *cpu);
uint32_t bank_81_FD22(CpuState *cpu);

// ---- Shape handlers (kinds 0, 2, ..., 12 of the shape list) ----
uint32_t bank_01_FD6B_M0X0(CpuState *cpu);  // kind 0: rectangle, width and height
uint32_t bank_81_FD6B_M0X0(CpuState *cpu);
uint32_t bank_01_FD9C_M0X0(CpuState *cpu);  // kind 2: rows n, n-1, ... going right and down
uint32_t bank_81_FD9C_M0X0(CpuState *cpu);
uint32_t bank_01_FDC8_M0X0(CpuState *cpu);  // kind 4: going left and down
uint32_t bank_81_FDC8_M0X0(CpuState *cpu);
uint32_t bank_01_FDF4_M0X0(CpuState *cpu);  // kind 6: going left and up
uint32_t bank_81_FDF4_M0X0(CpuState *cpu);
uint32_t bank_01_FE20_M0X0(CpuState *cpu);  // kind 8: going right and up
uint32_t bank_81_FE20_M0X0(CpuState *cpu);
uint32_t bank_01_FE4C_M0X0(CpuState *cpu);  // kind 10: columns h, h-1, ... stepping left
uint32_t bank_81_FE4C_M0X0(CpuState *cpu);
uint32_t bank_01_FE81_M0X0(CpuState *cpu);  // kind 12: columns stepping right
uint32_t bank_81_FE81_M0X0(CpuState *cpu);
uint32_t bank_01_FD6B(CpuState *cpu);
uint32_t bank_81_FD6B(CpuState *cpu);
uint32_t bank_01_FD9C(CpuState *cpu);
uint32_t bank_81_FD9C(CpuState *cpu);
uint32_t bank_01_FDC8(CpuState *cpu);
uint32_t bank_81_FDC8(CpuState *cpu);
uint32_t bank_01_FDF4(CpuState *cpu);
uint32_t bank_81_FDF4(CpuState *cpu);
uint32_t bank_01_FE20(CpuState *cpu);
uint32_t bank_81_FE20(CpuState *cpu);
uint32_t bank_01_FE4C(CpuState *cpu);
uint32_t bank_81_FE4C(CpuState *cpu);
uint32_t bank_01_FE81(CpuState *cpu);
uint32_t bank_81_FE81(CpuState *cpu);
