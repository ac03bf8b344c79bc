// The binding facade for the consoles with stores of their own: which store
// serves a console, where its files live, and the labels it writes.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/psx_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "tests/launcher/isolated.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;
using testkit::write_text;

// A model for the console with the bindings loaded from the given
// key-binding file (null: the console's default name).
std::unique_ptr<LauncherModel> loaded(const char *console, const char *keybinds = nullptr, bool zapper = false) {
  // Eight players are more than some of the stores hold, so the tests can also read label rows
  // that no store fills.
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = console;
  d.players = 8;
  d.config_path = "config.ini";
  d.keybinds_path = keybinds;
  d.offers_zapper = zapper ? 1 : 0;
  auto m = init_model(nullptr, &d);
  // The labels the tests read are filled by this load, so it has to run after the model exists and
  // knows its console.
  launcher_binds_load(m.get(), d.config_path, d.keybinds_path);
  return m;
}

// Makes p a gamepad player. p counts from zero, like the label rows, while the launcher_binds
// calls take player numbers from one. The GUID names the controller's profile, and 40 + p gives
// each player a different instance.
void use_pad(LauncherModel *m, int p, const char *guid, const char *name = "Pad") {
  launcher_model_set_source(m, p, 2, 40 + p, name, guid);
}

STORE_TEST(ConsoleBinds, PlayStationKeysAndPadProfilesLiveBesideTheKeyFile) {
  // The directory has to exist first; loading then creates both the key file and the pad profile
  // file inside it.
  ASSERT_EQ(mkdir("keys", 0755), 0);
  auto m = loaded("PLAYSTATION", "keys/keybinds.ini");
  EXPECT_TRUE(file_exists("keys/keybinds.ini"));
  EXPECT_TRUE(file_exists("keys/input.ini"));
  EXPECT_FALSE(file_exists("keybinds.ini"));
  EXPECT_STREQ(m->key_labels[0][6], "X");
  EXPECT_STREQ(m->key_labels[4][23], "(unbound)");
  EXPECT_STREQ(m->key_labels[5][0], "(unbound)") << "the key store has five players";
  EXPECT_STREQ(m->alt_key_labels[0][6], "(unbound)");
  EXPECT_STREQ(m->pad_labels[0][6], "a");
  EXPECT_STREQ(m->pad_labels[7][23], "rightx+");

  launcher_binds_set_button(m.get(), 1, 6, SDL_SCANCODE_SPACE);
  // SDL has 512 scancodes, so 514 lies beyond them and is labelled Mouse2: keys and mouse buttons
  // share one code range.
  launcher_binds_set_button_slot(m.get(), 1, 6, 1, 514);
  EXPECT_STREQ(m->key_labels[0][6], "Space");
  EXPECT_STREQ(m->alt_key_labels[0][6], "Mouse2");
  EXPECT_NE(slurp("keys/keybinds.ini").find("cross     = Space, Mouse2\n"), std::string::npos);
  // Binding Mouse2 to slot 0 replaces Space there and also empties slot 1, which held the same
  // code.
  launcher_binds_set_button_slot(m.get(), 1, 6, 0, 514);
  EXPECT_STREQ(m->key_labels[0][6], "Mouse2");
  EXPECT_STREQ(m->alt_key_labels[0][6], "(unbound)") << "a key holds one slot of an input";
  // Player 9 and button 24 are both out of range. Nothing is asserted; the calls only have to
  // return.
  launcher_binds_set_button_slot(m.get(), 9, 6, 0, 4);
  launcher_binds_set_button_slot(m.get(), 1, 24, 0, 4);

  // Pad bindings need the player's controller.
  strcpy(m->pad_labels[1][4], "marker");
  // Without a controller there is no profile to write to. The marker survives only if the label is
  // not rebuilt either.
  launcher_binds_set_pad_button(m.get(), 2, 4, 1, SDL_CONTROLLER_BUTTON_X, 0);
  EXPECT_STREQ(m->pad_labels[1][4], "marker");
  use_pad(m.get(), 1, "0300beef", "Arcade Stick");
  launcher_binds_set_pad_button(m.get(), 2, 4, 1, SDL_CONTROLLER_BUTTON_X, 0);
  EXPECT_STREQ(m->pad_labels[1][4], "x");
  // Kind 1 carries an SDL button and kind 2 an SDL axis, whose last argument is the direction: -1
  // gives the label righty-.
  launcher_binds_set_pad_button(m.get(), 2, 16, 2, SDL_CONTROLLER_AXIS_RIGHTY, -1);
  EXPECT_STREQ(m->pad_labels[1][16], "righty-");
  // Storing a binding also lists the controller by GUID and name, so the profile file has a
  // heading entry besides the mapping.
  const std::string pads = slurp("keys/input.ini");
  EXPECT_NE(pads.find("[gamepads]\n0300beef = Arcade Stick\n"), std::string::npos) << pads;
  EXPECT_NE(pads.find("triangle  = x\n"), std::string::npos);

  // A reset with a controller resets its profile and keeps the keys.
  launcher_binds_set_button(m.get(), 2, 0, SDL_SCANCODE_I);
  launcher_binds_reset_player(m.get(), 2);
  EXPECT_STREQ(m->pad_labels[1][4], "y");
  EXPECT_STREQ(m->key_labels[1][0], "I");
  // An empty GUID is enough to make the player count as having no controller, though the source is
  // still 2. The same reset now restores the keys.
  m->settings.pad_guid[1][0] = 0;
  launcher_binds_reset_player(m.get(), 2);
  EXPECT_STREQ(m->key_labels[1][0], "Up");
}

STORE_TEST(ConsoleBinds, NintendoSixtyFourSharesItsKeyboardBindings) {
  auto m = loaded("NINTENDO 64");
  EXPECT_STREQ(m->key_labels[0][2], "Left Shift");
  EXPECT_STREQ(m->key_labels[7][2], "Left Shift");
  EXPECT_STREQ(m->pad_labels[0][2], "lefttrigger+");
  // The keyboard is one device for all players, so a change made through player 3 shows in all
  // eight label rows. The file records it once, with 25 as the scancode of V.
  launcher_binds_set_button(m.get(), 3, 2, SDL_SCANCODE_V);
  for (int p = 0; p < 8; p++) EXPECT_STREQ(m->key_labels[p][2], "V") << p;
  EXPECT_NE(slurp("input.cfg").find("kb.Z.0=key:25\n"), std::string::npos);
  launcher_binds_set_button(m.get(), 1, 18, SDL_SCANCODE_V);

  // set_field: a key always goes to the keyboard device; other kinds to the
  // controller device of a gamepad player.
  use_pad(m.get(), 0, "0300cafe");
  launcher_binds_set_field(m.get(), 1, 0, 1, kN64Key, SDL_SCANCODE_B);
  int type = 0, code = 0;
  // Reads the file itself, not the model's labels. The second argument picks the device, 0 for the
  // keyboard and 1 for the controller, and the fourth the slot.
  kui_n64_binds_get("input.cfg", 0, 0, 1, &type, &code);
  EXPECT_EQ(type, kN64Key);
  EXPECT_EQ(code, SDL_SCANCODE_B);
  // Same player, input and slot as the key above, but a button belongs to device 1, so the two
  // bindings do not overwrite each other.
  launcher_binds_set_field(m.get(), 1, 0, 1, kN64Button, 3);
  kui_n64_binds_get("input.cfg", 1, 0, 1, &type, &code);
  EXPECT_EQ(type, kN64Button);
  // An empty binding has no device of its own, so the player decides. Player 2 has no controller,
  // and the call clears the B that player 1 put on the shared keyboard.
  launcher_binds_set_field(m.get(), 2, 0, 1, kN64None, -1);
  kui_n64_binds_get("input.cfg", 0, 0, 1, &type, &code);
  EXPECT_EQ(type, kN64None) << "player 2 is on the keyboard";

  // A pad binding goes to the controller's profile and the controller device.
  launcher_binds_set_pad_button(m.get(), 1, 13, 2, SDL_CONTROLLER_AXIS_RIGHTX, -1);
  EXPECT_STREQ(m->pad_labels[0][13], "rightx-");
  kui_n64_binds_get("input.cfg", 1, 13, 0, &type, &code);
  EXPECT_EQ(type, kN64AxisMinus);
  EXPECT_EQ(code, SDL_CONTROLLER_AXIS_RIGHTX);
  // Kind 0 removes the binding. The device then reads back code -1, not the 0 that was passed,
  // since 0 is a valid button and axis number.
  launcher_binds_set_pad_button(m.get(), 1, 13, 0, 0, 0);
  kui_n64_binds_get("input.cfg", 1, 13, 0, &type, &code);
  EXPECT_EQ(type, kN64None);
  EXPECT_EQ(code, -1);
  EXPECT_NE(slurp("input.ini").find("[mapping.0300cafe]"), std::string::npos);

  // Both places a pad binding is written to have to be reset together: the profile, which gives
  // the label, and the controller device.
  launcher_binds_reset_player(m.get(), 1);
  EXPECT_STREQ(m->pad_labels[0][13], "rightx+");
  kui_n64_binds_get("input.cfg", 1, 13, 0, &type, &code);
  EXPECT_EQ(type, kN64AxisPlus) << "the controller device is reset";
  EXPECT_STREQ(m->key_labels[0][2], "V") << "the keyboard device is not";
  // Player 2 resets the shared keyboard instead, which changes the labels of player 1 too.
  launcher_binds_reset_player(m.get(), 2);
  EXPECT_STREQ(m->key_labels[0][2], "Left Shift");
}

STORE_TEST(ConsoleBinds, NesKeysCameraAndZapper) {
  // The file names only a few entries; whatever it leaves out, such as camera row 11, comes from
  // the defaults.
  write_text("keybinds.ini", "[player1]\nup = W\n[zapper]\nmouse = false\ncrosshair = true\n[camera]\nreset = F2\n");
  auto m = loaded("NINTENDO ENTERTAINMENT SYSTEM", nullptr, true);
  EXPECT_STREQ(m->key_labels[0][0], "W");
  EXPECT_STREQ(m->key_labels[1][0], "W") << "player 2's default";
  EXPECT_STREQ(m->key_labels[4][0], "(unbound)");
  EXPECT_FALSE(m->zapper_mouse);
  EXPECT_TRUE(m->zapper_crosshair);
  EXPECT_STREQ(m->camera_labels[10], "F2");
  EXPECT_STREQ(m->camera_labels[11], "Keypad 0");

  launcher_binds_set_button(m.get(), 4, 7, SDL_SCANCODE_TAB);
  EXPECT_STREQ(m->key_labels[3][7], "Tab");
  EXPECT_NE(slurp("keybinds.ini").find("[player4]\nselect = Tab\n"), std::string::npos);
  // Scancode 0 means unbound. It is written as None instead of dropping the line, since a missing
  // entry would load its default again.
  launcher_binds_set_camera(m.get(), 0, 0);
  EXPECT_STREQ(m->camera_labels[0], "(unbound)");
  EXPECT_NE(slurp("keybinds.ini").find("look_up = None\n"), std::string::npos);
  launcher_binds_set_camera(m.get(), 12, SDL_SCANCODE_Q);
  // The marker exists only in the model, so its disappearance shows that the refresh rebuilds the
  // labels from the store.
  strcpy(m->camera_labels[3], "marker");
  launcher_binds_refresh_camera(m.get());
  EXPECT_STREQ(m->camera_labels[3], "Keypad 6");
  // Row 0 was cleared by a call and row 10 was set by the file; the reset restores both.
  launcher_binds_reset_camera(m.get());
  EXPECT_STREQ(m->camera_labels[0], "Keypad 8");
  EXPECT_STREQ(m->camera_labels[10], "Keypad 5");
  launcher_binds_reset_player(m.get(), 1);
  EXPECT_STREQ(m->key_labels[0][0], "Up");

  // The toggle changes the model and saves in one step: the false read from the file becomes true
  // in both.
  launcher_model_toggle_zapper_mouse(m.get());
  EXPECT_TRUE(m->zapper_mouse);
  EXPECT_NE(slurp("keybinds.ini").find("mouse = true\n"), std::string::npos);
  launcher_model_toggle_zapper_crosshair(m.get());
  EXPECT_NE(slurp("keybinds.ini").find("crosshair = false\n"), std::string::npos);

  // Without the Zapper capability the toggles do nothing.
  m->has_zapper = false;
  // The whole file is compared, so a toggle that saved without changing the flag would be noticed
  // as well.
  const std::string before = slurp("keybinds.ini");
  launcher_model_toggle_zapper_mouse(m.get());
  launcher_model_toggle_zapper_crosshair(m.get());
  EXPECT_TRUE(m->zapper_mouse);
  EXPECT_EQ(slurp("keybinds.ini"), before);
}

STORE_TEST(ConsoleBinds, GenesisAndGameBoy) {
  auto g = loaded("SEGA GENESIS");
  EXPECT_STREQ(g->key_labels[1][6], ",");
  EXPECT_STREQ(g->pad_labels[0][4], "b");
  // Only button 11 changes, yet the section is written with its other bindings: the untouched Up
  // appears with 12, the scancode of I.
  launcher_binds_set_button(g.get(), 2, 11, SDL_SCANCODE_F3);
  EXPECT_STREQ(g->key_labels[1][11], "F3");
  EXPECT_NE(slurp("settings.ini").find("[input.p2]\nkey.Up = 12\n"), std::string::npos);
  // The label uses SDL's axis name, while the file stores the number and sign: LEFTX is axis 0,
  // hence axis:0:-.
  launcher_binds_set_pad_button(g.get(), 1, 4, 2, SDL_CONTROLLER_AXIS_LEFTX, -1);
  EXPECT_STREQ(g->pad_labels[0][4], "leftx-");
  EXPECT_NE(slurp("settings.ini").find("pad.A = axis:0:-\n"), std::string::npos);
  const std::string before = slurp("settings.ini");
  launcher_binds_set_button(g.get(), 3, 0, SDL_SCANCODE_F3);
  launcher_binds_set_pad_button(g.get(), 3, 0, 1, 0, 0);
  launcher_binds_set_pad_button(g.get(), 1, 12, 1, 0, 0);
  launcher_binds_reset_player(g.get(), 3);
  EXPECT_EQ(slurp("settings.ini"), before) << "players 1 and 2, buttons 0-11";
  launcher_binds_reset_player(g.get(), 1);
  EXPECT_STREQ(g->pad_labels[0][4], "b");

  auto gb = loaded("GAME BOY");
  EXPECT_STREQ(gb->key_labels[0][7], "Backspace");
  EXPECT_STREQ(gb->alt_key_labels[0][7], "Right Shift");
  launcher_binds_set_button(gb.get(), 1, 5, SDL_SCANCODE_W);
  EXPECT_STREQ(gb->key_labels[0][5], "W");
  EXPECT_STREQ(gb->alt_key_labels[0][0], "(unbound)") << "W left up's second slot";
  launcher_binds_set_button_slot(gb.get(), 1, 0, 1, SDL_SCANCODE_I);
  EXPECT_STREQ(gb->alt_key_labels[0][0], "I");
  EXPECT_NE(slurp("runtime_prefs.ini").find("keyboard.up.1=key:12\n"), std::string::npos);
  // This store has no second player. O is scancode 18, so the absence of key:18 shows that both
  // calls were dropped.
  launcher_binds_set_button_slot(gb.get(), 2, 0, 1, SDL_SCANCODE_O);
  launcher_binds_set_button(gb.get(), 2, 0, SDL_SCANCODE_O);
  EXPECT_EQ(slurp("runtime_prefs.ini").find("key:18"), std::string::npos);
  // The reset also gives up its second slot back, the W that binding button 5 had taken from it.
  launcher_binds_reset_player(gb.get(), 1);
  EXPECT_STREQ(gb->alt_key_labels[0][0], "W");
}

// The event loop's part of a map-all sequence: store what was captured, then
// advance.
STORE_TEST(ConsoleBinds, AMapAllSequenceFillsThePlayStationRows) {
  auto m = loaded("PLAYSTATION");
  // config_player counts from zero, so 1 is the same player as the 2 passed to
  // launcher_binds_set_pad_button below.
  m->config_player = 1;
  use_pad(m.get(), 1, "0300f00d");
  launcher_model_begin_map_all(m.get());
  std::vector<int> rows;
  // The loop ends when the advance past the last row clears capture_map_all. The assertion stops
  // the test if the capture goes idle before that.
  while (m->capture_map_all) {
    ASSERT_TRUE(m->capture_active && m->capture_pad);
    const int step = (int)rows.size();
    rows.push_back(m->capture_index);
    // The remainder keeps the code within SDL button numbers 0 to 14. Steps 15 to 23 therefore
    // repeat the first nine buttons, for example button 1 at steps 1 and 16.
    launcher_binds_set_pad_button(m.get(), 2, m->capture_index, 1, step % 15, 0);
    launcher_model_map_all_advance(m.get());
  }
  EXPECT_EQ(rows, std::vector<int>(kPsxGamepadBindOrder, kPsxGamepadBindOrder + 24));
  EXPECT_FALSE(m->capture_active || m->capture_pad || m->capture_wait_release);
  // Checking after the whole sequence shows that a repeated button did not displace its earlier
  // row: steps 0 and 15 both expect button 0.
  for (int step = 0; step < 24; step++)
    EXPECT_STREQ(m->pad_labels[1][kPsxGamepadBindOrder[step]],
                 SDL_GameControllerGetStringForButton((SDL_GameControllerButton)(step % 15)))
        << step;
}

}  // namespace
