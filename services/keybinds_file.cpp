/*
 * Reads, writes and looks up two players' keyboard bindings, kept as an ini text of row names and
 * SDL key names. Loading turns key names into scancodes in the caller's arrays, and writing turns
 * those codes back into names. The table functions tie both to one table of storage pointers,
 * defaults and path; the module keeps no state of its own. The codes must hold their starting
 * values before init, because rows the file lacks are left alone and a missing file is written
 * from the current codes.
 */
#include "services/keybinds_file.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/line_reader.h"
#include "platform/platform.h"

namespace {

constexpr size_t kPathSize = 512;
// 498 characters, the 12 of "keybinds.ini" and the terminator make 511, which fits kPathSize; from
// 500 on the name would be cut.
constexpr size_t kMaxDirPart = 498;

// Compares plain characters, so the result does not depend on the locale and a negative char needs
// no cast, as it would with isspace.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Trims white space at both ends in place; returns the new start.
char *trim(char *s) {
  while (is_space(*s)) s++;
  size_t n = strlen(s);
  while (n > 0 && is_space(s[n - 1])) s[--n] = 0;
  // Points inside the caller's buffer, so it is valid only as long as that buffer.
  return s;
}

struct Alias {
  const char *name;
  int32_t code;
};

// Lower-case names only, because the lookup folds the value before comparing. Names such as
// "enter" or "lshift" differ from SDL's own "Return" and "Left Shift".
constexpr Alias kAliases[] = {
    {"enter", SDL_SCANCODE_RETURN},  {"return", SDL_SCANCODE_RETURN}, {"tab", SDL_SCANCODE_TAB},
    {"space", SDL_SCANCODE_SPACE},   {"lshift", SDL_SCANCODE_LSHIFT}, {"rshift", SDL_SCANCODE_RSHIFT},
    {"lctrl", SDL_SCANCODE_LCTRL},   {"rctrl", SDL_SCANCODE_RCTRL},   {"backslash", SDL_SCANCODE_BACKSLASH},
    {"escape", SDL_SCANCODE_ESCAPE}, {"esc", SDL_SCANCODE_ESCAPE},    {"backspace", SDL_SCANCODE_BACKSPACE},
};

int32_t *player_codes(const KeybindsTable *table, int player) { return table->players[player == 2 ? 1 : 0]; }

bool row_in_range(const KeybindsTable *table, int row) { return row >= 0 && row < table->format->rows; }

}  // namespace

void quellforge_keybinds_resolve_path(const char *given, char *dst) {
  // The fallback goes in first, so each early return leaves a usable path. For the same reason
  // given must not point into dst.
  snprintf(dst, kPathSize, "%s", "keybinds.ini");
  if (!given) return;
  const char *slash = strrchr(given, '/');
  const char *backslash = strrchr(given, '\\');
  const char *sep = (slash && backslash) ? (slash > backslash ? slash : backslash) : (slash ? slash : backslash);
  if (!sep) return;
  // Counts the separator too: "cfg/pads.ini" gives 4, and the result is "cfg/keybinds.ini".
  size_t dir_len = (size_t)(sep - given) + 1;
  if (dir_len > kMaxDirPart) return;
  snprintf(dst, kPathSize, "%.*skeybinds.ini", (int)dir_len, given);
}

int32_t quellforge_keybinds_scancode_from_value(const char *value) {
  if (!value || !*value) return 0;
  SDL_Scancode sc = SDL_GetScancodeFromName(value);
  if (sc != SDL_SCANCODE_UNKNOWN) return (int32_t)sc;
  char lower[32];
  size_t n = 0;
  // Cuts the value at 31 characters; the longest alias has 9, so a cut value cannot match one by
  // accident.
  for (; value[n] && n < sizeof(lower) - 1; n++) lower[n] = (char)tolower((unsigned char)value[n]);
  lower[n] = 0;
  for (const Alias &alias : kAliases) {
    if (strcmp(lower, alias.name) == 0) return alias.code;
  }
  return 0;
}

const char *quellforge_keybinds_scancode_name(int32_t code) {
  // The bounds match those of the table's read, so a code shown as "None" for being out of range
  // never counts as pressed either.
  if (code <= 0 || code >= SDL_NUM_SCANCODES) return "None";
  const char *name = SDL_GetScancodeName((SDL_Scancode)code);
  return (name && *name) ? name : "None";
}

bool quellforge_keybinds_load(const char *path, const KeybindsFileFormat *format, int32_t *const players[2]) {
  std::string text;
  const FileRead read = quellforge_read_file(path, kTextFileMaxBytes, &text);
  if (read != FileRead::kRead) {
    // There, but not for reading: the bindings stay, and so does the file.
    quellforge_report_unread_text_file("Keybinds", path, read, "it is not read and is left as it is");
    return false;
  }
  std::vector<std::string> lines = split_text_lines(text);
  int32_t *current = nullptr;
  for (std::string &raw : lines) {
    // Trimming and the cuts below write terminators into the line's own buffer, so key and value
    // are pointers into it and need no copies.
    char *line = trim(raw.data());
    if (!*line || *line == '#' || *line == ';') continue;
    if (*line == '[') {
      char *close = strchr(line, ']');
      if (close) *close = 0;
      const char *name = line + 1;
      // Section names must match exactly, letter case included. An unknown section clears current,
      // so its rows are skipped instead of landing in the player before it.
      current = strcmp(name, "player1") == 0 ? players[0] : strcmp(name, "player2") == 0 ? players[1] : nullptr;
      continue;
    }
    // Splits at the first "=", so the value may be "=" itself, which is SDL's name for that key.
    char *eq = strchr(line, '=');
    if (!eq || !current) continue;
    *eq = 0;
    char *key = trim(line);
    char *value = trim(eq + 1);
    // Only the file's key is folded, so the format's row names must be lower case to be found.
    for (char *p = key; *p; p++) *p = (char)tolower((unsigned char)*p);
    for (int row = 0; row < format->rows; row++) {
      if (strcmp(key, format->row_names[row]) == 0) {
        // An unknown key name stores 0 and so unbinds the row. When a row is repeated, the last
        // line wins.
        current[row] = quellforge_keybinds_scancode_from_value(value);
        break;
      }
    }
  }
  printf("[Keybinds] Loaded %s\n", path);
  return true;
}

bool quellforge_keybinds_write(const char *path, const KeybindsFileFormat *format, const int32_t *const players[2]) {
  std::string text = format->header;
  char line[128];
  for (int p = 0; p < 2; p++) {
    text += p == 0 ? "[player1]\n" : "[player2]\n";
    for (int row = 0; row < format->rows; row++) {
      // The whole line must fit 127 characters, or its newline is lost and the next row runs into
      // it. The padding lines up the "=" signs and is trimmed again on loading.
      snprintf(line, sizeof(line), "%-7s = %s\n", format->row_names[row],
               quellforge_keybinds_scancode_name(players[p][row]));
      text += line;
    }
    text += '\n';
  }
  if (!quellforge_replace_file(path, text.data(), text.size())) return false;
  printf("[Keybinds] Wrote %s\n", path);
  return true;
}

int quellforge_keybinds_init_file(const char *path, const KeybindsFileFormat *format, int32_t *const players[2]) {
  if (quellforge_keybinds_load(path, format, players)) return 1;
  if (plat_path_exists(path)) return 0;  // there, but unreadable: never overwrite it
  const int32_t *const out[2] = {players[0], players[1]};
  return quellforge_keybinds_write(path, format, out) ? 1 : 0;
}

int quellforge_keybinds_table_init(KeybindsTable *table, const char *given) {
  // The path is stored before the file is tried, so a later save goes to the same place even when
  // init returns 0.
  quellforge_keybinds_resolve_path(given, table->path);
  return quellforge_keybinds_init_file(table->path, table->format, table->players);
}

int quellforge_keybinds_table_save(const KeybindsTable *table) {
  const char *path = table->path[0] ? table->path : "keybinds.ini";
  const int32_t *const players[2] = {table->players[0], table->players[1]};
  return quellforge_keybinds_write(path, table->format, players) ? 1 : 0;
}

int32_t quellforge_keybinds_table_get(const KeybindsTable *table, int player, int row) {
  if (!row_in_range(table, row)) return 0;
  return player_codes(table, player)[row];
}

void quellforge_keybinds_table_put(KeybindsTable *table, int player, int row, int32_t code) {
  if (!row_in_range(table, row)) return;
  // The code is stored unchecked; one outside SDL's range is saved as "None" and reads as not
  // pressed.
  player_codes(table, player)[row] = code;
}

void quellforge_keybinds_table_reset(KeybindsTable *table, int player) {
  int32_t *codes = player_codes(table, player);
  for (int row = 0; row < table->format->rows; row++) codes[row] = table->defaults[row];
}

void quellforge_keybinds_table_forget(KeybindsTable *table) {
  quellforge_keybinds_table_reset(table, 1);
  quellforge_keybinds_table_reset(table, 2);
  table->path[0] = 0;
}

const char *quellforge_keybinds_table_row_name(const KeybindsTable *table, int row) {
  if (!row_in_range(table, row)) return "?";
  return table->format->row_names[row];
}

uint32_t quellforge_keybinds_table_read(const KeybindsTable *table, const uint8_t *keys, int player,
                                        const int *bit_rows, int bits) {
  if (!keys) return 0;
  const int32_t *codes = player_codes(table, player);
  uint32_t word = 0;
  for (int bit = 0; bit < bits; bit++) {
    // The entries of bit_rows are not checked, so each must be a valid row, and bits may be at
    // most 32. With bit_rows {4, 0, 1} and the keys of rows 4 and 1 down, the word is 1 + 4 = 5.
    const int32_t code = codes[bit_rows[bit]];
    if (code > 0 && code < SDL_NUM_SCANCODES && keys[code]) word |= 1u << bit;
  }
  return word;
}
