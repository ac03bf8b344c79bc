/*
 * Hashes a work-RAM image and writes the hash and the raw bytes to two files per frame.
 * Initialisation fills the global directory and range, then sets the callback pointer that the
 * host calls; the reset clears all of these. The CRC table is built at the first dumped frame and
 * survives a reset.
 */
#include "runtime/framedump.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

char g_framedump_dir[512];
uint32_t g_framedump_start = 0;
uint32_t g_framedump_end = 0xFFFFFFFFu;
FrameDumpCallback g_framedump_callback;

namespace {

uint32_t s_crc32_table[256];
bool s_crc32_init;

void build_crc32_table() {
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    s_crc32_table[i] = c;
  }
  s_crc32_init = true;
}

// The table must be built first; framedump_callback sees to that.
uint32_t crc32_of(const uint8_t *data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; i++) crc = (crc >> 8) ^ s_crc32_table[(crc ^ data[i]) & 0xFF];
  return ~crc;
}

uint32_t env_number(const char *name, uint32_t fallback) {
  const char *v = getenv(name);
  if (!v || !*v) return fallback;
  // Text that is no number gives 0, not the fallback.
  return (uint32_t)strtoul(v, nullptr, 0);
}

}  // namespace

void FrameDump_Init(const char *dir) {
  snprintf(g_framedump_dir, sizeof g_framedump_dir, "%s", dir ? dir : "");
  g_framedump_start = env_number("QUELLFORGE_FRAMEDUMP_START", 0);
  g_framedump_end = env_number("QUELLFORGE_FRAMEDUMP_END", 0xFFFFFFFFu);
  plat_mkdir(g_framedump_dir);
  g_framedump_callback = framedump_callback;
  fprintf(stderr, "framedump: writing to '%s' frames %u..%u\n", g_framedump_dir, g_framedump_start,
          g_framedump_end);
}

void framedump_reset() {
  g_framedump_dir[0] = 0;
  g_framedump_start = 0;
  g_framedump_end = 0xFFFFFFFFu;
  g_framedump_callback = nullptr;
}

void framedump_callback(uint32_t frame, const uint8_t *wram) {
  if (!wram || frame < g_framedump_start || frame > g_framedump_end) return;
  if (!s_crc32_init) build_crc32_table();
  const uint32_t crc = crc32_of(wram, kFrameDumpWramSize);
  char path[768];
  // The padding is a minimum: frame 1000000 gets seven digits. 768 bytes hold the longest
  // directory, 511 characters, plus either file name.
  snprintf(path, sizeof path, "%s/frame_%06u.json", g_framedump_dir, frame);
  // A JSON file that cannot be opened does not stop the binary one below.
  if (FILE *f = plat_fopen(path, "w")) {
    fprintf(f, "{\n  \"frame\": %u,\n  \"wram_size\": %u,\n  \"crc32_wram\": \"0x%08X\"\n}\n", frame,
            kFrameDumpWramSize, crc);
    fclose(f);
  }
  snprintf(path, sizeof path, "%s/frame_%06u_wram.bin", g_framedump_dir, frame);
  FILE *f = plat_fopen(path, "wb");
  if (!f) return;
  fwrite(wram, 1, kFrameDumpWramSize, f);
  fclose(f);
}
