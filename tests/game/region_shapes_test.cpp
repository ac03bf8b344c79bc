// The shape handlers of the region grid: against their listings (with a
// yield at every block) and by the cells they paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/course/region_grid.h"
#include "tests/game/listings_g9.h"

namespace gamekit {
namespace {

constexpr uint32_t kPlane = 0x15000;  // $7F:5000 in work RAM
constexpr uint16_t kList = 0x1000;    // parameters at $C6:1003
constexpr uint8_t kBackground = 0x7F;

class RegionShapesTest : public GameKitTest {
 protected:
  void SetUp() override { g9::place_shape_handlers(*this); }

  // A near call of the handler of `kind` in `bank`, start cell (column,
  // row), parameter bytes at [$08] + 3, shape counter `counter`.
  Case shape(uint8_t bank, int kind, int column, int row, std::vector<uint8_t> params, uint16_t counter = 300) {
    cart.place(0xC60000 | (kList + 3), params);
    const uint16_t start = (uint16_t)(column | row << 6);
    return Case{(uint32_t)bank << 16 | g9::handler_entries()[kind / 2], 2, [=](CpuState *cpu) {
                  for (uint32_t i = 0; i < 0x1000; i++) put8(kPlane + i, kBackground);
                  put16(0x0006, start);
                  put16(0x0008, kList);
                  put16(0x000A, 0x00C6);
                  put16(0x0148, counter);
                  cpu->db = bank;
                  cpu->y = 3;
                  cpu->a = (uint16_t)((start & 0xFF00) | 0x12);  // high byte as the builder leaves it
                }};
  }

  // The cells of the plane that differ from the background, as indexes.
  static std::vector<int> painted(const Outcome &o, uint8_t value) {
    std::vector<int> cells;
    for (int i = 0; i < 0x1000; i++) {
      if (o.ram[kPlane + i] == kBackground) continue;
      EXPECT_EQ(o.ram[kPlane + i], value) << "cell " << i;
      cells.push_back(i);
    }
    return cells;
  }
};

// Block starts of a handler: entry, pass head, X = $06, cells, pass end,
// RTS, pass step.
std::set<uint32_t> blocks_of(uint8_t bank, int kind) {
  const uint16_t e = g9::handler_entries()[kind / 2];
  const uint16_t head = e + ((kind == 0 || kind >= 10) ? 12 : 7);
  const uint16_t end = head + 8 + (kind >= 10 ? 16 : 12);
  std::set<uint32_t> s;
  for (uint16_t a : {e, head, (uint16_t)(head + 2), (uint16_t)(head + 8), end, (uint16_t)(end + 4), (uint16_t)(end + 5)})
    s.insert((uint32_t)bank << 16 | a);
  return s;
}

TEST_F(RegionShapesTest, AgreeWithTheirListings) {
  struct Row {
    int kind, column, row;
    std::vector<uint8_t> params;
  };
  const Row rows[] = {
      {0, 10, 5, {3, 2}}, {2, 0, 1, {3}},       {4, 9, 3, {3}},         {6, 5, 10, {3}},
      {8, 1, 9, {3}},     {10, 20, 2, {7, 3}},  {12, 40, 6, {0xAA, 3}},
      {2, 62, 0, {3}},  // rows run on past column 63
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " kind " << std::dec << r.kind);
      const std::vector<uint32_t> resumes = differential(shape(bank, r.kind, r.column, r.row, r.params));
      EXPECT_EQ(std::set<uint32_t>(resumes.begin(), resumes.end()), blocks_of(bank, r.kind));
    }
  }
}

TEST_F(RegionShapesTest, PaintTheirShapes) {
  struct Row {
    int kind, column, row;
    std::vector<uint8_t> params;
    std::vector<int> cells;
  };
  const Row rows[] = {
      {0, 10, 5, {3, 2}, {330, 331, 332, 394, 395, 396}},
      {0, 7, 7, {1, 1}, {455}},
      {2, 0, 0, {3}, {0, 1, 2, 64, 65, 128}},
      {2, 9, 9, {1}, {585}},
      {4, 5, 0, {2}, {5, 4, 69}},
      {6, 5, 10, {2}, {645, 644, 581}},
      {8, 5, 10, {2}, {645, 646, 581}},
      {10, 20, 0, {9, 3}, {20, 84, 148, 83, 147, 146}},
      // The column stays in rows 0 to 3: after row 3 comes row 0.
      {10, 20, 2, {9, 3}, {148, 212, 20, 211, 19, 274}},
      {12, 20, 0, {9, 3}, {20, 84, 148, 85, 149, 150}},
      // A row past column 63 runs on into the next row.
      {2, 63, 0, {2}, {63, 64, 127}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " at " << r.column << "," << r.row);
    const Outcome o = run(shape(0x81, r.kind, r.column, r.row, r.params), Path::kTranslated);
    std::vector<int> want = r.cells;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(painted(o, 44), want);  // the low byte of 300
    EXPECT_EQ(o.cpu.y, 3 + r.params.size());
    EXPECT_EQ(o.cpu.m, 1);
    EXPECT_EQ(o.ram[0x00], 0);  // the cell counter ran out
  }
}

TEST_F(RegionShapesTest, ColumnKindsKeepTheirFirstParameterOnly) {
  const Outcome o = run(shape(0x01, 10, 30, 0, {0xC3, 1}), Path::kTranslated);
  EXPECT_EQ(o.ram[0x02], 0xC3);
  EXPECT_EQ(painted(o, 44), std::vector<int>({30}));
}

TEST_F(RegionShapesTest, ZeroCountsPaintNothing) {
  struct Row {
    int kind;
    std::vector<uint8_t> params;
  };
  const Row rows[] = {{0, {0, 3}}, {0, {3, 0}}, {2, {0}}, {4, {0}}, {6, {0}}, {8, {0}}, {10, {5, 0}}, {12, {5, 0}}};
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank << " kind " << std::dec << r.kind);
      const Outcome o = run(shape(bank, r.kind, 10, 10, r.params), Path::kTranslated);
      EXPECT_TRUE(painted(o, 44).empty());
      for (const Event &w : o.writes()) EXPECT_LT(w.addr, 0x7F0000u) << "write to $" << std::hex << w.addr;
      EXPECT_EQ(o.cpu.y, 3 + r.params.size());
      EXPECT_EQ(o.cpu.m, 1);
    }
  }
}

}  // namespace
}  // namespace gamekit
