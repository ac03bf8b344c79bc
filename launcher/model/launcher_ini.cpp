/*
 * Edits INI files as lists of text lines, so lines an edit does not touch keep their wording and
 * order. launcher_ini_open loads the lines into an IniFile, launcher_ini_set changes them in
 * memory, and launcher_ini_commit joins and writes them; launcher_ini_kv_write runs the same three
 * steps for one key. The file's state and its changed flag tie the steps together: a file that
 * exists but could not be read is marked kept, takes no edits, and makes commit fail once a change
 * was asked for.
 */
#include "launcher/model/launcher_ini.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/line_reader.h"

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
  // Without a closing bracket the rest of the line is the name: "[video" gives "video".
  if (end == std::string_view::npos) end = line.size();
  *name = line.substr(start, end - start);
  return true;
}

// The text at pos begins with the key, then optional blanks, then "=".
bool key_at(std::string_view line, size_t pos, std::string_view key) {
  // Callers pass a pos no greater than the line's size, so the subtraction cannot wrap round.
  if (line.size() - pos < key.size() || !equal_ci(line.substr(pos, key.size()), key)) return false;
  pos = skip_blanks(line, pos + key.size());
  // Requiring the equals sign keeps the key "Width" from matching "WidthMax = 3".
  return pos < line.size() && line[pos] == '=';
}

bool live_key_line(std::string_view line, std::string_view key) {
  size_t p = skip_blanks(line, 0);
  if (p < line.size() && line[p] == '#') return false;
  return key_at(line, p, key);
}

bool commented_key_line(std::string_view line, std::string_view key) {
  size_t p = skip_blanks(line, 0);
  // Just one "#" is skipped: "# Key = 1" matches, "## Key = 1" does not. A live line matches too,
  // so edit_lines looks for live lines first.
  if (p < line.size() && line[p] == '#') p = skip_blanks(line, p + 1);
  return key_at(line, p, key);
}

bool has_content(std::string_view line) { return skip_blanks(line, 0) < line.size(); }

// Needs at least one line, because a missing section makes it look at l.back(); launcher_ini_set
// handles the empty list itself.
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

  // The live pass covers the whole body before commented lines are considered. With "#Vsync = 0"
  // above "Vsync = 1" the second line is replaced; taking the first would leave two live lines. Of
  // several live duplicates, the first is changed.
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
  // Starts just below the header for a section without content. With the header at index 4,
  // content at 5 and 6 and a blank at 7, it ends as 7, so the blank still separates the sections.
  size_t insert_at = head + 1;
  for (size_t i = head + 1; i < body_end; i++) {
    if (has_content(l[i])) insert_at = i + 1;
  }
  l.insert(l.begin() + (std::ptrdiff_t)insert_at, key_line);
}

// What was said about which path (kept, and why; unwritable): each once.
std::set<std::string> &reported() {
  static std::set<std::string> paths;
  return paths;
}

bool first_report(const std::string &what, const std::string &path) {
  try {
    // The second member is false for a text already in the set. The line feed keeps the two parts
    // apart.
    return reported().insert(what + '\n' + path).second;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

void report_kept(const std::string &path, FileRead why) {
  quellforge_report_unread_text_file("Settings", path.c_str(), why, "it is not read and is left as it is");
}

IniFileState open_file(IniFile *file, const char *path, bool report) {
  *file = IniFile{};
  file->path = path ? path : "";
  std::string text;
  const FileRead r = quellforge_read_file(file->path.c_str(), kTextFileMaxBytes, &text);
  if (r == FileRead::kMissing) return file->state = IniFileState::kMissing;
  if (r == FileRead::kRead) {
    try {
      file->lines = split_text_lines(text);
      return file->state = IniFileState::kRead;
    } catch (const std::bad_alloc &) {
      file->lines.clear();
    }
  }
  // Its lines would be lost by a rewrite: keep it.
  if (report) report_kept(file->path, r == FileRead::kRead ? FileRead::kFailed : r);
  return file->state = IniFileState::kKept;
}

}  // namespace

IniFileState launcher_ini_open(IniFile *file, const char *path) { return open_file(file, path, true); }

void launcher_ini_set(IniFile *file, const char *section, const char *key, const char *value) {
  if (!file || !section || !key) return;
  if (file->state == IniFileState::kKept) {
    file->changed = true;  // asked for, and not going to be stored
    return;
  }
  // Key, separator and value together are cut at 767 characters.
  char key_line[768];
  snprintf(key_line, sizeof(key_line), "%s = %s", key, value ? value : "");
  char header[96];
  snprintf(header, sizeof(header), "[%s]", section);
  try {
    // Edited in a copy: out of memory midway leaves the lines as they were.
    std::vector<std::string> lines = file->lines;
    if (lines.empty()) {
      lines.push_back(header);
      lines.push_back(key_line);
    } else {
      edit_lines(&lines, section, header, key_line, key);
    }
    // The swap cannot throw, so changed is set only once the new lines are in place.
    file->lines.swap(lines);
    file->changed = true;
  } catch (const std::bad_alloc &) {
  }
}

bool launcher_ini_has_key(const IniFile &file, const char *section, const char *key) {
  if (!section || !key) return false;
  const std::vector<std::string> &l = file.lines;
  const std::string_view wanted(section);
  size_t head = l.size();
  for (size_t i = 0; i < l.size() && head == l.size(); i++) {
    std::string_view name;
    if (header_name(l[i], &name) && equal_ci(name, wanted)) head = i;
  }
  std::string_view ignored;
  // Without a matching header, head + 1 is past the end and the loop does not run. A commented-out
  // key does not count as present.
  for (size_t i = head + 1; i < l.size() && !header_name(l[i], &ignored); i++)
    if (live_key_line(l[i], key)) return true;
  return false;
}

bool launcher_ini_commit(IniFile *file) {
  if (!file || !file->changed) return true;
  if (file->state == IniFileState::kKept) return false;
  bool ok = false;
  try {
    std::string out;
    for (const std::string &line : file->lines) {
      out += line;
      out += '\n';
    }
    ok = quellforge_replace_file(file->path.c_str(), out.data(), out.size());
  } catch (const std::bad_alloc &) {
    ok = false;
  }
  if (ok) {
    // Cleared only after a successful write, so a later commit tries again after a failure.
    file->changed = false;
    file->state = IniFileState::kRead;
    return true;
  }
  if (first_report("unwritable", file->path)) fprintf(stderr, "Unable to write %s\n", file->path.c_str());
  return false;
}

void launcher_ini_kv_write(const char *path, const char *section, const char *key, const char *value) {
  if (!path || !*path || !section || !key) return;
  IniFile file;
  // Its owner, which read it first, has said why a kept file is kept.
  if (open_file(&file, path, false) == IniFileState::kKept) return;
  launcher_ini_set(&file, section, key, value);
  launcher_ini_commit(&file);
}
