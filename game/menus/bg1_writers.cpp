// Text and tile writers of the BG1-only screen ($84:F97D-FA80,
// $84:FCBD-FCF0), all with 16-bit registers and the data bank $84 (its
// tables: $F81F sprite tile words, $F833/$F83B/$F843 mark tile words of
// fields 0/1/2, $F84B offset words, $F851/$F857 upper-row VRAM addresses
// for three/four items, $F85F code-string addresses, $FE1A field-to-index
// words). VRAM goes through VMADD/VMDATA, which the caller set to advance
// by one word per write.
#include "game/form.h"
#include "game/menus/bg1_screen.h"

using form::kM0X0;
using form::Rt;
using form::SplitReturnRules;
using form::variant;

namespace {

template <uint8_t B>
using Frame = Rt<B, SplitReturnRules>;

constexpr form::Target kItemText = variant(0x84F97D, kM0X0, bank_84_F97D_M0X0);
constexpr form::Target kNextSprite = variant(0x84FA4D, kM0X0, bank_84_FA4D_M0X0);
constexpr form::Target kTiles = variant(0x84FA52, kM0X0, bank_84_FA52_M0X0);

// $F97D: item X/2 as two rows, look Y/2. On return X points at the
// string's $FFFF, A = $FFFF, Y unchanged.
template <uint8_t B>
uint32_t item_text_F97D(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF97D, 21);
  f.lda16(f.aby(0xF84B));                              // LDA $F84B,Y
  f.sta16(f.abs(0x0063));                              // STA $0063
  f.phx16();                                           // PHX
  f.lda16(f.abs(0x0030));                              // LDA $0030
  if (f.beq()) goto upper_three;                       // BEQ $F98F
  FORM_BLOCK(f, 0xF989, 8);
  f.lda16(f.abx(0xF857));                              // LDA $F857,X
  goto upper_address;                                  // JMP $F992
upper_three:
  FORM_BLOCK(f, 0xF98F, 5);
  f.lda16(f.abx(0xF851));                              // LDA $F851,X
upper_address:
  FORM_BLOCK(f, 0xF992, 12);
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.lda16(f.abx(0xF85F));                              // LDA $F85F,X
  f.tax();                                             // TAX
upper:
  FORM_BLOCK(f, 0xF999, 10);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto upper_end;                         // BEQ $F9AD
  FORM_BLOCK(f, 0xF9A1, 19);
  f.sec();                                             // SEC
  f.sbc16(f.abs(0x0063));                              // SBC $0063
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto upper;                                          // JMP $F999
upper_end:
  FORM_BLOCK(f, 0xF9AD, 12);
  f.plx16();                                           // PLX
  f.lda16(f.abs(0x0030));                              // LDA $0030
  if (f.beq()) goto lower_three;                       // BEQ $F9B9
  FORM_BLOCK(f, 0xF9B3, 8);
  f.lda16(f.abx(0xF857));                              // LDA $F857,X
  goto lower_address;                                  // JMP $F9BC
lower_three:
  FORM_BLOCK(f, 0xF9B9, 5);
  f.lda16(f.abx(0xF851));                              // LDA $F851,X
lower_address:
  FORM_BLOCK(f, 0xF9BC, 17);
  f.clc();                                             // CLC
  f.adc16(0x0020);                                     // ADC #$0020
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.lda16(f.abx(0xF85F));                              // LDA $F85F,X
  f.tax();                                             // TAX
lower:
  FORM_BLOCK(f, 0xF9C7, 10);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.cmp16(0xFFFF);                                     // CMP #$FFFF
  if (f.beq()) goto done;                              // BEQ $F9E1
  FORM_BLOCK(f, 0xF9CF, 5);
  f.cmp16(0x00E5);                                     // CMP #$00E5
  if (f.beq()) goto lower_store;                       // BEQ $F9D9
  FORM_BLOCK(f, 0xF9D4, 9);
  f.inc_a16();                                         // INC A
  f.sec();                                             // SEC
  f.sbc16(f.abs(0x0063));                              // SBC $0063
lower_store:
  FORM_BLOCK(f, 0xF9D9, 12);
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  goto lower;                                          // JMP $F9C7
done:
  FORM_BLOCK(f, 0xF9E1, 6);
  return f.rts(0xF9E1);                                // RTS
}

// $F9E2 and $FA79: far entries running a writer with DB = $84.
template <uint8_t B>
uint32_t far_item_text_F9E2(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF9E2, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr(0xF9E5, kItemText));                  // JSR $F97D
  FORM_BLOCK(f, 0xF9E8, 10);
  f.plb();                                             // PLB
  return f.rtl(0xF9E9);                                // RTL
}

template <uint8_t B>
uint32_t far_tiles_FA79(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFA79, 16);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  FORM_TRY(f.jsr(0xFA7C, kTiles));                     // JSR $FA52
  FORM_BLOCK(f, 0xFA7F, 10);
  f.plb();                                             // PLB
  return f.rtl(0xFA80);                                // RTL
}

// $F9EA, $F9F1, $F9F8: word Table+X to $0200+Y.
template <uint8_t B, uint16_t Entry, uint16_t Table>
uint32_t sprite_word(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, Entry, 17);
  f.lda16(f.abx(Table));                               // LDA Table,X
  f.sta16(f.aby_w(0x0200));                            // STA $0200,Y
  return f.rts((uint16_t)(Entry + 6));                 // RTS
}
template <uint8_t B>
uint32_t field1_word_F9EA(CpuState *cpu) {
  return sprite_word<B, 0xF9EA, 0xF83B>(cpu);
}
template <uint8_t B>
uint32_t field0_word_F9F1(CpuState *cpu) {
  return sprite_word<B, 0xF9F1, 0xF833>(cpu);
}
template <uint8_t B>
uint32_t field2_word_F9F8(CpuState *cpu) {
  return sprite_word<B, 0xF9F8, 0xF843>(cpu);
}

// $F9FF: sprites 0-39 all take word $F81F + 2 x $0150, except with item 3
// current, where they take the words at +4, +2, +0 in turn (dp $67 the
// walking offset).
template <uint8_t B>
uint32_t sprite_tiles_F9FF(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xF9FF, 10);
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.cmp16(0x0003);                                     // CMP #$0003
  if (f.beq()) goto walk;                              // BEQ $FA21
  FORM_BLOCK(f, 0xFA07, 17);
  f.lda16(f.abs(0x0150));                              // LDA $0150
  f.asl_a16();                                         // ASL A
  f.tax();                                             // TAX
  f.lda16(f.abx(0xF81F));                              // LDA $F81F,X
  f.ldx16(0x0000);                                     // LDX #$0000
same:
  FORM_BLOCK(f, 0xFA12, 19);
  f.sta16(f.abx_w(0x0202));                            // STA $0202,X
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.cpx16(0x00A0);                                     // CPX #$00A0
  if (f.bne()) goto same;                              // BNE $FA12
  FORM_BLOCK(f, 0xFA1E, 3);
  goto done;                                           // JMP $FA4C
walk:
  FORM_BLOCK(f, 0xFA21, 10);
  f.ldy16(0x0000);                                     // LDY #$0000
  f.ldx16(0x0004);                                     // LDX #$0004
  f.stx16(f.dp(0x67));                                 // STX $67
next:
  FORM_BLOCK(f, 0xFA29, 35);
  f.ldx16(f.dp(0x67));                                 // LDX $67
  f.lda16(f.abx(0xF81F));                              // LDA $F81F,X
  f.sta16(f.aby_w(0x0202));                            // STA $0202,Y
  f.dec16(f.dp(0x67));                                 // DEC $67
  f.dec16(f.dp(0x67));                                 // DEC $67
  f.lda16(f.dp(0x67));                                 // LDA $67
  if (f.bmi()) goto wrap;                              // BMI $FA44
step:
  FORM_BLOCK(f, 0xFA39, 6);
  FORM_TRY(f.jsr(0xFA39, kNextSprite));                // JSR $FA4D
  FORM_BLOCK(f, 0xFA3C, 5);
  f.cpy16(0x00A0);                                     // CPY #$00A0
  if (f.beq()) goto done;                              // BEQ $FA4C
  FORM_BLOCK(f, 0xFA41, 3);
  goto next;                                           // JMP $FA29
wrap:
  FORM_BLOCK(f, 0xFA44, 10);
  f.lda16(0x0004);                                     // LDA #$0004
  f.sta16(f.dp(0x67));                                 // STA $67
  goto step;                                           // JMP $FA39
done:
  FORM_BLOCK(f, 0xFA4C, 6);
  return f.rts(0xFA4C);                                // RTS
}

template <uint8_t B>
uint32_t next_sprite_FA4D(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFA4D, 14);
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.iny();                                             // INY
  return f.rts(0xFA51);                                // RTS
}

// $FA52: each 16-byte tile from $7F:F900+X goes out as its eight plane-0/1
// words and eight zero words (planes 2/3), until X is $0600. An X that is
// not a multiple of 16 never meets $0600: true to the ROM, the loop then
// runs until the frame watchdog ends it.
template <uint8_t B>
uint32_t tiles_FA52(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
tile:
  FORM_BLOCK(f, 0xFA52, 3);
  f.ldy16(0x0000);                                     // LDY #$0000
planes01:
  FORM_BLOCK(f, 0xFA55, 22);
  f.lda16(f.lngx(0x7FF900));                           // LDA $7FF900,X
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.cpy16(0x0008);                                     // CPY #$0008
  if (f.bne()) goto planes01;                          // BNE $FA55
  FORM_BLOCK(f, 0xFA64, 3);
  f.ldy16(0x0000);                                     // LDY #$0000
planes23:
  FORM_BLOCK(f, 0xFA67, 15);
  f.lda16(0x0000);                                     // LDA #$0000
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.iny();                                             // INY
  f.cpy16(0x0008);                                     // CPY #$0008
  if (f.bne()) goto planes23;                          // BNE $FA67
  FORM_BLOCK(f, 0xFA73, 5);
  f.cpx16(0x0600);                                     // CPX #$0600
  if (f.bne()) goto tile;                              // BNE $FA52
  FORM_BLOCK(f, 0xFA78, 6);
  return f.rts(0xFA78);                                // RTS
}

// $FCE9, shared by the three field readers: A (the doubled field, 16-bit,
// accumulator 8-bit on arrival) to X, X := word $FE1A+X. Its block is
// charged by the caller.
template <class F>
uint32_t field_index_FCE9(F &f) {
  f.rep(0x20);                                         // REP #$20
  f.tax();                                             // TAX
  f.lda16(f.abx(0xFE1A));                              // LDA $FE1A,X
  f.tax();                                             // TAX
  return f.rts(0xFCF0);                                // RTS
}

// $FCBD (field 1, bits 2-3), $FCCC (field 0, bits 0-1), $FCDB (field 2,
// bits 4-5) of the mark byte $30:67F2+X, doubled: A := 0, 2, 4 or 6 with
// carry and N clear, then the accumulator goes 8-bit.
template <uint8_t B>
uint32_t field1_FCBD(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFCBD, 19);
  f.lda16(f.lngx(0x3067F2));                           // LDA $3067F2,X
  f.and16(0x000C);                                     // AND #$000C
  f.lsr_a16();                                         // LSR A
  f.sep(0x20);                                         // SEP #$20
  FORM_BLOCK(f, 0xFCE9, 18);
  return field_index_FCE9(f);
}

template <uint8_t B>
uint32_t field0_FCCC(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFCCC, 19);
  f.lda16(f.lngx(0x3067F2));                           // LDA $3067F2,X
  f.and16(0x0003);                                     // AND #$0003
  f.asl_a16();                                         // ASL A
  f.sep(0x20);                                         // SEP #$20
  FORM_BLOCK(f, 0xFCE9, 18);
  return field_index_FCE9(f);
}

// One block: runs on through $FCE9 without a block start.
template <uint8_t B>
uint32_t field2_FCDB(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0xFCDB, 38);
  f.lda16(f.lngx(0x3067F2));                           // LDA $3067F2,X
  f.and16(0x0030);                                     // AND #$0030
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.lsr_a16();                                         // LSR A
  f.sep(0x20);                                         // SEP #$20
  return field_index_FCE9(f);
}

}  // namespace

FORM_FUNCTION(84, F97D, M0X0, item_text_F97D)
FORM_FUNCTION(84, F9E2, M0X0, far_item_text_F9E2)
FORM_FUNCTION(84, F9EA, M0X0, field1_word_F9EA)
FORM_FUNCTION(84, F9F1, M0X0, field0_word_F9F1)
FORM_FUNCTION(84, F9F8, M0X0, field2_word_F9F8)
FORM_FUNCTION(84, F9FF, M0X0, sprite_tiles_F9FF)
FORM_FUNCTION(84, FA4D, M0X0, next_sprite_FA4D)
FORM_FUNCTION(84, FA52, M0X0, tiles_FA52)
FORM_FUNCTION(84, FA79, M0X0, far_tiles_FA79)
FORM_FUNCTION(84, FCBD, M0X0, field1_FCBD)
FORM_FUNCTION(84, FCCC, M0X0, field0_FCCC)
FORM_FUNCTION(84, FCDB, M0X0, field2_FCDB)

FORM_ALIAS(84, F97D, bank_84_F97D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F9E2, bank_84_F9E2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F9EA, bank_84_F9EA_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F9F1, bank_84_F9F1_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F9F8, bank_84_F9F8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, F9FF, bank_84_F9FF_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FA4D, bank_84_FA4D_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FA52, bank_84_FA52_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FA79, bank_84_FA79_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FCBD, bank_84_FCBD_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FCCC, bank_84_FCCC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(84, FCDB, bank_84_FCDB_M0X0, nullptr, nullptr, nullptr)
