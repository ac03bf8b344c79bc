// Force-included into the test programs of a Windows build (never into the
// program itself): the few POSIX calls the test fixtures use, in terms of
// the C runtime's own.
#pragma once
// M_PI and its kin, as glibc gives them.
#define _USE_MATH_DEFINES
#ifdef __cplusplus
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

inline int setenv(const char *name, const char *value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  // The C runtime cannot hold an empty value: setting one removes the
  // variable, as it does for every Windows program. The cases that set ""
  // then see what an unset variable gives, which the program treats alike.
  return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char *name) { return _putenv_s(name, "") == 0 ? 0 : -1; }

inline int mkdir(const char *path, int) { return _mkdir(path); }

inline char *mkdtemp(char *tmpl) {
  const size_t n = strlen(tmpl);
  if (n < 6 || strcmp(tmpl + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  for (int attempt = 0; attempt < 100; attempt++) {
    static unsigned counter = 0;
    unsigned v = (unsigned)_getpid() * 2654435761u + (counter++) * 40503u + (unsigned)attempt;
    for (size_t i = n - 6; i < n; i++) {
      tmpl[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[v % 36];
      v /= 36;
    }
    if (_mkdir(tmpl) == 0) return tmpl;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif
