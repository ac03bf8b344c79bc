/*
 * Answers come from the host's released_build flag and each feature's hidden and enabled flags.
 * Nothing is cached: the count and the package query walk the host's features anew on each call. A
 * host lacking either feature callback gives a count of 0 and has its packages listed.
 */
#include "launcher/mods/launcher_mod_visibility.h"

#include <cstring>

namespace {

bool released(const KorvexLauncherCModHost *host) { return host && host->released_build; }

bool lists_features(const KorvexLauncherCModHost *host) { return host && host->feature_count && host->get_feature; }

bool fetch(const KorvexLauncherCModHost *host, int32_t index, KorvexLauncherCModFeature *out) {
  // Cleared because callers reuse one struct across the loop: a field the host leaves unset must
  // not keep the previous feature's value.
  memset(out, 0, sizeof(*out));
  return host->get_feature(host->user_data, index, out) != 0;
}

}  // namespace

int32_t launcher_mod_feature_concealed(const KorvexLauncherCModHost *host, const KorvexLauncherCModFeature *f) {
  return f && f->hidden && released(host) ? 1 : 0;
}

int32_t launcher_mod_feature_listed(const KorvexLauncherCModHost *host, const KorvexLauncherCModFeature *f) {
  if (!f) return 0;
  if (!f->hidden) return 1;
  if (released(host)) return 0;
  return f->enabled ? 1 : 0;
}

int32_t launcher_mod_listed_feature_count(const KorvexLauncherCModHost *host) {
  if (!lists_features(host)) return 0;
  const int32_t n = host->feature_count(host->user_data);
  int32_t listed = 0;
  KorvexLauncherCModFeature f;
  for (int32_t i = 0; i < n; i++)
    if (fetch(host, i, &f) && launcher_mod_feature_listed(host, &f)) listed++;
  return listed;
}

int32_t launcher_mod_package_listed(const KorvexLauncherCModHost *host, const char *package_id) {
  if (!lists_features(host) || !package_id || !released(host)) return 1;
  const int32_t n = host->feature_count(host->user_data);
  bool hidden_seen = false;
  KorvexLauncherCModFeature f;
  for (int32_t i = 0; i < n; i++) {
    if (!fetch(host, i, &f) || strcmp(f.package_id, package_id) != 0) continue;
    if (!f.hidden) return 1;
    hidden_seen = true;
  }
  // Reaching here means no visible feature matched: hidden matches alone give 0, while a package
  // without any matching feature stays listed.
  return hidden_seen ? 0 : 1;
}
