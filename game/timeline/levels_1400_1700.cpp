// The phase handlers of slots $1400 to $1600 and the levels of slots $1500
// to $1700. The handlers of slot $1600 also place and flip sprite 34.
#include "game/timeline/timeline_form.h"

using timeline::level;
using timeline::own;
using timeline::Rt;
using timeline::set_word22;
using timeline::set_word22_advance;
using timeline::target;

namespace {

template <uint8_t B>
constexpr KorvexRoutine kLevel1500 = own<B>(bank_05_8D97_M0X0, bank_85_8D97_M0X0);
template <uint8_t B>
constexpr KorvexRoutine kLevel1600 = own<B>(bank_05_8DDE_M0X0, bank_85_8DDE_M0X0);
template <uint8_t B>
constexpr KorvexRoutine kLevel1700 = own<B>(bank_05_8E48_M0X0, bank_85_8E48_M0X0);

// The table at $8DB4: slot $1500 by phase.
template <uint8_t B>
constexpr form::Target kTable8DB4[3] = {
    target<B>(0x8DDE, bank_05_8DDE_M0X0, bank_85_8DDE_M0X0),
    target<B>(0x8DBA, bank_05_8DBA_M0X0, bank_85_8DBA_M0X0),
    target<B>(0x8DC6, bank_05_8DC6_M0X0, bank_85_8DC6_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8D97 = {0x8D97, 0x1500, {1194, 1384}, 2, kTable8DB4<B>, 3};

// The table at $8E05: slot $1600 by phase.
template <uint8_t B>
constexpr form::Target kTable8E05[5] = {
    target<B>(0x8E48, bank_05_8E48_M0X0, bank_85_8E48_M0X0),
    target<B>(0x8E0F, bank_05_8E0F_M0X0, bank_85_8E0F_M0X0),
    target<B>(0x8E1B, bank_05_8E1B_M0X0, bank_85_8E1B_M0X0),
    target<B>(0x8E30, bank_05_8E30_M0X0, bank_85_8E30_M0X0),
    target<B>(0x8E3F, bank_05_8E3F_M0X0, bank_85_8E3F_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8DDE = {0x8DDE, 0x1600, {402, 572, 581, 706}, 4, kTable8E05<B>, 5};

// The table at $8E6A: slot $1700 by phase; phase 0 goes to the last steps.
template <uint8_t B>
constexpr form::Target kTable8E6A[4] = {
    target<B>(0x8E96, bank_05_8E96_M0X0, bank_85_8E96_M0X0),
    target<B>(0x8E72, bank_05_8E72_M0X0, bank_85_8E72_M0X0),
    target<B>(0x8E7E, bank_05_8E7E_M0X0, bank_85_8E7E_M0X0),
    target<B>(0x8E8D, bank_05_8E8D_M0X0, bank_85_8E8D_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8E48 = {0x8E48, 0x1700, {866, 1008, 1138}, 3, kTable8E6A<B>, 4};

// $8D82 (slot $1400, phase 1): word $22.
template <uint8_t B>
uint32_t phase1_8D82(CpuState *cpu) {
  return set_word22<B, 0x8D82, 0x1400, 0x0120>(cpu, kLevel1500<B>);
}

// $8D8E (slot $1400, phase 2): the fifth start record; the call returns
// onto the level of slot $1500.
template <uint8_t B>
uint32_t phase2_8D8E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8D8E, 12);
  f.ldx16(0x1400);                                     // LDX #$1400
  f.ldy16(0x0008);                                     // LDY #$0008
  FORM_TRY(f.jsr(0x8D94, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  return level(f, kLevel8D97<B>);
}

// $8D97: the level of slot $1500.
template <uint8_t B>
uint32_t level_8D97(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return level(f, kLevel8D97<B>);
}

// $8DBA (slot $1500, phase 1): word $22; $8DC6 (phase 2): $22 := $FEB0,
// $2A advanced.
template <uint8_t B>
uint32_t phase1_8DBA(CpuState *cpu) {
  return set_word22<B, 0x8DBA, 0x1500, 0x0120>(cpu, kLevel1600<B>);
}
template <uint8_t B>
uint32_t phase2_8DC6(CpuState *cpu) {
  return set_word22_advance<B, 0x8DC6, 0x1500, 0xFEB0>(cpu, kLevel1600<B>);
}

// $8DDE: the level of slot $1600.
template <uint8_t B>
uint32_t level_8DDE(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return level(f, kLevel8DDE<B>);
}

// $8E0F (slot $1600, phase 1): word $22.
template <uint8_t B>
uint32_t phase1_8E0F(CpuState *cpu) {
  return set_word22<B, 0x8E0F, 0x1600, 0x0120>(cpu, kLevel1700<B>);
}

// $8E1B (slot $1600, phase 2): $2A advanced, $22 := $FE90, sprite 34 at
// $AD8F and flipped.
template <uint8_t B>
uint32_t phase2_8E1B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E1B, 9);
  f.ldx16(0x1600);                                     // LDX #$1600
  FORM_TRY(f.jsr(0x8E1E, timeline::kAdvanceWord2A<B>));  // JSR $8F0B
  FORM_BLOCK(f, 0x8E21, 9);
  f.lda16(0xFE90);                                     // LDA #$FE90
  FORM_TRY(f.jsr(0x8E24, timeline::kSetWord22<B>));    // JSR $8EE6
  FORM_BLOCK(f, 0x8E27, 9);
  f.lda16(0xAD8F);                                     // LDA #$AD8F
  FORM_TRY(f.jsr(0x8E2A, timeline::kPlaceSprite34<B>));  // JSR $8F63
  FORM_BLOCK(f, 0x8E2D, 3);
  return f.jump_to(kLevel1700<B>);                     // JMP $8E48
}

// $8E30 (slot $1600, phase 3): $2A advanced, sprite 34 off screen.
template <uint8_t B>
uint32_t phase3_8E30(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E30, 9);
  f.ldx16(0x1600);                                     // LDX #$1600
  FORM_TRY(f.jsr(0x8E33, timeline::kAdvanceWord2A<B>));  // JSR $8F0B
  FORM_BLOCK(f, 0x8E36, 11);
  f.lda16(0xF0E0);                                     // LDA #$F0E0
  f.sta16(f.abs(0x0288));                              // STA $0288
  return f.jump_to(kLevel1700<B>);                     // JMP $8E48
}

// $8E3F (slot $1600, phase 4): the seventh start record; the call returns
// onto the level of slot $1700.
template <uint8_t B>
uint32_t phase4_8E3F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8E3F, 12);
  f.ldx16(0x1600);                                     // LDX #$1600
  f.ldy16(0x000C);                                     // LDY #$000C
  FORM_TRY(f.jsr(0x8E45, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  return level(f, kLevel8E48<B>);
}

// $8E48: the level of slot $1700.
template <uint8_t B>
uint32_t level_8E48(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return level(f, kLevel8E48<B>);
}

}  // namespace

FORM_FUNCTION(05, 8D82, M0X0, phase1_8D82)
FORM_FUNCTION(85, 8D82, M0X0, phase1_8D82)
FORM_FUNCTION(05, 8D8E, M0X0, phase2_8D8E)
FORM_FUNCTION(85, 8D8E, M0X0, phase2_8D8E)
FORM_FUNCTION(05, 8D97, M0X0, level_8D97)
FORM_FUNCTION(85, 8D97, M0X0, level_8D97)
FORM_FUNCTION(05, 8DBA, M0X0, phase1_8DBA)
FORM_FUNCTION(85, 8DBA, M0X0, phase1_8DBA)
FORM_FUNCTION(05, 8DC6, M0X0, phase2_8DC6)
FORM_FUNCTION(85, 8DC6, M0X0, phase2_8DC6)
FORM_FUNCTION(05, 8DDE, M0X0, level_8DDE)
FORM_FUNCTION(85, 8DDE, M0X0, level_8DDE)
FORM_FUNCTION(05, 8E0F, M0X0, phase1_8E0F)
FORM_FUNCTION(85, 8E0F, M0X0, phase1_8E0F)
FORM_FUNCTION(05, 8E1B, M0X0, phase2_8E1B)
FORM_FUNCTION(85, 8E1B, M0X0, phase2_8E1B)
FORM_FUNCTION(05, 8E30, M0X0, phase3_8E30)
FORM_FUNCTION(85, 8E30, M0X0, phase3_8E30)
FORM_FUNCTION(05, 8E3F, M0X0, phase4_8E3F)
FORM_FUNCTION(85, 8E3F, M0X0, phase4_8E3F)
FORM_FUNCTION(05, 8E48, M0X0, level_8E48)
FORM_FUNCTION(85, 8E48, M0X0, level_8E48)

FORM_ALIAS(05, 8D82, bank_05_8D82_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D82, bank_85_8D82_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8D8E, bank_05_8D8E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D8E, bank_85_8D8E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8D97, bank_05_8D97_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D97, bank_85_8D97_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8DBA, bank_05_8DBA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8DBA, bank_85_8DBA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8DC6, bank_05_8DC6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8DC6, bank_85_8DC6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8DDE, bank_05_8DDE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8DDE, bank_85_8DDE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E0F, bank_05_8E0F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E0F, bank_85_8E0F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E1B, bank_05_8E1B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E1B, bank_85_8E1B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E30, bank_05_8E30_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E30, bank_85_8E30_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E3F, bank_05_8E3F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E3F, bank_85_8E3F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8E48, bank_05_8E48_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8E48, bank_85_8E48_M0X0, nullptr, nullptr, nullptr)
