// The region grid builder and its cell direction routine: against their
// listings (with yields at a spread of blocks) and by the grids, points and
// directions they leave for small course records.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

#include "game/course/region_grid.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/listings_g9.h"
#include "tests/game/native_calls.h"

namespace gamekit {
namespace {

constexpr uint32_t kPlane = 0x15000;      // $7F:5000
constexpr uint32_t kDirections = 0x14000;  // $7F:4000
constexpr uint8_t kFill = 0x7F;           // the ROM's fill byte: no region
constexpr uint8_t kStale = 0x3C;          // what the direction plane held before
constexpr uint32_t kAngles = 0x19000;     // $7F:9000, the octant lookup's angle table

// The direction byte the octant lookup gives for (dx, dy): A's high byte.
uint8_t direction(uint16_t dx, uint16_t dy) {
  return (uint8_t)(angles::model_lookup((int16_t)dx, (int16_t)dy, 0, 0).a >> 8);
}

struct Shape {
  uint8_t kind, column, row;
  std::vector<uint8_t> params;
};
struct Point {
  uint8_t x8, y8, tag;
};
struct Rect {
  uint16_t word0, start;
  uint8_t width, height;
};

// A course record as the ROM lists hold it.
struct Course {
  uint16_t number = 3;
  bool far_lists = false;  // $0E68 set: 3-byte pointers in bank $08
  std::vector<Shape> shapes;
  std::vector<Point> points;
  Rect rect{0xBEEF, 66, 3, 2};
  bool keep_plane = false;  // $0E50 set
};

constexpr uint16_t kShapeList = 0x1000, kPointList = 0x2000;  // in bank $C6

// What the builder leaves, worked out from the course record alone.
// Point arrays hold 128 entries (the set-up fills them with $A5 bytes).
struct Model {
  std::array<uint8_t, 0x1000> plane{}, directions{};
  std::array<uint16_t, 128> x, y;
  std::array<uint8_t, 128> tag, point_dir;
  size_t points = 0;  // entries written, the closing one included
};

void paint(Model &m, const Shape &s, uint8_t value) {
  const int start = s.column | s.row << 6;
  auto put = [&](int cell) { m.plane.at(cell) = value; };
  const int kind = s.kind & ~1;
  if (kind == 0) {
    for (int r = 0; r < s.params[1]; r++)
      for (int c = 0; c < s.params[0]; c++) put(start + 64 * r + c);
  } else if (kind <= 8) {
    const int n = s.params[0];
    const int dx = (kind == 4 || kind == 6) ? -1 : 1, dy = (kind == 6 || kind == 8) ? -64 : 64;
    for (int k = 0; k < n; k++)
      for (int i = 0; i < n - k; i++) put(start + dy * k + dx * i);
  } else {
    const int h = s.params[1];
    for (int k = 0; k < h; k++) {
      const int line = start + k * (kind == 10 ? 63 : 65);
      int cell = line;
      for (int i = 0; i < h - k; i++) {
        put(cell);
        cell = (line & 0xFF00) | ((cell + 0x40) & 0xFF);
      }
    }
  }
}

Model model_of(const Course &c, const std::array<uint8_t, 0x1000> &before) {
  Model m;
  m.plane = c.keep_plane ? before : std::array<uint8_t, 0x1000>{};
  if (!c.keep_plane) m.plane.fill(kFill);
  m.directions.fill(kStale);
  for (size_t i = 0; i < c.shapes.size(); i++) paint(m, c.shapes[i], (uint8_t)i);
  m.x.fill(0xA5A5);
  m.y.fill(0xA5A5);
  m.tag.fill(0xA5);
  m.point_dir.fill(0xA5);
  const size_t n = c.shapes.size();
  for (size_t i = 0; i < n; i++) {
    m.x[i] = (uint16_t)(c.points[i].x8 * 8);
    m.y[i] = (uint16_t)(c.points[i].y8 * 8);
    m.tag[i] = c.points[i].tag;
  }
  m.x[n] = m.x[0];
  m.y[n] = m.y[0];
  m.points = n + 1;
  if (c.number < 20)
    for (int r = 0; r < c.rect.height; r++)
      for (int i = 0; i < c.rect.width; i++) m.plane.at(c.rect.start + 64 * r + i) |= 0x80;
  for (size_t i = n + 1; i-- > 0;) {
    const uint16_t col = m.x[i] >> 4;
    const uint16_t d16 = (uint16_t)(col - m.y[i]);
    const uint16_t index = (uint16_t)(((d16 << 2) & 0xFFC0) | col);
    const size_t j = m.plane.at(index) & 0x7F;
    m.point_dir[i] = direction((uint16_t)(m.x.at(j) - m.x[i]), (uint16_t)(m.y.at(j) - d16));
  }
  for (int cell = 0; cell < 0x1000; cell++) {
    const size_t j = m.plane[cell] & 0x7F;
    if (j == 0x7F) continue;
    const int cx = 16 * (cell & 63) + 8, cy = 16 * (cell >> 6) + 8;
    m.directions[cell] = direction((uint16_t)(m.x.at(j) - cx), (uint16_t)(m.y.at(j) - cy));
  }
  return m;
}

class RegionGridTest : public GameKitTest {
 protected:
  void SetUp() override { g9::place_region_grid(*this, kFill); }

  // Places the course's lists and tables and gives the near call of the
  // builder in `bank`.
  Case build(uint8_t bank, const Course &c) {
    std::vector<uint8_t> shapes;
    for (const Shape &s : c.shapes) {
      shapes.insert(shapes.end(), {s.kind, s.column, s.row});
      shapes.insert(shapes.end(), s.params.begin(), s.params.end());
    }
    shapes.push_back(0xFF);
    std::vector<uint8_t> points;
    for (const Point &p : c.points) points.insert(points.end(), {p.x8, p.y8, p.tag});
    // Far lists live at other addresses of bank $C6 than the near ones.
    const uint16_t shape_at = c.far_lists ? kShapeList + 0x400 : kShapeList;
    const uint16_t point_at = c.far_lists ? kPointList + 0x400 : kPointList;
    cart.place(0xC60000 | shape_at, shapes);
    cart.place(0xC60000 | point_at, points);
    const uint16_t n = c.number;
    if (c.far_lists) {
      cart.place(0x08847B + 3 * n, {(uint8_t)shape_at, (uint8_t)(shape_at >> 8), 0xC6});
      cart.place(0x0884C6 + 3 * n, {(uint8_t)point_at, (uint8_t)(point_at >> 8), 0xC6});
    } else {
      cart.place(0x01FF9B + 2 * n, {(uint8_t)shape_at, (uint8_t)(shape_at >> 8)});
      cart.place(0x01FFCB + 2 * n, {(uint8_t)point_at, (uint8_t)(point_at >> 8)});
    }
    if (n < 20)
      cart.place(0x0180D4 + 6 * n, {(uint8_t)c.rect.word0, (uint8_t)(c.rect.word0 >> 8), (uint8_t)c.rect.start,
                                    (uint8_t)(c.rect.start >> 8), c.rect.width, c.rect.height});
    const bool far = c.far_lists, keep = c.keep_plane;
    return Case{(uint32_t)bank << 16 | 0xFBB4, 2, [=](CpuState *cpu) {
                  put16(0x0124, n);
                  put16(0x0E68, far ? 1 : 0);
                  put16(0x0E50, keep ? 1 : 0);
                  put16(0x014A, 0x1111);
                  for (uint32_t i = 0; i < 0x1000; i++) {
                    put8(kPlane + i, (uint8_t)(i * 7));  // replaced by the fill unless $0E50 is set
                    put8(kDirections + i, kStale);
                  }
                  for (uint32_t i = 0x0800; i < 0x0B00; i++) put8(i, 0xA5);
                  for (uint32_t k = 0; k < 0x1000; k++) put8(kAngles + k, angles::octant_table_byte(k));
                  cpu->db = bank;
                }};
  }

  static std::array<uint8_t, 0x1000> plane_before() {
    std::array<uint8_t, 0x1000> p{};
    for (uint32_t i = 0; i < 0x1000; i++) p[i] = (uint8_t)(i * 7);
    return p;
  }

  // Checks the outcome against the model of the course.
  static void expect_model(const Outcome &o, const Course &c) {
    const Model m = model_of(c, plane_before());
    for (int i = 0; i < 0x1000; i++) {
      ASSERT_EQ(o.ram[kPlane + i], m.plane[i]) << "region cell " << i;
      ASSERT_EQ(o.ram[kDirections + i], m.directions[i]) << "direction cell " << i;
    }
    for (size_t i = 0; i < 128; i++) {
      EXPECT_EQ(o.word((uint16_t)(0x0900 + 2 * i)), m.x[i]) << "x of point " << i;
      EXPECT_EQ(o.word((uint16_t)(0x0A00 + 2 * i)), m.y[i]) << "y of point " << i;
      EXPECT_EQ(o.ram[0x0801 + 2 * i], m.point_dir[i]) << "direction of point " << i;
      EXPECT_EQ(o.ram[0x0800 + 2 * i], m.tag[i]) << "tag of point " << i;
    }
    EXPECT_EQ(o.word(0x0148), c.shapes.size());
    EXPECT_EQ(o.word(0x014A), c.number < 20 ? c.rect.word0 : 0x1111);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.x, 0x1000);
  }

  // The builder's absolute indexed stores into the point arrays ($0800,X,
  // $0801,X, $0900,X, $0A00,X): its blocks charge them at their documented
  // count, one cycle less than the interpreter while X is 16 bits wide.
  static bool point_store(const Event &e) {
    return e.name && (strcmp(e.name, "bank_01_FBB4_M0X0") == 0 || strcmp(e.name, "bank_81_FBB4_M0X0") == 0) &&
           (e.addr & 0xFFFF) >= 0x0800 && (e.addr & 0xFFFF) < 0x0C00;
  }

  // The differential check with a yield forced at the first `head`
  // deadline tests, at every `stride`-th one after them and at the last,
  // allowing for those stores; returns the resume addresses.
  std::set<uint32_t> check(const Case &c, int head, int stride) {
    const std::vector<uint32_t> r = differential(
        c, {.yields = {head, stride, 1}, .wide_index = {.writes = point_store, .bank = (uint8_t)(c.routine >> 16)}});
    return std::set<uint32_t>(r.begin(), r.end());
  }
};

Course small_course() {
  Course c;
  c.shapes = {{0, 1, 1, {4, 3}}, {2, 3, 2, {3}}, {12, 10, 0, {9, 3}}, {8, 30, 6, {2}}};
  // Points whose y is at most their column read the region plane.
  c.points = {{40, 2, 0x11}, {24, 1, 0x22}, {100, 4, 0x33}, {6, 0, 0x44}};
  return c;
}

TEST_F(RegionGridTest, AgreesWithItsListing) {
  Course near = small_course();
  Course far = small_course();
  far.far_lists = true;
  Course late = small_course();
  late.number = 20;
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const std::set<uint32_t> resumes = check(build(bank, near), 220, 97);
    for (uint16_t a : {0xFBB4, 0xFBC3, 0xFBCD, 0xFBFB, 0xFC01, 0xFC0B, 0xFC22, 0xFC29, 0xFC34, 0xFC5C, 0xFC70,
                       0xFC94, 0xFC98, 0xFCA6, 0xFCB5, 0xFCBA, 0xFCEF, 0xFCFC, 0xFCFF, 0xFD01, 0xFD0D, 0xFD12,
                       0xFD19, 0xFD1F, 0xFD22, 0xFD5B})
      EXPECT_TRUE(resumes.count((uint32_t)bank << 16 | a)) << std::hex << a;
    const std::set<uint32_t> far_resumes = check(build(bank, far), 12, 401);
    for (uint16_t a : {0xFBE0, 0xFBE3}) EXPECT_TRUE(far_resumes.count((uint32_t)bank << 16 | a)) << std::hex << a;
    check(build(bank, late), 0, 389);
  }
}

TEST_F(RegionGridTest, BuildsTheCourseTables) {
  Course near = small_course();
  Course far = small_course();
  far.far_lists = true;
  Course nineteen = small_course();
  nineteen.number = 19;
  nineteen.rect = {0x1234, 64 * 60 + 60, 4, 4};
  Course late = small_course();
  late.number = 23;
  Course kept = small_course();
  kept.keep_plane = true;
  Course overlap = small_course();
  overlap.shapes.push_back({0, 0, 0, {8, 8}});  // covers the first shapes' cells
  overlap.points.push_back({16, 0, 0x55});
  for (const Course *c : {&near, &far, &nineteen, &late, &kept, &overlap}) {
    for (uint8_t bank : {0x01, 0x81}) {
      SCOPED_TRACE(testing::Message() << "course " << c->number << " far " << c->far_lists << " keep "
                                      << c->keep_plane << " bank $" << std::hex << (int)bank);
      const Outcome o = run(build(bank, *c), Path::kTranslated);
      expect_model(o, *c);
      expect_native(o, "bank_81_F638_M0X0", 0x81F638);  // both call sites
    }
  }
}

TEST_F(RegionGridTest, PointsBeyondTheirColumnReadAboveTheGrid) {
  // y > column: the point pass reads bank $80 above $3000. Point (0, 832)
  // reads $80:4300, the DMA channel the fill left at $08 ($4300) and $80.
  Course c = small_course();
  c.points[1] = {0, 104, 0x22};
  check(build(0x81, c), 0, 211);
}

TEST_F(RegionGridTest, OddKindsPaintAsTheEvenKindBelow) {
  Course odd = small_course();
  odd.shapes[1].kind = 3;
  odd.shapes[3].kind = 9;
  Course even = odd;  // the model paints kind & ~1
  expect_model(run(build(0x01, odd), Path::kTranslated), even);
}

TEST_F(RegionGridTest, KindsPastTheTableRunInTheInterpreter) {
  Course c = small_course();
  c.shapes[1] = {16, 3, 2, {3}};
  // The word at $FD5D + 16 is the first handler's LDA [$08],Y: $08B7, in
  // low work RAM; a routine there skips the parameter byte.
  Case k = build(0x01, c);
  const auto setup = k.setup;
  k.setup = [=](CpuState *cpu) {
    setup(cpu);
    put8(0x08B7, g9::kIny);
    put8(0x08B8, 0x60);  // RTS
  };
  const Outcome o = run(k, Path::kTranslated);
  const std::vector<Event> calls = o.of(Ev::kCall);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].addr, 0x0108B7u);
  EXPECT_EQ(calls[0].site, 0x01FC1Fu);
  EXPECT_EQ(o.word(0x0148), 4);  // counted like any other shape
  check(k, 60, 499);
}

TEST_F(RegionGridTest, EmptyListsAndEmptyRectanglesTouchNothingElse) {
  Course empty = small_course();
  empty.shapes.clear();
  Course thin = small_course();
  thin.rect.width = 0;
  Course flat = small_course();
  flat.rect.height = 0;
  for (const Course *c : {&empty, &thin, &flat}) {
    const Outcome o = run(build(0x81, *c), Path::kTranslated);
    EXPECT_EQ(o.word(0x0148), c->shapes.size());
    // Low work RAM up to the point arrays, the fill's DMA registers and
    // the stack; nothing else below bank $7E.
    for (const Event &w : o.writes()) {
      const uint16_t a = (uint16_t)w.addr;
      const bool ok = w.addr >= 0x7E0000 || a < 0x0B00 || (a >= 0x01E0 && a < 0x0200) ||
                      (a >= 0x2181 && a <= 0x2183) || (a >= 0x4300 && a <= 0x4306) || a == 0x420B;
      EXPECT_TRUE(ok) << "write to $" << std::hex << w.addr;
    }
    if (c == &empty) {
      EXPECT_EQ(o.word(0x0902), 0xA5A5);  // no point read
    } else {
      for (int i = 0; i < 0x1000; i++) EXPECT_EQ(o.ram[kPlane + i] & 0x80, 0) << "cell " << i;
    }
  }
}

TEST_F(RegionGridTest, CellDirectionGivesTheVectorToThePoint) {
  struct Row {
    uint16_t cell, px, py;
  };
  const Row rows[] = {{0, 8, 8}, {65, 400, 16}, {4095, 0, 0}, {130, 1000, 2000}};
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      Case c{(uint32_t)bank << 16 | 0xFD22, 2, [=](CpuState *cpu) {
               put16(0x0906, r.px);
               put16(0x0A06, r.py);
               for (uint32_t k = 0; k < 0x1000; k++) put8(kAngles + k, angles::octant_table_byte(k));
               cpu->db = bank;
               cpu->x = r.cell;
               cpu->y = 6;
             }};
      std::vector<uint32_t> own;
      for (uint32_t a : differential(c))
        if (a >> 16 == bank && (uint16_t)a >= 0xFD22 && (uint16_t)a <= 0xFD5C) own.push_back(a);
      EXPECT_EQ(own, in_bank(bank, {0xFD22, 0xFD22, 0xFD5B}));
      const Outcome o = run(c, Path::kTranslated);
      expect_native(o, "bank_81_F638_M0X0", 0x81F638);
      const uint16_t dx = (uint16_t)(r.px - (16 * (r.cell & 63) + 8));
      const uint16_t dy = (uint16_t)(r.py - (16 * (r.cell >> 6) + 8));
      EXPECT_EQ(o.word(0x0012), dx);
      EXPECT_EQ(o.word(0x0014), dy);
      EXPECT_EQ(o.cpu.y, dy);
      EXPECT_EQ(o.cpu.x, r.cell);
      EXPECT_EQ(o.cpu.a, direction(dx, dy) << 8);
    }
  }
}

}  // namespace
}  // namespace gamekit
