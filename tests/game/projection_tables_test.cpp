// The DSP-1 projection, the horizon clamps and the two raster loops, against
// their listings, against a scripted DSP-1 that logs every transfer, and
// against the results of the DSP-1 commands $02 and $0A through the
// cartridge's own DSP-1.
#include <gtest/gtest.h>

#include "game/course/view_projection.h"
#include "tests/game/listings_g8.h"
#include "tests/game/scripted_dsp1.h"

namespace gamekit {
namespace {

using namespace g8;
using sdsp::Transfer;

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
  void TearDown() override {
    sdsp::stop();
    GameKitTest::TearDown();
  }

  static Case view_case(uint32_t routine, View v, uint16_t x, bool memsel = false) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  put_view(v, x);
                  cpu->x = x;
                  cpu->db = (uint8_t)(routine >> 16);
                  if (memsel) g_memsel = 1;
                }};
  }

  // A run's exchange with the scripted DSP-1.
  static std::vector<Transfer> exchange(const Outcome &o) { return sdsp::transfers(sdsp::g_script.log, o.events); }
};

// ---- Against the scripted DSP-1 ----

// Command $02 with the view's seven words in their order (a zero third),
// a poll until ready, four results read without polling; then the words
// the projection derives from them, the clamp of the view and the carry.
TEST_F(ProjectionTest, ProjectionSendsSevenWordsAndDerivesTheViewWords) {
  struct Row {
    uint8_t bank;
    uint16_t x, offset, r1, r2, r3, r4;
    uint16_t horizon;
    bool carry;
  };
  const Row rows[] = {
      // $9C = $15; $9C + R2 = $1F is kept, $20 becomes 1; R3 = $80 gives $4C = 1.
      {0x81, 0, 0x0010, 0x0005, 0x000A, 0x0080, 0x0015, 0x001F, true},
      {0x01, 0, 0x0010, 0x0005, 0x000B, 0x0080, 0x0014, 0x0001, false},
      {0x81, 0, 0x0010, 0x0005, 0x7FEB, 0x007F, 0xFFFF, 0x0001, true},  // $8000: large, unsigned
      // The second view: $8F kept, $90 and $FFFF become $71.
      {0x81, 2, 0x0080, 0x0004, 0x000B, 0x0200, 0x0084, 0x008F, true},
      {0x01, 2, 0x0080, 0x0004, 0x000C, 0x0200, 0x0083, 0x0071, false},
      {0x81, 2, 0x0080, 0x0004, 0xFF7B, 0x0000, 0x1000, 0x0071, true},
  };
  const View decoy{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)r.bank << " view " << r.x << " R2 $" << r.r2);
    View v = r.x ? kViewB : kViewA;
    v.offset = r.offset;
    const Case c{(uint32_t)r.bank << 16 | 0xF9E0, 2, [=](CpuState *cpu) {
                   put_view(decoy, r.x ^ 2);  // the other view's words must not be sent
                   put_view(v, r.x);
                   cpu->x = r.x;
                   cpu->db = r.bank;
                   g_memsel = r.bank >> 7;
                   sdsp::start({r.r1, r.r2, r.r3, r.r4}, 0x84, 4);
                 }};
    const uint16_t clamp = r.x ? 0xFA54 : 0xFA4B;
    EXPECT_EQ(squeeze(differential(c)), in_bank(r.bank, {0xF9E0, 0xFA15, 0xFA1B, clamp}));

    const Outcome out = run(c, Path::kTranslated);
    const std::vector<Transfer> want = {
        {'c', 0x02}, {'p', v.fx},  {'p', v.fy},  {'p', 0},     {'p', v.lfe}, {'p', v.les}, {'p', v.aas},
        {'p', v.azs}, {'s', 0},    {'s', 0},     {'s', 0x8484}, {'r', r.r1}, {'r', r.r2},  {'r', r.r3},
        {'r', r.r4}};
    EXPECT_EQ(sdsp::text(exchange(out)), sdsp::text(want));
    const uint16_t x = r.x, base = (uint16_t)(r.offset + r.r1);
    EXPECT_EQ(out.word(0x9C + x), base);
    EXPECT_EQ(out.word(0xA0 + x), r.horizon);
    EXPECT_EQ(out.word(0x58 + x), r.r3);
    EXPECT_EQ(out.word(0x4C + x), (uint16_t)(r.r3 - 0x7F));
    EXPECT_EQ(out.word(0x5E + x), r.r4);
    EXPECT_EQ(out.word(0x52 + x), (uint16_t)(r.r4 - base + 1));
    EXPECT_EQ(out.cpu.c, r.carry ? 1 : 0);
    // Nothing of the other view changed.
    for (uint16_t w : {0x4C, 0x52, 0x58, 0x5E, 0x9C, 0xA0}) EXPECT_EQ(out.word(w + (x ^ 2)), 0) << std::hex << w;
    EXPECT_EQ(out.word(0x98 + (x ^ 2)), decoy.offset);
    if (r.r3 == 0x0080) {
      EXPECT_EQ(out.word(0x4C + x), 0x0001);  // 127 below R3, not 128
    }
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
      // Only the entry yields; the replacement and the return run on.
      EXPECT_EQ(differential(c), in_bank(bank, {r.routine, r.routine}));
      EXPECT_EQ(run(c, Path::kTranslated).cpu.a, r.out);
    }
  }
}

// The view raster: command $0A with the first line $A0 - $9C - 1 + carry,
// one poll and four results per line for 112 lines into the four line
// tables (from offset 0 for either view), a last poll, and the status word
// of that poll written four times.
TEST_F(ProjectionTest, ViewRasterFillsTheLineTablesAndEndsWithTheStatusWord) {
  struct Row {
    uint8_t bank;
    uint16_t x;
    bool carry;
    int busy;  // busy status bytes before each ready one
  };
  std::vector<uint16_t> results;
  for (uint16_t i = 0; i < 448; i++) results.push_back((uint16_t)(0x1000 + i * 7));
  for (const Row &r : {Row{0x81, 0, true, 0}, Row{0x81, 0, false, 0}, Row{0x01, 2, true, 2}, Row{0x81, 2, false, 0}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)r.bank << " view " << r.x << " carry " << r.carry);
    const Case c{(uint32_t)r.bank << 16 | 0xF907, 2, [=](CpuState *cpu) {
                   for (uint32_t a = 0x3C80; a < 0x10000; a += 2) put16(a, 0x5A5A);
                   put16(0xA0 + r.x, 0x0031);
                   put16(0x9C + r.x, 0x0010);
                   put16(0xA0 + (r.x ^ 2), 0x0700);  // the other view's lines must not be used
                   put16(0x9C + (r.x ^ 2), 0x0300);
                   cpu->x = r.x;
                   cpu->c = r.carry;
                   cpu->db = r.bank;
                   sdsp::start(results, 0x84, r.busy);
                 }};
    EXPECT_EQ(squeeze(differential(c)), in_bank(r.bank, {0xF907, 0xF91F, 0xF94A}));

    const Outcome out = run(c, Path::kTranslated);
    std::vector<Transfer> want = {{'c', 0x0A}, {'p', (uint16_t)(0x0031 - 0x0010 - 1 + r.carry)}};
    auto poll = [&] {
      for (int i = 0; i < r.busy / 2; i++) want.push_back({'s', 0});
      want.push_back({'s', 0x8484});
    };
    for (int line = 0; line < 112; line++) {
      poll();
      for (int t = 0; t < 4; t++) want.push_back({'r', results[4 * line + t]});
    }
    poll();
    for (int i = 0; i < 4; i++) want.push_back({'p', 0x8484});
    EXPECT_EQ(sdsp::text(exchange(out)), sdsp::text(want));
    for (uint32_t j = 0; j < 112; j++)
      for (int t = 0; t < 4; t++)
        ASSERT_EQ(out.word((uint16_t)(0x3C80 + 0xE0 * t + 2 * j)), results[4 * j + t]) << "table " << t << " line " << j;
    EXPECT_EQ(out.word(0x3C7E), 0);
    EXPECT_EQ(out.word(0x4000), 0x5A5A);
    EXPECT_EQ(out.cpu.a, 0x8484);
    EXPECT_EQ(out.cpu.x, 224);
    EXPECT_EQ(out.cpu.y, 0);
  }
}

// The sweep raster for angle index k: the multiplier gives 192k, command
// $0A with the first line 28 - $9C - 1 + carry, the first and fourth
// results of 96 lines into row k of the two angle tables, the second and
// third nowhere, then $8000 four times.
TEST_F(ProjectionTest, SweepRasterFillsOneRowOfEachAngleTable) {
  struct Row {
    uint8_t bank;
    uint16_t k;
    bool carry;
  };
  std::vector<uint16_t> results;
  for (uint16_t i = 0; i < 384; i++) results.push_back((uint16_t)(0x2000 + i * 5));
  for (const Row &r : {Row{0x81, 0x7F, true}, Row{0x81, 0x00, false}, Row{0x01, 0x40, true}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)r.bank << " k $" << r.k << " carry " << r.carry);
    const Case c{(uint32_t)r.bank << 16 | 0xF97D, 2, [=](CpuState *cpu) {
                   for (uint32_t a = 0x3C80; a < 0x10000; a += 2) put16(a, 0x5A5A);
                   put16(0x94, (uint16_t)(r.k << 8));
                   put16(0x9C, 0x0012);
                   put16(0x9E, 0x0300);  // the second view's word is not used
                   cpu->c = r.carry;
                   cpu->x = 2;
                   cpu->db = r.bank;
                   sdsp::start(results, 0x84, 0);
                 }};
    EXPECT_EQ(squeeze(differential(c)), in_bank(r.bank, {0xF97D, 0xF9A3}));

    const Outcome out = run(c, Path::kTranslated);
    std::vector<Transfer> want = {{'c', 0x0A}, {'p', (uint16_t)(0x1C - 0x12 - 1 + r.carry)}};
    for (int line = 0; line < 96; line++) {
      want.push_back({'s', 0x8484});
      for (int t = 0; t < 4; t++) want.push_back({'r', results[4 * line + t]});
    }
    want.push_back({'s', 0x8484});
    for (int i = 0; i < 4; i++) want.push_back({'p', 0x8000});
    EXPECT_EQ(sdsp::text(exchange(out)), sdsp::text(want));
    // The multiplier: $4201/$4202 from $94, $4203/$4204 = $00C0.
    std::vector<Event> mul;
    for (const Event &e : out.writes())
      if ((e.addr & 0xFFFF) >= 0x4200 && (e.addr & 0xFFFF) < 0x4210) mul.push_back(e);
    ASSERT_EQ(mul.size(), 2u);
    EXPECT_EQ(mul[0].addr, (uint32_t)r.bank << 16 | 0x4201);
    EXPECT_EQ(mul[0].value, (uint32_t)(r.k << 8));
    EXPECT_EQ(mul[1].addr, (uint32_t)r.bank << 16 | 0x4203);
    EXPECT_EQ(mul[1].value, 0x00C0u);

    const uint32_t row = 192 * r.k;
    for (uint32_t a = 0x3C80; a < 0x10000; a += 2) {
      uint16_t w = 0x5A5A;
      if (a >= 0x4000 + row && a < 0x4000 + row + 192) w = results[4 * ((a - 0x4000 - row) / 2)];
      if (a >= 0xA000 + row && a < 0xA000 + row + 192) w = results[4 * ((a - 0xA000 - row) / 2) + 3];
      ASSERT_EQ(out.word((uint16_t)a), w) << std::hex << "$7E:" << a;
    }
    EXPECT_EQ(out.cpu.x, row + 192);
    EXPECT_EQ(out.cpu.a, 0x8000);
  }
}

// ---- Against the cartridge's DSP-1 ----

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
    EXPECT_EQ(squeeze(differential(c, kUntimed)), in_bank(r.bank, {0xF9E0, 0xFA15, 0xFA1B, clamp}));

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
    // The four results were read: the coprocessor waits for a command.
    EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
    EXPECT_EQ(dsp1_command_count(dsp(), 0x02), 1u);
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

// The sweep raster after a projection stores the first and fourth values
// of 96 lines at the angle's place, from line 28 - $9C, or 27 - $9C when the
// projection left the carry clear.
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
      EXPECT_EQ(squeeze(differential(c, kUntimed)),
                in_bank(bank, {0xF9E0, 0xFA15, 0xFA1B, 0xFA4B, 0xF97D, 0xF9A3}));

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

// The view raster after a projection; it ends the raster with the status
// word of its last poll, which leaves the DSP-1 waiting for a command.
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
      const uint16_t clamp = r.x ? 0xFA54 : 0xFA4B;
      const Case c = glue_case(r.glue, v);
      EXPECT_EQ(squeeze(differential(c, kUntimed)),
                in_bank(bank, {0xF9E0, 0xFA15, 0xFA1B, clamp, 0xF907, 0xF91F, 0xF94A}));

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
      // The last four writes are the ready status word the routine polled.
      const std::vector<Event> w = out.writes();
      ASSERT_GE(w.size(), 4u);
      EXPECT_NE(out.cpu.a & 0x8000, 0);
      for (size_t i = w.size() - 4; i < w.size(); i++) {
        EXPECT_EQ(w[i].addr, kDr);
        EXPECT_EQ(w[i].value, out.cpu.a);
      }
      EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
      EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
    }
  }
}

}  // namespace
}  // namespace gamekit
