// 65816 listings of the call thunks, the node list, the raster split chain,
// the screen bring-up and the bank-$84 screen reset and layouts, for the
// synthetic cartridge, with the frame-core and word-fill routines they call. The at() checks pin every block start, call site and
// return instruction to its address. Callees that are not translated are
// stubs that leave what they saw in the words $0F10-$0F1F.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/asset_listings_g3.h"
#include "tests/game/asset_listings_g4.h"
#include "tests/game/frame_core_listings.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {

// Opcodes the kit's assembler has no mnemonic for.
constexpr uint8_t kJsrAbsX = 0xFC;   // JSR (abs,X)
constexpr uint8_t kJmpInd = 0x6C;    // JMP (abs)
constexpr uint8_t kPhy = 0x5A;
constexpr uint8_t kPly = 0x7A;
constexpr uint8_t kTay = 0xA8;
constexpr uint8_t kStaDp = 0x85;
constexpr uint8_t kStaDpX = 0x95;
constexpr uint8_t kStyDpX = 0x94;
constexpr uint8_t kStxDpY = 0x96;
constexpr uint8_t kLdaDpX = 0xB5;
constexpr uint8_t kLdaAbsY = 0xB9;
constexpr uint8_t kStaAbsX = 0x9D;
constexpr uint8_t kStzAbsX = 0x9E;
constexpr uint8_t kBitAbs = 0x2C;
constexpr uint8_t kDecAbs = 0xCE;
constexpr uint8_t kBpl = 0x10;
constexpr uint8_t kCmpImm = 0xC9;
constexpr uint8_t kCpxImm = 0xE0;
constexpr uint8_t kAndImm = 0x29;
constexpr uint8_t kStyAbs = 0x8C;
constexpr uint8_t kLdxAbs = 0xAE;

// What the stubs record.
constexpr uint16_t kSeenX = 0x0F10;
constexpr uint16_t kSeenY = 0x0F12;
constexpr uint16_t kSeenA = 0x0F14;
constexpr uint16_t kSeenDb = 0x0F16;
constexpr uint16_t kStubCalls = 0x0F18;

// A far stub that records X, Y, A (16 bits) and counts its calls.
inline void far_recorder(GameKitTest &k, uint32_t pc24) {
  k.code(pc24).stx_abs(kSeenX).op16(kStyAbs, kSeenY).sta_abs(kSeenA).inc_abs(kStubCalls).rtl();
}

// ---- Call thunks, delayed jump, node list ----

inline void place_thunks(GameKitTest &k) {
  k.code(0x00BA28)
      .phb().phk().plb().stx_abs(0x1F28).ldx_i16(0x1F28).at(0xBA31).op16(kJsrAbsX, 0x0000)
      .at(0xBA34).plb().at(0xBA35).rtl()
      .at(0xBA36).phb().phk().plb().at(0xBA39).op16(kJsrAbsX, 0x0000)
      .at(0xBA3C).plb().at(0xBA3D).rtl();
  k.code(0x00B91B)
      .ldx_i16(0x8179).at(0xB91E).jsl(0x81CC26)
      .at(0xB922).rts();
  k.code(0x00B92D)
      .lda_abs(0x1EF6).beq(0xB93D)
      .at(0xB932).lda_abs(0x0FA8).beq(0xB93A)
      .at(0xB937).dec_a().bne(0xB937)
      .at(0xB93A).op16(kJmpInd, 0x1EF6)
      .at(0xB93D).rts()
      .at(0xB93E).jsl(0x8194C2)
      .at(0xB942).rts();
  k.code(0x00C25A)
      .beq(0xC266)
      .at(0xC25C).op(kPhy).ldy_i16(0x00B0).op8(kStaDpX, 0x04).at(0xC262).jsr(0xC279)
      .at(0xC265).op(kPly)
      .at(0xC266).rtl();
  k.code(0x00C279)
      .op(kPhy).op16(kLdaAbsY, 0x0002).op8(kStxDpY, 0x02).op(kTay).op16(kLdaAbsY, 0x0000).op8(kStxDpY, 0x00)
      .op8(kStaDpX, 0x00).op8(kStyDpX, 0x02).op(kPly)
      .at(0xC28A).rts();
  // The far callees of the stubs: a recorder for the bank-$81 thunk, the
  // word-fill routines with an empty ROM list.
  far_recorder(k, 0x81CC26);
  place_word_fills(k);
  k.cart.place(0x8194CE, {0x00, 0x00});
}

// ---- Raster split ----

inline void place_raster_split(GameKitTest &k) {
  k.code(0x008B1E)
      .jsr(0x8B22)
      .at(0x8B21).rtl()
      .at(0x8B22).lda_i8(0x02).op8(kStaDp, 0xD0).lda_i8(0xC0).op8(kStaDp, 0xD4).op8(kStaDp, 0xD6)
      .lda_i8(0xB1).sta_abs(0x4200).lda_i8(0x6B).sta_abs(0x4209)
      .at(0x8B36).rts()
      // State 2, line 107.
      .at(0x8B37).ldx_i8(0x0A).ldy_i8(0x80).lda_i8(0x40)
      .at(0x8B3D).op16(kBitAbs, 0x4212).beq(0x8B3D)
      .at(0x8B42).op16(kStyAbs, 0x2100).stx_abs(0x2101).lda_i8(0x72).sta_abs(0x4209).lda_dp(0xD6).sta_abs(0x211A)
      .lda_i8(0x04).op8(kStaDp, 0xD0).lda_abs(0x0FDA).beq(0x8B67)
      .at(0x8B5B).stz_abs(0x2121).sta_abs(0x2122).lda_abs(0x0FDB).sta_abs(0x2122)
      .at(0x8B67).jsr(0x8709)
      .at(0x8B6A).ldx_i8(0x01).at(0x8B6C).jsr(0x8BBF)
      .at(0x8B6F).jsr(0x947A)
      .at(0x8B72).rts()
      // State 4, line 114.
      .at(0x8B73).op16(kLdxAbs, 0x0161).lda_i8(0x40)
      .at(0x8B78).op16(kBitAbs, 0x4212).beq(0x8B78)
      .at(0x8B7D).stx_abs(0x2100).lda_i8(0x08).op8(kStaDp, 0xD0).lda_i8(0xD3).sta_abs(0x4209)
      .at(0x8B89).rts();
  // State 8, line 211, and state 10, line 219.
  k.code(0x008B8F)
      .lda_i8(0x0A).op8(kStaDp, 0xD0).lda_i8(0xDB).sta_abs(0x4209).op16(kDecAbs, 0x0E8C)
      .at(0x8B9B).rts()
      .at(0x8B9C).ldx_i8(0x80).lda_i8(0x40)
      .at(0x8BA0).op16(kBitAbs, 0x4212).beq(0x8BA0)
      .at(0x8BA5).stx_abs(0x2100).stz_abs(0x420C).lda_i8(0x02).op8(kStaDp, 0xD0).lda_i8(0x6B).sta_abs(0x4209)
      .rep(0x30).at(0x8BB6).jsr(0x946E)
      .at(0x8BB9).jsr(0x83C9)
      .at(0x8BBC).sep(0x30)
      .at(0x8BBE).rts()
      // Colour math of one half.
      .at(0x8BBF).lda_absx(0x016A).sta_abs(0x2131).lda_absx(0x016C).sta_abs(0x2132).lda_absx(0x016E)
      .sta_abs(0x2132).lda_absx(0x0170).sta_abs(0x2132).lda_absx(0x0108).sta_abs(0x2125).lda_absx(0x014E)
      .sta_abs(0x212E).lda_absx(0x017A).sta_abs(0x2130)
      .at(0x8BE9).rts();
  // Lower-half scroll registers, then the BG2 scroll table.
  Asm a = k.code(0x008709);
  a.ldx_i8(0x04).lda_dp(0xA6).op8(kCmpImm, 0x02).bne(0x8715)
      .at(0x8711).lda_i8(0x60).bra(0x8718)
      .at(0x8715).lda_absx(0x8775)
      .at(0x8718).sta_abs(0x2110).stz_abs(0x2110);
  const uint8_t groups[] = {0x4C, 0x52, 0x58, 0x5E, 0x64, 0x6A, 0x70, 0x76};
  const uint16_t regs[] = {0x210D, 0x210E, 0x211F, 0x2120, 0x2111, 0x2112, 0x2113, 0x2114};
  for (int i = 0; i < 8; i++) {
    a.op8(kLdaDpX, groups[i]).sta_abs(regs[i]).op8(kLdaDpX, (uint8_t)(groups[i] + 1)).sta_abs(regs[i]);
    if (regs[i] == 0x2120) a.stz_abs(0x210F).stz_abs(0x210F);
  }
  a.at(0x8774).rts();
  a.bytes({0x11, 0x22, 0x33, 0x44, 0x3C});  // $8775-$8779: entry 4 is $3C
}

// ---- Screen bring-up ----

inline void place_bring_up(GameKitTest &k) {
  Asm a = k.code(0x008BEA);
  a.phb().phk().plb().sep(0x30).lda_i8(0x02).sta_abs(0x2101);
  for (uint16_t r : {0x2106, 0x2123, 0x2124, 0x2125}) a.stz_abs(r);
  a.lda_i8(0x10).sta_abs(0x212C).sta_abs(0x212D);
  for (uint16_t r : {0x212E, 0x212F, 0x2133, 0x2130, 0x2131, 0x2132}) a.stz_abs(r);
  a.rep(0x30).lda_i16(0x0080).sta_abs(0x2115).lda_i16(0x4000).sta_abs(0x2116).ldx_i16(0x0001)
      .lda_i16(0x1801).sta_abs(0x4300).lda_i16(0xC500).sta_abs(0x4302).lda_i16(0x0084).sta_abs(0x4304)
      .lda_i16(0x0400).sta_abs(0x4305).stx_abs(0x420B)
      .ldy_i16(0x1313).lda_i16(0x00C4).ldx_i16(0x3A80).at(0x8C4F).jsl(0x84DF38)
      .at(0x8C53).jsr(0x8413)
      .at(0x8C56).jsr(0xB93E)
      .at(0x8C59).ldx_i16(0x0000)
      .at(0x8C5C).lda_absx(0x8C7D).op16(kStaAbsX, 0x0200).inx().inx().op16(kCpxImm, 0x0010).bne(0x8C5C)
      .at(0x8C69).lda_i16(0x55AA).sta_abs(0x0400).at(0x8C6F).jsr(0x946E)
      .at(0x8C72).sep(0x20).lda_i8(0x0F).sta_abs(0x2100).rep(0x30).plb()
      .at(0x8C7C).rtl();
  // The four sprite entries that follow the routine.
  a.at(0x8C7D).bytes({0x10, 0x20, 0x01, 0x30, 0x40, 0x50, 0x02, 0x31, 0x70, 0x80, 0x03, 0x32, 0xA0, 0xB0, 0x04, 0x33});
  // 1024 bytes of sprite tiles.
  std::vector<uint8_t> tiles(1024);
  for (int i = 0; i < 1024; i++) tiles[i] = (uint8_t)(i * 13 + 7);
  k.cart.place(0x84C500, tiles);
  // The unpacker and a palette block of eight literal bytes (colours 0-3).
  place_unpacker(k, 0x7E);
  k.cart.place(0xC41313, {0x07, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x08, 0xFF});
}

// ---- Screen reset and layouts (bank $84) ----

inline void place_screen_reset(GameKitTest &k) {
  Asm a = k.code(0x84F38C);
  a.phb().phk().plb().stz_abs(0x420C).stz_abs(0x420B).lda_i8(0x80).sta_abs(0x2100);
  for (uint16_t r : {0x212E, 0x212F, 0x2123, 0x2124, 0x2125, 0x2130, 0x2131}) a.stz_abs(r);
  a.lda_i8(0xE0).sta_abs(0x2132).ldx_i8(0x07)
      .at(0xF3B6).op16(kStzAbsX, 0x210D).op16(kStzAbsX, 0x210D).dex().rel(kBpl, 0xF3B6)
      .at(0xF3BF).stz_abs(0x2106).stz_abs(0x2133).stz_abs(0x212D).rep(0x30).ldx_i16(0x0000)
      .at(0xF3CD).lda_i16(0xE0F8).op16(kStaAbsX, 0x0200).inx().inx().op16(kCpxImm, 0x0200).bne(0xF3CD)
      .at(0xF3DA).sep(0x30).ldx_i8(0x00)
      .at(0xF3DE).lda_i8(0x00).op16(kStaAbsX, 0x0400).inx().op8(kCpxImm, 0x20).bne(0xF3DE)
      .at(0xF3E8).jsr(0xF3ED)
      .at(0xF3EB).plb().at(0xF3EC).rtl()
      // RAM clear.
      .at(0xF3ED).rep(0x30).ldx_i16(0x0000)
      .at(0xF3F2).op16(kStzAbsX, 0x0060).inx().inx().op16(kCpxImm, 0x0040).bne(0xF3F2)
      .at(0xF3FC).ldx_i16(0x0000)
      .at(0xF3FF).op16(kStzAbsX, 0x0180).inx().inx().op16(kCpxImm, 0x0080).bne(0xF3FF)
      .at(0xF409).ldx_i16(0x0000)
      .at(0xF40C).op16(kStzAbsX, 0x1800).inx().inx().op16(kCpxImm, 0x0200).bne(0xF40C)
      .at(0xF416).sep(0x30).at(0xF418).rts();
  // Screen words.
  Asm b = k.code(0x84F421);
  b.rep(0x30).lda_i16(0x0802).op8(kStaDp, 0x84).lda_i16(0x2713).op8(kStaDp, 0x86).lda_i16(0x2718)
      .op8(kStaDp, 0x88).lda_i16(0x0008).sta_abs(0x0180).sta_abs(0x0182).lda_i16(0x0002).sta_abs(0x0184)
      .sta_abs(0x0186).stz_abs(0x0E66).lda_abs(0x10E2).op16(kAndImm, 0xBFFF).sta_abs(0x10E2)
      .lda_abs(0x11E2).op16(kAndImm, 0xBFFF).sta_abs(0x11E2)
      .at(0xF459).rtl();
  // Mode 0 layout.
  Asm c = k.code(0x84F45A);
  c.sep(0x30).lda_i8(0x00).sta_abs(0x2105).lda_i8(0x1F).sta_abs(0x212C).lda_i8(0x24).sta_abs(0x2107)
      .lda_i8(0x28).sta_abs(0x2108).lda_i8(0x2C).sta_abs(0x2109).lda_i8(0x38).sta_abs(0x210A)
      .lda_i8(0x33).sta_abs(0x210B).sta_abs(0x210C).lda_i8(0x02).sta_abs(0x2101).lda_i8(0x80).sta_abs(0x2115)
      .at(0xF48C).rtl();
  // Mode 7 layout.
  Asm d = k.code(0x84FEEC);
  d.phb().phk().plb().rep(0x30)
      .lda_i16(0x0A38).sta_abs(0x008A).lda_i16(0x0001).sta_abs(0x01A4).lda_i16(0x0001).sta_abs(0x01B6)
      .lda_i16(0x6040).sta_abs(0x01B4).lda_i16(0x0080).op8(kStaDp, 0x9E).lda_i16(0x0002).sta_abs(0x01F4)
      .lda_i16(0x0180).op8(kStaDp, 0x75).lda_i16(0x0160).op8(kStaDp, 0x81).lda_i16(0x0080).op8(kStaDp, 0x73)
      .lda_i16(0x0104).op8(kStaDp, 0x84).sta_abs(0x0190).sta_abs(0x0196).lda_i16(0x0018).sta_abs(0x1900)
      .lda_i16(0x00E0).sta_abs(0x19C8).lda_i16(0x0006).sta_abs(0x19CC)
      .sep(0x30).lda_i8(0x00).sta_abs(0x2107).lda_i8(0x64).sta_abs(0x2108).lda_i8(0x6C).sta_abs(0x2109)
      .lda_i8(0x60).sta_abs(0x210B).lda_i8(0x77).sta_abs(0x210C).lda_i8(0x80).sta_abs(0x2115)
      .lda_i8(0x02).sta_abs(0x2101).lda_i8(0x80).sta_abs(0x211A)
      .stz_abs(0x211B).stz_abs(0x211C).stz_abs(0x211D).stz_abs(0x211E)
      .lda_i8(0x01).sta_abs(0x211B).sta_abs(0x211E).stz_abs(0x211C).stz_abs(0x211D)
      .lda_i8(0x80).sta_abs(0x211F).lda_i8(0x01).sta_abs(0x211F).sta_abs(0x2120).lda_i8(0x60).sta_abs(0x2120)
      .plb().at(0xFF97).rtl();
}

// Everything of these routines and the frame-core routines they call.
inline void place_screens(GameKitTest &k) {
  place_frame_core(k);
  place_thunks(k);
  place_raster_split(k);
  place_bring_up(k);
  place_screen_reset(k);
}

}  // namespace gamekit
