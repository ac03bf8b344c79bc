#include "services/host_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

std::string s_exe_override;
bool s_has_override = false;

// The settings folder once the anchoring has chosen it (with its trailing
// separator; empty: the executable's directory), and whether it is the
// working directory.
std::string s_settings_dir;
bool s_settings_in_cwd = false;

void settings_in(const std::string &dir, bool is_cwd) {
  s_settings_dir = dir;
  s_settings_in_cwd = is_cwd;
}

// The working directory takes the settings: say so once when it cannot
// keep them either.
void settings_in_cwd() {
  char cwd[1024];
  std::string dir = plat_getcwd(cwd, sizeof(cwd)) ? std::string(cwd) : std::string(".");
  if (dir.empty() || dir.back() != '/') dir += '/';
  settings_in(dir, true);
  if (!plat_dir_writable(dir.c_str()))
    fprintf(stderr,
            "[Launcher] The current directory '%s' is not writable either; settings and saves will not be "
            "kept.\n",
            dir.c_str());
}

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

bool undeterminable(const std::string &dir) {
  return dir == "." || (dir.size() == 2 && dir[0] == '.' && (dir[1] == '/' || dir[1] == '\\'));
}

}  // namespace

void quellforge_paths_override_exe(const char *exe_path) {
  s_has_override = exe_path != nullptr;
  s_exe_override = exe_path ? exe_path : "";
  settings_in("", false);
}

int quellforge_abspath(const char *path, char *dst, size_t size) {
  if (!path || !*path || !dst || size == 0) return 0;
  char full[1024];
  if (!plat_full_path(path, full, sizeof(full))) return 0;
  size_t n = strlen(full);
  if (n + 1 > size) return 0;
  memcpy(dst, full, n + 1);
  return 1;
}

int quellforge_exe_dir_path(const char *name, char *dst, size_t size) {
  if (!name || !dst || size == 0) return 0;
  std::string dir = exe_dir();
  if (undeterminable(dir)) return 0;
  int n = snprintf(dst, size, "%s%s", dir.c_str(), name);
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
  if (undeterminable(dir)) {
    settings_in("", true);
    return 0;
  }
  if (!plat_dir_writable(dir.c_str())) {
    fprintf(stderr,
            "[Launcher] Executable directory '%s' is not writable; config and saves stay in the current "
            "directory.\n",
            dir.c_str());
    settings_in_cwd();
    return 0;
  }
  if (!plat_chdir(dir.c_str())) {
    fprintf(stderr, "[Launcher] Could not change directory to '%s'.\n", dir.c_str());
    settings_in(dir, false);
    return 0;
  }
  fprintf(stderr, "[Launcher] Config/saves anchored to '%s'.\n", dir.c_str());
  settings_in(dir, true);
  return 1;
}

int quellforge_settings_path(const char *name, char *dst, size_t size) {
  if (!name || !dst || size == 0) return 0;
  if (s_settings_dir.empty()) {
    if (quellforge_exe_dir_path(name, dst, size)) return 1;
    const int n = snprintf(dst, size, "%s", name);
    return n >= 0 && (size_t)n < size;
  }
  const int n = snprintf(dst, size, "%s%s", s_settings_dir.c_str(), name);
  return n >= 0 && (size_t)n < size;
}

int quellforge_settings_save_root(char *dst, size_t size) {
  if (!dst || size == 0) return 0;
  if (s_settings_in_cwd) {
    const int n = snprintf(dst, size, "%s", "saves");
    return n >= 0 && (size_t)n < size;
  }
  return quellforge_settings_path("saves", dst, size);
}
