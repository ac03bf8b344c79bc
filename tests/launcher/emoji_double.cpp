/*
 * Stands in for the platform's emoji renderer at link time: each well-formed call is counted, then
 * either fails as the shared state asks or hands back a malloc'd, opaque picture of one colour.
 */
#include "tests/launcher/emoji_double.h"

#include <cstdlib>

#include "launcher/emoji/korvex_emoji.h"

namespace emojidouble {

State &state() {
  static State s;
  return s;
}

}  // namespace emojidouble

extern "C" int __wrap__Z25korvex_emoji_render_win32PKcmiP11EmojiBitmap(const char *text, size_t length, int px,
                                                                      EmojiBitmap *out) {
  emojidouble::State &s = emojidouble::state();
  if (!out || !text || length == 0 || px <= 0) return 0;
  *out = EmojiBitmap{};
  s.calls++;
  if (!s.works || s.failing.count(std::string(text, length))) return 0;
  const int w = s.width > 0 ? s.width : px;
  unsigned char *p = static_cast<unsigned char *>(malloc((size_t)w * (size_t)px * 4));
  if (!p) return 0;
  // The last byte picks the colour: U+1F600 ends in 0x80, giving pixels of 128, 127, 128, 255.
  const unsigned char tone = (unsigned char)text[length - 1];
  for (int i = 0; i < w * px; i++) {
    p[i * 4 + 0] = tone;
    p[i * 4 + 1] = (unsigned char)(255 - tone);
    p[i * 4 + 2] = 128;
    p[i * 4 + 3] = 255;
  }
  out->width = w;
  out->height = px;
  out->pixels = p;
  return 1;
}
