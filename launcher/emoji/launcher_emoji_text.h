// Emoji in GUI texts. Every emoji sequence the launcher meets gets a sprite
// (its picture from korvex_emoji_render) and a private-use code point; the
// frame loop puts each sprite that has a picture into the main font as a
// custom glyph. Texts are kept in stored form (plain UTF-8) and shown in
// display form, in which each sequence with a picture is one private-use
// character.
//
// The GUI's characters are 16 bits wide, so the sprites take the Basic
// Multilingual Plane's private-use area: sprite i is U+E000 + i (at most
// 1024 sprites, U+E000..U+E3FF), three bytes in UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct ImGuiInputTextCallbackData;

inline constexpr int kEmojiCodepointBase = 0xE000;
inline constexpr int kEmojiMaxSprites = 1024;
inline constexpr uint64_t kEmojiMaxSpriteBytes = 0x7FFFFF;
inline constexpr size_t kEmojiRestoreSize = 1024;

struct EmojiSprite {
  std::string sequence;  // the UTF-8 bytes of the sequence
  int codepoint;         // kEmojiCodepointBase + index
  int width, height;     // 0 while it has no picture
  std::vector<unsigned char> pixels;  // straight-alpha RGBA
  bool has_pixels;
  int atlas_rect;  // the font atlas's rectangle for its glyph, -1 none
};

extern std::vector<EmojiSprite> g_emoji_sprites;
extern std::unordered_map<std::string, int> g_emoji_lookup;
extern int g_emoji_px;  // sprite pixel height; 0 before the first font build
extern bool g_emoji_atlas_dirty;
extern uint64_t g_emoji_sprite_bytes;

// Stored form into display form (out_size >= 1), making sprites for
// sequences seen for the first time. Returns the terminating NUL in out.
char *emoji_display(const char *stored, char *out, size_t out_size);
// Display form back into stored form, at most 1023 bytes plus NUL.
void emoji_restore(const char *display, char out[kEmojiRestoreSize]);
// Edit callback of a text field kept in display form
// (ImGuiInputTextFlags_CallbackEdit); ignores every other event.
int emoji_input_callback(ImGuiInputTextCallbackData *data);

// Renders every sprite again at a new pixel height (the frame loop's font
// rebuild): drops the old pictures and, while the byte budget lasts, draws
// each sequence anew. Nothing happens when the height is unchanged.
void emoji_sprites_render_at(int pixel_height);

// Text input: with 16-bit ImWchar, the GUI library turns every typed or pasted
// character above U+FFFF into U+FFFD before a text field sees it, so an
// emoji typed into the chat field would never reach its edit callback. The
// frame loop hands each text-input event to the GUI in emoji display form
// (emoji_display): a sequence that has a sprite arrives as its private-use
// glyph, which the field's callback then merges with what is already there.
// Sequences without a sprite are lost as before. The text stays within the
// event's buffer (a glyph is never longer than the sequence it stands for).
void emoji_text_input_to_display(char *text, size_t size);
