// Font files made in memory for the face look-ups: each face holds only a
// name table, with the family names given; several faces make a
// collection (.ttc).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fontnames {

struct Name {
  uint16_t platform, encoding, id;
  std::string text;  // stored as given for the Roman form, as UTF-16BE (ASCII only) for the Windows form
};

inline void put16(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  v[at] = (uint8_t)(x >> 8);
  v[at + 1] = (uint8_t)x;
}
inline void put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  put16(v, at, x >> 16);
  put16(v, at + 2, x & 0xFFFF);
}

// One face (an sfnt with one table) placed at `base` of the whole file.
inline std::vector<uint8_t> face(const std::vector<Name> &names, size_t base) {
  std::vector<uint8_t> strings;
  std::vector<uint8_t> table(6 + 12 * names.size());
  put16(table, 2, (uint32_t)names.size());
  put16(table, 4, (uint32_t)table.size());
  for (size_t i = 0; i < names.size(); i++) {
    const Name &n = names[i];
    const size_t r = 6 + 12 * i, at = strings.size();
    if (n.platform == 3) {
      for (char c : n.text) {
        strings.push_back(0);
        strings.push_back((uint8_t)c);
      }
    } else {
      strings.insert(strings.end(), n.text.begin(), n.text.end());
    }
    put16(table, r, n.platform);
    put16(table, r + 2, n.encoding);
    put16(table, r + 4, n.platform == 3 ? 0x409 : 0);
    put16(table, r + 6, n.id);
    put16(table, r + 8, (uint32_t)(strings.size() - at));
    put16(table, r + 10, (uint32_t)at);
  }
  table.insert(table.end(), strings.begin(), strings.end());
  std::vector<uint8_t> out(12 + 16);
  put32(out, 0, 0x00010000);
  put16(out, 4, 1);
  out[12] = 'n', out[13] = 'a', out[14] = 'm', out[15] = 'e';
  put32(out, 20, (uint32_t)(base + out.size()));
  put32(out, 24, (uint32_t)table.size());
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

// A file of one face, or a collection when there are several.
inline std::vector<uint8_t> font_file(const std::vector<std::vector<Name>> &faces) {
  if (faces.size() == 1) return face(faces[0], 0);
  std::vector<uint8_t> out(12 + 4 * faces.size());
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f';
  put32(out, 4, 0x00010000);
  put32(out, 8, (uint32_t)faces.size());
  for (size_t i = 0; i < faces.size(); i++) {
    put32(out, 12 + 4 * i, (uint32_t)out.size());
    const std::vector<uint8_t> f = face(faces[i], out.size());
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

}  // namespace fontnames
