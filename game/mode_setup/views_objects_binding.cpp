// View slot binding: each of the two views (X = 0, 2; every per-view word
// has the second view's two bytes above the first's) follows a racer slot,
// chosen by the game type dp $2E: 0 views on slots 0 and 1, 2 both on slot
// 0, 4 both on slot 1 (odd types as the even type below). A view that
// drives its slot marks the slot's +$D2 with the view index; a view that
// follows the other view's slot gets view kind 6, and the slot no view
// drives is marked $FFFF.
#include "game/form.h"
#include "game/mode_setup/views_objects.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
constexpr form::Target kDriven =
    variant(Rt<B>::at(0xF19F), kM0X0, twin<B>(bank_01_F19F_M0X0, bank_81_F19F_M0X0));
template <uint8_t B>
constexpr form::Target kFollowing =
    variant(Rt<B>::at(0xF1AD), kM0X0, twin<B>(bank_01_F1AD_M0X0, bank_81_F1AD_M0X0));
template <uint8_t B>
constexpr form::Target kBindings[3] = {
    variant(Rt<B>::at(0xF160), kM0X0, twin<B>(bank_01_F160_M0X0, bank_81_F160_M0X0)),
    variant(Rt<B>::at(0xF173), kM0X0, twin<B>(bank_01_F173_M0X0, bank_81_F173_M0X0)),
    variant(Rt<B>::at(0xF189), kM0X0, twin<B>(bank_01_F189_M0X0, bank_81_F189_M0X0)),
};

// $F155: the binding of game type dp $2E. Types 0 to 5 take entry X / 2
// of the table at $F15A; larger values jump to the table's word in the
// interpreter.
template <uint8_t B>
uint32_t bind_by_game_type_F155(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF155, 4);
  f.ldx16(f.dp(0x2E));                                 // LDX $2E
  FORM_BLOCK(f, 0xF157, 6);
  if (cpu->x < 6) return f.jump(0xF157, kBindings<B>[cpu->x / 2]);  // JMP ($F15A,X)
  return f.jump_table(0xF157, 0xF15A, kBindings<B>, 0);
}

// $F160: game type 0, view 0 drives slot 0 and view 2 slot 1.
template <uint8_t B>
uint32_t two_driven_views_F160(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF160, 12);
  f.lda16(0x1000);                                     // LDA #$1000
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xF166, kDriven<B>));                 // JSR $F19F
  FORM_BLOCK(f, 0xF169, 12);
  f.lda16(0x1100);                                     // LDA #$1100
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xF16F, kDriven<B>));                 // JSR $F19F
  FORM_BLOCK(f, 0xF172, 6);
  return f.rts(0xF172);                                // RTS
}

// $F173: game type 2, view 0 drives slot 0, view 2 follows it; slot 1 is
// driven by no view.
template <uint8_t B>
uint32_t both_on_slot_0_F173(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF173, 12);
  f.lda16(0x1000);                                     // LDA #$1000
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xF179, kDriven<B>));                 // JSR $F19F
  FORM_BLOCK(f, 0xF17C, 15);
  f.lda16(0x1000);                                     // LDA #$1000
  f.ldy16(0x1100);                                     // LDY #$1100
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xF185, kFollowing<B>));              // JSR $F1AD
  FORM_BLOCK(f, 0xF188, 6);
  return f.rts(0xF188);                                // RTS
}

// $F189: game type 4, view 0 follows slot 1, view 2 drives it; slot 0 is
// driven by no view.
template <uint8_t B>
uint32_t both_on_slot_1_F189(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF189, 15);
  f.lda16(0x1100);                                     // LDA #$1100
  f.ldy16(0x1000);                                     // LDY #$1000
  f.ldx16(0x0000);                                     // LDX #$0000
  FORM_TRY(f.jsr(0xF192, kFollowing<B>));              // JSR $F1AD
  FORM_BLOCK(f, 0xF195, 12);
  f.lda16(0x1100);                                     // LDA #$1100
  f.ldx16(0x0002);                                     // LDX #$0002
  FORM_TRY(f.jsr(0xF19B, kDriven<B>));                 // JSR $F19F
  FORM_BLOCK(f, 0xF19E, 6);
  return f.rts(0xF19E);                                // RTS
}

// $F1BD: the words both binders end with, A = the view's $AC word.
template <class F>
uint32_t view_words_F1BD(F &f) {
  FORM_BLOCK(f, 0xF1BD, 35);
  f.sta16(f.dpx(0xAC));                                // STA $AC,X
  f.lda16(0x00C0);                                     // LDA #$00C0
  f.sta16(f.dpx(0xD4));                                // STA $D4,X
  f.sta16(f.dpx(0xDC));                                // STA $DC,X
  f.stz16(f.dpx(0xD8));                                // STZ $D8,X
  f.stz16(f.abx_w(0x0E04));                            // STZ $0E04,X
  return f.rts(0xF1CB);                                // RTS
}

// $F19F: view X drives slot A.
template <uint8_t B>
uint32_t driven_view_F19F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF19F, 26);
  f.sta16(f.dpx(0xA8));                                // STA $A8,X     slot followed
  f.tay();                                             // TAY
  f.txa16();                                           // TXA
  f.sta16(f.aby_w(0x00D2));                            // STA $00D2,Y   slot's driving view
  f.stz16(f.dpx(0xA4));                                // STZ $A4,X     view kind 0
  f.lda16(0xC0C0);                                     // LDA #$C0C0
  return view_words_F1BD(f);                           // BRA $F1BD
}

// $F1AD: view X follows slot A without driving it; slot Y is driven by no
// view.
template <uint8_t B>
uint32_t following_view_F1AD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF1AD, 25);
  f.sta16(f.dpx(0xA8));                                // STA $A8,X
  f.lda16(0xFFFF);                                     // LDA #$FFFF
  f.sta16(f.aby_w(0x00D2));                            // STA $00D2,Y
  f.lda16(0x0006);                                     // LDA #$0006
  f.sta16(f.dpx(0xA4));                                // STA $A4,X     view kind 6
  f.lda16(0x00C0);                                     // LDA #$00C0
  return view_words_F1BD(f);
}

}  // namespace

FORM_FUNCTION(01, F155, M0X0, bind_by_game_type_F155)
FORM_FUNCTION(81, F155, M0X0, bind_by_game_type_F155)
FORM_FUNCTION(01, F160, M0X0, two_driven_views_F160)
FORM_FUNCTION(81, F160, M0X0, two_driven_views_F160)
FORM_FUNCTION(01, F173, M0X0, both_on_slot_0_F173)
FORM_FUNCTION(81, F173, M0X0, both_on_slot_0_F173)
FORM_FUNCTION(01, F189, M0X0, both_on_slot_1_F189)
FORM_FUNCTION(81, F189, M0X0, both_on_slot_1_F189)
FORM_FUNCTION(01, F19F, M0X0, driven_view_F19F)
FORM_FUNCTION(81, F19F, M0X0, driven_view_F19F)
FORM_FUNCTION(01, F1AD, M0X0, following_view_F1AD)
FORM_FUNCTION(81, F1AD, M0X0, following_view_F1AD)

FORM_ALIAS(01, F155, bank_01_F155_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F155, bank_81_F155_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F160, bank_01_F160_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F160, bank_81_F160_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F173, bank_01_F173_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F173, bank_81_F173_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F189, bank_01_F189_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F189, bank_81_F189_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F19F, bank_01_F19F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F19F, bank_81_F19F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F1AD, bank_01_F1AD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F1AD, bank_81_F1AD_M0X0, nullptr, nullptr, nullptr)
