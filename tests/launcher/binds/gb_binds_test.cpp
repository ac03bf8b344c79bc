// The Game Boy key lines of runtime_prefs.ini.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "launcher/binds/gb_binds.h"
#include "tests/launcher/isolated.h"

namespace {

using namespace launchertest;
using testkit::write_text;

// Checks how the key store reads, repairs and rewrites runtime_prefs.ini. A test usually writes
// the file by hand, loads it with kui_gb_binds_init, changes a binding, then compares the values
// in memory, read through slot(), with the text on disk, read through slurp(). Buttons are numbers
// from 0 (up) to 7 (select), each with two slots that hold an SDL scancode, and 0 means unbound.
int slot(int button, int s) { return kui_gb_binds_get_slot("runtime_prefs.ini", button, s); }

STORE_TEST(GbBinds, AKeyInTwoSlotsStaysWhereItIsNotTheDefault) {
  write_text("runtime_prefs.ini", "keyboard.up.0=key:82\nkeyboard.a.0=key:82\nkeyboard.up.1=key:30\nkeyboard.a.1=key:30\n");
  kui_gb_binds_init("runtime_prefs.ini");
  EXPECT_EQ(slot(0, 0), 0) << "the Up arrow is up's default: a keeps it";
  EXPECT_EQ(slot(4, 0), SDL_SCANCODE_UP);
  EXPECT_EQ(slot(0, 1), 30) << "no slot's default: the first holder keeps it";
  EXPECT_EQ(slot(4, 1), 0);
  EXPECT_EQ(slurp("runtime_prefs.ini"),
            "keyboard.up.0=key:82\nkeyboard.a.0=key:82\nkeyboard.up.1=key:30\nkeyboard.a.1=key:30\n")
      << "the repair is not written by itself";
}

STORE_TEST(GbBinds, BindingAKeyTakesItFromEveryOtherSlot) {
  const std::string other = "volume=7\n# comment\n   keyboard.up.0 = key:26\n";
  write_text("runtime_prefs.ini", other + "keyboard.a.0=key:29\nscale=2");
  kui_gb_binds_init("runtime_prefs.ini");
  EXPECT_EQ(slot(0, 0), SDL_SCANCODE_W) << "spaces around \"=\" are read";
  EXPECT_EQ(slot(0, 1), 0) << "W left the default slot 1 of up";
  kui_gb_binds_set_slot("runtime_prefs.ini", 5, 1, SDL_SCANCODE_Z);
  EXPECT_EQ(slot(4, 0), 0);
  EXPECT_EQ(slot(5, 1), SDL_SCANCODE_Z);
  // Key lines already present are rewritten where they stand, which drops the spaces around the
  // first one, and a.0 turns to "none" because Z went to b.1. The unfinished last line gets its
  // newline, then the keys the file lacked follow in button order.
  EXPECT_EQ(slurp("runtime_prefs.ini"),
            "volume=7\n# comment\nkeyboard.up.0=key:26\nkeyboard.a.0=none\nscale=2\n"
            "keyboard.up.1=none\nkeyboard.down.0=key:81\nkeyboard.down.1=key:22\nkeyboard.left.0=key:80\n"
            "keyboard.left.1=key:4\nkeyboard.right.0=key:79\nkeyboard.right.1=key:7\nkeyboard.a.1=key:13\n"
            "keyboard.b.0=key:27\nkeyboard.b.1=key:29\nkeyboard.start.0=key:40\nkeyboard.start.1=none\n"
            "keyboard.select.0=key:42\nkeyboard.select.1=key:229\n");
  // 512 is SDL_NUM_SCANCODES, one past the last scancode, so b keeps X in slot 0. Button 8 and
  // slot 2 are one too high as well.
  kui_gb_binds_set("runtime_prefs.ini", 5, 512);
  kui_gb_binds_set_slot("runtime_prefs.ini", 8, 0, 4);
  kui_gb_binds_set_slot("runtime_prefs.ini", 0, 2, 4);
  EXPECT_EQ(slot(5, 0), SDL_SCANCODE_X);
  kui_gb_binds_reset("runtime_prefs.ini");
  EXPECT_EQ(slot(0, 1), SDL_SCANCODE_W);
  EXPECT_EQ(slot(4, 0), SDL_SCANCODE_Z);
}

STORE_TEST(GbBinds, AKeyWrittenTwiceInTheFileKeepsANewBinding) {
  write_text("runtime_prefs.ini", "keyboard.b.0=key:5\nvolume=1\n keyboard.b.0 =key:6\n");
  kui_gb_binds_init("runtime_prefs.ini");
  EXPECT_EQ(slot(5, 0), 6) << "the last line of a key is the one read";
  // Both b.0 lines have to change: the last one wins at loading, so rewriting only the first would
  // bring key 6 back.
  kui_gb_binds_set_slot("runtime_prefs.ini", 5, 0, SDL_SCANCODE_X);
  const std::string written = slurp("runtime_prefs.ini");
  EXPECT_EQ(written.substr(0, 49), "keyboard.b.0=key:27\nvolume=1\nkeyboard.b.0=key:27\n");
  kui_gb_binds_init("runtime_prefs.ini");
  EXPECT_EQ(slot(5, 0), SDL_SCANCODE_X) << "the new binding survives the next start";
}

STORE_TEST(GbBinds, ValuesAndAMemoryOnlyStore) {
  write_text("runtime_prefs.ini", "keyboard.up.0=key:abc\nkeyboard.down.0=off\nkeyboard.left.0=none\nKeyboard.right.0=key:9\n");
  kui_gb_binds_init("runtime_prefs.ini");
  // An unreadable number unbinds the slot, while a word such as "off" leaves the default.
  EXPECT_EQ(slot(0, 0), 0);
  EXPECT_EQ(slot(1, 0), SDL_SCANCODE_DOWN);
  EXPECT_EQ(slot(2, 0), 0);
  EXPECT_EQ(slot(3, 0), SDL_SCANCODE_RIGHT);
  EXPECT_EQ(kui_gb_binds_get("runtime_prefs.ini", 8), 0);
  kui_gb_binds_set(nullptr, 6, SDL_SCANCODE_SPACE);
  EXPECT_EQ(slot(6, 0), SDL_SCANCODE_SPACE);
  EXPECT_EQ(slurp("runtime_prefs.ini").find("start"), std::string::npos) << "a null path writes nothing";
}

}  // namespace
