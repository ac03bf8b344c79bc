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

// ---- The scanner, the renderer and its bitmaps (korvex_emoji.cpp) ----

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
// Stand-ins kept under their old names: they render nothing.
int korvex_emoji_render_freetype(const char *text, size_t length, int pixel_height, EmojiBitmap *out);
const char *korvex_emoji_freetype_name();
// 1 when the platform renderer works (tried once, by drawing U+1F600 at 16
// pixels); korvex_emoji_backend_name is the platform's name then
// ("directwrite", "freetype"), else "none".
int korvex_emoji_backend_available();
const char *korvex_emoji_backend_name();
void korvex_emoji_free(EmojiBitmap *bitmap);

// ---- The platform renderer ----
// Defined in korvex_emoji_freetype_posix.cpp, or on Windows in
// korvex_emoji_platform_windows.cpp.

// The platform renderer, chosen by the build: on Windows the DirectWrite
// one (korvex_emoji_render_win32), elsewhere the system's colour-emoji font
// found through fontconfig (korvex_emoji_render_fontconfig). Each takes
// UTF-8 text and a pixel height and gives a straight-alpha RGBA picture
// that height and at most 1024 wide, or fails. korvex_emoji_platform_name
// is what korvex_emoji_backend_name reports when it works.
int korvex_emoji_platform_render(const char *text, size_t length, int pixel_height, EmojiBitmap *out);
const char *korvex_emoji_platform_name();
// What the platform renderer's first use would wait for, started on a thread
// of its own (on Windows DirectWrite's list of the system's fonts, a second
// or more), so that a thread that draws can go on meanwhile; the first use
// waits for what is left of it. korvex_emoji_platform_ready: nothing is
// left, and the probe waits for nothing but its own drawing. Once per
// process; later calls do nothing.
void korvex_emoji_platform_prepare();
bool korvex_emoji_platform_ready();
// The fontconfig renderer (korvex_emoji_freetype_posix.cpp).
int korvex_emoji_render_fontconfig(const char *text, size_t length, int pixel_height, EmojiBitmap *out);

// ---- DirectWrite (korvex_emoji_win32.cpp) ----

// DirectWrite with "Segoe UI Emoji" (its set-up runs once per process, and
// a failed one is final), white where the font has no colours of its own;
// a picture of at most 1024 x 1024 pixels. Outside Windows it always fails.
int korvex_emoji_render_win32(const char *text, size_t length, int pixel_height, EmojiBitmap *out);
// Its preparation (korvex_emoji_platform_prepare); nothing outside Windows.
void korvex_emoji_win32_prepare();
bool korvex_emoji_win32_ready();
// Premultiplied BGRA pixels, as the system's renderers give them, to the
// straight RGBA of EmojiBitmap, in place: a pixel of alpha 0 or 255 only
// changes its byte order; any other has each colour channel divided by its
// alpha (c * 255 / alpha in integers, at most 255).
void korvex_emoji_unpremultiply_bgra(unsigned char *pixels, size_t count);

// ---- The flag sheet (korvex_emoji_flags.cpp) ----

int korvex_emoji_flags_load(const char *path);
int korvex_emoji_flags_available();
// Frees the sheet (no flags): the state the process starts with.
void korvex_emoji_flags_reset();
// 1 when the sequence is exactly two regional-indicator symbols; their
// letters "A".."Z" (either out may be null).
int korvex_emoji_flags_code(const char *sequence, size_t length, char *letter1, char *letter2);
int korvex_emoji_flags_has(char letter1, char letter2);
int korvex_emoji_flags_render(char letter1, char letter2, int pixel_height, EmojiBitmap *out);
