// Parameter tables of racer slots 0 and 1 (banks $01 and $81): $EDF2
// builds the 88-byte blocks of slots $1000 ($0710) and $1100 ($0768)
// through $F01F, the six words at $0E20 and the words $0154/$0156; $FEB6
// expands the 64-byte list chosen by the word $30 into $0690-$070F. The
// ROM tables and lists are read through the data bank, which the callers
// leave at the routine's own bank. $F01F's record loop has an entry of its
// own inside a row at $81:F098.
#include "game/form.h"
#include "game/mode_setup/race_setup.h"

using form::kM0X0;
using form::Rt;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
constexpr form::Target kSlotBlock = variant(Rt<B>::at(0xF01F), kM0X0, twin<B>(bank_01_F01F_M0X0, bank_81_F01F_M0X0));
template <uint8_t B>
constexpr form::Target kScale = variant(Rt<B>::at(0xEFFF), kM0X0, twin<B>(bank_01_EFFF_M0X0, bank_81_EFFF_M0X0));
template <uint8_t B>
constexpr form::Target kRaise = variant(Rt<B>::at(0xF011), kM0X0, twin<B>(bank_01_F011_M0X0, bank_81_F011_M0X0));

// A = the byte at X (through the data bank) x 16.
template <typename F>
void byte_times_16(F &f, uint16_t base) {
  f.lda16(f.abx(base));                                // LDA base,X
  f.and16(0x00FF);                                     // AND #$00FF
  for (int i = 0; i < 4; i++) f.asl_a16();             // ASL A x4
}

// $EDF2: both slot blocks, then $0E20-$0E2B := words 0-5 ($30 = 0) or
// 6-11 of $EFE7, and $0154 = $0156 = 4.
template <uint8_t B>
uint32_t slot_params_EDF2(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEDF2, 12);
  f.ldx16(0x1000);                                     // LDX #$1000
  f.lda16(kSlot0ParamBlock);                           // LDA #$0710
  FORM_TRY(f.jsr(0xEDF8, kSlotBlock<B>));              // JSR $F01F
  FORM_BLOCK(f, 0xEDFB, 12);
  f.ldx16(0x1100);                                     // LDX #$1100
  f.lda16(kSlot1ParamBlock);                           // LDA #$0768
  FORM_TRY(f.jsr(0xEE01, kSlotBlock<B>));              // JSR $F01F
  FORM_BLOCK(f, 0xEE04, 10);
  f.ldy16(0x000A);                                     // LDY #$000A
  f.lda16(f.abs(0x0030));                              // LDA $0030
  if (f.beq()) goto copy;                              // BEQ $EE0F
  FORM_BLOCK(f, 0xEE0C, 3);
  f.ldy16(0x0016);                                     // LDY #$0016
copy:
  FORM_BLOCK(f, 0xEE0F, 3);
  f.ldx16(0x000A);                                     // LDX #$000A
next_word:
  FORM_BLOCK(f, 0xEE12, 21);
  f.lda16(f.aby(0xEFE7));                              // LDA $EFE7,Y
  f.sta16(f.abx_w(0x0E20));                            // STA $0E20,X
  f.dey();                                             // DEY
  f.dey();                                             // DEY
  f.dex();                                             // DEX
  f.dex();                                             // DEX
  if (f.bpl()) goto next_word;                         // BPL $EE12
  FORM_BLOCK(f, 0xEE1E, 19);
  f.lda16(0x0004);                                     // LDA #$0004
  f.sta16(f.abs(0x0154));                              // STA $0154
  f.sta16(f.abs(0x0156));                              // STA $0156
  return f.rts(0xEE27);                                // RTS
}

// $F092-$F0C4: 5-byte records at X into 8-byte rows at [$04] + Y (the
// record's word, then its bytes 2, 3 and 4 as words) until Y reaches $58
// after a row. Entered at $F092 with a new row, or at $F098 inside one (the
// row's first word stored, Y one past it).
template <typename F>
uint32_t record_rows_F092(F &f, bool inside_row) {
  if (inside_row) {
    FORM_BLOCK(f, 0xF098, 64);
    goto rest_of_row;
  }
next_record:
  FORM_BLOCK(f, 0xF092, 78);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.sta16(f.indly(0x04));                              // STA [$04],Y
  f.iny();                                             // INY
rest_of_row:
  f.iny();                                             // INY
  f.lda16(f.abx(0x0002));                              // LDA $0002,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.indly(0x04));                              // STA [$04],Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.lda16(f.abx(0x0003));                              // LDA $0003,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.indly(0x04));                              // STA [$04],Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.lda16(f.abx(0x0004));                              // LDA $0004,X
  f.and16(0x00FF);                                     // AND #$00FF
  f.sta16(f.indly(0x04));                              // STA [$04],Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0058);                                     // CPY #$0058
  if (f.beq()) goto done;                              // BEQ $F0C4
  FORM_BLOCK(f, 0xF0BC, 12);
  f.txa16();                                           // TXA
  f.clc();                                             // CLC
  f.adc16(0x0005);                                     // ADC #$0005
  f.tax();                                             // TAX
  goto next_record;                                    // BRA $F092
done:
  FORM_BLOCK(f, 0xF0C4, 6);
  return f.rts(0xF0C4);                                // RTS
}

// $F01F: A = block address (bank $00), X = slot. +$B4 from $8000 by the
// character word; block words 0-15 from the list at [$8010 + c] (x 16, then
// $EFFF), 16-25 $FFFF, 26-31 from [$8060 + c] (x 16, then $F011), 32-43
// from the three records at [$8088 + c].
template <uint8_t B>
uint32_t slot_block_F01F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF01F, 28);
  f.sta16(f.dp(0x04));                                 // STA $04
  f.stz16(f.dp(0x06));                                 // STZ $06
  f.ldy16(f.dpx(racer_record::kCharacter));            // LDY $12,X
  f.phy16();                                           // PHY
  f.lda16(f.aby(0x8000));                              // LDA $8000,Y
  f.ldy16(f.dp(0x2C));                                 // LDY $2C
  if (f.bne()) goto store_base;                        // BNE $F040
  FORM_BLOCK(f, 0xF02D, 6);
  f.ldy16(f.dp(0x30));                                 // LDY $30
  if (f.beq()) goto lower;                             // BEQ $F03C
  FORM_BLOCK(f, 0xF031, 5);
  f.cpy16(0x0002);                                     // CPY #$0002
  if (f.beq()) goto store_base;                        // BEQ $F040
  FORM_BLOCK(f, 0xF036, 8);
  f.clc();                                             // CLC
  f.adc16(0x00A0);                                     // ADC #$00A0
  goto store_base;                                     // BRA $F040
lower:
  FORM_BLOCK(f, 0xF03C, 5);
  f.sec();                                             // SEC
  f.sbc16(0x0080);                                     // SBC #$0080
store_base:
  FORM_BLOCK(f, 0xF040, 23);
  f.sta16(f.abx_w(racer_record::kBaseB4));             // STA $00B4,X
  f.ply16();                                           // PLY
  f.ldx16(f.aby(0x8010));                              // LDX $8010,Y
  f.phy16();                                           // PHY
  f.ldy16(0x0000);                                     // LDY #$0000
first_words:
  FORM_BLOCK(f, 0xF04B, 22);
  byte_times_16(f, 0x0000);
  FORM_TRY(f.jsr(0xF055, kScale<B>));                  // JSR $EFFF
  FORM_BLOCK(f, 0xF058, 18);
  f.sta16(f.indly(0x04));                              // STA [$04],Y
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0020);                                     // CPY #$0020
  if (f.bne()) goto first_words;                       // BNE $F04B
  FORM_BLOCK(f, 0xF062, 17);
  f.ply16();                                           // PLY
  f.ldx16(f.aby(0x8060));                              // LDX $8060,Y
  f.phy16();                                           // PHY
  f.ldy16(0x0020);                                     // LDY #$0020
second_words:
  FORM_BLOCK(f, 0xF06A, 5);
  f.cpy16(0x0034);                                     // CPY #$0034
  if (f.bcs()) goto from_list;                         // BCS $F074
  FORM_BLOCK(f, 0xF06F, 6);
  f.lda16(0xFFFF);                                     // LDA #$FFFF
  goto store_word;                                     // BRA $F082
from_list:
  FORM_BLOCK(f, 0xF074, 22);
  byte_times_16(f, 0x0000);
  FORM_TRY(f.jsr(0xF07E, kRaise<B>));                  // JSR $F011
  FORM_BLOCK(f, 0xF081, 2);
  f.inx();                                             // INX
store_word:
  FORM_BLOCK(f, 0xF082, 16);
  f.sta16(f.indly(0x04));                              // STA [$04],Y
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0040);                                     // CPY #$0040
  if (f.bne()) goto second_words;                      // BNE $F06A
  FORM_BLOCK(f, 0xF08B, 13);
  f.ply16();                                           // PLY
  f.ldx16(f.aby(0x8088));                              // LDX $8088,Y
  f.ldy16(0x0040);                                     // LDY #$0040
  return record_rows_F092(f, false);
}

// $81:F098: the record loop from inside a row (X = record, Y = one past
// the row's first word, [$04] = block). Ends only when Y meets $58 after a
// row.
template <uint8_t B>
uint32_t record_rows_F098(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  return record_rows_F092(f, true);
}

// $F00F: the value pulled back unchanged (shared by $EFFF and $F011).
template <typename F>
uint32_t unchanged_F00F(F &f) {
  FORM_BLOCK(f, 0xF00F, 11);
  f.pla16();                                           // PLA
  return f.rts(0xF010);                                // RTS
}

// $EFFF: A x 1.5 (rounded down) when $30 >= 4, else A.
template <uint8_t B>
uint32_t scale_EFFF(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xEFFF, 13);
  f.pha16();                                           // PHA
  f.lda16(f.dp(0x30));                                 // LDA $30
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bcc()) return unchanged_F00F(f);               // BCC $F00F
  FORM_BLOCK(f, 0xF007, 23);
  f.pla16();                                           // PLA
  f.sta16(f.dp(0x10));                                 // STA $10
  f.lsr_a16();                                         // LSR A
  f.clc();                                             // CLC
  f.adc16(f.dp(0x10));                                 // ADC $10
  return f.rts(0xF00E);                                // RTS
}

// $F011: A + $30 when $30 >= 4, else A.
template <uint8_t B>
uint32_t raise_F011(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF011, 13);
  f.pha16();                                           // PHA
  f.lda16(f.dp(0x30));                                 // LDA $30
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bcc()) return unchanged_F00F(f);               // BCC $F00F
  FORM_BLOCK(f, 0xF019, 16);
  f.pla16();                                           // PLA
  f.clc();                                             // CLC
  f.adc16(0x0030);                                     // ADC #$0030
  return f.rts(0xF01E);                                // RTS
}

// $FEB6: word i of $0690 := byte i of the list at [$FED5 + $30] x 16.
template <uint8_t B>
uint32_t variant_table_FEB6(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xFEB6, 13);
  f.ldx16(f.abs(0x0030));                              // LDX $0030
  f.ldy16(f.abx(0xFED5));                              // LDY $FED5,X
  f.ldx16(0x0000);                                     // LDX #$0000
next_word:
  FORM_BLOCK(f, 0xFEBF, 33);
  f.lda16(f.aby(0x0000));                              // LDA $0000,Y
  f.and16(0x00FF);                                     // AND #$00FF
  for (int i = 0; i < 4; i++) f.asl_a16();             // ASL A x4
  f.sta16(f.abx_w(kSetupVariantTable));                // STA $0690,X
  f.iny();                                             // INY
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x0080);                                     // CPX #$0080
  if (f.bne()) goto next_word;                         // BNE $FEBF
  race_setup_run_on(f, 6);
  return f.rts(0xFED4);                                // RTS
}

}  // namespace

FORM_FUNCTION(01, EDF2, M0X0, slot_params_EDF2)
FORM_FUNCTION(81, EDF2, M0X0, slot_params_EDF2)
FORM_FUNCTION(01, F01F, M0X0, slot_block_F01F)
FORM_FUNCTION(81, F01F, M0X0, slot_block_F01F)
FORM_FUNCTION(01, EFFF, M0X0, scale_EFFF)
FORM_FUNCTION(81, EFFF, M0X0, scale_EFFF)
FORM_FUNCTION(01, F011, M0X0, raise_F011)
FORM_FUNCTION(81, F011, M0X0, raise_F011)
FORM_FUNCTION(01, FEB6, M0X0, variant_table_FEB6)
FORM_FUNCTION(81, FEB6, M0X0, variant_table_FEB6)
FORM_FUNCTION(81, F098, M0X0, record_rows_F098)

FORM_ALIAS(01, EDF2, bank_01_EDF2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EDF2, bank_81_EDF2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F01F, bank_01_F01F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F01F, bank_81_F01F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, EFFF, bank_01_EFFF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, EFFF, bank_81_EFFF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, F011, bank_01_F011_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F011, bank_81_F011_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(01, FEB6, bank_01_FEB6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, FEB6, bank_81_FEB6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, F098, bank_81_F098_M0X0, nullptr, nullptr, nullptr)
