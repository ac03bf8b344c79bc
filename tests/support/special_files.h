// Files that are not regular files, for the tests of how the program treats
// a player's or another program's files: FIFOs, symbolic links and
// character device nodes, always made in a test's own temporary folder
// (never a system one). Each maker returns false where it cannot make the
// file (device nodes need root; a Windows build has none of them), and the
// test then skips, saying why.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace testkit {

#ifndef _WIN32
inline bool make_fifo(const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; }
inline bool make_link(const std::string &target, const std::string &path) {
  return symlink(target.c_str(), path.c_str()) == 0;
}
// A node with the numbers of the system's zero device: reading it never
// ends. Made only by root.
inline bool make_zero_device(const std::string &path) {
  return geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}
inline bool is_fifo(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}
inline bool is_char_device(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}
inline bool is_link(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
#else
inline bool make_fifo(const std::string &) { return false; }
inline bool make_link(const std::string &, const std::string &) { return false; }
inline bool make_zero_device(const std::string &) { return false; }
inline bool is_fifo(const std::string &) { return false; }
inline bool is_char_device(const std::string &) { return false; }
inline bool is_link(const std::string &) { return false; }
#endif

// The ways a text file of the program can be there and still not be read,
// each with the reason the one line about it gives. `make` puts one at the
// path (its folder exists) and is false where it cannot (see above).
struct UnreadableTextFile {
  const char *what;
  const char *reason;
  bool (*make)(const std::string &path);
};
inline std::vector<UnreadableTextFile> unreadable_text_files() {
  return {
      {"a FIFO", "is not a regular file", [](const std::string &p) { return make_fifo(p); }},
      {"a device node", "is not a regular file", [](const std::string &p) { return make_zero_device(p); }},
      {"a folder", "is not a regular file",
       [](const std::string &p) {
         std::error_code e;
         return std::filesystem::create_directory(p, e);
       }},
      {"a link to a folder", "is not a regular file",
       [](const std::string &p) {
         std::error_code e;
         return std::filesystem::create_directory(p + ".folder", e) && make_link(p + ".folder", p);
       }},
      {"a link that leads nowhere", "cannot be read", [](const std::string &p) { return make_link(p + ".gone", p); }},
      {"a file over 1 MiB", "is larger than 1 MiB",
       [](const std::string &p) {
         FILE *f = fopen(p.c_str(), "wb");
         if (!f) return false;
         const std::string line(1024, '#');
         bool ok = true;
         for (int i = 0; i < 1024 && ok; i++) ok = fwrite(line.data(), 1, line.size(), f) == line.size();
         ok = ok && fputc('\n', f) != EOF;
         return fclose(f) == 0 && ok;
       }},
  };
}

}  // namespace testkit

#define SKIP_UNLESS_MADE(made, what)                                                                   \
  do {                                                                                                  \
    if (!(made)) GTEST_SKIP() << "cannot make " << (what) << " here (device nodes need root; Windows has none)"; \
  } while (0)
