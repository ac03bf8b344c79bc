// The hotkeys of the settings file's [KeyMap] section: reading them, the
// actions they start (fullscreen, reset, pause, fast-forward, window size,
// volume, the FPS readout, the renderer, rewind, the menus, the launcher),
// the keys that stand for the game's buttons over the panels, and the
// window's key events: a hotkey, an open panel's key, or Escape.
#include "host/ingame.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/audio/audio_resample.h"
#include "console/audio_lock.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "host/desktop.h"
#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/ingame_internal.h"
#include "host/keybinds.h"
#include "launcher/binds/launcher_bind_files.h"
#include "launcher/model/launcher_profiles.h"
#include "machine/frame_driver.h"
#include "machine/session.h"
#include "runtime/cpu_state.h"
#include "tools/snes_osd.h"
#include "tools/snes_savestate_menu.h"

using namespace ingame_internal;

namespace {

constexpr int kVolumeStep = 5;  // the launcher's audio page steps by 5

void release_hotkey(IngameSession *s, int h) {
  set_held(s, h, false);
  if (h == kHotkeyFastForward) s->ff_held = false;
  if (h == kHotkeyRewind) rewind_released(s);
}

// Presented frames after a panel closed in which Escape is still taken as
// meant for it: a load closes the save-states menu by itself, and the
// player's Escape "to close the menu" must not end the game.
constexpr int kEscapeGraceFrames = 120;

// Hotkeys that act over an open panel: they change nothing it shows.
bool acts_over_panels(int h) {
  return h == kHotkeyFullscreen || h == kHotkeyWindowBigger || h == kHotkeyWindowSmaller || h == kHotkeyVolumeUp ||
         h == kHotkeyVolumeDown || h == kHotkeyFpsReadout;
}

// Escape without a panel open: false when it is to quit.
bool escape_taken(IngameSession *s, bool repeat) {
  if (repeat) return true;  // a held Escape quits at its first press or not at all
  if (!s->esc_guard_key && s->esc_guard_frames <= 0) return false;
  s->esc_guard_key = 0;
  s->esc_guard_frames = 0;
  say("Menu closed; Escape again quits", 2000);
  printf("[Hotkey] Escape after a menu closed: the game goes on (Escape again quits)\n");
  fflush(stdout);
  return true;
}

bool key_event(IngameSession *s, const SDL_Event &ev) {
  if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    // The key-up of a held hotkey goes to another window.
    for (int i = 0; i < kLauncherHotkeys; i++)
      if (held(s, i)) release_hotkey(s, i);
    s->esc_guard_key = 0;
    return false;
  }
  if (ev.type == SDL_KEYUP) {
    if (ev.key.keysym.scancode == s->esc_guard_key) s->esc_guard_key = 0;
    bool took = false;
    for (int i = 0; i < kLauncherHotkeys; i++) {
      if (held(s, i) && s->hotkeys.key[i].keycode == ev.key.keysym.sym) {
        release_hotkey(s, i);
        took = true;
      }
    }
    return took;
  }
  if (ev.type != SDL_KEYDOWN) return false;
  const SDL_Keysym &k = ev.key.keysym;
  const bool repeat = ev.key.repeat != 0;
  const int h = ingame_hotkey_for(&s->hotkeys, k.sym, k.mod);

  if (panel_open(s)) {
    const bool took = menu_open(s)                    ? settings_key(s, k, h, repeat)
                      : snes_savestate_menu_is_open() ? savestates_key(s, k, h, repeat)
                                                      : rewind_key(s, k, h, repeat);
    if (took) return true;
    if (h >= 0 && acts_over_panels(h) && (!repeat || h == kHotkeyVolumeUp || h == kHotkeyVolumeDown)) do_hotkey(s, h);
    // Neither a hotkey nor Escape goes further while a panel is open.
    return h >= 0 || k.sym == SDLK_ESCAPE;
  }
  if (k.sym == SDLK_ESCAPE && h < 0) return escape_taken(s, repeat);
  if (h < 0) return false;
  // A held key repeats only the volume.
  if (repeat && h != kHotkeyVolumeUp && h != kHotkeyVolumeDown) return true;
  do_hotkey(s, h);
  return true;
}

}  // namespace

namespace ingame_internal {

// ---- Actions ----

void set_renderer(IngameSession *s, int r, bool announce) {
  s->renderer = r == 1 ? 1 : 0;
  g_settings.renderer_index = s->renderer;
  snprintf(g_settings.renderer, sizeof g_settings.renderer, "%s", kIngameRendererIds[s->renderer]);
  if (g_ppu) PpuBeginDrawing(g_ppu, fb_pixels, kFramePitch, s->renderer ? kPpuRenderAlternative : 0);
  if (announce) {
    char text[64];
    snprintf(text, sizeof text, "Renderer: %s", kIngameRendererLabels[s->renderer]);
    say(text);
    printf("[Hotkey] %s\n", text);
  }
}

void set_fast_forward(IngameSession *s, bool on) {
  if (on == s->ff_on) return;
  s->ff_on = on;
  RtlAudioSetFastForward(on);
  snes_osd_set_turbo(on);
  apply_level(s);
  if (on)
    printf("[Hotkey] Fast-forward on: %d frames per presented frame\n", fast_forward_speed());
  else
    printf("[Hotkey] Fast-forward off\n");
  fflush(stdout);
}

void reset_console() {
  RtlApuLock();
  cpu_state_init(&g_cpu, g_ram);
  RtlReset(1);
  RtlSessionReset();
  GameFrameAbandoned();
  RtlApuUnlock();
  printf("[Hotkey] Reset (battery RAM kept)\n");
  fflush(stdout);
  say("Reset");
}

void change_volume(int delta) {
  int v = g_settings.volume + delta;
  v = v < 0 ? 0 : (v > 100 ? 100 : v);
  g_settings.volume = v;
  snes_osd_note_volume(v);
  printf("[Hotkey] Volume %d\n", v);
  fflush(stdout);
}

void change_scale(IngameSession *s, int delta) {
  const int now = (g_settings.window_scale >= 1 && g_settings.window_scale <= 6) ? g_settings.window_scale : 3;
  int next = now + delta;
  next = next < 1 ? 1 : (next > 6 ? 6 : next);
  g_settings.window_scale = next;
  desktop_window_apply(s->window, &g_settings);
  char text[32];
  snprintf(text, sizeof text, "Window %dx", next);
  say(text);
  printf("[Hotkey] %s\n", text);
  fflush(stdout);
}

void do_hotkey(IngameSession *s, int h) {
  switch (h) {
    case kHotkeyFullscreen:
      desktop_window_toggle_fullscreen(s->window);
      g_settings.fullscreen = s->window->fs ? 1 : 0;
      // What SDL holds the window to, which a window manager then honours.
      printf("[Hotkey] Fullscreen %s\n",
             s->window->window && (SDL_GetWindowFlags(s->window->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                                      SDL_WINDOW_FULLSCREEN_DESKTOP
                 ? "on"
                 : "off");
      fflush(stdout);
      break;
    case kHotkeyReset:
      reset_console();
      break;
    case kHotkeyPause:
      if (menu_open(s)) close_settings_menu(s);
      s->paused = !s->paused;
      printf("[Hotkey] %s (frame %d)\n", s->paused ? "Paused" : "Resumed", snes_frame_counter);
      fflush(stdout);
      say(s->paused ? "Paused" : "Resumed", s->paused ? 600 : 1000);
      break;
    case kHotkeyPauseDimmed:
      if (menu_open(s))
        close_settings_menu(s);
      else
        open_settings_menu(s);
      break;
    case kHotkeyFastForward:
      set_held(s, h, true);
      s->ff_held = true;
      break;
    case kHotkeyFastForwardToggle:
      s->ff_latched = !s->ff_latched;
      say(s->ff_latched ? "Fast-forward on" : "Fast-forward off");
      break;
    case kHotkeyWindowBigger:
    case kHotkeyWindowSmaller:
      change_scale(s, h == kHotkeyWindowBigger ? 1 : -1);
      break;
    case kHotkeyVolumeUp:
    case kHotkeyVolumeDown:
      change_volume(h == kHotkeyVolumeUp ? kVolumeStep : -kVolumeStep);
      apply_level(s);
      break;
    case kHotkeyFpsReadout:
      snes_osd_toggle_fps();
      break;
    case kHotkeyToggleRenderer:
      set_renderer(s, s->renderer ^ 1, true);
      break;
    case kHotkeyRewind:
      rewind_pressed(s);
      break;
    case kHotkeySaveStatesMenu:
      if (snes_savestate_menu_is_open())
        snes_savestate_menu_close();
      else
        snes_savestate_menu_open();
      break;
    case kHotkeyOpenLauncher:
      open_launcher(s);
      break;
    default:
      break;
  }
}

bool chord(const SDL_Keysym &k) { return (k.mod & (KMOD_CTRL | KMOD_ALT)) != 0; }

void panel_closed(IngameSession *s, int scancode) {
  s->esc_guard_key = scancode;
  s->esc_guard_frames = kEscapeGraceFrames;
  s->guard_pending = true;
}

}  // namespace ingame_internal

// ---- Hotkeys ----

void ingame_hotkeys_build(IngameHotkeys *h, const char texts[kLauncherHotkeys][64], uint32_t shown,
                          const HotkeyGameKey *game_keys, int game_key_count) {
  memset(h, 0, sizeof *h);
  for (int i = 0; i < kLauncherHotkeys; i++) {
    IngameHotkey &k = h->key[i];
    snprintf(k.text, sizeof k.text, "%s", texts[i]);
    k.shown = (shown >> i) & 1;
    k.clash = launcher_hotkey_clash(k.text, game_keys, game_key_count) != nullptr;
    int code = 0, mods = 0;
    if (k.shown && !k.clash && launcher_hotkey_parse(k.text, &code, &mods)) {
      k.keycode = code;
      k.modifiers = mods;
    }
  }
}

void ingame_hotkeys_load(IngameHotkeys *h) {
  char texts[kLauncherHotkeys][64];
  launcher_hotkeys_read(launcher_binds_config_path(), texts);
  int32_t binds[2][12];
  for (int p = 0; p < 2; p++)
    for (int row = 0; row < 12; row++) binds[p][row] = keybinds_get_button(p + 1, row);
  HotkeyGameKey keys[40];
  const int n = launcher_hotkey_game_keys(binds, keys, 40);
  // The hotkeys page of this program: the SNES profile's, with Open launcher.
  ingame_hotkeys_build(h, texts, launcher_hotkeys_shown(&kSystemProfileSnes, false, true), keys, n);
  for (int i = 0; i < kLauncherHotkeys; i++) {
    const IngameHotkey &k = h->key[i];
    if (k.clash)
      printf("[Hotkey] %s (%s) clashes with a game button's key; the button wins\n", launcher_hotkey_name(i), k.text);
    else if (k.shown && k.text[0] && !k.keycode)
      printf("[Hotkey] %s: \"%s\" is no key this program knows\n", launcher_hotkey_name(i), k.text);
  }
}

int ingame_hotkey_for(const IngameHotkeys *h, int keycode, int sdl_modifiers) {
  if (!keycode) return -1;
  const int want = (sdl_modifiers & KMOD_CTRL ? KMOD_CTRL : 0) | (sdl_modifiers & KMOD_ALT ? KMOD_ALT : 0) |
                   (sdl_modifiers & KMOD_SHIFT ? KMOD_SHIFT : 0);
  for (int i = 0; i < kLauncherHotkeys; i++) {
    const IngameHotkey &k = h->key[i];
    if (k.keycode == keycode && k.modifiers == want) return i;
  }
  return -1;
}

// ---- Keys over the panels ----

uint32_t ingame_key_button(int scancode, uint32_t wanted) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  // Row order of keybinds.h: a, b, x, y, l, r, start, select, up, down,
  // left, right.
  static const uint32_t kRowBits[kKeybindsButtons] = {kPadA,     kPadB,      kPadX,  kPadY,    kPadL,    kPadR,
                                                      kPadStart, kPadSelect, kPadUp, kPadDown, kPadLeft, kPadRight};
  for (int player = 1; player <= 2; player++)
    for (int row = 0; row < kKeybindsButtons; row++)
      if (keybinds_get_button(player, row) == scancode && (wanted & kRowBits[row])) return kRowBits[row];
  uint8_t keys[SDL_NUM_SCANCODES] = {};
  keys[scancode] = 1;
  uint32_t extra = 0;
  for (int player = 1; player <= 2; player++)
    extra |= input_keyboard_player(keys, player) & ~keybinds_read_player_runner(keys, player);
  extra &= wanted;
  return extra & (~extra + 1);  // the lowest such button
}

bool ingame_event(IngameSession *s, const SDL_Event &ev) {
  const bool was_open = panel_open(s);
  const bool took = key_event(s, ev);
  if (was_open && !panel_open(s)) panel_closed(s, ev.type == SDL_KEYDOWN ? (int)ev.key.keysym.scancode : 0);
  return took;
}
