#include "launcher/netplay/korvex_moderation.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/atomic_file.h"
#include "platform/line_reader.h"
#include "platform/platform.h"

namespace {

// The list, module state by the names the design gives it, put back by
// korvex_moderation_reset. A snapshot holds none of it: host-side.
ModerationEntry g_entries[kModerationMaxEntries];
int g_count = 0;
char g_path[1024];
int g_loaded = 0;

const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

void copy_cut(char *dst, size_t size, const char *src) {
  if (!dst || size == 0) return;
  snprintf(dst, size, "%s", src ? src : "");
}

// Leading spaces and tabs; trailing tabs, line feeds, carriage returns and
// spaces.
char *trim(char *s) {
  while (*s == ' ' || *s == '\t') s++;
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r' || s[n - 1] == ' ')) s[--n] = 0;
  return s;
}

int find(const char *id) {
  for (int i = 0; i < g_count; i++)
    if (strcmp(g_entries[i].id, id) == 0) return i;
  return -1;
}

// The text as the file may hold it: no control characters (a line break
// would start a line of the server's choosing), and in an id no "=" (the
// reader splits there).
std::string file_safe(const char *text, bool is_id) {
  std::string out;
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
    if (*p < 0x20 || *p == 0x7F) continue;
    if (is_id && *p == '=') continue;
    out += (char)*p;
  }
  return out;
}

void append_section(std::string &file, const char *name, int level) {
  bool any = false;
  for (int i = 0; i < g_count; i++) {
    if (g_entries[i].level != level) continue;
    const std::string id = file_safe(g_entries[i].id, true);
    // An id the reader would not take back as an entry line (nothing left,
    // or a "[" that would read as a section header and hide the entries
    // after it) is not written.
    const size_t first = id.find_first_not_of(" \t");
    if (first == std::string::npos || id[first] == '[') continue;
    if (!any) file += std::string("\n") + name + "\n";
    any = true;
    file += id + " = " + file_safe(g_entries[i].label, false) + "\n";
  }
}

}  // namespace

void korvex_moderation_load(const char *folder) {
  g_count = 0;
  memset(g_entries, 0, sizeof(g_entries));
  g_loaded = 1;
  snprintf(g_path, sizeof(g_path), "%s/moderation.ini", (folder && *folder) ? folder : ".");
  FILE *f = plat_open_regular_file(g_path, nullptr);
  if (!f) return;
  // No list comes near the bound of the program's text files; a larger
  // file is not read (and, as nothing was loaded from it, stays as it is
  // until the list is saved).
  const int64_t size = plat_fseek64(f, 0, SEEK_END) == 0 ? plat_ftell64(f) : -1;
  if (size < 0 || (uint64_t)size > kTextFileMaxBytes || plat_fseek64(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return;
  }
  char line[512];
  int level = 0;
  while (fgets(line, sizeof(line), f)) {
    char *s = trim(line);
    if (!*s || *s == '#' || *s == ';') continue;
    if (*s == '[') {
      level = strcmp(s, "[ignored]") == 0 ? kModerationIgnored : strcmp(s, "[blocked]") == 0 ? kModerationBlocked : 0;
      continue;
    }
    if (!level) continue;
    if (g_count >= kModerationMaxEntries) break;
    char *eq = strchr(s, '=');
    const char *label = "";
    if (eq) {
      *eq = 0;
      label = trim(eq + 1);
    }
    const char *id = trim(s);
    if (!*id || strlen(id) > 39) continue;
    ModerationEntry &e = g_entries[g_count++];
    copy_cut(e.id, sizeof(e.id), id);
    copy_cut(e.label, sizeof(e.label), label);
    e.level = level;
  }
  fclose(f);
}

int korvex_moderation_save() {
  if (!g_loaded) return -1;
  std::string file = kHeader;
  append_section(file, "[ignored]", kModerationIgnored);
  append_section(file, "[blocked]", kModerationBlocked);
  return quellforge_replace_file(g_path, file.data(), file.size()) ? 0 : -1;
}

void korvex_moderation_set(const char *account_id, const char *label, int level) {
  if (!account_id || !*account_id) return;
  const int i = find(account_id);
  if (i >= 0) {
    if (level == 0) {
      g_entries[i] = g_entries[g_count - 1];
      g_count--;
    } else {
      g_entries[i].level = level;
      if (label && *label) copy_cut(g_entries[i].label, sizeof(g_entries[i].label), label);
    }
    korvex_moderation_save();
    return;
  }
  if (level == 0 || g_count >= kModerationMaxEntries) return;
  ModerationEntry &e = g_entries[g_count++];
  e = ModerationEntry{};
  copy_cut(e.id, sizeof(e.id), account_id);
  if (label && *label) copy_cut(e.label, sizeof(e.label), label);
  e.level = level;
  korvex_moderation_save();
}

void korvex_moderation_reset() {
  memset(g_entries, 0, sizeof(g_entries));
  g_count = g_loaded = 0;
  g_path[0] = 0;
}

int korvex_moderation_count() { return g_count; }

int korvex_moderation_get(int index, char *id, size_t id_size, char *label, size_t label_size, int *level) {
  if (index < 0 || index >= g_count) return 0;
  const ModerationEntry &e = g_entries[index];
  if (id && id_size) copy_cut(id, id_size, e.id);
  if (label && label_size) copy_cut(label, label_size, e.label);
  if (level) *level = e.level;
  return 1;
}

int korvex_moderation_level(const char *account_id) {
  if (!account_id || !*account_id) return 0;
  const int i = find(account_id);
  return i >= 0 ? g_entries[i].level : 0;
}

int korvex_moderation_is_ignored(const char *account_id) { return korvex_moderation_level(account_id) != 0; }
int korvex_moderation_is_blocked(const char *account_id) {
  return korvex_moderation_level(account_id) == kModerationBlocked;
}

size_t korvex_moderation_blocked_list(char *buffer, size_t size) {
  size_t total = 0, written = 0;
  bool fits = buffer && size > 0;
  if (fits) buffer[0] = 0;
  for (int i = 0; i < g_count; i++) {
    if (g_entries[i].level != kModerationBlocked) continue;
    const size_t sep = total > 0 ? 1 : 0;
    const size_t len = strlen(g_entries[i].id);
    if (fits && written + sep + len + 1 <= size) {
      if (sep) buffer[written++] = ';';
      memcpy(buffer + written, g_entries[i].id, len);
      written += len;
      buffer[written] = 0;
    } else {
      fits = false;
    }
    total += sep + len;
  }
  return total;
}
