// What the game takes from the launcher's settings: hotkeys from [KeyMap]
// (shortcut texts, the actions the hotkeys page shows, clashes with the
// game's keys), gamepad maps from [GamepadMap] and the controller profiles,
// the extra keys of config.ini, and the timed diagnostic scripts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "host/diag_script.h"
#include "host/ingame.h"
#include "host/keybinds.h"
#include "launcher/binds/launcher_bind_files.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "services/host_settings.h"
#include "support/cart_builder.h"

namespace {

using testkit::TempDir;
using testkit::write_text;

// config.ini in a fresh folder for both readers (the host's and the
// launcher's binding files).
class LauncherConfig : public ::testing::Test {
 protected:
  // The config path and the settings are globals shared by the whole test program, so they are
  // saved here before the test's own file takes their place. The key bindings are reset as well,
  // or a key rebound by an earlier test would change which hotkeys clash.
  void SetUp() override {
    memcpy(saved_, g_config_path, sizeof(saved_));
    snprintf(g_config_path, sizeof(g_config_path), "%s", path.c_str());
    launcher_binds_set_paths(path.c_str(), dir.file("keybinds.ini").c_str());
    settings_ = g_settings;
    keybinds_reset_player(1);
    keybinds_reset_player(2);
  }
  // The key bindings are not put back here; the next SetUp resets them, and the PanelKeys test
  // does so for itself.
  void TearDown() override {
    memcpy(g_config_path, saved_, sizeof(saved_));
    launcher_binds_set_paths(nullptr, nullptr);
    g_settings = settings_;
  }
  // ASSERT_TRUE needs a function that returns void. Each call hands over the whole text of
  // config.ini, and a test may call it again to go on with other settings.
  void put(const std::string &text) { ASSERT_TRUE(write_text(path, text)); }

  // The folder has to be declared before the path, because members are initialised in the order of
  // their declaration and the path is made from the folder.
  TempDir dir;
  std::string path = dir.file("config.ini");
  // Sized like the global itself, so the memcpy in both directions covers the whole buffer.
  char saved_[sizeof(g_config_path)];
  HostSettings settings_;
};

}  // namespace

TEST(HotkeyText, ShortcutTextsReadBackAsKeysAndModifiers) {
  struct Case {
    const char *text;
    bool ok;
    SDL_Keycode key;
    int mods;
  };
  // The plus sign is both the separator and a key. In Shift++ the first one ends the modifier and
  // the second is the key, a lone + is a key, and Ctrl+ fails because no key follows. Modifier
  // names are read in either case.
  const Case cases[] = {
      {"Alt+Return", true, SDLK_RETURN, KMOD_ALT},
      {"Ctrl+R", true, SDLK_r, KMOD_CTRL},
      {"Ctrl+Alt+Shift+F8", true, SDLK_F8, KMOD_CTRL | KMOD_ALT | KMOD_SHIFT},
      {"shift+p", true, SDLK_p, KMOD_SHIFT},
      {"Keypad +", true, SDLK_KP_PLUS, 0},
      {"Keypad -", true, SDLK_KP_MINUS, 0},
      {"+", true, SDLK_PLUS, 0},
      {"Shift++", true, SDLK_PLUS, KMOD_SHIFT},
      {"Tab", true, SDLK_TAB, 0},
      {"", false, 0, 0},
      {"Ctrl+", false, 0, 0},
      {"NoSuchKey", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Starting from -1 shows that the parser writes both results on failure too: the refused texts
    // must leave 0 in each.
    int key = -1, mods = -1;
    EXPECT_EQ(launcher_hotkey_parse(c.text, &key, &mods), c.ok);
    EXPECT_EQ(key, (int)c.key);
    EXPECT_EQ(mods, c.mods);
    // What the launcher writes for a key reads back as the same key.
    if (c.ok && c.key != SDLK_PLUS) {
      char text[96];
      launcher_hotkey_text(c.key, c.mods, text, sizeof text);
      int again = 0, again_mods = 0;
      EXPECT_TRUE(launcher_hotkey_parse(text, &again, &again_mods)) << text;
      EXPECT_EQ(again, (int)c.key);
      EXPECT_EQ(again_mods, c.mods);
    }
  }
}

TEST_F(LauncherConfig, KeyMapGivesTheHotkeysTheirKeysAndOnlyShownOnesWork) {
  // The section name is matched without regard to case, and the comment after F2 is not part of
  // the value.
  put("[Sound]\nVolume = 80\n"
      "[keymap]\n"
      "turbo = F2   # hold\n"
      "Reset = None\n"
      "WindowBigger = Ctrl+Up\n"
      "SolarLive = F3\n"
      "Rewind = Bogus Key\n");
  char texts[kLauncherHotkeys][64];
  const uint32_t found = launcher_hotkeys_read(path.c_str(), texts);
  // A bit is set for each action that has a line in the section, whatever its value: Reset = None
  // and the unreadable Rewind text count as found. Bit 13 is the SolarLive line, which the reader
  // knows although the game does not act on it.
  EXPECT_EQ(found, (1u << kHotkeyFastForward) | (1u << kHotkeyReset) | (1u << kHotkeyWindowBigger) |
                       (1u << 13) | (1u << kHotkeyRewind));
  EXPECT_STREQ(texts[kHotkeyFastForward], "F2");
  // None gives an empty text, just as an action without a default has. Only the found bits tell
  // them apart: Reset has its bit, WindowSmaller does not.
  EXPECT_STREQ(texts[kHotkeyReset], "");
  EXPECT_STREQ(texts[kHotkeyFullscreen], "Alt+Return") << "the default where the section says nothing";
  EXPECT_STREQ(texts[kHotkeyWindowSmaller], "") << "no default";

  IngameHotkeys h;
  // The loader is given no path, so it depends on the global paths that SetUp pointed at this
  // test's file.
  ingame_hotkeys_load(&h);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_F2, 0), kHotkeyFastForward);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_TAB, 0), -1) << "the default went with the new key";
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_r, KMOD_LCTRL), -1) << "unbound";
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_UP, KMOD_RCTRL), kHotkeyWindowBigger) << "either Ctrl";
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_UP, 0), -1) << "the modifiers as asked, no fewer";
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_UP, KMOD_LCTRL | KMOD_LSHIFT), -1) << "... and no more";
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_F3, 0), -1) << "the SNES page shows no solar hotkey";
  // The section has no line for this action or the two after it, so their default keys answer.
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_l, KMOD_LCTRL), kHotkeyOpenLauncher);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_F9, 0), kHotkeyFastForwardToggle);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_RETURN, KMOD_LALT), kHotkeyFullscreen);
  EXPECT_EQ(h.key[kHotkeyRewind].keycode, 0) << "a text SDL cannot read";
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_NUMLOCKCLEAR, 0), -1);
}

// The game's buttons keep their keys: a hotkey on a button's key (with or
// without Shift) is inert; Ctrl and Alt chords stay hotkeys.
TEST_F(LauncherConfig, AHotkeyOnAGameButtonsKeyIsInert) {
  put("[KeyMap]\nPause = Shift+X\nPauseDimmed = Space\nDisplayPerf = W\nReset = Ctrl+Z\nToggleRenderer = A\n");
  // The binding must be in place before the hotkeys are loaded, because the load fills in the
  // clash flags. The button number 1 is B in the order the key bindings use, which is not the
  // order of a gamepad map.
  keybinds_set_button(2, 1, SDL_SCANCODE_SPACE);  // player 2's B on the space bar
  IngameHotkeys h;
  ingame_hotkeys_load(&h);
  EXPECT_TRUE(h.key[kHotkeyPause].clash) << "X is player 1's A";
  EXPECT_TRUE(h.key[kHotkeyPauseDimmed].clash) << "player 2's B";
  EXPECT_TRUE(h.key[kHotkeyFpsReadout].clash) << "W goes with the arrows for Up";
  EXPECT_TRUE(h.key[kHotkeyToggleRenderer].clash) << "A is player 1's Y, and Left with the arrows";
  EXPECT_FALSE(h.key[kHotkeyReset].clash);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_x, KMOD_LSHIFT), -1);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_SPACE, 0), -1);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_z, KMOD_LCTRL), kHotkeyReset);
  // With Up on another key, W is free again.
  keybinds_set_button(1, 8, SDL_SCANCODE_I);
  // Changing a binding does not update hotkeys already loaded; W becomes a hotkey only after this
  // second load.
  ingame_hotkeys_load(&h);
  EXPECT_EQ(ingame_hotkey_for(&h, SDLK_w, 0), kHotkeyFpsReadout);
}

TEST(GamepadMap, TokensNameTheControllerInputs) {
  struct Case {
    const char *token;
    int kind, code;
  };
  // Kind 1 is a button, 2 an axis and 0 no input. The kind has to be looked at before the code,
  // since code 0 is also SDL's value for the A button. Case is ignored, and one input can have
  // several names, such as Lb and L1.
  const Case cases[] = {
      {"A", 1, SDL_CONTROLLER_BUTTON_A},           {"b", 1, SDL_CONTROLLER_BUTTON_B},
      {"Back", 1, SDL_CONTROLLER_BUTTON_BACK},     {"Guide", 1, SDL_CONTROLLER_BUTTON_GUIDE},
      {"L3", 1, SDL_CONTROLLER_BUTTON_LEFTSTICK},  {"Lb", 1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
      {"L1", 1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER}, {"rb", 1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
      {"DpadLeft", 1, SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {"L2", 2, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
      {"R2", 2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT}, {"", 0, 0},
      {"Paddle1", 0, 0},
  };
  for (const Case &c : cases) {
    const PadInput in = input_pad_input_from_token(c.token);
    EXPECT_EQ(in.kind, c.kind) << c.token;
    EXPECT_EQ(in.code, c.code) << c.token;
  }
}

TEST(GamepadMap, AMapPressesTheMappedButtonsAndTheStickStillSteers) {
  // A swapped with B, Right on the south button, R on the right trigger,
  // Select unbound.
  const char tokens[12][48] = {"DpadUp", "DpadDown", "DpadLeft", "A", "", "Start", "A", "B", "Y", "X", "Lb", "R2"};
  GamepadMap map{};
  // A dead zone of -1 means the map has none of its own, so the percentage passed to
  // input_pad_from_map applies.
  map.deadzone = -1;
  // The twelve places are Up, Down, Left, Right, Select, Start, A, B, X, Y, L and R. The token A
  // stands at both the fourth and the seventh place here, so one press of the south button gives
  // Right and A together.
  input_map_from_tokens(tokens, &map);
  PadReading r{};
  r.button[SDL_CONTROLLER_BUTTON_A] = true;
  EXPECT_EQ(input_pad_from_map(map, r, 10), kPadRight | kPadA);
  EXPECT_EQ(input_pad_from_map(GamepadMap{}, r, 10), kPadB) << "the fixed layout: south is B";
  // A fresh reading each time, so that inputs held in the step before do not add buttons to this
  // one.
  r = PadReading{};
  r.button[SDL_CONTROLLER_BUTTON_BACK] = true;
  // The trigger is an axis, yet it works as a button: 16001 of 32767 already counts as pressed.
  r.axis[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] = 16001;
  r.axis[SDL_CONTROLLER_AXIS_TRIGGERLEFT] = 30000;
  EXPECT_EQ(input_pad_from_map(map, r, 10), kPadR) << "Back is unbound, the left trigger too";
  r = PadReading{};
  // 20000 is about 61 % of the axis range, which is outside a dead zone of 10 % and inside one of
  // 70 %. SDL's vertical axis grows downwards, so the positive value is Down.
  r.axis[SDL_CONTROLLER_AXIS_LEFTX] = -20000;
  r.axis[SDL_CONTROLLER_AXIS_LEFTY] = 20000;
  EXPECT_EQ(input_pad_from_map(map, r, 10), kPadLeft | kPadDown);
  EXPECT_EQ(input_pad_from_map(map, r, 70), 0u) << "inside a 70 % dead zone";
  map.deadzone = 70;
  EXPECT_EQ(input_pad_from_map(map, r, 10), 0u) << "the profile's own dead zone wins";
}

// Which map serves a controller: for the player's own controller the
// player's line, for another the controller's profile; the fixed layout
// where neither exists.
TEST_F(LauncherConfig, TheMapComesFromTheLineOrTheControllersProfile) {
  const std::string pad = "03000000091200005a5a000000000000";
  const std::string other = "0300000009120000aaaa000000000000";
  // Only player 2 has a line, and the profile names just eight of the twelve inputs, which lets
  // the checks below tell apart the line, the profile and the defaults that fill the rest.
  put("[GamepadMap]\nControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, X, A, Y, B, Lb, Rb\n"
      "[Controller." + pad + "]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, Y, A\nDeadzone = 40\n");
  // An empty GUID means that the player has no controller of their own chosen. TearDown puts the
  // settings back.
  g_settings.pad_guid[0][0] = g_settings.pad_guid[1][0] = 0;

  // Players count from 0 here, so ControlsP2 belongs to index 1, whereas the keybinds functions
  // count them from 1.
  GamepadMap m = input_resolve_map(0, pad.c_str());
  EXPECT_TRUE(m.present);
  EXPECT_STREQ(m.from, "profile") << "player 1 has no line";
  EXPECT_EQ(m.input[6].code, SDL_CONTROLLER_BUTTON_Y) << "A on Y";
  EXPECT_EQ(m.input[8].code, SDL_CONTROLLER_BUTTON_Y) << "X keeps its default";
  EXPECT_EQ(m.deadzone, 40);

  m = input_resolve_map(1, pad.c_str());
  EXPECT_STREQ(m.from, "GamepadMap") << "player 2's own line for any controller while no GUID is set";
  EXPECT_EQ(m.input[6].code, SDL_CONTROLLER_BUTTON_X);
  // The two sources are not mixed: with the line in use, the dead zone of 40 from this
  // controller's profile does not apply.
  EXPECT_EQ(m.deadzone, -1);

  // Once a GUID is set, the player's line serves that controller alone.
  snprintf(g_settings.pad_guid[1], sizeof g_settings.pad_guid[1], "%s", other.c_str());
  EXPECT_STREQ(input_resolve_map(1, pad.c_str()).from, "profile") << "another controller takes its profile";
  EXPECT_STREQ(input_resolve_map(1, other.c_str()).from, "GamepadMap") << "the player's controller, its line";

  m = input_resolve_map(0, other.c_str());
  EXPECT_FALSE(m.present) << "no line, no profile";
  EXPECT_STREQ(m.from, "fixed");
}

TEST_F(LauncherConfig, TheLaunchersExtraKeysReachTheGame) {
  put("[Sound]\nEnableAudio = false\n[Rewind]\nEnabled = 1\nDepth = 150\nInterval = 99\n"
      "[Graphics]\nRenderer = layer\n");
  HostSettings s{};
  // The defaults come first and the file is read over them, so a key that is absent or refused
  // keeps the value already there.
  ingame_settings_defaults(&s);
  EXPECT_EQ(s.fast_forward_speed, 4);
  EXPECT_EQ(s.rewind_depth, 50);
  EXPECT_EQ(s.rewind_interval, 15);
  // Set to the opposite of what the file says, so the 0 below can only come from the file.
  s.enable_audio = 1;
  ingame_settings_read(&s);
  EXPECT_EQ(s.enable_audio, 0);
  EXPECT_EQ(s.rewind_enabled, 1);
  EXPECT_EQ(s.rewind_depth, 150);
  // A value out of range is dropped, not clamped: the interval stays at its default 15 and does
  // not become 60.
  EXPECT_EQ(s.rewind_interval, 15) << "99 is outside the launcher's 1-60";
  EXPECT_EQ(ingame_renderer_of(&s), 1);
  put("[Sound]\nEnableAudio = 1\n[Graphics]\nRenderer = gpu\n");
  // No defaults are loaded this time; from an all-zero start, the 1 for the sound has to come from
  // the file, which may write the switch as a number or as a word.
  HostSettings t{};
  ingame_settings_read(&t);
  EXPECT_EQ(t.enable_audio, 1);
  EXPECT_EQ(ingame_renderer_of(&t), 0) << "an unknown renderer is the line renderer";
}

TEST(DiagTimed, EntriesHoldTheirTextsOverTheirFrames) {
  DiagTimedScript s;
  // Entries are separated by semicolons, not commas, and a single number holds one frame, not the
  // four it holds in diag_script_parse.
  EXPECT_EQ(diag_timed_parse("10:F7;20-30:Tab;40-40:Keypad +;5:Ctrl+R;7!:X", &s), nullptr);
  ASSERT_EQ(s.count, 5);
  EXPECT_EQ(s.entries[0].start, 10);
  EXPECT_EQ(s.entries[0].end, 10);
  EXPECT_FALSE(s.entries[0].tap);
  EXPECT_STREQ(s.entries[1].text, "Tab");
  EXPECT_EQ(s.entries[1].end, 30);
  EXPECT_STREQ(s.entries[2].text, "Keypad +");
  EXPECT_STREQ(s.entries[3].text, "Ctrl+R");
  // A tap: pressed and let go before the frame's events.
  EXPECT_TRUE(s.entries[4].tap);
  EXPECT_EQ(s.entries[4].start, 7);
  EXPECT_EQ(s.entries[4].end, 7);
  EXPECT_STREQ(s.entries[4].text, "X");
  // The exclamation mark goes with a single frame; a range cannot be a tap.
  EXPECT_STREQ(diag_timed_parse("7-9!:X", &s), "invalid diagnostic input");
  EXPECT_STREQ(diag_timed_parse("7!X", &s), "invalid diagnostic input");
  // No script at all is valid and simply has no entries, which also clears what an earlier parse
  // left in the struct.
  EXPECT_EQ(diag_timed_parse(nullptr, &s), nullptr);
  EXPECT_EQ(s.count, 0);
  EXPECT_STREQ(diag_timed_parse("x:Tab", &s), "invalid diagnostic input");
  // An empty text counts as a refused value here, while diag_script_parse calls 5: a syntax error.
  EXPECT_STREQ(diag_timed_parse("10:", &s), "invalid diagnostic input interval");
  EXPECT_STREQ(diag_timed_parse("9-3:a", &s), "invalid diagnostic input interval");
  // These 34 letters are refused for their length, not cut short to fit.
  EXPECT_STREQ(diag_timed_parse("1:abcdefghijklmnopqrstuvwxyzabcdefgh", &s), "invalid diagnostic input interval");
  EXPECT_EQ(s.count, 0) << "nothing of a script with an error";
}

namespace {

// What a key stands for over a panel: its bindings, player 1's first, then
// the extra keys of the default bindings, each only where the panel has a
// use for that button.
TEST(PanelKeys, AKeyStandsForTheFirstButtonThePanelKnows) {
  // This test has no fixture, so it resets the shared bindings itself, here and again at its end.
  keybinds_reset_player(1);
  keybinds_reset_player(2);
  // These masks are the buttons each panel has a use for. A key's candidates are tried in order
  // and the first one in the mask wins; if none is in it the answer is 0.
  constexpr uint32_t kSettings = kPadUp | kPadDown | kPadLeft | kPadRight | kPadA | kPadB | kPadStart;
  constexpr uint32_t kSaves = kPadUp | kPadDown | kPadA | kPadX | kPadB | kPadSelect | kPadR;
  struct Case {
    SDL_Scancode key;
    uint32_t wanted, button;
  };
  // The unknown scancode and SDL_NUM_SCANCODES, the first value past the valid ones, must both
  // give 0.
  const Case cases[] = {
      {SDL_SCANCODE_S, kSaves, kPadX},         // bound to X before it is the extra Down
      {SDL_SCANCODE_S, kSettings, kPadDown},   // the settings menu has no use for X
      {SDL_SCANCODE_X, kSaves, kPadA},         {SDL_SCANCODE_Z, kSettings, kPadB},
      {SDL_SCANCODE_RETURN, kSettings, kPadStart}, {SDL_SCANCODE_RETURN, kSaves, 0},
      {SDL_SCANCODE_W, kSaves, kPadUp},        {SDL_SCANCODE_A, kSaves, 0},  // Y, then Left: neither
      {SDL_SCANCODE_D, kSettings, kPadRight},  {SDL_SCANCODE_DOWN, kSaves, kPadDown},
      {SDL_SCANCODE_RSHIFT, kSaves, kPadSelect}, {SDL_SCANCODE_Q, kSettings, 0},
      {SDL_SCANCODE_UNKNOWN, kSettings, 0},    {(SDL_Scancode)SDL_NUM_SCANCODES, kSettings, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ingame_key_button(c.key, c.wanted), c.button) << SDL_GetScancodeName(c.key) << " for " << c.wanted;

  // Player 2's bindings count after player 1's; a rebound arrow takes W,
  // S, A and D away from the directions.
  keybinds_set_button(2, 4 /* l */, SDL_SCANCODE_Q);
  EXPECT_EQ(ingame_key_button(SDL_SCANCODE_Q, kPadL), kPadL);
  keybinds_set_button(1, 9 /* down */, SDL_SCANCODE_K);
  // S is still player 1's X, but the settings menu has no use for X, and its extra meaning of Down
  // ended when Down moved to K. That leaves no button for it.
  EXPECT_EQ(ingame_key_button(SDL_SCANCODE_S, kSettings), 0u);
  EXPECT_EQ(ingame_key_button(SDL_SCANCODE_K, kSettings), kPadDown);
  keybinds_reset_player(1);
  keybinds_reset_player(2);
}

}  // namespace
