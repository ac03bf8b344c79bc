// Settings files held in memory: read once, edited key by key in place,
// written back once; and setting one key of a file in one call.
#pragma once
#include <string>
#include <vector>

enum class IniFileState {
  kMissing,  // nothing there: the first write creates it
  kRead,     // its lines are held
  kKept,     // there, but not to be read or written (not a regular file,
             // larger than kTextFileMaxBytes, or unreadable): left as it is
};

struct IniFile {
  std::string path;
  IniFileState state = IniFileState::kMissing;
  std::vector<std::string> lines;  // platform/line_reader.h
  bool changed = false;            // a key was set since the file was read
};

// Reads the file at path whole (a regular file of at most kTextFileMaxBytes,
// platform/line_reader.h). A file that is there but is kept says why in one
// line on standard error, once per path and reason for the life of the
// process.
IniFileState launcher_ini_open(IniFile *file, const char *path);

// Sets `key` in `section` to `value` (null writes an empty value), leaving
// every other line as it was. Section and key names match without regard to
// ASCII case; the line written is "key = value" with the key spelled as
// given. The key's line in the section is replaced, else a line that
// comments the key out with "#", else the line is added after the section's
// last non-blank line; a missing section is appended at the end (after an
// empty line), and an empty file gets just the header and the line. Values
// are set as given: callers that write free text must refuse line breaks.
// Nothing happens to a kept file.
void launcher_ini_set(IniFile *file, const char *section, const char *key, const char *value);

// Whether the section holds a line for the key, as launcher_ini_set would
// find it (a line commented out with "#" does not count).
bool launcher_ini_has_key(const IniFile &file, const char *section, const char *key);

// Writes the lines back, each followed by a line feed (a file read with
// carriage returns loses them), replacing the file in one step (temporary
// file and rename), when a key was set. False when
// the write failed: the old file stays as it was and "Unable to write
// <path>" goes to standard error, once per path for the life of the
// process. A kept file is never written: false when anything was set in
// it (its open has already said why), without a further line.
bool launcher_ini_commit(IniFile *file);

// One key in one call: open, set, commit. A kept file is left without a
// line (the store that read it first has said why); a failed write says so
// as launcher_ini_commit does.
void launcher_ini_kv_write(const char *path, const char *section, const char *key, const char *value);
