/*
 * Shows an open, save or folder dialog and puts the answer in the caller's buffer. The pickers
 * turn patterns into Filter records and pass them to show_dialog, which uses the platform's dialog
 * if there is one and otherwise runs zenity or kdialog and reads its output. The sole shared state
 * is the start folder in s_files, which must be set before the dialog opens and which the zenity
 * and kdialog route does not use. Results keep a cancelled dialog apart from an unavailable one,
 * so a caller knows when to fall back.
 */
#include "launcher/model/launcher_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr const char kWrongType[] =
    "That file type is not allowed for this picker.\nPlease choose a file matching the filter (for PlayStation "
    "discs, select the .cue sheet).";

enum class Tool { kNone, kZenity, kKdialog };

// The path is empty exactly when tool is kNone.
struct DialogProgram {
  Tool tool = Tool::kNone;
  std::string path;
};

bool executable_file(const std::string &path) { return plat_is_executable_file(path.c_str()); }

// The program's absolute path from PATH. Empty and relative PATH entries
// (the working directory) are not searched.
std::string find_on_path(const char *name) {
  const char *path = getenv("PATH");
  if (!path) return "";
  std::string all(path);
  size_t start = 0;
  // The bound includes the size itself, and the step past the last entry ends the loop. For
  // "/usr/bin:/bin", 13 characters, the entries start at 0 and 9; start then becomes 14.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string dir = all.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + name;
      if (executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// zenity wins when both are installed. The search is repeated on each call, so a program installed
// meanwhile is found.
DialogProgram find_program() {
  DialogProgram p;
  p.path = find_on_path("zenity");
  if (!p.path.empty()) {
    p.tool = Tool::kZenity;
    return p;
  }
  p.path = find_on_path("kdialog");
  if (!p.path.empty()) p.tool = Tool::kKdialog;
  return p;
}

enum class RunResult { kAnswered, kCancelled, kFailed };

// Runs the program with the argument vector (no shell) and collects what it
// prints on standard output.
RunResult run_program(const std::string &program, const std::vector<std::string> &args, std::string *out) {
  std::vector<const char *> argv;
  // The program comes first and a null ends the list, as exec-style calls expect. The pointers
  // borrow from program and args, which must stay unchanged until the run ends.
  argv.push_back(program.c_str());
  for (const std::string &a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int status = 0;
  const bool ended = plat_run_capture(
      program.c_str(), argv.data(),
      [](void *ctx, const char *data, size_t n) {
        std::string *text = static_cast<std::string *>(ctx);
        // The size is tested before appending, so the text may pass the limit by part of a chunk:
        // at 65535 bytes a 4096-byte chunk still goes in whole, giving 69631. Later output is
        // dropped.
        if (text->size() < 65536) text->append(data, n);
      },
      out, &status);
  if (!ended) return RunResult::kFailed;
  if (status == 0) return RunResult::kAnswered;
  // Both programs exit with 1 when the user cancels; other non-zero codes count as a failure to
  // show the dialog.
  return status == 1 ? RunResult::kCancelled : RunResult::kFailed;
}

// A filter's description as the dialogs take it ("|" separates fields there).
std::string clean_description(const char *text) {
  // Line breaks are replaced too, because kdialog separates whole filters with them. "Saves|old"
  // becomes "Saves/old", and null becomes an empty text.
  std::string s = text ? text : "";
  for (char &c : s)
    if (c == '|' || c == '\n' || c == '\r') c = '/';
  return s;
}

// One entry of the dialog's file-type list. It may end up without patterns, and is then left out
// when the dialog is built.
struct Filter {
  std::string description;
  std::vector<std::string> patterns;
};

void add_pattern(Filter *f, const std::string &p) {
  // These characters separate patterns, fields or filters in the dialogs' syntax, so a pattern
  // holding one would be split. "*.cue" is kept, "my game.*" is dropped.
  if (p.empty() || p.find_first_of(" |\n\r") != std::string::npos) return;
  f->patterns.push_back(p);
}

enum class Mode { kOpen, kSave, kFolder };

// Each element reaches the program as one argument, so titles and patterns need no quoting. title
// must not be null; the pickers ensure that with title_or.
std::vector<std::string> dialog_args(Tool tool, Mode mode, const char *title, const std::vector<Filter> &filters) {
  std::vector<std::string> a;
  if (tool == Tool::kZenity) {
    a.push_back("--file-selection");
    if (mode == Mode::kSave) {
      a.push_back("--save");
      a.push_back("--confirm-overwrite");
    }
    if (mode == Mode::kFolder) a.push_back("--directory");
    a.push_back(std::string("--title=") + title);
    if (mode != Mode::kFolder) {
      for (const Filter &f : filters) {
        if (f.patterns.empty()) continue;
        std::string arg = "--file-filter=";
        if (!f.description.empty()) arg += f.description + " | ";
        // A filter "Discs" with two patterns becomes "--file-filter=Discs | *.cue *.chd".
        for (size_t i = 0; i < f.patterns.size(); i++) arg += (i ? " " : "") + f.patterns[i];
        a.push_back(arg);
      }
    }
    return a;
  }
  a.push_back("--title");
  a.push_back(title);
  a.push_back(mode == Mode::kOpen ? "--getopenfilename" : (mode == Mode::kSave ? "--getsavefilename"
                                                                               : "--getexistingdirectory"));
  // kdialog expects the start folder in this position. Without the empty placeholder it would take
  // the filter for the folder.
  a.push_back("");
  if (mode != Mode::kFolder) {
    std::string filter_arg;
    for (const Filter &f : filters) {
      if (f.patterns.empty()) continue;
      // kdialog takes all filters in a single argument, one per line, with the patterns before the
      // description: "*.cue *.chd|Discs".
      if (!filter_arg.empty()) filter_arg += "\n";
      for (size_t i = 0; i < f.patterns.size(); i++) filter_arg += (i ? " " : "") + f.patterns[i];
      if (!f.description.empty()) filter_arg += "|" + f.description;
    }
    if (!filter_arg.empty()) a.push_back(filter_arg);
  }
  return a;
}

// Tries the platform's box, then a dialog program, and prints to standard error when there is
// neither.
void warn_box(const char *title, const char *text) {
  if (plat_warning_box(title, text)) return;
  const DialogProgram p = find_program();
  std::string ignored;
  if (p.tool == Tool::kZenity) {
    // Without --no-markup zenity would parse the text as markup and misread characters such as "&"
    // and "<".
    run_program(p.path, {"--warning", "--no-markup", std::string("--title=") + title, std::string("--text=") + text},
                &ignored);
  } else if (p.tool == Tool::kKdialog) {
    run_program(p.path, {"--title", title, "--sorry", text}, &ignored);
  } else {
    fprintf(stderr, "[picker] %s\n", text);
  }
}

// The dialogs' state, put back by launcher_files_set_dialog_start(null). A
// snapshot holds none of it: host-side.
struct LauncherFilesState {
  std::string dialog_folder;  // where the next system dialog opens; empty: the system's choice
};
LauncherFilesState s_files;

// The system's own dialog (Windows).
int show_system_dialog(Mode mode, const char *title, const std::vector<Filter> &filters, char *buf, size_t size) {
  // Sized once up front, because types keeps pointers into these inner lists, and those point into
  // filters. None of them may change before the dialog returns.
  std::vector<std::vector<const char *>> patterns(filters.size());
  std::vector<PlatDialogFilter> types;
  for (size_t i = 0; i < filters.size(); i++) {
    if (filters[i].patterns.empty()) continue;
    for (const std::string &p : filters[i].patterns) patterns[i].push_back(p.c_str());
    types.push_back({filters[i].description.c_str(), patterns[i].data(), (int)patterns[i].size()});
  }
  const PlatDialogMode m =
      mode == Mode::kOpen ? PlatDialogMode::kOpen : (mode == Mode::kSave ? PlatDialogMode::kSave : PlatDialogMode::kFolder);
  const int r =
      plat_file_dialog_in(m, title, s_files.dialog_folder.c_str(), types.data(), (int)types.size(), buf, size);
  // Results other than chosen and cancelled become unavailable, which tells the caller to use
  // another browser.
  if (r == kPlatDialogChosen) return kPickChosen;
  return r == kPlatDialogCancelled ? kPickCancelled : kPickUnavailable;
}

// Shows one dialog; kPickChosen with the answer (cut to the buffer).
int show_dialog(Mode mode, const char *title, const std::vector<Filter> &filters, char *buf, size_t size) {
  if (!buf || size == 0) return kPickBadBuffer;
  // Emptied before anything can fail, so the early returns below leave a valid empty text.
  buf[0] = 0;
  // The platform's dialog is final: if it fails, zenity and kdialog are not tried.
  if (plat_file_dialog_available()) return show_system_dialog(mode, title, filters, buf, size);
  const DialogProgram p = find_program();
  if (p.tool == Tool::kNone) return kPickUnavailable;
  std::string answer;
  const RunResult r = run_program(p.path, dialog_args(p.tool, mode, title, filters), &answer);
  if (r == RunResult::kFailed) return kPickUnavailable;
  if (r == RunResult::kCancelled) return kPickCancelled;
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  // Trailing line ends are already gone, so one found here starts a further line: "/a\n/b\n" gives
  // "/a".
  const size_t nl = answer.find('\n');
  if (nl != std::string::npos) answer.resize(nl);  // one selection only
  if (answer.empty()) return kPickCancelled;
  snprintf(buf, size, "%s", answer.c_str());
  return kPickChosen;
}

// No patterns means no filter at all, so the dialog is unrestricted. Otherwise all patterns share
// one filter, and null entries are skipped.
std::vector<Filter> pattern_filters(const char *const *patterns, int count, const char *description) {
  std::vector<Filter> filters;
  if (!patterns || count <= 0) return filters;
  Filter f;
  f.description = clean_description(description);
  for (int i = 0; i < count; i++)
    if (patterns[i]) add_pattern(&f, patterns[i]);
  filters.push_back(f);
  return filters;
}

// Folds ASCII letters only, so the result does not depend on the locale; other bytes must match
// exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool equal_ci(const char *a, const char *b) {
  for (;; a++, b++) {
    if (lower(*a) != lower(*b)) return false;
    if (!*a) return true;
  }
}

// The chosen file matches one of the patterns.
bool pattern_accepts(const char *path, const char *const *patterns, int count) {
  const char *slash = strrchr(path, '/');
  const char *back = strrchr(path, '\\');
  const char *sep = slash > back ? slash : back;
  const char *name = sep ? sep + 1 : path;
  // Searched in the name, not the path, so the dot in "disc.v2/game" is not taken for an
  // extension. Only the last one counts: "a.tar.gz" gives ".gz".
  const char *ext = strrchr(name, '.');
  for (int i = 0; i < count; i++) {
    const char *p = patterns[i];
    if (!p || !*p) continue;
    if (strcmp(p, "*") == 0 || strcmp(p, "*.*") == 0) return true;
    // p + 1 skips the star but keeps the dot, as ext does: "*.cue" accepts "Game.CUE" by comparing
    // ".CUE" with ".cue". A name without a dot can only pass through the catch-all patterns above.
    if (p[0] == '*' && p[1] == '.' && p[2] && ext && equal_ci(ext, p + 1)) return true;
  }
  return false;
}

// Only null gets the fallback; an empty title is passed on as it is.
const char *title_or(const char *title, const char *fallback) { return title ? title : fallback; }

}  // namespace

void launcher_files_set_dialog_start(const char *path) {
  // Cleared first, so each early return below leaves the choice of folder to the system.
  s_files.dialog_folder.clear();
  if (!path || !*path) return;
  const PlatFileKind kind = plat_file_kind(path);
  std::string p = path;
  if (kind == PlatFileKind::kRegular) {
    const size_t cut = p.find_last_of("/\\");
    if (cut == std::string::npos) return;
    // Keeps the separator: "/games/disc.cue" gives "/games/", and a file in the root gives "/"
    // instead of an empty text, which would mean no folder.
    p.resize(cut + 1);
  } else if (kind == PlatFileKind::kMissing) {
    return;
  }
  s_files.dialog_folder = p;
}

int launcher_try_pick_file(const char *title, const char *const *patterns, int pattern_count,
                           const char *filter_description, char *buf, size_t size) {
  const char *t = title_or(title, "Select file");
  const int r = show_dialog(Mode::kOpen, t, pattern_filters(patterns, pattern_count, filter_description), buf, size);
  if (r != kPickChosen || !patterns || pattern_count <= 0) return r;
  // A dialog's filter narrows what is listed, but a typed name can get past it, so the answer is
  // checked again here.
  if (pattern_accepts(buf, patterns, pattern_count)) return kPickChosen;
  warn_box((title && *title) ? title : "Select file", kWrongType);
  buf[0] = 0;
  return kPickCancelled;
}

// Folds cancelled, unavailable and a bad buffer into false. Call launcher_try_pick_file to tell
// them apart.
bool launcher_pick_file(const char *title, const char *const *patterns, int pattern_count,
                        const char *filter_description, char *buf, size_t size) {
  return launcher_try_pick_file(title, patterns, pattern_count, filter_description, buf, size) == kPickChosen;
}

int launcher_try_pick_folder(const char *title, char *buf, size_t size) {
  return show_dialog(Mode::kFolder, title_or(title, "Select folder"), {}, buf, size);
}

bool launcher_pick_folder(const char *title, char *buf, size_t size) {
  return launcher_try_pick_folder(title, buf, size) == kPickChosen;
}

// Unlike in launcher_try_pick_file, the answer is not checked against the patterns; a caller that
// needs a certain extension has to test for it.
int launcher_try_pick_save_file(const char *title, const char *const *patterns, int pattern_count,
                                const char *filter_description, char *buf, size_t size) {
  return show_dialog(Mode::kSave, title_or(title, "Save file"),
                     pattern_filters(patterns, pattern_count, filter_description), buf, size);
}

bool launcher_pick_save_file(const char *title, const char *const *patterns, int pattern_count,
                             const char *filter_description, char *buf, size_t size) {
  return launcher_try_pick_save_file(title, patterns, pattern_count, filter_description, buf, size) == kPickChosen;
}

// Passes no patterns, so any file can be chosen and judging it is left to the caller.
bool launcher_pick_rom(char *buf, size_t size) {
  return launcher_pick_file("Select game file", nullptr, 0, nullptr, buf, size);
}

bool launcher_native_file_picker_available() { return plat_file_dialog_available() || find_program().tool != Tool::kNone; }

// Opens a real dialog and waits for the user. Unset, empty, "0" and lower-case "false" leave it
// off; other values turn it on.
int launcher_file_picker_selftest() {
  const char *v = getenv("KORVEX_UI_PICKER_SELFTEST");
  if (!v || !*v || strcmp(v, "0") == 0 || strcmp(v, "false") == 0) return 0;
  const bool available = launcher_native_file_picker_available();
  printf("[picker-selftest] native_available=%d\n", available ? 1 : 0);
  char path[4096];
  const bool chosen = launcher_pick_rom(path, sizeof(path));
  printf("[picker-selftest] result=%d path=[%s]\n", chosen ? 1 : 0, chosen ? path : "");
  printf("[picker-selftest] builtin_fallback=%s\n", available ? "no" : "yes");
  fflush(stdout);
  return 1;
}

FilePickResult launcher_files_host_dialog(const FilePickRequest *request, char *out, size_t out_size) {
  // Bad arguments count as cancelled, not unavailable, so they do not send the caller to a
  // fallback.
  if (!request || !out || out_size == 0) return kFilePickCancelled;
  std::vector<Filter> filters;
  for (int i = 0; i < request->filter_count && request->filters; i++) {
    Filter f;
    f.description = clean_description(request->filters[i].description);
    std::string all = request->filters[i].patterns ? request->filters[i].patterns : "";
    size_t start = 0;
    // Splits at semicolons: "*.sfc;*.smc" gives two patterns. Empty pieces, as after a trailing
    // semicolon, are dropped by add_pattern.
    while (start <= all.size()) {
      size_t end = all.find(';', start);
      if (end == std::string::npos) end = all.size();
      add_pattern(&f, all.substr(start, end - start));
      start = end + 1;
    }
    filters.push_back(f);
  }
  const int r = show_dialog(Mode::kOpen, title_or(request->title, "Select file"), filters, out, out_size);
  if (r == kPickChosen) return kFilePickChosen;
  // The buffer was checked above, so kPickBadBuffer cannot arrive here and what remains is
  // kPickUnavailable.
  return r == kPickCancelled ? kFilePickCancelled : kFilePickUnavailable;
}
