// Software renderer of the in-game settings menu: a dimmed backdrop, a
// centred panel and a built-in 5x7 font, all scaled by height / 224.
#include <cstdio>
#include <cstring>

#include "tools/korvex_runtime_ui.h"

namespace {

// Colours are 0xRRGGBB without alpha; rect supplies the opaque top byte.
struct Palette {
  uint32_t panel, text, accent, divider, selected_text, highlight;
};

// In the order of KorvexRuntimeUiFamily.
constexpr Palette kPalettes[9] = {
    {0x131A28, 0x8690A8, 0x9A5CFF, 0x2B3550, 0xEBEDF6, 0x242F46},  // default
    {0x121725, 0x7D89A2, 0x2D7CFF, 0x283147, 0xE8EBF5, 0x202C45},  // PlayStation
    {0x17152A, 0x8582A4, 0x766CF0, 0x342F52, 0xEBEAF4, 0x292545},  // Game Boy Advance
    {0x1A121D, 0x97899E, 0x9A5CFF, 0x3B2943, 0xEEEAF0, 0x2D1F34},  // Game Boy Color
    {0x141A0F, 0x8A9279, 0x9A5CFF, 0x2D381F, 0xE9ECDF, 0x232C18},  // Game Boy
    {0x111725, 0x7E8AA3, 0x16A1E6, 0x25344B, 0xE9ECF5, 0x1F2C43},  // Genesis
    {0x13151A, 0x8E97A2, 0x5392EC, 0x343B44, 0xEBEFF4, 0x212A30},  // Nintendo DS
    {0x181A1D, 0x898E97, 0x3473DF, 0x34363B, 0xECEDF0, 0x2C2E34},  // Nintendo 64
    {0x181B1E, 0x898E95, 0xE43127, 0x33373C, 0xEBEBED, 0x2C2F36},  // NES
};

// 5x7 glyphs for codes 32..95: bits 0-4 are the top row, bit 4 the leftmost
// column of a row.
constexpr uint64_t kFallbackGlyph = 0x100420A2Eull;
// Seven rows of five make 35 bits, which is why the entries are 64-bit. Lower-case letters have no
// entry and are folded to capitals by draw_text.
constexpr uint64_t kGlyphs[64] = {
    0x000000000, 0x100421084, 0x100420A2E, 0x015F52BEA, 0x100420A2E, 0x460821051, 0x100420A2E, 0x000000884,
    0x088842082, 0x208210888, 0x100420A2E, 0x0084F9080, 0x10C600000, 0x0000F8000, 0x18C000000, 0x410820841,
    0x3A39ACE2E, 0x388421184, 0x7D041062E, 0x78217043E, 0x085F928C2, 0x7821F421F, 0x3A31F420E, 0x21082083F,
    0x3A317462E, 0x38217C62E, 0x008401080, 0x100420A2E, 0x088882082, 0x001F07C00, 0x208208888, 0x10041062E,
    0x100420A2E, 0x4631FC62E, 0x7A31F463E, 0x3A308422E, 0x7A318C63E, 0x7E10F421F, 0x4210F421F, 0x3E31BC22E,
    0x4631FC631, 0x38842108E, 0x325210847, 0x4654C5251, 0x7E1084210, 0x4631AD771, 0x46319D731, 0x3A318C62E,
    0x4210F463E, 0x36558C62E, 0x4654F463E, 0x78217420F, 0x10842109F, 0x3A318C631, 0x11518C631, 0x2AB5AC631,
    0x462A22A31, 0x108422A31, 0x7E082083F, 0x39084210E, 0x100420A2E, 0x38421084E, 0x100420A2E, 0x7C0000000,
};

struct Canvas {
  uint32_t *pixels;
  int width, height, pitch;
  // pitch counts bytes, hence the step through uint8_t; widening y first keeps the product out of
  // int range limits.
  uint32_t *row(int y) const { return (uint32_t *)((uint8_t *)pixels + (size_t)y * pitch); }
};

// Fills (alpha 255) or blends a rectangle clipped to the canvas; every pixel
// written is opaque.
void rect(const Canvas &c, int x, int y, int w, int h, uint32_t rgb, int alpha) {
  // The edges are 64-bit so that x + w and y + h cannot overflow before clipping. A zero or
  // negative size leaves an empty span and draws nothing, which lets the layout code pass such
  // sizes on tiny buffers.
  int64_t x0 = x, y0 = y, x1 = (int64_t)x + w, y1 = (int64_t)y + h;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > c.width) x1 = c.width;
  if (y1 > c.height) y1 = c.height;
  if (x0 >= x1 || y0 >= y1) return;
  const uint32_t a = (uint32_t)alpha, na = 255 - a;
  const uint32_t cr = (rgb >> 16) & 0xFF, cg = (rgb >> 8) & 0xFF, cb = rgb & 0xFF;
  for (int64_t yy = y0; yy < y1; yy++) {
    uint32_t *p = c.row((int)yy);
    if (a >= 255) {
      for (int64_t xx = x0; xx < x1; xx++) p[xx] = 0xFF000000u | rgb;
      continue;
    }
    for (int64_t xx = x0; xx < x1; xx++) {
      const uint32_t old = p[xx];
      // The division truncates: black at alpha 130 over a channel of 200 gives 125 * 200 / 255 =
      // 98.
      const uint32_t r = (a * cr + na * ((old >> 16) & 0xFF)) / 255;
      const uint32_t g = (a * cg + na * ((old >> 8) & 0xFF)) / 255;
      const uint32_t b = (a * cb + na * (old & 0xFF)) / 255;
      p[xx] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
}

// Bytes of 128 and up count as nothing, matching draw_text, which skips them; the two must agree
// or right-aligned text would shift. The result includes the gap after the last character: three
// characters at scale 1 give 18, though their ink is 17 wide.
int text_width(const char *t, int s) {
  int n = 0;
  for (const unsigned char *p = (const unsigned char *)t; *p; p++) n += *p < 128;
  return n * 6 * s;
}

// Draws until the first character that would end beyond clip.
void draw_text(const Canvas &c, int x, int y, const char *t, uint32_t rgb, int s, int clip) {
  for (const unsigned char *p = (const unsigned char *)t; *p; p++) {
    unsigned ch = *p;
    if (ch >= 128) continue;
    if (ch >= 'a' && ch <= 'z') ch -= 'a' - 'A';
    if (x + 5 * s > clip) return;
    // Control characters and codes above 95 that are not letters get the fallback glyph.
    const uint64_t glyph = ch >= 32 && ch <= 95 ? kGlyphs[ch - 32] : kFallbackGlyph;
    // The bit index runs from 4 for the top-left dot (row 0, column 0) to 30 for the bottom-right
    // one (row 6, column 4), and each set bit becomes an s by s square.
    for (int row = 0; row < 7; row++)
      for (int col = 0; col < 5; col++)
        if (glyph >> (row * 5 + 4 - col) & 1) rect(c, x + col * s, y + row * s, s, s, rgb, 255);
    x += 6 * s;
  }
}

// The value column of an item row (at most 95 characters). An action has
// no value and opens nothing: its row names the key that runs it while it
// is selected, and shows nothing else.
void value_text(const KorvexRuntimeUi *m, const KorvexRuntimeUiItem *it, bool selected, char *out, size_t cap) {
  if (it->kind == KORVEX_RUNTIME_UI_ACTION) {
    snprintf(out, cap, "%s", selected ? "ENTER" : "");
    return;
  }
  int32_t v = 0;
  // A host that supplies no value gets a question mark instead of a misleading 0.
  if (!korvex_runtime_ui_current_value(m, it, &v)) {
    snprintf(out, cap, "?");
    return;
  }
  if (it->kind == KORVEX_RUNTIME_UI_TOGGLE) {
    snprintf(out, cap, "%s", v ? "On" : "Off");
    return;
  }
  if (it->kind == KORVEX_RUNTIME_UI_CHOICE && it->choices) {
    const int64_t n = it->choice_count ? (int64_t)it->choice_count : (int64_t)it->max - it->min + 1;
    const char *label = nullptr;
    // With values 0 and 2, a host value of 2 shows the second label, while 1 matches nothing and
    // shows "?". Without a value list the label index is v - min, checked against n before the
    // array is read.
    if (it->choice_values) {
      for (int64_t i = 0; i < n && !label; i++)
        if (it->choice_values[i] == v) label = it->choices[i];
    } else {
      const int64_t i = (int64_t)v - it->min;
      if (i >= 0 && i < n) label = it->choices[i];
    }
    snprintf(out, cap, "%s", label ? label : "?");
    return;
  }
  // Ranges end up here, and so do choices without labels, which show their plain number.
  snprintf(out, cap, "%d", v);
}

const char *title_of(const KorvexRuntimeUi *m) { return m->config.title ? m->config.title : "Settings"; }

// Whole-number scaling: a height of 480 gives 2, and anything below 448 gives 1, including heights
// under 224.
int scale_of(int height) { return height / 224 > 1 ? height / 224 : 1; }

}  // namespace

bool korvex_runtime_ui_argb_header(const KorvexRuntimeUi *m, int width, int height, KorvexRuntimeUiArgbHeader *out) {
  if (!m || !out || width <= 0 || height <= 0) return false;
  const int s = scale_of(height);
  KorvexRuntimeUiArgbHeader h{};
  // The panel is 244 units wide, or narrower so that 6 units stay free on both sides. At 480x272
  // the scale is 1, the width 244 and the left edge 118; at 240x160 they are 1, 228 and 6.
  h.panel_w = 244 * s < width - 12 * s ? 244 * s : width - 12 * s;
  h.panel_x = (width - h.panel_w) / 2;
  const int clip = h.panel_x + h.panel_w - 8 * s;
  // A glyph is 5 wide in its 6 of advance, 7 high.
  const auto ink = [s](int advance) { return advance > 0 ? advance - s : 0; };
  const char *title = title_of(m);
  h.title_x = h.panel_x + 8 * s;
  h.title_y = 14 * s;
  h.title_w = ink(text_width(title, s));
  if (h.title_x + h.title_w > clip) h.title_w = clip - h.title_x > 0 ? clip - h.title_x : 0;
  h.title_h = 7 * s;
  int shift = 0;
  const char *sub = m->config.subtitle;
  if (sub && sub[0]) {
    const int sw = text_width(sub, s);
    h.sub_y = 14 * s;
    // Title, subtitle and a gap of 4 units must fit between the 8-unit margins. At scale 1 in a
    // 244-wide panel, 8 and 30 characters need 48 + 180 + 4 = 232 of 228, so the subtitle drops to
    // its own row and the divider moves from 30 to 40.
    if (text_width(title, s) + sw + 4 * s > h.panel_w - 16 * s) {
      h.sub_y = 24 * s;
      shift = 10 * s;
    }
    // The subtitle is right-aligned, but one too long for the panel starts at the left margin and
    // loses its end instead.
    h.sub_x = clip - sw;
    if (h.sub_x < h.panel_x + 8 * s) h.sub_x = h.panel_x + 8 * s;
    h.sub_w = ink(sw);
    if (h.sub_x + h.sub_w > clip) h.sub_w = clip - h.sub_x > 0 ? clip - h.sub_x : 0;
    h.sub_h = 7 * s;
  }
  h.divider_y = 30 * s + shift;
  *out = h;
  return true;
}

void korvex_runtime_ui_render_argb8888(KorvexRuntimeUi *m, uint32_t *pixels, int width, int height, int pitch) {
  if (!m || !m->open || !pixels || width <= 0 || height <= 0 || (int64_t)pitch < (int64_t)width * 4) return;
  const Canvas c{pixels, width, height, pitch};
  // The family number is the table index, so a new family needs a palette row at the same
  // position.
  const Palette &pal = kPalettes[korvex_runtime_ui_family(m->config.console)];
  const int s = scale_of(height);

  // The default dim yields an alpha of 130, and 0.5 yields 110. The cap matters if the field was
  // set directly to a value above 1, since rect expects at most 255.
  double dim = (double)130 * m->backdrop_dim / 0.5882353;
  rect(c, 0, 0, width, height, 0, dim >= 255 ? 255 : (int)dim);

  KorvexRuntimeUiArgbHeader head;
  // Taking the layout from the same function hosts query keeps the reported boxes and the drawing
  // in step. It cannot fail here, as the menu and both sizes were checked above.
  korvex_runtime_ui_argb_header(m, width, height, &head);
  const int pw = head.panel_w, x0 = head.panel_x;
  const int clip = x0 + pw - 8 * s;
  // Even at full opacity the fill has alpha 238, so a little of the picture shows through; the
  // accent border drawn after it is solid.
  rect(c, x0, 6 * s, pw, height - 12 * s, pal.panel, (int)(238 * m->panel_opacity));
  rect(c, x0, 6 * s, pw, s, pal.accent, 255);
  rect(c, x0, height - 7 * s, pw, s, pal.accent, 255);
  rect(c, x0, 6 * s, s, height - 12 * s, pal.accent, 255);
  rect(c, x0 + pw - s, 6 * s, s, height - 12 * s, pal.accent, 255);

  draw_text(c, head.title_x, head.title_y, title_of(m), pal.accent, s, clip);
  // A positive width also proves the subtitle is not null, because the header leaves it 0
  // otherwise.
  if (head.sub_w > 0) draw_text(c, head.sub_x, head.sub_y, m->config.subtitle, pal.text, s, clip);
  const int shift = head.divider_y - 30 * s;
  rect(c, x0 + 8 * s, head.divider_y, pw - 16 * s, s, pal.divider, 255);

  const int list_y = 38 * s + shift;
  const int f = height - 34 * s;
  // Rows are 15 units high. At height 224 without a shift the list runs from 38 to 190, which
  // holds 10 rows.
  int rows = (f - list_y) / (15 * s);
  // On very low buffers the space can be zero or negative; one row is kept so the cursor's entry
  // is still drawn.
  if (rows < 1) rows = 1;
  const bool items = m->in_section && m->section_cursor < m->section_count;
  const size_t count = items ? korvex_runtime_ui_section_item_count(m, m->section_cursor) : m->section_count;
  const size_t cursor = items ? m->item_cursor : m->section_cursor;
  // Scrolls just far enough to put the cursor on the last visible row: with 10 rows and the cursor
  // at 12, the list starts at 3.
  const size_t first = cursor < (size_t)rows ? 0 : cursor - rows + 1;
  for (int k = 0; k < rows && first + k < count; k++) {
    const size_t idx = first + k;
    const int row_y = list_y + k * 15 * s;
    const bool selected = idx == cursor;
    if (selected) rect(c, x0 + 4 * s, row_y - 3 * s, pw - 8 * s, 15 * s, pal.highlight, 255);
    if (!items) {
      draw_text(c, x0 + 8 * s, row_y, m->sections[idx], selected ? pal.selected_text : pal.text, s, clip - 12 * s);
      draw_text(c, clip - 5 * s, row_y, ">", selected ? pal.accent : pal.text, s, clip);
      continue;
    }
    const KorvexRuntimeUiItem *it = korvex_runtime_ui_section_item(m, m->section_cursor, idx);
    if (!it) break;
    char value[96];
    value_text(m, it, selected, value, sizeof value);
    // A disabled item keeps the plain text colour when selected, though the highlight bar behind
    // it still shows where the cursor is.
    const bool lit = selected && korvex_runtime_ui_item_enabled(m, it);
    // The value is placed first, from the right, and the label is then cut 8 units before it, so a
    // long label cannot run into the value.
    const int vx = clip - text_width(value, s);
    draw_text(c, x0 + 8 * s, row_y, it->label ? it->label : "", lit ? pal.selected_text : pal.text, s, vx - 8 * s);
    draw_text(c, vx, row_y, value, lit ? pal.accent : pal.text, s, clip);
  }

  rect(c, x0 + 8 * s, f - 4 * s, pw - 16 * s, s, pal.divider, 255);
  const char *footer = "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ENTER ACCEPT";
  if (items) {
    const KorvexRuntimeUiItem *it = korvex_runtime_ui_section_item(m, m->section_cursor, m->item_cursor);
    if (it && it->help && it->help[0]) footer = it->help;
  }
  // A footer wider than the panel goes on in a second line below the first,
  // broken at the last space that leaves the first line whole, and kept
  // clear of the status text.
  const int room = clip - (x0 + 8 * s);
  // The second footer line starts at height - 21 * s and the status at height - 18 * s, so they
  // overlap vertically and have to be kept apart horizontally.
  const int line2_clip = m->status_frames > 0 ? clip - text_width(m->status_text, s) - 6 * s : clip;
  size_t cut = 0, shown = 0;
  // cut is a byte position, while shown counts drawable characters for the width. Later spaces
  // overwrite cut as long as the text before them fits; 0 means no break was found. With room 228
  // at scale 1, the key hints (281 wide) break at byte 34, leaving "ENTER ACCEPT" for the second
  // line.
  for (size_t i = 0; footer[i]; i++) {
    if (footer[i] == ' ' && shown > 0 && (int)shown * 6 * s - s <= room) cut = i;
    shown += (unsigned char)footer[i] < 128;
  }
  // Text without a usable break stays on one line and is cut at the panel's margin by draw_text.
  if (text_width(footer, s) - s <= room || cut == 0) {
    draw_text(c, x0 + 8 * s, f + 3 * s, footer, pal.text, s, clip);
  } else {
    char first[128];
    snprintf(first, sizeof first, "%.*s", (int)(cut < sizeof first ? cut : sizeof first - 1), footer);
    const char *rest = footer + cut;
    while (*rest == ' ') rest++;
    draw_text(c, x0 + 8 * s, f + 3 * s, first, pal.text, s, clip);
    draw_text(c, x0 + 8 * s, f + 13 * s, rest, pal.text, s, line2_clip);
  }

  if (m->status_frames > 0) {
    draw_text(c, clip - text_width(m->status_text, s), height - 18 * s, m->status_text, pal.accent, s, clip);
    // The count drops once per drawing of the open menu, so a status set while the menu is closed
    // waits until it is opened.
    m->status_frames--;
  }
}
