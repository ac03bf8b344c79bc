// Per-player state of the two-kart screen kept by bank $04/$84 routines:
// the indicator tile words dp $9A/$9C with their six-frame phase dp $98,
// the Y-and-A toggle of the flag bit 14 of +$E2 in racer slot $1000 or
// $1100, the blink of the selected entry's mark word (dp $92 + offset)
// that follows a toggle, and the mark carried along a selection move.
// Routine functions and their mode-independent entries; all M0X0.
#pragma once
#include <cstdint>

struct CpuState;

// Far: indicator words of both players, then the phase advances.
uint32_t bank_04_F48D_M0X0(CpuState *cpu);
uint32_t bank_84_F48D_M0X0(CpuState *cpu);
// Far: Y held and A pressed toggles the flag of the pad's slot.
uint32_t bank_04_F4E6_M0X0(CpuState *cpu);
uint32_t bank_84_F4E6_M0X0(CpuState *cpu);
// Far: one blink step for each player ($F5A1 with X = 0 and 2).
uint32_t bank_04_F581_M0X0(CpuState *cpu);
uint32_t bank_84_F581_M0X0(CpuState *cpu);
// Near: the blink step of player X, the flag read from the slot in Y.
uint32_t bank_04_F5A1_M0X0(CpuState *cpu);
uint32_t bank_84_F5A1_M0X0(CpuState *cpu);
// Far (bank $84 only): the mark of dp $82's selected entry to 0 / to 2
// while that player's toggle state is on.
uint32_t bank_84_F5F2_M0X0(CpuState *cpu);
uint32_t bank_84_F601_M0X0(CpuState *cpu);
// Near: X := A := the entry offset of player X's selection.
uint32_t bank_04_F613_M0X0(CpuState *cpu);
uint32_t bank_84_F613_M0X0(CpuState *cpu);

uint32_t bank_04_F48D(CpuState *cpu);
uint32_t bank_84_F48D(CpuState *cpu);
uint32_t bank_04_F4E6(CpuState *cpu);
uint32_t bank_84_F4E6(CpuState *cpu);
uint32_t bank_04_F581(CpuState *cpu);
uint32_t bank_84_F581(CpuState *cpu);
uint32_t bank_04_F5A1(CpuState *cpu);
uint32_t bank_84_F5A1(CpuState *cpu);
uint32_t bank_84_F5F2(CpuState *cpu);
uint32_t bank_84_F601(CpuState *cpu);
uint32_t bank_04_F613(CpuState *cpu);
uint32_t bank_84_F613(CpuState *cpu);
