// Where the binding files live: the settings file and key-binding file the
// host names for this launcher call (else each console's default name), the
// pad-profile files beside them, and reading a settings file's lines. The
// binding facade, the hotkeys, the SNES gamepad controls and the pad
// profiles find their files here.
#pragma once
#include <string>
#include <vector>

// Remembers the settings-file and key-binding-file paths (copied; null or
// empty: the default names). launcher_binds_load calls it. Both null: the
// state the process starts with.
void launcher_binds_set_paths(const char *config_path, const char *keybinds_path);
// The host's key-binding file, else the console's default name.
const char *launcher_binds_key_file(const char *default_name);
// The settings file remembered by launcher_binds_load ("config.ini" when
// none was given).
const char *launcher_binds_config_path();
// The settings file's lines, split at line feeds, without leading spaces
// and tabs and trailing tabs, carriage returns and spaces; empty lines are
// dropped. False when the file cannot be read.
bool launcher_binds_read_lines(const char *path, std::vector<std::string> *lines);
// The PlayStation key-binding file (the host's path, else "keybinds.ini")
// and the two pad-profile files ("input.ini" beside the PlayStation and the
// Nintendo 64 binding files), formed afresh at every call.
const char *launcher_binds_key_path_psx();
const char *launcher_binds_psx_pad_path();
const char *launcher_binds_n64_pad_path();
// The NES Zapper switches (mouse aiming, crosshair), for any console.
void launcher_binds_set_zapper(int mouse, int crosshair);
