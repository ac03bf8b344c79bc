// What the timeline's sources share: the routine record of this subsystem,
// the call targets of the object routines and the level dispatcher's code,
// which runs both in the dispatchers' own functions and at the end of the
// handlers whose code runs on into the next dispatcher.
#pragma once
#include <cstdint>

#include "game/form.h"
#include "game/timeline/timeline.h"

namespace timeline {

template <uint8_t B>
using Rt = form::Rt<B, form::SplitReturnRules>;

// The M0X0 function of bank B's routine, out of its two mirror functions.
template <uint8_t B>
constexpr KorvexRoutine own(KorvexRoutine bank05, KorvexRoutine bank85) {
  return form::twin<B>(bank05, bank85);
}

// A call or table target of bank B with its M0X0 function.
template <uint8_t B>
constexpr form::Target target(uint16_t addr, KorvexRoutine bank05, KorvexRoutine bank85) {
  return form::variant(Rt<B>::at(addr), form::kM0X0, own<B>(bank05, bank85));
}

// The object routines as call targets.
template <uint8_t B>
constexpr form::Target kSetWord22 = target<B>(0x8EE6, bank_05_8EE6_M0X0, bank_85_8EE6_M0X0);
template <uint8_t B>
constexpr form::Target kStepObject = target<B>(0x8EE9, bank_05_8EE9_M0X0, bank_85_8EE9_M0X0);
template <uint8_t B>
constexpr form::Target kAdvanceWord2A = target<B>(0x8F0B, bank_05_8F0B_M0X0, bank_85_8F0B_M0X0);
template <uint8_t B>
constexpr form::Target kPlaceSprite32 = target<B>(0x8F14, bank_05_8F14_M0X0, bank_85_8F14_M0X0);
template <uint8_t B>
constexpr form::Target kStepSprite32 = target<B>(0x8F24, bank_05_8F24_M0X0, bank_85_8F24_M0X0);
template <uint8_t B>
constexpr form::Target kMoveSprite33 = target<B>(0x8F2E, bank_05_8F2E_M0X0, bank_85_8F2E_M0X0);
template <uint8_t B>
constexpr form::Target kPlaceSprite34 = target<B>(0x8F63, bank_05_8F63_M0X0, bank_85_8F63_M0X0);
template <uint8_t B>
constexpr form::Target kSetUp = target<B>(0x8F84, bank_05_8F84_M0X0, bank_85_8F84_M0X0);
template <uint8_t B>
constexpr form::Target kLoadStartRecord = target<B>(0x8FB8, bank_05_8FB8_M0X0, bank_85_8FB8_M0X0);

// A level dispatcher at `entry`:
//   entry       LDX #slot; INC $40,X; LDA $40,X; CMP #t1; BEQ step
//   +7+5i       CMP #t(i+1); BEQ step          (each further threshold)
//   skip        JMP load
//   step        INC $42,X
//   load        LDA $42,X; ASL A; TAX; JMP (table,X)   (the JMP at jump)
//   table       k words
struct Level {
  uint16_t entry;
  uint16_t slot;
  uint16_t thresholds[7];
  uint32_t n;
  const form::Target *table;
  uint32_t k;

  constexpr uint16_t compare(uint32_t i) const { return (uint16_t)(entry + 7 + 5 * i); }
  constexpr uint16_t skip() const { return (uint16_t)(entry + 7 + 5 * n); }
  constexpr uint16_t step() const { return (uint16_t)(entry + 10 + 5 * n); }
  constexpr uint16_t load() const { return (uint16_t)(entry + 12 + 5 * n); }
  constexpr uint16_t jump() const { return (uint16_t)(entry + 16 + 5 * n); }
  constexpr uint16_t table_at() const { return (uint16_t)(entry + 19 + 5 * n); }
};

// The dispatcher's code from its first instruction on, its first block
// begun by the caller (alone, or together with the instructions in front of
// it when a handler runs on into it). Counts the pass, steps the phase when
// the new count equals a threshold and jumps through the table with
// A = X = twice the phase.
template <class F>
uint32_t level_steps(F &f, const Level &lv) {
  f.ldx16(lv.slot);                                    // LDX #slot
  f.inc16(f.dpx(0x40));                                // INC $40,X      counter
  f.lda16(f.dpx(0x40));                                // LDA $40,X
  for (uint32_t i = 0;;) {
    f.cmp16(lv.thresholds[i]);                         // CMP #threshold
    if (f.beq()) goto step;                            // BEQ step
    if (++i == lv.n) break;
    FORM_BLOCK(f, lv.compare(i), 5);
  }
  FORM_BLOCK(f, lv.skip(), 3);
  goto load;                                           // JMP load
step:
  FORM_BLOCK(f, lv.step(), 8);
  f.inc16(f.dpx(0x42));                                // INC $42,X      phase
load:
  FORM_BLOCK(f, lv.load(), 15);
  f.lda16(f.dpx(0x42));                                // LDA $42,X
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  return f.jump_table_own(lv.jump(), lv.table_at(), lv.table, lv.k, form::kM0X0);  // JMP (table,X)
}

// The whole dispatcher from its entry block.
template <class F>
uint32_t level(F &f, const Level &lv) {
  FORM_BLOCK(f, lv.entry, 21);
  return level_steps(f, lv);
}

// The handlers that set word $22 of their slot and go on at the next level:
//   Entry    LDX #slot; LDA #value; JSR $8EE6
//   +9       JMP next
template <uint8_t B, uint16_t Entry, uint16_t Slot, uint16_t Value>
uint32_t set_word22(CpuState *cpu, KorvexRoutine next) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, Entry, 12);
  f.ldx16(Slot);                                       // LDX #slot
  f.lda16(Value);                                      // LDA #value
  FORM_TRY(f.jsr(Entry + 6, kSetWord22<B>));           // JSR $8EE6
  FORM_BLOCK(f, Entry + 9, 3);
  return f.jump_to(next);                              // JMP next level
}

// The same with word $2A advanced after it (X as $8EE6 leaves it):
//   Entry    LDX #slot; LDA #value; JSR $8EE6
//   +9       JSR $8F0B
//   +12      JMP next
template <uint8_t B, uint16_t Entry, uint16_t Slot, uint16_t Value>
uint32_t set_word22_advance(CpuState *cpu, KorvexRoutine next) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, Entry, 12);
  f.ldx16(Slot);                                       // LDX #slot
  f.lda16(Value);                                      // LDA #value
  FORM_TRY(f.jsr(Entry + 6, kSetWord22<B>));           // JSR $8EE6
  FORM_BLOCK(f, Entry + 9, 6);
  FORM_TRY(f.jsr(Entry + 9, kAdvanceWord2A<B>));       // JSR $8F0B
  FORM_BLOCK(f, Entry + 12, 3);
  return f.jump_to(next);                              // JMP next level
}

}  // namespace timeline
