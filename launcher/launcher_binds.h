// The binding facade: which binding store serves the model's console, where
// its file lives, and the binding labels it writes into the model.
#pragma once
#include "launcher/launcher_model.h"

// Remembers the settings-file and key-binding-file paths (the pointers are
// kept, not copied), opens the console's stores and fills the labels.
void launcher_binds_load(LauncherModel *m, const char *config_path, const char *keybinds_path);
