// Course tile-map stamps: against the listing (a yield at every block) and
// by the map entries they change.
#include <gtest/gtest.h>

#include <array>

#include "tests/game/asset_listings_g5.h"

namespace gamekit {
namespace {

// Places lists of small tile patterns in ROM or battery RAM, runs the routine at $84:F147 on them
// and compares the result with a model built here. SetUp writes the pattern and size tables from
// the same pattern_byte and kSizes that stamped() uses to predict the map, so changing either
// moves input and expectation together. stamps_case prepares RAM for a run, check compares that
// run with the listing, and a separate translated run supplies the map, buffer and registers that
// the tests inspect. The list has to be in place before the case runs.
constexpr uint16_t kCourse = 2;
// Each course owns 128 bytes, so the list of course 2 is at $85:D100 in ROM and at $7100 in
// battery RAM.
constexpr uint32_t kRomList = 0x85D000 + 128 * kCourse;
constexpr uint16_t kSramList = 0x7000 + 128 * kCourse;  // in bank $30
constexpr uint32_t kPatterns = 0x849000;                // pattern n at +32n

struct Stamp {
  uint8_t head;  // pattern number, size class in bits 6-7
  uint16_t offset;
};

const std::array<std::array<uint8_t, 2>, 4> kSizes = {{{4, 2}, {2, 3}, {3, 5}, {8, 4}}};

// The $FF test comes first, so byte 3 is zero only when n + 3 is no multiple of 5: pattern 1 has 0
// there, pattern 2 has $FF.
uint8_t pattern_byte(int n, int i) {
  if ((i + n) % 5 == 0) return 0xFF;  // leaves the map entry
  if (i == 3) return 0x00;            // replaces it like any other value
  return (uint8_t)(n * 8 + i);
}

// Values stay within $40-$7F, while the patterns stamped in these tests write only values outside
// that range, so every replaced entry can be told from an untouched one.
uint8_t map_byte(uint32_t i) { return (uint8_t)(0x40 + (i * 7 & 0x3F)); }

// The stores of the buffer loops (STZ $1800,X and STA $1800,Y, data bank
// $84).
const WritePredicate kBufferStores = writes_by("bank_84_F147_M0X0", 0x841800, 0x841820);

class CourseStampsTest : public GameKitTest {
 protected:
  std::vector<uint32_t> check(const Case &c) {
    return differential(c, {.wide_index = {.writes = kBufferStores, .bank = 0x84}});
  }

  void SetUp() override {
    place_asset_loaders(*this);
    for (int n = 0; n < 64; n++) {
      // The table keeps only the low 16 bits and the cast drops the bank: pattern 63 lies at
      // $84:97E0 and its entry is $97E0.
      const uint16_t a = (uint16_t)(kPatterns + 32 * n);
      rom_bytes(*this, 0x84F23D + 2 * n, {(uint8_t)a, (uint8_t)(a >> 8)});
      std::vector<uint8_t> p;
      for (int i = 0; i < 32; i++) p.push_back(pattern_byte(n, i));
      rom_bytes(*this, kPatterns + 32 * n, p);
    }
    for (int s = 0; s < 4; s++) rom_bytes(*this, 0x84F384 + 2 * s, {kSizes[s][0], kSizes[s][1]});
  }

  static std::vector<uint8_t> list_bytes(const std::vector<Stamp> &stamps) {
    std::vector<uint8_t> v;
    for (const Stamp &s : stamps) v.insert(v.end(), {s.head, (uint8_t)s.offset, (uint8_t)(s.offset >> 8)});
    // The offset $FFFF ends the list, not the zero head beside it: the battery RAM test stamps a
    // record whose head is 0.
    v.insert(v.end(), {0x00, 0xFF, 0xFF});
    return v;
  }
  void rom_list(const std::vector<Stamp> &stamps) { rom_bytes(*this, kRomList, list_bytes(stamps)); }

  // The map as the stamps should leave it.
  static std::vector<uint8_t> stamped(const std::vector<Stamp> &stamps) {
    // The model covers the whole bank because a stamp can run past the $4000 map bytes: the 2 x 3
    // one at $3F00 puts its third row at $4000.
    std::vector<uint8_t> m(0x10000);
    for (uint32_t i = 0; i < 0x4000; i++) m[i] = map_byte(i);
    for (const Stamp &s : stamps) {
      const int n = s.head & 0x3F, w = kSizes[s.head >> 6][0], h = kSizes[s.head >> 6][1];
      // k runs on from row to row, so a pattern is packed at its stamp's own width: in a 3 x 5
      // stamp the second row starts at byte 3. A $FF byte still uses up its position.
      int k = 0;
      for (int r = 0; r < h; r++)
        for (int e = 0; e < w; e++, k++)
          if (pattern_byte(n, k) != 0xFF) m[(uint16_t)(s.offset + 0x80 * r + e)] = pattern_byte(n, k);
    }
    return m;
  }
};

// Mode, next mode and list source; the unpacked map and a used buffer.
Case stamps_case(uint16_t mode, uint16_t next_mode, uint16_t sram_source,
                 std::function<void()> more = nullptr) {
  return Case{0x84F147, 3, [=](CpuState *cpu) {
                for (uint32_t i = 0; i < 0x4000; i++) put8(0x7F0000 + i, map_byte(i));
                for (int i = 0; i < 32; i++) put8(0x1800 + i, 0xAA);
                for (int i = 0; i < 0x18; i++) put8(i, 0x5A);
                put16(0x2C, mode);
                put16(0x32, next_mode);
                put16(0x0124, kCourse);
                put16(0x0E68, sram_source);
                cpu->db = 0x12;
                if (more) more();
              }};
}

const std::vector<Stamp> kStamps = {
    {0x01, 0x0102},  // 4 x 2
    {0xC2, 0x007C},  // 8 x 4 from column $7C: runs on into the next map row
    {0x7F, 0x3F00},  // pattern 63, 2 x 3
    {0x85, 0x1234},  // 3 x 5: only the first 15 pattern bytes
};

TEST_F(CourseStampsTest, EarlyExitsLeaveEverythingAsItWas) {
  struct Row {
    const char *what;
    uint16_t mode, next_mode;
    std::vector<uint16_t> blocks;
  };
  // Next mode 15 goes on and 16 leaves, so the two sit on either side of the limit, and $FFFF
  // counts as large rather than as -1. The third row uses 15 to get past that test and reach the
  // one on the game mode.
  const Row rows[] = {
      {"next mode 16", 0, 16, {0xF147, 0xF147, 0xF14E}},
      {"next mode $FFFF", 0, 0xFFFF, {0xF147, 0xF147, 0xF14E}},
      {"game mode 4", 4, 15, {0xF147, 0xF147, 0xF14F, 0xF159}},
  };
  rom_list(kStamps);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = stamps_case(r.mode, r.next_mode, 0);
    EXPECT_EQ(check(c), in_bank(0x84, r.blocks));
    const Outcome o = run(c, Path::kTranslated);
    for (uint32_t i = 0; i < 0x4000; i++) ASSERT_EQ(o.ram[0x10000 + i], map_byte(i)) << "map entry " << i;
    for (int i = 0; i < 32; i++) ASSERT_EQ(o.ram[0x1800 + i], 0xAA);
    for (int i = 0; i < 0x18; i++) ASSERT_EQ(o.ram[i], 0x5A) << "dp $" << std::hex << i;
    for (uint32_t i = 0; i < 128; i++) ASSERT_EQ(o.ram[0x1DF80 + i], 0) << "no list copied";
    EXPECT_EQ(o.cpu.db, 0x12);
  }
}

TEST_F(CourseStampsTest, StampsAgreeWithTheirListing) {
  rom_list(kStamps);
  const std::vector<uint32_t> resumes = check(stamps_case(0, 15, 0));
  ASSERT_GE(resumes.size(), 20u);
  const std::vector<uint32_t> head(resumes.begin(), resumes.begin() + 9);
  EXPECT_EQ(head, in_bank(0x84, {0xF147, 0xF147, 0xF14F, 0xF15B, 0xF16F, 0xF172, 0xF18C, 0xF18E, 0xF19B}));
  EXPECT_EQ(resumes.back(), 0x84F23Cu);
}

TEST_F(CourseStampsTest, StampsReplaceMapEntriesExceptUnderFF) {
  rom_list(kStamps);
  const Outcome o = run(stamps_case(0, 15, 0), Path::kTranslated);
  const std::vector<uint8_t> want = stamped(kStamps);
  for (uint32_t i = 0; i < 0x10000; i++) {
    if (i >= 0xDF80 && i < 0xE000) continue;  // the list's copy, below
    ASSERT_EQ(o.ram[0x10000 + i], want[i]) << "bank $7F offset $" << std::hex << i;
  }
  // All 32 bytes of pattern 5 reach the buffer, although its 3 x 5 stamp uses only 15.
  for (int i = 0; i < 32; i++) EXPECT_EQ(o.ram[0x1800 + i], pattern_byte(5, i)) << "buffer holds the last pattern";
  expect_course_block(o, kCourse, 0);
  EXPECT_EQ(o.word(0x00), 12);  // list offset past the fourth record
  EXPECT_EQ(o.cpu.db, 0x12);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
}

TEST_F(CourseStampsTest, EmptyListClearsTheBufferAndStillCopiesTheList) {
  rom_list({});
  const Case c = stamps_case(0, 0, 0);
  EXPECT_FALSE(check(c).empty());
  const Outcome o = run(c, Path::kTranslated);
  for (int i = 0; i < 32; i++) EXPECT_EQ(o.ram[0x1800 + i], 0);
  for (uint32_t i = 0; i < 0x4000; i++) ASSERT_EQ(o.ram[0x10000 + i], map_byte(i));
  expect_course_block(o, kCourse, 0);
}

TEST_F(CourseStampsTest, BatteryRamListWhileTheSourceWordIsSet) {
  rom_list(kStamps);  // must not be used
  const std::vector<Stamp> sram = {{0x43, 0x2000}, {0x00, 0x3F7E}};
  const std::vector<uint8_t> bytes = list_bytes(sram);
  // The low byte of $0100 is zero, so the source word has to be tested as 16 bits. The lambda
  // holds bytes by reference and runs whenever c is set up, so bytes must outlive c.
  const Case c = stamps_case(0, 15, 0x0100, [&] {
    for (size_t i = 0; i < bytes.size(); i++) cpu_write8(&g_cpu, 0x30, (uint16_t)(kSramList + i), bytes[i]);
  });
  EXPECT_FALSE(check(c).empty());
  const Outcome o = run(c, Path::kTranslated);
  const std::vector<uint8_t> want = stamped(sram);
  for (uint32_t i = 0; i < 0x4000; i++) ASSERT_EQ(o.ram[0x10000 + i], want[i]) << "map entry $" << std::hex << i;
  // Direct page $11-$13 holds the 24-bit list pointer, $30:7100, low byte first.
  EXPECT_EQ(o.ram[0x13], 0x30);
  EXPECT_EQ(o.word(0x11), kSramList);
  expect_course_block(o, kCourse, 0x0100);
}

}  // namespace
}  // namespace gamekit
