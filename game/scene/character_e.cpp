// Character E: the update ($B290) with stages at clock 432, 576 and 608,
// the stage routines, and in stage 3 five poses of twelve calls each paced
// by the divider $01A0 (pose 0 only on the first pass, then poses 1-4 in a
// 48-call loop), drawn from the tables $A50E and $A4AE.
//
// The stage table at $B35D and the animation table at $B365 are one run of
// nine words: the animation table is that run from its fifth word on.
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr form::Target kReturn = own(0xB35C, bank_85_B35C_M0X0);
constexpr form::Target kDrawA50E = own(0xB36F, bank_85_B36F_M0X0);
constexpr form::Target kDrawA4AE = own(0xB377, bank_85_B377_M0X0);

// The nine words at $B35D.
constexpr form::Target kRun[9] = {kReturn,
                                  own(0xB2B0, bank_85_B2B0_M0X0),
                                  own(0xB2BC, bank_85_B2BC_M0X0),
                                  own(0xB2D1, bank_85_B2D1_M0X0),
                                  own(0xB2FF, bank_85_B2FF_M0X0),
                                  own(0xB308, bank_85_B308_M0X0),
                                  own(0xB311, bank_85_B311_M0X0),
                                  own(0xB326, bank_85_B326_M0X0),
                                  own(0xB341, bank_85_B341_M0X0)};
constexpr uint16_t kThresholds[] = {0x01B0, 0x0240, 0x0260};
constexpr scene::StageScript kScript = {kThresholds, 3, false, 0, 0xB35D, kRun, 9};

template <uint8_t B>
uint32_t update_B290(CpuState *cpu) {
  return scene::stage_update<B>(cpu, 0xB290, kScript);
}

// The code at $B2C5: $A4AE[0] at entry 94, then the jump to the RTS.
template <uint8_t B>
uint32_t body_tail_B2C5(Rt<B> &f) {
  FORM_BLOCK(f, 0xB2C5, 12);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0178);                                     // LDY #$0178
  FORM_TRY(f.jsr(0xB2CB, kDrawA4AE));                  // JSR $B377
  FORM_BLOCK(f, 0xB2CE, 3);
  return f.jump(0xB2CE, kReturn);                      // JMP $B35C
}

// Stage 1: $A50E[0] at entry 90, $A4AE[0] at entry 94.
template <uint8_t B>
uint32_t stage1_B2B0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB2B0, 12);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB2B6, kDrawA50E));                  // JSR $B36F
  FORM_STEP(f, 3);                                     // JMP $B2C5
  return body_tail_B2C5(f);
}

// Stage 2: the thrown object from ($73, $A8), $A4AE[0] at entry 94.
template <uint8_t B>
uint32_t stage2_B2BC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB2BC, 14);
  f.lda16(0xA873);                                     // LDA #$A873
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  FORM_TRY(f.jsr(0xB2C2, scene::kThrowStep));          // JSR $B726
  return body_tail_B2C5(f);
}

// Stage 3: effect sprites parked; the pose of the sub-step; on the call
// that brings the divider to 12 the sub-step moves on after its pose is
// chosen. A sub-step of 5 goes back to 1 before it is used.
template <uint8_t B>
uint32_t stage3_B2D1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB2D1, 6);
  FORM_TRY(f.jsr(0xB2D1, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB2D4, 18);
  f.inc16(f.abs(scene::kDivider));                     // INC $01A0
  f.lda16(f.abs(scene::kDivider));                     // LDA $01A0
  f.cmp16(0x000C);                                     // CMP #$000C
  if (f.beq()) goto tick;                              // BEQ $B2EB
  for (;;) {
    FORM_BLOCK(f, 0xB2DF, 9);
    f.lda16(f.dp(scene::kSubStep));                    // LDA $6E
    f.cmp16(0x0005);                                   // CMP #$0005
    if (!f.beq()) break;                               // BEQ $B2F7
    FORM_BLOCK(f, 0xB2F7, 10);
    f.lda16(0x0001);                                   // LDA #$0001
    f.sta16(f.dp(scene::kSubStep));                    // STA $6E
                                                       // JMP $B2DF
  }
  FORM_BLOCK(f, 0xB2E6, 10);
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  return f.jump_table(0xB2E8, 0xB365, kRun + 4, 5);    // JMP ($B365,X)
tick:
  FORM_BLOCK(f, 0xB2EB, 26);
  f.stz16(f.abs(scene::kDivider));                     // STZ $01A0
  f.lda16(f.dp(scene::kSubStep));                      // LDA $6E
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.inc16(f.dp(scene::kSubStep));                      // INC $6E
  return f.jump_table(0xB2F4, 0xB365, kRun + 4, 5);    // JMP ($B365,X)
}

// The code from $B31A: $A4AE[2] at entry 94, then the jump to the RTS.
template <uint8_t B>
uint32_t body_tail_B31A(Rt<B> &f) {
  FORM_BLOCK(f, 0xB31A, 12);
  f.ldy16(0x0178);                                     // LDY #$0178
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xB320, kDrawA4AE));                  // JSR $B377
  FORM_BLOCK(f, 0xB323, 3);
  return f.jump(0xB323, kReturn);                      // JMP $B35C
}

// Poses 0 and 1: $A50E[X] at entry 90 through the code at $B317.
template <uint8_t B>
uint32_t pose_via_B317(CpuState *cpu, uint16_t at, uint16_t x) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 9);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(x);                                          // LDX #x
                                                       // JMP $B317
  FORM_BLOCK(f, 0xB317, 6);
  FORM_TRY(f.jsr(0xB317, kDrawA50E));                  // JSR $B36F
  return body_tail_B31A(f);
}

template <uint8_t B> uint32_t pose0_B2FF(CpuState *c) { return pose_via_B317<B>(c, 0xB2FF, 0x0002); }
template <uint8_t B> uint32_t pose1_B308(CpuState *c) { return pose_via_B317<B>(c, 0xB308, 0x0004); }

// Pose 2, running on into $B317.
template <uint8_t B>
uint32_t pose2_B311(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB311, 12);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0006);                                     // LDX #$0006
  FORM_TRY(f.jsr(0xB317, kDrawA50E));                  // JSR $B36F
  return body_tail_B31A(f);
}

// Pose 3: $A4AE[4] at entry 94, $A4AE[8] at entry 84, then (the code at
// $B359) $A50E[8] at entry 90.
template <uint8_t B>
uint32_t pose3_B326(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB326, 12);
  f.ldx16(0x0004);                                     // LDX #$0004
  f.ldy16(0x0178);                                     // LDY #$0178
  FORM_TRY(f.jsr(0xB32C, kDrawA4AE));                  // JSR $B377
  FORM_STEP(f, 12);
  f.ldx16(0x0008);                                     // LDX #$0008
  f.ldy16(0x0150);                                     // LDY #$0150
  FORM_TRY(f.jsr(0xB335, kDrawA4AE));                  // JSR $B377
  FORM_STEP(f, 9);
  f.ldx16(0x0008);                                     // LDX #$0008
  f.ldy16(0x0168);                                     // LDY #$0168
                                                       // JMP $B359
  FORM_BLOCK(f, 0xB359, 6);
  FORM_TRY(f.jsr(0xB359, kDrawA50E));                  // JSR $B36F
  FORM_BLOCK(f, 0xB35C, 6);
  return f.rts(0xB35C);                                // RTS
}

// Pose 4: $A4AE[6] at entry 94, $A4AE[10] at entry 84, $A50E[10] at
// entry 90.
template <uint8_t B>
uint32_t pose4_B341(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB341, 12);
  f.ldx16(0x0006);                                     // LDX #$0006
  f.ldy16(0x0178);                                     // LDY #$0178
  FORM_TRY(f.jsr(0xB347, kDrawA4AE));                  // JSR $B377
  FORM_STEP(f, 12);
  f.ldx16(0x000A);                                     // LDX #$000A
  f.ldy16(0x0150);                                     // LDY #$0150
  FORM_TRY(f.jsr(0xB350, kDrawA4AE));                  // JSR $B377
  FORM_STEP(f, 12);
  f.ldx16(0x000A);                                     // LDX #$000A
  f.ldy16(0x0168);                                     // LDY #$0168
  FORM_TRY(f.jsr(0xB359, kDrawA50E));                  // JSR $B36F
  FORM_BLOCK(f, 0xB35C, 6);
  return f.rts(0xB35C);                                // RTS
}

template <uint8_t B>
uint32_t return_B35C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB35C, 6);
  return f.rts(0xB35C);                                // RTS
}

template <uint8_t B> uint32_t draw_B36F(CpuState *c) { return scene::draw_entry<B>(c, 0xB36F, 0xA50E); }
template <uint8_t B> uint32_t draw_B377(CpuState *c) { return scene::draw_entry<B>(c, 0xB377, 0xA4AE); }

}  // namespace

FORM_FUNCTION(85, B290, M0X0, update_B290)
FORM_FUNCTION(85, B2B0, M0X0, stage1_B2B0)
FORM_FUNCTION(85, B2BC, M0X0, stage2_B2BC)
FORM_FUNCTION(85, B2D1, M0X0, stage3_B2D1)
FORM_FUNCTION(85, B2FF, M0X0, pose0_B2FF)
FORM_FUNCTION(85, B308, M0X0, pose1_B308)
FORM_FUNCTION(85, B311, M0X0, pose2_B311)
FORM_FUNCTION(85, B326, M0X0, pose3_B326)
FORM_FUNCTION(85, B341, M0X0, pose4_B341)
FORM_FUNCTION(85, B35C, M0X0, return_B35C)
FORM_FUNCTION(85, B36F, M0X0, draw_B36F)
FORM_FUNCTION(85, B377, M0X0, draw_B377)

FORM_ALIAS(85, B290, bank_85_B290_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B2B0, bank_85_B2B0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B2BC, bank_85_B2BC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B2D1, bank_85_B2D1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B2FF, bank_85_B2FF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B308, bank_85_B308_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B311, bank_85_B311_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B326, bank_85_B326_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B341, bank_85_B341_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B35C, bank_85_B35C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B36F, bank_85_B36F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B377, bank_85_B377_M0X0, nullptr, nullptr, nullptr)
