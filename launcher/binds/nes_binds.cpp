/*
 * Holds NES key bindings in module globals as SDL scancodes and mirrors them to an INI file as key
 * names. The first call that needs the store loads it: built-in defaults go in first, then the
 * file's lines overlay them, and a missing file is written from those defaults. Getters read the
 * globals; setters change the globals and then write the affected keys through
 * launcher_ini_kv_write. After loading, a path passed to a setter decides only where the change is
 * written, as the bindings are not read again until kui_nes_binds_init runs or the store is reset.
 */
#include "launcher/binds/nes_binds.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "launcher/binds/bind_file.h"
#include "launcher/model/launcher_ini.h"

namespace {

constexpr const char kTag[] = "[nes_binds]";

// The index is the button number used throughout, and the loader compares these names with
// lower-cased keys, so they have to be lower case.
constexpr const char *kNesKbKeyName[kNesButtons] = {"up", "down", "left", "right", "a", "b", "start", "select"};
constexpr const char *kNesCameraKeyName[kNesCameraActions] = {
    "look_up", "look_down", "look_left", "look_right", "roll_left", "roll_right",
    "zoom_in", "zoom_out",  "sprite_smaller", "sprite_larger", "reset", "toggle",
};

// Same order as kNesKbKeyName: index 4, "a", is Z for player 1 and K for player 2.
constexpr int kNesDefaultsP1[kNesButtons] = {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT,   SDL_SCANCODE_RIGHT,
                                             SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_RETURN, SDL_SCANCODE_BACKSLASH};
constexpr int kNesDefaultsP2[kNesButtons] = {SDL_SCANCODE_W, SDL_SCANCODE_S, SDL_SCANCODE_A,         SDL_SCANCODE_D,
                                             SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_RSHIFT};
constexpr int kNesCameraDefaults[kNesCameraActions] = {
    SDL_SCANCODE_KP_8,    SDL_SCANCODE_KP_2,     SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_6, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_9,
    SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_0,
};
// A new file lists a player's keys as a, b, select, start, up, down, left, right.
constexpr int kRunnerOrder[kNesButtons] = {4, 5, 7, 6, 0, 1, 2, 3};

// The store, module globals by the names the design gives them, put back by
// kui_nes_binds_state_reset. A snapshot holds none of it: host-side.
int s_nes_binds[kNesPlayers][kNesButtons];
int s_nes_camera_binds[kNesCameraActions];
// Marks camera keys that had a line in the file, even one that unbinds them, so that init adds
// only the absent ones.
bool s_nes_camera_seen[kNesCameraActions];
int s_nes_zapper_mouse = 1;
int s_nes_zapper_crosshair = 1;
bool s_nes_binds_init = false;

// Unbound, out-of-range and nameless codes become "None", which nes_kb_name_to_scancode turns back
// into 0.
const char *key_name(int code) {
  const char *name = (code > 0 && code < SDL_NUM_SCANCODES) ? SDL_GetScancodeName((SDL_Scancode)code) : nullptr;
  return (name && *name) ? name : "None";
}

// Players 3 and 4 have no default keys, so indexes 2 and 3 are filled with 0, unbound.
void default_player(int p) {
  for (int b = 0; b < kNesButtons; b++) s_nes_binds[p][b] = p == 0 ? kNesDefaultsP1[b] : (p == 1 ? kNesDefaultsP2[b] : 0);
}

// SDL's own names are tried first, then a table of short spellings: "LShift" is no SDL name, so it
// is lower-cased to "lshift" and gives 225, the left Shift scancode.
int nes_kb_name_to_scancode(const char *name) {
  if (!name[0]) return 0;
  const SDL_Scancode sc = SDL_GetScancodeFromName(name);
  if (sc != SDL_SCANCODE_UNKNOWN) return (int)sc;
  char lower[32];
  size_t n = 0;
  // Cut at 31 characters, which is longer than any alias, so a cut name matches none.
  for (; name[n] && n < sizeof(lower) - 1; n++)
    lower[n] = (name[n] >= 'A' && name[n] <= 'Z') ? (char)(name[n] - 'A' + 'a') : name[n];
  lower[n] = 0;
  static const struct {
    const char *name;
    int code;
  } kAliases[] = {
      {"enter", 40},  {"return", 40}, {"tab", 43},       {"space", 44},  {"lshift", 225},    {"rshift", 229},
      {"lctrl", 224}, {"rctrl", 228}, {"backslash", 49}, {"escape", 41}, {"esc", 41},        {"backspace", 42},
  };
  for (const auto &a : kAliases)
    if (strcmp(lower, a.name) == 0) return a.code;
  // An unknown name unbinds the key; it does not bring the default back.
  return 0;
}

// A fixed ASCII set, so the locale plays no part and bytes of UTF-8 text are never taken for white
// space.
bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void trim_end(char *s) {
  size_t n = strlen(s);
  while (n > 0 && space(s[n - 1])) s[--n] = 0;
}

char *skip_space(char *s) {
  while (space(*s)) s++;
  return s;
}

enum class Section { kNone, kPlayer, kZapper, kCamera };

// Expects the defaults to be in place and overwrites only what the file names; of repeated keys
// the last one wins. Parsing cuts the strings in place, so the lines cannot be used as text
// afterwards.
void nes_kb_load_ini(std::vector<std::string> &lines) {
  Section section = Section::kNone;
  int player = 0;
  for (std::string &text : lines) {
    char *buf = text.data();
    trim_end(buf);
    char *line = skip_space(buf);
    if (!*line || *line == '#' || *line == ';') continue;
    if (*line == '[') {
      char *name = line + 1;
      if (char *close = strchr(name, ']')) *close = 0;
      // Unknown sections switch parsing off. Without this the "a = a,b" of [gamepad1] would be
      // read as a key of the known section before it.
      section = Section::kNone;
      for (int p = 0; p < kNesPlayers; p++) {
        char wanted[16];
        snprintf(wanted, sizeof(wanted), "player%d", p + 1);
        if (!strcmp(name, wanted)) {
          section = Section::kPlayer;
          player = p;
        }
      }
      if (!strcmp(name, "zapper")) section = Section::kZapper;
      if (!strcmp(name, "camera")) section = Section::kCamera;
      continue;
    }
    // The first "=" splits the line, so "reset = =" binds reset to the key SDL names "=".
    char *eq = strchr(line, '=');
    if (!eq || section == Section::kNone) continue;
    *eq = 0;
    trim_end(line);
    for (char *c = line; *c; c++)
      if (*c >= 'A' && *c <= 'Z') *c = (char)(*c - 'A' + 'a');
    char *value = skip_space(eq + 1);
    trim_end(value);
    if (section == Section::kPlayer) {
      for (int b = 0; b < kNesButtons; b++)
        if (!strcmp(line, kNesKbKeyName[b])) s_nes_binds[player][b] = nes_kb_name_to_scancode(value);
    } else if (section == Section::kZapper) {
      char v[16];
      size_t n = 0;
      for (; value[n] && n < 15; n++) v[n] = (value[n] >= 'A' && value[n] <= 'Z') ? (char)(value[n] - 'A' + 'a') : value[n];
      v[n] = 0;
      // Only these three words switch on; any other value, an empty one included, is off.
      const int on = (!strcmp(v, "true") || !strcmp(v, "1") || !strcmp(v, "yes")) ? 1 : 0;
      if (!strcmp(line, "mouse")) s_nes_zapper_mouse = on;
      if (!strcmp(line, "crosshair")) s_nes_zapper_crosshair = on;
    } else {
      for (int a = 0; a < kNesCameraActions; a++) {
        if (strcmp(line, kNesCameraKeyName[a]) != 0) continue;
        s_nes_camera_binds[a] = nes_kb_name_to_scancode(value);
        // Set even when the value resolved to 0, so a camera key the user unbound stays unbound at
        // the next start.
        s_nes_camera_seen[a] = true;
      }
    }
  }
}

void append_line(std::string *out, const char *key, const char *value) {
  *out += key;
  *out += " = ";
  *out += value;
  *out += '\n';
}

// The complete file of a first start.
std::string new_file_text() {
  std::string t =
      "# NES Controller Keybinds\n"
      "# Edit key names to customize. Use SDL key names.\n"
      "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right\n"
      "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift\n"
      "\n";
  for (int p = 0; p < 2; p++) {
    t += p == 0 ? "[player1]\n" : "[player2]\n";
    for (int i = 0; i < kNesButtons; i++) {
      // Position 0 maps to button 4 and position 2 to button 7, so player 1's section opens with a
      // = Z, b = X and then select.
      const int b = kRunnerOrder[i];
      append_line(&t, kNesKbKeyName[b], key_name(s_nes_binds[p][b]));
    }
    t += "\n";
  }
  t += "[zapper]\n";
  t += "# Mouse as the Zapper light gun (default on for Zapper games):\n";
  t += "# left click = trigger, mouse position = aim.  Set false to disable.\n";
  append_line(&t, "mouse", s_nes_zapper_mouse ? "true" : "false");
  t += "# Show a crosshair at the aim point (and hide the OS cursor).\n";
  append_line(&t, "crosshair", s_nes_zapper_crosshair ? "true" : "false");
  t += "\n";
  t += "[camera]\n";
  t += "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick.\n";
  for (int a = 0; a < kNesCameraActions; a++) append_line(&t, kNesCameraKeyName[a], key_name(s_nes_camera_binds[a]));
  t += "\n";
  t +=
      "# Gamepad bindings (SDL game-controller button names).\n"
      "# Values may list multiple buttons separated by commas, e.g. \"a, b\".\n"
      "# Valid names: a b x y back start guide leftshoulder rightshoulder\n"
      "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).\n"
      "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.\n"
      "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).\n"
      "\n";
  // Fixed text for both pads: this store neither loads these sections nor changes them.
  for (int g = 1; g <= 2; g++) {
    t += g == 1 ? "[gamepad1]\n" : "[gamepad2]\n";
    t +=
        "a = a,b\n"
        "b = x,y\n"
        "select = back\n"
        "start = start\n"
        "up = dpup\n"
        "down = dpdown\n"
        "left = dpleft\n"
        "right = dpright\n"
        "deadzone = 16000\n"
        "analog = true\n"
        "\n";
  }
  return t;
}

void write_key(const char *path, const char *section, const char *key, int code) {
  launcher_ini_kv_write(path, section, key, key_name(code));
}

void player_section(int p, char out[16]) { snprintf(out, 16, "player%d", p + 1); }

void ensure_init(const char *path) {
  if (!s_nes_binds_init) kui_nes_binds_init(path);
}

}  // namespace

// Can be called again to reload: it puts the defaults back before reading, so keys absent from the
// file do not keep values of an earlier load.
void kui_nes_binds_init(const char *path) {
  s_nes_zapper_mouse = s_nes_zapper_crosshair = 1;
  for (int p = 0; p < kNesPlayers; p++) default_player(p);
  memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof(s_nes_camera_binds));
  memset(s_nes_camera_seen, 0, sizeof(s_nes_camera_seen));
  std::vector<std::string> lines;
  const BindFileState state = bind_file_read_lines(path, &lines);
  if (state == BindFileState::kRead) {
    nes_kb_load_ini(lines);
    // Files of older versions gain the camera keys they lack.
    for (int a = 0; a < kNesCameraActions; a++)
      if (!s_nes_camera_seen[a]) write_key(path, "camera", kNesCameraKeyName[a], s_nes_camera_binds[a]);
  } else if (state == BindFileState::kMissing && path && *path) {
    // When memory runs out here the exception goes no further, and the defaults already in the
    // globals serve.
    try {
      bind_file_replace(kTag, path, new_file_text());
    } catch (const std::bad_alloc &) {
    }
  } else if (state == BindFileState::kUnreadable) {
    bind_file_report_unreadable(kTag, path);
  }
  // Set whatever the read gave, so a missing or unreadable file is not tried again at each call.
  s_nes_binds_init = true;
}

int kui_nes_binds_get(const char *path, int player, int button) {
  ensure_init(path);
  return (player >= 0 && player < kNesPlayers && button >= 0 && button < kNesButtons) ? s_nes_binds[player][button] : 0;
}

void kui_nes_binds_set(const char *path, int player, int button, int scancode) {
  ensure_init(path);
  if (player < 0 || player >= kNesPlayers || button < 0 || button >= kNesButtons) return;
  s_nes_binds[player][button] = scancode;
  char section[16];
  player_section(player, section);
  write_key(path, section, kNesKbKeyName[button], scancode);
}

// For player index 2 or 3 this unbinds all eight buttons and writes "None" for each.
void kui_nes_binds_reset(const char *path, int player) {
  ensure_init(path);
  if (player < 0 || player >= kNesPlayers) return;
  default_player(player);
  char section[16];
  player_section(player, section);
  for (int b = 0; b < kNesButtons; b++) write_key(path, section, kNesKbKeyName[b], s_nes_binds[player][b]);
}

int kui_nes_camera_bind_get(const char *path, int action) {
  ensure_init(path);
  return (action >= 0 && action < kNesCameraActions) ? s_nes_camera_binds[action] : 0;
}

void kui_nes_camera_bind_set(const char *path, int action, int scancode) {
  ensure_init(path);
  if (action < 0 || action >= kNesCameraActions) return;
  s_nes_camera_binds[action] = scancode;
  write_key(path, "camera", kNesCameraKeyName[action], scancode);
}

void kui_nes_camera_bind_reset(const char *path) {
  ensure_init(path);
  memcpy(s_nes_camera_binds, kNesCameraDefaults, sizeof(s_nes_camera_binds));
  for (int a = 0; a < kNesCameraActions; a++) write_key(path, "camera", kNesCameraKeyName[a], s_nes_camera_binds[a]);
}

void kui_nes_zapper_get(const char *path, int *mouse, int *crosshair) {
  ensure_init(path);
  if (mouse) *mouse = s_nes_zapper_mouse;
  if (crosshair) *crosshair = s_nes_zapper_crosshair;
}

// Any non-zero argument counts as on, and both switches are written even if only one changed.
void kui_nes_zapper_set(const char *path, int mouse, int crosshair) {
  s_nes_zapper_mouse = mouse ? 1 : 0;
  s_nes_zapper_crosshair = crosshair ? 1 : 0;
  launcher_ini_kv_write(path, "zapper", "mouse", s_nes_zapper_mouse ? "true" : "false");
  launcher_ini_kv_write(path, "zapper", "crosshair", s_nes_zapper_crosshair ? "true" : "false");
}

// Clearing the init flag makes the next getter load again, from whatever path it is given.
void kui_nes_binds_state_reset() {
  memset(s_nes_binds, 0, sizeof(s_nes_binds));
  memset(s_nes_camera_binds, 0, sizeof(s_nes_camera_binds));
  memset(s_nes_camera_seen, 0, sizeof(s_nes_camera_seen));
  s_nes_zapper_mouse = s_nes_zapper_crosshair = 1;
  s_nes_binds_init = false;
}
