// Overlay drawing primitives: clipping, shapes, the 8x8 font, the badge and
// the scaled blits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/snes_overlay_draw.h"

namespace {

// The background has four different bytes and a low alpha, so an untouched pixel can be told from
// a cleared, drawn or blended one.
constexpr uint32_t kBg = 0x11223344, kInk = 0xFFFF0000;

// A pixel buffer with packed rows, so its pitch in bytes is w * 4. Tests that pass a smaller width
// than w use the remaining columns to catch writes past the row.
struct Buf {
  int w, h;
  std::vector<uint32_t> px;
  Buf(int w_, int h_, uint32_t fill = kBg) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
  uint32_t *data() { return px.data(); }
  // The buffer as rows of '#' (colour c) and '.'.
  std::vector<std::string> art(uint32_t c = kInk) const {
    // The match is on the whole word, alpha included, so a pixel with the right colour but another
    // alpha shows as '.'.
    std::vector<std::string> rows;
    for (int y = 0; y < h; y++) {
      std::string r;
      for (int x = 0; x < w; x++) r += at(x, y) == c ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  int count(uint32_t c) const { return (int)std::count(px.begin(), px.end(), c); }
};

using Art = std::vector<std::string>;

TEST(OverlayDraw, RectanglesClipAndOutline) {
  Buf b(6, 4);
  // Columns -2 to 1 and rows 2 to 10 are asked for, and only columns 0 and 1 of rows 2 and 3 lie
  // inside. The three calls after it have a zero width, a negative height and a null buffer, and
  // must add nothing.
  snes_ovl_fill_rect(b.data(), 6, 4, -2, 2, 4, 9, kInk);
  snes_ovl_fill_rect(b.data(), 6, 4, 1, 1, 0, 2, kInk);
  snes_ovl_fill_rect(b.data(), 6, 4, 1, 1, 2, -1, kInk);
  snes_ovl_fill_rect(nullptr, 6, 4, 0, 0, 2, 2, kInk);
  EXPECT_EQ(b.art(), (Art{"......", "......", "##....", "##...."}));

  Buf s(6, 4);
  snes_ovl_stroke_rect(s.data(), 6, 4, 1, 0, 4, 3, kInk);
  EXPECT_EQ(s.art(), (Art{".####.", ".#..#.", ".####.", "......"}));
  // An outline one pixel high or wide has its opposite edges on the same pixels and becomes a
  // plain line.
  Buf row(6, 4), col(6, 4);
  snes_ovl_stroke_rect(row.data(), 6, 4, 0, 1, 5, 1, kInk);
  snes_ovl_stroke_rect(col.data(), 6, 4, 2, 0, 1, 3, kInk);
  EXPECT_EQ(row.art(), (Art{"......", "#####.", "......", "......"}));
  EXPECT_EQ(col.art(), (Art{"..#...", "..#...", "..#...", "......"}));
  // The colour is stored as it is, alpha included.
  EXPECT_EQ(s.at(1, 0), kInk);
  snes_ovl_fill_rect(s.data(), 6, 4, 0, 0, 1, 1, 0x00ABCDEF);
  EXPECT_EQ(s.at(0, 0), 0x00ABCDEFu);
}

TEST(OverlayDraw, Discs) {
  Buf b(7, 7);
  snes_ovl_fill_disc(b.data(), 7, 7, 3, 3, 0, kInk);
  EXPECT_EQ(b.count(kInk), 1);
  EXPECT_EQ(b.at(3, 3), kInk);
  // The picture fits dx * dx + dy * dy <= r * r: with r = 2, a row one away from the centre
  // reaches 1 to each side, since 1 + 1 <= 4 but 4 + 1 > 4.
  snes_ovl_fill_disc(b.data(), 7, 7, 3, 3, 2, kInk);
  EXPECT_EQ(b.art(), (Art{".......", "...#...", "..###..", ".#####.", "..###..", "...#...", "......."}));
  Buf c(4, 4);
  snes_ovl_fill_disc(c.data(), 4, 4, 0, 0, 2, kInk);  // clipped at the corner
  EXPECT_EQ(c.art(), (Art{"###.", "##..", "#...", "...."}));
  // A negative radius draws nothing, unlike radius 0, which draws the centre pixel.
  snes_ovl_fill_disc(c.data(), 4, 4, 3, 3, -1, kInk);
  EXPECT_EQ(c.at(3, 3), kBg);
}

TEST(OverlayDraw, FontGlyphsCapitalsAndTheQuestionMark) {
  // 'A' and '?' of the 8x8 font, least significant bit leftmost.
  const uint8_t glyph_a[8] = {0x0C, 0x1E, 0x33, 0x33, 0x3F, 0x33, 0x33, 0x00};
  Buf a(8, 8);
  snes_ovl_draw_char(a.data(), 8, 8, 0, 0, 'A', kInk, 1);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(a.at(x, y) == kInk, (glyph_a[y] >> x & 1) != 0) << x << "," << y;

  // Lower case letters use the capital glyphs, and the other codes here fall back to the question
  // mark. Where char is signed, \xe9 arrives as a negative number, so it also covers values below
  // the font's range.
  struct {
    const char *text, *same_as;
  } cases[] = {{"abc", "ABC"}, {"{", "?"}, {"\x7f", "?"}, {"[~", "??"}, {"\xe9", "?"}};
  for (const auto &c : cases) {
    Buf got(32, 8), want(32, 8);
    snes_ovl_draw_text(got.data(), 32, 8, 0, 0, c.text, kInk, 1);
    snes_ovl_draw_text(want.data(), 32, 8, 0, 0, c.same_as, kInk, 1);
    EXPECT_EQ(got.art(), want.art()) << c.text;
    // Two blank buffers would compare equal, so something must have been drawn.
    EXPECT_GT(got.count(kInk), 0);
  }

  // Scale 2: every font pixel a 2x2 block; the text advances 16 per character.
  Buf big(40, 16), one(40, 16);
  snes_ovl_draw_text(big.data(), 40, 16, 2, 0, "AA", kInk, 2);
  for (int y = 0; y < 16; y++)
    for (int x = 2; x < 18; x++) {
      // Going back from the buffer to the font: the text starts at x = 2, so x = 7 at scale 2 is
      // font column (7 - 2) / 2 = 2.
      EXPECT_EQ(big.at(x, y) == kInk, (glyph_a[y / 2] >> ((x - 2) / 2) & 1) != 0) << x << "," << y;
      EXPECT_EQ(big.at(x, y), big.at(x + 16, y));
    }
  // Clipped at every edge without harm.
  Buf edge(5, 5);
  // The offset puts font column 3 of row 4 at (0, 0). The 'A' ends at x = -3 + 7 = 4, so the 'B'
  // starts at 5, wholly outside the buffer.
  snes_ovl_draw_text(edge.data(), 5, 5, -3, -4, "AB", kInk, 1);
  EXPECT_EQ(edge.at(0, 0), (glyph_a[4] >> 3 & 1) ? kInk : kBg);
  snes_ovl_draw_text(edge.data(), 5, 5, 0, 0, nullptr, kInk, 1);
}

TEST(OverlayDraw, ButtonBadge) {
  Buf b(21, 21);
  // The 19x19 badge at (1, 1) covers 1 to 19 with its centre at (10, 10), which leaves one pixel
  // of background on every side.
  snes_ovl_draw_button(b.data(), 21, 21, 1, 1, 'A', kInk);
  const uint32_t inner = 0xFF171B25;
  EXPECT_EQ(b.at(10, 1), kInk) << "ring top";
  EXPECT_EQ(b.at(1, 10), kInk) << "ring left";
  EXPECT_EQ(b.at(10, 2), inner);
  EXPECT_EQ(b.at(10, 0), kBg) << "outside the 19x19 badge";
  EXPECT_EQ(b.at(1, 1), kBg) << "corners stay";
  // The glyph at (x + 5, y + 5): row 0 of 'A' is 0x0C, columns 2 and 3.
  EXPECT_EQ(b.at(6 + 2, 6), kInk);
  EXPECT_EQ(b.at(6 + 1, 6), inner);
}

TEST(OverlayDraw, PanelBlitLetterboxesAndBlendsBySourceAlpha) {
  std::vector<uint32_t> src(256 * 224, 0xFF00FF00);
  Buf d(128, 128);
  // The width sets the scale here: 256 to 128 is one half, so 224 rows become 112 and (128 - 112)
  // / 2 = 8 rows stay free above and below.
  snes_ovl_blit_panel(d.data(), 128 * 4, 128, 128, src.data(), 256, 224);
  EXPECT_EQ(d.count(0xFF00FF00), 128 * 112);
  EXPECT_EQ(d.at(0, 7), kBg);
  EXPECT_EQ(d.at(0, 8), 0xFF00FF00u);
  EXPECT_EQ(d.at(127, 119), 0xFF00FF00u);
  EXPECT_EQ(d.at(0, 120), kBg);
  // A tall source in a wide box is centred horizontally.
  Buf w(10, 4);
  std::vector<uint32_t> tall(2 * 4, kInk);
  // The height already fits, so the panel stays 2 wide and starts at column (10 - 2) / 2 = 4.
  snes_ovl_blit_panel(w.data(), 10 * 4, 10, 4, tall.data(), 2, 4);
  EXPECT_EQ(w.art(), (Art{"....##....", "....##....", "....##....", "....##...."}));
  snes_ovl_blit_panel(w.data(), 10 * 4, 10, 4, tall.data(), 0, 4);  // nothing

  // Sampling: row i reads source row i * src_h / h, column k reads k * src_w / w.
  const uint32_t s[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
  Buf r(7, 4);
  snes_ovl_blit_panel_rect(r.data(), 7 * 4, 7, 4, s, 3, 2, 1, 0, 6, 4);
  EXPECT_EQ(r.at(0, 0), kBg);
  // For example, the last pixel at k = 5, i = 3 reads column 5 * 3 / 6 = 2 of row 3 * 2 / 4 = 1,
  // which holds 6.
  const int want[4][6] = {{1, 1, 2, 2, 3, 3}, {1, 1, 2, 2, 3, 3}, {4, 4, 5, 5, 6, 6}, {4, 4, 5, 5, 6, 6}};
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) EXPECT_EQ(r.at(x + 1, y), 0xFF000000u | want[y][x]) << x << "," << y;

  // Alpha 0 keeps the destination (its alpha too), 255 replaces, others blend to opaque.
  const uint32_t alpha_src[3] = {0x00FFFFFF, 0xFF123456, 0x80FF0000};
  // A translucent blue destination keeps the three results apart: its own alpha 0x40 survives only
  // where the source alpha is 0.
  Buf a(3, 1, 0x400000FF);
  snes_ovl_blit_panel_rect(a.data(), 3 * 4, 3, 1, alpha_src, 3, 1, 0, 0, 3, 1);
  EXPECT_EQ(a.at(0, 0), 0x400000FFu);
  EXPECT_EQ(a.at(1, 0), 0xFF123456u);
  // (255 * 128 + 0 * 127) / 255 = 128; (0 * 128 + 255 * 127) / 255 = 127.
  EXPECT_EQ(a.at(2, 0), 0xFF80007Fu);

  // A pitch wider than the rows, and a rectangle half outside.
  Buf p(8, 2);
  // Clipping must not shift the sampling. The first visible column is k = 2, which reads source
  // column 2 * 3 / 4 = 1, and the next reads 3 * 3 / 4 = 2. The rectangle's second row falls below
  // the buffer.
  snes_ovl_blit_panel_rect(p.data(), 8 * 4, 4, 2, s, 3, 2, -2, 1, 4, 2);
  EXPECT_EQ(p.art(0xFF000002), (Art{"........", "#......."}));
  EXPECT_EQ(p.at(1, 1), 0xFF000003u);
  EXPECT_EQ(p.at(2, 1), kBg);
  // A pitch of 0 and a null destination are refused. The first rectangle would have covered (0,
  // 0), so that pixel must still be background.
  snes_ovl_blit_panel_rect(p.data(), 0, 4, 2, s, 3, 2, 0, 0, 4, 2);
  snes_ovl_blit_panel_rect(nullptr, 32, 4, 2, s, 3, 2, 0, 0, 4, 2);
  EXPECT_EQ(p.at(0, 0), kBg);
}

TEST(OverlayDraw, UpscaleCopiesPixelsWithAlpha) {
  // The alphas are 1 to 4, which a blend would turn into nearly unchanged destination pixels.
  // Finding the words intact shows a plain copy. The third word of each row is padding and must
  // not appear.
  const uint32_t src[2 * 3] = {0x01000001, 0x02000002, 0, 0x03000003, 0x04000004, 0};  // pitch of 3 pixels
  Buf d(5, 4);
  // Going from 2x2 to 4x4 makes each source pixel a 2x2 block, so (3, 3) reads source (1, 1). The
  // destination has five pixels per row but only four are in use.
  snes_ovl_upscale_frame(d.data(), 5 * 4, 4, 4, src, 3 * 4, 2, 2);
  EXPECT_EQ(d.at(0, 0), 0x01000001u);
  EXPECT_EQ(d.at(1, 1), 0x01000001u);
  EXPECT_EQ(d.at(2, 0), 0x02000002u);
  EXPECT_EQ(d.at(3, 3), 0x04000004u);
  EXPECT_EQ(d.at(0, 2), 0x03000003u);
  EXPECT_EQ(d.at(4, 0), kBg) << "beyond the destination width";
  snes_ovl_upscale_frame(d.data(), 5 * 4, 4, 4, src, 0, 2, 2);
  snes_ovl_upscale_frame(d.data(), 5 * 4, 0, 4, src, 12, 2, 2);
  EXPECT_EQ(d.at(0, 0), 0x01000001u);
}

}  // namespace
