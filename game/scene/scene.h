// The character scene of bank $85: the screen's set-up and vertical-blank
// step, the one-time sprite-graphics upload, the placing of the eight
// characters A-H and their stage-by-stage animation on the scene clock.
// Routine functions and their aliases; every routine has one mode.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Screen set-up and vertical blank ----
uint32_t bank_05_84D1_M1X1(CpuState *cpu);  // BG2 scroll word $0064 += 1 (bank $05)
uint32_t bank_85_809B_M0X0(CpuState *cpu);  // far, every vertical blank: BG2HOFS, HDMA channel 1, frame tick
uint32_t bank_85_8277_M1X1(CpuState *cpu);  // the screen's PPU and HDMA registers, window table to $0180
uint32_t bank_85_84C5_M1X1(CpuState *cpu);  // far: screen reset, then $8277
uint32_t bank_85_84D1_M1X1(CpuState *cpu);  // BG2 scroll word $0064 += 1
uint32_t bank_05_84D1(CpuState *cpu);
uint32_t bank_85_809B(CpuState *cpu);
uint32_t bank_85_8277(CpuState *cpu);
uint32_t bank_85_84C5(CpuState *cpu);
uint32_t bank_85_84D1(CpuState *cpu);

// ---- Character graphics upload ----
uint32_t bank_85_99AE_M0X0(CpuState *cpu);  // the eight blocks
uint32_t bank_85_9A0F_M0X0(CpuState *cpu);  // one block: A = VRAM word, X = source entry, Y = offset variant
uint32_t bank_85_9A45_M0X0(CpuState *cpu);  // one word from [$60] + Y to VRAM
uint32_t bank_85_9A4D_M0X0(CpuState *cpu);  // source pointer of entry X to $60-$62 (returns with 8-bit A)
uint32_t bank_85_9A5C_M0X0(CpuState *cpu);  // 32 words from source offset A
uint32_t bank_85_BAC8_M0X0(CpuState *cpu);  // far: the whole upload
uint32_t bank_85_99AE(CpuState *cpu);
uint32_t bank_85_9A0F(CpuState *cpu);
uint32_t bank_85_9A45(CpuState *cpu);
uint32_t bank_85_9A4D(CpuState *cpu);
uint32_t bank_85_9A5C(CpuState *cpu);
uint32_t bank_85_BAC8(CpuState *cpu);

// ---- Scene initialisation, stubs and shared routines ----
uint32_t bank_85_A330_M0X0(CpuState *cpu);  // character A's pose table run as code: never returns
uint32_t bank_85_AEF3_M0X0(CpuState *cpu);  // init stub, character A
uint32_t bank_85_AEF7_M0X0(CpuState *cpu);  // init stub, character B
uint32_t bank_85_AEFB_M0X0(CpuState *cpu);  // init stub, character C
uint32_t bank_85_AEFF_M0X0(CpuState *cpu);  // init stub, character D
uint32_t bank_85_AF03_M0X0(CpuState *cpu);  // init stub, character E
uint32_t bank_85_AF07_M0X0(CpuState *cpu);  // init stub, character F
uint32_t bank_85_AF0B_M0X0(CpuState *cpu);  // init stub, character G
uint32_t bank_85_AF0F_M0X0(CpuState *cpu);  // init stub, character H
uint32_t bank_85_AF3E_M0X0(CpuState *cpu);  // update stub, character A
uint32_t bank_85_AF42_M0X0(CpuState *cpu);  // update stub, character B
uint32_t bank_85_AF46_M0X0(CpuState *cpu);  // update stub, character C
uint32_t bank_85_AF4A_M0X0(CpuState *cpu);  // update stub, character D
uint32_t bank_85_AF4E_M0X0(CpuState *cpu);  // update stub, character E
uint32_t bank_85_AF56_M0X0(CpuState *cpu);  // update stub, character G
uint32_t bank_85_AF5A_M0X0(CpuState *cpu);  // update stub, character H
uint32_t bank_85_AF83_M0X0(CpuState *cpu);  // init, character A: pose list at OAM offset Y, shifted by layout
uint32_t bank_85_B0B8_M0X0(CpuState *cpu);  // init, character C
uint32_t bank_85_B18B_M0X0(CpuState *cpu);  // init, character D
uint32_t bank_85_B26F_M0X0(CpuState *cpu);  // init, character E
uint32_t bank_85_B37F_M0X0(CpuState *cpu);  // init, character B
uint32_t bank_85_B4B3_M0X0(CpuState *cpu);  // effect sprites 81-93 parked at $E0F8
uint32_t bank_85_B4C4_M0X0(CpuState *cpu);  // init, character F
uint32_t bank_85_B602_M0X0(CpuState *cpu);  // init, character G
uint32_t bank_85_B726_M0X0(CpuState *cpu);  // thrown-object step (sound $49 at clock $0240)
uint32_t bank_85_B781_M0X0(CpuState *cpu);  // init, character H
uint32_t bank_85_BAD0_M0X0(CpuState *cpu);  // far: all eight characters placed
uint32_t bank_85_A330(CpuState *cpu);
uint32_t bank_85_AEF3(CpuState *cpu);
uint32_t bank_85_AEF7(CpuState *cpu);
uint32_t bank_85_AEFB(CpuState *cpu);
uint32_t bank_85_AEFF(CpuState *cpu);
uint32_t bank_85_AF03(CpuState *cpu);
uint32_t bank_85_AF07(CpuState *cpu);
uint32_t bank_85_AF0B(CpuState *cpu);
uint32_t bank_85_AF0F(CpuState *cpu);
uint32_t bank_85_AF3E(CpuState *cpu);
uint32_t bank_85_AF42(CpuState *cpu);
uint32_t bank_85_AF46(CpuState *cpu);
uint32_t bank_85_AF4A(CpuState *cpu);
uint32_t bank_85_AF4E(CpuState *cpu);
uint32_t bank_85_AF56(CpuState *cpu);
uint32_t bank_85_AF5A(CpuState *cpu);
uint32_t bank_85_AF83(CpuState *cpu);
uint32_t bank_85_B0B8(CpuState *cpu);
uint32_t bank_85_B18B(CpuState *cpu);
uint32_t bank_85_B26F(CpuState *cpu);
uint32_t bank_85_B37F(CpuState *cpu);
uint32_t bank_85_B4B3(CpuState *cpu);
uint32_t bank_85_B4C4(CpuState *cpu);
uint32_t bank_85_B602(CpuState *cpu);
uint32_t bank_85_B726(CpuState *cpu);
uint32_t bank_85_B781(CpuState *cpu);
uint32_t bank_85_BAD0(CpuState *cpu);

// ---- Character A ----
uint32_t bank_85_AFA4_M0X0(CpuState *cpu);  // update
uint32_t bank_85_AFC4_M0X0(CpuState *cpu);  // stage 1
uint32_t bank_85_AFD3_M0X0(CpuState *cpu);  // stage 2
uint32_t bank_85_AFE5_M0X0(CpuState *cpu);  // stage 3: sub-step sequencer
uint32_t bank_85_B010_M0X0(CpuState *cpu);  // rest pose
uint32_t bank_85_B01F_M0X0(CpuState *cpu);  // pose 1
uint32_t bank_85_B028_M0X0(CpuState *cpu);  // pose 2
uint32_t bank_85_B031_M0X0(CpuState *cpu);  // pose 3
uint32_t bank_85_B03A_M0X0(CpuState *cpu);  // pose 4
uint32_t bank_85_B043_M0X0(CpuState *cpu);  // pose 5
uint32_t bank_85_B04C_M0X0(CpuState *cpu);  // pose 6
uint32_t bank_85_B055_M0X0(CpuState *cpu);  // pose 7
uint32_t bank_85_B06D_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B092_M0X0(CpuState *cpu);  // entry X of $A330 at $0178
uint32_t bank_85_B099_M0X0(CpuState *cpu);  // entry X of $A360 at $0168
uint32_t bank_85_B0A0_M0X0(CpuState *cpu);  // entry X of $A360 at Y
uint32_t bank_85_B0A8_M0X0(CpuState *cpu);  // entry X of $A330 at Y
uint32_t bank_85_B0B0_M0X0(CpuState *cpu);  // entry X of $A378 at Y
uint32_t bank_85_AFA4(CpuState *cpu);
uint32_t bank_85_AFC4(CpuState *cpu);
uint32_t bank_85_AFD3(CpuState *cpu);
uint32_t bank_85_AFE5(CpuState *cpu);
uint32_t bank_85_B010(CpuState *cpu);
uint32_t bank_85_B01F(CpuState *cpu);
uint32_t bank_85_B028(CpuState *cpu);
uint32_t bank_85_B031(CpuState *cpu);
uint32_t bank_85_B03A(CpuState *cpu);
uint32_t bank_85_B043(CpuState *cpu);
uint32_t bank_85_B04C(CpuState *cpu);
uint32_t bank_85_B055(CpuState *cpu);
uint32_t bank_85_B06D(CpuState *cpu);
uint32_t bank_85_B092(CpuState *cpu);
uint32_t bank_85_B099(CpuState *cpu);
uint32_t bank_85_B0A0(CpuState *cpu);
uint32_t bank_85_B0A8(CpuState *cpu);
uint32_t bank_85_B0B0(CpuState *cpu);

// ---- Character C ----
uint32_t bank_85_B0D9_M0X0(CpuState *cpu);  // update
uint32_t bank_85_B0F9_M0X0(CpuState *cpu);  // stage 1
uint32_t bank_85_B105_M0X0(CpuState *cpu);  // stage 2
uint32_t bank_85_B11F_M0X0(CpuState *cpu);  // stage 3
uint32_t bank_85_B12B_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B134_M0X0(CpuState *cpu);  // entry 0 of $A404 at $0178
uint32_t bank_85_B142_M0X0(CpuState *cpu);  // pose timer
uint32_t bank_85_B183_M0X0(CpuState *cpu);  // entry X of $A45A at Y
uint32_t bank_85_B0D9(CpuState *cpu);
uint32_t bank_85_B0F9(CpuState *cpu);
uint32_t bank_85_B105(CpuState *cpu);
uint32_t bank_85_B11F(CpuState *cpu);
uint32_t bank_85_B12B(CpuState *cpu);
uint32_t bank_85_B134(CpuState *cpu);
uint32_t bank_85_B142(CpuState *cpu);
uint32_t bank_85_B183(CpuState *cpu);

// ---- Character D ----
uint32_t bank_85_B1AC_M0X0(CpuState *cpu);  // update
uint32_t bank_85_B1D1_M0X0(CpuState *cpu);  // stage 1
uint32_t bank_85_B1E0_M0X0(CpuState *cpu);  // stage 2
uint32_t bank_85_B1FA_M0X0(CpuState *cpu);  // stage 3: bounce set-up
uint32_t bank_85_B21E_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B21F_M0X0(CpuState *cpu);  // stage 4: hops
uint32_t bank_85_B254_M0X0(CpuState *cpu);  // entry X of $A476 at $0178
uint32_t bank_85_B1AC(CpuState *cpu);
uint32_t bank_85_B1D1(CpuState *cpu);
uint32_t bank_85_B1E0(CpuState *cpu);
uint32_t bank_85_B1FA(CpuState *cpu);
uint32_t bank_85_B21E(CpuState *cpu);
uint32_t bank_85_B21F(CpuState *cpu);
uint32_t bank_85_B254(CpuState *cpu);

// ---- Character E ----
uint32_t bank_85_B290_M0X0(CpuState *cpu);  // update
uint32_t bank_85_B2B0_M0X0(CpuState *cpu);  // stage 1
uint32_t bank_85_B2BC_M0X0(CpuState *cpu);  // stage 2
uint32_t bank_85_B2D1_M0X0(CpuState *cpu);  // stage 3: animation
uint32_t bank_85_B2FF_M0X0(CpuState *cpu);  // pose 0
uint32_t bank_85_B308_M0X0(CpuState *cpu);  // pose 1
uint32_t bank_85_B311_M0X0(CpuState *cpu);  // pose 2
uint32_t bank_85_B326_M0X0(CpuState *cpu);  // pose 3
uint32_t bank_85_B341_M0X0(CpuState *cpu);  // pose 4
uint32_t bank_85_B35C_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B36F_M0X0(CpuState *cpu);  // entry X of $A50E at Y
uint32_t bank_85_B377_M0X0(CpuState *cpu);  // entry X of $A4AE at Y
uint32_t bank_85_B290(CpuState *cpu);
uint32_t bank_85_B2B0(CpuState *cpu);
uint32_t bank_85_B2BC(CpuState *cpu);
uint32_t bank_85_B2D1(CpuState *cpu);
uint32_t bank_85_B2FF(CpuState *cpu);
uint32_t bank_85_B308(CpuState *cpu);
uint32_t bank_85_B311(CpuState *cpu);
uint32_t bank_85_B326(CpuState *cpu);
uint32_t bank_85_B341(CpuState *cpu);
uint32_t bank_85_B35C(CpuState *cpu);
uint32_t bank_85_B36F(CpuState *cpu);
uint32_t bank_85_B377(CpuState *cpu);

// ---- Character B ----
uint32_t bank_85_B3A0_M0X0(CpuState *cpu);  // update
uint32_t bank_85_B3C8_M0X0(CpuState *cpu);  // stage 1
uint32_t bank_85_B3D1_M0X0(CpuState *cpu);  // stage 2
uint32_t bank_85_B3DD_M0X0(CpuState *cpu);  // stage 3
uint32_t bank_85_B3E9_M0X0(CpuState *cpu);  // stage 4: animation
uint32_t bank_85_B412_M0X0(CpuState *cpu);  // pose 0
uint32_t bank_85_B424_M0X0(CpuState *cpu);  // pose 1
uint32_t bank_85_B439_M0X0(CpuState *cpu);  // pose 2
uint32_t bank_85_B44B_M0X0(CpuState *cpu);  // pose 3
uint32_t bank_85_B45D_M0X0(CpuState *cpu);  // pose 4
uint32_t bank_85_B469_M0X0(CpuState *cpu);  // pose 5
uint32_t bank_85_B484_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B49B_M0X0(CpuState *cpu);  // entry X of $A54E at Y
uint32_t bank_85_B4A3_M0X0(CpuState *cpu);  // entry X of $A57E at Y
uint32_t bank_85_B4AB_M0X0(CpuState *cpu);  // entry X of $A5CE at Y
uint32_t bank_85_B3A0(CpuState *cpu);
uint32_t bank_85_B3C8(CpuState *cpu);
uint32_t bank_85_B3D1(CpuState *cpu);
uint32_t bank_85_B3DD(CpuState *cpu);
uint32_t bank_85_B3E9(CpuState *cpu);
uint32_t bank_85_B412(CpuState *cpu);
uint32_t bank_85_B424(CpuState *cpu);
uint32_t bank_85_B439(CpuState *cpu);
uint32_t bank_85_B44B(CpuState *cpu);
uint32_t bank_85_B45D(CpuState *cpu);
uint32_t bank_85_B469(CpuState *cpu);
uint32_t bank_85_B484(CpuState *cpu);
uint32_t bank_85_B49B(CpuState *cpu);
uint32_t bank_85_B4A3(CpuState *cpu);
uint32_t bank_85_B4AB(CpuState *cpu);

// ---- Character F frame routines ----
uint32_t bank_85_B505_M0X0(CpuState *cpu);  // $A69A[0], $A63A[0]
uint32_t bank_85_B50E_M0X0(CpuState *cpu);  // thrown object, $A63A[0]
uint32_t bank_85_B548_M0X0(CpuState *cpu);  // $A69A[2], $A63A[0]
uint32_t bank_85_B551_M0X0(CpuState *cpu);  // $A69A[4], $A63A[0]
uint32_t bank_85_B55A_M0X0(CpuState *cpu);  // $A69A[6], $A63A[4]
uint32_t bank_85_B56F_M0X0(CpuState *cpu);  // $A69A[8], $A63A[0]
uint32_t bank_85_B578_M0X0(CpuState *cpu);  // $A69A[10], $A63A[0]
uint32_t bank_85_B581_M0X0(CpuState *cpu);  // $A69A[12], $A69A[20] at entry 84, $A63A[0]
uint32_t bank_85_B593_M0X0(CpuState *cpu);  // effect sprites parked, $A69A[14], $A63A[0]
uint32_t bank_85_B59F_M0X0(CpuState *cpu);  // $A69A[16], $A63A[6]
uint32_t bank_85_B5B4_M0X0(CpuState *cpu);  // $A69A[18], $A69A[22] at entry 84, $A63A[0]
uint32_t bank_85_B5CF_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B5F2_M0X0(CpuState *cpu);  // entry X of $A69A at Y
uint32_t bank_85_B5FA_M0X0(CpuState *cpu);  // entry X of $A63A at Y
uint32_t bank_85_B505(CpuState *cpu);
uint32_t bank_85_B50E(CpuState *cpu);
uint32_t bank_85_B548(CpuState *cpu);
uint32_t bank_85_B551(CpuState *cpu);
uint32_t bank_85_B55A(CpuState *cpu);
uint32_t bank_85_B56F(CpuState *cpu);
uint32_t bank_85_B578(CpuState *cpu);
uint32_t bank_85_B581(CpuState *cpu);
uint32_t bank_85_B593(CpuState *cpu);
uint32_t bank_85_B59F(CpuState *cpu);
uint32_t bank_85_B5B4(CpuState *cpu);
uint32_t bank_85_B5CF(CpuState *cpu);
uint32_t bank_85_B5F2(CpuState *cpu);
uint32_t bank_85_B5FA(CpuState *cpu);

// ---- Character G ----
uint32_t bank_85_B623_M0X0(CpuState *cpu);  // update
uint32_t bank_85_B648_M0X0(CpuState *cpu);  // stage 1
uint32_t bank_85_B64E_M0X0(CpuState *cpu);  // stage 2
uint32_t bank_85_B65A_M0X0(CpuState *cpu);  // stage 3: trail set-up
uint32_t bank_85_B663_M0X0(CpuState *cpu);  // stage 4: trail
uint32_t bank_85_B669_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B674_M0X0(CpuState *cpu);  // entry 0 of $A71A at $0178
uint32_t bank_85_B682_M0X0(CpuState *cpu);  // entry 0 of $A74A at $0168
uint32_t bank_85_B68C_M0X0(CpuState *cpu);  // entry 2 of $A74A at $0168
uint32_t bank_85_B696_M0X0(CpuState *cpu);  // trail set-up
uint32_t bank_85_B6C5_M0X0(CpuState *cpu);  // trail step
uint32_t bank_85_B71E_M0X0(CpuState *cpu);  // entry X of $A74A at Y
uint32_t bank_85_B623(CpuState *cpu);
uint32_t bank_85_B648(CpuState *cpu);
uint32_t bank_85_B64E(CpuState *cpu);
uint32_t bank_85_B65A(CpuState *cpu);
uint32_t bank_85_B663(CpuState *cpu);
uint32_t bank_85_B669(CpuState *cpu);
uint32_t bank_85_B674(CpuState *cpu);
uint32_t bank_85_B682(CpuState *cpu);
uint32_t bank_85_B68C(CpuState *cpu);
uint32_t bank_85_B696(CpuState *cpu);
uint32_t bank_85_B6C5(CpuState *cpu);
uint32_t bank_85_B71E(CpuState *cpu);

// ---- Character H ----
uint32_t bank_85_B7A2_M0X0(CpuState *cpu);  // update
uint32_t bank_85_B7C7_M0X0(CpuState *cpu);  // stage 1
uint32_t bank_85_B7D9_M0X0(CpuState *cpu);  // stage 2
uint32_t bank_85_B7E8_M0X0(CpuState *cpu);  // stage 3: bounce set-up
uint32_t bank_85_B7EE_M0X0(CpuState *cpu);  // stage 4: bouncing
uint32_t bank_85_B7F1_M0X0(CpuState *cpu);  // RTS
uint32_t bank_85_B7FC_M0X0(CpuState *cpu);  // pose 0
uint32_t bank_85_B803_M0X0(CpuState *cpu);  // bounce set-up and pose 0
uint32_t bank_85_B828_M0X0(CpuState *cpu);  // hop counter, bounce, pose
uint32_t bank_85_B8DC_M0X0(CpuState *cpu);  // entry X of $A75A at $0178
uint32_t bank_85_B7A2(CpuState *cpu);
uint32_t bank_85_B7C7(CpuState *cpu);
uint32_t bank_85_B7D9(CpuState *cpu);
uint32_t bank_85_B7E8(CpuState *cpu);
uint32_t bank_85_B7EE(CpuState *cpu);
uint32_t bank_85_B7F1(CpuState *cpu);
uint32_t bank_85_B7FC(CpuState *cpu);
uint32_t bank_85_B803(CpuState *cpu);
uint32_t bank_85_B828(CpuState *cpu);
uint32_t bank_85_B8DC(CpuState *cpu);

// ---- Bouncing sprite ----
uint32_t bank_85_B853_M0X0(CpuState *cpu);  // one step of OAM entry 90 (returns with 16-bit A)
uint32_t bank_85_B853(CpuState *cpu);
