// The program's own files: reading one whole without ever waiting on
// something that is not a regular file or reading past a bound, and
// replacing one's contents without ever leaving it half-written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum class FileRead {
  kRead,        // the whole file is in the buffer
  kMissing,     // nothing is there
  kNotRegular,  // a folder, device, FIFO or socket (or a link to one): not opened for reading
  kTooLarge,    // larger than the bound: nothing was read
  kFailed,      // there, but it cannot be opened or read
};

// Reads the regular file at path into out when it holds at most max_size
// bytes. The file is opened without waiting (plat_open_regular_file) and
// its size is known before anything is read; a file that grows past the
// bound while it is read counts as too large. *size (when given) gets the
// file's size where it could be taken, else -1. out is empty unless the
// result is kRead.
FileRead quellforge_read_file(const char *path, uint64_t max_size, std::string *out, int64_t *size = nullptr);

// The one line about a text file of the program (read within
// kTextFileMaxBytes, platform/line_reader.h) that is there but was not
// read: "[<tag>] <path> is larger than 1 MiB; <then>" (or "is not a regular
// file", "cannot be read") on standard error, once per path and reason in
// the process, whichever reader found it first. Nothing for a file read or
// missing.
void quellforge_report_unread_text_file(const char *tag, const char *path, FileRead why, const char *then);

// Writes the bytes to a new temporary file in the same folder as the target
// ("<target>.tmp-" and six letters or digits), flushes it to the disk and
// renames it over the target, so that the target is always either its old
// contents or the complete new contents. A symbolic link is followed and its
// target replaced, but only when that target is a regular file: anything
// else at path (a folder, a device node, a FIFO, a link to one of them or
// a link that leads nowhere) is left as it is, with one line naming the
// path on standard error and errno EPERM. An existing file keeps its
// permission bits; a new one
// gets the usual bits of a newly created file. Returns false, with the old
// file untouched, no temporary file left behind and errno telling the step
// that failed, when any step fails.
bool quellforge_replace_file(const char *path, const void *data, size_t size);

// The same, keeping the file it replaces as backup_path: only once the new
// contents are whole on the disk does the old file become the backup (an
// older backup goes then) and the new one take its place. A failed write
// leaves both the file and the backup as they were. In the moment between
// the two renames only the backup exists; a reader that finds the file
// missing takes the backup. The backup follows the file's rule: a link at
// backup_path is followed to its target when that is a regular file, and
// anything else there (a folder, a device node, a FIFO, a link to one of
// them or a link that leads nowhere) is left as it is, with one line naming
// backup_path on standard error, while the file is still replaced (with no
// backup kept).
bool quellforge_replace_file_keeping_backup(const char *path, const char *backup_path, const void *data,
                                            size_t size);

// Removes what a write cut short (the process ended between creating and
// renaming its temporary file) left beside path: files named
// "<path>.tmp-XXXXXX" in its folder. Returns the number removed.
int quellforge_remove_leftover_temps(const char *path);
// The same for every file of the folder named "<any name>.tmp-XXXXXX"
// (a folder that holds only this program's files, such as the save folder).
int quellforge_remove_leftover_temps_in(const char *dir);
