// The launcher's settings, hotkey, controller and confirmation pages drawn
// headless (gui_harness.h) over a model built from this edition's
// descriptor: what each page shows, and what its controls hand to the
// model.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "launcher/binds/korvexui_keybinds.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_options.h"
#include "launcher/model/launcher_profiles.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/pages/launcher_backend.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_input.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_platform.h"
#include "launcher/window/launcher_widgets.h"
#include "tests/launcher/fake_mod_host.h"
#include "tests/launcher/gui_harness.h"
#include "tests/launcher/isolated.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;
using guitest::Gui;

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    windowdouble::reset();
    g_pad_count = 0;
    memset(g_pads, 0, sizeof(g_pads));
    d_ = snes_descriptor();
    settings_ = zero_settings();
    settings_.audio_freq = 32000;
    settings_.volume = 50;
    settings_.window_scale = 3;
    settings_.source[0] = 1;
  }
  void TearDown() override {
    g_pad_count = 0;
    windowdouble::reset();
  }
  std::unique_ptr<LauncherModel> model() { return init_model(&settings_, &d_); }
  // What the game's own descriptor offers besides the SNES pages' rows:
  // the renderer and rewind rows and the hotkeys panel, whose height brings
  // the settings page's scroll bar.
  void offer_what_the_game_offers() {
    static const char *const labels[] = {"Accurate", "Fast"};
    static const char *const ids[] = {"line", "layer"};
    d_.offers_rewind = d_.offers_renderer = d_.hotkey_panel = 1;
    d_.renderer_labels = labels;
    d_.renderer_ids = ids;
    d_.renderer_count = 2;
    d_.renderer_note = "Accurate draws line by line and follows every change the game makes during a frame; Fast draws "
                       "each layer whole.";
    d_.fast_forward_min = 2;
    d_.fast_forward_max = 8;
  }
  std::function<void()> ui(LauncherModel *m) {
    return [this, m] { draw_ui(m, &gui_.theme, 1100); };
  }
  // Draws `body` in a window whose content region is `width` units wide.
  std::function<void()> in_width(float width, std::function<void()> body) {
    return [width, body] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(width + 2 * ImGui::GetStyle().WindowPadding.x, 1600));
      ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
      body();
      ImGui::End();
    };
  }
  // Where a muted text (a row or cell label) was first drawn.
  ImVec2 where_muted(const std::string &text) const {
    for (const guitest::DrawnText &d : gui_.texts)
      if (d.text == text && d.color == th_u32(gui_.theme.text_muted)) return d.pos;
    ADD_FAILURE() << "no muted " << text;
    return ImVec2(-1, -1);
  }
  std::vector<std::string> muted() const {
    std::vector<std::string> out;
    for (const guitest::DrawnText &d : gui_.texts)
      if (d.color == th_u32(gui_.theme.text_muted) && d.text != "SUPER NINTENDO") out.push_back(d.text);
    return out;
  }
  // Panels sized to their content settle within a few frames.
  void settle(LauncherModel *m, int frames = 5) {
    for (int i = 0; i < frames; i++) gui_.frame(ui(m));
  }

  LauncherHostDescriptor d_;
  HostSettings settings_;
  Gui gui_{1100, 1400};
};

TEST_F(PagesTest, SettingsPageShowsThisEditionsRowsThenTheHotkeys) {
  auto m = model();
  m->settings_persisted = true;  // as start-up sets it for this console
  launcher_model_set_view(m.get(), kViewSettings);
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Changes are saved when you press Play or close the launcher.")) << gui_.all();
  const std::vector<std::string> rows = muted();
  // The note is drawn as disabled text, which the theme shows muted.
  const std::vector<std::string> expected = {"Changes are saved when you press Play or close the launcher.",
                                             "Window scale", "Fullscreen",  "Aspect ratio", "Linear filtering",
                                             "Sample rate",  "Volume",      "Fullscreen",   "Reset",
                                             "Pause",        "Pause (dimmed)", "Fast-forward", "Window bigger",
                                             "Window smaller", "Volume up", "Volume down",  "FPS readout",
                                             "Toggle renderer", "Rewind",   "Save states menu",
                                             "Fast-forward toggle"};
  EXPECT_EQ(rows, expected) << gui_.all();
  // Two columns: AUDIO beside VIDEO, hotkeys below both.
  const ImVec2 scale = gui_.where("Window scale"), rate = gui_.where("Sample rate");
  EXPECT_GT(rate.x, scale.x + 300);
  EXPECT_NEAR(rate.y, scale.y, 2);
  EXPECT_TRUE(g_settings_two_col);
  EXPECT_FALSE(gui_.drew("This panel is not built yet."));
}

// Settings kept in the user's data folder (the program's folder cannot be
// written): the settings page says where; beside the program it says
// nothing.
TEST_F(PagesTest, SettingsPageSaysWhereSettingsAreKeptOutsideTheProgramFolder) {
  const char *note = "The program's folder cannot be written; settings and saves are kept in";
  {
    auto m = model();
    launcher_model_set_view(m.get(), kViewSettings);
    settle(m.get());
    EXPECT_FALSE(gui_.drew_part("cannot be written")) << gui_.all();
  }
  d_.settings_folder = "/home/player/.local/share/brindlewick/";
  auto m = model();
  launcher_model_set_view(m.get(), kViewSettings);
  settle(m.get());
  EXPECT_TRUE(gui_.drew(note)) << gui_.all();
  EXPECT_TRUE(gui_.drew("/home/player/.local/share/brindlewick/")) << gui_.all();
  EXPECT_LT(gui_.where(note).y, gui_.where("Window scale").y);
  EXPECT_EQ(gui_.clipped(), "");
}

TEST_F(PagesTest, SettingsButtonsCycleAspectRateAndVolume) {
  auto m = model();
  launcher_model_set_view(m.get(), kViewSettings);
  settle(m.get());
  for (const char *next : {"8:7 (Square pixels)", "1:1 (Square frame)", "4:3 (CRT)"}) {
    const char *now = launcher_model_aspect_label(m.get());
    gui_.click(gui_.where(now), ui(m.get()));
    gui_.frame(ui(m.get()));
    EXPECT_TRUE(gui_.drew(next)) << "after " << now << "\n" << gui_.all();
  }
  for (const char *next : {"44100 Hz", "48000 Hz", "32040 Hz", "32000 Hz"}) {
    gui_.click(gui_.where(launcher_model_freq_label(m.get())), ui(m.get()));
    gui_.frame(ui(m.get()));
    EXPECT_TRUE(gui_.drew(next)) << gui_.all();
  }
  gui_.click(gui_.where("+"), ui(m.get()));
  EXPECT_EQ(m->settings.volume, 55);
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("55%"));
  gui_.click(gui_.where("-"), ui(m.get()));
  EXPECT_EQ(m->settings.volume, 50);
  m->settings.volume = 100;
  gui_.frame(ui(m.get()));
  gui_.click(gui_.where("+"), ui(m.get()));
  EXPECT_EQ(m->settings.volume, 100) << "the model caps the volume";
  m->settings.volume = 0;
  gui_.frame(ui(m.get()));
  gui_.click(gui_.where("-"), ui(m.get()));
  EXPECT_EQ(m->settings.volume, 0);
}

TEST_F(PagesTest, WindowScaleOutOfRangeIsWrittenBackInTheSameFrame) {
  auto m = model();
  launcher_model_set_view(m.get(), kViewSettings);
  settle(m.get());
  m->settings.window_scale = 0;
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("1x"));
  EXPECT_EQ(m->settings.window_scale, 1);
  m->settings.window_scale = 9;
  gui_.frame(ui(m.get()));
  EXPECT_EQ(m->settings.window_scale, 6);
  for (const char *label : {"1x", "2x", "3x", "4x", "5x", "6x"}) EXPECT_FALSE(gui_.drew(label)) << "empty preview";
}

TEST_F(PagesTest, HotkeysPanelListsTheProfilesHotkeysInColumnsOfTheWidth) {
  auto m = model();
  ASSERT_EQ(m->profile->hotkey_mask, 0x2C7FFu);
  const auto draw = [&](float w) { return in_width(w, [&] { panel_hotkeys_draw(m.get(), &gui_.theme); }); };
  // Three columns where they hold these names and their buttons whole.
  for (int i = 0; i < 5; i++) gui_.frame(draw(1080));
  std::vector<std::string> names = muted();
  ASSERT_EQ(names.size(), 14u) << gui_.all();
  EXPECT_EQ(names.front(), "Fullscreen");
  EXPECT_EQ(names[11], "Rewind");
  EXPECT_EQ(names[12], "Save states menu");
  EXPECT_EQ(names[13], "Fast-forward toggle");
  std::set<int> xs;
  for (const std::string &n : names) xs.insert((int)gui_.where(n).x);
  EXPECT_EQ(xs.size(), 3u);
  gui_.frame(draw(500));
  xs.clear();
  for (const std::string &n : muted()) xs.insert((int)gui_.where(n).x);
  EXPECT_EQ(xs.size(), 1u);

  m->has_solar = true;
  m->has_launcher_hotkey = true;
  gui_.frame(draw(900));
  names = muted();
  ASSERT_EQ(names.size(), 18u);
  EXPECT_EQ(names[11], "Solar level up");
  EXPECT_EQ(names[16], "Open launcher");
  EXPECT_EQ(names[17], "Fast-forward toggle");

  // A click starts the capture; the button then waits for a key.
  m->has_solar = m->has_launcher_hotkey = false;
  for (int i = 0; i < 5; i++) gui_.frame(draw(900));
  // The button's text is the one drawn after the name.
  size_t at = 0;
  while (at + 1 < gui_.texts.size() && gui_.texts[at].text != "Fast-forward") at++;
  ASSERT_LT(at + 1, gui_.texts.size());
  const ImVec2 button = gui_.texts[at + 1].pos;
  gui_.click(ImVec2(button.x + 4, button.y + 4), draw(900));
  EXPECT_TRUE(m->hk_capture_active);
  EXPECT_EQ(m->hk_capture_index, 4);
  gui_.frame(draw(900));
  EXPECT_TRUE(gui_.drew("[ press... ]"));
}

// What the first window whose name holds `part` drew outside the rectangle
// it was clipped to (more than the edge's smoothing): the x of the first
// such point, or -1 when nothing of it was cut.
float cut_at(const char *part) {
  ImGuiContext *g = ImGui::GetCurrentContext();
  for (ImGuiWindow *w : g->Windows) {
    if (!strstr(w->Name, part) || !w->DrawList) continue;
    const ImDrawList *dl = w->DrawList;
    for (const ImDrawCmd &cmd : dl->CmdBuffer)
      for (unsigned e = 0; e < cmd.ElemCount; e++) {
        const ImVec2 p = dl->VtxBuffer[cmd.VtxOffset + dl->IdxBuffer[cmd.IdxOffset + e]].pos;
        if (p.x > cmd.ClipRect.z + 1.5f || p.x < cmd.ClipRect.x - 1.5f) return p.x;
      }
    return -1;
  }
  ADD_FAILURE() << "no window " << part;
  return -1;
}

// The HOTKEYS panel keeps every button whole: each column lines its
// buttons up after its own widest name, there are no more columns than
// hold them, and a single column too narrow for a whole button narrows the
// button. The settings page at the default window size (with its scroll
// bar, and without it in a taller window) has three columns.
TEST_F(PagesTest, HotkeysPanelNeverCutsAButton) {
  auto m = model();
  m->has_launcher_hotkey = true;  // as the game's descriptor offers
  const auto draw = [&](float w) { return in_width(w, [&] { panel_hotkeys_draw(m.get(), &gui_.theme); }); };
  size_t last = 0;
  for (const float width : {300.0f, 420.0f, 560.0f, 640.0f, 760.0f, 900.0f, 1000.0f, 1050.0f}) {
    SCOPED_TRACE(width);
    for (int i = 0; i < 3; i++) gui_.frame(draw(width));
    EXPECT_EQ(cut_at("/hotkeys_"), -1.0f);
    std::set<int> xs;
    for (const std::string &n : muted()) xs.insert((int)gui_.where(n).x);
    EXPECT_GE(xs.size(), last) << "a wider panel has as many columns or more";
    last = xs.size();
  }
  EXPECT_EQ(last, 3u);

  offer_what_the_game_offers();
  for (const float height : {880.0f, 1400.0f}) {
    SCOPED_TRACE(height);
    Gui gui(1100, height);
    auto page = model();
    launcher_model_set_view(page.get(), kViewSettings);
    for (int i = 0; i < 5; i++) gui.frame([&] { draw_ui(page.get(), &gui.theme, 1100); });
    // Scrolled down to the panel, as the player would.
    for (ImGuiWindow *w : ImGui::GetCurrentContext()->Windows)
      if (w->ScrollMax.y > 0) ImGui::SetScrollY(w, w->ScrollMax.y);
    for (int i = 0; i < 3; i++) gui.frame([&] { draw_ui(page.get(), &gui.theme, 1100); });
    ASSERT_TRUE(gui.drew("Open launcher")) << gui.all();
    EXPECT_EQ(cut_at("/hotkeys_"), -1.0f);
    // The first row (only the hotkeys have a Reset): three names.
    float row = -1;
    for (const guitest::DrawnText &d : gui.texts)
      if (d.text == "Reset") row = d.pos.y;
    int names = 0;
    for (const guitest::DrawnText &d : gui.texts)
      if ((d.text == "Fullscreen" || d.text == "Reset" || d.text == "Pause") && std::abs(d.pos.y - row) < 2) names++;
    EXPECT_EQ(names, 3) << "Fullscreen, Reset and Pause side by side\n" << gui.all();
  }
}

// A hotkey whose key a game button also has is marked: the game keeps the
// button, so the hotkey does nothing there. Ctrl and Alt chords never clash.
TEST_F(PagesTest, HotkeysPanelMarksAKeyTheGameButtonsHave) {
  auto m = model();
  const auto draw = [&] { return in_width(900, [&] { panel_hotkeys_draw(m.get(), &gui_.theme); }); };
  const auto clashes = [&] {
    int n = 0;
    for (const guitest::DrawnText &d : gui_.texts) n += d.text.rfind("clash: ", 0) == 0 && d.color == th_u32(gui_.theme.warn);
    return n;
  };
  // The default shortcuts, as the settings file's KeyMap section gives them.
  snprintf(m->hotkey_labels[1], sizeof m->hotkey_labels[1], "Ctrl+R");
  snprintf(m->hotkey_labels[3], sizeof m->hotkey_labels[3], "P");
  snprintf(m->hotkey_labels[4], sizeof m->hotkey_labels[4], "Tab");
  snprintf(m->hotkey_labels[10], sizeof m->hotkey_labels[10], "R");
  const int saved_start = korvexui_keybinds_get_button(1, 6), saved_r = korvexui_keybinds_get_button(2, 5);
  for (int i = 0; i < 3; i++) gui_.frame(draw());
  EXPECT_EQ(clashes(), 0) << "the default hotkeys and keys do not meet";

  korvexui_keybinds_set_button(1, 6, SDL_SCANCODE_P);  // P1 Start on P: "Pause (dimmed)" is "P"
  korvexui_keybinds_set_button(2, 5, SDL_SCANCODE_R);  // P2 R on R: "Toggle renderer" is "R", "Reset" "Ctrl+R"
  for (int i = 0; i < 3; i++) gui_.frame(draw());
  EXPECT_EQ(clashes(), 2) << gui_.all();
  // Each under its own hotkey.
  const ImVec2 pause = gui_.where("Pause (dimmed)"), renderer = gui_.where("Toggle renderer");
  const ImVec2 start = gui_.where("clash: P1 Start has this key"), r = gui_.where("clash: P2 R has this key");
  EXPECT_NEAR(start.x, pause.x, 2);
  EXPECT_GT(start.y, pause.y);
  EXPECT_NEAR(r.x, renderer.x, 2);
  EXPECT_GT(r.y, renderer.y);
  korvexui_keybinds_set_button(1, 6, saved_start);
  korvexui_keybinds_set_button(2, 5, saved_r);
}

TEST_F(PagesTest, PlayerCardsShareTheWidthOrStack) {
  auto m = model();
  const auto draw = [&](float w) { return in_width(w, [&] { panel_controller_draw(m.get(), &gui_.theme); }); };
  struct Case {
    float width;
    int players;
    std::vector<int> rows;  // cards per row
  } cases[] = {{700, 2, {2}}, {500, 2, {1, 1}}, {1000, 8, {3, 3, 2}}};
  for (const Case &c : cases) {
    m->player_count = c.players;
    for (int i = 0; i < 5; i++) gui_.frame(draw(c.width));
    std::vector<ImVec2> at;
    for (const guitest::DrawnText &d : gui_.texts)
      if (d.text == "Configure") at.push_back(d.pos);
    ASSERT_EQ((int)at.size(), c.players) << c.width;
    std::vector<int> per_row;
    float last_y = -1;
    for (const ImVec2 &p : at) {
      if (per_row.empty() || p.y > last_y + 20) {
        per_row.push_back(0);
        last_y = p.y;
      }
      per_row.back()++;
    }
    EXPECT_EQ(per_row, c.rows) << c.width;
    if (c.width == 700) {
      EXPECT_NEAR(at[1].x - at[0].x, 342 + 16, 1) << "cards of (700 - 16) / 2";
    }
    if (c.width == 500) {
      EXPECT_NEAR(at[1].x, at[0].x, 1);
    }
  }
}

TEST_F(PagesTest, KeyboardPlayerCannotPickTheAnalogPadMode) {
  auto m = model();
  m->profile = &kSystemProfilePsx;
  m->pad_modes_supported = m->pad_modes_selectable = true;
  m->settings.pad_mode[0] = 2;
  const auto draw = [&] { return in_width(700, [&] { draw_player_panel(m.get(), &gui_.theme, 0, 342); }); };
  for (int i = 0; i < 5; i++) gui_.frame(draw());
  const auto alpha = [&](const char *t) { return (gui_.color_of(t) >> IM_COL32_A_SHIFT) & 0xFF; };
  ASSERT_TRUE(gui_.drew("Analog")) << gui_.all();
  EXPECT_LT(alpha("Analog"), 0xF0u) << "disabled for the keyboard";
  EXPECT_EQ(gui_.color_of("D-Pad"), th_u32(gui_.theme.on_accent)) << "the current mode";
  gui_.click(gui_.where("Analog"), draw());
  EXPECT_EQ(m->settings.pad_mode[0], 2);

  g_pad_count = 1;
  g_pads[0] = {31, "Pad", "0300dddd", 0, 0};
  launcher_model_set_source(m.get(), 0, 2, 31, "Pad", "0300dddd");
  for (int i = 0; i < 3; i++) gui_.frame(draw());
  EXPECT_EQ(alpha("Analog"), 0xFFu);
  gui_.click(gui_.where("Analog"), draw());
  EXPECT_EQ(m->settings.pad_mode[0], 1);
}

TEST_F(PagesTest, PadBindingCodesReadAsControllerInputs) {
  struct Case {
    int code;
    const char *text;
  } cases[] = {{1, "a"},         {5, "select"},         {101, "leftx+"}, {100, "leftx-"},
               {1000 + 0b101, "a + x"}, {1000, "(unbound)"}, {0, "(unbound)"}, {-3, "(unbound)"}};
  for (const Case &c : cases) {
    char buf[96];
    settings_pad_label(c.code, buf, sizeof(buf));
    EXPECT_STREQ(buf, c.text) << c.code;
  }
  char small[4];
  EXPECT_EQ(settings_pad_label(5, small, sizeof(small)), 6) << "the formatter's result, cut to the buffer";
  EXPECT_STREQ(small, "sel");
  EXPECT_STREQ(settings_pad_button_label(9), "l1");
}

TEST_F(PagesTest, SourceListOffersEachControllerOnce) {
  auto m = model();
  const auto draw = [&] { return in_width(400, [&] { draw_source_selectables(m.get(), 0); }); };
  gui_.frame(draw());
  EXPECT_TRUE(gui_.drew("None"));
  EXPECT_TRUE(gui_.drew("Keyboard"));
  EXPECT_TRUE(gui_.drew("(no gamepad connected)"));

  g_pad_count = 3;
  g_pads[0] = {11, "Pad A", "0300aaaa", 0, 0};
  g_pads[1] = {12, "Pad B", "0300aaaa", 0, 0};
  g_pads[2] = {13, "Gamepad", "0300bbbb", 0, 0};
  gui_.frame(draw());
  EXPECT_TRUE(gui_.drew("Pad A"));
  EXPECT_FALSE(gui_.drew("Pad B")) << "same GUID: listed once";
  EXPECT_TRUE(gui_.drew("Controller")) << "a pad named Gamepad";
  EXPECT_FALSE(gui_.drew("(no gamepad connected)"));
  gui_.click(gui_.where("Pad A"), draw());
  EXPECT_EQ(m->settings.source[0], 2);
  EXPECT_STREQ(m->settings.pad_guid[0], "0300aaaa");
}

TEST_F(PagesTest, ControllerViewForAKeyboardPlayer) {
  auto m = model();
  launcher_model_open_config(m.get(), 0);
  settle(m.get());
  EXPECT_TRUE(gui_.drew("CONTROLLER - PLAYER 1")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Keyboard"));
  EXPECT_TRUE(gui_.drew("INPUT BINDINGS - PLAYER 1"));
  // Profile buttons are drawn disabled (faded) and do nothing.
  for (const char *b : {"Save Profile", "Rename", "Delete Profile"}) {
    ASSERT_TRUE(gui_.drew(b)) << b;
    EXPECT_LT((gui_.color_of(b) >> IM_COL32_A_SHIFT) & 0xFF, 0xF0u) << b;
  }
  gui_.click(gui_.where("Rename"), ui(m.get()));
  gui_.frame(ui(m.get()));
  EXPECT_FALSE(gui_.drew("Display name for this controller:"));

  // The SNES grid: Up Down Left Right / A B X Y / L R Start Select.
  const char *const cols[3][4] = {{"Up", "Down", "Left", "Right"}, {"A", "B", "X", "Y"}, {"L", "R", "Start", "Select"}};
  for (int c = 0; c < 3; c++) {
    const ImVec2 top = where_muted(cols[c][0]);
    for (int r = 1; r < 4; r++) {
      const ImVec2 at = where_muted(cols[c][r]);
      EXPECT_NEAR(at.x, top.x, 1) << cols[c][r];
      EXPECT_GT(at.y, top.y) << cols[c][r];
    }
    if (c) {
      EXPECT_GT(top.x, where_muted(cols[c - 1][0]).x + 100);
    }
  }
}

TEST_F(PagesTest, ControllerPlayerWithASavedControllerCanRenameIt) {
  g_pad_count = 1;
  g_pads[0] = {21, "Pad Two", "0300cccc", 0, 0};
  auto m = model();
  launcher_model_set_source(m.get(), 1, 2, 21, "Pad Two", "0300cccc");
  launcher_model_open_config(m.get(), 1);
  settle(m.get());
  EXPECT_EQ((gui_.color_of("Rename") >> IM_COL32_A_SHIFT) & 0xFF, 0xFFu);
  gui_.click(gui_.where("Rename"), ui(m.get()));
  settle(m.get(), 2);
  EXPECT_TRUE(gui_.drew("Display name for this controller:")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Pad Two"));
  gui_.click(gui_.where("Cancel"), ui(m.get()));
  settle(m.get(), 2);
  EXPECT_FALSE(gui_.drew("Display name for this controller:"));
}

TEST_F(PagesTest, AutoMapCapturesTheGridInOrderThenStops) {
  auto m = model();
  launcher_model_open_config(m.get(), 0);
  settle(m.get());
  gui_.click(gui_.where("Auto Map All"), ui(m.get()));
  EXPECT_TRUE(launcher_automap_running());
  std::vector<int> order;
  for (int step = 0; step < 14 && launcher_automap_running(); step++) {
    gui_.frame(ui(m.get()));
    if (!m->capture_active) continue;
    if (order.empty()) {
      gui_.frame(ui(m.get()));
      EXPECT_TRUE(gui_.drew("Auto Map 1/12 - press Up")) << gui_.all();
    }
    order.push_back(m->capture_index);
    launcher_model_cancel_capture(m.get());
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  gui_.frame(ui(m.get()));
  EXPECT_FALSE(launcher_automap_running());
  EXPECT_TRUE(gui_.drew("Auto Map All"));
}

TEST_F(PagesTest, SkipOnBootAsksFirst) {
  auto m = model();
  settle(m.get());
  launcher_model_request_skip_toggle(m.get());
  ASSERT_TRUE(m->skip_confirm_open);
  settle(m.get(), 2);
  EXPECT_TRUE(gui_.drew("Skip the launcher on boot?")) << gui_.all();
  gui_.click(gui_.where("Cancel"), ui(m.get()));
  EXPECT_FALSE(m->skip_confirm_open);
  EXPECT_EQ(m->settings.skip_launcher, 0);
  settle(m.get(), 2);
  EXPECT_FALSE(gui_.drew("Skip the launcher on boot?"));

  launcher_model_request_skip_toggle(m.get());
  settle(m.get(), 2);
  gui_.click(gui_.where("Skip on Boot"), ui(m.get()));
  EXPECT_EQ(m->settings.skip_launcher, 1);
  EXPECT_FALSE(m->skip_confirm_open);
}

TEST_F(PagesTest, RestoreDefaultsAsksFirstAndCreditsHaveAFallback) {
  auto m = model();
  launcher_model_set_view(m.get(), kViewSettings);
  settle(m.get());
  EXPECT_FALSE(gui_.drew("Restore Defaults")) << "no defaults from the host";

  HostSettings defaults = settings_;
  defaults.volume = 80;
  d_.defaults = &defaults;
  m = model();
  m->settings.volume = 20;
  launcher_model_set_view(m.get(), kViewSettings);
  settle(m.get());
  gui_.click(gui_.where("Restore Defaults"), ui(m.get()));
  ASSERT_TRUE(m->restore_confirm_open);
  settle(m.get(), 2);
  EXPECT_TRUE(gui_.drew("Restore default settings?")) << gui_.all();
  gui_.click(gui_.where("Cancel"), ui(m.get()));
  EXPECT_FALSE(m->restore_confirm_open);
  EXPECT_EQ(m->settings.volume, 20);

  launcher_model_request_restore_defaults(m.get());
  settle(m.get(), 2);
  ImVec2 in_dialog(-1, -1);  // the dialog's button, drawn after the footer's
  for (const guitest::DrawnText &d : gui_.texts)
    if (d.text == "Restore Defaults") in_dialog = ImVec2(d.pos.x + 4, d.pos.y + 4);
  gui_.click(in_dialog, ui(m.get()));
  EXPECT_FALSE(m->restore_confirm_open);
  EXPECT_EQ(m->settings.volume, 80);

  launcher_model_set_view(m.get(), kViewCredits);
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Credits have not been supplied for this title.")) << gui_.all();
  const char credits[] = "Made by people.";
  m->credits_text = credits;
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("Made by people."));
  EXPECT_FALSE(gui_.drew("Credits have not been supplied for this title."));
}

TEST_F(PagesTest, GatedDisplayRowsAppearBehindTheirOffers) {
  auto m = model();
  launcher_model_set_view(m.get(), kViewSettings);
  settle(m.get());
  for (const char *absent : {"Rewind buffer", "Antialiasing", "FMV filtering", "Frame interpolation", "VSync",
                             "Run-ahead", "Integer scaling", "Output device", "High-quality SPU", "Language"})
    EXPECT_FALSE(gui_.drew(absent)) << absent;
  EXPECT_FALSE(gui_.drew("Shader"));
  m->has_shader = true;
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Shader")) << gui_.all();
  EXPECT_TRUE(gui_.drew("None")) << "no preset chosen";
  m->has_shader = false;

  // The full list: antialiasing offered but off pins FMV filtering to a
  // disabled "Nearest"; frame interpolation needs a renderer other than 0.
  m->has_antialiasing = m->has_fmv_filter = m->has_frame_interp = m->has_rewind = true;
  m->settings.antialiasing = 0;
  m->settings.renderer_index = 0;
  m->settings.rewind_enabled = 0;
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Antialiasing"));
  ASSERT_TRUE(gui_.drew("Nearest")) << gui_.all();
  EXPECT_LT((gui_.color_of("Nearest") >> IM_COL32_A_SHIFT) & 0xFF, 0xF0u) << "disabled";
  EXPECT_FALSE(gui_.drew("Frame interpolation"));
  EXPECT_TRUE(gui_.drew("Rewind buffer"));
  EXPECT_TRUE(gui_.drew("Window scale"));
  m->settings.renderer_index = 1;
  m->settings.antialiasing = 1;
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Frame interpolation"));
  EXPECT_FALSE(gui_.drew("Nearest"));

  // Audio: a device list (here of empty names) adds the device row.
  static const char *const kDevices[] = {"", ""};
  m->audio_devices = kDevices;
  m->audio_device_count = 2;
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Output device"));
  EXPECT_TRUE(gui_.drew("(system default)")) << "the combo's preview";
}

TEST_F(PagesTest, AssistToolsShowTheSwitchAndOnlyOfferedParts) {
  auto m = model();
  launcher_model_set_view(m.get(), kViewAssistTools);
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Enable Assist Tools / Cheats")) << gui_.all();
  EXPECT_TRUE(gui_.drew_part("This optional host mode enables game-specific convenience features."));
  EXPECT_FALSE(gui_.drew("FAST-FORWARD SPEED")) << "no speed range offered";
  gui_.click(gui_.where("Enable Assist Tools / Cheats"), ui(m.get()));
  EXPECT_EQ(m->settings.assist_enabled, 1);

  static const char *const kNames[] = {"Infinite lives", "Skip level"};
  m->shortcut_names = kNames;
  m->shortcut_count = 2;
  settle(m.get());
  EXPECT_FALSE(gui_.drew("Infinite lives")) << "the host keeps no key bindings";
  m->host_key_bindings = true;
  m->settings.assist_pad_codes[0] = 1000 + 0b11;
  m->ff_speed_min = 2;
  m->ff_speed_max = 8;
  settle(m.get());
  EXPECT_TRUE(gui_.drew("FAST-FORWARD SPEED"));
  EXPECT_TRUE(gui_.drew("HOST SHORTCUTS"));
  EXPECT_TRUE(gui_.drew("Infinite lives"));
  EXPECT_TRUE(gui_.drew("a + b")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Reset Host Shortcuts"));
}

// The PlayStation key store is set up once per process: this case runs in
// a process of its own, in a fresh folder.
TEST_F(PagesTest, PlayStationKeyboardTableMarksKeysBoundTwice) {
  testkit::TempDir dir;
  run_isolated(dir.path(), [&] {
    auto m = model();
    m->profile = &kSystemProfilePsx;
    launcher_model_open_config(m.get(), 0);
    settle(m.get());
    EXPECT_TRUE(gui_.drew("KEYBOARD BINDINGS - PLAYER 1")) << gui_.all();
    const ImVec2 up = where_muted("Up"), cross = where_muted("Cross"), l1 = where_muted("L1");
    EXPECT_NEAR(cross.y, up.y, 1) << "Cross heads the second column";
    EXPECT_NEAR(l1.y, up.y, 1);
    EXPECT_GT(cross.x, up.x);
    EXPECT_GT(l1.x, cross.x);

    launcher_binds_set_button_slot(m.get(), 1, 6, 0, SDL_SCANCODE_K);  // Cross, primary
    launcher_binds_set_button_slot(m.get(), 1, 5, 1, SDL_SCANCODE_K);  // Circle, alternate
    settle(m.get());
    ASSERT_STREQ(m->key_labels[0][6], m->alt_key_labels[0][5]);
    const std::string k = m->key_labels[0][6];
    int warned = 0;
    for (const guitest::DrawnText &d : gui_.texts)
      if (d.text == k && d.color == th_u32(gui_.theme.warn)) warned++;
    EXPECT_EQ(warned, 2) << gui_.all();
    // The tooltip over Cross's primary names the other button.
    size_t at = 0;
    while (at + 1 < gui_.texts.size() && gui_.texts[at].text != "Cross") at++;
    ASSERT_LT(at + 1, gui_.texts.size());
    gui_.hover(ImVec2(gui_.texts[at + 1].pos.x + 4, gui_.texts[at + 1].pos.y + 4), ui(m.get()));
    EXPECT_TRUE(gui_.drew_part("Also bound to: Circle")) << gui_.all();
  });
}

// The camera key store is set up once per process, like the other stores.
TEST_F(PagesTest, CameraCardFollowsAnEnabledFeatureWithCameraControls) {
  testkit::TempDir dir;
  run_isolated(dir.path(), [&] {
    modtest::FakeModHost host;
    const int plain = host.add_feature("pkg", "look", "Look");
    host.features[plain].enabled = 1;
    const int voxel = host.add_feature("pkg", "voxel", "Voxel");
    host.features[voxel].has_camera_controls = 1;
    auto m = model();
    m->mod_host = &host.table;
    launcher_model_open_config(m.get(), 0);
    settle(m.get());
    EXPECT_FALSE(gui_.drew("Reset Camera Bindings")) << "the camera feature is off";
    host.features[voxel].enabled = 1;
    settle(m.get());
    EXPECT_TRUE(gui_.drew("Reset Camera Bindings")) << gui_.all();
    EXPECT_TRUE(gui_.drew("Toggle Voxel 3D"));
    EXPECT_TRUE(gui_.drew("Right stick up"));
    // The key button fills the middle column of the action's row, just
    // left of the gamepad default.
    const ImVec2 pad = gui_.where("Right stick down");
    gui_.click(ImVec2(pad.x - 60, pad.y + 2), ui(m.get()));
    EXPECT_TRUE(m->camera_capture_active);
    EXPECT_EQ(m->camera_capture_index, 1);
    gui_.frame(ui(m.get()));
    EXPECT_TRUE(gui_.drew("[ press a key... ]"));
    EXPECT_TRUE(gui_.drew("Listening... (Esc cancels, Backspace unbinds)"));
    launcher_model_cancel_camera_capture(m.get());
    launcher_model_open_config(m.get(), 1);
    settle(m.get());
    EXPECT_FALSE(gui_.drew("Reset Camera Bindings")) << "player 1 only";
  });
}

// The window test (window_exe.sh, case volume) clicks the volume "+" at
// this spot of the 1100 x 880 launcher, with what the game offers besides
// (renderer and rewind rows, the hotkeys panel, whose height brings the
// page's scroll bar).
TEST_F(PagesTest, VolumePlusSitsWhereTheWindowScriptClicks) {
  offer_what_the_game_offers();
  Gui g(1100, 880);
  auto m = model();
  m->settings_persisted = true;
  launcher_model_set_view(m.get(), kViewSettings);
  const auto draw = [&] { draw_ui(m.get(), &g.theme, 1100); };
  for (int i = 0; i < 5; i++) g.frame(draw);
  g.click(ImVec2(1022, 242), draw);
  EXPECT_EQ(m->settings.volume, 55);
}

// The two-launcher window test (files_exe.sh, case two_launchers) clicks
// the sample rate button at this spot of the 1100 x 880 launcher, with
// what the game offers besides.
TEST_F(PagesTest, SampleRateSitsWhereTheWindowScriptClicks) {
  offer_what_the_game_offers();
  Gui g(1100, 880);
  auto m = model();
  m->settings_persisted = true;
  m->settings.audio_freq = 44100;
  launcher_model_set_view(m.get(), kViewSettings);
  const auto draw = [&] { draw_ui(m.get(), &g.theme, 1100); };
  for (int i = 0; i < 5; i++) g.frame(draw);
  g.click(ImVec2(975, 204), draw);
  EXPECT_EQ(m->settings.audio_freq, 48000);
}

// The window tests (window_exe.sh) click these spots of the 1100 x 880
// launcher: the dashboard's "Browse For ROM" (no ROM chosen), its "Skip
// launcher on boot" box and its
// confirmation's "Skip on Boot", and the controller page's "Auto Map All",
// which becomes "Cancel Auto Map" while the sequence runs.
TEST_F(PagesTest, SpotsTheWindowScriptsClickDoWhatTheyClaim) {
  Gui g(1100, 880);
  auto m = model();
  const auto draw = [&] { draw_ui(m.get(), &g.theme, 1100); };
  for (int i = 0; i < 5; i++) g.frame(draw);
  // Without a ROM and without a desktop dialog, "Browse For ROM" opens the
  // built-in browser.
  g.click(ImVec2(224, 602), draw);
  EXPECT_TRUE(g_picker.open);
  builtin_picker_finish(nullptr);
  for (int i = 0; i < 3; i++) g.frame(draw);
  g.click(ImVec2(40, 817), draw);
  EXPECT_TRUE(m->skip_confirm_open);
  for (int i = 0; i < 3; i++) g.frame(draw);
  g.click(ImVec2(557, 501), draw);
  EXPECT_EQ(m->settings.skip_launcher, 1);
  EXPECT_FALSE(m->skip_confirm_open);

  launcher_model_open_config(m.get(), 0);
  for (int i = 0; i < 5; i++) g.frame(draw);
  g.click(ImVec2(100, 516), draw);
  EXPECT_TRUE(launcher_automap_running());
  for (int i = 0; i < 3; i++) g.frame(draw);
  EXPECT_TRUE(m->capture_active);
  g.click(ImVec2(100, 516), draw);
  EXPECT_FALSE(launcher_automap_running());
  EXPECT_FALSE(m->capture_active);
}

TEST_F(PagesTest, LowScreenKeepsTheVerdictAndBrowseOnTheGameCardsFirstScreen) {
  // The launcher's size on a 1024 x 600 screen (the whole screen, and with
  // a panel taking 40 rows), and the least it opens at: the card's art
  // gives way, so the verdict and the whole Browse button are drawn without
  // scrolling, and the button answers a click.
  for (const ImVec2 size : {ImVec2(992, 568), ImVec2(992, 528), ImVec2(820, 536), ImVec2(1100, 880)}) {
    SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
    Gui g(size.x, size.y);
    auto m = model();
    const auto draw = [&] { draw_ui(m.get(), &g.theme, size.x); };
    for (int i = 0; i < 5; i++) g.frame(draw);
    EXPECT_TRUE(g.drew("No ROM loaded")) << g.all();
    ASSERT_TRUE(g.drew("Browse For ROM")) << g.all();
    EXPECT_EQ(g.clipped().find("Browse For ROM"), std::string::npos) << g.clipped();
    EXPECT_EQ(g.clipped().find("No ROM loaded"), std::string::npos) << g.clipped();
    g.click(g.where("Browse For ROM"), draw);
    EXPECT_TRUE(g_picker.open);
    builtin_picker_finish(nullptr);
  }
}

}  // namespace

namespace bios_fake {
// A host that can play OpenBIOS and "/b/open.bin" but needs a rebuild for
// any other BIOS.
int inspect(const char *path, BiosInspection *out) {
  const bool retail = path[0] && strcmp(path, "/b/open.bin") != 0;
  out->usable = retail ? 0 : 1;
  out->needs_regeneration = retail ? 1 : 0;
  return 1;
}
}  // namespace bios_fake

TEST_F(PagesTest, BiosDialogsShowTheChoiceAndHandTheButtonsToTheModel) {
  auto m = model();
  m->bios_offered = true;
  m->host_bios_inspect = bios_fake::inspect;
  launcher_model_request_bios_path(m.get(), "/b/retail.bin");
  ASSERT_TRUE(m->bios_confirm_open) << "a retail BIOS asks first";
  settle(m.get(), 3);
  EXPECT_TRUE(gui_.drew("Switch BIOS?")) << gui_.all();
  EXPECT_TRUE(gui_.drew_part("/b/retail.bin"));
  EXPECT_EQ(gui_.color_of(kRetailBiosText), th_u32(gui_.theme.warn));
  // Without the host's rebuild callbacks the generate button is disabled
  // and says why.
  gui_.hover(gui_.where("Generate & rebuild…"), ui(m.get()));
  EXPECT_TRUE(gui_.drew_part("Generate is unavailable (project/SDK not found)."));
  gui_.click(gui_.where("Generate & rebuild…"), ui(m.get()));
  EXPECT_TRUE(m->bios_confirm_open);
  gui_.click(gui_.where("Cancel"), ui(m.get()));
  EXPECT_FALSE(m->bios_confirm_open);
  EXPECT_STREQ(m->settings.bios_path, "") << "cancel keeps the earlier choice";
  settle(m.get(), 2);
  EXPECT_FALSE(gui_.drew("Switch BIOS?"));

  // "Use OpenBIOS" in the switch dialog: closes it and stays on OpenBIOS.
  launcher_model_set_bios_path(m.get(), "/b/open.bin");
  launcher_model_request_bios_path(m.get(), "/b/retail.bin");
  ASSERT_TRUE(m->bios_confirm_open);
  settle(m.get(), 3);
  gui_.click(gui_.where("Use OpenBIOS"), ui(m.get()));
  EXPECT_FALSE(m->bios_confirm_open);
  EXPECT_STREQ(m->settings.bios_path, "");

  // The play prompt names the current selection; with media and the
  // rebuild callbacks, Generate is enabled.
  lm_copy_text(m->settings.bios_path, sizeof(m->settings.bios_path), "/b/retail.bin");
  launcher_model_bios_play_prompt(m.get());
  settle(m.get(), 3);
  EXPECT_TRUE(gui_.drew("BIOS not ready to Play")) << gui_.all();
  EXPECT_TRUE(gui_.drew_part("/b/retail.bin"));
  gui_.hover(gui_.where("Generate & rebuild…"), ui(m.get()));
  EXPECT_FALSE(gui_.drew_part("Select a disc image first"));
  m->host_can_rebuild = true;
  gui_.hover(gui_.where("Generate & rebuild…"), ui(m.get()));
  EXPECT_TRUE(gui_.drew("Select a disc image first")) << "no media yet";
  gui_.click(gui_.where("Use OpenBIOS"), ui(m.get()));
  EXPECT_FALSE(m->bios_play_prompt_open);
  EXPECT_STREQ(m->settings.bios_path, "");
  launcher_model_bios_play_prompt(m.get());
  settle(m.get(), 3);
  EXPECT_TRUE(gui_.drew("Current selection: OpenBIOS")) << gui_.all();
  gui_.click(gui_.where("Cancel"), ui(m.get()));
  EXPECT_FALSE(m->bios_play_prompt_open);
  settle(m.get(), 2);
  EXPECT_FALSE(gui_.drew("BIOS not ready to Play"));
}

TEST_F(PagesTest, RebuildJobDialogsCancelThroughTheModel) {
  auto m = model();
  struct Case {
    bool *flag;
    const char *title;
  } cases[] = {{&m->pgo_confirm_open, "Optimize FMV Playback?"}, {&m->fmv_timing_confirm_open, "Apply FMV Timing Opt?"}};
  for (const Case &c : cases) {
    *c.flag = true;
    settle(m.get(), 3);
    EXPECT_TRUE(gui_.drew(c.title)) << gui_.all();
    gui_.click(gui_.where("Cancel"), ui(m.get()));
    EXPECT_FALSE(*c.flag) << c.title;
    settle(m.get(), 2);
    EXPECT_FALSE(gui_.drew(c.title));
  }
}

TEST_F(PagesTest, SystemPanelButtonsFollowTheConsoleAndTheBiosChoice) {
  auto m = model();
  auto panel = in_width(520, [&] { panel_system_draw(m.get(), &gui_.theme); });
  struct Case {
    const SystemProfile *profile;
    const char *path;
    const char *shown;
    const char *button;  // second line, or null
    const char *tip;
  } cases[] = {
      {&kSystemProfilePsx, "", "OpenBIOS", "Use OpenBIOS", "OpenBIOS is already selected."},
      {&kSystemProfilePsx, "/b/scph.bin", "/b/scph.bin", "Use OpenBIOS", "Switch to bundled OpenBIOS (no rebuild)."},
      {&kSystemProfileGba, "", "Retail GBA BIOS required", nullptr, nullptr},
      {&kSystemProfileGba, "/b/gba_bios.bin", "/b/gba_bios.bin", "Clear",
       "Remove this selection. A retail GBA BIOS is required before the game can launch."},
      {&kSystemProfileSnes, "/b/x.rom", "/b/x.rom", "Clear",
       "Stop using this BIOS and go back to the one included with this build."},
  };
  gui_.frame(panel);  // the card measures its content in its first frame
  for (const Case &c : cases) {
    SCOPED_TRACE(c.shown);
    m->profile = c.profile;
    lm_copy_text(m->settings.bios_path, sizeof(m->settings.bios_path), c.path);
    gui_.frame(panel);
    EXPECT_TRUE(gui_.drew(c.shown)) << gui_.all();
    EXPECT_TRUE(gui_.drew("Browse"));
    if (!c.button) {
      EXPECT_FALSE(gui_.drew("Clear"));
      EXPECT_FALSE(gui_.drew("Use OpenBIOS"));
      continue;
    }
    gui_.hover(gui_.where(c.button), panel);
    EXPECT_TRUE(gui_.drew(c.tip)) << gui_.all();
    gui_.click(gui_.where(c.button), panel);
    EXPECT_STREQ(m->settings.bios_path, "") << "leads back to the built-in BIOS";
  }

  // Browse asks for a BIOS image and hands the answer to the model.
  m->profile = &kSystemProfileGba;
  windowdouble::g.picker_active = true;
  windowdouble::g.pick_result = 1;
  windowdouble::g.pick_answer = "/b/picked.bin";
  gui_.frame(panel);
  gui_.click(gui_.where("Browse"), panel);
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 1u);
  EXPECT_EQ(windowdouble::g.pick_calls[0].title, "Select Game Boy Advance BIOS (gba_bios.bin)");
  EXPECT_EQ(windowdouble::g.pick_calls[0].patterns, (std::vector<std::string>{"*.bin", "*.rom"}));
  EXPECT_EQ(windowdouble::g.pick_calls[0].filter, "BIOS image (.bin .rom)");
  EXPECT_STREQ(m->settings.bios_path, "/b/picked.bin");
}

namespace {
int pgo_stub(const char *, char[512], char[256], LauncherPrepProgressFn, void *) { return 0; }
}  // namespace

TEST_F(PagesTest, OptimizeNeedsAGameImageAndNoRunningJob) {
  auto m = model();
  m->profile = &kSystemProfilePsx;
  auto panel = in_width(520, [&] { panel_system_draw(m.get(), &gui_.theme); });
  gui_.frame(panel);
  EXPECT_FALSE(gui_.drew("Optimize FMV Playback")) << "only with the host's callback";
  m->pgo_optimize_cb = pgo_stub;
  for (int i = 0; i < 3; i++) gui_.frame(panel);  // the panel grows to its new content
  gui_.hover(gui_.where("Optimize FMV Playback"), panel);
  EXPECT_TRUE(gui_.drew("Select a disc image first.")) << gui_.all();
  gui_.click(gui_.where("Optimize FMV Playback"), panel);
  EXPECT_FALSE(m->pgo_confirm_open);
  m->setup_job_running = true;
  gui_.hover(gui_.where("Optimize FMV Playback"), panel);
  EXPECT_TRUE(gui_.drew("A build job is already running."));
}

TEST_F(PagesTest, Msu1RowSwitchesMusicAndPicksItsFolder) {
  auto m = model();
  auto panel = in_width(520, [&] { panel_audio_draw(m.get(), &gui_.theme); });
  gui_.frame(panel);
  EXPECT_FALSE(gui_.drew("Enable MSU-1 music")) << "not offered here";
  m->has_msu1 = true;
  const char help[] = "Put the music files next to the ROM.";
  m->msu1_help = help;
  gui_.frame(panel);
  EXPECT_TRUE(gui_.drew("(not set)")) << gui_.all();
  gui_.hover(gui_.where("(?)"), panel);
  EXPECT_TRUE(gui_.drew(help));
  const int before = m->settings.msu1_enabled;
  gui_.click(gui_.where("Enable MSU-1 music"), panel);
  EXPECT_NE(m->settings.msu1_enabled, before);
  windowdouble::g.picker_active = true;
  windowdouble::g.pick_result = 1;
  windowdouble::g.pick_answer = "/music/msu";
  gui_.click(gui_.where("Browse"), panel);
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 1u);
  EXPECT_EQ(windowdouble::g.pick_calls[0].kind, "folder");
  EXPECT_EQ(windowdouble::g.pick_calls[0].title, "Select MSU-1 music folder");
  EXPECT_STREQ(m->settings.msu1_dir, "/music/msu");
  gui_.frame(panel);
  EXPECT_TRUE(gui_.drew("/music/msu"));
}


TEST_F(PagesTest, PakPortsAddThePakPickerToTheCardAndTheControllerView) {
  auto m = model();
  auto count = [this](const char *text) {
    return std::count_if(gui_.texts.begin(), gui_.texts.end(), [text](const guitest::DrawnText &d) { return d.text == text; });
  };
  settle(m.get());
  // Captions are drawn a letter at a time.
  auto tracked = [this] {
    std::string out;
    for (const guitest::DrawnText &d : gui_.texts)
      if (d.text.size() == 1) out += d.text;
    return out;
  };
  const auto nones = count("None");
  m->pak_ports_host = 1;  // one port: only PLAYER 1's card gets the picker
  settle(m.get());
  EXPECT_EQ(count("None"), nones + 1) << gui_.all();

  launcher_model_open_config(m.get(), 0);
  settle(m.get());
  EXPECT_NE(tracked().find("CONTROLLER PAK"), std::string::npos) << gui_.all();
  EXPECT_FALSE(gui_.drew("Insert cartridge..."));
  gui_.click(gui_.where("None"), ui(m.get()));
  gui_.frame(ui(m.get()));
  gui_.click(gui_.where("Transfer Pak"), ui(m.get()));
  EXPECT_TRUE(launcher_model_tpak_enabled(m.get(), 0));
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Insert cartridge...")) << "the transfer pak's body follows its picker";

  launcher_model_open_config(m.get(), 1);
  settle(m.get());
  EXPECT_EQ(tracked().find("CONTROLLER PAK"), std::string::npos) << "player 2 has no pak port";
}

TEST_F(PagesTest, HostCanHideThePlayerCardsAndTheBindingCards) {
  auto m = model();
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Configure"));
  m->hide_player_cards = true;
  settle(m.get());
  EXPECT_FALSE(gui_.drew("Configure")) << gui_.all();

  launcher_model_open_config(m.get(), 0);
  settle(m.get());
  EXPECT_TRUE(gui_.drew("Auto Map All")) << gui_.all();
  m->hide_bindings = true;
  settle(m.get());
  EXPECT_FALSE(gui_.drew("Auto Map All"));
  EXPECT_TRUE(gui_.drew("Deadzone")) << "the source card stays";

  auto panel = in_width(520, [&] { panel_identity_draw(m.get(), &gui_.theme); });
  gui_.frame(panel);  // the card measures its content in its first frame
  gui_.frame(panel);
  EXPECT_TRUE(gui_.drew("Player name"));
  const char note[] = "Names are checked by the lobby.";
  m->identity_note = note;
  gui_.frame(panel);
  EXPECT_EQ(gui_.color_of(note), th_u32(gui_.theme.text_muted)) << gui_.all();
}

namespace {

// Every page of this edition at the launcher's sizes for 1x, 1.5x and 2x
// (its UI area shrinks at 2x on a 1080p screen): no button or field shows
// its text cut short.
TEST(PagesLayout, NoLabelIsCutAtAnyScale) {
  struct Case {
    float scale, width, height;
  };
  for (const Case c : {Case{1.0f, 1100, 880}, Case{1.5f, 1100, 880}, Case{2.0f, 928, 508}}) {
    Gui gui(c.width, c.height);
    gui.set_scale(c.scale);
    LauncherHostDescriptor d = snes_descriptor();
    HostSettings s = zero_settings();
    s.window_scale = 3;
    s.source[0] = 1;
    s.display_aspect = 1;  // the longest aspect label
    auto m = init_model(&s, &d);
    const auto draw = [&] { draw_ui(m.get(), &gui.theme, c.width); };
    for (int view : {kViewDashboard, kViewSettings, kViewController}) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << " view " << view);
      launcher_model_set_view(m.get(), view);
      for (int i = 0; i < 5; i++) gui.frame(draw);
      EXPECT_EQ(gui.clipped(), "") << gui.all();
    }
    // The built-in browser in each of its modes, and the confirmation.
    launcher_model_set_view(m.get(), kViewDashboard);
    for (int mode : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "scale " << c.scale << " browser mode " << mode);
      PickRequest r;
      r.mode = mode;
      r.filter_desc = "SNES ROM (.sfc .smc .fig .swc)";
      open_builtin_picker(m.get(), std::move(r));
      for (int i = 0; i < 4; i++) gui.frame(draw);
      EXPECT_TRUE(g_picker.open);
      EXPECT_EQ(gui.clipped(), "") << gui.all();
      builtin_picker_finish(nullptr);
    }
    launcher_model_request_skip_toggle(m.get());
    for (int i = 0; i < 4; i++) gui.frame(draw);
    EXPECT_TRUE(gui.drew("Skip on Boot"));
    EXPECT_EQ(gui.clipped(), "") << gui.all();
    launcher_model_skip_cancel(m.get());
  }
}

}  // namespace

namespace {

class KeyboardTest : public PagesTest {};

TEST_F(KeyboardTest, EscapeClosesTheTopLayerOrGoesBackOnePage) {
  auto m = model();
  // Pages go back to the dashboard; the dashboard stays.
  for (int view : {kViewSettings, kViewController, kViewCredits}) {
    launcher_model_set_view(m.get(), view);
    settle(m.get(), 2);
    gui_.key(ImGuiKey_Escape, ui(m.get()));
    EXPECT_EQ(m->view, kViewDashboard) << view;
  }
  gui_.key(ImGuiKey_Escape, ui(m.get()));
  EXPECT_EQ(m->view, kViewDashboard);
  EXPECT_EQ(m->action, kActionNone);

  // A confirmation is cancelled by it, and the page stays.
  launcher_model_set_view(m.get(), kViewSettings);
  launcher_model_request_skip_toggle(m.get());
  settle(m.get(), 2);
  ASSERT_TRUE(gui_.drew("Skip the launcher on boot?"));
  gui_.key(ImGuiKey_Escape, ui(m.get()));
  EXPECT_FALSE(m->skip_confirm_open);
  EXPECT_EQ(m->settings.skip_launcher, 0);
  EXPECT_EQ(m->view, kViewSettings);
  settle(m.get(), 2);
  EXPECT_FALSE(gui_.drew("Skip the launcher on boot?"));

  // So is the built-in file browser, even while its name field is edited.
  int done = 0;
  std::string got = "unset";
  PickRequest r;
  r.on_done = [&](const char *path) {
    done++;
    got = path ? path : "(null)";
  };
  open_builtin_picker(m.get(), std::move(r));
  settle(m.get(), 3);
  ASSERT_TRUE(gui_.drew("Built-in browser (no desktop file-picker service required)")) << gui_.all();
  ASSERT_TRUE(ImGui::IsAnyItemActive()) << "the name field has the keyboard";
  gui_.key(ImGuiKey_Escape, ui(m.get()));
  EXPECT_FALSE(g_picker.open);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(got, "(null)");
  EXPECT_EQ(m->view, kViewSettings);
}

TEST_F(KeyboardTest, TheFirstFocusIsShownAndIsNotPlayAndEnterActivates) {
  auto m = model();
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::write_text(dir.file("game.sfc"), "x"));
  launcher_model_set_rom(m.get(), dir.file("game.sfc").c_str());
  ASSERT_EQ(launcher_model_can_launch(m.get()), 1) << "Play is enabled";
  settle(m.get());
  // Space on the focus the launcher starts with opens the settings page;
  // the game does not start.
  EXPECT_TRUE(shim_nav_has_focus());
  gui_.key(ImGuiKey_Space, ui(m.get()));
  EXPECT_EQ(m->action, kActionNone);
  EXPECT_EQ(m->view, kViewSettings);
  // Enter activates the focused item as Space does.
  settle(m.get(), 2);
  gui_.key(ImGuiKey_DownArrow, ui(m.get()));
  gui_.key(ImGuiKey_UpArrow, ui(m.get()));
  const int before = m->view;
  gui_.key(ImGuiKey_Enter, ui(m.get()));
  EXPECT_NE(m->view, before) << "Enter on the focused page button";
}

TEST_F(KeyboardTest, PlainDownFromTheHeaderNeverLandsOnPlayUnlessTheRomCanPlay) {
  // Down pressed again and again from the first focus (the header's
  // button), then Return and Space: without a ROM that can play the focus
  // never lands on Play and nothing starts; with one, Play is reached by
  // the keyboard (Down, then Right) and Return starts the game as Space
  // would.
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::write_text(dir.file("game.sfc"), "x"));
  for (const bool playable : {false, true}) {
    SCOPED_TRACE(playable ? "a ROM that can play" : "no ROM");
    auto m = model();
    if (playable) launcher_model_set_rom(m.get(), dir.file("game.sfc").c_str());
    ASSERT_EQ(launcher_model_can_launch(m.get()), playable ? 1 : 0);
    settle(m.get());
    ImGuiWindow *root = ImGui::FindWindowByName("##launcher");
    ASSERT_NE(root, nullptr);
    const ImGuiID play = root->GetID("##play");
    bool landed = false;
    for (int i = 0; i < 8; i++) {
      gui_.key(ImGuiKey_DownArrow, ui(m.get()));
      landed = landed || ImGui::GetCurrentContext()->NavId == play;
    }
    EXPECT_FALSE(landed && !playable) << "Down landed on Play";
    for (const ImGuiKey k : {ImGuiKey_RightArrow, ImGuiKey_RightArrow}) {
      gui_.key(k, ui(m.get()));
      landed = landed || ImGui::GetCurrentContext()->NavId == play;
    }
    EXPECT_EQ(landed, playable);
    EXPECT_EQ(m->action, kActionNone);
    gui_.key(ImGuiKey_Enter, ui(m.get()));
    if (m->action == kActionNone) gui_.key(ImGuiKey_Space, ui(m.get()));
    EXPECT_EQ(m->action, playable ? kActionPlay : kActionNone);
  }
}

// Backspace puts the focus on the footer's lit button, PLAY on the pages
// of the launcher before a game, RESUME over a running game (not QUIT
// GAME beside it): the Return that follows plays or resumes.
TEST_F(KeyboardTest, BackspaceFocusesTheLitButton) {
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::write_text(dir.file("game.sfc"), "x"));
  for (const bool resume : {false, true}) {
    for (const int view : {kViewDashboard, kViewSettings, kViewController}) {
      SCOPED_TRACE(std::string(resume ? "over a game" : "before a game") + ", view " + std::to_string(view));
      auto m = model();
      m->resume_mode = resume;
      launcher_model_set_rom(m.get(), dir.file("game.sfc").c_str());
      launcher_model_set_view(m.get(), view);
      settle(m.get());
      ASSERT_TRUE(gui_.drew(resume ? "RESUME" : "PLAY"));
      EXPECT_EQ(gui_.drew("QUIT GAME"), resume);
      gui_.key(ImGuiKey_Backspace, ui(m.get()));
      ImGuiWindow *root = ImGui::FindWindowByName("##launcher");
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(ImGui::GetCurrentContext()->NavId, root->GetID("##play"));
      gui_.key(ImGuiKey_Enter, ui(m.get()));
      EXPECT_EQ(m->action, kActionPlay);
    }
  }
}

// The game card sits in two layout regions (the page body, the
// dashboard's left column). Down from the header's first button lands on
// the body, and one Return or Space from there puts the focus on the
// card's first control, the browse button, through both regions.
TEST_F(KeyboardTest, OnePressEntersTheGameCardFromTheDashboard) {
  struct Case {
    const char *what;
    ImGuiKey press;
    bool rom;
  };
  const Case cases[] = {
      {"Return, no ROM", ImGuiKey_Enter, false},
      {"Space, no ROM", ImGuiKey_Space, false},
      {"keypad Enter, a ROM chosen", ImGuiKey_KeypadEnter, true},
      {"Space, a ROM chosen", ImGuiKey_Space, true},
  };
  testkit::TempDir dir;
  ASSERT_TRUE(testkit::write_text(dir.file("game.sfc"), "x"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto m = model();
    if (c.rom) launcher_model_set_rom(m.get(), dir.file("game.sfc").c_str());
    Gui gui{1100, 1400};  // the focus starts afresh
    const auto draw = [&] { draw_ui(m.get(), &gui.theme, 1100); };
    const auto frames = [&](int n) {
      for (int i = 0; i < n; i++) gui.frame(draw);
    };
    frames(5);
    ImGuiContext &g = *ImGui::GetCurrentContext();
    ImGuiWindow *card = nullptr, *body = nullptr;
    for (ImGuiWindow *w : g.Windows) {
      if (strstr(w->Name, "/game_") && w->ParentWindow && strstr(w->ParentWindow->Name, "/dash_l_")) card = w;
      if (w->ParentWindow && strcmp(w->ParentWindow->Name, "##launcher") == 0 && strstr(w->Name, "/body_")) body = w;
    }
    ASSERT_NE(card, nullptr) << "the dashboard's game card";
    ASSERT_NE(body, nullptr);
    gui.key(ImGuiKey_DownArrow, draw);
    ASSERT_EQ(g.NavId, body->ChildId) << "Down from the header";
    gui.key(c.press, draw);
    frames(4);
    ASSERT_NE(g.NavWindow, nullptr);
    EXPECT_EQ(g.NavWindow, card) << g.NavWindow->Name;
    EXPECT_EQ(g.NavId, card->GetID("Browse For ROM")) << "the card's first control";
    EXPECT_EQ(m->action, kActionNone);
    EXPECT_EQ(m->view, kViewDashboard);
    // Leaving the card (Escape) leaves the focus on it, not in it again.
    gui.key(ImGuiKey_Escape, draw);
    frames(4);
    EXPECT_NE(g.NavWindow, card);
    EXPECT_EQ(g.NavId, card->ChildId);
  }
}

TEST_F(KeyboardTest, AutoMapStopsOnEscapeAndOnCancelWithNothingLeftListening) {
  auto m = model();
  launcher_model_open_config(m.get(), 0);
  settle(m.get());
  LauncherPlatform platform{};
  const auto press = [&](SDL_Keycode k, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = sc;
    launcher_backend_handle_event(&platform, m.get(), &e);
  };
  // Escape while a button listens ends the sequence: no next button.
  gui_.click(gui_.where("Auto Map All"), ui(m.get()));
  settle(m.get(), 2);
  ASSERT_TRUE(m->capture_active);
  ASSERT_EQ(m->capture_index, 0);
  press(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  settle(m.get(), 3);
  EXPECT_FALSE(launcher_automap_running());
  EXPECT_FALSE(m->capture_active);

  // Cancel Auto Map while the second button listens: nothing listens on.
  gui_.click(gui_.where("Auto Map All"), ui(m.get()));
  settle(m.get(), 2);
  ASSERT_TRUE(m->capture_active);
  press(SDLK_w, SDL_SCANCODE_W);
  settle(m.get(), 2);
  ASSERT_TRUE(m->capture_active);
  ASSERT_EQ(m->capture_index, 1);
  const std::string down = m->key_labels[0][1];
  gui_.click(gui_.where("Cancel Auto Map"), ui(m.get()));
  EXPECT_FALSE(launcher_automap_running());
  EXPECT_FALSE(m->capture_active);
  press(SDLK_s, SDL_SCANCODE_S);
  EXPECT_EQ(m->key_labels[0][1], down) << "Down keeps its key";
  EXPECT_STREQ(m->key_labels[0][0], "W");
}

}  // namespace

