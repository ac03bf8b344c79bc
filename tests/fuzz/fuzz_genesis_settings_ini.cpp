// The Genesis edition's settings.ini as its binding store reads it. The
// input is the file.
//
// Invariants: no crash, no read or write outside the buffers; pad bindings
// are none (zeros), a button (sign 0) or an axis (sign -1 or +1); rewriting
// all four player sections with what the store holds reads back the same;
// the rewrite leaves every line before the first player section alone.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/binds/genesis_binds.h"

namespace {

std::vector<int> read_store(const char *path) {
  std::vector<int> s;
  for (int p = 0; p < kGenesisPlayers; p++)
    for (int b = 0; b < kGenesisButtons; b++) {
      int kind = -1, code = -1, sign = -1;
      kui_genesis_binds_get_pad(path, p, b, &kind, &code, &sign);
      FUZZ_CHECK((kind == 0 && code == 0 && sign == 0) || (kind == 1 && sign == 0) ||
                 (kind == 2 && (sign == 1 || sign == -1)));
      s.insert(s.end(), {kui_genesis_binds_get_key(path, p, b), kind, code, sign});
    }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string path = dir.file("settings.ini");
  fuzzkit::write_bytes(path, data, size);
  kui_genesis_binds_init(path.c_str());
  const std::vector<int> first = read_store(path.c_str());
  for (int p = 0; p < kGenesisPlayers; p++)
    kui_genesis_binds_set_key(path.c_str(), p, 0, kui_genesis_binds_get_key(path.c_str(), p, 0));
  kui_genesis_binds_init(path.c_str());
  FUZZ_CHECK_MSG(read_store(path.c_str()) == first, "the rewritten sections read back differently");

  // The lines in front of the first player section stay as they were.
  std::string now;
  FUZZ_CHECK(fuzzkit::read_bytes(path, &now));
  const std::vector<std::string> old_lines = fuzzkit::text_lines(std::string((const char *)data, size));
  const std::vector<std::string> new_lines = fuzzkit::text_lines(now);
  for (size_t i = 0; i < old_lines.size() && i < new_lines.size(); i++) {
    const std::string &l = old_lines[i];
    const size_t a = l.find_first_not_of(" \t");
    if (a != std::string::npos && l.compare(a, 8, "[input.p") == 0) break;
    std::string want = l;
    while (!want.empty() && want.back() == '\r') want.pop_back();
    FUZZ_CHECK_MSG(new_lines[i] == want, "line " + std::to_string(i + 1) + " changed: " + fuzzkit::printable(l));
  }
  fuzzkit::remove_file(path);
  return 0;
}
