// The launcher's keyboard bindings: for each of the two players one SDL
// scancode per button row, shown, changed, reset and saved by the launcher
// in keybinds.ini (the same file format the game reads). Player arguments:
// 2 selects player 2, any other value player 1.
#pragma once
#include <cstdint>

inline constexpr int kKorvexuiKeybindsButtons = 16;

// Row order: a, b, x, y, l, r, start, select, up, down, left, right,
// l2, r2, l3, r3.
struct KorvexuiKeybindsPlayer {
  int32_t code[kKorvexuiKeybindsButtons];  // SDL scancode, 0 = unbound
};

struct KorvexuiKeybinds {
  KorvexuiKeybindsPlayer player[2];
};

// "keybinds.ini" in the directory of `path`, or in the working directory
// when the path is null or has no directory part; loads it, or writes it with
// the current bindings when it does not exist. Non-zero after a load or a
// write.
int korvexui_keybinds_init(const char *path);
// Writes the file with the current bindings; 0 when it cannot be written.
int korvexui_keybinds_save();

int korvexui_keybinds_get_button(int player, int row);  // 0 outside rows 0-15
void korvexui_keybinds_set_button(int player, int row, int scancode);
void korvexui_keybinds_reset_player(int player);
// Both players' defaults and no file yet: the state the process starts with.
void korvexui_keybinds_reset();
int korvexui_keybinds_button_count();
const char *korvexui_keybinds_button_name(int row);  // "?" outside rows 0-15
KorvexuiKeybinds *korvexui_keybinds_get();

// The twelve SNES buttons from SDL's keyboard state array in the console's
// shift order: bit 0 r, 1 l, 2 x, 3 a, 4 right, 5 left, 6 down, 7 up,
// 8 start, 9 select, 10 y, 11 b.
uint32_t korvexui_keybinds_read_player(const uint8_t *keys, int player);
