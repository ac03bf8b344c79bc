// The phase handlers of slots $1200 and $1300 and the levels of slots $1300
// and $1400. The handlers of slot $1200 also place and move sprite 33.
#include "game/timeline/timeline_form.h"

using timeline::level;
using timeline::level_steps;
using timeline::own;
using timeline::Rt;
using timeline::set_word22;
using timeline::set_word22_advance;
using timeline::target;

namespace {

template <uint8_t B>
constexpr KorvexRoutine kLevel1300 = own<B>(bank_05_8CF0_M0X0, bank_85_8CF0_M0X0);
template <uint8_t B>
constexpr KorvexRoutine kLevel1400 = own<B>(bank_05_8D5F_M0X0, bank_85_8D5F_M0X0);

// The table at $8D1C: slot $1300 by phase.
template <uint8_t B>
constexpr form::Target kTable8D1C[6] = {
    target<B>(0x8D5F, bank_05_8D5F_M0X0, bank_85_8D5F_M0X0),
    target<B>(0x8D28, bank_05_8D28_M0X0, bank_85_8D28_M0X0),
    target<B>(0x8D4F, bank_05_8D4F_M0X0, bank_85_8D4F_M0X0),
    target<B>(0x8D34, bank_05_8D34_M0X0, bank_85_8D34_M0X0),
    target<B>(0x8D40, bank_05_8D40_M0X0, bank_85_8D40_M0X0),
    target<B>(0x8D4F, bank_05_8D4F_M0X0, bank_85_8D4F_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8CF0 = {0x8CF0, 0x1300, {338, 626, 1242, 1354, 1466}, 5, kTable8D1C<B>, 6};

// The table at $8D7C: slot $1400 by phase.
template <uint8_t B>
constexpr form::Target kTable8D7C[3] = {
    target<B>(0x8D97, bank_05_8D97_M0X0, bank_85_8D97_M0X0),
    target<B>(0x8D82, bank_05_8D82_M0X0, bank_85_8D82_M0X0),
    target<B>(0x8D8E, bank_05_8D8E_M0X0, bank_85_8D8E_M0X0),
};
template <uint8_t B>
constexpr timeline::Level kLevel8D5F = {0x8D5F, 0x1400, {766, 1058}, 2, kTable8D7C<B>, 3};

// $8CA8 (phase 1), $8CB4 (phase 6): word $22 of slot $1200.
template <uint8_t B>
uint32_t phase1_8CA8(CpuState *cpu) {
  return set_word22<B, 0x8CA8, 0x1200, 0x0140>(cpu, kLevel1300<B>);
}
template <uint8_t B>
uint32_t phase6_8CB4(CpuState *cpu) {
  return set_word22<B, 0x8CB4, 0x1200, 0x0120>(cpu, kLevel1300<B>);
}

// $8CC0 (phase 7): $22 := $FEB0, $2A advanced.
template <uint8_t B>
uint32_t phase7_8CC0(CpuState *cpu) {
  return set_word22_advance<B, 0x8CC0, 0x1200, 0xFEB0>(cpu, kLevel1300<B>);
}

// $8CCF (phase 2) and $8CDE (phase 4): sprite 33's position word.
template <uint8_t B, uint16_t Entry, uint16_t Position>
uint32_t place_sprite33(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, Entry, 11);
  f.lda16(Position);                                   // LDA #position
  f.sta16(f.abs(0x0284));                              // STA $0284
  return f.jump_to(kLevel1300<B>);                     // JMP $8CF0
}
template <uint8_t B>
uint32_t phase2_8CCF(CpuState *cpu) {
  return place_sprite33<B, 0x8CCF, 0xB028>(cpu);
}
template <uint8_t B>
uint32_t phase4_8CDE(CpuState *cpu) {
  return place_sprite33<B, 0x8CDE, 0xF0E0>(cpu);
}

// $8CD8 (phase 3): sprite 33 moved.
template <uint8_t B>
uint32_t phase3_8CD8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8CD8, 6);
  FORM_TRY(f.jsr(0x8CD8, timeline::kMoveSprite33<B>));  // JSR $8F2E
  FORM_BLOCK(f, 0x8CDB, 3);
  return f.jump_to(kLevel1300<B>);                     // JMP $8CF0
}

// $8CE7 (phase 5): the third start record; the call returns onto the level
// of slot $1300.
template <uint8_t B>
uint32_t phase5_8CE7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8CE7, 12);
  f.ldy16(0x0004);                                     // LDY #$0004
  f.ldx16(0x1200);                                     // LDX #$1200
  FORM_TRY(f.jsr(0x8CED, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  return level(f, kLevel8CF0<B>);
}

// $8CF0: the level of slot $1300.
template <uint8_t B>
uint32_t level_8CF0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return level(f, kLevel8CF0<B>);
}

// $8D28 (phase 1), $8D34 (phase 3): word $22 of slot $1300.
template <uint8_t B>
uint32_t phase1_8D28(CpuState *cpu) {
  return set_word22<B, 0x8D28, 0x1300, 0x0120>(cpu, kLevel1400<B>);
}
template <uint8_t B>
uint32_t phase3_8D34(CpuState *cpu) {
  return set_word22<B, 0x8D34, 0x1300, 0x0120>(cpu, kLevel1400<B>);
}

// $8D40 (phase 4): $22 := $FEC0, $2A advanced.
template <uint8_t B>
uint32_t phase4_8D40(CpuState *cpu) {
  return set_word22_advance<B, 0x8D40, 0x1300, 0xFEC0>(cpu, kLevel1400<B>);
}

// $8D4F (phases 2 and 5): the fourth start record, then $44 and $1C :=
// $00C0; runs on into the level of slot $1400.
template <uint8_t B>
uint32_t phases25_8D4F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8D4F, 12);
  f.ldx16(0x1300);                                     // LDX #$1300
  f.ldy16(0x0006);                                     // LDY #$0006
  FORM_TRY(f.jsr(0x8D55, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  FORM_BLOCK(f, 0x8D58, 34);                           // with the first block of $8D5F
  f.lda16(0x00C0);                                     // LDA #$00C0
  f.sta16(f.dpx(0x44));                                // STA $44,X
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
  return level_steps(f, kLevel8D5F<B>);
}

// $8D5F: the level of slot $1400.
template <uint8_t B>
uint32_t level_8D5F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return level(f, kLevel8D5F<B>);
}

}  // namespace

FORM_FUNCTION(05, 8CA8, M0X0, phase1_8CA8)
FORM_FUNCTION(85, 8CA8, M0X0, phase1_8CA8)
FORM_FUNCTION(05, 8CB4, M0X0, phase6_8CB4)
FORM_FUNCTION(85, 8CB4, M0X0, phase6_8CB4)
FORM_FUNCTION(05, 8CC0, M0X0, phase7_8CC0)
FORM_FUNCTION(85, 8CC0, M0X0, phase7_8CC0)
FORM_FUNCTION(05, 8CCF, M0X0, phase2_8CCF)
FORM_FUNCTION(85, 8CCF, M0X0, phase2_8CCF)
FORM_FUNCTION(05, 8CD8, M0X0, phase3_8CD8)
FORM_FUNCTION(85, 8CD8, M0X0, phase3_8CD8)
FORM_FUNCTION(05, 8CDE, M0X0, phase4_8CDE)
FORM_FUNCTION(85, 8CDE, M0X0, phase4_8CDE)
FORM_FUNCTION(05, 8CE7, M0X0, phase5_8CE7)
FORM_FUNCTION(85, 8CE7, M0X0, phase5_8CE7)
FORM_FUNCTION(05, 8CF0, M0X0, level_8CF0)
FORM_FUNCTION(85, 8CF0, M0X0, level_8CF0)
FORM_FUNCTION(05, 8D28, M0X0, phase1_8D28)
FORM_FUNCTION(85, 8D28, M0X0, phase1_8D28)
FORM_FUNCTION(05, 8D34, M0X0, phase3_8D34)
FORM_FUNCTION(85, 8D34, M0X0, phase3_8D34)
FORM_FUNCTION(05, 8D40, M0X0, phase4_8D40)
FORM_FUNCTION(85, 8D40, M0X0, phase4_8D40)
FORM_FUNCTION(05, 8D4F, M0X0, phases25_8D4F)
FORM_FUNCTION(85, 8D4F, M0X0, phases25_8D4F)
FORM_FUNCTION(05, 8D5F, M0X0, level_8D5F)
FORM_FUNCTION(85, 8D5F, M0X0, level_8D5F)

FORM_ALIAS(05, 8CA8, bank_05_8CA8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CA8, bank_85_8CA8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8CB4, bank_05_8CB4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CB4, bank_85_8CB4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8CC0, bank_05_8CC0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CC0, bank_85_8CC0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8CCF, bank_05_8CCF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CCF, bank_85_8CCF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8CD8, bank_05_8CD8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CD8, bank_85_8CD8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8CDE, bank_05_8CDE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CDE, bank_85_8CDE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8CE7, bank_05_8CE7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CE7, bank_85_8CE7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8CF0, bank_05_8CF0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8CF0, bank_85_8CF0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8D28, bank_05_8D28_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D28, bank_85_8D28_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8D34, bank_05_8D34_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D34, bank_85_8D34_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8D40, bank_05_8D40_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D40, bank_85_8D40_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8D4F, bank_05_8D4F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D4F, bank_85_8D4F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8D5F, bank_05_8D5F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8D5F, bank_85_8D5F_M0X0, nullptr, nullptr, nullptr)
