// 65816 listings of the frame-core routines for the synthetic cartridge,
// with counting stubs for the routines they call that are not translated
// (each stub increments its own word in $0F00-$0F1F and returns). The at()
// checks pin every block start and call site to its address.
#pragma once
#include <cstdint>

#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g10.h"

namespace gamekit {

// Counter words of the stubs.
constexpr uint16_t kJoypadCalls = 0x0F02;    // $843C
constexpr uint16_t kQuitCalls = 0x0F04;      // $9EB2
constexpr uint16_t kScreenCalls = 0x0F06;    // $85:809B / 90D7 / 97C0 / BBAE / 989F, $83:FB76
constexpr uint16_t kTwoKartCalls = 0x0F08;   // $85:90B1

// Runs of the sound dispatch $9632: each writes APUIO0 once.
inline int sound_dispatches(const std::vector<Event> &events) {
  int n = 0;
  for (const Event &e : events) n += e.kind == Ev::kWrite8 && (e.addr & 0xFFFF) == 0x2140;
  return n;
}

inline void place_stubs(GameKitTest &k) {
  snd::place_dispatch(k, 0x00);  // the sound dispatch itself, translated
  k.stub(0x00843C, kJoypadCalls, false);
  k.stub(0x009EB2, kQuitCalls, false);
  // The screen routines are stand-ins: the interpreter runs these stubs
  // also where a routine has its translation.
  for (uint32_t screen : {0x85809Bu, 0x8590D7u, 0x8597C0u, 0x85BBAEu, 0x85989Fu, 0x83FB76u}) {
    k.stub(screen, kScreenCalls, true);
    k.stand_ins.push_back(screen);
  }
  k.stub(0x8590B1, kTwoKartCalls, true);
  k.stand_ins.push_back(0x8590B1);
}

// ---- Reset and vector page ----

inline void place_reset(GameKitTest &k) {
  k.code(0x00FF70)
      .sei().clc().xce().cld().rep(0x30).lda_i16(0x1FFF).tcs().sep(0x30).lda_i8(0x01).sta_abs(0x420D)
      .at(0xFF81).jml(0x80803A);
}

inline void place_vector_page(GameKitTest &k) {
  k.code(0x00FF93).phb().phk().plb().rep(0x30).plb().at(0xFF99).rtl();
  k.code(0x00FF9A).phb().phk().plb().plb().at(0xFF9E).rtl();
  k.code(0x008096).rts();
}

// ---- Vertical-blank handlers, service chain, claim, frame tick ----

inline void place_handler(GameKitTest &k, uint16_t h, uint32_t screen) {
  k.code(h)
      .lda_l(0x000044).bne(h + 0x15)
      .at(h + 0x06).dec_a().sta_l(0x000044).at(h + 0x0B).jsr(0x946E)
      .at(h + 0x0E).jsl(screen)
      .at(h + 0x12).jsr(0x81B5)
      .at(h + 0x15).rts();
}

inline void place_handler_83A7(GameKitTest &k) {
  k.code(0x0083A7)
      .lda_l(0x000044).bne(0x83C0)
      .at(0x83AD).dec_a().sta_l(0x000044).at(0x83B2).jsr(0x8E01)
      .at(0x83B5).jsr(0x946E)
      .at(0x83B8).jsl(0x85989F)
      .at(0x83BC).jsr(0x81B5)
      .at(0x83BF).rts()
      .at(0x83C0).jsl(0x85989F)
      .at(0x83C4).rts();
}

inline void place_service_chain(GameKitTest &k) {
  k.code(0x0081B5).jsr(0x9632).at(0x81B8).jsr(0x843C).at(0x81BB).jsr(0x9EB2).at(0x81BE).rts();
}

inline void place_claim(GameKitTest &k) {
  k.code(0x0081DD).lda_l(0x000044).bne(0x81E8).at(0x81E3).dec_a().sta_l(0x000044).at(0x81E8).rts();
}

inline void place_frame_tick(GameKitTest &k) {
  k.code(0x0080CA).inc_dp(0x38).lda_i16(0x0060).sta_abs(0x015E).at(0x80D2).jsl(0x8590B1).at(0x80D6).rts();
}

// ---- Uploads ----

inline void place_oam_uploads(GameKitTest &k) {
  k.code(0x00946E).sep(0x30).stz_abs(0x4302).lda_i8(0x02).sta_abs(0x4303).bra(0x9486)
      .at(0x947A).sep(0x30).lda_i8(0x20).sta_abs(0x4302).lda_i8(0x04).sta_abs(0x4303)
      .at(0x9486).stz_abs(0x4304).stz_abs(0x2102).stz_abs(0x2103).stz_abs(0x4300)
      .lda_i8(0x04).sta_abs(0x4301).lda_i8(0x20).sta_abs(0x4305).lda_i8(0x02).sta_abs(0x4306)
      .lda_i8(0x01).sta_abs(0x420B).rep(0x30)
      .at(0x94A8).rts();
}

inline void place_palette_upload(GameKitTest &k) {
  k.code(0x0083C9)
      .rep(0x30).lda_abs(0x0E8A).bne(0x8413)
      .at(0x83D0).lda_abs(0x0126).cmp_i16(0x000A).bne(0x83E7)
      .at(0x83D8).lda_abs(0x017E).bne(0x83E7)
      .at(0x83DD).lda_dp(0x38).and_i16(0x0007).cmp_i16(0x0007).at(0x83E5).beq(0x8413)
      .at(0x83E7).lda_i16(0x2202).sta_abs(0x4300).lda_i16(0x002C).sta_abs(0x4305).lda_dp(0x38).lsr_a().bcs(0x8403)
      .at(0x83F8).lda_i16(0x3B80).sta_abs(0x4302).lda_i16(0x0080).bra(0x840C)
      .at(0x8403).lda_i16(0x3BC0).sta_abs(0x4302).lda_i16(0x00A0)
      .at(0x840C).sep(0x20).sta_abs(0x2121).bra(0x842F)
      .at(0x8413).rep(0x30).stz_abs(0x0E8A).lda_i16(0x0200).sta_abs(0x4305).lda_i16(0x3A80).sta_abs(0x4302)
      .lda_i16(0x2202).sta_abs(0x4300).sep(0x20).stz_abs(0x2121)
      .at(0x842F).lda_i8(0x7E).sta_abs(0x4304).lda_i8(0x01).sta_abs(0x420B).rep(0x20)
      .at(0x843B).rts();
}

inline void place_vram_queue_flush(GameKitTest &k) {
  Asm a = k.code(0x008E01);
  a.php().sep(0x30).lda_i8(0x01).sta_abs(0x4300).lda_i8(0x18).sta_abs(0x4301).lda_i8(0x80).sta_abs(0x2115)
      .ldy_i8(0x01).ldx_dp(0x4A).beq(0x8E4B);
  a.at(0x8E19);
  const uint16_t regs[] = {0x2116, 0x2117, 0x4302, 0x4303, 0x4304, 0x4305};
  for (int i = 0; i < 6; i++) a.lda_absx((uint16_t)(0x0E9A + i)).sta_abs(regs[i]);
  a.stz_abs(0x4306).sty_abs(0x420B).dex().dex().dex().dex().dex().dex().bne(0x8E19);
  a.at(0x8E4B).stz_dp(0x4A).plp().at(0x8E4E).rts();
}

inline void place_vram_request(GameKitTest &k) {
  k.code(0x00B9CE).jmp(0xB971);
  k.code(0x00B971)
      .lda_abs(0x1D80).beq(0xB9A2)
      .at(0xB976).stz_abs(0x1D80).sta_abs(0x4305).sep(0x20).ldx_i16(0x1801).stx_abs(0x4300)
      .ldx_abs(0x1D82).stx_abs(0x4302).lda_abs(0x1D84).sta_abs(0x4304).lda_i8(0x80).sta_abs(0x2115)
      .ldx_abs(0x1D86).stx_abs(0x2116).lda_i8(0x01).sta_abs(0x420B).rep(0x20)
      .at(0xB9A2).rts();
}

// Everything at once: the routines call each other.
inline void place_frame_core(GameKitTest &k) {
  place_stubs(k);
  place_reset(k);
  place_vector_page(k);
  place_handler(k, 0x8237, 0x85809B);
  place_handler(k, 0x824D, 0x8590D7);
  place_handler(k, 0x8263, 0x8597C0);
  place_handler(k, 0x8279, 0x85BBAE);
  place_handler(k, 0x82E4, 0x83FB76);
  place_handler_83A7(k);
  place_service_chain(k);
  place_claim(k);
  place_frame_tick(k);
  place_oam_uploads(k);
  place_palette_upload(k);
  place_vram_queue_flush(k);
  place_vram_request(k);
}

}  // namespace gamekit
