// The form of a translated routine: entry steps, yields and their unwind,
// calls and their variant choice, tail jumps, returns and aliases. Small
// routines written here in the form, next to the frame-core ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/form.h"
#include "game/frame_core/frame_core.h"
#include "tests/game/frame_core_listings.h"

using form::kM0X0;
using form::kM0X1;
using form::Rt;
using form::Target;
using form::variant;

namespace {

// $00:C000: JSR to the $8237 handler, then return.
template <uint8_t B>
uint32_t outer_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC000, 6);
  FORM_TRY(f.jsr(0xC000, variant(0x008237, kM0X0, bank_00_8237_M0X0)));
  FORM_BLOCK(f, 0xC003, 6);
  return f.rts(0xC003);
}
uint32_t outer(CpuState *cpu) { return form::run<0x00, 0xC000>(cpu, "outer", outer_body<0x00>); }

// $00:C010: pulls its return address, then RTS (returns for its caller).
template <uint8_t B>
uint32_t drop_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC010, 11);
  f.pla16();                                  // PLA
  return f.rts(0xC011);                       // RTS
}
uint32_t drop_return(CpuState *cpu) { return form::run<0x00, 0xC010>(cpu, "drop_return", drop_body<0x00>); }

// $00:C020: JSR $C010, then returns normally if it ever gets here.
template <uint8_t B>
uint32_t caller_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC020, 6);
  FORM_TRY(f.jsr(0xC020, variant(0x00C010, kM0X0, drop_return)));
  FORM_BLOCK(f, 0xC023, 6);
  f.lda16(0xDEAD);
  return f.rts(0xC023);
}
uint32_t caller(CpuState *cpu) { return form::run<0x00, 0xC020>(cpu, "caller", caller_body<0x00>); }

// $00:C030: rewrites its own return address to $00:C100, then RTS.
template <uint8_t B>
uint32_t rewrite_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC030, 12);
  f.wr16(f.sr(1), 0xC0FF);
  return f.rts(0xC035);
}
uint32_t rewrite_return(CpuState *cpu) { return form::run<0x00, 0xC030>(cpu, "rewrite_return", rewrite_body<0x00>); }

// $00:C040: tail jumps of each kind, chosen by dp $00 (0: to $8096; 1: to
// untranslated $C100; 2: table at $C200 with two resolved entries; 3: the
// balanced hand-over; 4: the own-mode table rule).
const Target kTableEntries[2] = {variant(0x008096, kM0X0, bank_00_8096_M0X0), form::interp(0x00C180)};
template <uint8_t B>
uint32_t jumper_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC040, 10);
  switch (f.rd16(f.dp(0x00))) {
    case 0:
      return f.jump(0xC04A, variant(0x008096, kM0X0, bank_00_8096_M0X0));
    case 1:
      return f.jump(0xC04A, form::interp(0x00C100));
    case 2:
      return f.jump_table(0xC04A, 0xC200, kTableEntries, 2);
    case 3:
      return f.jump_balanced(0xC04A);
    default:
      return f.jump_table_own(0xC04A, 0xC200, kTableEntries, 2, kM0X0);
  }
}
uint32_t jumper(CpuState *cpu) { return form::run<0x00, 0xC040>(cpu, "jumper", jumper_body<0x00>); }

// $00:C060: JSR ($C200,X), through the dispatch or with resolved entries.
template <uint8_t B>
uint32_t indirect_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC060, 8);
  if (f.rd16(f.dp(0x00)) == 0) {
    FORM_TRY(f.jsr_x(0xC060, 0xC200));
  } else {
    FORM_TRY(f.jsr_x(0xC060, 0xC200, kTableEntries, 1));
  }
  FORM_BLOCK(f, 0xC063, 6);
  return f.rts(0xC063);
}
uint32_t indirect(CpuState *cpu) { return form::run<0x00, 0xC060>(cpu, "indirect", indirect_body<0x00>); }

// $00:C070: JSR to a callee with M0X0 and M0X1 variants.
uint32_t g_picked = 0;
uint32_t pick_m0x0(CpuState *cpu) {
  g_picked = 1;
  cpu->s += 2;
  return 0;
}
uint32_t pick_m0x1(CpuState *cpu) {
  g_picked = 2;
  cpu->s += 2;
  return 0;
}
template <uint8_t B>
uint32_t picker_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC070, 6);
  Target t = variant(0x00C180, kM0X0, pick_m0x0);
  t.fn[kM0X1] = pick_m0x1;
  FORM_TRY(f.jsr(0xC070, t));
  FORM_BLOCK(f, 0xC073, 6);
  return f.rts(0xC073);
}
uint32_t picker(CpuState *cpu) { return form::run<0x00, 0xC070>(cpu, "picker", picker_body<0x00>); }

// $00:C0A0: a far call of an interpreted routine at $85:C100, then RTS.
template <uint8_t B>
uint32_t far_caller_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC0A0, 8);
  FORM_TRY(f.jsl(0xC0A0, form::interp(0x85C100)));     // JSL $85:C100
  FORM_BLOCK(f, 0xC0A4, 6);
  return f.rts(0xC0A4);                                // RTS
}
uint32_t far_caller(CpuState *cpu) { return form::run<0x00, 0xC0A0>(cpu, "far_caller", far_caller_body<0x00>); }

// $05:C080 under the rules whose returns count a 32 KiB distance as above:
// moves S 32 KiB up, RTS from there.
template <uint8_t B, typename Rules>
uint32_t far_stack_body(CpuState *cpu) {
  auto f = Rt<B, Rules>::begin(cpu);
  FORM_BLOCK(f, 0xC080, 10);
  cpu->s = (uint16_t)(cpu->s + 0x8000);
  return f.rts(0xC084);
}
uint32_t far_stack_core(CpuState *cpu) {
  return form::run<0x05, 0xC080>(cpu, "far_stack_core", far_stack_body<0x05, form::FrameCoreRules>);
}
uint32_t far_stack_split(CpuState *cpu) {
  return form::run<0x05, 0xC080>(cpu, "far_stack_split", far_stack_body<0x05, form::SplitReturnRules>);
}

template <uint8_t B>
uint32_t gated_body(CpuState *cpu) {
  auto f = Rt<B>::begin(cpu);
  FORM_BLOCK(f, 0xC090, 6);
  return f.rts(0xC090);
}
FORM_FUNCTION_GATED(80, C090, M1X1, gated_body)

}  // namespace

namespace gamekit {
namespace {

class FormTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_frame_core(*this);
    code(0x00C100).rts();
    code(0x00C180).rts();
    code(0x00C0A0).jsl(0x85C100).at(0xC0A4).rts();
    code(0x85C100).rtl();
    // Table at $C200: $8096, $C180, $C100, $8096.
    code(0x00C200).bytes({0x96, 0x80, 0x80, 0xC1, 0x00, 0xC1, 0x96, 0x80});
    fresh(0x00);
  }

  // A started console and an empty event log.
  void fresh(uint8_t bank) {
    boot(bank);
    kit_reset();
    g_kit.log = true;
  }

  // Enters fn as a near call from site $00:E000.
  uint32_t call(KorvexRoutine fn) {
    push16_frame(0xE000);
    g_cpu.host_return_valid = 2;
    return fn(&g_cpu);
  }

  std::vector<Event> of(Ev kind) const {
    std::vector<Event> v;
    for (const Event &e : g_kit.events)
      if (e.kind == kind) v.push_back(e);
    return v;
  }
};

TEST_F(FormTest, DeadlineAtEntryYieldsBeforeAnyEffect) {
  put16(0x0044, 0);
  g_kit.force_deadline_at = 0;
  const CpuState before = g_cpu;
  EXPECT_EQ(call(bank_80_81DD_M0X0), kKorvexYieldResult);
  EXPECT_EQ(g_kit.unwind_pc, 0x8081DDu);
  EXPECT_EQ(g_cpu.master, before.master);
  EXPECT_EQ(g_cpu.cycles, before.cycles);
  EXPECT_EQ(g_cpu.s, (uint16_t)(before.s - 2));  // the caller's frame stays
  EXPECT_EQ(get16(0x0044), 0);
  EXPECT_TRUE(of(Ev::kWrite8).empty() && of(Ev::kWrite16).empty());
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_STREQ(g_last_korvex_func, "(none)");
}

TEST_F(FormTest, RefreshInThePrologueCanReachTheDeadline) {
  // The first block's watchdog check adds 40 clocks of refresh, which
  // carries the clock past a deadline the entry test did not see.
  snes_refresh_state_set(1363, g_cpu.master - 1);
  g_kit.deadline_master = g_cpu.master + 20;
  const uint64_t cycles = g_cpu.cycles;
  EXPECT_EQ(call(bank_00_8096_M0X0), kKorvexYieldResult);
  EXPECT_EQ(g_kit.unwind_pc, 0x008096u);
  EXPECT_EQ(g_cpu.cycles, cycles) << "nothing of the block charged";
  const std::vector<Event> q = of(Ev::kQuery);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].value, 0u);
  EXPECT_EQ(q[1].value, 1u);
  EXPECT_EQ(g_korvex_stack_top, 0);
}

TEST_F(FormTest, YieldUnwindsEveryCallerByOne) {
  put16(0x0044, 0);
  // Deadline tests: outer entry and block, handler entry, its two blocks,
  // then the upload's entry.
  g_kit.force_deadline_at = 5;
  const uint16_t s0 = g_cpu.s;
  EXPECT_EQ(call(outer), kKorvexYieldResult - 2);
  EXPECT_EQ(g_kit.unwind_pc, 0x00946Eu);
  EXPECT_EQ(g_korvex_stack_top, 0);
  // Every return address is still on the 65816 stack.
  EXPECT_EQ(g_cpu.s, (uint16_t)(s0 - 6));
  EXPECT_EQ(get16((uint16_t)(s0 - 1)), 0xE002);
  EXPECT_EQ(get16((uint16_t)(s0 - 3)), 0xC002);
  EXPECT_EQ(get16((uint16_t)(s0 - 5)), 0x8244);
  // And the handler alone returns one less than its callee.
  fresh(0x00);
  put16(0x0044, 0);
  g_kit.force_deadline_at = 3;
  EXPECT_EQ(call(bank_00_8237_M0X0), kKorvexYieldResult - 1);
  EXPECT_EQ(g_korvex_stack_top, 0);
}

TEST_F(FormTest, EachFunctionTestsTheDeadlineUnderItsOwnName) {
  put16(0x0044, 0);
  EXPECT_EQ(call(bank_80_8237_M0X0), 0u);
  std::vector<std::string> names;
  for (const Event &e : of(Ev::kQuery))
    if (names.empty() || names.back() != e.name) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"bank_80_8237_M0X0", "bank_80_946E_M0X0", "bank_80_8237_M0X0",
                                             "bank_85_809B_M0X0", "bank_81_CB35_M0X0", "bank_80_BA28_M0X0",
                                             "bank_80_8E01_M0X0", "bank_80_BA28_M0X0", "bank_81_CB35_M0X0",
                                             "bank_85_809B_M0X0", "bank_80_8237_M0X0", "bank_80_81B5_M0X0", "bank_80_9632_M0X0", "bank_80_81B5_M0X0", "bank_80_843C_M0X0", "bank_80_8445_M0X0",
                                             "bank_80_843C_M0X0", "bank_80_81B5_M0X0", "bank_80_9EB2_M0X0",
                                             "bank_80_81B5_M0X0", "bank_80_8237_M0X0"}));
  fresh(0x00);
  g_cpu.m = g_cpu.xflag = 1;
  EXPECT_EQ(call(bank_00_947A_M1X1), 0u);
  ASSERT_FALSE(of(Ev::kQuery).empty());
  EXPECT_STREQ(of(Ev::kQuery)[0].name, "bank_00_947A_M1X1");
  fresh(0x00);
  g_cpu.e = 1;
  g_cpu.m = g_cpu.xflag = 1;
  g_kit.stops = {0x80803A};
  EXPECT_EQ(I_RESET_M1X1(&g_cpu), 0u);
  ASSERT_FALSE(of(Ev::kQuery).empty());
  EXPECT_STREQ(of(Ev::kQuery)[0].name, "I_RESET_M1X1");
}

TEST_F(FormTest, ReturnOfAPulledAddressLeavesTheCallerToo) {
  const uint16_t s0 = g_cpu.s;
  EXPECT_EQ(call(caller), 0u);
  EXPECT_EQ(g_cpu.s, s0) << "the caller's frame was pulled by the callee's RTS";
  EXPECT_NE(g_cpu.a, 0xDEAD) << "the caller's own return did not run";
  EXPECT_EQ(g_korvex_stack_top, 0);
}

TEST_F(FormTest, RewrittenReturnAddressContinuesAtTheNewTarget) {
  EXPECT_EQ(call(rewrite_return), 0u);
  const std::vector<Event> r = of(Ev::kRewritten);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].addr, 0x00C100u);
  EXPECT_EQ(r[0].site, 0x00C035u);
  EXPECT_EQ(g_korvex_stack_top, 0);
}

TEST_F(FormTest, FarCallRestoresTheProgramBank) {
  for (int64_t result : {-1, 0, 5}) {
    SCOPED_TRACE(testing::Message() << "callee result " << result);
    fresh(0x00);
    g_kit.call_result = result;
    const uint32_t r = call(far_caller);
    EXPECT_EQ(r, result == 5 ? 4u : 0u);
    EXPECT_EQ(g_cpu.pb, 0x00);
    EXPECT_EQ(g_korvex_stack_top, 0);
  }
}

TEST_F(FormTest, CallWithOtherWidthsGoesToTheInterpreter) {
  put16(0x0044, 0);
  g_cpu.m = 1;
  ASSERT_EQ(call(bank_00_8237_M0X0), 0u);
  const std::vector<Event> c = of(Ev::kCall);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c[0].addr, 0x00946Eu);
  EXPECT_EQ(c[0].site, 0x008242u);
  EXPECT_EQ(c[0].value, 2u);
  // The live widths pick among a callee's variants.
  for (int x : {0, 1}) {
    fresh(0x00);
    g_cpu.xflag = (uint8_t)x;
    g_picked = 0;
    EXPECT_EQ(call(picker), 0u);
    EXPECT_EQ(g_picked, x ? 2u : 1u);
  }
  fresh(0x00);
  g_cpu.m = 1;
  g_picked = 0;
  EXPECT_EQ(call(picker), 0u);
  EXPECT_EQ(g_picked, 0u);
  EXPECT_EQ(of(Ev::kCall).size(), 1u);
}

TEST_F(FormTest, TailJumpToATranslatedRoutineTakesOverTheFrame) {
  put16(0x0000, 0);
  const uint16_t s0 = g_cpu.s;
  EXPECT_EQ(call(jumper), 0u);
  // $8096's RTS found the jumper's return address where it expected it.
  EXPECT_EQ(g_cpu.s, s0);
  EXPECT_TRUE(of(Ev::kRewritten).empty());
  EXPECT_TRUE(of(Ev::kPopped).empty());
  EXPECT_TRUE(of(Ev::kTail).empty());
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_EQ(g_tailcall_context_valid, 0);
}

TEST_F(FormTest, TailJumpWithOtherWidthsLeavesNoContextBehind) {
  put16(0x0000, 0);
  g_cpu.xflag = 1;
  const uint16_t s0 = g_cpu.s;
  EXPECT_EQ(call(jumper), 0u);
  const std::vector<Event> t = of(Ev::kTail);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].addr, 0x008096u);
  EXPECT_EQ(t[0].site, 0x00C04Au);
  EXPECT_EQ(t[0].s, (uint16_t)(s0 - 2));  // the jumper's entry S
  EXPECT_EQ(t[0].value, 2u);              // and frame kind
  EXPECT_EQ(g_tailcall_context_valid, 0) << "a context left pending would be taken by the next routine entered";
  EXPECT_EQ(g_korvex_stack_top, 0);
}

TEST_F(FormTest, TailJumpToUntranslatedCodePopsFirst) {
  put16(0x0000, 1);
  KorvexStackPush("interp@$00E000");
  g_kit.in_bounce = true;
  EXPECT_EQ(call(jumper), kKorvexYieldResult);
  EXPECT_EQ(g_kit.unwind_pc, 0x00C100u);
  ASSERT_EQ(g_korvex_stack_top, 1);
  EXPECT_EQ(g_cpu_entry_s_valid[0], 0) << "the yield marked the entry below the jumper's";
}

TEST_F(FormTest, TableJumps) {
  struct Row {
    uint16_t mode_sel, x;
    uint8_t live_x;
    uint32_t tail_target;  // 0: entered natively
  };
  const Row rows[] = {
      {2, 0, 0, 0},         // resolved entry 0: $8096
      {2, 2, 0, 0x00C180},  // resolved entry 1, not translated
      {2, 4, 0, 0x00C100},  // beyond the resolved entries: the table's word
      {2, 0, 1, 0x008096},  // entry 0 with widths that do not match
      {4, 0, 0, 0},         // own-mode rule, entry 0
      {4, 6, 0, 0x008096},  // own-mode rule, beyond: the table's word
      {4, 0, 1, 0x008096},  // own-mode rule, other live mode
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "rule " << r.mode_sel << " X " << r.x << " live X " << (int)r.live_x);
    fresh(0x00);
    g_kit.stops = {0x00C100, 0x00C180, 0x008096};
    put16(0x0000, r.mode_sel);
    g_cpu.x = r.x;
    g_cpu.xflag = r.live_x;
    EXPECT_EQ(call(jumper), 0u);
    const std::vector<Event> t = of(Ev::kTail);
    if (r.tail_target == 0) {
      EXPECT_TRUE(t.empty());
    } else {
      ASSERT_EQ(t.size(), 1u);
      EXPECT_EQ(t[0].addr, r.tail_target);
    }
    EXPECT_EQ(g_korvex_stack_top, 0);
    EXPECT_EQ(g_tailcall_context_valid, 0);
  }
}

TEST_F(FormTest, BalancedHandOverGivesTheJumpItself) {
  put16(0x0000, 3);
  g_kit.stops = {0x00C04A};
  const uint16_t s0 = g_cpu.s;
  EXPECT_EQ(call(jumper), 0u);
  const std::vector<Event> b = of(Ev::kBalanced);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].addr, 0x00C04Au);
  EXPECT_EQ(b[0].site, 0x00C04Au);
  EXPECT_EQ(b[0].s, (uint16_t)(s0 - 2));
  EXPECT_EQ(g_korvex_stack_top, 0);
}

TEST_F(FormTest, IndirectCalls) {
  struct Row {
    uint16_t sel, x;
    bool interpreted;
    uint32_t target;
  };
  const Row rows[] = {
      {0, 0, false, 0x008096},  // the dispatch finds $8096's function
      {0, 2, true, 0x00C180},   // no translation: the interpreter
      {1, 0, false, 0x008096},  // resolved entry
      {1, 4, true, 0x00C100},   // unresolved index: the table's word
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "sel " << r.sel << " X " << r.x);
    fresh(0x00);
    put16(0x0000, r.sel);
    g_cpu.x = r.x;
    const uint16_t s0 = g_cpu.s;
    EXPECT_EQ(call(indirect), 0u);
    EXPECT_EQ(g_cpu.s, s0);
    const std::vector<Event> c = of(Ev::kCall);
    if (r.interpreted) {
      ASSERT_EQ(c.size(), 1u);
      EXPECT_EQ(c[0].addr, r.target);
      EXPECT_EQ(c[0].site, 0x00C060u);
    } else {
      EXPECT_TRUE(c.empty());
    }
    // The pushed return address is the call's, whoever ran it.
    EXPECT_EQ(get16((uint16_t)(s0 - 3)), 0xC062);
  }
}

TEST_F(FormTest, HalfWrappedStackCountsAsAboveUnderTheSplitRules) {
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "split rules" : "frame-core rules");
    fresh(0x05);
    push16_frame(0xE000);
    g_cpu.host_return_valid = 2;
    put16((uint16_t)(g_cpu.s + 0x8001), 0xC0FF);  // a return address up there
    EXPECT_EQ((split ? far_stack_split : far_stack_core)(&g_cpu), 0u);
    EXPECT_EQ(of(Ev::kPopped).size(), split ? 0u : 1u);
    EXPECT_EQ(g_korvex_stack_top, 0);
  }
}

TEST_F(FormTest, GatedEntryRunsOutsideTheScheduler) {
  g_cpu.m = g_cpu.xflag = 1;
  EXPECT_EQ(call(bank_80_C090_M1X1), 0u);
  g_kit.force_deadline_at = g_kit.deadline_queries;
  EXPECT_EQ(call(bank_80_C090_M1X1), kKorvexYieldResult);
  EXPECT_EQ(g_kit.unwind_pc, 0x80C090u);
}

TEST_F(FormTest, AliasRunsTheLiveVariantOrTheInterpreter) {
  put16(0x0044, 0x0001);
  push16_frame(0xE000);
  EXPECT_EQ(bank_80_81DD(&g_cpu), 0u);
  EXPECT_TRUE(of(Ev::kDispatch).empty());
  g_cpu.m = 1;
  g_kit.stops = {0x8081DD};
  EXPECT_EQ(bank_80_81DD(&g_cpu), 0u);
  const std::vector<Event> d = of(Ev::kDispatch);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].addr, 0x8081DDu);
}

TEST_F(FormTest, AliasThatGetsAResultAborts) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        g_kit.force_deadline_at = 0;
        bank_80_81DD(&g_cpu);
      },
      "\\[korvex\\] non-local-return SKIP_1073741824 leaked past void alias bank_80_81DD\n");
}

}  // namespace
}  // namespace gamekit
