// DMA unit on its own: channel registers, reset, arming, the not-ROM
// report and the save block. Transfers through the console bus are in
// dma_transfer_test.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "console/cart/cart.h"
#include "console/dma/dma.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "support/captured_output.h"

namespace {

// Drives a Dma record directly through its register, arming, stepping and save calls, with only a
// zeroed Snes and Cart behind it. The fixture hands every test a unit that has just been reset, so
// registers a test does not write still read $FF. The save tests share one path: fill_channels
// gives the fields recognisable values, save_dma turns them into bytes, a load puts those bytes
// into a unit, and expect_same_channels compares the two. The not-ROM report remembers, outside
// the Dma record, that it was given, so its tests use a fresh process or call dma_unit_reset.
class DmaUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&snes, 0, sizeof snes);
    memset(&cart, 0, sizeof cart);
    // Arming looks up the cartridge kind through this pointer, so a test may still set cart.kind
    // after SetUp and have it count.
    snes.cart = &cart;
    dma = dma_init(&snes);
    ASSERT_NE(dma, nullptr);
    dma_reset(dma);
  }
  void TearDown() override { dma_free(dma); }

  // The unit keeps a pointer to this member, so it has to stay in place until TearDown has freed
  // the unit.
  Snes snes;
  Cart cart;
  Dma *dma = nullptr;
};

TEST_F(DmaUnitTest, InitIsZeroedResetGivesAllOnes) {
  Dma *fresh = dma_init(&snes);
  EXPECT_EQ(fresh->snes, &snes);
  EXPECT_EQ(dma_read(fresh, 0x4300), 0x00);
  dma_free(fresh);

  // Reset leaves none of these values behind, so a field it forgot to clear would show below.
  dma->dma_wait = 40;
  dma->dma_busy = 1;
  dma->hdma_init_pending = 0xFF;
  // The setter keeps the channel's own flag and its bit in hdma_on together: channel 3 gives 1 <<
  // 3 = 0x08.
  dma_set_hdma_active(dma, 3, true);
  EXPECT_EQ(dma->hdma_on, 0x08);
  dma_reset(dma);
  EXPECT_EQ(dma->snes, &snes);
  EXPECT_EQ(dma->dma_wait, 0);
  EXPECT_EQ(dma->dma_busy, 0);
  EXPECT_EQ(dma->hdma_init_pending, 0);
  EXPECT_EQ(dma->hdma_on, 0);
  for (int c = 0; c < 8; c++) {
    const uint16_t base = (uint16_t)(0x4300 | c << 4);
    for (int r = 0; r <= 0xB; r++) EXPECT_EQ(dma_read(dma, base + r), 0xFF) << c << "/" << r;
    EXPECT_EQ(dma_read(dma, base + 0xF), 0xFF);
    EXPECT_FALSE(dma->channel[c].hdma_active);
    // The control byte is all ones after reset, and its low three bits are the mode.
    EXPECT_EQ(dma->channel[c].mode, 7);
  }
}

TEST_F(DmaUnitTest, RegistersMapToChannelFields) {
  const struct { uint8_t reg, val; } writes[] = {
      {0x0, 0x00}, {0x1, 0x18}, {0x2, 0x34}, {0x3, 0x12}, {0x4, 0x7E}, {0x5, 0x00}, {0x6, 0x08},
      {0x7, 0x7F}, {0x8, 0xCD}, {0x9, 0xAB}, {0xA, 0x85}, {0xB, 0x11},
  };
  // Bits 4-6 of the address pick the channel, so $435x is channel 5. Word fields are filled low
  // byte first: $34 to register 2 and $12 to register 3 make a_adr $1234.
  for (auto w : writes) dma_write(dma, 0x4350 + w.reg, w.val);
  const DmaChannel &ch = dma->channel[5];
  EXPECT_EQ(ch.b_adr, 0x18);
  EXPECT_EQ(ch.a_adr, 0x1234);
  EXPECT_EQ(ch.a_bank, 0x7E);
  EXPECT_EQ(ch.size, 0x0800);
  EXPECT_EQ(ch.ind_bank, 0x7F);
  EXPECT_EQ(ch.table_adr, 0xABCD);
  EXPECT_EQ(ch.rep_count, 0x85);
  EXPECT_EQ(ch.spare_reg, 0x11);
  for (auto w : writes) EXPECT_EQ(dma_read(dma, 0x4350 + w.reg), w.val) << int(w.reg);
  // Other channels are untouched.
  EXPECT_EQ(dma_read(dma, 0x4341), 0xFF);
  // Channels 4 and 6 are the neighbours, where a slip in the channel decoding would most likely
  // land.
  EXPECT_EQ(dma_read(dma, 0x4361), 0xFF);
}

// The single-bit rows tie each flag to its own bit, and $87 shows that bit 7 stays out of the
// three-bit mode. The read at the end has to put the byte together again from the split fields, so
// the spare bit must be kept too.
TEST_F(DmaUnitTest, ControlByteSplitsIntoFlags) {
  const struct { uint8_t val; uint8_t mode; bool fixed, dec, spare, ind, from_b; } cases[] = {
      {0x00, 0, false, false, false, false, false}, {0x01, 1, false, false, false, false, false},
      {0x08, 0, true, false, false, false, false},  {0x10, 0, false, true, false, false, false},
      {0x20, 0, false, false, true, false, false},  {0x40, 0, false, false, false, true, false},
      {0x87, 7, false, false, false, false, true},  {0xFF, 7, true, true, true, true, true},
  };
  for (auto c : cases) {
    dma_write(dma, 0x4370, c.val);
    const DmaChannel &ch = dma->channel[7];
    EXPECT_EQ(ch.mode, c.mode) << int(c.val);
    EXPECT_EQ(ch.fixed, c.fixed) << int(c.val);
    EXPECT_EQ(ch.decrement, c.dec) << int(c.val);
    EXPECT_EQ(ch.spare_bit, c.spare) << int(c.val);
    EXPECT_EQ(ch.indirect, c.ind) << int(c.val);
    EXPECT_EQ(ch.from_b, c.from_b) << int(c.val);
    EXPECT_EQ(dma_read(dma, 0x4370), c.val);
  }
}

TEST_F(DmaUnitTest, SpareRegisterIsSharedAndGapsReadZero) {
  dma_write(dma, 0x431B, 0x42);
  EXPECT_EQ(dma_read(dma, 0x431F), 0x42);
  dma_write(dma, 0x431F, 0x24);
  EXPECT_EQ(dma_read(dma, 0x431B), 0x24);
  // Comparing the whole record catches a gap write that lands in some other field, which reading
  // the gap back would not show.
  Dma before = *dma;
  for (uint16_t r : {0x431C, 0x431D, 0x431E}) {
    dma_write(dma, r, 0x99);
    EXPECT_EQ(dma_read(dma, r), 0) << r;
  }
  EXPECT_EQ(memcmp(&before, dma, sizeof(Dma)), 0);
}

TEST_F(DmaUnitTest, GeneralArmingSetsActiveChannelsAndWait) {
  // Channel 0 is outside the mask $82, so this stale flag shows that arming replaces the active
  // set and does not add to it.
  dma->channel[0].dma_active = true;
  dma_startDma(dma, 0x82, false);
  for (int c = 0; c < 8; c++) EXPECT_EQ(dma->channel[c].dma_active, c == 1 || c == 7) << c;
  EXPECT_EQ(dma->dma_busy, 1);
  EXPECT_EQ(dma->dma_wait, 16);

  // An empty mask ends the busy state but neither adds to the idle count nor clears it. The 16
  // left over does not keep dma_cycle going, because busy is 0.
  dma_startDma(dma, 0x00, false);
  for (int c = 0; c < 8; c++) EXPECT_FALSE(dma->channel[c].dma_active);
  EXPECT_EQ(dma->dma_busy, 0);
  EXPECT_EQ(dma->dma_wait, 16);
  EXPECT_FALSE(dma_cycle(dma));
}

TEST_F(DmaUnitTest, HdmaEnableMarksOnlyNewlyEnabledChannels) {
  dma_startDma(dma, 0x05, true);
  EXPECT_EQ(dma->hdma_init_pending, 0x05);
  EXPECT_TRUE(dma->channel[0].hdma_active);
  EXPECT_TRUE(dma->channel[2].hdma_active);
  EXPECT_EQ(dma->hdma_on, 0x05);
  dma->hdma_init_pending = 0;  // channels started
  dma_startDma(dma, 0x06, true);  // 2 stays on, 1 is new, 0 goes off
  // Only bits that were off before count as new: 0x06 & ~0x05 = 0x02. Channel 2 was on already, so
  // its start is not requested a second time.
  EXPECT_EQ(dma->hdma_init_pending, 0x02);
  EXPECT_FALSE(dma->channel[0].hdma_active);
  EXPECT_EQ(dma->hdma_on, 0x06);
  dma_startDma(dma, 0x04, true);  // switching 1 off drops its pending start
  EXPECT_EQ(dma->hdma_init_pending, 0x00);
  EXPECT_EQ(dma->hdma_on, 0x04);
  EXPECT_EQ(dma->dma_busy, 0);
}

TEST_F(DmaUnitTest, PendingMaskAccessors) {
  // The mask has one bit per channel, so anything above bit 7 is dropped: 0x1A5 becomes 0xA5. With
  // a null unit the getter gives 0 and the setter does nothing.
  dma_hdma_pending_init_set(dma, 0x1A5);
  EXPECT_EQ(dma->hdma_init_pending, 0xA5);
  EXPECT_EQ(dma_hdma_pending_init_get(dma), 0xA5);
  EXPECT_EQ(dma_hdma_pending_init_get(nullptr), 0);
  dma_hdma_pending_init_set(nullptr, 1);
}

// An address is off the map when the board is a LoROM kind, the bank is $80 or above, the address
// is below $8000 and the A bus is the source. The rows that expect false each break one of these
// conditions, or use a board of another kind.
TEST(DmaOffmap, OnlyLoRomLowHalvesOfHighBanks) {
  const struct { int kind; bool from_b; uint8_t bank; uint16_t adr; bool offmap; } cases[] = {
      {kCartLoRom, false, 0x80, 0x0000, true},    {kCartDspLoRom, false, 0xFF, 0x7FFF, true},
      {kCartLoRom, false, 0x80, 0x8000, false},   {kCartLoRom, false, 0x7F, 0x0000, false},
      {kCartLoRom, true, 0x80, 0x0000, false},    {kCartHiRom, false, 0x80, 0x0000, false},
      {kCartDspHiRom, false, 0xC0, 0x0000, false}, {kCartNone, false, 0x80, 0x0000, false},
  };
  for (auto c : cases)
    EXPECT_EQ(dma_source_is_offmap(c.kind, c.from_b, c.bank, c.adr), c.offmap)
        << c.kind << " " << c.from_b << " " << int(c.bank) << ":" << c.adr;
}

TEST_F(DmaUnitTest, HdmaTimeEstimate) {
  EXPECT_EQ(dma_hdmaMasterEstimate(dma), 0u);
  dma_write(dma, 0x4300, 0x00);  // mode 0
  dma_write(dma, 0x4330, 0x43);  // mode 3, indirect
  dma_startDma(dma, 0x09, true);
  // Each enabled channel costs 8 per line plus 8 per byte moved, and an indirect one 16 more. Mode
  // 0 moves one byte, 8 + 8 = 16; mode 3 moves four, 8 + 32 + 16 = 56. That makes 4160 + 224 * 72
  // = 20288. With no channel enabled the estimate is 0, without the fixed part.
  EXPECT_EQ(dma_hdmaMasterEstimate(dma), 4160u + 224u * ((8 + 8) + (8 + 32 + 16)));
}

// The report is printed once per run, so it is checked in a fresh process.
void arm_twice_and_exit_with_report_check() {
  Snes snes{};
  Cart cart{};
  cart.kind = kCartDspLoRom;
  snes.cart = &cart;
  Dma *dma = dma_init(&snes);
  dma_reset(dma);
  // Channel 1 reads from ROM; channel 2 from B; channel 3 is off the map.
  auto arm = [&](int c, uint8_t b_adr, uint8_t bank, uint16_t adr, uint16_t size, bool from_b) {
    DmaChannel &ch = dma->channel[c];
    // Clears the all-ones state left by reset, so that only the fields set below count.
    ch = DmaChannel{};
    ch.b_adr = b_adr;
    ch.a_bank = bank;
    ch.a_adr = adr;
    ch.size = size;
    ch.from_b = from_b;
  };
  arm(1, 0x18, 0x80, 0x8000, 1, false);
  arm(2, 0x18, 0x80, 0x0000, 1, true);
  arm(3, 0x22, 0x81, 0x1234, 0x200, false);
  // This source is off the map as well, yet the expected text names channel 3 alone: the report
  // stops at the first such channel.
  arm(4, 0x18, 0x82, 0x0000, 5, false);
  testkit::CapturedOutput captured(testkit::kStderr);
  dma_startDma(dma, 0x1E, false);
  // The same start again must print nothing more, since the text compared below holds a single
  // line.
  dma_startDma(dma, 0x1E, false);
  std::string err = captured.err();
  bool ok = err == "[dma] channel 3 armed from $81:1234, which is not ROM on this cartridge (512 bytes to $2122)\n";
  // The transfer is armed regardless.
  ok = ok && dma->channel[3].dma_active && dma->dma_busy;
  // The parent process sees the result only through the exit code.
  exit(ok ? 0 : 1);
}

TEST(DmaReportDeathTest, NotRomSourceReportedOncePerRun) {
  // This style runs the test program anew for the child, so a report already given by an earlier
  // test in this process cannot silence the one expected here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(arm_twice_and_exit_with_report_check(), ::testing::ExitedWithCode(0), "");
}

// The unit's reset gives the report again, as at start-up.
TEST_F(DmaUnitTest, UnitResetGivesTheReportAgain) {
  // An earlier test in the same process may have used up the report.
  dma_unit_reset();
  cart.kind = kCartDspLoRom;
  DmaChannel &ch = dma->channel[3];
  ch = DmaChannel{};
  ch.b_adr = 0x22;
  ch.a_bank = 0x81;
  ch.a_adr = 0x1234;
  ch.size = 0x200;
  const std::string report = "[dma] channel 3 armed from $81:1234, which is not ROM on this cartridge (512 bytes to $2122)\n";
  std::string err[3];
  for (int run = 0; run < 3; run++) {
    // Run 0 reports, run 1 is silent because the report was given, and run 2 reports again after
    // the reset.
    if (run == 2) dma_unit_reset();
    testkit::CapturedOutput captured(testkit::kStderr);
    dma_startDma(dma, 0x08, false);
    err[run] = captured.err();
  }
  EXPECT_EQ(err[0], report);
  EXPECT_EQ(err[1], "");
  EXPECT_EQ(err[2], report);
  dma_unit_reset();
}

// --- Save block -------------------------------------------------------------

std::vector<uint8_t> save_dma(Dma *dma) {
  // The spare byte lets a block that is one byte too long show up as a wrong position. The $EE
  // filling keeps bytes the save skipped from passing as written zeros.
  std::vector<uint8_t> buf(kDmaSaveBlockSize + 1, 0xEE);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, buf.data(), buf.size(), true);
  dma_saveload(dma, &ms.s);
  EXPECT_EQ(ms.error, 0);
  EXPECT_EQ(ms.position, (uint64_t)kDmaSaveBlockSize);
  buf.resize(ms.position);
  return buf;
}

// Numbers vary with the channel, and the flags from fixed to terminated are each set in one
// channel only, so two fields swapped in the save block cannot go unnoticed.
void fill_channels(Dma *dma) {
  for (int c = 0; c < 8; c++) {
    DmaChannel &ch = dma->channel[c];
    ch.b_adr = (uint8_t)(0x10 + c);
    ch.a_adr = (uint16_t)(0x1234 + c);
    ch.a_bank = (uint8_t)(0x70 + c);
    ch.size = (uint16_t)(0xA000 + c);
    ch.ind_bank = (uint8_t)(0x40 + c);
    ch.table_adr = (uint16_t)(0xB000 + c);
    ch.rep_count = (uint8_t)(0x80 + c);
    ch.spare_reg = (uint8_t)c;
    ch.dma_active = c & 1;
    dma_set_hdma_active(dma, c, c & 2);
    ch.mode = (uint8_t)c;
    ch.fixed = c == 1;
    ch.decrement = c == 2;
    ch.indirect = c == 3;
    ch.from_b = c == 4;
    ch.spare_bit = c == 5;
    ch.do_transfer = c == 6;
    ch.terminated = c == 7;
    ch.off_index = (uint8_t)(c & 3);
  }
  dma->dma_wait = 14;  // after a channel's last byte
  dma->dma_busy = 1;
}

// hdma_init_pending is left out on purpose: what it should hold after a load depends on the layout
// that was read, so the callers check it themselves.
void expect_same_channels(const Dma *a, const Dma *b) {
  for (int c = 0; c < 8; c++) {
    const DmaChannel &p = a->channel[c], &q = b->channel[c];
    EXPECT_EQ(p.b_adr, q.b_adr) << c;
    EXPECT_EQ(p.a_adr, q.a_adr) << c;
    EXPECT_EQ(p.a_bank, q.a_bank) << c;
    EXPECT_EQ(p.size, q.size) << c;
    EXPECT_EQ(p.ind_bank, q.ind_bank) << c;
    EXPECT_EQ(p.table_adr, q.table_adr) << c;
    EXPECT_EQ(p.rep_count, q.rep_count) << c;
    EXPECT_EQ(p.spare_reg, q.spare_reg) << c;
    EXPECT_EQ(p.dma_active, q.dma_active) << c;
    EXPECT_EQ(p.hdma_active, q.hdma_active) << c;
    EXPECT_EQ(p.mode, q.mode) << c;
    EXPECT_EQ(p.fixed, q.fixed) << c;
    EXPECT_EQ(p.decrement, q.decrement) << c;
    EXPECT_EQ(p.indirect, q.indirect) << c;
    EXPECT_EQ(p.from_b, q.from_b) << c;
    EXPECT_EQ(p.spare_bit, q.spare_bit) << c;
    EXPECT_EQ(p.do_transfer, q.do_transfer) << c;
    EXPECT_EQ(p.terminated, q.terminated) << c;
    EXPECT_EQ(p.off_index, q.off_index) << c;
  }
  EXPECT_EQ(a->hdma_on, b->hdma_on);  // rebuilt from the channels
  EXPECT_EQ(a->dma_wait, b->dma_wait);
  EXPECT_EQ(a->dma_busy, b->dma_busy);
}

TEST_F(DmaUnitTest, SaveBlockLayout) {
  fill_channels(dma);
  std::vector<uint8_t> b = save_dma(dma);
  // A channel takes 26 bytes, words low byte first, so channel 3 starts at 78 and the eight
  // channels end at 208. Bytes 14 and 15 are the two active flags, 16 the mode and 24 off_index.
  const uint8_t *ch3 = b.data() + 3 * 26;
  const std::vector<uint8_t> want3 = {0x13, 0, 0x37, 0x12, 0x73, 0, 0x03, 0xA0, 0x43, 0, 0x03, 0xB0, 0x83,
                                      0x03, 1,    1,    3,    0, 0,    1,    0,    0,    0, 0,    3,    0};
  EXPECT_EQ(std::vector<uint8_t>(ch3, ch3 + 26), want3);
  EXPECT_EQ(b[208], 0);
  EXPECT_EQ(b[209], 0);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 210, b.begin() + 214), (std::vector<uint8_t>{14, 0, 0, 0}));
  EXPECT_EQ(b[214], 1);
  for (int i = 215; i < 222; i++) EXPECT_EQ(b[i], 0) << i;
}

TEST_F(DmaUnitTest, SaveBlockRoundTripKeepsPendingMask) {
  fill_channels(dma);
  std::vector<uint8_t> b = save_dma(dma);
  Dma *other = dma_init(&snes);
  // The pending mask is not part of the block, so a value set before the load has to survive it.
  other->hdma_init_pending = 0x3C;
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, b.data(), b.size(), false);
  dma_saveload(other, &ms.s);
  EXPECT_EQ(ms.error, 0);
  EXPECT_EQ(ms.position, (uint64_t)kDmaSaveBlockSize);
  expect_same_channels(dma, other);
  EXPECT_EQ(other->hdma_init_pending, 0x3C);
  EXPECT_EQ(other->snes, &snes);
  dma_free(other);
}

TEST_F(DmaUnitTest, OlderBlockRecognisedByPpuTagBehindIt) {
  fill_channels(dma);
  std::vector<uint8_t> b = save_dma(dma);
  // Older form: channels, dma_wait at 208, dma_busy at 212, 3 spare bytes,
  // then the PPU block.
  std::vector<uint8_t> old(b.begin(), b.begin() + 208);
  // The busy byte 0x05 must load as 1, and the $EE spare bytes must be ignored.
  old.insert(old.end(), {14, 0, 0, 0, 0x05, 0xEE, 0xEE, 0xEE});
  old.insert(old.end(), {'P', 'P', 'U', '0', 0x60, 0x04, 0x01, 0x00, 0x42});
  Dma *other = dma_init(&snes);
  other->hdma_init_pending = 0x3C;
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, old.data(), old.size(), false);
  dma_saveload(other, &ms.s);
  EXPECT_EQ(ms.error, 0);
  // The load looks ahead at the tag but must stop in front of it, at 208 + 8 = 216, so that the
  // PPU block can be read next.
  EXPECT_EQ(ms.position, (uint64_t)kDmaOldSaveBlockSize);
  expect_same_channels(dma, other);
  EXPECT_EQ(other->dma_busy, 1);
  EXPECT_EQ(other->hdma_init_pending, 0);
  dma_free(other);
}

TEST_F(DmaUnitTest, CurrentBlockWithoutPeekOrWithoutTagLoads222) {
  fill_channels(dma);
  std::vector<uint8_t> b = save_dma(dma);
  // Even when the bytes 216 ahead happen to look like a PPU tag, a stream
  // without a peek call reads the current form.
  std::vector<uint8_t> tricky = b;
  // The tag covers bytes 216-223, and the current block ends at 222. It overwrites only spare
  // bytes there, so the wait count at 210 and busy at 214 stay valid.
  tricky.resize(230, 0);
  const uint8_t tag[8] = {'P', 'P', 'U', '0', 0x60, 0x04, 0x01, 0x00};
  memcpy(tricky.data() + 216, tag, 8);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, tricky.data(), tricky.size(), false);
  ms.s.peek = nullptr;
  Dma *other = dma_init(&snes);
  dma_saveload(other, &ms.s);
  EXPECT_EQ(ms.position, (uint64_t)kDmaSaveBlockSize);
  EXPECT_EQ(other->dma_wait, 14);

  // With peek but a size that is not the PPU block's: current form.
  tricky[216 + 4] = 0x61;
  // Setting the stream up again rewinds it and brings back the peek call removed above.
  memory_sli_init(&ms, tricky.data(), tricky.size(), false);
  *other = Dma{};
  dma_saveload(other, &ms.s);
  EXPECT_EQ(ms.position, (uint64_t)kDmaSaveBlockSize);
  expect_same_channels(dma, other);
  dma_free(other);
}

TEST_F(DmaUnitTest, DamagedBlockCannotIndexOutsidePatternTables) {
  fill_channels(dma);
  std::vector<uint8_t> b = save_dma(dma);
  for (int c = 0; c < 8; c++) {
    // Out-of-range values are cut to their low bits: 0xF8 + c loads as mode c, and 0xFE as
    // off_index 2. Any nonzero flag byte loads as true.
    b[26 * c + 16] = (uint8_t)(0xF8 + c);  // mode
    b[26 * c + 24] = 0xFE;                 // off_index
    b[26 * c + 14] = 0x40;                 // a flag byte that is not 0 or 1
  }
  b[214] = 0x80;
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, b.data(), b.size(), false);
  dma_saveload(dma, &ms.s);
  for (int c = 0; c < 8; c++) {
    EXPECT_EQ(dma->channel[c].mode, c) << c;
    EXPECT_EQ(dma->channel[c].off_index, 2) << c;
    EXPECT_TRUE(dma->channel[c].dma_active) << c;
    EXPECT_EQ(dma_read(dma, (uint16_t)(0x4300 | c << 4)) & 7, c);
  }
  EXPECT_EQ(dma->dma_busy, 1);
}

TEST_F(DmaUnitTest, DamagedWaitCountStillEndsTheTransfer) {
  // No channel is active; only the idle count stands between the loop and
  // its end. An odd or negative count must not step past zero.
  for (int32_t wait : {7, -3, 1}) {
    dma->dma_busy = 1;
    dma->dma_wait = wait;
    int steps = 0;
    while (dma_cycle(dma) && steps < 100) steps++;
    EXPECT_LT(steps, 100) << wait;
    EXPECT_EQ(dma->dma_busy, 0) << wait;
    EXPECT_EQ(dma->dma_wait, 0) << wait;
  }
}

// A restored idle count is held to what the unit can hold (0-16) in both
// layouts: a huge one would stall the next MDMAEN write for ~10^9 steps
// and overflow when the start adds its 16.
TEST_F(DmaUnitTest, RestoredWaitCountIsBounded) {
  // 16 and 17 sit on either side of the upper bound; negative counts come back as 0.
  const struct { int32_t stored, restored; } cases[] = {
      {0, 0}, {14, 14}, {16, 16}, {17, 16}, {0x7FFFFFF8, 16}, {-1, 0}, {INT32_MIN, 0},
  };
  for (bool old_layout : {false, true}) {
    for (auto c : cases) {
      SCOPED_TRACE(std::to_string(c.stored) + (old_layout ? " older layout" : ""));
      fill_channels(dma);
      std::vector<uint8_t> b = save_dma(dma);
      const size_t at = old_layout ? 208 : 210;
      if (old_layout) {
        // The channels lie the same way in both layouts, so cutting the current block at 216 and
        // rewriting the wait count and busy byte is enough to make an older one.
        b.resize(216);
        b[212] = 1;  // busy
        const uint8_t tag[8] = {'P', 'P', 'U', '0', 0x60, 0x04, 0x01, 0x00};
        b.insert(b.end(), tag, tag + 8);
      }
      memcpy(b.data() + at, &c.stored, 4);
      Dma *other = dma_init(&snes);
      MemorySaveLoadStream ms;
      memory_sli_init(&ms, b.data(), b.size(), false);
      dma_saveload(other, &ms.s);
      ASSERT_EQ(ms.position, (uint64_t)(old_layout ? kDmaOldSaveBlockSize : kDmaSaveBlockSize));
      EXPECT_EQ(other->dma_wait, c.restored);
      EXPECT_EQ(other->dma_busy, 1);

      // The next start ends within the steps a one-byte transfer takes.
      other->channel[0] = DmaChannel{};
      other->channel[0].size = 1;
      other->channel[0].b_adr = 0xFF;    // nothing answers at $21FF
      other->channel[0].a_adr = 0x2100;  // nor on the A bus
      dma_startDma(other, 0x01, false);
      int steps = 0;
      while (dma_cycle(other) && steps < 1000) steps++;
      // The idle count falls by two a step, and the 7 is the wait of 14 after a channel's last
      // byte. A stored 17 is restored as 16 and takes 32 / 2 + 9 = 25 steps; a stored 0 takes 17.
      EXPECT_EQ(steps, (c.restored + 16) / 2 + 1 + 7 + 1);
      EXPECT_EQ(other->dma_busy, 0);
      dma_free(other);
    }
  }
}

TEST_F(DmaUnitTest, FailedLoadLeavesRecordAlone) {
  fill_channels(dma);
  // 100 bytes hold three whole channels (78 bytes) but not a full block, so a load that filled
  // channels in as it read would leave 0x55 in the first ones.
  std::vector<uint8_t> b(100, 0x55);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, b.data(), b.size(), false);
  Dma *other = dma_init(&snes);
  fill_channels(other);
  dma_saveload(other, &ms.s);
  EXPECT_EQ(ms.error, 1);
  expect_same_channels(dma, other);
  dma_free(other);
}

}  // namespace
