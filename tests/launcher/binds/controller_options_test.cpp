// Controller-setup options: sources, dead zones, pad modes, multitap,
// stylus, mouse, gyro and the solar sensor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/binds/launcher_controller_options.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Sets up a model, calls the option functions and reads back the stored settings and labels. The
// model built here offers the optional features, so a refused or altered value comes from the
// console, the player's source or the value's range; models built without a descriptor cover
// options that are not offered. The source of a player is shared state: it decides the label and
// which pad modes a PlayStation port takes, and changing it can change the mode. Tests therefore
// set the source before looking at what depends on it.
std::unique_ptr<LauncherModel> model_for(const char *console, int players = 2) {
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = console;
  d.players = players;
  d.offers_pad_modes = d.pad_modes_validated_per_port = 1;
  d.offers_mouse = d.offers_gyro = d.offers_solar_sensor = d.offers_virtual_stylus = 1;
  HostSettings s = zero_settings();
  s.mouse_sensitivity = 0.2f;
  return init_model(&s, &d);
}

TEST(ControllerOptions, SourcesAndTheirLabels) {
  auto m = model_for("SUPER NINTENDO");
  // Player 9 is clamped to the last index, 7. bound_instance holds the instance plus one, so 4 is
  // stored as 5 and 0 can stand for no controller. A null name becomes Gamepad and a null GUID an
  // empty string.
  launcher_model_set_source(m.get(), 9, 2, 4, nullptr, nullptr);
  EXPECT_EQ(m->settings.source[7], 2);
  EXPECT_EQ(m->pad_instance[7], 4);
  EXPECT_EQ(m->settings.bound_instance[7], 5);
  EXPECT_STREQ(m->pad_names[7], "Gamepad");
  EXPECT_STREQ(m->settings.pad_guid[7], "");
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 7), "Gamepad");

  const std::string guid50(50, 'f');
  // The GUID is cut to 39 characters. A controller with only the generic name is labelled by its
  // GUID, while a name of its own, as below, takes precedence.
  launcher_model_set_source(m.get(), 1, 2, 2, "Gamepad", guid50.c_str());
  EXPECT_EQ(strlen(m->settings.pad_guid[1]), 39u);
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), m->settings.pad_guid[1]);
  launcher_model_set_source(m.get(), 1, 2, 2, "Arcade Stick", "abc");
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "Arcade Stick");

  // Source 5 is clamped to 2, but the controller's instance, name and GUID are not kept and the
  // fields end up cleared.
  launcher_model_set_source(m.get(), 1, 5, 3, "Pad", "abc");
  EXPECT_EQ(m->settings.source[1], 2);
  EXPECT_EQ(m->pad_instance[1], 0);
  EXPECT_EQ(m->settings.bound_instance[1], 0);
  EXPECT_STREQ(m->pad_names[1], "");
  EXPECT_STREQ(m->settings.pad_guid[1], "");
  launcher_model_set_source(m.get(), -2, -1, 0, nullptr, nullptr);
  EXPECT_EQ(m->settings.source[0], 0);
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "None");

  m->settings.source[0] = 0;
  EXPECT_EQ(launcher_model_cycle_player_src(m.get(), 0), 1);
  EXPECT_EQ(launcher_model_cycle_player_src(m.get(), 0), 2);
  EXPECT_EQ(launcher_model_cycle_player_src(m.get(), 0), 0);

  // Keyboard and mouse are player 1's only.
  launcher_model_set_mouse_source(m.get(), 1);
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard + Mouse");
  m->settings.source[1] = 1;
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 1), "Keyboard");
  launcher_model_set_mouse_source(m.get(), 0);
  EXPECT_STREQ(launcher_model_player_src_label(m.get(), 0), "Keyboard");
}

TEST(ControllerOptions, DeadZones) {
  auto m = model_for("SUPER NINTENDO");
  // The cycle goes to the next multiple of 5 and wraps to 0 from 50 upwards. 48 gives 50, 7 gives
  // 10 and 100 gives 0; the negative -3 counts as 0 and gives 5.
  struct Case {
    int from, to;
  } cases[] = {{48, 50}, {50, 0}, {0, 5}, {7, 10}, {100, 0}, {-3, 5}};
  for (const Case &c : cases) {
    m->settings.deadzone[0] = c.from;
    EXPECT_EQ(launcher_model_cycle_deadzone_pct(m.get()), c.to) << c.from;
    // The value is read from the first entry but written to the second as well, so the two stay
    // equal.
    EXPECT_EQ(m->settings.deadzone[1], c.to);
  }
  m->settings.deadzone[0] = 80;
  // The label stops at the cycle's maximum of 50, even though the stored value is 80.
  EXPECT_STREQ(launcher_model_deadzone_pct_label(m.get()), "50%");
  // Setting a value directly allows up to 100, beyond the cycle's 50. Player 12 is clamped to 7
  // and 130 to 100.
  launcher_model_set_deadzone(m.get(), 12, 130);
  EXPECT_EQ(m->settings.deadzone[7], 100);
  // 100 - 150 would be -50, which is held at 0.
  launcher_model_deadzone_delta(m.get(), 7, -150);
  EXPECT_EQ(m->settings.deadzone[7], 0);
}

TEST(ControllerOptions, PadModes) {
  auto psx = model_for("PLAYSTATION", 4);
  psx->settings.source[0] = 1;
  psx->settings.source[1] = 2;
  psx->settings.pad_mode[0] = psx->settings.pad_mode[1] = 2;
  launcher_model_set_pad_mode(psx.get(), 0, 1);
  EXPECT_EQ(psx->settings.pad_mode[0], 2) << "a keyboard port takes only the D-pad";
  // On a gamepad port the mode is clamped to 1 or 2, so 0 becomes 1. Below, 7 becomes 2 and port 5
  // is clamped to port 1.
  launcher_model_set_pad_mode(psx.get(), 1, 0);
  EXPECT_EQ(psx->settings.pad_mode[1], 1);
  launcher_model_set_pad_mode(psx.get(), 5, 7);
  EXPECT_EQ(psx->settings.pad_mode[1], 2);
  launcher_model_set_source(psx.get(), 1, 1, 0, nullptr, nullptr);
  EXPECT_EQ(psx->settings.pad_mode[1], 2);
  // The mode follows the source: the keyboard keeps the port at 2, and going back to a gamepad
  // sets it to 1.
  launcher_model_set_source(psx.get(), 1, 2, 0, nullptr, "g");
  EXPECT_EQ(psx->settings.pad_mode[1], 1);

  auto gen = model_for("SEGA GENESIS", 2);
  gen->settings.pad_mode[0] = 1;
  // A mode outside the Genesis table is dropped and the old one kept, where the PlayStation would
  // clamp it.
  launcher_model_set_pad_mode(gen.get(), 0, 2);
  EXPECT_EQ(gen->settings.pad_mode[0], 1) << "the Genesis table has modes 0 and 1";
  launcher_model_set_pad_mode(gen.get(), 0, 0);
  EXPECT_EQ(gen->settings.pad_mode[0], 0);
  launcher_model_set_source(gen.get(), 0, 1, 0, nullptr, nullptr);
  EXPECT_EQ(gen->settings.pad_mode[0], 0) << "no follow-up with a table";

  auto snes = init_model(nullptr, nullptr);
  snes->settings.pad_mode[0] = 0;
  launcher_model_set_pad_mode(snes.get(), 0, 2);
  EXPECT_EQ(snes->settings.pad_mode[0], 0) << "pad modes not offered";
}

TEST(ControllerOptions, MultitapAndVisiblePlayers) {
  auto psx = model_for("PLAYSTATION", 8);
  EXPECT_EQ(launcher_model_multitap_available(psx.get()), 1);
  EXPECT_EQ(launcher_model_visible_player_count(psx.get()), 2);
  launcher_model_toggle_multitap(psx.get());
  EXPECT_EQ(launcher_model_multitap_enabled(psx.get()), 1);
  EXPECT_EQ(launcher_model_visible_player_count(psx.get()), 8);
  // With the multitap off only two players are visible, so a selection of 6 has to move to the
  // last of them, index 1.
  psx->config_player = 6;
  launcher_model_toggle_multitap(psx.get());
  EXPECT_EQ(psx->config_player, 1);
  EXPECT_EQ(psx->visible_players, 2);
  EXPECT_EQ(launcher_model_multitap_analog_available(psx.get()), 1);
  launcher_model_toggle_multitap_analog(psx.get());
  EXPECT_EQ(launcher_model_multitap_analog_enabled(psx.get()), 1);

  // The temporary model lives until the end of the full expression, so the raw pointer is valid
  // during the call. Without a multitap the count follows the host's players.
  EXPECT_EQ(launcher_model_visible_player_count(model_for("NINTENDO 64", 4).get()), 4);
  EXPECT_EQ(launcher_model_multitap_available(model_for("NINTENDO 64", 4).get()), 0);
  EXPECT_EQ(launcher_model_multitap_available(model_for("PLAYSTATION", 2).get()), 0);
  EXPECT_EQ(launcher_model_visible_player_count(nullptr), 1);
  // The Game Boy shows one player although the descriptor has two.
  EXPECT_EQ(launcher_model_visible_player_count(model_for("GAME BOY").get()), 1);
}

TEST(ControllerOptions, StylusMouseGyroSolar) {
  auto m = model_for("NINTENDO DS");
  // 0 means never chosen and counts as enabled. The toggle stores explicit choices, -1 for off and
  // 1 for on, so the first one goes from 0 to -1.
  m->settings.virtual_stylus = 0;
  EXPECT_EQ(launcher_model_virtual_stylus_enabled(m.get()), 1);
  launcher_model_toggle_virtual_stylus(m.get());
  EXPECT_EQ(m->settings.virtual_stylus, -1);
  launcher_model_toggle_virtual_stylus(m.get());
  EXPECT_EQ(m->settings.virtual_stylus, 1);

  launcher_model_set_mouse_bind(m.get(), 3, 1);
  launcher_model_set_mouse_bind(m.get(), 2, -9);
  EXPECT_EQ(m->settings.mouse_binds[2], -1);
  launcher_model_set_mouse_sensitivity(m.get(), 9.0f);
  EXPECT_FLOAT_EQ(m->settings.mouse_sensitivity, 0.5f);
  // Any nonzero value counts as on, so toggling 5 gives 0.
  m->settings.mouse_invert_x = 5;
  launcher_model_toggle_mouse_invert_x(m.get());
  EXPECT_EQ(m->settings.mouse_invert_x, 0);
  launcher_model_set_gyro_sensitivity(m.get(), 0.1f);
  EXPECT_FLOAT_EQ(m->settings.gyro_sensitivity, 0.25f);

  // Surrounding blanks are removed before the text is cut to 15 characters; otherwise the two
  // leading spaces would use up part of that length.
  launcher_model_set_solar_zip(m.get(), "  12345678901234567890 \t");
  EXPECT_STREQ(m->settings.solar_zip, "123456789012345");
  launcher_model_set_solar_country(m.get(), " Switzerland ");
  EXPECT_STREQ(m->settings.solar_country, "Switzer");
  launcher_model_set_solar_country(m.get(), nullptr);
  EXPECT_STREQ(m->settings.solar_country, "");
  // Values out of range move to the nearest limit: 100 rises to 300, and below, step 9 drops to 8
  // and source 7 to 1.
  launcher_model_set_solar_full_sun(m.get(), 100);
  EXPECT_EQ(m->settings.solar_full_sun, 300);
  launcher_model_set_solar_manual_step(m.get(), 9);
  EXPECT_EQ(m->settings.solar_manual_step, 8);
  launcher_model_set_solar_source(m.get(), 7);
  EXPECT_EQ(m->settings.solar_source, 1);

  // Closed gates.
  auto plain = init_model(nullptr, nullptr);
  // Step 5 is within the limit of 8, so the 0 found afterwards comes from the closed gate and not
  // from clamping. The gyro's 0 is likewise below the 0.25 that a clamped write would leave.
  launcher_model_set_solar_manual_step(plain.get(), 5);
  launcher_model_set_gyro_sensitivity(plain.get(), 2);
  launcher_model_toggle_virtual_stylus(plain.get());
  launcher_model_set_mouse_source(plain.get(), 1);
  EXPECT_EQ(plain->settings.solar_manual_step, 0);
  EXPECT_FLOAT_EQ(plain->settings.gyro_sensitivity, 0);
  EXPECT_EQ(plain->settings.virtual_stylus, 0);
  EXPECT_EQ(plain->settings.mouse_source, 0);
}

}  // namespace
