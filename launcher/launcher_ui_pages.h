// The launcher's pages and panels that the router hosts but that are drawn
// elsewhere: the controller panel, the settings panels, the controller
// configuration view, assist tools, credits, and the skip and restore
// confirmations.
#pragma once
#include "launcher/launcher_model.h"
#include "launcher/launcher_theme.h"

void panel_controller_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_identity_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_save_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_tpak_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_video_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_audio_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_input_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_system_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_solar_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_hotkeys_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_controller_config_draw(LauncherModel *model, const LauncherTheme *theme);

// View bodies.
void draw_settings(LauncherModel *model, const LauncherTheme *theme, float width);
void draw_assist_tools(LauncherModel *model, const LauncherTheme *theme);
void draw_credits(LauncherModel *model, const LauncherTheme *theme);

// Modal dialogs, opened while their model flag is set.
void draw_skip_confirm_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_restore_confirm_modal(LauncherModel *model, const LauncherTheme *theme);

// True while the controller view's automatic mapping sequence runs
// (gamepad navigation of the GUI is off meanwhile).
bool launcher_automap_running();
