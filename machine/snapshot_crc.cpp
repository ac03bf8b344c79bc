// The files' checksum, apart from the rest so that fuzz builds can leave it
// without coverage feedback (tests/fuzz/coverage_ignore.txt): it reads every
// byte of a state the same way whatever the bytes are.
#include <cstddef>
#include <cstdint>

#include "machine/snapshot_file.h"

namespace {

// Inlined even where the build optimises little (the sanitized build).
[[gnu::always_inline]] inline uint32_t get32(const uint8_t *p) {
  return (uint32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24);
}

}  // namespace

// Eight bytes a step (slicing by eight): a state is a third of a megabyte.
uint32_t snapshot_crc32(const uint8_t *bytes, size_t size) {
  static uint32_t table[8][256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; i++)
      for (int t = 1; t < 8; t++) table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
    ready = true;
  }
  uint32_t crc = 0xFFFFFFFFu;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const uint32_t lo = crc ^ get32(bytes + i), hi = get32(bytes + i + 4);
    crc = table[7][lo & 0xFF] ^ table[6][(lo >> 8) & 0xFF] ^ table[5][(lo >> 16) & 0xFF] ^ table[4][lo >> 24] ^
          table[3][hi & 0xFF] ^ table[2][(hi >> 8) & 0xFF] ^ table[1][(hi >> 16) & 0xFF] ^ table[0][hi >> 24];
  }
  for (; i < size; i++) crc = table[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}
