// 65816 listings of the race order pass, the racer look-ups, the course
// words with their indexes and the random-number generator, for the
// synthetic cartridge. The at() checks pin every block start, call site and
// jump to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace g6 {

// Opcodes the kit's assembler has no mnemonic for.
constexpr uint8_t kPhx = 0xDA, kPhy = 0x5A, kPlx = 0xFA, kPly = 0x7A, kIny = 0xC8, kTya = 0x98, kTay = 0xA8;
constexpr uint8_t kXba = 0xEB, kCpyImm = 0xC0, kBitImm = 0x89, kEorImm = 0x49, kEorAbs = 0x4D, kAdcAbs = 0x6D;
constexpr uint8_t kLdxAbsY = 0xBE, kLdyAbsX = 0xBC, kLdaAbsY = 0xB9, kLdxDpY = 0xB6, kLdaLongX = 0xBF;
constexpr uint8_t kLdaDpX = 0xB5, kCmpDpX = 0xD5, kStaDpX = 0x95, kStaAbsY = 0x99, kStaAbsX = 0x9D;
constexpr uint8_t kBmi = 0x30, kBpl = 0x10, kJmpInd = 0x6C, kStxAbs = 0x8E;

// ---- Race order pass, bank $80 ----

inline void place_race_order(GameKitTest &k) {
  k.code(0x809FFF)
      .phb().phk().plb().at(0xA002).jsr(0xA007)
      .at(0xA005).plb().at(0xA006).rtl()
      .at(0xA007).op(kPhx).op(kPhy).ldy_i16(0x0002)
      .at(0xA00C).op(kPhy).at(0xA00D).jsr(0xA027)
      .at(0xA010).op(kPly).op(kIny).op(kIny).op16(kCpyImm, 0x0010).bcc(0xA00C)
      .at(0xA018).op(kPly).op(kPlx).at(0xA01A).rts();
  k.code(0x80A027)
      .op16(kCpyImm, 0x0000).beq(0xA05B)
      .at(0xA02C).op16(kLdxAbsY, 0x010E).beq(0xA05B)
      .at(0xA031).op8(kLdaDpX, 0xC0).op(kPhx).op16(kLdxAbsY, 0x010C).beq(0xA05A)
      .at(0xA039).op8(kCmpDpX, 0xC0).beq(0xA05A)
      .at(0xA03D).bcc(0xA05A)
      .at(0xA03F).op8(kLdaDpX, 0x10).op16(kBitImm, 0x0020).bne(0xA05A)
      .at(0xA046).txa().op16(kStaAbsY, 0x010E).op(kTya).op8(kStaDpX, 0xE6)
      .op(kPlx).txa().op16(kStaAbsY, 0x010C).op(kTya).dec_a().dec_a().op8(kStaDpX, 0xE6).op(kTay)
      .bra(0xA027)
      .at(0xA05A).op(kPlx)
      .at(0xA05B).rts();
}

// ---- Racer look-ups, bank $84 ----

// The ROM's jumps at $D998 and $D9C4 go through this pointer word to a
// recorder that leaves A, X and Y in $0F20-$0F25 and returns far.
constexpr uint16_t kJumpPointer = 0x0F30;
constexpr uint16_t kRecorder = 0xF000;
constexpr uint16_t kSeenA = 0x0F20, kSeenX = 0x0F22, kSeenY = 0x0F24;

// Table words at $84:D99B (eight) and $84:D9CA (as many as given).
inline void place_racer_lookups(GameKitTest &k, const std::vector<uint16_t> &d99b,
                                const std::vector<uint16_t> &d9ca) {
  k.code(0x84D500)
      .ldx_i16(0x000E).lda_i16(0xFFFF)
      .at(0xD506).op16(kStaAbsX, 0x1F3A).dex().rel(kBpl, 0xD506)
      .at(0xD50C).rtl();
  // Three bytes of 3 cycles stand between the look-up and the jump; their
  // result does not outlast PLX.
  Asm a = k.code(0x84D98D);
  a.op(kPhx).op8(kLdxDpY, 0x12).op24(kLdaLongX, 0x84D99B).and_i16(0xFFFF).op(kPlx)
      .at(0xD998).op16(kJmpInd, kJumpPointer)
      .at(0xD99B);
  for (uint16_t w : d99b) a.bytes({(uint8_t)w, (uint8_t)(w >> 8)});
  a.at(0xD9AB).op(kPhy).op(kPhx).op16(kLdaAbsY, 0x00E6).dec_a().dec_a().tax().op16(kLdyAbsX, 0x010E)
      .op8(kLdxDpY, 0x10).rel(kBmi, 0xD9C7)
      .at(0xD9BA).op8(kLdxDpY, 0x12).op24(kLdaLongX, 0x84D9CA).beq(0xD9C7)
      .at(0xD9C2).op(kPlx).op(kPly)
      .at(0xD9C4).op16(kJmpInd, kJumpPointer)
      .at(0xD9C7).op(kPlx).op(kPly).rtl()
      .at(0xD9CA);
  for (uint16_t w : d9ca) a.bytes({(uint8_t)w, (uint8_t)(w >> 8)});
  k.code(0x840000 | kRecorder)
      .sta_l(kSeenA).op16(kStxAbs, kSeenX).sty_abs(kSeenY).rtl();
}

// ---- Course words and indexes, banks $01 and $81 (one ROM bank) ----

inline void place_course_words(GameKitTest &k, const std::vector<uint8_t> &ec1b, const std::vector<uint8_t> &ec2f) {
  k.cart.place(0x01EC1B, ec1b);
  k.cart.place(0x01EC2F, ec2f);
  k.code(0x01EC47)
      .lda_abs(0x0150).asl_a().asl_a().clc().op16(kAdcAbs, 0x0150)
      .at(0xEC50).op16(kAdcAbs, 0x0152)
      .at(0xEC53).tax().lda_absx(0xEC1B).and_i16(0x00FF).sta_abs(0x0124)
      .at(0xEC5D).rts()
      .at(0xEC5E).ldx_abs(0x0124).lda_absx(0xEC2F).and_i16(0x00FF).sta_abs(0x0126)
      .at(0xEC6A).rts();
  k.code(0x01E64A)
      .lda_abs(0x0124).asl_a().clc().op16(kAdcAbs, 0x0124).tax()
      .at(0xE653).rts();
  k.code(0x01E84C)
      .lda_abs(0x0126).lsr_a().clc().op16(kAdcAbs, 0x0126).tax()
      .at(0xE855).rts();
}

// ---- Random-number generator, banks $01 and $81 ----

inline void place_random(GameKitTest &k) {
  k.code(0x01BB70)
      .lda_abs(0x1F26).and_i16(0x00FF).op(kXba)
      .at(0xBB77).op16(kEorAbs, 0x1F26).op(kXba).sta_abs(0x1F26)
      .at(0xBB7E).op(kXba).and_i16(0x00FF).asl_a()
      .at(0xBB83).op16(kEorAbs, 0x1F26).lsr_a().op16(kEorImm, 0xFF80)
      .at(0xBB8A).bcc(0xBB93)
      .at(0xBB8C).op16(kEorImm, 0x8180)
      .at(0xBB8F).sta_abs(0x1F26)
      .at(0xBB92).rtl()
      .at(0xBB93).cmp_i16(0xAA55).bne(0xBB8F)
      .at(0xBB98).stz_abs(0x1F26)
      .at(0xBB9B).rtl();
}

}  // namespace g6
}  // namespace gamekit
