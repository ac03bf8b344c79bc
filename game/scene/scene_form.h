// What the character scene's routines share: the callees of other
// subsystems, and the three shapes that repeat through the characters' code
// (the draw of one pointer-table entry, the stage advance with its indexed
// jump, the four-byte stubs). Inside the scene the direct page is 0 and the
// data bank is $85.
#pragma once
#include <cstdint>

#include "game/form.h"
#include "game/scene/scene.h"
#include "game/sound/sound.h"
#include "game/sprites/object_sprites.h"

namespace scene {

using form::kM0X0;
using form::Rt;
using form::variant;

// Sprite-buffer routines of bank $85, called with 16-bit registers: the
// words from X to $0200 + Y up to $FFFF; the x and y bytes from X at Y
// minus dp $60 / $61; X += 4 (which also has an 8-bit-accumulator variant).
constexpr form::Target kListCopy = variant(0x85B999, kM0X0, bank_85_B999_M0X0);
constexpr form::Target kListShift = variant(0x85B9AC, kM0X0, bank_85_B9AC_M0X0);
constexpr form::Target kNextEntry = {0x85B940, {bank_85_B940_M0X0, nullptr, bank_85_B940_M1X0, nullptr}};

// The sound request, far: its 8-bit-index variant serves callers with X set.
constexpr form::Target kSoundRequest = {0x81F5A7, {bank_81_F5A7_M0X0, bank_81_F5A7_M0X1, nullptr, nullptr}};

// The scene's own shared routines.
constexpr form::Target kParkEffects = variant(0x85B4B3, kM0X0, bank_85_B4B3_M0X0);
constexpr form::Target kThrowStep = variant(0x85B726, kM0X0, bank_85_B726_M0X0);
constexpr form::Target kBounceStep = variant(0x85B853, kM0X0, bank_85_B853_M0X0);

constexpr form::Target own(uint16_t addr, KorvexRoutine fn) { return variant(0x850000u | addr, kM0X0, fn); }

// Work RAM of the scene.
constexpr uint8_t kPoseWord = 0x63;       // dp
constexpr uint8_t kStage = 0x67;          // dp
constexpr uint8_t kSubStep = 0x6E;        // dp
constexpr uint8_t kSceneClock = 0x8E;     // dp
constexpr uint16_t kDivider = 0x01A0;
constexpr uint16_t kThrownPosition = 0x0350;
constexpr uint16_t kSoundEffect = 0x0049;

// At: LDA table,X; TAX; JSR $B999; RTS: the list of entry X of the table
// to the sprite buffer at Y.
template <uint8_t B>
uint32_t draw_entry(CpuState *cpu, uint16_t at, uint16_t table) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 13);
  f.lda16(f.abx(table));                               // LDA table,X
  f.tax();                                             // TAX
  FORM_TRY(f.jsr((uint16_t)(at + 4), kListCopy));      // JSR $B999
  FORM_BLOCK(f, (uint16_t)(at + 7), 6);
  return f.rts((uint16_t)(at + 7));                    // RTS
}

// At: JSR target; RTS.
template <uint8_t B>
uint32_t stub(CpuState *cpu, uint16_t at, const form::Target &target) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 6);
  FORM_TRY(f.jsr(at, target));                         // JSR target
  FORM_BLOCK(f, (uint16_t)(at + 3), 6);
  return f.rts((uint16_t)(at + 3));                    // RTS
}

// A character's update from At: the stage (dp $67) goes up by one when the
// scene clock (dp $8E) equals one of the thresholds, then X = stage x 2
// picks the stage routine from the table (JMP (table,X)). The thresholds
// are tested by CMP #; BEQ, five bytes each after the first LDA. With
// `trailing`, one more CMP # follows that no branch tests.
struct StageScript {
  const uint16_t *thresholds;
  int count;
  bool trailing;
  uint16_t trailing_value;
  uint16_t table;
  const form::Target *stages;
  uint32_t stage_count;
};

template <uint8_t B>
uint32_t stage_update(CpuState *cpu, uint16_t at, const StageScript &s) {
  auto f = Rt<B>::begin(cpu);
  int i;
  const uint16_t load = (uint16_t)(at + 2 + 5 * s.count);
  const uint16_t advance = (uint16_t)(load + (s.trailing ? 8 : 5));
  const uint16_t dispatch = (uint16_t)(advance + 5);
  FORM_BLOCK(f, at, 9);
  f.lda16(f.dp(kSceneClock));                          // LDA $8E
  f.cmp16(s.thresholds[0]);                            // CMP #threshold
  if (f.beq()) goto advance_stage;                     // BEQ advance
  for (i = 1; i < s.count; i++) {
    FORM_BLOCK(f, (uint16_t)(at + 2 + 5 * i), 5);
    f.cmp16(s.thresholds[i]);                          // CMP #threshold
    if (f.beq()) goto advance_stage;                   // BEQ advance
  }
  FORM_BLOCK(f, load, s.trailing ? 10 : 7);
  if (s.trailing) f.cmp16(s.trailing_value);           // CMP #value
  f.lda16(f.dp(kStage));                               // LDA $67
  goto dispatch_stage;                                 // JMP dispatch
advance_stage:
  FORM_BLOCK(f, advance, 10);
  f.lda16(f.dp(kStage));                               // LDA $67
  f.inc_a16();                                         // INC A
  f.sta16(f.dp(kStage));                               // STA $67
dispatch_stage:
  FORM_BLOCK(f, dispatch, 10);
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  return f.jump_table((uint16_t)(dispatch + 2), s.table, s.stages, s.stage_count);  // JMP (table,X)
}

}  // namespace scene
