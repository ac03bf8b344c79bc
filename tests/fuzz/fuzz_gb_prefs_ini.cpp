// The Game Boy runtime_prefs.ini as its key store reads it. The input is
// the file.
//
// Invariants: no crash, no read or write outside the buffers; after the
// duplicate repair no key is held by two slots; writing the keys back reads
// back the same keys; the write changes only lines of the sixteen keys (the
// others keep their text, but for a carriage return before the line feed,
// and their order) and adds only such lines.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/binds/gb_binds.h"

namespace {

std::vector<int> read_store(const char *path) {
  std::vector<int> s;
  for (int b = 0; b < kGbButtons; b++)
    for (int slot = 0; slot < 2; slot++) s.push_back(kui_gb_binds_get_slot(path, b, slot));
  return s;
}

// The written file split at its line feeds only: each line as the store
// wrote it.
std::vector<std::string> written_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    FUZZ_CHECK_MSG(end != std::string::npos, "the last line has no line feed");
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool key_line(const std::string &line) {
  const size_t a = line.find_first_not_of(" \t");
  return a != std::string::npos && line.compare(a, 9, "keyboard.") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string path = dir.file("runtime_prefs.ini");
  const std::string file((const char *)data, size);
  fuzzkit::write_bytes(path, file);
  kui_gb_binds_init(path.c_str());
  const std::vector<int> first = read_store(path.c_str());
  for (size_t i = 0; i < first.size(); i++)
    for (size_t j = i + 1; j < first.size(); j++) FUZZ_CHECK_MSG(!first[i] || first[i] != first[j], "a key in two slots");

  // Binding up's first slot to what it holds writes all sixteen lines.
  if (first[0] >= 0 && first[0] < 512) {
    kui_gb_binds_set_slot(path.c_str(), 0, 0, first[0]);
  } else {
    kui_gb_binds_set_slot(path.c_str(), 0, 0, 0);
  }
  const std::vector<int> held = read_store(path.c_str());
  kui_gb_binds_init(path.c_str());
  FUZZ_CHECK_MSG(read_store(path.c_str()) == held, "the written keys read back differently");

  std::string now;
  FUZZ_CHECK(fuzzkit::read_bytes(path, &now));
  const std::vector<std::string> old_lines = fuzzkit::text_lines(file), new_lines = written_lines(now);
  FUZZ_CHECK(new_lines.size() >= old_lines.size());
  for (size_t i = 0; i < new_lines.size(); i++) {
    if (i < old_lines.size() && !key_line(old_lines[i])) {
      FUZZ_CHECK_MSG(new_lines[i] == old_lines[i], "line " + std::to_string(i + 1) + " changed");
    } else {
      FUZZ_CHECK_MSG(key_line(new_lines[i]), "line " + std::to_string(i + 1) + " is no key line");
    }
  }
  fuzzkit::remove_file(path);
  return 0;
}
