/*
 * Moves controller names, dead zones and GUIDs between the launcher model and the pad-profile
 * files, with the GUID as the key to a profile. Applying reads a profile into the model; saving,
 * renaming and deleting change the file and then bring the model into line. The sync step gives
 * gamepad players without a GUID a controller and settles their names while the launcher runs. The
 * launch step does a similar assignment for all eight players and also saves their profiles.
 */
#include "launcher/binds/launcher_pad_profiles.h"

#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_bind_files.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/binds/launcher_pad_names.h"
#include "launcher/binds/n64_pad_binds.h"
#include "launcher/binds/psx_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "launcher/model/launcher_model.h"

namespace {

constexpr int kNameSize = 64;

bool is_console(const LauncherModel *m, const char *id) { return m && launcher_profile_is(m->profile, id); }

bool name_known(const char *name) { return launcher_pad_name_known(name); }

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool on_pad(const LauncherModel *m, int p) { return m->settings.source[p] == 2; }

// Points into the model's settings, so the text can change under the caller once
// launcher_model_set_source runs for that player.
const char *guid_of(const LauncherModel *m, int p) { return m->settings.pad_guid[p]; }

// Another gamepad player than `p` holds the GUID.
bool held_by_other(const LauncherModel *m, int p, const char *guid) {
  // Players on other sources and players with an empty GUID do not count as holders.
  for (int q = 0; q < 8; q++)
    if (q != p && on_pad(m, q) && guid_of(m, q)[0] && strcmp(guid_of(m, q), guid) == 0) return true;
  return false;
}

void set_pad_name(LauncherModel *m, int p, const char *name) { lm_copy_text(m->pad_names[p], sizeof(m->pad_names[p]), name); }

// With two controllers of the same GUID the first in the list is returned. The pointer is into the
// caller's array.
const ConnectedPad *listed_with_guid(const ConnectedPad *pads, int count, const char *guid) {
  for (int i = 0; i < count; i++)
    if (strcmp(pads[i].guid, guid) == 0) return &pads[i];
  return nullptr;
}

// Saving a profile: the pad name when known, else the fallback name.
void profile_name(const LauncherModel *m, int p, char out[kNameSize]) {
  if (name_known(m->pad_names[p]))
    lm_copy_text(out, kNameSize, m->pad_names[p]);
  else
    launcher_pad_fallback_name(guid_of(m, p), out);
}

}  // namespace


// A stored name replaces the model's only when it is a known one, while the dead zone is taken
// from the profile in either case. An out-of-range index is clamped, so 9 acts on player index 7.
void launcher_binds_apply_psx_pad_profile(LauncherModel *m, int index) {
  if (!is_console(m, "psx")) return;
  const int p = clamp_int(index, 0, 7);
  if (!on_pad(m, p) || !guid_of(m, p)[0]) return;
  const char *path = launcher_binds_psx_pad_path();
  char name[kNameSize];
  kui_psx_pad_binds_name(path, guid_of(m, p), name, sizeof(name));
  if (name_known(name)) set_pad_name(m, p, name);
  m->settings.deadzone[p] = kui_psx_pad_binds_deadzone(path, guid_of(m, p));
  // The display reload counts players from 1, hence the added one.
  reload_player_display(m, p + 1);
}


void launcher_binds_save_psx_gamepad(LauncherModel *m, int player) {
  if (!is_console(m, "psx") || player < 1 || player > 8) return;
  const int p = player - 1;
  if (!on_pad(m, p) || !guid_of(m, p)[0]) return;
  const char *path = launcher_binds_psx_pad_path();
  char name[kNameSize];
  profile_name(m, p, name);
  // Read before saving and handed back, so that saving a profile does not change whether its name
  // counts as custom.
  const int custom = kui_psx_pad_binds_name_is_custom(path, guid_of(m, p));
  kui_psx_pad_binds_save_profile(path, guid_of(m, p), name, custom, clamp_int(m->settings.deadzone[p], 0, 100));
  set_pad_name(m, p, name);
  reload_player_display(m, player);
}

// Takes the same steps as the PlayStation save, but on the Nintendo 64 file and with a refresh of
// all bindings instead of one player's display.
void launcher_binds_save_n64_gamepad(LauncherModel *m, int player) {
  if (!is_console(m, "n64") || player < 1 || player > 8) return;
  const int p = player - 1;
  if (!on_pad(m, p) || !guid_of(m, p)[0]) return;
  const char *path = launcher_binds_n64_pad_path();
  char name[kNameSize];
  profile_name(m, p, name);
  const int custom = kui_n64_pad_binds_name_is_custom(path, guid_of(m, p));
  kui_n64_pad_binds_save_profile(path, guid_of(m, p), name, custom, clamp_int(m->settings.deadzone[p], 0, 100));
  set_pad_name(m, p, name);
  launcher_binds_refresh(m);
}

// An empty new name is refused. Only this player's name in the model changes, even if another
// player holds the same GUID.
void launcher_binds_rename_psx_gamepad(LauncherModel *m, int player, const char *name) {
  if (!is_console(m, "psx") || player < 1 || player > 8 || !name || !*name || !guid_of(m, player - 1)[0]) return;
  kui_psx_pad_binds_rename(launcher_binds_psx_pad_path(), guid_of(m, player - 1), name);
  set_pad_name(m, player - 1, name);
}

void launcher_binds_rename_n64_gamepad(LauncherModel *m, int player, const char *name) {
  if (!is_console(m, "n64") || player < 1 || player > 8 || !name || !*name || !guid_of(m, player - 1)[0]) return;
  kui_n64_pad_binds_rename(launcher_binds_n64_pad_path(), guid_of(m, player - 1), name);
  set_pad_name(m, player - 1, name);
}

namespace {

// Forgets the controller's profile and puts every gamepad player holding
// its GUID on the keyboard.
void delete_profile(LauncherModel *m, int player, void (*forget)(const char *path, const char *guid),
                    const char *path) {
  // A copy is needed: the loop below changes the source of the very player this GUID came from,
  // and later players must still be compared with the old text.
  char guid[kHostSettingsGuidSize];
  lm_copy_text(guid, sizeof(guid), guid_of(m, player - 1));
  forget(path, guid);
  for (int p = 0; p < 8; p++)
    if (on_pad(m, p) && strcmp(guid_of(m, p), guid) == 0) launcher_model_set_source(m, p, 1, 0, nullptr, nullptr);
  launcher_binds_refresh(m);
}

}  // namespace

void launcher_binds_delete_psx_gamepad(LauncherModel *m, int player) {
  if (!is_console(m, "psx") || player < 1 || player > 8 || !guid_of(m, player - 1)[0]) return;
  delete_profile(m, player, kui_psx_pad_binds_delete, launcher_binds_psx_pad_path());
}

void launcher_binds_delete_n64_gamepad(LauncherModel *m, int player) {
  if (!is_console(m, "n64") || player < 1 || player > 8 || !guid_of(m, player - 1)[0]) return;
  delete_profile(m, player, kui_n64_pad_binds_delete, launcher_binds_n64_pad_path());
}

// The player number does not select what is saved; it is only checked for range and used to reload
// that player's display.
void launcher_binds_save_psx_keyboard(LauncherModel *m, int player) {
  if (!is_console(m, "psx") || player < 1 || player > 8) return;
  kui_psx_binds_save(launcher_binds_key_path_psx());
  reload_player_display(m, player);
}

int launcher_binds_psx_known_count() { return kui_psx_pad_binds_known_count(launcher_binds_psx_pad_path()); }

int launcher_binds_psx_known_at(int index, char *guid, size_t guid_size, char *name, size_t name_size) {
  return kui_psx_pad_binds_known_at(launcher_binds_psx_pad_path(), index, guid, guid_size, name, name_size);
}

int launcher_binds_psx_name_is_custom(const char *guid) {
  if (!guid || !*guid) return 0;
  return kui_psx_pad_binds_name_is_custom(launcher_binds_psx_pad_path(), guid);
}

// Works in two steps for each visible gamepad player: find a controller if the player has no GUID,
// then settle the name and instance id from the connected list or the stored profile.
void launcher_binds_sync_psx_pad_sources(LauncherModel *m, const ConnectedPad *pads, int count) {
  if (!is_console(m, "psx")) return;
  const bool listed = pads && count >= 1;
  const char *path = launcher_binds_psx_pad_path();
  const int visible = launcher_model_visible_player_count(m);
  for (int p = 0; p < visible; p++) {
    if (!on_pad(m, p)) continue;
    char previous[kNameSize];
    // Taken before a controller may be assigned, so that a name arriving with the assignment also
    // counts as changed further down.
    lm_copy_text(previous, sizeof(previous), m->pad_names[p]);
    if (!guid_of(m, p)[0]) {
      if (listed) {
        // The first controller is the fallback when each listed one is held by another player or
        // has no GUID, so two players can end up sharing it.
        const ConnectedPad *pick = &pads[0];
        for (int i = 0; i < count; i++) {
          if (pads[i].guid[0] && !held_by_other(m, p, pads[i].guid)) {
            pick = &pads[i];
            break;
          }
        }
        launcher_model_set_source(m, p, 2, pick->instance_id, pick->name, pick->guid);
      } else {
        // With nothing connected, the player takes the first remembered profile that no other
        // gamepad player holds; its device id is 0 until the controller shows up.
        const int known = kui_psx_pad_binds_known_count(path);
        for (int i = 0; i < known; i++) {
          char guid[kHostSettingsGuidSize], name[kNameSize];
          if (!kui_psx_pad_binds_known_at(path, i, guid, sizeof(guid), name, sizeof(name))) continue;
          if (!guid[0]) {
            launcher_model_set_source(m, p, 2, 0, name_known(name) ? name : "Controller", guid);
            break;
          }
          if (held_by_other(m, p, guid)) continue;
          if (!name_known(name)) launcher_pad_fallback_name(guid, name);
          launcher_model_set_source(m, p, 2, 0, name, guid);
          break;
        }
      }
    }
    const char *guid = guid_of(m, p);
    // Read after the assignment above. Without a GUID there is no profile to look up, so the
    // player is left as it is.
    if (!guid[0]) continue;
    const ConnectedPad *pad = listed ? listed_with_guid(pads, count, guid) : nullptr;
    char stored[kNameSize];
    if (pad) {
      m->pad_instance[p] = pad->instance_id;
      // A custom name from the profile wins over what the connected controller reports.
      if (kui_psx_pad_binds_name_is_custom(path, guid)) {
        kui_psx_pad_binds_name(path, guid, stored, sizeof(stored));
        if (stored[0]) set_pad_name(m, p, stored);
      } else if (name_known(pad->name)) {
        set_pad_name(m, p, pad->name);
        // This runs every frame, so the file is touched only when the name differs from the one at
        // the start of the pass.
        if (strcmp(m->pad_names[p], previous) != 0) kui_psx_pad_binds_remember(path, guid, m->pad_names[p], -1);
      }
    } else {
      // For a controller that is not connected the order is the stored name, then the name already
      // in the model, then the fallback.
      kui_psx_pad_binds_name(path, guid, stored, sizeof(stored));
      if (name_known(stored))
        set_pad_name(m, p, stored);
      else if (!name_known(m->pad_names[p]))
        launcher_pad_fallback_name(guid, m->pad_names[p]);
      m->pad_instance[p] = 0;
    }
  }
}

// Covers all eight players, not just the visible ones, and ends by saving a profile for each
// gamepad player that has a GUID.
void launcher_binds_prepare_psx_launch(LauncherModel *m, const ConnectedPad *pads, int count) {
  if (!is_console(m, "psx")) return;
  const bool listed = pads && count >= 1;
  const char *path = launcher_binds_psx_pad_path();
  for (int j = 0; j < 8; j++) {
    if (!on_pad(m, j)) continue;
    if (!guid_of(m, j)[0] && listed) {
      const ConnectedPad *pick = &pads[0];
      // Player index 0 skips the search and takes the first controller. Later players avoid only
      // GUIDs held by players before them: if index 0 holds the first of two different
      // controllers, index 1 gets the second.
      for (int i = 0; j > 0 && i < count; i++) {
        bool held = false;
        for (int q = 0; q < j && !held; q++)
          held = on_pad(m, q) && guid_of(m, q)[0] && strcmp(guid_of(m, q), pads[i].guid) == 0;
        if (!held) {
          pick = &pads[i];
          break;
        }
      }
      launcher_model_set_source(m, j, 2, pick->instance_id, pick->name, pick->guid);
    }
    const char *guid = guid_of(m, j);
    if (!guid[0]) continue;
    const int custom = kui_psx_pad_binds_name_is_custom(path, guid);
    char name[kNameSize];
    // A custom name is read back from the file so that the save below writes it unchanged; the
    // fallback steps in only if it is empty.
    if (custom) {
      kui_psx_pad_binds_name(path, guid, name, sizeof(name));
      if (!name[0]) launcher_pad_fallback_name(guid, name);
    } else {
      profile_name(m, j, name);
      // The first listed controller of that GUID with a name of its own (a
      // "Gamepad" never replaces a name).
      for (int i = 0; listed && i < count; i++) {
        if (strcmp(pads[i].guid, guid) != 0 || !name_known(pads[i].name)) continue;
        lm_copy_text(name, sizeof(name), pads[i].name);
        set_pad_name(m, j, name);
        m->pad_instance[j] = pads[i].instance_id;
        break;
      }
    }
    // When two players share a GUID, both save to the same profile, and the dead zone of the later
    // player is written last. A value of 130 is saved as 100.
    kui_psx_pad_binds_save_profile(path, guid, name, custom, clamp_int(m->settings.deadzone[j], 0, 100));
  }
}
