// Allocation for the mesh library, with a way for tests to make one fail.
#include <atomic>
#include <cstdlib>

#include "mesh/host_mesh_internal.h"

namespace {

std::atomic<int> s_fail_after{-1};

bool allocation_fails() {
  int n = s_fail_after.load(std::memory_order_relaxed);
  while (n >= 0) {
    if (s_fail_after.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return n == 0;
  }
  return false;
}

}  // namespace

void *host_mesh_alloc(size_t count, size_t size) { return allocation_fails() ? nullptr : calloc(count, size); }
void *host_mesh_realloc(void *p, size_t size) { return allocation_fails() ? nullptr : realloc(p, size); }
void host_mesh_fail_allocation_after(int n) { s_fail_after.store(n < 0 ? -1 : n, std::memory_order_relaxed); }
