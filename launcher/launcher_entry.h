// The launcher's entry call: shows the launcher window, lets the player
// choose the ROM and edit settings, and reports what the player chose.
#pragma once
#include <cstddef>

#include "launcher/launcher_host_descriptor.h"

struct HostSettings;

// Results of korvex_launcher_run_window.
enum : int {
  kLauncherPlay = 0,        // out_path holds the path to play
  kLauncherQuit = 1,        // the player quit or closed the window
  kLauncherNoWindow = 2,    // the window cannot be opened (nothing changed)
  kLauncherRelaunch = 3,    // a relaunch was requested; out_path as for play
};

// title: window title (null = "Launcher"). settings: edited in place (may be
// null). descriptor: may be null. exe_folder: not read by the launcher.
// rom_guess: the proposed media path (may be null or empty). out_path is
// written only when it is given and out_path_size is not 0.
int korvex_launcher_run_window(const char *title, HostSettings *settings, const LauncherHostDescriptor *descriptor,
                               const char *exe_folder, const char *rom_guess, char *out_path, size_t out_path_size);
