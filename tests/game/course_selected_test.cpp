// Course-selected loaders: against their listings (with yields forced at
// their blocks) and by what reaches VRAM, $0E30 and the table at $0B00.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "tests/game/asset_listings_g5.h"

namespace gamekit {
namespace {

// For the same i, two of the eight entries differ by a multiple of $20 below $100, so a block
// taken from the wrong entry shows at its first byte.
uint8_t graphics_byte(int entry, int i) { return (uint8_t)(entry * 0x20 + i * 5); }
// The page number is added because i * 3 alone repeats every 256 bytes, and the part for variant
// word $000E runs from $E0 to $19F, across a page boundary.
uint8_t table_byte(int i) { return (uint8_t)(i * 3 + (i >> 8)); }

// The copy loops of $EB11 store through STA $0B00,Y (see
// WideIndexCharge).
WritePredicate table_stores(uint8_t bank) {
  // The two banks have separate listings, and the store goes through the data bank, so both the
  // name and the address range depend on the bank.
  return writes_by(bank == 0x01 ? "bank_01_EB11_M0X0" : "bank_81_EB11_M0X0", (uint32_t)bank << 16 | 0x0B00,
                   (uint32_t)bank << 16 | 0x0C00);
}

class CourseSelectedTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_asset_loaders(*this);
    // Eight graphics blocks of $760 bytes, entry n at $C5:n000.
    for (int n = 0; n < 8; n++) {
      rom_pointer(*this, 0x81EBD3 + 3 * n, 0xC50000 + 0x1000 * n);
      // The loader sends $560 bytes from the start and $160 from $600, which makes $760 in all;
      // bytes $560 to $5FF are in the block but are not expected in VRAM.
      std::vector<uint8_t> data(0x760);
      for (int i = 0; i < 0x760; i++) data[i] = graphics_byte(n, i);
      rom_bytes(*this, 0xC50000 + 0x1000 * n, packed(data));
    }
    // The table block and the table offsets of the variants.
    std::vector<uint8_t> table(0x400);
    for (int i = 0; i < 0x400; i++) table[i] = table_byte(i);
    // $220 bytes are enough: the highest variant part starts at $E0 and ends before $1A0.
    rom_bytes(*this, 0x87FDBA, packed(std::vector<uint8_t>(table.begin(), table.begin() + 0x220)));
    for (int v = 0; v < 8; v++) rom_bytes(*this, 0x81EB4B + 2 * v, {(uint8_t)(0x20 * v), 0x00});
  }

  static Case loader(uint32_t routine, uint16_t course, uint16_t variant) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  put16(0x0124, course);
                  put16(0x0126, variant);
                  // A mark that none of the expected results equals, so a loader that left $0E30
                  // alone would be caught.
                  put16(0x0E30, 0x7777);
                  cpu->db = (uint8_t)(routine >> 16);
                }};
  }
};

TEST_F(CourseSelectedTest, GraphicsLoaderAgreesWithItsListing) {
  struct Row {
    uint16_t course, variant;
    std::vector<uint16_t> head;  // the blocks before the unpack
  };
  // Each row takes another path: course $13 passes through $E989, variant word $000E through
  // $E97B, and the third row through neither.
  const Row rows[] = {
      // $E84C (the variant index, its entry test and its one block) runs
      // inside the first block.
      {0x0013, 0x0004, {0xE970, 0xE970, 0xE84C, 0xE84C, 0xE973, 0xE97E, 0xE989, 0xE992}},
      {0x0003, 0x000E, {0xE970, 0xE970, 0xE84C, 0xE84C, 0xE973, 0xE97B, 0xE97E, 0xE992}},
      {0x0003, 0x0000, {0xE970, 0xE970, 0xE84C, 0xE84C, 0xE973, 0xE97E, 0xE992}},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)bank << " course $" << r.course << " variant $"
                                      << r.variant);
      const std::vector<uint32_t> resumes =
          differential(loader((uint32_t)bank << 16 | 0xE970, r.course, r.variant), {.yields = {24, 211, 1}});
      ASSERT_GT(resumes.size(), r.head.size());
      EXPECT_EQ(std::vector<uint32_t>(resumes.begin(), resumes.begin() + (long)r.head.size()), in_bank(bank, r.head));
      EXPECT_EQ(resumes.back(), (uint32_t)bank << 16 | 0xE9A2);
    }
  }
}

TEST_F(CourseSelectedTest, GraphicsLoaderPicksTheEntryAndSendsBothParts) {
  struct Row {
    uint16_t course, variant, value;
    int entry;
  };
  // In most rows the entry is half the value left in $0E30. Variant word $000E is the exception:
  // the value is 12, which would give entry 6, but entry 7 is sent.
  const Row rows[] = {
      {0x0013, 0x0004, 0x0002, 1},  // course $13: entry 1 whatever the variant
      {0x0013, 0x000E, 0x0002, 1},
      {0x0003, 0x000E, 0x000C, 7},  // $0E30 says 12, the graphics are entry 7's
      {0x0003, 0x0000, 0x0000, 0},
      {0x0007, 0x000A, 0x000A, 5},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "course $" << r.course << " variant $" << r.variant);
    const Outcome o = run(loader(0x81E970, r.course, r.variant), Path::kTranslated);
    EXPECT_EQ(o.word(0x0E30), r.value);
    for (int i = 0; i < 0x560 / 2; i++)
      ASSERT_EQ(g_ppu->vram[0x4C00 + i], (uint16_t)(graphics_byte(r.entry, 2 * i) | graphics_byte(r.entry, 2 * i + 1) << 8))
          << std::hex << "VRAM $" << 0x4C00 + i;
    for (int i = 0; i < 0x160 / 2; i++)
      ASSERT_EQ(g_ppu->vram[0x4F00 + i],
                (uint16_t)(graphics_byte(r.entry, 0x600 + 2 * i) | graphics_byte(r.entry, 0x601 + 2 * i) << 8))
          << std::hex << "VRAM $" << 0x4F00 + i;
    // The parts fill $4C00-$4EAF and $4F00-$4FAF, so these are the words just outside them,
    // including both ends of the gap.
    for (uint16_t w : {0x4BFF, 0x4EB0, 0x4EFF, 0x4FB0}) EXPECT_EQ(g_ppu->vram[w], 0) << std::hex << "VRAM $" << w;
    uint32_t hdmaen = 0xFFFF;
    for (const Event &e : o.writes())
      if ((uint16_t)e.addr == 0x420B) hdmaen = e.kind == Ev::kWrite16 ? e.value >> 8 : hdmaen;
    EXPECT_EQ(hdmaen, 0u);
    EXPECT_EQ(o.cpu.a, 0x0160);
    EXPECT_EQ(o.cpu.x, 0x0001);
  }
}

TEST_F(CourseSelectedTest, TableLoaderAgreesWithItsListing) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const std::vector<uint32_t> resumes =
        differential(loader((uint32_t)bank << 16 | 0xEB11, 0, 0x0006),
                     {.yields = {30, 53, 1}, .wide_index = {.writes = table_stores(bank), .bank = bank}});
    ASSERT_FALSE(resumes.empty());
    EXPECT_EQ(resumes.back(), (uint32_t)bank << 16 | 0xEB48);
  }
}

TEST_F(CourseSelectedTest, TableLoaderTakesTheVariantPartThenTheFixedTail) {
  for (uint16_t variant : {0x0000, 0x0006, 0x000E}) {
    SCOPED_TRACE(testing::Message() << "variant $" << std::hex << variant);
    const Outcome o = run(loader(0x01EB11, 0, variant), Path::kTranslated);
    // The variant word is twice the entry number, so $000E gives 7 * $20 = $E0.
    const int offset = 0x20 * (variant / 2);
    for (int i = 0; i < 0xC0; i++) ASSERT_EQ(o.ram[0x0B00 + i], table_byte(offset + i)) << "byte " << i;
    // The tail is read from the start of the table whatever the variant, so its source index has
    // to restart at 0. That is why X ends at $40 while Y, which runs on through both copies, ends
    // at $C0 + $40 = $100.
    for (int i = 0; i < 0x40; i++) ASSERT_EQ(o.ram[0x0BC0 + i], table_byte(i)) << "tail byte " << i;
    EXPECT_EQ(o.cpu.x, 0x0040);
    EXPECT_EQ(o.cpu.y, 0x0100);
    EXPECT_EQ(o.cpu.m, 0);
  }
}

}  // namespace
}  // namespace gamekit
