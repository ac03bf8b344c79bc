// SPC700 behaviour on the audio unit's bus: direct page, the reads that
// stores make (timer counters clear on read), DIV, ADDW, branch timing,
// halting, TCALL vectors, the save block and the halt trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "console/audio/apu.h"
#include "console/audio/spc.h"
#include "console/saveload.h"

namespace {

// Gives every test a fresh unit whose processor runs on the unit's bus, so register side effects
// take place. The Spc belongs to the unit: spc is borrowed, and TearDown frees apu alone.
class SpcOnUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    apu = apu_init();
    ASSERT_NE(apu, nullptr);
    apu_reset(apu);
    // With the ROM hidden, the TCALL and BRK vectors that tests poke into RAM at $FFC0 and above
    // are what the processor fetches.
    apu->rom_readable = 0;  // run from RAM
    spc = apu->spc;
  }
  void TearDown() override { apu_free(apu); }

  // Pokes the bytes straight into RAM, past the bus, so loading triggers no register effect. It
  // takes braced lists, so tests that keep their code in vectors copy it by hand.
  void load(uint16_t at, std::initializer_list<uint8_t> code) {
    uint16_t a = at;
    for (uint8_t b : code) apu->ram[a++] = b;
    spc->pc = at;
  }
  int step() { return spc_runOpcode(spc); }

  Apu *apu = nullptr;
  Spc *spc = nullptr;
};

TEST_F(SpcOnUnit, DirectPageFollowsPAndIndexedFormsWrapInPage) {
  struct Case {
    std::vector<uint8_t> code;
    bool p;
    uint8_t x;
    uint16_t marked;  // the byte the instruction must read
  };
  // With P set and X = 2, $FF + 2 = $101 keeps only its low byte, $01, and page 1 is put in front:
  // $0101, not $0201.
  const Case cases[] = {
      {{0xE4, 0x20}, false, 0, 0x0020},  // MOV A,$20
      {{0xE4, 0x20}, true, 0, 0x0120},
      {{0xF4, 0xFF}, true, 2, 0x0101},   // MOV A,$FF+X wraps inside page 1
      {{0xF4, 0xFF}, false, 2, 0x0001},
      {{0xE6}, true, 0x30, 0x0130},      // MOV A,(X)
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "marked $" << std::hex << c.marked);
    apu->ram[c.marked] = 0x5A;
    apu->ram[c.marked ^ 0x100] = 0x11;  // the same offset in the other page
    spc->p = c.p;
    spc->x = c.x;
    uint16_t at = 0x0400;
    for (uint8_t b : c.code) apu->ram[at++] = b;
    spc->pc = 0x0400;
    step();
    EXPECT_EQ(spc->a, 0x5A);
    apu->ram[c.marked] = apu->ram[c.marked ^ 0x100] = 0;
  }
}

// The low byte sits at $01FF; the high byte's offset is $FF + 1 cut to eight bits, so it comes
// from $0100.
TEST_F(SpcOnUnit, WordAtPageEndComesFromBothEndsOfThePage) {
  apu->ram[0x01FF] = 0x34;
  apu->ram[0x0100] = 0x12;
  apu->ram[0x0200] = 0x99;  // not the high byte
  spc->p = true;
  load(0x0400, {0xBA, 0xFF});  // MOVW YA,$FF
  step();
  EXPECT_EQ(spc->a, 0x34);
  EXPECT_EQ(spc->y, 0x12);
}

// Timer 0's counter is cleared by any read of $FD, so it shows which stores
// read their destination first.
TEST_F(SpcOnUnit, StoresThatReadTheirDestinationClearTheTimerCounter) {
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    uint8_t x;
    bool clears;
  };
  // The two false rows still write to $FD: a counter that stays 5 shows that a write alone leaves
  // it be. The table relies on P being clear after the reset, as $FD would otherwise mean $01FD.
  const Case cases[] = {
      {"MOV $FD,A", {0xC4, 0xFD}, 0, true},
      {"MOV !$00FD,A", {0xC5, 0xFD, 0x00}, 0, true},
      {"MOV $FD,#imm", {0x8F, 0x12, 0xFD}, 0, true},
      {"MOVW $FD,YA", {0xDA, 0xFD}, 0, true},
      {"MOV $FD,X", {0xD8, 0xFD}, 0, true},
      {"MOV (X),A", {0xC6}, 0xFD, true},
      {"MOV (X)+,A", {0xAF}, 0xFD, false},
      {"MOV $FD,$00", {0xFA, 0x00, 0xFD}, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    apu->timer[0].counter = 5;
    spc->x = c.x;
    uint16_t at = 0x0400;
    for (uint8_t b : c.code) apu->ram[at++] = b;
    spc->pc = 0x0400;
    step();
    EXPECT_EQ(apu->timer[0].counter, c.clears ? 0 : 5);
  }
}

TEST_F(SpcOnUnit, DivideGivesQuotientRemainderAndFlags) {
  struct Case {
    uint16_t ya;
    uint8_t x;
    uint8_t a, y;
    bool v, n, z, h;
  };
  // $1234 / $10 is $123 remainder 4: A keeps the low byte $23, and V reports that the quotient
  // passed 255. N and Z describe the 8-bit A. H is set where the low nibble of X is not above that
  // of Y: 0 against 2 here, but 10 against 0 in the third row.
  const Case cases[] = {
      {0x1234, 0x10, 0x23, 0x04, true, false, false, true},  // quotient $123
      {0x0056, 0x00, 0xFF, 0x56, true, true, false, true},   // divide by zero
      {0x0064, 0x0A, 0x0A, 0x00, false, false, false, false},
      {0x0003, 0x07, 0x00, 0x03, false, false, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.ya << " / " << int(c.x));
    spc_setFlags(spc, 0);
    spc->a = (uint8_t)c.ya;
    spc->y = (uint8_t)(c.ya >> 8);
    spc->x = c.x;
    load(0x0400, {0x9E});
    EXPECT_EQ(step(), 12);
    EXPECT_EQ(spc->a, c.a);
    EXPECT_EQ(spc->y, c.y);
    EXPECT_EQ(spc->v, c.v);
    EXPECT_EQ(spc->n, c.n);
    EXPECT_EQ(spc->z, c.z);
    EXPECT_EQ(spc->h, c.h);
  }
}

TEST_F(SpcOnUnit, WordAddAndSubtractHalfCarryFromBit11) {
  struct Case {
    uint8_t op;
    uint16_t ya, operand, result;
    bool h, c;
  };
  // H tells of a carry out of the low twelve bits: $FFF + 1 sets it, $FFE + 1 does not. For SUBW,
  // set H and C mean no borrow, so $1000 - 1 clears H yet leaves C set.
  const Case cases[] = {
      {0x7A, 0x0FFF, 0x0001, 0x1000, true, false},   // ADDW
      {0x7A, 0x0FFE, 0x0001, 0x0FFF, false, false},
      {0x7A, 0xFFFF, 0x0001, 0x0000, true, true},
      {0x9A, 0x1000, 0x0001, 0x0FFF, false, true},   // SUBW: borrow from bit 12
      {0x9A, 0x1001, 0x0001, 0x1000, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.op) << " " << c.ya << " " << c.operand);
    // Clears P too, which puts the operand at $0010, and C, which shows that SUBW takes no borrow
    // from it: $1000 - 1 must give $0FFF, not $0FFE.
    spc_setFlags(spc, 0);
    spc->a = (uint8_t)c.ya;
    spc->y = (uint8_t)(c.ya >> 8);
    apu->ram[0x10] = (uint8_t)c.operand;
    apu->ram[0x11] = (uint8_t)(c.operand >> 8);
    load(0x0400, {c.op, 0x10});
    step();
    EXPECT_EQ(spc->y << 8 | spc->a, c.result);
    EXPECT_EQ(spc->h, c.h);
    EXPECT_EQ(spc->c, c.c);
    // Z covers the whole word: $1000 has a zero low byte but must leave Z clear.
    EXPECT_EQ(spc->z, c.result == 0);
  }
}

TEST_F(SpcOnUnit, TakenBranchesCostTwoMoreCycles) {
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    bool z;
    uint8_t y;
    int cycles;
    uint16_t pc;
  };
  // The target counts from the byte after the instruction: $0402 + $10 = $0412, and $FE is -2,
  // which lands back on $0400. DBNZ decrements before it tests, so Y = 2 branches and Y = 1 falls
  // through.
  const Case cases[] = {
      {"BNE taken", {0xD0, 0x10}, false, 0, 4, 0x0412},
      {"BNE not taken", {0xD0, 0x10}, true, 0, 2, 0x0402},
      {"BEQ backwards", {0xF0, 0xFE}, true, 0, 4, 0x0400},
      {"DBNZ Y taken", {0xFE, 0x10}, false, 2, 6, 0x0412},
      {"DBNZ Y not taken", {0xFE, 0x10}, false, 1, 4, 0x0402},
      {"BRA", {0x2F, 0x10}, false, 0, 4, 0x0412},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    spc->z = c.z;
    spc->y = c.y;
    uint16_t at = 0x0400;
    for (uint8_t b : c.code) apu->ram[at++] = b;
    spc->pc = 0x0400;
    EXPECT_EQ(step(), c.cycles);
    EXPECT_EQ(spc->pc, c.pc);
  }
}

TEST_F(SpcOnUnit, HaltedProcessorCostsOneCycleAndStaysUntilReset) {
  for (uint8_t op : {0xEF, 0xFF}) {  // SLEEP, STOP
    SCOPED_TRACE(int(op));
    // $E8 $77 would load $77 into A, so it gives away a processor that runs on past the halt.
    load(0x0400, {op, 0xE8, 0x77});
    EXPECT_EQ(step(), 3);
    EXPECT_TRUE(spc->stopped);
    EXPECT_EQ(spc->pc, 0x0401);
    for (int k = 0; k < 3; k++) EXPECT_EQ(step(), 1);
    EXPECT_EQ(spc->pc, 0x0401);
    EXPECT_NE(spc->a, 0x77);
    // The reset fetches its start address from $FFFE, which yields $FFC0 only while the ROM is
    // visible.
    apu->rom_readable = 1;
    spc_reset(spc);
    EXPECT_FALSE(spc->stopped);
    EXPECT_EQ(spc->pc, 0xFFC0);
    apu->rom_readable = 0;
  }
}

TEST_F(SpcOnUnit, TcallJumpsThroughItsVectorAndPushesTheReturn) {
  struct Case {
    int n;
    uint16_t vector;
  };
  // Vectors run downwards, two bytes each: $FFDE - 2n gives $FFC0 for n = 15, whose opcode is $F1.
  for (Case c : {Case{0, 0xFFDE}, Case{1, 0xFFDC}, Case{15, 0xFFC0}}) {
    SCOPED_TRACE(c.n);
    apu->ram[c.vector] = 0x34;
    apu->ram[c.vector + 1] = 0x12;
    spc->sp = 0xEF;
    load(0x0400, {(uint8_t)(c.n << 4 | 1)});
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(spc->pc, 0x1234);
    EXPECT_EQ(spc->sp, 0xED);
    EXPECT_EQ(apu->ram[0x01EF], 0x04);  // high byte pushed first
    EXPECT_EQ(apu->ram[0x01EE], 0x01);
    apu->ram[c.vector] = apu->ram[c.vector + 1] = 0;
  }
}

TEST_F(SpcOnUnit, BrkPushesFlagsSetsBAndClearsI) {
  apu->ram[0xFFDE] = 0x00;
  apu->ram[0xFFDF] = 0x30;
  spc->sp = 0xEF;
  spc_setFlags(spc, 0x85);  // N, I, C
  load(0x0400, {0x0F});
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(spc->pc, 0x3000);
  EXPECT_EQ(apu->ram[0x01ED], 0x85);
  EXPECT_EQ(spc_getFlags(spc), 0x91);  // B set, I clear
  load(0x3000, {0x7F});                // RETI
  step();
  EXPECT_EQ(spc->pc, 0x0401);
  EXPECT_EQ(spc_getFlags(spc), 0x85);
}

TEST_F(SpcOnUnit, SaveBlockIsFifteenBytesInFieldOrder) {
  spc->a = 1;
  spc->x = 2;
  spc->y = 3;
  spc->sp = 4;
  spc->pc = 0x0605;
  spc_setFlags(spc, 0xFF);
  // One false among the true ones marks a position: Z must be byte 7. The two halves of pc differ
  // as well, so bytes 4 and 5 show that the low one goes first.
  spc->z = false;
  spc->stopped = true;
  uint8_t blk[32] = {};
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, blk, sizeof blk, true);
  spc_saveload(spc, &ms.s);
  ASSERT_EQ(ms.position, 15u);
  const uint8_t want[15] = {1, 2, 3, 4, 5, 6, 1, 0, 1, 1, 1, 1, 1, 1, 1};
  for (int k = 0; k < 15; k++) EXPECT_EQ(blk[k], want[k]) << "byte " << k;

  Spc other{};
  memory_sli_init(&ms, blk, sizeof blk, false);
  spc_saveload(&other, &ms.s);
  EXPECT_EQ(other.pc, 0x0605);
  EXPECT_EQ(spc_getFlags(&other), spc_getFlags(spc));
  EXPECT_TRUE(other.stopped);
}

// Runs MOV A,#1; NOP; SLEEP from RAM and exits.
void run_traced_program() {
  Apu *apu = apu_init();
  apu_reset(apu);
  apu->rom_readable = 0;
  const uint8_t prog[] = {0xE8, 0x01, 0x00, 0xEF};
  for (int k = 0; k < 4; k++) apu->ram[0x0200 + k] = prog[k];
  apu->spc->pc = 0x0200;
  // Three instructions, then one step on the halted processor, which the report must not count as
  // a fourth.
  for (int k = 0; k < 4; k++) spc_runOpcode(apu->spc);
  exit(0);
}

// The trace switch is looked up once per process, so this runs in a child.
TEST(SpcTraceDeathTest, HaltPrintsTheTracedInstructions) {
  // This style starts the test binary anew for the child, so a switch already looked up by earlier
  // tests in this process does not carry over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("QUELLFORGE_SPC_TRACE", "1", 1);  // set: any value
  EXPECT_EXIT(run_traced_program(), ::testing::ExitedWithCode(0),
              "\\[spc\\] HALT at pc=0203 opcode=ef \\(SLEEP\\) after 3 traced insns\n"
              "\\[spc\\] 0200: e8\n\\[spc\\] 0202: 00\n\\[spc\\] 0203: ef\n");
  unsetenv("QUELLFORGE_SPC_TRACE");
}

}  // namespace
