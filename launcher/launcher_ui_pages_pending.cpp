// Stand-ins for the pages the router hosts that are not built yet (the
// controller panel, the settings panels, the controller configuration
// view, assist tools, credits and the skip and restore confirmations): each
// panel shows its caption and says so; the settings page stacks its panels.
// The page code replaces this file.
#include "launcher/launcher_i18n.h"
#include "launcher/launcher_imgui_shim.h"
#include "launcher/launcher_ui.h"
#include "launcher/launcher_ui_pages.h"
#include "launcher/launcher_widgets.h"

namespace {

void pending_panel(const char *id, const char *caption, const LauncherTheme *theme) {
  shim_begin_child_auto_height(id, 0, true);
  eyebrow_tracked(caption);
  ImGui::PushStyleColor(ImGuiCol_Text, th_vec(theme->text_muted));
  ImGui::TextWrapped("%s", launcher_i18n_text("This panel is not built yet."));
  ImGui::PopStyleColor();
  shim_end_child_auto_height();
}

}  // namespace

void panel_controller_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("controller", "CONTROLLERS", t); }
void panel_identity_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("identity", "ONLINE IDENTITY", t); }
void panel_video_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("video", "VIDEO", t); }
void panel_audio_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("audio", "AUDIO", t); }
void panel_input_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("input", "INPUT", t); }
void panel_system_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("system", "SYSTEM", t); }
void panel_solar_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("solar", "SOLAR SENSOR", t); }
void panel_hotkeys_draw(LauncherModel *, const LauncherTheme *t) { pending_panel("hotkeys", "HOTKEYS", t); }
void panel_controller_config_draw(LauncherModel *, const LauncherTheme *t) {
  pending_panel("controller_config", "CONTROLLER SETUP", t);
}

void draw_settings(LauncherModel *m, const LauncherTheme *t, float) {
  const char *const *list = m->profile ? m->profile->settings_panels : nullptr;
  for (const char *const *id = list; id && *id; id++) {
    if (const PanelSpec *row = find_composed(list, *id, m)) {
      row->draw(m, t);
      ImGui::Dummy(ImVec2(0, t->gap_small));
    }
  }
}

void draw_assist_tools(LauncherModel *, const LauncherTheme *t) { pending_panel("assist_tools", "ASSIST TOOLS", t); }
void draw_credits(LauncherModel *, const LauncherTheme *t) { pending_panel("credits", "CREDITS", t); }
void draw_skip_confirm_modal(LauncherModel *, const LauncherTheme *) {}
void draw_restore_confirm_modal(LauncherModel *, const LauncherTheme *) {}
bool launcher_automap_running() { return false; }
