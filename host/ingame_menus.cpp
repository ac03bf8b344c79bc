// The in-game menus over the paused game: the settings menu (its items,
// their values and actions, its keys and the controllers that steer it) and
// the keys of the save-states menu.
#include "host/ingame_internal.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/diag_script.h"
#include "tools/korvex_runtime_settings.h"
#include "tools/korvex_runtime_ui.h"
#include "tools/snes_savestate_menu.h"

using namespace ingame_internal;

namespace {

// ---- The in-game settings menu ----

constexpr uint64_t kMenuItems = KORVEX_SETTING_FULLSCREEN | KORVEX_SETTING_WINDOW_SCALE |
                                KORVEX_SETTING_AUDIO_ENABLED | KORVEX_SETTING_AUDIO_VOLUME | KORVEX_SETTING_RESUME |
                                KORVEX_SETTING_SAVE_STATE | KORVEX_SETTING_LOAD_STATE | KORVEX_SETTING_RESET;

// A null item or an item without an id matches nothing, so the callbacks below fall through to
// their return of 0.
bool is(const KorvexRuntimeUiItem *item, const char *id) { return item && item->id && strcmp(item->id, id) == 0; }

// Each branch stores the value and returns 1 through the comma operator: the assignment to *out
// runs first, then 1 is the result. An id not handled here returns 0 and leaves *out untouched.
int menu_get(void *user, const KorvexRuntimeUiItem *item, int32_t *out) {
  auto *s = static_cast<IngameSession *>(user);
  if (is(item, "display.fullscreen")) return *out = s->window->fs ? 1 : 0, 1;
  // A stored scale outside 1 to 6 reads as 3, the size change_scale counts from as well.
  if (is(item, "display.window_scale"))
    return *out = (g_settings.window_scale >= 1 && g_settings.window_scale <= 6) ? g_settings.window_scale : 3, 1;
  if (is(item, "audio.enabled")) return *out = g_settings.enable_audio ? 1 : 0, 1;
  if (is(item, "audio.volume")) return *out = g_settings.volume, 1;
  return 0;
}

int menu_set(void *user, const KorvexRuntimeUiItem *item, int32_t value) {
  auto *s = static_cast<IngameSession *>(user);
  if (is(item, "display.fullscreen")) {
    // The hotkey's action toggles, so it runs only when the wanted state differs from the
    // window's; without the test, choosing "on" in fullscreen would leave it. Going through
    // do_hotkey also keeps g_settings.fullscreen in step.
    if ((value != 0) != s->window->fs) do_hotkey(s, kHotkeyFullscreen);
    return 1;
  }
  if (is(item, "display.window_scale")) {
    change_scale(s, value - g_settings.window_scale);
    return 1;
  }
  if (is(item, "audio.enabled")) {
    set_audio_enabled(s, value != 0);
    return 1;
  }
  if (is(item, "audio.volume")) {
    // change_volume takes a step, not a level, so the difference is passed: from 70 to 55 is -15.
    // It does not touch the playing level, hence the apply_level after it.
    change_volume(value - g_settings.volume);
    apply_level(s);
    return 1;
  }
  return 0;
}

// Resume, load and reset close the menu; saving leaves it open so that the status line can be
// read. An unknown id returns 0.
int menu_action(void *user, const KorvexRuntimeUiItem *item) {
  auto *s = static_cast<IngameSession *>(user);
  if (is(item, "system.resume")) {
    close_settings_menu(s);
  } else if (is(item, "system.save_state")) {
    // The menu's status line names the slot written (the save-states
    // menu's selected slot), or that it was not.
    const int slot = snes_savestate_menu_selected();
    char text[48];
    // Slots count from 0 in the code and from 1 in the text: slot 0 is reported as "Saved to slot
    // 1".
    if (snes_savestate_menu_save_slot(slot))
      snprintf(text, sizeof text, "Saved to slot %d", slot + 1);
    else
      snprintf(text, sizeof text, "Slot %d not saved", slot + 1);
    korvex_runtime_ui_set_status(s->menu, text);
    printf("[Hotkey] Settings menu: %s\n", text);
    fflush(stdout);
  } else if (is(item, "system.load_state")) {
    snes_savestate_menu_load_slot(snes_savestate_menu_selected());
    close_settings_menu(s);
  } else if (is(item, "system.reset")) {
    reset_console();
    close_settings_menu(s);
  } else {
    return 0;
  }
  return 1;
}

void menu_open_changed(void *, int open) {
  printf("[Hotkey] Settings menu %s (frame %d)\n", open ? "open, game paused" : "closed", snes_frame_counter);
  fflush(stdout);
}

// What a key press means to the open settings menu (an input number), or
// -1: the arrows, Return (keypad Enter, Space) to accept, Escape to close and
// Backspace to go back; otherwise the one button the key stands for that
// the menu knows (the pad's directions, A accepts, B goes back, Start
// closes).
int menu_input_for_key(const SDL_Keysym &k) {
  // The fixed keys go by keycode and are tried first, so they keep their menu meaning whatever
  // game button they are bound to: Return accepts even when it is bound to Start.
  switch (k.sym) {
    case SDLK_UP: return KORVEX_RUNTIME_UI_INPUT_UP;
    case SDLK_DOWN: return KORVEX_RUNTIME_UI_INPUT_DOWN;
    case SDLK_LEFT: return KORVEX_RUNTIME_UI_INPUT_LEFT;
    case SDLK_RIGHT: return KORVEX_RUNTIME_UI_INPUT_RIGHT;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: return KORVEX_RUNTIME_UI_INPUT_ACCEPT;
    case SDLK_ESCAPE: return KORVEX_RUNTIME_UI_INPUT_MENU;
    case SDLK_BACKSPACE: return KORVEX_RUNTIME_UI_INPUT_BACK;
    default: break;
  }
  // Game buttons are bound by scancode. The call returns a single bit or 0, which is what lets a
  // switch read it; a key bound only to a button outside this mask, such as X, gives 0 and so -1.
  switch (ingame_key_button(k.scancode, kPadUp | kPadDown | kPadLeft | kPadRight | kPadA | kPadB | kPadStart)) {
    case kPadUp: return KORVEX_RUNTIME_UI_INPUT_UP;
    case kPadDown: return KORVEX_RUNTIME_UI_INPUT_DOWN;
    case kPadLeft: return KORVEX_RUNTIME_UI_INPUT_LEFT;
    case kPadRight: return KORVEX_RUNTIME_UI_INPUT_RIGHT;
    case kPadA: return KORVEX_RUNTIME_UI_INPUT_ACCEPT;
    case kPadB: return KORVEX_RUNTIME_UI_INPUT_BACK;
    case kPadStart: return KORVEX_RUNTIME_UI_INPUT_MENU;
    default: return -1;
  }
}

// Bits from ingame_key_button go straight to snes_savestate_menu_press, and steer_menu tests its
// pad word with the tools' names. Should the two sets of constants drift apart, the build stops
// here instead of buttons changing meaning.
static_assert(kPadUp == kSnesPadUp && kPadDown == kSnesPadDown && kPadLeft == kSnesPadLeft &&
              kPadRight == kSnesPadRight && kPadA == kSnesPadA && kPadB == kSnesPadB && kPadX == kSnesPadX &&
              kPadSelect == kSnesPadSelect && kPadR == kSnesPadR && kPadStart == kSnesPadStart,
              "the tools' pad word is the host's");

}  // namespace

namespace ingame_internal {

// The menu is null when make_menu could not create it; opening and closing then do nothing.
void open_settings_menu(IngameSession *s) {
  if (!s->menu) return;
  korvex_runtime_ui_open(s->menu);
}

void close_settings_menu(IngameSession *s) {
  if (s->menu) korvex_runtime_ui_close(s->menu);
}

KorvexRuntimeUi *make_menu(IngameSession *s) {
  KorvexRuntimeUiStandardConfig c{};
  c.base.title = "Brindlewick";
  c.base.subtitle = "Paused";
  // The get, set and action callbacks cast this pointer back to the session, so the session must
  // outlive the menu.
  c.base.user = s;
  c.base.get_value = menu_get;
  c.base.set_value = menu_set;
  c.base.run_action = menu_action;
  c.base.on_open_changed = menu_open_changed;
  c.base.console = "SNES";
  // An item added to kMenuItems also needs its id handled in menu_get and menu_set, or in
  // menu_action.
  c.standard_items = kMenuItems;
  // The same upper limit as in change_scale and menu_get; change them together.
  c.max_window_scale = 6;
  KorvexRuntimeUi *menu = korvex_runtime_ui_create_standard(&c);
  if (menu) korvex_runtime_ui_set_backdrop(menu, 0.55f, 0.94f);
  return menu;
}

void steer_menu(IngameSession *s, uint32_t pad, uint32_t *prev) {
  // Only buttons that were up at the last call count: with Up held and A newly down, pressed holds
  // A alone. The caller keeps *prev between calls.
  const uint32_t pressed = pad & ~*prev;
  *prev = pad;
  static const struct {
    uint32_t bit;
    int input;
  } kPad[] = {{kSnesPadUp, KORVEX_RUNTIME_UI_INPUT_UP},         {kSnesPadDown, KORVEX_RUNTIME_UI_INPUT_DOWN},
              {kSnesPadLeft, KORVEX_RUNTIME_UI_INPUT_LEFT},     {kSnesPadRight, KORVEX_RUNTIME_UI_INPUT_RIGHT},
              {kSnesPadA, KORVEX_RUNTIME_UI_INPUT_ACCEPT},      {kSnesPadB, KORVEX_RUNTIME_UI_INPUT_BACK},
              {kSnesPadStart, KORVEX_RUNTIME_UI_INPUT_MENU}};
  // menu_open is asked again for each button, since an earlier one may have closed the menu: if B
  // closes it, a Start pressed in the same call is not delivered.
  for (const auto &p : kPad)
    if ((pressed & p.bit) && menu_open(s)) korvex_runtime_ui_handle_input(s->menu, p.input, 1, 0);
}

bool settings_key(IngameSession *s, const SDL_Keysym &k, int h, bool repeat) {
  // Tested before chord(), because this hotkey may itself be a Ctrl or Alt chord. Repeats are
  // taken but ignored; otherwise holding the key that opened the menu would close it again.
  if (h == kHotkeyPauseDimmed) {
    if (!repeat) close_settings_menu(s);
    return true;
  }
  // A chord is left untaken, so key_event can still try it as a hotkey that acts over panels.
  const int input = chord(k) ? -1 : menu_input_for_key(k);
  if (input >= 0) korvex_runtime_ui_handle_input(s->menu, input, 1, repeat ? 1 : 0);
  return input >= 0;
}

// The save-states menu's keys: Escape, Backspace and the slot digits, the
// arrows, and the buttons a key stands for (A loads, X saves, B closes, up
// and down move, SELECT with R closes).
bool savestates_key(IngameSession *, const SDL_Keysym &k, int h, bool repeat) {
  // As in settings_key, the menu's own hotkey comes before the chord test, and its repeats do
  // nothing.
  if (h == kHotkeySaveStatesMenu) {
    if (!repeat) snes_savestate_menu_close();
    return true;
  }
  if (chord(k)) return false;
  const SDL_Keycode sym = k.sym;
  // SDL's keycodes for printable keys are their character codes, so digits, minus and equals
  // compare with literals and pass on unchanged.
  if (sym == SDLK_ESCAPE || sym == SDLK_BACKSPACE || (sym >= '0' && sym <= '9') || sym == '-' || sym == '=') {
    snes_savestate_menu_handle_key(sym == SDLK_ESCAPE ? 27 : (sym == SDLK_BACKSPACE ? 8 : (int)sym), repeat);
    return true;
  }
  // The arrows act as pad directions here even when no game button is bound to them.
  if (sym == SDLK_UP || sym == SDLK_DOWN) {
    snes_savestate_menu_press(sym == SDLK_UP ? kSnesPadUp : kSnesPadDown, repeat);
    return true;
  }
  const uint32_t b = ingame_key_button(k.scancode, kPadUp | kPadDown | kPadA | kPadX | kPadB | kPadSelect | kPadR);
  if (!b) return false;
  // One key press yields one button, so the pair is looked up in the keyboard's present state for
  // player 1. The first of the two is taken without effect; the second closes the menu.
  if (b == kPadSelect || b == kPadR) {
    const uint32_t both = kPadSelect | kPadR;
    if (!repeat && (input_keyboard_player(ingame_keyboard_state(), 1) & both) == both) snes_savestate_menu_close();
  } else {
    snes_savestate_menu_press(b, repeat);
  }
  return true;
}

}  // namespace ingame_internal
