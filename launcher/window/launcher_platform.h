// The launcher window: one resizable OpenGL 3.3 core window fitted to the
// display, the numbers that relate window coordinates, UI units and
// drawable pixels, and the user-interface loop that runs in it until the
// player decides. The model code reaches the window only through these
// calls.
#pragma once
#include <cstdint>

struct SDL_Window;

struct LauncherPlatform {
  SDL_Window *window;  // null when closed
  void *gl_context;    // null when closed
  int32_t ui_width;    // UI surface in UI units; the GUI is laid out in these
  int32_t ui_height;
  int32_t drawable_width;  // OpenGL drawable, pixels (every frame's viewport)
  int32_t drawable_height;
  float ui_scale;       // 1.0 = 96 DPI; also the GUI's framebuffer scale
  float window_ratio;   // window coordinate units per UI unit
  uint8_t quit_requested;  // set by the frame loop when the window is to close
};

// Opens the window (title null = "Launcher") for a requested size in UI
// units; 1 on success, 0 when it cannot open (the record is then closed).
int launcher_platform_open(LauncherPlatform *platform, const char *title, int width, int height);
// Deletes the context and the window; null and half-open records are fine.
void launcher_platform_close(LauncherPlatform *platform);
void launcher_platform_present(LauncherPlatform *platform);
void launcher_platform_refresh_metrics(LauncherPlatform *platform);
// The UI scale a window about to open is expected to get on display 0
// (LNG_FORCE_SCALE, else that display's DPI when SDL's video part is up,
// else 1), for work done before the window exists.
float launcher_platform_expected_scale();
void launcher_platform_set_icon(LauncherPlatform *platform, const char *path);
// quit = 0 keeps SDL initialised when the window closes (initially 1: the
// platform's reset).
void launcher_platform_set_quit_sdl(int quit);
