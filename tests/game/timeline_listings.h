// 65816 listing of the scripted object timeline ($8B7A-$8FE8 of bank $05,
// which the HiROM cartridge also shows in bank $85), with a slot table, a
// start record table and eight start records as cartridge data. The at()
// checks pin every block start, call site and table to its address.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/game/kit/game_kit.h"
#include "tests/game/views_listing_asm.h"

namespace gamekit {
namespace tl {

using vl::Ops;

constexpr uint8_t kIncDpX = 0xF6;
constexpr uint8_t kAdcDpX = 0x75;
constexpr uint8_t kDecA = 0x3A;
constexpr uint8_t kDecAbs = 0xCE;

constexpr uint16_t kSlotTable = 0x8FE9;
constexpr uint16_t kRecordTable = 0x8FF9;
constexpr uint16_t kRecords = 0x9100;  // eight records of five words
// Where every table's first word past its entries points (the bytes of the
// LDX #$xx00 that follows each table): an RTS is put there in work RAM.
constexpr uint16_t kPastTables = 0x00A2;

// Word i (0-4) of object n's start record. Object 1's $1C equals its $44,
// so that $8EE9 steps it up; the others start apart and step down.
inline uint16_t record_word(int n, int i) {
  if (n == 1 && (i == 1 || i == 4)) return 0x00C0;
  return (uint16_t)(0xA000 | n << 8 | i * 0x11);
}

// A level dispatcher (the form every level shares).
inline void place_level(GameKitTest &k, uint16_t entry, uint16_t slot, const std::vector<uint16_t> &thresholds,
                        const std::vector<uint16_t> &table) {
  const uint16_t n = (uint16_t)thresholds.size();
  const uint16_t step = (uint16_t)(entry + 10 + 5 * n), load = (uint16_t)(entry + 12 + 5 * n);
  Ops o(k, 0x050000u | entry);
  o.ldx_i(slot).bytes({kIncDpX, 0x40}).lda_dx(0x40);
  for (uint16_t i = 0; i < n; i++) o.at((uint16_t)(entry + 7 + 5 * i)).cmp_i(thresholds[i]).beq(step);
  o.at((uint16_t)(entry + 7 + 5 * n)).jmp(load);
  o.at(step).bytes({kIncDpX, 0x42});
  o.at(load).lda_dx(0x42).asl_a().tax().at((uint16_t)(entry + 16 + 5 * n)).jmp_x((uint16_t)(entry + 19 + 5 * n));
  for (uint16_t t : table) o.word(t);
}

// LDX #slot; LDA #value; JSR $8EE6; JMP next.
inline void place_set22(GameKitTest &k, uint16_t entry, uint16_t slot, uint16_t value, uint16_t next) {
  Ops(k, 0x050000u | entry).ldx_i(slot).lda_i(value).jsr(0x8EE6).jmp(next);
}
// The same with JSR $8F0B after the first call.
inline void place_set22_advance(GameKitTest &k, uint16_t entry, uint16_t slot, uint16_t value, uint16_t next) {
  Ops(k, 0x050000u | entry).ldx_i(slot).lda_i(value).jsr(0x8EE6).jsr(0x8F0B).jmp(next);
}

inline void place_driver_and_levels(GameKitTest &k) {
  // The driver and the level of slot $1000.
  Ops(k, 0x058B7A).lda_a(0x0048).beq(0x8B80).at(0x8B7F).rts().at(0x8B80).jsr(0x8EE9);
  place_level(k, 0x8B83, 0x1000, {210, 498, 1106, 1130, 1338, 1426},
              {0x8C0D, 0x8BC2, 0x8BFB, 0x8BCE, 0x8BF0, 0x8BDA, 0x8BFB});
  place_set22(k, 0x8BC2, 0x1000, 0x0120, 0x8C0D);
  place_set22(k, 0x8BCE, 0x1000, 0x0200, 0x8C0D);
  Ops(k, 0x058BDA).ldx_i(0x1000).lda_i(0x3800).sta_dx(0x2A).lda_i(0x0300).at(0x8BE5).jsr(0x8EE6)
      .at(0x8BE8).lda_i(0x8000).sta_dx(0x86).jmp(0x8C0D)
      .at(0x8BF0).ldx_i(0x1000).stz_dx(0x22).at(0x8BF5).jsr(0x8F0B)
      .at(0x8BF8).jmp(0x8C0D)
      .at(0x8BFB).ldy_i(0x0000).ldx_i(0x1000).at(0x8C01).jsr(0x8FB8)
      .at(0x8C04).stz_dx(0x86).lda_i(0x00C0).sta_dx(0x44).sta_dx(0x1C).at(0x8C0D);
  // Slot $1100.
  place_level(k, 0x8C0D, 0x1100, {274, 562, 1170, 1394}, {0x8C62, 0x8C3E, 0x8C59, 0x8C3E, 0x8C4A});
  place_set22(k, 0x8C3E, 0x1100, 0x0120, 0x8C62);
  place_set22_advance(k, 0x8C4A, 0x1100, 0xFED0, 0x8C62);
  Ops(k, 0x058C59).ldy_i(0x0002).ldx_i(0x1100).at(0x8C5F).jsr(0x8FB8).at(0x8C62);
  // Slot $1200.
  place_level(k, 0x8C62, 0x1200, {498, 535, 536, 574, 770, 1218, 1370},
              {0x8CF0, 0x8CA8, 0x8CCF, 0x8CD8, 0x8CDE, 0x8CE7, 0x8CB4, 0x8CC0});
  place_set22(k, 0x8CA8, 0x1200, 0x0140, 0x8CF0);
  place_set22(k, 0x8CB4, 0x1200, 0x0120, 0x8CF0);
  place_set22_advance(k, 0x8CC0, 0x1200, 0xFEB0, 0x8CF0);
  Ops(k, 0x058CCF).lda_i(0xB028).sta_a(0x0284).jmp(0x8CF0)
      .at(0x8CD8).jsr(0x8F2E).at(0x8CDB).jmp(0x8CF0)
      .at(0x8CDE).lda_i(0xF0E0).sta_a(0x0284).jmp(0x8CF0)
      .at(0x8CE7).ldy_i(0x0004).ldx_i(0x1200).at(0x8CED).jsr(0x8FB8).at(0x8CF0);
  // Slot $1300.
  place_level(k, 0x8CF0, 0x1300, {338, 626, 1242, 1354, 1466}, {0x8D5F, 0x8D28, 0x8D4F, 0x8D34, 0x8D40, 0x8D4F});
  place_set22(k, 0x8D28, 0x1300, 0x0120, 0x8D5F);
  place_set22(k, 0x8D34, 0x1300, 0x0120, 0x8D5F);
  place_set22_advance(k, 0x8D40, 0x1300, 0xFEC0, 0x8D5F);
  Ops(k, 0x058D4F).ldx_i(0x1300).ldy_i(0x0006).at(0x8D55).jsr(0x8FB8)
      .at(0x8D58).lda_i(0x00C0).sta_dx(0x44).sta_dx(0x1C).at(0x8D5F);
  // Slot $1400.
  place_level(k, 0x8D5F, 0x1400, {766, 1058}, {0x8D97, 0x8D82, 0x8D8E});
  place_set22(k, 0x8D82, 0x1400, 0x0120, 0x8D97);
  Ops(k, 0x058D8E).ldx_i(0x1400).ldy_i(0x0008).at(0x8D94).jsr(0x8FB8).at(0x8D97);
  // Slot $1500; the bytes between $8DD5 and $8DDE belong to no routine.
  place_level(k, 0x8D97, 0x1500, {1194, 1384}, {0x8DDE, 0x8DBA, 0x8DC6});
  place_set22(k, 0x8DBA, 0x1500, 0x0120, 0x8DDE);
  place_set22_advance(k, 0x8DC6, 0x1500, 0xFEB0, 0x8DDE);
  // Slot $1600.
  place_level(k, 0x8DDE, 0x1600, {402, 572, 581, 706}, {0x8E48, 0x8E0F, 0x8E1B, 0x8E30, 0x8E3F});
  place_set22(k, 0x8E0F, 0x1600, 0x0120, 0x8E48);
  Ops(k, 0x058E1B).ldx_i(0x1600).at(0x8E1E).jsr(0x8F0B)
      .at(0x8E21).lda_i(0xFE90).at(0x8E24).jsr(0x8EE6)
      .at(0x8E27).lda_i(0xAD8F).at(0x8E2A).jsr(0x8F63)
      .at(0x8E2D).jmp(0x8E48)
      .at(0x8E30).ldx_i(0x1600).at(0x8E33).jsr(0x8F0B)
      .at(0x8E36).lda_i(0xF0E0).sta_a(0x0288).jmp(0x8E48)
      .at(0x8E3F).ldx_i(0x1600).ldy_i(0x000C).at(0x8E45).jsr(0x8FB8).at(0x8E48);
  // Slot $1700 and the last steps.
  place_level(k, 0x8E48, 0x1700, {866, 1008, 1138}, {0x8E96, 0x8E72, 0x8E7E, 0x8E8D});
  place_set22(k, 0x8E72, 0x1700, 0x0160, 0x8E96);
  Ops(k, 0x058E7E).ldx_i(0x1700).at(0x8E81).jsr(0x8F0B)
      .at(0x8E84).lda_i(0xFDE0).at(0x8E87).jsr(0x8EE6)
      .at(0x8E8A).jmp(0x8E96)
      .at(0x8E8D).ldy_i(0x000E).ldx_i(0x1700).at(0x8E93).jsr(0x8FB8)
      .at(0x8E96).lda_d(0x8A).beq(0x8E9D)
      .at(0x8E9A).jsr(0x8F24)
      .at(0x8E9D).ldx_i(0x1000).lda_dx(0x40).cmp_i(978).beq(0x8EBF)
      .at(0x8EA7).cmp_i(1010).beq(0x8EDB)
      .at(0x8EAC).cmp_i(1026).beq(0x8ECD)
      .at(0x8EB1).cmp_i(1133).beq(0x8EDB)
      .at(0x8EB6).cmp_i(1618).bne(0x8EBE)
      .at(0x8EBB).jsr(0x8F84)
      .at(0x8EBE).rts()
      .at(0x8EBF).lda_i(0xB0D0).at(0x8EC2).jsr(0x8F14)
      .at(0x8EC5).lda_i(0x0001).sta_d(0x8A).jmp(0x8EBE)
      .at(0x8ECD).lda_i(0xB08E).at(0x8ED0).jsr(0x8F14)
      .at(0x8ED3).lda_i(0x0001).sta_d(0x8A).jmp(0x8EBE)
      .at(0x8EDB).lda_i(0xE0F0).at(0x8EDE).jsr(0x8F14)
      .at(0x8EE1).stz_d(0x8A).jmp(0x8EBE)
      .at(0x8EE6);
}

inline void place_objects(GameKitTest &k) {
  Ops(k, 0x058EE6)
      .sta_dx(0x22).at(0x8EE8).rts()
      // $8EE9
      .at(0x8EE9).lda_d(0x75).tax().lda_ax(kSlotTable).tax().lda_dx(0x1C).cmp_dx(0x44).bne(0x8EFA)
      .at(0x8EF6).inc_a().jmp(0x8EFB)
      .at(0x8EFA).bytes({kDecA})
      .at(0x8EFB).sta_dx(0x1C).inc_d(0x75).inc_d(0x75).lda_d(0x75).cmp_i(0x0010).bne(0x8F0A)
      .at(0x8F08).stz_d(0x75)
      .at(0x8F0A).rts()
      // $8F0B
      .at(0x8F0B).clc().lda_i(0x0800).bytes({kAdcDpX, 0x2A}).sta_dx(0x2A).at(0x8F13).rts()
      // $8F14, $8F24
      .at(0x8F14).sta_a(0x0280).lda_i(0x3F00).sta_a(0x0282).lda_i(0xAAAA).sta_a(0x0408).at(0x8F23).rts()
      .at(0x8F24).bytes({kDecAbs, 0x80, 0x02}).lda_i(0xAAAA).sta_a(0x0408).at(0x8F2D).rts()
      // $8F2E
      .at(0x8F2E).lda_i(0xAAAA).sta_a(0x0408).lda_a(0x0284).clc().adc_i(0x0003).sta_a(0x0284).lda_d(0x88).inc_a()
      .cmp_i(0x0005).beq(0x8F49)
      .at(0x8F46).sta_d(0x88).at(0x8F48).rts()
      .at(0x8F49).stz_d(0x88).lda_a(0x0286).cmp_i(0x3F02).bne(0x8F5C)
      .at(0x8F53).lda_i(0x3F04).sta_a(0x0286).jmp(0x8F62)
      .at(0x8F5C).lda_i(0x3F02).sta_a(0x0286)
      .at(0x8F62).rts()
      // $8F63
      .at(0x8F63).sta_a(0x0288).lda_i(0xAAAA).sta_a(0x0408).lda_a(0x028A).cmp_i(0x3F06).bne(0x8F7D)
      .at(0x8F74).lda_i(0xBF06).sta_a(0x028A).jmp(0x8F83)
      .at(0x8F7D).lda_i(0x3F06).sta_a(0x028A)
      .at(0x8F83).rts()
      // $8F84
      .at(0x8F84).ldy_i(0x0000)
      .at(0x8F87).lda_ay(kSlotTable).tax().phy().at(0x8F8C).jsr(0x8FB8)
      .at(0x8F8F).stz_dx(0x40).stz_dx(0x42).ply().iny().iny().cpy_i(0x0010).bne(0x8F87)
      .at(0x8F9B).lda_i(0xE0F0).sta_a(0x0284).sta_a(0x0288).at(0x8FA4).jsr(0x8F14)
      .at(0x8FA7).lda_i(0x3F02).sta_a(0x0286).lda_i(0x3F06).sta_a(0x028A).stz_d(0x88).stz_d(0x8A).at(0x8FB7).rts()
      // $8FB8
      .at(0x8FB8).lda_ay(kRecordTable).tay().stz_dx(0x22)
      .lda_ay(0x0000).sta_dx(0x18).lda_ay(0x0002).sta_dx(0x1C).lda_ay(0x0004).sta_dx(0x2A)
      .lda_ay(0x0006).sta_dx(0x92).lda_ay(0x0008).sta_dx(0x44).at(0x8FD7).rts()
      // $8FD8
      .at(0x8FD8).phb().phk().plb().lda_i(0x0200).sta_d(0x3C).at(0x8FE0).jsr(0x8F84)
      .at(0x8FE3).jsl(0x81CB44)
      .at(0x8FE7).plb().at(0x8FE8).rtl()
      .at(kSlotTable);
  // The slot table, the record table and the records.
  Ops data(k, 0x050000u | kSlotTable);
  for (int n = 0; n < 8; n++) data.word((uint16_t)(0x1000 + 0x100 * n));
  data.at(kRecordTable);
  for (int n = 0; n < 8; n++) data.word((uint16_t)(kRecords + 10 * n));
  Ops records(k, 0x050000u | kRecords);
  for (int n = 0; n < 8; n++)
    for (int i = 0; i < 5; i++) records.word(record_word(n, i));
}

inline void place_timeline(GameKitTest &k) {
  place_driver_and_levels(k);
  place_objects(k);
}

// Console state of a pass: data bank of the routine's bank, an RTS where
// the words past the tables point.
inline void timeline_state(CpuState *cpu, uint8_t bank) {
  cpu->db = bank;
  put8(kPastTables, 0x60);
}

// Slot words.
constexpr uint16_t counter(int object) { return (uint16_t)(0x1040 + 0x100 * object); }
constexpr uint16_t phase(int object) { return (uint16_t)(0x1042 + 0x100 * object); }
constexpr uint16_t word_of(int object, uint8_t offset) { return (uint16_t)(0x1000 + 0x100 * object + offset); }

// A routine function called as from a JSR at $E000 of `bank`, on the
// cartridge as placed, after `setup`; a yield goes on in the interpreter
// from its resume address up to $E003. Keeps the routine's result.
struct Called {
  Outcome out;
  uint32_t result = 0;
};
inline Called call(GameKitTest &k, uint8_t bank, KorvexRoutine fn, const std::function<void(CpuState *)> &setup,
                   int force_k = -1) {
  Called c;
  k.boot(bank);
  if (::testing::Test::HasFatalFailure()) return c;
  GameKitTest::kit_reset();
  g_kit.stops = k.stops;
  g_kit.force_deadline_at = force_k;
  timeline_state(&g_cpu, bank);
  if (setup) setup(&g_cpu);
  cpu_mirrors_to_p(&g_cpu);
  GameKitTest::push16_frame(kDriverAddr);
  g_cpu.host_return_valid = 2;
  g_kit.log = true;
  c.result = fn(&g_cpu);
  c.out.end = c.result == 0 ? RunEnd::kAddress : RunEnd::kSkip;
  if (g_kit.unwind_active) {
    g_kit.unwind_active = false;
    RunOptions o;
    o.stop_pc = (uint32_t)bank << 16 | (uint16_t)(kDriverAddr + 3);
    o.bounce = true;
    c.out.end = kit_run(g_kit.unwind_pc, o);
  }
  g_kit.log = false;
  c.out.cpu = g_cpu;
  c.out.ram.assign(g_ram, g_ram + sizeof(g_ram));
  c.out.events = g_kit.events;
  c.out.queries = g_kit.deadline_queries;
  c.out.stack_depth = g_korvex_stack_top;
  c.out.context_pending = g_tailcall_context_valid != 0;
  return c;
}

// The routines a run entered, in order: the call-name stack's top at each
// deadline test, one entry per change (a caller shows again after its
// callee returns).
inline std::vector<std::string> trace(const Outcome &o) {
  std::vector<std::string> t;
  for (const Event &e : o.events)
    if (e.kind == Ev::kQuery && e.name && (t.empty() || t.back() != e.name)) t.push_back(e.name);
  return t;
}
// CPU cycles at the first deadline test made with `name` on top.
inline int64_t cycles_at(const Outcome &o, const std::string &name) {
  for (const Event &e : o.events)
    if (e.kind == Ev::kQuery && e.name && name == e.name) return (int64_t)e.cycles;
  return -1;
}
// The function name of a routine of bank $05 or $85.
inline std::string fn_name(uint8_t bank, uint16_t addr) {
  char b[32];
  snprintf(b, sizeof b, "bank_%02X_%04X_M0X0", bank, addr);
  return b;
}

}  // namespace tl
}  // namespace gamekit
