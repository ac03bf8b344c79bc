// UnitRun-list block copies of 16-byte and 64-byte units: against their
// listings (with a yield at every block) and by the block they assemble,
// including the wrap and carry rules of each family.
#include <gtest/gtest.h>

#include "game/asset_loading/vram_jobs.h"
#include "tests/game/asset_listings_g4.h"

namespace gamekit {
namespace {

// Tests the two routines that build a destination block from runs of source units: $84:E204 for
// 16-byte units and $84:E331 for 64-byte units. copy_case fills memory with a computed pattern and
// writes the descriptor; the tests then either compare the resume addresses from differential with
// those of resumes16 or resumes64, or run the translated code and check its RAM and registers.
// Expected bytes are recomputed from pattern rather than read back from memory, so the fill and
// expected_block must keep using the same formula.
class RunListsTest : public GameKitTest {
 protected:
  void SetUp() override { place_run_lists(*this); }
};

struct UnitRun {
  // Stored in the descriptor in this order. A count of 0 ends the list, so it cannot describe a
  // run.
  uint8_t count, first;
};

// The descriptor at $7E:desc (the caller's data bank $7E) and a distinct
// byte at every address of banks $7E (from $4000) and $7F.
constexpr uint16_t kDesc = 0x2000;
// Moving by one 16-byte unit changes the value by 208, by one 64-byte unit by 64, by a page by 5
// and by a bank by 1 (mod 256), so a copy from the neighbouring unit or the wrong bank shows up.
uint8_t pattern(uint32_t a) { return (uint8_t)(a * 13 + (a >> 8) * 5 + (a >> 16)); }
void put_descriptor(uint32_t source, uint32_t dest, const std::vector<UnitRun> &runs) {
  // The fill starts at $4000, which keeps it clear of the descriptor at $2000 and of the low work
  // words the tests read.
  for (uint32_t a = 0x7E4000; a < 0x800000; a++) put8(a, pattern(a));
  const uint8_t head[6] = {(uint8_t)source, (uint8_t)(source >> 8), (uint8_t)(source >> 16),
                           (uint8_t)dest,   (uint8_t)(dest >> 8),   (uint8_t)(dest >> 16)};
  uint32_t p = 0x7E0000 + kDesc;
  for (uint8_t b : head) put8(p++, b);
  for (const UnitRun &r : runs) {
    put8(p++, r.count);
    put8(p++, r.first);
  }
  // The terminating count; with no runs it directly follows the six pointer bytes, at $2006.
  put8(p, 0);
}

Case copy_case(uint32_t routine, uint32_t source, uint32_t dest, std::vector<UnitRun> runs) {
  // The lambda captures by value, so the run list outlives the caller's temporary.
  return Case{routine, 3, [=](CpuState *cpu) {
                put_descriptor(source, dest, runs);
                cpu->db = 0x7E;
                cpu->x = kDesc;
                cpu->a = 0xC700;
              }};
}

// What the runs should assemble: unit k of the source at source + k x size,
// the address wrapping in 16 bits (16-byte family) or carrying into the bank
// (64-byte family).
std::vector<uint8_t> expected_block(uint32_t source, int size, const std::vector<UnitRun> &runs) {
  std::vector<uint8_t> v;
  for (const UnitRun &r : runs) {
    // The index is an int, so {2, 255} means units 255 and 256 and does not fall back to unit 0.
    for (int u = r.first; u < r.first + r.count; u++) {
      for (int i = 0; i < size; i++) {
        const uint32_t a = size == 16 ? (source & 0xFF0000) | (uint16_t)(source + u * 16 + i)
                                      : (source + (uint32_t)u * 64 + i) & 0xFFFFFF;
        v.push_back(pattern(a));
      }
    }
  }
  return v;
}

// Destination byte i: the 24-bit pointer carrying into the bank (16-byte
// family) or wrapping in its bank (64-byte family).
uint32_t dest_at(uint32_t dest, int size, uint32_t i) {
  // With 16-byte units, byte 8 of a block at $7E:FFF8 lands at $7F:0000; with 64-byte units, byte
  // 16 of a block at $7F:FFF0 also lands at $7F:0000, but by wrapping.
  return size == 16 ? (dest + i) & 0xFFFFFF : (dest & 0xFF0000) | (uint16_t)(dest + i);
}

void expect_block(const Outcome &o, uint32_t dest, int size, const std::vector<uint8_t> &want) {
  for (uint32_t i = 0; i < want.size(); i++) {
    const uint32_t a = dest_at(dest, size, i);
    // The mask turns a bank $7E/$7F address into an index into the 128 KB of RAM: $7E8000 gives
    // $8000, $7F0000 gives $10000.
    ASSERT_EQ(o.ram[a & 0x1FFFF], want[i]) << "byte " << i << " at $" << std::hex << a;
  }
  // The byte after the block must still hold its fill value, so it has to lie in the filled range.
  // For an empty block this is the first destination byte, and the only one checked.
  const uint32_t after = dest_at(dest, size, (uint32_t)want.size());
  EXPECT_EQ(o.ram[after & 0x1FFFF], pattern(after)) << "written past the block";
}

std::vector<uint32_t> resumes16(const std::vector<UnitRun> &runs) {
  std::vector<uint16_t> v = {0xE204, 0xE204};
  for (const UnitRun &r : runs) {
    for (uint16_t a : {0xE22A, 0xE22E, 0xE241, 0xE241}) v.push_back(a);
    for (int u = 0; u < r.count; u++) {
      v.push_back(0xE24D);
      // Eight words make one 16-byte unit.
      for (int w = 0; w < 8; w++) v.push_back(0xE252);
      v.push_back(0xE25F);
    }
    v.push_back(0xE263);
    v.push_back(0xE23B);
  }
  v.push_back(0xE22A);
  v.push_back(0xE23D);
  return in_bank(0x84, v);
}

std::vector<uint32_t> resumes64(const std::vector<UnitRun> &runs) {
  std::vector<uint16_t> v = {0xE331, 0xE331};
  for (const UnitRun &r : runs) {
    v.push_back(0xE349);
    v.push_back(0xE351);
    // A run is copied as one stretch of 32 words per unit; the extra pass is the entry of the word
    // copy, which shares its address with the loop. {1, 2} gives 33 entries.
    for (int w = 0; w <= 32 * r.count; w++) v.push_back(0xE36A);
    v.push_back(0xE377);
    v.push_back(0xE364);
  }
  v.push_back(0xE349);
  v.push_back(0xE369);
  return in_bank(0x84, v);
}

TEST_F(RunListsTest, SixteenByteFamilyAgreesWithItsListing) {
  const std::vector<UnitRun> runs = {{2, 3}, {1, 0}};
  // The source's low byte makes the unit offset carry within the address: unit 3 starts at $10F0 +
  // $30 = $1120.
  EXPECT_EQ(differential(copy_case(0x84E204, 0x7F10F0, 0x7E8000, runs)), resumes16(runs));
  EXPECT_EQ(differential(copy_case(0x84E204, 0x7F1000, 0x7E8000, {})), resumes16({}));
}

TEST_F(RunListsTest, SixtyFourByteFamilyAgreesWithItsListing) {
  const std::vector<UnitRun> runs = {{1, 2}, {2, 0}};
  EXPECT_EQ(differential(copy_case(0x84E331, 0x7F1000, 0x7E8000, runs)), resumes64(runs));
  EXPECT_EQ(differential(copy_case(0x84E331, 0x7F1000, 0x7E8000, {})), resumes64({}));
}

TEST_F(RunListsTest, RunsAreLaidEndToEnd) {
  const std::vector<UnitRun> runs = {{2, 3}, {1, 0}, {3, 7}};
  const Outcome o16 = run(copy_case(0x84E204, 0x7F1000, 0x7E8000, runs), Path::kTranslated);
  expect_block(o16, 0x7E8000, 16, expected_block(0x7F1000, 16, runs));
  EXPECT_EQ(o16.cpu.y, 6 * 16);
  EXPECT_EQ(o16.cpu.x, 0x1000 + 10 * 16);  // past unit 9
  EXPECT_EQ(o16.cpu.a, (uint16_t)(pattern(0x7F109F) << 8));
  EXPECT_EQ(o16.cpu.db, 0x7E);
  EXPECT_EQ(o16.cpu.m, 0);
  EXPECT_EQ(o16.word(0x0002), 0);
  EXPECT_EQ(o16.word(0x000E), 0);

  const Outcome o64 = run(copy_case(0x84E331, 0x7F1000, 0x7E8000, runs), Path::kTranslated);
  expect_block(o64, 0x7E8000, 64, expected_block(0x7F1000, 64, runs));
  EXPECT_EQ(o64.cpu.x, kDesc + 2 * 3);
  // Y ends past the last source unit copied, 10 x 64 = 640, whereas the destination pointer at
  // $0009 advances by the six units written.
  EXPECT_EQ(o64.cpu.y, (7 + 3) * 64);
  EXPECT_EQ(o64.cpu.a, 0);
  EXPECT_EQ(o64.cpu.z, 1);
  EXPECT_EQ(o64.cpu.n, 0);
  EXPECT_EQ(o64.cpu.db, 0x7E);
  EXPECT_EQ(o64.word(0x0009), 0x8000 + 6 * 64);
}

TEST_F(RunListsTest, EmptyListCopiesNothing) {
  const Outcome o16 = run(copy_case(0x84E204, 0x7F1000, 0x7E8000, {}), Path::kTranslated);
  expect_block(o16, 0x7E8000, 16, {});
  EXPECT_EQ(o16.cpu.y, 0);
  // Here X has moved past the pointers, while the 64-byte routine leaves it at the descriptor's
  // start.
  EXPECT_EQ(o16.cpu.x, kDesc + 6);
  EXPECT_EQ(o16.cpu.a, 0xC700);
  EXPECT_EQ(o16.cpu.db, 0x7E);
  const Outcome o64 = run(copy_case(0x84E331, 0x7F1000, 0x7E8000, {}), Path::kTranslated);
  expect_block(o64, 0x7E8000, 64, {});
  EXPECT_EQ(o64.cpu.x, kDesc);
}

TEST_F(RunListsTest, WrapAndCarryRulesOfEachFamily) {
  struct Row {
    const char *what;
    uint32_t routine;
    int size;
    uint32_t source, dest;
    std::vector<UnitRun> runs;
  };
  // Each block straddles the limit it names: source $7F:FFE0 with {2, 1} reads unit 1 at $7F:FFF0
  // and unit 2 at $7F:0000.
  const Row rows[] = {
      {"16: unit index 255 and 256", 0x84E204, 16, 0x7F2000, 0x7E8000, {{2, 255}}},
      {"16: source wraps in its bank", 0x84E204, 16, 0x7FFFE0, 0x7E8000, {{2, 1}}},
      {"16: destination carries into bank $7F", 0x84E204, 16, 0x7E5000, 0x7EFFF8, {{2, 0}}},
      {"64: source carries into bank $7F", 0x84E331, 64, 0x7EFFC0, 0x7E8000, {{2, 0}}},
      {"64: destination wraps in its bank", 0x84E331, 64, 0x7E5000, 0x7FFFF0, {{1, 0}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(copy_case(r.routine, r.source, r.dest, r.runs), Path::kTranslated);
    expect_block(o, r.dest, r.size, expected_block(r.source, r.size, r.runs));
  }
  // The carries of the 64-byte family through its listing too.
  EXPECT_EQ(differential(copy_case(0x84E331, 0x7EFFC0, 0x7FFFF0, {{1, 0}})), resumes64({{1, 0}}));
}

TEST_F(RunListsTest, WordCopyWithZeroCountCopiesSixtyFourKiloWords) {
  const Outcome o = run(Case{0x84E36A, 2,
                             [](CpuState *cpu) {
                               put16(0x0006, 0x0000);
                               put8(0x0008, 0x7F);
                               put16(0x0009, 0x0000);
                               put8(0x000B, 0x7F);
                               cpu->x = 0;
                               cpu->y = 0x0040;
                             }},
                        Path::kTranslated);
  // 65,536 words are 131,072 bytes, two full turns of a bank, which is why Y and the destination
  // pointer end where they began.
  EXPECT_EQ(o.queries, 2 + 65535 + 1);  // entry, 65,536 word blocks, return
  EXPECT_EQ(o.cpu.x, 0);
  EXPECT_EQ(o.cpu.y, 0x0040);
  EXPECT_EQ(o.word(0x0009), 0x0000);
  EXPECT_EQ(o.ram[0x000B], 0x7F);
}

}  // namespace
}  // namespace gamekit
