// Finding a face by its family name in a font file's name tables.
#include <cstdint>
#include <cstring>

#include "launcher/window/launcher_system_fonts.h"

namespace {

struct Bytes {
  const unsigned char *d;
  size_t n;
  // The subtraction is reached only when at <= n, so it cannot wrap, and no sum at + len is formed
  // that could overflow. With n = 10, has(8, 4) is false, as 4 > 2.
  bool has(size_t at, size_t len) const { return at <= n && len <= n - at; }
  // Font files store numbers high byte first. A read past the end gives 0 instead of failing, so
  // callers check ranges where 0 would mislead them.
  uint32_t u16(size_t at) const { return has(at, 2) ? (uint32_t)(d[at] << 8 | d[at + 1]) : 0; }
  uint32_t u32(size_t at) const { return has(at, 4) ? (u16(at) << 16 | u16(at + 2)) : 0; }
};

char lower(uint32_t c) { return (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// The name record's text equals family (ASCII case aside); two bytes a
// character in the UTF-16 form, one in the Roman form.
bool same_name(const Bytes &b, size_t at, size_t len, bool utf16, const char *family) {
  const size_t want = strlen(family);
  const size_t unit = utf16 ? 2 : 1;
  // A five-letter family needs exactly ten bytes in the UTF-16 form and five in the Roman one.
  if (len != want * unit || !b.has(at, len)) return false;
  for (size_t i = 0; i < want; i++) {
    const uint32_t c = utf16 ? b.u16(at + 2 * i) : b.d[at + i];
    // Characters from 0x80 up never match, so only ASCII family names can be found.
    if (c >= 0x80 || lower(c) != lower((unsigned char)family[i])) return false;
  }
  return true;
}

// Whether the face whose table directory starts at `face` names family.
bool face_has_family(const Bytes &b, size_t face, const char *family) {
  const uint32_t tables = b.u16(face + 4);
  // Covers all the 16-byte table records at once, so the memcmp below needs no check of its own.
  if (!b.has(face + 12, 16ull * tables)) return false;
  for (uint32_t t = 0; t < tables; t++) {
    const size_t rec = face + 12 + 16ull * t;
    if (memcmp(b.d + rec, "name", 4) != 0) continue;
    // Table offsets count from the start of the file, not from the face, in collections too.
    const size_t at = b.u32(rec + 8), len = b.u32(rec + 12);
    if (!b.has(at, len) || len < 6) return false;
    // A view of the table alone, so string offsets are checked against its end, not the file's.
    const Bytes name{b.d + at, len};
    const uint32_t count = name.u16(2), strings = name.u16(4);
    if (!name.has(6, 12ull * count)) return false;
    for (uint32_t i = 0; i < count; i++) {
      const size_t r = 6 + 12ull * i;
      const uint32_t platform = name.u16(r), encoding = name.u16(r + 2), id = name.u16(r + 6);
      // Name id 1 is the family name in the OpenType name table.
      if (id != 1) continue;
      const bool windows = platform == 3 && (encoding == 0 || encoding == 1 || encoding == 10);
      const bool roman = platform == 1 && encoding == 0;
      if ((windows || roman) && same_name(name, (size_t)strings + name.u16(r + 10), name.u16(r + 8), windows, family))
        return true;
    }
    return false;
  }
  return false;
}

}  // namespace

// Gives the face's index in a collection, 0 for a matching single font, and -1 for no match or
// unusable data.
int launcher_font_face_of_family(const unsigned char *data, size_t size, const char *family) {
  if (!data || !family || !*family) return -1;
  const Bytes b{data, size};
  if (!b.has(0, 12)) return -1;
  if (memcmp(data, "ttcf", 4) != 0) return face_has_family(b, 0, family) ? 0 : -1;
  const uint32_t faces = b.u32(8);
  if (!b.has(12, 4ull * faces)) return -1;
  for (uint32_t i = 0; i < faces; i++) {
    const size_t face = b.u32(12 + 4ull * i);
    // A face offset out of range skips that face only; the later ones are still tried.
    if (b.has(face, 12) && face_has_family(b, face, family)) return (int)i;
  }
  return -1;
}
