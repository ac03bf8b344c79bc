#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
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

// The file a write may replace: nothing yet, or a regular file (a link's
// target included). Renaming over a device node, a FIFO or a folder that a
// link leads to would put a plain file in its place.
bool replaceable(const char *path, std::string *target) {
  if (plat_file_kind(path) == PlatFileKind::kOther) {
    fprintf(stderr, "[files] %s is not a regular file (nor a link to one); it is left as it is\n", path);
    errno = EPERM;
    return false;
  }
  *target = target_of(path);
  return true;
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

FileRead quellforge_read_file(const char *path, uint64_t max_size, std::string *out, int64_t *size) {
  out->clear();
  if (size) *size = -1;
  bool not_regular = false;
  FILE *f = plat_open_regular_file(path, &not_regular);
  if (!f) {
    if (not_regular) return FileRead::kNotRegular;
    return plat_path_exists(path) ? FileRead::kFailed : FileRead::kMissing;
  }
  int64_t length = -1;
  if (plat_fseek64(f, 0, SEEK_END) == 0) length = plat_ftell64(f);
  if (length < 0 || plat_fseek64(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return FileRead::kFailed;
  }
  if (size) *size = length;
  if ((uint64_t)length > max_size) {
    fclose(f);
    return FileRead::kTooLarge;
  }
  FileRead result = FileRead::kRead;
  try {
    out->resize((size_t)length);
    const size_t got = length > 0 ? fread(out->data(), 1, (size_t)length, f) : 0;
    if (ferror(f)) {
      result = FileRead::kFailed;
    } else if (got < (size_t)length) {
      out->resize(got);  // cut short while it was read: what is there
    } else {
      // Grown since its size was taken: only what the bound allows.
      char more[4096];
      for (size_t n; result == FileRead::kRead && (n = fread(more, 1, sizeof more, f)) > 0;) {
        if (out->size() + n > max_size)
          result = FileRead::kTooLarge;
        else
          out->append(more, n);
      }
      if (ferror(f)) result = FileRead::kFailed;
    }
  } catch (const std::bad_alloc &) {
    result = FileRead::kFailed;
  }
  fclose(f);
  if (result != FileRead::kRead) {
    out->clear();
    out->shrink_to_fit();
  }
  return result;
}

void quellforge_report_unread_text_file(const char *tag, const char *path, FileRead why, const char *then) {
  if (why == FileRead::kRead || why == FileRead::kMissing) return;
  const char *reason = why == FileRead::kTooLarge     ? "is larger than 1 MiB"
                       : why == FileRead::kNotRegular ? "is not a regular file"
                                                      : "cannot be read";
  static std::mutex lock;
  static std::set<std::string> said;
  {
    std::lock_guard<std::mutex> hold(lock);
    try {
      if (!said.insert(std::string(reason) + '\n' + (path ? path : "")).second) return;
    } catch (const std::bad_alloc &) {
      return;
    }
  }
  fprintf(stderr, "[%s] %s %s; %s\n", tag ? tag : "files", path ? path : "", reason, then ? then : "it is not read");
}

bool quellforge_replace_file(const char *path, const void *data, size_t size) {
  if (!path || !*path || (!data && size > 0)) {
    errno = EINVAL;
    return false;
  }
  std::string target;
  if (!replaceable(path, &target)) return false;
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
  std::string target;
  if (!replaceable(path, &target)) return false;
  // The backup follows the same rule as the file: only a regular file (or
  // a link's regular target) is replaced. Anything else there stays, and
  // the file is written all the same, without a backup.
  std::string backup;
  const bool keep_backup = replaceable(backup_path, &backup);
  std::vector<char> tmp;
  if (!write_temp(target, data, size, &tmp)) return false;
  // The old file becomes the backup only now that the new one is whole; a
  // missing old file leaves the backup alone.
  bool had_old = keep_backup && plat_path_exists(target.c_str());
  if (had_old && !plat_replace_path(target.c_str(), backup.c_str())) {
    // (A link's target on another file system, a folder that refuses it.)
    fprintf(stderr, "[files] %s cannot become the backup %s (%s); the file is replaced without one\n",
            target.c_str(), backup_path, strerror(errno));
    had_old = false;
  }
  if (!plat_replace_path(tmp.data(), target.c_str())) {
    const int saved = errno;
    plat_remove_file(tmp.data());
    if (had_old) plat_replace_path(backup.c_str(), target.c_str());  // the old file back in its place
    errno = saved;
    return false;
  }
  plat_sync_folder_of(target.c_str());
  if (had_old && folder_of(backup) != folder_of(target)) plat_sync_folder_of(backup.c_str());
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
