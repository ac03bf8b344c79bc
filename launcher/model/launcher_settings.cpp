/*
 * Reads the launcher's settings from an INI file and writes changed ones back. One table,
 * kSettings, drives both directions: a row ties a section and key to a byte offset in
 * HostSettings, a value type, a range and, where needed, a descriptor flag that must be set.
 * Loading lays the file's valid values over what the caller already put in the struct, so defaults
 * must be in place first. Saving compares the struct with a snapshot and writes only what differs.
 * Both do nothing unless the descriptor names the supported console.
 */
#include "launcher/model/launcher_settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/model/launcher_ini.h"
#include "platform/platform.h"

namespace {

// Negative, so it cannot be mistaken for a flag's offset, of which 0 is a valid one.
constexpr int64_t kAlways = -1;

#define HS(f) offsetof(HostSettings, f), sizeof(HostSettings::f)
#define GATE(f) (int64_t) offsetof(LauncherHostDescriptor, f)

}  // namespace

// The columns are section, key, offset, size, gate, type, smallest and largest value. Rows that
// are not strings must name int32_t fields, because int_field casts to that type. For a string the
// size includes the terminator and the range is unused. Per-player values are array elements:
// SourceP2 lies 4 bytes after SourceP1. kSettingsCount must equal the number of rows, since a
// surplus entry would be zero-filled and still visited.
const SettingSpec kSettings[kSettingsCount] = {
    {"Graphics", "WindowScale", HS(window_scale), kAlways, SETTING_INT, 1, 8},
    {"Graphics", "Fullscreen", HS(fullscreen), kAlways, SETTING_INT, 0, 2},
    {"Graphics", "IgnoreAspectRatio", HS(ignore_aspect_ratio), kAlways, SETTING_BOOL, 0, 1},
    {"Graphics", "LinearFiltering", HS(linear_filtering), kAlways, SETTING_BOOL, 0, 1},
    {"Graphics", "OutputMethod", HS(output_method), kAlways, SETTING_OUTPUT_METHOD, 0, 2},
    {"Graphics", "Shader", HS(shader), GATE(offers_shader_presets), SETTING_STRING, 0, 0},
    {"Graphics", "DisplayAspect", HS(display_aspect), GATE(offers_display_aspect), SETTING_DISPLAY_ASPECT, 0, 2},
    {"Graphics", "FrameBlend", HS(frame_blend), GATE(offers_frame_blend), SETTING_BOOL, 0, 1},
    {"Graphics", "VSync", HS(vsync), GATE(offers_vsync), SETTING_VSYNC, 1, 3},
    {"Graphics", "Renderer", HS(renderer), GATE(offers_renderer), SETTING_STRING, 0, 0},
    {"Sound", "EnableAudio", HS(enable_audio), kAlways, SETTING_BOOL, 0, 1},
    {"Sound", "AudioFreq", HS(audio_freq), kAlways, SETTING_INT, 8000, 96000},
    {"Sound", "Volume", HS(volume), kAlways, SETTING_INT, 0, 100},
    {"Sound", "Msu1Enabled", HS(msu1_enabled), GATE(offers_msu1), SETTING_BOOL, 0, 1},
    {"Sound", "Msu1Dir", HS(msu1_dir), GATE(offers_msu1), SETTING_STRING, 0, 0},
    {"General", "SkipLauncher", HS(skip_launcher), kAlways, SETTING_BOOL, 0, 1},
    {"General", "RunAhead", HS(run_ahead), GATE(offers_run_ahead), SETTING_INT, 0, 4},
    {"Rewind", "Enabled", HS(rewind_enabled), GATE(offers_rewind), SETTING_BOOL, 0, 1},
    {"Rewind", "Depth", HS(rewind_depth), GATE(offers_rewind), SETTING_INT, 1, 600},
    {"Rewind", "Interval", HS(rewind_interval), GATE(offers_rewind), SETTING_INT, 1, 60},
    {"Controller", "SourceP1", offsetof(HostSettings, source), sizeof(int32_t), kAlways, SETTING_INT, 0, 2},
    {"Controller", "SourceP2", offsetof(HostSettings, source) + 4, sizeof(int32_t), kAlways, SETTING_INT, 0, 2},
    {"GamepadMap", "Deadzone", offsetof(HostSettings, deadzone), sizeof(int32_t), kAlways, SETTING_INT, 0, 100},
    {"GamepadMap", "DeadzoneP2", offsetof(HostSettings, deadzone) + 4, sizeof(int32_t), kAlways, SETTING_INT, 0, 100},
    {"Controller", "GuidP1", offsetof(HostSettings, pad_guid), kHostSettingsGuidSize, kAlways, SETTING_STRING, 0, 0},
    {"Controller", "GuidP2", offsetof(HostSettings, pad_guid) + kHostSettingsGuidSize, kHostSettingsGuidSize, kAlways,
     SETTING_STRING, 0, 0},
};

#undef HS
#undef GATE

namespace {

constexpr size_t kLineBuffer = 2048;

// Texts equal without regard to case, through the C library's mapping.
int equal(const char *a, const char *b) {
  for (;; a++, b++) {
    // tolower is undefined for most negative values, hence the casts. A shorter text differs at
    // its terminator, so neither pointer runs on.
    if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return 0;
    if (!*a) return 1;
  }
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

char *trim(char *s) {
  while (is_space(*s)) s++;
  size_t n = strlen(s);
  while (n > 0 && is_space(s[n - 1])) s[--n] = 0;
  return s;
}

bool gate_open(const SettingSpec &row, const LauncherHostDescriptor *d) {
  if (row.gate < 0) return true;
  int32_t flag;
  memcpy(&flag, reinterpret_cast<const char *>(d) + row.gate, sizeof(flag));
  return flag != 0;
}

int32_t *int_field(HostSettings *s, const SettingSpec &row) {
  return reinterpret_cast<int32_t *>(reinterpret_cast<char *>(s) + row.field);
}
const int32_t *int_field(const HostSettings *s, const SettingSpec &row) {
  return reinterpret_cast<const int32_t *>(reinterpret_cast<const char *>(s) + row.field);
}
char *text_field(HostSettings *s, const SettingSpec &row) { return reinterpret_cast<char *>(s) + row.field; }
const char *text_field(const HostSettings *s, const SettingSpec &row) {
  return reinterpret_cast<const char *>(s) + row.field;
}

bool parse_int(const char *text, int32_t *out) {
  errno = 0;
  char *end = nullptr;
  const long v = strtol(text, &end, 10);
  // Rejects text without digits, trailing characters and overflow; the int32_t bounds matter where
  // long has 64 bits, as with 3000000000.
  if (end == text || *end != 0 || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *out = (int32_t)v;
  return true;
}

// The value of a named-value row, or false for text it does not know.
bool parse_value(const SettingSpec &row, const char *text, int32_t *out) {
  switch (row.type) {
    case SETTING_BOOL:
      if (equal(text, "true")) return *out = 1, true;
      if (equal(text, "false")) return *out = 0, true;
      // out may already hold a value outside the range when this returns false, so a caller must
      // use it only on true.
      return parse_int(text, out) && *out >= row.min && *out <= row.max;
    case SETTING_INT:
      return parse_int(text, out) && *out >= row.min && *out <= row.max;
    case SETTING_OUTPUT_METHOD:
      if (equal(text, "SDL")) return *out = 0, true;
      if (equal(text, "SDL-Software")) return *out = 1, true;
      if (equal(text, "OpenGL")) return *out = 2, true;
      return false;
    case SETTING_VSYNC:
      // The file and the struct use different numbers: "0" in the file is stored as 2, "1" as 1
      // and "adaptive" as 3; format_value turns them back.
      if (equal(text, "adaptive")) return *out = 3, true;
      if (equal(text, "0") || equal(text, "false")) return *out = 2, true;
      if (equal(text, "1") || equal(text, "true")) return *out = 1, true;
      return false;
    case SETTING_DISPLAY_ASPECT:
      if (equal(text, "4:3") || equal(text, "CRT") || equal(text, "0")) return *out = 0, true;
      if (equal(text, "8:7") || equal(text, "SquarePixels") || equal(text, "1")) return *out = 1, true;
      if (equal(text, "1:1") || equal(text, "SquareFrame") || equal(text, "2")) return *out = 2, true;
      return false;
    case SETTING_STRING:
      return false;
  }
  return false;
}

void apply_line(HostSettings *s, const LauncherHostDescriptor *d, const char *section, char *key, char *value) {
  for (const SettingSpec &row : kSettings) {
    if (!equal(row.section, section) || !equal(row.key, key) || !gate_open(row, d)) continue;
    if (row.type == SETTING_STRING) {
      const size_t n = strlen(value);
      // A string that does not fit with its terminator is ignored rather than cut. Unlike the
      // other types it keeps "#" and ";" as part of its text.
      if (n < row.size) memcpy(text_field(s, row), value, n + 1);
      return;
    }
    // Cuts a trailing comment, so "3 ; note" becomes "3 " and the second trim leaves "3".
    value[strcspn(value, "#;")] = 0;
    int32_t v;
    // An unknown or out-of-range value leaves the setting as it was.
    if (parse_value(row, trim(value), &v)) *int_field(s, row) = v;
    return;
  }
}

// v must lie in the row's range, because it indexes the name tables; launcher_settings_save checks
// this first.
void format_value(const SettingSpec &row, int32_t v, char *out, size_t size) {
  static const char *const kOutput[3] = {"SDL", "SDL-Software", "OpenGL"};
  static const char *const kAspect[3] = {"4:3", "8:7", "1:1"};
  switch (row.type) {
    case SETTING_OUTPUT_METHOD: snprintf(out, size, "%s", kOutput[v]); break;
    case SETTING_DISPLAY_ASPECT: snprintf(out, size, "%s", kAspect[v]); break;
    case SETTING_VSYNC: snprintf(out, size, "%s", v == 2 ? "0" : (v == 3 ? "adaptive" : "1")); break;
    default: snprintf(out, size, "%d", v); break;
  }
}

}  // namespace

int launcher_settings_supported(const LauncherHostDescriptor *d) {
  return d && d->console_name && equal(d->console_name, "SUPER NINTENDO") ? 1 : 0;
}

const char *launcher_settings_path(const LauncherHostDescriptor *d) {
  return (d && d->config_path && d->config_path[0]) ? d->config_path : "config.ini";
}

void launcher_settings_load(HostSettings *settings, const LauncherHostDescriptor *d) {
  if (!settings || !launcher_settings_supported(d)) return;
  FILE *f = plat_open_regular_file(launcher_settings_path(d), nullptr);
  if (!f) return;
  char line[kLineBuffer];
  char section[64] = "";
  bool skipping = false;  // inside a line too long for the buffer
  // Values are applied as lines are read, so the last valid one wins for a repeated key.
  while (fgets(line, sizeof(line), f)) {
    const size_t n = strlen(line);
    const bool complete = n > 0 && line[n - 1] == '\n';
    if (skipping) {
      // A line of 5000 characters arrives as pieces of 2047, 2047 and 906; only the last holds the
      // line feed and ends the skipping.
      skipping = !complete;
      continue;
    }
    if (!complete && n == sizeof(line) - 1) {
      // 2047 characters without their line feed: too long. The rest of the
      // line goes too, unless the file ends right here.
      skipping = true;
      continue;
    }
    char *t = trim(line);
    if (!*t || *t == '#' || *t == ';') continue;
    if (*t == '[') {
      char *close = strchr(t, ']');
      if (!close) {
        // A broken header ends the section, so the keys after it are dropped and not credited to
        // the section before.
        section[0] = 0;
        continue;
      }
      *close = 0;
      snprintf(section, sizeof(section), "%s", trim(t + 1));
      continue;
    }
    // Only the first "=" splits the line, so a value can contain more of them.
    char *eq = strchr(t, '=');
    if (!eq || !section[0]) continue;
    *eq = 0;
    apply_line(settings, d, section, trim(t), trim(eq + 1));
  }
  fclose(f);
}

void launcher_settings_save(const HostSettings *current, const HostSettings *snapshot, const LauncherHostDescriptor *d) {
  if (!current || !snapshot || !launcher_settings_supported(d)) return;
  const char *path = launcher_settings_path(d);
  for (const SettingSpec &row : kSettings) {
    if (!gate_open(row, d)) continue;
    if (row.type == SETTING_STRING) {
      const char *cur = text_field(current, row);
      const char *old = text_field(snapshot, row);
      if (!memchr(cur, 0, row.size) || !memchr(old, 0, row.size)) continue;
      // A line break inside the value would end its line in the file early and turn the rest into
      // another line.
      if (strcmp(cur, old) == 0 || strpbrk(cur, "\r\n")) continue;
      launcher_ini_kv_write(path, row.section, row.key, cur);
      continue;
    }
    const int32_t v = *int_field(current, row);
    // Besides keeping bad values out of the file, the range check guards the table lookups in
    // format_value.
    if (v == *int_field(snapshot, row) || v < row.min || v > row.max) continue;
    char text[32];
    format_value(row, v, text, sizeof(text));
    launcher_ini_kv_write(path, row.section, row.key, text);
  }
  // The input source goes out a second time as a true or false key: changing player 1 from 1 to 2
  // writes SourceP1 as 2 above and EnableGamepad1 as true here. The table has no row for these
  // keys, so loading ignores them.
  for (int p = 0; p < 2; p++) {
    if (current->source[p] == snapshot->source[p]) continue;
    launcher_ini_kv_write(path, "GamepadMap", p == 0 ? "EnableGamepad1" : "EnableGamepad2",
                          current->source[p] == 2 ? "true" : "false");
  }
}
