/*
 * Draws the packages page and supplies the option editors, links and package installation that the
 * features page uses too. The host fills a record, an editor row shows it, and an edit comes back
 * as text in a 128-byte buffer that the caller hands to the host. Between draws, s_editors holds
 * what the host does not know yet: text being typed and integers being edited, both tied to ImGui
 * ids. Callers must therefore push an option's id before drawing its row, and mod_editors_reset
 * discards that state.
 */
#include "launcher/mods/launcher_mod_packages.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "launcher/mods/launcher_mod_visibility.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_widgets.h"

namespace {

const char *tr(const char *text) { return launcher_i18n_text(text); }

// With end null the text runs to its terminator. A range lets the author line be drawn in pieces
// without copying it.
void text_in(const LauncherColor &c, const char *begin, const char *end = nullptr) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  ImGui::TextUnformatted(begin, end);
  ImGui::PopStyleColor();
}

void wrapped_in(const LauncherColor &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

void tooltip_wrapped(const char *text, float width) {
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(width);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

std::string lowered(const std::string &s) {
  std::string out(s);
  // Lowered byte by byte; the cast keeps bytes above 127 from reaching tolower as negative values.
  for (char &c : out) c = (char)std::tolower((unsigned char)c);
  return out;
}

// The label of an editor row, and the control's place at x 260, 230 wide.
void editor_label(const char *label) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(label);
  ImGui::SameLine(260);
  ImGui::SetNextItemWidth(230);
}

// The integer editor's value of a field, with the option text it was
// taken from.
struct IntegerCache {
  int64_t value;
  std::string text;
};

// The option editors' state, put back by mod_editors_reset. A snapshot
// holds none of it: host-side.
struct ModEditorsState {
  char text_buf[128];    // the text editor's one buffer
  ImGuiID text_owner;    // the field that owns it; 0: none
  std::unordered_map<ImGuiID, IntegerCache> integers;  // the integer editor's values by field
};
ModEditorsState s_editors;

// The minimum is applied last, so it wins should the maximum lie below it.
int64_t clamp_option(const KorvexLauncherCModOption *o, int64_t v) {
  if (v > o->maximum) v = o->maximum;
  if (v < o->minimum) v = o->minimum;
  return v;
}

int64_t parse_option(const KorvexLauncherCModOption *o) {
  char *end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // otherwise spoil a good value.
  errno = 0;
  const long long v = strtoll(o->value, &end, 10);
  // Only a complete number counts. With a range of 0 to 10, "25" becomes 10, while "2x", an empty
  // value and a number too large for 64 bits all become the minimum, 0.
  const bool whole = o->value[0] && end && *end == 0 && errno == 0;
  return clamp_option(o, whole ? (int64_t)v : o->minimum);
}

bool features_mode_of(const LauncherModel *m) { return mod_features_mode(m->mod_host); }

void draw_package_options(LauncherModel *m, const KorvexLauncherCModPackage &p, const LauncherTheme *t) {
  const KorvexLauncherCModHost *h = m->mod_host;
  char group[96] = "";
  for (int32_t i = 0; i < p.option_count; i++) {
    if (!h->get_option) break;
    KorvexLauncherCModOption o;
    memset(&o, 0, sizeof(o));
    if (!h->get_option(h->user_data, &p, i, &o)) continue;
    if (m->mod_search[0]) {
      // The option search reuses the package matcher on a copy whose name and description hold the
      // option's label, tooltip and group. Id and author stay the package's own, so a query found
      // in those shows all its options, while one found only in the package's name or description
      // does not.
      KorvexLauncherCModPackage probe = p;
      lm_copy_text(probe.name, sizeof(probe.name), o.label);
      const std::string described = std::string(o.tooltip) + " " + o.group;
      lm_copy_text(probe.description, sizeof(probe.description), described.c_str());
      if (!mod_text_matches(m->mod_search, &probe)) continue;
    }
    // Comes after the search test, so a group without a matching option gets no header.
    mod_option_group_header(group, o.group, "General", t);
    ImGui::PushID(o.id);
    const ModChoiceFetch choices = [h, &p, &o](int32_t index, KorvexLauncherCModChoice *out) {
      memset(out, 0, sizeof(*out));
      return h->get_option_choice && h->get_option_choice(h->user_data, &p, &o, index, out) != 0;
    };
    char value[128];
    if (draw_mod_option_row(&o, choices, false, value, t)) {
      // A host without set_option is reported the same way as one that refuses the value.
      if (!h->set_option || !h->set_option(h->user_data, &p, &o, value)) launcher_mod_report_error(m);
    }
    ImGui::PopID();
  }
}

void draw_package_detail(LauncherModel *m, const LauncherTheme *t) {
  const KorvexLauncherCModHost *h = m->mod_host;
  const bool features = features_mode_of(m);
  KorvexLauncherCModPackage p;
  memset(&p, 0, sizeof(p));
  // The selected index may be out of date or point to a package that is not listed; both end in
  // the hint instead of the details.
  if (!h->get_package(h->user_data, m->selected_mod_package, &p) || !launcher_mod_package_listed(h, p.id)) {
    text_in(t->text_muted, tr("Install or select a package to configure it."));
    return;
  }
  text_in(t->heading, p.name);
  ImGui::SameLine();
  text_in(t->text_muted, p.version);
  if (p.author[0]) draw_linkified_mod_author(p.author, p.author_links, p.author_link_count, t);
  if (p.description[0]) ImGui::TextWrapped("%s", p.description);
  if (p.source_url[0]) {
    text_in(t->text_muted, tr("Source: "));
    ImGui::SameLine(0, 0);
    draw_mod_link(p.source_label[0] ? p.source_label : tr("Project page"), p.source_url, t);
  }
  if (p.license[0]) ImGui::TextColored(th_vec(t->text_muted), tr("License: %s"), p.license);
  ImGui::Spacing();

  // Tells whether this row already has a widget, so that SameLine joins the version list or the
  // Remove button only to something on the same row.
  bool line_started = false;
  // When the host offers features, the enable switch here and the options below are left to the
  // features page.
  if (!features) {
    bool on = p.enabled != 0;
    if (ImGui::Checkbox(tr("Enabled"), &on)) {
      if (!h->set_package_enabled || !h->set_package_enabled(h->user_data, &p, on ? 1 : 0)) launcher_mod_report_error(m);
    }
    line_started = true;
  }
  // Versions are counted only when they can also be read and selected, and the list appears from
  // two versions on.
  const int32_t versions =
      h->version_count && h->get_version && h->select_version ? h->version_count(h->user_data, &p) : 0;
  if (versions > 1) {
    if (line_started) ImGui::SameLine();
    ImGui::SetNextItemWidth(170);
    const bool open = ImGui::BeginCombo("##mod_version", p.version);
    // Asked only while the list is closed, so the tooltip does not cover the open list.
    if (!open && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", tr("Select an installed version (rollback)"));
    if (open) {
      for (int32_t j = 0; j < versions; j++) {
        KorvexLauncherCModVersion v;
        memset(&v, 0, sizeof(v));
        if (!h->get_version(h->user_data, &p, j, &v)) continue;
        ImGui::PushID(j);
        if (ImGui::Selectable(v.version, v.is_current != 0)) {
          if (!h->select_version(h->user_data, &p, &v)) launcher_mod_report_error(m);
        }
        if (v.is_current) ImGui::SetItemDefaultFocus();
        ImGui::PopID();
      }
      ImGui::EndCombo();
    }
    line_started = true;
  }
  // One untranslated string both opens and draws the popup, because ImGui finds the popup by the
  // id made from it; translating only one of the two uses would keep it from appearing.
  const char *remove_id = "Remove mod package?";
  if (p.removable) {
    if (line_started) ImGui::SameLine();
    if (ImGui::Button(tr("Remove"))) ImGui::OpenPopup(remove_id);
  }
  // Called on each draw, not just after the click, since an open popup exists only as long as it
  // is submitted.
  if (ImGui::BeginPopupModal(remove_id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0f);
    ImGui::TextWrapped(tr("Remove %s %s from this installation?"), p.name, p.version);
    ImGui::PopTextWrapPos();
    if (ImGui::Button(tr("Cancel"), ImVec2(110, 0)) || launcher_escape_take_for_modal()) ImGui::CloseCurrentPopup();
    ImGui::SameLine();
    if (ImGui::Button(tr("Remove"), ImVec2(110, 0))) {
      if (h->remove_package && h->remove_package(h->user_data, &p, p.version)) {
        // Steps back so that removing the last package leaves a valid index: of three packages
        // with 2 selected, 1 is selected next. Index 0 stays.
        if (m->selected_mod_package > 0) m->selected_mod_package--;
      } else {
        launcher_mod_report_error(m);
      }
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  ImGui::Separator();
  if (!features) draw_package_options(m, p, t);
}

}  // namespace

bool mod_features_mode(const KorvexLauncherCModHost *h) {
  // These are the callbacks the features page calls without further tests. Others, such as
  // resources, validation and option choices, are optional and tested where they are used.
  return h && h->feature_count && h->get_feature && h->get_feature_option && h->set_feature_enabled &&
         h->set_feature_option;
}

bool mod_text_matches(const char *query, const KorvexLauncherCModPackage *p) {
  if (!query || !*query) return true;
  if (!p) return false;
  // The spaces keep the texts apart but also let a query run from the end of one into the start of
  // the next.
  const std::string hay = std::string(p->name) + " " + p->id + " " + p->author + " " + p->description;
  return lowered(hay).find(lowered(query)) != std::string::npos;
}

void draw_mod_link(const char *label, const char *url, const LauncherTheme *t) {
  // Anything but a web address is drawn as plain text, with the address and the reason in the
  // tooltip.
  if (shim_url_is_web(url)) {
    if (shim_text_link(label, th_u32(t->heading))) shim_open_url(url);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", url);
    return;
  }
  text_in(t->text_muted, label);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("%s\n%s", url ? url : "", tr("Only http and https addresses are opened."));
}

void draw_linkified_mod_author(const char *author, const KorvexLauncherCModAuthorLink *links, int32_t count,
                               const LauncherTheme *t) {
  if (!author || !*author) return;
  if (!links || count < 0) count = 0;
  if (count > 8) count = 8;  // the records carry eight
  text_in(t->text_muted, tr("by: "));
  const char *s = author;
  // Each pass looks for the link name that occurs earliest in the remaining text, draws what
  // stands before it as plain text, then the link, and goes on behind it. For "X, Y" with links
  // stored as Y, X it draws link X, the text ", " and link Y.
  while (*s) {
    const char *best = nullptr;
    int32_t which = -1;
    for (int32_t k = 0; k < count; k++) {
      // An empty name would match at s with length 0, and the loop would never move on.
      if (!links[k].name[0] || !links[k].url[0]) continue;
      const char *at = strstr(s, links[k].name);
      // The strict comparison lets the lower index win when two names start at the same place.
      if (at && (!best || at < best)) best = at, which = k;
    }
    if (!best) break;
    if (best > s) {
      ImGui::SameLine(0, 0);
      text_in(t->text_muted, s, best);
    }
    ImGui::SameLine(0, 0);
    ImGui::PushID(which);
    draw_mod_link(links[which].name, links[which].url, t);
    ImGui::PopID();
    s = best + strlen(links[which].name);
  }
  if (*s) {
    ImGui::SameLine(0, 0);
    text_in(t->text_muted, s);
  }
}

bool draw_mod_text_option(const KorvexLauncherCModOption *o, char out[128]) {
  editor_label(o->label);
  // Built from the same string and id stack as the InputText below, so it equals that item's id.
  const ImGuiID id = ImGui::GetID("##text");
  // Only the owner edits the shared buffer; every other field shows its
  // option's value from a copy, so that a field drawn later in the frame
  // cannot overwrite the text the owner is about to commit.
  char shown[sizeof(s_editors.text_buf)];
  const bool owner = s_editors.text_owner == id;
  if (!owner) lm_copy_text(shown, sizeof(shown), o->value);
  char *buf = owner ? s_editors.text_buf : shown;
  ImGui::InputText("##text", buf, sizeof(s_editors.text_buf));
  // On the draw in which a field becomes active it may still be working on its copy. The text
  // moves to the shared buffer here, and the field edits that buffer from the next draw on.
  if (ImGui::IsItemActivated()) {
    s_editors.text_owner = id;
    if (buf != s_editors.text_buf) memcpy(s_editors.text_buf, buf, sizeof(s_editors.text_buf));
  }
  bool committed = false;
  // Reported once, when the field is left after an edit, and not for each key.
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    lm_copy_text(out, 128, buf);
    committed = true;
  }
  // Released only by the owner: a field activated earlier in the same frame may already have taken
  // the buffer and must keep it.
  if (ImGui::IsItemDeactivated() && s_editors.text_owner == id) s_editors.text_owner = 0;
  return committed;
}

bool draw_mod_integer_option(const KorvexLauncherCModOption *o, char out[128]) {
  editor_label(o->label);
  // A step of zero or less becomes 1, which also keeps the remainder below from dividing by zero.
  const int64_t step = o->step > 0 ? o->step : 1;
  const ImGuiID id = ImGui::GetID("##integer");
  auto it = s_editors.integers.find(id);
  if (it == s_editors.integers.end()) {
    it = s_editors.integers.emplace(id, IntegerCache{parse_option(o), o->value}).first;
  } else if (it->second.text != o->value) {
    // The option's text differs from the one parsed, so the host has a new value and the cache
    // follows it. While the text stays the same, a number being typed survives from draw to draw.
    it->second = IntegerCache{parse_option(o), o->value};
  }
  int64_t v = it->second.value;
  const bool changed = ImGui::InputScalar("##integer", ImGuiDataType_S64, &v, &step, &step, "%lld");
  it->second.value = v;
  // The typed text is the field itself (the step buttons are items of
  // their own inside the same group).
  const ImGuiContext &g = *ImGui::GetCurrentContext();
  const bool typing = g.ActiveId == id;
  const bool left_after_typing = ImGui::IsItemDeactivatedAfterEdit() && g.ActiveIdPreviousFrame == id;
  // A step button reports at once, typing only when the field is left. Otherwise typing 128 with a
  // minimum of 16 would already be clamped at the first digit.
  if (!left_after_typing && !(changed && !typing)) return false;
  int64_t value = clamp_option(o, it->second.value);
  // Snaps down to the step grid that starts at the minimum: with minimum 5 and step 10, 28 lies 23
  // above it, the remainder is 3 and the result is 25. The clamp before makes the distance
  // non-negative, and unsigned arithmetic holds it even when it exceeds the signed range. A
  // maximum off the grid is not reachable: 0 to 10 in steps of 4 ends at 8.
  const uint64_t from_min = (uint64_t)value - (uint64_t)o->minimum;
  value = (int64_t)((uint64_t)value - from_min % (uint64_t)step);
  it->second.value = value;
  snprintf(out, 128, "%lld", (long long)value);
  return true;
}

bool draw_mod_option_row(const KorvexLauncherCModOption *o, const ModChoiceFetch &choices, bool read_only,
                         char out[128], const LauncherTheme *t) {
  (void)t;
  char value[128];
  lm_copy_text(value, sizeof(value), o->value);
  bool changed = false, hovered = false;
  // Lets a read-only option still show its tooltip, since disabled items do not normally count as
  // hovered.
  const ImGuiHoveredFlags hover = ImGuiHoveredFlags_AllowWhenDisabled;
  ImGui::BeginDisabled(read_only);
  switch (o->kind) {
    case kModOptionBool: {
      // Only the exact text "true" is on; any other value shows as off.
      bool on = strcmp(value, "true") == 0;
      if (ImGui::Checkbox(o->label, &on)) {
        lm_copy_text(out, 128, on ? "true" : "false");
        changed = true;
      }
      hovered = ImGui::IsItemHovered(hover);
      break;
    }
    case kModOptionChoice: {
      editor_label(o->label);
      // A value that matches none of the choices is shown as it is, so an outdated setting stays
      // visible.
      const char *preview = value;
      KorvexLauncherCModChoice c;
      char preview_buf[128] = "";
      for (int32_t i = 0; i < o->choice_count; i++) {
        if (!choices(i, &c) || strcmp(c.value, value) != 0) continue;
        lm_copy_text(preview_buf, sizeof(preview_buf), c.label[0] ? c.label : c.value);
        preview = preview_buf;
        break;
      }
      const bool open = ImGui::BeginCombo("##choice", preview);
      // Read before the list is drawn, while the combo itself is still the last item.
      hovered = !open && ImGui::IsItemHovered(hover);
      if (open) {
        for (int32_t i = 0; i < o->choice_count; i++) {
          if (!choices(i, &c)) continue;
          const bool selected = strcmp(c.value, value) == 0;
          // The index keeps entries with equal labels apart.
          ImGui::PushID(i);
          if (ImGui::Selectable(c.label, selected)) {
            lm_copy_text(out, 128, c.value);
            changed = true;
          }
          if (selected) ImGui::SetItemDefaultFocus();
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      break;
    }
    case kModOptionText:
      changed = draw_mod_text_option(o, out);
      // Refers to the last item drawn, so the editor must end with its input field.
      hovered = ImGui::IsItemHovered(hover);
      break;
    // Every other kind is edited as an integer.
    default:
      changed = draw_mod_integer_option(o, out);
      hovered = ImGui::IsItemHovered(hover);
      break;
  }
  ImGui::EndDisabled();
  if (hovered && o->tooltip[0]) tooltip_wrapped(o->tooltip, 420);
  return changed && !read_only;
}

void mod_option_group_header(char running[96], const char *group, const char *empty_label, const LauncherTheme *t) {
  if (strcmp(running, group) == 0) return;
  lm_copy_text(running, 96, group);
  ImGui::Spacing();
  // The fallback label appears only when an ungrouped option follows a named group; at the start
  // running is already empty and the function has returned.
  text_in(t->accent, group[0] ? group : tr(empty_label));
  ImGui::Separator();
}

void mod_install_package_request(LauncherModel *m) {
  const KorvexLauncherCModHost *h = m->mod_host;
  const std::string pattern = std::string("*") + launcher_mod_package_extension(h);
  // The callback keeps only the model pointer, so the model must outlive an open pick. The host is
  // read again when the pick completes, and a null path means that nothing is installed.
  ui_pick_file(m, tr("Install Mod Package"), {pattern}, launcher_mod_package_filter(h), [m](const char *path) {
    if (!path) return;
    const KorvexLauncherCModHost *host = m->mod_host;
    if (host && host->install_package && host->install_package(host->user_data, path))
      launcher_mod_set_status(m, tr("Package installed. Changes apply when you press PLAY."));
    else
      launcher_mod_report_error(m);
  });
}

bool mod_selectable_block(const char *text, bool selected, float height) {
  // Taken before the Selectable moves the cursor, because the text is painted over the row
  // afterwards.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The id is the fixed "##row", so a changed text does not change the row's identity, and callers
  // must push an id of their own for each row.
  const bool clicked = ImGui::Selectable("##row", selected, 0, ImVec2(0, height));
  const ImGuiStyle &style = ImGui::GetStyle();
  ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + style.FramePadding.x, at.y + style.FramePadding.y),
                                      ImGui::GetColorU32(ImGuiCol_Text), text);
  return clicked;
}

void mod_editors_reset() {
  s_editors.text_buf[0] = 0;
  // With no owner, each text field shows its option's value again; the integer values are parsed
  // anew on the next draw.
  s_editors.text_owner = 0;
  s_editors.integers.clear();
}

void draw_mod_packages(LauncherModel *m, const LauncherTheme *t) {
  const KorvexLauncherCModHost *h = m ? m->mod_host : nullptr;
  // The page needs just these two callbacks; the others are tested where they are used.
  if (!h || !h->package_count || !h->get_package) return;
  const bool features = features_mode_of(m);
  char install[160];
  snprintf(install, sizeof(install), "%s %s", tr("Install"), launcher_mod_package_extension(h));
  if (ImGui::Button(install)) mod_install_package_request(m);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(300);
  ImGui::InputTextWithHint("##mod_search", tr("Search mods and options..."), m->mod_search, sizeof(m->mod_search));
  if (m->mod_status[0]) {
    ImGui::SameLine();
    text_in(t->warn, m->mod_status);
  }
  ImGui::Spacing();

  ImGui::BeginChild("##mod_list", ImVec2(300, 0), true);
  const int32_t n = h->package_count(h->user_data);
  if (n < 1) {
    text_in(t->text_muted, tr("No matching packages."));
  } else {
    int32_t first_listed = -1;
    bool selection_listed = false, any_row = false;
    KorvexLauncherCModPackage p;
    for (int32_t i = 0; i < n; i++) {
      memset(&p, 0, sizeof(p));
      if (!h->get_package(h->user_data, i, &p) || !launcher_mod_package_listed(h, p.id)) continue;
      // As with the selection test below, this comes before the search, so a query can hide the
      // selected package without deselecting it.
      if (first_listed < 0) first_listed = i;
      if (i == m->selected_mod_package) selection_listed = true;
      if (!mod_text_matches(m->mod_search, &p)) continue;
      any_row = true;
      char label[320];
      // The enabled mark is left out when features are switched one by one, as the detail pane
      // then has no package switch either.
      if (features)
        snprintf(label, sizeof(label), "%s\n%s", p.name, p.version);
      else
        snprintf(label, sizeof(label), "%s\n%s  %s", p.name, p.version, tr(p.enabled ? "[enabled]" : "[disabled]"));
      ImGui::PushID(i);
      if (mod_selectable_block(label, i == m->selected_mod_package, 52)) m->selected_mod_package = i;
      if (p.has_notice) wrapped_in(t->warn, p.notice);
      ImGui::PopID();
    }
    if (!any_row) text_in(t->text_muted, tr("No matching packages."));
    // Corrected after the loop and before the detail pane, which therefore shows a listed package
    // in the same draw. The first listed package is taken even if the search hides it.
    if (first_listed >= 0 && !selection_listed) m->selected_mod_package = first_listed;
  }
  ImGui::EndChild();

  ImGui::SameLine();
  ImGui::BeginChild("##mod_detail", ImVec2(0, 0), true);
  draw_package_detail(m, t);
  ImGui::EndChild();
}
