// Perspective set-up at mode start: the DSP-1 reset, and the driver that
// loads view 0's parameters, sweeps 128 azimuths through the coprocessor
// into the sweep tables and finishes with the fixed view's line tables.
//
// The routines yield to the deadline at their entries, their loop heads and
// the steps known to start at their addresses ($E3F0, $F7E6, $F7F4, $F966,
// $F97C, $FB8F); the blocks after their calls run on without a yield.
#include "game/course/view_projection.h"
#include "game/form.h"

namespace {

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

template <uint8_t B>
constexpr form::Target kViewLoad = variant(Rt<B>::at(0xFB4F), kM0X0, twin<B>(bank_01_FB4F_M0X0, bank_81_FB4F_M0X0));
template <uint8_t B>
constexpr form::Target kSweep = variant(Rt<B>::at(0xF964), kM0X0, twin<B>(bank_01_F964_M0X0, bank_81_F964_M0X0));
template <uint8_t B>
constexpr form::Target kFixedView = variant(Rt<B>::at(0xFB7E), kM0X0, twin<B>(bank_01_FB7E_M0X0, bank_81_FB7E_M0X0));
template <uint8_t B>
constexpr form::Target kProjection =
    variant(Rt<B>::at(0xF9E0), kM0X0, twin<B>(bank_01_F9E0_M0X0, bank_81_F9E0_M0X0));
template <uint8_t B>
constexpr form::Target kSweepRaster =
    variant(Rt<B>::at(0xF97D), kM0X0, twin<B>(bank_01_F97D_M0X0, bank_81_F97D_M0X0));
template <uint8_t B>
constexpr form::Target kViewRaster =
    variant(Rt<B>::at(0xF907), kM0X0, twin<B>(bank_01_F907_M0X0, bank_81_F907_M0X0));

// $E3EA: 128 bytes of $80 (the command without parameters or results) to
// the DSP-1 data register bring it back to waiting for a command from any
// half-sent command or pending results.
template <uint8_t B>
uint32_t dsp_reset_E3EA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3EA, 7);
  f.sep(0x30);                    // SEP #$30
  f.ldx8(0x80);                   // LDX #$80
  f.lda8(0x80);                   // LDA #$80
loop:
  FORM_BLOCK(f, 0xE3F0, 9);
  f.sta8(f.lng(0x006000));        // STA $006000
  f.dex();                        // DEX
  if (f.bne()) goto loop;         // BNE $E3F0
  FORM_STEP(f, 9);  // $E3F7
  f.rep(0x30);                    // REP #$30
  return f.rts(0xE3F9);           // RTS
}

// $F7E1: nothing while $0140 is set; else view 0 (kind 0) through the
// sweep, then the fixed view.
template <uint8_t B>
uint32_t perspective_F7E1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF7E1, 7);
  f.lda16(f.abs(0x0140));         // LDA $0140
  if (f.bne()) goto done;         // BNE $F7F4
  FORM_BLOCK(f, 0xF7E6, 13);
  f.ldx16(0x0000);                // LDX #$0000
  f.stx16(f.dp(0xA4));            // STX $A4
  FORM_TRY(f.jsr(0xF7EB, kViewLoad<B>));
  FORM_STEP(f, 6);  // $F7EE
  FORM_TRY(f.jsr(0xF7EE, kSweep<B>));
  FORM_STEP(f, 6);  // $F7F1
  FORM_TRY(f.jsr(0xF7F1, kFixedView<B>));
done:
  FORM_BLOCK(f, 0xF7F4, 6);
  return f.rts(0xF7F4);           // RTS
}

// $FB4F, X = view index: the six words of the record that the view kind
// picks from the table at $FB98, with the per-view corrections at $FB90 and
// $FB94; azimuth 0.
template <uint8_t B>
uint32_t view_load_FB4F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFB4F, 97);
  f.ldy16(f.dpx(0xA4));           // LDY $A4,X
  f.lda16(f.aby(0xFB98));         // LDA $FB98,Y
  f.tay();                        // TAY
  f.lda16(f.aby(0x0000));         // LDA $0000,Y
  f.sta16(f.dpx(0x7C));           // STA $7C,X
  f.lda16(f.aby(0x0002));         // LDA $0002,Y
  f.sta16(f.dpx(0x80));           // STA $80,X
  f.lda16(f.aby(0x0004));         // LDA $0004,Y
  f.sta16(f.dpx(0x84));           // STA $84,X
  f.lda16(f.aby(0x0006));         // LDA $0006,Y
  f.clc();                        // CLC
  f.adc16(f.rd16(f.abx(0xFB90))); // ADC $FB90,X
  f.sta16(f.dpx(0x98));           // STA $98,X
  f.lda16(f.aby(0x0008));         // LDA $0008,Y
  f.sta16(f.dpx(0x88));           // STA $88,X
  f.lda16(f.aby(0x000A));         // LDA $000A,Y
  f.sec();                        // SEC
  f.sbc16(f.rd16(f.abx(0xFB94))); // SBC $FB94,X
  f.sta16(f.dpx(0x8C));           // STA $8C,X
  f.stz16(f.dpx(0x94));           // STZ $94,X
  return f.rts(0xFB7D);           // RTS
}

// $F964: view 0 projected and rastered for the azimuths $0000 to $7F00.
template <uint8_t B>
uint32_t sweep_F964(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF964, 4);
  f.stz16(f.dp(0x94));            // STZ $94
loop:
  FORM_BLOCK(f, 0xF966, 9);
  f.ldx16(0x0000);                // LDX #$0000
  FORM_TRY(f.jsr(0xF969, kProjection<B>));
  FORM_STEP(f, 6);  // $F96C
  FORM_TRY(f.jsr(0xF96C, kSweepRaster<B>));
  FORM_STEP(f, 18);  // $F96F
  f.lda16(f.dp(0x94));            // LDA $94
  f.clc();                        // CLC
  f.adc16(0x0100);                // ADC #$0100
  f.sta16(f.dp(0x94));            // STA $94
  f.cmp16(0x8000);                // CMP #$8000
  if (f.bne()) goto loop;         // BNE $F966
  FORM_BLOCK(f, 0xF97C, 6);
  return f.rts(0xF97C);           // RTS
}

// $FB7E: view 0 takes the fixed view's record (kind 6) and fills the line
// tables.
template <uint8_t B>
uint32_t fixed_view_FB7E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFB7E, 16);
  f.lda16(0x0006);                // LDA #$0006
  f.sta16(f.dp(0xA4));            // STA $A4
  f.ldx16(0x0000);                // LDX #$0000
  FORM_TRY(f.jsr(0xFB86, kViewLoad<B>));
  FORM_STEP(f, 6);  // $FB89
  FORM_TRY(f.jsr(0xFB89, kProjection<B>));
  FORM_STEP(f, 6);  // $FB8C
  FORM_TRY(f.jsr(0xFB8C, kViewRaster<B>));
  FORM_BLOCK(f, 0xFB8F, 6);
  return f.rts(0xFB8F);           // RTS
}

}  // namespace

FORM_FUNCTION(01, E3EA, M0X0, dsp_reset_E3EA)
FORM_FUNCTION(81, E3EA, M0X0, dsp_reset_E3EA)
FORM_FUNCTION(01, F7E1, M0X0, perspective_F7E1)
FORM_FUNCTION(81, F7E1, M0X0, perspective_F7E1)
FORM_FUNCTION(01, FB4F, M0X0, view_load_FB4F)
FORM_FUNCTION(81, FB4F, M0X0, view_load_FB4F)
FORM_FUNCTION(01, F964, M0X0, sweep_F964)
FORM_FUNCTION(81, F964, M0X0, sweep_F964)
FORM_FUNCTION(01, FB7E, M0X0, fixed_view_FB7E)
FORM_FUNCTION(81, FB7E, M0X0, fixed_view_FB7E)

FORM_ALIAS(01, E3EA, bank_01_E3EA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E3EA, bank_81_E3EA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F7E1, bank_01_F7E1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F7E1, bank_81_F7E1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FB4F, bank_01_FB4F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FB4F, bank_81_FB4F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F964, bank_01_F964_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F964, bank_81_F964_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FB7E, bank_01_FB7E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FB7E, bank_81_FB7E_M0X0, nullptr, nullptr, nullptr)
