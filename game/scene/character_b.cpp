// Character B: the update ($B3A0) with stages at clock 432, 576, 608 and
// 624 (it also compares with 640, which changes nothing), the stage
// routines, and in stage 4 six poses of seven calls each paced by the
// divider $01A0, with a call that only parks the effect sprites closing
// each 42-call loop. Draws from the tables $A54E (entry 94), $A57E and
// $A5CE.
//
// The stage table at $B485 and the animation table at $B48F are one run of
// eleven words: the animation table is that run from its sixth word on.
// Every routine ending in the common tail carries its own copy of the code
// at $B478: $A57E[X] at Y, then $A54E[0] at entry 94.
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr form::Target kDrawA54E = own(0xB49B, bank_85_B49B_M0X0);
constexpr form::Target kDrawA57E = own(0xB4A3, bank_85_B4A3_M0X0);
constexpr form::Target kDrawA5CE = own(0xB4AB, bank_85_B4AB_M0X0);

// The eleven words at $B485.
constexpr form::Target kRun[11] = {own(0xB484, bank_85_B484_M0X0), own(0xB3C8, bank_85_B3C8_M0X0),
                                   own(0xB3D1, bank_85_B3D1_M0X0), own(0xB3DD, bank_85_B3DD_M0X0),
                                   own(0xB3E9, bank_85_B3E9_M0X0), own(0xB412, bank_85_B412_M0X0),
                                   own(0xB424, bank_85_B424_M0X0), own(0xB439, bank_85_B439_M0X0),
                                   own(0xB44B, bank_85_B44B_M0X0), own(0xB45D, bank_85_B45D_M0X0),
                                   own(0xB469, bank_85_B469_M0X0)};
constexpr uint16_t kThresholds[] = {0x01B0, 0x0240, 0x0260, 0x0270};
constexpr scene::StageScript kScript = {kThresholds, 4, true, 0x0280, 0xB485, kRun, 11};

template <uint8_t B>
uint32_t update_B3A0(CpuState *cpu) {
  return scene::stage_update<B>(cpu, 0xB3A0, kScript);
}

// The code from $B47B: $A54E[0] at entry 94, RTS.
template <uint8_t B>
uint32_t body_B47B(Rt<B> &f) {
  FORM_BLOCK(f, 0xB47B, 12);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0178);                                     // LDY #$0178
  FORM_TRY(f.jsr(0xB481, kDrawA54E));                  // JSR $B49B
  FORM_BLOCK(f, 0xB484, 6);
  return f.rts(0xB484);                                // RTS
}

// The common tail, entered by a jump to $B478.
template <uint8_t B>
uint32_t common_tail_B478(Rt<B> &f) {
  FORM_BLOCK(f, 0xB478, 6);
  FORM_TRY(f.jsr(0xB478, kDrawA57E));                  // JSR $B4A3
  return body_B47B(f);
}

// Stage 1: $A57E[0] at entry 90.
template <uint8_t B>
uint32_t stage1_B3C8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB3C8, 9);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0000);                                     // LDX #$0000
  return common_tail_B478(f);                          // JMP $B478
}

// Stage 2: the thrown object from ($73, $A8); then $A57E at the X the step
// leaves (the old throw frame) and the Y the update was called with.
template <uint8_t B>
uint32_t stage2_B3D1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB3D1, 14);
  f.lda16(0xA873);                                     // LDA #$A873
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  FORM_TRY(f.jsr(0xB3D7, scene::kThrowStep));          // JSR $B726
  FORM_BLOCK(f, 0xB3DA, 3);
  return common_tail_B478(f);                          // JMP $B478
}

// Stage 3: effect sprites parked, $A57E[2] at entry 90.
template <uint8_t B>
uint32_t stage3_B3DD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB3DD, 6);
  FORM_TRY(f.jsr(0xB3DD, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB3E0, 9);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0002);                                     // LDX #$0002
  return common_tail_B478(f);                          // JMP $B478
}

// Stage 4: the pose of the sub-step; on the call that brings the divider
// to 7 the effect sprites are parked and the sub-step moves on, or, at 5,
// goes back to 0 with no pose drawn.
template <uint8_t B>
uint32_t stage4_B3E9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB3E9, 18);
  f.inc16(f.abs(scene::kDivider));                     // INC $01A0
  f.lda16(f.abs(scene::kDivider));                     // LDA $01A0
  f.cmp16(0x0007);                                     // CMP #$0007
  if (f.beq()) goto tick;                              // BEQ $B3FB
  FORM_BLOCK(f, 0xB3F4, 11);
  f.lda16(f.dp(scene::kSubStep));                      // LDA $6E
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  goto dispatch;                                       // JMP $B40C
tick:
  FORM_BLOCK(f, 0xB3FB, 11);
  f.stz16(f.abs(scene::kDivider));                     // STZ $01A0
  FORM_TRY(f.jsr(0xB3FE, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB401, 9);
  f.lda16(f.dp(scene::kSubStep));                      // LDA $6E
  f.cmp16(0x0005);                                     // CMP #$0005
  if (f.beq()) goto restart;                           // BEQ $B40F
  FORM_BLOCK(f, 0xB408, 11);
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.inc16(f.dp(scene::kSubStep));                      // INC $6E
dispatch:
  FORM_BLOCK(f, 0xB40C, 6);
  return f.jump_table(0xB40C, 0xB48F, kRun + 5, 6);    // JMP ($B48F,X)
restart:
  FORM_BLOCK(f, 0xB40F, 10);
  f.stz16(f.dp(scene::kSubStep));                      // STZ $6E
  return f.rts(0xB411);                                // RTS
}

// Poses 0, 2 and 3: $A5CE[x1] at y1, then the common tail with x2, y2.
template <uint8_t B>
uint32_t pose_pair(CpuState *cpu, uint16_t at, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 12);
  f.ldy16(y1);                                         // LDY #y1
  f.ldx16(x1);                                         // LDX #x1
  FORM_TRY(f.jsr((uint16_t)(at + 6), kDrawA5CE));      // JSR $B4AB
  FORM_BLOCK(f, (uint16_t)(at + 9), 9);
  f.ldy16(y2);                                         // LDY #y2
  f.ldx16(x2);                                         // LDX #x2
  return common_tail_B478(f);                          // JMP $B478
}

template <uint8_t B> uint32_t pose0_B412(CpuState *c) { return pose_pair<B>(c, 0xB412, 0x0002, 0x0148, 0x0004, 0x0168); }
template <uint8_t B> uint32_t pose2_B439(CpuState *c) { return pose_pair<B>(c, 0xB439, 0x0006, 0x0150, 0x0008, 0x0168); }
template <uint8_t B> uint32_t pose3_B44B(CpuState *c) { return pose_pair<B>(c, 0xB44B, 0x0008, 0x0150, 0x000A, 0x0168); }

// Pose 1: effect sprites parked, $A5CE[4] at entry 84, the tail with X = 6.
template <uint8_t B>
uint32_t pose1_B424(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB424, 6);
  FORM_TRY(f.jsr(0xB424, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB427, 12);
  f.ldy16(0x0150);                                     // LDY #$0150
  f.ldx16(0x0004);                                     // LDX #$0004
  FORM_TRY(f.jsr(0xB42D, kDrawA5CE));                  // JSR $B4AB
  FORM_BLOCK(f, 0xB430, 9);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0006);                                     // LDX #$0006
  return common_tail_B478(f);                          // JMP $B478
}

// Pose 4: effect sprites parked, the tail with X = 12.
template <uint8_t B>
uint32_t pose4_B45D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB45D, 6);
  FORM_TRY(f.jsr(0xB45D, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB460, 9);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x000C);                                     // LDX #$000C
  return common_tail_B478(f);                          // JMP $B478
}

// Pose 5: $A5CE[0] at entry 90, running on into the common tail with X = 2.
template <uint8_t B>
uint32_t pose5_B469(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB469, 12);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB46F, kDrawA5CE));                  // JSR $B4AB
  FORM_BLOCK(f, 0xB472, 12);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xB478, kDrawA57E));                  // JSR $B4A3
  return body_B47B(f);
}

template <uint8_t B>
uint32_t return_B484(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB484, 6);
  return f.rts(0xB484);                                // RTS
}

template <uint8_t B> uint32_t draw_B49B(CpuState *c) { return scene::draw_entry<B>(c, 0xB49B, 0xA54E); }
template <uint8_t B> uint32_t draw_B4A3(CpuState *c) { return scene::draw_entry<B>(c, 0xB4A3, 0xA57E); }
template <uint8_t B> uint32_t draw_B4AB(CpuState *c) { return scene::draw_entry<B>(c, 0xB4AB, 0xA5CE); }

}  // namespace

FORM_FUNCTION(85, B3A0, M0X0, update_B3A0)
FORM_FUNCTION(85, B3C8, M0X0, stage1_B3C8)
FORM_FUNCTION(85, B3D1, M0X0, stage2_B3D1)
FORM_FUNCTION(85, B3DD, M0X0, stage3_B3DD)
FORM_FUNCTION(85, B3E9, M0X0, stage4_B3E9)
FORM_FUNCTION(85, B412, M0X0, pose0_B412)
FORM_FUNCTION(85, B424, M0X0, pose1_B424)
FORM_FUNCTION(85, B439, M0X0, pose2_B439)
FORM_FUNCTION(85, B44B, M0X0, pose3_B44B)
FORM_FUNCTION(85, B45D, M0X0, pose4_B45D)
FORM_FUNCTION(85, B469, M0X0, pose5_B469)
FORM_FUNCTION(85, B484, M0X0, return_B484)
FORM_FUNCTION(85, B49B, M0X0, draw_B49B)
FORM_FUNCTION(85, B4A3, M0X0, draw_B4A3)
FORM_FUNCTION(85, B4AB, M0X0, draw_B4AB)

FORM_ALIAS(85, B3A0, bank_85_B3A0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B3C8, bank_85_B3C8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B3D1, bank_85_B3D1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B3DD, bank_85_B3DD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B3E9, bank_85_B3E9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B412, bank_85_B412_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B424, bank_85_B424_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B439, bank_85_B439_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B44B, bank_85_B44B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B45D, bank_85_B45D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B469, bank_85_B469_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B484, bank_85_B484_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B49B, bank_85_B49B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B4A3, bank_85_B4A3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B4AB, bank_85_B4AB_M0X0, nullptr, nullptr, nullptr)
