// The mod features page, the mods view's default page when the host offers
// its feature interface: every listed feature of every installed package,
// grouped and sorted, with a switch each, a search, switching all at once,
// and a detail pane with the feature's origin, stage, camera note, file
// resources, validation issues and options.
#pragma once
#include <cstdint>

#include "launcher/model/launcher_mod_host.h"
#include "launcher/model/launcher_model.h"
#include "services/launcher_theme.h"

struct ModFeatureListItem {
  int32_t index;  // the host's index
  KorvexLauncherCModFeature feature;
};

void draw_mod_features(LauncherModel *model, const LauncherTheme *theme);

// True when the query occurs in the feature's texts (title, id, group,
// author, description, package name and id, notice, and the long name of
// an experimental or developer stage), byte-wise lower case; an empty
// query matches.
bool mod_feature_text_matches(const char *query, const KorvexLauncherCModFeature *feature);
// The list order: group, title, package id, feature id, as byte strings.
bool mod_feature_less(const ModFeatureListItem &a, const ModFeatureListItem &b);
// Switches every feature a released build does not conceal on or off; a
// failure undoes the changes already made, in reverse order.
void set_all_mod_features(LauncherModel *model, bool enabled);
