/*
 * Keeps one in-memory table of Nintendo 64 bindings, by device, input and slot, and mirrors it in
 * a text file. The first get, set or reset loads the file over the built-in defaults; later calls
 * work on the table. Each set or device reset then rewrites the whole file from it. Labels are
 * made from a type and code alone and do not touch the table. The path passed in after loading
 * matters only for saving, until the table is initialised again or its state is reset.
 */
#include "launcher/binds/n64_binds.h"

#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "launcher/binds/bind_file.h"

namespace {

// Prefix of the messages printed when the file cannot be saved.
constexpr const char kTag[] = "[n64_binds]";

struct Binding {
  int type;
  int code;
};

constexpr Binding kUnbound = {kN64None, -1};

// The position here is the input number used by the default tables and by s_binds. The spellings
// are matched exactly, case included, when the file is read.
constexpr const char *kN64InputKey[kN64Inputs] = {
    "A",          "B",        "Z",      "START",  "DPAD_UP",  "DPAD_DOWN",  "DPAD_LEFT",  "DPAD_RIGHT",  "L",
    "R",          "C_UP",     "C_DOWN", "C_LEFT", "C_RIGHT",  "STICK_UP",   "STICK_DOWN", "STICK_LEFT",  "STICK_RIGHT",
};

constexpr const char *kDeviceName[2] = {"kb", "pad"};

// Rows follow kN64InputKey, columns are the two slots. Row 2, Z, therefore answers to both left
// shift and space.
constexpr Binding kN64DefaultsKb[kN64Inputs][2] = {
    {{kN64Key, SDL_SCANCODE_X}, kUnbound},
    {{kN64Key, SDL_SCANCODE_Z}, kUnbound},
    {{kN64Key, SDL_SCANCODE_LSHIFT}, {kN64Key, SDL_SCANCODE_SPACE}},
    {{kN64Key, SDL_SCANCODE_RETURN}, {kN64Key, SDL_SCANCODE_KP_ENTER}},
    {{kN64Key, SDL_SCANCODE_UP}, kUnbound},
    {{kN64Key, SDL_SCANCODE_DOWN}, kUnbound},
    {{kN64Key, SDL_SCANCODE_LEFT}, kUnbound},
    {{kN64Key, SDL_SCANCODE_RIGHT}, kUnbound},
    {{kN64Key, SDL_SCANCODE_Q}, kUnbound},
    {{kN64Key, SDL_SCANCODE_E}, kUnbound},
    {{kN64Key, SDL_SCANCODE_I}, kUnbound},
    {{kN64Key, SDL_SCANCODE_K}, kUnbound},
    {{kN64Key, SDL_SCANCODE_J}, kUnbound},
    {{kN64Key, SDL_SCANCODE_L}, kUnbound},
    {{kN64Key, SDL_SCANCODE_W}, kUnbound},
    {{kN64Key, SDL_SCANCODE_S}, kUnbound},
    {{kN64Key, SDL_SCANCODE_A}, kUnbound},
    {{kN64Key, SDL_SCANCODE_D}, kUnbound},
};

constexpr Binding kN64DefaultsPad[kN64Inputs][2] = {
    {{kN64Button, 0}, kUnbound},                       // A
    {{kN64Button, 1}, kUnbound},                       // B
    {{kN64AxisPlus, 4}, {kN64AxisPlus, 5}},            // Z: left and right trigger
    {{kN64Button, 6}, kUnbound},                       // START
    {{kN64Button, 11}, kUnbound},                      // D-pad
    {{kN64Button, 12}, kUnbound},
    {{kN64Button, 13}, kUnbound},
    {{kN64Button, 14}, kUnbound},
    {{kN64Button, 9}, kUnbound},                       // L, R: shoulders
    {{kN64Button, 10}, kUnbound},
    {{kN64AxisMinus, 3}, kUnbound},                    // C buttons: right stick
    {{kN64AxisPlus, 3}, kUnbound},
    {{kN64AxisMinus, 2}, kUnbound},
    {{kN64AxisPlus, 2}, kUnbound},
    {{kN64AxisMinus, 1}, kUnbound},                    // stick: left stick
    {{kN64AxisPlus, 1}, kUnbound},
    {{kN64AxisMinus, 0}, kUnbound},
    {{kN64AxisPlus, 0}, kUnbound},
};

// Indexed by binding type. Type 0 has no word of its own, so lookups start at 1, and reordering
// the entries would change what existing files mean.
constexpr const char *kFieldKind[8] = {nullptr, "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};

// The store, module globals by the names the design gives them, put back by
// kui_n64_binds_state_reset. A snapshot holds none of it: host-side.
Binding s_binds[2][kN64Inputs][2];
// False makes the next access load the file before it uses the table.
bool s_init = false;

// A null or empty path means input.cfg in the working directory.
const char *file_of(const char *path) { return (path && *path) ? path : "input.cfg"; }

bool in_range(int device, int input, int slot) {
  return device >= 0 && device <= 1 && input >= 0 && input < kN64Inputs && slot >= 0 && slot <= 1;
}

// The copied size is that of one device's part of the table, so both default tables must keep its
// shape.
void set_device_defaults(int device) {
  memcpy(s_binds[device], device == 0 ? kN64DefaultsKb : kN64DefaultsPad, sizeof(s_binds[device]));
}

// A whole decimal number (an optional minus and digits) that fits an int.
bool parse_int(const char *s, int *out) {
  bool negative = false;
  if (*s == '-') {
    negative = true;
    s++;
  }
  if (*s < '0' || *s > '9') return false;
  long long v = 0;
  for (; *s; s++) {
    if (*s < '0' || *s > '9') return false;
    v = v * 10 + (*s - '0');
    // Stops long digit runs before they overflow. One past INT_MAX is let through so that
    // -2147483648 parses; without the minus the range check below rejects it.
    if (v > (long long)INT_MAX + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  *out = (int)v;
  return true;
}

// Splits the line in place. "pad.Z.1=axis+:5" becomes device 1, input 2, slot 1 and the binding of
// type 3 with code 5. A line that does not parse is ignored and leaves the table as it was.
void parse_line(char *line) {
  char *eq = strchr(line, '=');
  if (!eq) return;
  *eq = 0;
  // Only the part before the equals sign is searched, since that sign is now a terminator. The
  // first and last dot must differ, or the slot is missing.
  char *first = strchr(line, '.');
  char *last = strrchr(line, '.');
  if (!first || first == last) return;
  *first = 0;
  *last = 0;
  int device = -1;
  for (int d = 0; d < 2; d++)
    if (!strcmp(line, kDeviceName[d])) device = d;
  int input = -1;
  for (int i = 0; i < kN64Inputs && input < 0; i++)
    if (!strcmp(first + 1, kN64InputKey[i])) input = i;
  int slot = -1;
  if (device < 0 || input < 0 || !parse_int(last + 1, &slot) || slot < 0 || slot > 1) return;
  const char *field = eq + 1;
  Binding b = kUnbound;
  if (strcmp(field, "none") != 0) {
    const char *colon = strchr(field, ':');
    if (!colon) return;
    const std::string kind(field, (size_t)(colon - field));
    int type = -1;
    for (int t = 1; t < 8 && type < 0; t++)
      if (kind == kFieldKind[t]) type = t;
    int code = 0;
    if (type < 0 || !parse_int(colon + 1, &code)) return;
    b = {type, code};
  }
  s_binds[device][input][slot] = b;
  // A slot 0 line clears the second slot, so a default there does not linger behind a binding from
  // the file. A slot 1 line must therefore come after its slot 0 line, the order save_file writes.
  if (slot == 0) s_binds[device][input][1] = kUnbound;
}

// Defaults go in first, so a missing or unreadable file leaves them standing and a partial file
// changes only the inputs it names.
void load_file(const char *path) {
  set_device_defaults(0);
  set_device_defaults(1);
  std::vector<std::string> lines;
  if (bind_file_read_lines(path, &lines) != BindFileState::kRead) return;
  for (std::string &text : lines) {
    char *buf = text.data();
    // Strips both line-end characters, since a carriage return left behind would make the code
    // fail to parse.
    size_t n = strlen(buf);
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n')) buf[--n] = 0;
    if (!buf[0] || buf[0] == '#') continue;
    // Running out of memory costs only the current line: parse_line stores its result last, so the
    // old binding stays whole.
    try {
      parse_line(buf);
    } catch (const std::bad_alloc &) {
    }
  }
}

void save_file(const char *path) {
  try {
    std::string old;
    // The old text is not used; the read only shows whether the file can be opened. An unreadable
    // one is reported and left alone instead of being replaced.
    if (bind_file_read(path, &old) == BindFileState::kUnreadable) {
      bind_file_report_unreadable(kTag, path);
      return;
    }
    std::string out =
        "# Fernhollow input bindings - managed by the launcher's\n"
        "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>\n"
        "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)\n"
        "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none\n";
    // The longest line, such as "pad.STICK_RIGHT.1=joyaxis+:-2147483648", takes 39 characters with
    // its newline.
    char line[96];
    for (int d = 0; d < 2; d++) {
      for (int i = 0; i < kN64Inputs; i++) {
        for (int s = 0; s < 2; s++) {
          const Binding &b = s_binds[d][i][s];
          if (b.type == kN64None) continue;
          if (b.type >= 1 && b.type <= 7)
            snprintf(line, sizeof(line), "%s.%s.%d=%s:%d\n", kDeviceName[d], kN64InputKey[i], s, kFieldKind[b.type],
                     b.code);
          else
            snprintf(line, sizeof(line), "%s.%s.%d=none\n", kDeviceName[d], kN64InputKey[i], s);
          out += line;
        }
      }
    }
    bind_file_replace(kTag, path, out);
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "%s out of memory; %s is left as it is\n", kTag, path);
  }
}

void ensure_loaded(const char *path) {
  if (!s_init) kui_n64_binds_init(path);
}

}  // namespace

// Reads the file even if the table is already loaded, replacing what is in memory.
void kui_n64_binds_init(const char *path) {
  load_file(file_of(path));
  s_init = true;
}

void kui_n64_binds_get(const char *path, int device, int input, int slot, int *type, int *code) {
  // The outputs are set to unbound before the range check, so a bad index still gives the caller
  // defined values. Either pointer may be null.
  if (type) *type = kN64None;
  if (code) *code = -1;
  if (!in_range(device, input, slot)) return;
  ensure_loaded(path);
  if (type) *type = s_binds[device][input][slot].type;
  if (code) *code = s_binds[device][input][slot].code;
}

void kui_n64_binds_set(const char *path, int device, int input, int slot, int type, int code) {
  if (!in_range(device, input, slot)) return;
  // Loading first matters because the save writes both devices in full; an unloaded table would
  // lose the file's other bindings.
  ensure_loaded(path);
  s_binds[device][input][slot] = {type, code};
  save_file(file_of(path));
}

void kui_n64_binds_reset_device(const char *path, int device) {
  if (device < 0 || device > 1) return;
  // The other device's bindings must be in memory before the file is rewritten, or resetting one
  // device would lose them.
  ensure_loaded(path);
  set_device_defaults(device);
  save_file(file_of(path));
}

void kui_n64_binds_label(int type, int code, char *out, size_t size) {
  if (!out || size == 0) return;
  static const char *const kButtons[15] = {"A",  "B",  "X",  "Y",        "Back",       "Guide",      "Start",
                                           "L3", "R3", "LB", "RB",       "D-Pad Up",   "D-Pad Down", "D-Pad Left",
                                           "D-Pad Right"};
  static const char *const kAxisPlus[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
  // Axes 4 and 5 are the triggers, which carry the same name in both directions.
  static const char *const kAxisMinus[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
  switch (type) {
    case kN64Key: {
      // Codes outside the scancode range are not passed to SDL; like keys without a name they show
      // as a number, such as "Key 600".
      const char *name = (code > 0 && code < SDL_NUM_SCANCODES) ? SDL_GetScancodeName((SDL_Scancode)code) : nullptr;
      if (name && *name)
        snprintf(out, size, "%s", name);
      else
        snprintf(out, size, "Key %d", code);
      break;
    }
    case kN64Button:
      snprintf(out, size, "%s", (code >= 0 && code < 15) ? kButtons[code] : "Button");
      break;
    case kN64AxisPlus:
      snprintf(out, size, "%s", (code >= 0 && code < 6) ? kAxisPlus[code] : "Axis+");
      break;
    case kN64AxisMinus:
      snprintf(out, size, "%s", (code >= 0 && code < 6) ? kAxisMinus[code] : "Axis-");
      break;
    case kN64JoyButton:
      snprintf(out, size, "Btn %d", code);
      break;
    case kN64JoyAxisPlus:
      snprintf(out, size, "Axis %d+", code);
      break;
    case kN64JoyAxisMinus:
      snprintf(out, size, "Axis %d-", code);
      break;
    default:
      snprintf(out, size, "\xE2\x80\x94");
      break;
  }
}

// Clearing the flag is what makes the next access load again; the zeroed table is not meant to be
// read before that.
void kui_n64_binds_state_reset() {
  memset(s_binds, 0, sizeof(s_binds));
  s_init = false;
}
