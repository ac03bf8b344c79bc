// Dispatch-table look-up over a synthetic program: the mirror rule, bodies
// per mode, the calls and continuations made through the table, and the
// RAM-routine guard.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/captured_output.h"
#include "support/korvex_program.h"
#include "support/written_text.h"

namespace {

using testkit::KorvexProgramTest;
using testkit::row;

// Bodies that only say they ran: they store their tag at $0100 and return
// a recognisable result.
uint32_t s_ran;
uint8_t s_ran_hrv;
uint8_t s_ran_pb;
uint32_t tagged(CpuState *cpu, uint32_t tag) {
  s_ran = tag;
  s_ran_hrv = cpu->host_return_valid;
  s_ran_pb = cpu->pb;
  return 0;
}
uint32_t body_8096(CpuState *cpu) { return tagged(cpu, 0x8096); }
uint32_t body_8096_m1(CpuState *cpu) { return tagged(cpu, 0x18096); }
uint32_t body_9000(CpuState *cpu) { return tagged(cpu, 0x9000); }
uint32_t body_c0(CpuState *cpu) { return tagged(cpu, 0xC0); }
uint32_t body_ram(CpuState *cpu) { return tagged(cpu, 0x7E); }
uint32_t body_skip3(CpuState *) { return 3; }

class DispatchTest : public KorvexProgramTest {
 protected:
  void SetUp() override {
    KorvexProgramTest::SetUp();
    s_ran = 0;
    install({
        row(0x008096, body_8096, nullptr, nullptr, body_8096_m1),
        row(0x009632, body_9000),                 // M0X0 only
        row(0x00A000, nullptr),                   // no body, twin $80:A000 has one
        row(0x00B000, nullptr, body_9000),        // M0X1 only
        row(0x408096, body_c0),                   // bank $40: no mirror twin
        row(0x7E2000, body_ram),                  // work-RAM routine
        row(0x7E3000, body_ram),                  // work-RAM routine without guard
        row(0x80803A, nullptr),                   // no body at all
        row(0x809000, body_skip3),
        row(0x80A000, body_9000),
        row(0xC13000, nullptr),                   // outside the mirror banks, no body
    });
  }
};

TEST_F(DispatchTest, MirrorRuleAndModes) {
  struct Case {
    uint32_t pc;
    int m, x;
    bool has_entry;
    uint32_t ran;  // tag of the body pc_paired runs, 0 = miss
  } cases[] = {
      {0x808096, 0, 0, true, 0x8096},    // only $00:8096 has a row: found through its twin
      {0x008096, 0, 0, true, 0x8096},
      {0x008096, 1, 1, true, 0x18096},   // the mode picks the body
      {0x008096, 1, 0, false, 0},        // no M1X0 body in either bank
      {0xC08096, 0, 0, false, 0},        // banks $40-$7F/$C0-$FF are not retried
      {0x408096, 0, 0, true, 0xC0},
      {0x80803A, 0, 0, false, 0},        // a row without bodies is no entry
      {0x00803A, 0, 0, false, 0},
      {0x00A000, 0, 0, true, 0x9000},    // body-less row, body in the twin
      {0x00B000, 0, 1, true, 0x9000},
      {0x80B000, 0, 1, true, 0x9000},
      {0x80B000, 0, 0, false, 0},
      {0x001234, 0, 0, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "pc=$" << c.pc << " m=" << c.m << " x=" << c.x);
    set_mode(c.m, c.x);
    EXPECT_EQ(cpu_dispatch_has_entry(cpu, c.pc) != 0, c.has_entry);
    s_ran = 0;
    uint64_t h = hits(), mi = misses();
    EXPECT_EQ(cpu_dispatch_pc_paired(cpu, c.pc, 3), 0u);
    EXPECT_EQ(s_ran, c.ran);
    EXPECT_EQ(hits() - h, c.ran ? 1u : 0u);
    EXPECT_EQ(misses() - mi, c.ran ? 0u : 1u);
    if (c.ran) {
      EXPECT_EQ(s_ran_hrv, 3);
    }
  }
}

// The mode-free query says no exactly where no mode has an entry (the run
// core skips copying the registers out on its no).
TEST_F(DispatchTest, AnyBodyAgreesWithTheEntriesOfAllModes) {
  const uint32_t pcs[] = {0x008096, 0x808096, 0xC08096, 0x408096, 0x80803A, 0x00803A, 0x00A000, 0x80A000,
                          0x00B000, 0x80B000, 0x009632, 0x809632, 0x009000, 0x809000, 0xC13000, 0x413000,
                          0x001234, 0x1008096};
  for (uint32_t pc : pcs) {
    SCOPED_TRACE(testing::Message() << std::hex << "pc=$" << pc);
    bool some_mode = false;
    for (int mode = 0; mode < 4; mode++) {
      set_mode(mode >> 1, mode & 1);
      some_mode |= cpu_dispatch_has_entry(cpu, pc) != 0;
    }
    EXPECT_EQ(cpu_dispatch_has_any_body(pc), some_mode);
  }
  // A work-RAM routine has a body even where its guard refuses it.
  EXPECT_TRUE(cpu_dispatch_has_any_body(0x7E2000));
  EXPECT_TRUE(cpu_dispatch_has_any_body(0x7E3000));
  EXPECT_FALSE(cpu_dispatch_has_any_body(0x7E2001));
}

TEST_F(DispatchTest, PlainLookupNeverRetriesTheMirror) {
  EXPECT_EQ(_cpu_dispatch_lookup(cpu, 0x008096), &body_8096);
  EXPECT_EQ(_cpu_dispatch_lookup(cpu, 0x808096), nullptr);
  EXPECT_EQ(_cpu_dispatch_lookup(cpu, 0x80803A), nullptr);
}

TEST_F(DispatchTest, PairedPassesTheBodyResultOn) {
  EXPECT_EQ(cpu_dispatch_pc_paired(cpu, 0x009000, 2), 3u);  // through $80:9000
}

TEST_F(DispatchTest, IndirectCallPushesTheReturnAddressLikeJsr) {
  cpu->s = 0x01F0;
  EXPECT_EQ(cpu_dispatch_call_pc(cpu, 0x808096, 0x00C123), 0u);
  EXPECT_EQ(s_ran, 0x8096u);
  EXPECT_EQ(s_ran_hrv, 2);
  EXPECT_EQ(cpu->s, 0x01EE);
  EXPECT_EQ(g_ram[0x01F0], 0xC1);  // high byte at S
  EXPECT_EQ(g_ram[0x01EF], 0x25);  // low byte of site + 2 at S - 1
  EXPECT_EQ(hits(), 1u);
}

TEST_F(DispatchTest, IndirectCallWithoutBodyForTheModeGoesToTheInterpreter) {
  set_mode(1, 0);  // $00:9632 has only an M0X0 body
  cpu->s = 0x01F0;
  EXPECT_EQ(cpu_dispatch_call_pc(cpu, 0x009632, 0x008F00), 0u);
  EXPECT_EQ(s_ran, 0u);
  EXPECT_EQ(misses(), 1u);
  EXPECT_EQ(tier_runs(), 1u);
  // The interpreted callee returned past the pushed frame.
  EXPECT_EQ(cpu->s, 0x01F0);
}

TEST_F(DispatchTest, CallWithPushedFrameUsesTheGivenKind) {
  EXPECT_EQ(cpu_dispatch_call_pc_pushed(cpu, 0x008096, 0x00C000, 3, nullptr), 0u);
  EXPECT_EQ(s_ran_hrv, 3);
  cpu->s = 0x01E0;
  uint32_t exit_pc = 0;
  EXPECT_EQ(cpu_dispatch_call_pc_pushed(cpu, 0x001234, 0x00C000, 3, &exit_pc), 0u);
  EXPECT_EQ(cpu->s, 0x01E3);
  EXPECT_EQ(misses(), 1u);
}

TEST_F(DispatchTest, ContinuationAtAComputedReturnTarget) {
  struct Case {
    const char *what;
    uint32_t target;
    uint32_t ran;
    bool interpreter;  // the interpreter path (popped return)
    uint16_t s;        // S afterwards
    uint8_t pb;
  } cases[] = {
      {"body", 0x008096, 0x8096, false, 0x0100, 0x00},
      {"body through the twin, PB of the request", 0x00A000, 0x9000, false, 0x0100, 0x00},
      {"no row, twin without a body for the mode", 0x80B000, 0, true, 0x01F5, 0x80},
      {"no row outside the mirror banks", 0xC12000, 0, false, 0x01F5, 0xC1},
      {"no row in a mirror bank, no twin", 0x001234, 0, false, 0x01F5, 0x00},
      {"body-less row outside the mirror banks", 0xC13000, 0, true, 0x01F5, 0xC1},
      {"no row, body-less twin", 0x00803A, 0, true, 0x01F5, 0x00},
      {"body-less row, no twin", 0x80803A, 0, true, 0x01F5, 0x80},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    s_ran = 0;
    cpu->s = 0x0100;
    cpu->pb = 0x55;
    cpu->host_return_valid = 2;
    uint32_t tier = tier_runs();
    EXPECT_EQ(cpu_dispatch_pc_from(cpu, c.target, 0x01F5, 0x00C000), 0u);
    EXPECT_EQ(s_ran, c.ran);
    EXPECT_EQ(tier_runs() - tier, c.interpreter ? 1u : 0u);
    EXPECT_EQ(cpu->s, c.s);
    EXPECT_EQ(cpu->pb, c.pb);
    if (c.ran) {
      EXPECT_EQ(s_ran_hrv, 0);  // a continuation, not a call
      EXPECT_EQ(s_ran_pb, c.pb);
    }
    if (c.ran || c.interpreter) {
      EXPECT_EQ(cpu->host_return_valid, 0);
    }
  }
}

TEST_F(DispatchTest, ContinuationCountsHitsAndMisses) {
  cpu_dispatch_pc_from(cpu, 0x008096, 0x01F0, 0);
  EXPECT_EQ(hits(), 1u);
  cpu_dispatch_pc_from(cpu, 0xC12000, 0x01F0, 0);
  cpu_dispatch_pc_from(cpu, 0x00803A, 0x01F0, 0);
  EXPECT_EQ(misses(), 2u);
}

TEST_F(DispatchTest, InlineArgumentBytes) {
  DispatchEntry with_args = row(0x00C000, body_9000);
  with_args.inline_arg_bytes = 2;
  install({row(0x008000, nullptr), with_args});
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x008000), 0);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x00C000), 2);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x80C000), 2);  // missing row: its twin answers
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x001234), 0);
}

TEST_F(DispatchTest, DeselectingReturnsToTheBuiltInTable) {
  // $80:9000 has a body in the test program, none in the game's table.
  ASSERT_TRUE(cpu_dispatch_has_entry(cpu, 0x809000));
  cpu_select_program(nullptr, 0, nullptr, 0);
  EXPECT_FALSE(cpu_dispatch_has_entry(cpu, 0x809000));
  EXPECT_FALSE(cpu_dispatch_has_entry(cpu, 0x008000));  // built-in row without a body
}

// A table selected after a look-up answers for itself: the row the last
// look-up found belongs to the table it came from.
TEST_F(DispatchTest, ASelectedTableReplacesTheRowsOfTheOneBefore) {
  ASSERT_EQ(cpu_dispatch_pc_paired(cpu, 0x009632, 2), 0u);
  EXPECT_EQ(s_ran, 0x9000u);
  install({row(0x009632, body_8096), row(0x00A000, body_c0)});
  ASSERT_EQ(cpu_dispatch_pc_paired(cpu, 0x009632, 2), 0u);
  EXPECT_EQ(s_ran, 0x8096u);
  EXPECT_EQ(cpu_dispatch_inline_arg_bytes(0x009632), 0);
  install({row(0x009632, nullptr)});
  EXPECT_FALSE(cpu_dispatch_has_any_body(0x009632));
  EXPECT_EQ(cpu_dispatch_pc_paired(cpu, 0x009632, 2), 0u);
  EXPECT_EQ(s_ran, 0x8096u);  // nothing ran
}

TEST(DispatchLog, DumpIsTheDisabledRecord) {
  const std::string written = testkit::written_by([&](FILE *f) { CpuDispatchLogDumpJson(f); });
  EXPECT_EQ(written, "  \"dispatch_log\": {\"disabled\":true,\"total\":0,\"shown\":0,\"events\":[]},\n");
  EXPECT_EQ(written.size(), 69u);
  EXPECT_EQ(cpu_dispatch_log_count(), 0);
}

// ---- RAM-routine guard ----

uint32_t fnv1a(const uint8_t *p, size_t n) {
  uint32_t h = 0x811C9DC5u;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 0x01000193u;
  return h;
}

int count_of(const std::string &s, const std::string &needle) {
  int n = 0;
  for (size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) n++;
  return n;
}

TEST_F(DispatchTest, RamRoutineRunsWhileItsBytesMatch) {
  const uint8_t code[] = {0xA9, 0x34, 0x12, 0x60};
  memcpy(g_ram + 0x2000, code, sizeof code);
  install({row(0x7E2000, body_ram)}, {{0x7E2000, sizeof code, fnv1a(code, sizeof code)}, {0xFFFFFFFFu, 0, 0}});
  EXPECT_EQ(_cpu_dispatch_lookup(cpu, 0x7E2000), &body_ram);
  EXPECT_TRUE(cpu_dispatch_has_entry(cpu, 0x7E2000));
}

TEST_F(DispatchTest, RamRoutineWhoseBytesChangedIsRefusedWithRateLimitedReports) {
  const uint8_t code[] = {0xA9, 0x34, 0x12, 0x60};
  memcpy(g_ram + 0x2000, code, sizeof code);
  install({row(0x7E2000, body_ram)}, {{0x7E2000, sizeof code, fnv1a(code, sizeof code)}});
  g_ram[0x2001] = 0x35;  // the game patched its routine
  testkit::CapturedOutput captured(testkit::kStderr);
  for (int i = 0; i < 9; i++) EXPECT_EQ(_cpu_dispatch_lookup(cpu, 0x7E2000), nullptr);
  std::string err = captured.err();
  EXPECT_EQ(count_of(err, "[ram-guard] $7E2000 live WRAM bytes no longer match"), 4) << err;
  for (const char *n : {"[x1]\n", "[x2]\n", "[x4]\n", "[x8]\n"}) EXPECT_NE(err.find(n), std::string::npos) << n;
  EXPECT_EQ(err.find("[x3]"), std::string::npos);
  char expected[16];
  snprintf(expected, sizeof expected, "got %08X", fnv1a(g_ram + 0x2000, sizeof code));
  EXPECT_NE(err.find(expected), std::string::npos) << err;
  // The continuation path refuses it too: the interpreter runs it.
  uint32_t tier = tier_runs();
  captured.start(testkit::kStderr);
  cpu_dispatch_pc_from(cpu, 0x7E2000, 0x01F0, 0);
  captured.err();
  EXPECT_EQ(s_ran, 0u);
  EXPECT_EQ(tier_runs() - tier, 1u);
}

TEST_F(DispatchTest, RamRoutineWithoutGuardRecordIsRefused) {
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(_cpu_dispatch_lookup(cpu, 0x7E3000), nullptr);
  std::string err = captured.err();
  EXPECT_NE(err.find("[ram-guard] $7E3000 has an AOT body but no guard record; refusing to bounce, running "
                     "interpreter floor [x1]\n"),
            std::string::npos)
      << err;
}

TEST_F(DispatchTest, GuardHashWrapsWithinTheBank) {
  // A 4-byte routine at $7F:FFFE reads $7F:FFFE, $7F:FFFF, $7F:0000, $7F:0001.
  g_ram[0x1FFFE] = 1, g_ram[0x1FFFF] = 2, g_ram[0x10000] = 3, g_ram[0x10001] = 4;
  const uint8_t seen[] = {1, 2, 3, 4};
  install({row(0x7FFFFE, body_ram)}, {{0x7FFFFE, 4, fnv1a(seen, 4)}});
  EXPECT_EQ(_cpu_dispatch_lookup(cpu, 0x7FFFFE), &body_ram);
}

}  // namespace
