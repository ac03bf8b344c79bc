#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// The file actually replaced: the target of a symbolic link, else the path.
std::string target_of(const char *path) {
  char resolved[4096];
  if (plat_link_target(path, resolved, sizeof resolved)) return resolved;
  return path;
}

constexpr char kTempMark[] = ".tmp-";
constexpr size_t kTempMarkLength = sizeof(kTempMark) - 1;
constexpr size_t kTempLetters = 6;

// The folder part of a path, with its separator ("." for none).
std::string folder_of(const std::string &path) {
  const size_t cut = path.find_last_of(plat_path_rules() == PlatPathRules::kWindows ? "/\\" : "/");
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Writes the contents into a new temporary file beside target; its name in
// tmp. False (errno kept, no file left) when that fails.
bool write_temp(const std::string &target, const void *data, size_t size, std::vector<char> *tmp) {
  tmp->assign(target.size() + 64, 0);
  return plat_write_temp_file(target.c_str(), data, size, tmp->data(), tmp->size());
}

// "<stem>.tmp-" and six letters or digits, as mkstemp names them.
bool is_temp_of(const char *name, const char *stem) {
  const size_t length = strlen(name);
  const size_t tail = kTempMarkLength + kTempLetters;
  if (length <= tail) return false;
  const size_t stem_length = length - tail;
  if (stem && (strlen(stem) != stem_length || memcmp(name, stem, stem_length) != 0)) return false;
  if (memcmp(name + stem_length, kTempMark, kTempMarkLength) != 0) return false;
  for (size_t i = length - kTempLetters; i < length; i++) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes the regular files of dir whose names are temporaries of stem
// (of any name when stem is null).
int remove_temps(const std::string &dir, const char *stem) {
  struct Walk {
    const std::string *dir;
    const char *stem;
    std::vector<std::string> names;
  } walk{&dir, stem, {}};
  plat_for_each_file(
      dir.c_str(),
      [](void *ctx, const char *name) {
        Walk *w = static_cast<Walk *>(ctx);
        if (is_temp_of(name, w->stem)) w->names.push_back(name);
      },
      &walk);
  int removed = 0;
  for (const std::string &name : walk.names)
    if (plat_remove_file((dir + "/" + name).c_str())) removed++;
  return removed;
}

}  // namespace

bool quellforge_replace_file(const char *path, const void *data, size_t size) {
  if (!path || !*path || (!data && size > 0)) {
    errno = EINVAL;
    return false;
  }
  const std::string target = target_of(path);
  std::vector<char> tmp;
  if (!write_temp(target, data, size, &tmp)) return false;
  if (!plat_replace_path(tmp.data(), target.c_str())) {
    const int saved = errno;
    plat_remove_file(tmp.data());
    errno = saved;
    return false;
  }
  plat_sync_folder_of(target.c_str());
  return true;
}

bool quellforge_replace_file_keeping_backup(const char *path, const char *backup_path, const void *data,
                                            size_t size) {
  if (!path || !*path || !backup_path || !*backup_path || (!data && size > 0)) {
    errno = EINVAL;
    return false;
  }
  const std::string target = target_of(path);
  std::vector<char> tmp;
  if (!write_temp(target, data, size, &tmp)) return false;
  // The old file becomes the backup only now that the new one is whole; a
  // missing old file leaves the backup alone.
  const bool had_old = plat_path_exists(target.c_str());
  if (had_old && !plat_replace_path(target.c_str(), backup_path)) {
    const int saved = errno;
    plat_remove_file(tmp.data());
    errno = saved;
    return false;
  }
  if (!plat_replace_path(tmp.data(), target.c_str())) {
    const int saved = errno;
    plat_remove_file(tmp.data());
    if (had_old) plat_replace_path(backup_path, target.c_str());  // the old file back in its place
    errno = saved;
    return false;
  }
  plat_sync_folder_of(target.c_str());
  return true;
}

int quellforge_remove_leftover_temps(const char *path) {
  if (!path || !*path) return 0;
  const std::string target = target_of(path);
  const size_t cut = target.find_last_of(plat_path_rules() == PlatPathRules::kWindows ? "/\\" : "/");
  const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  if (name.empty()) return 0;
  return remove_temps(folder_of(target), name.c_str());
}

int quellforge_remove_leftover_temps_in(const char *dir) {
  if (!dir || !*dir) return 0;
  return remove_temps(dir, nullptr);
}
