// The dashboard's game panel (art, verification line or disc verdict,
// region and file, the media picker and its built-in fallback, the last
// media message) and the disc verdict block.
#pragma once
#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

void draw_game_panel(LauncherModel *model, const LauncherTheme *theme, bool fill_height);
void draw_verdict_block(LauncherModel *model, const LauncherTheme *theme, float width);
