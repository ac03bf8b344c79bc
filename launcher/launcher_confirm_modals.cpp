// The credits page and the router's skip-launcher and restore-defaults
// confirmations; each dialog is opened while its model flag is set and
// its buttons call the model operations that clear the flag.
#include "launcher/launcher_page_kit.h"
#include "launcher/launcher_ui_pages.h"

namespace {

using namespace page_kit;

// Opens the popup while `flag` is set (centred on first appearance) and
// closes it once the flag has been cleared; true while it is open.
bool begin_confirm(const char *title, bool flag) {
  if (flag && !ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
  const ImGuiViewport *vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Appearing,
                          ImVec2(0.5f, 0.5f));
  if (!ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return false;
  if (!flag) {
    ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return false;
  }
  return true;
}

}  // namespace

void draw_credits(LauncherModel *m, const LauncherTheme *t) {
  shim_begin_child_auto_height("credits_page", 0, true);
  eyebrow_tracked("CREDITS");
  const char *text = m->credits_text && *m->credits_text ? m->credits_text
                                                          : tr("Credits have not been supplied for this title.");
  wrapped_in(t->text, text);
  shim_end_child_auto_height();
}

void draw_skip_confirm_modal(LauncherModel *m, const LauncherTheme *) {
  if (!begin_confirm(tr("Skip the launcher on boot?"), m->skip_confirm_open)) return;
  ImGui::TextUnformatted(tr("The launcher will no longer appear - the game boots straight in. Run with \"--launcher\" "
                            "or set \"SkipLauncher = 0\" in config.ini to bring it back."));
  ImGui::Spacing();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    launcher_model_skip_cancel(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Skip on Boot"), ImVec2(140, 0))) {
    launcher_model_skip_confirm(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void draw_restore_confirm_modal(LauncherModel *m, const LauncherTheme *) {
  if (!begin_confirm(tr("Restore default settings?"), m->restore_confirm_open)) return;
  ImGui::TextUnformatted(tr("This resets display, audio, controller, and launcher choices. Your selected ROM, SRAM, "
                            "and save states are not changed."));
  ImGui::Spacing();
  if (ImGui::Button(tr("Cancel"), ImVec2(120, 0))) {
    launcher_model_cancel_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button(tr("Restore Defaults"), ImVec2(150, 0))) {
    launcher_model_restore_defaults(m);
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}
