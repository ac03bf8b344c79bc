// The player's ROM patch: the patch file chosen on the mods view and whether
// it is applied at launch. The patch path and the switch live in the
// settings copy; a new choice or a flip drops the prepared patched copy, so
// the effective ROM path falls back to the plain ROM until the patch is
// prepared again. Without the host's ROM-patch offer nothing changes.
#pragma once
#include "launcher/launcher_model.h"

void launcher_model_set_rom_patch(LauncherModel *m, const char *path);
void launcher_model_toggle_rom_patch(LauncherModel *m);
void launcher_model_clear_rom_patch(LauncherModel *m);
