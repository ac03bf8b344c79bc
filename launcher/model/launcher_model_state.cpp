/*
 * Null-tolerant helpers for the launcher model: a bounded text copy, a probe that opens and closes
 * a file, and a comparison folding only ASCII letters.
 */
#include "launcher/model/launcher_model_state.h"

#include <cstdio>
#include <cstring>

void lm_copy_text(char *dst, size_t size, const char *src) {
  if (!dst || size == 0) return;
  // With size 8 at most 7 bytes are copied, leaving room for the terminator.
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) memcpy(dst, src, n);
  dst[n] = 0;
}

bool lm_file_opens(const char *path) {
  if (!path || !*path) return false;
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

int lps_streq_ci(const char *a, const char *b) {
  if (!a || !b) return 0;
  for (;; a++, b++) {
    char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
    if (ca != cb) return 0;
    if (!ca) return 1;
  }
}
