#include "launcher/binds/launcher_bind_files.h"

#include <cstdio>
#include <new>

#include "launcher/binds/bind_file.h"
#include "launcher/binds/n64_pad_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/model/launcher_model_state.h"

namespace {

// Copies of the paths the last load was given (the caller's texts may not
// outlive the launcher call); empty: the default names. Globals by the
// names the design gives them, put back by launcher_binds_set_paths(null,
// null); host-side.
char g_launcher_config_path[1024];
char g_launcher_keybinds_path[1024];

// The paths the two calls below return, made again at every call.
char g_psx_pad_path[kPadPathSize];
char g_n64_pad_path[kPadPathSize];

}  // namespace

void launcher_binds_set_paths(const char *config_path, const char *keybinds_path) {
  lm_copy_text(g_launcher_config_path, sizeof(g_launcher_config_path), config_path);
  lm_copy_text(g_launcher_keybinds_path, sizeof(g_launcher_keybinds_path), keybinds_path);
}

const char *launcher_binds_key_file(const char *default_name) {
  return g_launcher_keybinds_path[0] ? g_launcher_keybinds_path : default_name;
}

const char *launcher_binds_config_path() {
  return g_launcher_config_path[0] ? g_launcher_config_path : "config.ini";
}

bool launcher_binds_read_lines(const char *path, std::vector<std::string> *lines) {
  std::vector<std::string> all;
  if (bind_file_read_lines(path, &all) != BindFileState::kRead) return false;
  try {
    for (const std::string &text : all) {
      size_t a = 0, b = text.size();
      while (a < b && (text[a] == ' ' || text[a] == '\t')) a++;
      while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\r')) b--;
      if (b > a) lines->emplace_back(text, a, b - a);
    }
  } catch (const std::bad_alloc &) {
    lines->clear();
    return false;
  }
  return true;
}

const char *launcher_binds_key_path_psx() { return launcher_binds_key_file("keybinds.ini"); }

// The pad-profile files, formed afresh before every use.
const char *launcher_binds_psx_pad_path() {
  kui_pad_binds_sibling_path(launcher_binds_key_path_psx(), "input.ini", g_psx_pad_path, sizeof(g_psx_pad_path));
  return g_psx_pad_path;
}

const char *launcher_binds_n64_pad_path() {
  kui_n64_pad_binds_path(launcher_binds_key_file("input.cfg"), g_n64_pad_path, sizeof(g_n64_pad_path));
  return g_n64_pad_path;
}

void launcher_binds_set_zapper(int mouse, int crosshair) {
  kui_nes_zapper_set(launcher_binds_key_file("keybinds.ini"), mouse, crosshair);
}
