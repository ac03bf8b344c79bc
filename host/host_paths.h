// The executable's directory, absolute paths and anchoring the working
// directory beside the program (so settings and saves live there).
#pragma once
#include <cstddef>

int quellforge_abspath(const char *path, char *dst, size_t size);
int quellforge_exe_dir_path(const char *name, char *dst, size_t size);
int quellforge_exe_basename(char *dst, size_t size);
int quellforge_anchor_to_exe_dir();

// Tests stand in for the executable's own path (null restores the real one).
void quellforge_paths_override_exe(const char *exe_path);
