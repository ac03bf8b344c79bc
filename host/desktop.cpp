/*
 * Takes the desktop program from its command line to shutdown: it settles which ROM to play,
 * verifies it, starts the console with it and drives the frame loop. desktop_main runs the three
 * stages in order, and DesktopStartup carries the decision of the first one (play or not, path,
 * exit status) to the others. The calls a test may want to replace go through DesktopHooks, whose
 * die hook may return, so callers still return a failure after it. The stages share g_settings,
 * the settings paths and s_playing, which earlier stages fill before later ones read them. Within
 * a frame, events come first, then input, the game, drawing, presenting and the wait.
 */
#include "host/desktop.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "console/audio_lock.h"
#include "console/cart/cart.h"
#include "console/ppu/ppu.h"
#include "console/snes.h"
#include "host/desktop_audio.h"
#include "host/desktop_input.h"
#include "host/desktop_pacing.h"
#include "host/desktop_perf.h"
#include "host/desktop_settings.h"
#include "host/desktop_window.h"
#include "host/diag_script.h"
#include "host/ingame.h"
#include "host/keybinds.h"
#include "host/rom_image_verify.h"
#include "launcher/launcher_entry.h"
#include "launcher/model/launcher_files.h"
#include "machine/battery_save.h"
#include "machine/frame_driver.h"
#include "machine/game_rtl.h"
#include "machine/session.h"
#include "platform/atomic_file.h"
#include "platform/platform.h"
#include "platform/sha256.h"
#include "platform/util.h"
#include "services/host_paths.h"

// Handed to the PPU once, before the frame loop starts; static storage keeps the address good for
// the whole game.
uint8_t fb_pixels[256 * 1024];

namespace {

// The console this program is built for, as the launcher is told.
constexpr const char *kPlatformWord = "snes";

// Room for 1023 characters and the terminator; copy_text cuts a longer path to that.
constexpr size_t kPathSize = 1024;

// The descriptor lends this array to the launcher together with a count of 3, so a label added
// here needs the count in desktop_fill_descriptor changed too.
const char *const kAspectLabels[3] = {"4:3 (CRT)", "8:7 (Square pixels)", "1:1 (Square frame)"};

// Relative names, tried in this order and only when neither the command line nor rom.cfg gives a
// path; the first one that opens becomes the launcher's guess.
const char *const kRomGuesses[4] = {"Brindlewick (USA).sfc", "Brindlewick (USA).smc", "../Brindlewick (USA).sfc",
                                    "roms/Brindlewick (USA).sfc"};

// Folds only A to Z, by hand, so the locale has no say. Whole words must match: "SNES" equals
// "snes", but "gb" against "gbc" differs at the terminator and gives 0.
int word_equal_ci(const char *a, const char *b) {
  for (;; a++, b++) {
    char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a - 'A' + 'a') : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b - 'A' + 'a') : *b;
    if (ca != cb) return 0;
    if (!ca) return 1;
  }
}

// Up to four spellings for one console; unused places are null and the lookup skips them.
struct ConsoleTableRow {
  const char *words[4];
  DesktopConsoleRow row;
};

// Searched from the top, so the first row holding the word wins. A null console_id is passed on to
// the launcher as it stands.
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

// Null becomes the empty string, and text too long is cut but still terminated.
void copy_text(char *dst, size_t size, const char *src) { snprintf(dst, size, "%s", src ? src : ""); }

// Tells only that the path opens as a regular file; whether it holds a usable ROM is left to
// verification.
bool readable(const char *path) {
  FILE *f = plat_open_regular_file(path, nullptr);
  if (!f) return false;
  fclose(f);
  return true;
}

// What a write cut short left beside the settings files.
void remove_settings_leftovers() {
  // The other two files have their paths in globals, while this one is built on the spot; if that
  // fails, its leftovers simply stay.
  char rom_cfg[kPathSize];
  quellforge_remove_leftover_temps(g_config_path);
  quellforge_remove_leftover_temps(g_keybinds_path);
  if (quellforge_settings_path("rom.cfg", rom_cfg, sizeof(rom_cfg))) quellforge_remove_leftover_temps(rom_cfg);
}

// Saves live in "saves" beside the settings; leftovers of cut writes there
// go before anything is read.
void set_save_root() {
  char root[kPathSize];
  // A root of 95 characters still passes; one of 96 or more, or one that cannot be built, gives
  // way to the relative "saves". The clean-up below asks RtlSaveRoot for the folder, so it works
  // on the root actually set.
  const bool fits = quellforge_settings_save_root(root, sizeof(root)) && strlen(root) < 96;
  RtlSetSaveRoot(fits ? root : "saves");
  quellforge_remove_leftover_temps_in(RtlSaveRoot());
}

void print_banner() {
  static const char kRule[] = "====================================================";  // 52
  // sizeof counts the terminator: 52 signs and one zero byte make 53.
  static_assert(sizeof(kRule) == 53);
  printf("%s\n  Brindlewick (Quellforge Native AOT Desktop)  \n%s\n", kRule, kRule);
}

// The text shown when the ROM fails at game start.
void rom_error_text(char *out, size_t size, const char *err, const char *path, const RomDigestExpectation *expected) {
  // 32 bytes give 64 hex digits plus the terminator. The preset text stays when there are no
  // expected digests.
  char sha[65] = "(none configured)";
  char crc[24] = "(none configured)";
  if (expected && expected->has_digest) {
    // Each call writes two digits and a terminator that the next call overwrites; the last one (i
    // = 31) fills places 62 to 64, the end of the buffer.
    for (int i = 0; i < 32; i++) snprintf(sha + 2 * i, 3, "%02x", expected->sha256[i]);
    snprintf(crc, sizeof(crc), "%08X", expected->crc32[0]);
  }
  snprintf(out, size, "ROM Error: %s\n\nPath: %s\n\nExpected: Brindlewick (USA)\nSHA-256: %s\nCRC32: %s",
           err[0] ? err : "Verification failed", path, sha, crc);
}

// Verifies path for a direct start (the payload is not kept): the file
// checks and digests, and the board, which game start insists on. A board
// refused here opens the launcher with the reason instead of ending the
// program at game start.
bool verify_only(const DesktopHooks *hooks, const char *path, char *err, size_t err_size) {
  uint64_t size = 0;
  // Emptied first, so that the callers print a valid string even if the hook refuses without
  // giving a reason.
  err[0] = 0;
  uint8_t *payload = hooks->verify_rom(path, &size, err, err_size);
  if (!payload) return false;
  // The board has to be read before the payload is released, which happens on both outcomes. Since
  // free() does it, a verify_rom hook must return memory from malloc.
  const int kind = snes_rom_board_kind(payload, (int32_t)size);
  free(payload);
  if (kind != kCartDspLoRom && kind != kCartDspHiRom) {
    snprintf(err, err_size, "%s", kRomLacksDsp1);
    return false;
  }
  return true;
}

// remember stays false for a path from the command line or from rom.cfg; only a start through the
// launcher passes true and so has rom.cfg written.
void play(DesktopStartup *out, const char *path, bool remember = false) {
  out->play = true;
  out->remember = remember;
  out->status = 0;
  copy_text(out->path, sizeof(out->path), path);
}

// The opposite of play: clears the path too, so a result that does not play carries no stale ROM
// name.
void finish(DesktopStartup *out, int status) {
  out->play = false;
  out->remember = false;
  out->status = status;
  out->path[0] = 0;
}

void hooks_die(const DesktopHooks *hooks, const char *message) {
  hooks->die(message);
  // A die hook that returns (tests) lets the caller stop on its own.
}

// The hook is optional; a null result makes the descriptor omit its digests and the error text say
// "(none configured)".
const RomDigestExpectation *hooks_expected(const DesktopHooks *hooks) {
  return hooks->expected_digests ? hooks->expected_digests() : nullptr;
}

[[noreturn]] void die_adapter(const char *message) { Die(message); }

// Filled by position: launcher, ROM check, expected digests, console start, die, display check.
// The order has to follow the members of DesktopHooks.
const DesktopHooks kDefaultHooks = {korvex_launcher_run_window, load_and_verify_rom, quellforge_rom_expected_digests,
                                    SnesInit, die_adapter, desktop_display_available};

// The launcher's check of a chosen file.
int check_media_for_launcher(const char *path, char reason[256]) {
  // The array parameter is really a pointer, so its size has to be passed on by hand and must
  // agree with the 256 in the signature.
  return quellforge_rom_check_media(path, reason, 256);
}

// Cuts the folders off argv[0] at either kind of slash: "/opt/bw" gives "bw". A slash at the very
// end does not count, so "bin/game/" gives "game/" and not an empty name. The result points into
// argv or at the fixed fallback name.
const char *program_name(int argc, char **argv) {
  const char *p = (argc > 0 && argv && argv[0] && argv[0][0]) ? argv[0] : "brindlewick";
  for (const char *c = p; *c; c++)
    if ((*c == '/' || *c == '\\') && c[1]) p = c + 1;
  return p;
}

}  // namespace

const DesktopHooks *desktop_default_hooks() { return &kDefaultHooks; }

// Null or an unknown word is not an error: the row then has no names and the general label "ROM".
DesktopConsoleRow desktop_console_row(const char *platform_word) {
  if (platform_word) {
    for (const ConsoleTableRow &r : kConsoleTable)
      for (const char *w : r.words)
        if (w && word_equal_ci(platform_word, w)) return r.row;
  }
  return DesktopConsoleRow{nullptr, nullptr, "ROM"};
}

// Fills the descriptor with borrowed pointers (the path globals, the static tables, the digests in
// expected), so all of these must outlive the launcher's run.
void desktop_fill_descriptor(LauncherHostDescriptor *d, const RomDigestExpectation *expected) {
  // Fields not set below stay zero or null; without expected digests that leaves both CRC flags at
  // 0 and the digest count at 0.
  memset(d, 0, sizeof(*d));
  d->title = "Brindlewick";
  d->region = "USA";
  if (expected && expected->has_digest) {
    d->expected_crc32 = expected->crc32[0];
    d->has_expected_crc32 = 1;
    d->expected_crc32_alt = expected->crc32[1];
    d->has_expected_crc32_alt = 1;
    // The launcher takes a list of digests; the address of the single one serves as a list of
    // length 1.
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
  static char folder[kPathSize];
  // The buffer is static because the descriptor keeps a pointer to it after this function returns;
  // a second call overwrites it.
  quellforge_settings_folder(folder, sizeof(folder));
  d->settings_folder = folder[0] ? folder : nullptr;
}

// Sorts the arguments without acting on them; the strings in the result still belong to argv. Only
// the first unknown option and the first two ROM paths are kept, enough for the messages. Options
// may stand before or after the ROM.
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
      // A lone "-" is passed over: it is neither reported as an option nor taken as a ROM.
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
  // The two %s take the program name and the data folder. The folder goes in as an argument, so
  // the percent signs of %APPDATA% print as they are and are not read as conversions.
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

// Fills out on each path: exit status 0 for help, a quit or nothing to play, 2 for a wrong command
// line, 1 when there is no display or no launcher window. A ROM that verifies is played directly;
// a rejected one falls through to the launcher rather than ending the program.
void desktop_startup(int argc, char **argv, const DesktopHooks *hooks, DesktopStartup *out) {
  // A result that does not play, so the early returns below leave out in a defined state.
  finish(out, 0);
  char rom_path[kPathSize] = "";
  char remembered[kPathSize] = "";
  char guess[kPathSize] = "";

  const DesktopCommandLine cmd = desktop_parse_command_line(argc, argv);
  // Checked first, so --help prints the usage even beside a wrong option, and without needing a
  // display.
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
      const std::string text =
          std::string("Unknown option '") + cmd.unknown_option + "'.\n\n" + desktop_usage_text(program);
      // SDL allows this call before SDL_Init, which has not run yet here.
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
      const std::string text = std::string("More than one ROM path ('") + cmd.rom + "', '" + cmd.second_rom +
                               "'); give one.\n\n" + desktop_usage_text(program);
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Brindlewick", text.c_str(), nullptr);
    }
    finish(out, 2);
    return;
  }
  // Without a display the launcher and the game would run unseen (and the
  // game would keep writing its battery save): refuse before anything else.
  char why[512];
  // The hook is optional; without one the check is skipped.
  if (hooks->display_available && !hooks->display_available(why, sizeof(why))) {
    fprintf(stderr, "%s\n", why);
    finish(out, 1);
    return;
  }

  // The ROM path, made absolute when that works.
  const char *rom_arg = cmd.rom;
  const bool launcher_flag = cmd.launcher;
  // Done before quellforge_anchor_to_exe_dir, because a relative argument counts from the folder
  // the program was started in. If it cannot be resolved, the text is used as given.
  if (rom_arg && !quellforge_abspath(rom_arg, rom_path, sizeof(rom_path))) copy_text(rom_path, sizeof(rom_path), rom_arg);

  quellforge_anchor_to_exe_dir();
  print_banner();

  // The defaults go in before anything is read. The paths come next, since the clean-up and both
  // reads use them, and the clean-up precedes the reads.
  quellforge_settings_defaults(&g_settings);
  ingame_settings_defaults(&g_settings);
  quellforge_settings_build_paths();
  remove_settings_leftovers();
  quellforge_settings_read(&g_settings);
  ingame_settings_read(&g_settings);

  char err[256];
  // --launcher only prevents the direct start; the path given is still offered to the launcher as
  // its guess below.
  if (rom_path[0] && !launcher_flag) {
    if (verify_only(hooks, rom_path, err, sizeof(err))) {
      printf("[ROM] Verified from command line: %s\n", rom_path);
      play(out, rom_path);
      return;
    }
    fprintf(stderr, "[ROM] Explicit ROM rejected (%s), opening launcher...\n", err);
  }

  quellforge_rom_cache_read(remembered, sizeof(remembered));
  // Reached with a command-line ROM only when that was rejected or --launcher was given, so Skip
  // Launcher can still start the remembered ROM after a rejected argument.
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

  // The guess is taken in order of preference: command line, rom.cfg, then the usual names. A path
  // rejected above is still used, so that the launcher opens on what the player asked for.
  if (rom_path[0]) {
    copy_text(guess, sizeof(guess), rom_path);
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
  // The state before the launcher edits g_settings; the write-back below gets both copies.
  const HostSettings before = g_settings;
  // The display check's connection stays open under the launcher's, and
  // the launcher leaves SDL up when it closes, so that the display is never
  // left without a client between the check, the launcher and the game.
  const bool held = desktop_display_held();
  if (held) korvex_launcher_set_preserve_sdl(1);
  const int result = hooks->run_launcher("Brindlewick \xE2\x80\x94 Launcher", &g_settings, &descriptor, base_dir,
                                         guess, chosen, sizeof(chosen));
  // SDL counts the starts of each subsystem, so the quit below takes back one start and leaves the
  // display check's own hold in place. The preserve flag is cleared again so that it covers this
  // run only.
  if (held) {
    korvex_launcher_set_preserve_sdl(0);
    // What the launcher's own start took; the game starts the rest again.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR);
  }

  // Comes before the result is looked at, so changed settings are kept even when the player quits
  // the launcher.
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
  // A path in chosen counts only with kLauncherPlay; otherwise the guess is played. If that is
  // empty too, the program ends with status 0.
  const char *to_play = (result == kLauncherPlay && chosen[0]) ? chosen : guess;
  if (!to_play[0]) {
    finish(out, 0);
    return;
  }
  // rom.cfg is written at game start, once the path has verified.
  play(out, to_play, true);
}

namespace {
// Set by desktop_game_load and read by desktop_game_run, so it ties the two calls to that order.
char s_playing[kPathSize];  // the ROM being played, for the launcher over the game
}  // namespace

// Verifies the ROM, also when desktop_startup has just done so, because that check did not keep
// the payload. It then starts the console and the battery save. False means a die hook returned;
// the caller must not go on to desktop_game_run.
bool desktop_game_load(const char *path, bool remember, const DesktopHooks *hooks) {
  keybinds_init(g_keybinds_path);
  copy_text(s_playing, sizeof(s_playing), path);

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
  // Only after verification, so a ROM that fails does not become the remembered one.
  if (remember) quellforge_rom_cache_write(path);

  // The battery save belongs to this payload (another one keeps its own).
  uint8_t digest[32];
  // The digest is taken while the payload still exists; its 64 hex digits become the save's owner
  // mark.
  sha256_compute(payload, (size_t)size, digest);
  char owner[65];
  for (int i = 0; i < 32; i++) snprintf(owner + 2 * i, 3, "%02x", digest[i]);

  RtlRegisterGame(&kGameInfo);
  RtlSessionReset();
  // The payload is freed right after this call, so a console_init hook must have copied what it
  // needs.
  Snes *snes = hooks->console_init(payload, (int32_t)size);
  free(payload);
  if (!snes) {
    hooks_die(hooks, "Failed to initialize SNES core!");
    return false;
  }
  // Checked again on the console itself, because a ROM from the launcher has not been through
  // verify_only. A console without a cartridge counts as kCartNone and is refused.
  const int kind = snes->cart ? (int)snes->cart->kind : (int)kCartNone;
  if (kind != kCartDspLoRom && kind != kCartDspHiRom) {
    hooks_die(hooks, kRomLacksDsp1);
    return false;
  }
  // The order matters: the folder is set first, then the owner, and only then does the keeper
  // start working with them.
  set_save_root();
  RtlSetSramOwner(owner);
  RtlSramKeeperStart();
  return true;
}

namespace {

// Everything one run of the game holds. desktop_game_run clears it with memset, so its members
// have to be plain data.
struct GameSession {
  DesktopWindow window;
  IngameSession ingame;
  DiagScript script;
  DiagTimedScript keys;  // BWK_DIAG_KEYS
  DiagTimedScript pad;   // BWK_DIAG_PAD
  PerfLog perf;
  // True when BWK_PERF_LOG opened a log; the frame loop reads the clock for its measurements only
  // then.
  bool perf_on;
  int64_t frame_limit;  // 0: none
  char audio_mode[64];  // BWK_DIAG_AUDIO, or "normal"
};

// Milliseconds of the platform's counter: 3,000,000 ticks at 1,000,000 per second give 3000. The
// frequency is asked for once and becomes 1 if unavailable, so the division cannot be by zero.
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
      // KMOD_ALT holds both Alt bits, so either Alt key with Return does the same as F11.
      if (key == SDLK_F11 || (key == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT)))
        desktop_window_toggle_fullscreen(window);
      break;
    }
    case SDL_CONTROLLERDEVICEADDED:
      refresh_controller_bindings();
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // In a removal event, which is the controller's instance id; in an added event it is a
      // device index, so the two cannot be mixed.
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
  // Starts at 0, so the first call looks at once; after that, calls within 100 ms return without
  // touching SDL.
  static double s_next_ms = 0;
  const double now = counter_ms();
  if (now < s_next_ms) return;
  s_next_ms = now + 100;
  // SDL_PeepEvents does not gather events itself, so without this pump a close during a long frame
  // would not be seen.
  SDL_PumpEvents();
  SDL_Event ev;
  if (SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) RtlRequestStop();
}

}  // namespace

// Empties the queue. handle_event stands left of the ||, so events after a quit are still handled
// instead of being short-circuited.
bool desktop_process_events(DesktopWindow *window) {
  bool quit = false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) quit = handle_event(window, ev) || quit;
  return quit;
}

namespace {

// Writes one line for the frames gathered since the last one, then moves the baselines so that the
// next line starts from here.
void write_perf_line(GameSession *g, double now_ms) {
  PerfLog *log = &g->perf;
  const RtlApuLockStats lock = RtlApuLockTakeStats();
  const HostAudioCounters cb = host_audio_take_counters();
  PerfExtras x{};
  x.main_lock_ms = lock.main_lock_wait_ms;
  x.main_lock_calls = lock.main_lock_calls;
  x.main_lock_max_ms = lock.main_lock_max_ms;
  x.audio_callbacks = cb.callbacks;
  // The audio counters are in microseconds: 2500 becomes 2.5 ms.
  x.callback_ms = (double)cb.time_us / 1000.0;
  x.callback_lock_ms = (double)cb.lock_us / 1000.0;
  x.starved_blocks = cb.starved;
  // The slice totals keep running, so the line shows the difference from the value stored with the
  // previous line.
  x.slices = (unsigned long long)(bwk_total_slices - log->last_slices);
  x.dsp_slices = (unsigned long long)(bwk_dsp_slices - log->last_dsp_slices);
  x.decomp_slices = (unsigned long long)(bwk_decomp_slices - log->last_decomp_slices);
  x.mode = g_ram[0x2E];
  x.state = g_ram[0x36];
  char line[1024];
  perf_format_line(line, sizeof(line), &log->window, now_ms - log->last_line_ms, x);
  fputs(line, log->file);
  // Flushed line by line, so what has been measured is not lost in the buffer if the program ends
  // abruptly.
  fflush(log->file);
  log->last_slices = bwk_total_slices;
  log->last_dsp_slices = bwk_dsp_slices;
  log->last_decomp_slices = bwk_decomp_slices;
  log->last_line_ms = now_ms;
  memset(&log->window, 0, sizeof(log->window));
}

// Runs frames until a quit, a stop request or the frame limit. A quit seen at the start of a frame
// does not cut it off: the frame is run, shown and measured, and the loop ends after it.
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
      // The time from one frame's start to the next. A negative last start means there was none
      // yet, and the gap stays 0.
      if (g->perf.last_start_ms >= 0) gap = t_start - g->perf.last_start_ms;
      g->perf.last_start_ms = t_start;
    }
    ingame_diag_frame(frame);
    bool quit = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      // Hotkeys and open menus first; a hotkey's key does nothing else.
      if (ingame_event(&g->ingame, ev)) continue;
      // The call comes before || quit, so the rest of the queue is handled even after a quit
      // event.
      quit = handle_event(&g->window, ev) || quit;
    }
    quit = quit || g->ingame.quit || RtlStopRequested();

    // Two input words for the same frame: the game's includes the keyboard, while the menus get
    // one without it. Both take in the diagnostic script.
    const uint32_t pad = input_build_word(ingame_keyboard_state(), &g->script, frame);
    const uint32_t menu_pad = input_build_word_without_keyboard(&g->script, frame);
    const double t_run = g->perf_on ? counter_ms() : 0;
    ingame_run(&g->ingame, pad, menu_pad);
    const double t_upload = g->perf_on ? counter_ms() : 0;
    ingame_draw(&g->ingame);
    const double t_present = g->perf_on ? counter_ms() : 0;
    desktop_window_present(&g->window);
    ingame_presented(&g->ingame);
    const double t_wait = g->perf_on ? counter_ms() : 0;
    pacing_wait(&pacer, pacing_system_clock());

    // Taken before the count goes down, so it is true during the last frame. With a limit of 90,
    // one line comes after 60 frames and this forces a second for the remaining 30.
    const bool last_limited = g->frame_limit > 0 && frames_left == 1;
    if (g->perf_on) {
      const double t_end = counter_ms();
      // In order: running, drawing, presenting, waiting, the whole frame, and the gap since the
      // previous start.
      PerfFrame f{t_upload - t_run, t_present - t_upload, t_wait - t_present, t_end - t_wait, t_end - t_start, gap};
      perf_account(&g->perf.window, f);
      if (g->perf.window.frames >= 60 || last_limited) write_perf_line(g, t_end);
    }
    if (g->frame_limit > 0 && --frames_left == 0) break;
    // Asked again because poll_window_close or a signal may have requested the stop while the
    // frame ran.
    if (quit || RtlStopRequested()) break;
  }
}

// Reads the BWK_ variables; one that is unset leaves its feature off or at its default. A script
// that does not parse goes to the die hook, and ok tells the caller to stop if that returns.
void read_diagnostic_switches(GameSession *g, const DesktopHooks *hooks, bool *ok) {
  *ok = true;
  const char *script = getenv("BWK_DIAG_SCRIPT");
  if (script && script[0]) {
    // The parser returns null on success, else the text of the error.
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
    // text is null when the variable is unset, and the parser is called all the same.
    if (const char *error = diag_timed_parse(text, script)) {
      hooks_die(hooks, error);
      *ok = false;
      return;
    }
  }
  const char *frames = getenv("BWK_DIAG_FRAMES");
  // strtoll gives 0 for text without leading digits, and negative numbers are dropped below: "120"
  // limits the run to 120 frames, while "abc", "0" and "-5" mean no limit.
  long long n = frames ? strtoll(frames, nullptr, 10) : 0;
  g->frame_limit = n > 0 ? n : 0;
}

// Takes things down in dependency order. The audio device closes before the lock is destroyed and
// the block freed, as its callback uses the lock. The stop poll is unhooked before SDL_Quit, since
// it calls into SDL. The performance log closes last, because the window was given its file.
void shutdown(GameSession *g) {
  printf("[Game] Quitting cleanly...\n");
  fflush(stdout);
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

// Needs desktop_game_load to have succeeded. Starts SDL, reads the diagnostic switches, creates
// the lock and the window, then runs the loop and the shutdown. Returns 0 after a normal end and 1
// when a step failed and the die hook returned.
int desktop_game_run(const DesktopHooks *hooks) {
  static GameSession g;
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
  // Has to precede the window, which is given the log file and the audio mode read here.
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
  ingame_begin(&g.ingame, &g.window, g.audio_mode, s_playing);
  ingame_diag_begin(&g.keys, &g.pad);

  // Picks up controllers already connected; later ones arrive as events in handle_event.
  refresh_controller_bindings();
  main_loop(&g);
  shutdown(&g);
  return 0;
}

// The program's exit status is the start-up's when nothing is played, else the game's. The timer
// period begun here is ended in shutdown.
int desktop_main(int argc, char **argv) {
  plat_timer_period_begin(1);
  quellforge_file_picker_set_handler(launcher_files_host_dialog);
  const DesktopHooks *hooks = desktop_default_hooks();
  static DesktopStartup startup;
  desktop_startup(argc, argv, hooks, &startup);
  if (!startup.play) {
    // The display check may still hold its connection; when a game is played, desktop_game_run
    // releases it once its own SDL start has taken over.
    desktop_display_release();
    return startup.status;
  }
  if (!desktop_game_load(startup.path, startup.remember, hooks)) return 1;
  return desktop_game_run(hooks);
}
