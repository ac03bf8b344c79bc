// File access shared by the binding stores: reading a file whole into its
// lines without ever blocking on something that is not a regular file or
// reading more than a binding file can hold, and replacing a file in one
// step. Every store reads its lines here, by the rules its writer uses
// (platform/line_reader.h), so that a second load reads what the first one
// wrote.
#pragma once
#include <string>
#include <vector>

enum class BindFileState {
  kMissing,     // nothing is there
  kRead,        // read whole as a regular file
  kUnreadable,  // something is there but cannot be read: it must be left alone
};

// The whole file; one larger than kTextFileMaxBytes (platform/line_reader.h)
// counts as unreadable.
BindFileState bind_file_read(const char *path, std::string *text);
// The file's lines (platform/line_reader.h), or none when the file is
// missing or cannot be read.
BindFileState bind_file_read_lines(const char *path, std::vector<std::string> *lines);

// Replaces the file with the text (temporary file in the same folder, then a
// rename). A failed write leaves the old file as it was and prints one line,
// "<tag> could not write <path>: <reason>", to standard error.
bool bind_file_replace(const char *tag, const char *path, const std::string &text);
// The line printed when a rewrite is refused because the file there cannot
// be read (its contents would be lost).
void bind_file_report_unreadable(const char *tag, const char *path);
