// Work owed to the audio unit (apu_deferCycles, apu_deferSync) against the
// same work run at once: two units fed the same random flushes, port writes
// and looks, one running every flush and the other owing them in batches,
// must be alike whenever the second is looked at.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/apu_sync.h"
#include "console/audio/dsp.h"
#include "console/audio/spc.h"
#include "console/saveload.h"

namespace {

struct Rng {
  uint32_t s;
  uint32_t below(uint32_t n) {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) % n;
  }
};

// A program that keeps everything moving: the three timers count (targets
// 16, 3 and 256) and are read, port 0 shows timer 0 plus what the game CPU
// sent, and the input ports pick S-DSP registers and their values (voices
// keyed on and off at random).
void load_program(Apu *apu) {
  static const uint8_t kCode[] = {
      0x8F, 0x07, 0xF1,  // 0200 mov $F1,#$07   timers on, boot ROM off
      0x8F, 0x10, 0xFA,  // 0203 mov $FA,#$10
      0x8F, 0x03, 0xFB,  // 0206 mov $FB,#$03
      0xE4, 0xFD,        // 0209 mov a,$FD
      0x60,              // 020B clrc
      0x84, 0xF4,        // 020C adc a,$F4
      0xC4, 0xF4,        // 020E mov $F4,a
      0xC4, 0xF2,        // 0210 mov $F2,a
      0xE4, 0xF5,        // 0212 mov a,$F5
      0xC4, 0xF3,        // 0214 mov $F3,a
      0xAB, 0x00,        // 0216 inc $00
      0xE4, 0xFE,        // 0218 mov a,$FE
      0xC4, 0xF6,        // 021A mov $F6,a
      0xE4, 0xFF,        // 021C mov a,$FF
      0xC4, 0xF7,        // 021E mov $F7,a
      0x2F, 0xE7,        // 0220 bra $0209
  };
  apu_reset(apu);
  memcpy(apu->ram + 0x0200, kCode, sizeof kCode);
  apu->spc->pc = 0x0200;
}

// Everything of the unit that anything outside can see, after a look.
std::vector<uint8_t> seen(Apu *apu) {
  std::vector<uint8_t> out(kApuSaveBlockSize + kDspSaveBlockBytes + 64 + kApuPortSchedSize + kDspRingBlockBytes);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, out.data(), out.size(), true);
  apu_saveload(apu, &ms.s);
  size_t at = (size_t)ms.position;
  apu_port_sched_save(apu, out.data() + at);
  at += kApuPortSchedSize;
  dsp_output_ring_save(apu->dsp, out.data() + at);
  at += kDspRingBlockBytes;
  memcpy(out.data() + at, &apu->total_cycles, sizeof apu->total_cycles);
  return out;
}

TEST(ApuDefer, OwedWorkLeavesTheUnitWhereRunningItAtOnceWould) {
  for (uint32_t seed = 1; seed <= 4; seed++) {
    for (uint32_t batch : {1u, 7u, 128u, 5000u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", batch " + std::to_string(batch));
      Apu *now = apu_init(), *owed = apu_init();
      load_program(now);
      load_program(owed);
      Rng rng{seed};
      uint64_t guest = 1000;
      int looks = 0;
      for (int step = 0; step < 4000; step++) {
        const uint32_t pick = rng.below(32);
        if (pick < 12) {  // the catch-up's whole cycles of one flush
          const uint32_t n = rng.below(12);
          for (uint32_t k = 0; k < n; k++) apu_cycle(now);
          apu_deferCycles(owed, n, batch);
        } else if (pick < 20) {  // a sync to the game CPU's present, now and then a step back
          guest = rng.below(10) == 0 && guest > 50 ? guest - 50 : guest + rng.below(60);
          ASSERT_TRUE(apu_runToGuestCycle(now, guest, kApuSyncBudget));
          apu_deferSync(owed, guest, batch);
        } else if (pick < 26) {  // a port write, which anchors the unit
          guest += rng.below(30);
          const uint8_t port = (uint8_t)rng.below(4), value = (uint8_t)rng.below(256);
          ASSERT_TRUE(apu_schedulePortWrite(now, port, value, guest));
          ASSERT_TRUE(apu_schedulePortWrite(owed, port, value, guest));
        } else if (pick < 30) {  // a look through one of the unit's own functions
          ASSERT_EQ(apu_portQueueDepth(owed), apu_portQueueDepth(now));
          if (rng.below(2)) {
            ASSERT_TRUE(apu_runUntilPortQueueEmpty(now, 100000));
            ASSERT_TRUE(apu_runUntilPortQueueEmpty(owed, 100000));
          }
        } else {  // a look at everything
          apu_settle(owed);
          ASSERT_EQ(seen(owed), seen(now)) << "step " << step;
          looks++;
        }
      }
      apu_settle(owed);
      EXPECT_EQ(seen(owed), seen(now));
      EXPECT_GT(now->total_cycles, 10000u);  // the program ran
      EXPECT_GT(looks, 50);
      apu_free(now);
      apu_free(owed);
    }
  }
}

// apu_runCycles against the same number of single cycles, with writes
// queued to fall due inside the runs: a span must leave the unit where its
// cycles one by one would.
TEST(ApuDefer, CyclesRunInSpansAsOneByOne) {
  for (uint32_t seed = 1; seed <= 8; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Apu *single = apu_init(), *spans = apu_init();
    load_program(single);
    load_program(spans);
    Rng rng{seed};
    uint64_t guest = 0;
    for (int step = 0; step < 3000; step++) {
      if (rng.below(3) == 0) {
        guest += rng.below(200);
        const uint8_t port = (uint8_t)rng.below(4), value = (uint8_t)rng.below(256);
        ASSERT_TRUE(apu_schedulePortWrite(single, port, value, guest));
        ASSERT_TRUE(apu_schedulePortWrite(spans, port, value, guest));
      } else {
        const uint32_t n = rng.below(rng.below(8) == 0 ? 3000 : 70);
        for (uint32_t k = 0; k < n; k++) apu_cycle(single);
        apu_runCycles(spans, n);
      }
      if (step % 50 == 49) {
        ASSERT_EQ(seen(spans), seen(single)) << "step " << step;
      }
    }
    EXPECT_GT(single->total_cycles, 100000u);
    apu_free(single);
    apu_free(spans);
  }
}

// Poll loops (CMP dp,#imm on an input port and a BNE or BEQ back to it),
// which spans run round after round as time alone: against single cycles
// with writes to the polled ports falling due inside the runs, in RAM and
// in the boot program (waiting for $CC), the echo on and off: the unit,
// its S-DSP output and the trace's count of port reads must come out the
// same. The program waits on port 0 for $11, stores, waits while port 2
// holds $33, counts, and starts again; its loops leave on some values.
TEST(ApuDefer, PollLoopsRunInSpansAsOneByOne) {
  static const uint8_t kCode[] = {
      0x78, 0x11, 0xF4,  // 0200 cmp $F4,#$11
      0xD0, 0xFB,        // 0203 bne $0200
      0x8F, 0x22, 0xF5,  // 0205 mov $F5,#$22
      0x78, 0x33, 0xF6,  // 0208 cmp $F6,#$33
      0xF0, 0xFB,        // 020B beq $0208
      0xAB, 0x00,        // 020D inc $00
      0xE4, 0x00,        // 020F mov a,$00
      0xC4, 0xF7,        // 0211 mov $F7,a
      0x2F, 0xEB,        // 0213 bra $0200
  };
  for (uint32_t seed = 1; seed <= 6; seed++) {
    const bool boot = seed % 3 == 0, echo = seed % 2 == 0;
    SCOPED_TRACE("seed " + std::to_string(seed) + (boot ? ", boot program" : ", RAM") + (echo ? ", echo" : ""));
    Apu *single = apu_init(), *spans = apu_init();
    for (Apu *apu : {single, spans}) {
      apu_reset(apu);
      if (!boot) {
        memcpy(apu->ram + 0x0200, kCode, sizeof kCode);
        apu->spc->pc = 0x0200;
      }
      // Echo writes on (FLG bit 5 clear) into a buffer at $8000.
      if (echo) {
        dsp_write(apu->dsp, 0x6D, 0x80);
        dsp_write(apu->dsp, 0x6C, 0x00);
      }
    }
    Rng rng{seed};
    uint64_t guest = 0;
    uint64_t reads_single = 0, reads_spans = 0;
    const uint8_t kValues[] = {0x11, 0x33, 0x00, 0x22, 0xCC};
    for (int step = 0; step < 2000; step++) {
      if (rng.below(4) == 0) {
        guest += rng.below(400);
        const uint8_t port = (uint8_t)(rng.below(2) * 2), value = kValues[rng.below(boot ? 4 : 5)];
        ASSERT_TRUE(apu_schedulePortWrite(single, port, value, guest));
        ASSERT_TRUE(apu_schedulePortWrite(spans, port, value, guest));
      } else {
        const uint32_t n = rng.below(rng.below(8) == 0 ? 4000 : 90);
        uint64_t before = g_audio_trace_spc_reads.count;
        for (uint32_t k = 0; k < n; k++) apu_cycle(single);
        reads_single += g_audio_trace_spc_reads.count - before;
        before = g_audio_trace_spc_reads.count;
        apu_runCycles(spans, n);
        reads_spans += g_audio_trace_spc_reads.count - before;
      }
      if (step % 25 == 24) {
        ASSERT_EQ(seen(spans), seen(single)) << "step " << step;
        ASSERT_EQ(reads_spans, reads_single) << "step " << step;
      }
    }
    EXPECT_GT(single->total_cycles, 100000u);
    if (!boot) {
      EXPECT_GT(single->ram[0x00], 10) << "the loops were left again and again";
    }
    apu_free(single);
    apu_free(spans);
  }
}

// The timers over random runs of cycles against a step-by-step model of
// the prescaler (reload 127 for timers 0 and 1, 15 for timer 2) and its
// ticks, some timers disabled, while the SPC700 spins on a branch that
// never looks at them.
TEST(ApuDefer, TimersStepAsTheirPrescalerCounts) {
  struct Model {
    uint8_t prescale, divider, target, counter, enabled;
  };
  auto step = [](Model &t, uint8_t reload) {
    if (t.prescale != 0) {
      t.prescale--;
      return;
    }
    if (t.enabled && ++t.divider == t.target) {
      t.divider = 0;
      t.counter = (uint8_t)((t.counter + 1) & 15);
    }
    t.prescale = reload;
  };
  const uint8_t reload[3] = {127, 127, 15};
  for (uint32_t seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Rng rng{seed};
    Apu *apu = apu_init();
    apu_reset(apu);
    apu->ram[0x0200] = 0x2F;  // bra $0200
    apu->ram[0x0201] = 0xFE;
    apu->spc->pc = 0x0200;
    Model model[3];
    for (int i = 0; i < 3; i++) {
      ApuTimer &t = apu->timer[i];
      t.prescale = (uint8_t)rng.below(reload[i] + 1u);
      t.divider = 0;
      t.target = (uint8_t)rng.below(4);  // 0 counts to 256
      t.counter = 0;
      t.enabled = (uint8_t)(seed % 3 != (uint32_t)i);
      model[i] = Model{t.prescale, t.divider, t.target, t.counter, t.enabled};
    }
    for (int run = 0; run < 400; run++) {
      const uint32_t n = rng.below(rng.below(4) == 0 ? 600 : 40);
      apu_runCycles(apu, n);
      for (int i = 0; i < 3; i++) {
        for (uint32_t k = 0; k < n; k++) step(model[i], reload[i]);
        const ApuTimer &t = apu->timer[i];
        ASSERT_EQ(t.prescale, model[i].prescale) << "timer " << i << " run " << run;
        ASSERT_EQ(t.divider, model[i].divider) << "timer " << i << " run " << run;
        ASSERT_EQ(t.counter, model[i].counter) << "timer " << i << " run " << run;
      }
    }
    apu_free(apu);
  }
}

// Timers switched on and off and given new targets while they run, by a
// program that takes the control and target values from the input ports
// and shows the counters on its output ports: runs of cycles against the
// same cycles one by one, as the steps a run puts off must be made before
// each of those accesses.
TEST(ApuDefer, TimersSwitchedAndRetargetedInARunAsOneByOne) {
  static const uint8_t kCode[] = {
      0xE4, 0xF5,  // 0200 mov a,$F5
      0x28, 0x07,  // 0202 and a,#$07
      0xC4, 0xF1,  // 0204 mov $F1,a   timers on or off, boot ROM off
      0xE4, 0xFD,  // 0206 mov a,$FD
      0xC4, 0xF4,  // 0208 mov $F4,a
      0xE4, 0xF6,  // 020A mov a,$F6
      0xC4, 0xFA,  // 020C mov $FA,a   timer 0 target
      0xE4, 0xFF,  // 020E mov a,$FF
      0xC4, 0xF5,  // 0210 mov $F5,a
      0xE4, 0xF7,  // 0212 mov a,$F7
      0xC4, 0xFC,  // 0214 mov $FC,a   timer 2 target
      0xE4, 0xFE,  // 0216 mov a,$FE
      0xC4, 0xF6,  // 0218 mov $F6,a
      0x2F, 0xE4,  // 021A bra $0200
  };
  for (uint32_t seed = 1; seed <= 6; seed++) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Apu *single = apu_init(), *runs = apu_init();
    for (Apu *apu : {single, runs}) {
      apu_reset(apu);
      memcpy(apu->ram + 0x0200, kCode, sizeof kCode);
      apu->spc->pc = 0x0200;
    }
    Rng rng{seed};
    uint64_t guest = 0;
    int counts_shown = 0;  // looks at which the program showed a non-zero count
    for (int step = 0; step < 3000; step++) {
      if (rng.below(3) == 0) {
        guest += rng.below(300);
        // Mostly small targets, so that the counters move.
        const uint8_t port = (uint8_t)(1 + rng.below(3));
        const uint8_t value = (uint8_t)(rng.below(4) == 0 ? rng.below(256) : rng.below(6));
        ASSERT_TRUE(apu_schedulePortWrite(single, port, value, guest));
        ASSERT_TRUE(apu_schedulePortWrite(runs, port, value, guest));
      } else {
        const uint32_t n = rng.below(rng.below(8) == 0 ? 3000 : 90);
        for (uint32_t k = 0; k < n; k++) apu_cycle(single);
        apu_runCycles(runs, n);
      }
      if (step % 40 == 39) {
        ASSERT_EQ(seen(runs), seen(single)) << "step " << step;
        if (single->out_ports[0] | single->out_ports[1] | single->out_ports[2]) counts_shown++;
      }
    }
    EXPECT_GT(single->total_cycles, 100000u);
    EXPECT_GT(counts_shown, 3);  // the counters moved
    apu_free(single);
    apu_free(runs);
  }
}

// Owing stops at the batch: no more than `batch` cycles are left unrun.
TEST(ApuDefer, OwedCyclesRunOnceTheBatchIsReached) {
  Apu *apu = apu_init();
  load_program(apu);
  apu_deferCycles(apu, 100, 128);
  EXPECT_EQ(apu->total_cycles, 0u);
  apu_deferCycles(apu, 28, 128);
  EXPECT_EQ(apu->total_cycles, 128u);
  EXPECT_EQ(apu->deferred_cycles, 0u);
  // A sync owed before more cycles runs first, in its place.
  ASSERT_TRUE(apu_schedulePortWrite(apu, 0, 1, 500));  // guest 500 = cycle 128
  apu_deferSync(apu, 540, 128);
  EXPECT_EQ(apu->total_cycles, 128u);
  apu_deferCycles(apu, 5, 128);
  EXPECT_EQ(apu->total_cycles, 168u);
  EXPECT_EQ(apu->deferred_cycles, 5u);
  apu_settle(apu);
  EXPECT_EQ(apu->total_cycles, 173u);
  apu_free(apu);
}

}  // namespace
