#include "host/desktop_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/desktop_window_internal.h"
#include "platform/platform.h"
#include "services/host_settings.h"

WindowGeometry desktop_window_geometry(int window_scale, int display_aspect) {
  const int s = (window_scale >= 1 && window_scale <= 6) ? window_scale : 3;
  WindowGeometry g{};
  g.height = kFrameHeight * s;
  g.logical_height = kFrameHeight;
  switch (display_aspect) {
    case 1:
      g.width = 256 * s;
      g.logical_width = 256;
      break;
    case 2:
      g.width = 224 * s;
      g.logical_width = 224;
      break;
    default:
      g.width = (1792 * s + 3) / 6;
      g.logical_width = 298;
      break;
  }
  return g;
}

WindowFit desktop_window_fit(int width, int height, int area_x, int area_y, int area_w, int area_h, int border_top,
                             int border_left, int border_bottom, int border_right) {
  const int room_w = area_w - border_left - border_right;
  const int room_h = area_h - border_top - border_bottom;
  WindowFit f{0, 0, width, height, false};
  if (room_w > 0 && room_h > 0 && width > 0 && height > 0 && (width > room_w || height > room_h)) {
    f.clamped = true;
    // The larger size that fits, in whole pixels, with the aspect kept.
    const long long h_at_full_w = (long long)height * room_w / width;
    if (h_at_full_w <= room_h) {
      f.width = room_w;
      f.height = (int)h_at_full_w;
    } else {
      f.width = (int)((long long)width * room_h / height);
      f.height = room_h;
    }
    if (f.width < 1) f.width = 1;
    if (f.height < 1) f.height = 1;
  }
  f.x = area_x + border_left + (room_w - f.width) / 2;
  f.y = area_y + border_top + (room_h - f.height) / 2;
  return f;
}

namespace {

// The window unit's state. A snapshot holds none of it: all host-side.
struct DesktopWindowState {
  bool fit_said;                // the line on a window too large for its display has been given
  bool display_held;            // the display check's own hold on SDL's video part (see desktop_window.h)
  long long presented_signal;   // BWK_DIAG_PRESENTED: the frame to report; 0: none; -1: not read yet
  long long presented;          // frames presented
};
constexpr DesktopWindowState kWindowStart = {false, false, -1, 0};
DesktopWindowState s_window = kWindowStart;

void say_fit(int width, int height, const SDL_Rect &area, const WindowFit &f) {
  if (s_window.fit_said) return;
  s_window.fit_said = true;
  printf("[Window] %dx%d does not fit the display's usable %dx%d; the window is %dx%d\n", width, height, area.w,
         area.h, f.width, f.height);
  fflush(stdout);
}

// Where a window of width × height is created: inside display 0's usable
// area (SDL centres new windows there), without its frame, which is known
// only once the window exists.
WindowFit initial_fit(int width, int height) {
  SDL_Rect area{};
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) return WindowFit{0, 0, width, height, false};
  const WindowFit f = desktop_window_fit(width, height, area.x, area.y, area.w, area.h, 0, 0, 0, 0);
  if (f.clamped) say_fit(width, height, area, f);
  return f;
}

// Once the window exists: its frame may still push it past its display.
void refit_with_frame(SDL_Window *window, int width, int height) {
  const int display = SDL_GetWindowDisplayIndex(window);
  SDL_Rect area{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0) return;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const WindowFit f = desktop_window_fit(w, h, area.x, area.y, area.w, area.h, top, left, bottom, right);
  if (!f.clamped) return;
  SDL_SetWindowSize(window, f.width, f.height);
  SDL_SetWindowPosition(window, f.x, f.y);
  say_fit(width, height, area, f);
}

}  // namespace

bool desktop_video_shows_nothing() {
  const char *asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return false;
  const char *driver = SDL_GetCurrentVideoDriver();
  return driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

namespace {

// How often, and how far apart, a named display that does not answer is
// asked again.
constexpr int kDisplayAttempts = 10;
constexpr Uint32 kDisplayRetryMs = 50;

// Drivers that talk to a display server over a connection.
bool driver_has_connection(const char *driver) {
  return driver && (strcmp(driver, "x11") == 0 || strcmp(driver, "wayland") == 0);
}

// A display server named by DISPLAY or WAYLAND_DISPLAY.
bool display_named() {
  static const char *const kNames[2] = {"DISPLAY", "WAYLAND_DISPLAY"};
  for (const char *name : kNames) {
    const char *v = SDL_getenv(name);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

bool desktop_display_available(char *why, size_t why_size) {
  const char *asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return true;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    if (!desktop_video_shows_nothing()) return true;
  } else {
    // An X server whose last client has just left (another program's, or
    // this one's last run) resets itself and refuses connections for a
    // moment: a named display that does not answer is asked a few times
    // more before it counts as gone.
    bool shows_nothing = true;
    for (int attempt = 0; attempt < kDisplayAttempts && shows_nothing; attempt++) {
      if (attempt > 0) SDL_Delay(kDisplayRetryMs);
      // The drivers SDL tries on the way may print their own complaints
      // (the Wayland library does when it finds no runtime folder); the
      // answer is ours to give, in one line.
      const int muted = plat_stderr_mute();
      const int failed = SDL_InitSubSystem(SDL_INIT_VIDEO);
      plat_stderr_unmute(muted);
      // Without any video driver the window's own start says why it fails.
      if (failed != 0) return true;
      shows_nothing = desktop_video_shows_nothing();
      // Closing this connection just before the launcher or the game opens
      // theirs could leave the server without a client, and the reset that
      // follows would let their SDL fall back to a driver that shows
      // nothing: the connection stays open until the next window has its
      // own (desktop_display_release).
      if (!shows_nothing && driver_has_connection(SDL_GetCurrentVideoDriver()))
        s_window.display_held = true;
      else
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
      if (!display_named()) break;
    }
    if (!shows_nothing) return true;
  }
  char parts[2][160];
  const char *names[2] = {"DISPLAY", "WAYLAND_DISPLAY"};
  for (int i = 0; i < 2; i++) {
    const char *v = SDL_getenv(names[i]);
    if (v && *v)
      snprintf(parts[i], sizeof(parts[i]), "%s=%s does not answer", names[i], v);
    else
      snprintf(parts[i], sizeof(parts[i]), "%s is not set", names[i]);
  }
  snprintf(why, why_size, "No display found (%s, %s, SDL_VIDEODRIVER is not set).", parts[0], parts[1]);
  return false;
}

bool desktop_display_held() { return s_window.display_held; }

void desktop_display_release() {
  if (!s_window.display_held) return;
  s_window.display_held = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool desktop_window_create(DesktopWindow *w, const HostSettings *settings, FILE *perf_log, const char *audio_mode,
                           char *error, size_t error_size) {
  memset(w, 0, sizeof(*w));
  const WindowGeometry g = desktop_window_geometry(settings->window_scale, settings->display_aspect);
  w->fs = settings->fullscreen == 1 || settings->fullscreen == 2;
  Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
  if (w->fs) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const WindowFit fit = initial_fit(g.width, g.height);
  const int x = fit.clamped ? fit.x : (int)SDL_WINDOWPOS_CENTERED;
  const int y = fit.clamped ? fit.y : (int)SDL_WINDOWPOS_CENTERED;
  w->window = SDL_CreateWindow("Brindlewick", x, y, fit.width, fit.height, flags);
  if (!w->window) {
    snprintf(error, error_size, "SDL_CreateWindow Error: %s", SDL_GetError());
    return false;
  }
  refit_with_frame(w->window, g.width, g.height);
  // The window asks for the keyboard as it opens (after PLAY the launcher's
  // window had it): raised and made the active window, as the launcher's
  // own is. Where X runs without a window manager, SDL gives a window it
  // shows the X focus itself.
  SDL_RaiseWindow(w->window);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, settings->linear_filtering ? "1" : "0");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED);
  if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, 0);
  if (!w->renderer) {
    snprintf(error, error_size, "%s", "SDL_CreateRenderer failed");
    desktop_window_destroy(w);
    return false;
  }
  if (perf_log) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(w->renderer, &info);
    fprintf(perf_log, "[perf] renderer=%s flags=0x%x vsync=%d audio=%s\n", info.name ? info.name : "",
            (unsigned)info.flags, (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0, audio_mode);
    fflush(perf_log);
  }
  SDL_RenderSetLogicalSize(w->renderer, g.logical_width, g.logical_height);
  // The frame buffer holds blue, green, red and an unused byte in memory
  // order: ARGB8888 words on a little-endian machine. The fourth byte is 0,
  // so the texture must not blend by it.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
  const Uint32 format = SDL_PIXELFORMAT_ARGB8888;
#else
  const Uint32 format = SDL_PIXELFORMAT_BGRA8888;
#endif
  w->texture = SDL_CreateTexture(w->renderer, format, SDL_TEXTUREACCESS_STREAMING, kFrameWidth, kFrameHeight);
  if (w->texture) SDL_SetTextureBlendMode(w->texture, SDL_BLENDMODE_NONE);
  return true;
}

void desktop_window_destroy(DesktopWindow *w) {
  if (w->texture) SDL_DestroyTexture(w->texture);
  if (w->renderer) SDL_DestroyRenderer(w->renderer);
  if (w->window) SDL_DestroyWindow(w->window);
  w->texture = nullptr;
  w->renderer = nullptr;
  w->window = nullptr;
}

void desktop_window_upload(DesktopWindow *w, const uint8_t *pixels, int pitch) {
  SDL_UpdateTexture(w->texture, nullptr, pixels, pitch);
  SDL_RenderClear(w->renderer);
  SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
}

void desktop_window_present(DesktopWindow *w) {
  SDL_RenderPresent(w->renderer);
  if (s_window.presented_signal < 0) {
    const char *v = getenv("BWK_DIAG_PRESENTED");
    const long long n = v ? strtoll(v, nullptr, 10) : 0;
    s_window.presented_signal = n > 0 ? n : 0;
  }
  if (++s_window.presented == s_window.presented_signal) {
    printf("[Window] frame %lld presented\n", s_window.presented);
    fflush(stdout);
  }
}

void desktop_window_reload_switches() {
  s_window.presented_signal = -1;
  s_window.presented = 0;
}

void desktop_window_reset() {
  desktop_display_release();
  s_window = kWindowStart;
}

void desktop_window_toggle_fullscreen(DesktopWindow *w) {
  w->fs = !w->fs;
  SDL_SetWindowFullscreen(w->window, w->fs ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void desktop_window_apply(DesktopWindow *w, const HostSettings *settings) {
  if (!w->window) return;
  const WindowGeometry g = desktop_window_geometry(settings->window_scale, settings->display_aspect);
  const bool fs = settings->fullscreen == 1 || settings->fullscreen == 2;
  if (fs != w->fs) desktop_window_toggle_fullscreen(w);
  if (!w->fs) SDL_SetWindowSize(w->window, g.width, g.height);
  if (w->renderer) SDL_RenderSetLogicalSize(w->renderer, g.logical_width, g.logical_height);
  if (w->texture)
    SDL_SetTextureScaleMode(w->texture, settings->linear_filtering ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
}
