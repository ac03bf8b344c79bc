// The packed-data unpacker: a stream of commands ended by $FF, read from
// DB:(dp $10) and expanded into one work-RAM bank at (dp $0E).
//
// Command headers: $00-$DF short (command in bits 7-5, count (b & $1F) + 1),
// $E0-$FE long (command in bits 4-2, count ((b & 3) << 8 | next) + 1), $FF
// the end. Commands: 0 literal run, 1 byte fill, 2 word fill, 3 increasing
// fill, 4 copy from (start + offset), 5 the same inverted, 6 copy from
// (position - d), 7 the same inverted. All state lives in the registers,
// the stack and direct page $00-$17, so a yield at any block start resumes
// in the interpreter with nothing else to hand over.
//
// The two copies (output $7E at $DF38/$DF48, output $7F at $E09E/$E0AE) are
// the same code $166 bytes apart.
#include "game/asset_loading/unpack.h"

#include "game/form.h"

using form::kM0X0;
using form::Rt;
using form::variant;

namespace {

template <uint8_t Out>
constexpr uint16_t kShift = Out == 0x7F ? 0x166 : 0;

// $DF48: the inner routine.
template <uint8_t Out>
uint32_t unpack_inner(CpuState *cpu) {
  constexpr uint16_t S = kShift<Out>;
  constexpr uint32_t kOut = (uint32_t)Out << 16;
  auto f = Rt<0x84>::begin(cpu);
  // Start; the fall-through into the loop head's SEP belongs to this block.
  FORM_BLOCK(f, 0xDF48 + S, 39);
  f.ldy16(f.dp(0x0E));                                 // LDY $0E
  f.sty16(f.dp(0x00));                                 // STY $00     start of output
  f.stz16(f.dp(0x0C));                                 // STZ $0C
  f.stz16(f.dp(0x04));                                 // STZ $04
  f.stz16(f.dp(0x06));                                 // STZ $06
  f.stz16(f.dp(0x08));                                 // STZ $08
  f.stz16(f.dp(0x12));                                 // STZ $12
  f.stz16(f.dp(0x14));                                 // STZ $14
  f.stz16(f.dp(0x16));                                 // STZ $16
  f.sep(0x20);                                         // SEP #$20
  goto fetch;
next:
  FORM_BLOCK(f, 0xDF5A + S, 3);
  f.sep(0x20);                                         // SEP #$20
fetch:
  FORM_BLOCK(f, 0xDF5C + S, 24);
  f.rep(0x10);                                         // REP #$10
  f.ldx16(f.dp(0x10));                                 // LDX $10
  f.lda8(f.abx(0x0000));                               // LDA $0000,X  header byte
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
  f.sta8(f.dp(0x04));                                  // STA $04
  f.cmp8(0xFF);                                        // CMP #$FF
  if (f.beq()) goto end;                               // BEQ $DF97
  FORM_BLOCK(f, 0xDF6C + S, 6);
  f.and8(0xE0);                                        // AND #$E0
  f.cmp8(0xE0);                                        // CMP #$E0
  if (f.bne()) goto short_header;                      // BNE $DF9A
  // Long header: command from bits 4-2, ten-bit count.
  FORM_BLOCK(f, 0xDF72 + S, 62);
  f.lda8(f.dp(0x04));                                  // LDA $04
  f.asl_a8();                                          // ASL A x 3
  f.asl_a8();
  f.asl_a8();
  f.and8(0xE0);                                        // AND #$E0
  f.pha8();                                            // PHA         command
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.abx(0x0000));                              // LDA $0000,X  second byte, next
  f.sta16(f.dp(0x12));                                 // STA $12
  f.dex();                                             // DEX
  f.lda16(f.abx(0x0000));                              // LDA $0000,X  first byte, second
  f.sta16(f.dp(0x13));                                 // STA $13
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
  f.lda16(f.dp(0x12));                                 // LDA $12
  f.and16(0x03FF);                                     // AND #$03FF
  f.inc_a16();                                         // INC A
  f.tay();                                             // TAY         count
  f.sep(0x20);                                         // SEP #$20
  goto count;                                          // JMP $DFA4
end:
  FORM_BLOCK(f, 0xDF97 + S, 9);
  f.rep(0x30);                                         // REP #$30
  return f.rts(0xDF99 + S);                            // RTS
short_header:
  FORM_BLOCK(f, 0xDF9A + S, 16);
  f.pha8();                                            // PHA         command
  f.tdc();                                             // TDC         A = $0000
  f.lda8(f.dp(0x04));                                  // LDA $04
  f.and8(0x1F);                                        // AND #$1F
  f.inc_a8();                                          // INC A
  f.tay();                                             // TAY         count
  f.and8(0xFF);                                        // AND #$FF
count:
  FORM_BLOCK(f, 0xDFA4 + S, 16);
  f.sty16(f.dp(0x14));                                 // STY $14
  f.ldx16(f.dp(0x10));                                 // LDX $10
  f.pla8();                                            // PLA         command
  f.cmp8(0x80);                                        // CMP #$80
  if (f.bcc()) goto fills;                             // BCC $DFB0
  FORM_BLOCK(f, 0xDFAD + S, 3);                        // JMP $DFDE
  goto copies;
fills:
  FORM_BLOCK(f, 0xDFB0 + S, 4);
  f.cmp8(0x20);                                        // CMP #$20
  if (f.beq()) goto to_byte_fill;                      // BEQ $DFD5
  FORM_BLOCK(f, 0xDFB4 + S, 4);
  f.cmp8(0x40);                                        // CMP #$40
  if (f.beq()) goto to_word_fill;                      // BEQ $DFD8
  FORM_BLOCK(f, 0xDFB8 + S, 4);
  f.cmp8(0x60);                                        // CMP #$60
  if (f.beq()) goto to_rising_fill;                    // BEQ $DFDB
  // Command 0: literal run.
  FORM_BLOCK(f, 0xDFBC + S, 4);
  f.ldx16(f.dp(0x10));                                 // LDX $10
literal:
  FORM_BLOCK(f, 0xDFBE + S, 33);
  f.lda8(f.abx(0x0000));                               // LDA $0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
  f.ldx16(f.dp(0x0E));                                 // LDX $0E
  f.sta8(f.lngx(kOut));                                // STA $7E0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x0E));                                 // STX $0E
  f.ldx16(f.dp(0x10));                                 // LDX $10
  f.dey();                                             // DEY
  if (f.bne()) goto literal;                           // BNE $DFBE
  FORM_BLOCK(f, 0xDFD2 + S, 3);                        // JMP $DF5A
  goto next;
to_byte_fill:
  FORM_BLOCK(f, 0xDFD5 + S, 3);                        // JMP $E025
  goto byte_fill;
to_word_fill:
  FORM_BLOCK(f, 0xDFD8 + S, 3);                        // JMP $E03A
  goto word_fill;
to_rising_fill:
  FORM_BLOCK(f, 0xDFDB + S, 3);                        // JMP $E06D
  goto rising_fill;
copies:
  FORM_BLOCK(f, 0xDFDE + S, 4);
  f.cmp8(0xC0);                                        // CMP #$C0
  if (f.bcs()) goto to_relative;                       // BCS $E022
  // Commands 4 and 5: from the start of output + offset (carry clear here).
  FORM_BLOCK(f, 0xDFE2 + S, 29);
  f.and8(0x20);                                        // AND #$20
  f.sta8(f.dp(0x16));                                  // STA $16     inversion flag
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.abx(0x0000));                              // LDA $0000,X  offset
  f.adc16(f.dp(0x00));                                 // ADC $00
  f.sta16(f.dp(0x04));                                 // STA $04     copy position
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
copy_start:
  FORM_BLOCK(f, 0xDFF3 + S, 7);
  f.sep(0x20);                                         // SEP #$20
  f.ldy16(f.dp(0x14));                                 // LDY $14
copy:
  FORM_BLOCK(f, 0xDFF7 + S, 20);
  f.ldx16(f.dp(0x04));                                 // LDX $04
  f.lda8(f.lngx(kOut));                                // LDA $7E0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x04));                                 // STX $04
  f.lda8(f.dp(0x16));                                  // LDA $16
  if (f.beq()) goto copy_plain;                        // BEQ $E00E
  FORM_BLOCK(f, 0xE004 + S, 12);
  f.dex();                                             // DEX
  f.lda8(f.lngx(kOut));                                // LDA $7E0000,X
  f.eor8(0xFF);                                        // EOR #$FF
  goto copy_write;                                     // JMP $E013
copy_plain:
  FORM_BLOCK(f, 0xE00E + S, 7);
  f.dex();                                             // DEX
  f.lda8(f.lngx(kOut));                                // LDA $7E0000,X
copy_write:
  FORM_BLOCK(f, 0xE013 + S, 19);
  f.ldx16(f.dp(0x0E));                                 // LDX $0E
  f.sta8(f.lngx(kOut));                                // STA $7E0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x0E));                                 // STX $0E
  f.dey();                                             // DEY
  if (f.bne()) goto copy;                              // BNE $DFF7
  FORM_BLOCK(f, 0xE01F + S, 3);                        // JMP $DF5A
  goto next;
to_relative:
  FORM_BLOCK(f, 0xE022 + S, 3);                        // JMP $E067
  goto to_relative2;
  // Command 1: byte fill.
byte_fill:
  FORM_BLOCK(f, 0xE025 + S, 14);
  f.lda8(f.abx(0x0000));                               // LDA $0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
  f.ldx16(f.dp(0x0E));                                 // LDX $0E
byte_fill_loop:
  FORM_BLOCK(f, 0xE02D + S, 11);
  f.sta8(f.lngx(kOut));                                // STA $7E0000,X
  f.inx();                                             // INX
  f.dey();                                             // DEY
  if (f.bne()) goto byte_fill_loop;                    // BNE $E02D
  FORM_BLOCK(f, 0xE035 + S, 7);
  f.stx16(f.dp(0x0E));                                 // STX $0E
  goto next;                                           // JMP $DF5A
  // Command 2: word fill, a then b, stopping after either.
word_fill:
  FORM_BLOCK(f, 0xE03A + S, 22);
  f.lda8(f.abx(0x0000));                               // LDA $0000,X
  f.sta8(f.dp(0x04));                                  // STA $04
  f.lda8(f.abx(0x0001));                               // LDA $0001,X
  f.sta8(f.dp(0x06));                                  // STA $06
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
word_fill_a:
  FORM_BLOCK(f, 0xE048 + S, 22);
  f.lda8(f.dp(0x04));                                  // LDA $04
  f.ldx16(f.dp(0x0E));                                 // LDX $0E
  f.sta8(f.lngx(kOut));                                // STA $7E0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x0E));                                 // STX $0E
  f.dey();                                             // DEY
  if (f.beq()) goto word_fill_done;                    // BEQ $E064
  FORM_BLOCK(f, 0xE056 + S, 22);
  f.lda8(f.dp(0x06));                                  // LDA $06
  f.ldx16(f.dp(0x0E));                                 // LDX $0E
  f.sta8(f.lngx(kOut));                                // STA $7E0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x0E));                                 // STX $0E
  f.dey();                                             // DEY
  if (f.bne()) goto word_fill_a;                       // BNE $E048
word_fill_done:
  FORM_BLOCK(f, 0xE064 + S, 3);                        // JMP $DF5A
  goto next;
to_relative2:
  FORM_BLOCK(f, 0xE067 + S, 3);                        // JMP $E083
  goto relative;
to_copy:
  FORM_BLOCK(f, 0xE06A + S, 3);                        // JMP $DFF3
  goto copy_start;
  // Command 3: increasing fill.
rising_fill:
  FORM_BLOCK(f, 0xE06D + S, 14);
  f.lda8(f.abx(0x0000));                               // LDA $0000,X
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
  f.ldx16(f.dp(0x0E));                                 // LDX $0E
rising_fill_loop:
  FORM_BLOCK(f, 0xE075 + S, 13);
  f.sta8(f.lngx(kOut));                                // STA $7E0000,X
  f.inc_a8();                                          // INC A
  f.inx();                                             // INX
  f.dey();                                             // DEY
  if (f.bne()) goto rising_fill_loop;                  // BNE $E075
  FORM_BLOCK(f, 0xE07E + S, 7);
  f.stx16(f.dp(0x0E));                                 // STX $0E
  goto next;                                           // JMP $DF5A
  // Commands 6 and 7: from the output position - d.
relative:
  FORM_BLOCK(f, 0xE083 + S, 44);
  f.and8(0x20);                                        // AND #$20
  f.sta8(f.dp(0x16));                                  // STA $16     inversion flag
  f.lda8(f.abx(0x0000));                               // LDA $0000,X  distance
  f.inx();                                             // INX
  f.stx16(f.dp(0x10));                                 // STX $10
  f.sta8(f.dp(0x04));                                  // STA $04
  f.stz8(f.dp(0x05));                                  // STZ $05
  f.stz8(f.dp(0x06));                                  // STZ $06
  f.rep(0x20);                                         // REP #$20
  f.lda16(f.dp(0x0E));                                 // LDA $0E
  f.sec();                                             // SEC
  f.sbc16(f.dp(0x04));                                 // SBC $04
  f.sta16(f.dp(0x04));                                 // STA $04     copy position
  goto to_copy;                                        // BRA $E06A
}

template <uint8_t Out>
constexpr form::Target kInner =
    variant(0x84DF48 + kShift<Out>, kM0X0, Out == 0x7F ? bank_84_E0AE_M0X0 : bank_84_DF48_M0X0);

// $DF38: the far entry. Source bank from A into DB for the inner routine.
template <uint8_t Out>
uint32_t unpack_entry(CpuState *cpu) {
  constexpr uint16_t S = kShift<Out>;
  auto f = Rt<0x84>::begin(cpu);
  FORM_BLOCK(f, 0xDF38 + S, 30);
  f.stx16(f.dp(0x0E));                                 // STX $0E     destination
  f.sty16(f.dp(0x10));                                 // STY $10     source
  f.phb();                                             // PHB
  f.sep(0x20);                                         // SEP #$20
  f.pha8();                                            // PHA
  f.plb();                                             // PLB         DB = source bank
  f.rep(0x20);                                         // REP #$20
  FORM_TRY(f.jsr(0xDF43 + S, kInner<Out>));            // JSR $DF48
  FORM_BLOCK(f, 0xDF46 + S, 10);
  f.plb();                                             // PLB
  return f.rtl(0xDF47 + S);                            // RTL
}

// The routine functions' bodies by program bank (both copies are bank $84).
template <uint8_t B>
uint32_t entry_7e(CpuState *cpu) {
  return unpack_entry<0x7E>(cpu);
}
template <uint8_t B>
uint32_t entry_7f(CpuState *cpu) {
  return unpack_entry<0x7F>(cpu);
}
template <uint8_t B>
uint32_t inner_7e(CpuState *cpu) {
  return unpack_inner<0x7E>(cpu);
}
template <uint8_t B>
uint32_t inner_7f(CpuState *cpu) {
  return unpack_inner<0x7F>(cpu);
}

}  // namespace

FORM_FUNCTION(84, DF38, M0X0, entry_7e)
FORM_FUNCTION(84, DF48, M0X0, inner_7e)
FORM_FUNCTION(84, E09E, M0X0, entry_7f)
FORM_FUNCTION(84, E0AE, M0X0, inner_7f)

FORM_ALIAS(84, DF38, bank_84_DF38_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, DF48, bank_84_DF48_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E09E, bank_84_E09E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, E0AE, bank_84_E0AE_M0X0, nullptr, nullptr, nullptr)
