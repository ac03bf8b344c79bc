// Two plain pads: serial reading through $4016/$4017, the I/O line, the
// automatic read and its registers, the pad slots and the saved block.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/joypad.h"
#include "console/saveload.h"
#include "console/snes/snes.h"

namespace {

// The bit number is the serial position: read n after a strobe returns bit n, so B comes first.
// The register words hold the same buttons in reverse order.
constexpr uint16_t kB = 1 << 0, kY = 1 << 1, kSelect = 1 << 2, kStart = 1 << 3, kUp = 1 << 4, kRight = 1 << 7,
                   kA = 1 << 8, kL = 1 << 10, kR = 1 << 11;

uint16_t reversed(uint16_t w) {
  uint16_t r = 0;
  for (int i = 0; i < 16; i++)
    if (w >> i & 1) r |= (uint16_t)(1 << (15 - i));
  return r;
}

// With both ports plain, a strobe or an automatic read takes the buttons from snes.input_pad, so
// most tests write there and not to the slots. A test may leave a multitap on; the next SetUp
// removes it.
class JoypadTest : public testing::Test {
 protected:
  void SetUp() override {
    // The taps are switched off before the reset, which would otherwise keep them.
    joypad_set_multitap(0, false);
    joypad_set_multitap(1, false);
    joypad_reset_state();
  }
  // Both writes latch the pads, the second because the strobe is still on when it arrives. Only
  // after it do reads step through the bits.
  void strobe() {
    joypad_write_strobe(&snes, 1);
    joypad_write_strobe(&snes, 0);
  }
  // Reading uses the bits up: the port's position moves on by n, so a second call continues where
  // this one stopped.
  std::vector<int> read_bits(int port, int n) {
    std::vector<int> bits;
    for (int i = 0; i < n; i++) bits.push_back(joypad_read_port(&snes, port));
    return bits;
  }
  Snes snes{};
};

TEST_F(JoypadTest, SerialReadGivesButtonsThenZerosThenOnes) {
  const uint16_t words[2] = {kB | kStart | kRight | kA | kR, kY | kSelect | kUp | kL};
  snes.input_pad[0] = words[0];
  snes.input_pad[1] = words[1];
  strobe();
  for (int port = 0; port < 2; port++) {
    std::vector<int> bits = read_bits(port, 40);
    for (int i = 0; i < 12; i++) EXPECT_EQ(bits[i], words[port] >> i & 1) << "port " << port << " bit " << i;
    for (int i = 12; i < 16; i++) EXPECT_EQ(bits[i], 0) << "port " << port << " read " << i;
    for (int i = 16; i < 40; i++) EXPECT_EQ(bits[i], 1) << "port " << port << " read " << i;
    // This index stops at 16, while serial_count goes on counting the reads past the buttons.
    EXPECT_EQ(snes.serial_index[port], 16);
  }
  EXPECT_EQ(g_jp.serial_count[0], 40);
  // The position stops at 255 and keeps giving 1.
  for (int i = 0; i < 300; i++) joypad_read_port(&snes, 0);
  // 40 + 300 reads make 340. A byte that wrapped would show 84 here, and would have given the
  // button bits again on its way past 0.
  EXPECT_EQ(g_jp.serial_count[0], 255);
  EXPECT_EQ(joypad_read_port(&snes, 0), 1);
}

TEST_F(JoypadTest, LatchTakesTheWordsAtTheStrobe) {
  snes.input_pad[0] = kB | kY;
  joypad_write_strobe(&snes, 1);
  EXPECT_EQ(snes.serial_shift[0], kB | kY);
  // Still strobed: the next write (bit 0 clear) latches once more.
  snes.input_pad[0] = kA;
  joypad_write_strobe(&snes, 0);
  EXPECT_EQ(snes.strobe, 0);
  EXPECT_EQ(g_jp.latched[0], kA);
  // The strobe also copies the console's word into pad slot 0.
  EXPECT_EQ(g_jp.pad[0], kA);
  // Unstrobed writes of 0 latch nothing: later presses wait for a strobe.
  snes.input_pad[0] = kB;
  joypad_write_strobe(&snes, 0);
  // Nine reads reach bit 8, where A is. The latched word is still A alone, so bit 0 stays 0
  // although B is pressed now.
  std::vector<int> bits = read_bits(0, 9);
  EXPECT_EQ(bits[0], 0);
  EXPECT_EQ(bits[8], 1);
}

TEST_F(JoypadTest, WhileStrobedEveryReadReturnsTheLiveB) {
  joypad_write_strobe(&snes, 1);
  // A alone must read 0, since only bit 0 is visible while the strobe is on. The word changes
  // without another strobe write, so each read has to look at the live buttons.
  const uint16_t sequence[] = {kB, 0, kB | kA, kA, kB};
  for (uint16_t w : sequence) {
    snes.input_pad[0] = w;
    EXPECT_EQ(joypad_read_port(&snes, 0), w & kB ? 1 : 0);
  }
  EXPECT_EQ(g_jp.serial_count[0], 0) << "nothing advances while strobed";
  EXPECT_EQ(snes.serial_index[0], 0);
}

TEST_F(JoypadTest, SerialDataLineZeroOnly) {
  snes.input_pad[0] = kB;
  strobe();
  EXPECT_EQ(joypad_read_serial(&snes, 0), 1);
  // The second read gives Y, which is not pressed, so the first one moved the position on.
  EXPECT_EQ(joypad_read_serial(&snes, 0), 0);
  // A port number other than 0 or 1 reads as 0.
  EXPECT_EQ(joypad_read_port(&snes, 5), 0);
}

TEST_F(JoypadTest, IoLinesFollowWrio) {
  const struct {
    uint8_t written, read;
  } cases[] = {{0xC0, 0xC0}, {0x40, 0x40}, {0x80, 0x80}, {0x3F, 0x00}, {0xFF, 0xC0}};
  for (const auto &c : cases) {
    joypad_write_iobit(&snes, c.written);
    EXPECT_EQ(joypad_read_iobit(), c.read) << std::hex << (int)c.written;
  }
}

TEST_F(JoypadTest, AutoReadLatchesBothPadsAndEndsTheSerialStream) {
  snes.input_pad[0] = kB | kA;
  snes.input_pad[1] = kR | kUp;
  // No strobe comes first: the automatic read latches the pads itself.
  joypad_auto_read(&snes);
  EXPECT_EQ(g_jp.auto_read[0], reversed(kB | kA));
  // A literal beside the helper's result: B and A are bits 0 and 8, 0x0101, which land on bits 15
  // and 7.
  EXPECT_EQ(g_jp.auto_read[0], 0x8080);
  EXPECT_EQ(g_jp.auto_read[1], reversed(kR | kUp));
  // Words 2 and 3 belong to the second data line, which plain pads do not drive.
  EXPECT_EQ(g_jp.auto_read[2], 0);
  EXPECT_EQ(g_jp.auto_read[3], 0);
  EXPECT_EQ(g_jp.auto_read_valid, 1);
  EXPECT_EQ(snes.serial_shift[1], kR | kUp);
  EXPECT_EQ(snes.serial_index[0], 16);
  EXPECT_EQ(snes.serial_index[1], 16);
  // The serial stream continues after the 16 bits the automatic read took.
  EXPECT_EQ(joypad_read_port(&snes, 0), 1);
  EXPECT_EQ(joypad_read_port(&snes, 1), 1);
}

TEST_F(JoypadTest, AutoReadRegistersAreLiveWithoutMultitap) {
  // No automatic read has happened yet: the registers already show this
  // frame's buttons.
  struct Case {
    uint16_t pad0, pad1;
    // In the third row R, bit 11, lands on bit 4 of the first word, so $4218 is 0x10. Right, bit
    // 7, lands on bit 8 of the second word, so $421B is 0x01.
    uint8_t r4218, r4219, r421a, r421b;
  } cases[] = {
      {kB, 0, 0x00, 0x80, 0x00, 0x00},
      {kA, 0, 0x80, 0x00, 0x00, 0x00},
      {kR, kRight, 0x10, 0x00, 0x00, 0x01},
      {kB | kY | kSelect | kStart, kA | kL, 0x00, 0xF0, 0xA0, 0x00},
  };
  for (const Case &c : cases) {
    snes.input_pad[0] = c.pad0;
    snes.input_pad[1] = c.pad1;
    EXPECT_EQ(joypad_auto_read_reg_addr(&snes, 0x4218), c.r4218);
    EXPECT_EQ(joypad_auto_read_reg_addr(&snes, 0x4219), c.r4219);
    EXPECT_EQ(joypad_auto_read_reg_addr(&snes, 0x421A), c.r421a);
    EXPECT_EQ(joypad_auto_read_reg_addr(&snes, 0x421B), c.r421b);
    for (uint16_t a = 0x421C; a <= 0x421F; a++) EXPECT_EQ(joypad_auto_read_reg_addr(&snes, a), 0);
  }
  // The addresses just below and just above the register range read 0.
  EXPECT_EQ(joypad_auto_read_reg_addr(&snes, 0x4217), 0);
  EXPECT_EQ(joypad_auto_read_reg_addr(&snes, 0x4220), 0);
}

TEST_F(JoypadTest, AutoReadWordForms) {
  // Only the low 16 bits are reversed; the upper half passes through unchanged.
  EXPECT_EQ(joypad_auto_read_word(0x12340001u), 0x12348000u);
  EXPECT_EQ(joypad_auto_read_word(0x00000100u), 0x00000080u);
  // The flag picks the high byte of the reversed word. B and A together give 0x80 in both halves,
  // while Y alone becomes 0x4000 and so tells the halves apart.
  EXPECT_EQ(joypad_auto_read_reg(kB | kA, true), 0x80);
  EXPECT_EQ(joypad_auto_read_reg(kB | kA, false), 0x80);
  EXPECT_EQ(joypad_auto_read_reg(kY, true), 0x40);
  EXPECT_EQ(joypad_auto_read_reg(kY, false), 0x00);
}

TEST_F(JoypadTest, SlotsAreBoundedAndPadsTwelveBits) {
  joypad_set_pad(3, 0xFFFF);
  EXPECT_EQ(joypad_get_pad(3), 0x0FFF);
  // Writes outside slots 0-7 are dropped, and reads there give 0 or false.
  joypad_set_pad(8, 1);
  joypad_set_pad(-1, 1);
  EXPECT_EQ(joypad_get_pad(8), 0);
  EXPECT_EQ(joypad_get_pad(-1), 0);
  EXPECT_TRUE(joypad_get_connected(0));
  EXPECT_TRUE(joypad_get_connected(1));
  EXPECT_FALSE(joypad_get_connected(2));
  joypad_set_connected(6, true);
  EXPECT_TRUE(joypad_get_connected(6));
  joypad_set_connected(9, true);
  EXPECT_FALSE(joypad_get_connected(9));
  EXPECT_FALSE(joypad_get_multitap(2));
  // Slot 6 was marked connected above, yet the count stays at 2: it follows the multitaps, not the
  // connected flags.
  EXPECT_EQ(joypad_player_count(), 2);
}

TEST_F(JoypadTest, ResetClearsEverythingButTheMultitaps) {
  joypad_set_multitap(1, true);
  joypad_set_pad(0, kB);
  joypad_set_connected(7, true);
  joypad_write_iobit(&snes, 0xC0);
  snes.input_pad[0] = kA;
  joypad_auto_read(&snes);
  joypad_reset_state();
  uint64_t size = 0;
  const uint8_t *blob = joypad_state_blob(&size);
  ASSERT_EQ(size, 58u);
  Joypads expected{};
  expected.multitap[1] = 1;
  // A tap on port 2 means five seats, so the reset connects slots 0-4 again and drops the flag set
  // by hand on slot 7.
  for (int i = 0; i < 5; i++) expected.connected[i] = 1;
  EXPECT_EQ(memcmp(blob, &expected, sizeof(expected)), 0);
}

TEST_F(JoypadTest, SavedBlockRoundTrips) {
  joypad_set_pad(0, kB | kL);
  joypad_set_pad(1, kR);
  joypad_write_iobit(&snes, 0x40);
  strobe();
  // One read moves the serial position off zero, so the block holds a value that the reset below
  // would lose.
  joypad_read_port(&snes, 0);
  uint64_t size = 0;
  // The state is copied because the reset below changes it. Taking the range from two calls relies
  // on both returning the same pointer.
  std::vector<uint8_t> before(joypad_state_blob(&size), joypad_state_blob(&size) + 58);

  std::vector<uint8_t> block(58);
  MemorySaveLoadStream save;
  // The last argument sets the direction, true to save and false to load; joypad_saveload serves
  // both.
  memory_sli_init(&save, block.data(), block.size(), true);
  joypad_saveload(&save.s);
  ASSERT_FALSE(save.error);
  EXPECT_EQ(block, before);

  // Clears the state first, so that it can match the earlier copy only if the load really restores
  // it.
  joypad_reset_state();
  MemorySaveLoadStream load;
  memory_sli_init(&load, block.data(), block.size(), false);
  joypad_saveload(&load.s);
  ASSERT_FALSE(load.error);
  // The load must use up the whole block, no more and no less.
  EXPECT_EQ(load.position, 58u);
  std::vector<uint8_t> after(joypad_state_blob(&size), joypad_state_blob(&size) + 58);
  EXPECT_EQ(after, before);
}

}  // namespace
