// The game's dispatch table: sorted, unique, well-formed rows; exactly the
// interpreter-only entry points as rows without bodies; and, once every
// translated routine has landed, the complete table's counts.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "game/korvex_dispatch.h"

namespace {

// Checks the rows of g_dispatch_table, each a 24-bit address with four body slots, one per
// variant. The first test pins the order and the fixed fields, the second compares the rows that
// have no body with this list, and the third compares totals once the table is full. The list must
// stay in ascending order, because it is compared element by element with addresses gathered in
// table order.
const std::vector<uint32_t> kInterpreterOnly = {
    0x008000, 0x00801F, 0x0080BA, 0x0081E9, 0x00828F, 0x0082FA, 0x00833D, 0x008353, 0x008369, 0x00837F, 0x00853D,
    0x008ABB, 0x008AE9, 0x008B8A, 0x00FF85, 0x00FF8A, 0x01E067, 0x01E0AD, 0x01E13E, 0x01E19E, 0x01E1C9, 0x01E1D0,
    0x01E1D6, 0x01E1F6, 0x01E1FC, 0x01E20F, 0x01E22B, 0x01E258, 0x01E2CC, 0x01E34F, 0x01E388, 0x01E390, 0x01E398,
    0x01F818, 0x058000, 0x058045, 0x058061, 0x058077, 0x058080, 0x0580A5, 0x05821C, 0x058602, 0x058718, 0x058865,
    0x0589E2, 0x0589EF, 0x05F029, 0x808000, 0x80801F, 0x80803A, 0x8081E9, 0x80828F, 0x8082FA, 0x80833D, 0x808353,
    0x808369, 0x80837F, 0x808ABB, 0x808AE9, 0x808B8A, 0x81BF93, 0x81E067, 0x81E0AD, 0x81E13E, 0x81E19E, 0x81E1C9,
    0x81E1D0, 0x81E1D6, 0x81E1F6, 0x81E1FC, 0x81E20F, 0x81E22B, 0x81E258, 0x81E2CC, 0x81E34F, 0x81E388, 0x81E390,
    0x81E398, 0x81F7D3, 0x81F818, 0x81F82A, 0x84EA17, 0x84ECC0, 0x84EEEB, 0x858000, 0x858045, 0x858061, 0x858077,
    0x858080, 0x8580A5, 0x85821C, 0x858602, 0x858865, 0x8589E2, 0x8589EF, 0x859809, 0x859920, 0x859992, 0x859ABD,
    0x85A65A, 0x85AEB9, 0x85AED5, 0x85AF52, 0x85B4E5, 0x85B51A, 0x85BD63, 0x85C33E, 0x85DAAA, 0x85F029,
};

// Has to change together with the number of rows: at any other count CompleteTableCounts skips
// itself and its totals are not compared.
constexpr uint32_t kCompleteRows = 948;

int bodies(const DispatchEntry &e) {
  int n = 0;
  for (KorvexRoutine b : e.body) n += b != nullptr;
  return n;
}

TEST(DispatchTable, RowsAreSortedUniqueAndWellFormed) {
  // With no rows the loop below would pass without checking anything.
  ASSERT_GT(g_dispatch_table_count, 0u);
  const std::set<uint32_t> banks = {0x00, 0x01, 0x04, 0x05, 0x80, 0x81, 0x83, 0x84, 0x85};
  for (uint32_t i = 0; i < g_dispatch_table_count; i++) {
    const DispatchEntry &e = g_dispatch_table[i];
    SCOPED_TRACE(testing::Message() << "row " << i << " $" << std::hex << e.pc);
    if (i > 0) {
      EXPECT_LT(g_dispatch_table[i - 1].pc, e.pc);  // ascending, no duplicates
    }
    EXPECT_EQ(e.pc >> 24, 0u);
    EXPECT_TRUE(banks.count(e.pc >> 16));
    EXPECT_EQ(e.reserved0, 0u);
    EXPECT_EQ(e.inline_arg_bytes, 0);
    for (uint8_t r : e.reserved1) EXPECT_EQ(r, 0);
  }
}

TEST(DispatchTable, RowsWithoutBodiesAreExactlyTheInterpreterEntryPoints) {
  std::vector<uint32_t> empty;
  for (uint32_t i = 0; i < g_dispatch_table_count; i++)
    if (bodies(g_dispatch_table[i]) == 0) empty.push_back(g_dispatch_table[i].pc);
  EXPECT_EQ(empty, kInterpreterOnly);
}

TEST(DispatchTable, CompleteTableCounts) {
  if (g_dispatch_table_count != kCompleteRows)
    GTEST_SKIP() << g_dispatch_table_count << " of " << kCompleteRows << " rows so far";

  std::map<uint32_t, int> per_bank;
  int per_variant[4] = {};
  std::set<KorvexRoutine> distinct;
  std::vector<uint32_t> two_variants;
  int one_variant = 0, twins = 0;
  std::set<uint32_t> pcs;
  // This needs a pass of its own: a twin's address has bit 23 set, so in the ascending table it
  // comes after the row it pairs with.
  for (uint32_t i = 0; i < g_dispatch_table_count; i++) pcs.insert(g_dispatch_table[i].pc);
  for (uint32_t i = 0; i < g_dispatch_table_count; i++) {
    const DispatchEntry &e = g_dispatch_table[i];
    per_bank[e.pc >> 16]++;
    for (int v = 0; v < 4; v++) {
      if (!e.body[v]) continue;
      per_variant[v]++;
      distinct.insert(e.body[v]);
    }
    if (bodies(e) == 1) one_variant++;
    if (bodies(e) == 2) two_variants.push_back(e.pc);
    // Counted from the low bank only, so $008000 with $808000 makes one pair, not two.
    if (!(e.pc & 0x800000) && pcs.count(e.pc | 0x800000)) twins++;
  }
  const std::map<uint32_t, int> want_banks = {{0x00, 67},  {0x01, 124}, {0x04, 8},  {0x05, 114}, {0x80, 66},
                                              {0x81, 175}, {0x83, 12},  {0x84, 77}, {0x85, 305}};
  EXPECT_EQ(per_bank, want_banks);
  // The four totals add up to 849, which is also the number of distinct routines, so no body fills
  // two slots. With 829 rows of one body and 10 of two (829 + 20 = 849), the remaining 109 of the
  // 948 rows have none, which matches the length of kInterpreterOnly.
  EXPECT_EQ(per_variant[0], 770);
  EXPECT_EQ(per_variant[1], 3);
  EXPECT_EQ(per_variant[2], 13);
  EXPECT_EQ(per_variant[3], 63);
  EXPECT_EQ(distinct.size(), 849u);
  EXPECT_EQ(one_variant, 829);
  const std::vector<uint32_t> want_two = {0x059EC4, 0x05B945, 0x81F4B2, 0x81F4FD, 0x81F504,
                                          0x81F5A7, 0x85994E, 0x859EC4, 0x85B940, 0x85B945};
  EXPECT_EQ(two_variants, want_two);
  EXPECT_EQ(twins, 285);
}

}  // namespace
