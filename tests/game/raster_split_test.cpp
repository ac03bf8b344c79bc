// The raster split chain: against its listings (with a yield at every
// block), by the registers each state writes, and under the frame
// scheduler's slices, where the routines that wait for horizontal blank
// are left to the interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/dma/dma.h"
#include "console/ppu/ppu.h"
#include "game/frame_core/screens.h"
#include "runtime/interp_bridge.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

class RasterSplitTest : public GameKitTest {
 protected:
  void SetUp() override { place_screens(*this); }
  void TearDown() override {
    snes_beam_hold(0);
    GameKitTest::TearDown();
  }
};

// Holds the beam inside the horizontal blank of line 100, so that every
// wait for it ends on its first pass. (A moving beam is read at the start
// of an interpreted BIT but at the end of a translated block, so the two
// can see the blank begin one pass apart.)
void in_hblank(CpuState *) {
  g_snes->v_pos = 100;
  g_snes->h_pos = 1100;
  snes_beam_hold(1);
}

// The values the split reads: shadows, colour-math pairs, backdrop,
// brightness, countdown, sprite images and palette.
void split_values(CpuState *cpu) {
  cpu->m = cpu->xflag = 1;
  cpu_mirrors_to_p(cpu);
  for (int i = 0; i < 48; i++) put8(0x004C + i, (uint8_t)(0x81 + i * 3));
  for (uint16_t pair : {0x016A, 0x016C, 0x016E, 0x0170, 0x0108, 0x014E, 0x017A}) {
    put8(pair, (uint8_t)(pair & 0x7F));
    put8(pair + 1, (uint8_t)(0x80 | (pair & 0x7F)));
  }
  put8(0x00D6, 0x40);
  put16(0x0FDA, 0x7C1F);
  put8(0x0161, 0x0F);
  put8(0x0E8C, 0x00);
  for (int i = 0; i < 544; i++) {
    put8(0x0200 + i, (uint8_t)(i * 7 + 1));
    put8(0x0420 + i, (uint8_t)(i * 5 + 3));
  }
  for (int c = 0; c < 256; c++) put16(0x7E3A80 + 2 * c, (uint16_t)(0x1000 + c * 3));
  put16(0x0E8A, 0xFFFF);
}

Case split_case(uint32_t routine, std::function<void(CpuState *)> more = nullptr) {
  return Case{routine, (routine & 0xFFFF) == 0x8B1E ? 3 : 2, [=](CpuState *cpu) {
                split_values(cpu);
                if (more) more(cpu);
              }};
}

// Register writes (address, byte) of a run, work RAM left out.
std::vector<std::pair<uint16_t, uint8_t>> register_writes(const Outcome &o) {
  std::vector<std::pair<uint16_t, uint8_t>> v;
  for (const Event &e : o.writes()) {
    const uint16_t a = (uint16_t)e.addr;
    if (a >= 0x2100 && a < 0x4400 && e.kind == Ev::kWrite8) v.emplace_back(a, (uint8_t)e.value);
  }
  return v;
}

bool wrote(const Outcome &o, uint16_t reg, uint8_t value) {
  for (const auto &w : register_writes(o))
    if (w.first == reg && w.second == value) return true;
  return false;
}

// The blocks of a run without a yield: its resume list minus the waits'
// repeats, as the wait's pass count depends on the beam.
std::vector<uint32_t> without_repeats(std::vector<uint32_t> v) {
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

TEST_F(RasterSplitTest, ChainAgreesWithItsListing) {
  struct Row {
    const char *what;
    uint16_t routine;
    std::function<void(CpuState *)> more;
    std::vector<uint16_t> blocks;  // without repeats
  };
  const std::vector<Row> rows = {
      {"line 107", 0x8B37, nullptr,
       {0x8B37, 0x8B3D, 0x8B42, 0x8B5B, 0x8B67, 0x8709, 0x8715, 0x8718, 0x8B6A, 0x8BBF, 0x8B6F, 0x947A, 0x8B72}},
      {"line 107, no backdrop", 0x8B37, [](CpuState *) { put16(0x0FDA, 0x7F00); },
       {0x8B37, 0x8B3D, 0x8B42, 0x8B67, 0x8709, 0x8715, 0x8718, 0x8B6A, 0x8BBF, 0x8B6F, 0x947A, 0x8B72}},
      {"line 114", 0x8B73, nullptr, {0x8B73, 0x8B78, 0x8B7D}},
      {"line 211", 0x8B8F, nullptr, {0x8B8F}},
      {"line 219", 0x8B9C, nullptr,
       {0x8B9C, 0x8BA0, 0x8BA5, 0x946E, 0x9486, 0x8BB9, 0x83C9, 0x8413, 0x842F, 0x8BBC}},
      {"line 219, bank $80", 0x8B9C, nullptr,  // the full palette as a routine of its own
       {0x8B9C, 0x8BA0, 0x8BA5, 0x946E, 0x9486, 0x8BB9, 0x83C9, 0x8413, 0x8BBC}},
      {"scroll, slot mode 2", 0x8709, [](CpuState *) { put8(0x00A6, 2); }, {0x8709, 0x8711, 0x8718}},
      {"colour math, upper half", 0x8BBF, [](CpuState *cpu) { cpu->x = 0; }, {0x8BBF}},
      {"lone return", 0x8B36, nullptr, {0x8B36}},
  };
  for (uint8_t bank : {0x00, 0x80}) {
    for (const Row &r : rows) {
      SCOPED_TRACE(testing::Message() << r.what << ", bank $" << std::hex << (int)bank);
      const bool bank80_row = std::string(r.what).find("bank $80") != std::string::npos;
      if (r.routine == 0x8B9C && bank80_row != (bank == 0x80)) continue;
      std::vector<uint32_t> want;
      for (uint16_t b : r.blocks) want.push_back((uint32_t)bank << 16 | b);
      const auto more = r.more;
      const Case c = split_case((uint32_t)bank << 16 | r.routine, [=](CpuState *cpu) {
        in_hblank(cpu);
        if (more) more(cpu);
      });
      EXPECT_EQ(without_repeats(differential(c)), want);
    }
  }
  EXPECT_EQ(differential(split_case(0x808B1E)), in_bank(0x80, {0x8B1E, 0x8B1E, 0x8B22, 0x8B22, 0x8B21}));
}

TEST_F(RasterSplitTest, ArmingStartsAtLine107) {
  const Outcome o = run(split_case(0x808B1E), Path::kTranslated);
  EXPECT_EQ(o.ram[0xD0], 2);
  EXPECT_EQ(o.ram[0xD4], 0xC0);
  EXPECT_EQ(o.ram[0xD6], 0xC0);
  EXPECT_EQ(register_writes(o), (std::vector<std::pair<uint16_t, uint8_t>>{{0x4200, 0xB1}, {0x4209, 107}}));
  EXPECT_EQ(o.cpu.a & 0xFF, 0x6B);
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.xflag, 1);
}

TEST_F(RasterSplitTest, OneFrameOfTheChainComesBackToState2) {
  // The four states in turn, each run as its interrupt would run it, with
  // the state each one leaves picking the next.
  const std::vector<std::pair<uint8_t, uint16_t>> chain = {{2, 0x8B37}, {4, 0x8B73}, {8, 0x8B8F}, {10, 0x8B9C}};
  std::vector<uint8_t> ram;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
  uint8_t state = 2;
  for (const auto &[expect_state, routine] : chain) {
    ASSERT_EQ(state, expect_state);
    const Outcome o = run(split_case(0x800000u | routine, [&](CpuState *) {
                            if (!ram.empty()) memcpy(g_ram, ram.data(), 0x2000);
                          }),
                          Path::kTranslated);
    ram.assign(o.ram.begin(), o.ram.begin() + 0x2000);
    state = o.ram[0xD0];
    const auto w = register_writes(o);
    writes.insert(writes.end(), w.begin(), w.end());
  }
  EXPECT_EQ(state, 2);
  EXPECT_EQ(ram[0x0E8C], 0xFF) << "the countdown from 0";
  std::vector<uint8_t> lines;
  for (const auto &w : writes)
    if (w.first == 0x4209) lines.push_back(w.second);
  EXPECT_EQ(lines, (std::vector<uint8_t>{114, 211, 219, 107}));
  std::vector<uint8_t> inidisp;
  for (const auto &w : writes)
    if (w.first == 0x2100) inidisp.push_back(w.second);
  EXPECT_EQ(inidisp, (std::vector<uint8_t>{0x80, 0x0F, 0x80}));
}

TEST_F(RasterSplitTest, Line107LoadsTheLowerHalf) {
  const Outcome o = run(split_case(0x008B37), Path::kTranslated);
  const auto w = register_writes(o);
  // Forced blank, sprite base, next line, M7SEL, in that order, first.
  ASSERT_GE(w.size(), 4u);
  using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
  const Writes first(w.begin(), w.begin() + 4);
  EXPECT_EQ(first, (Writes{{0x2100, 0x80}, {0x2101, 0x0A}, {0x4209, 114}, {0x211A, 0x40}}));
  EXPECT_EQ(o.ram[0xD0], 4);
  EXPECT_EQ(g_ppu->cgram[0], 0x7C1F) << "the lower half's backdrop";
  // The second sprite image went to OAM.
  for (int i = 0; i < 256; i++) ASSERT_EQ(g_ppu->oam[i], o.word((uint16_t)(0x0420 + 2 * i))) << "OAM word " << i;
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.x, 1);
  EXPECT_EQ(o.cpu.y, 0x80);

  // No backdrop while its low byte is 0.
  const Outcome none = run(split_case(0x008B37, [](CpuState *) { put16(0x0FDA, 0x7F00); }), Path::kTranslated);
  for (const auto &x : register_writes(none)) {
    EXPECT_NE(x.first, 0x2121);
    EXPECT_NE(x.first, 0x2122);
  }
  EXPECT_EQ(g_ppu->cgram[0], 0);
}

TEST_F(RasterSplitTest, LowerHalfScrollRegisters) {
  const std::vector<uint16_t> order = {0x2110, 0x2110, 0x210D, 0x210D, 0x210E, 0x210E, 0x211F, 0x211F, 0x2120,
                                       0x2120, 0x210F, 0x210F, 0x2111, 0x2111, 0x2112, 0x2112, 0x2113, 0x2113,
                                       0x2114, 0x2114};
  struct Row {
    uint8_t slot_mode, bg2_scroll;
  };
  for (const Row &r : {Row{2, 0x60}, Row{3, 0x3C}}) {
    SCOPED_TRACE(testing::Message() << "slot mode " << (int)r.slot_mode);
    const Outcome o = run(split_case(0x808709, [=](CpuState *) { put8(0x00A6, r.slot_mode); }), Path::kTranslated);
    const auto w = register_writes(o);
    std::vector<uint16_t> regs;
    for (const auto &x : w) regs.push_back(x.first);
    ASSERT_EQ(regs, order);
    EXPECT_EQ(w[0].second, r.bg2_scroll);
    EXPECT_EQ(w[1].second, 0);
    EXPECT_EQ(w[2].second, o.ram[0x50]);  // BG1HOFS from the third word of its group
    EXPECT_EQ(w[3].second, o.ram[0x51]);
    EXPECT_EQ(w[9].second, o.ram[0x63]);  // M7Y high byte
    EXPECT_EQ(w[10].second, 0);
    EXPECT_EQ(w[19].second, o.ram[0x7B]);
    EXPECT_EQ(o.cpu.x, 4);
  }
}

TEST_F(RasterSplitTest, ColourMathTakesTheHalfsBytes) {
  for (uint16_t half : {0, 1}) {
    const Outcome o = run(split_case(0x008BBF, [=](CpuState *cpu) { cpu->x = half; }), Path::kTranslated);
    const std::vector<uint16_t> regs = {0x2131, 0x2132, 0x2132, 0x2132, 0x2125, 0x212E, 0x2130};
    const std::vector<uint16_t> from = {0x016A, 0x016C, 0x016E, 0x0170, 0x0108, 0x014E, 0x017A};
    const auto w = register_writes(o);
    ASSERT_EQ(w.size(), regs.size());
    for (size_t i = 0; i < regs.size(); i++) {
      EXPECT_EQ(w[i].first, regs[i]);
      EXPECT_EQ(w[i].second, o.ram[from[i] + half]) << "pair $" << std::hex << from[i];
    }
    EXPECT_EQ(o.cpu.x, half);
  }
}

TEST_F(RasterSplitTest, Line219StopsHdmaAndSendsTheUpperHalf) {
  const Outcome o = run(split_case(0x808B9C, [](CpuState *cpu) { cpu_write8(cpu, 0, 0x420C, 0x0F); }),
                        Path::kTranslated);
  EXPECT_TRUE(wrote(o, 0x420C, 0));
  for (int i = 0; i < 8; i++) EXPECT_FALSE(g_snes->dma->channel[i].hdma_active) << "channel " << i;
  EXPECT_TRUE(wrote(o, 0x2100, 0x80));
  EXPECT_EQ(o.ram[0xD0], 2);
  for (int i = 0; i < 256; i++) ASSERT_EQ(g_ppu->oam[i], o.word((uint16_t)(0x0200 + 2 * i))) << "OAM word " << i;
  for (int c = 0; c < 256; c++) ASSERT_EQ(g_ppu->cgram[c], (uint16_t)(0x1000 + c * 3)) << "colour " << c;
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.xflag, 1);
  EXPECT_EQ(o.cpu.x, 0x80);
}

TEST_F(RasterSplitTest, DeadlineInTheWaitResumesThereWithTheRegisters) {
  struct Row {
    uint16_t routine, wait;
  };
  for (const Row &r : {Row{0x8B37, 0x8B3D}, Row{0x8B73, 0x8B78}, Row{0x8B9C, 0x8BA0}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << r.routine);
    // Deadline test 0 is the entry, 1 the first block, 2 the wait's head.
    const Outcome o = run(split_case(0x800000u | r.routine), Path::kTranslated, 2);
    const std::vector<Event> y = o.of(Ev::kYield);
    ASSERT_EQ(y.size(), 1u);
    EXPECT_EQ(y[0].addr, 0x800000u | r.wait);
    EXPECT_TRUE(register_writes(o).size() > 0) << "the interpreter finished the routine";
  }
  // The state the yield leaves: registers as the first block set them.
  boot(0x80);
  split_values(&g_cpu);
  kit_reset();
  g_kit.force_deadline_at = 2;
  push16_frame(kDriverAddr);
  g_cpu.host_return_valid = 2;
  EXPECT_EQ(bank_80_8B37_M1X1(&g_cpu), kKorvexYieldResult);
  EXPECT_EQ(g_kit.unwind_pc, 0x808B3Du);
  EXPECT_EQ(g_cpu.x, 0x0A);
  EXPECT_EQ(g_cpu.y, 0x80);
  EXPECT_EQ(g_cpu.a & 0xFF, 0x40);
  EXPECT_EQ(g_korvex_stack_top, 0);
}

// Under the frame scheduler's slices, with the runtime's own bridge.
class RasterSplitSchedulerTest : public GameKitTest {
 protected:
  static constexpr uint32_t kMainLine = 0x80D000;  // SEP #$30; JSR routine; WAI

  void SetUp() override {
    place_screens(*this);
    interp_bridge_set_scheduler_aot_policy(1);
  }
  void TearDown() override {
    interp_bridge_set_master_deadline(0);
    interp_bridge_set_scheduler_aot_policy(-1);
    interp_bridge_reset_between_frames();
    GameKitTest::TearDown();
  }

  // One slice of the main line calling `routine`, until it waits.
  void run_main_line(uint16_t routine) {
    code(kMainLine).sep(0x30).jsr(routine).op(0xCB);  // WAI
    boot(0x80);
    interp_bridge_reset_between_frames();
    kit_reset();
    g_kit.own_bridge = false;
    split_values(&g_cpu);
    g_cpu.m = g_cpu.xflag = 0;
    cpu_mirrors_to_p(&g_cpu);
    g_kit.log = true;
    interp_bridge_set_master_deadline(g_cpu.master + 10000000);
    EXPECT_NE(interp_bridge_run_until_quiescent(&g_cpu, kMainLine), 0u);
    interp_bridge_set_master_deadline(0);
    EXPECT_TRUE(interp_bridge_lle_took_wai());
    g_kit.log = false;
  }

  static bool written_by(const std::string &name) {
    for (const Event &e : g_kit.events)
      if ((e.kind == Ev::kWrite8 || e.kind == Ev::kWrite16) && e.name && name == e.name) return true;
    return false;
  }
  static std::vector<uint32_t> yields() {
    std::vector<uint32_t> v;
    for (const Event &e : g_kit.events)
      if (e.kind == Ev::kYield) v.push_back(e.addr);
    return v;
  }
};

TEST_F(RasterSplitSchedulerTest, WaitingRoutinesAreLeftToTheInterpreter) {
  struct Row {
    uint16_t routine;
    uint8_t state;        // dp $D0 afterwards
    const char *callee;   // a translated routine the interpreted code still reaches
  };
  for (const Row &r : {Row{0x8B37, 4, "bank_80_8709_M1X1"}, Row{0x8B73, 8, nullptr}, Row{0x8B9C, 2, "bank_80_946E_M0X0"}}) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << r.routine);
    run_main_line(r.routine);
    const std::vector<uint32_t> y = yields();
    ASSERT_FALSE(y.empty());
    EXPECT_EQ(y[0], 0x800000u | r.routine) << "yields at its own entry";
    char own[32];
    snprintf(own, sizeof own, "bank_80_%04X_M1X1", r.routine);
    EXPECT_FALSE(written_by(own)) << "no write of the game from the routine function";
    if (r.callee) {
      EXPECT_TRUE(written_by(r.callee));
    }
    EXPECT_EQ(g_ram[0xD0], r.state) << "the interpreter ran the routine";
    EXPECT_EQ(g_korvex_stack_top, 0);
  }
}

TEST_F(RasterSplitSchedulerTest, OtherRoutinesRunTheirBodies) {
  for (uint16_t routine : {0x8B8F, 0x8709}) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << routine);
    run_main_line(routine);
    EXPECT_TRUE(yields().empty());
    char own[32];
    snprintf(own, sizeof own, "bank_80_%04X_M1X1", routine);
    EXPECT_TRUE(written_by(own));
  }
}

}  // namespace
}  // namespace gamekit
