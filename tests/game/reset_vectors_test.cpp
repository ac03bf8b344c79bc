// The reset routine and the vector-page routines.
#include <gtest/gtest.h>

#include "game/frame_core/frame_core.h"
#include "tests/game/frame_core_listings.h"

namespace gamekit {
namespace {

// Checks the reset routine and three small bank $00 routines, both against their listings and by
// the processor state they leave. The fixture places the code and stops runs at the main loop, so
// a reset ends at its jump there. Most tests describe a start state as a Case and pass it to
// differential(), which gives the resume addresses, or to run(), which gives an Outcome to
// inspect. The others call boot() and then work on the global g_cpu directly, so they set the
// flags and stack they need themselves.
class ResetTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_frame_core(*this);
    stops = {0x80803A};  // the main loop stays with the interpreter
  }

  // The processor as reset leaves it, with some values in X, Y and V.
  static Case reset_case(uint8_t v) {
    // The frame size is 0 because the reset is not called and leaves by a jump. The routines
    // further down use 2 or 3 bytes, for a near or far return address.
    return Case{0x00FF70, 0,
                [=](CpuState *cpu) {
                  cpu->e = 1;
                  cpu->m = cpu->xflag = 1;
                  cpu->s = 0x01FF;
                  cpu->a = 0x0000;
                  cpu->x = 0x0012;
                  cpu->y = 0x0034;
                  cpu->v = v;
                  // Carry and decimal start opposite to what the reset must leave, so a flag it
                  // failed to change would show.
                  cpu->c = 0;
                  cpu->dflag = 1;
                },
                0x80803A};
  }
};

TEST_F(ResetTest, ResetAgreesWithItsListing) {
  for (uint8_t v : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "V " << (int)v);
    EXPECT_EQ(differential(reset_case(v)), in_bank(0x00, {0xFF70, 0xFF70}));
  }
}

TEST_F(ResetTest, ResetLeavesNativeModeFastRomAndTheMainLoop) {
  for (uint8_t v : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "V " << (int)v);
    const Outcome o = run(reset_case(v), Path::kTranslated);
    const CpuState &c = o.cpu;
    EXPECT_EQ(c.e, 0);
    // Leaving emulation mode swaps carry with E, so carry ends as the old E, 1.
    EXPECT_EQ(c.c, 1);
    EXPECT_EQ(c.i, 1);
    EXPECT_EQ(c.dflag, 0);
    EXPECT_EQ(c.m, 1);
    EXPECT_EQ(c.xflag, 1);
    EXPECT_EQ(c.n, 0);
    EXPECT_EQ(c.z, 0);
    EXPECT_EQ(c.v, v);
    // With M set, a load replaces only the low byte of A: $01 matches the MEMSEL value, and $1F is
    // still the high byte of the $1FFF in S.
    EXPECT_EQ(c.a, 0x1F01);
    EXPECT_EQ(c.s, 0x1FFF);
    EXPECT_EQ(c.pb, 0x80);
    EXPECT_EQ(c.x, 0x0012);
    EXPECT_EQ(c.y, 0x0034);
    EXPECT_EQ(c.d, 0x0000);
    EXPECT_EQ(c.db, 0x00);
    EXPECT_EQ(o.memsel, 1);
    // The P byte itself, not only the flag bytes.
    EXPECT_EQ(c.p, 0x35 | v << 6);
    // One block of 29 cycles at 8 clocks per cycle, charged before MEMSEL.
    EXPECT_EQ(c.cycles, 29u);
    const std::vector<Event> tails = o.of(Ev::kTail);
    ASSERT_EQ(tails.size(), 1u);
    EXPECT_EQ(tails[0].addr, 0x80803Au);
    EXPECT_EQ(tails[0].site, 0x00FF81u);
    EXPECT_EQ(tails[0].s, 0x01FF);  // the routine's entry S
    EXPECT_EQ(o.stack_depth, 0);
  }
}

TEST_F(ResetTest, InsideABounceTheResetYieldsToTheMainLoop) {
  boot(0x00);
  g_cpu.e = 1;
  g_cpu.m = g_cpu.xflag = 1;
  g_cpu.s = 0x01FF;
  // The interpreter run's own entry below the reset's.
  KorvexStackPush("interp@$00FF70");
  g_kit.in_bounce = true;
  g_kit.log = true;
  // Inside a bounce the jump to the main loop is not followed here: the dispatch returns the yield
  // result and leaves the target in unwind_pc.
  EXPECT_EQ(cpu_dispatch_pc_paired(&g_cpu, 0x00FF70, 0), kKorvexYieldResult);
  EXPECT_EQ(g_kit.unwind_pc, 0x80803Au);
  EXPECT_EQ(g_cpu.s, 0x1FFF);
  EXPECT_EQ(g_cpu.pb, 0x80);
  EXPECT_EQ(g_memsel, 1);
  // The reset popped its entry after the dispatch, so the yield marked the
  // reset's own entry, not the one below.
  ASSERT_EQ(g_korvex_stack_top, 1);
  EXPECT_EQ(g_cpu_entry_s_valid[0], 1);
}

TEST_F(ResetTest, OnlyTheResetWidthsHaveAFunction) {
  boot(0x00);
  // Bit 1 of mode is M and bit 0 is X, so mode 3 is both registers 8 bits wide, as emulation mode
  // forces them, and mode 0 is both 16 bits wide.
  for (int mode = 0; mode < 4; mode++) {
    g_cpu.m = mode >> 1;
    g_cpu.xflag = mode & 1;
    EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, 0x00FF70) != 0, mode == 3) << "mode " << mode;
  }
  for (uint32_t pc : {0x00FF93u, 0x00FF9Au, 0x008096u}) {
    for (int mode = 0; mode < 4; mode++) {
      g_cpu.m = mode >> 1;
      g_cpu.xflag = mode & 1;
      EXPECT_EQ(cpu_dispatch_has_entry(&g_cpu, pc) != 0, mode == 0) << std::hex << pc << " mode " << mode;
    }
  }
  // The alias with other widths hands the reset to the interpreter.
  g_cpu.m = g_cpu.xflag = 0;
  g_kit.log = true;
  g_kit.stops = {0x00FF70};
  EXPECT_EQ(I_RESET(&g_cpu), 0u);
  ASSERT_EQ(g_kit.events.size(), 1u);
  EXPECT_EQ(g_kit.events[0].kind, Ev::kDispatch);
  EXPECT_EQ(g_kit.events[0].addr, 0x00FF70u);
}

TEST_F(ResetTest, WideningRoutineKeepsTheDataBank) {
  struct Row {
    uint8_t db, n, z;
  };
  // One bank for each flag outcome: $80 has bit 7 set, $00 is zero, and $7E is neither.
  for (const Row &r : {Row{0x80, 1, 0}, Row{0x00, 0, 1}, Row{0x7E, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "DB $" << std::hex << (int)r.db);
    const Case c{0x00FF93, 3, [=](CpuState *cpu) {
                   cpu->db = r.db;
                   cpu->a = 0x1234;
                   cpu->x = 0x5678;
                   cpu->y = 0x9ABC;
                   cpu->c = 1;
                   cpu->v = 1;
                 }};
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.db, r.db);
    EXPECT_EQ(o.cpu.n, r.n);
    EXPECT_EQ(o.cpu.z, r.z);
    // Mask $82 picks N (bit 7) and Z (bit 1), so the packed P byte must agree with the separate
    // flag fields.
    EXPECT_EQ(o.cpu.p & 0x82, (r.n ? 0x80 : 0) | (r.z ? 0x02 : 0));
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
    EXPECT_EQ(o.cpu.a, 0x1234);
    EXPECT_EQ(o.cpu.x, 0x5678);
    EXPECT_EQ(o.cpu.y, 0x9ABC);
    EXPECT_EQ(o.cpu.c, 1);
    EXPECT_EQ(o.cpu.v, 1);
    EXPECT_EQ(differential(c), in_bank(0x00, {0xFF93, 0xFF93}));
  }
}

TEST_F(ResetTest, DataBankFlagsRoutineChangesOnlyNAndZ) {
  for (uint8_t db : {0x80, 0x00, 0x01}) {
    SCOPED_TRACE(testing::Message() << "DB $" << std::hex << (int)db);
    const Case c{0x00FF9A, 3, [=](CpuState *cpu) {
                   cpu->db = db;
                   cpu->a = 0x00FF;
                   // N set and Z clear is wrong for both $00 and $01, so stale flags cannot pass
                   // there.
                   cpu->z = 0;
                   cpu->n = 1;
                 }};
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.db, db);
    EXPECT_EQ(o.cpu.n, db >> 7);
    EXPECT_EQ(o.cpu.z, db == 0);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
    EXPECT_EQ(o.cpu.a, 0x00FF);
    EXPECT_EQ(differential(c), in_bank(0x00, {0xFF9A, 0xFF9A}));
  }
}

TEST_F(ResetTest, ReturnAtOnceRoutine) {
  EXPECT_EQ(differential(Case{0x008096, 2, nullptr}), in_bank(0x00, {0x8096, 0x8096}));
  // Called by a translated JSR with its frame untouched.
  boot(0x00);
  push16_frame(0x8000);
  g_cpu.host_return_valid = 2;
  const CpuState before = g_cpu;
  EXPECT_EQ(bank_00_8096_M0X0(&g_cpu), 0u);
  // The return takes its two-byte frame off the stack.
  EXPECT_EQ(g_cpu.s, (uint16_t)(before.s + 2));
  EXPECT_EQ(g_cpu.a, before.a);
  EXPECT_EQ(g_cpu.cycles - before.cycles, 6u);
  // Six cycles at 8 clocks each make 48.
  EXPECT_EQ(g_cpu.master - before.master, 48u);
  EXPECT_EQ(g_korvex_stack_top, 0);
}

}  // namespace
}  // namespace gamekit
