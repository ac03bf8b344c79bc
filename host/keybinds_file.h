// The keybinds.ini format shared by the game's and the launcher's keyboard
// binding modules: two sections "player1" and "player2", one "name = key"
// line per button row, keys named by SDL scancode names. Each module keeps
// its own storage, rows and header text and passes them in here.
#pragma once
#include <cstdint>

struct KeybindsFileFormat {
  const char *const *row_names;  // row order = the module's button numbers
  int rows;
  const char *header;  // comment block written at the top, ending in an empty line
};

// Path rule of both modules: "keybinds.ini" in the directory part of `given`
// (through its last "/" or "\\") when that part is at most 498 characters,
// else "keybinds.ini" in the working directory. `dst` holds 512 bytes.
void quellforge_keybinds_resolve_path(const char *given, char *dst);

// Scancode for a value of the file: SDL's scancode names, then the extra
// names enter, return, tab, space, lshift, rshift, lctrl, rctrl, backslash,
// escape, esc and backspace (any letter case); 0 (unbound) for anything
// else, "None" and the empty text included.
int32_t quellforge_keybinds_scancode_from_value(const char *value);

// The name written for a scancode: SDL's name, or "None" when unbound or
// nameless.
const char *quellforge_keybinds_scancode_name(int32_t code);

// Loads the file into players[0] (player 1) and players[1] (player 2), each
// `format->rows` codes; rows missing from the file keep their codes. Prints
// "[Keybinds] Loaded %s". False when the file cannot be opened.
bool quellforge_keybinds_load(const char *path, const KeybindsFileFormat *format, int32_t *const players[2]);

// Writes the whole file (replacing it in one step) and prints
// "[Keybinds] Wrote %s". False, with the old file kept, when it cannot be
// written.
bool quellforge_keybinds_write(const char *path, const KeybindsFileFormat *format, const int32_t *const players[2]);

// Init of both modules: loads the file when it opens; writes it with the
// current bindings when it does not exist. Returns 1 after a load or a
// write, 0 when it exists but cannot be read or cannot be created.
int quellforge_keybinds_init_file(const char *path, const KeybindsFileFormat *format, int32_t *const players[2]);
