// Work-RAM fills, the fixed block unpacks and the character widening:
// against their listings and by what lands in work RAM.
#include <gtest/gtest.h>

#include "game/asset_loading/unpack.h"
#include "tests/game/asset_listings_g3.h"

namespace gamekit {
namespace {

// The fixed unpacks are placed in banks $01 and $81 because the tests call them in both. Their two
// packed sources are short: $E584 unpacks the one at $C4:0594 to $7F:8000, and $E592 the one at
// $C7:0000 to $7F:4400.
class WramFillTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_unpackers(*this);
    place_fills(*this);
    place_fixed_unpacks(*this, 0x01);
    place_fixed_unpacks(*this, 0x81);
    place_widen(*this);
    cart.place(0xC40594, {0x01, 0x11, 0x22, 0xFF});  // 11 22
    cart.place(0xC70000, {0x21, 0x33, 0xFF});        // 33 33
  }

  // The low byte of A selects the work-RAM bank, X is the address in it and Y the byte count. All
  // 128 KB start as $EE, so a byte outside the fill shows if it was touched.
  static Case fill(uint16_t routine, uint16_t a, uint16_t x, uint16_t y, uint16_t guard = 0) {
    return Case{0x810000u | routine, 3, [=](CpuState *cpu) {
                  cpu->a = a;
                  cpu->x = x;
                  cpu->y = y;
                  cpu->db = 0x80;
                  put16(0x0E50, guard);
                  for (uint32_t i = 0; i < 0x20000; i++) g_ram[i] = 0xEE;
                  // Must come after the loop, which also covers $0E50: a guard left at $EEEE would
                  // count as set and stop the guarded fill.
                  put16(0x0E50, guard);
                }};
  }
};

// The plain fill is a single block. The guarded one goes on through $F5FE and $F613 when the word
// is clear, and straight to its exit at $F634 when it is set.
TEST_F(WramFillTest, FillsAgreeWithTheirListing) {
  EXPECT_EQ(differential(fill(0xF60A, 0x127F, 0x1000, 0x0040)), in_bank(0x81, {0xF60A, 0xF60A}));
  EXPECT_EQ(differential(fill(0xF5F8, 0x127E, 0x1000, 0x0040)), in_bank(0x81, {0xF5F8, 0xF5F8, 0xF5FE, 0xF613}));
  EXPECT_EQ(differential(fill(0xF5F8, 0x127E, 0x1000, 0x0040, 1)), in_bank(0x81, {0xF5F8, 0xF5F8, 0xF634}));
}

TEST_F(WramFillTest, FillWritesTheRomByteFromThePortAddressOn) {
  struct Row {
    const char *what;
    uint16_t routine, a, x, y;
    uint32_t first;  // 17-bit work-RAM offset of the first byte
    uint32_t count;
    uint8_t byte;
  };
  // Only the lowest bank bit reaches the work-RAM port, so $7E and $00 select the first 64 KB and
  // $7F and $01 the second. The port address then counts through all 17 bits, which is why a fill
  // can run from one bank into the other.
  const Row rows[] = {
      {"bank $7E by its number", 0xF60A, 0x007E, 0x2000, 0x0100, 0x02000, 0x100, kFillBytePlain},
      {"bank $7F by its number", 0xF60A, 0x007F, 0x2000, 0x0100, 0x12000, 0x100, kFillBytePlain},
      {"bank 0", 0xF60A, 0x0000, 0x3000, 0x0010, 0x03000, 0x10, kFillBytePlain},
      {"bank 1", 0xF60A, 0x0001, 0x3000, 0x0010, 0x13000, 0x10, kFillBytePlain},
      {"count 0 is 65536", 0xF60A, 0x007F, 0x0000, 0x0000, 0x10000, 0x10000, kFillBytePlain},
      {"past $7E:FFFF into $7F", 0xF60A, 0x007E, 0xFFF0, 0x0020, 0x0FFF0, 0x20, kFillBytePlain},
      {"past $7F:FFFF into $7E", 0xF60A, 0x007F, 0xFFF0, 0x0020, 0x1FFF0, 0x20, kFillBytePlain},
      {"guarded fill, $0E50 clear", 0xF5F8, 0x007F, 0x4000, 0x0080, 0x14000, 0x80, kFillByteGuarded},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Outcome o = run(fill(r.routine, r.a, r.x, r.y), Path::kTranslated);
    uint32_t written = 0;
    for (uint32_t i = 0; i < 0x20000; i++) {
      // The mask makes work RAM a ring of $20000 bytes. With first = $1FFF0 and count $20, offset
      // $0005 is at distance $15 and so inside, while $0010 is at distance $20 and outside.
      const bool in = ((i - r.first) & 0x1FFFF) < r.count;
      if (i >= 0x0E50 && i < 0x0E52) continue;  // the guard word
      if (i >= 0x0100 && i < 0x0200) continue;  // the stack page
      if (in) {
        ASSERT_EQ(o.ram[i], r.byte) << std::hex << "offset $" << i;
        written++;
      } else {
        ASSERT_EQ(o.ram[i], 0xEE) << std::hex << "offset $" << i;
      }
    }
    EXPECT_GT(written, 0u);
    EXPECT_EQ(o.cpu.x, r.x);
    // Y does not come back as the count: each entry leaves its own ROM address there. A keeps its
    // high byte and ends with $01 in the low one.
    EXPECT_EQ(o.cpu.y, r.routine == 0xF60A ? 0xF637 : 0xF636);
    EXPECT_EQ(o.cpu.a, (uint16_t)((r.a & 0xFF00) | 0x01));
    EXPECT_EQ(o.cpu.m, 0);
  }
}

// The guard $8000 has an empty low byte, so the test must look at the whole word. All three
// registers come back as passed, including the low byte of A that a fill would have changed.
TEST_F(WramFillTest, GuardedFillDoesNothingWhileTheWordIsSet) {
  const Outcome o = run(fill(0xF5F8, 0x347F, 0x4000, 0x0080, 0x8000), Path::kTranslated);
  for (const Event &e : o.writes()) EXPECT_LT(e.addr & 0xFFFF, 0x0200u) << describe(e);  // the stack only
  for (uint32_t i = 0x14000; i < 0x14080; i++) ASSERT_EQ(o.ram[i], 0xEE);
  EXPECT_EQ(o.cpu.a, 0x347F);
  EXPECT_EQ(o.cpu.x, 0x4000);
  EXPECT_EQ(o.cpu.y, 0x0080);
}

TEST_F(WramFillTest, FixedUnpacksAgreeWithTheirListing) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    for (uint16_t r : {0xE584, 0xE592}) {
      const Case c{(uint32_t)bank << 16 | r, 2, [](CpuState *cpu) { cpu->db = 0x80; }};
      const std::vector<uint32_t> resumes = differential(c);
      ASSERT_GE(resumes.size(), 3u);
      EXPECT_EQ(resumes.front(), (uint32_t)bank << 16 | r);
      // Only the ends of the list are fixed, since the unpacker adds its own resume points between
      // them. The last is 13 bytes after the entry: $E591 for $E584 and $E59F for $E592.
      EXPECT_EQ(resumes.back(), (uint32_t)bank << 16 | (uint16_t)(r + 13));
    }
  }
}

TEST_F(WramFillTest, FixedUnpacksLandInBankSeventyF) {
  const Outcome a = run(Case{0x81E584, 2, nullptr}, Path::kTranslated);
  EXPECT_EQ(a.ram[0x18000], 0x11);
  EXPECT_EQ(a.ram[0x18001], 0x22);
  const Outcome b = run(Case{0x01E592, 2, nullptr}, Path::kTranslated);
  EXPECT_EQ(b.ram[0x14400], 0x33);
  EXPECT_EQ(b.ram[0x14401], 0x33);
  EXPECT_EQ(b.ram[0x14402], 0x00);
}

// The widening: the listing's indexed stores cost the interpreter one cycle
// more than the documented count with 16-bit index registers, so the
// routine is checked by its results and its own block accounting.
TEST_F(WramFillTest, WideningMakesFourBitplaneCharactersWithEmptyUpperPlanes) {
  // The source is 512 characters of 16 bytes, 8 KB from $7F:4400; the result is 512 of 32 bytes,
  // 16 KB from $7F:A000. The target starts as $EE, so the zero upper planes must really be
  // written.
  const Case c{0x81E576, 3, [](CpuState *cpu) {
                 cpu->db = 0x80;
                 for (int i = 0; i < 0x2000; i++) put8(0x7F4400 + i, (uint8_t)(i * 13 + 7));
                 for (int i = 0; i < 0x4000; i++) put8(0x7FA000 + i, 0xEE);
               }};
  const Outcome o = run(c, Path::kTranslated);
  for (int ch = 0; ch < 512; ch++) {
    for (int i = 0; i < 16; i++) {
      // $E592 ran first: its two bytes replace the start of the source.
      const uint8_t src = ch == 0 && i < 2 ? 0x33 : (uint8_t)((ch * 16 + i) * 13 + 7);
      ASSERT_EQ(o.ram[0x1A000 + ch * 32 + i], src) << "character " << ch << " byte " << i;
      ASSERT_EQ(o.ram[0x1A000 + ch * 32 + 16 + i], 0) << "character " << ch << " byte " << 16 + i;
    }
  }
  EXPECT_EQ(o.ram[0x18000], 0x11);  // $E584 ran last
  EXPECT_EQ(o.cpu.db, 0x80);
  EXPECT_EQ(o.cpu.s, 0x01F0);
  EXPECT_TRUE(o.of(Ev::kCall).empty()) << "a callee ran in the interpreter";
}

TEST_F(WramFillTest, WideningChargesItsBlocks) {
  const Case c{0x81E5A0, 2, [](CpuState *cpu) { cpu->db = 0x80; }};
  const Outcome o = run(c, Path::kTranslated);
  // One character costs 395 cycles before branches: two inner loops of eight passes, at 28 and 19
  // cycles a pass, and 19 cycles around them.
  const uint64_t per_char = 7 + 8 * 28 + 7 + 8 * 19 + 5;
  // An eight-pass loop branches back seven times, so two of them give 14 per character; the outer
  // loop branches back 511 times.
  const uint64_t taken = 512 * 14 + 511;          // loop branches taken
  // There are 4096 word loads, and the first 128 (Y below $0100) stay in page $44; each of the
  // others costs one cycle more.
  const uint64_t crossings = 4096 - 128;           // LDA $4400,Y leaving page $44
  const uint64_t driver = 6;                       // the kit's JSR
  EXPECT_EQ(o.cpu.cycles - driver, 20 + 512 * per_char + 14 + taken + crossings);
  EXPECT_EQ(o.cpu.a, 0x0008);
  EXPECT_EQ(o.cpu.x, 0x4000);
  EXPECT_EQ(o.cpu.y, 0x2000);
  EXPECT_EQ(o.cpu.db, 0x80);
  EXPECT_EQ(o.cpu.s, 0x01F0);
}

}  // namespace
}  // namespace gamekit
