/*
 * Runs one launcher session from start to finish: it prepares the theme and fonts, opens the
 * window, fills a model from the caller's settings and the descriptor, and hands both to the
 * user-interface loop. When the loop returns, the window is closed first, then the model is
 * committed to the caller's settings and saved, and the action becomes the result code. The
 * executable for a relaunch is the one thing this code keeps between calls; it is read through a
 * separate call afterwards. The reset calls each unit's own reset in turn.
 */
#include "launcher/launcher_entry.h"

#include <cstring>

#include "launcher/binds/gb_binds.h"
#include "launcher/binds/genesis_binds.h"
#include "launcher/binds/korvexui_keybinds.h"
#include "launcher/binds/launcher_bind_files.h"
#include "launcher/binds/launcher_binds.h"
#include "launcher/binds/n64_binds.h"
#include "launcher/binds/nes_binds.h"
#include "launcher/binds/pad_binds.h"
#include "launcher/binds/psx_binds.h"
#include "launcher/emoji/korvex_emoji.h"
#include "launcher/emoji/launcher_emoji_text.h"
#include "launcher/model/launcher_files.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_prep_runner.h"
#include "launcher/model/launcher_settings.h"
#include "launcher/mods/launcher_mod_packages.h"
#include "launcher/netplay/korvex_moderation.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/netplay/launcher_udp_port.h"
#include "launcher/pages/launcher_backend.h"
#include "launcher/pages/launcher_save_panels.h"
#include "launcher/pages/launcher_shader_presets.h"
#include "launcher/pages/launcher_ui.h"
#include "launcher/pages/launcher_ui_pages.h"
#include "launcher/window/launcher_boot_timing.h"
#include "launcher/window/launcher_debug.h"
#include "launcher/window/launcher_glyphs.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_input.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_platform.h"
#include "launcher/window/launcher_textures.h"
#include "launcher/window/launcher_widgets.h"
#include "services/host_settings.h"
#include "services/launcher_theme.h"

namespace {

// The executable a relaunch starts, by the name the design gives it, put
// back by korvex_launcher_reset. Host-side.
char g_last_relaunch_exe[512];

}  // namespace

int korvex_launcher_run_window(const char *title, HostSettings *settings, const LauncherHostDescriptor *d,
                               const char *, const char *rom_guess, char *out_path, size_t out_path_size) {
  // Emptied before any early return, so a path from an earlier session cannot be taken for the
  // result of this one.
  g_last_relaunch_exe[0] = 0;
  if (launcher_file_picker_selftest()) return kLauncherNoWindow;
  launcher_boot_timing_mark("kui:run_window:enter");

  // The fonts are read and built while the window and its OpenGL context
  // are made (those take most of the start).
  LauncherTheme theme;
  // Without a descriptor the theme family is chosen from a null console id.
  launcher_theme_build(launcher_theme_family(d ? d->console_id : nullptr), &theme);
  // Uses the expected scale because the real one is known only once the window is open.
  launcher_ui_prefetch_fonts(theme, launcher_platform_expected_scale());

  LauncherPlatform platform{};
  if (!launcher_platform_open(&platform, title ? title : "Launcher", 1100, 880)) {
    // No loop will run to take the prefetched fonts, so they are dropped here. Settings and
    // out_path are still untouched at this point.
    launcher_ui_prefetch_drop();
    return kLauncherNoWindow;
  }

  // The model lives for this call only (about 60 KB, on the stack).
  LauncherModel model;
  if (d) {
    launcher_platform_set_icon(&platform, d->icon_path);
    // In resume mode the settings the caller passed in are used as they are, not loaded again.
    // Loading has to come before launcher_model_init, which is given the same settings.
    if (!d->resume_mode) launcher_settings_load(settings, d);
    launcher_model_init(&model, settings, d, rom_guess);
    model.settings_persisted = lps_streq_ci(d->console_name, "SUPER NINTENDO") != 0;
    launcher_binds_load(&model, d->config_path, d->keybinds_path);
  } else {
    launcher_model_init(&model, settings, nullptr, rom_guess);
    launcher_binds_load(&model, nullptr, nullptr);
  }
  // The settings as they stand before the player can edit them, taken after the model and bindings
  // are loaded. The save below receives this copy beside the edited settings, so taking it any
  // later would mix in the player's edits.
  HostSettings snapshot;
  memcpy(&snapshot, &model.settings, sizeof(snapshot));
  launcher_boot_timing_mark("kui:model+binds_ready");

  const int action = launcher_backend_run(&platform, &model, &theme);
  launcher_ui_prefetch_drop();  // whatever the loop did not take

  launcher_platform_close(&platform);
  launcher_boot_timing_mark("kui:platform_closed");
  // Commit and save run before the action is looked at, so edits are kept on a quit as well as on
  // play or relaunch.
  launcher_model_commit(&model, settings);
  launcher_settings_save(&model.settings, &snapshot, d);

  if (action == kActionPlay || action == kActionRelaunch) {
    if (out_path && out_path_size) {
      const char *chosen = launcher_model_effective_rom_path(&model);
      // The model's path wins, then the caller's guess, then an empty string. With no path in the
      // model and a null rom_guess, out_path therefore becomes empty and does not keep its old
      // content.
      const char *path = chosen[0] ? chosen : (rom_guess ? rom_guess : "");
      lm_copy_text(out_path, out_path_size, path);
    }
    if (action == kActionPlay) return kLauncherPlay;
    // Copied out because the model ends with this call, while the caller asks for the path after
    // it has returned.
    lm_copy_text(g_last_relaunch_exe, sizeof(g_last_relaunch_exe), model.relaunch_exe);
    return kLauncherRelaunch;
  }
  // Reached for any action other than play or relaunch. It follows the commit so that nothing the
  // commit wrote to this field reaches the caller after a quit.
  if (settings) memset(settings->netplay_match_start, 0, sizeof(settings->netplay_match_start));
  return kLauncherQuit;
}

// Reading does not use the path up: repeated calls give the same one until the next session starts
// or the launcher is reset.
int korvex_launcher_relaunch_exe(char *buf, size_t size) {
  if (!buf || size == 0 || !g_last_relaunch_exe[0]) return 0;
  lm_copy_text(buf, size, g_last_relaunch_exe);
  return 1;
}

// The sense is inverted on the way: preserve 1 passes quit 0, and preserve 0 passes quit 1, the
// value the reset also puts back.
void korvex_launcher_set_preserve_sdl(int preserve) { launcher_platform_set_quit_sdl(preserve ? 0 : 1); }

void korvex_launcher_reset() {
  // The model's services.
  launcher_files_set_dialog_start(nullptr);
  launcher_set_toolchain_pin(nullptr);
  prep_job_state_reset();
  // The binding stores.
  launcher_binds_set_paths(nullptr, nullptr);
  korvexui_keybinds_reset();
  kui_pad_binds_state_reset();
  kui_gb_binds_state_reset();
  kui_genesis_binds_state_reset();
  kui_n64_binds_state_reset();
  kui_nes_binds_state_reset();
  kui_psx_binds_state_reset();
  // The window, its input and the shared widgets.
  launcher_boot_timing_reset();
  launcher_debug_reset();
  launcher_glyphs_reset();
  shim_reset();
  launcher_input_shutdown();
  launcher_pick_reset();
  launcher_platform_set_quit_sdl(1);
  launcher_pictures_free();
  launcher_widgets_reset();
  korvex_emoji_flags_reset();
  emoji_sprites_reset();
  // Netplay and mods.
  np_reset_process_state();
  korvex_moderation_reset();
  launcher_udp_reset();
  mod_editors_reset();
  // The frame loop and the pages.
  launcher_backend_reset();
  launcher_controller_view_reset();
  launcher_save_panels_reset();
  launcher_settings_page_reset();
  launcher_ui_reset();
  shader_presets_reset();
  g_last_relaunch_exe[0] = 0;
}
