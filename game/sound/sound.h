// Game sound interface: the boot-protocol upload to the sound CPU, the sound
// start-up and state reset, the request queue, the per-frame dispatch to the
// audio ports and the sample-set loaders. Routine functions and their
// mode-independent aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Boot upload (bank $81 only) ----
// $F504, far call, X = 0: Y = stream address, A low byte = stream bank.
// Both modes run one body; the entries yield while the frame scheduler runs.
uint32_t bank_81_F504_M0X0(CpuState *cpu);
uint32_t bank_81_F504_M1X0(CpuState *cpu);
// $F56C, near call: next stream byte from [dp $10] + Y into A.
uint32_t bank_81_F56C_M1X0(CpuState *cpu);
// $F4FD, far call: fixed busy-wait of $4000 passes.
uint32_t bank_81_F4FD_M0X0(CpuState *cpu);
uint32_t bank_81_F4FD_M1X0(CpuState *cpu);
uint32_t bank_81_F504(CpuState *cpu);
uint32_t bank_81_F56C(CpuState *cpu);
uint32_t bank_81_F4FD(CpuState *cpu);

// ---- Start-up (near call) and state reset (far call) ----
uint32_t bank_01_F4D9_M0X0(CpuState *cpu);
uint32_t bank_81_F4D9_M0X0(CpuState *cpu);
uint32_t bank_01_F4B2_M0X1(CpuState *cpu);
uint32_t bank_81_F4B2_M0X0(CpuState *cpu);
uint32_t bank_81_F4B2_M0X1(CpuState *cpu);
uint32_t bank_01_F4D9(CpuState *cpu);
uint32_t bank_81_F4D9(CpuState *cpu);
uint32_t bank_01_F4B2(CpuState *cpu);
uint32_t bank_81_F4B2(CpuState *cpu);

// ---- Request queue (bank $81 only) ----
// $F5A7, far call: A = request code; X, Y and P kept.
uint32_t bank_81_F5A7_M0X0(CpuState *cpu);
uint32_t bank_81_F5A7_M0X1(CpuState *cpu);
// $F5E2, near call: A = code, Y = parameter.
uint32_t bank_81_F5E2_M0X0(CpuState *cpu);
uint32_t bank_81_F5A7(CpuState *cpu);
uint32_t bank_81_F5E2(CpuState *cpu);

// ---- Per-frame dispatch ($9632) and the one-request send ($961B) ----
uint32_t bank_00_9632_M0X0(CpuState *cpu);
uint32_t bank_80_9632_M0X0(CpuState *cpu);
uint32_t bank_00_961B_M0X0(CpuState *cpu);
uint32_t bank_80_961B_M0X0(CpuState *cpu);
uint32_t bank_00_9632(CpuState *cpu);
uint32_t bank_80_9632(CpuState *cpu);
uint32_t bank_00_961B(CpuState *cpu);
uint32_t bank_80_961B(CpuState *cpu);

// ---- Sample sets (banks $01 and $81), near calls, M = 0, X = 0 ----
#define SOUND_SAMPLE_SET_DECL(bank)                      \
  uint32_t bank_##bank##_F346_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F352_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F3AA_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F3E8_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F3F0_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F3F8_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F40A_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F412_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F413_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F418_M0X0(CpuState *cpu);       \
  uint32_t bank_##bank##_F346(CpuState *cpu);            \
  uint32_t bank_##bank##_F352(CpuState *cpu);            \
  uint32_t bank_##bank##_F3AA(CpuState *cpu);            \
  uint32_t bank_##bank##_F3E8(CpuState *cpu);            \
  uint32_t bank_##bank##_F3F0(CpuState *cpu);            \
  uint32_t bank_##bank##_F3F8(CpuState *cpu);            \
  uint32_t bank_##bank##_F40A(CpuState *cpu);            \
  uint32_t bank_##bank##_F412(CpuState *cpu);            \
  uint32_t bank_##bank##_F413(CpuState *cpu);            \
  uint32_t bank_##bank##_F418(CpuState *cpu);
SOUND_SAMPLE_SET_DECL(01)
SOUND_SAMPLE_SET_DECL(81)
#undef SOUND_SAMPLE_SET_DECL
