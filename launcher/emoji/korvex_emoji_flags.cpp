// Country flags from a sprite sheet of 26 x 26 equal cells: row r is the
// code's first letter ("A" + r), column c its second ("A" + c); a cell
// with any pixel not fully transparent holds a flag.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "launcher/emoji/korvex_emoji.h"
#include "launcher/window/launcher_textures.h"

namespace {

// The flag sheet, module state by the names the design gives it, put back by
// korvex_emoji_flags_reset. A snapshot holds none of it: host-side.
unsigned char *g_sheet = nullptr;
// The full sheet width in pixels, needed to step from one row of a cell to the next.
int g_sheet_w = 0;
int g_cell_w = 0;
int g_cell_h = 0;
// One byte per cell at row * 26 + column, 1 when the cell holds a flag. It is filled on load, so
// lookups need not scan pixels.
unsigned char g_present[26 * 26];

// Folds lower case to upper, so "fr" and "FR" name the same cell; anything but a letter gives -1.
int letter_index(char c) {
  if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

}  // namespace

int korvex_emoji_flags_load(const char *path) {
  if (!path || !*path) return 0;
  int w = 0, h = 0;
  unsigned char *pixels = launcher_image_load_rgba(path, &w, &h);
  if (!pixels) return 0;
  // The minimum also rejects 0, which would pass the remainder test, so a cell is at least one
  // pixel each way. A 1664 x 1248 sheet has cells of 64 x 48.
  if (w <= 25 || h <= 25 || w % 26 != 0 || h % 26 != 0) {
    launcher_image_free(pixels);
    return 0;
  }
  // The old sheet is released only after the new one has passed its checks, so a failed load
  // leaves the present flags in use.
  launcher_image_free(g_sheet);
  g_sheet = pixels;
  g_sheet_w = w;
  g_cell_w = w / 26;
  g_cell_h = h / 26;
  for (int row = 0; row < 26; row++) {
    for (int col = 0; col < 26; col++) {
      bool any = false;
      // Both loops end at the first pixel whose alpha is not 0; only an empty cell is read in
      // full.
      for (int y = 0; y < g_cell_h && !any; y++) {
        const unsigned char *p = g_sheet + ((size_t)(row * g_cell_h + y) * (size_t)w + (size_t)col * g_cell_w) * 4;
        for (int x = 0; x < g_cell_w && !any; x++) any = p[x * 4 + 3] != 0;
      }
      g_present[row * 26 + col] = any ? 1 : 0;
    }
  }
  return 1;
}

void korvex_emoji_flags_reset() {
  launcher_image_free(g_sheet);
  g_sheet = nullptr;
  g_sheet_w = g_cell_w = g_cell_h = 0;
  memset(g_present, 0, sizeof(g_present));
}

int korvex_emoji_flags_available() { return g_sheet != nullptr; }

int korvex_emoji_flags_code(const char *sequence, size_t length, char *letter1, char *letter2) {
  if (!sequence || length != 8) return 0;
  const unsigned char *s = (const unsigned char *)sequence;
  char letters[2];
  for (int i = 0; i < 2; i++) {
    const unsigned char *c = s + 4 * i;
    // The 26 symbols share their first three bytes, and the last runs from A6 to BF. AB gives 5,
    // "F", and B7 gives 17, "R".
    if (c[0] != 0xF0 || c[1] != 0x9F || c[2] != 0x87 || c[3] < 0xA6 || c[3] > 0xBF) return 0;
    letters[i] = (char)('A' + (c[3] - 0xA6));
  }
  // Written only once both symbols have matched, so a failure leaves the caller's letters
  // unchanged.
  if (letter1) *letter1 = letters[0];
  if (letter2) *letter2 = letters[1];
  return 1;
}

int korvex_emoji_flags_has(char letter1, char letter2) {
  const int r = letter_index(letter1), c = letter_index(letter2);
  if (!g_sheet || r < 0 || c < 0) return 0;
  return g_present[r * 26 + c];
}

int korvex_emoji_flags_render(char letter1, char letter2, int pixel_height, EmojiBitmap *out) {
  if (!out) return 0;
  *out = EmojiBitmap{};
  const int row = letter_index(letter1), col = letter_index(letter2);
  if (row < 0 || col < 0 || pixel_height <= 0 || !korvex_emoji_flags_has(letter1, letter2)) return 0;
  const int H = pixel_height;
  // Keeps the cell's proportions, rounded to the nearest pixel: a 64 x 48 cell at height 24 comes
  // out 32 wide. A very narrow cell can round to 0, which fails below.
  const int W = (int)((float)g_cell_w * (float)H / (float)g_cell_h + 0.5f);
  if (W <= 0) return 0;
  unsigned char *px = (unsigned char *)malloc((size_t)W * (size_t)H * 4);
  if (!px) return 0;
  const float sx = (float)g_cell_w / (float)W, sy = (float)g_cell_h / (float)H;
  const int ox = col * g_cell_w, oy = row * g_cell_h;
  for (int y = 0; y < H; y++) {
    // Each output pixel averages the box of source pixels it covers. With 64 source columns for 32
    // output columns, x = 3 covers columns 6 and 7. When enlarging, the box is widened to at least
    // one pixel, and the clamp to the cell size keeps the neighbouring flag out.
    const int y0 = (int)std::floor((float)y * sy);
    int y1 = (int)std::floor((float)(y + 1) * sy);
    if (y1 < y0 + 1) y1 = y0 + 1;
    if (y1 > g_cell_h) y1 = g_cell_h;
    for (int x = 0; x < W; x++) {
      const int x0 = (int)std::floor((float)x * sx);
      int x1 = (int)std::floor((float)(x + 1) * sx);
      if (x1 < x0 + 1) x1 = x0 + 1;
      if (x1 > g_cell_w) x1 = g_cell_w;
      float sum_a = 0, sum_r = 0, sum_g = 0, sum_b = 0;
      int n = 0;
      for (int yy = y0; yy < y1; yy++) {
        for (int xx = x0; xx < x1; xx++) {
          const unsigned char *s = g_sheet + ((size_t)(oy + yy) * (size_t)g_sheet_w + (size_t)(ox + xx)) * 4;
          // Colours are weighted by alpha so that transparent pixels do not darken the edges. One
          // opaque pixel of red 255 and one clear black pixel give red 255 at alpha 128, not a
          // half-dark red.
          const float a = (float)s[3] / 255.0f;
          sum_a += a;
          sum_r += (float)s[0] * a;
          sum_g += (float)s[1] * a;
          sum_b += (float)s[2] * a;
          n++;
        }
      }
      unsigned char *d = px + ((size_t)y * (size_t)W + (size_t)x) * 4;
      // Also keeps the divisions by sum_a below from dividing by zero.
      if (n == 0 || sum_a <= 0) {
        d[0] = d[1] = d[2] = d[3] = 0;
        continue;
      }
      d[0] = (unsigned char)(sum_r / sum_a + 0.5f);
      d[1] = (unsigned char)(sum_g / sum_a + 0.5f);
      d[2] = (unsigned char)(sum_b / sum_a + 0.5f);
      d[3] = (unsigned char)(sum_a / (float)n * 255.0f + 0.5f);
    }
  }
  // Filled in last, so every earlier failure leaves the bitmap empty. The pixels now belong to the
  // caller.
  out->width = W;
  out->height = H;
  out->pixels = px;
  return 1;
}
