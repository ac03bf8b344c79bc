/*
 * Builds the blank card in memory, then writes it in one call and reports success only when write,
 * flush and close all succeed.
 */
#include "launcher/model/memcard_format.h"

#include <cstdio>

namespace {

// Must run after the frame's last change; for the header it gives 'M' ^ 'C' = 0x0E.
void seal_frame(uint8_t *frame) {
  uint8_t x = 0;
  for (int i = 0; i < 127; i++) x ^= frame[i];
  frame[127] = x;
}

}  // namespace

std::vector<uint8_t> korvexui_memcard_image() {
  std::vector<uint8_t> img(kMemcardSize, 0);
  uint8_t *f0 = img.data();
  f0[0] = 'M';
  f0[1] = 'C';
  seal_frame(f0);
  for (int i = 1; i <= 15; i++) {
    uint8_t *f = img.data() + i * 128;
    f[0] = 0xA0;
    f[8] = f[9] = 0xFF;
    seal_frame(f);
  }
  for (int i = 16; i <= 35; i++) {
    uint8_t *f = img.data() + i * 128;
    f[0] = f[1] = f[2] = f[3] = 0xFF;
    f[8] = f[9] = 0xFF;
    seal_frame(f);
  }
  // Frames 36 to 62 stay zero, which is also the XOR of their bytes.
  for (int i = 0; i < 128; i++) img[63 * 128 + i] = f0[i];
  for (uint32_t i = 64 * 128; i < kMemcardSize; i++) img[i] = 0xFF;
  return img;
}

int korvexui_memcard_format_file(const char *path) {
  if (!path || !*path) return -1;
  const std::vector<uint8_t> img = korvexui_memcard_image();
  FILE *f = fopen(path, "wb");
  if (!f) return -1;
  const size_t n = fwrite(img.data(), 1, img.size(), f);
  const bool flushed = fflush(f) == 0;
  const bool closed = fclose(f) == 0;
  return (n == img.size() && flushed && closed) ? 0 : -1;
}
