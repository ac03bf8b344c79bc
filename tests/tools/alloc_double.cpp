/*
 * Wraps malloc and calloc so that one chosen call returns null: each call counts in s_seen and
 * lowers s_countdown until it rests at -1.
 */
#include "tools/alloc_double.h"

#include <atomic>
#include <cstddef>

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_calloc(size_t n, size_t size);

namespace {
std::atomic<int> s_countdown{-1};
std::atomic<int> s_seen{0};

bool fail_now() {
  s_seen++;
  int c = s_countdown.load();
  while (c >= 0 && !s_countdown.compare_exchange_weak(c, c - 1)) {
  }
  return c == 0;
}
}  // namespace

extern "C" void *__wrap_malloc(size_t size) { return fail_now() ? nullptr : __real_malloc(size); }
extern "C" void *__wrap_calloc(size_t n, size_t size) { return fail_now() ? nullptr : __real_calloc(n, size); }

namespace alloc_double {
// n = 0 fails the next call; a negative n fails none.
void fail_nth(int n) {
  s_seen = 0;
  s_countdown = n < 0 ? -1 : n;
}
int seen() { return s_seen; }
}  // namespace alloc_double
