/*
 * Keeps gamepad layouts in a fixed table of stores, one for each spec, each with [mapping]
 * defaults and a table of per-GUID profiles. An entry point finds or claims the store of its spec,
 * loads the file when the path differs from the one held, then reads or changes a profile. A
 * change is saved at once by write_ini, which regenerates the mapping and gamepads sections from
 * memory and carries the other sections over from the file. Loading also repairs direction
 * bindings and may itself write the file. An unreadable file is marked, which blocks writes until
 * a later load.
 */
#include "launcher/binds/pad_binds.h"

#include <SDL.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "launcher/binds/bind_file.h"
#include "platform/line_reader.h"

namespace {

constexpr const char kTag[] = "[pad_binds]";
constexpr const char kTrailingSpace[] = " \t\r\n\v\f";
constexpr size_t kSectionKeep = 95;
constexpr size_t kKeyKeep = 31;

// The gamepad stores, the design's static records, put back by
// kui_pad_binds_state_reset. A snapshot holds none of it: host-side.
struct PadBindsState {
  PadBindStore stores[KUI_PAD_MAX_STORES];
  // A store whose file was there but could not be read holds defaults
  // only: it never writes over that file.
  bool unreadable[KUI_PAD_MAX_STORES];
};
PadBindsState s_pad_binds;

// Takes long long so that a huge number from the file is compared before it is narrowed:
// 4294967296 gives 100 for the range 0 to 100, not 0.
int clamp_int(long long v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : (int)v); }

int button_limit(const PadBindSpec *spec) {
  return spec->button_count < 0 ? 0 : (spec->button_count > KUI_PAD_MAX_BUTTONS ? KUI_PAD_MAX_BUTTONS : spec->button_count);
}

const char *key_name(const PadBindSpec *spec, int i) {
  return (spec->key_names && spec->key_names[i]) ? spec->key_names[i] : "";
}

const char *default_entry(const PadBindSpec *spec, int i) {
  return (spec->defaults && spec->defaults[i]) ? spec->defaults[i] : "";
}

void copy_cut(char *dst, size_t capacity, const char *src, size_t keep) {
  if (!dst || capacity == 0) return;
  size_t n = 0;
  const size_t limit = keep < capacity - 1 ? keep : capacity - 1;
  while (src && src[n] && n < limit) {
    dst[n] = src[n];
    n++;
  }
  dst[n] = 0;
}

void lower_ascii(char *s) {
  for (; *s; s++)
    if (*s >= 'A' && *s <= 'Z') *s = (char)(*s - 'A' + 'a');
}

void strip_trailing(char *s) {
  size_t n = strlen(s);
  while (n > 0 && strchr(kTrailingSpace, s[n - 1])) s[--n] = 0;
}

char *skip_blanks(char *s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

// A GUID names a section and keys a [gamepads] line, so it may hold none of
// the characters that would change how those lines read back: no white
// space or control characters, no brackets or "=", and no comment mark in
// front.
bool guid_text_usable(const char *g) {
  if (*g == '#' || *g == ';') return false;
  // Read as unsigned, so UTF-8 bytes above 0x7F pass; as signed chars they would be negative and
  // be refused as control characters.
  for (const unsigned char *c = (const unsigned char *)g; *c; c++)
    if (*c <= 0x20 || *c == 0x7F || *c == '[' || *c == ']' || *c == '=') return false;
  return true;
}

// A caller's GUID cut to its limit; false when there is none to use.
bool take_guid(const char *in, char out[kPadGuidSize]) {
  copy_cut(out, kPadGuidSize, in, kPadGuidSize - 1);
  return out[0] && guid_text_usable(out);
}

// Free text for a [gamepads] line: line breaks become blanks.
void take_name(char out[kPadNameSize], const char *name) {
  copy_cut(out, kPadNameSize, name, kPadNameSize - 1);
  for (char *c = out; *c; c++)
    if (*c == '\r' || *c == '\n') *c = ' ';
}

// "Gamepad" counts as no name, so a pad that reports only this does not replace a better name
// already stored.
bool name_known(const char *name) { return name[0] && strcmp(name, "Gamepad") != 0; }

void set_spec_defaults(const PadBindSpec *spec, PadMapping *layout) {
  // Clears the entries beyond the spec's button count too, which alloc_map relies on when it
  // copies over the full range.
  memset(layout, 0, sizeof(*layout));
  const int n = button_limit(spec);
  for (int i = 0; i < n; i++) copy_cut(layout->entry[i], kPadEntrySize, default_entry(spec, i), kPadEntrySize - 1);
}

// The compare is exact, and the loader lower-cases GUIDs, so a GUID must come in lower case to
// find a profile read from the file.
PadProfile *find_profile(PadBindStore *st, const char *guid) {
  if (!guid[0]) return nullptr;
  for (PadProfile &p : st->pads)
    if (p.in_use && strcmp(p.guid, guid) == 0) return &p;
  return nullptr;
}

// The profile of a GUID, made when there is none (a GUID-less one is always
// made). A new profile starts from the spec's defaults overlaid with the
// store's [mapping] entries.
PadProfile *alloc_map(PadBindStore *st, const char *guid) {
  if (guid[0]) {
    if (!guid_text_usable(guid)) return nullptr;
    if (PadProfile *p = find_profile(st, guid)) return p;
  }
  for (PadProfile &p : st->pads) {
    if (p.in_use) continue;
    memset(&p, 0, sizeof(p));
    p.in_use = 1;
    p.deadzone = st->spec->default_deadzone;
    copy_cut(p.guid, kPadGuidSize, guid, kPadGuidSize - 1);
    set_spec_defaults(st->spec, &p.layout);
    // An empty [mapping] entry leaves the spec's default in place. During a load only the
    // [mapping] lines read so far take part, so a profile made by an earlier [gamepads] line
    // starts from the plain spec defaults.
    for (int i = 0; i < KUI_PAD_MAX_BUTTONS; i++)
      if (st->defaults.entry[i][0]) memcpy(p.layout.entry[i], st->defaults.entry[i], kPadEntrySize);
    return &p;
  }
  return nullptr;
}

// The section a line opens: the text after "[" up to the first "]", cut
// and lower-cased. The line has its trailing white space stripped and its
// leading blanks skipped.
bool section_of(const char *line, char out[kSectionKeep + 1]) {
  if (*line != '[') return false;
  const char *start = line + 1;
  const char *close = strchr(start, ']');
  // "[Mapping.03AB] pad" gives "mapping.03ab": text behind the bracket is ignored, and without a
  // bracket the rest of the line is the name.
  const size_t n = close ? (size_t)(close - start) : strlen(start);
  const size_t keep = n < kSectionKeep ? n : kSectionKeep;
  memcpy(out, start, keep);
  out[keep] = 0;
  lower_ascii(out);
  return true;
}

// Has to match the sections write_ini generates: one missing here would be kept from the old file
// and written a second time. The prefix includes the dot, so "[mappings]" counts as foreign.
bool managed_section(const char *name) {
  return strcmp(name, "mapping") == 0 || strcmp(name, "gamepads") == 0 || strncmp(name, "mapping.", 8) == 0;
}

// One key of a layout: a button key of the spec, and a value of one input
// name (the first of a list), lower-cased; "none" and "disabled" unbind.
void parse_mapping_line(const PadBindSpec *spec, PadMapping *layout, const char *key, const char *value) {
  char k[kKeyKeep + 1];
  copy_cut(k, sizeof(k), key, kKeyKeep);
  lower_ascii(k);
  const int n = button_limit(spec);
  int button = -1;
  for (int i = 0; i < n && button < 0; i++)
    if (strcmp(k, key_name(spec, i)) == 0) button = i;
  // A key unknown to the spec is skipped, and as write_ini regenerates this section, the line is
  // gone after the next save.
  if (button < 0) return;
  char v[kPadEntrySize];
  copy_cut(v, sizeof(v), value, kPadEntrySize - 1);
  if (char *comma = strchr(v, ',')) *comma = 0;
  strip_trailing(v);
  // The loop tests for the terminator first because strchr also finds the closing zero of
  // kTrailingSpace, and a blank value would otherwise be read past its end.
  const char *s = v;
  while (*s && strchr(kTrailingSpace, *s)) s++;
  char entry[kPadEntrySize];
  copy_cut(entry, sizeof(entry), s, kPadEntrySize - 1);
  lower_ascii(entry);
  // Unbound is stored as the empty string; write_layout turns it back into "none".
  if (strcmp(entry, "none") == 0 || strcmp(entry, "disabled") == 0) entry[0] = 0;
  memcpy(layout->entry[button], entry, kPadEntrySize);
}

// Text without leading digits reads as 0 and overflow sticks at the limits, so "deadzone = abc"
// becomes 0 and "deadzone = 250" is later clamped to 100.
long long read_integer(const char *text) {
  errno = 0;
  const long long v = strtoll(text, nullptr, 10);
  return errno == ERANGE ? (v < 0 ? LLONG_MIN : LLONG_MAX) : v;
}

// A name as read: cut to its limit, without the blanks the cut may leave
// at its end (they would not read back).
void read_name(char out[kPadNameSize], const char *value) {
  copy_cut(out, kPadNameSize, value, kPadNameSize - 1);
  strip_trailing(out);
}

enum class Section { kNone, kMapping, kProfile, kGamepads };

// Resets the store before reading, so a missing or unreadable file leaves the spec's defaults and
// no profiles. Lines are cut in place while they are parsed.
BindFileState load_ini(PadBindStore *st) {
  const PadBindSpec *spec = st->spec;
  set_spec_defaults(spec, &st->defaults);
  memset(st->pads, 0, sizeof(st->pads));
  std::vector<std::string> lines;
  const BindFileState state = bind_file_read_lines(st->path, &lines);
  if (state != BindFileState::kRead) return state;
  Section section = Section::kNone;
  PadProfile *profile = nullptr;
  for (std::string &text : lines) {
    char *buf = text.data();
    strip_trailing(buf);
    char *line = skip_blanks(buf);
    if (!*line || *line == '#' || *line == ';') continue;
    char name[kSectionKeep + 1];
    if (section_of(line, name)) {
      // Keys after this header must not reach the profile of the section before.
      profile = nullptr;
      if (strcmp(name, "mapping") == 0) {
        section = Section::kMapping;
      } else if (strcmp(name, "gamepads") == 0) {
        section = Section::kGamepads;
      } else if (strncmp(name, "mapping.", 8) == 0 && name[8]) {
        section = Section::kProfile;
        char guid[kPadGuidSize];
        copy_cut(guid, sizeof(guid), name + 8, kPadGuidSize - 1);
        profile = alloc_map(st, guid);
      } else {
        section = Section::kNone;
      }
      continue;
    }
    char *eq = strchr(line, '=');
    if (!eq) continue;
    *eq = 0;
    strip_trailing(line);
    const char *key = line;
    const char *value = skip_blanks(eq + 1);
    switch (section) {
      case Section::kMapping:
        parse_mapping_line(spec, &st->defaults, key, value);
        break;
      case Section::kProfile: {
        if (!profile) break;
        char k[kKeyKeep + 1];
        copy_cut(k, sizeof(k), key, kKeyKeep);
        lower_ascii(k);
        if (strcmp(k, "deadzone") == 0) {
          profile->deadzone = clamp_int(read_integer(value), 0, 100);
        } else if (strcmp(k, "name_custom") == 0) {
          profile->custom_name = read_integer(value) != 0 ? 1 : 0;
        } else if (strcmp(k, "name") == 0) {
          // Fills only an empty name, while a [gamepads] line replaces what is there, so a
          // non-empty name in [gamepads] wins in either order.
          if (!profile->name[0]) read_name(profile->name, value);
        } else {
          parse_mapping_line(spec, &profile->layout, key, value);
        }
        break;
      }
      case Section::kGamepads: {
        char guid[kPadGuidSize];
        copy_cut(guid, sizeof(guid), key, kPadGuidSize - 1);
        lower_ascii(guid);
        if (PadProfile *p = alloc_map(st, guid)) read_name(p->name, value);
        break;
      }
      case Section::kNone:
        break;
    }
  }
  return BindFileState::kRead;
}

// Undoes directions that share one input: a direction moved onto another
// direction's default while that direction still holds it goes back to its
// own default. One repair can expose the next, so it runs until nothing
// changes (a repaired layout is then left alone at the next load).
bool heal_cardinals(const PadBindSpec *spec, PadMapping *layout) {
  // With the N64 defaults, take up = dpdown, down = dpleft and left = dpleft: the first pass
  // returns down to dpdown, which lets the second return up to dpup. A plain swap, up = dpdown and
  // down = dpup, is left alone, because neither direction still holds its own default.
  const int n = button_limit(spec);
  const int first = spec->cardinal_first < 0 ? 0 : spec->cardinal_first;
  const long long end_wanted = (long long)first + spec->cardinal_count;
  const int end = end_wanted < n ? (int)end_wanted : n;
  bool changed_any = false;
  for (bool changed = true; changed;) {
    changed = false;
    for (int i = first; i < end; i++) {
      const char *entry = layout->entry[i];
      if (!entry[0] || strcmp(entry, default_entry(spec, i)) == 0) continue;
      for (int j = first; j < end; j++) {
        if (j == i || strcmp(default_entry(spec, j), entry) != 0) continue;
        if (strcmp(layout->entry[j], default_entry(spec, j)) != 0) continue;
        copy_cut(layout->entry[i], kPadEntrySize, default_entry(spec, i), kPadEntrySize - 1);
        changed = changed_any = true;
        break;
      }
    }
  }
  return changed_any;
}

void appendf(std::string *out, const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  if (n > 0) out->append(buf, (size_t)n < sizeof(buf) ? (size_t)n : sizeof(buf) - 1);
}

int key_width(const PadBindSpec *spec) {
  if (spec->key_width >= 1) return spec->key_width;
  const int n = button_limit(spec);
  // The floor is the length of "name_custom", so the fixed keys line up as well. Among the N64
  // names the longest, "stick_right", also has 11 characters, so the width stays 11.
  size_t width = 11;
  for (int i = 0; i < n; i++) {
    const size_t len = strlen(key_name(spec, i));
    if (len > width) width = len;
  }
  return (int)width;
}

// Whether a line of the old file opens a section, by the reader's rules, and
// its name.
bool old_line_section(const std::string &line, char name[kSectionKeep + 1]) {
  // Works on a copy, because the parsing writes zeros into the text and the original has to go
  // back into the file unchanged.
  std::string text = line;
  char *buf = text.data();
  strip_trailing(buf);
  return section_of(skip_blanks(buf), name);
}

void write_layout(std::string *out, const PadBindSpec *spec, const PadMapping &layout, int width) {
  // Every button gets a line, unbound ones as "none"; a line left out would read back as a
  // default.
  const int n = button_limit(spec);
  for (int i = 0; i < n; i++)
    appendf(out, "%-*s = %s\n", width, key_name(spec, i), layout.entry[i][0] ? layout.entry[i] : "none");
}

void write_ini(PadBindStore *st) {
  const int index = (int)(st - s_pad_binds.stores);
  if (s_pad_binds.unreadable[index]) {
    bind_file_report_unreadable(kTag, st->path);
    return;
  }
  try {
    // The file is read again at each save, so edits made to foreign sections since the load are
    // carried over. A missing file leaves old empty.
    std::string old;
    if (bind_file_read(st->path, &old) == BindFileState::kUnreadable) {
      bind_file_report_unreadable(kTag, st->path);
      return;
    }
    const PadBindSpec *spec = st->spec;
    const int width = key_width(spec);
    std::string out;
    // Starts false so that comments ahead of the first section are kept. Comments inside a managed
    // section go with it, since only a section line changes the flag.
    bool dropping = false;
    // Lines of other sections are kept byte for byte (carriage returns
    // included); which section a line opens is read as the reader reads it.
    size_t start = 0;
    while (start < old.size()) {
      size_t end = old.find('\n', start);
      if (end == std::string::npos) end = old.size();
      if (end > start) {
        const std::string line = old.substr(start, end - start);
        char name[kSectionKeep + 1];
        if (old_line_section(first_text_line(line), name)) dropping = managed_section(name);
        if (!dropping) {
          out += line;
          out += '\n';
        }
      }
      start = end + 1;
    }
    // Used only when nothing was kept; afterwards the header is part of the kept text and is not
    // added twice.
    if (out.empty() && spec->header) out = spec->header;

    bool any_name = false;
    for (const PadProfile &p : st->pads) any_name = any_name || (p.in_use && p.name[0]);
    if (any_name) {
      out += "[gamepads]\n";
      for (const PadProfile &p : st->pads)
        if (p.in_use && p.name[0]) appendf(&out, "%s = %s\n", p.guid, p.name);
      out += "\n";
    }
    out += "[mapping]\n";
    write_layout(&out, spec, st->defaults, width);
    out += "\n";
    for (const PadProfile &p : st->pads) {
      if (!p.in_use) continue;
      appendf(&out, "[mapping.%s]\n", p.guid);
      appendf(&out, "%-*s = %d\n", width, "deadzone", clamp_int(p.deadzone, 0, 100));
      appendf(&out, "%-*s = %d\n", width, "name_custom", p.custom_name ? 1 : 0);
      write_layout(&out, spec, p.layout, width);
      out += "\n";
    }
    // The text is complete before the file is touched, so running out of memory while building it
    // costs nothing on disk.
    bind_file_replace(kTag, st->path, out);
  } catch (const std::bad_alloc &) {
    fprintf(stderr, "%s out of memory; %s is left as it is\n", kTag, st->path);
  }
}

bool file_has_probe(const PadBindSpec *spec, const char *path) {
  std::vector<std::string> lines;
  if (bind_file_read_lines(path, &lines) != BindFileState::kRead) return false;
  bool found = false;
  for (std::string &text : lines) {
    const char *line = skip_blanks(text.data());
    for (const char *const *p = spec->probe_prefixes; *p && !found; p++)
      found = strncmp(line, *p, strlen(*p)) == 0;
    if (found) break;
  }
  return found;
}

void attach_and_load(PadBindStore *st, const char *path) {
  copy_cut(st->path, sizeof(st->path), path, sizeof(st->path) - 1);
  const int index = (int)(st - s_pad_binds.stores);
  const BindFileState state = load_ini(st);
  s_pad_binds.unreadable[index] = state == BindFileState::kUnreadable;
  bool changed = heal_cardinals(st->spec, &st->defaults);
  // The repair stands before the "||" so that it runs for each profile even once changed is true.
  for (PadProfile &p : st->pads)
    if (p.in_use) changed = heal_cardinals(st->spec, &p.layout) || changed;
  st->loaded = 1;
  if (state == BindFileState::kUnreadable) {
    bind_file_report_unreadable(kTag, st->path);
    return;
  }
  // The file is written back when it was missing, when a repair changed something, or when the
  // spec has probes and none is found in it. Otherwise it stays untouched.
  if (state == BindFileState::kRead && !changed) {
    if (!st->spec->probe_prefixes || file_has_probe(st->spec, st->path)) return;
  }
  write_ini(st);
}

PadBindStore *store_of(const PadBindSpec *spec, bool *claimed) {
  *claimed = false;
  // Specs are told apart by address, so a copy of a spec would claim a store of its own.
  for (PadBindStore &st : s_pad_binds.stores)
    if (st.spec == spec) return &st;
  for (PadBindStore &st : s_pad_binds.stores) {
    if (st.spec) continue;
    memset(&st, 0, sizeof(st));
    st.spec = spec;
    *claimed = true;
    return &st;
  }
  fprintf(stderr, "[pad_binds] no free store for spec %p — raise KUI_PAD_MAX_STORES\n", (const void *)spec);
  return nullptr;
}

PadBindStore *ensure_init(const PadBindSpec *spec, const char *path) {
  if (!spec) return nullptr;
  bool claimed;
  PadBindStore *st = store_of(spec, &claimed);
  if (!st) return nullptr;
  char wanted[kPadPathSize];
  copy_cut(wanted, sizeof(wanted), path ? path : "input.ini", sizeof(wanted) - 1);
  // A null or empty path never takes this way out, so such calls read the file again each time.
  // The compare uses the cut path, the form attach_and_load stored.
  if (!claimed && st->loaded && path && st->path[0] && strcmp(st->path, wanted) == 0) return st;
  attach_and_load(st, wanted);
  return st;
}

// The profile of a caller's GUID, made when missing; null when the GUID is
// unusable or the table is full.
PadProfile *caller_profile(PadBindStore *st, const char *guid) {
  char g[kPadGuidSize];
  if (!st || !take_guid(guid, g)) return nullptr;
  return alloc_map(st, g);
}

// Lookups and deletion use this, so asking about an unknown pad adds no profile.
PadProfile *existing_profile(PadBindStore *st, const char *guid) {
  char g[kPadGuidSize];
  if (!st || !take_guid(guid, g)) return nullptr;
  return find_profile(st, g);
}

}  // namespace

void kui_pad_binds_init(const PadBindSpec *spec, const char *path) {
  if (!spec) return;
  bool claimed;
  PadBindStore *st = store_of(spec, &claimed);
  if (!st) return;
  // Forces a fresh read even when the path is the same, which also gives an unreadable file
  // another chance.
  st->loaded = 0;
  ensure_init(spec, path);
}

int kui_pad_binds_known_count(const PadBindSpec *spec, const char *path) {
  PadBindStore *st = ensure_init(spec, path);
  if (!st) return 0;
  int n = 0;
  for (const PadProfile &p : st->pads) n += p.in_use ? 1 : 0;
  return n;
}

int kui_pad_binds_known_at(const PadBindSpec *spec, const char *path, int index, char *guid, size_t guid_size,
                           char *label, size_t label_size) {
  PadBindStore *st = ensure_init(spec, path);
  if (!st || index < 0) return 0;
  int seen = 0;
  for (const PadProfile &p : st->pads) {
    // seen advances only on used slots: with slots 0 and 2 in use, index 1 is slot 2. A deletion
    // shifts the later indexes.
    if (!p.in_use || seen++ != index) continue;
    if (guid && guid_size > 0) copy_cut(guid, guid_size, p.guid, guid_size - 1);
    if (label && label_size > 0) {
      char text[kPadNameSize + 16];
      const size_t len = strlen(p.guid);
      if (name_known(p.name))
        snprintf(text, sizeof(text), "%s", p.name);
      else if (len >= 8)
        snprintf(text, sizeof(text), "Controller \xE2\x80\xA6%s", p.guid + len - 8);
      else
        snprintf(text, sizeof(text), "Controller");
      copy_cut(label, label_size, text, label_size - 1);
    }
    return 1;
  }
  return 0;
}

void kui_pad_binds_name(const PadBindSpec *spec, const char *path, const char *guid, char *out, size_t size) {
  if (out && size > 0) out[0] = 0;
  PadProfile *p = existing_profile(ensure_init(spec, path), guid);
  if (p && out && size > 0) copy_cut(out, size, p->name, size - 1);
}

int kui_pad_binds_name_is_custom(const PadBindSpec *spec, const char *path, const char *guid) {
  PadProfile *p = existing_profile(ensure_init(spec, path), guid);
  return p && p->custom_name ? 1 : 0;
}

int kui_pad_binds_deadzone(const PadBindSpec *spec, const char *path, const char *guid) {
  PadBindStore *st = ensure_init(spec, path);
  PadProfile *p = existing_profile(st, guid);
  if (p) return clamp_int(p->deadzone, 0, 100);
  return spec ? spec->default_deadzone : 0;
}

void kui_pad_binds_label(const PadBindSpec *spec, const char *path, const char *guid, int button, char *out,
                         size_t size) {
  if (!out || size < 1) return;
  PadBindStore *st = ensure_init(spec, path);
  // Stands when there is no store, when the button is out of range, or when the profile, [mapping]
  // and the spec, tried in this order, all have nothing for it.
  const char *text = "(unbound)";
  if (st && button >= 0 && button < button_limit(spec)) {
    PadProfile *p = existing_profile(st, guid);
    if (p && p->layout.entry[button][0])
      text = p->layout.entry[button];
    else if (st->defaults.entry[button][0])
      text = st->defaults.entry[button];
    else if (default_entry(spec, button)[0])
      text = default_entry(spec, button);
  }
  copy_cut(out, size, text, size - 1);
}

void kui_pad_binds_remember(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                            int deadzone) {
  PadBindStore *st = ensure_init(spec, path);
  PadProfile *p = caller_profile(st, guid);
  if (!p) return;
  char n[kPadNameSize];
  take_name(n, name);
  // A custom name is kept; an automatic one is replaced by any known name. A negative deadzone
  // leaves the stored one as it is.
  if (name_known(n) && !(p->custom_name && p->name[0])) memcpy(p->name, n, sizeof(n));
  if (deadzone >= 0) p->deadzone = deadzone > 100 ? 100 : deadzone;
  write_ini(st);
}

void kui_pad_binds_rename(const PadBindSpec *spec, const char *path, const char *guid, const char *name) {
  if (!name || !*name) return;
  PadBindStore *st = ensure_init(spec, path);
  PadProfile *p = caller_profile(st, guid);
  if (!p) return;
  take_name(p->name, name);
  p->custom_name = 1;
  write_ini(st);
}

void kui_pad_binds_save_profile(const PadBindSpec *spec, const char *path, const char *guid, const char *name,
                                int custom, int deadzone) {
  PadBindStore *st = ensure_init(spec, path);
  PadProfile *p = caller_profile(st, guid);
  if (!p) return;
  if (name && *name) take_name(p->name, name);
  p->custom_name = custom ? 1 : 0;
  // spec is non-null here, as ensure_init gave a store. A negative deadzone means the spec's
  // default, and 150 is saved as 100.
  p->deadzone = clamp_int(deadzone < 0 ? spec->default_deadzone : deadzone, 0, 100);
  write_ini(st);
}

void kui_pad_binds_reset(const PadBindSpec *spec, const char *path, const char *guid) {
  PadBindStore *st = ensure_init(spec, path);
  PadProfile *p = caller_profile(st, guid);
  if (!p) return;
  // Restores the spec's table, not the [mapping] entries a new profile would start with; name and
  // deadzone stay.
  set_spec_defaults(spec, &p->layout);
  write_ini(st);
}

void kui_pad_binds_set(const PadBindSpec *spec, const char *path, const char *guid, int button, int kind, int code,
                       int sign) {
  // Checked before the store is touched, so a bad button number neither loads nor writes a file.
  if (!spec || button < 0 || spec->button_count < 0 || button >= spec->button_count || button >= KUI_PAD_MAX_BUTTONS)
    return;
  PadBindStore *st = ensure_init(spec, path);
  PadProfile *p = caller_profile(st, guid);
  if (!p) return;
  // Stays empty, which unbinds, for a kind other than 1 or 2 and for a button code SDL does not
  // name.
  char entry[kPadEntrySize] = "";
  if (kind == 1) {
    const char *name = (code >= 0 && code < SDL_CONTROLLER_BUTTON_MAX)
                           ? SDL_GameControllerGetStringForButton((SDL_GameControllerButton)code)
                           : nullptr;
    copy_cut(entry, sizeof(entry), name, sizeof(entry) - 1);
  } else if (kind == 2) {
    const char *name = (code >= 0 && code < SDL_CONTROLLER_AXIS_MAX)
                           ? SDL_GameControllerGetStringForAxis((SDL_GameControllerAxis)code)
                           : nullptr;
    // Axis lefty with a negative sign becomes "lefty-"; a sign of zero counts as positive.
    snprintf(entry, sizeof(entry), "%.45s%c", (name && *name) ? name : "axis", sign < 0 ? '-' : '+');
  }
  memcpy(p->layout.entry[button], entry, sizeof(entry));
  write_ini(st);
}

void kui_pad_binds_delete(const PadBindSpec *spec, const char *path, const char *guid) {
  PadBindStore *st = ensure_init(spec, path);
  PadProfile *p = existing_profile(st, guid);
  if (!p) return;
  // Zeroing clears in_use and frees the slot. The profile's section disappears with the write, as
  // write_ini carries over no old mapping sections.
  memset(p, 0, sizeof(*p));
  write_ini(st);
}

void kui_pad_binds_sibling_path(const char *path_a, const char *name_b, char *out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  if (!name_b || !*name_b) return;
  size_t folder = 0;  // length of A's folder part with its separator
  // Accepts both separators. "saves/input.cfg" gives folder 6, so "saves/" is kept; without a
  // separator it stays 0 and the result is the bare name.
  for (size_t i = 0; path_a && path_a[i]; i++)
    if (path_a[i] == '/' || path_a[i] == '\\') folder = i + 1;
  std::string text;
  try {
    text.assign(path_a ? path_a : "", folder);
    text += name_b;
  } catch (const std::bad_alloc &) {
    return;
  }
  copy_cut(out, size, text.c_str(), size - 1);
}

// Null specs make all slots free, so the next call claims one and loads its file anew; nothing is
// written here.
void kui_pad_binds_state_reset() { memset(&s_pad_binds, 0, sizeof(s_pad_binds)); }
