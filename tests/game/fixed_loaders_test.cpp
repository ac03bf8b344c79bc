// Fixed graphics loaders: against their listings (with a yield at every
// block) and by what reaches VRAM.
#include <gtest/gtest.h>

#include "console/ppu/ppu.h"
#include "game/asset_loading/unpack.h"
#include "tests/game/asset_listings_g3.h"

namespace gamekit {
namespace {

class FixedLoadersTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_unpackers(*this);
    place_fixed_loaders(*this, 0x01);
    place_fixed_loaders(*this, 0x81);
    // Two-byte blocks, each with its own fill byte.
    const uint32_t blocks[] = {0xC10000, 0xC00903, 0x849C19, 0xC30000, 0xC11C0E, 0x848000, 0xC60000};
    for (int i = 0; i < 7; i++) cart.place(blocks[i], {0x21, (uint8_t)(0xB1 + i), 0xFF});
  }

  // Bank $7F staging areas hold a pattern the small blocks only start to
  // replace; $0E50 as given.
  static Case loader(uint32_t routine, uint16_t guard) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  cpu->db = 0x80;
                  put16(0x0E50, guard);
                  for (uint32_t i = 0x6C00; i < 0xE000; i++) put8(0x7F0000 + i, pattern(i));
                  // Channel 0 as an earlier transfer left it: mode 1 to VMDATA.
                  cpu_write8(cpu, 0x00, 0x4300, 0x01);
                  cpu_write8(cpu, 0x00, 0x4301, 0x18);
                }};
  }
  static uint8_t pattern(uint32_t i) { return (uint8_t)(i ^ (i >> 8)); }
  static uint16_t pattern_word(uint16_t a) { return (uint16_t)(pattern(a) | pattern(a + 1) << 8); }

  static uint16_t wram_word(const Outcome &o, uint16_t addr) {
    return (uint16_t)(o.ram[0x10000 + addr] | o.ram[0x10000 + (uint16_t)(addr + 1)] << 8);
  }
  // VRAM words [vram, vram + bytes / 2) hold the bytes at $7F:src.
  static void expect_sent(const Outcome &o, uint16_t vram, uint16_t src, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; i++)
      ASSERT_EQ(g_ppu->vram[(vram + i) & 0x7FFF], wram_word(o, (uint16_t)(src + 2 * i)))
          << std::hex << "VRAM $" << vram + i;
  }
  static void expect_untouched(uint16_t vram, uint32_t words) {
    for (uint32_t i = 0; i < words; i++) ASSERT_EQ(g_ppu->vram[vram + i], 0) << std::hex << "VRAM $" << vram + i;
  }
};

TEST_F(FixedLoadersTest, LoadersAgreeWithTheirListing) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const uint32_t b = (uint32_t)bank << 16;
    for (uint16_t guard : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "$0E50 = " << guard);
      for (uint16_t r : {0xE856, 0xE86A, 0xE9E5, 0xE9F0, 0xEA70}) {
        SCOPED_TRACE(testing::Message() << "$" << std::hex << r);
        const std::vector<uint32_t> resumes = differential(loader(b | r, guard));
        ASSERT_FALSE(resumes.empty());
        EXPECT_EQ(resumes.front(), b | r);
      }
    }
  }
  EXPECT_EQ(differential(loader(0x01E933, 0)).back(), 0x01E936u);
}

TEST_F(FixedLoadersTest, SkippedPathsResumeAtTheirOwnBlocks) {
  // $E9F0 with $0E50 set leaves by the RTS just before its entry.
  EXPECT_EQ(differential(loader(0x81E9F0, 1)), in_bank(0x81, {0xE9F0, 0xE9F0, 0xE9EF}));
}

TEST_F(FixedLoadersTest, E86ASendsSevenPartsOrFive) {
  for (uint16_t guard : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "$0E50 = " << guard);
    const Outcome o = run(loader(0x01E86A, guard), Path::kTranslated);
    EXPECT_EQ(o.ram[0x1C000], 0xB1);  // the $C1:0000 block
    if (guard) {
      expect_untouched(0x4400, 0x800);
      expect_untouched(0x4FB0, 0x40);
    } else {
      expect_sent(o, 0x4400, 0xC200, 0x1000);
      expect_sent(o, 0x4FB0, 0xC180, 0x80);
    }
    expect_sent(o, 0x4EB0, 0xC120, 0x60);
    for (uint16_t v : {0x5680, 0x6680}) expect_sent(o, v, 0xD200, 0xC0);
    for (uint16_t v : {0x5780, 0x6780}) expect_sent(o, v, 0xD2C0, 0xC0);
    // VMADD is set to $4400 first either way.
    std::vector<uint32_t> vmadd;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) == 0x2116) vmadd.push_back(e.value);
    ASSERT_FALSE(vmadd.empty());
    EXPECT_EQ(vmadd.front(), 0x4400u);
    EXPECT_EQ(vmadd.size(), guard ? 6u : 7u);
  }
}

TEST_F(FixedLoadersTest, E933SendsTheFirst64BytesOfEachSection) {
  const Outcome o = run(loader(0x01E933, 0), Path::kTranslated);
  expect_sent(o, 0x5060, 0xD200, 0x40);
  expect_sent(o, 0x5160, 0xD2C0, 0x40);
  expect_untouched(0x5080, 0x20);
}

TEST_F(FixedLoadersTest, E9E5WithTheWordSetWritesOnlyWhatEA70Writes) {
  const Outcome both = run(loader(0x81E9E5, 1), Path::kTranslated);
  const Outcome alone = run(loader(0x81EA70, 1), Path::kTranslated);
  std::vector<Event> bw, aw;
  for (const Event &e : both.writes())
    if ((e.addr & 0xFFFF) >= 0x2000) bw.push_back(e);
  for (const Event &e : alone.writes())
    if ((e.addr & 0xFFFF) >= 0x2000) aw.push_back(e);
  ASSERT_EQ(bw.size(), aw.size());
  for (size_t i = 0; i < bw.size(); i++) EXPECT_TRUE(bw[i] == aw[i]) << describe(bw[i]);
  for (const Event &e : bw) EXPECT_NE(e.addr & 0xFFFF, 0x2115u) << "VMAIN written";
  EXPECT_EQ(both.ram[0x16C00], alone.ram[0x16C00]) << "the $84:9C19 block was unpacked";
}

TEST_F(FixedLoadersTest, E9F0AndEA70FillTheirRanges) {
  const Outcome o = run(loader(0x01E9E5, 0), Path::kTranslated);
  // $E9F0's VRAM comes from the blocks as they stood then: the $C0:0903
  // block at $7F:C000 and the $84:9C19 block at $7F:6C00.
  EXPECT_EQ(g_ppu->vram[0x4000], 0xB2B2);
  EXPECT_EQ(g_ppu->vram[0x5000], 0xB3B3);
  EXPECT_EQ(g_ppu->vram[0x6000], 0xB3B3);
  expect_sent(o, 0x5001, 0x6C02, 0x3FE);
  expect_sent(o, 0x6001, 0x6C02, 0x3FE);
  // $EA70's three transfers come before its last three unpacks.
  EXPECT_EQ(g_ppu->vram[0x5200], pattern_word(0xC800));
  EXPECT_EQ(g_ppu->vram[0x553F], pattern_word(0xCE7E));
  expect_untouched(0x5540, 0x20);
  EXPECT_EQ(o.ram[0x1C000], 0xB4);  // $C3:0000
  EXPECT_EQ(o.ram[0x1CC00], 0xB5);  // $C1:1C0E
  EXPECT_EQ(o.ram[0x1C800], 0xB6);  // $84:8000
  EXPECT_EQ(o.ram[0x1D580], 0xB7);  // $C6:0000
  EXPECT_EQ(g_ppu->vram[0x6200], g_ppu->vram[0x5200]);
  EXPECT_EQ(g_ppu->vram[0x6400], pattern_word(0xCC80));
  EXPECT_EQ(g_ppu->vram[0x653F], pattern_word(0xCEFE));
}

}  // namespace
}  // namespace gamekit
