/*
 * Checks that the game's and the launcher's key bindings follow the same rules for reading,
 * writing and looking up keys. The shared tests reach both modules through a table of function
 * pointers and run once for each. A module's init() takes the path of a program, uses keybinds.ini
 * in the same folder and settles where a later save() writes, so it has to come first. The
 * bindings are global in each module, which is why tests reset them and work in temporary folders.
 * The last tests call both modules directly, to share one file and to turn key states into pad
 * words.
 */
#include "host/keybinds.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/binds/korvexui_keybinds.h"
#include "support/captured_output.h"
#include "support/cart_builder.h"
#include "support/file_faults.h"
#include "support/special_files.h"

namespace {

using testkit::read_text;
using testkit::ScopedCwd;
using testkit::TempDir;
using testkit::write_text;

// Compared byte for byte with what the game's module writes, so a change to the written text, even
// to its spacing, has to be made here too. The lines of a section stand in row order: a is row 0,
// right is row 11.
const char kGameFile[] =
    "# SNES Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n"
    "[player1]\n"
    "a       = X\n"
    "b       = Z\n"
    "x       = S\n"
    "y       = A\n"
    "l       = C\n"
    "r       = V\n"
    "start   = Return\n"
    "select  = Right Shift\n"
    "up      = Up\n"
    "down    = Down\n"
    "left    = Left\n"
    "right   = Right\n"
    "\n"
    "[player2]\n"
    "a       = X\n"
    "b       = Z\n"
    "x       = S\n"
    "y       = A\n"
    "l       = C\n"
    "r       = V\n"
    "start   = Return\n"
    "select  = Right Shift\n"
    "up      = Up\n"
    "down    = Down\n"
    "left    = Left\n"
    "right   = Right\n"
    "\n";

// The first twelve rows match the game's file, so row numbers mean the same in both modules. The
// launcher adds rows 12 to 15 and a different heading.
const char kLauncherFile[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n"
    "[player1]\n"
    "a       = X\n"
    "b       = Z\n"
    "x       = S\n"
    "y       = A\n"
    "l       = C\n"
    "r       = V\n"
    "start   = Return\n"
    "select  = Right Shift\n"
    "up      = Up\n"
    "down    = Down\n"
    "left    = Left\n"
    "right   = Right\n"
    "l2      = Q\n"
    "r2      = E\n"
    "l3      = None\n"
    "r3      = None\n"
    "\n"
    "[player2]\n"
    "a       = X\n"
    "b       = Z\n"
    "x       = S\n"
    "y       = A\n"
    "l       = C\n"
    "r       = V\n"
    "start   = Return\n"
    "select  = Right Shift\n"
    "up      = Up\n"
    "down    = Down\n"
    "left    = Left\n"
    "right   = Right\n"
    "l2      = Q\n"
    "r2      = E\n"
    "l3      = None\n"
    "r3      = None\n"
    "\n";

// The two binding modules share their contracts; the tests run against both.
struct Module {
  // Also becomes the last part of the test name, so it may hold only letters, digits and
  // underscores.
  const char *name;
  // Takes the path of a program, or null for the working directory, and returns nonzero when the
  // file was loaded or written.
  int (*init)(const char *);
  int (*save)();
  // Takes the player first, then the row. Players count from 1, rows from 0, and the result is an
  // SDL scancode, or 0 for an unbound row.
  int (*get)(int, int);
  void (*set)(int, int, int);
  void (*reset)(int);
  int (*count)();
  const char *(*button_name)(int);
  int rows;
  const char *default_file;
  // One scancode per row, the same for both players, so its length must equal rows.
  std::vector<int> defaults;
};

// The defaults repeat the file text as scancodes: 27 is X for row 0 and 29 is Z for row 1. The two
// zeros at the end of the launcher's list are l3 and r3, written as None.
const Module kModules[] = {
    {"Game",
     keybinds_init,
     keybinds_save,
     keybinds_get_button,
     keybinds_set_button,
     keybinds_reset_player,
     keybinds_button_count,
     keybinds_button_name,
     12,
     kGameFile,
     {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79}},
    {"Launcher",
     korvexui_keybinds_init,
     korvexui_keybinds_save,
     korvexui_keybinds_get_button,
     korvexui_keybinds_set_button,
     korvexui_keybinds_reset_player,
     korvexui_keybinds_button_count,
     korvexui_keybinds_button_name,
     16,
     kLauncherFile,
     {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0}},
};

// GoogleTest finds this by argument type. Without it, a failing test would show the parameter as
// raw bytes.
void PrintTo(const Module &m, std::ostream *os) { *os << m.name; }

constexpr int kStart = 6;  // row of "start"

// Resets both players before and after each test, because a module keeps its bindings for the
// whole run and both test suites and later tests share them.
class KeybindsModule : public ::testing::TestWithParam<Module> {
 protected:
  void SetUp() override {
    m().reset(1);
    m().reset(2);
  }
  void TearDown() override {
    m().reset(1);
    m().reset(2);
  }
  const Module &m() const { return GetParam(); }
  // Loads `text` as keybinds.ini from a fresh folder.
  void load(const std::string &text) {
    // The file must exist before init(), which would otherwise write a new one. game.exe itself is
    // never created; only its folder matters. A failed assertion here leaves load() but not the
    // test that called it.
    ASSERT_TRUE(write_text(dir.file("keybinds.ini"), text));
    ASSERT_NE(m().init(dir.file("game.exe").c_str()), 0);
  }
  TempDir dir;
};

TEST_P(KeybindsModule, MissingFileIsWrittenWithDefaults) {
  testkit::CapturedOutput captured(testkit::kStdout);
  EXPECT_NE(m().init(dir.file("game.exe").c_str()), 0);
  std::string out = captured.out();
  // init() writes the bindings as they stand, which are the defaults here because SetUp has just
  // reset them.
  EXPECT_EQ(read_text(dir.file("keybinds.ini")), m().default_file);
  EXPECT_EQ(out, "[Keybinds] Wrote " + dir.file("keybinds.ini") + "\n");

  // Once there, the file is loaded rather than rewritten.
  ASSERT_TRUE(write_text(dir.file("keybinds.ini"), "[player1]\nstart = Tab\n"));
  captured.start(testkit::kStdout);
  EXPECT_NE(m().init(dir.file("game.exe").c_str()), 0);
  out = captured.out();
  EXPECT_EQ(out, "[Keybinds] Loaded " + dir.file("keybinds.ini") + "\n");
  EXPECT_EQ(m().get(1, kStart), SDL_SCANCODE_TAB);
  // Loading must not write the file back in full: the two short lines stay as they were.
  EXPECT_EQ(read_text(dir.file("keybinds.ini")), "[player1]\nstart = Tab\n");
}

struct ValueCase {
  const char *value;
  int code;
};

TEST_P(KeybindsModule, ValuesNameScancodes) {
  // Short forms such as Enter, esc and lctrl work next to SDL's own key names, and case does not
  // matter. An empty, unknown or overlong value unbinds the row: NoSuchKey gives 0, not the
  // default Return.
  const ValueCase cases[] = {
      {"Enter", SDL_SCANCODE_RETURN},
      {"Return", SDL_SCANCODE_RETURN},
      {"esc", SDL_SCANCODE_ESCAPE},
      {"ESCAPE", SDL_SCANCODE_ESCAPE},
      {"Right Shift", SDL_SCANCODE_RSHIFT},
      {"RShift", SDL_SCANCODE_RSHIFT},
      {"lctrl", SDL_SCANCODE_LCTRL},
      {"backslash", SDL_SCANCODE_BACKSLASH},
      {"Keypad Enter", SDL_SCANCODE_KP_ENTER},
      {"F12", SDL_SCANCODE_F12},
      {"space", SDL_SCANCODE_SPACE},
      {"None", 0},
      {"", 0},
      {"NoSuchKey", 0},
      {"enterenterenterenterenterenterenter", 0},
  };
  for (const ValueCase &c : cases) {
    load(std::string("[player1]\nstart = ") + c.value + "\n");
    EXPECT_EQ(m().get(1, kStart), c.code) << "value '" << c.value << "'";
    // Keeps a value from one case from satisfying the next: ESCAPE could otherwise pass on what
    // esc had left behind.
    m().reset(1);
  }
}

TEST_P(KeybindsModule, SectionsAndKeys) {
  // Section names are case-sensitive although keys are not, so the Tab under [Player1] reaches
  // nobody. Trimming also takes off the carriage return, which lets files with Windows line ends
  // load.
  load(
      "start = Tab\n"              // before any section: ignored
      "[Player1]\nselect = Tab\n"  // not a player section
      "[player2]\n"
      "  START  =  Space  \r\n"  // keys are trimmed and lower-cased
      "; b = Tab\n"
      "# x = Tab\n"
      "y\n"            // no "=": skipped
      "turbo = Tab\n"  // no such row
      "[player1]\n"
      "a = None\n");
  // The expected rows start as the defaults with just two changes, so the loop also proves that
  // each ignored line left its row alone. The bare y, for example, keeps A.
  std::vector<int> p1 = m().defaults, p2 = m().defaults;
  p1[0] = 0;
  p2[kStart] = SDL_SCANCODE_SPACE;
  for (int row = 0; row < m().rows; row++) {
    EXPECT_EQ(m().get(1, row), p1[row]) << "player 1 row " << row;
    EXPECT_EQ(m().get(2, row), p2[row]) << "player 2 row " << row;
  }
}

// A line longer than the reader's buffer is ignored whole: a comment whose
// tail reads "start = Tab" binds nothing.
TEST_P(KeybindsModule, OverlongLinesAreIgnoredWhole) {
  // Blanks fill most of it: a reader that cut the line into pieces would
  // read its last piece as "start = Tab".
  const std::string comment = "# " + std::string(2000, 'c') + std::string(5000 - 2002 - 11, ' ') + "start = Tab";
  // The parts add up as 2 + 2000 + 2987 + 11: the comment sign and its blank, the letters, the
  // blanks and the text at the end.
  ASSERT_EQ(comment.size(), 5000u);
  load("[player1]\n" + comment + "\nselect = Tab\n");
  EXPECT_EQ(m().get(1, kStart), m().defaults[kStart]);
  // The line after the long one must still be read, so skipping has to stop at the line's end and
  // stay within the section.
  EXPECT_EQ(m().get(1, kStart + 1), SDL_SCANCODE_TAB) << "select";
}

TEST_P(KeybindsModule, SaveAndReloadRoundTrip) {
  // Creates the file and sets the path that save() writes to below.
  ASSERT_NE(m().init(dir.file("game.exe").c_str()), 0);
  m().set(1, 0, SDL_SCANCODE_F1);
  // The last row differs between the modules: right in the game's, r3 in the launcher's. Setting
  // it shows that saving reaches the end of the table.
  m().set(2, m().rows - 1, SDL_SCANCODE_KP_5);
  m().set(2, 1, 0);
  EXPECT_NE(m().save(), 0);
  // Wipes the changes from memory, so the values checked below can only come from the file.
  m().reset(1);
  m().reset(2);
  ASSERT_NE(m().init(dir.file("game.exe").c_str()), 0);
  EXPECT_EQ(m().get(1, 0), SDL_SCANCODE_F1);
  EXPECT_EQ(m().get(2, m().rows - 1), SDL_SCANCODE_KP_5);
  // An unbound row has to survive as unbound. If it were left out of the file, it would come back
  // as Z, the default of row 1.
  EXPECT_EQ(m().get(2, 1), 0);
  EXPECT_EQ(m().get(1, 1), m().defaults[1]);
}

TEST_P(KeybindsModule, RowAndPlayerBounds) {
  EXPECT_EQ(m().count(), m().rows);
  EXPECT_STREQ(m().button_name(kStart), "start");
  EXPECT_STREQ(m().button_name(m().rows), "?");
  EXPECT_STREQ(m().button_name(-1), "?");
  // Rows run from 0 to rows - 1. Outside that range set() does nothing, get() gives 0 and the name
  // is "?".
  m().set(1, m().rows, SDL_SCANCODE_F1);  // ignored
  m().set(1, -1, SDL_SCANCODE_F1);        // ignored
  EXPECT_EQ(m().get(1, m().rows), 0);
  EXPECT_EQ(m().get(1, -1), 0);
  // Player 7 is taken as player 1, so F2 shows up when player 0 is asked for, while player 2 keeps
  // its default.
  m().set(7, 0, SDL_SCANCODE_F2);  // anything but 2 is player 1
  EXPECT_EQ(m().get(0, 0), SDL_SCANCODE_F2);
  EXPECT_EQ(m().get(2, 0), m().defaults[0]);
  // reset() treats the player number the same way: 3 means player 1, and the F2 set above is gone.
  m().reset(3);
  for (int row = 0; row < m().rows; row++) EXPECT_EQ(m().get(1, row), m().defaults[row]);
}

TEST_P(KeybindsModule, PathTakesTheGivenDirectory) {
  {
    ScopedCwd cwd(dir.path());
    // Without a program path the file belongs in the working directory, which is the temporary
    // folder inside this block.
    ASSERT_NE(m().init(nullptr), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("keybinds.ini")));
  }
  // A Windows-style separator counts too.
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("sub")));
  // Where a backslash is an ordinary character in file names, the cut after it leaves "win\" at
  // the front of the file name, so the file appears in sub as win\keybinds.ini.
  ASSERT_NE(m().init((dir.file("sub") + "/win\\game.exe").c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("sub/win\\keybinds.ini")));

  // Directory parts of up to 498 characters are used; longer ones fall back
  // to the working directory.
  std::string deep = dir.path();
  while (deep.size() < 400) deep += "/" + std::string(90, 'd');
  // The loop stops between 400 and 490 characters, since each round adds 91 to a path shorter than
  // 400. One last folder name then fills the path up to exactly 497.
  deep += "/" + std::string(497 - deep.size() - 1, 'e');
  ASSERT_EQ(deep.size(), 497u);
  std::filesystem::create_directories(deep);
  // 497 characters and the separator make 498, the longest directory part still used.
  ASSERT_NE(m().init((deep + "/x.exe").c_str()), 0);  // 498 with the separator
  EXPECT_TRUE(std::filesystem::exists(deep + "/keybinds.ini"));
  std::string deeper = deep + "f";
  std::filesystem::create_directories(deeper);
  TempDir cwd_dir;
  // Moves to another empty folder first, so that the fallback file can be told apart and lands in
  // a temporary place.
  ScopedCwd cwd(cwd_dir.path());
  // One more letter makes 499 with the separator. init() still succeeds, but the file goes to the
  // working directory and not to the folder in the path.
  ASSERT_NE(m().init((deeper + "/x.exe").c_str()), 0);  // 499
  EXPECT_FALSE(std::filesystem::exists(deeper + "/keybinds.ini"));
  EXPECT_TRUE(std::filesystem::exists(cwd_dir.file("keybinds.ini")));
}

TEST_P(KeybindsModule, FailedWritesKeepTheOldFile) {
  EXPECT_EQ(m().init(dir.file("absent/game.exe").c_str()), 0);  // folder missing: cannot be created
  // save() aims at the same missing folder as the failed init(), so it has to fail too.
  EXPECT_EQ(m().save(), 0);

  const std::string old = "[player1]\nstart = Tab\n";
  load(old);
  m().set(1, kStart, SDL_SCANCODE_SPACE);
  {
    // A complete file is longer than 200 bytes, so the write breaks off partway. The limit ends
    // with the block, before the folder is checked.
    testkit::ScopedFileSizeLimit cap(200);  // far less than a full file
    EXPECT_EQ(m().save(), 0);
  }
  // The old text must be whole, so save() may not cut the existing file short before the new one
  // is complete.
  EXPECT_EQ(read_text(dir.file("keybinds.ini")), old);
  // No half-written helper file may stay behind after the failure either.
  EXPECT_EQ(testkit::dir_entries(dir.path()), std::set<std::string>{"keybinds.ini"});
}

// A keybinds.ini that is there but not for reading keeps the bindings and
// the file as they are, and one line says so, once, as for config.ini.
TEST_P(KeybindsModule, AFileThatCannotBeReadIsLeftAsItIsWithOneLine) {
  int made = 0, k = 0;
  for (const testkit::UnreadableTextFile &c : testkit::unreadable_text_files()) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("case" + std::to_string(k++)), path = folder + "/keybinds.ini";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // make() returns false where this kind of file cannot be set up, and the case is skipped. The
    // count at the end makes sure that at least two cases really ran.
    if (!c.make(path)) continue;
    made++;
    // symlink_status looks at the entry itself and not at what a link points to, so replacing a
    // link with a plain file would be noticed.
    const auto kind = std::filesystem::symlink_status(path).type();
    // F3 is not the default for Start, so bindings that fell back to the defaults would show up
    // below.
    m().set(1, kStart, SDL_SCANCODE_F3);
    testkit::CapturedOutput captured(testkit::kStdoutAndStderr);
    EXPECT_EQ(m().init((folder + "/game.exe").c_str()), 0);
    // The second call for the same path must fail again but stay silent: the expected error text
    // holds the line just once.
    EXPECT_EQ(m().init((folder + "/game.exe").c_str()), 0);
    EXPECT_EQ(captured.err(), "[Keybinds] " + path + " " + c.reason + "; it is not read and is left as it is\n");
    EXPECT_EQ(captured.out(), "");
    EXPECT_EQ(m().get(1, kStart), SDL_SCANCODE_F3) << "the bindings as they were";
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
    EXPECT_EQ(testkit::dir_entries(folder).count("keybinds.ini"), 1u);
  }
  EXPECT_GE(made, 2) << "a folder and a large file can be made anywhere";
}

// Runs each shared test once per module and ends its name with Game or Launcher, so a failure
// shows which module it belongs to.
INSTANTIATE_TEST_SUITE_P(Both, KeybindsModule, ::testing::ValuesIn(kModules),
                         [](const auto &info) { return std::string(info.param.name); });

// Extra rows of the launcher's file mean nothing to the game's module.
TEST(Keybinds, BothModulesShareTheFile) {
  TempDir dir;
  korvexui_keybinds_reset_player(1);
  // Row 12 exists only in the launcher's module, so the file will hold an l2 line that the game's
  // module has to pass over.
  korvexui_keybinds_set_button(1, 12, SDL_SCANCODE_F5);  // l2
  korvexui_keybinds_set_button(1, 0, SDL_SCANCODE_F6);
  // The folder is empty, so this init() writes the launcher's current bindings, F5 and F6
  // included. The game's init() below finds that file and loads it.
  ASSERT_NE(korvexui_keybinds_init(dir.file("x").c_str()), 0);  // writes
  keybinds_reset_player(1);
  ASSERT_NE(keybinds_init(dir.file("x").c_str()), 0);  // loads
  EXPECT_EQ(keybinds_get_button(1, 0), SDL_SCANCODE_F6);
  // The game's table ends at row 11, so row 12 is out of range and gives 0, not the F5 in the
  // file.
  EXPECT_EQ(keybinds_get_button(1, 12), 0);
  // The functions number players from 1, but the array behind them starts at 0, so player[0] is
  // player 1.
  EXPECT_EQ(keybinds_get()->player[0].code[0], SDL_SCANCODE_F6);
  korvexui_keybinds_reset_player(1);
  keybinds_reset_player(1);
  EXPECT_EQ(korvexui_keybinds_get()->player[0].code[12], SDL_SCANCODE_Q);
}

// Both orders use bits 0 to 11 and run in opposite directions, so the two numbers of a row add up
// to 11: row 0 has 8 and 3, row 1 has 0 and 11.
struct BitCase {
  int row;
  int runner_bit;  // game pad-word order
  int shift_bit;   // the console's shift order
};

TEST(Keybinds, PadWordsFromKeyboardState) {
  const BitCase cases[] = {
      {0, 8, 3}, {1, 0, 11}, {2, 9, 2}, {3, 1, 10}, {4, 10, 1}, {5, 11, 0},
      {6, 3, 8}, {7, 2, 9},  {8, 4, 7}, {9, 5, 6},  {10, 6, 5}, {11, 7, 4},
  };
  keybinds_reset_player(2);
  korvexui_keybinds_reset_player(2);
  for (const BitCase &c : cases) {
    std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
    // The twelve default keys are all different, so holding one must set exactly one bit in each
    // order.
    keys[keybinds_get_button(2, c.row)] = 1;
    EXPECT_EQ(keybinds_read_player_runner(keys.data(), 2), 1u << c.runner_bit) << "row " << c.row;
    EXPECT_EQ(keybinds_read_player(keys.data(), 2), 1u << c.shift_bit) << "row " << c.row;
    EXPECT_EQ(korvexui_keybinds_read_player(keys.data(), 2), 1u << c.shift_bit) << "row " << c.row;
    EXPECT_EQ(keybinds_read_player_runner(keys.data(), 1), 1u << c.runner_bit) << "same defaults for player 1";
  }
  // Unbound rows never read key 0, and codes past the state array are not read.
  std::vector<uint8_t> keys(2 * SDL_NUM_SCANCODES, 1);
  // Key 0 is held as well, so a reader that looked up an unbound row would wrongly set that row's
  // bit.
  keybinds_set_button(2, 0, 0);
  keybinds_set_button(2, 1, SDL_NUM_SCANCODES + 10);
  korvexui_keybinds_set_button(2, 0, -5);
  // Rows 0 and 1 have no usable key, so bits 8 and 0 are missing from the full twelve: 0xFFF
  // becomes 0xEFE.
  EXPECT_EQ(keybinds_read_player_runner(keys.data(), 2), 0xFFFu & ~(1u << 8) & ~(1u << 0));
  // The code -5 must not be used as an index, so row 0 loses bit 3 and 0xFF7 remains. The
  // launcher's l2 and r2 keys are held too but add no bits to the word.
  EXPECT_EQ(korvexui_keybinds_read_player(keys.data(), 2), 0xFFFu & ~(1u << 3));
  keybinds_reset_player(2);
  korvexui_keybinds_reset_player(2);
}

}  // namespace
