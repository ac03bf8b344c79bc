// The register and memory helpers of the form against the interpreter: the
// same instruction on the same state must leave the same registers, flags,
// memory and bus writes. Plus the conditional cycles the helpers charge.
#include <gtest/gtest.h>

#include "game/form.h"
#include "tests/game/kit/game_kit.h"

namespace gamekit {
namespace {

using F = form::Rt<0x00>;

// Each case pairs the machine code of one instruction with the matching helper call and a setup
// for the starting state. The fixture writes the code into 16-byte slots from $00:C000. It then
// runs a case twice from a fresh boot, once through the interpreter and once through the helper,
// and the first test compares the two snapshots. A case's index in the table gives its slot, so
// the fixture and the test must compute the same address from it. The other tests skip the
// interpreter and check helpers against worked values for cycles, register widths and the N and Z
// flags.
struct OpCase {
  const char *name;
  std::vector<uint8_t> code;
  std::function<void(CpuState *)> setup;
  std::function<void(F &)> op;
};

// State shared by the cases: 16-bit registers with distinct values, the
// word $1234 at $0010 and $C0FF at $0020.
void base(CpuState *c) {
  // The low byte $F0 makes the first ADC case carry out of 8 bits: $F0 + $15 + 1 = $106 leaves $06
  // with C set, and the $12 above it must survive.
  c->a = 0x12F0;
  c->x = 0x0102;
  c->y = 0x0304;
  put16(0x0010, 0x1234);
  put16(0x0020, 0xC0FF);
}
// base runs first so that a case's own assignments win over the shared ones. The lambda holds a
// copy of more because it stays in the static case table long after this call has returned.
auto with(std::function<void(CpuState *)> more) {
  return [more](CpuState *c) {
    base(c);
    more(c);
  };
}

const std::vector<OpCase> &cases() {
  // Built once, on the first call, so the reference stays valid and the order stays fixed. Decimal
  // cases cross a digit boundary: $58 + $46 + 1 gives $05 with C set, and $0000 - 1 gives $9999
  // with a borrow. The pull cases put their byte at $01F1 and so rely on S being $01F0 when they
  // start, since a pull increments S before it reads.
  static const std::vector<OpCase> k = {
      {"ADC #imm 8-bit with carry", {0x69, 0x15}, with([](CpuState *c) { c->m = 1, c->c = 1; }),
       [](F &f) { f.adc8(0x15); }},
      {"ADC #imm 8-bit decimal", {0x69, 0x46}, with([](CpuState *c) { c->m = 1, c->dflag = 1, c->c = 1, c->a = 0x58; }),
       [](F &f) { f.adc8(0x46); }},
      {"ADC #imm 16-bit decimal", {0x69, 0x01, 0x00}, with([](CpuState *c) { c->dflag = 1, c->a = 0x1999; }),
       [](F &f) { f.adc16(0x0001); }},
      {"ADC #imm 16-bit overflow", {0x69, 0x01, 0x00}, with([](CpuState *c) { c->a = 0x7FFF; }),
       [](F &f) { f.adc16(0x0001); }},
      {"SBC #imm 8-bit decimal", {0xE9, 0x01}, with([](CpuState *c) { c->m = 1, c->dflag = 1, c->c = 1, c->a = 0x10; }),
       [](F &f) { f.sbc8(0x01); }},
      {"SBC #imm 16-bit decimal borrow", {0xE9, 0x01, 0x00},
       with([](CpuState *c) { c->dflag = 1, c->c = 1, c->a = 0x0000; }), [](F &f) { f.sbc16(0x0001); }},
      {"SBC abs 16-bit", {0xED, 0x10, 0x00}, with([](CpuState *c) { c->c = 0; }),
       [](F &f) { f.sbc16(f.abs(0x0010)); }},
      {"CMP #imm 16-bit below", {0xC9, 0x00, 0x20}, base, [](F &f) { f.cmp16(0x2000); }},
      {"CPX #imm 8-bit equal", {0xE0, 0x02}, with([](CpuState *c) { c->xflag = 1, c->x = 0x02, c->y = 0x04; }),
       [](F &f) { f.cpx8(0x02); }},
      {"BIT #imm 16-bit", {0x89, 0x00, 0x80}, with([](CpuState *c) { c->n = 1, c->v = 1; }),
       [](F &f) { f.bit16(0x8000); }},
      {"BIT abs 16-bit", {0x2C, 0x20, 0x00}, base, [](F &f) { f.bit16(f.abs(0x0020)); }},
      {"ASL A 16-bit", {0x0A}, with([](CpuState *c) { c->a = 0x8001; }), [](F &f) { f.asl_a16(); }},
      {"ROL A 8-bit", {0x2A}, with([](CpuState *c) { c->m = 1, c->c = 1, c->a = 0x4480; }), [](F &f) { f.rol_a8(); }},
      {"ROR A 16-bit", {0x6A}, with([](CpuState *c) { c->c = 1, c->a = 0x0001; }), [](F &f) { f.ror_a16(); }},
      {"LSR dp 8-bit", {0x46, 0x10}, with([](CpuState *c) { c->m = 1; }), [](F &f) { f.lsr8(f.dp(0x10)); }},
      {"INC abs 16-bit", {0xEE, 0x20, 0x00}, base, [](F &f) { f.inc16(f.abs(0x0020)); }},
      {"DEC dp 16-bit", {0xC6, 0x10}, base, [](F &f) { f.dec16(f.dp(0x10)); }},
      {"TSB abs 16-bit", {0x0C, 0x10, 0x00}, base, [](F &f) { f.tsb16(f.abs(0x0010)); }},
      {"TRB dp 8-bit", {0x14, 0x10}, with([](CpuState *c) { c->m = 1, c->a = 0x0034; }),
       [](F &f) { f.trb8(f.dp(0x10)); }},
      {"REP #$30", {0xC2, 0x30}, with([](CpuState *c) { c->m = c->xflag = 1, c->x = 0x02, c->y = 0x04; }),
       [](F &f) { f.rep(0x30); }},
      {"SEP #$10", {0xE2, 0x10}, base, [](F &f) { f.sep(0x10); }},
      {"XCE to native", {0xFB}, with([](CpuState *c) { c->e = 1, c->m = c->xflag = 1, c->c = 0, c->x = 2, c->y = 4, c->s = 0x01F0; }),
       [](F &f) { f.xce(); }},
      {"XCE to emulation", {0xFB}, with([](CpuState *c) { c->c = 1, c->s = 0x1FF0; }), [](F &f) { f.xce(); }},
      {"PHP", {0x08}, with([](CpuState *c) { c->n = 1, c->c = 1; }), [](F &f) { f.php(); }},
      {"PLP setting X", {0x28}, with([](CpuState *) { put8(0x01F1, 0x13); }), [](F &f) { f.plp(); }},
      {"TAX with 8-bit index", {0xAA}, with([](CpuState *c) { c->xflag = 1, c->x = 0x02, c->y = 0x04, c->a = 0x1280; }),
       [](F &f) { f.tax(); }},
      {"TAY 16-bit", {0xA8}, with([](CpuState *c) { c->a = 0x0000; }), [](F &f) { f.tay(); }},
      {"INX wraps at 8 bits", {0xE8}, with([](CpuState *c) { c->xflag = 1, c->x = 0xFF, c->y = 0x04; }),
       [](F &f) { f.inx(); }},
      {"DEX 16-bit", {0xCA}, with([](CpuState *c) { c->x = 0x0000; }), [](F &f) { f.dex(); }},
      {"XBA", {0xEB}, base, [](F &f) { f.xba(); }},
      {"TCS", {0x1B}, base, [](F &f) { f.tcs(); }},
      {"TSC", {0x3B}, base, [](F &f) { f.tsc(); }},
      {"PLB", {0xAB}, with([](CpuState *) { put8(0x01F1, 0x80); }), [](F &f) { f.plb(); }},
      {"PHA 16-bit", {0x48}, base, [](F &f) { f.pha16(); }},
      {"PLA 8-bit", {0x68}, with([](CpuState *c) { c->m = 1, put8(0x01F1, 0x00); }), [](F &f) { f.pla8(); }},
      {"STA abs 16-bit", {0x8D, 0x00, 0x03}, base, [](F &f) { f.sta16(f.abs(0x0300)); }},
      {"STZ abs 8-bit", {0x9C, 0x10, 0x00}, with([](CpuState *c) { c->m = 1; }), [](F &f) { f.stz8(f.abs(0x0010)); }},
      {"LDA (dp),Y 16-bit", {0xB1, 0x20}, with([](CpuState *c) { c->y = 0x0010, put16(0x0010, 0x0020); }),
       [](F &f) { f.lda16(f.indy(0x20)); }},
      {"LDA [dp] 16-bit", {0xA7, 0x10}, with([](CpuState *) { put8(0x0012, 0x7E); put16(0x7E1234, 0xBEEF); }),
       [](F &f) { f.lda16(f.indl(0x10)); }},
      {"LDA sr,S 16-bit", {0xA3, 0x01}, with([](CpuState *) { put16(0x01F1, 0x8001); }),
       [](F &f) { f.lda16(f.sr(0x01)); }},
      {"LDX dp,Y 8-bit", {0xB6, 0x0E}, with([](CpuState *c) { c->xflag = 1, c->x = 2, c->y = 2; }),
       [](F &f) { f.ldx8(f.dpy(0x0E)); }},
  };
  return k;
}

class FormOpsTest : public GameKitTest {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < cases().size(); i++) {
      // Case 0 goes to $C000, case 1 to $C010 and so on. The longest instruction here has three
      // bytes, so slots cannot overlap.
      Asm a = code(0x00C000 + 0x10 * (uint32_t)i);
      for (uint8_t b : cases()[i].code) a.bytes({b});
    }
  }

  // Boots and resets before the setup, so neither run sees what the other left behind. The address
  // matters only to the interpreter; a helper gets its operands from the case's lambda.
  Outcome run_one(const OpCase &c, uint32_t at, bool helper) {
    boot(0x00);
    kit_reset();
    c.setup(&g_cpu);
    // With the X flag set the index registers have no high byte. A case that set only the flag
    // would otherwise start with base's $0102 in X, a state the processor cannot be in; the mask
    // makes it $02.
    if (g_cpu.xflag) {
      g_cpu.x &= 0xFF;
      g_cpu.y &= 0xFF;
    }
    // The setups write the separate flag bytes and not p, so the two have to agree before an
    // operation such as PHP uses the flags.
    cpu_mirrors_to_p(&g_cpu);
    // Logging is on only around the operation, which keeps the event list to what the instruction
    // or helper did.
    g_kit.log = true;
    if (helper) {
      // Built directly instead of through Rt::begin, because a case is a lone helper and not a
      // routine with entry steps.
      F f{&g_cpu, {}};
      c.op(f);
    } else {
      RunOptions o;
      // The address right after the instruction: a two-byte case at $C000 stops at $C002. No case
      // branches, so exactly one instruction runs.
      o.stop_pc = at + (uint32_t)c.code.size();
      EXPECT_EQ(kit_run(at, o), RunEnd::kAddress);
    }
    g_kit.log = false;
    Outcome out;
    // The snapshot has to be a copy, since the next run boots over the same globals.
    out.cpu = g_cpu;
    out.ram.assign(g_ram, g_ram + sizeof(g_ram));
    out.events = g_kit.events;
    return out;
  }
};

TEST_F(FormOpsTest, HelpersDoWhatTheInterpreterDoes) {
  for (size_t i = 0; i < cases().size(); i++) {
    const OpCase &c = cases()[i];
    SCOPED_TRACE(c.name);
    // Must stay the same formula as in SetUp, or the interpreter would run another case's bytes.
    const uint32_t at = 0x00C000 + 0x10 * (uint32_t)i;
    const Outcome ref = run_one(c, at, false);
    const Outcome got = run_one(c, at, true);
    const CpuState &r = ref.cpu, &g = got.cpu;
    EXPECT_EQ(g.a, r.a);
    EXPECT_EQ(g.x, r.x);
    EXPECT_EQ(g.y, r.y);
    EXPECT_EQ(g.s, r.s);
    EXPECT_EQ(g.d, r.d);
    EXPECT_EQ(g.db, r.db);
    // Both arrays list the flags in the order of the failure message. They are compared byte for
    // byte, so a flag must be exactly 0 or 1 as the interpreter leaves it, not merely nonzero.
    const uint8_t rf[] = {r.m, r.xflag, r.e, r.n, r.v, r.z, r.c, r.i, r.dflag};
    const uint8_t gf[] = {g.m, g.xflag, g.e, g.n, g.v, g.z, g.c, g.i, g.dflag};
    EXPECT_EQ(0, memcmp(rf, gf, sizeof(rf))) << "flags M X E N V Z C I D differ";
    // The first 8 KiB hold the direct page, the stack and the store targets of the cases.
    EXPECT_EQ(0, memcmp(ref.ram.data(), got.ram.data(), 0x2000)) << "low work RAM differs";
    // RAM alone cannot tell one 16-bit store from two byte stores that leave the same bytes; the
    // event list can.
    EXPECT_EQ(got.writes(), ref.writes()) << "bus writes differ (order, width or value)";
  }
}

TEST_F(FormOpsTest, ConditionalCycles) {
  boot(0x00);
  F f{&g_cpu, {}};
  // Absolute indexed reads: one cycle when the index leaves the base's page.
  struct Cross {
    uint16_t x;
    uint64_t extra;
  };
  // $FDEA + $0015 = $FDFF stays in the page and + $0016 = $FE00 leaves it. $FF15 gives $1FCFF,
  // page $FC, and is charged. $FF16 gives $1FD00, whose bits 8-15 are $FD again, so it is free
  // although the sum passed the end of the bank.
  for (const Cross &r : {Cross{0x0015, 0}, Cross{0x0016, 1}, Cross{0xFF15, 1}, Cross{0xFF16, 0}}) {
    g_cpu.x = r.x;
    const uint64_t c0 = g_cpu.cycles, m0 = g_cpu.master;
    f.abx(0xFDEA);
    EXPECT_EQ(g_cpu.cycles - c0, r.extra) << std::hex << "X $" << r.x;
    EXPECT_EQ(g_cpu.master - m0, 8 * r.extra);
    f.abx_w(0xFDEA);  // writes have it in the base count
    // Still measured from before the abx call, so an unchanged difference means that abx_w added
    // nothing.
    EXPECT_EQ(g_cpu.cycles - c0, r.extra);
  }
  // Direct page: one cycle per instruction while D's low byte is set.
  for (uint16_t d : {0x0000, 0x0100, 0x0001, 0x01FF}) {
    g_cpu.d = d;
    const uint64_t c0 = g_cpu.cycles;
    // INC reads and writes the same operand but works out its address once, so the charge is one
    // cycle and not two. $0100 costs nothing because only D's low byte counts.
    f.inc16(f.dp(0x10));
    EXPECT_EQ(g_cpu.cycles - c0, (d & 0xFF) ? 1u : 0u) << std::hex << "D $" << d;
  }
  // Taken branches only.
  g_cpu.z = 1;
  // With Z set, BNE is not taken and must leave the count alone, while BEQ is taken and adds one.
  // The returned bool tells the routine whether to go to the branch target.
  const uint64_t c0 = g_cpu.cycles;
  EXPECT_FALSE(f.bne());
  EXPECT_EQ(g_cpu.cycles, c0);
  EXPECT_TRUE(f.beq());
  EXPECT_EQ(g_cpu.cycles, c0 + 1);
}

TEST_F(FormOpsTest, ResultsLandAtTheLiveWidths) {
  boot(0x00);
  F f{&g_cpu, {}};
  // A 16-bit load while the live M flag is set keeps B; N from bit 15.
  g_cpu.m = 1;
  g_cpu.a = 0xAB00;
  // The flag must come from the 16-bit operand: bit 15 of $8001 is set, while bit 7 of the $01
  // that lands in A is clear.
  f.lda16(0x8001);
  EXPECT_EQ(g_cpu.a, 0xAB01);
  EXPECT_EQ(g_cpu.n, 1);
  EXPECT_EQ(g_cpu.p & 0x80, 0x80);
  // An 8-bit result with the live M flag clear replaces all of A.
  g_cpu.m = 0;
  g_cpu.a = 0xAB00;
  // The helper's name gives the width of the operand, but the live flag decides how much of A is
  // replaced, so $AB does not survive here.
  f.lda8(0x7F);
  EXPECT_EQ(g_cpu.a, 0x007F);
  // Index registers hold 8 bits while the live X flag is set.
  g_cpu.xflag = 1;
  f.ldx16(0x1234);
  EXPECT_EQ(g_cpu.x, 0x0034);
  EXPECT_EQ(g_cpu.z, 0);
}

// N and Z of every 8- and 16-bit result, and P's bits 7 and 1 with the
// other six as they stood: as the flag bytes say, over every P the result
// may meet.
TEST_F(FormOpsTest, NAndZLandInTheFlagsAndInP) {
  boot(0x00);
  F f{&g_cpu, {}};
  // The step of 5 gives 52 values from 0 to 255 that alternate between even and odd, which the
  // width choice below depends on.
  for (uint32_t p = 0; p < 256; p += 5) {
    for (uint32_t v = 0; v < 0x10000; v++) {
      // Values under $100 fit both widths: an even P sends them through nz8 and an odd P through
      // nz16. $80 therefore expects N set in the first case and clear in the second.
      const bool wide = v >= 0x100 || (p & 1);
      const uint16_t value = (uint16_t)(wide ? v : v & 0xFF);
      const uint8_t n = wide ? (uint8_t)(value >> 15) : (uint8_t)(value >> 7 & 1);
      const bool z = value == 0;
      g_cpu.p = (uint8_t)p;
      // 7 is never a valid result, so a helper that leaves one of the flag bytes unwritten fails
      // the checks.
      g_cpu.n = 7, g_cpu.z = 7;
      if (wide)
        f.nz16(value);
      else
        f.nz8((uint8_t)value);
      // Asserts instead of expects, so that a broken helper stops at its first failure and does
      // not report up to 3.4 million of them.
      ASSERT_EQ(g_cpu.n, n) << "value " << value << " P " << p;
      ASSERT_EQ(g_cpu.z, z ? 1 : 0) << "value " << value << " P " << p;
      // $7D keeps the six bits other than N and Z. P = $05 with value 0 becomes $07; P = $FF with
      // value 1 becomes $7D.
      ASSERT_EQ(g_cpu.p, (uint8_t)((p & 0x7D) | (n ? 0x80 : 0) | (z ? 0x02 : 0))) << "value " << value << " P " << p;
    }
  }
}

}  // namespace
}  // namespace gamekit
