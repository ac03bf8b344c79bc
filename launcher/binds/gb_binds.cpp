/*
 * Holds the Game Boy key table in memory and mirrors it to a shared preferences file. The first
 * get, accepted set or reset loads it: defaults, then the file's lines over them, then a pass that
 * removes duplicate keys. Later gets answer from memory and ignore their path. An accepted set or
 * a reset, when given a path, reads the file again and rewrites it with all sixteen entries,
 * keeping the lines it does not own.
 */
#include "launcher/binds/gb_binds.h"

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

constexpr const char kTag[] = "[gb_binds]";

constexpr const char *kGbActionName[kGbButtons] = {"up", "down", "left", "right", "a", "b", "start", "select"};

// No key occurs twice here; repair_duplicates relies on that to find a slot that may keep a shared
// key. Zero is an empty slot.
constexpr int kGbDefaults[kGbButtons][2] = {
    {SDL_SCANCODE_UP, SDL_SCANCODE_W},   {SDL_SCANCODE_DOWN, SDL_SCANCODE_S},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_A}, {SDL_SCANCODE_RIGHT, SDL_SCANCODE_D},
    {SDL_SCANCODE_Z, SDL_SCANCODE_J},    {SDL_SCANCODE_X, SDL_SCANCODE_K},
    {SDL_SCANCODE_RETURN, 0},            {SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_RSHIFT},
};

// The store, module globals by the names the design gives them, put back by
// kui_gb_binds_state_reset. A snapshot holds none of it: host-side.
int s_gb_binds[kGbButtons][2];
bool s_gb_binds_init = false;

bool blank(char c) { return c == ' ' || c == '\t'; }

// Button 4, slot 1 becomes "keyboard.a.1". Reader and writer both take their names from here, so
// they agree.
std::string key_of(int button, int slot) {
  char key[32];
  snprintf(key, sizeof(key), "keyboard.%s.%d", kGbActionName[button], slot);
  return key;
}

int number_of(const char *s) {
  errno = 0;
  const long long v = strtoll(s, nullptr, 10);
  return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : (int)v);
}

void gb_load_prefs(const char *path) {
  std::vector<std::string> lines;
  if (bind_file_read_lines(path, &lines) != BindFileState::kRead) return;
  for (std::string &text : lines) {
    char *line = text.data();
    while (blank(*line)) line++;
    if (*line == '#' || *line == ';') continue;
    char *eq = strchr(line, '=');
    if (!eq) continue;
    *eq = 0;
    size_t k = strlen(line);
    while (k > 0 && blank(line[k - 1])) line[--k] = 0;
    char *value = eq + 1;
    while (blank(*value)) value++;
    size_t v = strlen(value);
    while (v > 0 && (blank(value[v - 1]) || value[v - 1] == '\r' || value[v - 1] == '\n')) value[--v] = 0;
    for (int b = 0; b < kGbButtons; b++) {
      for (int s = 0; s < 2; s++) {
        if (key_of(b, s) != line) continue;
        // "key:" without digits reads as 0, an empty slot. A value of neither form leaves the slot
        // as it was, normally at its default.
        if (!strncmp(value, "key:", 4))
          s_gb_binds[b][s] = number_of(value + 4);
        else if (!strcmp(value, "none"))
          s_gb_binds[b][s] = 0;
      }
    }
  }
}

// A key in two or more slots stays in the first of them whose default is
// another key; the others are unbound.
void repair_duplicates() {
  int *slots = &s_gb_binds[0][0];
  const int *defaults = &kGbDefaults[0][0];
  constexpr int kSlots = kGbButtons * 2;
  for (int i = 0; i < kSlots; i++) {
    const int key = slots[i];
    if (!key) continue;
    bool shared = false;
    for (int j = i + 1; j < kSlots && !shared; j++) shared = slots[j] == key;
    if (!shared) continue;
    // If the file puts Z on up slot 0 while a slot 0 still has its default Z, up keeps the key,
    // because its own default is the Up arrow, and a slot 0 becomes empty. A key chosen in the
    // file thus beats a default.
    int keeper = -1;
    for (int j = i; j < kSlots && keeper < 0; j++)
      if (slots[j] == key && defaults[j] != key) keeper = j;
    for (int j = i; j < kSlots; j++)
      if (slots[j] == key && j != keeper) slots[j] = 0;
  }
}

// The equals sign must follow the name, so a longer name with the same beginning does not match,
// nor does a line commented out with "#".
bool line_has_key(const std::string &line, const std::string &key) {
  size_t p = 0;
  while (p < line.size() && blank(line[p])) p++;
  if (line.compare(p, key.size(), key) != 0) return false;
  p += key.size();
  while (p < line.size() && blank(line[p])) p++;
  return p < line.size() && line[p] == '=';
}

// Replaces the sixteen keys' lines where they stand (appending missing ones);
// every other line of the preferences stays as it is.
void gb_write_prefs(const char *path) {
  if (!path || !*path) return;
  try {
    std::vector<std::string> lines;
    // A missing file passes this test with no lines, and the write below then creates it from the
    // sixteen entries alone.
    if (bind_file_read_lines(path, &lines) == BindFileState::kUnreadable) {
      bind_file_report_unreadable(kTag, path);
      return;
    }
    for (int b = 0; b < kGbButtons; b++) {
      for (int s = 0; s < 2; s++) {
        const std::string key = key_of(b, s);
        char text[64];
        if (s_gb_binds[b][s])
          snprintf(text, sizeof(text), "%s=key:%d", key.c_str(), s_gb_binds[b][s]);
        else
          snprintf(text, sizeof(text), "%s=none", key.c_str());
        // Every line of the key takes the new text: the reader keeps the
        // last one it meets, so a stale copy below the first would win.
        bool replaced = false;
        for (std::string &l : lines) {
          if (!line_has_key(l, key)) continue;
          l = text;
          replaced = true;
        }
        if (!replaced) lines.emplace_back(text);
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

void ensure_init(const char *path) {
  if (!s_gb_binds_init) kui_gb_binds_init(path);
}

bool slot_in_range(int button, int slot, int scancode) {
  return button >= 0 && button < kGbButtons && slot >= 0 && slot <= 1 && scancode >= 0 && scancode < 512;
}

}  // namespace

// The defaults go in first because the file may name only some slots. What the duplicate pass
// changes stays in memory until the next write.
void kui_gb_binds_init(const char *path) {
  memcpy(s_gb_binds, kGbDefaults, sizeof(s_gb_binds));
  if (path) gb_load_prefs(path);
  repair_duplicates();
  s_gb_binds_init = true;
}

int kui_gb_binds_get(const char *path, int button) { return kui_gb_binds_get_slot(path, button, 0); }

int kui_gb_binds_get_slot(const char *path, int button, int slot) {
  ensure_init(path);
  return (button >= 0 && button < kGbButtons && slot >= 0 && slot <= 1) ? s_gb_binds[button][slot] : 0;
}

void kui_gb_binds_set(const char *path, int button, int scancode) { kui_gb_binds_set_slot(path, button, 0, scancode); }

void kui_gb_binds_set_slot(const char *path, int button, int slot, int scancode) {
  // Checked before loading, so a refused call neither reads nor writes the file.
  if (!slot_in_range(button, slot, scancode)) return;
  // Loading must come before the change: on an unloaded table the write would store zeros for the
  // other slots.
  ensure_init(path);
  // Takes the key away from its present slot: giving Z to up slot 0 empties a slot 0. Scancode 0
  // skips this, since it only clears the chosen slot.
  if (scancode)
    for (auto &b : s_gb_binds)
      for (int &s : b)
        if (s == scancode) s = 0;
  s_gb_binds[button][slot] = scancode;
  gb_write_prefs(path);
}

void kui_gb_binds_reset(const char *path) {
  ensure_init(path);
  memcpy(s_gb_binds, kGbDefaults, sizeof(s_gb_binds));
  gb_write_prefs(path);
}

// The zeros last only until the next get, accepted set or reset, which loads the table again from
// the path it is given.
void kui_gb_binds_state_reset() {
  memset(s_gb_binds, 0, sizeof(s_gb_binds));
  s_gb_binds_init = false;
}
