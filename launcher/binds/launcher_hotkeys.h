// The eighteen in-game hotkeys: their names, their shortcut texts in the
// KeyMap section of the settings file ("[Ctrl+][Alt+][Shift+]Key", "None"
// for none) and the model's hotkey labels.
#pragma once
#include "launcher/model/launcher_model.h"

const char *launcher_hotkey_name(int index);
// Stores one shortcut: an SDL keycode (0 for none) and an SDL modifier mask.
void launcher_binds_set_hotkey(LauncherModel *m, int index, int keycode, int modifiers);
// Fills the hotkey labels from the defaults and the KeyMap section.
void launcher_hotkeys_load(LauncherModel *m);
// The shortcut text of a key and modifiers; empty when the key has no name.
void launcher_hotkey_text(int keycode, int modifiers, char *out, size_t size);

// Hotkey numbers of the eighteen actions.
enum : int {
  kHotkeyFullscreen = 0,
  kHotkeyReset = 1,
  kHotkeyPause = 2,
  kHotkeyPauseDimmed = 3,
  kHotkeyFastForward = 4,
  kHotkeyWindowBigger = 5,
  kHotkeyWindowSmaller = 6,
  kHotkeyVolumeUp = 7,
  kHotkeyVolumeDown = 8,
  kHotkeyFpsReadout = 9,
  kHotkeyToggleRenderer = 10,
  kHotkeyRewind = 14,
  kHotkeySaveStatesMenu = 15,
  kHotkeyOpenLauncher = 16,
  kHotkeyFastForwardToggle = 17,
};

// The hotkeys the HOTKEYS panel shows (bit n: hotkey n): the profile's mask
// (hotkeys 0-10 without a profile), the three solar ones for a host with a
// solar sensor and Open launcher for a host that offers it.
uint32_t launcher_hotkeys_shown(const SystemProfile *profile, bool solar, bool launcher_hotkey);

// Each hotkey's shortcut text as the settings file gives it: the default,
// replaced by the KeyMap section's value (an empty text for "None",
// "(unbound)" or an empty value), at most 63 bytes. Returns the hotkeys the
// section names (bit n: hotkey n).
uint32_t launcher_hotkeys_read(const char *config_path, char texts[kLauncherHotkeys][64]);

// A shortcut text back to an SDL keycode and the Ctrl (KMOD_CTRL), Alt
// (KMOD_ALT) and Shift (KMOD_SHIFT) it asks for. False for an empty text or
// a key name SDL does not know.
bool launcher_hotkey_parse(const char *text, int *keycode, int *modifiers);

// A key that presses a game button: its SDL scancode, the player (1 or 2)
// and the button's name.
struct HotkeyGameKey {
  int scancode;
  int player;
  const char *button;
};
// The keys that press game buttons with these keyboard bindings (rows a, b,
// x, y, l, r, start, select, up, down, left, right of players 1 and 2; 0 is
// unbound) and the game's extra keys that go with some of them (player 1:
// space with B on J, W/S/A/D with the arrows, right Shift with Select on
// Tab; player 2: keypad 0 with B on keypad 1, keypad 5 with Down on keypad
// 2). Returns how many were stored.
int launcher_hotkey_game_keys(const int32_t binds[2][12], HotkeyGameKey *out, int capacity);
// The game key a shortcut text clashes with, or null: the same key without
// Ctrl or Alt (the game reads its buttons whatever Shift does). The game
// button wins such a clash; the hotkey does nothing.
const HotkeyGameKey *launcher_hotkey_clash(const char *text, const HotkeyGameKey *keys, int count);
