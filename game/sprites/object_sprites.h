// Game sprites: the threaded op list that turns one game object into
// sprites (bank $00), the four-sprite image handler (bank $00), and the
// sprite-buffer helpers of the menu and scene screens (banks $05/$85).
// Routine functions and their mode-independent aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Object op chain (bank $00 only, 16-bit A and index) ----
uint32_t bank_00_FE02_M0X0(CpuState *cpu);  // moves the object by its velocities
uint32_t Sub_00CF0B_M0X0(CpuState *cpu);    // screen words and size value
uint32_t Sub_00CCF1_M0X0(CpuState *cpu);    // tile/attribute XOR mask
uint32_t Sub_00C2E5_M0X0(CpuState *cpu);    // enters the view descriptor after it
uint32_t Sub_00C3C4_M0X0(CpuState *cpu);    // size step, view word, image handler
uint32_t bank_00_C40C_M0X0(CpuState *cpu);  // special view word
uint32_t bank_00_C42A_M0X0(CpuState *cpu);  // size-step shift while the timer runs
uint32_t Sub_00BD76_M0X0(CpuState *cpu);    // one sprite, three hidden, high-table byte
uint32_t bank_00_FE02(CpuState *cpu);
uint32_t Sub_00CF0B(CpuState *cpu);
uint32_t Sub_00CCF1(CpuState *cpu);
uint32_t Sub_00C2E5(CpuState *cpu);
uint32_t Sub_00C3C4(CpuState *cpu);
uint32_t bank_00_C40C(CpuState *cpu);
uint32_t bank_00_C42A(CpuState *cpu);
uint32_t Sub_00BD76(CpuState *cpu);

// ---- Four-sprite image handler (bank $00 only, 16-bit A and index) ----
uint32_t Sub_00DBD6_M0X0(CpuState *cpu);  // substitute image $DC19
uint32_t Sub_00DBDB_M0X0(CpuState *cpu);  // substitute image $DC0F
uint32_t Sub_00DBD6(CpuState *cpu);
uint32_t Sub_00DBDB(CpuState *cpu);

// ---- Sprite-buffer helpers (banks $05/$85) ----
uint32_t bank_05_B940_M1X1(CpuState *cpu);  // X += 4
uint32_t bank_85_B940_M0X0(CpuState *cpu);
uint32_t bank_85_B940_M1X0(CpuState *cpu);
uint32_t bank_05_B945_M0X0(CpuState *cpu);  // Y += 4
uint32_t bank_05_B945_M1X1(CpuState *cpu);
uint32_t bank_85_B945_M0X0(CpuState *cpu);
uint32_t bank_85_B945_M1X0(CpuState *cpu);
uint32_t bank_85_B94A_M1X0(CpuState *cpu);  // toggles the high-table bit of entry X
uint32_t bank_85_B999_M0X0(CpuState *cpu);  // copies the word image at X to $0200 + Y
uint32_t bank_85_B9AC_M0X0(CpuState *cpu);  // places X and Y bytes from the list at X
uint32_t bank_85_B9BB_M1X0(CpuState *cpu);  // places X bytes
uint32_t bank_85_B9D2_M1X0(CpuState *cpu);  // places Y bytes
uint32_t bank_05_B940(CpuState *cpu);
uint32_t bank_85_B940(CpuState *cpu);
uint32_t bank_05_B945(CpuState *cpu);
uint32_t bank_85_B945(CpuState *cpu);
uint32_t bank_85_B94A(CpuState *cpu);
uint32_t bank_85_B999(CpuState *cpu);
uint32_t bank_85_B9AC(CpuState *cpu);
uint32_t bank_85_B9BB(CpuState *cpu);
uint32_t bank_85_B9D2(CpuState *cpu);
