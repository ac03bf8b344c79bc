// Files that are not regular files, for the tests of how the program treats
// a player's or another program's files: FIFOs, symbolic links and
// character device nodes, always made in a test's own temporary folder
// (never a system one). Each maker returns false where it cannot make the
// file (device nodes need root; a Windows build has none of them), and the
// test then skips, saying why.
#pragma once
#include <string>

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

}  // namespace testkit

#define SKIP_UNLESS_MADE(made, what)                                                                   \
  do {                                                                                                  \
    if (!(made)) GTEST_SKIP() << "cannot make " << (what) << " here (device nodes need root; Windows has none)"; \
  } while (0)
