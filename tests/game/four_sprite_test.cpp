// The four-sprite image handler ($00:DBD6 and $00:DBDB with the drawing
// code from $BC86): against the listing (with a yield at every deadline
// test) and by the group of four sprites, or nothing, it writes.
#include <gtest/gtest.h>

#include "game/sprites/object_sprites.h"
#include "tests/game/sprite_listings.h"

namespace gamekit {
namespace {

// Places a descriptor with its position and tile lists in the cartridge, prepares the direct page
// and a view record from a Scene, and runs the handler from one of its two entries. One test
// compares it with the listing and checks the addresses at which it can yield. The others
// recompute the expected sprite group from the same Scene and lists, or check that the sprite area
// was left untouched. The lists differ from one another, so picking the wrong one shows in the
// written bytes.
constexpr uint16_t kRecord = 0x1000;
constexpr uint16_t kDescriptor = 0x9500;
// The pointer table at $DBD2 leads to these. The view value is a byte offset into tables of words,
// so 0 selects the first and 2 the second.
constexpr uint16_t kViewRecord0 = 0x1800, kViewRecord2 = 0x1900;

// Position lists: Y, X offset pairs of sprites 0-3.
const int16_t kPlain[8] = {-16, -16, -16, 0, 0, -16, 0, 0};
// The plain list with the two X offsets of each row exchanged: sprite 0 moves from X -16 to X 0
// and keeps its Y.
const int16_t kHorizontal[8] = {-16, 0, -16, -16, 0, 0, 0, -16};
// Here the rows are exchanged instead: sprite 0 moves from Y -16 to Y 0 and keeps its X.
const int16_t kVertical[8] = {0, -16, 0, 0, -16, -16, -16, 0};
const int16_t kSubstitute[8] = {-8, -8, -8, 8, 8, -8, 8, 8};
const uint16_t kTiles[4] = {0x2100, 0x2102, 0x2120, 0x2122};
// Expected for the entry at $DBDB; the list below belongs to the entry at $DBD6.
const uint16_t kSubTiles0F[4] = {0x3140, 0x3142, 0x3160, 0x3162};
const uint16_t kSubTiles19[4] = {0x3180, 0x3182, 0x31A0, 0x31A2};

// The high-table bits of the X bit-8 pattern (bit 3 = sprite 0).
uint8_t x_bits(int p) {
  uint8_t v = 0;
  // Spreads the four bits to every second position, with sprite 0 lowest. Pattern 5 (sprites 1 and
  // 3) becomes $04 + $40 = $44.
  for (int k = 0; k < 4; k++) v |= (uint8_t)(((p >> (3 - k)) & 1) << (2 * k));
  return v;
}

// The defaults pass the checks on the recorded object, on +$A0 and on the view record's +$42, so
// r46 decides the outcome. A test changes one field to make the handler leave at a chosen check.
struct Scene {
  uint16_t view = 0;          // dp $B8
  bool recorded = true;       // dp $A8 + view = dp $B4
  uint16_t a0 = 4;            // +$A0
  uint16_t r42 = 0x2CAB, r46 = 0x1000;
  uint16_t mask = 0x0000;     // dp $1A
  uint16_t sx = 0x0040, sy = 0xFF80;  // dp $1C, dp $1E
};

class FourSpriteTest : public GameKitTest {
 protected:
  void SetUp() override {
    sp::place_four_sprite(*this);
    // The position lists sit at +2 (plain), +8 (horizontal) and +10 (vertical), and the tile list
    // at +4.
    words(kDescriptor, {0xDBD6, 0x9600, 0x9640, 0x0000, 0x9610, 0x9620});
    list(0x9600, kPlain);
    list(0x9610, kHorizontal);
    list(0x9620, kVertical);
    // Both substitute descriptors use this one list for all three flip cases, so a flip does not
    // move the substitute's sprites.
    list(0x9630, kSubstitute);
    words(0x9640, {kTiles[0], kTiles[1], kTiles[2], kTiles[3]});
    words(0x9650, {kSubTiles0F[0], kSubTiles0F[1], kSubTiles0F[2], kSubTiles0F[3]});
    words(0x9660, {kSubTiles19[0], kSubTiles19[1], kSubTiles19[2], kSubTiles19[3]});
    // $DC0F (its +10 is $DC19's unread handler word) and $DC19.
    words(0xDC0F, {0x0000, 0x9630, 0x9650, 0x0000, 0x9630, 0x9630, 0x9630, 0x9660, 0x0000, 0x9630, 0x9630});
    // Must match the record that draw fills, which it picks by the same view value.
    words(0xDBD2, {kViewRecord0, kViewRecord2});
    std::vector<uint8_t> t;
    // Entry p of the 16-byte table is the spread form of pattern p: entry 8 is $01 and entry 1 is
    // $40.
    for (int p = 0; p < 16; p++) t.push_back(x_bits(p));
    cart.place(0xBBFF, t);
  }
  void words(uint16_t at, std::initializer_list<uint16_t> ws) {
    std::vector<uint8_t> b;
    // Low byte first, as the processor reads words: $DBD6 is stored as $D6, $DB.
    for (uint16_t w : ws) b.push_back((uint8_t)w), b.push_back((uint8_t)(w >> 8));
    cart.place(at, b);
  }
  void list(uint16_t at, const int16_t *v) {
    std::vector<uint8_t> b;
    // Negative offsets go in as 16-bit two's complement, so -16 becomes $F0, $FF. The array must
    // hold eight values.
    for (int i = 0; i < 8; i++) b.push_back((uint8_t)v[i]), b.push_back((uint8_t)((uint16_t)v[i] >> 8));
    cart.place(at, b);
  }
  static Case draw(uint16_t entry, const Scene &s) {
    // Captures the Scene by value, so the case can be run after the caller's Scene has changed or
    // gone.
    return Case{entry, 2, [=](CpuState *cpu) {
                  put16(0x00B4, kRecord);
                  put16(0x00B8, s.view);
                  // Only the current view's slot can hold the record; the other one gets $1100. A
                  // handler that looked at the wrong slot would take the object for unrecorded.
                  put16(0x00A8, s.view == 0 && s.recorded ? kRecord : 0x1100);
                  put16(0x00AA, s.view == 2 && s.recorded ? kRecord : 0x1100);
                  put16(kRecord + 0xA0, s.a0);
                  const uint16_t rec = s.view ? kViewRecord2 : kViewRecord0;
                  put16(rec + 0x42, s.r42);
                  put16(rec + 0x46, s.r46);
                  put16(0x001A, s.mask);
                  put16(0x001C, s.sx);
                  put16(0x001E, s.sy);
                  put16(0x003C, 0x0200);
                  put16(0x00CC, 0x03E0);
                  put16(0x0000, 0x000F);  // the previous object's pattern
                  // Covers the sprite entries and the byte at $0401 with a known value, so that a
                  // case that draws nothing can prove it wrote nothing.
                  for (uint16_t a = 0x0200; a < 0x0420; a++) put8(a, 0x55);
                  cpu->x = kDescriptor;
                  cpu->y = 0x7777;
                }};
  }
  // The group as written: Y (16-bit store), X byte, tile word per sprite.
  static void expect_group(const Outcome &o, const Scene &s, const int16_t *pos, const uint16_t *tiles) {
    int pattern = 0;
    for (int k = 0; k < 4; k++) {
      SCOPED_TRACE(k);
      const uint16_t e = (uint16_t)(0x0200 + 4 * k);
      // The sum is taken in 16 bits: $0040 - 16 = $0030. The low byte goes to the entry and bit 8
      // goes into the pattern.
      const uint16_t x = (uint16_t)(s.sx + pos[2 * k + 1]);
      EXPECT_EQ(o.ram[e], (uint8_t)x);
      EXPECT_EQ(o.ram[e + 1], (uint8_t)(s.sy + pos[2 * k]));
      // Flip bits are XORed into the tile word: $2100 with mask $C000 gives $E100. This also shows
      // that the 16-bit Y store did not leave its high byte in the tile word.
      EXPECT_EQ(o.word(e + 2), tiles[k] ^ s.mask);
      // Shifts left once per sprite, so sprite 0 ends in bit 3, the order that x_bits expects. The
      // exact compare below also fails if bits of the previous object's pattern remain.
      pattern = pattern << 1 | (x >> 8 & 1);
    }
    EXPECT_EQ(o.word(0x0000), pattern);
    // $AA sets the upper bit of each sprite's pair, and the X bits fill the lower ones. Pattern 0
    // gives $AA and pattern 5 gives $EE.
    EXPECT_EQ(o.ram[0x0401], x_bits(pattern) | 0xAA);
    EXPECT_EQ(o.word(0x003C), 0x0210);
    EXPECT_EQ(o.word(0x000B), 0x00AA);
  }
};

TEST_F(FourSpriteTest, AgreesWithItsListing) {
  struct Row {
    const char *what;
    uint16_t entry;
    Scene s;
    // The addresses of the deadline tests, in order, which trace the path taken through the
    // handler.
    std::vector<uint16_t> resumes;
  };
  Scene other;
  other.recorded = false;
  Scene young;
  young.a0 = 3;
  Scene plain_view;
  plain_view.r42 = 0x2CAA;
  Scene substitute;
  // $D1A9 is the highest value that still draws the substitute; the next scene uses $D1AA, the
  // first that draws nothing.
  substitute.r46 = 0xD1A9;
  Scene hidden;
  hidden.r46 = 0xD1AA;
  Scene both;
  both.mask = 0xC000, both.view = 2, both.recorded = false;
  Scene vertical;
  vertical.mask = 0x8000, vertical.recorded = false;
  Scene horizontal;
  horizontal.mask = 0x4000, horizontal.recorded = false;
  const std::vector<uint16_t> draw_plain = {0xBC86, 0xBC96, 0xBCA4, 0xBCAB};
  auto with = [](std::vector<uint16_t> head, const std::vector<uint16_t> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The entry address comes twice because the deadline is tested on entry and again in the first
  // block. With both flips the path matches the horizontal one: that bit is tested first, and the
  // vertical test at $BCA4 is not reached.
  const Row rows[] = {
      {"not the recorded object", 0xDBD6, other, with({0xDBD6, 0xDBD6, 0xDBDE, 0xDC09}, draw_plain)},
      {"+$A0 below 4", 0xDBD6, young, with({0xDBD6, 0xDBD6, 0xDBDE, 0xDBE7, 0xDC09}, draw_plain)},
      {"view record not $2CAB", 0xDBDB, plain_view, with({0xDBDB, 0xDBDB, 0xDBE7, 0xDBF0, 0xDC09}, draw_plain)},
      {"substitute", 0xDBDB, substitute, with({0xDBDB, 0xDBDB, 0xDBE7, 0xDBF0, 0xDBFD, 0xDC04}, draw_plain)},
      {"nothing drawn", 0xDBD6, hidden, {0xDBD6, 0xDBD6, 0xDBDE, 0xDBE7, 0xDBF0, 0xDBFD, 0xDC0D}},
      {"both flips", 0xDBD6, both, {0xDBD6, 0xDBD6, 0xDBDE, 0xDC09, 0xBC86, 0xBC96, 0xBCA8, 0xBCAB}},
      {"vertical flip", 0xDBDB, vertical, {0xDBDB, 0xDBDB, 0xDC09, 0xBC86, 0xBC96, 0xBCA4, 0xBCA6, 0xBCA8, 0xBCAB}},
      {"horizontal flip", 0xDBDB, horizontal, {0xDBDB, 0xDBDB, 0xDC09, 0xBC86, 0xBC96, 0xBCA8, 0xBCAB}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(differential(draw(r.entry, r.s)), in_bank(0x00, r.resumes));
  }
}

TEST_F(FourSpriteTest, DrawsTheEntryImageUnlessTheViewSaysOtherwise) {
  struct Row {
    const char *what;
    Scene s;
  };
  Scene other_view;
  // $FFFF in +$46 would suppress the drawing if the handler got that far, so a drawn group proves
  // that an earlier check decided. The other two scenes use it the same way.
  other_view.view = 2, other_view.recorded = false, other_view.r46 = 0xFFFF;
  Scene young;
  young.a0 = 3, young.r46 = 0xFFFF;
  Scene plain_view;
  plain_view.r42 = 0x0000, plain_view.r46 = 0xFFFF;
  const Row rows[] = {{"another object", other_view}, {"+$A0 = 3", young}, {"view record not $2CAB", plain_view}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    expect_group(run(draw(0xDBD6, r.s), Path::kTranslated), r.s, kPlain, kTiles);
  }
}

TEST_F(FourSpriteTest, SubstituteOrNothingByTheViewRecord) {
  Scene s;
  s.r46 = 0xD1A9;
  expect_group(run(draw(0xDBD6, s), Path::kTranslated), s, kSubstitute, kSubTiles19);
  expect_group(run(draw(0xDBDB, s), Path::kTranslated), s, kSubstitute, kSubTiles0F);
  // The lowest and highest values that suppress the image. $FFFF also shows that the comparison is
  // unsigned.
  for (uint16_t r46 : {0xD1AA, 0xFFFF}) {
    SCOPED_TRACE(r46);
    s.r46 = r46;
    const Outcome o = run(draw(0xDBD6, s), Path::kTranslated);
    // The write position stays at $0200, so the next object would use the entries this one did
    // not.
    EXPECT_EQ(o.word(0x003C), 0x0200);
    for (uint16_t a = 0x0200; a < 0x0420; a++) ASSERT_EQ(o.ram[a], 0x55) << std::hex << a;
    EXPECT_EQ(o.cpu.x, kDescriptor);
  }
}

TEST_F(FourSpriteTest, FlipBitsChooseThePositionList) {
  struct Row {
    uint16_t mask;
    const int16_t *list;
  };
  // With both bits set the horizontal list wins, and no list combines the two flips.
  const Row rows[] = {{0xC000, kHorizontal}, {0x8000, kVertical}, {0x4000, kHorizontal}, {0x0000, kPlain}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.mask);
    Scene s;
    s.mask = r.mask, s.recorded = false;
    expect_group(run(draw(0xDBD6, s), Path::kTranslated), s, r.list, kTiles);
  }
}

TEST_F(FourSpriteTest, XBitEightOfEachSprite) {
  // dp $1C + X offset: $00FF gives X byte $FF and a 0 bit, $0100 gives $00
  // and a 1 bit (list X offsets -16 and 0).
  for (uint16_t sx : {0x010F, 0x0100, 0x00FF, 0x0110}) {
    SCOPED_TRACE(sx);
    Scene s;
    // $010F gives $00FF and $010F, pattern 5. $0100 gives $00F0 and $0100, again 5. $00FF stays
    // below $0100 for both offsets, pattern 0, and $0110 reaches it for both, pattern 15.
    s.sx = sx, s.recorded = false;
    expect_group(run(draw(0xDBDB, s), Path::kTranslated), s, kPlain, kTiles);
  }
}

}  // namespace
}  // namespace gamekit
