// Reading the overlay panels back: text drawn with the 8x8 font in one
// colour, recognised glyph by glyph.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/font8x8_basic.h"

namespace testkit {

// n characters of text in `colour` at (x, y) of a packed width x height
// image, each font pixel scale x scale; '#' for a cell that is no glyph.
inline std::string read_overlay_text(const uint32_t *px, int width, int height, int x, int y, int n,
                                     uint32_t colour, int scale = 1) {
  std::string out;
  for (int i = 0; i < n; i++) {
    uint8_t rows[8];
    for (int r = 0; r < 8; r++) {
      rows[r] = 0;
      for (int c = 0; c < 8; c++) {
        const int cx = x + 8 * scale * i + scale * c, cy = y + scale * r;
        if (cx >= 0 && cx < width && cy >= 0 && cy < height && px[cy * width + cx] == colour)
          rows[r] |= (uint8_t)(1 << c);
      }
    }
    char ch = '#';
    for (int g = 0; g < 95; g++)
      if (memcmp(FONT8X8[g], rows, 8) == 0) ch = (char)(32 + g);
    out += ch;
  }
  return out;
}

}  // namespace testkit
