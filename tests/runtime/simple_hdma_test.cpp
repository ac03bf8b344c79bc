// Host-driven HDMA: table entries, repeat and non-repeat line counts,
// indirect data, address resolution and tables that leave memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/cart/cart.h"
#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "machine/session.h"
#include "runtime/cpu_bus.h"
#include "runtime/simple_hdma.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"

namespace {

// Steps host-driven HDMA line by line and judges the result by what arrives in the PPU's colour
// memory. Tests put a table in work RAM, or use the ROM table placed by SetUp, describe a channel
// with colour_channel(), pass it to SimpleHdma_Init and then call SimpleHdma_DoLine once per
// scanline. Work RAM and the CGRAM address start at zero, so colours() doubles as a count of
// finished transfers. A null ch.table marks a channel that has ended.
class SimpleHdmaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::CartBuilder cart = testkit::CartBuilder::lorom();
    // A ROM table at $01:8000: two one-line colour entries, then the end.
    cart.place(0x018000, {0x01, 0x11, 0x22, 0x01, 0x33, 0x44, 0x00});
    image_ = cart.build();
    RtlSessionReset();
    testkit::CapturedOutput captured;
    snes_ = SnesInit(image_.data(), (int32_t)image_.size());
    captured.err();
    captured.out();
    ASSERT_NE(snes_, nullptr);
    ASSERT_NE(g_ppu, nullptr);
    memset(g_ram, 0, sizeof g_ram);
    // colours() reads this address as a count, so it has to start at zero.
    ppu_write(g_ppu, 0x21, 0);  // CGRAM address 0
  }
  void TearDown() override {
    snes_free(g_snes);
    g_rom = nullptr;
  }

  // A channel writing colours ($2122, two bytes a line) from bank:addr.
  static DmaChannel colour_channel(uint8_t bank, uint16_t addr, bool indirect = false, uint8_t ind_bank = 0) {
    // Value-initialised, so register fields not set below are zero. Mode 2 sends two bytes to the
    // same register, which is how CGRAM takes a colour: low byte, then high byte.
    DmaChannel ch{};
    ch.hdma_active = true;
    ch.mode = 2;
    ch.b_adr = 0x22;
    ch.a_bank = bank;
    ch.a_adr = addr;
    ch.indirect = indirect;
    ch.ind_bank = ind_bank;
    return ch;
  }
  static void put(uint32_t wram, const std::vector<uint8_t> &bytes) {
    // The offset is linear over both banks: $7E:0000 is 0 and $7F:0000 is 0x10000. Nothing checks
    // the length, so offset plus size must stay within 0x20000.
    memcpy(g_ram + wram, bytes.data(), bytes.size());
  }
  // Colours written so far (the CGRAM address advances one per colour).
  static int colours() { return g_ppu->cgram_addr; }

  std::vector<uint8_t> image_;
  Snes *snes_ = nullptr;
};

TEST_F(SimpleHdmaTest, InitTurnsBeamHdmaOffAndCopiesTheRegisters) {
  // Checked first, because the flag seen after Init proves something only if it was clear before.
  ASSERT_EQ(g_snes->hdma_beam_disabled, 0);
  DmaChannel regs = colour_channel(0x7E, 0x0100, true, 0x7F);
  regs.mode = 6;
  SimpleHdmaChannel ch;
  SimpleHdma_Init(&ch, &regs);
  EXPECT_EQ(g_snes->hdma_beam_disabled, 1);
  EXPECT_EQ(ch.table, g_ram + 0x0100);
  EXPECT_EQ(ch.line_counter, 0);
  // The mode sits in the low bits and indirect addressing in bit 6, so mode 6 gives $46.
  EXPECT_EQ(ch.flags, 0x40 | 6);
  EXPECT_EQ(ch.b_adr, 0x22);
  EXPECT_EQ(ch.ind_bank, 0x7F);

  regs.hdma_active = false;
  SimpleHdma_Init(&ch, &regs);
  EXPECT_EQ(ch.table, nullptr);
  SimpleHdma_DoLine(&ch);  // a finished channel does nothing
  EXPECT_EQ(colours(), 0);
}

TEST_F(SimpleHdmaTest, NonRepeatEntryTransfersOnceAndSpansItsLines) {
  put(0x0100, {0x05, 0x1F, 0x00, 0x81, 0xE0, 0x03, 0x00});
  const DmaChannel regs = colour_channel(0x7E, 0x0100);
  SimpleHdmaChannel ch;
  SimpleHdma_Init(&ch, &regs);
  std::vector<int> per_line;
  for (int line = 0; line < 8; line++) {
    SimpleHdma_DoLine(&ch);
    per_line.push_back(colours());
  }
  // Five lines for $05 (one transfer), then $81 (one line, one transfer),
  // then the terminating zero.
  EXPECT_EQ(per_line, (std::vector<int>{1, 1, 1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(g_ppu->cgram[0], 0x001F);
  EXPECT_EQ(g_ppu->cgram[1], 0x03E0);
  EXPECT_EQ(ch.table, nullptr);
}

TEST_F(SimpleHdmaTest, RepeatEntryTransfersOnEveryLine) {
  // $83 is the repeat bit plus a count of 3, so three colours of two bytes each follow.
  put(0x0100, {0x83, 1, 0, 2, 0, 3, 0, 0x00});
  const DmaChannel regs = colour_channel(0x7E, 0x0100);
  SimpleHdmaChannel ch;
  SimpleHdma_Init(&ch, &regs);
  for (int line = 0; line < 3; line++) SimpleHdma_DoLine(&ch);
  EXPECT_EQ(colours(), 3);
  EXPECT_EQ(g_ppu->cgram[0], 1);
  EXPECT_EQ(g_ppu->cgram[1], 2);
  EXPECT_EQ(g_ppu->cgram[2], 3);
  // The count has run out, but the next entry is not read until the following line, so the channel
  // still looks active here.
  EXPECT_NE(ch.table, nullptr);
  SimpleHdma_DoLine(&ch);  // the zero entry
  EXPECT_EQ(ch.table, nullptr);
  EXPECT_EQ(colours(), 3);
}

TEST_F(SimpleHdmaTest, IndirectEntriesReadTheirDataFromTheIndirectBank) {
  put(0x0100, {0x01, 0x00, 0x02, 0x00});  // one line, data at $7F:0200
  // Offset 0x10200 is $7F:0200, where the table's pointer bytes 00 02 lead with indirect bank $7F.
  put(0x10200, {0x34, 0x12});
  const DmaChannel regs = colour_channel(0x7E, 0x0100, true, 0x7F);
  SimpleHdmaChannel ch;
  SimpleHdma_Init(&ch, &regs);
  SimpleHdma_DoLine(&ch);
  EXPECT_EQ(g_ppu->cgram[0], 0x1234 & 0x7FFF);
  // Both pointers moved on: the data by the two bytes sent, the table by its count byte and
  // two-byte pointer (0x0100 to 0x0103).
  EXPECT_EQ(ch.data, g_ram + 0x10202);
  EXPECT_EQ(ch.table, g_ram + 0x0103);
}

TEST_F(SimpleHdmaTest, AddressesResolveIntoWorkRamOrThroughTheRomMapping) {
  EXPECT_EQ(simple_hdma_resolve(0x7E, 0x1234), g_ram + 0x1234);
  EXPECT_EQ(simple_hdma_resolve(0x7F, 0x1234), g_ram + 0x11234);
  // Banks $00 and $80 see the first 8 KB of work RAM, up to $1FFF. $2000 is the first address past
  // that mirror, and bank $40 has no mirror even at $0010.
  EXPECT_EQ(simple_hdma_resolve(0x00, 0x1FFF), g_ram + 0x1FFF);
  EXPECT_EQ(simple_hdma_resolve(0x80, 0x0010), g_ram + 0x0010);
  EXPECT_EQ(simple_hdma_resolve(0x00, 0x2000), RomPtr(0x002000));
  EXPECT_NE(simple_hdma_resolve(0x00, 0x2000), g_ram + 0x2000);
  EXPECT_EQ(simple_hdma_resolve(0x40, 0x0010), RomPtr(0x400010));

  // A table in ROM steps like one in work RAM.
  const DmaChannel regs = colour_channel(0x01, 0x8000);
  SimpleHdmaChannel ch;
  SimpleHdma_Init(&ch, &regs);
  EXPECT_EQ(ch.table, RomPtr(0x018000));
  SimpleHdma_DoLine(&ch);
  SimpleHdma_DoLine(&ch);
  EXPECT_EQ(g_ppu->cgram[0], 0x2211);
  EXPECT_EQ(g_ppu->cgram[1], 0x4433);
  SimpleHdma_DoLine(&ch);
  EXPECT_EQ(ch.table, nullptr);
}

TEST_F(SimpleHdmaTest, TablesLeavingWorkRamStopTheChannel) {
  struct Case {
    const char *what;
    uint32_t table;  // offset in work RAM of the entry byte
    std::vector<uint8_t> bytes;
    bool indirect;
    int colours;
  };
  // Work RAM ends at offset 0x1FFFF. With the entry byte at 0x1FFFE a single byte is left, too few
  // for a colour or an indirect pointer.
  const Case cases[] = {
      {"entry byte is the last byte", 0x1FFFF, {0x01}, false, 0},
      {"data runs off after one byte", 0x1FFFE, {0x01, 0x55}, false, 0},
      {"indirect pointer cut off", 0x1FFFE, {0x01, 0x00}, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    memset(g_ram, 0, sizeof g_ram);
    ppu_write(g_ppu, 0x21, 0);
    put(c.table, c.bytes);
    // Turns the linear offset into an address in bank $7F: 0x1FFFE becomes $FFFE.
    const DmaChannel regs = colour_channel(0x7F, (uint16_t)(c.table - 0x10000), c.indirect, 0x7E);
    SimpleHdmaChannel ch;
    SimpleHdma_Init(&ch, &regs);
    SimpleHdma_DoLine(&ch);
    EXPECT_EQ(ch.table, nullptr);
    EXPECT_EQ(colours(), c.colours);
    SimpleHdma_DoLine(&ch);
    EXPECT_EQ(ch.table, nullptr);
  }

  // A direct-mode table whose next entry sits past the end.
  memset(g_ram, 0, sizeof g_ram);
  ppu_write(g_ppu, 0x21, 0);
  // The three bytes fill 0x1FFFD to 0x1FFFF exactly, so the first transfer completes and only the
  // next count byte would lie outside.
  put(0x1FFFD, {0x01, 0x0F, 0x00});
  const DmaChannel regs = colour_channel(0x7F, 0xFFFD);
  SimpleHdmaChannel ch;
  SimpleHdma_Init(&ch, &regs);
  SimpleHdma_DoLine(&ch);
  EXPECT_EQ(colours(), 1);
  EXPECT_EQ(g_ppu->cgram[0], 0x000F);
  SimpleHdma_DoLine(&ch);
  EXPECT_EQ(ch.table, nullptr);
}

}  // namespace
