// Capture state: starts, the map-all sequence, stored codes and resets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "launcher/binds/launcher_capture.h"
#include "launcher/binds/launcher_controller_options.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;

// Drives the capture state of the launcher model through its public calls, then checks the flags,
// indexes and stored codes that result. The console name given to the model matters, because it
// sets how many rows accept a capture and whether a map-all sequence starts. A begin call picks
// the target, a set_captured call writes a code for config_player, and a cancel or the end of a
// sequence clears the state. Storing a code leaves the capture active, so advancing or cancelling
// is a separate step that has to follow it.
std::unique_ptr<LauncherModel> model_for(const char *console) {
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = console;
  d.players = 8;
  return init_model(nullptr, &d);
}

TEST(Capture, StartsExcludeEachOther) {
  auto m = model_for("SUPER NINTENDO");
  // Rows count from zero, so 12 is one past the last SNES row and is refused, while 11 below is
  // accepted.
  launcher_model_begin_capture(m.get(), 12);
  EXPECT_FALSE(m->capture_active) << "the SNES has twelve rows";
  launcher_model_begin_camera_capture(m.get(), 3);
  EXPECT_TRUE(m->camera_capture_active);
  // A new start replaces the running capture of another kind instead of being refused by it.
  launcher_model_begin_capture(m.get(), 11);
  EXPECT_TRUE(m->capture_active);
  EXPECT_EQ(m->capture_index, 11);
  EXPECT_TRUE(m->capture_accepts_mouse);
  EXPECT_FALSE(m->camera_capture_active);
  launcher_model_begin_hk_capture(m.get(), 17);
  EXPECT_TRUE(m->hk_capture_active);
  EXPECT_FALSE(m->capture_active);
  // 17 is the highest index accepted here. The refused 18 must leave the running capture's index
  // as it was.
  launcher_model_begin_hk_capture(m.get(), 18);
  EXPECT_EQ(m->hk_capture_index, 17);
  launcher_model_begin_capture(m.get(), 2);
  EXPECT_FALSE(m->hk_capture_active);
  // Switching keeps the row of the running capture: the 30 is ignored and the index stays 2.
  launcher_model_begin_pad_capture(m.get(), 30);
  EXPECT_TRUE(m->capture_pad) << "an active key capture is turned into a pad capture";
  EXPECT_EQ(m->capture_index, 2);
  // Slot 7 does not exist and falls back to slot 0. The call also starts afresh as a key capture,
  // which clears capture_pad.
  launcher_model_begin_capture_slot(m.get(), 3, 7);
  EXPECT_EQ(m->capture_slot, 0);
  EXPECT_FALSE(m->capture_pad);
  launcher_model_begin_capture_slot(m.get(), 3, 1);
  EXPECT_EQ(m->capture_slot, 1);
  launcher_model_cancel_capture(m.get());
  EXPECT_FALSE(m->capture_active);
  // With no capture running, the index counts again and 30 is out of range. An index in range does
  // start a pad capture from idle, as StoredCodesAndButtonCounts does with 4.
  launcher_model_begin_pad_capture(m.get(), 30);
  EXPECT_FALSE(m->capture_active) << "nothing to switch";
  launcher_model_begin_camera_capture(m.get(), 12);
  EXPECT_FALSE(m->camera_capture_active);
  launcher_model_begin_camera_capture(m.get(), 0);
  launcher_model_cancel_capture(m.get());
  EXPECT_TRUE(m->camera_capture_active) << "a key capture's cancel leaves the camera capture";
  launcher_model_cancel_camera_capture(m.get());
  launcher_model_cancel_camera_capture(nullptr);
  EXPECT_FALSE(m->camera_capture_active);
}

TEST(Capture, MapAllWalksThePlayStationButtons) {
  auto snes = model_for("SUPER NINTENDO");
  launcher_model_begin_map_all(snes.get());
  EXPECT_FALSE(snes->capture_map_all);
  EXPECT_FALSE(snes->capture_active);

  auto m = model_for("PLAYSTATION");
  m->config_player = 2;
  // Source 2 makes player 2 a gamepad player, so the sequence captures pad input; the keyboard
  // source further down gives key captures.
  launcher_model_set_source(m.get(), 2, 2, 9, "Pad", "0300abcd");
  launcher_model_begin_map_all(m.get());
  // The first row is set by the start itself, so 24 rows need only 23 advances.
  std::vector<int> rows = {m->capture_index};
  EXPECT_TRUE(m->capture_pad);
  for (int step = 1; step < 24; step++) {
    launcher_model_map_all_advance(m.get());
    ASSERT_TRUE(m->capture_active);
    EXPECT_TRUE(m->capture_pad);
    EXPECT_TRUE(m->capture_wait_release);
    rows.push_back(m->capture_index);
  }
  // The sequence position is not the row: position 4 is row 16 and position 8 is row 6. Each of
  // the rows 0 to 23 comes up once.
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 16, 17, 18, 19, 6, 5, 7, 4, 20, 21, 22, 23, 8, 9, 10, 11, 14, 15, 12,
                                    13}));
  // The advance past the last row ends the sequence and puts the position back to 0, where the
  // next one begins.
  launcher_model_map_all_advance(m.get());
  EXPECT_FALSE(m->capture_active);
  EXPECT_FALSE(m->capture_map_all);
  EXPECT_FALSE(m->capture_pad);
  EXPECT_FALSE(m->capture_wait_release);
  EXPECT_EQ(m->map_all_pos, 0);

  // On the keyboard the sequence captures keys without waiting.
  m->config_player = 0;
  m->settings.source[0] = 1;
  launcher_model_begin_map_all(m.get());
  launcher_model_map_all_advance(m.get());
  EXPECT_FALSE(m->capture_pad);
  EXPECT_FALSE(m->capture_wait_release);
  EXPECT_EQ(m->capture_index, 1);
  launcher_model_cancel_capture(m.get());
  EXPECT_FALSE(m->capture_map_all);
  // Cancelling cleared capture_map_all, so a late advance must not bring the capture back.
  launcher_model_map_all_advance(m.get());
  EXPECT_FALSE(m->capture_active);
}

TEST(Capture, StoredCodesAndButtonCounts) {
  auto m = model_for("SUPER NINTENDO");
  m->config_player = 1;
  launcher_model_begin_pad_capture(m.get(), 4);
  launcher_model_set_captured_key(m.get(), 77);
  EXPECT_EQ(m->settings.host_key_codes[1][4], 0) << "a key during a pad capture";
  launcher_model_set_captured_pad(m.get(), 1001);
  EXPECT_EQ(m->settings.host_pad_codes[1][4], 1001);
  EXPECT_TRUE(m->capture_active) << "storing does not end the capture";
  launcher_model_begin_capture(m.get(), 11);
  // The code goes to the row of config_player, here 1, at the captured index 11.
  launcher_model_set_captured_key(m.get(), 40);
  EXPECT_EQ(m->settings.host_key_codes[1][11], 40);
  EXPECT_EQ(launcher_model_active_button_count(m.get(), 0), 12);
  EXPECT_EQ(launcher_model_active_button_count(nullptr, 0), 12);

  auto g = model_for("SEGA GENESIS");
  g->settings.pad_mode[0] = 0;
  EXPECT_EQ(launcher_model_active_button_count(g.get(), 0), 8);
  g->settings.pad_mode[0] = 1;
  EXPECT_EQ(launcher_model_active_button_count(g.get(), 0), 12);
  g->settings.pad_mode[0] = 5;
  EXPECT_EQ(launcher_model_active_button_count(g.get(), 0), 12);
  // Port 0 still holds mode 5, which counts as twelve buttons. Refusing row 10 therefore shows
  // that player 6 is limited by the mode of port 1.
  g->settings.pad_mode[1] = 0;
  g->config_player = 6;  // port 1
  launcher_model_begin_capture(g.get(), 10);
  launcher_model_set_captured_key(g.get(), 9);
  EXPECT_EQ(g->settings.host_key_codes[6][10], 0) << "beyond the 3-button pad's eight";
  launcher_model_begin_capture(g.get(), 7);
  // The port only sets the limit; the code is stored under the player's own index, 6.
  launcher_model_set_captured_key(g.get(), 9);
  EXPECT_EQ(g->settings.host_key_codes[6][7], 9);
}

TEST(Capture, AssistBindingsAndResets) {
  HostSettings defaults = zero_settings();
  // Row b holds 100 + b, so a reset that copies the defaults is visible: row 23 becomes 123.
  for (int b = 0; b < 24; b++) defaults.host_key_codes[3][b] = 100 + b;
  LauncherHostDescriptor d = snes_descriptor();
  d.defaults = &defaults;
  auto plain = init_model(nullptr, &d);
  plain->settings.host_key_codes[3][0] = 5;
  launcher_model_reset_player_bindings(plain.get(), 3);
  EXPECT_EQ(plain->settings.host_key_codes[3][0], 5) << "no assist bindings on this host";
  launcher_model_begin_assist_capture(plain.get(), 0, false);
  EXPECT_FALSE(plain->capture_active);

  d.offers_assist_bindings = 1;
  d.assist_binding_count = 3;
  d.default_assist_keys[1] = 58;
  d.default_assist_pads[2] = 1004;
  HostSettings s = zero_settings();
  // Key 0 is already bound, so initialisation must keep the 7 and fill in only bindings that are
  // still 0.
  s.assist_key_codes[0] = 7;
  auto m = init_model(&s, &d);
  EXPECT_EQ(m->settings.assist_key_codes[0], 7);
  EXPECT_EQ(m->settings.assist_key_codes[1], 58) << "an empty binding takes the host's default";
  EXPECT_EQ(m->settings.assist_pad_codes[2], 1004);
  launcher_model_begin_assist_capture(m.get(), 3, false);
  EXPECT_FALSE(m->capture_active);
  launcher_model_begin_hk_capture(m.get(), 1);
  launcher_model_begin_assist_capture(m.get(), 2, true);
  EXPECT_TRUE(m->capture_assist);
  EXPECT_FALSE(m->hk_capture_active);
  // Host and assist bindings share the index 2 but not the table, so the player's own pad code
  // must stay 0.
  launcher_model_set_captured_pad(m.get(), 1200);
  EXPECT_EQ(m->settings.assist_pad_codes[2], 1200);
  EXPECT_EQ(m->settings.host_pad_codes[0][2], 0);
  // The reset overwrites bound entries too, unlike initialisation: pad 2 goes from 1200 back to
  // 1004 and key 0 loses its 7.
  launcher_model_reset_assist_bindings(m.get());
  EXPECT_EQ(m->settings.assist_pad_codes[2], 1004);
  EXPECT_EQ(m->settings.assist_key_codes[0], 0);
  launcher_model_reset_player_bindings(m.get(), 9);
  EXPECT_EQ(m->settings.host_key_codes[7][0], 0);
  launcher_model_reset_player_bindings(m.get(), 3);
  EXPECT_EQ(m->settings.host_key_codes[3][23], 123);
}

}  // namespace
