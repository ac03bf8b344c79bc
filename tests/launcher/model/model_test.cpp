// Launcher model construction, repairs, views, confirmations and the play
// condition, and the console profiles it chooses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_profiles.h"
#include "platform/crc32.h"
#include "platform/sha256.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Builds launcher models from a settings record, a host descriptor and an optional media path,
// then checks the state they start with and how later calls change it. Construction chooses a
// console profile, copies and repairs the settings, reads the netplay table if netplay is enabled,
// and selects the media. Later calls switch views, confirm choices, finish the setup wizard and
// decide whether play is possible. Tests reuse one descriptor and change a field between models,
// so the order of those changes matters. This first case gives neither record and pins the plain
// starting values.
TEST(LauncherModelInit, WithoutDescriptorOrSettings) {
  auto m = init_model(nullptr, nullptr, nullptr);
  EXPECT_STREQ(m->game_title, "Unknown Game");
  EXPECT_STREQ(m->media_label, "ROM");
  EXPECT_STREQ(m->region, "");
  EXPECT_EQ(m->player_count, 2);
  EXPECT_STREQ(m->profile->id, "snes");
  EXPECT_EQ(m->view, 0);
  EXPECT_EQ(m->action, 0);
  EXPECT_FALSE(m->media_selected);
  EXPECT_STREQ(m->rom_file_name, "(none)");
  EXPECT_STREQ(m->media_size_label, "--");
  EXPECT_EQ(launcher_model_can_restore_defaults(m.get()), 0);
  launcher_model_request_restore_defaults(m.get());
  // Without a descriptor there are no defaults to restore, so the request is ignored instead of
  // opening a confirmation that could do nothing.
  EXPECT_FALSE(m->restore_confirm_open);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);
  // Netplay page defaults.
  EXPECT_STREQ(m->host_ip, "Detecting...");
  EXPECT_STREQ(m->host_port, "7777");
  EXPECT_STREQ(m->join_direct_port, "7777");
  EXPECT_STREQ(m->join_direct_host, "127.0.0.1");
  EXPECT_EQ(m->selected_lobby, -1);
  EXPECT_EQ(m->input_delay, 6);
  EXPECT_EQ(m->input_prediction, 10);
  // Player 1's key labels before the bindings are loaded.
  EXPECT_STREQ(m->key_labels[0][0], "Up");
  EXPECT_STREQ(m->key_labels[0][10], "Enter");
  EXPECT_STREQ(m->key_labels[0][11], "RShift");
  EXPECT_STREQ(m->key_labels[1][0], "(unbound)");
  EXPECT_STREQ(m->pad_labels[1][11], "(unbound)");
}

TEST(LauncherModelInit, ConsoleNamePicksProfileAndPlayerCount) {
  struct Case {
    const char *name;
    int players;
    const char *profile;
    // The count after the profile's limit is applied. Zero players asks for the default of two,
    // and larger requests are cut down: 12 on PLAYSTATION becomes 8, while 3 on Sega Genesis is
    // kept.
    int expected_players;
  } cases[] = {
      {"SUPER NINTENDO", 0, "snes", 2},      {"super nintendo", 2, "snes", 2},
      {"SUPER NINTENDO", 8, "snes", 2},      {"PLAYSTATION", 12, "psx", 8},
      {"PLAYSTATION", 0, "psx", 2},          {"NINTENDO 64", 8, "n64", 4},
      {"genesis", 4, "genesis", 4},          {"genesis2", 4, "snes", 2},
      {"Sega Genesis", 3, "genesis", 3},     {"nintendo", 8, "nes", 4},
      {"GAME BOY ADVANCE", 2, "gba", 1},     {"GAME BOY COLOR", 2, "gbc", 1},
      {"GAME BOY", 2, "gb", 1},              {"NINTENDO DS", 2, "nds", 1},
      {"MASTER SYSTEM", 4, "smsgg", 2},      {"VIRTUAL BOY", 1, "vb", 1},
      {"SUPER NINTENDO ENTERTAINMENT SYSTEM", 2, "snes", 2},
      {nullptr, 12, "snes", 2},
  };
  for (const Case &c : cases) {
    LauncherHostDescriptor d = snes_descriptor();
    d.console_name = c.name;
    d.players = c.players;
    auto m = init_model(nullptr, &d);
    EXPECT_STREQ(m->profile->id, c.profile) << (c.name ? c.name : "(null)");
    EXPECT_EQ(m->player_count, c.expected_players) << (c.name ? c.name : "(null)");
    // At least two players stay visible even on consoles whose player count is one, such as the
    // Game Boy.
    EXPECT_GE(m->visible_players, 2);
  }
  // An unknown name goes to the PlayStation profile when the host offers
  // one of its capabilities.
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "SOMETHING ELSE";
  // This capability flag is what turns the choice away from the SNES fallback. The limit of 8
  // players then follows from the chosen profile.
  d.offers_supersampling = 1;
  d.players = 12;
  auto m = init_model(nullptr, &d);
  EXPECT_STREQ(m->profile->id, "psx");
  EXPECT_EQ(m->player_count, 8);
}

TEST(LauncherModelInit, RepairsTheWorkingSettings) {
  // Nearly every value set below is outside what the launcher accepts, so that one construction
  // exercises many repairs.
  HostSettings s = zero_settings();
  s.rewind_interval = 20;
  s.rewind_depth = 75;
  s.fast_forward_speed = 0;
  s.deadzone[0] = 37;
  s.deadzone[1] = 90;
  s.memcard_enabled[0] = -1;
  s.memcard_enabled[1] = 5;
  s.rom_patch_enabled = 1;
  strcpy(s.rom_patch_path, "patch.ips");
  strcpy(s.patched_media_text, "old");
  s.display_aspect = 7;
  // A non-zero fill makes the clearing visible, since the record starts out as zeros.
  memset(s.netplay_match_start, 0xAB, sizeof(s.netplay_match_start));
  LauncherHostDescriptor d = snes_descriptor();
  d.deadzone_steps_of_five = 1;
  // The limits are reversed on purpose. The maximum is raised to the minimum, giving a range of 3
  // to 3, and the speed of 0 is then brought up to 3.
  d.fast_forward_min = 3;
  d.fast_forward_max = 1;
  auto m = init_model(&s, &d);
  EXPECT_EQ(m->settings.rewind_interval, 15);
  EXPECT_EQ(m->settings.rewind_depth, 50);
  EXPECT_EQ(m->ff_speed_min, 3);
  EXPECT_EQ(m->ff_speed_max, 3);
  EXPECT_EQ(m->settings.fast_forward_speed, 3);
  // With steps of five, 37 drops to 35, and 90 ends at 35 as well. Once the step rule is turned
  // off further down, 37 is kept as it is.
  EXPECT_EQ(m->settings.deadzone[0], 35);
  EXPECT_EQ(m->settings.deadzone[1], 35);
  // Negative one turns the card off and five turns it on, so the stored value ends as plain 0 or
  // 1.
  EXPECT_EQ(m->settings.memcard_enabled[0], 0);
  EXPECT_EQ(m->settings.memcard_enabled[1], 1);
  EXPECT_EQ(m->settings.rom_patch_enabled, 0) << "patches are not offered";
  EXPECT_STREQ(m->settings.rom_patch_path, "");
  EXPECT_STREQ(m->settings.patched_media_text, "");
  // Index 7 lies beyond three labels, so the last index, 2, is used.
  EXPECT_EQ(m->settings.display_aspect, 2) << "clamped to the host's three labels";
  for (uint8_t b : m->settings.netplay_match_start) ASSERT_EQ(b, 0);

  // Kept values stay; the settings record itself is not touched.
  s.rewind_interval = 12;
  s.rewind_depth = 200;
  d.deadzone_steps_of_five = 0;
  auto k = init_model(&s, &d);
  EXPECT_EQ(k->settings.rewind_interval, 12);
  // 30, the last interval the cycle offers, survives the next launcher call.
  s.rewind_interval = 30;
  EXPECT_EQ(init_model(&s, &d)->settings.rewind_interval, 30);
  EXPECT_EQ(k->settings.rewind_depth, 200);
  EXPECT_EQ(k->settings.deadzone[0], 37);
  // Construction clears this field in the model's own copy. The caller's record still holds the
  // fill, which is also why the same record can serve several models here.
  EXPECT_EQ(s.netplay_match_start[0], 0xAB);
}

TEST(LauncherModelInit, OfferedOptionsAreRepaired) {
  HostSettings s = zero_settings();
  s.window_size = 1000;
  s.supersampling = 9;
  s.fmv_filter = 0;
  s.interp_fps = 100;
  s.vsync = 0;
  s.linear_filtering = 5;
  s.sharp_scaling = 1;
  s.run_ahead = 9;
  // A sensitivity of zero goes with the first use of the mouse, and the checks below expect a
  // usable value and a changed input source in its place.
  s.mouse_sensitivity = 0;
  s.source[0] = 2;
  s.pad_mode[0] = 0;
  s.pad_mode[1] = 7;
  s.source[2] = 1;
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = "PLAYSTATION";
  d.offers_window_size = d.offers_supersampling = d.offers_fmv_filtering = d.offers_frame_interpolation = 1;
  d.offers_vsync = d.offers_scaling_filter = d.offers_run_ahead = d.offers_mouse = 1;
  d.offers_pad_modes = d.pad_modes_validated_per_port = 1;
  auto m = init_model(&s, &d);
  // Repairs do not share one rule: 1000 drops to 960 and 9 to 4, whereas an unknown interpolation
  // rate of 100 turns interpolation off.
  EXPECT_EQ(m->settings.window_size, 960);
  EXPECT_EQ(m->settings.supersampling, 4);
  // A zero filter value becomes 4 rather than staying at zero.
  EXPECT_EQ(m->settings.fmv_filter, 4);
  EXPECT_EQ(m->settings.interp_fps, 0);
  EXPECT_EQ(m->settings.vsync, 1);
  EXPECT_EQ(m->settings.linear_filtering, 1);
  // Both scaling filters were requested. Linear filtering stays on and sharp scaling is switched
  // off.
  EXPECT_EQ(m->settings.sharp_scaling, 0);
  EXPECT_EQ(m->settings.run_ahead, 4);
  // First use of the mouse: player 1 plays with keyboard and mouse.
  EXPECT_EQ(m->settings.source[0], 1);
  EXPECT_EQ(m->settings.mouse_source, 1);
  EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.06f);
  EXPECT_EQ(m->settings.mouse_invert_y, 1);
  EXPECT_EQ(m->settings.mouse_binds[2], -1);
  // Pad modes validated per port without a profile table: a keyboard
  // player gets the D-pad, a zero mode becomes analog, others stay. (Player
  // 1 was still on the gamepad when the pad modes were repaired.)
  EXPECT_EQ(m->settings.pad_mode[0], 1);
  EXPECT_EQ(m->settings.pad_mode[1], 7);
  EXPECT_EQ(m->settings.pad_mode[2], 2);
  EXPECT_EQ(m->settings.pad_mode[3], 1);

  // Offered but not validated: every port takes the default mode.
  d.pad_modes_validated_per_port = 0;
  d.default_pad_mode = 5;
  auto k = init_model(&s, &d);
  // The host's default of 5 comes out as 2 on all eight ports, and the 7 that the second port kept
  // above is overwritten too.
  for (int p = 0; p < 8; p++) EXPECT_EQ(k->settings.pad_mode[p], 2);
  // The Genesis table: unknown modes take its first mode.
  d.console_name = "SEGA GENESIS";
  d.pad_modes_validated_per_port = 1;
  auto g = init_model(&s, &d);
  // The stored 7 is not among the two Genesis modes, so it becomes 0. With validation on but no
  // table, the same 7 was left alone.
  EXPECT_EQ(g->settings.pad_mode[1], 0);
}

TEST(LauncherModelInit, NetplayFromTheHostTable) {
  // Plain static functions are needed because the netplay table holds C function pointers. The
  // context argument is not used by these callbacks.
  struct Host {
    static const char *name(void *) { return "Ada"; }
    static const char *url(void *) { return "lobby.example:7000"; }
    static int active(void *) { return 1; }
    static int host(void *) { return 1; }
    static int delay(void *) { return 1; }
  };
  // The braces zero the table first, so callbacks that are not assigned below are null instead of
  // undefined.
  KorvexLauncherCNetplayCallbacks np{};
  np.default_player_name = Host::name;
  np.get_lobby_url = Host::url;
  np.in_lobby = Host::active;
  np.is_host = Host::host;
  np.get_input_delay = Host::delay;
  static const char *const kDisplays[2] = {"Window", "TV"};
  LauncherHostDescriptor d = snes_descriptor();
  d.netplay = &np;
  d.open_netplay_at_start = 1;
  d.netplay_text = "Match ready";
  d.netplay_displays = kDisplays;
  d.netplay_display_count = 40;
  HostSettings s = zero_settings();
  s.display_choice = 20;

  // The table alone does not offer netplay.
  auto off = init_model(&s, &d);
  // The same table and opening request are present, but without the enabling flag neither the name
  // nor the start view is taken from them.
  EXPECT_FALSE(off->netplay_enabled);
  EXPECT_EQ(off->view, 0);
  EXPECT_STREQ(off->settings.player_name, "");

  d.netplay_enabled = 1;
  auto m = init_model(&s, &d);
  EXPECT_TRUE(m->netplay_enabled);
  // The settings hold no player name, so the host's default fills it. The edit field and the lobby
  // name are derived from that same name.
  EXPECT_STREQ(m->settings.player_name, "Ada");
  EXPECT_STREQ(m->name_edit, "Ada");
  EXPECT_STREQ(m->host_lobby_name, "Ada's Lobby");
  EXPECT_STREQ(m->lobby_url_edit, "lobby.example:7000");
  EXPECT_EQ(m->display_choice_count, 16);
  // The stored choice of 20 goes back to the first display rather than being clamped to 15, after
  // the host's count of 40 was cut to 16.
  EXPECT_EQ(m->settings.display_choice, 0) << "outside the 16 choices";
  EXPECT_EQ(m->view, 3);
  EXPECT_TRUE(m->netplay_auto_opened);
  EXPECT_TRUE(m->netplay_is_host);
  EXPECT_STREQ(m->netplay_session_text, "Match ready");
  EXPECT_EQ(m->input_delay, 6) << "a delay below 2 becomes 6";
  launcher_model_set_view(m.get(), 1);
  // Choosing a view clears the mark that netplay was opened automatically.
  EXPECT_FALSE(m->netplay_auto_opened);
}

TEST(LauncherModelViews, ViewsConfirmationsAndDefaults) {
  auto m = init_model(nullptr, nullptr);
  launcher_model_set_view(m.get(), 10);
  // An out-of-range view leaves the current one in place instead of being clamped, unlike the
  // player number given to the configuration page below.
  EXPECT_EQ(m->view, 0);
  launcher_model_set_view(m.get(), 9);
  EXPECT_EQ(m->view, 9);
  // View 8 has no name and shares the placeholder with numbers outside the range.
  EXPECT_STREQ(launcher_view_name(8), "?");
  EXPECT_STREQ(launcher_view_name(5), "Assist Tools");
  EXPECT_STREQ(launcher_view_name(-1), "?");
  launcher_model_open_config(m.get(), 12);
  EXPECT_EQ(m->view, 2);
  // Player numbers are clamped to 0 through 7, so 12 opens the last player and -4 the first.
  EXPECT_EQ(m->config_player, 7);
  launcher_model_open_config(m.get(), -4);
  EXPECT_EQ(m->config_player, 0);

  launcher_model_request_skip_toggle(m.get());
  EXPECT_TRUE(m->skip_confirm_open);
  // Asking to skip the launcher just opens the confirmation. The setting changes when it is
  // confirmed.
  EXPECT_EQ(m->settings.skip_launcher, 0);
  launcher_model_skip_confirm(m.get());
  EXPECT_FALSE(m->skip_confirm_open);
  EXPECT_EQ(m->settings.skip_launcher, 1);
  launcher_model_request_skip_toggle(m.get());
  EXPECT_EQ(m->settings.skip_launcher, 0) << "turning it off needs no confirmation";
  EXPECT_FALSE(m->skip_confirm_open);

  HostSettings defaults = zero_settings();
  defaults.volume = 40;
  // The host's defaults are not taken as given: 75, 7 and 9 are repaired to 50, 15 and 4 when
  // restored, while the volume of 40 passes through unchanged.
  defaults.rewind_depth = 75;
  defaults.rewind_interval = 7;
  defaults.run_ahead = 9;
  LauncherHostDescriptor d = snes_descriptor();
  d.defaults = &defaults;
  auto k = init_model(nullptr, &d);
  launcher_model_request_restore_defaults(k.get());
  // The request opens the confirmation without touching the settings. The restore call applies the
  // defaults and closes it.
  EXPECT_TRUE(k->restore_confirm_open);
  launcher_model_restore_defaults(k.get());
  EXPECT_FALSE(k->restore_confirm_open);
  EXPECT_EQ(k->settings.volume, 40);
  EXPECT_EQ(k->settings.rewind_depth, 50);
  EXPECT_EQ(k->settings.rewind_interval, 15);
  EXPECT_EQ(k->settings.run_ahead, 4);
}

// Provides a ROM file that opens, together with its correct digests, so that a test can make one
// condition fail at a time.
class LauncherModelPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    rom_ = dir_.file("game.sfc");
    // 64 KiB is a multiple of 1024, so no copier header is assumed and the digests cover the whole
    // file.
    payload_ = pattern_bytes(64 * 1024, 7);
    ASSERT_TRUE(testkit::write_file(rom_, payload_));
    crc_ = crc32_compute(payload_.data(), payload_.size());
    sha256_compute(payload_.data(), payload_.size(), sha_[0]);
  }
  testkit::TempDir dir_;
  std::string rom_;
  std::vector<uint8_t> payload_;
  uint32_t crc_ = 0;
  // A fixture member rather than a local, because the descriptors keep a pointer to it.
  uint8_t sha_[1][32];
};

TEST_F(LauncherModelPlay, EveryListedDigestMustMatch) {
  LauncherHostDescriptor d = snes_descriptor();
  d.expected_sha256 = sha_;
  d.expected_sha256_count = 1;
  d.expected_crc32 = crc_;
  d.has_expected_crc32 = 1;
  auto m = init_model(nullptr, &d, rom_.c_str());
  EXPECT_TRUE(m->media_selected);
  EXPECT_EQ(launcher_model_can_launch(m.get()), 1);
  EXPECT_TRUE(launcher_model_rom_verified(m.get()));

  // A start-up that accepts the second CRC-32 value: the ROM must play too.
  d.expected_crc32 = crc_ ^ 1;
  d.expected_crc32_alt = crc_;
  d.has_expected_crc32_alt = 1;
  auto alt = init_model(nullptr, &d, rom_.c_str());
  EXPECT_EQ(launcher_model_can_launch(alt.get()), 1);
  EXPECT_TRUE(launcher_model_rom_verified(alt.get()));

  // The alternative value is still in the descriptor, but with its flag cleared it no longer
  // counts and the wrong main value blocks play.
  d.has_expected_crc32_alt = 0;
  auto wrong = init_model(nullptr, &d, rom_.c_str());
  EXPECT_EQ(launcher_model_can_launch(wrong.get()), 0);

  // Nothing listed: the check passes, but nothing counts as verified.
  LauncherHostDescriptor none = snes_descriptor();
  auto n = init_model(nullptr, &none, rom_.c_str());
  EXPECT_EQ(launcher_model_can_launch(n.get()), 1);
  EXPECT_FALSE(launcher_model_rom_verified(n.get()));

  // A busy job, a required BIOS or an enabled patch without a path block it.
  n->setup_job_running = true;
  EXPECT_EQ(launcher_model_can_launch(n.get()), 0);
  n->setup_job_running = false;
  n->bios_offered = true;
  n->bios_accepted = false;
  EXPECT_EQ(launcher_model_can_launch(n.get()), 0);
  n->bios_accepted = true;
  EXPECT_EQ(launcher_model_can_launch(n.get()), 1);
  n->rom_patch_offered = true;
  // The settings started empty, so the patch path is empty as well.
  n->settings.rom_patch_enabled = 1;
  EXPECT_EQ(launcher_model_can_launch(n.get()), 0);
}

TEST_F(LauncherModelPlay, GuessThatDoesNotOpenFallsBackToTheRememberedFiles) {
  // Moving into the temporary directory makes the relative cfg names below refer to files there,
  // apart from any the developer may have.
  testkit::ScopedCwd cwd(dir_.path());
  ScopedExe exe(dir_.file("brindlewick"));
  LauncherHostDescriptor d = snes_descriptor();
  d.rom_cache_name = "mine.cfg";
  // Nothing remembered: the unopenable guess is still what is selected.
  auto m = init_model(nullptr, &d, "missing.sfc");
  EXPECT_STREQ(m->rom_path, "missing.sfc");
  EXPECT_STREQ(m->media_size_label, "--");
  EXPECT_EQ(launcher_model_can_launch(m.get()), 0);

  // The host's own name first, then rom.cfg, then disc.cfg.
  ASSERT_TRUE(testkit::write_text("disc.cfg", rom_ + "\n"));
  EXPECT_STREQ(init_model(nullptr, &d, "missing.sfc")->rom_path, rom_.c_str());
  ASSERT_TRUE(testkit::write_text("rom.cfg", "missing-too.sfc\n"));
  EXPECT_STREQ(init_model(nullptr, &d, "missing.sfc")->rom_path, rom_.c_str()) << "a dead path is passed over";
  const std::string other = dir_.file("other.sfc");
  ASSERT_TRUE(testkit::write_file(other, payload_));
  // The Windows line ending checks that both the carriage return and the newline are removed. A
  // leftover character would make the path unusable.
  ASSERT_TRUE(testkit::write_text("mine.cfg", other + "\r\n"));
  EXPECT_STREQ(init_model(nullptr, &d, "missing.sfc")->rom_path, other.c_str());
  // A guess that opens wins.
  EXPECT_STREQ(init_model(nullptr, &d, rom_.c_str())->rom_path, rom_.c_str());
}

TEST_F(LauncherModelPlay, SetupWizardAndItsFinish) {
  testkit::ScopedCwd cwd(dir_.path());
  ScopedExe exe(dir_.file("brindlewick"));
  LauncherHostDescriptor d = snes_descriptor();
  d.build_tooling = 1;
  auto m = init_model(nullptr, &d);
  EXPECT_TRUE(m->setup_open) << "no media chosen";
  EXPECT_EQ(launcher_model_can_finish_setup(m.get()), 0);
  // Finishing without media does nothing, so the wizard stays open even when the call is made
  // despite the check.
  launcher_model_finish_setup(m.get());
  EXPECT_TRUE(m->setup_open);
  launcher_model_set_rom(m.get(), rom_.c_str());
  // A dummy status makes it possible to see that finishing clears the text.
  strcpy(m->setup_status, "x");
  EXPECT_EQ(launcher_model_can_finish_setup(m.get()), 1);
  launcher_model_finish_setup(m.get());
  EXPECT_FALSE(m->setup_open);
  EXPECT_STREQ(m->setup_status, "");
  // Finishing stores the chosen path under both general names, the same files that the fallback
  // above reads on a later start.
  EXPECT_EQ(testkit::read_text("rom.cfg"), rom_ + "\n");
  EXPECT_EQ(testkit::read_text("disc.cfg"), rom_ + "\n");

  d.force_setup_wizard = 1;
  // The forcing flag opens the wizard even though the media is already chosen. Without the flag,
  // the same path keeps it closed.
  EXPECT_TRUE(init_model(nullptr, &d, rom_.c_str())->setup_open);
  d.force_setup_wizard = 0;
  EXPECT_FALSE(init_model(nullptr, &d, rom_.c_str())->setup_open);
  d.build_tooling = 0;
  d.force_setup_wizard = 1;
  // Missing media and the forcing flag would each open the wizard, but neither does so once the
  // build tooling is absent.
  EXPECT_FALSE(init_model(nullptr, &d)->setup_open) << "no media-preparation interface";
}

TEST(LauncherProfiles, RowsTheOtherPartsRelyOn) {
  // The mask has one bit per hotkey: bits 0 to 10 give 2047, and adding 16384, 32768 and 131072
  // gives 182271.
  EXPECT_EQ(kSystemProfileSnes.hotkey_mask, 182271u);  // 0-10, 14, 15 and 17
  EXPECT_EQ(kSystemProfileSnes.button_count, 12);
  EXPECT_STREQ(kSystemProfileSnes.buttons[4].name, "A");
  EXPECT_STREQ(kSystemProfileSnes.settings_panels[2], "hotkeys");
  // A null pointer ends the panel list after its three entries, so a loop over the panels can stop
  // there.
  EXPECT_EQ(kSystemProfileSnes.settings_panels[3], nullptr);
  EXPECT_EQ(kSystemProfileSnes.file_pattern_count, 4);
  EXPECT_STREQ(kSystemProfileSnes.file_filter_desc, "SNES ROM (.sfc .smc .fig .swc)");
  // This is the SNES mask without bits 1, 2, 3, 5, 6 and 10, which together are worth 1134.
  EXPECT_EQ(kSystemProfilePsx.hotkey_mask, 181137u);
  // Bits 0 to 9 without bits 1 and 3, or 1023 - 10.
  EXPECT_EQ(kSystemProfileGba.hotkey_mask, 1013u);
  EXPECT_EQ(kSystemProfile_smsgg.hotkey_mask, 2047u);
  EXPECT_EQ(kSystemProfilePsx.disc_media, 1);
  EXPECT_EQ(kSystemProfilePsx.button_count, 24);
  EXPECT_EQ(kSystemProfileGenesis.pad_mode_count, 2);
  EXPECT_EQ(kSystemProfileGenesis.pad_mode_list[1].button_count, 12);
  for (const SystemProfile *p : kSystemProfiles) {
    EXPECT_LE(p->button_count, 24) << p->id;
    // These three profiles have no second identifier, and the comparison below also requires the
    // remaining ones to have it.
    const bool unnamed = !strcmp(p->id, "snes") || !strcmp(p->id, "smsgg") || !strcmp(p->id, "vb");
    EXPECT_EQ(p->id2 == nullptr, unnamed) << p->id;
    // Without patterns there is no filter description either, so code that builds a file dialog
    // has to accept null for both.
    if (!strcmp(p->id, "smsgg") || !strcmp(p->id, "vb")) {
      EXPECT_EQ(p->file_patterns, nullptr);
      EXPECT_EQ(p->file_filter_desc, nullptr);
    } else {
      EXPECT_GT(p->file_pattern_count, 0) << p->id;
    }
    // Button ids equal their positions, so an id can be used directly as an index into the button
    // table. Inserting or moving a row without renumbering breaks that.
    for (int i = 0; i < p->button_count; i++) EXPECT_EQ(p->buttons[i].id, i) << p->id;
  }
}

}  // namespace
