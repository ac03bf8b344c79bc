// 65816 listings of the BG1-only screen's routines of bank $84 for the
// synthetic cartridge: the set-up $F61B, the text and tile writers
// $F97D-$FA80 and the mark field readers $FCBD-$FCF0, with the tables they
// read. The at() checks pin every block start, call site and return to
// its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/menus_asm.h"

namespace gamekit {
namespace bg1_listing {

using menus::Ops;

// The writer at $F97D draws one tile string as two rows. Y picks the offset word subtracted from
// each code, X picks the string and its row, and $0030 picks the three-row or four-row table. The
// upper row stores code - offset, the lower one, $20 words on, code + 1 - offset, but $00E5 goes
// out there unchanged. With offset $0040, $0142 becomes $0102 above and $0103 below. X is not
// restored on return: it ends at the $FFFF terminator.
inline void place_writers(GameKitTest &k) {
  // The tables are read through the data bank, so the long-call entries $F9E2 and $FA79 set it to
  // the program bank first. $F9FF fills 40 sprite tile words: one word for all when $0150 is not
  // 3, else words 2, 1, 0 in rotation, since the table has no fourth entry. $FA52 needs X = 0 on
  // entry; it follows every 8 source words with 8 zero words, 96 tiles up to X = $0600.
  Ops(k, 0x84F97D)
      .lda_ay(0xF84B).sta_a(0x0063).phx().lda_a(0x0030).beq(0xF98F)
      .at(0xF989).lda_ax(0xF857).jmp(0xF992)
      .at(0xF98F).lda_ax(0xF851)
      .at(0xF992).sta_a(0x2116).lda_ax(0xF85F).tax()
      .at(0xF999).lda_ax(0x0000).cmp_i16(0xFFFF).beq(0xF9AD)
      .at(0xF9A1).sec().sbc_a(0x0063).sta_a(0x2118).inx().inx().jmp(0xF999)
      .at(0xF9AD).plx().lda_a(0x0030).beq(0xF9B9)
      .at(0xF9B3).lda_ax(0xF857).jmp(0xF9BC)
      .at(0xF9B9).lda_ax(0xF851)
      .at(0xF9BC).clc().adc_i16(0x0020).sta_a(0x2116).lda_ax(0xF85F).tax()
      .at(0xF9C7).lda_ax(0x0000).cmp_i16(0xFFFF).beq(0xF9E1)
      .at(0xF9CF).cmp_i16(0x00E5).beq(0xF9D9)
      .at(0xF9D4).inc_a().sec().sbc_a(0x0063)
      .at(0xF9D9).sta_a(0x2118).inx().inx().jmp(0xF9C7)
      .at(0xF9E1).rts()
      .at(0xF9E2).phb().phk().plb().at(0xF9E5).jsr(0xF97D)
      .at(0xF9E8).plb().at(0xF9E9).rtl()
      .at(0xF9EA).lda_ax(0xF83B).sta_ay(0x0200).at(0xF9F0).rts()
      .at(0xF9F1).lda_ax(0xF833).sta_ay(0x0200).at(0xF9F7).rts()
      .at(0xF9F8).lda_ax(0xF843).sta_ay(0x0200).at(0xF9FE).rts()
      .at(0xF9FF).lda_a(0x0150).cmp_i16(0x0003).beq(0xFA21)
      .at(0xFA07).lda_a(0x0150).asl_a().tax().lda_ax(0xF81F).ldx_i16(0x0000)
      .at(0xFA12).sta_ax(0x0202).inx().inx().inx().inx().cpx_i16(0x00A0).bne(0xFA12)
      .at(0xFA1E).jmp(0xFA4C)
      .at(0xFA21).ldy_i16(0x0000).ldx_i16(0x0004).stx_d(0x67)
      .at(0xFA29).ldx_d(0x67).lda_ax(0xF81F).sta_ay(0x0202).dec_d(0x67).dec_d(0x67).lda_d(0x67).bmi(0xFA44)
      .at(0xFA39).jsr(0xFA4D)
      .at(0xFA3C).cpy_i16(0x00A0).beq(0xFA4C)
      .at(0xFA41).jmp(0xFA29)
      .at(0xFA44).lda_i16(0x0004).sta_d(0x67).jmp(0xFA39)
      .at(0xFA4C).rts()
      .at(0xFA4D).iny().iny().iny().iny().at(0xFA51).rts()
      .at(0xFA52).ldy_i16(0x0000)
      .at(0xFA55).lda_lx(0x7FF900).sta_a(0x2118).inx().inx().iny().cpy_i16(0x0008).bne(0xFA55)
      .at(0xFA64).ldy_i16(0x0000)
      .at(0xFA67).lda_i16(0x0000).sta_a(0x2118).iny().cpy_i16(0x0008).bne(0xFA67)
      .at(0xFA73).cpx_i16(0x0600).bne(0xFA52)
      .at(0xFA78).rts()
      .at(0xFA79).phb().phk().plb().at(0xFA7C).jsr(0xFA52)
      .at(0xFA7F).plb().at(0xFA80).rtl();
  // The field readers. The ROM's blocks before $FCE9 hold one more 2-byte,
  // 2-cycle instruction after the SEP than the steps name; AND #$FF stands
  // for it here (it changes nothing at that point).
  Ops(k, 0x84FCBD)
      .lda_lx(0x3067F2).and_i16(0x000C).lsr_a().sep(0x20).and_i8(0xFF).jmp(0xFCE9)
      .at(0xFCCC).lda_lx(0x3067F2).and_i16(0x0003).asl_a().sep(0x20).and_i8(0xFF).jmp(0xFCE9)
      .at(0xFCDB).lda_lx(0x3067F2).and_i16(0x0030).lsr_a().lsr_a().lsr_a().sep(0x20).and_i8(0xFF)
      .at(0xFCE9).rep(0x20).tax().lda_ax(0xFE1A).tax().at(0xFCF0).rts();
}

// Field 0 of mark byte `mark` compared with 1, the item-3 test.
inline Ops &field0_test(Ops &o, uint32_t mark, uint16_t fail) {
  // Needs a 16-bit accumulator; the load also fetches the next mark byte, which the mask drops.
  // The four instructions take 12 bytes, so tests in a row start $0C apart, as $F668, $F674 and
  // $F680 do. The builder is returned so that the caller can pin the next address.
  return o.lda_l(mark).and_i16(0x0003).cmp_i16(0x0001).bne(fail);
}

// The set-up copies the palette and tiles, settles $0150, then draws the tilemap, strings and
// sprites. Every string is first drawn plain or shaded, and the item in $0150 is drawn again
// highlighted at $F7A4, so that call has to come after the others.
inline void place_screen(GameKitTest &k) {
  // A named builder, because the chain stops at each field0_test call and resumes from the
  // reference it returns.
  Ops o(k, 0x84F61B);
  // REP #$10 widens only the index registers, so the palette loop stores single bytes to $2122
  // while X counts to $0200. REP #$30 at $F63D then widens the accumulator for the word loops.
  o.phb().phk().plb().rep(0x10).lda_i8(0x00).sta_a(0x2121).ldx_i16(0x0000)
      .at(0xF628).lda_lx(0x7FF700).sta_a(0x2122).inx().lda_lx(0x7FF700).sta_a(0x2122).inx().cpx_i16(0x0200)
      .bne(0xF628)
      .at(0xF63D).rep(0x30).lda_i16(0x0000).sta_a(0x2116).ldx_i16(0x0000).at(0xF648).jsr(0xFA52)
      .at(0xF64B).lda_a(0x0030).bne(0xF660)
      .at(0xF650).lda_a(0x0150).cmp_i16(0x0003).bne(0xF694)
      .at(0xF658).stz_a(0x0150).stz_d(0x6E).jmp(0xF694)
      .at(0xF660).lda_a(0x0150).cmp_i16(0x0003).bne(0xF694)
      .at(0xF668);
  // Reached with $0030 nonzero and $0150 = 3. Item 3 stays selected only if all three marks hold 1
  // in field 0; the first that does not branches to $F68F, which clears $0150 and $6E. With $0030
  // = 0 item 3 is always cleared, as that layout has three rows.
  field0_test(o, 0x3067F2, 0xF68F).at(0xF674);
  field0_test(o, 0x3067F3, 0xF68F).at(0xF680);
  field0_test(o, 0x3067F4, 0xF68F)
      .at(0xF68C).jmp(0xF694)
      .at(0xF68F).stz_a(0x0150).stz_d(0x6E)
      .at(0xF694).ldx_i16(0x0000).lda_i16(0x2400).sta_a(0x2116)
      .at(0xF69D).lda_lx(0x7FEF00).clc().adc_i16(0xF440).sta_a(0x2118).inx().inx().cpx_i16(0x0800).bne(0xF69D)
      .at(0xF6AF).ldy_i16(0x0000).ldx_i16(0x0000).at(0xF6B5).jsr(0xF97D)
      .at(0xF6B8).ldy_i16(0x0000).ldx_i16(0x0002).at(0xF6BE).jsr(0xF97D)
      .at(0xF6C1).ldy_i16(0x0000).ldx_i16(0x0004).at(0xF6C7).jsr(0xF97D)
      .at(0xF6CA).lda_a(0x0030).beq(0xF702)
      .at(0xF6CF);
  // The same three marks now choose only the look of item 3: Y = 0 draws it plain, Y = 4 shaded.
  field0_test(o, 0x3067F2, 0xF6F9).at(0xF6DB);
  field0_test(o, 0x3067F3, 0xF6F9).at(0xF6E7);
  field0_test(o, 0x3067F4, 0xF6F9)
      .at(0xF6F3).ldy_i16(0x0000).jmp(0xF6FC)
      .at(0xF6F9).ldy_i16(0x0004)
      .at(0xF6FC).ldx_i16(0x0006).at(0xF6FF).jsr(0xF97D)
      .at(0xF702).rep(0x20).ldx_i16(0x0000).ldy_i16(0x0000)
      .at(0xF70A).lda_ax(0xF92B).cmp_i16(0xFFFF).beq(0xF71D)
      .at(0xF712).sta_ay(0x0200).at(0xF715).jsr(0xFA4D)
      .at(0xF718).inx().inx().jmp(0xF70A)
      .at(0xF71D).jsr(0xF9FF)
      .at(0xF720).lda_a(0x0030).bne(0xF755)
      .at(0xF725).ldx_i16(0x0000).ldy_i16(0x00A0)
      .at(0xF72B).lda_ax(0xF825).sta_ay(0x0200).inx().inx().at(0xF733).jsr(0xFA4D)
      .at(0xF736).cpy_i16(0x00AC).bne(0xF72B)
      .at(0xF73B).ldx_i16(0x0000).ldy_i16(0x00A2)
      .at(0xF741).phx().at(0xF742).jsr(0xFCBD)
      .at(0xF745).jsr(0xF9EA)
      .at(0xF748).plx().inx().at(0xF74A).jsr(0xFA4D)
      .at(0xF74D).cpx_i16(0x0003).bne(0xF741)
      .at(0xF752).jmp(0xF7A4)
      .at(0xF755).ldy_i16(0x00A0).ldx_i16(0x0000)
      .at(0xF75B).lda_ax(0xF82B).sta_ay(0x0200).inx().inx().at(0xF763).jsr(0xFA4D)
      .at(0xF766).cpy_i16(0x00B0).bne(0xF75B)
      .at(0xF76B).lda_a(0x0030).cmp_i16(0x0004).beq(0xF78D)
      .at(0xF773).ldx_i16(0x0000).ldy_i16(0x00A2)
      .at(0xF779).phx().at(0xF77A).jsr(0xFCCC)
      .at(0xF77D).jsr(0xF9F1)
      .at(0xF780).plx().inx().at(0xF782).jsr(0xFA4D)
      .at(0xF785).cpx_i16(0x0004).bne(0xF779)
      .at(0xF78A).jmp(0xF7A4)
      .at(0xF78D).ldx_i16(0x0000).ldy_i16(0x00A2)
      .at(0xF793).phx().at(0xF794).jsr(0xFCDB)
      .at(0xF797).jsr(0xF9F8)
      .at(0xF79A).plx().inx().at(0xF79C).jsr(0xFA4D)
      .at(0xF79F).cpx_i16(0x0004).bne(0xF793)
      .at(0xF7A4).ldy_i16(0x0002).lda_a(0x0150).asl_a().tax().at(0xF7AC).jsr(0xF97D)
      .at(0xF7AF).lda_i16(0x1870).sta_a(0x0380).lda_i16(0x366A).sta_a(0x0382).lda_a(0x0030).tax()
      .ldy_i16(0x0000).lda_ax(0xF8E9).tax()
      .at(0xF7C6).lda_ax(0x0000).inx().inx().sta_ay(0x0386).at(0xF7CE).jsr(0xFA4D)
      .at(0xF7D1).cmp_i16(0x00E5).beq(0xF7D7)
      .at(0xF7D6).inc_a()
      .at(0xF7D7).sta_ay(0x0386).at(0xF7DA).jsr(0xFA4D)
      .at(0xF7DD).cpy_i16(0x0050).bne(0xF7C6)
      .at(0xF7E2).ldy_i16(0x0000).lda_i16(0x1058)
      .at(0xF7E8).sta_ay(0x0384).pha().at(0xF7EC).jsr(0xFA4D)
      .at(0xF7EF).clc().adc_i16(0x0800).sta_ay(0x0384).pla().clc().adc_i16(0x0008).at(0xF7FB).jsr(0xFA4D)
      .at(0xF7FE).cpy_i16(0x0050).bne(0xF7E8)
      .at(0xF803).ldx_i16(0x0000)
      .at(0xF806).lda_i16(0xAAAA).sta_ax(0x0400).inx().inx().cpx_i16(0x0018).bne(0xF806)
      .at(0xF813).stz_ax(0x0400).inx().inx().cpx_i16(0x0020).bne(0xF813)
      .at(0xF81D).plb().at(0xF81E).rtl();
}

// ---- The tables, as a test's ROM holds them ----

struct Tables {
  // The tables from here to the string pointers lie back to back from $F81F to $F866, so a longer
  // array would overwrite the start of the next one: three words at $F851 end just where $F857
  // begins.
  uint16_t sprite_words[3] = {0x2101, 0x2202, 0x2303};             // $F81F
  uint16_t three_marks[3] = {0x3050, 0x3058, 0x3060};              // $F825
  uint16_t four_marks[4] = {0x4050, 0x4058, 0x4060, 0x4068};       // $F82B
  // The reader leaves X as a byte offset into one row. Mark byte $08 has field 1 = 2: masked and
  // shifted it gives 4, $FE1A + 4 holds 2, and the word at $F83B + 2 is $0B01.
  uint16_t field_words[3][4] = {{0x0A00, 0x0A01, 0x0A02, 0x0A03},  // $F833 field 0
                                {0x0B00, 0x0B01, 0x0B02, 0x0B03},  // $F83B field 1
                                {0x0C00, 0x0C01, 0x0C02, 0x0C03}}; // $F843 field 2
  // Subtracted from the codes modulo $10000, so code $0010 highlighted is written as $FF10.
  uint16_t offsets[3] = {0x0000, 0x0100, 0x0040};                  // $F84B: plain, highlighted, shaded
  // VRAM word addresses $40 apart, leaving the row $20 below each one free for the lower half of
  // its string.
  uint16_t rows3[3] = {0x2441, 0x2481, 0x24C1};                    // $F851
  uint16_t rows4[4] = {0x2442, 0x2482, 0x24C2, 0x2502};            // $F857
  uint16_t strings[4] = {0xFB00, 0xFB20, 0xFB40, 0xFB60};          // $F85F
  // The terminator is added when the strings are placed. The empty string of item 2 therefore
  // holds just $FFFF and draws nothing.
  std::vector<uint16_t> text[4] = {{0x0010, 0x00E5, 0x0142}, {0x0030, 0x0031}, {}, {0x0020, 0x0021, 0x0022}};
  uint16_t labels[3] = {0xFB80, 0xFBA0, 0xFBC0};                   // $F8E9, by $0030 = 0, 2, 4
  std::vector<uint16_t> positions = {0x1010, 0x1020, 0x1030, 0x1040, 0x1050};  // $F92B, then $FFFF
  // Reverses the order: field value 0 selects the last word of a row and value 3 the first.
  uint16_t field_index[4] = {0x0006, 0x0004, 0x0002, 0x0000};      // $FE1A

  // Code k of a label's ten. The set-up stores each code in one sprite and code + 1 in the next,
  // except $00E5, which it repeats. Codes step by two so that neighbouring pairs do not share a
  // tile: label 1 starts $0120, $0122, $0124, then has $0142 at k = 3.
  uint16_t label_code(int label, int k) const {
    static const uint16_t special[3] = {0x00E5, 0x0142, 0x0070};
    return k == 3 ? special[label] : (uint16_t)(0x0100 + 0x20 * label + 2 * k);
  }
};

// Stores n words low byte first, as the 65816 reads them: $2101 becomes $01, $21.
inline void place_words(GameKitTest &k, uint32_t at, const uint16_t *w, size_t n) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < n; i++) b.insert(b.end(), {(uint8_t)w[i], (uint8_t)(w[i] >> 8)});
  k.cart.place(at, b);
}

inline void place_tables(GameKitTest &k, const Tables &t) {
  place_words(k, 0x84F81F, t.sprite_words, 3);
  place_words(k, 0x84F825, t.three_marks, 3);
  place_words(k, 0x84F82B, t.four_marks, 4);
  for (int f = 0; f < 3; f++) place_words(k, 0x84F833 + 8 * f, t.field_words[f], 4);
  place_words(k, 0x84F84B, t.offsets, 3);
  place_words(k, 0x84F851, t.rows3, 3);
  place_words(k, 0x84F857, t.rows4, 4);
  place_words(k, 0x84F85F, t.strings, 4);
  for (int i = 0; i < 4; i++) {
    // A copy, since t is const and the terminator must follow the codes.
    std::vector<uint16_t> s = t.text[i];
    s.push_back(0xFFFF);
    // The pointer words hold 16 bits; the set-up and $F9E2 run with data bank $84, so the text
    // belongs in that bank.
    place_words(k, 0x840000 | t.strings[i], s.data(), s.size());
  }
  place_words(k, 0x84F8E9, t.labels, 3);
  for (int l = 0; l < 3; l++) {
    // Labels have no terminator: the loop at $F7C6 ends at Y = $50, after 20 sprites of 4 bytes,
    // so exactly ten codes are read.
    uint16_t codes[10];
    for (int c = 0; c < 10; c++) codes[c] = t.label_code(l, c);
    place_words(k, 0x840000 | t.labels[l], codes, 10);
  }
  std::vector<uint16_t> p = t.positions;
  // The copy loop at $F70A stops only at $FFFF, so the list needs this end mark.
  p.push_back(0xFFFF);
  place_words(k, 0x84F92B, p.data(), p.size());
  place_words(k, 0x84FE1A, t.field_index, 4);
}

}  // namespace bg1_listing
}  // namespace gamekit
