// File access shared by the binding stores: reading a file whole or line by
// line without ever blocking on something that is not a regular file, and
// replacing a file in one step.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

enum class BindFileState {
  kMissing,     // nothing is there
  kRead,        // read (or opened) as a regular file
  kUnreadable,  // something is there but cannot be read: it must be left alone
};

// Opens a regular file for reading; null with the reason in *state.
FILE *bind_file_open(const char *path, BindFileState *state);
// The whole file.
BindFileState bind_file_read(const char *path, std::string *text);
// The file's lines split at line feeds (a carriage return before one is
// dropped, a last line without one counts when it is not empty), or none when
// the file is missing.
BindFileState bind_file_read_lines(const char *path, std::vector<std::string> *lines);

// Replaces the file with the text (temporary file in the same folder, then a
// rename). A failed write leaves the old file as it was and prints one line,
// "<tag> could not write <path>: <reason>", to standard error.
bool bind_file_replace(const char *tag, const char *path, const std::string &text);
// The line printed when a rewrite is refused because the file there cannot
// be read (its contents would be lost).
void bind_file_report_unreadable(const char *tag, const char *path);
