// The mods view drawn headless over a fake mod manager (fake_mod_host.h):
// the frame with its ROM-patch block and load failures, the packages page
// with its option editors and links, the features page with its list,
// detail pane and switch-all, and the mod host's say before Play.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_mod_host.h"
#include "launcher/model/launcher_rom_patch.h"
#include "launcher/mods/launcher_mod_features.h"
#include "launcher/mods/launcher_mod_packages.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/window/launcher_pick.h"
#include "tests/launcher/fake_mod_host.h"
#include "tests/launcher/gui_harness.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;
using guitest::Gui;
using modtest::FakeModHost;

// Drives the mods view without a window. The fixture joins a model to a fake host's table, and
// each test edits the fake's records, draws frames, clicks on drawn text, then compares three
// things: the text on screen, the lines the host logged and the model's fields. Positions come
// from text already drawn, so a change to the host or model needs new frames before the next
// lookup. The window double and the opened-address list are globals shared by all tests, so SetUp
// resets them. The last test withdraws host slots one at a time.
template <size_t N>
void put(char (&dst)[N], const char *src) {
  // Stops at N - 1 characters so that the terminator fits: a char[4] given "abcdef" ends up as
  // "abc". Bytes after the terminator keep whatever they held before.
  const size_t n = strnlen(src, N - 1);
  memcpy(dst, src, n);
  dst[n] = 0;
}

class ModPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window double is global state, so picks recorded by an earlier test would otherwise show
    // up in this one.
    windowdouble::reset();
    windowdouble::g.picker_active = true;
    g_native_picker_failed = false;
    modtest::g_opened_urls.clear();
    d_ = snes_descriptor();
    settings_ = zero_settings();
    rom_ = dir_.file("game.sfc");
    // When the write fails, the assertion leaves SetUp and gtest skips the test body, so no test
    // runs with m_ still null.
    ASSERT_TRUE(testkit::write_file(rom_, pattern_bytes(4096, 3)));
    m_ = init_model(&settings_, &d_, rom_.c_str());
    // The model points at the fake's own table rather than at a copy. A test can therefore null a
    // slot or change released_build after SetUp and the next frame acts on it.
    m_->mod_host = &host_.table;
    launcher_model_set_view(m_.get(), kViewMods);
  }
  void TearDown() override { windowdouble::reset(); }

  // The lambda reads m_ each time it draws, not when it is made, so a test that builds a second
  // model, as RomPatchBlock does, is drawn with the new one.
  std::function<void()> ui() {
    return [this] { draw_ui(m_.get(), &gui_.theme, 1100); };
  }
  // Dear ImGui places and sizes some items from what the previous frame measured, so the second
  // frame shows the settled result of a state change. Call this after editing the host or model
  // and before looking up text.
  void frames() {
    gui_.frame(ui());
    gui_.frame(ui());
  }
  // The position is looked up before the click draws anything, so the text must already be on
  // screen from an earlier frame.
  void click(const std::string &text) { gui_.click(gui_.where(text), ui()); }
  void hover(const std::string &text) { gui_.hover(gui_.where(text), ui()); }
  // The last place a text was drawn (a popup's button over the page's).
  ImVec2 where_last(const std::string &text) const {
    // Searches from the end because a popup's text is recorded after the page's. The 4 pixel
    // offset puts the pointer inside the text instead of on its corner. A miss records a failure
    // but does not stop the test, and the point returned is outside the window.
    for (auto it = gui_.texts.rbegin(); it != gui_.texts.rend(); ++it)
      if (it->text == text) return ImVec2(it->pos.x + 4, it->pos.y + 4);
    ADD_FAILURE() << "not drawn: " << text;
    return ImVec2(-1, -1);
  }
  float y_of(const std::string &text) const { return gui_.where(text).y; }
  void type(const char *chars) {
    // Queues one character for each byte, so only ASCII text arrives as written. The whole string
    // is queued before a single frame is drawn.
    for (const char *c = chars; *c; c++) ImGui::GetIO().AddInputCharacter((unsigned)*c);
    gui_.frame(ui());
  }
  // Key down and key up get a frame each, so a widget sees the key go down before it is released.
  void press(ImGuiKey key) {
    ImGui::GetIO().AddKeyEvent(key, true);
    gui_.frame(ui());
    ImGui::GetIO().AddKeyEvent(key, false);
    gui_.frame(ui());
  }
  // Looks for an exact line anywhere in the log and says nothing about order or repeats. Tests
  // that care about those compare the whole log.
  bool logged(const std::string &line) const {
    return std::find(host_.log.begin(), host_.log.end(), line) != host_.log.end();
  }
  // A host without the feature interface: the packages page alone.
  void packages_only() { host_.table.set_feature_option = nullptr; }

  testkit::TempDir dir_;
  std::string rom_;
  LauncherHostDescriptor d_;
  HostSettings settings_;
  FakeModHost host_;
  // Declared after host_ because it holds a raw pointer to host_.table. Members are destroyed in
  // reverse order, so the model goes before the table it points to.
  std::unique_ptr<LauncherModel> m_;
  Gui gui_;
};

TEST_F(ModPagesTest, LoadFailuresAreCountedAndThoseThatFillAreListed) {
  packages_only();
  host_.load_failures = {modtest::issue_of("manifest has no id", "mods/broken-one"),
                         modtest::issue_of("second broken package")};
  // Index 1 is still counted but cannot be fetched, so the headline says 2 while only the first
  // record's text is listed.
  host_.failing_load_failures = {1};
  frames();
  EXPECT_TRUE(gui_.drew("2 mod packages could not be loaded")) << gui_.all();
  EXPECT_TRUE(gui_.drew_part("These are not installed. Fix the manifest and restart, or run: quorrel validate"));
  EXPECT_TRUE(gui_.drew("manifest has no id"));
  EXPECT_TRUE(gui_.drew("mods/broken-one"));
  EXPECT_FALSE(gui_.drew("second broken package")) << "a record that does not fill is not shown";

  // Removes the unreadable record, leaving one failure to check the singular wording. Index 1
  // stays in the failing set but no longer refers to anything.
  host_.load_failures.pop_back();
  frames();
  EXPECT_TRUE(gui_.drew("1 mod package could not be loaded"));
  host_.load_failures.clear();
  frames();
  EXPECT_FALSE(gui_.drew_part("could not be loaded"));
  EXPECT_TRUE(gui_.drew("No matching packages.")) << "the packages page follows";
}

TEST_F(ModPagesTest, TheFeatureInterfaceSelectsTheFeaturesPage) {
  host_.add_package("sound", "Sound Pack", "1.2");
  host_.packages[0].enabled = 1;
  host_.add_feature("sound", "music", "Better music");
  frames();
  // mod_page 0 is the features page and 1 the packages page. The test has not set it, so this also
  // checks the value a new model starts with.
  EXPECT_EQ(m_->mod_page, 0);
  EXPECT_TRUE(gui_.drew("Features"));
  EXPECT_TRUE(gui_.drew("Enable all"));
  EXPECT_TRUE(gui_.drew_part("Better music\nSound Pack  1.2"));

  click("Installed packages");
  EXPECT_EQ(m_->mod_page, 1);
  frames();
  EXPECT_TRUE(gui_.drew("Sound Pack\n1.2")) << "no enabled mark in features mode\n" << gui_.all();
  EXPECT_FALSE(gui_.drew("Enabled")) << "enabling belongs to the features page";

  packages_only();
  // Asks for the page that no longer exists. Drawing has to correct the field itself, since
  // nothing else here touches it before the check.
  m_->mod_page = 0;
  frames();
  EXPECT_EQ(m_->mod_page, 1) << "without the feature interface only packages can be shown";
  EXPECT_FALSE(gui_.drew("Features"));
  EXPECT_TRUE(gui_.drew("Sound Pack\n1.2  [enabled]"));
  // The package was added as enabled, so the click asks the host for the opposite state, and the
  // logged line ends in 0.
  click("Enabled");
  EXPECT_TRUE(logged("package sound 0"));
}

TEST_F(ModPagesTest, EmptyListsSayWhy) {
  // Packages whose every feature is hidden in a released build.
  host_.add_package("tools", "Tools", "1");
  host_.add_feature("tools", "probe", "Probe");
  host_.features[0].hidden = 1;
  // The package's only feature is hidden, so in a released build neither of them is listed,
  // although the host still reports both.
  host_.table.released_build = 1;
  m_->mod_page = 1;
  frames();
  EXPECT_TRUE(gui_.drew("No matching packages."));
  EXPECT_TRUE(gui_.drew("Install or select a package to configure it."));
  m_->mod_page = 0;
  frames();
  EXPECT_TRUE(gui_.drew("No mod features installed."));
  EXPECT_TRUE(gui_.drew("Install or select a feature to configure it."));

  host_.table.released_build = 0;
  host_.features[0].hidden = 0;
  // A feature is now listed but the search matches none, which must read differently from having
  // no features at all: "No matching features." instead of "No mod features installed."
  put(m_->mod_search, "nothing like it");
  frames();
  EXPECT_TRUE(gui_.drew("No matching features."));
  EXPECT_TRUE(gui_.drew("Probe")) << "the first listed feature stays in the detail pane";

  host_.packages.clear();
  host_.features.clear();
  m_->mod_page = 1;
  frames();
  EXPECT_TRUE(gui_.drew("No matching packages."));
}

TEST_F(ModPagesTest, PackageSelectionFollowsTheListedPackages) {
  packages_only();
  host_.add_package("a", "Alpha", "1");
  host_.add_package("b", "Beta", "2");
  host_.packages[1].removable = 1;
  // Only indexes 0 and 1 exist, so drawing has to bring 7 back into range and settles on 0.
  m_->selected_mod_package = 7;  // a package that disappeared
  frames();
  EXPECT_EQ(m_->selected_mod_package, 0);

  // The selection is an index into the host's packages, not into the rows a search leaves. With
  // "alpha" typed Beta has no row, yet index 1 still means Beta.
  m_->selected_mod_package = 1;
  put(m_->mod_search, "alpha");
  frames();
  EXPECT_FALSE(gui_.drew_part("Beta\n2"));
  EXPECT_EQ(m_->selected_mod_package, 1) << "a search does not move the selection";
  EXPECT_TRUE(gui_.drew("Beta")) << "the hidden selection stays in the detail pane";

  m_->mod_search[0] = 0;
  host_.packages[0].removable = 1;
  m_->selected_mod_package = 0;
  frames();
  click("Remove");
  // The click on the page's button only opens the confirmation. This frame draws the popup, and
  // where_last then picks its "Remove" over the page's button of the same name.
  gui_.frame(ui());
  EXPECT_TRUE(gui_.drew("Remove Alpha 1 from this installation?")) << gui_.all();
  gui_.click(where_last("Remove"), ui());
  EXPECT_TRUE(logged("remove a 1"));
  // Beta moves down into index 0 once Alpha is gone, so the unchanged selection now means Beta.
  // The second removal below therefore acts on Beta, which was marked removable at the start.
  EXPECT_EQ(m_->selected_mod_package, 0);
  frames();
  EXPECT_TRUE(gui_.drew("Beta\n2  [disabled]"));

  host_.fail_changes = true;
  host_.last_error = "Beta is in use";
  click("Remove");
  gui_.frame(ui());
  gui_.click(where_last("Remove"), ui());
  EXPECT_STREQ(m_->mod_status, "Beta is in use");
}

TEST_F(ModPagesTest, VersionsAreOfferedWhenThereIsMoreThanOne) {
  packages_only();
  host_.add_package("a", "Alpha", "2.0");
  frames();
  EXPECT_FALSE(gui_.drew("2.0") && gui_.drew("1.0"));
  KorvexLauncherCModVersion v1{}, v2{};
  put(v1.version, "1.0");
  put(v2.version, "2.0");
  // The combo previews the current version, so it is found by the text 2.0. Once it is open, the
  // extra frame draws its list and 1.0 can be clicked.
  v2.is_current = 1;
  host_.versions = {v1, v2};
  frames();
  const ImVec2 combo = where_last("2.0");
  gui_.hover(combo, ui());
  EXPECT_TRUE(gui_.drew("Select an installed version (rollback)"));
  gui_.click(combo, ui());
  gui_.frame(ui());
  gui_.click(gui_.where("1.0"), ui());
  EXPECT_TRUE(logged("version a 1.0")) << gui_.all();
}

TEST_F(ModPagesTest, IntegerOptionParsesClampsAndSnapsToItsStep) {
  packages_only();
  host_.add_package("a", "Alpha", "1");
  host_.packages[0].option_count = 1;
  // Text that is not wholly a number falls back to the minimum, so "12x" shows 10 and not 12.
  // Numbers outside the range are clamped: 500 shows 100 and -3 shows 10. With a maximum below the
  // minimum (10 to 5) the minimum wins. 42 stays 42 although the step is 5, because drawing a
  // value does not snap it.
  struct Case {
    const char *value;
    int64_t min, max;
    const char *shown;
  } cases[] = {{"abc", 10, 100, "10"}, {"500", 10, 100, "100"}, {"-3", 10, 100, "10"},
               {"42", 10, 100, "42"},  {"7", 10, 5, "10"},       {"12x", 10, 100, "10"}};
  for (const Case &c : cases) {
    // Every case uses its own option id, such as nabc or n500, so that nothing kept for one case's
    // field can stand in for the next.
    host_.package_options[0] = {modtest::int_option(std::string("n").append(c.value).c_str(), "Count", c.value,
                                                    c.min, c.max, 5)};
    frames();
    EXPECT_TRUE(gui_.drew(c.shown)) << c.value << "\n" << gui_.all();
  }

  host_.package_options[0] = {modtest::int_option("count", "Count", "abc", 10, 100, 5)};
  frames();
  click("10");
  press(ImGuiKey_End);
  // The two backspaces remove both digits of the "10" shown for the unparsable "abc", so the field
  // holds exactly 38 after typing.
  press(ImGuiKey_Backspace);
  press(ImGuiKey_Backspace);
  type("38");
  EXPECT_TRUE(host_.log.empty()) << "nothing is sent while typing";
  press(ImGuiKey_Enter);
  // 38 is within the range but not on a step. It snaps down to 35, which is 10 plus five steps of
  // 5, and not up to 40, although 40 is nearer.
  ASSERT_EQ(host_.log, std::vector<std::string>{"option count=35"});
  frames();
  // The fake keeps the committed 35, so one step of 5 from there gives 40. The size check catches
  // a button that commits more than once for one click.
  click("+");
  EXPECT_EQ(host_.log.back(), "option count=40");
  EXPECT_EQ(host_.log.size(), 2u) << "one commit per step";
}

TEST_F(ModPagesTest, OptionRowsByKind) {
  packages_only();
  host_.add_package("a", "Alpha", "1");
  // The package's option_count is set apart from the list in package_options. Change both together
  // when adding an option to a test.
  host_.packages[0].option_count = 5;
  KorvexLauncherCModOption flag = modtest::option_of(kModOptionBool, "flag", "Loud", "false");
  put(flag.tooltip, "Makes it louder.");
  host_.package_options[0] = {
      flag,
      modtest::option_of(kModOptionChoice, "mode", "Mode", "b", "Look"),
      modtest::option_of(kModOptionChoice, "odd", "Odd", "zzz", "Look"),
      modtest::option_of(kModOptionText, "name", "Name", "alpha"),
      modtest::option_of(kModOptionText, "tag", "Tag", "beta"),
  };
  // choice_count belongs to the option, while the choices themselves are looked up by option id in
  // host_.choices. Both choice options share the values a and b, so "zzz" matches neither.
  host_.package_options[0][1].choice_count = 2;
  host_.package_options[0][2].choice_count = 2;
  KorvexLauncherCModChoice a{}, b{};
  put(a.value, "a");
  put(a.label, "First");
  put(b.value, "b");
  put(b.label, "Second");
  host_.choices["mode"] = {a, b};
  host_.choices["odd"] = {a, b};
  frames();
  EXPECT_TRUE(gui_.drew("Second")) << "the preview is the matching choice's label";
  EXPECT_TRUE(gui_.drew("zzz")) << "an unknown value shows itself";
  EXPECT_TRUE(gui_.drew("Look"));
  EXPECT_TRUE(gui_.drew("General"));
  // A header is drawn where the group changes. "Loud" has no group and comes first, so it gets
  // none. "Name" also has no group but follows "Look", so it needs the "General" header to show
  // that "Look" has ended.
  EXPECT_LT(y_of("Loud"), y_of("Look")) << "ungrouped options at the top get no header";
  EXPECT_GT(y_of("General"), y_of("Look"));
  EXPECT_TRUE(gui_.drew("alpha") && gui_.drew("beta")) << "each text field shows its own value";

  hover("Loud");
  EXPECT_TRUE(gui_.drew("Makes it louder."));
  click("Loud");
  EXPECT_EQ(host_.log.back(), "option flag=true");

  click("Second");
  gui_.frame(ui());
  gui_.click(where_last("First"), ui());
  EXPECT_EQ(host_.log.back(), "option mode=a");

  click("alpha");
  press(ImGuiKey_End);
  type("x");
  press(ImGuiKey_Enter);
  EXPECT_EQ(host_.log.back(), "option name=alphax");
  frames();
  EXPECT_TRUE(gui_.drew("alphax") && gui_.drew("beta"));
  // Leaving an edited field by clicking a control drawn above it commits
  // the field's own text, not the text of a field drawn below it.
  click("alphax");
  press(ImGuiKey_End);
  type("y");
  host_.log.clear();
  click("Loud");
  // The order is part of the check: the edited field commits first, then the click takes effect.
  // The flag goes to false because the earlier click had already turned it on.
  EXPECT_EQ(host_.log, (std::vector<std::string>{"option name=alphaxy", "option flag=false"}));
  frames();

  put(m_->mod_search, "loud");
  frames();
  EXPECT_TRUE(gui_.drew("Loud"));
  EXPECT_FALSE(gui_.drew("Mode")) << "a search shows only the options it matches";

  host_.fail_changes = true;
  // With no error text from the host, the status line falls back to the general message instead of
  // staying blank.
  host_.last_error = "";
  m_->mod_search[0] = 0;
  frames();
  click("Loud");
  EXPECT_STREQ(m_->mod_status, "The mod operation failed.");
}

TEST_F(ModPagesTest, AuthorNamesBecomeLinksAndOnlyWebAddressesOpen) {
  packages_only();
  host_.add_package("a", "Alpha", "1");
  KorvexLauncherCModPackage &p = host_.packages[0];
  // Names are found by their place in the text, not by their order in the link list. Bob is listed
  // first but Ann is drawn first, and both mentions of Ann become pieces of their own. The words
  // between names stay as plain pieces, including "and", whose entry has no address.
  put(p.author, "Ann and Bob, thanks Ann");
  put(p.author_links[0].name, "Bob");
  put(p.author_links[0].url, "https://bob.example/");
  put(p.author_links[1].name, "Ann");
  put(p.author_links[1].url, "http://ann.example/");
  put(p.author_links[2].name, "and");  // no address: not a link
  p.author_link_count = 3;
  put(p.source_url, "file:///etc/passwd");
  frames();
  std::vector<std::string> pieces;
  const auto by = std::find_if(gui_.texts.begin(), gui_.texts.end(), [](const auto &t) { return t.text == "by: "; });
  // Collects "by: " and the five pieces after it. If the line was never drawn, the loop does not
  // run and the comparison fails on an empty list.
  for (auto it = by; it != gui_.texts.end() && pieces.size() < 6; ++it) pieces.push_back(it->text);
  EXPECT_EQ(pieces, (std::vector<std::string>{"by: ", "Ann", " and ", "Bob", ", thanks ", "Ann"}))
      << gui_.all();

  click("Bob");
  EXPECT_EQ(modtest::g_opened_urls, std::vector<std::string>{"https://bob.example/"});
  hover("Ann");
  EXPECT_TRUE(gui_.drew("http://ann.example/")) << "the address is shown";

  EXPECT_TRUE(gui_.drew("Project page"));
  hover("Project page");
  EXPECT_TRUE(gui_.drew("file:///etc/passwd\nOnly http and https addresses are opened.")) << gui_.all();
  click("Project page");
  EXPECT_EQ(modtest::g_opened_urls.size(), 1u) << "a file address is never opened";

  // Each address fails for its own reason: a blank inside, another scheme, a scheme in capitals, a
  // control character at the end. The final comparison of the whole list shows that none of the
  // four was opened.
  for (const char *url : {"https://ok.example/a b", "javascript:alert(1)", "HTTPS://x", "https://x\x7f"}) {
    put(p.source_url, url);
    put(p.source_label, "Home");
    frames();
    click("Home");
  }
  put(p.source_url, "https://home.example/");
  frames();
  click("Home");
  EXPECT_EQ(modtest::g_opened_urls, (std::vector<std::string>{"https://bob.example/", "https://home.example/"}));
}

TEST_F(ModPagesTest, InstallingAPackageFile) {
  packages_only();
  frames();
  // A pick_result of 0 plays a cancelled dialog, and 1 answers with pick_answer.
  windowdouble::g.pick_result = 0;
  click("Install .quorrel");
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 1u);
  EXPECT_EQ(windowdouble::g.pick_calls[0].title, "Install Mod Package");
  EXPECT_EQ(windowdouble::g.pick_calls[0].patterns, std::vector<std::string>{"*.quorrel"});
  EXPECT_EQ(windowdouble::g.pick_calls[0].filter, "Marrowlite mod package (.quorrel)");
  EXPECT_TRUE(host_.log.empty()) << "a cancel installs nothing";

  windowdouble::g.pick_result = 1;
  windowdouble::g.pick_answer = "/mods/new.quorrel";
  click("Install .quorrel");
  EXPECT_EQ(host_.log, std::vector<std::string>{"install /mods/new.quorrel"});
  gui_.frame(ui());
  EXPECT_TRUE(gui_.drew("Package installed. Changes apply when you press PLAY."));

  // The host's extension supplies both the button text and the picker pattern: ".kmod" gives
  // "Install .kmod" and "*.kmod".
  host_.table.package_extension = ".kmod";
  host_.table.package_filter = "Kart mod (.kmod)";
  host_.fail_changes = true;
  host_.last_error = "not a package";
  frames();
  click("Install .kmod");
  EXPECT_EQ(windowdouble::g.pick_calls.back().patterns, std::vector<std::string>{"*.kmod"});
  EXPECT_EQ(windowdouble::g.pick_calls.back().filter, "Kart mod (.kmod)");
  EXPECT_STREQ(m_->mod_status, "not a package");
  // The picker still answers with a file, so the failure comes from the null slot alone. With
  // last_error empty, the general message is shown.
  host_.table.install_package = nullptr;
  host_.last_error = "";
  click("Install .kmod");
  EXPECT_STREQ(m_->mod_status, "The mod operation failed.") << "a missing slot fails like a failing one";
}

TEST_F(ModPagesTest, PlayAsksTheModHostFirst) {
  frames();
  host_.prepare_ok = false;
  host_.last_error = "Two mods change the same track.";
  click("PLAY");
  EXPECT_EQ(m_->action, kActionNone) << "the launcher stays open";
  EXPECT_STREQ(m_->mod_status, "Two mods change the same track.");
  // Comparing the whole log shows that one press asks the host once, and with the ROM's own path
  // while no patched copy is set.
  EXPECT_EQ(host_.log, std::vector<std::string>{"prepare " + rom_});

  host_.last_error = "";
  click("PLAY");
  EXPECT_STREQ(m_->mod_status, "The mod operation failed.");
  EXPECT_EQ(m_->action, kActionNone);

  // The host is told the ROM that will be played: a prepared patched copy
  // when there is one (Play prepares it first; without a patch in use it
  // drops any stale one).
  host_.prepare_ok = true;
  put(m_->patched_rom_path, "/cache/patched.sfc");
  // Called directly, the function passes on the patched path as it stands. The PLAY click below
  // goes through the patch step first, so the host hears rom_ again.
  EXPECT_TRUE(launcher_mod_prepare_launch(m_.get()));
  EXPECT_EQ(host_.log.back(), "prepare /cache/patched.sfc");
  click("PLAY");
  EXPECT_EQ(m_->action, kActionPlay);
  EXPECT_EQ(host_.log.back(), "prepare " + rom_);

  m_->action = kActionNone;
  // A missing prepare slot lets Play go ahead, unlike a missing install slot, which counts as a
  // failure. Having no mod host at all is treated the same way.
  host_.table.prepare_launch = nullptr;
  EXPECT_TRUE(launcher_mod_prepare_launch(m_.get()));
  m_->mod_host = nullptr;
  EXPECT_TRUE(launcher_mod_prepare_launch(m_.get()));
}

TEST_F(ModPagesTest, HeaderOffersModsWithAModHost) {
  // SetUp has already opened the mods view, so the test must leave it first, or the check would
  // pass without the click doing anything.
  launcher_model_set_view(m_.get(), kViewDashboard);
  frames();
  click("Mods");
  EXPECT_EQ(m_->view, kViewMods);
}

TEST_F(ModPagesTest, FeaturesAreGroupedAndSorted) {
  host_.add_package("pk", "Pack", "1");
  // Added in neither group nor title order, so the positions below can only come from sorting:
  // features without a group come first under "General", then "Audio" with Alpha before Zeta.
  host_.add_feature("pk", "zeta", "Zeta", "Audio");
  host_.add_feature("pk", "alpha", "Alpha", "Audio");
  host_.add_feature("pk", "loose", "Loose");
  m_->selected_mod_feature = 1;
  frames();
  const float general = y_of("General"), loose = y_of("Loose\nPack  1"), audio = y_of("Audio"),
              alpha = y_of("Alpha\nPack  1"), zeta = y_of("Zeta\nPack  1");
  EXPECT_LT(general, loose);
  EXPECT_LT(loose, audio);
  EXPECT_LT(audio, alpha);
  EXPECT_LT(alpha, zeta);

  click("Audio");  // folds the group
  frames();
  EXPECT_FALSE(gui_.drew("Zeta\nPack  1"));
  put(m_->mod_search, "a");
  frames();
  EXPECT_TRUE(gui_.drew("Zeta\nPack  1")) << "a search opens every group";
}

TEST_F(ModPagesTest, SearchFindsFeaturesByStage) {
  host_.add_package("pk", "Pack", "1");
  host_.add_feature("pk", "ghost", "Ghost racer");
  host_.add_feature("pk", "trace", "Trace view");
  host_.add_feature("pk", "fog", "Fog");
  host_.features[1].stage = kModStageDeveloper;
  host_.features[2].stage = kModStageExperimental;
  // Matches the start of the word "developer", which belongs to the stage of feature 1. None of
  // the three titles contains it, so only "Trace view" keeps its row.
  put(m_->mod_search, "dev");
  frames();
  EXPECT_TRUE(gui_.drew("Trace view\nPack  1"));
  EXPECT_FALSE(gui_.drew("Ghost racer\nPack  1"));
  EXPECT_FALSE(gui_.drew("Fog\nPack  1"));
  EXPECT_TRUE(gui_.drew("DEV"));
  EXPECT_EQ(m_->selected_mod_feature, 0) << "a search does not move a listed selection";
  EXPECT_TRUE(gui_.drew("Ghost racer"));
  click("Trace view\nPack  1");
  EXPECT_EQ(m_->selected_mod_feature, 1);
  gui_.frame(ui());
  EXPECT_TRUE(gui_.drew("DEVELOPER"));
  hover("DEV");
  EXPECT_TRUE(gui_.drew_part("DEVELOPER\nA work-in-progress instrument rather than a player feature."));

  // Stage 1 answers to "experimental" and stage 2 to "developer", in any letter case and also in
  // part. Package id and package name count as well: "ack" is found inside "Pack". The word
  // "stage" itself is not searchable.
  struct Case {
    const char *query;
    int stage;
    bool match;
  } cases[] = {{"", 0, true},           {"EXPER", 1, true}, {"experimental", 2, false}, {"developer", 2, true},
               {"ghost RACER", 0, true}, {"pk", 0, true},    {"ack", 0, true},            {"stage", 0, false}};
  for (const Case &c : cases) {
    KorvexLauncherCModFeature f = host_.features[0];
    f.stage = c.stage;
    put(f.package_name, "Pack");
    EXPECT_EQ(mod_feature_text_matches(c.query, &f), c.match) << c.query;
  }
  // The searched text is name, id, author and description in that order: "Sound Pack snd Ann
  // Louder MUSIC". A query may run across several fields, as "pack snd ann louder" does, but one
  // extra character such as the "!" makes it miss.
  KorvexLauncherCModPackage p{};
  put(p.name, "Sound Pack");
  put(p.id, "snd");
  put(p.author, "Ann");
  put(p.description, "Louder MUSIC");
  for (const char *q : {"sound", "SND", "ann", "music", ""}) EXPECT_TRUE(mod_text_matches(q, &p)) << q;
  for (const char *q : {"pack snd ann louder!", "track"}) EXPECT_FALSE(mod_text_matches(q, &p)) << q;
  EXPECT_TRUE(mod_text_matches("pack snd ann louder", &p)) << "the texts are joined with single blanks";
}

TEST_F(ModPagesTest, SwitchAllUndoesInReverseWhenOneFails) {
  host_.add_package("pk", "Pack", "1");
  for (const char *id : {"f1", "f2", "f3", "f4"}) host_.add_feature("pk", id, id);
  // Calls are counted from 0, so 2 makes the third call, for f3, fail. f1 and f2 are then switched
  // off again, last one first. f3 is logged but not undone, since it never changed, and f4 is
  // never tried.
  host_.fail_enable_call = 2;
  host_.last_error = "f3 needs a file";
  set_all_mod_features(m_.get(), true);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"enable pk/f1 1", "enable pk/f2 1", "enable pk/f3 1",
                                                 "enable pk/f2 0", "enable pk/f1 0"}));
  EXPECT_STREQ(m_->mod_status, "f3 needs a file");
  for (const auto &f : host_.features) EXPECT_EQ(f.enabled, 0) << f.id;

  // Features already on and those a released build conceals are left alone.
  host_.log.clear();
  // -1 matches no call, so nothing is forced to fail from here on. f1 is already on and f2 is
  // concealed, which leaves f3 and f4 to be switched.
  host_.fail_enable_call = -1;
  host_.features[0].enabled = 1;
  host_.features[1].hidden = 1;
  host_.table.released_build = 1;
  frames();
  click("Enable all");
  EXPECT_EQ(host_.log, (std::vector<std::string>{"enable pk/f3 1", "enable pk/f4 1"}));
  EXPECT_STREQ(m_->mod_status, "All mod features enabled. Changes apply on PLAY.");

  host_.log.clear();
  // f1, f3 and f4 are on, but f4 can no longer be read. The empty log shows that all records are
  // fetched before the first change, so f1 is not switched off on its own.
  host_.failing_features = {3};
  host_.last_error = "";
  set_all_mod_features(m_.get(), false);
  EXPECT_TRUE(host_.log.empty()) << "a record that cannot be fetched stops before any change";
  EXPECT_STREQ(m_->mod_status, "The mod operation failed.");

  // Having no features counts as success, so the usual message appears.
  host_.features.clear();
  set_all_mod_features(m_.get(), false);
  EXPECT_STREQ(m_->mod_status, "All mod features disabled. Changes apply on PLAY.");
}

TEST_F(ModPagesTest, FeatureRowSwitchesItsFeature) {
  host_.add_package("pk", "Pack", "1");
  host_.add_feature("pk", "music", "Music");
  host_.features[0].has_notice = 1;
  put(host_.features[0].notice, "Needs the sound font.");
  frames();
  // The row's checkbox (one frame height square) comes before the notice
  // marker, an item spacing away.
  const ImVec2 bang = gui_.where("!");
  const ImGuiStyle &style = ImGui::GetStyle();
  // Works back from the marker to the centre of the box. If "!" starts at x 100, with a spacing of
  // 8 and a frame height of 20, then bang.x is 104 and the box centre is 104 - 4 - 8 - 10 = 82.
  const ImVec2 box(bang.x - 4 - style.ItemSpacing.x - ImGui::GetFrameHeight() * 0.5f, bang.y);
  gui_.hover(box, ui());
  EXPECT_TRUE(gui_.drew("Enable Music")) << gui_.all();
  gui_.click(box, ui());
  EXPECT_EQ(host_.log, std::vector<std::string>{"enable pk/music 1"});
  hover("!");
  EXPECT_TRUE(gui_.drew("Needs the sound font."));

  host_.fail_changes = true;
  host_.last_error = "locked";
  gui_.click(box, ui());
  EXPECT_STREQ(m_->mod_status, "locked");
  // The status is set while the click is being handled, so one more frame is drawn before looking
  // for it on screen.
  gui_.frame(ui());
  EXPECT_TRUE(gui_.drew("locked"));
}

TEST_F(ModPagesTest, FeatureDetailShowsOriginStageCameraAndIssues) {
  host_.add_package("pk", "Pack", "2.1");
  host_.add_feature("pk", "cam", "Chase camera", "View");
  // A reference into the fake's own record, so setting f.enabled further down changes what the
  // next frames draw.
  KorvexLauncherCModFeature &f = host_.features[0];
  f.stage = kModStageExperimental;
  f.has_camera_controls = 1;
  put(f.description, "Follows the kart.");
  host_.validations[0] = {modtest::issue_of("Texture is missing", "cam.png")};
  put(host_.validations[0][0].also_a, "Skybox");
  put(host_.validations[0][0].also_b, "Fog");
  frames();
  EXPECT_TRUE(gui_.drew("EXPERIMENTAL"));
  EXPECT_TRUE(gui_.drew("From Pack 2.1"));
  EXPECT_TRUE(gui_.drew_part("Works, but has not been validated on this game."));
  EXPECT_TRUE(gui_.drew("3D camera controls"));
  EXPECT_TRUE(gui_.drew_part("Enable this feature to expose its camera bindings"));
  EXPECT_TRUE(gui_.drew("Texture is missing"));
  EXPECT_TRUE(gui_.drew("Resource: cam.png"));
  EXPECT_TRUE(gui_.drew("Also involved: Skybox / Fog"));

  // The camera section depends on the enabled flag: while off it only tells the user to enable the
  // feature, and once on it offers the button that leads to the controller view.
  f.enabled = 1;
  frames();
  EXPECT_TRUE(gui_.drew_part("This mod adds live camera input."));
  click("Review Camera Bindings");
  EXPECT_EQ(m_->view, kViewController);
  EXPECT_EQ(m_->config_player, 0);
}

TEST_F(ModPagesTest, FeatureFilesArePickedAndCleared) {
  host_.add_package("pk", "Pack", "1");
  host_.add_feature("pk", "hd", "HD textures");
  KorvexLauncherCModResource sheet{}, folder{};
  put(sheet.id, "sheet");
  put(sheet.label, "Texture sheet");
  // The pattern list is split at commas and empty entries are dropped, so this text gives the
  // picker just "*.png" and "*.bmp".
  put(sheet.patterns, "*.png,,*.bmp,");
  put(sheet.filter_desc, "Pictures");
  put(sheet.current_path, "/art/old/sheet.png");
  put(folder.id, "dir");
  put(folder.label, "Texture folder");
  // The kind "directory" makes the button open a folder picker. The sheet leaves its kind empty
  // and gets a file picker.
  put(folder.kind, "directory");
  folder.required = 1;
  host_.resources[0] = {sheet, folder};
  frames();
  EXPECT_TRUE(gui_.drew("Texture sheet (optional)"));
  EXPECT_TRUE(gui_.drew("sheet.png"));
  EXPECT_TRUE(gui_.drew("Select folder"));
  EXPECT_TRUE(gui_.drew("Not selected"));

  // Clearing is sent to the host as an empty path through the same call that sets one, which is
  // why the logged line ends in "=".
  click("Clear selection");
  EXPECT_EQ(host_.log, std::vector<std::string>{"resource pk/hd sheet="});
  EXPECT_STREQ(m_->mod_status, "Texture sheet selection cleared. Changes apply on PLAY.");
  frames();
  EXPECT_FALSE(gui_.drew("Clear selection"));

  windowdouble::g.pick_result = 1;
  windowdouble::g.pick_answer = "/art/new.png";
  click("Select file");
  const windowdouble::PickCall &file = windowdouble::g.pick_calls.back();
  EXPECT_EQ(file.kind, "file");
  EXPECT_EQ(file.title, "Texture sheet");
  EXPECT_EQ(file.patterns, (std::vector<std::string>{"*.png", "*.bmp"}));
  EXPECT_EQ(file.filter, "Pictures");
  EXPECT_EQ(host_.log.back(), "resource pk/hd sheet=/art/new.png");
  EXPECT_STREQ(m_->mod_status, "Texture sheet verified. Changes apply on PLAY.");
  frames();
  EXPECT_TRUE(gui_.drew("Change file"));

  windowdouble::g.pick_answer = "/art/hd";
  click("Select folder");
  EXPECT_EQ(windowdouble::g.pick_calls.back().kind, "folder");
  EXPECT_EQ(windowdouble::g.pick_calls.back().title, "Texture folder");
  EXPECT_EQ(host_.log.back(), "resource pk/hd dir=/art/hd");
  frames();
  EXPECT_TRUE(gui_.drew("Change folder"));
  const auto clears = std::count_if(gui_.texts.begin(), gui_.texts.end(),
                                    [](const auto &t) { return t.text == "Clear selection"; });
  EXPECT_EQ(clears, 1) << "both have a path; only the optional one can be cleared";
}

TEST_F(ModPagesTest, FeatureSelectionIsLoweredThenRepaired) {
  host_.add_package("pk", "Pack", "1");
  host_.add_feature("pk", "b", "Bravo");
  host_.add_feature("pk", "a", "Alpha");
  host_.add_feature("pk", "x", "Instrument");
  host_.features[2].hidden = 1;  // a local build lists it only while enabled
  // With three features, 9 is lowered to 2, the hidden and disabled "Instrument", which has no
  // row. The selection then moves to the first row on screen: Alpha sorts before Bravo but has
  // index 1 in the host.
  m_->selected_mod_feature = 9;
  frames();
  EXPECT_EQ(m_->selected_mod_feature, 1) << "lowered to the last index, not listed, so the first shown item";
  EXPECT_TRUE(gui_.drew("Alpha"));
  host_.features.clear();
  frames();
  EXPECT_EQ(m_->selected_mod_feature, 0);
}

TEST_F(ModPagesTest, FeatureOptionsGoToTheFeatureAndReadOnlyOnesStay) {
  host_.add_package("pk", "Pack", "1");
  host_.add_feature("pk", "music", "Music");
  host_.features[0].option_count = 2;
  KorvexLauncherCModOption locked = modtest::option_of(kModOptionBool, "locked", "Locked", "false", "Mix");
  locked.read_only = 1;
  put(locked.tooltip, "Set by the package.");
  host_.feature_options[0] = {modtest::option_of(kModOptionBool, "loud", "Loud", "false"), locked};
  frames();
  EXPECT_TRUE(gui_.drew("Mix"));
  click("Loud");
  EXPECT_EQ(host_.log, std::vector<std::string>{"feature option pk/music loud=true"});
  click("Locked");
  EXPECT_EQ(host_.log.size(), 1u) << "a read-only option is never committed";
  hover("Locked");
  EXPECT_TRUE(gui_.drew("Set by the package.")) << "its tooltip still shows";

  host_.features[0].option_count = 1;
  host_.feature_options[0] = {modtest::option_of(kModOptionBool, "solo", "Solo", "false", "")};
  // Puts the grouped option in front, so that the one without a group follows a named group. On
  // the features page that trailing section is headed "Configuration", where the packages page
  // says "General".
  host_.feature_options[0].insert(host_.feature_options[0].begin(),
                                  modtest::option_of(kModOptionBool, "wide", "Wide", "false", "Mix"));
  host_.features[0].option_count = 2;
  frames();
  EXPECT_TRUE(gui_.drew("Configuration")) << "an empty group after a named one is the configuration group";
}

TEST_F(ModPagesTest, RomPatchBlock) {
  d_.offers_rom_patch = 1;
  // The model is built again with a descriptor that offers the patch block. No mod host is
  // attached to the new one, and the check below for a missing install button relies on that.
  m_ = init_model(&settings_, &d_, rom_.c_str());
  launcher_model_set_view(m_.get(), kViewMods);
  frames();
  EXPECT_TRUE(gui_.drew("Enable ROM patch"));
  EXPECT_TRUE(gui_.drew("No patch selected"));

  // With no patch chosen the click must not stick: the flag stays off and the next frame gives the
  // reason.
  click("Enable ROM patch");
  EXPECT_FALSE(m_->rom_patch_enabled);
  gui_.frame(ui());
  EXPECT_TRUE(gui_.drew("Select a patch file first."));

  windowdouble::g.pick_result = 0;
  click("Browse...");
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 1u);
  EXPECT_EQ(windowdouble::g.pick_calls[0].title, "Select ROM patch");
  EXPECT_EQ(windowdouble::g.pick_calls[0].patterns, (std::vector<std::string>{"*.ips", "*.ips32", "*.bps"}));
  EXPECT_EQ(windowdouble::g.pick_calls[0].filter, "ROM patches");
  EXPECT_STREQ(m_->settings.rom_patch_path, "") << "a cancelled browse keeps the patch";

  windowdouble::g.pick_result = 1;
  windowdouble::g.pick_answer = "/patches/fast.bps";
  click("Browse...");
  EXPECT_STREQ(m_->settings.rom_patch_path, "/patches/fast.bps");
  // Choosing a file also switches the patch on, in the model's flag and in the settings alike, so
  // the two must be kept in step.
  EXPECT_TRUE(m_->rom_patch_enabled);
  EXPECT_EQ(m_->settings.rom_patch_enabled, 1);
  EXPECT_STREQ(m_->rom_patch_status, "");
  frames();
  EXPECT_TRUE(gui_.drew("/patches/fast.bps"));

  // Set by hand in place of a real prepared copy, so the flip has something to drop.
  put(m_->patched_rom_path, "/cache/x.sfc");
  click("Enable ROM patch");
  EXPECT_FALSE(m_->rom_patch_enabled);
  EXPECT_STREQ(m_->patched_rom_path, "") << "a flip drops the prepared copy";
  click("Clear");
  EXPECT_STREQ(m_->settings.rom_patch_path, "");
  frames();
  EXPECT_TRUE(gui_.drew("No patch selected"));
  EXPECT_FALSE(gui_.drew("Install .quorrel")) << "no mod host: the view ends with the block";

  m_->rom_patch_offered = false;
  launcher_model_set_rom_patch(m_.get(), "/patches/other.ips");
  EXPECT_STREQ(m_->settings.rom_patch_path, "") << "without the host's offer nothing changes";
  m_->mod_host = &host_.table;
  packages_only();
  frames();
  EXPECT_FALSE(gui_.drew("Enable ROM patch"));
  EXPECT_TRUE(gui_.drew("Install .quorrel"));
}

}  // namespace

// Every slot the host may leave out: both pages still draw, with the
// missing counts read as zero and the missing answers as failures.
TEST_F(ModPagesTest, EachMissingSlotLeavesBothPagesDrawable) {
  // Gives the host a package, a feature, options, a validation issue and a load failure, so there
  // are records behind the slots about to be withdrawn.
  host_.add_package("pk", "Pack", "1.0");
  host_.packages[0].enabled = 1;
  host_.package_options[0] = {modtest::int_option("count", "Count", "20", 10, 100, 5)};
  const int f = host_.add_feature("pk", "ghost", "Ghost racer");
  host_.features[(size_t)f].enabled = 1;
  host_.feature_options[(size_t)f] = {modtest::int_option("speed", "Speed", "3", 1, 9, 1)};
  host_.validations[(size_t)f] = {modtest::issue_of("needs the ghost pack")};
  host_.load_failures = {modtest::issue_of("bad manifest")};

  struct Named {
    const char *name;
    void (*clear)(KorvexLauncherCModHost &);
  };
// Pairs the slot's name, used in failure messages, with a function that nulls that slot. The
// lambda captures nothing, so it converts to the plain function pointer that Named holds.
#define MOD_SLOT(s) {#s, [](KorvexLauncherCModHost &t) { t.s = nullptr; }}
  // Kept by hand, so a slot added to the host table is tested only once it is listed here too.
  const Named slots[] = {
      MOD_SLOT(package_count),       MOD_SLOT(get_package),         MOD_SLOT(get_option),
      MOD_SLOT(get_option_choice),   MOD_SLOT(version_count),       MOD_SLOT(get_version),
      MOD_SLOT(install_package),     MOD_SLOT(remove_package),      MOD_SLOT(set_package_enabled),
      MOD_SLOT(select_version),      MOD_SLOT(set_option),          MOD_SLOT(prepare_launch),
      MOD_SLOT(last_error),          MOD_SLOT(feature_count),       MOD_SLOT(get_feature),
      MOD_SLOT(get_feature_option),  MOD_SLOT(get_feature_option_choice), MOD_SLOT(set_feature_enabled),
      MOD_SLOT(set_feature_option),  MOD_SLOT(validation_count),    MOD_SLOT(get_validation),
      MOD_SLOT(package_extension),   MOD_SLOT(package_filter),      MOD_SLOT(prepare_netplay_launch),
      MOD_SLOT(resource_count),      MOD_SLOT(get_resource),        MOD_SLOT(set_resource_path),
      MOD_SLOT(load_failure_count),  MOD_SLOT(get_load_failure),
  };
#undef MOD_SLOT
  const KorvexLauncherCModHost full = host_.table;
  for (const Named &n : slots) {
    SCOPED_TRACE(n.name);
    // Restores the complete table before clearing the next slot, so exactly one slot is missing in
    // each round.
    host_.table = full;
    n.clear(host_.table);
    for (int page : {0, 1}) {
      m_->mod_page = page;
      frames();
      EXPECT_TRUE(gui_.drew("PLAY")) << "the frame goes on past the page\n" << gui_.all();
    }
  }
  host_.table = full;
}
