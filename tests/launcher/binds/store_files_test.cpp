// What every binding store does when its file cannot be written or cannot
// be read: the old file stays byte for byte, and one line says so.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/binds/gb_binds.h"
#include "launcher/binds/genesis_binds.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/binds/psx_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "support/captured_output.h"
#include "support/file_faults.h"
#include "tests/launcher/isolated.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;
using testkit::write_text;

struct StoreCase {
  const char *tag;
  const char *file;
  const char *old_text;  // a file the store reads without rewriting it
  std::function<void(const char *path)> load, change;
};

std::vector<StoreCase> store_cases() {
  return {
      {"[pad_binds]", "input.ini", "[mapping]\nls_up = lefty-\n", [](const char *p) { kui_psx_pad_binds_init(p); },
       [](const char *p) { kui_psx_pad_binds_remember(p, "0300aaaa", "Pad", 30); }},
      {"[psx_binds]", "keybinds.ini", "[player1]\ncross = X\n", [](const char *p) { kui_psx_binds_init(p); },
       [](const char *p) { kui_psx_binds_set(p, 0, 6, SDL_SCANCODE_SPACE); }},
      {"[n64_binds]", "input.cfg", "kb.A.0=key:4\n", [](const char *p) { kui_n64_binds_init(p); },
       [](const char *p) { kui_n64_binds_set(p, 0, 0, 0, 1, SDL_SCANCODE_SPACE); }},
      {"[genesis_binds]", "settings.ini", "[video]\nscale = 2\n", [](const char *p) { kui_genesis_binds_init(p); },
       [](const char *p) { kui_genesis_binds_set_key(p, 0, 0, SDL_SCANCODE_SPACE); }},
      {"[gb_binds]", "runtime_prefs.ini", "volume=1\n", [](const char *p) { kui_gb_binds_init(p); },
       [](const char *p) { kui_gb_binds_set(p, 0, SDL_SCANCODE_SPACE); }},
  };
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

STORE_TEST(StoreFiles, AFailedRewriteKeepsTheOldFileAndSaysSoOnce) {
  for (const StoreCase &c : store_cases()) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(write_text(c.file, c.old_text));
    c.load(c.file);
    const std::set<std::string> before = testkit::dir_entries(".");
    testkit::CapturedOutput captured(testkit::kStderr);
    {
      testkit::ScopedFileSizeLimit cap(64);
      c.change(c.file);
    }
    const std::vector<std::string> err = lines_of(captured.err());
    EXPECT_EQ(slurp(c.file), c.old_text);
    EXPECT_EQ(testkit::dir_entries("."), before) << "no temporary file is left";
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(err[0], std::string(c.tag) + " could not write " + c.file + ": File too large");
  }
  // The NES store writes a new file whole; one cut short leaves nothing.
  testkit::CapturedOutput captured(testkit::kStderr);
  {
    testkit::ScopedFileSizeLimit cap(64);
    kui_nes_binds_init("nes.ini");
  }
  EXPECT_EQ(captured.err(), "[nes_binds] could not write nes.ini: File too large\n");
  EXPECT_FALSE(file_exists("nes.ini"));
  EXPECT_EQ(kui_nes_binds_get("nes.ini", 0, 0), SDL_SCANCODE_UP) << "the defaults stay in memory";
}

bool is_fifo(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

STORE_TEST(StoreFiles, AFileThatCannotBeReadIsNeverReplaced) {
  // A named pipe stands for any file that is there but cannot be read
  // (permissions do not stop root).
  std::vector<StoreCase> cases = store_cases();
  cases.push_back({"[nes_binds]", "nes.ini", "", [](const char *p) { kui_nes_binds_init(p); },
                   [](const char *p) {
                     kui_nes_binds_set(p, 0, 0, SDL_SCANCODE_SPACE);
                     kui_nes_zapper_set(p, 0, 0);
                   }});
  for (const StoreCase &c : cases) {
    SCOPED_TRACE(c.tag);
    ASSERT_EQ(mkfifo(c.file, 0600), 0);
    testkit::CapturedOutput captured(testkit::kStderr);
    c.load(c.file);
    c.change(c.file);
    const std::vector<std::string> err = lines_of(captured.err());
    EXPECT_TRUE(is_fifo(c.file)) << "replaced";
    EXPECT_FALSE(err.empty());
    for (const std::string &line : err) EXPECT_EQ(line, std::string(c.tag) + " " + c.file + " cannot be read; it is left as it is");
  }
}

STORE_TEST(StoreFiles, APadStoreThatCouldNotReadItsFileNeverWritesIt) {
  // The file comes back readable after the load: the store still holds only
  // defaults, so it must not write them over the file.
  ASSERT_EQ(mkfifo("input.ini", 0600), 0);
  testkit::CapturedOutput captured(testkit::kStderr);
  kui_psx_pad_binds_known_count("input.ini");
  unlink("input.ini");
  write_text("input.ini", "[gamepads]\n0a = Mine\n[mapping]\nls_up = lefty-\n");
  kui_psx_pad_binds_remember("input.ini", "0b", "Other", 1);
  captured.err();
  EXPECT_EQ(slurp("input.ini"), "[gamepads]\n0a = Mine\n[mapping]\nls_up = lefty-\n");
  kui_psx_pad_binds_init("input.ini");
  char name[64];
  kui_psx_pad_binds_name("input.ini", "0a", name, sizeof(name));
  EXPECT_STREQ(name, "Mine") << "a new load reads it again";
}

// What a store holds after a load, as numbers.
using Keys = std::vector<int>;

// A line of exactly `width` characters: the text, then blanks.
std::string padded(const std::string &text, size_t width) { return text + std::string(width - text.size(), ' '); }

// Lines every reader must take as its writer does: carriage returns at a
// line's end (more than one of them too), lines longer than any old line
// buffer, and a header too long for one.
std::string hazards(const std::string &section, const std::string &key_line) {
  return "[" + section + "]\r\n" + padded(key_line, 255) + "\r\r\n# " + std::string(300, 'c') + "\r\n" +
         padded(key_line, 300) + "\n";
}

struct ReloadCase {
  const char *tag, *file;
  std::string text;
  std::function<Keys(const char *path)> load;  // initialises the store from the file and reads it all
};

std::vector<ReloadCase> reload_cases() {
  return {
      {"[nes_binds]", "keybinds.ini",
       // A long header inside [camera], and player 1's A on Left Shift in
       // a line of 255 characters ending in two carriage returns.
       "[player1]\n" + padded("a = Left Shift", 255) + "\r\r\n[camera]\nzoom_in = X\n[" + std::string(300, 'h') +
           "]\nzoom_out = Y\n" + hazards("player2", "b = Space"),
       [](const char *p) {
         kui_nes_binds_init(p);
         Keys k;
         for (int pl = 0; pl < 4; pl++)
           for (int b = 0; b < 8; b++) k.push_back(kui_nes_binds_get(p, pl, b));
         for (int a = 0; a < kNesCameraActions; a++) k.push_back(kui_nes_camera_bind_get(p, a));
         return k;
       }},
      {"[psx_binds]", "keybinds.ini", hazards("player1", "cross = Space, Q") + hazards("player2", "circle = Left Shift"),
       [](const char *p) {
         kui_psx_binds_init(p);
         Keys k;
         for (int pl = 0; pl < kPsxKbPlayers; pl++)
           for (int i = 0; i < kPsxKbInputs; i++)
             for (int slot = 0; slot < 2; slot++) k.push_back(kui_psx_binds_get_slot(p, pl, i, slot));
         return k;
       }},
      {"[n64_binds]", "input.cfg", hazards("x", "kb.A.0=key:44") + padded("kb.B.1=key:225", 255) + "\r\r\n",
       [](const char *p) {
         kui_n64_binds_init(p);
         Keys k;
         for (int d = 0; d < 2; d++)
           for (int i = 0; i < kN64Inputs; i++)
             for (int slot = 0; slot < 2; slot++) {
               int type = 0, code = 0;
               kui_n64_binds_get(p, d, i, slot, &type, &code);
               k.push_back(type);
               k.push_back(code);
             }
         return k;
       }},
      {"[genesis_binds]", "settings.ini", hazards("input.p1", "key.a = 44") + hazards("input.p2", "pad.b = button:3"),
       [](const char *p) {
         kui_genesis_binds_init(p);
         Keys k;
         for (int pl = 0; pl < kGenesisPlayers; pl++)
           for (int b = 0; b < kGenesisButtons; b++) {
             int kind = 0, code = 0, sign = 0;
             kui_genesis_binds_get_pad(p, pl, b, &kind, &code, &sign);
             k.insert(k.end(), {kui_genesis_binds_get_key(p, pl, b), kind, code, sign});
           }
         return k;
       }},
      {"[gb_binds]", "runtime_prefs.ini", hazards("x", "keyboard.a.0=key:44") + padded("keyboard.b.1=key:225", 255) + "\r\r\n",
       [](const char *p) {
         kui_gb_binds_init(p);
         Keys k;
         for (int b = 0; b < kGbButtons; b++)
           for (int slot = 0; slot < 2; slot++) k.push_back(kui_gb_binds_get_slot(p, b, slot));
         return k;
       }},
  };
}

// Every store reads its lines as its writer writes them: a second start
// reads the same keys as the first and changes nothing in the file, and the
// long lines and carriage returns above count from the first start on.
STORE_TEST(StoreFiles, ASecondLoadReadsTheSameKeysAndChangesNothing) {
  for (const ReloadCase &c : reload_cases()) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(write_text(c.file, c.text));
    const Keys first = c.load(c.file);
    const std::string once = slurp(c.file);
    EXPECT_EQ(c.load(c.file), first) << "a second load reads other keys";
    EXPECT_EQ(slurp(c.file), once) << "a second load changed the file";
    remove(c.file);
  }
}

STORE_TEST(NesBinds, LongLinesAndCarriageReturnsCountFromTheFirstStart) {
  const std::string text = reload_cases()[0].text;
  ASSERT_TRUE(write_text("keybinds.ini", text));
  kui_nes_binds_init("keybinds.ini");
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 0, 4), SDL_SCANCODE_LSHIFT) << "player 1's A";
  EXPECT_EQ(kui_nes_binds_get("keybinds.ini", 1, 5), SDL_SCANCODE_SPACE) << "player 2's B, in a 300-character line";
  EXPECT_EQ(kui_nes_camera_bind_get("keybinds.ini", 6), SDL_SCANCODE_X) << "zoom_in";
  // The long header ends [camera] for the reader as for the writer: zoom_out
  // after it is not a camera key, and the first start writes the default
  // into [camera].
  EXPECT_EQ(kui_nes_camera_bind_get("keybinds.ini", 7), SDL_SCANCODE_KP_MINUS) << "zoom_out";
  const std::string now = slurp("keybinds.ini");
  const size_t camera = now.find("[camera]"), header = now.find("[hhh");
  const size_t zoom_out = now.find("zoom_out = Keypad -");
  EXPECT_TRUE(camera < zoom_out && zoom_out < header) << now;
}

}  // namespace
