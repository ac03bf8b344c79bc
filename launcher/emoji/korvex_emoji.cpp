// Emoji sequence scanning and the choice of renderer for one sequence.
#include "launcher/emoji/korvex_emoji.h"

#include <cstdlib>
#include <mutex>

namespace {

// Both ends are inclusive. The tables must stay sorted and without overlaps, because in_list finds
// a range by binary search.
struct Range {
  uint32_t lo, hi;
};

// Characters shown as emoji by default.
const Range kPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F},
    {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF},
    {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
};

// Characters shown as emoji only with the emoji variation selector.
const Range kTextPresentation[] = {
    {0xA9, 0xA9},       {0xAE, 0xAE},       {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x2328, 0x2328},   {0x23CF, 0x23CF},
    {0x23ED, 0x23EF},   {0x23F1, 0x23F2},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FC},   {0x2600, 0x2604},   {0x260E, 0x260E},
    {0x2611, 0x2611},   {0x2618, 0x2618},   {0x261D, 0x261D},   {0x2620, 0x2620},   {0x2622, 0x2623},
    {0x2626, 0x2626},   {0x262A, 0x262A},   {0x262E, 0x262F},   {0x2638, 0x263A},   {0x2640, 0x2640},
    {0x2642, 0x2642},   {0x265F, 0x2660},   {0x2663, 0x2663},   {0x2665, 0x2666},   {0x2668, 0x2668},
    {0x267B, 0x267B},   {0x267E, 0x267E},   {0x2692, 0x2692},   {0x2694, 0x2697},   {0x2699, 0x2699},
    {0x269B, 0x269C},   {0x26A0, 0x26A0},   {0x26A2, 0x26A7},   {0x26B0, 0x26B1},   {0x26C8, 0x26CD},
    {0x26CF, 0x26CF},   {0x26D1, 0x26D1},   {0x26D3, 0x26D3},   {0x26E9, 0x26E9},   {0x26EB, 0x26F1},
    {0x26F4, 0x26F4},   {0x26F7, 0x26F9},   {0x2702, 0x2704},   {0x2708, 0x2709},   {0x270C, 0x270D},
    {0x270F, 0x270F},   {0x2712, 0x2712},   {0x2714, 0x2714},   {0x2716, 0x2716},   {0x271D, 0x271D},
    {0x2721, 0x2721},   {0x2733, 0x2734},   {0x2744, 0x2744},   {0x2747, 0x2747},   {0x2763, 0x2764},
    {0x27A1, 0x27A1},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x3030, 0x3030},   {0x303D, 0x303D},
    {0x3297, 0x3297},   {0x3299, 0x3299},   {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F202, 0x1F202},
    {0x1F237, 0x1F237},
};

constexpr uint32_t kVs16 = 0xFE0F;
constexpr uint32_t kKeycap = 0x20E3;
constexpr uint32_t kZwj = 0x200D;
// Ends a run of tag characters. It lies just past the range is_tag accepts, so a loop over tags
// stops on it.
constexpr uint32_t kCancelTag = 0xE007F;

// Binary search over the half-open span lo..hi of table indexes. A code point in a gap between
// ranges narrows the span to nothing: 0x23F1 falls between {0x23F0, 0x23F0} and {0x23F3, 0x23F3}
// of kPresentation, so the result there is false, and only kTextPresentation holds it.
template <size_t N>
bool in_list(const Range (&list)[N], uint32_t cp) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (cp < list[mid].lo)
      hi = mid;
    else if (cp > list[mid].hi)
      lo = mid + 1;
    else
      return true;
  }
  return false;
}

bool is_regional(uint32_t cp) { return cp >= 0x1F1E6 && cp <= 0x1F1FF; }
// These five skin tones also lie inside the 0x1F300..0x1F64F range of kPresentation, so one
// standing alone counts as an element by itself.
bool is_modifier(uint32_t cp) { return cp >= 0x1F3FB && cp <= 0x1F3FF; }
bool is_tag(uint32_t cp) { return cp >= 0xE0020 && cp <= 0xE007E; }

// The code point at offset pos, or 0 with length 0 at the end.
uint32_t peek(const unsigned char *s, size_t n, size_t pos, int *len) {
  // Length 0 is what tells the end of the text from a real U+0000, so callers test the length
  // before the code point. utf8_decode cannot signal this, since it gives length 1 even for no
  // bytes.
  if (pos >= n) {
    *len = 0;
    return 0;
  }
  return utf8_decode(s + pos, n - pos, len);
}

// The tail after an emoji-presentation character at `pos`.
size_t presentation_tail(const unsigned char *s, size_t n, size_t pos, bool first_is_modifier) {
  // The optional parts are taken in a fixed order: variation selector, skin tone, tag run. pos
  // moves past a part only once it is accepted, so the result is the offset just after the last
  // accepted one.
  int len = 0;
  uint32_t cp = peek(s, n, pos, &len);
  if (len && cp == kVs16) {
    pos += (size_t)len;
    cp = peek(s, n, pos, &len);
  }
  // A skin tone that is itself the base takes no second one; the next tone starts an element of
  // its own.
  if (len && is_modifier(cp) && !first_is_modifier) {
    pos += (size_t)len;
    cp = peek(s, n, pos, &len);
  }
  if (len && is_tag(cp)) {
    // p runs ahead over the tags while pos waits, so a run without the cancel tag stays outside
    // the element. A black flag (4 bytes) with five tags (20) and the cancel tag (4) makes one
    // element of 28 bytes.
    size_t p = pos;
    while (len && is_tag(cp)) {
      p += (size_t)len;
      cp = peek(s, n, p, &len);
    }
    if (len && cp == kCancelTag) pos = p + (size_t)len;
  }
  return pos;
}

}  // namespace

uint32_t utf8_decode(const unsigned char *s, size_t remaining, int *length) {
  int dummy;
  int &len = length ? *length : dummy;
  // The length is 1 even here, so a loop that advances by it cannot stall.
  if (!s || remaining == 0) {
    len = 1;
    return 0xFFFD;
  }
  const unsigned char c = s[0];
  if (c < 0x80) {
    len = 1;
    return c;
  }
  int more;
  uint32_t cp;
  // The lead byte gives the number of continuation bytes and the top bits; each continuation byte
  // adds six more. E2 9A A1 starts with 2, becomes 0x9A after the second byte and 0x26A1 after the
  // third.
  if ((c & 0xE0) == 0xC0) {
    more = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3;
    cp = c & 0x07;
  } else {
    len = 1;
    return 0xFFFD;
  }
  // This must come before the loop, which would otherwise read past the remaining bytes of a
  // character cut off at the end.
  if (remaining < (size_t)more + 1) {
    len = 1;
    return 0xFFFD;
  }
  for (int i = 1; i <= more; i++) {
    // Only the lead byte is given up, so the caller tries again at the very next byte, which may
    // start a valid character.
    if ((s[i] & 0xC0) != 0x80) {
      len = 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  len = more + 1;
  return cp;
}

// The first character decides which form is tried, and each form returns its own result without
// falling through to the next.
size_t scan_element(const unsigned char *s, size_t remaining) {
  if (!s || remaining == 0) return 0;
  int len = 0;
  const uint32_t first = utf8_decode(s, remaining, &len);
  size_t pos = (size_t)len;
  // Digits, # and * are emoji only when the keycap mark follows, with or without a variation
  // selector between. "1" with both is 1 + 3 + 3 = 7 bytes; a plain "1" gives 0 and stays text.
  if (first == '#' || first == '*' || (first >= '0' && first <= '9')) {
    int l2 = 0;
    uint32_t cp = peek(s, remaining, pos, &l2);
    if (l2 && cp == kVs16) {
      pos += (size_t)l2;
      cp = peek(s, remaining, pos, &l2);
    }
    return (l2 && cp == kKeycap) ? pos + (size_t)l2 : 0;
  }
  // Regional indicators pair up from the left: of three in a row the first two form an 8-byte
  // element and the third is a 4-byte element alone.
  if (is_regional(first)) {
    int l2 = 0;
    const uint32_t cp = peek(s, remaining, pos, &l2);
    return (l2 && is_regional(cp)) ? pos + (size_t)l2 : pos;
  }
  if (in_list(kPresentation, first)) return presentation_tail(s, remaining, pos, is_modifier(first));
  if (in_list(kTextPresentation, first)) {
    int l2 = 0;
    uint32_t cp = peek(s, remaining, pos, &l2);
    if (!l2 || cp != kVs16) return 0;
    pos += (size_t)l2;
    cp = peek(s, remaining, pos, &l2);
    if (l2 && is_modifier(cp)) pos += (size_t)l2;
    return pos;
  }
  return 0;
}

int korvex_emoji_scan(const char *text, size_t text_length, size_t start, size_t *out_start, size_t *out_length) {
  if (!text || !out_start || !out_length) return 0;
  const unsigned char *s = (const unsigned char *)text;
  size_t pos = start;
  while (pos < text_length) {
    const size_t element = scan_element(s + pos, text_length - pos);
    if (element == 0) {
      // Steps over the whole character rather than one byte, so that the next attempt starts on a
      // character boundary. Malformed input advances by one byte.
      int len = 1;
      utf8_decode(s + pos, text_length - pos, &len);
      pos += (size_t)len;
      continue;
    }
    size_t end = pos + element;
    // Extends the sequence while a joiner is followed by another element. Two 4-byte emoji around
    // the 3-byte joiner give a length of 11. When no element follows, end has not moved yet, so a
    // dangling joiner is left out.
    for (;;) {
      int len = 0;
      const uint32_t cp = peek(s, text_length, end, &len);
      if (!len || cp != kZwj) break;
      const size_t next = scan_element(s + end + len, text_length - end - (size_t)len);
      if (next == 0) break;
      end += (size_t)len + next;
    }
    *out_start = pos;
    *out_length = end - pos;
    return 1;
  }
  return 0;
}

namespace {

// The probe may run on the launcher's font worker while the window opens.
std::once_flag s_probed;  // g_probed
// Written only inside the call_once below; read it only after probe_once has returned, which also
// makes the value visible to the reading thread.
int s_backend = 0;        // g_backend

// The first caller draws the test picture, and callers arriving meanwhile wait until it is done.
// The outcome then holds for the whole process.
void probe_once() {
  std::call_once(s_probed, [] {
    EmojiBitmap probe{};
    s_backend = korvex_emoji_platform_render("\xF0\x9F\x98\x80", 4, 16, &probe) ? 1 : 0;
    // Runs after a failed probe too: pixels started out null, and free accepts null.
    korvex_emoji_free(&probe);
  });
}

}  // namespace

int korvex_emoji_render(const char *sequence, size_t length, int pixel_height, EmojiBitmap *out) {
  if (!sequence || length == 0 || pixel_height <= 0 || !out) return 0;
  *out = EmojiBitmap{};
  char a = 0, b = 0;
  // Flags come before the probe, so they can be drawn even when the platform renderer does not
  // work. A pair without a cell in the sheet goes on to the platform renderer, but a failed flag
  // drawing is returned as it is.
  if (korvex_emoji_flags_code(sequence, length, &a, &b) && korvex_emoji_flags_has(a, b))
    return korvex_emoji_flags_render(a, b, pixel_height, out);
  probe_once();
  if (!s_backend) return 0;
  return korvex_emoji_platform_render(sequence, length, pixel_height, out);
}

int korvex_emoji_backend_available() {
  probe_once();
  return s_backend;
}

const char *korvex_emoji_backend_name() {
  probe_once();
  return s_backend ? korvex_emoji_platform_name() : "none";
}

// Releases the pixels with free, so a renderer must allocate them with malloc. Clearing the fields
// makes a second call on the same bitmap do nothing; the struct itself stays the caller's.
void korvex_emoji_free(EmojiBitmap *bitmap) {
  if (!bitmap) return;
  free(bitmap->pixels);
  bitmap->pixels = nullptr;
  bitmap->width = bitmap->height = 0;
}

int korvex_emoji_render_freetype(const char *, size_t, int, EmojiBitmap *) { return 0; }
const char *korvex_emoji_freetype_name() { return "none"; }
