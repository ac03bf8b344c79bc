// The Genesis bindings: for four players a keyboard key and a gamepad
// binding for each of the twelve buttons of a six-button pad, in the player
// sections [input.p1] to [input.p4] of the Genesis edition's settings.ini,
// a file that also holds the runtime's other settings. Read once per
// process; a change rewrites only the changed player's section and leaves
// every other line alone. Players 0 to 3, buttons 0 to 11 (Up, Down, Left,
// Right, A, B, C, Start, X, Y, Z, Mode).
#pragma once

inline constexpr int kGenesisPlayers = 4;
inline constexpr int kGenesisButtons = 12;

void kui_genesis_binds_init(const char *path);
// Forgets the store (no file read, nothing bound): the state the process
// starts with.
void kui_genesis_binds_state_reset();
int kui_genesis_binds_get_key(const char *path, int player, int button);
// kind 0 none, 1 game-controller button, 2 game-controller axis (sign -1 or
// +1); outputs that are given get zeros out of range.
void kui_genesis_binds_get_pad(const char *path, int player, int button, int *kind, int *code, int *sign);
void kui_genesis_binds_set_key(const char *path, int player, int button, int scancode);
void kui_genesis_binds_set_pad(const char *path, int player, int button, int kind, int code, int sign);
void kui_genesis_binds_reset(const char *path, int player);
