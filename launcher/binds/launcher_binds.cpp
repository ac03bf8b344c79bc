#include "launcher/binds/launcher_binds.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "launcher/binds/gb_binds.h"
#include "launcher/binds/genesis_binds.h"
#include "launcher/binds/korvexui_keybinds.h"
#include "launcher/binds/launcher_bind_files.h"
#include "launcher/binds/launcher_hotkeys.h"
#include "launcher/binds/launcher_pad_names.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/n64_pad_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/binds/psx_binds.h"
#include "launcher/binds/psx_pad_binds.h"
#include "launcher/binds/snes_pad_binds.h"

namespace {

constexpr const char *kButtonNames[12] = {"Up", "Down", "Left", "Right", "A", "B",
                                          "X",  "Y",    "L",    "R",     "Start", "Select"};
// Launcher button order to rows of the keyboard-binding module.
constexpr int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr int kGbaKbIndex[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

enum class Store {
  kSnes,      // keyboard module plus the gamepad controls of the settings file
  kGba,       // keyboard module, ten buttons
  kKeyboard,  // keyboard module, twelve buttons (any other console)
  kPsx,       // PlayStation key store and pad profiles
  kN64,       // Nintendo 64 input.cfg and pad profiles
  kNes,       // NES keybinds.ini with camera keys and Zapper switches
  kGenesis,   // Genesis settings.ini
  kGb,        // Game Boy (and Color) runtime_prefs.ini
};

Store store_for(const LauncherModel *m) {
  const char *id = (m && m->profile) ? m->profile->id : nullptr;
  if (!id) return Store::kKeyboard;
  static const struct {
    const char *id;
    Store store;
  } kStores[] = {{"snes", Store::kSnes}, {"gba", Store::kGba}, {"psx", Store::kPsx},         {"n64", Store::kN64},
                 {"nes", Store::kNes},   {"genesis", Store::kGenesis}, {"gb", Store::kGb}, {"gbc", Store::kGb}};
  for (const auto &row : kStores)
    if (!strcmp(id, row.id)) return row.store;
  return Store::kKeyboard;
}

const int *kb_index(Store s, int *rows) {
  if (s == Store::kGba) {
    *rows = 10;
    return kGbaKbIndex;
  }
  *rows = 12;
  return kKbIndexSnes;
}

// The console's key-binding file: the host's path, else the console's own
// default name.
const char *key_path(Store s) {
  switch (s) {
    case Store::kN64:
      return launcher_binds_key_file("input.cfg");
    case Store::kGenesis:
      return launcher_binds_key_file("settings.ini");
    case Store::kGb:
      return launcher_binds_key_file("runtime_prefs.ini");
    default:
      return launcher_binds_key_file("keybinds.ini");
  }
}

// keybinds.ini is rewritten whole; one that is there but cannot be read is
// left as it is rather than replaced by what the launcher holds.
void save_keybinds() {
  struct stat st;
  if (stat("keybinds.ini", &st) == 0) {
    FILE *f = fopen("keybinds.ini", "rb");
    if (!f) return;
    fclose(f);
  }
  korvexui_keybinds_save();
}

void n64_label_rows(LauncherModel *m, int p) {
  const char *path = key_path(Store::kN64);
  const char *pads = launcher_binds_n64_pad_path();
  for (int b = 0; b < kN64Inputs; b++) {
    int kind = 0, value = -1;
    kui_n64_binds_get(path, 0, b, 0, &kind, &value);
    kui_n64_binds_label(kind, value, m->key_labels[p][b], kLauncherLabelSize);
    kui_n64_pad_binds_source(pads, m->settings.pad_guid[p], b, m->pad_labels[p][b], kLauncherLabelSize);
  }
}

void psx_key_rows(LauncherModel *m, int p) {
  const char *path = key_path(Store::kPsx);
  for (int b = 0; b < kPsxKbInputs; b++) {
    launcher_binds_key_label(kui_psx_binds_get_slot(path, p, b, 0), m->key_labels[p][b]);
    launcher_binds_key_label(kui_psx_binds_get_slot(path, p, b, 1), m->alt_key_labels[p][b]);
  }
}

void camera_labels(LauncherModel *m) {
  for (int a = 0; a < kLauncherCameraKeys; a++)
    launcher_binds_key_label(kui_nes_camera_bind_get(key_path(Store::kNes), a), m->camera_labels[a]);
}

}  // namespace


void launcher_binds_key_label(int code, char out[32]) {
  static const char *const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
  const char *name = nullptr;
  if (code >= 513 && code <= 517)
    name = kMouseNames[code - 513];
  else if (code > 0 && code < SDL_NUM_SCANCODES)
    name = SDL_GetScancodeName((SDL_Scancode)code);
  lm_copy_text(out, kLauncherLabelSize, (name && *name) ? name : "(unbound)");
}

void launcher_binds_load(LauncherModel *m, const char *config_path, const char *keybinds_path) {
  launcher_binds_set_paths(config_path, keybinds_path);
  const Store s = store_for(m);
  switch (s) {
    case Store::kPsx:
      kui_psx_binds_init(key_path(s));
      kui_psx_pad_binds_init(launcher_binds_psx_pad_path());
      launcher_binds_hydrate_psx_pad_names(m);
      break;
    case Store::kN64:
      kui_n64_binds_init(key_path(s));
      kui_n64_pad_binds_init(launcher_binds_n64_pad_path());
      break;
    case Store::kNes: {
      kui_nes_binds_init(key_path(s));
      int mouse = 1, crosshair = 1;
      kui_nes_zapper_get(key_path(s), &mouse, &crosshair);
      m->zapper_mouse = mouse != 0;
      m->zapper_crosshair = crosshair != 0;
      break;
    }
    case Store::kGenesis:
      kui_genesis_binds_init(key_path(s));
      break;
    case Store::kGb:
      kui_gb_binds_init(key_path(s));
      break;
    default:
      korvexui_keybinds_init(nullptr);
      break;
  }
  if (!m) return;
  launcher_binds_refresh(m);
  if (s == Store::kNes) camera_labels(m);
  launcher_hotkeys_load(m);
}

void reload_player_display(LauncherModel *m, int player) {
  if (!m || player < 1 || player > 8) return;
  const Store s = store_for(m);
  const int p = player - 1;
  switch (s) {
    case Store::kPsx: {
      psx_key_rows(m, p);
      const char *pads = launcher_binds_psx_pad_path();
      for (int b = 0; b < kPsxKbInputs; b++)
        kui_psx_pad_binds_label(pads, m->settings.pad_guid[p], b, m->pad_labels[p][b], kLauncherLabelSize);
      return;
    }
    case Store::kNes:
      for (int b = 0; b < kNesButtons; b++)
        launcher_binds_key_label(kui_nes_binds_get(key_path(s), p, b), m->key_labels[p][b]);
      return;
    case Store::kGenesis:
      for (int b = 0; b < kGenesisButtons; b++) {
        launcher_binds_key_label(kui_genesis_binds_get_key(key_path(s), p, b), m->key_labels[p][b]);
        int kind = 0, input = 0, direction = 0;
        kui_genesis_binds_get_pad(key_path(s), p, b, &kind, &input, &direction);
        genesis_pad_label(kind, input, direction, m->pad_labels[p][b]);
      }
      return;
    case Store::kGb:
      if (player != 1) return;
      for (int b = 0; b < kGbButtons; b++) {
        launcher_binds_key_label(kui_gb_binds_get_slot(key_path(s), b, 0), m->key_labels[0][b]);
        launcher_binds_key_label(kui_gb_binds_get_slot(key_path(s), b, 1), m->alt_key_labels[0][b]);
      }
      return;
    case Store::kN64:
      n64_label_rows(m, p);
      return;
    default:
      break;
  }
  if (player > 2) return;
  int rows = 0;
  const int *index = kb_index(s, &rows);
  for (int b = 0; b < rows; b++) launcher_binds_key_label(korvexui_keybinds_get_button(player, index[b]), m->key_labels[p][b]);
  if (s == Store::kSnes) snes_gamepad_labels(m, p);
}

void launcher_binds_refresh(LauncherModel *m) {
  for (int player = 1; player <= 8; player++) reload_player_display(m, player);
}

void launcher_binds_set_button(LauncherModel *m, int player, int button, int code) {
  const Store s = store_for(m);
  const int p = player - 1;
  switch (s) {
    case Store::kN64:
      if (player < 1 || player > 8 || button < 0 || button >= kN64Inputs) return;
      kui_n64_binds_set(key_path(s), 0, button, 0, kN64Key, code);
      launcher_binds_refresh(m);
      return;
    case Store::kPsx:
      launcher_binds_set_button_slot(m, player, button, 0, code);
      return;
    case Store::kNes:
      if (player < 1 || player > 8 || button < 0 || button >= kNesButtons) return;
      kui_nes_binds_set(key_path(s), p, button, code);
      launcher_binds_key_label(code, m->key_labels[p][button]);
      return;
    default:
      break;
  }
  if (player < 1 || player > 2) return;
  if (s == Store::kGenesis) {
    if (button < 0 || button >= kGenesisButtons) return;
    kui_genesis_binds_set_key(key_path(s), p, button, code);
    launcher_binds_key_label(code, m->key_labels[p][button]);
    return;
  }
  if (s == Store::kGb) {
    launcher_binds_set_button_slot(m, player, button, 0, code);
    return;
  }
  int rows = 0;
  const int *index = kb_index(s, &rows);
  if (button < 0 || button >= rows) return;
  korvexui_keybinds_set_button(player, index[button], code);
  save_keybinds();
  if (m) launcher_binds_key_label(code, m->key_labels[p][button]);
}

void launcher_binds_set_button_slot(LauncherModel *m, int player, int button, int slot, int code) {
  const Store s = store_for(m);
  if (s == Store::kGb) {
    if (player != 1 || button < 0 || button >= kGbButtons) return;
    kui_gb_binds_set_slot(key_path(s), button, slot, code);
    reload_player_display(m, 1);
  } else if (s == Store::kPsx) {
    if (player < 1 || player > 8 || button < 0 || button >= kPsxKbInputs) return;
    kui_psx_binds_set_slot(key_path(s), player - 1, button, slot, code);
    psx_key_rows(m, player - 1);
  }
}

void launcher_binds_set_pad_button(LauncherModel *m, int player, int button, int kind, int input, int direction) {
  if (!m || player < 1 || player > 8) return;
  const Store s = store_for(m);
  const int p = player - 1;
  const char *guid = m->settings.pad_guid[p];
  switch (s) {
    case Store::kPsx:
      if (button < 0 || button >= kPsxKbInputs || !guid[0]) return;
      kui_psx_pad_binds_set(launcher_binds_psx_pad_path(), guid, button, kind, input, direction);
      kui_psx_pad_binds_remember(launcher_binds_psx_pad_path(), guid, m->pad_names[p], -1);
      kui_psx_pad_binds_label(launcher_binds_psx_pad_path(), guid, button, m->pad_labels[p][button], kLauncherLabelSize);
      return;
    case Store::kN64: {
      if (button < 0 || button >= kN64Inputs || !guid[0]) return;
      kui_n64_pad_binds_set(launcher_binds_n64_pad_path(), guid, button, kind, input, direction);
      kui_n64_pad_binds_remember(launcher_binds_n64_pad_path(), guid, m->pad_names[p], -1);
      int type = kN64None, value = -1;
      if (kind == 1) {
        type = kN64Button;
        value = input;
      } else if (kind == 2) {
        type = direction >= 0 ? kN64AxisPlus : kN64AxisMinus;
        value = input;
      }
      kui_n64_binds_set(key_path(s), 1, button, 0, type, value);
      kui_n64_pad_binds_source(launcher_binds_n64_pad_path(), guid, button, m->pad_labels[p][button], kLauncherLabelSize);
      return;
    }
    case Store::kSnes:
      if (player <= 2) snes_gamepad_set_button(m, p, button, kind, input, direction);
      return;
    case Store::kGenesis:
      if (player > 2 || button < 0 || button >= kGenesisButtons) return;
      kui_genesis_binds_set_pad(key_path(s), p, button, kind, input, direction);
      genesis_pad_label(kind, input, direction, m->pad_labels[p][button]);
      return;
    default:
      return;
  }
}

void launcher_binds_set_field(LauncherModel *m, int player, int field, int slot, int kind, int value) {
  if (store_for(m) != Store::kN64 || player < 1 || player > 8 || field < 0 || field >= kN64Inputs) return;
  const int device = kind == kN64Key ? 0 : (m->settings.source[player - 1] == 2 ? 1 : 0);
  kui_n64_binds_set(key_path(Store::kN64), device, field, slot, kind, value);
  launcher_binds_refresh(m);
}

void launcher_binds_set_camera(LauncherModel *m, int action, int code) {
  if (store_for(m) != Store::kNes || action < 0 || action >= kLauncherCameraKeys) return;
  kui_nes_camera_bind_set(key_path(Store::kNes), action, code);
  launcher_binds_key_label(kui_nes_camera_bind_get(key_path(Store::kNes), action), m->camera_labels[action]);
}

void launcher_binds_refresh_camera(LauncherModel *m) {
  if (store_for(m) == Store::kNes) camera_labels(m);
}

void launcher_binds_reset_camera(LauncherModel *m) {
  if (store_for(m) != Store::kNes) return;
  kui_nes_camera_bind_reset(key_path(Store::kNes));
  camera_labels(m);
}

void launcher_binds_reset_player(LauncherModel *m, int player) {
  const Store s = store_for(m);
  const int p = player - 1;
  switch (s) {
    case Store::kN64:
      if (player < 1 || player > 8) return;
      if (m->settings.source[p] == 2 && m->settings.pad_guid[p][0]) {
        kui_n64_pad_binds_reset(launcher_binds_n64_pad_path(), m->settings.pad_guid[p]);
        kui_n64_binds_reset_device(key_path(s), 1);
      } else {
        kui_n64_binds_reset_device(key_path(s), 0);
      }
      launcher_binds_refresh(m);
      return;
    case Store::kPsx:
      if (player < 1 || player > 8) return;
      if (m->settings.pad_guid[p][0])
        kui_psx_pad_binds_reset(launcher_binds_psx_pad_path(), m->settings.pad_guid[p]);
      else
        kui_psx_binds_reset(key_path(s), p);
      reload_player_display(m, player);
      return;
    case Store::kNes:
      if (player < 1 || player > 8) return;
      kui_nes_binds_reset(key_path(s), p);
      reload_player_display(m, player);
      return;
    default:
      break;
  }
  if (player < 1 || player > 2) return;
  if (s == Store::kGenesis) {
    kui_genesis_binds_reset(key_path(s), p);
  } else if (s == Store::kGb) {
    if (player != 1) return;
    kui_gb_binds_reset(key_path(s));
  } else {
    korvexui_keybinds_reset_player(player);
    save_keybinds();
    if (s == Store::kSnes) snes_gamepad_reset_player(p);
  }
  reload_player_display(m, player);
}

const char *launcher_button_name(int index) { return (index >= 0 && index < 12) ? kButtonNames[index] : "?"; }

void genesis_pad_label(int kind, int input, int direction, char out[32]) {
  if (kind == 1) {
    const char *name = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)input);
    lm_copy_text(out, kLauncherLabelSize, (name && *name) ? name : "(unbound)");
  } else if (kind == 2) {
    const char *name = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)input);
    snprintf(out, kLauncherLabelSize, "%.30s%c", (name && *name) ? name : "axis", direction < 0 ? '-' : '+');
  } else {
    lm_copy_text(out, kLauncherLabelSize, "(unbound)");
  }
}
