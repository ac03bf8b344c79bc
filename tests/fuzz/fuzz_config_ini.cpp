// The host's config.ini reader: quellforge_settings_read over the thirteen
// host keys, and ini_read_int / ini_read_string for one section and key.
//
// Input layout: section NUL key NUL file text. Without two NUL bytes the
// whole input is the file and the key looked up is Sound / Volume.
//
// Invariants: no crash, no read or write outside the buffers; every host
// field ends either at its default or inside its accepted range, GUIDs as
// terminated texts of at most 39 characters, and nothing else in the record
// changes; both readers agree on whether the key is there and on its value;
// the value found is the one the reading rules give (a small model of them
// below), trimmed and cut to 127 characters; a line too long for the
// reader's buffer is ignored whole; a write-back of an unchanged record
// leaves what the file says as it was.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/desktop_settings.h"
#include "services/host_settings.h"

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// The reading rules: lines of at most 255 characters before their line end
// (longer ones are skipped whole), comments, sections (cut to 63
// characters), keys before the first section answering for all, the first
// matching line winning.
bool model_find(const std::string &file, const char *section, const char *key, std::string *value) {
  char current[64] = "";
  for (const std::string &raw : fuzzkit::text_lines(file)) {
    if (raw.size() > 255) continue;
    std::string line(raw.c_str());  // the reader sees text up to a NUL
    size_t p = 0;
    while (p < line.size() && blank(line[p])) p++;
    if (p == line.size() || line[p] == '\n' || line[p] == '\r' || line[p] == '#' || line[p] == ';') continue;
    if (line[p] == '[') {
      size_t close = line.find(']', p);
      if (close != std::string::npos) {
        std::string name = line.substr(p + 1, close - p - 1).substr(0, 63);
        snprintf(current, sizeof(current), "%s", name.c_str());
      }
      continue;
    }
    if (current[0] && strcmp(current, section) != 0) continue;
    size_t eq = line.find('=', p);
    if (eq == std::string::npos) continue;
    size_t key_end = eq;
    while (key_end > p && blank(line[key_end - 1])) key_end--;
    size_t v = eq + 1;
    while (v < line.size() && blank(line[v])) v++;
    size_t v_end = line.size();
    while (v_end > v && (line[v_end - 1] == '\t' || line[v_end - 1] == '\n' || line[v_end - 1] == '\r' ||
                         line[v_end - 1] == ' '))
      v_end--;
    if (line.compare(p, key_end - p, key) == 0 && strlen(key) == key_end - p) {
      *value = line.substr(v, v_end - v);
      return true;
    }
  }
  return false;
}

struct Range {
  int32_t HostSettings::*field;
  int lo, hi;
};

void check_settings(const HostSettings &before, HostSettings after) {
  const Range ranges[] = {
      {&HostSettings::skip_launcher, 0, 1},    {&HostSettings::window_scale, 1, 6},
      {&HostSettings::fullscreen, 0, 2},       {&HostSettings::linear_filtering, 0, 1},
      {&HostSettings::display_aspect, 0, 2},   {&HostSettings::volume, 0, 100},
      {&HostSettings::audio_freq, 8000, 96000},
  };
  for (const Range &r : ranges) {
    const int32_t v = after.*(r.field);
    FUZZ_CHECK_MSG(v == before.*(r.field) || (v >= r.lo && v <= r.hi), std::to_string(v));
    after.*(r.field) = before.*(r.field);
  }
  for (int p = 0; p < 2; p++) {
    FUZZ_CHECK(after.source[p] >= 0 && after.source[p] <= 2);
    FUZZ_CHECK(after.deadzone[p] >= 0 && after.deadzone[p] <= 100);
    const char *guid = after.pad_guid[p];
    FUZZ_CHECK(memchr(guid, 0, kHostSettingsGuidSize) != nullptr);
    FUZZ_CHECK(strlen(guid) <= (size_t)kHostSettingsGuidSize - 1);
    after.source[p] = before.source[p];
    after.deadzone[p] = before.deadzone[p];
    memcpy(after.pad_guid[p], before.pad_guid[p], kHostSettingsGuidSize);
  }
  FUZZ_CHECK_MSG(memcmp(&before, &after, sizeof(HostSettings)) == 0, "a field outside the host keys changed");
}

HostSettings s_before, s_after;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  snprintf(g_config_path, sizeof(g_config_path), "%s", fuzzkit::scratch().file("config.ini").c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in((const char *)data, size);
  std::string section = "Sound", key = "Volume";
  std::string_view text = in;
  size_t a = in.find('\0');
  size_t b = a == std::string_view::npos ? a : in.find('\0', a + 1);
  if (b != std::string_view::npos) {
    section = std::string(in.substr(0, a));
    key = std::string(in.substr(a + 1, b - a - 1));
    text = in.substr(b + 1);
  }
  const std::string file(text);
  fuzzkit::write_bytes(g_config_path, file);

  quellforge_settings_defaults(&s_before);
  s_after = s_before;
  quellforge_settings_read(&s_after);
  check_settings(s_before, s_after);

  // Exactly-sized copies: a read past either name's end is caught.
  fuzzkit::ExactText sec(section), k(key);
  char *str = static_cast<char *>(malloc(128));
  int number = INT_MIN + 7;
  const int found_str = ini_read_string(sec.c_str(), k.c_str(), str);
  const int found_int = ini_read_int(sec.c_str(), k.c_str(), &number);
  FUZZ_CHECK(found_str == found_int);

  std::string want;
  const bool model = model_find(file, sec.c_str(), k.c_str(), &want);
  FUZZ_CHECK_MSG(model == (found_str == 1), "model " + std::to_string(model) + ", reader " + std::to_string(found_str));
  if (found_str) {
    FUZZ_CHECK(memchr(str, 0, 128) != nullptr);
    const std::string cut = want.substr(0, 127);
    FUZZ_CHECK_MSG(cut == str, "wanted \"" + fuzzkit::printable(cut) + "\", got \"" + fuzzkit::printable(str) + "\"");
    long v = strtol(want.c_str(), nullptr, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    FUZZ_CHECK_MSG(number == (int)v, std::to_string(number) + " for \"" + fuzzkit::printable(want) + "\"");
  } else {
    FUZZ_CHECK(number == INT_MIN + 7);
  }
  free(str);

  // A write-back after a launcher that changed nothing adds only the keys
  // the file lacks: read again, the file gives the same record.
  quellforge_settings_write_back(&s_after, &s_after);
  HostSettings again;
  quellforge_settings_defaults(&again);
  quellforge_settings_read(&again);
  FUZZ_CHECK_MSG(memcmp(&again, &s_after, sizeof(again)) == 0, "the write-back changed what the file says");
  return 0;
}
