// The Mode 7 screen of bank $85: its vertical-blank routine, the order
// position of the player's racer and the tilemap updates. Routine functions
// and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

uint32_t bank_85_989F_M0X0(CpuState *cpu);  // far: colours, scroll, matrix, centre, HDMA, tilemap
uint32_t bank_85_994E_M0X0(CpuState *cpu);  // X = twice the order position of the player's racer
uint32_t bank_85_994E_M1X1(CpuState *cpu);  // the same code under its own name
uint32_t bank_85_B9F1_M0X0(CpuState *cpu);  // every seventh call: six rows of one of two patterns
uint32_t bank_85_BA16_M0X0(CpuState *cpu);  // 12 x 12 square of tile $6F, two 2-row strings
uint32_t bank_85_BA81_M0X0(CpuState *cpu);  // $79: 0 -> 2 -> 0
uint32_t bank_85_BA92_M1X0(CpuState *cpu);  // $7B rows of $FF-ended tile bytes from A, at $70
uint32_t bank_85_989F(CpuState *cpu);
uint32_t bank_85_994E(CpuState *cpu);
uint32_t bank_85_B9F1(CpuState *cpu);
uint32_t bank_85_BA16(CpuState *cpu);
uint32_t bank_85_BA81(CpuState *cpu);
uint32_t bank_85_BA92(CpuState *cpu);
