#include "launcher/binds/launcher_hotkeys.h"

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/launcher_bind_files.h"
#include "launcher/model/launcher_ini.h"

namespace {

constexpr const char *kHotkeyNames[kLauncherHotkeys] = {
    "Fullscreen",   "Reset",          "Pause",        "Pause (dimmed)",   "Fast-forward",     "Window bigger",
    "Window smaller", "Volume up",    "Volume down",  "FPS readout",      "Toggle renderer",  "Solar level up",
    "Solar level down", "Resume live solar", "Rewind", "Save states menu", "Open launcher", "Fast-forward toggle",
};

constexpr const char *kHotkeyKey[kLauncherHotkeys] = {
    "Fullscreen",    "Reset",        "Pause",      "PauseDimmed", "Turbo",         "WindowBigger",
    "WindowSmaller", "VolumeUp",     "VolumeDown", "DisplayPerf", "ToggleRenderer", "SolarBrighter",
    "SolarDimmer",   "SolarLive",    "Rewind",     "SaveStateMenu", "OpenLauncher", "TurboToggle",
};

constexpr const char *kHotkeyDef[kLauncherHotkeys] = {
    "Alt+Return", "Ctrl+R", "Shift+P", "P", "Tab", "", "", "Keypad +", "Keypad -",
    "F",          "R",      "",        "",  "",    "F8", "F7", "Ctrl+L", "F9",
};

bool equal_ci(const std::string &a, const char *b) {
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
  return true;
}

std::string trim_right(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

const char *launcher_hotkey_name(int index) {
  return (index >= 0 && index < kLauncherHotkeys) ? kHotkeyNames[index] : "?";
}

void launcher_hotkey_text(int keycode, int modifiers, char *out, size_t size) {
  std::string text;
  if (keycode != 0) {
    if (modifiers & KMOD_CTRL) text += "Ctrl+";
    if (modifiers & KMOD_ALT) text += "Alt+";
    if (modifiers & KMOD_SHIFT) text += "Shift+";
    const char *name = SDL_GetKeyName((SDL_Keycode)keycode);
    if (name && *name)
      text += name;
    else
      text.clear();
  }
  if (text.size() > 63) text.resize(63);
  lm_copy_text(out, size, text.c_str());
}

void launcher_binds_set_hotkey(LauncherModel *m, int index, int keycode, int modifiers) {
  if (index < 0 || index >= kLauncherHotkeys) return;
  char text[96];
  launcher_hotkey_text(keycode, modifiers, text, sizeof(text));
  launcher_ini_kv_write(launcher_binds_config_path(), "KeyMap", kHotkeyKey[index], text[0] ? text : "None");
  if (m) lm_copy_text(m->hotkey_labels[index], kLauncherLabelSize, text[0] ? text : "(unbound)");
}

uint32_t launcher_hotkeys_read(const char *config_path, char texts[kLauncherHotkeys][64]) {
  for (int i = 0; i < kLauncherHotkeys; i++) lm_copy_text(texts[i], 64, kHotkeyDef[i]);
  uint32_t found = 0;
  std::vector<std::string> lines;
  if (!launcher_binds_read_lines(config_path, &lines)) return found;
  bool active = false;
  for (const std::string &line : lines) {
    if (line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      active = equal_ci(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), "KeyMap");
      continue;
    }
    const size_t eq = line.find('=');
    if (!active || eq == std::string::npos) continue;
    const std::string key = trim_right(line.substr(0, eq));
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size() : value.find_first_not_of(" \t"));
    value = trim_right(value.substr(0, value.find('#')));
    for (int i = 0; i < kLauncherHotkeys; i++) {
      if (!equal_ci(key, kHotkeyKey[i])) continue;
      const bool unbound = value.empty() || equal_ci(value, "None") || equal_ci(value, "(unbound)");
      lm_copy_text(texts[i], 64, unbound ? "" : value.c_str());
      found |= 1u << i;
      break;
    }
  }
  return found;
}

void launcher_hotkeys_load(LauncherModel *m) {
  if (!m) return;
  // Every label shows its default (nothing for the actions without one)
  // until the section names the hotkey; its unbound values show
  // "(unbound)".
  for (int i = 0; i < kLauncherHotkeys; i++) lm_copy_text(m->hotkey_labels[i], kLauncherLabelSize, kHotkeyDef[i]);
  char texts[kLauncherHotkeys][64];
  const uint32_t found = launcher_hotkeys_read(launcher_binds_config_path(), texts);
  for (int i = 0; i < kLauncherHotkeys; i++)
    if (found & (1u << i)) lm_copy_text(m->hotkey_labels[i], kLauncherLabelSize, texts[i][0] ? texts[i] : "(unbound)");
}

uint32_t launcher_hotkeys_shown(const SystemProfile *profile, bool solar, bool launcher_hotkey) {
  uint32_t mask = profile ? profile->hotkey_mask : 0x7FFu;
  if (solar) mask |= 0x3800u;
  if (launcher_hotkey) mask |= 1u << kHotkeyOpenLauncher;
  return mask;
}

bool launcher_hotkey_parse(const char *text, int *keycode, int *modifiers) {
  if (keycode) *keycode = 0;
  if (modifiers) *modifiers = 0;
  if (!text) return false;
  const char *rest = text;
  int mods = 0;
  static const struct {
    const char *prefix;
    int mod;
  } kPrefixes[] = {{"Ctrl+", KMOD_CTRL}, {"Alt+", KMOD_ALT}, {"Shift+", KMOD_SHIFT}};
  for (const auto &p : kPrefixes) {
    const size_t n = strlen(p.prefix);
    // "+" alone and "Keypad +" are key names: a prefix needs a name after it.
    if (strlen(rest) > n && SDL_strncasecmp(rest, p.prefix, n) == 0) {
      mods |= p.mod;
      rest += n;
    }
  }
  if (!*rest) return false;
  const SDL_Keycode key = SDL_GetKeyFromName(rest);
  if (key == SDLK_UNKNOWN) return false;
  if (keycode) *keycode = (int)key;
  if (modifiers) *modifiers = mods;
  return true;
}

int launcher_hotkey_game_keys(const int32_t binds[2][12], HotkeyGameKey *out, int capacity) {
  static const char *const kButtons[12] = {"A",     "B",      "X",  "Y",    "L",    "R",
                                           "Start", "Select", "Up", "Down", "Left", "Right"};
  int n = 0;
  auto add = [&](int scancode, int player, int row) {
    if (scancode > 0 && n < capacity) out[n++] = HotkeyGameKey{scancode, player, kButtons[row]};
  };
  for (int p = 0; p < 2; p++)
    for (int row = 0; row < 12; row++) add(binds[p][row], p + 1, row);
  const int32_t *p1 = binds[0], *p2 = binds[1];
  if (p1[1] == SDL_SCANCODE_J) add(SDL_SCANCODE_SPACE, 1, 1);
  if (p1[8] == SDL_SCANCODE_UP) add(SDL_SCANCODE_W, 1, 8);
  if (p1[9] == SDL_SCANCODE_DOWN) add(SDL_SCANCODE_S, 1, 9);
  if (p1[10] == SDL_SCANCODE_LEFT) add(SDL_SCANCODE_A, 1, 10);
  if (p1[11] == SDL_SCANCODE_RIGHT) add(SDL_SCANCODE_D, 1, 11);
  if (p1[7] == SDL_SCANCODE_TAB) add(SDL_SCANCODE_RSHIFT, 1, 7);
  if (p2[1] == SDL_SCANCODE_KP_1) add(SDL_SCANCODE_KP_0, 2, 1);
  if (p2[9] == SDL_SCANCODE_KP_2) add(SDL_SCANCODE_KP_5, 2, 9);
  return n;
}

const HotkeyGameKey *launcher_hotkey_clash(const char *text, const HotkeyGameKey *keys, int count) {
  int keycode = 0, mods = 0;
  if (!launcher_hotkey_parse(text, &keycode, &mods) || (mods & (KMOD_CTRL | KMOD_ALT))) return nullptr;
  // The key where the keyboard's layout has it; without a keyboard (no
  // video) where the US layout has it.
  int scancode = (int)SDL_GetScancodeFromKey((SDL_Keycode)keycode);
  if (scancode == SDL_SCANCODE_UNKNOWN) scancode = (int)SDL_GetScancodeFromName(SDL_GetKeyName((SDL_Keycode)keycode));
  if (scancode == SDL_SCANCODE_UNKNOWN) return nullptr;
  for (int i = 0; i < count; i++)
    if (keys[i].scancode == scancode) return &keys[i];
  return nullptr;
}
