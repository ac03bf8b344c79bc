// 65816 listings of the sound interface for the synthetic cartridge: the
// boot upload, fetch and delay of bank $81, the start-up and state reset,
// the request queue, the per-frame dispatch of banks $00/$80 and the
// sample-set routines of banks $01/$81. The at() checks pin every block
// start and call site to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace snd {

// Opcodes the kit's Asm has no mnemonic for.
constexpr uint8_t kStyDp = 0x84, kStaDp = 0x85, kCpxAbs = 0xEC, kXba = 0xEB, kCpxImm = 0xE0, kRolA = 0x2A;
// An immediate opcode doesn't fix its operand size. The listing picks op8 or op16 to match the
// register width live at that point: ADC # takes one byte in the upload, where A is 8-bit, while
// CPY # takes two because the index registers stay 16-bit.
constexpr uint8_t kAdcImm = 0x69, kCmpAbs = 0xCD, kBvs = 0x70, kLdaIndLY = 0xB7, kIny = 0xC8, kCpyImm = 0xC0;
constexpr uint8_t kIncDp = 0xE6, kStzDp = 0x64, kPhx = 0xDA, kPhy = 0x5A, kPly = 0x7A, kPlx = 0xFA;
constexpr uint8_t kStaAbsX = 0x9D, kTya = 0x98, kRorA = 0x6A, kBitImm = 0x89, kOraImm = 0x09, kAndImm = 0x29;
constexpr uint8_t kTrbAbs = 0x1C, kBmi = 0x30, kBpl = 0x10, kLdyAbsX = 0xBC, kOraDp = 0x05, kStxAbs = 0x8E;
// kJmpAbsX is the indirect form: the CPU jumps to the word stored at operand + X, not to that
// address itself.
constexpr uint8_t kDecAbs = 0xCE, kJmpAbsX = 0x7C, kLdxDp = 0xA6, kCmpImm = 0xC9, kStzAbs = 0x9C;

// Boot upload $81:F504, delay $81:F4FD, fetch $81:F56C.
inline void place_boot(GameKitTest &k) {
  // Needs 16-bit index registers: the loop makes $4000 passes and leaves X at 0. Callers may have
  // A in either width, since no instruction here depends on M.
  Asm d = k.code(0x81F4FD);
  d.ldx_i16(0x4000).at(0xF500).dex().bne(0xF500).at(0xF503).rtl();
  Asm a = k.code(0x81F504);
  // Waits for $BBAA on the ports, then sends blocks read through the 24-bit pointer at $10-$12. A
  // nonzero length makes ROL give 1, and 1 + $7F overflows, so BVS enters the transfer; length 0
  // gives $7F, no overflow, and RTL. XBA parks the running index in the high byte while $F56C
  // fetches data into the low one. After a block the matched compare leaves carry set, so ADC #3
  // adds 4; BEQ repeats it because the next kick must not be 0: $FC gives 0, then 4.
  a.sep(0x20).op8(kStyDp, 0x10).op8(kStaDp, 0x12).ldy_i16(0x0000).ldx_i16(0xBBAA)
      .at(0xF510).op16(kCpxAbs, 0x2140).bne(0xF510)
      .at(0xF515).lda_i8(0xCC)
      .at(0xF517).pha().jsr(0xF56C)
      .at(0xF51B).op(kXba).jsr(0xF56C)
      .at(0xF51F).op(kXba).tax().jsr(0xF56C)
      .at(0xF524).sta_abs(0x2142).jsr(0xF56C)
      .at(0xF52A).sta_abs(0x2143).op16(kCpxImm, 0x0001).lda_i8(0x00).op(kRolA).sta_abs(0x2141)
      .op8(kAdcImm, 0x7F).pla().sta_abs(0x2140)
      .at(0xF53C).op16(kCmpAbs, 0x2140).bne(0xF53C)
      .at(0xF541).rel(kBvs, 0xF544)
      .at(0xF543).rtl()
      .at(0xF544).jsr(0xF56C)
      .at(0xF547).op(kXba).lda_i8(0x00)
      .at(0xF54A).rep(0x20).sta_abs(0x2140).sep(0x20).dex().beq(0xF561)
      .at(0xF554).op(kXba).jsr(0xF56C)
      .at(0xF558).op(kXba)
      .at(0xF559).op16(kCmpAbs, 0x2140).bne(0xF559)
      .at(0xF55E).inc_a().bra(0xF54A)
      .at(0xF561).op16(kCmpAbs, 0x2140).bne(0xF561)
      .at(0xF566).op8(kAdcImm, 0x03).beq(0xF566)
      .at(0xF56A).bra(0xF517)
      .at(0xF56C).op8(kLdaIndLY, 0x10).op(kIny).op16(kCpyImm, 0x8000).bne(0xF579)
      .at(0xF574).op8(kIncDp, 0x12).ldy_i16(0x0000)
      .at(0xF579).rts();
}

// Start-up $xx:F4D9 and state reset $xx:F4B2 in bank b ($01 or $81).
inline void place_startup(GameKitTest &k, uint8_t b) {
  const uint32_t o = (uint32_t)b << 16;
  // Leaves one entry, $1E, in the list at $0E18 with its count $0E0C at 1, for the dispatch to
  // pop. Clearing $0120 lets the next call of $F3AA take its full path again. The 16-bit store to
  // $41 also writes $42, and the STZ then clears $42 and $43.
  k.code(o | 0xF4B2)
      .op16(kStzAbs, 0x0120).lda_i16(0x001E).sta_abs(0x0E18).lda_i16(0x0001).sta_abs(0x0E0C).lda_i16(0x003F)
      .op8(kStaDp, 0x41).op8(kStzDp, 0x42).at(0xF4C8).rtl();
  // A and Y give the upload its stream address, $82:8000. The upload returns with A 8-bit, so REP
  // #$30 must come before the 16-bit immediates that follow.
  k.code(o | 0xF4D9)
      .lda_i16(0x0082).ldy_i16(0x8000).at(0xF4DF).jsl(0x81F504)
      .at(0xF4E3).rep(0x30).jsl(0x81F4FD)
      .at(0xF4E9).lda_i16(0x4020).sta_abs(0x2140).jsl(0x81F4FD)
      .at(0xF4F3).lda_i16(0x4000).sta_abs(0x2140).op16(kStzAbs, 0x0E0C).at(0xF4FC).rts();
}

// Request $81:F5A7 and append $81:F5E2.
inline void place_queue(GameKitTest &k) {
  // PHP comes after the index pushes so that PLP restores the caller's widths before PLY and PLX
  // pull the same sizes. While $0E32 is nonzero the request is dropped and the whole queue
  // emptied.
  k.code(0x81F5A7)
      .op(kPhx).op(kPhy).php().rep(0x30).ldx_abs(0x0E32).bne(0xF5BB)
      .at(0xF5B1).ldy_i16(0x0000).at(0xF5B4).jsr(0xF5E2)
      .at(0xF5B7).plp().op(kPly).op(kPlx).at(0xF5BA).rtl()
      .at(0xF5BB).op16(kStzAbs, 0x0E6A).plp().op(kPly).op(kPlx).at(0xF5C1).rtl();
  // $0E6A is a byte offset, two per entry, so three requests fit: at 4 the third goes to $0E70 and
  // $0E78, and at 6 a fourth is dropped. The dispatch pops from the same end, so the newest
  // request goes out first.
  k.code(0x81F5E2)
      .ldx_abs(0x0E6A).op16(kCpxImm, 0x0006).bcs(0xF5F6)
      .at(0xF5EA).op16(kStaAbsX, 0x0E6C).op(kTya).op16(kStaAbsX, 0x0E74).inx().inx().op16(kStxAbs, 0x0E6A)
      .at(0xF5F6).rts();
}

// Per-frame dispatch $9632 and the one-request send $961B, bank b.
inline void place_dispatch(GameKitTest &k, uint8_t b) {
  // Entered at $9632 or $961B; bit 0 of $34 set means nothing is sent. Normally flags in $00D2 go
  // before those in $00D3, and both before the lists at $0E0C, $0E46 and $0E6A. One flag goes per
  // pass, highest first, and TRB clears just that bit: $00D2 = $90 sends $63 and leaves $10, which
  // sends $60 next. With no list entry, $0E14 is sent if it changed, otherwise 0; the STA between
  // CMP and BNE keeps the flags.
  Asm a = k.code((uint32_t)b << 16 | 0x95E8);
  a.lda_abs(0x0E0C).beq(0x95F4)
      .at(0x95ED).op16(kStzAbs, 0x0E0C).lda_i8(0x16).bra(0x9615)
      .at(0x95F4).lda_abs(0x0E6A).beq(0x9615)
      .at(0x95F9).tax().dex().dex().op16(kStxAbs, 0x0E6A).lda_absx(0x0E6C).bra(0x9615)
      .at(0x9604).lda_abs(0x0E0C).beq(0x9615)
      .at(0x9609).dec_a().sta_abs(0x0E0C).tax().lda_absx(0x0E18).op8(kCmpImm, 0x1E).bne(0x9618)
      .at(0x9615).sta_abs(0x2140)
      .at(0x9618).rep(0x30).rts()
      .at(0x961B).sep(0x20).lda_dp(0x34).op(kRorA).bcs(0x9618)
      .at(0x9622).lda_abs(0x0E6A).beq(0x9615)
      .at(0x9627).dec_a().dec_a().sta_abs(0x0E6A).tax().lda_absx(0x0E6C).bra(0x9615)
      .at(0x9632).sep(0x30).lda_dp(0x34).op(kRorA).bcs(0x9618)
      .at(0x9639).lda_abs(0x0E32).bne(0x9604)
      .at(0x963E).lda_abs(0x0E50).bne(0x95E8)
      .at(0x9643).lda_dp(0x42).sta_abs(0x2142).lda_dp(0x43).sta_abs(0x2143).lda_dp(0x2E).op8(kCmpImm, 0x02)
      .beq(0x9665)
      .at(0x9653).bcs(0x965C)
      .at(0x9655).lda_abs(0x1010).op8(kBitImm, 0x20).beq(0x9675)
      .at(0x965C).lda_abs(0x1110).op8(kBitImm, 0x20).beq(0x9675)
      .at(0x9663).bra(0x966C)
      .at(0x9665).lda_abs(0x1010).op8(kBitImm, 0x20).beq(0x9675)
      .at(0x966C).op16(kStzAbs, 0x00D2).op16(kStzAbs, 0x00D3).jmp(0x974A)
      .at(0x9675).lda_abs(0x00D2).beq(0x96DA)
      .at(0x967A).pha().lda_dp(0x34).op(kRorA).op(kRorA).bcc(0x9688)
      .at(0x9681).pla().op16(kStzAbs, 0x2140).rep(0x30).rts()
      .at(0x9688).pla().op8(kBitImm, 0x80).bne(0x96D3)
      .at(0x968D).op8(kBitImm, 0x40).bne(0x96B9)
      .at(0x9691).op8(kBitImm, 0x20).bne(0x96A0)
      .at(0x9695).op8(kBitImm, 0x10).bne(0x96B2)
      .at(0x9699).lda_i8(0x60).pha().lda_i8(0x08).bra(0x96A5)
      .at(0x96A0).lda_i8(0x5E).pha().lda_i8(0x20)
      .at(0x96A5).pha().lda_dp(0x42).op8(kOraImm, 0x80).op8(kStaDp, 0x42).sta_abs(0x2142).pla().bra(0x96C9)
      .at(0x96B2).lda_i8(0x60).pha().lda_i8(0x10).bra(0x96BE)
      .at(0x96B9).lda_i8(0x5E).pha().lda_i8(0x40)
      .at(0x96BE).pha().lda_dp(0x42).op8(kAndImm, 0x7F).op8(kStaDp, 0x42).sta_abs(0x2142).pla()
      .at(0x96C9).op16(kTrbAbs, 0x00D2).pla().sta_abs(0x2140).rep(0x30).rts()
      .at(0x96D3).lda_i8(0x63).pha().lda_i8(0x80).bra(0x96C9)
      .at(0x96DA).lda_abs(0x00D3).beq(0x974A)
      .at(0x96DF).pha().lda_dp(0x34).op(kRorA).op(kRorA).bcc(0x96ED)
      .at(0x96E6).pla().op16(kStzAbs, 0x2140).rep(0x30).rts()
      .at(0x96ED).pla().rel(kBmi, 0x9710)
      .at(0x96F0).op8(kBitImm, 0x40).bne(0x9729)
      .at(0x96F4).op8(kBitImm, 0x20).bne(0x9717)
      .at(0x96F8).op8(kBitImm, 0x10).bne(0x9730)
      .at(0x96FC).op8(kBitImm, 0x08).bne(0x9709)
      .at(0x9700).lda_i8(0x62).pha().lda_i8(0x04).nop().jmp(0x9740)
      .at(0x9709).lda_i8(0x61).pha().lda_i8(0x08).bra(0x9740)
      .at(0x9710).lda_i8(0x5D).pha().lda_i8(0x80).bra(0x971C)
      .at(0x9717).lda_i8(0x5F).pha().lda_i8(0x20)
      .at(0x971C).pha().lda_dp(0x42).op8(kAndImm, 0x7F).op8(kStaDp, 0x42).sta_abs(0x2142).pla().bra(0x9740)
      .at(0x9729).lda_i8(0x5D).pha().lda_i8(0x40).bra(0x9735)
      .at(0x9730).lda_i8(0x5F).pha().lda_i8(0x10)
      .at(0x9735).pha().lda_dp(0x42).op8(kOraImm, 0x80).op8(kStaDp, 0x42).sta_abs(0x2142).pla()
      .at(0x9740).op16(kTrbAbs, 0x00D3).pla().sta_abs(0x2140).rep(0x30).rts()
      .at(0x974A).lda_dp(0x41).sta_abs(0x2141).ldx_abs(0x0E0C).beq(0x975D)
      .at(0x9754).dex().op16(kStxAbs, 0x0E0C).lda_absx(0x0E18).bra(0x979D)
      .at(0x975D).ldx_abs(0x0E46).beq(0x976B)
      .at(0x9762).dex().op16(kStxAbs, 0x0E46).lda_absx(0x0E48).bra(0x979D)
      .at(0x976B).ldx_abs(0x0E6A).beq(0x9790)
      .at(0x9770).dex().dex().op16(kStxAbs, 0x0E6A).lda_i8(0x80).op16(kLdyAbsX, 0x0E74).rel(kBpl, 0x9782)
      .at(0x977C).lda_dp(0x42).op8(kOraImm, 0x80).bra(0x9786)
      .at(0x9782).lda_dp(0x42).op8(kAndImm, 0x7F)
      .at(0x9786).op8(kStaDp, 0x42).sta_abs(0x2142).lda_absx(0x0E6C).bra(0x979D)
      .at(0x9790).lda_abs(0x0E14).op16(kCmpAbs, 0x0E16).sta_abs(0x0E16).bne(0x979D)
      .at(0x979B).lda_i8(0x00)
      .at(0x979D).op8(kCmpImm, 0x14).beq(0x97A3)
      .at(0x97A1).op8(kOraDp, 0x40)
      .at(0x97A3).sta_abs(0x2140).rep(0x30).at(0x97A8).rts();
}

// Sample-set routines of bank b; the set table entries and per-course
// offsets are the test's to place.
inline void place_sample_sets(GameKitTest &k, uint8_t b) {
  const uint32_t o = (uint32_t)b << 16;
  // $F346 runs on into $F352, which the jump table also enters directly. Together they queue $04
  // at $0E18 and $7C at $0E48; the dispatch looks at $0E0C first, so $04 leaves a pass earlier.
  k.code(o | 0xF346)
      .lda_i16(0x0001).sta_abs(0x0E0C).lda_i16(0x0004).sta_abs(0x0E18)
      .at(0xF352).lda_i16(0x7F00).op8(kStaDp, 0x40).op8(kStzDp, 0x42).lda_i16(0x0001).sta_abs(0x0E46)
      .lda_i16(0x007C).sta_abs(0x0E48).at(0xF365).rts()
      .at(0xF366).rep(0x30).op16(kStzAbs, 0x2140).op16(kStzAbs, 0x2142).at(0xF36E).jsl(0x81F4FD)
      .at(0xF372).rts();
  // $0120 is a latch: the first call through $F3AA decrements it from 0 to $FFFF, and later calls
  // only act when $32 is $0A.
  k.code(o | 0xF3A2)
      .op8(kLdxDp, 0x32).op16(kCpxImm, 0x000A).beq(0xF352)
      .at(0xF3A9).rts()
      .at(0xF3AA).lda_abs(0x0120).bne(0xF3A2)
      .at(0xF3AF).op16(kDecAbs, 0x0120).op16(kStzAbs, 0x0E0C).op16(kStzAbs, 0x0E6A).lda_i16(0x3F00)
      .sta_abs(0x2140).op16(kStzAbs, 0x2142).at(0xF3C1).jsl(0x81F4FD)
      .at(0xF3C5).op8(kLdxDp, 0x32).op16(kJmpAbsX, 0xF3CA);
  // Indexed by $32 as an even byte offset: $0C picks the seventh word, $F3F0. $F412 is a bare RTS,
  // so those entries load nothing. The 30 bytes end right before the code at $F3E8.
  const uint16_t table[15] = {0xF412, 0xF412, 0xF3E8, 0xF40A, 0xF40A, 0xF352, 0xF3F0, 0xF412,
                              0xF412, 0xF412, 0xF412, 0xF40A, 0xF3F8, 0xF412, 0xF412};
  std::vector<uint8_t> words;
  for (uint16_t w : table) {
    words.push_back((uint8_t)w);
    words.push_back((uint8_t)(w >> 8));
  }
  k.cart.place(o | 0xF3CA, words);
  // X is the offset of a three-byte table entry at $F47E, hence multiples of 3; a nonzero $190E
  // turns $1E into $21.
  k.code(o | 0xF3E8)
      .jsr(0xF346).at(0xF3EB).ldx_i16(0x0000).bra(0xF427)
      .at(0xF3F0).jsr(0xF346).at(0xF3F3).ldx_i16(0x0024).bra(0xF427)
      .at(0xF3F8).jsr(0xF346).at(0xF3FB).ldx_i16(0x001E).lda_abs(0x190E).beq(0xF406)
      .at(0xF403).ldx_i16(0x0021)
      .at(0xF406).bra(0xF427);
  // The handlers meet at $F427, which gives up if $0E32 is nonzero. X = $24 reads the address word
  // at $F4A2 and the bank at $F4A4, masked because the load is 16-bit. The upload then reads its
  // stream from $7F:C000, so the call to $84:E09E must come first.
  k.code(o | 0xF40A)
      .jsr(0xF346).at(0xF40D).ldx_i16(0x0003).bra(0xF427)
      .at(0xF412).rts()
      .at(0xF413).ldx_i16(0x001B).bra(0xF427)
      .at(0xF418).lda_abs(0x0E50).bne(0xF463)
      .at(0xF41D).ldx_abs(0x0126).lda_absx(0xF46D).and_i16(0x00FF).tax()
      .at(0xF427).lda_abs(0x0E32).bne(0xF463)
      .at(0xF42C).op16(kLdyAbsX, 0xF47E).lda_absx(0xF480).and_i16(0x00FF).ldx_i16(0xC000).at(0xF438)
      .jsl(0x84E09E)
      .at(0xF43C).sep(0x20).op16(kStzAbs, 0x2143).op16(kStzAbs, 0x2142).op16(kStzAbs, 0x2141)
      .op16(kStzAbs, 0x2140).at(0xF44A).jsl(0x81F4FD)
      .at(0xF44E).lda_i8(0x1F).sta_abs(0x2140).at(0xF453).jsl(0x81F4FD)
      .at(0xF457).ldy_i16(0xC000).lda_i8(0x7F).at(0xF45C).jsl(0x81F504)
      .at(0xF460).jmp(0xF366)
      .at(0xF463).rts();
}

// A block stream: (length, address, data)... then the ending header.
struct Block {
  uint16_t addr;
  // Must not be empty: a zero length is what the upload takes as the ending header.
  std::vector<uint8_t> data;
};
// Builds what $81:F504 reads, words low byte first. One block of AA BB for $0400 with start $0500
// gives 02 00 00 04 AA BB 00 00 00 05.
inline std::vector<uint8_t> block_stream(const std::vector<Block> &blocks, uint16_t start) {
  std::vector<uint8_t> s;
  auto word = [&](uint16_t w) {
    s.push_back((uint8_t)w);
    s.push_back((uint8_t)(w >> 8));
  };
  for (const Block &b : blocks) {
    word((uint16_t)b.data.size());
    word(b.addr);
    s.insert(s.end(), b.data.begin(), b.data.end());
  }
  word(0);
  word(start);
  return s;
}

}  // namespace snd
}  // namespace gamekit
