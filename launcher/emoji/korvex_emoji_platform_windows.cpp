// The platform renderer on Windows: DirectWrite with the system's emoji
// font (korvex_emoji_win32.cpp).
#include "launcher/emoji/korvex_emoji.h"

int korvex_emoji_platform_render(const char *text, size_t length, int pixel_height, EmojiBitmap *out) {
  return korvex_emoji_render_win32(text, length, pixel_height, out);
}

const char *korvex_emoji_platform_name() { return "directwrite"; }

void korvex_emoji_platform_prepare() { korvex_emoji_win32_prepare(); }

bool korvex_emoji_platform_ready() { return korvex_emoji_win32_ready(); }
