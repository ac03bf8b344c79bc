// Writes the reference console's facts of every differential cartridge
// (the assembled ones and the random programs) into the stored file that
// the test passes without the reference (Windows) compare our console
// with. Run by the bwk_reference_facts target.
//
//   bwk_reference_facts_writer <file>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "differential.h"
#include "reference_core.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  std::string why;
  if (!reference::reference_available(&why)) {
    fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  std::vector<std::pair<std::string, reference::Facts>> book;
  for (const reference::DiffCart &cart : reference::all_diff_carts()) {
    reference::Facts facts;
    std::string error;
    if (!reference::run_cart(cart, reference::Side::Reference, &facts, &error)) {
      fprintf(stderr, "%s: %s\n", cart.name.c_str(), error.c_str());
      return 1;
    }
    book.emplace_back(cart.name, std::move(facts));
  }
  const std::string text = reference::write_fact_book(book);
  FILE *f = fopen(argv[1], "wb");
  if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
    fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  printf("%s: %zu cartridges\n", argv[1], book.size());
  return 0;
}
