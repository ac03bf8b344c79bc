// What the game window does besides playing: the hotkeys of the settings
// file's [KeyMap] section and the in-game tools they drive (on-screen
// display, save-state slot menu, rewind ring, fast-forward, pause, the
// in-game settings menu, the launcher over the running game), the output
// volume and switch, and the renderer choice. The settings the launcher
// keeps for them are read with the host's (host/desktop_settings.h).
//
// Each group below says the file that defines it (host/ingame_*.cpp; what
// those files share among themselves is host/ingame_internal.h).
//
// Main thread only, like the game loop that calls it.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "launcher/binds/launcher_hotkeys.h"

struct DesktopWindow;
struct KorvexRuntimeUi;

// ---- Hotkeys (ingame_hotkeys.cpp) ----

struct IngameHotkey {
  int keycode;    // SDL keycode; 0: no shortcut
  int modifiers;  // KMOD_CTRL, KMOD_ALT and KMOD_SHIFT asked for
  bool shown;     // the launcher's hotkeys page shows the action
  bool clash;     // the key presses a game button, which wins
  char text[64];  // the shortcut as the settings file gives it
};

struct IngameHotkeys {
  IngameHotkey key[kLauncherHotkeys];
};

// The hotkeys from their texts (launcher_hotkeys_read), the actions the
// hotkeys page shows and the keys of the game's buttons. An action the page
// does not show, a text SDL cannot read and a clash leave the hotkey inert.
void ingame_hotkeys_build(IngameHotkeys *h, const char texts[kLauncherHotkeys][64], uint32_t shown,
                          const HotkeyGameKey *game_keys, int game_key_count);
// The same from the settings file, the SNES hotkeys page of this program
// and the keyboard bindings loaded now.
void ingame_hotkeys_load(IngameHotkeys *h);
// The hotkey a key press starts (its Ctrl, Alt and Shift exactly as asked,
// either side's), or -1.
int ingame_hotkey_for(const IngameHotkeys *h, int keycode, int sdl_modifiers);

// ---- Keys over the panels (ingame_hotkeys.cpp) ----

// The one button of `wanted` (pad-word bits of player 1's layout) the key
// stands for, or 0: the buttons bound to it in keybinds.ini (player 1's
// rows in order, then player 2's) before the extra keys that go with the
// default bindings (W, A, S, D for the arrows, ...).
uint32_t ingame_key_button(int scancode, uint32_t wanted);

// ---- The session (ingame_session.cpp) ----

struct IngameSession {
  DesktopWindow *window;
  IngameHotkeys hotkeys;
  const char *audio_mode;  // BWK_DIAG_AUDIO, or "normal"
  bool audio_open;
  bool quit;  // the player chose to leave (launcher's QUIT GAME)
  bool paused;
  bool ff_held, ff_latched;
  bool ff_on;          // fast-forward in force for the last frames run
  bool rewind_held;    // Rewind is down with the strip open
  int rewind_wait;     // presented frames until the hold steps older
  bool rewind_stepped;  // this hold has stepped: its key-up resumes
  int rewind_sel;       // moments back the strip's selection is
  uint32_t menu_pad_prev;  // the controllers' word at the last panel poll
  // After a panel closed: what is held then stays away from the game until
  // released (pad_guard, taken at the next frame), and Escape does not quit
  // while the key that closed it is down or for some frames after.
  bool guard_pending;
  uint32_t pad_guard;
  int esc_guard_key;  // SDL scancode; 0: none
  int esc_guard_frames;
  int renderer;        // 0 line, 1 layer
  int64_t frames_run;  // console frames since the loop started
  int64_t presented;   // loop iterations
  uint32_t held_keys;  // hotkeys whose key is down (bit n: hotkey n)
  KorvexRuntimeUi *menu;  // the in-game settings menu
  char rom_path[1024];
  // Drawing.
  SDL_Texture *panel_tex;  // save-state panel, 512 x 448
  SDL_Texture *strip_tex;  // rewind strip, 512 x 176
  SDL_Texture *gauge_tex;  // volume gauge, 60 x 160
  SDL_Texture *menu_tex;   // settings menu over the picture, menu_w x menu_h
  SDL_Texture *osd_tex;    // the display's text, osd_w x osd_h
  int osd_w, osd_h;
  uint32_t *menu_pixels;  // the window's size
  int menu_w, menu_h;
};

// Starts the tools for the game loop: hotkeys, rewind ring, renderer,
// output level, and the audio device unless it is off (BWK_DIAG_AUDIO
// "off", or EnableAudio 0 in the settings).
void ingame_begin(IngameSession *s, DesktopWindow *window, const char *audio_mode, const char *rom_path);
void ingame_end(IngameSession *s);
// The in-game program's state outside the session record back as the
// program starts with it: the drawing's frame clock and the tools' units
// (on-screen display, save-state menu, rewind ring, run-ahead). Never
// while a session runs.
void ingame_reset();

// The console frames of one loop iteration for the pad word: none while
// paused or a panel is open, several while fast-forwarding (the sound of all
// but the last is dropped, and the output muted), else one. `menu_pad` is
// the word without the keyboard (controllers, or the diagnostic script),
// which steers an open panel. Returns the frames run.
int ingame_run(IngameSession *s, uint32_t pad, uint32_t menu_pad);

// ---- Window events (ingame_hotkeys.cpp) ----

// One SDL event. True when a hotkey or an open panel took it (the game loop
// then does nothing more with it). The window losing the focus lets go of
// the held hotkeys (fast-forward, rewind).
//
// While a panel is open (the settings menu, the save-states menu, the
// rewind strip) the keyboard reaches it through key events only, each press
// once, whatever its length: a key acts through its one meaning for that
// panel (its fixed role there, else the first button it stands for that the
// panel knows: a binding of keybinds.ini before the extra keys). Escape
// with a panel open closes it and never quits; nor does Escape while the
// key that closed a panel is still down, or in the two seconds of frames
// after a panel closed (then it says so, and the next Escape quits).
bool ingame_event(IngameSession *s, const SDL_Event &ev);

// ---- Drawing (ingame_draw.cpp) ----

// Uploads the picture and draws over it the open panels (the settings menu
// dims it) and the on-screen display; the window is presented after it,
// and ingame_presented told.
void ingame_draw(IngameSession *s);
void ingame_presented(IngameSession *s);

// ---- The launcher over the game (ingame_launcher.cpp) ----

// Applies what the launcher changed in g_settings (after the launcher was
// shown over the game): window, audio, controllers, hotkeys, rewind and
// renderer.
void ingame_apply_settings(IngameSession *s);
