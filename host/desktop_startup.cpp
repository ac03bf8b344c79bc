// Start-up of the desktop program: the command line and its usage text, the
// display check, the settings, the choice between playing at once and the
// launcher (the descriptor it is given, the settings written back after
// it), and the program's entry, which then starts the game
// (desktop_game.cpp).
#include "host/desktop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cart/cart.h"
#include "console/snes/snes.h"
#include "host/desktop_audio.h"
#include "host/desktop_input.h"
#include "host/desktop_internal.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/diag_script.h"
#include "host/ingame.h"
#include "host/keybinds.h"
#include "host/rom_image_verify.h"
#include "launcher/launcher_entry.h"
#include "launcher/model/launcher_files.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/util.h"
#include "services/file_picker.h"
#include "services/host_paths.h"

using namespace desktop_internal;

namespace {

// The console this program is built for, as the launcher is told.
constexpr const char *kPlatformWord = "snes";

const char *const kAspectLabels[3] = {"4:3 (CRT)", "8:7 (Square pixels)", "1:1 (Square frame)"};

const char *const kRomGuesses[4] = {"Brindlewick (USA).sfc", "Brindlewick (USA).smc", "../Brindlewick (USA).sfc",
                                    "roms/Brindlewick (USA).sfc"};

int word_equal_ci(const char *a, const char *b) {
  for (;; a++, b++) {
    char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
    if (ca != cb) return 0;
    if (!ca) return 1;
  }
}

struct ConsoleTableRow {
  const char *words[4];
  DesktopConsoleRow row;
};

const ConsoleTableRow kConsoleTable[] = {
    {{"psx", "ps1", "playstation"}, {"PLAYSTATION", "psx", "Disc"}},
    {{"snes", "sfc", "supernintendo"}, {"SUPER NINTENDO", nullptr, "ROM"}},
    {{"gba", "gameboyadvance"}, {"GAME BOY ADVANCE", "gba", "ROM"}},
    {{"n64", "nintendo64"}, {"NINTENDO 64", "n64", "ROM"}},
    {{"nes", "famicom", "nintendoentertainmentsystem"}, {"NINTENDO ENTERTAINMENT SYSTEM", "nes", "ROM"}},
    {{"genesis", "megadrive", "md", "segagenesis"}, {"SEGA GENESIS", "genesis", "ROM"}},
    {{"gbc", "gameboycolor", "cgb"}, {"GAME BOY COLOR", "gbc", "ROM"}},
    {{"gb", "gameboy", "dmg"}, {"GAME BOY", "gb", "ROM"}},
    {{"nds", "nintendods", "ds"}, {"NINTENDO DS", "nds", "ROM"}},
    {{"smsgg", "sms", "gg"}, {"MASTER SYSTEM", nullptr, "ROM"}},
    {{"vb", "virtualboy"}, {"VIRTUAL BOY", nullptr, "ROM"}},
};

bool readable(const char *path) {
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return false;
  fclose(f);
  return true;
}

// What a write cut short left beside the settings files.
void remove_settings_leftovers() {
  char rom_cfg[kPathSize];
  quellforge_remove_leftover_temps(g_config_path);
  quellforge_remove_leftover_temps(g_keybinds_path);
  if (quellforge_settings_path("rom.cfg", rom_cfg, sizeof(rom_cfg))) quellforge_remove_leftover_temps(rom_cfg);
}

void print_banner() {
  static const char kRule[] = "====================================================";  // 52
  static_assert(sizeof(kRule) == 53);
  printf("%s\n  Brindlewick (Quellforge Native AOT Desktop)  \n%s\n", kRule, kRule);
}

// Verifies path for a direct start (the payload is not kept): the file
// checks and digests, and the board, which game start insists on. A board
// refused here opens the launcher with the reason instead of ending the
// program at game start.
bool verify_only(const DesktopHooks *hooks, const char *path, char *err, size_t err_size) {
  uint64_t size = 0;
  err[0] = 0;
  uint8_t *payload = hooks->verify_rom(path, &size, err, err_size);
  if (!payload) return false;
  const int kind = snes_rom_board_kind(payload, (int32_t)size);
  free(payload);
  if (kind != kCartDspLoRom && kind != kCartDspHiRom) {
    snprintf(err, err_size, "%s", kRomLacksDsp1);
    return false;
  }
  return true;
}

void play(DesktopStartup *out, const char *path, bool remember = false) {
  out->play = true;
  out->remember = remember;
  out->status = 0;
  copy_text(out->path, sizeof(out->path), path);
}

void finish(DesktopStartup *out, int status) {
  out->play = false;
  out->remember = false;
  out->status = status;
  out->path[0] = 0;
}

[[noreturn]] void die_adapter(const char *message) { Die(message); }

const DesktopHooks kDefaultHooks = {korvex_launcher_run_window, load_and_verify_rom, quellforge_rom_expected_digests,
                                    SnesInit, die_adapter, desktop_display_available};

// The launcher's check of a chosen file.
int check_media_for_launcher(const char *path, char reason[256]) {
  return quellforge_rom_check_media(path, reason, 256);
}

const char *program_name(int argc, char **argv) {
  const char *p = (argc > 0 && argv && argv[0] && argv[0][0]) ? argv[0] : "brindlewick";
  for (const char *c = p; *c; c++)
    if ((*c == '/' || *c == '\\') && c[1]) p = c + 1;
  return p;
}

// Start-up's state. A snapshot holds none of it: both are host-side.
struct DesktopStartupState {
  char settings_folder[kPathSize];  // the launcher's descriptor points at it
  DesktopStartup startup;           // what the program's start decided
};
DesktopStartupState s_startup;

}  // namespace

namespace desktop_internal {

void copy_text(char *dst, size_t size, const char *src) { snprintf(dst, size, "%s", src ? src : ""); }

const RomDigestExpectation *hooks_expected(const DesktopHooks *hooks) {
  return hooks->expected_digests ? hooks->expected_digests() : nullptr;
}

}  // namespace desktop_internal

const DesktopHooks *desktop_default_hooks() { return &kDefaultHooks; }

DesktopConsoleRow desktop_console_row(const char *platform_word) {
  if (platform_word) {
    for (const ConsoleTableRow &r : kConsoleTable)
      for (const char *w : r.words)
        if (w && word_equal_ci(platform_word, w)) return r.row;
  }
  return DesktopConsoleRow{nullptr, nullptr, "ROM"};
}

void desktop_fill_descriptor(LauncherHostDescriptor *d, const RomDigestExpectation *expected) {
  memset(d, 0, sizeof(*d));
  d->title = "Brindlewick";
  d->region = "USA";
  if (expected && expected->has_digest) {
    d->expected_crc32 = expected->crc32[0];
    d->has_expected_crc32 = 1;
    d->expected_crc32_alt = expected->crc32[1];
    d->has_expected_crc32_alt = 1;
    d->expected_sha256 = &expected->sha256;
    d->expected_sha256_count = 1;
  }
  d->players = 2;
  const DesktopConsoleRow row = desktop_console_row(kPlatformWord);
  d->console_name = row.console_name;
  d->console_id = row.console_id;
  d->media_label = row.media_label;
  d->config_path = g_config_path;
  d->keybinds_path = g_keybinds_path;
  d->aspect_labels = kAspectLabels;
  d->aspect_label_count = 3;
  d->rom_cache_name = "rom.cfg";
  d->aspect_title = "Aspect ratio";
  d->aspect_help = "4:3 recreates standard CRT TV. 8:7 uses square pixels. 1:1 presents a square frame.";
  // What the game window honours besides: the rewind ring, the two
  // renderers, the fast-forward speed and the launcher over the game.
  d->offers_rewind = 1;
  d->offers_renderer = 1;
  d->renderer_labels = kIngameRendererLabels;
  d->renderer_ids = kIngameRendererIds;
  d->renderer_count = kIngameRenderers;
  d->renderer_note = kIngameRendererNote;
  d->fast_forward_min = 2;
  d->fast_forward_max = 8;
  d->hotkey_panel = 1;
  d->check_media = check_media_for_launcher;
  // Where the settings went when the program's folder cannot keep them.
  char *folder = s_startup.settings_folder;
  quellforge_settings_folder(folder, sizeof(s_startup.settings_folder));
  d->settings_folder = folder[0] ? folder : nullptr;
}

DesktopCommandLine desktop_parse_command_line(int argc, char **argv) {
  DesktopCommandLine c{};
  for (int i = 1; i < argc && argv; i++) {
    const char *a = argv[i];
    if (!a || !a[0]) continue;
    if (strcmp(a, "--launcher") == 0) {
      c.launcher = true;
    } else if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) {
      c.help = true;
    } else if (a[0] == '-') {
      if (a[1] && !c.unknown_option) c.unknown_option = a;
    } else if (!c.rom) {
      c.rom = a;
    } else if (!c.second_rom) {
      c.second_rom = a;
    }
  }
  return c;
}

std::string desktop_usage_text(const char *program) {
  char text[4096];
  snprintf(text, sizeof(text),
           "usage: %s [--launcher] [<rom>]\n"
           "\n"
           "  <rom>         the cartridge image (.sfc or .smc) to play; when it verifies\n"
           "                the game starts at once, otherwise the launcher opens\n"
           "  --launcher    open the launcher even with a ROM given or Skip Launcher on\n"
           "  --help, -h    print this text and exit\n"
           "\n"
           "Environment:\n"
           "  SDL_VIDEODRIVER=NAME          the video driver; without a display the program\n"
           "                                stops unless this names one\n"
           "  LNG_SMOKE_FRAMES=N            draw N launcher frames, then quit\n"
           "  LNG_SCRIPT=COMMANDS           drive the launcher with commands separated by \";\"\n"
           "  LNG_BOOT_TIMING=1             print the launcher's start-up timing marks\n"
           "  LNG_FORCE_SCALE=S             the launcher's scale (above 1, at most 4)\n"
           "  LNG_FORCE_USABLE_BOUNDS=WxH   the display's usable area for the launcher\n"
           "  LNG_NAV_ALWAYS=1              keep the keyboard-navigation cursor visible\n"
           "\n"
           "config.ini, keybinds.ini, rom.cfg and saves/ are kept beside the program; where\n"
           "that folder cannot be written, in the working directory, and where that cannot\n"
           "be written either, in %s.\n",
           program,
           plat_path_rules() == PlatPathRules::kWindows ? "%APPDATA%\\Brindlewick"
                                                        : "$XDG_DATA_HOME/brindlewick (~/.local/share/brindlewick)");
  return text;
}

void desktop_print_usage(FILE *out, const char *program) { fputs(desktop_usage_text(program).c_str(), out); }

std::string desktop_usage_box_text(const char *program, const std::string &what) {
  // Paragraphs without columns: the box breaks them to its own width.
  return what + "\n\nUsage: " + program + " [--launcher] [<rom>]\n\n" +
         "<rom> is the cartridge image (.sfc or .smc) to play: when it verifies, the game starts at once; "
         "otherwise the launcher opens. Dropping the file onto " +
         program + " does the same.\n\n" +
         "--launcher opens the launcher even with a ROM given or Skip Launcher on.";
}

void desktop_startup(int argc, char **argv, const DesktopHooks *hooks, DesktopStartup *out) {
  finish(out, 0);
  char rom_path[kPathSize] = "";
  char remembered[kPathSize] = "";
  char guess[kPathSize] = "";

  const DesktopCommandLine cmd = desktop_parse_command_line(argc, argv);
  if (cmd.help) {
    desktop_print_usage(stdout, program_name(argc, argv));
    fflush(stdout);
    return;
  }
  if (cmd.unknown_option) {
    const char *program = program_name(argc, argv);
    fprintf(stderr, "%s: unknown option '%s' (see --help)\n", program, cmd.unknown_option);
    if (plat_output_detached()) {
      // Started without a console (from the desktop, a shortcut): the line
      // above went to the log only, so the usage comes in a box.
      const std::string text = desktop_usage_box_text(program, std::string("Unknown option '") + cmd.unknown_option + "'.");
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Brindlewick", text.c_str(), nullptr);
    }
    finish(out, 2);
    return;
  }
  if (cmd.second_rom) {
    const char *program = program_name(argc, argv);
    fprintf(stderr, "%s: more than one ROM path ('%s', '%s'); give one (see --help)\n", program, cmd.rom,
            cmd.second_rom);
    if (plat_output_detached()) {
      // Two files dropped on the program at once, say: the box tells it as
      // it does an unknown option.
      const std::string text = desktop_usage_box_text(
          program, std::string("More than one ROM path ('") + cmd.rom + "', '" + cmd.second_rom + "'); give one.");
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Brindlewick", text.c_str(), nullptr);
    }
    finish(out, 2);
    return;
  }
  // Without a display the launcher and the game would run unseen (and the
  // game would keep writing its battery save): refuse before anything else.
  char why[512];
  if (hooks->display_available && !hooks->display_available(why, sizeof(why))) {
    fprintf(stderr, "%s\n", why);
    finish(out, 1);
    return;
  }

  // The ROM path, made absolute when that works.
  const char *rom_arg = cmd.rom;
  const bool launcher_flag = cmd.launcher;
  if (rom_arg && !quellforge_abspath(rom_arg, rom_path, sizeof(rom_path))) copy_text(rom_path, sizeof(rom_path), rom_arg);

  quellforge_anchor_to_exe_dir();
  // A log the program's folder could not take (started from the desktop
  // without a console) goes where the settings went.
  char settings_dir[kPathSize];
  if (plat_output_detached() && quellforge_settings_path("", settings_dir, sizeof(settings_dir)))
    plat_log_move_to(settings_dir);
  print_banner();

  quellforge_settings_defaults(&g_settings);
  ingame_settings_defaults(&g_settings);
  quellforge_settings_build_paths();
  remove_settings_leftovers();
  quellforge_settings_read(&g_settings);
  ingame_settings_read(&g_settings);

  char err[256];
  if (rom_path[0] && !launcher_flag) {
    if (verify_only(hooks, rom_path, err, sizeof(err))) {
      printf("[ROM] Verified from command line: %s\n", rom_path);
      // Remembered as every path played is, once game start has read it.
      play(out, rom_path, true);
      return;
    }
    fprintf(stderr, "[ROM] Explicit ROM rejected (%s), opening launcher...\n", err);
  }

  quellforge_rom_cache_read(remembered, sizeof(remembered));
  if (g_settings.skip_launcher && !launcher_flag && remembered[0]) {
    if (verify_only(hooks, remembered, err, sizeof(err))) {
      printf("[ROM] Verified from remembered cache (Skip Launcher active): %s\n", remembered);
      play(out, remembered);
      return;
    }
    fprintf(stderr, "[ROM] Remembered ROM invalid (%s), opening launcher...\n", err);
  }

  LauncherHostDescriptor descriptor;
  desktop_fill_descriptor(&descriptor, hooks_expected(hooks));

  if (rom_path[0]) {
    copy_text(guess, sizeof(guess), rom_path);
    // The launcher shows the file asked for, with its reason, even when it
    // cannot be opened (not the remembered ROM as if it were that one).
    descriptor.rom_guess_named = 1;
  } else if (remembered[0]) {
    copy_text(guess, sizeof(guess), remembered);
  } else {
    for (const char *candidate : kRomGuesses) {
      if (readable(candidate)) {
        copy_text(guess, sizeof(guess), candidate);
        break;
      }
    }
  }

  char base_dir[kPathSize] = ".";
  if (!quellforge_exe_dir_path("", base_dir, sizeof(base_dir))) copy_text(base_dir, sizeof(base_dir), ".");

  printf("[Launcher] Opening native Brindlewick launcher%s...\n", launcher_flag ? " (--launcher)" : "");
  fflush(stdout);
  char chosen[kPathSize] = "";
  const HostSettings before = g_settings;
  // The display check's connection stays open under the launcher's, and
  // the launcher leaves SDL up when it closes, so that the display is never
  // left without a client between the check, the launcher and the game.
  const bool held = desktop_display_held();
  if (held) korvex_launcher_set_preserve_sdl(1);
  const int result = hooks->run_launcher("Brindlewick \xE2\x80\x94 Launcher", &g_settings, &descriptor, base_dir,
                                         guess, chosen, sizeof(chosen));
  if (held) {
    korvex_launcher_set_preserve_sdl(0);
    // What the launcher's own start took; the game starts the rest again.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
  }

  quellforge_settings_write_back(&g_settings, &before);

  if (result == kLauncherQuit) {
    printf("[Launcher] User exited launcher.\n");
    finish(out, 0);
    return;
  }
  if (result == kLauncherNoWindow) {
    // Playing the guess now would run a game the player never chose, and
    // fail on a rejected guess with a misleading ROM error.
    fprintf(stderr, "[Launcher] The launcher did not open (see above); the game is not started.\n");
    finish(out, 1);
    return;
  }
  const char *to_play = (result == kLauncherPlay && chosen[0]) ? chosen : guess;
  if (!to_play[0]) {
    finish(out, 0);
    return;
  }
  // rom.cfg is written at game start, once the path has verified.
  play(out, to_play, true);
}

void desktop_startup_reset() { memset(&s_startup, 0, sizeof(s_startup)); }

void desktop_reset() {
  ingame_reset();
  ingame_diag_reset();
  desktop_game_reset();
  desktop_startup_reset();
  input_close_controllers();
  host_audio_reset();
  desktop_window_reset();
  keybinds_reset();
  quellforge_settings_reset();
  quellforge_paths_override_exe(nullptr);
  quellforge_file_picker_set_handler(nullptr);
  korvex_launcher_reset();
}

int desktop_main(int argc, char **argv) {
  plat_timer_period_begin(1);
  quellforge_file_picker_set_handler(launcher_files_host_dialog);
  const DesktopHooks *hooks = desktop_default_hooks();
  DesktopStartup &startup = s_startup.startup;
  desktop_startup(argc, argv, hooks, &startup);
  if (!startup.play) {
    desktop_display_release();
    return startup.status;
  }
  if (!desktop_game_load(startup.path, startup.remember, hooks)) return 1;
  return desktop_game_run(hooks);
}
