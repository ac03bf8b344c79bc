// Menu cursor and choice routines (bank $05; $8730 and the cursor step
// pair also for $85), all with 8-bit registers. The step pair moves the
// cursor sprite (y at $0301) 16 pixels and asks for sound $2C. The four
// choice routines pull a code byte pushed before they are entered: $04
// (Down) and $20 (Select) step their choice of dp $85 forward, $08 (Up)
// back, anything else does nothing. $8B2C sets or clears the left/right
// sub-choice from Left or Right alone in the accepted presses and moves
// the sub-choice's two sprites.
#include "game/form.h"
#include "game/menus/menu_screen.h"
#include "game/sound/sound.h"

using form::kM1X1;
using form::Rt;
using form::SplitReturnRules;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

constexpr form::Target kSoundRequest = {0x81F5A7, {bank_81_F5A7_M0X0, bank_81_F5A7_M0X1, nullptr, nullptr}};

template <uint8_t B>
constexpr form::Target kDown = variant(Frame<B>::at(0x8844), kM1X1, twin<B>(bank_05_8844_M1X1, bank_85_8844_M1X1));
template <uint8_t B>
constexpr form::Target kUp = variant(Frame<B>::at(0x8850), kM1X1, twin<B>(bank_05_8850_M1X1, bank_85_8850_M1X1));

// $8859 on: sound $2C with a 16-bit accumulator, then back to 8 bits.
template <class F>
uint32_t cursor_sound_8859(F &f) {
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x002C);                                     // LDA #$002C
  FORM_TRY(f.jsl(0x885E, kSoundRequest));              // JSL $81F5A7
  FORM_BLOCK(f, 0x8862, 9);
  f.sep(0x20);                                         // SEP #$20
  return f.rts(0x8864);                                // RTS
}

template <uint8_t B>
uint32_t down_8844(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x8844, 15);
  f.lda8(f.abs(0x0301));                               // LDA $0301
  f.clc();                                             // CLC
  f.adc8(0x10);                                        // ADC #$10
  f.sta8(f.abs(0x0301));                               // STA $0301
  FORM_BLOCK(f, 0x8859, 14);                           // JMP $8859
  return cursor_sound_8859(f);
}

// $8850 runs on into $8859 within one block.
template <uint8_t B>
uint32_t up_8850(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x8850, 26);
  f.lda8(f.abs(0x0301));                               // LDA $0301
  f.sec();                                             // SEC
  f.sbc8(0x10);                                        // SBC #$10
  f.sta8(f.abs(0x0301));                               // STA $0301
  return cursor_sound_8859(f);
}

// The code byte tests common to the four choice routines: forward for $04
// and $20, back for $08, into *code. Blocks at Entry (8), +5 and +9 (4
// each); the routine's return for any other code is at Entry + 13.
enum class Code { kForward, kBack, kNone };
template <class F>
uint32_t pull_code(F &f, uint16_t entry, Code *code) {
  FORM_BLOCK(f, entry, 8);
  f.pla8();                                            // PLA
  f.cmp8(0x04);                                        // CMP #$04
  if (f.beq()) {                                       // BEQ forward
    *code = Code::kForward;
    return form::kNext;
  }
  FORM_BLOCK(f, (uint16_t)(entry + 5), 4);
  f.cmp8(0x08);                                        // CMP #$08
  if (f.beq()) {                                       // BEQ back
    *code = Code::kBack;
    return form::kNext;
  }
  FORM_BLOCK(f, (uint16_t)(entry + 9), 4);
  f.cmp8(0x20);                                        // CMP #$20
  *code = f.beq() ? Code::kForward : Code::kNone;      // BEQ forward
  return form::kNext;
}

// $8730, choice $01: INC and DEC toggle bit 0.
template <uint8_t B>
uint32_t choice01_8730(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  Code code = Code::kNone;
  FORM_TRY(pull_code(f, 0x8730, &code));
  if (code == Code::kForward) goto forward;
  if (code == Code::kBack) goto back;
  FORM_BLOCK(f, 0x873D, 6);
  return f.rts(0x873D);                                // RTS
forward:
  FORM_BLOCK(f, 0x873E, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x01);                                        // AND #$01
  if (f.bne()) goto back;                              // BNE $874A
  FORM_BLOCK(f, 0x8744, 11);
  f.inc8(f.dp(0x85));                                  // INC $85
  FORM_TRY(f.jsr(0x8746, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x8749, 6);
  return f.rts(0x8749);                                // RTS
back:
  FORM_BLOCK(f, 0x874A, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x01);                                        // AND #$01
  if (f.beq()) goto forward;                           // BEQ $873E
  FORM_BLOCK(f, 0x8750, 11);
  f.dec8(f.dp(0x85));                                  // DEC $85
  FORM_TRY(f.jsr(0x8752, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x8755, 6);
  return f.rts(0x8755);                                // RTS
}

// $87A2, choice $20: added and taken away as $20.
template <uint8_t B>
uint32_t choice20_87A2(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  Code code = Code::kNone;
  FORM_TRY(pull_code(f, 0x87A2, &code));
  if (code == Code::kForward) goto forward;
  if (code == Code::kBack) goto back;
  FORM_BLOCK(f, 0x87AF, 6);
  return f.rts(0x87AF);                                // RTS
forward:
  FORM_BLOCK(f, 0x87B0, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x20);                                        // AND #$20
  if (f.bne()) goto back;                              // BNE $87C1
  FORM_BLOCK(f, 0x87B6, 16);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.clc();                                             // CLC
  f.adc8(0x20);                                        // ADC #$20
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x87BD, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x87C0, 6);
  return f.rts(0x87C0);                                // RTS
back:
  FORM_BLOCK(f, 0x87C1, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x20);                                        // AND #$20
  if (f.beq()) goto forward;                           // BEQ $87B0
  FORM_BLOCK(f, 0x87C7, 16);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.sec();                                             // SEC
  f.sbc8(0x20);                                        // SBC #$20
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x87CE, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x87D1, 6);
  return f.rts(0x87D1);                                // RTS
}

// $8756, choice $18: 0, $08, $10, wrapping both ways with two cursor
// steps.
template <uint8_t B>
uint32_t choice18_8756(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  Code code = Code::kNone;
  FORM_TRY(pull_code(f, 0x8756, &code));
  if (code == Code::kForward) goto forward;
  if (code == Code::kBack) goto back;
  FORM_BLOCK(f, 0x8763, 6);
  return f.rts(0x8763);                                // RTS
forward:
  FORM_BLOCK(f, 0x8764, 9);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x18);                                        // AND #$18
  f.cmp8(0x10);                                        // CMP #$10
  if (f.beq()) goto wrap_first;                        // BEQ $8795
  FORM_BLOCK(f, 0x876C, 16);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.clc();                                             // CLC
  f.adc8(0x08);                                        // ADC #$08
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x8773, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x8776, 6);
  return f.rts(0x8776);                                // RTS
back:
  FORM_BLOCK(f, 0x8777, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x18);                                        // AND #$18
  if (f.beq()) goto wrap_last;                         // BEQ $8788
  FORM_BLOCK(f, 0x877D, 16);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.sec();                                             // SEC
  f.sbc8(0x08);                                        // SBC #$08
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x8784, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x8787, 6);
  return f.rts(0x8787);                                // RTS
wrap_last:
  FORM_BLOCK(f, 0x8788, 14);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.ora8(0x10);                                        // ORA #$10
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x878E, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x8791, 6);
  FORM_TRY(f.jsr(0x8791, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x8794, 6);
  return f.rts(0x8794);                                // RTS
wrap_first:
  FORM_BLOCK(f, 0x8795, 14);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0xE7);                                        // AND #$E7
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x879B, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x879E, 6);
  FORM_TRY(f.jsr(0x879E, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x87A1, 6);
  return f.rts(0x87A1);                                // RTS
}

// The third position of choice $06 is open while $30:67F5 has its low two
// bits at 01.
template <class F>
void third_open(F &f) {
  f.lda8(f.lng(0x3067F5));                             // LDA $3067F5
  f.and8(0x03);                                        // AND #$03
  f.cmp8(0x01);                                        // CMP #$01
}

// $87D2, choice $06: 0, 2, 4 with the third position open, else 0 and 2.
template <uint8_t B>
uint32_t choice06_87D2(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  Code code = Code::kNone;
  FORM_TRY(pull_code(f, 0x87D2, &code));
  if (code == Code::kForward) goto forward;
  if (code == Code::kBack) goto back;
  FORM_BLOCK(f, 0x87DF, 6);
  return f.rts(0x87DF);                                // RTS
forward:
  FORM_BLOCK(f, 0x87E0, 11);
  third_open(f);
  if (f.bne()) goto forward_closed;                    // BNE $87F5
  FORM_BLOCK(f, 0x87EA, 9);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x06);                                        // AND #$06
  f.cmp8(0x04);                                        // CMP #$04
  if (f.beq()) goto wrap_first;                        // BEQ $8837
  FORM_BLOCK(f, 0x87F2, 3);
  goto step_forward;                                   // JMP $87FB
forward_closed:
  FORM_BLOCK(f, 0x87F5, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x06);                                        // AND #$06
  if (f.bne()) goto back;                              // BNE $8806
step_forward:
  FORM_BLOCK(f, 0x87FB, 16);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.clc();                                             // CLC
  f.adc8(0x02);                                        // ADC #$02
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x8802, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x8805, 6);
  return f.rts(0x8805);                                // RTS
back:
  FORM_BLOCK(f, 0x8806, 11);
  third_open(f);
  if (f.bne()) goto back_closed;                       // BNE $8819
  FORM_BLOCK(f, 0x8810, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x06);                                        // AND #$06
  if (f.beq()) goto wrap_last;                         // BEQ $882A
  FORM_BLOCK(f, 0x8816, 3);
  goto step_back;                                      // JMP $881F
back_closed:
  FORM_BLOCK(f, 0x8819, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x06);                                        // AND #$06
  if (f.beq()) goto forward;                           // BEQ $87E0
step_back:
  FORM_BLOCK(f, 0x881F, 16);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.sec();                                             // SEC
  f.sbc8(0x02);                                        // SBC #$02
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x8826, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x8829, 6);
  return f.rts(0x8829);                                // RTS
wrap_last:
  FORM_BLOCK(f, 0x882A, 14);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.ora8(0x04);                                        // ORA #$04
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x8830, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x8833, 6);
  FORM_TRY(f.jsr(0x8833, kDown<B>));                   // JSR $8844
  FORM_BLOCK(f, 0x8836, 6);
  return f.rts(0x8836);                                // RTS
wrap_first:
  FORM_BLOCK(f, 0x8837, 14);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0xF9);                                        // AND #$F9
  f.sta8(f.dp(0x85));                                  // STA $85
  FORM_TRY(f.jsr(0x883D, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x8840, 6);
  FORM_TRY(f.jsr(0x8840, kUp<B>));                     // JSR $8850
  FORM_BLOCK(f, 0x8843, 6);
  return f.rts(0x8843);                                // RTS
}

// $8B2C: Left alone clears the sub-choice (sprites 126/127 to x $70/$90),
// Right alone sets it (x $98/$B0), each with sound $2C; only while the
// page byte's high nibble is 0.
template <uint8_t B>
uint32_t sub_choice_8B2C(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B2C, 7);
  f.lda8(f.dp(0x80));                                  // LDA $80
  f.and8(0xF0);                                        // AND #$F0
  if (f.bne()) goto done;                              // BNE $8B3E
  FORM_BLOCK(f, 0x8B32, 10);
  f.lda8(f.dp(0x6B));                                  // LDA $6B
  f.ora8(f.dp(0x6D));                                  // ORA $6D
  f.cmp8(0x02);                                        // CMP #$02
  if (f.beq()) goto left;                              // BEQ $8B3F
  FORM_BLOCK(f, 0x8B3A, 4);
  f.cmp8(0x01);                                        // CMP #$01
  if (f.beq()) goto right;                             // BEQ $8B58
done:
  FORM_BLOCK(f, 0x8B3E, 6);
  return f.rts(0x8B3E);                                // RTS
left:
  FORM_BLOCK(f, 0x8B3F, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x80);                                        // AND #$80
  if (f.beq()) goto done;                              // BEQ $8B3E
  FORM_BLOCK(f, 0x8B45, 23);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x7F);                                        // AND #$7F
  f.sta8(f.dp(0x85));                                  // STA $85
  f.lda8(0x70);                                        // LDA #$70
  f.sta8(f.abs(0x03F8));                               // STA $03F8
  f.lda8(0x90);                                        // LDA #$90
  f.sta8(f.abs(0x03FC));                               // STA $03FC
  goto sound;                                          // JMP $8B6E
right:
  FORM_BLOCK(f, 0x8B58, 7);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.and8(0x80);                                        // AND #$80
  if (f.bne()) goto done;                              // BNE $8B3E
  FORM_BLOCK(f, 0x8B5E, 20);
  f.lda8(f.dp(0x85));                                  // LDA $85
  f.ora8(0x80);                                        // ORA #$80
  f.sta8(f.dp(0x85));                                  // STA $85
  f.lda8(0x98);                                        // LDA #$98
  f.sta8(f.abs(0x03F8));                               // STA $03F8
  f.lda8(0xB0);                                        // LDA #$B0
  f.sta8(f.abs(0x03FC));                               // STA $03FC
sound:
  FORM_BLOCK(f, 0x8B6E, 14);
  f.rep(0x20);                                         // REP #$20
  f.lda16(0x002C);                                     // LDA #$002C
  FORM_TRY(f.jsl(0x8B73, kSoundRequest));              // JSL $81F5A7
  FORM_BLOCK(f, 0x8B77, 9);
  f.sep(0x20);                                         // SEP #$20
  return f.rts(0x8B79);                                // RTS
}

}  // namespace

FORM_FUNCTION(05, 8844, M1X1, down_8844)
FORM_FUNCTION(85, 8844, M1X1, down_8844)
FORM_FUNCTION(05, 8850, M1X1, up_8850)
FORM_FUNCTION(85, 8850, M1X1, up_8850)
FORM_FUNCTION(05, 8730, M1X1, choice01_8730)
FORM_FUNCTION(85, 8730, M1X1, choice01_8730)
FORM_FUNCTION(05, 8756, M1X1, choice18_8756)
FORM_FUNCTION(05, 87A2, M1X1, choice20_87A2)
FORM_FUNCTION(05, 87D2, M1X1, choice06_87D2)
FORM_FUNCTION(05, 8B2C, M1X1, sub_choice_8B2C)

FORM_ALIAS(05, 8844, nullptr, nullptr, nullptr, bank_05_8844_M1X1)
FORM_ALIAS(85, 8844, nullptr, nullptr, nullptr, bank_85_8844_M1X1)
FORM_ALIAS(05, 8850, nullptr, nullptr, nullptr, bank_05_8850_M1X1)
FORM_ALIAS(85, 8850, nullptr, nullptr, nullptr, bank_85_8850_M1X1)
FORM_ALIAS(05, 8730, nullptr, nullptr, nullptr, bank_05_8730_M1X1)
FORM_ALIAS(85, 8730, nullptr, nullptr, nullptr, bank_85_8730_M1X1)
FORM_ALIAS(05, 8756, nullptr, nullptr, nullptr, bank_05_8756_M1X1)
FORM_ALIAS(05, 87A2, nullptr, nullptr, nullptr, bank_05_87A2_M1X1)
FORM_ALIAS(05, 87D2, nullptr, nullptr, nullptr, bank_05_87D2_M1X1)
FORM_ALIAS(05, 8B2C, nullptr, nullptr, nullptr, bank_05_8B2C_M1X1)
