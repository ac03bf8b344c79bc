// The menu screen (ROM bank $05, mirror $85): its set-up, the sprite-built
// option labels and their option menus, the confirm/cancel/exit step and
// the cursor and choice routines. Routine functions and their
// mode-independent entries.
//
// Menu state from frame to frame: the page byte dp $80 (page in the low
// nibble, busy flags in bits 4-5) and the choice byte dp $85 (choices
// $01, $06, $18, $20 and the left/right sub-choice $80). Sprite entry 64
// ($0300) is the option cursor, entries 68 on the label glyphs, entries
// 126/127 the two sprites of the left/right sub-choice.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Set-up (M1X1, near) ----
uint32_t bank_05_80B9_M1X1(CpuState *cpu);
uint32_t bank_85_80B9_M1X1(CpuState *cpu);

// ---- Option labels ----
// Glyph writer (M0X0): A = glyph list, Y = sprite offset from entry 68,
// $0070 = first position, $008E = glyph count.
uint32_t bank_05_8149_M0X0(CpuState *cpu);
uint32_t bank_85_8149_M0X0(CpuState *cpu);
// Label drawers (M0X0): A = anchor, X = 2 x label number, Y = sprite offset.
#define MENUS_LABEL_DECL(addr)                          \
  uint32_t bank_05_##addr##_M0X0(CpuState *cpu);        \
  uint32_t bank_85_##addr##_M0X0(CpuState *cpu);        \
  uint32_t bank_05_##addr(CpuState *cpu);               \
  uint32_t bank_85_##addr(CpuState *cpu);
MENUS_LABEL_DECL(88CB)
MENUS_LABEL_DECL(8929)
MENUS_LABEL_DECL(8976)
MENUS_LABEL_DECL(89D2)
// Label callers (M0X0): the anchor $0079 and a fixed label number.
MENUS_LABEL_DECL(88B7)
MENUS_LABEL_DECL(88C1)
MENUS_LABEL_DECL(890B)
MENUS_LABEL_DECL(8915)
MENUS_LABEL_DECL(891F)
MENUS_LABEL_DECL(8962)
MENUS_LABEL_DECL(896C)
MENUS_LABEL_DECL(89B4)
MENUS_LABEL_DECL(89BE)
MENUS_LABEL_DECL(89C8)
#undef MENUS_LABEL_DECL
// Option menus (M1X1): the option byte on top of the stack.
uint32_t bank_05_8893_M1X1(CpuState *cpu);
uint32_t bank_85_8893_M1X1(CpuState *cpu);
uint32_t bank_05_88DB_M1X1(CpuState *cpu);
uint32_t bank_85_88DB_M1X1(CpuState *cpu);
uint32_t bank_05_8939_M1X1(CpuState *cpu);
uint32_t bank_85_8939_M1X1(CpuState *cpu);
uint32_t bank_05_8986_M1X1(CpuState *cpu);
uint32_t bank_85_8986_M1X1(CpuState *cpu);

// ---- Confirm, cancel and exit (M1X1, near) ----
uint32_t bank_05_84D8_M1X1(CpuState *cpu);
uint32_t bank_85_84D8_M1X1(CpuState *cpu);

// ---- Cursor and choices (M1X1, near) ----
uint32_t bank_05_8844_M1X1(CpuState *cpu);  // cursor 16 down, sound $2C
uint32_t bank_85_8844_M1X1(CpuState *cpu);
uint32_t bank_05_8850_M1X1(CpuState *cpu);  // cursor 16 up, sound $2C
uint32_t bank_85_8850_M1X1(CpuState *cpu);
uint32_t bank_05_8730_M1X1(CpuState *cpu);  // choice $01 by the code byte on the stack
uint32_t bank_85_8730_M1X1(CpuState *cpu);
uint32_t bank_05_8756_M1X1(CpuState *cpu);  // choice $18
uint32_t bank_05_87A2_M1X1(CpuState *cpu);  // choice $20
uint32_t bank_05_87D2_M1X1(CpuState *cpu);  // choice $06, third position by $30:67F5
uint32_t bank_05_8B2C_M1X1(CpuState *cpu);  // left/right sub-choice

uint32_t bank_05_80B9(CpuState *cpu);
uint32_t bank_85_80B9(CpuState *cpu);
uint32_t bank_05_8149(CpuState *cpu);
uint32_t bank_85_8149(CpuState *cpu);
uint32_t bank_05_8893(CpuState *cpu);
uint32_t bank_85_8893(CpuState *cpu);
uint32_t bank_05_88DB(CpuState *cpu);
uint32_t bank_85_88DB(CpuState *cpu);
uint32_t bank_05_8939(CpuState *cpu);
uint32_t bank_85_8939(CpuState *cpu);
uint32_t bank_05_8986(CpuState *cpu);
uint32_t bank_85_8986(CpuState *cpu);
uint32_t bank_05_84D8(CpuState *cpu);
uint32_t bank_85_84D8(CpuState *cpu);
uint32_t bank_05_8844(CpuState *cpu);
uint32_t bank_85_8844(CpuState *cpu);
uint32_t bank_05_8850(CpuState *cpu);
uint32_t bank_85_8850(CpuState *cpu);
uint32_t bank_05_8730(CpuState *cpu);
uint32_t bank_85_8730(CpuState *cpu);
uint32_t bank_05_8756(CpuState *cpu);
uint32_t bank_05_87A2(CpuState *cpu);
uint32_t bank_05_87D2(CpuState *cpu);
uint32_t bank_05_8B2C(CpuState *cpu);
