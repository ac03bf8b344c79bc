// The two-kart selection screen of bank $05 (mirrors $05 and $85): its
// set-up, its vertical-blank work and tile writers, and the per-frame logic
// (press filter, second-player join, scroll, cursor movement, confirm and
// cancel, exit, position highlights). Routine functions and their aliases.
//
// Per-player words come in pairs, player 1 first, reached with the player
// offset 0 or 2 in X: $66 cursor position (0, 2, ..., 14), $70 state (0
// choosing, 1 confirmed, 2 locked), $74/$7E VRAM word address of the cursor
// at its previous and current place, $78 cursor tile word; $6A/$6C the
// presses the screen accepts this frame; $82 the player a press is for.
#pragma once
#include <cstdint>

struct CpuState;

// ---- Set-up (bank $85 only unless a bank-$05 twin is listed) ----
uint32_t bank_85_909B_M0X0(CpuState *cpu);  // far: the whole set-up; DB kept
uint32_t bank_85_91DE_M1X1(CpuState *cpu);  // near: cursor positions by game type, Mode 0 layout
uint32_t bank_85_915F_M1X1(CpuState *cpu);  // near: graphics jobs, BG4 map, 256 colours, cursors
uint32_t bank_85_91B4_M0X0(CpuState *cpu);  // near: player 1's cursor placed and drawn
uint32_t bank_05_91BB_M0X0(CpuState *cpu);  // near: player 2's cursor placed and drawn
uint32_t bank_85_91BB_M0X0(CpuState *cpu);
uint32_t bank_05_91C2_M0X0(CpuState *cpu);  // near: cursor of player X placed and drawn
uint32_t bank_85_91C2_M0X0(CpuState *cpu);
uint32_t bank_85_9239_M0X0(CpuState *cpu);  // near: the screen's object list set up
uint32_t bank_85_909B(CpuState *cpu);
uint32_t bank_85_91DE(CpuState *cpu);
uint32_t bank_85_915F(CpuState *cpu);
uint32_t bank_85_91B4(CpuState *cpu);
uint32_t bank_05_91BB(CpuState *cpu);
uint32_t bank_85_91BB(CpuState *cpu);
uint32_t bank_05_91C2(CpuState *cpu);
uint32_t bank_85_91C2(CpuState *cpu);
uint32_t bank_85_9239(CpuState *cpu);

// ---- Vertical blank and tile writers ----
uint32_t bank_85_90D7_M0X0(CpuState *cpu);  // far: object tick, both players' tiles, BG2/BG3 scroll
uint32_t bank_05_96D6_M0X0(CpuState *cpu);  // VMADD := $74,X
uint32_t bank_85_96D6_M0X0(CpuState *cpu);
uint32_t bank_85_96DC_M0X0(CpuState *cpu);  // VMADD := $7E,X
uint32_t bank_05_96E2_M0X0(CpuState *cpu);  // VMDATA := $78,X, then $78,X + 1
uint32_t bank_85_96E2_M0X0(CpuState *cpu);
uint32_t bank_85_96EC_M0X0(CpuState *cpu);  // VMDATA := $84, then $84 + 1
uint32_t bank_85_96F6_M0X0(CpuState *cpu);  // VMADD := $86,X
uint32_t bank_85_96FC_M0X0(CpuState *cpu);  // four words of the list chosen by $0180,X
uint32_t bank_85_9717_M0X0(CpuState *cpu);  // $92 := VMADD := $8C,X
uint32_t bank_85_971F_M0X0(CpuState *cpu);  // the 6-by-7 block chosen by $0184,X
uint32_t bank_85_978F_M0X0(CpuState *cpu);  // VMDATA := $9A,X, then $9A,X + 1
uint32_t bank_85_90D7(CpuState *cpu);
uint32_t bank_05_96D6(CpuState *cpu);
uint32_t bank_85_96D6(CpuState *cpu);
uint32_t bank_85_96DC(CpuState *cpu);
uint32_t bank_05_96E2(CpuState *cpu);
uint32_t bank_85_96E2(CpuState *cpu);
uint32_t bank_85_96EC(CpuState *cpu);
uint32_t bank_85_96F6(CpuState *cpu);
uint32_t bank_85_96FC(CpuState *cpu);
uint32_t bank_85_9717(CpuState *cpu);
uint32_t bank_85_971F(CpuState *cpu);
uint32_t bank_85_978F(CpuState *cpu);

// ---- Per-frame entry, presses, join, scroll, confirm, exit ----
uint32_t bank_05_90B1_M0X0(CpuState *cpu);  // far: the ten steps of one frame
uint32_t bank_85_90B1_M0X0(CpuState *cpu);
uint32_t bank_05_92F9_M0X0(CpuState *cpu);  // $6A/$6C from this frame's presses, or cleared
uint32_t bank_85_92F9_M0X0(CpuState *cpu);
uint32_t bank_05_9336_M0X0(CpuState *cpu);  // one player's presses dropped by game type
uint32_t bank_85_9336_M0X0(CpuState *cpu);
uint32_t bank_05_9348_M0X0(CpuState *cpu);  // the BG2/BG3 scroll accumulators advanced
uint32_t bank_85_9348_M0X0(CpuState *cpu);
uint32_t bank_05_935B_M0X0(CpuState *cpu);  // player 2 joins on a press
uint32_t bank_85_935B_M0X0(CpuState *cpu);
uint32_t bank_85_9397_M0X0(CpuState *cpu);  // far: $93A9 with DB = $85
uint32_t bank_05_9487_M0X0(CpuState *cpu);  // confirm, lock in and cancel
uint32_t bank_85_9487_M0X0(CpuState *cpu);
uint32_t bank_05_965B_M0X0(CpuState *cpu);  // countdown once both are locked, then the exit
uint32_t bank_85_965B_M0X0(CpuState *cpu);
uint32_t bank_05_90B1(CpuState *cpu);
uint32_t bank_85_90B1(CpuState *cpu);
uint32_t bank_05_92F9(CpuState *cpu);
uint32_t bank_85_92F9(CpuState *cpu);
uint32_t bank_05_9336(CpuState *cpu);
uint32_t bank_85_9336(CpuState *cpu);
uint32_t bank_05_9348(CpuState *cpu);
uint32_t bank_85_9348(CpuState *cpu);
uint32_t bank_05_935B(CpuState *cpu);
uint32_t bank_85_935B(CpuState *cpu);
uint32_t bank_85_9397(CpuState *cpu);
uint32_t bank_05_9487(CpuState *cpu);
uint32_t bank_85_9487(CpuState *cpu);
uint32_t bank_05_965B(CpuState *cpu);
uint32_t bank_85_965B(CpuState *cpu);

// ---- Cursor movement ----
uint32_t bank_05_939F_M0X0(CpuState *cpu);  // one player's cursor moved by a new direction
uint32_t bank_85_939F_M0X0(CpuState *cpu);
uint32_t bank_05_93A9_M0X0(CpuState *cpu);  // $82: the player the press is for
uint32_t bank_85_93A9_M0X0(CpuState *cpu);
uint32_t bank_05_947D_M0X0(CpuState *cpu);  // X ^= 2, A compared with $66,X
uint32_t bank_85_947D_M0X0(CpuState *cpu);
uint32_t bank_05_939F(CpuState *cpu);
uint32_t bank_85_939F(CpuState *cpu);
uint32_t bank_05_93A9(CpuState *cpu);
uint32_t bank_85_93A9(CpuState *cpu);
uint32_t bank_05_947D(CpuState *cpu);
uint32_t bank_85_947D(CpuState *cpu);

// ---- Position highlights and sprite pass ----
uint32_t bank_05_9561_M0X0(CpuState *cpu);  // $3C := $0300, the records, the object pass
uint32_t bank_85_9561_M0X0(CpuState *cpu);
uint32_t bank_05_956E_M0X0(CpuState *cpu);  // per-player words +$2A, one flip, masks
uint32_t bank_85_956E_M0X0(CpuState *cpu);
uint32_t bank_05_958A_M0X0(CpuState *cpu);  // A := the word +$2A,X stepped $0200 away from zero
uint32_t bank_85_958A_M0X0(CpuState *cpu);
uint32_t bank_05_95A2_M0X0(CpuState *cpu);  // the word +$2A,X grown by $0200
uint32_t bank_85_95A2_M0X0(CpuState *cpu);
uint32_t bank_05_95AD_M0X0(CpuState *cpu);  // player X's record word +$2A by its state
uint32_t bank_85_95AD_M0X0(CpuState *cpu);
uint32_t bank_05_962F_M0X0(CpuState *cpu);  // bits 4-7 kept of the word +$1C of position X
uint32_t bank_85_962F_M0X0(CpuState *cpu);
uint32_t bank_05_9561(CpuState *cpu);
uint32_t bank_85_9561(CpuState *cpu);
uint32_t bank_05_956E(CpuState *cpu);
uint32_t bank_85_956E(CpuState *cpu);
uint32_t bank_05_958A(CpuState *cpu);
uint32_t bank_85_958A(CpuState *cpu);
uint32_t bank_05_95A2(CpuState *cpu);
uint32_t bank_85_95A2(CpuState *cpu);
uint32_t bank_05_95AD(CpuState *cpu);
uint32_t bank_85_95AD(CpuState *cpu);
uint32_t bank_05_962F(CpuState *cpu);
uint32_t bank_85_962F(CpuState *cpu);
