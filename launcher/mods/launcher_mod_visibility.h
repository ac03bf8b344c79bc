// Which mod features and packages the launcher shows. A hidden feature is
// an instrument for local builds: a released build (the host's
// released_build flag) never lists it and never switches it with "Enable
// all" / "Disable all"; other builds list it only while it is enabled. A
// package is left out when, in a released build, every feature it has is
// hidden. Results are used as booleans or counts.
#pragma once
#include <cstdint>

#include "launcher/model/launcher_mod_host.h"

int32_t launcher_mod_feature_concealed(const KorvexLauncherCModHost *host, const KorvexLauncherCModFeature *feature);
int32_t launcher_mod_feature_listed(const KorvexLauncherCModHost *host, const KorvexLauncherCModFeature *feature);
int32_t launcher_mod_listed_feature_count(const KorvexLauncherCModHost *host);
int32_t launcher_mod_package_listed(const KorvexLauncherCModHost *host, const char *package_id);
