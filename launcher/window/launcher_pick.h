// File and folder requests of the launcher's pages: one PickRequest per
// choice, run by ui_pick through the desktop's dialog, or through the
// built-in browser when no desktop dialog can run. The completion gets the
// chosen path, or null on cancel, on the main thread.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

struct PickRequest {
  int mode = 0;  // 0 open a file, 1 save a file, 2 choose a folder
  std::string title;  // empty: the mode's default
  std::vector<std::string> patterns;  // such as "*.sfc"; empty: no filter
  std::string filter_desc;
  std::string start_path;  // where the built-in browser and the system's own dialog start
  bool in_setup = false;   // made by the setup wizard, which hosts the browser
  std::function<void(const char *)> on_done;
};

// The desktop dialog's answer (the completion's argument points here).
extern char g_pick_buf[512];
// Set once a desktop dialog could not run; stays set.
extern bool g_native_picker_failed;

void ui_pick(LauncherModel *model, PickRequest request);
// The built-in browser closed (its completion dropped), no answer kept, the
// desktop dialog to be tried again: the state the process starts with.
void launcher_pick_reset();
void ui_pick_file(LauncherModel *model, const char *title, std::vector<std::string> patterns, const char *filter_desc,
                  std::function<void(const char *)> on_done);
void ui_pick_folder(LauncherModel *model, const char *title, std::function<void(const char *)> on_done);
// A request for game media (no completion); an empty title becomes
// "Select game file", null patterns are skipped.
PickRequest rom_pick_request(LauncherModel *model, const char *title, const char *const *patterns, int count,
                             const char *filter_desc, bool in_setup);
// The same request, selecting the chosen path as the game media.
void request_rom_picker(LauncherModel *model, const char *title, const char *const *patterns, int count,
                        const char *filter_desc, bool in_setup);

// A BIOS image request ("*.bin", "*.rom"; an empty title becomes "Select
// BIOS file"), starting at the current BIOS path; the chosen path goes to
// launcher_model_request_bios_path.
void request_bios_picker(LauncherModel *model, const char *title, bool in_setup);

// The built-in browser: one at a time, its state in g_picker.
struct BuiltinPicker {
  bool open = false;
  bool in_setup = false;
  bool focus_name = false;
  int mode = 0;
  char title[96] = "Select file";
  char folder[1024] = "";
  char name[1024] = "";
  char message[256] = "";
  bool overwrite_armed = false;
  std::string marked_folder;  // the folder row a single click marked
  std::vector<std::string> patterns;
  std::string filter_desc;
  std::function<void(const char *)> on_done;
};
extern BuiltinPicker g_picker;

struct PickerEntry {
  std::string path;
  bool is_dir;
};

void open_builtin_picker(LauncherModel *model, PickRequest request);
void draw_builtin_rom_picker_contents(LauncherModel *model, const LauncherTheme *theme, bool in_popup);
bool builtin_picker_matches(const char *path);
void builtin_picker_finish(const char *path);
// The listing of a folder for a mode, sorted: folders before files and
// hidden entries (names beginning with ".") after all others, each group by
// name. unreadable: set when the folder cannot be listed for a reason other
// than a refused permission.
std::vector<PickerEntry> builtin_picker_list(const char *folder, int mode, bool *unreadable);
// The confirm button's action in the current mode (a message, or finish).
void builtin_picker_confirm(bool in_popup);
// The "Up" button's action.
void builtin_picker_up();
// Shows another folder: the message and the marked row go, and the name
// field follows (the folder's path and a separator when opening a file, the
// bare file name when saving).
void builtin_picker_enter_folder(const std::string &folder);
// A listed row activated: a folder opens, a file is chosen (as the confirm
// button would with its path). A single mouse click only marks the row (a
// file's path goes to the name field); a double click or the keyboard
// activates it.
void builtin_picker_row(const PickerEntry &entry, bool activate, bool in_popup);
