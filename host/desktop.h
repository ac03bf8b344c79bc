// The desktop program: start-up (settings, the choice between playing at
// once and showing the launcher, the launcher call and the settings
// write-back), game start (key bindings, ROM, console), and the game loop
// with its window, input, pacing and audio device.
//
// host/desktop_startup.cpp defines the start-up, the command line, the
// launcher's descriptor and desktop_main; host/desktop_game.cpp the game's
// start, loop and end, the event drain and the frame buffer.
//
// The collaborators start-up talks to are reached through DesktopHooks, so
// that tests can run the decisions with a fake launcher, a fake console and
// a Die that does not end the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "launcher/model/launcher_host_descriptor.h"

struct HostSettings;
struct RomDigestExpectation;
struct Snes;

// ---- Start-up and the whole program (desktop_startup.cpp) ----

struct DesktopHooks {
  // korvex_launcher_run_window.
  int (*run_launcher)(const char *title, HostSettings *settings, const LauncherHostDescriptor *descriptor,
                      const char *exe_folder, const char *rom_guess, char *out_path, size_t out_path_size);
  // load_and_verify_rom.
  uint8_t *(*verify_rom)(const char *path, uint64_t *size_out, char *err, size_t err_size);
  // The digests the launcher is given and the ROM error text shows.
  const RomDigestExpectation *(*expected_digests)();
  // SnesInit.
  Snes *(*console_init)(uint8_t *rom, int32_t size);
  // Die; must not return (callers stop if it does).
  void (*die)(const char *message);
  // Whether a window can be shown (desktop_display_available); null: taken
  // as yes.
  bool (*display_available)(char *why, size_t why_size);
};

// The real collaborators.
const DesktopHooks *desktop_default_hooks();

// What start-up decided.
struct DesktopStartup {
  bool play;           // start the game with path
  bool remember;       // the launcher chose path: remember it once it verifies
  int status;          // exit status when not playing
  char path[1024];
};

// The command line: "--launcher", "--help" or "-h", and the ROM (the first
// argument not beginning with "-"); further arguments that do not begin
// with "-" are ignored.
struct DesktopCommandLine {
  bool launcher;
  bool help;
  const char *rom;            // null when none is given
  const char *unknown_option; // the first other argument beginning with "-" (and longer than "-")
  const char *second_rom;     // a further argument not beginning with "-": refused, one ROM at a time
};
DesktopCommandLine desktop_parse_command_line(int argc, char **argv);
// The usage text "--help" prints on standard output, the testing switches
// included.
std::string desktop_usage_text(const char *program);
void desktop_print_usage(FILE *out, const char *program);
// What a message box says to a player who started the program with a
// command line it refuses: `what` (the refusal, one sentence), then the
// player's usage in paragraphs the box breaks to its width (no columns, no
// testing switches).
std::string desktop_usage_box_text(const char *program, const std::string &what);

// Start-up after the timer request: the command line ("--help" prints the
// usage and ends with status 0, an unknown option or a second ROM path is
// refused in one line with status 2), the display (none: one line and status 1), the ROM path,
// the working directory beside the executable (or the settings in the
// working directory when that folder is read-only), leftovers of cut writes
// removed, the banner, the settings, and the decision (direct start,
// remembered ROM under Skip Launcher, or the launcher followed by the
// settings write-back). A launcher that cannot open its window ends the
// start with status 1: its own message says why.
void desktop_startup(int argc, char **argv, const DesktopHooks *hooks, DesktopStartup *out);

// The whole program.
int desktop_main(int argc, char **argv);
// Start-up's own state back as the program starts with it: no decision,
// no settings folder for the launcher.
void desktop_startup_reset();
// Every desktop unit's state back as the program starts with it (each
// unit's reset is called from here): the in-game program and its tools,
// the scripted input, the game and start-up, the controllers, the audio
// output, the window, the key bindings, the settings, the paths, the file
// dialog and the launcher's units. Never while the game or the launcher
// runs.
void desktop_reset();

// The launcher's view of the console this program is built for, from the
// build's platform word (matched without regard to ASCII case).
struct DesktopConsoleRow {
  const char *console_name;  // null for an unknown word
  const char *console_id;    // null for the SNES
  const char *media_label;
};
DesktopConsoleRow desktop_console_row(const char *platform_word);

// The descriptor start-up hands to the launcher (cleared, then filled).
void desktop_fill_descriptor(LauncherHostDescriptor *d, const RomDigestExpectation *expected);

// ---- The game: start, loop and end (desktop_game.cpp) ----

// Game start up to the console: key bindings, the ROM verified and loaded
// again (and, with remember, written to rom.cfg once it verified), the game
// registered and the console initialised on it, then the save root beside
// the settings and the battery RAM from its file. A ROM that fails, a
// console that fails and a board without the DSP-1 end in Die. Returns true
// when the console is ready.
bool desktop_game_load(const char *path, bool remember, const DesktopHooks *hooks);

// The rest of game start (SDL, diagnostic switches, audio lock, window,
// drawing target, audio device, controllers), the game loop and shutdown
// (which stores the battery RAM when it changed). Returns the exit status.
int desktop_game_run(const DesktopHooks *hooks);
// Back to the state the program starts with: no ROM being played, no
// session, the picture black (between runs of the game, never during one).
void desktop_game_reset();

// The frame buffer the PPU draws into: 256 rows of 1024 bytes.
extern uint8_t fb_pixels[256 * 1024];
