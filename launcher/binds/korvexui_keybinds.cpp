#include "launcher/binds/korvexui_keybinds.h"

#include <SDL.h>

#include "services/keybinds_file.h"

namespace {

// Button rows; the index is the row's position in a player's record.
constexpr const char *s_buttons[kKorvexuiKeybindsButtons] = {
    "a", "b", "x", "y", "l", "r", "start", "select", "up", "down", "left", "right", "l2", "r2", "l3", "r3",
};

constexpr KorvexuiKeybindsPlayer s_default_binds = {{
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
    SDL_SCANCODE_Q,
    SDL_SCANCODE_E,
    0,
    0,
}};

constexpr const char kHeader[] =
    "# Controller Keybinds\n"
    "# Edit values to customize. Restart the game to apply.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.\n"
    "#\n"
    "# l2/r2/l3/r3 are only used by systems with a deeper button set than\n"
    "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.\n"
    "#\n"
    "# Both players default to the same keys. Only a player whose Input\n"
    "# source is Keyboard reads them, so this is not a conflict unless you\n"
    "# put BOTH players on the keyboard -- rebind one if you do.\n"
    "\n";

constexpr KeybindsFileFormat kFormat = {s_buttons, kKorvexuiKeybindsButtons, kHeader};

// Shift-order bit -> row: r, l, x, a, right, left, down, up, start, select, y, b.
constexpr int kShiftBitRows[12] = {5, 4, 2, 0, 11, 10, 9, 8, 6, 7, 3, 1};

// The bindings, as the design names them, and the table that reads and
// writes them (its path: the file the last init chose), put back by
// korvexui_keybinds_reset. A snapshot holds none of it: host-side.
KorvexuiKeybinds s_binds = {{s_default_binds, s_default_binds}};
KeybindsTable s_table = {&kFormat, {s_binds.player[0].code, s_binds.player[1].code}, s_default_binds.code, ""};

}  // namespace

int korvexui_keybinds_init(const char *path) { return quellforge_keybinds_table_init(&s_table, path); }

int korvexui_keybinds_save() { return quellforge_keybinds_table_save(&s_table); }

int korvexui_keybinds_get_button(int player, int row) { return quellforge_keybinds_table_get(&s_table, player, row); }

void korvexui_keybinds_set_button(int player, int row, int scancode) {
  quellforge_keybinds_table_put(&s_table, player, row, scancode);
}

void korvexui_keybinds_reset_player(int player) { quellforge_keybinds_table_reset(&s_table, player); }

void korvexui_keybinds_reset() { quellforge_keybinds_table_forget(&s_table); }

int korvexui_keybinds_button_count() { return kKorvexuiKeybindsButtons; }

const char *korvexui_keybinds_button_name(int row) { return quellforge_keybinds_table_row_name(&s_table, row); }

KorvexuiKeybinds *korvexui_keybinds_get() { return &s_binds; }

uint32_t korvexui_keybinds_read_player(const uint8_t *keys, int player) {
  return quellforge_keybinds_table_read(&s_table, keys, player, kShiftBitRows, 12);
}
