// The launcher's frame loop, and the parts of it that the GUI tests share:
// the font atlas and the style built from the theme, and the handling of
// one window event (binding captures or the GUI).
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "launcher/window/launcher_platform.h"
#include "services/launcher_theme.h"

// Runs the user-interface loop until the model's action is set or the window
// closes; returns 1 play (or resume), 2 quit, 3 relaunch.
int launcher_backend_run(LauncherPlatform *platform, LauncherModel *model, const LauncherTheme *theme);
const char *launcher_backend_name();

// The font files of the font build, in order: the main font, then the
// fonts merged into it (Japanese, symbols, emoji outlines). index is the
// face inside a collection file.
struct LauncherFontFile {
  std::string path;  // empty: none
  int index = 0;
  std::vector<unsigned char> data;  // the file's bytes; empty: missing or unusable
  bool deferred = false;            // an installed font found but not read yet
};
// The launcher's own files under assets/fonts, read and checked; where the
// Japanese or the symbol font is missing or unusable, the installed Noto
// Sans CJK JP or Noto Sans Symbols2 instead. With defer_large the installed
// Japanese font (some 20 MB) is found but not read: the window's first
// frame comes without it, and launcher_ui_read_deferred_fonts reads it.
void launcher_ui_find_fonts(LauncherFontFile out[4], bool defer_large = false);
// Reads the fonts launcher_ui_find_fonts left deferred; true when one was
// (the atlas is then built again).
bool launcher_ui_read_deferred_fonts(LauncherFontFile files[4]);
// The files the next font builds use (null: none, the built-in font only).
void launcher_ui_set_fonts(const LauncherFontFile files[4]);
// Rebuilds the GUI font atlas for a UI scale (the main font when its file
// opens, else the built-in font, with every merged font whose file opens)
// and makes the theme's style the GUI's style.
void launcher_ui_build_fonts(const LauncherTheme &theme, float scale);
void launcher_ui_apply_style(const LauncherTheme &theme);
// Finds and reads the fonts and builds the first atlas (for the scale the
// window is expected to get) on a worker thread, while the caller opens
// the window; the next launcher_backend_run takes them (and builds again
// when the window's scale differs). Nothing happens while a GUI context
// exists. launcher_ui_prefetch_drop waits for the worker and drops what it
// made (the window did not open).
void launcher_ui_prefetch_fonts(const LauncherTheme &theme, float scale);
void launcher_ui_prefetch_drop();
// The loop's state outside a run back as the process starts with it: no
// fonts read or read ahead, no atlas kept, no controllers listed, gamepad
// navigation not armed. Never while the loop runs.
void launcher_backend_reset();
// One event of the frame loop: mouse scaling, quit, captures, the GUI.
void launcher_backend_handle_event(LauncherPlatform *platform, LauncherModel *model, SDL_Event *event);
// Once per frame after the controller poll: pad captures that wait for
// release or poll held d-pad buttons.
void launcher_backend_poll_pad_capture(LauncherModel *model);
