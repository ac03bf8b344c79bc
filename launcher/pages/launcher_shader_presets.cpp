/*
 * Finds GLSL presets by walking the shader folder, keeps them as a list of label and path sorted
 * by label, and draws the settings row that picks one. Drawing the row rebuilds the list, then
 * derives the combo's preview by looking up the model's stored path in it. A choice goes back
 * through the model's set and clear calls as a path, not as a list index, so the list can be
 * thrown away and rebuilt without losing the selection.
 */
#include "launcher/pages/launcher_shader_presets.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "launcher/model/launcher_options.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_textures.h"
#include "launcher/window/launcher_widgets.h"
#include "platform/u8path.h"

namespace fs = std::filesystem;

// The list, by the name the design gives it, put back by
// shader_presets_reset. Host-side.
std::vector<ShaderPresetEntry> g_shader_presets;

void shader_presets_reset() { g_shader_presets.clear(); }

namespace {

// Resolved through asset() on the first call and kept for the rest of the process.
const std::string &presets_root() {
  static const std::string root = asset("assets/shaders");
  return root;
}

const char *tr(const char *s) { return launcher_i18n_text(s); }

}  // namespace

// Drops the last extension, turns separators into spaces, then capitalises the first letter of
// each word. Separators are replaced one for one, so "hq/my_scan--x.glsl" gives "Hq My Scan  X"
// with two spaces.
std::string shader_preset_label(const std::string &relative_path) {
  std::string s = plat_path_generic_text(plat_u8path(relative_path).replace_extension());
  for (char &c : s)
    if (c == '-' || c == '/' || c == '_') c = ' ';
  bool start = true;
  for (char &c : s) {
    if (start) c = (char)toupper((unsigned char)c);
    start = isspace((unsigned char)c) != 0;
  }
  return s;
}

// The list is emptied before the root is checked, so a missing root leaves it empty rather than
// stale.
void refresh_shader_presets_in(const std::string &root_text) {
  g_shader_presets.clear();
  std::error_code ec;
  const fs::path root = plat_u8path(root_text);
  if (!fs::exists(fs::status(root, ec)) || ec) return;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
  // An error while stepping ends the walk; entries found up to then are kept and still sorted
  // below.
  for (; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry &e = *it;
    std::error_code tec;
    bool regular = false;
    // A link is judged by its target. The error code is local to the entry, so one unreadable
    // entry is skipped without ending the walk.
    if (e.is_symlink(tec))
      regular = fs::is_regular_file(fs::status(e.path(), tec));
    else
      regular = e.is_regular_file(tec);
    if (!regular) continue;
    std::string ext = plat_path_text(e.path().extension());
    for (char &c : ext) c = (char)tolower((unsigned char)c);
    if (ext != ".glsl" && ext != ".glslp") continue;
    std::error_code rec;
    const fs::path rel = fs::relative(e.path(), root, rec);
    if (rec || rel.empty()) continue;
    // A leading "_" or "." on one component hides the file, so "_lib/blur.glsl" is left out as
    // well as "crt/.tmp.glsl". The root's own name is not tested because the path is relative to
    // it.
    bool hidden = false;
    for (const fs::path &part : rel) {
      const std::string p = plat_path_text(part);
      if (!p.empty() && (p[0] == '_' || p[0] == '.')) hidden = true;
    }
    if (hidden) continue;
    g_shader_presets.push_back({shader_preset_label(plat_path_generic_text(rel)), plat_path_generic_text(e.path())});
  }
  // Directory order is unspecified, so sorting by label keeps the combo's order steady across
  // rebuilds.
  std::sort(g_shader_presets.begin(), g_shader_presets.end(),
            [](const ShaderPresetEntry &a, const ShaderPresetEntry &b) { return a.label < b.label; });
}

void refresh_shader_presets() { refresh_shader_presets_in(presets_root()); }

// Asks the file system whether both paths name the same file, so different spellings of one path
// match. The stored path is tried as it stands, then through asset(); a file that does not exist
// matches nothing.
bool shader_path_matches(const char *preset, const char *stored) {
  if (!stored || !*stored || !preset) return false;
  std::error_code ec;
  if (fs::equivalent(plat_u8path(preset), plat_u8path(stored), ec) && !ec) return true;
  ec.clear();
  return fs::equivalent(plat_u8path(preset), plat_u8path(asset(stored)), ec) && !ec;
}

std::string shader_preview_text(const char *stored) {
  std::string preview = stored && *stored ? "Custom" : "None";
  for (const ShaderPresetEntry &p : g_shader_presets)
    if (shader_path_matches(p.path.c_str(), stored)) return p.label;
  return preview;
}

void draw_shader_row(LauncherModel *m, const LauncherTheme *t) {
  if (!m || !m->has_shader) return;
  const char *shader = m->settings.shader;
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(t->text_muted));
  ImGui::TextUnformatted(tr("Shader"));
  ImGui::PopStyleColor();
  ImGui::SameLine(0, t->gap);
  const float avail = ImGui::GetContentRegionAvail().x;
  // The list has to be current before the preview is derived: a preset not yet in it would show as
  // "Custom".
  refresh_shader_presets();
  const std::string preview = shader_preview_text(shader);
  // What remains beside the three buttons (78, 72 and 64 wide) and their gaps, but at least 120.
  // With 500 available and small gaps of 6 the combo gets 268.
  const float w = std::max(120.0f, avail - 78 - 72 - 64 - 3 * t->gap_small);
  ImGui::SetNextItemWidth(w);
  if (ImGui::BeginCombo("##shader_preset", tr(preview.c_str()))) {
    refresh_shader_presets();
    if (ImGui::Selectable(tr("None"), !shader[0])) launcher_model_clear_shader_path(m);
    for (const ShaderPresetEntry &p : g_shader_presets) {
      if (ImGui::Selectable(p.label.c_str(), shader_path_matches(p.path.c_str(), shader))) {
        std::error_code ec;
        std::string stored;
        // The stored text is relative where possible: to the presets root with "assets/shaders"
        // put in front for this console name, to the working directory for others.
        // shader_path_matches tries the working directory as well as asset() when it reads the
        // text back.
        if (m->console_name && strcmp(m->console_name, "SUPER NINTENDO") == 0) {
          const fs::path rel = fs::relative(plat_u8path(p.path), plat_u8path(presets_root()), ec);
          if (!ec && !rel.empty()) stored = plat_path_generic_text(fs::path("assets/shaders") / rel);
        } else {
          const fs::path rel = fs::relative(plat_u8path(p.path), fs::current_path(ec), ec);
          if (!ec && !rel.empty()) stored = plat_path_generic_text(rel);
        }
        // No relative path exists between two Windows drives, for example; the full path is stored
        // then.
        if (stored.empty()) stored = p.path;
        launcher_model_set_shader_path(m, stored.c_str());
      }
      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p.path.c_str());
    }
    if (shader[0] && preview == "Custom") {
      ImGui::BeginDisabled();
      ImGui::Selectable(tr("Custom"), true);
      ImGui::EndDisabled();
    }
    ImGui::EndCombo();
  } else if (shader[0] && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", shader);
  }
  ImGui::SameLine(0, t->gap_small);
  if (ImGui::Button(tr("Browse"), ImVec2(78, 30)))
    ui_pick_file(m, "Select GLSL shader", {"*.glsl", "*.glslp"}, "GLSL shader (.glsl .glslp)", [m](const char *path) {
      // A null path leaves the stored shader as it was. The callback holds the model by pointer,
      // so the model has to outlive the request.
      if (path) launcher_model_set_shader_path(m, path);
    });
  ImGui::SameLine(0, t->gap_small);
  if (ImGui::Button(tr("Folder"), ImVec2(72, 30))) {
    // The GUI library of this build has no open-in-shell hook: the folder
    // is only created.
    std::error_code ec;
    fs::create_directories(plat_u8path(presets_root()), ec);
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Open assets/shaders to add presets."));
  ImGui::SameLine(0, t->gap_small);
  ImGui::BeginDisabled(!shader[0]);
  if (ImGui::Button(tr("Clear"), ImVec2(64, 30))) launcher_model_clear_shader_path(m);
  ImGui::EndDisabled();
}
