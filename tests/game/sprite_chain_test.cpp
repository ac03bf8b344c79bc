// The object op chain of bank $00 ($FE02, $CF0B, $CCF1, $C2E5, $C3C4 with
// $C42A and $C40C, $BD76): against the listing (with a yield at every
// deadline test) and by the object, direct-page and sprite bytes it leaves.
#include <gtest/gtest.h>

#include "game/sprites/object_sprites.h"
#include "tests/game/sprite_listings.h"

namespace gamekit {
namespace {

// Builds a small object program in cartridge ROM and one object record in work RAM, then runs the
// operation chain from $FE02 to the sprite it writes. An Object holds the inputs, object() spreads
// them over the record and direct page, and chain() wraps both in a Case. check() compares
// translation and listing and returns the block addresses passed, while run() gives the Outcome
// whose bytes the other tests read. view_word() recomputes the expected view independently.
// ViewHelpersTest enters two inner routines directly, with registers set by hand.
constexpr uint16_t kRecord = 0x1000;
constexpr uint16_t kOpList = 0x9000;     // FE02, CF0B, CCF1, C2E5, view descriptor
constexpr uint16_t kShortList = 0x9020;  // FE02, then the stub
constexpr uint16_t kStub = 0x9800;       // an operation with no translation: RTS
constexpr uint16_t kView = 0x9100;       // C3C4, image pointers, thresholds
constexpr uint16_t kImages = 0x9200;
constexpr uint16_t kThresholds = 0x9300;
// The four images sit 16 bytes apart from here; the pointer table in SetUp spells out the later
// three addresses, so moving this means changing them too.
constexpr uint16_t kImage0 = 0x9400;

// The defaults are a plain case: no velocity, timer, blink or special view. X is $012C (300) and Y
// $0080 (128), both with a zero fraction, and size_index 1 selects size $0150.
struct Object {
  uint32_t x = 0x012C00, y = 0x008000;  // 16.8 positions (integer in the top 16 bits)
  // Signed 8.8 steps added to the 16.8 positions: $0180 is 1.5 pixels and $FF80 is minus half a
  // pixel.
  uint16_t vx = 0, vy = 0;
  uint16_t attr = 0x3000, heading = 0x2000, timer = 0, blink = 0, special = 0, size_index = 1, image = 0;
  uint16_t ref_heading = 0x0000, frame = 5, oam = 0x0200;
};

class SpriteChainTest : public GameKitTest {
 protected:
  void SetUp() override {
    sp::place_op_chain(*this);
    // Each operation's address is followed by its operands, if it has any; here kView is the
    // operand of $C2E5.
    words(kOpList, {0xFE02, 0xCF0B, 0xCCF1, 0xC2E5, kView});
    words(kShortList, {0xFE02, kStub});
    cart.place(kStub, {0x60});
    words(kView, {0xC3C4, kImages, kThresholds});
    // Must descend, and must end in zero so that every size reaches some entry.
    words(kThresholds, {0x0300, 0x0200, 0x0100, 0x0000});
    words(kImages, {kImage0, 0x9410, 0x9420, 0x9430});
    // Tile word and Y offset differ per image, so the sprite shows which one was chosen: image 2
    // gives $3A12 and offset 4.
    for (uint16_t i = 0; i < 4; i++) words((uint16_t)(kImage0 + 16 * i), {0xBD76, (uint16_t)(0x3A10 + i), (uint16_t)(2 * i)});
    words(0xBD46, {0x0000, 0xFFF8});  // X offset 0, Y offset -8
    // Base words by threshold step: step 2 gives $0180, to which the heading's bits are added.
    for (uint16_t i = 0; i < 18; i++) words((uint16_t)(0xC3A0 + 2 * i), {(uint16_t)(0x0040 * i + 0x0100)});
    words(0xC58E, {0x1111, 0x2222, 0x3333, 0x4444});
    // Blink patterns by the low three bits of the frame: entry 0 is $0101, entry 3 $0202 and entry
    // 6 $4101.
    for (uint16_t i = 0; i < 8; i++) words((uint16_t)(0xCD0C + 2 * i), {(uint16_t)(0x0101 << (i & 1) | 0x4000 * (i >> 2))});
    // Sizes by size_index. The last equals a threshold exactly, to test the boundary.
    words(0xDD35, {0x0050, 0x0150, 0x0250, 0x0350, 0x0100});
  }
  void words(uint16_t at, std::initializer_list<uint16_t> ws) {
    std::vector<uint8_t> b;
    for (uint16_t w : ws) b.push_back((uint8_t)w), b.push_back((uint8_t)(w >> 8));
    cart.place(at, b);
  }

  static void object(const Object &o) {
    // The fraction byte goes to +$17 and the integer word to +$18: $012C00 becomes $00 and $012C.
    put8(kRecord + 0x17, (uint8_t)o.x);
    put16(kRecord + 0x18, (uint16_t)(o.x >> 8));
    put8(kRecord + 0x1B, (uint8_t)o.y);
    put16(kRecord + 0x1C, (uint16_t)(o.y >> 8));
    put16(kRecord + 0x22, o.vx);
    put16(kRecord + 0x24, o.vy);
    put16(kRecord + 0x14, o.attr);
    put16(kRecord + 0x2A, o.heading);
    put16(kRecord + 0x84, o.timer);
    put16(kRecord + 0x86, o.blink);
    put16(kRecord + 0x88, o.special);
    put16(kRecord + 0x92, o.size_index);
    put16(kRecord + 0xBA, o.image);
    // The chain finds its record through this direct-page pointer; X is taken up by the operation
    // list.
    put16(0x00B4, kRecord);
    put16(0x0094, o.ref_heading);
    put16(0x0038, o.frame);
    put16(0x003C, o.oam);
    put16(0x00CC, 0x03E0);
    // XORed into the view word before it is stored at +$30, hence the ^ 0x0003 in the
    // expectations.
    put16(0x1E92, 0x0003);
    // Covers the 512-byte sprite table and the 32-byte high table after it, so bytes the chain
    // leaves alone still read $55.
    for (uint16_t a = 0x0200; a < 0x0420; a++) put8(a, 0x55);
  }
  static Case chain(const Object &o, uint16_t list = kOpList, uint8_t db = 0x00) {
    // Captures by value, because the setup runs after the arguments to chain() are gone.
    return Case{0x00FE02, 2, [=](CpuState *cpu) {
                  object(o);
                  cpu->x = list;
                  cpu->db = db;
                }};
  }
  // The one indexed store of the chain: $BD76's high-table pair.
  std::vector<uint32_t> check(const Case &c) {
    // With data bank $00 the store still lands in bank $01, because the indexed address carries
    // past $FFFF.
    return differential(c, {.wide_index = {.writes = sp::stores_into({{0x010400, 0x010420}})}});
  }
};

// The view word $C3C4 gives for a heading difference, before the XOR.
uint16_t view_word(uint16_t heading, uint16_t ref, uint16_t step) {
  const uint16_t d = (uint16_t)(heading - ref);
  const bool neg = d & 0x8000;
  // Both signs fold to a multiple of 8, and the +1 on the negative side is lost in the later >> 2.
  // A difference of $2000 gives $20 and then 8, while $F800 gives 1 and then 0.
  const uint16_t a = neg ? (uint16_t)(((~d >> 8) & 0x78) + 1) : (uint16_t)((d >> 8) & 0x78);
  return (uint16_t)((neg ? 0x8000 : 0) + ((a >> 2) & 0x1E) + 0x0040 * step + 0x0100);
}

TEST_F(SpriteChainTest, AgreesWithItsListing) {
  struct Row {
    const char *what;
    Object o;
    std::vector<uint16_t> resumes;
  };
  Object plain;
  Object negative;
  // The heading difference is $8800 - $9000 = $F800, which is negative, so the sign path is taken
  // as well.
  negative.vx = 0xFF80, negative.vy = 0xFF00, negative.heading = 0x8800, negative.ref_heading = 0x9000;
  negative.timer = 0x0045, negative.blink = 1, negative.image = 0x8004;
  Object short_timer = plain;
  short_timer.timer = 0x000C;
  const Row rows[] = {
      {"positive velocities and heading, no timer", plain,
       {0xFE02, 0xFE02, 0xFE20, 0xFE28, 0xFE3E, 0xCF0B, 0xCF0B, 0xCCF1, 0xCCF1, 0xCD02, 0xC2E5, 0xC2E5, 0xC3C4,
        0xC3C4, 0xC3D3, 0xC3D3, 0xC3D3, 0xC3D9, 0xC3E2, 0xC3F3, 0xC3F8, 0xC404, 0xC344, 0xC352, 0xBD76, 0xBD76}},
      {"negative velocities and heading, timer, blink, mirrored image", negative,
       {0xFE02, 0xFE02, 0xFE20, 0xFE27, 0xFE28, 0xFE3D, 0xFE3E, 0xCF0B, 0xCF0B, 0xCCF1, 0xCCF1, 0xCCF8, 0xCD02,
        0xC2E5, 0xC2E5, 0xC3C4, 0xC3C4, 0xC3D3, 0xC3D3, 0xC3D3, 0xC3D9, 0xC3DF, 0xC42A, 0xC42A, 0xC42C, 0xC431,
        0xC436, 0xC3E2, 0xC3E9, 0xC3F8, 0xC404, 0xC344, 0xC348, 0xC352, 0xBD76, 0xBD76}},
      {"timer with bit 3 set below $40", short_timer,
       {0xFE02, 0xFE02, 0xFE20, 0xFE28, 0xFE3E, 0xCF0B, 0xCF0B, 0xCCF1, 0xCCF1, 0xCD02, 0xC2E5, 0xC2E5, 0xC3C4,
        0xC3C4, 0xC3D3, 0xC3D3, 0xC3D3, 0xC3D9, 0xC3DF, 0xC42A, 0xC42A, 0xC42C, 0xC43D, 0xC443, 0xC3E2, 0xC3F3,
        0xC3F8, 0xC404, 0xC344, 0xC352, 0xBD76, 0xBD76}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<uint32_t> want;
    for (uint16_t a : r.resumes) want.push_back(a);
    EXPECT_EQ(check(chain(r.o)), want);
  }
  // The data bank $80 mirror: the high-table store lands in bank $81.
  const std::vector<uint32_t> got =
      differential(chain(plain, kOpList, 0x80), {.wide_index = {.writes = sp::stores_into({{0x810400, 0x810420}})}});
  // The data bank should not alter the path, so the run must pass as many blocks as the plain row.
  EXPECT_EQ(got.size(), rows[0].resumes.size());
}

TEST_F(SpriteChainTest, WholeChainRunsNativelyAndWritesOneSprite) {
  Object o;
  o.vx = 0x0180, o.vy = 0x0040;
  const Outcome out = run(chain(o), Path::kTranslated);
  // A tail event would mean an operation was handed to the interpreter.
  EXPECT_TRUE(out.of(Ev::kTail).empty()) << "every expected operation is a native tail call";
  EXPECT_TRUE(out.of(Ev::kCall).empty());
  // Position: X $012C.00 + $01.80 = $012D.80; Y $0080.00 + $00.40.
  EXPECT_EQ(out.ram[kRecord + 0x17], 0x80);
  EXPECT_EQ(out.word(kRecord + 0x18), 0x012D);
  EXPECT_EQ(out.ram[kRecord + 0x1B], 0x40);
  EXPECT_EQ(out.word(kRecord + 0x1C), 0x0080);
  // Screen words and size value (index 1: $0150).
  EXPECT_EQ(out.word(0x001C), 0x002D);
  EXPECT_EQ(out.word(kRecord + 0x06), 0x0150);
  EXPECT_EQ(out.word(0x0018), 0x0150);
  // Size $0150 reaches the second threshold ($0200 > $0150 >= $0100 is the third).
  const uint16_t view = view_word(o.heading, o.ref_heading, 2);
  // The heading difference $2000 adds 8 to the base $0180, giving $0188, and the XOR makes it
  // $018B.
  EXPECT_EQ(out.word(kRecord + 0x30), view ^ 0x0003);
  // Image 0: tile word $3A10 ^ mask +$14; Y offset 0 then -8 from $BD48.
  EXPECT_EQ(out.word(0x001A), 0x3000);
  EXPECT_EQ(out.ram[0x0200], 0x2D);              // X low byte
  // 128 - 256 - 8 is -136, which is $78 as a byte.
  EXPECT_EQ(out.ram[0x0201], (uint8_t)(0x80 - 0x100 - 8));
  EXPECT_EQ(out.word(0x0202), 0x3A10 ^ 0x3000);
  // Y $E0 (224) puts the three unused entries below a 224-line picture.
  for (uint16_t e : {0x0205, 0x0209, 0x020D}) EXPECT_EQ(out.ram[e], 0xE0) << std::hex << e;
  EXPECT_EQ(out.ram[0x0204], 0x55) << "only the Y bytes of the other three entries";
  EXPECT_EQ(out.ram[0x0400], 0x01) << "X bit 8 of the entry, small size";
  // The high table is written as a pair, so the second byte loses its $55 filler too.
  EXPECT_EQ(out.ram[0x0401], 0x00);
  // Four entries of four bytes are used up, and four entries fill exactly one high-table byte.
  EXPECT_EQ(out.word(0x003C), 0x0210);
  EXPECT_EQ(out.cpu.m, 0);
}

TEST_F(SpriteChainTest, VelocitiesCarryIntoTheTopByte) {
  struct Row {
    uint32_t pos;
    uint16_t vel;
    uint32_t want;
  };
  const Row rows[] = {
      {0x010010, 0xFF80, 0x00FF90},  // half a pixel back, borrowing through both bytes
      {0x00FFC0, 0x0080, 0x010040},  // carry into the top byte
      {0x000000, 0xFFFF, 0xFFFFFF},
      {0x123456, 0x0000, 0x123456},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.pos << " + " << r.vel);
    Object o;
    o.x = r.pos, o.vx = r.vel, o.y = r.pos, o.vy = r.vel;
    // The short list ends after $FE02, so nothing but the motion step acts on the position.
    const Outcome out = run(chain(o, kShortList), Path::kTranslated);
    const uint32_t x = out.ram[kRecord + 0x17] | out.word(kRecord + 0x18) << 8;
    const uint32_t y = out.ram[kRecord + 0x1B] | out.word(kRecord + 0x1C) << 8;
    EXPECT_EQ(x, r.want);
    EXPECT_EQ(y, r.want);
  }
}

TEST_F(SpriteChainTest, AnUnexpectedNextOperationGoesToTheInterpreter) {
  EXPECT_EQ(check(chain(Object{}, kShortList)), in_bank(0x00, {0xFE02, 0xFE02, 0xFE20, 0xFE28, 0xFE3E}));
  const Outcome out = run(chain(Object{}, kShortList), Path::kTranslated);
  const std::vector<Event> tails = out.of(Ev::kTail);
  ASSERT_EQ(tails.size(), 1u);
  EXPECT_EQ(tails[0].addr, kStub);
  // The tail event names both the operation jumped to and the place in $FE02 that jumped.
  EXPECT_EQ(tails[0].site, 0x00FE4Fu);
}

TEST_F(SpriteChainTest, MaskBlinksOnlyWhenSwitchedOn) {
  for (uint16_t frame : {0, 3, 6}) {
    for (uint16_t blink : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << " blink " << blink);
      Object o;
      o.attr = 0x2100, o.frame = frame, o.blink = blink;
      const Outcome out = run(chain(o), Path::kTranslated);
      // With attr $2100, frame 6 and blink on, the pattern $4101 gives $6000.
      const uint16_t pattern = (uint16_t)(0x0101 << (frame & 1) | 0x4000 * ((frame & 7) >> 2));
      EXPECT_EQ(out.word(0x001A), blink ? (0x2100 ^ pattern) : 0x2100);
    }
  }
}

TEST_F(SpriteChainTest, ThresholdSearchStopsAtTheFirstEntryReached) {
  struct Row {
    uint16_t size;  // +$92 index into $DD35
    uint16_t step;
  };
  // $DD35: $0050, $0150, $0250, $0350, $0100; thresholds $0300, $0200, $0100, 0.
  const Row rows[] = {{0, 3}, {1, 2}, {2, 1}, {3, 0}, {4, 2}};  // $0100 equals the third entry
  for (const Row &r : rows) {
    SCOPED_TRACE(r.size);
    Object o;
    o.size_index = r.size;
    const Outcome out = run(chain(o), Path::kTranslated);
    EXPECT_EQ(out.word(kRecord + 0x30), view_word(o.heading, o.ref_heading, r.step) ^ 0x0003);
  }
}

TEST_F(SpriteChainTest, HeadingGivesTheDirectionStep) {
  // The values sit on the edges of the 16 steps per sign: $0800 is the first to give 2, $7FFF
  // gives $1E, $8000 gives $1E with the sign bit and $FFFF gives 0 with it.
  for (uint16_t heading : {0x0000, 0x0800, 0x7FFF, 0x8000, 0xF7FF, 0xFFFF, 0x4321}) {
    SCOPED_TRACE(testing::Message() << std::hex << heading);
    Object o;
    o.heading = heading, o.ref_heading = 0x0000;
    const Outcome out = run(chain(o), Path::kTranslated);
    EXPECT_EQ(out.word(kRecord + 0x30), view_word(heading, 0, 2) ^ 0x0003);
  }
}

TEST_F(SpriteChainTest, MirroredImageOffsetSetsTheFlipBit) {
  Object o;
  // Bit 15 asks for the mirror and the rest is a byte offset into the pointer table, so 4 selects
  // the third entry. A zero attr leaves the flip bit alone in the mask.
  o.image = 0x8004, o.attr = 0x0000;
  const Outcome out = run(chain(o), Path::kTranslated);
  EXPECT_EQ(out.word(0x001A), 0x4000);
  EXPECT_EQ(out.word(0x0202), (0x3A12 ^ 0x4000)) << "the third image, flipped";
  EXPECT_EQ(out.ram[0x0201], (uint8_t)(0x80 - 0x100 + 4 - 8)) << "its Y offset 4";
}

TEST_F(SpriteChainTest, SpriteXOfThreeHundredSetsBitEight) {
  Object o;
  o.x = 0x012C00;
  const Outcome out = run(chain(o), Path::kTranslated);
  EXPECT_EQ(out.ram[0x0200], 0x2C);
  EXPECT_EQ(out.ram[0x0400] & 1, 1);
  Object left;
  left.x = 0x00F000;  // on screen: bit 8 clear
  const Outcome l = run(chain(left), Path::kTranslated);
  EXPECT_EQ(l.ram[0x0200], 0xF0);
  EXPECT_EQ(l.ram[0x0400], 0x00);
}

// $C42A and $C40C called alone.
class ViewHelpersTest : public SpriteChainTest {
 protected:
  static Case helper(uint16_t routine, uint16_t a, uint16_t special) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  put16(kRecord + 0x88, special);
                  cpu->x = kRecord;
                  // A nonzero start shows that the routine adds to Y instead of loading it.
                  cpu->y = 0x0010;
                  cpu->a = a;  // as loaded: N and Z from it
                  // The routine branches on these flags at entry, so they must match A: timer
                  // $8000 goes straight to $C436.
                  cpu->n = (uint8_t)(a >> 15);
                  cpu->z = a == 0;
                  cpu_mirrors_to_p(cpu);
                }};
  }
};

TEST_F(ViewHelpersTest, SizeShiftByTimer) {
  struct Row {
    uint16_t timer, step, a;
    std::vector<uint16_t> resumes;
  };
  // Y advances by 4 only when bit 3 is set and the timer is below $0040 or from $0400 to $7FFF;
  // otherwise it advances by 8. Thus $003F gives 4, $0040 gives 8 and $0408 gives 4 again.
  const Row rows[] = {
      {0x0040, 8, 0x0018, {0xC42A, 0xC42A, 0xC42C, 0xC431, 0xC436}},
      {0x003F, 4, 0x0008, {0xC42A, 0xC42A, 0xC42C, 0xC43D, 0xC443}},
      {0x0008, 4, 0x0008, {0xC42A, 0xC42A, 0xC42C, 0xC43D, 0xC443}},
      {0x0007, 8, 0x0018, {0xC42A, 0xC42A, 0xC42C, 0xC43D, 0xC436}},
      {0x0400, 8, 0x0018, {0xC42A, 0xC42A, 0xC42C, 0xC431, 0xC43D, 0xC436}},
      {0x0408, 4, 0x0008, {0xC42A, 0xC42A, 0xC42C, 0xC431, 0xC43D, 0xC443}},
      {0x8000, 8, 0x0018, {0xC42A, 0xC42A, 0xC436}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.timer);
    const Case c = helper(0xC42A, r.timer, 0);
    std::vector<uint32_t> want(r.resumes.begin(), r.resumes.end());
    EXPECT_EQ(differential(c), want);
    const Outcome out = run(c, Path::kTranslated);
    EXPECT_EQ(out.cpu.y, 0x0010 + r.step);
    EXPECT_EQ(out.cpu.a, r.a);
    EXPECT_EQ(out.cpu.x, kRecord);
  }
}

TEST_F(ViewHelpersTest, SpecialViewWord) {
  struct Row {
    uint16_t special, want;
  };
  // Bit 15 enables the word, the bits from 3 up index the table at $C58E, and bit 14 sets the
  // result's top bit. $C010 picks entry 2, $3333, and returns $B333. $8020 would be entry 4, past
  // the table's four words, and returns 0.
  const Row rows[] = {{0x8000, 0x1111}, {0xC018, 0x4444 | 0x8000}, {0x8020, 0},    {0x0018, 0},
                      {0x8008, 0x2222}, {0xC010, 0xB333},           {0x80E0, 0}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.special);
    // A enters as $7777, so an expected zero cannot be a leftover.
    const Case c = helper(0xC40C, 0x7777, r.special);
    differential(c);
    EXPECT_EQ(run(c, Path::kTranslated).cpu.a, r.want);
  }
}

TEST_F(SpriteChainTest, ViewSumWithoutLowBitsTakesTheSpecialWord) {
  // Step 0 ($0100 base) with a heading step of 0: make the sum $8000 or
  // $0000 by the base table word.
  for (uint16_t base : {0x8000, 0x0000, 0x0001}) {
    SCOPED_TRACE(testing::Message() << std::hex << base);
    // Replaces entry 2, the one the default size $0150 selects, leaving the rest of the table as
    // SetUp placed it.
    words(0xC3A0 + 2 * 2, {base});
    Object o;
    o.heading = 0x0000, o.special = 0xC008;
    const Outcome out = run(chain(o), Path::kTranslated);
    // Only the low 15 bits decide: $8000 and $0000 both give way to entry 1 with the top bit set,
    // $A222, while $0001 is kept.
    const uint16_t want = (base & 0x7FFF) ? base : (0x2222 | 0x8000);
    EXPECT_EQ(out.word(kRecord + 0x30), want ^ 0x0003);
  }
}

}  // namespace
}  // namespace gamekit
