/*
 * Opens, measures and closes the SDL window and the OpenGL 3.3 core context the launcher draws in.
 * Opening starts SDL, creates a window at an estimated size, makes the context, then measures the
 * window and places it anew with its real pixel ratio. A failure after SDL has started destroys
 * what was made and returns 0. Sizes and scale in LauncherPlatform are as fresh as the last
 * launcher_platform_refresh_metrics call. Environment variables can force the scale and the usable
 * bounds, and s_quit_sdl decides whether closing also shuts SDL down.
 */
#include "launcher/window/launcher_platform.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/window/launcher_boot_timing.h"
#include "launcher/window/launcher_textures.h"
#include "launcher/window/launcher_window_fit.h"
#include "platform/platform.h"

namespace {

// By the name the design gives it, put back by
// launcher_platform_set_quit_sdl(1). Host-side.
bool s_quit_sdl = true;

bool forced_scale(float *s) { return launcher_parse_force_scale(SDL_getenv("LNG_FORCE_SCALE"), s); }

// Forced bounds always start at 0,0, since the variable gives a width and a height only. On false
// the rectangle is left untouched and the caller asks the display.
bool forced_bounds(SDL_Rect *r) {
  int w = 0, h = 0;
  if (!launcher_parse_usable_bounds(SDL_getenv("LNG_FORCE_USABLE_BOUNDS"), &w, &h)) return false;
  *r = SDL_Rect{0, 0, w, h};
  return true;
}

// SDL_Quit ends every subsystem, whoever started it, so a process that goes on using SDL after the
// launcher has to clear the flag first.
void quit_library() {
  if (s_quit_sdl) SDL_Quit();
}

// The player's way on when the launcher cannot draw: the game itself needs
// no OpenGL, and a ROM on the command line starts it without the launcher.
// Said on standard error, and in a message box where nobody reads that.
void report_no_gl(const char *title, const char *why) {
  char exe[1024] = "";
  const char *program = "brindlewick";
  if (plat_exe_path(exe, sizeof(exe))) {
    program = exe;
    // Keeps what follows the last separator, so "/opt/game/app" becomes "app". The test of c[1]
    // stops a trailing separator from leaving an empty name.
    for (const char *c = exe; *c; c++)
      if ((*c == '/' || *c == '\\') && c[1]) program = c + 1;
  }
  const char *reason = why && *why ? why : "no OpenGL context";
  char text[2048];
  if (plat_path_rules() == PlatPathRules::kWindows) {
    snprintf(text, sizeof(text),
             "The launcher needs OpenGL 3.3, which this computer's graphics driver does not offer (%s).\n\n"
             "The game itself does not need it. To play without the launcher, drop the ROM file onto %s, or "
             "start it with the ROM on the command line:\n    %s \"<ROM file>\"\n"
             "A ROM given there that verifies starts the game at once.",
             reason, program, program);
  } else {
    snprintf(text, sizeof(text),
             "The launcher needs OpenGL 3.3, which this computer's graphics driver does not offer (%s).\n\n"
             "The game itself does not need it. To play without the launcher, start it with the ROM on the "
             "command line:\n    %s \"<ROM file>\"\n"
             "A ROM given there that verifies starts the game at once.",
             reason, program);
  }
  fprintf(stderr, "[launcher] %s\n", text);
  if (plat_output_detached()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

// SDL's text for a failure without the system message it adds for "no
// error" (on Windows it appends the system's last error, which a driver
// that merely refuses a context leaves unset: "Success." under Wine).
void without_no_error(char *text) {
  char none[256];
  if (!plat_no_error_text(none, sizeof(none))) return;
  // For "No context: Success." with "Success." as the system's text, n is 20 and k is 8, so the
  // colon sits at index 10 and the text is cut to "No context". Without the ": " in front nothing
  // is cut.
  const size_t n = strlen(text), k = strlen(none);
  if (n >= k + 2 && strcmp(text + n - k, none) == 0 && text[n - k - 2] == ':' && text[n - k - 1] == ' ')
    text[n - k - 2] = 0;
}

// Why the window has no OpenGL 3.3 core context, for the player: the
// version the driver offers instead (a context of its default kind is made
// to ask it), else SDL's own text.
void no_gl_reason(SDL_Window *window, const char *sdl_error, char *out, size_t size) {
  // SDL's text goes in first, so out holds a reason on every way out; the driver's version
  // replaces it only if it can be read.
  snprintf(out, size, "%s", sdl_error);
  without_no_error(out);
  // The attributes still ask for 3.3 core, which has just failed. Once they are reset, SDL asks
  // for its default context, which an older driver may grant. Creating it also makes it current,
  // as glGetString needs.
  SDL_GL_ResetAttributes();
  SDL_GLContext any = SDL_GL_CreateContext(window);
  if (!any) return;
  using GetString = const unsigned char *(APIENTRY *)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char *version = get_string ? get_string(GL_VERSION) : nullptr;
  if (version && *version) snprintf(out, size, "it offers OpenGL %s", reinterpret_cast<const char *>(version));
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(any);
}

}  // namespace

int launcher_platform_open(LauncherPlatform *p, const char *title, int width, int height) {
  if (!p) return 0;
  // Clears the struct without releasing anything, so a platform that is still open has to be
  // closed before it is passed in again.
  memset(p, 0, sizeof(*p));
  launcher_boot_timing_mark("kui:platform_open:begin");

  // Tells SDL that the program has its own main; this and the hints below have to come before
  // SDL_Init to count at startup.
  SDL_SetMainReady();
  SDL_SetHint("SDL_WINDOWS_DPI_AWARENESS", "permonitorv2");
  SDL_SetHint("SDL_WINDOWS_DPI_SCALING", "0");
  // Default priority lets a value set elsewhere, in the environment or by an earlier hint of
  // higher priority, win over these.
  SDL_SetHintWithPriority("SDL_JOYSTICK_HIDAPI_PS5", "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority("SDL_JOYSTICK_HIDAPI_PS5_RUMBLE", "1", SDL_HINT_DEFAULT);
  SDL_SetHintWithPriority("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0", SDL_HINT_DEFAULT);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    fprintf(stderr, "[launcher] SDL_Init failed: %s\n", SDL_GetError());
    return 0;
  }
  // Where no display answers, SDL falls back to a driver that shows
  // nothing; a launcher nobody sees is no launcher (unless asked for).
  const char *driver = SDL_GetCurrentVideoDriver();
  const char *asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0) && !(asked && *asked)) {
    fprintf(stderr, "[launcher] no display answered; SDL fell back to its %s video driver\n", driver);
    quit_library();
    return 0;
  }
  SDL_version v;
  SDL_GetVersion(&v);
  fprintf(stderr, "[launcher] SDL runtime %u.%u.%u (%s)\n", v.major, v.minor, v.patch, SDL_GetRevision());

  // SDL reads these when it creates the window and the context, so they are set before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);

  const bool requested = width > 0 && height > 0;
  SDL_Rect usable{};
  // The window does not exist yet, so display 0 stands in for the one it will open on. A width or
  // height of 0 or less skips this and the placement after creation.
  const bool has_usable = requested && (forced_bounds(&usable) || SDL_GetDisplayUsableBounds(0, &usable) == 0);
  float scale = 0;
  if (!forced_scale(&scale)) scale = 0;
  const LauncherSize size = launcher_initial_window_size(width, height, has_usable, usable.w, usable.h, scale);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Both variables must be set for a hidden window; a hidden window is not raised later either.
  const bool hidden = SDL_getenv("LNG_SCRIPT") && SDL_getenv("LNG_TEST_HIDDEN");
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  p->window = SDL_CreateWindow(title ? title : "Launcher", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                               size.height, flags);
  if (!p->window) {
    fprintf(stderr, "[launcher] SDL_CreateWindow failed: %s\n", SDL_GetError());
    quit_library();
    return 0;
  }
  p->gl_context = SDL_GL_CreateContext(p->window);
  if (!p->gl_context) {
    char sdl_error[512], why[512];
    // SDL keeps one error text per thread and later calls may replace it, so it is copied before
    // no_gl_reason tries another context.
    snprintf(sdl_error, sizeof(sdl_error), "%s", SDL_GetError());
    without_no_error(sdl_error);
    fprintf(stderr, "[launcher] SDL_GL_CreateContext failed: %s\n", sdl_error);
    no_gl_reason(p->window, sdl_error, why, sizeof(why));
    SDL_DestroyWindow(p->window);
    p->window = nullptr;
    report_no_gl(title ? title : "Launcher", why);
    quit_library();
    return 0;
  }
  SDL_GL_MakeCurrent(p->window, p->gl_context);
  // The swap interval belongs to the current context, so it follows SDL_GL_MakeCurrent. With 1, a
  // present waits for the display's refresh where the driver allows it.
  SDL_GL_SetSwapInterval(1);
  if (!hidden) SDL_RaiseWindow(p->window);
  launcher_platform_refresh_metrics(p);

  if (requested) {
    // The requested size is multiplied by the measured ratio: 1100 by 880 at 1.5 becomes 1650 by
    // 1320. A ratio of 0 or less counts as 1.
    const float g = p->window_ratio > 0 ? p->window_ratio : 1.0f;
    const int A = (int)((float)width * g), B = (int)((float)height * g);
    SDL_Rect bounds{};
    bool have = forced_bounds(&bounds);
    if (!have) {
      const int display = SDL_GetWindowDisplayIndex(p->window);
      have = display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0;
    }
    if (!have) {
      if (g != 1.0f) {
        SDL_SetWindowSize(p->window, A, B);
        SDL_SetWindowPosition(p->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        launcher_platform_refresh_metrics(p);
      }
    } else {
      LauncherBorders e{0, 0, 0, 0};
      // Without border sizes the window is placed as if it had none.
      if (SDL_GetWindowBordersSize(p->window, &e.top, &e.left, &e.bottom, &e.right) != 0) e = LauncherBorders{0, 0, 0, 0};
      const LauncherPlacement place =
          launcher_place_window(A, B, LauncherRect{bounds.x, bounds.y, bounds.w, bounds.h}, e, g);
      SDL_SetWindowSize(p->window, place.width, place.height);
      SDL_SetWindowPosition(p->window, place.x, place.y);
      if (place.maximize) SDL_MaximizeWindow(p->window);
      // The new size makes the earlier measurements stale, so they are taken again before the
      // caller sees them.
      launcher_platform_refresh_metrics(p);
    }
  }
  launcher_boot_timing_mark("kui:platform_open:window+gl_ready");
  return 1;
}

void launcher_platform_close(LauncherPlatform *p) {
  if (!p) return;
  // The context goes before the window it was made for. Both pointers are cleared, so a second
  // close finds nothing to destroy.
  if (p->gl_context) SDL_GL_DeleteContext(p->gl_context);
  p->gl_context = nullptr;
  if (p->window) SDL_DestroyWindow(p->window);
  p->window = nullptr;
  // Attributes outlive the window; if SDL keeps running, the next one would otherwise inherit the
  // request for a 3.3 core context.
  SDL_GL_ResetAttributes();
  quit_library();
}

void launcher_platform_present(LauncherPlatform *p) {
  if (p && p->window) SDL_GL_SwapWindow(p->window);
}

// Window size and drawable size can differ on a high-DPI display, so both go into the calculation.
// Call this again after a resize or a move to another display. A DPI or forced scale of 0 stands
// for unknown or not forced.
void launcher_platform_refresh_metrics(LauncherPlatform *p) {
  if (!p || !p->window) return;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(p->window, &ww, &wh);
  SDL_GL_GetDrawableSize(p->window, &p->drawable_width, &p->drawable_height);
  float dpi = 0;
  const int display = SDL_GetWindowDisplayIndex(p->window);
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0) dpi = 0;
  float force = 0;
  if (!forced_scale(&force)) force = 0;
  const LauncherMetrics m = launcher_compute_metrics(ww, wh, p->drawable_width, p->drawable_height, dpi, force);
  p->ui_width = m.ui_width;
  p->ui_height = m.ui_height;
  p->ui_scale = m.ui_scale;
  p->window_ratio = m.window_ratio;
}

// Works without a window: it takes display 0 and a 1100 by 880 window whose drawable has the same
// size. Before SDL's video part is running the DPI is passed as 0.
float launcher_platform_expected_scale() {
  float dpi = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0) dpi = 0;
  float force = 0;
  if (!forced_scale(&force)) force = 0;
  return launcher_compute_metrics(1100, 880, 1100, 880, dpi, force).ui_scale;
}

void launcher_platform_set_icon(LauncherPlatform *p, const char *path) {
  if (!p || !p->window || !path || !*path) return;
  int w = 0, h = 0;
  unsigned char *px = launcher_image_load_rgba(path, &w, &h);
  if (!px) return;
  // The surface borrows px instead of copying it, with rows of w * 4 bytes, so the pixels are
  // freed only after the surface. SDL keeps its own copy of the icon.
  if (SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(px, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(p->window, s);
    SDL_FreeSurface(s);
  }
  launcher_image_free(px);
}

void launcher_platform_set_quit_sdl(int quit) { s_quit_sdl = quit != 0; }
