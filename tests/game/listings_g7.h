// 65816 listings of the mode start sequence, the work-RAM clear with the
// low settings reset, and the PPU and HDMA register start-up, for the
// synthetic cartridge. The at() checks pin every block start, call site and
// return instruction to its address. Banks $01 and $81 are one ROM bank, so
// each listing serves both mirror translations.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g10.h"

namespace gamekit::g7 {

namespace op {
constexpr uint8_t kStaDp = 0x85, kStzDpX = 0x74, kTxy = 0x9B, kIny = 0xC8, kDey = 0x88, kMvn = 0x54;
constexpr uint8_t kSed = 0xF8, kCli = 0x58, kAdcAbs = 0x6D, kCmpAbs = 0xCD, kSbcImm = 0xE9, kCmpImm = 0xC9;
constexpr uint8_t kStaIndY = 0x91, kBpl = 0x10;
}  // namespace op

// $E404 with $81:8522 and $81:9699. The fill service $81:F60A is placed
// separately (asset_listings_g3.h).
inline void place_wram_clear(GameKitTest &k) {
  Asm a = k.code(0x01E404);
  a.rep(0x30).lda_i16(0x0000).sta_l(0x7FFFFF)
      .at(0xE40D).lda_i16(0x007E).ldx_i16(0x2000).ldy_i16(0xE000).at(0xE416).jsl(0x81F60A)
      .at(0xE41A).lda_i16(0x007F).ldx_i16(0x0000).ldy_i16(0xFFFF).at(0xE423).jsl(0x81F60A)
      .at(0xE427).lda_abs(0x1012).and_i16(0xFFFE).cmp_i16(0x000F).bcc(0xE435)
      .at(0xE432).lda_i16(0x0000)
      .at(0xE435).op8(op::kStaDp, 0x00).lda_abs(0x1112).and_i16(0xFFFE).cmp_i16(0x000F).bcc(0xE445)
      .at(0xE442).lda_i16(0x0002)
      .at(0xE445).op8(op::kStaDp, 0x02).at(0xE447).ldx_i16(0x0032).ldy_i16(0x1EFE).at(0xE44D).jsl(0x81F60A)
      .at(0xE451).lda_dp(0x00).sta_abs(0x1012).lda_dp(0x02).sta_abs(0x1112)
      .at(0xE45B).lda_dp(0x2C).and_i16(0xFFFE).cmp_i16(0x0007).bcc(0xE468)
      .at(0xE465).lda_i16(0x0000)
      .at(0xE468).op8(op::kStaDp, 0x2C).at(0xE46A).lda_dp(0x2E).and_i16(0xFFFE).cmp_i16(0x0005).bcc(0xE477)
      .at(0xE474).lda_i16(0x0002)
      .at(0xE477).op8(op::kStaDp, 0x2E).at(0xE479).lda_dp(0x30).and_i16(0xFFFE).cmp_i16(0x0005).bcc(0xE486)
      .at(0xE483).lda_i16(0x0000)
      .at(0xE486).op8(op::kStaDp, 0x30).at(0xE488).jsl(0x818522)
      .at(0xE48C).lda_i16(0x0000).sta_abs(0x0140)
      .at(0xE492).op(op::kSed).clc().lda_abs(0x1F30).op16(op::kAdcAbs, 0x1F32).op16(op::kAdcAbs, 0x1F34)
      .op16(op::kAdcAbs, 0x1F36)
      .at(0xE4A0).op16(op::kCmpAbs, 0x1F38).beq(0xE4B1)
      .at(0xE4A5).stz_abs(0x1F30).stz_abs(0x1F32).stz_abs(0x1F34).stz_abs(0x1F36)
      .at(0xE4B1).cld().at(0xE4B2).rts();

  Asm b = k.code(0x818522);
  b.ldx_i16(0x1F00).op8(op::kStzDpX, 0x00).op(op::kTxy).op(op::kIny).lda_i16(0x002A)
      .at(0x852C).phb().at(0x852D).bytes({op::kMvn, 0x00, 0x00})
      .at(0x8530).plb().lda_i16(0x00E0).sta_abs(0x1F14).at(0x8537).jsl(0x819699)
      .at(0x853B).rtl();

  Asm c = k.code(0x819699);
  c.stz_abs(0x1F09).sep(0x20).stz_abs(0x1F02).stz_abs(0x1F03).stz_abs(0x1F04).stz_abs(0x1F00).lda_i8(0x05)
      .sta_abs(0x1F01).stz_abs(0x1F06).rep(0x20).at(0x96B4).rtl();
}

// $E50D and $F7F5 with the 48-byte channel table at $F8D7.
inline void place_ppu_startup(GameKitTest &k, const std::vector<uint8_t> &table) {
  Asm a = k.code(0x01E50D);
  a.sep(0x30).lda_i8(0x02).sta_abs(0x2101).lda_i8(0x00).sta_abs(0x2107)
      .lda_i8(0x7B).sta_abs(0x2108).sta_abs(0x2109).sta_abs(0x210A)
      .lda_i8(0x70).sta_abs(0x210B).lda_i8(0x77).sta_abs(0x210C).lda_i8(0xC0).sta_abs(0x211A)
      .lda_i8(0x10).sta_abs(0x212C).sta_abs(0x212E)
      .stz_abs(0x212D).stz_abs(0x212F).stz_abs(0x2131).stz_abs(0x2133)
      .stz_abs(0x4207).stz_abs(0x4208).stz_abs(0x4209).stz_abs(0x420A).stz_abs(0x4200)
      .stz_dp(0xD0).stz_abs(0x420B).stz_abs(0x420C).rep(0x30).at(0xE560).rts();

  Asm b = k.code(0x01F7F5);
  b.sep(0x30).lda_i8(0x43).op8(op::kStaDp, 0x01).lda_i8(0x60).ldx_i8(0x30).sec()
      .at(0xF800).op8(op::kStaDp, 0x00).ldy_i8(0x07)
      .at(0xF804).dex().lda_absx(0xF8D7).op8(op::kStaIndY, 0x00).op(op::kDey).rel(op::kBpl, 0xF804)
      .at(0xF80D).lda_dp(0x00).op8(op::kSbcImm, 0x10).op8(op::kCmpImm, 0x00).bne(0xF800)
      .at(0xF815).rep(0x30).at(0xF817).rts();
  k.cart.place(0x01F8D7, table);
}

// $E000 and the sound start-up it calls.
inline void place_mode_start(GameKitTest &k) {
  Asm a = k.code(0x01E000);
  a.phb().phk().plb().rep(0x30)
      .at(0xE005).jsr(0xE404).at(0xE008).jsl(0x808BEA).at(0xE00C).jsr(0xF4D9).at(0xE00F).jsr(0xE3EA)
      .at(0xE012).jsr(0xF7E1).at(0xE015).jsl(0x81E576).at(0xE019).jsl(0x81E4B3).at(0xE01D).jsl(0x00FF93)
      .at(0xE021).lda_i16(0x0F00).sta_abs(0x0048).lda_i16(0x001A).sta_abs(0x0036).sep(0x20).op(op::kCli)
      .at(0xE030).lda_i8(0xB1).sta_abs(0x4200).rep(0x30).lda_i16(0x0004).op8(op::kStaDp, 0x32)
      .at(0xE03C).lda_i16(0x8F00).op8(op::kStaDp, 0x48).lda_i16(0x0060).sta_abs(0x015E)
      .at(0xE047).plb().at(0xE048).rtl();
  snd::place_boot(k);
  snd::place_startup(k, 0x01);
  snd::place_startup(k, 0x81);
}

// Resume addresses within [lo, hi] of one bank, in order.
inline std::vector<uint32_t> within(const std::vector<uint32_t> &resumes, uint32_t lo, uint32_t hi) {
  std::vector<uint32_t> v;
  for (uint32_t r : resumes)
    if (r >= lo && r <= hi) v.push_back(r);
  return v;
}

}  // namespace gamekit::g7
