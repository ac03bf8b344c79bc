/*
 * Draws the mods view from the model anew on each call, keeping no state of its own. The ROM patch
 * block depends only on the model's offer flag, so it can appear without a mod host; everything
 * below it needs one. Load failures come next, above either page. The model's mod_page then picks
 * the page, unless the host has no feature interface, which forces the packages page.
 */
#include "launcher/mods/launcher_mods_view.h"

#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_mod_host.h"
#include "launcher/model/launcher_rom_patch.h"
#include "launcher/mods/launcher_mod_features.h"
#include "launcher/mods/launcher_mod_packages.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_imgui_shim.h"
#include "launcher/window/launcher_pick.h"
#include "launcher/window/launcher_widgets.h"

namespace {

const char *tr(const char *text) { return launcher_i18n_text(text); }

// ImGui has already moved the cursor down by ItemSpacing.y after the last item, so that is taken
// back to make the gap exactly g: with a spacing of 4 and g of 8, the cursor moves 4 further.
void vgap(float g) { ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + g); }

void wrapped_in(const LauncherColor &c, const char *text) {
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(c));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

void draw_rom_patch_block(LauncherModel *m, const LauncherTheme *t) {
  ImGui::BeginChild("##rom_patch", ImVec2(0, 170), true);
  eyebrow_tracked("ROM PATCH");
  bool on = m->rom_patch_enabled;
  if (ImGui::Checkbox(tr("Enable ROM patch"), &on)) launcher_model_toggle_rom_patch(m);
  // Width of both buttons and the gap, 95 + 8 + 70 = 173, which right-aligns the pair on the
  // checkbox's row. Keep it in step with the button sizes below.
  const float gap = 8.0f, buttons = 95.0f + gap + 70.0f;
  ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - buttons);
  if (ImGui::Button(tr("Browse..."), ImVec2(95, 28))) {
    // The callback holds the raw model pointer, so the model must still exist when it runs. A null
    // path leaves the current patch as it is.
    ui_pick_file(m, tr("Select ROM patch"), {"*.ips", "*.ips32", "*.bps"}, tr("ROM patches"), [m](const char *path) {
      if (path) launcher_model_set_rom_patch(m, path);
    });
  }
  ImGui::SameLine(0, gap);
  const char *path = m->settings.rom_patch_path;
  ImGui::BeginDisabled(!path[0]);
  if (ImGui::Button(tr("Clear"), ImVec2(70, 28))) launcher_model_clear_rom_patch(m);
  ImGui::EndDisabled();
  char shown[600];
  elide_left(path[0] ? path : tr("No patch selected"), ImGui::GetContentRegionAvail().x, shown, sizeof(shown));
  ImGui::TextColored(th_vec(t->text_muted), "%s", shown);
  if (path[0] && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", path);
  if (m->rom_patch_note && m->rom_patch_note[0]) ImGui::TextWrapped("%s", m->rom_patch_note);
  if (m->rom_patch_status[0]) ImGui::TextColored(th_vec(t->accent), "%s", m->rom_patch_status);
  ImGui::EndChild();
}

void draw_load_failures(LauncherModel *m, const LauncherTheme *t) {
  const KorvexLauncherCModHost *h = m->mod_host;
  if (!h->load_failure_count || !h->get_load_failure) return;
  const int32_t n = h->load_failure_count(h->user_data);
  if (n <= 0) return;
  char header[96];
  snprintf(header, sizeof(header),
           tr(n == 1 ? "%d mod package could not be loaded" : "%d mod packages could not be loaded"), n);
  // ImGui takes the header's id from the "###" part alone, so its open or closed state survives a
  // change of count or language.
  strncat(header, "###mod_load_failures", sizeof(header) - strlen(header) - 1);
  if (ImGui::CollapsingHeader(header, ImGuiTreeNodeFlags_DefaultOpen)) {
    wrapped_in(t->text_muted,
               tr("These are not installed. Fix the manifest and restart, or run: quorrel validate <path>"));
    for (int32_t i = 0; i < n; i++) {
      KorvexLauncherCModIssue issue;
      memset(&issue, 0, sizeof(issue));
      // An entry the host cannot supply is skipped, so fewer rows than the header's count may
      // appear.
      if (!h->get_load_failure(h->user_data, i, &issue)) continue;
      ImGui::PushID(i);
      wrapped_in(t->warn, issue.message);
      if (issue.subject[0]) ImGui::TextWrapped("%s", issue.subject);
      ImGui::PopID();
    }
  }
  ImGui::Spacing();
  ImGui::Separator();
  ImGui::Spacing();
}

}  // namespace

void draw_mods_view(LauncherModel *m, const LauncherTheme *t) {
  if (m->rom_patch_offered) {
    draw_rom_patch_block(m, t);
    if (m->mod_host) vgap(8);
  }
  const KorvexLauncherCModHost *h = m->mod_host;
  if (!h) return;
  draw_load_failures(m, t);
  if (!mod_features_mode(h)) {
    // Stored as well as drawn, so mod_page agrees with the page on screen.
    m->mod_page = 1;
    draw_mod_packages(m, t);
    return;
  }
  if (ImGui::RadioButton(tr("Features"), m->mod_page == 0)) m->mod_page = 0;
  ImGui::SameLine();
  if (ImGui::RadioButton(tr("Installed packages"), m->mod_page == 1)) m->mod_page = 1;
  ImGui::Spacing();
  if (m->mod_page == 1)
    draw_mod_packages(m, t);
  else
    draw_mod_features(m, t);
}
