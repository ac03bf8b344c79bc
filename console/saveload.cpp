/*
 * Moves save data to or from a file or memory block behind one pair of function pointers. An init
 * function must set the pointers, direction and cleared error before the first transfer. The
 * callbacks cast the generic record back to its container, which requires it to stay the first
 * member.
 */
#include "console/saveload.h"

#include <climits>
#include <cstring>

namespace {

uint32_t s_saveload_version = 7;

}  // namespace

void snes_saveload_set_version(uint32_t version) { s_saveload_version = version ? version : 7; }

uint32_t snes_saveload_get_version() { return s_saveload_version; }

void file_sli_func(SaveLoadStream *s, void *ptr, size_t len) {
  auto *fs = reinterpret_cast<FileSaveLoadStream *>(s);
  if (fs->error) return;
  size_t n = fs->saving ? fwrite(ptr, 1, len, fs->file) : fread(ptr, 1, len, fs->file);
  // A short count latches the error, though part of the data may already have moved.
  if (n != len) fs->error = 1;
}

bool file_sli_peek(SaveLoadStream *s, size_t offset, void *dst, size_t len) {
  auto *fs = reinterpret_cast<FileSaveLoadStream *>(s);
  if (fs->saving || fs->error) return false;
  long pos = ftell(fs->file);
  if (pos < 0) return false;
  // Keeps the cast to long below in range where long has 32 bits.
  if ((uint64_t)pos + offset > (uint64_t)INT_MAX) return false;
  if (fseek(fs->file, pos + (long)offset, SEEK_SET) != 0) return false;
  size_t n = fread(dst, 1, len, fs->file);
  // Seeks back even after a short read, so the next transfer starts where it would have.
  bool back = fseek(fs->file, pos, SEEK_SET) == 0;
  return n == len && back;
}

void memory_sli_func(SaveLoadStream *s, void *ptr, size_t len) {
  auto *ms = reinterpret_cast<MemorySaveLoadStream *>(s);
  if (ms->error) return;
  uint64_t end = ms->position + len;
  if (end < ms->position) {
    ms->error = 1;
    return;
  }
  // Tested before capacity, so a sizing pass works even with capacity 0.
  if (!ms->base) {
    if (!ms->saving) {
      ms->error = 1;
      return;
    }
    ms->position = end;
    return;
  }
  // With capacity 10 and position 8, 4 bytes give end 12: nothing is copied and position stays 8.
  if (end > ms->capacity) {
    ms->error = 1;
    return;
  }
  if (len) {
    if (ms->saving)
      memcpy(ms->base + ms->position, ptr, len);
    else
      memcpy(ptr, ms->base + ms->position, len);
  }
  ms->position = end;
}

bool memory_sli_peek(SaveLoadStream *s, size_t offset, void *dst, size_t len) {
  auto *ms = reinterpret_cast<MemorySaveLoadStream *>(s);
  if (ms->saving || ms->error || !ms->base) return false;
  uint64_t start = ms->position + offset;
  // The first two tests catch 64-bit wrap-around, which could otherwise pass the capacity test.
  if (start < ms->position || start + len < start || start + len > ms->capacity) return false;
  if (len) memcpy(dst, ms->base + start, len);
  return true;
}

void file_sli_init(FileSaveLoadStream *fs, FILE *file, bool saving) {
  fs->s.transfer = file_sli_func;
  fs->s.peek = saving ? nullptr : file_sli_peek;
  fs->file = file;
  fs->saving = saving ? 1 : 0;
  fs->error = 0;
}

void memory_sli_init(MemorySaveLoadStream *ms, uint8_t *base, uint64_t capacity, bool saving) {
  ms->s.transfer = memory_sli_func;
  ms->s.peek = saving ? nullptr : memory_sli_peek;
  ms->base = base;
  ms->capacity = capacity;
  ms->position = 0;
  ms->saving = saving ? 1 : 0;
  ms->error = 0;
}
