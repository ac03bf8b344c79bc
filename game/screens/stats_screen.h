// The statistics screen of bank $85: set-up, picture build, vertical blank
// with its four steps, sprite update, text printers and tile writers.
// Routine functions and their aliases.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Set-up and picture (stats_screen.cpp) ----
uint32_t bank_85_BB35_M0X0(CpuState *cpu);  // far: objects, screen reset, layout, picture
uint32_t bank_85_BC14_M1X1(CpuState *cpu);  // mode 1 layout, row buffer, dp $64/$86/$72
uint32_t bank_85_BC55_M1X1(CpuState *cpu);  // graphics, maps, texts, tiles, sprites, palette

// ---- Vertical blank (stats_screen.cpp) ----
uint32_t bank_85_BBAE_M0X0(CpuState *cpu);  // far: rows by $80/$8E/$9E, BG2 scroll, tick
uint32_t bank_85_BBDE_M0X0(CpuState *cpu);  // step 0: row buffer
uint32_t bank_85_BBE4_M0X0(CpuState *cpu);  // step 1: row buffer, ORed rows
uint32_t bank_85_BBED_M0X0(CpuState *cpu);  // step 2: row buffer
uint32_t bank_85_BBF3_M0X0(CpuState *cpu);  // step 3: row buffer, ORed rows while $1904 != 0

// ---- Sprite update (stats_sprites.cpp) ----
uint32_t bank_85_AAA6_M0X0(CpuState *cpu);  // tile words to entry 79, frame index, motion
uint32_t bank_85_BD72_M0X0(CpuState *cpu);  // tile words of sprites 64 on from the list at $BE44+X
uint32_t bank_85_BDD8_M0X0(CpuState *cpu);  // sprites 72-77 and the high-table word $0412

// ---- Text and tile writers (stats_text.cpp) ----
uint32_t bank_85_BD8D_M0X0(CpuState *cpu);  // 28 words $289E to VRAM
uint32_t bank_85_BD9D_M0X0(CpuState *cpu);  // text chosen by $0150
uint32_t bank_85_BDAA_M0X0(CpuState *cpu);  // text chosen by $0152
uint32_t bank_85_BDB8_M0X0(CpuState *cpu);  // text chosen by $0030
uint32_t bank_85_BDC4_M0X0(CpuState *cpu);  // text at X, each word ORed with $C2FD+Y
uint32_t bank_85_C42B_M0X0(CpuState *cpu);  // row buffer $0180-$01FF := $202F
uint32_t bank_85_C726_M0X0(CpuState *cpu);  // 26 row-buffer words to VRAM unless a fade runs
uint32_t bank_85_C741_M0X0(CpuState *cpu);  // blinking rows, words ANDed with the mask
uint32_t bank_85_C78F_M0X0(CpuState *cpu);  // blinking rows, words ORed, addresses - $0BFE

uint32_t bank_85_BB35(CpuState *cpu);
uint32_t bank_85_BC14(CpuState *cpu);
uint32_t bank_85_BC55(CpuState *cpu);
uint32_t bank_85_BBAE(CpuState *cpu);
uint32_t bank_85_BBDE(CpuState *cpu);
uint32_t bank_85_BBE4(CpuState *cpu);
uint32_t bank_85_BBED(CpuState *cpu);
uint32_t bank_85_BBF3(CpuState *cpu);
uint32_t bank_85_AAA6(CpuState *cpu);
uint32_t bank_85_BD72(CpuState *cpu);
uint32_t bank_85_BDD8(CpuState *cpu);
uint32_t bank_85_BD8D(CpuState *cpu);
uint32_t bank_85_BD9D(CpuState *cpu);
uint32_t bank_85_BDAA(CpuState *cpu);
uint32_t bank_85_BDB8(CpuState *cpu);
uint32_t bank_85_BDC4(CpuState *cpu);
uint32_t bank_85_C42B(CpuState *cpu);
uint32_t bank_85_C726(CpuState *cpu);
uint32_t bank_85_C741(CpuState *cpu);
uint32_t bank_85_C78F(CpuState *cpu);
