// A small 65816 program whose subroutines also exist as hand-written
// translated twins, run through scheduler slices with every subroutine
// interpreted, with the twins bounced into, and with slice deadlines that
// fall at every block of the twins: registers and memory must come out the
// same every way.
#include <gtest/gtest.h>

#include <set>

#include "support/interp_rig.h"
#include "support/korvex_program.h"

namespace {

using namespace testkit;

// ---- The program (LoROM, bank $00 and $01) ----
//
// $00:8000  CLC / XCE / REP #$30 / LDA #0 / STA $30 / STA $1300
// $00:800C  loop: JSR $9000 / PHP / PLA / AND #$00FF / CLC / ADC $1300 / STA $1300
// $00:801B        JSL $01:A000 / PHP / PLA / AND #$00FF / CLC / ADC $1300 / STA $1300
// $00:802B        INC $1000 / INC $30 / LDA $30 / CMP #8 / BNE loop
// $00:8037  BRA $8037
// $00:9000  LDX #0 / LDA #0
// $00:9006  CLC / ADC $1000,X / INX / INX / CPX #$10 / BNE $9006
// $00:9011  STA $1100 / JSR $9200
// $00:9017  RTS
// $00:9200  INC $1102 / LDA $1102 / ASL A / STA $1104 / RTS
// $01:A000  PHB / PHK / PLB
// $01:A003  LDA $B000 / CLC / ADC $30 / STA $1106 / PLB / RTL
constexpr uint32_t kMainEnd = 0x008037;

CartBuilder program() {
  CartBuilder cart = CartBuilder::lorom();
  cart.place(0x008000, {0x18, 0xFB, 0xC2, 0x30, 0xA9, 0x00, 0x00, 0x85, 0x30, 0x8D, 0x00, 0x13,
                        0x20, 0x00, 0x90, 0x08, 0x68, 0x29, 0xFF, 0x00, 0x18, 0x6D, 0x00, 0x13, 0x8D, 0x00, 0x13,
                        0x22, 0x00, 0xA0, 0x01, 0x08, 0x68, 0x29, 0xFF, 0x00, 0x18, 0x6D, 0x00, 0x13, 0x8D, 0x00, 0x13,
                        0xEE, 0x00, 0x10, 0xE6, 0x30, 0xA5, 0x30, 0xC9, 0x08, 0x00, 0xD0, 0xD5, 0x80, 0xFE});
  cart.place(0x009000, {0xA2, 0x00, 0x00, 0xA9, 0x00, 0x00, 0x18, 0x7D, 0x00, 0x10, 0xE8, 0xE8, 0xE0, 0x10, 0x00,
                        0xD0, 0xF5, 0x8D, 0x00, 0x11, 0x20, 0x00, 0x92, 0x60});
  cart.place(0x009200, {0xEE, 0x02, 0x11, 0xAD, 0x02, 0x11, 0x0A, 0x8D, 0x04, 0x11, 0x60});
  cart.place(0x01A000, {0x8B, 0x4B, 0xAB, 0xAD, 0x00, 0xB0, 0x18, 0x65, 0x30, 0x8D, 0x06, 0x11, 0xAB, 0x6B});
  cart.place(0x01B000, {0x34, 0x92});
  return cart;
}

// ---- Twins ----

std::set<uint32_t> s_yields;  // block (or entry) addresses where a twin yielded
int s_twin_runs;

void nz8(CpuState *c, uint8_t v) {
  c->n = v >> 7;
  c->z = v == 0;
}
void nz16(CpuState *c, uint16_t v) {
  c->n = v >> 15;
  c->z = v == 0;
}
void adc16(CpuState *c, uint16_t m) {
  const uint32_t r = (uint32_t)c->a + m + (c->c ? 1 : 0);
  c->v = (~(c->a ^ m) & (c->a ^ r) & 0x8000) != 0;
  c->c = r > 0xFFFF;
  c->a = (uint16_t)r;
  nz16(c, c->a);
}

uint32_t block(CpuState *cpu, uint32_t addr, uint32_t cycles) {
  const uint32_t y = cpu_block_begin(cpu, addr, cycles);
  if (y) s_yields.insert(addr);
  return y;
}

uint32_t enter(CpuState *cpu, const char *name, uint32_t addr) {
  s_twin_runs++;
  const uint32_t y = cpu_routine_enter(cpu, name, addr);
  if (y) s_yields.insert(addr | 0x1000000);  // marks an entry yield
  return y;
}

uint32_t bank_00_9200_M0X0(CpuState *cpu);

uint32_t sum_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = block(cpu, 0x009000, 3 + 3)) return y;
  cpu->x = 0;
  cpu->a = 0;
  nz16(cpu, 0);
  for (;;) {
    if (uint32_t y = block(cpu, 0x009006, 2 + 5 + 2 + 2 + 3 + 2)) return y;
    cpu->c = 0;
    adc16(cpu, cpu_read16(cpu, cpu->db, (uint16_t)(0x1000 + cpu->x)));
    cpu->x = (uint16_t)(cpu->x + 2);
    const uint16_t d = (uint16_t)(cpu->x - 0x10);
    cpu->c = cpu->x >= 0x10;
    nz16(cpu, d);
    if (cpu->z) break;
    cpu_charge_extra(cpu, 0x00);  // BNE taken
  }
  if (uint32_t y = block(cpu, 0x009011, 5 + 6)) return y;
  cpu_write16(cpu, cpu->db, 0x1100, cpu->a);
  push_jsr_frame(cpu, 0x009014);
  if (uint32_t r = call_variant(cpu, bank_00_9200_M0X0, 0, 0x009200, 0x009014, 2)) {
    KorvexStackPop();
    return r - 1;
  }
  if (uint32_t y = block(cpu, 0x009017, 6)) return y;
  return cpu_return_epilogue(cpu, &f, 0x009017, 2);
}

uint32_t inner_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = block(cpu, 0x009200, 8 + 5 + 2 + 5 + 6)) return y;
  const uint16_t v = (uint16_t)(cpu_read16(cpu, cpu->db, 0x1102) + 1);
  cpu_write16(cpu, cpu->db, 0x1102, v);
  cpu->a = cpu_read16(cpu, cpu->db, 0x1102);
  cpu->c = cpu->a >> 15;
  cpu->a = (uint16_t)(cpu->a << 1);
  nz16(cpu, cpu->a);
  cpu_write16(cpu, cpu->db, 0x1104, cpu->a);
  return cpu_return_epilogue(cpu, &f, 0x00920A, 2);
}

uint32_t far_body(CpuState *cpu) {
  KorvexFrame f;
  cpu_body_prologue(cpu, &f);
  if (uint32_t y = block(cpu, 0x01A000, 3 + 3 + 4)) return y;
  push8(cpu, cpu->db);
  push8(cpu, cpu->pb);
  cpu->db = pull8(cpu);
  nz8(cpu, cpu->db);
  if (uint32_t y = block(cpu, 0x01A003, 5 + 2 + 4 + 5 + 4 + 6)) return y;
  cpu->a = cpu_read16(cpu, cpu->db, 0xB000);
  cpu->c = 0;
  adc16(cpu, cpu_read16(cpu, 0, (uint16_t)(cpu->d + 0x30)));
  cpu_write16(cpu, cpu->db, 0x1106, cpu->a);
  cpu->db = pull8(cpu);
  nz8(cpu, cpu->db);
  return cpu_return_epilogue(cpu, &f, 0x01A00D, 3);
}

uint32_t bank_00_9000_M0X0(CpuState *cpu) {
  if (uint32_t y = enter(cpu, "bank_00_9000_M0X0", 0x009000)) return y;
  return sum_body(cpu);
}
uint32_t bank_00_9200_M0X0(CpuState *cpu) {
  if (uint32_t y = enter(cpu, "bank_00_9200_M0X0", 0x009200)) return y;
  return inner_body(cpu);
}
uint32_t bank_01_A000_M0X0(CpuState *cpu) {
  if (uint32_t y = enter(cpu, "bank_01_A000_M0X0", 0x01A000)) return y;
  return far_body(cpu);
}

std::vector<DispatchEntry> twins() {
  return {row(0x009000, bank_00_9000_M0X0), row(0x009200, bank_00_9200_M0X0), row(0x01A000, bank_01_A000_M0X0)};
}

class TwinProgramTest : public InterpRigTest {
 protected:
  // Runs the whole program from reset in slices of `step` clocks.
  MachineState run(bool bounce, uint64_t step) {
    if (!g_snes) start(program(), twins());
    memset(g_ram, 0, sizeof g_ram);
    native16();
    g_cpu.master = 0;
    snes_refresh_state_set(0, 0);
    for (uint16_t i = 0; i < 8; i++) set_word(0x1000 + 2 * i, (uint16_t)(0x0101 * (i + 1)));
    interp_bridge_set_scheduler_aot_policy(bounce ? 1 : 0);
    run_slices(0x008000, kMainEnd, step);
    EXPECT_EQ(g_korvex_stack_top, 0);
    EXPECT_FALSE(interp_bridge_yield_pending());
    EXPECT_EQ(interp_bridge_in_lle_scheduler(), 0);
    return capture_machine();
  }
};

TEST_F(TwinProgramTest, TwinsLeaveWhatTheInterpreterLeaves) {
  s_twin_runs = 0;
  const MachineState interpreted = run(false, 1000000);
  EXPECT_EQ(s_twin_runs, 0) << "no bounce while the policy is off";
  EXPECT_EQ(word(0x1102), 8);             // the inner routine ran once per pass
  EXPECT_EQ(word(0x1106), 0x9234 + 7);    // the far routine saw the last pass number
  EXPECT_EQ(word(0x1100), 0x2424 + 7);    // the table after seven increments of $1000

  s_twin_runs = 0;
  s_yields.clear();
  const MachineState translated = run(true, 1000000);
  EXPECT_EQ(s_twin_runs, 24);  // three twins per pass, never interrupted
  EXPECT_TRUE(s_yields.empty());
  expect_same_machine(interpreted, translated);
}

TEST_F(TwinProgramTest, ADeadlineAtEveryBlockResumesWhereTheTwinStopped) {
  const MachineState interpreted = run(false, 1000000);
  s_yields.clear();
  for (uint64_t step = 1; step <= 1800; step += step < 100 ? 1 : 7) {
    SCOPED_TRACE(testing::Message() << "slice of " << step << " clocks");
    const MachineState sliced = run(true, step);
    expect_same_machine(interpreted, sliced);
    if (HasFailure()) break;
  }
  // Every entry and every later block start of every twin saw the deadline
  // (a first block starts where the entry's test passed a moment before).
  const std::set<uint32_t> blocks = {0x1009000, 0x009006, 0x009011, 0x009017, 0x1009200, 0x101A000, 0x01A003};
  for (uint32_t b : blocks) EXPECT_TRUE(s_yields.count(b)) << std::hex << b;
}

// The lean loop keeps what it found out about each call (the body, or that
// there is none) from run to run: a program selected afresh, a call the
// bridge is told never to hand over, a twin taken away or given back must
// reach the very next run, which hands over exactly the calls the tables
// then allow and leaves what the interpreter leaves.
TEST_F(TwinProgramTest, CallsFollowTheProgramAndTheExclusionsFromRunToRun) {
  const MachineState interpreted = run(false, 1000000);
  const std::vector<DispatchEntry> all = twins();
  const std::vector<DispatchEntry> without_sum = {all[1], all[2]};
  const uint32_t sum_only[] = {0x009000};
  struct Case {
    const char *what;
    const std::vector<DispatchEntry> *rows;
    const uint32_t *excluded;
    int excluded_count;
    int twin_runs;
  } cases[] = {
      {"every twin", &all, nullptr, 0, 24},
      {"the summing routine excluded", &all, sum_only, 1, 16},
      {"the exclusion lifted", &all, nullptr, 0, 24},
      {"the summing twin taken away", &without_sum, nullptr, 0, 16},
      {"every twin again", &all, nullptr, 0, 24},
      {"every twin, once more", &all, nullptr, 0, 24},
  };
  // (Each told only when it changes.)
  const std::vector<DispatchEntry> *selected = nullptr;
  const uint32_t *excluded = nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.rows != selected) cpu_select_program(c.rows->data(), (uint32_t)c.rows->size(), nullptr, 0);
    if (c.excluded != excluded) interp_bridge_set_lle_bounce_exclusions(c.excluded, c.excluded_count);
    selected = c.rows;
    excluded = c.excluded;
    s_twin_runs = 0;
    const MachineState seen = run(true, 1000000);
    EXPECT_EQ(s_twin_runs, c.twin_runs);
    expect_same_machine(interpreted, seen);
  }
  interp_bridge_set_lle_bounce_exclusions(nullptr, 0);
}

}  // namespace
