// The bank-$84 screen reset, RAM clear and set-up, and the Mode 0 and
// Mode 7 layouts: against their listings (with a yield at every block) and
// by what they leave in work RAM and the picture unit.
#include <gtest/gtest.h>

#include <string>

#include "console/ppu/ppu.h"
#include "tests/game/screens_listings.h"

namespace gamekit {
namespace {

class ScreenResetTest : public GameKitTest {
 protected:
  void SetUp() override { place_screens(*this); }
};

// Low RAM full of a pattern, 8-bit registers (or 16-bit for the Mode 0
// layout), a caller's data bank that shows low RAM and the registers, and
// the stack at the top of low RAM as the game keeps it (the RAM clear
// covers $0180-$01FF).
Case far_case(uint16_t routine, bool wide = false, uint8_t memsel = 0) {
  // The 3 goes with the RTL that these routines end in; the RAM clear, which ends in RTS, is set
  // up with 2 instead.
  return Case{0x840000u | routine, 3, [=](CpuState *cpu) {
                cpu->s = 0x1FF0;
                // The fill stops at $1DFF, short of the stack at $1FF0. The low byte of a * 3 + 1
                // can be worked out again from the address, so later checks need no saved copy:
                // $005F holds $1E.
                for (uint32_t a = 0x0000; a < 0x1E00; a++) put8(a, (uint8_t)(a * 3 + 1));
                cpu->m = cpu->xflag = wide ? 0 : 1;
                cpu_mirrors_to_p(cpu);
                // With 8-bit index registers the 65816 holds the high bytes of X and Y at zero, so
                // the start state must do the same.
                cpu->x &= 0xFF;
                cpu->y &= 0xFF;
                cpu->db = 0x80;
                // A memsel of 1 sets bit 0 of $420D, which selects fast ROM timing; with 0 the
                // register is not written.
                if (memsel) cpu_write8(cpu, 0, 0x420D, memsel);
              }};
}

std::vector<uint32_t> passes(uint16_t head, int n) { return std::vector<uint32_t>(n, 0x840000u | head); }
void append(std::vector<uint32_t> &v, const std::vector<uint32_t> &more) { v.insert(v.end(), more.begin(), more.end()); }

TEST_F(ScreenResetTest, AgreeWithTheirListings) {
  // Screen reset: its first blocks and loop heads, then the RAM clear's
  // last passes and the way back.
  std::vector<uint32_t> head = in_bank(0x84, {0xF38C, 0xF38C});
  // X counts from 7 down to 0 and BPL ends the loop when it wraps to $FF, which makes eight passes
  // over $2114 down to $210D.
  append(head, passes(0xF3B6, 8));
  // The head ends after two of the sprite loop's 256 passes; the yields from there to the tail are
  // not listed.
  append(head, in_bank(0x84, {0xF3BF, 0xF3CD, 0xF3CD}));
  std::vector<uint32_t> tail = passes(0xF40C, 3);
  append(tail, in_bank(0x84, {0xF416, 0xF3EB}));
  std::vector<uint32_t> reset = head;
  append(reset, tail);
  // 256 + 352 word stores with a 16-bit index.
  EXPECT_EQ(differential(far_case(0xF38C),
                         {.yields = {(int)head.size(), 0, (int)tail.size()}, .wide_index = {.count = 608}}),
            reset);
  // The RAM clear on its own: every block kind.
  const int clear_tests = 2 + 32 + 1 + 64 + 1 + 256 + 1;
  std::vector<uint32_t> clear = in_bank(0x84, {0xF3ED, 0xF3ED, 0xF3F2, 0xF3F2});
  append(clear, in_bank(0x84, {0xF3F2, 0xF3FC, 0xF3FF}));
  const Case alone{0x84F3ED, 2, [](CpuState *cpu) {
                     cpu->s = 0x1FF0;
                     cpu->m = cpu->xflag = 1;
                     cpu_mirrors_to_p(cpu);
                   }};
  // The clear stores 32 + 64 + 256 = 352 words. Its yields number 357, and 4 at the start plus 353
  // at the end leave none out.
  const std::vector<uint32_t> got =
      differential(alone, {.yields = {4, 0, clear_tests - 4}, .wide_index = {.count = 352}});
  ASSERT_EQ(got.size(), (size_t)clear_tests);
  EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 4), std::vector<uint32_t>(clear.begin(), clear.begin() + 4));
  EXPECT_EQ(got[2 + 32], 0x84F3FCu);
  EXPECT_EQ(got[2 + 32 + 1], 0x84F3FFu);
  // The two entry yields and the 32 passes of the first loop take indexes 0 to 33, the block
  // between the loops 34, and the 64 passes of the second loop 35 to 98.
  EXPECT_EQ(got[2 + 32 + 1 + 64], 0x84F409u);
  EXPECT_EQ(got[2 + 32 + 1 + 64 + 1], 0x84F40Cu);
  EXPECT_EQ(got.back(), 0x84F416u);

  EXPECT_EQ(differential(far_case(0xF421)), in_bank(0x84, {0xF421, 0xF421}));
  // The Mode 0 layout starts with SEP #$30, so entering it 16 bits wide gives that switch
  // something to change.
  EXPECT_EQ(differential(far_case(0xF45A, true)), in_bank(0x84, {0xF45A, 0xF45A}));
  EXPECT_EQ(differential(far_case(0xFEEC)), in_bank(0x84, {0xFEEC, 0xFEEC}));
  // Fast ROM timing of bank $84.
  EXPECT_EQ(differential(far_case(0xFEEC, false, 1)), in_bank(0x84, {0xFEEC, 0xFEEC}));
  EXPECT_EQ(differential(far_case(0xF421, false, 1)), in_bank(0x84, {0xF421, 0xF421}));
}

TEST_F(ScreenResetTest, ResetClearsThePictureAndTheRam) {
  const Outcome o = run(far_case(0xF38C), Path::kTranslated);
  for (int i = 0; i < 0x200; i += 2) {
    ASSERT_EQ(o.ram[0x0200 + i], 0xF8) << "sprite byte " << i;
    ASSERT_EQ(o.ram[0x0201 + i], 0xE0) << "sprite byte " << i + 1;
  }
  for (int i = 0; i < 0x20; i++) ASSERT_EQ(o.ram[0x0400 + i], 0) << "high table " << i;
  for (uint32_t a = 0x0060; a < 0x00A0; a++) ASSERT_EQ(o.ram[a], 0) << std::hex << a;
  for (uint32_t a = 0x0180; a < 0x0200; a++) ASSERT_EQ(o.ram[a], 0) << std::hex << a;
  for (uint32_t a = 0x1800; a < 0x1A00; a++) ASSERT_EQ(o.ram[a], 0) << std::hex << a;
  // Neighbours keep the pattern.
  for (uint32_t a : {0x005Fu, 0x00A0u, 0x017Fu, 0x0420u, 0x17FFu, 0x1A00u}) EXPECT_EQ(o.ram[a], (uint8_t)(a * 3 + 1));

  std::vector<std::pair<uint16_t, uint8_t>> regs;
  // RAM and stack writes lie below this window, while the DMA registers $420B and $420C lie inside
  // it.
  for (const Event &e : o.writes())
    if ((e.addr & 0xFFFF) >= 0x2100 && (e.addr & 0xFFFF) < 0x4400) regs.emplace_back((uint16_t)e.addr, (uint8_t)e.value);
  // The comparison covers order as well as values. The scroll registers take two byte writes per
  // value, hence the pairs from $2114 down to $210D; $E0 in $2132 selects all three colours at
  // intensity 0.
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x420C, 0}, {0x420B, 0}, {0x2100, 0x80}, {0x212E, 0}, {0x212F, 0}, {0x2123, 0}, {0x2124, 0},
      {0x2125, 0}, {0x2130, 0}, {0x2131, 0},    {0x2132, 0xE0},
      {0x2114, 0}, {0x2114, 0}, {0x2113, 0},    {0x2113, 0}, {0x2112, 0}, {0x2112, 0}, {0x2111, 0},
      {0x2111, 0}, {0x2110, 0}, {0x2110, 0},    {0x210F, 0}, {0x210F, 0}, {0x210E, 0}, {0x210E, 0},
      {0x210D, 0}, {0x210D, 0}, {0x2106, 0},    {0x2133, 0}, {0x212D, 0}};
  EXPECT_EQ(regs, want);
  // The routine switches the data bank to its own $84 and pulls the caller's bank back before it
  // returns.
  EXPECT_EQ(o.cpu.db, 0x80);
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.xflag, 1);
}

TEST_F(ScreenResetTest, SetupClearsOnlyBit14OfTheSlotFlags) {
  struct Row {
    uint16_t before, after;
  };
  // $FFFF loses bit 14 and becomes $BFFF, $4000 becomes 0, and $1234 has that bit clear already
  // and stays as it is.
  for (const Row &r : {Row{0xFFFF, 0xBFFF}, Row{0x4000, 0x0000}, Row{0x1234, 0x1234}}) {
    const Outcome o = run(Case{0x84F421, 3, [=](CpuState *cpu) {
                                 cpu->s = 0x1FF0;
                                 cpu->m = cpu->xflag = 1;
                                 cpu_mirrors_to_p(cpu);
                                 put16(0x10E2, r.before);
                                 // The second word gets the complement, so in each row one of the
                                 // two has bit 14 set: $1234 is paired with $EDCB, which ends as
                                 // $ADCB.
                                 put16(0x11E2, (uint16_t)~r.before);
                                 put16(0x0E66, 0x7777);
                               }},
                          Path::kTranslated);
    EXPECT_EQ(o.word(0x10E2), r.after);
    EXPECT_EQ(o.word(0x11E2), (uint16_t)(~r.before & 0xBFFF));
    EXPECT_EQ(o.cpu.a, (uint16_t)(~r.before & 0xBFFF));
    EXPECT_EQ(o.word(0x0084), 0x0802);
    EXPECT_EQ(o.word(0x0086), 0x2713);
    EXPECT_EQ(o.word(0x0088), 0x2718);
    EXPECT_EQ(o.word(0x0180), 0x0008);
    EXPECT_EQ(o.word(0x0182), 0x0008);
    EXPECT_EQ(o.word(0x0184), 0x0002);
    EXPECT_EQ(o.word(0x0186), 0x0002);
    EXPECT_EQ(o.word(0x0E66), 0);
    EXPECT_EQ(o.cpu.m, 0) << "returns 16 bits wide";
    EXPECT_EQ(o.cpu.xflag, 0);
  }
}

TEST_F(ScreenResetTest, LayoutsSetTheirRegisters) {
  auto regs = [](const Outcome &o) {
    std::vector<std::pair<uint16_t, uint8_t>> v;
    for (const Event &e : o.writes())
      if ((e.addr & 0xFFFF) >= 0x2100 && (e.addr & 0xFFFF) < 0x2200) v.emplace_back((uint16_t)e.addr, (uint8_t)e.value);
    return v;
  };
  const Outcome m0 = run(far_case(0xF45A, true), Path::kTranslated);
  EXPECT_EQ(regs(m0), (std::vector<std::pair<uint16_t, uint8_t>>{{0x2105, 0x00}, {0x212C, 0x1F}, {0x2107, 0x24},
                                                                 {0x2108, 0x28}, {0x2109, 0x2C}, {0x210A, 0x38},
                                                                 {0x210B, 0x33}, {0x210C, 0x33}, {0x2101, 0x02},
                                                                 {0x2115, 0x80}}));
  EXPECT_EQ(m0.cpu.m, 1) << "returns 8 bits wide";
  EXPECT_EQ(m0.cpu.xflag, 1);
  EXPECT_EQ(m0.cpu.a & 0xFF, 0x80);

  const Outcome m7 = run(far_case(0xFEEC), Path::kTranslated);
  // $211F takes its value as two bytes, low byte first: $80 then $01 give $0180, the same number
  // as the word at $0075. Swapping the two writes would change the register's value.
  const std::vector<std::pair<uint16_t, uint8_t>> want = {
      {0x2107, 0x00}, {0x2108, 0x64}, {0x2109, 0x6C}, {0x210B, 0x60}, {0x210C, 0x77}, {0x2115, 0x80},
      {0x2101, 0x02}, {0x211A, 0x80}, {0x211B, 0x00}, {0x211C, 0x00}, {0x211D, 0x00}, {0x211E, 0x00},
      {0x211B, 0x01}, {0x211E, 0x01}, {0x211C, 0x00}, {0x211D, 0x00}, {0x211F, 0x80}, {0x211F, 0x01},
      {0x2120, 0x01}, {0x2120, 0x60}};
  EXPECT_EQ(regs(m7), want);
  const std::pair<uint16_t, uint16_t> words[] = {{0x008A, 0x0A38}, {0x01A4, 0x0001}, {0x01B6, 0x0001}, {0x01B4, 0x6040},
                                                 {0x009E, 0x0080}, {0x01F4, 0x0002}, {0x0075, 0x0180}, {0x0081, 0x0160},
                                                 {0x0073, 0x0080}, {0x0084, 0x0104}, {0x0190, 0x0104}, {0x0196, 0x0104},
                                                 {0x1900, 0x0018}, {0x19C8, 0x00E0}, {0x19CC, 0x0006}};
  for (const auto &[addr, value] : words) EXPECT_EQ(m7.word(addr), value) << std::hex << "$" << addr;
  EXPECT_EQ(m7.cpu.db, 0x80);
  EXPECT_EQ(m7.cpu.m, 1);
  EXPECT_EQ(m7.cpu.a & 0xFF, 0x60);
}

}  // namespace
}  // namespace gamekit
