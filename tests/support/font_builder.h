// A small TrueType font built in memory for the tests of the launcher's
// font checks: glyph outlines for "A" to "Z" (a square each, "B" also as a
// composite of "A"), a format-4 character map, and every table the GUI
// library's reader walks. Parts can be damaged afterwards through the
// table offsets it reports.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testkit {

struct TestFont {
  std::vector<uint8_t> bytes;
  std::map<std::string, uint32_t> offset;  // table tag -> offset in bytes
  std::map<std::string, uint32_t> length;  // table tag -> length
};

TestFont build_test_font();

// Big-endian stores into a font's bytes.
inline void put16(std::vector<uint8_t> *b, size_t at, uint16_t v) {
  (*b)[at] = (uint8_t)(v >> 8);
  (*b)[at + 1] = (uint8_t)v;
}
inline void put32(std::vector<uint8_t> *b, size_t at, uint32_t v) {
  put16(b, at, (uint16_t)(v >> 16));
  put16(b, at + 2, (uint16_t)v);
}

}  // namespace testkit
