// The random-number generator: one shift-and-exclusive-or step of the state
// word $1F26 (through the data bank, which any caller with low work RAM in
// view may keep), the new value in A. The state holds an intermediate value
// between the first and the last store of a call. Of the two values off the
// generator's cycle, $54AA gives $AA55 and puts the state back at 0.
#include "game/form.h"
#include "game/mode_setup/course_words.h"

using form::Rt;

namespace {

template <uint8_t B>
uint32_t random_BB70(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xBB70, 44);
  f.lda16(f.abs(0x1F26));                              // LDA $1F26
  f.and16(0x00FF);                                     // AND #$00FF
  f.xba();                                             // XBA
  f.eor16(f.abs(0x1F26));                              // EOR $1F26
  f.xba();                                             // XBA
  f.sta16(f.abs(0x1F26));                              // STA $1F26   intermediate
  f.xba();                                             // XBA
  f.and16(0x00FF);                                     // AND #$00FF
  f.asl_a16();                                         // ASL A
  f.eor16(f.abs(0x1F26));                              // EOR $1F26
  f.lsr_a16();                                         // LSR A
  f.eor16(0xFF80);                                     // EOR #$FF80
  if (f.bcc()) goto no_carry;                          // BCC $BB93
  FORM_BLOCK(f, 0xBB8C, 3);
  f.eor16(0x8180);                                     // EOR #$8180
store:
  FORM_BLOCK(f, 0xBB8F, 11);
  f.sta16(f.abs(0x1F26));                              // STA $1F26
  return f.rtl(0xBB92);                                // RTL
no_carry:
  FORM_BLOCK(f, 0xBB93, 5);
  f.cmp16(0xAA55);                                     // CMP #$AA55
  if (f.bne()) goto store;                             // BNE $BB8F
  FORM_BLOCK(f, 0xBB98, 11);
  f.stz16(f.abs(0x1F26));                              // STZ $1F26
  return f.rtl(0xBB9B);                                // RTL
}

}  // namespace

FORM_FUNCTION(01, BB70, M0X0, random_BB70)
FORM_FUNCTION(81, BB70, M0X0, random_BB70)

FORM_ALIAS(01, BB70, bank_01_BB70_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, BB70, bank_81_BB70_M0X0, nullptr, nullptr, nullptr)
