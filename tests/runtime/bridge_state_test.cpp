// The interpreter bridge's own state and services: the deadline test, the
// bus callbacks with their timing and progress epochs, the word accesses
// they accept, the audio flush, the bounce policy and its exclusions, the
// pre-opcode hooks, the cleanup of a yield record nobody took, and the
// register copies between the interpreter and the CpuState.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/cart/cart.h"
#include "runtime/interp_bridge.h"
#include "runtime/interp_bridge_internal.h"
#include "runtime/scheduler.h"
#include "support/captured_output.h"
#include "support/interp_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

class BridgeTest : public InterpRigTest {
 protected:
  void SetUp() override {
    InterpRigTest::SetUp();
    start(CartBuilder::lorom());
  }
};

TEST_F(BridgeTest, DeadlineCountsOnlyInsideASchedulerBounce) {
  struct Case {
    const char *what;
    int sched_depth, owner_depth;
    uint64_t deadline, master;
    bool reached;
  } cases[] = {
      {"inside a bounce, past the deadline", 1, 1, 1000, 1001, true},
      {"equal to the deadline", 1, 1, 1000, 1000, true},
      {"before the deadline", 1, 1, 1000, 999, false},
      {"no deadline set", 1, 1, 0, ~0ull, false},
      {"outside a scheduler run", 0, 1, 1000, ~0ull, false},
      {"no bounce owner", 1, 0, 1000, ~0ull, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    g_interp_bridge.lle_sched_depth = c.sched_depth;
    g_interp_bridge.bounce_owner_depth = c.owner_depth;
    g_interp_bridge.next_unwind_is_deadline = false;
    g_cpu.master = c.master;
    // However the deadline came (set, or a state load that carries it, after
    // a reset or not), the block glue's test answers as the bridge does.
    std::vector<uint8_t> state(interp_bridge_rb_state_size());
    for (int how = 0; how < 3; how++) {
      SCOPED_TRACE(how);
      interp_bridge_set_master_deadline(c.deadline);
      if (how > 0) {
        interp_bridge_rb_state_save(state.data());
        interp_bridge_set_master_deadline(how == 1 ? c.master + 1 : 0);
        interp_bridge_rb_state_load(state.data());
      }
      EXPECT_EQ(cpu_deadline_test(&g_cpu), c.reached);
      g_interp_bridge.next_unwind_is_deadline = false;
    }
    EXPECT_EQ(interp_bridge_lle_master_deadline_reached(&g_cpu), c.reached);
    // A yield that follows a reached deadline is a deadline yield.
    EXPECT_EQ(interp_bridge_lle_yield_unwind(&g_cpu, 0x809123), kKorvexYieldResult);
    EXPECT_EQ(g_interp_bridge.unwind_is_deadline, c.reached);
    EXPECT_EQ(g_interp_bridge.unwind_pc24, 0x809123u);
    EXPECT_EQ(g_interp_bridge.unwind_owner_depth, c.owner_depth);
    EXPECT_FALSE(g_interp_bridge.next_unwind_is_deadline);
    interp_bridge_reset_between_frames();
  }
}

// The console owed time across a routine's run, brought up behind the
// CPU's clock: whether the beam is already past the time owed or not, and
// with an interrupt waiting for the CPU's clock to show or not, it ends as
// bringing it up the whole way (the clock put back to the time owed, the
// beam and the coprocessors brought there) leaves it.
TEST_F(BridgeTest, ConsoleOwedBehindComesUpAsTheWholeWayBringsIt) {
  struct Case {
    const char *what;
    uint64_t beam, owed, cpu;  // the console's clock, the time owed, the CPU's clock
    bool deferred;             // an interrupt waits for the CPU to reach irq_at
    uint64_t irq_at;
  } cases[] = {
      {"beam past the time owed", 9000, 6000, 8000, false, 0},
      {"beam at the time owed", 6000, 6000, 8000, false, 0},
      {"beam behind the time owed", 3000, 6000, 8000, false, 0},
      {"beam past, an interrupt due by the time owed", 9000, 6000, 8000, true, 5000},
      {"beam past, an interrupt due after it", 9000, 6000, 8000, true, 7000},
      {"beam behind, an interrupt due by the time owed", 3000, 6000, 8000, true, 5500},
  };
  struct Seen {
    uint64_t beam, cpu, cpu_block;
    uint8_t irq_flag, irq_deferred;
    uint16_t h, v;
    bool operator==(const Seen &) const = default;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Seen seen[2];
    for (int whole = 0; whole < 2; whole++) {
      start(CartBuilder::lorom());
      g_cpu.master = c.beam;
      snes_sync_master_clock(g_snes, c.beam);
      g_cpu.master = c.cpu;
      g_cpu.master_at_block = c.cpu - 2;
      g_snes->irq_deferred = c.deferred;
      g_snes->irq_flag = 0;
      g_snes->irq_fire_clock = c.irq_at;
      if (whole) {
        g_cpu.master = g_cpu.master_at_block = c.owed;
        snes_sync_master_clock(g_snes, c.owed);
        g_cpu.master = c.cpu;
        g_cpu.master_at_block = c.cpu - 2;
      } else {
        g_interp_bridge.sync_owed = kConsoleOwedBehind;
        g_interp_bridge.sync_owed_to = c.owed;
        bridge_settle_console();
        EXPECT_EQ(g_interp_bridge.sync_owed, 0);
      }
      seen[whole] = Seen{g_snes->master_clock, g_cpu.master, g_cpu.master_at_block, g_snes->irq_flag,
                         g_snes->irq_deferred, (uint16_t)g_snes->h_pos, (uint16_t)g_snes->v_pos};
    }
    EXPECT_TRUE(seen[0] == seen[1]);
  }
}

TEST_F(BridgeTest, VolatileReadsBumpTheProgressEpochsOnlyForNewValues) {
  g_ram[0x0010] = 0x42;
  struct Case {
    uint32_t adr;
    uint64_t continuous, progress;  // epoch growth of this read
  } cases[] = {
      {0x000010, 1, 1},  // first read of a volatile location
      {0x000010, 1, 0},  // same value again
      {0x800010, 1, 1},  // the mirror is another slot address
      {0x004212, 1, 1},  // status register
      {0x002137, 1, 0},  // PPU latch window: continuous only
      {0x7E0010, 0, 0},  // work RAM through its own bank is not volatile
      {0x008000, 0, 0},  // ROM
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.adr);
    const uint64_t cont = interp_bridge_continuous_read_epoch(), prog = interp_bridge_dynamic_progress_epoch();
    bridge_bus_read(&g_cpu, c.adr);
    EXPECT_EQ(interp_bridge_continuous_read_epoch() - cont, c.continuous);
    EXPECT_EQ(interp_bridge_dynamic_progress_epoch() - prog, c.progress);
  }
  g_ram[0x0010] = 0x43;  // the value changed: progress again
  const uint64_t prog = interp_bridge_dynamic_progress_epoch();
  bridge_bus_read(&g_cpu, 0x000010);
  EXPECT_EQ(interp_bridge_dynamic_progress_epoch() - prog, 1u);

  const uint64_t writes = g_interp_bridge_write_epoch;
  bridge_bus_write(&g_cpu, 0x7E2000, 1);
  EXPECT_EQ(g_interp_bridge_write_epoch - writes, 1u);
  EXPECT_EQ(g_ram[0x2000], 1);
}

TEST_F(BridgeTest, WordAccessesOnlyForRegisterWords) {
  struct Case {
    const char *what;
    uint32_t lo, hi;
    int high_first;
    bool read_taken, write_taken;
  } cases[] = {
      {"status and its next register", 0x004212, 0x004213, 0, true, true},
      {"mirror bank", 0x804212, 0x804213, 0, true, true},
      {"last word of the window", 0x005FFE, 0x005FFF, 0, true, true},
      {"work RAM bank", 0x7E2000, 0x7E2001, 0, false, false},
      {"below the window", 0x001FFF, 0x002000, 0, false, false},
      {"past the window", 0x005FFF, 0x006000, 0, false, false},
      {"not the next address", 0x004212, 0x004214, 0, false, false},
      {"read-modify-write", 0x002118, 0x002119, 1, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uint16_t v = 0;
    EXPECT_EQ(bridge_bus_read_word(&g_cpu, c.lo, c.hi, &v), c.read_taken);
    EXPECT_EQ(bridge_bus_write_word(&g_cpu, c.lo, c.hi, 0, c.high_first), c.write_taken);
  }
}

// The word callback answers a word on the low work-RAM mirror itself: it
// must leave everything as the two byte reads it replaces would, over
// random words, values and repeats (the progress slots see both).
TEST_F(BridgeTest, MirrorWordReadIsItsTwoByteReads) {
  struct Read {
    uint32_t adr;
    uint8_t lo, hi;
  };
  std::vector<Read> reads;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int i = 0; i < 3000; i++) {
    const uint32_t bank = next() % 0x80, a = next() % 0x1FFF;  // a + 1 stays on the mirror
    const uint32_t adr = (bank < 0x40 ? bank : bank + 0x40) << 16 | (i % 4 == 0 ? 0x10 : a);
    reads.push_back(Read{adr, (uint8_t)(next() % 3), (uint8_t)next()});  // few low values: slot hits
  }
  struct After {
    uint16_t value;
    uint8_t open_bus;
    uint32_t cycles, cart_addr;
    uint64_t master, continuous, progress;
    bool operator==(const After &) const = default;
  };
  auto run = [&](bool as_word) {
    interp_bridge_reset_dynamic_cache();
    g_interp_bridge.bus_timing_active = true;
    g_interp_bridge.bus_cycles = 0;
    g_interp_bridge.bus_master = 0;
    std::vector<After> seen;
    for (const Read &r : reads) {
      g_ram[r.adr & 0x1FFF] = r.lo;
      g_ram[(r.adr + 1) & 0x1FFF] = r.hi;
      uint16_t v = 0;
      if (as_word) {
        EXPECT_TRUE(bridge_bus_read_word(&g_cpu, r.adr, r.adr + 1, &v));
      } else {
        const uint8_t lo = bridge_bus_read(&g_cpu, r.adr);
        v = (uint16_t)(lo | bridge_bus_read(&g_cpu, r.adr + 1) << 8);
      }
      seen.push_back(After{v, g_cpu.open_bus, g_interp_bridge.bus_cycles, g_snes->cart->cpu_bus_addr,
                           g_interp_bridge.bus_master, interp_bridge_continuous_read_epoch(),
                           interp_bridge_dynamic_progress_epoch()});
    }
    g_interp_bridge.bus_timing_active = false;
    return seen;
  };
  const std::vector<After> bytes = run(false), words = run(true);
  ASSERT_EQ(bytes.size(), words.size());
  for (size_t i = 0; i < bytes.size(); i++) ASSERT_TRUE(bytes[i] == words[i]) << "read " << i;
  EXPECT_EQ(bytes.back().cycles, 2 * reads.size());
}

TEST_F(BridgeTest, EachInstructionCostsItsAccessesPlusSixPerInternalCycle) {
  struct Case {
    const char *what;
    uint32_t pc;
    std::vector<uint8_t> code;
    int m;
    uint8_t memsel;
    uint64_t refresh_phase;
    uint64_t clocks;
  } cases[] = {
      {"NOP in bank $00: fetch 8 + 1 internal", 0x009000, {0xEA}, 1, 0, 0, 8 + 6},
      {"NOP in bank $80 with MEMSEL: fetch 6 + 1 internal", 0x809000, {0xEA}, 1, 1, 0, 6 + 6},
      {"NOP in bank $80 without MEMSEL", 0x809000, {0xEA}, 1, 0, 0, 8 + 6},
      {"LDA dp (8-bit): two fetches and a work-RAM read", 0x009000, {0xA5, 0x10}, 1, 0, 0, 8 + 8 + 8},
      {"LDA $4212: three fetches and a 6-clock register", 0x009000, {0xAD, 0x12, 0x42}, 1, 0, 0, 24 + 6},
      {"LDA $4212 (16-bit): one word access, both bytes", 0x009000, {0xAD, 0x12, 0x42}, 0, 0, 0, 24 + 12},
      {"NOP crossing a refresh point", 0x009000, {0xEA}, 1, 0, 1360, 8 + 6 + 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CartBuilder cart = CartBuilder::lorom();
    cart.place(c.pc, c.code);
    start(cart);
    set_mode(c.m, 1);
    g_memsel = c.memsel;
    g_cpu.master = 5000;
    snes_refresh_state_set(c.refresh_phase, 5000);
    // A deadline just ahead lets exactly one instruction run.
    interp_bridge_set_master_deadline(5001);
    EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, c.pc), 1u);
    EXPECT_EQ(g_cpu.master - 5000, c.clocks);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), c.pc + c.code.size());
  }
}

TEST_F(BridgeTest, AudioFlushGivesPendingTimeToTheCatchUp) {
  ASSERT_NE(g_snes->apu, nullptr);
  g_snes->apu_catchup = 0;
  g_interp_apu_driving = 1;  // as inside a run: no estimate-based pacing on top
  uint64_t cycles0, cycles1;
  snes_catchup_stats(nullptr, &cycles0);
  g_interp_bridge.apu_pending_master = 100000;
  bridge_apu_flush();
  snes_catchup_stats(nullptr, &cycles1);
  // 100,000 clocks x 0.0478162566318193 = 4781.6 audio-unit cycles.
  EXPECT_EQ(cycles1 - cycles0, 4781u);
  EXPECT_NEAR(g_snes->apu_catchup, 0.62566318193, 1e-6);
  EXPECT_EQ(g_interp_bridge.apu_pending_master, 0u);
  EXPECT_EQ(g_apu_last_sync_master, g_cpu.master);

  // On the extended frame timeline only the sync runs.
  g_extended_frame_timing = 1;
  g_apu_frame_time_valid = true;
  g_interp_bridge.apu_pending_master = 100000;
  bridge_apu_flush();
  g_extended_frame_timing = 0;
  g_apu_frame_time_valid = false;
  g_interp_apu_driving = 0;
  EXPECT_NEAR(g_snes->apu_catchup, 0.62566318193, 1e-6);
  EXPECT_EQ(g_interp_bridge.apu_pending_master, 0u);
}

TEST_F(BridgeTest, InterpretedTimeReachesTheAudioUnitInBatchesOf1024Clocks) {
  // $9000: NOP x 200 / RTS
  CartBuilder cart = CartBuilder::lorom();
  std::vector<uint8_t> nops(200, 0xEA);
  nops.push_back(0x60);
  cart.place(0x009000, nops);
  start(cart);
  g_apu_frame_time_valid = true;  // one catch-up per flush
  g_interp_bridge.apu_pending_master = 0;
  uint64_t calls0, calls1;
  snes_catchup_stats(&calls0, nullptr);
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  snes_catchup_stats(&calls1, nullptr);
  g_apu_frame_time_valid = false;
  // 200 NOPs of 14 clocks, a 42-clock RTS and two refresh points of 40.
  EXPECT_EQ(g_cpu.master, 200u * 14 + 42 + 2 * 40);
  // Flushes after the 71st NOP and the 142nd (1034 clocks each, with a
  // refresh point: at 538 and 1902); 854 clocks still wait.
  EXPECT_EQ(calls1 - calls0, 2u);
  EXPECT_EQ(g_interp_bridge.apu_pending_master, 854u);
}

TEST_F(BridgeTest, BouncePolicyFollowsTheSwitchUnlessSet) {
  struct Case {
    const char *value;  // null = unset
    bool on;
  } cases[] = {{nullptr, true}, {"0", false}, {"0yes", false}, {"1", true}, {"no", true}, {"", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedEnv env("QUELLFORGE_LLE_BOUNCE", c.value);
    interp_bridge_reload_switches();
    EXPECT_EQ(interp_bridge_scheduler_aot_enabled(), c.on);
    interp_bridge_set_scheduler_aot_policy(c.on ? 0 : 1);
    EXPECT_EQ(interp_bridge_scheduler_aot_enabled(), !c.on);
    interp_bridge_set_scheduler_aot_policy(-5);
    EXPECT_EQ(interp_bridge_scheduler_aot_enabled(), c.on);
  }
}

TEST_F(BridgeTest, TargetFileListsAddressesThatAreNeverBounced) {
  TempDir dir;
  write_text(dir.file("targets.txt"),
             "809000 the sound driver\n"
             "1C0A000\n"          // masked to 24 bits
             "zz not an address\n"
             "   008123 leading blanks are skipped\n"
             "7e2000\n");
  ScopedEnv env("QUELLFORGE_LLE_INTERP_TARGET_FILE", dir.file("targets.txt").c_str());
  interp_bridge_reload_switches();
  EXPECT_TRUE(rtl_aot_node_denied(0x809000));
  EXPECT_FALSE(rtl_aot_node_denied(0x009000));  // all 24 bits compared
  EXPECT_TRUE(rtl_aot_node_denied(0xC0A000));
  EXPECT_TRUE(rtl_aot_node_denied(0x7E2000));
  EXPECT_TRUE(rtl_aot_node_denied(0x008123));
  EXPECT_FALSE(rtl_aot_node_denied(0x00ABCD));
}

TEST_F(BridgeTest, ExclusionsCompareTheLow23Bits) {
  ScopedEnv env("QUELLFORGE_LLE_INTERP_TARGET", "809000");
  interp_bridge_reload_switches();
  EXPECT_TRUE(interp_bridge_bounce_excluded(0x809000));
  EXPECT_TRUE(interp_bridge_bounce_excluded(0x009000));
  EXPECT_FALSE(interp_bridge_bounce_excluded(0x009001));
  const uint32_t list[] = {0x00A000, 0x81B000};
  interp_bridge_set_lle_bounce_exclusions(list, 2);
  EXPECT_TRUE(interp_bridge_bounce_excluded(0x80A000));
  EXPECT_TRUE(interp_bridge_bounce_excluded(0x01B000));
  EXPECT_FALSE(interp_bridge_bounce_excluded(0x02B000));
}

uint32_t s_hook_calls;
void count_hook(CpuState *, uint32_t) { s_hook_calls++; }
void jump_hook(CpuState *, uint32_t) { interp_bridge_pre_opcode_redirect(0x009010); }

TEST_F(BridgeTest, PreOpcodeHooksRunBeforeTheirInstructionAndMayMoveThePc) {
  // $9000: INC $10 / RTS ; $9010: INC $12 / RTS
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0xE6, 0x10, 0x60});
  cart.place(0x009010, {0xE6, 0x12, 0x60});
  start(cart);
  s_hook_calls = 0;
  interp_bridge_set_pre_opcode_hook(0x809000, count_hook);  // low 23 bits match $00:9000
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(s_hook_calls, 1u);
  EXPECT_EQ(word(0x10), 1);

  interp_bridge_set_pre_opcode_hook(0x009000, jump_hook);  // replaces the first
  push_return(0x008000);
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  EXPECT_EQ(s_hook_calls, 1u);
  EXPECT_EQ(word(0x10), 1);
  EXPECT_EQ(word(0x12), 1);

  interp_bridge_set_pre_opcode_hook(0, nullptr);  // clears them all
  for (uint32_t a = 0; a < 192; a++) interp_bridge_set_pre_opcode_hook(0x00C000 + a, count_hook);
  testkit::CapturedOutput captured(testkit::kStderr);
  interp_bridge_set_pre_opcode_hook(0x00D000, count_hook);
  interp_bridge_set_pre_opcode_hook(0x00D001, count_hook);
  interp_bridge_set_pre_opcode_hook(0x00C005, count_hook);  // still replaceable
  const std::string err = captured.err();
  EXPECT_EQ(err, "[interp_bridge] pre-opcode hook table full (192); pc=$00D000 ignored\n");
  interp_bridge_set_pre_opcode_hook(0, nullptr);
}

void orphan_yield_hook(CpuState *, uint32_t) {
  g_interp_bridge.unwind_active = true;
  g_interp_bridge.unwind_pc24 = 0x00ABCD;
  g_interp_bridge.unwind_owner_depth = 7;  // no such level
}

TEST_F(BridgeTest, AYieldNobodyTookIsClearedWhenTheSchedulerRunEnds) {
  // $9000: NOP / BRA $9000
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0xEA, 0x80, 0xFD});
  start(cart);
  interp_bridge_set_pre_opcode_hook(0x009000, orphan_yield_hook);
  interp_bridge_set_master_deadline(g_cpu.master + 100);
  testkit::CapturedOutput captured(testkit::kStderr);
  EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x009000), 1u);
  const std::string err = captured.err();
  EXPECT_NE(err.find("[interp_bridge] stale LLE yield unwind cleared at scheduler exit (pc=$00ABCD)\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(interp_bridge_yield_pending());
  EXPECT_EQ(interp_bridge_in_lle_scheduler(), 0);
}

TEST_F(BridgeTest, RunsKeepTheirScopeOnTheCallNameStack) {
  // $9000: JSR $9100 / RTS ; $9100 translated: records the stack
  static const char *seen[4];
  static int seen_depth;
  struct Twin {
    static uint32_t fn(CpuState *cpu) {
      seen_depth = g_korvex_stack_top;
      for (int i = 0; i < g_korvex_stack_top && i < 4; i++) seen[i] = g_korvex_stack[i];
      cpu->s = (uint16_t)(cpu->s + 2);  // returns to the caller's frame
      return 0;
    }
  };
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x009000, {0x20, 0x00, 0x91, 0x60});
  start(cart, {row(0x009100, Twin::fn)});
  push_return(0x008000);
  g_last_korvex_func = "before";
  EXPECT_EQ(interp_bridge_run(&g_cpu, 0x009000), 1u);
  ASSERT_EQ(seen_depth, 1);
  EXPECT_STREQ(seen[0], "interp@$009000");
  EXPECT_EQ(g_korvex_stack_top, 0);
  EXPECT_STREQ(g_last_korvex_func, "before");
  EXPECT_EQ(g_interp_apu_driving, 0);
}

// The copies move words and bytes in bulk; field by field they must be the
// plain copies: every register and flag to its own field (the CpuState's
// flags made 0 or 1 on the way in), P rebuilt from the flags, and nothing
// else of either record touched. The interpreter's flags go through all
// 256 patterns; the CpuState's flag bytes take any value.
TEST(RegisterCopies, MoveEveryFieldAsTheFieldByFieldCopies) {
  std::mt19937 rng(76);
  auto byte = [&] { return (uint8_t)rng(); };
  auto word = [&] { return (uint16_t)rng(); };
  auto fill = [&](void *at, size_t n) {
    for (size_t i = 0; i < n; i++) static_cast<uint8_t *>(at)[i] = byte();
  };
  for (int pattern = 0; pattern < 256 * 16; pattern++) {
    InterpCpu ic;
    fill(&ic, sizeof ic);
    uint8_t *const flags[8] = {&ic.c, &ic.z, &ic.i, &ic.dflag, &ic.xflag, &ic.m, &ic.v, &ic.n};  // P's bits 0-7
    for (int bit = 0; bit < 8; bit++) *flags[bit] = (uint8_t)(pattern >> bit & 1);
    ic.e = byte() & 1;
    CpuState cpu;
    fill(&cpu, sizeof cpu);
    CpuState want;
    memcpy(&want, &cpu, sizeof cpu);  // (padding and all, which memcmp sees)
    want.a = ic.a, want.x = ic.x, want.y = ic.y, want.s = ic.s, want.d = ic.d, want.db = ic.db, want.pb = ic.pb;
    want.m = ic.m, want.xflag = ic.xflag, want.e = ic.e, want.n = ic.n, want.v = ic.v, want.z = ic.z;
    want.c = ic.c, want.i = ic.i, want.dflag = ic.dflag;
    want.p = (uint8_t)(pattern & 0xFF);
    sync_interp_to_cpu(&ic, &cpu);
    ASSERT_EQ(memcmp(&cpu, &want, sizeof cpu), 0) << "interpreter to CpuState, flags " << (pattern & 0xFF);
    EXPECT_EQ(interp_packed_p(&ic), pattern & 0xFF);

    // Flag bytes of any value, 0 and 1 above all.
    for (uint8_t *f : {&cpu.m, &cpu.xflag, &cpu.e, &cpu.n, &cpu.v, &cpu.z, &cpu.c, &cpu.i, &cpu.dflag})
      *f = rng() % 3 ? (uint8_t)(rng() & 1) : byte();
    cpu.a = word(), cpu.x = word(), cpu.y = word(), cpu.s = word(), cpu.d = word(), cpu.db = byte(), cpu.pb = byte();
    InterpCpu back, want_back;
    memcpy(&back, &ic, sizeof ic);
    memcpy(&want_back, &ic, sizeof ic);
    want_back.a = cpu.a, want_back.x = cpu.x, want_back.y = cpu.y, want_back.s = cpu.s, want_back.d = cpu.d;
    want_back.db = cpu.db, want_back.pb = cpu.pb;
    want_back.m = cpu.m != 0, want_back.xflag = cpu.xflag != 0, want_back.e = cpu.e != 0, want_back.n = cpu.n != 0;
    want_back.v = cpu.v != 0, want_back.z = cpu.z != 0, want_back.c = cpu.c != 0, want_back.i = cpu.i != 0;
    want_back.dflag = cpu.dflag != 0;
    sync_cpu_to_interp(&cpu, &back);
    ASSERT_EQ(memcmp(&back, &want_back, sizeof back), 0) << "CpuState to interpreter, pattern " << pattern;
  }
}

// The copy back after a routine returned, with the flags copied back into
// the CpuState in the same pass: both records as the two copies one after
// the other leave them, over random records and flag bytes of any value.
TEST(RegisterCopies, CopyWithFlagsBackIsTheTwoCopiesInTurn) {
  std::mt19937 rng(85);
  for (int round = 0; round < 20000; round++) {
    CpuState cpu;
    InterpCpu ic;
    for (size_t i = 0; i < sizeof cpu; i++) reinterpret_cast<uint8_t *>(&cpu)[i] = (uint8_t)rng();
    for (size_t i = 0; i < sizeof ic; i++) reinterpret_cast<uint8_t *>(&ic)[i] = (uint8_t)rng();
    for (uint8_t *f : {&cpu.m, &cpu.xflag, &cpu.e, &cpu.n, &cpu.v, &cpu.z, &cpu.c, &cpu.i, &cpu.dflag})
      *f = rng() % 3 ? (uint8_t)(rng() & 1) : (uint8_t)rng();
    CpuState want_cpu = cpu, got_cpu = cpu;
    InterpCpu want_ic = ic, got_ic = ic;
    sync_cpu_to_interp(&want_cpu, &want_ic);
    sync_flags_interp_to_cpu(&want_ic, &want_cpu);
    sync_cpu_to_interp_flags_back(&got_cpu, &got_ic);
    ASSERT_EQ(memcmp(&got_cpu, &want_cpu, sizeof cpu), 0) << "CpuState, round " << round;
    ASSERT_EQ(memcmp(&got_ic, &want_ic, sizeof ic), 0) << "interpreter, round " << round;
  }
}

}  // namespace
