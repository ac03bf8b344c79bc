// Colour emoji as small RGBA pictures: a scanner that finds emoji sequences
// in UTF-8 text, a country-flag renderer over a sprite sheet of 26 x 26
// cells (row = first letter, column = second letter), and the platform
// renderer that draws every other sequence with the system's colour-emoji
// font. Every function reports failure by a zero result and leaves the out
// bitmap empty; callers then show the text as it is.
#pragma once
#include <cstddef>
#include <cstdint>

// Straight-alpha RGBA pixels, rows top to bottom without padding. The
// caller owns the pixels and releases them with korvex_emoji_free.
struct EmojiBitmap {
  int width;
  int height;
  unsigned char *pixels;
};

// One UTF-8 character at s (remaining bytes): its code point, and its byte
// length in *length. Anything that is not a complete lead byte plus
// continuation bytes gives U+FFFD with length 1 (overlong forms and
// surrogates are not checked).
uint32_t utf8_decode(const unsigned char *s, size_t remaining, int *length);
// The byte length of the emoji element at s, 0 when none starts there.
size_t scan_element(const unsigned char *s, size_t remaining);
// The first emoji sequence (elements joined by U+200D) at or after start:
// 1 with its offset and length, 0 when there is none or a pointer is null.
int korvex_emoji_scan(const char *text, size_t text_length, size_t start, size_t *out_start, size_t *out_length);

// One sequence at the pixel height: the flag sheet for a regional-indicator
// pair it holds, else the platform renderer (tried once per process).
int korvex_emoji_render(const char *sequence, size_t length, int pixel_height, EmojiBitmap *out);
// The platform renderer. This build has none (the desktop's colour-emoji
// service is a Windows one): it always fails.
int korvex_emoji_render_win32(const char *text, size_t length, int pixel_height, EmojiBitmap *out);
int korvex_emoji_render_freetype(const char *text, size_t length, int pixel_height, EmojiBitmap *out);
const char *korvex_emoji_freetype_name();
// 1 when the platform renderer works; "directwrite" then, else "none".
int korvex_emoji_backend_available();
const char *korvex_emoji_backend_name();
void korvex_emoji_free(EmojiBitmap *bitmap);

// The flag sheet.
int korvex_emoji_flags_load(const char *path);
int korvex_emoji_flags_available();
// 1 when the sequence is exactly two regional-indicator symbols; their
// letters "A".."Z" (either out may be null).
int korvex_emoji_flags_code(const char *sequence, size_t length, char *letter1, char *letter2);
int korvex_emoji_flags_has(char letter1, char letter2);
int korvex_emoji_flags_render(char letter1, char letter2, int pixel_height, EmojiBitmap *out);
