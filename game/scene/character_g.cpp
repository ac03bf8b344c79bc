// Character G: the update ($B623) with stages at clock 432, 576, 608 and
// 616, the stage routines, and the trail: in stage 4 a head sprite (entry
// 116) rises one line per call and leaves four copies of itself (entries
// 117-120) every 16 calls, while the horizontal flip of all five toggles on
// every tenth call and entry 81 follows entry 120's. Draws from $A71A
// (entry 94) and $A74A (entry 90).
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr uint16_t kHeadPosition = 0x03D0;
constexpr uint16_t kHeadTile = 0x03D2;
constexpr uint16_t kTrailPositions = 0x03D4;
constexpr uint16_t kTrailTiles = 0x03D6;
constexpr uint16_t kTrailIndex = 0x01F2;
constexpr uint16_t kEntry81 = 0x0344;

constexpr form::Target kBody = own(0xB674, bank_85_B674_M0X0);
constexpr form::Target kEffect0 = own(0xB682, bank_85_B682_M0X0);
constexpr form::Target kEffect2 = own(0xB68C, bank_85_B68C_M0X0);
constexpr form::Target kTrailSetup = own(0xB696, bank_85_B696_M0X0);
constexpr form::Target kTrailStep = own(0xB6C5, bank_85_B6C5_M0X0);
constexpr form::Target kDrawA74A = own(0xB71E, bank_85_B71E_M0X0);

constexpr form::Target kStages[5] = {own(0xB669, bank_85_B669_M0X0), own(0xB648, bank_85_B648_M0X0),
                                     own(0xB64E, bank_85_B64E_M0X0), own(0xB65A, bank_85_B65A_M0X0),
                                     own(0xB663, bank_85_B663_M0X0)};
constexpr uint16_t kThresholds[] = {0x01B0, 0x0240, 0x0260, 0x0268};
constexpr scene::StageScript kScript = {kThresholds, 4, false, 0, 0xB66A, kStages, 5};

template <uint8_t B>
uint32_t update_B623(CpuState *cpu) {
  return scene::stage_update<B>(cpu, 0xB623, kScript);
}

// The code at $B666: $A71A[0] at entry 94, RTS.
template <uint8_t B>
uint32_t body_tail_B666(Rt<B> &f) {
  FORM_BLOCK(f, 0xB666, 6);
  FORM_TRY(f.jsr(0xB666, kBody));                      // JSR $B674
  FORM_BLOCK(f, 0xB669, 6);
  return f.rts(0xB669);                                // RTS
}

// Stage 1: $A74A[0] at entry 90.
template <uint8_t B>
uint32_t stage1_B648(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB648, 6);
  FORM_TRY(f.jsr(0xB648, kEffect0));                   // JSR $B682
  FORM_BLOCK(f, 0xB64B, 3);
  return body_tail_B666(f);                            // JMP $B666
}

// Stage 2: the thrown object from ($73, $A8).
template <uint8_t B>
uint32_t stage2_B64E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB64E, 14);
  f.lda16(0xA873);                                     // LDA #$A873
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  FORM_TRY(f.jsr(0xB654, scene::kThrowStep));          // JSR $B726
  FORM_BLOCK(f, 0xB657, 3);
  return body_tail_B666(f);                            // JMP $B666
}

// Stage 3: the trail set up, $A74A[2] at entry 90.
template <uint8_t B>
uint32_t stage3_B65A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB65A, 6);
  FORM_TRY(f.jsr(0xB65A, kTrailSetup));                // JSR $B696
  FORM_BLOCK(f, 0xB65D, 6);
  FORM_TRY(f.jsr(0xB65D, kEffect2));                   // JSR $B68C
  FORM_BLOCK(f, 0xB660, 3);
  return body_tail_B666(f);                            // JMP $B666
}

// Stage 4: a trail step, running on into $B666.
template <uint8_t B>
uint32_t stage4_B663(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB663, 6);
  FORM_TRY(f.jsr(0xB663, kTrailStep));                 // JSR $B6C5
  return body_tail_B666(f);
}

template <uint8_t B>
uint32_t return_B669(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB669, 6);
  return f.rts(0xB669);                                // RTS
}

// $A71A[0] at entry 94.
template <uint8_t B>
uint32_t body_B674(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB674, 19);
  f.ldy16(0x0178);                                     // LDY #$0178
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(f.abx(0xA71A));                              // LDA $A71A,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xB67E, scene::kListCopy));           // JSR $B999
  FORM_BLOCK(f, 0xB681, 6);
  return f.rts(0xB681);                                // RTS
}

// $A74A[0] and $A74A[2] at entry 90.
template <uint8_t B>
uint32_t effect0_B682(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB682, 12);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xB688, kDrawA74A));                  // JSR $B71E
  FORM_BLOCK(f, 0xB68B, 6);
  return f.rts(0xB68B);                                // RTS
}

template <uint8_t B>
uint32_t effect2_B68C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB68C, 12);
  f.ldx16(0x0002);                                     // LDX #$0002
  f.ldy16(0x0168);                                     // LDY #$0168
  FORM_TRY(f.jsr(0xB692, kDrawA74A));                  // JSR $B71E
  FORM_BLOCK(f, 0xB695, 6);
  return f.rts(0xB695);                                // RTS
}

// Trail set-up: effect sprites parked; head and entry 81 at ($72, $9A);
// head tile word $3100, trail and entry 81 tile words $3102; trail index 0,
// rise counter (dp $6E) 1.
template <uint8_t B>
uint32_t trail_setup_B696(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB696, 6);
  FORM_TRY(f.jsr(0xB696, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB699, 27);
  f.lda16(0x9A72);                                     // LDA #$9A72
  f.sta16(f.abs(kHeadPosition));                       // STA $03D0
  f.sta16(f.abs(kEntry81));                            // STA $0344
  f.lda16(0x3100);                                     // LDA #$3100
  f.sta16(f.abs(kHeadTile));                           // STA $03D2
  f.ldx16(0x0000);                                     // LDX #$0000
  f.lda16(0x3102);                                     // LDA #$3102
  do {
    FORM_BLOCK(f, 0xB6AE, 12);
    f.sta16(f.abx_w(kTrailTiles));                     // STA $03D6,X
    FORM_TRY(f.jsr(0xB6B1, scene::kNextEntry));        // JSR $B940
    FORM_BLOCK(f, 0xB6B4, 5);
    f.cpx16(0x0010);                                   // CPX #$0010
  } while (f.bne());                                   // BNE $B6AE
  FORM_BLOCK(f, 0xB6B9, 23);
  f.sta16(f.abs(kEntry81 + 2));                        // STA $0346
  f.stz16(f.abs(kTrailIndex));                         // STZ $01F2
  f.lda16(0x0001);                                     // LDA #$0001
  f.sta16(f.dp(scene::kSubStep));                      // STA $6E
  return f.rts(0xB6C4);                                // RTS
}

// Trail step: the head one line up; at a rise counter of 16 the next trail
// sprite takes the head's line (horizontal $72) until all four are placed;
// every tenth call the five flip horizontally.
template <uint8_t B>
uint32_t trail_step_B6C5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB6C5, 9);
  f.lda16(f.dp(scene::kSubStep));                      // LDA $6E
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.beq()) goto place;                             // BEQ $B6FE
rise:
  FORM_BLOCK(f, 0xB6CC, 22);
  f.inc16(f.dp(scene::kSubStep));                      // INC $6E
  f.lda16(f.abs(kHeadPosition));                       // LDA $03D0
  f.sec();                                             // SEC
  f.sbc16(0x0100);                                     // SBC #$0100
  f.sta16(f.abs(kHeadPosition));                       // STA $03D0
flip:
  FORM_BLOCK(f, 0xB6D8, 18);
  f.inc16(f.abs(scene::kDivider));                     // INC $01A0
  f.lda16(f.abs(scene::kDivider));                     // LDA $01A0
  f.cmp16(0x000A);                                     // CMP #$000A
  if (f.bne()) goto done;                              // BNE $B6FD
  FORM_BLOCK(f, 0xB6E3, 8);
  f.stz16(f.abs(scene::kDivider));                     // STZ $01A0
  f.ldx16(0x0000);                                     // LDX #$0000
  do {
    FORM_BLOCK(f, 0xB6E9, 20);
    f.lda16(f.abx(kHeadTile));                         // LDA $03D2,X
    f.eor16(0x4000);                                   // EOR #$4000
    f.sta16(f.abx_w(kHeadTile));                       // STA $03D2,X
    FORM_TRY(f.jsr(0xB6F2, scene::kNextEntry));        // JSR $B940
    FORM_BLOCK(f, 0xB6F5, 5);
    f.cpx16(0x0014);                                   // CPX #$0014
  } while (f.bne());                                   // BNE $B6E9
  FORM_BLOCK(f, 0xB6FA, 5);
  f.sta16(f.abs(kEntry81 + 2));                        // STA $0346
done:
  FORM_BLOCK(f, 0xB6FD, 6);
  return f.rts(0xB6FD);                                // RTS
place:
  FORM_BLOCK(f, 0xB6FE, 10);
  f.ldx16(f.abs(kTrailIndex));                         // LDX $01F2
  f.cpx16(0x0010);                                     // CPX #$0010
  if (f.beq()) goto flip;                              // BEQ $B6D8
  FORM_BLOCK(f, 0xB706, 25);
  f.lda16(f.abs(kHeadPosition));                       // LDA $03D0
  f.and16(0xFF00);                                     // AND #$FF00
  f.clc();                                             // CLC
  f.adc16(0x0072);                                     // ADC #$0072
  f.sta16(f.abx_w(kTrailPositions));                   // STA $03D4,X
  FORM_TRY(f.jsr(0xB713, scene::kNextEntry));          // JSR $B940
  FORM_BLOCK(f, 0xB716, 12);
  f.stx16(f.abs(kTrailIndex));                         // STX $01F2
  f.stz16(f.dp(scene::kSubStep));                      // STZ $6E
  goto rise;                                           // JMP $B6CC
}

template <uint8_t B> uint32_t draw_B71E(CpuState *c) { return scene::draw_entry<B>(c, 0xB71E, 0xA74A); }

}  // namespace

FORM_FUNCTION(85, B623, M0X0, update_B623)
FORM_FUNCTION(85, B648, M0X0, stage1_B648)
FORM_FUNCTION(85, B64E, M0X0, stage2_B64E)
FORM_FUNCTION(85, B65A, M0X0, stage3_B65A)
FORM_FUNCTION(85, B663, M0X0, stage4_B663)
FORM_FUNCTION(85, B669, M0X0, return_B669)
FORM_FUNCTION(85, B674, M0X0, body_B674)
FORM_FUNCTION(85, B682, M0X0, effect0_B682)
FORM_FUNCTION(85, B68C, M0X0, effect2_B68C)
FORM_FUNCTION(85, B696, M0X0, trail_setup_B696)
FORM_FUNCTION(85, B6C5, M0X0, trail_step_B6C5)
FORM_FUNCTION(85, B71E, M0X0, draw_B71E)

FORM_ALIAS(85, B623, bank_85_B623_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B648, bank_85_B648_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B64E, bank_85_B64E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B65A, bank_85_B65A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B663, bank_85_B663_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B669, bank_85_B669_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B674, bank_85_B674_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B682, bank_85_B682_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B68C, bank_85_B68C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B696, bank_85_B696_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B6C5, bank_85_B6C5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B71E, bank_85_B71E_M0X0, nullptr, nullptr, nullptr)
