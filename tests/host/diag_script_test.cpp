// The diagnostic input script: syntax, buttons, intervals and limits.
#include <gtest/gtest.h>

#include <string>

#include "host/diag_script.h"

namespace {

// An entry gets this error when its text lacks the shape of a number or range, a colon and a name;
// it gets the other when the shape is right but a value is refused, such as a reversed range or an
// unknown button.
constexpr const char *kSyntax = "invalid diagnostic input";
constexpr const char *kInterval = "invalid diagnostic input interval";

}  // namespace

TEST(DiagScript, EntriesParseToIntervalsAndMasks) {
  struct Case {
    const char *text;
    int count;
    int32_t start, end;  // of the last entry
    uint32_t mask;       // of the last entry
  };
  // Player 2's bits lie twelve above player 1's: A is bit 8 and P2_A is bit 20. In the last row
  // start + 3 would overflow an int32_t, so the end stays at the largest frame number.
  const Case cases[] = {
      {"5:START", 1, 5, 8, 1u << 3},  // one frame form holds four frames
      {"10-20:P2_A", 1, 10, 20, 1u << 20},
      {"0:P1_B", 1, 0, 3, 1u << 0},
      {"7-7:R", 1, 7, 7, 1u << 11},
      {"1:Y,2:SELECT,3:UP,4:DOWN", 4, 4, 7, 1u << 5},
      {"1:LEFT,2:RIGHT,3:X,4:L", 4, 4, 7, 1u << 10},
      {"1:P2_RIGHT", 1, 1, 4, 1u << 19},
      {" 3: B", 1, 3, 6, 1u << 0},  // blanks before the number and the name are skipped
      {"2147483647:B", 1, 2147483647, 2147483647, 1u},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    DiagScript s;
    ASSERT_EQ(diag_script_parse(c.text, &s), nullptr);
    // This must stop the test on a mismatch, since the lines below index the array with count - 1.
    ASSERT_EQ(s.count, c.count);
    EXPECT_EQ(s.inputs[c.count - 1].start, c.start);
    EXPECT_EQ(s.inputs[c.count - 1].end, c.end);
    EXPECT_EQ(s.inputs[c.count - 1].mask, c.mask);
  }
}

TEST(DiagScript, ErrorsName) {
  struct Case {
    const char *text;
    const char *error;
  };
  // Button names are matched with their case. A leading minus is read as part of the number, so -1
  // has the right shape but a refused value, while a blank before the colon breaks the shape.
  const Case cases[] = {
      {"START", kSyntax},        {"5", kSyntax},           {"5-:A", kSyntax},       {"a-b:A", kSyntax},
      {"5:START,", kSyntax},     {",5:START", kSyntax},    {"", kSyntax},
      {"5:p2_a", kInterval},     {"5:start", kInterval},   {"5:p1_B", kInterval},   {"5:P3_A", kInterval},
      {"5:P2_", kInterval},      {"5:AB", kInterval},      {"-1:A", kInterval},     {"-3-4:A", kInterval},
      {"9-3:A", kInterval},      {"5:START,10:p2_a", kInterval}, {"3 :B", kSyntax},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    DiagScript s;
    EXPECT_STREQ(diag_script_parse(c.text, &s), c.error);
    // The count is zero even when an earlier entry was good, as in 5:START,10:p2_a.
    EXPECT_EQ(s.count, 0);
  }
}

TEST(DiagScript, SixtyFourEntriesFitAndTheSixtyFifthDoesNot) {
  std::string text;
  for (int i = 0; i < 64; i++) text += (i ? "," : "") + std::to_string(i) + ":A";
  DiagScript s;
  ASSERT_EQ(diag_script_parse(text.c_str(), &s), nullptr);
  EXPECT_EQ(s.count, 64);
  text += ",64:A";
  // An entry too many is reported with the interval text; there is no message of its own.
  EXPECT_STREQ(diag_script_parse(text.c_str(), &s), kInterval);
}

TEST(DiagScript, LengthLimitIs2047Characters) {
  std::string text = "1:A";
  text.resize(2047, ' ');  // trailing blanks after the name are ignored
  DiagScript s;
  EXPECT_EQ(diag_script_parse(text.c_str(), &s), nullptr);
  text += " ";
  EXPECT_STREQ(diag_script_parse(text.c_str(), &s), "diagnostic script too long");
}

TEST(DiagScript, MaskIsTheUnionOfEntriesHoldingTheFrame) {
  DiagScript s;
  ASSERT_EQ(diag_script_parse("5:START,7-9:P2_B,8:A", &s), nullptr);
  struct Case {
    int64_t frame;
    uint32_t mask;
  };
  // Both ends of an interval count: 5:START holds 5 to 8 and 8:A holds 8 to 11, so frame 8 has all
  // three buttons and frame 12 none.
  const Case cases[] = {{4, 0},
                        {5, 1u << 3},
                        {6, 1u << 3},
                        {7, 1u << 3 | 1u << 12},
                        {8, 1u << 3 | 1u << 12 | 1u << 8},
                        {9, 1u << 12 | 1u << 8},
                        {11, 1u << 8},
                        {12, 0}};
  for (const Case &c : cases) EXPECT_EQ(diag_script_mask(&s, c.frame), c.mask) << "frame " << c.frame;
}
