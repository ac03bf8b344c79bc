// Course tile-map stamps: small tile patterns placed into the unpacked
// course tile map at $7F:0000 (128 x 128 one-byte entries), read from the
// course's list of three-byte records (pattern number and size class, then
// the offset of the stamp's top-left entry in bank $7F), ended by an offset
// word $FFFF. The list lies at $85:D000 + 128 x course, or at $30:7000 +
// 128 x course while $0E68 is non-zero. A pattern byte $FF keeps the map
// entry under it. Then $81:941C copies the same list to $7F:DF80.
//
// Tables of bank $84: $F23D pattern addresses (word per pattern number),
// $F384 width and height (two bytes per size class). Work RAM: pattern
// buffer $1800-$181F; direct page $00 list offset, $02 record byte, $04
// width, $06 height, $08 row offset, $0C rows done, $0E-$10 map pointer,
// $11-$13 list pointer, $14 entries done in the row.
#include "game/asset_loading/course_loaders.h"
#include "game/form.h"
#include "game/mode_setup/screens_records.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

// The list copy to $7F:DF80; not translated yet.
constexpr form::Target kCopyStampList = variant(0x81941C, kM0X0, bank_81_941C_M0X0);

template <uint8_t B>
uint32_t stamps_F147(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xF147, 9);
  f.lda16(f.dp(0x32));                                 // LDA $32
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.bcc()) goto mode_test;                         // BCC $F14F
  FORM_BLOCK(f, 0xF14E, 6);
  return f.rtl(0xF14E);                                // RTL
mode_test:
  FORM_BLOCK(f, 0xF14F, 19);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.lda16(f.dp(0x2C));                                 // LDA $2C
  f.cmp16(0x0004);                                     // CMP #$0004
  if (f.bne()) goto list_address;                      // BNE $F15B
  FORM_BLOCK(f, 0xF159, 10);
  f.plb();                                             // PLB
  return f.rtl(0xF15A);                                // RTL
list_address:
  FORM_BLOCK(f, 0xF15B, 24);
  f.lda16(f.lng(0x000124));                            // LDA $000124
  f.xba();                                             // XBA
  f.lsr_a16();                                         // LSR A
  f.sta16(f.dp(0x11));                                 // STA $11
  f.ldx16(f.abs(0x0E68));                              // LDX $0E68
  f.clc();                                             // CLC
  if (f.beq()) goto rom_list;                          // BEQ $F16F
  FORM_BLOCK(f, 0xF169, 6);
  f.adc16(0x7000);                                     // ADC #$7000
  goto list_set;                                       // JMP $F172
rom_list:
  FORM_BLOCK(f, 0xF16F, 3);
  f.adc16(0xD000);                                     // ADC #$D000
list_set:
  FORM_BLOCK(f, 0xF172, 31);
  f.sta16(f.abs(0x0011));                              // STA $0011
  f.stz16(f.abs(0x000E));                              // STZ $000E
  f.sep(0x20);                                         // SEP #$20
  f.lda8(0x7F);                                        // LDA #$7F
  f.sta8(f.dp(0x10));                                  // STA $10
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.abs(0x0E68));                              // LDA $0E68
  f.sep(0x20);                                         // SEP #$20
  if (f.beq()) goto rom_bank;                          // BEQ $F18C
  FORM_BLOCK(f, 0xF187, 5);
  f.lda8(0x30);                                        // LDA #$30
  goto bank_set;                                       // JMP $F18E
rom_bank:
  FORM_BLOCK(f, 0xF18C, 2);
  f.lda8(0x85);                                        // LDA #$85
bank_set:
  FORM_BLOCK(f, 0xF18E, 18);
  f.sta8(f.dp(0x13));                                  // STA $13
  f.stz8(f.dp(0x00));                                  // STZ $00
  f.stz8(f.dp(0x01));                                  // STZ $01
  f.stz8(f.dp(0x02));                                  // STZ $02
  f.stz8(f.dp(0x03));                                  // STZ $03
  f.ldx16(0x0000);                                     // LDX #$0000
clear_buffer:
  FORM_BLOCK(f, 0xF19B, 12);
  f.stz8(f.abx_w(0x1800));                             // STZ $1800,X
  f.inx();                                             // INX
  f.cpx16(0x0020);                                     // CPX #$0020
  if (f.bne()) goto clear_buffer;                      // BNE $F19B
record:
  FORM_BLOCK(f, 0xF1A4, 37);
  f.rep(0x20);                                         // REP #$20
  f.stz16(f.dp(0x14));                                 // STZ $14
  f.stz16(f.dp(0x0C));                                 // STZ $0C
  f.stz16(f.dp(0x04));                                 // STZ $04
  f.stz16(f.dp(0x06));                                 // STZ $06
  f.ldy16(f.dp(0x00));                                 // LDY $00
  f.iny();                                             // INY
  f.lda16(f.indly(0x11));                              // LDA [$11],Y
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto done;                              // BEQ $F235
  FORM_BLOCK(f, 0xF1B8, 60);
  f.sta16(f.abs(0x0008));                              // STA $0008
  f.ldy16(f.dp(0x00));                                 // LDY $00
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.indly(0x11));                               // LDA [$11],Y
  f.sta8(f.dp(0x02));                                  // STA $02
  f.rep(0x20);                                         // REP #$20
  f.tya16();                                           // TYA
  f.inc_a16();                                         // INC A (x3)
  f.inc_a16();
  f.inc_a16();
  f.sta16(f.dp(0x00));                                 // STA $00
  f.lda16(f.dp(0x02));                                 // LDA $02
  f.and16(0x003F);                                     // AND #$003F
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abx(0xF23D));                              // LDA $F23D,X
  f.tax();                                             // TAX
  f.ldy16(0x0000);                                     // LDY #$0000
  f.sep(0x20);                                         // SEP #$20
copy_pattern:
  FORM_BLOCK(f, 0xF1DB, 18);
  f.lda8(f.abx(0x0000));                               // LDA $0000,X
  f.sta8(f.aby_w(0x1800));                             // STA $1800,Y
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.cpy16(0x0020);                                     // CPY #$0020
  if (f.bne()) goto copy_pattern;                      // BNE $F1DB
  FORM_BLOCK(f, 0xF1E8, 44);
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x02));                                 // LDA $02
  f.clc();                                             // CLC
  f.lsr_a16();                                         // LSR A (x5)
  f.lsr_a16();
  f.lsr_a16();
  f.lsr_a16();
  f.lsr_a16();
  f.and16(0x0006);                                     // AND #$0006
  f.tax();                                             // TAX
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.abx(0xF384));                               // LDA $F384,X
  f.sta8(f.dp(0x04));                                  // STA $04
  f.lda8(f.abx(0xF385));                               // LDA $F385,X
  f.sta8(f.dp(0x06));                                  // STA $06
  f.ldx16(0x0000);                                     // LDX #$0000
row:
  FORM_BLOCK(f, 0xF205, 4);
  f.ldy16(f.dp(0x08));                                 // LDY $08
entry:
  FORM_BLOCK(f, 0xF207, 8);
  f.lda8(f.abx(0x1800));                               // LDA $1800,X
  f.cmp8(0xFF);                                        // CMP #$FF
  if (f.beq()) goto entry_done;                        // BEQ $F210
  FORM_BLOCK(f, 0xF20E, 6);
  f.sta8(f.indly(0x0E));                               // STA [$0E],Y
entry_done:
  FORM_BLOCK(f, 0xF210, 17);
  f.iny();                                             // INY
  f.inx();                                             // INX
  f.lda8(f.dp(0x14));                                  // LDA $14
  f.inc_a8();                                          // INC A
  f.sta8(f.dp(0x14));                                  // STA $14
  f.cmp8(f.dp(0x04));                                  // CMP $04
  if (f.bne()) goto entry;                             // BNE $F207
  FORM_BLOCK(f, 0xF21B, 13);
  f.lda8(f.dp(0x0C));                                  // LDA $0C
  f.inc_a8();                                          // INC A
  f.sta8(f.dp(0x0C));                                  // STA $0C
  f.cmp8(f.dp(0x06));                                  // CMP $06
  if (f.beq()) goto record;                            // BEQ $F1A4
  FORM_BLOCK(f, 0xF224, 25);
  f.stz8(f.dp(0x14));                                  // STZ $14
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x08));                                 // LDA $08
  f.clc();                                             // CLC
  f.adc16(0x0080);                                     // ADC #$0080
  f.sta16(f.dp(0x08));                                 // STA $08
  f.sep(0x20);                                         // SEP #$20
  goto row;                                            // JMP $F205
done:
  FORM_BLOCK(f, 0xF235, 15);
  f.rep(0x30);                                         // REP #$30
  f.plb();                                             // PLB
  FORM_TRY(f.jsl(0xF238, kCopyStampList));             // JSL $81:941C
  FORM_BLOCK(f, 0xF23C, 6);
  return f.rtl(0xF23C);                                // RTL
}

}  // namespace

FORM_FUNCTION(84, F147, M0X0, stamps_F147)

FORM_ALIAS(84, F147, bank_84_F147_M0X0, nullptr, nullptr, nullptr)
