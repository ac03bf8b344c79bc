// 65816 interpreter: processor record, run step, interrupts, wait and stop,
// flag packing, save block, totals and profiling dumps.
#include "console/cpu/interp816.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "console/saveload.h"
#include "support/captured_output.h"
#include "support/flat_bus.h"

namespace testkit {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BusAccess. With it, a failed comparison of two logs prints readable accesses instead of raw
// bytes.
inline void PrintTo(const BusAccess &a, std::ostream *os) {
  char buf[80];
  snprintf(buf, sizeof buf, "%c $%06X/$%06X=%04X hf=%d", a.kind, a.adr, a.adr_hi, a.value, a.high_first);
  *os << buf;
}
}  // namespace testkit

namespace {

using testkit::BusAccess;

// These helpers build expected log entries. A byte access leaves the second address and high_first
// at 0, while a word access names both byte addresses, so one 16-bit read and two 8-bit reads of
// the same data compare as different.
BusAccess r(uint32_t adr, uint8_t v) { return {'r', adr, 0, v, 0}; }
BusAccess w(uint32_t adr, uint8_t v) { return {'w', adr, 0, v, 0}; }
BusAccess R(uint32_t lo, uint32_t hi, uint16_t v) { return {'R', lo, hi, v, 0}; }

class Interp816Proc : public ::testing::Test {
 protected:
  void SetUp() override {
    bus.attach(&cpu);
    // Value initialisation leaves the switch at 0; setting it here matches what interp816_init
    // gives a new record.
    cpu.brk_hook_enabled = 1;
  }
  // Native mode, 8-bit registers, code at $00:8000.
  void native() {
    // Emulation mode has to be off before the flags are set, because interp816_setFlags forces M,
    // X and the stack page while e is 1. 0x30 is M plus X, which selects the 8-bit widths.
    cpu.e = 0;
    interp816_setFlags(&cpu, 0x30);
    cpu.s = 0x1FF0;
    cpu.pb = 0;
    cpu.pc = 0x8000;
  }
  // Runs one step and returns its cycle count. Clearing the log first means each expectation sees
  // the accesses of this step alone.
  int step() {
    bus.log.clear();
    return interp816_runOpcode(&cpu);
  }
  testkit::FlatBus bus;
  InterpCpu cpu{};
};

TEST_F(Interp816Proc, InitClearsTheRecordWithTheBrkSwitchOnAndDoesNotTouchMemory) {
  InterpCpu *p = interp816_init(&bus, cpu.read, cpu.write);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->owner, &bus);
  EXPECT_EQ(p->read, cpu.read);
  EXPECT_EQ(p->write, cpu.write);
  EXPECT_EQ(p->read_word, nullptr);
  EXPECT_EQ(p->write_word, nullptr);
  EXPECT_EQ(p->brk_hook_enabled, 1);
  // OR-ing the registers gives 0 only if each one is 0, so one check covers them all; the next two
  // lines do the same for the flags and the pending state.
  EXPECT_EQ(p->a | p->x | p->y | p->s | p->pc | p->d | p->pb | p->db, 0);
  EXPECT_EQ(p->c | p->z | p->v | p->n | p->i | p->dflag | p->xflag | p->m | p->e, 0);
  EXPECT_EQ(p->irq_wanted | p->nmi_wanted | p->waiting | p->stopped | p->cycles, 0);
  EXPECT_TRUE(bus.log.empty());
  interp816_set_brk_hook_enabled(p, 0);
  EXPECT_EQ(p->brk_hook_enabled, 0);
  interp816_set_brk_hook_enabled(nullptr, 1);  // ignored
  interp816_free(p);
}

TEST_F(Interp816Proc, ResetLoadsPowerOnStateAndReadsTheVectorAsTwoBytes) {
  bus.attach(&cpu, /*word_callbacks=*/true);
  // Fills everything from a through the first byte of cycles with ones, so a field that reset
  // forgets to set shows up. The callbacks must lie outside this range, since reset still needs
  // them to fetch the vector.
  memset(&cpu.a, 0xFF, offsetof(InterpCpu, cycles) + 1 - offsetof(InterpCpu, a));
  // Written after the fill so that the switch is known to be 0 when reset runs.
  cpu.brk_hook_enabled = 0;
  bus.put(0xFFFC, {0x34, 0x12});
  interp816_reset(&cpu);
  EXPECT_EQ(cpu.s, 0x0100);
  // 0x34 is M (0x20), X (0x10) and I (0x04): 8-bit widths with IRQs masked.
  EXPECT_EQ(interp816_getFlags(&cpu), 0x34);
  EXPECT_EQ(cpu.e, 1);
  EXPECT_EQ(cpu.pc, 0x1234);
  EXPECT_EQ(cpu.a | cpu.x | cpu.y | cpu.d | cpu.pb | cpu.db, 0);
  EXPECT_EQ(cpu.irq_wanted | cpu.nmi_wanted | cpu.waiting | cpu.stopped | cpu.cycles, 0);
  EXPECT_EQ(cpu.brk_hook_enabled, 0) << "reset keeps the BRK switch";
  EXPECT_NE(cpu.read_word, nullptr) << "reset keeps the callbacks";
  // Word callbacks are attached here, yet the reset vector is expected as two byte reads, low byte
  // first. Interrupt vectors differ: they try the word callback.
  EXPECT_EQ(bus.log, (std::vector<BusAccess>{r(0xFFFC, 0x34), r(0xFFFD, 0x12)}));
}

TEST_F(Interp816Proc, StoppedProcessorIgnoresNmiAndTouchesNoMemory) {
  native();
  cpu.stopped = 1;
  cpu.nmi_wanted = 1;
  cpu.irq_wanted = 1;
  cpu.i = 0;
  // The totals are not tied to a processor record and other tests add to them, so tests compare
  // against a starting value rather than a fixed number.
  uint64_t insns = interp816_insns_total();
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(cpu.nmi_wanted, 1);
  EXPECT_EQ(cpu.irq_wanted, 1);
  EXPECT_EQ(cpu.pc, 0x8000);
  EXPECT_TRUE(bus.log.empty());
  EXPECT_EQ(interp816_insns_total(), insns);
}

TEST_F(Interp816Proc, StpHaltsUntilReset) {
  native();
  // STP followed by a NOP. PC staying at $8001 over the later steps shows that the NOP is not run.
  bus.put(0x8000, {0xDB, 0xEA});
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(cpu.stopped, 1);
  for (int k = 0; k < 3; k++) EXPECT_EQ(step(), 1);
  EXPECT_EQ(cpu.pc, 0x8001);
  interp816_reset(&cpu);
  EXPECT_EQ(cpu.stopped, 0);
}

TEST_F(Interp816Proc, WaiWaitsThenAMaskedIrqResumesAfterIt) {
  native();
  cpu.i = 1;
  bus.put(0x8000, {0xCB, 0xE8});  // WAI; INX
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(cpu.waiting, 1);
  EXPECT_EQ(step(), 1);
  EXPECT_TRUE(bus.log.empty());
  EXPECT_EQ(cpu.pc, 0x8001);

  cpu.irq_wanted = 1;
  EXPECT_EQ(step(), 2);  // the INX after the WAI
  EXPECT_EQ(cpu.waiting, 0);
  EXPECT_EQ(cpu.irq_wanted, 1) << "a masked IRQ stays requested";
  EXPECT_EQ(cpu.x, 1);
  EXPECT_EQ(cpu.pc, 0x8002);
}

TEST_F(Interp816Proc, UnmaskedIrqEntersThroughTheNativeVectorWithAFourByteFrame) {
  native();
  cpu.i = 0;
  // D and C are set to make the pushed status byte distinctive, and so that the later check that
  // entry clears D means something.
  cpu.dflag = 1;
  cpu.c = 1;
  cpu.pb = 0x12;
  cpu.pc = 0x3456;
  cpu.waiting = 1;
  cpu.irq_wanted = 1;
  bus.put(0xFFEE, {0x00, 0x90});
  uint64_t insns = interp816_insns_total(), cycles = interp816_cycles_total();
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(bus.log, (std::vector<BusAccess>{w(0x1FF0, 0x12), w(0x1FEF, 0x34), w(0x1FEE, 0x56), w(0x1FED, 0x39),
                                              r(0xFFEE, 0x00), r(0xFFEF, 0x90)}));
  EXPECT_EQ(cpu.s, 0x1FEC);
  EXPECT_EQ(cpu.pb, 0);
  EXPECT_EQ(cpu.pc, 0x9000);
  EXPECT_EQ(cpu.i, 1);
  EXPECT_EQ(cpu.dflag, 0);
  EXPECT_EQ(cpu.irq_wanted, 0);
  EXPECT_EQ(cpu.waiting, 0);
  EXPECT_EQ(interp816_insns_total(), insns) << "interrupt entries are not counted";
  EXPECT_EQ(interp816_cycles_total(), cycles);
}

TEST_F(Interp816Proc, NmiInEmulationModeWrapsItsPushesInPageOneAndIgnoresI) {
  bus.put(0xFFFC, {0x00, 0x80});
  interp816_reset(&cpu);  // S = $0100, I set
  cpu.pb = 0x05;
  cpu.pc = 0xABCD;
  cpu.nmi_wanted = 1;
  bus.put(0xFFEA, {0x00, 0xC0});
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(bus.log, (std::vector<BusAccess>{w(0x0100, 0x05), w(0x01FF, 0xAB), w(0x01FE, 0xCD), w(0x01FD, 0x34),
                                              r(0xFFEA, 0x00), r(0xFFEB, 0xC0)}));
  EXPECT_EQ(cpu.s, 0x01FC);
  EXPECT_EQ(cpu.pc, 0xC000);
  EXPECT_EQ(cpu.pb, 0);
  EXPECT_EQ(cpu.nmi_wanted, 0);

  // RTI pulls the same four bytes back, program bank included.
  bus.put(0xC000, {0x40});
  EXPECT_EQ(step(), 7);
  // The pulls read $01FD, $01FE and $01FF, then wrap to $0100 for the program bank, undoing the
  // wrap of the pushes.
  EXPECT_EQ(cpu.s, 0x0100);
  EXPECT_EQ(cpu.pb, 0x05);
  EXPECT_EQ(cpu.pc, 0xABCD);
}

TEST_F(Interp816Proc, InterruptVectorUsesTheWordCallbackUnlessItDeclines) {
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    bus.attach(&cpu, true);
    // When false, the bus refuses word accesses, and the interpreter must fall back to two byte
    // reads, low byte first. Both ways have to give the same PC.
    bus.accept_words = accept;
    native();
    cpu.nmi_wanted = 1;
    bus.put(0xFFEA, {0x11, 0x22});
    step();
    // Skips the four byte pushes of the frame, leaving the vector fetch. This relies on the step
    // having logged at least four accesses.
    std::vector<BusAccess> tail(bus.log.begin() + 4, bus.log.end());
    if (accept)
      EXPECT_EQ(tail, (std::vector<BusAccess>{R(0xFFEA, 0xFFEB, 0x2211)}));
    else
      EXPECT_EQ(tail, (std::vector<BusAccess>{r(0xFFEA, 0x11), r(0xFFEB, 0x22)}));
    EXPECT_EQ(cpu.pc, 0x2211);
  }
}

TEST_F(Interp816Proc, TotalsCountExecutedInstructionsOnly) {
  native();
  bus.put(0x8000, {0xEA, 0xAD, 0x00, 0x10, 0xCB});  // NOP; LDA $1000; WAI
  uint64_t insns = interp816_insns_total(), cycles = interp816_cycles_total();
  int total = step() + step() + step();
  EXPECT_EQ(total, 2 + 4 + 3);
  // The processor is now waiting, so this step returns its idle cycle but must add neither an
  // instruction nor a cycle to the totals: they grow by 3 and 9, not 4 and 10.
  step();  // waiting
  EXPECT_EQ(interp816_insns_total() - insns, 3u);
  EXPECT_EQ(interp816_cycles_total() - cycles, 9u);
}

// One row of input state and expected result. x_before and x_after serve for both X and Y.
struct FlagCase {
  uint8_t e;
  uint8_t p;
  uint16_t s_before, x_before;
  uint16_t s_after, x_after;
  uint8_t p_after;
};

TEST_F(Interp816Proc, SetFlagsAppliesTheWidthRules) {
  // 0xEF is every flag except X, so the third row shows that M alone does not trim the index
  // registers. In emulation mode S keeps its low byte and gets high byte $01, as in $00FF to
  // $01FF, and 0xC3 becomes 0xC3 | 0x30 = 0xF3.
  const FlagCase cases[] = {
      {0, 0x10, 0x1234, 0xABCD, 0x1234, 0x00CD, 0x10},  // native, X set: index high bytes cleared
      {0, 0x00, 0x1234, 0xABCD, 0x1234, 0xABCD, 0x00},  // native, X clear: kept
      {0, 0xEF, 0x1234, 0xABCD, 0x1234, 0xABCD, 0xEF},
      {1, 0x00, 0x1234, 0x00CD, 0x0134, 0x00CD, 0x30},  // emulation: M, X forced, S in page $01
      {1, 0xC3, 0x00FF, 0x0000, 0x01FF, 0x0000, 0xF3},
  };
  for (const FlagCase &k : cases) {
    SCOPED_TRACE(testing::Message() << "e=" << int(k.e) << " p=" << int(k.p));
    // The record has no bus or callbacks attached, so setting and packing flags must work without
    // memory access.
    InterpCpu c{};
    c.e = k.e;
    c.s = k.s_before;
    c.x = c.y = k.x_before;
    interp816_setFlags(&c, k.p);
    EXPECT_EQ(c.s, k.s_after);
    EXPECT_EQ(c.x, k.x_after);
    EXPECT_EQ(c.y, k.x_after);
    EXPECT_EQ(interp816_getFlags(&c), k.p_after);
    EXPECT_EQ(c.e, k.e);
  }
}

TEST_F(Interp816Proc, SaveBlockRoundTripsEveryFieldButCycles) {
  InterpCpu src{};
  src.a = 0x1122;
  src.x = 0x3344;
  src.y = 0x5566;
  src.s = 0x7788;
  src.pc = 0x99AA;
  src.d = 0xBBCC;
  src.pb = 0xDD;
  src.db = 0xEE;
  // Listed in the order of the save block: entry k is stored at offset 14 + k. Later checks rely
  // on this order, so a new flag byte has to be added at the matching place.
  uint8_t *bytes[] = {&src.c,          &src.z,          &src.v,       &src.n,       &src.i,
                      &src.dflag,      &src.xflag,      &src.m,       &src.e,       &src.irq_wanted,
                      &src.nmi_wanted, &src.waiting,    &src.stopped, &src.brk_hook_enabled};
  // Alternate so that a field moved to a neighbour's offset shows up.
  for (size_t k = 0; k < std::size(bytes); k++) *bytes[k] = (uint8_t)(k & 1);
  src.cycles = 9;

  uint8_t block[64];
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block, sizeof block, true);
  interp816_saveload(&src, &ms.s);
  ASSERT_EQ(ms.error, 0);
  // Six 16-bit registers take 12 bytes, the two banks 2 and the flag bytes 14, which makes 28. The
  // registers are stored low byte first.
  ASSERT_EQ(ms.position, 28u);
  const uint8_t expected[28] = {0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77, 0xAA, 0x99, 0xCC, 0xBB, 0xDD, 0xEE,
                                0,    1,    0,    1,    0,    1,    0,    1,    0,    1,    0,    1,    0,    1};
  EXPECT_EQ(memcmp(block, expected, 28), 0);

  InterpCpu dst{};
  dst.cycles = 42;
  memory_sli_init(&ms, block, 28, false);
  interp816_saveload(&dst, &ms.s);
  ASSERT_EQ(ms.error, 0);
  EXPECT_EQ(dst.cycles, 42) << "cycles is not part of the block";
  // The comparison below covers raw bytes from a to the end of the record, cycles included, so the
  // one field that is meant to differ is made equal first.
  dst.cycles = src.cycles;
  EXPECT_EQ(memcmp(&dst.a, &src.a, sizeof(InterpCpu) - offsetof(InterpCpu, a)), 0);

  // The inverse pattern as well, so that every flag byte is seen at 1.
  for (size_t k = 0; k < std::size(bytes); k++) *bytes[k] = (uint8_t)(~k & 1);
  // dst still holds the first pattern, so each flag byte has to change on this load. A field left
  // out of the block could match by chance in one pattern but not in both.
  memory_sli_init(&ms, block, sizeof block, true);
  interp816_saveload(&src, &ms.s);
  memory_sli_init(&ms, block, 28, false);
  interp816_saveload(&dst, &ms.s);
  EXPECT_EQ(memcmp(&dst.a, &src.a, sizeof(InterpCpu) - offsetof(InterpCpu, a)), 0);

  // Flag bytes from a foreign block load as 0 or 1 (the carry feeds ADC directly).
  memset(block + 14, 0x80, 14);
  // 0x80 has its lowest bit clear, so masking with 1 would load 0. The expected 1 requires a test
  // for non-zero.
  memory_sli_init(&ms, block, 28, false);
  interp816_saveload(&dst, &ms.s);
  // Finds each field in dst by its distance from c in src, which lets the pointer list serve for
  // both records.
  for (size_t k = 0; k < std::size(bytes); k++)
    EXPECT_EQ(*(&dst.c + (bytes[k] - &src.c)), 1) << "flag byte " << k;
}

// ---- profiling: the switches are read once per process, so each case runs
// in a fresh child process ----

// Runs `body` in a child with stderr captured; the child exits 0 when the
// captured text passes `check`.
template <typename Body, typename Check>
void in_child(Body body, Check check) {
  // The threadsafe style starts the test program again for the child instead of only forking, so
  // switches already read in the parent are not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A failed expectation inside the child would not reach the parent, so the verdict travels as
  // the exit code. The captured text is printed again to show up in the failure message, and the
  // empty pattern accepts whatever is printed.
  EXPECT_EXIT(
      {
        testkit::CapturedOutput captured(testkit::kStderr);
        body();
        std::string text = captured.err();
        bool ok = check(text);
        fprintf(stderr, "%s", text.c_str());
        exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Interp816Profiling, PcSamplesEveryEighthStepIncludingHaltedOnesAndDumpsSorted) {
  in_child(
      [] {
        setenv("QUELLFORGE_PHASE_MS", "1", 1);  // presence is enough
        testkit::FlatBus bus;
        InterpCpu cpu{};
        bus.attach(&cpu);
        bus.logging = false;
        bus.put(0x8000, {0x80, 0xFE});  // BRA to itself
        cpu.pc = 0x8000;
        // Offset 0xFE is -2, which brings the branch back to its own address, so each sample sees
        // $008000. 80 steps at one sample in 8 give 10.
        for (int k = 0; k < 80; k++) interp816_runOpcode(&cpu);
        cpu.pb = 0x12;
        cpu.pc = 0x3456;
        cpu.stopped = 1;
        // 16 halted steps add 2 samples at bank $12, PC $3456. That makes 12 in total, and 10 / 12
        // is the 83.3% in the expected text.
        for (int k = 0; k < 16; k++) interp816_runOpcode(&cpu);
        interp816_perf_dump();
        // The second dump must report 0 samples, which shows that dumping also clears them.
        interp816_perf_dump();
      },
      [](const std::string &text) {
        return text ==
               "[phase] top interp PCs (sampled 12):\n"
               "  $008000  10 (83.3%)\n"
               "  $123456  2 (16.7%)\n"
               "[phase] top interp PCs (sampled 0):\n";
      });
}

TEST(Interp816Profiling, NoPcSamplesWithoutTheSwitch) {
  in_child(
      [] {
        // The variable may be inherited from the environment the tests run in, so it is removed
        // explicitly. With sampling on, the 64 steps below would give 8 samples.
        unsetenv("QUELLFORGE_PHASE_MS");
        testkit::FlatBus bus;
        InterpCpu cpu{};
        bus.attach(&cpu);
        bus.logging = false;
        for (int k = 0; k < 64; k++) interp816_runOpcode(&cpu);
        interp816_perf_dump();
      },
      [](const std::string &text) { return text == "[phase] top interp PCs (sampled 0):\n"; });
}

TEST(Interp816Profiling, OpcodeHistogramTimesOneExecutionInSixtyFour) {
  in_child(
      [] {
        setenv("QUELLFORGE_INTERP_OPCODE_HIST", "1", 1);
        testkit::FlatBus bus;
        InterpCpu cpu{};
        bus.attach(&cpu);
        bus.logging = false;
        for (uint32_t k = 0; k < 200; k++) bus.at(0x8000 + k) = 0xEA;
        bus.put(0x8000 + 130, {0xDB});  // STP after 130 NOPs
        cpu.pc = 0x8000;
        // 130 NOPs run, the STP is execution 131, and the other 9 steps are spent halted. The next
        // timed execution would be number 193, so STP is never timed.
        for (int k = 0; k < 140; k++) interp816_runOpcode(&cpu);
        interp816_opcode_hist_dump();
        interp816_opcode_hist_dump();
      },
      [](const std::string &text) {
        // Executions 1, 65 and 129 are timed: three NOPs, nothing else.
        unsigned long long total = 0, avg = 0;
        unsigned cnt = 0, tot = 0;
        char pct[16] = {};
        const char *second = "[opcode_hist] samples=0 totalhost_ns=0\n";
        // Reads the header alone first, because the zero-time case has no opcode line to parse.
        if (sscanf(text.c_str(), "[opcode_hist] samples=3 totalhost_ns=%llu\n", &total) != 1) return false;
        if (total == 0)  // a clock too coarse to see a NOP: the zero-time entry is not listed
          return text == "[opcode_hist] samples=3 totalhost_ns=0\n" + std::string(second);
        // All five conversions must succeed. The width 15 keeps the percentage within pct with
        // room for the terminator. The average is an integer division, so a total of 100 ns over 3
        // samples is listed as 33.
        int n = sscanf(text.c_str(), "[opcode_hist] samples=3 totalhost_ns=%llu\n  op=EA cnt=%u tot_ns=%u avg=%llu (%15[^)])",
                       &total, &cnt, &tot, &avg, pct);
        if (n != 5 || cnt != 3 || tot != total || avg != tot / 3 || std::string(pct) != "100.0%") return false;
        // What follows the EA line must be exactly the second, emptied dump, which rules out a
        // line for any other opcode.
        size_t line2 = text.find('\n', text.find("op=EA"));
        return text.substr(line2 + 1) == second;
      });
}

TEST(Interp816Profiling, HistogramStaysOffForZeroOrEmptySwitch) {
  // The value "0yes" shows that a leading 0 is enough to keep the histogram off, whatever follows
  // it.
  for (const char *value : {"0", "", "0yes"}) {
    SCOPED_TRACE(value);
    in_child(
        [value] {
          setenv("QUELLFORGE_INTERP_OPCODE_HIST", value, 1);
          testkit::FlatBus bus;
          InterpCpu cpu{};
          bus.attach(&cpu);
          bus.logging = false;
          // The very first execution is already a timed one when the histogram is on, so a switch
          // wrongly taken as on would show up as a non-zero sample count.
          for (int k = 0; k < 130; k++) interp816_runOpcode(&cpu);
          interp816_opcode_hist_dump();
        },
        [](const std::string &text) { return text == "[opcode_hist] samples=0 totalhost_ns=0\n"; });
  }
}

}  // namespace
