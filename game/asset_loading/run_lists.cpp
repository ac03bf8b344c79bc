// Run-list block copies of bank $84: a block assembled from fixed-size
// units of a source area, following a list of runs.
//
// `RunCopyDescriptor` (in the caller's data bank at X): the source address
// and bank (3 bytes), the destination address and bank (3 bytes), then runs
// of a count byte (units) and a first-unit byte, ended by a count of 0. The
// runs are laid end to end at the destination, words copied low byte first.
//
// $E204/$E241 take 16-byte units addressed in the source bank (held in DB,
// the address wrapping in 16 bits) and write through the 24-bit pointer
// dp $09-$0B + Y; the list pointer dp $17-$19 advances in its low byte only.
// $E331/$E36A take 64-byte units through the 24-bit pointer dp $06-$08 + Y
// and write through dp $09-$0B, whose address part advances on its own.
#include "game/asset_loading/vram_jobs.h"
#include "game/form.h"

using form::kM0X0;
using form::kM1X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kRun16 = variant(0x84E241, kM1X0, bank_84_E241_M1X0);
constexpr form::Target kWords64 = variant(0x84E36A, kM0X0, bank_84_E36A_M0X0);

// $E204: the 16-byte unit list at DB:X.
template <uint8_t B>
uint32_t run_copy16_E204(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE204, 71);
  f.sep(0x20);                                         // SEP #$20
  f.phb();                                             // PHB
  f.pla8();                                            // PLA
  f.sta8(f.dp(0x19));                                  // STA $19     list bank
  f.phb();                                             // PHB         kept for the exit
  f.lda8(f.abx(0x0002));                               // LDA $0002,X
  f.pha8();                                            // PHA         source bank
  f.ldy16(f.abx(0x0003));                              // LDY $0003,X
  f.sty16(f.dp(0x09));                                 // STY $09     destination
  f.lda8(f.abx(0x0005));                               // LDA $0005,X
  f.sta8(f.dp(0x0B));                                  // STA $0B
  f.ldy16(f.abx(0x0000));                              // LDY $0000,X
  f.sty16(f.dp(0x06));                                 // STY $06     source address
  f.ldy16(0x0000);                                     // LDY #$0000
  f.plb();                                             // PLB         DB = source bank
  f.inx();                                             // INX x 6     the first run
  f.inx();
  f.inx();
  f.inx();
  f.inx();
  f.inx();
  f.stx16(f.dp(0x17));                                 // STX $17
next_run:
  FORM_BLOCK(f, 0xE22A, 8);
  f.lda8(f.indl(0x17));                                // LDA [$17]   count
  if (f.beq()) goto done;                              // BEQ $E23D
  FORM_BLOCK(f, 0xE22E, 28);
  f.sta8(f.dp(0x02));                                  // STA $02
  f.stz8(f.dp(0x03));                                  // STZ $03
  f.inc8(f.dp(0x17));                                  // INC $17
  f.lda8(f.indl(0x17));                                // LDA [$17]   first unit
  f.inc8(f.dp(0x17));                                  // INC $17
  FORM_TRY(f.jsr(0xE238, kRun16));                     // JSR $E241
  FORM_BLOCK(f, 0xE23B, 3);
  goto next_run;                                       // BRA $E22A
done:
  FORM_BLOCK(f, 0xE23D, 13);
  f.plb();                                             // PLB
  f.rep(0x20);                                         // REP #$20
  return f.rtl(0xE240);                                // RTL
}

// $E241 (8-bit A): dp $02 units of 16 bytes from unit A of the source.
template <uint8_t B>
uint32_t run16_E241(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE241, 20);
  f.rep(0x21);                                         // REP #$21
  f.and16(0x00FF);                                     // AND #$00FF
  f.asl_a16();                                         // ASL A x 4
  f.asl_a16();
  f.asl_a16();
  f.asl_a16();
  f.adc16(f.dp(0x06));                                 // ADC $06
  f.tax();                                             // TAX
next_unit:
  FORM_BLOCK(f, 0xE24D, 7);
  f.lda16(0x0008);                                     // LDA #$0008
  f.sta16(f.dp(0x0E));                                 // STA $0E
next_word:
  FORM_BLOCK(f, 0xE252, 29);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.sta16(f.indly(0x09));                              // STA [$09],Y
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.dec16(f.dp(0x0E));                                 // DEC $0E
  if (f.bne()) goto next_word;                         // BNE $E252
  FORM_BLOCK(f, 0xE25F, 9);
  f.dec16(f.dp(0x02));                                 // DEC $02
  if (f.bne()) goto next_unit;                         // BNE $E24D
  FORM_BLOCK(f, 0xE263, 9);
  f.sep(0x20);                                         // SEP #$20
  return f.rts(0xE265);                                // RTS
}

// $E331: the 64-byte unit list at DB:X.
template <uint8_t B>
uint32_t run_copy64_E331(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE331, 38);
  f.sep(0x20);                                         // SEP #$20
  f.ldy16(f.abx(0x0000));                              // LDY $0000,X
  f.sty16(f.dp(0x06));                                 // STY $06     source
  f.lda8(f.abx(0x0002));                               // LDA $0002,X
  f.sta8(f.dp(0x08));                                  // STA $08
  f.ldy16(f.abx(0x0003));                              // LDY $0003,X
  f.sty16(f.dp(0x09));                                 // STY $09     destination
  f.lda8(f.abx(0x0005));                               // LDA $0005,X
  f.sta8(f.dp(0x0B));                                  // STA $0B
  f.rep(0x20);                                         // REP #$20
next_run:
  FORM_BLOCK(f, 0xE349, 10);
  f.lda16(f.abx(0x0005));                              // LDA $0005,X
  f.and16(0xFF00);                                     // AND #$FF00  count x 256
  if (f.beq()) goto done;                              // BEQ $E369
  FORM_BLOCK(f, 0xE351, 41);
  f.lsr_a16();                                         // LSR A x 3   words
  f.lsr_a16();
  f.lsr_a16();
  f.pha16();                                           // PHA
  f.lda16(f.abx(0x0006));                              // LDA $0006,X
  f.and16(0xFF00);                                     // AND #$FF00  first unit x 256
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.tay();                                             // TAY         its byte offset
  f.pla16();                                           // PLA
  f.phx16();                                           // PHX
  f.tax();                                             // TAX
  FORM_TRY(f.jsr(0xE361, kWords64));                   // JSR $E36A
  FORM_BLOCK(f, 0xE364, 12);
  f.plx16();                                           // PLX
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto next_run;                                       // BRA $E349
done:
  FORM_BLOCK(f, 0xE369, 6);
  return f.rtl(0xE369);                                // RTL
}

// $E36A: X words from [$06] + Y to [$09].
template <uint8_t B>
uint32_t words64_E36A(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
next_word:
  FORM_BLOCK(f, 0xE36A, 36);
  f.lda16(f.indly(0x06));                              // LDA [$06],Y
  f.sta16(f.indl(0x09));                               // STA [$09]
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.inc16(f.dp(0x09));                                 // INC $09
  f.inc16(f.dp(0x09));                                 // INC $09
  f.dex();                                             // DEX
  if (f.bne()) goto next_word;                         // BNE $E36A
  FORM_BLOCK(f, 0xE377, 6);
  return f.rts(0xE377);                                // RTS
}

}  // namespace

FORM_FUNCTION(84, E204, M0X0, run_copy16_E204)
FORM_FUNCTION(84, E241, M1X0, run16_E241)
FORM_FUNCTION(84, E331, M0X0, run_copy64_E331)
FORM_FUNCTION(84, E36A, M0X0, words64_E36A)

FORM_ALIAS(84, E204, bank_84_E204_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E241, nullptr, nullptr, bank_84_E241_M1X0, nullptr)
FORM_ALIAS(84, E331, bank_84_E331_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E36A, bank_84_E36A_M0X0, nullptr, nullptr, nullptr)
