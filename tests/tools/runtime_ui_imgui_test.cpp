// The GUI renderer of the settings menu, headless: a Dear ImGui context with
// a fixed display size and no window. Layout is read from the library's
// window records, visible text back from the draw lists, and pointer and
// keyboard input is fed through its IO record.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/runtime_ui_host.h"
#include "tools/runtime_ui_imgui.h"

namespace {

// Input through the library's event queue.
void set_mouse(float x, float y, bool down) {
  ImGuiIO &io = ImGui::GetIO();
  io.AddMousePosEvent(x, y);
  io.AddMouseButtonEvent(0, down);
}

enum Key { kEscape, kEnter };

void set_key(Key key, bool down) {
  ImGui::GetIO().AddKeyEvent(key == kEscape ? ImGuiKey_Escape : ImGuiKey_Enter, down);
}

// The text drawn in the last frame. Each glyph is a quad whose first vertex
// carries the glyph's atlas corner, which gives the character back; a gap
// of about half the font size reads as one space, another line as a newline.
std::string drawn_text() {
  const ImFont *font = ImGui::GetIO().Fonts->Fonts[0];
  std::map<std::pair<float, float>, const ImFontGlyph *> by_corner;
  for (const ImFontGlyph &g : font->Glyphs)
    if (g.Visible && g.Codepoint < 128) by_corner[{g.U0, g.V0}] = &g;
  std::string out;
  const ImDrawData *dd = ImGui::GetDrawData();
  for (int l = 0; dd && l < dd->CmdListsCount; l++) {
    const ImVector<ImDrawVert> &v = dd->CmdLists[l]->VtxBuffer;
    float right = -1e9f, line = -1e9f;
    for (int i = 0; i + 1 < v.Size; i++) {
      auto f = by_corner.find({v[i].uv.x, v[i].uv.y});
      if (f == by_corner.end()) continue;
      const ImFontGlyph &g = *f->second;
      const float scale = (v[i + 1].pos.x - v[i].pos.x) / (g.X1 - g.X0);
      const float em = font->FontSize * scale;
      const float top = v[i].pos.y - g.Y0 * scale;  // top of the text line
      if (std::fabs(top - line) > 0.5f * em)
        out += '\n';
      else if (v[i].pos.x - right > 0.45f * em)
        out += ' ';
      out += (char)g.Codepoint;
      right = v[i + 1].pos.x;
      line = top;
      i += 3;
    }
    out += '\n';
  }
  return out;
}

// Runs of spaces as one.
std::string squeeze(const std::string &s) {
  std::string out;
  for (char c : s)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

class GuiTest : public testing::Test {
 protected:
  MenuHost host;
  std::vector<KorvexRuntimeUiItem> items;
  KorvexRuntimeUiConfig config{};
  KorvexRuntimeUi *m = nullptr;
  ImGuiContext *ctx = nullptr;

  void make(float w, float h, uint32_t flags = 0) {
    config = host.config(items.data(), items.size());
    config.flags = flags;
    m = korvex_runtime_ui_create(&config);
    ASSERT_NE(m, nullptr);
    korvex_runtime_ui_open(m);
    ctx = ImGui::CreateContext();
    ImGuiIO &io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(w, h);
    io.DeltaTime = 1.0f / 60;
    unsigned char *pixels;
    int tw, th;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
    set_mouse(-100, -100, false);
  }
  void TearDown() override {
    if (ctx) ImGui::DestroyContext(ctx);
    korvex_runtime_ui_destroy(m);
  }

  // One GUI frame with the menu; returns the text it drew.
  std::string frame() {
    ImGui::NewFrame();
    korvex_runtime_ui_render_imgui(m);
    ImGui::Render();
    return squeeze(drawn_text());
  }
  void hover(float x, float y) {
    set_mouse(x, y, false);
    frame();
  }
  void click(float x, float y) {
    set_mouse(x, y, false);
    frame();
    set_mouse(x, y, true);
    frame();
    set_mouse(x, y, false);
    frame();
    set_mouse(-100, -100, false);
  }
  void key(Key k) {
    set_key(k, true);
    frame();
    set_key(k, false);
    frame();
  }

  ImGuiWindow *menu_window() { return ImGui::FindWindowByName("##korvex-runtime-ui"); }
  // The child pane of the menu window drawn last frame, or null.
  ImGuiWindow *pane(const char *name) {
    const std::string prefix = std::string("##korvex-runtime-ui/") + name + "_";
    for (ImGuiWindow *w : GImGui->Windows)
      if (w->Active && strncmp(w->Name, prefix.c_str(), prefix.size()) == 0) return w;
    return nullptr;
  }
  // The y of the middle of item row n in the given pane, found by hovering
  // down the pane (a hovered row becomes the cursor).
  float row_middle(const char *pane_name, size_t n) {
    ImGuiWindow *p = pane(pane_name);
    if (!p) return NAN;
    const float x = p->Pos.x + 60;
    float first = NAN, last = NAN;
    for (float y = p->Pos.y; y < p->Pos.y + p->Size.y; y += 2) {
      m->in_section = 0;
      m->item_cursor = 99;
      hover(x, y);
      const bool on = m->in_section && m->item_cursor == n;
      if (on && std::isnan(first)) first = y;
      if (on) last = y;
    }
    set_mouse(-100, -100, false);
    return (first + last) / 2;
  }
  float row_right(const char *pane_name) { return pane(pane_name)->ContentRegionRect.Max.x; }
};

TEST_F(GuiTest, DesktopWideLayout) {
  items = {toggle_item("a", "Display", "Fullscreen"), toggle_item("b", "Audio", "Mute")};
  make(1280, 720);
  host.values["a"] = 0;
  korvex_runtime_ui_enter_section(m, 0);
  const std::string text = frame();
  ImGuiWindow *w = menu_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Size.x, 780);
  EXPECT_EQ(w->Size.y, 672);
  EXPECT_EQ(w->Pos.x, 250);
  EXPECT_EQ(w->Pos.y, 24);
  ASSERT_NE(pane("##sections"), nullptr);
  EXPECT_EQ(pane("##sections")->Size.x, 190);
  ASSERT_NE(pane("##items"), nullptr);
  EXPECT_EQ(pane("##content"), nullptr);
  EXPECT_EQ(pane("##items")->Pos.x, pane("##sections")->Pos.x + 190 + 8) << "side by side, a small gap apart";
  for (const char *s : {"Settings", "Display", "Audio", "Fullscreen", "Off", "Resume",
                        "Select Select Back Back D-pad / Arrows Navigate"})
    EXPECT_NE(text.find(s), std::string::npos) << s << " in:\n" << text;
  EXPECT_EQ(text.find("< Back"), std::string::npos);
  // The dimmed backdrop: black at round(255 x 150/255).
  const ImDrawList *bg = ImGui::GetBackgroundDrawList();
  ASSERT_FALSE(bg->VtxBuffer.empty());
  EXPECT_EQ(bg->VtxBuffer[0].col, IM_COL32(0, 0, 0, 150));
}

TEST_F(GuiTest, DesktopNarrowLayoutWithBack) {
  items = {toggle_item("a", "Display", "Fullscreen"), toggle_item("b", "Audio", "Mute")};
  make(600, 400);
  std::string text = frame();
  ImGuiWindow *w = menu_window();
  EXPECT_EQ(w->Size.x, 552);
  EXPECT_EQ(w->Size.y, 352);
  ASSERT_NE(pane("##content"), nullptr);
  EXPECT_EQ(pane("##sections"), nullptr);
  EXPECT_EQ(text.find("< Back"), std::string::npos) << "the section list has no back button";
  EXPECT_EQ(text.find("Fullscreen"), std::string::npos);

  // A click on a section enters it; the pane then shows "< Back" and the items.
  ImGuiWindow *content = pane("##content");
  const ImVec2 start = content->DC.CursorStartPos;
  click(start.x + 40, start.y + 52 + 22);  // second row: 44 high, 8 apart
  EXPECT_EQ(m->section_cursor, 1u);
  EXPECT_EQ(m->in_section, 1);
  text = frame();
  EXPECT_NE(text.find("< Back"), std::string::npos);
  EXPECT_NE(text.find("Mute"), std::string::npos);
  click(start.x + 4, start.y + 4);
  EXPECT_EQ(m->in_section, 0);
  EXPECT_EQ(m->section_cursor, 1u);
}

TEST_F(GuiTest, TouchLayout) {
  items = {toggle_item("a", "Display", "Fullscreen"), toggle_item("b", "Audio", "Mute")};
  make(1920, 1080, KORVEX_RUNTIME_UI_FLAG_TOUCH);
  const std::string text = frame();
  ImGuiWindow *w = menu_window();
  // Margin max(20, 0.025 x 1080) = 27.
  EXPECT_FLOAT_EQ(w->Size.x, 1866);
  EXPECT_FLOAT_EQ(w->Size.y, 1026);
  EXPECT_FLOAT_EQ(w->Pos.x, 27);
  ASSERT_NE(pane("##sections"), nullptr) << "1866 >= 900: both panes";
  EXPECT_EQ(pane("##sections")->Size.x, 373) << "0.2 x 1866, whole pixels";
  // Text of min(48, max(34, 38.88)) pixels from the 13-pixel default font.
  EXPECT_NEAR(w->FontWindowScale, 38.88f / 13, 1e-4);
  // k = 92 / 44: the window padding is 24k and rows are 44k apart.
  EXPECT_NEAR(w->WindowPadding.x, 24 * 92.0f / 44, 1e-3);
  EXPECT_NE(text.find("Tap a section or setting"), std::string::npos);
  EXPECT_EQ(text.find("D-pad"), std::string::npos);
}

TEST_F(GuiTest, FooterLabelsSubtitleAndStatus) {
  items = {toggle_item("a", "Display", "Fullscreen")};
  make(1280, 720);
  m->config.select_label = "A";
  m->config.back_label = "B";
  m->config.title = "Options";
  m->config.subtitle = "Brindlewick";
  korvex_runtime_ui_set_status(m, "Host says hi");
  const std::string text = frame();
  EXPECT_NE(text.find("A Select B Back D-pad / Arrows Navigate"), std::string::npos) << text;
  EXPECT_NE(text.find("Options"), std::string::npos);
  EXPECT_NE(text.find("Brindlewick"), std::string::npos);
  EXPECT_NE(text.find("Host says hi"), std::string::npos);
  EXPECT_EQ(m->status_frames, 179) << "counted down once per drawn frame";
  for (int i = 0; i < 179; i++) frame();
  EXPECT_EQ(frame().find("Host says hi"), std::string::npos);

  // Nothing at all when closed or without a display.
  korvex_runtime_ui_close(m);
  EXPECT_EQ(frame(), "");
  korvex_runtime_ui_open(m);
  ImGui::GetIO().DisplaySize = ImVec2(0, 720);
  EXPECT_EQ(frame(), "");
}

TEST_F(GuiTest, ResumeCloses) {
  items = {toggle_item("a", "Display", "Fullscreen")};
  make(1280, 720);
  frame();
  // The Resume button is the last thing in the window, at its inner right edge.
  const ImVec2 end = menu_window()->DC.CursorMaxPos;
  click(end.x - 6, end.y - 6);
  EXPECT_FALSE(korvex_runtime_ui_is_open(m));
  EXPECT_EQ(host.open_events, (std::vector<int>{1, 0}));
}

TEST_F(GuiTest, PointerOnSectionsAndItems) {
  KorvexRuntimeUiItem vol = range_item("vol", "Display", "Volume", 0, 100, 5);
  items = {toggle_item("fs", "Display", "Fullscreen", "Help line"), vol, toggle_item("x", "Audio", "Mute")};
  make(1280, 720);
  host.values = {{"fs", 0}, {"vol", 50}, {"x", 0}};
  frame();
  // Sections: hovering or clicking only selects in the wide layout.
  const ImVec2 s0 = pane("##sections")->DC.CursorStartPos;
  hover(s0.x + 40, s0.y + 52 + 22);
  EXPECT_EQ(m->section_cursor, 1u);
  EXPECT_EQ(m->in_section, 0);
  click(s0.x + 40, s0.y + 22);
  EXPECT_EQ(m->section_cursor, 0u);
  EXPECT_EQ(m->in_section, 0);

  // Clicking a toggle row selects and flips it.
  const float fs_y = row_middle("##items", 0);
  const float vol_y = row_middle("##items", 1);
  ASSERT_FALSE(std::isnan(fs_y));
  ASSERT_FALSE(std::isnan(vol_y));
  EXPECT_GT(vol_y - fs_y, 44 + 8) << "a row with help is taller by the small gap";
  const float x = pane("##items")->Pos.x + 60;
  click(x, fs_y);
  EXPECT_EQ(host.values["fs"], 1);
  EXPECT_EQ(m->in_section, 1);
  EXPECT_STREQ(m->status_text, "Saved");

  // Clicking a range row only selects it; "-" and "+" change it.
  click(x, vol_y);
  EXPECT_EQ(host.values["vol"], 50);
  EXPECT_EQ(m->item_cursor, 1u);
  const float right = row_right("##items");
  click(right - 8 - 19, vol_y);  // "+": w 38, ending at row right - small gap
  EXPECT_EQ(host.values["vol"], 55);
  click(right - 8 - 38 - 6 - 19, vol_y);  // "-": one gap of 6 before it
  EXPECT_EQ(host.values["vol"], 50);
}

TEST_F(GuiTest, DisabledRowsIgnoreThePointer) {
  items = {toggle_item("on", "S", "On"), toggle_item("off", "S", "Off")};
  make(1280, 720);
  host.values = {{"on", 0}, {"off", 0}};
  korvex_runtime_ui_enter_section(m, 0);
  frame();
  const float y = row_middle("##items", 0);
  const float row = y + 44 + 8;
  host.disabled["off"] = true;
  click(pane("##items")->Pos.x + 60, row);
  EXPECT_EQ(host.values["off"], 0);
  EXPECT_EQ(host.sets, 0);
}

TEST_F(GuiTest, TextItemsEditInPlace) {
  items = {kind_item("name", "Player", "Name", KORVEX_RUNTIME_UI_TEXT),
           kind_item("empty", "Player", "Empty", KORVEX_RUNTIME_UI_TEXT)};
  make(1280, 720);
  host.texts["name"] = "Racer";
  frame();
  korvex_runtime_ui_enter_section(m, 0);
  const std::string text = frame();
  EXPECT_NE(text.find("Racer"), std::string::npos);
  EXPECT_NE(text.find("(not set)"), std::string::npos);
  const float y = row_middle("##items", 0);
  const float y_other = row_middle("##items", 1);
  const float x = pane("##items")->Pos.x + 60;

  // Escape ends an edit and keeps the host's text.
  click(x, y);
  ASSERT_TRUE(korvex_runtime_ui_wants_text_input(m));
  EXPECT_STREQ(m->text_buffer, "Racer");
  for (int i = 0; i < 3; i++) frame();
  ASSERT_NE(GImGui->ActiveId, 0u) << "the field took the keyboard";
  EXPECT_EQ(GImGui->ActiveId, GImGui->InputTextState.ID);
  ImGui::GetIO().AddInputCharactersUTF8("Zed");
  frame();
  key(kEscape);
  EXPECT_FALSE(korvex_runtime_ui_wants_text_input(m));
  EXPECT_EQ(host.texts["name"], "Racer");
  EXPECT_EQ(host.changed, 0);

  // Enter commits what was typed over the selected text.
  click(x, y);
  for (int i = 0; i < 3; i++) frame();
  ImGui::GetIO().AddInputCharactersUTF8("Kart");
  frame();
  key(kEnter);
  EXPECT_FALSE(korvex_runtime_ui_wants_text_input(m));
  EXPECT_EQ(host.texts["name"], "Kart");
  EXPECT_EQ(host.changed, 1);
  EXPECT_STREQ(m->status_text, "Saved");

  // Clicking another row while editing ends the edit without committing.
  click(x, y);
  for (int i = 0; i < 3; i++) frame();
  ImGui::GetIO().AddInputCharactersUTF8("Lost");
  frame();
  click(x, y_other);
  EXPECT_EQ(host.texts["name"], "Kart");
  EXPECT_EQ(m->item_cursor, 1u) << "the clicked text row is edited instead";
  EXPECT_STREQ(m->text_buffer, "");
}

TEST(RuntimeUiImgui, ValueTexts) {
  static const char *const labels[] = {"Low", "High"};
  static const int32_t values[] = {10, 20};
  MenuHost host;
  KorvexRuntimeUiItem choice = kind_item("c", "S", "C", KORVEX_RUNTIME_UI_CHOICE);
  choice.max = 1;
  choice.choices = labels;
  KorvexRuntimeUiItem valued = choice;
  valued.id = "cv";
  valued.choice_values = values;
  valued.choice_count = 2;
  KorvexRuntimeUiItem bare = kind_item("cb", "S", "B", KORVEX_RUNTIME_UI_CHOICE);
  bare.max = 9;
  const KorvexRuntimeUiItem items[] = {kind_item("act", "S", "A", KORVEX_RUNTIME_UI_ACTION),
                                       kind_item("t", "S", "T", KORVEX_RUNTIME_UI_TEXT),
                                       kind_item("t2", "S", "T", KORVEX_RUNTIME_UI_TEXT),
                                       toggle_item("on", "S", "On"),
                                       toggle_item("off", "S", "Off"),
                                       toggle_item("none", "S", "None"),
                                       choice,
                                       valued,
                                       bare,
                                       range_item("r", "S", "R", -10, 10, 1),
                                       range_item("input.gyro_sensitivity", "S", "Gyro", 25, 400, 5)};
  KorvexRuntimeUiConfig c = host.config(items, sizeof items / sizeof items[0]);
  KorvexRuntimeUi *m = korvex_runtime_ui_create(&c);
  host.values = {{"on", 1},  {"off", 0},  {"c", 1}, {"cv", 11}, {"cb", 4},
                 {"r", -3}, {"input.gyro_sensitivity", 125}};
  host.texts = {{"t", "Kart"}, {"t2", ""}};
  const char *want[] = {"OPEN", "Kart", "(not set)", "On", "Off", "Unavailable", "High", "Unavailable", "4", "-3",
                        "1.25x"};
  for (size_t i = 0; i < sizeof items / sizeof items[0]; i++) {
    char out[128];
    korvex_runtime_ui_imgui_value_text(m, &items[i], out, sizeof out);
    EXPECT_STREQ(out, want[i]) << items[i].id;
  }
  host.values["cv"] = 20;
  char out[8];
  korvex_runtime_ui_imgui_value_text(m, &items[7], out, sizeof out);
  EXPECT_STREQ(out, "High");
  korvex_runtime_ui_destroy(m);
}

}  // namespace
