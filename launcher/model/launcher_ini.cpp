#include "launcher/model/launcher_ini.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool equal_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

size_t skip_blanks(std::string_view s, size_t pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) pos++;
  return pos;
}

// A header is a line whose first character after blanks is "["; its name
// runs to the first "]" (or the end of the line) and is taken untrimmed.
bool header_name(std::string_view line, std::string_view *name) {
  size_t p = skip_blanks(line, 0);
  if (p >= line.size() || line[p] != '[') return false;
  size_t start = p + 1;
  size_t end = line.find(']', start);
  if (end == std::string_view::npos) end = line.size();
  *name = line.substr(start, end - start);
  return true;
}

// The text at pos begins with the key, then optional blanks, then "=".
bool key_at(std::string_view line, size_t pos, std::string_view key) {
  if (line.size() - pos < key.size() || !equal_ci(line.substr(pos, key.size()), key)) return false;
  pos = skip_blanks(line, pos + key.size());
  return pos < line.size() && line[pos] == '=';
}

bool live_key_line(std::string_view line, std::string_view key) {
  size_t p = skip_blanks(line, 0);
  if (p < line.size() && line[p] == '#') return false;
  return key_at(line, p, key);
}

bool commented_key_line(std::string_view line, std::string_view key) {
  size_t p = skip_blanks(line, 0);
  if (p < line.size() && line[p] == '#') p = skip_blanks(line, p + 1);
  return key_at(line, p, key);
}

bool has_content(std::string_view line) { return skip_blanks(line, 0) < line.size(); }

enum class ReadResult { kMissing, kRead, kFailed };

ReadResult read_lines(const char *path, std::vector<std::string> *lines) {
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) {
    struct stat st;
    return stat(path, &st) == 0 ? ReadResult::kFailed : ReadResult::kMissing;
  }
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return ReadResult::kFailed;

  // Every carriage return at a line's end goes, not just the one of a CR LF
  // pair: a line kept as "x\r" would be written back as "x\r\n" and read as
  // "x" the next time, so each rewrite of the file would change it again.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\n') continue;
    size_t end = i;
    while (end > start && text[end - 1] == '\r') end--;
    lines->emplace_back(text, start, end - start);
    start = i + 1;
  }
  if (start < text.size()) {
    size_t end = text.size();
    while (end > start && text[end - 1] == '\r') end--;
    lines->emplace_back(text, start, end - start);
  }
  return ReadResult::kRead;
}

void edit_lines(std::vector<std::string> *lines, const char *section, const std::string &header,
                const std::string &key_line, std::string_view key) {
  std::vector<std::string> &l = *lines;
  std::string_view wanted(section);
  size_t head = l.size();
  for (size_t i = 0; i < l.size(); i++) {
    std::string_view name;
    if (header_name(l[i], &name) && equal_ci(name, wanted)) {
      head = i;
      break;
    }
  }
  if (head == l.size()) {
    if (!l.back().empty()) l.emplace_back();
    l.push_back(header);
    l.push_back(key_line);
    return;
  }
  size_t body_end = head + 1;
  std::string_view ignored;
  while (body_end < l.size() && !header_name(l[body_end], &ignored)) body_end++;

  for (size_t i = head + 1; i < body_end; i++) {
    if (live_key_line(l[i], key)) {
      l[i] = key_line;
      return;
    }
  }
  for (size_t i = head + 1; i < body_end; i++) {
    if (commented_key_line(l[i], key)) {
      l[i] = key_line;
      return;
    }
  }
  size_t insert_at = head + 1;
  for (size_t i = head + 1; i < body_end; i++) {
    if (has_content(l[i])) insert_at = i + 1;
  }
  l.insert(l.begin() + (std::ptrdiff_t)insert_at, key_line);
}

void kv_write(const char *path, const char *section, const char *key, const char *value) {
  char key_line[768];
  snprintf(key_line, sizeof(key_line), "%s = %s", key, value ? value : "");
  char header[96];
  snprintf(header, sizeof(header), "[%s]", section);

  std::vector<std::string> lines;
  // A file that is there but cannot be read would lose its lines: keep it.
  if (read_lines(path, &lines) == ReadResult::kFailed) return;
  if (lines.empty()) {
    lines.push_back(header);
    lines.push_back(key_line);
  } else {
    edit_lines(&lines, section, header, key_line, key);
  }

  std::string out;
  for (const std::string &line : lines) {
    out += line;
    out += '\n';
  }
  quellforge_replace_file(path, out.data(), out.size());
}

}  // namespace

void launcher_ini_kv_write(const char *path, const char *section, const char *key, const char *value) {
  if (!path || !*path || !section || !key) return;
  try {
    kv_write(path, section, key, value);
  } catch (const std::bad_alloc &) {
    // Out of memory: the file is left as it was.
  }
}
