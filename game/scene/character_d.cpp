// Character D: the update ($B1AC) with stages at clock 432, 580, 608 and
// 609, the stage routines (stage 2 asks for sound $49 on its call at 580),
// the bouncing sprite (entry 90) put on the floor line by stage 3 and
// moved by the bouncing step in stage 4 once the hop counter $01E6 has
// reached 10, and the draw of $A476[X] at entry 94 (0 resting, 2 hopping).
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr uint16_t kBouncePosition = 0x0368;
constexpr uint16_t kBounceTile = 0x036A;
constexpr uint16_t kHops = 0x01E6;

constexpr form::Target kDraw = own(0xB254, bank_85_B254_M0X0);

constexpr form::Target kStages[5] = {own(0xB21E, bank_85_B21E_M0X0), own(0xB1D1, bank_85_B1D1_M0X0),
                                     own(0xB1E0, bank_85_B1E0_M0X0), own(0xB1FA, bank_85_B1FA_M0X0),
                                     own(0xB21F, bank_85_B21F_M0X0)};
constexpr uint16_t kThresholds[] = {0x01B0, 0x0244, 0x0260, 0x0261};
constexpr scene::StageScript kScript = {kThresholds, 4, false, 0, 0xB24A, kStages, 5};

template <uint8_t B>
uint32_t update_B1AC(CpuState *cpu) {
  return scene::stage_update<B>(cpu, 0xB1AC, kScript);
}

// The code at $B218: the resting pose, then RTS.
template <uint8_t B>
uint32_t rest_tail_B218(Rt<B> &f) {
  FORM_BLOCK(f, 0xB218, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB21B, kDraw));                      // JSR $B254
  FORM_BLOCK(f, 0xB21E, 6);
  return f.rts(0xB21E);                                // RTS
}

// Stage 1: entry 90 at ($77, $A6) with tile word $3CE2; resting pose.
template <uint8_t B>
uint32_t stage1_B1D1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB1D1, 19);
  f.lda16(0xA677);                                     // LDA #$A677
  f.sta16(f.abs(kBouncePosition));                     // STA $0368
  f.lda16(0x3CE2);                                     // LDA #$3CE2
  f.sta16(f.abs(kBounceTile));                         // STA $036A
  return rest_tail_B218(f);                            // JMP $B218
}

// Stage 2: sound $49 on the call at clock $0244, the thrown object from
// ($74, $9E), resting pose.
template <uint8_t B>
uint32_t stage2_B1E0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB1E0, 9);
  f.lda16(f.dp(scene::kSceneClock));                   // LDA $8E
  f.cmp16(0x0244);                                     // CMP #$0244
  if (f.bne()) goto throw_object;                      // BNE $B1EE
  FORM_BLOCK(f, 0xB1E7, 11);
  f.lda16(scene::kSoundEffect);                        // LDA #$0049
  FORM_TRY(f.jsl(0xB1EA, scene::kSoundRequest));       // JSL $81:F5A7
throw_object:
  FORM_BLOCK(f, 0xB1EE, 14);
  f.lda16(0x9E74);                                     // LDA #$9E74
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  FORM_TRY(f.jsr(0xB1F4, scene::kThrowStep));          // JSR $B726
  FORM_BLOCK(f, 0xB1F7, 3);
  return rest_tail_B218(f);                            // JMP $B218
}

// Stage 3: effect sprites parked; the bouncing sprite on the floor line at
// ($78, $A8), tile word $3CE4, falling at 5 pixels, no side speed; the
// resting pose (running on into $B218 in one block).
template <uint8_t B>
uint32_t stage3_B1FA(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB1FA, 6);
  FORM_TRY(f.jsr(0xB1FA, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB1FD, 46);
  f.lda16(0x0500);                                     // LDA #$0500
  f.sta16(f.abs(0x01E0));                              // STA $01E0
  f.lda16(0xA878);                                     // LDA #$A878
  f.sta16(f.abs(kBouncePosition));                     // STA $0368
  f.lda16(0x3CE4);                                     // LDA #$3CE4
  f.sta16(f.abs(kBounceTile));                         // STA $036A
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.abs(0x01E2));                              // STA $01E2
  f.stz16(f.abs(0x01E4));                              // STZ $01E4
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB21B, kDraw));                      // JSR $B254
  FORM_BLOCK(f, 0xB21E, 6);
  return f.rts(0xB21E);                                // RTS
}

template <uint8_t B>
uint32_t return_B21E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB21E, 6);
  return f.rts(0xB21E);                                // RTS
}

// Stage 4: nine resting calls after each rebound, then a bouncing step
// per call; the hopping pose while the counter is 1-359.
template <uint8_t B>
uint32_t stage4_B21F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB21F, 18);
  f.inc16(f.abs(kHops));                               // INC $01E6
  f.lda16(f.abs(kHops));                               // LDA $01E6
  f.cmp16(0x000A);                                     // CMP #$000A
  if (f.bcs()) goto bounce;                            // BCS $B231
  FORM_BLOCK(f, 0xB22A, 9);
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB22D, kDraw));                      // JSR $B254
  FORM_BLOCK(f, 0xB230, 6);
  return f.rts(0xB230);                                // RTS
bounce:
  FORM_BLOCK(f, 0xB231, 6);
  FORM_TRY(f.jsr(0xB231, scene::kBounceStep));         // JSR $B853
  FORM_BLOCK(f, 0xB234, 13);
  f.rep(0x20);                                         // REP #$20
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(f.abs(kHops));                               // LDA $01E6
  if (f.beq()) goto draw;                              // BEQ $B246
  FORM_BLOCK(f, 0xB23E, 5);
  f.cmp16(0x0168);                                     // CMP #$0168
  if (f.bcs()) goto draw;                              // BCS $B246
  FORM_BLOCK(f, 0xB243, 3);
  f.ldx16(0x0002);                                     // LDX #$0002
draw:
  FORM_BLOCK(f, 0xB246, 6);
  FORM_TRY(f.jsr(0xB246, kDraw));                      // JSR $B254
  FORM_BLOCK(f, 0xB249, 6);
  return f.rts(0xB249);                                // RTS
}

// $A476[X] at entry 94.
template <uint8_t B>
uint32_t draw_B254(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB254, 16);
  f.ldy16(0x0178);                                     // LDY #$0178
  f.lda16(f.abx(0xA476));                              // LDA $A476,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xB25B, scene::kListCopy));           // JSR $B999
  FORM_BLOCK(f, 0xB25E, 6);
  return f.rts(0xB25E);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, B1AC, M0X0, update_B1AC)
FORM_FUNCTION(85, B1D1, M0X0, stage1_B1D1)
FORM_FUNCTION(85, B1E0, M0X0, stage2_B1E0)
FORM_FUNCTION(85, B1FA, M0X0, stage3_B1FA)
FORM_FUNCTION(85, B21E, M0X0, return_B21E)
FORM_FUNCTION(85, B21F, M0X0, stage4_B21F)
FORM_FUNCTION(85, B254, M0X0, draw_B254)

FORM_ALIAS(85, B1AC, bank_85_B1AC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B1D1, bank_85_B1D1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B1E0, bank_85_B1E0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B1FA, bank_85_B1FA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B21E, bank_85_B21E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B21F, bank_85_B21F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B254, bank_85_B254_M0X0, nullptr, nullptr, nullptr)
