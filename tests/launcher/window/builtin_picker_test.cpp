// Picker requests and the built-in file browser: request building, where
// the browser starts, its listing and filter, and the confirm rules of its
// three modes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/window/launcher_pick.h"
#include "platform/platform.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;

// The browser keeps its state in the global g_picker: open() installs a request, the tests then
// edit fields of g_picker or call the row, up and confirm functions, and the completion notes what
// came back in calls_ and result_. That state outlives a test, so SetUp and TearDown both finish
// whatever request is open and reset the window double. Files and folders are made for real under
// dir_, because most rules depend on what exists on disk.
class BuiltinPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builtin_picker_finish(nullptr);
    windowdouble::reset();
  }
  void TearDown() override {
    // The completion made by open() captures this, so the request has to be finished while the
    // fixture still exists.
    builtin_picker_finish(nullptr);
    windowdouble::reset();
  }
  std::string touch(const std::string &rel) {
    const std::string p = dir_.file(rel);
    // EXPECT, not ASSERT: gtest's fatal checks return without a value, which a function returning
    // a string does not allow.
    EXPECT_TRUE(testkit::write_text(p, "x"));
    return p;
  }
  std::string folder(const std::string &rel) {
    const std::string p = dir_.file(rel);
    // mkdir makes one level and fails on an existing folder, so a parent comes first:
    // folder("roms") before touch("roms/game.sfc").
    EXPECT_EQ(mkdir(p.c_str(), 0755), 0);
    return p;
  }
  // Opens the browser with a completion that records its argument.
  void open(int mode, std::vector<std::string> patterns = {}, const std::string &start = "",
            LauncherModel *model = nullptr) {
    PickRequest r;
    // The mode picks the confirm rules: 0 opens an existing file, 1 saves a file, 2 chooses a
    // folder.
    r.mode = mode;
    r.patterns = std::move(patterns);
    r.start_path = start;
    r.on_done = [this](const char *path) {
      calls_++;
      // A null path is stored as "(null)", so a cancel can be told from an empty path.
      result_ = path ? path : "(null)";
    };
    open_builtin_picker(model, std::move(r));
  }
  // Lists dir with the patterns of the request opened last, since builtin_picker_list takes none
  // itself; call open() first when the filter matters. Folders get a "[d]" prefix.
  std::vector<std::string> names(const char *dir, int mode) {
    std::vector<std::string> out;
    for (const PickerEntry &e : builtin_picker_list(dir, mode, nullptr))
      out.push_back((e.is_dir ? "[d]" : "") + e.path.substr(e.path.find_last_of('/') + 1));
    return out;
  }
  testkit::TempDir dir_;
  // Counts over the whole test, not per request: a later open() resets neither this nor result_.
  int calls_ = 0;
  std::string result_;
};

// A pattern without a star must equal the whole name: "rom.cfg" takes ROM.CFG but not "my
// rom.cfg". "*.*" also takes a name without a dot, and an empty pattern or an empty list takes
// everything. The last row shows that an extension in a folder's name does not count.
TEST_F(BuiltinPickerTest, PatternsMatchTheFileNameWithoutCase) {
  struct Case {
    std::vector<std::string> patterns;
    const char *path;
    bool ok;
  } cases[] = {
      {{"*.sfc"}, "/roms/GAME.SFC", true},
      {{"*.sfc"}, "/roms/game.sfc.bak", false},
      {{"*.sfc", "*.smc"}, "C:\\roms\\game.smc", true},
      {{"rom.cfg"}, "/x/ROM.CFG", true},
      {{"rom.cfg"}, "/x/my rom.cfg", false},
      {{"*"}, "/x/anything", true},
      {{"*.*"}, "/x/noext", true},
      {{""}, "/x/anything", true},
      {{}, "/x/anything", true},
      {{"*.sfc"}, "/x.sfc/readme", false},
  };
  for (const Case &c : cases) {
    // builtin_picker_matches reads the patterns of the open request, so each case opens a new one,
    // which replaces the last.
    open(0, c.patterns);
    EXPECT_EQ(builtin_picker_matches(c.path), c.ok) << c.path;
  }
}

TEST_F(BuiltinPickerTest, TheBrowserStartsAtTheRequestTheRomOrTheProgramsFolder) {
  const std::string roms = folder("roms");
  const std::string rom = touch("roms/game.sfc");
  auto m = new_model();
  lm_copy_text(m->rom_path, sizeof(m->rom_path), rom.c_str());
  // HOME points at a folder that exists, so a browser falling back to it would show dir_ and fail
  // the checks below.
  testkit::ScopedEnv home("HOME", dir_.path().c_str());
  // Must be unset for the first steps: the end of the test shows that this variable takes the
  // place of the program's own folder.
  testkit::ScopedEnv appimage("KORVEX_APPIMAGE_PATH", nullptr);

  open(0, {}, "", m.get());  // no start path: the selected ROM
  EXPECT_STREQ(g_picker.folder, roms.c_str());
  EXPECT_STREQ(g_picker.name, rom.c_str());
  EXPECT_TRUE(g_picker.focus_name);
  EXPECT_STREQ(g_picker.title, "Select file");

  open(2, {}, rom, m.get());  // a file start path in folder mode: its folder, no name
  EXPECT_STREQ(g_picker.folder, roms.c_str());
  EXPECT_STREQ(g_picker.name, "");
  EXPECT_STREQ(g_picker.title, "Select folder");

  // A missing start path and no ROM: the program's own folder, not HOME.
  char exe[1024];
  ASSERT_TRUE(plat_exe_path(exe, sizeof(exe)));
  const std::string program = std::string(exe).substr(0, std::string(exe).find_last_of('/'));
  // The parent of gone.sfc does exist, yet it is not opened: a missing start path is dropped
  // whole, not cut back to its folder.
  open(1, {}, dir_.file("gone.sfc"));
  EXPECT_STREQ(g_picker.folder, program.c_str());
  EXPECT_STREQ(g_picker.title, "Save file");
  open(0);
  EXPECT_STREQ(g_picker.folder, program.c_str());
  EXPECT_EQ(std::string(g_picker.name), program + "/") << "the name field starts in the folder shown";

  // No such AppImage file is made; only its folder exists, and that is enough for the browser to
  // start there.
  testkit::ScopedEnv app("KORVEX_APPIMAGE_PATH", (roms + "/Brindlewick.AppImage").c_str());
  open(0);
  EXPECT_STREQ(g_picker.folder, roms.c_str()) << "the folder holding the AppImage";
}

TEST_F(BuiltinPickerTest, TheNameFieldFollowsTheFolderAndRowsActOnADoubleClickOrKey) {
  const std::string sub = folder("sub");
  const std::string rom = touch("sub/game.sfc");
  open(0, {"*.sfc"}, dir_.path());
  EXPECT_EQ(std::string(g_picker.name), dir_.path() + "/");

  // A single click on a folder row only marks it.
  builtin_picker_row(PickerEntry{sub, true}, false, false);
  EXPECT_STREQ(g_picker.folder, dir_.path().c_str());
  EXPECT_EQ(g_picker.marked_folder, sub);
  // A double click (or Enter) opens it, and the name field follows.
  builtin_picker_row(PickerEntry{sub, true}, true, false);
  EXPECT_STREQ(g_picker.folder, sub.c_str());
  EXPECT_EQ(std::string(g_picker.name), sub + "/");
  // The mark named a row of the folder just left, so entering a folder clears it.
  EXPECT_EQ(g_picker.marked_folder, "");
  // A single click on a file fills in its path; activating it chooses it.
  builtin_picker_row(PickerEntry{rom, false}, false, false);
  EXPECT_STREQ(g_picker.name, rom.c_str());
  EXPECT_EQ(calls_, 0);
  builtin_picker_up();
  EXPECT_EQ(std::string(g_picker.name), dir_.path() + "/");
  // The browser shows dir_ again while rom lies in sub, so the chosen path comes from the entry
  // itself and not from the folder shown.
  builtin_picker_row(PickerEntry{rom, false}, true, false);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(result_, rom);
  EXPECT_FALSE(g_picker.open);

  // Saving keeps the bare name typed when the folder changes.
  open(1, {}, dir_.path());
  // A bare name has no folder part that could go stale. Confirm joins it to the new folder, and
  // because sub holds no card.mcr, one confirm is enough.
  snprintf(g_picker.name, sizeof(g_picker.name), "%s", "card.mcr");
  builtin_picker_enter_folder(sub);
  EXPECT_STREQ(g_picker.name, "card.mcr");
  builtin_picker_confirm(false);
  EXPECT_EQ(result_, sub + "/card.mcr");
}

// The order ignores case: "alp.sfc" comes before "Alpha.sfc" because '.' sorts before 'h', while
// plain byte order would put the capital A first.
TEST_F(BuiltinPickerTest, ListingPutsFoldersFirstAndFiltersFiles) {
  folder("b_dir");
  folder(".hidden_dir");
  touch("Alpha.sfc");
  touch("alp.sfc");
  touch("beta.SMC");
  touch("notes.txt");
  touch(".hidden.sfc");
  // The name matches "*.sfc", but the link's target is missing, so the entry must not be listed.
  // The link to b_dir below is followed and counts as a folder.
  ASSERT_EQ(symlink(dir_.file("missing").c_str(), dir_.file("broken.sfc").c_str()), 0);
  ASSERT_EQ(symlink(dir_.file("b_dir").c_str(), dir_.file("link_dir").c_str()), 0);
  open(0, {"*.sfc", "*.smc"});
  // Hidden entries come after all the others.
  EXPECT_EQ(names(dir_.path().c_str(), 0),
            (std::vector<std::string>{"[d]b_dir", "[d]link_dir", "alp.sfc", "Alpha.sfc", "beta.SMC", "[d].hidden_dir",
                                      ".hidden.sfc"}));
  // Folder mode lists no files, not even those that match the patterns.
  EXPECT_EQ(names(dir_.path().c_str(), 2), (std::vector<std::string>{"[d]b_dir", "[d]link_dir", "[d].hidden_dir"}));
  bool unreadable = false;
  // An empty list alone could also mean an empty folder; the flag tells that the folder could not
  // be read.
  EXPECT_TRUE(builtin_picker_list(dir_.file("nowhere").c_str(), 0, &unreadable).empty());
  EXPECT_TRUE(unreadable);
  EXPECT_TRUE(builtin_picker_list(dir_.file("notes.txt").c_str(), 0, &unreadable).empty());
  EXPECT_TRUE(unreadable) << "a file is not a folder";
}

TEST_F(BuiltinPickerTest, ConfirmFollowsTheModeRules) {
  const std::string sub = folder("saves");
  const std::string rom = touch("game.sfc");
  touch("saves/card.mcr");

  // Open: an existing matching file, typed exactly.
  open(0, {"*.sfc"});
  // open() sets no filter description, so it is written straight into the state. The refusal names
  // it when there is one and uses a general text otherwise.
  g_picker.filter_desc = "SNES ROM";
  snprintf(g_picker.name, sizeof(g_picker.name), "%s", dir_.file("notes.txt").c_str());
  builtin_picker_confirm(false);
  EXPECT_STREQ(g_picker.message, "Select an existing file matching: SNES ROM");
  g_picker.filter_desc.clear();
  builtin_picker_confirm(false);
  EXPECT_STREQ(g_picker.message, "Select an existing file of the right type.");
  EXPECT_EQ(calls_, 0);
  snprintf(g_picker.name, sizeof(g_picker.name), "%s", rom.c_str());
  builtin_picker_confirm(false);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(result_, rom);
  EXPECT_FALSE(g_picker.open);

  // Save: a bare name goes into the folder; an existing file needs a second
  // confirm.
  open(1, {}, sub);
  builtin_picker_confirm(false);
  EXPECT_STREQ(g_picker.message, "Type a file name to save as.");
  // Unlike a bare name, this one has a folder part, and that folder must already exist.
  snprintf(g_picker.name, sizeof(g_picker.name), "nowhere/x.mcr");
  builtin_picker_confirm(false);
  EXPECT_STREQ(g_picker.message, "That folder does not exist.");
  snprintf(g_picker.name, sizeof(g_picker.name), "card.mcr");
  builtin_picker_confirm(false);
  EXPECT_STREQ(g_picker.message, "That file already exists. Press Overwrite to replace it.");
  // The first confirm on an existing file only arms the overwrite, and calls_ stays at 1. The
  // second, with the name unchanged, delivers the path.
  EXPECT_TRUE(g_picker.overwrite_armed);
  EXPECT_EQ(calls_, 1);
  builtin_picker_confirm(false);
  EXPECT_EQ(calls_, 2);
  EXPECT_EQ(result_, sub + "/card.mcr");
  open(1, {}, sub);
  snprintf(g_picker.name, sizeof(g_picker.name), "new.mcr");
  builtin_picker_confirm(false);
  EXPECT_EQ(result_, sub + "/new.mcr");

  // Folder: the folder field.
  open(2, {}, sub);
  // In folder mode confirm checks the folder field and not the name, so the test writes there as a
  // user typing would.
  snprintf(g_picker.folder, sizeof(g_picker.folder), "%s", dir_.file("nowhere").c_str());
  builtin_picker_confirm(false);
  EXPECT_STREQ(g_picker.message, "Open an existing folder first.");
  snprintf(g_picker.folder, sizeof(g_picker.folder), "%s", sub.c_str());
  builtin_picker_confirm(false);
  EXPECT_EQ(result_, sub);
  // Four accepted confirms: game.sfc, card.mcr, new.mcr and the folder. The refused ones add
  // nothing.
  EXPECT_EQ(calls_, 4);
}

TEST_F(BuiltinPickerTest, UpGoesToTheParentAndStopsAtTheRoot) {
  open(0, {}, folder("a"));
  builtin_picker_up();
  EXPECT_STREQ(g_picker.folder, dir_.path().c_str());
  snprintf(g_picker.folder, sizeof(g_picker.folder), "/");
  snprintf(g_picker.name, sizeof(g_picker.name), "x");
  snprintf(g_picker.message, sizeof(g_picker.message), "old");
  builtin_picker_up();
  EXPECT_STREQ(g_picker.folder, "/");
  EXPECT_STREQ(g_picker.name, "/") << "at a root only the fields follow";
  EXPECT_STREQ(g_picker.message, "");
  // Without a slash there is no parent to go to, so folder and name both stay, unlike at the root,
  // where the name is reset.
  snprintf(g_picker.folder, sizeof(g_picker.folder), "relative");
  snprintf(g_picker.name, sizeof(g_picker.name), "x");
  builtin_picker_up();
  EXPECT_STREQ(g_picker.folder, "relative");
  EXPECT_STREQ(g_picker.name, "x") << "a single relative name changes nothing";
}

TEST_F(BuiltinPickerTest, ASecondRequestReplacesTheFirstWithoutCallingIt) {
  open(0);
  int first = 0;
  PickRequest r;
  r.on_done = [&first](const char *) { first++; };
  open_builtin_picker(nullptr, std::move(r));
  EXPECT_EQ(calls_, 0) << "the replaced completion is never called";
  // The completion holds a reference to the local first, so the request must be finished before
  // this test returns.
  builtin_picker_finish(nullptr);
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(g_picker.open);
  // A completion may start another browser.
  PickRequest chain;
  chain.on_done = [this](const char *) { open(2); };
  open_builtin_picker(nullptr, std::move(chain));
  // The completion opens a new browser from inside finish. For that one to be still open
  // afterwards, finish has to close the old request before it calls the completion, not after.
  builtin_picker_finish("x");
  EXPECT_TRUE(g_picker.open);
  EXPECT_EQ(g_picker.mode, 2);
}

TEST_F(BuiltinPickerTest, RomRequestsStartAtTheSelectedRomOrTheDiscHint) {
  const std::string rom = touch("game.sfc");
  const std::string hint = touch("hint.cue");
  auto m = new_model();
  // The null entry is skipped: a count of 3 gives two patterns.
  const char *const pats[] = {"*.sfc", nullptr, "*.smc"};
  testkit::ScopedEnv no_hint("KORVEX_DISC_HINT", nullptr);
  PickRequest r = rom_pick_request(m.get(), "", pats, 3, nullptr, false);
  EXPECT_EQ(r.title, "Select game file");
  EXPECT_EQ(r.patterns, (std::vector<std::string>{"*.sfc", "*.smc"}));
  EXPECT_EQ(r.start_path, "");
  EXPECT_EQ(rom_pick_request(m.get(), "T", nullptr, 0, "d", true).patterns.size(), 0u);
  {
    testkit::ScopedEnv h("KORVEX_DISC_HINT", hint.c_str());
    EXPECT_EQ(rom_pick_request(m.get(), "T", nullptr, 0, nullptr, false).start_path, hint);
    lm_copy_text(m->rom_path, sizeof(m->rom_path), rom.c_str());
    // With both present, the selected ROM wins over the hint. The path is cleared again below so
    // that the hint alone decides.
    EXPECT_EQ(rom_pick_request(m.get(), "T", nullptr, 0, nullptr, false).start_path, rom);
  }
  m->rom_path[0] = 0;
  testkit::ScopedEnv h("KORVEX_DISC_HINT", dir_.path().c_str());
  EXPECT_EQ(rom_pick_request(m.get(), "T", nullptr, 0, nullptr, false).start_path, "") << "a folder is no hint";

  // The desktop dialog never sees the start path, and a cancel calls the
  // completion once with null.
  windowdouble::g.picker_active = true;
  // Zero stands for a cancelled dialog here; the completion then gets null.
  windowdouble::g.pick_result = 0;
  lm_copy_text(m->rom_path, sizeof(m->rom_path), rom.c_str());
  PickRequest req = rom_pick_request(m.get(), "Select ROM", pats, 3, "SNES ROM", false);
  std::vector<std::string> got;
  req.on_done = [&got](const char *p) { got.push_back(p ? p : "(null)"); };
  ui_pick(m.get(), std::move(req));
  EXPECT_EQ(got, std::vector<std::string>{"(null)"});
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 1u);
  EXPECT_EQ(windowdouble::g.pick_calls[0].title, "Select ROM");
  // Folder and save requests reach their own dialogs; an empty title is
  // passed as none.
  ui_pick_folder(m.get(), "", nullptr);
  ui_pick_file(m.get(), nullptr, {"*.bin"}, nullptr, nullptr);
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 3u);
  EXPECT_EQ(windowdouble::g.pick_calls[1].kind, "folder");
  EXPECT_EQ(windowdouble::g.pick_calls[1].title, "(null)");
  EXPECT_EQ(windowdouble::g.pick_calls[2].patterns, std::vector<std::string>{"*.bin"});
  EXPECT_EQ(windowdouble::g.pick_calls[2].filter, "(null)");
}

}  // namespace
