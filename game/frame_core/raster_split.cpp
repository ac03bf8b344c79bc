// The raster split of two-part screens: one routine per timer interrupt,
// picked by the interrupt entry code from the split state dp $D0, each
// setting the next interrupt's line (VTIMEL) and the next state:
//   2: line 107, forced blank and the lower half's registers and sprites
//   4: line 114, display back on
//   8: line 211, re-arm and the countdown byte $0E8C
//   10: line 219, forced blank, HDMA off, the upper half's sprites and
//       palette for the next frame.
// Registers and low-RAM values are reached through the data bank; D is 0.
//
// The three routines that wait for horizontal blank run natively only
// outside the frame scheduler's slices; under the slices their entry yields
// at once and the interpreter runs them.
#include "game/form.h"
#include "game/frame_core/frame_core.h"
#include "game/frame_core/screens.h"

using form::kM0X0;
using form::kM1X1;
using form::Rt;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
constexpr form::Target kArm = variant(Rt<B>::at(0x8B22), kM1X1, bank_80_8B22_M1X1);
template <uint8_t B>
constexpr form::Target kLowerScroll = variant(Rt<B>::at(0x8709), kM1X1, twin<B>(bank_00_8709_M1X1, bank_80_8709_M1X1));
template <uint8_t B>
constexpr form::Target kColourMath = variant(Rt<B>::at(0x8BBF), kM1X1, twin<B>(bank_00_8BBF_M1X1, bank_80_8BBF_M1X1));
template <uint8_t B>
constexpr form::Target kSecondOam = variant(Rt<B>::at(0x947A), kM1X1, twin<B>(bank_00_947A_M1X1, bank_80_947A_M1X1));
template <uint8_t B>
constexpr form::Target kFirstOam = variant(Rt<B>::at(0x946E), kM0X0, twin<B>(bank_00_946E_M0X0, bank_80_946E_M0X0));
template <uint8_t B>
constexpr form::Target kPalette = variant(Rt<B>::at(0x83C9), kM0X0, twin<B>(bank_00_83C9_M0X0, bank_80_83C9_M0X0));

// $8B1E: far entry of the arming routine.
template <uint8_t B>
uint32_t arm_far_8B1E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B1E, 6);
  FORM_TRY(f.jsr(0x8B1E, kArm<B>));                    // JSR $8B22
  FORM_BLOCK(f, 0x8B21, 6);
  return f.rtl(0x8B21);                                // RTL
}

// $8B22: state 2, the first interrupt at line 107, timer interrupts on.
template <uint8_t B>
uint32_t arm_8B22(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B22, 31);
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.dp(0xD0));                                  // STA $D0
  f.lda8(0xC0);                                        // LDA #$C0
  f.sta8(f.dp(0xD4));                                  // STA $D4
  f.sta8(f.dp(0xD6));                                  // STA $D6
  f.lda8(0xB1);                                        // LDA #$B1
  f.sta8(f.abs(0x4200));                               // STA $4200   NMI, H/V timer, auto joypad
  f.lda8(0x6B);                                        // LDA #$6B
  f.sta8(f.abs(0x4209));                               // STA $4209   line 107
  return f.rts(0x8B36);                                // RTS
}

// $8B36: the return of $8B22 as an entry of its own.
template <uint8_t B>
uint32_t lone_return_8B36(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B36, 6);
  return f.rts(0x8B36);                                // RTS
}

// $8B37, state 2 at line 107: forced blank, sprite base, line 114, the
// lower half's M7SEL, backdrop, scroll, colour math and sprites.
template <uint8_t B>
uint32_t split_line107_8B37(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B37, 6);
  f.ldx8(0x0A);                                        // LDX #$0A
  f.ldy8(0x80);                                        // LDY #$80
  f.lda8(0x40);                                        // LDA #$40
hblank_wait:                                           // wait for horizontal blank
  FORM_BLOCK(f, 0x8B3D, 6);
  f.bit8(f.abs(0x4212));                               // BIT $4212
  if (f.beq()) goto hblank_wait;                       // BEQ $8B3D
  FORM_BLOCK(f, 0x8B42, 32);
  f.sty8(f.abs(0x2100));                               // STY $2100   forced blank
  f.stx8(f.abs(0x2101));                               // STX $2101   OBSEL
  f.lda8(0x72);                                        // LDA #$72
  f.sta8(f.abs(0x4209));                               // STA $4209   line 114
  f.lda8(f.dp(0xD6));                                  // LDA $D6
  f.sta8(f.abs(0x211A));                               // STA $211A   M7SEL
  f.lda8(0x04);                                        // LDA #$04
  f.sta8(f.dp(0xD0));                                  // STA $D0
  f.lda8(f.abs(0x0FDA));                               // LDA $0FDA
  if (f.beq()) goto scroll;                            // BEQ $8B67
  FORM_BLOCK(f, 0x8B5B, 16);
  f.stz8(f.abs(0x2121));                               // STZ $2121   colour 0
  f.sta8(f.abs(0x2122));                               // STA $2122
  f.lda8(f.abs(0x0FDB));                               // LDA $0FDB
  f.sta8(f.abs(0x2122));                               // STA $2122
scroll:
  FORM_BLOCK(f, 0x8B67, 6);
  FORM_TRY(f.jsr(0x8B67, kLowerScroll<B>));            // JSR $8709
  FORM_BLOCK(f, 0x8B6A, 8);
  f.ldx8(0x01);                                        // LDX #$01
  FORM_TRY(f.jsr(0x8B6C, kColourMath<B>));             // JSR $8BBF
  FORM_BLOCK(f, 0x8B6F, 6);
  FORM_TRY(f.jsr(0x8B6F, kSecondOam<B>));              // JSR $947A
  FORM_BLOCK(f, 0x8B72, 6);
  return f.rts(0x8B72);                                // RTS
}

// $8B73, state 4 at line 114: the display as the fade left it.
template <uint8_t B>
uint32_t split_line114_8B73(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B73, 6);
  f.ldx8(f.abs(0x0161));                               // LDX $0161
  f.lda8(0x40);                                        // LDA #$40
hblank_wait:                                           // wait for horizontal blank
  FORM_BLOCK(f, 0x8B78, 6);
  f.bit8(f.abs(0x4212));                               // BIT $4212
  if (f.beq()) goto hblank_wait;                       // BEQ $8B78
  FORM_BLOCK(f, 0x8B7D, 21);
  f.stx8(f.abs(0x2100));                               // STX $2100
  f.lda8(0x08);                                        // LDA #$08
  f.sta8(f.dp(0xD0));                                  // STA $D0
  f.lda8(0xD3);                                        // LDA #$D3
  f.sta8(f.abs(0x4209));                               // STA $4209   line 211
  return f.rts(0x8B89);                                // RTS
}

// $8B8F, state 8 at line 211: re-arm only, and one count off $0E8C.
template <uint8_t B>
uint32_t split_line211_8B8F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B8F, 23);
  f.lda8(0x0A);                                        // LDA #$0A
  f.sta8(f.dp(0xD0));                                  // STA $D0
  f.lda8(0xDB);                                        // LDA #$DB
  f.sta8(f.abs(0x4209));                               // STA $4209   line 219
  f.dec8(f.abs(0x0E8C));                               // DEC $0E8C
  return f.rts(0x8B9B);                                // RTS
}

// $8B9C, state 10 at line 219: forced blank, HDMA off, line 107 of the next
// frame, the upper half's sprites and the palette.
template <uint8_t B>
uint32_t split_line219_8B9C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B9C, 4);
  f.ldx8(0x80);                                        // LDX #$80
  f.lda8(0x40);                                        // LDA #$40
hblank_wait:                                           // wait for horizontal blank
  FORM_BLOCK(f, 0x8BA0, 6);
  f.bit8(f.abs(0x4212));                               // BIT $4212
  if (f.beq()) goto hblank_wait;                       // BEQ $8BA0
  FORM_BLOCK(f, 0x8BA5, 28);
  f.stx8(f.abs(0x2100));                               // STX $2100   forced blank
  f.stz8(f.abs(0x420C));                               // STZ $420C   HDMA off
  f.lda8(0x02);                                        // LDA #$02
  f.sta8(f.dp(0xD0));                                  // STA $D0
  f.lda8(0x6B);                                        // LDA #$6B
  f.sta8(f.abs(0x4209));                               // STA $4209   line 107
  f.rep(0x30);                                         // REP #$30
  FORM_TRY(f.jsr(0x8BB6, kFirstOam<B>));               // JSR $946E
  FORM_BLOCK(f, 0x8BB9, 6);
  FORM_TRY(f.jsr(0x8BB9, kPalette<B>));                // JSR $83C9
  FORM_BLOCK(f, 0x8BBC, 9);
  f.sep(0x30);                                         // SEP #$30
  return f.rts(0x8BBE);                                // RTS
}

// $8709: the lower half's scroll and Mode 7 centre registers from the
// third word of each shadow group (X = 4); BG2's vertical scroll is $60
// when dp $A6 is 2, else the table byte at $8779.
template <uint8_t B>
uint32_t lower_scroll_8709(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8709, 9);
  f.ldx8(0x04);                                        // LDX #$04
  f.lda8(f.dp(0xA6));                                  // LDA $A6
  f.cmp8(0x02);                                        // CMP #$02
  if (f.bne()) goto from_table;                        // BNE $8715
  FORM_BLOCK(f, 0x8711, 5);
  f.lda8(0x60);                                        // LDA #$60
  goto write;                                          // BRA $8718
from_table:
  FORM_BLOCK(f, 0x8715, 4);
  f.lda8(f.abx(0x8775));                               // LDA $8775,X
write:
  FORM_BLOCK(f, 0x8718, 150);
  f.sta8(f.abs(0x2110));                               // STA $2110   BG2VOFS
  f.stz8(f.abs(0x2110));                               // STZ $2110
  f.lda8(f.dpx(0x4C));                                 // LDA $4C,X
  f.sta8(f.abs(0x210D));                               // STA $210D   BG1HOFS
  f.lda8(f.dpx(0x4D));                                 // LDA $4D,X
  f.sta8(f.abs(0x210D));                               // STA $210D
  f.lda8(f.dpx(0x52));                                 // LDA $52,X
  f.sta8(f.abs(0x210E));                               // STA $210E   BG1VOFS
  f.lda8(f.dpx(0x53));                                 // LDA $53,X
  f.sta8(f.abs(0x210E));                               // STA $210E
  f.lda8(f.dpx(0x58));                                 // LDA $58,X
  f.sta8(f.abs(0x211F));                               // STA $211F   M7X
  f.lda8(f.dpx(0x59));                                 // LDA $59,X
  f.sta8(f.abs(0x211F));                               // STA $211F
  f.lda8(f.dpx(0x5E));                                 // LDA $5E,X
  f.sta8(f.abs(0x2120));                               // STA $2120   M7Y
  f.lda8(f.dpx(0x5F));                                 // LDA $5F,X
  f.sta8(f.abs(0x2120));                               // STA $2120
  f.stz8(f.abs(0x210F));                               // STZ $210F   BG2HOFS
  f.stz8(f.abs(0x210F));                               // STZ $210F
  f.lda8(f.dpx(0x64));                                 // LDA $64,X
  f.sta8(f.abs(0x2111));                               // STA $2111   BG3HOFS
  f.lda8(f.dpx(0x65));                                 // LDA $65,X
  f.sta8(f.abs(0x2111));                               // STA $2111
  f.lda8(f.dpx(0x6A));                                 // LDA $6A,X
  f.sta8(f.abs(0x2112));                               // STA $2112   BG3VOFS
  f.lda8(f.dpx(0x6B));                                 // LDA $6B,X
  f.sta8(f.abs(0x2112));                               // STA $2112
  f.lda8(f.dpx(0x70));                                 // LDA $70,X
  f.sta8(f.abs(0x2113));                               // STA $2113   BG4HOFS
  f.lda8(f.dpx(0x71));                                 // LDA $71,X
  f.sta8(f.abs(0x2113));                               // STA $2113
  f.lda8(f.dpx(0x76));                                 // LDA $76,X
  f.sta8(f.abs(0x2114));                               // STA $2114   BG4VOFS
  f.lda8(f.dpx(0x77));                                 // LDA $77,X
  f.sta8(f.abs(0x2114));                               // STA $2114
  return f.rts(0x8774);                                // RTS
}

// $8BBF: the colour-math registers of screen half X (0 upper, 1 lower).
template <uint8_t B>
uint32_t colour_math_8BBF(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8BBF, 62);
  f.lda8(f.abx(0x016A));                               // LDA $016A,X
  f.sta8(f.abs(0x2131));                               // STA $2131   CGADSUB
  f.lda8(f.abx(0x016C));                               // LDA $016C,X
  f.sta8(f.abs(0x2132));                               // STA $2132   COLDATA
  f.lda8(f.abx(0x016E));                               // LDA $016E,X
  f.sta8(f.abs(0x2132));                               // STA $2132
  f.lda8(f.abx(0x0170));                               // LDA $0170,X
  f.sta8(f.abs(0x2132));                               // STA $2132
  f.lda8(f.abx(0x0108));                               // LDA $0108,X
  f.sta8(f.abs(0x2125));                               // STA $2125   WOBJSEL
  f.lda8(f.abx(0x014E));                               // LDA $014E,X
  f.sta8(f.abs(0x212E));                               // STA $212E   TMW
  f.lda8(f.abx(0x017A));                               // LDA $017A,X
  f.sta8(f.abs(0x2130));                               // STA $2130   CGWSEL
  return f.rts(0x8BE9);                                // RTS
}

}  // namespace

FORM_FUNCTION(80, 8B1E, M1X1, arm_far_8B1E)
FORM_FUNCTION(80, 8B22, M1X1, arm_8B22)
FORM_FUNCTION(00, 8B36, M1X1, lone_return_8B36)
FORM_FUNCTION(80, 8B36, M1X1, lone_return_8B36)
FORM_FUNCTION_GATED(00, 8B37, M1X1, split_line107_8B37)
FORM_FUNCTION_GATED(80, 8B37, M1X1, split_line107_8B37)
FORM_FUNCTION_GATED(00, 8B73, M1X1, split_line114_8B73)
FORM_FUNCTION_GATED(80, 8B73, M1X1, split_line114_8B73)
FORM_FUNCTION(00, 8B8F, M1X1, split_line211_8B8F)
FORM_FUNCTION(80, 8B8F, M1X1, split_line211_8B8F)
FORM_FUNCTION_GATED(00, 8B9C, M1X1, split_line219_8B9C)
FORM_FUNCTION_GATED(80, 8B9C, M1X1, split_line219_8B9C)
FORM_FUNCTION(00, 8709, M1X1, lower_scroll_8709)
FORM_FUNCTION(80, 8709, M1X1, lower_scroll_8709)
FORM_FUNCTION(00, 8BBF, M1X1, colour_math_8BBF)
FORM_FUNCTION(80, 8BBF, M1X1, colour_math_8BBF)

FORM_ALIAS(80, 8B1E, nullptr, nullptr, nullptr, bank_80_8B1E_M1X1)
FORM_ALIAS(80, 8B22, nullptr, nullptr, nullptr, bank_80_8B22_M1X1)
FORM_ALIAS(00, 8B36, nullptr, nullptr, nullptr, bank_00_8B36_M1X1)
FORM_ALIAS(80, 8B36, nullptr, nullptr, nullptr, bank_80_8B36_M1X1)
FORM_ALIAS(00, 8B37, nullptr, nullptr, nullptr, bank_00_8B37_M1X1)
FORM_ALIAS(80, 8B37, nullptr, nullptr, nullptr, bank_80_8B37_M1X1)
FORM_ALIAS(00, 8B73, nullptr, nullptr, nullptr, bank_00_8B73_M1X1)
FORM_ALIAS(80, 8B73, nullptr, nullptr, nullptr, bank_80_8B73_M1X1)
FORM_ALIAS(00, 8B8F, nullptr, nullptr, nullptr, bank_00_8B8F_M1X1)
FORM_ALIAS(80, 8B8F, nullptr, nullptr, nullptr, bank_80_8B8F_M1X1)
FORM_ALIAS(00, 8B9C, nullptr, nullptr, nullptr, bank_00_8B9C_M1X1)
FORM_ALIAS(80, 8B9C, nullptr, nullptr, nullptr, bank_80_8B9C_M1X1)
FORM_ALIAS(00, 8709, nullptr, nullptr, nullptr, bank_00_8709_M1X1)
FORM_ALIAS(80, 8709, nullptr, nullptr, nullptr, bank_80_8709_M1X1)
FORM_ALIAS(00, 8BBF, nullptr, nullptr, nullptr, bank_00_8BBF_M1X1)
FORM_ALIAS(80, 8BBF, nullptr, nullptr, nullptr, bank_80_8BBF_M1X1)
