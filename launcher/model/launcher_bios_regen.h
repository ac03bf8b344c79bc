// Regenerating the game for a BIOS that needs it: what the BIOS
// confirmation, the play prompt and the setup wizard start. Each starts the
// background job (launcher_jobs.h) after checking the toolchain; the job's
// end keeps or undoes the pending BIOS (launcher_bios.h).
#pragma once
#include "launcher/model/launcher_model_state.h"

void launcher_model_bios_confirm_accept(LauncherModel *m);
void launcher_model_bios_play_generate(LauncherModel *m);
void launcher_model_setup_start_bios_regen(LauncherModel *m);
