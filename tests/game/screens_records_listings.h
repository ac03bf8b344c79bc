// 65816 listings of the statistics-screen start-up, the bank-$83 screen,
// the block copies into bank $7F, the battery-RAM record blocks and the
// mode-gated routines, for the synthetic cartridge. The at() checks pin
// every block start, call site and return to its address.
// Banks $01 and $81 are one ROM bank, so a bank-$01 listing serves both.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit::sr {

namespace op {
// The emitter has to match each opcode's operand size: op writes the opcode alone, op8 adds one
// byte, op16 two and op24 three. The immediates here go through op16, so they fit only code that
// runs with a 16-bit accumulator or index at that point.
constexpr uint8_t kOraImm = 0x09, kAdcImm = 0x69, kCpxImm = 0xE0, kCpyImm = 0xC0, kTsbAbs = 0x0C;
constexpr uint8_t kStaDp = 0x85, kAdcDp = 0x65, kStaDpX = 0x95, kStaAbsX = 0x9D, kStaAbsY = 0x99;
constexpr uint8_t kAdcLong = 0x6F, kLdaLongX = 0xBF, kStaLongX = 0x9F, kCmpLongX = 0xDF, kCmpDp = 0xC5;
constexpr uint8_t kIny = 0xC8, kDey = 0x88, kDex = 0xCA, kXba = 0xEB, kPhx = 0xDA, kPlx = 0xFA, kMvn = 0x54;
constexpr uint8_t kBpl = 0x10;
}  // namespace op

// ---- Statistics-screen start-up ($01:E2F3) ----

inline void place_statistics_startup(GameKitTest &k) {
  // The register stores are 16 bits wide and each spills into the next register, so their order
  // matters: $0018 at $4301 also clears $4302, and $7F00 at $4303 sets the source bank in $4304.
  // The DMA thus moves $0800 bytes from $7F:0000 to VRAM word $4000.
  k.code(0x01E2F3)
      .jsr(0xE50D)
      .at(0xE2F6).ldy_i16(0x0BB7).lda_i16(0x00C0).ldx_i16(0x0000).at(0xE2FF).jsl(0x84E09E)
      .at(0xE303).lda_i16(0x4000).sta_abs(0x2116).lda_i16(0x0080).sta_abs(0x2115)
      .lda_i16(0x0001).sta_abs(0x4300).lda_i16(0x0018).sta_abs(0x4301).lda_i16(0x7F00).sta_abs(0x4303)
      .lda_i16(0x0800).sta_abs(0x4305).ldx_i16(0x0001).stx_abs(0x420B)
      .at(0xE32D).ldy_i16(0x1996).lda_i16(0x00C7).ldx_i16(0x0000).at(0xE336).jsl(0x84E09E)
      .at(0xE33A).ldy_i16(0x0B29).lda_i16(0x00C7).ldx_i16(0xC000).at(0xE343).jsl(0x84E09E)
      .at(0xE347).jsr(0xE592)
      .at(0xE34A).jsl(0x85BB35)
      .at(0xE34E).rts();
}

// ---- Bank-$83 screen ----

inline void word_loop(Asm &a, uint16_t head, uint8_t store, uint16_t base, uint16_t end) {
  // Stores A at base+X until X equals `end`, a byte count that must be even and not zero. The
  // caller loads A and X first, and X must be reloaded before the next loop. The body takes ten
  // bytes, so a loop at $FB94 is followed by code at $FB9E.
  a.at(head).op16(store, base).inx().inx().op16(op::kCpxImm, end).bne(head);
}

// $FB76, the vertical-blank hook, on its own.
inline void place_bank83_hook(GameKitTest &k) {
  // The 8-bit store keeps $2101 untouched. REP #$20 then returns with a 16-bit accumulator,
  // whatever width the caller had.
  k.code(0x83FB76).phb().phk().plb().sep(0x20).lda_abs(0x0078).sta_abs(0x2100).rep(0x20).plb().at(0xFB84).rtl();
}

// Stores of $FB85 through a 16-bit index register (abs,X and abs,Y), told
// apart by address, value and routine: the kit's interpreter charges each
// one cycle more than the translation.
inline bool bank83_indexed_store(const Event &e) {
  if (!e.name || strcmp(e.name, "bank_83_FB85_M1X1") != 0) return false;
  const uint16_t a = (uint16_t)e.addr;
  // Compares the value as well, so the STZ stores into $040C to $0411 do not count as indexed
  // ones.
  if (a >= 0x0400 && a < 0x0420) return e.value == 0xAAAA;
  // These are the four fill values. The patches $009C and $009F use plain absolute stores and are
  // left out on purpose.
  if (a >= 0x1800 && a < 0x1860)
    return e.value == 0xFC00 || e.value == 0x00A0 || e.value == 0x00A3 || e.value == 0x0400;
  // The sprite loop starts at Y = $00C0 over base $0200 and writes eight bytes in each of eight
  // passes, hence $02C0 to $02FF. The values come from tables, so any is accepted.
  return a >= 0x02C0 && a < 0x0300;
}

inline void place_bank83_screen(GameKitTest &k) {
  Asm a = k.code(0x83FB04);
  // SEP #$30 makes both widths 8-bit, so $FB85 is entered with M = 1 and X = 1, the variant the
  // event filter names.
  a.phb().phk().plb().sep(0x30)
      .at(0xFB09).jsl(0x8584C5)
      .at(0xFB0D).jsr(0xFB85)
      .at(0xFB10).rep(0x30).plb().at(0xFB13).rtl();
  place_bank83_hook(k);
  a = k.code(0x83FB85);
  a.sep(0x20).lda_i8(0x14).sta_abs(0x212C).rep(0x30).ldx_i16(0x0000).lda_i16(0xAAAA);
  word_loop(a, 0xFB94, op::kStaAbsX, 0x0400, 0x0020);
  // Has to follow the fill, because it clears three of the words just set to $AAAA.
  a.at(0xFB9E).stz_abs(0x040C).stz_abs(0x040E).stz_abs(0x0410).lda_i16(0x00FF).sta_abs(0x0074)
      .lda_i16(0x000F).sta_abs(0x0078).lda_i16(0x000C).sta_abs(0x007A).ldx_i16(0x0000).lda_i16(0xFC00);
  word_loop(a, 0xFBBF, op::kStaAbsX, 0x1800, 0x0010);
  a.at(0xFBC9).ldx_i16(0x0000).lda_i16(0x00A0);
  word_loop(a, 0xFBCF, op::kStaAbsX, 0x1810, 0x0010);
  // Words 2 and 7 of the row at $1810 are replaced after its loop; done earlier, the loop would
  // overwrite them.
  a.at(0xFBD9).lda_i16(0x009C).sta_abs(0x1814).sta_abs(0x181E).ldx_i16(0x0000).lda_i16(0x00A3);
  word_loop(a, 0xFBE8, op::kStaAbsX, 0x1840, 0x0010);
  a.at(0xFBF2).lda_i16(0x009F).sta_abs(0x1844).sta_abs(0x184E).ldx_i16(0x0000).lda_i16(0x0400);
  word_loop(a, 0xFC01, op::kStaAbsX, 0x1850, 0x0010);
  a.at(0xFC0B).lda_i16(0x1C00).sta_abs(0x2116).ldx_i16(0x0000).lda_i16(0x0000);
  a.at(0xFC17).sta_l(0x002118).inx().inx().op16(op::kCpxImm, 0x0800).bne(0xFC17);
  a.at(0xFC22).ldx_i16(0x0000).lda_i16(0x0F0F);
  // $8D is STA absolute without an index: X only counts, and all 512 words go to the port $2118.
  word_loop(a, 0xFC28, 0x8D, 0x2118, 0x0400);
  uint16_t site = 0xFC32;
  for (uint16_t colour : {0x00C1, 0x00D1, 0x00E1, 0x00F1}) {
    // Sources lie 8 bytes apart while colours step by 16: $C1 gives X = $0182, $D1 gives $018A.
    // Each call is nine bytes long, which is the step of `site`.
    a.at(site).ldx_i16((uint16_t)(0x0182 + (colour - 0xC1) / 2)).lda_i16(colour).jsr(0xFC9B);
    site = (uint16_t)(site + 9);
  }
  // X steps through the two word tables and Y through the sprite entries. Each pass writes one
  // entry, then a second with $0800 added to its first word and its second word raised by one.
  a.at(0xFC56).ldx_i16(0x0000).ldy_i16(0x00C0)
      .at(0xFC5C).lda_absx(0xFF7A).op16(op::kStaAbsY, 0x0200).lda_absx(0xFF6A).op16(op::kStaAbsY, 0x0202)
      .at(0xFC68).jsr(0xFCBC)
      .at(0xFC6B).clc().lda_absx(0xFF7A).op16(op::kAdcImm, 0x0800).op16(op::kStaAbsY, 0x0200).lda_absx(0xFF6A)
      .inc_a().op16(op::kStaAbsY, 0x0202)
      .at(0xFC7C).jsr(0xFCBC)
      .at(0xFC7F).inx().inx().op16(op::kCpxImm, 0x0010).bne(0xFC5C)
      .at(0xFC86).lda_i16(0xF038).sta_abs(0x0300).lda_i16(0x08DA).sta_abs(0x0302)
      .at(0xFC92).jsl(0x85BAC8).at(0xFC96).jsl(0x85BAD0)
      .at(0xFC9A).rts();
  // Selects the colour in A, then copies three colours, low byte first, from $7E:3A80+X. Only M is
  // switched, so X and Y stay 16-bit.
  a.at(0xFC9B).sep(0x20).sta_abs(0x2121).ldy_i16(0x0000)
      .at(0xFCA3).op24(op::kLdaLongX, 0x7E3A80).sta_abs(0x2122).inx().op24(op::kLdaLongX, 0x7E3A80)
      .sta_abs(0x2122).inx().op(op::kIny).op16(op::kCpyImm, 0x0003).bne(0xFCA3)
      .at(0xFCB9).rep(0x20).rts()
      .at(0xFCBC).op(op::kIny).op(op::kIny).op(op::kIny).op(op::kIny).at(0xFCC0).rts();
}

// ---- Block copies into bank $7F ($81) ----

inline void course_copy(Asm &a, uint16_t head, uint16_t base, uint8_t src) {
  // XBA and LSR turn a number below 256 into number * 128: 2 gives $0100, plus $7000 is $7100. LSR
  // leaves the carry clear for such numbers, so ADC needs no CLC. MVN copies A+1 = 128 bytes to
  // $7F:DF80 and changes the data bank, hence PHB and PLB.
  a.at(head).lda_abs(0x0124).op(op::kXba).lsr_a().op16(op::kAdcImm, base).tax().ldy_i16(0xDF80).lda_i16(0x007F)
      .phb().at((uint16_t)(head + 0x10)).bytes({op::kMvn, 0x7F, src}).plb().at((uint16_t)(head + 0x14)).rtl();
}

inline void place_block_copies(GameKitTest &k) {
  Asm a = k.code(0x81941C);
  // Zero in $0E68 selects the copy from bank $85, any other value the one from bank $30.
  a.lda_abs(0x0E68).beq(0x9436);
  course_copy(a, 0x9421, 0x7000, 0x30);
  course_copy(a, 0x9436, 0xD000, 0x85);
  // Bit 15 of $1F2A requests the copy and is not cleared here; TSB only adds bit 12. MVN then
  // moves $0C00 bytes.
  k.code(0x81BF65).lda_abs(0x1F2A).rel(op::kBpl, 0xBF7E)
      .at(0xBF6A).lda_i16(0x1000).op16(op::kTsbAbs, 0x1F2A).ldx_i16(0x6000).ldy_i16(0x8000).lda_i16(0x0BFF).phb()
      .at(0xBF7A).bytes({op::kMvn, 0x7F, 0x7F}).plb()
      .at(0xBF7E).rts();
}

// ---- Battery-RAM record blocks ($81) ----

inline void place_record_blocks(GameKitTest &k) {
  // Twenty blocks of 20 bytes: a checksum word, then 18 data bytes. A block whose sum is zero or
  // differs from its word is refilled with six triples $99 $59 $0A, and the sum $05E8 is stored.
  // PHX and PLX keep the block start across the fill.
  k.code(0x81DB5C).phb().phk().plb().lda_i16(0x0000)
      .at(0xDB62).pha().at(0xDB63).jsr(0xDB6F)
      .at(0xDB66).pla().inc_a().cmp_i16(0x0014).bne(0xDB62)
      .at(0xDB6D).plb().at(0xDB6E).rtl()
      .at(0xDB6F).op16(op::kOraImm, 0x1400).at(0xDB72).jsr(0xDF14)
      .at(0xDB75).tax().at(0xDB76).jsr(0xDEF1)
      .at(0xDB79).beq(0xDB82)
      .at(0xDB7B).op24(op::kCmpLongX, 0x306660).bne(0xDB82).at(0xDB81).rts()
      .at(0xDB82).op(op::kPhx).inx().inx().ldy_i16(0x0006).at(0xDB88).jsr(0xDB94)
      .at(0xDB8B).op(op::kPlx).at(0xDB8C).jsr(0xDEF1)
      .at(0xDB8F).op24(op::kStaLongX, 0x306660).at(0xDB93).rts()
      .at(0xDB94).sep(0x20)
      .at(0xDB96).lda_i8(0x99).op24(op::kStaLongX, 0x306660).lda_i8(0x59).op24(op::kStaLongX, 0x306661)
      .lda_i8(0x0A).op24(op::kStaLongX, 0x306662).inx().inx().inx().op(op::kDey).bne(0xDB96)
      .at(0xDBAE).rep(0x20).at(0xDBB0).rts();
  // $DEF1 adds 18 bytes into the word at $02 and loads it last, so Z tells the caller of a zero
  // sum. $DF14 multiplies the two bytes of A; the NOPs give the hardware multiplier its time
  // before $4216 is read.
  k.code(0x81DEF1).op(op::kPhx).inx().inx().stz_dp(0x02).ldy_i16(0x0012).sep(0x20)
      .at(0xDEFB).clc().op24(op::kLdaLongX, 0x306660).op8(op::kAdcDp, 0x02).op8(op::kStaDp, 0x02).lda_i8(0x00)
      .op8(op::kAdcDp, 0x03).op8(op::kStaDp, 0x03).inx().op(op::kDey).bne(0xDEFB)
      .at(0xDF0E).rep(0x20).op(op::kPlx).lda_dp(0x02).at(0xDF13).rts()
      .at(0xDF14).sep(0x20).sta_abs(0x4202).op(op::kXba).sta_abs(0x4203).nop().nop().nop().rep(0x20)
      .lda_abs(0x4216)
      .at(0xDF25).rts();
}

// ---- Mode-gated routines ($81) and the battery-RAM check ($84:E8B9) ----

inline void place_mode_gated(GameKitTest &k) {
  // With selectors 2 and 3 the index is 2 * 8 + 3 = $13, times 16 plus $1880 is $19B0, and the 6
  // lands at $19B8 when D is 0.
  k.code(0x81BF30).lda_dp(0x2C).cmp_i16(0x0004).bne(0xBF64)
      .at(0xBF37).lda_abs(0x0174).cmp_i16(0x0002).bne(0xBF64)
      .at(0xBF3F).jsl(0x84E8B9)
      .at(0xBF43).bcs(0xBF64)
      .at(0xBF45).sep(0x20).lda_l(0x30600E).asl_a().asl_a().asl_a().op24(op::kAdcLong, 0x30600F).rep(0x20)
      .and_i16(0x00FF).asl_a().asl_a().asl_a().asl_a().op16(op::kAdcImm, 0x1880).tax().lda_i16(0x0006)
      .op8(op::kStaDpX, 0x08)
      .at(0xBF64).rts();
  // Returns X = 0 when $2C is 6, otherwise X = 2.
  k.code(0x81C733).ldx_i16(0x0000).lda_dp(0x2C).cmp_i16(0x0006).beq(0xC73F)
      .at(0xC73D).inx().inx()
      .at(0xC73F).rts();
}

// ---- Battery RAM of the running console ----

inline uint8_t *battery() { return g_snes->cart->sram; }
inline uint32_t battery_size() { return g_snes->cart->sram_size; }

// Fills the 2 KiB battery RAM so that the block check $84:E8B9 passes: the
// marker, the two selector bytes, some data and the sum.
inline void make_battery_valid(uint8_t sel0, uint8_t sel1) {
  uint8_t *m = battery();
  // Runs first, since the marker and selectors overwrite part of the pattern.
  for (uint32_t i = 0x008; i < 0x600; i++) m[i] = (uint8_t)(i * 13 + 1);
  m[0x006] = 0x34;
  m[0x007] = 0x12;
  m[0x00E] = sel0;
  m[0x00F] = sel1;
  uint16_t sum = 0;
  // The sum starts at $004, so it leaves out its own word at $002 but takes in the marker and
  // selectors, which must be final by now.
  for (uint32_t i = 0x004; i < 0x600; i += 2) sum = (uint16_t)(sum + (m[i] | m[i + 1] << 8));
  m[0x002] = (uint8_t)sum;
  m[0x003] = (uint8_t)(sum >> 8);
}

}  // namespace gamekit::sr
