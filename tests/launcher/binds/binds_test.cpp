// The binding facade over keybinds.ini, the SNES gamepad controls and
// controller profiles in config.ini, and the KeyMap hotkeys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/binds/korvexui_keybinds.h"
#include "launcher/binds/launcher_bind_files.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/binds/snes_pad_binds.h"
#include "support/captured_output.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Each test works in a fresh folder that is also the working directory, because the SNES keys are
// stored in keybinds.ini there whatever the descriptor says. The launcher_binds calls count
// players from 1, while the model's arrays count from 0. dir_ is declared before cwd_, so it is
// destroyed after it.
class BindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dummy video driver gives SDL its key map (key names).
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    cwd_ = std::make_unique<testkit::ScopedCwd>(dir_.path());
    config_ = dir_.file("config.ini");
    d_ = snes_descriptor();
    // The descriptor only borrows the text of config_, so config_ must not be reassigned while d_
    // is in use.
    d_.config_path = config_.c_str();
  }
  void TearDown() override {
    // The key bindings are reset by player number alone, without a model, so they outlive a test's
    // model and would otherwise reach the next test.
    for (int p = 1; p <= 2; p++) korvexui_keybinds_reset_player(p);
    cwd_.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Builds a model and fills its labels from the files named in d, which need not be d_. What
  // loading prints is captured and dropped.
  std::unique_ptr<LauncherModel> load(const LauncherHostDescriptor &d) {
    auto m = init_model(nullptr, &d);
    testkit::CapturedOutput captured(testkit::kStdout);
    launcher_binds_load(m.get(), d.config_path, d.keybinds_path);
    captured.out();
    return m;
  }
  std::string read_config() { return testkit::read_text(config_); }
  testkit::ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  testkit::TempDir dir_;
  std::unique_ptr<testkit::ScopedCwd> cwd_;
  std::string config_;
  LauncherHostDescriptor d_;
};

TEST_F(BindsTest, LoadKeepsItsOwnCopyOfTheConfigPath) {
  // The path lives on the heap so that the test can free it while the module is still using its
  // copy; want keeps the text for comparing.
  auto path = std::make_unique<std::string>(dir_.file("elsewhere.ini"));
  const std::string want = *path;
  LauncherHostDescriptor d = d_;
  d.config_path = path->c_str();
  auto m = load(d);
  path.reset();  // the caller's text is gone; later refreshes still read the file
  EXPECT_EQ(std::string(launcher_binds_config_path()), want);
  LauncherHostDescriptor none = d_;
  none.config_path = nullptr;
  // The path getter takes no model, so there is one path for the whole module and the latest load
  // replaces it. A null path falls back to config.ini in the working directory.
  load(none);
  EXPECT_STREQ(launcher_binds_config_path(), "config.ini");
}

TEST_F(BindsTest, KeyLabels) {
  char out[32];
  // One number covers keys and mouse buttons: small values are SDL scancodes, and mouse button n
  // is 512 + n, so 515 is Mouse3. Zero, negative values, scancodes without a name such as 3, and
  // 518 all read as unbound.
  struct Case {
    int code;
    const char *label;
  } cases[] = {{0, "(unbound)"}, {515, "Mouse3"}, {513, "Mouse1"}, {518, "(unbound)"}, {3, "(unbound)"},
               {SDL_SCANCODE_RETURN, "Return"}, {-7, "(unbound)"}};
  for (const Case &c : cases) {
    launcher_binds_key_label(c.code, out);
    EXPECT_STREQ(out, c.label) << c.code;
  }
  EXPECT_STREQ(launcher_button_name(11), "Select");
  // Names exist for the indices 0 to 11; one past the end gives a placeholder instead of reading
  // outside the table.
  EXPECT_STREQ(launcher_button_name(12), "?");
  // The first argument tells what the second one means: 1 a controller button, 2 an axis whose
  // direction is the sign of the third argument, 0 nothing bound.
  genesis_pad_label(1, SDL_CONTROLLER_BUTTON_START, 0, out);
  EXPECT_STREQ(out, "start");
  genesis_pad_label(2, SDL_CONTROLLER_AXIS_LEFTX, -1, out);
  EXPECT_STREQ(out, "leftx-");
  genesis_pad_label(0, 0, 0, out);
  EXPECT_STREQ(out, "(unbound)");
}

TEST_F(BindsTest, SnesKeysGoToKeybindsIniInTheWorkingDirectory) {
  testkit::TempDir elsewhere;
  const std::string other = elsewhere.file("keybinds.ini");
  // A keybinds path in the descriptor must have no effect for the SNES, so the file has to appear
  // in the working directory and not at this path.
  d_.keybinds_path = other.c_str();
  auto m = load(d_);
  EXPECT_TRUE(file_exists("keybinds.ini"));
  EXPECT_FALSE(file_exists(other));
  EXPECT_STREQ(m->key_labels[0][0], "Up");
  EXPECT_STREQ(m->key_labels[0][4], "X");
  EXPECT_STREQ(m->key_labels[1][11], "Right Shift");
  EXPECT_STREQ(m->pad_labels[0][4], "B") << "SNES A is the controller's B by default";
  EXPECT_STREQ(m->pad_labels[1][8], "L1");
  EXPECT_STREQ(m->pad_labels[0][0], "D-Pad Up");

  const std::string before = testkit::read_text("keybinds.ini");
  // Player 1, slot 4 is the SNES A button: the change goes to the line "a" under [player1] and to
  // key_labels[0][4].
  launcher_binds_set_button(m.get(), 1, 4, SDL_SCANCODE_A);
  const std::string after = testkit::read_text("keybinds.ini");
  EXPECT_NE(after.find("[player1]\na       = A\n"), std::string::npos) << after;
  EXPECT_STREQ(m->key_labels[0][4], "A");
  // 515 is mouse button 3. The file stores key names and so gets None, while the label in the
  // model still says Mouse3; the two differ until the file is read again.
  launcher_binds_set_button(m.get(), 2, 8, 515);
  EXPECT_NE(testkit::read_text("keybinds.ini").find("[player2]\na       = X\nb       = Z\nx       = S\ny       = A\nl       = None\n"),
            std::string::npos)
      << "a mouse button has no key name";
  EXPECT_STREQ(m->key_labels[1][8], "Mouse3");

  // Player 3 and buttons past the twelfth change nothing.
  const std::string now = testkit::read_text("keybinds.ini");
  char label[32];
  memcpy(label, m->key_labels[2][0], 32);
  launcher_binds_set_button(m.get(), 3, 0, SDL_SCANCODE_Q);
  launcher_binds_set_button(m.get(), 1, 12, SDL_SCANCODE_Q);
  reload_player_display(m.get(), 3);
  EXPECT_EQ(testkit::read_text("keybinds.ini"), now);
  EXPECT_EQ(memcmp(label, m->key_labels[2][0], 32), 0);
  // Guards the checks above: the file did change through the valid calls, so an unchanged file
  // after the refused ones means something.
  EXPECT_NE(before, now);

  // Reset: the default keys and the default gamepad list.
  launcher_binds_reset_player(m.get(), 1);
  EXPECT_STREQ(m->key_labels[0][4], "X");
  // Resetting a player also writes the gamepad list to config.ini, in the file's own order: Back
  // and Start come fifth and sixth, although the model keeps them in slots 11 and 10.
  EXPECT_NE(read_config().find("[GamepadMap]\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, B, A, Y, X, "
                               "Lb, Rb\n"),
            std::string::npos);
}

TEST_F(BindsTest, GameBoyAdvanceUsesTenButtonsOfTheSameModule) {
  d_.console_name = "GAME BOY ADVANCE";
  auto m = load(d_);
  // Slot numbers depend on the console: L is slot 6 here but slot 8 on the SNES, and both end up
  // on the "l" line. With ten buttons the last slot is 9, so the call for slot 10 below must
  // change nothing.
  launcher_binds_set_button(m.get(), 1, 6, SDL_SCANCODE_Q);  // L
  EXPECT_NE(testkit::read_text("keybinds.ini").find("l       = Q\n"), std::string::npos);
  EXPECT_STREQ(m->key_labels[0][6], "Q");
  launcher_binds_set_button(m.get(), 1, 10, SDL_SCANCODE_W);
  EXPECT_EQ(testkit::read_text("keybinds.ini").find("= W"), std::string::npos);
  EXPECT_STREQ(m->pad_labels[0][0], "(unbound)") << "no gamepad controls";
  launcher_binds_set_pad_button(m.get(), 1, 0, 1, 0, 0);
  // This console has no gamepad controls, so the attempt to bind one must not even create
  // config.ini.
  EXPECT_FALSE(file_exists(config_));
}

TEST_F(BindsTest, ControlsListsInGamepadMap) {
  char list[kSnesControls][kSnesTokenSize];
  auto m = load(d_);
  // Entries count by position. An empty entry means unbound, a position past the end of the list
  // keeps its default, and a thirteenth entry is ignored. Section and key names match in any case,
  // "#" starts a comment, and the first of two Controls lines wins. So "B,,X # comment, Y" gives
  // B, nothing, X and then the defaults from DpadRight on.
  struct Case {
    const char *file;
    const char *p1[12];
  } cases[] = {
      {"", {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"}},
      {"[GamepadMap]\nControls = B, A\n",
       {"B", "A", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"}},
      {"[gamepadmap]\n  controls=B,,X # comment, Y\n",
       {"B", "", "X", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"}},
      {"[Other]\nControls = X\n[GamepadMap]\nControls = Y\nControls = Start\n",
       {"Y", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"}},
      {"[GamepadMap]\nControlsP2 = Start\n",
       {"DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"}},
      {"[GamepadMap]\nControls = 1,2,3,4,5,6,7,8,9,10,11,12,13\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(testkit::write_text(config_, c.file));
    // The player index starts at 0 here. The list is read from the file on each call, so the text
    // just written counts without a new load.
    snes_gamepad_read_config_order(0, list);
    for (int i = 0; i < 12; i++) EXPECT_STREQ(list[i], c.p1[i]) << c.file << " position " << i;
  }
  ASSERT_TRUE(testkit::write_text(config_, "[GamepadMap]\nControls = B,,X\n"));
  // Writing the file does not touch the model; its labels follow only on a refresh.
  launcher_binds_refresh(m.get());
  EXPECT_STREQ(m->pad_labels[0][1], "(unbound)");
  EXPECT_STREQ(m->pad_labels[0][0], "B");

  // Binding one button rewrites the player's whole list in place.
  ASSERT_TRUE(testkit::write_text(config_, "[GamepadMap]\nDeadzone = 10\n"));
  launcher_binds_set_pad_button(m.get(), 1, 4, 1, SDL_CONTROLLER_BUTTON_A, 0);
  // Slot 4 is the seventh entry of the list, so B becomes A there. The other entries are written
  // out with their defaults, and the Deadzone line keeps its place.
  EXPECT_EQ(read_config(),
            "[GamepadMap]\nDeadzone = 10\nControls = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Start, A, A, Y, X, "
            "Lb, Rb\n");
  EXPECT_STREQ(m->pad_labels[0][4], "A");
  // Slot 10 maps to the sixth entry of the file's list, not the eleventh. Player 2 has a separate
  // key, ControlsP2.
  launcher_binds_set_pad_button(m.get(), 2, 10, 1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0);  // Start
  EXPECT_NE(read_config().find("ControlsP2 = DpadUp, DpadDown, DpadLeft, DpadRight, Back, Lb, B, A, Y,"),
            std::string::npos);
  EXPECT_STREQ(m->pad_labels[1][10], "L1");
  launcher_binds_set_pad_button(m.get(), 1, 9, 2, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
  EXPECT_STREQ(m->pad_labels[0][9], "R2");
  const std::string kept = read_config();
  // Five refusals in a row: a trigger in its negative direction, a stick axis, a button past the
  // D-pad's last, a slot past the twelfth and a third player. None may write to the file.
  launcher_binds_set_pad_button(m.get(), 1, 8, 2, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -1);
  launcher_binds_set_pad_button(m.get(), 1, 8, 2, SDL_CONTROLLER_AXIS_LEFTX, 1);
  launcher_binds_set_pad_button(m.get(), 1, 8, 1, 15, 0);
  launcher_binds_set_pad_button(m.get(), 1, 12, 1, 0, 0);
  launcher_binds_set_pad_button(m.get(), 3, 0, 1, 0, 0);
  EXPECT_EQ(read_config(), kept);
  // Kind 0 unbinds. The entry is left empty instead of being removed, since dropping it would
  // shift each later button by one position.
  launcher_binds_set_pad_button(m.get(), 1, 0, 0, 0, 0);
  EXPECT_STREQ(m->pad_labels[0][0], "(unbound)");
  EXPECT_NE(read_config().find("Controls = , DpadDown"), std::string::npos);

  char out[32];
  // Tokens match in any case, and one without a known label is shown as it stands.
  for (auto [token, label] : {std::pair{"lb", "L1"}, {"RB", "R1"}, {"l3", "L3"}, {"dpadleft", "D-Pad Left"},
                              {"guide", "Guide"}, {"Paddle1", "Paddle1"}}) {
    snes_gamepad_label(token, out);
    EXPECT_STREQ(out, label) << token;
  }
  snes_gamepad_label(std::string(40, 'q').c_str(), out);
  // The label is cut to fit the 32-byte buffer: 31 characters and the terminating zero.
  EXPECT_EQ(strlen(out), 31u);
}

TEST_F(BindsTest, ControllerProfiles) {
  const char *guid = "030000005e0400008e02000010010000";
  // The section spells the GUID in capitals while guid is in small letters, so matching must
  // ignore case. The line after ";" is a comment, leaving 250 as the dead zone, and the "#"
  // belongs to the name instead of starting a comment.
  ASSERT_TRUE(testkit::write_text(
      config_, std::string("[controller.") + "030000005E0400008E02000010010000" +
                   "]\n; Deadzone = 5\nControls = A, B\nDeadzone = 250\nName = Pad # one\n[Other]\nName = x\n"));
  auto m = load(d_);
  launcher_model_set_source(m.get(), 0, 2, 3, "Xbox", guid);
  launcher_binds_apply_snes_pad_profile(m.get(), 1);
  // Applying the profile limits the dead zone to 100, fills in the pad name and copies the
  // profile's list to [GamepadMap]. The file keeps 250, which snes_profile_get returns as text
  // below.
  EXPECT_EQ(m->settings.deadzone[0], 100);
  EXPECT_STREQ(m->pad_names[0], "Pad # one");
  EXPECT_NE(read_config().find("[GamepadMap]\nControls = A, B\n"), std::string::npos);
  EXPECT_STREQ(m->pad_labels[0][0], "A");
  EXPECT_EQ(launcher_binds_snes_profile_exists(m.get(), 1), 1);
  char value[16];
  EXPECT_EQ(snes_profile_get(guid, "deadzone", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "250");
  EXPECT_EQ(snes_profile_get("", "Name", value, sizeof(value)), 0);

  // No Deadzone key: 10. A negative one: 0.
  const std::string other = "0300aaaa";
  launcher_model_set_source(m.get(), 1, 2, 4, "Pad", other.c_str());
  // 33 is neither the default nor a limit, so the 10 below can only have come from applying the
  // missing profile.
  m->settings.deadzone[1] = 33;
  launcher_binds_apply_snes_pad_profile(m.get(), 2);
  EXPECT_EQ(m->settings.deadzone[1], 10);
  // Applying a profile that does not exist sets defaults but does not create one.
  EXPECT_EQ(launcher_binds_snes_profile_exists(m.get(), 2), 0);

  // Save, rename, delete.
  m->settings.deadzone[1] = 25;
  launcher_binds_save_snes_gamepad(m.get(), 2);
  EXPECT_NE(read_config().find("[Controller.0300aaaa]\nControls = DpadUp, DpadDown"), std::string::npos);
  EXPECT_NE(read_config().find("Deadzone = 25\nName = Pad\n"), std::string::npos);
  launcher_binds_rename_snes_gamepad(m.get(), 2, "Living room");
  EXPECT_STREQ(m->pad_names[1], "Living room");
  // NameCustom = 1 marks a name given by the player, as opposed to the one the pad reported when
  // the profile was saved.
  EXPECT_NE(read_config().find("Name = Living room\nNameCustom = 1\n"), std::string::npos);
  launcher_binds_delete_snes_gamepad(m.get(), 2);
  // Deleting blanks the values and leaves the section and its keys in place. A blank value then
  // counts as absent, so Name is not found, while NameCustom is still found as "0".
  EXPECT_NE(read_config().find("[Controller.0300aaaa]\nControls = \nDeadzone = \nName = \nNameCustom = 0\n"),
            std::string::npos)
      << read_config();
  EXPECT_EQ(snes_profile_get(other.c_str(), "Name", value, sizeof(value)), 0);
  EXPECT_EQ(snes_profile_get(other.c_str(), "NameCustom", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "0");
  EXPECT_STREQ(m->pad_names[1], "Living room") << "the model is not touched";

  // Other consoles and players beyond 2 are left alone.
  const std::string kept = read_config();
  // A third player, an empty new name and a console other than the SNES must each leave the file
  // as it is.
  launcher_binds_save_snes_gamepad(m.get(), 3);
  launcher_binds_rename_snes_gamepad(m.get(), 1, "");
  LauncherHostDescriptor psx = d_;
  psx.console_name = "PLAYSTATION";
  auto p = init_model(nullptr, &psx);
  launcher_model_set_source(p.get(), 0, 2, 1, "Pad", guid);
  launcher_binds_save_snes_gamepad(p.get(), 1);
  EXPECT_EQ(read_config(), kept);
}

TEST_F(BindsTest, TextReachingTheSettingsFileStaysOnItsLine) {
  ASSERT_TRUE(testkit::write_text(config_, "[General]\nSkipLauncher = 0\n"));
  auto m = load(d_);
  // Settings are one per line, so a line break inside a pad name would start a setting of its own.
  // The file begins with SkipLauncher = 0, and a line with 1 could only come from the name.
  launcher_model_set_source(m.get(), 0, 2, 1, "Pad\r\nSkipLauncher = 1", "0300beef");
  launcher_binds_save_snes_gamepad(m.get(), 1);
  launcher_binds_rename_snes_gamepad(m.get(), 1, "Mine\nSkipLauncher = 1");
  const std::string text = read_config();
  EXPECT_EQ(text.find("\nSkipLauncher = 1"), std::string::npos) << text;
  // The break turns into a space, which keeps the rest of the text inside the name.
  EXPECT_NE(text.find("Name = Mine SkipLauncher = 1\n"), std::string::npos) << text;
  // A GUID that would break the section header is not used for a profile.
  const std::string before = read_config();
  launcher_model_set_source(m.get(), 0, 2, 1, "Pad", "x]\n[General");
  launcher_binds_save_snes_gamepad(m.get(), 1);
  launcher_binds_rename_snes_gamepad(m.get(), 1, "n");
  launcher_binds_delete_snes_gamepad(m.get(), 1);
  EXPECT_EQ(read_config(), before);
}

TEST_F(BindsTest, ControllersFollowTheConnectedList) {
  auto m = load(d_);
  m->settings.source[0] = 2;
  m->settings.source[1] = 2;
  // Both pads report the same GUID and neither player has one yet. Player 1 takes the first pad,
  // and player 2 stays without, because a GUID already held by the other player is not given out
  // again.
  ConnectedPad pads[2] = {{11, "Pad A", "0300same", 0, 0}, {12, "Pad B", "0300same", 0, 0}};
  launcher_binds_hydrate_snes_pad_names(m.get(), pads, 2);
  EXPECT_STREQ(m->settings.pad_guid[0], "0300same");
  EXPECT_EQ(m->pad_instance[0], 11);
  EXPECT_EQ(m->settings.bound_instance[0], 12);
  EXPECT_STREQ(m->pad_names[0], "Pad A");
  EXPECT_STREQ(m->settings.pad_guid[1], "") << "the second pad carries the same GUID";

  // A profile name wins over the reported name; otherwise the listed pad's.
  ASSERT_TRUE(testkit::write_text(config_, "[Controller.0300same]\nName = Couch\n"));
  launcher_binds_hydrate_snes_pad_names(m.get(), pads, 2);
  EXPECT_STREQ(m->pad_names[0], "Couch");
  // The first pad has no GUID and cannot be told apart later, so player 2 gets the second one.
  ConnectedPad other[2] = {{20, "Stick", "", 0, 0}, {21, "Other", "0300other", 0, 0}};
  launcher_binds_hydrate_snes_pad_names(m.get(), other, 2);
  EXPECT_STREQ(m->settings.pad_guid[1], "0300other");
  EXPECT_EQ(m->pad_instance[1], 21);
  ASSERT_TRUE(testkit::write_text(config_, ""));
  // The same pad again under another instance number and name: it is recognised by its GUID, and
  // both values follow the list. Clearing the file first makes sure no profile name gets in the
  // way.
  ConnectedPad renamed[1] = {{30, "Renamed", "0300other", 0, 0}};
  launcher_binds_hydrate_snes_pad_names(m.get(), renamed, 1);
  EXPECT_STREQ(m->pad_names[1], "Renamed");
  EXPECT_EQ(m->pad_instance[1], 30);
  // An empty list, passed as null with a count of 0, leaves the last known name in place.
  launcher_binds_hydrate_snes_pad_names(m.get(), nullptr, 0);
  EXPECT_STREQ(m->pad_names[1], "Renamed");
}

TEST_F(BindsTest, Hotkeys) {
  auto m = load(d_);
  // With no config.ini yet, the labels are the built-in defaults. The hotkeys are numbered 0 to
  // 17.
  EXPECT_STREQ(m->hotkey_labels[0], "Alt+Return");
  EXPECT_STREQ(m->hotkey_labels[5], "") << "Window bigger has no default";
  EXPECT_STREQ(m->hotkey_labels[16], "Ctrl+L");
  EXPECT_STREQ(launcher_hotkey_name(17), "Fast-forward toggle");
  EXPECT_STREQ(launcher_hotkey_name(18), "?");

  launcher_binds_set_hotkey(m.get(), 2, SDLK_p, KMOD_LCTRL | KMOD_LSHIFT);
  // Only the hotkey that was set is written, not the whole table of defaults.
  EXPECT_EQ(read_config(), "[KeyMap]\nPause = Ctrl+Shift+P\n");
  EXPECT_STREQ(m->hotkey_labels[2], "Ctrl+Shift+P");
  // Left and right modifiers are not kept apart: the right Alt key is stored as plain Alt. Setting
  // a hotkey to its default still writes the line.
  launcher_binds_set_hotkey(m.get(), 0, SDLK_RETURN, KMOD_RALT);
  EXPECT_STREQ(m->hotkey_labels[0], "Alt+Return");
  // Keycode 0 unbinds, whatever modifiers come with it.
  launcher_binds_set_hotkey(m.get(), 4, 0, KMOD_CTRL);
  EXPECT_STREQ(m->hotkey_labels[4], "(unbound)");
  launcher_binds_set_hotkey(m.get(), 7, 0x40000000 | 500, KMOD_CTRL);  // a keycode without a name
  EXPECT_STREQ(m->hotkey_labels[7], "(unbound)");
  launcher_binds_set_hotkey(m.get(), 18, SDLK_a, 0);
  // New keys are added in the order they were set, not in table order, and the call for hotkey 18
  // has left no trace.
  EXPECT_EQ(read_config(),
            "[KeyMap]\nPause = Ctrl+Shift+P\nFullscreen = Alt+Return\nTurbo = None\nVolumeUp = None\n");

  // Section and key names match in any case, and NONE, (Unbound) and an empty value all mean
  // unbound. PauseDimmed must not be taken for Pause, whose own line is a comment, so Pause keeps
  // its default Shift+P. Both KeyMap sections are read, and the last of two equal keys wins,
  // unlike the first-wins rule for Controls.
  ASSERT_TRUE(testkit::write_text(
      config_, "[keymap]\nfullscreen = NONE # x\nRESET=(Unbound)\n;Pause = Q\nPauseDimmed = F2 # comment\n"
               "Turbo =\n[Other]\nDisplayPerf = F3\n[KeyMap]\nToggleRenderer = " +
                   std::string(40, 'K') + "\nWindowBigger = F1\nWindowBigger = F4\n"));
  launcher_hotkeys_load(m.get());
  EXPECT_STREQ(m->hotkey_labels[0], "(unbound)");
  EXPECT_STREQ(m->hotkey_labels[1], "(unbound)");
  EXPECT_STREQ(m->hotkey_labels[2], "Shift+P");
  EXPECT_STREQ(m->hotkey_labels[3], "F2");
  EXPECT_STREQ(m->hotkey_labels[4], "(unbound)");
  EXPECT_STREQ(m->hotkey_labels[5], "F4");
  EXPECT_STREQ(m->hotkey_labels[9], "F") << "another section";
  EXPECT_EQ(strlen(m->hotkey_labels[10]), 31u);
}

}  // namespace
