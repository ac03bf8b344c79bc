// A stand-in for the launcher window and its OpenGL framebuffer, reached
// through linker wrapping (extra.cmake). While `active` is set the window
// calls are recorded and answered from here; otherwise they go to the real
// functions.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct LauncherModel;
struct LauncherTheme;
struct LauncherPlatform;

namespace windowdouble {

struct PickCall {
  std::string kind;   // "file", "save" or "folder"
  std::string title;  // "(null)" for a null title
  std::vector<std::string> patterns;
  std::string filter;  // "(null)" for none
};

struct State {
  bool active = false;
  int open_result = 1;
  int backend_result = 2;
  int drawable_width = 0, drawable_height = 0;
  // Runs inside launcher_backend_run, as the player would act.
  std::function<void(LauncherPlatform *, LauncherModel *, const LauncherTheme *)> on_run;
  std::vector<std::string> calls;  // "open", "icon", "run", "close", "quit_sdl=N", "metrics"
  std::string title;
  int width = 0, height = 0;
  std::string icon;
  int quit_sdl = -1;

  // Framebuffer answered to glReadPixels: RGBA rows, bottom row first, as
  // OpenGL gives them.
  bool gl_active = false;
  int gl_width = 0, gl_height = 0;
  std::vector<unsigned char> gl_rgba;
  int pack_alignment = 0;
  // Textures: ids handed out by glGenTextures, the last upload, deletions.
  unsigned next_texture = 1;
  int upload_width = 0, upload_height = 0;
  std::vector<unsigned char> upload_rgba;
  std::vector<unsigned> deleted_textures;

  // Desktop dialogs: while picker_active, the launcher_try_pick_ calls are
  // recorded and answered with pick_result (and pick_answer for 1).
  bool picker_active = false;
  bool picker_available = true;
  int pick_result = 0;
  std::string pick_answer;
  std::vector<PickCall> pick_calls;
};

extern State g;

inline void reset() { g = State{}; }

}  // namespace windowdouble
