// The stored reference facts (reference_facts.txt), which the test passes
// without the reference console use, against the live reference: every
// differential cartridge's facts as the reference gives them now, and no
// cartridge the tests no longer run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "differential.h"
#include "expected.h"
#include "reference_core.h"

namespace reference {
namespace {

TEST(StoredReferenceFacts, AreTheLiveReferenceFacts) {
  std::string why;
  ASSERT_TRUE(reference_available(&why)) << why;
  std::string error;
  const FactBook &book = stored_fact_book(&error);
  ASSERT_TRUE(error.empty()) << error;
  std::string stale;
  std::set<std::string> names;
  for (const DiffCart &cart : all_diff_carts()) {
    names.insert(cart.name);
    const Expected &live = live_reference_facts(cart);
    ASSERT_TRUE(live.ok) << cart.name << ": " << live.error;
    auto it = book.find(cart.name);
    if (it == book.end()) {
      stale += "  " + cart.name + ": not stored\n";
      continue;
    }
    std::string differs;
    const Facts &stored = it->second;
    for (size_t i = 0; i < std::max(stored.size(), live.facts.size()); i++) {
      if (i < stored.size() && i < live.facts.size() && stored[i].name == live.facts[i].name &&
          stored[i].values == live.facts[i].values)
        continue;
      differs = i < live.facts.size() ? live.facts[i].name : stored[i].name;
      break;
    }
    if (!differs.empty()) stale += "  " + cart.name + ": from " + differs + " on\n";
  }
  for (const auto &[name, facts] : book)
    if (!names.count(name)) stale += "  " + name + ": stored, but no test runs it\n";
  EXPECT_TRUE(stale.empty()) << stored_facts_path() << " is not what the reference console gives:\n"
                             << stale << "write it again with `cmake --build build --target bwk_reference_facts`";
}

}  // namespace
}  // namespace reference
