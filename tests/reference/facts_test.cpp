// How the differential tests compare facts and keep the reference's
// (differential.h): beam positions within the cartridge's tolerance,
// chosen behaviour left out, known differences reported and caught once
// mended, missing facts on either side, and the stored file's form.
#include <gtest/gtest.h>

#include <string>

#include "differential.h"

namespace reference {
namespace {

// The trailing 0 is the index of the line value, which makes the pair a beam position; value()
// passes -1 there and asks for hex, hence the "$7" in the messages below.
Fact beam(const char *name, int line, int dot) { return {name, {line, dot}, 0}; }
Fact value(const char *name, int v) { return {name, {v}, -1, true}; }

TEST(DifferentialFacts, CompareNamesWhatDiffersAndWhatIsMarked) {
  DiffCart cart;
  cart.name = "probe";
  cart.dots = 2;
  cart.chosen = {{"open.*", "register values without open-bus bits"}};
  cart.known = {{"late", "fires a line late"}, {"gone", "mended meanwhile"}};
  // One fact for each outcome: "near" is 2 dots off, just within cart.dots; "far" is beyond it;
  // "open.bus" differs but matches the chosen mark "open.*"; "late" differs under a known mark;
  // "gone" has a known mark yet agrees; the last is missing on the other side.
  const Facts reference = {beam("near", 100, 40), beam("far", 100, 40), value("open.bus", 0x21),
                           beam("late", 225, 130), value("gone", 1), value("only_theirs", 5)};
  const Facts ours = {beam("near", 100, 38), beam("far", 99, 339), value("open.bus", 0x00),
                      beam("late", 226, 130), value("gone", 1), value("only_ours", 7)};
  const Verdict v = compare(cart, ours, reference);
  ASSERT_EQ(v.unexpected.size(), 3u) << testing::PrintToString(v.unexpected);
  // The distance counts across lines of 341 dots: 100 * 341 + 40 = 34140 less 99 * 341 + 339 =
  // 34098 gives 42.
  EXPECT_EQ(v.unexpected[0], "far: ours line 99 dot 339, reference line 100 dot 40 (42 dots early)");
  EXPECT_EQ(v.unexpected[1], "only_ours: ours $7, the reference has no such fact");
  EXPECT_EQ(v.unexpected[2], "only_theirs: reference $5, ours has no such fact");
  ASSERT_EQ(v.known.size(), 1u);
  EXPECT_EQ(v.known[0], "late: ours line 226 dot 130, reference line 225 dot 130 (341 dots late) [known: fires a line late]");
  ASSERT_EQ(v.mended.size(), 1u);
  EXPECT_NE(v.mended[0].find("gone now agrees with the reference"), std::string::npos) << v.mended[0];

  const Verdict same = compare(cart, reference, reference);
  EXPECT_TRUE(same.unexpected.empty());
  EXPECT_TRUE(same.known.empty());
  // Both "late" and "gone" agree here; the chosen mark is not counted.
  EXPECT_EQ(same.mended.size(), 2u) << "every known mark, once nothing differs";
}

TEST(DifferentialFacts, TheStoredFileReadsBackWhatWasWritten) {
  const Facts facts = {beam("nmi.entry", 225, 34), value("ready", 0xA5), {"sample.0000", {-14121, 28223}}};
  const std::string text = write_fact_book({{"irq_entry", facts}, {"random.3", {value("ready", 0)}}});
  FactBook book;
  std::string error;
  ASSERT_TRUE(read_fact_book(text, &book, &error)) << error;
  ASSERT_EQ(book.size(), 2u);
  ASSERT_EQ(book["irq_entry"].size(), 3u);
  // Only names and values are compared, since a stored line holds the cartridge, the fact and its
  // values, not the beam index or the hex flag.
  for (size_t i = 0; i < facts.size(); i++) {
    EXPECT_EQ(book["irq_entry"][i].name, facts[i].name);
    EXPECT_EQ(book["irq_entry"][i].values, facts[i].values);
  }
  EXPECT_EQ(book["random.3"][0].values, std::vector<int64_t>{0});
  // Windows line ends too.
  ASSERT_TRUE(read_fact_book("# comment\r\ncart fact 1 -2\r\n", &book, &error)) << error;
  EXPECT_EQ(book["cart"][0].values, (std::vector<int64_t>{1, -2}));

  for (const char *bad : {"cart\n", "cart fact\n", "cart fact 1 x\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read_fact_book(std::string("# fine\n") + bad, &book, &error));
    EXPECT_EQ(error.rfind("line 2:", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace reference
