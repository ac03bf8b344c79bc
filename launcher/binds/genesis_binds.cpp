/*
 * Keeps the key and pad tables of the Genesis players in memory and stores them in per-player
 * sections of a shared settings file. The first get, set or reset fills the tables with defaults
 * and lays the file's values over them; later gets answer from memory. A valid set or reset
 * changes one player's entries, then reads the file afresh and merges all of that player's lines
 * into it. That fresh read is what carries other settings and other players' sections through the
 * rewrite.
 */
#include "launcher/binds/genesis_binds.h"

#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "launcher/binds/bind_file.h"

namespace {

constexpr const char kTag[] = "[genesis_binds]";

struct PadBind {
  int kind;  // 0 none, 1 button, 2 axis
  int code;
  int sign;  // -1 or +1 for an axis, else 0
};

constexpr const char *kGenKeyName[kGenesisButtons] = {"Up", "Down", "Left", "Right", "A", "B",
                                                      "C",  "Start", "X",   "Y",     "Z", "Mode"};

constexpr int kGenDefaultKeyP1[kGenesisButtons] = {
    SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_Z, SDL_SCANCODE_X,
    SDL_SCANCODE_C,  SDL_SCANCODE_RETURN, SDL_SCANCODE_A,  SDL_SCANCODE_S,     SDL_SCANCODE_D, SDL_SCANCODE_BACKSPACE,
};
constexpr int kGenDefaultKeyP2[kGenesisButtons] = {
    SDL_SCANCODE_I, SDL_SCANCODE_K,      SDL_SCANCODE_J,      SDL_SCANCODE_L, SDL_SCANCODE_N, SDL_SCANCODE_M,
    SDL_SCANCODE_COMMA, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_U,  SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_SLASH,
};
constexpr PadBind kGenDefaultPad[kGenesisButtons] = {
    {1, SDL_CONTROLLER_BUTTON_DPAD_UP, 0},   {1, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0},
    {1, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0}, {1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0},
    {1, SDL_CONTROLLER_BUTTON_B, 0},         {1, SDL_CONTROLLER_BUTTON_A, 0},
    {1, SDL_CONTROLLER_BUTTON_X, 0},         {1, SDL_CONTROLLER_BUTTON_START, 0},
    {1, SDL_CONTROLLER_BUTTON_Y, 0},         {1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0},
    {1, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0}, {1, SDL_CONTROLLER_BUTTON_BACK, 0},
};

// The store, module globals by the names the design gives them, put back by
// kui_genesis_binds_state_reset. A snapshot holds none of it: host-side.
int s_key[kGenesisPlayers][kGenesisButtons];
PadBind s_pad[kGenesisPlayers][kGenesisButtons];
bool s_init = false;

bool in_range(int player, int button) {
  return player >= 0 && player < kGenesisPlayers && button >= 0 && button < kGenesisButtons;
}

// Players 2 and 3, counted from 0, start without keys, while the pad defaults are the same for all
// four.
void default_player(int p) {
  for (int b = 0; b < kGenesisButtons; b++) {
    s_key[p][b] = p == 0 ? kGenDefaultKeyP1[b] : (p == 1 ? kGenDefaultKeyP2[b] : 0);
    s_pad[p][b] = kGenDefaultPad[b];
  }
}

bool blank(char c) { return c == ' ' || c == '\t'; }

// A decimal number as the reader takes it: leading digits after an optional
// sign, 0 when there are none, held to the int range.
int number_of(const char *s) {
  errno = 0;
  const long long v = strtoll(s, nullptr, 10);
  return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : (int)v);
}

// Names match by exact case: "Start" is button 7, "start" gives -1 and its line is ignored.
int button_of(const char *name) {
  for (int b = 0; b < kGenesisButtons; b++)
    if (!strcmp(name, kGenKeyName[b])) return b;
  return -1;
}

void gen_load_ini(const char *path) {
  std::vector<std::string> lines;
  if (bind_file_read_lines(path, &lines) != BindFileState::kRead) return;
  // -1 means the current section belongs to no player, so key lines before the first section are
  // ignored.
  int player = -1;
  for (std::string &text : lines) {
    char *buf = text.data();
    size_t n = strlen(buf);
    while (n > 0 && (blank(buf[n - 1]) || buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = 0;
    char *line = buf;
    while (blank(*line)) line++;
    if (!*line || *line == '#' || *line == ';') continue;
    if (*line == '[') {
      char *close = strchr(line, ']');
      if (!close) continue;
      *close = 0;
      // Cleared before the search, so that after a header such as "[video]" the lines below are
      // not credited to the player before it.
      player = -1;
      for (int p = 0; p < kGenesisPlayers; p++) {
        char name[16];
        snprintf(name, sizeof(name), "input.p%d", p + 1);
        if (!strcmp(line + 1, name)) player = p;
      }
      continue;
    }
    char *eq = strchr(line, '=');
    if (player < 0 || !eq) continue;
    *eq = 0;
    size_t k = strlen(line);
    while (k > 0 && blank(line[k - 1])) line[--k] = 0;
    const char *value = eq + 1;
    while (blank(*value)) value++;
    if (!strncmp(line, "key.", 4)) {
      const int b = button_of(line + 4);
      if (b >= 0) s_key[player][b] = number_of(value);
    } else if (!strncmp(line, "pad.", 4)) {
      const int b = button_of(line + 4);
      if (b < 0) continue;
      PadBind &pad = s_pad[player][b];
      // Cleared first, so "none" and any unknown form both unbind the pad entry instead of leaving
      // its default.
      pad = {0, 0, 0};
      if (!strncmp(value, "button:", 7)) {
        pad = {1, number_of(value + 7), 0};
      } else if (!strncmp(value, "axis:", 5)) {
        // "axis:5:-" gives code 5, as the number stops at the colon, and sign -1. In "axis:5" the
        // last colon is the one before the 5, so the sign is +1. The prefix just matched holds a
        // colon, so the search cannot return null.
        const char *last_colon = strrchr(value, ':');
        pad = {2, number_of(value + 5), last_colon[1] == '-' ? -1 : 1};
      }
    }
  }
}

// The name must be followed by an equals sign, with blanks allowed around it, so "key.A = 4"
// matches "key.A" but a commented line does not.
bool starts_with_key(const std::string &line, const std::string &key) {
  size_t p = 0;
  while (p < line.size() && blank(line[p])) p++;
  if (line.compare(p, key.size(), key) != 0) return false;
  p += key.size();
  while (p < line.size() && blank(line[p])) p++;
  return p < line.size() && line[p] == '=';
}

bool starts_after_blanks(const std::string &line, const char *prefix) {
  size_t p = 0;
  while (p < line.size() && blank(line[p])) p++;
  return line.compare(p, strlen(prefix), prefix) == 0;
}

// An empty line counts as blank too.
bool is_blank(const std::string &line) {
  for (char c : line)
    if (!blank(c)) return false;
  return true;
}

// Rewrites the player's section: lines of its keys are replaced where they
// stand, missing ones go after the section's last non-blank line, a missing
// section is appended; every other line stays as it is.
void gen_write_player(const char *path, int p) {
  if (!path || !*path) return;
  try {
    std::vector<std::string> lines;
    if (bind_file_read_lines(path, &lines) == BindFileState::kUnreadable) {
      bind_file_report_unreadable(kTag, path);
      return;
    }
    // The line reader leaves a carriage return on a last line that has no line feed; it is removed
    // here because each line gets a plain line feed on output.
    for (std::string &l : lines)
      while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
    char header[24];
    snprintf(header, sizeof(header), "[input.p%d]", p + 1);
    // Parallel lists: keys[k] is the name to look for and fresh[k] the full line to store, the
    // twelve keys first and then the twelve pad entries.
    std::vector<std::string> keys, fresh;
    char text[64];
    for (int b = 0; b < kGenesisButtons; b++) {
      keys.push_back(std::string("key.") + kGenKeyName[b]);
      snprintf(text, sizeof(text), "key.%s = %d", kGenKeyName[b], s_key[p][b]);
      fresh.push_back(text);
    }
    for (int b = 0; b < kGenesisButtons; b++) {
      // Kind 2, code 5, sign -1 on button A is written as "pad.A = axis:5:-", which gen_load_ini
      // turns back into the same three values.
      const PadBind &pad = s_pad[p][b];
      keys.push_back(std::string("pad.") + kGenKeyName[b]);
      if (pad.kind == 1)
        snprintf(text, sizeof(text), "pad.%s = button:%d", kGenKeyName[b], pad.code);
      else if (pad.kind == 2)
        snprintf(text, sizeof(text), "pad.%s = axis:%d:%c", kGenKeyName[b], pad.code, pad.sign < 0 ? '-' : '+');
      else
        snprintf(text, sizeof(text), "pad.%s = none", kGenKeyName[b]);
      fresh.push_back(text);
    }

    // lines.size() stands for "no such section".
    size_t head = lines.size();
    for (size_t i = 0; i < lines.size() && head == lines.size(); i++)
      if (starts_after_blanks(lines[i], header)) head = i;
    if (head == lines.size()) {
      // Puts one empty line between existing text and the new section, unless the file is empty or
      // already ends with an empty line.
      if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
      lines.emplace_back(header);
      lines.insert(lines.end(), fresh.begin(), fresh.end());
    } else {
      // The section runs up to the next line that opens with a bracket, or to the end of the file.
      size_t end = head + 1;
      while (end < lines.size() && !starts_after_blanks(lines[end], "[")) end++;
      for (size_t k = 0; k < fresh.size(); k++) {
        size_t at = end;
        for (size_t i = head + 1; i < end && at == end; i++)
          if (starts_with_key(lines[i], keys[k])) at = i;
        if (at < end) {
          lines[at] = fresh[k];
          continue;
        }
        // With the header at 0, one key line at 1 and an empty line at 2, the new line goes in at
        // 2, so the gap before the next section stays. Searching again for each missing entry
        // keeps them in the order of the list.
        size_t insert_at = head + 1;
        for (size_t i = head + 1; i < end; i++)
          if (!is_blank(lines[i])) insert_at = i + 1;
        lines.insert(lines.begin() + (std::ptrdiff_t)insert_at, fresh[k]);
        // The insertion pushed the section's end down by one; without this step the last line
        // would fall outside later searches.
        end++;
      }
    }
    std::string out;
    for (const std::string &l : lines) {
      out += l;
      out += '\n';
    }
    bind_file_replace(kTag, path, out);
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "%s out of memory; %s is left as it is\n", kTag, path);
  }
}

void ensure_loaded(const char *path) {
  if (!s_init) kui_genesis_binds_init(path);
}

}  // namespace

// The store counts as loaded even when the file is missing, so later calls do not try it again
// until kui_genesis_binds_state_reset.
void kui_genesis_binds_init(const char *path) {
  for (int p = 0; p < kGenesisPlayers; p++) default_player(p);
  gen_load_ini(path);
  s_init = true;
}

int kui_genesis_binds_get_key(const char *path, int player, int button) {
  ensure_loaded(path);
  return in_range(player, button) ? s_key[player][button] : 0;
}

void kui_genesis_binds_get_pad(const char *path, int player, int button, int *kind, int *code, int *sign) {
  ensure_loaded(path);
  // Out of range reads as an unbound entry; each output pointer may be null on its own.
  const PadBind pad = in_range(player, button) ? s_pad[player][button] : PadBind{0, 0, 0};
  if (kind) *kind = pad.kind;
  if (code) *code = pad.code;
  if (sign) *sign = pad.sign;
}

// The scancode is stored as given, and other buttons holding the same key keep it.
void kui_genesis_binds_set_key(const char *path, int player, int button, int scancode) {
  ensure_loaded(path);
  if (!in_range(player, button)) return;
  s_key[player][button] = scancode;
  gen_write_player(path, player);
}

void kui_genesis_binds_set_pad(const char *path, int player, int button, int kind, int code, int sign) {
  ensure_loaded(path);
  if (!in_range(player, button)) return;
  // The sign is brought to what the file can express: for an axis 0 becomes +1 and -7 becomes -1,
  // for other kinds it is 0.
  s_pad[player][button] = {kind, code, kind == 2 ? (sign < 0 ? -1 : 1) : 0};
  gen_write_player(path, player);
}

// The default pad entries come back together with the keys; the other players' entries stay as
// they are.
void kui_genesis_binds_reset(const char *path, int player) {
  ensure_loaded(path);
  if (player < 0 || player >= kGenesisPlayers) return;
  default_player(player);
  gen_write_player(path, player);
}

// Clearing s_init makes the next call load again, from the path that call brings.
void kui_genesis_binds_state_reset() {
  memset(s_key, 0, sizeof(s_key));
  memset(s_pad, 0, sizeof(s_pad));
  s_init = false;
}
