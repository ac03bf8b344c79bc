#include "host/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The file actually replaced: the target of a symbolic link, else the path.
std::string target_of(const char *path) {
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved)) return resolved;
  }
  return path;
}

mode_t mode_for(const std::string &target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= (size_t)n;
  }
  return true;
}

constexpr char kTempMark[] = ".tmp-";
constexpr size_t kTempMarkLength = sizeof(kTempMark) - 1;
constexpr size_t kTempLetters = 6;

// The folder part of a path, with its separator ("." for none).
std::string folder_of(const std::string &path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Makes the renames inside a folder last across a power cut.
void sync_folder(const std::string &path) {
  const int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes the contents into a new temporary file beside target; its name in
// tmp. False (errno kept, no file left) when that fails.
bool write_temp(const std::string &target, const void *data, size_t size, std::vector<char> *tmp) {
  tmp->assign(target.begin(), target.end());
  const char suffix[] = ".tmp-XXXXXX";
  tmp->insert(tmp->end(), suffix, suffix + sizeof(suffix));  // includes the terminator
  const mode_t mode = mode_for(target);
  const int fd = mkstemp(tmp->data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  ok = ok && write_all(fd, static_cast<const char *>(data), size);
  ok = ok && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(tmp->data());
    errno = saved;
  }
  return ok;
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
  DIR *d = opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent *e = readdir(d)) {
    if (!is_temp_of(e->d_name, stem)) continue;
    const std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) removed++;
  }
  closedir(d);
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
  if (rename(tmp.data(), target.c_str()) != 0) {
    const int saved = errno;
    unlink(tmp.data());
    errno = saved;
    return false;
  }
  sync_folder(target);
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
  struct stat st;
  const bool had_old = lstat(target.c_str(), &st) == 0;
  if (had_old && rename(target.c_str(), backup_path) != 0) {
    const int saved = errno;
    unlink(tmp.data());
    errno = saved;
    return false;
  }
  if (rename(tmp.data(), target.c_str()) != 0) {
    const int saved = errno;
    unlink(tmp.data());
    if (had_old) rename(backup_path, target.c_str());  // the old file back in its place
    errno = saved;
    return false;
  }
  sync_folder(target);
  return true;
}

int quellforge_remove_leftover_temps(const char *path) {
  if (!path || !*path) return 0;
  const std::string target = target_of(path);
  const size_t cut = target.find_last_of('/');
  const std::string name = cut == std::string::npos ? target : target.substr(cut + 1);
  if (name.empty()) return 0;
  return remove_temps(folder_of(target), name.c_str());
}

int quellforge_remove_leftover_temps_in(const char *dir) {
  if (!dir || !*dir) return 0;
  return remove_temps(dir, nullptr);
}
