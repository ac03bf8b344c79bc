// The general angle routine and the angle table build, against their
// listings and against a model of the divider arithmetic.
#include <gtest/gtest.h>

#include "console/snes/snes.h"
#include "game/course/angle_lookup.h"
#include "tests/game/angle_listings.h"
#include "tests/game/asset_listings_g3.h"
#include "tests/game/asset_listings_g5.h"

namespace gamekit {
namespace {

using namespace angles;

// Fixture for both tests. The listings and the packed arctangent block go into the cartridge
// before each test, but only the build unpacks that block; single angle cases get the same 256
// bytes written straight to RAM.
class AngleTableTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_general_angle(*this);
    place_angle_build(*this);
    place_unpacker(*this, 0x7F);
    // The build loads A with $C6 and Y with $1F46 before calling the unpacker, so the block must
    // sit at exactly this address.
    cart.place(0xC61F46, packed_literals(arctan_table()));
  }

  // The setup lambda captures by value, so the returned Case stays usable after this call ends.
  // The patterns in $06, $08 and $0A make a word the routine fails to write show up in the checks.
  static Case angle_case(int16_t x, int16_t y, bool carry, bool overflow) {
    return Case{0x81F722, 2, [=](CpuState *cpu) {
                  const std::vector<uint8_t> t = arctan_table();
                  for (int q = 0; q < 256; q++) put8(0x10000 + (uint32_t)q, t[q]);
                  put16(0x06, 0xAAAA);
                  put16(0x08, 0xBBBB);
                  put16(0x0A, 0xCCCC);
                  cpu->x = (uint16_t)x;
                  cpu->y = (uint16_t)y;
                  cpu->c = carry;
                  cpu->v = overflow;
                  cpu->db = 0x81;
                  g_memsel = 1;
                }};
  }
};

TEST_F(AngleTableTest, GeneralAngleOfEachPath) {
  struct Row {
    int16_t x, y;
    int octant;          // -1: an axis or the zero vector
    uint16_t quotient;   // before the clamp
    uint16_t w08;
  };
  // Worked rows: (300, 1000) halves twice to 75 and 250, and 75 * 256 / 250 gives 76. With 301 the
  // bit shifted out lands in $08 as $4000, raising the dividend to 19264 and the quotient to 77.
  // (10, 512) stops at 256, whose low byte is a zero divisor, hence $FFFF.
  const Row rows[] = {
      {0, 0, -1, 0, 0},        {5, 0, -1, 0, 0},         {-5, 0, -1, 0, 0},      {0, 5, -1, 0, 0},
      {0, -5, -1, 0, 0},       {7, 7, 0, 0x0100, 0},     {1, 63, 4, 4, 0},       {300, 1000, 4, 76, 0},
      {301, 1000, 4, 77, 0x4000}, {10, 512, 4, 0xFFFF, 0}, {-3, -5, 7, 153, 0}, {1000, 300, 0, 76, 0},
      {-1000, 1, 2, 0, 0x4000},  {40, -20, 1, 128, 0},    {-20, 40, 6, 128, 0},   {-32768, -32768, 3, 0xFFFF, 0},
  };
  const std::vector<uint8_t> arctan = arctan_table();
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "(" << r.x << ", " << r.y << ")");
    const bool flags = (r.x + r.y) & 1;  // carry and V on entry, kept on the axis paths
    const Case c = angle_case(r.x, r.y, flags, !flags);
    EXPECT_EQ(differential(c), std::vector<uint32_t>({0x81F722, 0x81F722}));
    const Outcome out = run(c, Path::kTranslated);
    const AngleModel m = model_angle(r.x, r.y, arctan.data());
    ASSERT_EQ(m.octant, r.octant);
    EXPECT_EQ(out.cpu.a & 0xFF, m.angle);
    EXPECT_EQ(out.cpu.m, 1);
    EXPECT_EQ(out.cpu.xflag, 1);
    const std::vector<Event> w = out.writes();
    if (r.octant < 0) {
      // Worked out from the signs alone, so the model's axis branch is checked too. Y is tested
      // first, which sends the zero vector to $00.
      const uint8_t axis = r.y == 0 ? (r.x == 0 ? 0x00 : r.x < 0 ? 0xC0 : 0x40) : (r.y < 0 ? 0x80 : 0x00);
      EXPECT_EQ(m.angle, axis);
      EXPECT_EQ(out.cpu.c, flags ? 1 : 0);
      EXPECT_EQ(out.cpu.v, flags ? 0 : 1);
      EXPECT_EQ(out.cpu.z, axis == 0);
      EXPECT_EQ(out.cpu.n, axis >> 7);
      for (const Event &e : w) EXPECT_NE(e.addr & 0xFFFF, 0x4206) << "no division on an axis";
      continue;
    }
    EXPECT_EQ(m.quotient, r.quotient);
    EXPECT_EQ(m.w08, r.w08);
    // X was last loaded from $04, the octant code: 1 for negative y, 2 for negative x, 4 when |x|
    // < |y|. (-3, -5) gives 7.
    EXPECT_EQ(out.cpu.x, (uint16_t)r.octant);
    // Y took |y| as a word, and the later switch to 8-bit index registers cleared its high byte.
    EXPECT_EQ(out.cpu.y, (uint16_t)(r.y < 0 ? -r.y : r.y) & 0xFF);
    EXPECT_EQ(out.word(0x04), (uint16_t)r.octant);
    EXPECT_EQ(out.word(0x06), m.w06);
    EXPECT_EQ(out.word(0x08), m.w08);
    EXPECT_EQ(out.word(0x0A), m.w0a);
    // The divider's operands as the two word stores give them.
    std::vector<Event> div;
    for (const Event &e : w)
      if ((e.addr & 0xFFFF) == 0x4204 || (e.addr & 0xFFFF) == 0x4206) div.push_back(e);
    ASSERT_EQ(div.size(), 2u);
    EXPECT_EQ(div[0].value, m.dividend);
    EXPECT_EQ(div[1].value, m.divisor);
    // The word store at $4206 spills its high byte into $4207. The quotient $FFFF is clamped to
    // entry 255, which is 32, so the angle is $00 - 32 = $E0.
    if (r.x == 10 && r.y == 512) {
      EXPECT_EQ(m.divisor, 0x0100);  // WRDIVB $00 and HTIMEL $01
      EXPECT_EQ(g_snes->h_timer & 0xFF, 0x01);
      EXPECT_EQ(m.angle, (uint8_t)(kBase[4] - arctan[255]));
    }
  }
}

// The whole build: the arctangent block unpacked to $7F:0000 and the 4,096
// angles at $7F:9000, the lower triangle as $40 minus the mirrored pair.
TEST_F(AngleTableTest, BuildFillsTheTableFromThePairsAngles) {
  // The fill values differ from what the build should leave in most places, so skipped entries
  // show.
  Case c{0x81E4B3, 3, [](CpuState *cpu) {
           for (uint32_t a = 0x10000; a < 0x10100; a++) put8(a, 0x77);
           for (uint32_t a = 0x19000; a < 0x1A000; a++) put8(a, 0x5A);
           put8(0x19FFF + 1, 0x66);  // the byte after the table
           cpu->db = 0x81;
           cpu->a = 0x1234;
           g_memsel = 1;
         }};
  c.cap = 4000000;
  const std::vector<uint32_t> resumes = differential(c, {.yields = {6, 2003, 1}});
  ASSERT_FALSE(resumes.empty());
  EXPECT_EQ(resumes[0], 0x81E4B3u);

  const Outcome out = run(c, Path::kTranslated);
  const std::vector<uint8_t> arctan = arctan_table();
  for (uint32_t q = 0; q < 256; q++) ASSERT_EQ(out.ram[0x10000 + q], arctan[q]) << "arctangent " << q;
  for (int i = 0; i < 64; i++) {
    for (int j = 0; j < 64; j++) {
      // Row i is x and column j is y. Row 1, column 63 gives $FF, so its mirror at row 63, column
      // 1 is $40 - $FF = $41.
      const uint8_t want = j >= i ? model_angle((int16_t)i, (int16_t)j, arctan.data()).angle
                                  : (uint8_t)(0x40 - model_angle((int16_t)j, (int16_t)i, arctan.data()).angle);
      ASSERT_EQ(out.ram[0x19000 + 64 * i + j], want) << "row " << i << " column " << j;
    }
  }
  for (uint32_t j = 0; j < 64; j++) EXPECT_EQ(out.ram[0x19000 + j], 0) << "row 0, column " << j;
  for (uint32_t i = 1; i < 64; i++) EXPECT_EQ(out.ram[0x19000 + 64 * i], 0x40) << "row " << i << ", column 0";
  EXPECT_EQ(out.ram[0x1A000 & 0x1FFFF], 0x66);
  // A is $10 plus one, the value that ends the outer loop; it is not stored back, so $10 stays 63.
  // X has counted all 4,096 entries.
  EXPECT_EQ(out.cpu.a, 0x0040);
  EXPECT_EQ(out.cpu.x, 0x1000);
  EXPECT_EQ(out.cpu.y, 0x003F);
  EXPECT_EQ(out.cpu.m, 0);
  EXPECT_EQ(out.cpu.xflag, 0);
  EXPECT_EQ(out.cpu.db, 0x81);
  EXPECT_EQ(out.cpu.d, 0);
  EXPECT_EQ(out.word(0x10), 63);
  EXPECT_EQ(out.word(0x12), 63);
  EXPECT_EQ(out.word(0x04), 0);  // (63, 63): octant 0
  EXPECT_EQ(out.word(0x06), 63);
  EXPECT_EQ(out.word(0x08), 0);
  EXPECT_EQ(out.word(0x0A), 63);
  EXPECT_EQ(out.of(Ev::kCall).size(), 0u) << "every call ran natively";
}

}  // namespace
}  // namespace gamekit
