// The game of the desktop program: its start (key bindings, the ROM
// verified and loaded again, the console, the save root; then SDL, the
// diagnostic switches, the audio lock, the window and the audio device),
// the loop of one iteration per video frame (events, input, console
// frames, drawing, pacing, the performance log) and the end.
#include "host/desktop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/ppu/ppu.h"
#include "console/snes/snes.h"
#include "host/desktop_audio.h"
#include "host/desktop_input.h"
#include "host/desktop_internal.h"
#include "host/desktop_pacing.h"
#include "host/desktop_perf.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/diag_script.h"
#include "host/ingame.h"
#include "host/keybinds.h"
#include "host/rom_image_verify.h"
#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/sha256.h"
#include "services/host_paths.h"

using namespace desktop_internal;

uint8_t fb_pixels[256 * 1024];

namespace {

struct GameSession {
  DesktopWindow window;
  IngameSession ingame;
  DiagScript script;
  DiagTimedScript keys;  // BWK_DIAG_KEYS
  DiagTimedScript pad;   // BWK_DIAG_PAD
  PerfLog perf;
  bool perf_on;
  int64_t frame_limit;  // 0: none
  char audio_mode[64];  // BWK_DIAG_AUDIO, or "normal"
};

// The desktop game's state beside fb_pixels (the picture the console draws,
// which the design names). A snapshot holds none of it: all of it is
// host-side, the session made afresh by each run of the game.
struct DesktopGameState {
  char playing[kPathSize];    // the ROM being played, for the launcher over the game
  GameSession session;        // the window, the in-game session, the scripts and the log of the run
  double next_close_poll_ms;  // when a frame that runs long looks at the window's events again
};
DesktopGameState s_game;

// Saves live in "saves" beside the settings; leftovers of cut writes there
// go before anything is read.
void set_save_root() {
  char root[kPathSize];
  const bool fits = quellforge_settings_save_root(root, sizeof(root)) && strlen(root) < 96;
  RtlSetSaveRoot(fits ? root : "saves");
  quellforge_remove_leftover_temps_in(RtlSaveRoot());
}

// The text shown when the ROM fails at game start.
void rom_error_text(char *out, size_t size, const char *err, const char *path, const RomDigestExpectation *expected) {
  char sha[65] = "(none configured)";
  char crc[24] = "(none configured)";
  if (expected && expected->has_digest) {
    for (int i = 0; i < 32; i++) snprintf(sha + 2 * i, 3, "%02x", expected->sha256[i]);
    snprintf(crc, sizeof(crc), "%08X", expected->crc32[0]);
  }
  snprintf(out, size, "ROM Error: %s\n\nPath: %s\n\nExpected: Brindlewick (USA)\nSHA-256: %s\nCRC32: %s",
           err[0] ? err : "Verification failed", path, sha, crc);
}

void hooks_die(const DesktopHooks *hooks, const char *message) {
  hooks->die(message);
  // A die hook that returns (tests) lets the caller stop on its own.
}

}  // namespace

bool desktop_game_load(const char *path, bool remember, const DesktopHooks *hooks) {
  keybinds_init(g_keybinds_path);
  copy_text(s_game.playing, sizeof(s_game.playing), path);

  char err[512] = "";
  uint64_t size = 0;
  uint8_t *payload = hooks->verify_rom(path, &size, err, sizeof(err));
  if (!payload) {
    char text[2048];
    rom_error_text(text, sizeof(text), err, path, hooks_expected(hooks));
    fprintf(stderr, "%s\n", text);
    hooks_die(hooks, text);
    return false;
  }
  printf("[ROM] Verified successfully (%zu bytes payload): %s\n", (size_t)size, path);
  if (remember) quellforge_rom_cache_write(path);

  // The battery save belongs to this payload (another one keeps its own).
  uint8_t digest[32];
  sha256_compute(payload, (size_t)size, digest);
  char owner[65];
  for (int i = 0; i < 32; i++) snprintf(owner + 2 * i, 3, "%02x", digest[i]);

  RtlRegisterGame(&kGameInfo);
  RtlSessionReset();
  Snes *snes = hooks->console_init(payload, (int32_t)size);
  free(payload);
  if (!snes) {
    hooks_die(hooks, "Failed to initialize SNES core!");
    return false;
  }
  const int kind = snes->cart ? (int)snes->cart->kind : (int)kCartNone;
  if (kind != kCartDspLoRom && kind != kCartDspHiRom) {
    hooks_die(hooks, kRomLacksDsp1);
    return false;
  }
  set_save_root();
  RtlSetSramOwner(owner);
  RtlSramKeeperStart();
  return true;
}

namespace {

double counter_ms() {
  static int64_t s_freq = 0;
  if (!s_freq && !plat_perf_frequency(&s_freq)) s_freq = 1;
  int64_t t = 0;
  plat_perf_counter(&t);
  return (double)t * 1000.0 / (double)s_freq;
}

}  // namespace

namespace {

// The window's own keys and the controllers; true for a quit.
bool handle_event(DesktopWindow *window, const SDL_Event &ev) {
  switch (ev.type) {
    case SDL_QUIT:
      return true;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = ev.key.keysym.sym;
      if (key == SDLK_ESCAPE) return true;
      if (key == SDLK_F11 || (key == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT)))
        desktop_window_toggle_fullscreen(window);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      refresh_controller_bindings();
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      input_controller_removed(ev.cdevice.which);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

namespace {

// While a frame runs: a look at the window's events every 100 ms, so that
// closing it ends even a frame that takes long (the events stay queued for
// the main loop).
void poll_window_close() {
  const double now = counter_ms();
  if (now < s_game.next_close_poll_ms) return;
  s_game.next_close_poll_ms = now + 100;
  SDL_PumpEvents();
  SDL_Event ev;
  if (SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) RtlRequestStop();
}

}  // namespace

bool desktop_process_events(DesktopWindow *window) {
  bool quit = false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) quit = handle_event(window, ev) || quit;
  return quit;
}

namespace {

void write_perf_line(GameSession *g, double now_ms) {
  PerfLog *log = &g->perf;
  const RtlApuLockStats lock = RtlApuLockTakeStats();
  const HostAudioCounters cb = host_audio_take_counters();
  PerfExtras x{};
  x.main_lock_ms = lock.main_lock_wait_ms;
  x.main_lock_calls = lock.main_lock_calls;
  x.main_lock_max_ms = lock.main_lock_max_ms;
  x.audio_callbacks = cb.callbacks;
  x.callback_ms = (double)cb.time_us / 1000.0;
  x.callback_lock_ms = (double)cb.lock_us / 1000.0;
  x.starved_blocks = cb.starved;
  x.slices = (unsigned long long)(bwk_total_slices - log->last_slices);
  x.dsp_slices = (unsigned long long)(bwk_dsp_slices - log->last_dsp_slices);
  x.decomp_slices = (unsigned long long)(bwk_decomp_slices - log->last_decomp_slices);
  x.mode = g_ram[0x2E];
  x.state = g_ram[0x36];
  char line[1024];
  perf_format_line(line, sizeof(line), &log->window, now_ms - log->last_line_ms, x);
  fputs(line, log->file);
  fflush(log->file);
  log->last_slices = bwk_total_slices;
  log->last_dsp_slices = bwk_dsp_slices;
  log->last_decomp_slices = bwk_decomp_slices;
  log->last_line_ms = now_ms;
  memset(&log->window, 0, sizeof(log->window));
}

void main_loop(GameSession *g) {
  printf("[Game] Engine initialized. Entering main interactive loop (60 FPS smooth)...\n");
  fflush(stdout);
  int64_t freq = 1, start = 0;
  plat_perf_frequency(&freq);
  plat_perf_counter(&start);
  FramePacer pacer;
  pacing_init(&pacer, freq, start);
  if (g->perf_on) g->perf.last_line_ms = counter_ms();

  int64_t frames_left = g->frame_limit;
  for (int64_t frame = 0;; frame++) {
    double t_start = 0;
    double gap = 0;
    if (g->perf_on) {
      t_start = counter_ms();
      if (g->perf.last_start_ms >= 0) gap = t_start - g->perf.last_start_ms;
      g->perf.last_start_ms = t_start;
    }
    ingame_diag_frame(frame);
    bool quit = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      // Hotkeys and open menus first; a hotkey's key does nothing else.
      if (ingame_event(&g->ingame, ev)) continue;
      quit = handle_event(&g->window, ev) || quit;
    }
    quit = quit || g->ingame.quit || RtlStopRequested();

    const uint32_t pad = input_build_word(ingame_keyboard_state(), &g->script, frame);
    const uint32_t menu_pad = input_build_word_without_keyboard(&g->script, frame);
    const double t_run = g->perf_on ? counter_ms() : 0;
    host_audio_watch(ingame_run(&g->ingame, pad, menu_pad) > 0);
    const double t_upload = g->perf_on ? counter_ms() : 0;
    ingame_draw(&g->ingame);
    const double t_present = g->perf_on ? counter_ms() : 0;
    desktop_window_present(&g->window);
    ingame_presented(&g->ingame);
    const double t_wait = g->perf_on ? counter_ms() : 0;
    pacing_wait(&pacer, pacing_system_clock());

    const bool last_limited = g->frame_limit > 0 && frames_left == 1;
    if (g->perf_on) {
      const double t_end = counter_ms();
      PerfFrame f{t_upload - t_run, t_present - t_upload, t_wait - t_present, t_end - t_wait, t_end - t_start, gap};
      perf_account(&g->perf.window, f);
      if (g->perf.window.frames >= 60 || last_limited) write_perf_line(g, t_end);
    }
    if (g->frame_limit > 0 && --frames_left == 0) break;
    if (quit || RtlStopRequested()) break;
  }
}

void read_diagnostic_switches(GameSession *g, const DesktopHooks *hooks, bool *ok) {
  *ok = true;
  const char *script = getenv("BWK_DIAG_SCRIPT");
  if (script && script[0]) {
    if (const char *error = diag_script_parse(script, &g->script)) {
      hooks_die(hooks, error);
      *ok = false;
      return;
    }
  }
  g->perf_on = perf_log_open(&g->perf, getenv("BWK_PERF_LOG"));
  const char *audio = getenv("BWK_DIAG_AUDIO");
  copy_text(g->audio_mode, sizeof(g->audio_mode), (audio && audio[0]) ? audio : "normal");
  for (auto [name, script] : {std::pair{"BWK_DIAG_KEYS", &g->keys}, std::pair{"BWK_DIAG_PAD", &g->pad}}) {
    const char *text = getenv(name);
    if (const char *error = diag_timed_parse(text, script)) {
      hooks_die(hooks, error);
      *ok = false;
      return;
    }
  }
  const char *frames = getenv("BWK_DIAG_FRAMES");
  long long n = frames ? strtoll(frames, nullptr, 10) : 0;
  g->frame_limit = n > 0 ? n : 0;
}

void shutdown(GameSession *g) {
  printf("[Game] Quitting cleanly...\n");
  fflush(stdout);
  // The sound fades while the rest of the shutdown runs, and the device is
  // closed once the fade has played; the window goes at once, so that the
  // fade does not hold the end up.
  if (g->ingame.audio_open) {
    host_audio_fade_out();
    if (g->window.window) SDL_HideWindow(g->window.window);
  }
  ingame_end(&g->ingame);
  ingame_diag_end();
  RtlSramKeeperStop();
  input_close_controllers();
  if (g->ingame.audio_open) host_audio_close_device();
  RtlApuLockDestroy();
  host_audio_free_block();
  host_audio_set_counting(false);
  RtlApuLockSetSampling(false);
  plat_timer_period_end(1);
  desktop_window_destroy(&g->window);
  RtlSetStopPoll(nullptr);
  SDL_Quit();
  perf_log_close(&g->perf);
}

}  // namespace

void desktop_game_reset() {
  memset(fb_pixels, 0, sizeof(fb_pixels));
  memset(&s_game, 0, sizeof(s_game));
}

int desktop_game_run(const DesktopHooks *hooks) {
  GameSession &g = s_game.session;
  memset(&g, 0, sizeof(g));
  // SIGTERM and SIGINT end the game even in the middle of a frame (SDL,
  // which would turn them into a quit event the frame never looks at, then
  // leaves them to these handlers).
  RtlClearStopRequest();
  plat_catch_stop_requests(RtlRequestStop);
  RtlSetStopPoll(poll_window_close);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_GAMECONTROLLER) != 0) {
    char msg[256];
    snprintf(msg, sizeof(msg), "SDL_Init Error: %s", SDL_GetError());
    hooks_die(hooks, msg);
    return 1;
  }
  desktop_display_release();  // the game's own start holds the display now
  RtlApuLockSetMainThread();
  if (desktop_video_shows_nothing()) {
    // A game nobody sees would keep writing its battery save.
    hooks_die(hooks, "No display found: SDL fell back to a video driver that shows nothing.");
    return 1;
  }

  bool ok;
  read_diagnostic_switches(&g, hooks, &ok);
  if (!ok) return 1;
  if (g.perf_on) {
    RtlApuLockSetSampling(true);
    host_audio_set_counting(true);
  }

  if (!RtlApuLockCreate()) {
    hooks_die(hooks, "SDL_CreateMutex failed");
    return 1;
  }
  char error[512];
  if (!desktop_window_create(&g.window, &g_settings, g.perf_on ? g.perf.file : nullptr, g.audio_mode, error,
                             sizeof(error))) {
    hooks_die(hooks, error);
    return 1;
  }
  PpuBeginDrawing(g_ppu, fb_pixels, kFramePitch, 0);

  // The renderer of the settings, the audio device unless audio is off,
  // and the hotkeys.
  ingame_begin(&g.ingame, &g.window, g.audio_mode, s_game.playing);
  ingame_diag_begin(&g.keys, &g.pad);

  refresh_controller_bindings();
  main_loop(&g);
  shutdown(&g);
  return 0;
}
