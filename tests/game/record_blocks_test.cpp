// Battery-RAM record blocks: the walk over the twenty blocks against its
// listing (yields forced through the run), on cleared battery RAM and on
// the blocks an earlier run left there; which blocks it resets and which
// it leaves byte for byte; and the sum and multiply helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "game/mode_setup/screens_records.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/screens_records_listings.h"

namespace gamekit {
namespace {

constexpr uint32_t kTable = 0x660;  // battery-RAM offset of block 0
constexpr uint8_t kResetEntry[3] = {0x99, 0x59, 0x0A};

uint8_t outside_byte(uint32_t i) { return (uint8_t)(i * 11 + 5); }

// Battery RAM as the set-up of a case gives it.
using Battery = std::vector<uint8_t>;

Battery cleared() { return Battery(0x800, 0); }

// A block with the given 18 data bytes and check word.
void put_block(Battery &m, int n, const std::vector<uint8_t> &data, uint16_t check) {
  uint8_t *b = &m[kTable + 20 * n];
  b[0] = (uint8_t)check;
  b[1] = (uint8_t)(check >> 8);
  for (int i = 0; i < 18; i++) b[2 + i] = data[i];
}
uint16_t sum_of(const std::vector<uint8_t> &data) {
  uint16_t s = 0;
  for (uint8_t v : data) s = (uint16_t)(s + v);
  return s;
}
class RecordBlocksTest : public GameKitTest {
 protected:
  void SetUp() override { sr::place_record_blocks(*this); }

  // $DB5C far-called with data bank $7E; the battery RAM holds `m`.
  static Case walk(const Battery &m) {
    return Case{0x81DB5C, 3, [=](CpuState *cpu) {
                  cpu->db = 0x7E;
                  ASSERT_EQ(sr::battery_size(), 0x800u);
                  memcpy(sr::battery(), m.data(), m.size());
                }};
  }
  static Battery battery_now() { return Battery(sr::battery(), sr::battery() + sr::battery_size()); }

  // Battery RAM with every byte outside the table set.
  static Battery with_outside(Battery m) {
    for (uint32_t i = 0; i < 0x800; i++)
      if (i < kTable || i >= kTable + 400) m[i] = outside_byte(i);
    return m;
  }

  static void expect_reset(const Battery &m, int n) {
    SCOPED_TRACE(testing::Message() << "block " << n);
    const uint8_t *b = &m[kTable + 20 * n];
    EXPECT_EQ(b[0], 0xE8);
    EXPECT_EQ(b[1], 0x05);
    for (int i = 0; i < 18; i++) EXPECT_EQ(b[2 + i], kResetEntry[i % 3]) << i;
  }
};

// What the check finds in a block.
enum class Found { kValid, kZeroSum, kWrongCheck };

// Deadline tests of one block's check, from $DB62 on.
void block_tests(std::vector<uint16_t> &b, Found found) {
  b.insert(b.end(), {0xDB62, 0xDB6F, 0xDB6F, 0xDF14, 0xDF14, 0xDF25, 0xDB75});
  auto sum = [&] {
    b.insert(b.end(), {0xDEF1, 0xDEF1});
    b.insert(b.end(), 18, 0xDEFB);
    b.push_back(0xDF0E);
  };
  sum();
  b.push_back(0xDB79);
  if (found != Found::kZeroSum) b.push_back(0xDB7B);
  if (found != Found::kValid) {
    b.push_back(0xDB82);
    b.insert(b.end(), {0xDB94, 0xDB94});
    b.insert(b.end(), 6, 0xDB96);
    b.insert(b.end(), {0xDBAE, 0xDB8B});
    sum();
    b.push_back(0xDB8F);
  }
  b.push_back(0xDB66);
}

std::vector<uint32_t> walk_tests(const std::vector<Found> &found) {
  std::vector<uint16_t> b = {0xDB5C, 0xDB5C};
  for (Found f : found) block_tests(b, f);
  b.push_back(0xDB6D);
  return in_bank(0x81, b);
}

std::vector<uint32_t> sampled(const std::vector<uint32_t> &all, int head, int stride) {
  std::vector<uint32_t> v;
  for (int q = 0; q < (int)all.size(); q++)
    if (q < head || (q - head) % stride == 0 || q == (int)all.size() - 1) v.push_back(all[q]);
  return v;
}

TEST_F(RecordBlocksTest, ClearedBatteryRamGetsTwentyResetBlocks) {
  const Case c = walk(with_outside(cleared()));
  EXPECT_EQ(differential(c, {.yields = {120, 37, 1}}),
            sampled(walk_tests(std::vector<Found>(20, Found::kZeroSum)), 120, 37));
  const Outcome o = run(c, Path::kTranslated);
  const Battery m = battery_now();
  for (int n = 0; n < 20; n++) expect_reset(m, n);
  for (uint32_t i = 0; i < 0x800; i++)
    if (i < kTable || i >= kTable + 400) {
      ASSERT_EQ(m[i], outside_byte(i)) << "battery byte $" << std::hex << i;
    }
  EXPECT_EQ(o.word(0x0002), 0x05E8) << "the last sum";
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_TRUE(o.of(Ev::kCall).empty()) << "every call native";
}

TEST_F(RecordBlocksTest, BlocksLeftValidByAnEarlierRunStayAsTheyAre) {
  run(walk(cleared()), Path::kTranslated);
  Battery earlier = battery_now();
  // Since then game code stored other entries in two blocks with their
  // check words: one with all bytes $FF (the largest sum, $11EE).
  const std::vector<uint8_t> mine = {0x12, 0x34, 0x56, 0x00, 0x01, 0x02, 0x99, 0x59, 0x0A,
                                     0x99, 0x59, 0x0A, 0x99, 0x59, 0x0A, 0x99, 0x59, 0x0A};
  put_block(earlier, 3, mine, sum_of(mine));
  put_block(earlier, 19, std::vector<uint8_t>(18, 0xFF), 0x11EE);
  const Case c = walk(earlier);
  EXPECT_EQ(differential(c, {.yields = {60, 41, 1}}), sampled(walk_tests(std::vector<Found>(20, Found::kValid)), 60, 41));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(battery_now(), earlier);
  for (const Event &e : o.writes()) EXPECT_NE(e.addr >> 16, 0x30u) << describe(e);
}

TEST_F(RecordBlocksTest, OneChangedByteResetsItsWholeBlockOnly) {
  run(walk(cleared()), Path::kTranslated);
  Battery m = battery_now();
  const std::vector<uint8_t> mine = {0x12, 0x34, 0x56, 0x00, 0x01, 0x02, 0x21, 0x43, 0x65,
                                     0x87, 0xA9, 0xCB, 0x0D, 0x0E, 0x0F, 0x10, 0x20, 0x30};
  put_block(m, 7, mine, sum_of(mine));
  m[kTable + 20 * 7 + 9] ^= 0x40;  // entry 2, second byte
  // Block 12 sums to 0 with a check word of 0: reset as well.
  put_block(m, 12, std::vector<uint8_t>(18, 0), 0);
  // Block 15 has a check word that is one off.
  put_block(m, 15, mine, (uint16_t)(sum_of(mine) + 1));
  const Battery before = m;
  std::vector<Found> found(20, Found::kValid);
  found[7] = found[15] = Found::kWrongCheck;
  found[12] = Found::kZeroSum;
  const Case c = walk(m);
  EXPECT_EQ(differential(c, {.yields = {60, 41, 1}}), sampled(walk_tests(found), 60, 41));
  run(c, Path::kTranslated);
  const Battery after = battery_now();
  for (int n = 0; n < 20; n++) {
    if (found[n] != Found::kValid) {
      expect_reset(after, n);
    } else {
      for (int i = 0; i < 20; i++) ASSERT_EQ(after[kTable + 20 * n + i], before[kTable + 20 * n + i]) << n;
    }
  }
}

TEST_F(RecordBlocksTest, SumOfOneBlock) {
  Battery m = cleared();
  const std::vector<uint8_t> data = {0xFF, 0x80, 0x81, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  put_block(m, 19, data, 0xABCD);
  for (uint16_t block : {0, 19}) {
    const Case c{0x81DEF1, 2, [=](CpuState *cpu) {
                   cpu->db = 0x81;
                   cpu->x = (uint16_t)(20 * block);
                   cpu->y = 0x1234;
                   memcpy(sr::battery(), m.data(), m.size());
                 }};
    differential(c);
    const Outcome o = run(c, Path::kTranslated);
    const uint16_t want = block ? sum_of(data) : 0;
    EXPECT_EQ(o.cpu.a, want);
    EXPECT_EQ(o.word(0x0002), want);
    EXPECT_EQ(o.cpu.z, want == 0);
    EXPECT_EQ(o.cpu.x, 20 * block);
    EXPECT_EQ(o.cpu.y, 0);
  }
}

TEST_F(RecordBlocksTest, MultiplyGivesTheProductOfTheTwoBytes) {
  struct Row {
    uint16_t a, product;
  } rows[] = {{0x1413, 0x017C}, {0x1400, 0x0000}, {0x1401, 0x0014}, {0xFFFF, 0xFE01}};
  for (const Row &r : rows) {
    const Case c{0x81DF14, 2, [=](CpuState *cpu) {
                   cpu->db = 0x81;
                   cpu->a = r.a;
                 }};
    EXPECT_EQ(differential(c), in_bank(0x81, {0xDF14, 0xDF14, 0xDF25}));
    EXPECT_EQ(run(c, Path::kTranslated).cpu.a, r.product) << std::hex << r.a;
  }
}

TEST_F(RecordBlocksTest, EntryResetWritesOnlyItsEntries) {
  const Case c{0x81DB94, 2, [](CpuState *cpu) {
                 cpu->db = 0x81;
                 cpu->x = 0x0005;
                 cpu->y = 2;
               }};
  EXPECT_EQ(differential(c), in_bank(0x81, {0xDB94, 0xDB94, 0xDB96, 0xDB96, 0xDBAE}));
  const Outcome o = run(c, Path::kTranslated);
  const Battery m = battery_now();
  const uint8_t want[] = {0, 0, 0, 0, 0, 0x99, 0x59, 0x0A, 0x99, 0x59, 0x0A, 0};
  for (uint32_t i = 0; i < sizeof want; i++) EXPECT_EQ(m[kTable + i], want[i]) << i;
  EXPECT_EQ(o.cpu.x, 0x000B);
  EXPECT_EQ(o.cpu.y, 0);
}

}  // namespace
}  // namespace gamekit
