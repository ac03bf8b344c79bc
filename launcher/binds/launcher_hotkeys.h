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
