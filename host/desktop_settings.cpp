#include "host/desktop_settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/model/launcher_ini.h"
#include "services/host_paths.h"

// The unit's state, globals by the names the design gives them: the
// settings record and the two files' paths, put back by
// quellforge_settings_reset. A snapshot holds none of it: all host-side.
HostSettings g_settings;
char g_config_path[1024] = "config.ini";
char g_keybinds_path[1024] = "keybinds.ini";

void quellforge_settings_reset() {
  memset(&g_settings, 0, sizeof(g_settings));
  snprintf(g_config_path, sizeof(g_config_path), "config.ini");
  snprintf(g_keybinds_path, sizeof(g_keybinds_path), "keybinds.ini");
}

const char *const kIngameRendererLabels[kIngameRenderers] = {"Accurate", "Fast"};
const char *const kIngameRendererIds[kIngameRenderers] = {"line", "layer"};
const char *const kIngameRendererNote =
    "Accurate draws line by line and follows every change the game makes during a frame; Fast draws each layer "
    "whole.";

namespace {

constexpr size_t kSectionMax = 63;
constexpr size_t kStringMax = 127;
constexpr size_t kGuidMax = kHostSettingsGuidSize - 1;

bool blank(char c) { return c == ' ' || c == '\t'; }

constexpr size_t kLinePiece = 255;  // a longer line is ignored whole

// The host's reading of one key in the lines of config.ini: exact section
// and key names, keys before the first header answering for every section,
// the first match winning. Its value, trimmed, or false.
bool find_value(const std::vector<std::string> &lines, const char *section, const char *key, std::string *value) {
  char current[kSectionMax + 1] = "";
  for (const std::string &line : lines) {
    if (line.size() > kLinePiece) continue;
    char buf[kLinePiece + 1];
    memcpy(buf, line.c_str(), line.size() + 1);
    char *p = buf;
    while (blank(*p)) p++;
    if (!*p || *p == '\n' || *p == '\r' || *p == '#' || *p == ';') continue;
    if (*p == '[') {
      char *close = strchr(p, ']');
      if (close) {
        size_t n = (size_t)(close - (p + 1));
        if (n > kSectionMax) n = kSectionMax;
        memcpy(current, p + 1, n);
        current[n] = 0;
      }
      continue;
    }
    if (current[0] && strcmp(current, section) != 0) continue;
    char *eq = strchr(p, '=');
    if (!eq) continue;
    char *key_end = eq;
    while (key_end > p && blank(key_end[-1])) key_end--;
    *key_end = 0;
    char *v = eq + 1;
    while (blank(*v)) v++;
    size_t n = strlen(v);
    while (n > 0 && (v[n - 1] == '\t' || v[n - 1] == '\n' || v[n - 1] == '\r' || v[n - 1] == ' ')) v[--n] = 0;
    if (strcmp(p, key) == 0) {
      *value = v;
      return true;
    }
  }
  return false;
}

// config.ini as read once at start-up.
struct ConfigLines {
  IniFile file;
  bool lookup(const char *section, const char *key, std::string *value) const {
    return file.state == IniFileState::kRead && find_value(file.lines, section, key, value);
  }
};

bool read_int(const ConfigLines &c, const char *section, const char *key, int *dst) {
  std::string value;
  if (!c.lookup(section, key, &value)) return false;
  long v = strtol(value.c_str(), nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *dst = (int)v;
  return true;
}

bool read_string(const ConfigLines &c, const char *section, const char *key, char dst[kStringMax + 1]) {
  std::string value;
  if (!c.lookup(section, key, &value)) return false;
  snprintf(dst, kStringMax + 1, "%.*s", (int)kStringMax, value.c_str());
  return true;
}

void read_int_in_range(const ConfigLines &c, const char *section, const char *key, int lo, int hi, int32_t *field) {
  int v;
  if (read_int(c, section, key, &v) && v >= lo && v <= hi) *field = v;
}

void read_flag(const ConfigLines &c, const char *section, const char *key, int32_t *field) {
  int v;
  if (read_int(c, section, key, &v)) *field = v != 0;
}

bool equal_ci(const char *a, const char *b) {
  for (; *a && *b; a++, b++) {
    char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

void read_display_aspect(const ConfigLines &c, int32_t *field) {
  static const char *const kAliases[3][3] = {
      {"4:3", "CRT", "0"}, {"8:7", "SquarePixels", "1"}, {"1:1", "SquareFrame", "2"}};
  char text[kStringMax + 1];
  if (!read_string(c, "Graphics", "DisplayAspect", text)) return;
  for (int row = 0; row < 3; row++) {
    for (const char *alias : kAliases[row]) {
      if (equal_ci(text, alias)) {
        *field = row;
        return;
      }
    }
  }
}

void read_guid(const ConfigLines &c, const char *key, char *field) {
  char text[kStringMax + 1];
  if (!read_string(c, "Controller", key, text)) return;
  snprintf(field, kHostSettingsGuidSize, "%.*s", (int)kGuidMax, text);
}

// The thirteen host keys as start-up writes them back: section, key and
// the value's text; false for a value that cannot be written (its old line
// stays).
struct HostKey {
  const char *section, *key;
  bool (*text)(const HostSettings *s, std::string *out);
};

bool number(int v, std::string *out) {
  *out = std::to_string(v);
  return true;
}

// GUID text goes into the file as a value of its own line: refuse anything
// that would break the line or run past the field, and a text with a blank
// at either end, which the reader trims and so would read back as another
// (a value cut to 39 characters can end in one).
bool guid_text(const char *field, std::string *out) {
  if (!memchr(field, 0, kHostSettingsGuidSize) || strpbrk(field, "\r\n")) return false;
  const size_t n = strlen(field);
  if (n > 0 && (blank(field[0]) || blank(field[n - 1]))) return false;
  *out = field;
  return true;
}

bool aspect_text(const HostSettings *s, std::string *out) {
  static const char *const kAspectNames[3] = {"4:3", "8:7", "1:1"};
  *out = kAspectNames[(s->display_aspect >= 0 && s->display_aspect <= 2) ? s->display_aspect : 0];
  return true;
}

const HostKey kHostKeys[] = {
    {"General", "SkipLauncher", [](const HostSettings *s, std::string *o) { return number(s->skip_launcher != 0, o); }},
    {"Graphics", "WindowScale", [](const HostSettings *s, std::string *o) { return number(s->window_scale, o); }},
    {"Graphics", "Fullscreen", [](const HostSettings *s, std::string *o) { return number(s->fullscreen, o); }},
    {"Graphics", "LinearFiltering",
     [](const HostSettings *s, std::string *o) { return number(s->linear_filtering != 0, o); }},
    {"Graphics", "DisplayAspect", aspect_text},
    {"Sound", "Volume", [](const HostSettings *s, std::string *o) { return number(s->volume, o); }},
    {"Sound", "AudioFreq", [](const HostSettings *s, std::string *o) { return number(s->audio_freq, o); }},
    {"Controller", "SourceP1", [](const HostSettings *s, std::string *o) { return number(s->source[0], o); }},
    {"Controller", "GuidP1", [](const HostSettings *s, std::string *o) { return guid_text(s->pad_guid[0], o); }},
    {"Controller", "DeadzoneP1", [](const HostSettings *s, std::string *o) { return number(s->deadzone[0], o); }},
    {"Controller", "SourceP2", [](const HostSettings *s, std::string *o) { return number(s->source[1], o); }},
    {"Controller", "GuidP2", [](const HostSettings *s, std::string *o) { return guid_text(s->pad_guid[1], o); }},
    {"Controller", "DeadzoneP2", [](const HostSettings *s, std::string *o) { return number(s->deadzone[1], o); }},
};

// The launcher's own forms of the keys it writes for the game window, read
// with ini_read_string: a flag is "true", "false" or 0/1; a number lies in
// lo .. hi.
bool read_launcher_flag(const char *section, const char *key, int32_t *dst) {
  char v[128];
  if (!ini_read_string(section, key, v)) return false;
  if (equal_ci(v, "true")) return *dst = 1, true;
  if (equal_ci(v, "false")) return *dst = 0, true;
  char *end = nullptr;
  const long n = strtol(v, &end, 10);
  if (end == v || *end || n < 0 || n > 1) return false;
  *dst = (int32_t)n;
  return true;
}

bool read_launcher_range(const char *section, const char *key, int lo, int hi, int32_t *dst) {
  char v[128];
  if (!ini_read_string(section, key, v)) return false;
  char *end = nullptr;
  const long n = strtol(v, &end, 10);
  if (end == v || *end || n < lo || n > hi) return false;
  *dst = (int32_t)n;
  return true;
}

}  // namespace

int ini_read_int(const char *section, const char *key, int *dst) {
  if (!section || !key || !dst) return 0;
  ConfigLines c;
  launcher_ini_open(&c.file, g_config_path);
  return read_int(c, section, key, dst) ? 1 : 0;
}

int ini_read_string(const char *section, const char *key, char dst[128]) {
  if (!section || !key || !dst) return 0;
  ConfigLines c;
  launcher_ini_open(&c.file, g_config_path);
  return read_string(c, section, key, dst) ? 1 : 0;
}

void quellforge_settings_build_paths() {
  if (!quellforge_settings_path("config.ini", g_config_path, sizeof(g_config_path)))
    snprintf(g_config_path, sizeof(g_config_path), "%s", "config.ini");
  if (!quellforge_settings_path("keybinds.ini", g_keybinds_path, sizeof(g_keybinds_path)))
    snprintf(g_keybinds_path, sizeof(g_keybinds_path), "%s", "keybinds.ini");
}

void quellforge_settings_defaults(HostSettings *s) {
  memset(s, 0, sizeof(*s));
  s->window_scale = 3;
  s->linear_filtering = 1;
  s->enable_audio = 1;
  s->audio_freq = 44100;
  s->volume = 100;
  s->source[0] = s->source[1] = 1;
  s->deadzone[0] = s->deadzone[1] = 10;
}

void quellforge_settings_read(HostSettings *s) {
  ConfigLines c;
  launcher_ini_open(&c.file, g_config_path);
  read_flag(c, "General", "SkipLauncher", &s->skip_launcher);
  read_int_in_range(c, "Graphics", "WindowScale", 1, 6, &s->window_scale);
  read_int_in_range(c, "Graphics", "Fullscreen", 0, 2, &s->fullscreen);
  read_flag(c, "Graphics", "LinearFiltering", &s->linear_filtering);
  read_display_aspect(c, &s->display_aspect);
  read_int_in_range(c, "Sound", "Volume", 0, 100, &s->volume);
  read_int_in_range(c, "Sound", "AudioFreq", 8000, 96000, &s->audio_freq);
  read_int_in_range(c, "Controller", "SourceP1", 0, 2, &s->source[0]);
  read_guid(c, "GuidP1", s->pad_guid[0]);
  read_int_in_range(c, "Controller", "DeadzoneP1", 0, 100, &s->deadzone[0]);
  read_int_in_range(c, "Controller", "SourceP2", 0, 2, &s->source[1]);
  read_guid(c, "GuidP2", s->pad_guid[1]);
  read_int_in_range(c, "Controller", "DeadzoneP2", 0, 100, &s->deadzone[1]);
}

bool quellforge_settings_write_back(const HostSettings *s, const HostSettings *before) {
  IniFile file;
  if (launcher_ini_open(&file, g_config_path) == IniFileState::kKept) return false;
  for (const HostKey &k : kHostKeys) {
    std::string text, old;
    if (!k.text(s, &text)) continue;
    // A key the launcher left as it found it is written only where the file
    // lacks it: another launcher may have changed it meanwhile.
    if (before && k.text(before, &old) && text == old && launcher_ini_has_key(file, k.section, k.key)) continue;
    launcher_ini_set(&file, k.section, k.key, text.c_str());
  }
  return launcher_ini_commit(&file);
}

// ---- The game window's own keys ----

void ingame_settings_defaults(HostSettings *s) {
  if (s->fast_forward_speed <= 0) s->fast_forward_speed = 4;
  if (s->rewind_depth <= 0) s->rewind_depth = 50;
  if (s->rewind_interval <= 0) s->rewind_interval = 15;
}

void ingame_settings_read(HostSettings *s) {
  read_launcher_flag("Sound", "EnableAudio", &s->enable_audio);
  read_launcher_flag("Rewind", "Enabled", &s->rewind_enabled);
  read_launcher_range("Rewind", "Depth", 1, 600, &s->rewind_depth);
  read_launcher_range("Rewind", "Interval", 1, 60, &s->rewind_interval);
  char v[128];
  if (ini_read_string("Graphics", "Renderer", v) && strlen(v) < sizeof s->renderer) {
    snprintf(s->renderer, sizeof s->renderer, "%s", v);
    for (int i = 0; i < kIngameRenderers; i++)
      if (strcmp(v, kIngameRendererIds[i]) == 0) s->renderer_index = i;
  }
}

int ingame_renderer_of(const HostSettings *s) {
  for (int i = 0; i < kIngameRenderers; i++)
    if (strcmp(s->renderer, kIngameRendererIds[i]) == 0) return i;
  return s->renderer_index == 1 ? 1 : 0;
}
