// The expected facts, cached per test program (expected.h).
#include "expected.h"

#include <fstream>
#include <iterator>
#include <map>

#include "reference_core.h"

namespace reference {

// The cache is keyed by the cartridge's name alone, so two cartridges sharing a name would share
// one result. A failed run is kept as well and is not tried again. The returned reference stays
// valid as more cartridges are added, because a std::map does not move its elements.
const Expected &live_reference_facts(const DiffCart &cart) {
  static std::map<std::string, Expected> cache;
  auto it = cache.find(cart.name);
  if (it != cache.end()) return it->second;
  Expected e;
  e.source = "the reference console";
  e.ok = run_cart(cart, Side::Reference, &e.facts, &e.error, &e.output);
  return cache.emplace(cart.name, std::move(e)).first->second;
}

const FactBook &stored_fact_book(std::string *error) {
  static FactBook book;
  static std::string failure;
  static bool read = false;
  if (!read) {
    // Set before the file is opened, so that a failure is final too: later calls skip the read and
    // get the same message from `failure`.
    read = true;
    const std::string path = stored_facts_path();
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      failure = "cannot read the stored reference facts " + path;
    } else {
      const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (!read_fact_book(text, &book, &failure)) failure = path + ": " + failure;
    }
  }
  if (error) *error = failure;
  return book;
}

const Expected &expected_facts(const DiffCart &cart) {
  if (reference_available(nullptr)) return live_reference_facts(cart);
  static std::map<std::string, Expected> cache;
  auto it = cache.find(cart.name);
  if (it != cache.end()) return it->second;
  Expected e;
  e.source = "the stored reference facts";
  std::string error;
  const FactBook &book = stored_fact_book(&error);
  auto found = book.find(cart.name);
  // A read error is tested before the lookup's result, so a cartridge found in a book that failed
  // to parse is still refused.
  if (!error.empty()) {
    e.error = error;
  } else if (found == book.end()) {
    e.error = stored_facts_path() + " has no facts of " + cart.name +
              " (written by the bwk_reference_facts target on Linux)";
  } else {
    e.ok = true;
    e.facts = found->second;
  }
  return cache.emplace(cart.name, std::move(e)).first->second;
}

}  // namespace reference
