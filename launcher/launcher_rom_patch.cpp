/*
 * Keeps the patch choice and its switch in step: the switch is written to the settings and the
 * model together, and the prepared path and hash are emptied whenever either changes.
 */
#include "launcher/launcher_rom_patch.h"

namespace {

void drop_prepared(LauncherModel *m) {
  m->patched_rom_path[0] = 0;
  m->patched_sha1[0] = 0;
}

void set_enabled(LauncherModel *m, bool on) {
  m->settings.rom_patch_enabled = on ? 1 : 0;
  m->rom_patch_enabled = on;
}

}  // namespace

void launcher_model_set_rom_patch(LauncherModel *m, const char *path) {
  if (!m || !m->rom_patch_offered) return;
  lm_copy_text(m->settings.rom_patch_path, sizeof(m->settings.rom_patch_path), path ? path : "");
  drop_prepared(m);
  m->rom_patch_status[0] = 0;
  // Choosing a file also switches the patch on; a null or empty path switches it off.
  set_enabled(m, m->settings.rom_patch_path[0] != 0);
}

void launcher_model_toggle_rom_patch(LauncherModel *m) {
  if (!m || !m->rom_patch_offered) return;
  if (m->settings.rom_patch_path[0]) {
    drop_prepared(m);
    set_enabled(m, m->settings.rom_patch_enabled == 0);
  } else {
    set_enabled(m, false);
    lm_copy_text(m->rom_patch_status, sizeof(m->rom_patch_status), "Select a patch file first.");
  }
}

// Needs no patch offer, unlike the other two calls.
void launcher_model_clear_rom_patch(LauncherModel *m) {
  if (!m) return;
  set_enabled(m, false);
  m->settings.rom_patch_path[0] = 0;
  drop_prepared(m);
  m->rom_patch_status[0] = 0;
}
