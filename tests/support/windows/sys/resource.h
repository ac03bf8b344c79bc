// Windows builds of the tests: the file size cap of tests/support/
// file_faults.h has no counterpart there, so the calls do nothing and
// report failure. The tests that need a write to fail are left out of the
// Windows run (cmake/windows_tests.cmake).
#pragma once
#include <csignal>

typedef unsigned long long rlim_t;
struct rlimit {
  rlim_t rlim_cur;
  rlim_t rlim_max;
};
#define RLIMIT_FSIZE 1
#ifndef SIGXFSZ
#define SIGXFSZ SIGTERM
#endif
inline int getrlimit(int, struct rlimit *r) {
  r->rlim_cur = r->rlim_max = ~0ull;
  return -1;
}
inline int setrlimit(int, const struct rlimit *) { return -1; }
