// The course words: $0124, the course, from the course choice (row $0150,
// column $0152) through the byte table at $EC1B, five columns a row; $0126,
// the course variant, from the course through the byte table at $EC2F;
// and the offsets of their 3-byte entries in the course and variant pointer
// tables. The byte tables are read through the data bank, which the callers
// leave at the routine's own bank.
#include "game/form.h"
#include "game/mode_setup/course_words.h"

using form::Rt;

namespace {

// $EC47: $0124 = the byte at $EC1B + 5 x $0150 + $0152. The carry of the
// first addition goes into the second.
template <uint8_t B>
uint32_t set_course_EC47(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEC47, 42);
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.clc();                                             // CLC
  f.adc16(f.abs(0x0150));                              // ADC $0150
  f.adc16(f.abs(0x0152));                              // ADC $0152
  f.tax();                                             // TAX
  f.lda16(f.abx(0xEC1B));                              // LDA $EC1B,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.abs(0x0124));                              // STA $0124
  return f.rts(0xEC5D);                                // RTS
}

// $EC5E: $0126 = the byte at $EC2F + $0124.
template <uint8_t B>
uint32_t set_course_variant_EC5E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEC5E, 24);
  f.ldx16(f.abs(0x0124));                              // LDX $0124
  f.lda16(f.abx(0xEC2F));                              // LDA $EC2F,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.abs(0x0126));                              // STA $0126
  return f.rts(0xEC6A);                                // RTS
}

// $E64A: A = X = 3 x $0124.
template <uint8_t B>
uint32_t course_index_E64A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE64A, 22);
  f.lda16(f.abs(0x0124));                              // LDA $0124
  f.asl_a16();                                         // ASL A
  f.clc();                                             // CLC
  f.adc16(f.abs(0x0124));                              // ADC $0124
  f.tax();                                             // TAX
  return f.rts(0xE653);                                // RTS
}

// $E84C: A = X = $0126 / 2 + $0126, three times the variant number.
template <uint8_t B>
uint32_t variant_index_E84C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE84C, 22);
  f.lda16(f.abs(0x0126));                              // LDA $0126
  f.lsr_a16();                                         // LSR A
  f.clc();                                             // CLC
  f.adc16(f.abs(0x0126));                              // ADC $0126
  f.tax();                                             // TAX
  return f.rts(0xE855);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, EC47, M0X0, set_course_EC47)
FORM_FUNCTION(81, EC47, M0X0, set_course_EC47)
FORM_FUNCTION(01, EC5E, M0X0, set_course_variant_EC5E)
FORM_FUNCTION(81, EC5E, M0X0, set_course_variant_EC5E)
FORM_FUNCTION(01, E64A, M0X0, course_index_E64A)
FORM_FUNCTION(81, E64A, M0X0, course_index_E64A)
FORM_FUNCTION(01, E84C, M0X0, variant_index_E84C)
FORM_FUNCTION(81, E84C, M0X0, variant_index_E84C)

FORM_ALIAS(01, EC47, bank_01_EC47_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EC47, bank_81_EC47_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EC5E, bank_01_EC5E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EC5E, bank_81_EC5E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E64A, bank_01_E64A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E64A, bank_81_E64A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, E84C, bank_01_E84C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, E84C, bank_81_E84C_M0X0, nullptr, nullptr, nullptr)
