// DSP-1 perspective commands of one view: the projection ($02) that gives
// the view's raster offset, horizon line and Mode 7 centre words, the two
// horizon clamps, and the raster ($0A) loops that store the per-line Mode 7
// matrix values, 112 lines of the line tables or 96 lines of one azimuth of
// the sweep tables.
//
// The coprocessor routines wait on the status register at their block
// starts; under the frame scheduler their entries hand them to the
// interpreter, so the scheduler's timing of every transfer is the ROM's.
// They yield to the deadline at their entries and at the steps known to
// start at their addresses (the polls at $FA15, $F9A3, $F91F and $F94A,
// the results at $FA1B); the other blocks run on without a yield.
#include "game/course/view_projection.h"
#include "game/form.h"

namespace {

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

constexpr uint32_t kDspData = 0x006000;
constexpr uint32_t kDspStatus = 0x007000;

// $FA47: horizon clamps of views 0 and 1.
template <uint8_t B>
constexpr form::Target kClamps[2] = {
    variant(Rt<B>::at(0xFA4B), kM0X0, twin<B>(bank_01_FA4B_M0X0, bank_81_FA4B_M0X0)),
    variant(Rt<B>::at(0xFA54), kM0X0, twin<B>(bank_01_FA54_M0X0, bank_81_FA54_M0X0)),
};

// $F9E0, X = view index: command $02 with Fx, Fy, 0, Lfe, Les, Aas, Azs;
// then $9C = $98 + Vof, $A0 = the clamped $9C + Vva, $58 = Cx, $4C = Cx - 127,
// $5E = Cy, $52 = Cy - $9C + 1. Returns with the carry of that subtraction.
template <uint8_t B>
uint32_t projection_F9E0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF9E0, 88);
  f.sep(0x20);                        // SEP #$20
  f.lda8(0x02);                       // LDA #$02
  f.sta8(f.lng(kDspData));            // STA $006000
  f.rep(0x20);                        // REP #$20
  f.lda16(f.dpx(0x88));               // LDA $88,X   Fx
  f.sta16(f.lng(kDspData));           // STA $006000
  f.lda16(f.dpx(0x8C));               // LDA $8C,X   Fy
  f.sta16(f.lng(kDspData));
  f.lda16(0x0000);                    // LDA #$0000  Fz
  f.sta16(f.lng(kDspData));
  f.lda16(f.dpx(0x7C));               // LDA $7C,X   Lfe
  f.sta16(f.lng(kDspData));
  f.lda16(f.dpx(0x84));               // LDA $84,X   Les
  f.sta16(f.lng(kDspData));
  f.lda16(f.dpx(0x94));               // LDA $94,X   Aas
  f.sta16(f.lng(kDspData));
  f.lda16(f.dpx(0x80));               // LDA $80,X   Azs
  f.sta16(f.lng(kDspData));
wait:
  FORM_BLOCK(f, 0xFA15, 8);
  f.lda16(f.lng(kDspStatus));         // LDA $007000
  if (f.bpl()) goto wait;             // BPL $FA15
  FORM_BLOCK(f, 0xFA1B, 34);
  f.clc();                            // CLC
  f.lda16(f.dpx(0x98));               // LDA $98,X
  f.adc16(f.rd16(f.lng(kDspData)));   // ADC $006000  Vof
  f.sta16(f.dpx(0x9C));               // STA $9C,X
  f.clc();                            // CLC
  f.adc16(f.rd16(f.lng(kDspData)));   // ADC $006000  Vva
  // JSR ($FA47,X): an odd index takes the clamp of the even one below it;
  // past the two clamps the table's word runs in the interpreter.
  if (cpu->x <= 3)
    FORM_TRY(f.jsr(0xFA29, kClamps<B>[cpu->x >> 1]));
  else
    FORM_TRY(f.jsr_x(0xFA29, 0xFA47, kClamps<B>, 0));
  FORM_STEP(f, 57);  // $FA2C
  f.sta16(f.dpx(0xA0));               // STA $A0,X
  f.sec();                            // SEC
  f.lda16(f.lng(kDspData));           // LDA $006000  Cx
  f.sta16(f.dpx(0x58));               // STA $58,X
  f.adc16(0xFF80);                    // ADC #$FF80
  f.sta16(f.dpx(0x4C));               // STA $4C,X
  f.sec();                            // SEC
  f.lda16(f.lng(kDspData));           // LDA $006000  Cy
  f.sta16(f.dpx(0x5E));               // STA $5E,X
  f.sbc16(f.rd16(f.dpx(0x9C)));       // SBC $9C,X
  f.inc_a16();                        // INC A
  f.sta16(f.dpx(0x52));               // STA $52,X
  return f.rts(0xFA46);               // RTS
}

// $FA4B: a horizon line of $20 or more becomes 1.
template <uint8_t B>
uint32_t clamp0_FA4B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFA4B, 5);
  f.cmp16(0x0020);                    // CMP #$0020
  if (f.bcc()) goto done;             // BCC $FA53
  FORM_STEP(f, 3);  // $FA50
  f.lda16(0x0001);                    // LDA #$0001
done:
  FORM_STEP(f, 6);  // $FA53
  return f.rts(0xFA53);               // RTS
}

// $FA54: a horizon line of $90 or more becomes $71.
template <uint8_t B>
uint32_t clamp1_FA54(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFA54, 5);
  f.cmp16(0x0090);                    // CMP #$0090
  if (f.bcc()) goto done;             // BCC $FA5C
  FORM_STEP(f, 3);  // $FA59
  f.lda16(0x0071);                    // LDA #$0071
done:
  FORM_STEP(f, 6);  // $FA5C
  return f.rts(0xFA5C);               // RTS
}

// $F97D, after the projection of view 0 at azimuth $94 = k << 8: raster
// lines from 28 - $9C (27 - $9C when the projection left the carry clear);
// A of 96 lines to $7E:4000 + 192k, D to $7E:A000 + 192k.
template <uint8_t B>
uint32_t sweep_raster_F97D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF97D, 54);
  f.lda16(f.dp(0x94));                // LDA $94
  f.sta16(f.abs(0x4201));             // STA $4201   k to WRMPYA
  f.lda16(0x00C0);                    // LDA #$00C0
  f.sta16(f.abs(0x4203));             // STA $4203   times 192
  f.sep(0x20);                        // SEP #$20
  f.lda8(0x0A);                       // LDA #$0A
  f.sta8(f.lng(kDspData));            // STA $006000
  f.rep(0x30);                        // REP #$30
  f.lda16(0x001C);                    // LDA #$001C
  f.sbc16(f.rd16(f.dp(0x9C)));        // SBC $9C     carry of the projection
  f.sta16(f.lng(kDspData));           // STA $006000 first line
  f.lda16(f.lng(0x004216));           // LDA $004216
  f.tax();                            // TAX
  f.ldy16(0x0060);                    // LDY #$0060
wait:
  FORM_BLOCK(f, 0xF9A3, 8);
  f.lda16(f.lng(kDspStatus));         // LDA $007000
  if (f.bpl()) goto wait;             // BPL $F9A3
  FORM_STEP(f, 44);  // $F9A9
  f.lda16(f.lng(kDspData));           // LDA $006000  A
  f.sta16(f.lngx(0x7E4000));          // STA $7E4000,X
  f.lda16(f.lng(kDspData));           // LDA $006000  B, dropped
  f.lda16(f.lng(kDspData));           // LDA $006000  C, dropped
  f.lda16(f.lng(kDspData));           // LDA $006000  D
  f.sta16(f.lngx(0x7EA000));          // STA $7EA000,X
  f.inx();                            // INX
  f.inx();                            // INX
  f.dey();                            // DEY
  if (f.bne()) goto wait;             // BNE $F9A3
end:
  FORM_STEP(f, 8);  // $F9C6
  f.lda16(f.lng(kDspStatus));         // LDA $007000
  if (f.bpl()) goto end;              // BPL $F9C6
  FORM_STEP(f, 33);  // $F9CC
  f.lda16(0x8000);                    // LDA #$8000
  f.sta16(f.lng(kDspData));           // STA $006000 x 4: the raster ends
  f.sta16(f.lng(kDspData));
  f.sta16(f.lng(kDspData));
  f.sta16(f.lng(kDspData));
  return f.rts(0xF9DF);               // RTS
}

// $F907, X = view index, after the projection of that view: raster lines
// from $A0 - $9C (one less when the projection left the carry clear); the
// four values of 112 lines to the line tables. The raster is ended with the
// ready status word itself, where $F97D writes $8000.
template <uint8_t B>
uint32_t view_raster_F907(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF907, 35);
  f.sep(0x20);                        // SEP #$20
  f.lda8(0x0A);                       // LDA #$0A
  f.sta8(f.lng(kDspData));            // STA $006000
  f.rep(0x20);                        // REP #$20
  f.lda16(f.dpx(0xA0));               // LDA $A0,X
  f.sbc16(f.rd16(f.dpx(0x9C)));       // SBC $9C,X   carry of the projection
  f.sta16(f.lng(kDspData));           // STA $006000 first line
  f.ldx16(0x0000);                    // LDX #$0000
  f.ldy16(0x0070);                    // LDY #$0070
wait:
  FORM_BLOCK(f, 0xF91F, 8);
  f.lda16(f.lng(kDspStatus));         // LDA $007000
  if (f.bpl()) goto wait;             // BPL $F91F
  FORM_STEP(f, 56);  // $F925
  f.lda16(f.lng(kDspData));           // LDA $006000
  f.sta16(f.lngx(0x7E3C80));          // STA $7E3C80,X  A
  f.lda16(f.lng(kDspData));
  f.sta16(f.lngx(0x7E3D60));          // STA $7E3D60,X  B
  f.lda16(f.lng(kDspData));
  f.sta16(f.lngx(0x7E3E40));          // STA $7E3E40,X  C
  f.lda16(f.lng(kDspData));
  f.sta16(f.lngx(0x7E3F20));          // STA $7E3F20,X  D
  f.inx();                            // INX
  f.inx();                            // INX
  f.dey();                            // DEY
  if (f.bne()) goto wait;             // BNE $F91F
end:
  FORM_BLOCK(f, 0xF94A, 8);
  f.lda16(f.lng(kDspStatus));         // LDA $007000
  if (f.bpl()) goto end;              // BPL $F94A
  FORM_STEP(f, 30);  // $F950
  f.sta16(f.lng(kDspData));           // STA $006000 x 4: the status word of
  f.sta16(f.lng(kDspData));           // that poll ends the raster
  f.sta16(f.lng(kDspData));
  f.sta16(f.lng(kDspData));
  return f.rts(0xF960);               // RTS
}

}  // namespace

FORM_FUNCTION_GATED(01, F9E0, M0X0, projection_F9E0)
FORM_FUNCTION_GATED(81, F9E0, M0X0, projection_F9E0)
FORM_FUNCTION(01, FA4B, M0X0, clamp0_FA4B)
FORM_FUNCTION(81, FA4B, M0X0, clamp0_FA4B)
FORM_FUNCTION(01, FA54, M0X0, clamp1_FA54)
FORM_FUNCTION(81, FA54, M0X0, clamp1_FA54)
FORM_FUNCTION_GATED(01, F97D, M0X0, sweep_raster_F97D)
FORM_FUNCTION_GATED(81, F97D, M0X0, sweep_raster_F97D)
FORM_FUNCTION_GATED(01, F907, M0X0, view_raster_F907)
FORM_FUNCTION_GATED(81, F907, M0X0, view_raster_F907)

FORM_ALIAS(01, F9E0, bank_01_F9E0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F9E0, bank_81_F9E0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FA4B, bank_01_FA4B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FA4B, bank_81_FA4B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FA54, bank_01_FA54_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FA54, bank_81_FA54_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F97D, bank_01_F97D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F97D, bank_81_F97D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F907, bank_01_F907_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F907, bank_81_F907_M0X0, nullptr, nullptr, nullptr)
