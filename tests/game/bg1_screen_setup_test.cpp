// The BG1-only screen: its set-up, graphics job and page builder call, BG
// mode 1 layout and vertical-blank routine, against their listings (with a
// yield at every block of their own) and by the registers, VRAM and calls
// they leave.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/ppu.h"
#include "game/screens/bg1_screen.h"
#include "tests/game/mode_screens_listings.h"

namespace gamekit {
namespace {

using ms::kPageCalls;
using ms::kStringLog;

class Bg1OnlyScreenTest : public GameKitTest {
 protected:
  void SetUp() override {
    ms::place_mode_screens(*this);
    // Job $24: 64 bytes from $7F:3000 to VRAM word $6000.
    ms::rom16(*this, 0x8581AA + 0x24, 0x3000);
    ms::rom16(*this, 0x8581D0 + 0x24, 0x0040);
    ms::rom16(*this, 0x8581F6 + 0x24, 0x6000);
  }

  static void widths(CpuState *cpu, uint8_t m, uint8_t x) {
    cpu->m = m;
    cpu->xflag = x;
    cpu_mirrors_to_p(cpu);
    if (x) {
      cpu->x &= 0xFF;
      cpu->y &= 0xFF;
    }
  }
  // The PPU register writes of a run, in order.
  static std::vector<std::pair<uint16_t, uint8_t>> ppu_writes(const Outcome &o) {
    std::vector<std::pair<uint16_t, uint8_t>> v;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) >= 0x2100 && (e.addr & 0xFFFF) < 0x2200) v.push_back({(uint16_t)e.addr, (uint8_t)e.value});
    return v;
  }
  // The (Y, X) pairs the tile-string writer was called with.
  static std::vector<std::pair<uint16_t, uint16_t>> strings(const Outcome &o) {
    std::vector<std::pair<uint16_t, uint16_t>> v;
    for (uint16_t i = 0; i < o.word(kStringLog); i += 4)
      v.push_back({o.word((uint16_t)(kStringLog + 2 + i)), o.word((uint16_t)(kStringLog + 4 + i))});
    return v;
  }

  static Case layout(uint16_t word_0150, uint8_t byte_6f) {
    return Case{0x8597E7, 2, [=](CpuState *cpu) {
                  put16(0x0150, word_0150);
                  put8(0x006F, byte_6f);
                  cpu->db = 0x85;
                  cpu->a = 0x3C00;
                  cpu->x = 0x11;
                  cpu->y = 0x22;
                  widths(cpu, 1, 1);
                }};
  }
  static Case vblank(uint16_t word_6e, uint16_t word_0150) {
    return Case{0x8597C0, 3, [=](CpuState *cpu) {
                  put16(0x006E, word_6e);
                  put16(0x0150, word_0150);
                  cpu->db = 0x7E;
                }};
  }
  static Case setup(uint16_t word_0150) {
    return Case{0x859799, 3, [=](CpuState *cpu) {
                  cpu->s = 0x1FF0;  // the RAM clear covers $0180-$01FF
                  put16(0x0150, word_0150);
                  for (uint32_t i = 0; i < 0x40; i++) put8(0x7F3000 + i, (uint8_t)(0x91 + 7 * i));
                  cpu->db = 0x7E;
                }};
  }
};

TEST_F(Bg1OnlyScreenTest, LayoutAgreesWithItsListing) {
  EXPECT_EQ(differential(layout(0x0102, 0x5A)), in_bank(0x85, {0x97E7, 0x97E7}));
}

TEST_F(Bg1OnlyScreenTest, LayoutWritesItsSixRegistersInOrderAndTheLowByteOf0150) {
  const Outcome o = run(layout(0x0102, 0x5A), Path::kTranslated);
  const std::vector<std::pair<uint16_t, uint8_t>> want = {{0x2105, 0x01}, {0x212C, 0x11}, {0x2101, 0x00},
                                                          {0x2107, 0x24}, {0x210B, 0x00}, {0x2115, 0x80}};
  EXPECT_EQ(ppu_writes(o), want);
  EXPECT_EQ(o.ram[0x6E], 0x02);
  EXPECT_EQ(o.ram[0x6F], 0x5A) << "the high byte of $6E is not written";
  EXPECT_EQ(o.cpu.a, 0x3C80);
  EXPECT_EQ(o.cpu.x, 0x11);
  EXPECT_EQ(o.cpu.y, 0x22);
  EXPECT_TRUE(o.cpu.n);
  EXPECT_FALSE(o.cpu.z);
  EXPECT_EQ(g_ppu->bgmode, 0x01);
  EXPECT_EQ(g_ppu->tm, 0x11);
  EXPECT_EQ(g_ppu->bgsc[0], 0x24);
}

TEST_F(Bg1OnlyScreenTest, VblankAgreesWithItsListing) {
  EXPECT_EQ(differential(vblank(1, 2)), in_bank(0x85, {0x97C0, 0x97C0, 0x97CF, 0x97DB}));
}

TEST_F(Bg1OnlyScreenTest, VblankDrawsThePlainThenTheHighlightedString) {
  const struct {
    uint16_t word_6e, word_0150;
    std::vector<std::pair<uint16_t, uint16_t>> calls;
  } cases[] = {
      {1, 2, {{0, 2}, {2, 4}}},
      // $6E read as a word: a high byte left in $6F makes a large X.
      {0x0302, 0x0002, {{0, 0x0604}, {2, 4}}},
      // Bit 15 is shifted out.
      {0x8001, 0x8003, {{0, 2}, {2, 6}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "$6E " << c.word_6e << " $0150 " << c.word_0150);
    const Outcome o = run(vblank(c.word_6e, c.word_0150), Path::kTranslated);
    EXPECT_EQ(strings(o), c.calls);
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.s, 0x01F0);
    EXPECT_TRUE(o.of(Ev::kYield).empty());
  }
}

TEST_F(Bg1OnlyScreenTest, JobAndPageAgreeWithTheirListing) {
  EXPECT_EQ(differential(Case{0x8597DD, 2,
                              [](CpuState *cpu) {
                                cpu->db = 0x85;
                                widths(cpu, 1, 1);
                              }}),
            in_bank(0x85, {0x97DD, 0x97DD, 0x8171, 0x8171, 0x97E2, 0x97E6}));
}

TEST_F(Bg1OnlyScreenTest, SetupAgreesWithItsListing) {
  // Yields at the set-up's own blocks and at those of the routines it
  // runs natively; the screen reset's loops are sampled.
  int reset_tests = 0;
  const YieldPick pick = [&](int, const std::string &name) {
    if (name.find("_F38C_") != std::string::npos || name.find("_F3ED_") != std::string::npos)
      return reset_tests++ % 97 == 0;
    return true;
  };
  const std::vector<uint32_t> resumes = differential(
      setup(0x0003), {.pick = pick, .wide_index = {.writes = ms::indexed_stores(ms::screen_reset_stores())}});
  std::vector<uint32_t> own;
  for (uint32_t r : resumes)
    if ((r >> 16) == 0x85) own.push_back(r);
  EXPECT_EQ(own, in_bank(0x85, {0x9799, 0x9799, 0x97A2, 0x97E7, 0x97E7, 0x97A5, 0x97DD, 0x97DD, 0x8171, 0x8171,
                                0x97E2, 0x97E6, 0x97A8}));
}

TEST_F(Bg1OnlyScreenTest, SetupResetsLaysOutUploadsJob24AndCallsThePageBuilder) {
  const Outcome o = run(setup(0x0105), Path::kTranslated);
  EXPECT_EQ(o.end, RunEnd::kAddress);
  // The screen reset first (forced blank), the layout last, and the
  // display stays blanked.
  const std::vector<std::pair<uint16_t, uint8_t>> w = ppu_writes(o);
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.front(), std::make_pair((uint16_t)0x2100, (uint8_t)0x80));
  std::vector<std::pair<uint16_t, uint8_t>> inidisp;
  for (const auto &p : w)
    if (p.first == 0x2100) inidisp.push_back(p);
  EXPECT_EQ(inidisp.size(), 1u);
  EXPECT_EQ(g_ppu->inidisp, 0x80);
  std::vector<std::pair<uint16_t, uint8_t>> layout;
  for (const auto &p : w)
    if (p.first == 0x2105 || p.first == 0x212C || p.first == 0x2101 || p.first == 0x2107 || p.first == 0x210B)
      layout.push_back(p);
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x2105, 0x01}, {0x212C, 0x11}, {0x2101, 0x00}, {0x2107, 0x24}, {0x210B, 0x00}};
  EXPECT_EQ(layout, want);
  EXPECT_EQ(o.ram[0x6E], 0x05);
  auto source = [](int i) { return (uint8_t)(0x91 + 7 * i); };
  for (int i = 0; i < 32; i++)
    ASSERT_EQ(g_ppu->vram[0x6000 + i], (uint16_t)(source(2 * i) | source(2 * i + 1) << 8)) << i;
  EXPECT_EQ(o.ram[kPageCalls], 1);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(o.cpu.s, 0x1FF0);
}

}  // namespace
}  // namespace gamekit
