// Keyboard bindings of the game: for each of the two players one SDL
// scancode per SNES button, loaded from keybinds.ini at game start.
// Player arguments: 2 selects player 2, any other value player 1.
#pragma once
#include <cstdint>

inline constexpr int kKeybindsButtons = 12;

// Row order (the button numbers of this interface):
// a, b, x, y, l, r, start, select, up, down, left, right.
struct KeybindsPlayer {
  int32_t code[kKeybindsButtons];  // SDL scancode, 0 = unbound
};

struct Keybinds {
  KeybindsPlayer player[2];
};

// "keybinds.ini" in the directory of `path` (the working directory when
// there is none); loads it, or writes it with the current bindings when it
// does not exist. Non-zero after a load or a write.
int keybinds_init(const char *path);
// Writes the file with the current bindings; 0 when it cannot be written.
int keybinds_save();

int keybinds_get_button(int player, int row);  // 0 outside rows 0-11
void keybinds_set_button(int player, int row, int scancode);
void keybinds_reset_player(int player);
// Both players' defaults and no file yet: the state the program starts with.
void keybinds_reset();
int keybinds_button_count();
const char *keybinds_button_name(int row);  // "?" outside rows 0-11
Keybinds *keybinds_get();

// The player's 12-bit pad word from SDL's keyboard state array
// (SDL_NUM_SCANCODES entries): bit 0 b, 1 y, 2 select, 3 start, 4 up,
// 5 down, 6 left, 7 right, 8 a, 9 x, 10 l, 11 r.
uint32_t keybinds_read_player_runner(const uint8_t *keys, int player);
// The same buttons in the order the console shifts them out: bit 0 r, 1 l,
// 2 x, 3 a, 4 right, 5 left, 6 down, 7 up, 8 start, 9 select, 10 y, 11 b.
uint32_t keybinds_read_player(const uint8_t *keys, int player);
