#include "launcher/binds/bind_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/atomic_file.h"
#include "platform/line_reader.h"

BindFileState bind_file_read(const char *path, std::string *text) {
  text->clear();
  if (!path || !*path) return BindFileState::kMissing;
  switch (quellforge_read_file(path, kTextFileMaxBytes, text)) {
    case FileRead::kRead:
      return BindFileState::kRead;
    case FileRead::kMissing:
      return BindFileState::kMissing;
    default:
      return BindFileState::kUnreadable;
  }
}

BindFileState bind_file_read_lines(const char *path, std::vector<std::string> *lines) {
  lines->clear();
  std::string text;
  const BindFileState state = bind_file_read(path, &text);
  if (state != BindFileState::kRead) return state;
  try {
    *lines = split_text_lines(text);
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
