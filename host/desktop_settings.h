// The desktop host's settings: its reader of config.ini, the thirteen keys
// it reads at start-up and writes back after the launcher, and the keys the
// launcher writes for the game window (audio switch, rewind, renderer),
// which start-up reads beside them.
#pragma once
#include "services/host_settings.h"

// Full paths of config.ini and keybinds.ini in the settings folder (beside
// the executable, or the working directory when that folder is read-only);
// the bare file names until quellforge_settings_build_paths finds it.
extern char g_config_path[1024];
extern char g_keybinds_path[1024];

// One key of g_config_path. Section and key names match exactly; keys that
// stand before the first section header answer for every section; the first
// matching line wins; a line longer than 255 characters is ignored whole.
// The file is read on every call (a regular file of at most 1 MiB:
// launcher_ini_open).
// ini_read_int: the value's leading decimal integer (0 without digits).
// ini_read_string: the value cut to 127 characters, into 128 bytes.
// Both return 1 when the key was found, else 0 (nothing stored).
int ini_read_int(const char *section, const char *key, int *dst);
int ini_read_string(const char *section, const char *key, char dst[128]);

// Points g_config_path and g_keybinds_path at the settings folder
// (quellforge_settings_path).
void quellforge_settings_build_paths();
// Back to the state the program starts with: the record cleared (not the
// defaults), the paths "config.ini" and "keybinds.ini".
void quellforge_settings_reset();

// Clears the record, then: window scale 3, linear filtering 1, audio on,
// 44100 Hz, volume 100, keyboard input and dead zone 10 for players 1 and 2.
void quellforge_settings_defaults(HostSettings *s);

// Reads the thirteen host keys from g_config_path, read once, into the
// record; a missing key or a value outside its range keeps what the record
// holds.
void quellforge_settings_read(HostSettings *s);

// Writes the thirteen host keys to g_config_path as they stand in s, all in
// one rewrite of the file (launcher_ini_commit; a failure says "Unable to
// write <path>" once). With before (the record as it was before the
// launcher ran), a key whose value is the same there is written only when
// the file has no line for it: two launchers open at once each keep the
// other's changes. A GUID that holds a line break (or fills its field
// without a terminator) is not written: its old line stays. False when the
// file could not be written (or is kept as it is).
bool quellforge_settings_write_back(const HostSettings *s, const HostSettings *before = nullptr);

// ---- The game window's own keys ----

// Defaults of the settings the game applies beside start-up's own: the
// fast-forward speed (4x), the rewind buffer and interval the launcher
// offers first (50 snapshots, 15 frames).
void ingame_settings_defaults(HostSettings *s);
// The keys of config.ini the launcher writes for them: [Sound] EnableAudio,
// [Rewind] Enabled, Depth and Interval, [Graphics] Renderer. A missing key
// or a value outside the launcher's range keeps what the record holds.
void ingame_settings_read(HostSettings *s);

// The two renderers the launcher's settings page names.
inline constexpr int kIngameRenderers = 2;
extern const char *const kIngameRendererLabels[kIngameRenderers];
extern const char *const kIngameRendererIds[kIngameRenderers];
extern const char *const kIngameRendererNote;
// The renderer of a settings record: its identifier, else its index; 0 is
// the line renderer, 1 the layer renderer.
int ingame_renderer_of(const HostSettings *s);
