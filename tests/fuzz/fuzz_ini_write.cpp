// launcher_ini_kv_write: file text, section, key and value.
//
// Input layout: byte 0 picks the file's state (bit 0 set: no file at all),
// then section NUL key NUL value NUL file text. Line breaks and NUL bytes
// never reach the writer inside the names or the value: callers refuse
// them, and a line break in a value would rightly split its line. Without
// three NUL bytes the names are Graphics / WindowScale / 3 and the rest is
// the file.
//
// Invariants: no crash, no read or write outside the buffers; the file is
// always there afterwards; it is the old file's lines (read by the INI
// rules: split at line feeds, the carriage returns before one dropped) with
// exactly one change: the key's line replaced, or the key's line inserted
// inside the section, or the section appended at the end, or, for an empty
// or missing file, just the header and the key's line; every line ends in a
// line feed; and the replaced or inserted line lies in the body of the
// first header that names the section.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "launcher/model/launcher_ini.h"

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::vector<std::string> ini_lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\n') continue;
    size_t end = i;
    while (end > start && text[end - 1] == '\r') end--;
    lines.emplace_back(text, start, end - start);
    start = i + 1;
  }
  if (start < text.size()) {
    size_t end = text.size();
    while (end > start && text[end - 1] == '\r') end--;
    lines.emplace_back(text, start, end - start);
  }
  return lines;
}

// The header name of a line, when it is a header.
bool header_name(const std::string &line, std::string_view *name) {
  size_t p = 0;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) p++;
  if (p >= line.size() || line[p] != '[') return false;
  size_t close = line.find(']', p + 1);
  *name = std::string_view(line).substr(p + 1, (close == std::string::npos ? line.size() : close) - p - 1);
  return true;
}

// Index of the first header naming the section, or lines.size().
size_t section_header(const std::vector<std::string> &lines, const std::string &section) {
  for (size_t i = 0; i < lines.size(); i++) {
    std::string_view name;
    if (header_name(lines[i], &name) && equal_ci(name, section)) return i;
  }
  return lines.size();
}

// The changed line sits in the section's body: after its first header and
// before the next header of any name.
void check_in_section(const std::vector<std::string> &lines, size_t at, const std::string &section) {
  const size_t head = section_header(lines, section);
  FUZZ_CHECK_MSG(head < at, "the key's line is not below the section's first header");
  for (size_t i = head + 1; i < at; i++) {
    std::string_view name;
    FUZZ_CHECK_MSG(!header_name(lines[i], &name), "the key's line is not in the section's body");
  }
}

std::string clean(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\n' && c != '\r' && c != '\0') out += c;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const bool no_file = data[0] & 1;
  std::string_view in((const char *)data + 1, size - 1);
  std::string section = "Graphics", key = "WindowScale", value = "3";
  std::string_view text = in;
  const size_t a = in.find('\0');
  const size_t b = a == std::string_view::npos ? a : in.find('\0', a + 1);
  const size_t c = b == std::string_view::npos ? b : in.find('\0', b + 1);
  if (c != std::string_view::npos) {
    section = clean(in.substr(0, a));
    key = clean(in.substr(a + 1, b - a - 1));
    value = clean(in.substr(b + 1, c - b - 1));
    text = in.substr(c + 1);
  }

  fuzzkit::ScratchDir &dir = fuzzkit::scratch();
  const std::string path = dir.file("config.ini");
  const std::string old_text = no_file ? std::string() : std::string(text);
  if (no_file)
    fuzzkit::remove_file(path);
  else
    fuzzkit::write_bytes(path, old_text);

  fuzzkit::ExactText sec(section), k(key), v(value);
  launcher_ini_kv_write(path.c_str(), sec.c_str(), k.c_str(), v.c_str());

  std::string new_text;
  FUZZ_CHECK_MSG(fuzzkit::read_bytes(path, &new_text), "the file is gone");
  FUZZ_CHECK(!new_text.empty() && new_text.back() == '\n');

  const std::string key_line = (key + " = " + value).substr(0, 767);
  const std::string header = ("[" + section + "]").substr(0, 95);
  const std::vector<std::string> old_lines = ini_lines(old_text);
  std::vector<std::string> now;
  {
    size_t start = 0;
    for (size_t i = 0; i < new_text.size(); i++) {
      if (new_text[i] == '\n') {
        now.emplace_back(new_text, start, i - start);
        start = i + 1;
      }
    }
  }

  if (old_lines.empty()) {
    FUZZ_CHECK(now.size() == 2 && now[0] == header && now[1] == key_line);
    return 0;
  }
  const size_t n = old_lines.size();
  if (section_header(old_lines, section) == n) {
    // Appended: an empty line unless the file already ends in one.
    std::vector<std::string> want = old_lines;
    if (!want.back().empty()) want.emplace_back();
    want.push_back(header);
    want.push_back(key_line);
    FUZZ_CHECK_MSG(now == want, "section not appended as expected");
    return 0;
  }
  if (now.size() == n) {
    size_t changed = n;
    for (size_t i = 0; i < n; i++) {
      if (now[i] != old_lines[i]) {
        FUZZ_CHECK_MSG(changed == n, "more than one line changed");
        changed = i;
      }
    }
    if (changed == n) {
      // The key's line was already exactly the line written.
      size_t same = n;
      for (size_t i = 0; i < n && same == n; i++)
        if (now[i] == key_line) same = i;
      FUZZ_CHECK(same < n);
      return 0;
    }
    FUZZ_CHECK_MSG(now[changed] == key_line, "a line was replaced by something else");
    check_in_section(now, changed, section);
    return 0;
  }
  FUZZ_CHECK_MSG(now.size() == n + 1, "lines were lost or added: " + std::to_string(n) + " -> " +
                                          std::to_string(now.size()));
  size_t at = 0;
  while (at < n && now[at] == old_lines[at]) at++;
  FUZZ_CHECK(now[at] == key_line);
  for (size_t i = at; i < n; i++) FUZZ_CHECK_MSG(now[i + 1] == old_lines[i], "a line below the key changed");
  check_in_section(now, at, section);
  return 0;
}
