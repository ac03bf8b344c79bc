#include "host/keybinds.h"

#include <SDL.h>

#include "services/keybinds_file.h"

namespace {

// Button rows; the index is the row's position in a player's record.
constexpr const char *s_buttons[kKeybindsButtons] = {
    "a", "b", "x", "y", "l", "r", "start", "select", "up", "down", "left", "right",
};

constexpr KeybindsPlayer s_default_binds = {{
    SDL_SCANCODE_X,
    SDL_SCANCODE_Z,
    SDL_SCANCODE_S,
    SDL_SCANCODE_A,
    SDL_SCANCODE_C,
    SDL_SCANCODE_V,
    SDL_SCANCODE_RETURN,
    SDL_SCANCODE_RSHIFT,
    SDL_SCANCODE_UP,
    SDL_SCANCODE_DOWN,
    SDL_SCANCODE_LEFT,
    SDL_SCANCODE_RIGHT,
}};

constexpr const char kHeader[] =
    "# SNES Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";

constexpr KeybindsFileFormat kFormat = {s_buttons, kKeybindsButtons, kHeader};

// Pad-word bit -> row: b, y, select, start, up, down, left, right, a, x, l, r.
constexpr int kRunnerBitRows[kKeybindsButtons] = {1, 3, 7, 6, 8, 9, 10, 11, 0, 2, 4, 5};

// The bindings, as the design names them, and the table that reads and
// writes them (its path: the file the last init chose), put back by
// keybinds_reset. A snapshot holds none of it: host-side.
Keybinds s_binds = {{s_default_binds, s_default_binds}};
KeybindsTable s_table = {&kFormat, {s_binds.player[0].code, s_binds.player[1].code}, s_default_binds.code, ""};

}  // namespace

int keybinds_init(const char *path) { return quellforge_keybinds_table_init(&s_table, path); }

int keybinds_save() { return quellforge_keybinds_table_save(&s_table); }

int keybinds_get_button(int player, int row) { return quellforge_keybinds_table_get(&s_table, player, row); }

void keybinds_set_button(int player, int row, int scancode) {
  quellforge_keybinds_table_put(&s_table, player, row, scancode);
}

void keybinds_reset_player(int player) { quellforge_keybinds_table_reset(&s_table, player); }

void keybinds_reset() { quellforge_keybinds_table_forget(&s_table); }

int keybinds_button_count() { return kKeybindsButtons; }

const char *keybinds_button_name(int row) { return quellforge_keybinds_table_row_name(&s_table, row); }

Keybinds *keybinds_get() { return &s_binds; }

uint32_t keybinds_read_player_runner(const uint8_t *keys, int player) {
  return quellforge_keybinds_table_read(&s_table, keys, player, kRunnerBitRows, kKeybindsButtons);
}

uint32_t keybinds_read_player(const uint8_t *keys, int player) {
  uint32_t runner = keybinds_read_player_runner(keys, player);
  uint32_t word = 0;
  for (int bit = 0; bit < kKeybindsButtons; bit++) {
    if (runner & (1u << bit)) word |= 1u << (kKeybindsButtons - 1 - bit);
  }
  return word;
}
