// Colour effects of the split race screen (bank $84 only, entered with
// 16-bit A and index): per screen half h (Y, or dp $08 for the fixed-colour
// steps) they rewrite the colour-math and window shadows ($0108, $014E,
// $016A, $016C/$016E/$0170, $017A + h) and the half's group of HDMA window
// entries at $7F:E500 + dp $04. Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- HDMA effect area: centred colour window by the timer $0E54 ----
uint32_t bank_84_EB9D_M0X0(CpuState *cpu);  // window path when bit 1 of $0E52 is set
uint32_t bank_84_EBA7_M0X0(CpuState *cpu);  // window path when it is clear

// ---- Fixed-colour darkening ----
uint32_t bank_84_EE3F_M0X0(CpuState *cpu);  // full grey subtracted at once
uint32_t bank_84_EE51_M0X0(CpuState *cpu);  // colour math off for the half
uint32_t bank_84_EE5A_M0X0(CpuState *cpu);  // one step of the gradual darkening
uint32_t bank_84_EEBC_M0X0(CpuState *cpu);  // returns at once

// ---- Window and colour-math stages ----
uint32_t bank_84_ED40_M0X0(CpuState *cpu);  // stage effect counted by $0D50
uint32_t bank_84_ED91_M0X0(CpuState *cpu);  // base setting, entries to $E524
uint32_t bank_84_EDB3_M0X0(CpuState *cpu);  // base setting
uint32_t bank_84_EDC7_M0X0(CpuState *cpu);  // stage effect counted by $0D52

// ---- Fixed-colour steps (half index in dp $08) ----
uint32_t bank_84_F037_M0X0(CpuState *cpu);  // pulse chosen by $0D6E: F043, F06F, F064
uint32_t bank_84_F043_M0X0(CpuState *cpu);  // red pulse
uint32_t bank_84_F064_M0X0(CpuState *cpu);  // CGADSUB $B7, then the F06F step
uint32_t bank_84_F06F_M0X0(CpuState *cpu);  // green pulse, blue follows
uint32_t bank_84_F092_M0X0(CpuState *cpu);  // F037 with a mode word, else F096
uint32_t bank_84_F096_M0X0(CpuState *cpu);  // pulse chosen by $0D6E: F0A2, F0CE, F0C3
uint32_t bank_84_F0A2_M0X0(CpuState *cpu);  // green pulse, blue full
uint32_t bank_84_F0C3_M0X0(CpuState *cpu);  // CGADSUB $B7, then the F0CE step
uint32_t bank_84_F0CE_M0X0(CpuState *cpu);  // green pulse, red follows
uint32_t bank_84_F0F1_M0X0(CpuState *cpu);  // steady grey 14
uint32_t bank_84_F107_M0X0(CpuState *cpu);  // one step of the colour cycle

// ---- Player colour-effect drivers ----
uint32_t bank_84_EEBD_M0X0(CpuState *cpu);  // timed colour cycle
uint32_t bank_84_EF5C_M0X0(CpuState *cpu);  // darkening with the race-order table update
uint32_t bank_84_EF8C_M0X0(CpuState *cpu);  // colour by race order

uint32_t bank_84_EB9D(CpuState *cpu);
uint32_t bank_84_EBA7(CpuState *cpu);
uint32_t bank_84_EE3F(CpuState *cpu);
uint32_t bank_84_EE51(CpuState *cpu);
uint32_t bank_84_EE5A(CpuState *cpu);
uint32_t bank_84_EEBC(CpuState *cpu);
uint32_t bank_84_ED40(CpuState *cpu);
uint32_t bank_84_ED91(CpuState *cpu);
uint32_t bank_84_EDB3(CpuState *cpu);
uint32_t bank_84_EDC7(CpuState *cpu);
uint32_t bank_84_F037(CpuState *cpu);
uint32_t bank_84_F043(CpuState *cpu);
uint32_t bank_84_F064(CpuState *cpu);
uint32_t bank_84_F06F(CpuState *cpu);
uint32_t bank_84_F092(CpuState *cpu);
uint32_t bank_84_F096(CpuState *cpu);
uint32_t bank_84_F0A2(CpuState *cpu);
uint32_t bank_84_F0C3(CpuState *cpu);
uint32_t bank_84_F0CE(CpuState *cpu);
uint32_t bank_84_F0F1(CpuState *cpu);
uint32_t bank_84_F107(CpuState *cpu);
uint32_t bank_84_EEBD(CpuState *cpu);
uint32_t bank_84_EF5C(CpuState *cpu);
uint32_t bank_84_EF8C(CpuState *cpu);
