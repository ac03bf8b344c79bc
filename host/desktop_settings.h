// The desktop host's settings: its reader of config.ini, the thirteen keys
// it reads at start-up and writes back after the launcher.
#pragma once
#include "host/host_settings.h"

// Full paths of config.ini and keybinds.ini in the settings folder (beside
// the executable, or the working directory when that folder is read-only);
// the bare file names until quellforge_settings_build_paths finds it.
extern char g_config_path[1024];
extern char g_keybinds_path[1024];

// One key of g_config_path. Section and key names match exactly; keys that
// stand before the first section header answer for every section; the first
// matching line wins. The file is opened and closed on every call.
// ini_read_int: the value's leading decimal integer (0 without digits).
// ini_read_string: the value cut to 127 characters, into 128 bytes.
// Both return 1 when the key was found, else 0 (nothing stored).
int ini_read_int(const char *section, const char *key, int *dst);
int ini_read_string(const char *section, const char *key, char dst[128]);

// Points g_config_path and g_keybinds_path at the settings folder
// (quellforge_settings_path).
void quellforge_settings_build_paths();

// Clears the record, then: window scale 3, linear filtering 1, audio on,
// 44100 Hz, volume 100, keyboard input and dead zone 10 for players 1 and 2.
void quellforge_settings_defaults(HostSettings *s);

// Reads the thirteen host keys from g_config_path into the record; a missing
// key or a value outside its range keeps what the record holds.
void quellforge_settings_read(HostSettings *s);

// Writes the thirteen host keys to g_config_path as they stand, one key at a
// time through launcher_ini_kv_write. A GUID that holds a line break (or
// fills its field without a terminator) is not written: its old line stays.
void quellforge_settings_write_back(const HostSettings *s);
