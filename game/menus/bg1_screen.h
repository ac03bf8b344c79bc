// The BG1-only screen's content (bank $84 only): the set-up $F61B, which
// sends the palette, tiles, tilemap, items and sprites once, and the text
// and tile writers it and the screen's vertical-blank step use. Routine
// functions and their mode-independent entries.
//
// Items are code strings (16-bit codes ended by $FFFF) drawn as two BG1
// tilemap rows 32 words apart: the upper row gets code - o, the lower row
// code + 1 - o ($00E5 unchanged), o being the offset word of the item's
// look (plain, highlighted, shaded). Each item has a mark byte in battery
// RAM ($30:67F2 + item) holding three two-bit fields.
#pragma once
#include <cstdint>

struct CpuState;

// $84:F61B, far, M1X1 (returns with 16-bit registers): the whole screen.
uint32_t bank_84_F61B_M1X1(CpuState *cpu);

// Writers, all M0X0.
uint32_t bank_84_F97D_M0X0(CpuState *cpu);  // near: item X/2 in look Y/2 (two tilemap rows)
uint32_t bank_84_F9E2_M0X0(CpuState *cpu);  // far: $F97D with DB = $84
uint32_t bank_84_F9EA_M0X0(CpuState *cpu);  // near: word $F83B+X to $0200+Y (mark field 1)
uint32_t bank_84_F9F1_M0X0(CpuState *cpu);  // near: word $F833+X to $0200+Y (mark field 0)
uint32_t bank_84_F9F8_M0X0(CpuState *cpu);  // near: word $F843+X to $0200+Y (mark field 2)
uint32_t bank_84_F9FF_M0X0(CpuState *cpu);  // near: tile words of sprites 0-39 by the item $0150
uint32_t bank_84_FA4D_M0X0(CpuState *cpu);  // near: Y += 4
uint32_t bank_84_FA52_M0X0(CpuState *cpu);  // near: 2-bit tiles at $7F:F900+X to 4-bit VRAM tiles, up to X = $0600
uint32_t bank_84_FA79_M0X0(CpuState *cpu);  // far: $FA52 with DB = $84
uint32_t bank_84_FCBD_M0X0(CpuState *cpu);  // near: X := word $FE1A + 2 x field 1 of mark byte X
uint32_t bank_84_FCCC_M0X0(CpuState *cpu);  // near: the same with field 0
uint32_t bank_84_FCDB_M0X0(CpuState *cpu);  // near: the same with field 2

uint32_t bank_84_F61B(CpuState *cpu);
uint32_t bank_84_F97D(CpuState *cpu);
uint32_t bank_84_F9E2(CpuState *cpu);
uint32_t bank_84_F9EA(CpuState *cpu);
uint32_t bank_84_F9F1(CpuState *cpu);
uint32_t bank_84_F9F8(CpuState *cpu);
uint32_t bank_84_F9FF(CpuState *cpu);
uint32_t bank_84_FA4D(CpuState *cpu);
uint32_t bank_84_FA52(CpuState *cpu);
uint32_t bank_84_FA79(CpuState *cpu);
uint32_t bank_84_FCBD(CpuState *cpu);
uint32_t bank_84_FCCC(CpuState *cpu);
uint32_t bank_84_FCDB(CpuState *cpu);
