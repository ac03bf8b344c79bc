/*
 * Supplies the host's fatal exit, growable byte buffers, file reading, line and token parsing, and
 * bounds-checked look-ups in packed tables. The parsers that cut text write terminators into the
 * caller's buffer and return pointers into it, so it must be writable and outlive the results.
 * Those with a cursor move the caller's pointer on for the next call. Buffer growth and file
 * reading end the program through Die when memory runs out, while a failed look-up returns a null
 * pointer.
 */
#include "platform/util.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

[[noreturn]] void Die(const char *message) {
  fprintf(stderr, "FATAL: %s\n", message ? message : "Unknown error");
  fflush(stderr);
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Brindlewick", message ? message : "Fatal Error", nullptr);
  exit(1);
}

namespace {

// Grows by half plus 8, or straight to need if that is more: capacity 100 becomes 158 for need
// 101, but 400 for need 400. The constant lets an empty array start at 8. The block may move, so
// earlier pointers into it go stale.
void grow_to(ByteArray *arr, uint64_t need) {
  if (need <= arr->capacity) return;
  uint64_t cap = arr->capacity + arr->capacity / 2 + 8;
  if (cap < need) cap = need;
  void *p = realloc(arr->data, cap);
  if (!p) Die("memory allocation failed");
  arr->data = static_cast<uint8_t *>(p);
  arr->capacity = cap;
}

}  // namespace

void ByteArray_AppendData(ByteArray *arr, const uint8_t *data, uint64_t count) {
  grow_to(arr, arr->size + count);
  // The guard lets a caller pass a null data with a count of zero. The source must not lie in
  // arr's own buffer, which grow_to may just have moved.
  if (count) memcpy(arr->data + arr->size, data, count);
  arr->size += count;
}

void ByteArray_Resize(ByteArray *arr, uint64_t size) {
  grow_to(arr, size);
  // Shrinking keeps the capacity, and bytes gained by growing are left uninitialised.
  arr->size = size;
}

// Takes the address of the data pointer alone, so the array's size and capacity keep their old
// values and must be zeroed before the array is used again.
void ByteArray_Destroy(uint8_t **data) {
  free(*data);
  *data = nullptr;
}

uint8_t *ReadWholeFile(const char *path, size_t *length) {
  FILE *f = fopen(path, "rb");
  if (!f) return nullptr;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  // A length that cannot be told counts as an empty file; a short read, by contrast, ends the
  // program.
  if (size < 0) size = 0;
  uint8_t *buf = static_cast<uint8_t *>(malloc((size_t)size + 1));
  if (!buf) Die("malloc failed");
  if (fread(buf, 1, (size_t)size, f) != (size_t)size) Die("fread failed");
  fclose(f);
  buf[size] = 0;
  if (length) *length = (size_t)size;
  return buf;
}

char *ReplaceFilenameWithNewPath(const char *path, const char *name) {
  const char *a = strrchr(path, '/');
  const char *b = strrchr(path, '\\');
  const char *sep = a > b ? a : b;
  size_t dir = sep ? (size_t)(sep - path + 1) : 0;
  size_t n = strlen(name);
  char *out = static_cast<char *>(malloc(dir + n + 1));
  if (!out) Die("malloc failed");
  memcpy(out, path, dir);
  memcpy(out + dir, name, n + 1);
  return out;
}

void StrSet(char **dst, const char *text) {
  // The old text is freed last, so text may point into the string being replaced.
  char *old = *dst;
  *dst = text ? strdup(text) : nullptr;
  free(old);
}

char *SkipPrefix(char *text, const char *prefix) {
  size_t n = strlen(prefix);
  return strncmp(text, prefix, n) == 0 ? text + n : nullptr;
}

int StringEqualsNoCase(const char *a, const char *b) {
  for (;; a++, b++) {
    int ca = tolower((unsigned char)*a), cb = tolower((unsigned char)*b);
    if (ca != cb) return 0;
    // Both strings end together here; a shorter one has already failed the comparison above.
    if (!ca) return 1;
  }
}

const char *StringStartsWithNoCase(const char *text, const char *prefix) {
  for (; *prefix; text++, prefix++)
    if (tolower((unsigned char)*text) != tolower((unsigned char)*prefix)) return nullptr;
  return text;
}

namespace {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

char *skip_blanks(char *p) {
  while (is_blank(*p)) p++;
  return p;
}

}  // namespace

// Cuts "key = value" into "key" in place and returns "value". Blanks at the end of the value stay,
// and a line without '=' is left untouched.
char *SplitKeyValue(char *line) {
  char *eq = strchr(line, '=');
  if (!eq) return nullptr;
  char *end = eq;
  while (end > line && is_blank(end[-1])) end--;
  *end = 0;
  return skip_blanks(eq + 1);
}

// Empty fields count: "a,,b" gives "a", "" and "b", then null. Blanks are dropped before a field
// but not after it.
char *NextDelim(char **cursor, int delim) {
  if (!*cursor) return nullptr;
  char *tok = skip_blanks(*cursor);
  char *hit = strchr(tok, delim);
  if (hit) {
    *hit = 0;
    *cursor = hit + 1;
  } else {
    *cursor = nullptr;
  }
  return tok;
}

char *NextLineStripComments(char **cursor) {
  char *line = *cursor;
  if (!line) return nullptr;
  char *nl = strchr(line, '\n');
  if (nl) {
    *nl = 0;
    *cursor = nl + 1;
  } else {
    *cursor = nullptr;
  }
  // The cut takes no notice of quotes, so a '#' inside a quoted string also starts a comment.
  char *hash = strchr(line, '#');
  if (hash) *hash = 0;
  size_t n = strlen(line);
  while (n > 0 && (line[n - 1] == '\t' || line[n - 1] == '\r' || line[n - 1] == ' ')) line[--n] = 0;
  return skip_blanks(line);
}

// The end of the text is reported as an empty string, not as null; a quoted "" gives an empty
// string too. An unclosed quote runs to the end of the text.
char *NextPossiblyQuotedString(char **cursor) {
  char *p = skip_blanks(*cursor);
  if (!*p) {
    *cursor = p;
    return p;
  }
  char *tok;
  char *end;
  if (*p == '"') {
    tok = p + 1;
    end = strchr(tok, '"');
    if (!end) end = tok + strlen(tok);
  } else {
    tok = p;
    end = p;
    while (*end && !is_blank(*end)) end++;
  }
  char *next = end;
  if (*end) {
    *end = 0;
    next = end + 1;
  }
  *cursor = skip_blanks(next);
  return tok;
}

int ParseBool(const char *text, bool *out) {
  static const char *kFalse[] = {"0", "no", "off", "false"};
  static const char *kTrue[] = {"1", "yes", "on", "true"};
  int value = -1;
  for (int i = 0; i < 4 && value < 0; i++) {
    if (StringEqualsNoCase(text, kFalse[i])) value = 0;
    else if (StringEqualsNoCase(text, kTrue[i])) value = 1;
  }
  // With out, the result says whether the word was recognised, and out is untouched if not.
  // Without it, the result is the value itself and an unknown word reads as 0.
  if (out) {
    if (value < 0) return 0;
    *out = value != 0;
    return 1;
  }
  return value > 0 ? 1 : 0;
}

namespace {

uint32_t rd24(const uint8_t *p) { return p[0] | p[1] << 8 | (uint32_t)p[2] << 16; }
uint32_t rd16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t rd32(const uint8_t *p) { return rd16(p) | rd16(p + 2) << 16; }

}  // namespace

const uint8_t *FindAddrInMemblk(MemBlk blob, uint32_t addr) {
  if (!blob.ptr || blob.size < 2) return nullptr;
  size_t n = rd16(blob.ptr);
  if (n == 0 || blob.size < 2 + 6 * n) return nullptr;
  const uint8_t *keys = blob.ptr + 2;
  const uint8_t *vals = keys + 3 * n;
  if (addr < rd24(keys)) return nullptr;
  size_t lo = 0, hi = n;  // greatest key <= addr lies in [lo, hi)
  while (hi - lo > 1) {
    size_t mid = lo + (hi - lo) / 2;
    if (rd24(keys + 3 * mid) <= addr) lo = mid;
    else hi = mid;
  }
  // With two keys 0x8000 and 0x8100 and offsets 0x0E and 0x40, address 0x8105 picks the second key
  // and gives position 0x45, counted from the start of the blob.
  uint64_t pos = (uint64_t)rd24(vals + 3 * lo) + (addr - rd24(keys + 3 * lo));
  if (pos >= blob.size) return nullptr;
  return blob.ptr + pos;
}

// The format is read from the blob's last word: bit 15 selects 16-bit offsets, bit 14 a remap
// table. Count is the number of stored offsets, one less than the number of entries, since the
// first entry needs none.
MemBlk FindIndexInMemblk(MemBlk blob, size_t index) {
  const MemBlk none = {nullptr, 0};
  if (!blob.ptr || blob.size < 2) return none;
  const uint8_t *p = blob.ptr;
  size_t size = blob.size;
  uint32_t trailer = rd16(p + size - 2);
  bool wide16 = (trailer & 0x8000) != 0;
  size_t count;
  size_t data_end;
  if (trailer & 0x4000) {
    if (size < 4) return none;
    count = rd16(p + size - 4);
    size_t m = trailer & 0xFFF;
    bool byte_entries = count < 256;
    size_t back = byte_entries ? 5 + m : 6 + 2 * m;
    if (back > size) return none;
    data_end = size - back;
    // With a remap table m is the highest index allowed, so the table has m + 1 entries, of one
    // byte each if count is below 256.
    if (index > m) return none;
    // The remap table sits just before the count word and its pad.
    size_t remap_start = byte_entries ? size - 4 - (m + 1) : size - 4 - 2 * (m + 1);
    index = byte_entries ? p[remap_start + index] : rd16(p + remap_start + 2 * index);
  } else {
    count = trailer & 0xFFF;
    data_end = size - 2;
  }
  if (index > count) return none;
  size_t entry = wide16 ? 2 : 4;
  size_t table_end = count * entry;
  if (table_end > data_end) return none;
  auto offset = [&](size_t i) -> uint64_t { return wide16 ? rd16(p + i * 2) : rd32(p + i * 4); };
  // Offsets count from the end of the offset table. Two 16-bit offsets 3 and 5 put the table's end
  // at 4, so the entries are bytes 4-6, 7-8 and 9 up to data_end.
  uint64_t start = index == 0 ? table_end : table_end + offset(index - 1);
  uint64_t end = index < count ? table_end + offset(index) : data_end;
  if (count == 0) {
    start = 0;
    end = data_end;
  }
  if (end > data_end || start > end) return none;
  MemBlk out = {p + start, (size_t)(end - start)};
  return out;
}
