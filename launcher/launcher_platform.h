// What the launcher model needs of the launcher window: opening and closing
// it, its icon and metrics, and the user-interface loop that runs until the
// player decides. The window belongs to the user-interface layer; the model
// code reaches it only through these calls.
#pragma once
#include <cstdint>

struct SDL_Window;
struct LauncherModel;
struct LauncherTheme;

struct LauncherPlatform {
  SDL_Window *window;
  void *gl_context;
  int32_t window_width;
  int32_t window_height;
  int32_t drawable_width;  // OpenGL drawable, pixels
  int32_t drawable_height;
  float ui_scale;
};

// Opens a resizable OpenGL window of about the requested size; non-zero on
// success.
int launcher_platform_open(LauncherPlatform *platform, const char *title, int width, int height);
void launcher_platform_close(LauncherPlatform *platform);
void launcher_platform_set_icon(LauncherPlatform *platform, const char *path);
void launcher_platform_set_quit_sdl(int quit);
void launcher_platform_refresh_metrics(LauncherPlatform *platform);
// Runs the user-interface loop until the model's action is set or the window
// closes; returns 1 play (or resume), 2 quit, 3 relaunch.
int launcher_backend_run(LauncherPlatform *platform, LauncherModel *model, const LauncherTheme *theme);
