// The DSP-1 projection, the horizon clamps and the two raster loops, against
// their listings and against the results of the DSP-1 commands $02 and $0A,
// through the cartridge's own DSP-1.
#include <gtest/gtest.h>

#include "game/course/view_projection.h"
#include "tests/game/listings_g8.h"

namespace gamekit {
namespace {

using namespace g8;

// A view seen from behind and above, and a steeper one to the side.
constexpr View kViewA{0x0200, 0x0300, 0x0180, 0x0100, 0x1300, 0x2000, 0x0040};
constexpr View kViewB{0x0400, 0x0180, 0x0240, 0x00C0, 0x4800, 0x3000, 0x0010};

// Consecutive repeats of a resume address (the entry and the first block,
// the passes of a wait) counted once.
std::vector<uint32_t> squeeze(const std::vector<uint32_t> &v) {
  std::vector<uint32_t> out;
  for (uint32_t a : v)
    if (out.empty() || out.back() != a) out.push_back(a);
  return out;
}

class ProjectionTest : public GameKitTest {
 protected:
  void SetUp() override {
    place_projection_code(*this, 0x01);
    place_projection_code(*this, 0x81);
    place_glue(*this, 0x01);
    place_glue(*this, 0x81);
  }

  static Case view_case(uint32_t routine, View v, uint16_t x, bool memsel = false) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  put_view(v, x);
                  cpu->x = x;
                  cpu->db = (uint8_t)(routine >> 16);
                  if (memsel) g_memsel = 1;
                }};
  }
};

TEST_F(ProjectionTest, ProjectionAgreesWithItsListingAndWithCommandTwo) {
  struct Row {
    uint8_t bank;
    View v;
    uint16_t x;
    bool memsel;
  };
  for (const Row &r : {Row{0x01, kViewA, 0, false}, Row{0x81, kViewA, 0, true}, Row{0x01, kViewB, 2, false},
                       Row{0x81, kViewB, 2, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)r.bank << " view " << r.x);
    const Case c = view_case((uint32_t)r.bank << 16 | 0xF9E0, r.v, r.x, r.memsel);
    const uint16_t clamp = r.x ? 0xFA54 : 0xFA4B;
    const std::vector<uint32_t> resumes = squeeze(differential_untimed(*this, c));
    ASSERT_GE(resumes.size(), 4u);
    EXPECT_EQ(std::vector<uint32_t>(resumes.begin(), resumes.begin() + 4),
              in_bank(r.bank, {0xF9E0, 0xFA15, 0xFA1B, clamp}));
    EXPECT_EQ(resumes.back(), (uint32_t)r.bank << 16 | 0xFA2C);

    const Oracle o(r.v);
    ASSERT_TRUE(o.ok);
    const Outcome out = run(c, Path::kTranslated);
    const uint16_t x = r.x;
    EXPECT_EQ(out.word(0x9C + x), o.raster_offset(r.v.offset));
    EXPECT_EQ(out.word(0xA0 + x), o.horizon(r.v.offset, x));
    EXPECT_EQ(out.word(0x58 + x), (uint16_t)o.proj[2]);
    EXPECT_EQ(out.word(0x4C + x), (uint16_t)(o.proj[2] - 127));
    EXPECT_EQ(out.word(0x5E + x), (uint16_t)o.proj[3]);
    EXPECT_EQ(out.word(0x52 + x), (uint16_t)(o.proj[3] - o.raster_offset(r.v.offset) + 1));
    EXPECT_EQ(out.cpu.c, o.carry(r.v.offset) ? 1 : 0);
    // The other view's words are not touched.
    EXPECT_EQ(out.word(0x9C + (x ^ 2)), 0);
    EXPECT_EQ(out.word(0xA0 + (x ^ 2)), 0);
    // The four results were read: the coprocessor waits for a command.
    EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
    EXPECT_EQ(dsp1_command_count(dsp(), 0x02), 1u);
  }
}

TEST_F(ProjectionTest, ClampsReplaceHorizonLinesAtTheirLimits) {
  struct Row {
    uint16_t routine, in, out;
  };
  const Row rows[] = {
      {0xFA4B, 0x0000, 0x0000}, {0xFA4B, 0x001F, 0x001F}, {0xFA4B, 0x0020, 0x0001}, {0xFA4B, 0x7FFF, 0x0001},
      {0xFA4B, 0xFFFF, 0x0001}, {0xFA54, 0x008F, 0x008F}, {0xFA54, 0x0090, 0x0071}, {0xFA54, 0xFFF0, 0x0071},
  };
  for (uint8_t bank : {0x01, 0x81}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << std::hex << "$" << (int)bank << ":" << r.routine << " A=$" << r.in);
      const Case c{(uint32_t)bank << 16 | r.routine, 2, [=](CpuState *cpu) { cpu->a = r.in; }};
      const bool replaced = r.in != r.out;
      const uint16_t last = (uint16_t)(r.routine + 8);  // the return
      const std::vector<uint16_t> blocks = replaced
                                               ? std::vector<uint16_t>{r.routine, r.routine, (uint16_t)(r.routine + 5), last}
                                               : std::vector<uint16_t>{r.routine, r.routine, last};
      EXPECT_EQ(differential(c), in_bank(bank, blocks));
      EXPECT_EQ(run(c, Path::kTranslated).cpu.a, r.out);
    }
  }
}

// The horizon line of either view follows $9C + Vva through its clamp, for
// offsets on both sides of the limits.
TEST_F(ProjectionTest, HorizonLineIsClampedPerView) {
  int clamped = 0, kept = 0;
  for (uint16_t x : {0, 2}) {
    for (uint16_t offset : {0x0000, 0x0010, 0x0030, 0x0060, 0x00A0, 0x0100, 0xFF00}) {
      View v = x ? kViewB : kViewA;
      v.offset = offset;
      const Oracle o(v);
      ASSERT_TRUE(o.ok);
      const Outcome out = run(view_case(0x01F9E0, v, x), Path::kTranslated);
      const uint16_t raw = (uint16_t)(o.raster_offset(offset) + o.proj[1]);
      const uint16_t want = o.horizon(offset, x);
      EXPECT_EQ(out.word(0xA0 + x), want) << "view " << x << " offset " << offset;
      (raw == want ? kept : clamped)++;
    }
  }
  EXPECT_GT(clamped, 0);
  EXPECT_GT(kept, 0);
}

class RasterTest : public ProjectionTest {
 protected:
  // Every word of the sweep tables and the line tables starts as $5A5A.
  static void fill_tables() {
    for (uint32_t a = 0x3C80; a < 0x10000; a += 2) put16(a, 0x5A5A);
  }
  static Case glue_case(uint32_t glue, View v) {
    return Case{glue, 2, [=](CpuState *cpu) {
                  fill_tables();
                  put_view(v, glue == 0x01D020 || glue == 0x81D020 ? 2 : 0);
                  cpu->db = (uint8_t)(glue >> 16);
                }};
  }
};

// The sweep raster stores the first and fourth values of 96 lines at the
// azimuth step's place, from line 28 - $9C, or 27 - $9C when the projection
// left the carry clear.
TEST_F(RasterTest, SweepRasterStoresOneAzimuthStep) {
  View last_step = kViewA;
  last_step.aas = 0x7F00;  // the last step: its tables end at $7E:9FFF and $7E:FFFF
  const Oracle probe(last_step);
  ASSERT_TRUE(probe.ok);
  const uint16_t cy = (uint16_t)probe.proj[3];
  for (uint8_t bank : {0x01, 0x81}) {
    for (uint16_t offset : {cy, (uint16_t)(cy + 1)}) {
      SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)bank << " offset $" << offset);
      View v = last_step;
      v.offset = offset;
      const Case c = glue_case((uint32_t)bank << 16 | 0xD000, v);
      const std::vector<uint32_t> resumes = squeeze(differential_untimed(*this, c));
      ASSERT_GE(resumes.size(), 6u);
      EXPECT_EQ(std::vector<uint32_t>(resumes.end() - 4, resumes.end()),
                in_bank(bank, {0xF9A3, 0xF9A9, 0xF9C6, 0xF9CC}));

      Oracle o(v);
      const bool carry = o.carry(offset);
      EXPECT_EQ(carry, offset == cy);
      const Outcome out = run(c, Path::kTranslated);
      const uint16_t first = (uint16_t)(0x1C - o.raster_offset(offset) - 1 + (carry ? 1 : 0));
      const uint32_t k = 0x7F;
      for (uint32_t j = 0; j < 96; j++) {
        const std::array<uint16_t, 4> m = o.line((uint16_t)(first + j));
        ASSERT_EQ(out.word((uint16_t)(0x4000 + 192 * k + 2 * j)), m[0]) << "A of line " << j;
        ASSERT_EQ(out.word((uint16_t)(0xA000 + 192 * k + 2 * j)), m[3]) << "D of line " << j;
      }
      // Nothing else of the tables changed.
      for (uint32_t a = 0x3C80; a < 0x10000; a += 2) {
        const bool mine = (a >= 0x4000 + 192 * k && a < 0x4000 + 192 * (k + 1)) ||
                          (a >= 0xA000 + 192 * k && a < 0xA000 + 192 * (k + 1));
        if (!mine) {
          ASSERT_EQ(out.word((uint16_t)a), 0x5A5A) << std::hex << "$7E:" << a;
        }
      }
      EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
      EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
    }
  }
}

TEST_F(RasterTest, ViewRasterFillsTheLineTables) {
  struct Row {
    uint32_t glue;
    uint16_t x;
    View v;
  };
  for (const Row &r : {Row{0x01D010, 0, kViewA}, Row{0x81D020, 2, kViewB}, Row{0x01D020, 2, kViewA}}) {
    const Oracle probe(r.v);
    for (uint16_t offset : {(uint16_t)probe.proj[3], (uint16_t)(probe.proj[3] + 1)}) {
      SCOPED_TRACE(testing::Message() << std::hex << "glue $" << r.glue << " offset $" << offset);
      View v = r.v;
      v.offset = offset;
      const uint8_t bank = (uint8_t)(r.glue >> 16);
      const Case c = glue_case(r.glue, v);
      const std::vector<uint32_t> resumes = squeeze(differential_untimed(*this, c));
      ASSERT_GE(resumes.size(), 6u);
      EXPECT_EQ(std::vector<uint32_t>(resumes.end() - 5, resumes.end()),
                in_bank(bank, {0xF91F, 0xF925, 0xF94A, 0xF94D, 0xF952}));

      Oracle o(v);
      const Outcome out = run(c, Path::kTranslated);
      const uint16_t first =
          (uint16_t)(o.horizon(offset, r.x) - o.raster_offset(offset) - 1 + (o.carry(offset) ? 1 : 0));
      for (uint32_t j = 0; j < 112; j++) {
        const std::array<uint16_t, 4> m = o.line((uint16_t)(first + j));
        for (int t = 0; t < 4; t++)
          ASSERT_EQ(out.word((uint16_t)(0x3C80 + 0xE0 * t + 2 * j)), m[t]) << "table " << t << " line " << j;
      }
      EXPECT_EQ(out.word(0x4000), 0x5A5A);
      EXPECT_EQ(out.cpu.a, 0x8000);
      EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
      EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
    }
  }
}

}  // namespace
}  // namespace gamekit
