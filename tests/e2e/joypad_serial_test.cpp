// The manual joypad reading cartridge (tests/e2e/joypad_serial.s) through
// the real frame driver: after the automatic read of each vertical blank,
// a strobe through $4016 latches both pads again and the serial reads give
// their buttons, four 0s and then 1s, frame after frame as the pads change.
#include <gtest/gtest.h>

#include <vector>

#include "e2e_console.h"

namespace {

class JoypadSerialCart : public e2e::ConsoleRun {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(boot("joypad_serial")); }

  std::vector<int> reads(uint32_t at) const { return std::vector<int>(g_ram + at, g_ram + at + 20); }
};

std::vector<int> serial_bits(uint16_t pad) {
  std::vector<int> bits;
  for (int i = 0; i < 20; i++) bits.push_back(i < 16 ? pad >> i & 1 : 1);
  return bits;
}

TEST_F(JoypadSerialCart, EachFrameReadsBothPadsAfterTheAutomaticRead) {
  // Player 1 in bits 0-11 of the pad word, player 2 in bits 12-23.
  const struct {
    uint16_t p1, p2;
  } frames[] = {
      {0x0000, 0x0000},
      {0x0A95, 0x0562},  // B Select Up Right X R / Y Start Down Left A L
      {0x0FFF & ~0x0030 & ~0x00C0, 0x0001},  // all but the directions / B
      {0x0800, 0x0F00},
  };
  run_frames(2);
  uint8_t count = g_ram[0x0012];
  ASSERT_GT(count, 0) << "the NMI handler never finished a read";
  for (const auto &f : frames) {
    SCOPED_TRACE(testing::Message() << std::hex << f.p1 << " " << f.p2);
    // The pads are stored when the frame begins; the read of its vertical
    // blank sees them.
    run_frame((uint32_t)f.p1 | (uint32_t)f.p2 << 12);
    EXPECT_EQ(g_ram[0x0012], (uint8_t)(count + 1));
    count = g_ram[0x0012];
    EXPECT_EQ(reads(0x0100), serial_bits(f.p1)) << "port 1";
    EXPECT_EQ(reads(0x0120), serial_bits(f.p2)) << "port 2";
  }
}

}  // namespace
