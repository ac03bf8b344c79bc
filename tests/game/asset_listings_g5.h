// 65816 listings of the course and screen asset loaders for the synthetic
// cartridge, the callee stand-ins they need, and helpers of their tests.
// The at() checks pin every block start and call site to its address.
//
// Stand-ins (each counts its calls in its own word of $0F10-$0F1F):
// - $01:E84C and $01:E64A, the course index helpers, as their contracts
//   say: X = A = $0126 + ($0126 >> 1), X = A = 3 x $0124.
// - The unpackers $84:E09E and $84:DF38 as their own listings
//   (asset_listings_g3.h); packed() builds a block of literal runs.
// - Far leaves for $85:909B and $85:9799; the course-variant set-up
//   $83:F2C3 as its own listing (listings_g11.h); the block copy $81:941C
//   and the eight-character screen set-up $83:FB04 as their own listings
//   (screens_records_listings.h), the latter over far leaves for the
//   scene routines of bank $85 it calls.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/game/asset_listings_g3.h"
#include "tests/game/listings_g11.h"
#include "tests/game/screens_records_listings.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {

constexpr uint16_t kVariantSetupMark = 0x5E7A; // $0DD0 after $83:F2C3
constexpr uint16_t kTwoKartSetups = 0x0F14;    // $85:909B
constexpr uint16_t kBg1Setups = 0x0F16;        // $85:9799
constexpr uint16_t kEightCharSetups = 0x0F18;  // $85:84C5, the scene set-up $83:FB04 calls first
constexpr uint16_t kSceneBackgrounds = 0x0F1A; // $85:BAC8
constexpr uint16_t kSceneSprites = 0x0F1C;     // $85:BAD0

// The instructions the listings use beyond the kit's assembler.
class G5Asm {
 public:
  explicit G5Asm(Asm a) : a_(a) {}
  // Hands out the held assembler by reference, so anything emitted through it continues at this
  // chain's position.
  Asm &raw() { return a_; }
  // Returns G5Asm, not Asm, to keep the mnemonics below available in the chain.
  G5Asm &at(uint16_t addr) { a_.at(addr); return *this; }
  // Implied.
  G5Asm &op(uint8_t o) { a_.op(o); return *this; }
  G5Asm &phb() { return op(0x8B); }
  G5Asm &phk() { return op(0x4B); }
  G5Asm &plb() { return op(0xAB); }
  G5Asm &pha() { return op(0x48); }
  G5Asm &phx() { return op(0xDA); }
  G5Asm &plx() { return op(0xFA); }
  G5Asm &phy() { return op(0x5A); }
  G5Asm &ply() { return op(0x7A); }
  G5Asm &tdc() { return op(0x7B); }
  G5Asm &tay() { return op(0xA8); }
  G5Asm &tax() { return op(0xAA); }
  G5Asm &tya() { return op(0x98); }
  G5Asm &xba() { return op(0xEB); }
  G5Asm &clc() { return op(0x18); }
  G5Asm &inx() { return op(0xE8); }
  G5Asm &iny() { return op(0xC8); }
  G5Asm &inc_a() { return op(0x1A); }
  G5Asm &asl_a() { return op(0x0A); }
  G5Asm &lsr_a() { return op(0x4A); }
  G5Asm &rts() { return op(0x60); }
  G5Asm &rtl() { return op(0x6B); }
  // Changing the width flags here does not change what the assembler emits: choose the _i8 or _i16
  // immediates by hand to match the current M and X flags.
  G5Asm &rep(uint8_t v) { a_.op8(0xC2, v); return *this; }
  G5Asm &sep(uint8_t v) { a_.op8(0xE2, v); return *this; }
  // Immediates (width as the listing has it).
  G5Asm &lda_i8(uint8_t v) { a_.op8(0xA9, v); return *this; }
  G5Asm &lda_i16(uint16_t v) { a_.op16(0xA9, v); return *this; }
  G5Asm &ldx_i16(uint16_t v) { a_.op16(0xA2, v); return *this; }
  G5Asm &ldy_i16(uint16_t v) { a_.op16(0xA0, v); return *this; }
  G5Asm &and_i8(uint8_t v) { a_.op8(0x29, v); return *this; }
  G5Asm &and_i16(uint16_t v) { a_.op16(0x29, v); return *this; }
  G5Asm &adc_i16(uint16_t v) { a_.op16(0x69, v); return *this; }
  G5Asm &cmp_i8(uint8_t v) { a_.op8(0xC9, v); return *this; }
  G5Asm &cmp_i16(uint16_t v) { a_.op16(0xC9, v); return *this; }
  G5Asm &cpx_i16(uint16_t v) { a_.op16(0xE0, v); return *this; }
  G5Asm &cpy_i16(uint16_t v) { a_.op16(0xC0, v); return *this; }
  // Direct page.
  G5Asm &lda_dp(uint8_t d) { a_.op8(0xA5, d); return *this; }
  G5Asm &ldy_dp(uint8_t d) { a_.op8(0xA4, d); return *this; }
  G5Asm &sta_dp(uint8_t d) { a_.op8(0x85, d); return *this; }
  G5Asm &stx_dp(uint8_t d) { a_.op8(0x86, d); return *this; }
  G5Asm &sty_dp(uint8_t d) { a_.op8(0x84, d); return *this; }
  G5Asm &stz_dp(uint8_t d) { a_.op8(0x64, d); return *this; }
  G5Asm &ora_dp(uint8_t d) { a_.op8(0x05, d); return *this; }
  G5Asm &adc_dp(uint8_t d) { a_.op8(0x65, d); return *this; }
  G5Asm &cmp_dp(uint8_t d) { a_.op8(0xC5, d); return *this; }
  G5Asm &inc_dp(uint8_t d) { a_.op8(0xE6, d); return *this; }
  G5Asm &dec_dp(uint8_t d) { a_.op8(0xC6, d); return *this; }
  G5Asm &lda_ily(uint8_t d) { a_.op8(0xB7, d); return *this; }  // LDA [dp],Y
  G5Asm &sta_ily(uint8_t d) { a_.op8(0x97, d); return *this; }  // STA [dp],Y
  // Absolute, indexed, long.
  G5Asm &lda_abs(uint16_t v) { a_.op16(0xAD, v); return *this; }
  G5Asm &ldx_abs(uint16_t v) { a_.op16(0xAE, v); return *this; }
  G5Asm &ldy_abs(uint16_t v) { a_.op16(0xAC, v); return *this; }
  G5Asm &sta_abs(uint16_t v) { a_.op16(0x8D, v); return *this; }
  G5Asm &stx_abs(uint16_t v) { a_.op16(0x8E, v); return *this; }
  G5Asm &sty_abs(uint16_t v) { a_.op16(0x8C, v); return *this; }
  G5Asm &stz_abs(uint16_t v) { a_.op16(0x9C, v); return *this; }
  G5Asm &adc_abs(uint16_t v) { a_.op16(0x6D, v); return *this; }
  G5Asm &inc_abs(uint16_t v) { a_.op16(0xEE, v); return *this; }
  G5Asm &lda_absx(uint16_t v) { a_.op16(0xBD, v); return *this; }
  G5Asm &ldy_absx(uint16_t v) { a_.op16(0xBC, v); return *this; }
  G5Asm &ldx_absy(uint16_t v) { a_.op16(0xBE, v); return *this; }
  G5Asm &stz_absx(uint16_t v) { a_.op16(0x9E, v); return *this; }
  G5Asm &sta_absy(uint16_t v) { a_.op16(0x99, v); return *this; }
  G5Asm &lda_l(uint32_t v) { a_.op24(0xAF, v); return *this; }
  G5Asm &lda_lx(uint32_t v) { a_.op24(0xBF, v); return *this; }
  G5Asm &sta_lx(uint32_t v) { a_.op24(0x9F, v); return *this; }
  // Control flow.
  G5Asm &bne(uint16_t t) { a_.rel(0xD0, t); return *this; }
  G5Asm &beq(uint16_t t) { a_.rel(0xF0, t); return *this; }
  G5Asm &bcc(uint16_t t) { a_.rel(0x90, t); return *this; }
  G5Asm &bpl(uint16_t t) { a_.rel(0x10, t); return *this; }
  G5Asm &bra(uint16_t t) { a_.rel(0x80, t); return *this; }
  G5Asm &jmp(uint16_t t) { a_.op16(0x4C, t); return *this; }
  G5Asm &jsr(uint16_t t) { a_.op16(0x20, t); return *this; }
  G5Asm &jsl(uint32_t t) { a_.op24(0x22, t); return *this; }

 private:
  Asm a_;
};

inline G5Asm lst(GameKitTest &k, uint32_t pc24) { return G5Asm(k.code(pc24)); }

// ---- Stand-ins ----

// A packed block of literal runs carrying `data`.
inline std::vector<uint8_t> packed(const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out;
  // 32 bytes is the most a short command can carry. A header of n - 1 is at most $1F, so its top
  // three bits stay 0, the unpacker's literal command. 40 bytes become $1F and 32 bytes, $07 and 8
  // bytes, then $FF: 43 in all. Empty data gives just the $FF.
  for (size_t i = 0; i < data.size(); i += 32) {
    const size_t n = data.size() - i < 32 ? data.size() - i : 32;
    out.push_back((uint8_t)(n - 1));
    out.insert(out.end(), data.begin() + (long)i, data.begin() + (long)(i + n));
  }
  out.push_back(0xFF);
  return out;
}

inline void place_stand_ins(GameKitTest &k) {
  // $01:E84C and $01:E64A (the same ROM bytes serve bank $81).
  lst(k, 0x01E84C).lda_abs(0x0126).lsr_a().clc().adc_abs(0x0126).tax().rts();
  // Both helpers yield offsets into tables of 3-byte pointers. $0126 counts in twos, so 6 gives 6
  // + 3 = 9, the fourth entry; $0124 counts in ones, so 4 gives 12.
  lst(k, 0x01E64A).lda_abs(0x0124).asl_a().clc().adc_abs(0x0124).tax().rts();
  place_unpackers(k);
  sr::place_block_copies(k);
  // The course-variant set-up with every member's placement list empty:
  // it leaves only $0DD0 = kVariantSetupMark and $0DD2 = 0.
  g11::place_course_variant(k);
  // The empty list leaves nothing to place, so a test can recognise the call by the mark alone.
  for (uint16_t list : {0xF0BD, 0xF0C1, 0xF0ED, 0xF0FB, 0xF117, 0xF139}) g11::place_list(k, list, {}, kVariantSetupMark);
  k.stub(0x85909B, kTwoKartSetups, true);
  k.stub(0x859799, kBg1Setups, true);
  sr::place_bank83_screen(k);
  k.stub(0x8584C5, kEightCharSetups, true);
  k.stub(0x85BAC8, kSceneBackgrounds, true);
  k.stub(0x85BAD0, kSceneSprites, true);
  // The screen set-ups have translations: the stubs stand in for them.
  k.stand_ins.push_back(0x85909B);
  k.stand_ins.push_back(0x859799);
}

// The course's 128-byte block at $7F:DF80 as $81:941C copies it: from the
// ROM at $85:D000 or, with $0E68 non-zero, from the battery RAM at
// $30:7000 (read through the bus of the console that ran).
inline void expect_course_block(const Outcome &o, uint16_t course, uint16_t source) {
  // A course takes 128 bytes, so course 3 is read from $85:D180 or $30:7180.
  const uint32_t from = (source ? 0x307000u : 0x85D000u) + 128u * course;
  // $7F:DF80 is index $1DF80 because bank $7F is the second 64 KB of work RAM. ASSERT_EQ leaves
  // this helper at the first mismatch, while the calling test carries on.
  for (uint32_t i = 0; i < 128; i++)
    ASSERT_EQ(o.ram[0x1DF80 + i], cpu_read8(&g_cpu, (uint8_t)(from >> 16), (uint16_t)(from + i))) << i;
}

// ---- Mode 7 character expansion ----

inline void place_mode7_chars(GameKitTest &k) {
  // X is the source, Y the destination, both in bank $7F, and A the number of characters. TDC and
  // TAY start the output index at 0 when the direct page is at zero. $0C, the character index,
  // must be 0 before the call because the inner routine derives its first source offset from it.
  lst(k, 0x84E378)
      .stx_dp(0x06).sty_dp(0x09).sta_dp(0x02).phb().sep(0x20).tdc().tay().stz_dp(0x0C).stz_dp(0x0D)
      .lda_i8(0x7F).sta_dp(0x08).sta_dp(0x0B).at(0xE38D).jsr(0xE3C7)
      .at(0xE390).rep(0x20).plb().at(0xE393).rtl();
  // The source opens with 256 bytes, one colour base per character, followed by 32 bytes of pixels
  // for each. A pixel byte holds two pixels, low nibble first, and each is ORed with the base
  // unless it is 0: base $30 with $52 writes $32, $35, and with $50 writes $00, $35. So zero
  // pixels stay zero and a character grows to 64 bytes. The count is decremented as a byte before
  // the test, so a low byte of 0 means 256.
  lst(k, 0x84E3C7)
      .phx().phb().lda_dp(0x08).pha().plb().rep(0x20).lda_dp(0x0C).asl_a().asl_a().asl_a().asl_a().asl_a()
      .adc_dp(0x06).tax().sep(0x20)
      .at(0xE3DB).phy().ldy_dp(0x0C).lda_ily(0x06).sta_dp(0x04).ply().lda_i8(0x20).sta_dp(0x0E)
      .at(0xE3E7).lda_absx(0x0100).and_i8(0x0F).beq(0xE3F0)
      .at(0xE3EE).ora_dp(0x04)
      .at(0xE3F0).sta_ily(0x09).iny().lda_absx(0x0100).lsr_a().lsr_a().lsr_a().lsr_a().beq(0xE3FE)
      .at(0xE3FC).ora_dp(0x04)
      .at(0xE3FE).sta_ily(0x09).iny().inx().dec_dp(0x0E).bne(0xE3E7)
      .at(0xE406).inc_dp(0x0C).dec_dp(0x02).bne(0xE3DB)
      .at(0xE40C).plb().plx().at(0xE40E).rts();
}

// ---- Course tile-map stamps ----

inline void place_stamps(GameKitTest &k) {
  // Does nothing when $32 is $10 or more or $2C is 4. Otherwise it reads 3-byte entries from the
  // course's 128-byte block until an entry's last two bytes are $FFFF. Byte 0 has the shape in
  // bits 0 to 5 and the size in bits 6 and 7; the word is the offset in the map at $7F:0000. $45
  // is shape 5, pointer at $F247, and size 1, width and height at $F386 and $F387. Shapes go
  // through $1800, $FF cells leave the map as it is, and each row is $80 further on.
  lst(k, 0x84F147)
      .lda_dp(0x32).cmp_i16(0x0010).bcc(0xF14F)
      .at(0xF14E).rtl()
      .at(0xF14F).phb().phk().plb().lda_dp(0x2C).cmp_i16(0x0004).bne(0xF15B)
      .at(0xF159).plb().rtl()
      .at(0xF15B).lda_l(0x000124).xba().lsr_a().sta_dp(0x11).ldx_abs(0x0E68).clc().beq(0xF16F)
      .at(0xF169).adc_i16(0x7000).jmp(0xF172)
      .at(0xF16F).adc_i16(0xD000)
      .at(0xF172).sta_abs(0x0011).stz_abs(0x000E).sep(0x20).lda_i8(0x7F).sta_dp(0x10).rep(0x20)
      .lda_abs(0x0E68).sep(0x20).beq(0xF18C)
      .at(0xF187).lda_i8(0x30).jmp(0xF18E)
      .at(0xF18C).lda_i8(0x85)
      .at(0xF18E).sta_dp(0x13).stz_dp(0x00).stz_dp(0x01).stz_dp(0x02).stz_dp(0x03).ldx_i16(0x0000)
      .at(0xF19B).stz_absx(0x1800).inx().cpx_i16(0x0020).bne(0xF19B)
      .at(0xF1A4).rep(0x20).stz_dp(0x14).stz_dp(0x0C).stz_dp(0x04).stz_dp(0x06).ldy_dp(0x00).iny()
      .lda_ily(0x11).cmp_i16(0xFFFF).beq(0xF235)
      .at(0xF1B8).sta_abs(0x0008).ldy_dp(0x00).sep(0x20).lda_ily(0x11).sta_dp(0x02).rep(0x20).tya()
      .inc_a().inc_a().inc_a().sta_dp(0x00).lda_dp(0x02).and_i16(0x003F).asl_a().tax().lda_absx(0xF23D)
      .tax().ldy_i16(0x0000).sep(0x20)
      .at(0xF1DB).lda_absx(0x0000).sta_absy(0x1800).inx().iny().cpy_i16(0x0020).bne(0xF1DB)
      .at(0xF1E8).rep(0x20).lda_dp(0x02).clc().lsr_a().lsr_a().lsr_a().lsr_a().lsr_a().and_i16(0x0006)
      .tax().sep(0x20).lda_absx(0xF384).sta_dp(0x04).lda_absx(0xF385).sta_dp(0x06).ldx_i16(0x0000)
      .at(0xF205).ldy_dp(0x08)
      .at(0xF207).lda_absx(0x1800).cmp_i8(0xFF).beq(0xF210)
      .at(0xF20E).sta_ily(0x0E)
      .at(0xF210).iny().inx().lda_dp(0x14).inc_a().sta_dp(0x14).cmp_dp(0x04).bne(0xF207)
      .at(0xF21B).lda_dp(0x0C).inc_a().sta_dp(0x0C).cmp_dp(0x06).beq(0xF1A4)
      .at(0xF224).stz_dp(0x14).rep(0x20).lda_dp(0x08).clc().adc_i16(0x0080).sta_dp(0x08).sep(0x20).jmp(0xF205)
      .at(0xF235).rep(0x30).plb().at(0xF238).jsl(0x81941C)
      .at(0xF23C).rtl();
}

// ---- Course graphics sequence ----

inline void place_course_graphics(GameKitTest &k) {
  // The groups run in this order because they share buffers in bank $7F. $E631 unpacks and uploads
  // the characters and tile maps; then $E63F unpacks the course map over $7F:C000 and $7F:0000,
  // stamps it and uploads it. Stamping has to come between unpack and upload, or the stamps would
  // miss VRAM. $E72E comes last and writes to bank $7E through the other unpacker.
  lst(k, 0x01E627).jsr(0xE631).at(0xE62A).jsr(0xE63F).at(0xE62D).jsr(0xE72E).at(0xE630).rts()
      .at(0xE631).jsr(0xE68E).at(0xE634).jsr(0xE6D4).at(0xE637).jsr(0xE769).at(0xE63A).jsl(0x83F2C3)
      .at(0xE63E).rts()
      .at(0xE63F).jsr(0xE745).at(0xE642).jsl(0x84F147).at(0xE646).jsr(0xE7B5).at(0xE649).rts();
  // Mode 7 keeps characters in the high bytes of VRAM words and the map in the low bytes, so
  // transfers go to $19 with $2115 = $80 or to $18 with $2115 = 0. $E68E expands $40 characters to
  // $1000 bytes for words $3000-$3FFF; $E6D4 expands $C0 to $3000 bytes, which $E769 sends to
  // words $0000-$2FFF. $E6D4 reuses $7F:C000 once the expansion has read it. $E745 unpacks twice,
  // since the course map is itself a packed block: first to $7F:C000, then from there to $7F:0000.
  lst(k, 0x01E68E).jsr(0xE6B9)
      .at(0xE691).lda_i16(0x0080).sta_abs(0x2115).lda_i16(0x3000).sta_abs(0x2116).stz_abs(0x4300)
      .lda_i16(0x0019).sta_abs(0x4301).lda_i16(0x7F70).sta_abs(0x4303).lda_i16(0x1000).sta_abs(0x4305)
      .lda_i16(0x0001).sta_abs(0x420B).at(0xE6B8).rts()
      .at(0xE6B9).ldy_i16(0x0000).lda_i16(0x00C4).ldx_i16(0x0000).at(0xE6C2).jsl(0x84E09E)
      .at(0xE6C6).ldx_i16(0x0000).ldy_i16(0x7000).lda_i16(0x0040).at(0xE6CF).jsl(0x84E378)
      .at(0xE6D3).rts()
      .at(0xE6D4).jsr(0xE84C)
      .at(0xE6D7).lda_lx(0x81EBA3).tay().lda_lx(0x81EBA5).and_i16(0x00FF).ldx_i16(0xC000).jsl(0x84E09E)
      .at(0xE6EA).ldx_i16(0xC000).ldy_i16(0x4000).lda_i16(0x00C0).jsl(0x84E378)
      .at(0xE6F7).jsr(0xE84C)
      .at(0xE6FA).lda_lx(0x81EBEB).tay().lda_lx(0x81EBED).and_i16(0x00FF).ldx_i16(0xC800).jsl(0x84E09E)
      .at(0xE70D).lda_i16(0x00C1).ldy_i16(0x12F8).ldx_i16(0xD000).jsl(0x84E09E)
      .at(0xE71A).jsr(0xE84C)
      .at(0xE71D).lda_lx(0x81EC03).tay().lda_lx(0x81EC05).ldx_i16(0xC000).jsl(0x84E09E)
      .at(0xE72D).rts()
      .at(0xE72E).jsr(0xE84C)
      .at(0xE731).lda_lx(0x81EBBB).tay().lda_lx(0x81EBBD).and_i16(0x00FF).ldx_i16(0x3A80).jsl(0x84DF38)
      .at(0xE744).rts()
      .at(0xE745).jsr(0xE64A)
      .at(0xE748).lda_lx(0x81EB5B).tay().lda_lx(0x81EB5D).and_i16(0x00FF).ldx_i16(0xC000).jsl(0x84E09E)
      .at(0xE75B).ldy_i16(0xC000).lda_i16(0x007F).ldx_i16(0x0000).jsl(0x84E09E)
      .at(0xE768).rts()
      .at(0xE769).lda_i16(0x0080).sta_abs(0x2115).stz_abs(0x2116).stz_abs(0x4300).lda_i16(0x0019)
      .sta_abs(0x4301).lda_i16(0x7F40).sta_abs(0x4303).lda_i16(0x3000).sta_abs(0x4305).lda_i16(0x0001)
      .sta_abs(0x420B).lda_i16(0x7000).sta_abs(0x2116).lda_i16(0x1801).sta_abs(0x4300).stz_abs(0x4302)
      .lda_i16(0x7FC8).sta_abs(0x4303).lda_i16(0x1000).sta_abs(0x4305).lda_i16(0x0001).sta_abs(0x420B)
      .at(0xE7AE).jsr(0xE7DA)
      .at(0xE7B1).jsr(0xE7F6)
      .at(0xE7B4).rts()
      .at(0xE7B5).lda_i16(0x0000).sta_abs(0x4300).sta_abs(0x2115).sta_abs(0x2116).lda_i16(0x0018)
      .sta_abs(0x4301).lda_i16(0x7F00).sta_abs(0x4303).lda_i16(0x4000).sta_abs(0x4305).lda_i16(0x0001)
      .sta_abs(0x420B).at(0xE7D9).rts()
      .at(0xE7DA).lda_i16(0x0080).sta_abs(0x2115).lda_i16(0x1801).sta_abs(0x4300).stz_abs(0x4302)
      .ldx_i16(0x0600).lda_i16(0x7800).ldy_i16(0xC000).at(0xE7F2).jsr(0xE836)
      .at(0xE7F5).rts()
      .at(0xE7F6).lda_i16(0x0080).sta_abs(0x2115).lda_i16(0x1801).sta_abs(0x4300).stz_abs(0x4302)
      .ldx_i16(0x0300).lda_i16(0x7C00).ldy_i16(0xC100).at(0xE80E).jsr(0xE836)
      .at(0xE811).ldx_i16(0x0100).lda_i16(0x7D80).ldy_i16(0xC000).jsr(0xE836)
      .at(0xE81D).ldx_i16(0x0100).lda_i16(0x7E00).ldy_i16(0xC500).jsr(0xE836)
      .at(0xE829).ldx_i16(0x0100).lda_i16(0x7E80).ldy_i16(0xC400).jsr(0xE836)
      .at(0xE835).rts()
      .at(0xE836).sty_abs(0x4302).sta_abs(0x2116).lda_i16(0x007F).sta_abs(0x4304).stx_abs(0x4305)
      .lda_i16(0x0001).sta_abs(0x420B).at(0xE84B).rts();
}

// ---- Course-selected loaders ----

inline void place_course_selected(GameKitTest &k) {
  // Two cases are redirected. $0126 = $0E stores $0C in $0E30 but keeps its own table offset.
  // $0124 = $13 stores 2 and sets X to 3, the offset $E84C gives for $0126 = 2. X is loaded with 1
  // again after the unpack because it held the output address; it then serves as both the DMA mode
  // and the start bit. The transfers send $560 bytes to VRAM $4C00 and $160 bytes to $4F00.
  lst(k, 0x01E970).jsr(0xE84C)
      .at(0xE973).ldy_abs(0x0126).cpy_i16(0x000E).bne(0xE97E)
      .at(0xE97B).ldy_i16(0x000C)
      .at(0xE97E).sty_abs(0x0E30).ldy_abs(0x0124).cpy_i16(0x0013).bne(0xE992)
      .at(0xE989).ldy_i16(0x0002).sty_abs(0x0E30).ldx_i16(0x0003)
      .at(0xE992).ldy_absx(0xEBD3).lda_absx(0xEBD5).and_i16(0x00FF).ldx_i16(0x4000).at(0xE99E).jsl(0x84E09E)
      .at(0xE9A2).lda_i16(0x0080).sta_abs(0x2115).lda_i16(0x4C00).sta_abs(0x2116).ldx_i16(0x0001)
      .stx_abs(0x4300).lda_i16(0x0018).sta_abs(0x4301).lda_i16(0x7F40).sta_abs(0x4303).lda_i16(0x0560)
      .sta_abs(0x4305).stx_abs(0x420B).lda_i16(0x4F00).sta_abs(0x2116).lda_i16(0x4600).sta_abs(0x4302)
      .lda_i16(0x007F).sta_abs(0x4304).lda_i16(0x0160).sta_abs(0x4305).stx_abs(0x420B).at(0xE9E4).rts();
  // Builds 256 bytes at $0B00 from one unpacked block. The first $C0 start at an offset looked up
  // by $0126; the last $40 come from the start of the block whatever the course. Y runs on through
  // both loops, so only X is reset between them.
  lst(k, 0x01EB11).ldy_i16(0xFDBA).lda_i16(0x0087).ldx_i16(0x0000).at(0xEB1A).jsl(0x84E09E)
      .at(0xEB1E).ldy_abs(0x0126).ldx_absy(0xEB4B).ldy_i16(0x0000).sep(0x20)
      .at(0xEB29).lda_lx(0x7F0000).sta_absy(0x0B00).inx().iny().cpy_i16(0x00C0).bne(0xEB29)
      .at(0xEB37).ldx_i16(0x0000)
      .at(0xEB3A).lda_lx(0x7F0000).sta_absy(0x0B00).inx().iny().cpy_i16(0x0100).bcc(0xEB3A)
      .at(0xEB48).rep(0x20).at(0xEB4A).rts();
}

// ---- Screen asset loaders ----

inline void place_screen_loaders(GameKitTest &k) {
  // The entries at $E126 and $E12E unpack the same block to $7F:C000 before calling their own
  // screen set-up. $E136 instead unpacks to $7E:3B80, through $84:DF38, before its set-up.
  lst(k, 0x01E10A).ldy_i16(0x1996).lda_i16(0x00C7).ldx_i16(0x0000).at(0xE113).jsl(0x84E09E).at(0xE117).rts()
      .at(0xE118).ldy_i16(0x0B29).lda_i16(0x00C7).ldx_i16(0xC000).at(0xE121).jsl(0x84E09E).at(0xE125).rts()
      .at(0xE126).jsr(0xE118).at(0xE129).jsl(0x85909B).at(0xE12D).rts()
      .at(0xE12E).jsr(0xE118).at(0xE131).jsl(0x859799).at(0xE135).rts()
      .at(0xE136).jsr(0xE66C).at(0xE139).jsl(0x83FB04).at(0xE13D).rts();
  lst(k, 0x01E66C).ldy_i16(0x1F7F).lda_i16(0x00C3).ldx_i16(0x3B80).at(0xE675).jsl(0x84DF38).at(0xE679).rts();
}

// The loaders call one another across these listings, for example $E63F into the stamps and $E6D4
// into the character expansion, so a test of the whole sequence needs them all placed. Packed
// blocks and pointer entries are left to the test.
inline void place_asset_loaders(GameKitTest &k) {
  place_stand_ins(k);
  place_mode7_chars(k);
  place_stamps(k);
  place_course_graphics(k);
  place_course_selected(k);
  place_screen_loaders(k);
}

// ---- Test helpers ----

// Places bytes at a cartridge address.
inline void rom_bytes(GameKitTest &k, uint32_t at, const std::vector<uint8_t> &bytes) { k.cart.place(at, bytes); }
// A 3-byte pointer entry (address, bank) at a cartridge address.
inline void rom_pointer(GameKitTest &k, uint32_t at, uint32_t target) {
  // Low byte, high byte, bank, the order the loaders read: $C41234 is stored as $34 $12 $C4.
  k.cart.place(at, {(uint8_t)target, (uint8_t)(target >> 8), (uint8_t)(target >> 16)});
}



}  // namespace gamekit
