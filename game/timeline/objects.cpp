// The object routines of the timeline and the scene's set-up.
//
// An object is a racer-record slot ($1000-$17FF), reached with X = slot and
// D = 0: its words $18, $1C, $22, $2A, $44 and $92, its counter $40 and
// phase $42. The slot table at $8FE9 (eight slot addresses) and the start
// record table at $8FF9 (eight record addresses, five words a record) are
// read through the data bank. Sprites 32 to 34 of the sprite image ($0280,
// $0284, $0288 and their tile words) and the high-table word $0408 are
// written through the data bank too.
#include "game/mode_setup/views_objects.h"
#include "game/timeline/timeline_form.h"

using form::kM0X0;
using form::variant;
using timeline::Rt;

namespace {

constexpr uint16_t kSlotTable = 0x8FE9;
constexpr uint16_t kRecordTable = 0x8FF9;
constexpr uint16_t kSprite32 = 0x0280;
constexpr uint16_t kSprite32Tile = 0x0282;
constexpr uint16_t kSprite33 = 0x0284;
constexpr uint16_t kSprite33Tile = 0x0286;
constexpr uint16_t kSprite34 = 0x0288;
constexpr uint16_t kSprite34Tile = 0x028A;
constexpr uint16_t kHighTable = 0x0408;
constexpr uint16_t kBigSprites = 0xAAAA;  // size set, X bit 8 clear, sprites 32-39

// $8EE6: word $22 of slot X := A.
template <uint8_t B>
uint32_t set_word22_8EE6(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8EE6, 11);
  f.sta16(f.dpx(0x22));                                // STA $22,X
  return f.rts(0x8EE8);                                // RTS
}

// $8EE9: the next object in turn (index $75) moves its word $1C one step:
// up when it equals $44, down otherwise.
template <uint8_t B>
uint32_t step_object_8EE9(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8EE9, 25);
  f.lda16(f.dp(0x75));                                 // LDA $75
  f.tax();                                             // TAX
  f.lda16(f.abx(kSlotTable));                          // LDA $8FE9,X
  f.tax();                                             // TAX
  f.lda16(f.dpx(0x1C));                                // LDA $1C,X
  f.cmp16(f.dpx(0x44));                                // CMP $44,X
  if (f.bne()) goto down;                              // BNE $8EFA
  FORM_BLOCK(f, 0x8EF6, 5);
  f.inc_a16();                                         // INC A
  goto store;                                          // JMP $8EFB
down:
  FORM_BLOCK(f, 0x8EFA, 2);
  f.dec_a16();                                         // DEC A
store:
  FORM_BLOCK(f, 0x8EFB, 28);
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
  f.inc16(f.dp(0x75));                                 // INC $75
  f.inc16(f.dp(0x75));                                 // INC $75
  f.lda16(f.dp(0x75));                                 // LDA $75
  f.cmp16(0x0010);                                     // CMP #$0010
  if (f.bne()) goto done;                              // BNE $8F0A
  FORM_BLOCK(f, 0x8F08, 4);
  f.stz16(f.dp(0x75));                                 // STZ $75
done:
  FORM_BLOCK(f, 0x8F0A, 6);
  return f.rts(0x8F0A);                                // RTS
}

// $8F0B: word $2A of slot X += $0800 (decimal while D is set).
template <uint8_t B>
uint32_t advance_word2A_8F0B(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8F0B, 21);
  f.clc();                                             // CLC
  f.lda16(0x0800);                                     // LDA #$0800
  f.adc16(f.dpx(0x2A));                                // ADC $2A,X
  f.sta16(f.dpx(0x2A));                                // STA $2A,X
  return f.rts(0x8F13);                                // RTS
}

// $8F14: sprite 32 at the position word in A, tile $00 with attributes $3F.
template <uint8_t B>
uint32_t place_sprite32_8F14(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8F14, 27);
  f.sta16(f.abs(kSprite32));                           // STA $0280
  f.lda16(0x3F00);                                     // LDA #$3F00
  f.sta16(f.abs(kSprite32Tile));                       // STA $0282
  f.lda16(kBigSprites);                                // LDA #$AAAA
  f.sta16(f.abs(kHighTable));                          // STA $0408
  return f.rts(0x8F23);                                // RTS
}

// $8F24: sprite 32 one step left (the position word less one).
template <uint8_t B>
uint32_t step_sprite32_8F24(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8F24, 22);
  f.dec16(f.abs(kSprite32));                           // DEC $0280
  f.lda16(kBigSprites);                                // LDA #$AAAA
  f.sta16(f.abs(kHighTable));                          // STA $0408
  return f.rts(0x8F2D);                                // RTS
}

// $8F2E: sprite 33 three to the right; every fifth call (counter $88) its
// tile turns from $02 to $04 and from anything else to $02.
template <uint8_t B>
uint32_t move_sprite33_8F2E(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8F2E, 34);
  f.lda16(kBigSprites);                                // LDA #$AAAA
  f.sta16(f.abs(kHighTable));                          // STA $0408
  f.lda16(f.abs(kSprite33));                           // LDA $0284
  f.clc();                                             // CLC
  f.adc16(0x0003);                                     // ADC #$0003
  f.sta16(f.abs(kSprite33));                           // STA $0284
  f.lda16(f.dp(0x88));                                 // LDA $88
  f.inc_a16();                                         // INC A
  f.cmp16(0x0005);                                     // CMP #$0005
  if (f.beq()) goto wrap;                              // BEQ $8F49
  FORM_BLOCK(f, 0x8F46, 10);
  f.sta16(f.dp(0x88));                                 // STA $88
  return f.rts(0x8F48);                                // RTS
wrap:
  FORM_BLOCK(f, 0x8F49, 14);
  f.stz16(f.dp(0x88));                                 // STZ $88
  f.lda16(f.abs(kSprite33Tile));                       // LDA $0286
  f.cmp16(0x3F02);                                     // CMP #$3F02
  if (f.bne()) goto first_tile;                        // BNE $8F5C
  FORM_BLOCK(f, 0x8F53, 11);
  f.lda16(0x3F04);                                     // LDA #$3F04
  f.sta16(f.abs(kSprite33Tile));                       // STA $0286
  goto done;                                           // JMP $8F62
first_tile:
  FORM_BLOCK(f, 0x8F5C, 8);
  f.lda16(0x3F02);                                     // LDA #$3F02
  f.sta16(f.abs(kSprite33Tile));                       // STA $0286
done:
  FORM_BLOCK(f, 0x8F62, 6);
  return f.rts(0x8F62);                                // RTS
}

// $8F63: sprite 34 at the position word in A; its attribute word turns
// from $3F06 to $BF06 (vertical flip) and from anything else to $3F06.
template <uint8_t B>
uint32_t place_sprite34_8F63(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8F63, 23);
  f.sta16(f.abs(kSprite34));                           // STA $0288
  f.lda16(kBigSprites);                                // LDA #$AAAA
  f.sta16(f.abs(kHighTable));                          // STA $0408
  f.lda16(f.abs(kSprite34Tile));                       // LDA $028A
  f.cmp16(0x3F06);                                     // CMP #$3F06
  if (f.bne()) goto upright;                           // BNE $8F7D
  FORM_BLOCK(f, 0x8F74, 11);
  f.lda16(0xBF06);                                     // LDA #$BF06
  f.sta16(f.abs(kSprite34Tile));                       // STA $028A
  goto done;                                           // JMP $8F83
upright:
  FORM_BLOCK(f, 0x8F7D, 8);
  f.lda16(0x3F06);                                     // LDA #$3F06
  f.sta16(f.abs(kSprite34Tile));                       // STA $028A
done:
  FORM_BLOCK(f, 0x8F83, 6);
  return f.rts(0x8F83);                                // RTS
}

// $8F84: every object of the slot table takes its start record and a
// cleared counter and phase; sprites 32 to 34 go off screen with their
// first tiles; the counter $88 and the walking flag $8A are cleared.
template <uint8_t B>
uint32_t set_up_8F84(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8F84, 3);
  f.ldy16(0x0000);                                     // LDY #$0000
next_object:
  FORM_BLOCK(f, 0x8F87, 17);
  f.lda16(f.aby(kSlotTable));                          // LDA $8FE9,Y
  f.tax();                                             // TAX
  f.phy16();                                           // PHY
  FORM_TRY(f.jsr(0x8F8C, timeline::kLoadStartRecord<B>));  // JSR $8FB8
  FORM_BLOCK(f, 0x8F8F, 24);
  f.stz16(f.dpx(0x40));                                // STZ $40,X
  f.stz16(f.dpx(0x42));                                // STZ $42,X
  f.ply16();                                           // PLY
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0010);                                     // CPY #$0010
  if (f.bne()) goto next_object;                       // BNE $8F87
  FORM_BLOCK(f, 0x8F9B, 19);
  f.lda16(0xE0F0);                                     // LDA #$E0F0
  f.sta16(f.abs(kSprite33));                           // STA $0284
  f.sta16(f.abs(kSprite34));                           // STA $0288
  FORM_TRY(f.jsr(0x8FA4, timeline::kPlaceSprite32<B>));  // JSR $8F14
  FORM_BLOCK(f, 0x8FA7, 30);
  f.lda16(0x3F02);                                     // LDA #$3F02
  f.sta16(f.abs(kSprite33Tile));                       // STA $0286
  f.lda16(0x3F06);                                     // LDA #$3F06
  f.sta16(f.abs(kSprite34Tile));                       // STA $028A
  f.stz16(f.dp(0x88));                                 // STZ $88
  f.stz16(f.dp(0x8A));                                 // STZ $8A
  return f.rts(0x8FB7);                                // RTS
}

// $8FB8: slot X takes the start record whose address is the word at
// $8FF9 + Y: words 0, 2, 4, 6, 8 to $18, $1C, $2A, $92, $44; $22 cleared.
template <uint8_t B>
uint32_t load_start_record_8FB8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8FB8, 68);
  f.lda16(f.aby(kRecordTable));                        // LDA $8FF9,Y
  f.tay();                                             // TAY
  f.stz16(f.dpx(0x22));                                // STZ $22,X
  f.lda16(f.aby(0x0000));                              // LDA $0000,Y
  f.sta16(f.dpx(0x18));                                // STA $18,X
  f.lda16(f.aby(0x0002));                              // LDA $0002,Y
  f.sta16(f.dpx(0x1C));                                // STA $1C,X
  f.lda16(f.aby(0x0004));                              // LDA $0004,Y
  f.sta16(f.dpx(0x2A));                                // STA $2A,X
  f.lda16(f.aby(0x0006));                              // LDA $0006,Y
  f.sta16(f.dpx(0x92));                                // STA $92,X
  f.lda16(f.aby(0x0008));                              // LDA $0008,Y
  f.sta16(f.dpx(0x44));                                // STA $44,X
  return f.rts(0x8FD7);                                // RTS
}

constexpr form::Target kObjectPass = variant(0x81CB44, kM0X0, bank_81_CB44_M0X0);

// $85:8FD8: the far entry that starts the scene: set-up with the data bank
// at $85 and the sprite builders' next-free address $3C at $0200, then one
// object pass; the caller's data bank back.
template <uint8_t B>
uint32_t reset_8FD8(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0x8FD8, 23);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB
  f.lda16(0x0200);                                     // LDA #$0200
  f.sta16(f.dp(0x3C));                                 // STA $3C
  FORM_TRY(f.jsr(0x8FE0, timeline::kSetUp<B>));        // JSR $8F84
  FORM_BLOCK(f, 0x8FE3, 8);
  FORM_TRY(f.jsl(0x8FE3, kObjectPass));                // JSL $81CB44
  FORM_BLOCK(f, 0x8FE7, 10);
  f.plb();                                             // PLB
  return f.rtl(0x8FE8);                                // RTL
}

}  // namespace

FORM_FUNCTION(05, 8EE6, M0X0, set_word22_8EE6)
FORM_FUNCTION(85, 8EE6, M0X0, set_word22_8EE6)
FORM_FUNCTION(05, 8EE9, M0X0, step_object_8EE9)
FORM_FUNCTION(85, 8EE9, M0X0, step_object_8EE9)
FORM_FUNCTION(05, 8F0B, M0X0, advance_word2A_8F0B)
FORM_FUNCTION(85, 8F0B, M0X0, advance_word2A_8F0B)
FORM_FUNCTION(05, 8F14, M0X0, place_sprite32_8F14)
FORM_FUNCTION(85, 8F14, M0X0, place_sprite32_8F14)
FORM_FUNCTION(05, 8F24, M0X0, step_sprite32_8F24)
FORM_FUNCTION(85, 8F24, M0X0, step_sprite32_8F24)
FORM_FUNCTION(05, 8F2E, M0X0, move_sprite33_8F2E)
FORM_FUNCTION(85, 8F2E, M0X0, move_sprite33_8F2E)
FORM_FUNCTION(05, 8F63, M0X0, place_sprite34_8F63)
FORM_FUNCTION(85, 8F63, M0X0, place_sprite34_8F63)
FORM_FUNCTION(05, 8F84, M0X0, set_up_8F84)
FORM_FUNCTION(85, 8F84, M0X0, set_up_8F84)
FORM_FUNCTION(05, 8FB8, M0X0, load_start_record_8FB8)
FORM_FUNCTION(85, 8FB8, M0X0, load_start_record_8FB8)
FORM_FUNCTION(85, 8FD8, M0X0, reset_8FD8)

FORM_ALIAS(05, 8EE6, bank_05_8EE6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8EE6, bank_85_8EE6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8EE9, bank_05_8EE9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8EE9, bank_85_8EE9_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8F0B, bank_05_8F0B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8F0B, bank_85_8F0B_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8F14, bank_05_8F14_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8F14, bank_85_8F14_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8F24, bank_05_8F24_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8F24, bank_85_8F24_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8F2E, bank_05_8F2E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8F2E, bank_85_8F2E_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8F63, bank_05_8F63_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8F63, bank_85_8F63_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8F84, bank_05_8F84_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8F84, bank_85_8F84_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 8FB8, bank_05_8FB8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8FB8, bank_85_8FB8_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 8FD8, bank_85_8FD8_M0X0, nullptr, nullptr, nullptr)
