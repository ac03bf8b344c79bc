// The colour-emoji renderer outside Windows: the system's colour-emoji font
// as fontconfig names it, shaped with HarfBuzz (so that joined sequences,
// skin tones, flags and keycaps become the font's single glyphs) and drawn
// with FreeType. Bitmap fonts draw at their nearest strike, which is then
// scaled to the height asked for; outline colour fonts draw at that height.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/emoji/korvex_emoji.h"

namespace {

constexpr uint32_t kProbeCodepoint = 0x1F600;
constexpr int kMaxSide = 1024;       // the largest picture handed out
constexpr int kMaxCanvas = 8192;     // the largest strike-size canvas drawn before scaling

struct ColorFont {
  bool tried = false;
  bool ok = false;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_font_t *shaper = nullptr;
  bool scalable = false;  // outline colour glyphs (drawn at the asked size)
  int strike = -1;        // selected bitmap strike, -1 none yet
  int scaled_px = 0;      // the size the outlines were last set to
};

ColorFont s_font;

// The file and face index of the colour font fontconfig prefers for emoji,
// checked to hold colour glyphs and U+1F600.
bool find_color_font(std::string *file, int *index) {
  // The process's shared configuration, loaded on first use.
  if (!FcInit()) return false;
  FcConfig *config = FcConfigGetCurrent();
  FcPattern *want = FcPatternCreate();
  FcCharSet *chars = FcCharSetCreate();
  FcCharSetAddChar(chars, kProbeCodepoint);
  FcPatternAddString(want, FC_FAMILY, (const FcChar8 *)"emoji");
  FcPatternAddBool(want, FC_COLOR, FcTrue);
  FcPatternAddCharSet(want, FC_CHARSET, chars);
  FcConfigSubstitute(config, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  FcResult result = FcResultNoMatch;
  FcFontSet *sorted = FcFontSort(config, want, FcFalse, nullptr, &result);
  bool found = false;
  for (int i = 0; sorted && i < sorted->nfont && !found; i++) {
    FcPattern *font = sorted->fonts[i];
    FcBool color = FcFalse;
    FcCharSet *has = nullptr;
    FcChar8 *path = nullptr;
    if (FcPatternGetBool(font, FC_COLOR, 0, &color) != FcResultMatch || !color) continue;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, kProbeCodepoint))
      continue;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) continue;
    int face = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &face) != FcResultMatch) face = 0;
    *file = (const char *)path;
    *index = face;
    found = true;
  }
  if (sorted) FcFontSetDestroy(sorted);
  FcCharSetDestroy(chars);
  FcPatternDestroy(want);
  return found;
}

// Opens the font on the first call; the outcome is final.
bool font_ready() {
  if (s_font.tried) return s_font.ok;
  s_font.tried = true;
  std::string file;
  int index = 0;
  if (!find_color_font(&file, &index)) return false;
  if (FT_Init_FreeType(&s_font.library) != 0) return false;
  if (FT_New_Face(s_font.library, file.c_str(), index, &s_font.face) != 0 || !FT_HAS_COLOR(s_font.face)) {
    if (s_font.face) FT_Done_Face(s_font.face);
    FT_Done_FreeType(s_font.library);
    s_font.face = nullptr;
    s_font.library = nullptr;
    return false;
  }
  s_font.scalable = FT_IS_SCALABLE(s_font.face) && !FT_HAS_FIXED_SIZES(s_font.face);
  if (!s_font.scalable && s_font.face->num_fixed_sizes < 1) return false;
  s_font.shaper = hb_ft_font_create_referenced(s_font.face);
  s_font.ok = s_font.shaper != nullptr;
  return s_font.ok;
}

// Sets the face's size for a picture px high: the smallest strike at least
// that high (else the largest), or the outlines at px.
bool set_size(int px) {
  FT_Face face = s_font.face;
  if (s_font.scalable) {
    if (s_font.scaled_px == px) return true;
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)px) != 0) return false;
    s_font.scaled_px = px;
  } else {
    int best = -1;
    for (int i = 0; i < face->num_fixed_sizes; i++) {
      const int h = face->available_sizes[i].height;
      if (best < 0) {
        best = i;
        continue;
      }
      const int b = face->available_sizes[best].height;
      const bool fits = h >= px, best_fits = b >= px;
      if ((fits && (!best_fits || h < b)) || (!fits && !best_fits && h > b)) best = i;
    }
    if (best == s_font.strike) return true;
    if (FT_Select_Size(face, best) != 0) return false;
    s_font.strike = best;
  }
  hb_ft_font_changed(s_font.shaper);
  return true;
}

// A premultiplied RGBA canvas in floating point (0..1 per channel).
struct Canvas {
  int w = 0, h = 0;
  std::vector<float> px;
  void init(int width, int height) {
    w = width;
    h = height;
    px.assign((size_t)w * (size_t)h * 4, 0.0f);
  }
  // Source-over of one premultiplied pixel.
  void over(int x, int y, float r, float g, float b, float a) {
    if (x < 0 || y < 0 || x >= w || y >= h || a <= 0.0f) return;
    float *d = &px[((size_t)y * (size_t)w + (size_t)x) * 4];
    const float k = 1.0f - a;
    d[0] = r + d[0] * k;
    d[1] = g + d[1] * k;
    d[2] = b + d[2] * k;
    d[3] = a + d[3] * k;
  }
};

// One drawn glyph: a copy of FreeType's bitmap (rows top to bottom) and
// where its top-left corner lies, x from the pen's start and y up from the
// baseline.
struct Inked {
  int x, y;
  unsigned width, rows, stride;
  unsigned char mode;
  unsigned short grays;
  std::vector<unsigned char> bytes;
};

Inked copy_glyph(const FT_GlyphSlot slot, int pen_x, int pen_y) {
  const FT_Bitmap &bm = slot->bitmap;
  Inked g{pen_x + slot->bitmap_left, pen_y + slot->bitmap_top, bm.width, bm.rows, 0, bm.pixel_mode,
          bm.num_grays, {}};
  g.stride = (unsigned)(bm.pitch < 0 ? -bm.pitch : bm.pitch);
  g.bytes.resize((size_t)g.stride * g.rows);
  for (unsigned y = 0; y < g.rows; y++) {
    // A negative pitch stores the bottom row first.
    const unsigned src = bm.pitch < 0 ? g.rows - 1 - y : y;
    memcpy(&g.bytes[(size_t)y * g.stride], bm.buffer + (size_t)src * g.stride, g.stride);
  }
  return g;
}

// Draws a glyph with its top-left corner at (x0, y0). Colour bitmaps are
// premultiplied BGRA; grey and one-bit bitmaps are white ink of that
// coverage.
void blit(Canvas &c, const Inked &g, int x0, int y0) {
  for (unsigned y = 0; y < g.rows; y++) {
    const unsigned char *row = &g.bytes[(size_t)y * g.stride];
    for (unsigned x = 0; x < g.width; x++) {
      float r, gr, b, a;
      if (g.mode == FT_PIXEL_MODE_BGRA) {
        const unsigned char *p = row + x * 4;
        b = p[0] / 255.0f;
        gr = p[1] / 255.0f;
        r = p[2] / 255.0f;
        a = p[3] / 255.0f;
      } else if (g.mode == FT_PIXEL_MODE_GRAY) {
        a = row[x] / (float)(g.grays > 1 ? g.grays - 1 : 255);
        r = gr = b = a;
      } else if (g.mode == FT_PIXEL_MODE_MONO) {
        a = (row[x >> 3] & (0x80 >> (x & 7))) ? 1.0f : 0.0f;
        r = gr = b = a;
      } else {
        continue;
      }
      c.over(x0 + (int)x, y0 + (int)y, r, gr, b, a);
    }
  }
}

// Area-weighted resampling of one axis: every output cell averages the
// source cells it covers, each by the length it covers (so it shrinks
// smoothly and grows by repeating cells).
std::vector<float> resample(const std::vector<float> &src, int sw, int sh, int dw, int dh, bool horizontal) {
  const int n_src = horizontal ? sw : sh, n_dst = horizontal ? dw : dh;
  const int lines = horizontal ? sh : sw;
  std::vector<float> out((size_t)(horizontal ? dw * sh : sw * dh) * 4, 0.0f);
  const double scale = (double)n_src / (double)n_dst;
  for (int o = 0; o < n_dst; o++) {
    const double a = o * scale, b = (o + 1) * scale;
    for (int i = (int)a; i < n_src && i < b; i++) {
      const double lo = i > a ? i : a, hi = i + 1 < b ? i + 1 : b;
      const float w = (float)((hi - lo) / scale);
      if (w <= 0) continue;
      for (int l = 0; l < lines; l++) {
        const size_t s = horizontal ? ((size_t)l * sw + i) * 4 : ((size_t)i * sw + l) * 4;
        const size_t d = horizontal ? ((size_t)l * dw + o) * 4 : ((size_t)o * sw + l) * 4;
        for (int k = 0; k < 4; k++) out[d + k] += src[s + k] * w;
      }
    }
  }
  return out;
}

unsigned char to_byte(float v) {
  const float s = v * 255.0f + 0.5f;
  return (unsigned char)(s < 0 ? 0 : (s > 255 ? 255 : s));
}

}  // namespace

int korvex_emoji_render_fontconfig(const char *text, size_t length, int pixel_height, EmojiBitmap *out) {
  if (!out || !text || length == 0 || pixel_height <= 0) return 0;
  *out = EmojiBitmap{};
  if (pixel_height > kMaxSide || length > 4096 || !font_ready() || !set_size(pixel_height)) return 0;
  FT_Face face = s_font.face;

  hb_buffer_t *buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text, (int)length, 0, (int)length);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(s_font.shaper, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);

  // Where each glyph lands on the baseline, in pixels of the drawing size.
  struct Placed {
    unsigned glyph;
    int x, y;
  };
  std::vector<Placed> placed;
  long pen = 0;
  bool missing = count == 0;
  for (unsigned i = 0; i < count; i++) {
    if (info[i].codepoint == 0) missing = true;  // the font has no glyph for part of the text
    placed.push_back({info[i].codepoint, (int)((pen + pos[i].x_offset) >> 6), (int)(pos[i].y_offset >> 6)});
    pen += pos[i].x_advance;
  }
  hb_buffer_destroy(buffer);
  if (missing) return 0;

  // The picture spans the line (ascender to descender) and the advances,
  // grown to whatever ink reaches past them.
  const FT_Size_Metrics &sm = face->size->metrics;
  int top = (int)(sm.ascender >> 6), bottom = (int)(sm.descender >> 6);
  int left = 0, right = (int)(pen >> 6);
  std::vector<Inked> glyphs;
  for (const Placed &p : placed) {
    if (FT_Load_Glyph(face, p.glyph, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) return 0;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->bitmap.width == 0 || slot->bitmap.rows == 0 || !slot->bitmap.buffer) continue;
    glyphs.push_back(copy_glyph(slot, p.x, p.y));
    const Inked &g = glyphs.back();
    if (g.x < left) left = g.x;
    if (g.x + (int)g.width > right) right = g.x + (int)g.width;
    if (g.y > top) top = g.y;
    if (g.y - (int)g.rows < bottom) bottom = g.y - (int)g.rows;
  }
  if (glyphs.empty()) return 0;
  const int cw = right - left, ch = top - bottom;
  if (cw <= 0 || ch <= 0 || cw > kMaxCanvas || ch > kMaxCanvas) return 0;
  const long shown_w = std::lround((double)cw * pixel_height / ch);
  if (shown_w < 1 || shown_w > kMaxSide) return 0;

  Canvas canvas;
  canvas.init(cw, ch);
  for (const Inked &g : glyphs) blit(canvas, g, g.x - left, top - g.y);

  const int W = (int)shown_w, H = pixel_height;
  std::vector<float> scaled = canvas.px;
  if (W != cw || H != ch) {
    scaled = resample(scaled, cw, ch, W, ch, true);
    scaled = resample(scaled, W, ch, W, H, false);
  }
  unsigned char *pixels = static_cast<unsigned char *>(malloc((size_t)W * (size_t)H * 4));
  if (!pixels) return 0;
  for (size_t i = 0; i < (size_t)W * (size_t)H; i++) {
    const float *s = &scaled[i * 4];
    const float a = s[3];
    unsigned char *d = pixels + i * 4;
    if (a <= 0.0f) {
      d[0] = d[1] = d[2] = d[3] = 0;
      continue;
    }
    d[0] = to_byte(s[0] / a);
    d[1] = to_byte(s[1] / a);
    d[2] = to_byte(s[2] / a);
    d[3] = to_byte(a);
  }
  out->width = W;
  out->height = H;
  out->pixels = pixels;
  return 1;
}

int korvex_emoji_platform_render(const char *text, size_t length, int pixel_height, EmojiBitmap *out) {
  return korvex_emoji_render_fontconfig(text, length, pixel_height, out);
}

const char *korvex_emoji_platform_name() { return "freetype"; }

// The launcher's font worker probes fontconfig's font beside the window's
// start; there is nothing more to prepare.
void korvex_emoji_platform_prepare() {}

bool korvex_emoji_platform_ready() { return true; }
