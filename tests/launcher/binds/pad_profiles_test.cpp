// PlayStation and Nintendo 64 controller profiles: matching controllers to
// players, names, and saving, renaming, deleting and applying profiles.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/launcher_pad_names.h"
#include "launcher/binds/launcher_pad_profiles.h"
#include "launcher/binds/n64_pad_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "tests/launcher/isolated.h"
#include "tests/launcher/launcher_fixtures.h"

namespace {

using namespace launchertest;
using testkit::write_text;

// These tests run the launcher's controller profile functions on a model and check two places: the
// player's fields in the model, and the profiles kept in input.ini. A sync gives players a
// controller or a known profile and refreshes names and device ids; saving, renaming, deleting and
// applying then move data between the model and the store. Save, rename and delete take a player
// number from 1, while apply, launcher_model_set_source and the model's arrays count from 0. The
// steps of a test build on what earlier steps left in the model and the file.
std::unique_ptr<LauncherModel> loaded(const char *console, int players = 8) {
  LauncherHostDescriptor d = snes_descriptor();
  d.console_name = console;
  d.players = players;
  d.config_path = "config.ini";
  auto m = init_model(nullptr, &d);
  launcher_binds_load(m.get(), d.config_path, d.keybinds_path);
  return m;
}

// Sets the source alone and leaves the GUID empty, so the next sync has to pick a controller for
// the player.
void want_pad(LauncherModel *m, int p) { m->settings.source[p] = 2; }

// The memset leaves the fields not filled here at zero, and snprintf cuts a long name or GUID to
// its array, with a terminator.
ConnectedPad pad(int id, const char *name, const char *guid) {
  ConnectedPad c;
  memset(&c, 0, sizeof(c));
  c.instance_id = id;
  snprintf(c.name, sizeof(c.name), "%s", name);
  snprintf(c.guid, sizeof(c.guid), "%s", guid);
  return c;
}

// Asks the store and not the model, so a test can tell a remembered name from one that is merely
// shown.
std::string stored_name(const char *guid) {
  char name[64];
  kui_psx_pad_binds_name("input.ini", guid, name, sizeof(name));
  return name;
}

STORE_TEST(PadProfiles, ControllersForPlayersWithoutOne) {
  // One controller, two players on gamepads: both get it.
  {
    auto m = loaded("PLAYSTATION");
    want_pad(m.get(), 0);
    want_pad(m.get(), 1);
    const ConnectedPad one[1] = {pad(5, "DualPad", "0300aaaa1111")};
    launcher_binds_sync_psx_pad_sources(m.get(), one, 1);
    EXPECT_STREQ(m->settings.pad_guid[0], "0300aaaa1111");
    EXPECT_STREQ(m->settings.pad_guid[1], "0300aaaa1111");
    EXPECT_EQ(m->pad_instance[1], 5);
    EXPECT_STREQ(m->pad_names[1], "DualPad");
    EXPECT_EQ(stored_name("0300aaaa1111"), "DualPad") << "a new controller is remembered";
  }
  // Two identical controllers: the first one's device id for both.
  {
    auto m = loaded("PLAYSTATION");
    want_pad(m.get(), 0);
    want_pad(m.get(), 1);
    // The GUIDs are equal, so the instance id is all that tells these two apart. The GUID given to
    // player 2 leads back to the first entry, hence 7 and not 8.
    const ConnectedPad twins[2] = {pad(7, "Twin", "0300bbbb2222"), pad(8, "Twin", "0300bbbb2222")};
    launcher_binds_sync_psx_pad_sources(m.get(), twins, 2);
    EXPECT_STREQ(m->settings.pad_guid[1], "0300bbbb2222");
    EXPECT_EQ(m->pad_instance[0], 7);
    EXPECT_EQ(m->pad_instance[1], 7);
  }
  // Nothing connected: the known profiles in order, no device.
  {
    // Three known profiles: one with a name under [gamepads], and two that appear just as
    // [mapping.GUID] sections and so have no stored name.
    write_text("input.ini", "[gamepads]\n0300cccc3333 = Left Pad\n[mapping.0300dddd4444]\n[mapping.1234567]\n"
                            "[mapping]\nls_up = lefty-\n");
    // Loads the file just written, in place of the profiles the blocks above left in the store.
    kui_psx_pad_binds_init("input.ini");
    auto m = loaded("PLAYSTATION");
    // Makes the third player visible to the sync, which otherwise stops after two.
    m->settings.multitap = 1;
    for (int p = 0; p < 3; p++) want_pad(m.get(), p);
    launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
    EXPECT_STREQ(m->settings.pad_guid[0], "0300cccc3333");
    EXPECT_STREQ(m->pad_names[0], "Left Pad");
    EXPECT_STREQ(m->settings.pad_guid[1], "0300dddd4444");
    // A GUID without a name shows its last eight characters: 0300dddd4444 gives dddd4444. The
    // literal is split because the d's are hex digits and would otherwise be read as part of the
    // \xA6 escape.
    EXPECT_STREQ(m->pad_names[1], "Controller \xE2\x80\xA6" "dddd4444");
    EXPECT_EQ(m->pad_instance[0], 0);
    EXPECT_EQ(m->pad_instance[1], 0);
    // The known list names a GUID of fewer than eight characters
    // "Controller"; the player's own fallback would be "Controller 1234567".
    EXPECT_STREQ(m->settings.pad_guid[2], "1234567");
    EXPECT_STREQ(m->pad_names[2], "Controller");
    // Emptied so that hydrating has a name to fill in.
    m->pad_names[2][0] = 0;
    launcher_binds_hydrate_psx_pad_names(m.get());
    EXPECT_STREQ(m->pad_names[2], "Controller 1234567");
  }
}

STORE_TEST(PadProfiles, NamesComeFromTheControllerUnlessChosen) {
  auto m = loaded("PLAYSTATION");
  launcher_model_set_source(m.get(), 0, 2, 3, "Gamepad", "0300aaaa");
  ConnectedPad list[1] = {pad(3, "Gamepad", "0300aaaa")};
  launcher_binds_sync_psx_pad_sources(m.get(), list, 1);
  EXPECT_EQ(kui_psx_pad_binds_known_count("input.ini"), 0) << "an unknown name is not remembered";
  EXPECT_STREQ(m->pad_names[0], "Gamepad");

  // The same GUID with a new device id and a real name, as after plugging in again: the match goes
  // by GUID, so the player stays on it and takes both.
  list[0] = pad(4, "Stick Pro", "0300aaaa");
  launcher_binds_sync_psx_pad_sources(m.get(), list, 1);
  EXPECT_STREQ(m->pad_names[0], "Stick Pro");
  EXPECT_EQ(m->pad_instance[0], 4);
  EXPECT_EQ(stored_name("0300aaaa"), "Stick Pro");
  list[0] = pad(4, "Gamepad", "0300aaaa");
  launcher_binds_sync_psx_pad_sources(m.get(), list, 1);
  EXPECT_EQ(stored_name("0300aaaa"), "Stick Pro") << "\"Gamepad\" never replaces a remembered name";

  // Player number 1 is index 0. The rename marks the stored name as chosen, which is what keeps
  // "Stick Pro 2" out in the next sync.
  launcher_binds_rename_psx_gamepad(m.get(), 1, "Mine");
  list[0] = pad(4, "Stick Pro 2", "0300aaaa");
  launcher_binds_sync_psx_pad_sources(m.get(), list, 1);
  EXPECT_STREQ(m->pad_names[0], "Mine") << "a chosen name stays";
  EXPECT_EQ(stored_name("0300aaaa"), "Mine");
  EXPECT_EQ(launcher_binds_psx_name_is_custom("0300aaaa"), 1);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(""), 0);
  EXPECT_EQ(launcher_binds_psx_name_is_custom(nullptr), 0);

  // Unplugged: the stored name, no device.
  launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
  EXPECT_STREQ(m->pad_names[0], "Mine");
  EXPECT_EQ(m->pad_instance[0], 0);
  // A GUID of exactly eight characters: "Controller …" and the whole GUID.
  launcher_model_set_source(m.get(), 1, 2, 0, "Gamepad", "12345678");
  launcher_binds_sync_psx_pad_sources(m.get(), nullptr, 0);
  EXPECT_STREQ(m->pad_names[1], "Controller \xE2\x80\xA6" "12345678");

  // The three list operations work whatever the console.
  auto snes = loaded("SUPER NINTENDO");
  // These calls take no model, so the profile stored under the PlayStation model is still found.
  // The count of 1 also shows that the fallback name made for 12345678 was not remembered.
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);
  char guid[40], name[64];
  EXPECT_EQ(launcher_binds_psx_known_at(0, guid, sizeof(guid), name, sizeof(name)), 1);
  EXPECT_STREQ(guid, "0300aaaa");
  EXPECT_STREQ(name, "Mine");
  EXPECT_EQ(launcher_binds_psx_known_at(1, guid, sizeof(guid), name, sizeof(name)), 0);
  launcher_binds_sync_psx_pad_sources(snes.get(), nullptr, 0);
}

STORE_TEST(PadProfiles, OnlyVisiblePlayersAreMatchedButAllAreSaved) {
  auto m = loaded("PLAYSTATION");
  for (int p = 0; p < 4; p++) want_pad(m.get(), p);
  m->settings.deadzone[3] = 140;
  const ConnectedPad list[2] = {pad(1, "One", "0300aaaa"), pad(2, "Two", "0300bbbb")};
  launcher_binds_sync_psx_pad_sources(m.get(), list, 2);
  // Player 2 gets the second controller because player 1 already holds the first; one is shared
  // when no free one is left.
  EXPECT_STREQ(m->settings.pad_guid[1], "0300bbbb");
  EXPECT_STREQ(m->settings.pad_guid[2], "") << "without the multitap only two players are visible";

  // Preparing a launch also covers the players hidden without the multitap, so indexes 2 and 3 get
  // a controller here.
  launcher_binds_prepare_psx_launch(m.get(), list, 2);
  EXPECT_STREQ(m->settings.pad_guid[2], "0300aaaa") << "both taken by players before it: the first";
  EXPECT_STREQ(m->settings.pad_guid[3], "0300aaaa");
  // Indexes 0, 2 and 3 share this GUID and so one profile. Saving goes in player order, so the 140
  // of index 3 is written last and kept as 100.
  EXPECT_EQ(kui_psx_pad_binds_deadzone("input.ini", "0300aaaa"), 100) << "saved last by player 4, clamped";
  EXPECT_EQ(kui_psx_pad_binds_deadzone("input.ini", "0300bbbb"), m->settings.deadzone[1]);

  // A chosen name is saved as it is; another name follows the controller.
  kui_psx_pad_binds_rename("input.ini", "0300bbbb", "Couch");
  strcpy(m->pad_names[1], "Local");
  // All the players on 0300aaaa lose their real name, so no save of that shared profile has one to
  // write.
  for (int p : {0, 2, 3}) strcpy(m->pad_names[p], "Gamepad");
  const ConnectedPad renamed[2] = {pad(1, "Gamepad", "0300aaaa"), pad(9, "Two", "0300bbbb")};
  launcher_binds_prepare_psx_launch(m.get(), renamed, 2);
  EXPECT_EQ(stored_name("0300bbbb"), "Couch");
  EXPECT_STREQ(m->pad_names[1], "Local") << "a custom name leaves the pad name alone";
  // The list now gives this controller the id 9, but a player whose profile has a chosen name
  // keeps the id from the earlier sync.
  EXPECT_EQ(m->pad_instance[1], 2);
  EXPECT_EQ(stored_name("0300aaaa"), "Controller \xE2\x80\xA6" "0300aaaa")
      << "an unknown pad name and a controller called \"Gamepad\": the fallback";
}

STORE_TEST(PadProfiles, SaveRenameDeleteAndApply) {
  auto m = loaded("PLAYSTATION");
  m->settings.multitap = 1;
  // Index 3 has a controller of its own; the other four share 0300same0, so an action through one
  // of them touches a profile that all four use.
  for (int p = 0; p < 5; p++) launcher_model_set_source(m.get(), p, 2, p, "Same", p == 3 ? "0300other" : "0300same0");
  // Below the range of 0 to 100, so the save stores 0.
  m->settings.deadzone[2] = -3;
  // A text no rebuild would produce: if it is still there, the labels of player 1 were not
  // touched.
  strcpy(m->pad_labels[0][0], "marker");
  launcher_binds_save_psx_gamepad(m.get(), 3);
  EXPECT_STREQ(m->pad_labels[0][0], "marker") << "a PlayStation save rebuilds only the player's labels";
  EXPECT_STREQ(m->pad_labels[2][0], "dpup");
  EXPECT_EQ(kui_psx_pad_binds_deadzone("input.ini", "0300same0"), 0);
  EXPECT_EQ(stored_name("0300same0"), "Same");

  launcher_binds_rename_psx_gamepad(m.get(), 2, "");
  // The 80 characters are cut to 63. Player number 2 is index 1; index 0 uses the same profile,
  // yet its name in the model stays.
  launcher_binds_rename_psx_gamepad(m.get(), 2, std::string(80, 'n').c_str());
  EXPECT_EQ(std::string(m->pad_names[1]), std::string(63, 'n'));
  EXPECT_STREQ(m->pad_names[0], "Same") << "only the player's name";

  // Apply reads the stored name and dead zone back.
  kui_psx_pad_binds_save_profile("input.ini", "0300other", "Other Pad", 0, 35);
  launcher_binds_apply_psx_pad_profile(m.get(), 3);
  EXPECT_STREQ(m->pad_names[3], "Other Pad");
  EXPECT_EQ(m->settings.deadzone[3], 35);
  launcher_binds_apply_psx_pad_profile(m.get(), 99);
  EXPECT_EQ(m->settings.deadzone[7], 0) << "index clamped to 7, who has no controller";

  // Player number 3 is index 2, on 0300same0. Deleting that profile takes the controller from
  // every player who holds it, not just from the one named.
  launcher_binds_delete_psx_gamepad(m.get(), 3);
  for (int p : {0, 1, 2, 4}) {
    EXPECT_EQ(m->settings.source[p], 1) << p;
    EXPECT_STREQ(m->settings.pad_guid[p], "");
    EXPECT_EQ(m->pad_instance[p], 0);
  }
  EXPECT_EQ(m->settings.source[3], 2);
  // What is left is 0300other, still used by index 3.
  EXPECT_EQ(launcher_binds_psx_known_count(), 1);

  launcher_binds_save_psx_keyboard(m.get(), 1);
  EXPECT_TRUE(file_exists("keybinds.ini"));
}

STORE_TEST(PadProfiles, NintendoSixtyFourProfiles) {
  auto m = loaded("NINTENDO 64");
  launcher_model_set_source(m.get(), 1, 2, 4, "Gamepad", "0300n64pad");
  m->settings.deadzone[1] = 22;
  // Marks all eight players, since a Nintendo 64 save rebuilds everyone's labels where a
  // PlayStation save rebuilds one player's.
  for (int p = 0; p < 8; p++) strcpy(m->pad_labels[p][0], "marker");
  launcher_binds_save_n64_gamepad(m.get(), 2);
  for (int p = 0; p < 8; p++) EXPECT_STREQ(m->pad_labels[p][0], "a") << "all eight rebuilt";
  // "Gamepad" counts as no name, so the save puts the fallback in the model as well as in the
  // store: the last eight characters of 0300n64pad are 00n64pad.
  EXPECT_STREQ(m->pad_names[1], "Controller \xE2\x80\xA6" "00n64pad");
  char name[64];
  kui_pad_binds_name(&kN64PadSpec, "input.ini", "0300n64pad", name, sizeof(name));
  EXPECT_STREQ(name, m->pad_names[1]);
  EXPECT_EQ(kui_pad_binds_deadzone(&kN64PadSpec, "input.ini", "0300n64pad"), 22);
  launcher_binds_rename_n64_gamepad(m.get(), 2, "Grey");
  EXPECT_EQ(kui_n64_pad_binds_name_is_custom("input.ini", "0300n64pad"), 1);
  EXPECT_STREQ(m->pad_names[1], "Grey");
  launcher_binds_delete_n64_gamepad(m.get(), 2);
  EXPECT_EQ(m->settings.source[1], 1);
  EXPECT_EQ(kui_pad_binds_known_count(&kN64PadSpec, "input.ini"), 0);

  // The PlayStation operations do nothing here.
  launcher_model_set_source(m.get(), 0, 2, 4, "Pad", "0300zz");
  launcher_binds_save_psx_gamepad(m.get(), 1);
  launcher_binds_delete_psx_gamepad(m.get(), 1);
  // A delete that took effect would have set this to 1, as it did for player 2 above.
  EXPECT_EQ(m->settings.source[0], 2);
  EXPECT_FALSE(file_exists("keybinds.ini"));
}

}  // namespace
