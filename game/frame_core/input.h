// Game frame core: joypad reading with edge detection and the shared exit
// path, the pause, quit and one-player request checks, the brightness fade
// stepper, and the joypad input recorder and player. Routine functions and
// their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Joypads and the exit path (banks $00 and $80) ----
uint32_t bank_00_843C_M0X0(CpuState *cpu);  // both pads: slot 0, then slot 2
uint32_t bank_80_843C_M0X0(CpuState *cpu);
uint32_t bank_00_8445_M0X0(CpuState *cpu);  // one pad (X = slot), exit combination
uint32_t bank_80_8445_M0X0(CpuState *cpu);
uint32_t bank_00_85FD_M0X0(CpuState *cpu);  // exit: sound reset, next mode 4, fade-out
uint32_t bank_80_85FD_M0X0(CpuState *cpu);
uint32_t bank_00_843C(CpuState *cpu);
uint32_t bank_80_843C(CpuState *cpu);
uint32_t bank_00_8445(CpuState *cpu);
uint32_t bank_80_8445(CpuState *cpu);
uint32_t bank_00_85FD(CpuState *cpu);
uint32_t bank_80_85FD(CpuState *cpu);

// ---- Pause, quit and game-type checks ($9CAA and $9F64 bank $80 only) ----
uint32_t bank_80_9CAA_M0X0(CpuState *cpu);  // one-player game type set-up
uint32_t bank_00_9EB2_M0X0(CpuState *cpu);  // quit check, both players
uint32_t bank_80_9EB2_M0X0(CpuState *cpu);
uint32_t bank_00_9EC8_M0X0(CpuState *cpu);  // pause dispatcher by game type
uint32_t bank_80_9EC8_M0X0(CpuState *cpu);
uint32_t bank_00_9ED3_M0X0(CpuState *cpu);  // game type 0: both players
uint32_t bank_80_9ED3_M0X0(CpuState *cpu);
uint32_t bank_00_9EE2_M0X0(CpuState *cpu);  // game type 2: player 1 plays
uint32_t bank_80_9EE2_M0X0(CpuState *cpu);
uint32_t bank_00_9EF1_M0X0(CpuState *cpu);  // game type 4: player 2 plays
uint32_t bank_80_9EF1_M0X0(CpuState *cpu);
uint32_t bank_80_9F64_M0X0(CpuState *cpu);  // pause check (X = slot)
uint32_t bank_00_9FAC_M0X0(CpuState *cpu);  // quit routine (X = slot)
uint32_t bank_80_9FAC_M0X0(CpuState *cpu);
uint32_t bank_80_9CAA(CpuState *cpu);
uint32_t bank_00_9EB2(CpuState *cpu);
uint32_t bank_80_9EB2(CpuState *cpu);
uint32_t bank_00_9EC8(CpuState *cpu);
uint32_t bank_80_9EC8(CpuState *cpu);
uint32_t bank_00_9ED3(CpuState *cpu);
uint32_t bank_80_9ED3(CpuState *cpu);
uint32_t bank_00_9EE2(CpuState *cpu);
uint32_t bank_80_9EE2(CpuState *cpu);
uint32_t bank_00_9EF1(CpuState *cpu);
uint32_t bank_80_9EF1(CpuState *cpu);
uint32_t bank_80_9F64(CpuState *cpu);
uint32_t bank_00_9FAC(CpuState *cpu);
uint32_t bank_80_9FAC(CpuState *cpu);

// ---- Brightness fade stepper (banks $00 and $80) ----
uint32_t bank_00_B181_M0X0(CpuState *cpu);
uint32_t bank_80_B181_M0X0(CpuState *cpu);
uint32_t bank_00_B181(CpuState *cpu);
uint32_t bank_80_B181(CpuState *cpu);

// ---- Joypad input recorder and player (bank $84 only) ----
uint32_t bank_84_E536_M0X0(CpuState *cpu);  // recording block preparation
uint32_t bank_84_E6BA_M0X0(CpuState *cpu);  // one step for one pad (X = slot)
uint32_t bank_84_E6E2_M0X0(CpuState *cpu);  // mode 0: idle
uint32_t bank_84_E6E3_M0X0(CpuState *cpu);  // mode 2: one playback step
uint32_t bank_84_E723_M0X0(CpuState *cpu);  // decode a newly reached record
uint32_t bank_84_E7C0_M0X0(CpuState *cpu);  // mode 1: one recording step
uint32_t bank_84_E536(CpuState *cpu);
uint32_t bank_84_E6BA(CpuState *cpu);
uint32_t bank_84_E6E2(CpuState *cpu);
uint32_t bank_84_E6E3(CpuState *cpu);
uint32_t bank_84_E723(CpuState *cpu);
uint32_t bank_84_E7C0(CpuState *cpu);
