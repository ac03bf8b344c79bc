// Multitaps on either or both ports: connected slots, the slot pairs behind
// each I/O line for serial and automatic reading, and the SNES_MULTITAP
// setting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/joypad.h"
#include "console/snes/snes.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

// Bit i moves to bit 15 - i, turning serial order, where bit 0 comes out first, into the order of
// the automatic-read registers. 0x911 has bits 0, 4, 8 and 11 set, so it becomes 0x8890.
uint16_t reversed(uint16_t w) {
  uint16_t r = 0;
  for (int i = 0; i < 16; i++)
    if (w >> i & 1) r |= (uint16_t)(1 << (15 - i));
  return r;
}

// A distinct 12-bit word per slot.
uint16_t slot_word(int slot) { return (uint16_t)((0x111 * (slot + 1)) ^ (0x800 >> slot)) & 0xFFF; }

// The multitap setting and the pad slots are global, not part of snes, so they outlive a test even
// though each test gets a fresh, zeroed console. That is why both SetUp and TearDown go back to
// two plain ports.
class MultitapTest : public testing::Test {
 protected:
  void SetUp() override { configure(false, false); }
  void TearDown() override { configure(false, false); }
  // The order matters: the reset keeps the multitaps but clears the pads, so the taps go in before
  // it and the slot words after it. A hand-made change to a connected flag has to follow this
  // call, because the reset works the flags out again.
  void configure(bool p1, bool p2) {
    joypad_set_multitap(0, p1);
    joypad_set_multitap(1, p2);
    joypad_reset_state();
    for (int s = 0; s < 8; s++) joypad_set_pad(s, slot_word(s));
  }
  Snes snes{};
};

TEST_F(MultitapTest, ConnectedSlotsAndSeats) {
  struct Case {
    bool p1, p2;
    // Two plain ports seat one player each, and a tap turns one seat into four: 2, 2 + 3 = 5, 2 +
    // 3 + 3 = 8.
    int seats;
  } cases[] = {{false, false, 2}, {true, false, 5}, {false, true, 5}, {true, true, 8}};
  for (const Case &c : cases) {
    configure(c.p1, c.p2);
    EXPECT_EQ(joypad_player_count(), c.seats);
    for (int s = 0; s < 8; s++) EXPECT_EQ(joypad_get_connected(s), s < c.seats) << "slot " << s;
    EXPECT_EQ(joypad_get_multitap(0), c.p1);
    EXPECT_EQ(joypad_get_multitap(1), c.p2);
  }
}

TEST_F(MultitapTest, ConnectedIsRecomputedOnlyOnAChange) {
  // Slot 7 is not connected with two plain ports, so this flag is a marker that a recomputation
  // would wipe.
  joypad_set_connected(7, true);
  joypad_set_multitap(0, false);  // no change
  EXPECT_TRUE(joypad_get_connected(7));
  joypad_set_multitap(0, true);
  // One tap gives five seats, slots 0 to 4, so the recomputation drops the marker and connects
  // slot 4.
  EXPECT_FALSE(joypad_get_connected(7));
  EXPECT_TRUE(joypad_get_connected(4));
}

// Serial reading: the pair of slots behind a multitap port for each line
// state; a plain port keeps a single slot.
TEST_F(MultitapTest, SerialSlotsBehindEachPortAndLine) {
  struct Case {
    bool p1, p2;
    int port;
    bool line_high;
    // Slots are numbered straight through the ports. A tap on port 1 takes 0-3 and leaves 4 to a
    // plain port 2; a plain port 1 takes only 0, so a tap on port 2 holds 1-4.
    int first, second;  // second -1: plain port
  } cases[] = {
      {true, false, 0, true, 0, 1},   {true, false, 0, false, 2, 3},  {true, false, 1, true, 4, -1},
      {false, true, 0, true, 0, -1},  {false, true, 1, true, 1, 2},   {false, true, 1, false, 3, 4},
      {true, true, 1, true, 4, 5},    {true, true, 1, false, 6, 7},   {true, true, 0, false, 2, 3},
  };
  for (const Case &c : cases) {
    configure(c.p1, c.p2);
    // Bit 6 drives the line of port 1 and bit 7 that of port 2. Only the line of the port being
    // read is raised.
    uint8_t wrio = c.line_high ? (c.port == 0 ? 0x40 : 0x80) : 0x00;
    joypad_write_iobit(&snes, wrio);
    // snes.input_pad is zero here, so the words read below can only come from the slots, even on
    // the plain port beside a tap.
    joypad_write_strobe(&snes, 1);
    // While strobed, a tap answers 2 whatever its pads hold, and a plain port gives bit 0 of its
    // slot.
    EXPECT_EQ(joypad_read_port(&snes, c.port), c.second < 0 ? (slot_word(c.first) & 1) : 2)
        << "strobed, port " << c.port;
    joypad_write_strobe(&snes, 0);
    for (int n = 0; n < 16; n++) {
      int expected = slot_word(c.first) >> n & 1;
      // The second slot of the pair arrives on data bit 1. With slots 0 (0x911) and 1 (0x622),
      // read 0 gives 1 and read 1 gives 2.
      if (c.second >= 0) expected |= (slot_word(c.second) >> n & 1) << 1;
      ASSERT_EQ(joypad_read_port(&snes, c.port), expected)
          << "taps " << c.p1 << c.p2 << " port " << c.port << " line " << c.line_high << " read " << n;
    }
    // Read 17 reports the pads' presence on a multitap, then 1s.
    int presence = c.second >= 0 ? 3 : 1;
    EXPECT_EQ(joypad_read_port(&snes, c.port), presence);
    EXPECT_EQ(joypad_read_port(&snes, c.port), c.second >= 0 ? 3 : 1);
  }
}

TEST_F(MultitapTest, EachLineStateKeepsItsOwnPosition) {
  configure(true, false);
  joypad_write_strobe(&snes, 1);
  joypad_write_strobe(&snes, 0);
  joypad_write_iobit(&snes, 0x40);
  // Moves the high-line pair, slots 0 and 1, on to bit 5 and leaves the low-line pair unread.
  for (int n = 0; n < 5; n++) joypad_read_port(&snes, 0);
  joypad_write_iobit(&snes, 0x00);
  EXPECT_EQ(joypad_read_port(&snes, 0), (slot_word(2) & 1) | (slot_word(3) & 1) << 1) << "low line starts at bit 0";
  joypad_write_iobit(&snes, 0x40);
  // Bit 5 is 0 in slot 0 and 1 in slot 1, so this gives 2. A position shared by both line states
  // would stand at bit 6 by now and give 0.
  EXPECT_EQ(joypad_read_port(&snes, 0), (slot_word(0) >> 5 & 1) | (slot_word(1) >> 5 & 1) << 1);
}

TEST_F(MultitapTest, PresenceBitsFollowConnected) {
  configure(true, false);
  // Slot 1 is the second pad of the high-line pair, so its absence must clear bit 1 of the
  // presence read: 1 instead of 3.
  joypad_set_connected(1, false);
  joypad_write_iobit(&snes, 0x40);
  joypad_write_strobe(&snes, 1);
  joypad_write_strobe(&snes, 0);
  // The 16 button reads are thrown away, because presence only shows on the read after them.
  for (int n = 0; n < 16; n++) joypad_read_port(&snes, 0);
  EXPECT_EQ(joypad_read_port(&snes, 0), 1);
}

TEST_F(MultitapTest, StrobeDoesNotOverwriteMultitapPadsFromTheConsole) {
  configure(true, false);
  // This differs from slot 0's word, 0x911. Without taps a strobe copies input_pad into the pads;
  // with a tap it must leave the slots alone.
  snes.input_pad[0] = 0xFFF;
  joypad_write_strobe(&snes, 1);
  joypad_write_strobe(&snes, 0);
  EXPECT_EQ(g_jp.latched[0], slot_word(0));
}

TEST_F(MultitapTest, AutoReadSlotTable) {
  struct Case {
    bool p1, p2;
    uint8_t wrio;
    // The first two words are data bit 0 of ports 1 and 2, the last two are data bit 1. With wrio
    // 0x40 and both taps, port 1 is high (slots 0 and 1) and port 2 low (6 and 7), giving 0, 6, 1,
    // 7.
    int slots[4];  // $4218, $421A, $421C, $421E; -1 reads 0
  } cases[] = {
      {false, false, 0xC0, {0, 1, -1, -1}},
      {true, false, 0xC0, {0, 4, 1, -1}},
      {true, false, 0x00, {2, 4, 3, -1}},
      {false, true, 0xC0, {0, 1, -1, 2}},
      {false, true, 0x00, {0, 3, -1, 4}},
      {true, true, 0xC0, {0, 4, 1, 5}},
      {true, true, 0x00, {2, 6, 3, 7}},
      {true, true, 0x40, {0, 6, 1, 7}},
  };
  for (const Case &c : cases) {
    configure(c.p1, c.p2);
    // With two plain ports the automatic read takes its words from the console, so they have to be
    // placed there too.
    if (!c.p1 && !c.p2) {
      snes.input_pad[0] = slot_word(0);
      snes.input_pad[1] = slot_word(1);
    }
    joypad_write_iobit(&snes, c.wrio);
    bool any = c.p1 || c.p2;
    if (any) {
      // With a tap the registers hold the last automatic read, which the reset in configure has
      // cleared. Without one they follow the live buttons, so this check would not apply.
      EXPECT_EQ(joypad_auto_read_reg_addr(&snes, 0x4219), 0) << "0 until the first automatic read";
    }
    joypad_auto_read(&snes);
    for (int r = 0; r < 4; r++) {
      uint16_t expected = c.slots[r] < 0 ? 0 : reversed(slot_word(c.slots[r]));
      EXPECT_EQ(g_jp.auto_read[r], expected) << "taps " << c.p1 << c.p2 << " wrio " << std::hex << (int)c.wrio
                                             << " word " << r;
      if (any) {
        // Each word sits low byte first. Slot 0 reads 0x8890 as a register word, so $4218 gives
        // 0x90 and $4219 gives 0x88.
        EXPECT_EQ(joypad_auto_read_reg_addr(&snes, (uint16_t)(0x4218 + 2 * r)), expected & 0xFF);
        EXPECT_EQ(joypad_auto_read_reg_addr(&snes, (uint16_t)(0x4219 + 2 * r)), expected >> 8);
      }
    }
  }
}

TEST_F(MultitapTest, AutoReadMarksTheUsedLinesRead) {
  configure(true, false);
  joypad_write_iobit(&snes, 0x00);  // port 1 line low
  joypad_auto_read(&snes);
  // Entries 0 and 1 count port 1 with its line high and low. The high line was not in use, so its
  // position stays at the start.
  EXPECT_EQ(g_jp.serial_count[0], 0);
  EXPECT_EQ(g_jp.serial_count[1], 16);
  EXPECT_EQ(g_jp.serial_count[2], 16);  // plain port 2
  // The automatic read used up the 16 button bits of slots 2 and 3, so the next serial read is
  // already the presence read, with both pads there.
  EXPECT_EQ(joypad_read_port(&snes, 0), 3);
}

struct SettingCase {
  // A row pairs the setting with the return value, the resulting taps and the exact text expected
  // on stderr. The empty string returns false too, but prints nothing.
  const char *value;
  bool understood, p1, p2;
  const char *line;
};

TEST_F(MultitapTest, MultitapSetting) {
  const SettingCase cases[] = {
      {"port1", true, true, false, "quellforge: multitap port1=1 port2=0 (5 seats)\n"},
      {"1", true, true, false, "quellforge: multitap port1=1 port2=0 (5 seats)\n"},
      {"port2", true, false, true, "quellforge: multitap port1=0 port2=1 (5 seats)\n"},
      {"2", true, false, true, "quellforge: multitap port1=0 port2=1 (5 seats)\n"},
      {"both", true, true, true, "quellforge: multitap port1=1 port2=1 (8 seats)\n"},
      {"8", true, true, true, "quellforge: multitap port1=1 port2=1 (8 seats)\n"},
      {"off", true, false, false, "quellforge: multitap port1=0 port2=0 (2 seats)\n"},
      {"none", true, false, false, "quellforge: multitap port1=0 port2=0 (2 seats)\n"},
      {"0", true, false, false, "quellforge: multitap port1=0 port2=0 (2 seats)\n"},
      {"foo", false, false, false,
       "SNES_MULTITAP=foo not understood (expected port1, port2, both, or off) — ignoring\n"},
      {"Port1", false, false, false,
       "SNES_MULTITAP=Port1 not understood (expected port1, port2, both, or off) — ignoring\n"},
      {"", false, false, false, ""},
  };
  for (const SettingCase &c : cases) {
    // Starts each row with both taps off, so a rejected value must leave them off instead of
    // keeping the previous row's result.
    configure(false, false);
    // Declared inside the loop, so each row captures only its own message.
    testkit::CapturedOutput captured(testkit::kStderr);
    EXPECT_EQ(joypad_apply_multitap_setting(c.value), c.understood) << c.value;
    EXPECT_EQ(captured.err(), c.line) << c.value;
    EXPECT_EQ(joypad_get_multitap(0), c.p1) << c.value;
    EXPECT_EQ(joypad_get_multitap(1), c.p2) << c.value;
  }
  // A value that is not understood leaves an earlier setting alone.
  configure(true, false);
  testkit::CapturedOutput captured(testkit::kStderr);
  joypad_apply_multitap_setting("foo");
  captured.err();
  EXPECT_TRUE(joypad_get_multitap(0));
  EXPECT_FALSE(joypad_get_multitap(1));
}

TEST_F(MultitapTest, Port2SettingConnectsSlotsZeroToFour) {
  testkit::CapturedOutput captured(testkit::kStderr);
  joypad_apply_multitap_setting("port2");
  captured.err();
  // Slot 0 is the plain port 1 and slots 1-4 sit behind the tap, so the connected slots still run
  // without a gap.
  for (int s = 0; s < 8; s++) EXPECT_EQ(joypad_get_connected(s), s <= 4) << s;
}

// The environment is read on the first call only. Run in a fresh process so
// that no earlier call in this one has used up the first read.
TEST(MultitapEnvDeathTest, ReadOnceOnFirstUse) {
  // The threadsafe style starts the test program again for the child instead of only forking, so
  // the child does not inherit a first read already used up here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code is 0 only if both taps are on after the first call and still on after the
  // second, which sees "off". The anchored pattern also demands that the message is printed just
  // once. The changes to the environment stay in the child.
  EXPECT_EXIT(
      {
        setenv("SNES_MULTITAP", "both", 1);
        joypad_configure_multitap_from_env();
        bool first = joypad_get_multitap(0) && joypad_get_multitap(1);
        setenv("SNES_MULTITAP", "off", 1);
        joypad_configure_multitap_from_env();
        bool kept = joypad_get_multitap(0) && joypad_get_multitap(1);
        exit(first && kept ? 0 : 1);
      },
      testing::ExitedWithCode(0), "^quellforge: multitap port1=1 port2=1 \\(8 seats\\)\n$");
}

}  // namespace
