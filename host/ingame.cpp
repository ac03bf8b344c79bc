#include "host/ingame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/audio/apu_sync.h"
#include "console/audio/audio_resample.h"
#include "console/audio_lock.h"
#include "console/ppu/ppu.h"
#include "console/snes.h"
#include "host/desktop.h"
#include "host/desktop_audio.h"
#include "host/desktop_input.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/diag_script.h"
#include "host/keybinds.h"
#include "host/rom_image_verify.h"
#include "launcher/binds/launcher_bind_files.h"
#include "launcher/launcher_entry.h"
#include "launcher/model/launcher_profiles.h"
#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "machine/snapshot_file.h"
#include "runtime/cpu_state.h"
#include "services/host_paths.h"
#include "tools/korvex_runtime_settings.h"
#include "tools/korvex_runtime_ui.h"
#include "tools/snes_osd.h"
#include "tools/snes_overlay_draw.h"
#include "tools/snes_rewind.h"
#include "tools/snes_runahead.h"
#include "tools/snes_savestate_menu.h"

const char *const kIngameRendererLabels[kIngameRenderers] = {"Accurate", "Fast"};
const char *const kIngameRendererIds[kIngameRenderers] = {"line", "layer"};
const char *const kIngameRendererNote =
    "Accurate draws line by line and follows every change the game makes during a frame; Fast draws each layer "
    "whole.";

namespace {

constexpr int kVolumeStep = 5;  // the launcher's audio page steps by 5
constexpr int kMaxFastForward = 16;

bool equal_ci(const char *a, const char *b) { return SDL_strcasecmp(a, b) == 0; }

// A launcher flag: "true", "false" or 0/1.
bool read_flag(const char *section, const char *key, int32_t *dst) {
  char v[128];
  if (!ini_read_string(section, key, v)) return false;
  if (equal_ci(v, "true")) return *dst = 1, true;
  if (equal_ci(v, "false")) return *dst = 0, true;
  char *end = nullptr;
  const long n = strtol(v, &end, 10);
  if (end == v || *end || n < 0 || n > 1) return false;
  *dst = (int32_t)n;
  return true;
}

bool read_range(const char *section, const char *key, int lo, int hi, int32_t *dst) {
  char v[128];
  if (!ini_read_string(section, key, v)) return false;
  char *end = nullptr;
  const long n = strtol(v, &end, 10);
  if (end == v || *end || n < lo || n > hi) return false;
  *dst = (int32_t)n;
  return true;
}

// ---- Diagnostics ----

DiagTimedScript s_diag_keys, s_diag_pad;
SDL_Joystick *s_diag_joystick;
uint8_t s_diag_down[SDL_NUM_SCANCODES];  // presses of BWK_DIAG_KEYS not yet released

// ---- Reading the session's state ----

uint32_t *frame_pixels() { return reinterpret_cast<uint32_t *>(fb_pixels); }

bool held(const IngameSession *s, int hotkey) { return (s->held_keys >> hotkey) & 1; }
void set_held(IngameSession *s, int hotkey, bool on) {
  if (on)
    s->held_keys |= 1u << hotkey;
  else
    s->held_keys &= ~(1u << hotkey);
}

int fast_forward_speed() {
  const int v = g_settings.fast_forward_speed;
  return v < 2 ? 2 : (v > kMaxFastForward ? kMaxFastForward : v);
}

bool menu_open(const IngameSession *s) { return s->menu && korvex_runtime_ui_is_open(s->menu); }

// A panel over the paused game: the settings menu, the save-states menu or
// the rewind strip. While one is open the keyboard reaches it only through
// key events and the game gets no frames.
bool panel_open(const IngameSession *s) {
  return menu_open(s) || snes_savestate_menu_is_open() || snes_rewind_is_open();
}

// The level the output plays at now.
void apply_level(const IngameSession *s) {
  host_audio_set_level(g_settings.volume, s->ff_on || snes_rewind_is_open());
}

void say(const char *text, int ms = 1500) { snes_osd_push(text, ms); }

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

// Back to the first frame of the game, as the console's reset button does:
// work RAM cleared, battery RAM kept.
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

void open_settings_menu(IngameSession *s) {
  if (!s->menu) return;
  korvex_runtime_ui_open(s->menu);
}

void close_settings_menu(IngameSession *s) {
  if (s->menu) korvex_runtime_ui_close(s->menu);
}

void open_launcher(IngameSession *s);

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
      if (!snes_rewind_enabled()) {
        say("Rewind is off (launcher: Settings)", 2500);
        printf("[Hotkey] Rewind is off\n");
        fflush(stdout);
        break;
      }
      // Held, the strip steps older at every rewind interval; the key-up
      // resumes from the moment reached then. A tap leaves it open.
      set_held(s, h, true);
      if (!snes_rewind_is_open()) {
        if (!snes_rewind_open()) {
          say("Rewind: no older moment kept yet", 1500);
          printf("[Hotkey] Rewind: no older moment kept yet (frame %d)\n", snes_frame_counter);
          fflush(stdout);
          break;
        }
        s->rewind_sel = 0;
        printf("[Hotkey] Rewind from frame %d: %d moments kept\n", snes_frame_counter, snes_rewind_count());
        fflush(stdout);
      }
      s->rewind_held = true;
      s->rewind_wait = snes_rewind_interval();
      s->rewind_stepped = false;
      apply_level(s);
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

void release_hotkey(IngameSession *s, int h) {
  set_held(s, h, false);
  if (h == kHotkeyFastForward) s->ff_held = false;
  if (h == kHotkeyRewind && s->rewind_held) {
    s->rewind_held = false;
    if (s->rewind_stepped) rewind_commit(s);
  }
}

// ---- The in-game settings menu ----

constexpr uint64_t kMenuItems = KORVEX_SETTING_FULLSCREEN | KORVEX_SETTING_WINDOW_SCALE |
                                KORVEX_SETTING_AUDIO_ENABLED | KORVEX_SETTING_AUDIO_VOLUME | KORVEX_SETTING_RESUME |
                                KORVEX_SETTING_SAVE_STATE | KORVEX_SETTING_LOAD_STATE | KORVEX_SETTING_RESET;

bool is(const KorvexRuntimeUiItem *item, const char *id) { return item && item->id && strcmp(item->id, id) == 0; }

int menu_get(void *user, const KorvexRuntimeUiItem *item, int32_t *out) {
  auto *s = static_cast<IngameSession *>(user);
  if (is(item, "display.fullscreen")) return *out = s->window->fs ? 1 : 0, 1;
  if (is(item, "display.window_scale"))
    return *out = (g_settings.window_scale >= 1 && g_settings.window_scale <= 6) ? g_settings.window_scale : 3, 1;
  if (is(item, "audio.enabled")) return *out = g_settings.enable_audio ? 1 : 0, 1;
  if (is(item, "audio.volume")) return *out = g_settings.volume, 1;
  return 0;
}

void set_audio_enabled(IngameSession *s, bool on);

int menu_set(void *user, const KorvexRuntimeUiItem *item, int32_t value) {
  auto *s = static_cast<IngameSession *>(user);
  if (is(item, "display.fullscreen")) {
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
    change_volume(value - g_settings.volume);
    apply_level(s);
    return 1;
  }
  return 0;
}

int menu_action(void *user, const KorvexRuntimeUiItem *item) {
  auto *s = static_cast<IngameSession *>(user);
  if (is(item, "system.resume")) {
    close_settings_menu(s);
  } else if (is(item, "system.save_state")) {
    snes_savestate_menu_save_slot(snes_savestate_menu_selected());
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

KorvexRuntimeUi *make_menu(IngameSession *s) {
  KorvexRuntimeUiStandardConfig c{};
  c.base.title = "Brindlewick";
  c.base.subtitle = "Paused";
  c.base.user = s;
  c.base.get_value = menu_get;
  c.base.set_value = menu_set;
  c.base.run_action = menu_action;
  c.base.on_open_changed = menu_open_changed;
  c.base.console = "SNES";
  c.standard_items = kMenuItems;
  c.max_window_scale = 6;
  KorvexRuntimeUi *menu = korvex_runtime_ui_create_standard(&c);
  if (menu) korvex_runtime_ui_set_backdrop(menu, 0.55f, 0.94f);
  return menu;
}

// What a key press means to the open settings menu (an input number), or
// -1: the arrows, Return (keypad Enter, Space) to accept, Escape to close and
// Backspace to go back; otherwise the one button the key stands for that
// the menu knows (the pad's directions, A accepts, B goes back, Start
// closes).
int menu_input_for_key(const SDL_Keysym &k) {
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

// The controllers' new presses steer the menu as the keys do.
void steer_menu(IngameSession *s, uint32_t pad, uint32_t *prev) {
  const uint32_t pressed = pad & ~*prev;
  *prev = pad;
  static const struct {
    uint32_t bit;
    int input;
  } kPad[] = {{kSnesPadUp, KORVEX_RUNTIME_UI_INPUT_UP},         {kSnesPadDown, KORVEX_RUNTIME_UI_INPUT_DOWN},
              {kSnesPadLeft, KORVEX_RUNTIME_UI_INPUT_LEFT},     {kSnesPadRight, KORVEX_RUNTIME_UI_INPUT_RIGHT},
              {kSnesPadA, KORVEX_RUNTIME_UI_INPUT_ACCEPT},      {kSnesPadB, KORVEX_RUNTIME_UI_INPUT_BACK},
              {kSnesPadStart, KORVEX_RUNTIME_UI_INPUT_MENU}};
  for (const auto &p : kPad)
    if ((pressed & p.bit) && menu_open(s)) korvex_runtime_ui_handle_input(s->menu, p.input, 1, 0);
}

// ---- Audio device ----

void set_audio_enabled(IngameSession *s, bool on) {
  g_settings.enable_audio = on ? 1 : 0;
  const bool off_by_switch = strcmp(s->audio_mode, "off") == 0;
  if (on && !s->audio_open && !off_by_switch) {
    s->audio_open = host_audio_open(g_settings.audio_freq, strcmp(s->audio_mode, "silent") == 0);
  } else if (!on && s->audio_open) {
    host_audio_close_device();
    s->audio_open = false;
    printf("[Audio] Audio output off\n");
  }
  fflush(stdout);
}

void open_audio(IngameSession *s) {
  if (strcmp(s->audio_mode, "off") == 0) {
    host_audio_report_unavailable();
  } else if (!g_settings.enable_audio) {
    // The console's audio unit runs all the same; its output is not played.
    printf("[Audio] Audio output off (EnableAudio = 0): no audio device opened\n");
  } else {
    s->audio_open = host_audio_open(g_settings.audio_freq, strcmp(s->audio_mode, "silent") == 0);
  }
  fflush(stdout);
}

// ---- The launcher over the running game ----

void configure_rewind() {
  snes_rewind_shutdown();
  snes_rewind_set_defaults(g_settings.rewind_enabled != 0, g_settings.rewind_depth, g_settings.rewind_interval);
  snes_rewind_configure();
}

// SIGTERM, SIGINT or Ctrl+C while the launcher is open end the program
// from there too.
int launcher_stop_requested() { return RtlStopRequested() ? 1 : 0; }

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

// ---- Drawing ----

SDL_Texture *streaming(SDL_Renderer *r, SDL_Texture **tex, int w, int h) {
  if (!*tex) {
    *tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (*tex) SDL_SetTextureBlendMode(*tex, SDL_BLENDMODE_BLEND);
  }
  return *tex;
}

// The largest rectangle of the panel's aspect inside the output, at most
// twice the panel's size, centred.
SDL_Rect fit(int out_w, int out_h, int w, int h) {
  int dw = out_w, dh = out_w * h / w;
  if (dh > out_h) {
    dh = out_h;
    dw = out_h * w / h;
  }
  if (dw > 2 * w) {
    dw = 2 * w;
    dh = 2 * h;
  }
  return SDL_Rect{(out_w - dw) / 2, (out_h - dh) / 2, dw, dh};
}

// The settings menu over the whole window at its own resolution: the
// picture where the window shows it, then the menu (which dims it).
void draw_menu(IngameSession *s, int ow, int oh, int lw, int lh) {
  SDL_Renderer *r = s->window->renderer;
  const int w = ow < 1 ? 1 : (ow > 3840 ? 3840 : ow), h = oh < 1 ? 1 : (oh > 2160 ? 2160 : oh);
  if (!s->menu_pixels || s->menu_w != w || s->menu_h != h) {
    free(s->menu_pixels);
    s->menu_pixels = static_cast<uint32_t *>(malloc((size_t)w * h * sizeof(uint32_t)));
    if (s->menu_tex) SDL_DestroyTexture(s->menu_tex);
    s->menu_tex = nullptr;
    s->menu_w = w;
    s->menu_h = h;
  }
  if (!s->menu_pixels || !streaming(r, &s->menu_tex, w, h)) return;
  for (size_t i = 0; i < (size_t)w * h; i++) s->menu_pixels[i] = 0xFF000000u;
  // Where the renderer's logical area (the picture) lies in the window.
  const double scale = lw > 0 && lh > 0 ? (w * lh < h * lw ? (double)w / lw : (double)h / lh) : 1.0;
  const int pw = lw > 0 ? (int)(lw * scale) : w, ph = lh > 0 ? (int)(lh * scale) : h;
  const int px = (w - pw) / 2, py = (h - ph) / 2;
  if (pw > 0 && ph > 0)
    snes_ovl_upscale_frame(s->menu_pixels + (size_t)py * w + px, w * 4, pw, ph, frame_pixels(), kFramePitch,
                           kFrameWidth, kFrameHeight);
  for (int y = py; y < py + ph && y < h; y++)
    for (int x = px; x < px + pw && x < w; x++) s->menu_pixels[(size_t)y * w + x] |= 0xFF000000u;
  korvex_runtime_ui_render_argb8888(s->menu, s->menu_pixels, w, h, w * 4);
  SDL_UpdateTexture(s->menu_tex, nullptr, s->menu_pixels, w * 4);
  const SDL_Rect dst = {0, 0, ow, oh};
  SDL_RenderCopy(r, s->menu_tex, nullptr, &dst);
}

void draw_overlays(IngameSession *s) {
  SDL_Renderer *r = s->window->renderer;
  int lw = 0, lh = 0, ow = 0, oh = 0;
  SDL_RenderGetLogicalSize(r, &lw, &lh);
  SDL_GetRendererOutputSize(r, &ow, &oh);
  SDL_RenderSetLogicalSize(r, 0, 0);

  if (menu_open(s)) draw_menu(s, ow, oh, lw, lh);
  const uint32_t *px = nullptr;
  int w = 0, h = 0;
  // Past the save-states panel's title, in output pixels (0: no panel).
  int title_right = 0, panel_right = ow, header_middle = 0;
  if (snes_savestate_menu_overlay_image(&px, &w, &h) && streaming(r, &s->panel_tex, w, h)) {
    SDL_UpdateTexture(s->panel_tex, nullptr, px, w * 4);
    const SDL_Rect dst = fit(ow, oh, w, h);
    SDL_RenderCopy(r, s->panel_tex, nullptr, &dst);
    title_right = dst.x + kSnesSaveStateTitleRight * dst.w / w + 8;
    panel_right = dst.x + dst.w - 8;
    header_middle = dst.y + kSnesSaveStateHeaderHeight * dst.h / h / 2;
  }
  // The rewind strip along the bottom, as wide as the panel rule allows.
  if (snes_rewind_overlay_image(&px, &w, &h) && streaming(r, &s->strip_tex, w, h)) {
    SDL_UpdateTexture(s->strip_tex, nullptr, px, w * 4);
    SDL_Rect dst = fit(ow, oh, w, h);
    dst.y = oh - dst.h;
    SDL_RenderCopy(r, s->strip_tex, nullptr, &dst);
  }
  if (snes_osd_volume_image(&px, &w, &h) && streaming(r, &s->gauge_tex, w, h)) {
    SDL_UpdateTexture(s->gauge_tex, nullptr, px, w * 4);
    const SDL_Rect dst = {ow - w - 8, 8, w, h};
    SDL_RenderCopy(r, s->gauge_tex, nullptr, &dst);
  }
  // The display's text: top left, or at the top's middle while a panel
  // covers the top left with its title.
  const bool text = snes_osd_image(&px, &w, &h);
  if (text && (!s->osd_tex || s->osd_w != w || s->osd_h != h)) {
    if (s->osd_tex) SDL_DestroyTexture(s->osd_tex);
    s->osd_tex = nullptr;
    s->osd_w = w;
    s->osd_h = h;
    streaming(r, &s->osd_tex, w, h);
  }
  if (text && s->osd_tex) {
    SDL_UpdateTexture(s->osd_tex, nullptr, px, w * 4);
    const bool panel = menu_open(s) || snes_savestate_menu_is_open();
    int x = panel ? (ow - w) / 2 : 8, y = 8;
    // Over the save-states panel a line that would reach into the title
    // starts after it when it fits there, covering the header's hint whole;
    // a longer one ends at the panel's edge, over as little of it as it can.
    if (title_right && x < title_right) x = title_right + w <= panel_right ? title_right : std::max(panel_right - w, 0);
    if (title_right) y = header_middle - h / 2 > 0 ? header_middle - h / 2 : 0;
    const SDL_Rect dst = {x, y, w, h};
    SDL_RenderCopy(r, s->osd_tex, nullptr, &dst);
  }
  SDL_RenderSetLogicalSize(r, lw, lh);
}

}  // namespace

// ---- Settings ----

void ingame_settings_defaults(HostSettings *s) {
  if (s->fast_forward_speed <= 0) s->fast_forward_speed = 4;
  if (s->rewind_depth <= 0) s->rewind_depth = 50;
  if (s->rewind_interval <= 0) s->rewind_interval = 15;
}

void ingame_settings_read(HostSettings *s) {
  read_flag("Sound", "EnableAudio", &s->enable_audio);
  read_flag("Rewind", "Enabled", &s->rewind_enabled);
  read_range("Rewind", "Depth", 1, 600, &s->rewind_depth);
  read_range("Rewind", "Interval", 1, 60, &s->rewind_interval);
  char v[128];
  if (ini_read_string("Graphics", "Renderer", v) && strlen(v) < sizeof s->renderer) {
    snprintf(s->renderer, sizeof s->renderer, "%s", v);
    for (int i = 0; i < kIngameRenderers; i++)
      if (strcmp(v, kIngameRendererIds[i]) == 0) s->renderer_index = i;
  }
}

int ingame_renderer_of(const HostSettings *s) {
  for (int i = 0; i < kIngameRenderers; i++)
    if (strcmp(s->renderer, kIngameRendererIds[i]) == 0) return i;
  return s->renderer_index == 1 ? 1 : 0;
}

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
  static uint8_t keys[SDL_NUM_SCANCODES];
  keys[scancode] = 1;
  uint32_t extra = 0;
  for (int player = 1; player <= 2; player++)
    extra |= input_keyboard_player(keys, player) & ~keybinds_read_player_runner(keys, player);
  keys[scancode] = 0;
  extra &= wanted;
  return extra & (~extra + 1);  // the lowest such button
}

// ---- The session ----

namespace {

// BWK_DIAG_OSD_FRAMES: the display's clock counts presented frames (a
// sixtieth of a second each) instead of the wall clock, so that what it
// shows at a frame does not hang on the machine's speed.
uint64_t s_osd_frames;
uint32_t osd_frame_ms() { return (uint32_t)(s_osd_frames * 1000 / 60); }
uint64_t osd_frame_counter() { return s_osd_frames * 1000; }
uint64_t osd_frame_frequency() { return 60000; }

void set_osd_clock() {
  const char *v = getenv("BWK_DIAG_OSD_FRAMES");
  static const SnesOsdClock frames = {osd_frame_ms, osd_frame_counter, osd_frame_frequency};
  snes_osd_set_clock(v && *v && strcmp(v, "0") != 0 ? &frames : nullptr);
}

}  // namespace

void ingame_begin(IngameSession *s, DesktopWindow *window, const char *audio_mode, const char *rom_path) {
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
  open_audio(s);
}

void ingame_end(IngameSession *s) {
  set_fast_forward(s, false);
  if (s->menu) korvex_runtime_ui_destroy(s->menu);
  s->menu = nullptr;
  for (SDL_Texture **t : {&s->panel_tex, &s->strip_tex, &s->gauge_tex, &s->menu_tex, &s->osd_tex}) {
    if (*t) SDL_DestroyTexture(*t);
    *t = nullptr;
  }
  free(s->menu_pixels);
  s->menu_pixels = nullptr;
  snes_rewind_shutdown();
  printf("[Game] %lld console frames run in %lld presented frames\n", (long long)s->frames_run,
         (long long)s->presented);
  fflush(stdout);
}

namespace {

static_assert(kPadUp == kSnesPadUp && kPadDown == kSnesPadDown && kPadLeft == kSnesPadLeft &&
              kPadRight == kSnesPadRight && kPadA == kSnesPadA && kPadB == kSnesPadB && kPadX == kSnesPadX &&
              kPadSelect == kSnesPadSelect && kPadR == kSnesPadR && kPadStart == kSnesPadStart,
              "the tools' pad word is the host's");

// Presented frames after a panel closed in which Escape is still taken as
// meant for it: a load closes the save-states menu by itself, and the
// player's Escape "to close the menu" must not end the game.
constexpr int kEscapeGraceFrames = 120;

// Hotkeys that act over an open panel: they change nothing it shows.
bool acts_over_panels(int h) {
  return h == kHotkeyFullscreen || h == kHotkeyWindowBigger || h == kHotkeyWindowSmaller || h == kHotkeyVolumeUp ||
         h == kHotkeyVolumeDown || h == kHotkeyFpsReadout;
}

// A Ctrl or Alt chord is a hotkey's, never a panel's key.
bool chord(const SDL_Keysym &k) { return (k.mod & (KMOD_CTRL | KMOD_ALT)) != 0; }

bool settings_key(IngameSession *s, const SDL_Keysym &k, int h, bool repeat) {
  if (h == kHotkeyPauseDimmed) {
    if (!repeat) close_settings_menu(s);
    return true;
  }
  const int input = chord(k) ? -1 : menu_input_for_key(k);
  if (input >= 0) korvex_runtime_ui_handle_input(s->menu, input, 1, repeat ? 1 : 0);
  return input >= 0;
}

// The save-states menu's keys: Escape, Backspace and the slot digits, the
// arrows, and the buttons a key stands for (A loads, X saves, B closes, up
// and down move, SELECT with R closes).
bool savestates_key(IngameSession *, const SDL_Keysym &k, int h, bool repeat) {
  if (h == kHotkeySaveStatesMenu) {
    if (!repeat) snes_savestate_menu_close();
    return true;
  }
  if (chord(k)) return false;
  const SDL_Keycode sym = k.sym;
  if (sym == SDLK_ESCAPE || sym == SDLK_BACKSPACE || (sym >= '0' && sym <= '9') || sym == '-' || sym == '=') {
    snes_savestate_menu_handle_key(sym == SDLK_ESCAPE ? 27 : (sym == SDLK_BACKSPACE ? 8 : (int)sym), repeat);
    return true;
  }
  if (sym == SDLK_UP || sym == SDLK_DOWN) {
    snes_savestate_menu_press(sym == SDLK_UP ? kSnesPadUp : kSnesPadDown, repeat);
    return true;
  }
  const uint32_t b = ingame_key_button(k.scancode, kPadUp | kPadDown | kPadA | kPadX | kPadB | kPadSelect | kPadR);
  if (!b) return false;
  if (b == kPadSelect || b == kPadR) {
    const uint32_t both = kPadSelect | kPadR;
    if (!repeat && (input_keyboard_player(ingame_keyboard_state(), 1) & both) == both) snes_savestate_menu_close();
  } else {
    snes_savestate_menu_press(b, repeat);
  }
  return true;
}

// The rewind strip's keys: Rewind held steps older, Left and Right browse,
// Return (or A) resumes from the selection, Escape (or B) closes.
bool rewind_key(IngameSession *s, const SDL_Keysym &k, int h, bool repeat) {
  if (h == kHotkeyRewind) {
    if (!repeat) do_hotkey(s, h);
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

// The controllers' new presses on the strip; Rewind held steps older once
// every rewind interval.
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

// A panel has just closed (by the key press `scancode`, 0 for none): what
// is held now stays away from the game until released, and Escape does not
// quit while that key is down or in the frames that follow.
void panel_closed(IngameSession *s, int scancode) {
  s->esc_guard_key = scancode;
  s->esc_guard_frames = kEscapeGraceFrames;
  s->guard_pending = true;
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

bool ingame_event(IngameSession *s, const SDL_Event &ev) {
  const bool was_open = panel_open(s);
  const bool took = key_event(s, ev);
  if (was_open && !panel_open(s)) panel_closed(s, ev.type == SDL_KEYDOWN ? (int)ev.key.keysym.scancode : 0);
  return took;
}

int ingame_run(IngameSession *s, uint32_t pad, uint32_t menu_pad) {
  pad = snes_savestate_menu_filter_guest_input(pad);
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
    s->menu_pad_prev = menu_pad;
    if (!panel_open(s)) panel_closed(s, 0);
    return 0;
  }
  s->menu_pad_prev = menu_pad;
  if (snes_savestate_menu_poll_open(pad) || s->paused) {
    set_fast_forward(s, false);
    return 0;
  }

  set_fast_forward(s, s->ff_held || s->ff_latched);
  const int n = s->ff_on ? fast_forward_speed() : 1;
  for (int i = 0; i < n; i++) {
    const int cursor = RtlAudioProducerCursor();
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

void ingame_draw(IngameSession *s) {
  // BWK_DIAG_STATE: a line per presented frame naming the frame and
  // checksums of work RAM and of the picture, for tests that compare states.
  static int s_state_lines = -1;
  if (s_state_lines < 0) {
    const char *v = getenv("BWK_DIAG_STATE");
    s_state_lines = v && *v && strcmp(v, "0") != 0;
  }
  if (s_state_lines) {
    printf("[Diag] presented %lld frame %d wram %08X picture %08X\n", (long long)s->presented, snes_frame_counter,
           snapshot_crc32(g_ram, 0x20000), snapshot_crc32(fb_pixels, (size_t)kFramePitch * kFrameHeight));
  }
  desktop_window_upload(s->window, fb_pixels, kFramePitch);
  if (s->paused) say("Paused", 600);
  draw_overlays(s);
}

void ingame_presented(IngameSession *s) {
  s_osd_frames++;
  if (s->esc_guard_frames > 0) s->esc_guard_frames--;
  snes_osd_note_frame();
  snes_savestate_menu_note_frame(frame_pixels(), kFrameWidth, kFrameHeight);
  s->presented++;
}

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

// ---- Diagnostics ----

void ingame_diag_begin(const DiagTimedScript *keys, const DiagTimedScript *pad) {
  memset(&s_diag_keys, 0, sizeof s_diag_keys);
  memset(&s_diag_pad, 0, sizeof s_diag_pad);
  memset(s_diag_down, 0, sizeof s_diag_down);
  if (keys) s_diag_keys = *keys;
  if (pad) s_diag_pad = *pad;
  if (!s_diag_pad.count) return;
  // A window without the focus would hide the pad's buttons from the game.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.vendor_id = 0x1209;
  desc.product_id = 0x5A5A;
  desc.name = "Diagnostic gamepad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    printf("[Diag] no virtual gamepad: %s\n", SDL_GetError());
    return;
  }
  s_diag_joystick = SDL_JoystickOpen(index);
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  printf("[Diag] virtual gamepad attached: GUID %s\n", guid);
  fflush(stdout);
}

namespace {

void push_key(int code, int mods, bool down) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.sym = code;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(code);
  ev.key.keysym.mod = (Uint16)((mods & KMOD_CTRL ? KMOD_LCTRL : 0) | (mods & KMOD_ALT ? KMOD_LALT : 0) |
                               (mods & KMOD_SHIFT ? KMOD_LSHIFT : 0));
  SDL_PushEvent(&ev);
  // The key state the game reads follows, as SDL's does for real keys.
  uint8_t &n = s_diag_down[ev.key.keysym.scancode];
  if (down)
    n = n < 255 ? n + 1 : n;
  else if (n)
    n--;
}

}  // namespace

const uint8_t *ingame_keyboard_state() {
  const uint8_t *sdl = SDL_GetKeyboardState(nullptr);
  if (!s_diag_keys.count) return sdl;
  static uint8_t merged[SDL_NUM_SCANCODES];
  for (int i = 0; i < SDL_NUM_SCANCODES; i++) merged[i] = (sdl && sdl[i]) || s_diag_down[i];
  return merged;
}

void ingame_diag_frame(int64_t frame) {
  for (int i = 0; i < s_diag_keys.count; i++) {
    const DiagTimed &e = s_diag_keys.entries[i];
    const bool down = frame == e.start, up = e.tap ? down : frame == (int64_t)e.end + 1;
    if (!down && !up) continue;
    int code = 0, mods = 0;
    if (!launcher_hotkey_parse(e.text, &code, &mods)) continue;
    if (down) push_key(code, mods, true);
    if (up) push_key(code, mods, false);
  }
  if (!s_diag_joystick) return;
  bool buttons[SDL_CONTROLLER_BUTTON_MAX] = {};
  bool axes[SDL_CONTROLLER_AXIS_MAX] = {};
  for (int i = 0; i < s_diag_pad.count; i++) {
    const DiagTimed &e = s_diag_pad.entries[i];
    if (frame < e.start || frame > e.end) continue;
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(e.text);
    if (b != SDL_CONTROLLER_BUTTON_INVALID) buttons[b] = true;
    const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(e.text);
    if (a != SDL_CONTROLLER_AXIS_INVALID) axes[a] = true;
  }
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) SDL_JoystickSetVirtualButton(s_diag_joystick, b, buttons[b]);
  for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) SDL_JoystickSetVirtualAxis(s_diag_joystick, a, axes[a] ? 32767 : 0);
}

void ingame_diag_end() {
  if (s_diag_joystick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(s_diag_joystick);
    SDL_JoystickClose(s_diag_joystick);
    for (int i = 0; i < SDL_NumJoysticks(); i++)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  s_diag_joystick = nullptr;
}
