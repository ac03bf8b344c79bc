/*
 * Hands one block at a time through a mutex-guarded slot: keeping fills it and evicts the previous
 * block, taking empties it.
 */
#include "console/spare_block.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define BWK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BWK_ASAN 1
#endif
#endif
#ifdef BWK_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

void poison(void *block, size_t size) {
#ifdef BWK_ASAN
  __asan_poison_memory_region(block, size);
#else
  (void)block;
  (void)size;
#endif
}

void unpoison(void *block, size_t size) {
#ifdef BWK_ASAN
  __asan_unpoison_memory_region(block, size);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace

void *spare_block_take(SpareBlock *spare, size_t size) {
  std::lock_guard<std::mutex> hold(spare->lock);
  // Only an exact size matches; a miss leaves the kept block in place.
  if (!spare->block || spare->size != size) return nullptr;
  void *block = spare->block;
  spare->block = nullptr;
  spare->size = 0;
  unpoison(block, size);
  return block;
}

void spare_block_keep(SpareBlock *spare, void *block, size_t size) {
  if (!block) return;
  void *old = nullptr;
  size_t old_size = 0;
  {
    std::lock_guard<std::mutex> hold(spare->lock);
    old = spare->block;
    old_size = spare->size;
    spare->block = block;
    spare->size = size;
    // Poisoned under the lock, so no taker can unpoison the block first.
    poison(block, size);
  }
  // The evicted block is already out of the slot, so freeing it needs no lock.
  if (old) {
    unpoison(old, old_size);
    free(old);
  }
}
