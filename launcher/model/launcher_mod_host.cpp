/*
 * Stands between the launcher and the host's optional mod table: missing slots and empty texts get
 * fallbacks here, so callers need no null checks of their own. The launch checks share one path,
 * in which a zero answer from the host goes through launcher_mod_report_error into mod_status
 * before the caller gets false.
 */
#include "launcher/model/launcher_mod_host.h"

#include "launcher/model/launcher_media.h"
#include "launcher/model/launcher_model_state.h"

// The result is the host's own pointer or a literal, never a copy, so a host text is usable only
// as long as the host keeps it.
const char *launcher_mod_package_extension(const KorvexLauncherCModHost *host) {
  return host && host->package_extension && *host->package_extension ? host->package_extension : ".quorrel";
}

const char *launcher_mod_package_filter(const KorvexLauncherCModHost *host) {
  return host && host->package_filter && *host->package_filter ? host->package_filter
                                                               : "Marrowlite mod package (.quorrel)";
}

void launcher_mod_set_status(LauncherModel *m, const char *text) {
  if (m) lm_copy_text(m->mod_status, sizeof(m->mod_status), text ? text : "");
}

void launcher_mod_report_error(LauncherModel *m) {
  if (!m) return;
  const KorvexLauncherCModHost *h = m->mod_host;
  const char *text = h && h->last_error ? h->last_error(h->user_data) : nullptr;
  launcher_mod_set_status(m, text && *text ? text : "The mod operation failed.");
}

bool launcher_mod_prepare_launch(LauncherModel *m) {
  if (!m || !m->mod_host || !m->mod_host->prepare_launch) return true;
  if (m->mod_host->prepare_launch(m->mod_host->user_data, launcher_model_effective_rom_path(m))) return true;
  launcher_mod_report_error(m);
  return false;
}

bool launcher_mod_prepare_netplay_launch(LauncherModel *m) {
  if (!m || !m->mod_host || !m->mod_host->prepare_netplay_launch) return true;
  if (m->mod_host->prepare_netplay_launch(m->mod_host->user_data, launcher_model_rom_path(m))) return true;
  launcher_mod_report_error(m);
  return false;
}
