// Game frame core: the reset routine, the vector-page routines, the
// vertical-blank handlers with their service chain, and the sprite, palette
// and video-memory uploads. Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Reset and vector page (bank $00 only) ----
uint32_t I_RESET_M1X1(CpuState *cpu);  // $00:FF70
uint32_t I_RESET(CpuState *cpu);
uint32_t bank_00_FF93_M0X0(CpuState *cpu);  // 16-bit A and index, far return
uint32_t bank_00_FF93(CpuState *cpu);
uint32_t bank_00_FF9A_M0X0(CpuState *cpu);  // N and Z from the data bank, far return
uint32_t bank_00_FF9A(CpuState *cpu);
uint32_t bank_00_8096_M0X0(CpuState *cpu);  // returns at once
uint32_t bank_00_8096(CpuState *cpu);

// ---- Vertical-blank handlers, claim, service chain (banks $00 and $80) ----
uint32_t bank_00_8237_M0X0(CpuState *cpu);  // eight-character screen
uint32_t bank_80_8237_M0X0(CpuState *cpu);
uint32_t bank_00_824D_M0X0(CpuState *cpu);  // two-kart screen
uint32_t bank_80_824D_M0X0(CpuState *cpu);
uint32_t bank_00_8263_M0X0(CpuState *cpu);  // BG1-only screen
uint32_t bank_80_8263_M0X0(CpuState *cpu);
uint32_t bank_00_8279_M0X0(CpuState *cpu);  // statistics screen
uint32_t bank_80_8279_M0X0(CpuState *cpu);
uint32_t bank_00_82E4_M0X0(CpuState *cpu);  // brightness from $0078
uint32_t bank_80_82E4_M0X0(CpuState *cpu);
uint32_t bank_00_83A7_M0X0(CpuState *cpu);  // Mode 7 screen, VRAM queue first
uint32_t bank_80_83A7_M0X0(CpuState *cpu);
uint32_t bank_00_81B5_M0X0(CpuState *cpu);  // service chain
uint32_t bank_80_81B5_M0X0(CpuState *cpu);
uint32_t bank_00_81DD_M0X0(CpuState *cpu);  // claims the handshake
uint32_t bank_80_81DD_M0X0(CpuState *cpu);
uint32_t bank_00_80CA_M0X0(CpuState *cpu);  // frame counter, two-kart logic (bank $00 only)
uint32_t bank_00_8237(CpuState *cpu);
uint32_t bank_80_8237(CpuState *cpu);
uint32_t bank_00_824D(CpuState *cpu);
uint32_t bank_80_824D(CpuState *cpu);
uint32_t bank_00_8263(CpuState *cpu);
uint32_t bank_80_8263(CpuState *cpu);
uint32_t bank_00_8279(CpuState *cpu);
uint32_t bank_80_8279(CpuState *cpu);
uint32_t bank_00_82E4(CpuState *cpu);
uint32_t bank_80_82E4(CpuState *cpu);
uint32_t bank_00_83A7(CpuState *cpu);
uint32_t bank_80_83A7(CpuState *cpu);
uint32_t bank_00_81B5(CpuState *cpu);
uint32_t bank_80_81B5(CpuState *cpu);
uint32_t bank_00_81DD(CpuState *cpu);
uint32_t bank_80_81DD(CpuState *cpu);
uint32_t bank_00_80CA(CpuState *cpu);

// ---- Uploads (banks $00 and $80; $8413 bank $80 only) ----
uint32_t bank_00_946E_M0X0(CpuState *cpu);  // first sprite image to OAM
uint32_t bank_80_946E_M0X0(CpuState *cpu);
uint32_t bank_00_947A_M1X1(CpuState *cpu);  // second sprite image to OAM
uint32_t bank_80_947A_M1X1(CpuState *cpu);
uint32_t bank_00_83C9_M0X0(CpuState *cpu);  // palette, partial or full
uint32_t bank_80_83C9_M0X0(CpuState *cpu);
uint32_t bank_80_8413_M0X0(CpuState *cpu);  // full palette
uint32_t bank_00_8E01_M0X0(CpuState *cpu);  // VRAM queue flush
uint32_t bank_80_8E01_M0X0(CpuState *cpu);
uint32_t bank_00_B9CE_M0X0(CpuState *cpu);  // single VRAM request
uint32_t bank_80_B9CE_M0X0(CpuState *cpu);
uint32_t bank_00_946E(CpuState *cpu);
uint32_t bank_80_946E(CpuState *cpu);
uint32_t bank_00_947A(CpuState *cpu);
uint32_t bank_80_947A(CpuState *cpu);
uint32_t bank_00_83C9(CpuState *cpu);
uint32_t bank_80_83C9(CpuState *cpu);
uint32_t bank_80_8413(CpuState *cpu);
uint32_t bank_00_8E01(CpuState *cpu);
uint32_t bank_80_8E01(CpuState *cpu);
uint32_t bank_00_B9CE(CpuState *cpu);
uint32_t bank_80_B9CE(CpuState *cpu);
