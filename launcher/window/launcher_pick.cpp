/*
 * Asks the player for a file or a folder and hands the path, or null on cancel, to the request's
 * completion. The wrappers fill a PickRequest and pass it to ui_pick, which tries the desktop's
 * dialog and then answers before it returns. Failing that, open_builtin_picker loads the request
 * into g_picker and the answer comes from a later frame. The draw function lists the folder anew
 * on each full pass, sends row clicks to builtin_picker_row and ends in builtin_picker_finish by
 * way of confirm or cancel. As g_picker holds one request, opening another drops the earlier
 * completion.
 */
#include "launcher/window/launcher_pick.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_files.h"
#include "launcher/model/launcher_media.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_page_kit.h"
#include "launcher/window/launcher_widgets.h"
#include "platform/platform.h"
#include "platform/u8path.h"

namespace fs = std::filesystem;

char g_pick_buf[512];
bool g_native_picker_failed = false;
BuiltinPicker g_picker;

namespace {

// The error_code overload turns a failed lookup, such as a missing file, into false instead of an
// exception. An empty path is refused before the file system is asked.
bool is_regular_file(const std::string &p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(plat_u8path(p), ec);
}

bool is_directory(const std::string &p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(plat_u8path(p), ec);
}

std::string current_dir() {
  std::error_code ec;
  const fs::path p = fs::current_path(ec);
  return ec ? std::string() : plat_path_text(p);
}

// Text longer than the field is cut to size - 1 bytes and still ends in a zero. Taking a
// std::string matters: callers pass g_picker's own buffers back in (the folder field after Enter,
// for one), and the temporary string keeps snprintf from reading the buffer it is writing.
void copy_field(char *dst, size_t size, const std::string &src) { snprintf(dst, size, "%s", src.c_str()); }

// Only A to Z change, so the bytes of a UTF-8 character stay whole; accented capitals therefore
// still differ from their small letters.
std::string lower_ascii(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// Both separators count on every platform: "/roms/a.sfc" gives "a.sfc", a bare "a.sfc" is returned
// as it is, and a path that ends in a separator gives an empty name.
std::string file_name_of(const std::string &path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void close_state() {
  // Dropping the completion without calling it is part of the closed state.
  g_picker = BuiltinPicker{};
}

void say(const char *text) { copy_field(g_picker.message, sizeof(g_picker.message), launcher_i18n_text(text)); }

// An empty result means the executable's path could not be had; is_directory refuses it, so
// open_builtin_picker moves on to its next choice.
std::string program_folder() {
  char exe[1024];
  if (!plat_exe_path(exe, sizeof(exe))) return std::string();
  return plat_path_text(plat_u8path(exe).parent_path());
}

// The picker's own state beside g_pick_buf, g_native_picker_failed and
// g_picker (which the design names), put back by launcher_pick_reset. A
// snapshot holds none of it: host-side.
struct PickState {
  // The name field takes the keyboard with its cursor at the end (no text
  // selected), so that typing adds a file name to the folder shown.
  bool name_cursor_to_end;
};
PickState s_pick;

// Putting the cursor and both selection ends at BufTextLen leaves nothing selected. The flag is
// cleared at once, because the callback would otherwise pull the cursor back to the end on each
// frame while the player edits.
int name_field_callback(ImGuiInputTextCallbackData *data) {
  if (s_pick.name_cursor_to_end) {
    data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
    s_pick.name_cursor_to_end = false;
  }
  return 0;
}

bool is_hidden(const std::string &path) {
  const std::string name = file_name_of(path);
  return !name.empty() && name[0] == '.';
}

}  // namespace

void launcher_pick_reset() {
  close_state();
  g_pick_buf[0] = 0;
  g_native_picker_failed = false;
  s_pick = PickState{};
}

void ui_pick(LauncherModel *model, PickRequest request) {
  if (launcher_native_file_picker_available()) {
    // These pointers lead into request.patterns, so the request has to stay unchanged until the
    // dialog has returned; it is moved from only at the very end, for the built-in browser.
    std::vector<const char *> pats;
    for (const std::string &p : request.patterns) pats.push_back(p.c_str());
    const char *title = request.title.empty() ? nullptr : request.title.c_str();
    const char *desc = request.filter_desc.empty() ? nullptr : request.filter_desc.c_str();
    // The system's dialog opens where the request starts (the current ROM's
    // folder for the game media).
    launcher_files_set_dialog_start(request.start_path.c_str());
    int r;
    if (request.mode == 2)
      r = launcher_try_pick_folder(title, g_pick_buf, sizeof(g_pick_buf));
    else if (request.mode == 1)
      r = launcher_try_pick_save_file(title, pats.data(), (int)pats.size(), desc, g_pick_buf, sizeof(g_pick_buf));
    else
      r = launcher_try_pick_file(title, pats.data(), (int)pats.size(), desc, g_pick_buf, sizeof(g_pick_buf));
    // The start path is a setting outside this call and points into request, so it is taken back
    // before the completion runs or the request goes away.
    launcher_files_set_dialog_start(nullptr);
    // 1 is a choice, with its path in g_pick_buf, and 0 is a cancel, which still reaches the
    // completion as null. Other values mean that the dialog could not run, and the same request
    // then goes to the built-in browser.
    if (r == 1) {
      if (request.on_done) request.on_done(g_pick_buf);
      return;
    }
    if (r == 0) {
      if (request.on_done) request.on_done(nullptr);
      return;
    }
    g_native_picker_failed = true;
  }
  open_builtin_picker(model, std::move(request));
}

void ui_pick_file(LauncherModel *model, const char *title, std::vector<std::string> patterns, const char *filter_desc,
                  std::function<void(const char *)> on_done) {
  PickRequest r;
  r.mode = 0;
  // A std::string must not be built from a null pointer, so null becomes the empty title, which
  // stands for the default.
  r.title = title ? title : "";
  r.patterns = std::move(patterns);
  r.filter_desc = filter_desc ? filter_desc : "";
  r.on_done = std::move(on_done);
  ui_pick(model, std::move(r));
}

void ui_pick_folder(LauncherModel *model, const char *title, std::function<void(const char *)> on_done) {
  PickRequest r;
  r.mode = 2;
  r.title = title ? title : "";
  r.on_done = std::move(on_done);
  ui_pick(model, std::move(r));
}

PickRequest rom_pick_request(LauncherModel *model, const char *title, const char *const *patterns, int count,
                             const char *filter_desc, bool in_setup) {
  PickRequest r;
  r.mode = 0;
  r.title = (title && *title) ? title : "Select game file";
  // A null pattern array or a count of 0 leaves the list empty, and an empty list lets every file
  // name through in builtin_picker_matches.
  for (int i = 0; patterns && i < count; i++)
    if (patterns[i]) r.patterns.emplace_back(patterns[i]);
  r.filter_desc = filter_desc ? filter_desc : "";
  r.in_setup = in_setup;
  // The model's ROM wins over this variable, and either counts only if it names an existing
  // regular file. With neither, start_path stays empty and open_builtin_picker works out a folder
  // by itself.
  const char *hint = getenv("KORVEX_DISC_HINT");
  if (model && is_regular_file(model->rom_path))
    r.start_path = model->rom_path;
  else if (hint && is_regular_file(hint))
    r.start_path = hint;
  return r;
}

void request_rom_picker(LauncherModel *model, const char *title, const char *const *patterns, int count,
                        const char *filter_desc, bool in_setup) {
  PickRequest r = rom_pick_request(model, title, patterns, count, filter_desc, in_setup);
  // The model is captured as a bare pointer. With the built-in browser this runs frames after the
  // function has returned, so the model must outlive the open picker. A cancel arrives as null and
  // leaves the ROM as it was.
  r.on_done = [model](const char *path) {
    if (path) launcher_model_set_rom(model, path);
  };
  ui_pick(model, std::move(r));
}

void request_bios_picker(LauncherModel *model, const char *title, bool in_setup) {
  PickRequest r;
  r.mode = 0;
  // The title is read without a null test, so callers pass at least an empty string.
  r.title = *title ? title : "Select BIOS file";
  r.patterns = {"*.bin", "*.rom"};
  r.filter_desc = "BIOS image (.bin .rom)";
  if (model && model->settings.bios_path[0]) r.start_path = model->settings.bios_path;
  r.in_setup = in_setup;
  r.on_done = [model](const char *path) {
    if (path) launcher_model_request_bios_path(model, path);
  };
  ui_pick(model, std::move(r));
}

void open_builtin_picker(LauncherModel *model, PickRequest request) {
  // Starting from a fresh BuiltinPicker keeps an earlier request's name, message or armed
  // overwrite out of this one. The mode has to be set before builtin_picker_enter_folder is called
  // below, since that function fills the name field by mode.
  close_state();
  g_picker.open = true;
  g_picker.mode = request.mode;
  g_picker.in_setup = request.in_setup;
  g_picker.patterns = std::move(request.patterns);
  g_picker.filter_desc = std::move(request.filter_desc);
  g_picker.on_done = std::move(request.on_done);
  const char *fallback = request.mode == 2 ? "Select folder" : (request.mode == 1 ? "Save file" : "Select file");
  copy_field(g_picker.title, sizeof(g_picker.title), request.title.empty() ? fallback : request.title);

  // The chosen ROM's folder, else the program's own: where the player's
  // files most likely are, rather than the home folder.
  std::string candidate;
  const char *appimage = getenv("KORVEX_APPIMAGE_PATH");
  const std::string program = program_folder();
  // The start path may be a file or a folder. A file is kept as the candidate here and split into
  // file and parent folder further down.
  if (is_regular_file(request.start_path) || is_directory(request.start_path)) {
    candidate = request.start_path;
  } else if (model && is_regular_file(model->rom_path)) {
    candidate = model->rom_path;
  } else if (appimage && is_directory(plat_path_text(plat_u8path(appimage).parent_path()))) {
    candidate = plat_path_text(plat_u8path(appimage).parent_path());
  } else if (is_directory(program)) {
    candidate = program;
  } else if (const char *home = getenv("HOME")) {
    candidate = home;
  } else {
    candidate = current_dir();
  }
  std::string file;
  if (is_regular_file(candidate)) {
    // As the listing spells it, so that its row shows as chosen.
    std::error_code ec;
    // A relative start such as "roms/../roms/a.sfc" in "/home" becomes "/home/roms/a.sfc". The
    // listing builds its paths from the folder shown, and the draw code marks a row only when its
    // path equals the name field byte for byte.
    const fs::path whole = fs::absolute(plat_u8path(candidate), ec);
    file = ec ? candidate : plat_path_text(whole.lexically_normal());
    candidate = plat_path_text(plat_u8path(file).parent_path());
  }
  // The candidate may have come from HOME, which was not checked, so a folder that does not exist
  // is replaced by the working directory.
  if (!is_directory(candidate)) candidate = current_dir();
  builtin_picker_enter_folder(candidate);
  // This has to follow builtin_picker_enter_folder, which has just written the name field itself.
  // Choosing a folder shows no name field, so that mode skips it.
  if (!file.empty() && g_picker.mode != 2) copy_field(g_picker.name, sizeof(g_picker.name), file);
  g_picker.focus_name = true;
}

void builtin_picker_enter_folder(const std::string &folder) {
  copy_field(g_picker.folder, sizeof(g_picker.folder), folder);
  g_picker.message[0] = 0;
  g_picker.marked_folder.clear();
  // A yes to overwriting holds for one target only; in another folder the same file name is
  // another file and has to be asked about again.
  g_picker.overwrite_armed = false;
  if (g_picker.mode == 0) {
    std::string shown = folder;
    // With "/roms" the field reads "/roms/", so a typed "a.sfc" makes a whole path. A folder that
    // already ends in a separator, such as "/", gets no second one.
    if (!shown.empty() && shown.back() != '/' && shown.back() != '\\') shown += (char)fs::path::preferred_separator;
    copy_field(g_picker.name, sizeof(g_picker.name), shown);
  } else if (g_picker.mode == 1) {
    // The typed name survives the change of folder, but a path taken from a clicked row loses its
    // old folder: "/a/save.dat" becomes "save.dat" and is then joined to the new folder.
    copy_field(g_picker.name, sizeof(g_picker.name), file_name_of(g_picker.name));
  }
}

// Activating a file first writes its path to the name field and then confirms, so it passes the
// same checks as the button. After that call the picker may be closed and g_picker empty.
void builtin_picker_row(const PickerEntry &entry, bool activate, bool in_popup) {
  if (entry.is_dir) {
    if (activate)
      builtin_picker_enter_folder(entry.path);
    else
      g_picker.marked_folder = entry.path;
    return;
  }
  copy_field(g_picker.name, sizeof(g_picker.name), entry.path);
  g_picker.message[0] = 0;
  g_picker.marked_folder.clear();
  g_picker.overwrite_armed = false;
  if (activate) builtin_picker_confirm(in_popup);
}

// Compares the bare file name without regard to ASCII case. A leading "*" means "ends with":
// "*.sfc" takes "Game.SFC" because its last four characters match ".sfc". A star elsewhere has no
// special meaning, and a pattern without one must equal the whole name.
bool builtin_picker_matches(const char *path) {
  if (g_picker.patterns.empty()) return true;
  const std::string name = lower_ascii(file_name_of(path ? path : ""));
  for (const std::string &raw : g_picker.patterns) {
    const std::string p = lower_ascii(raw);
    if (p.empty() || p == "*" || p == "*.*" || p == name) return true;
    if (p[0] == '*') {
      const std::string tail = p.substr(1);
      if (name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) return true;
    }
  }
  return false;
}

void builtin_picker_finish(const char *path) {
  // The completion is taken out before close_state wipes it, and it runs last, when the picker is
  // already closed. It may therefore open a new picker without having that one wiped on return.
  std::function<void(const char *)> done = std::move(g_picker.on_done);
  const std::string copy = path ? path : "";  // the path may point into g_picker
  close_state();
  if (done) done(path ? copy.c_str() : nullptr);
}

std::vector<PickerEntry> builtin_picker_list(const char *folder, int mode, bool *unreadable) {
  std::vector<PickerEntry> out;
  if (unreadable) *unreadable = false;
  std::error_code ec;
  fs::directory_iterator it(folder ? plat_u8path(folder) : fs::path(), ec);
  if (ec) {
    // A refused permission leaves the flag false, so the browser shows an empty list without a
    // message.
    if (unreadable && ec != std::errc::permission_denied) *unreadable = true;
    return out;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry &e = *it;
    std::error_code sec;
    // symlink_status does not follow links, so plain files and folders are settled by their own
    // type. Links and unclear types are looked up again through status, which follows them; a link
    // whose target is gone is left out, and a link to a folder is listed as a folder.
    const fs::file_type type = e.symlink_status(sec).type();
    bool is_dir;
    if (sec || type == fs::file_type::symlink || type == fs::file_type::none || type == fs::file_type::unknown) {
      const fs::file_status st = e.status(sec);
      if (sec || !fs::exists(st)) continue;
      is_dir = fs::is_directory(st);
    } else {
      is_dir = type == fs::file_type::directory;
    }
    const std::string path = plat_path_text(e.path());
    if (mode == 2 && !is_dir) continue;
    if (!is_dir && !builtin_picker_matches(path.c_str())) continue;
    out.push_back({path, is_dir});
  }
  std::sort(out.begin(), out.end(), [](const PickerEntry &a, const PickerEntry &b) {
    // The keys are compared in order: hidden, folder, name. That gives "Zeta/", "a.sfc",
    // ".cache/", ".x.sfc": a hidden folder comes after a visible file.
    const bool ha = is_hidden(a.path), hb = is_hidden(b.path);
    if (ha != hb) return hb;
    if (a.is_dir != b.is_dir) return a.is_dir;
    return lower_ascii(file_name_of(a.path)) < lower_ascii(file_name_of(b.path));
  });
  return out;
}

void builtin_picker_up() {
  std::string f = g_picker.folder;
  while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
  const std::string parent = plat_path_text(plat_u8path(f).parent_path());
  if (parent.empty()) return;
  builtin_picker_enter_folder(parent);
}

void builtin_picker_confirm(bool in_popup) {
  std::error_code ec;
  std::string result;
  if (g_picker.mode == 2) {
    if (!is_directory(g_picker.folder)) return say("Open an existing folder first.");
    result = g_picker.folder;
  } else if (g_picker.mode == 1) {
    const fs::path name = plat_u8path(g_picker.name);
    // A name that ends in a separator, such as "saves/", has no file name part and is refused
    // here.
    if (!g_picker.name[0] || !name.has_filename()) return say("Type a file name to save as.");
    // A POSIX path has no root name, so "/tmp/a.dat" takes the second branch too; joining a folder
    // with an absolute path yields that path unchanged. A bare "a.dat" lands in the folder shown.
    const fs::path target =
        (name.has_root_name() && name.has_root_directory()) ? name : plat_u8path(g_picker.folder) / name;
    const fs::path parent = target.has_parent_path() ? target.parent_path() : plat_u8path(g_picker.folder);
    if (!is_directory(plat_path_text(parent))) return say("That folder does not exist.");
    const fs::file_status st = fs::status(target, ec);
    // The first confirm arms and asks, the second goes through. Editing the name, clicking a file
    // row or entering a folder through builtin_picker_enter_folder disarms it again.
    if (!ec && fs::exists(st) && !g_picker.overwrite_armed) {
      g_picker.overwrite_armed = true;
      return say("That file already exists. Press Overwrite to replace it.");
    }
    result = plat_path_text(target);
  } else {
    // The pattern is checked again because the name may have been typed rather than picked from
    // the filtered list.
    if (!is_regular_file(g_picker.name) || !builtin_picker_matches(g_picker.name)) {
      if (!g_picker.filter_desc.empty()) {
        char buf[256];
        snprintf(buf, sizeof(buf), launcher_i18n_text("Select an existing file matching: %s"),
                 g_picker.filter_desc.c_str());
        return say(buf);
      }
      return say("Select an existing file of the right type.");
    }
    result = g_picker.name;
  }
  // ImGui closes the popup being drawn, so this is called before the completion gets control.
  if (in_popup) ImGui::CloseCurrentPopup();
  builtin_picker_finish(result.c_str());
}

void draw_builtin_rom_picker_contents(LauncherModel *, const LauncherTheme *theme, bool in_popup) {
  const LauncherTheme &t = *theme;
  const ImGuiStyle &style = ImGui::GetStyle();
  // What the browser shows of the file system and of the player's typing.
  launcher_glyphs_note(g_picker.title);
  launcher_glyphs_note(g_picker.folder);
  launcher_glyphs_note(g_picker.name);
  launcher_glyphs_note(g_picker.message);
  ImGui::TextColored(th_vec(t.accent), "%s", g_picker.title);
  ImGui::TextColored(th_vec(t.text_muted), "%s",
                     launcher_i18n_text("Built-in browser (no desktop file-picker service required)"));
  if (!g_picker.filter_desc.empty())
    ImGui::TextColored(th_vec(t.text_muted), launcher_i18n_text("Showing: %s"), g_picker.filter_desc.c_str());
  // Takes back the spacing ImGui added and puts 6 units in its place: with a spacing of 8, a
  // cursor at 108 moves to 106.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - style.ItemSpacing.y + 6.0f);

  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(launcher_i18n_text("Folder"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(500);
  if (ImGui::InputText("##builtin_picker_directory", g_picker.folder, sizeof(g_picker.folder),
                       ImGuiInputTextFlags_EnterReturnsTrue)) {
    if (is_directory(g_picker.folder))
      builtin_picker_enter_folder(g_picker.folder);
    else
      say("That folder does not exist or cannot be opened.");
  }
  if (ImGui::Button(launcher_i18n_text("Up"), ImVec2(82, 30))) builtin_picker_up();
  ImGui::SameLine();
  if (ImGui::Button(launcher_i18n_text("Home"), ImVec2(82, 30))) {
    if (const char *home = getenv("HOME")) builtin_picker_enter_folder(home);
  }

  bool unreadable = false;
  const std::vector<PickerEntry> entries = builtin_picker_list(g_picker.folder, g_picker.mode, &unreadable);
  if (unreadable && !g_picker.message[0]) say("Unable to open this folder.");
  const PickerEntry *row = nullptr;
  bool activate = false;
  ImGui::BeginChild("##builtin_picker_entries", ImVec2(0, 300), true);
  for (const PickerEntry &e : entries) {
    const std::string name = file_name_of(e.path);
    launcher_glyphs_note(name.c_str());
    // ImGui shows only the text before "##" but builds the row's ID from the whole label, so the
    // path keeps the ID tied to its entry.
    const std::string label = (e.is_dir ? std::string("[Folder] ") + name : name) + "##" + e.path;
    const bool selected = e.is_dir ? e.path == g_picker.marked_folder : e.path == g_picker.name;
    if (ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
      // A click marks the row; a double click, Enter or Space acts on it.
      const bool double_click = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
      const bool by_mouse = double_click || ImGui::IsMouseReleased(ImGuiMouseButton_Left) ||
                            ImGui::IsMouseClicked(ImGuiMouseButton_Left);
      row = &e;
      // A row reported without mouse activity was chosen by keyboard and acts at once. The row is
      // only remembered here and handled after EndChild, because handling it may leave this
      // function and BeginChild needs its EndChild.
      activate = double_click || !by_mouse;
    }
  }
  ImGui::EndChild();
  if (row) {
    const PickerEntry chosen = *row;  // the listing is gone once the browser closes
    builtin_picker_row(chosen, activate, in_popup);
    if (!g_picker.open) return;
  }

  if (g_picker.mode != 2) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(launcher_i18n_text(g_picker.mode == 1 ? "Save as" : "File"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // Keyboard focus goes to the next widget, the name field. The request is used up here, and
    // name_cursor_to_end carries it on until the field is active and its callback has run.
    if (g_picker.focus_name) {
      ImGui::SetKeyboardFocusHere();
      g_picker.focus_name = false;
      s_pick.name_cursor_to_end = true;
    }
    if (ImGui::InputText("##builtin_picker_selected", g_picker.name, sizeof(g_picker.name),
                         s_pick.name_cursor_to_end ? ImGuiInputTextFlags_CallbackAlways : 0, name_field_callback))
      g_picker.overwrite_armed = false;
    // Enter in the name field chooses, as the confirm button does.
    if (ImGui::IsItemDeactivated() && (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false))) {
      builtin_picker_confirm(in_popup);
      return;
    }
  }
  if (g_picker.message[0]) ImGui::TextColored(th_vec(t.warn), "%s", g_picker.message);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - style.ItemSpacing.y + 6.0f);

  const char *confirm = g_picker.mode == 2 ? "Use this folder"
                        : g_picker.mode == 1 ? (g_picker.overwrite_armed ? "Overwrite" : "Save here")
                                             : "Use selected file";
  const char *confirm_text = launcher_i18n_text(confirm);
  if (ImGui::Button(confirm_text, ImVec2(page_kit::fit_button_w(confirm_text, 180), 34))) {
    builtin_picker_confirm(in_popup);
    return;
  }
  ImGui::SameLine();
  const char *cancel_text = launcher_i18n_text("Cancel");
  // Escape is taken only when the button was not pressed in this frame. Either way the completion
  // hears null.
  if (ImGui::Button(cancel_text, ImVec2(page_kit::fit_button_w(cancel_text, 110), 34)) ||
      launcher_escape_take_for_modal()) {
    if (in_popup) ImGui::CloseCurrentPopup();
    builtin_picker_finish(nullptr);
  }
}
