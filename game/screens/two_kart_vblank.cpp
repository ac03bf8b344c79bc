// Two-kart screen vertical blank: the object tick, then for each player the
// cursor pair at its previous place (tile word $84), the cursor pair at its
// current place, the four-word strip, the 6-by-7 block and the indicator
// pair, and the BG2 and BG3 horizontal scroll bytes.
//
// The tile writers set VMADD from a player's word or write tile words to
// VMDATA; VMAIN is whatever the set-up left ($80: one word per write).
// ROM table $9241: per strip selector, the data-bank address of four words.
#include "game/form.h"
#include "game/mode_setup/views_objects.h"
#include "game/screens/two_kart.h"

using form::kM0X0;
using form::twin;
using form::variant;

namespace {

template <uint8_t B>
using Frame = form::Rt<B, form::SplitReturnRules>;

constexpr form::Target kObjectTick = variant(0x81CB35, kM0X0, bank_81_CB35_M0X0);
constexpr form::Target kAddressCurrent = variant(0x8596DC, kM0X0, bank_85_96DC_M0X0);
constexpr form::Target kPreviousPair = variant(0x8596EC, kM0X0, bank_85_96EC_M0X0);
constexpr form::Target kStripAddress = variant(0x8596F6, kM0X0, bank_85_96F6_M0X0);
constexpr form::Target kStrip = variant(0x8596FC, kM0X0, bank_85_96FC_M0X0);
constexpr form::Target kBlockAddress = variant(0x859717, kM0X0, bank_85_9717_M0X0);
constexpr form::Target kBlock = variant(0x85971F, kM0X0, bank_85_971F_M0X0);
constexpr form::Target kIndicatorPair = variant(0x85978F, kM0X0, bank_85_978F_M0X0);

template <uint8_t B>
constexpr form::Target kAddressPrevious =
    variant(Frame<B>::at(0x96D6), kM0X0, twin<B>(bank_05_96D6_M0X0, bank_85_96D6_M0X0));
template <uint8_t B>
constexpr form::Target kCursorPair = variant(Frame<B>::at(0x96E2), kM0X0, twin<B>(bank_05_96E2_M0X0, bank_85_96E2_M0X0));

// One block of the vertical blank: LDX #offset and the near call at At + 3.
#define TWO_KART_CALL_X(f, at, offset, target) \
  FORM_BLOCK(f, at, 9);                        \
  (f).ldx16(offset);                           \
  FORM_TRY((f).jsr((at) + 3, target))
// One block with the near call alone.
#define TWO_KART_CALL(f, at, target) \
  FORM_BLOCK(f, at, 6);              \
  FORM_TRY((f).jsr(at, target))

// $90D7: the screen's vertical-blank work, far-called by its NMI handler.
template <uint8_t B>
uint32_t vblank_90D7(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x90D7, 18);
  f.phb();                                             // PHB
  f.phk();                                             // PHK
  f.plb();                                             // PLB         DB = $85
  FORM_TRY(f.jsl(0x90DA, kObjectTick));                // JSL $81:CB35
  TWO_KART_CALL_X(f, 0x90DE, 0x0000, kAddressPrevious<B>);  // $96D6: [$74]
  TWO_KART_CALL(f, 0x90E4, kPreviousPair);                  // $96EC: [$84] pair
  TWO_KART_CALL_X(f, 0x90E7, 0x0002, kAddressPrevious<B>);  // $96D6: [$76]
  TWO_KART_CALL(f, 0x90ED, kPreviousPair);                  // $96EC
  TWO_KART_CALL_X(f, 0x90F0, 0x0000, kAddressCurrent);      // $96DC: [$7E]
  TWO_KART_CALL(f, 0x90F6, kCursorPair<B>);                 // $96E2: [$78] pair
  TWO_KART_CALL_X(f, 0x90F9, 0x0002, kAddressCurrent);      // $96DC: [$80]
  TWO_KART_CALL(f, 0x90FF, kCursorPair<B>);                 // $96E2: [$7A] pair
  TWO_KART_CALL_X(f, 0x9102, 0x0000, kStripAddress);        // $96F6: [$86]
  TWO_KART_CALL(f, 0x9108, kStrip);                         // $96FC: by [$0180]
  TWO_KART_CALL_X(f, 0x910B, 0x0002, kStripAddress);        // $96F6: [$88]
  TWO_KART_CALL(f, 0x9111, kStrip);                         // $96FC: by [$0182]
  TWO_KART_CALL_X(f, 0x9114, 0x0000, kBlockAddress);        // $9717: [$8C]
  TWO_KART_CALL(f, 0x911A, kBlock);                         // $971F: by [$0184]
  TWO_KART_CALL_X(f, 0x911D, 0x0002, kBlockAddress);        // $9717: [$8E]
  TWO_KART_CALL(f, 0x9123, kBlock);                         // $971F: by [$0186]
  TWO_KART_CALL_X(f, 0x9126, 0x0000, kAddressCurrent);      // $96DC: [$7E]
  TWO_KART_CALL(f, 0x912C, kIndicatorPair);                 // $978F: [$9A] pair
  FORM_BLOCK(f, 0x912F, 7);
  f.lda16(f.abs(0x0E66));                              // LDA $0E66
  if (f.bne()) goto player2_indicator;                 // BNE $9138
  FORM_BLOCK(f, 0x9134, 6);
  f.lda16(f.dp(0x2E));                                 // LDA $2E
  if (f.bne()) goto scroll;                            // BNE $9141
player2_indicator:
  TWO_KART_CALL_X(f, 0x9138, 0x0002, kAddressCurrent);      // $96DC: [$80]
  TWO_KART_CALL(f, 0x913E, kIndicatorPair);                 // $978F: [$9C] pair
scroll:
  FORM_BLOCK(f, 0x9141, 48);
  f.sep(0x20);                                         // SEP #$20
  f.lda8(f.dp(0x61));                                  // LDA $61
  f.sta8(f.lng(0x00210F));                             // STA $00210F BG2HOFS
  f.lda8(f.dp(0x62));                                  // LDA $62
  f.sta8(f.lng(0x00210F));                             // STA $00210F
  f.lda8(f.dp(0x64));                                  // LDA $64
  f.sta8(f.lng(0x002111));                             // STA $002111 BG3HOFS
  f.lda8(f.dp(0x65));                                  // LDA $65
  f.sta8(f.lng(0x002111));                             // STA $002111
  f.rep(0x20);                                         // REP #$20
  f.plb();                                             // PLB
  return f.rtl(0x915E);                                // RTL
}

#undef TWO_KART_CALL_X
#undef TWO_KART_CALL

// $96D6, $96DC, $96F6: VMADD := the direct-page word Word,X.
template <uint8_t B, uint16_t At, uint8_t Word>
uint32_t vram_address(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, At, 16);
  f.lda16(f.dpx(Word));                                // LDA word,X
  f.sta16(f.abs(0x2116));                              // STA $2116
  return f.rts(At + 5);                                // RTS
}
template <uint8_t B>
uint32_t address_96D6(CpuState *cpu) {
  return vram_address<B, 0x96D6, 0x74>(cpu);
}
template <uint8_t B>
uint32_t address_96DC(CpuState *cpu) {
  return vram_address<B, 0x96DC, 0x7E>(cpu);
}
template <uint8_t B>
uint32_t address_96F6(CpuState *cpu) {
  return vram_address<B, 0x96F6, 0x86>(cpu);
}

// $96E2, $96EC, $978F: a tile word and the next tile to VMDATA, from the
// direct-page word Word,X (or Word alone).
template <uint8_t B, uint16_t At, uint8_t Word, bool Indexed>
uint32_t tile_pair(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, At, Indexed ? 23 : 22);
  if constexpr (Indexed)
    f.lda16(f.dpx(Word));                              // LDA word,X
  else
    f.lda16(f.dp(Word));                               // LDA word
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inc_a16();                                         // INC A
  f.sta16(f.abs(0x2118));                              // STA $2118
  return f.rts(At + 9);                                // RTS
}
template <uint8_t B>
uint32_t pair_96E2(CpuState *cpu) {
  return tile_pair<B, 0x96E2, 0x78, true>(cpu);
}
template <uint8_t B>
uint32_t pair_96EC(CpuState *cpu) {
  return tile_pair<B, 0x96EC, 0x84, false>(cpu);
}
template <uint8_t B>
uint32_t pair_978F(CpuState *cpu) {
  return tile_pair<B, 0x978F, 0x9A, true>(cpu);
}

// $96FC: the four words of the list that $9241 gives for the selector
// $0180,X, to VMDATA.
template <uint8_t B>
uint32_t strip_96FC(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x96FC, 17);
  f.lda16(f.abx(0x0180));                              // LDA $0180,X
  f.tax();                                             // TAX
  f.lda16(f.abx(0x9241));                              // LDA $9241,X
  f.tax();                                             // TAX
  f.ldy16(0x0000);                                     // LDY #$0000
words:
  FORM_BLOCK(f, 0x9707, 23);
  f.lda16(f.abx(0x0000));                              // LDA $0000,X
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.inx();                                             // INX
  f.iny();                                             // INY
  f.iny();                                             // INY
  f.cpy16(0x0008);                                     // CPY #$0008
  if (f.bne()) goto words;                             // BNE $9707
  FORM_BLOCK(f, 0x9716, 6);
  return f.rts(0x9716);                                // RTS
}

// $9717: $92 := VMADD := $8C,X, the first row of the player's block.
template <uint8_t B>
uint32_t block_address_9717(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x9717, 20);
  f.lda16(f.dpx(0x8C));                                // LDA $8C,X
  f.sta16(f.dp(0x92));                                 // STA $92
  f.sta16(f.abs(0x2116));                              // STA $2116
  return f.rts(0x971E);                                // RTS
}

// $971F: the 6-by-7 block: with $0184,X zero four rows of $281C and three
// of $2410, else seven rows of $3014. X and Y are the loop counts after it.
template <uint8_t B>
uint32_t block_971F(CpuState *cpu) {
  auto f = Frame<B>::begin(cpu);
  FORM_BLOCK(f, 0x971F, 7);
  f.lda16(f.abx(0x0184));                              // LDA $0184,X
  if (f.bne()) goto blank;                             // BNE $976B
  FORM_BLOCK(f, 0x9724, 3);
  f.ldy16(0x0000);                                     // LDY #$0000
frame_row:
  FORM_BLOCK(f, 0x9727, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
frame_word:
  FORM_BLOCK(f, 0x972A, 15);
  f.lda16(0x281C);                                     // LDA #$281C
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.cpx16(0x0006);                                     // CPX #$0006
  if (f.bne()) goto frame_word;                        // BNE $972A
  FORM_BLOCK(f, 0x9736, 25);
  f.lda16(f.dp(0x92));                                 // LDA $92
  f.clc();                                             // CLC
  f.adc16(0x0020);                                     // ADC #$0020
  f.sta16(f.dp(0x92));                                 // STA $92
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.iny();                                             // INY
  f.cpy16(0x0004);                                     // CPY #$0004
  if (f.bne()) goto frame_row;                         // BNE $9727
  FORM_BLOCK(f, 0x9747, 3);
  f.ldy16(0x0000);                                     // LDY #$0000
inner_row:
  FORM_BLOCK(f, 0x974A, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
inner_word:
  FORM_BLOCK(f, 0x974D, 15);
  f.lda16(0x2410);                                     // LDA #$2410
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.cpx16(0x0006);                                     // CPX #$0006
  if (f.bne()) goto inner_word;                        // BNE $974D
  FORM_BLOCK(f, 0x9759, 25);
  f.lda16(f.dp(0x92));                                 // LDA $92
  f.clc();                                             // CLC
  f.adc16(0x0020);                                     // ADC #$0020
  f.sta16(f.dp(0x92));                                 // STA $92
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.iny();                                             // INY
  f.cpy16(0x0003);                                     // CPY #$0003
  if (f.bne()) goto inner_row;                         // BNE $974A
  FORM_BLOCK(f, 0x976A, 6);
  return f.rts(0x976A);                                // RTS
blank:
  FORM_BLOCK(f, 0x976B, 3);
  f.ldy16(0x0000);                                     // LDY #$0000
blank_row:
  FORM_BLOCK(f, 0x976E, 3);
  f.ldx16(0x0000);                                     // LDX #$0000
blank_word:
  FORM_BLOCK(f, 0x9771, 15);
  f.lda16(0x3014);                                     // LDA #$3014
  f.sta16(f.abs(0x2118));                              // STA $2118
  f.inx();                                             // INX
  f.cpx16(0x0006);                                     // CPX #$0006
  if (f.bne()) goto blank_word;                        // BNE $9771
  FORM_BLOCK(f, 0x977D, 25);
  f.lda16(f.dp(0x92));                                 // LDA $92
  f.clc();                                             // CLC
  f.adc16(0x0020);                                     // ADC #$0020
  f.sta16(f.dp(0x92));                                 // STA $92
  f.sta16(f.abs(0x2116));                              // STA $2116
  f.iny();                                             // INY
  f.cpy16(0x0007);                                     // CPY #$0007
  if (f.bne()) goto blank_row;                         // BNE $976E
  FORM_BLOCK(f, 0x978E, 6);
  return f.rts(0x978E);                                // RTS
}

}  // namespace

FORM_FUNCTION(85, 90D7, M0X0, vblank_90D7)
FORM_FUNCTION(05, 96D6, M0X0, address_96D6)
FORM_FUNCTION(85, 96D6, M0X0, address_96D6)
FORM_FUNCTION(85, 96DC, M0X0, address_96DC)
FORM_FUNCTION(05, 96E2, M0X0, pair_96E2)
FORM_FUNCTION(85, 96E2, M0X0, pair_96E2)
FORM_FUNCTION(85, 96EC, M0X0, pair_96EC)
FORM_FUNCTION(85, 96F6, M0X0, address_96F6)
FORM_FUNCTION(85, 96FC, M0X0, strip_96FC)
FORM_FUNCTION(85, 9717, M0X0, block_address_9717)
FORM_FUNCTION(85, 971F, M0X0, block_971F)
FORM_FUNCTION(85, 978F, M0X0, pair_978F)

FORM_ALIAS(85, 90D7, bank_85_90D7_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 96D6, bank_05_96D6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 96D6, bank_85_96D6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 96DC, bank_85_96DC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(05, 96E2, bank_05_96E2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 96E2, bank_85_96E2_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 96EC, bank_85_96EC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 96F6, bank_85_96F6_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 96FC, bank_85_96FC_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 9717, bank_85_9717_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 971F, bank_85_971F_M0X0, nullptr, nullptr, nullptr)
FORM_ALIAS(85, 978F, bank_85_978F_M0X0, nullptr, nullptr, nullptr)
