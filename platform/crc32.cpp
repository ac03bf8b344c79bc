/*
 * Computes CRC-32 a byte at a time by table lookup. The host and launcher functions share one
 * loop, each with its own table that table_of fills on first use.
 */
#include "platform/crc32.h"

namespace {

struct Crc32Table {
  uint32_t entry[256];
  bool built;
};

Crc32Table s_host_table;
Crc32Table s_launcher_table;

const uint32_t *table_of(Crc32Table &t) {
  if (!t.built) {
    for (uint32_t n = 0; n < 256; n++) {
      uint32_t c = n;
      for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t.entry[n] = c;
    }
    t.built = true;
  }
  return t.entry;
}

uint32_t run(const uint32_t *table, uint32_t state, const void *data, uint64_t size) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  // One entry stands for eight single-bit steps; splitting the data over several calls gives the
  // same state.
  for (uint64_t i = 0; i < size; i++) state = (state >> 8) ^ table[(state ^ p[i]) & 0xFF];
  return state;
}

}  // namespace

uint32_t crc32_update(uint32_t state, const void *data, uint64_t size) {
  return run(table_of(s_host_table), state, data, size);
}

uint32_t crc32_compute(const void *data, uint64_t size) {
  return ~crc32_update(0xFFFFFFFFu, data, size);
}

uint32_t korvexui_crc32_compute(const void *data, uint64_t size) {
  return ~run(table_of(s_launcher_table), 0xFFFFFFFFu, data, size);
}
