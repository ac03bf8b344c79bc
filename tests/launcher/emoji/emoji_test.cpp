// Colour emoji: the sequence scanner, the flag sheet and its renderer, the
// choice between the sheet and the platform renderer (the tests' renderer,
// emoji_double.cpp), and the sprite store with its display and stored forms
// and the text field's edit callback, and the sprites as glyphs of the GUI
// font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/emoji/korvex_emoji.h"
#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/pages/launcher_backend.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "support/cart_builder.h"
#include "tests/launcher/emoji_double.h"
#include "tests/launcher/gui_harness.h"

namespace {

// UTF-8 of one code point.
std::string u8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += (char)cp;
  } else if (cp < 0x800) {
    s += (char)(0xC0 | (cp >> 6));
    s += (char)(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += (char)(0xE0 | (cp >> 12));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  } else {
    s += (char)(0xF0 | (cp >> 18));
    s += (char)(0x80 | ((cp >> 12) & 0x3F));
    s += (char)(0x80 | ((cp >> 6) & 0x3F));
    s += (char)(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string u8(std::initializer_list<uint32_t> cps) {
  std::string s;
  for (uint32_t cp : cps) s += u8(cp);
  return s;
}

const std::string kGrin = u8(0x1F600);

struct Found {
  bool found;
  size_t start, length;
};

Found scan(const std::string &text, size_t from = 0) {
  Found f{false, 99, 99};
  f.found = korvex_emoji_scan(text.data(), text.size(), from, &f.start, &f.length) == 1;
  return f;
}

TEST(EmojiScan, FindsTheFirstSequenceByTheElementRules) {
  const std::string tags = u8({0xE0067, 0xE0062, 0xE0065, 0xE006E, 0xE0067});
  struct Case {
    const char *what;
    std::string text;
    bool found;
    size_t start, length;
  } cases[] = {
      {"emoji between letters", "a" + kGrin + "b", true, 1, 4},
      {"heart on fire", u8({0x2764, 0xFE0F, 0x200D, 0x1F525}), true, 0, 13},
      {"copyright alone", u8(0xA9), false, 0, 0},
      {"copyright as emoji", u8({0xA9, 0xFE0F}), true, 0, 5},
      {"hand needs the selector; the modifier stands alone", u8({0x261D, 0x1F3FD}), true, 3, 4},
      {"hand, selector, modifier", u8({0x261D, 0xFE0F, 0x1F3FD}), true, 0, 10},
      {"a modifier takes no modifier", u8({0x1F3FB, 0x1F3FD}), true, 0, 4},
      {"black flag, tags without cancel", u8(0x1F3F4) + tags, true, 0, 4},
      {"black flag, tags, cancel", u8(0x1F3F4) + tags + u8(0xE007F), true, 0, 28},
      {"lone regional indicator", u8(0x1F1FA), true, 0, 4},
      {"flag between letters", "x" + u8({0x1F1FA, 0x1F1F8}) + "y", true, 1, 8},
      {"trailing joiner left out", kGrin + u8(0x200D), true, 0, 4},
      {"joiner before a plain letter left out", kGrin + u8(0x200D) + "a", true, 0, 4},
      {"keycap with selector", u8({'1', 0xFE0F, 0x20E3}), true, 0, 7},
      {"keycap without selector", u8({'#', 0x20E3}), true, 0, 4},
      {"digit alone", "1", false, 0, 0},
      {"digit and selector only", u8({'1', 0xFE0F}), false, 0, 0},
      {"cut-off emoji", kGrin.substr(0, 3), false, 0, 0},
      {"plain text", "hello", false, 0, 0},
  };
  for (const Case &c : cases) {
    const Found f = scan(c.text);
    EXPECT_EQ(f.found, c.found) << c.what;
    if (!c.found || !f.found) continue;
    EXPECT_EQ(f.start, c.start) << c.what;
    EXPECT_EQ(f.length, c.length) << c.what;
  }
}

TEST(EmojiScan, StartsAtTheOffsetAndChecksItsPointers) {
  const std::string text = kGrin + "-" + kGrin;
  EXPECT_EQ(scan(text, 1).start, 5u) << "an offset inside a character moves on by whole characters";
  EXPECT_FALSE(scan(text, text.size()).found);
  size_t a = 7, b = 7;
  EXPECT_EQ(korvex_emoji_scan(nullptr, 4, 0, &a, &b), 0);
  EXPECT_EQ(korvex_emoji_scan(text.data(), text.size(), 0, nullptr, &b), 0);
  EXPECT_EQ(a, 7u) << "outs are written only on success";

  // A broken lead byte is one replacement character of one byte.
  int len = 0;
  const unsigned char broken[] = {0xE2, 0x41};
  EXPECT_EQ(utf8_decode(broken, 2, &len), 0xFFFDu);
  EXPECT_EQ(len, 1);
  const unsigned char overlong[] = {0xC0, 0x80};
  EXPECT_EQ(utf8_decode(overlong, 2, &len), 0u) << "overlong forms are not checked";
  EXPECT_EQ(len, 2);
}

// A 32-bit uncompressed TGA (bottom-up rows) of RGBA pixels given top-down.
std::vector<uint8_t> tga(int w, int h, const std::vector<uint8_t> &rgba) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;
  out[12] = (uint8_t)w;
  out[13] = (uint8_t)(w >> 8);
  out[14] = (uint8_t)h;
  out[15] = (uint8_t)(h >> 8);
  out[16] = 32;
  out[17] = 8;
  for (int y = h - 1; y >= 0; y--) {
    for (int x = 0; x < w; x++) {
      const uint8_t *p = &rgba[((size_t)y * w + x) * 4];
      out.insert(out.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  return out;
}

// A sheet of 26 x 26 cells of cw x ch pixels, all transparent but the cells
// the callback paints (row, column, x, y in the cell -> RGBA).
struct Sheet {
  int cw, ch;
  std::vector<uint8_t> rgba;
  Sheet(int cell_w, int cell_h) : cw(cell_w), ch(cell_h), rgba((size_t)cell_w * 26 * cell_h * 26 * 4, 0) {}
  void paint(char l1, char l2, int x, int y, std::initializer_list<uint8_t> px) {
    const int gx = (l2 - 'A') * cw + x, gy = (l1 - 'A') * ch + y;
    std::copy(px.begin(), px.end(), rgba.begin() + ((size_t)gy * cw * 26 + gx) * 4);
  }
  std::string write(testkit::TempDir &dir, const char *name) const {
    const std::string path = dir.file(name);
    EXPECT_TRUE(testkit::write_file(path, tga(cw * 26, ch * 26, rgba)));
    return path;
  }
};

std::string flag(char a, char b) { return u8({0x1F1E6u + (uint32_t)(a - 'A'), 0x1F1E6u + (uint32_t)(b - 'A')}); }

TEST(EmojiFlags, SheetCellsBecomeFlagsWithAnAlphaWeightedBoxFilter) {
  testkit::TempDir dir;
  // One-pixel cells: the US cell and the FR cell.
  Sheet small(1, 1);
  small.paint('U', 'S', 0, 0, {200, 10, 10, 255});
  small.paint('F', 'R', 0, 0, {0, 0, 250, 255});
  ASSERT_EQ(korvex_emoji_flags_load(small.write(dir, "small.tga").c_str()), 1);
  EXPECT_EQ(korvex_emoji_flags_available(), 1);
  EXPECT_EQ(korvex_emoji_flags_has('U', 'S'), 1);
  EXPECT_EQ(korvex_emoji_flags_has('u', 's'), 1) << "letters of either case";
  EXPECT_EQ(korvex_emoji_flags_has('S', 'U'), 0);
  EXPECT_EQ(korvex_emoji_flags_has('1', 'S'), 0);
  EmojiBitmap bm{};
  ASSERT_EQ(korvex_emoji_flags_render('U', 'S', 26, &bm), 1);
  EXPECT_EQ(bm.width, 26) << "square cells give a square flag";
  EXPECT_EQ(bm.height, 26);
  EXPECT_EQ(bm.pixels[0], 200);
  EXPECT_EQ(bm.pixels[3], 255);
  korvex_emoji_free(&bm);
  EXPECT_EQ(bm.pixels, nullptr);
  EXPECT_EQ(bm.width, 0);
  EXPECT_EQ(korvex_emoji_flags_render('Z', 'Z', 26, &bm), 0) << "an empty cell";
  EXPECT_EQ(korvex_emoji_flags_render('U', 'S', 0, &bm), 0);

  // 2 x 2 cells shrunk to 1 pixel: the transparent pixel does not darken
  // the colour, it only lowers the alpha.
  Sheet box(2, 2);
  box.paint('J', 'P', 0, 0, {240, 0, 0, 255});
  box.paint('J', 'P', 1, 0, {240, 0, 0, 255});
  box.paint('J', 'P', 0, 1, {240, 0, 0, 255});
  box.paint('J', 'P', 1, 1, {0, 0, 0, 0});
  ASSERT_EQ(korvex_emoji_flags_load(box.write(dir, "box.tga").c_str()), 1);
  ASSERT_EQ(korvex_emoji_flags_render('j', 'p', 1, &bm), 1);
  EXPECT_EQ(bm.width, 1);
  EXPECT_EQ(bm.pixels[0], 240);
  EXPECT_EQ(bm.pixels[3], 191) << "three of four pixels opaque";
  korvex_emoji_free(&bm);
  EXPECT_EQ(korvex_emoji_flags_has('U', 'S'), 0) << "the new sheet replaced the old one";

  // A sheet of the wrong size is ignored and the previous one stays.
  const std::string bad = dir.file("bad.tga");
  ASSERT_TRUE(testkit::write_file(bad, tga(27, 26, std::vector<uint8_t>(27 * 26 * 4, 255))));
  EXPECT_EQ(korvex_emoji_flags_load(bad.c_str()), 0);
  EXPECT_EQ(korvex_emoji_flags_load(dir.file("missing.png").c_str()), 0);
  EXPECT_EQ(korvex_emoji_flags_has('J', 'P'), 1);

  // A sheet's flag is drawn from the sheet, without the platform renderer;
  // a pair the sheet lacks goes to the platform renderer.
  EXPECT_EQ(korvex_emoji_backend_available(), 1);  // the tests' renderer works
  const int before = emojidouble::state().calls;
  const std::string jp = flag('J', 'P');
  ASSERT_EQ(korvex_emoji_render(jp.data(), jp.size(), 10, &bm), 1);
  korvex_emoji_free(&bm);
  EXPECT_EQ(emojidouble::state().calls, before);
  const std::string de = flag('D', 'E');
  ASSERT_EQ(korvex_emoji_render(de.data(), de.size(), 10, &bm), 1);
  korvex_emoji_free(&bm);
  EXPECT_EQ(emojidouble::state().calls, before + 1);

  char a = 0, b = 0;
  EXPECT_EQ(korvex_emoji_flags_code(jp.data(), jp.size(), &a, &b), 1);
  EXPECT_EQ(a, 'J');
  EXPECT_EQ(b, 'P');
  EXPECT_EQ(korvex_emoji_flags_code(kGrin.data(), kGrin.size(), &a, nullptr), 0);
  EXPECT_EQ(korvex_emoji_flags_code(jp.data(), 4, nullptr, nullptr), 0) << "a single indicator is no code";
}

TEST(EmojiFlags, ThisDesktopHasNoPlatformRenderer) {
  // The tests replace the platform renderer; the product's answers come from
  // its own module, which draws nothing.
  EmojiBitmap bm{1, 1, nullptr};
  EXPECT_EQ(korvex_emoji_render_freetype(kGrin.data(), kGrin.size(), 16, &bm), 0);
  EXPECT_STREQ(korvex_emoji_freetype_name(), "none");
  EXPECT_STREQ(korvex_emoji_backend_name(), "directwrite") << "the tests' renderer works";
  EXPECT_EQ(korvex_emoji_render(nullptr, 4, 16, &bm), 0);
  EXPECT_EQ(korvex_emoji_render(kGrin.data(), kGrin.size(), 0, &bm), 0);
}

// The sprite store is process-wide; each case starts it empty. The
// renderer's one-time probe runs first, so that it never counts as one of a
// case's renderings.
class EmojiStore : public ::testing::Test {
 protected:
  void SetUp() override {
    korvex_emoji_backend_available();
    clear();
  }
  void TearDown() override {
    clear();
    emojidouble::state().failing.clear();
    emojidouble::state().works = true;
  }
  static void clear() {
    g_emoji_sprites.clear();
    g_emoji_lookup.clear();
    g_emoji_sprite_bytes = 0;
    g_emoji_atlas_dirty = false;
    g_emoji_px = 16;
  }
  static std::string display(const std::string &text, size_t size = 256) {
    std::vector<char> out(size);
    emoji_display(text.c_str(), out.data(), size);
    return out.data();
  }
  static std::string restore(const std::string &text) {
    char out[kEmojiRestoreSize];
    emoji_restore(text.c_str(), out);
    return out;
  }
};

// The glyph of sprite i in display form.
std::string glyph(int index) { return u8((uint32_t)(kEmojiCodepointBase + index)); }

TEST_F(EmojiStore, EachSequenceIsRenderedOnceAndShownAsItsPrivateUseGlyph) {
  const int before = emojidouble::state().calls;
  const std::string heart = u8({0x2764, 0xFE0F, 0x200D, 0x1F525});
  EXPECT_EQ(display("a" + kGrin + "b" + heart), "a" + glyph(0) + "b" + glyph(1));
  EXPECT_TRUE(g_emoji_atlas_dirty);
  EXPECT_EQ(g_emoji_sprite_bytes, 2u * 16 * 16 * 4);
  EXPECT_EQ(display(kGrin + kGrin), glyph(0) + glyph(0)) << "the same sequence keeps its code point";
  EXPECT_EQ(emojidouble::state().calls, before + 2);
  ASSERT_EQ(g_emoji_sprites.size(), 2u);
  EXPECT_EQ(g_emoji_sprites[1].sequence, heart);
  EXPECT_EQ(g_emoji_sprites[1].codepoint, 0xF0001);
  EXPECT_EQ(restore("x" + glyph(1) + glyph(0)), "x" + heart + kGrin);
  EXPECT_EQ(restore(glyph(5)), glyph(5)) << "a code point past the list stays";

  // Before the first font build nothing changes and nothing is made.
  g_emoji_px = 0;
  const std::string fresh = u8(0x1F680);
  EXPECT_EQ(display("go " + fresh), "go " + fresh);
  EXPECT_EQ(g_emoji_sprites.size(), 2u);
}

TEST_F(EmojiStore, OutputLimitsCutTextAndDropAGlyphThatDoesNotFit) {
  display(kGrin);  // sprite 0 ready
  // The glyph takes four bytes: with four bytes of room after "a" it fits;
  // with three it does not and the output ends.
  EXPECT_EQ(display("a" + kGrin, 6), "a" + glyph(0));
  EXPECT_EQ(display("a" + kGrin, 5), "a");
  EXPECT_EQ(display("abcdef", 4), "abc");
  EXPECT_EQ(display("", 4), "");
  const std::string cut = display(u8(0xE9) + "x", 2);
  EXPECT_EQ(cut.size(), 1u) << "the cut may fall inside a character";

  // emoji_restore writes at most 1023 bytes and never half a sequence.
  const std::string long_text = std::string(1021, 'x') + glyph(0);
  EXPECT_EQ(restore(long_text), std::string(1021, 'x'));
}

TEST_F(EmojiStore, FailedSequencesStayTextAndTheStoreHasItsLimits) {
  const std::string rocket = u8(0x1F680);
  emojidouble::state().failing.insert(rocket);
  const int before = emojidouble::state().calls;
  EXPECT_EQ(display(rocket), rocket);
  EXPECT_EQ(display(rocket), rocket);
  EXPECT_EQ(emojidouble::state().calls, before + 1) << "recorded once, not retried at the same size";
  ASSERT_EQ(g_emoji_sprites.size(), 1u);
  EXPECT_FALSE(g_emoji_sprites[0].has_pixels);
  EXPECT_FALSE(g_emoji_atlas_dirty);

  // A new size renders every sprite again; now the rocket works.
  emojidouble::state().failing.clear();
  emoji_sprites_render_at(20);
  EXPECT_EQ(g_emoji_px, 20);
  EXPECT_TRUE(g_emoji_sprites[0].has_pixels);
  EXPECT_EQ(g_emoji_sprites[0].height, 20);
  EXPECT_EQ(display(rocket), glyph(0));

  // 1024 sprites: a new sequence stays text and is not recorded.
  while (g_emoji_sprites.size() < (size_t)kEmojiMaxSprites) {
    EmojiSprite s{"seq" + std::to_string(g_emoji_sprites.size()), kEmojiCodepointBase + (int)g_emoji_sprites.size(),
                  0, 0, {}, false, -1};
    g_emoji_lookup.emplace(s.sequence, (int)g_emoji_sprites.size());
    g_emoji_sprites.push_back(s);
  }
  EXPECT_EQ(display(kGrin), kGrin);
  EXPECT_EQ(g_emoji_sprites.size(), (size_t)kEmojiMaxSprites);
  EXPECT_EQ(g_emoji_lookup.count(kGrin), 0u);

  // Over the byte budget: no new sprite either.
  clear();
  g_emoji_sprite_bytes = kEmojiMaxSpriteBytes + 1;
  EXPECT_EQ(display(kGrin), kGrin);
  EXPECT_TRUE(g_emoji_sprites.empty());
}

// The sprites' code points lie above U+FFFF: the font rebuild must give
// each ready sprite a glyph there, in its own colours, with the sprite's
// pixels in the atlas, and a text holding the glyph measures as that glyph.
TEST_F(EmojiStore, AReadySpriteBecomesAColouredGlyphOfTheMainFont) {
  guitest::Gui gui;
  const std::string shown = display("a" + kGrin);
  ASSERT_EQ(shown, "a" + glyph(0));
  launcher_ui_build_fonts(gui.theme, 1.0f);
  const EmojiSprite &sprite = g_emoji_sprites[0];
  ASSERT_TRUE(sprite.has_pixels);
  ImFontAtlas *atlas = ImGui::GetIO().Fonts;
  const ImFont *font = atlas->Fonts[0];
  const ImFontGlyph *g = font->FindGlyphNoFallback((ImWchar)0xF0000);
  ASSERT_NE(g, nullptr) << "no glyph at U+F0000";
  EXPECT_TRUE(g->Colored) << "not tinted by the text colour";
  EXPECT_FLOAT_EQ(g->AdvanceX, (float)sprite.width + 1);
  EXPECT_EQ(font->FindGlyphNoFallback((ImWchar)0xF0001), nullptr) << "one glyph per ready sprite";

  unsigned char *tex = nullptr;
  int tex_w = 0, tex_h = 0;
  atlas->GetTexDataAsRGBA32(&tex, &tex_w, &tex_h);
  const ImFontAtlasCustomRect *r = atlas->GetCustomRectByIndex(sprite.atlas_rect);
  ASSERT_NE(r, nullptr);
  for (int y = 0; y < sprite.height; y++)
    ASSERT_EQ(memcmp(tex + ((size_t)(r->Y + y) * tex_w + r->X) * 4, sprite.pixels.data() + (size_t)y * sprite.width * 4,
                     (size_t)sprite.width * 4),
              0)
        << "atlas row " << y;

  float glyph_w = 0, a_w = 0;
  gui.frame([&] {
    glyph_w = ImGui::CalcTextSize(glyph(0).c_str()).x;
    a_w = ImGui::CalcTextSize("a").x;
  });
  EXPECT_FLOAT_EQ(glyph_w, (float)sprite.width + 1);
  EXPECT_GT(a_w, 0);
}

// Runs the edit callback over a field holding `text` with the cursor at
// `cursor`, as the GUI would after an edit; returns the field's text.
std::string edit(std::vector<char> &buf, const std::string &text, int cursor, int *new_cursor) {
  std::fill(buf.begin(), buf.end(), 0);
  memcpy(buf.data(), text.data(), text.size());
  ImGuiContext *ctx = ImGui::CreateContext();
  ImGuiInputTextCallbackData data;
  data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
  data.Buf = buf.data();
  data.BufTextLen = (int)text.size();
  data.BufSize = (int)buf.size();
  data.CursorPos = data.SelectionStart = data.SelectionEnd = cursor;
  emoji_input_callback(&data);
  ImGui::DestroyContext(ctx);
  *new_cursor = data.CursorPos;
  return std::string(buf.data(), (size_t)data.BufTextLen);
}

TEST_F(EmojiStore, TheFieldCallbackMergesAJoinedSequenceAsItIsTyped) {
  const std::string woman = u8(0x1F469), laptop = u8(0x1F4BB), zwj = u8(0x200D);
  std::vector<char> buf(64);
  int cursor = 0;
  // Typed one after the other, as the GUI hands the characters to the field.
  std::string field = edit(buf, "hi " + woman, 7, &cursor);
  EXPECT_EQ(field, "hi " + glyph(0));
  EXPECT_EQ(cursor, 7);
  field = edit(buf, field + zwj, 10, &cursor);
  EXPECT_EQ(field, "hi " + glyph(0) + zwj) << "a joiner alone changes nothing";
  EXPECT_EQ(cursor, 10);
  field = edit(buf, field + laptop + "!", 14, &cursor);
  ASSERT_EQ(g_emoji_sprites.size(), 2u) << "the woman, and the joined sequence";
  EXPECT_EQ(field, "hi " + glyph(1) + "!");
  EXPECT_EQ(cursor, 7) << "the cursor stays after the same text";
  EXPECT_EQ(restore(field), "hi " + woman + zwj + laptop + "!");

  // A field too small for the display form keeps what it holds: the heart's
  // sprite lost its picture, so its glyph turns back into 13 bytes of text.
  const std::string heart = u8({0x2764, 0xFE0F, 0x200D, 0x1F525});
  EXPECT_EQ(display(heart), glyph(2));
  g_emoji_sprites[2].has_pixels = false;
  std::vector<char> small(12);
  EXPECT_EQ(edit(small, "ab" + glyph(2), 6, &cursor), "ab" + glyph(2));
  std::vector<char> roomy(16);
  EXPECT_EQ(edit(roomy, "ab" + glyph(2), 6, &cursor), "ab" + heart);
}

}  // namespace
