// 65816 listings of the menu screen's routines of bank $05 (seen from bank
// $85 as well: the HiROM board maps both to one ROM bank) for the synthetic
// cartridge: the set-up $80B9, the option labels $8149-$89EE with their
// tables, the confirm step $84D8 and the cursor and choice routines
// $8730-$8864, $8B2C; with the listings of the next-sprite step $B945 and
// the scripted objects' re-initialisation $8F84 they call. The at() checks
// pin every block start, call site and return to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/menus_asm.h"
#include "tests/game/sprite_listings.h"
#include "tests/game/timeline_listings.h"

namespace gamekit {
namespace menu_listing {

using menus::Ops;

// ---- Option labels ----

// The four option menus: drawer, label tables, label callers.
struct Menu {
  // Offsets in bank $05. The entry is reached with a byte already on the stack, the drawer writes
  // one label, and lists and counts are word tables indexed by 2 x label.
  uint16_t entry, drawer, lists, counts;
  int labels;
  // One 10-byte stub per label. The 0 in a two-label menu is not used, because the loops stop at
  // labels.
  uint16_t callers[3];
  uint8_t cursor_x;
  // Sprite positions with X in the low byte and Y in the high byte: $9064 is X $64, Y $90. Each X
  // here is cursor_x + $10, which leaves the cursor to the left of the label.
  uint16_t anchors[3];
  // Mask and shifts turn the pulled byte into a cursor row number. With mask $18 and 3 shifts, $10
  // becomes 2 and selects row $A0.
  uint8_t field_mask;
  int shifts;
};
// The order matters, since glyph_list and glyph_word compute from the menu number. The first
// drawer, $88CB, is also called directly by the set-up, with the same two anchors.
constexpr Menu kMenus[4] = {
    {0x8893, 0x88CB, 0x8AEC, 0x8AF0, 2, {0x88B7, 0x88C1, 0}, 0x54, {0x8064, 0x9064, 0}, 0x01, 0},
    {0x88DB, 0x8929, 0x8B00, 0x8B06, 3, {0x890B, 0x8915, 0x891F}, 0x48, {0x8058, 0x9058, 0xA058}, 0x18, 3},
    {0x8939, 0x8976, 0x8B0C, 0x8B10, 2, {0x8962, 0x896C, 0}, 0x48, {0x8058, 0x9058, 0}, 0x20, 5},
    {0x8986, 0x89D2, 0x8AF4, 0x8AFA, 3, {0x89B4, 0x89BE, 0x89C8}, 0x4C, {0x805C, 0x905C, 0xA05C}, 0x06, 1},
};

// The labels' glyph counts and glyph words; glyph lists at $C000 + $40 x
// (4 x menu + label).
constexpr uint16_t kGlyphCounts[4][3] = {{3, 2, 0}, {1, 4, 2}, {2, 3, 0}, {3, 1, 2}};
// Menu 1, label 2 gives $C000 + $40 x 6 = $C180. A list has room for 32 words before the next one
// starts.
constexpr uint16_t glyph_list(int menu, int label) { return (uint16_t)(0xC000 + 0x40 * (4 * menu + label)); }
// Each glyph has a word of its own, so a mixed-up menu or label shows in the sprite data: menu 1,
// label 2, glyph 1 is $3161. This holds while labels stay below 4 and glyphs below $10.
constexpr uint16_t glyph_word(int menu, int label, int g) {
  return (uint16_t)(0x3100 + 0x40 * menu + 0x10 * label + g);
}
// The first three rows are the Y bytes of the anchors; the fourth is what a two-bit field of 3
// selects.
constexpr uint8_t kCursorRows[4] = {0x80, 0x90, 0xA0, 0xB8};

inline void place_words(GameKitTest &k, uint32_t at, const std::vector<uint16_t> &w) {
  std::vector<uint8_t> b;
  for (uint16_t v : w) b.insert(b.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
  k.cart.place(at, b);
}

inline void place_labels(GameKitTest &k) {
  // Entered with the glyph list's address in A and the sprite offset in Y, all 16-bit. Each pass
  // writes the glyph word and the position, then moves the position right by 8: from $8064 to
  // $806C to $8074. $0077 counts glyphs up to $008E; it must be 0 on entry and is cleared again at
  // the end for the next label. The test follows the first glyph, so a count must be at least 1.
  Ops(k, 0x058149)
      .tax()
      .at(0x814A).lda_ax(0x0000).sta_ay(0x0312).lda_a(0x0070).sta_ay(0x0310).clc().adc_i16(0x0008).sta_a(0x0070)
      .inx().inx().at(0x815F).jsr(0xB945)
      .at(0x8162).inc_abs(0x0077).lda_a(0x0077).cmp_a(0x008E).bne(0x814A)
      .at(0x816D).stz_a(0x0077).at(0x8170).rts();
  for (int m = 0; m < 4; m++) {
    const Menu &u = kMenus[m];
    Ops o(k, 0x050000u | u.entry);
    // The cursor's X is stored as one byte before REP #$30 widens the registers. Y is cleared only
    // here, so the sprites of later labels follow those of the first.
    o.lda_i8(u.cursor_x).sta_a(0x0300).rep(0x30).ldy_i16(0x0000).lda_i16(u.anchors[0]).sta_a(0x0079)
        .jsr(u.callers[0]);
    for (int l = 1; l < u.labels; l++) o.lda_i16(u.anchors[l]).sta_a(0x0079).jsr(u.callers[l]);
    // SEP comes before PLA so that only the one byte pushed before the entry is pulled. $89E7 is
    // reached by JMP, so its RTS returns to the menu's caller.
    o.sep(0x30).pla().and_i8(u.field_mask);
    for (int i = 0; i < u.shifts; i++) o.lsr_a();
    o.jmp(0x89E7).at(u.callers[0]);
    for (int l = 0; l < u.labels; l++)
      o.at(u.callers[l]).lda_a(0x0079).ldx_i16((uint16_t)(2 * l)).jsr(u.drawer).rts();
    // The position is saved first because A is then reused for the count and for the list address
    // that $8149 expects. Five 3-byte instructions put the return at drawer + 15.
    o.at(u.drawer).sta_a(0x0070).lda_ax(u.counts).sta_a(0x008E).lda_ax(u.lists).jsr(0x8149)
        .at((uint16_t)(u.drawer + 15)).rts();
    std::vector<uint16_t> lists, counts;
    for (int l = 0; l < u.labels; l++) {
      lists.push_back(glyph_list(m, l));
      counts.push_back(kGlyphCounts[m][l]);
      std::vector<uint16_t> glyphs;
      for (int g = 0; g < kGlyphCounts[m][l]; g++) glyphs.push_back(glyph_word(m, l, g));
      place_words(k, 0x050000u | glyph_list(m, l), glyphs);
    }
    place_words(k, 0x050000u | u.lists, lists);
    place_words(k, 0x050000u | u.counts, counts);
  }
  Ops(k, 0x0589E7).tax().lda_ax(0x8B14).sta_a(0x0301).at(0x89EE).rts();
  k.cart.place(0x058B14, {kCursorRows[0], kCursorRows[1], kCursorRows[2], kCursorRows[3]});
  // The sprite utilities' next entry $B945 (Y += 4) and its neighbours.
  sp::place_oam_utils(k);
}

// ---- Set-up ----

inline void place_setup(GameKitTest &k) {
  // $2115 = $80 steps the VRAM address after each high byte, so every 16-bit store to $2118 fills
  // one word. The first loop writes $400 words from $1C00; the second does not set the address
  // again and goes on from $2000 with $200 words. The colour loop ends only when Y equals $0200
  // exactly. Both label calls share one Y, so the second label's sprites follow the first's.
  Ops(k, 0x0580B9)
      .lda_i8(0x80).sta_l(0x002115).ldx_i8(0x00).at(0x80C1).jsr(0x8171)
      .at(0x80C4).ldx_i8(0x02).at(0x80C6).jsr(0x8171)
      .at(0x80C9).ldx_i8(0x04).at(0x80CB).jsr(0x8171)
      .at(0x80CE).ldx_i8(0x06).at(0x80D0).jsr(0x8171)
      .at(0x80D3).rep(0x30).lda_i16(0x1C00).sta_a(0x2116).ldx_i16(0x0000).lda_i16(0x1C00)
      .at(0x80E1).sta_l(0x002118).inx().inx().cpx_i16(0x0800).bne(0x80E1)
      .at(0x80EC).ldx_i16(0x0000).lda_i16(0x00FF)
      .at(0x80F2).sta_a(0x2118).inx().inx().cpx_i16(0x0400).bne(0x80F2)
      .at(0x80FC).sep(0x20).lda_i8(0x00).sta_a(0x2121).ldy_i16(0x0000).ldx_i16(0x4000)
      .at(0x8109).jsr(0x9EC4)
      .at(0x810C).cpy_i16(0x0200).bne(0x8109)
      .at(0x8111).rep(0x30).lda_i16(0x8054).sta_a(0x0300).lda_i16(0x0C9D).sta_a(0x0302).sta_a(0x0306)
      .sta_a(0x030A).sta_a(0x030E).ldx_i16(0x0000).ldy_i16(0x0000).lda_i16(0x8064).sta_a(0x0079)
      .lda_i16(0x8064).at(0x8137).jsr(0x88CB)
      .at(0x813A).ldx_i16(0x0002).lda_i16(0x9064).sta_a(0x0079).at(0x8143).jsr(0x88CB)
      .at(0x8146).sep(0x30).at(0x8148).rts();
}

// The four upload jobs' tables (read through the data bank): job n sends
// $20 x (n + 1) bytes from $7F:8000 + $100 n to VRAM word $0400 n.
inline void place_upload_tables(GameKitTest &k) {
  std::vector<uint16_t> src, count, vram;
  for (int n = 0; n < 4; n++) {
    src.push_back((uint16_t)(0x8000 + 0x100 * n));
    count.push_back((uint16_t)(0x20 * (n + 1)));
    vram.push_back((uint16_t)(0x0400 * n));
  }
  // The set-up calls $8171 with X = 0, 2, 4 and 6, twice the job number. Job 2 has source $8200,
  // $60 bytes and VRAM word $0800.
  place_words(k, 0x0581AA, src);
  place_words(k, 0x0581D0, count);
  place_words(k, 0x0581F6, vram);
}

// ---- Confirm, cancel, exit ----

inline void place_confirm(GameKitTest &k) {
  // Confirm is tested before cancel, so it wins when both are pressed. The pages written contain a
  // bit of $30 ($51, $62, $A3), so the next call returns at the first test. The sub-choice bit $80
  // is checked before the page compare, which is why pages 5 and 6 leave the menu only with it
  // clear. INC A lets pages 5, 6 and 0 be recognised as 6, 7 and 1. At $85A0 the choices are
  // pushed, pulled and pushed again; each branch then pulls once more, which keeps the stack level
  // for RTS.
  Ops(k, 0x0584D8)
      .lda_d(0x80).and_i8(0x30).bne(0x84EE)
      .at(0x84DE).lda_d(0x6B).ora_d(0x6D).and_i8(0x90).bne(0x84EF)
      .at(0x84E6).lda_d(0x6A).ora_d(0x6C).and_i8(0x40).bne(0x850B)
      .at(0x84EE).rts()
      .at(0x84EF).lda_d(0x85).and_i8(0x01).bne(0x8521)
      .at(0x84F5).lda_d(0x6D).and_i8(0x90).beq(0x8521)
      .at(0x84FB).lda_d(0x80).beq(0x8521)
      .at(0x84FF).cmp_i8(0x01).beq(0x850E)
      .at(0x8503).lda_a(0x007D).beq(0x84EE)
      .at(0x8508).jmp(0x8521)
      .at(0x850B).jmp(0x8586)
      .at(0x850E).lda_a(0x007D).cmp_i8(0x01).beq(0x8521)
      .at(0x8515).lda_a(0x0022).cmp_i8(0x30).bne(0x84EE)
      .at(0x851C).lda_i8(0x01).sta_a(0x007D)
      .at(0x8521).rep(0x30).lda_i16(0x0200).sta_d(0x3C).at(0x8528).jsr(0x8F84)
      .at(0x852B).jsl(0x81CB44)
      .at(0x852F).sep(0x30).lda_d(0x85).and_i8(0x80).bne(0x855A)
      .at(0x8537).rep(0x30).lda_i16(0x002E).at(0x853C).jsl(0x81F5A7)
      .at(0x8540).sep(0x30).lda_d(0x80).inc_a().cmp_i8(0x06).beq(0x85A0)
      .at(0x8549).cmp_i8(0x07).beq(0x85A0)
      .at(0x854D).cmp_i8(0x01).beq(0x857F)
      .at(0x8551).lda_d(0x80).ora_i8(0x60).sta_d(0x80).jmp(0x8585)
      .at(0x855A).rep(0x30).lda_i16(0x002F).at(0x855F).jsl(0x81F5A7)
      .at(0x8563).sep(0x30).lda_d(0x85).and_i8(0x7F).sta_d(0x85).lda_d(0x80).cmp_i8(0x06).beq(0x8578)
      .at(0x8571).lda_i8(0x65).sta_d(0x80).jmp(0x8585)
      .at(0x8578).lda_i8(0x66).sta_d(0x80).jmp(0x8585)
      .at(0x857F).lda_d(0x80).ora_i8(0x51).sta_d(0x80)
      .at(0x8585).rts()
      .at(0x8586).lda_d(0x85).and_i8(0x80).bne(0x859F)
      .at(0x858C).lda_d(0x80).beq(0x859F)
      .at(0x8590).ora_i8(0xA0).sta_d(0x80).rep(0x20).lda_i16(0x002F).at(0x8599).jsl(0x81F5A7)
      .at(0x859D).sep(0x20)
      .at(0x859F).rts()
      .at(0x85A0).lda_d(0x85).pha().and_i8(0x06).sta_a(0x0030).pla().pha().and_i8(0x01).beq(0x85CC)
      .at(0x85AE).stz_d(0x2E).pla().and_i8(0x18).beq(0x85C0)
      .at(0x85B5).cmp_i8(0x08).beq(0x85C5)
      .at(0x85B9).lda_i8(0x06).sta_d(0x2C).jmp(0x85E9)
      .at(0x85C0).stz_d(0x2C).jmp(0x85E9)
      .at(0x85C5).lda_i8(0x02).sta_d(0x2C).jmp(0x85E9)
      .at(0x85CC).pla().and_i8(0x20).bne(0x85D6)
      .at(0x85D1).stz_d(0x2C).jmp(0x85DA)
      .at(0x85D6).lda_i8(0x04).sta_d(0x2C)
      .at(0x85DA).lda_d(0x6B).bne(0x85E5)
      .at(0x85DE).lda_i8(0x04).sta_d(0x2E).jmp(0x85E9)
      .at(0x85E5).lda_i8(0x02).sta_d(0x2E)
      .at(0x85E9).rep(0x20).at(0x85EB).jsl(0x81F4B2)
      .at(0x85EF).sep(0x20).lda_i8(0x06).sta_a(0x0032).lda_i8(0x8F).sta_a(0x0049).stz_a(0x0158).stz_a(0x0159)
      .at(0x8601).rts();
  // The scripted objects ($8EE6-$8FE8) with their slot and record tables.
  tl::place_objects(k);
}

// ---- Cursor and choices ----

// The three code tests of a choice routine at `entry`: forward to `fwd` for
// $04 and $20, back to `back` for $08, else the RTS at entry + 13.
inline Ops &code_tests(Ops &o, uint16_t entry, uint16_t fwd, uint16_t back) {
  // PLA has to come first, so that RTS finds the return address even when no code matches. The
  // compares are exact: $0C, with two of the bits set, does nothing.
  return o.at(entry).pla().cmp_i8(0x04).beq(fwd)
      .at((uint16_t)(entry + 5)).cmp_i8(0x08).beq(back)
      .at((uint16_t)(entry + 9)).cmp_i8(0x20).beq(fwd)
      .at((uint16_t)(entry + 13)).rts();
}

// Each choice routine changes its own field of $85 and moves the cursor $10 lines per step through
// $8844 or $8850. Both steps also request sound $2C, so a wrap made of two steps requests it
// twice.
inline void place_choices(GameKitTest &k) {
  Ops o(k, 0x058730);
  // Each direction passes to the other when its move is impossible, so both simply toggle bit 0.
  code_tests(o, 0x8730, 0x873E, 0x874A)
      .at(0x873E).lda_d(0x85).and_i8(0x01).bne(0x874A)
      .at(0x8744).inc_d(0x85).jsr(0x8844)
      .at(0x8749).rts()
      .at(0x874A).lda_d(0x85).and_i8(0x01).beq(0x873E)
      .at(0x8750).dec_d(0x85).jsr(0x8850)
      .at(0x8755).rts();
  // The field $18 cycles through $00, $08 and $10. Forward from $10 clears it and steps the cursor
  // back twice, from $A0 to $80; back from $00 sets $10 and steps forward twice.
  code_tests(o, 0x8756, 0x8764, 0x8777)
      .at(0x8764).lda_d(0x85).and_i8(0x18).cmp_i8(0x10).beq(0x8795)
      .at(0x876C).lda_d(0x85).clc().adc_i8(0x08).sta_d(0x85).at(0x8773).jsr(0x8844)
      .at(0x8776).rts()
      .at(0x8777).lda_d(0x85).and_i8(0x18).beq(0x8788)
      .at(0x877D).lda_d(0x85).sec().sbc_i8(0x08).sta_d(0x85).at(0x8784).jsr(0x8850)
      .at(0x8787).rts()
      .at(0x8788).lda_d(0x85).ora_i8(0x10).sta_d(0x85).at(0x878E).jsr(0x8844)
      .at(0x8791).jsr(0x8844)
      .at(0x8794).rts()
      .at(0x8795).lda_d(0x85).and_i8(0xE7).sta_d(0x85).at(0x879B).jsr(0x8850)
      .at(0x879E).jsr(0x8850)
      .at(0x87A1).rts();
  // Adding or subtracting $20 follows a test of that bit, so no carry or borrow reaches bits 6 and
  // 7.
  code_tests(o, 0x87A2, 0x87B0, 0x87C1)
      .at(0x87B0).lda_d(0x85).and_i8(0x20).bne(0x87C1)
      .at(0x87B6).lda_d(0x85).clc().adc_i8(0x20).sta_d(0x85).at(0x87BD).jsr(0x8844)
      .at(0x87C0).rts()
      .at(0x87C1).lda_d(0x85).and_i8(0x20).beq(0x87B0)
      .at(0x87C7).lda_d(0x85).sec().sbc_i8(0x20).sta_d(0x85).at(0x87CE).jsr(0x8850)
      .at(0x87D1).rts();
  // The low two bits of $30:67F5 set the range of field $06. When they equal 1, it cycles through
  // 0, 2 and 4, wrapping with two cursor steps. Otherwise forward from 2 falls into the backward
  // branch and back from 0 into the forward one, so it toggles between 0 and 2.
  code_tests(o, 0x87D2, 0x87E0, 0x8806)
      .at(0x87E0).lda_l(0x3067F5).and_i8(0x03).cmp_i8(0x01).bne(0x87F5)
      .at(0x87EA).lda_d(0x85).and_i8(0x06).cmp_i8(0x04).beq(0x8837)
      .at(0x87F2).jmp(0x87FB)
      .at(0x87F5).lda_d(0x85).and_i8(0x06).bne(0x8806)
      .at(0x87FB).lda_d(0x85).clc().adc_i8(0x02).sta_d(0x85).at(0x8802).jsr(0x8844)
      .at(0x8805).rts()
      .at(0x8806).lda_l(0x3067F5).and_i8(0x03).cmp_i8(0x01).bne(0x8819)
      .at(0x8810).lda_d(0x85).and_i8(0x06).beq(0x882A)
      .at(0x8816).jmp(0x881F)
      .at(0x8819).lda_d(0x85).and_i8(0x06).beq(0x87E0)
      .at(0x881F).lda_d(0x85).sec().sbc_i8(0x02).sta_d(0x85).at(0x8826).jsr(0x8850)
      .at(0x8829).rts()
      .at(0x882A).lda_d(0x85).ora_i8(0x04).sta_d(0x85).at(0x8830).jsr(0x8844)
      .at(0x8833).jsr(0x8844)
      .at(0x8836).rts()
      .at(0x8837).lda_d(0x85).and_i8(0xF9).sta_d(0x85).at(0x883D).jsr(0x8850)
      .at(0x8840).jsr(0x8850)
      .at(0x8843).rts()
      // The cursor step pair.
      .at(0x8844).lda_a(0x0301).clc().adc_i8(0x10).sta_a(0x0301).jmp(0x8859)
      .at(0x8850).lda_a(0x0301).sec().sbc_i8(0x10).sta_a(0x0301)
      .at(0x8859).rep(0x20).lda_i16(0x002C).at(0x885E).jsl(0x81F5A7)
      .at(0x8862).sep(0x20).at(0x8864).rts();
  // Left ($02) clears the sub-choice bit $80 and Right ($01) sets it, each moving two sprites by
  // their X bytes at $03F8 and $03FC. The compare is exact, so another button in the same byte
  // blocks the move. If the bit already has the wanted value, the routine returns without a sound.
  Ops(k, 0x058B2C)
      .lda_d(0x80).and_i8(0xF0).bne(0x8B3E)
      .at(0x8B32).lda_d(0x6B).ora_d(0x6D).cmp_i8(0x02).beq(0x8B3F)
      .at(0x8B3A).cmp_i8(0x01).beq(0x8B58)
      .at(0x8B3E).rts()
      .at(0x8B3F).lda_d(0x85).and_i8(0x80).beq(0x8B3E)
      .at(0x8B45).lda_d(0x85).and_i8(0x7F).sta_d(0x85).lda_i8(0x70).sta_a(0x03F8).lda_i8(0x90).sta_a(0x03FC)
      .jmp(0x8B6E)
      .at(0x8B58).lda_d(0x85).and_i8(0x80).bne(0x8B3E)
      .at(0x8B5E).lda_d(0x85).ora_i8(0x80).sta_d(0x85).lda_i8(0x98).sta_a(0x03F8).lda_i8(0xB0).sta_a(0x03FC)
      .at(0x8B6E).rep(0x20).lda_i16(0x002C).at(0x8B73).jsl(0x81F5A7)
      .at(0x8B77).sep(0x20).at(0x8B79).rts();
}

}  // namespace menu_listing
}  // namespace gamekit
