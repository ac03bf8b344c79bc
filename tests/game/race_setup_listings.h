// 65816 listings of the race set-up routines (racer slot placement and
// seeding, table words, racer assignment, parameter tables, the two
// drivers) for the synthetic cartridge, and the ROM tables they read. The
// at() checks pin every block start, call site and return to its address.
// Banks $01 and $81 are one ROM bank, so each bank-$01 listing serves both
// mirror translations.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit::race {

// Opcodes the kit's assembler has no mnemonic for.
namespace op {
// The suffix gives the addressing mode: Dp is direct page, Abs absolute, Lng 24-bit, IndLY the
// [dp],Y pointer form and Imm immediate. A constant carries no operand size, so the caller must
// match it with op, op8, op16 or op24; the immediates go through op16 because these routines run
// with 16-bit registers.
constexpr uint8_t kStaDp = 0x85, kStaDpX = 0x95, kStzDpX = 0x74, kLdaDpX = 0xB5, kStyDpX = 0x94, kLdyDpX = 0xB4;
constexpr uint8_t kLdxDpY = 0xB6, kLdyDp = 0xA4, kOraDp = 0x05, kAdcDp = 0x65;
constexpr uint8_t kStaAbsX = 0x9D, kStaAbsY = 0x99, kLdaAbsY = 0xB9, kLdyAbsX = 0xBC, kLdxAbsY = 0xBE;
constexpr uint8_t kCmpAbs = 0xCD, kStaLngX = 0x9F, kLdaLngX = 0xBF, kOraLngX = 0x1F, kStaIndLY = 0x97;
constexpr uint8_t kOraImm = 0x09, kAdcImm = 0x69, kSbcImm = 0xE9, kCpyImm = 0xC0, kCpxImm = 0xE0;
constexpr uint8_t kTya = 0x98, kTay = 0xA8, kIny = 0xC8, kDey = 0x88, kPhx = 0xDA, kPlx = 0xFA, kPhy = 0x5A;
constexpr uint8_t kPly = 0x7A, kBpl = 0x10, kJsrAbsXInd = 0xFC;
}  // namespace op

// Multiplies A by 16. The callers mask A to a byte first, so the result is at most $0FF0 and
// nothing is shifted out of the 16-bit accumulator.
inline void shift4_left(Asm &a) { a.asl_a().asl_a().asl_a().asl_a(); }

// ---- Slot placement, seeding, table words, slot 1 preset ----

inline void place_slots(GameKitTest &k) {
  using namespace op;
  // The clear steps X from $1200 to $1700 and leaves A and X at $1800. Placement at $EDE0 takes
  // the slot in A and a byte offset into the order list at $010E in Y. It relies on $F0C5 leaving
  // Y alone, since the two INYs after that call hand the caller the next free offset.
  k.code(0x01EDCF).ldx_i16(0x1200)
      .at(0xEDD2).op8(kStzDpX, 0x10).txa().clc().op16(kAdcImm, 0x0100).tax().cmp_i16(0x1800).bcc(0xEDD2)
      .at(0xEDDF).rts()
      .at(0xEDE0).op16(kStaAbsY, 0x010E).tax().op(kTya).op8(kStaDpX, 0xE6).lda_i16(0x8040).op8(kStaDpX, 0x10)
      .at(0xEDEC).jsr(0xF0C5)
      .at(0xEDEF).op(kIny).op(kIny)
      .at(0xEDF1).rts();
  // Seeding works on the slot in X. Each clear in the loop assembles to two bytes, so the pin at
  // $F147 notices a missing or extra offset but not a wrong one.
  Asm a = k.code(0x01F0C5);
  for (uint8_t off : {0xA4, 0xA2, 0x2A, 0xD0, 0xCC, 0xCE, 0xD6, 0x22, 0x24, 0x26, 0xC4, 0xC2, 0xE0, 0xCA, 0xFC, 0xE4})
    a.op8(kStzDpX, off);
  // Only bit $4000 of +$E2 survives. For the grid index, +$18 = $0123 shifts right to $0012, +$1C
  // = $0345 shifts left to $0D14 and is masked to $0D00, and the OR gives $0D12. X has to hold
  // that index for the read, so the slot is pushed and must be back before the stores at +$C0,
  // +$DC and +$F8.
  a.op8(kLdaDpX, 0xE2).and_i16(0x4000).op8(kStaDpX, 0xE2)
      .lda_absx(0x0018).lsr_a().lsr_a().lsr_a().lsr_a().op8(kStaDp, 0x10)
      .lda_absx(0x001C).asl_a().asl_a().and_i16(0xFFC0).op8(kOraDp, 0x10)
      .op(kPhx).tax().op24(kLdaLngX, 0x7F5000).and_i16(0x00FF).op16(kOraImm, 0x7F00).op(kPlx)
      .op8(kStaDpX, 0xC0).op8(kStaDpX, 0xDC).op8(kStaDpX, 0xF8);
  for (uint8_t off : {0xA0, 0xC8, 0xAC, 0xE8, 0xEA, 0xEC, 0xEE, 0xB2, 0xA6, 0xA8, 0xAA, 0xFA, 0x28})
    a.op8(kStzDpX, off);
  a.lda_i16(0x0040).op8(kStaDpX, 0xDE)
      .lda_i16(0x0140).op8(kStaDpX, 0x30).op8(kStaDpX, 0x36).op8(kStaDpX, 0xBA).op8(kStaDpX, 0xBC)
      .op8(kStzDpX, 0xC6).op8(kStzDpX, 0xD4).op8(kStzDpX, 0xFE)
      .lda_i16(0xFFFF).op8(kStaDpX, 0xF6)
      .at(0xF147).rts();
  // Y walks the slots down from $1700 while X walks the word offsets down from $0E. X is pushed
  // while the slot's word at +$12 serves as an unscaled byte offset into the third table. The two
  // DEX come last so that BPL tests X and not the slot address; the loop ends with X at $FFFE.
  k.code(0x01EFB9).ldy_i16(0x1700).ldx_i16(0x000E)
      .at(0xEFBF).op24(kLdaLngX, 0x80846E).op16(kStaAbsY, 0x00B6).clc().op16(kAdcImm, 0x1000)
      .op16(kStaAbsY, 0x00B8).op24(kLdaLngX, 0x80847E).op(kPhx).op8(kLdxDpY, 0x12).op24(kOraLngX, 0x80848E)
      .op16(kStaAbsY, 0x0014).op(kTya).sec().op16(kSbcImm, 0x0100).op(kTay).op(kPlx).dex().dex().rel(kBpl, 0xEFBF)
      .at(0xEFE6).rts();
  k.code(0x01F148).lda_i16(0x8000).sta_abs(0x11A4).sta_abs(0x11A2).sta_abs(0x112A).at(0xF154).rts();
}

// ---- Parameter tables of slots 0 and 1 ----

inline void place_params(GameKitTest &k) {
  using namespace op;
  // X is loaded again for the second call because $F01F reuses it for its list pointers. The
  // destinations $0710 and $0768 lie $58 bytes apart, exactly what one call writes. The copy to
  // $0E20 takes words 0 to 5 of the set table when the word $30 is zero and words 6 to 11
  // otherwise; X is decremented after Y, so BPL follows X.
  k.code(0x01EDF2).ldx_i16(0x1000).lda_i16(0x0710).at(0xEDF8).jsr(0xF01F)
      .at(0xEDFB).ldx_i16(0x1100).lda_i16(0x0768).at(0xEE01).jsr(0xF01F)
      .at(0xEE04).ldy_i16(0x000A).lda_abs(0x0030).beq(0xEE0F)
      .at(0xEE0C).ldy_i16(0x0016)
      .at(0xEE0F).ldx_i16(0x000A)
      .at(0xEE12).op16(kLdaAbsY, 0xEFE7).op16(kStaAbsX, 0x0E20).op(kDey).op(kDey).dex().dex().rel(kBpl, 0xEE12)
      .at(0xEE1E).lda_i16(0x0004).sta_abs(0x0154).sta_abs(0x0156)
      .at(0xEE27).rts();
  // $F01F writes through the pointer at $04, with its bank word at $06 zeroed. It keeps the
  // character word on the stack because Y becomes the output offset, and each section pulls it to
  // find its own list. The base word must reach +$B4 before X loses the slot. With $2C zero, a
  // base of $0320 becomes $02A0 when $30 is 0, stays for 2 and becomes $03C0 for other values.
  Asm a = k.code(0x01EFFF);
  // Two adjusters share the exit at $F00F, which returns A unchanged while $30 is below 4. From 4
  // up, $EFFF returns one and a half times A, with $10 as scratch, so $0120 becomes $01B0; $F011
  // adds $30. Each path pulls the pushed value exactly once, or the RTS would take it for a return
  // address.
  a.pha().lda_dp(0x30).cmp_i16(0x0004).bcc(0xF00F)
      .at(0xF007).pla().op8(kStaDp, 0x10).lsr_a().clc().op8(kAdcDp, 0x10)
      .at(0xF00E).rts()
      .at(0xF00F).pla()
      .at(0xF010).rts()
      .at(0xF011).pha().lda_dp(0x30).cmp_i16(0x0004).bcc(0xF00F)
      .at(0xF019).pla().clc().op16(kAdcImm, 0x0030)
      .at(0xF01E).rts()
      .at(0xF01F).op8(kStaDp, 0x04).stz_dp(0x06).op8(kLdyDpX, 0x12).op(kPhy).op16(kLdaAbsY, 0x8000)
      .op8(kLdyDp, 0x2C).bne(0xF040)
      .at(0xF02D).op8(kLdyDp, 0x30).beq(0xF03C)
      .at(0xF031).op16(kCpyImm, 0x0002).beq(0xF040)
      .at(0xF036).clc().op16(kAdcImm, 0x00A0).bra(0xF040)
      .at(0xF03C).sec().op16(kSbcImm, 0x0080)
      .at(0xF040).op16(kStaAbsX, 0x00B4).op(kPly).op16(kLdxAbsY, 0x8010).op(kPhy).ldy_i16(0x0000)
      .at(0xF04B).lda_absx(0x0000).and_i16(0x00FF);
  shift4_left(a);
  // Sixteen words fill offsets $00 to $1E. In the next section offsets $20 to $32 get $FFFF and
  // branch past the INX at $F081, so X still points at the first list byte when offset $34 is
  // reached.
  a.at(0xF055).jsr(0xEFFF)
      .at(0xF058).op8(kStaIndLY, 0x04).inx().op(kIny).op(kIny).op16(kCpyImm, 0x0020).bne(0xF04B)
      .at(0xF062).op(kPly).op16(kLdxAbsY, 0x8060).op(kPhy).ldy_i16(0x0020)
      .at(0xF06A).op16(kCpyImm, 0x0034).bcs(0xF074)
      .at(0xF06F).lda_i16(0xFFFF).bra(0xF082)
      .at(0xF074).lda_absx(0x0000).and_i16(0x00FF);
  shift4_left(a);
  // Six list words fill $34 to $3E. Then three five-byte records become four words each: the first
  // two bytes stay one word and the other three are widened. The end test at $58 comes before X
  // advances by 5 to the next record.
  a.at(0xF07E).jsr(0xF011)
      .at(0xF081).inx()
      .at(0xF082).op8(kStaIndLY, 0x04).op(kIny).op(kIny).op16(kCpyImm, 0x0040).bne(0xF06A)
      .at(0xF08B).op(kPly).op16(kLdxAbsY, 0x8088).ldy_i16(0x0040)
      .at(0xF092).lda_absx(0x0000).op8(kStaIndLY, 0x04).op(kIny)
      .at(0xF098).op(kIny)
      .at(0xF099).lda_absx(0x0002).and_i16(0x00FF).op8(kStaIndLY, 0x04)
      .at(0xF0A1).op(kIny).op(kIny).lda_absx(0x0003).and_i16(0x00FF).op8(kStaIndLY, 0x04)
      .at(0xF0AB).op(kIny).op(kIny).lda_absx(0x0004).and_i16(0x00FF).op8(kStaIndLY, 0x04)
      .at(0xF0B5).op(kIny).op(kIny).op16(kCpyImm, 0x0058).beq(0xF0C4)
      .at(0xF0BC).txa().clc().op16(kAdcImm, 0x0005).tax().bra(0xF092)
      .at(0xF0C4).rts();
  // The word $30 indexes the pointer table unscaled, so it has to be even. The 64 bytes widen into
  // $0690 to $070F, ending right below slot 0's block at $0710.
  Asm t = k.code(0x01FEB6);
  t.ldx_abs(0x0030).op16(kLdyAbsX, 0xFED5).ldx_i16(0x0000)
      .at(0xFEBF).op16(kLdaAbsY, 0x0000).and_i16(0x00FF);
  shift4_left(t);
  t.op16(kStaAbsX, 0x0690).op(kIny).inx().inx().op16(kCpxImm, 0x0080).bne(0xFEBF)
      .at(0xFED4).rts();
}

// ---- Racer assignment and race order ----

// The character order table at $EE97: `rows` rows of eight words (row c/2
// for the even character word c), then whatever words follow.
inline void place_assign(GameKitTest &k, const std::vector<std::vector<uint16_t>> &rows) {
  using namespace op;
  // The handler chosen by $2E leaves Y at 8 times a character word, the start of that character's
  // row: word 2 gives $10. The scan continues from that Y. It skips words equal to the character
  // of slot 0 or 1 and stops only once slots $1700 down to $1200 are filled, so a third match
  // carries it into the next row. The order lists are then written backwards, slot $1000 at offset
  // $0E and slot $1700 at 0.
  Asm a = k.code(0x01EE28);
  // With $2E at 0 the row is that of slot 1's character. With 2, slot 1 receives word 6 of slot
  // 0's row ($EEA3 is $EE97 + $0C); with 4, slot 0 receives word 6 of slot 1's row.
  a.jsr(0xEDF2).at(0xEE2B).jsr(0xFEB6)
      .at(0xEE2E).ldx_dp(0x2E).at(0xEE30).op16(kJsrAbsXInd, 0xEE72)
      .at(0xEE33).ldx_i16(0x1700)
      .at(0xEE36).op16(kLdaAbsY, 0xEE97).op16(kCmpAbs, 0x1012).beq(0xEE54)
      .at(0xEE3E).op16(kCmpAbs, 0x1112).beq(0xEE54)
      .at(0xEE43).op8(kStaDpX, 0x12).op(kIny).op(kIny).txa().sec().op16(kSbcImm, 0x0100).cmp_i16(0x1200).bcc(0xEE58)
      .at(0xEE51).tax().bra(0xEE36)
      .at(0xEE54).op(kIny).op(kIny).bra(0xEE36)
      .at(0xEE58).lda_i16(0x1000).ldy_i16(0x000E)
      .at(0xEE5E).op16(kStaAbsY, 0x010E).op16(kStaAbsY, 0x0F70).tax().op8(kStyDpX, 0xE6).op8(kStzDpX, 0xF0).clc()
      .op16(kAdcImm, 0x0100).op(kDey).op(kDey).rel(kBpl, 0xEE5E)
      .at(0xEE71).rts()
      .at(0xEE72).bytes({0x8C, 0xEE, 0x78, 0xEE, 0x82, 0xEE})
      .at(0xEE78).lda_abs(0x1012).at(0xEE7B).jsr(0xEE8F).at(0xEE7E).sta_abs(0x1112).at(0xEE81).rts()
      .at(0xEE82).lda_abs(0x1112).at(0xEE85).jsr(0xEE8F).at(0xEE88).sta_abs(0x1012).at(0xEE8B).rts()
      .at(0xEE8C).lda_abs(0x1112)
      .at(0xEE8F).asl_a().asl_a().asl_a().op(kTay).op16(kLdaAbsY, 0xEEA3)
      .at(0xEE96).rts()
      .at(0xEE97);
  // Words go in low byte first, as the 65816 reads them. Rows are not padded, so a row of other
  // than eight words would shift the later ones.
  for (const std::vector<uint16_t> &row : rows)
    for (uint16_t w : row) a.bytes({(uint8_t)w, (uint8_t)(w >> 8)});
}

// ---- Race set-up drivers ----

inline void place_drivers(GameKitTest &k) {
  using namespace op;
  // Y carries the next order offset through the placements, so each branch reaches $ECFA at the
  // first free entry and the loop zeroes from there through $011E; after two placements Y is 4 and
  // clearing starts at $0112. $2E = 0 places both slots and 4 only slot 1. Other values place slot
  // 0, then slot 1 if $0E60 or $0E66 is nonzero, with its character from $0E64 or $0E62.
  k.code(0x01EC95).lda_i16(0x0002).op8(kStaDp, 0x30)
      .at(0xEC9A).jsr(0xFEB6)
      .at(0xEC9D).jsr(0xEDCF)
      .at(0xECA0).ldy_i16(0x0000).lda_dp(0x2E).beq(0xECE0)
      .at(0xECA7).cmp_i16(0x0004).beq(0xECF1)
      .at(0xECAC).lda_i16(0x1000).at(0xECAF).jsr(0xEDE0)
      .at(0xECB2).lda_abs(0x0E60).beq(0xECC5)
      .at(0xECB7).lda_abs(0x0E64).sta_abs(0x1112).lda_i16(0x1100).at(0xECC0).jsr(0xEDE0)
      .at(0xECC3).bra(0xECFA)
      .at(0xECC5).lda_abs(0x0E66).beq(0xECD8)
      .at(0xECCA).lda_abs(0x0E62).sta_abs(0x1112).lda_i16(0x1100).at(0xECD3).jsr(0xEDE0)
      .at(0xECD6).bra(0xECFA)
      .at(0xECD8).stz_abs(0x1110).bra(0xECFA)
      .at(0xECDD).jsr(0xEDCF)
      .at(0xECE0).ldy_i16(0x0000).lda_i16(0x1000).at(0xECE6).jsr(0xEDE0)
      .at(0xECE9).lda_i16(0x1100).at(0xECEC).jsr(0xEDE0)
      .at(0xECEF).bra(0xECFA)
      .at(0xECF1).stz_abs(0x1010).lda_i16(0x1100).at(0xECF7).jsr(0xEDE0)
      .at(0xECFA).lda_i16(0x0000)
      .at(0xECFD).op16(kStaAbsY, 0x010E).op(kIny).op(kIny).op16(kCpyImm, 0x0012).bcc(0xECFD)
      .at(0xED07).jsr(0xEDF2)
      .at(0xED0A).bra(0xED61);
  Asm a = k.code(0x01ED61);
  a.stz_dp(0x3C).stz_dp(0x3E);
  for (uint16_t w : {0x0144, 0x0E8E, 0x017E, 0x012E, 0x0172, 0x0146}) a.stz_abs(w);
  a.stz_dp(0x4A);
  for (uint16_t w : {0x0128, 0x0E12, 0x0E0E, 0x0E5E}) a.stz_abs(w);
  // The loop at $EDA3 fills two 15-word runs that meet at $0F50, together $0F32 to $0F6D.
  // Registers must be 16-bit again before the LDX after the first JSL, whose immediate is two
  // bytes long. The last loop runs with $38 at 4 down to 0 and keeps the count on the stack across
  // each call.
  a.lda_i16(0xFFFF).sta_abs(0x0178).sta_abs(0x0E10).sta_abs(0x0E8A)
      .lda_i16(0x8500).sta_abs(0x014C).sta_abs(0x0122).sta_abs(0x0142)
      .ldx_i16(0x001C).lda_i16(0xFFFF)
      .at(0xEDA3).op24(kStaLngX, 0x000F32).op24(kStaLngX, 0x000F50).dex().dex().rel(kBpl, 0xEDA3)
      .at(0xEDAF).sep(0x30).at(0xEDB1).jsl(0x808B1E)
      .at(0xEDB5).rep(0x30).ldx_i16(0x0020)
      .at(0xEDBA).op8(kStzDpX, 0xDE).dex().dex().rel(kBpl, 0xEDBA)
      .at(0xEDC0).lda_i16(0x0004)
      .at(0xEDC3).op8(kStaDp, 0x38).pha().at(0xEDC6).jsl(0x808E52)
      .at(0xEDCA).pla().dec_a().rel(kBpl, 0xEDC3)
      .at(0xEDCE).rts();
}

// ---- ROM tables ----

inline void words_at(GameKitTest &k, uint32_t addr, const std::vector<uint16_t> &words) {
  std::vector<uint8_t> b;
  for (uint16_t w : words) {
    b.push_back((uint8_t)w);
    b.push_back((uint8_t)(w >> 8));
  }
  k.cart.place(addr, b);
}

// Per-character tables of the parameter blocks: for character word c
// (0, 2, ..., 14) the base word $8000 + c = $0300 + $10 c, a 16-byte list
// at $9000 + 8c, a 6-byte list at $9100 + 4c and three 5-byte records at
// $9200 + 8c ($9200 + 16 c / 2), filled with a pattern of the character;
// the six-word sets at $EFE7 and the lists of the word $30 at $FED5.
struct ParamTables {
  static uint16_t base(uint16_t c) { return (uint16_t)(0x0300 + 0x10 * c); }
  // Character word c yields $10 * (c / 2) + 1 up to 16 more than that base, so no two characters
  // share a value and a read from the wrong list shows.
  static uint8_t speed_byte(uint16_t c, int i) { return (uint8_t)(0x10 * (c / 2) + i + 1); }
  static uint8_t extra_byte(uint16_t c, int i) { return (uint8_t)(0xF0 - 0x10 * (c / 2) + i); }
  static uint8_t record_byte(uint16_t c, int r, int i) { return (uint8_t)(0x80 + 0x10 * (c / 2) + 5 * r + i); }
  static uint16_t set_word(int i) { return (uint16_t)(0x5A00 + i); }  // word i of the 12 at $EFE7
  // The subtraction wraps at the end of the list: v = 6, i = 63 gives -3, stored as $FD. At any
  // one index the four lists still differ.
  static uint8_t variant_byte(uint16_t v, int i) { return (uint8_t)(0xFF - 4 * i - v); }
};

inline void place_param_tables(GameKitTest &k) {
  std::vector<uint16_t> base, speeds, extras, records;
  for (uint16_t c = 0; c < 16; c += 2) {
    base.push_back(ParamTables::base(c));
    speeds.push_back((uint16_t)(0x9000 + 8 * c));
    extras.push_back((uint16_t)(0x9100 + 4 * c));
    records.push_back((uint16_t)(0x9200 + 8 * c));
    std::vector<uint8_t> s, e, r;
    for (int i = 0; i < 16; i++) s.push_back(ParamTables::speed_byte(c, i));
    for (int i = 0; i < 6; i++) e.push_back(ParamTables::extra_byte(c, i));
    for (int rec = 0; rec < 3; rec++)
      for (int i = 0; i < 5; i++) r.push_back(ParamTables::record_byte(c, rec, i));
    // The strides leave room for each entry: 16 bytes in 16, 6 in 8 and 15 in 16, since c rises by
    // 2.
    k.cart.place(0x010000 | (uint16_t)(0x9000 + 8 * c), s);
    k.cart.place(0x010000 | (uint16_t)(0x9100 + 4 * c), e);
    k.cart.place(0x010000 | (uint16_t)(0x9200 + 8 * c), r);
  }
  words_at(k, 0x018000, base);
  words_at(k, 0x018010, speeds);
  words_at(k, 0x018060, extras);
  words_at(k, 0x018088, records);
  std::vector<uint16_t> sets;
  for (int i = 0; i < 12; i++) sets.push_back(ParamTables::set_word(i));
  // The twelve words end at $EFFE, directly below the code at $EFFF, so a thirteenth would overlap
  // it.
  words_at(k, 0x01EFE7, sets);
  // Lists of the word $30 = 0, 2, 4, 6 at $9400 + $40 x ($30 / 2).
  std::vector<uint16_t> lists;
  for (uint16_t v = 0; v < 8; v += 2) {
    lists.push_back((uint16_t)(0x9400 + 0x20 * v));
    std::vector<uint8_t> b;
    for (int i = 0; i < 64; i++) b.push_back(ParamTables::variant_byte(v, i));
    k.cart.place(0x010000 | (uint16_t)(0x9400 + 0x20 * v), b);
  }
  words_at(k, 0x01FED5, lists);
}

// ---- Bank pairs ----

// Addresses where two runs' work RAM differs.
inline std::vector<uint32_t> ram_differences(const Outcome &a, const Outcome &b) {
  std::vector<uint32_t> d;
  // Only the length both dumps share is compared.
  for (size_t i = 0; i < a.ram.size() && i < b.ram.size(); i++)
    if (a.ram[i] != b.ram[i]) d.push_back((uint32_t)i);
  return d;
}

}  // namespace gamekit::race
