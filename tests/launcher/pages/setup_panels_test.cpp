// Drawn headless (gui_harness.h): the save and transfer-pak panels, the
// shader preset list, the setup wizard and its progress dialog, and Play
// with a ROM patch that cannot be prepared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>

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
#include "tests/launcher/gui_harness.h"
#include "tests/launcher/launcher_fixtures.h"
#include "tests/launcher/window_double.h"

namespace {

using namespace launchertest;
using guitest::Gui;

// The UTF-8 form of one character, three bytes long, so size() here is 3. The tests subtract it to
// split a shortened text into the part kept and its ending.
const std::string kEllipsis = "\xE2\x80\xA6";

// Gives the same answer for any path: a formatted card with blocks 0, 2 and 5 in use. Three marked
// blocks are what the panel must show as "3 / 15".
int inspect_blocks_0_2_5(const char *, MemcardInspection *out) {
  out->formatted = 1;
  out->used[0] = out->used[2] = out->used[5] = 1;
  return 1;
}

// Draws inside a window as large as the display, as the launcher does.
void in_window(const std::function<void()> &body) {
  // Position and size apply to the next Begin only, so both calls must come before it.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("launcher", nullptr, ImGuiWindowFlags_NoDecoration);
  body();
  // ImGui wants an End for every Begin, whatever Begin returned, so its result is not looked at.
  ImGui::End();
}

// Googletest builds a new fixture for each test, so dir_ and gui_ start fresh every time. The
// window double is reset through a free function, outside the fixture, and so needs clearing by
// hand on both sides of a test.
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
  // The card width comes back through w. A width of 600 still gives one card, 300 wide, while 700
  // gives two. At 250 the single card shrinks to the room there is instead of keeping its 300.
  EXPECT_EQ(memcard_cards_per_row(600, 8, 2, &w), 1);
  EXPECT_FLOAT_EQ(w, 300);
  EXPECT_EQ(memcard_cards_per_row(700, 8, 2, &w), 2);
  EXPECT_EQ(memcard_cards_per_row(250, 8, 2, &w), 1);
  EXPECT_FLOAT_EQ(w, 250);

  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  d.inspect_memcard = inspect_blocks_0_2_5;
  auto m = init_model(nullptr, &d);
  // Only the first slot gets a path; the second card must be drawn all the same, under its plain
  // title.
  launcher_model_set_memcard_path(m.get(), 0, "/cards/slot1.mcd");
  frames(gui_, [&] { in_window([&] { panel_save_draw(m.get(), &gui_.theme); }); });
  EXPECT_TRUE(gui_.drew("3 / 15")) << gui_.all();
  EXPECT_TRUE(gui_.drew("slot1.mcd"));
  EXPECT_TRUE(gui_.drew("Memory Card 2"));
  EXPECT_EQ(gui_.color_of("slot1.mcd"), th_u32(gui_.theme.accent));
  // Only the enabled flag changes and the path stays, so the name is still drawn and its colour
  // alone tells that the card is off. One frame is enough, because the layout settled above.
  m->settings.memcard_enabled[0] = 0;
  gui_.frame([&] { in_window([&] { panel_save_draw(m.get(), &gui_.theme); }); });
  EXPECT_EQ(gui_.color_of("slot1.mcd"), th_u32(gui_.theme.text_muted)) << "a disabled card";
}

TEST_F(SetupPanelsTest, SaveRowAndTransferPak) {
  // Only the path is made, no file is written, which is why the row must say "no save yet". The
  // descriptor gets a pointer into this string, so the string has to outlive its use.
  const std::string save = dir_.file("a-rather-long-battery-save-name-for-this-game.srm");
  LauncherHostDescriptor d = snes_descriptor();
  d.battery_save_path = save.c_str();
  auto m = init_model(nullptr, &d);
  frames(gui_, [&] { in_window([&] { panel_save_draw(m.get(), &gui_.theme); }); });
  EXPECT_TRUE(gui_.drew("SAVES") || gui_.drew_part("S")) << gui_.all();
  EXPECT_TRUE(gui_.drew("no save yet"));
  char fitted[128];
  // Runs inside a frame, where ImGui has a current font to measure text with.
  gui_.frame([&] { save_name_fit("abcdefghijklmnopqrstuvwxyz.srm", 80, fitted, sizeof(fitted)); });
  const std::string f = fitted;
  // Stops the test before the substr calls below: with a shorter text, size() minus 3 would wrap
  // round and substr would throw. It also demands that at least one byte of the name is kept.
  ASSERT_GT(f.size(), kEllipsis.size());
  EXPECT_EQ(f.substr(f.size() - kEllipsis.size()), kEllipsis);
  // rfind with position 0 can match only at the start, so this is a prefix test: what stands
  // before the ellipsis must be the unchanged beginning of the name.
  EXPECT_EQ(std::string("abcdefghijklmnopqrstuvwxyz.srm").rfind(f.substr(0, f.size() - kEllipsis.size()), 0), 0u);

  LauncherHostDescriptor n64 = snes_descriptor();
  n64.console_name = "NINTENDO 64";
  n64.players = 4;
  auto k = init_model(nullptr, &n64);
  // The port has a transfer pak but no ROM path yet, so the panel must offer to insert a cartridge
  // and must not offer to remove one.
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
  // where() needs "Remove" to have been drawn already, and click() is handed the same drawing code
  // so that the button is there to take the press.
  gui_.click(gui_.where("Remove"), [&] { in_window([&] { panel_tpak_draw(k.get(), &gui_.theme); }); });
  EXPECT_TRUE(launcher_model_tpak_enabled(k.get(), 0)) << "the port keeps an empty transfer pak";
  EXPECT_STREQ(k->settings.tpak_rom_path[0], "");
}

TEST_F(SetupPanelsTest, ShaderPresetsSkipHiddenFilesAndGetLabels) {
  const std::string root = dir_.file("shaders");
  // The empty entry comes first because it makes the root itself; mkdir creates no parents, so the
  // other four would fail without it.
  for (const char *sub : {"", "/_private", "/.git", "/Presets", "/crt"}) ASSERT_EQ(mkdir((root + sub).c_str(), 0755), 0);
  for (const char *f : {"/_wip.glsl", "/_private/a.glsl", "/.git/b.glsl", "/notes.txt", "/Presets/Sharp_Bilinear.GLSLP",
                        "/crt/crt-royale.glslp"})
    ASSERT_TRUE(testkit::write_text(root + f, "//"));
  // Of the six files two remain. The underscore file, the two inside _private and .git, and the
  // .txt are skipped, while .GLSLP in capitals still counts as a shader.
  refresh_shader_presets_in(root);
  ASSERT_EQ(g_shader_presets.size(), 2u);
  // Folder and file name both go into the label, with dashes and underscores turned into spaces
  // and words capitalised. The order follows the labels, not the raw paths: by bytes "Presets"
  // would sort before "crt".
  EXPECT_EQ(g_shader_presets[0].label, "Crt Crt Royale");
  EXPECT_EQ(g_shader_presets[1].label, "Presets Sharp Bilinear");
  EXPECT_EQ(g_shader_presets[1].path, root + "/Presets/Sharp_Bilinear.GLSLP");

  EXPECT_EQ(shader_preview_text((root + "/crt/crt-royale.glslp").c_str()), "Crt Crt Royale");
  EXPECT_EQ(shader_preview_text((root + "/gone.glsl").c_str()), "Custom");
  EXPECT_EQ(shader_preview_text(""), "None");
  // A folder that cannot be read must empty the list, not leave the earlier entries. This also
  // leaves the global list empty for later tests.
  refresh_shader_presets_in(dir_.file("missing"));
  EXPECT_TRUE(g_shader_presets.empty());
}

TEST_F(SetupPanelsTest, WizardIsDrawnOnlyForAHostThatEnablesIt) {
  LauncherHostDescriptor d = snes_descriptor();
  auto m = init_model(nullptr, &d);
  // Both flags are forced on, so the host's missing build_tooling is the only thing left to keep
  // the wizard away.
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
  // The family is found by words inside the name. When two match, PlayStation wins over SNES, and
  // a null name falls back to the generic family.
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
  for (int i = 0; i < 4; i++) gui_.frame([&] { draw_setup_wizard_modal(m.get(), &gui_.theme); });
  EXPECT_TRUE(gui_.drew("Build tools")) << gui_.all();
  EXPECT_TRUE(gui_.drew_part("none is set, so nothing was installed"));
  EXPECT_FALSE(gui_.drew_part("Download latest portable toolchain")) << "no pinned download to offer";
  EXPECT_TRUE(gui_.drew("(none selected)"));

  const LauncherToolchainPin pin = {"cmake-clang-v1.3", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                                    [](const char *, char *, char *, LauncherPrepProgressFn, void *) { return 0; }};
  // The pin is global and is set only while the model is built. Later frames still name its
  // release, so the model must take it in during init_model; clearing it at once keeps it from
  // other tests.
  launcher_set_toolchain_pin(&pin);
  auto k = init_model(nullptr, &d);
  launcher_set_toolchain_pin(nullptr);
  k->setup_open = true;
  // An error and an unticked box are put in place first, so that the click has both to change.
  lm_copy_text(k->setup_error, sizeof(k->setup_error), "old error");
  k->toolchain_auto_download = false;
  auto page = [&] { draw_setup_wizard_modal(k.get(), &gui_.theme); };
  for (int i = 0; i < 4; i++) gui_.frame(page);
  EXPECT_TRUE(gui_.drew_part("pinned cmake-clang-v1 release cmake-clang-v1.3")) << gui_.all();
  gui_.click(gui_.where("Download latest portable toolchain"), page);
  EXPECT_TRUE(k->toolchain_auto_download);
  EXPECT_STREQ(k->setup_error, "") << "ticking the box clears the error line";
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
  // Disc 1 exists on disk, yet the count starts at 0: a disc counts as located only once its path
  // is set on the model.
  for (int i = 0; i < 4; i++) gui_.frame([&] { draw_setup_wizard_modal(m.get(), &gui_.theme); });
  EXPECT_TRUE(gui_.drew("1. Disc images (2)")) << gui_.all();
  EXPECT_TRUE(gui_.drew("0 of 2 located"));
  EXPECT_EQ(gui_.color_of("0 of 2 located"), th_u32(gui_.theme.warn));
  EXPECT_TRUE(gui_.drew("Game (Disc 2).cue")) << "the name to look for";
  // The index is zero-based, so 0 means the entry numbered 1.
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
  // The text has 21 bytes, three lines or 36 px, over the limit of 25. Two lines hold 20 bytes,
  // less 3 for the ellipsis leaves 17, which falls inside the two-byte character, so the cut moves
  // back to 16.
  setup_fit_two_lines(text.c_str(), 25, height, out, sizeof(out));
  const std::string got = out;
  EXPECT_EQ(got, "WARNING abcdefgh" + kEllipsis) << "cut before the two-byte character";

  LauncherHostDescriptor d = snes_descriptor();
  d.build_tooling = 1;
  auto m = init_model(nullptr, &d);
  m->setup_job_running = true;
  std::string warn = "WARNING ";
  while (warn.size() < 250) warn += "word ";
  // The loop adds five bytes at a time and ends at 253, so this trims the text to exactly 250.
  warn.resize(250);
  lm_copy_text(m->setup_status, sizeof(m->setup_status), warn.c_str());
  for (int i = 0; i < 6; i++) gui_.frame([&] { draw_setup_progress_modal(m.get(), &gui_.theme); });
  // Wrapped text may be drawn in several pieces, so they are joined here, picked by their first
  // word or by the warning colour.
  std::string shown;
  for (const auto &t : gui_.texts)
    if (t.text.rfind("WARNING", 0) == 0 || t.color == th_u32(gui_.theme.warn)) shown += t.text;
  EXPECT_NE(shown.find(kEllipsis), std::string::npos) << gui_.all();
  EXPECT_LT(shown.size(), warn.size());
  // With an empty status the dialog must fall back to its own text, in the accent colour and not
  // the warning one.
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
  // The patch file is never written, yet the status expected below is about the ROM, so the ROM
  // check has to be the one reported.
  launcher_model_set_rom_patch(m.get(), dir_.file("fix.ips").c_str());
  auto ui = [&] { draw_ui(m.get(), &gui_.theme, 1100); };
  gui_.frame(ui);
  gui_.click(gui_.where("PLAY"), ui);
  // No action may be set, as the press must lead to the mods view instead of a launch.
  EXPECT_EQ(m->action, kActionNone);
  EXPECT_EQ(m->view, kViewMods);
  EXPECT_STREQ(m->rom_patch_status, "The source ROM must verify before applying a patch.");
}

TEST_F(SetupPanelsTest, GamePanelOffersTheMsu1PatchAndTheSaveRow) {
  const std::string rom = dir_.file("Game.sfc"), patch = dir_.file("msu.ips");
  ASSERT_TRUE(testkit::write_file(rom, pattern_bytes(4096, 3)));
  // A minimal IPS patch: the header, a three-byte offset of 0, a two-byte length of 1, the byte
  // 0x77 and the end mark. It replaces the first byte of the ROM.
  ASSERT_TRUE(testkit::write_file(patch, {'P', 'A', 'T', 'C', 'H', 0, 0, 0, 0, 1, 0x77, 'E', 'O', 'F'}));
  const std::string save = dir_.file("Game.srm");
  LauncherHostDescriptor d = snes_descriptor();
  d.offers_msu1 = 1;
  d.msu1_ips_patch_path = patch.c_str();
  d.battery_save_path = save.c_str();
  auto m = init_model(nullptr, &d, rom.c_str());
  // Set by hand, so the offer is shown whatever init_model decided about this ROM.
  m->msu1_patch_offered = true;
  auto panel = [&] { in_window([&] { draw_game_panel(m.get(), &gui_.theme, false); }); };
  for (int i = 0; i < 10; i++) gui_.frame(panel);  // the panel's height settles
  EXPECT_TRUE(gui_.drew("MSU-1 patch available")) << gui_.all();
  EXPECT_TRUE(gui_.drew("no save yet"));
  gui_.click(gui_.where("Patch ROM"), panel);
  // The patched copy goes next to the source under a new name, Game.sfc to Game.msu1.sfc, and the
  // model switches to it. The check follows the click directly, so patching must finish within the
  // frames that click() draws.
  EXPECT_STREQ(m->rom_path, dir_.file("Game.msu1.sfc").c_str());
  EXPECT_TRUE(m->msu1_patch_applied);
}

}  // namespace
