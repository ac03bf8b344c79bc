#include "services/host_paths.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "platform/platform.h"

namespace {

// The paths' state, put back by quellforge_paths_override_exe(nullptr). A
// snapshot holds none of it: host-side.
struct HostPathsState {
  std::string exe_override;  // the executable's path as tests give it
  bool has_override;
  // The settings folder once the anchoring has chosen it (with its trailing
  // separator; empty: the executable's directory), and whether it is the
  // working directory.
  std::string settings_dir;
  bool settings_in_cwd;
  bool user_data;  // the settings folder is the user's data folder
};
HostPathsState s_paths;

void settings_in(const std::string &dir, bool is_cwd) {
  s_paths.settings_dir = dir;
  s_paths.settings_in_cwd = is_cwd;
  s_paths.user_data = false;
}

// A folder path with the system's own separator at its end.
std::string with_separator(std::string dir) {
  const char sep = plat_path_separator();
  if (dir.empty() || (dir.back() != '/' && dir.back() != '\\')) dir += sep;
  return dir;
}

// The user's own data folder for this program ("Brindlewick" in
// %APPDATA% on Windows, "brindlewick" in the XDG data folder elsewhere),
// made when missing; empty when it cannot be told or made.
std::string user_data_folder() {
  char base[1024];
  if (!plat_user_data_dir(base, sizeof(base))) return "";
  const std::string dir =
      with_separator(base) + (plat_path_rules() == PlatPathRules::kWindows ? "Brindlewick" : "brindlewick");
  // The folders above it may be missing too (a new account's ~/.local).
  for (size_t i = 1; i < dir.size(); i++)
    if ((dir[i] == '/' || dir[i] == '\\') && dir[i - 1] != ':' && dir[i - 1] != '/' && dir[i - 1] != '\\')
      plat_mkdir(dir.substr(0, i).c_str());
  if (!plat_mkdir(dir.c_str())) return "";
  return with_separator(dir);
}

// Files a read-only program folder already holds are the player's settings
// until the data folder has its own: each one the data folder lacks is
// copied there before anything is read.
constexpr uint64_t kSeedFileMax = 64ull << 20;

void seed_file(const std::string &from, const std::string &to) {
  if (plat_path_exists(to.c_str()) || plat_file_kind(from.c_str()) != PlatFileKind::kRegular) return;
  std::string bytes;
  if (quellforge_read_file(from.c_str(), kSeedFileMax, &bytes) != FileRead::kRead) return;
  if (quellforge_replace_file(to.c_str(), bytes.data(), bytes.size()))
    fprintf(stderr, "[Launcher] Copied '%s' to '%s'.\n", from.c_str(), to.c_str());
}

struct SeedFolder {
  std::string from, to;
};

void seed_folder_file(void *ctx, const char *name) {
  const auto *f = static_cast<const SeedFolder *>(ctx);
  seed_file(f->from + name, f->to + name);
}

void seed_from(const std::string &program_dir, const std::string &data_dir) {
  for (const char *name : {"config.ini", "keybinds.ini", "rom.cfg"}) seed_file(program_dir + name, data_dir + name);
  const std::string saves = with_separator(program_dir + "saves");
  if (plat_file_kind(saves.c_str()) != PlatFileKind::kOther) return;
  SeedFolder f{saves, with_separator(data_dir + "saves")};
  if (!plat_mkdir(f.to.c_str())) return;
  plat_for_each_file(saves.c_str(), seed_folder_file, &f);
}

// The working directory takes the settings when the program's folder
// cannot; when it cannot either, the user's data folder does, and becomes
// the working directory (the launcher keeps its files there). One line
// names the folders that cannot be written and says where the files go,
// or that they will not be kept.
void settings_in_cwd(const std::string &program_dir) {
  char cwd[1024];
  const std::string dir = with_separator(plat_getcwd(cwd, sizeof(cwd)) ? std::string(cwd) : std::string("."));
  if (plat_dir_writable(dir.c_str())) {
    fprintf(stderr,
            "[Launcher] Executable directory '%s' is not writable; config and saves stay in the current "
            "directory.\n",
            program_dir.c_str());
    settings_in(dir, true);
    return;
  }
  const std::string neither =
      dir == program_dir
          ? "Executable directory '" + program_dir + "' (the current directory) is not writable"
          : "Executable directory '" + program_dir + "' and the current directory '" + dir + "' are not writable";
  const std::string data = user_data_folder();
  if (!data.empty() && plat_dir_writable(data.c_str()) && plat_chdir(data.c_str())) {
    fprintf(stderr, "[Launcher] %s; config and saves are kept in '%s'.\n", neither.c_str(), data.c_str());
    seed_from(program_dir, data);
    settings_in(data, true);
    s_paths.user_data = true;
    return;
  }
  settings_in(dir, true);
  fprintf(stderr, "[Launcher] %s; config and saves will not be kept.\n", neither.c_str());
}

// The executable's directory with its trailing separator, or "./" when it
// cannot be determined.
std::string exe_dir() {
  char buf[1024];
  std::string name;
  if (s_paths.has_override) {
    name = s_paths.exe_override;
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
  s_paths.has_override = exe_path != nullptr;
  s_paths.exe_override = exe_path ? exe_path : "";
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
  if (s_paths.has_override) {
    name = s_paths.exe_override;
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
    settings_in_cwd(dir);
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
  if (s_paths.settings_dir.empty()) {
    if (quellforge_exe_dir_path(name, dst, size)) return 1;
    const int n = snprintf(dst, size, "%s", name);
    return n >= 0 && (size_t)n < size;
  }
  const int n = snprintf(dst, size, "%s%s", s_paths.settings_dir.c_str(), name);
  return n >= 0 && (size_t)n < size;
}

int quellforge_settings_save_root(char *dst, size_t size) {
  if (!dst || size == 0) return 0;
  if (s_paths.settings_in_cwd) {
    const int n = snprintf(dst, size, "%s", "saves");
    return n >= 0 && (size_t)n < size;
  }
  return quellforge_settings_path("saves", dst, size);
}

int quellforge_settings_folder(char *dst, size_t size) {
  if (!dst || size == 0) return 0;
  dst[0] = 0;
  if (!s_paths.user_data) return 0;
  const int n = snprintf(dst, size, "%s", s_paths.settings_dir.c_str());
  return n >= 0 && (size_t)n < size;
}
