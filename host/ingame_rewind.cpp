// Rewind in the game window: the ring set up from the settings, and the
// strip of older moments over the paused game (stepping older while Rewind
// is held, browsing, resuming from a moment, closing), by key and by
// controller.
#include "host/ingame_internal.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>

#include "console/audio/apu_sync.h"
#include "console/snes/snes.h"
#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "machine/snapshot_file.h"
#include "tools/snes_rewind.h"

using namespace ingame_internal;

namespace {

// ---- The rewind strip ----

void rewind_step(IngameSession *s, int direction) {
  s->rewind_sel = snes_rewind_step(direction);
}

// Resumes from the selected moment; the frame and its work RAM go to
// standard output.
void rewind_commit(IngameSession *s) {
  if (!snes_rewind_is_open()) return;
  const int back = s->rewind_sel, kept = snes_rewind_count();
  snes_rewind_commit();
  s->rewind_sel = 0;
  apply_level(s);
  // A moment the console refuses leaves the ring (and the game) as it was.
  if (back > 0 && snes_rewind_count() == kept)
    printf("[Hotkey] Rewind: the moment %d back was refused; the game goes on from frame %d\n", back,
           snes_frame_counter);
  else
    printf("[Hotkey] Rewind: %d moments back, the game goes on from frame %d (wram %08X)\n", back, snes_frame_counter,
           snapshot_crc32(g_ram, 0x20000));
  fflush(stdout);
}

void rewind_close(IngameSession *s) {
  if (!snes_rewind_is_open()) return;
  snes_rewind_close();
  s->rewind_sel = 0;
  apply_level(s);
  printf("[Hotkey] Rewind closed; the game goes on from frame %d\n", snes_frame_counter);
  fflush(stdout);
}

}  // namespace

namespace ingame_internal {

void configure_rewind() {
  snes_rewind_shutdown();
  snes_rewind_set_defaults(g_settings.rewind_enabled != 0, g_settings.rewind_depth, g_settings.rewind_interval);
  snes_rewind_configure();
}

void rewind_pressed(IngameSession *s) {
  if (!snes_rewind_enabled()) {
    say("Rewind is off (launcher: Settings)", 2500);
    printf("[Hotkey] Rewind is off\n");
    fflush(stdout);
    return;
  }
  // Held, the strip steps older at every rewind interval; the key-up
  // resumes from the moment reached then. A tap leaves it open.
  set_held(s, kHotkeyRewind, true);
  if (!snes_rewind_is_open()) {
    if (!snes_rewind_open()) {
      say("Rewind: no older moment kept yet", 1500);
      printf("[Hotkey] Rewind: no older moment kept yet (frame %d)\n", snes_frame_counter);
      fflush(stdout);
      return;
    }
    s->rewind_sel = 0;
    printf("[Hotkey] Rewind from frame %d: %d moments kept\n", snes_frame_counter, snes_rewind_count());
    fflush(stdout);
  }
  s->rewind_held = true;
  s->rewind_wait = snes_rewind_interval();
  s->rewind_stepped = false;
  apply_level(s);
}

void rewind_released(IngameSession *s) {
  if (!s->rewind_held) return;
  s->rewind_held = false;
  if (s->rewind_stepped) rewind_commit(s);
}

// The rewind strip's keys: Rewind held steps older, Left and Right browse,
// Return (or A) resumes from the selection, Escape (or B) closes.
bool rewind_key(IngameSession *s, const SDL_Keysym &k, int h, bool repeat) {
  if (h == kHotkeyRewind) {
    if (!repeat) rewind_pressed(s);
    return true;
  }
  if (chord(k)) return false;
  int action = 0;  // -1 older, 1 newer, 2 resume, 3 close
  switch (k.sym) {
    case SDLK_LEFT: action = -1; break;
    case SDLK_RIGHT: action = 1; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: action = 2; break;
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE: action = 3; break;
    default:
      switch (ingame_key_button(k.scancode, kPadLeft | kPadRight | kPadA | kPadB)) {
        case kPadLeft: action = -1; break;
        case kPadRight: action = 1; break;
        case kPadA: action = 2; break;
        case kPadB: action = 3; break;
        default: return false;
      }
  }
  if (action == -1 || action == 1)
    rewind_step(s, action);
  else if (!repeat)
    action == 2 ? rewind_commit(s) : rewind_close(s);
  return true;
}

void rewind_pad(IngameSession *s, uint32_t pad) {
  const uint32_t pressed = pad & ~s->menu_pad_prev;
  if (s->rewind_held && --s->rewind_wait <= 0) {
    rewind_step(s, -1);
    s->rewind_stepped = true;
    s->rewind_wait = snes_rewind_interval();
  }
  if (pressed & kPadLeft) rewind_step(s, -1);
  if (pressed & kPadRight) rewind_step(s, 1);
  if (pressed & kPadA)
    rewind_commit(s);
  else if (pressed & kPadB)
    rewind_close(s);
}

}  // namespace ingame_internal
