/*
 * Derives the program's directory and base name from its own path, or from an override that stands
 * in for it. Each call works the path out afresh, so an override applies from the next call on. A
 * path without a directory becomes "./", which the directory functions treat as failure.
 */
#include "host/host_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "host/platform.h"

namespace {

std::string s_exe_override;
bool s_has_override = false;

// The executable's directory with its trailing separator, or "./" when it
// cannot be determined.
std::string exe_dir() {
  char buf[1024];
  std::string name;
  if (s_has_override) {
    name = s_exe_override;
  } else if (plat_exe_path(buf, sizeof(buf))) {
    name = buf;
  }
  if (name.size() > 1023) name.clear();
  size_t cut = name.find_last_of("\\/");
  if (cut == std::string::npos) return "./";
  return name.substr(0, cut + 1);
}

// Since "./" also stands for an unknown path, a path such as "./game" is refused too.
bool undeterminable(const std::string &dir) {
  return dir == "." || (dir.size() == 2 && dir[0] == '.' && (dir[1] == '/' || dir[1] == '\\'));
}

}  // namespace

void quellforge_paths_override_exe(const char *exe_path) {
  s_has_override = exe_path != nullptr;
  s_exe_override = exe_path ? exe_path : "";
}

int quellforge_abspath(const char *path, char *dst, size_t size) {
  if (!path || !*path || !dst || size == 0) return 0;
  char full[1024];
  if (!plat_full_path(path, full, sizeof(full))) return 0;
  size_t n = strlen(full);
  // The terminator counts: a 10-character path needs size 11. On failure dst stays untouched.
  if (n + 1 > size) return 0;
  memcpy(dst, full, n + 1);
  return 1;
}

int quellforge_exe_dir_path(const char *name, char *dst, size_t size) {
  if (!name || !dst || size == 0) return 0;
  std::string dir = exe_dir();
  if (undeterminable(dir)) return 0;
  int n = snprintf(dst, size, "%s%s", dir.c_str(), name);
  // snprintf returns the full length, so n >= size means dst holds a cut-off path and the call
  // fails.
  return n >= 0 && (size_t)n < size;
}

int quellforge_exe_basename(char *dst, size_t size) {
  if (!dst || size == 0) return 0;
  char buf[1024];
  std::string name;
  if (s_has_override) {
    name = s_exe_override;
  } else if (plat_exe_path(buf, sizeof(buf))) {
    name = buf;
  } else {
    return 0;
  }
  size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  // The length test keeps a file named just ".exe" whole; "Game.EXE" gives "Game".
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (auto &c : ext) c = (char)tolower((unsigned char)c);
    if (ext == ".exe") name.resize(name.size() - 4);
  }
  if (name.empty() || name.size() + 1 > size) return 0;
  memcpy(dst, name.c_str(), name.size() + 1);
  return 1;
}

int quellforge_anchor_to_exe_dir() {
  std::string dir = exe_dir();
  if (undeterminable(dir)) return 0;
  // Creating a file tests write access before the directory changes, so failure leaves the working
  // directory alone.
  std::string probe = dir + ".quellforge_write_probe";
  FILE *f = probe.size() <= 1023 ? fopen(probe.c_str(), "wb") : nullptr;
  if (!f) {
    fprintf(stderr,
            "[Launcher] Executable directory '%s' is not writable; config and saves stay in the current "
            "directory.\n",
            dir.c_str());
    return 0;
  }
  // Windows normally refuses to delete a file still open, so close first.
  fclose(f);
  remove(probe.c_str());
  if (!plat_chdir(dir.c_str())) {
    fprintf(stderr, "[Launcher] Could not change directory to '%s'.\n", dir.c_str());
    return 0;
  }
  fprintf(stderr, "[Launcher] Config/saves anchored to '%s'.\n", dir.c_str());
  return 1;
}
