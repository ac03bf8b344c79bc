// Text, buffer and packed-table utilities of the desktop host, and Die.
#pragma once
#include <cstddef>
#include <cstdint>

// Ends the program: "FATAL: %s" on standard error ("Unknown error" without a
// message), an error box titled "Brindlewick" with the message ("Fatal
// Error" without one), exit status 1.
[[noreturn]] void Die(const char *message);

struct ByteArray {
  uint8_t *data;
  uint64_t size;
  uint64_t capacity;
};

void ByteArray_AppendData(ByteArray *arr, const uint8_t *data, uint64_t count);
void ByteArray_Resize(ByteArray *arr, uint64_t size);
void ByteArray_Destroy(uint8_t **data);

// Whole file plus a terminating zero byte (malloc'd); null when it cannot be
// opened.
uint8_t *ReadWholeFile(const char *path, size_t *length);
// New text: the directory part of path (through its last separator) and name.
char *ReplaceFilenameWithNewPath(const char *path, const char *name);
void StrSet(char **dst, const char *text);

// In-place text scanning.
char *SkipPrefix(char *text, const char *prefix);
int StringEqualsNoCase(const char *a, const char *b);
const char *StringStartsWithNoCase(const char *text, const char *prefix);
char *SplitKeyValue(char *line);
char *NextDelim(char **cursor, int delim);
char *NextLineStripComments(char **cursor);
char *NextPossiblyQuotedString(char **cursor);
int ParseBool(const char *text, bool *out);

// Packed-table look-ups. FindAddrInMemblk: blob holding a 16-bit count, that
// many ascending 24-bit keys and then 24-bit offsets; result is the blob byte
// at offset + (addr - key) of the greatest key not above addr.
struct MemBlk {
  const uint8_t *ptr;
  size_t size;
};
const uint8_t *FindAddrInMemblk(MemBlk blob, uint32_t addr);
MemBlk FindIndexInMemblk(MemBlk blob, size_t index);
