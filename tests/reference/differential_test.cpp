// Every differential cartridge on our console against the reference
// console: the assembled ones (diff_carts.cpp) and the short random
// programs of timers, NMI, WAI and register reads (random_carts.cpp). The
// reference runs live where it can (Linux); elsewhere its stored facts
// stand in (reference_facts.txt), so that every pass checks the same facts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "differential.h"
#include "expected.h"

namespace reference {
namespace {

std::string lines(const std::vector<std::string> &items) {
  std::string s;
  for (const std::string &i : items) s += "  " + i + "\n";
  return s;
}

void check_cart(const DiffCart &cart) {
  const Expected &expected = expected_facts(cart);
  ASSERT_TRUE(expected.ok) << expected.error;
  Facts ours;
  std::string error;
  RunOutput out;
  ASSERT_TRUE(run_cart(cart, Side::Ours, &ours, &error, &out)) << error;
  const Verdict v = compare(cart, ours, expected.facts);
  std::string detail;
  if (cart.picture_frame >= 0 && !expected.output.wram.empty()) {
    const Picture mine = compared_picture(cart, out), theirs = compared_picture(cart, expected.output);
    detail = picture_differences(mine, theirs, 8);
    if (const char *dir = getenv("BWK_REFERENCE_PICTURES")) {
      EXPECT_TRUE(write_png(std::string(dir) + "/" + cart.name + "_ours.png", mine));
      EXPECT_TRUE(write_png(std::string(dir) + "/" + cart.name + "_reference.png", theirs));
    }
  }
  if (!v.unexpected.empty())
    ADD_FAILURE() << cart.name << ": our console differs from " << expected.source << " in\n"
                  << lines(v.unexpected) << detail;
  if (!v.mended.empty()) ADD_FAILURE() << cart.name << ":\n" << lines(v.mended);
  if (!v.known.empty() && !::testing::Test::HasFailure())
    GTEST_SKIP() << cart.name << ": known differences from " << expected.source << ", not mended yet:\n"
                 << lines(v.known) << detail;
}

class AssembledCart : public ::testing::TestWithParam<size_t> {};

TEST_P(AssembledCart, AgreesWithTheReference) { check_cart(diff_carts()[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Differential, AssembledCart, ::testing::Range<size_t>(0, diff_carts().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) { return diff_carts()[info.param].name; });

class RandomProgram : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomProgram, AgreesWithTheReference) { check_cart(random_cart(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Differential, RandomProgram, ::testing::ValuesIn(random_seeds()),
                         [](const ::testing::TestParamInfo<uint32_t> &info) {
                           return "seed_" + std::to_string(info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RandomProgram);

}  // namespace
}  // namespace reference
