// The audio unit's SPC700-side bus, timers, reset timing and save blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/dsp.h"
#include "console/audio/spc.h"
#include "console/saveload.h"

namespace {

// Each test gets a freshly reset unit with the boot ROM mapped and the SPC700 at its boot vector.
// Tests that let cycles pass for other reasons call park() first, so that boot code does not run
// underneath them.
class ApuUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    apu = apu_init();
    ASSERT_NE(apu, nullptr);
    apu_reset(apu);
  }
  void TearDown() override { apu_free(apu); }

  // Keeps the SPC700 in a two-byte loop in RAM so it touches no I/O.
  void park(uint16_t at = 0x0200) {
    // The offset 0xFE is -2, which branches back to the BRA itself. The address must lie outside
    // the I/O registers and the mapped boot ROM, or the SPC700 would not fetch these bytes.
    apu->ram[at] = 0x2F;  // BRA *
    apu->ram[at + 1] = 0xFE;
    apu->spc->pc = at;
    // Drops what is left of the previous instruction, so the loop starts on the next cycle.
    apu->cpu_cycles_left = 0;
  }
  void run(uint32_t n) {
    for (uint32_t k = 0; k < n; k++) apu_cycle(apu);
  }

  Apu *apu = nullptr;
};

TEST_F(ApuUnit, FirstInstructionRunsAtCycleSevenFromTheBootVector) {
  EXPECT_EQ(apu->spc->pc, 0xFFC0);
  // Seven calls cover cycles 0 to 6, so the single call after them is cycle 7.
  run(7);
  EXPECT_EQ(apu->spc->pc, 0xFFC0) << "nothing executed during cycles 0-6";
  run(1);
  EXPECT_EQ(apu->spc->pc, 0xFFC2) << "the first instruction executed at cycle 7";
  // The two-byte boot instruction loads X, so this shows it was executed and not merely skipped
  // over.
  EXPECT_EQ(apu->spc->x, 0xEF);
}

TEST_F(ApuUnit, DspProducesItsFirstSampleAtCycleZero) {
  if (!apu->dsp) GTEST_SKIP() << "S-DSP not linked in";
  uint32_t w0 = dsp_output_ring_write(apu->dsp);
  run(1);
  EXPECT_EQ(dsp_output_ring_write(apu->dsp), w0 + 1);
  // Samples come every 32 cycles: this run covers cycles 1 to 31 and adds none, and the next
  // cycle, 32, makes the second sample.
  run(31);
  EXPECT_EQ(dsp_output_ring_write(apu->dsp), w0 + 1);
  run(1);
  EXPECT_EQ(dsp_output_ring_write(apu->dsp), w0 + 2);
}

TEST_F(ApuUnit, TimersCountAtTheirRatesAgainstTheTarget) {
  struct Case {
    int timer;
    uint8_t target;
    uint32_t cycles;
    uint8_t counter;
  };
  // Each timer evaluates on the first cycle after reset, then every 128
  // (timers 0, 1) or 16 (timer 2) cycles; a target of 0 means 256 steps.
  const Case cases[] = {
      {0, 1, 1, 1},      {0, 2, 128, 0},     {0, 2, 129, 1},     {1, 3, 257, 1},
      {2, 2, 16, 0},     {2, 2, 17, 1},      {2, 0, 4080, 0},    {2, 0, 4081, 1},
      {2, 1, 16 * 16 + 1, 1},  // the counter is four bits: 17 steps read as 1
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "timer " << c.timer << " target " << int(c.target) << " cycles " << c.cycles);
    // The reset restarts the cycle count the timer steps are aligned to, and it must come before
    // park() because it moves the SPC700 back to the boot vector.
    apu_reset(apu);
    park();
    apu_cpuWrite(apu, (uint16_t)(0xFA + c.timer), c.target);
    // Bits 0 to 2 enable timers 0 to 2. Bit 7 is clear here, so this also unmaps the boot ROM,
    // which the loop in RAM does not need.
    apu_cpuWrite(apu, 0xF1, (uint8_t)(1 << c.timer));
    run(c.cycles);
    EXPECT_EQ(apu->timer[c.timer].counter, c.counter);
  }
}

TEST_F(ApuUnit, CounterReadReturnsTheCountThenZero) {
  park();
  apu_cpuWrite(apu, 0xFC, 1);  // timer 2, every step counts
  apu_cpuWrite(apu, 0xF1, 0x04);
  // The 33 cycles include steps at 0, 16 and 32, hence a count of 3. Reading the counter clears
  // it.
  run(16 * 2 + 1);
  EXPECT_EQ(apu_cpuRead(apu, 0xFF), 3);
  EXPECT_EQ(apu_cpuRead(apu, 0xFF), 0);
}

TEST_F(ApuUnit, ReenablingARunningTimerKeepsItsCountButOffThenOnRestarts) {
  park();
  apu_cpuWrite(apu, 0xFA, 2);
  apu_cpuWrite(apu, 0xF1, 0x01);
  run(129);
  ASSERT_EQ(apu->timer[0].counter, 1);
  // Writing an enable bit that is already set is no off-to-on change, so count and divider carry
  // on. The steps at cycles 256 and 384 then make up the second count.
  apu_cpuWrite(apu, 0xF1, 0x01);
  EXPECT_EQ(apu->timer[0].counter, 1);
  run(128);  // the next count still needs a second divider step
  EXPECT_EQ(apu->timer[0].counter, 1);
  run(128);
  EXPECT_EQ(apu->timer[0].counter, 2);

  apu_cpuWrite(apu, 0xF1, 0x00);
  // Only the change from off to on clears the counter and the divider.
  apu_cpuWrite(apu, 0xF1, 0x01);
  EXPECT_EQ(apu->timer[0].counter, 0);
  EXPECT_EQ(apu->timer[0].divider, 0);
}

TEST_F(ApuUnit, IoRegistersReadAsDefinedAndStoreIntoRam) {
  apu->in_ports[0] = 0x11;
  apu->in_ports[3] = 0x44;
  struct Write {
    uint16_t adr;
    uint8_t val;
  };
  for (Write w : {Write{0xF0, 0x0A}, Write{0xF2, 0x6C}, Write{0xF4, 0x99}, Write{0xF8, 0x12}, Write{0xF9, 0x34},
                  Write{0xFA, 0x80}, Write{0xFB, 0x81}, Write{0xFC, 0x82}})
    apu_cpuWrite(apu, w.adr, w.val);
  // The control, test and timer target registers read as 0, although the written bytes are kept in
  // the RAM beneath, as the last checks show.
  EXPECT_EQ(apu_cpuRead(apu, 0xF0), 0);
  EXPECT_EQ(apu_cpuRead(apu, 0xF1), 0);
  EXPECT_EQ(apu_cpuRead(apu, 0xF2), 0x6C);
  EXPECT_EQ(apu_cpuRead(apu, 0xF4), 0x11) << "the SPC700 reads the CPU's value, not its own";
  EXPECT_EQ(apu->out_ports[0], 0x99);
  EXPECT_EQ(apu_cpuRead(apu, 0xF7), 0x44);
  EXPECT_EQ(apu_cpuRead(apu, 0xF8), 0x12);
  EXPECT_EQ(apu_cpuRead(apu, 0xF9), 0x34);
  for (uint16_t adr : {0xFA, 0xFB, 0xFC}) EXPECT_EQ(apu_cpuRead(apu, adr), 0);
  EXPECT_EQ(apu->timer[1].target, 0x81);
  EXPECT_EQ(apu->ram[0xF0], 0x0A);
  EXPECT_EQ(apu->ram[0xF4], 0x99);
  EXPECT_EQ(apu->ram[0xFC], 0x82);
}

TEST_F(ApuUnit, ControlClearsInputPortPairs) {
  struct Case {
    uint8_t ctrl;
    uint8_t want[4];
  };
  // Bit 4 clears ports 0 and 1, bit 5 clears ports 2 and 3, and bit 7 alone touches none. The
  // ports are refilled with nonzero values for each case so a cleared one stands out.
  const Case cases[] = {{0x10, {0, 0, 3, 4}}, {0x20, {1, 2, 0, 0}}, {0x30, {0, 0, 0, 0}}, {0x80, {1, 2, 3, 4}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.ctrl));
    for (int p = 0; p < 4; p++) apu->in_ports[p] = (uint8_t)(p + 1);
    apu_cpuWrite(apu, 0xF1, c.ctrl);
    for (int p = 0; p < 4; p++) EXPECT_EQ(apu->in_ports[p], c.want[p]) << "port " << p;
  }
}

TEST_F(ApuUnit, BootRomShadowsRamUntilUnmapped) {
  apu_cpuWrite(apu, 0xFFC0, 0x5A);
  EXPECT_EQ(apu->ram[0xFFC0], 0x5A) << "writes reach RAM under the ROM";
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), bootRom[0]);
  // The last two ROM bytes are the reset vector, low byte first: 0xFFC0.
  EXPECT_EQ(apu_cpuRead(apu, 0xFFFE), 0xC0);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFFF), 0xFF);
  // Bit 7 of the control register maps the ROM. Clearing it uncovers the byte written earlier, and
  // setting it hides that byte again.
  apu_cpuWrite(apu, 0xF1, 0x00);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), 0x5A);
  apu_cpuWrite(apu, 0xF1, 0x80);
  EXPECT_EQ(apu_cpuRead(apu, 0xFFC0), bootRom[0]);
}

TEST_F(ApuUnit, DspRegisterMirrorReadsButIgnoresWrites) {
  if (!apu->dsp) GTEST_SKIP() << "S-DSP not linked in";
  apu_cpuWrite(apu, 0xF2, 0x05);  // voice 0 ADSR1
  apu_cpuWrite(apu, 0xF3, 0x12);
  // 0x85 is register 0x05 with bit 7 set: the write of 0x34 is dropped, while the read drops the
  // bit and returns register 0x05.
  apu_cpuWrite(apu, 0xF2, 0x85);
  apu_cpuWrite(apu, 0xF3, 0x34);
  EXPECT_EQ(apu_cpuRead(apu, 0xF3), 0x12);
  EXPECT_EQ(dsp_read(apu->dsp, 0x05), 0x12);
}

TEST_F(ApuUnit, SaveBlockLayoutAndRoundTrip) {
  // Nearly every field gets its own value, so a field saved at the wrong offset or swapped with a
  // neighbour shows up below.
  apu->ram[0x1234] = 0xAB;
  apu->rom_readable = 0;
  apu->dsp_adr = 0x4C;
  apu->cycles = 0x01020304;
  for (int p = 0; p < 4; p++) {
    apu->in_ports[p] = (uint8_t)(0x10 + p);
    apu->out_ports[p] = (uint8_t)(0x20 + p);
  }
  apu->ram_regs[0] = 0x31;
  apu->ram_regs[1] = 0x32;
  apu->timer[2] = {7, 8, 9, 10, 1};
  apu->cpu_cycles_left = 3;
  apu->spc->pc = 0x4321;

  MemorySaveLoadStream ms;
  // A dry run without a buffer: the stream still advances its position, which gives the size of
  // the S-DSP block.
  memory_sli_init(&ms, nullptr, 0, true);
  dsp_saveload(apu->dsp, &ms.s);
  const uint64_t dsp_size = ms.position;
  // The block is the unit's own fields, then the S-DSP, then 15 bytes of SPC700 state.
  const uint64_t total = kApuSaveBlockSize + dsp_size + 15;

  std::vector<uint8_t> buf(total);
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  apu_saveload(apu, &ms.s);
  ASSERT_EQ(ms.error, 0);
  ASSERT_EQ(ms.position, total);
  const uint8_t *b = buf.data();
  EXPECT_EQ(b[0x1234], 0xAB);
  EXPECT_EQ(b[65536], 0);
  EXPECT_EQ(b[65537], 0x4C);
  // Multi-byte values are stored low byte first: 0x01020304 begins with 0x04 and ends with 0x01.
  EXPECT_EQ(b[65540], 0x04);
  EXPECT_EQ(b[65543], 0x01);
  EXPECT_EQ(b[65544], 0x10);
  EXPECT_EQ(b[65548], 0x31);
  EXPECT_EQ(b[65550], 0x20);
  // Timers take five bytes each from 65554, so timer 2 starts 10 bytes in and cpu_cycles_left
  // follows at 65554 + 15 = 65569.
  EXPECT_EQ(b[65554 + 10], 7);  // timer 2 prescale
  EXPECT_EQ(b[65554 + 13], 10);
  EXPECT_EQ(b[65569], 3);
  // The program counter sits at bytes 4 and 5 of the 15-byte SPC700 block, so its low byte is 11
  // from the end.
  EXPECT_EQ(b[total - 11], 0x21) << "SPC700 block follows the S-DSP";
  EXPECT_EQ(b[total - 10], 0x43);

  Apu *other = apu_init();
  apu_reset(other);
  memory_sli_init(&ms, buf.data(), buf.size(), false);
  apu_saveload(other, &ms.s);
  ASSERT_EQ(ms.error, 0);
  EXPECT_EQ(other->ram[0x1234], 0xAB);
  EXPECT_EQ(other->rom_readable, 0);
  EXPECT_EQ(other->cycles, 0x01020304u);
  EXPECT_EQ(other->in_ports[3], 0x13);
  EXPECT_EQ(other->out_ports[1], 0x21);
  EXPECT_EQ(other->timer[2].target, 9);
  EXPECT_EQ(other->cpu_cycles_left, 3);
  EXPECT_EQ(other->spc->pc, 0x4321);
  apu_free(other);
}

TEST_F(ApuUnit, PortScheduleBlockRoundTripsAndIgnoresNullPointers) {
  park();
  // Moves the clock off zero, so that the first write anchors guest 5000 at unit cycle 10.
  run(10);
  ASSERT_TRUE(apu_schedulePortWrite(apu, 1, 0x42, 5000));
  ASSERT_TRUE(apu_schedulePortWrite(apu, 6, 0x43, 5100));
  // The nonzero fill proves that the save itself writes zeros into the unused entry bytes.
  std::vector<uint8_t> blk(kApuPortSchedSize, 0xEE);
  apu_port_sched_save(apu, blk.data());
  EXPECT_EQ(blk[16], 0x6E) << "second entry's due cycle, 10 + 100";
  EXPECT_EQ(blk[16 + 8], 2) << "port stored AND 3";
  EXPECT_EQ(blk[16 + 9], 0x43);
  EXPECT_EQ(blk[16 + 10], 0) << "unused entry bytes";
  // The 1024 entries of 16 bytes end at 16384. The write position is at 16388, the unit's clock at
  // 16392 and the anchor flag at 16432.
  EXPECT_EQ(blk[16388], 2);
  EXPECT_EQ(blk[16392], 10);
  EXPECT_EQ(blk[16432], 1);

  Apu *other = apu_init();
  apu_reset(other);
  apu_port_sched_restore(other, blk.data());
  EXPECT_EQ(other->total_cycles, 10u);
  EXPECT_EQ(apu_portQueueDepth(other), 2u);
  EXPECT_EQ(other->guest_anchor, 5000u);
  EXPECT_EQ(other->last_apu_stamp, 110u);
  EXPECT_EQ(other->port_queue[1].value, 0x43);

  apu_port_sched_save(apu, nullptr);
  apu_port_sched_save(nullptr, blk.data());
  apu_port_sched_restore(nullptr, blk.data());
  apu_port_sched_restore(other, nullptr);
  EXPECT_EQ(apu_portQueueDepth(other), 2u);

  // The read position in the block is still 0, so taken literally these bytes would mean a depth
  // of 65535.
  blk[16388] = 0xFF;  // a write position far past the read position
  blk[16389] = 0xFF;
  apu_port_sched_restore(other, blk.data());
  EXPECT_LE(apu_portQueueDepth(other), 1024u) << "a damaged block never claims more than the ring";
  apu_free(other);
}

}  // namespace
