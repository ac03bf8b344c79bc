// Replacing a file's contents without ever leaving it half-written.
#pragma once
#include <cstddef>

// Writes the bytes to a new temporary file in the same folder as the target
// ("<target>.tmp-" and six letters or digits), flushes it to the disk and
// renames it over the target, so that the target is always either its old
// contents or the complete new contents. A symbolic link is followed and its
// target replaced. An existing file keeps its permission bits; a new one
// gets the usual bits of a newly created file. Returns false, with the old
// file untouched, no temporary file left behind and errno telling the step
// that failed, when any step fails.
bool quellforge_replace_file(const char *path, const void *data, size_t size);

// The same, keeping the file it replaces as backup_path: only once the new
// contents are whole on the disk does the old file become the backup (an
// older backup goes then) and the new one take its place. A failed write
// leaves both the file and the backup as they were. In the moment between
// the two renames only the backup exists; a reader that finds the file
// missing takes the backup.
bool quellforge_replace_file_keeping_backup(const char *path, const char *backup_path, const void *data,
                                            size_t size);

// Removes what a write cut short (the process ended between creating and
// renaming its temporary file) left beside path: files named
// "<path>.tmp-XXXXXX" in its folder. Returns the number removed.
int quellforge_remove_leftover_temps(const char *path);
// The same for every file of the folder named "<any name>.tmp-XXXXXX"
// (a folder that holds only this program's files, such as the save folder).
int quellforge_remove_leftover_temps_in(const char *dir);
