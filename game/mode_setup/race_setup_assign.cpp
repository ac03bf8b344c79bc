// Racer assignment and race order (banks $01 and $81): $EE28 has the
// parameter tables built, picks by the game type $2E the row of the
// character order table at $EE97 (giving slot 0 or 1 a partner character
// in game types 4 and 2), gives slots $1700 down to $1200 the row's first
// six characters that neither slot 0 nor slot 1 holds, and lays down the
// fixed race order with its copy at $0F70. Absolute addresses go through
// the data bank, which the caller leaves at the routine's own bank.
#include "game/form.h"
#include "game/mode_setup/race_setup.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;
namespace rr = racer_record;

namespace {

constexpr uint16_t kSlot0Character = 0x1012;
constexpr uint16_t kSlot1Character = 0x1112;

template <uint8_t B>
constexpr form::Target kSlotParams = variant(Rt<B>::at(0xEDF2), kM0X0, twin<B>(bank_01_EDF2_M0X0, bank_81_EDF2_M0X0));
template <uint8_t B>
constexpr form::Target kVariantTable = variant(Rt<B>::at(0xFEB6), kM0X0, twin<B>(bank_01_FEB6_M0X0, bank_81_FEB6_M0X0));
template <uint8_t B>
constexpr form::Target kRowLookup = variant(Rt<B>::at(0xEE8F), kM0X0, twin<B>(bank_01_EE8F_M0X0, bank_81_EE8F_M0X0));

// The table at $EE72: game types 0, 2 and 4.
template <uint8_t B>
constexpr form::Target kSelectors[3] = {
    variant(Rt<B>::at(0xEE8C), kM0X0, twin<B>(bank_01_EE8C_M0X0, bank_81_EE8C_M0X0)),
    variant(Rt<B>::at(0xEE78), kM0X0, twin<B>(bank_01_EE78_M0X0, bank_81_EE78_M0X0)),
    variant(Rt<B>::at(0xEE82), kM0X0, twin<B>(bank_01_EE82_M0X0, bank_81_EE82_M0X0)),
};

// $EE28: the driver. Returns A = $1800, X = $1700, Y = $FFFE.
template <uint8_t B>
uint32_t assign_EE28(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE28, 6);
  FORM_TRY(f.jsr(0xEE28, kSlotParams<B>));             // JSR $EDF2
  FORM_BLOCK(f, 0xEE2B, 6);
  FORM_TRY(f.jsr(0xEE2B, kVariantTable<B>));           // JSR $FEB6
  FORM_BLOCK(f, 0xEE2E, 12);
  f.ldx16(f.dp(0x2E));                                 // LDX $2E
  FORM_TRY(f.jsr_x_halved(0xEE30, 0xEE72, kSelectors<B>, 3));  // JSR ($EE72,X)
  FORM_BLOCK(f, 0xEE33, 3);
  f.ldx16(0x1700);                                     // LDX #$1700
next_entry:
  FORM_BLOCK(f, 0xEE36, 12);
  f.lda16(f.aby(0xEE97));                              // LDA $EE97,Y
  f.cmp16(f.abs(kSlot0Character));                     // CMP $1012
  if (f.beq()) goto skip;                              // BEQ $EE54
  FORM_BLOCK(f, 0xEE3E, 7);
  f.cmp16(f.abs(kSlot1Character));                     // CMP $1112
  if (f.beq()) goto skip;                              // BEQ $EE54
  FORM_BLOCK(f, 0xEE43, 21);
  f.sta16(f.dpx(rr::kCharacter));                      // STA $12,X
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.txa16();                                           // TXA
  f.sec();                                             // SEC
  f.sbc16(rr::kSlotSize);                              // SBC #$0100
  f.cmp16(0x1200);                                     // CMP #$1200
  if (f.bcc()) goto order;                             // BCC $EE58
  FORM_BLOCK(f, 0xEE51, 5);
  f.tax();                                             // TAX
  goto next_entry;                                     // BRA $EE36
skip:
  FORM_BLOCK(f, 0xEE54, 7);
  f.iny();                                             // INY
  f.iny();                                             // INY
  goto next_entry;                                     // BRA $EE36
order:
  FORM_BLOCK(f, 0xEE58, 6);
  f.lda16(rr::kFirstSlot);                             // LDA #$1000
  f.ldy16(0x000E);                                     // LDY #$000E
next_position:
  FORM_BLOCK(f, 0xEE5E, 35);
  f.sta16(f.aby_w(kRaceOrderTable));                   // STA $010E,Y
  f.sta16(f.aby_w(kRaceOrderCopy));                    // STA $0F70,Y
  f.tax();                                             // TAX
  f.sty16(f.dpx(rr::kOrderOffset));                    // STY $E6,X
  f.stz16(f.dpx(rr::kClearedF0));                      // STZ $F0,X
  f.clc();                                             // CLC
  f.adc16(rr::kSlotSize);                              // ADC #$0100
  f.dey();                                             // DEY
  f.dey();                                             // DEY
  if (f.bpl()) goto next_position;                     // BPL $EE5E
  FORM_BLOCK(f, 0xEE71, 6);
  return f.rts(0xEE71);                                // RTS
}

// $EE8F's steps: Y = 8 x A, A = word 6 of that row.
template <typename F>
uint32_t row_lookup(F &f) {
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.tay();                                             // TAY
  f.lda16(f.aby(0xEEA3));                              // LDA $EEA3,Y
  return f.rts(0xEE96);                                // RTS
}

template <uint8_t B>
uint32_t row_lookup_EE8F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE8F, 19);
  return row_lookup(f);
}

// $EE8C (game type 0): the row of slot 1's character; runs on into $EE8F.
template <uint8_t B>
uint32_t own_row_EE8C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE8C, 24);
  f.lda16(f.abs(kSlot1Character));                     // LDA $1112
  return row_lookup(f);
}

// $EE78 (game type 2): slot 1 takes the partner of slot 0's character.
template <uint8_t B>
uint32_t partner_of_slot0_EE78(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE78, 11);
  f.lda16(f.abs(kSlot0Character));                     // LDA $1012
  FORM_TRY(f.jsr(0xEE7B, kRowLookup<B>));              // JSR $EE8F
  FORM_BLOCK(f, 0xEE7E, 11);
  f.sta16(f.abs(kSlot1Character));                     // STA $1112
  return f.rts(0xEE81);                                // RTS
}

// $EE82 (game type 4): slot 0 takes the partner of slot 1's character.
template <uint8_t B>
uint32_t partner_of_slot1_EE82(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEE82, 11);
  f.lda16(f.abs(kSlot1Character));                     // LDA $1112
  FORM_TRY(f.jsr(0xEE85, kRowLookup<B>));              // JSR $EE8F
  FORM_BLOCK(f, 0xEE88, 11);
  f.sta16(f.abs(kSlot0Character));                     // STA $1012
  return f.rts(0xEE8B);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, EE28, M0X0, assign_EE28)
FORM_FUNCTION(81, EE28, M0X0, assign_EE28)
FORM_FUNCTION(01, EE78, M0X0, partner_of_slot0_EE78)
FORM_FUNCTION(81, EE78, M0X0, partner_of_slot0_EE78)
FORM_FUNCTION(01, EE82, M0X0, partner_of_slot1_EE82)
FORM_FUNCTION(81, EE82, M0X0, partner_of_slot1_EE82)
FORM_FUNCTION(01, EE8C, M0X0, own_row_EE8C)
FORM_FUNCTION(81, EE8C, M0X0, own_row_EE8C)
FORM_FUNCTION(01, EE8F, M0X0, row_lookup_EE8F)
FORM_FUNCTION(81, EE8F, M0X0, row_lookup_EE8F)

FORM_ALIAS(01, EE28, bank_01_EE28_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EE28, bank_81_EE28_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EE78, bank_01_EE78_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EE78, bank_81_EE78_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EE82, bank_01_EE82_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EE82, bank_81_EE82_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EE8C, bank_01_EE8C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EE8C, bank_81_EE8C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EE8F, bank_01_EE8F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EE8F, bank_81_EE8F_M0X0, nullptr, nullptr, nullptr)
