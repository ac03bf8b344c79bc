// The Shader row of the VIDEO panel: GLSL presets found under
// "assets/shaders", a picked file, or none. Shown only when the host offers
// shaders (this edition's host does not).
#pragma once
#include <string>
#include <vector>

#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

struct ShaderPresetEntry {
  std::string label;
  std::string path;  // full path, "/" between components
};

extern std::vector<ShaderPresetEntry> g_shader_presets;
// An empty list: the state the process starts with.
void shader_presets_reset();

// Rebuilds the list from the presets root (the walk happens on every call).
void refresh_shader_presets();
// The same walk of a given root.
void refresh_shader_presets_in(const std::string &root);
// The label a preset's path relative to the root gets ("crt/crt-royale.glslp"
// gives "Crt Crt Royale").
std::string shader_preset_label(const std::string &relative_path);
bool shader_path_matches(const char *preset, const char *stored);
// The combo's preview text: the matching preset's label, "Custom" for
// another stored path, "None" when nothing is stored.
std::string shader_preview_text(const char *stored);
void draw_shader_row(LauncherModel *model, const LauncherTheme *theme);
