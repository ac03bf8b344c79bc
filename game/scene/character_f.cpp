// Character F's frame routines. The character's update stays with the
// interpreter; it draws through these: each frame routine puts one fixed
// combination of lists from $A69A (entries 90 and 84) and $A63A (entry 94)
// in the sprite buffer, one of them after the thrown-object step and one
// after parking the effect sprites. The routines that end in the code at
// $B5C3 ($A69A[X] at Y, then $A63A[0] at entry 94) carry their own copy.
#include "game/scene/scene_form.h"

namespace {

using form::Rt;
using scene::own;

constexpr form::Target kReturn = own(0xB5CF, bank_85_B5CF_M0X0);
constexpr form::Target kDrawA69A = own(0xB5F2, bank_85_B5F2_M0X0);
constexpr form::Target kDrawA63A = own(0xB5FA, bank_85_B5FA_M0X0);

// The code from $B5C6: $A63A[0] at entry 94, RTS.
template <uint8_t B>
uint32_t body_B5C6(Rt<B> &f) {
  FORM_BLOCK(f, 0xB5C6, 12);
  f.ldx16(0x0000);                                     // LDX #$0000
  f.ldy16(0x0178);                                     // LDY #$0178
  FORM_TRY(f.jsr(0xB5CC, kDrawA63A));                  // JSR $B5FA
  FORM_BLOCK(f, 0xB5CF, 6);
  return f.rts(0xB5CF);                                // RTS
}

// The common tail, entered by a jump to $B5C3.
template <uint8_t B>
uint32_t common_tail_B5C3(Rt<B> &f) {
  FORM_BLOCK(f, 0xB5C3, 6);
  FORM_TRY(f.jsr(0xB5C3, kDrawA69A));                  // JSR $B5F2
  return body_B5C6(f);
}

// $A69A[0] at entry 90 (Y is loaded before X), $A63A[0].
template <uint8_t B>
uint32_t frame_B505(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB505, 9);
  f.ldy16(0x0168);                                     // LDY #$0168
  f.ldx16(0x0000);                                     // LDX #$0000
  return common_tail_B5C3(f);                          // JMP $B5C3
}

// The thrown object from ($73, $A8), then $A63A[0].
template <uint8_t B>
uint32_t frame_B50E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB50E, 14);
  f.lda16(0xA873);                                     // LDA #$A873
  f.sta16(f.abs(scene::kThrownPosition));              // STA $0350
  FORM_TRY(f.jsr(0xB514, scene::kThrowStep));          // JSR $B726
  FORM_BLOCK(f, 0xB517, 3);
  return body_B5C6(f);                                 // JMP $B5C6
}

// $A69A[X] at Y, then the common tail's $A63A[0].
template <uint8_t B>
uint32_t one_list_then_tail(CpuState *cpu, uint16_t at, uint16_t x, uint16_t y) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 9);
  f.ldx16(x);                                          // LDX #x
  f.ldy16(y);                                          // LDY #y
  return common_tail_B5C3(f);                          // JMP $B5C3
}

template <uint8_t B> uint32_t frame_B548(CpuState *c) { return one_list_then_tail<B>(c, 0xB548, 0x0002, 0x0168); }
template <uint8_t B> uint32_t frame_B551(CpuState *c) { return one_list_then_tail<B>(c, 0xB551, 0x0004, 0x0168); }
template <uint8_t B> uint32_t frame_B56F(CpuState *c) { return one_list_then_tail<B>(c, 0xB56F, 0x0008, 0x0168); }
template <uint8_t B> uint32_t frame_B578(CpuState *c) { return one_list_then_tail<B>(c, 0xB578, 0x000A, 0x0168); }

// $A69A[x1] at entry 90 and $A63A[x2] at entry 94, then the jump to $B5CF.
template <uint8_t B>
uint32_t two_lists(CpuState *cpu, uint16_t at, uint16_t x1, uint16_t x2) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, at, 12);
  f.ldx16(x1);                                         // LDX #x1
  f.ldy16(0x0168);                                     // LDY #$0168
  FORM_TRY(f.jsr((uint16_t)(at + 6), kDrawA69A));      // JSR $B5F2
  FORM_BLOCK(f, (uint16_t)(at + 9), 12);
  f.ldx16(x2);                                         // LDX #x2
  f.ldy16(0x0178);                                     // LDY #$0178
  FORM_TRY(f.jsr((uint16_t)(at + 15), kDrawA63A));     // JSR $B5FA
  FORM_BLOCK(f, (uint16_t)(at + 18), 3);
  return f.jump((uint16_t)(at + 18), kReturn);         // JMP $B5CF
}

template <uint8_t B> uint32_t frame_B55A(CpuState *c) { return two_lists<B>(c, 0xB55A, 0x0006, 0x0004); }
template <uint8_t B> uint32_t frame_B59F(CpuState *c) { return two_lists<B>(c, 0xB59F, 0x0010, 0x0006); }

// $A69A[12] at entry 90, then the common tail with $A69A[20] at entry 84.
template <uint8_t B>
uint32_t frame_B581(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB581, 12);
  f.ldx16(0x000C);                                     // LDX #$000C
  f.ldy16(0x0168);                                     // LDY #$0168
  FORM_TRY(f.jsr(0xB587, kDrawA69A));                  // JSR $B5F2
  FORM_BLOCK(f, 0xB58A, 9);
  f.ldx16(0x0014);                                     // LDX #$0014
  f.ldy16(0x0150);                                     // LDY #$0150
  return common_tail_B5C3(f);                          // JMP $B5C3
}

// Effect sprites parked, then the common tail with $A69A[14] at entry 90.
template <uint8_t B>
uint32_t frame_B593(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB593, 6);
  FORM_TRY(f.jsr(0xB593, scene::kParkEffects));        // JSR $B4B3
  FORM_BLOCK(f, 0xB596, 9);
  f.ldx16(0x000E);                                     // LDX #$000E
  f.ldy16(0x0168);                                     // LDY #$0168
  return common_tail_B5C3(f);                          // JMP $B5C3
}

// $A69A[18] at entry 90, then, running on into $B5C3, $A69A[22] at entry
// 84 and $A63A[0].
template <uint8_t B>
uint32_t frame_B5B4(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB5B4, 12);
  f.ldx16(0x0012);                                     // LDX #$0012
  f.ldy16(0x0168);                                     // LDY #$0168
  FORM_TRY(f.jsr(0xB5BA, kDrawA69A));                  // JSR $B5F2
  FORM_BLOCK(f, 0xB5BD, 12);
  f.ldx16(0x0016);                                     // LDX #$0016
  f.ldy16(0x0150);                                     // LDY #$0150
  FORM_TRY(f.jsr(0xB5C3, kDrawA69A));                  // JSR $B5F2
  return body_B5C6(f);
}

template <uint8_t B>
uint32_t return_B5CF(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xB5CF, 6);
  return f.rts(0xB5CF);                                // RTS
}

template <uint8_t B> uint32_t draw_B5F2(CpuState *c) { return scene::draw_entry<B>(c, 0xB5F2, 0xA69A); }
template <uint8_t B> uint32_t draw_B5FA(CpuState *c) { return scene::draw_entry<B>(c, 0xB5FA, 0xA63A); }

}  // namespace

FORM_FUNCTION(85, B505, M0X0, frame_B505)
FORM_FUNCTION(85, B50E, M0X0, frame_B50E)
FORM_FUNCTION(85, B548, M0X0, frame_B548)
FORM_FUNCTION(85, B551, M0X0, frame_B551)
FORM_FUNCTION(85, B55A, M0X0, frame_B55A)
FORM_FUNCTION(85, B56F, M0X0, frame_B56F)
FORM_FUNCTION(85, B578, M0X0, frame_B578)
FORM_FUNCTION(85, B581, M0X0, frame_B581)
FORM_FUNCTION(85, B593, M0X0, frame_B593)
FORM_FUNCTION(85, B59F, M0X0, frame_B59F)
FORM_FUNCTION(85, B5B4, M0X0, frame_B5B4)
FORM_FUNCTION(85, B5CF, M0X0, return_B5CF)
FORM_FUNCTION(85, B5F2, M0X0, draw_B5F2)
FORM_FUNCTION(85, B5FA, M0X0, draw_B5FA)

FORM_ALIAS(85, B505, bank_85_B505_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B50E, bank_85_B50E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B548, bank_85_B548_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B551, bank_85_B551_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B55A, bank_85_B55A_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B56F, bank_85_B56F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B578, bank_85_B578_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B581, bank_85_B581_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B593, bank_85_B593_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B59F, bank_85_B59F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B5B4, bank_85_B5B4_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B5CF, bank_85_B5CF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B5F2, bank_85_B5F2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, B5FA, bank_85_B5FA_M0X0, nullptr, nullptr, nullptr)
