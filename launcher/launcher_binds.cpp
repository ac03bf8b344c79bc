#include "launcher/launcher_binds.h"

#include <SDL.h>

#include "launcher/korvexui_keybinds.h"

namespace {

const char *g_launcher_config_path = nullptr;
const char *g_launcher_keybinds_path = nullptr;

// Launcher button order (Up, Down, Left, Right, A, B, X, Y, L, R, Start,
// Select) to rows of the keyboard-binding module.
constexpr int kKbIndexSnes[12] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7};

void key_label(int code, char *out) {
  static const char *const kMouseNames[5] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5"};
  const char *name = nullptr;
  if (code >= 513 && code <= 517)
    name = kMouseNames[code - 513];
  else if (code != 0)
    name = SDL_GetScancodeName((SDL_Scancode)code);
  lm_copy_text(out, kLauncherLabelSize, (name && *name) ? name : "(unbound)");
}

}  // namespace

void launcher_binds_load(LauncherModel *m, const char *config_path, const char *keybinds_path) {
  g_launcher_config_path = config_path;
  g_launcher_keybinds_path = keybinds_path;
  korvexui_keybinds_init(nullptr);
  if (!m) return;
  for (int player = 1; player <= 2; player++)
    for (int b = 0; b < 12; b++) key_label(korvexui_keybinds_get_button(player, kKbIndexSnes[b]), m->key_labels[player - 1][b]);
}
