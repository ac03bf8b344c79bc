// Mode 7 character expansion: characters stored at four bits per pixel (two
// pixels a byte, low nibble first) with one attribute byte per character
// become one byte per pixel, the attribute ORed into every pixel that is not
// 0. Source and output lie in work-RAM bank $7F.
//
// Source at S: attribute byte c at S + c, the 32 pixel bytes of character c
// at S + $100 + 32c. Output at T: 64 bytes per character.
//
// Direct page (D = 0): $02 characters left, $04 attribute of the current
// character, $06-$08 source pointer, $09-$0B output pointer, $0C-$0D
// current character number, $0E pixel bytes left in the character.
#include "game/asset_loading/course_loaders.h"
#include "game/form.h"

using form::kM1X0;
using form::Rt;
using form::variant;

namespace {

constexpr form::Target kExpandLoop = variant(0x84E3C7, kM1X0, bank_84_E3C7_M1X0);

// $84:E378: A = character count (low byte; 0 is 256), X = S, Y = T.
template <uint8_t B>
uint32_t expand_entry_E378(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE378, 42);
  f.stx16(f.dp(0x06));                                 // STX $06
  f.sty16(f.dp(0x09));                                 // STY $09
  f.sta16(f.dp(0x02));                                 // STA $02
  f.phb();                                             // PHB
  f.sep(0x20);                                         // SEP #$20
  f.tdc();                                             // TDC
  f.tay();                                             // TAY
  f.stz8(f.dp(0x0C));                                  // STZ $0C
  f.stz8(f.dp(0x0D));                                  // STZ $0D
  f.lda8(0x7F);                                        // LDA #$7F
  f.sta8(f.dp(0x08));                                  // STA $08
  f.sta8(f.dp(0x0B));                                  // STA $0B
  FORM_TRY(f.jsr(0xE38D, kExpandLoop));                // JSR $E3C7
  FORM_BLOCK(f, 0xE390, 13);
  f.rep(0x20);                                         // REP #$20
  f.plb();                                             // PLB
  return f.rtl(0xE393);                                // RTL
}

// $84:E3C7: the loop over dp $02 characters from character dp $0C-$0D,
// output from the pointer at dp $09 plus Y. Keeps X and DB.
template <uint8_t B>
uint32_t expand_loop_E3C7(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xE3C7, 43);
  f.phx16();                                           // PHX
  f.phb();                                             // PHB
  f.lda8(f.dp(0x08));                                  // LDA $08
  f.pha8();                                            // PHA
  f.plb();                                             // PLB
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x0C));                                 // LDA $0C
  f.asl_a16();                                         // ASL A (x5)
  f.asl_a16();
  f.asl_a16();
  f.asl_a16();
  f.asl_a16();
  f.adc16(f.dp(0x06));                                 // ADC $06
  f.tax();                                             // TAX
  f.sep(0x20);                                         // SEP #$20
character:
  FORM_BLOCK(f, 0xE3DB, 27);
  f.phy16();                                           // PHY
  f.ldy16(f.dp(0x0C));                                 // LDY $0C
  f.lda8(f.indly(0x06));                               // LDA [$06],Y
  f.sta8(f.dp(0x04));                                  // STA $04
  f.ply16();                                           // PLY
  f.lda8(0x20);                                        // LDA #$20
  f.sta8(f.dp(0x0E));                                  // STA $0E
pixel_pair:
  FORM_BLOCK(f, 0xE3E7, 8);
  f.lda8(f.abx(0x0100));                               // LDA $0100,X
  f.and8(0x0F);                                        // AND #$0F
  if (f.beq()) goto store_low;                         // BEQ $E3F0
  FORM_BLOCK(f, 0xE3EE, 3);
  f.ora8(f.dp(0x04));                                  // ORA $04
store_low:
  FORM_BLOCK(f, 0xE3F0, 22);
  f.sta8(f.indly(0x09));                               // STA [$09],Y
  f.iny();                                             // INY
  f.lda8(f.abx(0x0100));                               // LDA $0100,X
  f.lsr_a8();                                          // LSR A (x4)
  f.lsr_a8();
  f.lsr_a8();
  f.lsr_a8();
  if (f.beq()) goto store_high;                        // BEQ $E3FE
  FORM_BLOCK(f, 0xE3FC, 3);
  f.ora8(f.dp(0x04));                                  // ORA $04
store_high:
  FORM_BLOCK(f, 0xE3FE, 17);
  f.sta8(f.indly(0x09));                               // STA [$09],Y
  f.iny();                                             // INY
  f.inx();                                             // INX
  f.dec8(f.dp(0x0E));                                  // DEC $0E
  if (f.bne()) goto pixel_pair;                        // BNE $E3E7
  FORM_BLOCK(f, 0xE406, 12);
  f.inc8(f.dp(0x0C));                                  // INC $0C
  f.dec8(f.dp(0x02));                                  // DEC $02
  if (f.bne()) goto character;                         // BNE $E3DB
  FORM_BLOCK(f, 0xE40C, 15);
  f.plb();                                             // PLB
  f.plx16();                                           // PLX
  return f.rts(0xE40E);                                // RTS
}

}  // namespace

FORM_FUNCTION(84, E378, M0X0, expand_entry_E378)
FORM_FUNCTION(84, E3C7, M1X0, expand_loop_E3C7)

FORM_ALIAS(84, E378, bank_84_E378_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E3C7, nullptr, nullptr, bank_84_E3C7_M1X0, nullptr)
