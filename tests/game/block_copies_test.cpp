// Block copies into bank $7F: the per-course copy from ROM or from the
// battery-RAM window (cleared, or holding what an earlier run left), and
// the copy of $7F:6000-$6BFF gated by $1F2A; each against its listing with
// yields forced inside the block move, and by the bytes moved.
#include <gtest/gtest.h>

#include "game/mode_setup/screens_records.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/screens_records_listings.h"

namespace gamekit {
namespace {

uint8_t rom_byte(uint32_t i) { return (uint8_t)(i * 3 + 0x51); }
uint8_t saved_byte(uint32_t i) { return (uint8_t)(0xE0 - i * 7); }
uint8_t area_byte(uint32_t i) { return (uint8_t)(i ^ (i >> 7) ^ 0x3C); }

class BlockCopiesTest : public GameKitTest {
 protected:
  void SetUp() override {
    sr::place_block_copies(*this);
    std::vector<uint8_t> rom(0x400);
    for (uint32_t i = 0; i < rom.size(); i++) rom[i] = rom_byte(i);
    cart.place(0x85D000, rom);
  }

  // The course copy, far-called with data bank $80. `saved`: the battery
  // RAM holds what an earlier run left there, else it is cleared.
  static Case course_case(uint16_t source, uint16_t course, bool saved) {
    return Case{0x81941C, 3, [=](CpuState *cpu) {
                  cpu->db = 0x80;
                  put16(0x0E68, source);
                  put16(0x0124, course);
                  for (uint32_t i = 0; i < 0x80; i++) put8(0x7FDF80 + i, 0xEE);
                  ASSERT_EQ(sr::battery_size(), 0x800u);
                  if (saved)
                    for (uint32_t i = 0; i < 0x800; i++) sr::battery()[i] = saved_byte(i);
                }};
  }
  static Case area_case(uint16_t flags) {
    return Case{0x81BF65, 2, [=](CpuState *cpu) {
                  cpu->db = 0x81;
                  put16(0x1F2A, flags);
                  for (uint32_t i = 0; i < 0xC00; i++) put8(0x7F6000 + i, area_byte(i));
                  for (uint32_t i = 0; i < 0xC10; i++) put8(0x7F8000 + i, 0x77);
                }};
  }
};

std::vector<uint32_t> course_blocks(bool from_rom) {
  std::vector<uint16_t> b = {0x941C, 0x941C, from_rom ? (uint16_t)0x9436 : (uint16_t)0x9421};
  b.insert(b.end(), 128, from_rom ? 0x9446 : 0x9431);
  return in_bank(0x81, b);
}

// The resume addresses the differential check with the sample {head,
// stride, 1} reports of a run whose deadline tests resume at `all`.
std::vector<uint32_t> sampled(const std::vector<uint32_t> &all, int head, int stride) {
  std::vector<uint32_t> v;
  for (int q = 0; q < (int)all.size(); q++)
    if (q < head || (q - head) % stride == 0 || q == (int)all.size() - 1) v.push_back(all[q]);
  return v;
}

TEST_F(BlockCopiesTest, CourseBlockComesFromRomOrBatteryRam) {
  struct Row {
    uint16_t source, course;
    bool saved;
    uint32_t first;  // offset of the first byte read, in ROM ($85:D000) or battery RAM
  };
  // The 2 KiB battery RAM repeats through the window: $30:7080 is byte $080.
  const Row rows[] = {
      {0x0000, 1, true, 0x080},   // ROM, whatever battery RAM holds
      {0x0000, 0, false, 0x000},
      {0x0001, 1, true, 0x080},   // battery RAM left by an earlier run
      {0x8000, 3, true, 0x180},
      {0x0001, 1, false, 0x080},  // cleared battery RAM: zeros
      {0x0001, 0x0100, true, 0x001},  // $0100: exchanged, shifted, carry 1: $7001
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "$0E68 = " << r.source << ", course $" << std::hex << r.course
                                    << (r.saved ? ", saved" : ", cleared"));
    const Case c = course_case(r.source, r.course, r.saved);
    EXPECT_EQ(differential(c, {.yields = {12, 29, 1}}), sampled(course_blocks(r.source == 0), 12, 29));
    const Outcome o = run(c, Path::kTranslated);
    for (uint32_t i = 0; i < 0x80; i++) {
      const uint32_t from = r.first + i;
      const uint8_t want = r.source == 0 ? rom_byte(from) : r.saved ? saved_byte(from & 0x7FF) : 0;
      ASSERT_EQ(o.ram[0x1DF80 + i], want) << i;
    }
    EXPECT_EQ(o.cpu.db, 0x80) << "the caller's data bank";
    EXPECT_EQ(o.cpu.a, 0xFFFF);
    EXPECT_EQ(o.cpu.x, (uint16_t)((r.source ? 0x7000 : 0xD000) + r.first + 0x80));
    EXPECT_EQ(o.cpu.y, 0xE000);
  }
}

TEST_F(BlockCopiesTest, CourseCopyLeavesBatteryRamAsItWas) {
  const Outcome o = run(course_case(1, 2, true), Path::kTranslated);
  for (uint32_t i = 0; i < 0x800; i++) ASSERT_EQ(sr::battery()[i], saved_byte(i)) << i;
  EXPECT_EQ(o.ram[0x1DF7F], 0) << "nothing below $7F:DF80";
}

TEST_F(BlockCopiesTest, AreaCopyOnlyWithBitFifteen) {
  for (uint16_t flags : {0x0000, 0x7FFF}) {
    SCOPED_TRACE(testing::Message() << "$1F2A = $" << std::hex << flags);
    const Case c = area_case(flags);
    EXPECT_EQ(differential(c), in_bank(0x81, {0xBF65, 0xBF65, 0xBF7E}));
    const Outcome o = run(c, Path::kTranslated);
    for (uint32_t i = 0; i < 0xC10; i++) ASSERT_EQ(o.ram[0x18000 + i], 0x77) << i;
    EXPECT_EQ(o.word(0x1F2A), flags);
    EXPECT_EQ(o.cpu.a, flags);
    EXPECT_EQ(o.cpu.db, 0x81);
  }
}

TEST_F(BlockCopiesTest, AreaCopyMovesThreeKilobytesAndSetsBitTwelve) {
  for (uint16_t flags : {0x8000, 0x9234}) {
    SCOPED_TRACE(testing::Message() << "$1F2A = $" << std::hex << flags);
    const Case c = area_case(flags);
    std::vector<uint32_t> all = in_bank(0x81, {0xBF65, 0xBF65, 0xBF6A});
    all.insert(all.end(), 0xC00, 0x81BF7A);
    all.push_back(0x81BF7E);
    EXPECT_EQ(differential(c, {.yields = {40, 211, 1}}), sampled(all, 40, 211));
    const Outcome o = run(c, Path::kTranslated);
    for (uint32_t i = 0; i < 0xC00; i++) ASSERT_EQ(o.ram[0x18000 + i], area_byte(i)) << i;
    EXPECT_EQ(o.ram[0x18C00], 0x77);
    EXPECT_EQ(o.word(0x1F2A), flags | 0x1000);
    EXPECT_EQ(o.cpu.a, 0xFFFF);
    EXPECT_EQ(o.cpu.x, 0x6C00);
    EXPECT_EQ(o.cpu.y, 0x8C00);
    EXPECT_EQ(o.cpu.db, 0x81);
  }
}

}  // namespace
}  // namespace gamekit
