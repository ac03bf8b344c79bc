// Resumable translated routines under the slice scheduler: a routine a
// slice's deadline stops at one of its blocks is entered there again by the
// next slice. A program whose routines are all resumable must then come out
// of slices of any length exactly as out of one slice (registers, memory,
// master clock and cycles), and with the interpreter's registers and memory;
// a stop whose state no longer fits is left to the interpreter.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/cpu/interp816.h"
#include "game/form.h"
#include "support/interp_rig.h"
#include "support/korvex_program.h"
#include "tests/game/kit/game_kit.h"

// (A namespace of its own: the test files of this folder are compiled a
// few to a unit.)
namespace resume_kit {

using testkit::CartBuilder;
using testkit::InterpRigTest;
using testkit::MachineState;
using testkit::capture_machine;
using testkit::expect_same_machine;
using testkit::row;

// ---- The program (LoROM: the main line in bank $00 or its mirror $80) ----
//
// $8000  CLC / XCE / REP #$30 / LDA #0 / STA $30
// $8009  loop: JSR $9000 / JSR $9100 / JSR $9200 / JSL $01:A000
// $8016        LDA $32 / BEQ next / JSR $9300
// $801D  next: INC $30 / LDA $30 / CMP #$0040 / BNE loop
// $8026  WAI
// $9000  sum:   LDX #0 / LDA #0 / loop: CLC / ADC $A000,X / INX / INX /
//               CPX #8 / BNE loop / STA $10 / RTS
// $9100  copy:  LDY #0 / LDX #2 / loop: LDA $A000,X / EOR $12 /
//               STA $0200,Y / INY / INY / DEX / DEX / BPL loop / INC $12 / RTS
// $9200  bits:  LDA $10 / LDY #0 / LDX #8 / loop: ASL A / BCC skip / INY /
//               skip: DEX / BNE loop / STY $14 / RTS
// $9300  outer: LDA $30 / STA $18 / JSR $9200 / LDA $14 / CLC / ADC $18 /
//               STA $1A / RTS
// $01:A000 far: PHB / PHK / PLB / LDX #6 / loop: LDA $B000,X / EOR $30 /
//               STA $1200,X / DEX / DEX / BPL loop / PLB / RTL
constexpr uint16_t kEnd = 0x8027;  // after the WAI

CartBuilder program() {
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x008000, {0x18, 0xFB, 0xC2, 0x30, 0xA9, 0x00, 0x00, 0x85, 0x30,  //
                        0x20, 0x00, 0x90, 0x20, 0x00, 0x91, 0x20, 0x00, 0x92,  //
                        0x22, 0x00, 0xA0, 0x01,                                //
                        0xA5, 0x32, 0xF0, 0x03, 0x20, 0x00, 0x93,              //
                        0xE6, 0x30, 0xA5, 0x30, 0xC9, 0x40, 0x00, 0xD0, 0xE3,  //
                        0xCB});
  cart.place(0x009000, {0xA2, 0x00, 0x00, 0xA9, 0x00, 0x00, 0x18, 0x7D, 0x00, 0xA0, 0xE8, 0xE8, 0xE0, 0x08, 0x00,
                        0xD0, 0xF5, 0x85, 0x10, 0x60});
  cart.place(0x009100, {0xA0, 0x00, 0x00, 0xA2, 0x02, 0x00, 0xBD, 0x00, 0xA0, 0x45, 0x12, 0x99, 0x00, 0x02, 0xC8,
                        0xC8, 0xCA, 0xCA, 0x10, 0xF2, 0xE6, 0x12, 0x60});
  cart.place(0x009200, {0xA5, 0x10, 0xA0, 0x00, 0x00, 0xA2, 0x08, 0x00, 0x0A, 0x90, 0x01, 0xC8, 0xCA, 0xD0, 0xF9,
                        0x84, 0x14, 0x60});
  cart.place(0x009300, {0xA5, 0x30, 0x85, 0x18, 0x20, 0x00, 0x92, 0xA5, 0x14, 0x18, 0x65, 0x18, 0x85, 0x1A, 0x60});
  cart.place(0x01A000, {0x8B, 0x4B, 0xAB, 0xA2, 0x06, 0x00, 0xBD, 0x00, 0xB0, 0x45, 0x30, 0x9D, 0x00, 0x12, 0xCA,
                        0xCA, 0x10, 0xF4, 0xAB, 0x6B});
  std::vector<uint8_t> table(256);
  uint32_t x = 0x2545F491u;
  for (uint8_t &b : table) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = (uint8_t)x;
  }
  cart.place(0x00A000, table);
  cart.place(0x01B000, table);
  return cart;
}

int s_resumes;  // bodies entered again at a block

// ---- The routines, resumable, M0X0 ----

template <uint8_t B>
uint32_t sum_9000(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (f.resuming()) s_resumes++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0x9000, 6);
    f.ldx16(0x0000);
    f.lda16(0x0000);
  loop:
    FORM_POINT(f, 0x9006, 16);
    f.clc();
    f.adc16(f.abx(0xA000));
    f.inx();
    f.inx();
    f.cpx16(0x0008);
    if (f.bne()) goto loop;
    FORM_POINT(f, 0x9011, 10);
    f.sta16(f.dp(0x10));
    return f.rts(0x9013);
  }
}

template <uint8_t B>
uint32_t copy_9100(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (f.resuming()) s_resumes++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0x9100, 6);
    f.ldy16(0x0000);
    f.ldx16(0x0002);
  loop:
    FORM_POINT(f, 0x9106, 25);
    f.lda16(f.abx(0xA000));
    f.eor16(f.dp(0x12));
    f.sta16(f.aby_w(0x0200));
    f.iny();
    f.iny();
    f.dex();
    f.dex();
    if (f.bpl()) goto loop;
    FORM_POINT(f, 0x9114, 13);
    f.inc16(f.dp(0x12));
    return f.rts(0x9116);
  }
}

template <uint8_t B>
uint32_t bits_9200(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (f.resuming()) s_resumes++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0x9200, 10);
    f.lda16(f.dp(0x10));
    f.ldy16(0x0000);
    f.ldx16(0x0008);
  loop:
    FORM_POINT(f, 0x9208, 4);
    f.asl_a16();
    if (f.bcc()) goto skip;
    FORM_POINT(f, 0x920B, 2);
    f.iny();
  skip:
    FORM_POINT(f, 0x920C, 4);
    f.dex();
    if (f.bne()) goto loop;
    FORM_POINT(f, 0x920F, 10);
    f.sty16(f.dp(0x14));
    return f.rts(0x9211);
  }
}

uint32_t bank_00_9200_M0X0(CpuState *cpu);
uint32_t bank_80_9200_M0X0(CpuState *cpu);

// Calls bits natively: a stop inside bits is not the slice's to enter again
// (outer's frame lies between), a stop in outer's own blocks is.
template <uint8_t B>
uint32_t outer_9300(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (f.resuming()) s_resumes++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0x9300, 14);
    f.lda16(f.dp(0x30));
    f.sta16(f.dp(0x18));
    FORM_TRY(f.jsr(0x9304, form::variant(B << 16 | 0x9200, form::kM0X0,
                                         form::twin<B>(bank_00_9200_M0X0, bank_80_9200_M0X0))));
    FORM_POINT(f, 0x9307, 20);
    f.lda16(f.dp(0x14));
    f.clc();
    f.adc16(f.dp(0x18));
    f.sta16(f.dp(0x1A));
    return f.rts(0x930E);
  }
}

template <uint8_t B>
uint32_t far_A000(CpuState *cpu) {
  auto f = form::Rt<B>::begin(cpu);
  if (f.resuming()) s_resumes++;
  FORM_RESUMABLE(f) {
    FORM_POINT(f, 0xA000, 13);
    f.phb();
    f.phk();
    f.plb();
    f.ldx16(0x0006);
  loop:
    FORM_POINT(f, 0xA006, 21);
    f.lda16(f.abx(0xB000));
    f.eor16(f.dp(0x30));
    f.sta16(f.abx_w(0x1200));
    f.dex();
    f.dex();
    if (f.bpl()) goto loop;
    FORM_POINT(f, 0xA012, 10);
    f.plb();
    return f.rtl(0xA013);
  }
}

FORM_FUNCTION_RESUMABLE(00, 9000, M0X0, sum_9000)
FORM_FUNCTION_RESUMABLE(80, 9000, M0X0, sum_9000)
FORM_FUNCTION_RESUMABLE(00, 9100, M0X0, copy_9100)
FORM_FUNCTION_RESUMABLE(80, 9100, M0X0, copy_9100)
FORM_FUNCTION_RESUMABLE(00, 9200, M0X0, bits_9200)
FORM_FUNCTION_RESUMABLE(80, 9200, M0X0, bits_9200)
FORM_FUNCTION_RESUMABLE(00, 9300, M0X0, outer_9300)
FORM_FUNCTION_RESUMABLE(80, 9300, M0X0, outer_9300)
FORM_FUNCTION_RESUMABLE(01, A000, M0X0, far_A000)

std::vector<DispatchEntry> rows() {
  return {row(0x009000, bank_00_9000_M0X0), row(0x009100, bank_00_9100_M0X0), row(0x009200, bank_00_9200_M0X0),
          row(0x009300, bank_00_9300_M0X0), row(0x01A000, bank_01_A000_M0X0), row(0x809000, bank_80_9000_M0X0),
          row(0x809100, bank_80_9100_M0X0), row(0x809200, bank_80_9200_M0X0), row(0x809300, bank_80_9300_M0X0)};
}

struct SliceRun {
  MachineState machine;
  uint64_t master, cycles, insns;
  int slices;
};

class ResumeTest : public InterpRigTest {
 protected:
  // The runtime's own deadline tests and yields, not the game kit's.
  void SetUp() override {
    InterpRigTest::SetUp();
    gamekit::g_kit = gamekit::KitState{};
    gamekit::g_kit.own_bridge = false;
  }
  void TearDown() override {
    InterpRigTest::TearDown();
    gamekit::g_kit = gamekit::KitState{};
  }

  // The main line in `bank`, calling outer when `outer`.
  void begin(uint8_t bank, bool bounce, bool outer = false) {
    if (!g_snes) start(program(), rows());
    memset(g_ram, 0, sizeof g_ram);
    g_ram[0x32] = outer ? 1 : 0;
    native16();
    g_cpu.pb = bank;
    g_cpu.a = g_cpu.x = g_cpu.y = 0;
    g_cpu.master = g_cpu.master_at_block = 0;
    g_cpu.cycles = 0;
    snes_refresh_state_set(0, 0);
    interp_bridge_set_scheduler_aot_policy(bounce ? 1 : 0);
    s_resumes = 0;
  }

  // The whole program from its start, each slice as long as next() says.
  template <typename Next>
  SliceRun run(uint8_t bank, bool bounce, bool outer, Next next) {
    begin(bank, bounce, outer);
    const uint64_t insns0 = interp816_insns_total();
    uint32_t pc = (uint32_t)bank << 16 | 0x8000;
    const uint32_t end = (uint32_t)bank << 16 | kEnd;
    int n = 0;
    for (; n < 200000 && pc != end; n++) {
      interp_bridge_set_master_deadline(g_cpu.master + next());
      EXPECT_EQ(interp_bridge_run_until_quiescent(&g_cpu, pc), 1u) << "slice " << n;
      interp_bridge_set_master_deadline(0);
      pc = interp_bridge_lle_resume_pc();
      interp_bridge_lle_took_wai();
      interp_bridge_lle_took_quiescent();
    }
    EXPECT_EQ(pc, end) << "the main line never got there";
    EXPECT_EQ(g_korvex_stack_top, 0);
    EXPECT_FALSE(interp_bridge_yield_pending());
    return SliceRun{capture_machine(), g_cpu.master, g_cpu.cycles, interp816_insns_total() - insns0, n};
  }
  SliceRun whole(uint8_t bank, bool bounce, bool outer = false) {
    return run(bank, bounce, outer, [] { return (uint64_t)50000000; });
  }
};

// Random slice lengths, a fresh one every slice.
struct Lengths {
  uint32_t seed, top;
  uint64_t operator()() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return 1 + seed % top;
  }
};

TEST_F(ResumeTest, SlicesOfAnyLengthLeaveWhatOneSliceLeaves) {
  for (uint8_t bank : {0x00, 0x80}) {
    SCOPED_TRACE(testing::Message() << "main line in bank $" << std::hex << (int)bank);
    const SliceRun interpreted = whole(bank, false);
    const SliceRun once = whole(bank, true);
    EXPECT_EQ(once.slices, 1);
    EXPECT_EQ(s_resumes, 0);
    expect_same_machine(interpreted.machine, once.machine);
    EXPECT_LT(once.insns, interpreted.insns / 8) << "the routines ran translated";

    int resumed = 0;
    for (uint32_t k = 0; k < 24; k++) {
      SCOPED_TRACE(testing::Message() << "run " << k);
      const SliceRun sliced = run(bank, true, false, Lengths{0x9E3779B9u ^ (k << 8) ^ bank, k < 8 ? 64u : 1536u});
      resumed += s_resumes;
      // Every stop was entered again: not an instruction of the routines
      // interpreted, and the same clocks.
      expect_same_machine(once.machine, sliced.machine);
      EXPECT_EQ(sliced.master, once.master);
      EXPECT_EQ(sliced.cycles, once.cycles);
      EXPECT_EQ(sliced.insns, once.insns);
      if (HasFailure()) return;
    }
    EXPECT_GT(resumed, 1000) << "the stops were entered again";
  }
}

TEST_F(ResumeTest, AStopInsideANativeCallIsInterpretedAsBefore) {
  const SliceRun interpreted = whole(0x00, false, true);
  EXPECT_EQ(word(0x1A), (uint16_t)(word(0x14) + 0x3F)) << "outer saw the last pass";
  for (uint32_t k = 0; k < 12; k++) {
    SCOPED_TRACE(testing::Message() << "run " << k);
    const SliceRun sliced = run(0x00, true, true, Lengths{0x85EBCA6Bu ^ (k << 8), k < 4 ? 64u : 1536u});
    expect_same_machine(interpreted.machine, sliced.machine);
    if (HasFailure()) return;
  }
}

TEST_F(ResumeTest, AStopThatNoLongerFitsIsInterpreted) {
  struct Case {
    const char *name;
    void (*change)();
    int resumes;
  };
  const Case cases[] = {
      {"as it stopped", [] {}, 1},
      {"S moved", [] { g_cpu.s--; }, 0},
      {"8-bit A", [] { g_cpu.m = 1; }, 0},
      {"8-bit index registers", [] { g_cpu.xflag = 1; }, 0},
      {"return address rewritten", [] { g_ram[g_cpu.s + 1] ^= 0x01; }, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A deadline that stops sum at its loop's block $9006 (it runs from the
    // main line's first call on).
    uint32_t pc = 0;
    for (uint64_t step = 1; step < 4000 && pc != 0x009006; step++) {
      begin(0x00, true);
      interp_bridge_set_master_deadline(step);
      ASSERT_EQ(interp_bridge_run_until_quiescent(&g_cpu, 0x008000), 1u);
      interp_bridge_set_master_deadline(0);
      pc = interp_bridge_lle_resume_pc();
    }
    ASSERT_EQ(pc, 0x009006u);
    c.change();
    // One clock more: the block entered again runs whole and its loop stops
    // at $9006 again; the interpreter stops after its first instruction.
    interp_bridge_set_master_deadline(g_cpu.master + 1);
    ASSERT_EQ(interp_bridge_run_until_quiescent(&g_cpu, pc), 1u);
    interp_bridge_set_master_deadline(0);
    EXPECT_EQ(s_resumes, c.resumes);
    EXPECT_EQ(interp_bridge_lle_resume_pc(), c.resumes ? 0x009006u : 0x009007u);
    EXPECT_EQ(g_korvex_stack_top, 0);
  }
}

}  // namespace resume_kit
