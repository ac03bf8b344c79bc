// The launcher's frame drawn headless (gui_harness.h): the game panel's
// verdict, the media picker requests and their fallback, the footer's Play,
// the header navigation, the dashboard layout and the panel registry.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/pages/launcher_game_panel.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_widgets.h"
#include "platform/sha256.h"
#include "tests/launcher/gui_harness.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;
using guitest::Gui;

// The ellipsis as its three UTF-8 bytes, so the elide test can measure it and cut it off by byte
// count.
const std::string kEllipsis = "\xE2\x80\xA6";

// Fixture that gives each test a known good ROM, a bad one of the same size, a descriptor that
// accepts only the good one's digest, and a headless window to draw into.
class GuiTest : public ::testing::Test {
 protected:
  // The window double, the failure flag and the built-in browser are process-wide, so they are put
  // back here before each test; otherwise a dialog that failed in one test would still show its
  // note in the next. picker_active is set after the reset so that the reset cannot overwrite it.
  void SetUp() override {
    windowdouble::reset();
    windowdouble::g.picker_active = true;
    g_native_picker_failed = false;
    builtin_picker_finish(nullptr);
    // Both files have 4096 bytes and differ only in the pattern seed, 7 against 8. Size therefore
    // cannot tell them apart; only the digest can.
    good_ = put("good.sfc", pattern_bytes(4096, 7));
    bad_ = put("bad.sfc", pattern_bytes(4096, 8));
    // The same length and seed as good.sfc, so the digest in sha_[0] is that file's digest without
    // reading it back.
    const std::vector<uint8_t> payload = pattern_bytes(4096, 7);
    sha256_compute(payload.data(), payload.size(), sha_[0]);
    d_ = snes_descriptor();
    // The descriptor only points at sha_. The digests are a fixture member for that reason: they
    // must stay in place while a model may still check a ROM against them.
    d_.expected_sha256 = sha_;
    d_.expected_sha256_count = 1;
    settings_ = zero_settings();
  }
  // Repeats the cleanup because some tests end with the browser open or the failure flag set.
  void TearDown() override {
    builtin_picker_finish(nullptr);
    g_native_picker_failed = false;
    windowdouble::reset();
  }
  // Returns the full path, which the tests compare with model and browser fields. A failed write
  // is reported with EXPECT because the ASSERT macros return without a value and do not compile in
  // a function that returns a string.
  std::string put(const std::string &name, const std::vector<uint8_t> &bytes) {
    const std::string p = dir_.file(name);
    EXPECT_TRUE(testkit::write_file(p, bytes));
    return p;
  }
  // Settings and descriptor are passed by address, so a test that needs other values sets them on
  // the members before this call. A null guess means no ROM is suggested.
  std::unique_ptr<LauncherModel> model(const char *guess = nullptr) { return init_model(&settings_, &d_, guess); }
  // The closure keeps the raw model pointer and the fixture, so it must be run while the model is
  // alive. It draws nothing itself; the harness calls it for each frame it needs.
  std::function<void()> ui(LauncherModel *m, float width = 1100) {
    return [this, m, width] { draw_ui(m, &gui_.theme, width); };
  }

  testkit::TempDir dir_;
  std::string good_, bad_;
  // One row of 32 bytes, the length of a SHA-256 digest; the row count must agree with
  // expected_sha256_count.
  uint8_t sha_[1][32];
  LauncherHostDescriptor d_;
  HostSettings settings_;
  Gui gui_;
};

TEST_F(GuiTest, GamePanelShowsTheVerdictOfTheSelectedRom) {
  struct Case {
    const char *guess;
    const char *line;
    const char *file;
  } cases[] = {
      {nullptr, "No ROM loaded", "(none)"},
      {"bad", "ROM not recognized", "bad.sfc"},
      {"good", "ROM verified", "good.sfc"},
  };
  for (const Case &c : cases) {
    // The path is held in a named string because the model is given its c_str(). With no guess the
    // call passes a null pointer, not the empty string. The comparison goes through std::string so
    // that it compares text, not addresses.
    const std::string guess = c.guess ? (c.guess == std::string("good") ? good_ : bad_) : "";
    auto m = model(c.guess ? guess.c_str() : nullptr);
    gui_.frame(ui(m.get()));
    gui_.frame(ui(m.get()));
    EXPECT_TRUE(gui_.drew(c.line)) << c.line << "\n" << gui_.all();
    // The three verdicts exclude one another: for "bad", "ROM not recognized" must be drawn and
    // the other two must be absent. This also relies on the harness forgetting the texts of
    // earlier frames.
    for (const char *other : {"No ROM loaded", "ROM not recognized", "ROM verified"}) {
      if (strcmp(other, c.line) != 0) {
        EXPECT_FALSE(gui_.drew(other)) << c.line;
      }
    }
    EXPECT_TRUE(gui_.drew("Region"));
    EXPECT_TRUE(gui_.drew("USA"));
    EXPECT_TRUE(gui_.drew("File"));
    // The panel shows the bare file name although the model was given the full path.
    EXPECT_TRUE(gui_.drew(c.file)) << gui_.all();
    EXPECT_TRUE(gui_.drew("Browse For ROM"));
    EXPECT_TRUE(gui_.drew("Brindlewick"));
    EXPECT_TRUE(gui_.drew("SUPER NINTENDO"));
    EXPECT_TRUE(gui_.drew("Settings"));
    EXPECT_TRUE(gui_.drew("PLAY"));
    EXPECT_FALSE(gui_.drew_part("(built-in)")) << "desktop dialogs work: no built-in button";
  }
}

// The host's own check: "bad" files are refused with a reason.
int check_by_name(const char *path, char reason[256]) {
  // Searches the whole path, not just the file name. Returning 0 refuses the file and 1 passes it;
  // the reason is written only on a refusal. The sizes are fixed text, nothing is measured.
  if (strstr(path, "bad")) {
    snprintf(reason, 256, "%s", "ROM file size too small: 4096 bytes (expected 524,288).");
    return 0;
  }
  return 1;
}

TEST_F(GuiTest, WithoutDigestsTheVerdictNamesTheHostsChecksAndARefusalDisablesPlay) {
  // A local descriptor, so that the fixture's own keeps its digest for the last part of this test.
  LauncherHostDescriptor d = snes_descriptor();  // no digest
  d.check_media = check_by_name;
  // Passed: the checks that ran, and that no digest is configured.
  auto m = init_model(&settings_, &d, good_.c_str());
  gui_.frame(ui(m.get()));
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("ROM size and header OK")) << gui_.all();
  EXPECT_TRUE(gui_.drew("No digest configured in this build"));
  EXPECT_FALSE(gui_.drew("ROM not recognized"));
  // Without a digest to match, passing the host's check is enough to make the ROM launchable.
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);

  // Refused: the host's reason in the panel and on Play, which stays off.
  launcher_model_set_rom(m.get(), bad_.c_str());
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("ROM file size too small: 4096 bytes (expected 524,288).")) << gui_.all();
  EXPECT_FALSE(gui_.drew("ROM size and header OK"));
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
  // The position is taken once and used for both the hover and the click, so the button must stay
  // in the same place between them.
  const ImVec2 play = gui_.where("PLAY");
  gui_.hover(play, ui(m.get()));
  // Counting is needed because the panel already draws the reason before the hover. One copy would
  // mean Play has no tooltip; two means both places show it.
  EXPECT_EQ(std::count_if(gui_.texts.begin(), gui_.texts.end(),
                          [](const guitest::DrawnText &t) {
                            return t.text == "ROM file size too small: 4096 bytes (expected 524,288).";
                          }),
            2)
      << "the panel and Play's tooltip\n"
      << gui_.all();
  gui_.click(play, ui(m.get()));
  EXPECT_EQ(m->action, kActionNone);

  // With digests configured a refused file shows the reason too, not
  // "not recognized".
  d_.check_media = check_by_name;
  // bad.sfc fails both tests here, the host's check and the digest, so this fixes which of the two
  // messages wins.
  auto k = model(bad_.c_str());
  gui_.frame(ui(k.get()));
  EXPECT_TRUE(gui_.drew("ROM file size too small: 4096 bytes (expected 524,288).")) << gui_.all();
  EXPECT_FALSE(gui_.drew("ROM not recognized"));
}

// The host's check that the file opens, in the host's words.
int check_opens(const char *path, char reason[256]) {
  // Being able to open the file for reading is the whole check; its content is not looked at.
  FILE *f = fopen(path, "rb");
  if (!f) {
    // The text is cut to 255 characters. The prefix takes 22, leaving 233 for the path; the test
    // compares against the uncut text, so its temporary path has to stay below that.
    snprintf(reason, 256, "Cannot open ROM file: %s", path);
    return 0;
  }
  fclose(f);
  return 1;
}

// A file the player named (on the command line) that cannot be opened is
// what the card shows, with the host's reason, and Play stays off: the
// remembered ROM does not take its place. A guess the player did not name
// still gives way to the remembered ROM.
TEST_F(GuiTest, ANamedFileThatCannotBeOpenedIsShownWithItsReason) {
  // rom.cfg is named without a folder, so the working directory must be the temporary one before
  // the file is written and while models are created and committed.
  testkit::ScopedCwd in(dir_.path());
  ASSERT_TRUE(testkit::write_text("rom.cfg", good_ + "\n"));
  LauncherHostDescriptor d = snes_descriptor();
  d.check_media = check_opens;
  const std::string missing = dir_.file("missing.sfc");
  const std::string reason = "Cannot open ROM file: " + missing;
  // Both passes suggest the same missing file and differ only in rom_guess_named. With 1 the
  // missing file and its reason are shown and Play is off; with 0 good.sfc from rom.cfg is shown
  // and can be launched.
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "not named");
    d.rom_guess_named = named ? 1 : 0;
    auto m = init_model(&settings_, &d, missing.c_str());
    gui_.frame(ui(m.get()));
    gui_.frame(ui(m.get()));
    EXPECT_EQ(gui_.drew("missing.sfc"), named) << gui_.all();
    EXPECT_EQ(gui_.drew(reason), named);
    EXPECT_EQ(gui_.drew("good.sfc"), !named);
    EXPECT_EQ(launcher_model_can_launch(m.get()), named ? 0 : 1);
    // In the other pass Play is enabled and there is no refusal to show, so the tooltip and click
    // checks apply only to the named file.
    if (!named) continue;
    const ImVec2 play = gui_.where("PLAY");
    gui_.hover(play, ui(m.get()));
    EXPECT_TRUE(std::count_if(gui_.texts.begin(), gui_.texts.end(),
                              [&](const guitest::DrawnText &t) { return t.text == reason; }) == 2)
        << "the card and Play's tooltip\n"
        << gui_.all();
    gui_.click(play, ui(m.get()));
    EXPECT_EQ(m->action, kActionNone);
    // Committing while the refused file is selected must not write it to rom.cfg. The second pass
    // depends on this too, since it reads the same file to find good.sfc.
    launcher_model_commit(m.get(), nullptr);
    EXPECT_EQ(testkit::read_text("rom.cfg"), good_ + "\n") << "the remembered ROM stays remembered";
  }
}

TEST_F(GuiTest, BuiltInBrowserRowsOpenOnADoubleClickAndEnterInTheNameFieldChooses) {
  ASSERT_EQ(mkdir(dir_.file("roms").c_str(), 0755), 0);
  const std::string rom = put("roms/game.sfc", pattern_bytes(4096, 7));
  auto m = model();
  // The request is built as for the real button, then given its own start folder and callback, so
  // the choice lands in a list instead of the model.
  PickRequest r = rom_pick_request(m.get(), "Select ROM", nullptr, 0, nullptr, false);
  r.start_path = dir_.path();
  std::vector<std::string> got;
  // Null is recorded as "(null)", so an unexpected cancel would show up as an entry. The list is
  // captured by reference and must outlive the open request.
  r.on_done = [&got](const char *p) { got.push_back(p ? p : "(null)"); };
  open_builtin_picker(m.get(), std::move(r));
  // Clicks further apart than the double-click time (0.3 s of 1/60 s
  // frames) stay single.
  const auto pause = [&] {
    // 24 frames at 1/60 s make 0.4 s, safely past the 0.3 s limit; 18 frames would be exactly on
    // it. The first call also draws the browser, so that its rows can be found.
    for (int i = 0; i < 24; i++) gui_.frame(ui(m.get()));
  };
  pause();

  // One click marks the folder; a double click opens it, and the name
  // field follows.
  gui_.click(gui_.where("[Folder] roms"), ui(m.get()));
  // Still the starting folder: a single click must not navigate.
  EXPECT_STREQ(g_picker.folder, dir_.path().c_str());
  pause();
  gui_.double_click(gui_.where("[Folder] roms"), ui(m.get()));
  EXPECT_EQ(std::string(g_picker.folder), dir_.file("roms"));
  // A folder in the name field ends in a slash, a file does not.
  EXPECT_EQ(std::string(g_picker.name), dir_.file("roms") + "/");
  pause();

  // One click on the file fills the field; Enter in the field chooses it.
  gui_.click(gui_.where("game.sfc"), ui(m.get()));
  // The row shows only "game.sfc", but the field receives the full path. Nothing has been reported
  // to the callback yet.
  EXPECT_EQ(std::string(g_picker.name), rom);
  EXPECT_TRUE(got.empty());
  pause();
  // The field is found by the text it holds. The full path appears there and not in the row, so
  // the two cannot be confused.
  gui_.click(gui_.where(rom), ui(m.get()));  // into the name field
  // Stops the test if the click missed the field, since Enter would then not reach it and the
  // later failures would mislead.
  ASSERT_TRUE(ImGui::IsAnyItemActive());
  gui_.key(ImGuiKey_Enter, ui(m.get()));
  // Comparing the whole list also proves that the callback ran exactly once.
  EXPECT_EQ(got, std::vector<std::string>{rom});
  EXPECT_FALSE(g_picker.open);

  // A double click on a file chooses it at once.
  PickRequest again = rom_pick_request(m.get(), "Select ROM", nullptr, 0, nullptr, false);
  again.start_path = dir_.file("roms");
  again.on_done = [&got](const char *p) { got.push_back(p ? p : "(null)"); };
  open_builtin_picker(m.get(), std::move(again));
  pause();
  gui_.double_click(gui_.where("game.sfc"), ui(m.get()));
  // Exactly one more entry: the first click of the pair only marks the file, and the double click
  // reports it once.
  EXPECT_EQ(got, (std::vector<std::string>{rom, rom}));
  EXPECT_FALSE(g_picker.open);
}

TEST_F(GuiTest, BrowseForRomAsksTheDesktopDialogAndTakesItsAnswer) {
  auto m = model();
  gui_.frame(ui(m.get()));
  // The double's answers are 0 for a cancel, 1 for a chosen file taken from pick_answer, and -1
  // for a dialog that could not run.
  windowdouble::g.pick_result = 0;  // cancelled
  gui_.click(gui_.where("Browse For ROM"), ui(m.get()));
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 1u);
  // Use this reference only before the next request, because recording another call may move the
  // stored ones.
  const windowdouble::PickCall &call = windowdouble::g.pick_calls[0];
  EXPECT_EQ(call.kind, "file");
  EXPECT_EQ(call.title, "Select ROM");
  EXPECT_EQ(call.patterns, (std::vector<std::string>{"*.sfc", "*.smc", "*.fig", "*.swc"}));
  EXPECT_EQ(call.filter, "SNES ROM (.sfc .smc .fig .swc)");
  EXPECT_FALSE(m->media_selected) << "a cancel selects nothing";

  windowdouble::g.pick_result = 1;
  windowdouble::g.pick_answer = good_;
  gui_.click(gui_.where("Browse For ROM"), ui(m.get()));
  EXPECT_STREQ(m->rom_path, good_.c_str());
  // The path is already set after the click; this further frame draws the panel with its new
  // verdict.
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("ROM verified")) << gui_.all();
  EXPECT_FALSE(g_picker.open);
  EXPECT_FALSE(g_native_picker_failed);
}

TEST_F(GuiTest, ADialogThatCannotRunHandsTheRequestToTheBuiltInBrowser) {
  auto m = model();
  gui_.frame(ui(m.get()));
  // Unlike a cancel, this result must set the failure flag and pass the same request, title and
  // filter included, to the built-in browser.
  windowdouble::g.pick_result = -1;
  gui_.click(gui_.where("Browse For ROM"), ui(m.get()));
  EXPECT_EQ(windowdouble::g.pick_calls.size(), 1u);
  EXPECT_TRUE(g_native_picker_failed);
  ASSERT_TRUE(g_picker.open);
  EXPECT_STREQ(g_picker.title, "Select ROM");
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("The desktop file picker could not run.")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Browse For ROM (built-in)"));
  EXPECT_TRUE(gui_.drew("Built-in browser (no desktop file-picker service required)"));
  EXPECT_TRUE(gui_.drew("Showing: SNES ROM (.sfc .smc .fig .swc)"));
  EXPECT_TRUE(gui_.drew("Use selected file"));

  // Cancel closes it; the note and the built-in button stay, and the next
  // request still tries the desktop dialog first.
  gui_.click(gui_.where("Cancel"), ui(m.get()));
  EXPECT_FALSE(g_picker.open);
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("The desktop file picker could not run."));
  // A cancel now, so the desktop dialog is asked a second time but the browser must stay closed
  // even though the failure flag is still set.
  windowdouble::g.pick_result = 0;
  gui_.click(gui_.where("Browse For ROM"), ui(m.get()));
  EXPECT_EQ(windowdouble::g.pick_calls.size(), 2u);
  EXPECT_FALSE(g_picker.open);

  // The built-in button opens the browser directly, in the selected ROM's
  // folder, and a file chosen there is selected.
  launcher_model_set_rom(m.get(), bad_.c_str());
  gui_.frame(ui(m.get()));
  gui_.click(gui_.where("Browse For ROM (built-in)"), ui(m.get()));
  // Still two calls: the built-in button does not ask the desktop dialog at all.
  EXPECT_EQ(windowdouble::g.pick_calls.size(), 2u);
  ASSERT_TRUE(g_picker.open);
  // Folder and name both come from the selected ROM, bad.sfc, although that ROM failed its digest
  // check.
  EXPECT_EQ(std::string(g_picker.folder), dir_.path());
  EXPECT_STREQ(g_picker.name, bad_.c_str());
  gui_.frame(ui(m.get()));
  gui_.click(gui_.where("good.sfc"), ui(m.get()));
  // Clicking a row only fills the field; the model changes when "Use selected file" is pressed.
  EXPECT_STREQ(g_picker.name, good_.c_str());
  gui_.click(gui_.where("Use selected file"), ui(m.get()));
  EXPECT_FALSE(g_picker.open);
  EXPECT_STREQ(m->rom_path, good_.c_str());
}

TEST_F(GuiTest, WithoutADesktopDialogTheBrowserOpensAtOnce) {
  // Set before the first frame, because the note about the absent dialog is expected in that
  // frame. Here the browser opens without a failed attempt, so the failure flag stays clear.
  windowdouble::g.picker_available = false;
  auto m = model();
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("No desktop file picker (zenity/kdialog) found.")) << gui_.all();
  gui_.click(gui_.where("Browse For ROM"), ui(m.get()));
  EXPECT_TRUE(windowdouble::g.pick_calls.empty());
  EXPECT_TRUE(g_picker.open);
  EXPECT_FALSE(g_native_picker_failed) << "no dialog was tried";
}

TEST_F(GuiTest, PlayNeedsALaunchableRom) {
  auto m = model();
  gui_.frame(ui(m.get()));
  // Found once and reused while the ROM changes from none to bad to good. Only the good one may
  // turn the click into an action.
  const ImVec2 play = gui_.where("PLAY");
  gui_.hover(play, ui(m.get()));
  EXPECT_TRUE(gui_.drew("Select a valid ROM first")) << gui_.all();
  gui_.click(play, ui(m.get()));
  EXPECT_EQ(m->action, kActionNone);

  launcher_model_set_rom(m.get(), bad_.c_str());
  gui_.click(play, ui(m.get()));
  EXPECT_EQ(m->action, kActionNone) << "a ROM whose digest does not match cannot be launched";

  launcher_model_set_rom(m.get(), good_.c_str());
  gui_.hover(play, ui(m.get()));
  EXPECT_FALSE(gui_.drew("Select a valid ROM first"));
  gui_.click(play, ui(m.get()));
  EXPECT_EQ(m->action, kActionPlay);
}

TEST_F(GuiTest, FooterFollowsTheViewAndResumeMode) {
  auto m = model(good_.c_str());
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("Skip launcher on boot"));
  gui_.click(gui_.where("Skip launcher on boot"), ui(m.get()));
  EXPECT_TRUE(m->skip_confirm_open) << "turning skip on asks first";
  // The click only opens the question; the setting itself stays 0 until the player confirms.
  EXPECT_EQ(m->settings.skip_launcher, 0);
  launcher_model_skip_cancel(m.get());  // the question is modal

  // Resume mode replaces PLAY with RESUME and offers quitting the game; the skip checkbox is gone
  // in this view.
  m->resume_mode = true;
  launcher_model_set_view(m.get(), kViewSettings);
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("RESUME"));
  EXPECT_FALSE(gui_.drew("PLAY"));
  EXPECT_FALSE(gui_.drew("Skip launcher on boot"));
  gui_.click(gui_.where("QUIT GAME"), ui(m.get()));
  EXPECT_EQ(m->action, kActionQuit);

  m->action = kActionNone;
  launcher_model_set_view(m.get(), kViewNetplayMode);
  gui_.frame(ui(m.get()));
  EXPECT_FALSE(gui_.drew("RESUME")) << "no Play on the netplay mode page";
}

TEST_F(GuiTest, HeaderNavigationSwitchesViews) {
  auto m = model();
  gui_.frame(ui(m.get()));
  EXPECT_FALSE(gui_.drew("Credits"));
  EXPECT_FALSE(gui_.drew("Mods"));
  EXPECT_FALSE(gui_.drew("Assist Tools"));
  gui_.click(gui_.where("Settings"), ui(m.get()));
  EXPECT_EQ(m->view, kViewSettings);
  gui_.frame(ui(m.get()));
  gui_.click(gui_.where("< Back"), ui(m.get()));
  EXPECT_EQ(m->view, kViewDashboard);

  // Back goes up one level, not straight home: the netplay and sign-in pages return to the netplay
  // mode page, the controller and credits pages to the dashboard.
  struct Case {
    int from, to;
  } backs[] = {{kViewController, kViewDashboard}, {kViewNetplay, kViewNetplayMode}, {kViewSignIn, kViewNetplayMode},
               {kViewCredits, kViewDashboard}};
  for (const Case &c : backs) {
    launcher_model_set_view(m.get(), c.from);
    gui_.frame(ui(m.get()));
    gui_.click(gui_.where("< Back"), ui(m.get()));
    EXPECT_EQ(m->view, c.to) << "from view " << c.from;
  }
  const char credits[] = "Made by people.";
  // The Credits entry depends on this text; the first frame, drawn without it, had none.
  m->credits_text = credits;
  launcher_model_set_view(m.get(), kViewDashboard);
  gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("Credits"));
}

TEST_F(GuiTest, DashboardPutsTheControllerColumnBesideTheGamePanelWhenWide) {
  auto m = model();
  const std::string panel_text = "Configure";
  for (int i = 0; i < 5; i++) gui_.frame(ui(m.get()));
  const ImVec2 file = gui_.where("Browse For ROM"), wide = gui_.where(panel_text);
  // In the wide layout "Configure" lies right of x = 400 and above the Browse button, which
  // together show that the columns stand side by side and not stacked.
  EXPECT_GT(wide.x, 400) << "controller column right of the 400-unit game column";
  EXPECT_LT(wide.y, file.y);

  Gui narrow(819, 1400);  // tall enough to show both panels unscrolled
  // Panels that size to their content settle within a few frames.
  for (int i = 0; i < 5; i++) narrow.frame([&] { draw_ui(m.get(), &narrow.theme, 819); });
  const ImVec2 below = narrow.where(panel_text), browse = narrow.where("Browse For ROM");
  EXPECT_LT(below.x, 100) << "one column";
  EXPECT_GT(below.y, browse.y) << "controller panel under the game panel";

  // A profile without a dashboard list: header and footer only.
  SystemProfile bare = *m->profile;
  // Works on a copy because the model only points at its profile; clearing the list in place would
  // change it for other users. The copy must live as long as frames are drawn from it.
  bare.dashboard_panels = nullptr;
  m->profile = &bare;
  gui_.frame(ui(m.get()));
  EXPECT_FALSE(gui_.drew("Browse For ROM"));
  EXPECT_FALSE(gui_.drew(panel_text));
  EXPECT_TRUE(gui_.drew("Brindlewick"));
  EXPECT_TRUE(gui_.drew("PLAY"));
}

TEST_F(GuiTest, PanelRegistryAnswersByIdAndAvailability) {
  const PanelSpec *all = launcher_panels_all();
  // The positions are part of the check: "save" is entry 3, "controller_config" is entry 11, and
  // entry 12 has a null id that ends the table. Adding or moving a panel means updating these
  // numbers.
  EXPECT_EQ(launcher_panel_find("save"), &all[3]);
  EXPECT_EQ(launcher_panel_find("controller_config"), &all[11]);
  EXPECT_EQ(all[12].id, nullptr);
  // Unknown and null ids both give null, and a null panel counts as unavailable further down, so
  // lookups can be passed straight on.
  EXPECT_EQ(launcher_panel_find("memcard"), nullptr);
  EXPECT_EQ(launcher_panel_find(nullptr), nullptr);
  auto m = model();
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("input"), m.get()), 0);
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("video"), m.get()), 1);
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("save"), m.get()), 0) << "no battery-save path offered";
  EXPECT_EQ(launcher_panel_available(nullptr, m.get()), 0);
  m->bios_offered = true;
  EXPECT_EQ(launcher_panel_available(launcher_panel_find("system"), m.get()), 1);
  // The list ends with a null pointer. A panel is returned only if it is both named here and
  // available: "system" appears and disappears with bios_offered, while "audio" is refused for not
  // being listed.
  const char *const list[] = {"video", "system", nullptr};
  EXPECT_EQ(find_composed(list, "system", m.get()), launcher_panel_find("system"));
  EXPECT_EQ(find_composed(list, "audio", m.get()), nullptr) << "not in the list";
  m->bios_offered = false;
  EXPECT_EQ(find_composed(list, "system", m.get()), nullptr) << "listed but not available";
}

// The transfer-pak panel is offered where some pak port holds a Transfer
// Pak: every player's port of the Nintendo 64 profile, or the ports a host
// lists; never on this edition's SNES profile.
TEST_F(GuiTest, TransferPakPanelIsOfferedWherePortsHoldATransferPak) {
  const PanelSpec *tpak = launcher_panel_find("tpak");
  ASSERT_NE(tpak, nullptr);
  // Ports count from 0, so "port 4" is index 3. In the third case the host lists 2 ports and index
  // 1 lies within them; in the second it lists none, so a switched-on pak does not count.
  struct Case {
    const char *what;
    const char *console;
    int host_ports;
    int port;         // the port set up, -1 none
    bool by_cartridge;  // a Game Boy cartridge path instead of the switch
    bool offered;
  } cases[] = {
      {"SNES, no pak ports", nullptr, 0, -1, false, false},
      {"SNES, a pak switched on without a port", nullptr, 0, 0, false, false},
      {"SNES, a host port holding a pak", nullptr, 2, 1, false, true},
      {"N64, every port empty", "NINTENDO 64", 0, -1, false, false},
      {"N64, port 1 switched to a transfer pak", "NINTENDO 64", 0, 0, false, true},
      {"N64, port 4 holding a cartridge", "NINTENDO 64", 0, 3, true, true},
  };
  for (const Case &c : cases) {
    LauncherHostDescriptor d = snes_descriptor();
    // A null console keeps the SNES name of the fresh descriptor.
    if (c.console) d.console_name = c.console;
    d.players = 4;
    d.memcard_port_count = c.host_ports;
    auto m = init_model(&settings_, &d);
    if (c.port >= 0 && c.by_cartridge) {
      // Giving the port a cartridge path is enough to offer the panel; the test creates no such
      // file.
      launcher_model_set_tpak_rom(m.get(), c.port, "/gb/pocket.gb");
    } else if (c.port >= 0) {
      m->settings.tpak_state[c.port] = 1;
    }
    EXPECT_EQ(launcher_panel_available(tpak, m.get()), c.offered ? 1 : 0) << c.what;
  }

  // On the Nintendo 64 dashboard the panel follows the pak-kind switch.
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "NINTENDO 64";
  d.players = 4;
  auto m = init_model(&settings_, &d);
  // Several frames let the panels settle before absence is checked, and again after the switch.
  for (int i = 0; i < 4; i++) gui_.frame(ui(m.get()));
  EXPECT_FALSE(gui_.drew("No cartridge")) << gui_.all();
  launcher_model_toggle_tpak(m.get(), 0);
  for (int i = 0; i < 4; i++) gui_.frame(ui(m.get()));
  EXPECT_TRUE(gui_.drew("No cartridge")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Empty"));
}

TEST_F(GuiTest, VerdictBlockOfADiscProfile) {
  // Starts as an SNES model and is then given the disc profile. The verdict fields are written
  // directly, so no disc image is needed.
  auto m = model();
  m->profile = &kSystemProfilePsx;
  m->media_label = "Disc";
  // Verdict 0 has two meanings, told apart by selected: "No disc selected" or "Disc not
  // recognized". For the SBI state, 2 reads "OK", 1 "Missing" and 0 "N/A". A null sbi_text marks
  // the case with nothing selected.
  struct Case {
    bool selected;
    int verdict, sbi;
    const char *line, *sbi_text;
  } cases[] = {
      {false, 0, 0, "No disc selected", nullptr},
      {true, 1, 2, "Disc verified", "OK"},
      {true, 2, 1, "Disc verified (warnings)", "Missing"},
      {true, 3, 0, "Disc verification failed", "N/A"},
      {true, 0, 0, "Disc not recognized", "N/A"},
  };
  for (const Case &c : cases) {
    m->media_selected = c.selected;
    m->disc_verdict = c.verdict;
    m->sbi_state = c.sbi;
    strcpy(m->disc_serial, c.selected ? "SLUS-00001" : "");
    gui_.frame(ui(m.get()));
    EXPECT_TRUE(gui_.drew(c.line)) << c.line << "\n" << gui_.all();
    EXPECT_TRUE(gui_.drew("ISO header"));
    EXPECT_TRUE(gui_.drew("SBI File"));
    EXPECT_FALSE(gui_.drew("Tracks")) << "no netplay";
    if (c.sbi_text) {
      EXPECT_TRUE(gui_.drew(c.sbi_text)) << c.line;
      EXPECT_TRUE(gui_.drew("SLUS-00001"));
      EXPECT_TRUE(gui_.drew("Mismatch"));
    } else {
      EXPECT_FALSE(gui_.drew("Mismatch")) << "nothing selected: dashes only";
    }
    EXPECT_FALSE(gui_.drew("USA")) << "a disc console's region comes from the disc, in the checklist";
  }
}

TEST_F(GuiTest, ElideLeftKeepsTheTailThatFits) {
  gui_.frame([] {});
  // Text can be measured only while a frame is open, since that is when ImGui has a current font.
  // The harness frame above is already finished, so one is opened by hand and closed by Render
  // below.
  ImGui::NewFrame();
  // Widths are given in units of one letter, so the limits do not depend on the font size.
  const float cw = ImGui::CalcTextSize("a").x;
  const std::string path = "/home/player/games/snes/Brindlewick (USA)";  // 41 characters
  char out[64];
  elide_left(path.c_str(), cw * 12, out, sizeof(out));
  const std::string got = out;
  // rfind with position 0 is a starts-with test. It must hold before the ellipsis is cut off, or
  // the tail would be wrong.
  ASSERT_EQ(got.rfind(kEllipsis, 0), 0u) << got;
  const std::string tail = got.substr(kEllipsis.size());
  EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
  EXPECT_LE(ImGui::CalcTextSize(out).x, cw * 12);
  // Adds the one character before the kept tail and expects the result to be too wide, so a tail
  // cut shorter than necessary would fail.
  EXPECT_GT(ImGui::CalcTextSize((kEllipsis + path.substr(path.size() - tail.size() - 1)).c_str()).x, cw * 12)
      << "the longest tail that fits";
  // Text that already fits is copied unchanged, without an ellipsis.
  elide_left("short", cw * 12, out, sizeof(out));
  EXPECT_STREQ(out, "short");
  // At one and a half letters no character fits beside the ellipsis, so the ellipsis stands alone.
  elide_left(path.c_str(), cw * 1.5f, out, sizeof(out));
  EXPECT_EQ(std::string(out), kEllipsis);
  ImGui::Render();
  // A null key gives an empty string, not a null pointer, and in English a text is its own
  // translation.
  EXPECT_STREQ(launcher_i18n_text(nullptr), "");
  EXPECT_STREQ(launcher_i18n_text("PLAY"), "PLAY");
  EXPECT_STREQ(launcher_i18n_language(), "en");
}

}  // namespace
