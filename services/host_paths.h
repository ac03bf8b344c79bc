// The executable's directory, absolute paths and anchoring the working
// directory beside the program (so settings and saves live there).
#pragma once
#include <cstddef>

int quellforge_abspath(const char *path, char *dst, size_t size);
int quellforge_exe_dir_path(const char *name, char *dst, size_t size);
int quellforge_exe_basename(char *dst, size_t size);
int quellforge_anchor_to_exe_dir();

// The folder that keeps config.ini, keybinds.ini, rom.cfg and the save
// folder. Until quellforge_anchor_to_exe_dir has run it is the executable's
// directory (the working directory when that is unknown). Afterwards it is
// the executable's directory when that took the probe file, else the
// working directory, as the anchoring announces; when that is not writable
// either, the user's data folder (plat_user_data_dir followed by
// "Brindlewick" on Windows, "brindlewick" elsewhere) takes them and becomes
// the working directory; config.ini, keybinds.ini, rom.cfg and the saves
// the program's folder already holds are copied there first, where the data
// folder has none of its own. One line names the folders that cannot be
// written and where the files go instead (or, when the data folder fails
// too, that they will not be kept).
// quellforge_settings_path: that folder followed by name; 1 when it fit.
int quellforge_settings_path(const char *name, char *dst, size_t size);
// The save root for that folder: "saves" when the folder is the working
// directory, else its full path; 1 when it fit.
int quellforge_settings_save_root(char *dst, size_t size);

// The user's data folder (with its trailing separator) when the settings
// went there, for the player to be told; 0 and an empty text otherwise.
int quellforge_settings_folder(char *dst, size_t size);

// Tests stand in for the executable's own path (null restores the real one);
// the settings folder goes back to the executable's directory. With null,
// the paths' reset: the state the program starts with.
void quellforge_paths_override_exe(const char *exe_path);
