// Scripted driver for automated runs of the launcher window: LNG_SCRIPT
// holds commands separated by ";" (views, players, captures, window size,
// synthesised clicks, keys and text, waits, PNG screenshots, quit), run one
// per frame by the window loop.
#pragma once

struct LauncherPlatform;
struct LauncherModel;

void launcher_debug_init();
// No script: the state the process starts with.
void launcher_debug_reset();
bool launcher_debug_active();
void launcher_debug_step(LauncherPlatform *platform, LauncherModel *model);
// Writes the current OpenGL framebuffer (width x height from the origin) as
// an RGB PNG, top row first.
bool launcher_capture_png(const char *path, int width, int height);
