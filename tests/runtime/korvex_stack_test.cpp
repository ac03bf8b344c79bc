// The call-name stack, the tail-call context, the return-context
// resolution and the unresolved-abandon table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/audio/apu_sync.h"
#include "runtime/cpu_state.h"
#include "runtime/korvex_stack.h"
#include "support/captured_output.h"
#include "support/written_text.h"

namespace {

// Drives the runtime's call-name stack and its neighbours through process-wide globals, so the
// fixture resets them around every test. A push takes its data from g_cpu: S and the frame kind go
// into arrays indexed by slot, next to the name. The resolvers then search those arrays for a
// return S and answer how many slots must end, while the tail-call context passes a return S and
// kind from one routine to the next. The abandon tests call with an explicit entry S and kind
// instead, and check the S left behind and the site table. The last test runs the inline and full
// glue on equal inputs and compares all the state they leave.
class KorvexStackTest : public ::testing::Test {
 protected:
  // The abandon tests expect exact counts, such as one site and two hits, so each test has to
  // start from an empty table as well as an empty stack.
  void SetUp() override {
    g_cpu = CpuState{};
    korvex_stack_session_reset();
    snes_frame_counter = 0;
  }
  void TearDown() override {
    KorvexStackReset();
    snes_frame_counter = 0;
  }

  // Pushes a slot as a routine entered with this S and frame kind would.
  void enter(const char *name, uint16_t s, uint8_t kind = 2) {
    // S and the kind must be in place before the push, which reads both from g_cpu and takes only
    // the name as an argument.
    g_cpu.s = s;
    g_cpu.host_return_valid = kind;
    KorvexStackPush(name);
  }

  // Four slots with entry S $01F0, $01EC, $01E8, $01E4.
  void four_deep() {
    enter("r0", 0x01F0);
    enter("r1", 0x01EC);
    enter("r2", 0x01E8);
    enter("r3", 0x01E4);
  }
};

// Only kinds 2 and 3 are kept as a return frame size. Kinds 0, 1 and 4 are recorded as 0, meaning
// no known frame, yet their entry S is still marked valid.
TEST_F(KorvexStackTest, PushRecordsTheEntry) {
  struct Case {
    uint8_t hrv, frame;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 0}};
  for (const Case &c : cases) {
    enter("routine", (uint16_t)(0x0100 + c.hrv), c.hrv);
    // The top is a count, so the newest slot is one below it.
    int slot = g_korvex_stack_top - 1;
    EXPECT_EQ(g_cpu_entry_return_frame[slot], c.frame) << "hrv " << (int)c.hrv;
    EXPECT_EQ(g_cpu_entry_s[slot], 0x0100 + c.hrv);
    EXPECT_EQ(g_cpu_entry_s_valid[slot], 1);
    EXPECT_EQ(g_cpu_entry_tailcall[slot], 0);
  }
  EXPECT_EQ(g_korvex_stack_top, 5);
  EXPECT_STREQ(g_last_korvex_func, "routine");
}

// A pop returns the name that becomes current, not the one removed, and "(none)" once the stack is
// empty. The yield variant answers the same way.
TEST_F(KorvexStackTest, PopAnswersTheNewTop) {
  enter("outer", 0x01F0);
  enter("inner", 0x01EE);
  EXPECT_STREQ(KorvexStackPop(), "outer");
  EXPECT_STREQ(g_last_korvex_func, "outer");
  EXPECT_STREQ(KorvexStackPopYield(), "(none)");
  EXPECT_STREQ(g_last_korvex_func, "(none)");
  EXPECT_EQ(g_korvex_stack_top, 0);
  // A planted name shows that a pop at depth 0 leaves the last-function pointer alone and does not
  // write "(none)" to it.
  g_last_korvex_func = "kept";
  EXPECT_STREQ(KorvexStackPop(), "(none)");  // depth 0: nothing happens
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_STREQ(g_last_korvex_func, "kept");
}

// The skip is the top slot's index minus the matching slot's index. With slot 3 on top, $01EC
// belongs to slot 1, so the answer is 3 - 1 = 2. An S that no slot below the top was entered with
// gives -1.
TEST_F(KorvexStackTest, AncestorSkipCounts) {
  four_deep();
  struct Case {
    uint16_t ret_s;
    int skip;
  } cases[] = {
      {0x01F0, 3},   // slot 0's return: slots 3, 2 and 1 end, slot 0 returns 0
      {0x01EC, 2},
      {0x01E8, 1},
      {0x01E4, -1},  // the top slot is not an ancestor of itself
      {0x01F2, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(cpu_resolve_ancestor_skip(c.ret_s), c.skip) << std::hex << c.ret_s;
}

// A slot marked as tail-called is not counted in the skip. Slot 0 is three below the top: marking
// slot 2 makes it 3 - 1 = 2, and marking slot 3 as well leaves 1.
TEST_F(KorvexStackTest, TailCalledSlotsPassTheirResultOnUnchanged) {
  four_deep();
  g_cpu_entry_tailcall[2] = 1;
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), 2);
  g_cpu_entry_tailcall[3] = 1;
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), 1);
}

TEST_F(KorvexStackTest, AncestorSkipNeedsTwoToSixtyFourSlots) {
  enter("only", 0x01F0);
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), -1);
  KorvexStackReset();
  // The entry S falls by 2 a push, so no two slots share one and slot 0 is the only match: 63 - 0
  // = 63.
  for (int i = 0; i < 64; i++) enter("deep", (uint16_t)(0x01F0 - 2 * i));
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), 63);
  // Slot 0 still holds $01F0, but the running routine now has no slot to count from, so both
  // resolvers answer -1. $01F2 would otherwise match slot 0 as $01F0 plus its 2-byte frame.
  enter("past full depth", 0x0170);  // refused
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), -1);
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01F2), -1);
}

TEST_F(KorvexStackTest, YieldMarksTheTopSlotUnusable) {
  enter("r0", 0x01F0);
  enter("r1", 0x01F0);  // shares r0's entry S, as after a tail call
  // Arms the context that the next take consumes. A take with a null S pointer still delivers the
  // kind, and also clears the valid mark of the top slot's entry S.
  cpu_tailcall_inherit_return_context(0x0123, 3);
  uint8_t kind = 0;
  EXPECT_EQ(cpu_take_tailcall_return_context(nullptr, &kind), 1);  // the yield path
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(g_tailcall_context_valid, 0);
  EXPECT_EQ(g_cpu_entry_s_valid[1], 0);
  // Two more slots put the unusable one below the top, where the search can meet it. Were slot 1
  // still valid, its equal S could match first and give 3 - 1 = 2.
  enter("r2", 0x01EE);
  enter("r3", 0x01EC);
  // The search passes over slot 1 and finds slot 0: slots 3, 2 and 1 end.
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), 3);
  EXPECT_EQ(cpu_take_tailcall_return_context(nullptr, nullptr), 0);
}

// Here the match is entry S plus frame size, the value S has once the return address is pulled.
// $01F3 is r0's $01F0 + 3, two below the top; $01EF is r1's $01ED + 2, one below. The bare entry S
// $01F0 matches nothing.
TEST_F(KorvexStackTest, PostReturnSkipMatchesTheStackAfterThePull) {
  enter("r0", 0x01F0, 3);
  enter("r1", 0x01ED, 2);
  enter("r2", 0x01EB, 0);
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01F3), 2);
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01EF), 1);
  EXPECT_EQ(cpu_resolve_post_return_skip(0x01F0), -1);
}

TEST_F(KorvexStackTest, TailCallContextIsTakenOnce) {
  enter("jumper", 0x01F0);
  enter("target", 0x01F0);
  // Marker values show that a take with nothing pending returns 0 and writes neither output.
  uint16_t s = 0x1111;
  uint8_t kind = 9;
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &kind), 0);
  EXPECT_EQ(s, 0x1111);
  EXPECT_EQ(kind, 9);
  EXPECT_EQ(g_cpu_entry_tailcall[1], 0);

  // The save comes before the take because taking clears the context. Restoring that copy makes it
  // pending again, with the same S.
  cpu_tailcall_inherit_return_context(0x01E0, 3);
  KorvexTailcallContext saved{};
  cpu_tailcall_context_save(&saved);
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &kind), 1);
  EXPECT_EQ(s, 0x01E0);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(g_cpu_entry_tailcall[1], 1);
  EXPECT_EQ(g_cpu_entry_s_valid[1], 1);
  EXPECT_EQ(cpu_take_tailcall_return_context(&s, &kind), 0);

  cpu_tailcall_context_restore(&saved);
  EXPECT_EQ(g_tailcall_context_valid, 1);
  EXPECT_EQ(g_tailcall_entry_s, 0x01E0);
  // Null is accepted by both calls; the test asks only that they return.
  cpu_tailcall_context_save(nullptr);
  cpu_tailcall_context_restore(nullptr);
}

// ---- Pushes refused at full depth ----

TEST_F(KorvexStackTest, FullDepthPushIsRefusedAndItsPopLeavesTheCallerAlone) {
  // Slots 0 to 62, with entry S from $01F0 down to $0174, leave exactly one slot for the next
  // push.
  for (int i = 0; i < 63; i++) enter("filler", (uint16_t)(0x01F0 - 2 * i));
  enter("slot63", 0x0170);  // the 64th push still has a slot
  ASSERT_EQ(g_korvex_stack_top, 64);
  EXPECT_EQ(g_korvex_stack_state.refused, 0);

  enter("past65", 0x016E);  // the 65th is refused
  EXPECT_EQ(g_korvex_stack_top, 64);
  EXPECT_EQ(g_korvex_stack_state.refused, 1);
  EXPECT_STREQ(g_last_korvex_func, "past65");
  // Its prologue, its tail-call take and its yield have no slot to touch.
  KorvexStackSetEntryS(0x0123);
  // These calls act for a routine that has no slot. If they went by the top index alone, they
  // would overwrite slot 63, which belongs to its caller.
  cpu_tailcall_inherit_return_context(0x0170, 2);
  uint16_t s;
  cpu_take_tailcall_return_context(&s, nullptr);
  cpu_take_tailcall_return_context(nullptr, nullptr);
  EXPECT_EQ(g_cpu_entry_s[63], 0x0170);
  EXPECT_EQ(g_cpu_entry_s_valid[63], 1);
  EXPECT_EQ(g_cpu_entry_tailcall[63], 0);

  // Refused pushes are counted so that their pops can be paired off. Two refusals absorb the next
  // two pops, plain or yield, and the depth stays 64; the third pop is the first to remove a slot.
  enter("past66", 0x016C);
  EXPECT_EQ(g_korvex_stack_state.refused, 2);
  EXPECT_STREQ(KorvexStackPop(), "slot63");
  EXPECT_STREQ(KorvexStackPopYield(), "slot63");
  EXPECT_EQ(g_korvex_stack_top, 64);
  EXPECT_EQ(g_korvex_stack_state.refused, 0);
  EXPECT_STREQ(g_korvex_stack[63], "slot63");
  // Slot 63's own routine resolves its returns as before the overflow.
  EXPECT_EQ(cpu_resolve_ancestor_skip(0x01F0), 63);
  EXPECT_STREQ(KorvexStackPop(), "filler");
  EXPECT_EQ(g_korvex_stack_top, 63);
}

TEST_F(KorvexStackTest, ResetForgetsRefusedPushes) {
  // 66 pushes fill 64 slots and leave two refused. If that count outlived the reset, the next two
  // pops would be swallowed and leave stale names on the stack.
  for (int i = 0; i < 66; i++) enter("deep", 0x0100);
  KorvexStackReset();
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_EQ(g_korvex_stack_state.refused, 0);
  enter("fresh", 0x01F0);
  EXPECT_EQ(g_korvex_stack_top, 1);
}

TEST_F(KorvexStackTest, StackCapSwitchAborts) {
  // The threadsafe style runs the death test in a freshly started process, so the variable set
  // inside the statement never reaches the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        setenv("QUELLFORGE_STACK_CAP_ABORT", "1", 1);
        for (int i = 0; i < 64; i++) enter("r", 0x0100);
        enter("next_one", 0x0100);
      },
      "\\[korvex-stack-cap\\] next=next_one depth=64\nKorvex call stack \\(64 deep\\):\n  \\[0\\] r\n");
}

// ---- Dumps ----

TEST_F(KorvexStackTest, StackDumpListsInnermostFirst) {
  enter("outer", 0x01F0);
  enter("inner", 0x01EE);
  testkit::CapturedOutput captured(testkit::kStderr);
  // This dump numbers from the innermost entry, so [0] is the top of the stack. The frame-array
  // dump prints real slot indexes instead.
  KorvexStackDump();
  EXPECT_EQ(captured.err(), "Korvex call stack (2 deep):\n  [0] inner\n  [1] outer\n");
}

TEST_F(KorvexStackTest, FrameArrayMarksTailInnermostAndMatch) {
  enter("outer", 0x01F0, 3);
  // A null name is allowed and prints as "?".
  enter(nullptr, 0x01EC, 2);
  g_cpu_entry_tailcall[1] = 1;
  const std::string written = testkit::written_by([&](FILE *f) { korvex_dump_frame_array(f, 0x01F0); });
  EXPECT_EQ(written,
               "    [ 1] entry_s=$01EC hrv=2 ? (tail)   <- innermost\n"
               "    [ 0] entry_s=$01F0 hrv=3 outer   <== MATCH\n");
}

TEST(KorvexStackAuditor, DisabledRecords) {
  testkit::CapturedOutput captured(testkit::kStderr);
  KorvexStackBalDumpStderr(15);
  EXPECT_EQ(captured.err(), "=== stack-balance auditor: disabled ===\n");
  // The JSON is a fragment for an enclosing object, hence the trailing comma. It keeps an empty
  // list beside the disabled flag.
  const std::string written = testkit::written_by([&](FILE *f) { KorvexStackBalDumpJson(f); });
  EXPECT_EQ(written, "  \"stack_balance\": [],\n  \"stack_balance_disabled\": true,\n");
  EXPECT_EQ(korvex_snap_lookup(), 0);
}

TEST_F(KorvexStackTest, AncestorTrapPrintsTheSearch) {
  // The expected text is anchored at its start, so any output from the frame 4 search would fail
  // the match. The filter takes a comma-separated list, and r2 triggers it although r3 is the top
  // slot.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("QUELLFORGE_TRAP_ANCESTOR", "nomatch,r2", 1);
        setenv("QUELLFORGE_TRAP_ANCESTOR_FRAMES", "5-9", 1);
        four_deep();
        snes_frame_counter = 4;
        cpu_resolve_ancestor_skip(0x01F0);  // outside the frames: silent
        snes_frame_counter = 7;
        cpu_resolve_ancestor_skip(0x01EC);
        exit(0);
      },
      testing::ExitedWithCode(0),
      "^\\[trap-anc\\] f7 ret_s=\\$01EC top=4 -> skip=2\n    \\[ 3\\] entry_s=\\$01E4 hrv=2 r3   <- innermost\n");
}

// ---- Unresolved abandons ----

TEST_F(KorvexStackTest, AbandonRestoresTheFrameAndReportsEachSiteOnce) {
  g_cpu.s = 0x0100;
  snes_frame_counter = 12;
  testkit::CapturedOutput captured(testkit::kStderr);
  // The site is cut to 24 bits, so $1C0FFEE and $C0FFEE share one record. S becomes entry S plus
  // the frame size, $01E0 + 3 = $01E3, whatever it was before.
  EXPECT_EQ(cpu_unresolved_abandon_balanced(&g_cpu, 0x1C0FFEE, 0x01E0, 3), 0u);
  EXPECT_EQ(g_cpu.s, 0x01E3);
  snes_frame_counter = 13;
  cpu_unresolved_abandon_balanced(&g_cpu, 0xC0FFEE, 0x01E0, 2);
  std::string err = captured.err();
  EXPECT_EQ(err,
            "[unresolved-abandon] first hit site=$C0FFEE frame=12 entry_s=$01E0 hrv=3 (handler side effects "
            "SKIPPED \xE2\x80\x94 authorize this dispatch)\n");
  EXPECT_EQ(g_cpu.s, 0x01E2);
  ASSERT_EQ(g_unresolved_abandon_count, 1);
  // The second hit updates the count, the last frame and the last kind, but leaves the first frame
  // at 12.
  const UnresolvedAbandon &r = g_unresolved_abandons[0];
  EXPECT_EQ(r.site, 0xC0FFEEu);
  EXPECT_EQ(r.hits, 2u);
  EXPECT_EQ(r.first_frame, 12);
  EXPECT_EQ(r.last_frame, 13);
  EXPECT_EQ(r.last_hrv, 2);
  EXPECT_EQ(g_unresolved_abandon_total, 2u);
}

TEST_F(KorvexStackTest, LegacyBooleanKindRestoresTheEntrySExactlyAndWarnsOnce) {
  g_cpu.s = 0x0100;
  testkit::CapturedOutput captured(testkit::kStderr);
  // Kind 1 says that a frame exists but not its size, so nothing is added to the entry S, and the
  // record stores kind 0.
  cpu_unresolved_abandon_balanced(&g_cpu, 0x008123, 0x01E0, 1);
  EXPECT_EQ(g_cpu.s, 0x01E0);
  cpu_unresolved_abandon_balanced(&g_cpu, 0x008123, 0x01D0, 1);
  EXPECT_EQ(g_cpu.s, 0x01D0);
  std::string err = captured.err();
  const std::string warning =
      "[abandon_balanced] LEGACY hrv==1 seen at $008123 (S=$0100 entry_s=$01E0) \xE2\x80\x94 a host_return_valid "
      "setter still writes boolean 1; frame size unknown, restoring entry baseline only\n";
  // The warning must come first in the output, ahead of the first-hit line. The search after its
  // end then proves that the second call did not repeat it.
  EXPECT_EQ(err.find(warning), 0u) << err;
  EXPECT_EQ(err.find("LEGACY", warning.size()), std::string::npos);
  EXPECT_EQ(g_unresolved_abandons[0].last_hrv, 0);
}

TEST_F(KorvexStackTest, SitesPastTheTableOnlyCountAsOverflow) {
  testkit::CapturedOutput captured(testkit::kStderr);
  for (uint32_t site = 0; site < 256; site++) cpu_unresolved_abandon_balanced(&g_cpu, 0x900000 + site, 0x01E0, 2);
  std::string err = captured.err();
  EXPECT_EQ(g_unresolved_abandon_count, 256);
  // Capturing starts afresh so that the next check sees only the output of the site that finds the
  // table full.
  captured.start(testkit::kStderr);
  g_cpu.s = 0;
  // Site 257 gets no record and no message, but S is still restored and the hit still enters the
  // total: 256 + 1 = 257.
  cpu_unresolved_abandon_balanced(&g_cpu, 0xA00000, 0x01E0, 3);
  EXPECT_EQ(captured.err(), "");
  EXPECT_EQ(g_cpu.s, 0x01E3);
  EXPECT_EQ(g_unresolved_abandon_count, 256);
  EXPECT_EQ(g_unresolved_abandon_overflow, 1u);
  EXPECT_EQ(g_unresolved_abandon_total, 257u);
  // Sites were stored in order of arrival, so $900005 is record 5, and a full table does not stop
  // its count going from 1 to 2.
  cpu_unresolved_abandon_balanced(&g_cpu, 0x900005, 0x01E0, 2);  // a known site still counts
  EXPECT_EQ(g_unresolved_abandons[5].hits, 2u);
}

TEST_F(KorvexStackTest, AbandonTableAsJson) {
  testkit::CapturedOutput captured(testkit::kStderr);
  cpu_unresolved_abandon_balanced(&g_cpu, 0x00812A, 0x01E0, 2);
  cpu_unresolved_abandon_balanced(&g_cpu, 0x00812A, 0x01E0, 3);
  cpu_unresolved_abandon_balanced(&g_cpu, 0x85F000, 0x01E0, 0);
  captured.err();
  const std::string written = testkit::written_by([&](FILE *f) { CpuUnresolvedAbandonDumpJson(f); });
  EXPECT_EQ(written,
               "  \"unresolved_abandons\": {\n    \"total_hits\": 3,\n    \"distinct_sites\": 2,\n"
               "    \"overflowed_hits\": 0,\n    \"sites\": [\n"
               "      {\"site\": \"0x00812A\", \"hits\": 2, \"first_frame\": 0, \"last_frame\": 0, \"last_hrv\": 3},\n"
               "      {\"site\": \"0x85F000\", \"hits\": 1, \"first_frame\": 0, \"last_frame\": 0, \"last_hrv\": 0}\n"
               "    ]\n  },\n");
}

// Enter and leave return the new depth. An unmatched leave stays at 0; a negative depth would
// throw off the next enter.
TEST_F(KorvexStackTest, InterruptContextDepth) {
  EXPECT_FALSE(cpu_interrupt_context_active());
  EXPECT_EQ(cpu_interrupt_context_enter(), 1);
  EXPECT_EQ(cpu_interrupt_context_enter(), 2);
  EXPECT_TRUE(cpu_interrupt_context_active());
  EXPECT_EQ(cpu_interrupt_context_leave(), 1);
  EXPECT_EQ(cpu_interrupt_context_leave(), 0);
  EXPECT_EQ(cpu_interrupt_context_leave(), 0);
  EXPECT_FALSE(cpu_interrupt_context_active());
}

TEST(KorvexAlias, LeakedResultAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(korvex_alias_leak(2, "bank_00_8096"),
               "\\[korvex\\] non-local-return SKIP_2 leaked past void alias bank_00_8096\n");
}

}  // namespace

// The usual entry and return, which the glue takes inline, against the
// full glue over random stacks: S anywhere in the low work-RAM mirror (up
// to its last byte), near and far frames and entries without a call frame,
// call-name stacks pushed from one slot to past full depth (refused pushes),
// with the write log's switches read or not and a write-log scope on the
// top slot. Both leave the same frame, S, open-bus byte and call-name stack.
TEST_F(KorvexStackTest, InlineEntryAndReturnMatchTheFullGlue) {
  // Everything the two versions are compared on. It starts zeroed, so a round that runs no return
  // compares 0 with 0 as its result.
  struct Seen {
    KorvexFrame frame;
    uint32_t result;
    uint16_t s;
    uint8_t open_bus;
    int top, refused;
    const char *last;
    uint16_t entry_s[kKorvexStackSlots];
    struct Slot {
      const char *name;
      uint8_t valid, return_frame, tailcall;
    } slot[kKorvexStackSlots];
  };
  // (With the write log's switches read and no log open, a push opens no
  // scope: the inline push's case. Unread, the push asks the log.)
  const bool inited_before = g_wlog_inited;
  // Both runs push these same pointers, which lets the slot names be compared by address.
  static const char *const kNames[4] = {"r0", "r1", "r2", "r3"};
  // A fixed seed makes a failing round repeat on every run. It must not be zero, since xorshift
  // would then produce only zeros.
  uint32_t seed = 0x9E3779B9u;
  auto rnd = [&seed](uint32_t n) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed % n;
  };
  // SetUp replaced the whole CpuState, so the RAM pointer has to be set again.
  g_cpu.ram = g_ram;
  for (int round = 0; round < 4000; round++) {
    // Three rounds in four have a real frame of 2 or 3 bytes; the rest enter with kind 0 or 1.
    const uint8_t kind = rnd(4) == 0 ? (uint8_t)rnd(2) : (uint8_t)(2 + rnd(2));
    const int size = kind == 3 ? 3 : 2;
    // (The frame's bytes in the mirror: the full glue reads past it through
    // the bus, which needs a console.)
    const uint16_t top_s = (uint16_t)(0x1FFF - size);
    // One round in eight sits at the upper edge. For a 3-byte frame top_s is $1FFC, whose last
    // frame byte is $1FFF.
    const uint16_t s = rnd(8) == 0 ? (uint16_t)(top_s - rnd(2)) : (uint16_t)rnd(top_s + 1u);
    const uint8_t pb = rnd(2) ? 0x80 : 0x00;
    // Three bytes are written even for a 2-byte frame, so the mask is needed: from S $1FFD the
    // third would land on $2000 and wraps to 0.
    for (int i = 1; i <= 3; i++) g_ram[(uint16_t)(s + i) & 0x1FFF] = (uint8_t)rnd(256);
    // Usually 1 to 4 pushes, but one round in four draws from 1 to 70, so up to 6 can be refused.
    const int depth = 1 + (int)rnd(rnd(4) == 0 ? 70 : 4);
    const int wlog_slot = rnd(6) == 0 ? (depth < kKorvexStackSlots ? depth : kKorvexStackSlots) - 1 : -1;
    const bool log_read = rnd(4) != 0;
    // All random draws are made before this point, so both calls replay identical inputs. A draw
    // inside would give the two versions different rounds.
    auto run = [&](bool inline_glue) {
      KorvexStackReset();
      g_tailcall_context_valid = 0;
      g_wlog_inited = log_read;
      for (int d = 0; d < depth; d++) {
        g_cpu.s = (uint16_t)(0x1F00 - d);
        g_cpu.host_return_valid = (uint8_t)(d & 3);
        // The scope shows only to pushes made above its slot. At depth 70 it is on slot 63, so the
        // refused pushes 64 to 69 see it; at depth 64 or less no push does.
        g_wlog_aot_slot = d > 0 && wlog_slot >= 0 && wlog_slot < d ? wlog_slot : -1;
        if (inline_glue)
          korvex_stack_push_usual(kNames[d & 3]);
        else
          KorvexStackPush(kNames[d & 3]);
      }
      g_wlog_aot_slot = wlog_slot;
      g_cpu.s = s;
      g_cpu.pb = pb;
      g_cpu.open_bus = 0x5A;
      g_cpu.host_return_valid = kind;
      Seen seen{};
      if (inline_glue)
        cpu_body_prologue(&g_cpu, &seen.frame);
      else
        cpu_body_prologue_full(&g_cpu, &seen.frame);
      const KorvexFrame f = seen.frame;
      // The return runs only if the prologue recorded a frame of the expected size.
      if (f.kind == size)
        seen.result = inline_glue ? cpu_return_epilogue(&g_cpu, &f, 0x9000, size)
                                  : cpu_return_epilogue_full(&g_cpu, &f, 0x9000, size);
      seen.s = g_cpu.s;
      seen.open_bus = g_cpu.open_bus;
      seen.top = g_korvex_stack_top;
      seen.refused = g_korvex_stack_state.refused;
      seen.last = g_last_korvex_func;
      // All slots are copied, not just those in use, so a stray write above the top can show up
      // too.
      for (int i = 0; i < kKorvexStackSlots; i++) {
        seen.entry_s[i] = g_cpu_entry_s[i];
        seen.slot[i] = {g_korvex_stack[i], g_cpu_entry_s_valid[i], g_cpu_entry_return_frame[i],
                        g_cpu_entry_tailcall[i]};
      }
      // Puts the write-log globals back, so the made-up scope and switch state do not reach later
      // code.
      g_wlog_aot_slot = -1;
      g_wlog_inited = inited_before;
      return seen;
    };
    const Seen a = run(true), b = run(false);
    SCOPED_TRACE(testing::Message() << "round " << round << " s " << s << " kind " << (int)kind << " depth "
                                    << depth);
    EXPECT_EQ(a.frame.entry_s, b.frame.entry_s);
    EXPECT_EQ(a.frame.kind, b.frame.kind);
    EXPECT_EQ(a.frame.expected, b.frame.expected);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.s, b.s);
    EXPECT_EQ(a.open_bus, b.open_bus);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.refused, b.refused);
    EXPECT_STREQ(a.last, b.last);
    for (int i = 0; i < kKorvexStackSlots; i++) {
      EXPECT_EQ(a.entry_s[i], b.entry_s[i]) << "slot " << i;
      EXPECT_EQ(a.slot[i].name, b.slot[i].name) << "slot " << i;
      EXPECT_EQ(a.slot[i].valid, b.slot[i].valid) << "slot " << i;
      EXPECT_EQ(a.slot[i].return_frame, b.slot[i].return_frame) << "slot " << i;
      EXPECT_EQ(a.slot[i].tailcall, b.slot[i].tailcall) << "slot " << i;
    }
  }
}
