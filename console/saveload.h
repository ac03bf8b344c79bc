// Save-load streams: one record that every unit's _saveload function takes.
// The same sequence of transfers writes a save block or reads it back,
// depending on the stream's direction. Errors are sticky: after the first
// refused transfer nothing further moves, so callers check once at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct SaveLoadStream {
  // Copies len bytes between ptr and the stream in the stream's direction.
  void (*transfer)(SaveLoadStream *s, void *ptr, size_t len);
  // While reading: copies len bytes lying offset bytes ahead of the current
  // position without consuming them. Null while writing.
  bool (*peek)(SaveLoadStream *s, size_t offset, void *dst, size_t len);
};

struct FileSaveLoadStream {
  SaveLoadStream s;
  FILE *file;
  uint8_t saving;
  uint8_t error;
};

struct MemorySaveLoadStream {
  SaveLoadStream s;
  uint8_t *base;  // null while saving: only the size is counted
  uint64_t capacity;
  uint64_t position;
  uint8_t saving;
  uint8_t error;
};

void file_sli_func(SaveLoadStream *s, void *ptr, size_t len);
bool file_sli_peek(SaveLoadStream *s, size_t offset, void *dst, size_t len);
void memory_sli_func(SaveLoadStream *s, void *ptr, size_t len);
bool memory_sli_peek(SaveLoadStream *s, size_t offset, void *dst, size_t len);

void file_sli_init(FileSaveLoadStream *fs, FILE *file, bool saving);
void memory_sli_init(MemorySaveLoadStream *ms, uint8_t *base, uint64_t capacity, bool saving);

// Version used by every unit's _saveload; 0 means 7.
void snes_saveload_set_version(uint32_t version);
uint32_t snes_saveload_get_version();

// Shorthand used by the units' _saveload functions.
inline void sl_transfer(SaveLoadStream *s, void *ptr, size_t len) { s->transfer(s, ptr, len); }
inline bool sl_peek(SaveLoadStream *s, size_t offset, void *dst, size_t len) {
  return s->peek && s->peek(s, offset, dst, len);
}
