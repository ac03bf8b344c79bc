// The PlayStation keyboard bindings: for five players two keys per input (a
// primary and a secondary slot) of the 24 DualShock inputs, kept in the
// PlayStation edition's keybinds.ini and rewritten whole on every change.
// Codes are SDL scancodes, 0 for unbound, 513 to 517 for mouse buttons 1 to
// 5. Players 0 to 4, inputs 0 to 23, slots 0 (primary) and 1 (secondary).
// The store sets itself up once per process, from the path of its first
// call.
#pragma once

inline constexpr int kPsxKbPlayers = 5;
inline constexpr int kPsxKbInputs = 24;

void kui_psx_binds_init(const char *path);
// Forgets the store (no file read, nothing bound): the state the process
// starts with.
void kui_psx_binds_state_reset();
int kui_psx_binds_get(const char *path, int player, int input);
int kui_psx_binds_get_slot(const char *path, int player, int input, int slot);
void kui_psx_binds_set(const char *path, int player, int input, int code);
void kui_psx_binds_set_slot(const char *path, int player, int input, int slot, int code);
void kui_psx_binds_reset(const char *path, int player);
void kui_psx_binds_save(const char *path);
