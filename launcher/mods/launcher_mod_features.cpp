/*
 * Draws the feature page from the host's callbacks, while the model holds the selection index, the
 * search text and the status line. On each draw the features are fetched again by index, filtered
 * and sorted as copies, and shown as grouped rows on the left; the selected one is fetched once
 * more for the detail pane on the right. Switches, options and file choices go straight to the
 * host, and a refusal goes to launcher_mod_report_error. mod_features_mode must hold before the
 * drawing helpers run, because they call the callbacks it checks without testing them again.
 */
#include "launcher/mods/launcher_mod_features.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/mods/launcher_mod_packages.h"
#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_widgets.h"

namespace {

const char *tr(const char *text) { return launcher_i18n_text(text); }

// These texts are stored untranslated. Drawing passes them through tr, while the search matches
// the untranslated name.
struct Stage {
  const char *badge;
  const char *name;
  const char *note;
};

const Stage kExperimental = {
    "EXP", "EXPERIMENTAL",
    "Works, but has not been validated on this game. Expect rough edges, and turn it off if something looks wrong."};
const Stage kDeveloper = {"DEV", "DEVELOPER",
                          "A work-in-progress instrument rather than a player feature. Released builds do not include "
                          "it -- you are seeing it because this is a local build."};

// Null stands for a feature in neither stage; callers then draw no badge and no note and add no
// search word.
const Stage *stage_of(const KorvexLauncherCModFeature &f) {
  if (f.stage == kModStageExperimental) return &kExperimental;
  if (f.stage == kModStageDeveloper) return &kDeveloper;
  return nullptr;
}

// Only meaningful once stage_of has returned a stage, because everything that is not experimental
// gets the heading colour.
const LauncherColor &stage_color(const KorvexLauncherCModFeature &f, const LauncherTheme *t) {
  return f.stage == kModStageExperimental ? t->warn : t->heading;
}

void text_in(const LauncherColor &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  // The text is drawn as it is, so a percent sign in a host's title is not read as a format.
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

void wrapped_in(const LauncherColor &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

bool fetch_feature(const KorvexLauncherCModHost *h, int32_t index, KorvexLauncherCModFeature *out) {
  // Zeroing first means that fields the host leaves alone read as empty strings and zero counts.
  memset(out, 0, sizeof(*out));
  return h->get_feature(h->user_data, index, out) != 0;
}

const char *after_last_separator(const char *path) {
  const char *slash = strrchr(path, '/');
  const char *back = strrchr(path, '\\');
  const char *sep = slash > back ? slash : back;
  return sep ? sep + 1 : path;
}

// Splits at commas and drops empty pieces: "*.bin,,*.iso" gives two patterns and "" gives none.
// Spaces are kept. The terminator is handled like a comma, so the last piece is stored before the
// loop ends.
std::vector<std::string> split_patterns(const char *text) {
  std::vector<std::string> out;
  std::string piece;
  for (const char *p = text;; p++) {
    if (*p == ',' || *p == 0) {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
      if (!*p) break;
    } else {
      piece += *p;
    }
  }
  return out;
}

// The completion of a resource pick or clear: the host takes the path.
void set_resource(LauncherModel *m, const std::string &package_id, const std::string &feature_id,
                  const std::string &resource_id, const std::string &label, const char *path) {
  // This also runs from a picker's callback, so the host is looked up and tested again instead of
  // being carried over from the draw that showed the button.
  const KorvexLauncherCModHost *h = m->mod_host;
  if (!h || !h->set_resource_path) return;
  // An empty path is the request to clear; the host receives it through the same call as a new
  // path.
  const bool clearing = !*path;
  if (!h->set_resource_path(h->user_data, package_id.c_str(), feature_id.c_str(), resource_id.c_str(), path)) {
    launcher_mod_report_error(m);
    return;
  }
  char line[256];
  // The translated text is itself the format here, so a translation must keep exactly one %s for
  // the label.
  snprintf(line, sizeof(line), tr(clearing ? "%s selection cleared. Changes apply on PLAY." : "%s verified. Changes apply on PLAY."),
           label.c_str());
  launcher_mod_set_status(m, line);
}

void draw_resource(LauncherModel *m, const KorvexLauncherCModFeature &f, const KorvexLauncherCModResource &r,
                   const LauncherTheme *t) {
  if (r.required) {
    ImGui::TextUnformatted(r.label);
  } else {
    ImGui::Text("%s %s", r.label, tr("(optional)"));
  }
  if (r.description[0]) ImGui::TextWrapped("%s", r.description);
  const bool has_path = r.current_path[0] != 0;
  // An unverified resource warns when it is required or already has a path. Only an optional one
  // with nothing selected stays muted.
  const LauncherColor &status_color = r.verified ? t->heading : (r.required || has_path) ? t->warn : t->text_muted;
  text_in(status_color, r.status[0] ? r.status : tr("Not selected"));
  if (has_path) {
    text_in(t->text_muted, after_last_separator(r.current_path));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", r.current_path);
  }
  const bool folder = strcmp(r.kind, "directory") == 0 || strcmp(r.kind, "folder") == 0;
  const char *button = folder ? (has_path ? "Change folder" : "Select folder") : (has_path ? "Change file" : "Select file");
  // The callback owns copies of the ids and the label. The records f and r are locals further up
  // the call chain and may be gone by the time the pick completes.
  const std::string package_id = f.package_id, feature_id = f.id, resource_id = r.id, label = r.label;
  const auto done = [m, package_id, feature_id, resource_id, label](const char *path) {
    // A null path leaves the selection alone. It differs from the empty path, which clears it.
    if (path) set_resource(m, package_id, feature_id, resource_id, label, path);
  };
  if (ImGui::Button(tr(button))) {
    if (folder)
      ui_pick_folder(m, r.label, done);
    else
      ui_pick_file(m, r.label, split_patterns(r.patterns), r.filter_desc[0] ? r.filter_desc : nullptr, done);
  }
  // Only an optional resource can be cleared; a required one can only be exchanged for another.
  if (!r.required && has_path) {
    ImGui::SameLine();
    if (ImGui::Button(tr("Clear selection"))) set_resource(m, package_id, feature_id, resource_id, label, "");
  }
}

void draw_feature_detail(LauncherModel *m, const KorvexLauncherCModFeature &f, const LauncherTheme *t) {
  const KorvexLauncherCModHost *h = m->mod_host;
  const Stage *stage = stage_of(f);
  text_in(t->heading, f.title);
  if (stage) {
    ImGui::SameLine();
    text_in(stage_color(f, t), tr(stage->name));
  }
  if (f.group[0]) {
    ImGui::SameLine();
    text_in(t->text_muted, f.group);
  }
  // The package id stands in for a missing name, and the space before the version appears only
  // with a version: "From Pack 1.2" or "From Pack".
  ImGui::TextColored(th_vec(t->text_muted), "%s %s%s%s", tr("From"), f.package_name[0] ? f.package_name : f.package_id,
                     f.package_version[0] ? " " : "", f.package_version);
  if (f.author[0]) draw_linkified_mod_author(f.author, f.author_links, f.author_link_count, t);
  if (f.source_url[0]) {
    text_in(t->text_muted, tr("Source: "));
    ImGui::SameLine(0, 0);
    draw_mod_link(f.source_label[0] ? f.source_label : tr("Project page"), f.source_url, t);
  }
  if (stage) {
    wrapped_in(stage_color(f, t), tr(stage->note));
    ImGui::Spacing();
  }
  if (f.description[0]) ImGui::TextWrapped("%s", f.description);
  ImGui::Spacing();

  if (f.has_camera_controls) {
    ImGui::Separator();
    ImGui::Spacing();
    text_in(t->accent, tr("3D camera controls"));
    if (f.enabled) {
      ImGui::TextWrapped("%s", tr("This mod adds live camera input. Review the current right-stick and keyboard "
                                  "bindings before playing."));
      if (ImGui::Button(tr("Review Camera Bindings"))) launcher_model_open_config(m, 0);
    } else {
      ImGui::TextWrapped("%s", tr("Enable this feature to expose its camera bindings on the Controller page."));
    }
    ImGui::Spacing();
  }

  // All three callbacks are needed. Without the setter, set_resource returns silently and the
  // buttons would do nothing.
  if (h->resource_count && h->get_resource && h->set_resource_path) {
    const int32_t n = h->resource_count(h->user_data, f.package_id, &f);
    if (n > 0) {
      ImGui::Spacing();
      ImGui::Separator();
      ImGui::Spacing();
      text_in(t->accent, tr("Files"));
      for (int32_t i = 0; i < n; i++) {
        KorvexLauncherCModResource r;
        memset(&r, 0, sizeof(r));
        // A resource that cannot be fetched is left out, and the ones after it are still drawn.
        if (!h->get_resource(h->user_data, f.package_id, &f, i, &r)) continue;
        // The resource id keeps the buttons apart, since a label such as "Select file" can occur
        // once per resource.
        ImGui::PushID(r.id);
        draw_resource(m, f, r, t);
        ImGui::PopID();
        ImGui::Spacing();
      }
    }
  }

  if (f.notice[0]) {
    ImGui::Spacing();
    // The text alone decides whether the notice is drawn; has_notice only picks the warning
    // colour.
    wrapped_in(f.has_notice ? t->warn : t->text_muted, f.notice);
  }

  if (h->validation_count && h->get_validation) {
    const int32_t n = h->validation_count(h->user_data, f.package_id, &f);
    if (n > 0) {
      ImGui::Spacing();
      text_in(t->accent, tr("Validation"));
      ImGui::Separator();
      for (int32_t i = 0; i < n; i++) {
        KorvexLauncherCModIssue issue;
        memset(&issue, 0, sizeof(issue));
        if (!h->get_validation(h->user_data, f.package_id, &f, i, &issue)) continue;
        ImGui::PushID(i);
        wrapped_in(issue.severity == 2 ? t->warn : t->text_muted, issue.message);
        if (issue.subject[0]) ImGui::TextColored(th_vec(t->text_muted), tr("Resource: %s"), issue.subject);
        // also_a is shown only together with also_b: "pack" and "feat" give "pack / feat", while
        // an empty also_a gives "feat" without the slash.
        if (issue.also_b[0])
          ImGui::TextColored(th_vec(t->text_muted), tr("Also involved: %s%s%s"), issue.also_a,
                             issue.also_a[0] ? " / " : "", issue.also_b);
        ImGui::PopID();
      }
    }
  }

  if (f.option_count > 0) {
    ImGui::Spacing();
    ImGui::Separator();
    // The running group starts empty, so ungrouped options at the top get no header. Options of
    // one group should come one after another, because a group that returns later gets its header
    // again.
    char group[96] = "";
    for (int32_t i = 0; i < f.option_count; i++) {
      KorvexLauncherCModOption o;
      memset(&o, 0, sizeof(o));
      // An option that cannot be fetched is skipped before any header or id is pushed, which keeps
      // PushID and PopID paired.
      if (!h->get_feature_option(h->user_data, f.package_id, &f, i, &o)) continue;
      mod_option_group_header(group, o.group, "Configuration", t);
      ImGui::PushID(o.id);
      // Capturing by reference is enough because the row calls this only while it is being drawn,
      // when f and o are still alive.
      const ModChoiceFetch choices = [h, &f, &o](int32_t index, KorvexLauncherCModChoice *out) {
        memset(out, 0, sizeof(*out));
        return h->get_feature_option_choice &&
               h->get_feature_option_choice(h->user_data, f.package_id, &f, o.id, index, out) != 0;
      };
      char value[128];
      // value has no initial content; it is filled by the time the row returns true and must not
      // be read otherwise.
      if (draw_mod_option_row(&o, choices, o.read_only != 0, value, t)) {
        if (!h->set_feature_option(h->user_data, f.package_id, &f, o.id, value)) launcher_mod_report_error(m);
      }
      ImGui::PopID();
    }
  }
}

void draw_feature_row(LauncherModel *m, const ModFeatureListItem &item, const LauncherTheme *t) {
  const KorvexLauncherCModHost *h = m->mod_host;
  const KorvexLauncherCModFeature &f = item.feature;
  // Both ids are needed: "##enabled" repeats on every row, and two packages may use the same
  // feature id.
  ImGui::PushID(f.package_id);
  ImGui::PushID(f.id);
  bool on = f.enabled != 0;
  if (ImGui::Checkbox("##enabled", &on)) {
    // The checkbox changed only the local copy. If the host refuses, the next fetch brings the old
    // state back.
    if (!h->set_feature_enabled(h->user_data, f.package_id, &f, on ? 1 : 0)) launcher_mod_report_error(m);
  }
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s %s", tr(f.enabled ? "Disable" : "Enable"), f.title);
  ImGui::SameLine();
  if (f.has_notice) {
    text_in(t->warn, "!");
    if (f.notice[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.notice);
    ImGui::SameLine();
  }
  if (const Stage *stage = stage_of(f)) {
    text_in(stage_color(f, t), tr(stage->badge));
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s\n%s", tr(stage->name), tr(stage->note));
    ImGui::SameLine();
  }
  char label[320];
  // Two lines in one label, the title above the package: "Title\nPack  1.2".
  snprintf(label, sizeof(label), "%s\n%s%s%s", f.title, f.package_name[0] ? f.package_name : f.package_id,
           f.package_version[0] ? "  " : "", f.package_version);
  // The selection is the host's index, not the row's position, so sorting and searching do not
  // shift it to another feature.
  if (mod_selectable_block(label, item.index == m->selected_mod_feature, 44)) m->selected_mod_feature = item.index;
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace

bool mod_feature_text_matches(const char *query, const KorvexLauncherCModFeature *f) {
  // Tested before the feature, so an empty query matches even a null one.
  if (!query || !*query) return true;
  if (!f) return false;
  std::string hay;
  for (const char *part : {f->title, f->id, f->group, f->author, f->description, f->package_name, f->package_id,
                           f->notice}) {
    // One space between the texts lets a query span neighbours: title "Wide" and id "ws" are found
    // by "wide ws".
    if (!hay.empty()) hay += ' ';
    hay += part;
  }
  if (const Stage *stage = stage_of(*f)) {
    hay += ' ';
    hay += stage->name;
  }
  std::string q(query);
  // The cast matters: tolower is undefined for negative values, which bytes above 127 can have as
  // plain char.
  for (char &c : hay) c = (char)std::tolower((unsigned char)c);
  for (char &c : q) c = (char)std::tolower((unsigned char)c);
  return hay.find(q) != std::string::npos;
}

bool mod_feature_less(const ModFeatureListItem &a, const ModFeatureListItem &b) {
  const KorvexLauncherCModFeature &x = a.feature, &y = b.feature;
  // Group has to come first, because draw_mod_features puts each run of equal groups under one
  // header. An empty group sorts before the others, so "General" leads the list. The two ids at
  // the end settle equal titles.
  if (int c = strcmp(x.group, y.group)) return c < 0;
  if (int c = strcmp(x.title, y.title)) return c < 0;
  if (int c = strcmp(x.package_id, y.package_id)) return c < 0;
  return strcmp(x.id, y.id) < 0;
}

void set_all_mod_features(LauncherModel *m, bool enabled) {
  if (!m) return;
  const KorvexLauncherCModHost *h = m->mod_host;
  if (!h || !h->feature_count || !h->get_feature || !h->set_feature_enabled) {
    launcher_mod_report_error(m);
    return;
  }
  const char *done = enabled ? "All mod features enabled. Changes apply on PLAY."
                             : "All mod features disabled. Changes apply on PLAY.";
  const int32_t n = h->feature_count(h->user_data);
  // With no features there is nothing to switch, and that counts as success.
  if (n < 1) {
    launcher_mod_set_status(m, tr(done));
    return;
  }
  // Every feature is read before the first switch. A failed fetch therefore leaves nothing
  // changed, and these copies keep the old states that the undo needs.
  std::vector<KorvexLauncherCModFeature> all((size_t)n);
  for (int32_t i = 0; i < n; i++) {
    if (!fetch_feature(h, i, &all[(size_t)i])) {
      launcher_mod_report_error(m);
      return;
    }
  }
  std::vector<size_t> changed;
  for (size_t i = 0; i < all.size(); i++) {
    const KorvexLauncherCModFeature &f = all[i];
    // Features already in the wanted state are not sent to the host and so are not part of the
    // undo either.
    if (launcher_mod_feature_concealed(h, &f) || (f.enabled != 0) == enabled) continue;
    if (h->set_feature_enabled(h->user_data, f.package_id, &f, enabled ? 1 : 0)) {
      changed.push_back(i);
      continue;
    }
    // The reason is copied before the undo, whose own calls into the host could replace the last
    // error.
    const char *reason = h->last_error ? h->last_error(h->user_data) : nullptr;
    const std::string kept = reason ? reason : "";
    // If features 0 and 2 were switched and 5 fails, 2 and then 0 get their old state back. The
    // results of these calls are ignored, and the first failure is the one reported.
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
      const KorvexLauncherCModFeature &back = all[*it];
      h->set_feature_enabled(h->user_data, back.package_id, &back, back.enabled ? 1 : 0);
    }
    if (!kept.empty())
      launcher_mod_set_status(m, kept.c_str());
    else
      launcher_mod_report_error(m);
    return;
  }
  launcher_mod_set_status(m, tr(done));
}

void draw_mod_features(LauncherModel *m, const LauncherTheme *t) {
  const KorvexLauncherCModHost *h = m ? m->mod_host : nullptr;
  if (!mod_features_mode(h)) return;

  char install[160];
  snprintf(install, sizeof(install), "%s %s", tr("Install"), launcher_mod_package_extension(h));
  if (ImGui::Button(install)) mod_install_package_request(m);
  ImGui::SameLine();
  if (ImGui::Button(tr("Enable all"))) set_all_mod_features(m, true);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Enable every installed mod feature"));
  ImGui::SameLine();
  if (ImGui::Button(tr("Disable all"))) set_all_mod_features(m, false);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Disable every installed mod feature"));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300);
  ImGui::InputTextWithHint("##mod_search", tr("Search features, groups, packages..."), m->mod_search,
                           sizeof(m->mod_search));
  if (m->mod_status[0]) wrapped_in(t->warn, m->mod_status);
  ImGui::Spacing();

  // The list, rebuilt every frame.
  std::vector<ModFeatureListItem> items;
  int32_t listed = 0, first_listed = -1;
  bool selection_listed = false;
  const int32_t n = h->feature_count(h->user_data);
  if (n < 1) {
    m->selected_mod_feature = 0;
  } else {
    // The count can shrink between draws: with index 4 selected and three features left, the
    // selection becomes 2.
    if (m->selected_mod_feature >= n) m->selected_mod_feature = n - 1;
    ModFeatureListItem item;
    for (int32_t i = 0; i < n; i++) {
      if (!fetch_feature(h, i, &item.feature) || !launcher_mod_feature_listed(h, &item.feature)) continue;
      // These three are settled before the search test, so typing a query that hides the selected
      // feature does not move the selection.
      listed++;
      if (first_listed < 0) first_listed = i;
      if (i == m->selected_mod_feature) selection_listed = true;
      if (!mod_feature_text_matches(m->mod_search, &item.feature)) continue;
      item.index = i;
      items.push_back(item);
    }
  }
  // Sorting copies is harmless to the selection, since each item carries its host index.
  std::stable_sort(items.begin(), items.end(), mod_feature_less);
  // A selection that is no longer listed moves to the first row shown, or to the first listed
  // feature when the search hides them all.
  if (listed > 0 && !selection_listed) m->selected_mod_feature = items.empty() ? first_listed : items[0].index;

  ImGui::BeginChild("##mod_feature_list", ImVec2(330, 0), true);
  for (size_t k = 0; k < items.size();) {
    const char *group = items[k].feature.group;
    // Finds the end of the run of equal groups: for A, A, B the first pass covers 0 and 1, and the
    // next starts at 2.
    size_t end = k;
    while (end < items.size() && strcmp(items[end].feature.group, group) == 0) end++;
    ImGui::PushID(group[0] ? group : "##general");
    // While a search is active every group is forced open, so that a match cannot hide under a
    // collapsed header.
    if (m->mod_search[0]) ImGui::SetNextItemOpen(true, ImGuiCond_Always);
    char header[128];
    // With "###" only the part from there on counts for the id, so the open state does not depend
    // on the translated "General"; the id pushed above keeps the groups apart.
    snprintf(header, sizeof(header), "%s###group", group[0] ? group : tr("General"));
    if (ImGui::CollapsingHeader(header, ImGuiTreeNodeFlags_DefaultOpen))
      for (size_t j = k; j < end; j++) draw_feature_row(m, items[j], t);
    ImGui::PopID();
    k = end;
  }
  if (items.empty()) text_in(t->text_muted, tr(listed > 0 ? "No matching features." : "No mod features installed."));
  ImGui::EndChild();

  ImGui::SameLine();
  ImGui::BeginChild("##mod_feature_detail", ImVec2(0, 0), true);
  KorvexLauncherCModFeature f;
  // Fetched after the list, because a click or a switch in a row above may just have changed the
  // selection or the feature.
  if (listed > 0 && fetch_feature(h, m->selected_mod_feature, &f) && launcher_mod_feature_listed(h, &f))
    draw_feature_detail(m, f, t);
  else
    text_in(t->text_muted, tr("Install or select a feature to configure it."));
  ImGui::EndChild();
}
