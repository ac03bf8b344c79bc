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

// One module's live bindings as the operations below see them. The module
// owns the storage the table points into and the table itself.
struct KeybindsTable {
  const KeybindsFileFormat *format;
  int32_t *players[2];      // player 1, player 2: format->rows codes each
  const int32_t *defaults;  // format->rows codes, restored by a reset
  char path[512];           // the file, from init; empty before it
};

// The operations both modules offer over their table. Player arguments: 2
// selects player 2, any other value player 1. A row outside the format
// reads as 0 and as the name "?", and is never written.
//
// init: resolves the path beside `given` and loads or writes the file
// (quellforge_keybinds_init_file). save: writes the file at that path, at
// "keybinds.ini" before init; 1 when written, else 0.
int quellforge_keybinds_table_init(KeybindsTable *table, const char *given);
int quellforge_keybinds_table_save(const KeybindsTable *table);
int32_t quellforge_keybinds_table_get(const KeybindsTable *table, int player, int row);
void quellforge_keybinds_table_put(KeybindsTable *table, int player, int row, int32_t code);
void quellforge_keybinds_table_reset(KeybindsTable *table, int player);
// Both players' defaults and no file: the table as its module starts.
void quellforge_keybinds_table_forget(KeybindsTable *table);
const char *quellforge_keybinds_table_row_name(const KeybindsTable *table, int row);
// A pad word from SDL's keyboard state array (SDL_NUM_SCANCODES entries):
// bit b is set while the key of row bit_rows[b] is down, for b below `bits`.
// 0 without a state array.
uint32_t quellforge_keybinds_table_read(const KeybindsTable *table, const uint8_t *keys, int player,
                                        const int *bit_rows, int bits);
