// The launcher's entry call: shows the launcher window, lets the player
// choose the ROM and edit settings, and reports what the player chose.
#pragma once
#include <cstddef>

#include "launcher/model/launcher_host_descriptor.h"

struct HostSettings;

// Results of korvex_launcher_run_window.
enum : int {
  kLauncherPlay = 0,        // out_path holds the path to play
  kLauncherQuit = 1,        // the player quit or closed the window
  kLauncherNoWindow = 2,    // the window cannot be opened, or the picker self-test ran (nothing changed)
  kLauncherRelaunch = 3,    // a relaunch was requested; out_path as for play
};

// title: window title (null = "Launcher"). settings: read and written (may be
// null). descriptor: read only (may be null). exe_folder: not read by the
// launcher. rom_guess: the proposed media path (may be null or empty).
// out_path is written only when it is given and out_path_size is not 0.
int korvex_launcher_run_window(const char *title, HostSettings *settings, const LauncherHostDescriptor *descriptor,
                               const char *exe_folder, const char *rom_guess, char *out_path, size_t out_path_size);

// The executable a relaunch should start (after a call that returned 3): 1
// with the path copied, 0 when there is none or no buffer.
int korvex_launcher_relaunch_exe(char *buf, size_t size);

// Non-zero keeps SDL initialised when the launcher window closes.
void korvex_launcher_set_preserve_sdl(int preserve);

// Every launcher unit's state back as the process starts with it (each
// unit's reset is called from here): the model's services, the binding
// stores, the window and its input, the pictures, the colour emoji, the
// netplay and mod pages, the frame loop and the pages. Never while the
// launcher runs. The colour-emoji renderer, tried once a process, stays as
// it was found.
void korvex_launcher_reset();
