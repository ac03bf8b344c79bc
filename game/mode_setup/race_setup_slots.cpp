// Racer slots for a race (banks $01 and $81): $EDCF clears the state word
// of slots 2 to 7; $EDE0 enters one slot in the race order and seeds it
// through $F0C5, which clears the per-race fields, presets a few and takes
// three words from the region-grid cell under the slot's position; $EFB9
// gives all eight slots their VRAM addresses and combined table word, and
// $F148 presets three words of slot 1. Slot fields are direct-page indexed
// with the slot in X (bank $00); the order table, the position reads and
// the slot words of $EFB9 and $F148 go through the caller's data bank.
#include <initializer_list>

#include "game/form.h"
#include "game/mode_setup/race_setup.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;
namespace rr = racer_record;

namespace {

template <uint8_t B>
constexpr form::Target kSeed = variant(Rt<B>::at(0xF0C5), kM0X0, twin<B>(bank_01_F0C5_M0X0, bank_81_F0C5_M0X0));

// $EDCF: +$10 := 0 for the slots $1200 to $1700.
template <uint8_t B>
uint32_t clear_states_EDCF(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEDCF, 3);
  f.ldx16(0x1200);                                     // LDX #$1200
next_slot:
  FORM_BLOCK(f, 0xEDD2, 19);
  f.stz16(f.dpx(rr::kState));                          // STZ $10,X
  f.txa16();                                           // TXA
  f.clc();                                             // CLC
  f.adc16(rr::kSlotSize);                              // ADC #$0100
  f.tax();                                             // TAX
  f.cmp16(rr::kEndOfSlots);                            // CMP #$1800
  if (f.bcc()) goto next_slot;                         // BCC $EDD2
  FORM_BLOCK(f, 0xEDDF, 6);
  return f.rts(0xEDDF);                                // RTS
}

// $EDE0: A = slot, Y = order offset. Order position Y / 2 := the slot,
// +$E6 := Y, +$10 := $8040, the slot seeded; Y + 2 on return.
template <uint8_t B>
uint32_t place_slot_EDE0(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEDE0, 29);
  f.sta16(f.aby_w(kRaceOrderTable));                   // STA $010E,Y
  f.tax();                                             // TAX
  f.tya16();                                           // TYA
  f.sta16(f.dpx(rr::kOrderOffset));                    // STA $E6,X
  f.lda16(0x8040);                                     // LDA #$8040
  f.sta16(f.dpx(rr::kState));                          // STA $10,X
  FORM_TRY(f.jsr(0xEDEC, kSeed<B>));                   // JSR $F0C5
  FORM_BLOCK(f, 0xEDEF, 10);
  f.iny();                                             // INY
  f.iny();                                             // INY
  return f.rts(0xEDF1);                                // RTS
}

// $F0C5, one block: X = slot. The cell index is ((+$1C << 2) AND $FFC0)
// OR (+$18 >> 4), read as a 24-bit offset from $7F:5000.
template <uint8_t B>
uint32_t seed_slot_F0C5(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF0C5, 289);
  for (uint8_t off : {0xA4, 0xA2, 0x2A, 0xD0, 0xCC, 0xCE, 0xD6, 0x22, 0x24, 0x26, 0xC4, 0xC2, 0xE0, 0xCA, 0xFC, 0xE4})
    f.stz16(f.dpx(off));                               // STZ off,X
  f.lda16(f.dpx(rr::kFlagsE2));                        // LDA $E2,X
  f.and16(0x4000);                                     // AND #$4000
  f.sta16(f.dpx(rr::kFlagsE2));                        // STA $E2,X
  f.lda16(f.abx(rr::kPositionX));                      // LDA $0018,X
  for (int i = 0; i < 4; i++) f.lsr_a16();             // LSR A x4
  f.sta16(f.dp(0x10));                                 // STA $10
  f.lda16(f.abx(rr::kPositionY));                      // LDA $001C,X
  f.asl_a16();                                         // ASL A
  f.asl_a16();                                         // ASL A
  f.and16(0xFFC0);                                     // AND #$FFC0
  f.ora16(f.dp(0x10));                                 // ORA $10
  f.phx16();                                           // PHX
  f.tax();                                             // TAX
  f.lda16(f.lngx(0x7F5000));                           // LDA $7F5000,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.ora16(0x7F00);                                     // ORA #$7F00
  f.plx16();                                           // PLX
  f.sta16(f.dpx(rr::kRegionC0));                       // STA $C0,X
  f.sta16(f.dpx(0xDC));                                // STA $DC,X
  f.sta16(f.dpx(0xF8));                                // STA $F8,X
  for (uint8_t off : {0xA0, 0xC8, 0xAC, 0xE8, 0xEA, 0xEC, 0xEE, 0xB2, 0xA6, 0xA8, 0xAA, 0xFA, 0x28})
    f.stz16(f.dpx(off));                               // STZ off,X
  f.lda16(0x0040);                                     // LDA #$0040
  f.sta16(f.dpx(0xDE));                                // STA $DE,X
  f.lda16(0x0140);                                     // LDA #$0140
  f.sta16(f.dpx(rr::kImage));                          // STA $30,X
  f.sta16(f.dpx(rr::kImage2));                         // STA $36,X
  f.sta16(f.dpx(rr::kImageTaken));                     // STA $BA,X
  f.sta16(f.dpx(rr::kImage2Taken));                    // STA $BC,X
  f.stz16(f.dpx(0xC6));                                // STZ $C6,X
  f.stz16(f.dpx(0xD4));                                // STZ $D4,X
  f.stz16(f.dpx(0xFE));                                // STZ $FE,X
  f.lda16(0xFFFF);                                     // LDA #$FFFF
  f.sta16(f.dpx(rr::kF6));                             // STA $F6,X
  return f.rts(0xF147);                                // RTS
}

// $EFB9: for slots 7 down to 0 (Y = slot, X = 2 x slot number): +$B6 from
// $80:846E, +$B8 = that + $1000, +$14 = $80:847E OR $80:848E at the
// slot's character word.
template <uint8_t B>
uint32_t table_words_EFB9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEFB9, 6);
  f.ldy16(0x1700);                                     // LDY #$1700
  f.ldx16(0x000E);                                     // LDX #$000E
next_slot:
  FORM_BLOCK(f, 0xEFBF, 70);
  f.lda16(f.lngx(0x80846E));                           // LDA $80846E,X
  f.sta16(f.aby_w(rr::kVram));                         // STA $00B6,Y
  f.clc();                                             // CLC
  f.adc16(0x1000);                                     // ADC #$1000
  f.sta16(f.aby_w(rr::kVram2));                        // STA $00B8,Y
  f.lda16(f.lngx(0x80847E));                           // LDA $80847E,X
  f.phx16();                                           // PHX
  f.ldx16(f.dpy(rr::kCharacter));                      // LDX $12,Y
  f.ora16(f.lngx(0x80848E));                           // ORA $80848E,X
  f.sta16(f.aby_w(rr::kTableWord));                    // STA $0014,Y
  f.tya16();                                           // TYA
  f.sec();                                             // SEC
  f.sbc16(rr::kSlotSize);                              // SBC #$0100
  f.tay();                                             // TAY
  f.plx16();                                           // PLX
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  if (f.bpl()) goto next_slot;                         // BPL $EFBF
  FORM_BLOCK(f, 0xEFE6, 6);
  return f.rts(0xEFE6);                                // RTS
}

// $F148: slot 1's +$A4, +$A2 and +$2A := $8000.
template <uint8_t B>
uint32_t slot1_preset_F148(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF148, 24);
  f.lda16(0x8000);                                     // LDA #$8000
  f.sta16(f.abs(0x11A4));                              // STA $11A4
  f.sta16(f.abs(0x11A2));                              // STA $11A2
  f.sta16(f.abs(0x112A));                              // STA $112A
  return f.rts(0xF154);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, EDCF, M0X0, clear_states_EDCF)
FORM_FUNCTION(81, EDCF, M0X0, clear_states_EDCF)
FORM_FUNCTION(01, EDE0, M0X0, place_slot_EDE0)
FORM_FUNCTION(81, EDE0, M0X0, place_slot_EDE0)
FORM_FUNCTION(01, F0C5, M0X0, seed_slot_F0C5)
FORM_FUNCTION(81, F0C5, M0X0, seed_slot_F0C5)
FORM_FUNCTION(01, EFB9, M0X0, table_words_EFB9)
FORM_FUNCTION(81, EFB9, M0X0, table_words_EFB9)
FORM_FUNCTION(01, F148, M0X0, slot1_preset_F148)
FORM_FUNCTION(81, F148, M0X0, slot1_preset_F148)

FORM_ALIAS(01, EDCF, bank_01_EDCF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EDCF, bank_81_EDCF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EDE0, bank_01_EDE0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EDE0, bank_81_EDE0_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F0C5, bank_01_F0C5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F0C5, bank_81_F0C5_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EFB9, bank_01_EFB9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EFB9, bank_81_EFB9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F148, bank_01_F148_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F148, bank_81_F148_M0X0, nullptr, nullptr, nullptr)
