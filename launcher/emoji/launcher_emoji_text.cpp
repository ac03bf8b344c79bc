/*
 * Converts GUI text between plain UTF-8 and a form in which an emoji sequence is one private-use
 * character. emoji_display scans a text, finds or makes a sprite for each sequence and writes the
 * sprite's glyph, or the sequence itself when there is no picture. emoji_restore reverses this by
 * using the code point as an index into the sprite list, and the edit callback runs both over a
 * text field's buffer. They share the global sprite list, lookup, pixel height and byte total; no
 * picture is made until emoji_sprites_render_at has set a height above zero.
 */
#include "launcher/emoji/launcher_emoji_text.h"

#include <cstring>
#include <vector>

#include "launcher/emoji/korvex_emoji.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_imgui_shim.h"

// The sprites, globals by the names the design gives them, put back by
// emoji_sprites_reset. A snapshot holds none of it: host-side.
std::vector<EmojiSprite> g_emoji_sprites;
std::unordered_map<std::string, int> g_emoji_lookup;
int g_emoji_px = 0;
bool g_emoji_atlas_dirty = false;
uint64_t g_emoji_sprite_bytes = 0;

namespace {

// The UTF-8 form of a sprite's code point (always four bytes: U+F0000..).
void put_glyph(int codepoint, char *dst) {
  // U+F0005, for example, becomes the bytes F3 B0 80 85.
  dst[0] = (char)(0xF0 | ((codepoint >> 18) & 0x07));
  dst[1] = (char)(0x80 | ((codepoint >> 12) & 0x3F));
  dst[2] = (char)(0x80 | ((codepoint >> 6) & 0x3F));
  dst[3] = (char)(0x80 | (codepoint & 0x3F));
}
constexpr size_t kGlyphBytes = 4;

// On failure the sprite and the byte total stay untouched. The total is only added to here, so a
// caller that replaces pictures has to zero it first.
bool render_into(EmojiSprite &sprite, int px) {
  EmojiBitmap bm{};
  if (!korvex_emoji_render(sprite.sequence.data(), sprite.sequence.size(), px, &bm)) return false;
  const size_t bytes = (size_t)bm.width * (size_t)bm.height * 4;
  sprite.pixels.assign(bm.pixels, bm.pixels + bytes);
  sprite.width = bm.width;
  sprite.height = bm.height;
  sprite.has_pixels = true;
  korvex_emoji_free(&bm);
  g_emoji_sprite_bytes += bytes;
  return true;
}

// The glyph code point of a sequence, 0 when it is shown as text.
int glyph_for(const char *seq, size_t len) {
  const std::string key(seq, len);
  const auto found = g_emoji_lookup.find(key);
  if (found != g_emoji_lookup.end()) {
    // A sequence that failed to render keeps its entry without a picture, so it is not rendered
    // again for each text that holds it.
    const EmojiSprite &s = g_emoji_sprites[(size_t)found->second];
    return s.has_pixels ? s.codepoint : 0;
  }
  // The budget is tested before drawing: with 64 by 64 pictures of 16384 bytes, the 512th brings
  // the total to 8388608, one above the limit, and the 513th is refused. A refused sequence gets
  // no entry.
  if (g_emoji_sprites.size() >= (size_t)kEmojiMaxSprites || g_emoji_sprite_bytes > kEmojiMaxSpriteBytes) return 0;
  const int index = (int)g_emoji_sprites.size();
  // The code point has to match the position in the list, because emoji_restore finds the sprite
  // by subtracting the base.
  EmojiSprite sprite{key, kEmojiCodepointBase + index, 0, 0, {}, false, -1};
  if (render_into(sprite, g_emoji_px)) g_emoji_atlas_dirty = true;
  g_emoji_lookup.emplace(key, index);
  g_emoji_sprites.push_back(std::move(sprite));
  const EmojiSprite &s = g_emoji_sprites.back();
  return s.has_pixels ? s.codepoint : 0;
}

// One character's length as the scanner decodes it: a lead byte counts
// with its continuation bytes only when they are all there, so a stray lead
// byte is a character of its own and never swallows the glyph after it.
size_t restore_char_length(const unsigned char *s, size_t left) {
  int len = 1;
  utf8_decode(s, left, &len);
  return len > 0 ? (size_t)len : 1;
}

}  // namespace

char *emoji_display(const char *stored, char *out, size_t out_size) {
  if (!out || out_size == 0) return out;
  const size_t cap = out_size - 1;
  size_t w = 0;
  const auto copy = [&](const char *src, size_t n) {
    const size_t room = cap - w;
    if (n > room) n = room;
    memcpy(out + w, src, n);
    w += n;
  };
  const size_t n = stored ? strlen(stored) : 0;
  size_t pos = 0;
  while (pos < n && w < cap) {
    size_t start = 0, len = 0;
    if (!korvex_emoji_scan(stored, n, pos, &start, &len)) {
      copy(stored + pos, n - pos);
      break;
    }
    copy(stored + pos, start - pos);
    if (w >= cap) break;
    const int glyph = g_emoji_px > 0 ? glyph_for(stored + start, len) : 0;
    if (glyph) {
      // A glyph is written whole or not at all; a partial one could not be turned back into its
      // sequence.
      if (w + kGlyphBytes > cap) break;
      put_glyph(glyph, out + w);
      w += kGlyphBytes;
    } else {
      copy(stored + start, len);
    }
    pos = start + len;
  }
  out[w] = 0;
  launcher_glyphs_note(out);
  return out + w;
}

void emoji_restore(const char *display, char out[kEmojiRestoreSize]) {
  if (!out) return;
  constexpr size_t cap = kEmojiRestoreSize - 1;
  size_t w = 0;
  const unsigned char *s = (const unsigned char *)(display ? display : "");
  size_t left = strlen((const char *)s);
  const int sprites = (int)g_emoji_sprites.size();
  while (left > 0 && w < cap) {
    const size_t len = restore_char_length(s, left);
    const char *piece = (const char *)s;
    size_t piece_len = len;
    if (len == kGlyphBytes) {
      const int cp = ((s[0] & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
      const int index = cp - kEmojiCodepointBase;
      // Private-use characters outside the sprite range are copied through unchanged.
      if (index >= 0 && index < sprites) {
        piece = g_emoji_sprites[(size_t)index].sequence.data();
        piece_len = g_emoji_sprites[(size_t)index].sequence.size();
      }
    }
    if (w + piece_len > cap) break;
    memcpy(out + w, piece, piece_len);
    w += piece_len;
    s += len;
    left -= len;
  }
  out[w] = 0;
}

int emoji_input_callback(ImGuiInputTextCallbackData *data) {
  if (!data || data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
  char restored[kEmojiRestoreSize];
  char shown[kEmojiRestoreSize];
  emoji_restore(data->Buf, restored);
  emoji_display(restored, shown, sizeof(shown));
  // Nothing new to convert, so the buffer and the cursor stay alone.
  if (strcmp(shown, data->Buf) == 0) return 0;
  const int shown_len = (int)strlen(shown);
  if (shown_len >= data->BufSize) return 0;
  int k = data->CursorPos < 0 ? 0 : data->CursorPos;
  if (k > data->BufTextLen) k = data->BufTextLen;
  if (k > (int)kEmojiRestoreSize - 1) k = (int)kEmojiRestoreSize - 1;
  // The text before the cursor is saved now, since the edit below overwrites the buffer.
  char prefix[kEmojiRestoreSize];
  memcpy(prefix, data->Buf, (size_t)k);
  prefix[k] = 0;
  char prefix_restored[kEmojiRestoreSize];
  char prefix_shown[kEmojiRestoreSize];
  emoji_restore(prefix, prefix_restored);
  // Converting the prefix alone gives the new cursor: after "a" and a six-byte sequence with a
  // picture, position 7 becomes 5.
  const int cursor = (int)(emoji_display(prefix_restored, prefix_shown, sizeof(prefix_shown)) - prefix_shown);
  data->DeleteChars(0, data->BufTextLen);
  data->InsertChars(0, shown);
  // Set last, because deleting and inserting move the cursor themselves.
  data->CursorPos = data->SelectionStart = data->SelectionEnd = cursor;
  return 0;
}

void emoji_sprites_render_at(int pixel_height) {
  if (pixel_height == g_emoji_px) return;
  g_emoji_px = pixel_height;
  // Sprites keep their code points and lookup entries, so texts already in display form stay
  // valid; just the pictures and their total start over.
  g_emoji_sprite_bytes = 0;
  for (EmojiSprite &s : g_emoji_sprites) {
    s.pixels.clear();
    s.pixels.shrink_to_fit();
    s.width = s.height = 0;
    s.has_pixels = false;
    if (pixel_height > 0 && g_emoji_sprite_bytes <= kEmojiMaxSpriteBytes) render_into(s, pixel_height);
  }
}

// Display texts held across this call can no longer be restored, as their code points have lost
// their sprites.
void emoji_sprites_reset() {
  g_emoji_sprites.clear();
  g_emoji_lookup.clear();
  g_emoji_px = 0;
  g_emoji_atlas_dirty = false;
  g_emoji_sprite_bytes = 0;
}
