// Character A: the update ($AFA4) with stages at clock 432, 576 and 608,
// the stage routines, a sub-step sequencer of seven poses and a rest pose,
// four calls each, and the draws from the pointer tables $A330 (entry 94),
// $A360 (entry 90) and $A378 (the pose's own offset).
//
// The stage table at $B06E and the sub-step table at $B076 are one run of
// 18 words: the sub-step table is that run from its fifth word on.
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr form::Target kReturn = own(0xB06D, bank_85_B06D_M0X0);
constexpr form::Target kStage1 = own(0xAFC4, bank_85_AFC4_M0X0);
constexpr form::Target kStage2 = own(0xAFD3, bank_85_AFD3_M0X0);
constexpr form::Target kStage3 = own(0xAFE5, bank_85_AFE5_M0X0);
constexpr form::Target kRest = own(0xB010, bank_85_B010_M0X0);
constexpr form::Target kPose1 = own(0xB01F, bank_85_B01F_M0X0);
constexpr form::Target kPose2 = own(0xB028, bank_85_B028_M0X0);
constexpr form::Target kPose3 = own(0xB031, bank_85_B031_M0X0);
constexpr form::Target kPose4 = own(0xB03A, bank_85_B03A_M0X0);
constexpr form::Target kPose5 = own(0xB043, bank_85_B043_M0X0);
constexpr form::Target kPose6 = own(0xB04C, bank_85_B04C_M0X0);
constexpr form::Target kPose7 = own(0xB055, bank_85_B055_M0X0);
constexpr form::Target kBody = own(0xB092, bank_85_B092_M0X0);    // $A330[X] at entry 94
constexpr form::Target kEffect = own(0xB099, bank_85_B099_M0X0);  // $A360[X] at entry 90
constexpr form::Target kDrawA360 = own(0xB0A0, bank_85_B0A0_M0X0);
constexpr form::Target kDrawA330 = own(0xB0A8, bank_85_B0A8_M0X0);
constexpr form::Target kDrawA378 = own(0xB0B0, bank_85_B0B0_M0X0);

// The 18 words at $B06E.
constexpr form::Target kRun[18] = {kReturn, kStage1, kStage2, kStage3, kRest,  kPose1, kPose2, kPose3, kPose4,
                                   kPose5,  kPose6,  kPose7,  kRest,   kRest,  kRest,  kRest,  kRest,  kRest};
constexpr uint16_t kThresholds[] = {0x01B0, 0x0240, 0x0260};
constexpr scene::StageScript kScript = {kThresholds, 3, false, 0, 0xB06E, kRun, 18};

template <uint8_t B>
uint32_t update_AFA4(CpuState *cpu) {
  return scene::stage_update<B>(cpu, 0xAFA4, kScript);
}

// Stage 1: $A330[0] at entry 94, $A360[4] at entry 90.
template <uint8_t B>
uint32_t stage1_AFC4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xAFC4, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xAFC7, kBody));                      // JSR $B092
  FORM_BLOCK(f, 0xAFCA, 9);
  f.ldx16(0x0004);                                     // LDX #$0004
  FORM_TRY(f.jsr(0xAFCD, kEffect));                    // JSR $B099
  FORM_BLOCK(f, 0xAFD0, 3);
  return f.jump(0xAFD0, kReturn);                      // JMP $B06D
}

// Stage 2: the thrown object from ($73, $A8), $A330[0] at entry 94.
template <uint8_t B>
uint32_t stage2_AFD3(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xAFD3, 17);
  f.lda16(0xA873);                                     // LDA #$A873
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xAFDC, kBody));                      // JSR $B092
  FORM_BLOCK(f, 0xAFDF, 6);
  FORM_TRY(f.jsr(0xAFDF, scene::kThrowStep));          // JSR $B726
  FORM_BLOCK(f, 0xAFE2, 3);
  return f.jump(0xAFE2, kReturn);                      // JMP $B06D
}

// Stage 3: effect sprites parked; every fourth call moves the sub-step on
// (13 back to 0), and the sub-step's pose routine runs.
template <uint8_t B>
uint32_t stage3_AFE5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xAFE5, 6);
  FORM_TRY(f.jsr(0xAFE5, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xAFE8, 18);
  f.inc16(f.abs(scene::kDivider));                     // INC $01A0
  f.lda16(f.abs(scene::kDivider));                     // LDA $01A0
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) goto tick;                              // BEQ $AFFA
  FORM_BLOCK(f, 0xAFF3, 11);
  f.lda16(f.dp(scene::kSubStep));                      // LDA $6E
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  goto dispatch;                                       // JMP $B008
tick:
  FORM_BLOCK(f, 0xAFFA, 5);
  f.stz16(f.abs(scene::kDivider));                     // STZ $01A0
  for (;;) {
    FORM_BLOCK(f, 0xAFFD, 9);
    f.lda16(f.dp(scene::kSubStep));                    // LDA $6E
    f.cmp16(0x000D);                                   // CMP #$000D
    if (!f.beq()) break;                               // BEQ $B00B
    FORM_BLOCK(f, 0xB00B, 7);
    f.stz16(f.dp(scene::kSubStep));                    // STZ $6E
                                                       // JMP $AFFD
  }
  FORM_BLOCK(f, 0xB004, 11);
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.inc16(f.dp(scene::kSubStep));                      // INC $6E
dispatch:
  FORM_BLOCK(f, 0xB008, 6);
  return f.jump_table(0xB008, 0xB076, kRun + 4, 14);   // JMP ($B076,X)
}

// Rest pose: $A330[0] at entry 94, $A360[0] at entry 90.
template <uint8_t B>
uint32_t rest_B010(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB010, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB013, kBody));                      // JSR $B092
  FORM_BLOCK(f, 0xB016, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB019, kEffect));                    // JSR $B099
  FORM_BLOCK(f, 0xB01C, 3);
  return f.jump(0xB01C, kReturn);                      // JMP $B06D
}

// Poses 1-7 at At: $A378[X] at Y, then $A330[2] at entry 94 and $A360[2]
// at entry 90 (the code from $B05E, each pose with its own copy).
template <uint8_t B>
uint32_t pose(CpuState *cpu, uint16_t at, uint16_t x, uint16_t y) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 9);
  f.ldy16(y);                                          // LDY #y
  f.ldx16(x);                                          // LDX #x
                                                       // JMP $B05E
  FORM_BLOCK(f, 0xB05E, 6);
  FORM_TRY(f.jsr(0xB05E, kDrawA378));                  // JSR $B0B0
  FORM_BLOCK(f, 0xB061, 9);
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xB064, kBody));                      // JSR $B092
  FORM_BLOCK(f, 0xB067, 9);
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xB06A, kEffect));                    // JSR $B099
  FORM_BLOCK(f, 0xB06D, 6);
  return f.rts(0xB06D);                                // RTS
}

template <uint8_t B> uint32_t pose1_B01F(CpuState *c) { return pose<B>(c, 0xB01F, 0x0000, 0x0148); }
template <uint8_t B> uint32_t pose2_B028(CpuState *c) { return pose<B>(c, 0xB028, 0x0002, 0x0148); }
template <uint8_t B> uint32_t pose3_B031(CpuState *c) { return pose<B>(c, 0xB031, 0x0004, 0x014C); }
template <uint8_t B> uint32_t pose4_B03A(CpuState *c) { return pose<B>(c, 0xB03A, 0x0006, 0x0150); }
template <uint8_t B> uint32_t pose5_B043(CpuState *c) { return pose<B>(c, 0xB043, 0x0008, 0x0150); }
template <uint8_t B> uint32_t pose6_B04C(CpuState *c) { return pose<B>(c, 0xB04C, 0x000A, 0x0150); }
template <uint8_t B> uint32_t pose7_B055(CpuState *c) { return pose<B>(c, 0xB055, 0x000C, 0x0150); }

template <uint8_t B>
uint32_t return_B06D(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB06D, 6);
  return f.rts(0xB06D);                                // RTS
}

// Entry X of $A330 at entry 94 and of $A360 at entry 90.
template <uint8_t B>
uint32_t body_B092(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB092, 9);
  f.ldy16(0x0178);                                     // LDY #$0178
  FORM_TRY(f.jsr(0xB095, kDrawA330));                  // JSR $B0A8
  FORM_BLOCK(f, 0xB098, 6);
  return f.rts(0xB098);                                // RTS
}

template <uint8_t B>
uint32_t effect_B099(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB099, 9);
  f.ldy16(0x0168);                                     // LDY #$0168
  FORM_TRY(f.jsr(0xB09C, kDrawA360));                  // JSR $B0A0
  FORM_BLOCK(f, 0xB09F, 6);
  return f.rts(0xB09F);                                // RTS
}

template <uint8_t B> uint32_t draw_B0A0(CpuState *c) { return scene::draw_entry<B>(c, 0xB0A0, 0xA360); }
template <uint8_t B> uint32_t draw_B0A8(CpuState *c) { return scene::draw_entry<B>(c, 0xB0A8, 0xA330); }
template <uint8_t B> uint32_t draw_B0B0(CpuState *c) { return scene::draw_entry<B>(c, 0xB0B0, 0xA378); }

}  // namespace

FORM_FUNCTION(85, AFA4, M0X0, update_AFA4)
FORM_FUNCTION(85, AFC4, M0X0, stage1_AFC4)
FORM_FUNCTION(85, AFD3, M0X0, stage2_AFD3)
FORM_FUNCTION(85, AFE5, M0X0, stage3_AFE5)
FORM_FUNCTION(85, B010, M0X0, rest_B010)
FORM_FUNCTION(85, B01F, M0X0, pose1_B01F)
FORM_FUNCTION(85, B028, M0X0, pose2_B028)
FORM_FUNCTION(85, B031, M0X0, pose3_B031)
FORM_FUNCTION(85, B03A, M0X0, pose4_B03A)
FORM_FUNCTION(85, B043, M0X0, pose5_B043)
FORM_FUNCTION(85, B04C, M0X0, pose6_B04C)
FORM_FUNCTION(85, B055, M0X0, pose7_B055)
FORM_FUNCTION(85, B06D, M0X0, return_B06D)
FORM_FUNCTION(85, B092, M0X0, body_B092)
FORM_FUNCTION(85, B099, M0X0, effect_B099)
FORM_FUNCTION(85, B0A0, M0X0, draw_B0A0)
FORM_FUNCTION(85, B0A8, M0X0, draw_B0A8)
FORM_FUNCTION(85, B0B0, M0X0, draw_B0B0)

FORM_ALIAS(85, AFA4, bank_85_AFA4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AFC4, bank_85_AFC4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AFD3, bank_85_AFD3_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, AFE5, bank_85_AFE5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B010, bank_85_B010_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B01F, bank_85_B01F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B028, bank_85_B028_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B031, bank_85_B031_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B03A, bank_85_B03A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B043, bank_85_B043_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B04C, bank_85_B04C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B055, bank_85_B055_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B06D, bank_85_B06D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B092, bank_85_B092_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B099, bank_85_B099_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B0A0, bank_85_B0A0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B0A8, bank_85_B0A8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B0B0, bank_85_B0B0_M0X0, nullptr, nullptr, nullptr)
