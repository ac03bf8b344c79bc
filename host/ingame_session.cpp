// The in-game session: its start and end, the session's state as the other
// in-game files read it (held hotkeys, open panels, the output level), the
// audio switch's record, and the console frames of one loop iteration
// (none while paused or a panel is open, several while fast-forwarding).
#include "host/ingame.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "console/audio/audio_resample.h"
#include "host/desktop.h"
#include "host/desktop_audio.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/ingame_internal.h"
#include "launcher/binds/launcher_bind_files.h"
#include "machine/game_rtl.h"
#include "tools/korvex_runtime_ui.h"
#include "tools/snes_osd.h"
#include "tools/snes_rewind.h"
#include "tools/snes_runahead.h"
#include "tools/snes_savestate_menu.h"

using namespace ingame_internal;

namespace {

// Ceiling on the console frames one loop iteration runs, however large the setting is.
constexpr int kMaxFastForward = 16;

}  // namespace

namespace ingame_internal {

// ---- Reading the session's state ----

uint32_t *frame_pixels() { return reinterpret_cast<uint32_t *>(fb_pixels); }

// held_keys is one bit per hotkey number, so a number must stay below the width of an unsigned int
// for the shifts here and in set_held.
bool held(const IngameSession *s, int hotkey) { return (s->held_keys >> hotkey) & 1; }
void set_held(IngameSession *s, int hotkey, bool on) {
  if (on)
    s->held_keys |= 1u << hotkey;
  else
    s->held_keys &= ~(1u << hotkey);
}

// Clamps the setting to 2 through kMaxFastForward: 0 or 1 gives 2, 40 gives 16. Fast-forward
// therefore runs at least two frames per iteration.
int fast_forward_speed() {
  const int v = g_settings.fast_forward_speed;
  return v < 2 ? 2 : (v > kMaxFastForward ? kMaxFastForward : v);
}

bool menu_open(const IngameSession *s) { return s->menu && korvex_runtime_ui_is_open(s->menu); }

bool panel_open(const IngameSession *s) {
  return menu_open(s) || snes_savestate_menu_is_open() || snes_rewind_is_open();
}

// The flag is derived afresh from fast-forward, pause and the open panels, so code that changes
// one of these calls this afterwards; ingame_run also does so at the start of each iteration.
void apply_level(const IngameSession *s) {
  host_audio_set_level(g_settings.volume, s->ff_on || s->paused || panel_open(s));
}

void say(const char *text, int ms) { snes_osd_push(text, ms); }

// ---- Audio device ----

void set_audio_enabled(IngameSession *s, bool on) {
  g_settings.enable_audio = on ? 1 : 0;
  s->audio_open = host_audio_switch(s->audio_mode, s->audio_open, on, g_settings.audio_freq);
}

}  // namespace ingame_internal

// ---- The session ----

void ingame_begin(IngameSession *s, DesktopWindow *window, const char *audio_mode, const char *rom_path) {
  // Wipes the whole session, so anything stored in it before this call is lost and the assignments
  // have to follow.
  memset(s, 0, sizeof *s);
  set_osd_clock();
  s->window = window;
  s->audio_mode = audio_mode ? audio_mode : "normal";
  snprintf(s->rom_path, sizeof s->rom_path, "%s", rom_path ? rom_path : "");
  launcher_binds_set_paths(g_config_path, g_keybinds_path);
  ingame_hotkeys_load(&s->hotkeys);
  configure_rewind();
  snes_runahead_set_frames(0);
  set_renderer(s, ingame_renderer_of(&g_settings), false);
  apply_level(s);
  s->menu = make_menu(s);
  s->audio_open = host_audio_start(s->audio_mode, g_settings.enable_audio != 0, g_settings.audio_freq);
}

void ingame_end(IngameSession *s) {
  set_fast_forward(s, false);
  if (s->menu) korvex_runtime_ui_destroy(s->menu);
  // With the pointer null, menu_open answers false instead of asking a destroyed menu.
  s->menu = nullptr;
  release_drawing(s);
  snes_rewind_shutdown();
  printf("[Game] %lld console frames run in %lld presented frames\n", (long long)s->frames_run,
         (long long)s->presented);
  fflush(stdout);
}

void ingame_reset() {
  reset_drawing();
  snes_osd_reset();
  snes_savestate_menu_reset();
  snes_rewind_reset();
  snes_runahead_reset();
}

int ingame_run(IngameSession *s, uint32_t pad, uint32_t menu_pad) {
  apply_level(s);
  pad = snes_savestate_menu_filter_guest_input(pad);
  // Buttons down when the guard is armed stay hidden from the game until each is let go. With
  // 0x101 held the game gets 0; after 0x100 is released the guard shrinks to 0x001, and a new
  // press of 0x100 gets through.
  if (s->guard_pending) {
    s->pad_guard = pad;
    s->guard_pending = false;
  }
  const uint32_t held_now = pad;
  pad &= ~s->pad_guard;
  s->pad_guard &= held_now;

  if (panel_open(s)) {
    set_fast_forward(s, false);
    if (menu_open(s))
      steer_menu(s, menu_pad, &s->menu_pad_prev);
    else if (snes_savestate_menu_is_open())
      snes_savestate_menu_poll_nav(menu_pad, SDL_GetTicks());
    else
      rewind_pad(s, menu_pad);
    // Stored only after the panel has run, because rewind_pad finds new presses by comparing with
    // the previous word.
    s->menu_pad_prev = menu_pad;
    // The input just handled may have closed the panel. The game still gets no frame in this
    // iteration.
    if (!panel_open(s)) panel_closed(s, 0);
    return 0;
  }
  s->menu_pad_prev = menu_pad;
  // The poll stands first so that it also runs while the game is paused.
  if (snes_savestate_menu_poll_open(pad) || s->paused) {
    set_fast_forward(s, false);
    return 0;
  }

  set_fast_forward(s, s->ff_held || s->ff_latched);
  const int n = s->ff_on ? fast_forward_speed() : 1;
  for (int i = 0; i < n; i++) {
    // Taken before the frame runs, so that rewinding to it drops just that frame's sound. At speed
    // 4, frames 0 to 2 are dropped and frame 3 is kept.
    const int cursor = RtlAudioProducerCursor();
    // RtlRunFrame steps the console only when run-ahead reports that it did not run the frame.
    if (!snes_runahead_run_frame(pad)) RtlRunFrame(pad);
    GameDrawPpuFrame();
    // The sound of all but the last frame goes: the output stays as full as
    // at normal speed.
    if (i + 1 < n) RtlAudioRewindProducer(cursor);
    snes_rewind_note_framebuffer(frame_pixels(), kFrameWidth, kFrameHeight);
    snes_rewind_note_frame();
    s->frames_run++;
  }
  return n;
}
