#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_glyphs_internal.h"

#include <algorithm>
#include <cstring>

const ImWchar kLauncherMainRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0};
const ImWchar kLauncherSymbolRanges[] = {0x2000, 0x206F, 0x2190, 0x21FF, 0x2300, 0x23FF, 0x2460, 0x24FF, 0x25A0,
                                         0x25FF, 0x2600, 0x26FF, 0x2700, 0x27BF, 0x2B00, 0x2BFF, 0};
const ImWchar kLauncherEmojiRanges[] = {0x1F300, 0x1F5FF, 0x1F600, 0x1F64F, 0x1F680, 0x1F6FF, 0x1F900, 0x1F9FF, 0};

namespace {

// The characters noted, put back by launcher_glyphs_reset. A snapshot holds
// none of it: host-side.
struct LauncherGlyphsState {
  std::vector<uint32_t> noted;  // sorted, without repeats
  bool changed;                 // noted since the ranges were last taken
};
LauncherGlyphsState s_glyphs;

bool in_ranges(const ImWchar *r, uint32_t c) {
  for (; r[0]; r += 2)
    if (c >= r[0] && c <= r[1]) return true;
  return false;
}

// The next character of a UTF-8 text and its length; a byte that starts no
// well-formed sequence counts as one character of its own (never noted).
uint32_t next_char(const unsigned char *p, size_t *len) {
  const unsigned char b = p[0];
  int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (n <= 1) {
    *len = 1;
    return n == 1 ? b : 0;
  }
  uint32_t c = b & (0x7F >> n);
  for (int i = 1; i < n; i++) {
    if ((p[i] & 0xC0) != 0x80) {
      *len = 1;
      return 0;
    }
    c = c << 6 | (p[i] & 0x3F);
  }
  *len = (size_t)n;
  return c;
}

}  // namespace

bool launcher_glyph_is_fixed(uint32_t c) {
  return c < 0x80 || in_ranges(kLauncherMainRanges, c) || in_ranges(kLauncherSymbolRanges, c) ||
         in_ranges(kLauncherEmojiRanges, c);
}

void launcher_glyphs_note(const char *utf8) {
  if (!utf8) return;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
  while (*p) {
    size_t len = 1;
    const uint32_t c = *p < 0x80 ? *p : next_char(p, &len);
    p += len;
    // Control characters, surrogates, the private-use planes (the emoji
    // pictures' glyphs) and what ImWchar cannot hold are never noted.
    if (c < 0x80 || launcher_glyph_is_fixed(c) || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xF0000 ||
        c > IM_UNICODE_CODEPOINT_MAX)
      continue;
    const auto at = std::lower_bound(s_glyphs.noted.begin(), s_glyphs.noted.end(), c);
    if (at != s_glyphs.noted.end() && *at == c) continue;
    s_glyphs.noted.insert(at, c);
    s_glyphs.changed = true;
  }
}

bool launcher_glyphs_changed() { return s_glyphs.changed; }

std::vector<ImWchar> launcher_glyphs_ranges() {
  std::vector<ImWchar> r;
  for (size_t i = 0; i < s_glyphs.noted.size();) {
    size_t j = i;
    while (j + 1 < s_glyphs.noted.size() && s_glyphs.noted[j + 1] == s_glyphs.noted[j] + 1) j++;
    r.push_back((ImWchar)s_glyphs.noted[i]);
    r.push_back((ImWchar)s_glyphs.noted[j]);
    i = j + 1;
  }
  r.push_back(0);
  s_glyphs.changed = false;
  return r;
}

void launcher_glyphs_reset() {
  s_glyphs.noted.clear();
  s_glyphs.changed = false;
}

size_t launcher_glyphs_count() { return s_glyphs.noted.size(); }
