// The launcher over the running game: the game window hidden and the sound
// paused while the launcher is shown, the player's choice (back to the game
// or quit), and what the launcher changed applied to the game.
#include "host/ingame.h"

#include <SDL.h>

#include <cstdio>

#include "console/audio/apu_sync.h"
#include "host/desktop.h"
#include "host/desktop_audio.h"
#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/ingame_internal.h"
#include "host/keybinds.h"
#include "host/rom_image_verify.h"
#include "launcher/launcher_entry.h"
#include "machine/frame_driver.h"
#include "services/host_paths.h"

using namespace ingame_internal;

// ---- The launcher over the running game ----

namespace {

// SIGTERM, SIGINT or Ctrl+C while the launcher is open end the program
// from there too.
int launcher_stop_requested() { return RtlStopRequested() ? 1 : 0; }

}  // namespace

namespace ingame_internal {

void open_launcher(IngameSession *s) {
  printf("[Launcher] Opening the launcher over the running game (frame %d)\n", snes_frame_counter);
  fflush(stdout);
  const HostSettings before = g_settings;
  host_audio_pause(true);
  SDL_HideWindow(s->window->window);
  LauncherHostDescriptor d;
  desktop_fill_descriptor(&d, quellforge_rom_expected_digests());
  d.resume_mode = 1;
  d.stop_requested = launcher_stop_requested;
  char base[1024] = ".";
  if (!quellforge_exe_dir_path("", base, sizeof base)) snprintf(base, sizeof base, ".");
  char chosen[1024] = "";
  korvex_launcher_set_preserve_sdl(1);
  const int result = korvex_launcher_run_window("Brindlewick \xE2\x80\x94 Launcher", &g_settings, &d, base,
                                                s->rom_path, chosen, sizeof chosen);
  korvex_launcher_set_preserve_sdl(0);
  quellforge_settings_write_back(&g_settings);
  SDL_ShowWindow(s->window->window);
  SDL_RaiseWindow(s->window->window);
  // What was typed into the launcher is not for the game.
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  s->held_keys = 0;
  s->ff_held = s->rewind_held = false;
  host_audio_pause(false);
  if (RtlStopRequested()) {
    // The main loop ends the game as for any stop request.
    printf("[Launcher] Closed by a stop request; the game ends.\n");
    s->quit = true;
  } else if (result == kLauncherQuit) {
    printf("[Launcher] The player quit the game from the launcher.\n");
    s->quit = true;
  } else {
    if (result == kLauncherNoWindow) printf("[Launcher] The launcher could not open; back to the game.\n");
    const bool rewind_changed = before.rewind_enabled != g_settings.rewind_enabled ||
                                before.rewind_depth != g_settings.rewind_depth ||
                                before.rewind_interval != g_settings.rewind_interval;
    ingame_apply_settings(s);
    if (rewind_changed) configure_rewind();
    printf("[Launcher] Back to the game; settings applied.\n");
  }
  fflush(stdout);
}

}  // namespace ingame_internal

void ingame_apply_settings(IngameSession *s) {
  desktop_window_apply(s->window, &g_settings);
  keybinds_init(g_keybinds_path);
  ingame_hotkeys_load(&s->hotkeys);
  input_close_controllers();
  refresh_controller_bindings();
  set_renderer(s, ingame_renderer_of(&g_settings), false);
  if (s->audio_open && host_audio_block_frames() != host_audio_frames_per_block(host_audio_wanted_rate(g_settings.audio_freq))) {
    host_audio_close_device();
    s->audio_open = false;
  }
  set_audio_enabled(s, g_settings.enable_audio != 0);
  apply_level(s);
}
