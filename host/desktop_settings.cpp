#include "host/desktop_settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_paths.h"
#include "launcher/model/launcher_ini.h"
#include "platform/line_reader.h"
#include "platform/platform.h"

HostSettings g_settings;
char g_config_path[1024] = "config.ini";
char g_keybinds_path[1024] = "keybinds.ini";

namespace {

constexpr size_t kSectionMax = 63;
constexpr size_t kStringMax = 127;
constexpr size_t kGuidMax = kHostSettingsGuidSize - 1;

bool blank(char c) { return c == ' ' || c == '\t'; }

// Finds the key and points *value at its trimmed value inside buf.
int find_value(const char *section, const char *key, char *buf, size_t size, const char **value) {
  FILE *f = plat_open_regular_file(g_config_path, nullptr);
  if (!f) return 0;
  char current[kSectionMax + 1] = "";
  bool fits;
  while (read_text_line(f, buf, size, &fits)) {
    if (!fits) continue;  // a line longer than the buffer is ignored whole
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
      fclose(f);
      *value = v;
      return 1;
    }
  }
  fclose(f);
  return 0;
}

void read_int_in_range(const char *section, const char *key, int lo, int hi, int32_t *field) {
  int v;
  if (ini_read_int(section, key, &v) && v >= lo && v <= hi) *field = v;
}

void read_flag(const char *section, const char *key, int32_t *field) {
  int v;
  if (ini_read_int(section, key, &v)) *field = v != 0;
}

bool equal_ci(const char *a, const char *b) {
  for (; *a && *b; a++, b++) {
    char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

void read_display_aspect(int32_t *field) {
  static const char *const kAliases[3][3] = {
      {"4:3", "CRT", "0"}, {"8:7", "SquarePixels", "1"}, {"1:1", "SquareFrame", "2"}};
  char text[128];
  if (!ini_read_string("Graphics", "DisplayAspect", text)) return;
  for (int row = 0; row < 3; row++) {
    for (const char *alias : kAliases[row]) {
      if (equal_ci(text, alias)) {
        *field = row;
        return;
      }
    }
  }
}

void read_guid(const char *key, char *field) {
  char text[128];
  if (!ini_read_string("Controller", key, text)) return;
  snprintf(field, kHostSettingsGuidSize, "%.*s", (int)kGuidMax, text);
}

void write_int(const char *section, const char *key, int value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", value);
  launcher_ini_kv_write(g_config_path, section, key, text);
}

// GUID text goes into the file as a value of its own line: refuse anything
// that would break the line or run past the field.
void write_guid(const char *key, const char *field) {
  const void *end = memchr(field, 0, kHostSettingsGuidSize);
  if (!end || strpbrk(field, "\r\n")) return;
  launcher_ini_kv_write(g_config_path, "Controller", key, field);
}

}  // namespace

int ini_read_int(const char *section, const char *key, int *dst) {
  if (!section || !key || !dst) return 0;
  char buf[256];
  const char *value;
  if (!find_value(section, key, buf, sizeof(buf), &value)) return 0;
  long v = strtol(value, nullptr, 10);
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *dst = (int)v;
  return 1;
}

int ini_read_string(const char *section, const char *key, char dst[128]) {
  if (!section || !key || !dst) return 0;
  char buf[256];
  const char *value;
  if (!find_value(section, key, buf, sizeof(buf), &value)) return 0;
  snprintf(dst, kStringMax + 1, "%.*s", (int)kStringMax, value);
  return 1;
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
  read_flag("General", "SkipLauncher", &s->skip_launcher);
  read_int_in_range("Graphics", "WindowScale", 1, 6, &s->window_scale);
  read_int_in_range("Graphics", "Fullscreen", 0, 2, &s->fullscreen);
  read_flag("Graphics", "LinearFiltering", &s->linear_filtering);
  read_display_aspect(&s->display_aspect);
  read_int_in_range("Sound", "Volume", 0, 100, &s->volume);
  read_int_in_range("Sound", "AudioFreq", 8000, 96000, &s->audio_freq);
  read_int_in_range("Controller", "SourceP1", 0, 2, &s->source[0]);
  read_guid("GuidP1", s->pad_guid[0]);
  read_int_in_range("Controller", "DeadzoneP1", 0, 100, &s->deadzone[0]);
  read_int_in_range("Controller", "SourceP2", 0, 2, &s->source[1]);
  read_guid("GuidP2", s->pad_guid[1]);
  read_int_in_range("Controller", "DeadzoneP2", 0, 100, &s->deadzone[1]);
}

void quellforge_settings_write_back(const HostSettings *s) {
  static const char *const kAspectNames[3] = {"4:3", "8:7", "1:1"};
  write_int("General", "SkipLauncher", s->skip_launcher != 0);
  write_int("Graphics", "WindowScale", s->window_scale);
  write_int("Graphics", "Fullscreen", s->fullscreen);
  write_int("Graphics", "LinearFiltering", s->linear_filtering != 0);
  int aspect = (s->display_aspect >= 0 && s->display_aspect <= 2) ? s->display_aspect : 0;
  launcher_ini_kv_write(g_config_path, "Graphics", "DisplayAspect", kAspectNames[aspect]);
  write_int("Sound", "Volume", s->volume);
  write_int("Sound", "AudioFreq", s->audio_freq);
  write_int("Controller", "SourceP1", s->source[0]);
  write_guid("GuidP1", s->pad_guid[0]);
  write_int("Controller", "DeadzoneP1", s->deadzone[0]);
  write_int("Controller", "SourceP2", s->source[1]);
  write_guid("GuidP2", s->pad_guid[1]);
  write_int("Controller", "DeadzoneP2", s->deadzone[1]);
}
