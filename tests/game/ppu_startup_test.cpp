// PPU and HDMA register start-up: against their listings (with a yield at
// every block) and by the register writes they make.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/game/listings_g7.h"

namespace gamekit {
namespace {

// Six channels of eight registers take 48 bytes. The step of 5 is odd, so no value repeats even
// where the sum wraps past $FF, and a byte sent to the wrong register shows.
std::vector<uint8_t> channel_table() {
  std::vector<uint8_t> t(48);
  for (int i = 0; i < 48; i++) t[i] = (uint8_t)(0x31 + 5 * i);
  return t;
}

class PpuStartupTest : public GameKitTest {
 protected:
  void SetUp() override { g7::place_ppu_startup(*this, channel_table()); }

  // The caller's data bank; dp $00-$01 and $D0 hold stale bytes.
  static Case call(uint32_t routine, uint8_t db) {
    // The data bank is a separate argument so that a case can run code from one bank and reach the
    // registers through another.
    return Case{routine, 2, [=](CpuState *cpu) {
                  cpu->db = db;
                  cpu->a = 0x1234;
                  put16(0x0000, 0xBEEF);
                  put8(0x00D0, 0x02);
                }};
  }

  // The routine's writes (bank-relative address, byte) in order, without
  // the caller's return frame; dp writes appear as addresses below $0100.
  static std::vector<Event> own_writes(const Outcome &o) {
    std::vector<Event> w;
    // The full 24-bit address is compared, so just $0100 to $1FFF of bank $00 is dropped, where
    // the stack lies; registers in either bank and the direct page stay.
    for (const Event &e : o.writes())
      if (!(e.addr >= 0x000100 && e.addr < 0x002000)) w.push_back(e);
    return w;
  }
  static std::vector<std::pair<uint16_t, uint8_t>> byte_writes(const Outcome &o) {
    std::vector<std::pair<uint16_t, uint8_t>> w;
    for (const Event &e : own_writes(o)) {
      // A 16-bit store fails here instead of passing with its upper byte cut off by the cast.
      EXPECT_EQ(e.kind, Ev::kWrite8) << describe(e);
      w.emplace_back((uint16_t)e.addr, (uint8_t)e.value);
    }
    return w;
  }
};

TEST_F(PpuStartupTest, AgreeWithTheirListings) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const uint32_t b = (uint32_t)bank << 16;
    EXPECT_EQ(differential(call(b | 0xE50D, bank)), in_bank(bank, {0xE50D, 0xE50D}));

    // Entry and first block, then per channel one head, eight byte passes and one tail, then the
    // exit: 2 + 6 * 10 + 1 = 63 addresses.
    std::vector<uint16_t> blocks = {0xF7F5, 0xF7F5};
    for (int ch = 0; ch < 6; ch++) {
      blocks.push_back(0xF800);
      for (int k = 0; k < 8; k++) blocks.push_back(0xF804);
      blocks.push_back(0xF80D);
    }
    blocks.push_back(0xF815);
    EXPECT_EQ(differential(call(b | 0xF7F5, bank)), in_bank(bank, blocks));
  }
}

TEST_F(PpuStartupTest, ScreenRegistersAndInterruptsOff) {
  const Outcome o = run(call(0x81E50D, 0x80), Path::kTranslated);
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x2101, 0x02}, {0x2107, 0x00}, {0x2108, 0x7B}, {0x2109, 0x7B}, {0x210A, 0x7B}, {0x210B, 0x70},
      {0x210C, 0x77}, {0x211A, 0xC0}, {0x212C, 0x10}, {0x212E, 0x10}, {0x212D, 0x00}, {0x212F, 0x00},
      {0x2131, 0x00}, {0x2133, 0x00}, {0x4207, 0x00}, {0x4208, 0x00}, {0x4209, 0x00}, {0x420A, 0x00},
      {0x4200, 0x00}, {0x00D0, 0x00}, {0x420B, 0x00}, {0x420C, 0x00}};
  EXPECT_EQ(byte_writes(o), want);
  // Registers through the caller's bank, the state byte in bank $00.
  for (const Event &e : own_writes(o)) EXPECT_EQ(e.addr >> 16, (uint16_t)e.addr < 0x2100 ? 0x00u : 0x80u);
  // Just the low byte of A changed: $12 is the caller's, and $10 is still there although zeros
  // were written after it.
  EXPECT_EQ(o.cpu.a, 0x1210);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.db, 0x80);
}

TEST_F(PpuStartupTest, ChannelsOneToSixFromTheTableSixFirst) {
  const std::vector<uint8_t> table = channel_table();
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Outcome o = run(call((uint32_t)bank << 16 | 0xF7F5, bank), Path::kTranslated);
    std::vector<std::pair<uint16_t, uint8_t>> want = {{0x0001, 0x43}};
    // Dp $00-$01 form a pointer whose high byte stays $43 while the low byte is n * 16. Channel 6
    // begins with $4367 from table[47], and channel 1 ends with $4310 from table[0].
    for (int n = 6; n >= 1; n--) {
      want.emplace_back(0x0000, (uint8_t)(n << 4));
      for (int k = 7; k >= 0; k--) want.emplace_back((uint16_t)(0x4300 + 16 * n + k), table[8 * (n - 1) + k]);
    }
    // 48 register bytes, channel 0 and HDMAEN untouched.
    EXPECT_EQ(byte_writes(o), want);
    for (int n = 1; n <= 6; n++)
      for (int k = 0; k < 8; k++)
        EXPECT_EQ(cpu_read8(&g_cpu, 0x00, (uint16_t)(0x4300 + 16 * n + k)), table[8 * (n - 1) + k]);
    EXPECT_EQ(o.ram[0x0000], 0x10);
    EXPECT_EQ(o.ram[0x0001], 0x43);
    EXPECT_EQ(o.ram[0x00D0], 0x02);
    EXPECT_EQ(o.cpu.x, 0x0000);
    // Y counts from 7 down to 0 and one step further, which is $FF in an 8-bit index register.
    EXPECT_EQ(o.cpu.y, 0x00FF);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
  }
}

}  // namespace
}  // namespace gamekit
