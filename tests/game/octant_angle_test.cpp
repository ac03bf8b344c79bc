// The octant angle lookup: the reduction, the table index and the eight
// octant routines, against their listing and against a model over a
// synthetic angle table.
#include <gtest/gtest.h>

#include "game/course/angle_lookup.h"
#include "tests/game/angle_listings.h"

namespace gamekit {
namespace {

using namespace angles;

class OctantAngleTest : public GameKitTest {
 protected:
  void SetUp() override { place_octant_angle(*this); }

  static Case lookup_case(int16_t dx, int16_t dy, bool overflow) {
    return Case{0x81F638, 3, [=](CpuState *cpu) {
                  for (uint32_t k = 0; k < 4096; k++) put8(0x19000 + k, octant_table_byte(k));
                  put16(0x00, 0x1111);
                  put16(0x02, 0x2222);
                  cpu->x = (uint16_t)dx;
                  cpu->y = (uint16_t)dy;
                  cpu->v = overflow;
                  cpu->db = 0x81;
                  g_memsel = 1;
                }};
  }
};

TEST_F(OctantAngleTest, LookupOfEachPathAndOctant) {
  struct Row {
    int16_t dx, dy;
    uint16_t octant;  // the octant routine, 0 for the axis and zero paths
    uint16_t k;       // the table index when both components are non-zero
  };
  const Row rows[] = {
      {0, 0, 0, 0},          {0, -5, 0, 0},       {0, 5, 0, 0},          {5, 0, 0, 0},
      {-5, 0, 0, 0},         {3, -5, 0xF6FE, 197}, {7, 7, 0xF6F3, 455},   {1000, 10, 0xF6C7, 62},
      {-32768, 1, 0xF6DD, 32}, {63, 10, 0xF6C7, 703}, {64, 10, 0xF6C7, 352}, {40, -20, 0xF6D2, 1320},
      {-40, 20, 0xF6DD, 1320}, {-40, -20, 0xF6E8, 1320}, {20, 40, 0xF6F3, 1320}, {-20, 40, 0xF705, 1320},
      {-20, -40, 0xF710, 1320}, {-1, -1, 0xF710, 65},  {10, -1000, 0xF6FE, 62}, {-10, 1000, 0xF705, 62},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "(" << r.dx << ", " << r.dy << ")");
    const bool overflow = r.dx & 1;
    const Case c = lookup_case(r.dx, r.dy, overflow);
    std::vector<uint32_t> blocks = {0x81F638, 0x81F638};
    if (r.octant) blocks.insert(blocks.end(), {0x810000u | r.octant, 0x810000u | r.octant});
    EXPECT_EQ(differential(c), blocks);

    const Outcome out = run(c, Path::kTranslated);
    const Lookup m = model_lookup(r.dx, r.dy, 0x1111, 0x2222);
    if (r.octant) {
      EXPECT_EQ(m.x, r.k);
    }
    EXPECT_EQ(out.cpu.a, m.a);
    EXPECT_EQ(out.cpu.a & 0xFF, 0);
    EXPECT_EQ(out.cpu.x, m.x);
    EXPECT_EQ(out.cpu.y, (uint16_t)r.dy);
    EXPECT_EQ(out.cpu.c, m.carry ? 1 : 0);
    EXPECT_EQ(out.cpu.z, m.a == 0);
    EXPECT_EQ(out.cpu.n, m.a >> 15);
    EXPECT_EQ(out.cpu.m, 0);
    EXPECT_EQ(out.cpu.xflag, 0);
    EXPECT_EQ(out.word(0x00), m.w00);
    EXPECT_EQ(out.word(0x02), m.w02);
    if (r.dx == 0 && r.dy == 0) {
      for (const Event &e : out.writes()) EXPECT_EQ(e.addr & 0xFFFF00, 0x000100u) << "only the call's return frame";
    }
    // The axes and the zero vector leave V as it was; W itself and minus
    // T[k] leave it as the index addition set it (clear: k < 4096).
    if (r.octant == 0) {
      EXPECT_EQ(out.cpu.v, overflow ? 1 : 0);
    } else if (r.octant == 0xF6FE || r.octant == 0xF710) {
      EXPECT_EQ(out.cpu.v, 0);
    }
  }
}

}  // namespace
}  // namespace gamekit
