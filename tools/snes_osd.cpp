#include "tools/snes_osd.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/font8x8_basic.h"

namespace {

constexpr int kMaxChars = 64;
// A wrapped line holds at least kMinLineChars characters; the status line
// and the message take at most kMaxLines lines together.
constexpr int kMinLineChars = 4, kMaxLines = 16;
constexpr int kImgMaxW = 16 * kMaxChars + 8, kImgMaxH = 6 + 18 * kMaxLines;
constexpr int kVolW = 60, kVolH = 160;
constexpr int kFpsRing = 64;

// The display's state as the Parts of this program name it: module
// globals, one instance.
char s_msg[64];
int s_msg_active;
uint32_t s_expire_ms;
char s_status[64];
int s_status_active;
uint32_t s_img[kImgMaxW * kImgMaxH];
int s_img_w, s_img_h;
int s_img_dirty;
int s_needs_clear;
// The last 64 frame intervals in counter ticks, a ring: the rate is frames
// over the time they took, which jitter does not raise.
uint64_t s_fps_history[kFpsRing];
int s_fps_pos;
int s_fps_filled;
uint64_t s_fps_last_tick;
int s_fps_visible;
int s_turbo;
int s_vol_percent;
int s_vol_active;
uint32_t s_vol_expire_ms;
int s_vol_dirty;
uint32_t s_vol_img[kVolW * kVolH];
SDL_Texture *s_tex;
int s_tw, s_th;
SDL_Renderer *s_ren;

uint32_t sdl_ticks() { return SDL_GetTicks(); }
uint64_t sdl_counter() { return SDL_GetPerformanceCounter(); }
uint64_t sdl_frequency() { return SDL_GetPerformanceFrequency(); }

// The rest of the display's state. All of it, and all of the globals
// above, is host-side: a snapshot holds none of it. fps_ticks is derived
// (the sum of s_fps_history); the others are the host's wishes and clocks.
struct OsdState {
  int wrap_px;          // the image's widest width (0: no limit); lines break to keep it
  uint64_t fps_ticks;   // the sum of s_fps_history
  uint64_t fps_freq;    // the counter's frequency at the last measurement
  int vol_drawn;        // the gauge image has been drawn at least once
  SnesOsdClock clock;   // the clocks read (SDL's unless a host sets others)
};
constexpr OsdState kOsdStart = {0, 0, 0, 0, {sdl_ticks, sdl_counter, sdl_frequency}};
OsdState s_osd = kOsdStart;

uint32_t now_ms() { return s_osd.clock.ticks_ms(); }
// Signed difference, so the comparison survives the tick counter wrapping.
bool passed(uint32_t deadline) { return (int32_t)(now_ms() - deadline) >= 0; }

// Scale-2 text in opaque white, at most 64 characters, clipped to the image.
void draw_text(uint32_t *img, int w, int h, int x, int y, const char *text) {
  for (int i = 0; i < kMaxChars && text[i]; i++) {
    const unsigned ch = (unsigned char)text[i];
    const uint8_t *g = FONT8X8[(ch >= 32 && ch <= 126 ? ch : '?') - 32];
    const int gx = x + 16 * i;
    for (int row = 0; row < 8; row++)
      for (int col = 0; col < 8; col++) {
        if (!(g[row] >> col & 1)) continue;
        for (int dy = 0; dy < 2; dy++)
          for (int dx = 0; dx < 2; dx++) {
            const int px = gx + 2 * col + dx, py = y + 2 * row + dy;
            if (px >= 0 && px < w && py >= 0 && py < h) img[py * w + px] = 0xFFFFFFFFu;
          }
      }
  }
}

void fill(uint32_t *img, int w, int x0, int y0, int x1, int y1, uint32_t c) {
  for (int y = y0; y <= y1; y++)
    for (int x = x0; x <= x1; x++) img[y * w + x] = c;
}

void status_refresh() {
  char text[64];
  if (s_fps_visible)
    snprintf(text, sizeof text, s_turbo ? "%d FPS  TURBO" : "%d FPS", (int)lroundf(snes_osd_fps()));
  else
    snprintf(text, sizeof text, "%s", s_turbo ? "TURBO" : "");
  if (strcmp(text, s_status) == 0) return;
  const bool was_shown = s_status[0] != 0;
  memcpy(s_status, text, sizeof s_status);
  s_status_active = s_status[0] != 0;
  if (was_shown && !s_status_active) s_needs_clear = 1;
  s_img_dirty = 1;
}

void drop_expired_message() {
  if (!s_msg_active || !passed(s_expire_ms)) return;
  s_msg[0] = 0;
  s_msg_active = 0;
  s_needs_clear = 1;
  s_img_dirty = 1;
}

// Hides the gauge once its time has passed; true while it is shown.
bool gauge_shown() {
  if (!s_vol_active) return false;
  if (!passed(s_vol_expire_ms)) return true;
  s_vol_active = 0;
  s_needs_clear = 1;
  return false;
}

// One line of the image: `length` characters of `text` from `start`.
struct Line {
  const char *text;
  int start, length;
};

// The lines of the status line and the message at `per_line` characters
// at most: a line breaks at its last space that fits (the spaces there are
// dropped), a word longer than a line where it must.
int layout(int per_line, Line *lines) {
  const char *texts[2];
  int n = 0, count = 0;
  if (s_status_active) texts[n++] = s_status;
  if (s_msg_active) texts[n++] = s_msg;
  for (int t = 0; t < n; t++) {
    const char *text = texts[t];
    const int length = (int)std::min(strlen(text), (size_t)kMaxChars);
    int at = 0;
    while (count < kMaxLines) {
      int take = length - at;
      if (take > per_line) {
        take = per_line;
        for (int k = per_line; k > 0; k--)
          if (text[at + k] == ' ') {
            take = k;
            break;
          }
      }
      int shown = take;
      while (shown > 0 && text[at + shown - 1] == ' ') shown--;
      lines[count++] = Line{text, at, shown};
      at += take;
      while (at < length && text[at] == ' ') at++;
      if (at >= length) break;
    }
  }
  return count;
}

int line_chars(int wrap_px) {
  if (wrap_px <= 0) return kMaxChars;
  return std::min(kMaxChars, std::max(kMinLineChars, (wrap_px - 8) / 16));
}

// The image's size for a wrap width; false when there is nothing to show.
bool image_size(int wrap_px, int *width, int *height) {
  drop_expired_message();
  if (!s_msg_active && !s_status_active) return false;
  Line lines[kMaxLines];
  const int n = layout(line_chars(wrap_px), lines);
  int longest = 0;
  for (int i = 0; i < n; i++) longest = std::max(longest, lines[i].length);
  *width = 16 * longest + 8;
  *height = 6 + 18 * n;
  return true;
}

// Rebuilds the text image when needed; false when there is nothing to show.
bool build_image() {
  if (!image_size(s_osd.wrap_px, &s_img_w, &s_img_h)) return false;
  if (!s_img_dirty) return true;
  Line lines[kMaxLines];
  const int n = layout(line_chars(s_osd.wrap_px), lines);
  for (int i = 0; i < s_img_w * s_img_h; i++) s_img[i] = 0xFF202020u;
  char text[kMaxChars + 1];
  for (int i = 0; i < n; i++) {
    snprintf(text, sizeof text, "%.*s", lines[i].length, lines[i].text + lines[i].start);
    draw_text(s_img, s_img_w, s_img_h, 4, 4 + 18 * i, text);
  }
  s_img_dirty = 0;
  return true;
}

void draw_gauge() {
  for (uint32_t &p : s_vol_img) p = 0xC0202020u;
  fill(s_vol_img, kVolW, 22, 4, 37, 131, 0xFF505050u);
  const int n = (32 * s_vol_percent + 25) / 50;
  if (s_vol_percent > 0) fill(s_vol_img, kVolW, 22, 132 - 2 * n, 37, 131, 0xFFFFFFFFu);
  for (int y : {36, 68, 100}) {
    fill(s_vol_img, kVolW, 20, y, 21, y + 1, 0xFFC0C0C0u);
    fill(s_vol_img, kVolW, 38, y, 39, y + 1, 0xFFC0C0C0u);
  }
  char text[8];
  const int len = snprintf(text, sizeof text, "%d%%", s_vol_percent);
  draw_text(s_vol_img, kVolW, kVolH, 30 - 8 * len, 138, text);
}

void push_slot(const char *format, int slot) {
  char text[64];
  snprintf(text, sizeof text, format, slot);
  snes_osd_push(text, 2000);
}

}  // namespace

void snes_osd_reset() {
  s_msg[0] = s_status[0] = 0;
  s_msg_active = s_status_active = s_img_dirty = s_needs_clear = s_img_w = s_img_h = 0;
  s_expire_ms = 0;
  memset(s_fps_history, 0, sizeof s_fps_history);
  s_fps_pos = s_fps_filled = s_fps_visible = s_turbo = 0;
  s_fps_last_tick = 0;
  s_vol_percent = s_vol_active = s_vol_dirty = 0;
  s_vol_expire_ms = 0;
  // The texture is forgotten, not destroyed: its renderer may be gone, and
  // a live one frees it with itself.
  s_tex = nullptr;
  s_ren = nullptr;
  s_tw = s_th = 0;
  s_osd = kOsdStart;
}

void snes_osd_set_clock(const SnesOsdClock *clock) {
  s_osd.clock.ticks_ms = clock && clock->ticks_ms ? clock->ticks_ms : sdl_ticks;
  s_osd.clock.counter = clock && clock->counter ? clock->counter : sdl_counter;
  s_osd.clock.frequency = clock && clock->frequency ? clock->frequency : sdl_frequency;
}

void snes_osd_set_wrap_width(int pixels) {
  if (pixels < 0) pixels = 0;
  if (pixels == s_osd.wrap_px) return;
  s_osd.wrap_px = pixels;
  s_img_dirty = 1;
}

bool snes_osd_image_size(int wrap_pixels, int *width, int *height) {
  int w = 0, h = 0;
  const bool shown = image_size(wrap_pixels < 0 ? 0 : wrap_pixels, &w, &h);
  if (width) *width = shown ? w : 0;
  if (height) *height = shown ? h : 0;
  return shown;
}

void snes_osd_push(const char *text, int duration_ms) {
  if (!text || !text[0]) return;
  snprintf(s_msg, sizeof s_msg, "%s", text);
  s_msg_active = 1;
  s_needs_clear = 0;
  s_expire_ms = now_ms() + (uint32_t)(duration_ms > 0 ? duration_ms : 2000);
  s_img_dirty = 1;
}

void snes_osd_push_slot_saved(int slot) { push_slot("Slot %d saved", slot); }
void snes_osd_push_slot_loaded(int slot) { push_slot("Slot %d loaded", slot); }
void snes_osd_push_slot_empty(int slot) { push_slot("Slot %d empty", slot); }

void snes_osd_note_frame() {
  const uint64_t counter = s_osd.clock.counter();
  const uint64_t freq = s_osd.clock.frequency();
  if (freq != 0 && s_fps_last_tick != 0 && counter != s_fps_last_tick) {
    const uint64_t interval = counter - s_fps_last_tick;
    s_osd.fps_ticks += interval - s_fps_history[s_fps_pos];
    s_fps_history[s_fps_pos] = interval;
    s_osd.fps_freq = freq;
    s_fps_pos = (s_fps_pos + 1) % kFpsRing;
    if (s_fps_pos == 0) s_fps_filled = 1;
    if (s_fps_visible) status_refresh();
  }
  s_fps_last_tick = counter;
}

float snes_osd_fps() {
  const int frames = s_fps_filled ? kFpsRing : s_fps_pos;
  if (frames == 0 || s_osd.fps_ticks == 0) return 0;
  return (float)((double)frames * (double)s_osd.fps_freq / (double)s_osd.fps_ticks);
}

bool snes_osd_fps_visible() { return s_fps_visible != 0; }

void snes_osd_set_fps_visible(bool visible) {
  if ((s_fps_visible != 0) == visible) return;
  s_fps_visible = visible;
  if (visible) {
    memset(s_fps_history, 0, sizeof s_fps_history);
    s_fps_pos = 0;
    s_fps_filled = 0;
    s_osd.fps_ticks = 0;
    s_fps_last_tick = 0;
  }
  status_refresh();
}

void snes_osd_toggle_fps() { snes_osd_set_fps_visible(!s_fps_visible); }

bool snes_osd_turbo() { return s_turbo != 0; }

void snes_osd_set_turbo(bool on) {
  if ((s_turbo != 0) == on) return;
  s_turbo = on;
  status_refresh();
}

void snes_osd_note_volume(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // A gauge never drawn must be drawn even for the starting value 0.
  if (percent != s_vol_percent || !s_osd.vol_drawn) s_vol_dirty = 1;
  s_vol_percent = percent;
  s_vol_active = 1;
  s_vol_expire_ms = now_ms() + 1500;
}

bool snes_osd_volume_image(const uint32_t **pixels, int *width, int *height) {
  const bool shown = gauge_shown();
  if (shown && s_vol_dirty) {
    draw_gauge();
    s_vol_dirty = 0;
    s_osd.vol_drawn = 1;
  }
  if (pixels) *pixels = shown ? s_vol_img : nullptr;
  if (width) *width = shown ? kVolW : 0;
  if (height) *height = shown ? kVolH : 0;
  return shown;
}

bool snes_osd_image(const uint32_t **pixels, int *width, int *height) {
  const bool shown = build_image();
  if (pixels) *pixels = shown ? s_img : nullptr;
  if (width) *width = shown ? s_img_w : 0;
  if (height) *height = shown ? s_img_h : 0;
  return shown;
}

void snes_osd_draw_sdl(SDL_Renderer *renderer) {
  if (!renderer) return;
  if (build_image()) {
    if (!s_tex || s_tw != s_img_w || s_th != s_img_h || s_ren != renderer) {
      // A texture of another renderer went with that renderer.
      if (s_tex && s_ren == renderer) SDL_DestroyTexture(s_tex);
      s_tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, s_img_w, s_img_h);
      s_ren = renderer;
      s_tw = s_img_w;
      s_th = s_img_h;
      if (s_tex) SDL_SetTextureBlendMode(s_tex, SDL_BLENDMODE_BLEND);
    }
    if (s_tex) {
      SDL_UpdateTexture(s_tex, nullptr, s_img, s_img_w * 4);
      const SDL_Rect dst = {8, 8, s_img_w, s_img_h};
      SDL_RenderCopy(renderer, s_tex, nullptr, &dst);
    }
  }
  s_needs_clear = 0;
}

bool snes_osd_needs_present() {
  drop_expired_message();
  if (s_msg_active) return true;
  if (s_status_active) return true;
  if (s_vol_active) {
    gauge_shown();
    return true;
  }
  return s_needs_clear != 0;
}

void snes_osd_present_done() { s_needs_clear = 0; }
