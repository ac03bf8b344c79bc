/*
 * Turns a BIOS that needs regeneration into a running job. The entry points do nothing while a job
 * runs; with build tooling they go through kick_generate, which checks the toolchain, then the
 * media, and saves the sidecars before starting the job.
 */
#include "launcher/model/launcher_bios_regen.h"

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_jobs.h"
#include "launcher/model/launcher_sidecars.h"

namespace {

// Starting the regeneration of the game for a provisional BIOS.
void kick_generate(LauncherModel *m) {
  m->setup_open = false;
  m->bios_confirm_open = false;
  m->bios_play_prompt_open = false;
  if (m->toolchain_management) {
    if (m->toolchain_present && m->toolchain_present()) m->toolchain_installed = true;
    if (!m->toolchain_installed) {
      // From the wizard the provisional BIOS is kept while the toolchain gets installed; from
      // elsewhere the previous one returns at once.
      if (m->bios_regen_from_setup || m->setup_needs_prepared_media) {
        m->setup_open = true;
        m->toolchain_step_done = 0;
        m->bios_regen_from_setup = false;
      } else {
        lm_bios_undo_pending(m);
      }
      return;
    }
  }
  if (m->media_selected && m->rom_path[0] && lm_bios_has_prepare(m)) {
    lm_persist_setup_sidecars(m);
    launcher_model_start_prepare_disc(m, m->rom_path);
    return;
  }
  lm_bios_undo_pending(m);
  m->setup_open = true;
  m->toolchain_step_done = 1;
  m->bios_regen_from_setup = false;
}

}  // namespace

void launcher_model_bios_confirm_accept(LauncherModel *m) {
  if (!m || m->setup_job_running) return;
  m->bios_confirm_open = false;
  // Must precede the next copy, which overwrites the only other record of the former path.
  lm_copy_text(m->bios_prev_path, sizeof(m->bios_prev_path), m->settings.bios_path);
  lm_copy_text(m->settings.bios_path, sizeof(m->settings.bios_path), m->bios_pending_path);
  m->bios_replace_pending = true;
  launcher_model_refresh_bios_status(m);
  if (m->build_tooling) {
    kick_generate(m);
  } else {
    // Without build tooling no job follows to settle the provisional BIOS, so it is undone here.
    lm_bios_undo_pending(m);
    m->bios_regen_from_setup = false;
  }
}

void launcher_model_bios_play_generate(LauncherModel *m) {
  if (!m || m->setup_job_running) return;
  m->bios_play_prompt_open = false;
  if (m->build_tooling) {
    kick_generate(m);
  } else {
    lm_bios_undo_pending(m);
    m->bios_regen_from_setup = false;
  }
}

void launcher_model_setup_start_bios_regen(LauncherModel *m) {
  if (!launcher_model_can_start_bios_regen(m)) return;
  // Noted before kick_generate closes the wizard, because it uses this to decide whether to reopen
  // it.
  if (m->setup_open) m->bios_regen_from_setup = true;
  if (!m->setup_job_running) kick_generate(m);
}
