// One freed block kept for the next allocation of the same size.
//
// The console's units are freed and made again whenever a cartridge is
// loaded, and the test kit does that for every run of every case. The
// picture unit and the ROM are blocks the system's allocator maps afresh
// at their size (under AddressSanitizer every block above 128 KiB is), so
// that each start faults in fresh pages and each release unmaps them. A
// block kept here goes to the next allocation of its size instead. Under
// AddressSanitizer a kept block is poisoned: a use of it after its release
// is still reported.
#pragma once
#include <cstddef>
#include <mutex>

struct SpareBlock {
  std::mutex lock;
  void *block = nullptr;
  size_t size = 0;
};

// The kept block when it has this size (its bytes as they were left),
// else nullptr.
void *spare_block_take(SpareBlock *spare, size_t size);
// Keeps a block from malloc of this size in place of the one kept before,
// which is freed. A null block is ignored.
void spare_block_keep(SpareBlock *spare, void *block, size_t size);
