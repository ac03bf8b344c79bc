// Setting one key of an INI file in place.
#pragma once

// Sets `key` in `section` of the INI file at `path` to `value` (null writes
// an empty value), leaving every other line as it was. Section and key names
// match without regard to ASCII case; the line written is "key = value" with
// the key spelled as given. The key's line in the section is replaced, else a
// line that comments the key out with "#", else the line is added after the
// section's last non-blank line; a missing section is appended at the end
// (after an empty line), and a missing or empty file gets just the header
// and the line. The file is written back with a line feed after every line.
//
// The new contents replace the file in one step (temporary file and rename):
// when the write fails the old file stays as it was. A file that exists but
// cannot be read is left alone. Nothing is reported either way. Values are
// written as given: callers that write free text must refuse line breaks.
void launcher_ini_kv_write(const char *path, const char *section, const char *key, const char *value);
