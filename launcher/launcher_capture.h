// Binding capture state of the launcher model: which key, pad input,
// camera key or hotkey the next event completes.
#pragma once
#include "launcher/launcher_model.h"

void launcher_model_begin_capture(LauncherModel *m, int row);
void launcher_model_begin_hk_capture(LauncherModel *m, int index);
void launcher_model_cancel_capture(LauncherModel *m);
void launcher_model_cancel_hk_capture(LauncherModel *m);
