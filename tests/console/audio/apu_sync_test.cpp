// Clock synchronisation between the game CPU and the audio unit: write
// stamps, read syncs, the frame-end advance, the catch-up accounting with
// its wall-clock pacing, and the port observers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/dsp.h"
#include "console/audio/spc.h"
#include "console/snes/snes.h"
#include "runtime/cpu_state.h"
#include "runtime/interp_bridge.h"
#include "support/captured_output.h"

namespace {

uint64_t s_fake_ms = 1000000;  // only ever moves forward
uint64_t fake_now_ms() { return s_fake_ms; }

// A console record holding only the audio unit, with the SPC700 echoing
// input port 0 to output port 1: loop: MOV A,$F4; MOV $F5,A; BRA loop.
class ApuSync : public ::testing::Test {
 protected:
  void SetUp() override {
    snes = static_cast<Snes *>(calloc(1, sizeof(Snes)));
    apu = apu_init();
    ASSERT_TRUE(snes && apu);
    apu_reset(apu);
    apu->rom_readable = 0;
    const uint8_t echo[] = {0xE4, 0xF4, 0xC4, 0xF5, 0x2F, 0xFA};
    memcpy(apu->ram + 0x0200, echo, sizeof echo);
    apu->spc->pc = 0x0200;
    snes->apu = apu;
    saved_snes = g_snes;
    g_snes = snes;
    g_cpu.master = 0;
    g_interp_apu_driving = 0;
    rtl_apu_set_pacing_clock(fake_now_ms);
    rtl_reset_host_pacing();
    rtl_accumulate_apu_catchup();  // settle the wall-clock pacing at the fake time
    snes->apu_catchup = 0;
  }
  void TearDown() override {
    g_extended_frame_timing = 0;
    rtl_reset_host_pacing();
    rtl_apu_set_pacing_clock(nullptr);
    g_snes = saved_snes;
    apu_free(apu);
    free(snes);
  }
  // Opens frame f on the timeline with its first master clock at base.
  void open_frame(int32_t f, uint64_t base) {
    g_apu_frame_time_valid = true;
    snes_frame_counter = f;
    g_apu_frame_start_master = base;
    g_cpu.master = base;
  }
  uint64_t stamp_of_write_at(uint64_t master) {
    apu_clearPortQueue(apu);
    g_cpu.master = master;
    RtlApuWrite(0x2140, 1);
    return apu->last_guest_stamp;
  }

  Snes *snes = nullptr;
  Snes *saved_snes = nullptr;
  Apu *apu = nullptr;
};

TEST_F(ApuSync, WritesAreStampedInsideTheirFrame) {
  const uint64_t base = 10 * kMasterClocksPerFrame + 123;
  open_frame(5, base);
  struct Case {
    int64_t offset;
    uint64_t stamp;
  };
  const Case cases[] = {
      {0, 85440},
      {178684, 85440 + 8544},
      {357367, 85440 + 17087},
      {357368, 85440 + 17087},      // clamped: never the next frame's start
      {5000000, 85440 + 17087},
      {-1, 85440 + 17087},          // before the frame start (unsigned distance)
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(stamp_of_write_at(base + c.offset), c.stamp);
  }
}

TEST_F(ApuSync, ExtendedTimingStampsFromTheTimelinePair) {
  g_apu_frame_time_valid = true;
  g_extended_frame_timing = 1;
  g_apu_frame_clock[0] = 1000000;
  g_apu_frame_clock[1] = 50000;
  EXPECT_EQ(stamp_of_write_at(999999), 50000u);
  EXPECT_EQ(stamp_of_write_at(1000000 + 357368), 50000u + 17088) << "no clamp to the frame";
  EXPECT_EQ(stamp_of_write_at(1000000 + 178684), 50000u + 8544);
}

TEST_F(ApuSync, ReadAfterWriteAtTheSameClockSeesTheValue) {
  open_frame(3, 4 * kMasterClocksPerFrame);
  g_cpu.master += 1000;
  RtlApuWrite(0x2140, 0x9C);
  EXPECT_EQ(apu->in_ports[0], 0) << "queued, not applied";
  rtl_sync_apu_to_cpu_locked();
  EXPECT_EQ(apu->in_ports[0], 0x9C);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
}

TEST_F(ApuSync, TwoWritesInAFrameReachTheSpcInOrderAtDifferentCycles) {
  open_frame(2, 2 * kMasterClocksPerFrame);
  RtlApuWrite(0x2140, 0x11);
  g_cpu.master += kMasterClocksPerFrame / 2;
  RtlApuWrite(0x217C, 0x22);  // a mirror of port 0
  ASSERT_EQ(apu_portQueueDepth(apu), 2u);
  const uint64_t first = apu->port_queue[0].due_cycle, second = apu->port_queue[1].due_cycle;
  EXPECT_EQ(second - first, 8544u);

  // Half-way between them the SPC700 has seen and echoed the first value.
  while (apu->total_cycles < first + 4000) apu_cycle(apu);
  EXPECT_EQ(apu->out_ports[1], 0x11);
  EXPECT_EQ(apu_portQueueDepth(apu), 1u);
  // The frame-end advance applies the rest of the frame's writes.
  ASSERT_TRUE(apu_runToGuestCycle(apu, 3 * kApuCyclesPerFrame, kApuSyncBudget));
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  EXPECT_GE(apu->total_cycles, apu->apu_anchor + (3 * kApuCyclesPerFrame - apu->guest_anchor));
  EXPECT_EQ(apu->out_ports[1], 0x22);
}

TEST_F(ApuSync, AFullQueueMakesTheWriterRunTheUnitInsteadOfDropping) {
  open_frame(1, kMasterClocksPerFrame);
  for (int k = 0; k < 1024; k++) RtlApuWrite(0x2140, (uint8_t)k);
  ASSERT_EQ(apu_portQueueDepth(apu), 1024u);
  RtlApuWrite(0x2141, 0x77);
  ASSERT_GE(apu_portQueueDepth(apu), 1u);
  ASSERT_LE(apu_portQueueDepth(apu), 1024u);
  const ApuPortWrite &last = apu->port_queue[(apu->port_queue_write - 1) & 0x3FF];
  EXPECT_EQ(last.port, 1);
  EXPECT_EQ(last.value, 0x77);
  EXPECT_GE(apu->total_cycles, 1u);
}

TEST_F(ApuSync, SyncThatNeedsMoreThanTheBudgetStopsAndSaysSo) {
  open_frame(0, 0);
  RtlApuWrite(0x2140, 1);  // anchors guest 0 at unit cycle 0
  snes_frame_counter = 100;  // far ahead: 1,708,800 cycles
  g_apu_frame_start_master = g_cpu.master;
  testkit::CapturedOutput captured(testkit::kStderr);
  rtl_sync_apu_to_cpu_locked();
  std::string err = captured.err();
  EXPECT_EQ(err, "[apu] CPU-port guest-clock sync timed out\n");
  EXPECT_EQ(apu->total_cycles, kApuSyncBudget);
  captured.start(testkit::kStderr);
  rtl_sync_apu_to_cpu_locked();  // the next sync resumes and gets there
  EXPECT_EQ(captured.err(), "");
  EXPECT_EQ(apu->total_cycles, 100 * kApuCyclesPerFrame);
}

TEST_F(ApuSync, WithoutATimelineWritesApplyAtOnceAndFeedTheCatchUp) {
  ASSERT_FALSE(rtl_apu_frame_timeline_active());
  g_apu_pace_cycles_estimate = 7 * 256;  // seven port accesses
  RtlApuWrite(0x2142, 0x3D);
  EXPECT_EQ(apu->in_ports[2], 0x3D);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  // 1792 CPU cycles owe 512 audio cycles; the console's catch-up may already
  // have run some of them.
  EXPECT_DOUBLE_EQ(snes->apu_catchup + (double)apu->total_cycles, 512.0);
  EXPECT_EQ(g_apu_last_sync_cycles, 7u * 256);

  g_interp_apu_driving = 1;  // the interpreter accounts audio time itself
  g_apu_pace_cycles_estimate += 7 * 256;
  const double before = snes->apu_catchup + (double)apu->total_cycles;
  rtl_accumulate_apu_catchup();
  RtlApuWrite(0x2142, 0x3E);
  EXPECT_DOUBLE_EQ(snes->apu_catchup + (double)apu->total_cycles, before);
  EXPECT_EQ(g_apu_last_sync_cycles, 7u * 256);
}

TEST_F(ApuSync, WallClockPacingFillsInWhileTheHostConsumesNothing) {
  // A stand-in S-DSP whose ring read position the test moves by hand.
  Dsp *real = apu->dsp;
  Dsp *fake = static_cast<Dsp *>(calloc(1, sizeof(Dsp)));
  apu->dsp = fake;
  struct Step {
    uint64_t advance_ms;
    bool consume;
    double added;
  };
  const Step steps[] = {
      {10, false, 10 * 1024},  // nobody consumes: 1024 cycles per ms
      {100, false, 32 * 1024}, // at most 32 ms per step
      {5, true, 0},            // the host consumed: its pace
      {200, false, 0},         // consumed 200 ms ago: still the host's pace
      {49, false, 0},          // 249 ms ago
      {1, false, 1024},        // 250 ms ago: the wall clock again
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(testing::Message() << "+" << st.advance_ms << " ms");
    s_fake_ms += st.advance_ms;
    if (st.consume) fake->ring.read += 7;
    snes->apu_catchup = 0;
    rtl_accumulate_apu_catchup();
    EXPECT_DOUBLE_EQ(snes->apu_catchup, st.added);
  }
  apu->dsp = real;
  free(fake);
}

TEST_F(ApuSync, PaceCheckSyncsOnlyAfterTheFirstFrameAndOverAThousandClocks) {
  open_frame(0, 0);
  RtlApuWrite(0x2140, 0x45);
  g_apu_last_sync_master = 0;
  g_cpu.master = 5000;
  rtl_apu_pace_check();
  EXPECT_EQ(g_apu_last_sync_master, 0u) << "frame counter 0";
  EXPECT_EQ(apu->in_ports[0], 0);

  snes_frame_counter = 1;
  g_apu_frame_start_master = 0;
  g_apu_last_sync_master = 4000;
  rtl_apu_pace_check();
  EXPECT_EQ(g_apu_last_sync_master, 4000u) << "1000 clocks is not enough";
  g_cpu.master = 5024;
  rtl_apu_pace_check();
  EXPECT_EQ(g_apu_last_sync_master, 5024u);
  EXPECT_EQ(apu->in_ports[0], 0x45);
}

TEST_F(ApuSync, PacingResetClosesTheTimeline) {
  open_frame(9, 777);
  g_apu_frame_clock[2] = 5;
  g_apu_pace_cycles_estimate = g_main_cpu_cycles_estimate = g_apu_last_sync_cycles = 99;
  g_cpu.master = 4242;
  rtl_reset_host_pacing();
  EXPECT_FALSE(rtl_apu_frame_timeline_active());
  EXPECT_EQ(snes_frame_counter, 0);
  EXPECT_EQ(g_apu_frame_clock[2], 0u);
  EXPECT_EQ(g_apu_pace_cycles_estimate + g_main_cpu_cycles_estimate + g_apu_last_sync_cycles, 0u);
  EXPECT_EQ(g_apu_frame_start_master, 4242u);
  EXPECT_EQ(g_apu_last_sync_master, 4242u);
}

// Observers keep module state: each test removes what it adds.
int s_calls[4];
int obs_count0(uint16_t, uint8_t) { return ++s_calls[0], 0; }
int obs_swallow1(uint16_t, uint8_t) { return ++s_calls[1], 1; }
int obs_count2(uint16_t, uint8_t) { return ++s_calls[2], 0; }
int read_plus1(uint16_t, uint8_t *v) { return ++*v, 0; }
int read_stop(uint16_t, uint8_t *v) { return *v |= 0x80, 1; }
int read_never(uint16_t, uint8_t *v) { return *v = 0, 0; }

TEST_F(ApuSync, SwallowedWriteStillCallsLaterObserversButNeverReachesTheUnit) {
  memset(s_calls, 0, sizeof s_calls);
  ASSERT_EQ(RtlAddApuPortObserver(obs_count0), 1);
  ASSERT_EQ(RtlAddApuPortObserver(obs_swallow1), 1);
  ASSERT_EQ(RtlAddApuPortObserver(obs_count2), 1);
  RtlApuWrite(0x2141, 0x66);
  EXPECT_EQ(s_calls[0], 1);
  EXPECT_EQ(s_calls[1], 1);
  EXPECT_EQ(s_calls[2], 1);
  EXPECT_EQ(apu->in_ports[1], 0);

  RtlRemoveApuPortObserver(obs_swallow1);
  RtlApuWrite(0x2141, 0x67);
  EXPECT_EQ(apu->in_ports[1], 0x67);
  EXPECT_EQ(s_calls[2], 2) << "the later observer moved down a slot";
  RtlRemoveApuPortObserver(obs_count0);
  RtlRemoveApuPortObserver(obs_count2);
  EXPECT_EQ(rtl_apu_port_observers_filter(0x2140, 1), 0);
}

TEST_F(ApuSync, ObserverTableRefusesNullAndANinthAndAddsOnce) {
  EXPECT_EQ(RtlAddApuPortObserver(nullptr), 0);
  EXPECT_EQ(RtlAddApuPortReadObserver(nullptr), 0);
  EXPECT_EQ(RtlAddApuPortObserver(obs_count0), 1);
  EXPECT_EQ(RtlAddApuPortObserver(obs_count0), 1);
  memset(s_calls, 0, sizeof s_calls);
  rtl_apu_port_observers_filter(0x2140, 0);
  EXPECT_EQ(s_calls[0], 1) << "registered once";
  RtlRemoveApuPortObserver(obs_count0);
  RtlRemoveApuPortObserver(obs_count0);  // not registered any more: no effect

  // Eight distinct functions fill the table.
  static int hits[9];
  using Obs = int (*)(uint16_t, uint8_t);
  static const Obs fns[9] = {
      [](uint16_t, uint8_t) { return ++hits[0], 0; }, [](uint16_t, uint8_t) { return ++hits[1], 0; },
      [](uint16_t, uint8_t) { return ++hits[2], 0; }, [](uint16_t, uint8_t) { return ++hits[3], 0; },
      [](uint16_t, uint8_t) { return ++hits[4], 0; }, [](uint16_t, uint8_t) { return ++hits[5], 0; },
      [](uint16_t, uint8_t) { return ++hits[6], 0; }, [](uint16_t, uint8_t) { return ++hits[7], 0; },
      [](uint16_t, uint8_t) { return ++hits[8], 0; },
  };
  for (int k = 0; k < 8; k++) EXPECT_EQ(RtlAddApuPortObserver(fns[k]), 1);
  EXPECT_EQ(RtlAddApuPortObserver(fns[8]), 0);
  for (int k = 0; k < 8; k++) RtlRemoveApuPortObserver(fns[k]);
  EXPECT_EQ(RtlAddApuPortObserver(fns[8]), 1);
  RtlRemoveApuPortObserver(fns[8]);
}

TEST_F(ApuSync, ReadObserversMayChangeTheValueAndTheFirstNonZeroEndsTheChain) {
  EXPECT_EQ(rtl_apu_port_observers_read(0x2140, 0x10), 0x10);
  ASSERT_EQ(RtlAddApuPortReadObserver(read_plus1), 1);
  ASSERT_EQ(RtlAddApuPortReadObserver(read_stop), 1);
  ASSERT_EQ(RtlAddApuPortReadObserver(read_never), 1);
  EXPECT_EQ(rtl_apu_port_observers_read(0x2140, 0x10), 0x91);
  RtlRemoveApuPortReadObserver(read_stop);
  EXPECT_EQ(rtl_apu_port_observers_read(0x2140, 0x10), 0x00);
  RtlRemoveApuPortReadObserver(read_plus1);
  RtlRemoveApuPortReadObserver(read_never);
}

// The touch scale is read once per process, so each value runs in a child.
class TouchScaleDeathTest : public ::testing::TestWithParam<std::pair<const char *, double>> {};

TEST_P(TouchScaleDeathTest, ScalesTheCatchUpPerPortAccess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char *value = GetParam().first;
  const double scale = GetParam().second;
  if (value)
    setenv("QUELLFORGE_APU_TOUCH_CYCLES", value, 1);
  else
    unsetenv("QUELLFORGE_APU_TOUCH_CYCLES");
  EXPECT_EXIT(
      {
        Snes *s = static_cast<Snes *>(calloc(1, sizeof(Snes)));
        g_snes = s;
        rtl_apu_set_pacing_clock(fake_now_ms);
        g_interp_apu_driving = 0;
        g_apu_pace_cycles_estimate = 7 * 256;
        rtl_accumulate_apu_catchup();
        exit(s->apu_catchup == 512.0 * scale ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("QUELLFORGE_APU_TOUCH_CYCLES");
}

INSTANTIATE_TEST_SUITE_P(Values, TouchScaleDeathTest,
                         ::testing::Values(std::make_pair((const char *)nullptr, 1.0), std::make_pair("", 1.0),
                                           std::make_pair("0", 1.0), std::make_pair("-5", 1.0),
                                           std::make_pair("512", 2.0), std::make_pair("128", 0.5)));

}  // namespace
