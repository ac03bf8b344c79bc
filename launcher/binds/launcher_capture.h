// Binding capture state of the launcher model: which key, pad input, assist
// binding, camera key or hotkey the next event completes, the PlayStation's
// guided map-all sequence, and storing captured codes into the model-held
// bindings of the working settings.
#pragma once
#include "launcher/model/launcher_model.h"

// Map-all order of the PlayStation buttons.
extern const int kPsxGamepadBindOrder[24];

void launcher_model_begin_capture(LauncherModel *m, int row);
void launcher_model_begin_capture_slot(LauncherModel *m, int row, int slot);
void launcher_model_begin_pad_capture(LauncherModel *m, int row);
void launcher_model_begin_assist_capture(LauncherModel *m, int slot, bool from_pad);
void launcher_model_begin_camera_capture(LauncherModel *m, int action);
void launcher_model_begin_hk_capture(LauncherModel *m, int index);
void launcher_model_begin_map_all(LauncherModel *m);
void launcher_model_map_all_advance(LauncherModel *m);
void launcher_model_cancel_capture(LauncherModel *m);
void launcher_model_cancel_camera_capture(LauncherModel *m);
void launcher_model_cancel_hk_capture(LauncherModel *m);
void launcher_model_set_captured_key(LauncherModel *m, int code);
void launcher_model_set_captured_pad(LauncherModel *m, int code);
int launcher_model_active_button_count(const LauncherModel *m, int port);
void launcher_model_reset_assist_bindings(LauncherModel *m);
void launcher_model_reset_player_bindings(LauncherModel *m, int player);
