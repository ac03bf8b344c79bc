// The NES key bindings file: four players, the 3D camera keys and the Zapper
// switches.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/nes_binds.h"
#include "tests/launcher/isolated.h"

namespace {

using namespace launchertest;
using testkit::write_text;

// Checks the NES store, which keeps keybinds.ini as text that users edit and changes it line by
// line. kui_nes_binds_init writes this whole text when the file is missing, or else reads the file
// and adds the camera keys it lacks. Setters and resets then touch only the lines they own, so
// comments and other sections survive. The getters for players, camera and Zapper are compared
// with what slurp() reads back.
const char kNewFile[] =
    "# NES Controller Keybinds\n"
    "# Edit key names to customize. Use SDL key names.\n"
    "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
    "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
    "\n"
    "[player1]\n"
    "a = Z\n"
    "b = X\n"
    "select = \\\n"
    "start = Return\n"
    "up = Up\n"
    "down = Down\n"
    "left = Left\n"
    "right = Right\n"
    "\n"
    "[player2]\n"
    "a = K\n"
    "b = L\n"
    "select = Right Shift\n"
    "start = \\\n"
    "up = W\n"
    "down = S\n"
    "left = A\n"
    "right = D\n"
    "\n"
    "[zapper]\n"
    "# Mouse as the Zapper light gun (default on for Zapper games):\n"
    "# left click = trigger, mouse position = aim.  Set false to disable.\n"
    "mouse = true\n"
    "# Show a crosshair at the aim point (and hide the OS cursor).\n"
    "crosshair = true\n"
    "\n"
    "[camera]\n"
    "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n"
    "look_up = Keypad 8\n"
    "look_down = Keypad 2\n"
    "look_left = Keypad 4\n"
    "look_right = Keypad 6\n"
    "roll_left = Keypad 7\n"
    "roll_right = Keypad 9\n"
    "zoom_in = Keypad +\n"
    "zoom_out = Keypad -\n"
    "sprite_smaller = Keypad 1\n"
    "sprite_larger = Keypad 3\n"
    "reset = Keypad 5\n"
    "toggle = Keypad 0\n"
    "\n"
    "# Gamepad bindings (SDL game-controller button names).\n"
    "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
    "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
    "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
    "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
    "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
    "\n"
    "[gamepad1]\n"
    "a = a,b\n"
    "b = x,y\n"
    "select = back\n"
    "start = start\n"
    "up = dpup\n"
    "down = dpdown\n"
    "left = dpleft\n"
    "right = dpright\n"
    "deadzone = 16000\n"
    "analog = true\n"
    "\n"
    "[gamepad2]\n"
    "a = a,b\n"
    "b = x,y\n"
    "select = back\n"
    "start = start\n"
    "up = dpup\n"
    "down = dpdown\n"
    "left = dpleft\n"
    "right = dpright\n"
    "deadzone = 16000\n"
    "analog = true\n"
    "\n";

STORE_TEST(NesBinds, ANewFileIsWrittenWhole) {
  kui_nes_binds_init("keybinds.ini");
  EXPECT_EQ(slurp("keybinds.ini"), kNewFile);
  // The select line comes before start in the file, but select is button 7 and start is button 6.
  // The order of the numbers is up, down, left, right, a, b, start, select.
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 7), SDL_SCANCODE_BACKSLASH);
  // The value is one backslash, SDL's name for that key, and it does not join the next line to
  // this one.
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 1, 6), SDL_SCANCODE_BACKSLASH);
  // Players 3 and 4 have no default keys and no section in a new file; player 4 in the next check
  // is past the last one.
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 2, 0), 0);
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 4, 0), 0);
  // Camera keys are numbered in the order of their lines, from look_up (0) to toggle (11).
  EXPECT_EQ(kui_nes_camera_bind_get("keybinds.ini", 6), SDL_SCANCODE_KP_PLUS);
}

STORE_TEST(NesBinds, ReadingPlayersZapperAndCamera) {
  write_text("keybinds.ini",
             "[Player1]\n"
             "a = Q\n"
             "[player1]\n"
             "A = lshift\n"
             "b = Left Shift\n"
             "start = None\n"
             "select = Bogus\n"
             "up = enter\n"
             "[player4]\n"
             "down = Space\n"
             "[gamepad1]\n"
             "a = T\n"
             "[zapper]\n"
             "mouse = YES\n"
             "crosshair = on\n"
             "[camera]\n"
             "look_up = F1\n"
             "toggle = Tab\n");
  kui_nes_binds_init("keybinds.ini");
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 4), SDL_SCANCODE_LSHIFT) << "[Player1] is not a player section";
  // "lshift" and SDL's own "Left Shift" name the same key, and names such as "A" match without
  // regard to case.
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 5), SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 6), 0);
  // A name that is not known unbinds the button, just as "None" does. Player 1's default for
  // select is not kept.
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 7), 0);
  // "enter" is taken as another name for SDL's Return.
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 0), SDL_SCANCODE_RETURN);
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 3, 1), SDL_SCANCODE_SPACE);
  // Starting at -1 shows that both outputs are written.
  int mouse = -1, crosshair = -1;
  kui_nes_zapper_get("keybinds.ini", &mouse, &crosshair);
  EXPECT_EQ(mouse, 1);
  // "YES" turns a switch on but "on" does not; it reads as false here, although the default is
  // true.
  EXPECT_EQ(crosshair, 0);
  EXPECT_EQ(kui_nes_camera_bind_get("keybinds.ini", 0), SDL_SCANCODE_F1);
  // A camera key without a line takes its default at once, and the same value goes to the file.
  EXPECT_EQ(kui_nes_camera_bind_get("keybinds.ini", 1), SDL_SCANCODE_KP_2);
  EXPECT_EQ(kui_nes_camera_bind_get("keybinds.ini", 12), 0);
  // Only the camera keys the file lacked were added.
  const std::string text = slurp("keybinds.ini");
  // New camera lines go after the ones in the section, in camera order, skipping look_up and
  // toggle because they are there.
  EXPECT_NE(text.find("[camera]\nlook_up = F1\ntoggle = Tab\nlook_down = Keypad 2\nlook_left = Keypad 4\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("reset = Keypad 5\n"), std::string::npos);
  EXPECT_EQ(text.find("look_up = Keypad"), std::string::npos);
}

STORE_TEST(NesBinds, AFileWithoutCameraKeysGainsThemOnce) {
  write_text("keybinds.ini", "[player1]\na = Z\n[zapper]\nmouse = 1\n");
  kui_nes_binds_init("keybinds.ini");
  const std::string once = slurp("keybinds.ini");
  // The text before stays byte for byte, and a new section begins after one empty line.
  EXPECT_EQ(once.rfind("[player1]\na = Z\n[zapper]\nmouse = 1\n\n[camera]\nlook_up = Keypad 8\n", 0), 0u) << once;
  EXPECT_NE(once.find("toggle = Keypad 0\n"), std::string::npos);
  kui_nes_binds_init("keybinds.ini");
  // The first load wrote all twelve camera keys, so the second finds nothing to add.
  EXPECT_EQ(slurp("keybinds.ini"), once);
}

STORE_TEST(NesBinds, ChangesAreWrittenLineByLine) {
  kui_nes_binds_init("keybinds.ini");
  // Setting a key does not take it from another button, so a and b can share X.
  kui_nes_binds_set("keybinds.ini", 0, 4, SDL_SCANCODE_X);
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 5), SDL_SCANCODE_X) << "b keeps X as well";
  std::string text = slurp("keybinds.ini");
  EXPECT_NE(text.find("[player1]\na = X\nb = X\n"), std::string::npos) << text;
  kui_nes_binds_set("keybinds.ini", 3, 0, SDL_SCANCODE_I);
  // Button 8 is one past select and must change nothing, which the end of the file shows.
  kui_nes_binds_set("keybinds.ini", 0, 8, SDL_SCANCODE_I);
  text = slurp("keybinds.ini");
  // Player 4 had no section, so one is added at the end with only the key that was set. The 18
  // characters cover its leading empty line too.
  EXPECT_EQ(text.substr(text.size() - 18), "\n[player4]\nup = I\n");
  kui_nes_binds_reset("keybinds.ini", 0);
  // Player 1's lines are changed back in place, in the file's own order.
  EXPECT_NE(slurp("keybinds.ini").find("[player1]\na = Z\nb = X\nselect = \\\nstart = Return\n"), std::string::npos);
  kui_nes_binds_reset("keybinds.ini", 3);
  // With no defaults to go back to, a reset writes "None" for player 4, and it also adds the
  // buttons that had no line.
  EXPECT_NE(slurp("keybinds.ini").find("[player4]\nup = None\ndown = None\nleft = None\nright = None\na = None\n"),
            std::string::npos);

  kui_nes_camera_bind_set("keybinds.ini", 11, SDL_SCANCODE_F5);
  EXPECT_NE(slurp("keybinds.ini").find("toggle = F5\n"), std::string::npos);
  kui_nes_camera_bind_reset("keybinds.ini");
  EXPECT_NE(slurp("keybinds.ini").find("toggle = Keypad 0\n"), std::string::npos);

  // Any value but 0 means on: 7 is written as "true" and read back as 1. The comment between the
  // two switches stays where it is.
  kui_nes_zapper_set("keybinds.ini", 0, 7);
  EXPECT_NE(slurp("keybinds.ini").find("mouse = false\n# Show a crosshair at the aim point (and hide the OS cursor).\n"
                                       "crosshair = true\n"),
            std::string::npos);
  int mouse = -1, crosshair = -1;
  kui_nes_zapper_get("keybinds.ini", &mouse, &crosshair);
  EXPECT_EQ(mouse, 0);
  EXPECT_EQ(crosshair, 1);
}

}  // namespace
