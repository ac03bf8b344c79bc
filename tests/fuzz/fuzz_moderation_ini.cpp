// moderation.ini as korvex_moderation_load reads it, and what the module
// writes back. The input is the file.
//
// Invariants: no crash, no read or write outside the buffers; the entries
// loaded are the ones the reading rules give (a small model of them below:
// 511-byte line reads, trimming, exact section headers, the split at the
// first "=", ids of 1 to 39 characters, labels cut to 63, at most 512
// entries); every entry has level 1 or 2; the blocked-id list is the blocked
// ids joined by ";" and a buffer of any size receives the longest prefix of
// whole ids; a file the module writes reads back to the same entries, with
// the ignored ones first and without control characters, so that no id or
// name can add, move or hide an entry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/netplay/korvex_moderation.h"

namespace {

struct Entry {
  std::string id, label;
  int level;
  bool operator==(const Entry &o) const { return id == o.id && label == o.label && level == o.level; }
};

std::string s_folder;

std::string trim(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
  while (b > a && (s[b - 1] == '\t' || s[b - 1] == '\n' || s[b - 1] == '\r' || s[b - 1] == ' ')) b--;
  return s.substr(a, b - a);
}

// The lines as fgets with a 512-byte buffer gives them, each cut at a NUL.
std::vector<std::string> reads(const std::string &file) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < file.size()) {
    size_t end = pos;
    while (end < file.size() && end - pos < 511 && file[end] != '\n') end++;
    if (end < file.size() && end - pos < 511 && file[end] == '\n') end++;
    out.push_back(std::string(file.data() + pos, end - pos).c_str());
    pos = end;
  }
  return out;
}

std::vector<Entry> model_load(const std::string &file) {
  std::vector<Entry> out;
  int level = 0;
  for (const std::string &raw : reads(file)) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      level = line == "[ignored]" ? 1 : line == "[blocked]" ? 2 : 0;
      continue;
    }
    if (!level) continue;
    if (out.size() >= (size_t)kModerationMaxEntries) break;
    const size_t eq = line.find('=');
    const std::string id = trim(line.substr(0, eq));
    const std::string label = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
    if (id.empty() || id.size() > 39) continue;
    out.push_back({id, label.substr(0, 63), level});
  }
  return out;
}

std::string without_controls(const std::string &s, bool id) {
  std::string out;
  for (char c : s) {
    const unsigned char u = (unsigned char)c;
    if (u < 0x20 || u == 0x7F || (id && c == '=')) continue;
    out += c;
  }
  return out;
}

// What a save and a new load give for the loaded entries.
std::vector<Entry> model_round_trip(const std::vector<Entry> &loaded) {
  std::vector<Entry> out;
  for (int level : {1, 2}) {
    for (const Entry &e : loaded) {
      if (e.level != level) continue;
      const std::string id = trim(without_controls(e.id, true));
      if (id.empty() || without_controls(e.id, true)[0] == '[') continue;
      if (id[0] == '#' || id[0] == ';' || id[0] == '[') continue;  // reads as a comment
      out.push_back({id, trim(without_controls(e.label, false)), level});
    }
  }
  return out;
}

std::vector<Entry> loaded_entries() {
  std::vector<Entry> out;
  for (int i = 0; i < korvex_moderation_count(); i++) {
    char id[40], label[64];
    int level = 0;
    FUZZ_CHECK(korvex_moderation_get(i, id, sizeof(id), label, sizeof(label), &level) == 1);
    out.push_back({id, label, level});
  }
  return out;
}

std::string describe(const std::vector<Entry> &v) {
  std::string s;
  for (const Entry &e : v) s += fuzzkit::printable(e.id) + "=" + fuzzkit::printable(e.label) + "@" + std::to_string(e.level) + " ";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  s_folder = fuzzkit::scratch().path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string file((const char *)data, size);
  const std::string path = fuzzkit::scratch().file("moderation.ini");
  fuzzkit::write_bytes(path, file);
  korvex_moderation_load(s_folder.c_str());
  const std::vector<Entry> got = loaded_entries();
  const std::vector<Entry> want = model_load(file);
  FUZZ_CHECK_MSG(got == want, "loaded " + describe(got) + "\n    wanted " + describe(want));
  FUZZ_CHECK(korvex_moderation_get(-1, nullptr, 0, nullptr, 0, nullptr) == 0);

  // The blocked ids, whole and cut. An id may itself hold ";", so the
  // expected prefix is built from the ids, not from the joined text.
  std::vector<std::string> blocked;
  std::string joined;
  for (const Entry &e : got) {
    FUZZ_CHECK(e.level == 1 || e.level == 2);
    if (e.level != 2) continue;
    blocked.push_back(e.id);
    joined += (joined.empty() ? "" : ";") + e.id;
  }
  FUZZ_CHECK(korvex_moderation_blocked_list(nullptr, 0) == joined.size());
  const size_t cap = size ? (size_t)data[0] * 4 % (joined.size() + 3) : 0;
  if (cap) {
    std::string want;
    for (size_t i = 0; i < blocked.size(); i++) {
      const std::string longer = i ? want + ";" + blocked[i] : blocked[i];
      if (longer.size() + 1 > cap) break;
      want = longer;
    }
    // A block of exactly cap bytes, so a write past it is caught.
    char *buf = static_cast<char *>(malloc(cap));
    memset(buf, 'x', cap);
    FUZZ_CHECK(korvex_moderation_blocked_list(buf, cap) == joined.size());
    FUZZ_CHECK_MSG(memchr(buf, 0, cap) != nullptr, "no terminator");
    const std::string prefix = buf;
    free(buf);
    FUZZ_CHECK_MSG(prefix == want, "wrote " + fuzzkit::printable(prefix) + ", wanted " + fuzzkit::printable(want));
  }

  // Written and read again.
  FUZZ_CHECK(korvex_moderation_save() == 0);
  korvex_moderation_load(s_folder.c_str());
  const std::vector<Entry> again = loaded_entries();
  const std::vector<Entry> round = model_round_trip(got);
  FUZZ_CHECK_MSG(again == round, "read back " + describe(again) + "\n    wanted " + describe(round));
  fuzzkit::remove_file(path);
  return 0;
}
