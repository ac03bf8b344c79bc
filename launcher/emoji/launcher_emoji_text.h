// Emoji in GUI texts. Every emoji sequence the launcher meets gets a sprite
// (its picture from korvex_emoji_render) and a private-use code point; the
// frame loop puts each sprite that has a picture into the main font as a
// custom glyph. Texts are kept in stored form (plain UTF-8) and shown in
// display form, in which each sequence with a picture is one private-use
// character.
//
// Sprite i is the supplementary private-use character U+F0000 + i (at most
// 1024 sprites, U+F0000..U+F03FF), four bytes in UTF-8; the GUI is built
// with 32-bit characters to reach them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct ImGuiInputTextCallbackData;

inline constexpr int kEmojiCodepointBase = 0xF0000;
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
// No sprites (the code points are given out again from U+F0000), no height:
// the state the process starts with.
void emoji_sprites_reset();
