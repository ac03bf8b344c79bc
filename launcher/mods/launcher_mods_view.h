// The mods view's frame: the ROM-patch block when the host offers ROM
// patches, the mod packages that failed to load, and the switch between
// the features and packages pages of the host's mod manager.
#pragma once
#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

void draw_mods_view(LauncherModel *model, const LauncherTheme *theme);
