// The Mode 7 matrix HDMA pointers: the rows of a rotating view's angle,
// the line tables, and the dispatch on both views' mode words, against
// their listings and against the row arithmetic.
#include <gtest/gtest.h>

#include "game/course/mode7_pointers.h"
#include "tests/game/angle_listings.h"
#include "tests/game/asset_listings_g5.h"

namespace gamekit {
namespace {

using namespace angles;

constexpr uint8_t kFill = 0xEE;  // every byte of the four HDMA tables before a run

uint16_t fold(uint8_t v) { return v < 0x80 ? v : (uint8_t)(v ^ 0xFF); }

// The four data addresses of one view (offset 4 or 10 of each table).
std::array<uint16_t, 4> entries(const Outcome &o, uint16_t offset) {
  return {o.word((uint16_t)(0x0640 + offset)), o.word((uint16_t)(0x064D + offset)),
          o.word((uint16_t)(0x065A + offset)), o.word((uint16_t)(0x0667 + offset))};
}

// The table bytes outside the given entries still hold the fill.
void expect_rest_untouched(const Outcome &o, std::initializer_list<uint16_t> offsets) {
  for (uint16_t t = 0; t < 4; t++) {
    for (uint16_t b = 0; b < 13; b++) {
      bool mine = false;
      for (uint16_t off : offsets) mine |= b == off || b == off + 1;
      if (!mine) {
        EXPECT_EQ(o.ram[0x0640 + 13 * t + b], kFill) << "table " << t << " byte " << b;
      }
    }
  }
}

class Mode7PointersTest : public GameKitTest {
 protected:
  void SetUp() override { place_mode7_pointers(*this); }

  static Case pointer_case(uint32_t routine, int call, uint16_t a4, uint16_t a6, uint8_t k0, uint8_t k1) {
    return Case{routine, call, [=](CpuState *cpu) {
                  for (uint16_t i = 0; i < 52; i++) put8(0x0640 + i, kFill);
                  put16(0xA4, a4);
                  put16(0xA6, a6);
                  put16(0x94, (uint16_t)(k0 << 8 | 0x11));
                  put16(0x96, (uint16_t)(k1 << 8 | 0x22));
                  cpu->db = 0x81;
                  g_memsel = 1;
                }};
  }

  // The stores of $FA84 (absolute,X with 16-bit X) are charged by their
  // data-sheet count; the kit's interpreter charges them one cycle more.
  std::vector<uint32_t> check(const Case &c) {
    auto line_stores = [](const Event &e) {
      const bool mine = e.name && (strcmp(e.name, "bank_81_FA7C_M0X0") == 0 || strcmp(e.name, "bank_81_FA81_M0X0") == 0);
      return mine && e.addr >= 0x810640 && e.addr < 0x810674;
    };
    return differential(c, {.wide_index = {.writes = line_stores, .bank = 0x81}});
  }
};

// Row fold(k) of the first-result table for A, of the fourth-result table
// for D; B from the fourth-result row of fold(k + $40), C from the
// first-result row of fold(k - $40).
TEST_F(Mode7PointersTest, RotatingViewPointsAtTheRowsOfItsAngle) {
  struct Row {
    uint8_t k;
    std::array<uint16_t, 4> want;  // $0644/$0651/$065E/$066B (first view)
  };
  const Row rows[] = {
      {0x00, {0x4000, 0xD000, 0x6F40, 0xA000}},
      {0x80, {0x9F40, 0xCF40, 0x7000, 0xFF40}},
      {0xFF, {0x4000, 0xCF40, 0x7000, 0xA000}},
      {0x40, {0x7000, 0xFF40, 0x4000, 0xD000}},
      {0x3F, {0x6F40, 0xFF40, 0x4000, 0xCF40}},
      {0xC1, {0x6E80, 0xA0C0, 0x9E80, 0xCE80}},
  };
  for (const Row &r : rows) {
    for (uint16_t view : {0, 1}) {
      SCOPED_TRACE(testing::Message() << std::hex << "k $" << (int)r.k << " view " << view);
      const uint32_t routine = view ? 0x81FAF6 : 0x81FA9D;
      const uint8_t other = (uint8_t)(r.k + 0x37);  // the other view's angle must not be used
      const Case c = pointer_case(routine, 2, 0, 0, view ? other : r.k, view ? r.k : other);
      EXPECT_EQ(differential(c), std::vector<uint32_t>({routine, routine}));
      const Outcome out = run(c, Path::kTranslated);
      const uint16_t offset = view ? 10 : 4;
      EXPECT_EQ(entries(out, offset), r.want);
      // The same from the fold, for the record.
      EXPECT_EQ(r.want[0], 0x4000 + 192 * fold(r.k));
      EXPECT_EQ(r.want[1], 0xA000 + 192 * fold((uint8_t)(r.k + 0x40)));
      EXPECT_EQ(r.want[2], 0x4000 + 192 * fold((uint8_t)(r.k - 0x40)));
      EXPECT_EQ(r.want[3], 0xA000 + 192 * fold(r.k));
      expect_rest_untouched(out, {offset});
      EXPECT_EQ(out.cpu.x, fold((uint8_t)(r.k + 0x40)));
      EXPECT_EQ(out.cpu.y, fold((uint8_t)(r.k - 0x40)));
      EXPECT_EQ(out.cpu.m, 0);
      EXPECT_EQ(out.cpu.xflag, 0);
      EXPECT_EQ(out.word(0x90), 0x4000);
      EXPECT_EQ(out.word(0x46), 0xA000);
    }
  }
}

TEST_F(Mode7PointersTest, LineTableModePointsBothViewsAtTheLineTables) {
  const std::array<uint16_t, 4> lines = {0x3C80, 0x3D60, 0x3E40, 0x3F20};
  for (uint32_t routine : {0x81FA7Cu, 0x81FA81u}) {
    SCOPED_TRACE(testing::Message() << std::hex << "$" << routine);
    const Case c = pointer_case(routine, 2, 0, 0, 0x12, 0x34);
    EXPECT_EQ(check(c), std::vector<uint32_t>({routine, routine}));
    const Outcome out = run(c, Path::kTranslated);
    const uint16_t offset = routine == 0x81FA7C ? 4 : 10;
    EXPECT_EQ(entries(out, offset), lines);
    expect_rest_untouched(out, {offset});
    EXPECT_EQ(out.cpu.x, offset);
  }
}

// $FA61 by ($A4, $A6): the first dispatch serves modes 0-14 (8-14 write
// the second view's entries), the second modes 0-6; every write of a
// view's entries is made by the routine its mode selects.
TEST_F(Mode7PointersTest, FarEntryDispatchesOnBothModeWords) {
  const uint8_t k0 = 0x80, k1 = 0x00;
  const std::array<uint16_t, 4> lines = {0x3C80, 0x3D60, 0x3E40, 0x3F20};
  const std::array<uint16_t, 4> rows0 = {0x9F40, 0xCF40, 0x7000, 0xFF40};  // k = $80
  const std::array<uint16_t, 4> rows1 = {0x4000, 0xD000, 0x6F40, 0xA000};  // k = 0
  const std::array<uint16_t, 4> untouched = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
  struct Row {
    uint16_t a4, a6;
    std::array<uint16_t, 4> first, second;
    int second_view_writes;  // stores to $064A
  };
  const Row rows[] = {
      {0, 0, rows0, rows1, 1},      {2, 4, rows0, rows1, 1},      {6, 6, lines, lines, 1},
      {4, 6, rows0, lines, 1},      {8, 2, untouched, rows1, 2},  {14, 0, untouched, rows1, 2},
      {12, 6, untouched, lines, 2}, {6, 0, lines, rows1, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "$A4 " << r.a4 << " $A6 " << r.a6);
    const Case c = pointer_case(0x81FA61, 3, r.a4, r.a6, k0, k1);
    const std::vector<uint32_t> resumes = check(c);
    ASSERT_FALSE(resumes.empty());
    EXPECT_EQ(resumes[0], 0x81FA61u);
    const Outcome out = run(c, Path::kTranslated);
    EXPECT_EQ(entries(out, 4), r.first);
    EXPECT_EQ(entries(out, 10), r.second);
    int writes = 0;
    for (const Event &e : out.writes()) writes += e.addr == 0x81064A;
    EXPECT_EQ(writes, r.second_view_writes);
    EXPECT_TRUE(out.of(Ev::kCall).empty()) << "a listed mode went to the interpreter";
  }
}

// Modes past the compiled entries take the cartridge table's word: here
// the table runs on into the code at $FA7C (LDX #$0004: the word $04A2),
// so both dispatches call $81:04A2, low RAM, in the interpreter.
TEST_F(Mode7PointersTest, OtherModesRunTheCartridgeTablesRoutine) {
  struct Row {
    uint16_t a4, a6;
    int calls;
  };
  for (const Row &r : {Row{16, 0, 1}, Row{0, 8, 1}, Row{16, 8, 2}}) {
    SCOPED_TRACE(testing::Message() << "$A4 " << r.a4 << " $A6 " << r.a6);
    Case c = pointer_case(0x81FA61, 3, r.a4, r.a6, 0x10, 0x20);
    const auto base = c.setup;
    c.setup = [=](CpuState *cpu) {
      base(cpu);
      // $04A2: INC $0F00; RTS
      const uint8_t code[4] = {0xEE, 0x00, 0x0F, 0x60};
      for (int i = 0; i < 4; i++) put8((uint32_t)(0x04A2 + i), code[i]);
      put16(0x0F00, 0);
    };
    check(c);
    const Outcome out = run(c, Path::kTranslated);
    EXPECT_EQ(out.word(0x0F00), r.calls);
    const std::vector<Event> calls = out.of(Ev::kCall);
    ASSERT_EQ(calls.size(), (size_t)r.calls);
    for (const Event &e : calls) EXPECT_EQ(e.addr, 0x8104A2u);
  }
}

}  // namespace
}  // namespace gamekit
