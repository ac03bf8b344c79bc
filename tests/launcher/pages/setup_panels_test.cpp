// Drawn headless (gui_harness.h): the save and transfer-pak panels, the
// shader preset list, the setup wizard and its progress dialog, and Play
// with a ROM patch that cannot be prepared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_rom_patch.h"
#include "launcher/model/launcher_save_data.h"
#include "launcher/pages/launcher_game_panel.h"
#include "launcher/pages/launcher_save_panels.h"
#include "launcher/pages/launcher_setup_wizard.h"
#include "launcher/pages/launcher_shader_presets.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_widgets.h"
#include "tests/launcher/fake_mod_host.h"
#include "tests/launcher/gui_harness.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;
using guitest::Gui;

const std::string kEllipsis = "\xE2\x80\xA6";

int inspect_blocks_0_2_5(const char *, MemcardInspection *out) {
  out->formatted = 1;
  out->used[0] = out->used[2] = out->used[5] = 1;
  return 1;
}

// Draws inside a window as large as the display, as the launcher does.
void in_window(const std::function<void()> &body) {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("launcher", nullptr, ImGuiWindowFlags_NoDecoration);
  body();
  ImGui::End();
}

class SetupPanelsTest : public ::testing::Test {
 protected:
  void SetUp() override { windowdouble::reset(); }
  void TearDown() override { windowdouble::reset(); }
  testkit::TempDir dir_;
  Gui gui_;
};

// The cards size themselves to their content, which they measure in their
// first frame; a card inside a card takes one frame more.
template <class Draw>
void frames(guitest::Gui &gui, Draw draw) {
  for (int i = 0; i < 3; i++) gui.frame(draw);
}

TEST_F(SetupPanelsTest, MemoryCardsStackOrSitSideBySide) {
  float w = 0;
  EXPECT_EQ(memcard_cards_per_row(600, 8, 2, &w), 1);
  EXPECT_FLOAT_EQ(w, 300);
  EXPECT_EQ(memcard_cards_per_row(700, 8, 2, &w), 2);
  EXPECT_EQ(memcard_cards_per_row(250, 8, 2, &w), 1);
  EXPECT_FLOAT_EQ(w, 250);

  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  d.inspect_memcard = inspect_blocks_0_2_5;
  auto m = init_model(nullptr, &d);
  launcher_model_set_memcard_path(m.get(), 0, "/cards/slot1.mcd");
  frames(gui_, [&] { in_window([&] { panel_save_draw(m.get(), &gui_.theme); }); });
  EXPECT_TRUE(gui_.drew("3 / 15")) << gui_.all();
  EXPECT_TRUE(gui_.drew("slot1.mcd"));
  EXPECT_TRUE(gui_.drew("Memory Card 2"));
  EXPECT_EQ(gui_.color_of("slot1.mcd"), th_u32(gui_.theme.accent));
  m->settings.memcard_enabled[0] = 0;
  gui_.frame([&] { in_window([&] { panel_save_draw(m.get(), &gui_.theme); }); });
  EXPECT_EQ(gui_.color_of("slot1.mcd"), th_u32(gui_.theme.text_muted)) << "a disabled card";
}

TEST_F(SetupPanelsTest, SaveRowAndTransferPak) {
  const std::string save = dir_.file("a-rather-long-battery-save-name-for-this-game.srm");
  LauncherHostDescriptor d = snes_descriptor();
  d.battery_save_path = save.c_str();
  auto m = init_model(nullptr, &d);
  frames(gui_, [&] { in_window([&] { panel_save_draw(m.get(), &gui_.theme); }); });
  EXPECT_TRUE(gui_.drew("SAVES") || gui_.drew_part("S")) << gui_.all();
  EXPECT_TRUE(gui_.drew("no save yet"));
  char fitted[128];
  gui_.frame([&] { save_name_fit("abcdefghijklmnopqrstuvwxyz.srm", 80, fitted, sizeof(fitted)); });
  const std::string f = fitted;
  ASSERT_GT(f.size(), kEllipsis.size());
  EXPECT_EQ(f.substr(f.size() - kEllipsis.size()), kEllipsis);
  EXPECT_EQ(std::string("abcdefghijklmnopqrstuvwxyz.srm").rfind(f.substr(0, f.size() - kEllipsis.size()), 0), 0u);

  LauncherHostDescriptor n64 = snes_descriptor();
  n64.console_name = "NINTENDO 64";
  n64.players = 4;
  auto k = init_model(nullptr, &n64);
  k->settings.tpak_state[0] = 1;
  frames(gui_, [&] { in_window([&] { panel_tpak_draw(k.get(), &gui_.theme); }); });
  EXPECT_TRUE(gui_.drew("Empty"));
  EXPECT_TRUE(gui_.drew("No cartridge"));
  EXPECT_TRUE(gui_.drew("Insert cartridge..."));
  EXPECT_FALSE(gui_.drew("Remove"));
  launcher_model_set_tpak_rom(k.get(), 0, "/gb/pocket.gb");
  frames(gui_, [&] { in_window([&] { panel_tpak_draw(k.get(), &gui_.theme); }); });
  EXPECT_TRUE(gui_.drew("pocket.gb"));
  EXPECT_TRUE(gui_.drew("No save data"));
  gui_.click(gui_.where("Remove"), [&] { in_window([&] { panel_tpak_draw(k.get(), &gui_.theme); }); });
  EXPECT_TRUE(launcher_model_tpak_enabled(k.get(), 0)) << "the port keeps an empty transfer pak";
  EXPECT_STREQ(k->settings.tpak_rom_path[0], "");
}

TEST_F(SetupPanelsTest, ShaderPresetsSkipHiddenFilesAndGetLabels) {
  const std::string root = dir_.file("shaders");
  for (const char *sub : {"", "/_private", "/.git", "/Presets", "/crt"}) ASSERT_EQ(mkdir((root + sub).c_str(), 0755), 0);
  for (const char *f : {"/_wip.glsl", "/_private/a.glsl", "/.git/b.glsl", "/notes.txt", "/Presets/Sharp_Bilinear.GLSLP",
                        "/crt/crt-royale.glslp"})
    ASSERT_TRUE(testkit::write_text(root + f, "//"));
  refresh_shader_presets_in(root);
  ASSERT_EQ(g_shader_presets.size(), 2u);
  EXPECT_EQ(g_shader_presets[0].label, "Crt Crt Royale");
  EXPECT_EQ(g_shader_presets[1].label, "Presets Sharp Bilinear");
  EXPECT_EQ(g_shader_presets[1].path, root + "/Presets/Sharp_Bilinear.GLSLP");

  EXPECT_EQ(shader_preview_text((root + "/crt/crt-royale.glslp").c_str()), "Crt Crt Royale");
  EXPECT_EQ(shader_preview_text((root + "/gone.glsl").c_str()), "Custom");
  EXPECT_EQ(shader_preview_text(""), "None");
  refresh_shader_presets_in(dir_.file("missing"));
  EXPECT_TRUE(g_shader_presets.empty());
}

TEST_F(SetupPanelsTest, WizardIsDrawnOnlyForAHostThatEnablesIt) {
  LauncherHostDescriptor d = snes_descriptor();
  auto m = init_model(nullptr, &d);
  m->setup_open = true;
  m->setup_job_running = true;
  gui_.frame([&] { draw_setup_wizard_modal(m.get(), &gui_.theme); });
  EXPECT_FALSE(gui_.drew_part("Setup")) << gui_.all();
  EXPECT_TRUE(m->setup_job_running) << "no job is polled either";

  d.build_tooling = 1;
  auto w = init_model(nullptr, &d);
  ASSERT_TRUE(w->setup_open) << "no media chosen";
  for (int i = 0; i < 3; i++) gui_.frame([&] { draw_setup_wizard_modal(w.get(), &gui_.theme); });
  EXPECT_TRUE(gui_.drew("Setup required")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Select your Super Nintendo ROM (.sfc / .smc)."));
  EXPECT_TRUE(gui_.drew("(none selected)"));
  EXPECT_TRUE(gui_.drew("Needed"));
  EXPECT_EQ(setup_console_family("my snes box"), kFamilySnes);
  EXPECT_EQ(setup_console_family("psx and snes"), kFamilyPlayStation);
  EXPECT_EQ(setup_console_family(nullptr), kFamilyGeneric);
}

int toolchain_stub(int, const char *, char error[256], LauncherPrepProgressFn, void *) {
  error[0] = 0;
  return 1;
}

TEST_F(SetupPanelsTest, ToolchainPageSaysWhatIsPinned) {
  LauncherHostDescriptor d = snes_descriptor();
  d.build_tooling = 1;
  d.toolchain_management = 1;
  d.toolchain_ensure = toolchain_stub;
  auto m = init_model(nullptr, &d);
  m->setup_open = true;
  auto first = [&] { draw_setup_wizard_modal(m.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(first);
  EXPECT_TRUE(gui_.drew("Build tools")) << gui_.all();
  EXPECT_TRUE(gui_.drew("1. Portable toolchain"));
  EXPECT_TRUE(gui_.drew_part("none is set, so nothing was installed"));
  EXPECT_TRUE(gui_.drew("Source / manual download:"));
  EXPECT_TRUE(gui_.drew("Quindlemoor/plivane-toolchains"));
  EXPECT_TRUE(gui_.drew("Select a cmake-clang-v1-*.zip from Quindlemoor/plivane-toolchains releases."));
  EXPECT_TRUE(gui_.drew("Open plivane-toolchains releases"));
  EXPECT_TRUE(gui_.drew("(none selected)"));
  // Without a pinned release the download box is shown but cannot be ticked.
  gui_.click(gui_.where("Download latest portable toolchain"), first);
  EXPECT_FALSE(m->toolchain_auto_download) << "no pinned download to offer";
  EXPECT_TRUE(gui_.drew("Toolchain zip")) << "the zip row stays";

  const LauncherToolchainPin pin = {"cmake-clang-v1.3", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                                    [](const char *, char *, char *, LauncherPrepProgressFn, void *) { return 0; }};
  launcher_set_toolchain_pin(&pin);
  auto k = init_model(nullptr, &d);
  launcher_set_toolchain_pin(nullptr);
  k->setup_open = true;
  lm_copy_text(k->setup_error, sizeof(k->setup_error), "old error");
  k->toolchain_auto_download = false;
  auto page = [&] { draw_setup_wizard_modal(k.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(page);
  EXPECT_TRUE(gui_.drew_part("pinned cmake-clang-v1 release cmake-clang-v1.3")) << gui_.all();
  gui_.click(gui_.where("Download latest portable toolchain"), page);
  EXPECT_TRUE(k->toolchain_auto_download);
  EXPECT_STREQ(k->setup_error, "") << "ticking the box clears the error line";
  EXPECT_FALSE(gui_.drew("Toolchain zip")) << "the zip row goes with the download";

  // An installed toolchain older than the pinned one: the update variant.
  k->toolchain_installed = k->toolchain_update_available = true;
  lm_copy_text(k->toolchain_installed_version, sizeof(k->toolchain_installed_version), "cmake-clang-v1.2");
  for (int i = 0; i < 3; i++) gui_.frame(page);
  EXPECT_TRUE(gui_.drew("Toolchain update")) << gui_.all();
  EXPECT_TRUE(gui_.drew("Download toolchain update"));
  EXPECT_TRUE(gui_.drew("Update"));
  const std::string versions = "Installed: cmake-clang-v1.2   Latest: cmake-clang-v1.3";
  EXPECT_EQ(gui_.color_of(versions), th_u32(gui_.theme.warn));
  gui_.hover(gui_.where("Skip for now"), page);
  EXPECT_TRUE(gui_.drew("Keep the installed toolchain for this session."));
}

// Every page and step the wizard can show, each for the host and console
// that ask for it; the links and the store are the build's (empty here).
TEST_F(SetupPanelsTest, WizardDrawsEveryPageItsHostAsksFor) {
  auto prepare = [](const char *, char out[512], char error[256]) {
    out[0] = error[0] = 0;
    return 0;
  };
  struct Case {
    const char *what;
    const char *console;
    bool bios;
    bool generate;   // the host prepares discs
    bool prepared;   // ... and play needs the prepared disc (no confirm-only page)
    std::vector<std::string> texts;
  };
  const std::string note =
      "NOTE: marrowlite games require a .cue + .bin dump of the disc, a .chd compressed dump, or an official "
      "re-release image (.car). Note the number of tracks required by this project; multitrack discs are often "
      "Redump-formatted dumps. You can generate your own from the original disc with redumper. You cannot convert a "
      "single-track .bin or .iso to multitrack.";
  const Case cases[] = {
      {"PlayStation, confirm only",
       "PLAYSTATION",
       true,
       true,
       false,
       {"Confirm BIOS and Disc",
        "This build is already generated. Select a PlayStation BIOS (or keep OpenBIOS) and a Redump-style .cue with "
        "sibling .bin tracks so Brindlewick can launch. Your previous disc/BIOS picks were cleared from settings.",
        "1. PlayStation BIOS (optional)",
        "Optional — OpenBIOS is used unless you browse for a retail dump (exactly 512 KB).", "OpenBIOS",
        "Use OpenBIOS", "2. Disc image", note, "Open redumper", "Confirm BIOS and Disc"}},
      {"PlayStation, generate from disc",
       "PLAYSTATION",
       true,
       true,
       true,
       {"Setup required", "Brindlewick needs a Disc to launch. You must legally own the dumps.",
        "3. Generate from disc",
        "Uses the selected disc image (.cue + track .bin files, or a single-file .bin/.car) with the local SDK, then "
        "verifies digests against the game identity. Always point Generate at the .cue when one exists.",
        "Prepare disc…"}},
      {"Game Boy Advance with its BIOS",
       "GAME BOY ADVANCE",
       true,
       false,
       false,
       {"Setup required", "1. GBA BIOS (required)",
        "Browse for your gba_bios.bin dump (16 KB, SHA-1 300c20df… — dumped from a Game Boy Advance). Setup packages "
        "do not ship a redistributable GBA BIOS.",
        "2. ROM image", "Select your verified Game Boy Advance ROM (.gba).", "Continue to launcher"}},
      {"another console with a BIOS, converting raw dumps",
       "VIRTUAL BOY",
       true,
       true,
       true,
       {"Brindlewick needs a BIOS image and a playable ROM before you can launch. Pick both below (you must legally "
        "own these dumps).",
        "1. BIOS", "Browse for a BIOS image required by this console.", "Select your game ROM file.",
        "3. Convert raw dump (optional)", "Convert raw dump…"}},
      {"Game Boy Advance, confirm only",
       "GAME BOY ADVANCE",
       true,
       true,
       false,
       {"Confirm BIOS and ROM",
        "This build is already ready. Confirm a BIOS image and a playable ROM below — previous picks were cleared "
        "from settings.",
        "Confirm BIOS and ROM"}},
      {"this edition's console, asked to confirm",
       "SUPER NINTENDO",
       false,
       true,
       false,
       {"Confirm ROM",
        "This build is already ready. Confirm a playable ROM below — the previous pick was cleared from settings.",
        "1. ROM image", "Select your Super Nintendo ROM (.sfc / .smc)."}},
  };
  for (const Case &c : cases) {
    LauncherHostDescriptor d = snes_descriptor();
    d.console_name = c.console;
    if (strstr(c.console, "PLAYSTATION")) d.media_label = "Disc";
    d.build_tooling = 1;
    d.bios_required = c.bios;
    if (c.generate) d.prepare_disc = prepare;
    d.setup_needs_prepared_media = c.prepared;
    auto m = init_model(nullptr, &d);
    m->setup_open = true;
    for (int i = 0; i < 4; i++) gui_.frame([&] { draw_setup_wizard_modal(m.get(), &gui_.theme); });
    for (const std::string &text : c.texts) EXPECT_TRUE(gui_.drew(text)) << c.what << ": " << text << "\n" << gui_.all();
  }
}

TEST_F(SetupPanelsTest, WizardTooltipsAndPickersOfThePlayStationSteps) {
  auto prepare = [](const char *, char out[512], char error[256]) {
    out[0] = error[0] = 0;
    return 0;
  };
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  d.media_label = "Disc";
  d.build_tooling = 1;
  d.bios_required = 1;
  d.prepare_disc = prepare;
  d.setup_needs_prepared_media = 1;
  auto m = init_model(nullptr, &d);
  m->setup_open = true;
  auto page = [&] { draw_setup_wizard_modal(m.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(page);
  gui_.hover(gui_.where("Use OpenBIOS"), page);
  EXPECT_TRUE(gui_.drew("OpenBIOS is already selected.")) << gui_.all();

  // The generate step's picker asks for a PlayStation disc.
  windowdouble::g.picker_active = true;
  gui_.click(gui_.where("Prepare disc…"), page);
  ASSERT_EQ(windowdouble::g.pick_calls.size(), 1u);
  EXPECT_EQ(windowdouble::g.pick_calls[0].title, "Select disc (.cue/.bin/.car)");
  EXPECT_EQ(windowdouble::g.pick_calls[0].patterns, (std::vector<std::string>{"*.cue", "*.bin", "*.car"}));
  EXPECT_EQ(windowdouble::g.pick_calls[0].filter, "PlayStation disc (.cue/.bin/.car)");

  // A retail BIOS this build was not made with: the rebuild page, whose
  // OpenBIOS button says what it does.
  d.setup_needs_prepared_media = 0;
  d.prepare_disc = nullptr;
  auto r = init_model(nullptr, &d);
  r->setup_open = true;
  lm_copy_text(r->settings.bios_path, sizeof(r->settings.bios_path), "/bios/SCPH1001.BIN");
  r->bios_needs_rebuild = true;
  auto rebuild = [&] { draw_setup_wizard_modal(r.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(rebuild);
  EXPECT_TRUE(gui_.drew("Rebuild required for this BIOS")) << gui_.all();
  // The footer's button, the last of the two of that name.
  ImVec2 footer_openbios(-1, -1);
  for (const guitest::DrawnText &t : gui_.texts)
    if (t.text == "Use OpenBIOS") footer_openbios = ImVec2(t.pos.x + 4, t.pos.y + 4);
  gui_.hover(footer_openbios, rebuild);
  EXPECT_TRUE(gui_.drew("Play now with the bundled OpenBIOS (no rebuild).")) << gui_.all();

  // With netplay, a disc whose track layout was not accepted keeps the
  // finish button disabled and says why.
  LauncherHostDescriptor n = snes_descriptor();
  n.console_name = "PLAYSTATION";
  n.media_label = "Disc";
  n.build_tooling = 1;
  auto f = init_model(nullptr, &n);
  f->setup_open = true;
  f->netplay_enabled = true;
  f->media_selected = true;
  lm_copy_text(f->rom_path, sizeof(f->rom_path), "/discs/game.cue");
  f->disc_verdict = 1;
  auto finish = [&] { draw_setup_wizard_modal(f.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(finish);
  gui_.hover(gui_.where("Continue to launcher"), finish);
  EXPECT_TRUE(gui_.drew("Disc mount / track layout not accepted")) << gui_.all();
}

// The build's addresses and store name: links open them (the tests' SDL
// records the address), and the disc help names them.
TEST_F(SetupPanelsTest, WizardLinksOpenTheBuildAddresses) {
  LauncherHostDescriptor d = snes_descriptor();
  d.build_tooling = 1;
  d.toolchain_management = 1;
  d.toolchain_ensure = toolchain_stub;
  auto m = init_model(nullptr, &d);
  EXPECT_STREQ(m->setup_toolchain_url, "") << "this build sets no address";
  m->setup_toolchain_url = "https://tools.example/plivane-toolchains";
  m->setup_open = true;
  auto page = [&] { draw_setup_wizard_modal(m.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(page);
  modtest::g_opened_urls.clear();
  gui_.click(gui_.where("Quindlemoor/plivane-toolchains"), page);
  gui_.click(gui_.where("Open plivane-toolchains releases"), page);
  EXPECT_EQ(modtest::g_opened_urls, (std::vector<std::string>{"https://tools.example/plivane-toolchains",
                                                              "https://tools.example/plivane-toolchains/releases"}));
  gui_.hover(gui_.where("Quindlemoor/plivane-toolchains"), page);
  EXPECT_TRUE(gui_.drew("https://tools.example/plivane-toolchains")) << "the address as tooltip";

  const LauncherDiscEntry discs[2] = {{1, "Disc 1", "Game (Disc 1).cue"}, {2, "Disc 2", "Game (Disc 2).cue"}};
  LauncherHostDescriptor p = snes_descriptor();
  p.console_name = "PLAYSTATION";
  p.media_label = "Disc";
  p.build_tooling = 1;
  auto one = init_model(nullptr, &p);
  one->setup_open = true;
  one->setup_dumper_url = "https://dump.example/redumper";
  one->setup_store_name = "Old Shelf";
  auto single = [&] { draw_setup_wizard_modal(one.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(single);
  EXPECT_TRUE(gui_.drew_part("re-release image (.car, e.g. from Old Shelf). Note the number")) << gui_.all();
  EXPECT_TRUE(gui_.drew_part("with redumper (https://dump.example/redumper). You cannot convert"));
  modtest::g_opened_urls.clear();
  gui_.click(gui_.where("Open redumper"), single);
  EXPECT_EQ(modtest::g_opened_urls, (std::vector<std::string>{"https://dump.example/redumper"}));

  p.discs = discs;
  p.disc_count = 2;
  auto set = init_model(nullptr, &p);
  set->setup_open = true;
  set->setup_dumper_url = "https://dump.example/redumper";
  set->setup_store_name = "Old Shelf";
  auto many = [&] { draw_setup_wizard_modal(set.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(many);
  gui_.hover(gui_.where("(?)"), many);
  EXPECT_TRUE(gui_.drew("marrowlite games require a .cue + .bin dump of the disc, a .chd compressed dump, or an "
                        "official re-release image (.car, e.g. from Old Shelf). A single-track .bin or .iso cannot be "
                        "converted to multitrack. Redump-style dumps are the usual source; you can make one from your "
                        "own disc with redumper (https://dump.example/redumper). Always point Generate at the .cue "
                        "when one exists."))
      << gui_.all();
}

TEST_F(SetupPanelsTest, WizardListsEveryDiscOfASet) {
  const std::string disc1 = dir_.file("Game (Disc 1).cue");
  ASSERT_TRUE(testkit::write_text(disc1, "FILE"));
  const LauncherDiscEntry discs[2] = {{1, "Disc 1", "Game (Disc 1).cue"}, {2, "Disc 2", "Game (Disc 2).cue"}};
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  d.media_label = "Disc";
  d.build_tooling = 1;
  d.discs = discs;
  d.disc_count = 2;
  auto m = init_model(nullptr, &d);
  m->setup_open = true;
  for (int i = 0; i < 4; i++) gui_.frame([&] { draw_setup_wizard_modal(m.get(), &gui_.theme); });
  EXPECT_TRUE(gui_.drew("1. Disc images (2)")) << gui_.all();
  EXPECT_TRUE(gui_.drew("0 of 2 located"));
  EXPECT_EQ(gui_.color_of("0 of 2 located"), th_u32(gui_.theme.warn));
  EXPECT_TRUE(gui_.drew("Game (Disc 2).cue")) << "the name to look for";
  launcher_model_set_disc_path(m.get(), 0, disc1.c_str());
  for (int i = 0; i < 2; i++) gui_.frame([&] { draw_setup_wizard_modal(m.get(), &gui_.theme); });
  EXPECT_TRUE(gui_.drew("1 of 2 located")) << gui_.all();
}

TEST_F(SetupPanelsTest, ProgressStatusKeepsTwoLines) {
  // A fake measure: 10 bytes a line, 12 px a line.
  auto height = [](const char *, size_t n) { return (float)((n + 9) / 10) * 12.0f; };
  char out[260];
  setup_fit_two_lines("short", 25, height, out, sizeof(out));
  EXPECT_STREQ(out, "short");
  // "é" is two bytes; a cut between them would leave half a character.
  const std::string text = "WARNING abcdefgh\xC3\xA9ijk";
  setup_fit_two_lines(text.c_str(), 25, height, out, sizeof(out));
  const std::string got = out;
  EXPECT_EQ(got, "WARNING abcdefgh" + kEllipsis) << "cut before the two-byte character";

  LauncherHostDescriptor d = snes_descriptor();
  d.build_tooling = 1;
  auto m = init_model(nullptr, &d);
  m->setup_job_running = true;
  std::string warn = "WARNING ";
  while (warn.size() < 250) warn += "word ";
  warn.resize(250);
  lm_copy_text(m->setup_status, sizeof(m->setup_status), warn.c_str());
  for (int i = 0; i < 6; i++) gui_.frame([&] { draw_setup_progress_modal(m.get(), &gui_.theme); });
  std::string shown;
  for (const auto &t : gui_.texts)
    if (t.text.rfind("WARNING", 0) == 0 || t.color == th_u32(gui_.theme.warn)) shown += t.text;
  EXPECT_NE(shown.find(kEllipsis), std::string::npos) << gui_.all();
  EXPECT_LT(shown.size(), warn.size());
  m->setup_status[0] = 0;
  gui_.frame([&] { draw_setup_progress_modal(m.get(), &gui_.theme); });
  EXPECT_TRUE(gui_.drew("Working…"));
  EXPECT_EQ(gui_.color_of("Working…"), th_u32(gui_.theme.accent));
}

TEST_F(SetupPanelsTest, PlayWithAPatchThatCannotBePreparedShowsTheModsView) {
  const std::string rom = dir_.file("game.sfc");
  ASSERT_TRUE(testkit::write_file(rom, pattern_bytes(4096, 3)));
  LauncherHostDescriptor d = snes_descriptor();
  d.offers_rom_patch = 1;
  auto m = init_model(nullptr, &d, rom.c_str());
  launcher_model_set_rom_patch(m.get(), dir_.file("fix.ips").c_str());
  auto ui = [&] { draw_ui(m.get(), &gui_.theme, 1100); };
  gui_.frame(ui);
  gui_.click(gui_.where("PLAY"), ui);
  EXPECT_EQ(m->action, kActionNone);
  EXPECT_EQ(m->view, kViewMods);
  EXPECT_STREQ(m->rom_patch_status, "The source ROM must verify before applying a patch.");
}

TEST_F(SetupPanelsTest, GamePanelOffersTheMsu1PatchAndTheSaveRow) {
  const std::string rom = dir_.file("Game.sfc"), patch = dir_.file("msu.ips");
  ASSERT_TRUE(testkit::write_file(rom, pattern_bytes(4096, 3)));
  ASSERT_TRUE(testkit::write_file(patch, {'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 0x77, 'E', 'O', 'F'}));
  const std::string save = dir_.file("Game.srm");
  LauncherHostDescriptor d = snes_descriptor();
  d.offers_msu1 = 1;
  d.msu1_ips_patch_path = patch.c_str();
  d.battery_save_path = save.c_str();
  auto m = init_model(nullptr, &d, rom.c_str());
  m->msu1_patch_offered = true;
  auto panel = [&] { in_window([&] { draw_game_panel(m.get(), &gui_.theme, false); }); };
  for (int i = 0; i < 10; i++) gui_.frame(panel);  // the panel's height settles
  EXPECT_TRUE(gui_.drew("MSU-1 patch available")) << gui_.all();
  EXPECT_TRUE(gui_.drew("no save yet"));
  gui_.click(gui_.where("Patch ROM"), panel);
  EXPECT_STREQ(m->rom_path, dir_.file("Game.msu1.sfc").c_str());
  EXPECT_TRUE(m->msu1_patch_applied);
}

}  // namespace
