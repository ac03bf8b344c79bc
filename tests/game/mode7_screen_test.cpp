// The Mode 7 screen: its vertical-blank routine, the order position of the
// player's racer and the tilemap updates, against their listings (with a
// yield at every block) and by the colours, registers and tilemap cells
// they leave.
#include <gtest/gtest.h>

#include <array>
#include <csetjmp>
#include <string>
#include <utility>
#include <vector>

#include "console/audio/apu_sync.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "game/screens/mode7_screen.h"
#include "runtime/watchdog.h"
#include "support/captured_output.h"
#include "tests/game/mode_screens_listings.h"

namespace gamekit {
namespace {

// Tile strings of the synthetic ROM: rows of tile bytes, each ended by $FF.
using Rows = std::vector<std::vector<uint8_t>>;
// Indexed by order position, 0 for first place. Rows differ in length and no tile value repeats,
// so a wrong string or a wrong row shows in the tilemap.
const Rows kPosition[3] = {
    {{0x11, 0x12, 0x13}, {0x14}},
    {{0x21, 0x22}, {0x23, 0x24, 0x25}},
    {{0x31}, {}},  // an empty second row
};
const Rows kFixed = {{0x41, 0x42, 0x43, 0x44}, {0x45, 0x46}};
// Six rows in both patterns, with the empty row at a different place, so that skipping an empty
// row would shift the rows below it.
const Rows kPattern[2] = {
    {{0x51, 0x52}, {0x53}, {}, {0x54, 0x55, 0x56}, {0x57}, {0x58, 0x59}},
    {{0x61, 0x62, 0x63}, {0x64}, {0x65}, {0x66}, {}, {0x67, 0x68}},
};
// Addresses within bank $85, spaced wider than the strings: the longest position string takes 7
// bytes of its 16, the longest pattern 15 of its 64.
constexpr uint16_t kPositionAt[3] = {0xA100, 0xA110, 0xA120};
constexpr uint16_t kFixedAt = 0xA140;
constexpr uint16_t kPatternAt[2] = {0xA200, 0xA240};

// An empty row still contributes its $FF, which is how the routine under test recognises it.
std::vector<uint8_t> bytes_of(const Rows &rows) {
  std::vector<uint8_t> b;
  for (const auto &r : rows) {
    b.insert(b.end(), r.begin(), r.end());
    b.push_back(0xFF);
  }
  return b;
}

// Adding $0421 raises the red, green and blue fields by one step, and the mask keeps the 15 bits a
// palette entry holds: colour 0 is $1234, colour 1 is $1655.
uint16_t colour(int i) { return (uint16_t)((i * 0x0421 + 0x1234) & 0x7FFF); }
uint16_t podium_colour(int i) { return (uint16_t)((0x4000 + i * 0x0111) & 0x7FFF); }
// Bit 15 keeps every filled word nonzero, and the low byte repeats the word address. The high byte
// varies too, so a write that disturbs it is noticed: word $0100 holds $8D00.
uint16_t vram_fill(uint32_t w) { return (uint16_t)(0x8000 | (w * 13 & 0x7F00) | (w & 0xFF)); }

// The screen's state for one vertical blank.
struct Scene {
  int position = 1;      // order position of the player's racer (0 first)
  uint16_t game_type = 2;
  // Below $0350 the vertical blank goes to the alternating pattern, from $0350 on to the square;
  // the comparison is unsigned, as the case with $FFFF shows.
  uint16_t dp8e = 0x0100;
  // VRAM word address of the next row to write; the row writer moves it on by $80 per row.
  uint16_t dp70 = 0x0203;
  // Calls of the pattern routine since it last drew; at 6 the next call draws and resets it.
  uint16_t dp77 = 0;
  // Byte offset into the pattern address table: 0 for the first pattern, 2 for the second.
  uint16_t dp79 = 0;
  uint8_t memsel = 0;
};

class Mode7ScreenTest : public GameKitTest {
 protected:
  void SetUp() override {
    ms::place_mode_screens(*this);
    ms::rom_words(*this, 0x859F19, {kPatternAt[0], kPatternAt[1]});
    // Three position string addresses fill $9FD3-$9FD8, so the fixed string's address follows
    // directly at $9FD9.
    ms::rom_words(*this, 0x859FD3, {kPositionAt[0], kPositionAt[1], kPositionAt[2]});
    ms::rom16(*this, 0x859FD9, kFixedAt);
    for (int i = 0; i < 3; i++) cart.place(0x850000u | kPositionAt[i], bytes_of(kPosition[i]));
    cart.place(0x850000u | kFixedAt, bytes_of(kFixed));
    for (int i = 0; i < 2; i++) cart.place(0x850000u | kPatternAt[i], bytes_of(kPattern[i]));
  }
  // The watchdog test leaves by longjmp with a limit of one nanosecond and the frame counter at 1.
  // Both are put back here, or a later test could be cut short by them.
  void TearDown() override {
    WatchdogFrameEnd();
    WatchdogSetLimitSeconds(0);
    snes_frame_counter = 0;
    GameKitTest::TearDown();
  }

  // The order table: the player's slot (by game type) at `position`, other
  // racers' slots elsewhere.
  static void order_table(uint16_t game_type, int position) {
    const uint16_t player = game_type == 4 ? 0x1100 : 0x1000;
    // Game type 0 accepts either $1000 or $1100, so the other racers must start at $1200 there, or
    // the scan would stop before the wanted position.
    const uint16_t others = game_type == 0 || game_type == 4 ? 0x1200 : 0x1100;
    for (int i = 0; i < 8; i++) put16(0x0F70 + 2 * i, i == position ? player : (uint16_t)(others + 0x100 * (i & 1)));
  }
  static void scene(CpuState *cpu, const Scene &s) {
    for (int i = 0; i < 32; i++) put16(0x7F4800 + 2 * i, colour(i));
    for (int i = 0; i < 8; i++) put16(0x01D0 + 2 * i, podium_colour(i));
    // Low and high bytes for the write-twice registers: $73/$74 and $84/$85 are the scroll values,
    // $75/$76 and $81/$82 the matrix centre. The bytes at $0190 are the four matrix words, and
    // $19CC is the HDMA enable.
    const std::pair<uint8_t, uint8_t> dp[] = {{0x73, 0x21}, {0x74, 0x01}, {0x84, 0x43}, {0x85, 0x00},
                                              {0x75, 0x80}, {0x76, 0x01}, {0x81, 0x60}, {0x82, 0x01}};
    for (auto [a, v] : dp) put8(a, v);
    for (int i = 0; i < 8; i++) put8(0x0190 + i, (uint8_t)(0xA0 + i));
    put8(0x19CC, 0x06);
    put16(0x002E, s.game_type);
    order_table(s.game_type, s.position);
    put16(0x008E, s.dp8e);
    put16(0x0070, s.dp70);
    put16(0x0077, s.dp77);
    put16(0x0079, s.dp79);
    // Fills the 16K words that Mode 7 uses; the upper half is left alone and is expected to stay
    // zero.
    for (uint32_t w = 0; w < 0x4000; w++) g_ppu->vram[w] = vram_fill(w);
    if (s.memsel) cpu_write8(cpu, 0, 0x420D, s.memsel);
    // A bank other than the routine's own $85, so that a missing restore is seen on return.
    cpu->db = 0x7E;
  }
  static Case vblank(const Scene &s) {
    return Case{0x85989F, 3, [=](CpuState *cpu) { scene(cpu, s); }};
  }
  // A near call of a tilemap routine with the data bank $85.
  static Case near(uint16_t routine, const Scene &s, uint8_t m = 0) {
    return Case{0x850000u | routine, 2, [=](CpuState *cpu) {
                  scene(cpu, s);
                  cpu->db = 0x85;
                  cpu->m = m;
                  // Must follow the change of m, so that the packed status register agrees with
                  // the separate flag.
                  cpu_mirrors_to_p(cpu);
                }};
  }

  // The tilemap after writing rows from `at`, 128 words apart, into a copy
  // of the filled VRAM.
  static void draw(std::vector<uint16_t> &vram, uint16_t at, const Rows &rows) {
    for (const auto &r : rows) {
      for (size_t i = 0; i < r.size(); i++) {
        // In Mode 7 the low byte of a word is the tilemap and the high byte is character pixels,
        // so the model replaces the low byte and keeps the high one.
        uint16_t &w = vram[(uint16_t)(at + i) & 0x7FFF];
        w = (uint16_t)((w & 0xFF00) | r[i]);
      }
      // The step does not depend on the row's length, so an empty row also moves the address on by
      // one tilemap line.
      at = (uint16_t)(at + 0x80);
    }
  }
  static std::vector<uint16_t> filled() {
    std::vector<uint16_t> v(0x8000, 0);
    for (uint32_t w = 0; w < 0x4000; w++) v[w] = vram_fill(w);
    return v;
  }
  static void square(std::vector<uint16_t> &vram) {
    for (uint16_t row = 0; row < 12; row++)
      for (uint16_t col = 0; col < 12; col++) {
        // Word $12AB is row 37, column 43 of the 128-wide tilemap (37 x 128 + 43). The 12 by 12
        // cells from there all get tile $6F.
        uint16_t &w = vram[0x12AB + 0x80 * row + col];
        w = (uint16_t)((w & 0xFF00) | 0x6F);
      }
  }
  static void expect_vram(const std::vector<uint16_t> &want) {
    for (uint32_t w = 0; w < 0x8000; w++)
      if (g_ppu->vram[w] != want[w]) {
        ADD_FAILURE() << "VRAM word $" << std::hex << w << " is $" << g_ppu->vram[w] << ", want $" << want[w];
        // Stops at the first difference, since one misplaced row could otherwise report hundreds
        // of words.
        return;
      }
  }
};

// Resume addresses within [lo, hi] of bank $85.
std::vector<uint32_t> within(const std::vector<uint32_t> &resumes, uint16_t lo, uint16_t hi) {
  std::vector<uint32_t> v;
  for (uint32_t r : resumes)
    if ((r >> 16) == 0x85 && (uint16_t)r >= lo && (uint16_t)r <= hi) v.push_back(r);
  return v;
}

// The VBlank routine's own resume addresses for a racer in the first three
// places (then `tail` is $9943/$9946 or $9949) or a later one.
std::vector<uint32_t> vblank_blocks(bool podium, std::vector<uint16_t> tail) {
  // The first colour enters the loop at $98B2 directly; the other 31 pass through $98AF first,
  // hence the loop from 1.
  std::vector<uint16_t> a = {0x989F, 0x989F, 0x98B2};
  for (int i = 1; i < 32; i++) {
    a.push_back(0x98AF);
    a.push_back(0x98B2);
  }
  a.push_back(0x98B7);
  a.push_back(0x991A);
  if (podium) {
    a.push_back(0x991F);
    // One block for each of the eight podium colours.
    for (int i = 0; i < 8; i++) a.push_back(0x9928);
    a.push_back(0x993A);
    a.insert(a.end(), tail.begin(), tail.end());
  }
  a.push_back(0x994C);
  return in_bank(0x85, a);
}

// ---- Vertical blank ----

TEST_F(Mode7ScreenTest, VblankAgreesWithItsListing) {
  struct {
    const char *what;
    Scene s;
    bool podium;
    std::vector<uint16_t> tail;
  } cases[] = {
      {"second, pattern drawn", Scene{1, 2, 0x034F, 0x0203, 6, 2, 0}, true, {0x9943, 0x9946}},
      {"first, square", Scene{0, 0, 0x0350, 0x0203, 0, 0, 0}, true, {0x9949}},
      {"third, square, fast ROM", Scene{2, 4, 0xFFFF, 0x0203, 0, 0, 1}, true, {0x9949}},
      {"fourth", Scene{3, 2, 0x0100, 0x0203, 6, 0, 0}, false, {}},
  };
  // A yield at every block in the first case; at the routine's own blocks
  // in the others.
  bool first = true;
  // The order position and tilemap routines called on the way also yield in the first case; the
  // range filter below drops their addresses, leaving the blocks of the vertical-blank routine
  // itself.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint32_t> resumes =
        first ? differential(vblank(c.s)) : differential(vblank(c.s), {.pick = in_routines({"_989F_"})});
    EXPECT_EQ(within(resumes, 0x989F, 0x994D), vblank_blocks(c.podium, c.tail));
    first = false;
  }
}

TEST_F(Mode7ScreenTest, VblankWritesColoursThenRegistersInOrder) {
  // Fourth place: nothing follows the HDMA enable.
  const Outcome o = run(vblank(Scene{3}), Path::kTranslated);
  // Colour address 0 is set once, and the palette port then advances by itself after each low and
  // high pair.
  std::vector<std::pair<uint16_t, uint8_t>> want = {{0x2121, 0x00}};
  for (int i = 0; i < 32; i++) {
    want.push_back({0x2122, (uint8_t)colour(i)});
    want.push_back({0x2122, (uint8_t)(colour(i) >> 8)});
  }
  // Scroll, matrix and centre registers take two writes, low byte first: $21 then $01 to $210D
  // gives the scroll $0121 checked below. Swapping a pair would change the value though the same
  // bytes were written.
  const std::pair<uint16_t, uint8_t> regs[] = {
      {0x210D, 0x21}, {0x210D, 0x01}, {0x210E, 0x43}, {0x210E, 0x00}, {0x211B, 0xA0}, {0x211B, 0xA1},
      {0x211C, 0xA2}, {0x211C, 0xA3}, {0x211D, 0xA4}, {0x211D, 0xA5}, {0x211E, 0xA6}, {0x211E, 0xA7},
      {0x211F, 0x80}, {0x211F, 0x01}, {0x2120, 0x60}, {0x2120, 0x01}, {0x420C, 0x06}};
  want.insert(want.end(), std::begin(regs), std::end(regs));
  std::vector<std::pair<uint16_t, uint8_t>> got;
  // I/O writes appear under data bank $85, which the routine sets; this keeps stack and direct
  // page stores out of the list.
  for (const Event &e : o.writes())
    if ((e.addr >> 16) == 0x85) got.push_back({(uint16_t)e.addr, (uint8_t)e.value});
  EXPECT_EQ(got, want);
  for (int i = 0; i < 32; i++) EXPECT_EQ(g_ppu->cgram[i], colour(i)) << i;
  EXPECT_EQ(g_ppu->cgram_addr, 32) << "CGADD is left at colour 32";
  EXPECT_EQ(g_ppu->hofs[0], 0x121);
  EXPECT_EQ(g_ppu->m7x, 0x180);
  EXPECT_EQ(g_ppu->m7y, 0x160);
  EXPECT_EQ(o.cpu.db, 0x7E);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.xflag, 0);
  expect_vram(filled());
}

TEST_F(Mode7ScreenTest, VblankSendsTheFirstThreePlacesTheirColoursAndTilemap) {
  for (int position = 0; position < 3; position++) {
    SCOPED_TRACE(position);
    Scene s;
    s.position = position;
    // At exactly $0350 the square is drawn instead of the pattern, so the position and fixed
    // strings are drawn with it.
    s.dp8e = 0x0350;
    run(vblank(s), Path::kTranslated);
    for (int i = 0; i < 8; i++) EXPECT_EQ(g_ppu->cgram[40 + i], podium_colour(i)) << i;
    EXPECT_EQ(g_ppu->cgram_addr, 48);
    // The position string covers rows 12 and 13 (word $060C is row 12, column 12), the fixed one
    // rows 14 and 15, and the square starts at row 37. None overlap, so the order of drawing does
    // not affect the expected tilemap.
    std::vector<uint16_t> want = filled();
    square(want);
    draw(want, 0x060C, kPosition[position]);
    draw(want, 0x0707, kFixed);
    expect_vram(want);
  }
}

TEST_F(Mode7ScreenTest, VblankOwnBlocksChargeTheirCycles) {
  // Second place, $8E below $0350, the pattern not due: 31 + 31 x (5 + 1
  // + 6) + 5 + 137 + 5 + 11 + 8 x 24 + 7 + 12 + 6 + 3 + 10.
  for (uint8_t memsel : {0, 1}) {
    SCOPED_TRACE(memsel);
    const Outcome o = run(vblank(Scene{1, 2, 0x0100, 0x0203, 0, 0, memsel}), Path::kTranslated);
    // Counts the cycles of this routine without those of its callees. The sum must be the same
    // with and without fast ROM.
    EXPECT_EQ(ms::own_cycles(o, "bank_85_989F_M0X0"), 791u);
    EXPECT_EQ(ms::own_cycles(o, "bank_85_B9F1_M0X0"), 16u + 1 + 6) << "the pattern's count only";
    EXPECT_EQ(o.ram[0x77], 1);
  }
}

// ---- Order position ----

TEST_F(Mode7ScreenTest, OrderPositionAgreesWithItsListingInBothWidths) {
  for (uint8_t wide : {0, 1}) {
    for (uint16_t type : {0, 4, 2}) {
      SCOPED_TRACE(testing::Message() << "8-bit " << (int)!wide << " type " << type);
      const std::vector<uint32_t> own = within(differential(Case{0x85994E, 2,
                                                                 [=](CpuState *cpu) {
                                                                   scene(cpu, Scene{5, type});
                                                                   // Both widths are entered because the routine has to
                                                                   // set 16-bit registers itself. The index registers
                                                                   // are cut to 8 bits, as they hold no high byte in
                                                                   // that mode.
                                                                   cpu->m = cpu->xflag = !wide;
                                                                   cpu_mirrors_to_p(cpu);
                                                                   cpu->x &= 0xFF;
                                                                   cpu->y &= 0xFF;
                                                                 }}),
                                               0x994E, 0x9989);
      // The number of slots scanned varies with the table, so only the doubled entry and the exit
      // block are pinned down.
      ASSERT_GE(own.size(), 3u);
      EXPECT_EQ(own[0], 0x85994Eu);
      EXPECT_EQ(own[1], 0x85994Eu);
      EXPECT_EQ(own.back(), 0x859989u);
    }
  }
}

// X returns the byte offset of the matching word, twice the order position, and A the slot found.
// Zero and carry are set as an equal comparison leaves them.
TEST_F(Mode7ScreenTest, OrderPositionFindsThePlayersSlot) {
  const struct {
    uint16_t type;
    std::array<uint16_t, 8> table;
    uint16_t x;
  } cases[] = {
      {0, {0x1100, 0x1000, 0x1200}, 0},  // either slot: the first found
      {0, {0x1300, 0x1200, 0x1000}, 4},
      {4, {0x1000, 0x1300, 0x1100}, 4},  // player 2's slot
      {2, {0x1100, 0x1200, 0x1300, 0x1400, 0x1500, 0x1600, 0x1700, 0x1000}, 14},
  };
  for (const auto &c : cases) {
    for (uint8_t narrow : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "type " << c.type << " x " << c.x << " 8-bit " << (int)narrow);
      const Outcome o = run(Case{0x85994E, 2,
                                 [&](CpuState *cpu) {
                                   put16(0x002E, c.type);
                                   for (int i = 0; i < 8; i++) put16(0x0F70 + 2 * i, c.table[i]);
                                   cpu->db = 0x85;
                                   cpu->m = cpu->xflag = narrow;
                                   cpu_mirrors_to_p(cpu);
                                 }},
                            Path::kTranslated);
      EXPECT_EQ(o.cpu.x, c.x);
      EXPECT_EQ(o.cpu.a, c.table[c.x / 2]);
      EXPECT_EQ(o.cpu.m, 0);
      EXPECT_EQ(o.cpu.xflag, 0);
      EXPECT_TRUE(o.cpu.z);
      EXPECT_TRUE(o.cpu.c);
      EXPECT_TRUE(o.of(Ev::kCall).empty() && o.of(Ev::kDispatch).empty()) << "no interpreter";
    }
  }
}

TEST_F(Mode7ScreenTest, OrderPositionWithoutTheSlotScansOnUntilTheWatchdog) {
  // No word of the table (nor of the low RAM after it) is the slot: the
  // scan reads on through the I/O registers. Outside the scheduler nothing
  // yields; the frame watchdog ends it.
  boot(0x85);
  // Sets up by hand what a run would: a return address on the stack and the data bank. Game type 2
  // looks for $1000, and the table holds nothing but $1100.
  kit_reset();
  put16(0x002E, 0x0002);
  for (int i = 0; i < 8; i++) put16(0x0F70 + 2 * i, 0x1100);
  g_cpu.db = 0x85;
  push16_frame(kDriverAddr);
  g_cpu.host_return_valid = 2;
  snes_frame_counter = 1;
  // A nanosecond has passed by the time the watchdog looks at the clock, so the scan ends without
  // a real wait.
  WatchdogSetLimitSeconds(1e-9);
  WatchdogFrameStart();
  // Built before setjmp, so the jump back does not skip its destructor and the captured text can
  // still be read afterwards.
  testkit::CapturedOutput captured(testkit::kStderr);
  if (setjmp(g_watchdog_jmp) == 0) {
    bank_85_994E_M0X0(&g_cpu);
    ADD_FAILURE() << "the scan returned";
  }
  const std::string err = captured.err();
  EXPECT_TRUE(g_watchdog_tripped);
  EXPECT_NE(err.find("=== WATCHDOG: Frame 1 exceeded "), std::string::npos) << err;
  EXPECT_NE(err.find("  [0] bank_85_994E_M0X0\n"), std::string::npos) << err;
  // The scan reads $0F70 + X, so X above $1210 means it has gone past $2180. Reading that port
  // advances its address, which the next check uses as proof of a real bus read.
  EXPECT_GT(g_cpu.x, 0x2180 - 0x0F70) << "the scan passed the WRAM data port";
  EXPECT_GT(g_snes->wram_port_addr, 0u) << "the port was read through the bus";
}

// ---- Tilemap updates ----

TEST_F(Mode7ScreenTest, PatternDrawsOnEverySeventhCallAlternating) {
  std::vector<uint16_t> want = filled();
  uint16_t at = 0x0203;
  int drawn = 0;
  // One run per call count: dp $77 = calls made so far (mod 7).
  for (uint16_t before = 0; before < 7; before++) {
    SCOPED_TRACE(before);
    const Outcome o = run(near(0xB9F1, Scene{1, 2, 0x0100, at, before, 0}), Path::kTranslated);
    // Counts 0 to 5 just step up by one and leave VRAM, the row address and the selector's pattern
    // for later; count 6 is the seventh call and draws.
    if (before < 6) {
      EXPECT_EQ(o.word(0x0077), before + 1);
      EXPECT_EQ(o.word(0x0070), at);
      EXPECT_EQ(ms::own_cycles(o, "bank_85_B9F1_M0X0"), 16u + 1 + 6);
      expect_vram(filled());
      continue;
    }
    drawn++;
    EXPECT_EQ(o.word(0x0077), 0);
    EXPECT_EQ(o.word(0x0079), 2) << "the other pattern next";
    EXPECT_EQ(o.word(0x0070), 0x14B3) << "later drawings start at row 41, column 51";
    // The row count handed to the row writer: six for a pattern.
    EXPECT_EQ(o.word(0x007B), 6);
    draw(want, at, kPattern[0]);
    expect_vram(want);
  }
  EXPECT_EQ(drawn, 1);
  // Selector 2 draws the second pattern and goes back to 0.
  const Outcome o = run(near(0xB9F1, Scene{1, 2, 0x0100, 0x14B3, 6, 2}), Path::kTranslated);
  std::vector<uint16_t> second = filled();
  draw(second, 0x14B3, kPattern[1]);
  expect_vram(second);
  EXPECT_EQ(o.word(0x0079), 0);
}

TEST_F(Mode7ScreenTest, PatternAndSquareAgreeWithTheirListings) {
  EXPECT_EQ(within(differential(near(0xB9F1, Scene{1, 2, 0x0100, 0x0203, 6, 0})), 0xB9F1, 0xBA15).back(),
            0x85BA15u);
  // With the count at 3 nothing is drawn, so the path goes from the entry straight to the exit
  // block.
  EXPECT_EQ(within(differential(near(0xB9F1, Scene{1, 2, 0x0100, 0x0203, 3, 2})), 0xB9F1, 0xBA15),
            in_bank(0x85, {0xB9F1, 0xB9F1, 0xBA15}));
  // Every block yields for the first place; the other two yield at the
  // routine's own blocks after the square.
  for (int position = 0; position < 3; position++) {
    SCOPED_TRACE(position);
    // Counts tests at the routine's own blocks, since the name is checked first. The first 170 are
    // passed over: 2 for the entry and 12 rows of 14 blocks for the square. It has to restart at 0
    // for each position.
    int own_tests = 0;
    const YieldPick after_square = [&](int, const std::string &name) {
      return name.find("_BA16_") != std::string::npos && ++own_tests > 2 + 12 * 14;
    };
    const Case c = near(0xBA16, Scene{position, 0, 0x0400});
    const std::vector<uint32_t> r =
        position == 0 ? differential(c) : differential(c, {.pick = after_square});
    const std::vector<uint32_t> own = within(r, 0xBA16, 0xBA7F);
    ASSERT_GE(own.size(), 6u);
    EXPECT_EQ(std::vector<uint32_t>(own.end() - 4, own.end()), in_bank(0x85, {0xBA52, 0xBA61, 0xBA69, 0xBA7D}));
  }
}

TEST_F(Mode7ScreenTest, SquareFillsTheCellsAndWritesBothStringsEveryCall) {
  // A driver that calls it twice in a row: the same cells as once.
  ms::Op(*this, 0x85E100).jsr(0xBA16).jsr(0xBA16).bytes({0xDB});
  for (int calls : {1, 2}) {
    SCOPED_TRACE(calls);
    const Outcome o = run(Case{0x85E100, 0,
                               [](CpuState *cpu) {
                                 scene(cpu, Scene{1, 0, 0x0400});
                                 cpu->db = 0x85;
                               },
                               calls == 1 ? 0x85E103u : 0x85E106u},
                          Path::kTranslated);
    EXPECT_EQ(o.end, RunEnd::kAddress);
    std::vector<uint16_t> want = filled();
    square(want);
    draw(want, 0x060C, kPosition[1]);
    draw(want, 0x0707, kFixed);
    expect_vram(want);
    // The fixed string starts at $0707 and has two rows, giving $0707 + 2 x $80 = $0807. A second
    // call ends at the same value because the routine sets its start addresses anew.
    EXPECT_EQ(o.word(0x0070), 0x0807);
    EXPECT_EQ(o.word(0x007B), 2);
    EXPECT_EQ(o.cpu.m, 0);
    EXPECT_EQ(o.cpu.xflag, 0);
  }
}

TEST_F(Mode7ScreenTest, RowsWriteFromAAndAdvanceByARowEvenWhenEmpty) {
  // "31", an empty row, "41 42 43 44".
  const Rows rows = {{0x31}, {}, {0x41, 0x42, 0x43, 0x44}};
  cart.place(0x85A300, bytes_of(rows));
  const Outcome o = run(Case{0x85BA92, 2,
                             [](CpuState *cpu) {
                               scene(cpu, Scene{});
                               // Word $1F7E is row 62, column 126. The third row starts at $207E,
                               // so its last two tiles run on into $2080 and $2081, the start of
                               // the next tilemap line, without wrapping.
                               put16(0x0070, 0x1F7E);
                               put16(0x007B, 3);
                               cpu->db = 0x85;
                               cpu->m = 1;
                               cpu_mirrors_to_p(cpu);
                               // A whole 16-bit string address is passed in A although the
                               // accumulator is 8 bits wide on entry.
                               cpu->a = 0xA300;
                             }},
                        Path::kTranslated);
  std::vector<uint16_t> want = filled();
  draw(want, 0x1F7E, rows);
  expect_vram(want);
  EXPECT_EQ(o.word(0x0070), 0x1F7E + 3 * 0x80) << "the empty row still moves on";
  EXPECT_EQ(o.cpu.y, 3);
  // The three rows take 2 + 1 + 5 = 8 bytes with their terminators.
  EXPECT_EQ(o.cpu.x, 0xA300 + 8) << "one past the last terminator";
  EXPECT_EQ(o.cpu.m, 1);
  EXPECT_EQ(o.cpu.xflag, 0);
  EXPECT_EQ(g_ppu->vram_inc_on_high, 0) << "VMAIN $00";
}

TEST_F(Mode7ScreenTest, RowsAgreeWithTheirListing) {
  // Per row: $BA96, then $BAA5 and $BAAC for each tile, $BAA5 once more for the terminator and
  // $BAB3 to move on. The string has rows of two and three tiles, and $BAC7 is the exit.
  EXPECT_EQ(differential(Case{0x85BA92, 2,
                              [](CpuState *cpu) {
                                scene(cpu, Scene{});
                                put16(0x007B, 2);
                                cpu->db = 0x85;
                                cpu->m = 1;
                                cpu_mirrors_to_p(cpu);
                                cpu->a = kPositionAt[1];
                              }}),
            in_bank(0x85, {0xBA92, 0xBA92, 0xBA96, 0xBAA5, 0xBAAC, 0xBAA5, 0xBAAC, 0xBAA5, 0xBAB3, 0xBA96, 0xBAA5,
                           0xBAAC, 0xBAA5, 0xBAAC, 0xBAA5, 0xBAAC, 0xBAA5, 0xBAB3, 0xBAC7}));
}

// The selector grows by 2 and is reset when it equals 4. The test is for equality, so a start
// value of 4 goes on to 6. X keeps the value before the reset, and the flags are those of
// comparing it with 4.
TEST_F(Mode7ScreenTest, SelectorStepsZeroTwoZero) {
  const struct {
    uint16_t before, after, x;
    bool z, c;
  } cases[] = {{0, 2, 2, false, false}, {2, 0, 4, true, true}, {4, 6, 6, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.before);
    const Case k{0x85BA81, 2, [&](CpuState *cpu) {
                   put16(0x0079, c.before);
                   cpu->a = 0x1234;
                   cpu->y = 0x5678;
                 }};
    // The reset lies behind the exit block, so the path that stores 0 visits $BA8D and then goes
    // back to $BA8C.
    EXPECT_EQ(differential(k), in_bank(0x85, c.after == 0 ? std::vector<uint16_t>{0xBA81, 0xBA81, 0xBA8D, 0xBA8C}
                                                           : std::vector<uint16_t>{0xBA81, 0xBA81, 0xBA8C}));
    const Outcome o = run(k, Path::kTranslated);
    EXPECT_EQ(o.word(0x0079), c.after);
    EXPECT_EQ(o.cpu.x, c.x);
    EXPECT_EQ(o.cpu.a, 0x1234);
    EXPECT_EQ(o.cpu.y, 0x5678);
    EXPECT_EQ(o.cpu.z, c.z);
    EXPECT_EQ(o.cpu.c, c.c);
  }
}

}  // namespace
}  // namespace gamekit
