// Character H: the update ($B7A2) with stages at clock 432, 576, 607 and
// 608, the stage routines, the bouncing sprite (entry 90) beside the
// character, set on the floor line by stage 3 and moved by the bouncing
// step in stage 4 once the hop counter $01E6 has reached 10, and the draw
// of $A75A[X] at entry 94 (pose 1 while the counter is 10-39).
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr uint16_t kBouncePosition = 0x0368;
constexpr uint16_t kBounceTile = 0x036A;
constexpr uint16_t kHops = 0x01E6;

constexpr form::Target kReturn = own(0xB7F1, bank_85_B7F1_M0X0);
constexpr form::Target kPose0 = own(0xB7FC, bank_85_B7FC_M0X0);
constexpr form::Target kBounceSetup = own(0xB803, bank_85_B803_M0X0);
constexpr form::Target kHop = own(0xB828, bank_85_B828_M0X0);
constexpr form::Target kDraw = own(0xB8DC, bank_85_B8DC_M0X0);

constexpr form::Target kStages[5] = {kReturn, own(0xB7C7, bank_85_B7C7_M0X0), own(0xB7D9, bank_85_B7D9_M0X0),
                                     own(0xB7E8, bank_85_B7E8_M0X0), own(0xB7EE, bank_85_B7EE_M0X0)};
constexpr uint16_t kThresholds[] = {0x01B0, 0x0240, 0x025F, 0x0260};
constexpr scene::StageScript kScript = {kThresholds, 4, false, 0, 0xB7F2, kStages, 5};

template <uint8_t B>
uint32_t update_B7A2(CpuState *cpu) {
  return scene::stage_update<B>(cpu, 0xB7A2, kScript);
}

// Stage 1: pose 0; entry 90 at ($78, $A6) with tile word $3CE2.
template <uint8_t B>
uint32_t stage1_B7C7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB7C7, 6);
  FORM_TRY(f.jsr(0xB7C7, kPose0));                     // JSR $B7FC
  FORM_BLOCK(f, 0xB7CA, 19);
  f.lda16(0xA678);                                     // LDA #$A678
  f.sta16(f.abs(kBouncePosition));                     // STA $0368
  f.lda16(0x3CE2);                                     // LDA #$3CE2
  f.sta16(f.abs(kBounceTile));                         // STA $036A
  return f.jump(0xB7D6, kReturn);                      // JMP $B7F1
}

// Stage 2: pose 0 and the thrown object from ($73, $A8).
template <uint8_t B>
uint32_t stage2_B7D9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB7D9, 14);
  f.lda16(0xA873);                                     // LDA #$A873
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  FORM_TRY(f.jsr(0xB7DF, kPose0));                     // JSR $B7FC
  FORM_BLOCK(f, 0xB7E2, 6);
  FORM_TRY(f.jsr(0xB7E2, scene::kThrowStep));          // JSR $B726
  FORM_BLOCK(f, 0xB7E5, 3);
  return f.jump(0xB7E5, kReturn);                      // JMP $B7F1
}

// Stage 3: the bounce set-up.
template <uint8_t B>
uint32_t stage3_B7E8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB7E8, 6);
  FORM_TRY(f.jsr(0xB7E8, kBounceSetup));               // JSR $B803
  FORM_BLOCK(f, 0xB7EB, 3);
  return f.jump(0xB7EB, kReturn);                      // JMP $B7F1
}

// Stage 4: a hop, running on into the RTS at $B7F1.
template <uint8_t B>
uint32_t stage4_B7EE(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB7EE, 6);
  FORM_TRY(f.jsr(0xB7EE, kHop));                       // JSR $B828
  FORM_BLOCK(f, 0xB7F1, 6);
  return f.rts(0xB7F1);                                // RTS
}

template <uint8_t B>
uint32_t return_B7F1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB7F1, 6);
  return f.rts(0xB7F1);                                // RTS
}

template <uint8_t B>
uint32_t pose0_B7FC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB7FC, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB7FF, kDraw));                      // JSR $B8DC
  FORM_BLOCK(f, 0xB802, 6);
  return f.rts(0xB802);                                // RTS
}

// Effect sprites parked; entry 90 on the floor line at ($72, $A8) with
// tile word $3CE4, falling at 5 pixels, side speed $FF; pose 0.
template <uint8_t B>
uint32_t bounce_setup_B803(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB803, 6);
  FORM_TRY(f.jsr(0xB803, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB806, 46);
  f.lda16(0x0500);                                     // LDA #$0500
  f.sta16(f.abs(0x01E0));                              // STA $01E0
  f.lda16(0xA872);                                     // LDA #$A872
  f.sta16(f.abs(kBouncePosition));                     // STA $0368
  f.lda16(0x3CE4);                                     // LDA #$3CE4
  f.sta16(f.abs(kBounceTile));                         // STA $036A
  f.lda16(0x00FF);                                     // LDA #$00FF
  f.sta16(f.abs(0x01E2));                              // STA $01E2
  f.stz16(f.abs(0x01E4));                              // STZ $01E4
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB824, kDraw));                      // JSR $B8DC
  FORM_BLOCK(f, 0xB827, 6);
  return f.rts(0xB827);                                // RTS
}

// Nine resting calls after each rebound, then a bouncing step per call;
// pose 1 while the counter is 10-39.
template <uint8_t B>
uint32_t hop_B828(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB828, 18);
  f.inc16(f.abs(kHops));                               // INC $01E6
  f.lda16(f.abs(kHops));                               // LDA $01E6
  f.cmp16(0x000A);                                     // CMP #$000A
  if (f.bcs()) goto bounce;                            // BCS $B83A
  FORM_BLOCK(f, 0xB833, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB836, kDraw));                      // JSR $B8DC
  FORM_BLOCK(f, 0xB839, 6);
  return f.rts(0xB839);                                // RTS
bounce:
  FORM_BLOCK(f, 0xB83A, 6);
  FORM_TRY(f.jsr(0xB83A, scene::kBounceStep));         // JSR $B853
  FORM_BLOCK(f, 0xB83D, 13);
  f.rep(0x20);                                         // REP #$20
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(f.abs(kHops));                               // LDA $01E6
  if (f.beq()) goto draw;                              // BEQ $B84F
  FORM_BLOCK(f, 0xB847, 5);
  f.cmp16(0x0028);                                     // CMP #$0028
  if (f.bcs()) goto draw;                              // BCS $B84F
  FORM_BLOCK(f, 0xB84C, 3);
  f.ldx16(0x0002);                                     // LDX #$0002
draw:
  FORM_BLOCK(f, 0xB84F, 6);
  FORM_TRY(f.jsr(0xB84F, kDraw));                      // JSR $B8DC
  FORM_BLOCK(f, 0xB852, 6);
  return f.rts(0xB852);                                // RTS
}

// $A75A[X] at entry 94.
template <uint8_t B>
uint32_t draw_B8DC(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB8DC, 16);
  f.ldy16(0x0178);                                     // LDY #$0178
  f.lda16(f.abx(0xA75A));                              // LDA $A75A,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xB8E3, scene::kListCopy));           // JSR $B999
  FORM_BLOCK(f, 0xB8E6, 6);
  return f.rts(0xB8E6);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, B7A2, M0X0, update_B7A2)
FORM_FUNCTION(85, B7C7, M0X0, stage1_B7C7)
FORM_FUNCTION(85, B7D9, M0X0, stage2_B7D9)
FORM_FUNCTION(85, B7E8, M0X0, stage3_B7E8)
FORM_FUNCTION(85, B7EE, M0X0, stage4_B7EE)
FORM_FUNCTION(85, B7F1, M0X0, return_B7F1)
FORM_FUNCTION(85, B7FC, M0X0, pose0_B7FC)
FORM_FUNCTION(85, B803, M0X0, bounce_setup_B803)
FORM_FUNCTION(85, B828, M0X0, hop_B828)
FORM_FUNCTION(85, B8DC, M0X0, draw_B8DC)

FORM_ALIAS(85, B7A2, bank_85_B7A2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B7C7, bank_85_B7C7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B7D9, bank_85_B7D9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B7E8, bank_85_B7E8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B7EE, bank_85_B7EE_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B7F1, bank_85_B7F1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B7FC, bank_85_B7FC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B803, bank_85_B803_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B828, bank_85_B828_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B8DC, bank_85_B8DC_M0X0, nullptr, nullptr, nullptr)
