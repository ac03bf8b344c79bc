/*
 * Splits the LNG_SCRIPT text into commands once, then runs at most one of them at each step. A
 * command changes the model or the window directly, or pushes synthesised SDL events that come
 * back through the event queue like real input. launcher_debug_init must run before the first
 * step. A step does nothing while the model already holds an action, and it asks for quit once the
 * list is used up, so a script ends the launcher even without a quit command. The PNG capture
 * needs no script.
 */
#include "launcher/window/launcher_debug.h"

#include <GL/gl.h>
#include <SDL.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "launcher/binds/launcher_capture.h"
#include "launcher/model/launcher_model.h"
#include "launcher/window/launcher_platform.h"
#include "platform/atomic_file.h"

namespace {

// The script's state, module globals by the names the design gives them,
// put back by launcher_debug_reset. A snapshot holds none of it: host-side.
// The script's commands, as long and as many as it holds.
std::vector<std::string> g_cmds;
size_t g_cmd_index = 0;
int g_wait_frames = 0;
bool g_active = false;
char s_text[256];

struct ViewCommand {
  const char *name;
  int view;
};

const ViewCommand kViewCommands[] = {
    {"dashboard", kViewDashboard}, {"settings", kViewSettings},         {"controller", kViewController},
    {"netplay", kViewNetplay},     {"assist_tools", kViewAssistTools},  {"credits", kViewCredits},
    {"lobby", kViewLobby},         {"netplay_mode", kViewNetplayMode},
};

// Gives what follows the prefix, or null when cmd does not start with it, so run_command tests and
// fetches in one condition. "view:" alone gives an empty text, not null.
const char *after(const char *cmd, const char *prefix) {
  const size_t n = strlen(prefix);
  return strncmp(cmd, prefix, n) == 0 ? cmd + n : nullptr;
}

// A name missing from kViewCommands leaves the view as it is, with no message.
void run_view(LauncherModel *model, const char *name) {
  for (const ViewCommand &v : kViewCommands) {
    if (strcmp(name, v.name) != 0) continue;
    // The netplay view is entered with its lobby list marked as not started, even after an earlier
    // visit.
    if (v.view == kViewNetplay) model->lobby_list_started = false;
    launcher_model_set_view(model, v.view);
    return;
  }
}

Uint32 window_id(const LauncherPlatform *platform) {
  return platform && platform->window ? SDL_GetWindowID(platform->window) : 0;
}

void push_click(const LauncherPlatform *platform, float x, float y) {
  // Moves the real pointer besides queueing a motion event, for code that polls the mouse position
  // instead of reading events.
  if (platform && platform->window) SDL_WarpMouseInWindow(platform->window, (int)x, (int)y);
  SDL_Event ev;
  memset(&ev, 0, sizeof(ev));
  ev.type = SDL_MOUSEMOTION;
  ev.motion.windowID = window_id(platform);
  ev.motion.x = (Sint32)x;
  ev.motion.y = (Sint32)y;
  SDL_PushEvent(&ev);
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    // The event is a union that still holds the previous event's fields, so it is cleared before
    // each button event.
    memset(&ev, 0, sizeof(ev));
    ev.type = type;
    ev.button.windowID = window_id(platform);
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = (Sint32)x;
    ev.button.y = (Sint32)y;
    SDL_PushEvent(&ev);
  }
}

void push_key(const char *name) {
  const SDL_Keycode key = strcmp(name, "escape") == 0 ? SDLK_ESCAPE : SDL_GetKeyFromName(name);
  if (key == SDLK_UNKNOWN) {
    fprintf(stderr, "[dbg] unknown key: %s\n", name);
    return;
  }
  // Down and up are queued in the same step, with no modifiers and window id 0.
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = key;
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&ev);
  }
}

// One SDL2 text event holds 32 bytes with its ending zero, so a longer text needs several text:
// commands.
void push_text(const char *text) {
  snprintf(s_text, sizeof(s_text), "%s", text);
  SDL_Event ev;
  memset(&ev, 0, sizeof(ev));
  ev.type = SDL_TEXTINPUT;
  lm_copy_text(ev.text.text, sizeof(ev.text.text), s_text);
  SDL_PushEvent(&ev);
}

void run_command(LauncherPlatform *platform, LauncherModel *model, const char *cmd) {
  const char *arg;
  if ((arg = after(cmd, "view:"))) {
    run_view(model, arg);
  } else if ((arg = after(cmd, "player:"))) {
    // "player:9" gives 7; "player:-2" and an argument that is no number give 0.
    const int p = atoi(arg);
    model->config_player = p < 0 ? 0 : (p > 7 ? 7 : p);
  } else if ((arg = after(cmd, "capbtn:"))) {
    launcher_model_begin_capture(model, atoi(arg));
  } else if ((arg = after(cmd, "caphk:"))) {
    launcher_model_begin_hk_capture(model, atoi(arg));
  } else if ((arg = after(cmd, "size:"))) {
    int w = 0, h = 0;
    // Both numbers must be read and be positive: "size:1280x720" resizes, "size:1280" is passed
    // over without a message.
    if (sscanf(arg, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
      if (platform && platform->window) SDL_SetWindowSize(platform->window, w, h);
      launcher_platform_refresh_metrics(platform);
    }
  } else if ((arg = after(cmd, "click:"))) {
    float x = 0, y = 0;
    if (sscanf(arg, "%f,%f", &x, &y) == 2) push_click(platform, x, y);
  } else if ((arg = after(cmd, "key:"))) {
    push_key(arg);
  } else if ((arg = after(cmd, "text:"))) {
    push_text(arg);
  } else if ((arg = after(cmd, "wait:"))) {
    // After "wait:3" the next three steps only count down and the fourth runs the next command.
    // Zero or less delays nothing.
    g_wait_frames = atoi(arg);
  } else if ((arg = after(cmd, "shot:"))) {
    if (platform && platform->drawable_width > 0 && platform->drawable_height > 0)
      launcher_capture_png(arg, platform->drawable_width, platform->drawable_height);
  } else if (strncmp(cmd, "quit", 4) == 0) {
    // Just the first four letters are compared, so "quit " with a trailing blank, which the
    // splitter keeps, still quits.
    model->action = kActionQuit;
  } else {
    fprintf(stderr, "[dbg] unknown command: %s\n", cmd);
  }
}

// Collects the encoded PNG in memory, so the file is touched only after the encoding has
// succeeded.
void append_bytes(void *context, void *data, int size) {
  static_cast<std::string *>(context)->append(static_cast<const char *>(data), (size_t)size);
}

}  // namespace

void launcher_debug_init() {
  const char *v = SDL_getenv("LNG_SCRIPT");
  if (!v || !*v) return;
  g_cmds.clear();
  g_cmd_index = 0;
  g_wait_frames = 0;
  // Blanks are dropped only in front of a command, and empty pieces are left out: " view:credits;
  // wait:2;;" gives "view:credits" and "wait:2".
  for (const char *p = v; *p;) {
    const char *end = strchr(p, ';');
    if (!end) end = p + strlen(p);
    const char *start = p;
    while (start < end && *start == ' ') start++;
    if (start < end) g_cmds.emplace_back(start, (size_t)(end - start));
    // Steps over a ";" but stays on the ending zero, which stops the loop.
    p = *end ? end + 1 : end;
  }
  g_active = !g_cmds.empty();
  if (g_active) fprintf(stderr, "[dbg] script: %zu commands\n", g_cmds.size());
}

void launcher_debug_reset() {
  g_cmds.clear();
  g_cmd_index = 0;
  g_wait_frames = 0;
  g_active = false;
  s_text[0] = 0;
}

bool launcher_debug_active() { return g_active; }

void launcher_debug_step(LauncherPlatform *platform, LauncherModel *model) {
  if (!g_active || !model || model->action != kActionNone) return;
  if (g_wait_frames > 0) {
    g_wait_frames--;
    return;
  }
  if (g_cmd_index >= g_cmds.size()) {
    model->action = kActionQuit;
    return;
  }
  // The index moves on before the command runs, so a command that fails or is unknown is not tried
  // again.
  const std::string cmd = g_cmds[g_cmd_index++];
  run_command(platform, model, cmd.c_str());
}

bool launcher_capture_png(const char *path, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const size_t w = (size_t)width, h = (size_t)height;
  std::vector<unsigned char> rgba, rgb;
  std::string png;
  bool ok = false;
  try {
    rgba.resize(w * h * 4);
    rgb.resize(w * h * 3);
    // The copy below counts exactly w * 4 bytes to a row, so any padding set earlier must be off.
    // The setting stays in force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // OpenGL rows run bottom up; the PNG starts with the top row.
    for (size_t y = 0; y < h; y++) {
      // With h = 720, output row 0 reads source row 719 and output row 719 reads source row 0.
      const unsigned char *src = &rgba[(h - 1 - y) * w * 4];
      unsigned char *dst = &rgb[y * w * 3];
      for (size_t x = 0; x < w; x++) {
        dst[x * 3 + 0] = src[x * 4 + 0];
        dst[x * 3 + 1] = src[x * 4 + 1];
        dst[x * 3 + 2] = src[x * 4 + 2];
      }
    }
    ok = stbi_write_png_to_func(append_bytes, &png, width, height, 3, rgb.data(), width * 3) != 0;
  } catch (const std::bad_alloc &) {
    ok = false;
  }
  // After a failed allocation or encoding the replace call is not reached, so a file already at
  // path stays as it was.
  ok = ok && path && *path && quellforge_replace_file(path, png.data(), png.size());
  if (ok)
    fprintf(stderr, "[dbg] shot -> %s (%dx%d)\n", path, width, height);
  else
    fprintf(stderr, "[dbg] shot FAILED -> %s\n", path ? path : "");
  return ok;
}
