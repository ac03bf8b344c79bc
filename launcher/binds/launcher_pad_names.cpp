/*
 * Judges whether a controller name is usable, and fills unusable ones from the pad profile or,
 * failing the same test again, from the GUID.
 */
#include "launcher/binds/launcher_pad_names.h"

#include <cstdio>
#include <cstring>

#include "launcher/binds/launcher_bind_files.h"
#include "launcher/binds/psx_pad_binds.h"
#include "launcher/model/launcher_model_state.h"

bool launcher_pad_name_known(const char *name) { return name && name[0] && strcmp(name, "Gamepad") != 0; }

void launcher_pad_fallback_name(const char *guid, char out[64]) {
  // A null GUID counts as empty. For 0123456789ab the ellipsis is followed by 456789ab.
  const size_t len = guid ? strlen(guid) : 0;
  if (len == 0)
    snprintf(out, 64, "Controller");
  else if (len < 8)
    snprintf(out, 64, "Controller %s", guid);
  else
    snprintf(out, 64, "Controller \xE2\x80\xA6%s", guid + len - 8);
}

void launcher_binds_hydrate_psx_pad_names(LauncherModel *m) {
  if (!m || !launcher_profile_is(m->profile, "psx")) return;
  for (int p = 0; p < 8; p++) {
    const char *guid = m->settings.pad_guid[p];
    // Names already known are skipped, so the profile file is consulted only for players that need
    // it.
    if (m->settings.source[p] != 2 || !guid[0] || launcher_pad_name_known(m->pad_names[p])) continue;
    kui_psx_pad_binds_name(launcher_binds_psx_pad_path(), guid, m->pad_names[p], sizeof(m->pad_names[p]));
    if (!launcher_pad_name_known(m->pad_names[p])) launcher_pad_fallback_name(guid, m->pad_names[p]);
  }
}
