// Character C: the update ($B0D9) with stages at clock 432, 580 and 602,
// the stage routines (stage 2 asks for sound $49 on its call at 580), and
// a pose timer that alternates two poses on a 288-call cycle: 1-128 the
// first ($A460[p] at entry 90, $A404[p] at entry 94), 129-288 the second
// ($A45A[p], $A408[p]), p being the pose word dp $63.
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr form::Target kReturn = own(0xB12B, bank_85_B12B_M0X0);
constexpr form::Target kFirstBody = own(0xB134, bank_85_B134_M0X0);
constexpr form::Target kPoseTimer = own(0xB142, bank_85_B142_M0X0);
constexpr form::Target kDrawA45A = own(0xB183, bank_85_B183_M0X0);

constexpr form::Target kStages[4] = {kReturn, own(0xB0F9, bank_85_B0F9_M0X0), own(0xB105, bank_85_B105_M0X0),
                                     own(0xB11F, bank_85_B11F_M0X0)};
constexpr uint16_t kThresholds[] = {0x01B0, 0x0244, 0x025A};
constexpr scene::StageScript kScript = {kThresholds, 3, false, 0, 0xB12C, kStages, 4};

template <uint8_t B>
uint32_t update_B0D9(CpuState *cpu) {
  return scene::stage_update<B>(cpu, 0xB0D9, kScript);
}

// The code at $B128: $A404[0] at entry 94, then RTS.
template <uint8_t B>
uint32_t body_tail_B128(Rt<B> &f) {
  FORM_BLOCK(f, 0xB128, 6);
  FORM_TRY(f.jsr(0xB128, kFirstBody));                 // JSR $B134
  FORM_BLOCK(f, 0xB12B, 6);
  return f.rts(0xB12B);                                // RTS
}

// Stage 1: $A45A[4] at entry 90, $A404[0] at entry 94.
template <uint8_t B>
uint32_t stage1_B0F9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB0F9, 12);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0004);                                     // LDX #$0004
  FORM_TRY(f.jsr(0xB0FF, kDrawA45A));                  // JSR $B183
  FORM_BLOCK(f, 0xB102, 3);
  return body_tail_B128(f);                            // JMP $B128
}

// Stage 2: sound $49 on the call at clock $0244, the thrown object from
// ($74, $9E), $A404[0] at entry 94.
template <uint8_t B>
uint32_t stage2_B105(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB105, 9);
  f.lda16(f.dp(scene::kSceneClock));                   // LDA $8E
  f.cmp16(0x0244);                                     // CMP #$0244
  if (f.bne()) goto throw_object;                      // BNE $B113
  FORM_BLOCK(f, 0xB10C, 11);
  f.lda16(scene::kSoundEffect);                        // LDA #$0049
  FORM_TRY(f.jsl(0xB10F, scene::kSoundRequest));       // JSL $81:F5A7
throw_object:
  FORM_BLOCK(f, 0xB113, 14);
  f.lda16(0x9E74);                                     // LDA #$9E74
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  FORM_TRY(f.jsr(0xB119, scene::kThrowStep));          // JSR $B726
  FORM_BLOCK(f, 0xB11C, 3);
  return body_tail_B128(f);                            // JMP $B128
}

// Stage 3: effect sprites parked, then the pose timer.
template <uint8_t B>
uint32_t stage3_B11F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB11F, 6);
  FORM_TRY(f.jsr(0xB11F, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB122, 6);
  FORM_TRY(f.jsr(0xB122, kPoseTimer));                 // JSR $B142
  FORM_BLOCK(f, 0xB125, 3);
  return f.jump(0xB125, kReturn);                      // JMP $B12B
}

template <uint8_t B>
uint32_t return_B12B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB12B, 6);
  return f.rts(0xB12B);                                // RTS
}

// $A404[0] at entry 94.
template <uint8_t B>
uint32_t first_body_B134(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB134, 19);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0178);                                     // LDY #$0178
  f.lda16(f.abx(0xA404));                              // LDA $A404,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xB13E, scene::kListCopy));           // JSR $B999
  FORM_BLOCK(f, 0xB141, 6);
  return f.rts(0xB141);                                // RTS
}

// The pose timer: divider $01A0 counts 1-288 (back to 0 at 288).
template <uint8_t B>
uint32_t pose_timer_B142(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB142, 18);
  f.inc16(f.abs(scene::kDivider));                     // INC $01A0
  f.lda16(f.abs(scene::kDivider));                     // LDA $01A0
  f.cmp16(0x0081);                                     // CMP #$0081
  if (f.bcc()) goto first_pose;                        // BCC $B16A
  FORM_BLOCK(f, 0xB14D, 5);
  f.cmp16(0x0120);                                     // CMP #$0120
  if (f.bne()) goto second_pose;                       // BNE $B155
  FORM_BLOCK(f, 0xB152, 5);
  f.stz16(f.abs(scene::kDivider));                     // STZ $01A0
second_pose:
  FORM_BLOCK(f, 0xB155, 13);
  f.ldx16(f.dp(scene::kPoseWord));                     // LDX $63
  f.ldy16(0x0168);                                     // LDY #$0168
  FORM_TRY(f.jsr(0xB15A, kDrawA45A));                  // JSR $B183
  FORM_BLOCK(f, 0xB15D, 20);
  f.ldy16(0x0178);                                     // LDY #$0178
  f.ldx16(f.dp(scene::kPoseWord));                     // LDX $63
  f.lda16(f.abx(0xA408));                              // LDA $A408,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xB166, scene::kListCopy));           // JSR $B999
  FORM_BLOCK(f, 0xB169, 6);
  return f.rts(0xB169);                                // RTS
first_pose:
  FORM_BLOCK(f, 0xB16A, 20);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(f.dp(scene::kPoseWord));                     // LDX $63
  f.lda16(f.abx(0xA460));                              // LDA $A460,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xB173, scene::kListCopy));           // JSR $B999
  FORM_BLOCK(f, 0xB176, 20);
  f.ldy16(0x0178);                                     // LDY #$0178
  f.ldx16(f.dp(scene::kPoseWord));                     // LDX $63
  f.lda16(f.abx(0xA404));                              // LDA $A404,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xB17F, scene::kListCopy));           // JSR $B999
  FORM_BLOCK(f, 0xB182, 6);
  return f.rts(0xB182);                                // RTS
}

template <uint8_t B> uint32_t draw_B183(CpuState *c) { return scene::draw_entry<B>(c, 0xB183, 0xA45A); }

}  // namespace

FORM_FUNCTION(85, B0D9, M0X0, update_B0D9)
FORM_FUNCTION(85, B0F9, M0X0, stage1_B0F9)
FORM_FUNCTION(85, B105, M0X0, stage2_B105)
FORM_FUNCTION(85, B11F, M0X0, stage3_B11F)
FORM_FUNCTION(85, B12B, M0X0, return_B12B)
FORM_FUNCTION(85, B134, M0X0, first_body_B134)
FORM_FUNCTION(85, B142, M0X0, pose_timer_B142)
FORM_FUNCTION(85, B183, M0X0, draw_B183)

FORM_ALIAS(85, B0D9, bank_85_B0D9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B0F9, bank_85_B0F9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B105, bank_85_B105_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B11F, bank_85_B11F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B12B, bank_85_B12B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B134, bank_85_B134_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B142, bank_85_B142_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B183, bank_85_B183_M0X0, nullptr, nullptr, nullptr)
