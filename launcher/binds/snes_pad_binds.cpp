/*
 * Keeps the SNES gamepad layouts in the launcher's config file and supplies the SNES description
 * for the newer binding store. The live layout of each player is one comma-separated line in
 * [GamepadMap]; a remembered pad has its own [Controller.<guid>] section. Applying a profile
 * copies its line into the live map and then rebuilds the labels from the file, while saving
 * copies the live map back into the profile. Functions taking p count players from 0, those taking
 * player count from 1. The last part holds the spec and translates the old tokens into SDL input
 * names.
 */
#include "launcher/binds/snes_pad_binds.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds/launcher_bind_files.h"
#include "launcher/binds/launcher_controller_options.h"
#include "launcher/model/launcher_ini.h"

// Rows are in config-file order, which is not the order of the buttons on screen;
// kSnesUiToGamepadConfig converts. The sequence matches kSnesPadDefaults in another spelling: row
// 6 is "B" here and "b" there, row 10 "Lb" and "leftshoulder".
const char *const kSnesGamepadDefaultControls[kSnesControls] = {
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb",
};

namespace {

// Tokens of the SDL game-controller buttons 0 to 14.
constexpr const char *kButtonTokens[15] = {"A",  "B",     "X",      "Y",      "Back",     "Guide",    "Start",
                                           "L3", "R3",    "Lb",     "Rb",     "DpadUp",   "DpadDown", "DpadLeft",
                                           "DpadRight"};
constexpr int kAxisTriggerLeft = 4;
constexpr int kAxisTriggerRight = 5;

// Comparing lengths first keeps the index inside b. The casts matter because tolower is undefined
// for negative char values, which non-ASCII text can produce.
bool equal_ci(const std::string &a, const char *b) {
  if (a.size() != strlen(b)) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) return false;
  return true;
}

// The two ends have separate character sets, so a caller can strip a trailing carriage return
// without treating it as leading blank. Text made up only of strippable characters gives an empty
// string.
std::string trim(const std::string &s, const char *front, const char *back) {
  const size_t a = s.find_first_not_of(front);
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(back);
  return b == std::string::npos || b < a ? "" : s.substr(a, b - a + 1);
}

// The line must start with "[": on an empty line substr(1) would throw. For "[GamepadMap] x" the
// bracket is at 11, so 10 characters from position 1 are taken. Without a closing bracket the rest
// of the line is the name.
std::string section_name(const std::string &line) {
  const size_t close = line.find(']');
  return line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

const char *controls_key(int p) { return p == 1 ? "ControlsP2" : "Controls"; }

// Stops at a whole token once the text would pass 767 characters, the room in the callers'
// 768-byte buffers, so no half token reaches the file. Rows dropped this way read back as
// defaults, because the reader fills those in first.
void join_list(const char list[kSnesControls][kSnesTokenSize], char *out, size_t size) {
  std::string text = list[0];
  for (int i = 1; i < kSnesControls; i++) {
    const std::string next = text + ", " + list[i];
    if (next.size() > 767) break;
    text = next;
  }
  lm_copy_text(out, size, text.c_str());
}

// A GUID names a section: no brackets or line breaks may reach the header.
bool usable_guid(const char *guid) { return guid && *guid && !strpbrk(guid, "[]\r\n"); }

const char *guid_of(const LauncherModel *m, int p) { return m->settings.pad_guid[p]; }

// Gate for the profile functions below: it needs the SNES profile, a player of 1 or 2, and a GUID
// that can stand in a section header. Once it passes, player - 1 is a valid index.
bool snes_player(const LauncherModel *m, int player) {
  return m && launcher_profile_is(m->profile, "snes") && (player == 1 || player == 2) &&
         usable_guid(guid_of(m, player - 1));
}

// The prefix takes 11 of the 95 usable characters, leaving 84 for the GUID. Reads and writes both
// build the name here, so a longer GUID is cut the same way for both.
void profile_section(const char *guid, char out[96]) { snprintf(out, 96, "Controller.%s", guid); }

// Free text for a settings line: line breaks become blanks.
std::string one_line(const char *text) {
  std::string s = text ? text : "";
  for (char &c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

void write_profile_key(const char *guid, const char *key, const char *value) {
  char section[96];
  profile_section(guid, section);
  launcher_ini_kv_write(launcher_binds_config_path(), section, key, value);
}

}  // namespace

// Fills rows from the left and leaves rows beyond the end of the text as they were, so the caller
// must set the list up first. "A, B," sets row 0 to "A", row 1 to "B" and row 2 to empty; row 3
// onwards is untouched. Anything from "#" on is ignored.
void snes_gamepad_parse_list(const char *value, char list[kSnesControls][kSnesTokenSize]) {
  std::string text = value ? value : "";
  text = text.substr(0, text.find('#'));
  size_t start = 0;
  // The "<=" lets a trailing comma produce one last empty item. After the final item start is size
  // + 1, which ends the loop.
  for (int pos = 0; pos < kSnesControls && start <= text.size(); pos++) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = trim(text.substr(start, comma - start), " \t", " \t\r");
    lm_copy_text(list[pos], kSnesTokenSize, item.c_str());
    start = comma + 1;
  }
}

// The list is usable whatever the result: it holds the defaults until a stored line overrides
// them. The return value tells whether such a line was found; the first match wins.
bool snes_gamepad_find_config_order(int p, char list[kSnesControls][kSnesTokenSize]) {
  for (int i = 0; i < kSnesControls; i++) lm_copy_text(list[i], kSnesTokenSize, kSnesGamepadDefaultControls[i]);
  std::vector<std::string> lines;
  if (!launcher_binds_read_lines(launcher_binds_config_path(), &lines)) return false;
  bool active = false;
  for (const std::string &line : lines) {
    // Blank lines need no test of their own, since line[0] of an empty std::string is a null
    // character.
    if (line[0] == '#') continue;
    if (line[0] == '[') {
      active = equal_ci(section_name(line), "GamepadMap");
      continue;
    }
    const size_t eq = line.find('=');
    if (!active || eq == std::string::npos) continue;
    if (!equal_ci(trim(line.substr(0, eq), "", " \t"), controls_key(p))) continue;
    snes_gamepad_parse_list(line.c_str() + eq + 1, list);
    return true;
  }
  return false;
}

void snes_gamepad_read_config_order(int p, char list[kSnesControls][kSnesTokenSize]) {
  snes_gamepad_find_config_order(p, list);
}

void snes_gamepad_write_config_order(int p, const char list[kSnesControls][kSnesTokenSize]) {
  char text[768];
  join_list(list, text, sizeof(text));
  launcher_ini_kv_write(launcher_binds_config_path(), "GamepadMap", controls_key(p), text);
}

// Changes the file only. Labels already in the model stay as they are until snes_gamepad_labels is
// called.
void snes_gamepad_reset_player(int p) {
  char list[kSnesControls][kSnesTokenSize];
  for (int i = 0; i < kSnesControls; i++) lm_copy_text(list[i], kSnesTokenSize, kSnesGamepadDefaultControls[i]);
  snes_gamepad_write_config_order(p, list);
}

// Kind 0 unbinds, 1 takes a button and 2 an axis. Input that has no token returns before anything
// is written, so a refused binding leaves both file and label alone. Button 9 is stored as "Lb"
// and shown as "L1".
void snes_gamepad_set_button(LauncherModel *m, int p, int button, int kind, int input, int direction) {
  if (!m || button < 0 || button >= kSnesControls) return;
  const int row = p == 1 ? 1 : 0;
  const char *token = "";
  if (kind == 1) {
    if (input < 0 || input >= 15) return;
    token = kButtonTokens[input];
  } else if (kind == 2) {
    // Of the axes only the two triggers have tokens, and they are accepted only when pressed, not
    // in the negative direction. Stick movement is therefore refused.
    if (direction < 0 || (input != kAxisTriggerLeft && input != kAxisTriggerRight)) return;
    token = input == kAxisTriggerLeft ? "L2" : "R2";
  } else if (kind != 0) {
    return;
  }
  // One line holds all the controls, so the whole list is read, one row replaced, and the list
  // written back. Writing without the read would lose the player's other bindings.
  char list[kSnesControls][kSnesTokenSize];
  snes_gamepad_read_config_order(p, list);
  lm_copy_text(list[kSnesUiToGamepadConfig[button]], kSnesTokenSize, token);
  snes_gamepad_write_config_order(p, list);
  if (kind == 0)
    lm_copy_text(m->pad_labels[row][button], kLauncherLabelSize, "(unbound)");
  else
    snes_gamepad_label(token, m->pad_labels[row][button]);
}

// Aliases share a label: "L1" and "Lb" both show as "L1". A token not in the table, such as "A",
// is shown as it stands. The buffer must have room for kLauncherLabelSize bytes.
void snes_gamepad_label(const char *token, char out[32]) {
  static const struct {
    const char *token, *label;
  } kLabels[] = {
      {"L1", "L1"},          {"Lb", "L1"},           {"R1", "R1"},           {"Rb", "R1"},
      {"L2", "L2"},          {"R2", "R2"},           {"L3", "L3"},           {"R3", "R3"},
      {"Back", "Back"},      {"Guide", "Guide"},     {"Start", "Start"},     {"DpadUp", "D-Pad Up"},
      {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"}, {"DpadRight", "D-Pad Right"},
  };
  const std::string t = token ? token : "";
  for (const auto &l : kLabels) {
    if (equal_ci(t, l.token)) {
      lm_copy_text(out, kLauncherLabelSize, l.label);
      return;
    }
  }
  lm_copy_text(out, kLauncherLabelSize, t.c_str());
}

// Rebuilds a player's labels from the file, so call it after the map has been written. Here p
// indexes the model directly and must be a valid row; it is not normalised as in
// snes_gamepad_set_button.
void snes_gamepad_labels(LauncherModel *m, int p) {
  char list[kSnesControls][kSnesTokenSize];
  snes_gamepad_read_config_order(p, list);
  for (int b = 0; b < kSnesControls; b++) {
    char token[kSnesTokenSize];
    lm_copy_text(token, sizeof(token), list[kSnesUiToGamepadConfig[b]]);
    if (token[0])
      snes_gamepad_label(token, m->pad_labels[p][b]);
    else
      lm_copy_text(m->pad_labels[p][b], kLauncherLabelSize, "(unbound)");
  }
}

// Returns 1 only for a non-empty value, so a blanked key counts the same as a missing one. The
// output is cleared first and stays empty on failure. The search ends at the first matching key,
// even if its value is empty. Unlike the map line, a value is not cut at "#", so a pad name may
// contain one.
int snes_profile_get(const char *guid, const char *key, char *out, size_t out_size) {
  if (out && out_size) out[0] = 0;
  if (!guid || !*guid || !key || !out || out_size == 0) return 0;
  char section[96];
  profile_section(guid, section);
  std::vector<std::string> lines;
  if (!launcher_binds_read_lines(launcher_binds_config_path(), &lines)) return 0;
  bool active = false;
  for (const std::string &line : lines) {
    if (line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      active = equal_ci(section_name(line), section);
      continue;
    }
    const size_t eq = line.find('=');
    if (!active || eq == std::string::npos) continue;
    if (!equal_ci(trim(line.substr(0, eq), " \t", " \t"), key)) continue;
    const std::string value = trim(line.substr(eq + 1), " \t", " \t\r");
    lm_copy_text(out, out_size, value.c_str());
    return out[0] ? 1 : 0;
  }
  return 0;
}

void launcher_binds_apply_snes_pad_profile(LauncherModel *m, int player) {
  if (!snes_player(m, player)) return;
  const int p = player - 1;
  const char *guid = guid_of(m, p);
  char value[768];
  // A profile without a stored layout leaves the player's current map in place.
  if (snes_profile_get(guid, "Controls", value, sizeof(value)))
    launcher_ini_kv_write(launcher_binds_config_path(), "GamepadMap", controls_key(p), value);
  char dz[16];
  // The default of 10 is set first and replaced only by a stored value, clamped to 0 to 100: "150"
  // gives 100. Text that is not a number gives 0, because strtol returns 0 for it.
  m->settings.deadzone[p] = 10;
  if (snes_profile_get(guid, "Deadzone", dz, sizeof(dz))) {
    const long v = strtol(dz, nullptr, 10);
    m->settings.deadzone[p] = v < 0 ? 0 : (v > 100 ? 100 : (int)v);
  }
  char name[64];
  if (snes_profile_get(guid, "Name", name, sizeof(name))) lm_copy_text(m->pad_names[p], sizeof(m->pad_names[p]), name);
  // Has to come last: the labels are read back from the [GamepadMap] line written above.
  snes_gamepad_labels(m, p);
}

// The layout comes from the config file, not from the labels in the model, so bindings must
// already be written there. The dead zone and name come from the model.
void launcher_binds_save_snes_gamepad(LauncherModel *m, int player) {
  if (!snes_player(m, player)) return;
  const int p = player - 1;
  const char *guid = guid_of(m, p);
  char list[kSnesControls][kSnesTokenSize];
  snes_gamepad_read_config_order(p, list);
  char text[768];
  join_list(list, text, sizeof(text));
  write_profile_key(guid, "Controls", text);
  const int dz = m->settings.deadzone[p] < 0 ? 0 : (m->settings.deadzone[p] > 100 ? 100 : m->settings.deadzone[p]);
  snprintf(text, sizeof(text), "%d", dz);
  write_profile_key(guid, "Deadzone", text);
  // An empty name is not written, so a name stored earlier survives. The temporary string lives
  // until the call has returned, which keeps the pointer valid.
  if (m->pad_names[p][0]) write_profile_key(guid, "Name", one_line(m->pad_names[p]).c_str());
}

// The cleaned name goes to both the file and the model, so the two agree. NameCustom is set only
// here; saving a profile does not touch it.
void launcher_binds_rename_snes_gamepad(LauncherModel *m, int player, const char *name) {
  if (!snes_player(m, player) || !name || !*name) return;
  const int p = player - 1;
  const std::string clean = one_line(name);
  write_profile_key(guid_of(m, p), "Name", clean.c_str());
  write_profile_key(guid_of(m, p), "NameCustom", "1");
  lm_copy_text(m->pad_names[p], sizeof(m->pad_names[p]), clean.c_str());
}

// Overwrites the four profile keys in place. The player's live [GamepadMap] line and the names and
// labels in the model are left as they are.
void launcher_binds_delete_snes_gamepad(LauncherModel *m, int player) {
  if (!snes_player(m, player)) return;
  const char *guid = guid_of(m, player - 1);
  write_profile_key(guid, "Controls", "");
  write_profile_key(guid, "Name", "");
  write_profile_key(guid, "NameCustom", "0");
  write_profile_key(guid, "Deadzone", "");
}

// A layout or a name is enough; a section holding only a dead zone does not count. Only whether
// the value is empty matters, so 64 bytes will do even for a long layout.
int launcher_binds_snes_profile_exists(LauncherModel *m, int player) {
  if (!snes_player(m, player)) return 0;
  char value[64];
  const char *guid = guid_of(m, player - 1);
  return (snes_profile_get(guid, "Controls", value, sizeof(value)) || snes_profile_get(guid, "Name", value, sizeof(value)))
             ? 1
             : 0;
}

// Works in two passes: players with source 2 but no pad are first given a connected one, then each
// player with a pad gets a display name. The second pass also runs when pads is null, using stored
// names alone.
void launcher_binds_hydrate_snes_pad_names(LauncherModel *m, const ConnectedPad *pads, int count) {
  if (!m || !launcher_profile_is(m->profile, "snes")) return;
  HostSettings &s = m->settings;
  if (pads) {
    for (int p = 0; p < 2; p++) {
      if (s.source[p] != 2 || s.pad_guid[p][0] || count <= 0) continue;
      const int other = 1 - p;
      // Pads are told apart by GUID alone, so one with the same GUID as the other player's pad is
      // passed over. Player 0 is served first and so gets the first free pad.
      const char *taken = s.source[other] == 2 ? s.pad_guid[other] : "";
      for (int i = 0; i < count; i++) {
        const ConnectedPad &pad = pads[i];
        if (!pad.guid[0] || (taken[0] && strcmp(pad.guid, taken) == 0)) continue;
        launcher_model_set_source(m, p, 2, pad.instance_id, pad.name, pad.guid);
        // The profile function counts players from 1, hence p + 1.
        launcher_binds_apply_snes_pad_profile(m, p + 1);
        break;
      }
    }
  }
  for (int p = 0; p < 2; p++) {
    if (s.source[p] != 2 || !s.pad_guid[p][0]) continue;
    char name[64];
    // A name stored in the profile wins over the one the device reports, so a renamed pad keeps
    // its name when it is connected again.
    if (usable_guid(s.pad_guid[p]) && snes_profile_get(s.pad_guid[p], "Name", name, sizeof(name))) {
      lm_copy_text(m->pad_names[p], sizeof(m->pad_names[p]), name);
      continue;
    }
    for (int i = 0; pads && i < count; i++) {
      if (strcmp(pads[i].guid, s.pad_guid[p]) != 0) continue;
      lm_copy_text(m->pad_names[p], sizeof(m->pad_names[p]), pads[i].name);
      m->pad_instance[p] = pads[i].instance_id;
      break;
    }
  }
}

namespace {

// Same positions as kSnesPadDefaults: entry 6 is "a" here and "b" there. The two tables must be
// changed together.
constexpr const char *kSnesPadKeyName[12] = {"up", "down", "left", "right", "select", "start",
                                             "a",  "b",    "x",    "y",     "l",      "r"};
// Face buttons by position: the SNES A (right) is the controller's right
// face button, B (bottom) its bottom one, X (top) its top one, Y its left.
constexpr const char *kSnesPadDefaults[12] = {"dpup", "dpdown", "dpleft", "dpright", "back", "start",
                                              "b",    "a",      "y",      "x",       "leftshoulder", "rightshoulder"};

constexpr const char kSnesSeed[] =
    "; quellforge input mapping. A SNES button is active when any listed\n"
    "; source is pressed. Per-device overrides live in [mapping.<guid>],\n"
    "; keyed by SDL joystick GUID so each controller keeps its own layout.\n"
    "; [gamepads] lists previously used pads (guid = display name).\n"
    "\n";

struct LegacyToken {
  const char *token;
  const char *name;
};

// Tokens must be in lower case, because the lookup lowers its input and then compares exactly. Two
// spellings may lead to one input: "l1" and "lb" both give "leftshoulder".
constexpr LegacyToken kLegacyToken[19] = {
    {"dpadup", "dpup"},   {"dpaddown", "dpdown"}, {"dpadleft", "dpleft"},     {"dpadright", "dpright"},
    {"a", "a"},           {"b", "b"},             {"x", "x"},                 {"y", "y"},
    {"back", "back"},     {"start", "start"},     {"guide", "guide"},         {"l1", "leftshoulder"},
    {"lb", "leftshoulder"}, {"r1", "rightshoulder"}, {"rb", "rightshoulder"}, {"l2", "lefttrigger"},
    {"r2", "righttrigger"}, {"l3", "leftstick"},  {"r3", "rightstick"},
};

}  // namespace

// Twelve buttons, the first four being the directions, with a 10 percent dead zone. A key width of
// 0 asks for automatic columns, and the null probe list names no key prefixes to look for in an
// existing file.
const PadBindSpec kSnesPadSpec = {kSnesPadKeyName, kSnesPadDefaults, 12, 4, 10, 0, kSnesSeed, nullptr, 0};

// The parameter is unsigned so that one comparison covers both ends: a negative int converts to a
// huge value and gives -1.
int kui_snes_pad_binds_index_from_ui(unsigned display_index) {
  return display_index < (unsigned)kSnesControls ? kUiToStore[display_index] : -1;
}

// Turns an old config token into an SDL input name regardless of case: "DpadUp" gives "dpup".
// Null, empty, overlong and unknown tokens give null. The result points to a string literal, so
// the caller must not free it.
const char *kui_snes_pad_binds_legacy_token(const char *token) {
  // 23 characters and the terminator just fill the buffer below. The longest token in the table
  // has 9, so no valid one is turned away.
  if (!token || !*token || strlen(token) > 23) return nullptr;
  char lower[24];
  size_t n = 0;
  for (; token[n]; n++) lower[n] = (char)tolower((unsigned char)token[n]);
  lower[n] = 0;
  for (const LegacyToken &t : kLegacyToken)
    if (strcmp(lower, t.token) == 0) return t.name;
  return nullptr;
}
