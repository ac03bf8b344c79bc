// The game window: an SDL window, renderer and 256×224 streaming texture
// that the frame buffer is uploaded into every frame, sized from the
// settings' window scale and display aspect.
#pragma once
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct HostSettings;

inline constexpr int kFrameWidth = 256;
inline constexpr int kFrameHeight = 224;
inline constexpr int kFramePitch = 1024;  // bytes per frame-buffer row

struct WindowGeometry {
  int width, height;                  // window size
  int logical_width, logical_height;  // renderer's logical size
};

// Scale: window_scale when 1-6, else 3. Height 224 × scale. Aspect 1 (8:7):
// width 256 × scale, logical 256; 2 (1:1): 224 × scale, logical 224;
// anything else (4:3): (1792 × scale + 3) / 6, logical 298.
WindowGeometry desktop_window_geometry(int window_scale, int display_aspect);

// Where a window of width × height goes inside a display's usable area
// (x, y, w, h) when its frame adds the given borders: unchanged (clamped
// false, x and y of the centred position) when it fits, else scaled down
// with its aspect kept to the largest size that fits, centred in the area.
struct WindowFit {
  int x, y, width, height;
  bool clamped;
};
WindowFit desktop_window_fit(int width, int height, int area_x, int area_y, int area_w, int area_h, int border_top,
                             int border_left, int border_bottom, int border_right);

// Whether SDL can show a window. Where no display answers, SDL falls back
// to its offscreen or dummy video driver, which shows nothing; those count
// only when SDL_VIDEODRIVER names a driver. False with one line in why that
// names the variables looked at (DISPLAY, WAYLAND_DISPLAY,
// SDL_VIDEODRIVER). Leaves SDL's video part as it found it, except that a
// connection to a display server (X11, Wayland) it opened stays open, held,
// until desktop_display_release: a server whose last client leaves resets
// and refuses the next connection for a moment.
bool desktop_display_available(char *why, size_t why_size);
// Whether the check above holds SDL's video part up.
bool desktop_display_held();
// Lets go of that hold (once the next window's own SDL_Init has taken SDL's
// video part, or when no window follows).
void desktop_display_release();
// With SDL's video part up: it runs on the offscreen or dummy driver
// without SDL_VIDEODRIVER having named one (the display went away after
// the check above).
bool desktop_video_shows_nothing();

struct DesktopWindow {
  SDL_Window *window;
  SDL_Renderer *renderer;
  SDL_Texture *texture;
  bool fs;  // the state the fullscreen toggle flips
};

// Creates the window ("Brindlewick", centred, resizable, desktop fullscreen
// for fullscreen 1 or 2; a window larger than its display's usable area is
// made to fit, with one line saying so), the renderer (accelerated first, then any) and the
// texture. On failure writes the message to error and returns false, with
// nothing left open. With a performance log, writes its renderer line there
// (audio_mode: the BWK_DIAG_AUDIO value, or "normal").
bool desktop_window_create(DesktopWindow *w, const HostSettings *settings, FILE *perf_log, const char *audio_mode,
                           char *error, size_t error_size);
void desktop_window_destroy(DesktopWindow *w);

// Copies the first 224 rows of the frame buffer (four bytes per pixel in the
// order blue, green, red, unused) into the texture and draws it over the
// whole logical area.
void desktop_window_upload(DesktopWindow *w, const uint8_t *pixels, int pitch);
// Shows what has been drawn. With the diagnostic switch BWK_DIAG_PRESENTED
// set to N (read once), the Nth call then prints "[Window] frame N
// presented" on standard output: window tests wait for that line before
// they take a screenshot.
void desktop_window_present(DesktopWindow *w);
// Back to the state the program starts with: the display's hold released,
// the switch to be read again, no frame presented, no line on the window's
// fit given.
void desktop_window_reset();

// Brings the open window to the settings: desktop fullscreen for 1 and 2,
// else windowed at the size of the scale and aspect; the logical size of
// the aspect; the texture's filter.
void desktop_window_apply(DesktopWindow *w, const HostSettings *settings);

// Flips the fullscreen state: desktop fullscreen when it is now set, else
// windowed.
void desktop_window_toggle_fullscreen(DesktopWindow *w);
