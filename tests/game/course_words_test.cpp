// The course words and their table indexes: against their listings (with a
// yield at every block) and by the words and indexes they give.
#include <gtest/gtest.h>

#include "game/mode_setup/course_words.h"
#include "tests/game/listings_g6.h"

namespace gamekit {
namespace {

// Course words by row and column (20 bytes), then the course-variant words
// by course (24 bytes): each byte differs from the next, so a word read
// that kept its high byte would show.
std::vector<uint8_t> course_table() {
  std::vector<uint8_t> t;
  for (int i = 0; i < 20; i++) t.push_back((uint8_t)(0x40 + 7 * i));
  return t;
}
std::vector<uint8_t> variant_table() {
  std::vector<uint8_t> t;
  for (int i = 0; i < 24; i++) t.push_back((uint8_t)(0x80 | (2 * i + 1)));
  return t;
}

class CourseWordsTest : public GameKitTest {
 protected:
  void SetUp() override { g6::place_course_words(*this, course_table(), variant_table()); }
};

// A near call in bank `bank` with its own data bank, Y and the decimal flag
// as given.
Case near(uint8_t bank, uint16_t routine, std::function<void()> words, bool decimal = false) {
  return Case{(uint32_t)bank << 16 | routine, 2, [=](CpuState *cpu) {
                words();
                cpu->db = bank;
                cpu->y = 0x5A5A;
                cpu->dflag = decimal;
                cpu_mirrors_to_p(cpu);
              }};
}

auto choice(uint16_t row, uint16_t column) {
  return [=] {
    put16(0x0150, row);
    put16(0x0152, column);
  };
}
auto course(uint16_t c) {
  return [=] { put16(0x0124, c); };
}
auto variant(uint16_t v) {
  return [=] { put16(0x0126, v); };
}

TEST_F(CourseWordsTest, AgreeWithTheirListings) {
  for (uint8_t bank : {0x01, 0x81}) {
    SCOPED_TRACE(testing::Message() << "bank $" << std::hex << (int)bank);
    auto once = [&](uint16_t r) { return in_bank(bank, {r, r}); };
    for (auto words : {choice(0, 0), choice(3, 4), choice(0x3334, 0x0010) /* 5 x row carries */})
      EXPECT_EQ(differential(near(bank, 0xEC47, words)), once(0xEC47));
    // $EC1B + X past the page and past the bank's end.
    EXPECT_EQ(differential(near(bank, 0xEC47, choice(0, 0x00F0))), once(0xEC47));
    EXPECT_EQ(differential(near(bank, 0xEC47, choice(0, 0x2000))), once(0xEC47));
    EXPECT_EQ(differential(near(bank, 0xEC5E, course(23))), once(0xEC5E));
    EXPECT_EQ(differential(near(bank, 0xE64A, course(23))), once(0xE64A));
    EXPECT_EQ(differential(near(bank, 0xE84C, variant(14))), once(0xE84C));
    // The additions follow the decimal flag.
    EXPECT_EQ(differential(near(bank, 0xE64A, course(0x0019), true)), once(0xE64A));
    EXPECT_EQ(differential(near(bank, 0xE84C, variant(0x0018), true)), once(0xE84C));
  }
}

TEST_F(CourseWordsTest, CourseWordIsTheTableByteOfTheChoice) {
  struct Row {
    uint16_t row, column;
    uint16_t x;  // 5 x row + column
  };
  const Row rows[] = {{0, 0, 0}, {0, 4, 4}, {1, 0, 5}, {2, 3, 13}, {3, 4, 19}};
  const std::vector<uint8_t> t = course_table();
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << r.row << ", column " << r.column);
    const Outcome o = run(near(0x81, 0xEC47, choice(r.row, r.column)), Path::kTranslated);
    EXPECT_EQ(o.word(0x0124), t[r.x]);
    EXPECT_EQ(o.cpu.a, t[r.x]);
    EXPECT_EQ(o.cpu.x, r.x);
  }
  // 5 x $3334 passes $FFFF: its carry joins the column.
  const Outcome c = run(near(0x01, 0xEC47, choice(0x3334, 0x0001)), Path::kTranslated);
  EXPECT_EQ(c.cpu.x, 0x0006);
  EXPECT_EQ(c.word(0x0124), t[6]);
  // $EC1B + $2000 lies in the next bank, in low work RAM.
  const Outcome w = run(near(0x01, 0xEC47, [] {
                          choice(0, 0x2000)();
                          put16(0x0C1B, 0x9933);
                        }),
                        Path::kTranslated);
  EXPECT_EQ(w.word(0x0124), 0x0033);
}

TEST_F(CourseWordsTest, VariantWordIsTheTableByteOfTheCourse) {
  const std::vector<uint8_t> t = variant_table();
  for (uint16_t c : {0, 1, 22, 23}) {
    SCOPED_TRACE(c);
    const Outcome o = run(near(0x01, 0xEC5E, course(c)), Path::kTranslated);
    EXPECT_EQ(o.word(0x0126), t[c]);
    EXPECT_EQ(o.cpu.a, t[c]);
    EXPECT_EQ(o.cpu.x, c);
  }
}

TEST_F(CourseWordsTest, IndexesOfThreeByteEntries) {
  struct Row {
    const char *what;
    uint16_t routine, word, index;
  };
  const Row rows[] = {
      {"course 0", 0xE64A, 0, 0},          {"course 23", 0xE64A, 23, 69},
      {"course $5555", 0xE64A, 0x5555, 0xFFFF},
      {"variant 0", 0xE84C, 0, 0},         {"variant 14", 0xE84C, 14, 21},
      {"odd variant 3", 0xE84C, 3, 4},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    for (uint8_t db : {0x80, 0x7E}) {  // any bank with low work RAM in view
      const Case c{0x810000u | r.routine, 2, [=](CpuState *cpu) {
                     put16(r.routine == 0xE64A ? 0x0124 : 0x0126, r.word);
                     cpu->db = db;
                     cpu->y = 0x5A5A;
                   }};
      const Outcome o = run(c, Path::kTranslated);
      EXPECT_EQ(o.cpu.x, r.index);
      EXPECT_EQ(o.cpu.a, r.index);
      EXPECT_EQ(o.cpu.z, r.index == 0);
      EXPECT_EQ(o.cpu.n, r.index >> 15);
      EXPECT_EQ(o.cpu.y, 0x5A5A);
      EXPECT_EQ(o.cpu.db, db);
      EXPECT_EQ(o.cpu.s, 0x01F0);
      for (const Event &e : o.writes()) EXPECT_GE((uint16_t)e.addr, 0x01E0) << "not a stack write: " << describe(e);
    }
  }
}

}  // namespace
}  // namespace gamekit
