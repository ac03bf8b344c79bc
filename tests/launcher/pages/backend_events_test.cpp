// The frame loop's event handling: pointer scaling into UI units, quit
// requests, binding captures (keys, hotkeys, controller inputs), and keys
// pressed and released within one frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include "launcher/binds/korvexui_keybinds.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/pages/launcher_backend.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_system_fonts.h"
#include "launcher/window/launcher_textures.h"
#include "support/captured_output.h"
#include "tests/launcher/gui_harness.h"
#include "tests/launcher/isolated.h"
#include "tests/launcher/launcher_fixtures.h"
#include LAUNCHER_IMGUI_SDL_BACKEND

namespace {

using namespace launchertest;

// Tests hand made-up SDL events to the launcher's event handler and then look at the model's
// labels, the stored binds or the ImGui state. No event passes through SDL's own queue, so the
// result depends only on what a test sends.
class BackendEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    cwd_ = std::make_unique<testkit::ScopedCwd>(dir_.path());
    config_ = dir_.file("config.ini");
    d_ = snes_descriptor();
    // The descriptor keeps only the pointer, so config_ has to stay alive and unchanged for as
    // long as the descriptor and the model are used.
    d_.config_path = config_.c_str();
    m_ = init_model(nullptr, &d_);
    // What loading the binds prints is caught here to keep it out of the test output.
    testkit::CapturedOutput captured(testkit::kStdout);
    launcher_binds_load(m_.get(), d_.config_path, d_.keybinds_path);
    captured.out();
    gui_ = std::make_unique<guitest::Gui>();
    gui_->frame([] {});
    // The SDL back end attaches to the current ImGui context, so the Gui has to exist first. Null
    // for window and GL context is enough, as nothing is shown.
    ASSERT_TRUE(ImGui_ImplSDL2_InitForOpenGL(nullptr, nullptr));
    platform_.window_ratio = 1.0f;
  }
  void TearDown() override {
    // The reverse order of SetUp: the back end still needs its ImGui context while shutting down,
    // so it goes before gui_.
    ImGui_ImplSDL2_Shutdown();
    gui_.reset();
    m_.reset();
    // Keyboard binds are kept outside the model and would otherwise carry over to the next test in
    // the same process.
    for (int p = 1; p <= 2; p++) korvexui_keybinds_reset_player(p);
    cwd_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Works on a copy of the event. A test that wants to see changes made to the event calls the
  // handler itself.
  void send(SDL_Event e) { launcher_backend_handle_event(&platform_, m_.get(), &e); }
  // Key and scancode are both filled, since the stores differ in what they keep: the N64 and
  // camera checks below compare scancodes.
  void key(SDL_Keycode k, Uint16 mod = 0, bool down = true, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = k;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    send(e);
  }
  // which is the controller's instance id, the number a pad capture compares with the player's
  // pad_instance.
  void pad_button(int which, int button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = which;
    e.cbutton.button = (Uint8)button;
    send(e);
  }
  void pad_axis(int which, int axis, int value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = which;
    e.caxis.axis = (Uint8)axis;
    e.caxis.value = (Sint16)value;
    send(e);
  }

  // Members are built before SetUp runs, so the dummy video driver is chosen before SDL starts its
  // video part and no display is needed.
  testkit::ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  testkit::TempDir dir_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
  std::string config_;
  LauncherHostDescriptor d_;
  std::unique_ptr<LauncherModel> m_;
  std::unique_ptr<guitest::Gui> gui_;
  LauncherPlatform platform_{};
};

TEST_F(BackendEventsTest, PointerEventsAreScaledToUiUnits) {
  // Positions and movements are divided by this ratio: 300 / 1.5 = 200 and 30 / 1.5 = 20, while -4
  // / 1.5 = -2.67 becomes -2. The event is changed in place, which is why the test calls the
  // handler directly.
  platform_.window_ratio = 1.5f;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 300;
  e.motion.y = 150;
  e.motion.xrel = 30;
  e.motion.yrel = -4;
  launcher_backend_handle_event(&platform_, m_.get(), &e);
  EXPECT_EQ(e.motion.x, 200);
  EXPECT_EQ(e.motion.y, 100);
  EXPECT_EQ(e.motion.xrel, 20);
  EXPECT_EQ(e.motion.yrel, -2) << "truncated toward zero";
  // ImGui queues input events and applies them at the start of a frame, so the position can be
  // read only after one has run.
  gui_->frame([] {});
  EXPECT_EQ(ImGui::GetIO().MousePos.x, 200) << "the GUI sees the position in UI units";
  EXPECT_EQ(ImGui::GetIO().MousePos.y, 100);

  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  // 301 and 151 give 200.67 and 100.67, which are cut to whole units and not rounded up.
  e.button.x = 301;
  e.button.y = 151;
  launcher_backend_handle_event(&platform_, m_.get(), &e);
  EXPECT_EQ(e.button.x, 200);
  EXPECT_EQ(e.button.y, 100);
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.x = 3;
  e.wheel.y = 3;
  launcher_backend_handle_event(&platform_, m_.get(), &e);
  // Wheel values count steps and not pixels, so they have no UI unit to be scaled to.
  EXPECT_EQ(e.wheel.y, 3) << "wheel events are not scaled";
}

TEST_F(BackendEventsTest, QuitIsNotConsumedByACapture) {
  // A waiting capture takes the events it is given, so closing the window has to be checked while
  // one is active: the request goes through and the capture stays.
  launcher_model_begin_capture(m_.get(), 4);
  SDL_Event e{};
  e.type = SDL_QUIT;
  send(e);
  EXPECT_TRUE(platform_.quit_requested);
  EXPECT_TRUE(m_->capture_active);
  // Cleared so that the second event type has to set the flag by itself.
  platform_.quit_requested = 0;
  e.type = 0x7FFFFFF0u;
  send(e);
  EXPECT_TRUE(platform_.quit_requested);
}

TEST_F(BackendEventsTest, KeyCapturesStoreUnbindOrCancel) {
  // A begin call arms the capture for one input, and the next key event ends it. The label is then
  // read back from the model, which shows that the change reached the screen's data too.
  launcher_model_begin_capture(m_.get(), 4);  // player 1, A
  key(SDLK_z);
  EXPECT_FALSE(m_->capture_active);
  EXPECT_STREQ(m_->key_labels[0][4], "Z");

  launcher_model_begin_capture(m_.get(), 4);
  // Backspace is the unbind command during a capture, so it can't be bound to an input itself.
  key(SDLK_BACKSPACE);
  EXPECT_FALSE(m_->capture_active);
  EXPECT_STREQ(m_->key_labels[0][4], "(unbound)");

  launcher_model_begin_capture(m_.get(), 5);
  // A copy of the text, since a comparison with the label's own buffer would pass even if the
  // label had changed.
  const std::string before = m_->key_labels[0][5];
  key(SDLK_ESCAPE);
  EXPECT_FALSE(m_->capture_active);
  EXPECT_EQ(before, m_->key_labels[0][5]) << "Escape cancels without storing";
}

// Key captures of the other consoles' stores: the N64 input.cfg (one key
// slot per input) and the NES camera keys.
TEST_F(BackendEventsTest, KeyCapturesReachTheN64StoreAndTheCameraKeys) {
  // The stores set themselves up once per process: run in a process of its own.
  launchertest::run_isolated(dir_.path(), [this] {
    // The console name decides which store the binds go to, so a new model is built for each
    // console and its binds are loaded again.
    const auto reload = [this](const char *console) {
      d_.console_name = console;
      d_.players = 8;
      m_ = init_model(nullptr, &d_);
      testkit::CapturedOutput captured(testkit::kStdout);
      launcher_binds_load(m_.get(), d_.config_path, d_.keybinds_path);
      captured.out();
    };
    // Reads the store directly and not the label. The 99s are start values that would show up in
    // the comparison if the call filled in nothing.
    const auto n64 = [](int input, int slot) {
      int type = 99, code = 99;
      kui_n64_binds_get("input.cfg", 0, input, slot, &type, &code);
      return std::make_pair(type, code);
    };

    reload("NINTENDO 64");
    launcher_model_begin_capture(m_.get(), 1);
    key(SDLK_v);
    EXPECT_FALSE(m_->capture_active);
    EXPECT_EQ(n64(1, 0), std::make_pair((int)kN64Key, (int)SDL_SCANCODE_V));
    EXPECT_STREQ(m_->key_labels[0][1], "V");
    launcher_model_begin_capture(m_.get(), 1);
    key(SDLK_BACKSPACE);
    EXPECT_FALSE(m_->capture_active);
    // Only the code is compared; what type an unbound input keeps is left open.
    EXPECT_EQ(n64(1, 0).second, 0) << "Backspace stores the empty key code";

    reload("NINTENDO ENTERTAINMENT SYSTEM");
    // The same fallback name has to be used here as by the launcher, or the reads below would look
    // into another file.
    const std::string keys = d_.keybinds_path ? d_.keybinds_path : "keybinds.ini";
    // Camera captures have a flag and labels of their own, apart from those of the button
    // captures, but follow the same Backspace and Escape rules.
    launcher_model_begin_camera_capture(m_.get(), 6);
    key(SDLK_F5);
    EXPECT_FALSE(m_->camera_capture_active);
    EXPECT_EQ(kui_nes_camera_bind_get(keys.c_str(), 6), SDL_SCANCODE_F5);
    EXPECT_STREQ(m_->camera_labels[6], "F5");
    launcher_model_begin_camera_capture(m_.get(), 6);
    key(SDLK_BACKSPACE);
    EXPECT_FALSE(m_->camera_capture_active);
    EXPECT_EQ(kui_nes_camera_bind_get(keys.c_str(), 6), 0);
    launcher_model_begin_camera_capture(m_.get(), 2);
    const int before = kui_nes_camera_bind_get(keys.c_str(), 2);
    key(SDLK_ESCAPE);
    EXPECT_FALSE(m_->camera_capture_active);
    EXPECT_EQ(kui_nes_camera_bind_get(keys.c_str(), 2), before) << "Escape stores nothing";
  });
}

TEST_F(BackendEventsTest, HotkeyCapturesIgnoreModifiersAlone) {
  launcher_model_begin_hk_capture(m_.get(), 1);
  const std::string before = m_->hotkey_labels[1];
  // Ctrl arrives as a key press of its own before the key it is held for. Ending the capture here
  // would make combinations impossible to enter.
  key(SDLK_LCTRL, KMOD_LCTRL);
  EXPECT_TRUE(m_->hk_capture_active);
  EXPECT_EQ(before, m_->hotkey_labels[1]);
  // Other events are dropped while the capture waits.
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  send(e);
  EXPECT_TRUE(m_->hk_capture_active);
  // The modifier comes from the event's modifier state and not from the Ctrl press seen earlier.
  // The left Ctrl is shown simply as "Ctrl".
  key(SDLK_F5, KMOD_LCTRL);
  EXPECT_FALSE(m_->hk_capture_active);
  EXPECT_STREQ(m_->hotkey_labels[1], "Ctrl+F5");
  // The test makes no save call, so ending the capture is what writes the hotkey to the config
  // file.
  EXPECT_NE(testkit::read_text(config_).find("Ctrl+F5"), std::string::npos);

  launcher_model_begin_hk_capture(m_.get(), 1);
  key(SDLK_BACKSPACE);
  EXPECT_FALSE(m_->hk_capture_active);
  EXPECT_STREQ(m_->hotkey_labels[1], "(unbound)");
}

TEST_F(BackendEventsTest, PadCapturesListenToThePlayersController) {
  // Gives player 1 the controller with instance id 5, so that events with id 6 count as someone
  // else's.
  m_->pad_instance[0] = 5;
  launcher_model_begin_pad_capture(m_.get(), 4);
  pad_button(6, SDL_CONTROLLER_BUTTON_Y);  // another controller
  EXPECT_TRUE(m_->capture_active);
  key(SDLK_z);  // keys do not end a pad capture
  EXPECT_TRUE(m_->capture_active);
  pad_button(5, SDL_CONTROLLER_BUTTON_X);
  EXPECT_FALSE(m_->capture_active);
  EXPECT_STREQ(m_->pad_labels[0][4], "X");

  // Waiting for release: the first event only checks that the controller is
  // at rest (a controller that is not open counts as at rest).
  launcher_model_begin_pad_capture(m_.get(), 9);
  m_->capture_wait_release = true;
  // 30000 would be enough to bind the trigger, but this event is used up by ending the wait, so an
  // input still held from before can't be captured by accident.
  pad_axis(5, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  EXPECT_TRUE(m_->capture_active);
  EXPECT_FALSE(m_->capture_wait_release);
  pad_axis(5, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 19999);  // not far enough
  EXPECT_TRUE(m_->capture_active);
  // 20000 is the first value that counts; 19999 just above does not. Small movements of a trigger
  // or stick therefore can't end a capture.
  pad_axis(5, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000);
  EXPECT_FALSE(m_->capture_active);
  EXPECT_STREQ(m_->pad_labels[0][9], "R2");

  launcher_model_begin_pad_capture(m_.get(), 4);
  // Backspace and Escape are the two keys that do act on a pad capture, so it can be unbound or
  // left without a controller at hand.
  key(SDLK_BACKSPACE);
  EXPECT_FALSE(m_->capture_active);
  EXPECT_STREQ(m_->pad_labels[0][4], "(unbound)");
  launcher_model_begin_pad_capture(m_.get(), 0);
  key(SDLK_ESCAPE);
  EXPECT_FALSE(m_->capture_active);
  EXPECT_STRNE(m_->pad_labels[0][0], "(unbound)");
}

// Both events arrive before a frame has run. ImGui spreads a press and release of the same key
// over two frames, and this shows that the launcher's handler keeps that behaviour intact.
TEST_F(BackendEventsTest, AKeyPressedAndReleasedInOneFrameStillReachesTheGui) {
  key(SDLK_SPACE, 0, true);
  key(SDLK_SPACE, 0, false);
  bool pressed = false, down_after = true;
  gui_->frame([&] { pressed = ImGui::IsKeyPressed(ImGuiKey_Space, false); });
  gui_->frame([&] { down_after = ImGui::IsKeyDown(ImGuiKey_Space); });
  EXPECT_TRUE(pressed) << "the press is seen in the first frame";
  EXPECT_FALSE(down_after) << "and the release in the next";
}

TEST_F(BackendEventsTest, ReturnAndKeypadEnterAreSpaceToTheGuiExceptInATextField) {
  // seen is the key ImGui should report as held. The checks on space and enter follow from it, so
  // a key that arrives as both fails.
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    bool in_text_field;
    ImGuiKey seen;
  };
  const Case cases[] = {
      {SDLK_RETURN, 0, false, ImGuiKey_Space},
      {SDLK_KP_ENTER, 0, false, ImGuiKey_Space},
      {SDLK_RETURN, KMOD_LALT, false, ImGuiKey_Enter},  // Alt+Return stays itself
      {SDLK_RETURN, 0, true, ImGuiKey_Enter},           // Enter confirms what was typed
      {SDLK_KP_ENTER, 0, true, ImGuiKey_KeypadEnter},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << SDL_GetKeyName(c.key) << " mod " << c.mod << " text " << c.in_text_field);
    // Static because ImGui works on the caller's buffer in each frame, and the field is drawn in
    // several of them.
    static char text[32] = "";
    bool focus = c.in_text_field;
    // Has to run in each frame of a case: a field that isn't drawn loses its focus, and
    // WantTextInput would go back to false.
    const auto field = [&] {
      if (!c.in_text_field) return;
      ImGui::Begin("typing");
      // Focus is asked for once. Repeating it in each frame would disturb the field while the key
      // is being handled.
      if (focus) ImGui::SetKeyboardFocusHere();
      focus = false;
      ImGui::InputText("##field", text, sizeof(text));
      ImGui::End();
    };
    // Focus takes effect a frame after it is asked for and WantTextInput follows it, so a few
    // frames pass before the state is relied on.
    for (int i = 0; i < 3; i++) gui_->frame(field);
    ASSERT_EQ(ImGui::GetIO().WantTextInput, c.in_text_field);
    key(c.key, c.mod, true);
    bool space = false, enter = false, wanted = false;
    gui_->frame([&] {
      field();
      space = ImGui::IsKeyDown(ImGuiKey_Space);
      enter = ImGui::IsKeyDown(ImGuiKey_Enter) || ImGui::IsKeyDown(ImGuiKey_KeypadEnter);
      wanted = ImGui::IsKeyDown(c.seen);
    });
    key(c.key, c.mod, false);
    gui_->frame(field);
    EXPECT_TRUE(wanted);
    EXPECT_EQ(space, c.seen == ImGuiKey_Space);
    EXPECT_EQ(enter, c.seen != ImGuiKey_Space);
    // Takes the focus from the field, and the empty frame after it lets WantTextInput settle, so
    // the next case starts without a text field.
    gui_->frame([] { ImGui::ClearActiveID(); });
    gui_->frame([] {});
  }
}

}  // namespace

namespace {

// The launcher ships none of its font files; where the Japanese and the
// symbol fonts are missing the installed Noto fonts stand in (the setup
// installs fonts-noto-cjk and fonts-noto-core), so that Japanese file names
// and symbols have glyphs instead of the fallback "?".
TEST(LauncherFonts, InstalledNotoFontsStandInForMissingMergedFonts) {
  LauncherFontFile files[4];
  launcher_ui_find_fonts(files);
  EXPECT_EQ(files[0].path, asset("assets/fonts/LatoLatin-Regular.ttf")) << "no installed main font is looked for";
  EXPECT_EQ(files[3].path, asset("assets/fonts/OpenMoji-black-glyf.ttf"));
  if (files[1].path == asset("assets/fonts/NotoSansJP-Subset.ttf") ||
      files[2].path == asset("assets/fonts/NotoSansSymbols2-Regular.ttf"))
    GTEST_SKIP() << "the installed Noto fonts are missing (Debian fonts-noto-cjk, fonts-noto-core)";
  EXPECT_NE(files[1].path.find("NotoSansCJK"), std::string::npos) << files[1].path;
  EXPECT_NE(files[2].path.find("NotoSansSymbols2"), std::string::npos) << files[2].path;

  const ImWchar hiragana_a = 0x3042, kanji_sun = 0x65E5, kanji_moon = 0x6708, star = 0x2605;
  float merged_a_advance = 0;
  {
    // A ROM name on screen asks for its characters; the atlas holds those
    // of the large font, not the rest of it.
    launcher_glyphs_note("\xE3\x81\x82\xE6\x97\xA5.sfc");  // あ日.sfc
    // The characters have to be noted and the fonts set before the Gui is made, as the atlas is
    // built from both at that point.
    launcher_ui_set_fonts(files);
    guitest::Gui gui;  // builds the atlas with them
    // Both are global. They are reset once the atlas exists, so that the plain Gui further down
    // gets the built-in font alone.
    launcher_ui_set_fonts(nullptr);
    launcher_glyphs_reset();
    const ImFont *font = ImGui::GetIO().Fonts->Fonts[0];
    // The lookup without fallback returns null for a missing character, where the usual one would
    // return the replacement glyph and hide the gap.
    EXPECT_NE(font->FindGlyphNoFallback(hiragana_a), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback(kanji_sun), nullptr);
    EXPECT_EQ(font->FindGlyphNoFallback(kanji_moon), nullptr) << "a character nothing has shown";
    EXPECT_NE(font->FindGlyphNoFallback(star), nullptr);
    EXPECT_NE(font->FindGlyphNoFallback('A'), nullptr) << "the built-in main font stays";
    // The built-in font lacks the main font's punctuation (dashes, quotes,
    // the ellipsis); the Japanese font gives it.
    for (const ImWchar c : {(ImWchar)0x2026, (ImWchar)0x2014, (ImWchar)0x2019})
      EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << (unsigned)c;
    // Kept as a number because the font goes away with this Gui at the end of the block. -1 stands
    // for a missing glyph and can't match the built-in width.
    merged_a_advance = font->FindGlyphNoFallback('A') ? font->FindGlyphNoFallback('A')->AdvanceX : -1;
  }
  guitest::Gui plain;
  const ImFont *builtin = ImGui::GetIO().Fonts->Fonts[0];
  EXPECT_EQ(builtin->FindGlyphNoFallback(hiragana_a), nullptr) << "the built-in font alone";
  EXPECT_EQ(builtin->FindGlyphNoFallback(0x2026), nullptr) << "the built-in font alone";
  ASSERT_NE(builtin->FindGlyphNoFallback('A'), nullptr);
  EXPECT_EQ(builtin->FindGlyphNoFallback('A')->AdvanceX, merged_a_advance) << "a merge keeps the built-in Latin glyphs";

  // The launcher's own start finds the large Japanese font without reading
  // it (its first frame comes without it) and reads it afterwards, once.
  LauncherFontFile later[4];
  // true asks for the large font to be put off: its path is found and the deferred flag set, but
  // no data is read.
  launcher_ui_find_fonts(later, true);
  EXPECT_EQ(later[1].path, files[1].path);
  EXPECT_TRUE(later[1].deferred);
  EXPECT_TRUE(later[1].data.empty());
  EXPECT_EQ(later[2].data.size(), files[2].data.size()) << "the symbol font is read at once";
  // Returns true only if it had something to read, which tells the caller whether the fonts have
  // changed. The data then equals that of the immediate read.
  EXPECT_TRUE(launcher_ui_read_deferred_fonts(later));
  EXPECT_FALSE(later[1].deferred);
  EXPECT_EQ(later[1].data, files[1].data);
  EXPECT_FALSE(launcher_ui_read_deferred_fonts(later)) << "read once";

  // Only a font of exactly the family asked for is taken.
  EXPECT_TRUE(launcher_system_font("No Such Family 61").path.empty());
  // An unknown or empty family gives an empty path. Font lookups often answer with a near match,
  // which here would put in a font that lacks the wanted characters.
  EXPECT_TRUE(launcher_system_font("").path.empty());
}

}  // namespace
