// Race set-up drivers (banks $01 and $81). $ECDD places racer slots 0 and
// 1; $EC95 places one or two racers by the game type $2E and the words
// $0E60-$0E66, then joins $ECDD's steps at $ECE0, $ECF1 or $ECFA. The
// common tail clears the rest of the race order, builds the parameter
// tables, presets the race-state words, arms the raster split and streams
// the racers' graphics five times with the frame counter $38 at 4 down to
// 0. Absolute addresses go through the data bank, the routine's own bank.
#include <initializer_list>

#include "game/course/racer_graphics.h"
#include "game/form.h"
#include "game/frame_core/screens.h"
#include "game/mode_setup/race_setup.h"

using form::kM0X0;
using form::kM1X1;
using form::Rt;
using form::twin;
using form::variant;
namespace rr = racer_record;

namespace {

template <uint8_t B>
constexpr form::Target kClearStates = variant(Rt<B>::at(0xEDCF), kM0X0, twin<B>(bank_01_EDCF_M0X0, bank_81_EDCF_M0X0));
template <uint8_t B>
constexpr form::Target kPlace = variant(Rt<B>::at(0xEDE0), kM0X0, twin<B>(bank_01_EDE0_M0X0, bank_81_EDE0_M0X0));
template <uint8_t B>
constexpr form::Target kSlotParams = variant(Rt<B>::at(0xEDF2), kM0X0, twin<B>(bank_01_EDF2_M0X0, bank_81_EDF2_M0X0));
template <uint8_t B>
constexpr form::Target kVariantTable = variant(Rt<B>::at(0xFEB6), kM0X0, twin<B>(bank_01_FEB6_M0X0, bank_81_FEB6_M0X0));
constexpr form::Target kArmSplit = variant(0x808B1E, kM1X1, bank_80_8B1E_M1X1);
constexpr form::Target kStreamGraphics = variant(0x808E52, kM0X0, bank_80_8E52_M0X0);

// Where $EC95 joins the steps of $ECDD.
enum class Join { kEntry, kTwoRacers, kSlot1Alone, kTail };

// The steps of $ECDD from `join` on, with the common tail.
template <typename F>
uint32_t placement_and_tail(F &f, Join join) {
  constexpr uint8_t B = F::kBank;
  switch (join) {
    case Join::kEntry:
      break;
    case Join::kTwoRacers:
      goto two_racers;
    case Join::kSlot1Alone:
      goto slot1_alone;
    case Join::kTail:
      goto tail;
  }
  FORM_BLOCK(f, 0xECDD, 6);
  FORM_TRY(f.jsr(0xECDD, kClearStates<B>));            // JSR $EDCF
two_racers:
  FORM_BLOCK(f, 0xECE0, 12);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(rr::kFirstSlot);                             // LDA #$1000
  FORM_TRY(f.jsr(0xECE6, kPlace<B>));                  // JSR $EDE0
  FORM_BLOCK(f, 0xECE9, 9);
  f.lda16(0x1100);                                     // LDA #$1100
  FORM_TRY(f.jsr(0xECEC, kPlace<B>));                  // JSR $EDE0
  FORM_BLOCK(f, 0xECEF, 3);
  goto tail;                                           // BRA $ECFA
slot1_alone:
  FORM_BLOCK(f, 0xECF1, 14);
  f.stz16(f.abs(0x1010));                              // STZ $1010
  f.lda16(0x1100);                                     // LDA #$1100
  FORM_TRY(f.jsr(0xECF7, kPlace<B>));                  // JSR $EDE0
tail:
  FORM_BLOCK(f, 0xECFA, 3);
  f.lda16(0x0000);                                     // LDA #$0000
clear_order:
  FORM_BLOCK(f, 0xECFD, 15);
  f.sta16(f.aby_w(kRaceOrderTable));                   // STA $010E,Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0012);                                     // CPY #$0012
  if (f.bcc()) goto clear_order;                       // BCC $ECFD
  FORM_BLOCK(f, 0xED07, 6);
  FORM_TRY(f.jsr(0xED07, kSlotParams<B>));             // JSR $EDF2
  FORM_BLOCK(f, 0xED0A, 3);                            // BRA $ED61
  FORM_BLOCK(f, 0xED61, 104);
  f.stz16(f.dp(0x3C));                                 // STZ $3C
  f.stz16(f.dp(0x3E));                                 // STZ $3E
  for (uint16_t a : {0x0144, 0x0E8E, 0x017E, 0x012E, 0x0172, 0x0146}) f.stz16(f.abs(a));  // STZ a
  f.stz16(f.dp(0x4A));                                 // STZ $4A
  for (uint16_t a : {0x0128, 0x0E12, 0x0E0E, 0x0E5E}) f.stz16(f.abs(a));                  // STZ a
  f.lda16(0xFFFF);                                     // LDA #$FFFF
  for (uint16_t a : {0x0178, 0x0E10, 0x0E8A}) f.sta16(f.abs(a));                          // STA a
  f.lda16(0x8500);                                     // LDA #$8500
  for (uint16_t a : {0x014C, 0x0122, 0x0142}) f.sta16(f.abs(a));                          // STA a
  f.ldx16(0x001C);                                     // LDX #$001C
  f.lda16(0xFFFF);                                     // LDA #$FFFF
fill:
  FORM_BLOCK(f, 0xEDA3, 18);
  f.sta16(f.lngx(0x000F32));                           // STA $000F32,X
  f.sta16(f.lngx(0x000F50));                           // STA $000F50,X
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  if (f.bpl()) goto fill;                              // BPL $EDA3
  FORM_BLOCK(f, 0xEDAF, 11);
  f.sep(0x30);                                         // SEP #$30
  FORM_TRY(f.jsl(0xEDB1, kArmSplit));                  // JSL $808B1E
  FORM_BLOCK(f, 0xEDB5, 6);
  f.rep(0x30);                                         // REP #$30
  f.ldx16(0x0020);                                     // LDX #$0020
clear_dp:
  FORM_BLOCK(f, 0xEDBA, 11);
  f.stz16(f.dpx(0xDE));                                // STZ $DE,X
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  if (f.bpl()) goto clear_dp;                          // BPL $EDBA
  FORM_BLOCK(f, 0xEDC0, 3);
  f.lda16(0x0004);                                     // LDA #$0004
stream:
  FORM_BLOCK(f, 0xEDC3, 16);
  f.sta16(f.dp(0x38));                                 // STA $38
  f.pha16();                                           // PHA
  FORM_TRY(f.jsl(0xEDC6, kStreamGraphics));            // JSL $808E52
  FORM_BLOCK(f, 0xEDCA, 9);
  f.pla16();                                           // PLA
  f.dec_a16();                                         // DEC A
  if (f.bpl()) goto stream;                            // BPL $EDC3
  FORM_BLOCK(f, 0xEDCE, 6);
  return f.rts(0xEDCE);                                // RTS
}

// $ECDD: slots 0 and 1 at order positions 0 and 1.
template <uint8_t B>
uint32_t two_racers_ECDD(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return placement_and_tail(f, Join::kEntry);
}

// $EC95: $30 := 2, the variant table, slots 2-7 cleared; then by $2E: 0
// both slots, 4 slot 1 alone, else slot 0 and slot 1 with the character
// $0E64 (when $0E60 is set) or $0E62 (when $0E66 is set), or slot 0 alone.
template <uint8_t B>
uint32_t by_game_type_EC95(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEC95, 7);
  f.lda16(0x0002);                                     // LDA #$0002
  f.sta16(f.dp(0x30));                                 // STA $30
  FORM_BLOCK(f, 0xEC9A, 6);
  FORM_TRY(f.jsr(0xEC9A, kVariantTable<B>));           // JSR $FEB6
  FORM_BLOCK(f, 0xEC9D, 6);
  FORM_TRY(f.jsr(0xEC9D, kClearStates<B>));            // JSR $EDCF
  FORM_BLOCK(f, 0xECA0, 9);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.beq()) return placement_and_tail(f, Join::kTwoRacers);   // BEQ $ECE0
  FORM_BLOCK(f, 0xECA7, 5);
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.beq()) return placement_and_tail(f, Join::kSlot1Alone);  // BEQ $ECF1
  FORM_BLOCK(f, 0xECAC, 9);
  f.lda16(rr::kFirstSlot);                             // LDA #$1000
  FORM_TRY(f.jsr(0xECAF, kPlace<B>));                  // JSR $EDE0
  FORM_BLOCK(f, 0xECB2, 7);
  f.lda16(f.abs(0x0E60));                              // LDA $0E60
  if (f.beq()) goto second_flag;                       // BEQ $ECC5
  FORM_BLOCK(f, 0xECB7, 19);
  f.lda16(f.abs(0x0E64));                              // LDA $0E64
  f.sta16(f.abs(0x1112));                              // STA $1112
  f.lda16(0x1100);                                     // LDA #$1100
  FORM_TRY(f.jsr(0xECC0, kPlace<B>));                  // JSR $EDE0
  race_setup_run_on(f, 3);                             // BRA $ECFA
  return placement_and_tail(f, Join::kTail);
second_flag:
  FORM_BLOCK(f, 0xECC5, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.beq()) goto slot1_out;                         // BEQ $ECD8
  FORM_BLOCK(f, 0xECCA, 19);
  f.lda16(f.abs(0x0E62));                              // LDA $0E62
  f.sta16(f.abs(0x1112));                              // STA $1112
  f.lda16(0x1100);                                     // LDA #$1100
  FORM_TRY(f.jsr(0xECD3, kPlace<B>));                  // JSR $EDE0
  race_setup_run_on(f, 3);                             // BRA $ECFA
  return placement_and_tail(f, Join::kTail);
slot1_out:
  FORM_BLOCK(f, 0xECD8, 8);
  f.stz16(f.abs(0x1110));                              // STZ $1110
  return placement_and_tail(f, Join::kTail);           // BRA $ECFA
}

}  // namespace

FORM_FUNCTION(01, EC95, M0X0, by_game_type_EC95)
FORM_FUNCTION(81, EC95, M0X0, by_game_type_EC95)
FORM_FUNCTION(01, ECDD, M0X0, two_racers_ECDD)
FORM_FUNCTION(81, ECDD, M0X0, two_racers_ECDD)

FORM_ALIAS(01, EC95, bank_01_EC95_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EC95, bank_81_EC95_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, ECDD, bank_01_ECDD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, ECDD, bank_81_ECDD_M0X0, nullptr, nullptr, nullptr)
