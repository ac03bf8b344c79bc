// The NES key bindings of the NES edition's keybinds.ini: four players by
// eight buttons (up, down, left, right, a, b, start, select) of SDL
// scancodes, twelve keys of an optional 3D camera, and the two Zapper
// switches (mouse aiming, crosshair). A missing file is created whole, with
// the gamepad sections the NES runtime reads; each change is written back
// into its own line through the INI key writer. The store sets itself up
// once per process, from the path of its first call. Players 0 to 3,
// buttons 0 to 7, camera actions 0 to 11.
#pragma once

inline constexpr int kNesPlayers = 4;
inline constexpr int kNesButtons = 8;
inline constexpr int kNesCameraActions = 12;

void kui_nes_binds_init(const char *path);
// Forgets the store (no file read, nothing bound, both Zapper switches on):
// the state the process starts with.
void kui_nes_binds_state_reset();
int kui_nes_binds_get(const char *path, int player, int button);
void kui_nes_binds_set(const char *path, int player, int button, int scancode);
void kui_nes_binds_reset(const char *path, int player);
int kui_nes_camera_bind_get(const char *path, int action);
void kui_nes_camera_bind_set(const char *path, int action, int scancode);
void kui_nes_camera_bind_reset(const char *path);
void kui_nes_zapper_get(const char *path, int *mouse, int *crosshair);
void kui_nes_zapper_set(const char *path, int mouse, int crosshair);
