// Game frame core: call thunks, the delayed jump and the node list, the
// raster split-screen chain, the sprite-only screen bring-up, and the screen
// reset and layout routines. Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Call thunks, delayed jump, node list (16-bit A and index) ----
uint32_t bank_80_BA28_M0X0(CpuState *cpu);  // far: calls the bank-$80 routine at X
uint32_t bank_00_BA36_M0X0(CpuState *cpu);  // far: calls the routine whose address is at X
uint32_t bank_80_BA36_M0X0(CpuState *cpu);
uint32_t bank_00_B91B_M0X0(CpuState *cpu);  // near: $81:8179 through the bank-$81 thunk
uint32_t bank_80_B93E_M0X0(CpuState *cpu);  // near: the ROM word-fill list $81:94C2
uint32_t bank_00_B92D_M0X0(CpuState *cpu);  // near: delayed jump while $1EF6 is set
uint32_t bank_80_B92D_M0X0(CpuState *cpu);
uint32_t bank_80_C25A_M0X0(CpuState *cpu);  // far: value into node X, node linked (Z clear)
uint32_t bank_80_C279_M0X0(CpuState *cpu);  // near: node X linked at the end of list Y
uint32_t bank_80_BA28(CpuState *cpu);
uint32_t bank_00_BA36(CpuState *cpu);
uint32_t bank_80_BA36(CpuState *cpu);
uint32_t bank_00_B91B(CpuState *cpu);
uint32_t bank_80_B93E(CpuState *cpu);
uint32_t bank_00_B92D(CpuState *cpu);
uint32_t bank_80_B92D(CpuState *cpu);
uint32_t bank_80_C25A(CpuState *cpu);
uint32_t bank_80_C279(CpuState *cpu);

// ---- Raster split chain (8-bit A and index) ----
uint32_t bank_80_8B1E_M1X1(CpuState *cpu);  // far entry of the arming routine
uint32_t bank_80_8B22_M1X1(CpuState *cpu);  // arms the split: state 2, line 107
uint32_t bank_00_8B36_M1X1(CpuState *cpu);  // a lone return
uint32_t bank_80_8B36_M1X1(CpuState *cpu);
uint32_t bank_00_8B37_M1X1(CpuState *cpu);  // line 107: blank, lower-half registers
uint32_t bank_80_8B37_M1X1(CpuState *cpu);
uint32_t bank_00_8B73_M1X1(CpuState *cpu);  // line 114: display back on
uint32_t bank_80_8B73_M1X1(CpuState *cpu);
uint32_t bank_00_8B8F_M1X1(CpuState *cpu);  // line 211: re-arm, countdown
uint32_t bank_80_8B8F_M1X1(CpuState *cpu);
uint32_t bank_00_8B9C_M1X1(CpuState *cpu);  // line 219: blank, HDMA off, uploads
uint32_t bank_80_8B9C_M1X1(CpuState *cpu);
uint32_t bank_00_8709_M1X1(CpuState *cpu);  // lower-half scroll and Mode 7 centre
uint32_t bank_80_8709_M1X1(CpuState *cpu);
uint32_t bank_00_8BBF_M1X1(CpuState *cpu);  // colour math of the screen half in X
uint32_t bank_80_8BBF_M1X1(CpuState *cpu);
uint32_t bank_80_8B1E(CpuState *cpu);
uint32_t bank_80_8B22(CpuState *cpu);
uint32_t bank_00_8B36(CpuState *cpu);
uint32_t bank_80_8B36(CpuState *cpu);
uint32_t bank_00_8B37(CpuState *cpu);
uint32_t bank_80_8B37(CpuState *cpu);
uint32_t bank_00_8B73(CpuState *cpu);
uint32_t bank_80_8B73(CpuState *cpu);
uint32_t bank_00_8B8F(CpuState *cpu);
uint32_t bank_80_8B8F(CpuState *cpu);
uint32_t bank_00_8B9C(CpuState *cpu);
uint32_t bank_80_8B9C(CpuState *cpu);
uint32_t bank_00_8709(CpuState *cpu);
uint32_t bank_80_8709(CpuState *cpu);
uint32_t bank_00_8BBF(CpuState *cpu);
uint32_t bank_80_8BBF(CpuState *cpu);

// ---- Sprite-only screen bring-up (bank $80 only) ----
uint32_t bank_80_8BEA_M0X0(CpuState *cpu);
uint32_t bank_80_8BEA(CpuState *cpu);

// ---- Screen reset and layouts (bank $84 only) ----
uint32_t bank_84_F38C_M1X1(CpuState *cpu);  // far: PPU off, sprites off screen, RAM clear
uint32_t bank_84_F3ED_M1X1(CpuState *cpu);  // near: clears $0060, $0180 and $1800 areas
uint32_t bank_84_F421_M1X1(CpuState *cpu);  // far: screen words, returns 16 bits wide
uint32_t bank_84_F45A_M0X0(CpuState *cpu);  // far: Mode 0 layout, returns 8 bits wide
uint32_t bank_84_FEEC_M1X1(CpuState *cpu);  // far: Mode 7 layout
uint32_t bank_84_F38C(CpuState *cpu);
uint32_t bank_84_F3ED(CpuState *cpu);
uint32_t bank_84_F421(CpuState *cpu);
uint32_t bank_84_F45A(CpuState *cpu);
uint32_t bank_84_FEEC(CpuState *cpu);
