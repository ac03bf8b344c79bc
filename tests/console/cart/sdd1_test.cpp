// S-DD1: the decompressor (tables, bit order, a round trip against a
// compressor written from the format's description), the memory
// controller's windows and registers, the DMA and CPU streams through the
// console, and the save block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "console/cart/cart.h"
#include "console/cart/sdd1.h"
#include "console/saveload.h"
#include "console/snes/snes.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/sdd1_encoder.h"
#include "support/snes_console.h"

namespace {

using testkit::CartBuilder;
using testkit::sdd1_encode;
using testkit::sdd1_tile_data;

struct Sdd1Deleter {
  void operator()(Sdd1 *s) const { sdd1_destroy(s); }
};
using Sdd1Ptr = std::unique_ptr<Sdd1, Sdd1Deleter>;

std::vector<uint8_t> decompress(const std::vector<uint8_t> &in, uint32_t n) {
  std::vector<uint8_t> out(n, 0xEE);
  sdd1_decompress(out.data(), in.data(), (uint32_t)in.size(), (uint16_t)n);
  return out;
}

TEST(Sdd1Tables, RunCountTableFollowsItsRule) {
  // The announced run length: the k bits after the leading 1, inverted and
  // read back to front.
  for (unsigned i = 1; i < 256; i++) {
    unsigned k = 0;
    while (i >> (k + 1)) k++;
    unsigned want = 0;
    for (unsigned b = 0; b < k; b++)
      if (!((i >> b) & 1)) want |= 1u << (k - 1 - b);
    EXPECT_EQ(run_count_table[i], want) << "entry " << i;
  }
  const std::pair<int, int> stated[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {4, 3}, {5, 1},
                                        {6, 2}, {7, 0}, {8, 7}, {255, 0}};
  for (auto [i, v] : stated) EXPECT_EQ(run_count_table[i], v) << "entry " << i;
}

// Worked by hand from the format: the first codeword is "1" with no field
// (generator 0 starts with an immediate least-probable symbol), every later
// one "0" (full runs of the most probable symbol). So the first bit is 1 and
// flips context 0's most probable symbol; from then on a bit is 1 exactly
// when it is decoded in context 0 (an even bitplane whose history bits in
// use are all 0).
TEST(Sdd1Decompress, BitOrderOfBothOutputForms) {
  // Header $C0: bit j of a byte comes from bitplane j; in the first byte
  // every history is empty, so the even planes (bits 0, 2, 4, 6) are 1.
  EXPECT_EQ(decompress({0xC8, 0, 0, 0}, 1), (std::vector<uint8_t>{0x55}));
  // Header $00: pairs, bit 7 first, the first byte on plane 0 and the second
  // on plane 1. Plane 0's history before each bit runs 0, 1, 10, 101, ...,
  // 1010101: contexts 0, 1, 0, 1, 0, 1, 0, 3, so the first byte is $AA;
  // plane 1 only ever sees zeros.
  EXPECT_EQ(decompress({0x08, 0, 0, 0}, 2), (std::vector<uint8_t>{0xAA, 0x00}));
  // An odd length still decodes the last pair whole and stores its first byte.
  std::vector<uint8_t> odd = decompress({0x08, 0, 0, 0, 0, 0}, 3);
  EXPECT_EQ(odd[0], 0xAA);
  EXPECT_EQ(odd[1], 0x00);
  EXPECT_NE(odd[2], 0xEE);
}

TEST(Sdd1Decompress, RoundTripOverEveryHeader) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {0x00},
      {0xFF, 0x00, 0x81},
      sdd1_tile_data(63, 1),
      sdd1_tile_data(2048, 2),
      sdd1_tile_data(5001, 3),
  };
  std::vector<uint8_t> noise(1500);
  uint32_t x = 99;
  for (uint8_t &b : noise) b = (uint8_t)((x = x * 1103515245u + 12345u) >> 23);
  std::vector<std::vector<uint8_t>> all = inputs;
  all.push_back(noise);
  for (int type = 0; type < 4; type++) {
    for (int ctx = 0; ctx < 4; ctx++) {
      const uint8_t header = (uint8_t)(type << 6 | ctx << 4);
      for (size_t k = 0; k < all.size(); k++) {
        SCOPED_TRACE(testing::Message() << "header $" << std::hex << (int)header << std::dec << " input " << k);
        const std::vector<uint8_t> &data = all[k];
        testkit::Sdd1Stream s = sdd1_encode(data, header);
        EXPECT_EQ(decompress(s.bytes, (uint32_t)data.size()), data);
      }
    }
  }
  // Tile data compresses: the stream is well below the data's size.
  testkit::Sdd1Stream tiles = sdd1_encode(sdd1_tile_data(4096, 7), 0x00);
  EXPECT_LT(tiles.bytes.size(), 4096u * 3 / 4);
}

TEST(Sdd1Decompress, ReadsPastTheInputGiveZero) {
  // A stream cut short decodes as if zeros followed, without reading past
  // the buffer (the sanitized build checks the latter).
  std::vector<uint8_t> full = sdd1_encode(sdd1_tile_data(512, 4), 0x40).bytes;
  std::vector<uint8_t> cut(full.begin(), full.begin() + 10);
  std::vector<uint8_t> padded = cut;
  padded.resize(full.size() + 64, 0);
  EXPECT_EQ(decompress(cut, 512), decompress(padded, 512));
}

// A record over a 4 MiB ROM whose streams sit at known addresses.
class Sdd1Chip : public ::testing::Test {
 protected:
  static constexpr uint32_t kStreamOffset = 0x123456;  // $C1:23456 with the reset windows
  void SetUp() override {
    rom.assign(4u << 20, 0);
    for (size_t i = 0; i < rom.size(); i++) rom[i] = (uint8_t)(i * 7 + (i >> 12));
    data = sdd1_tile_data(300, 11);
    stream = sdd1_encode(data, 0x00);
    std::copy(stream.bytes.begin(), stream.bytes.end(), rom.begin() + kStreamOffset);
    chip.reset(sdd1_create(rom.data(), (uint32_t)rom.size(), nullptr, 0));
    ASSERT_NE(chip, nullptr);
    sdd1_reset(chip.get());
  }
  uint32_t stream_addr() const { return 0xC00000 + kStreamOffset; }
  void enable(uint8_t mask) {
    sdd1_write(chip.get(), 0x4800, mask);
    sdd1_write(chip.get(), 0x4801, mask);
  }

  std::vector<uint8_t> rom;
  std::vector<uint8_t> data;
  testkit::Sdd1Stream stream;
  Sdd1Ptr chip;
};

TEST_F(Sdd1Chip, RegistersAndResetState) {
  Sdd1 *s = chip.get();
  const uint8_t after_reset[] = {0, 0, 0, 0, 0, 1, 2, 3};
  for (int i = 0; i < 8; i++) EXPECT_EQ(sdd1_read(s, (uint16_t)(0x4800 + i)), after_reset[i]) << i;
  sdd1_write(s, 0x4804, 0xFF);
  EXPECT_EQ(sdd1_read(s, 0x4804), 0x8F);
  sdd1_write(s, 0x4802, 0x12);
  sdd1_write(s, 0x4803, 0x34);
  sdd1_write(s, 0x4808, 0x55);  // bit 3 set: not a register
  sdd1_write(s, 0x480C, 0x55);
  EXPECT_EQ(sdd1_read(s, 0x4802), 0);
  EXPECT_EQ(sdd1_read(s, 0x4803), 0);
  EXPECT_EQ(sdd1_read(s, 0x4800), 0);
  EXPECT_EQ(sdd1_read(s, 0x480C), 0);
  EXPECT_EQ(s->r4800, 0);  // $480C is not a mirror of $4804 or $4800
  EXPECT_EQ(s->r4804, 0x8F);

  // Null records are accepted everywhere.
  uint8_t v = 1;
  EXPECT_EQ(sdd1_read(nullptr, 0x4800), 0);
  EXPECT_FALSE(sdd1_cpu_read(nullptr, 0xC00000, &v));
  EXPECT_EQ(sdd1_mmc_offset(nullptr, 0xC00000), -1);
  EXPECT_EQ(sdd1_dma_get_byte(nullptr, 0), 0);
  EXPECT_FALSE(sdd1_dma_active(s, 8));
  EXPECT_EQ(sdd1_dma_src_addr(s, 9), 0u);
  sdd1_write(nullptr, 0x4800, 1);
  sdd1_dma_init(nullptr, 0, 0, 0);
  sdd1_dma_channel_write(nullptr, 0x4302, 0);
  sdd1_reset(nullptr);
  sdd1_destroy(nullptr);
}

TEST_F(Sdd1Chip, MemoryControllerWindows) {
  Sdd1 *s = chip.get();
  struct Case {
    uint8_t reg, value;
    uint32_t addr;
    int64_t offset;  // -1: unmapped
  } cases[] = {
      {0, 0, 0xC00000, 0x000000},   {0, 0, 0xCFFFFF, 0x0FFFFF},    {0, 0, 0xD12345, 0x112345},
      {0, 0, 0xE00001, 0x200001},   {0, 0, 0xFFFFFF, 0x3FFFFF},    {5, 0x03, 0xD00010, 0x300010},
      {4, 0x82, 0xC00010, 0x200010}, // bit 7 does not take part in the block number
      {6, 0x04, 0xE00000, -1},      // block 4 of a 4 MiB ROM
      {7, 0xFF, 0xF00000, -1},      // $FF keeps $8F: block 15
  };
  for (const Case &c : cases) {
    sdd1_reset(s);
    sdd1_write(s, (uint16_t)(0x4800 + c.reg), c.value);
    SCOPED_TRACE(testing::Message() << std::hex << c.addr);
    EXPECT_EQ(sdd1_mmc_offset(s, c.addr), c.offset);
    EXPECT_EQ(sdd1_mmc_read(s, c.addr), c.offset < 0 ? 0 : rom[(size_t)c.offset]);
  }
  // The LoROM window below: bank & $7F, or bank & $1F with the projection
  // bit of $4805 (banks $20-$3F) or $4807 (banks $A0-$BF).
  sdd1_reset(s);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0x21, 0x8000), 0x21 << 15);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0xA1, 0x9234), 0x21 << 15 | 0x1234);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0x00, 0x7FFF), -1);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0x40, 0x8000), -1);
  sdd1_write(s, 0x4805, 0x80);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0x21, 0x8000), 0x01 << 15);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0xA1, 0x8000), 0x21 << 15);
  sdd1_write(s, 0x4807, 0x80);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0xA1, 0x8000), 0x01 << 15);
  EXPECT_EQ(sdd1_lorom_window_offset(s, 0x81, 0x8000), 0x01 << 15);
}

TEST_F(Sdd1Chip, DmaStreamDeliversTheDecompressedBytes) {
  Sdd1 *s = chip.get();
  // Not armed: nothing happens.
  sdd1_dma_init(s, 2, stream_addr(), (uint16_t)data.size());
  EXPECT_FALSE(sdd1_dma_active(s, 2));
  enable(0x04);
  sdd1_dma_init(s, 2, stream_addr(), (uint16_t)data.size());
  EXPECT_TRUE(sdd1_dma_active(s, 2));
  EXPECT_EQ(sdd1_dma_src_addr(s, 2), stream_addr());
  std::vector<uint8_t> got;
  while (sdd1_dma_active(s, 2)) got.push_back(sdd1_dma_get_byte(s, 2));
  EXPECT_EQ(got, data);
  EXPECT_EQ(s->r4801 & 0x04, 0);
  EXPECT_EQ(s->r4800, 0x04);
  EXPECT_EQ(s->channel[2].stream_addr, stream_addr() + stream.consumed);
  EXPECT_EQ(sdd1_dma_get_byte(s, 2), 0);  // inactive
}

TEST_F(Sdd1Chip, DmaCountZeroDeliversAFullBank) {
  Sdd1 *s = chip.get();
  std::vector<uint8_t> big = sdd1_tile_data(65536, 5);
  testkit::Sdd1Stream bs = sdd1_encode(big, 0xC0);
  std::copy(bs.bytes.begin(), bs.bytes.end(), rom.begin() + 0x200000);
  enable(0x01);
  sdd1_dma_init(s, 0, 0xE00000, 0);
  uint32_t n = 0;
  bool same = true;
  while (sdd1_dma_active(s, 0)) {
    const uint8_t v = sdd1_dma_get_byte(s, 0);
    same = same && v == big[n];
    n++;
  }
  EXPECT_EQ(n, 65536u);
  EXPECT_TRUE(same);
  EXPECT_EQ(s->r4801, 0);
}

TEST_F(Sdd1Chip, CpuReadsOfTheSourceAddressYieldTheStream) {
  Sdd1 *s = chip.get();
  const uint32_t a = stream_addr();
  sdd1_dma_channel_write(s, 0x4312, (uint8_t)a);
  sdd1_dma_channel_write(s, 0x4313, (uint8_t)(a >> 8));
  sdd1_dma_channel_write(s, 0x4314, (uint8_t)(a >> 16));
  sdd1_dma_channel_write(s, 0x4315, 20);
  sdd1_dma_channel_write(s, 0x4316, 0);
  sdd1_dma_channel_write(s, 0x4317, 0x99);  // not kept
  EXPECT_EQ(s->stream[1].addr, a);
  EXPECT_EQ(s->stream[1].size, 20);
  uint8_t v = 0;
  EXPECT_FALSE(sdd1_cpu_read(s, a, &v));  // not enabled
  enable(0x02);
  EXPECT_TRUE(s->stream[1].armed);
  EXPECT_FALSE(sdd1_cpu_read(s, a + 1, &v));  // another address
  for (int i = 0; i < 5; i++) {
    ASSERT_TRUE(sdd1_cpu_read(s, a, &v));
    EXPECT_EQ(v, data[i]) << i;
  }
  // Clearing the channel's bit releases the stream; the next read after
  // enabling again starts over.
  sdd1_write(s, 0x4801, 0x00);
  EXPECT_FALSE(s->stream[1].armed);
  EXPECT_EQ(s->stream[1].buffer, nullptr);
  sdd1_write(s, 0x4801, 0x02);
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(sdd1_cpu_read(s, a, &v));
    EXPECT_EQ(v, data[i]) << i;
  }
  EXPECT_EQ(s->r4801, 0);  // the stream ended
  EXPECT_FALSE(sdd1_cpu_read(s, a, &v));
}

TEST_F(Sdd1Chip, StandaloneDecompressionFromTheRom) {
  Sdd1 *s = chip.get();
  std::vector<uint8_t> out(data.size());
  EXPECT_EQ(sdd1_decompress_to_buf(s, stream_addr(), 1000, out.data(), (uint32_t)data.size()), data.size());
  EXPECT_EQ(out, data);
  std::fill(out.begin(), out.end(), 0);
  EXPECT_EQ(sdd1_test_decompress(s, stream_addr(), 100, out.data(), (uint32_t)data.size()), 100u);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 100, data.begin()));
  EXPECT_EQ(out[100], 0);
  sdd1_write(s, 0x4804, 0x0F);  // unmapped
  EXPECT_EQ(sdd1_test_decompress(s, 0xC00000, 100, out.data(), 100), 0u);
}

std::vector<uint8_t> save_block(Sdd1 *s) {
  MemorySaveLoadStream count;
  memory_sli_init(&count, nullptr, 0, true);
  sdd1_saveload(s, &count.s);
  std::vector<uint8_t> block(count.position);
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block.data(), block.size(), true);
  sdd1_saveload(s, &ms.s);
  EXPECT_EQ(ms.error, 0);
  return block;
}

bool load_block(Sdd1 *s, std::vector<uint8_t> block) {
  MemorySaveLoadStream ms;
  memory_sli_init(&ms, block.data(), block.size(), false);
  sdd1_saveload(s, &ms.s);
  return ms.error == 0 && ms.position == block.size();
}

TEST_F(Sdd1Chip, SaveBlockRoundTrip) {
  Sdd1 *s = chip.get();
  enable(0x81);
  sdd1_write(s, 0x4806, 0x85);
  sdd1_dma_init(s, 7, stream_addr(), (uint16_t)data.size());
  for (int i = 0; i < 10; i++) sdd1_dma_get_byte(s, 7);
  const std::vector<uint8_t> block = save_block(s);
  ASSERT_EQ(block.size(), 6u + 8 * 14);
  EXPECT_EQ(block[0], 0x81);
  EXPECT_EQ(block[4], 0x85);

  // Saving leaves the live stream alone, and loading the same state into
  // the record continues it.
  ASSERT_TRUE(load_block(s, block));
  EXPECT_EQ(sdd1_dma_get_byte(s, 7), data[10]);

  // Into another record: same registers and channel fields.
  Sdd1Ptr other(sdd1_create(rom.data(), (uint32_t)rom.size(), nullptr, 0));
  ASSERT_TRUE(load_block(other.get(), block));
  EXPECT_EQ(save_block(other.get()).size(), block.size());
  EXPECT_EQ(other->r4806, 0x85);
  EXPECT_EQ(other->channel[7].src_addr, stream_addr());
  EXPECT_EQ(other->channel[7].remaining, data.size() - 10);

  // A damaged (short) block is refused by the stream.
  std::vector<uint8_t> cut(block.begin(), block.end() - 1);
  EXPECT_FALSE(load_block(other.get(), cut));
}

TEST_F(Sdd1Chip, ARestoredStreamWithoutItsBufferStartsOver) {
  Sdd1 *s = chip.get();
  enable(0x01);
  sdd1_dma_init(s, 0, stream_addr(), 100);
  for (int i = 0; i < 10; i++) sdd1_dma_get_byte(s, 0);
  const std::vector<uint8_t> block = save_block(s);

  // A record that never had the buffer, and the live record after it moved
  // on: both restart the stream from its source address instead of
  // delivering zeros (or the wrong part of an old buffer).
  Sdd1Ptr fresh(sdd1_create(rom.data(), (uint32_t)rom.size(), nullptr, 0));
  for (int i = 0; i < 40; i++) sdd1_dma_get_byte(s, 0);
  for (Sdd1 *target : {fresh.get(), s}) {
    ASSERT_TRUE(load_block(target, block));
    std::vector<uint8_t> got;
    while (sdd1_dma_active(target, 0)) got.push_back(sdd1_dma_get_byte(target, 0));
    EXPECT_EQ(got, std::vector<uint8_t>(data.begin(), data.begin() + 90));
  }
}

TEST_F(Sdd1Chip, RestoredFieldsAreKeptInRange) {
  std::vector<uint8_t> block = save_block(chip.get());
  block[2] = 0xFF;                       // r4804
  uint8_t *ch0 = block.data() + 6;
  ch0[0] = 0x37;                         // active
  memset(ch0 + 1, 0xFF, 12);             // src, stream, remaining
  ch0[13] = 0x43;                        // buffer_valid
  ASSERT_TRUE(load_block(chip.get(), block));
  const Sdd1Channel &c = chip->channel[0];
  EXPECT_EQ(chip->r4804, 0x8F);
  EXPECT_EQ(c.active, 1);
  EXPECT_EQ(c.src_addr, 0xFFFFFFu);
  EXPECT_EQ(c.remaining, 65536u);
  EXPECT_EQ(c.buffer_valid, 0);  // restarted: decompresses on the next byte
  EXPECT_EQ(c.stream_addr, c.src_addr);
  int n = 0;
  while (sdd1_dma_active(chip.get(), 0) && n < 70000) sdd1_dma_get_byte(chip.get(), 0), n++;
  EXPECT_EQ(n, 65536);
}

// The board through the console: the header choosing kind 8, the $4800
// registers on the bus, the $43xx hand-off and a DMA into work RAM.
class Sdd1Board : public testkit::SnesConsoleTest {
 protected:
  void SetUp() override {
    SnesConsoleTest::SetUp();
    CartBuilder b = CartBuilder::lorom(1u << 20).cart_type(0x43).maker(0x33);
    data = sdd1_tile_data(700, 21);
    testkit::Sdd1Stream st = sdd1_encode(data, 0x80);
    b.place_rom(0x50000, st.bytes);
    std::vector<uint8_t> image = b.build();
    testkit::CapturedOutput captured(testkit::kStdout);
    ASSERT_TRUE(snes_loadRom(snes, image.data(), (int32_t)image.size()));
    captured.out();
    snes_reset(snes, true);
    ASSERT_EQ(snes->cart->kind, kCartSdd1);
    ASSERT_NE(snes->cart->sdd1, nullptr);
  }
  void dma_to_wram(int ch, uint32_t src, uint16_t count) {
    const uint16_t base = (uint16_t)(0x4300 + ch * 0x10);
    snes_write(snes, 0x2181, 0x00);
    snes_write(snes, 0x2182, 0x10);
    snes_write(snes, 0x2183, 0x00);
    snes_write(snes, base + 0, 0x00);
    snes_write(snes, base + 1, 0x80);
    snes_write(snes, base + 2, (uint8_t)src);
    snes_write(snes, base + 3, (uint8_t)(src >> 8));
    snes_write(snes, base + 4, (uint8_t)(src >> 16));
    snes_write(snes, base + 5, (uint8_t)count);
    snes_write(snes, base + 6, (uint8_t)(count >> 8));
    snes_write(snes, 0x420B, (uint8_t)(1 << ch));
  }
  std::vector<uint8_t> data;
};

TEST_F(Sdd1Board, ARegisteredChannelDecompressesIntoWorkRam) {
  snes_write(snes, 0x4800, 0x08);
  snes_write(snes, 0x4801, 0x08);
  EXPECT_EQ(snes_read(snes, 0x004800), 0x08);
  EXPECT_EQ(snes_read(snes, 0x804801), 0x08);
  dma_to_wram(3, 0xC50000, (uint16_t)data.size());
  EXPECT_EQ(std::vector<uint8_t>(snes->ram + 0x1000, snes->ram + 0x1000 + data.size()), data);
  EXPECT_EQ(snes_read(snes, 0x004801), 0x00);
  // The $43xx writes reached the CPU stream record as well.
  EXPECT_EQ(snes->cart->sdd1->stream[3].addr, 0xC50000u);
  EXPECT_EQ(snes->cart->sdd1->stream[3].size, data.size());

  // Without the decompression bit the same DMA copies the raw ROM bytes.
  dma_to_wram(3, 0xC50000, 16);
  EXPECT_EQ(memcmp(snes->ram + 0x1000, snes->cart->rom + 0x50000, 16), 0);
}

TEST_F(Sdd1Board, BankRegistersMoveTheUpperWindows) {
  Cart *cart = snes->cart;
  EXPECT_EQ(cart_read(cart, 0xC5, 0x0000), cart->rom[0x50000]);
  EXPECT_EQ(cart_getRomPtr(cart, 0xC5, 0x0000), cart->rom + 0x50000);
  snes_write(snes, 0x4804, 0xFF);  // block 15 of a 1 MiB ROM: unmapped
  EXPECT_EQ(snes_read(snes, 0x004804), 0x8F);
  EXPECT_EQ(cart_read(cart, 0xC5, 0x0000), 0);
  EXPECT_EQ(cart_getRomPtr(cart, 0xC5, 0x0000), nullptr);
  // The registers answer only with bank bit 6 clear.
  EXPECT_EQ(cart_read(cart, 0x40, 0x4804), cart->rom[((0x40 << 15) | 0x4804) & (cart->rom_size - 1)]);
}

}  // namespace
