/*
 * Routes changes of key and gamepad bindings to the store that fits the model's console and keeps
 * the model's labels in step. store_for picks the store from the profile id, and kb_index maps the
 * launcher's button order to the keyboard module's rows. A key change goes into that module, then
 * through save_keybinds, and then into the label. launcher_binds_load comes first, since it opens
 * the module and remembers the settings path. For consoles marked kOwn the setters and the label
 * reload return without doing anything.
 */
#include "launcher/launcher_binds.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "launcher/korvexui_keybinds.h"
#include "launcher/launcher_hotkeys.h"
#include "launcher/snes_pad_binds.h"

namespace {

const char *g_launcher_config_path = nullptr;
const char *g_launcher_keybinds_path = nullptr;

constexpr const char *kButtonNames[12] = {"Up", "Down", "Left", "Right", "A", "B",
                                          "X",  "Y",    "L",    "R",     "Start", "Select"};
// Launcher button order to rows of the keyboard-binding module.
constexpr int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};
// Rows 2 and 3, X and Y on the SNES, are skipped: button 6 here goes to row 4, which the SNES
// table gives to L.
constexpr int kGbaKbIndex[10] = {8, 9, 10, 11, 0, 1, 4, 5, 6, 7};

enum class Store {
  kSnes,      // keyboard module plus the gamepad controls of the settings file
  kGba,       // keyboard module, ten buttons
  kKeyboard,  // keyboard module, twelve buttons (any other console)
  kOwn,       // a console with a binding store of its own (not in this build)
};

// A missing model, profile or id falls back to the keyboard store, so callers may pass a null
// model. Ids are compared exactly, case included.
Store store_for(const LauncherModel *m) {
  const char *id = (m && m->profile) ? m->profile->id : nullptr;
  if (!id) return Store::kKeyboard;
  if (!strcmp(id, "snes")) return Store::kSnes;
  if (!strcmp(id, "gba")) return Store::kGba;
  for (const char *own : {"psx", "n64", "nes", "genesis", "gb", "gbc"})
    if (!strcmp(id, own)) return Store::kOwn;
  return Store::kKeyboard;
}

// Callers must keep their button index below *rows, as the GBA table has just ten entries.
const int *kb_index(Store s, int *rows) {
  if (s == Store::kGba) {
    *rows = 10;
    return kGbaKbIndex;
  }
  *rows = 12;
  return kKbIndexSnes;
}

// keybinds.ini is rewritten whole; one that is there but cannot be read is
// left as it is rather than replaced by what the launcher holds.
void save_keybinds() {
  struct stat st;
  // A file that does not exist skips the check and goes straight to the save.
  if (stat("keybinds.ini", &st) == 0) {
    FILE *f = fopen("keybinds.ini", "rb");
    if (!f) return;
    fclose(f);
  }
  korvexui_keybinds_save();
}

}  // namespace

const char *launcher_binds_config_path() {
  return (g_launcher_config_path && g_launcher_config_path[0]) ? g_launcher_config_path : "config.ini";
}

bool launcher_binds_read_lines(const char *path, std::vector<std::string> *lines) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  std::string text;
  try {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  } catch (const std::bad_alloc &) {
    fclose(f);
    return false;
  }
  // fread returns 0 both at the end and on an error, so the stream has to be asked before it is
  // closed.
  const bool failed = ferror(f) != 0;
  fclose(f);
  if (failed) return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line feed ends at the end of the text; start then moves past the size
    // and the loop stops.
    if (end == std::string::npos) end = text.size();
    size_t a = start, b = end;
    while (a < b && (text[a] == ' ' || text[a] == '\t')) a++;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r')) b--;
    // "  a = 1" followed by a tab and a carriage return is stored as "a = 1".
    if (b > a) lines->emplace_back(text, a, b - a);
    start = end + 1;
  }
  return true;
}

void launcher_binds_key_label(int code, char out[32]) {
  static const char *const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
  const char *name = nullptr;
  // Mouse codes lie above SDL's scancode range, so the two cannot clash; 515 gives "Mouse3".
  if (code >= 513 && code <= 517)
    name = kMouseNames[code - 513];
  else if (code > 0 && code < SDL_NUM_SCANCODES)
    name = SDL_GetScancodeName((SDL_Scancode)code);
  lm_copy_text(out, kLauncherLabelSize, (name && *name) ? name : "(unbound)");
}

void launcher_binds_load(LauncherModel *m, const char *config_path, const char *keybinds_path) {
  g_launcher_config_path = config_path;
  g_launcher_keybinds_path = keybinds_path;
  // Done before the null check, so the keyboard module is opened even without a model.
  if (store_for(m) != Store::kOwn) korvexui_keybinds_init(nullptr);
  if (!m) return;
  launcher_binds_refresh(m);
  launcher_hotkeys_load(m);
}

// Refills one player's labels from the stores: keys for players 1 and 2, and gamepad controls for
// the SNES alone. Other players are left as they are.
void reload_player_display(LauncherModel *m, int player) {
  if (!m || player < 1 || player > 8) return;
  const Store s = store_for(m);
  if (s == Store::kOwn || player > 2) return;
  const int p = player - 1;
  int rows = 0;
  const int *index = kb_index(s, &rows);
  for (int b = 0; b < rows; b++) launcher_binds_key_label(korvexui_keybinds_get_button(player, index[b]), m->key_labels[p][b]);
  if (s != Store::kSnes) return;
  char list[kSnesControls][kSnesTokenSize];
  snes_gamepad_read_config_order(p, list);
  for (int b = 0; b < kSnesControls; b++) {
    char token[kSnesTokenSize];
    // The list is in settings-file order while the labels are in launcher order, so each control
    // is looked up through the table.
    lm_copy_text(token, sizeof(token), list[kSnesUiToGamepadConfig[b]]);
    if (token[0])
      snes_gamepad_label(token, m->pad_labels[p][b]);
    else
      lm_copy_text(m->pad_labels[p][b], kLauncherLabelSize, "(unbound)");
  }
}

void launcher_binds_refresh(LauncherModel *m) {
  // Players 3 to 8 return at once from reload_player_display.
  for (int player = 1; player <= 8; player++) reload_player_display(m, player);
}

void launcher_binds_set_button(LauncherModel *m, int player, int button, int code) {
  const Store s = store_for(m);
  if (s == Store::kOwn || player < 1 || player > 2) return;
  int rows = 0;
  const int *index = kb_index(s, &rows);
  if (button < 0 || button >= rows) return;
  korvexui_keybinds_set_button(player, index[button], code);
  save_keybinds();
  // Just this one label can have changed, so the grid is not reloaded.
  if (m) launcher_binds_key_label(code, m->key_labels[player - 1][button]);
}

void launcher_binds_set_button_slot(LauncherModel *, int, int, int, int) {
  // Two key slots per button exist only in the PlayStation and Game Boy
  // stores, which serve their own consoles.
}

void launcher_binds_set_pad_button(LauncherModel *m, int player, int button, int kind, int input, int direction) {
  if (!m || player < 1 || player > 2 || store_for(m) != Store::kSnes) return;
  // The gamepad functions count players from 0, the keyboard module from 1.
  snes_gamepad_set_button(m, player - 1, button, kind, input, direction);
}

void launcher_binds_reset_player(LauncherModel *m, int player) {
  const Store s = store_for(m);
  if (s == Store::kOwn || player < 1 || player > 2) return;
  korvexui_keybinds_reset_player(player);
  save_keybinds();
  if (s == Store::kSnes) snes_gamepad_reset_player(player - 1);
  // Comes after both resets, because the labels are read back from the stores.
  reload_player_display(m, player);
}

const char *launcher_button_name(int index) { return (index >= 0 && index < 12) ? kButtonNames[index] : "?"; }

void genesis_pad_label(int kind, int input, int direction, char out[32]) {
  if (kind == 1) {
    const char *name = SDL_GameControllerGetStringForButton((SDL_GameControllerButton)input);
    lm_copy_text(out, kLauncherLabelSize, (name && *name) ? name : "(unbound)");
  } else if (kind == 2) {
    const char *name = SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)input);
    // Thirty bytes of name, the sign and the NUL fill the 32-byte label exactly. Axis "leftx" with
    // direction -1 gives "leftx-"; direction 0 counts as positive.
    snprintf(out, kLauncherLabelSize, "%.30s%c", (name && *name) ? name : "axis", direction < 0 ? '-' : '+');
  } else {
    lm_copy_text(out, kLauncherLabelSize, "(unbound)");
  }
}
