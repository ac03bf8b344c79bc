// BIOS choice of consoles whose host offers one: the chosen path in the
// working settings, the host's verdict on it, and the retail BIOS that the
// host can use only after regenerating and rebuilding the game, which runs
// as a disc-preparation job while the previous choice is set aside. Without
// the BIOS capability (this edition) every query reports the BIOS accepted
// and nothing blocks Play.
#pragma once
#include "launcher/model/launcher_model_state.h"

void launcher_model_refresh_bios_status(LauncherModel *m);
void launcher_model_set_bios_path(LauncherModel *m, const char *path);
void launcher_model_request_bios_path(LauncherModel *m, const char *path);
void launcher_model_bios_confirm_cancel(LauncherModel *m);
void launcher_model_bios_play_prompt(LauncherModel *m);
void launcher_model_bios_play_cancel(LauncherModel *m);
void launcher_model_bios_play_use_openbios(LauncherModel *m);
bool launcher_model_bios_blocks_play(const LauncherModel *m);
bool launcher_model_setup_needs_bios_regen(const LauncherModel *m);
const char *launcher_model_setup_bios_regen_blocker(const LauncherModel *m);
bool launcher_model_can_start_bios_regen(const LauncherModel *m);

// True when the host can prepare or generate the game (the regeneration's job).
bool lm_bios_has_prepare(const LauncherModel *m);
// Job outcomes: keep a provisional BIOS (the job succeeded) or put the
// previous one back (it failed). Each does nothing without a pending one.
void lm_bios_keep_pending(LauncherModel *m);
void lm_bios_undo_pending(LauncherModel *m);

inline constexpr const char *kRetailBiosText =
    "This retail BIOS is not compiled into the current build. Generate & rebuild to add it (or Use OpenBIOS).";
