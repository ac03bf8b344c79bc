// The binding facade: which binding store serves the model's console, where
// its file lives, and the binding label grid it writes into the model. The
// SNES (and Game Boy Advance, and any console without a store of its own)
// keeps keys in the keyboard-binding module (keybinds.ini) and, for the
// SNES, gamepad controls in the settings file. Player numbers are 1-based.
#pragma once
#include <string>
#include <vector>

#include "launcher/launcher_model.h"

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
void launcher_binds_reset_player(LauncherModel *m, int player);
const char *launcher_button_name(int index);
void genesis_pad_label(int kind, int input, int direction, char out[32]);

// The label of a key code: "(unbound)" for 0 or a nameless code, "Mouse1"
// to "Mouse5" for 513-517, else the SDL scancode name; cut to 31 bytes.
void launcher_binds_key_label(int code, char out[32]);
// The settings file remembered by launcher_binds_load ("config.ini" when
// none was given).
const char *launcher_binds_config_path();
// The settings file's lines, split at line feeds, without leading spaces
// and tabs and trailing tabs, carriage returns and spaces; empty lines are
// dropped. False when the file cannot be read.
bool launcher_binds_read_lines(const char *path, std::vector<std::string> *lines);
