// SNES gamepad controls in the settings file: each player's list of twelve
// control tokens ([GamepadMap] Controls and ControlsP2) and one profile
// section per controller model ([Controller.<GUID>]: Controls, Deadzone,
// Name, NameCustom), read afresh and written through the INI writer on
// every operation. List player indexes are 0 and 1; profile operations take
// player numbers 1 and 2.
#pragma once
#include <cstddef>

#include "launcher/binds/pad_binds.h"
#include "launcher/model/launcher_model.h"

inline constexpr int kSnesControls = 12;
inline constexpr int kSnesTokenSize = 48;

// List positions (Up, Down, Left, Right, Select, Start, A, B, X, Y, L, R) of
// the launcher's buttons (Up, Down, Left, Right, A, B, X, Y, L, R, Start,
// Select). The launcher's pad-profile store uses the same table.
inline constexpr int kSnesUiToGamepadConfig[kSnesControls] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
inline constexpr const int (&kUiToStore)[kSnesControls] = kSnesUiToGamepadConfig;

extern const char *const kSnesGamepadDefaultControls[kSnesControls];

void snes_gamepad_read_config_order(int p, char list[kSnesControls][kSnesTokenSize]);
// The same, true only when the settings file has the player's line (the
// game tells a map the player set from none at all).
bool snes_gamepad_find_config_order(int p, char list[kSnesControls][kSnesTokenSize]);
// A list in the settings-file form ("DpadUp, DpadDown, ...", a "#" ends it)
// over the positions it names; the others keep what list holds.
void snes_gamepad_parse_list(const char *value, char list[kSnesControls][kSnesTokenSize]);
void snes_gamepad_write_config_order(int p, const char list[kSnesControls][kSnesTokenSize]);
void snes_gamepad_reset_player(int p);
void snes_gamepad_set_button(LauncherModel *m, int p, int button, int kind, int input, int direction);
void snes_gamepad_label(const char *token, char out[32]);
// Player p's (0 or 1) gamepad binding labels from the settings file's list.
void snes_gamepad_labels(LauncherModel *m, int p);
int snes_profile_get(const char *guid, const char *key, char *out, size_t out_size);

void launcher_binds_apply_snes_pad_profile(LauncherModel *m, int player);
void launcher_binds_save_snes_gamepad(LauncherModel *m, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel *m, int player, const char *name);
void launcher_binds_delete_snes_gamepad(LauncherModel *m, int player);
int launcher_binds_snes_profile_exists(LauncherModel *m, int player);
// The per-frame controller step with the connected controllers (may be
// null with count 0).
void launcher_binds_hydrate_snes_pad_names(LauncherModel *m, const ConnectedPad *pads, int count);

// The SNES family of the gamepad binding store (input.ini with the twelve
// SNES buttons). The launcher keeps SNES layouts in the settings file; the
// store's calls (launcher/binds/pad_binds.h) take this for SNES layouts in
// the store's terms.
extern const PadBindSpec kSnesPadSpec;

// The store button of a launcher button (Up, Down, Left, Right, A, B, X, Y,
// L, R, Start, Select); -1 beyond Select.
int kui_snes_pad_binds_index_from_ui(unsigned display_index);
// The store's input name for an older button token ("DpadUp", "Lb", "L1",
// ... in any letter case); null for an unknown, empty or over-long token.
const char *kui_snes_pad_binds_legacy_token(const char *token);
