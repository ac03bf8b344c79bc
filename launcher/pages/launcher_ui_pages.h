// The launcher's pages and panels that the router hosts: the controller
// panel, the settings panels, the controller configuration view, assist
// tools, credits, and the skip and restore confirmations.
#pragma once
#include <cstddef>

#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

// ---- The player and controller panels (launcher_player_panel.cpp) ----

void panel_controller_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_identity_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_input_draw(LauncherModel *model, const LauncherTheme *theme);
// Controller pieces shared by the dashboard and the configuration view.
void draw_player_panel(LauncherModel *model, const LauncherTheme *theme, int player, float width);
// The entries of an open source combo box for a player.
void draw_source_selectables(LauncherModel *model, int player);
// The text of a controller binding code (snprintf-style result).
int settings_pad_label(int code, char *buffer, size_t size);
const char *settings_pad_button_label(int button);

// ---- The controller configuration view (launcher_controller_view.cpp) ----

void panel_controller_config_draw(LauncherModel *model, const LauncherTheme *theme);
void draw_controller_config_view(LauncherModel *model, const LauncherTheme &theme);
// True while the controller view's automatic mapping sequence runs
// (gamepad navigation of the GUI is off meanwhile).
bool launcher_automap_running();
// Ends the Auto Map All sequence (nothing when none runs).
void launcher_automap_stop();
// The controller view's rename dialogs closed and empty, no "saved" note,
// no Auto Map All: the state the process starts with.
void launcher_controller_view_reset();

// ---- The save panels (launcher_save_panels.cpp) ----

void panel_save_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_tpak_draw(LauncherModel *model, const LauncherTheme *theme);

// ---- The settings panels and page (launcher_settings_page.cpp) ----

void panel_video_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_audio_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_system_draw(LauncherModel *model, const LauncherTheme *theme);
void panel_solar_draw(LauncherModel *model, const LauncherTheme *theme);
// View body.
void draw_settings(LauncherModel *model, const LauncherTheme *theme, float width);
// Rows of the VIDEO panel shared by its compact and full lists.
void draw_display_controls(LauncherModel *model, const LauncherTheme &theme);
void row_window_scale(LauncherModel *model, const LauncherTheme &theme);
void row_fullscreen(LauncherModel *model, const LauncherTheme &theme);
void row_run_ahead(LauncherModel *model, const LauncherTheme &theme);
void draw_aspect_row(LauncherModel *model, const LauncherTheme &theme);
void draw_audio_controls(LauncherModel *model, const LauncherTheme &theme);
void draw_system_controls(LauncherModel *model, const LauncherTheme &theme);
// The settings page is laid out in two columns this frame.
extern bool g_settings_two_col;
// One column, the solar panel's lines not being edited and empty: the state
// the process starts with.
void launcher_settings_page_reset();

// ---- Hotkeys and assist tools (launcher_hotkeys_page.cpp) ----

void panel_hotkeys_draw(LauncherModel *model, const LauncherTheme *theme);
// View body.
void draw_assist_tools(LauncherModel *model, const LauncherTheme *theme);
// Shortcut tables: whether the Controller column is shown, and the hint
// under the table.
bool assist_pad_column_available(const LauncherModel *model);
void draw_assist_pad_chord_hint(const LauncherModel *model, const LauncherTheme *theme);
// A shortcut's keyboard and controller cells: the key's name or "(unbound)";
// the pad label, behind "select + " for a PlayStation button code (1-999).
void assist_key_label(int scancode, char *out, size_t size);
void assist_pad_label(const LauncherModel *model, int code, char *out, size_t size);

// ---- Credits and the confirmations (launcher_confirm_modals.cpp) ----

// View body.
void draw_credits(LauncherModel *model, const LauncherTheme *theme);
// Modal dialogs, opened while their model flag is set.
void draw_skip_confirm_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_restore_confirm_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_bios_confirm_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_bios_play_prompt_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_pgo_confirm_modal(LauncherModel *model, const LauncherTheme *theme);
void draw_fmv_timing_confirm_modal(LauncherModel *model, const LauncherTheme *theme);
