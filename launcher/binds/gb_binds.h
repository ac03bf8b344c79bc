// The Game Boy key bindings: two keyboard keys for each of the eight buttons
// (up, down, left, right, a, b, start, select), kept as single lines
// ("keyboard.<button>.<slot>=key:<scancode>" or "=none") in the runtime's
// preferences file, normally runtime_prefs.ini, among its other
// preferences. A key is held by at most one slot. The store sets itself up
// once per process; a null path means memory only. Buttons 0 to 7, slots 0
// and 1, scancodes below 512.
#pragma once

inline constexpr int kGbButtons = 8;

void kui_gb_binds_init(const char *path);
// Forgets the store (no file read, nothing bound): the state the process
// starts with.
void kui_gb_binds_state_reset();
int kui_gb_binds_get(const char *path, int button);
int kui_gb_binds_get_slot(const char *path, int button, int slot);
void kui_gb_binds_set(const char *path, int button, int scancode);
void kui_gb_binds_set_slot(const char *path, int button, int slot, int scancode);
void kui_gb_binds_reset(const char *path);
