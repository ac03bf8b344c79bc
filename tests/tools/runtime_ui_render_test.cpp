// The software renderer of the settings menu: panel geometry and scale,
// colours per console family, the 5x7 font, row contents and scrolling,
// and the status count-down. Texts are read back from the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tools/korvex_runtime_ui.h"
#include "tools/runtime_ui_host.h"
#include "tools/snes_overlay_draw.h"

namespace {

// The default family's colours.
constexpr uint32_t kPanel = 0x131A28, kText = 0x8690A8, kAccent = 0x9A5CFF, kDivider = 0x2B3550,
                   kSelText = 0xEBEDF6, kHighlight = 0x242F46;

// The glyph table, transcribed independently: reading a cell back gives its
// character.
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
constexpr uint64_t kFallback = 0x100420A2E;

struct Frame {
  int w, h;
  std::vector<uint32_t> px;
  Frame(int w_, int h_, uint32_t fill = 0xFF406080) : w(w_), h(h_), px((size_t)w_ * h_, fill) {}
  uint32_t at(int x, int y) const { return px[(size_t)y * w + x]; }
  uint32_t *data() { return px.data(); }
};

void render(KorvexRuntimeUi *m, Frame &f) { korvex_runtime_ui_render_argb8888(m, f.data(), f.w, f.h, f.w * 4); }

// The 35 lit bits of the glyph cell at (x, y), counting pixels of one colour.
uint64_t cell(const Frame &f, int x, int y, int s, uint32_t rgb) {
  uint64_t bits = 0;
  for (int row = 0; row < 7; row++)
    for (int col = 0; col < 5; col++)
      if (f.at(x + col * s, y + row * s) == (0xFF000000u | rgb)) bits |= 1ull << (row * 5 + 4 - col);
  return bits;
}

char char_of(uint64_t bits) {
  if (bits == kFallback) return '~';  // the fallback glyph (also the glyph of several codes)
  for (int i = 0; i < 64; i++)
    if (kGlyphs[i] == bits) return (char)(32 + i);
  return '#';
}

std::string read(const Frame &f, int x, int y, int n, uint32_t rgb, int s = 1) {
  std::string out;
  for (int i = 0; i < n; i++) out += char_of(cell(f, x + 6 * s * i, y, s, rgb));
  return out;
}

// A right-aligned text ending at `end`, read leftwards up to the first blank cell.
std::string read_right(const Frame &f, int end, int y, uint32_t rgb, int s = 1) {
  std::string out;
  for (int x = end - 6 * s; x >= 0; x -= 6 * s) {
    const uint64_t bits = cell(f, x, y, s, rgb);
    if (!bits) break;
    out.insert(out.begin(), char_of(bits));
  }
  return out;
}

// (a * c + (255 - a) * old) / 255 per channel.
uint32_t mix(uint32_t rgb, int a, uint32_t old) {
  uint32_t out = 0xFF000000u;
  for (int sh = 0; sh < 24; sh += 8)
    out |= ((a * (rgb >> sh & 0xFF) + (255 - a) * (old >> sh & 0xFF)) / 255) << sh;
  return out;
}

class RenderTest : public testing::Test {
 protected:
  MenuHost host;
  std::vector<KorvexRuntimeUiItem> items;
  KorvexRuntimeUiConfig config{};
  KorvexRuntimeUi *m = nullptr;

  void make() {
    config = host.config(items.data(), items.size());
    m = korvex_runtime_ui_create(&config);
    ASSERT_NE(m, nullptr);
    korvex_runtime_ui_open(m);
  }
  void TearDown() override { korvex_runtime_ui_destroy(m); }
};

TEST_F(RenderTest, PanelGeometryBackdropAndOutline) {
  items = {toggle_item("a", "Display", "A")};
  make();
  struct {
    int w, h, s, x0, pw;
  } cases[] = {{256, 224, 1, 6, 244}, {200, 224, 1, 6, 188}, {512, 448, 2, 12, 488}, {600, 300, 1, 178, 244}};
  for (const auto &c : cases) {
    Frame f(c.w, c.h);
    render(m, f);
    const uint32_t dimmed = mix(0, 130, 0xFF406080);
    const uint32_t accent = 0xFF000000u | kAccent;
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(f.at(c.x0 - 1, c.h / 2), dimmed) << "outside the panel: the game at alpha 130 black";
    EXPECT_EQ(f.at(c.x0 + c.pw, c.h / 2), dimmed);
    EXPECT_EQ(f.at(c.w / 2, 6 * c.s - 1), dimmed);
    // The outline bands, s pixels thick, inside the panel rectangle.
    for (int t = 0; t < c.s; t++) {
      EXPECT_EQ(f.at(c.x0 + t, c.h / 2), accent);
      EXPECT_EQ(f.at(c.x0 + c.pw - 1 - t, c.h / 2), accent);
      EXPECT_EQ(f.at(c.w / 2, 6 * c.s + t), accent);
      EXPECT_EQ(f.at(c.w / 2, c.h - 6 * c.s - 1 - t), accent);
    }
    EXPECT_EQ(f.at(c.x0 + c.s, c.h / 2), mix(kPanel, 238, dimmed)) << "panel at alpha 238 over the backdrop";
    EXPECT_EQ(f.at(c.w / 2, c.h - 6 * c.s), dimmed);
    // Header divider at 30s and footer divider at height - 38s.
    EXPECT_EQ(f.at(c.x0 + 8 * c.s, 30 * c.s), 0xFF000000u | kDivider);
    EXPECT_EQ(f.at(c.x0 + 8 * c.s - 1, 30 * c.s), mix(kPanel, 238, dimmed));
    EXPECT_EQ(f.at(c.x0 + c.pw - 8 * c.s - 1, c.h - 38 * c.s), 0xFF000000u | kDivider);
  }
}

TEST_F(RenderTest, DoubleSizeIsTheUpscaledNativePicture) {
  items = {toggle_item("a", "Display", "Fullscreen", "Help for a"), range_item("b", "Display", "Scale", 1, 8, 1),
           toggle_item("c", "Audio", "Mute")};
  make();
  m->config.subtitle = "Brindlewick";
  host.values = {{"a", 1}, {"b", 3}};
  korvex_runtime_ui_enter_section(m, 0);
  korvex_runtime_ui_set_status(m, "Saved");
  Frame small(256, 224);
  for (int i = 0; i < 256 * 224; i++) small.px[i] = 0xFF000000u | (uint32_t)(i * 2654435761u) >> 8;
  Frame big(512, 448);
  snes_ovl_upscale_frame(big.data(), 512 * 4, 512, 448, small.data(), 256 * 4, 256, 224);
  render(m, small);
  m->status_frames++;  // the same status for the second picture
  render(m, big);
  Frame want(512, 448);
  snes_ovl_upscale_frame(want.data(), 512 * 4, 512, 448, small.data(), 256 * 4, 256, 224);
  EXPECT_TRUE(big.px == want.px);
  EXPECT_EQ(read(big, 12 + 16, 38 * 2, 10, kSelText, 2), "FULLSCREEN");
}

TEST_F(RenderTest, NothingIsDrawnWithoutAnOpenMenuAndAWholeBuffer) {
  items = {toggle_item("a", "X", "A")};
  make();
  Frame f(256, 224);
  const std::vector<uint32_t> before = f.px;
  korvex_runtime_ui_render_argb8888(m, f.data(), 256, 224, 256 * 4 - 1);
  korvex_runtime_ui_render_argb8888(m, f.data(), 256, 0, 256 * 4);
  korvex_runtime_ui_render_argb8888(m, f.data(), 0, 224, 256 * 4);
  korvex_runtime_ui_render_argb8888(m, nullptr, 256, 224, 256 * 4);
  korvex_runtime_ui_render_argb8888(nullptr, f.data(), 256, 224, 256 * 4);
  korvex_runtime_ui_close(m);
  render(m, f);
  EXPECT_TRUE(f.px == before);
  // A wider pitch leaves the padding of each row alone.
  korvex_runtime_ui_open(m);
  Frame padded(260, 224, 0x12345678);
  korvex_runtime_ui_render_argb8888(m, padded.data(), 256, 224, 260 * 4);
  for (int y = 0; y < 224; y++) ASSERT_EQ(padded.at(257, y), 0x12345678u) << y;
  EXPECT_NE(padded.at(0, 0), 0x12345678u);
}

TEST_F(RenderTest, BackdropAndPanelOpacity) {
  items = {toggle_item("a", "Display", "A")};
  make();
  korvex_runtime_ui_set_backdrop(m, 0, 0);
  Frame f(256, 224);
  render(m, f);
  EXPECT_EQ(f.at(2, 100), 0xFF406080u) << "no dimming outside the panel";
  EXPECT_EQ(f.at(120, 100), 0xFF406080u) << "a fully transparent panel";
  EXPECT_EQ(f.at(6, 100), 0xFF000000u | kAccent) << "the outline still draws";
  EXPECT_EQ(read(f, 14, 14, 8, kAccent), "SETTINGS") << "so does the text";
  // Full dimming: 130 / 0.5882353 = 220.99999, truncated; half the default is 65.
  korvex_runtime_ui_set_backdrop(m, 1, 1);
  Frame full(256, 224);
  render(m, full);
  EXPECT_EQ(full.at(2, 100), mix(0, 220, 0xFF406080));
  korvex_runtime_ui_set_backdrop(m, 150.0f / 255 / 2, 1);
  Frame half(256, 224);
  render(m, half);
  EXPECT_EQ(half.at(2, 100), mix(0, 65, 0xFF406080));
}

TEST_F(RenderTest, FontGlyphsCapitalsAndSkippedBytes) {
  items = {toggle_item("a", "Display", "A")};
  make();
  struct {
    const char *title;
    const char *want;
  } cases[] = {
      {"A", "A"},
      {"abc", "ABC"},
      {"\xC3\xA9t\xC3\xA9", "T"},  // bytes 128 and above take no space
      {"{\"$^}", "~~~~~"},          // outside 32..95, and the codes that share the fallback glyph
      {"?", "?"},
      {"0-9:%/", "0-9:%/"},
  };
  for (const auto &c : cases) {
    config.title = c.title;
    m->config.title = c.title;
    Frame f(256, 224);
    render(m, f);
    EXPECT_EQ(read(f, 14, 14, (int)strlen(c.want), kAccent), c.want) << c.title;
  }
  config.title = "A";
  m->config.title = "A";
  Frame f(256, 224);
  render(m, f);
  EXPECT_EQ(cell(f, 14, 14, 1, kAccent), 0x4631FC62Eull);
  EXPECT_NE(kFallback, kGlyphs['?' - 32]);
}

TEST_F(RenderTest, SectionRowsAndTheirMarkers) {
  items = {toggle_item("a", "Display", "A"), toggle_item("b", "Audio", "B")};
  make();
  m->section_cursor = 1;
  Frame f(256, 224);
  render(m, f);
  EXPECT_EQ(read(f, 14, 38, 7, kText), "DISPLAY");
  EXPECT_EQ(read(f, 14, 53, 5, kSelText), "AUDIO");
  EXPECT_EQ(read(f, 237, 38, 1, kText), ">");
  EXPECT_EQ(read(f, 237, 53, 1, kAccent), ">");
  // The highlight bar: x0 + 4 .. x0 + pw - 4, from row_y - 3 for 15 rows.
  EXPECT_EQ(f.at(10, 50), 0xFF000000u | kHighlight);
  EXPECT_EQ(f.at(245, 64), 0xFF000000u | kHighlight);
  EXPECT_NE(f.at(10, 49), 0xFF000000u | kHighlight);
  EXPECT_NE(f.at(10, 65), 0xFF000000u | kHighlight);
  EXPECT_NE(f.at(9, 50), 0xFF000000u | kHighlight);
  EXPECT_EQ(read(f, 14, 193, 7, kText), "UP/DOWN");
}

TEST_F(RenderTest, ItemValuesColoursAndHelp) {
  static const char *const labels[] = {"Low", "High"};
  static const int32_t values[] = {10, 20};
  KorvexRuntimeUiItem labelled = kind_item("ch", "S", "Quality", KORVEX_RUNTIME_UI_CHOICE);
  labelled.max = 1;
  labelled.choices = labels;
  KorvexRuntimeUiItem valued = labelled;
  valued.id = "cv";
  valued.choices = labels;
  valued.choice_values = values;
  valued.choice_count = 2;
  KorvexRuntimeUiItem bare = kind_item("cb", "S", "Bare", KORVEX_RUNTIME_UI_CHOICE);
  bare.max = 5;
  items = {toggle_item("on", "S", "Vsync", "Sync to the display"),
           toggle_item("missing", "S", "Gone"),
           labelled,
           valued,
           range_item("r", "S", "Level", 0, 100, 1),
           kind_item("act", "S", "Reset", KORVEX_RUNTIME_UI_ACTION),
           kind_item("txt", "S", "Name", KORVEX_RUNTIME_UI_TEXT),
           bare,
           toggle_item("off", "S", "Dis")};
  make();
  host.values = {{"on", 1}, {"ch", 1}, {"cv", 15}, {"r", 42}, {"txt", 7}, {"cb", 3}, {"off", 0}};
  host.disabled["off"] = true;
  korvex_runtime_ui_enter_section(m, 0);
  Frame f(256, 224);
  render(m, f);
  auto row = [](int k) { return 38 + 15 * k; };
  EXPECT_EQ(read(f, 14, row(0), 5, kSelText), "VSYNC");
  EXPECT_EQ(read_right(f, 242, row(0), kAccent), "ON");
  // An action has no value: its row shows nothing but the key that runs
  // it while selected.
  const char *want[] = {nullptr, "?", "HIGH", "?", "42", "", "7", "3", "OFF"};
  for (int k = 1; k < 9; k++) EXPECT_EQ(read_right(f, 242, row(k), kText), want[k]) << "row " << k;
  EXPECT_EQ(read(f, 14, row(8), 3, kText), "DIS");
  EXPECT_EQ(read(f, 14, 193, 19, kText), "SYNC TO THE DISPLAY") << "the selected item's help";

  // A selected disabled item takes the text colour for both columns.
  m->item_cursor = 8;
  Frame g(256, 224);
  render(m, g);
  EXPECT_EQ(read(g, 14, row(8), 3, kText), "DIS");
  EXPECT_EQ(read_right(g, 242, row(8), kText), "OFF");
  EXPECT_EQ(read(g, 14, 193, 7, kText), "UP/DOWN") << "no help: the key hints";

  m->item_cursor = 5;
  Frame a(256, 224);
  render(m, a);
  EXPECT_EQ(read(a, 14, row(5), 5, kSelText), "RESET");
  EXPECT_EQ(read_right(a, 242, row(5), kAccent), "ENTER") << "the selected action names its key";
  EXPECT_EQ(read_right(a, 242, row(5), kText), "");
}

// The footer shows whole: a hint or help wider than the panel goes on in a
// second line, broken at a space, and stays clear of the status text. The
// default window (scale 3, 4:3, 896 x 672) gives s = 3 and room for 38
// characters, as the native frame does at s = 1.
TEST_F(RenderTest, AFooterTooWideForThePanelGoesOnInASecondLine) {
  items = {toggle_item("ws", "Display", "Window scale", "Resize the window in native-size steps."),
           toggle_item("fs", "Display", "Fullscreen", "Choose windowed or fullscreen output.")};
  make();
  for (const int s : {1, 3}) {
    SCOPED_TRACE(s);
    Frame f(298 * s, 224 * s);
    m->in_section = 0;
    render(m, f);
    const int x = (f.w - 244 * s) / 2 + 8 * s, y = f.h - 31 * s;
    EXPECT_EQ(read(f, x, y, 35, kText, s), "UP/DOWN SELECT  LEFT/RIGHT CHANGE  ");
    EXPECT_EQ(read(f, x, y + 10 * s, 13, kText, s), "ENTER ACCEPT ");
    korvex_runtime_ui_enter_section(m, 0);
    Frame g(298 * s, 224 * s);
    render(m, g);
    EXPECT_EQ(read(g, x, y, 33, kText, s), "RESIZE THE WINDOW IN NATIVE-SIZE ") << "the help, broken too";
    EXPECT_EQ(read(g, x, y + 10 * s, 7, kText, s), "STEPS. ");
    m->item_cursor = 1;
    Frame h(298 * s, 224 * s);
    render(m, h);
    EXPECT_EQ(read(h, x, y, 38, kText, s), "CHOOSE WINDOWED OR FULLSCREEN OUTPUT. ") << "37 characters fit";
    EXPECT_EQ(read(h, x, y + 10 * s, 3, kText, s), "   ") << "one line when it fits";
  }
  // With a status shown the second line ends 6 pixels before it.
  Frame f(256, 224);
  korvex_runtime_ui_set_status(m, "A LONG STATUS TEXT");
  m->in_section = 0;
  render(m, f);
  EXPECT_EQ(read(f, 14, 203, 12, kText), "ENTER ACCEPT");
  EXPECT_EQ(read(f, 242 - 18 * 6, 206, 18, kAccent), "A LONG STATUS TEXT");
  items = {toggle_item("x", "S", "X", "AAAA BBBB CCCC DDDD EEEE FFFF GGGG HHHH IIII JJJJ KKKK LLLL MMMM NNNN OOOO")};
  korvex_runtime_ui_destroy(m);
  make();
  korvex_runtime_ui_enter_section(m, 0);
  korvex_runtime_ui_set_status(m, "SAVED");
  Frame g(256, 224);
  render(m, g);
  EXPECT_EQ(read(g, 14, 193, 35, kText), "AAAA BBBB CCCC DDDD EEEE FFFF GGGG ");
  // "SAVED" starts at 242 - 30 = 212: the second line's last letter ends at 204.
  EXPECT_EQ(read(g, 14, 203, 32, kText), "HHHH IIII JJJJ KKKK LLLL MMMM NN");
  for (int x = 205; x < 212; x++)
    for (int y = 203; y < 210; y++) ASSERT_NE(g.at(x, y), 0xFF000000u | kText) << x << "," << y;
}

TEST_F(RenderTest, LongLabelsAreClippedBeforeTheValue) {
  items = {range_item("r", "S", "An extremely long label that would run into the value", 0, 99999, 1)};
  make();
  host.values["r"] = 12345;
  korvex_runtime_ui_enter_section(m, 0);
  Frame f(256, 224);
  render(m, f);
  // The value starts at 242 - 30 = 212; the label stops before 204.
  EXPECT_EQ(read_right(f, 242, 38, kAccent), "12345");
  for (int x = 204 - 5; x < 212; x++)
    for (int y = 38; y < 45; y++) ASSERT_NE(f.at(x, y), 0xFF000000u | kSelText) << x << "," << y;
  EXPECT_EQ(read(f, 14, 38, 2, kSelText), "AN");
}

TEST_F(RenderTest, TheListScrollsToKeepTheCursorOnTheLastRow) {
  static const char *const names[12] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "B0", "B1"};
  for (const char *n : names) items.push_back(toggle_item(n, "S", n));
  make();
  korvex_runtime_ui_enter_section(m, 0);
  m->item_cursor = 11;
  Frame f(256, 224);
  render(m, f);
  for (int k = 0; k < 10; k++) EXPECT_EQ(read(f, 14, 38 + 15 * k, 2, k == 9 ? kSelText : kText), names[k + 2]);
  m->item_cursor = 9;
  Frame g(256, 224);
  render(m, g);
  EXPECT_EQ(read(g, 14, 38, 2, kText), "A0") << "no scrolling while the cursor is on a visible row";
}

TEST_F(RenderTest, SubtitleOnTheTitleLineOrBelowIt) {
  items = {toggle_item("a", "Display", "A")};
  make();
  config.subtitle = "BWK";
  m->config.subtitle = "BWK";
  Frame f(256, 224);
  render(m, f);
  EXPECT_EQ(read_right(f, 242, 14, kText), "BWK");
  EXPECT_EQ(read(f, 14, 38, 7, kSelText), "DISPLAY");

  // 8 + 30 characters plus 4 pixels do not fit in 228: the subtitle drops to
  // y 24 and the list moves down by 10.
  const char *long_sub = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
  m->config.subtitle = long_sub;
  Frame g(256, 224);
  render(m, g);
  EXPECT_EQ(read(g, 242 - 180, 24, 30, kText), long_sub);
  EXPECT_EQ(g.at(14, 40), 0xFF000000u | kDivider);
  EXPECT_EQ(read(g, 14, 48, 7, kSelText), "DISPLAY");
  // Too long even for its own line: it starts at x0 + 8 and is clipped.
  const std::string huge(50, 'W');
  m->config.subtitle = huge.c_str();
  Frame h(256, 224);
  render(m, h);
  EXPECT_EQ(read(h, 14, 24, 38, kText), std::string(38, 'W'));
  EXPECT_EQ(cell(h, 14 + 6 * 38, 24, 1, kText), 0u);
}

// The header's layout as the renderer reports it is where it draws: the
// title's and the subtitle's boxes hold every pixel of their texts, tightly,
// and the divider lies on its row; at the game window's sizes and with the
// subtitle on a line of its own.
TEST_F(RenderTest, TheHeaderLayoutIsWhereTheTextsAreDrawn) {
  items = {toggle_item("a", "Display", "A")};
  make();
  config.title = "Brindlewick";
  m->config.title = "Brindlewick";
  const char *long_sub = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD";
  struct Case {
    int w, h;
    const char *sub;
  } cases[] = {{256, 224, "Paused"}, {298, 224, "Paused"}, {597, 448, "Paused"}, {896, 672, "Paused"},
               {256, 224, long_sub}, {256, 224, nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.sub ? c.sub : " no subtitle"));
    m->config.subtitle = c.sub;
    KorvexRuntimeUiArgbHeader head{};
    ASSERT_TRUE(korvex_runtime_ui_argb_header(m, c.w, c.h, &head));
    Frame f(c.w, c.h);
    render(m, f);
    const int s = c.h / 224;
    // The box of the pixels of one colour inside the panel's outline, above the divider.
    auto box = [&](uint32_t rgb, int *x0, int *y0, int *x1, int *y1) {
      *x0 = *y0 = 1 << 30;
      *x1 = *y1 = -1;
      for (int y = 7 * s; y < head.divider_y; y++)
        for (int x = head.panel_x + s; x < head.panel_x + head.panel_w - s; x++)
          if (f.at(x, y) == (0xFF000000u | rgb)) {
            *x0 = std::min(*x0, x), *y0 = std::min(*y0, y), *x1 = std::max(*x1, x + 1), *y1 = std::max(*y1, y + 1);
          }
    };
    int x0, y0, x1, y1;
    box(kAccent, &x0, &y0, &x1, &y1);
    EXPECT_EQ(x0, head.title_x);
    EXPECT_EQ(y0, head.title_y);
    EXPECT_EQ(x1, head.title_x + head.title_w);
    EXPECT_EQ(y1, head.title_y + head.title_h);
    box(kText, &x0, &y0, &x1, &y1);
    if (!c.sub) {
      EXPECT_EQ(head.sub_w, 0);
      EXPECT_EQ(x1, -1) << "no subtitle drawn";
    } else {
      EXPECT_EQ(x0, head.sub_x);
      EXPECT_EQ(y0, head.sub_y);
      EXPECT_EQ(x1, head.sub_x + head.sub_w);
      EXPECT_EQ(y1, head.sub_y + head.sub_h);
    }
    EXPECT_EQ(f.at(head.panel_x + 8 * s, head.divider_y), 0xFF000000u | kDivider);
    EXPECT_EQ(head.divider_y, (c.sub == long_sub ? 40 : 30) * s);
    EXPECT_EQ(head.panel_w, std::min(244 * s, c.w - 12 * s));
  }
}

TEST_F(RenderTest, AStatusLastsItsFramesExactly) {
  items = {toggle_item("a", "Display", "A")};
  make();
  korvex_runtime_ui_set_status(m, "Hello");
  int drawn = 0;
  for (int i = 0; i < 200; i++) {
    Frame f(256, 224);
    render(m, f);
    if (read_right(f, 242, 206, kAccent) == "HELLO") drawn++;
  }
  EXPECT_EQ(drawn, 180);
  EXPECT_EQ(m->status_frames, 0);
}

TEST(RuntimeUiFamily, PrefixesChooseTheColours) {
  struct {
    const char *word;
    KorvexRuntimeUiFamily family;
  } cases[] = {
      {nullptr, KORVEX_RUNTIME_UI_FAMILY_DEFAULT}, {"", KORVEX_RUNTIME_UI_FAMILY_DEFAULT},
      {"snes", KORVEX_RUNTIME_UI_FAMILY_DEFAULT},  {"psx", KORVEX_RUNTIME_UI_FAMILY_PS},
      {"P1", KORVEX_RUNTIME_UI_FAMILY_DEFAULT},    {"gba", KORVEX_RUNTIME_UI_FAMILY_GBA},
      {"GbC", KORVEX_RUNTIME_UI_FAMILY_GBC},       {"gb", KORVEX_RUNTIME_UI_FAMILY_GB},
      {"GBX", KORVEX_RUNTIME_UI_FAMILY_GB},        {"genesis", KORVEX_RUNTIME_UI_FAMILY_GE},
      {"nds", KORVEX_RUNTIME_UI_FAMILY_NDS},       {"n64", KORVEX_RUNTIME_UI_FAMILY_N64},
      {"N6", KORVEX_RUNTIME_UI_FAMILY_DEFAULT},    {"nes", KORVEX_RUNTIME_UI_FAMILY_NES},
      {"NE", KORVEX_RUNTIME_UI_FAMILY_DEFAULT},    {"G", KORVEX_RUNTIME_UI_FAMILY_DEFAULT},
  };
  for (const auto &c : cases) EXPECT_EQ(korvex_runtime_ui_family(c.word), c.family) << (c.word ? c.word : "null");

  // The palette reaches the picture: NES accent on the outline.
  MenuHost host;
  const KorvexRuntimeUiItem items[] = {toggle_item("a", "X", "A")};
  KorvexRuntimeUiConfig c = host.config(items, 1);
  c.console = "NES";
  KorvexRuntimeUi *m = korvex_runtime_ui_create(&c);
  korvex_runtime_ui_open(m);
  Frame f(256, 224);
  render(m, f);
  EXPECT_EQ(f.at(6, 100), 0xFFE43127u);
  EXPECT_EQ(read(f, 14, 14, 8, 0xE43127), "SETTINGS");
  korvex_runtime_ui_destroy(m);
}

}  // namespace
