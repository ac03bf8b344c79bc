// The character scene's screen: the set-up with its register routine, the
// vertical-blank step, the BG2 scroll step in both banks and the sprite
// graphics upload, against their listings (with a yield at every deadline
// test, sampled for the long runs) and by the registers, work RAM and
// video memory they leave.
#include <gtest/gtest.h>

#include <utility>

#include "console/ppu/ppu.h"
#include "game/scene/scene.h"
#include "tests/game/asset_listings_g5.h"
#include "tests/game/scene_support.h"

namespace gamekit {
namespace scn {
namespace {

using SceneScreenTest = SceneTest;

// The set-up as the mode's start-up calls it: 8-bit registers, the
// caller's data bank, low RAM holding an earlier screen's leftovers.
Case setup_case() {
  return Case{0x8584C5, 3, [](CpuState *cpu) {
                cpu->s = 0x1FF0;
                cpu->m = cpu->xflag = 1;
                // The width flags are set as separate fields, so this call comes after them to
                // bring the packed status byte into line before the routine runs.
                cpu_mirrors_to_p(cpu);
                cpu->x = 0x33;
                cpu->db = 0x7E;
                // The pattern is non-zero except where the low address byte is 0x99, so the zeros
                // checked later show real clearing. It stops at 0x1E00, well below the stack at
                // 0x1FF0.
                for (uint32_t a = 0x0000; a < 0x1E00; a++) put8(a, (uint8_t)(a * 5 + 3));
              }};
}

TEST_F(SceneScreenTest, SetupAgreesWithItsListing) {
  // The screen reset's 608 stores through a 16-bit index; yields forced at
  // the set-up's own blocks and the first ones of the reset.
  const std::vector<uint32_t> got = differential(setup_case(), {.yields = {4, 0, 4}, .wide_index = {.count = 608}});
  const Seq want = enter(0x84C5) + in_bank(0x84, {0xF38C, 0xF38C}) + s85({0x84CC}) + enter(0x8277) + s85({0x82E1});
  EXPECT_EQ(got, want);
}

TEST_F(SceneScreenTest, SetupWritesTheRegistersInOrderAndCopiesTheWindowTable) {
  const Outcome o = run(setup_case(), Path::kTranslated);
  ASSERT_EQ(o.end, RunEnd::kAddress);
  // Filtering on the routine name leaves out writes made inside the screen reset, and the address
  // floor leaves out work RAM. What remains is the set-up's own register writes, in program order.
  std::vector<std::pair<uint16_t, uint8_t>> regs;
  for (const Event &e : o.writes())
    if (e.name && std::string(e.name) == "bank_85_8277_M1X1" && (e.addr & 0xFFFF) >= 0x2100) {
      // A 16-bit write would reach two neighbouring registers at once, so the width is checked as
      // well as the value.
      EXPECT_EQ(e.kind, Ev::kWrite8);
      regs.emplace_back((uint16_t)e.addr, (uint8_t)e.value);
    }
  // The 0x431x group programs HDMA channel 1: 0x41 selects an indirect table feeding two
  // registers, 0x2126 and 0x2127, the table lies at 00:0180, and its data comes from bank 0x85.
  // The channel is not started here; the vertical-blank step does that.
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x2105, 0x01}, {0x212C, 0x17}, {0x2123, 0x22}, {0x212E, 0x03}, {0x2107, 0x10}, {0x2108, 0x15},
      {0x2109, 0x1C}, {0x210B, 0x00}, {0x210C, 0x22}, {0x2101, 0x02}, {0x2115, 0x80}, {0x4310, 0x41},
      {0x4311, 0x26}, {0x4312, 0x80}, {0x4313, 0x01}, {0x4314, 0x00}, {0x4315, 0x00}, {0x4316, 0x00},
      {0x4317, 0x85}};
  EXPECT_EQ(regs, want);
  const std::vector<uint8_t> table = window_table();
  for (size_t i = 0; i < table.size(); i++) EXPECT_EQ(o.ram[0x0180 + i], table[i]) << i;
  // The table takes 0x0D bytes, 0x0180 to 0x018C, so the rest of the page must hold the reset's
  // zeros and not the start pattern.
  for (uint32_t a = 0x018D; a < 0x0200; a++) ASSERT_EQ(o.ram[a], 0) << std::hex << a;
  EXPECT_EQ(o.cpu.x, 0x0D);
  EXPECT_EQ(o.cpu.a & 0xFF, table.back());
  EXPECT_EQ(o.cpu.db, 0x7E) << "the caller's data bank";
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.xflag, 1);
  const std::vector<Event> calls = o.of(Ev::kCall);
  EXPECT_TRUE(calls.empty()) << "the reset and the registers run natively";
}

// The lambda captures by value because it runs after this function has returned. The word at
// 0x0D1A starts at 0x0041 so that a single frame tick is visible as 0x0042.
Case vblank_case(uint16_t scroll, uint8_t memsel = 0) {
  return Case{0x85809B, 3, [=](CpuState *cpu) {
                cpu->s = 0x1FF0;
                cpu->db = 0x7E;
                cpu->x = 0xABCD;
                put16(0x0064, scroll);
                put16(0x0D1A, 0x0041);
                put16(0x004A, 0);
                if (memsel) cpu_write8(cpu, 0, 0x420D, memsel);
              }};
}

TEST_F(SceneScreenTest, VblankAgreesWithItsListing) {
  const Seq tick = {0x81CB35, 0x81CB35, 0x80BA28, 0x80BA28, 0x808E01, 0x808E01, 0x808E4B, 0x80BA34, 0x81CB42};
  // Both ROM speeds must pass the same deadline tests in the same order; only the clock rate may
  // differ.
  for (uint8_t memsel : {0, 1}) {
    SCOPED_TRACE(memsel);
    EXPECT_EQ(differential(vblank_case(0x1234, memsel)), enter(0x809B) + tick + s85({0x80B7}));
  }
}

TEST_F(SceneScreenTest, VblankWritesTheScrollLowByteFirstAndArmsOnlyChannelOne) {
  // 0x210F takes its 16-bit scroll as two byte writes, low half first, so 0x1234 must appear as
  // 0x34 and then 0x12.
  for (auto [scroll, lo, hi] : {std::tuple<uint16_t, uint8_t, uint8_t>{0x1234, 0x34, 0x12}, {0x0000, 0, 0}}) {
    const Outcome o = run(vblank_case(scroll), Path::kTranslated);
    std::vector<std::pair<uint16_t, uint32_t>> own;
    for (const Event &e : o.writes())
      if (e.name && std::string(e.name) == "bank_85_809B_M0X0" && (e.addr & 0xFFFF) >= 0x2100)
        own.emplace_back((uint16_t)e.addr, e.value);
    // Bit 1 of 0x420C enables HDMA channel 1, the one the set-up programs through 0x4310 to
    // 0x4317.
    const std::vector<std::pair<uint16_t, uint32_t>> want = {{0x210F, lo}, {0x210F, hi}, {0x420C, 0x02}};
    EXPECT_EQ(own, want);
    EXPECT_EQ(o.word(0x0D1A), 0x0042) << "the frame tick ran";
    EXPECT_EQ(o.cpu.db, 0x7E);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
  }
}

TEST_F(SceneScreenTest, ScrollStepAddsOneInBothBanks) {
  for (uint32_t routine : {0x8584D1u, 0x0584D1u}) {
    // 0x00FF to 0x0100 needs a carry into the high byte, which an 8-bit increment would lose;
    // 0xFFFF must wrap to zero. The caller arrives with an 8-bit accumulator and must get it back
    // that way.
    for (auto [before_, after] : {std::pair<uint16_t, uint16_t>{0x0000, 0x0001}, {0x00FF, 0x0100}, {0xFFFF, 0x0000}}) {
      // A plain copy is captured because not every compiler lets a lambda capture a structured
      // binding.
      const uint16_t before = before_;
      SCOPED_TRACE(testing::Message() << std::hex << routine << " " << before);
      const Case c{routine, 2, [=](CpuState *cpu) {
                     cpu->s = 0x1FF0;
                     cpu->m = cpu->xflag = 1;
                     cpu_mirrors_to_p(cpu);
                     cpu->a = 0x5A5A;
                     cpu->db = 0x85;
                     put16(0x0064, before);
                   }};
      const uint8_t bank = (uint8_t)(routine >> 16);
      EXPECT_EQ(differential(c), in_bank(bank, {0x84D1, 0x84D1}));
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.word(0x0064), after);
      EXPECT_EQ(o.cpu.m, 1);
      EXPECT_EQ(o.cpu.a, 0x5A5A) << "the accumulator is only used by the increment in memory";
    }
  }
}

TEST_F(SceneScreenTest, ScrollStepOfBank05KeepsEightClocksPerCycleWithFastRom) {
  uint64_t elapsed[2] = {}, cycles[2] = {};
  int i = 0;
  for (uint32_t routine : {0x8584D1u, 0x0584D1u}) {
    const Outcome o = run(Case{routine, 2,
                               [](CpuState *cpu) {
                                 cpu->s = 0x1FF0;
                                 cpu->m = cpu->xflag = 1;
                                 cpu_mirrors_to_p(cpu);
                                 // With fast ROM on, banks from 0x80 up run at 6 master clocks per
                                 // cycle while bank 0x05 stays at 8.
                                 g_memsel = 1;
                               }},
                          Path::kTranslated);
    elapsed[i] = o.cpu.master - kStartMaster;
    cycles[i++] = o.cpu.cycles;
  }
  // Equal cycle counts come first, so the difference in elapsed time can only come from the rate
  // per cycle.
  EXPECT_EQ(cycles[0], cycles[1]);
  EXPECT_EQ(elapsed[0], cycles[0] * 6);
  EXPECT_EQ(elapsed[1], cycles[1] * 8);
}

// ---- Sprite graphics upload ----

Case upload_case() {
  return Case{0x85BAC8, 3, [](CpuState *cpu) {
                cpu->s = 0x1FF0;
                cpu->db = 0x7E;
                // With 0x80 in 0x2115 the video address steps by one word after the high byte, so
                // each 16-bit store fills one word. The set-up writes the same value.
                cpu_write8(cpu, 0, 0x2115, 0x80);
                // The fill reaches beyond both ends of the upload, so a stray store just outside
                // it would show.
                for (uint32_t w = 0x5000; w < 0x6000; w++) g_ppu->vram[w] = 0xDEAD;
              }};
}

// The deadline tests of one run of 32 words from its call, and of a block.
Seq run_tests() { return enter(0x9A5C) + repeat(s85({0x9A60}) + enter(0x9A45), 32) + s85({0x9A6A}); }
// A block is four runs of 32 words, 128 in all, so the eight blocks make 1024.
Seq block_tests() { return enter(0x9A0F) + enter(0x9A4D) + repeat(run_tests(), 4) + s85({0x9A44}); }

TEST_F(SceneScreenTest, UploadAgreesWithItsListing) {
  const Seq all = enter(0xBAC8) + enter(0x99AE) + repeat(block_tests(), 8) + s85({0x9A0E});
  constexpr int kHead = 460, kStride = 29;
  Seq sampled;
  // Keeps the first 460 tests, then every 29th (460, 489, 518 and so on) and always the last,
  // matching the head, stride and tail passed as yields below.
  for (int q = 0; q < (int)all.size(); q++)
    if (q < kHead || (q - kHead) % kStride == 0 || q == (int)all.size() - 1) sampled.push_back(all[q]);
  EXPECT_EQ(differential(upload_case(), {.yields = {kHead, kStride, 1}}), sampled);
}

TEST_F(SceneScreenTest, UploadWritesEveryWordOf5400To57FFOnce) {
  const Outcome o = run(upload_case(), Path::kTranslated);
  ASSERT_EQ(o.end, RunEnd::kAddress);
  int words = 0;
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) == 0x2118) {
      EXPECT_EQ(e.kind, Ev::kWrite16);
      words++;
    }
  EXPECT_EQ(words, 1024);
  // The last run starts at 0x56C0 + 0x120 = 0x57E0, and its 32 words leave the address at 0x5800.
  EXPECT_EQ(g_ppu->vram_addr, 0x5800);
  EXPECT_EQ(g_ppu->vram[0x53FF], 0xDEAD);
  EXPECT_EQ(g_ppu->vram[0x5800], 0xDEAD);
  // Block k: VRAM word, source entry; its runs from offset-table words
  // v/2, v/2 + 1, 4 + v/2, 5 + v/2 (variant 4 for the second block only).
  const uint16_t vram[8] = {0x5400, 0x5600, 0x5440, 0x5480, 0x54C0, 0x5640, 0x5680, 0x56C0};
  // Each block fills 0x40 words at its start and 0x40 more 0x100 further on. The second block
  // covers 0x5600 to 0x563F and 0x5700 to 0x573F, from runs 2, 3, 6 and 7; the others use runs 0,
  // 1, 4 and 5.
  for (int b = 0; b < 8; b++) {
    const int v = b == 1 ? 2 : 0;
    const int runs[4] = {v, v + 1, 4 + v, 5 + v};
    const uint16_t dest[4] = {vram[b], (uint16_t)(vram[b] + 0x20), (uint16_t)(vram[b] + 0x100),
                              (uint16_t)(vram[b] + 0x120)};
    const uint32_t s = graphics_source(b);
    for (int r = 0; r < 4; r++)
      for (uint32_t j = 0; j < 32; j++) {
        // A run is 0x40 bytes. The offset may carry past 0xFFFF into the next bank: from C2:FFE0,
        // word 16 of run 0 lies at C3:0000.
        const uint32_t a = (s & 0xFF0000) + ((s & 0xFFFF) + 0x40 * runs[r] + 2 * j);
        ASSERT_EQ(g_ppu->vram[dest[r] + j], graphics_word(a))
            << "block " << b + 1 << " run " << r << " word " << j << std::hex << " from $" << a;
      }
  }
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.ram[0x0062], 0xC1) << "the last block's source bank";
}

TEST_F(SceneScreenTest, SourcePointerLeavesTheAccumulatorEightBit) {
  const Case c = near(0x9A4D, [](CpuState *cpu) { cpu->x = 12; });
  EXPECT_EQ(differential(c), enter(0x9A4D));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.x, 14);
  // The pointer is stored low word first with its bank byte after it, here C2:FFE0 for index 12.
  EXPECT_EQ(o.word(0x0060), 0xFFE0);
  EXPECT_EQ(o.ram[0x0062], 0xC2);
}

}  // namespace
}  // namespace scn
}  // namespace gamekit
