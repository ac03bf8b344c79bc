// The binding facade: which binding store serves the model's console, where
// its file lives, and the binding label grid it writes into the model. The
// SNES (and Game Boy Advance, and any console without a store of its own)
// keeps keys in the keyboard-binding module (keybinds.ini) and, for the
// SNES, gamepad controls in the settings file. The PlayStation, Nintendo 64,
// NES, Genesis and Game Boy have stores of their own (psx_binds, n64_binds,
// nes_binds, genesis_binds, gb_binds, and the pad profiles of input.ini).
// Player numbers are 1-based.
#pragma once
#include "launcher/model/launcher_model.h"

// Remembers the settings-file and key-binding-file paths (the pointers are
// kept, not copied), opens the console's stores and fills the labels, the
// camera labels and the hotkey labels.
void launcher_binds_load(LauncherModel *m, const char *config_path, const char *keybinds_path);
void reload_player_display(LauncherModel *m, int player);
void launcher_binds_refresh(LauncherModel *m);
void launcher_binds_set_button(LauncherModel *m, int player, int button, int code);
void launcher_binds_set_button_slot(LauncherModel *m, int player, int button, int slot, int code);
// kind 0 clears, 1 a game-controller button, 2 a game-controller axis
// (direction < 0 for its negative side).
void launcher_binds_set_pad_button(LauncherModel *m, int player, int button, int kind, int input, int direction);
// Nintendo 64 only: one binding of input.cfg (kind 1 a key, on the keyboard
// device; other kinds on the controller device when the player uses one).
void launcher_binds_set_field(LauncherModel *m, int player, int field, int slot, int kind, int value);
// NES only: the twelve 3D-camera keys and their labels.
void launcher_binds_set_camera(LauncherModel *m, int action, int code);
void launcher_binds_refresh_camera(LauncherModel *m);
void launcher_binds_reset_camera(LauncherModel *m);
void launcher_binds_reset_player(LauncherModel *m, int player);
const char *launcher_button_name(int index);
void genesis_pad_label(int kind, int input, int direction, char out[32]);

// The label of a key code: "(unbound)" for 0 or a nameless code, "Mouse1"
// to "Mouse5" for 513-517, else the SDL scancode name; cut to 31 bytes.
void launcher_binds_key_label(int code, char out[32]);
