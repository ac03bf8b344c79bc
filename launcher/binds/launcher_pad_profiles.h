// PlayStation and Nintendo 64 controller profiles: which controller each
// player gets, how controller names are found and remembered, and saving,
// renaming, deleting and applying a controller's profile in the console's
// pad-profile file (input.ini beside its binding file). Every operation
// does nothing for other consoles. Player numbers are 1 to 8 unless stated.
#pragma once
#include <cstddef>

struct LauncherModel;
struct ConnectedPad;

// The player index is 0-based here (clamped to 0-7).
void launcher_binds_apply_psx_pad_profile(LauncherModel *m, int index);
void launcher_binds_save_psx_gamepad(LauncherModel *m, int player);
void launcher_binds_save_n64_gamepad(LauncherModel *m, int player);
void launcher_binds_rename_psx_gamepad(LauncherModel *m, int player, const char *name);
void launcher_binds_rename_n64_gamepad(LauncherModel *m, int player, const char *name);
void launcher_binds_delete_psx_gamepad(LauncherModel *m, int player);
void launcher_binds_delete_n64_gamepad(LauncherModel *m, int player);
void launcher_binds_save_psx_keyboard(LauncherModel *m, int player);
// The PlayStation profiles, whatever the console.
int launcher_binds_psx_known_count();
int launcher_binds_psx_known_at(int index, char *guid, size_t guid_size, char *name, size_t name_size);
int launcher_binds_psx_name_is_custom(const char *guid);
// Every frame, with the connected controllers (null or a count below 1: none).
void launcher_binds_sync_psx_pad_sources(LauncherModel *m, const ConnectedPad *pads, int count);
// When the launcher ends with play or relaunch.
void launcher_binds_prepare_psx_launch(LauncherModel *m, const ConnectedPad *pads, int count);
