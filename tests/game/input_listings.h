// 65816 listings of the joypad, pause and quit, fade and input recorder
// routines for the synthetic cartridge, with counting stubs for the far
// routines they call that are not translated (each stub increments its own
// word in $0F40-$0F4F and returns). The at() checks pin every block start
// and call site to its address.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/game/kit/game_kit.h"
#include "tests/game/listings_g10.h"

namespace gamekit {

// Runs of the sound state reset $81:F4B2: each clears the word $0120.
inline int sound_resets(const std::vector<Event> &events) {
  int n = 0;
  for (const Event &e : events) n += e.kind == Ev::kWrite16 && (e.addr & 0xFFFF) == 0x0120;
  return n;
}

// A resume list of the exit path with the sound state reset's two yields
// (bank $81) before the block after its call, $8601.
inline std::vector<uint32_t> with_sound_reset(std::vector<uint32_t> v) {
  for (size_t i = 0; i < v.size(); i++) {
    if ((v[i] & 0xFFFF) == 0x8601) {
      v.insert(v.begin() + (long)i, {0x81F4B2, 0x81F4B2});
      break;
    }
  }
  return v;
}
constexpr uint16_t kQuitFillCalls = 0x0F42;    // $81:E576

// Pad bits in JOY1/JOY2 order.
constexpr uint16_t kB = 0x8000, kY = 0x4000, kSelect = 0x2000, kStart = 0x1000, kUp = 0x0800, kDown = 0x0400,
                   kLeft = 0x0200, kRight = 0x0100, kA = 0x0080, kX = 0x0040, kL = 0x0020, kR = 0x0010;

// What the automatic read leaves in JOY1 (pad 0) or JOY2 (pad 1): the
// console keeps the pad in the host's bit order, the reverse of JOY's.
inline void set_pad(int pad, uint16_t joy) {
  uint16_t host = 0;
  for (int i = 0; i < 16; i++)
    if (joy & (1u << i)) host |= (uint16_t)(1u << (15 - i));
  g_snes->input_pad[pad] = host;
}

// ---- Joypad reading and the exit path ($843C, $8445, $85FD) ----

inline void place_joypad(GameKitTest &k) {
  k.code(0x00843C)
      .ldx_i16(0x0000).at(0x843F).jsr(0x8445)
      .at(0x8442).ldx_i16(0x0002)
      .at(0x8445).op16(0xBD, 0x4218)        // LDA $4218,X
      .op8(0x95, 0x20)                      // STA $20,X
      .pha()
      .op8(0x55, 0x24)                      // EOR $24,X
      .op8(0x35, 0x20)                      // AND $20,X
      .op8(0x95, 0x28)                      // STA $28,X
      .op16(0xAC, 0x0E32)                   // LDY $0E32
      .beq(0x846A)
      .at(0x8456).op16(0xAC, 0x0E50)        // LDY $0E50
      .bne(0x846A)
      .at(0x845B).op16(0xAC, 0x0032)        // LDY $0032
      .bne(0x846A)
      .at(0x8460).op16(0x89, 0x9000)        // BIT #$9000
      .beq(0x846A)
      .at(0x8465).pla().at(0x8466).jml(0x8085FD)
      .at(0x846A).pla().op8(0x95, 0x24)     // STA $24,X
      .at(0x846D).rts();
  k.code(0x0085D8)
      .op8(0x85, 0x32)                      // STA $32
      .lda_i16(0x0060).sta_abs(0x015E).lda_i16(0x8F00)
      .op8(0x85, 0x48)                      // STA $48
      .at(0x85E5).rts();
  k.code(0x0085FD).jsl(0x81F4B2).at(0x8601).lda_i16(0x0004).bra(0x85D8);
  snd::place_startup(k, 0x81);  // the sound state reset itself, translated
}

// ---- Quit check, quit routine, pause dispatcher and checks, set-up ----

inline void place_pause_quit(GameKitTest &k) {
  place_joypad(k);  // the quit routine takes the exit path
  k.stub(0x81E576, kQuitFillCalls, true);  // for interpreted runs only: the routine is translated
  // Its packed blocks, empty: the end byte alone.
  k.cart.place(0xC40594, {0xFF});
  k.cart.place(0xC70000, {0xFF});
  k.code(0x009EB2)
      .lda_abs(0x0E68).beq(0x9EC7)
      .at(0x9EB7).lda_dp(0x32).bne(0x9EC7)
      .at(0x9EBB).ldx_i16(0x0000).at(0x9EBE).jsr(0x9FAC)
      .at(0x9EC1).ldx_i16(0x0002).at(0x9EC4).jsr(0x9FAC)
      .at(0x9EC7).rts()
      .at(0x9EC8).ldx_dp(0x2E).at(0x9ECA).op16(0x7C, 0x9ECD)  // JMP ($9ECD,X)
      .at(0x9ECD).bytes({0xD3, 0x9E, 0xE2, 0x9E, 0xF1, 0x9E})
      .at(0x9ED3).ldx_i16(0x0002).at(0x9ED6).jsl(0x809F64)
      .at(0x9EDA).ldx_i16(0x0000).at(0x9EDD).jsl(0x809F64)
      .at(0x9EE1).rts()
      .at(0x9EE2).ldx_i16(0x0000).at(0x9EE5).jsl(0x809F64)
      .at(0x9EE9).ldy_i16(0x0000).ldx_i16(0x0002).bra(0x9EFE)
      .at(0x9EF1).ldx_i16(0x0002).at(0x9EF4).jsl(0x809F64)
      .at(0x9EF8).ldy_i16(0x0002).ldx_i16(0x0000)
      // One-player request code.
      .at(0x9EFE).lda_abs(0x0E32).bne(0x9F5F)
      .at(0x9F03).lda_abs(0x1F24).rel(0x30, 0x9F5F)  // BMI
      .at(0x9F08).lda_abs(0x0144).beq(0x9F1A)
      .at(0x9F0D).lda_abs(0x0172).bne(0x9F39)
      .at(0x9F12).op8(0xB5, 0xA4).cmp_i16(0x0002).beq(0x9F4C)  // LDA $A4,X
      .at(0x9F19).rts()
      .at(0x9F1A).lda_abs(0x0172).bne(0x9F39)
      .at(0x9F1F).lda_abs(0x0162).rel(0x30, 0x9F5F)  // BMI
      .at(0x9F24).op16(0xB9, 0x00AC).op16(0x89, 0x0040).bne(0x9F5F)  // LDA $00AC,Y; BIT #$0040
      .at(0x9F2C).op16(0x89, 0x0020).beq(0x9F3D)                     // BIT #$0020
      .at(0x9F31).and_i16(0xFFDF).op16(0x99, 0x00AC).bra(0x9F45)     // STA $00AC,Y
      .at(0x9F39).op16(0xCE, 0x0172).at(0x9F3C).rts()                // DEC $0172
      .at(0x9F3D).op16(0xB9, 0x0028).op16(0x89, 0x2040).beq(0x9F5F) // LDA $0028,Y; BIT #$2040
      .at(0x9F45).op8(0xB5, 0xA4).cmp_i16(0x0002).bne(0x9F51)
      .at(0x9F4C).lda_i16(0x0006).bra(0x9F54)
      .at(0x9F51).lda_i16(0x0002)
      .at(0x9F54).sta_abs(0x0174).op8(0xA4, 0x2E)                    // LDY $2E
      .op16(0xB9, 0x9F5E).sta_abs(0x0172)                            // LDA $9F5E,Y
      .at(0x9F5F).rts()
      .at(0x9F60).bytes({0x1E, 0x00, 0x2D, 0x00})                    // request cooldowns
      // Pause check.
      .at(0x9F64).lda_abs(0x0E5E).beq(0x9F6D)
      .at(0x9F69).op16(0xCE, 0x0E5E).at(0x9F6C).rtl()                // DEC $0E5E
      .at(0x9F6D).lda_abs(0x0142).rel(0x10, 0x9FA5)                  // BPL
      .at(0x9F72).lda_abs(0x0128).bne(0x9FA5)
      .at(0x9F77).lda_abs(0x0162).rel(0x30, 0x9FA5)                  // BMI
      .at(0x9F7C).op8(0xB5, 0xAB).rel(0x30, 0x9FA5)                  // LDA $AB,X; BMI
      .at(0x9F80).op8(0xB5, 0x28).op16(0x89, 0x1000).beq(0x9FA5)     // LDA $28,X; BIT #$1000
      .at(0x9F87).lda_abs(0x0172).bne(0x9FA5)
      .at(0x9F8C).stx_abs(0x0164).op16(0xBC, 0x00A8).op16(0xB9, 0x0010)  // LDY $00A8,X; LDA $0010,Y
      .op16(0x89, 0x2000).bne(0x9FA5)
      .at(0x9F9A).lda_i16(0xC000).sta_abs(0x0162).lda_i16(0x0080).op8(0x04, 0x40)  // TSB $40
      .at(0x9FA5).rtl();
  // Quit routine.
  k.code(0x009FAC)
      .op8(0xB5, 0x20).and_i16(0xD000).cmp_i16(0xD000).bne(0x9FDA)
      .at(0x9FB6).op8(0xB5, 0x28).op16(0x89, 0x2000).beq(0x9FDA)
      .at(0x9FBD).jsl(0x81F4B2)
      .at(0x9FC1).lda_i16(0x4000).sta_abs(0x0140).at(0x9FC7).jsr(0x85FD)
      .at(0x9FCA).lda_dp(0x36).cmp_i16(0x0010).beq(0x9FD6)
      .at(0x9FD1).cmp_i16(0x0012).bne(0x9FDA)
      .at(0x9FD6).jsl(0x81E576)
      .at(0x9FDA).rts();
  // Set-up tables and the set-up routine.
  Asm t = k.code(0x809C8A);
  for (int i = 0; i < 8; i++) t.bytes({(uint8_t)(0x10 + i), 0x01});  // $0150 values $0110 + i
  for (int i = 0; i < 8; i++) t.bytes({(uint8_t)(0x20 + i), 0x02});  // $0152 values $0220 + i
  t.at(0x9CAA).phb().phk().plb().ldx_abs(0x0E52).txa().and_i16(0x0002).inc_a().inc_a()
      .op8(0x85, 0x2E)                      // STA $2E
      .stz_dp(0x2C).stz_abs(0x0030)
      .lda_absx(0x9C8A).sta_abs(0x0150).lda_absx(0x9C9A).sta_abs(0x0152)
      .plb().at(0x9CCA).rtl();
}

// ---- Fade stepper $B181 ----

inline void place_fade(GameKitTest &k) {
  k.code(0x00B181)
      .lda_dp(0x48).beq(0xB1B3)
      .at(0xB185).rel(0x10, 0xB19E)         // BPL
      .at(0xB187).sec().op16(0xED, 0x015E)  // SBC $015E
      .cmp_i16(0x8000).bcc(0xB197)
      .at(0xB190).op8(0x85, 0x48).and_i16(0x7FFF).bra(0xB1B0)
      .at(0xB197).stz_dp(0x48).lda_i16(0x8000).bra(0xB1B0)
      .at(0xB19E).clc().op16(0x6D, 0x015E)  // ADC $015E
      .cmp_i16(0x0F00).bcs(0xB1AB)
      .at(0xB1A7).op8(0x85, 0x48).bra(0xB1B0)
      .at(0xB1AB).stz_dp(0x48).lda_i16(0x0F00)
      .at(0xB1B0).sta_abs(0x0160)
      .at(0xB1B3).sep(0x20).lda_abs(0x0161).sta_abs(0x2100).rep(0x20)
      .at(0xB1BD).rts();
}

}  // namespace gamekit

namespace gamekit {

// ---- Reference runs with documented store timing ----
//
// The routines charge an indexed store or read-modify-write (abs,X, abs,Y,
// (dp),Y) at its documented count, which has the index cycle already; the
// interpreter adds one more for each of them while X is 16 bits wide. The
// reference run here charges the documented count, so that the translated
// run can be held to it cycle for cycle.

// (dp),Y reads: the interpreter adds a cycle when the index carries out of
// the pointer's page; the routines' blocks do not count one.
inline bool indirect_y_read(uint8_t op) {
  switch (op) {
    case 0x11: case 0x31: case 0x51: case 0x71: case 0xB1: case 0xD1: case 0xF1:
      return true;
    default:
      return false;
  }
}

inline bool interpreter_adds_index_write_cycle(uint8_t op) {
  switch (op) {
    case 0x91: case 0x99: case 0x9D: case 0x9E:              // STA (dp),Y / abs,Y / abs,X, STZ abs,X
    case 0x1E: case 0x3E: case 0x5E: case 0x7E:              // ASL ROL LSR ROR abs,X
    case 0xDE: case 0xFE:                                    // DEC INC abs,X
      return true;
    default:
      return false;
  }
}

// The interpreted run of a case as GameKitTest::run makes it, with the
// documented store timing.
inline Outcome documented_run(GameKitTest &k, const Case &c) {
  const uint8_t bank = (uint8_t)(c.routine >> 16);
  const uint32_t driver = (uint32_t)bank << 16 | kDriverAddr;
  Asm d = k.code(driver);
  if (c.call == 3)
    d.jsl(c.routine);
  else
    d.jsr((uint16_t)c.routine);
  d.stp();
  k.boot(bank);
  Outcome out;
  g_kit = KitState{};
  g_kit.stops = k.stops;
  g_kit.in_bounce = k.in_bounce;
  if (c.setup) c.setup(&g_cpu);
  g_kit.log = true;
  InterpCpu ic = kit_interp();
  kit_load(&ic, &g_cpu);
  ic.pb = bank;
  ic.pc = kDriverAddr;
  g_kit.run_depth++;
  const uint32_t stop = driver + (c.call == 3 ? 4 : 3);
  out.end = RunEnd::kCap;
  for (int step = 0; step < 200000; step++) {
    const uint32_t here = (uint32_t)ic.pb << 16 | ic.pc;
    if (here == stop) {
      out.end = RunEnd::kAddress;
      break;
    }
    const uint8_t op = kit_bus_read(nullptr, here);
    const bool wide_index = !ic.xflag;
    bool crosses = false;
    if (indirect_y_read(op)) {
      const uint16_t dp = (uint16_t)(ic.d + kit_bus_read(nullptr, (here & 0xFF0000) | (uint16_t)(here + 1)));
      const uint32_t ptr = kit_bus_read(nullptr, dp) | (uint32_t)kit_bus_read(nullptr, (uint16_t)(dp + 1)) << 8;
      crosses = (ptr + ic.y) >> 8 != ptr >> 8;
    }
    int cycles = interp816_runOpcode(&ic);
    if (wide_index && interpreter_adds_index_write_cycle(op)) cycles--;
    if (crosses) cycles--;
    g_cpu.cycles += (uint64_t)cycles;
    g_cpu.master += (uint64_t)cycles * cpu_clocks_per_cycle((uint8_t)(here >> 16));
    snes_refresh_charge();
    g_cpu.master_at_block = g_cpu.master;
  }
  kit_store(&ic, &g_cpu);
  g_kit.run_depth--;
  snes_refresh_charge();
  g_kit.log = false;
  out.cpu = g_cpu;
  out.ram.assign(g_ram, g_ram + sizeof(g_ram));
  out.events = g_kit.events;
  out.memsel = g_memsel;
  out.stack_depth = g_korvex_stack_top;
  out.context_pending = g_tailcall_context_valid != 0;
  return out;
}

// The differential check against the documented-timing reference. After a
// forced yield the interpreter finishes the routine with its own store
// timing, so those runs are held to everything but the clocks.
inline std::vector<uint32_t> documented_differential(GameKitTest &k, const Case &c) {
  const Outcome ref = documented_run(k, c);
  const Outcome tr = k.run(c, Path::kTranslated);
  EXPECT_EQ(ref.end, RunEnd::kAddress) << "the listing did not come back to its driver";
  GameKitTest::expect_same(ref, tr, "translated");
  EXPECT_TRUE(tr.yields().empty());
  EXPECT_GT(tr.queries, 0) << "no translated routine ran";
  const Outcome plain = k.run(c, Path::kInterpreter);
  std::vector<uint32_t> resumes;
  for (int q = 0; q < tr.queries; q++) {
    Outcome y = k.run(c, Path::kTranslated, q);
    std::ostringstream what;
    what << "yield at deadline test " << q;
    const std::vector<uint32_t> ys = y.yields();
    EXPECT_EQ(ys.size(), 1u) << what.str();
    resumes.push_back(ys.empty() ? 0 : ys[0]);
    // Clocks between the documented and the interpreter's timing.
    EXPECT_LE(ref.cpu.cycles, y.cpu.cycles) << what.str();
    EXPECT_LE(y.cpu.cycles, plain.cpu.cycles) << what.str();
    y.cpu.cycles = ref.cpu.cycles;
    y.cpu.master = ref.cpu.master;
    y.cpu.master_at_block = ref.cpu.master_at_block;
    GameKitTest::expect_same(ref, y, what.str());
  }
  return resumes;
}

}  // namespace gamekit

namespace gamekit {

// ---- Joypad input recorder and player (bank $84) ----

// Stream offsets of the two pads in the ROM table at $84:E6DE: pad 1's
// stream at $7F:6018, pad 2's at $7F:6618.
constexpr uint16_t kPad2StreamOffset = 0x0600;

inline void place_recorder(GameKitTest &k) {
  // Step and its tables.
  k.code(0x84E6BA)
      .lda_abs(0x1F20).beq(0xE6D7)
      .at(0xE6BF).op16(0x2C, 0x0162).rel(0x30, 0xE6D7)        // BIT $0162; BMI
      .at(0xE6C4).op24(0xBF, 0x7FFF00)                        // LDA $7FFF00,X
      .op(0x9B).op(0x5A).phb().op16(0xF4, 0x7F7F).plb().plb() // TXY PHY PHB PEA PLB PLB
      .asl_a().tax().at(0xE6D2).op16(0xFC, 0xE6D8)            // JSR ($E6D8,X)
      .at(0xE6D5).plb().op(0xFA)                              // PLB PLX
      .at(0xE6D7).rtl()
      .at(0xE6D8).bytes({0xE2, 0xE6, 0xC0, 0xE7, 0xE3, 0xE6})
      .at(0xE6DE).bytes({0x00, 0x00, (uint8_t)kPad2StreamOffset, (uint8_t)(kPad2StreamOffset >> 8)})
      .at(0xE6E2).rts();
  // Playback step.
  k.code(0x84E6E3)
      .op(0xBB)                                               // TYX
      .op24(0xBF, 0x84E6DE).clc().op16(0x69, 0x6018).op8(0x85, 0x04)  // LDA $84E6DE,X; ADC; STA $04
      .op8(0xB5, 0x28).and_i16(0xF000).op8(0x95, 0x28).op8(0x74, 0x20) // LDA $28,X .. STZ $20,X
      .op16(0xBC, 0xFF04).op16(0xBD, 0xFF08).beq(0xE706)      // LDY $FF04,X; LDA $FF08,X
      .at(0xE6FF).op16(0xDE, 0xFF08).op(0x88).jmp(0xE791)     // DEC $FF08,X; DEY
      .at(0xE706).op8(0xB1, 0x04).inc_a().bne(0xE70F)         // LDA ($04),Y; INC A
      .at(0xE70B).op16(0x9E, 0xFF00).at(0xE70E).rts()         // STZ $FF00,X
      .at(0xE70F).op(0xC8).at(0xE710).jsr(0xE723)             // INY
      .at(0xE713).op(0x88).op8(0xB1, 0x04).and_i16(0x01FF).op16(0x9D, 0xFF08)
      .op(0xC8).op(0xC8).op(0x98).op16(0x9D, 0xFF04).at(0xE722).rts();
  // Record decode: new presses, then the held buttons.
  Asm d = k.code(0x84E723);
  d.sep(0x20);
  struct Press {
    uint16_t test;
    uint8_t bit, offset, value;
    bool set_only;
  };
  const Press presses[] = {{0xE723, 0x04, 0x28, 0x80, true},  {0xE739, 0x10, 0x29, 0x02, false},
                           {0xE74F, 0x08, 0x29, 0x01, false}, {0xE765, 0x80, 0x28, 0x20, false},
                           {0xE77B, 0x02, 0x28, 0x10, false}};
  for (const Press &p : presses) {
    const uint16_t step = (uint16_t)(p.test + 20), next = (uint16_t)(step + 2);
    d.op8(0xB1, 0x04).op8(0x89, p.bit).beq(next);             // LDA ($04),Y; BIT #bit
    d.op(0x88).op(0x88).op8(0xB1, 0x04).op8(0x89, p.bit).bne(step);  // look back
    if (p.set_only)
      d.lda_i8(p.value).op8(0x95, p.offset);                  // STA off,X
    else
      d.op8(0xB5, p.offset).op8(0x09, p.value).op8(0x95, p.offset);  // LDA; ORA #; STA
    d.at(step).op(0xC8).op(0xC8).at(next);                    // INY INY
  }
  d.at(0xE791).sep(0x20).op8(0xB1, 0x04).op8(0x89, 0x80).beq(0xE79D)
      .at(0xE799).lda_i8(0x20).op8(0x95, 0x20)
      .at(0xE79D).op8(0xB1, 0x04).op8(0x89, 0x02).beq(0xE7A9)
      .at(0xE7A3).op8(0xB5, 0x20).op8(0x09, 0x10).op8(0x95, 0x20)
      .at(0xE7A9).op8(0xB1, 0x04).op8(0x29, 0x60).asl_a().op8(0x95, 0x21)
      .op8(0xB1, 0x04).op8(0x29, 0x18).beq(0xE7BD)
      .at(0xE7B6).lsr_a().lsr_a().lsr_a().op8(0x15, 0x21).op8(0x95, 0x21)  // ORA $21,X; STA $21,X
      .at(0xE7BD).rep(0x20).at(0xE7BF).rts();
  // Recording step.
  k.code(0x84E7C0)
      .op(0xBB).op24(0xBF, 0x84E6DE).clc().op16(0x69, 0x6018).op8(0x85, 0x04)
      .lda_l(0x001F24).op16(0x89, 0x0002).beq(0xE7ED)
      .at(0xE7D4).and_i16(0xFFFD).sta_l(0x001F24).op16(0xBC, 0xFF04).op16(0xBD, 0xFF08).beq(0xE7FC)
      .at(0xE7E3).op(0x88).op(0x88).op8(0x11, 0x04).op8(0x91, 0x04).op(0xC8).op(0xC8).bra(0xE7FC)
      .at(0xE7ED).op16(0xBC, 0xFF04).op16(0xC0, 0x05E4).bcc(0xE805)  // LDY; CPY #$05E4
      .at(0xE7F5).lda_i16(0x0000).sta_l(0x001F24)
      .at(0xE7FC).lda_i16(0xFFFF).op8(0x91, 0x04).op16(0x9E, 0xFF00).at(0xE804).rts()
      .at(0xE805).sep(0x20).op8(0x64, 0x00).op8(0xB5, 0x20).op8(0x89, 0x20).beq(0xE813)
      .at(0xE80F).lda_i8(0x80).op8(0x85, 0x00)
      .at(0xE813).op8(0xB5, 0x20).op8(0x89, 0x10).beq(0xE81F)
      .at(0xE819).op8(0xA5, 0x00).op8(0x09, 0x02).op8(0x85, 0x00)
      .at(0xE81F).op8(0xB5, 0x21).op8(0x29, 0x03).asl_a().asl_a().asl_a().op8(0x05, 0x00).op8(0x85, 0x00)
      .op8(0xB5, 0x21).op8(0x29, 0xC0).lsr_a().op8(0x05, 0x00).op8(0x85, 0x00)
      .op8(0xB5, 0x28).op8(0x29, 0x80).beq(0xE83B)
      .at(0xE839).lda_i8(0x04)
      .at(0xE83B).op8(0x05, 0x00).op8(0x85, 0x00).op16(0xDD, 0xFF0C).op16(0x9D, 0xFF0C).bne(0xE858)
      .at(0xE847).rep(0x20).op16(0xBD, 0xFF08).inc_a().op16(0x89, 0x0200).bne(0xE856)
      .at(0xE852).op16(0x9D, 0xFF08).at(0xE855).rts()
      .at(0xE856).sep(0x20)
      .at(0xE858).op16(0xBC, 0xFF04).lda_i8(0x00).op8(0x91, 0x04).op(0xC8).op8(0xA5, 0x00).op8(0x91, 0x04)
      .rep(0x20).op16(0xBD, 0xFF08).beq(0xE87B)
      .at(0xE86B).and_i16(0x01FF).op(0x88).op(0x88).op(0x88).op8(0x11, 0x04).op8(0x91, 0x04)
      .op(0xC8).op(0xC8).op(0xC8).op16(0x9E, 0xFF08)
      .at(0xE87B).op(0xC8).op(0x98).op16(0x9D, 0xFF04).at(0xE880).rts();
  // Block preparation.
  k.code(0x84E536)
      .lda_dp(0x2C).cmp_i16(0x0004).bne(0xE57E)
      .at(0xE53D).lda_abs(0x1F24).rel(0x30, 0xE57E)
      .at(0xE542).lda_i16(0x1000).op16(0x1C, 0x1F2A).beq(0xE558)     // TRB $1F2A
      .at(0xE54A).lda_i16(0x0BFF).ldx_i16(0x8000).ldy_i16(0x6000).phb()
      .at(0xE554).bytes({0x54, 0x7F, 0x7F}).plb()                     // MVN $7F,$7F
      .at(0xE558).lda_abs(0x1F2A).op16(0x89, 0x4000).beq(0xE57E)
      .at(0xE560).op16(0x89, 0x2000).beq(0xE56B)
      .at(0xE565).lda_l(0x30600D).bra(0xE56F)
      .at(0xE56B).lda_l(0x7F600D)
      .at(0xE56F).and_i16(0x00FF).sta_abs(0x0E64).sta_abs(0x1112).lda_i16(0xFFFF).sta_abs(0x0E60)
      .at(0xE57E).rtl();
}

}  // namespace gamekit
