// The scripted object timeline of ROM bank $05 (mirror banks $05 and $85).
//
// A driver, called once per pass by interpreted game code, steps one of the
// eight scripted objects, then runs down one level per object slot ($1000,
// $1100, ..., $1700): each level's dispatcher counts the pass in the slot's
// counter $40,X, steps its phase $42,X at fixed counts and jumps through its
// table to the phase handler, which works on the slot through the object
// routines and goes on to the next slot's dispatcher. The last steps move
// sprite 32 by the counter of slot $1000 and start the scene over at 1618.
//
// Every routine exists for M = 0, X = 0 only, in both banks; the far entry
// $8FD8 in bank $85 only. Tail jumps and table jumps enter the M0X0
// function they name; near calls take the variant of the live widths.
#pragma once
#include <cstdint>

struct CpuState;

// $8B7A: driver: steps one object, counts slot $1000, runs its phase handler
uint32_t bank_05_8B7A_M0X0(CpuState *cpu);
uint32_t bank_85_8B7A_M0X0(CpuState *cpu);
// $8BC2: slot $1000 phase 1: word $22 := $0120
uint32_t bank_05_8BC2_M0X0(CpuState *cpu);
uint32_t bank_85_8BC2_M0X0(CpuState *cpu);
// $8BCE: slot $1000 phase 3: word $22 := $0200
uint32_t bank_05_8BCE_M0X0(CpuState *cpu);
uint32_t bank_85_8BCE_M0X0(CpuState *cpu);
// $8BDA: slot $1000 phase 5: words $2A, $22, $86
uint32_t bank_05_8BDA_M0X0(CpuState *cpu);
uint32_t bank_85_8BDA_M0X0(CpuState *cpu);
// $8BF0: slot $1000 phase 4: word $22 := 0, word $2A advanced
uint32_t bank_05_8BF0_M0X0(CpuState *cpu);
uint32_t bank_85_8BF0_M0X0(CpuState *cpu);
// $8BFB: slot $1000 phases 2 and 6: start record, then the level of slot $1100
uint32_t bank_05_8BFB_M0X0(CpuState *cpu);
uint32_t bank_85_8BFB_M0X0(CpuState *cpu);
// $8C0D: level of slot $1100
uint32_t bank_05_8C0D_M0X0(CpuState *cpu);
uint32_t bank_85_8C0D_M0X0(CpuState *cpu);
// $8C3E: slot $1100 phases 1 and 3: word $22 := $0120
uint32_t bank_05_8C3E_M0X0(CpuState *cpu);
uint32_t bank_85_8C3E_M0X0(CpuState *cpu);
// $8C4A: slot $1100 phase 4: word $22 := $FED0, word $2A advanced
uint32_t bank_05_8C4A_M0X0(CpuState *cpu);
uint32_t bank_85_8C4A_M0X0(CpuState *cpu);
// $8C59: slot $1100 phase 2: start record, then the level of slot $1200
uint32_t bank_05_8C59_M0X0(CpuState *cpu);
uint32_t bank_85_8C59_M0X0(CpuState *cpu);
// $8C62: level of slot $1200
uint32_t bank_05_8C62_M0X0(CpuState *cpu);
uint32_t bank_85_8C62_M0X0(CpuState *cpu);
// $8CA8: slot $1200 phase 1: word $22 := $0140
uint32_t bank_05_8CA8_M0X0(CpuState *cpu);
uint32_t bank_85_8CA8_M0X0(CpuState *cpu);
// $8CB4: slot $1200 phase 6: word $22 := $0120
uint32_t bank_05_8CB4_M0X0(CpuState *cpu);
uint32_t bank_85_8CB4_M0X0(CpuState *cpu);
// $8CC0: slot $1200 phase 7: word $22 := $FEB0, word $2A advanced
uint32_t bank_05_8CC0_M0X0(CpuState *cpu);
uint32_t bank_85_8CC0_M0X0(CpuState *cpu);
// $8CCF: slot $1200 phase 2: sprite 33 at $B028
uint32_t bank_05_8CCF_M0X0(CpuState *cpu);
uint32_t bank_85_8CCF_M0X0(CpuState *cpu);
// $8CD8: slot $1200 phase 3: sprite 33 moved
uint32_t bank_05_8CD8_M0X0(CpuState *cpu);
uint32_t bank_85_8CD8_M0X0(CpuState *cpu);
// $8CDE: slot $1200 phase 4: sprite 33 at $F0E0
uint32_t bank_05_8CDE_M0X0(CpuState *cpu);
uint32_t bank_85_8CDE_M0X0(CpuState *cpu);
// $8CE7: slot $1200 phase 5: start record, then the level of slot $1300
uint32_t bank_05_8CE7_M0X0(CpuState *cpu);
uint32_t bank_85_8CE7_M0X0(CpuState *cpu);
// $8CF0: level of slot $1300
uint32_t bank_05_8CF0_M0X0(CpuState *cpu);
uint32_t bank_85_8CF0_M0X0(CpuState *cpu);
// $8D28: slot $1300 phase 1: word $22 := $0120
uint32_t bank_05_8D28_M0X0(CpuState *cpu);
uint32_t bank_85_8D28_M0X0(CpuState *cpu);
// $8D34: slot $1300 phase 3: word $22 := $0120
uint32_t bank_05_8D34_M0X0(CpuState *cpu);
uint32_t bank_85_8D34_M0X0(CpuState *cpu);
// $8D40: slot $1300 phase 4: word $22 := $FEC0, word $2A advanced
uint32_t bank_05_8D40_M0X0(CpuState *cpu);
uint32_t bank_85_8D40_M0X0(CpuState *cpu);
// $8D4F: slot $1300 phases 2 and 5: start record, $44 and $1C, then the level of slot $1400
uint32_t bank_05_8D4F_M0X0(CpuState *cpu);
uint32_t bank_85_8D4F_M0X0(CpuState *cpu);
// $8D5F: level of slot $1400
uint32_t bank_05_8D5F_M0X0(CpuState *cpu);
uint32_t bank_85_8D5F_M0X0(CpuState *cpu);
// $8D82: slot $1400 phase 1: word $22 := $0120
uint32_t bank_05_8D82_M0X0(CpuState *cpu);
uint32_t bank_85_8D82_M0X0(CpuState *cpu);
// $8D8E: slot $1400 phase 2: start record, then the level of slot $1500
uint32_t bank_05_8D8E_M0X0(CpuState *cpu);
uint32_t bank_85_8D8E_M0X0(CpuState *cpu);
// $8D97: level of slot $1500
uint32_t bank_05_8D97_M0X0(CpuState *cpu);
uint32_t bank_85_8D97_M0X0(CpuState *cpu);
// $8DBA: slot $1500 phase 1: word $22 := $0120
uint32_t bank_05_8DBA_M0X0(CpuState *cpu);
uint32_t bank_85_8DBA_M0X0(CpuState *cpu);
// $8DC6: slot $1500 phase 2: word $22 := $FEB0, word $2A advanced
uint32_t bank_05_8DC6_M0X0(CpuState *cpu);
uint32_t bank_85_8DC6_M0X0(CpuState *cpu);
// $8DDE: level of slot $1600
uint32_t bank_05_8DDE_M0X0(CpuState *cpu);
uint32_t bank_85_8DDE_M0X0(CpuState *cpu);
// $8E0F: slot $1600 phase 1: word $22 := $0120
uint32_t bank_05_8E0F_M0X0(CpuState *cpu);
uint32_t bank_85_8E0F_M0X0(CpuState *cpu);
// $8E1B: slot $1600 phase 2: word $2A, word $22, sprite 34 placed and flipped
uint32_t bank_05_8E1B_M0X0(CpuState *cpu);
uint32_t bank_85_8E1B_M0X0(CpuState *cpu);
// $8E30: slot $1600 phase 3: word $2A advanced, sprite 34 at $F0E0
uint32_t bank_05_8E30_M0X0(CpuState *cpu);
uint32_t bank_85_8E30_M0X0(CpuState *cpu);
// $8E3F: slot $1600 phase 4: start record, then the level of slot $1700
uint32_t bank_05_8E3F_M0X0(CpuState *cpu);
uint32_t bank_85_8E3F_M0X0(CpuState *cpu);
// $8E48: level of slot $1700
uint32_t bank_05_8E48_M0X0(CpuState *cpu);
uint32_t bank_85_8E48_M0X0(CpuState *cpu);
// $8E72: slot $1700 phase 1: word $22 := $0160
uint32_t bank_05_8E72_M0X0(CpuState *cpu);
uint32_t bank_85_8E72_M0X0(CpuState *cpu);
// $8E7E: slot $1700 phase 2: word $2A advanced, word $22 := $FDE0
uint32_t bank_05_8E7E_M0X0(CpuState *cpu);
uint32_t bank_85_8E7E_M0X0(CpuState *cpu);
// $8E8D: slot $1700 phase 3: start record, then the last steps
uint32_t bank_05_8E8D_M0X0(CpuState *cpu);
uint32_t bank_85_8E8D_M0X0(CpuState *cpu);
// $8E96: last steps: sprite 32 schedule and the restart at 1618
uint32_t bank_05_8E96_M0X0(CpuState *cpu);
uint32_t bank_85_8E96_M0X0(CpuState *cpu);
// $8EE6: object word $22,X := A
uint32_t bank_05_8EE6_M0X0(CpuState *cpu);
uint32_t bank_85_8EE6_M0X0(CpuState *cpu);
// $8EE9: rotating step of word $1C of the next object
uint32_t bank_05_8EE9_M0X0(CpuState *cpu);
uint32_t bank_85_8EE9_M0X0(CpuState *cpu);
// $8F0B: object word $2A,X += $0800
uint32_t bank_05_8F0B_M0X0(CpuState *cpu);
uint32_t bank_85_8F0B_M0X0(CpuState *cpu);
// $8F14: sprite 32 placed at A
uint32_t bank_05_8F14_M0X0(CpuState *cpu);
uint32_t bank_85_8F14_M0X0(CpuState *cpu);
// $8F24: sprite 32 one step left
uint32_t bank_05_8F24_M0X0(CpuState *cpu);
uint32_t bank_85_8F24_M0X0(CpuState *cpu);
// $8F2E: sprite 33 moved right, its tile every fifth call
uint32_t bank_05_8F2E_M0X0(CpuState *cpu);
uint32_t bank_85_8F2E_M0X0(CpuState *cpu);
// $8F63: sprite 34 placed at A, flipped
uint32_t bank_05_8F63_M0X0(CpuState *cpu);
uint32_t bank_85_8F63_M0X0(CpuState *cpu);
// $8F84: set-up of the eight objects and the three sprites
uint32_t bank_05_8F84_M0X0(CpuState *cpu);
uint32_t bank_85_8F84_M0X0(CpuState *cpu);
// $8FB8: object X takes the start record of object Y / 2
uint32_t bank_05_8FB8_M0X0(CpuState *cpu);
uint32_t bank_85_8FB8_M0X0(CpuState *cpu);
// $85:8FD8: far entry: set-up with data bank $85, then the object pass $81:CB44
uint32_t bank_85_8FD8_M0X0(CpuState *cpu);

// Mode-independent aliases (M0X0 runs the function, other widths the
// interpreter).
uint32_t bank_05_8B7A(CpuState *cpu);
uint32_t bank_85_8B7A(CpuState *cpu);
uint32_t bank_05_8BC2(CpuState *cpu);
uint32_t bank_85_8BC2(CpuState *cpu);
uint32_t bank_05_8BCE(CpuState *cpu);
uint32_t bank_85_8BCE(CpuState *cpu);
uint32_t bank_05_8BDA(CpuState *cpu);
uint32_t bank_85_8BDA(CpuState *cpu);
uint32_t bank_05_8BF0(CpuState *cpu);
uint32_t bank_85_8BF0(CpuState *cpu);
uint32_t bank_05_8BFB(CpuState *cpu);
uint32_t bank_85_8BFB(CpuState *cpu);
uint32_t bank_05_8C0D(CpuState *cpu);
uint32_t bank_85_8C0D(CpuState *cpu);
uint32_t bank_05_8C3E(CpuState *cpu);
uint32_t bank_85_8C3E(CpuState *cpu);
uint32_t bank_05_8C4A(CpuState *cpu);
uint32_t bank_85_8C4A(CpuState *cpu);
uint32_t bank_05_8C59(CpuState *cpu);
uint32_t bank_85_8C59(CpuState *cpu);
uint32_t bank_05_8C62(CpuState *cpu);
uint32_t bank_85_8C62(CpuState *cpu);
uint32_t bank_05_8CA8(CpuState *cpu);
uint32_t bank_85_8CA8(CpuState *cpu);
uint32_t bank_05_8CB4(CpuState *cpu);
uint32_t bank_85_8CB4(CpuState *cpu);
uint32_t bank_05_8CC0(CpuState *cpu);
uint32_t bank_85_8CC0(CpuState *cpu);
uint32_t bank_05_8CCF(CpuState *cpu);
uint32_t bank_85_8CCF(CpuState *cpu);
uint32_t bank_05_8CD8(CpuState *cpu);
uint32_t bank_85_8CD8(CpuState *cpu);
uint32_t bank_05_8CDE(CpuState *cpu);
uint32_t bank_85_8CDE(CpuState *cpu);
uint32_t bank_05_8CE7(CpuState *cpu);
uint32_t bank_85_8CE7(CpuState *cpu);
uint32_t bank_05_8CF0(CpuState *cpu);
uint32_t bank_85_8CF0(CpuState *cpu);
uint32_t bank_05_8D28(CpuState *cpu);
uint32_t bank_85_8D28(CpuState *cpu);
uint32_t bank_05_8D34(CpuState *cpu);
uint32_t bank_85_8D34(CpuState *cpu);
uint32_t bank_05_8D40(CpuState *cpu);
uint32_t bank_85_8D40(CpuState *cpu);
uint32_t bank_05_8D4F(CpuState *cpu);
uint32_t bank_85_8D4F(CpuState *cpu);
uint32_t bank_05_8D5F(CpuState *cpu);
uint32_t bank_85_8D5F(CpuState *cpu);
uint32_t bank_05_8D82(CpuState *cpu);
uint32_t bank_85_8D82(CpuState *cpu);
uint32_t bank_05_8D8E(CpuState *cpu);
uint32_t bank_85_8D8E(CpuState *cpu);
uint32_t bank_05_8D97(CpuState *cpu);
uint32_t bank_85_8D97(CpuState *cpu);
uint32_t bank_05_8DBA(CpuState *cpu);
uint32_t bank_85_8DBA(CpuState *cpu);
uint32_t bank_05_8DC6(CpuState *cpu);
uint32_t bank_85_8DC6(CpuState *cpu);
uint32_t bank_05_8DDE(CpuState *cpu);
uint32_t bank_85_8DDE(CpuState *cpu);
uint32_t bank_05_8E0F(CpuState *cpu);
uint32_t bank_85_8E0F(CpuState *cpu);
uint32_t bank_05_8E1B(CpuState *cpu);
uint32_t bank_85_8E1B(CpuState *cpu);
uint32_t bank_05_8E30(CpuState *cpu);
uint32_t bank_85_8E30(CpuState *cpu);
uint32_t bank_05_8E3F(CpuState *cpu);
uint32_t bank_85_8E3F(CpuState *cpu);
uint32_t bank_05_8E48(CpuState *cpu);
uint32_t bank_85_8E48(CpuState *cpu);
uint32_t bank_05_8E72(CpuState *cpu);
uint32_t bank_85_8E72(CpuState *cpu);
uint32_t bank_05_8E7E(CpuState *cpu);
uint32_t bank_85_8E7E(CpuState *cpu);
uint32_t bank_05_8E8D(CpuState *cpu);
uint32_t bank_85_8E8D(CpuState *cpu);
uint32_t bank_05_8E96(CpuState *cpu);
uint32_t bank_85_8E96(CpuState *cpu);
uint32_t bank_05_8EE6(CpuState *cpu);
uint32_t bank_85_8EE6(CpuState *cpu);
uint32_t bank_05_8EE9(CpuState *cpu);
uint32_t bank_85_8EE9(CpuState *cpu);
uint32_t bank_05_8F0B(CpuState *cpu);
uint32_t bank_85_8F0B(CpuState *cpu);
uint32_t bank_05_8F14(CpuState *cpu);
uint32_t bank_85_8F14(CpuState *cpu);
uint32_t bank_05_8F24(CpuState *cpu);
uint32_t bank_85_8F24(CpuState *cpu);
uint32_t bank_05_8F2E(CpuState *cpu);
uint32_t bank_85_8F2E(CpuState *cpu);
uint32_t bank_05_8F63(CpuState *cpu);
uint32_t bank_85_8F63(CpuState *cpu);
uint32_t bank_05_8F84(CpuState *cpu);
uint32_t bank_85_8F84(CpuState *cpu);
uint32_t bank_05_8FB8(CpuState *cpu);
uint32_t bank_85_8FB8(CpuState *cpu);
uint32_t bank_85_8FD8(CpuState *cpu);
