// The Genesis player sections of settings.ini.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/genesis_binds.h"
#include "tests/launcher/isolated.h"

namespace {

using namespace launchertest;
using testkit::write_text;

// Checks how the Genesis store edits its [input.pN] sections without disturbing the rest of
// settings.ini. Tests write a file, change one binding through a setter or a reset, and compare
// the whole text or parts of it, since a single change writes out all 24 lines of that player.
// Player numbers start at 0, so player 1 is [input.p2]. Inputs are numbered in the order of these
// lines, from Up (0) to Mode (11), for keys and pad alike.
const char kPlayer2Lines[] =
    "[input.p2]\n"
    "key.Up = 12\n"
    "key.Down = 14\n"
    "key.Left = 13\n"
    "key.Right = 15\n"
    "key.A = 17\n"
    "key.B = 16\n"
    "key.C = 54\n"
    "key.Start = 44\n"
    "key.X = 24\n"
    "key.Y = 18\n"
    "key.Z = 19\n"
    "key.Mode = 56\n"
    "pad.Up = button:11\n"
    "pad.Down = button:12\n"
    "pad.Left = button:13\n"
    "pad.Right = button:14\n"
    "pad.A = button:1\n"
    "pad.B = button:0\n"
    "pad.C = button:2\n"
    "pad.Start = button:6\n"
    "pad.X = button:3\n"
    "pad.Y = button:9\n"
    "pad.Z = button:10\n"
    "pad.Mode = button:4\n";

STORE_TEST(GenesisBinds, AMissingSectionIsAppendedWhole) {
  write_text("settings.ini", "[video]\nscale = 3");
  // Input 7 is Start and Space is scancode 44, which gives the "key.Start = 44" line; the other
  // lines hold player 2's defaults.
  kui_genesis_binds_set_key("settings.ini", 1, 7, SDL_SCANCODE_SPACE);
  // The unfinished "scale = 3" line first gets its newline, then one empty line sets the new
  // section apart.
  EXPECT_EQ(slurp("settings.ini"), std::string("[video]\nscale = 3\n\n") + kPlayer2Lines);
  // A file that ends in an empty line gets no second one; a missing file
  // starts with the section.
  write_text("other.ini", "[video]\n\n");
  kui_genesis_binds_set_key("other.ini", 1, 7, SDL_SCANCODE_SPACE);
  EXPECT_EQ(slurp("other.ini"), std::string("[video]\n\n") + kPlayer2Lines);
  kui_genesis_binds_set_key("new.ini", 1, 7, SDL_SCANCODE_SPACE);
  EXPECT_EQ(slurp("new.ini"), kPlayer2Lines);
}

STORE_TEST(GenesisBinds, ASectionIsRewrittenInPlace) {
  write_text("settings.ini",
             "# top\n"
             "[input.p1]\n"
             "  key.Down=7\n"
             "deadzone = 3\n"
             "key.Up = 5\n"
             "\n"
             "   \n"
             "[audio]\n"
             "key.Up = 99\n");
  kui_genesis_binds_init("settings.ini");
  // The 99 under [audio] has the same key name but must not reach player 1.
  EXPECT_EQ(kui_genesis_binds_get_key("settings.ini", 0, 0), 5);
  EXPECT_EQ(kui_genesis_binds_get_key("settings.ini", 0, 1), 7);
  kui_genesis_binds_set_key("settings.ini", 0, 0, SDL_SCANCODE_W);
  // Known keys keep their place and only take the standard spacing, so Down stays before Up, and
  // the foreign deadzone line stays between them.
  std::string want = "# top\n[input.p1]\nkey.Down = 7\ndeadzone = 3\nkey.Up = 26\n";
  const char *rest[] = {"key.Left = 80",  "key.Right = 79",    "key.A = 29",        "key.B = 27",
                        "key.C = 6",      "key.Start = 40",    "key.X = 4",         "key.Y = 22",
                        "key.Z = 7",      "key.Mode = 42",     "pad.Up = button:11", "pad.Down = button:12",
                        "pad.Left = button:13", "pad.Right = button:14", "pad.A = button:1", "pad.B = button:0",
                        "pad.C = button:2", "pad.Start = button:6", "pad.X = button:3", "pad.Y = button:9",
                        "pad.Z = button:10", "pad.Mode = button:4"};
  // The keys the section lacked go in after its last line with text, not after the empty lines
  // that end it.
  for (const char *line : rest) want += std::string(line) + "\n";
  // Those empty lines, one of them made of spaces, are kept as they were, and so is the key.Up of
  // [audio].
  want += "\n   \n[audio]\nkey.Up = 99\n";
  EXPECT_EQ(slurp("settings.ini"), want);
}

STORE_TEST(GenesisBinds, PadValuesAndExactNames) {
  write_text("settings.ini",
             "[Input.P1]\n"
             "key.Up = 1\n"
             "[input.p1]\n"
             "pad.A = axis:1:-\n"
             "pad.B = axis:1\n"
             "pad.C = trigger\n"
             "pad.X = button:\n"
             "key.up = 3\n"
             "key.Mode = many\n"
             "[input.p3\n"
             "key.Start = 9\n");
  kui_genesis_binds_init("settings.ini");
  // The outputs start at 9 so that a getter which leaves them alone fails the checks.
  int kind = 9, code = 9, sign = 9;
  kui_genesis_binds_get_pad("settings.ini", 0, 4, &kind, &code, &sign);
  // Kind 2 is an axis, 1 a button and 0 unbound. The sign is the direction of an axis, and one
  // written without a sign, as pad.B is, counts as positive.
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(sign, -1);
  kui_genesis_binds_get_pad("settings.ini", 0, 5, &kind, &code, &sign);
  EXPECT_EQ(sign, 1);
  kui_genesis_binds_get_pad("settings.ini", 0, 6, &kind, &code, &sign);
  EXPECT_EQ(kind, 0);
  kui_genesis_binds_get_pad("settings.ini", 0, 8, &kind, &code, &sign);
  // "button:" without a number still counts as a button, with code 0.
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(kui_genesis_binds_get_key("settings.ini", 0, 0), SDL_SCANCODE_UP) << "[Input.P1] and key.up are not read";
  // A key value that is no number unbinds the key; it does not leave the default.
  EXPECT_EQ(kui_genesis_binds_get_key("settings.ini", 0, 11), 0);
  EXPECT_EQ(kui_genesis_binds_get_key("settings.ini", 0, 7), 9) << "a header without \"]\" changes nothing";
  EXPECT_EQ(kui_genesis_binds_get_key("settings.ini", 4, 0), 0);
  // Input 12 is one past Mode. The outputs are set to zero, so nothing of the previous read
  // remains in them.
  kui_genesis_binds_get_pad("settings.ini", 0, 12, &kind, &code, &sign);
  EXPECT_EQ(kind + code + sign, 0);

  // An axis given sign 0 is written with "+", here axis 4, and a button's sign is dropped to 0.
  kui_genesis_binds_set_pad("settings.ini", 0, 9, 2, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
  kui_genesis_binds_set_pad("settings.ini", 0, 10, 1, SDL_CONTROLLER_BUTTON_Y, -1);
  kui_genesis_binds_get_pad("settings.ini", 0, 10, &kind, &code, &sign);
  EXPECT_EQ(sign, 0);
  const std::string text = slurp("settings.ini");
  // Saving writes the values as they were understood: "axis:1" gains its sign and the unknown
  // "trigger" becomes "none".
  EXPECT_NE(text.find("pad.A = axis:1:-\npad.B = axis:1:+\npad.C = none\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pad.Y = axis:4:+\npad.Z = button:3\n"), std::string::npos);
  EXPECT_NE(text.find("key.up = 3\n"), std::string::npos) << "lines of no key of this store stay";
}

STORE_TEST(GenesisBinds, ResetGivesPlayersTheirDefaults) {
  kui_genesis_binds_set_key("settings.ini", 2, 0, SDL_SCANCODE_Q);
  // Kind 0 unbinds the pad's Up, so the reset below has something to restore.
  kui_genesis_binds_set_pad("settings.ini", 2, 0, 0, 0, 0);
  kui_genesis_binds_reset("settings.ini", 2);
  // The third player has pad defaults but no default for this key, which is why the file says
  // "key.Up = 0".
  EXPECT_EQ(kui_genesis_binds_get_key("settings.ini", 2, 0), 0);
  int kind = 0, code = 0;
  // A null output pointer is accepted for a value the caller does not need.
  kui_genesis_binds_get_pad("settings.ini", 2, 0, &kind, &code, nullptr);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(code, SDL_CONTROLLER_BUTTON_DPAD_UP);
  EXPECT_NE(slurp("settings.ini").find("[input.p3]\nkey.Up = 0\n"), std::string::npos);
  kui_genesis_binds_reset("settings.ini", 4);
  // Input 12 is out of range, so the call must not even create the [input.p1] section.
  kui_genesis_binds_set_key("settings.ini", 0, 12, 5);
  EXPECT_EQ(slurp("settings.ini").find("[input.p1]"), std::string::npos);
}

}  // namespace
