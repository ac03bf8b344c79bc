// Game mode set-up: the binding of the two views to racer slots by game
// type, the object list of the two-kart and statistics screens (its set-up,
// per-frame run and vertical-blank tick), and the view parameter sets with
// the hiding of leftover sprites. Routine functions (16-bit A and index
// only) and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- View slot binding (banks $01 and $81) ----
uint32_t bank_01_F155_M0X0(CpuState *cpu);  // by game type dp $2E: one of the three bindings
uint32_t bank_81_F155_M0X0(CpuState *cpu);
uint32_t bank_01_F160_M0X0(CpuState *cpu);  // views on slots 0 and 1
uint32_t bank_81_F160_M0X0(CpuState *cpu);
uint32_t bank_01_F173_M0X0(CpuState *cpu);  // both views on slot 0
uint32_t bank_81_F173_M0X0(CpuState *cpu);
uint32_t bank_01_F189_M0X0(CpuState *cpu);  // both views on slot 1
uint32_t bank_81_F189_M0X0(CpuState *cpu);
uint32_t bank_01_F19F_M0X0(CpuState *cpu);  // view X drives slot A
uint32_t bank_81_F19F_M0X0(CpuState *cpu);
uint32_t bank_01_F1AD_M0X0(CpuState *cpu);  // view X follows slot A; slot Y driven by none
uint32_t bank_81_F1AD_M0X0(CpuState *cpu);
uint32_t bank_01_F155(CpuState *cpu);
uint32_t bank_81_F155(CpuState *cpu);
uint32_t bank_01_F160(CpuState *cpu);
uint32_t bank_81_F160(CpuState *cpu);
uint32_t bank_01_F173(CpuState *cpu);
uint32_t bank_81_F173(CpuState *cpu);
uint32_t bank_01_F189(CpuState *cpu);
uint32_t bank_81_F189(CpuState *cpu);
uint32_t bank_01_F19F(CpuState *cpu);
uint32_t bank_81_F19F(CpuState *cpu);
uint32_t bank_01_F1AD(CpuState *cpu);
uint32_t bank_81_F1AD(CpuState *cpu);

// ---- Object list frame services ----
uint32_t bank_01_CB44_M0X0(CpuState *cpu);  // far: one frame of the object list
uint32_t bank_81_CB44_M0X0(CpuState *cpu);
uint32_t bank_81_CB35_M0X0(CpuState *cpu);  // far: frame count, queue to VRAM (bank $81 only)
uint32_t bank_01_CC26_M0X0(CpuState *cpu);  // far: calls the routine of this bank at X
uint32_t bank_81_CC26_M0X0(CpuState *cpu);
uint32_t bank_01_CB44(CpuState *cpu);
uint32_t bank_81_CB44(CpuState *cpu);
uint32_t bank_81_CB35(CpuState *cpu);
uint32_t bank_01_CC26(CpuState *cpu);
uint32_t bank_81_CC26(CpuState *cpu);

// ---- Object list set-up (bank $81 only) ----
uint32_t bank_81_CB98_M0X0(CpuState *cpu);  // far: the list from the entries at Y
uint32_t bank_81_CBFF_M0X0(CpuState *cpu);  // near: object X reset
uint32_t bank_81_CB98(CpuState *cpu);
uint32_t bank_81_CBFF(CpuState *cpu);

// ---- View parameter sets and leftover sprites ----
uint32_t bank_01_81C4_M0X0(CpuState *cpu);  // the parameter set at $81A8 of this bank
uint32_t bank_81_81C4_M0X0(CpuState *cpu);
uint32_t bank_81_853C_M0X0(CpuState *cpu);  // parameter reset (bank $81 only)
uint32_t bank_01_8179_M0X0(CpuState *cpu);  // hides the view's leftover sprites (bank $01 only)
uint32_t bank_01_81C4(CpuState *cpu);
uint32_t bank_81_81C4(CpuState *cpu);
uint32_t bank_81_853C(CpuState *cpu);
uint32_t bank_01_8179(CpuState *cpu);
