// The timeline driver with the level of slot $1000, the levels of slots
// $1100 and $1200 and the phase handlers of slots $1000 and $1100.
//
// Each pass that finds the fade word $0048 clear steps one object and runs
// down the levels; every handler goes on at the next slot's dispatcher, by
// a JMP (a tail jump into its M0X0 function) or by running on into its code.
#include "game/timeline/timeline_form.h"

using timeline::level;
using timeline::level_steps;
using timeline::own;
using timeline::set_word22;
using timeline::set_word22_advance;
using timeline::Rt;
using timeline::target;

namespace {

template <uint8_t B>
constexpr KorvexRoutine kLevel1100 = own<B>(bank_05_8C0D_M0X0, bank_85_8C0D_M0X0);
template <uint8_t B>
constexpr KorvexRoutine kLevel1200 = own<B>(bank_05_8C62_M0X0, bank_85_8C62_M0X0);

// The table at $8BB4: slot $1000 by phase.
template <uint8_t B>
constexpr form::Target kTable8BB4[7] = {
    target<B>(0x8C0D, bank_05_8C0D_M0X0, bank_85_8C0D_M0X0),
    target<B>(0x8BC2, bank_05_8BC2_M0X0, bank_85_8BC2_M0X0),
    target<B>(0x8BFB, bank_05_8BFB_M0X0, bank_85_8BFB_M0X0),
    target<B>(0x8BCE, bank_05_8BCE_M0X0, bank_85_8BCE_M0X0),
    target<B>(0x8BF0, bank_05_8BF0_M0X0, bank_85_8BF0_M0X0),
    target<B>(0x8BDA, bank_05_8BDA_M0X0, bank_85_8BDA_M0X0),
    target<B>(0x8BFB, bank_05_8BFB_M0X0, bank_85_8BFB_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8B83 = {0x8B83, 0x1000, {210, 498, 1106, 1130, 1338, 1426}, 6, kTable8BB4<B>, 7};

// The table at $8C34: slot $1100 by phase.
template <uint8_t B>
constexpr form::Target kTable8C34[5] = {
    target<B>(0x8C62, bank_05_8C62_M0X0, bank_85_8C62_M0X0),
    target<B>(0x8C3E, bank_05_8C3E_M0X0, bank_85_8C3E_M0X0),
    target<B>(0x8C59, bank_05_8C59_M0X0, bank_85_8C59_M0X0),
    target<B>(0x8C3E, bank_05_8C3E_M0X0, bank_85_8C3E_M0X0),
    target<B>(0x8C4A, bank_05_8C4A_M0X0, bank_85_8C4A_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8C0D = {0x8C0D, 0x1100, {274, 562, 1170, 1394}, 4, kTable8C34<B>, 5};

// The table at $8C98: slot $1200 by phase.
template <uint8_t B>
constexpr form::Target kTable8C98[8] = {
    target<B>(0x8CF0, bank_05_8CF0_M0X0, bank_85_8CF0_M0X0),
    target<B>(0x8CA8, bank_05_8CA8_M0X0, bank_85_8CA8_M0X0),
    target<B>(0x8CCF, bank_05_8CCF_M0X0, bank_85_8CCF_M0X0),
    target<B>(0x8CD8, bank_05_8CD8_M0X0, bank_85_8CD8_M0X0),
    target<B>(0x8CDE, bank_05_8CDE_M0X0, bank_85_8CDE_M0X0),
    target<B>(0x8CE7, bank_05_8CE7_M0X0, bank_85_8CE7_M0X0),
    target<B>(0x8CB4, bank_05_8CB4_M0X0, bank_85_8CB4_M0X0),
    target<B>(0x8CC0, bank_05_8CC0_M0X0, bank_85_8CC0_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8C62 = {0x8C62, 0x1200, {498, 535, 536, 574, 770, 1218, 1370}, 7, kTable8C98<B>, 8};

// $8B7A: nothing while a fade runs; else one object step, then the level of
// slot $1000 from $8B83.
template <uint8_t B>
uint32_t driver_8B7A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8B7A, 7);
  f.lda16(f.abs(0x0048));                              // LDA $0048
  if (f.beq()) goto run;                               // BEQ $8B80
  FORM_BLOCK(f, 0x8B7F, 6);
  return f.rts(0x8B7F);                                // RTS
run:
  FORM_BLOCK(f, 0x8B80, 6);
  FORM_TRY(f.jsr(0x8B80, timeline::kStepObject<B>));   // JSR $8EE9
  FORM_BLOCK(f, 0x8B83, 21);
  return level_steps(f, kLevel8B83<B>);
}

// $8BC2, $8BCE, $8C3E: word $22 := value.
template <uint8_t B>
uint32_t phase1_8BC2(CpuState *cpu) {
  return set_word22<B, 0x8BC2, 0x1000, 0x0120>(cpu, kLevel1100<B>);
}
template <uint8_t B>
uint32_t phase3_8BCE(CpuState *cpu) {
  return set_word22<B, 0x8BCE, 0x1000, 0x0200>(cpu, kLevel1100<B>);
}
template <uint8_t B>
uint32_t phases13_8C3E(CpuState *cpu) {
  return set_word22<B, 0x8C3E, 0x1100, 0x0120>(cpu, kLevel1200<B>);
}

// $8BDA (slot $1000, phase 5): $2A := $3800, $22 := $0300, $86 := $8000.
template <uint8_t B>
uint32_t phase5_8BDA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8BDA, 20);
  f.ldx16(0x1000);                                     // LDX #$1000
  f.lda16(0x3800);                                     // LDA #$3800
  f.sta16(f.dpx(0x2A));                                // STA $2A,X
  f.lda16(0x0300);                                     // LDA #$0300
  FORM_TRY(f.jsr(0x8BE5, timeline::kSetWord22<B>));    // JSR $8EE6
  FORM_BLOCK(f, 0x8BE8, 11);
  f.lda16(0x8000);                                     // LDA #$8000
  f.sta16(f.dpx(0x86));                                // STA $86,X
  return f.jump_to(kLevel1100<B>);                     // JMP $8C0D
}

// $8BF0 (slot $1000, phase 4): $22 := 0, $2A advanced.
template <uint8_t B>
uint32_t phase4_8BF0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8BF0, 14);
  f.ldx16(0x1000);                                     // LDX #$1000
  f.stz16(f.dpx(0x22));                                // STZ $22,X
  FORM_TRY(f.jsr(0x8BF5, timeline::kAdvanceWord2A<B>));  // JSR $8F0B
  FORM_BLOCK(f, 0x8BF8, 3);
  return f.jump_to(kLevel1100<B>);                     // JMP $8C0D
}

// $8BFB (slot $1000, phases 2 and 6): the first start record, $86 := 0,
// $44 and $1C := $00C0; runs on into the level of slot $1100.
template <uint8_t B>
uint32_t phases26_8BFB(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8BFB, 12);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x1000);                                     // LDX #$1000
  FORM_TRY(f.jsr(0x8C01, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  FORM_BLOCK(f, 0x8C04, 39);                           // with the first block of $8C0D
  f.stz16(f.dpx(0x86));                                // STZ $86,X
  f.lda16(0x00C0);                                     // LDA #$00C0
  f.sta16(f.dpx(0x44));                                // STA $44,X
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
  return level_steps(f, kLevel8C0D<B>);
}

// $8C0D: the level of slot $1100.
template <uint8_t B>
uint32_t level_8C0D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return level(f, kLevel8C0D<B>);
}

// $8C4A (slot $1100, phase 4): $22 := $FED0, $2A advanced.
template <uint8_t B>
uint32_t phase4_8C4A(CpuState *cpu) {
  return set_word22_advance<B, 0x8C4A, 0x1100, 0xFED0>(cpu, kLevel1200<B>);
}

// $8C59 (slot $1100, phase 2): the second start record; the call returns
// onto the level of slot $1200.
template <uint8_t B>
uint32_t phase2_8C59(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8C59, 12);
  f.ldy16(0x0002);                                     // LDY #$0002
  f.ldx16(0x1100);                                     // LDX #$1100
  FORM_TRY(f.jsr(0x8C5F, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  return level(f, kLevel8C62<B>);
}

// $8C62: the level of slot $1200.
template <uint8_t B>
uint32_t level_8C62(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return level(f, kLevel8C62<B>);
}

}  // namespace

FORM_FUNCTION(05, 8B7A, M0X0, driver_8B7A)
FORM_FUNCTION(85, 8B7A, M0X0, driver_8B7A)
FORM_FUNCTION(05, 8BC2, M0X0, phase1_8BC2)
FORM_FUNCTION(85, 8BC2, M0X0, phase1_8BC2)
FORM_FUNCTION(05, 8BCE, M0X0, phase3_8BCE)
FORM_FUNCTION(85, 8BCE, M0X0, phase3_8BCE)
FORM_FUNCTION(05, 8BDA, M0X0, phase5_8BDA)
FORM_FUNCTION(85, 8BDA, M0X0, phase5_8BDA)
FORM_FUNCTION(05, 8BF0, M0X0, phase4_8BF0)
FORM_FUNCTION(85, 8BF0, M0X0, phase4_8BF0)
FORM_FUNCTION(05, 8BFB, M0X0, phases26_8BFB)
FORM_FUNCTION(85, 8BFB, M0X0, phases26_8BFB)
FORM_FUNCTION(05, 8C0D, M0X0, level_8C0D)
FORM_FUNCTION(85, 8C0D, M0X0, level_8C0D)
FORM_FUNCTION(05, 8C3E, M0X0, phases13_8C3E)
FORM_FUNCTION(85, 8C3E, M0X0, phases13_8C3E)
FORM_FUNCTION(05, 8C4A, M0X0, phase4_8C4A)
FORM_FUNCTION(85, 8C4A, M0X0, phase4_8C4A)
FORM_FUNCTION(05, 8C59, M0X0, phase2_8C59)
FORM_FUNCTION(85, 8C59, M0X0, phase2_8C59)
FORM_FUNCTION(05, 8C62, M0X0, level_8C62)
FORM_FUNCTION(85, 8C62, M0X0, level_8C62)

FORM_ALIAS(05, 8B7A, bank_05_8B7A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8B7A, bank_85_8B7A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8BC2, bank_05_8BC2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8BC2, bank_85_8BC2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8BCE, bank_05_8BCE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8BCE, bank_85_8BCE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8BDA, bank_05_8BDA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8BDA, bank_85_8BDA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8BF0, bank_05_8BF0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8BF0, bank_85_8BF0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8BFB, bank_05_8BFB_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8BFB, bank_85_8BFB_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8C0D, bank_05_8C0D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8C0D, bank_85_8C0D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8C3E, bank_05_8C3E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8C3E, bank_85_8C3E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8C4A, bank_05_8C4A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8C4A, bank_85_8C4A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8C59, bank_05_8C59_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8C59, bank_85_8C59_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8C62, bank_05_8C62_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8C62, bank_85_8C62_M0X0, nullptr, nullptr, nullptr)
