// 65816 listings of the mode set-up entries, the mode jump table with its
// targets, and the course-variant set-up, for the synthetic cartridge. The
// at() checks pin every block start, call site and jump to its address.
// Banks $01 and $81 are one ROM bank, so each bank-$01 listing serves both
// mirror translations.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/game/kit/game_kit.h"

namespace gamekit::g11 {

namespace op {
constexpr uint8_t kJmpAbsXInd = 0x7C, kJsrAbsXInd = 0xFC, kLdaAbsY = 0xB9, kStaDpX = 0x95;
constexpr uint8_t kTya = 0x98, kTay = 0xA8, kAdcImm = 0x69, kLdaDp = 0xA5;
}  // namespace op

// ---- Set-up entries ($01) ----

inline void place_mode_entries(GameKitTest &k) {
  k.code(0x01E0AC).rtl();
  k.code(0x01E2A8)
      .jsr(0xF7F5).at(0xE2AB).jsr(0xE86A)
      .at(0xE2AE).op8(op::kLdaDp, 0x2C).cmp_i16(0x0004).beq(0xE2B8)
      .at(0xE2B5).jsr(0xE584)
      .at(0xE2B8).rts()
      .at(0xE2B9).jsr(0xE50D).at(0xE2BC).jsr(0xEC5E).at(0xE2BF).jsr(0xEB11).at(0xE2C2).jsr(0xE631)
      .at(0xE2C5).jsr(0xE970).at(0xE2C8).jsr(0xFBB4).at(0xE2CB).rts();
  k.code(0x01E3A0).jsr(0xE68E).at(0xE3A3).jsr(0xEC5E).at(0xE3A6).jsr(0xE627).at(0xE3A9).rts();
}

// ---- Mode jump table ($01) ----

// The order-index table at $E3DA: eight words.
inline void place_mode_jump_table(GameKitTest &k, const std::vector<uint16_t> &by_order_index) {
  Asm a = k.code(0x01E3AA);
  a.ldx_abs(0x002C).at(0xE3AD).op16(op::kJmpAbsXInd, 0xE3B0)
      .at(0xE3B0).bytes({0xB8, 0xE3, 0xD0, 0xE3, 0xCB, 0xE3, 0xCB, 0xE3})
      .at(0xE3B8).ldx_abs(0x10E6).lda_absx(0xE3DA).sta_abs(0x0E00)
      .at(0xE3C1).ldx_abs(0x11E6).lda_absx(0xE3DA).sta_abs(0x0E02)
      .at(0xE3CA).rts()
      .at(0xE3CB).lda_i16(0x0000).bra(0xE3D3)
      .at(0xE3D0).lda_i16(0x0003)
      .at(0xE3D3).sta_abs(0x0E00).sta_abs(0x0E02)
      .at(0xE3D9).rts()
      .at(0xE3DA);
  for (uint16_t w : by_order_index) a.bytes({(uint8_t)w, (uint8_t)(w >> 8)});
  k.code(0x01E3FA).stz_abs(0x0100).stz_abs(0x0102).stz_abs(0x0104).at(0xE403).rts();
}

// ---- Course-variant set-up ($83) ----

// The set-up, its six members and the placement-list applier; the jump
// table at $83:F000 holds the ROM's eight targets.
inline void place_course_variant(GameKitTest &k) {
  Asm a = k.code(0x83F000);
  for (uint16_t t : {0xF057, 0xF010, 0xF03D, 0xF010, 0xF030, 0xF04A, 0xF023, 0xF010})
    a.bytes({(uint8_t)t, (uint8_t)(t >> 8)});
  a.at(0xF010).ldy_i16(0xF0BD).jmp(0xF2CE);
  struct Copy {
    uint16_t at, desc, list;
  };
  for (const Copy &c : {Copy{0xF023, 0xF085, 0xF0C1}, Copy{0xF030, 0xF09C, 0xF0ED}, Copy{0xF03D, 0xF0A7, 0xF0FB},
                        Copy{0xF04A, 0xF071, 0xF139}})
    k.code(0x830000 | c.at).ldx_i16(c.desc).at((uint16_t)(c.at + 3)).jsl(0x84E331)
        .at((uint16_t)(c.at + 7)).ldy_i16(c.list).jmp(0xF2CE);
  k.code(0x83F057).lda_i16(0x00C2).ldx_i16(0xD800).ldy_i16(0x0148).at(0xF060).jsl(0x84E09E)
      .at(0xF064).ldx_i16(0xF07C).at(0xF067).jsl(0x84E204)
      .at(0xF06B).ldy_i16(0xF117).jmp(0xF2CE).at(0xF071);
  k.code(0x83F2C3).phb().phk().plb().ldx_abs(0x0126)
      .at(0xF2C9).op16(op::kJsrAbsXInd, 0xF000)
      .at(0xF2CC).plb()
      .at(0xF2CD).rtl()
      .at(0xF2CE).op16(op::kLdaAbsY, 0x0000).beq(0xF2F0)
      .at(0xF2D3).tax()
      .op16(op::kLdaAbsY, 0x0002).op8(op::kStaDpX, 0x06)
      .op16(op::kLdaAbsY, 0x0004).op8(op::kStaDpX, 0x02)
      .op16(op::kLdaAbsY, 0x0006).op8(op::kStaDpX, 0x04)
      .op16(op::kLdaAbsY, 0x0008).op8(op::kStaDpX, 0x08)
      .op(op::kTya).clc().op16(op::kAdcImm, 0x000A).op(op::kTay).bra(0xF2CE)
      .at(0xF2F0).op16(op::kLdaAbsY, 0x0002).sta_abs(0x0DD0).stz_abs(0x0DD2)
      .at(0xF2F9).rts();
}

// One placement-list entry: the record and the words for +6, +2, +4, +8.
struct Placement {
  uint16_t record, w6, w2, w4, w8;
};

// A placement list at $83:addr: the entries, the zero word, then the
// value for $0DD0.
inline void place_list(GameKitTest &k, uint16_t addr, const std::vector<Placement> &entries, uint16_t dd0) {
  std::vector<uint8_t> b;
  auto word = [&](uint16_t w) {
    b.push_back((uint8_t)w);
    b.push_back((uint8_t)(w >> 8));
  };
  for (const Placement &p : entries) {
    word(p.record);
    word(p.w6);
    word(p.w2);
    word(p.w4);
    word(p.w8);
  }
  word(0);
  word(dd0);
  k.cart.place(0x830000 | addr, b);
}

}  // namespace gamekit::g11

namespace gamekit::g11 {

// Runs a routine function as if a near call at $kDriverAddr of `bank` had
// entered it, whatever widths `setup` leaves live. A yield (forced at
// deadline test force_k) continues in the interpreter until the driver's
// return address.
inline Outcome direct_call(GameKitTest &k, uint8_t bank, KorvexRoutine fn, const std::function<void(CpuState *)> &setup,
                           int force_k = -1) {
  k.boot(bank);
  Outcome out;
  GameKitTest::kit_reset();
  g_kit.stops = k.stops;
  g_kit.force_deadline_at = force_k;
  if (setup) setup(&g_cpu);
  cpu_mirrors_to_p(&g_cpu);
  GameKitTest::push16_frame(kDriverAddr);
  g_cpu.host_return_valid = 2;
  g_kit.log = true;
  const uint32_t r = fn(&g_cpu);
  out.end = r == 0 ? RunEnd::kAddress : RunEnd::kSkip;
  if (g_kit.unwind_active) {
    g_kit.unwind_active = false;
    RunOptions o;
    o.stop_pc = (uint32_t)bank << 16 | (uint16_t)(kDriverAddr + 3);
    o.bounce = true;
    out.end = kit_run(g_kit.unwind_pc, o);
  }
  g_kit.log = false;
  out.cpu = g_cpu;
  out.ram.assign(g_ram, g_ram + sizeof(g_ram));
  out.events = g_kit.events;
  out.memsel = g_memsel;
  out.queries = g_kit.deadline_queries;
  out.stack_depth = g_korvex_stack_top;
  out.context_pending = g_tailcall_context_valid != 0;
  return out;
}

}  // namespace gamekit::g11
