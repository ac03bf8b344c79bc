// Battery-RAM record blocks (bank $81 only): twenty blocks of 20 bytes at
// $30:6660, each a check word and six 3-byte entries. A block is valid when
// the sum of its 18 data bytes is not 0 and equals its check word; $DB5C
// walks the twenty blocks through $DB6F, which resets the six entries of a
// bad block to $99 $59 $0A and writes the new check word ($05E8). $DF14
// gives the block offset (block number x 20) by the console's multiplier,
// $DEF1 the sum (left in direct page $02-$03), $DB94 resets a run of
// entries. The battery RAM is reached by long addresses, the multiplier
// through the data bank.
#include "game/form.h"
#include "game/mode_setup/screens_records.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

constexpr uint32_t kBlocks = 0x306660;

constexpr form::Target kCheckBlock = variant(0x81DB6F, kM0X0, bank_81_DB6F_M0X0);
constexpr form::Target kResetEntries = variant(0x81DB94, kM0X0, bank_81_DB94_M0X0);
constexpr form::Target kBlockSum = variant(0x81DEF1, kM0X0, bank_81_DEF1_M0X0);
constexpr form::Target kMultiply = variant(0x81DF14, kM0X0, bank_81_DF14_M0X0);

template <uint8_t B>
uint32_t check_all_DB5C(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xDB5C, 13);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.lda16(0x0000);                                     // LDA #$0000
  do {
    FORM_BLOCK(f, 0xDB62, 10);
    f.pha16();                                         // PHA
    FORM_TRY(f.jsr(0xDB63, kCheckBlock));              // JSR $DB6F
    FORM_BLOCK(f, 0xDB66, 12);
    f.pla16();                                         // PLA
    f.inc_a16();                                       // INC A
    f.cmp16(0x0014);                                   // CMP #$0014
  } while (f.bne());                                   // BNE $DB62
  FORM_BLOCK(f, 0xDB6D, 10);
  f.plb();                                             // PLB
  return f.rtl(0xDB6E);                                // RTL
}

template <uint8_t B>
uint32_t check_block_DB6F(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xDB6F, 9);
  f.ora16(0x1400);                                     // ORA #$1400    x 20
  FORM_TRY(f.jsr(0xDB72, kMultiply));                  // JSR $DF14
  FORM_BLOCK(f, 0xDB75, 8);
  f.tax();                                             // TAX           block offset
  FORM_TRY(f.jsr(0xDB76, kBlockSum));                  // JSR $DEF1
  FORM_BLOCK(f, 0xDB79, 2);
  if (f.beq()) goto reset;                             // BEQ $DB82
  FORM_BLOCK(f, 0xDB7B, 8);
  f.cmp16(f.lngx(kBlocks));                            // CMP $306660,X check word
  if (f.bne()) goto reset;                             // BNE $DB82
  FORM_STEP(f, 6);
  return f.rts(0xDB81);                                // RTS
reset:
  FORM_BLOCK(f, 0xDB82, 17);
  f.phx16();                                           // PHX
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.ldy16(0x0006);                                     // LDY #$0006
  FORM_TRY(f.jsr(0xDB88, kResetEntries));              // JSR $DB94
  FORM_BLOCK(f, 0xDB8B, 11);
  f.plx16();                                           // PLX
  FORM_TRY(f.jsr(0xDB8C, kBlockSum));                  // JSR $DEF1
  FORM_BLOCK(f, 0xDB8F, 12);
  f.sta16(f.lngx(kBlocks));                            // STA $306660,X new check word
  return f.rts(0xDB93);                                // RTS
}

template <uint8_t B>
uint32_t reset_entries_DB94(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xDB94, 3);
  f.sep(0x20);                                         // SEP #$20
  do {
    FORM_BLOCK(f, 0xDB96, 31);
    f.lda8(0x99);                                      // LDA #$99
    f.sta8(f.lngx(kBlocks));                           // STA $306660,X
    f.lda8(0x59);                                      // LDA #$59
    f.sta8(f.lngx(kBlocks + 1));                       // STA $306661,X
    f.lda8(0x0A);                                      // LDA #$0A
    f.sta8(f.lngx(kBlocks + 2));                       // STA $306662,X
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.inx();                                           // INX
    f.dey();                                           // DEY
  } while (f.bne());                                   // BNE $DB96
  FORM_BLOCK(f, 0xDBAE, 9);
  f.rep(0x20);                                         // REP #$20
  return f.rts(0xDBB0);                                // RTS
}

template <uint8_t B>
uint32_t block_sum_DEF1(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xDEF1, 18);
  f.phx16();                                           // PHX
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.stz16(f.dp(0x02));                                 // STZ $02
  f.ldy16(0x0012);                                     // LDY #$0012    18 bytes
  f.sep(0x20);                                         // SEP #$20
  do {
    FORM_BLOCK(f, 0xDEFB, 27);
    f.clc();                                           // CLC
    f.lda8(f.lngx(kBlocks));                           // LDA $306660,X
    f.adc8(f.dp(0x02));                                // ADC $02
    f.sta8(f.dp(0x02));                                // STA $02
    f.lda8(0x00);                                      // LDA #$00
    f.adc8(f.dp(0x03));                                // ADC $03
    f.sta8(f.dp(0x03));                                // STA $03
    f.inx();                                           // INX
    f.dey();                                           // DEY
  } while (f.bne());                                   // BNE $DEFB
  FORM_BLOCK(f, 0xDF0E, 18);
  f.rep(0x20);                                         // REP #$20
  f.plx16();                                           // PLX
  f.lda16(f.dp(0x02));                                 // LDA $02
  return f.rts(0xDF13);                                // RTS
}

template <uint8_t B>
uint32_t multiply_DF14(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xDF14, 28);
  f.sep(0x20);                                         // SEP #$20
  f.sta8(f.abs(0x4202));                               // STA $4202     WRMPYA
  f.xba();                                             // XBA
  f.sta8(f.abs(0x4203));                               // STA $4203     WRMPYB
  // NOP, NOP, NOP: the multiplier's time.
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.abs(0x4216));                              // LDA $4216     product
  FORM_BLOCK(f, 0xDF25, 6);
  return f.rts(0xDF25);                                // RTS
}

}  // namespace

FORM_FUNCTION(81, DB5C, M0X0, check_all_DB5C)
FORM_FUNCTION(81, DB6F, M0X0, check_block_DB6F)
FORM_FUNCTION(81, DB94, M0X0, reset_entries_DB94)
FORM_FUNCTION(81, DEF1, M0X0, block_sum_DEF1)
FORM_FUNCTION(81, DF14, M0X0, multiply_DF14)

FORM_ALIAS(81, DB5C, bank_81_DB5C_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, DB6F, bank_81_DB6F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, DB94, bank_81_DB94_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, DEF1, bank_81_DEF1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(81, DF14, bank_81_DF14_M0X0, nullptr, nullptr, nullptr)
