#include "support/font_builder.h"

#include <utility>

namespace testkit {

namespace {

using Bytes = std::vector<uint8_t>;

void add16(Bytes *b, uint16_t v) {
  b->push_back((uint8_t)(v >> 8));
  b->push_back((uint8_t)v);
}
void add32(Bytes *b, uint32_t v) {
  add16(b, (uint16_t)(v >> 16));
  add16(b, (uint16_t)v);
}

constexpr int kLetters = 26;
constexpr uint16_t kGlyphs = 1 + kLetters;  // .notdef, then A to Z

// A 400 x 700 square from (100, 0): one contour of four on-curve points,
// two-byte coordinate deltas.
Bytes square_glyph() {
  Bytes g;
  add16(&g, 1);  // contours
  for (uint16_t v : {100, 0, 500, 700}) add16(&g, v);
  add16(&g, 3);  // last point of the contour
  add16(&g, 0);  // no instructions
  for (int i = 0; i < 4; i++) g.push_back(0x01);
  for (int16_t dx : {100, 0, 400, 0}) add16(&g, (uint16_t)dx);
  for (int16_t dy : {0, 700, 0, -700}) add16(&g, (uint16_t)dy);
  return g;
}

// Glyph 1 again, placed by byte offsets.
Bytes composite_glyph() {
  Bytes g;
  add16(&g, 0xFFFF);  // -1: composite
  for (uint16_t v : {100, 0, 500, 700}) add16(&g, v);
  add16(&g, 0x0002);  // x/y offsets as bytes, no further part
  add16(&g, 1);
  g.push_back(0);
  g.push_back(0);
  return g;
}

Bytes head_table() {
  Bytes t;
  add32(&t, 0x00010000);
  add32(&t, 0x00010000);  // revision
  add32(&t, 0);           // checksum adjustment
  add32(&t, 0x5F0F3CF5);
  add16(&t, 0);     // flags
  add16(&t, 1000);  // units per em
  for (int i = 0; i < 4; i++) add32(&t, 0);  // created, modified
  for (uint16_t v : {0, 0, 600, 800}) add16(&t, v);
  add16(&t, 0);  // style
  add16(&t, 8);  // smallest readable size
  add16(&t, 2);  // direction hint
  add16(&t, 0);  // short loca
  add16(&t, 0);  // glyph data format
  return t;
}

Bytes hhea_table() {
  Bytes t;
  add32(&t, 0x00010000);
  add16(&t, 800);
  add16(&t, (uint16_t)-200);
  add16(&t, 0);    // line gap
  add16(&t, 600);  // widest advance
  for (int i = 0; i < 3; i++) add16(&t, 0);
  add16(&t, 1);  // caret slope rise
  for (int i = 0; i < 7; i++) add16(&t, 0);
  add16(&t, kGlyphs);  // long metrics
  return t;
}

Bytes cmap_table() {
  Bytes t;
  add16(&t, 0);
  add16(&t, 1);
  add16(&t, 3);  // Windows, Unicode BMP
  add16(&t, 1);
  add32(&t, 12);
  // Format 4: "A" to "Z" onto glyphs 1 to 26, and the closing segment.
  add16(&t, 4);
  add16(&t, 32);  // length
  add16(&t, 0);
  add16(&t, 4);  // two segments
  add16(&t, 4);  // search range
  add16(&t, 1);  // entry selector
  add16(&t, 0);  // range shift
  add16(&t, 'Z');
  add16(&t, 0xFFFF);
  add16(&t, 0);
  add16(&t, 'A');
  add16(&t, 0xFFFF);
  add16(&t, (uint16_t)(1 - 'A'));
  add16(&t, 1);
  add16(&t, 0);
  add16(&t, 0);
  return t;
}

}  // namespace

TestFont build_test_font() {
  Bytes glyf, loca;
  add16(&loca, 0);  // .notdef: empty
  add16(&loca, 0);
  for (int i = 1; i <= kLetters; i++) {
    const Bytes g = i == 2 ? composite_glyph() : square_glyph();
    glyf.insert(glyf.end(), g.begin(), g.end());
    if (glyf.size() % 2) glyf.push_back(0);
    add16(&loca, (uint16_t)(glyf.size() / 2));
  }
  Bytes hmtx;
  for (int i = 0; i < kGlyphs; i++) {
    add16(&hmtx, 600);
    add16(&hmtx, 100);
  }
  Bytes maxp;
  add32(&maxp, 0x00005000);
  add16(&maxp, kGlyphs);

  const std::pair<const char *, Bytes> tables[] = {
      {"cmap", cmap_table()}, {"glyf", glyf}, {"head", head_table()}, {"hhea", hhea_table()},
      {"hmtx", hmtx},         {"loca", loca}, {"maxp", maxp},
  };
  const uint16_t count = sizeof(tables) / sizeof(tables[0]);
  TestFont font;
  Bytes &b = font.bytes;
  add32(&b, 0x00010000);
  add16(&b, count);
  add16(&b, 64);  // search range
  add16(&b, 2);   // entry selector
  add16(&b, (uint16_t)(count * 16 - 64));
  uint32_t at = 12 + 16u * count;
  for (const auto &[name, data] : tables) {
    for (int i = 0; i < 4; i++) b.push_back((uint8_t)name[i]);
    add32(&b, 0);  // checksum: not read
    add32(&b, at);
    add32(&b, (uint32_t)data.size());
    font.offset[name] = at;
    font.length[name] = (uint32_t)data.size();
    at += (uint32_t)(data.size() + 3) / 4 * 4;
  }
  for (const auto &[name, data] : tables) {
    b.insert(b.end(), data.begin(), data.end());
    while (b.size() % 4) b.push_back(0);
  }
  return font;
}

}  // namespace testkit
