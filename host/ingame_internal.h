// What the files of the in-game session share beside host/ingame.h, the
// game loop's view of them. Their one state is the session record,
// IngameSession (host/ingame.h), handed to every call; what stands here are
// the calls one of them makes into another, grouped by the file that
// defines them. Main thread only.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "host/ingame.h"

struct KorvexRuntimeUi;

namespace ingame_internal {

// ---- The session's state (ingame_session.cpp) ----

// The frame buffer the console draws into, as pixels.
uint32_t *frame_pixels();
// Whether hotkey n's key is down.
bool held(const IngameSession *s, int hotkey);
void set_held(IngameSession *s, int hotkey, bool on);
// Console frames per presented frame while fast-forwarding (2-16).
int fast_forward_speed();
bool menu_open(const IngameSession *s);
// A panel over the paused game: the settings menu, the save-states menu or
// the rewind strip. While one is open the keyboard reaches it only through
// key events and the game gets no frames.
bool panel_open(const IngameSession *s);
// The level the output plays at now: muted while fast-forwarding and while
// the game stands (pause, a panel), so that a stop fades over a block.
void apply_level(const IngameSession *s);
// A line of the on-screen display for `ms` milliseconds.
void say(const char *text, int ms = 1500);
// The audio switch of the settings, and the device with it.
void set_audio_enabled(IngameSession *s, bool on);

// ---- Hotkeys and their actions (ingame_hotkeys.cpp) ----

void set_renderer(IngameSession *s, int r, bool announce);
void set_fast_forward(IngameSession *s, bool on);
// Back to the first frame of the game, as the console's reset button does:
// work RAM cleared, battery RAM kept.
void reset_console();
void change_volume(int delta);
void change_scale(IngameSession *s, int delta);
// What hotkey h does on its key's press.
void do_hotkey(IngameSession *s, int h);
// A Ctrl or Alt chord is a hotkey's, never a panel's key.
bool chord(const SDL_Keysym &k);
// A panel has just closed (by the key press `scancode`, 0 for none): what
// is held now stays away from the game until released, and Escape does not
// quit while that key is down or in the frames that follow.
void panel_closed(IngameSession *s, int scancode);

// ---- The menus (ingame_menus.cpp) ----

void open_settings_menu(IngameSession *s);
void close_settings_menu(IngameSession *s);
// The in-game settings menu of this program, made once per session.
KorvexRuntimeUi *make_menu(IngameSession *s);
// The controllers' new presses steer the menu as the keys do.
void steer_menu(IngameSession *s, uint32_t pad, uint32_t *prev);
// A key press over the open settings menu / save-states menu (`h`: the
// hotkey the key starts, or -1); true when the panel took it.
bool settings_key(IngameSession *s, const SDL_Keysym &k, int h, bool repeat);
bool savestates_key(IngameSession *s, const SDL_Keysym &k, int h, bool repeat);

// ---- Rewind (ingame_rewind.cpp) ----

// The rewind ring as the settings ask for it (emptied).
void configure_rewind();
// The Rewind hotkey pressed: the strip opens (when a moment is kept) and,
// held, steps older at every rewind interval. Released after a step, the
// game resumes from the moment reached; a tap leaves the strip open.
void rewind_pressed(IngameSession *s);
void rewind_released(IngameSession *s);
// A key press over the open rewind strip; true when the strip took it.
bool rewind_key(IngameSession *s, const SDL_Keysym &k, int h, bool repeat);
// The controllers' new presses on the strip; Rewind held steps older once
// every rewind interval.
void rewind_pad(IngameSession *s, uint32_t pad);

// ---- Drawing (ingame_draw.cpp) ----

// The on-screen display's clock: presented frames under
// BWK_DIAG_OSD_FRAMES, else the wall clock.
void set_osd_clock();
// The session's textures and menu pixels freed (the session's end).
void release_drawing(IngameSession *s);
// The drawing's own state back as the program starts with it: no frame
// presented on the display's frame clock.
void reset_drawing();

// ---- The launcher over the game (ingame_launcher.cpp) ----

void open_launcher(IngameSession *s);

}  // namespace ingame_internal
