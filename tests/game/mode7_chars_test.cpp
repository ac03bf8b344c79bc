// Mode 7 character expansion: against its listing (a yield at every block),
// and by the bytes it writes.
#include <gtest/gtest.h>

#include "tests/game/asset_listings_g5.h"

namespace gamekit {
namespace {

// With all 256 characters filled, the source ends at $7FE0FF, while 256 outputs of 64 bytes would
// end at $7F7FFF, so the two areas stay apart.
constexpr uint32_t kSource = 0x7FC000;  // attributes at +c, pixels at +$100 + 32c
constexpr uint32_t kOutput = 0x7F4000;

class Mode7CharsTest : public GameKitTest {
 protected:
  void SetUp() override { place_asset_loaders(*this); }
};

// Mixes character and byte index so that a misplaced byte shows up, and gives both zero and
// nonzero nibbles. For c = 0, i = 0 the result is $0F (low nibble 15, high nibble 0); for i = 5 it
// is $37 ^ $F0 ^ $FF = $38.
uint8_t pixel_byte(int c, int i) { return (uint8_t)((c * 37 + i * 11) ^ (i & 4 ? 0xF0 : 0x0F) ^ (i == 5 ? 0xFF : 0)); }
// The high nibble repeats the low four bits of c, and bit 0 is set when c has bit 4 or 5:
// character 5 gives $50, character $15 gives $51. Character 0 gets 0, so its pixels come out
// unchanged.
uint8_t attribute(int c) { return (uint8_t)(0x10 * (c & 0x0F) | (c & 0x30 ? 0x01 : 0x00)); }

// Every character of the source area: attribute and 32 pixel bytes.
void fill_source(CpuState *) {
  for (int c = 0; c < 256; c++) {
    put8(kSource + c, attribute(c));
    for (int i = 0; i < 32; i++) put8(kSource + 0x100 + 32 * c + i, pixel_byte(c, i));
  }
}

// Zero is tested before the attribute is merged, so a zero pixel stays 0 whatever the attribute
// is.
uint8_t expanded(uint8_t nibble, uint8_t attr) { return nibble ? (uint8_t)(nibble | attr) : 0; }

// The 64 bytes character c becomes.
std::vector<uint8_t> expected_char(int c) {
  std::vector<uint8_t> v;
  // The low nibble comes first: a source byte $F3 with attribute $20 becomes $23, then $2F.
  for (int i = 0; i < 32; i++) {
    v.push_back(expanded(pixel_byte(c, i) & 0x0F, attribute(c)));
    v.push_back(expanded(pixel_byte(c, i) >> 4, attribute(c)));
  }
  return v;
}

// The blocks one character's loop passes through.
void char_blocks(int c, std::vector<uint16_t> *out) {
  out->push_back(0xE3DB);
  for (int i = 0; i < 32; i++) {
    // A byte takes three blocks when both nibbles are zero and one more for each nonzero nibble,
    // so the path depends on the pixel data and a character passes through 98 to 162 blocks.
    out->push_back(0xE3E7);
    if (pixel_byte(c, i) & 0x0F) out->push_back(0xE3EE);
    out->push_back(0xE3F0);
    if (pixel_byte(c, i) >> 4) out->push_back(0xE3FC);
    out->push_back(0xE3FE);
  }
  out->push_back(0xE406);
}

// Count, source and output go in A, X and Y as 16-bit values without a bank; the routine supplies
// bank $7F itself. The data bank $12 is an arbitrary value that must come back unchanged.
Case entry_case(uint16_t count, uint16_t source, uint16_t output) {
  return Case{0x84E378, 3, [=](CpuState *cpu) {
                fill_source(cpu);
                cpu->a = count;
                cpu->x = source;
                cpu->y = output;
                cpu->db = 0x12;
              }};
}

TEST_F(Mode7CharsTest, EntryAgreesWithItsListing) {
  for (uint16_t count : {1, 3}) {
    SCOPED_TRACE(testing::Message() << count << " characters");
    // A called routine's entry address is listed twice, here once for the entry and once for the
    // loop it calls. $E40C ends the loop and $E390 follows its return.
    std::vector<uint16_t> blocks = {0xE378, 0xE378, 0xE3C7, 0xE3C7};
    for (int c = 0; c < count; c++) char_blocks(c, &blocks);
    blocks.push_back(0xE40C);
    blocks.push_back(0xE390);
    EXPECT_EQ(differential(entry_case(count, 0xC000, 0x4000)), in_bank(0x84, blocks));
  }
}

TEST_F(Mode7CharsTest, EntryExpandsEveryPixelAndReportsWhereItStopped) {
  const Outcome o = run(entry_case(3, 0xC000, 0x4000), Path::kTranslated);
  // Work RAM starts at $7E0000, so $7F4000 is index $14000 of the RAM array.
  for (int c = 0; c < 3; c++) {
    const std::vector<uint8_t> want = expected_char(c);
    for (int i = 0; i < 64; i++) ASSERT_EQ(o.ram[0x14000 + 64 * c + i], want[i]) << "character " << c << " byte " << i;
  }
  EXPECT_EQ(o.ram[0x14000 + 192], 0) << "nothing past the last character";
  EXPECT_EQ(o.cpu.x, 0xC000);
  // Y ends as the offset from the output pointer, 3 x 64 = 192, not as an address.
  EXPECT_EQ(o.cpu.y, 192);
  EXPECT_EQ(o.cpu.db, 0x12);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  // The low RAM cells after the run: $0C has counted up to the three characters done, $02 has
  // counted down to 0, and $08 and $0B hold the bank bytes of the source and output pointers.
  EXPECT_EQ(o.ram[0x0C], 3);
  EXPECT_EQ(o.ram[0x02], 0);
  EXPECT_EQ(o.ram[0x0E], 0);
  EXPECT_EQ(o.ram[0x08], 0x7F);
  EXPECT_EQ(o.ram[0x0B], 0x7F);
}

TEST_F(Mode7CharsTest, NibblesTakeTheAttributeUnlessTheyAreZero) {
  struct Row {
    uint8_t source, attr, low, high;
  };
  const Row rows[] = {
      {0x00, 0x20, 0x00, 0x00},  // both pixels 0: no attribute
      {0xF3, 0x20, 0x23, 0x2F},
      {0x10, 0x20, 0x00, 0x21},
      {0x11, 0x25, 0x25, 0x25},  // attribute bits below $10 merge into the pixel
      {0x0E, 0xF0, 0xFE, 0x00},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "source $" << (int)r.source << " attribute $" << (int)r.attr);
    const Outcome o = run(Case{0x84E378, 3, [&](CpuState *cpu) {
                                 put8(0x7F8000, r.attr);
                                 // One value fills all 32 source bytes, so the output must be 32
                                 // copies of the same low and high pair.
                                 for (int i = 0; i < 32; i++) put8(0x7F8100 + i, r.source);
                                 cpu->a = 1;
                                 cpu->x = 0x8000;
                                 cpu->y = 0x2000;
                               }},
                          Path::kTranslated);
    for (int i = 0; i < 64; i += 2) {
      ASSERT_EQ(o.ram[0x12000 + i], r.low) << "byte " << i;
      ASSERT_EQ(o.ram[0x12000 + i + 1], r.high) << "byte " << i + 1;
    }
  }
}

TEST_F(Mode7CharsTest, CountZeroExpandsAllTwoHundredFiftySixCharacters) {
  const Outcome o = run(Case{0x84E378, 3,
                             [](CpuState *cpu) {
                               for (int ch = 0; ch < 256; ch++) {
                                 put8(0x7F0000 + ch, attribute(ch));
                                 for (int i = 0; i < 32; i++) put8(0x7F0100 + 32 * ch + i, pixel_byte(ch, i));
                               }
                               // The low byte of the count is 0 here. The output is 256 x 64 =
                               // $4000 bytes, from $7F8000 to $7FBFFF, clear of the source, which
                               // ends at $7F20FF.
                               cpu->a = 0x0100;
                               cpu->x = 0x0000;
                               cpu->y = 0x8000;
                             }},
                        Path::kTranslated);
  for (int ch : {0, 1, 128, 255}) {
    const std::vector<uint8_t> want = expected_char(ch);
    for (int i = 0; i < 64; i++) ASSERT_EQ(o.ram[0x18000 + 64 * ch + i], want[i]) << "character " << ch;
  }
  EXPECT_EQ(o.cpu.y, 0x4000);
  EXPECT_EQ(o.ram[0x0C], 0);  // 256 characters done, modulo 256
}

TEST_F(Mode7CharsTest, CountZeroAgreesWithItsListingAcrossTheRun) {
  // The run passes through at least 256 x 98 = 25,088 blocks, so the comparison of both paths
  // carries the test and the resume list need not be spelled out.
  const std::vector<uint32_t> resumes = differential(entry_case(0, 0xC000, 0x0000), {.yields = {8, 997, 1}});
  EXPECT_FALSE(resumes.empty());
}

// Called directly with the dp cells set: from character 5, output at the
// pointer plus Y; X and DB are kept.
Case loop_case(uint8_t first, uint8_t count, uint16_t y) {
  return Case{0x84E3C7, 2, [=](CpuState *cpu) {
                fill_source(cpu);
                put8(0x02, count);
                // The two 24-bit pointers: source in $06-$08 and output in $09-$0B, low word first
                // and then the bank byte.
                put16(0x06, 0xC000);
                put8(0x08, 0x7F);
                put16(0x09, 0x4000);
                put8(0x0B, 0x7F);
                put16(0x0C, first);
                cpu->m = 1;
                cpu->x = 0x1234;
                cpu->y = y;
                cpu->db = 0x7E;
              }};
}

TEST_F(Mode7CharsTest, LoopCalledDirectlyStartsAtTheGivenCharacter) {
  std::vector<uint16_t> blocks = {0xE3C7, 0xE3C7};
  char_blocks(5, &blocks);
  char_blocks(6, &blocks);
  blocks.push_back(0xE40C);
  EXPECT_EQ(differential(loop_case(5, 2, 0x0040)), in_bank(0x84, blocks));

  const Outcome o = run(loop_case(5, 2, 0x0040), Path::kTranslated);
  // The output starts at $4000 + Y = $4040 although the first character is 5: the character number
  // selects the source, not the place in the output.
  for (int c = 0; c < 2; c++) {
    const std::vector<uint8_t> want = expected_char(5 + c);
    for (int i = 0; i < 64; i++) ASSERT_EQ(o.ram[0x14040 + 64 * c + i], want[i]) << "character " << 5 + c;
  }
  EXPECT_EQ(o.ram[0x1403F], 0);
  EXPECT_EQ(o.cpu.x, 0x1234);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.y, 0x0040 + 128);
  EXPECT_EQ(o.ram[0x0C], 7);
}

}  // namespace
}  // namespace gamekit
