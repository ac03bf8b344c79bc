#include "launcher/pages/launcher_footer.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "launcher/model/launcher_bios.h"
#include "launcher/model/launcher_mod_host.h"
#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_rom_patch.h"
#include "launcher/netplay/launcher_netplay.h"
#include "launcher/window/launcher_i18n.h"
#include "launcher/window/launcher_widgets.h"

namespace {

// A button of the footer's secondary slot.
bool footer_button(const char *label, ImVec2 pos, ImVec2 size) {
  ImGui::SetCursorScreenPos(pos);
  return ImGui::Button(launcher_i18n_text(label), size);
}

const char *play_tooltip(const LauncherModel *m, char *buf, size_t size) {
  const char *media = (m->media_label && *m->media_label) ? m->media_label : "ROM";
  const bool known = m->media_selected && strcmp(m->media_size_label, "--") != 0;
  const char *form = "Select a valid %s first";
  if (m->bios_offered && !m->bios_accepted) return "Select a valid BIOS first (or Use OpenBIOS when this build allows it).";
  if (m->media_selected && m->media_rejected) return m->media_reject_reason;
  if (known && m->profile && m->profile->disc_media == 1 && (m->disc_verdict == 0 || m->disc_verdict == 3))
    form = "Select a verified %s first";
  else if (known && m->setup_job_running)
    return "Wait for the current setup job to finish";
  snprintf(buf, size, launcher_i18n_text(form), media);
  return buf;
}

}  // namespace

void draw_footer(LauncherModel *m, const LauncherTheme *theme) {
  const LauncherTheme &t = *theme;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float x0 = origin.x, y0 = origin.y;
  const float W = ImGui::GetContentRegionAvail().x;
  const float R = y0 + 1.5f + 22.25f;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  const ImU32 left = th_u32(t.border, 0.2f), right = th_u32(t.heading, 0.7f);
  dl->AddRectFilledMultiColor(ImVec2(x0, y0), ImVec2(x0 + W, y0 + 1.5f), left, right, right, left);

  if (m->view == kViewDashboard) {
    const float fh = ImGui::GetFrameHeight();
    ImGui::SetCursorScreenPos(ImVec2(x0, R + (46.0f - fh) * 0.5f));
    bool skip = m->settings.skip_launcher != 0;
    if (ImGui::Checkbox(launcher_i18n_text("Skip launcher on boot"), &skip)) launcher_model_request_skip_toggle(m);
  } else if (m->view == kViewSettings && launcher_model_can_restore_defaults(m)) {
    if (footer_button("Restore Defaults", ImVec2(x0, R + 6.0f), ImVec2(150, 34)))
      launcher_model_request_restore_defaults(m);
  }
  const auto finish = [&] {
    ImGui::SetCursorScreenPos(ImVec2(x0, R + 46.0f));
    ImGui::Dummy(ImVec2(0, 0));
  };
  if (m->view == kViewLobby || m->view == kViewNetplay) {
    if (m->view == kViewLobby)
      draw_lobby_footer(m, theme, x0, R, W);
    else
      draw_netplay_footer(m, theme, x0, R, W);
    return finish();
  }

  // Backspace, or the controller's right face button or Start, moves the
  // focus to the footer's main action, the lit button (PLAY, or RESUME over
  // a running game): never to QUIT GAME, which a following Return would
  // press and end the game.
  ImGuiIO &io = ImGui::GetIO();
  const bool shortcut = !io.WantTextInput && !ImGui::IsAnyItemActive() &&
                        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) &&
                        (shim_gamepad_pressed(SDL_CONTROLLER_BUTTON_B) ||
                         shim_gamepad_pressed(SDL_CONTROLLER_BUTTON_START) || ImGui::IsKeyPressed(ImGuiKey_Backspace));
  const ImVec2 second_pos(x0 + W - 210.0f - 170.0f - 12.0f, R), second_size(170, 46);
  if (m->resume_mode) {
    if (footer_button("QUIT GAME", second_pos, second_size)) m->action = kActionQuit;
  } else if (m->netplay_enabled && m->view <= kViewController) {
    if (footer_button("NETPLAY", second_pos, second_size)) launcher_model_set_view(m, kViewNetplayMode);
  }
  if (m->view == kViewNetplayMode) return finish();

  // A BIOS that cannot be played with opens its prompt; a chosen ROM patch
  // is prepared first (a failure shows its reason on the mods view); a mod
  // host gets its say before play and keeps the launcher open on a refusal.
  const bool blocked_by_bios = launcher_model_bios_blocks_play(m);
  const bool enabled = launcher_model_can_launch(m) != 0 || blocked_by_bios;
  ImGui::SetCursorScreenPos(ImVec2(x0 + W - 210.0f, R));
  if (neon_cta("##play", m->resume_mode ? "RESUME" : "PLAY", ImVec2(210, 46), enabled, true)) {
    if (blocked_by_bios) {
      launcher_model_bios_play_prompt(m);
    } else if (launcher_model_prepare_rom_patch(m)) {
      if (launcher_mod_prepare_launch(m)) m->action = kActionPlay;
    } else if (m->rom_patch_offered && m->settings.rom_patch_enabled) {
      launcher_model_set_view(m, kViewMods);
    }
  }
  // Play is never the focus the launcher starts with: a stray Space or
  // Enter must not start the game (the header's first button is).
  if (shortcut) shim_focus_last_item();
  if (!enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    if (m->setup_enabled && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) m->setup_open = true;
    char buf[96];
    ImGui::SetTooltip("%s", play_tooltip(m, buf, sizeof(buf)));
  }
  finish();
}
