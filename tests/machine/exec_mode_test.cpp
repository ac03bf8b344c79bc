// Execution policy resolution and the guarded byte-patch registry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/execution_mode.h"
#include "machine/guarded_patch.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

using testkit::ScopedEnv;

// Checks two interfaces that keep state for the whole process: the execution policy, resolved from
// environment switches and a build default, and a registry of byte patches that are applied only
// over expected bytes. Each has a fixture that resets this state, because a mode, a registration
// or a suspension left by one test would change the next. The policy tests capture stderr and
// match the messages as text. The patch tests write into a 32-byte buffer and compare returned
// statuses, record fields and memory. The helper here steps one character past each match, so
// overlapping matches count: "aa" occurs twice in "aaa".
size_t count_of(const std::string &text, const std::string &needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

class ExecutionModeTest : public ::testing::Test {
 protected:
  // The mode is resolved once and then kept, so without this a test would read the mode of the
  // test before it instead of its own switches.
  void SetUp() override { quellforge_execution_reset(); }
  void TearDown() override { quellforge_execution_reset(); }
  // Resolves with the switches given and returns the mode; stderr in `log`.
  int resolve(const char *mode_env, const char *floor_env, int build_default) {
    // Both switches are passed on every call, null standing for unset, so a value in the
    // environment the tests run in can't decide the result.
    ScopedEnv mode("QUELLFORGE_EXECUTION_MODE", mode_env);
    ScopedEnv floor("QUELLFORGE_FORCE_FLOOR", floor_env);
    // Capturing must start before the mode is asked for, since the policy line is printed during
    // that call. The log is replaced each time, so a call that prints nothing leaves it empty.
    testkit::CapturedOutput captured(testkit::kStderr);
    const int m = quellforge_execution_mode(build_default);
    log = captured.err();
    return m;
  }
  std::string log;
};

TEST_F(ExecutionModeTest, ResolvesFromTheSwitches) {
  struct Case {
    // Mode names match in any letter case. The floor switch wins over the mode: "1" and "yes" turn
    // the policy off even against "force", while "0" and an empty value leave it alone.
    const char *mode_env, *floor_env;
    int build_default, want;
    // Searched for as a substring, so a row can give just the part it is about.
    const char *policy_line;
    // Set for values that are refused with a warning and replaced by the build default. "on " is
    // refused for its trailing space; an empty value falls back to the default too, but without a
    // warning.
    bool ignored = false;
  } cases[] = {
      {"VERIFY", nullptr, 0, 3,
       "[execution_mode] policy=verify (default off, from QUELLFORGE_EXECUTION_MODE) \xE2\x80\x94 optimized=allowed "
       "publishes=floor registered=0\n"},
      {"hle", nullptr, 0, 1, "policy=on (default off, from QUELLFORGE_EXECUTION_MODE)"},
      {"LlE", nullptr, 4, 0, "policy=off (default auto, from QUELLFORGE_EXECUTION_MODE) \xE2\x80\x94 optimized=blocked"},
      {"Auto", nullptr, 0, 4, "policy=auto (default off, from QUELLFORGE_EXECUTION_MODE)"},
      {"fast", nullptr, 2, 2, "policy=force (default force, from build default)", true},
      {"on ", nullptr, 0, 0, "policy=off (default off, from build default)", true},
      {"", nullptr, 1, 1, "policy=on (default on, from build default)"},
      {"force", "0", 0, 2, "policy=force (default off, from QUELLFORGE_EXECUTION_MODE)"},
      {"force", "", 0, 2, "policy=force"},
      {"force", "1", 0, 0, "policy=off (default off, from QUELLFORGE_FORCE_FLOOR)"},
      {nullptr, "yes", 3, 0, "from QUELLFORGE_FORCE_FLOOR"},
      // A build default above the table is named "off" but treated as optimized.
      {nullptr, nullptr, 7, 7, "policy=off (default off, from build default) \xE2\x80\x94 optimized=allowed "
                               "publishes=optimized"},
  };
  for (const Case &c : cases) {
    // SetUp runs once for the whole table. Without a reset for each row, the first row's mode 3
    // would answer for all the others.
    quellforge_execution_reset();
    EXPECT_EQ(resolve(c.mode_env, c.floor_env, c.build_default), c.want) << (c.mode_env ? c.mode_env : "(unset)");
    EXPECT_NE(log.find(c.policy_line), std::string::npos) << log;
    // Presence is compared with the flag, so the warning must appear where a row expects it and be
    // absent elsewhere. The value is quoted as given, with its case and spaces kept.
    EXPECT_EQ(log.find("[execution_mode] ignoring QUELLFORGE_EXECUTION_MODE='" + std::string(c.mode_env ? c.mode_env : "") +
                       "' (expected off|on|force|verify|auto)\n") != std::string::npos,
              c.ignored)
        << log;
    // Nothing is registered in this test, so the notice is due in every row, whichever policy was
    // chosen.
    EXPECT_NE(log.find("[execution_mode] no optimized replacements are registered in this build \xE2\x80\x94 every "
                       "policy runs the faithful floor.\n"),
              std::string::npos);
  }
}

TEST_F(ExecutionModeTest, ResolvedOncePerProcess) {
  EXPECT_EQ(resolve("verify", nullptr, 0), 3);
  // Other switches and another default, which alone would give 1, still return the first answer,
  // 3. The empty log shows that the policy isn't announced again either.
  EXPECT_EQ(resolve("on", nullptr, 2), 3);
  EXPECT_EQ(log, "");
}

TEST_F(ExecutionModeTest, PredicatesPerMode) {
  struct Row {
    int mode;
    const char *name;
    // In these rows only 0 blocks optimized code, only 0 and 3 publish the floor, and only 2 makes
    // a fallback a failure. Values outside the table, 5 and -1, take the name "off" but not its
    // behaviour: they allow optimized code and don't publish the floor.
    bool allowed, floor, failure;
  } rows[] = {
      {0, "off", false, true, false},  {1, "on", true, false, false},    {2, "force", true, false, true},
      {3, "verify", true, true, false}, {4, "auto", true, false, false}, {5, "off", true, false, false},
      {-1, "off", true, false, false},
  };
  for (const Row &r : rows) {
    EXPECT_STREQ(quellforge_execution_mode_name(r.mode), r.name) << r.mode;
    EXPECT_EQ(quellforge_execution_optimized_allowed(r.mode), r.allowed) << r.mode;
    EXPECT_EQ(quellforge_execution_publishes_floor(r.mode), r.floor) << r.mode;
    EXPECT_EQ(quellforge_execution_fallback_is_failure(r.mode), r.failure) << r.mode;
  }
}

TEST_F(ExecutionModeTest, RegistrationsBeyondTheTableAreCountedNotStored) {
  // Owns the strings until the test ends, so the pointers handed over stay valid when the later
  // resolve lists the names.
  std::vector<std::string> names;
  for (int i = 0; i < 33; i++) names.push_back("opt" + std::to_string(i));
  testkit::CapturedOutput captured(testkit::kStderr);
  // Null and empty names are dropped without being counted: 35 calls are made, but the count below
  // is 33.
  quellforge_execution_register_optimization(nullptr);
  quellforge_execution_register_optimization("");
  for (const std::string &n : names) quellforge_execution_register_optimization(n.c_str());
  const std::string reg = captured.err();
  EXPECT_EQ(quellforge_execution_optimization_count(), 33u);
  EXPECT_EQ(count_of(reg, "[execution_mode] registered optimization: "), 33u);
  EXPECT_NE(reg.find("registered optimization: opt32\n"), std::string::npos);

  resolve(nullptr, nullptr, 1);
  EXPECT_NE(log.find("registered=33\n"), std::string::npos);
  // The table keeps 32 names, opt0 to opt31. The 33rd is announced when registered and included in
  // the total, but isn't listed here.
  EXPECT_EQ(count_of(log, "[execution_mode]   optimization["), 32u);
  EXPECT_NE(log.find("[execution_mode]   optimization[0]=opt0\n"), std::string::npos);
  EXPECT_NE(log.find("[execution_mode]   optimization[31]=opt31\n"), std::string::npos);
  EXPECT_EQ(log.find("opt32"), std::string::npos);
  EXPECT_EQ(log.find("no optimized replacements"), std::string::npos);
}

TEST_F(ExecutionModeTest, FallbackMessagesThinOut) {
  testkit::CapturedOutput captured(testkit::kStderr);
  // The missing name on the third call still counts and is printed as "(unnamed)".
  for (uint32_t i = 1; i <= 600; i++) ASSERT_EQ(quellforge_execution_note_fallback(i == 3 ? nullptr : "blit"), i);
  const std::string out = captured.err();
  EXPECT_EQ(quellforge_execution_fallback_count(), 600u);
  // Totals 1 to 8 are printed, then 256 and 512, which makes 10. The next multiple of 256, 768,
  // lies beyond the 600 calls.
  EXPECT_EQ(count_of(out, "[execution_mode] FALLBACK to floor: "), 10u);
  EXPECT_NE(out.find("FALLBACK to floor: (unnamed) (total 3)\n"), std::string::npos);
  EXPECT_NE(out.find("FALLBACK to floor: blit (total 8)\n"), std::string::npos);
  EXPECT_EQ(out.find("(total 9)"), std::string::npos);
  EXPECT_NE(out.find("FALLBACK to floor: blit (total 256)\n"), std::string::npos);
  EXPECT_NE(out.find("FALLBACK to floor: blit (total 512)\n"), std::string::npos);
}

// ---------------------------------------------------------------- guarded patches

class GuardedPatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each byte differs from the others, so bytes put back at a wrong offset would show. The
    // values run from 0x10 to 0x2F, clear of the fills 0xEA, 0xA0 and 0xB0.
    for (int i = 0; i < 32; i++) mem[i] = (uint8_t)(0x10 + i);
  }
  void TearDown() override { guarded_patch_reset(); }
  // A 4-byte patch at mem + at expecting what is there now.
  void make(GuardedPatch *p, int at, uint8_t fill = 0xEA) {
    // This array is gone when make returns, and the expected bytes are read from the very memory
    // the patch will overwrite. Both work only because init copies them into the record.
    uint8_t repl[4] = {fill, fill, fill, fill};
    ASSERT_EQ(guarded_patch_init(p, "p", mem + at, 4, mem + at, repl), kGuardedPatchOk);
  }
  bool holds(int at, const uint8_t *bytes) const { return memcmp(mem + at, bytes, 4) == 0; }
  bool holds_fill(int at, uint8_t v) const {
    for (int i = 0; i < 4; i++)
      if (mem[at + i] != v) return false;
    return true;
  }
  uint8_t mem[32];
  // Registered records must outlive the test body: TearDown still walks them.
  GuardedPatch a, b;
  std::vector<GuardedPatch> many;
};

TEST_F(GuardedPatchTest, InitValidatesAndCopies) {
  GuardedPatch p;
  uint8_t bytes[257] = {};
  EXPECT_EQ(guarded_patch_init(nullptr, "x", mem, 4, bytes, bytes), kGuardedPatchInvalid);
  // The lengths just outside the accepted range of 1 to 256.
  for (size_t len : {size_t(0), size_t(257)}) {
    EXPECT_EQ(guarded_patch_init(&p, "x", mem, len, bytes, bytes), kGuardedPatchInvalid);
    // A refused init still writes to the record, marking it invalid and clearing its target.
    EXPECT_EQ(p.status, kGuardedPatchInvalid);
    EXPECT_EQ(p.target, nullptr);
  }
  EXPECT_EQ(guarded_patch_init(&p, "x", nullptr, 4, bytes, bytes), kGuardedPatchInvalid);
  EXPECT_EQ(guarded_patch_init(&p, "x", mem, 4, nullptr, bytes), kGuardedPatchInvalid);
  EXPECT_EQ(guarded_patch_init(&p, "x", mem, 4, bytes, nullptr), kGuardedPatchInvalid);

  ASSERT_EQ(guarded_patch_init(&p, nullptr, mem, 256, bytes, bytes), kGuardedPatchOk);
  EXPECT_STREQ(p.name, "guarded_patch");
  EXPECT_EQ(p.length, 256u);
}

TEST_F(GuardedPatchTest, ApplyRevertVerifyLifecycle) {
  GuardedPatch p;
  const uint8_t orig[4] = {mem[4], mem[5], mem[6], mem[7]};
  make(&p, 4);
  EXPECT_EQ(guarded_patch_verify(&p), kGuardedPatchOk);
  // A revert with nothing applied is refused but isn't a mismatch: the mismatch count is still 0
  // at the end of this round.
  EXPECT_EQ(guarded_patch_revert(&p), kGuardedPatchNotApplied);
  EXPECT_EQ(guarded_patch_apply(&p), kGuardedPatchOk);
  EXPECT_TRUE(holds_fill(4, 0xEA));
  EXPECT_EQ(p.apply_count, 1u);
  EXPECT_EQ(guarded_patch_apply(&p), kGuardedPatchAlreadyApplied);
  EXPECT_EQ(p.apply_count, 1u);
  EXPECT_EQ(guarded_patch_verify(&p), kGuardedPatchOk);
  EXPECT_EQ(guarded_patch_revert(&p), kGuardedPatchOk);
  EXPECT_TRUE(holds(4, orig));
  EXPECT_EQ(p.applied, 0u);
  EXPECT_EQ(p.mismatch_count, 0u);

  // Memory changed under the applied patch: verify and revert report it,
  // revert still restores the expected bytes.
  ASSERT_EQ(guarded_patch_apply(&p), kGuardedPatchOk);
  mem[5] = 0;
  // Verify compares with the replacement while the patch is applied and with the expected bytes
  // while it is out, as further down.
  EXPECT_EQ(guarded_patch_verify(&p), kGuardedPatchPatchMismatch);
  EXPECT_EQ(guarded_patch_revert(&p), kGuardedPatchPatchMismatch);
  EXPECT_EQ(p.status, kGuardedPatchPatchMismatch);
  EXPECT_TRUE(holds(4, orig));
  // One mismatch from verify and one from revert. The refused verify and apply below bring it to
  // 4.
  EXPECT_EQ(p.mismatch_count, 2u);

  // Not the expected bytes: refused, memory untouched.
  mem[6] = 0;
  uint8_t now[4];
  memcpy(now, mem + 4, 4);
  EXPECT_EQ(guarded_patch_verify(&p), kGuardedPatchExpectedMismatch);
  EXPECT_EQ(guarded_patch_apply(&p), kGuardedPatchExpectedMismatch);
  EXPECT_TRUE(holds(4, now));
  EXPECT_EQ(p.mismatch_count, 4u);
  EXPECT_STREQ(guarded_patch_status_name(p.status), "expected-mismatch");
}

TEST_F(GuardedPatchTest, InvalidRecordsAreLeftAlone) {
  for (size_t len : {size_t(0), size_t(257)}) {
    GuardedPatch p;
    make(&p, 0);
    p.length = len;
    // Makes the record look applied, so that revert can't refuse it merely for not being applied
    // and the bad length has to be the reason.
    p.applied = 1;
    GuardedPatch before = p;
    EXPECT_EQ(guarded_patch_apply(&p), kGuardedPatchInvalid);
    EXPECT_EQ(guarded_patch_revert(&p), kGuardedPatchInvalid);
    EXPECT_EQ(guarded_patch_verify(&p), kGuardedPatchInvalid);
    EXPECT_EQ(guarded_patch_register(&p), kGuardedPatchInvalid);
    // Compares the whole record, status and counters included: unlike a failed init, these calls
    // don't even note the error in it.
    EXPECT_EQ(memcmp(&before, &p, sizeof(p)), 0);
    EXPECT_EQ(guarded_patch_registered_count(), 0u);
  }
  EXPECT_EQ(guarded_patch_apply(nullptr), kGuardedPatchInvalid);
  EXPECT_EQ(guarded_patch_register(nullptr), kGuardedPatchInvalid);
}

TEST_F(GuardedPatchTest, RegistryHoldsSixtyFour) {
  // Sized once, before anything is registered. The registry holds the records' addresses, and a
  // later resize could move them.
  many.resize(65);
  std::vector<GuardedPatch> &patches = many;
  for (GuardedPatch &p : patches) make(&p, 0);
  for (int i = 0; i < 64; i++) ASSERT_EQ(guarded_patch_register(&patches[i]), kGuardedPatchOk);
  // The registry is full here, so finding a record that is already present has to come before the
  // check for space.
  EXPECT_EQ(guarded_patch_register(&patches[3]), kGuardedPatchOk);  // already there
  EXPECT_EQ(guarded_patch_register(&patches[64]), kGuardedPatchRegistryFull);
  EXPECT_EQ(guarded_patch_registered_count(), 64u);
  EXPECT_EQ(guarded_patch_registered_at(64), nullptr);

  guarded_patch_unregister(&patches[1]);
  EXPECT_EQ(guarded_patch_registered_count(), 63u);
  // Removal fills the gap with the last record, so positions aren't stable across an unregister.
  EXPECT_EQ(guarded_patch_registered_at(1), &patches[63]);  // the last moved in
  guarded_patch_unregister(&patches[1]);                     // gone already
  EXPECT_EQ(guarded_patch_registered_count(), 63u);
  EXPECT_EQ(guarded_patch_register(&patches[64]), kGuardedPatchOk);
}

TEST_F(GuardedPatchTest, NestedSuspensionsTakePatchesOutOnce) {
  make(&a, 0, 0xA0);
  make(&b, 8, 0xB0);
  const uint8_t orig_a[4] = {mem[0], mem[1], mem[2], mem[3]};
  ASSERT_EQ(guarded_patch_register(&a), kGuardedPatchOk);
  ASSERT_EQ(guarded_patch_register(&b), kGuardedPatchOk);
  ASSERT_EQ(guarded_patch_apply(&a), kGuardedPatchOk);  // b stays out

  guarded_patch_resume_all();  // no suspension: nothing
  EXPECT_TRUE(holds_fill(0, 0xA0));

  guarded_patch_suspend_all();
  // Depth is now 2. The first resume lowers it to 1 and leaves the patch out; only the second puts
  // it back.
  guarded_patch_suspend_all();
  EXPECT_TRUE(holds(0, orig_a));
  EXPECT_EQ(a.suspended, 1u);
  // Only patches that were applied are marked, so the resume doesn't install b, which was
  // registered but never applied.
  EXPECT_EQ(b.suspended, 0u);
  guarded_patch_resume_all();
  EXPECT_TRUE(holds(0, orig_a));
  EXPECT_EQ(a.suspended, 1u);
  guarded_patch_resume_all();
  EXPECT_TRUE(holds_fill(0, 0xA0));
  EXPECT_EQ(a.suspended, 0u);
  EXPECT_EQ(a.applied, 1u);
  EXPECT_EQ(b.applied, 0u);
  EXPECT_EQ(a.mismatch_count, 0u);
}

TEST_F(GuardedPatchTest, SuspensionNoticesChangedMemory) {
  make(&a, 0, 0xA0);
  make(&b, 8, 0xB0);
  guarded_patch_register(&a);
  guarded_patch_register(&b);
  guarded_patch_apply(&a);
  guarded_patch_apply(&b);
  const uint8_t orig_b[4] = {0x18, 0x19, 0x1A, 0x1B};

  mem[1] = 0x55;  // a's replacement overwritten while applied
  guarded_patch_suspend_all();
  // Suspending reports the changed byte but still restores a's expected bytes; otherwise the
  // resume below couldn't put a back with an ok status.
  EXPECT_EQ(a.status, kGuardedPatchPatchMismatch);
  EXPECT_EQ(a.mismatch_count, 1u);
  EXPECT_TRUE(holds(8, orig_b));

  mem[9] = 0x66;  // b's expected bytes changed while suspended
  guarded_patch_resume_all();
  EXPECT_TRUE(holds_fill(0, 0xA0));
  EXPECT_EQ(a.status, kGuardedPatchOk);
  EXPECT_EQ(b.status, kGuardedPatchExpectedMismatch);
  EXPECT_EQ(b.applied, 0u);
  // The mark is cleared although b couldn't go back in, so it doesn't stay waiting for a later
  // resume.
  EXPECT_EQ(b.suspended, 0u);
  EXPECT_EQ(mem[9], 0x66);  // dropped, memory untouched
  EXPECT_EQ(mem[8], 0x18);
}

TEST_F(GuardedPatchTest, ApplyingASuspendedPatchPutsItBack) {
  make(&a, 0, 0xA0);
  guarded_patch_register(&a);
  guarded_patch_apply(&a);
  guarded_patch_suspend_all();
  EXPECT_EQ(guarded_patch_revert(&a), kGuardedPatchNotApplied);
  EXPECT_EQ(guarded_patch_apply(&a), kGuardedPatchOk);
  // With the mark gone, the resume below passes this patch by. Otherwise it would find the
  // replacement where it looks for the expected bytes and report a mismatch.
  EXPECT_EQ(a.suspended, 0u);
  EXPECT_EQ(a.apply_count, 2u);
  guarded_patch_resume_all();
  EXPECT_TRUE(holds_fill(0, 0xA0));
  EXPECT_EQ(a.status, kGuardedPatchOk);
}

TEST_F(GuardedPatchTest, RevertAllEndsPatchesAndSuspensions) {
  make(&a, 0, 0xA0);
  make(&b, 8, 0xB0);
  const uint8_t orig_a[4] = {0x10, 0x11, 0x12, 0x13};
  const uint8_t orig_b[4] = {0x18, 0x19, 0x1A, 0x1B};
  guarded_patch_register(&a);
  guarded_patch_register(&b);
  guarded_patch_apply(&a);
  guarded_patch_apply(&b);
  guarded_patch_suspend_all();
  guarded_patch_suspend_all();
  EXPECT_EQ(guarded_patch_apply(&a), kGuardedPatchOk);  // a back in during the suspension
  // Revert-all now meets both cases at once: a is applied with a damaged byte, and b is suspended
  // with its original bytes in place.
  mem[2] = 0;
  guarded_patch_revert_all();
  EXPECT_TRUE(holds(0, orig_a));
  EXPECT_TRUE(holds(8, orig_b));
  EXPECT_EQ(a.status, kGuardedPatchPatchMismatch);
  EXPECT_EQ(a.applied | a.suspended | b.applied | b.suspended, 0u);

  // Depth is back to 0: a fresh suspend takes patches out again at once.
  guarded_patch_apply(&b);
  guarded_patch_suspend_all();
  EXPECT_TRUE(holds(8, orig_b));
  guarded_patch_resume_all();
  EXPECT_TRUE(holds_fill(8, 0xB0));
}

TEST(GuardedPatchStatusName, Names) {
  const char *names[] = {"ok", "already-applied", "not-applied", "expected-mismatch", "patch-mismatch", "invalid",
                         "registry-full"};
  // The index is the status value itself, so the order of the names fixes the numbering from 0 to
  // 6; 7 is the first value without a name.
  for (uint32_t i = 0; i < 7; i++) EXPECT_STREQ(guarded_patch_status_name(i), names[i]);
  EXPECT_STREQ(guarded_patch_status_name(7), "unknown");
}

}  // namespace
