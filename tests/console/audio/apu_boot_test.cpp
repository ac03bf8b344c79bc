// The boot program's upload handshake, driven from the game-CPU side the
// way a game's sound loader does it, and the high-level upload steps.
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
