// 65816 listings of the DSP-1 reset, the perspective set-up driver and the
// DSP-1 projection and raster routines, for the synthetic cartridge (a
// DSP-1 board), with the view parameter tables they read. The at() checks
// pin every block start, call site and return instruction to its address.
#pragma once
#include <cstdint>

#include "tests/game/kit/game_kit.h"

namespace gamekit::g8 {

// The DSP-1 registers in bank $00.
constexpr uint32_t kDr = 0x006000;
constexpr uint32_t kSr = 0x007000;

inline Asm &sta_l(Asm &a, uint32_t addr) { return a.op24(0x8F, addr); }
inline Asm &lda_l(Asm &a, uint32_t addr) { return a.op24(0xAF, addr); }
inline Asm &sta_lx(Asm &a, uint32_t addr) { return a.op24(0x9F, addr); }
inline Asm &adc_l(Asm &a, uint32_t addr) { return a.op24(0x6F, addr); }
inline Asm &lda_dpx(Asm &a, uint8_t dp) { return a.op8(0xB5, dp); }
inline Asm &sta_dpx(Asm &a, uint8_t dp) { return a.op8(0x95, dp); }
inline Asm &lda_absy(Asm &a, uint16_t addr) { return a.op16(0xB9, addr); }
inline Asm &bpl(Asm &a, uint16_t target) { return a.rel(0x10, target); }

// $E3EA: 128 bytes of $80 to the data register.
inline void place_dsp_reset(GameKitTest &k, uint8_t bank) {
  Asm a = k.code((uint32_t)bank << 16 | 0xE3EA);
  a.sep(0x30).ldx_i8(0x80).lda_i8(0x80);
  sta_l(a.at(0xE3F0), kDr).dex().bne(0xE3F0);
  a.at(0xE3F7).rep(0x30).at(0xE3F9).rts();
}

// $F7E1: the driver.
inline void place_driver(GameKitTest &k, uint8_t bank) {
  Asm a = k.code((uint32_t)bank << 16 | 0xF7E1);
  a.lda_abs(0x0140).bne(0xF7F4);
  a.at(0xF7E6).ldx_i16(0x0000).op8(0x86, 0xA4);  // STX $A4
  a.at(0xF7EB).jsr(0xFB4F).at(0xF7EE).jsr(0xF964).at(0xF7F1).jsr(0xFB7E);
  a.at(0xF7F4).rts();
}

// $FB4F: view parameter load, then $FB7E: the fixed view.
inline void place_view_load_and_fixed(GameKitTest &k, uint8_t bank) {
  Asm a = k.code((uint32_t)bank << 16 | 0xFB4F);
  a.op8(0xB4, 0xA4);  // LDY $A4,X
  lda_absy(a, 0xFB98).op(0xA8);  // TAY
  lda_absy(a, 0x0000);
  sta_dpx(a, 0x7C);
  lda_absy(a, 0x0002);
  sta_dpx(a, 0x80);
  lda_absy(a, 0x0004);
  sta_dpx(a, 0x84);
  lda_absy(a, 0x0006).clc().op16(0x7D, 0xFB90);  // ADC $FB90,X
  sta_dpx(a, 0x98);
  lda_absy(a, 0x0008);
  sta_dpx(a, 0x88);
  lda_absy(a, 0x000A).sec().op16(0xFD, 0xFB94);  // SBC $FB94,X
  sta_dpx(a, 0x8C);
  a.op8(0x74, 0x94);  // STZ $94,X
  a.at(0xFB7D).rts();
  a.at(0xFB7E).lda_i16(0x0006).op8(0x85, 0xA4).ldx_i16(0x0000);
  a.at(0xFB86).jsr(0xFB4F).at(0xFB89).jsr(0xF9E0).at(0xFB8C).jsr(0xF907).at(0xFB8F).rts();
  a.at(0xFB90);
}

// $F907 view raster, $F964 direction sweep, $F97D sweep raster, $F9E0
// projection and the two clamps: one run of code from $F907 to $FA5C.
inline void place_projection_code(GameKitTest &k, uint8_t bank) {
  Asm a = k.code((uint32_t)bank << 16 | 0xF907);
  // $F907 view raster.
  a.sep(0x20).lda_i8(0x0A);
  sta_l(a, kDr).rep(0x20);
  lda_dpx(a, 0xA0).op8(0xF5, 0x9C);  // SBC $9C,X
  sta_l(a, kDr).ldx_i16(0x0000).ldy_i16(0x0070);
  lda_l(a.at(0xF91F), kSr);
  bpl(a, 0xF91F);
  a.at(0xF925);
  lda_l(a, kDr);
  sta_lx(a, 0x7E3C80);
  lda_l(a, kDr);
  sta_lx(a, 0x7E3D60);
  lda_l(a, kDr);
  sta_lx(a, 0x7E3E40);
  lda_l(a, kDr);
  sta_lx(a, 0x7E3F20);
  a.inx().inx().op(0x88).bne(0xF91F);  // DEY
  lda_l(a.at(0xF94A), kSr);
  bpl(a, 0xF94A);
  a.at(0xF950);
  for (int i = 0; i < 4; i++) sta_l(a, kDr);  // the status word, four times
  a.at(0xF960).rts();
  a.nop().nop().nop();  // the bytes before the sweep
  // $F964 direction sweep.
  a.at(0xF964).stz_dp(0x94);
  a.at(0xF966).ldx_i16(0x0000).at(0xF969).jsr(0xF9E0).at(0xF96C).jsr(0xF97D);
  a.at(0xF96F).lda_dp(0x94).clc().op16(0x69, 0x0100).op8(0x85, 0x94).cmp_i16(0x8000).bne(0xF966);
  a.at(0xF97C).rts();
  // $F97D sweep raster.
  a.at(0xF97D).lda_dp(0x94).sta_abs(0x4201).lda_i16(0x00C0).sta_abs(0x4203).sep(0x20).lda_i8(0x0A);
  sta_l(a, kDr).rep(0x30).lda_i16(0x001C).op8(0xE5, 0x9C);  // SBC $9C
  sta_l(a, kDr);
  lda_l(a, 0x004216).tax().ldy_i16(0x0060);
  lda_l(a.at(0xF9A3), kSr);
  bpl(a, 0xF9A3);
  a.at(0xF9A9);
  lda_l(a, kDr);
  sta_lx(a, 0x7E4000);
  lda_l(a, kDr);
  lda_l(a, kDr);
  lda_l(a, kDr);
  sta_lx(a, 0x7EA000);
  a.inx().inx().op(0x88).bne(0xF9A3);
  lda_l(a.at(0xF9C6), kSr);
  bpl(a, 0xF9C6);
  a.at(0xF9CC).lda_i16(0x8000);
  for (int i = 0; i < 4; i++) sta_l(a, kDr);
  a.at(0xF9DF).rts();
  // $F9E0 projection.
  a.at(0xF9E0).sep(0x20).lda_i8(0x02);
  sta_l(a, kDr).rep(0x20);
  for (uint8_t dp : {0x88, 0x8C}) sta_l(lda_dpx(a, dp), kDr);
  sta_l(a.lda_i16(0x0000), kDr);
  for (uint8_t dp : {0x7C, 0x84, 0x94, 0x80}) sta_l(lda_dpx(a, dp), kDr);
  lda_l(a.at(0xFA15), kSr);
  bpl(a, 0xFA15);
  a.at(0xFA1B).clc();
  lda_dpx(a, 0x98);
  adc_l(a, kDr);
  sta_dpx(a, 0x9C).clc();
  adc_l(a, kDr);
  a.at(0xFA29).op16(0xFC, 0xFA47);  // JSR ($FA47,X)
  sta_dpx(a.at(0xFA2C), 0xA0).sec();
  lda_l(a, kDr);
  sta_dpx(a, 0x58).op16(0x69, 0xFF80);  // ADC #$FF80
  sta_dpx(a, 0x4C).sec();
  lda_l(a, kDr);
  sta_dpx(a, 0x5E).op8(0xF5, 0x9C).inc_a();  // SBC $9C,X; INC A
  sta_dpx(a, 0x52);
  a.at(0xFA46).rts();
  a.at(0xFA47).bytes({0x4B, 0xFA, 0x54, 0xFA});
  // $FA4B and $FA54 clamps.
  a.at(0xFA4B).cmp_i16(0x0020).bcc(0xFA53).at(0xFA50).lda_i16(0x0001).at(0xFA53).rts();
  a.at(0xFA54).cmp_i16(0x0090).bcc(0xFA5C).at(0xFA59).lda_i16(0x0071).at(0xFA5C).rts();
}

// One view parameter record: Lfe, Azs, Les, line offset, Fx, Fy.
struct ViewRecord {
  uint16_t w[6];
};

// The per-view corrections at $FB90 and $FB94 and the record table at
// $FB98 (kinds 0, 2, 4, 6), the records from $FBA0.
inline void place_view_data(GameKitTest &k, uint8_t bank, const uint16_t fb90[2], const uint16_t fb94[2],
                            const ViewRecord recs[4]) {
  Asm a = k.code((uint32_t)bank << 16 | 0xFB90);
  for (int i = 0; i < 2; i++) a.bytes({(uint8_t)fb90[i], (uint8_t)(fb90[i] >> 8)});
  for (int i = 0; i < 2; i++) a.bytes({(uint8_t)fb94[i], (uint8_t)(fb94[i] >> 8)});
  for (int i = 0; i < 4; i++) {
    const uint16_t p = (uint16_t)(0xFBA0 + 12 * i);
    a.bytes({(uint8_t)p, (uint8_t)(p >> 8)});
  }
  a.at(0xFBA0);
  for (int i = 0; i < 4; i++)
    for (uint16_t w : recs[i].w) a.bytes({(uint8_t)w, (uint8_t)(w >> 8)});
}

// All of it in one bank.
inline void place_all(GameKitTest &k, uint8_t bank) {
  place_dsp_reset(k, bank);
  place_driver(k, bank);
  place_projection_code(k, bank);
  place_view_load_and_fixed(k, bank);
}

}  // namespace gamekit::g8

#include <array>

#include "console/cart/cart.h"
#include "console/cart/dsp1.h"
#include "console/snes/snes.h"

namespace gamekit::g8 {

// The console's DSP-1 of the running cartridge.
inline Dsp1 *dsp() { return g_snes && g_snes->cart ? g_snes->cart->dsp1 : nullptr; }

// One view's parameter words in direct page (view index x).
struct View {
  uint16_t fx, fy, lfe, les, aas, azs, offset;  // $88 $8C $7C $84 $94 $80 $98
};

inline void put_view(const View &v, uint16_t x) {
  put16(0x88 + x, v.fx);
  put16(0x8C + x, v.fy);
  put16(0x7C + x, v.lfe);
  put16(0x84 + x, v.les);
  put16(0x94 + x, v.aas);
  put16(0x80 + x, v.azs);
  put16(0x98 + x, v.offset);
}

// The results the DSP-1 commands give, computed by the command engine on a
// state of its own: command $02 for a view, then command $0A line by line.
struct Oracle {
  Dsp1HleState st{};
  int16_t proj[4]{};
  bool ok = false;

  explicit Oracle(const View &v) {
    const int16_t in[7] = {(int16_t)v.fx, (int16_t)v.fy, 0, (int16_t)v.lfe, (int16_t)v.les, (int16_t)v.aas,
                           (int16_t)v.azs};
    int n = 0;
    ok = dsp1_hle_execute_state(&st, 0x02, in, 7, proj, 4, &n) && n == 4;
  }
  std::array<uint16_t, 4> line(uint16_t l) {
    int16_t in = (int16_t)l;
    int16_t out[4]{};
    int n = 0;
    EXPECT_TRUE(dsp1_hle_execute_state(&st, 0x0A, &in, 1, out, 4, &n));
    return {(uint16_t)out[0], (uint16_t)out[1], (uint16_t)out[2], (uint16_t)out[3]};
  }

  // The projection's words for view x, as the game derives them.
  uint16_t raster_offset(uint16_t offset) const { return (uint16_t)(offset + proj[0]); }
  uint16_t horizon(uint16_t offset, uint16_t x) const {
    const uint16_t h = (uint16_t)(raster_offset(offset) + proj[1]);
    if (x < 2) return h >= 0x20 ? 0x0001 : h;
    return h >= 0x90 ? 0x0071 : h;
  }
  bool carry(uint16_t offset) const { return (uint16_t)proj[3] >= raster_offset(offset); }
};

// The differential check of the routines that poll the DSP-1, without the
// clocks: a translated block makes its register accesses at the block's
// start, the interpreter instruction by instruction, so the coprocessor's
// ready bit can come a poll earlier or later and the cycle totals differ.
inline const DiffOptions kUntimed{.untimed = true};

// Test drivers at $D000 of the bank: view x projected, then one raster.
inline void place_glue(GameKitTest &k, uint8_t bank) {
  k.code((uint32_t)bank << 16 | 0xD000).ldx_i16(0x0000).jsr(0xF9E0).jsr(0xF97D).rts();
  k.code((uint32_t)bank << 16 | 0xD010).ldx_i16(0x0000).jsr(0xF9E0).jsr(0xF907).rts();
  k.code((uint32_t)bank << 16 | 0xD020).ldx_i16(0x0002).jsr(0xF9E0).jsr(0xF907).rts();
}

}  // namespace gamekit::g8
