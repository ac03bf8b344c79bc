// The boot program's upload handshake, driven from the game-CPU side the
// way a game's sound loader does it, the cycle on which each of its answers
// comes, and the high-level upload steps.
#include <gtest/gtest.h>

#include <vector>

#include "console/audio/apu.h"
#include "console/audio/spc.h"

namespace {

struct Block {
  uint16_t dest;
  std::vector<uint8_t> data;
};

class BootUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    apu = apu_init();
    ASSERT_NE(apu, nullptr);
    apu_reset(apu);
  }
  void TearDown() override { apu_free(apu); }

  // Runs the unit until output port 0 shows v.
  bool wait_echo(uint8_t v) {
    for (int k = 0; k < 100000; k++) {
      if (apu->out_ports[0] == v) return true;
      apu_cycle(apu);
    }
    return false;
  }
  bool wait_ready() {
    for (int k = 0; k < 100000; k++) {
      if (apu->out_ports[0] == 0xAA && apu->out_ports[1] == 0xBB) return true;
      apu_cycle(apu);
    }
    return false;
  }
  void cpu_write(uint8_t port, uint8_t v) { apu_writePortNow(apu, port, v); }

  // The game CPU's side: address on ports 2-3, mode on port 1, then the
  // command value on port 0 ($CC first, later the last counter + 2, never 0).
  ::testing::AssertionResult upload(const std::vector<Block> &blocks, uint16_t entry) {
    if (!wait_ready()) return ::testing::AssertionFailure() << "no ready signature";
    uint8_t kick = 0xCC;
    for (const Block &b : blocks) {
      cpu_write(2, (uint8_t)b.dest);
      cpu_write(3, (uint8_t)(b.dest >> 8));
      cpu_write(1, 1);
      cpu_write(0, kick);
      if (!wait_echo(kick)) return ::testing::AssertionFailure() << "block command not echoed";
      for (size_t i = 0; i < b.data.size(); i++) {
        cpu_write(1, b.data[i]);
        cpu_write(0, (uint8_t)i);
        if (!wait_echo((uint8_t)i)) return ::testing::AssertionFailure() << "byte " << i << " not echoed";
      }
      kick = (uint8_t)(b.data.size() + 1);
      if (kick == 0) kick = 1;
    }
    cpu_write(2, (uint8_t)entry);
    cpu_write(3, (uint8_t)(entry >> 8));
    cpu_write(1, 0);
    cpu_write(0, kick);
    if (!wait_echo(kick)) return ::testing::AssertionFailure() << "jump command not echoed";
    return ::testing::AssertionSuccess();
  }
  void run(int n) {
    for (int k = 0; k < n; k++) apu_cycle(apu);
  }

  Apu *apu = nullptr;
};

// A program that shows it runs: MOV $F6,#$5A; MOV $F1,#$30 (boot ROM off); BRA *.
const std::vector<uint8_t> kMarker = {0x8F, 0x5A, 0xF6, 0x8F, 0x30, 0xF1, 0x2F, 0xFE};

TEST_F(BootUpload, BlocksAcrossPagesLandAndTheProgramStarts) {
  std::vector<uint8_t> big(300);
  for (size_t i = 0; i < big.size(); i++) big[i] = (uint8_t)(i * 7 + 3);
  std::vector<uint8_t> small = {0xDE, 0xAD};
  ASSERT_TRUE(upload({{0x02F0, big}, {0x1000, small}, {0x0800, kMarker}}, 0x0800));
  run(200);
  for (size_t i = 0; i < big.size(); i++) ASSERT_EQ(apu->ram[0x02F0 + i], big[i]) << "byte " << i;
  EXPECT_EQ(apu->ram[0x1000], 0xDE);
  EXPECT_EQ(apu->ram[0x1001], 0xAD);
  EXPECT_EQ(apu->out_ports[2], 0x5A);
  EXPECT_EQ(apu->rom_readable, 0);
  EXPECT_EQ(apu->spc->pc, 0x0806);
  EXPECT_EQ(apu->spc->sp, 0xEF);
}

TEST_F(BootUpload, BlockOf255BytesUsesANonZeroNextCommand) {
  std::vector<uint8_t> data(255, 0x77);
  ASSERT_TRUE(upload({{0x0400, data}, {0x0800, kMarker}}, 0x0800));
  run(200);
  EXPECT_EQ(apu->ram[0x0400 + 254], 0x77);
  EXPECT_EQ(apu->ram[0x0400 + 255], 0x00);
  EXPECT_EQ(apu->out_ports[2], 0x5A);
}

TEST_F(BootUpload, ModeZeroOnTheFirstCommandJumpsAtOnce) {
  for (size_t i = 0; i < kMarker.size(); i++) apu->ram[0x0300 + i] = kMarker[i];
  ASSERT_TRUE(upload({}, 0x0300));
  run(200);
  EXPECT_EQ(apu->out_ports[2], 0x5A);
}

TEST_F(BootUpload, StaleCommandValueIsNotTakenForAByte) {
  // After the block command is echoed, port 1 already holds the first data
  // byte (0: would mean "jump" if re-read as a command) before port 0 moves.
  ASSERT_TRUE(wait_ready());
  cpu_write(2, 0x00);
  cpu_write(3, 0x05);
  cpu_write(1, 1);
  cpu_write(0, 0xCC);
  ASSERT_TRUE(wait_echo(0xCC));
  cpu_write(1, 0x00);
  run(500);
  EXPECT_EQ(apu->out_ports[0], 0xCC) << "still waiting for counter 0";
  cpu_write(0, 0x00);
  ASSERT_TRUE(wait_echo(0x00));
  cpu_write(1, 0x42);
  cpu_write(0, 0x01);
  ASSERT_TRUE(wait_echo(0x01));
  run(20);  // the byte is stored just after its counter is echoed
  EXPECT_EQ(apu->ram[0x0500], 0x00);
  EXPECT_EQ(apu->ram[0x0501], 0x42);
}

// Timing of the boot program. An instruction starting on unit cycle T (the
// apu_cycle call made with total_cycles == T) takes effect all at once, so
// its port writes are seen once total_cycles reaches T + 1; the figures below
// are sums of the instruction costs listed beside the program in apu.cpp.

TEST_F(BootUpload, ReadySignatureFollowsTheDirectPageClear) {
  for (int a = 0x00; a <= 0xEF; a++) apu->ram[a] = 0x55;
  // The first instruction starts on cycle 7; mov x, mov sp, mov a: 3 x 2.
  // The clear loop runs for X = $EF down to $01, 239 passes of
  // mov (x),a 4 + dec x 2, with bne taken (4) 238 times and not taken (2)
  // once: 239 x 6 + 238 x 4 + 2 = 2388. mov $F4,#$AA therefore starts on
  // 7 + 6 + 2388 = 2401 and mov $F5,#$BB five cycles later, on 2406.
  uint64_t port0 = 0, ready = 0;
  while (!ready && apu->total_cycles < 100000) {
    apu_cycle(apu);
    if (!port0 && apu->out_ports[0] == 0xAA) port0 = apu->total_cycles;
    if (apu->out_ports[0] == 0xAA && apu->out_ports[1] == 0xBB) ready = apu->total_cycles;
  }
  EXPECT_EQ(port0, 2401u + 1);
  EXPECT_EQ(ready, 2406u + 1);
  EXPECT_EQ(apu->spc->sp, 0xEF);
  EXPECT_EQ(apu->ram[0x00], 0x55) << "the loop stops before $00";
  for (int a = 0x01; a <= 0xEF; a++) ASSERT_EQ(apu->ram[a], 0) << "dp $" << std::hex << a;
}

// The game side at its fastest: every echo is answered on the cycle it
// appears. Records when each echo (and the started program's first write)
// became visible, as total_cycles after the step.
struct EchoTimes {
  uint64_t ready = 0;
  std::vector<uint64_t> command;            // each block's command, then the jump's
  std::vector<std::vector<uint64_t>> byte;  // per block, per byte
  uint64_t program = 0;                     // the uploaded program's first write (port 2)
};

class BootTiming : public BootUpload {
 protected:
  uint64_t step_until_echo(uint8_t v) {
    const uint64_t limit = apu->total_cycles + 100000;
    do apu_cycle(apu);
    while (apu->out_ports[0] != v && apu->total_cycles < limit);
    return apu->total_cycles;
  }
  // Kick values as the game's loader makes them: $CC first, then the last
  // counter + 4, never 0.
  EchoTimes eager_upload(const std::vector<Block> &blocks, uint16_t entry) {
    EchoTimes t;
    while (!(apu->out_ports[0] == 0xAA && apu->out_ports[1] == 0xBB) && apu->total_cycles < 100000) apu_cycle(apu);
    t.ready = apu->total_cycles;
    uint8_t kick = 0xCC;
    auto command = [&](uint16_t dest, uint8_t mode) {
      cpu_write(2, (uint8_t)dest);
      cpu_write(3, (uint8_t)(dest >> 8));
      cpu_write(1, mode);
      cpu_write(0, kick);
      t.command.push_back(step_until_echo(kick));
    };
    for (const Block &b : blocks) {
      command(b.dest, 1);
      t.byte.emplace_back();
      for (size_t i = 0; i < b.data.size(); i++) {
        cpu_write(1, b.data[i]);
        cpu_write(0, (uint8_t)i);
        t.byte.back().push_back(step_until_echo((uint8_t)i));
      }
      kick = (uint8_t)(b.data.size() - 1 + 4);
      while (kick == 0) kick = (uint8_t)(kick + 4);
    }
    command(entry, 0);
    const uint64_t limit = apu->total_cycles + 1000;
    while (apu->out_ports[2] != 0x5A && apu->total_cycles < limit) apu_cycle(apu);
    t.program = apu->total_cycles;
    return t;
  }
};

TEST_F(BootTiming, EveryStepOfAnUploadTakesTheProgramsCycles) {
  // From the ready write (mov $F5,#$BB) to the echo of $CC: its 5, then
  // cmp $F4,#$CC 5, bne not taken 2, bra 4, movw ya,$F6 5, movw $00,ya 5,
  // movw ya,$F4 5: 31.
  constexpr uint64_t kFirstCommand = 5 + 5 + 2 + 4 + 5 + 5 + 5;
  // Command echo (mov $F4,a) to the first byte's echo: its 4, mov a,y 2,
  // mov x,a 2, bne taken 4, mov y,$F4 3, bne not taken 2, cmp y,$F4 3,
  // bne not taken 2, mov a,$F5 3: 25.
  constexpr uint64_t kFirstByte = 4 + 2 + 2 + 4 + 3 + 2 + 3 + 2 + 3;
  // Echo (mov $F4,y) to the next echo: its 4, mov [$00]+y,a 7, inc y 2,
  // bne taken 4, cmp y,$F4 3, bne not taken 2, mov a,$F5 3: 25.
  constexpr uint64_t kByte = 4 + 7 + 2 + 4 + 3 + 2 + 3;
  // When Y wraps to 0: bne not taken 2, inc $01 4, bpl taken 4 in place of
  // bne taken 4 while the page byte stays below $80; from $80 on bpl falls
  // through (2) to cmp y,$F4 3 and bpl taken 4.
  constexpr uint64_t kPageStep = kByte - 4 + 2 + 4 + 4;
  constexpr uint64_t kPageStepHigh = kByte - 4 + 2 + 4 + 2 + 3 + 4;
  // Last echo to the next command's echo: its 4, mov [$00]+y,a 7, inc y 2,
  // bne taken 4, cmp y,$F4 3, bne taken 4, bpl not taken 2, cmp y,$F4 3,
  // bpl not taken 2, movw ya,$F6 5, movw $00,ya 5, movw ya,$F4 5: 46.
  constexpr uint64_t kNextCommand = 4 + 7 + 2 + 4 + 3 + 4 + 2 + 3 + 2 + 5 + 5 + 5;
  // Jump command's echo to the program's first instruction: its 4,
  // mov a,y 2, mov x,a 2, bne not taken 2, jmp [$0000+x] 6: 16.
  constexpr uint64_t kJump = 4 + 2 + 2 + 2 + 6;

  struct Case {
    uint16_t dest;
    uint64_t page_step;
  };
  for (const Case c : {Case{0x0200, kPageStep}, Case{0x7F80, kPageStepHigh}}) {
    SCOPED_TRACE(c.dest);
    apu_reset(apu);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); i++) data[i] = (uint8_t)(i * 5 + 1);
    const EchoTimes t = eager_upload({{c.dest, data}, {0x0800, kMarker}}, 0x0800);
    EXPECT_EQ(t.ready, 2407u);
    ASSERT_EQ(t.command.size(), 3u);
    ASSERT_EQ(t.byte.size(), 2u);
    ASSERT_EQ(t.byte[0].size(), data.size());
    EXPECT_EQ(t.command[0] - t.ready, kFirstCommand);
    for (size_t b = 0; b < 2; b++) {
      EXPECT_EQ(t.byte[b][0] - t.command[b], kFirstByte) << "block " << b;
      for (size_t i = 1; i < t.byte[b].size(); i++)
        ASSERT_EQ(t.byte[b][i] - t.byte[b][i - 1], i == 256 ? c.page_step : kByte) << "block " << b << " byte " << i;
      EXPECT_EQ(t.command[b + 1] - t.byte[b].back(), kNextCommand) << "block " << b;
    }
    EXPECT_EQ(t.program - t.command[2], kJump);
    for (size_t i = 0; i < data.size(); i++) ASSERT_EQ(apu->ram[c.dest + i], data[i]) << "byte " << i;
  }
}

TEST_F(BootUpload, HighLevelStepsSpeakTheSameHandshake) {
  EXPECT_FALSE(apu_waitForTransferReady(apu, 1, 0x07, 0)) << "not ready right after reset";
  EXPECT_EQ(apu->in_ports[1], 0x07) << "the value is presented while waiting";
  ASSERT_TRUE(apu_waitForTransferReady(apu, 1, 0x07, 100000));
  for (size_t i = 0; i < kMarker.size(); i++) apu->ram[0x0600 + i] = kMarker[i];
  ASSERT_TRUE(apu_finishHleTransfer(apu, 0x0600, 100000));
  for (int p = 0; p < 4; p++) EXPECT_EQ(apu->in_ports[p], 0) << "port " << p;
  run(200);
  EXPECT_EQ(apu->out_ports[2], 0x5A);
}

TEST_F(BootUpload, FinishFailsWhenNothingAnswers) {
  apu->rom_readable = 0;
  apu->ram[0x0200] = 0x2F;  // BRA *
  apu->ram[0x0201] = 0xFE;
  apu->spc->pc = 0x0200;
  EXPECT_FALSE(apu_finishHleTransfer(apu, 0x1234, 5000));
  EXPECT_EQ(apu->in_ports[0], 0xCC) << "ports are left as they are";
  EXPECT_EQ(apu->in_ports[2], 0x34);
}

}  // namespace
