// 65816 listings of the course region grid builder, its cell direction
// routine and the seven shape handlers (banks $01 and $81 are one ROM bank
// of the HiROM board), with the octant angle lookup at $81:F638 and the
// course tables they read. The at() checks pin every block start, call site
// and return instruction to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/angle_listings.h"
#include "tests/game/asset_listings_g3.h"
#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g6.h"

namespace gamekit::g9 {

// Opcodes the kit's assembler has no mnemonic for.
constexpr uint8_t kLdaIndlY = 0xB7, kStaDp = 0x85, kStaAbsX = 0x9D, kLdaAbsY = 0xB9, kTsbDp = 0x04;
constexpr uint8_t kIny = 0xC8, kXba = 0xEB, kAdcAbs = 0x6D, kAdcImm = 0x69, kSbcImm = 0xE9, kSbcAbsX = 0xFD;
constexpr uint8_t kSbcDp = 0xE5, kAdcDp = 0x65, kOraDp = 0x05, kOraImm = 0x09, kPhx = 0xDA, kPlx = 0xFA;
constexpr uint8_t kTay = 0xA8, kTya = 0x98, kLdaLongX = 0xBF, kStaLongX = 0x9F, kLdyDp = 0xA4, kDecDp = 0xC6;
constexpr uint8_t kDey = 0x88, kCpxImm = 0xE0, kBpl = 0x10, kEorImm = 0x49, kJsrIndX = 0xFC, kStyDp = 0x84;
constexpr uint8_t kStxDp = 0x86;

// One shape handler: entry, pass head, cells, pass end, RTS, pass step.
inline void place_shape_handler(Asm &a, int kind) {
  const bool two = kind == 0 || kind >= 10;
  const bool columns = kind >= 10;
  const uint8_t cells = columns ? 0x04 : 0x02;
  // Kind 0 counts cells from $02 and passes from $04, which gives a rectangle. In the other kinds
  // one byte serves as both counts, so each pass is a cell shorter: size 3 in kind 2 gives runs of
  // 3, 2 and 1 cells.
  const uint8_t passes = kind == 0 ? 0x04 : cells;
  const uint16_t entry = a.here16();
  a.sep(0x20).op8(kLdaIndlY, 0x08).op8(kStaDp, 0x02).op(kIny);
  if (two) a.op8(kLdaIndlY, 0x08).op8(kStaDp, 0x04).op(kIny);
  const uint16_t head = a.here16();
  // SEP takes 2 bytes and each size read 5, so the pass head lies 7 or 12 bytes in.
  EXPECT_EQ(head, entry + (two ? 12 : 7));
  // The pass step branches back here with a 16-bit accumulator, so the width must be reset before
  // the 8-bit counts are used.
  a.sep(0x20);
  // The cell count is copied to $00 because the cell loop counts it down to zero, and the next
  // pass needs the size again.
  a.at(head + 2).ldx_dp(0x06).lda_dp(cells).op8(kStaDp, 0x00);
  const uint16_t cell = a.here16();
  a.lda_abs(0x0148).op24(kStaLongX, 0x7F5000);
  if (columns)
    a.txa().clc().op8(kAdcImm, 0x40).tax();
  else if (kind == 4 || kind == 6)
    a.dex();
  else
    a.inx();
  a.op8(kDecDp, 0x00).bne(cell);
  const uint16_t end = a.here16();
  // The branch skips the one-byte RTS to reach the pass step. The handler therefore returns with
  // an 8-bit accumulator, and the caller has to widen it.
  a.op8(kDecDp, passes).bne((uint16_t)(end + 5));
  a.at(end + 4).rts();
  a.at(end + 5).rep(0x20).lda_dp(0x06);
  // A grid row is $40 cells, so $3F moves the start of a pass one row down and one cell left, and
  // $41 one row down and one right. Kinds 6 and 8 subtract, working upwards.
  const uint16_t step = kind == 10 ? 0x3F : kind == 12 ? 0x41 : 0x40;
  if (kind == 6 || kind == 8)
    a.sec().op16(kSbcImm, step);
  else
    a.clc().op16(kAdcImm, step);
  a.op8(kStaDp, 0x06).bra(head);
}

// The handlers' addresses in kind order.
inline const std::vector<uint16_t> &handler_entries() {
  static const std::vector<uint16_t> v = {0xFD6B, 0xFD9C, 0xFDC8, 0xFDF4, 0xFE20, 0xFE4C, 0xFE81};
  return v;
}

inline void place_shape_handlers(GameKitTest &k) {
  Asm a = k.code(0x01FD5D);
  // The kinds are even, so a record's kind byte is itself the byte offset into this word table:
  // kind 4 selects the third word, $FDC8.
  for (uint16_t e : handler_entries()) a.bytes({(uint8_t)e, (uint8_t)(e >> 8)});
  for (int kind = 0; kind <= 12; kind += 2) {
    // Each entry check also proves the length of the handler before it.
    a.at(handler_entries()[kind / 2]);
    place_shape_handler(a, kind);
  }
  a.at(0xFEB6);
}

// $FBB4 and $FD22.
inline void place_grid_builder(GameKitTest &k) {
  Asm a = k.code(0x01FBB4);
  a.rep(0x20).ldx_i16(0x5000).lda_i16(0x007F).ldy_i16(0x1000);
  a.at(0xFBBF).jsl(0x81F5F8);
  // $0E68 picks the source of two long pointers, the shape records at $08 and the target records
  // at $0C. When it is zero, both lie in bank $C6; otherwise three-byte pointers are read at three
  // times $0124.
  a.at(0xFBC3).lda_abs(0x0124).asl_a().tax().lda_abs(0x0E68).bne(0xFBE0);
  a.at(0xFBCD).lda_absx(0xFF9B).op8(kStaDp, 0x08).lda_i16(0x00C6).op8(kStaDp, 0x0A).op8(kStaDp, 0x0E)
      .lda_absx(0xFFCB).op8(kStaDp, 0x0C).bra(0xFBFB);
  a.at(0xFBE0).jsr(0xE64A);
  a.at(0xFBE3);
  for (uint32_t p : {0x08847Bu, 0x08847Du, 0x0884C6u, 0x0884C8u}) {
    const uint8_t dp = p == 0x08847B ? 0x08 : p == 0x08847D ? 0x0A : p == 0x0884C6 ? 0x0C : 0x0E;
    a.op24(kLdaLongX, p).op8(kStaDp, dp);
  }
  a.at(0xFBFB).ldy_i16(0x0000).stz_abs(0x0148);
  a.at(0xFC01).op8(kLdaIndlY, 0x08).and_i16(0x00FF).cmp_i16(0x00FF).beq(0xFC29);
  // The column and row bytes become a cell index of row * 64 + column. For column 5 and row 3 the
  // word is $0305: $0005 goes to $06, and $0300 shifted right twice adds $00C0, giving $00C5.
  a.at(0xFC0B).tax().op(kIny).op8(kLdaIndlY, 0x08).op(kIny).op(kIny).pha().and_i16(0x00FF).op8(kStaDp, 0x06)
      .pla().and_i16(0xFF00).lsr_a().lsr_a().op8(kTsbDp, 0x06);
  a.at(0xFC1F).op16(kJsrIndX, 0xFD5D);
  a.at(0xFC22).rep(0x20).inc_abs(0x0148).bra(0xFC01);
  // $0148 now holds the number of regions. The target loop tests its count after the first pass,
  // so the shape list must hold at least one record.
  a.at(0xFC29).ldx_i16(0x0000).ldy_i16(0x0000).lda_abs(0x0148).op8(kStaDp, 0x00);
  // Target records are three bytes: two coordinates scaled by 8 into $0900 and $0A00, and a byte
  // stored as a word in $0800, which leaves $0801 zero for now.
  a.at(0xFC34).op8(kLdaIndlY, 0x0C).and_i16(0x00FF).asl_a().asl_a().asl_a().op16(kStaAbsX, 0x0900)
      .op8(kLdaIndlY, 0x0C).op(kXba).and_i16(0x00FF).asl_a().asl_a().asl_a().op16(kStaAbsX, 0x0A00)
      .op(kIny).op(kIny).op8(kLdaIndlY, 0x0C).and_i16(0x00FF).op16(kStaAbsX, 0x0800).op(kIny).inx().inx()
      .op8(kDecDp, 0x00).bne(0xFC34);
  // The first target is copied behind the last, at the index where the direction pass below
  // begins.
  a.at(0xFC5C).lda_abs(0x0900).op16(kStaAbsX, 0x0900).lda_abs(0x0A00).op16(kStaAbsX, 0x0A00)
      .lda_abs(0x0124).cmp_i16(0x0014).bcs(0xFCB5);
  // Six-byte records give a start cell, a width and a height. Bit 7 is set over that rectangle,
  // and the region number stays in the low seven bits, which is why later reads mask with $7F.
  a.at(0xFC70).asl_a().clc().op16(kAdcAbs, 0x0124).asl_a().tax()
      .lda_absx(0x80D4).sta_abs(0x014A).lda_absx(0x80D6).op8(kStaDp, 0x06)
      .lda_absx(0x80D8).and_i16(0x00FF).op8(kStaDp, 0x02).lda_absx(0x80D9).and_i16(0x00FF).op8(kStaDp, 0x04)
      .ldx_dp(0x06);
  a.at(0xFC94).op8(kLdyDp, 0x02).sep(0x20);
  a.at(0xFC98).op24(kLdaLongX, 0x7F5000).op8(kOraImm, 0x80).op24(kStaLongX, 0x7F5000).inx().op(kDey).bne(0xFC98);
  a.at(0xFCA6).rep(0x20).lda_dp(0x06).clc().op16(kAdcImm, 0x0040).op8(kStaDp, 0x06).tax().op8(kDecDp, 0x04)
      .bne(0xFC94);
  a.at(0xFCB5).lda_abs(0x0148).asl_a().tax();
  a.at(0xFCBA).lda_absx(0x0900).op8(kStaDp, 0x14).lsr_a().lsr_a().lsr_a().lsr_a().op8(kStaDp, 0x12)
      .sec().op16(kSbcAbsX, 0x0A00).op8(kStaDp, 0x16).asl_a().asl_a().and_i16(0xFFC0).op8(kOraDp, 0x12)
      .op(kPhx).tax().op24(kLdaLongX, 0x7F5000).and_i16(0x007F).asl_a().tax()
      .lda_absx(0x0A00).sec().op8(kSbcDp, 0x16).op(kTay).lda_absx(0x0900).sec().op8(kSbcDp, 0x14).tax();
  a.at(0xFCEB).jsl(0x81F638);
  // Only the high byte of the angle is kept, in the odd byte next to the value in $0800. X counts
  // down by two, and entry 0 is still handled before it turns negative.
  a.at(0xFCEF).op(kPlx).sep(0x20).op(kXba).op16(kStaAbsX, 0x0801).rep(0x20).dex().dex().rel(kBpl, 0xFCBA);
  a.at(0xFCFC).ldx_i16(0x0000);
  // The store below leaves the accumulator 8-bit, so it is widened for every cell.
  a.at(0xFCFF).rep(0x20);
  // A low seven-bit value of $7F means no region, and such a cell keeps whatever $7F:4000 held.
  a.at(0xFD01).op24(kLdaLongX, 0x7F5000).and_i16(0x007F).cmp_i16(0x007F).beq(0xFD19);
  a.at(0xFD0D).asl_a().op(kTay).jsr(0xFD22);
  a.at(0xFD12).sep(0x20).op(kXba).op24(kStaLongX, 0x7F4000);
  a.at(0xFD19).inx().op16(kCpxImm, 0x1000).bne(0xFCFF);
  a.at(0xFD1F).rep(0x20).at(0xFD21).rts();
  // $FD22
  a.at(0xFD22).op16(kLdaAbsY, 0x0900).op8(kStaDp, 0x12).op16(kLdaAbsY, 0x0A00).op8(kStaDp, 0x14)
      .txa().lsr_a().lsr_a().and_i16(0x03F0).clc().op16(kAdcImm, 0x0008).sec().op8(kSbcDp, 0x14)
      .op16(kEorImm, 0xFFFF).inc_a().op8(kStaDp, 0x14).op(kTay)
      .txa().asl_a().asl_a().asl_a().asl_a().and_i16(0x03F0).clc().op16(kAdcImm, 0x0008).sec().op8(kSbcDp, 0x12)
      .op16(kEorImm, 0xFFFF).inc_a().op8(kStaDp, 0x12).op(kPhx).tax();
  // X and Y carry the target minus the centre of the cell. Cell $00C5 is column 5 and row 3, so
  // its centre is 5 * 16 + 8 = 88 and 3 * 16 + 8 = 56. X was pushed because the caller's loop uses
  // it as the cell index.
  a.at(0xFD57).jsl(0x81F638);
  a.at(0xFD5B).op(kPlx).at(0xFD5C).rts();
  a.at(0xFD5D);
}

// Everything the builder reaches: the guarded fill (fill byte given), the
// course-entry offset $E64A, the handlers and the octant angle lookup (its
// angle table at $7F:9000 is the case's to fill).
inline void place_region_grid(GameKitTest &k, uint8_t fill_byte) {
  place_fills(k);
  k.cart.place(0x81F636, {fill_byte});
  // The word tables can be empty because the builder calls only $E64A, which works from $0124
  // alone.
  g6::place_course_words(k, {}, {});
  angles::place_octant_angle(k);
  place_grid_builder(k);
  place_shape_handlers(k);
}

}  // namespace gamekit::g9
