// The sprite-buffer helpers of bank $05/$85 ($B940, $B945, $B94A, $B999,
// $B9AC, $B9BB, $B9D2): against the listings (with a yield at every
// deadline test) and by the buffer bytes and registers they leave.
#include <gtest/gtest.h>

#include "game/sprites/object_sprites.h"
#include "runtime/cpu_state.h"
#include "tests/game/sprite_listings.h"

namespace gamekit {
namespace {

// Runs each sprite-buffer helper twice over: once as a differential comparison, whose list of
// resume addresses shows the path taken, and once on the translated path alone, to read the final
// registers and RAM. The fixture puts small images and coordinate lists in bank $85, and its case
// builder paints the buffer with a marker byte before each test sets its own registers. The tests
// go from the two pointer steps up to the loops that use them. Every loop also gets input that
// ends at once, which must leave the buffer and both pointers unchanged.
constexpr uint16_t kImage = 0x9000;
constexpr uint16_t kEmptyImage = 0x9020;
constexpr uint16_t kList = 0x9100;
constexpr uint16_t kEmptyList = 0x9140;

// Sets both width flags, then refreshes the packed status register, so that the separate flags and
// P do not disagree about the widths.
void widths(CpuState *cpu, int m, int x) {
  cpu->m = (uint8_t)m;
  cpu->xflag = (uint8_t)x;
  cpu_mirrors_to_p(cpu);
}

class OamUtilsTest : public GameKitTest {
 protected:
  void SetUp() override {
    sp::place_oam_utils(*this);
    // Zero and $FFFE sit just before the $FFFF end mark, to show that neither of them ends a copy.
    words(kImage, {0x1234, 0xABCD, 0x0000, 0xFFFE, 0xFFFF});
    // The word after the end mark would show up in the buffer if the copy ran past it.
    words(kEmptyImage, {0xFFFF, 0x1111});
    // Each record takes four bytes, and the passes use the first two, X then Y. The $99 filler
    // matches no expected result.
    cart.place(0x850000 | kList, {0x08, 0x20, 0x99, 0x99, 0x50, 0x10, 0x99, 0x99, 0x00, 0xFF, 0x99, 0x99, 0xFF, 0x30,
                       0x99, 0x99});
    cart.place(0x850000 | kEmptyList, {0xFF, 0xFF, 0x00, 0x00});
  }
  void words(uint16_t at, std::initializer_list<uint16_t> ws) {
    std::vector<uint8_t> b;
    for (uint16_t w : ws) b.push_back((uint8_t)w), b.push_back((uint8_t)(w >> 8));
    cart.place(0x850000 | at, b);
  }
  // The marker $55 makes untouched bytes recognisable. The range holds 128 entries of four bytes
  // ($0200-$03FF) and then 32 bytes with two bits per entry ($0400-$041F).
  static void buffer() {
    for (uint16_t a = 0x0200; a < 0x0420; a++) put8(a, 0x55);
  }
  // The buffer is painted before the test's own setup runs, so a test can still preset single
  // buffer bytes. The data bank follows the routine's bank, so the tables in bank $85 are read by
  // cases for $85 routines.
  static Case at(uint32_t routine, std::function<void(CpuState *)> more) {
    return Case{routine, 2, [=](CpuState *cpu) {
                  buffer();
                  cpu->db = (uint8_t)(routine >> 16);
                  more(cpu);
                }};
  }
  // The allowed store window is built from the routine's own bank, since the data bank in these
  // cases is that same bank.
  std::vector<uint32_t> check(const Case &c) {
    const uint32_t bank = c.routine & 0xFF0000;
    return differential(c, {.wide_index = {.writes = sp::stores_into({{bank | 0x0200, bank | 0x0420}})}});
  }
};

// Each step adds 4 to one index register, and the index width decides the wrap: $FE becomes $02
// with 8-bit indexes, while $01FE becomes $0202 with 16-bit ones. The absence of dispatch events
// shows that the translation served those widths itself.
TEST_F(OamUtilsTest, EntryStepsAtEveryWidthTheyServe) {
  struct Row {
    uint32_t routine;
    int m, x;
    uint16_t x_in, y_in, x_out, y_out;
  };
  const Row rows[] = {
      {0x05B940, 1, 1, 0xFE, 0x10, 0x02, 0x10},     {0x85B940, 0, 0, 0x01FE, 0x10, 0x0202, 0x10},
      {0x85B940, 1, 0, 0xFFFE, 0x10, 0x0002, 0x10}, {0x05B945, 0, 0, 0x10, 0x00FE, 0x10, 0x0102},
      {0x05B945, 1, 1, 0x10, 0xFD, 0x10, 0x01},     {0x85B945, 0, 0, 0x10, 0x0200, 0x10, 0x0204},
      {0x85B945, 1, 0, 0x10, 0x7FFE, 0x10, 0x8002},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.routine << " M" << r.m << "X" << r.x);
    const Case c = at(r.routine, [=](CpuState *cpu) {
      widths(cpu, r.m, r.x);
      cpu->x = r.x_in;
      cpu->y = r.y_in;
    });
    EXPECT_EQ(differential(c), std::vector<uint32_t>({r.routine, r.routine}));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.cpu.x, r.x_out);
    EXPECT_EQ(o.cpu.y, r.y_out);
    EXPECT_TRUE(o.of(Ev::kDispatch).empty());
  }
}

TEST_F(OamUtilsTest, AliasesRunTheirModesAndHandTheRestToTheInterpreter) {
  struct Row {
    KorvexRoutine alias;
    uint32_t pc;
    int m, x;
    bool native;
  };
  const Row rows[] = {
      {bank_05_B940, 0x05B940, 1, 1, true},  {bank_05_B940, 0x05B940, 0, 0, false},
      {bank_85_B940, 0x85B940, 1, 0, true},  {bank_85_B940, 0x85B940, 0, 1, false},
      {bank_05_B945, 0x05B945, 0, 0, true},  {bank_05_B945, 0x05B945, 1, 0, false},
      {bank_85_B945, 0x85B945, 0, 0, true},  {bank_85_B94A, 0x85B94A, 0, 0, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.pc << " M" << r.m << "X" << r.x);
    boot((uint8_t)(r.pc >> 16));
    // A fatal failure inside a helper only leaves that helper, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    kit_reset();
    widths(&g_cpu, r.m, r.x);
    g_cpu.x = 0x10;
    g_cpu.y = 0x20;
    push16_frame(kDriverAddr);
    g_cpu.host_return_valid = 2;
    g_kit.stops = {r.pc};
    g_kit.log = true;
    EXPECT_EQ(r.alias(&g_cpu), 0u);
    g_kit.log = false;
    // A dispatch event for the alias's own address marks the fallback. The pointer results below
    // are checked for native rows only.
    bool dispatched = false;
    for (const Event &e : g_kit.events) dispatched |= e.kind == Ev::kDispatch && e.addr == r.pc;
    EXPECT_EQ(dispatched, !r.native);
    if (r.native && (r.pc & 0xFFFF) == 0xB940) {
      EXPECT_EQ(g_cpu.x, 0x14);
    }
    if (r.native && (r.pc & 0xFFFF) == 0xB945) {
      EXPECT_EQ(g_cpu.y, 0x24);
    }
  }
}

// The toggle flips one bit and moves the sprite only when that bit was clear. For offset $1FC the
// byte is $0400 + $1F, n AND 3 is 3 and the mask is $40, so $FF becomes $BF and the X byte keeps
// its $55.
TEST_F(OamUtilsTest, HighBitToggle) {
  struct Row {
    const char *what;
    uint16_t offset;
    uint8_t high_in, park;
    uint8_t high_out, x_byte;
    std::vector<uint16_t> resumes;
  };
  // Entry 5 (offset $14): group 1, n AND 3 = 1, mask $04.
  const Row rows[] = {
      {"clear bit, dp $96 = 0", 0x14, 0x00, 0, 0x04, 0xF0, {0xB94A, 0xB94A, 0xB964, 0xB97E, 0xB98B}},
      {"clear bit, dp $96 = 2", 0x14, 0x11, 2, 0x15, 0x08, {0xB94A, 0xB94A, 0xB964, 0xB972, 0xB986, 0xB98B}},
      {"clear bit, dp $96 = 7", 0x14, 0xFB, 7, 0xFF, 0xFF, {0xB94A, 0xB94A, 0xB964, 0xB972, 0xB976, 0xB98B}},
      {"set bit", 0x14, 0x05, 0, 0x01, 0x55, {0xB94A, 0xB94A, 0xB98C, 0xB98B}},
      {"entry 0", 0x00, 0x00, 2, 0x01, 0x08, {0xB94A, 0xB94A, 0xB964, 0xB972, 0xB986, 0xB98B}},
      {"entry 127", 0x1FC, 0xFF, 0, 0xBF, 0x55, {0xB94A, 0xB94A, 0xB98C, 0xB98B}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    const Case c = at(0x85B94A, [=](CpuState *cpu) {
      widths(cpu, 1, 0);
      // Sixteen entries' worth of offset ($10 per four entries) share one high byte, hence the
      // shift by 4.
      put8(0x0400 + (r.offset >> 4), r.high_in);
      put8(0x0096, r.park);
      cpu->x = r.offset;
      // An unrelated value, so that the small Y expected afterwards must come from the routine.
      cpu->y = 0x1234;
    });
    EXPECT_EQ(check(c), in_bank(0x85, r.resumes));
    const Outcome o = run(c, Path::kTranslated);
    EXPECT_EQ(o.ram[0x0400 + (r.offset >> 4)], r.high_out);
    EXPECT_EQ(o.ram[0x0200 + r.offset], r.x_byte);
    EXPECT_EQ(o.ram[0x0201 + r.offset], 0x55);
    EXPECT_EQ(o.cpu.x, r.offset);
    EXPECT_EQ(o.cpu.y, (r.offset >> 2) & 3);
    EXPECT_EQ(o.cpu.m, 1);
  }
}

TEST_F(OamUtilsTest, ImageCopyUpToTheTerminator) {
  const Case c = at(0x85B999, [](CpuState *cpu) {
    cpu->x = kImage;
    cpu->y = 0x0010;
  });
  // Four visits to $B9A1 match the four words copied; the fifth test at $B999 meets the end mark
  // and leaves through $B9AB.
  EXPECT_EQ(check(c), in_bank(0x85, {0xB999, 0xB999, 0xB9A1, 0xB999, 0xB9A1, 0xB999, 0xB9A1, 0xB999, 0xB9A1,
                                      0xB999, 0xB9AB}));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.word(0x0210), 0x1234);
  EXPECT_EQ(o.word(0x0212), 0xABCD);
  EXPECT_EQ(o.word(0x0214), 0x0000);
  EXPECT_EQ(o.word(0x0216), 0xFFFE);
  EXPECT_EQ(o.word(0x0218), 0x5555) << "the terminator is not copied";
  // Both pointers move 2 per copied word and stop on the end mark, not after it.
  EXPECT_EQ(o.cpu.x, kImage + 8);
  EXPECT_EQ(o.cpu.y, 0x0018);

  const Case empty = at(0x85B999, [](CpuState *cpu) {
    cpu->x = kEmptyImage;
    cpu->y = 0x0010;
  });
  const Outcome e = run(empty, Path::kTranslated);
  for (uint16_t a = 0x0200; a < 0x0420; a++) ASSERT_EQ(e.ram[a], 0x55);
  EXPECT_EQ(e.cpu.x, kEmptyImage);
  EXPECT_EQ(e.cpu.y, 0x0010);
}

TEST_F(OamUtilsTest, PlacementRelativeToTheOrigin) {
  // Records (X, Y): ($08, $20), ($50, $10), ($00, $FF), ($FF, $30): the X
  // pass stops at the fourth, the Y pass at the third.
  const Case c = at(0x85B9AC, [](CpuState *cpu) {
    put8(0x0060, 0x10);
    put8(0x0061, 0x04);
    cpu->x = kList;
    cpu->y = 0x0008;
  });
  const std::vector<uint32_t> got = check(c);
  EXPECT_EQ(got.front(), 0x85B9ACu);
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.ram[0x0208], 0xF8) << "$08 - $10 wraps";
  EXPECT_EQ(o.ram[0x020C], 0x40);
  EXPECT_EQ(o.ram[0x0210], 0xF0);
  EXPECT_EQ(o.ram[0x0214], 0x55);
  EXPECT_EQ(o.ram[0x0209], 0x1C);
  EXPECT_EQ(o.ram[0x020D], 0x0C);
  EXPECT_EQ(o.ram[0x0211], 0x55);
  // The X pass covers three records and the Y pass two, so an end at +8 shows that the second pass
  // started again from the head of the list.
  EXPECT_EQ(o.cpu.x, kList + 8) << "as the Y pass leaves it";
  EXPECT_EQ(o.cpu.y, 0x0010);
  EXPECT_EQ(o.cpu.m, 0);
  EXPECT_EQ(o.cpu.s, 0x01F0);
}

TEST_F(OamUtilsTest, EachPassAlone) {
  struct Row {
    uint32_t routine;
    std::vector<uint16_t> resumes;
  };
  const std::vector<uint16_t> x_pass = {0xB9BB, 0xB9BB, 0xB9C2, 0xB940, 0xB940, 0xB9CB, 0xB945, 0xB945, 0xB9CE};
  std::vector<uint16_t> xs;
  // The doubled first address belongs to the entry alone, so later rounds skip one element. Three
  // records give 9 + 8 + 8 addresses, and the final end test adds two more.
  for (int i = 0; i < 3; i++) xs.insert(xs.end(), x_pass.begin() + (i ? 1 : 0), x_pass.end());
  xs.push_back(0xB9BB);
  xs.push_back(0xB9D1);
  const Case c = at(0x85B9BB, [](CpuState *cpu) {
    widths(cpu, 1, 0);
    put8(0x0060, 0x10);
    cpu->x = kList;
    cpu->y = 0x0000;
  });
  EXPECT_EQ(check(c), in_bank(0x85, xs));
  const Outcome o = run(c, Path::kTranslated);
  EXPECT_EQ(o.ram[0x0200], 0xF8);
  EXPECT_EQ(o.ram[0x0201], 0x55);
  // Three records of four bytes move both pointers by 12, and the $FF record is not stepped over.
  EXPECT_EQ(o.cpu.x, kList + 12);
  EXPECT_EQ(o.cpu.y, 12);

  for (uint32_t routine : {0x85B9BBu, 0x85B9D2u, 0x85B9ACu}) {
    SCOPED_TRACE(routine);
    const Case e = at(routine, [routine](CpuState *cpu) {
      // The single passes are entered with 8-bit A and 16-bit indexes; the combined routine keeps
      // the widths the case starts with.
      if (routine != 0x85B9AC) widths(cpu, 1, 0);
      cpu->x = kEmptyList;
      cpu->y = 0x0020;
    });
    check(e);
    const Outcome n = run(e, Path::kTranslated);
    for (uint16_t a = 0x0200; a < 0x0420; a++) ASSERT_EQ(n.ram[a], 0x55);
    EXPECT_EQ(n.cpu.x, kEmptyList);
    EXPECT_EQ(n.cpu.y, 0x0020);
  }
}

}  // namespace
}  // namespace gamekit
