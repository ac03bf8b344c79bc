// The platform's colour-emoji renderer. Windows draws a sequence with its
// system emoji font; this desktop build has no such service, so the
// renderer gives no picture: sequences without a flag-sheet cell are shown
// as text, and the backend reports "none".
#include "launcher/emoji/korvex_emoji.h"

int korvex_emoji_render_win32(const char *text, size_t length, int pixel_height, EmojiBitmap *out) {
  if (!out || !text || length == 0 || pixel_height <= 0) return 0;
  *out = EmojiBitmap{};
  return 0;
}
