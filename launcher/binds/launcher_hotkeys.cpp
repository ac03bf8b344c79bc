/*
 * Turns an SDL keycode and modifier mask into shortcut text and carries that text between the
 * KeyMap section and the model's labels. Setting a hotkey writes the file first and then its one
 * label. Loading fills the labels from the defaults, then lets matching KeyMap lines replace them.
 * Three tables share one hotkey index: the display name, the key in the file and the default
 * shortcut.
 */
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

// Index 4 is shown as Fast-forward but stored as Turbo. Changing a spelling here would stop lines
// already in a settings file from matching.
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
  // The casts matter because tolower is undefined for negative char values.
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
    // A key without a name drops its modifiers too, so a bare "Ctrl+" is not stored.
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
  // None is written out because a key absent from KeyMap would get its default back on the next
  // load.
  launcher_ini_kv_write(launcher_binds_config_path(), "KeyMap", kHotkeyKey[index], text[0] ? text : "None");
  if (m) lm_copy_text(m->hotkey_labels[index], kLauncherLabelSize, text[0] ? text : "(unbound)");
}

void launcher_hotkeys_load(LauncherModel *m) {
  if (!m) return;
  for (int i = 0; i < kLauncherHotkeys; i++) lm_copy_text(m->hotkey_labels[i], kLauncherLabelSize, kHotkeyDef[i]);
  std::vector<std::string> lines;
  if (!launcher_binds_read_lines(launcher_binds_config_path(), &lines)) return;
  bool active = false;
  for (const std::string &line : lines) {
    if (line[0] == '#') continue;
    if (line[0] == '[') {
      // For "[KeyMap]" the bracket is at 7, so 6 characters from index 1 are compared; without a
      // bracket the rest of the line is.
      const size_t close = line.find(']');
      active = equal_ci(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), "KeyMap");
      continue;
    }
    const size_t eq = line.find('=');
    if (!active || eq == std::string::npos) continue;
    const std::string key = trim_right(line.substr(0, eq));
    std::string value = line.substr(eq + 1);
    value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size() : value.find_first_not_of(" \t"));
    // The comment is cut before trimming: "Turbo = Tab  # hold" gives the value "Tab". With
    // duplicate keys the last line wins.
    value = trim_right(value.substr(0, value.find('#')));
    for (int i = 0; i < kLauncherHotkeys; i++) {
      if (!equal_ci(key, kHotkeyKey[i])) continue;
      const bool unbound = value.empty() || equal_ci(value, "None") || equal_ci(value, "(unbound)");
      lm_copy_text(m->hotkey_labels[i], kLauncherLabelSize, unbound ? "(unbound)" : value.c_str());
      break;
    }
  }
}
