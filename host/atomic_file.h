// Replacing a file's contents without ever leaving it half-written.
#pragma once
#include <cstddef>

// Writes the bytes to a new temporary file in the same folder as the target
// and renames it over the target, so that the target is always either its
// old contents or the complete new contents. A symbolic link is followed and
// its target replaced. An existing file keeps its permission bits; a new one
// gets the usual bits of a newly created file. Returns false, with the old
// file untouched and no temporary file left behind, when any step fails.
bool quellforge_replace_file(const char *path, const void *data, size_t size);
