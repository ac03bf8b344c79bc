// File pickers: the desktop's open-file, save-file and select-folder dialogs
// (the system's own where it has them, on Windows; elsewhere zenity or
// kdialog, whichever is on PATH, run directly without a shell), with
// caller-owned result buffers and a check of the chosen file against the
// picker's patterns. Without a dialog the user interface uses its built-in
// browser instead.
#pragma once
#include <cstddef>

#include "services/file_picker.h"

// Results of the launcher_try_ pickers.
enum : int {
  kPickUnavailable = -2,  // no desktop dialog, or it could not run
  kPickBadBuffer = -1,
  kPickCancelled = 0,  // also a file the patterns refuse
  kPickChosen = 1,
};

int launcher_try_pick_file(const char *title, const char *const *patterns, int pattern_count,
                           const char *filter_description, char *buf, size_t size);
bool launcher_pick_file(const char *title, const char *const *patterns, int pattern_count,
                        const char *filter_description, char *buf, size_t size);
int launcher_try_pick_folder(const char *title, char *buf, size_t size);
bool launcher_pick_folder(const char *title, char *buf, size_t size);
int launcher_try_pick_save_file(const char *title, const char *const *patterns, int pattern_count,
                                const char *filter_description, char *buf, size_t size);
bool launcher_pick_save_file(const char *title, const char *const *patterns, int pattern_count,
                             const char *filter_description, char *buf, size_t size);
bool launcher_pick_rom(char *buf, size_t size);
// Where the system's own dialogs (Windows) open until this is called again:
// the folder of path when it names a file, path itself when it names a
// folder; null, empty or a path that is not there: the system's choice
// (null: the state the process starts with).
void launcher_files_set_dialog_start(const char *path);
// True when the system has dialogs of its own, or zenity or kdialog is on
// PATH.
bool launcher_native_file_picker_available();
// Runs the picker self-test when KORVEX_UI_PICKER_SELFTEST asks for it; 1
// when it ran.
int launcher_file_picker_selftest();

// Start-up's open-file dialog (host/file_picker.h) through the same desktop
// dialogs; install it with quellforge_file_picker_set_handler.
FilePickResult launcher_files_host_dialog(const FilePickRequest *request, char *out, size_t out_size);
