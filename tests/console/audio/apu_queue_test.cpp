// The time-stamped queue of game-CPU port writes and the run functions
// that drain it.
#include <gtest/gtest.h>

#include "console/audio/apu.h"
#include "console/audio/spc.h"

namespace {

class PortQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    apu = apu_init();
    ASSERT_NE(apu, nullptr);
    apu_reset(apu);
    apu->rom_readable = 0;
    apu->ram[0x0200] = 0x2F;  // BRA *: the SPC700 touches no port
    apu->ram[0x0201] = 0xFE;
    apu->spc->pc = 0x0200;
  }
  void TearDown() override { apu_free(apu); }
  void run(uint32_t n) {
    for (uint32_t k = 0; k < n; k++) apu_cycle(apu);
  }
  uint64_t due(uint32_t k) { return apu->port_queue[k & 0x3FF].due_cycle; }

  Apu *apu = nullptr;
};

TEST_F(PortQueue, GuestCyclesMapThroughTheAnchorAndNeverIntoThePast) {
  run(100);
  // (guest cycle, due cycle expected): the first write anchors guest 1000 at
  // unit cycle 100.
  struct Step {
    uint64_t guest;
    uint64_t due;
  };
  const Step steps[] = {
      {1000, 100},
      {1000, 100},  // same guest cycle: same unit cycle, after the first
      {1500, 600},
      {1200, 600},  // guest time went back: re-anchored at now, but not before the previous write
      {1300, 600},  // measured from the new anchor (1200 at 100): 200, still not before 600
      {2000, 900},
  };
  for (uint32_t k = 0; k < sizeof steps / sizeof steps[0]; k++) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(apu_schedulePortWrite(apu, 0, (uint8_t)k, steps[k].guest));
    EXPECT_EQ(due(k), steps[k].due);
  }
  EXPECT_EQ(apu->guest_anchor, 1200u);
  EXPECT_EQ(apu->apu_anchor, 100u);
}

TEST_F(PortQueue, AWriteMappedBehindTheUnitIsReanchoredAtNow) {
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 1000));  // anchor: guest 1000 = cycle 0
  run(1000);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 2, 1600));  // maps to 600, already past
  EXPECT_EQ(due(1), 1000u);
  EXPECT_EQ(apu->guest_anchor, 1600u);
  EXPECT_EQ(apu->apu_anchor, 1000u);
}

TEST_F(PortQueue, WritesWithTheSameStampApplyInOrderOnTheSameCycle) {
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 0x11, 50));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 2, 0x22, 50));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 3, 0x33, 50));
  run(1);
  EXPECT_EQ(apu->in_ports[2], 0x22);
  EXPECT_EQ(apu->in_ports[3], 0x33);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
}

TEST_F(PortQueue, TheWriteBeyondCapacityIsRefusedUntilOneApplies) {
  for (int k = 0; k < 1024; k++) ASSERT_TRUE(apu_schedulePortWrite(apu, 0, (uint8_t)k, 10 + (uint64_t)k * 4));
  EXPECT_EQ(apu_portQueueDepth(apu), 1024u);
  uint64_t last_stamp = apu->last_apu_stamp;
  EXPECT_FALSE(apu_schedulePortWrite(apu, 1, 0x99, 100000));
  EXPECT_EQ(apu_portQueueDepth(apu), 1024u);
  EXPECT_EQ(apu->last_apu_stamp, last_stamp) << "a refused write changes nothing";
  run(1);  // the first entry is due at cycle 0
  EXPECT_EQ(apu_portQueueDepth(apu), 1023u);
  EXPECT_TRUE(apu_schedulePortWrite(apu, 1, 0x99, 100000));
}

TEST_F(PortQueue, RunToGuestCycleAppliesEveryQueuedWrite) {
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 0x01, 1000));  // due 0
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 0x02, 1500));  // due 500
  // Guest 1200 maps to cycle 200, but the target is never before the last
  // due cycle, so the write due at 500 is applied too.
  EXPECT_TRUE(apu_runToGuestCycle(apu, 1200, 1u << 20));
  EXPECT_EQ(apu->total_cycles, 500u) << "applied at its due cycle, without running past it";
  EXPECT_EQ(apu->in_ports[0], 0x02);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  EXPECT_TRUE(apu_runToGuestCycle(apu, 3000, 1u << 20));
  EXPECT_EQ(apu->total_cycles, 2000u);
  EXPECT_TRUE(apu_runToGuestCycle(apu, 2500, 1u << 20));
  EXPECT_EQ(apu->total_cycles, 2000u) << "already past the target";
}

// A write due exactly where the unit stands is applied without a cycle
// more: the unit stays on the guest clock however many such writes come.
TEST_F(PortQueue, WritesDueAtTheTargetDoNotMoveTheUnitOn) {
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 0x01, 1000));  // anchors guest 1000 at cycle 0
  for (int k = 0; k < 50; k++) {
    SCOPED_TRACE(k);
    const uint64_t guest = 1000 + 10 * (uint64_t)k;
    ASSERT_TRUE(apu_schedulePortWrite(apu, 1, (uint8_t)k, guest));
    ASSERT_TRUE(apu_schedulePortWrite(apu, 2, (uint8_t)k, guest));  // the same clock: a 16-bit write
    EXPECT_TRUE(apu_runToGuestCycle(apu, guest, 1u << 20));
    EXPECT_EQ(apu->total_cycles, 10 * (uint64_t)k);
    EXPECT_EQ(apu->in_ports[1], (uint8_t)k);
    EXPECT_EQ(apu->in_ports[2], (uint8_t)k);
    EXPECT_EQ(apu->apu_anchor, 0u) << "never re-anchored";
  }
}

TEST_F(PortQueue, RunToGuestCycleReturnsAtOnceWithoutWorkOrAnchor) {
  EXPECT_TRUE(apu_runToGuestCycle(apu, 5000, 100)) << "no anchor yet";
  EXPECT_EQ(apu->total_cycles, 0u);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 1000));
  EXPECT_TRUE(apu_runToGuestCycle(apu, 999, 100)) << "before the anchor";
  EXPECT_EQ(apu->total_cycles, 0u);
  EXPECT_FALSE(apu_runToGuestCycle(apu, 1400, 0)) << "work to do, no budget";
  EXPECT_EQ(apu->total_cycles, 0u);
  EXPECT_FALSE(apu_runToGuestCycle(apu, 1400, 150));
  EXPECT_EQ(apu->total_cycles, 150u) << "stops where the budget ran out";
  EXPECT_TRUE(apu_runToGuestCycle(apu, 1400, 1000));
  EXPECT_EQ(apu->total_cycles, 400u) << "the next call resumes";
}

TEST_F(PortQueue, RunUntilEmptyHonoursItsBudget) {
  EXPECT_TRUE(apu_runUntilPortQueueEmpty(apu, 0));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 1000));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 2, 1300));
  EXPECT_FALSE(apu_runUntilPortQueueEmpty(apu, 100));
  EXPECT_EQ(apu_portQueueDepth(apu), 1u);
  EXPECT_TRUE(apu_runUntilPortQueueEmpty(apu, 1000));
  EXPECT_EQ(apu->total_cycles, 301u);
  EXPECT_EQ(apu->in_ports[0], 2);
}

TEST_F(PortQueue, ClearDropsEntriesAndAnchorsButKeepsTheClock) {
  run(77);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 1000));
  apu_clearPortQueue(apu);
  EXPECT_EQ(apu_portQueueDepth(apu), 0u);
  EXPECT_EQ(apu->anchor_valid, 0);
  EXPECT_EQ(apu->last_apu_stamp, 0u);
  EXPECT_EQ(apu->total_cycles, 77u);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 10));  // earlier guest time is fine after a clear
  EXPECT_EQ(due(0), 77u);
}

TEST_F(PortQueue, WritePortNowBypassesTheQueue) {
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 1000));
  apu_writePortNow(apu, 4, 0x5C);  // port AND 3
  EXPECT_EQ(apu->in_ports[0], 0x5C);
  EXPECT_EQ(apu_portQueueDepth(apu), 1u);
}

}  // namespace
