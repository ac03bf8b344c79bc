// The launcher model's lifecycle and flow: built from the host descriptor
// and the host settings at the start of a launcher call (checking the media,
// BIOS, save data and sidecars through their own files), edited by the
// pages, committed back into the host settings at the end. The record
// itself is launcher_model_state.h.
#pragma once
#include "launcher/model/launcher_model_state.h"

// Lifecycle.
void launcher_model_init(LauncherModel *m, const HostSettings *settings, const LauncherHostDescriptor *d,
                         const char *rom_guess);
void launcher_model_commit(LauncherModel *m, HostSettings *settings);
int launcher_model_can_restore_defaults(const LauncherModel *m);
void launcher_model_request_restore_defaults(LauncherModel *m);
void launcher_model_cancel_restore_defaults(LauncherModel *m);
void launcher_model_restore_defaults(LauncherModel *m);
void launcher_model_set_view(LauncherModel *m, int view);
const char *launcher_view_name(int view);
void launcher_model_open_config(LauncherModel *m, int player);
void launcher_model_request_skip_toggle(LauncherModel *m);
void launcher_model_skip_confirm(LauncherModel *m);
void launcher_model_skip_cancel(LauncherModel *m);
int launcher_model_can_launch(const LauncherModel *m);
int launcher_model_can_finish_setup(const LauncherModel *m);
void launcher_model_finish_setup(LauncherModel *m);
int launcher_model_setup_media_confirm_only(const LauncherModel *m);

// The profile that serves a console name (model initialisation's table),
// with its player limit (0: the handheld rows, which have one player).
const SystemProfile *launcher_profile_for_console(const char *console_name, const LauncherHostDescriptor *d,
                                                  int *player_limit);

