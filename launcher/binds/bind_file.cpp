/*
 * Gives the binding stores one way to read and replace their files. The line reader builds on the
 * whole-file reader, which builds on the opener, and the state of a failed open passes up
 * unchanged, so a caller can tell a missing file, which it may create, from one it must not
 * overwrite. Replacing is a separate step that takes the complete new text.
 */
#include "launcher/binds/bind_file.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/atomic_file.h"
#include "platform/platform.h"

FILE *bind_file_open(const char *path, BindFileState *state) {
  FILE *f = plat_open_regular_file(path, nullptr);
  if (f) {
    *state = BindFileState::kRead;
    return f;
  }
  *state = plat_path_exists(path) ? BindFileState::kUnreadable : BindFileState::kMissing;
  return nullptr;
}

// A read error or exhausted memory after a good open also counts as kUnreadable, and the part
// already read is dropped, so half a file is not taken for the whole.
BindFileState bind_file_read(const char *path, std::string *text) {
  text->clear();
  BindFileState state;
  FILE *f = bind_file_open(path, &state);
  if (!f) return state;
  bool ok = true;
  try {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text->append(buf, n);
    ok = ferror(f) == 0;
  } catch (const std::bad_alloc &) {
    ok = false;
  }
  fclose(f);
  if (!ok) text->clear();
  return ok ? BindFileState::kRead : BindFileState::kUnreadable;
}

BindFileState bind_file_read_lines(const char *path, std::vector<std::string> *lines) {
  lines->clear();
  std::string text;
  const BindFileState state = bind_file_read(path, &text);
  if (state != BindFileState::kRead) return state;
  try {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      const bool fed = end != std::string::npos;
      if (!fed) end = text.size();
      size_t stop = end;
      if (fed && stop > start && text[stop - 1] == '\r') stop--;
      lines->emplace_back(text, start, stop - start);
      // "a\r\n\nb\n" gives "a", "" and "b": after the final line feed start equals the size, so no
      // empty last line is added.
      start = end + 1;
    }
  } catch (const std::bad_alloc &) {
    lines->clear();
    return BindFileState::kUnreadable;
  }
  return BindFileState::kRead;
}

bool bind_file_replace(const char *tag, const char *path, const std::string &text) {
  if (quellforge_replace_file(path, text.data(), text.size())) return true;
  fprintf(stderr, "%s could not write %s: %s\n", tag, path, strerror(errno));
  return false;
}

void bind_file_report_unreadable(const char *tag, const char *path) {
  fprintf(stderr, "%s %s cannot be read; it is left as it is\n", tag, path);
}
