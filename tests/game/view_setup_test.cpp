// The DSP-1 reset and the perspective set-up driver with its view
// parameter load, direction sweep and fixed view, against their listings
// and against the results of the DSP-1 commands, through the cartridge's
// own DSP-1.
#include <gtest/gtest.h>

#include <set>

#include "game/course/view_projection.h"
#include "runtime/interp_bridge.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/listings_g8.h"
#include "tests/game/scripted_dsp1.h"

namespace gamekit {
namespace {

using namespace g8;

// Records of view kinds 0, 2, 4 and 6 (Lfe, Azs, Les, line offset, Fx, Fy)
// and the per-view corrections.
const ViewRecord kRecords[4] = {
    {{0x0180, 0x2000, 0x0100, 0x0030, 0x0200, 0x0310}},
    {{0x0111, 0x0222, 0x0333, 0x0444, 0x0555, 0x0666}},
    {{0x0777, 0x0888, 0x0999, 0x0AAA, 0x0BBB, 0x0CCC}},
    {{0x0240, 0x2C00, 0x00C0, 0x0018, 0x0400, 0x0190}},
};
const uint16_t kFb90[2] = {0x0008, 0x0020};
const uint16_t kFb94[2] = {0x0010, 0x0004};

// View 0 as the load gives it the record of kind `kind`, at azimuth aas.
View loaded_view(int kind, uint16_t aas) {
  const ViewRecord &r = kRecords[kind / 2];
  return View{r.w[4], (uint16_t)(r.w[5] - kFb94[0]), r.w[0], r.w[2], aas, r.w[1], (uint16_t)(r.w[3] + kFb90[0])};
}

// The bus writes of a run apart from the stack (the driver's return frame).
std::vector<Event> off_stack_writes(const Outcome &o) {
  std::vector<Event> w;
  for (const Event &e : o.writes())
    if (e.addr < 0x0100 || e.addr > 0x01FF) w.push_back(e);
  return w;
}

std::vector<uint32_t> squeeze(const std::vector<uint32_t> &v) {
  std::vector<uint32_t> out;
  for (uint32_t a : v)
    if (out.empty() || out.back() != a) out.push_back(a);
  return out;
}

class PerspectiveTest : public GameKitTest {
 protected:
  void SetUp() override {
    for (uint8_t bank : {0x01, 0x81}) {
      place_all(*this, bank);
      place_view_data(*this, bank, kFb90, kFb94, kRecords);
      // The reset, then a projection of view 0.
      code((uint32_t)bank << 16 | 0xD030).jsr(0xE3EA).ldx_i16(0x0000).jsr(0xF9E0).rts();
    }
  }

  void TearDown() override {
    sdsp::stop();
    GameKitTest::TearDown();
  }

  static Case bank_case(uint32_t routine, std::function<void(CpuState *)> more = nullptr, bool memsel = false) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  cpu->db = (uint8_t)(routine >> 16);
                  if (memsel) g_memsel = 1;
                  if (more) more(cpu);
                }};
  }

  // Every word of the sweep tables and the line tables starts as $5A5A.
  static void fill_tables() {
    for (uint32_t a = 0x3C80; a < 0x10000; a += 2) put16(a, 0x5A5A);
  }

  static void expect_line_tables(const Outcome &out, Oracle &o, uint16_t first) {
    for (uint32_t j = 0; j < 112; j++) {
      const std::array<uint16_t, 4> m = o.line((uint16_t)(first + j));
      for (int t = 0; t < 4; t++)
        ASSERT_EQ(out.word((uint16_t)(0x3C80 + 0xE0 * t + 2 * j)), m[t]) << "table " << t << " line " << j;
    }
  }
};

// ---- Coprocessor reset ----

TEST_F(PerspectiveTest, ResetWrites128CommandBytesAndAgreesWithItsListing) {
  std::vector<uint16_t> blocks = {0xE3EA, 0xE3EA};
  for (int i = 0; i < 128; i++) blocks.push_back(0xE3F0);
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = bank_case((uint32_t)bank << 16 | 0xE3EA, [](CpuState *cpu) { cpu->a = 0x1234; }, bank == 0x81);
    EXPECT_EQ(differential(c), in_bank(bank, blocks));
    const Outcome out = run(c, Path::kTranslated);
    const std::vector<Event> w = off_stack_writes(out);
    ASSERT_EQ(w.size(), 128u);
    for (const Event &e : w) {
      EXPECT_EQ(e.kind, Ev::kWrite8);
      EXPECT_EQ(e.addr, kDr);
      EXPECT_EQ(e.value, 0x80u);
    }
    EXPECT_EQ(out.cpu.a, 0x1280);  // the high byte of A stays
    EXPECT_EQ(out.cpu.x, 0);
    EXPECT_EQ(out.cpu.m, 0);
    EXPECT_EQ(out.cpu.xflag, 0);
  }
}

// From a raster whose results are pending, or whose line parameter is half
// sent, the reset leaves the coprocessor waiting for a command, so that the
// next projection gives the results of command $02.
TEST_F(PerspectiveTest, ResetEndsAPendingRasterSoTheNextProjectionWorks) {
  const View v = loaded_view(0, 0x2400);
  struct Row {
    const char *what;
    int line_bytes;  // bytes of the raster's parameter sent before the reset
  };
  for (const Row &r : {Row{"results pending", 2}, Row{"parameter half sent", 1}, Row{"idle", -1}}) {
    SCOPED_TRACE(r.what);
    const Case c = bank_case(0x01D030, [=](CpuState *) {
      put_view(v, 0);
      if (r.line_bytes < 0) return;
      Dsp1 *d = dsp();
      const int16_t in[7] = {0x0100, 0x0100, 0, 0x0100, 0x0100, 0, 0x1000};
      dsp1_write(d, 0, 0x02);
      for (int16_t w : in) {
        dsp1_write(d, 0, (uint8_t)w);
        dsp1_write(d, 0, (uint8_t)(w >> 8));
      }
      dsp1_write(d, 0, 0x0A);
      for (int i = 0; i < r.line_bytes; i++) dsp1_write(d, 0, 0x05);
    });
    const Outcome out = run(c, Path::kTranslated);
    const Oracle o(v);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
    EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
    EXPECT_EQ(out.word(0x9C), o.raster_offset(v.offset));
    EXPECT_EQ(out.word(0x58), (uint16_t)o.proj[2]);
    EXPECT_EQ(out.word(0x5E), (uint16_t)o.proj[3]);
  }
}

// ---- View parameter load ----

TEST_F(PerspectiveTest, ViewLoadTakesTheRecordOfTheViewKind) {
  struct Row {
    uint8_t bank;
    uint16_t x, kind;
    bool memsel;
  };
  for (const Row &r : {Row{0x01, 0, 0, false}, Row{0x01, 0, 6, false}, Row{0x81, 2, 2, true}, Row{0x81, 2, 4, false}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)r.bank << " view " << r.x << " kind " << r.kind);
    const Case c = bank_case((uint32_t)r.bank << 16 | 0xFB4F, [=](CpuState *cpu) {
      cpu->x = r.x;
      put16(0xA4 + r.x, r.kind);
      put16(0x94 + r.x, 0x7700);
      put16(0x94 + (r.x ^ 2), 0x6600);
    }, r.memsel);
    EXPECT_EQ(differential(c), in_bank(r.bank, {0xFB4F, 0xFB4F}));
    const Outcome out = run(c, Path::kTranslated);
    const ViewRecord &rec = kRecords[r.kind / 2];
    const uint16_t x = r.x, v = x / 2;
    EXPECT_EQ(out.word(0x7C + x), rec.w[0]);
    EXPECT_EQ(out.word(0x80 + x), rec.w[1]);
    EXPECT_EQ(out.word(0x84 + x), rec.w[2]);
    EXPECT_EQ(out.word(0x98 + x), (uint16_t)(rec.w[3] + kFb90[v]));
    EXPECT_EQ(out.word(0x88 + x), rec.w[4]);
    EXPECT_EQ(out.word(0x8C + x), (uint16_t)(rec.w[5] - kFb94[v]));
    EXPECT_EQ(out.word(0x94 + x), 0);
    EXPECT_EQ(out.word(0x94 + (x ^ 2)), 0x6600);  // the other view keeps its words
    EXPECT_EQ(out.word(0x7C + (x ^ 2)), 0);
  }
}

// ---- Driver ----

// The quit path's $4000 (or any other non-zero word) in $0140: not one
// transfer to the coprocessor, and $A4, the view block and the tables keep
// their contents.
TEST_F(PerspectiveTest, DriverDoesNothingWhileSkipWordIsSet) {
  for (uint8_t bank : {0x01, 0x81}) {
    for (uint16_t skip : {0x4000, 0x0001}) {
      SCOPED_TRACE(testing::Message() << std::hex << "bank $" << (int)bank << " skip $" << skip);
      const Case c = bank_case((uint32_t)bank << 16 | 0xF7E1, [=](CpuState *) {
        put16(0x0140, skip);
        put16(0xA4, 0x0004);
        put_view(View{1, 2, 3, 4, 0x1200, 6, 7}, 0);
        fill_tables();
        sdsp::start({});
      });
      EXPECT_EQ(differential(c), in_bank(bank, {0xF7E1, 0xF7E1, 0xF7F4}));
      const Outcome out = run(c, Path::kTranslated);
      EXPECT_TRUE(sdsp::g_script.log.empty());
      EXPECT_TRUE(off_stack_writes(out).empty());
      EXPECT_EQ(out.word(0xA4), 0x0004);
      EXPECT_EQ(out.word(0x94), 0x1200);
      EXPECT_EQ(out.word(0x98), 7);
    }
  }
}

// The sweep against the scripted DSP-1: 128 passes of command $02 with
// view 0's words in the order $88, $8C, 0, $7C, $84, $94, $80 and the
// angles $0000 to $7F00, each followed by command $0A for its row; $94 ends
// at $8000 and the view words keep the last pass's values.
TEST_F(PerspectiveTest, SweepSendsOneProjectionAndOneRasterPerAngle) {
  const View v{0x0200, 0x0300, 0x0180, 0x0100, 0x5555, 0x2000, 0x0040};
  for (uint8_t bank : {0x81, 0x01}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = bank_case((uint32_t)bank << 16 | 0xF964, [=](CpuState *) {
      put_view(v, 0);
      fill_tables();
      sdsp::start({}, 0x84, 0);  // every result 0
    }, bank == 0x81);
    if (bank == 0x81) {
      const std::vector<uint32_t> resumes = differential(c, {.yields = {12, 3001, 1}});
      const std::vector<uint32_t> blocks =
          in_bank(bank, {0xF964, 0xF966, 0xF97C, 0xF9E0, 0xFA15, 0xFA1B, 0xFA4B, 0xF97D, 0xF9A3});
      const std::set<uint32_t> named(blocks.begin(), blocks.end());
      for (uint32_t r : resumes) EXPECT_TRUE(named.count(r)) << "yield at $" << std::hex << r;
    }
    const Outcome out = run(c, Path::kTranslated);
    // With results of 0: $9C = $98, the horizon 1 (from $40), carry clear,
    // so every raster starts at 28 - $40 - 1.
    std::string pass;
    {
      std::vector<sdsp::Transfer> t = {{'c', 0x02}, {'p', v.fx}, {'p', v.fy}, {'p', 0}, {'p', v.lfe}, {'p', v.les},
                                       {'p', 0xFFFF}, {'p', v.azs}, {'s', 0x8484}};
      for (int i = 0; i < 4; i++) t.push_back({'r', 0});
      t.push_back({'c', 0x0A});
      t.push_back({'p', (uint16_t)(0x1C - 0x40 - 1)});
      for (int line = 0; line < 96; line++) {
        t.push_back({'s', 0x8484});
        for (int i = 0; i < 4; i++) t.push_back({'r', 0});
      }
      t.push_back({'s', 0x8484});
      for (int i = 0; i < 4; i++) t.push_back({'p', 0x8000});
      pass = sdsp::text(t);
    }
    std::string want;
    for (uint32_t k = 0; k < 128; k++) {
      char angle[8];
      snprintf(angle, sizeof angle, "p%X", (unsigned)(k << 8));
      std::string p = pass;
      p.replace(p.find("pFFFF"), 5, angle);
      want += (k ? " " : "") + p;
    }
    EXPECT_EQ(sdsp::text(sdsp::transfers(sdsp::g_script.log, out.events)), want);
    EXPECT_EQ(out.word(0x94), 0x8000);
    EXPECT_EQ(out.word(0x9C), 0x0040);
    EXPECT_EQ(out.word(0xA0), 0x0001);
    EXPECT_EQ(out.word(0x7C), v.lfe);
    EXPECT_EQ(out.cpu.a, 0x8000);
    // Row k of both angle tables holds the (zero) results of its pass.
    for (uint32_t a = 0x4000; a < 0x10000; a += 2) ASSERT_EQ(out.word((uint16_t)a), 0) << std::hex << "$7E:" << a;
    EXPECT_EQ(out.word(0x3F20), 0x5A5A);
  }
}

// The fixed view: view 0 takes the record of kind 6 and fills the line
// tables from its horizon line.
TEST_F(PerspectiveTest, FixedViewFillsTheLineTablesFromKindSix) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = bank_case((uint32_t)bank << 16 | 0xFB7E, [](CpuState *) { fill_tables(); }, bank == 0x81);
    EXPECT_EQ(squeeze(differential(c, kUntimed)),
              in_bank(bank, {0xFB7E, 0xFB4F, 0xF9E0, 0xFA15, 0xFA1B, 0xFA4B, 0xF907, 0xF91F, 0xF94A, 0xFB8F}));

    const Outcome out = run(c, Path::kTranslated);
    EXPECT_EQ(out.word(0xA4), 6);
    EXPECT_EQ(out.word(0x94), 0);
    const View v = loaded_view(6, 0);
    Oracle o(v);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(out.word(0xA0), o.horizon(v.offset, 0));
    expect_line_tables(out, o, (uint16_t)(o.horizon(v.offset, 0) - o.raster_offset(v.offset) - 1 + o.carry(v.offset)));
    EXPECT_EQ(out.word(0x4000), 0x5A5A);
  }
}

// The whole set-up: 128 azimuths of view 0 (kind 0) into the sweep tables,
// then the fixed view; every value is the DSP-1's for the words the game
// sends.
TEST_F(PerspectiveTest, DriverSweepsHalfATurnThenTheFixedView) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const Case c = bank_case((uint32_t)bank << 16 | 0xF7E1, [](CpuState *) {
      fill_tables();
      put16(0xA4, 0x0004);
    });
    const Outcome out = run(c, Path::kTranslated);
    ASSERT_EQ(out.end, RunEnd::kAddress);
    EXPECT_EQ(out.stack_depth, 0);
    EXPECT_EQ(out.word(0xA4), 6);
    EXPECT_EQ(out.word(0x94), 0);
    EXPECT_EQ(dsp1_hle_failed(dsp()), 0);
    EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
    EXPECT_EQ(dsp1_command_count(dsp(), 0x02), 129u);
    EXPECT_EQ(dsp1_command_count(dsp(), 0x0A), 129u);

    // The azimuth word of every projection: $0000 to $7F00, then 0 for the
    // fixed view.
    std::vector<uint16_t> azimuths;
    const std::vector<Event> w = off_stack_writes(out);
    for (size_t i = 0; i < w.size(); i++)
      if (w[i].kind == Ev::kWrite8 && w[i].addr == kDr && w[i].value == 0x02 && i + 6 < w.size())
        azimuths.push_back((uint16_t)w[i + 6].value);
    ASSERT_EQ(azimuths.size(), 129u);
    for (uint32_t k = 0; k < 128; k++) ASSERT_EQ(azimuths[k], (uint16_t)(k << 8)) << "projection " << k;
    EXPECT_EQ(azimuths[128], 0);

    for (uint32_t k = 0; k < 128; k++) {
      const View v = loaded_view(0, (uint16_t)(k << 8));
      Oracle o(v);
      ASSERT_TRUE(o.ok);
      const uint16_t first = (uint16_t)(0x1C - o.raster_offset(v.offset) - 1 + o.carry(v.offset));
      for (uint32_t j = 0; j < 96; j++) {
        const std::array<uint16_t, 4> m = o.line((uint16_t)(first + j));
        ASSERT_EQ(out.word((uint16_t)(0x4000 + 192 * k + 2 * j)), m[0]) << "step " << k << " line " << j;
        ASSERT_EQ(out.word((uint16_t)(0xA000 + 192 * k + 2 * j)), m[3]) << "step " << k << " line " << j;
      }
    }
    const View fixed = loaded_view(6, 0);
    Oracle o(fixed);
    expect_line_tables(out, o,
                       (uint16_t)(o.horizon(fixed.offset, 0) - o.raster_offset(fixed.offset) - 1 + o.carry(fixed.offset)));
  }
}

// Under the frame scheduler's slices, with the runtime's own bridge: the
// fixed view runs natively until its first coprocessor routine, which hands
// itself to the interpreter at its own address; the interpreter then runs
// the rest from the ROM, with the same tables as a result.
class PerspectiveSchedulerTest : public PerspectiveTest {
 protected:
  static constexpr uint16_t kMainLine = 0xD100;  // JSR $FB7E; WAI

  void SetUp() override {
    PerspectiveTest::SetUp();
    interp_bridge_set_scheduler_aot_policy(1);
  }
  void TearDown() override {
    interp_bridge_set_master_deadline(0);
    interp_bridge_set_scheduler_aot_policy(-1);
    interp_bridge_reset_between_frames();
    PerspectiveTest::TearDown();
  }
};

TEST_F(PerspectiveSchedulerTest, CoprocessorRoutinesAreLeftToTheInterpreter) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    const uint32_t main_line = (uint32_t)bank << 16 | kMainLine;
    code(main_line).jsr(0xFB7E).op(0xCB);  // WAI
    boot(bank);
    interp_bridge_reset_between_frames();
    kit_reset();
    g_kit.own_bridge = false;
    g_cpu.db = bank;
    fill_tables();
    g_kit.log = true;
    interp_bridge_set_master_deadline(g_cpu.master + 10000000);
    EXPECT_NE(interp_bridge_run_until_quiescent(&g_cpu, main_line), 0u);
    interp_bridge_set_master_deadline(0);
    EXPECT_TRUE(interp_bridge_lle_took_wai());
    g_kit.log = false;

    const std::string prefix = bank == 0x81 ? "bank_81_" : "bank_01_";
    std::vector<uint32_t> yields;
    bool projection_wrote = false, raster_wrote = false, load_wrote = false, dsp_before_yield = false;
    for (const Event &e : g_kit.events) {
      if (e.kind == Ev::kYield) yields.push_back(e.addr);
      if (e.kind != Ev::kWrite8 && e.kind != Ev::kWrite16) continue;
      dsp_before_yield |= yields.empty() && e.addr == kDr;
      const std::string name = e.name ? e.name : "";
      projection_wrote |= name == prefix + "F9E0_M0X0";
      raster_wrote |= name == prefix + "F907_M0X0";
      load_wrote |= name == prefix + "FB4F_M0X0";
    }
    ASSERT_FALSE(yields.empty());
    EXPECT_EQ(yields[0], (uint32_t)bank << 16 | 0xF9E0) << "the projection yields at its own entry";
    EXPECT_FALSE(dsp_before_yield) << "the data register was written before the projection yielded";
    EXPECT_TRUE(load_wrote) << "the view parameter load ran natively";
    EXPECT_FALSE(projection_wrote);
    EXPECT_FALSE(raster_wrote);
    EXPECT_EQ(g_korvex_stack_top, 0);

    EXPECT_EQ(get16(0xA4), 6);
    const View v = loaded_view(6, 0);
    Oracle o(v);
    ASSERT_TRUE(o.ok);
    const uint16_t first = (uint16_t)(o.horizon(v.offset, 0) - o.raster_offset(v.offset) - 1 + o.carry(v.offset));
    for (uint32_t j = 0; j < 112; j++) {
      const std::array<uint16_t, 4> m = o.line((uint16_t)(first + j));
      for (int t = 0; t < 4; t++)
        ASSERT_EQ(get16((uint16_t)(0x3C80 + 0xE0 * t + 2 * j)), m[t]) << "table " << t << " line " << j;
    }
    EXPECT_EQ(dsp()->hle.phase, kDsp1HleIdle);
    interp_bridge_reset_between_frames();
  }
}

}  // namespace
}  // namespace gamekit
