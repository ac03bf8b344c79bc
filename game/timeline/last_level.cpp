// The phase handlers of slot $1700 and the last steps of every pass ($8E96):
// sprite 32 walks left while the flag $8A is set, is shown and hidden at
// fixed counts of slot $1000, and the count 1618 sets the scene up again.
// The RTS at $8EBE returns to the driver's caller.
#include "game/timeline/timeline_form.h"

using timeline::own;
using timeline::Rt;
using timeline::set_word22;

namespace {

template <uint8_t B>
constexpr KorvexRoutine kLastSteps = own<B>(bank_05_8E96_M0X0, bank_85_8E96_M0X0);

// $8E96 on, as the code of $8E96 itself and of $8E8D, which runs into it.
template <class F>
uint32_t last_steps_8E96(F &f) {
  constexpr uint8_t B = F::kBank;
  FORM_BLOCK(f, 0x8E96, 6);
  f.lda16(f.dp(0x8A));                                 // LDA $8A       walking
  if (f.beq()) goto counts;                            // BEQ $8E9D
  FORM_BLOCK(f, 0x8E9A, 6);
  FORM_TRY(f.jsr(0x8E9A, timeline::kStepSprite32<B>));  // JSR $8F24
counts:
  FORM_BLOCK(f, 0x8E9D, 13);
  f.ldx16(0x1000);                                     // LDX #$1000
  f.lda16(f.dpx(0x40));                                // LDA $40,X     slot $1000's count
  f.cmp16(978);                                        // CMP #$03D2
  if (f.beq()) goto show_right;                        // BEQ $8EBF
  FORM_BLOCK(f, 0x8EA7, 5);
  f.cmp16(1010);                                       // CMP #$03F2
  if (f.beq()) goto hide;                              // BEQ $8EDB
  FORM_BLOCK(f, 0x8EAC, 5);
  f.cmp16(1026);                                       // CMP #$0402
  if (f.beq()) goto show_left;                         // BEQ $8ECD
  FORM_BLOCK(f, 0x8EB1, 5);
  f.cmp16(1133);                                       // CMP #$046D
  if (f.beq()) goto hide;                              // BEQ $8EDB
  FORM_BLOCK(f, 0x8EB6, 5);
  f.cmp16(1618);                                       // CMP #$0652
  if (f.bne()) goto done;                              // BNE $8EBE
  FORM_BLOCK(f, 0x8EBB, 6);
  FORM_TRY(f.jsr(0x8EBB, timeline::kSetUp<B>));        // JSR $8F84
done:
  FORM_BLOCK(f, 0x8EBE, 6);
  return f.rts(0x8EBE);                                // RTS
show_right:
  FORM_BLOCK(f, 0x8EBF, 9);
  f.lda16(0xB0D0);                                     // LDA #$B0D0
  FORM_TRY(f.jsr(0x8EC2, timeline::kPlaceSprite32<B>));  // JSR $8F14
  FORM_BLOCK(f, 0x8EC5, 10);
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.dp(0x8A));                                 // STA $8A
  goto done;                                           // JMP $8EBE
show_left:
  FORM_BLOCK(f, 0x8ECD, 9);
  f.lda16(0xB08E);                                     // LDA #$B08E
  FORM_TRY(f.jsr(0x8ED0, timeline::kPlaceSprite32<B>));  // JSR $8F14
  FORM_BLOCK(f, 0x8ED3, 10);
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.dp(0x8A));                                 // STA $8A
  goto done;                                           // JMP $8EBE
hide:
  FORM_BLOCK(f, 0x8EDB, 9);
  f.lda16(0xE0F0);                                     // LDA #$E0F0
  FORM_TRY(f.jsr(0x8EDE, timeline::kPlaceSprite32<B>));  // JSR $8F14
  FORM_BLOCK(f, 0x8EE1, 7);
  f.stz16(f.dp(0x8A));                                 // STZ $8A
  goto done;                                           // JMP $8EBE
}

// $8E72 (phase 1): word $22 of slot $1700.
template <uint8_t B>
uint32_t phase1_8E72(CpuState *cpu) {
  return set_word22<B, 0x8E72, 0x1700, 0x0160>(cpu, kLastSteps<B>);
}

// $8E7E (phase 2): $2A advanced, then $22 := $FDE0.
template <uint8_t B>
uint32_t phase2_8E7E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E7E, 9);
  f.ldx16(0x1700);                                     // LDX #$1700
  FORM_TRY(f.jsr(0x8E81, timeline::kAdvanceWord2A<B>));  // JSR $8F0B
  FORM_BLOCK(f, 0x8E84, 9);
  f.lda16(0xFDE0);                                     // LDA #$FDE0
  FORM_TRY(f.jsr(0x8E87, timeline::kSetWord22<B>));    // JSR $8EE6
  FORM_BLOCK(f, 0x8E8A, 3);
  return f.jump_to(kLastSteps<B>);                     // JMP $8E96
}

// $8E8D (phase 3): the eighth start record; the call returns onto $8E96.
template <uint8_t B>
uint32_t phase3_8E8D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E8D, 12);
  f.ldy16(0x000E);                                     // LDY #$000E
  f.ldx16(0x1700);                                     // LDX #$1700
  FORM_TRY(f.jsr(0x8E93, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  return last_steps_8E96(f);
}

template <uint8_t B>
uint32_t last_8E96(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return last_steps_8E96(f);
}

}  // namespace

FORM_FUNCTION(05, 8E72, M0X0, phase1_8E72)
FORM_FUNCTION(85, 8E72, M0X0, phase1_8E72)
FORM_FUNCTION(05, 8E7E, M0X0, phase2_8E7E)
FORM_FUNCTION(85, 8E7E, M0X0, phase2_8E7E)
FORM_FUNCTION(05, 8E8D, M0X0, phase3_8E8D)
FORM_FUNCTION(85, 8E8D, M0X0, phase3_8E8D)
FORM_FUNCTION(05, 8E96, M0X0, last_8E96)
FORM_FUNCTION(85, 8E96, M0X0, last_8E96)

FORM_ALIAS(05, 8E72, bank_05_8E72_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E72, bank_85_8E72_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E7E, bank_05_8E7E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E7E, bank_85_8E7E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E8D, bank_05_8E8D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E8D, bank_85_8E8D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E96, bank_05_8E96_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E96, bank_85_8E96_M0X0, nullptr, nullptr, nullptr)
