// The brightness fade stepper: one step of the fade in the fade word dp $48
// by the step $015E, the result in the brightness word $0160, whose high
// byte $0161 goes to INIDISP. 8.8 fixed point; bit 15 of the fade word
// marks a fade-out, which ends in a forced blank ($80); a fade-in ends at
// brightness 15. With no fade running the call only refreshes INIDISP.
// The routine yields only at its own address; the blocks after it charge
// their time without a deadline test (addresses in the comments are those
// of the listing).
#include "game/form.h"
#include "game/frame_core/input.h"

using form::Rt;

namespace {

template <uint8_t B>
uint32_t fade_step_B181(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB181, 6);
  f.lda16(f.dp(0x48));                                 // LDA $48
  if (f.beq()) goto show;                              // BEQ $B1B3
  FORM_STEP(f, 2);  // $B185
  if (f.bpl()) goto fade_in;                           // BPL $B19E
  FORM_STEP(f, 12);  // $B187
  f.sec();                                             // SEC
  f.sbc16(f.abs(0x015E));                              // SBC $015E
  f.cmp16(0x8000);                                     // CMP #$8000
  if (f.bcc()) goto out_done;                          // BCC $B197
  FORM_STEP(f, 10);  // $B190
  f.sta16(f.dp(0x48));                                 // STA $48
  f.and16(0x7FFF);                                     // AND #$7FFF
  goto store;                                          // BRA $B1B0
out_done:
  FORM_STEP(f, 10);  // $B197
  f.stz16(f.dp(0x48));                                 // STZ $48       fade-out ends
  f.lda16(0x8000);                                     // LDA #$8000    forced blank
  goto store;                                          // BRA $B1B0
fade_in:
  FORM_STEP(f, 12);  // $B19E
  f.clc();                                             // CLC
  f.adc16(f.abs(0x015E));                              // ADC $015E
  f.cmp16(0x0F00);                                     // CMP #$0F00
  if (f.bcs()) goto in_done;                           // BCS $B1AB
  FORM_STEP(f, 7);  // $B1A7
  f.sta16(f.dp(0x48));                                 // STA $48
  goto store;                                          // BRA $B1B0
in_done:
  FORM_STEP(f, 7);  // $B1AB
  f.stz16(f.dp(0x48));                                 // STZ $48       fade-in ends
  f.lda16(0x0F00);                                     // LDA #$0F00    brightness 15
store:
  FORM_STEP(f, 5);  // $B1B0
  f.sta16(f.abs(0x0160));                              // STA $0160
show:
  FORM_STEP(f, 20);  // $B1B3
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abs(0x0161));                               // LDA $0161
  f.sta8(f.abs(0x2100));                               // STA $2100     INIDISP
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xB1BD);                                // RTS
}

}  // namespace

FORM_FUNCTION(00, B181, M0X0, fade_step_B181)
FORM_FUNCTION(80, B181, M0X0, fade_step_B181)

FORM_ALIAS(00, B181, bank_00_B181_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(80, B181, bank_80_B181_M0X0, nullptr, nullptr, nullptr)
