/*
 * Drives an emulated SA-1 from both sides of the cartridge and compares what the two processors
 * see. The rig's cpu_write and cpu_read stand for the S-CPU, sa1_write and sa1_read for the SA-1,
 * and the results are also checked straight in the Sa1 record. Tests that execute code put the
 * machine code and vectors in place first, then call start and let run or step carry it on.
 * sa1_sync takes the clock to an absolute target, so the timer can be checked to the step. The
 * save tests compare whole blocks, and the last test goes through the cart functions instead of
 * the rig.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/cart/cart.h"
#include "console/cart/sa1.h"
#include "console/cpu/interp816.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "support/sa1_rig.h"

namespace {

using testkit::Sa1Rig;
using Bytes = std::vector<uint8_t>;

// LDA #$FF / STA $222A: the SA-1 opens its I-RAM for its own writes.
const Bytes kOpenIram = {0xA9, 0xFF, 0x8D, 0x2A, 0x22};

// Joins code fragments in order. kOpenIram is five bytes long, so a loop appended to it at $9000
// begins at $9005, which is the address the observer test watches.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The buffer has exactly kSa1SaveBlockSize bytes, and the position must end at its size, so a
// field added to the block without a change of the constant shows up here.
std::vector<uint8_t> save_block(Sa1 *s) {
  std::vector<uint8_t> buf(kSa1SaveBlockSize);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  sa1_saveload(s, &ms.s);
  EXPECT_EQ(ms.error, 0);
  EXPECT_EQ(ms.position, buf.size());
  return buf;
}

// `capacity` is separate from the size of `buf` so that a caller can announce a shorter stream
// than the bytes it holds. `buf` is a copy because the stream takes a writable pointer.
bool load_block(Sa1 *s, std::vector<uint8_t> buf, size_t capacity) {
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), capacity, false);
  sa1_saveload(s, &ms.s);
  return ms.error == 0;
}

// Reads without a record hand back their last argument, the open bus value, and the counters read
// 0. The void calls at the end have no expectation: returning at all is the check.
TEST(Sa1, NullRecordIsHarmless) {
  EXPECT_EQ(sa1_cpu_read(nullptr, 0, 0x3000, 0x5A), 0x5A);
  EXPECT_EQ(rom_cpu_read(nullptr, 0, 0x8000, 0x5B), 0x5B);
  EXPECT_EQ(sa1_cpu_memory_ptr(nullptr, 0, 0x3000), nullptr);
  EXPECT_EQ(sa1_cpu_irq_pending(nullptr), 0);
  EXPECT_EQ(sa1_instructions_executed(nullptr), 0u);
  EXPECT_EQ(sa1_master_clock(nullptr), 0u);
  const uint32_t pc = 0x8000;
  // The address, count and callback are all acceptable here, so only the null record can be the
  // ground for the 0.
  EXPECT_EQ(sa1_set_observer(nullptr, &pc, 1, [](void *, const Sa1ObserverEvent *) {}, nullptr), 0);
  sa1_cpu_write(nullptr, 0, 0x2200, 0);
  sa1_sync(nullptr, 1000);
  sa1_set_cpu_bus_address(nullptr, 0);
  sa1_saveload(nullptr, nullptr);
  sa1_reset(nullptr);
  sa1_destroy(nullptr);
}

TEST(Sa1, CreatedHeldInReset) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  EXPECT_EQ(s->regs.ccnt_reset, 1);
  EXPECT_EQ(s->regs.bwpa, 15);
  EXPECT_EQ(s->regs.vbd_length, 16);
  for (int i = 0; i < 4; i++) EXPECT_EQ(s->regs.mmc_bank[i], i);
  EXPECT_EQ(s->cpu->brk_hook_enabled, 0);
  // The odd target is overshot by one clock: 50,001 steps of two clocks end at 100,002.
  r.run(100001);
  EXPECT_EQ(s->instructions, 0u) << "held: nothing runs";
  EXPECT_EQ(s->master, 100002u) << "time passes two clocks a step";
}

TEST(Sa1, ClearingCcntResetTwiceStartsOnce) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  // The loop starts at $9005, after kOpenIram. The branch at $9008 counts its -5 from $900A and
  // lands on the INC, so the I-RAM is opened once and not on each pass.
  r.place(0x009000, cat({kOpenIram, {0xEE, 0x00, 0x30, 0x80, 0xFB}}));  // loop: INC $3000 / BRA loop
  // A value other than 0 beforehand shows that the start itself clears the mask.
  r.sa1()->regs.ciwp = 0x55;
  r.start(0x9000);
  EXPECT_EQ(r.cpu()->pc, 0x9000);
  EXPECT_EQ(s->regs.ciwp, 0) << "a start closes the SA-1's I-RAM";
  r.run(2000);
  // A pass takes at least 9 cycles, or 18 clocks, so 2000 clocks give at most about 111 passes and
  // the byte cannot wrap to 0.
  const uint8_t count = s->iram[0];
  EXPECT_GT(count, 0);
  const uint16_t pc = r.cpu()->pc;
  // Only the change of the reset bit from 1 to 0 starts the processor. It is already 0 here, so
  // neither the program counter nor the mask set by the program may change.
  r.cpu_write(0x2200, 0x00);
  EXPECT_EQ(r.cpu()->pc, pc) << "the second write finds the processor running";
  EXPECT_EQ(s->regs.ciwp, 0xFF);

  r.cpu_write(0x2200, 0x40);  // wait
  const uint64_t executed = s->instructions;
  r.run(2000);
  EXPECT_EQ(s->instructions, executed);
  r.cpu_write(0x2200, 0x00);
  r.run(200);
  EXPECT_GT(s->instructions, executed);
  EXPECT_NE(r.cpu()->pc, 0x9000) << "released from the wait, it goes on where it was";

  r.cpu_write(0x2200, 0x20);  // held in reset again
  r.cpu_write(0x2200, 0x00);
  EXPECT_EQ(r.cpu()->pc, 0x9000) << "and a new release starts at the vector";
}

TEST(Sa1, RomViewThroughTheMmc) {
  Sa1Rig r(0x400000, 0x2000);
  // Tags the first byte of each 4 KiB page. The page number alone repeats in a byte after 1 MiB,
  // so the block number is mixed in: offsets $000000, $100000, $200000 and $300000 hold 0, 1, 2
  // and 3, and $310000 holds $13.
  for (size_t i = 0; i < r.rom().size(); i += 0x1000) r.rom()[i] = (uint8_t)(i >> 12 ^ i >> 20);
  auto at = [&](size_t off) { return r.rom()[off]; };
  struct Case {
    const char *name;
    uint8_t reg, value;  // an MMC register write first (0: none)
    uint8_t bank;
    uint16_t addr;
    // Expected place in the ROM. Banks from $00 and $80 take 32 KiB each, so $20:8000 is $20 *
    // $8000 = $100000. Banks from $C0 take 64 KiB each, so $F1:0000 is block 3 plus $10000.
    size_t offset;
  } cases[] = {
      {"$00:8000", 0, 0, 0x00, 0x8000, 0x000000},
      {"$01:8000", 0, 0, 0x01, 0x8000, 0x008000},
      {"$20:8000 is block 1", 0, 0, 0x20, 0x8000, 0x100000},
      {"$80:8000 is block 2", 0, 0, 0x80, 0x8000, 0x200000},
      {"$C0:0000", 0, 0, 0xC0, 0x0000, 0x000000},
      {"$D0:0000 follows DXB", 0, 0, 0xD0, 0x0000, 0x100000},
      {"$F1:0000 follows FXB", 0, 0, 0xF1, 0x0000, 0x310000},
      {"CXB projects block 0", 0x20, 0x83, 0x00, 0x8000, 0x300000},
      {"CXB moves $C0", 0x20, 0x03, 0xC0, 0x0000, 0x300000},
      {"without projection block 0 stays", 0x20, 0x03, 0x00, 0x8000, 0x000000},
      {"DXB projected", 0x21, 0x82, 0x20, 0x8000, 0x200000},
  };
  for (const Case &c : cases) {
    sa1_reset(r.sa1());
    // Bit 7 of the value projects the chosen block into the 32 KiB banks too. With $83 in CXB,
    // $00:8000 moves to block 3; with $03 only $C0 moves and $00:8000 stays at offset 0.
    if (c.reg) r.cpu_write((uint16_t)(0x2200 | c.reg), c.value);
    EXPECT_EQ(r.cpu_read(c.addr, c.bank), at(c.offset)) << c.name;
    EXPECT_EQ(r.sa1_read((uint32_t)c.bank << 16 | c.addr), at(c.offset)) << c.name;
    EXPECT_EQ(sa1_cpu_memory_ptr(r.sa1(), c.bank, c.addr), r.rom().data() + c.offset) << c.name;
  }
  sa1_reset(r.sa1());
  EXPECT_EQ(r.cpu_read(0x1234, 0x70, 0x3C), 0x3C) << "outside the view: open bus";
  EXPECT_EQ(sa1_cpu_memory_ptr(r.sa1(), 0x70, 0x1234), nullptr);
}

TEST(Sa1, VectorsBothWays) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  r.rom()[Sa1Rig::rom_offset(0x00FFEA)] = 0x11;
  r.sa1_write(0x00220C, 0x34);  // S-CPU NMI vector $1234
  r.sa1_write(0x00220D, 0x12);
  EXPECT_EQ(r.cpu_read(0xFFEA), 0x11) << "switch off: the ROM";
  // Bit 4 of $2209 makes the S-CPU fetch its NMI vector from $220C/$220D instead of the ROM. The
  // substituted bytes do not lie in the ROM, which is why the pointer lookup below must give null.
  r.sa1_write(0x002209, 0x10);
  EXPECT_EQ(r.cpu_read(0xFFEA), 0x34);
  EXPECT_EQ(r.cpu_read(0xFFEB, 0x80), 0x12);
  r.rom()[0xFFEA] = 0x33;  // $01:FFEA
  EXPECT_EQ(r.cpu_read(0xFFEA, 0x01), 0x33) << "only banks $00 and $80";
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0, 0xFFEA), nullptr);
  EXPECT_EQ(r.sa1_read(0x00FFEA), 0x34) << "without an override the SA-1 sees the same ROM view";

  r.cpu_write(0x2205, 0x78);  // SA-1 NMI vector $5678, IRQ vector $9ABC
  r.cpu_write(0x2206, 0x56);
  r.cpu_write(0x2207, 0xBC);
  r.cpu_write(0x2208, 0x9A);
  // 1 selects the NMI vector and 2 the IRQ vector, whichever vector address is fetched. The even
  // address gives the low byte and the odd one the high byte: $FFEA gives $78 and $FFFF gives $56.
  s->vector_override = 1;
  EXPECT_EQ(r.sa1_read(0x00FFEA), 0x78);
  EXPECT_EQ(r.sa1_read(0x00FFFF), 0x56);
  s->vector_override = 2;
  EXPECT_EQ(r.sa1_read(0x00FFEE), 0xBC);
  EXPECT_EQ(r.sa1_read(0x00FFFB), 0x9A);
  // In this rig's ROM $80:FFEE lands on offset $7FEE, the same as $00:FFEE would without the
  // override, so the $22 proves that bank $80 is left alone.
  r.rom()[0x7FEE] = 0x22;
  EXPECT_EQ(r.sa1_read(0x80FFEE), 0x22) << "bank $00 only";
  s->vector_override = 0;
}

TEST(Sa1, BwramWriteProtection) {
  struct Case {
    const char *name;
    // The protected area is 256 << bwpa bytes: 0 gives 256 bytes, 4 gives 4 KiB and 15 gives 8
    // MiB, more than any offset used here.
    uint8_t bwpa;
    bool sbwe, cbwe;
    uint32_t offset;
    bool written;
  } cases[] = {
      {"protect all below 8 MiB", 15, false, false, 0x3FFFF, false},
      {"below the protected 256 bytes", 0, false, false, 0x000FF, false},
      {"at 256 bytes", 0, false, false, 0x00100, true},
      {"offset taken & $3FFFF", 0, false, false, 0x40050, false},
      {"protect 4 KiB, above", 4, false, false, 0x01000, true},
      {"S-CPU enable", 15, true, false, 0x00010, true},
      {"SA-1 enable", 15, false, true, 0x00010, true},
  };
  for (const Case &c : cases) {
    // Both processors are tried on every row because either enable opens the BW-RAM to both: the
    // S-CPU's bit lets the SA-1 write, and the other way round.
    for (int side = 0; side < 2; side++) {
      // 512 KiB is twice the range the protection looks at. Offset $40050 is therefore real
      // memory, yet it is compared as $50 and falls within the protected 256 bytes.
      Sa1Rig r(0x10000, 0x80000);
      r.cpu_write(0x2228, c.bwpa);
      r.cpu_write(0x2226, c.sbwe ? 0x80 : 0);
      r.sa1_write(0x002227, c.cbwe ? 0x80 : 0);
      if (side == 0)
        r.cpu_write((uint16_t)c.offset, 0xA5, (uint8_t)(0x40 + (c.offset >> 16)));
      else
        r.sa1_write(0x400000 + c.offset, 0xA5);
      EXPECT_EQ(r.bwram()[c.offset], c.written ? 0xA5 : 0) << c.name << (side ? " (SA-1)" : " (S-CPU)");
    }
  }
}

TEST(Sa1, IramWindowsAndProtection) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  // Bit n of a mask opens the 256-byte page n, so $02 lets $3100 through and drops $3000. The two
  // processors have separate masks, $2229 and $222A.
  r.cpu_write(0x2229, 0x02);  // S-CPU may write page 1 only
  r.cpu_write(0x3000, 0x11);
  r.cpu_write(0x3100, 0x22);
  EXPECT_EQ(s->iram[0x000], 0x00);
  EXPECT_EQ(s->iram[0x100], 0x22);
  r.sa1_write(0x00222A, 0x04);  // SA-1 may write page 2 only
  r.sa1_write(0x000200, 0x33);
  r.sa1_write(0x803300, 0x44);
  EXPECT_EQ(s->iram[0x200], 0x33) << "$0000-$07FF is I-RAM for the SA-1";
  EXPECT_EQ(s->iram[0x300], 0x00);
  EXPECT_EQ(r.cpu_read(0x3200), 0x33);
  EXPECT_EQ(r.sa1_read(0x003100), 0x22);
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0x80, 0x3200), s->iram + 0x200);
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0, 0x2300), nullptr) << "registers have no pointer";
}

TEST(Sa1, StatusRegistersSeenFromEachSide) {
  Sa1Rig r;
  EXPECT_EQ(r.sa1_read(0x002300), 0xFF) << "the S-CPU's status is not the SA-1's";
  EXPECT_EQ(r.cpu_read(0x2301, 0, 0x5D), 0x5D) << "and the SA-1's is open bus to the S-CPU";
  r.sa1_write(0x002209, 0xD7);  // IRQ to the S-CPU, both vector switches, message 7
  EXPECT_EQ(r.cpu_read(0x2300), 0x80 | 0x40 | 0x10 | 0x07);
  // $A9 also has the reset bit $20 set, which keeps the SA-1 held. That bit must not appear in
  // $2301, where $20 is the DMA flag.
  r.cpu_write(0x2200, 0xA9);  // IRQ to the SA-1, held, message 9
  EXPECT_EQ(r.sa1_read(0x002301), 0x80 | 0x09);
  EXPECT_EQ(r.sa1_read(0x0023FF), 0xFF);
}

TEST(Sa1, InterruptTowardsTheCpu) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  // The request is latched even while disabled, so enabling it afterwards is enough to make it
  // pending. Acknowledging through $2202 drops the flag and leaves the enable as it was.
  r.sa1_write(0x002209, 0x80);
  EXPECT_EQ(s->regs.cpu_irq_flag, 1);
  EXPECT_EQ(sa1_cpu_irq_pending(s), 0) << "not enabled";
  r.cpu_write(0x2201, 0x80);
  EXPECT_NE(sa1_cpu_irq_pending(s), 0);
  r.cpu_write(0x2202, 0x80);
  EXPECT_EQ(sa1_cpu_irq_pending(s), 0) << "acknowledged";
  r.cpu_write(0x2201, 0x20);
  // Set by hand, so no conversion has to run. Character DMA uses bit $20 in both the enable and
  // the acknowledge register.
  s->regs.chdma_irq_flag = 1;
  EXPECT_NE(sa1_cpu_irq_pending(s), 0) << "character DMA";
  r.cpu_write(0x2202, 0x20);
  EXPECT_EQ(sa1_cpu_irq_pending(s), 0);
}

// The SA-1 runs its IRQ handler (vector `civ`) when the S-CPU raises the
// request; the handler acknowledges it.
TEST(Sa1, InterruptFromTheCpuEntersTheSa1Handler) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  // $9000: open I-RAM, enable IRQ, CLI, loop. $9100: INC $3001, ack, RTI.
  r.place(0x009000, cat({kOpenIram, {0xA9, 0x80, 0x8D, 0x0A, 0x22, 0x58, 0x80, 0xFE}}));
  // The handler destroys A without saving it, which the idle loop can bear. It must acknowledge
  // through $220B before RTI, since a request still standing would be taken again at once and the
  // count would pass 1.
  r.place(0x009100, {0xEE, 0x01, 0x30, 0xA9, 0x80, 0x8D, 0x0B, 0x22, 0x40});
  r.cpu_write(0x2207, 0x00);
  r.cpu_write(0x2208, 0x91);
  r.start(0x9000);
  r.run(1000);
  EXPECT_EQ(s->iram[1], 0);
  // Taken while the program idles, so a handler entry without its matching RTI would show as a
  // lower stack pointer at the end.
  const uint16_t sp = r.cpu()->s;
  r.cpu_write(0x2200, 0x80);
  r.run(1000);
  EXPECT_EQ(s->iram[1], 1);
  EXPECT_EQ(s->regs.sa1_irq_flag, 0);
  r.cpu_write(0x2200, 0x80);
  r.run(1000);
  EXPECT_EQ(s->iram[1], 2);
  EXPECT_EQ(r.cpu()->s, sp) << "every entry returned";
}

// An NMI request is one entry, also while the handler leaves the flag set.
TEST(Sa1, NmiRequestEntersItsHandlerOnce) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  // $9000: open I-RAM, enable NMI, loop. $9100: INC $3002 / RTI.
  r.place(0x009000, cat({kOpenIram, {0xA9, 0x10, 0x8D, 0x0A, 0x22, 0x80, 0xFE}}));
  r.place(0x009100, {0xEE, 0x02, 0x30, 0x40});
  r.cpu_write(0x2205, 0x00);
  r.cpu_write(0x2206, 0x91);
  r.start(0x9000);
  r.run(1000);
  const uint16_t sp = r.cpu()->s;
  r.cpu_write(0x2200, 0x10);
  // Long enough for many entries if the standing flag caused them. The second write of $10 finds
  // the flag still set and must count as a new request all the same.
  r.run(5000);
  EXPECT_EQ(s->iram[2], 1);
  EXPECT_EQ(s->regs.sa1_nmi_flag, 1) << "the handler never acknowledged it";
  EXPECT_EQ(r.cpu()->s, sp) << "no entries piling up on the stack";
  r.cpu_write(0x2200, 0x10);
  r.run(5000);
  EXPECT_EQ(s->iram[2], 2) << "a second request, a second entry";
}

TEST(Sa1, TimerMatches) {
  struct Case {
    const char *name;
    uint8_t tmc;
    uint16_t hcnt, vcnt;
    uint64_t quiet_until, fires_at;
  } cases[] = {
      {"H only, hcnt 0: at the line wrap", 0x01, 0, 0, 1362, 1364},
      {"H only, hcnt 100", 0x01, 100, 0, 398, 400},
      {"V only: start of line 2", 0x02, 0, 2, 2726, 2728},
      {"H and V", 0x03, 10, 1, 1364 + 38, 1364 + 40},
      {"linear H, hcnt 0: wraps at 2048", 0x81, 0, 0, 2046, 2048},
  };
  for (const Case &c : cases) {
    Sa1Rig r;
    Sa1 *s = r.sa1();
    r.sa1_write(0x002212, (uint8_t)c.hcnt);
    r.sa1_write(0x002213, (uint8_t)(c.hcnt >> 8));
    r.sa1_write(0x002214, (uint8_t)c.vcnt);
    r.sa1_write(0x002215, (uint8_t)(c.vcnt >> 8));
    r.sa1_write(0x002210, c.tmc);
    sa1_sync(s, c.quiet_until);
    EXPECT_EQ(s->regs.timer_irq_flag, 0) << c.name;
    sa1_sync(s, c.fires_at);
    EXPECT_EQ(s->regs.timer_irq_flag, 1) << c.name;
  }
  // Once per line; the latch reads the position in quarters.
  Sa1Rig r;
  Sa1 *s = r.sa1();
  r.sa1_write(0x002210, 0x01);
  sa1_sync(s, 1364);
  // Acknowledges the first match, as otherwise the flag would still be 1 and the next line's match
  // could not be seen.
  r.sa1_write(0x00220B, 0x40);
  sa1_sync(s, 2 * 1364 - 2);
  EXPECT_EQ(s->regs.timer_irq_flag, 0);
  sa1_sync(s, 2 * 1364);
  EXPECT_EQ(s->regs.timer_irq_flag, 1);
  sa1_sync(s, 2 * 1364 + 402);
  EXPECT_EQ(r.sa1_read(0x002302), 100);
  EXPECT_EQ(r.sa1_read(0x002304), 2);
  r.sa1_write(0x002211, 0);
  EXPECT_EQ(s->h_counter, 0u);
  EXPECT_EQ(s->v_counter, 0);
  // A long gap counts whole periods without walking them.
  sa1_sync(s, 2 * 1364 + 402 + 1000ull * 1364 * 262 + 1364);
  // The gap is 1000 frames of 262 lines, which bring the counters back to where they were, plus
  // one line of 1364 clocks.
  EXPECT_EQ(s->v_counter, 1);
}

TEST(Sa1, WaitCyclesOfBwramAndRomContention) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  // I-RAM program (the SA-1 may run from $0000): LDA $6000 / LDA $3000 /
  // then from ROM: LDA $3000.
  s->iram[0] = 0xAD, s->iram[1] = 0x00, s->iram[2] = 0x60;
  // Stored directly in the record, so no write mask has to be opened for the program.
  s->iram[3] = 0xAD, s->iram[4] = 0x00, s->iram[5] = 0x30;
  s->iram[6] = 0x5C, s->iram[7] = 0x00, s->iram[8] = 0x90, s->iram[9] = 0x00;  // JML $009000
  r.place(0x009000, {0xAD, 0x00, 0x30, 0x80, 0xFB});
  r.start(0x0000);
  sa1_set_cpu_bus_address(s, 0x008000);  // the S-CPU runs from ROM
  // A step returns master clocks, two for each cycle. LDA absolute takes 4 cycles, so one wait
  // makes 10 clocks. The S-CPU being on ROM costs nothing here, as the code itself is in I-RAM.
  EXPECT_EQ(r.step(), 2u * (4 + 1)) << "LDA $6000: one BW-RAM wait";
  EXPECT_EQ(r.step(), 2u * 4) << "LDA $3000 from I-RAM: none";
  r.step();  // JML
  EXPECT_EQ(r.step(), 2u * (4 + 3)) << "three ROM fetches while the S-CPU is on ROM";
  sa1_set_cpu_bus_address(s, 0x7E0000);
  // The branch goes back to $9000, so the LDA just timed at 14 clocks is timed again with the
  // S-CPU elsewhere and takes 8.
  r.step();  // BRA
  EXPECT_EQ(r.step(), 2u * 4) << "the S-CPU in work RAM: no contention";
}

TEST(Sa1, BitmapViewsOfBwram) {
  Sa1Rig r(0x10000, 0x2000);
  Sa1 *s = r.sa1();
  r.sa1_write(0x002227, 0x80);  // SA-1 BW-RAM writes enabled
  r.bwram()[1] = 0x0C;
  // Only the low four bits of $F5 count: the 5 goes into the high nibble and the C already in the
  // low nibble stays.
  r.sa1_write(0x600003, 0xF5);  // 4 bits: pixel 3 is the high nibble of byte 1
  EXPECT_EQ(r.bwram()[1], 0x5C);
  EXPECT_EQ(r.sa1_read(0x600003), 0x05);
  EXPECT_EQ(r.sa1_read(0x600002), 0x0C);
  r.sa1_write(0x00223F, 0x80);  // 2 bits
  // With four pixels in a byte, pixel 6 is the third of byte 1. $5C is 01 01 11 00 in binary, and
  // setting bits 5-4 to 10 gives $6C.
  r.sa1_write(0x600006, 0x02);  // pixel 6: bits 5-4 of byte 1
  EXPECT_EQ(r.bwram()[1], 0x6C);
  r.sa1_write(0x002225, 0x80);  // the $6000 window as pixels too, from index 0
  EXPECT_EQ(r.sa1_read(0x006006), 0x02);
  r.sa1_write(0x006004, 0x03);
  EXPECT_EQ(r.bwram()[1], 0x6F);
  r.sa1_write(0x002225, 0x01);  // bytes again, window at $2000
  // Window bank 1 plus 1 is offset $2001, which 8 KiB reduces to 1. $40:6001 and the S-CPU's
  // window bank 2, offset $4001, reduce to the same byte.
  r.sa1_write(0x006001, 0x99);
  EXPECT_EQ(r.bwram()[1], 0x99) << "an 8 KiB BW-RAM repeats";
  EXPECT_EQ(r.sa1_read(0x406001), 0x99);
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0x40, 0x0001), r.bwram().data() + 1);
  r.cpu_write(0x2224, 0x02);
  EXPECT_EQ(sa1_cpu_memory_ptr(s, 0x00, 0x6001), r.bwram().data() + 1) << "S-CPU window bank 2, reduced";
}

TEST(Sa1, MissingBwramGivesOpenBus) {
  Sa1Rig r(0x10000, 0);
  EXPECT_EQ(r.cpu_read(0x6000, 0x00, 0x4E), 0x4E);
  EXPECT_EQ(r.cpu_read(0x0000, 0x40, 0x4F), 0x4F);
  // With no memory behind the window the write only has to return.
  r.cpu_write(0x6000, 0x12);  // dropped
  EXPECT_EQ(sa1_cpu_memory_ptr(r.sa1(), 0, 0x6000), nullptr);
}

TEST(Sa1, Observer) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  auto cb = [](void *user, const Sa1ObserverEvent *e) {
    auto *log = static_cast<std::vector<Sa1ObserverEvent> *>(user);
    log->push_back(*e);
  };
  std::vector<Sa1ObserverEvent> log;
  // All five are legal addresses, so only the count can cause the first refusal. The accepted call
  // passes a count of 1 and watches $009005 alone, the INC of the loop.
  const uint32_t pcs[5] = {0x009005, 0x009000, 3, 4, 5};
  const uint32_t bad[1] = {0x1000000};
  EXPECT_EQ(sa1_set_observer(s, pcs, 5, cb, &log), 0) << "more than four";
  EXPECT_EQ(sa1_set_observer(s, bad, 1, cb, &log), 0) << "above $FFFFFF";
  EXPECT_EQ(sa1_set_observer(s, pcs, 0, cb, &log), 0) << "an empty list";
  ASSERT_EQ(sa1_set_observer(s, pcs, 1, cb, &log), 1);
  r.place(0x009000, cat({kOpenIram, {0xEE, 0x00, 0x30, 0x80, 0xFB}}));
  r.start(0x9000);
  r.run(400);
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0].pc, 0x009005u);
  EXPECT_EQ(log[0].iram, s->iram);
  EXPECT_EQ(log[0].iram_size, 2048u);
  EXPECT_EQ(log[0].bwram_size, 0x40000u);
  // The watched INC adds 1 to iram[0] on each pass, so events and count must agree. 400 clocks are
  // too few for the byte to wrap.
  EXPECT_EQ(log.size(), (size_t)s->iram[0]) << "once per pass";
  // Null callback and empty list together succeed, whereas the empty list with a callback was
  // refused above.
  EXPECT_EQ(sa1_set_observer(s, nullptr, 0, nullptr, nullptr), 1) << "a null callback clears it";
  const size_t seen = log.size();
  r.run(400);
  EXPECT_EQ(log.size(), seen);
}

TEST(Sa1, SaveBlockRoundTripsAndRefusesAShortOne) {
  Sa1Rig r;
  Sa1 *s = r.sa1();
  r.place(0x009000, cat({kOpenIram, {0xEE, 0x00, 0x30, 0x80, 0xFB}}));
  r.start(0x9000);
  r.run(3000);
  // $09 is depth 1 with size 2 in the bits above it, which gives saved[] a value that can be
  // recognised at a known offset.
  r.cpu_write(0x2231, 0x09);
  r.sa1_write(0x002210, 0x03);
  const std::vector<uint8_t> saved = save_block(s);
  // The block begins with 28 bytes, then come 128 bytes of registers, 2048 of I-RAM and the 8
  // bytes of the master clock. These offsets are part of the format, so moving a field breaks
  // older saves.
  EXPECT_EQ(saved[28 + 57], 2) << "cdma_size at 57 of the register block";
  EXPECT_EQ(saved[28 + 128 + 0], s->iram[0]);
  uint64_t master;
  memcpy(&master, &saved[28 + 128 + 2048], 8);
  EXPECT_EQ(master, s->master);

  Sa1Rig other;
  // Both processors go on fetching from their own rig's ROM, so the second rig needs the same
  // program before they can be compared.
  other.place(0x009000, cat({kOpenIram, {0xEE, 0x00, 0x30, 0x80, 0xFB}}));
  ASSERT_TRUE(load_block(other.sa1(), saved, saved.size()));
  EXPECT_EQ(save_block(other.sa1()), saved);
  // Both go on identically.
  r.run(3000);
  sa1_sync(other.sa1(), r.master());
  EXPECT_EQ(save_block(other.sa1()), save_block(s));

  // A block cut short is refused whole.
  Sa1Rig third;
  // A mark that neither a new record nor the saved block need hold, so a partial load would change
  // it.
  third.sa1()->iram[7] = 0x77;
  const std::vector<uint8_t> before = save_block(third.sa1());
  // One byte short is enough to refuse. The record must then be unchanged, so a loader may not
  // store fields before it knows that the whole block is there.
  EXPECT_FALSE(load_block(third.sa1(), saved, saved.size() - 1));
  EXPECT_EQ(save_block(third.sa1()), before);
}

TEST(Sa1, RestoredIndicesAreBounded) {
  Sa1Rig r(0x10000, 0x2000);
  std::vector<uint8_t> blk = save_block(r.sa1());
  const size_t regs = 28;
  // First byte after the I-RAM and the 16 bytes that follow it, of which the first 8 are the
  // master clock.
  const size_t tail = 28 + 128 + 2048 + 16;
  blk[regs + 38] = 0xFF;   // mmc_bank[0]
  blk[regs + 42] = 0xFF;   // bmaps
  blk[regs + 47] = 0xFF;   // bwpa
  blk[regs + 57] = 0xFF;   // cdma_size
  blk[regs + 58] = 0xFF;   // cdma_depth
  blk[regs + 63] = 0xFF;   // sda top byte
  blk[regs + 106] = 0x00;  // vbd_length
  blk[regs + 107] = 0xC8;  // vb_bit
  blk[regs + 103] = 0xFF;  // mr above 40 bits
  blk[regs + 112] = 0x07;  // a flag
  blk[tail + 6] = 0xFF;    // cc2_line
  blk[tail + 9] = 0x09;    // vector_override
  ASSERT_TRUE(load_block(r.sa1(), blk, blk.size()));
  // Bad values are brought into range rather than refused. Some end at the highest legal value,
  // such as cdma_size 5 and cc2_line 15; others fall back, such as vbd_length 0 to 16 and
  // vector_override 9 to 0. A flag of 7 becomes 1.
  const Sa1Regs &g = r.sa1()->regs;
  EXPECT_EQ(g.mmc_bank[0], 7);
  EXPECT_EQ(g.bmaps, 0x1F);
  EXPECT_EQ(g.bwpa, 15);
  EXPECT_EQ(g.cdma_size, 5);
  EXPECT_EQ(g.cdma_depth, 2);
  EXPECT_EQ(g.sda, 0u);
  EXPECT_EQ(g.vbd_length, 16);
  EXPECT_EQ(g.vb_bit, 0);
  EXPECT_EQ(g.mr >> 40, 0u);
  EXPECT_EQ(g.cpu_irq_flag, 1);
  EXPECT_EQ(r.sa1()->cc2_line, 15);
  EXPECT_EQ(r.sa1()->vector_override, 0);
  // The units work from there.
  r.sa1_write(0x002230, 0xB0);  // DMA on, conversion type 1
  r.cpu_write(0x2236, 0);
  EXPECT_EQ(r.sa1()->cc1_active, 1);
  // The value is not looked at. The read makes the converter work with the restored size and
  // depth, which would be out of range without the limits.
  r.cpu_read(0x6000);
  // Written after the read above, since a conversion stores its tile in I-RAM and could replace
  // this byte.
  r.sa1()->iram[0] = 0x6B;
  EXPECT_EQ(r.sa1_read(0x00230C), 0x6B) << "the bit reader at $00:0000, I-RAM";
}

TEST(Sa1, CartridgeKind7) {
  std::vector<uint8_t> rom(0x80000);
  // i * 13 alone repeats every 256 bytes; the second term makes neighbouring 512-byte pages
  // differ, so a wrong offset shows.
  for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 13 + (i >> 9));
  Snes snes{};
  Cart *cart = cart_init(&snes);
  cart_load(cart, kCartSa1, rom.data(), (uint32_t)rom.size(), 0x2000);
  ASSERT_NE(cart->sa1, nullptr);
  Sa1 *s = cart->sa1;
  // The record works on the cartridge's own buffers, not on copies, so both see the same bytes.
  EXPECT_EQ(s->cart_rom, cart->rom);
  EXPECT_EQ(s->cart_sram, cart->sram);
  EXPECT_EQ(cart_read(cart, 0x01, 0x8010), rom[0x8010]);
  EXPECT_EQ(cart_readLorom(cart, 0x01, 0x8010), rom[0x8010]);
  EXPECT_EQ(cart_getRomPtr(cart, 0xC0, 0x0123), cart->rom + 0x123);
  // Opens the I-RAM to the S-CPU; without it the next write would be dropped.
  cart_write(cart, 0x00, 0x2229, 0xFF);
  cart_write(cart, 0x00, 0x3004, 0x42);
  EXPECT_EQ(s->iram[4], 0x42);
  EXPECT_EQ(cart_read(cart, 0x00, 0x3004), 0x42);
  EXPECT_EQ(cart_read(cart, 0x00, 0x2301), 0xFF) << "open bus of the cartridge";
  cart_note_cpu_bus(cart, 0x80, 0x8000);
  cart_sync_coprocessors(cart, 1000);
  EXPECT_EQ(s->cpu_bus_addr, 0x808000u);
  EXPECT_GE(s->master, 1000u);

  MemorySaveLoadStream ms;
  // No buffer is given, because only the position matters: 8 KiB of SRAM, 4 more bytes and the
  // SA-1 block.
  memory_sli_init(&ms, nullptr, 0, true);
  cart_saveload(cart, &ms.s);
  EXPECT_EQ(ms.position, 0x2000u + 4 + kSa1SaveBlockSize);
  cart_reset(cart);
  EXPECT_EQ(s->iram[4], 0);
  EXPECT_EQ(s->master, 0u);
  cart_free(cart);
}

}  // namespace
